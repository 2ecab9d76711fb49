/*
 * Keeps the whole result of one query in memory and moves a position over its rows. Open asks the
 * connection for names, rows and types and hands them to abrirConFilas, which can also be given
 * rows directly. Position -1 stands before the rows and the row count stands after them;
 * requireRow turns both into an error before a value is read or changed. The two functions at the
 * end use none of this: they translate column types into ADO numbers.
 */
#include "data/Recordset.h"

#include "platform/text/Regional.h"

#include "data/Conexion.h"

#include <QDateTime>

namespace {
KtError errorAdo(qint32 n, const QString& d)
{
    return KtError(n, d, QStringLiteral("ADODB.Recordset"));
}
}  // namespace

// Negative cursor and lock types keep the present ones. If the query throws, the recordset stays
// closed, but types passed in have already been stored.
void Recordset::Open(const QString& sql, Conexion& cn, int cursorType, int lockType, int options)
{
    if (open_)
        throw errorAdo(ErrAdo::ObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
    if (cursorType >= 0)
        CursorType = cursorType;
    if (lockType >= 0)
        LockType = lockType;
    const Conexion::Filas f = cn.consultar(sql);
    abrirConFilas(f.nombres, f.filas, f.tipos);
}

// Replaces whatever is held, without asking whether the recordset is open; that check belongs to
// Open. With no rows, position 0 makes Eof and Bof true together.
void Recordset::abrirConFilas(const QStringList& nombres, const QList<QVariantList>& filas, const QList<int>& tipos)
{
    nombres_ = nombres;
    filas_ = filas;
    tipos_ = tipos;
    pos_ = 0;
    open_ = true;
}

void Recordset::Close()
{
    if (!open_)
        throw errorAdo(ErrAdo::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    open_ = false;
    tipos_.clear();
    nombres_.clear();
    filas_.clear();
    pos_ = 0;
}

int Recordset::State() const { return open_ ? adStateOpen : adStateClosed; }

void Recordset::requireOpen() const
{
    if (!open_)
        throw errorAdo(ErrAdo::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

// The closed state is tested first, so a closed recordset reports that and not a missing row.
void Recordset::requireRow() const
{
    requireOpen();
    if (pos_ < 0 || pos_ >= filas_.size())
        throw errorAdo(ErrAdo::BofEof, QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                                      "deleted. Requested operation requires a current record."));
}

bool Recordset::Eof() const
{
    requireOpen();
    return pos_ >= filas_.size();
}

bool Recordset::Bof() const
{
    requireOpen();
    return pos_ < 0 || filas_.isEmpty();
}

void Recordset::MoveFirst()
{
    requireOpen();
    pos_ = 0;
}

void Recordset::MoveLast()
{
    requireOpen();
    // Without rows the position goes to 0 and not -1, so Eof still holds.
    pos_ = filas_.isEmpty() ? 0 : int(filas_.size()) - 1;
}

void Recordset::MoveNext()
{
    requireOpen();
    // Here requireRow is called only to raise its error, since the position is already past the
    // rows. With three rows, the move from position 2 to 3 is allowed and the next one throws.
    if (pos_ >= filas_.size())
        requireRow();
    ++pos_;
}

void Recordset::MovePrevious()
{
    requireOpen();
    if (pos_ < 0)
        requireRow();
    // From the end position this lands on the last row.
    --pos_;
}

void Recordset::Move(int n)
{
    requireOpen();
    const int p = pos_ + n;
    if (p < -1 || p > filas_.size())
        requireRow();
    pos_ = p;
}

int Recordset::RecordCount() const { return open_ ? int(filas_.size()) : -1; }

int Recordset::AbsolutePosition() const
{
    requireOpen();
    if (pos_ < 0 || filas_.isEmpty())
        return -2;
    if (pos_ >= filas_.size())
        return -3;
    return pos_ + 1;
}

// The name asked for is trimmed, the stored ones are not. When two columns share a name the first
// wins, and the other can be read only by its index.
int Recordset::indexOf(const QString& nombre) const
{
    const QString n = nombre.trimmed();
    for (int i = 0; i < nombres_.size(); ++i)
        if (nombres_[i].compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Recordset::value(int i) const
{
    requireRow();
    if (i < 0 || i >= nombres_.size())
        throw errorAdo(ErrAdo::ItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                      "ordinal."));
    // A row shorter than the name list gives a null value instead of an access out of range.
    return filas_[pos_].value(i);
}

// The name is looked up before the row is checked, so an unknown field is reported as such even at
// EOF. The overload by index checks the row first.
QVariant Recordset::value(const QString& nombre) const
{
    requireOpen();
    const int i = indexOf(nombre);
    if (i < 0)
        throw errorAdo(ErrAdo::ItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                      "ordinal."));
    return value(i);
}

QString Recordset::texto(const QString& nombre) const
{
    const QVariant v = value(nombre);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return platform::regional::formatDate(v.toDate());
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? platform::regional::formatDate(d.date()) : platform::regional::formatDateTime(d);
    }
    // Numbers come out with a point here, not with the regional separator that SQLValue uses for
    // text.
    return v.toString();
}

double Recordset::numero(const QString& nombre) const
{
    const QVariant v = value(nombre);
    bool ok = false;
    // QVariant reads texts with a decimal point whatever the region: "12.5" gives 12.5, and "12,5"
    // gives 0.
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

void Recordset::setValue(const QString& nombre, const QVariant& v)
{
    requireRow();
    const int i = indexOf(nombre);
    if (i < 0)
        throw errorAdo(ErrAdo::ItemNotFound,
                       QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                      "ordinal."));
    // The index was checked against the names only, so the row must hold a value for each of them.
    // The change stays in this recordset's own rows.
    filas_[pos_][i] = v;
}

// The comparisons respect case, so the type must arrive in upper case. The order of the tests
// matters, because several look only at the beginning or at a part of the name.
int TipoAdoDeclarado(const QString& t)
{
    // SQLite's declared types, as the schema writes the server's.
    if (t.isEmpty())
        return 0;
    if (t == u"DATE" || t.contains(u"DATETIME") || t == u"TIMESTAMP" || t == u"SMALLDATETIME")
        return 135;  // adDBTimeStamp
    if (t.startsWith(u"MONEY") || t.startsWith(u"SMALLMONEY"))
        return 6;  // adCurrency
    if (t.startsWith(u"DECIMAL") || t.startsWith(u"NUMERIC"))
        return 131;  // adNumeric
    // This has to come before the NVARCHAR test: "NVARCHAR(MAX)" is 203, while "NVARCHAR(50)" goes
    // on to 202. "VARBINARY(MAX)" also enters here and is sorted out by its beginning.
    if (t == u"NTEXT" || t == u"TEXT" || t.contains(u"(MAX)"))
        return t.startsWith(u"VARBINARY") ? 205 : 203;  // adLongVarWChar
    if (t == u"IMAGE" || t == u"BLOB" || t.startsWith(u"VARBINARY") || t.startsWith(u"BINARY"))
        return 205;  // adLongVarBinary
    if (t == u"BIT" || t == u"BOOLEAN")
        return 11;  // adBoolean
    if (t == u"BIGINT")
        return 20;
    if (t == u"SMALLINT")
        return 2;
    if (t == u"TINYINT")
        return 17;
    // Takes both INT and INTEGER; BIGINT, SMALLINT and TINYINT do not begin this way and were
    // matched above.
    if (t.startsWith(u"INT"))
        return 3;  // adInteger
    if (t == u"REAL")
        return 4;
    if (t.startsWith(u"FLOAT") || t.startsWith(u"DOUBLE"))
        return 5;
    if (t.startsWith(u"NVARCHAR"))
        return 202;
    if (t.startsWith(u"NCHAR"))
        return 130;
    if (t.startsWith(u"CHAR"))
        return 129;
    // A declared type that matches nothing above is treated as text, whereas TipoAdoOdbc answers 0
    // for a code it does not know.
    return 200;  // adVarChar
}

int TipoAdoOdbc(int s)
{
    switch (s) {
    case 9: case 11: case 91: case 93: return 135;  // SQL_DATETIME, SQL_TIMESTAMP, SQL_TYPE_DATE/TIMESTAMP
    case 2: case 3: return 131;                     // SQL_NUMERIC, SQL_DECIMAL
    case -10: case -1: return 203;                  // SQL_WLONGVARCHAR, SQL_LONGVARCHAR
    case -4: return 205;                            // SQL_LONGVARBINARY
    case -7: return 11;
    case -6: return 17;
    case 5: return 2;
    case 4: return 3;
    case -5: return 20;
    case 7: return 4;
    case 6: case 8: return 5;
    case -9: return 202;
    case -8: return 130;
    case 1: return 129;
    case 12: return 200;
    default: return 0;
    }
}

#include "data/Recordset.h"

#include "data/Conexion.h"

#include <QDateTime>

namespace {
KtError errorAdo(qint32 n, const QString& d)
{
    return KtError(n, d, QStringLiteral("ADODB.Recordset"));
}
}  // namespace

void Recordset::Open(const QString& sql, Conexion& cn, int cursorType, int lockType, int options)
{
    if (open_)
        throw errorAdo(ErrAdo::ObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
    if (cursorType >= 0)
        CursorType = cursorType;
    if (lockType >= 0)
        LockType = lockType;
    const Conexion::Filas f = cn.consultar(sql);
    abrirConFilas(f.nombres, f.filas);
}

void Recordset::abrirConFilas(const QStringList& nombres, const QList<QVariantList>& filas)
{
    nombres_ = nombres;
    filas_ = filas;
    pos_ = 0;
    open_ = true;
}

void Recordset::Close()
{
    if (!open_)
        throw errorAdo(ErrAdo::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    open_ = false;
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
    pos_ = filas_.isEmpty() ? 0 : int(filas_.size()) - 1;
}

void Recordset::MoveNext()
{
    requireOpen();
    if (pos_ >= filas_.size())
        requireRow();
    ++pos_;
}

void Recordset::MovePrevious()
{
    requireOpen();
    if (pos_ < 0)
        requireRow();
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
    return filas_[pos_].value(i);
}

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
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("dd/MM/yyyy"))
                                       : d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    return v.toString();
}

double Recordset::numero(const QString& nombre) const
{
    const QVariant v = value(nombre);
    bool ok = false;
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
    filas_[pos_][i] = v;
}

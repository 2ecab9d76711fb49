/*
 * Prepares one SQLite statement and runs it repeatedly with new values, choosing the bind call by
 * the type of each value. The constructor prepares it and reads the column names; ejecutar()
 * resets, binds and takes the first step; siguiente() hands out that row and then steps on;
 * valor() reads the current one; terminar() ends the run. Texts are bound in place from a buffer
 * the object owns, so it must stay unchanged during a run. Failures are kept as a code and a
 * message, not thrown.
 */
#include "data/SentenciaSqlite.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <sqlite3.h>

#include <string>

namespace {

// What the driver binds as NULL: a null variant, or a null text, date or byte array in it.
bool esNulo(const QVariant& v)
{
    // The common kinds are told by their value alone (the general test costs more than the
    // bind itself).
    switch (v.typeId()) {
    // An empty text that is not null gives false here, so it is bound as '' and not as NULL.
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime*>(v.constData())->isNull();
    case QMetaType::QDate: return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime*>(v.constData())->isNull();
    default: return v.isNull();
    }
}

// How the driver binds a value that is not NULL.
enum class Forma { Blob, Entero, Entero64, Real, Texto };
Forma formaDe(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray: return Forma::Blob;
    case QMetaType::Int:
    case QMetaType::Bool: return Forma::Entero;
    case QMetaType::Double: return Forma::Real;
    // An unsigned int needs the 64-bit bind: 3000000000 does not fit in a signed 32-bit integer.
    case QMetaType::UInt:
    case QMetaType::LongLong: return Forma::Entero64;
    default: return Forma::Texto;
    }
}

// Appends `t` to `b` as UTF-8, ended by a NUL: the engine then takes it as a C string
// and does not copy it to end it each time it reads it. True when the text holds no NUL
// of its own (one that does is bound by its length).
bool agregarUtf8(std::string& b, QStringView t)
{
    const qsizetype n = t.size();
    const char16_t* c = t.utf16();
    const size_t antes = b.size();
    b.resize(antes + size_t(n) + 1);
    char* d = b.data() + antes;
    bool sinNul = true;
    qsizetype i = 0;
    // While the text is ASCII, each UTF-16 unit becomes one byte, so the space reserved above is
    // exact.
    for (; i < n && c[i] < 0x80; ++i) {
        d[i] = char(c[i]);
        sinNul = sinNul && c[i] != 0;
    }
    if (i == n) {
        d[n] = '\0';
        return sinNul;
    }
    // A character beyond ASCII stopped the loop, so the partial copy is dropped and the whole text
    // converted. For "añ" the buffer goes back to its old size and then grows by four bytes: one
    // for "a", two for "ñ" and the NUL.
    const QByteArray u = t.toUtf8();
    b.resize(antes);
    b.append(u.constData(), size_t(u.size()));
    b.push_back('\0');
    return !u.contains('\0');
}

}  // namespace

SentenciaSqlite::SentenciaSqlite(sqlite3* manejador, const QString& sql) : h_(manejador)
{
    if (!h_) {
        error_ = QStringLiteral("Driver not loaded");
        return;
    }
    const QByteArray texto = sql.toUtf8();
    const char* resto = nullptr;
    // The length counts the closing NUL, which spares the engine a copy of the text. The
    // persistent flag tells it that the statement will be kept and reused.
    const int rc = sqlite3_prepare_v3(h_, texto.constData(), int(texto.size()) + 1, SQLITE_PREPARE_PERSISTENT, &st_, &resto);
    if (rc != SQLITE_OK) {
        fallo(rc);
        sqlite3_finalize(st_);
        st_ = nullptr;
        return;
    }
    // `resto` points just past the first statement. "SELECT 1; " leaves only blanks and passes;
    // "SELECT 1; SELECT 2" is refused, and so is a comment after the semicolon.
    if (resto && !QByteArray(resto).trimmed().isEmpty()) {
        sqlite3_finalize(st_);
        st_ = nullptr;
        codigo_ = SQLITE_MISUSE;
        error_ = QStringLiteral("Unable to execute multiple statements at a time");
        return;
    }
    if (!st_) {
        // Only blanks or a comment: nothing to run.
        codigo_ = SQLITE_MISUSE;
        error_ = QStringLiteral("Unable to execute statement");
        return;
    }
    const int n = sqlite3_column_count(st_);
    for (int i = 0; i < n; ++i) {
        const char* nombre = sqlite3_column_name(st_, i);
        nombres_ << QString::fromUtf8(nombre ? nombre : "").remove(u'"');
        const char* tipo = sqlite3_column_decltype(st_, i);
        declarados_ << QString::fromLatin1(tipo ? tipo : "").toUpper();
    }
}

SentenciaSqlite::~SentenciaSqlite()
{
    if (st_)
        sqlite3_finalize(st_);
}

void SentenciaSqlite::fallo(int rc)
{
    codigo_ = rc;
    error_ = QString::fromUtf8(sqlite3_errmsg(h_));
}

bool SentenciaSqlite::ejecutar(const QVariantList& valores)
{
    error_.clear();
    codigo_ = 0;
    if (!st_) {
        error_ = QStringLiteral("Unable to execute statement");
        codigo_ = SQLITE_MISUSE;
        return false;
    }
    // The engine refuses to bind to a statement that has been stepped and not reset, so the reset
    // comes first.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    enUso_ = true;
    filaPendiente_ = hayFila_ = false;
    if (sqlite3_bind_parameter_count(st_) != valores.size()) {
        error_ = QStringLiteral("Parameter count mismatch");
        codigo_ = SQLITE_RANGE;
        terminar();
        return false;
    }
    // The texts go in one buffer, kept until the run ends: the engine reads them in place
    // instead of copying each.
    textos_.clear();
    posiciones_.clear();
    // All texts are appended before the first bind, because growing the buffer can move it and
    // would leave pointers already bound dangling.
    for (const QVariant& v : valores) {
        if (esNulo(v) || formaDe(v) != Forma::Texto)
            continue;
        bool terminado = false;
        switch (v.typeId()) {
        case QMetaType::QDateTime: terminado = agregarUtf8(textos_, v.toDateTime().toString(Qt::ISODateWithMs)); break;
        case QMetaType::QTime: terminado = agregarUtf8(textos_, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"))); break;
        case QMetaType::QString: terminado = agregarUtf8(textos_, *static_cast<const QString*>(v.constData())); break;
        default: terminado = agregarUtf8(textos_, v.toString()); break;
        }
        // For the values "ab", 7, "c" the buffer holds ab, NUL, c, NUL and the recorded ends are 3
        // and 5; the integer adds no entry.
        posiciones_.push_back({textos_.size(), terminado});
    }
    // `texto` counts texts, not values, so this loop must class as text exactly the values the
    // loop above did. In the example, the third value takes entry 1 and starts at byte 3.
    size_t texto = 0, desde = 0;
    for (int i = 0; i < valores.size(); ++i) {
        const QVariant& v = valores.at(i);
        const int k = i + 1;
        int rc = SQLITE_OK;
        const auto enlazarTexto = [&] {
            const auto [hasta, terminado] = posiciones_[texto++];
            const char* z = textos_.data() + desde;
            // A length of -1 makes the engine read up to the NUL. A text with a NUL inside needs
            // its length: "a", NUL, "b" fills four bytes and is bound with three.
            const int r = terminado ? sqlite3_bind_text(st_, k, z, -1, SQLITE_STATIC)
                                    : sqlite3_bind_text64(st_, k, z, hasta - desde - 1, SQLITE_STATIC, SQLITE_UTF8);
            desde = hasta;
            return r;
        };
        if (esNulo(v)) {
            rc = sqlite3_bind_null(st_, k);
        } else {
            switch (formaDe(v)) {
            case Forma::Blob: {
                const QByteArray* b = static_cast<const QByteArray*>(v.constData());
                // Copied by the engine, since the bytes belong to the caller's list, which may be
                // gone before the last row is read.
                rc = sqlite3_bind_blob64(st_, k, b->constData(), sqlite3_uint64(b->size()), SQLITE_TRANSIENT);
                break;
            }
            case Forma::Entero: rc = sqlite3_bind_int(st_, k, v.toInt()); break;
            case Forma::Real: rc = sqlite3_bind_double(st_, k, v.toDouble()); break;
            case Forma::Entero64: rc = sqlite3_bind_int64(st_, k, v.toLongLong()); break;
            case Forma::Texto: rc = enlazarTexto(); break;
            }
        }
        if (rc != SQLITE_OK) {
            // The message is taken before terminar(), as later calls on the handle can replace it.
            fallo(rc);
            terminar();
            return false;
        }
    }
    if (!paso())
        return false;
    // The first step has already run, so an INSERT takes effect without a call to siguiente(). A
    // row found by it waits here for that call.
    filaPendiente_ = hayFila_;
    return true;
}

// True means that the step did not fail, not that there is a row; hayFila_ tells that.
bool SentenciaSqlite::paso()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) {
        hayFila_ = true;
        return true;
    }
    hayFila_ = false;
    if (rc == SQLITE_DONE)
        return true;
    fallo(rc);
    sqlite3_reset(st_);
    return false;
}

bool SentenciaSqlite::siguiente()
{
    if (!enUso_ || !st_)
        return false;
    if (filaPendiente_) {
        filaPendiente_ = false;
        return hayFila_;
    }
    // Stepping again after the end would make the engine start the statement over, so the end is
    // remembered here.
    if (!hayFila_)
        return false;
    return paso() && hayFila_;
}

void SentenciaSqlite::terminar()
{
    if (st_) {
        // Resetting releases the read, and clearing the bindings drops the pointers into textos_.
        // The statement stays prepared for another ejecutar().
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    enUso_ = filaPendiente_ = hayFila_ = false;
}

QVariant SentenciaSqlite::valor(int i) const
{
    switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st_, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st_, i));
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const char* b = static_cast<const char*>(sqlite3_column_blob(st_, i));
        return QVariant(QByteArray(b, sqlite3_column_bytes(st_, i)));
    }
    default: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
        // The byte count is asked for after the text, when any conversion to UTF-8 is done.
        // Passing it keeps a text with a NUL inside whole.
        return QVariant(QString::fromUtf8(t, sqlite3_column_bytes(st_, i)));
    }
    }
}

// The count belongs to the connection, so read it before another statement changes rows on the
// same handle. A SELECT leaves the earlier count in place.
qint64 SentenciaSqlite::afectadas() const { return h_ ? sqlite3_changes(h_) : 0; }

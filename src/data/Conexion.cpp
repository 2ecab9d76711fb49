#include "data/Conexion.h"
#include "data/SelloSqlite.h"

#include "data/ActualizarBase.h"
#include "data/CrearBase.h"
#include "data/EsperaSqlite.h"
#include "data/Recordset.h"
#include "data/SentenciaSqlite.h"
#include "platform/core/Log.h"
#include "platform/os/SafeFile.h"
#include "platform/sql/SqliteDialect.h"
#include "platform/sql/TdsCertificateProbe.h"
#include "platform/sql/SqlTokenizer.h"
#include "platform/text/Regional.h"
#include "platform/util/LibSistema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QtEndian>
#include <sqlite3.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace sq = platform::sql::sqlite;

namespace {

QString& driverSqlServer()
{
    static QString v = qEnvironmentVariable("KT_ODBC_DRIVER_SQLSERVER", QStringLiteral("FreeTDS"));
    return v;
}
QString& driverOracle()
{
    static QString v = qEnvironmentVariable("KT_ODBC_DRIVER_ORACLE", QStringLiteral("Oracle"));
    return v;
}

QHash<QString, Conexion::Procedimiento>& procedimientos()
{
    static QHash<QString, Conexion::Procedimiento> p;
    return p;
}

// Upper-case fold of a text for the collations; trailing blanks dropped.
QString plegar(const void* data, int len, bool sinAcentos)
{
    QString s = QString::fromUtf8(static_cast<const char*>(data), len);
    int end = int(s.size());
    while (end > 0 && s[end - 1] == u' ')
        --end;
    s.truncate(end);
    if (sinAcentos) {
        QString d = s.normalized(QString::NormalizationForm_D);
        s.clear();
        for (QChar c : d)
            if (c.category() != QChar::Mark_NonSpacing)
                s += c;
    }
    return s.toCaseFolded();
}

// Index searches compare codes and numbers, nearly always plain ASCII: those are compared
// byte by byte with the same folding, without building texts. Returns false (and leaves
// `r`) when a byte outside ASCII comes before the answer.
bool compararAscii(int l1, const void* d1, int l2, const void* d2, int* r)
{
    const auto* a = static_cast<const unsigned char*>(d1);
    const auto* b = static_cast<const unsigned char*>(d2);
    while (l1 > 0 && a[l1 - 1] == ' ')
        --l1;
    while (l2 > 0 && b[l2 - 1] == ' ')
        --l2;
    const int n = l1 < l2 ? l1 : l2;
    int i = 0;
    // Equal runs of eight plain bytes are passed over whole.
    for (; i + 8 <= n; i += 8) {
        quint64 x = 0, y = 0;
        memcpy(&x, a + i, 8);
        memcpy(&y, b + i, 8);
        if (x != y || ((x | y) & 0x8080808080808080ULL))
            break;
    }
    for (; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        if ((x | y) & 0x80)
            return false;
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y) {
            *r = x < y ? -1 : 1;
            return true;
        }
    }
    *r = l1 == l2 ? 0 : (l1 < l2 ? -1 : 1);
    return true;
}

int colacionCI(void*, int l1, const void* d1, int l2, const void* d2)
{
    int r = 0;
    if (compararAscii(l1, d1, l2, d2, &r))
        return r;
    return QString::compare(plegar(d1, l1, false), plegar(d2, l2, false), Qt::CaseSensitive);
}
int colacionCIAI(void*, int l1, const void* d1, int l2, const void* d2)
{
    int r = 0;
    if (compararAscii(l1, d1, l2, d2, &r))
        return r;
    return QString::compare(plegar(d1, l1, true), plegar(d2, l2, true), Qt::CaseSensitive);
}

QString textoDe(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p ? p : "", sqlite3_value_bytes(v));
}

// like(pattern, text[, escape]): the server's LIKE (the engine calls it for "text LIKE pattern").
void funcionLike(sqlite3_context* ctx, int n, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL
        || (n > 2 && sqlite3_value_type(a[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    QChar escape;
    if (n > 2) {
        const QString e = textoDe(a[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "The invalid escape character was specified in a LIKE predicate.", -1);
            return;
        }
        escape = e[0];
    }
    // Called once per row searched: the bytes are read as they stand.
    const auto* texto = reinterpret_cast<const char*>(sqlite3_value_text(a[1]));
    const int largoTexto = sqlite3_value_bytes(a[1]);
    const auto* patron = reinterpret_cast<const char*>(sqlite3_value_text(a[0]));
    const int largoPatron = sqlite3_value_bytes(a[0]);
    sqlite3_result_int(ctx, sq::likeMatchesUtf8(texto ? texto : "", largoTexto, patron ? patron : "", largoPatron, escape)
                                ? 1
                                : 0);
}

// kt_to_int / kt_to_numeric: a text compared with a number converts as the server converts it.
void funcionANumero(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const bool entero = sqlite3_user_data(ctx) != nullptr;
    const int tipo = sqlite3_value_type(a[0]);
    if (tipo == SQLITE_NULL || tipo == SQLITE_INTEGER || tipo == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    const QString t = textoDe(a[0]);
    bool ok = false;
    if (entero) {
        const qint64 v = sq::textToInt(t, &ok);
        if (ok) {
            sqlite3_result_int64(ctx, v);
            return;
        }
        const QByteArray m = QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
                                 .arg(t)
                                 .toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    }
    const double v = sq::textToNumeric(t, &ok);
    if (ok)
        sqlite3_result_double(ctx, v);
    else
        sqlite3_result_error(ctx, "Error converting data type varchar to numeric.", -1);
}

sqlite3* manejador(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}

// A statement that only reads (a query): it cannot write into the file.
bool esLectura(const QString& sql)
{
    int i = 0;
    while (i < sql.size() && (sql[i].isSpace() || sql[i] == u'('))
        ++i;
    return QStringView(sql).mid(i, 6).compare(u"SELECT", Qt::CaseInsensitive) == 0;
}

// A statement of the connection being run: counted (a connection is never put to rest
// under it) and, once it ends, the connection's idle time starts again.
struct EnCurso {
    int& n;
    QElapsedTimer& t;
    EnCurso(int& n, QElapsedTimer& t) : n(n), t(t) { ++n; }
    ~EnCurso()
    {
        --n;
        t.start();
    }
};

QString llaves(const QString& v)
{
    QString e = v;
    e.replace(u'}', QStringLiteral("}}"));
    return QStringLiteral("{") + e + QStringLiteral("}");
}

}  // namespace

// ---------------------------------------------------------------- parameters

QString controladorOdbcSqlServer() { return driverSqlServer(); }
void setControladorOdbcSqlServer(const QString& nombre) { driverSqlServer() = nombre; }
QString controladorOdbcOracle() { return driverOracle(); }
void setControladorOdbcOracle(const QString& nombre) { driverOracle() = nombre; }

namespace {
// A value written into a FreeTDS configuration line: nothing that could end the line or
// begin a comment there.
bool valorConfiguracionFreeTds(const QString& v)
{
    if (v != v.trimmed())
        return false;
    for (const QChar c : v)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u';' || c == u'#')
            return false;
    return true;
}
}  // namespace

std::optional<QString> AtributosCifrado(const QString& controlador, bool cifrado, bool validar, QString* motivo,
                                        const QString& confianza)
{
    const bool freeTds =
        controlador.contains(u"FreeTDS", Qt::CaseInsensitive) || controlador.contains(u"tdsodbc", Qt::CaseInsensitive);
    static const QRegularExpression microsoft(QStringLiteral("msodbcsql|ODBC Driver \\d+ for SQL Server"),
                                              QRegularExpression::CaseInsensitiveOption);
    const bool deMicrosoft = microsoft.match(controlador).hasMatch();
    if (!cifrado)
        return freeTds ? QStringLiteral("Encryption=off;") : deMicrosoft ? QStringLiteral("Encrypt=no;") : QString();
    if (freeTds) {
        // "require", never "request": a server that answers it cannot encrypt gets no login.
        if (!validar)
            return QStringLiteral("Encryption=require;");
        // FreeTDS takes its authorities and the host-name check only from a freetds.conf
        // server section, never from a connection text: the connection writes one.
        const QString ca = confianza.trimmed().isEmpty() ? QStringLiteral("system") : confianza;
        QString porque;
        if (!valorConfiguracionFreeTds(ca))
            porque = QStringLiteral("la ruta tiene blancos al borde, \";\", \"#\" o caracteres de control");
        else if (ca != u"system" && !QFileInfo(ca).isAbsolute())
            porque = QStringLiteral("debe ser una ruta absoluta");
        else if (ca != u"system" && !(QFileInfo(ca).isFile() && QFileInfo(ca).isReadable()))
            porque = QStringLiteral("no es un archivo que este usuario pueda leer");
        // Whoever may change the authorities may pose as the server.
        else if (const QString r = ca != u"system" ? platform::untrustedPathReason(ca, ::geteuid()) : QString();
                 !r.isEmpty())
            porque = r;
        if (!porque.isEmpty()) {
            if (motivo)
                *motivo = QStringLiteral("el archivo de autoridades de confianza \"%1\" ([Remoto] ConfianzaTLS) no "
                                         "sirve para verificar el certificado del servidor con el controlador %2: %3")
                              .arg(ca, controlador, porque);
            return std::nullopt;
        }
        return QStringLiteral("Encryption=require;ConfianzaTLS=") + ca + QLatin1Char(';');
    }
    if (deMicrosoft)
        return QStringLiteral("Encrypt=yes;TrustServerCertificate=")
               + (validar ? QStringLiteral("no;") : QStringLiteral("yes;"));
    // Attributes an unknown driver ignores would leave the link in the clear.
    if (motivo)
        *motivo = QStringLiteral("no se sabe pedir un enlace cifrado al controlador %1").arg(controlador);
    return std::nullopt;
}

namespace {
PoliticaCifrado& politicaCifrado()
{
    static PoliticaCifrado p;
    return p;
}

// The link's attributes with the encryption policy's added when it names none; none when
// the policy refuses the link.
std::optional<ParametrosConexion> conCifrado(const ParametrosConexion& p, QString* motivo)
{
    for (const auto& e : p.extra)
        if (e.first.compare(u"Encrypt", Qt::CaseInsensitive) == 0
            || e.first.compare(u"Encryption", Qt::CaseInsensitive) == 0)
            return p;
    const std::optional<QString> atributos = politicaCifrado()
                                                 ? politicaCifrado()(motivo)
                                                 : AtributosCifrado(controladorOdbcSqlServer(), true, false, motivo);
    if (!atributos)
        return std::nullopt;
    ParametrosConexion q = p;
    for (const QString& par : atributos->split(u';', Qt::SkipEmptyParts)) {
        const int eq = par.indexOf(u'=');
        if (eq > 0)
            q.extra.append({par.left(eq).trimmed(), par.mid(eq + 1).trimmed()});
    }
    return q;
}
}  // namespace

void setPoliticaCifradoSqlServer(PoliticaCifrado politica)
{
    politicaCifrado() = std::move(politica);
}

ParametrosConexion ParametrosConexion::desdeTextoADO(const QString& texto)
{
    ParametrosConexion p;
    QHash<QString, QString> v;
    for (const QString& par : texto.split(u';')) {
        const int eq = par.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString k = par.left(eq).trimmed().toLower();
        if (!v.contains(k))
            v.insert(k, par.mid(eq + 1).trimmed());
        else if (k != u"provider" && k != u"server" && k != u"database" && k != u"data source" && k != u"uid"
                 && k != u"pwd" && k != u"user id" && k != u"password")
            p.extra.append({par.left(eq).trimmed(), par.mid(eq + 1).trimmed()});
    }
    const QString proveedor = v.value(QStringLiteral("provider"));
    if (proveedor.contains(QLatin1String("oracle"), Qt::CaseInsensitive)) {
        p.dialecto = Dialecto::Oracle;
        p.baseDatos = v.value(QStringLiteral("data source"));
        p.usuario = v.value(QStringLiteral("user id"));
        p.clave = v.value(QStringLiteral("password"));
    } else {
        p.servidor = v.value(QStringLiteral("server"), v.value(QStringLiteral("data source")));
        p.baseDatos = v.value(QStringLiteral("database"));
        p.usuario = v.value(QStringLiteral("uid"), v.value(QStringLiteral("user id")));
        p.clave = v.value(QStringLiteral("pwd"), v.value(QStringLiteral("password")));
        if (p.servidor.compare(u"sqlite", Qt::CaseInsensitive) == 0)
            p.dialecto = Dialecto::Sqlite;
    }
    p.timeoutConexion = v.value(QStringLiteral("connect timeout")).toInt();
    return p;
}

QString ParametrosConexion::textoODBC() const
{
    if (dialecto == Dialecto::Sqlite)
        return {};
    QStringList partes;
    if (dialecto == Dialecto::Oracle) {
        partes << QStringLiteral("DRIVER=") + llaves(driverOracle()) << QStringLiteral("DBQ=") + llaves(baseDatos)
               << QStringLiteral("UID=") + llaves(usuario) << QStringLiteral("PWD=") + llaves(clave);
    } else {
        // "host,port" is the server's way of naming a port; FreeTDS wants it apart.
        QString host = servidor;
        QString puerto;
        const int coma = host.indexOf(u',');
        if (coma > 0) {
            puerto = host.mid(coma + 1).trimmed();
            host = host.left(coma).trimmed();
        }
        partes << QStringLiteral("DRIVER=") + llaves(driverSqlServer());
        if (!seccionFreeTds.isEmpty()) {
            partes << QStringLiteral("SERVERNAME=") + llaves(seccionFreeTds);
        } else {
            partes << QStringLiteral("SERVER=") + llaves(host);
            if (!puerto.isEmpty())
                partes << QStringLiteral("PORT=") + llaves(puerto);
        }
        partes << QStringLiteral("DATABASE=") + llaves(baseDatos) << QStringLiteral("UID=") + llaves(usuario)
               << QStringLiteral("PWD=") + llaves(clave) << QStringLiteral("TDS_Version=7.4")
               << QStringLiteral("ClientCharset=UTF-8");
    }
    for (const auto& e : extra) {
        static const QRegularExpression nombreValido(QStringLiteral("^[A-Za-z_][A-Za-z0-9_ ]*$"));
        if (nombreValido.match(e.first).hasMatch() && e.first.compare(u"connect timeout", Qt::CaseInsensitive) != 0
            && e.first.compare(u"ConfianzaTLS", Qt::CaseInsensitive) != 0)
            partes << e.first + QStringLiteral("=") + llaves(e.second);
    }
    return partes.join(u';') + u';';
}

bool registrarColaciones(QSqlDatabase& db)
{
    sqlite3* h = manejador(db);
    if (!h)
        return false;
    static int entero = 1;
    const int f = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_collation(h, "KT_CI", SQLITE_UTF8, nullptr, colacionCI) == SQLITE_OK
           && sqlite3_create_collation(h, "KT_CI_AI", SQLITE_UTF8, nullptr, colacionCIAI) == SQLITE_OK
           && sqlite3_create_function(h, "like", 2, f, nullptr, funcionLike, nullptr, nullptr) == SQLITE_OK
           && sqlite3_create_function(h, "like", 3, f, nullptr, funcionLike, nullptr, nullptr) == SQLITE_OK
           && sqlite3_create_function(h, "kt_to_int", 1, f, &entero, funcionANumero, nullptr, nullptr) == SQLITE_OK
           && sqlite3_create_function(h, "kt_to_numeric", 1, f, nullptr, funcionANumero, nullptr, nullptr)
                  == SQLITE_OK;
}

// ---------------------------------------------------------------- connection

Conexion::Conexion()
{
    static QAtomicInt n;
    nombreConexion_ = QStringLiteral("kt_conexion_%1").arg(n.fetchAndAddRelaxed(1));
}

Conexion::~Conexion()
{
    olvidarSentencias();
    cerrarFisico();
}

// The same texts come again for every voucher: their translation is kept, and a statement
// with values is prepared once and bound (it is reset after each use, so it holds no lock).
// The translations depend on the column types read on opening; both go with the connection.
struct Conexion::Memoria {
    QHash<QString, QList<sq::Statement>> lotes;
    QHash<QString, sq::Statement> sentencias;
    QHash<QString, std::shared_ptr<Preparada>> preparadas;
    template <class H>
    static void acotar(H& h)
    {
        // Texts with their values written in differ every time: keep the memory bounded.
        if (h.size() > 2000)
            h.clear();
    }
};

Conexion::Memoria& Conexion::memoria()
{
    if (!memoria_)
        memoria_ = std::make_shared<Memoria>();
    return *memoria_;
}

void Conexion::olvidarSentencias()
{
    memoria_.reset();
}

void Conexion::registrarProcedimiento(const QString& nombre, Procedimiento p)
{
    procedimientos().insert(nombre.toUpper(), std::move(p));
}

Conexion::Procedimiento Conexion::procedimientoRegistrado(const QString& nombre)
{
    return procedimientos().value(nombre.toUpper());
}

namespace {

// For each argument of "EXEC name a, ?, 'b'": whether it is a bare "?" mark (a quoted
// '?' is a value).
QList<bool> marcasExec(const QString& sql)
{
    namespace ps = platform::sql;
    const ps::Tokens t = ps::tokenize(sql);
    QList<bool> marcas;
    int i = ps::nextSignificant(t, 0);            // EXEC
    i = ps::nextSignificant(t, i + 1);            // the name
    int piezas = 0;
    bool marca = false;
    for (i = ps::nextSignificant(t, i + 1); i < t.size(); i = ps::nextSignificant(t, i + 1)) {
        if (t[i].isPunct(u",") || t[i].isPunct(u";")) {
            marcas << (piezas == 1 && marca);
            piezas = 0;
            marca = false;
            if (t[i].isPunct(u";"))
                return marcas;
            continue;
        }
        ++piezas;
        marca = t[i].isPunct(u"?");
    }
    if (piezas > 0)
        marcas << (piezas == 1 && marca);
    return marcas;
}

// A bound value as the stand-ins take their arguments.
QString textoArgumento(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("");
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return v.toString();
    }
}

}  // namespace

CacheDeImportacion::CacheDeImportacion(std::shared_ptr<Conexion> c) : c_(std::move(c))
{
    if (c_)
        c_->cacheDeImportacion(true);
}

CacheDeImportacion::~CacheDeImportacion()
{
    if (c_)
        c_->cacheDeImportacion(false);
}

void Conexion::cacheDeImportacion(bool tomar)
{
    if (tomar && importacionesEnCache_ == 0 && esSqlite()) {
        // A run begins: it works on the file now at the path, whatever happened before it.
        if (archivoReemplazado_ && !abiertaFisica())
            enReposo_ = true;
        archivoReemplazado_ = false;
        try {
            reabrirSiReposa();
            if (nivelTransaccion_ == 0)
                vigilarArchivo(true);
        } catch (const KtError&) {
            // Left closed: the run's first statement says why.
        }
    }
    const int antes = importacionesEnCache_;
    importacionesEnCache_ = std::max(0, importacionesEnCache_ + (tomar ? 1 : -1));
    if ((antes > 0) != (importacionesEnCache_ > 0))
        aplicarCache();
}

// A large ledger then costs no more per voucher than a small one. Memory only: what is
// written and synced is the same. Lowering the size gives the pages back.
void Conexion::aplicarCache()
{
    if (!esSqlite() || !abiertaFisica())
        return;
    QSqlQuery q(baseAbierta());
    q.exec(importacionesEnCache_ > 0 ? QStringLiteral("PRAGMA cache_size=-%1").arg(kCacheImportacionKiB)
                                     : QStringLiteral("PRAGMA cache_size=-2000"));
}

QSqlDatabase Conexion::baseQt() const
{
    if (enReposo_) {
        try {
            const_cast<Conexion*>(this)->reabrirSiReposa();
        } catch (const KtError&) {
            // Left closed: the caller's statement fails as on a closed connection.
        }
    }
    return baseAbierta();
}

QSqlDatabase Conexion::baseAbierta() const
{
    return QSqlDatabase::database(nombreConexion_, false);
}

int Conexion::State() const
{
    return abiertaFisica() || enReposo_ ? adStateOpen : adStateClosed;
}

bool Conexion::abiertaFisica() const
{
    const QSqlDatabase db = baseAbierta();
    return db.isValid() && db.isOpen();
}

void Conexion::reabrirSiReposa()
{
    if (!enReposo_)
        return;
    enReposo_ = false;
    abrirFisico(parametros_);
}

bool Conexion::reposarSiInactiva(int inactivaMs)
{
    if (!esSqlite() || enReposo_ || !(abiertaFisica() || archivoReemplazado_) || nivelTransaccion_ > 0
        || transaccionPerdida_ || importacionesEnCache_ > 0 || sentenciasEnCurso_ > 0
        || (actividad_.isValid() && actividad_.elapsed() < inactivaMs) || ocupadaEnElMotor())
        return false;
    // The last connection to close folds the log into the file and removes it.
    cerrarFisico();
    archivoReemplazado_ = false;
    enReposo_ = true;
    return true;
}

bool Conexion::ocupadaEnElMotor() const
{
    // A statement or a transaction begun on the handle itself, by whatever code (a long
    // read that lets the window's events run, an upgrade), holds it as well.
    sqlite3* h = manejador(baseAbierta());
    if (!h)
        return false;
    if (!sqlite3_get_autocommit(h))
        return true;
    for (sqlite3_stmt* s = sqlite3_next_stmt(h, nullptr); s; s = sqlite3_next_stmt(h, s))
        if (sqlite3_stmt_busy(s))
            return true;
    return false;
}

void Conexion::fallar(const ErrorADO& e, const QString& rutina)
{
    Errors.Add(e);
    throw KtError(e.Number, e.Description, e.Source.isEmpty() ? QStringLiteral("Conexion") : e.Source, rutina);
}

void Conexion::Open(const QString& texto)
{
    Open(texto, ParametrosConexion::desdeTextoADO(texto));
}

void Conexion::Open(const QString& texto, const ParametrosConexion& parametros)
{
    Errors.Clear();
    if (abiertaFisica())
        fallar({ErrAdo::ObjectOpen, QStringLiteral("Operation is not allowed when the object is open."), {}, 0, {}},
               QStringLiteral("Open"));
    connectionString_ = texto;
    parametros_ = parametros;
    nivelTransaccion_ = 0;
    enReposo_ = false;
    tiposFechaCargados_ = false;
    tiposFecha_.clear();
    olvidarSentencias();
    abrirFisico(parametros);
}

namespace {
// Writes the FreeTDS configuration section of `q`'s server (host, port or instance, TDS 7.4,
// encryption required, the authorities of `confianza` and the host-name check) into a file
// of the private temporary folder and names it in `q` in place of the server.
bool SeccionFreeTds(ParametrosConexion& q, const QString& confianza, QString* archivo, QString* motivo)
{
    QString host = q.servidor.trimmed(), puerto, instancia;
    if (const int coma = int(host.indexOf(u',')); coma > 0) {
        puerto = host.mid(coma + 1).trimmed();
        host = host.left(coma).trimmed();
    }
    if (const int barra = int(host.indexOf(u'\\')); barra > 0) {
        instancia = host.mid(barra + 1).trimmed();
        host = host.left(barra).trimmed();
    }
    for (const QString& v : {host, puerto, instancia, confianza})
        if (!valorConfiguracionFreeTds(v)) {
            *motivo = QStringLiteral("el servidor \"%1\" o el archivo de autoridades tiene caracteres no admitidos")
                          .arg(q.servidor);
            return false;
        }
    if (host.isEmpty()) {
        *motivo = QStringLiteral("falta el nombre del servidor");
        return false;
    }
    const QByteArray servidor = (host + u'\n' + puerto + u'\n' + instancia + u'\n' + confianza).toUtf8();
    const QString seccion =
        QStringLiteral("KT_")
        + QString::fromLatin1(QCryptographicHash::hash(servidor, QCryptographicHash::Sha256).toHex().left(16));
    QString t = QLatin1Char('[') + seccion + QStringLiteral("]\n\thost = ") + host + QLatin1Char('\n');
    if (!puerto.isEmpty())
        t += QStringLiteral("\tport = ") + puerto + QLatin1Char('\n');
    else if (!instancia.isEmpty())
        t += QStringLiteral("\tinstance = ") + instancia + QLatin1Char('\n');
    t += QStringLiteral("\ttds version = 7.4\n\tencryption = require\n\tca file = ") + confianza
         + QStringLiteral("\n\tcheck certificate hostname = yes\n");
    // One file per process: another one's section never takes the place of this one's.
    // FreeTDS reads it only while it connects: it goes as soon as the connect ends, and the
    // file of a run killed meanwhile goes with the next run's first link.
    const QString carpeta = LibSistema::CarpetaTemporal();
    for (const QString& f : QDir(carpeta).entryList({QStringLiteral("freetds-enlaces-*.conf")}, QDir::Files)) {
        const pid_t pid = pid_t(QStringView(f).mid(16, f.size() - 21).toInt());
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            QFile::remove(carpeta + f);
    }
    *archivo = carpeta + QStringLiteral("freetds-enlaces-%1.conf").arg(QCoreApplication::applicationPid());
    if (!platform::writePrivateFile(*archivo, t.toUtf8())) {
        *motivo = QStringLiteral("no se pudo escribir %1").arg(*archivo);
        return false;
    }
    q.seccionFreeTds = seccion;
    return true;
}
}  // namespace

namespace {
QString atributo(const ParametrosConexion& p, const char16_t* a, const char16_t* b)
{
    for (auto it = p.extra.crbegin(); it != p.extra.crend(); ++it)
        if (it->first.compare(a, Qt::CaseInsensitive) == 0 || it->first.compare(b, Qt::CaseInsensitive) == 0)
            return it->second.trimmed();
    return QString();
}

// The link's attributes ask for an encrypted session, not merely an encrypted login.
bool cifradoExigido(const ParametrosConexion& p)
{
    const QString v = atributo(p, u"Encryption", u"Encrypt");
    for (const char* si : {"require", "required", "strict", "yes", "true", "mandatory"})
        if (v.compare(QLatin1String(si), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The authorities a checked link trusted, for its message.
QString confianzaDe(const QString& confianza)
{
    return confianza.isEmpty() || confianza == u"system" ? QStringLiteral("las del sistema") : confianza;
}

// A driver told to require encryption may still go on in the clear after the login when
// the server (or a relay rewriting its answer) says it does not encrypt: the server is
// asked before the link carries anything of the program's. The message when it says the
// link is in the clear; "" otherwise, also when the login may not see the answer (no VIEW
// SERVER STATE: logged).
QString EnlaceEnClaro(QSqlDatabase& db, const QString& servidor)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);  // one plain statement, no server cursor
    if (!q.exec(QStringLiteral("SELECT encrypt_option FROM sys.dm_exec_connections WHERE session_id = @@SPID"))) {
        platform::logLine(QStringLiteral("No se pudo confirmar que el enlace con el servidor %1 este cifrado: %2")
                              .arg(servidor, q.lastError().text()));
        return QString();
    }
    QString estado;
    while (q.next())  // read to its end: nothing left for the driver to cancel
        if (estado.isEmpty())
            estado = q.value(0).toString().trimmed();
    if (estado.compare(u"TRUE", Qt::CaseInsensitive) == 0)
        return QString();
    return QStringLiteral("El enlace con el servidor %1 no quedo cifrado despues del inicio de sesion (el servidor "
                          "respondio \"%2\"): se cerro. Configure el servidor para forzar el cifrado (Force Encryption).")
        .arg(servidor, estado.isEmpty() ? QStringLiteral("sin respuesta") : estado);
}

// The server's certificate refused by the link's check, told from other failures to
// connect: FreeTDS says only that the connection failed, so the server is asked again as
// the driver asked it (pre-login and certificate, no login); Microsoft's driver names the
// certificate itself. *why says how it failed.
bool CertificadoRechazado(const ParametrosConexion& p, const QString& confianza, const QString& texto, QString* why)
{
    if (!p.seccionFreeTds.isEmpty()) {
        const platform::TdsCertificateCheck c = platform::probeTdsCertificate(p.servidor, confianza);
        *why = c.why;
        return c.result == platform::TdsCertificateCheck::Result::Refused;
    }
    static const QRegularExpression certificado(QStringLiteral("certificate"), QRegularExpression::CaseInsensitiveOption);
    *why = texto;
    return atributo(p, u"TrustServerCertificate", u"TrustServerCertificate").compare(u"no", Qt::CaseInsensitive) == 0
           && certificado.match(texto).hasMatch();
}
}  // namespace

void Conexion::abrirFisico(const ParametrosConexion& p)
{
    // The open runs statements of its own (an upgrade lets the window's events run): the
    // connection is in use until it ends.
    const EnCurso abriendo(sentenciasEnCurso_, actividad_);
    cerrarFisico();
    if (archivoReemplazado_)
        fallar({ErrAdo::Unspecified,
                QStringLiteral("La base de datos \"%1\" fue reemplazada o borrada durante el proceso: no se vuelve a "
                               "abrir hasta la proxima importacion.")
                    .arg(rutaArchivo_),
                QStringLiteral("08001"), Nativo::FileReplaced, QStringLiteral("SQLite")},
               QStringLiteral("Open"));
    const bool esLite = p.dialecto == Dialecto::Sqlite;
    tiposFechaCargados_ = false;
    tiposFecha_.clear();
    // Every SQL Server link, whoever opens it, follows the installation's encryption.
    std::optional<ParametrosConexion> cifrada = p;
    if (p.dialecto == Dialecto::SqlServer) {
        QString motivo;
        cifrada = conCifrado(p, &motivo);
        if (!cifrada)
            fallar({ErrAdo::Unspecified, QStringLiteral("No se puede abrir un enlace cifrado con el servidor: ") + motivo,
                    QStringLiteral("08001"), 0, QStringLiteral("ODBC")},
                   QStringLiteral("Open"));
    }
    // A certificate checked by FreeTDS: the server's section of a configuration of our own.
    QString configuracionFreeTds;
    QString confianza;
    if (p.dialecto == Dialecto::SqlServer) {
        for (qsizetype i = cifrada->extra.size() - 1; i >= 0; --i)
            if (cifrada->extra.at(i).first.compare(u"ConfianzaTLS", Qt::CaseInsensitive) == 0) {
                confianza = cifrada->extra.at(i).second;
                cifrada->extra.removeAt(i);
            }
        QString motivo;
        if (!confianza.isEmpty() && !SeccionFreeTds(*cifrada, confianza, &configuracionFreeTds, &motivo))
            fallar({ErrAdo::Unspecified, QStringLiteral("No se puede abrir un enlace cifrado con el servidor: ") + motivo,
                    QStringLiteral("08001"), 0, QStringLiteral("ODBC")},
                   QStringLiteral("Open"));
    }
    if (esLite)
        instalarSelloSqlite();
    QSqlDatabase db = QSqlDatabase::addDatabase(esLite ? QStringLiteral("QSQLITE") : QStringLiteral("QODBC"),
                                                nombreConexion_);
    if (esLite) {
        // The embedded database must exist: opening is never creating (the tool creates it).
        // A file the user may not read is said so, with its path.
        const QFileInfo archivo(p.baseDatos);
        const QString sinAbrir =
            !archivo.isFile() ? QStringLiteral("el archivo no existe")
            : !archivo.isReadable() ? QStringLiteral("el archivo no permite leer a este usuario (permiso denegado)")
                                    : QString();
        if (!sinAbrir.isEmpty())
            fallar({ErrAdo::Unspecified, QStringLiteral("No se puede abrir la base de datos \"%1\": %2.").arg(p.baseDatos, sinAbrir),
                    QStringLiteral("42000"), Nativo::CannotOpenDatabase, QStringLiteral("SQLite")},
                   QStringLiteral("Open"));
        db.setDatabaseName(p.baseDatos);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::max(CommandTimeout, 5) * 1000));
    } else {
        db.setDatabaseName(cifrada->textoODBC());
        const int t = p.timeoutConexion > 0 ? p.timeoutConexion : ConnectionTimeout;
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(t));
    }
    bool abierta = false;
    {
        // FreeTDS reads its configuration while it connects, from the file this names.
        const bool habia = qEnvironmentVariableIsSet("FREETDSCONF");
        const QByteArray antes = qgetenv("FREETDSCONF");
        if (!configuracionFreeTds.isEmpty())
            qputenv("FREETDSCONF", QFile::encodeName(configuracionFreeTds));
        abierta = db.open();
        if (!configuracionFreeTds.isEmpty()) {
            if (habia)
                qputenv("FREETDSCONF", antes);
            else
                qunsetenv("FREETDSCONF");
            QFile::remove(configuracionFreeTds);
        }
    }
    if (!abierta) {
        const QSqlError e = db.lastError();
        // The embedded file's refusal in the user's words, with its path.
        const QString texto = esLite ? QStringLiteral("No se puede abrir la base de datos \"%1\": no se pudo abrir el archivo (%2).")
                                           .arg(p.baseDatos, e.driverText().isEmpty() ? e.text() : e.driverText())
                                     : e.text();
        ErrorADO err{ErrAdo::Unspecified, texto, {}, 0, esLite ? QStringLiteral("SQLite") : QStringLiteral("ODBC")};
        err.NativeError = e.nativeErrorCode().toInt();
        err.SQLState = esLite ? QStringLiteral("08001") : e.nativeErrorCode();
        if (QString porque; !esLite && CertificadoRechazado(*cifrada, confianza, texto, &porque)) {
            err.Description = QStringLiteral("El servidor %1 presento un certificado que no pasa la verificacion "
                                             "pedida por ValidarCertificado=si (%2): debe emitirlo una autoridad de "
                                             "ConfianzaTLS (%3) y llevar el nombre del servidor. No se envio el inicio "
                                             "de sesion.")
                                  .arg(p.servidor, porque, confianzaDe(confianza));
            err.NativeError = Nativo::CertificateRefused;
        }
        fallar(err, QStringLiteral("Open"));
    }
    ++aperturasFisicas_;
    if (esLite) {
        // SQLite opens any file lazily: a file that is no database, or one the program may
        // not write beside (its journal lives in the same folder), is refused here, once,
        // instead of failing every statement after.
        {
            QSqlQuery prueba(db);
            const QFileInfo archivo(p.baseDatos);
            QString motivo;
            // The folder first: without writing beside the file the engine cannot even read
            // it in WAL mode, and would call it no database.
            if (!QFileInfo(archivo.absolutePath()).isWritable())
                motivo = QStringLiteral("la carpeta %1 no permite escribir a este usuario").arg(archivo.absolutePath());
            else if (!archivo.isWritable())
                motivo = QStringLiteral("el archivo no permite escribir a este usuario");
            else if (!prueba.exec(QStringLiteral("PRAGMA schema_version")))
                motivo = QStringLiteral("no es una base de datos (%1)").arg(prueba.lastError().text());
            if (!motivo.isEmpty()) {
                prueba.finish();
                db.close();
                fallar({ErrAdo::Unspecified,
                        QStringLiteral("No se puede abrir la base de datos \"%1\": %2.").arg(p.baseDatos, motivo),
                        QStringLiteral("42000"), Nativo::CannotOpenDatabase, QStringLiteral("SQLite")},
                       QStringLiteral("Open"));
            }
        }
        registrarColaciones(db);
        {
            struct stat st {};
            rutaArchivo_ = QFileInfo(p.baseDatos).absoluteFilePath();
            if (::stat(QFile::encodeName(rutaArchivo_).constData(), &st) == 0) {
                dispositivo_ = quint64(st.st_dev);
                nodo_ = quint64(st.st_ino);
            }
        }
        QSqlQuery q(db);
        modoWal_ = q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next()
                   && q.value(0).toString().compare(u"wal", Qt::CaseInsensitive) == 0;
        q.finish();
        q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        aplicarCache();
        // The journal is folded into the file every 10,000 pages (about 40 MB) instead of
        // every 1,000: an import rewrites the same index pages for every voucher, and each
        // fold writes a page once however often it changed, so a large ledger is folded less
        // often for the same vouchers. Every commit is still synced as before.
        q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=10000"));
        // A file made before the type and length checks existed gets them for this connection.
        for (const QString& control : ControlesFaltantes(db, true))
            if (!q.exec(control))
                platform::logLine(QStringLiteral("Control de tipos no creado: %1").arg(q.lastError().text()));
        // A file made by an earlier build gets the schema steps it lacks (the open goes on
        // without them). Once for the file: a reopen (after a rest, or on the file then at
        // the path) never runs a cancelled or failed upgrade again behind the statement that
        // reopened it; the next start offers it again.
        if (actualizacionIntentada_ != rutaArchivo_) {
            actualizacionIntentada_ = rutaArchivo_;
            if (QString motivo; !ActualizarBaseSqlite(db, &motivo))
                platform::logLine(QStringLiteral("Esquema no actualizado: %1").arg(motivo));
        }
        dispositivoIndice_ = nodoIndice_ = 0;
        struct stat indice {};
        if (modoWal_ && ::stat(QFile::encodeName(rutaArchivo_ + QStringLiteral("-shm")).constData(), &indice) == 0) {
            dispositivoIndice_ = quint64(indice.st_dev);
            nodoIndice_ = quint64(indice.st_ino);
        }
        recordarArchivo();
        actividad_.start();
    } else if (p.dialecto == Dialecto::SqlServer) {
        if (cifradoExigido(*cifrada))
            if (const QString negado = EnlaceEnClaro(db, p.servidor); !negado.isEmpty()) {
                db.close();
                fallar({ErrAdo::Unspecified, negado, QStringLiteral("08001"), Nativo::LinkNotEncrypted,
                        QStringLiteral("ODBC")},
                       QStringLiteral("Open"));
            }
        // The suite writes dates as dd/mm/yyyy whatever the login's language.
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET DATEFORMAT dmy"));
    }
}


void Conexion::cerrarFisico()
{
    olvidarSentencias();
    {
        QSqlDatabase db = QSqlDatabase::database(nombreConexion_, false);
        if (db.isValid() && db.isOpen()) {
            // Closing folds the log into the file at the path: not into one that changed.
            if (esSqlite() && !archivoReemplazado_ && !rutaArchivo_.isEmpty())
                if (const CambioArchivo c = revisarArchivo(); c != CambioArchivo::Ninguno)
                    soltarArchivo(c);
            db.close();
        }
    }
    if (QSqlDatabase::contains(nombreConexion_))
        QSqlDatabase::removeDatabase(nombreConexion_);
}

void Conexion::Close()
{
    nivelTransaccion_ = 0;
    enReposo_ = false;
    olvidarSentencias();
    cerrarFisico();
}

void Conexion::setDefaultDatabase(const QString& nombre)
{
    if (abiertaFisica() && dialecto() == Dialecto::SqlServer && !nombre.trimmed().isEmpty()) {
        QString n = nombre.trimmed();
        n.replace(u']', QStringLiteral("]]"));
        QSqlQuery q(baseQt());
        q.exec(QStringLiteral("USE [%1]").arg(n));
    }
}

// ---------------------------------------------------------------- errors

ErrorADO Conexion::errorDeQt(const QString& texto, const QString& nativo, const QString& sqlState, int codigoSqlite,
                             Dialecto d)
{
    ErrorADO e;
    e.Description = texto;
    e.Number = ErrAdo::Command;
    if (d != Dialecto::Sqlite) {
        e.Source = QStringLiteral("ODBC");
        e.NativeError = nativo.toInt();
        e.SQLState = sqlState;
        if (sqlState.startsWith(QLatin1String("08"))) {  // link failures
            e.NativeError = Nativo::LinkLost;
            e.Number = ErrAdo::Unspecified;
        }
        return e;
    }
    e.Source = QStringLiteral("SQLite");
    const QString t = texto.toLower();
    const int primario = codigoSqlite & 0xff;
    // The type and length checks the database was created with speak the server's words.
    if (t.startsWith(u"string or binary data would be truncated")) {
        e.NativeError = Nativo::Truncation;
        e.SQLState = QStringLiteral("22001");
    } else if (t.startsWith(u"conversion failed when converting") || t.contains(u"datatype mismatch")) {
        e.NativeError = Nativo::ConversionInt;
        e.SQLState = QStringLiteral("22018");
    } else if (t.startsWith(u"error converting data type")) {
        e.NativeError = Nativo::ConversionNumeric;
        e.SQLState = QStringLiteral("42000");
    } else if (t.startsWith(u"arithmetic overflow")) {
        e.NativeError = Nativo::Overflow;
        e.SQLState = QStringLiteral("22003");
    } else if (t.contains(u"unique constraint") || t.contains(u"primary key")) {
        e.NativeError = Nativo::DuplicateKey;
        e.SQLState = QStringLiteral("23000");
    } else if (t.contains(u"foreign key constraint") || t.contains(u"check constraint")) {
        e.NativeError = Nativo::Constraint;
        e.SQLState = QStringLiteral("23000");
    } else if (t.contains(u"not null constraint")) {
        e.NativeError = Nativo::NullNotAllowed;
        e.SQLState = QStringLiteral("23000");
    } else if (t.contains(u"no such table")) {
        e.NativeError = Nativo::InvalidObject;
        e.SQLState = QStringLiteral("42S02");
    } else if (t.contains(u"no such column") || t.contains(u"has no column")) {
        e.NativeError = Nativo::InvalidColumn;
        e.SQLState = QStringLiteral("42S22");
    } else if (t.contains(u"syntax error") || t.contains(u"incomplete input")) {
        e.NativeError = Nativo::Syntax;
        e.SQLState = QStringLiteral("42000");
    } else if (primario == SQLITE_BUSY || primario == SQLITE_LOCKED || t.contains(u"database is locked")) {
        e.NativeError = Nativo::LockTimeout;
        e.SQLState = QStringLiteral("HYT00");
    } else if (primario == SQLITE_IOERR || primario == SQLITE_CANTOPEN || primario == SQLITE_NOTADB
               || primario == SQLITE_CORRUPT) {
        e.NativeError = Nativo::LinkLost;
        e.SQLState = QStringLiteral("08S01");
        e.Number = ErrAdo::Unspecified;
        // The engine's own words are English: a Spanish sentence says what failed.
        e.Description = QStringLiteral("No se pudo leer o escribir el archivo de la base de datos: ") + texto;
    } else {
        e.NativeError = primario ? 50000 + primario : 50000;
        e.SQLState = QStringLiteral("42000");
        e.Description = (primario == SQLITE_READONLY || t.contains(u"readonly")
                             ? QStringLiteral("La base de datos no permite escribir: ")
                             : QStringLiteral("La base de datos rechazo la sentencia: "))
                        + texto;
    }
    return e;
}

// ---------------------------------------------------------------- execution

int Conexion::tipoColumna(const QString& tabla, const QString& columna)
{
    if (!esSqlite())
        return 0;
    if (!tiposFechaCargados_)
        cargarTiposFecha();
    const QString c = columna.toUpper();
    if (!tabla.isEmpty())
        return tiposFecha_.value(tabla.toUpper()).value(c, 0);
    return 0;
}

int Conexion::tipoFechaColumna(const QString& tabla, const QString& columna)
{
    const int k = tipoColumna(tabla, columna);
    return k == sq::DateOnly || k == sq::DateTime ? k : 0;
}

void Conexion::cargarTiposFecha()
{
    tiposFechaCargados_ = true;
    tiposFecha_.clear();
    if (memoria_) {
        memoria_->lotes.clear();
        memoria_->sentencias.clear();
    }
    QSqlDatabase db = baseQt();
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view')"));
    QStringList nombres;
    while (q.next())
        nombres << q.value(0).toString();
    for (const QString& n : nombres) {
        QSqlQuery c(db);
        c.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(n).replace(u'"', QStringLiteral("\"\""))));
        QHash<QString, int> cols;
        while (c.next()) {
            const int k = sq::columnKind(c.value(2).toString());
            if (k)
                cols.insert(c.value(1).toString().toUpper(), k);
        }
        if (!cols.isEmpty())
            tiposFecha_.insert(n.toUpper(), cols);
    }
}

namespace {

// The date kind of a declared type: 1 DATE, 2 DATETIME or TIMESTAMP, 0 any other.
int fechaDeclarada(const QString& tipo)
{
    return tipo == u"DATE" ? 1 : (tipo.contains(u"DATETIME") || tipo == u"TIMESTAMP") ? 2 : 0;
}

// The defined size of a declared type ("VARCHAR(20)": 20), 0 when it has none.
int tamanoDeclarado(const QString& tipo)
{
    const int a = int(tipo.indexOf(QLatin1Char('(')));
    if (a < 0 || tipo.contains(QLatin1Char(',')))
        return 0;
    return QStringView(tipo).mid(a + 1, tipo.indexOf(QLatin1Char(')')) - a - 1).toInt();
}

// The rows of a statement, `valor(i)` of each column while `siguiente()`: handed one at a
// time to the row reader set for it (taken for this statement only: one run while the rows
// are handed over keeps its own), or kept in `f`.
template <class Siguiente, class Valor>
void RecogerFilas(Conexion::LectorFilas*& lectorFilas, Conexion::Filas& f, const QList<int>& tamanos,
                  Siguiente&& siguiente, Valor&& valor)
{
    Conexion::LectorFilas* const lector = lectorFilas;
    lectorFilas = nullptr;
    if (lector && lector->campos)
        lector->campos(f.nombres, f.tipos, tamanos);
    const int n = int(f.nombres.size());
    while (siguiente()) {
        QVariantList fila;
        fila.reserve(n);
        for (int i = 0; i < n; ++i)
            fila.append(valor(i));
        if (lector && lector->fila) {
            if (!lector->fila(fila))
                break;
            continue;
        }
        f.filas.append(std::move(fila));
    }
}

}  // namespace

// A statement of the embedded engine with what its columns tell, read once.
struct Conexion::Preparada {
    SentenciaSqlite s;
    QList<int> tipos;   // ADO type of each column
    QList<int> fechas;  // date kind of each column
    QList<int> tamanos;
    Preparada(sqlite3* h, const QString& sql) : s(h, sql)
    {
        for (const QString& t : s.tiposDeclarados()) {
            tipos << TipoAdoDeclarado(t);
            fechas << fechaDeclarada(t);
            tamanos << tamanoDeclarado(t);
        }
    }
};

Conexion::Filas Conexion::ejecutarUna(const QString& sqlTraducido, const QVariantList& valores)
{
    if (esSqlite())
        return ejecutarSqlite(sqlTraducido, valores);
    QSqlDatabase db = baseQt();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    Filas f;
    bool ok = false;
    if (valores.isEmpty()) {
        ok = q.exec(sqlTraducido);
    } else if ((ok = q.prepare(sqlTraducido))) {
        for (const QVariant& v : valores)
            q.addBindValue(v);
        ok = q.exec();
    }
    const auto fallarConsulta = [&](const QString& rutina) {
        const QSqlError e = q.lastError();
        fallar(errorDeQt(e.databaseText().isEmpty() ? e.text() : e.databaseText(), e.nativeErrorCode(),
                         e.nativeErrorCode(), e.nativeErrorCode().toInt(), dialecto()),
               rutina);
    };
    if (!ok)
        fallarConsulta(QStringLiteral("Execute"));
    if (!q.isSelect()) {
        f.afectadas = q.numRowsAffected();
        return f;
    }
    f.tieneFilas = true;
    const QSqlRecord r = q.record();
    QList<int> tamanos;
    for (int i = 0; i < r.count(); ++i) {
        f.nombres << r.fieldName(i);
        f.tipos << TipoAdoOdbc(r.field(i).typeID());
        tamanos << std::max(0, r.field(i).length());
    }
    RecogerFilas(lectorFilas, f, tamanos, [&q] { return q.next(); }, [&q](int i) {
        QVariant v = q.value(i);
        if (v.typeId() == QMetaType::QDate)
            v = QDateTime(v.toDate(), QTime(0, 0));  // one form for every date
        return v;
    });
    // A read the engine or the link broke off is no whole result.
    if (q.lastError().type() != QSqlError::NoError)
        fallarConsulta(QStringLiteral("MoveNext"));
    return f;
}

std::shared_ptr<Conexion::Preparada> Conexion::preparadaGuardada(const QString& sql)
{
    auto& guardadas = memoria().preparadas;
    std::shared_ptr<Preparada> p = guardadas.value(sql);
    // Still being read (a row reader running the same text again): one of its own.
    if (p && !p->s.enUso())
        return p;
    auto nueva = std::make_shared<Preparada>(manejador(baseQt()), sql);
    if (!p && nueva->s.preparada()) {
        Memoria::acotar(guardadas);
        guardadas.insert(sql, nueva);
    }
    return nueva;
}

bool Conexion::ejecutarPreparada(const QString& sqlTraducido, const QVariantList& valores, QString* error, int* codigo)
{
    const EnCurso enCurso(sentenciasEnCurso_, actividad_);
    const std::shared_ptr<Preparada> p = preparadaGuardada(sqlTraducido);
    const bool ok = p->s.preparada() && p->s.ejecutar(valores);
    p->s.terminar();
    if (!ok) {
        *error = p->s.error();
        *codigo = p->s.codigo();
    }
    return ok;
}

Conexion::Filas Conexion::ejecutarSqlite(const QString& sqlTraducido, const QVariantList& valores)
{
    // Outside a transaction each statement commits on its own: one that writes looks at the
    // file first, as a commit does, and so does any that follows an idle spell.
    const bool escribeSuelta = nivelTransaccion_ == 0 && !esLectura(sqlTraducido);
    if (nivelTransaccion_ == 0)
        vigilarArchivo(escribeSuelta);
    sqlite3* h = manejador(baseQt());
    // A text with values is the same for every row of an import: it is prepared once and
    // kept. One written out with its values is prepared for this run only.
    const std::shared_ptr<Preparada> p =
        valores.isEmpty() ? std::make_shared<Preparada>(h, sqlTraducido) : preparadaGuardada(sqlTraducido);
    SentenciaSqlite& s = p->s;
    // The statement lets go of its read on every way out.
    struct Fin {
        SentenciaSqlite& s;
        ~Fin() { s.terminar(); }
    } fin{s};
    const auto fallarSentencia = [&](const QString& rutina) {
        int codigo = s.codigo();
        if (codigo == 0 && h)
            codigo = sqlite3_extended_errcode(h);
        const QString nativo = QString::number(s.codigo());
        ErrorADO e = errorDeQt(s.error(), nativo, nativo, codigo, dialecto());
        // Stopped by a wait of the program's own (the user cancelled, or a newer search).
        if ((codigo & 0xff) == SQLITE_INTERRUPT && EsperaSqlite::detuvoEn(h)) {
            e.Number = ErrAdo::OperationCancelled;
            e.SQLState = QStringLiteral("HY008");
            e.Description = QStringLiteral("La operacion fue cancelada.");
        }
        fallar(e, rutina);
    };
    if (!s.preparada() || !s.ejecutar(valores))
        fallarSentencia(QStringLiteral("Execute"));
    escrituraSuelta_ = escribeSuelta;
    Filas f;
    if (!s.devuelveFilas()) {
        f.afectadas = qint32(s.afectadas());
        return f;
    }
    f.tieneFilas = true;
    f.nombres = s.nombres();
    f.tipos = p->tipos;
    RecogerFilas(lectorFilas, f, p->tamanos, [&s] { return s.siguiente(); }, [&s, &p](int i) {
        QVariant v = s.valor(i);
        // Declared date columns come back as dates, as the server's driver gives them.
        if (p->fechas.at(i) && v.typeId() == QMetaType::QString && !v.isNull()) {
            const QDateTime dt = platform::regional::parseDateTime(v.toString());
            if (dt.isValid())
                v = dt;
        }
        return v;
    });
    // A read the engine broke off is no whole result.
    if (!s.error().isEmpty())
        fallarSentencia(QStringLiteral("MoveNext"));
    return f;
}

void Conexion::ejecutarControl(const QString& palabra)
{
    // Every transaction runs these words: each is prepared once for the connection.
    QString error;
    int codigo = 0;
    if (!ejecutarPreparada(palabra, {}, &error, &codigo)) {
        const QString nativo = QString::number(codigo);
        fallar(errorDeQt(error, nativo, nativo, codigo, dialecto()), palabra);
    }
}

qint64 Conexion::marcaDeCambios()
{
    if (!esSqlite() || !abiertaFisica())
        return -1;
    const std::shared_ptr<Preparada> p = preparadaGuardada(QStringLiteral("PRAGMA data_version"));
    qint64 version = -1;
    if (p->s.preparada() && p->s.ejecutar({}) && p->s.siguiente())
        version = p->s.valor(0).toLongLong();
    p->s.terminar();
    // The engine's count starts again with each connection: the opening counts too.
    return version < 0 ? -1 : (aperturasFisicas_ << 40) + version;
}

void Conexion::perderTransaccion()
{
    transaccionPerdida_ = true;
    nivelTransaccion_ = 0;
}

void Conexion::exigirTransaccionViva()
{
    if (transaccionPerdida_)
        fallar({ErrAdo::Command,
                QStringLiteral("La transaccion se perdio junto con la conexion: debe deshacerse antes de seguir."),
                QStringLiteral("25000"), Nativo::TransactionLost, {}});
}

namespace {
// Whether `ruta` names the file open as `fd` (same device and inode).
bool mismoArchivo(int fd, const QString& ruta)
{
    struct stat abierto {}, enRuta {};
    return ::fstat(fd, &abierto) == 0 && ::stat(QFile::encodeName(ruta).constData(), &enRuta) == 0
           && abierto.st_dev == enRuta.st_dev && abierto.st_ino == enRuta.st_ino;
}

// The descriptor this process holds on the file (device, inode); -1 when none.
int descriptorDe(quint64 dispositivo, quint64 nodo)
{
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& n : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int fd = n.toInt(&ok);
        struct stat st {};
        if (ok && ::fstat(fd, &st) == 0 && quint64(st.st_dev) == dispositivo && quint64(st.st_ino) == nodo)
            return fd;
    }
    return -1;
}

// Removes `ruta` when it is one of the files this process has open (the log or shared
// index of a database rewritten in place): left there, it would be replayed into it.
void quitarSiEsPropio(const QString& ruta)
{
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& n : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int fd = n.toInt(&ok);
        if (ok && mismoArchivo(fd, ruta)) {
            QFile::remove(ruta);
            return;
        }
    }
}

sqlite3_file* archivoPrincipal(sqlite3* h)
{
    sqlite3_file* f = nullptr;
    if (!h || sqlite3_file_control(h, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods)
        return nullptr;
    return f;
}

quint32 enteroCabecera(const QByteArray& c, int desde)
{
    return c.size() >= desde + 4 ? qFromBigEndian<quint32>(c.constData() + desde) : 0;
}

// The log's checkpoint lock of the engine's shared index (its second lock).
constexpr int kBloqueoPuntoDeControl = 1;
}  // namespace

bool Conexion::leerArchivo(QByteArray& cabecera, quint64& marcaLog, qint64& longitud, qint64& modificado, Sello& sello)
{
    sqlite3_file* f = archivoPrincipal(manejador(baseAbierta()));
    if (!f)
        return false;
    const bool conIndice = modoWal_ && f->pMethods->iVersion >= 2 && f->pMethods->xShmMap && f->pMethods->xShmLock;
    // A checkpoint of another connection writes the file (its header first) before it marks
    // the index: both are read while none runs, so they tell the same moment.
    bool tomado = false;
    for (int i = 0; conIndice && i < 500; ++i) {
        const int r = f->pMethods->xShmLock(f, kBloqueoPuntoDeControl, 1, SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE);
        if ((tomado = r == SQLITE_OK) || r != SQLITE_BUSY)
            break;
        ::usleep(10000);
    }
    // A fold still running (a large one on a slow disk takes longer than this wait) leaves
    // the file half written or not yet stamped: nothing can be told until it ends.
    if (conIndice && !tomado) {
        sello = Sello::SinVeredicto;
        return true;
    }
    char buf[100];
    const int rc = f->pMethods->xRead(f, buf, int(sizeof buf), 0);
    sqlite3_int64 tamano = 0;
    const bool conTamano = f->pMethods->xFileSize(f, &tamano) == SQLITE_OK;
    struct stat st {};
    modificado = ::stat(QFile::encodeName(rutaArchivo_).constData(), &st) == 0
                     ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
                     : -1;
    marcaLog = 0;
    // The index's header keeps the log's salt (changed at every restart of the log) and how
    // much of it a checkpoint has written into the file: every checkpoint changes one of them.
    volatile void* indice = nullptr;
    if (conIndice && f->pMethods->xShmMap(f, 0, 32768, 0, &indice) == SQLITE_OK && indice) {
        const auto* p = const_cast<const char*>(static_cast<volatile const char*>(indice));
        quint32 sal[2], escrito = 0;
        memcpy(sal, p + 32, sizeof sal);
        memcpy(&escrito, p + 96, sizeof escrito);
        marcaLog = (quint64(sal[0] ^ sal[1]) << 32) | escrito;
    }
    SelloSqlite s;
    const bool conSello = leerSelloSqlite(rutaArchivo_, s);
    if (tomado)
        f->pMethods->xShmLock(f, kBloqueoPuntoDeControl, 1, SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return false;
    cabecera = QByteArray(buf, int(sizeof buf));
    longitud = conTamano && rc == SQLITE_OK ? qint64(tamano) : -1;
    sello = !conSello                                    ? Sello::Ninguno
            : s == SelloSqlite{modificado, longitud, nodo_} ? Sello::Coincide
                                                             : Sello::Difiere;
    return true;
}

void Conexion::recordarArchivo()
{
    Sello sello = Sello::Ninguno;
    if (!leerArchivo(cabecera_, marcaLog_, longitud_, modificado_, sello) || sello == Sello::SinVeredicto)
        cabecera_.clear();  // taken at the next look
    conSello_ = sello == Sello::Coincide || sello == Sello::Difiere;
}

Conexion::CambioArchivo Conexion::revisarArchivo()
{
    struct stat st {};
    if (::stat(QFile::encodeName(rutaArchivo_).constData(), &st) != 0 || quint64(st.st_dev) != dispositivo_
        || quint64(st.st_ino) != nodo_)
        return CambioArchivo::Movido;
    // Only a checkpoint writes into the file of a log-mode database: anything else that
    // changed its header rewrote it under the connection.
    if (!modoWal_)
        return CambioArchivo::Ninguno;
    if (cabecera_.isEmpty()) {
        recordarArchivo();
        return CambioArchivo::Ninguno;
    }
    QByteArray cabecera;
    quint64 marca = 0;
    qint64 longitud = -1, modificado = -1;
    // The file never gets shorter (nothing here shrinks a database): a copy over it
    // truncates it first, even one that ends up with the same bytes.
    Sello sello = Sello::Ninguno;
    const bool leido = leerArchivo(cabecera, marca, longitud, modificado, sello);
    if (leido && sello == Sello::SinVeredicto)
        return CambioArchivo::Ninguno;  // the next look tells
    if (!leido || longitud < longitud_)
        return CambioArchivo::Reescrito;
    // With no checkpoint since (the index's mark as it was) nothing may have written the
    // file: its header does not tell, as the log leaves the change counter alone, but a
    // copy over it always changes its time of change (`cp -p` included).
    if (marca == marcaLog_)
        return cabecera == cabecera_ && longitud == longitud_ && modificado == modificado_ ? CambioArchivo::Ninguno
                                                                                           : CambioArchivo::Reescrito;
    // A checkpoint of this program stamps the file as it left it, before another connection
    // may look: a file unlike its stamp, or whose stamp is gone, was written since by
    // something else (a copy over it after the checkpoint).
    if (sello == Sello::Difiere || (sello == Sello::Ninguno && conSello_))
        return CambioArchivo::Reescrito;
    // A checkpoint brings a later state of the header: its change counter, page count and
    // schema cookie never go back (the counter need not grow: a connection that keeps page
    // 1 in its cache writes it again with the same count). An older header is another
    // content.
    const auto noRetrocede = [&](int desde) { return enteroCabecera(cabecera, desde) >= enteroCabecera(cabecera_, desde); };
    if (noRetrocede(24) && noRetrocede(28) && noRetrocede(40)) {
        cabecera_ = cabecera;
        marcaLog_ = marca;
        longitud_ = longitud;
        modificado_ = modificado;
        conSello_ = sello != Sello::Ninguno;
        return CambioArchivo::Ninguno;
    }
    return CambioArchivo::Reescrito;
}

bool Conexion::otroProcesoEnElLog() const
{
    if (!modoWal_ || nodoIndice_ == 0)
        return false;
    const int fd = descriptorDe(dispositivoIndice_, nodoIndice_);
    return fd >= 0 && otroProcesoEnElIndice(fd);
}

void Conexion::soltarArchivo(CambioArchivo cambio)
{
    archivoReemplazado_ = true;
    cambioArchivo_ = cambio;
    nivelTransaccion_ = 0;
    sqlite3* h = manejador(baseAbierta());
    if (!h)
        return;
    // Nothing of this transaction is confirmed.
    if (!sqlite3_get_autocommit(h))
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    // From here on nothing of this connection reaches a file by its name: closing would fold
    // the log into whatever file is at the path and remove the log beside it.
    int si = 1;
    sqlite3_file_control(h, "main", SQLITE_FCNTL_PERSIST_WAL, &si);
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The log is shared by every connection of the file and holds all their commits since
    // the last checkpoint: while another process uses it, that one settles it when it
    // notices in turn.
    if (!modoWal_ || otroProcesoEnElLog())
        return;
    if (cambio == CambioArchivo::Movido) {
        // Folded into the file opened, wherever it is now, and emptied: that file keeps every
        // commit, and no file later put at the path receives them.
        sqlite3_wal_checkpoint_v2(h, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    } else {
        // Rewritten in place: the log's pages belong to a content that is gone.
        quitarSiEsPropio(rutaArchivo_ + QStringLiteral("-wal"));
        quitarSiEsPropio(rutaArchivo_ + QStringLiteral("-shm"));
    }
}

void Conexion::vigilarArchivo(bool siempre)
{
    if (!esSqlite() || rutaArchivo_.isEmpty() || archivoReemplazado_ || !abiertaFisica())
        return;
    if (!siempre && actividad_.isValid() && actividad_.elapsed() < kInactividadMs)
        return;
    if (atenderCambio(revisarArchivo()))
        fallarArchivoCambiado();
}

void Conexion::trasConfirmar()
{
    // The commit's checkpoint may have written the file: what it wrote is taken as seen,
    // unless the file changed in a way no checkpoint explains (a copy over it meanwhile).
    if (!esSqlite() || rutaArchivo_.isEmpty() || archivoReemplazado_ || !abiertaFisica())
        return;
    try {
        atenderCambio(revisarArchivo());
    } catch (const KtError&) {
        // The file now at the path did not open: the next statement says why.
    }
}

bool Conexion::atenderCambio(CambioArchivo cambio)
{
    if (cambio == CambioArchivo::Ninguno)
        return false;
    const bool aMedias = nivelTransaccion_ > 0 || importacionesEnCache_ > 0;
    soltarArchivo(cambio);
    cerrarFisico();
    if (aMedias)
        return true;
    // No run holds the connection and nothing is half done: what follows works on the file
    // now at the path.
    archivoReemplazado_ = false;
    abrirFisico(parametros_);
    return false;
}

void Conexion::fallarArchivoCambiado()
{
    // The way out: between runs the file is the user's, taken as found.
    const QString salida = QStringLiteral(" Verifique el archivo y vuelva a importar: la proxima importacion toma el "
                                          "archivo que este en esa ruta tal como este, si ningun otro proceso lo tiene "
                                          "abierto.");
    fallar({ErrAdo::Unspecified,
            (cambioArchivo_ == CambioArchivo::Movido
                 ? QStringLiteral("La base de datos \"%1\" fue reemplazada o borrada durante el proceso (el archivo "
                                  "abierto ya no esta en esa ruta): lo confirmado hasta aqui quedo en ese archivo, la "
                                  "ultima operacion no se confirmo y no se escribe nada mas.")
                 : QStringLiteral("La base de datos \"%1\" fue reemplazada o sobrescrita durante el proceso (otro "
                                  "contenido en el mismo archivo, como al copiar un respaldo encima): la ultima "
                                  "operacion no se confirmo y no se escribe nada mas en ese archivo."))
                    .arg(rutaArchivo_)
                + salida,
            QStringLiteral("08001"), Nativo::FileReplaced, QStringLiteral("SQLite")},
           QStringLiteral("CommitTrans"));
}

void Conexion::BeginTrans()
{
    exigirTransaccionViva();
    reabrirSiReposa();
    if (archivoReemplazado_ && !abiertaFisica())
        fallarArchivoCambiado();
    if (!abiertaFisica())
        fallar({ErrAdo::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."), {}, 0, {}});
    if (nivelTransaccion_ == 0) {
        vigilarArchivo(true);
        if (esSqlite())
            ejecutarControl(QStringLiteral("BEGIN IMMEDIATE"));
        else if (!baseQt().transaction())
            fallar(errorDeQt(baseQt().lastError().text(), baseQt().lastError().nativeErrorCode(), {}, 0, dialecto()));
    }
    ++nivelTransaccion_;
}

void Conexion::CommitTrans()
{
    if (transaccionPerdida_) {
        transaccionPerdida_ = false;
        fallar({ErrAdo::Command,
                QStringLiteral("La transaccion se perdio junto con la conexion: no se confirmo nada."),
                QStringLiteral("25000"), Nativo::TransactionLost, {}});
    }
    if (nivelTransaccion_ == 0)
        fallar({ErrAdo::Command,
                QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                QStringLiteral("25000"), Nativo::NoTransaction, {}});
    if (nivelTransaccion_ == 1) {
        // The file at the path must still be the one opened, as it was left: else the
        // commit would land in a file no longer in the database's place, or in one whose
        // pages are no longer those the log was written against.
        vigilarArchivo(true);
        if (esSqlite())
            ejecutarControl(QStringLiteral("COMMIT"));
        else if (!baseQt().commit())
            fallar(errorDeQt(baseQt().lastError().text(), baseQt().lastError().nativeErrorCode(), {}, 0, dialecto()));
    }
    if (--nivelTransaccion_ == 0)
        trasConfirmar();
    actividad_.start();
}

void Conexion::RollbackTrans()
{
    if (archivoReemplazado_) {
        // Undone already when the replacement was seen.
        nivelTransaccion_ = 0;
        return;
    }
    if (transaccionPerdida_) {
        // The engine holds nothing of it any more.
        transaccionPerdida_ = false;
        return;
    }
    if (nivelTransaccion_ == 0)
        fallar({ErrAdo::Command,
                QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."),
                QStringLiteral("25000"), 3903, {}});
    nivelTransaccion_ = 0;
    if (esSqlite())
        ejecutarControl(QStringLiteral("ROLLBACK"));
    else
        baseQt().rollback();
}

void Conexion::RollbackSiAbierta()
{
    if (nivelTransaccion_ > 0 || transaccionPerdida_)
        RollbackTrans();
}

void Conexion::exigirTraducible(const QString& construccion)
{
    if (!construccion.isEmpty())
        fallar({ErrAdo::Command,
                QStringLiteral("El motor incorporado no puede responder como el servidor a %1: la sentencia no se "
                               "ejecuto.")
                    .arg(construccion),
                QStringLiteral("42000"), Nativo::NotTranslated, QStringLiteral("SQLite")},
               QStringLiteral("Execute"));
}

void Conexion::exigirAbierta()
{
    exigirTransaccionViva();
    reabrirSiReposa();
    if (archivoReemplazado_ && !abiertaFisica())
        fallarArchivoCambiado();
    if (!abiertaFisica())
        fallar({ErrAdo::ConnectionUnusable,
                QStringLiteral("Requested operation requires an OLE DB Session object, which is not supported by the "
                               "current provider."),
                {}, 0, {}},
               QStringLiteral("Execute"));
}

Conexion::Filas Conexion::ejecutarTexto(const QString& sql)
{
    const EnCurso enCurso(sentenciasEnCurso_, actividad_);
    exigirAbierta();
    if (!esSqlite())
        return ejecutarUna(sql, {});

    auto& lotes = memoria().lotes;
    auto guardado = lotes.constFind(sql);
    if (guardado == lotes.constEnd()) {
        const auto traducido = sq::translateBatch(sql, [this](const QString& t, const QString& c) {
            return tipoColumna(t, c);
        });
        Memoria::acotar(memoria().lotes);
        guardado = memoria().lotes.insert(sql, traducido);
    }
    const QList<sq::Statement> lote = guardado.value();
    for (const auto& s : lote)
        exigirTraducible(s.unsupported);
    int sentencias = 0;
    bool controla = false;
    for (const auto& s : lote) {
        if (s.kind == sq::Statement::Sql || s.kind == sq::Statement::Exec)
            ++sentencias;
        else
            controla = true;
    }
    // Several statements with no transaction of their own run all or nothing.
    const bool envolver = sentencias > 1 && !controla && nivelTransaccion_ == 0;
    if (envolver)
        BeginTrans();
    Filas ultima;
    qint32 afectadas = 0;
    try {
        for (const auto& s : lote) {
            switch (s.kind) {
            case sq::Statement::Begin: BeginTrans(); break;
            case sq::Statement::Commit: CommitTrans(); break;
            case sq::Statement::Rollback: RollbackTrans(); break;
            case sq::Statement::Skip: break;
            case sq::Statement::Exec: {
                const auto p = procedimientos().value(s.sql.toUpper());
                if (!p)
                    fallar({ErrAdo::Command, QStringLiteral("Could not find stored procedure '%1'.").arg(s.sql),
                            QStringLiteral("42000"), 2812, QStringLiteral("SQLite")});
                Filas f = p(*this, s.args);
                afectadas += f.afectadas;
                if (f.tieneFilas)
                    ultima = f;
                break;
            }
            case sq::Statement::Sql: {
                Filas f = ejecutarUna(s.sql, {});
                afectadas += std::max(0, f.afectadas);
                if (f.tieneFilas)
                    ultima = f;
                break;
            }
            }
        }
    } catch (...) {
        escrituraSuelta_ = false;
        if (sqlite3* h = manejador(baseAbierta()); h && sqlite3_get_autocommit(h))
            nivelTransaccion_ = 0;  // the engine ended the transaction itself
        if (envolver && nivelTransaccion_ > 0) {
            nivelTransaccion_ = 0;
            QSqlQuery(baseAbierta()).exec(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
    if (envolver)
        CommitTrans();
    if (std::exchange(escrituraSuelta_, false))
        trasConfirmar();
    ultima.afectadas = afectadas;
    return ultima;
}

Conexion::Filas Conexion::consultar(const QString& sql)
{
    Errors.Clear();
    return ejecutarTexto(sql);
}

Conexion::Filas Conexion::consultar(const QString& sql, const QVariantList& valores)
{
    Errors.Clear();
    const EnCurso enCurso(sentenciasEnCurso_, actividad_);
    exigirAbierta();
    QString texto = sql;
    QList<int> fechas;
    if (esSqlite()) {
        auto& sentencias = memoria().sentencias;
        auto guardada = sentencias.constFind(sql);
        if (guardada == sentencias.constEnd()) {
            const sq::Statement traducida = sq::translateStatement(
                sql, [this](const QString& t, const QString& c) { return tipoColumna(t, c); });
            Memoria::acotar(memoria().sentencias);
            guardada = memoria().sentencias.insert(sql, traducida);
        }
        const sq::Statement st = guardada.value();
        if (st.kind == sq::Statement::Exec) {
            // A stored procedure: its stand-in gets the values in place of the marks.
            const auto p = procedimientos().value(st.sql.toUpper());
            if (!p)
                fallar({ErrAdo::Command, QStringLiteral("Could not find stored procedure '%1'.").arg(st.sql),
                        QStringLiteral("42000"), 2812, QStringLiteral("SQLite")});
            const QList<bool> marcas = marcasExec(sql);
            QStringList args = st.args;
            int usados = 0;
            for (int i = 0; i < args.size() && i < marcas.size(); ++i)
                if (marcas[i]) {
                    if (usados >= valores.size())
                        break;
                    args[i] = textoArgumento(valores[usados++]);
                }
            if (usados != valores.size() || marcas.count(true) != valores.size())
                fallar({ErrAdo::Command,
                        QStringLiteral("The procedure call has %1 parameter marks for %2 values.")
                            .arg(marcas.count(true))
                            .arg(valores.size()),
                        QStringLiteral("07002"), 8144, QStringLiteral("SQLite")});
            return p(*this, args);
        }
        exigirTraducible(st.unsupported);
        texto = st.sql;
        fechas = st.markerDates;
    }
    QVariantList v = valores;
    for (int i = 0; i < v.size(); ++i) {
        const int id = v[i].typeId();
        if (v[i].isNull()) {
            // A Null (as read from a column) stays Null, whatever the column's type.
            continue;
        } else if (id == QMetaType::QString && v[i].toString().isNull()) {
            v[i] = QStringLiteral("");
        } else if (esSqlite() && (id == QMetaType::QDate || id == QMetaType::QDateTime)) {
            // A date's day and time as they stand, with no time-zone lookup (a per-value cost).
            QDate dia;
            QTime hora(0, 0);
            if (id == QMetaType::QDate) {
                dia = v[i].toDate();
            } else {
                const QDateTime dt = v[i].toDateTime();
                if (dt.isValid()) {
                    dia = dt.date();
                    hora = dt.time();
                }
            }
            if (!dia.isValid())
                v[i] = QVariant();  // as the driver binds a date that is no date
            else
                v[i] = sq::isoText(dia, hora, fechas.value(i) != sq::DateOnly);
        }
    }
    escrituraSuelta_ = false;
    Filas f = ejecutarUna(texto, v);
    if (std::exchange(escrituraSuelta_, false))
        trasConfirmar();
    return f;
}

void Conexion::Execute(const QString& sql, qint32* filasAfectadas, Recordset* rs)
{
    Errors.Clear();
    const Filas f = ejecutarTexto(sql);
    if (filasAfectadas)
        *filasAfectadas = f.afectadas;
    if (rs && f.tieneFilas)
        rs->abrirConFilas(f.nombres, f.filas, f.tipos);
}

QStringList Conexion::tablas()
{
    QSqlDatabase db = baseQt();
    if (!db.isOpen())
        fallar({ErrAdo::ConnectionUnusable, QStringLiteral("The connection is closed."), {}, 0, {}}, "OpenSchema");
    QStringList t = db.tables(QSql::Tables);
    if (esSqlite())
        t << db.tables(QSql::Views);
    return t;
}

QStringList Conexion::columnas(const QString& tabla)
{
    QSqlDatabase db = baseQt();
    if (!db.isOpen())
        fallar({ErrAdo::ConnectionUnusable, QStringLiteral("The connection is closed."), {}, 0, {}}, "OpenSchema");
    QStringList c;
    const QSqlRecord r = db.record(tabla);
    for (int i = 0; i < r.count(); ++i)
        c << r.fieldName(i);
    return c;
}

/*
 * Gives database tests a throwaway SQLite file behind the global gDB, plus connections that
 * imitate other servers on that same engine. BaseDePrueba builds the file and opens gDB on it, and
 * the query helpers then work through gDB. PonerConexionDoble swaps in a double that records each
 * statement, applies the failures a test has asked for, adapts the SQL of the posed dialect and
 * runs it on SQLite. Two helpers open the file by a separate connection and one starts another
 * process, so tests can see effects from outside gDB.
 */
#include "support/BaseDePrueba.h"

#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "platform/util/Moneda.h"
#include "platform/sql/SqliteDialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <sqlite3.h>
#include <stdexcept>

namespace sq = platform::sql::sqlite;

BaseDePrueba::BaseDePrueba(bool demo, bool admin)
{
    archivo_ = dir_.filePath(QStringLiteral("prueba.db"));
    const QString db = CarpetaEsquema();
    QStringList scripts{QDir(db).filePath(QStringLiteral("schema.sql"))};
    if (demo)
        scripts << QDir(db).filePath(QStringLiteral("demo.sql"));
    // On failure the object stays not ok, with the reason in error_, and gDB is left as it was.
    if (!CrearBaseSqlite(archivo_, scripts, &error_))
        return;
    // Any earlier global object is dropped first, so gDB() starts anew; server and file name must
    // be set before the open that uses them.
    LiberarGDB();
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = archivo_;
    g.OpenServerADODB(false, 3, QString(), false, false);
    g.gEsAdmin = admin;
    ok_ = g.gOpenFlag && g.gCnn->isOpen();
    if (!ok_)
        error_ = QStringLiteral("gDB no abrio %1").arg(archivo_);
}

BaseDePrueba::~BaseDePrueba()
{
    // The body runs before the members are destroyed, so gDB is released before dir_ deletes the
    // folder that holds the file.
    LiberarGDB();
}

void PruebaSobreBaseDemo::init()
{
    base_ = std::make_unique<BaseDePrueba>(true);
    // A failed check returns from here, so prepararBase() does not run on a database that did not
    // open.
    QVERIFY2(base_->ok(), qPrintable(base_->error()));
    prepararBase();
}

void PruebaSobreBaseDemo::cleanup()
{
    // Releasing here matters for the next init(): it builds the new object before the assignment
    // destroys the old one, and the old destructor would then release the gDB just opened.
    base_.reset();
}

void Ejecutar(const QString& sql)
{
    gDB().gCnn->Execute(sql);
}

QVariant Valor(const QString& sql)
{
    Recordset rs;
    gDB().AbrirRecordset(sql, rs);
    return rs.Eof() ? QVariant() : rs.value(0);
}

namespace {

// Shared body of FilasTexto and FilasConImportes; importes decides whether numbers are written
// through Moneda.
QStringList FilasUnidas(const QString& sql, const QVariantList& valores, bool importes)
{
    Recordset rs;
    gDB().AbrirRecordset(sql, valores, rs);
    QStringList r;
    // A recordset left closed yields an empty list instead of being read.
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext()) {
        QStringList f;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const QVariant v = rs.value(i);
            const int t = v.typeId();
            // The choice depends on the type of each value, not on the column, so digits stored as
            // text stay as written.
            if (importes && (t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong))
                f << Moneda::fromVariant(v).toString();
            else
                f << rs.texto(rs.FieldName(i)).trimmed();
        }
        r << f.join(QLatin1Char('|'));
    }
    return r;
}

}  // namespace

QStringList FilasTexto(const QString& sql, const QVariantList& valores)
{
    return FilasUnidas(sql, valores, false);
}

QStringList FilasConImportes(const QString& sql, const QVariantList& valores)
{
    return FilasUnidas(sql, valores, true);
}

QStringList LineasDelLibroDiario()
{
    QStringList lineas;
    for (const QString& l : FilasConImportes(QStringLiteral("SELECT CUENTA, [DEBE-HABER], Importe FROM MV_ASIENTOS ORDER BY Secuencia")))
        lineas << l.split(u'|').join(u' ');
    return lineas;
}

namespace {

// Oracle's functions that the rewritten statements call, on the embedded engine.
void aTexto(sqlite3_context* ctx, int n, sqlite3_value** v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v[0])));
    QString r = t;
    // With a format, only DD/MM/YYYY over a valid ISO date changes anything: "2024-03-05 10:00:00"
    // loses its time and becomes "05/03/2024". Other formats and texts come back unchanged.
    if (n > 1) {
        const QString formato = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v[1])));
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (formato.compare(QLatin1String("DD/MM/YYYY"), Qt::CaseInsensitive) == 0 && d.isValid())
            r = d.toString(QStringLiteral("dd/MM/yyyy"));
    }
    const QByteArray b = r.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because b dies on return.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// The engine's own conversion is used, so a text with no leading number gives 0 rather than an
// error, and whole numbers come back as reals.
void aNumero(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_double(ctx, sqlite3_value_double(v[0]));
}

void nvl(sqlite3_context* ctx, int, sqlite3_value** v)
{
    sqlite3_result_value(ctx, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[1] : v[0]);
}

// The end of the query around `desde`: the ")" that closes it, or the end of the text.
int finDeConsulta(const QString& s, int desde)
{
    int nivel = 0;
    for (int i = desde; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // Parentheses inside a quoted text must not count. A doubled quote reads as two adjacent
        // texts, which skips the same characters; an unclosed one ends the scan.
        if (c == u'\'') {
            const int fin = int(s.indexOf(u'\'', i + 1));
            i = fin < 0 ? int(s.size()) : fin;
        } else if (c == u'(') {
            ++nivel;
        } else if (c == u')' && nivel-- == 0) {
            return i;
        }
    }
    return int(s.size());
}

// ROWNUM as Oracle numbers the rows of a query before its ORDER BY: a limit "ROWNUM <= n"
// becomes the query's LIMIT n (the forms the rewrite writes have no ORDER BY after it) and
// a ROWNUM column the rows' number in the order they come.
QString sinRownum(QString s)
{
    static const QRegularExpression columna(QStringLiteral("\\bROWNUM\\s+AS\\b"), QRegularExpression::CaseInsensitiveOption);
    s.replace(columna, QStringLiteral("ROW_NUMBER() OVER () AS"));
    static const QRegularExpression limite(QStringLiteral("(\\s+WHERE|\\s+AND)\\s+ROWNUM\\s*<=\\s*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Each pass removes one limit, so the loop ends. The search restarts from the beginning
    // because the positions have moved.
    for (QRegularExpressionMatch m = limite.match(s); m.hasMatch(); m = limite.match(s)) {
        // The LIMIT has to go at the end of the query that holds the ROWNUM, so in a subquery it
        // lands just before the closing parenthesis.
        const int fin = finDeConsulta(s, int(m.capturedEnd()));
        const QString n = m.captured(2);
        // "WHERE ROWNUM <= n AND ..." keeps its other terms behind the WHERE.
        QString resto = s.mid(m.capturedEnd(), fin - m.capturedEnd());
        const bool donde = m.captured(1).trimmed().compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0;
        static const QRegularExpression y(QStringLiteral("^\\s*AND\\b"), QRegularExpression::CaseInsensitiveOption);
        // "SELECT A FROM T WHERE ROWNUM <= 5 AND B = 1" leaves " AND B = 1", which turns into "
        // WHERE B = 1", and the result is "SELECT A FROM T WHERE B = 1 LIMIT 5". When the limit
        // itself followed an AND, the earlier WHERE is still there and the rest needs no change.
        if (donde && y.match(resto).hasMatch())
            resto = QStringLiteral(" WHERE") + resto.mid(y.match(resto).capturedEnd());
        else if (donde && !resto.trimmed().isEmpty())
            resto = QStringLiteral(" WHERE ") + resto;
        s = s.left(m.capturedStart()) + resto + QStringLiteral(" LIMIT ") + n + s.mid(fin);
    }
    return s;
}

}  // namespace

void ConexionDoble::abrirFisico(const ParametrosConexion& p)
{
    // Counted before the server check, so refused opens are included.
    ++aperturas;
    if (servidorCaido)
        fallar({ErrAdo::Unspecified, QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or "
                                                    "access denied."),
                QStringLiteral("08001"), 17, QStringLiteral("Doble")},
               QStringLiteral("Open"));
    // The dialect is changed on a copy: p keeps the posed one, which is tested below to add
    // Oracle's functions.
    ParametrosConexion fisicos = p;
    fisicos.dialecto = Dialecto::Sqlite;  // posing or not, the rows live in the embedded file
    Conexion::abrirFisico(fisicos);
    if (p.dialecto == Dialecto::Oracle) {
        sqlite3* h = *static_cast<sqlite3* const*>(baseQt().driver()->handle().data());
        // Oracle refuses a quoted name that is no column; the engine would read it as a text.
        sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        // SQLite picks a function by name and number of arguments, so both forms of TO_CHAR need
        // registering; aTexto tells them apart by its count.
        sqlite3_create_function(h, "TO_CHAR", 1, SQLITE_UTF8, nullptr, aTexto, nullptr, nullptr);
        sqlite3_create_function(h, "TO_CHAR", 2, SQLITE_UTF8, nullptr, aTexto, nullptr, nullptr);
        sqlite3_create_function(h, "TO_NUMBER", 1, SQLITE_UTF8, nullptr, aNumero, nullptr, nullptr);
        sqlite3_create_function(h, "NVL", 2, SQLITE_UTF8, nullptr, nvl, nullptr, nullptr);
    }
    // A refused commit is the engine's own: the commit fails and its transaction is undone.
    const QVariant h = baseQt().driver()->handle();
    // The handle's type is checked by name before the cast, as a driver may hand over something
    // else.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        if (sqlite3* manejador = *static_cast<sqlite3* const*>(h.data()))
            sqlite3_commit_hook(
                manejador,
                [](void* doble) -> int {
                    auto* d = static_cast<ConexionDoble*>(doble);
                    // The hook also fires for a statement that commits by itself; with no
                    // transaction open it passes and uses up no refusal.
                    if (d->rechazarConfirmaciones <= 0 || d->nivelTransaccion() == 0)
                        return 0;
                    --d->rechazarConfirmaciones;
                    // A nonzero result makes SQLite turn the commit into a rollback.
                    return 1;
                },
                this);
}

void ConexionDoble::abrirComoOracle(const QString& archivo)
{
    // The old connection is closed first, since abrirFisico() must run again to open the file with
    // the new dialect's functions.
    Close();
    ParametrosConexion p;
    p.dialecto = Dialecto::Oracle;
    p.baseDatos = archivo;
    Open(QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=%1").arg(archivo), p);
}

void ConexionDoble::abrirComoSqlServer(const QString& archivo)
{
    Close();
    ParametrosConexion p;
    p.dialecto = Dialecto::SqlServer;
    p.servidor = QStringLiteral("doble");
    p.baseDatos = archivo;
    Open(QStringLiteral("Provider=SQLOLEDB;Data Source=doble;Initial Catalog=%1").arg(archivo), p);
}

Conexion::Filas ConexionDoble::ejecutarUna(const QString& sql, const QVariantList& valores)
{
    // Counted and recorded before any failure is applied, so a statement made to fail still shows
    // up.
    ++sentencias;
    enviadas << sql;
    if (sentenciasLentas > 0) {
        --sentenciasLentas;
        try {
            // Goes straight to the engine, so it is neither counted nor recorded. If it is
            // stopped, the error leaves here: the real statement does not run and the failure
            // counters below stay untouched.
            ejecutarSqlite(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000000) "
                                          "SELECT COUNT(*) FROM c"),
                           {});
        } catch (const KtError&) {
            ++lentasDetenidas;
            throw;
        }
    }
    // The branches exclude each other, one per statement. With correctasAntes = 2 and
    // fallarProximas = 1, two statements run, the third fails and the fourth runs again. Foreign
    // exceptions are used up before provider errors.
    if (correctasAntes > 0) {
        --correctasAntes;
    } else if (lanzarProximas > 0) {
        --lanzarProximas;
        throw std::runtime_error("falla del controlador");
    } else if (fallarProximas > 0) {
        --fallarProximas;
        // A lost link gets the network error; another native code gets the truncated data error,
        // with that code passed on.
        const bool enlace = nativoFalla == Nativo::LinkLost;
        fallar({enlace ? ErrAdo::Unspecified : ErrAdo::Command,
                enlace ? QStringLiteral("[DBNETLIB][ConnectionWrite (send()).]General network error.")
                       : QStringLiteral("String or binary data would be truncated."),
                enlace ? QStringLiteral("08S01") : QStringLiteral("22001"), nativoFalla, QStringLiteral("Doble")},
               QStringLiteral("Execute"));
    }
    if (dialecto() == Dialecto::SqlServer) {
        // As the server reads dd/mm/yyyy texts into its date columns.
        const sq::Statement st = sq::translateStatement(sql, [this](const QString& t, const QString& c) {
            const QString clave = t.toUpper() + QLatin1Char('.') + c.toUpper();
            if (!fechas_.contains(clave)) {
                QSqlQuery q(baseQt());
                q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(t).replace(u'"', QStringLiteral("\"\""))));
                while (q.next())
                    fechas_.insert(t.toUpper() + QLatin1Char('.') + q.value(1).toString().toUpper(),
                                   q.value(2).toString().toUpper() == QLatin1String("DATE")            ? sq::DateOnly
                                   : q.value(2).toString().toUpper().contains(QLatin1String("DATETIME")) ? sq::DateTime
                                                                                                          : sq::NotDate);
                // A column the table does not have is stored as NotDate, which spares a new query
                // the next time.
                fechas_.insert(clave, fechas_.value(clave, sq::NotDate));
            }
            return fechas_.value(clave);
        });
        QVariantList v = valores;
        // Bound dates travel as texts in one fixed form; a date without time gets 00:00:00.
        for (QVariant& x : v)
            if (x.typeId() == QMetaType::QDate || x.typeId() == QMetaType::QDateTime)
                x = x.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The engine's own reading of the columns: their types as the server's driver gives them.
        return ejecutarSqlite(st.sql, v);
    }
    if (dialecto() == Dialecto::Oracle) {
        QVariantList v = valores;
        for (QVariant& x : v)
            if (x.typeId() == QMetaType::QDate || x.typeId() == QMetaType::QDateTime)
                x = x.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return ejecutarSqlite(sinRownum(sql), v);
    }
    return Conexion::ejecutarUna(sql, valores);
}

Conexion::Filas ConexionServidor::ejecutarUna(const QString& sql, const QVariantList& valores)
{
    // Statements other than procedure calls take the double's usual path, with its counters and
    // failures. Calls are kept in llamadas instead and skip both.
    if (!sql.trimmed().startsWith(QLatin1String("EXEC"), Qt::CaseInsensitive))
        return ConexionDoble::ejecutarUna(sql, valores);
    llamadas.append({sql, valores});
    // The procedure's name is the second word, so "EXEC NOMBRE ?, ?" gives "NOMBRE"; exactly one
    // blank must separate it from EXEC.
    const QString nombre = sql.trimmed().section(QLatin1Char(' '), 1, 1);
    QStringList args;
    for (const QVariant& v : valores)
        args << (v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd")) : v.toString());
    return Conexion::procedimientoRegistrado(nombre)(*this, args);
}

ConexionDoble& PonerConexionDoble(DB_Dll& db)
{
    auto d = std::make_shared<ConexionDoble>();
    db.gCnn->Close();
    db.gCnn = d;
    // Makes the object open its new connection; until then the double has no database behind it.
    db.ReintentaConectar();
    // The reference is good while db keeps this connection, since the shared pointer in gCnn is
    // what owns it.
    return *d;
}

QString IntegridadDe(const QString& archivo)
{
    const QString nombre = QStringLiteral("integridad-de-prueba");
    QString r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        // The collations are registered before the check because the engine cannot verify an index
        // ordered by a collation it does not know.
        if (!db.open() || !registrarColaciones(db)) {
            r = QStringLiteral("no se abrio ") + archivo;
        } else {
            QSqlQuery q(db);
            r = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() ? q.value(0).toString()
                                                                               : q.lastError().text();
        }
        db.close();
    }
    // Must come after the block: the connection and its query have to be gone, or Qt warns that
    // the connection is still in use.
    QSqlDatabase::removeDatabase(nombre);
    return r;
}

int AltasEnOtroProceso(const QString& archivo, int filas, const QString& prefijo, bool puntoDeControl)
{
    QProcess p;
    QStringList args{archivo, QString::number(filas), prefijo};
    if (puntoDeControl)
        args << QStringLiteral("punto-de-control");
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kt_altas_prueba"), args);
    // Also false when the program could not start, so that case gives -1 too. After two minutes
    // the process is killed and given five seconds to disappear.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    const QByteArray err = p.readAllStandardError();
    // What the program wrote as errors goes to the test log, without altering the result.
    if (!err.isEmpty())
        qWarning("kt_altas_prueba: %s", err.constData());
    return p.exitCode();
}

QString EjecutarEnOtraConexion(const QString& archivo, const QStringList& sentencias)
{
    const QString nombre = QStringLiteral("otra-conexion-de-prueba");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        if (!db.open() || !registrarColaciones(db)) {
            error = QStringLiteral("no se abrio ") + archivo;
        } else {
            QSqlQuery q(db);
            for (const QString& sql : sentencias) {
                // Statements run one by one and the first refusal stops the list; those before it
                // stay applied unless the list itself opened a transaction.
                if (!q.exec(sql)) {
                    error = sql + QLatin1Char(' ') + q.lastError().text();
                    break;
                }
            }
            // Ends the active statement so that it does not hold the database when the connection
            // closes.
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    return error;
}

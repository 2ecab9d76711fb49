#include "support/BaseDePrueba.h"

#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "platform/util/Moneda.h"
#include "platform/sql/SqliteDialect.h"

#include <QDir>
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
    if (!CrearBaseSqlite(archivo_, scripts, &error_))
        return;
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
    LiberarGDB();
}

void PruebaSobreBaseDemo::init()
{
    base_ = std::make_unique<BaseDePrueba>(true);
    QVERIFY2(base_->ok(), qPrintable(base_->error()));
    prepararBase();
}

void PruebaSobreBaseDemo::cleanup()
{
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

QStringList FilasUnidas(const QString& sql, const QVariantList& valores, bool importes)
{
    Recordset rs;
    gDB().AbrirRecordset(sql, valores, rs);
    QStringList r;
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext()) {
        QStringList f;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const QVariant v = rs.value(i);
            const int t = v.typeId();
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

void ConexionDoble::abrirFisico(const ParametrosConexion& p)
{
    ++aperturas;
    if (servidorCaido)
        fallar({ErrAdo::Unspecified, QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or "
                                                    "access denied."),
                QStringLiteral("08001"), 17, QStringLiteral("Doble")},
               QStringLiteral("Open"));
    ParametrosConexion fisicos = p;
    fisicos.dialecto = Dialecto::Sqlite;  // posing or not, the rows live in the embedded file
    Conexion::abrirFisico(fisicos);
    // A refused commit is the engine's own: the commit fails and its transaction is undone.
    const QVariant h = baseQt().driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        if (sqlite3* manejador = *static_cast<sqlite3* const*>(h.data()))
            sqlite3_commit_hook(
                manejador,
                [](void* doble) -> int {
                    auto* d = static_cast<ConexionDoble*>(doble);
                    if (d->rechazarConfirmaciones <= 0 || d->nivelTransaccion() == 0)
                        return 0;
                    --d->rechazarConfirmaciones;
                    return 1;
                },
                this);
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
    ++sentencias;
    enviadas << sql;
    if (correctasAntes > 0) {
        --correctasAntes;
    } else if (lanzarProximas > 0) {
        --lanzarProximas;
        throw std::runtime_error("falla del controlador");
    } else if (fallarProximas > 0) {
        --fallarProximas;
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
                fechas_.insert(clave, fechas_.value(clave, sq::NotDate));
            }
            return fechas_.value(clave);
        });
        QVariantList v = valores;
        for (QVariant& x : v)
            if (x.typeId() == QMetaType::QDate || x.typeId() == QMetaType::QDateTime)
                x = x.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return Conexion::ejecutarUna(st.sql, v);
    }
    return Conexion::ejecutarUna(sql, valores);
}

Conexion::Filas ConexionServidor::ejecutarUna(const QString& sql, const QVariantList& valores)
{
    if (!sql.trimmed().startsWith(QLatin1String("EXEC"), Qt::CaseInsensitive))
        return ConexionDoble::ejecutarUna(sql, valores);
    llamadas.append({sql, valores});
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
    db.ReintentaConectar();
    return *d;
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
                if (!q.exec(sql)) {
                    error = sql + QLatin1Char(' ') + q.lastError().text();
                    break;
                }
            }
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    return error;
}

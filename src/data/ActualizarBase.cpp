#include "data/ActualizarBase.h"

#include "data/EsperaSqlite.h"
#include "platform/ui/PendingEvents.h"
#include "platform/ui/UserInteraction.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <functional>

namespace {

struct Paso {
    int version;
    // Runs the step inside the upgrade's transaction; false with a message.
    std::function<bool(QSqlDatabase&, QString*)> aplicar;
};

bool ejecutar(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text() + QStringLiteral(" (") + sql + QLatin1Char(')');
    return false;
}

bool existeTabla(QSqlDatabase& db, const QString& tabla)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(tabla);
    return q.exec() && q.next();
}

// The columns of an index, in order (empty when it does not exist).
QStringList columnasDeIndice(QSqlDatabase& db, const QString& indice)
{
    QSqlQuery q(db);
    QStringList out;
    // The name comes from this file only.
    if (q.exec(QStringLiteral("PRAGMA main.index_info(\"%1\")").arg(indice)))
        while (q.next())
            out << q.value(2).toString().toUpper();
    return out;
}

// An index with exactly these columns: one of the same name and other columns (an earlier
// form of it) is replaced.
bool indiceConColumnas(QSqlDatabase& db, const QString& indice, const QString& tabla, const QStringList& columnas,
                       QString* error)
{
    if (!existeTabla(db, tabla))
        return true;  // a file made from another schema: nothing to index
    QStringList esperadas;
    for (const QString& c : columnas)
        esperadas << c.toUpper();
    const QStringList actuales = columnasDeIndice(db, indice);
    if (actuales == esperadas)
        return true;
    if (!actuales.isEmpty() && !ejecutar(db, QStringLiteral("DROP INDEX \"%1\"").arg(indice), error))
        return false;
    return ejecutar(db, QStringLiteral("CREATE INDEX \"%1\" ON \"%2\" (%3)").arg(indice, tabla, columnas.join(u',')),
                    error);
}

const QList<Paso>& pasos()
{
    static const QList<Paso> lista{
        // 1: the customers' and suppliers' search reads their names, struck-off flag and code
        // from one index, in name order.
        {1,
         [](QSqlDatabase& db, QString* error) {
             return indiceConColumnas(db, QStringLiteral("IX_MA_CUENTAS_TIPOVISTA_DESC"), QStringLiteral("MA_CUENTAS"),
                                      {QStringLiteral("TipoVista"), QStringLiteral("DESCRIPCION"),
                                       QStringLiteral("Dada_De_Baja"), QStringLiteral("CODIGO")},
                                      error);
         }},
        // 2: the run viewer sorts a run by any column and filters it by message, each read
        // from an index that starts with the run number (as db/schema.sql has them).
        {2,
         [](QSqlDatabase& db, QString* error) {
             if (!existeTabla(db, QStringLiteral("AUX_MV_CTROL_CPTE")))
                 return true;
             const QString t = QStringLiteral("CREATE INDEX IF NOT EXISTS IX_AUX_MV_CTROL_CPTE_");
             QStringList sentencias;
             for (const char* c : {"TC", "SUCURSAL", "NUMERO", "LETRA", "IMPORTE", "CUENTA", "MENSAJE", "NOMBRE"})
                 sentencias << t + QStringLiteral("TRANS_%1 ON AUX_MV_CTROL_CPTE (TRANSMISION, %1)").arg(QLatin1String(c));
             sentencias << t + QStringLiteral("TRANS_ID ON AUX_MV_CTROL_CPTE (TRANSMISION)");
             const std::pair<const char*, const char*> filtros[] = {
                 {"ERRORES", "(MENSAJE LIKE '%ERROR%' OR MENSAJE LIKE 'Linea %')"},
                 {"CORRECTOS", "(MENSAJE LIKE '%CORRECTO%' OR MENSAJE LIKE '%EXISTE%') AND MENSAJE NOT LIKE '%ERROR%' "
                               "AND MENSAJE NOT LIKE 'Linea %'"},
                 {"ALTAS", "MENSAJE LIKE '%ALTA%'"},
                 {"SOLO_ARCHIVO", "MENSAJE = 'EXISTE EN ARCHIVO NO EN SISTEMA' COLLATE KT_CI"},
                 {"SOLO_SISTEMA", "MENSAJE = 'EXISTE EN SISTEMA Y NO EN ARCHIVO' COLLATE KT_CI"}};
             for (const auto& [nombre, condicion] : filtros) {
                 sentencias << t + QLatin1String(nombre) + QStringLiteral(" ON AUX_MV_CTROL_CPTE (TRANSMISION, FECHA) WHERE ")
                                   + QLatin1String(condicion);
                 if (QLatin1String(condicion).contains(QLatin1String("LIKE")))
                     sentencias << t + QLatin1String(nombre)
                                       + QStringLiteral("_MSJ ON AUX_MV_CTROL_CPTE (TRANSMISION, MENSAJE) WHERE ")
                                       + QLatin1String(condicion);
             }
             for (const QString& sql : std::as_const(sentencias))
                 if (!ejecutar(db, sql, error))
                     return false;
             return true;
         }},
    };
    return lista;
}

int leerVersion(QSqlDatabase& db, bool* ok)
{
    QSqlQuery q(db);
    *ok = q.exec(QStringLiteral("PRAGMA main.user_version")) && q.next();
    return *ok ? q.value(0).toInt() : 0;
}

}  // namespace

int VersionEsquemaActual()
{
    return pasos().isEmpty() ? 0 : pasos().last().version;
}

int VersionEsquema(const QSqlDatabase& db)
{
    QSqlDatabase d = db;
    bool ok = false;
    return leerVersion(d, &ok);
}

bool ActualizarBaseSqlite(const QSqlDatabase& base, QString* error)
{
    QSqlDatabase db = base;
    const int actual = VersionEsquemaActual();
    bool ok = false;
    if (leerVersion(db, &ok) >= actual && ok)
        return true;  // the usual open: one read, nothing written
    if (!ok) {
        if (error)
            *error = QStringLiteral("No se puede leer la version del esquema: ") + db.lastError().text();
        return false;
    }
    // The write lock first, then the version again: another program may have upgraded the
    // file in between.
    if (!ejecutar(db, QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    const int desde = leerVersion(db, &ok);
    bool bien = ok;
    if (!ok && error)
        *error = QStringLiteral("No se puede leer la version del esquema: ") + db.lastError().text();
    if (bien && desde < actual) {
        // A large file takes a while (its indexes are built anew): the user sees why, and the
        // window stays alive meanwhile. Cancel leaves the file as it was; the next open
        // upgrades it.
        const QString nombre = QFileInfo(db.databaseName()).fileName();
        platform::ui().progressShow({QStringLiteral("Actualizando la base de datos %1...").arg(nombre),
                                     QStringLiteral("Puede demorar unos minutos en una base grande.")});
        struct Cierre {
            ~Cierre() { platform::ui().progressClose(); }
        } cierre;
        EsperaSqlite espera(db, [] {
            platform::processPendingEvents();
            return platform::ui().progressCancelled();
        });
        for (const Paso& p : pasos()) {
            if (p.version <= desde)
                continue;
            if (!p.aplicar(db, error)) {
                bien = false;
                break;
            }
        }
        if (espera.detuvo() && error)
            *error = QStringLiteral("Actualizacion cancelada por el usuario.");
        // The version goes with the steps: both or neither are kept.
        bien = bien && ejecutar(db, QStringLiteral("PRAGMA main.user_version = %1").arg(actual), error);
    }
    if (bien)
        bien = ejecutar(db, QStringLiteral("COMMIT"), error);
    if (!bien) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

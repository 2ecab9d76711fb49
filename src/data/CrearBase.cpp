#include "data/CrearBase.h"

#include "data/Conexion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>
#include <sqlite3.h>

QString CarpetaEsquema()
{
    const QString env = qEnvironmentVariable("KT_DB_DIR");
    if (!env.isEmpty())
        return env;
    const QString app = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    for (const QString& rel : {QStringLiteral("../share/KTImportarComprobantes/db"), QStringLiteral("../db"),
                               QStringLiteral("db")}) {
        const QString d = QDir(app).absoluteFilePath(rel);
        if (!app.isEmpty() && QFileInfo::exists(d + QStringLiteral("/schema.sql")))
            return QDir::cleanPath(d);
    }
    const QString src = qEnvironmentVariable("KT_SOURCE_DIR");
    if (!src.isEmpty())
        return QDir(src).absoluteFilePath(QStringLiteral("db"));
    return QDir::current().absoluteFilePath(QStringLiteral("db"));
}

bool CrearBaseSqlite(const QString& archivo, const QStringList& scripts, QString* error)
{
    auto fallo = [&](const QString& m) {
        if (error)
            *error = m;
        return false;
    };
    if (QFileInfo::exists(archivo))
        return fallo(QStringLiteral("El archivo ya existe: %1").arg(archivo));
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    const QString nombre = QStringLiteral("kt_crear_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    QString mensaje;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        if (!db.open()) {
            ok = false;
            mensaje = db.lastError().text();
        } else {
            registrarColaciones(db);
            const QVariant h = db.driver()->handle();
            sqlite3* s = *static_cast<sqlite3* const*>(h.data());
            auto exec = [&](const QByteArray& sql) {
                char* err = nullptr;
                if (sqlite3_exec(s, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                    mensaje = QString::fromUtf8(err ? err : "error");
                    sqlite3_free(err);
                    return false;
                }
                return true;
            };
            ok = exec("PRAGMA journal_mode=WAL; BEGIN;");
            for (const QString& f : scripts) {
                if (!ok)
                    break;
                QFile in(f);
                if (!in.open(QIODevice::ReadOnly)) {
                    ok = false;
                    mensaje = QStringLiteral("No se puede leer %1").arg(f);
                    break;
                }
                ok = exec(in.readAll());
                if (!ok)
                    mensaje = QFileInfo(f).fileName() + QStringLiteral(": ") + mensaje;
            }
            exec(ok ? "COMMIT;" : "ROLLBACK;");
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nombre);
    if (!ok) {
        QFile::remove(archivo);
        QFile::remove(archivo + QStringLiteral("-wal"));
        QFile::remove(archivo + QStringLiteral("-shm"));
        return fallo(mensaje);
    }
    return true;
}

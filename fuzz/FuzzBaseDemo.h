#pragma once
// A demo database built once per process and copied fresh for every input, with gDB opened
// on the copy; the converter named by KT_FUZZ_LEER_LIBRO (run.sh sets it) and a scripted,
// non-interactive user. A failure to set this up is no finding: the target stops at once.
#include "FuzzComun.h"
#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "platform/workbook/XlsWorkbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QPair>
#include <QList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzzdemo {

[[noreturn]] inline void Fallo(const char* objetivo, const QString& texto)
{
    std::fprintf(stderr, "%s: %s\n", objetivo, qPrintable(texto));
    std::fflush(stderr);
    std::abort();
}

class BaseDemo {
public:
    explicit BaseDemo(const char* objetivo) : objetivo_(objetivo)
    {
        if (!dir_.isValid())
            Fallo(objetivo_, QStringLiteral("sin carpeta temporal"));
        // Reports and error files of thousands of runs stay in the process's folder.
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("datos")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(objetivo), nullptr};
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc, argv);
        QDir().mkpath(dir_.filePath(QStringLiteral("tmp")));
        LibSistema::EstablecerBaseTemporal(dir_.filePath(QStringLiteral("tmp")));
        qputenv("KT_SOURCE_DIR", QByteArrayLiteral(KT_FUENTES));
        const QString lector = qEnvironmentVariable("KT_FUZZ_LEER_LIBRO");
        if (!lector.isEmpty())
            platform::setXlsReaderProgram(lector);
        const QString esquema = QStringLiteral(KT_FUENTES "/db/");
        plantilla_ = dir_.filePath(QStringLiteral("plantilla.db"));
        QString error;
        if (!CrearBaseSqlite(plantilla_, {esquema + QStringLiteral("schema.sql"), esquema + QStringLiteral("demo.sql")},
                             &error))
            Fallo(objetivo_, error);
        guion_->setInteractive(false);
        platform::setUserInteraction(guion_);
        gUsuarioLogeado = QStringLiteral("DEMO");
    }

    // A fresh copy of the demo database with gDB opened on it.
    void Renovar()
    {
        LiberarGDB();
        archivo_ = dir_.filePath(QStringLiteral("demo.db"));
        for (const char* resto : {"", "-wal", "-shm", "-journal"})
            QFile::remove(archivo_ + QLatin1String(resto));
        if (!QFile::copy(plantilla_, archivo_))
            Fallo(objetivo_, QStringLiteral("no se copio la base"));
        QFile::setPermissions(archivo_, QFile::ReadOwner | QFile::WriteOwner);
        DB_Dll& g = gDB();
        g.gServidor = QStringLiteral("sqlite");
        g.gDBName = archivo_;
        g.OpenServerADODB(false, 3, QString(), false, false);
        g.gEsAdmin = true;
        if (!g.gOpenFlag)
            Fallo(objetivo_, QStringLiteral("no se abrio ") + archivo_);
        guion_->clear();
    }

    QString carpeta(const QString& nombre) const { return dir_.filePath(nombre); }
    platform::ScriptedInteraction& guion() { return *guion_; }

    // The input written as a file of the folder, named `nombre`.
    QString Escribir(const QString& nombre, const uint8_t* data, size_t size) const
    {
        const QString ruta = dir_.filePath(nombre);
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Fallo(objetivo_, QStringLiteral("no se escribio ") + ruta);
        f.write(reinterpret_cast<const char*>(data), qint64(size));
        return ruta;
    }

private:
    const char* objetivo_;
    std::unique_ptr<QCoreApplication> app_;
    QTemporaryDir dir_;
    QString plantilla_, archivo_;
    std::shared_ptr<platform::ScriptedInteraction> guion_ = std::make_shared<platform::ScriptedInteraction>();
};

// The rows of the database file that break each rule (a name and a query listing them),
// and the integrity check's answer when it is not "ok", read on a connection of its own.
inline QStringList Faltas(const char* objetivo, const QString& archivo, const QList<QPair<QString, QString>>& reglas)
{
    const QString nombre = QStringLiteral("fuzz-control");
    QStringList r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        if (!db.open() || !registrarColaciones(db))
            Fallo(objetivo, QStringLiteral("no se abrio ") + archivo);
        QSqlQuery q(db);
        QList<QPair<QString, QString>> todas = reglas;
        todas.append({QStringLiteral("integrity_check"), QStringLiteral("PRAGMA integrity_check")});
        for (const auto& [que, sql] : std::as_const(todas)) {
            if (!q.exec(sql))
                Fallo(objetivo, sql + QStringLiteral(": ") + q.lastError().text());
            while (q.next())
                r << que + QStringLiteral(": ") + q.value(0).toString();
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    r.removeAll(QStringLiteral("integrity_check: ok"));
    return r;
}

}  // namespace fuzzdemo

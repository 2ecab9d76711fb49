// KTImportarComprobantes: entry point. Until the start-up form takes over, it opens the
// embedded demo database (creating it from db/ when missing) through gDB and reports it.
#include "data/CrearBase.h"
#include "data/DB_Dll.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KTImportarComprobantes"));

    const QString carpeta = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("demo.db"));
    if (!QFileInfo::exists(archivo)) {
        QDir().mkpath(carpeta);
        QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString esquema = CarpetaEsquema();
        QString error;
        if (!CrearBaseSqlite(archivo,
                             {QDir(esquema).filePath(QStringLiteral("schema.sql")),
                              QDir(esquema).filePath(QStringLiteral("demo.sql"))},
                             &error)) {
            std::fprintf(stderr, "KTImportarComprobantes: no se pudo crear %s: %s\n", qPrintable(archivo),
                         qPrintable(error));
            return 1;
        }
        std::printf("Base de demostracion creada: %s\n", qPrintable(archivo));
    }

    DB_Dll& db = gDB();
    db.gServidor = QStringLiteral("sqlite");
    db.gDBName = archivo;
    db.OpenServerADODB(false, 3, QString(), false, false);
    if (!db.gOpenFlag) {
        std::fprintf(stderr, "KTImportarComprobantes: no se pudo abrir %s\n", qPrintable(archivo));
        return 1;
    }
    const QString empresa = db.DatosTabla(QStringLiteral("TA_CONFIGURACION"), QStringLiteral("NOMBRE"),
                                          QStringLiteral("VALOR"), QStringLiteral("CLAVE"))
                                .toString();
    auto contar = [&](const char* tabla) {
        Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM %1 with(nolock)").arg(QLatin1String(tabla)), rs);
        return rs.isOpen() && !rs.Eof() ? rs.value(QStringLiteral("N")).toInt() : 0;
    };
    std::printf("Base abierta: %s\nEmpresa: %s\nCuentas: %d\nTipos de comprobante: %d\nEjercicios: %d\n",
                qPrintable(archivo), qPrintable(empresa), contar("MA_CUENTAS"), contar("TA_COMPROBANTES"),
                contar("MV_EJERCICIOS"));
    LiberarGDB();
    return 0;
}

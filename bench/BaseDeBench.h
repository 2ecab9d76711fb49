#pragma once
// The demo database a screen bench runs on: built afresh in the bench's folder, then gDB
// opened on it as administrator.
#include "data/CrearBase.h"
#include "data/DB_Dll.h"

#include <QDir>
#include <QFile>
#include <QString>

// Builds `archivo` anew from the schema and the demo rows; false (and why in `error`) when
// it could not.
inline bool CrearBaseDemo(const QString& archivo, QString* error)
{
    QFile::remove(archivo);
    const QDir db(CarpetaEsquema());
    return CrearBaseSqlite(archivo, {db.filePath(QStringLiteral("schema.sql")), db.filePath(QStringLiteral("demo.sql"))},
                           error);
}

// Opens gDB on the embedded file `archivo` as administrator; false when it did not open.
inline bool AbrirGDB(const QString& archivo)
{
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = archivo;
    g.OpenServerADODB(false, 3, QString(), false, false);
    g.gEsAdmin = true;
    return g.gOpenFlag;
}

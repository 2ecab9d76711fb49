#pragma once
// Creating an embedded database file from the schema (and optionally the demo data) of db/.
#include <QString>
#include <QStringList>

// The db/ folder: KT_DB_DIR, else beside the program (../share/KTImportarComprobantes/db,
// ../db), else the source tree's db/ when KT_SOURCE_DIR is set.
QString CarpetaEsquema();

// Creates `archivo` (which must not exist) and runs the given SQL files in order, in one
// transaction. False with a message when anything fails; a half-made file is removed.
bool CrearBaseSqlite(const QString& archivo, const QStringList& scripts, QString* error = nullptr);

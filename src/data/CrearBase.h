#pragma once
// Creating an embedded database file from the schema (and optionally the demo data) of db/.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The db/ folder: KT_DB_DIR, else beside the program (../share/KTImportarComprobantes/db,
// ../db), else the source tree's db/ when KT_SOURCE_DIR is set.
QString CarpetaEsquema();

// Creates `archivo` (which must not exist) and runs the given SQL files in order, in one
// transaction, the file readable and writable by its owner only. After each script every
// new table gets its type and length checks (ControlesDeTabla). False with a message when
// anything fails, COMMIT included; a half-made file is removed. The file carries this build's
// schema version (VersionEsquemaActual), so its first open has nothing to upgrade.
bool CrearBaseSqlite(const QString& archivo, const QStringList& scripts, QString* error = nullptr);

// The type and length checks of one column, generated from its declared type as the
// server would refuse the value: "WHEN cond THEN RAISE(...)" clauses, none for a type
// without a check. A whole number for INTEGER-like types (245), a number for DECIMAL,
// MONEY, FLOAT (8114) within DECIMAL(p,s)'s p-s integer digits (8115), at most n
// characters before trailing blanks for CHAR/VARCHAR(n) (8152).
QStringList ControlDeColumna(const QString& tabla, const QString& columna, const QString& tipoDeclarado);
// The BEFORE INSERT and BEFORE UPDATE triggers KT_TIPOS_INS_<table> / KT_TIPOS_UPD_<table>
// holding every check of the table's columns (name, declared type); empty when none.
// `temporales`: TEMP triggers, which last as long as the connection.
QStringList ControlesDeTabla(const QString& tabla, const QList<QPair<QString, QString>>& columnas,
                             bool temporales = false);
// The triggers of every table of an open database that has no KT_TIPOS_INS_ trigger of
// its own (a file made before the checks existed gets them as TEMP ones on each connection).
QStringList ControlesFaltantes(const QSqlDatabase& db, bool temporales);

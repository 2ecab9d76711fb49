#pragma once
// Upgrades of an embedded database made by an earlier build. The version a file has reached
// is kept in the file itself (PRAGMA user_version); each step below it runs once, when the
// file is next opened. New steps are added at the end of the list in ActualizarBase.cpp.
#include <QSqlDatabase>
#include <QString>

// The version a database made or upgraded by this build has.
int VersionEsquemaActual();

// The version recorded in an open embedded database (0: made before versions were kept).
int VersionEsquema(const QSqlDatabase& db);

// Brings an open embedded database (its collations registered) up to the current version:
// every missing step and the new version in one write transaction, so a failure changes
// nothing and the next open tries again. Nothing is written when the file is current or
// newer. Only for the embedded engine; false with a message when a step fails.
bool ActualizarBaseSqlite(const QSqlDatabase& db, QString* error = nullptr);

#pragma once
// Where each run's report is. The register row has no room for a path, so the reports
// folder keeps a small list of its own (one line per run, per database), read by the
// viewer and by the wizard's run list.
#include <QString>

// Remembers the report of run `nro` of the connected database.
void RecordarInformeTransmision(const QString& nro, const QString& informe);
// The report of run `nro` of the connected database, or "" when unknown or gone.
QString InformeDeTransmision(const QString& nro);

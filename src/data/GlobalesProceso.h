#pragma once
// Run-wide values that the audit rows write and start-up or the import set. Declared here
// because the audit writer sits below start-up; startup/Globales.h makes them visible with
// the rest of start-up's values.
#include <QString>

// The start mode (@ParametroAdicional); empty without one.
extern QString gParametroAdicional;
// Batch stamp of the running import (ddmmyyhhmmss), written by the audit rows.
extern QString gProcesoLote;

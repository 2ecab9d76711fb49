/*
 * Holds two run-wide texts, both empty until something assigns them.
 */
#include "data/GlobalesProceso.h"

QString gParametroAdicional;
QString gProcesoLote;

/*
 * Gives the run-wide values storage and the presets that hold until other code assigns them.
 */
#include "startup/Globales.h"

QString gCaja = QStringLiteral("1");
qint16 gTimeOut = 45;
QString gTablaConfiguracion;
QString gTituloClientes;
QString gUnidadNegocio;
QString gUnidadMedidaKG;
bool gAsignaLoteING = false;
bool gAsignaLoteINGOP = false;
qint32 gColorFondo = 16777215;
qint32 gColorLetra = 0;

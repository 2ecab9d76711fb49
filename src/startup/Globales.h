#pragma once
// Run-wide values of start-up, login and configuration. The data layer's own run-wide
// values (the user, confidentiality, the day-date flag) live in data/GlobalesDatos.h and
// are visible through this header too.
#include "data/GlobalesDatos.h"
#include "data/GlobalesProceso.h"

#include <QString>
#include <QtGlobal>

// ---- command line ----
// gParametroAdicional (the start mode) and gProcesoLote (the running import's batch
// stamp) are declared in data/GlobalesProceso.h.
// The cash-register id (@Caja); "1" when the keyword is absent.
extern QString gCaja;

// ---- statistics connection ----
// Command time-out of the main connection in seconds (45 unless configured).
extern qint16 gTimeOut;

// ---- settings loaded at start-up (CfgMasUsadas) ----
// Name of the settings table on the main database; blank stands for "TA_CONFIGURACION".
extern QString gTablaConfiguracion;
// TituloClientes, trimmed.
extern QString gTituloClientes;
// CantidadDecimales as stored, untrimmed (" " when the key is missing).
extern QString gCantidadDecimales;  // defined with the general routines
// The user's business unit as stored in TA_USUARIOS.UNegocio; "   1" when it has none.
extern QString gUnidadNegocio;
// UNIDADDEMEDIDA_KG, trimmed.
extern QString gUnidadMedidaKG;
// AsignacionAutomaticaDeLoteING / ...INGOP equal "SI".
extern bool gAsignaLoteING;
extern bool gAsignaLoteINGOP;
// Other names under which the same two flags are known.
inline bool& gAsignacionLoteIng = gAsignaLoteING;
inline bool& gAsignacionLoteIngOp = gAsignaLoteINGOP;
// Background and text colour of the suite (preset white and black by the start-up).
extern qint32 gColorFondo;
extern qint32 gColorLetra;

// ---- login and remote statistics (start-up) ----
// The application user was accepted through the installation login that the suite's
// menu passes on the command line (gClaveUsuario then stays empty).
extern bool gAccesoPorInstalacion;
// The remote statistics connection values that last worked (ConexionBaseRemota).
extern QString gServidorRemoto;
extern QString gBaseRemota;
extern QString gUsuarioRemoto;
extern QString gClaveRemota;

#pragma once
// Run-wide values the data layer reads and the start-up sets (the start-up and the
// configuration store live in later folders, so they are declared here).
#include <QString>
#include <functional>

// The application user of the run (start-up, connection dialog).
extern QString gUsuarioLogeado;
// Its password as typed (connection dialog); never logged.
extern QString gClaveUsuario;
// Setting SS_CONFIDENCIALIDAD: confidentiality of the ledger entries is on.
extern bool gConfidencialidad;
// Setting UTILIZARFECHADIA is "SI".
extern bool gUtilizarFechaDia;

// The configuration reader `Cfg` (clave, grupo) -> valor, installed by the configuration
// store at start-up; unset it reads nothing.
extern std::function<QString(const QString& clave, const QString& grupo)> gLeerCfg;

#pragma once
// Fills the status bar of the import forms: message, server, database, user, cash
// register, date and program version; creates a cash register that the registers table
// lacks.
#include <QString>

class BarraEstado;

// The run's cash-register id (`gCaja`) is a start-up value: the start-up points this at
// it. Until then the status bar keeps the id in a value of its own for the whole run.
extern QString* gCajaEnlazada;
// The cash-register id the status bar reads and writes (gCajaEnlazada's, or its own).
QString& CajaDeEjecucion();

// The program version as the VERSION panel shows it: "V." major "." minor "." revision,
// from QCoreApplication::applicationVersion().
QString TextoVersionPrograma();

void InicializaBarraEstado(BarraEstado* Barra, const QString& Mensaje);

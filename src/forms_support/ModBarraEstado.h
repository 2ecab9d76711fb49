#pragma once
// Fills the status bar of the import forms: message, server, database, user, cash
// register, date and program version; creates a cash register that the registers table
// lacks.
#include <QString>

class BarraEstado;

// The program version as the VERSION panel shows it: "V." major "." minor "." revision,
// from QCoreApplication::applicationVersion().
QString TextoVersionPrograma();

void InicializaBarraEstado(BarraEstado* Barra, const QString& Mensaje);

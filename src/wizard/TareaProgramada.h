#pragma once
// "Tarea Programada": registers a user task that starts this program in a tax-site start
// mode without a person (a systemd user timer, or a crontab line where there is none).
#include <QString>

// The handler's whole run for the mode key ("ARCA_RECIBIDOS" or "ARCA_EMITIDOS").
void ProgramarTareaArca(const QString& modo);

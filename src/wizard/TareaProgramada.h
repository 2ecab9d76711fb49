#pragma once
// "Tarea Programada": registers a user task that starts this program in a tax-site start
// mode without a person (a systemd user timer, or a crontab line where there is none).
// The task never carries a password: the accepted secret goes encrypted into a private
// file that KT_ARCHIVO_CLAVE names.
#include <QDateTime>
#include <QString>

// The program the task starts ("" : the running one). Tests change it.
QString& ProgramaTarea();
// How long systemctl and crontab are waited for (15000 ms). Tests change it.
int& EsperaTarea();
// The task's command line for the mode: server, database, user, start mode; no password.
QString LineaComandoTarea(const QString& modo);
// The private file that holds the secret for the task's name.
QString ArchivoClaveTarea(const QString& tarea);
// The moment of the task's one run: the first whole minute at least a minute after `ahora`.
QDateTime MomentoTarea(const QDateTime& ahora);
// The handler's whole run for the mode key ("ARCA_RECIBIDOS" or "ARCA_EMITIDOS").
void ProgramarTareaArca(const QString& modo);

#pragma once
// Who may use the system (the application users of TA_USUARIOS, or the installation's
// service login) and the record of each program start in Control_Acceso.
#include <QString>
#include <QVariant>

// The service login (the installation's database login pair) or a users-table row of
// this program family whose stored password hash matches `Clave`. Accepted: sets
// gUsuarioLogeado to `Usuario` and, for a users-table row, gDB().gEsAdmin. Refused:
// changes nothing. Stored passwords are salted hashes, verified and never decoded.
// Run-time errors reach the caller.
bool UsuarioValido(const QString& Usuario, const QString& Clave);

// The acceptance through the installation login that the suite's menu passes on the
// command line (the password already checked by the caller): the user must have a
// users-table row of this program family, or be the installation's database login user.
// Accepted: gUsuarioLogeado and, for a row, gDB().gEsAdmin set as UsuarioValido does.
bool UsuarioValidoPorInstalacion(const QString& Usuario);

// The administrator column read as a flag: Null or empty is not an administrator, a
// number is one when not 0, True/False words are read as such. Throws KtError 13 otherwise.
bool AdministradorComoBooleano(const QVariant& valor);

// One Control_Acceso row for gUsuarioLogeado (the database login user when empty):
// machine, user, program (`Tarea`, or the executable's name), menu task, time. Never
// stops the start-up: a failing step is skipped.
void RegistraIngresoTarea(const QString& Tarea = QString());

#pragma once
// The two connections of the statistics: gDB3, the statistics database on the main
// server (opened at start-up; it holds the time-out and the remote settings), and gDB2,
// the remote statistics server (opened on request by the voucher import).
#include <QString>

// Opens gDB3 with the installation's statistics database and login and sets gTimeOut
// (45 unless the database says otherwise). Shows nothing, never raises.
void VerificaConexionQZ();

// Closes and reopens gDB2: with `Servidor` empty, from the settings (main set, then the
// alternate set); otherwise with the given values. True when gDB2 is open (default
// database the remote one, command time-out 360). The link is encrypted with the
// server's certificate checked unless the installation relaxes it.
bool ConexionBaseRemota(QString& Servidor, QString& Base, QString& Usuario, QString& Clave, QString& CodigoTpv,
                        QString& Puerto, bool MuestraError = true);

// The time-out a stored "TimeOut" text gives: its leading number rounded half to even;
// 0 when it has none; -1 when it does not fit 16 bits.
int TimeOutDeTexto(const QString& texto);

// The ODBC attributes that ask the SQL Server driver `controlador` for an encrypted link
// (certificate checked against `archivoCA`, or the system's store, unless `validar` is off).
QString AtributosCifrado(const QString& controlador, bool cifrado, bool validar, const QString& archivoCA);

// A remote password as stored in the statistics settings: the site-key encryption is
// decoded; a text that is not one (written by another program) is taken as it stands.
QString ClaveRemotaDeConfiguracion(const QString& guardada);

#pragma once
// The two connections of the statistics: gDB3, the statistics database on the main
// server (opened at start-up; it holds the time-out and the remote settings), and gDB2,
// the remote statistics server (opened on request by the voucher import).
#include "data/Conexion.h"

#include <QString>
#include <optional>

// Opens gDB3 with the installation's statistics database and login and sets gTimeOut
// (45 unless the database says otherwise). Shows nothing, never raises.
void VerificaConexionQZ();

// Closes and reopens gDB2: with `Servidor` empty, from the settings (main set, then the
// alternate set); otherwise with the given values. True when gDB2 is open (default
// database the remote one, command time-out 360). The link is encrypted with the
// server's certificate checked ([Remoto] ConfianzaTLS: the authorities trusted, by default
// the system's) unless the installation relaxes it; a link the settings forbid is not
// opened, with a log line and a notice naming the settings.
bool ConexionBaseRemota(QString& Servidor, QString& Base, QString& Usuario, QString& Clave, QString& CodigoTpv,
                        QString& Puerto, bool MuestraError = true);

// The time-out a stored "TimeOut" text gives: its leading number rounded half to even;
// 0 when it has none; -1 when it does not fit 16 bits.
int TimeOutDeTexto(const QString& texto);

// AtributosCifrado (data/Conexion.h) builds the ODBC encryption attributes.

// The encryption attributes of every link to the main server, from [BaseDeDatos] Cifrado,
// ValidarCertificado and ConfianzaTLS of the installation file: encryption required unless
// Cifrado=no, the certificate checked only with ValidarCertificado=si (against the
// authorities of ConfianzaTLS, by default the system's).
std::optional<QString> AtributosCifradoBase(const QString& controlador, QString* motivo = nullptr);

// A remote password as stored under the statistics setting `clave`: the site-key
// encryption is decoded; a text in the clear (written by another program) is taken as it
// stands and written back encrypted, so it does not stay in the clear.
QString ClaveRemotaDeConfiguracion(const QString& clave, const QString& guardada);

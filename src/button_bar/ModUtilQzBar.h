#pragma once
// The style lookup of the button bar: which theme a bar takes for the current user,
// machine and database, from the program's INI file, plus the small context services the
// bar shares with it.
#include <QString>

namespace ModUtilQzBar {
// The theme (1 to 5) for the user and database given (either may be empty). Never fails.
void EstiloBarraContexto(qint16& tema, const QString& usuario, const QString& base);
// The current database name: "@dbname=" of the command line, else QVR_DBNAME, GDBNAME,
// DBNAME, else "DEFAULT".
QString NombreBaseActual();
// USERNAME, else the login name, else "DEFAULT".
QString UsuarioActual();
// COMPUTERNAME, else the host name.
QString MaquinaActual();
// A key of the INI file; an empty or missing value gives the default; cut to 1023 characters.
QString LeerIni(const QString& archivo, const QString& seccion, const QString& clave, const QString& porDefecto);
// The trimmed path ending in a separator; blank gives "".
QString AsegurarBarraFinal(const QString& ruta);
// The value of keyword `nombre` followed by "=" on the command line (arguments joined by
// blanks), cut at ";", quotes removed; "" when absent.
QString ParametroLineaComando(const QString& nombre);
QString ParametroLineaComando(const QString& nombre, const QString& lineaComando);
// The command line that ParametroLineaComando reads; empty uses the program's arguments.
void FijarLineaComando(const QString& linea);

QString SeccionStyles(const QString& archivo, const QString& usuario, const QString& base);
QString PrimeraSeccionStyles(const QString& archivo);
qint16 EstiloDeSeccion(const QString& archivo, const QString& seccion);
qint16 TemaDesdeEstilo(qint16 estilo);
// The leading decimal number of a text (0 when none), rounded half to even to 16 bits;
// outside that range throws KtError 6.
qint16 NumeroEntero16(const QString& texto);
}  // namespace ModUtilQzBar

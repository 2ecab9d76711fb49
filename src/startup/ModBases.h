#pragma once
// The list of registered connections (BASES.TXT: entry name, database, login user,
// encrypted login password, server text; comma-separated, CR LF), the registration of a
// typed connection, the optional ODBC helper beside the program and the desktop shortcut
// that starts the program on a connection.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct RegistroBase {
    QString nombre;      // "<DATABASE> / <SERVER>"
    QString baseDatos;
    QString usuario;
    QString clave;       // site-key encryption of the login password, or empty
    QString servidor;    // host[:port]; a leading "#" marks Oracle
};

// The list file: <program data folder>/BASES.TXT (a test may set another).
QString ArchivoBases();
void EstablecerArchivoBases(const QString& ruta);

// The records of the file in order (entries with an empty name included); none when
// missing. Throws KtError 75 for a file that exists but cannot be read.
QList<RegistroBase> LeerBases(const QString& ruta);
// The first record whose trimmed name equals `nombre` trimmed (letter case counts).
std::optional<RegistroBase> BuscarBase(const QString& ruta, const QString& nombre);
// Database and server (without its port) trimmed, in capitals, joined by " / ".
QString NombreEntradaBase(const QString& baseDatos, const QString& servidor);

// Appends one record; `Password` is the plain password, stored encrypted under the site
// key (empty when there is none). Does not look for duplicates.
void AgregaConexionBases(const QString& Nombre, const QString& DBName, const QString& Usuario,
                         const QString& Password, const QString& Servidor, bool EsOracle);

// Test-opens gDB's connection object with these values and closes it again; false when
// the open fails. The values go to the driver as values, never as connection-text syntax.
bool ExisteBaseDeDatos(const QString& Servidor, const QString& Dbname, const QString& Usuario,
                       const QString& Password, const QString& Proveedor);

// The Registrar action on the typed values (trimmed in place); `valorPuerto` receives the
// dialog's port value. False when it stopped early (a duplicate, an unreachable server):
// the dialog then keeps its list as it is; true when the dialog must refill it.
struct DatosRegistro {
    QString servidor, usuario, clave, baseDatos, textoPuerto;
    QString valorPuerto;
};
bool RegistrarConexion(DatosRegistro& d);

// Starts the optional helper "ODBC" beside the program, not waited for. False when absent.
bool IniciarAyudanteOdbc(const QString& servidor, const QString& baseDatos);

// Runs a program with its arguments and waits for its end.
bool EjecutarCmdRegDB(const QString& Programa, const QStringList& Argumentos, QString& ErrDevuelto);

// ---- desktop shortcut ----
// The command line the shortcut passes (the program's grammar; no password).
QString ArgumentosAccesoDirecto(const QString& servidor, const QString& baseDatos, const QString& usuario);
// An Exec= value: every argument quoted and escaped as the Desktop Entry rules say.
QString LineaExecDesktop(const QString& programa, const QStringList& argumentos);
// The whole .desktop file; its icon is the one desktops give a program file.
QString ContenidoAccesoDirecto(const QString& nombre, const QString& programa, const QStringList& argumentos);
// The "Crear Acceso Directo" action: <desktop>/<title>.desktop, with its messages.
void CrearAccesoDirecto(const QString& servidor, const QString& baseDatos, const QString& usuario);
// The desktop folder used (a test may set another).
QString CarpetaEscritorio();
void EstablecerCarpetaEscritorio(const QString& carpeta);

#pragma once
// The start-up: the command line, the main and statistics connections, the lookup file,
// the settings, the application user (with up to three attempts in the connection
// dialog) and the record of the program start.
#include <QString>

// The program ends: what VerificaConexion throws when the start-up cannot reach a
// connected, accepted state. main() returns `codigo`.
struct FinPrograma {
    enum Codigo : int {
        SinConexion = 1,        // the connection did not open
        Cancelado = 2,          // the connection dialog was cancelled
        DemasiadosIntentos = 3, // three refused attempts
        ErrorInesperado = 4     // an unexpected run-time error (logged)
    };
    int codigo = 1;
};

// The values a command line gives (the grammar of the suite's menu: "@Keyword=value;"
// pairs, keywords without case at their first occurrence, values up to the next ";",
// every "=" and the outer blanks removed).
struct LineaComandoLeida {
    QString parametroAdicional;
    QString servidor;
    QString baseDatos;
    QString usuario;
    QString usuarioLogeado;   // @UsuarioLogeado, else @Usuario
    QString clave;            // @Password as given
    bool hayClave = false;    // @Password present
    QString caja;             // @Caja; "1" when absent
    bool faltoSeparador = false;  // a keyword (other than @ParametroAdicional) had no ";" after it
};

// Reads one keyword: false when it is absent; *sinSeparador set when no ";" follows it
// (the value is then left as it was, except for @ParametroAdicional, which takes the 19
// characters after the keyword).
bool LeerPalabraClave(const QString& linea, const QString& palabra, QString& valor, bool* sinSeparador = nullptr);

// The whole line; `usuarioLogeadoPrevio` and `cajaPrevia` are what stays when those
// keywords have no ";".
LineaComandoLeida LeerLineaComando(const QString& linea, const QString& usuarioLogeadoPrevio = QString(),
                                   const QString& cajaPrevia = QString());

// The process's command line: the arguments after the program name joined with blanks (as
// they were before OcultarClaveEnArgumentos).
QString LineaComandoProceso();
// Keeps the command line for LineaComandoProceso, then overwrites the value of @Password
// in the program's own arguments with "*", so that the process list does not show it.
void OcultarClaveEnArgumentos(int argc, char** argv);

// The host part of a server text: after the first "/", before the first ":".
QString ObtieneIP(const QString& Servidor);

// The Oracle connection text the start-up builds for a "#" server.
QString ConnStringOracleInicio(const QString& baseDatos, const QString& usuario, const QString& clave);

// The @Server text the start-up received, as written (a scheduled task passes it on).
QString& ServidorArranque();
// The secret of a scheduled task: the decrypted content of the file KT_ARCHIVO_CLAVE names,
// when that file is protected; otherwise false, with the reason logged (never the content).
bool ClaveDeArchivoTarea(QString& clave);

// The start-up routine. Returns with gDB open and an application user accepted, or
// throws FinPrograma. `LineaComando` empty: the process's own command line.
void VerificaConexion(bool UltimoValor, const QString& LineaComando, QString& ConnString, int CursorLocation);

#pragma once
// The system class of the outside utility library `QuenPrint2`.
#include <QString>
#include <QStringList>

class LibSistema {
public:
    // The machine's host name.
    static QString NombreMaquina();
    // The user's login name ($USER, else $LOGNAME, else the account of the real uid).
    static QString UsuarioWindows();
    // The program's "temporary folder": a per-user private folder (mode 0700) under the
    // system's temp folder, created when missing, ending in "/". A symlink, a folder owned
    // by someone else or one others may enter is refused: throws KtError (number 75).
    static QString CarpetaTemporal();
    // Opens a file or address with its associated program through the user-interaction
    // seam (`platform::ui().openDocument`). The window, operation, parameters, folder and
    // show value the callers pass are accepted and ignored. Double quotes around the
    // path are removed. Returns what the seam returns (the callers do not read it).
    static bool AbrirConShell(int ventana, const QString& operacion, const QString& ruta,
                              const QString& parametros = QString(), const QString& carpeta = QString(),
                              int mostrar = 1);
    static bool AbrirConShell(const QString& ruta);

    // Beyond the library's own calls:
    // The folder of the running executable, ending in "/".
    static QString CarpetaPrograma();
    // The running executable's name without folder or extension.
    static QString NombreEjecutable();
    // Gives the application its name, "KTImportarComprobantes", and the project's version
    // (the one the status bar shows); each program calls it first thing.
    static void IdentificarPrograma();
    // Where the user's own files go (model copies, exports): the documents folder as the
    // desktop names it (XDG user dirs), else the home folder when that one does not exist.
    // Without a trailing "/"; not created.
    static QString CarpetaDocumentos();
    // The user's configuration folder of the program ($XDG_CONFIG_HOME or ~/.config, then
    // "KTImportarComprobantes/"), ending in "/"; not created.
    static QString CarpetaConfiguracion();
    // Removes from `carpeta` (the private temporary folder) the work files of runs that died:
    // the converter's work files, the hotel-export copies and the row files, untouched for
    // `minutos` and open in no process of this user. The first CarpetaTemporal of a process
    // does it with 10 minutes. Returns how many went.
    static int LimpiarTrabajosHuerfanos(const QString& carpeta, int minutos = 10);
    // The same for the files of `carpeta` that match `patrones` (hidden ones included):
    // only this user's regular files, untouched for `minutos` and open in no process of
    // this user, go; none while a program of the suite runs whose open files cannot be seen
    // (its memory kept private).
    static int LimpiarHuerfanos(const QString& carpeta, const QStringList& patrones, int minutos = 10);
    // Overrides the base of CarpetaTemporal (tests); empty restores the system temp folder.
    static void EstablecerBaseTemporal(const QString& carpeta);
};

// The query-definitions component of the library: holds the last values set.
// The connection text may hold a password: it is kept in memory only, never written.
class LibConsultas {
public:
    static QString CadenaConexion();
    static void CadenaConexion(const QString& valor);
    static bool Habilitada();
    static void Habilitada(bool valor);
    static QString ArchivoConsultas();
    static void ArchivoConsultas(const QString& valor);
};

#pragma once
// The tax-site pre-processing: the settings of the two tax-site kinds and the run of the
// python script that downloads the month's "Mis Comprobantes" list. No widget here: the
// wizard's handlers and the unattended run both call it.
#include <QString>

#include <sys/types.h>

// The places the run uses; empty fields take the installation's. Tests change them.
struct LugaresPreProceso {
    QString interprete;       // "" : /usr/bin/python3
    QString carpetaScripts;   // "" : CarpetaScripts()
    QString destinoPorOmision;// "" : the program's data folder + "ARCA_Descargas/"
    int milisegundos = 900000;
};
LugaresPreProceso& Lugares();

// "ARCA_RECIBIDOS" for 2, "ARCA_EMITIDOS" for 3, "" for any other kind.
QString ClaveArca(int indice);
// The program folder + "scripts_preproceso/" (or Lugares().carpetaScripts).
QString CarpetaScripts();
// The characters "0" to "9" of the text, in order.
QString SoloDigitos(const QString& texto);
// The script's real path (".." and symlinks resolved once) when it lies inside the folder,
// else "". What is checked and run, and what "Buscar >" stores, is that path.
QString ScriptReal(const QString& script, const QString& carpeta = QString());
bool ScriptEnCarpeta(const QString& script, const QString& carpeta = QString());

// "" when the script may be given the password as `usuario`, else the reason: the script
// and every folder on its real path must be closed to everyone but the user and root, so
// that nobody else can put another file in its place between the check and the run.
QString PermisosInseguros(const QString& script, uid_t usuario);
// "" when every file and folder under the script's folder passes that same rule (the
// folder may then be the script's module path), else the first that does not, and why.
QString VecinosInseguros(const QString& carpeta, uid_t usuario);

// What a run of the script of `modo` needs, checked without running anything: the script
// (resolved once, inside the folder, closed to others), the interpreter and the access data.
struct PreparacionPreProceso {
    QString script;  // the resolved path that is checked and run
    QString interprete;
    QString cuitLogin, clave, cuitRepresentado, destino;
    QString aviso;   // the user's message when something is missing ("" when ready)
    int estilo = 0;  // its icon
    QString motivo;  // why, for the log
    bool lista() const { return aviso.isEmpty(); }
};
PreparacionPreProceso PrepararPreProcesoArca(const QString& modo);

// ARCA_CLAVE: stored encrypted with the site key; a value that does not decrypt reads as
// empty (logged without its content).
QString LeerClaveArca();
void GrabarClaveArca(const QString& clave);
// A "DATOS" setting written trimmed, as the frames save their boxes.
void GrabarDatoArca(const QString& clave, const QString& valor);

// The period yyyymm: the month and year given when the month reads as a number above 0,
// else the current one.
QString PeriodoArca(const QString& mes, const QString& anio);
// Month 1-12 and year 1971-2100.
bool PeriodoValido(const QString& mes, const QString& anio);

// Runs the script of `modo`; answers the workbook's path or "", and the exit code (-1 not
// started, -9999 out of time). Messages only when `interactivo`; the reason of a failure is
// logged. *noCorrio (when given) is set when the script was not started, its message
// already shown. Throws KtError for an unexpected failure (a destination that cannot be
// created).
QString EjecutarPreProcesoArca(const QString& modo, qint64& codigo, bool interactivo, const QString& mes = QString(),
                               const QString& anio = QString(), bool* noCorrio = nullptr);

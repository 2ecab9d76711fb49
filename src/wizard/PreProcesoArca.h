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
// True when the script's real path (".." and symlinks resolved) lies inside the folder.
bool ScriptEnCarpeta(const QString& script, const QString& carpeta = QString());

// "" when the script may be given the password as `usuario`, else the reason.
QString PermisosInseguros(const QString& script, uid_t usuario);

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
// started, -9999 out of time). Messages only when `interactivo`. Throws KtError for an
// unexpected failure (a destination that cannot be created).
QString EjecutarPreProcesoArca(const QString& modo, qint64& codigo, bool interactivo, const QString& mes = QString(),
                               const QString& anio = QString());

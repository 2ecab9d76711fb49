#pragma once
// The start-up form's state and what it does without a person: the start mode, the
// business-unit list, the default accounts of an import kind, the saved values the
// unattended runs use, the hotel-system folder run and the tax-site run. No widget here:
// the wizard binds to it, and the unattended modes run it on a QCoreApplication.
#include "voucher_import/booking/CuentasPorOmision.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

enum class ModoArranque { Asistente, Articulos, CliProv, Vendedores, PxSolVentas, ArcaEmitidos, ArcaRecibidos, Pedidos };

// The start mode as a whole word, without regard to case; anything else is the wizard.
ModoArranque ModoDeArranque(const QString& parametroAdicional);
// The modes that run without a person and then end the program.
bool EsModoDesatendido(ModoArranque modo);
bool EsModoMaestro(ModoArranque modo);

// Exit statuses of the unattended runs (the start-up's own 1-4 stay).
enum SalidaArranque : int {
    SalidaBien = 0,          // every run reached its end rejecting nothing
    SalidaFalloDescarga = 5, // the tax-site download failed ("ER" audit row)
    SalidaIncompleta = 6,    // a run stopped early or rejected a voucher; a master-data form missing
    SalidaMalConfigurada = 1,// nothing could run: an unknown start mode without a display, a missing folder
};

// The form's name, as its saved values file is named.
inline constexpr const char* NombreFormularioImportacion = "frmKTImportarComprobantes";
// "Opcion BLOQUEADA, ..." (tooltip and notice of the automatic-creation box).
QString TextoOpcionBloqueada();

// Master-data forms by start mode ("ARTICULOS", "CLIPROV", "VENDEDORES"): the master-data
// forms register how they open themselves; an unregistered mode is logged.
void RegistrarFormularioMaestro(const QString& modo, std::function<void()> abrir);
bool AbrirFormularioMaestro(const QString& modo);

// The tax-site download of the period (month, year): answers the workbook's path or "", and
// the script's exit code. By default the real script run of PreProcesoArca.h; an empty one
// answers -1 and no path.
using PreProcesoArca =
    std::function<QString(const QString& modo, qint64& codigo, const QString& mes, const QString& anio)>;
void InstalarPreProcesoArca(PreProcesoArca p);
QString EjecutarPreProcesoArcaDesatendido(const QString& modo, qint64& codigo, const QString& mes = QString(),
                                          const QString& anio = QString());

// The exit status of a start without a display that runs no unattended mode: a master-data
// mode or an unknown one cannot do its work there: 1, with a log line naming it. Without a
// mode the start checked the connection and login only: 0.
int SalidaSinPantalla(const QString& parametroAdicional, ModoArranque modo);

// Per kind (its number), the accounts the user typed over the kind's defaults, box by box;
// an empty account is none.
using CuentasPropias = QHash<int, CuentasImportacion>;

// The saved values the unattended runs read (the wizard's last "Salir").
struct ValoresGuardados {
    std::optional<TipoImportacion> tipo;  // the selected optOpcion, none when none is
    bool soloComparar = true;    // OptAfip(0); OptAfip(1) selected gives false
    bool altaCuentaAuto = false; // chkExistencia ticked
    QString ruta;
    CuentasImportacion cuentas;  // txtCuentasCpra by DataField
    CuentasPropias cuentasPropias;  // records "tipo<N>_<DataField>"
    QString mes, anio;
};
ValoresGuardados LeerValoresGuardados(const QHash<QString, QString>& prm);
// The records "tipo<N>_<DataField>" of the user's accounts, saved beside the form's values.
QList<std::pair<QString, QString>> RegistrosCuentasPropias(const CuentasPropias& propias);

class ArranqueImportacion {
public:
    ArranqueImportacion();

    // ---- the form's state ----
    std::optional<TipoImportacion> tipo;
    bool soloComparar = true;
    bool altaCuentaAuto = false;
    QString ruta;
    CuentasImportacion cuentas;
    CuentasPropias cuentasPropias;
    QString mes, anio;
    QString UnidadNegocioUsuario;
    bool autoPxSol = false;
    bool ImpBrumas = false;

    // Restores the saved values (unattended modes), then the block: the box cleared.
    void CargarValoresGuardados();
    // BloquearAltaCLPRImportacionCPTe equals "SI".
    static bool AltaCuentasBloqueada();

    // The business-unit items: a blank item of 100 blanks, the user's own unit, the other
    // units by code. Sets UnidadNegocioUsuario when the user has a unit.
    QStringList CargarUnidadesNegocio(bool todas);

    // The data side of optOpcion_Click: the kind's accounts (CuentasDeTipo) into `cuentas`;
    // the orders kind takes none and leaves them.
    void ElegirTipo(TipoImportacion tipo);
    // A kind's accounts: box by box, what the user typed for the kind, else motive 1 of the
    // kind's side; a box that has neither is empty (never another side's account).
    CuentasImportacion CuentasDeTipo(TipoImportacion t) const;
    // Remembers the boxes as shown for kind t: each one that differs from the kind's default
    // is the user's for it; one equal to the default, or empty, follows the default again.
    void RecordarCuentas(TipoImportacion t, const CuentasImportacion& mostradas);

    // The engine's options for the state (`unegocioCombo`: the list's text).
    OpcionesImportacion Opciones(const QString& unegocioCombo = QString()) const;

    // ---- unattended runs ----
    // Dispatches the unattended and master-data modes; answers the exit status.
    int Ejecutar(ModoArranque modo);
    int CorrerPxSol();
    int CorrerArca(ModoArranque modo);
    // RUTA_DESCARGAS_PXSOL trimmed; empty or missing: the program's data folder + "Enviar/".
    static QString CarpetaPxSol();
    // What a hotel export's first line is: sales, cash, or neither.
    static std::optional<TipoImportacion> TipoExportacionPxSol(const QString& primeraLinea);
    // The first line of a file as the import reads it (platform::LineReader); "" for none.
    static QString PrimeraLinea(const QString& ruta);
    // Copies `original` into its folder as `nombre` + ".csv" ("_2"... when taken), verifies
    // the copy and only then deletes the original. The copy's path, or "" (original kept).
    static QString CopiarExportacion(const QString& original, const QString& nombre);

    // Hooks: the engine's status label and viewer. The viewer defaults to asking the
    // seam's formAnswer("FrmControl") and shows nothing on its own.
    std::function<void(const QString&, bool)> alMostrarEstado;
    std::function<void(const QString&)> alMostrarControl;
    // Runs the engine built with the state's options; unset: ControlImportacion (tests
    // read the options here).
    std::function<ResultadoImportacion(MotorImportacion&)> correrMotor;
    ResultadoImportacion Importar(const QString& unegocioCombo = QString());
    // A run started by Importar is going on (the window stays alive through processEvents).
    bool ImportacionEnCurso() const { return motorEnCurso_ != nullptr; }
    // Asks that run to stop after its current voucher.
    void DetenerImportacion()
    {
        if (motorEnCurso_)
            motorEnCurso_->PedirDetencion();
    }

private:
    void registrarCorrida(const ResultadoImportacion& r);
    MotorImportacion* motorEnCurso_ = nullptr;
};

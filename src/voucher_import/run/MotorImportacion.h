#pragma once
// One voucher import run: one file of one import kind booked as one numbered run.
//
// The engine has no widget: the wizard, the unattended start modes, the command-line tool
// and the tests fill `OpcionesImportacion`, install the hooks they want and call
// ControlImportacion(). Dialogs go through platform::ui().
//
// File ownership inside this folder (one routine group per file):
//   MotorImportacion.cpp       the run, the progress line, file preparation
//   RegistroTransmisiones.cpp  run numbers, run counts, control rows, the run list
//   UtilColumnas.cpp           column and code helpers
//   LectoresRegistrados.cpp    the reader of each import kind
//   Comprobante.h              the import kinds and the voucher record
//   LectorComprobantes.h       what a reader is: a line in, a voucher or a refusal out
//   TiposComprobante.*         voucher types, tax-site codes, hotel names, letters, currencies
//   LectorPersonalizado.*      custom sales and purchase files (kinds 0, 1)
//   ResolucionCuentas.cpp      account resolution and creation, the report line
//   ControlExistencia.cpp      the duplicate test and compare-only mode
//   ArmarAsiento.cpp           the ledger-entry lines
//   GrabarComprobante.cpp      the voucher write transaction
//   LectorArca.*               tax-site lists (kinds 2, 3)
//   GrabaControlSistema.cpp    the file-against-system reconciliation
//   LectorPxSol*.*             hotel-system sales and cash exports (kinds 4, 5)
//   EstadisticaImportacion.cpp the run's statistics row
#include "data/ModAuditoria.h"
#include "data/PasoConTratamiento.h"
#include "platform/util/Moneda.h"
#include "voucher_import/record/Comprobante.h"
#include "voucher_import/readers/LectorComprobantes.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What the duplicate test answers for one voucher.
enum class ResultadoExistencia { Continuar, Omitir };
// The booked voucher the duplicate test found: the amounts of its customer or supplier line
// (sales: net, total and VAT; purchases: the total in `total`), when it has them.
struct ComprobanteRegistrado {
    bool existe = false;
    bool conImportes = false;
    Moneda neto, total, iva;
    QString documento;   // sales: the CUIT its header line keeps
    bool previsto = false;  // not in the ledger: a voucher this compare-only run listed missing
};

// How a run ended.
enum class FinImportacion {
    NoIniciada,        // nothing ran yet
    Finalizada,        // reached its end (interactive or unattended)
    RechazadaEnControl,// refused by a check before or after the run number (path, accounts, format, kind)
    DetenidaPorLector, // a reader answered stop
    Abortada,          // the error dialog was answered abort (or ignore in steps 1-7)
    EnCurso,           // refused: a run is already going on this engine
    DetenidaPorUsuario,// stopped when asked, after a whole voucher; its register row without counts
};

// One line of the entry under construction, built once by AgregarLineaAsiento and written
// by the voucher write (FilaDeLineaAsiento). The entry number, and a series' branch and
// number, are the voucher's when its write transaction takes them.
struct LineaAsientoImportado {
    QString Cuenta;
    QString DebeHaber;
    Moneda Importe;      // as written: without sign
    int Secuencia = 0;
    // What every line of the voucher repeats.
    QDate Fecha;
    qint16 Periodo = 0;
    QString TC, TipoReg, Detalle;
    QString Vencimiento;  // the due date (dd/MM/yyyy), or the file's text when it is no date
    Moneda CabImporte;    // the voucher's total, without sign
    QString CodigoMoneda;
    Moneda Cotizacion;
    QString UnidadNegocio;
    QString Grabacion;    // the recording time, dd/MM/yyyy HH:mm:ss
    Moneda Transmision;
    // A cash movement's balance and reservation.
    bool DeCaja = false;
    QString Saldo, Reserva;
    // The first line's header and VAT-book columns, when the voucher's type has them.
    struct CabeceraLinea {
        QString Cuenta, Nombre, Cuit;
        QString CondicionIva;
        bool CondicionIvaHotel = false;  // hotel sales name the column CabCondIva, the others CabCondIVA
        QString TipoLibro;               // LIVA_TIPO
        Moneda Total, NoGravado, NetoGravado, Iva21, Iva105, Iva27, PercepcionIibb, PercepcionIva, Exento, Iva4;
        Moneda Alicuota21, Alicuota105, Alicuota27, Alicuota4;
    };
    std::optional<CabeceraLinea> Cabecera;
    // An e-cheque movement's bank columns (lines after the first).
    struct EcheqLinea {
        QString Numero, CuentaOrigen;
    };
    std::optional<EcheqLinea> Echeq;
};

// A row to insert: its columns and values, each with its kind ("'" text, "@" a number read
// from text, "" a number written by the code). Null for a text value is SQL NULL.
struct FilaInsercion {
    QStringList columnas;
    QVariantList valores;
    QStringList tipos;
    void texto(const char* c, const QString& v) { agregar(c, v, QStringLiteral("'")); }
    void numero(const char* c, const QString& v) { agregar(c, v, QStringLiteral("@")); }
    void codigo(const char* c, const QString& v) { agregar(c, v, QString()); }
    void agregar(const char* c, const QVariant& v, const QString& t)
    {
        columnas << QString::fromLatin1(c);
        valores << v;
        tipos << t;
    }
};
// A text as the ledger's lines keep it: without apostrophes. What a look-up of those lines
// compares with a text of the file goes through it first.
QString TextoComoSeGuarda(const QString& texto);
// The MV_ASIENTOS row of an entry line under the entry's number and the voucher's branch,
// number and letter.
FilaInsercion FilaDeLineaAsiento(const LineaAsientoImportado& l, qint32 numeroAsiento, const QString& suc,
                                 const QString& nro, const QString& letra);

// The ledger entry under construction for one voucher.
struct AsientoImportado {
    qint32 NumeroAsiento = 0;
    qint16 Periodo = 0;
    QString TipoReg;
    int Secuencia = 0;
    int MesOperativo = 0;
    QStringList Sentencias;                 // statements other than the lines (headers, electronic row)
    QList<LineaAsientoImportado> Lineas;    // the entry's lines, in order
    void Reiniciar() { *this = AsientoImportado(); }
};

// The state of one run.
struct EstadoImportacion {
    QString NroTransmision;
    QString UnidadNegocio;     // four characters, right-aligned
    bool AltaCuentaAuto = false;
    TipoImportacion Tipo = TipoImportacion::VentasPersonalizado;
    QString TablaActiva;       // "VT_CLIENTES" or "VT_PROVEEDORES"
    QString CTA_COMPRA, CTA_IVA, CTA_PERCIVA, CTA_PERCIIBB, CTA_DESCUENTOS;
    QString CuentaProveedoresVarios, CuentaConsumidorFinal;
    QString ArchivoTrabajo, ArchivoInforme;
    qint64 Linea = 0;          // the file line being read (1-based)
    // Lines of the chosen file before the work file's first: a workbook's row of column
    // names, which its work file lacks. Counted and numbered as the file has them, so one
    // list counts alike as CSV and as workbook.
    qint64 LineasPrevias = 0;
    QString TextoLinea;
    qint64 TotalLineas = 0, YaExiste = 0, NoEncontrados = 0, Altas = 0;
    qint64 Rechazados = 0;     // vouchers the checks or the database refused
    qint64 LineasRechazadas = 0;  // lines left out for a fault, each reported with its number
    qint64 ControlesRechazados = 0;  // control rows the database refused (logged and reported)
    QString TextoEstado;
    bool hayCtaInexistenteEnRun = false;   // a voucher of the run was left out with a report line (sticky)
    bool hayDiferenciaEnRun = false;       // a booked voucher's amounts differ from the file's (sticky)
    // How the file writes its amounts, learned by the count pass.
    platform::AmountConvention Convencion;
    QHash<QString, bool> CuentasPorOmisionVerificadas;  // "run|account" -> in MA_CUENTAS (once per run)
    QHash<QString, qint16> PeriodosPorFecha;  // dd/MM/yyyy -> fiscal period (the run writes no periods)
    // Facts of the chart and the ledger's tables the run reads for every voucher and never
    // writes. Only an answer read whole is kept, and of accounts only what was found: an
    // account the run creates is never hidden by an earlier "missing".
    struct DatosCuentaAdicional {
        QString CodigoImputacion, Provincia, IVA;
    };
    QHash<QString, DatosCuentaAdicional> CuentasAdicionales;  // account -> its MA_CUENTASADIC row
    QSet<QString> CuentasAsentables;          // accounts that exist and take entries
    QHash<QString, QString> RazonPorCuenta;   // "view|account" -> razon_social of an account found
    QHash<QString, QString> CuentaPorDocumento;  // "view|CUIT" -> the account found for it
    QHash<QString, QString> RegistrosPorTC;   // voucher type -> its subledger register
    QHash<QString, bool> EjercicioAbiertoPorFecha;  // date text -> in an exercise not closed
    QHash<QString, bool> MonedasConocidas;     // currency code -> in TA_MONEDAS
    QHash<QString, QString> MapeoHotel;        // hotel account -> its MA_CUENTASADIC code ("" none)
    // Cash movements: how many of each identity the file has held so far.
    QHash<QString, int> OcurrenciasCaja;
    // A compare-only run writes nothing: the vouchers it listed missing (what booking would
    // have written) are kept by type, branch, number and letter, so that the rest of the file
    // is tested against them as booking tests it against the ledger.
    struct ComprobantePrevisto {
        QString cuenta;     // "" when booking would create it
        QString documento;  // as the ledger would keep it
        ComprobanteRegistrado registrado;
    };
    QMultiHash<QString, ComprobantePrevisto> Previstos;
    QSet<QString> SeriesHalladas;  // "type|letter" of series found for vouchers numbered from them
};

// A control row's message for a voucher the file has and the books lack, and for one the
// run booked (written so with the voucher; the end-of-run reconciliation has the last word).
inline const QString kControlSoloArchivo = QStringLiteral("EXISTE EN ARCHIVO NO EN SISTEMA");
inline const QString kControlAlta = QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA");
// A control row of a voucher "Borrar Altas" took back.
inline const QString kControlEliminado = QStringLiteral("ELIMINADO DEL SISTEMA POR EL USUARIO");
// A refused line's control row: "ERROR Linea N: " and why, as the viewer's error filter and
// every reader of the table take a refusal.
inline const QString kControlRechazo = QStringLiteral("ERROR Linea ");
// The widths of a control row's identity columns: a refused line may hold any text there,
// and its row is written all the same with each part cut to its column.
struct AnchosControl {
    static constexpr int TC = 4, Sucursal = 4, Numero = 8, Letra = 1, Cuenta = 15;
};
// A control row (AUX_MV_CTROL_CPTE) as the run keeps it until it is written: the values as
// read, cut to their columns only by its writer (EscribirControl).
struct ControlComprobante {
    QString TC, Sucursal, Numero, Letra, Cuenta;
    std::optional<Moneda> Importe;  // as the file or the book gives it; none is the column's Null
    QDate Fecha;                    // invalid: the column's Null, unless FechaIlegible says why
    QString FechaIlegible;          // a date text that is no date, written as read for the column to refuse
    qint64 Transmision = 0;
    QString Mensaje, Nombre;
};
// The identity columns of a control row as stored: TC, SUCURSAL, NUMERO, LETRA, each cut to
// its column (what the writer stores and what a look-up by identity must compare).
QVariantList IdentidadControl(const QString& tc, const QString& suc, const QString& nro, const QString& letra);
// Inserts the row; throws KtError with the database's words when it is refused.
void EscribirControl(const ControlComprobante& fila);
// The report texts of a counterpart's account that is missing and of a write the database
// refused; each begins its line, the file line after it.
inline const QString kTextoCuentaInexistente = QStringLiteral("Cuenta Inexistente - CUIT : ");
inline const QString kTextoNoSePudoGrabar = QStringLiteral("Nuevo registro NO SE PUDO GRABAR, ERROR: ");
// The report line of a run stopped when asked begins so.
inline const QString kTextoDetenida = QStringLiteral("Importacion detenida por el usuario");

// A control row's amount as a total counts it: with its voucher type's sign (a credit note
// against the invoices), whether the row holds it positive (the file's) or negative (the VAT
// book's). A type the table does not hold counts as stored.
Moneda ImporteConSigno(const QString& tc, const Moneda& importe);

// What became of a voucher or a line, as the run's report, counters and control rows take it.
enum class ResultadoComprobante {
    Grabado,         // booked
    Existente,       // found booked (by the duplicate test, or by its repetition inside the write)
    Difiere,         // a line about a voucher found booked: its amounts differ from the file's
    NoRegistrado,    // not booked, and the run only compares
    LineaRechazada,  // the reader left the line out: it cannot be read whole, or its account is missing
    Rechazado,       // the voucher was read but the checks or the database refused it
    ImporteCero,     // read and not booked: it has no amount to book
    SinDesenlace,    // its road ended with no outcome (a step skipped at the error dialog)
    Aviso,           // a notice that refuses nothing
    ControlNoGrabado,// a control row the database refused
};

// The choices a run is started with (the wizard's form, or the tool's arguments).
struct OpcionesImportacion {
    TipoImportacion tipo = TipoImportacion::VentasPersonalizado;
    bool soloComparar = true;      // OptAfip(0); read again per voucher
    bool altaCuentaAuto = false;   // chkExistencia ticked
    QString ruta;                  // txtruta
    QString unegocioCombo;         // cboUnegocio's text (begins with the code)
    QString unegocioForm;          // the value the wizard's business-unit loader set
    QString ctaCompra, ctaIva, ctaPercIva, ctaPercIibb, ctaDescuentos;  // txtCuentasCpra by DataField
    bool autoPxSol = false;        // unattended hotel-system run
    bool ImpBrumas = false;        // orders mode
};

// The captions of optOpcion: the run's observaciones.
QString CaptionTipoImportacion(TipoImportacion tipo);

// The account of the first line of the ledger entry that already holds the voucher, or ""
// when there is none. The type is found however it was stored ("FC", "  FC").
QString CuentaAsientoVtas(const QString& Tco, const QString& Suc, const QString& Nro, const QString& Letra);

class MotorImportacion;

// The reader of an import kind, or nullptr when none is registered.
std::unique_ptr<LectorComprobantes> CrearLector(TipoImportacion tipo);

// How one call of ControlImportacion ended.
struct ResultadoImportacion {
    FinImportacion fin = FinImportacion::NoIniciada;
    QString NroTransmision;
    qint64 TotalLineas = 0, YaExiste = 0, NoEncontrados = 0, Altas = 0, Rechazados = 0;
    QString ArchivoInforme;
    QString mensaje;   // the refusal or stop message, when there was one
    QString RutaFinal;  // an orders run's file as named at its end (renamed or not)
};

class MotorImportacion {
public:
    explicit MotorImportacion(OpcionesImportacion opciones = {});
    ~MotorImportacion();

    OpcionesImportacion& Opciones() { return opciones_; }
    EstadoImportacion& Estado() { return estado_; }
    CpteImportado& Cpte() { return cpte_; }
    AsientoImportado& Asiento() { return asiento_; }

    // Hooks, no-ops by default.
    std::function<void(const QString& texto, bool rojo)> alMostrarEstado;  // lblStatus
    std::function<void(const QString& nroTransmision)> alMostrarControl;   // FrmControl.Cargar + show
    // Replaces the reader of a kind (tests).
    void RegistrarLector(TipoImportacion tipo, std::shared_ptr<LectorComprobantes> lector);

    // ---- the run ----
    ResultadoImportacion ControlImportacion();
    void MostrarProgresoImportacion();
    // The last progress or status text shown.
    QString TextoProgreso() const { return textoProgreso_; }
    // The run's copy of a text file in the temporary folder, byte for byte; throws KtError
    // when the file cannot be read or the copy written.
    static QString NormalizarArchivoPxSol(const QString& ruta);
    // The report's name for a server time: CUENTAS_INEXISTENTES_<yyyyMMdd>_<HHmmss>.txt.
    static QString NombreInforme(const QDateTime& momento);
    // Creates the report file exclusively in `carpeta` under NombreInforme, or with "_2",
    // "_3"... before ".txt" when that name is taken; returns its path.
    static QString CrearArchivoInforme(const QString& carpeta, const QDateTime& momento);
    // Asks the run going on to stop before its next line (the voucher being written is
    // finished); the run then ends as DetenidaPorUsuario, its register row without counts.
    // Safe from a signal handler: it only stores a lock-free flag.
    void PedirDetencion() { detencionPedida_.store(true, std::memory_order_relaxed); }
    bool EnCurso() const { return enCurso_; }
    // Whether the run is in compare-only mode now (read per voucher).
    bool SoloComparar() const { return opciones_.soloComparar; }

    // ---- run register and control rows ----
    QString ObtenerNroTransmision(bool Ventas, const QString& Tipo);
    void ActualizaTransmision(qint64 Nro, qint64 grabados, qint64 enviados);
    void GrabaControl(const QString& Cuenta, const QString& TC, const QString& Suc, const QString& Nro,
                      const QString& Letra, const QString& Fecha, const QString& Total,
                      const QString& NroTransmision, const QString& Detalle);
    QStringList CargarControl();
    // Control rows taken during a run wait in the run's queue: a voucher that is booked
    // writes them inside its own write transaction, and the rest go in groups of this many
    // rows (and at the run's end). Outside a run a row is written at once.
    static constexpr int kControlesPorLote = 250;
    void GrabarControlesPendientes();

    // ---- account resolution ----
    // With `porCrear` an account that would be created is not: *porCrear says so and the
    // voucher goes on with the code it has until CrearCuentaPendiente.
    QString VerificarCuenta(QString& Cuenta, const QString& Cuit, QString& Razon, const QString& Calle,
                            const QString& TablaActiva, bool Ventas, bool altaCuentaAuto, bool& hayCtaInexistente,
                            bool* porCrear = nullptr);
    void grabarInexistentes(const QString& texto, const QString& Archivo);
    // The one writer of what became of a voucher or a line: its report line (a refusal
    // names its file line), the run's counters and flags; nothing else changes them. An
    // empty text writes no line.
    void Informar(ResultadoComprobante resultado, const QString& texto);
    // A line the reader cannot read whole: reported "Linea N con formato incorrecto (motivo)"
    // (or `lineaInforme` when the file's kind words it its own way) and left out, its control
    // row with what identity was read saying why.
    void RechazarLectura(const QString& motivo, const QString& lineaInforme = QString());
    // The counterpart's account of the voucher read (the counter account of a cash movement),
    // found but never created yet, and the voucher's control row. False when it has none:
    // the line is refused, said in the report and the control row.
    bool ResolverCuenta();
    // The account ResolverCuenta left to create, created now that the voucher passed its
    // checks; false (the voucher refused) when it cannot be.
    bool CrearCuentaPendiente();
    // The counter account of a cash movement: the description's words, the site's own mapping
    // (MA_CUENTASADIC.OBSERVACIONES), the built-in hotel table, else "511".
    QString ContrapartidaCaja(const QString& descripcion, const QString& cuentaHotel, bool* esEcheq = nullptr,
                              QString* nroEcheq = nullptr, bool* sinMapeo = nullptr);
    // Create the account (both rows in one write transaction, the next code when one is
    // taken); false when nothing was created, Cuenta then unchanged.
    // With `soloCodigoDado` only the code Cuenta names is taken (a generic document's account).
    bool AltaCliente(const QString& nombre, const QString& Cuit, QString& Cuenta, const QString& Calle,
                     bool soloCodigoDado = false);
    bool AltaProveedor(const QString& nombre, const QString& Cuit, QString& Cuenta, QString& Calle,
                       bool ObtenerDatosDeAfip = false, bool soloCodigoDado = false);
    static QString obtenerCodigoProvincia(const QString& nombreProv);

    // ---- per-voucher steps ----
    // The read loop's work on one line (the record's line is Estado().Linea), up to the
    // voucher's account: the reader, then a refusal's report line and control row, or the
    // counterpart's account and the voucher's control row. True when the voucher is ready
    // for the duplicate test. `mas` gives the lines after it, for a reader that joins two.
    bool LeerLinea(LectorComprobantes& lector, const QString& linea, FuenteLineas* mas = nullptr);
    // The duplicate test: Omitir for a voucher the ledger holds (reported), Continuar for one
    // it does not. A compare-only run then checks the entry and lists the voucher with
    // InformarNoRegistrado.
    ResultadoExistencia ControlarExistencia();
    void InformarNoRegistrado();
    // Whether the current voucher already stands in the ledger (what ControlarExistencia
    // tests, and the write repeats inside its transaction): it reads the record and the
    // ledger and changes nothing of the run.
    bool BuscarComprobanteRegistrado(ComprobanteRegistrado& hallado);
    // What the run says of a voucher found booked: counted, its amounts compared with the
    // file's in the report, a cash movement's control row marked.
    void InformarRegistrado(const ComprobanteRegistrado& hallado);
    // Why the voucher's purchase header cannot go on its account ("" when it can): the
    // account (the sundry suppliers') holds a voucher of the key from another supplier, in
    // the ledger or, in a compare-only run, among the vouchers it listed missing.
    // *existe: the ledger holds a header of the key on the account.
    QString MotivoCabeceraAjena(bool* existe = nullptr);
    // Why a voucher numbered from its type's series cannot take a number ("" when it can:
    // the series' branch, number and letter then given back).
    QString MotivoSinSerie(QString* suc = nullptr, QString* nro = nullptr, QString* letra = nullptr);
    // The voucher's entry, step by step: its dates, period and register; its lines by the
    // type's sides; the rounding line; the checks every kind passes. A refusal or a zero
    // amount leaves it without lines, said in the report and the control row.
    void ArmarAsiento();
    void prepararAsiento();
    bool agregarLineas(const std::optional<struct TipoComprobante>& clase, const QString& primero, const QString& resto);
    bool cuadrarAsiento(const QString& primero);
    void verificarAsiento();
    // The counter account the entry takes: the voucher's own, else its account's imputation
    // (MA_CUENTASADIC), else the run's default.
    QString ContrapartidaDelComprobante();
    void AgregarLineaAsiento(const QString& CuentaLinea, const QString& DebeHaber, const Moneda& ImporteLinea);
    // Leaves the voucher out of the books: its lines dropped, the report line and its control
    // row saying why.
    void RechazarAsiento(const QString& motivo);
    // A refused line's control-row message: "ERROR Linea N: " and the reason.
    QString MensajeRechazo(const QString& motivo) const;
    // The control row of the voucher being read takes `mensaje`: the reader's row, waiting or
    // written, or a new one when the reader wrote none. One row per voucher.
    void MarcarControlDelComprobante(const QString& mensaje);
    // The Detalle an entry line stores for a voucher's Razon (what a booked test compares).
    static QString DetalleAsiento(const QString& Razon);
    // A cash movement's: its description, or the account's own description when it has none.
    static QString DetalleMovimiento(const QString& descripcion, const QString& cuenta);
    // How many cash movements with these values (the counter account's line; `devolucion`
    // a refund, credited there) stand in the ledger.
    // A cash movement's detail as movements are told apart by it: case and runs of blanks folded.
    static QString DetalleComparable(const QString& detalle);
    // A foreign movement (`moneda`, `cotizacion`) is found in its currency or in pesos.
    static qint64 MovimientosRegistrados(const QString& cuenta, const QDate& fecha, const QString& detalle,
                                         const QString& tc, const Moneda& importe, const QString& reserva,
                                         bool devolucion, const QString& moneda = QString(),
                                         const Moneda& cotizacion = Moneda());
    void GrabarComprobante();

    // ---- end of run ----
    void GrabaControlSistema(const QString& NroTransmision, const QString& LIVA);
    void InformarEstadisticaImportacion();

private:
    OpcionesImportacion opciones_;
    EstadoImportacion estado_;
    CpteImportado cpte_;
    AsientoImportado asiento_;
    QList<std::shared_ptr<LectorComprobantes>> lectoresPropios_;
    QList<TipoImportacion> tiposPropios_;
    bool enCurso_ = false;
    std::atomic<bool> detencionPedida_{false};
    // "Finalizado", or with how many lines and vouchers were refused.
    QString TextoFinal() const;
    // The run, one function per step (MotorImportacion.cpp). A step that ends the run
    // answers how; nullopt (or true) goes on to the next.
    using Paso = std::function<Desenlace(const std::function<void()>&)>;
    FinImportacion correr(QString& mensaje);
    void reiniciarRun();
    FinImportacion importarPedidos(const Paso& paso, QString& mensaje);
    std::optional<FinImportacion> elegirLector(QString& mensaje);
    std::optional<FinImportacion> prepararArchivo(const Paso& paso, QString& mensaje);
    std::optional<FinImportacion> verificarArchivo(const Paso& paso, QString& mensaje);
    std::optional<FinImportacion> verificarCuentasPorOmision(QString& mensaje);
    bool abrirTransmision(const Paso& paso);
    bool contarLineas(const Paso& paso, bool& ultimaSinFin);
    std::optional<FinImportacion> leerArchivo(const Paso& paso, QString& mensaje, bool ultimaSinFin);
    FinImportacion terminarDetenida(const Paso& paso, QString& mensaje);
    FinImportacion terminarDesatendido(const Paso& paso);
    FinImportacion terminarInteractivo(const Paso& paso);
    void mostrarEstado(const QString& texto);
    void borrarCopias();
    std::shared_ptr<LectorComprobantes> lector_;
    QStringList copias_;          // work copies the run made, deleted at its end
    QString textoProgreso_;
    QString rutaFinal_;  // the orders file's name at the run's end
    QString ultimoEstadoMostrado_;
    qint64 ultimoMostradoMs_ = -1;
    bool rojo_ = false;
    QString ultimoMotivo_;         // the last refusal's text, without its file line
    bool cuentaPorCrear_ = false;  // ResolverCuenta left the voucher's account to create
    bool contrapartidaSinMapeo_ = false;  // a cash movement's counter account is the fallback
    // The run's steps for one record read (MotorImportacion.cpp); false when the run ends.
    // A reading taken into the record: a refusal reported, a voucher ready for its account.
    bool tomarLectura(LecturaComprobante& lectura);
    bool procesarLectura(LecturaComprobante& lectura, const Paso& paso);
    // What the run's reader may know of it.
    ContextoLectura contextoLectura() const;
    // The voucher write, one function per step (GrabarComprobante.cpp): the header's document
    // completed (true: the voucher has an electronic row), then in one transaction the test
    // repeated, the series' number, the entry number, the lines, the header, the series
    // moved on with the control rows and audit row; a refusal said after the rollback.
    struct EscrituraComprobante {
        bool escrito = false;
        bool dejado = false;  // found booked under the write lock: written by another run meanwhile
        ComprobanteRegistrado registrado;
        QString descripcion;  // the refusal's
        qint64 marcaNumeros = -1;
    };
    bool completarDocumento();
    EscrituraComprobante escribirComprobante(bool electronico);
    void tomarNumeroDeSerie();
    void numerarControles();
    void escribirLineas();
    void escribirCabecera(bool electronico);
    void escribirElectronico();
    void cerrarComprobante();
    void rechazarEscritura(const QString& descripcion);
    // The voucher write's statements, prepared once per connection (GrabarComprobante.cpp).
    std::shared_ptr<struct SentenciasPreparadas> preparadas_;
    // Control rows not written yet (RegistroTransmisiones.cpp), each the statement's values;
    // those from controlesDeLinea_ on belong to the line being read.
    QList<ControlComprobante> controlesPendientes_;
    qsizetype controlesDeLinea_ = 0;
    // The control row of a voucher: its amount with the voucher's sign, the message its
    // amount and the run's mode give it. Throws KtError when the run number is no number.
    ControlComprobante filaControl(const QString& Cuenta, const QString& TC, const QString& Suc, const QString& Nro,
                                   const QString& Letra, const QString& Fecha, const Moneda& Total,
                                   const QString& NroTransmision, const QString& Detalle) const;
    // The control row of the voucher read (cpte_), waiting with the others.
    void GrabaControlDelComprobante(const QString& Detalle);
    // Rows from `desdeAlta` on that still say kControlSoloArchivo are written as booked.
    void escribirControles(qsizetype desdeAlta = -1);
    // The run's report, open for the whole run (ResolucionCuentas.cpp).
    QFile informe_;
    QString rutaInforme_;  // informe_'s path (a file opened by descriptor keeps no name)
    void cerrarInforme() { informe_.close(); }
    // The audit rows' server time, read once per run.
    RelojServidor relojAuditoria_;
    // The duplicate test did not find the current voucher: it counts as not found once its
    // outcome is known, unless that is ImporteCero or Existente (Informar).
    bool sinHallarEnControl_ = false;
    // A compare-only run's own vouchers of the current one's key (EstadoImportacion::Previstos).
    QList<EstadoImportacion::ComprobantePrevisto> PrevistosDelComprobante() const;
    // The compare-only run's duplicate test against its own vouchers; the voucher listed missing kept.
    bool PrevistoEnLaCorrida(ComprobanteRegistrado& hallado) const;
    void RecordarPrevisto();
    // A voucher's road begins and ends (procesarLectura, LeerLinea).
    void empezarComprobante();
    void terminarComprobante();
    // What other connections had committed when the duplicate test of the current voucher
    // began (-1 unknown): unchanged under the write lock, that test's answer still holds.
    qint64 marcaAntesDelControl_ = -1;
    // The entry numbers this run booked, by month, period and register, while no other
    // connection commits (marcaNumeros_, as marcaAntesDelControl_): the next number follows
    // the last one unless a cost-centre entry (techo, their highest) may hold it.
    struct NumeroTomado {
        qint32 ultimo = 0;
        qint64 techo = 0;
    };
    QHash<QString, NumeroTomado> numerosTomados_;
    qint64 marcaNumeros_ = -1;
    qint32 NumeroDelAsiento(qint64 marca);
    void RecordarNumero(qint64 marca);
};

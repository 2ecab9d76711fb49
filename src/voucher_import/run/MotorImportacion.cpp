// The import run: one file of one import kind booked as one numbered run, its progress
// line and the preparation of the file it reads.
#include "voucher_import/run/MotorImportacion.h"

#include "data/DB_Dll.h"
#include "data/GlobalesProceso.h"
#include "data/ModGeneral.h"
#include "data/PasoConTratamiento.h"
#include "data/SentenciaParametros.h"
#include "masterdata/KT_ImportacionMaestros.h"
#include "masterdata/ModDocumentos.h"
#include "platform/core/KtError.h"
#include "platform/os/SafeFile.h"
#include "platform/text/LineReader.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/PendingEvents.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/Configuracion.h"
#include "startup/ModConsultas.h"
#include "startup/Globales.h"
#include "voucher_import/record/TiposComprobante.h"
#include "voucher_import/orders/ImportacionPedidos.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

const QString kFormatoIncorrecto = QStringLiteral("El archivo seleccionado no tiene el formato correcto.");

// A missing input file, or one that cannot be read (a FIFO or a device is refused, never
// waited on) with why.
KtError ErrorDeApertura(const QString& ruta, const QString& porque, const QString& rutina)
{
    if (!QFileInfo::exists(ruta))
        return KtError(53, QStringLiteral("No se encontro el archivo: ") + ruta, rutina);
    return KtError(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + ruta + QStringLiteral(" (") + porque
                           + QLatin1Char(')'),
                   rutina);
}

// The work file as a stream of lines (platform::LineReader: bounded lines, every line end).
class LectorLineas {
public:
    void abrir(const QString& ruta)
    {
        if (!lector_.open(ruta))
            throw ErrorDeApertura(ruta, lector_.errorString(), QStringLiteral("ControlImportacion"));
    }
    bool fin() { return !devuelta_ && lector_.atEnd(); }
    // The line read last goes back: the next leer() answers it again.
    void devolver(const QString& linea, bool largo = false) { devuelta_ = std::make_pair(linea, largo); }
    // The next line; *largo tells a line over the limit (handed back empty).
    QString leer(bool* largo = nullptr)
    {
        if (largo)
            *largo = false;
        if (devuelta_) {
            const auto [t, l] = *devuelta_;
            devuelta_.reset();
            if (largo)
                *largo = l;
            return t;
        }
        platform::LineReader::Line l;
        if (!lector_.next(l))
            throw KtError(62, QStringLiteral("Fin de archivo inesperado"), QStringLiteral("ControlImportacion"));
        if (largo)
            *largo = l.tooLong;
        sinFin_ = !l.ended;
        return l.text;
    }
    // Whether the line read last is the file's last and has no line end.
    bool ultimaSinFin() { return sinFin_ && fin(); }
    bool huboInvalidas() const { return lector_.sawInvalid(); }
    void cerrar() { lector_.close(); }

private:
    platform::LineReader lector_;
    std::optional<std::pair<QString, bool>> devuelta_;
    bool sinFin_ = false;
};

// The lines after a record's first, for a reader that joins two: counted as the file's.
class LineasSiguientes : public FuenteLineas {
public:
    LineasSiguientes(LectorLineas& l, qint64& fisica) : l_(l), fisica_(fisica) {}
    bool siguiente(QString& linea) override
    {
        if (l_.fin())
            return false;
        bool largo = false;
        ultima_ = l_.leer(&largo);
        largo_ = largo;
        ++fisica_;
        if (largo) {
            devolver();
            return false;
        }
        linea = ultima_;
        return true;
    }
    void devolver() override
    {
        l_.devolver(ultima_, largo_);
        --fisica_;
    }

private:
    LectorLineas& l_;
    qint64& fisica_;
    QString ultima_;
    bool largo_ = false;
};

// Fields of a line at its widest reading (TAB or "|"), counted without splitting.
qsizetype CantidadCampos(const QString& linea)
{
    return std::max(linea.count(QLatin1Char('\t')), linea.count(QLatin1Char('|'))) + 1;
}

// The sheet a workbook or CSV file is converted from.
QString HojaDeTipo(TipoImportacion tipo)
{
    if (EsArca(tipo))
        return QStringLiteral("Sheet1$");
    if (tipo == TipoImportacion::PxSolVentas)
        return QStringLiteral("Comprobantes de Venta$");
    return QStringLiteral("Datos$");
}

// The reconciliation source of a run's kind.
QString FuenteConciliacion(TipoImportacion tipo)
{
    switch (tipo) {
    case TipoImportacion::VentasPersonalizado: return QStringLiteral("V_MV_CPTE");
    case TipoImportacion::ComprasPersonalizado: return QStringLiteral("C_MV_CPTE");
    case TipoImportacion::ArcaRecibidos: return QStringLiteral("LibroIvaCompras");
    case TipoImportacion::ArcaEmitidos:
    case TipoImportacion::PxSolVentas: return QStringLiteral("LibroIvaVentas");
    case TipoImportacion::PxSolCaja: return QStringLiteral("mv_asientos");
    case TipoImportacion::Pedidos: break;
    }
    return QString();
}

// The progress line's text while a voucher is read.
QString TextoProcesando(TipoImportacion tipo, const CpteImportado& c)
{
    QString t = QStringLiteral("Procesando...") + c.FechaTexto() + QLatin1Char(' ') + c.Cuit;
    if (EsArca(tipo))
        t += QLatin1Char(' ') + c.TC + QLatin1Char(' ') + c.Suc + c.Nro + c.Letra;
    return t;
}

}  // namespace

QString CaptionTipoImportacion(TipoImportacion tipo)
{
    switch (tipo) {
    case TipoImportacion::VentasPersonalizado: return QStringLiteral("Archivo de Ventas personalizado");
    case TipoImportacion::ComprasPersonalizado: return QStringLiteral("Archivo de Compras personalizado");
    case TipoImportacion::ArcaRecibidos: return QStringLiteral("Compras ARCA Mis Comprobantes Recibidos");
    case TipoImportacion::ArcaEmitidos: return QStringLiteral("Ventas ARCA Mis Comprobantes Emitidos");
    case TipoImportacion::PxSolVentas: return QStringLiteral("Ventas PXSol - Sistema de Reservas Hoteleras");
    case TipoImportacion::PxSolCaja: return QStringLiteral("Caja PXSol - Sistema de Reservas Hoteleras");
    case TipoImportacion::Pedidos: return QStringLiteral("Importar Pedidos y Remitos - LAS BRUMAS");
    }
    return QString();
}

QString MotorImportacion::TextoFinal() const
{
    const qint64 rechazados = estado_.Rechazados + estado_.LineasRechazadas;
    return rechazados > 0 ? QStringLiteral("Finalizado con %1 rechazados").arg(rechazados) : QStringLiteral("Finalizado");
}

MotorImportacion::MotorImportacion(OpcionesImportacion opciones) : opciones_(std::move(opciones)) {}

MotorImportacion::~MotorImportacion() = default;

void MotorImportacion::RegistrarLector(TipoImportacion tipo, std::shared_ptr<LectorComprobantes> lector)
{
    const int i = tiposPropios_.indexOf(tipo);
    if (i >= 0) {
        lectoresPropios_[i] = std::move(lector);
    } else {
        tiposPropios_.append(tipo);
        lectoresPropios_.append(std::move(lector));
    }
}

QString MotorImportacion::NormalizarArchivoPxSol(const QString& ruta)
{
    QFile origen(ruta);
    QString porque;
    if (!platform::openRegularFile(origen, &porque))
        throw ErrorDeApertura(ruta, porque, QStringLiteral("NormalizarArchivoPxSol"));
    const QString base = LibSistema::CarpetaTemporal() + QStringLiteral("QVR_PXSOL_")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // Opened through its descriptor: the QFile does not keep the name.
    QFile destino;
    const QString copia = platform::createUnique(destino, base, QStringLiteral(".txt"));
    if (copia.isEmpty())
        throw KtError(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + base + QStringLiteral(".txt"),
                      QStringLiteral("NormalizarArchivoPxSol"));
    // The bytes as they are: the run reads the copy as it would read the file (line ends and
    // encodings are platform::LineReader's), and the file may change or go meanwhile.
    const bool ok = platform::copyRest(origen, destino);
    destino.close();
    if (!ok) {
        QFile::remove(copia);
        throw KtError(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + copia, QStringLiteral("NormalizarArchivoPxSol"));
    }
    return copia;
}

QString MotorImportacion::NombreInforme(const QDateTime& m)
{
    // Zero-padded, year first: the reports of a folder list in the order of their runs.
    return QStringLiteral("CUENTAS_INEXISTENTES_") + m.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".txt");
}

QString MotorImportacion::CrearArchivoInforme(const QString& carpeta, const QDateTime& momento)
{
    const QString nombre = NombreInforme(momento);
    const QString base = LibFunciones::AgregarBarra(carpeta) + nombre.chopped(4);
    QFile f;
    const QString ruta = platform::createUnique(f, base, QStringLiteral(".txt"));
    if (ruta.isEmpty())
        throw KtError(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + base, QStringLiteral("ControlImportacion"));
    f.close();
    return ruta;
}

void MotorImportacion::mostrarEstado(const QString& texto)
{
    textoProgreso_ = texto;
    ultimoEstadoMostrado_ = estado_.TextoEstado;
    if (alMostrarEstado)
        alMostrarEstado(texto, rojo_);
    else
        platform::ui().progressShow({texto});
}

void MotorImportacion::MostrarProgresoImportacion()
{
    const EstadoImportacion& e = estado_;
    // Shown for every line: built in one buffer.
    QString t;
    t.reserve(96 + e.TextoEstado.size());
    // Until the count pass ends the total is not known: the count alone.
    t.append(QLatin1String("Procesando...")).append(QString::number(e.Linea));
    if (e.TotalLineas > 0)
        t.append(QLatin1String(" de ")).append(QString::number(e.TotalLineas));
    t.append(QLatin1String(" No encontrados: "))
        .append(QString::number(e.NoEncontrados)).append(QLatin1String(" Ya existe: ")).append(QString::number(e.YaExiste));
    if (!(EsArca(e.Tipo) && SoloComparar()))
        t.append(QLatin1String(" Altas: ")).append(QString::number(e.Altas));
    t.append(QLatin1Char(' ')).append(e.TextoEstado);
    textoProgreso_ = t;
    if (alMostrarEstado) {
        alMostrarEstado(t, rojo_);
        return;
    }
    // Without a label the progress window is refreshed a few times a second, and at once
    // when the status text changes.
    static QElapsedTimer reloj;
    if (!reloj.isValid())
        reloj.start();
    const qint64 ahora = reloj.elapsed();
    if (ultimoMostradoMs_ < 0 || ahora - ultimoMostradoMs_ >= 250 || e.TextoEstado != ultimoEstadoMostrado_) {
        ultimoMostradoMs_ = ahora;
        mostrarEstado(t);
    }
}

void MotorImportacion::borrarCopias()
{
    for (const QString& c : std::as_const(copias_))
        if (c.compare(opciones_.ruta.trimmed(), Qt::CaseInsensitive) != 0)
            QFile::remove(c);
    copias_.clear();
}

ResultadoImportacion MotorImportacion::ControlImportacion()
{
    ResultadoImportacion r;
    if (enCurso_) {
        r.fin = FinImportacion::EnCurso;
        r.mensaje = QStringLiteral("Ya hay una importacion en curso.");
        return r;
    }
    enCurso_ = true;
    detencionPedida_ = false;
    numerosTomados_.clear();
    marcaNumeros_ = -1;
    struct AlSalir {
        MotorImportacion* m;
        ~AlSalir()
        {
            // What a run that ended early leaves of its control rows and report.
            try {
                m->GrabarControlesPendientes();
            } catch (...) {
            }
            m->cerrarInforme();
            m->borrarCopias();
            m->lector_.reset();
            m->enCurso_ = false;
        }
    } alSalir{this};
    const CacheDeImportacion cache(gDB().gCnn);

    r.fin = correr(r.mensaje);
    r.NroTransmision = estado_.NroTransmision;
    r.TotalLineas = estado_.TotalLineas;
    r.YaExiste = estado_.YaExiste;
    r.NoEncontrados = estado_.NoEncontrados;
    r.Altas = estado_.Altas;
    // Both count as refused for the caller: a line left out and a voucher not written.
    r.Rechazados = estado_.Rechazados + estado_.LineasRechazadas;
    r.ArchivoInforme = estado_.ArchivoInforme;
    r.RutaFinal = rutaFinal_;
    return r;
}

FinImportacion MotorImportacion::correr(QString& mensaje)
{
    const auto tratar = [&](const KtError& e, int botones, const QString& rutina) {
        const int respuesta = LibFunciones::DialogoError(e, botones, rutina);
        // An end by error says which.
        if (respuesta != platform::vbRetry && respuesta != platform::vbIgnore)
            mensaje = e.description;
        return respuesta;
    };
    const int botones = platform::vbAbortRetryIgnore | platform::vbCritical;
    // One step of the run under its error handler.
    const Paso paso = [&](const std::function<void()>& f) { return EjecutarPasoCon(tratar, QString(), botones, f); };

    reiniciarRun();
    // 1. Orders mode: that import is the whole run.
    if (opciones_.ImpBrumas)
        return importarPedidos(paso, mensaje);
    if (const auto fin = elegirLector(mensaje))
        return *fin;

    // Until the run number is taken an error ends the run whatever the answer: there is
    // nothing yet to go on with. A report left empty by such an end is removed.
    bool informeVacioSiCorta = true;
    struct InformeVacio {
        EstadoImportacion& e;
        bool& activo;
        ~InformeVacio()
        {
            if (activo && !e.ArchivoInforme.isEmpty() && QFileInfo(e.ArchivoInforme).size() == 0)
                QFile::remove(e.ArchivoInforme);
        }
    } informeVacio{estado_, informeVacioSiCorta};
    if (const auto fin = prepararArchivo(paso, mensaje))
        return *fin;
    if (const auto fin = verificarArchivo(paso, mensaje))
        return *fin;
    if (const auto fin = verificarCuentasPorOmision(mensaje))
        return *fin;
    if (!abrirTransmision(paso))
        return FinImportacion::Abortada;
    informeVacioSiCorta = false;

    // 10. The status label turns red.
    rojo_ = true;
    if (alMostrarEstado)
        alMostrarEstado(textoProgreso_, rojo_);
    bool ultimaSinFin = false;
    if (!contarLineas(paso, ultimaSinFin))
        return FinImportacion::Abortada;
    if (const auto fin = leerArchivo(paso, mensaje, ultimaSinFin))
        return *fin;
    if (paso([&] { GrabarControlesPendientes(); }) == Desenlace::Abandonado)
        return FinImportacion::Abortada;
    if (detencionPedida_)
        return terminarDetenida(paso, mensaje);
    mostrarEstado(textoProgreso_);
    borrarCopias();

    // 14. Statistics of a hotel-system run.
    if (EsPxSol(estado_.Tipo) && paso([&] { InformarEstadisticaImportacion(); }) == Desenlace::Abandonado)
        return FinImportacion::Abortada;
    return opciones_.autoPxSol ? terminarDesatendido(paso) : terminarInteractivo(paso);
}

void MotorImportacion::reiniciarRun()
{
    // The run's state starts afresh; the business unit is the form's and carries over.
    const QString unidad = estado_.UnidadNegocio;
    estado_ = EstadoImportacion();
    estado_.UnidadNegocio = unidad;
    cpte_ = CpteImportado();
    asiento_.Reiniciar();
    ultimoMostradoMs_ = -1;
    rutaFinal_.clear();
    controlesPendientes_.clear();
    controlesDeLinea_ = 0;
    cerrarInforme();
    relojAuditoria_.reiniciar();
}

FinImportacion MotorImportacion::importarPedidos(const Paso& paso, QString& mensaje)
{
    ImportacionPedidos pedidos(opciones_.ruta, detencionPedida_);
    pedidos.alMostrarProgreso = [this](const QString& t) {
        textoProgreso_ = t;
        if (alMostrarEstado)
            alMostrarEstado(t, false);
        else
            platform::ui().progressShow({t});
    };
    // Each order's outcome goes to the run's report, as a voucher's does; a run that read no
    // order leaves none.
    if (paso([&] { estado_.ArchivoInforme = CrearArchivoInforme(CarpetaInformes(), FechaServidor()); })
        != Desenlace::Hecho)
        return FinImportacion::Abortada;
    pedidos.alInformar = [this](const QString& t) { grabarInexistentes(t, estado_.ArchivoInforme); };
    ImportacionPedidos::Resultado p;
    const Desenlace d = paso([&] { p = pedidos.ImportarNotasPedidos(); });
    cerrarInforme();
    if (QFileInfo(estado_.ArchivoInforme).size() == 0) {
        QFile::remove(estado_.ArchivoInforme);
        estado_.ArchivoInforme.clear();
    }
    rutaFinal_ = p.rutaFinal;
    // The orders run's counts are the run's.
    estado_.NroTransmision = p.NroTransmision;
    estado_.TotalLineas = p.Filas;
    estado_.Altas = p.Grabados;
    estado_.YaExiste = p.YaGrabados;
    estado_.Rechazados = p.Rechazados;
    mensaje = p.mensaje;
    if (d != Desenlace::Hecho)
        return FinImportacion::Abortada;
    switch (p.fin) {
    case ImportacionPedidos::Fin::NoImportado: return FinImportacion::RechazadaEnControl;
    case ImportacionPedidos::Fin::Detenida: return FinImportacion::DetenidaPorUsuario;
    case ImportacionPedidos::Fin::Finalizada: break;
    }
    return FinImportacion::Finalizada;
}

std::optional<FinImportacion> MotorImportacion::elegirLector(QString& mensaje)
{
    using platform::ui;
    // 2. Business unit.
    if (!opciones_.unegocioForm.trimmed().isEmpty())
        estado_.UnidadNegocio = opciones_.unegocioForm;
    if (!opciones_.unegocioCombo.trimmed().isEmpty())
        estado_.UnidadNegocio = LibFunciones::AlinearCodigo(opciones_.unegocioCombo.left(4), 4);
    if (estado_.UnidadNegocio.trimmed().isEmpty())
        estado_.UnidadNegocio = gUnidadNegocio.trimmed().isEmpty() ? QStringLiteral("   1") : gUnidadNegocio;

    // 3.
    estado_.AltaCuentaAuto = opciones_.altaCuentaAuto;

    // 4. Path.
    if (opciones_.ruta.trimmed().isEmpty()) {
        mensaje = QStringLiteral("Debe seleccionar un archivo a importar");
        ui().messageBox(mensaje, platform::vbInformation, QStringLiteral("Aviso"));
        return FinImportacion::RechazadaEnControl;
    }

    // The kind's reader; a kind without one is refused before anything is written.
    const TipoImportacion tipo = opciones_.tipo;
    lector_.reset();
    if (const qsizetype i = tiposPropios_.indexOf(tipo); i >= 0)
        lector_ = lectoresPropios_[i];
    else
        lector_ = std::shared_ptr<LectorComprobantes>(CrearLector(tipo));
    if (!lector_) {
        mensaje = QStringLiteral("No hay lector para el tipo de importacion %1").arg(NumeroDeTipo(tipo));
        const QString caption = CaptionTipoImportacion(tipo);
        if (!caption.isEmpty())
            mensaje += QStringLiteral(" (") + caption + QStringLiteral(")");
        ui().messageBox(mensaje, platform::vbCritical, QStringLiteral("Atencion"));
        return FinImportacion::RechazadaEnControl;
    }
    return std::nullopt;
}

std::optional<FinImportacion> MotorImportacion::prepararArchivo(const Paso& paso, QString& mensaje)
{
    const QString ruta = opciones_.ruta.trimmed();
    const TipoImportacion tipo = opciones_.tipo;
    // 5. Batch stamp and files.
    gProcesoLote = FechaHoraCompacta();
    estado_.ArchivoTrabajo = ruta;
    if (paso([&] { estado_.ArchivoInforme = CrearArchivoInforme(CarpetaInformes(), FechaServidor()); })
        != Desenlace::Hecho)
        return FinImportacion::Abortada;

    // 6. Kind.
    estado_.Tipo = tipo;
    const bool pxSol = EsPxSol(tipo);
    lector_->reiniciar();

    // 7. File preparation.
    if (pxSol || ruta.right(4).compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0) {
        if (paso([&] {
                try {
                    estado_.ArchivoTrabajo = NormalizarArchivoPxSol(ruta);
                } catch (KtError& e) {
                    // A custom text file is copied the same way: its error is the run's own.
                    if (!pxSol)
                        e.routine = e.source = QStringLiteral("ControlImportacion");
                    throw;
                }
                copias_ << estado_.ArchivoTrabajo;
            }) != Desenlace::Hecho)
            return FinImportacion::Abortada;
    }
    if (ruta.contains(QLatin1String(".xls"), Qt::CaseInsensitive)
        || ruta.contains(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        // A stop asked while the workbook's reader runs ends that wait and the run: nothing
        // was written yet.
        bool detenida = false;
        if (paso([&] {
                QString convertido = ruta;
                try {
                    ConvertirArchivoATexto(convertido,
                                           HojaDeTipo(tipo),
                                           [this] { return detencionPedida_.load(std::memory_order_relaxed); });
                } catch (const KtError& e) {
                    if (e.number != kErrConversionDetenida)
                        throw;
                    detenida = true;
                    return;
                }
                if (convertido != ruta) {
                    copias_ << convertido;
                    estado_.ArchivoTrabajo = convertido;
                    estado_.LineasPrevias = FilasAntesDelTrabajo(ruta);
                }
            }) != Desenlace::Hecho)
            return FinImportacion::Abortada;
        if (detenida) {
            mensaje = QStringLiteral("Importacion detenida por el usuario durante la lectura del libro; no se importo nada");
            return FinImportacion::DetenidaPorUsuario;
        }
    }
    return std::nullopt;
}

std::optional<FinImportacion> MotorImportacion::verificarArchivo(const Paso& paso, QString& mensaje)
{
    using platform::ui;
    // The reader looks at the first data line before anything is written.
    bool formatoOk = true, vacio = false;
    QString propio;
    if (paso([&] {
            LectorLineas l;
            l.abrir(estado_.ArchivoTrabajo);
            if (l.fin()) {
                vacio = true;
                return;
            }
            // The whole file is looked at: a NUL byte or a sequence its encoding does not
            // allow anywhere (a binary file, a text saved in another encoding) refuses it.
            QString primera;
            while (!l.fin()) {
                bool largo = false;
                const QString linea = l.leer(&largo);
                if (primera.trimmed().isEmpty() && !largo)
                    primera = linea;
                if (l.huboInvalidas())
                    break;
            }
            if (l.huboInvalidas())
                formatoOk = false;
            else if (!primera.trimmed().isEmpty())
                formatoOk = lector_->verificarFormato(primera, contextoLectura(), &propio);
        }) != Desenlace::Hecho)
        return FinImportacion::Abortada;
    // Nothing to read is no error to retry or skip: it is said, and nothing is written.
    if (vacio) {
        mensaje = QStringLiteral("El archivo esta vacio");
        ui().messageBox(mensaje, platform::vbExclamation, QStringLiteral("Aviso"));
        return FinImportacion::RechazadaEnControl;
    }
    if (!formatoOk) {
        mensaje = propio.isEmpty() ? kFormatoIncorrecto : propio;
        ui().messageBox(mensaje, platform::vbExclamation, QStringLiteral("Aviso"));
        return FinImportacion::RechazadaEnControl;
    }
    if (const QString aviso = lector_->avisoDelArchivo(); !aviso.isEmpty())
        paso([&] { Informar(ResultadoComprobante::Aviso, aviso); });
    return std::nullopt;
}

std::optional<FinImportacion> MotorImportacion::verificarCuentasPorOmision(QString& mensaje)
{
    // 9. Default accounts, checked before the run number is taken: a run refused here leaves
    // no run in the register.
    const TipoImportacion tipo = opciones_.tipo;
    estado_.TablaActiva = EsDeVentas(tipo) ? QStringLiteral("VT_CLIENTES") : QStringLiteral("VT_PROVEEDORES");
    estado_.CTA_COMPRA = opciones_.ctaCompra;
    estado_.CTA_IVA = opciones_.ctaIva;
    estado_.CTA_PERCIVA = opciones_.ctaPercIva;
    estado_.CTA_PERCIIBB = opciones_.ctaPercIibb;
    estado_.CTA_DESCUENTOS = opciones_.ctaDescuentos;
    {
        QString aux;
        estado_.CuentaProveedoresVarios = Cfg(QStringLiteral("CUENTAPROVEEDORESVARIOS"), aux, QStringLiteral("DATOS"));
        estado_.CuentaConsumidorFinal = Cfg(QStringLiteral("CUENTACONSUMIDORFINAL"), aux, QStringLiteral("DATOS")).trimmed();
    }
    const auto existe = [](const QString& cuenta) {
        return gDB().ExisteEnTabla(QStringLiteral("MA_CUENTAS"), cuenta, QStringLiteral("Codigo"), nullptr, 8, QString(),
                                   true);
    };
    const auto rechazar = [&](const QString& texto, int icono, const QString& titulo) {
        mensaje = texto;
        platform::ui().messageBox(texto, icono, titulo);
        return FinImportacion::RechazadaEnControl;
    };
    if (estado_.CTA_COMPRA.trimmed().isEmpty() || estado_.CTA_IVA.trimmed().isEmpty())
        return rechazar(QStringLiteral("Debe informar las cuentas de compras correspondientes para continuar."),
                        platform::vbInformation, QStringLiteral("Aviso"));
    if (!existe(estado_.CTA_COMPRA))
        return rechazar(QStringLiteral("No existe la cuenta de ")
                            + (EsDeVentas(tipo) ? QStringLiteral("Ventas ") : QStringLiteral(" Compras "))
                            + QStringLiteral(" por omision configurado ") + estado_.CTA_COMPRA,
                        platform::vbCritical, QStringLiteral("Atencion"));
    if (!existe(estado_.CTA_IVA))
        return rechazar(QStringLiteral("No existe la cuenta de iva ") + estado_.CTA_IVA, platform::vbCritical,
                        QStringLiteral("Atencion"));
    if (!estado_.CTA_PERCIVA.trimmed().isEmpty() && !existe(estado_.CTA_PERCIVA))
        return rechazar(QStringLiteral("No existe la cuenta percepcion ") + estado_.CTA_PERCIVA, platform::vbCritical,
                        QStringLiteral("Atencion"));
    if (!estado_.CTA_PERCIIBB.trimmed().isEmpty() && !existe(estado_.CTA_PERCIIBB))
        return rechazar(QStringLiteral("No existe la cuenta percepcion iibb ") + estado_.CTA_PERCIIBB,
                        platform::vbCritical, QStringLiteral("Atencion"));
    if (!estado_.CTA_DESCUENTOS.trimmed().isEmpty() && !existe(estado_.CTA_DESCUENTOS))
        return rechazar(QStringLiteral("No existe la cuenta de descuentos  ") + estado_.CTA_DESCUENTOS,
                        platform::vbCritical, QStringLiteral("Atencion"));
    return std::nullopt;
}

bool MotorImportacion::abrirTransmision(const Paso& paso)
{
    // 8. Run number, and control rows left under it removed.
    if (paso([&] {
            estado_.NroTransmision = ObtenerNroTransmision(EsDeVentas(opciones_.tipo), QStringLiteral("R"));
        }) != Desenlace::Hecho)
        return false;
    try {
        EjecutaSentenciaParametros(gDB(), QStringLiteral("DELETE AUX_MV_CTROL_CPTE where TRANSMISION = ?"),
                                   {estado_.NroTransmision.toLongLong()});
    } catch (const KtError&) {
        // not examined
    }
    asiento_.Reiniciar();
    return true;
}

bool MotorImportacion::contarLineas(const Paso& paso, bool& ultimaSinFin)
{
    // 11. Count pass: the lines, and how the file writes its amounts.
    estado_.Linea = estado_.LineasPrevias;
    LectorLineas l;
    if (paso([&] { l.abrir(estado_.ArchivoTrabajo); }) != Desenlace::Hecho)
        return false;
    while (!l.fin()) {
        bool largo = false;
        const QString linea = l.leer(&largo);
        if (!largo && !linea.trimmed().isEmpty())
            lector_->observarImportes(linea, estado_.Convencion);
        ++estado_.Linea;
        platform::processPendingEvents();
        estado_.TextoEstado = QStringLiteral("Contando...") + QString::number(estado_.Linea);
        MostrarProgresoImportacion();
    }
    ultimaSinFin = l.ultimaSinFin();
    estado_.TotalLineas = estado_.Linea;
    l.cerrar();
    return true;
}

std::optional<FinImportacion> MotorImportacion::leerArchivo(const Paso& paso, QString& mensaje, bool ultimaSinFin)
{
    // 12. Read loop. A record is one line, or two a hotel export broke; it is named by the
    // file line it begins on.
    estado_.Linea = 0;
    qint64 fisica = estado_.LineasPrevias;
    LectorLineas l;
    LineasSiguientes siguientes(l, fisica);
    if (paso([&] { l.abrir(estado_.ArchivoTrabajo); }) != Desenlace::Hecho)
        return FinImportacion::Abortada;
    while (!l.fin()) {
        platform::processPendingEvents();
        if (detencionPedida_)
            break;
        estado_.Linea = ++fisica;
        MostrarProgresoImportacion();
        if (controlesPendientes_.size() >= kControlesPorLote)
            GrabarControlesPendientes();
        controlesDeLinea_ = controlesPendientes_.size();
        cpte_ = CpteImportado();
        cpte_.LineaArchivo = estado_.Linea;

        QString excedida;  // why the line is too big to be read
        Desenlace d = paso([&] {
            bool largo = false;
            estado_.TextoLinea = l.leer(&largo);
            if (largo) {
                excedida = QStringLiteral("mas de %1 bytes").arg(platform::LineReader::kMaxLineBytes);
                estado_.TextoLinea.clear();
            } else if (const qsizetype n = CantidadCampos(estado_.TextoLinea); n > platform::LineReader::kMaxFields) {
                excedida = QStringLiteral("%1 campos, mas de %2").arg(n).arg(platform::LineReader::kMaxFields);
                estado_.TextoLinea.clear();
            }
        });
        if (d == Desenlace::Abandonado)
            return FinImportacion::Abortada;
        if (!excedida.isEmpty()) {
            if (paso([&] {
                    RechazarLectura(QString(), QStringLiteral("Linea %1 demasiado grande (%2), no se importo")
                                                   .arg(estado_.Linea)
                                                   .arg(excedida));
                }) == Desenlace::Abandonado)
                return FinImportacion::Abortada;
            continue;
        }
        if (d == Desenlace::Omitido || estado_.TextoLinea.trimmed().isEmpty())
            continue;

        LecturaComprobante lectura;
        ContextoLectura ctx = contextoLectura();
        ctx.linea = estado_.Linea;
        ctx.ultimaSinFin = ultimaSinFin && l.fin();
        d = paso([&] { lectura = lector_->leer(estado_.TextoLinea, siguientes, ctx); });
        if (d == Desenlace::Abandonado)
            return FinImportacion::Abortada;
        if (d == Desenlace::Omitido)
            continue;
        if (lectura.resultado == LecturaComprobante::Resultado::Detener) {
            mensaje = lectura.motivo;
            return FinImportacion::DetenidaPorLector;
        }
        if (!procesarLectura(lectura, paso))
            return FinImportacion::Abortada;
    }
    // 13. End of file: the copies go.
    l.cerrar();
    return std::nullopt;
}

FinImportacion MotorImportacion::terminarDetenida(const Paso& paso, QString& mensaje)
{
    // Stopped when asked: the run keeps what it wrote; the reconciliation of a partial file
    // would only mislead. The report says where it stopped; the register row keeps no
    // counts, as a run that did not reach its end, so a partial run never looks whole.
    borrarCopias();
    mensaje = kTextoDetenida + QStringLiteral(" despues de la linea %1 de %2").arg(estado_.Linea).arg(estado_.TotalLineas);
    paso([&] { grabarInexistentes(mensaje, estado_.ArchivoInforme); });
    estado_.TextoEstado = QStringLiteral("Detenido");
    MostrarProgresoImportacion();
    rojo_ = false;
    mostrarEstado(textoProgreso_);
    return FinImportacion::DetenidaPorUsuario;
}

FinImportacion MotorImportacion::terminarDesatendido(const Paso& paso)
{
    // 16. Unattended end. The export goes only when every voucher of it is booked or was
    // found booked: one the database refused, one only compared, one left out with a report
    // line keeps it for the next run.
    const QString ruta = opciones_.ruta.trimmed();
    if (paso([&] {
            const bool completa = estado_.Rechazados == 0 && estado_.NoEncontrados <= estado_.Altas
                                  && !estado_.hayCtaInexistenteEnRun;
            if (completa && ArchivoLegible(ruta))
                QFile::remove(ruta);
        }) == Desenlace::Abandonado)
        return FinImportacion::Abortada;
    if (paso([&] {
            GrabaControlSistema(estado_.NroTransmision, FuenteConciliacion(estado_.Tipo));
        }) == Desenlace::Abandonado)
        return FinImportacion::Abortada;
    // The register holds the counts of every run, unattended ones too.
    if (paso([&] { ActualizaTransmision(estado_.NroTransmision.toLongLong(), estado_.Altas, estado_.TotalLineas); })
        == Desenlace::Abandonado)
        return FinImportacion::Abortada;
    return FinImportacion::Finalizada;
}

FinImportacion MotorImportacion::terminarInteractivo(const Paso& paso)
{
    // 17. Interactive end.
    const auto pasoFinal = [&](auto&& f) { return paso(f) != Desenlace::Abandonado; };
    if (!pasoFinal([&] {
            mostrarEstado(QStringLiteral("Actualizando datos recepcion"));
            ActualizaTransmision(estado_.NroTransmision.toLongLong(), estado_.Altas, estado_.TotalLineas);
        }))
        return FinImportacion::Abortada;
    if (!pasoFinal([&] {
            mostrarEstado(QStringLiteral("Generando informe"));
            const QString fuente = FuenteConciliacion(estado_.Tipo);
            if (!fuente.isEmpty())
                GrabaControlSistema(estado_.NroTransmision, fuente);
        }))
        return FinImportacion::Abortada;
    if (!pasoFinal([&] {
            mostrarEstado(QStringLiteral("Finalizado"));
            estado_.TextoEstado = TextoFinal();
            MostrarProgresoImportacion();
            mostrarEstado(textoProgreso_);
        }))
        return FinImportacion::Abortada;
    if (!pasoFinal([&] {
            // Where the report stays (it outlives the run, in the data folder). The notice
            // names it, so it waits for the user; with refusals it says where to look.
            const bool conRechazos = estado_.Rechazados + estado_.LineasRechazadas > 0;
            QString aviso = TextoFinal() + QStringLiteral("\r\nInforme: ") + estado_.ArchivoInforme;
            if (conRechazos)
                aviso += QStringLiteral("\r\nEl informe y el visor de la transmision %1 dicen por que.")
                             .arg(estado_.NroTransmision);
            platform::ui().timedNotice(aviso, conRechazos ? platform::vbExclamation : 0, QStringLiteral("ATENCION"), 0);
        }))
        return FinImportacion::Abortada;
    if (!pasoFinal([&] {
            // Any difference the report holds counts, not only the last voucher's account; so
            // does any line or voucher refused.
            if (!estado_.hayCtaInexistenteEnRun && !estado_.hayDiferenciaEnRun && estado_.NoEncontrados == 0
                && estado_.ControlesRechazados == 0
                && estado_.Rechazados + estado_.LineasRechazadas == 0)
                grabarInexistentes(QStringLiteral("NO HAY DIFERENCIA   ") + cpte_.FechaTexto(), estado_.ArchivoInforme);
        }))
        return FinImportacion::Abortada;
    cerrarInforme();
    if (!pasoFinal([&] { AbrirDocumento(estado_.ArchivoInforme, true); }))
        return FinImportacion::Abortada;
    rojo_ = false;
    if (!pasoFinal([&] { mostrarEstado(textoProgreso_); }))
        return FinImportacion::Abortada;
    if (!pasoFinal([&] {
            if (alMostrarControl)
                alMostrarControl(estado_.NroTransmision);
        }))
        return FinImportacion::Abortada;
    return FinImportacion::Finalizada;
}

ContextoLectura MotorImportacion::contextoLectura() const
{
    ContextoLectura ctx;
    ctx.tipo = opciones_.tipo;
    ctx.convencion = estado_.Convencion;
    ctx.conDescuento = !opciones_.ctaDescuentos.trimmed().isEmpty() || !estado_.CTA_DESCUENTOS.trimmed().isEmpty();
    ctx.rutaTrabajo = estado_.ArchivoTrabajo;
    return ctx;
}

bool MotorImportacion::tomarLectura(LecturaComprobante& lectura)
{
    using R = LecturaComprobante::Resultado;
    if (lectura.resultado == R::NoEsComprobante || lectura.resultado == R::Detener)
        return false;
    cpte_ = std::move(lectura.cpte);
    cpte_.LineaArchivo = estado_.Linea;
    // A document is looked up, created and booked by its digits, however the file writes it.
    cpte_.Cuit = DocumentoNormalizado(cpte_.Cuit);
    if (lectura.resultado == R::Rechazo) {
        RechazarLectura(lectura.motivo, lectura.lineaInforme);
        return false;
    }
    // A negative total is what the voucher's type says it is: its credit note, or refused.
    if (estado_.Tipo != TipoImportacion::PxSolCaja)
        if (const QString motivo = TomarSigno(cpte_, EsDeVentas(estado_.Tipo)); !motivo.isEmpty()) {
            RechazarLectura(motivo, QStringLiteral("Linea %1: %2, no se importo").arg(estado_.Linea).arg(motivo));
            return false;
        }
    estado_.TextoEstado = TextoProcesando(estado_.Tipo, cpte_);
    MostrarProgresoImportacion();
    if (!lectura.aviso.isEmpty())
        Informar(ResultadoComprobante::Aviso,
                 QStringLiteral("Linea %1: ").arg(estado_.Linea) + lectura.aviso + QLatin1Char(',') + cpte_.TC
                     + QLatin1Char(',') + cpte_.Suc + cpte_.Nro + cpte_.Letra + QLatin1Char(',') + cpte_.FechaTexto());
    return true;
}

bool MotorImportacion::LeerLinea(LectorComprobantes& lector, const QString& linea, FuenteLineas* mas)
{
    struct SinMas : FuenteLineas {
        bool siguiente(QString&) override { return false; }
        void devolver() override {}
    } sinMas;
    ContextoLectura ctx = contextoLectura();
    ctx.linea = estado_.Linea;
    LecturaComprobante lectura = lector.leer(linea, mas ? *mas : sinMas, ctx);
    empezarComprobante();
    return tomarLectura(lectura) && ResolverCuenta();
}

void MotorImportacion::empezarComprobante()
{
    marcaAntesDelControl_ = -1;
    sinHallarEnControl_ = false;
    asiento_.Reiniciar();
}

void MotorImportacion::terminarComprobante()
{
    if (sinHallarEnControl_)
        Informar(ResultadoComprobante::SinDesenlace, QString());
}

bool MotorImportacion::procesarLectura(LecturaComprobante& lectura, const Paso& paso)
{
    // Every kind travels the same road: the counterpart's account (found, not created yet),
    // the duplicate test, the entry and its checks, the account created once the voucher
    // passed them, then the write (re-checked inside its transaction). A compare-only run
    // stops before anything is created and lists what booking would have written.
    empezarComprobante();
    struct AlTerminar {
        MotorImportacion& m;
        ~AlTerminar() { m.terminarComprobante(); }
    } alTerminar{*this};
    bool lista = false;
    Desenlace d = paso([&] { lista = tomarLectura(lectura); });
    if (d == Desenlace::Abandonado)
        return false;
    if (d == Desenlace::Omitido || !lista)
        return true;
    platform::processPendingEvents();
    bool resuelta = false;
    d = paso([&] { resuelta = ResolverCuenta(); });
    if (d == Desenlace::Abandonado)
        return false;
    if (d == Desenlace::Omitido || !resuelta)
        return true;
    ResultadoExistencia existencia = ResultadoExistencia::Continuar;
    d = paso([&] { existencia = ControlarExistencia(); });
    if (d == Desenlace::Abandonado)
        return false;
    if (d == Desenlace::Omitido || existencia == ResultadoExistencia::Omitir)
        return true;
    d = paso([&] { ArmarAsiento(); });
    if (d == Desenlace::Abandonado)
        return false;
    if (d == Desenlace::Omitido || asiento_.Lineas.isEmpty())
        return true;
    if (SoloComparar())
        return paso([&] { InformarNoRegistrado(); }) != Desenlace::Abandonado;
    if (cuentaPorCrear_) {
        bool creada = false;
        d = paso([&] {
            creada = CrearCuentaPendiente();
            if (creada)
                ArmarAsiento();
        });
        if (d == Desenlace::Abandonado)
            return false;
        if (d == Desenlace::Omitido || !creada || asiento_.Lineas.isEmpty())
            return true;
    }
    return paso([&] { GrabarComprobante(); }) != Desenlace::Abandonado;
}

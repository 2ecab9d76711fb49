// The one place a voucher's outcome is counted, and the run report's line writer.
#include "voucher_import/run/MotorImportacion.h"

#include "platform/os/SafeFile.h"
#include "platform/text/LineReader.h"
#include "platform/text/Windows1252.h"
#include "platform/util/LibFunciones.h"

#include <QFile>

namespace {

// The outcomes that tell what became of a voucher (the others are lines about it).
bool DesenlaceDelComprobante(ResultadoComprobante r)
{
    switch (r) {
    case ResultadoComprobante::Difiere:
    case ResultadoComprobante::Aviso:
    case ResultadoComprobante::ControlNoGrabado:
        return false;
    default:
        return true;
    }
}

}  // namespace

void MotorImportacion::Informar(ResultadoComprobante resultado, const QString& texto)
{
    EstadoImportacion& e = estado_;
    // A voucher the duplicate test did not find counts once, when its outcome is known: not
    // found, unless the test repeated inside its write found it booked or it has nothing to book.
    if (sinHallarEnControl_ && DesenlaceDelComprobante(resultado)) {
        sinHallarEnControl_ = false;
        if (resultado != ResultadoComprobante::Existente && resultado != ResultadoComprobante::ImporteCero)
            ++e.NoEncontrados;
    }
    QString linea = texto;
    switch (resultado) {
    case ResultadoComprobante::Grabado:
        ++e.Altas;
        break;
    case ResultadoComprobante::Existente:
        ++e.YaExiste;
        break;
    case ResultadoComprobante::Difiere:
        e.hayDiferenciaEnRun = true;
        break;
    case ResultadoComprobante::ControlNoGrabado:
        ++e.ControlesRechazados;
        // Outside a run a row is written alone: there is no run report to say it in.
        if (!enCurso_)
            linea.clear();
        break;
    case ResultadoComprobante::NoRegistrado:
    case ResultadoComprobante::ImporteCero:
    case ResultadoComprobante::SinDesenlace:
    case ResultadoComprobante::Aviso:
        break;
    case ResultadoComprobante::LineaRechazada:
    case ResultadoComprobante::Rechazado:
        // A voucher left out is a difference too: the run must not end saying there is none.
        e.hayCtaInexistenteEnRun = true;
        if (resultado == ResultadoComprobante::Rechazado)
            ++e.Rechazados;
        else
            ++e.LineasRechazadas;
        ultimoMotivo_ = texto;
        // The user finds the voucher by its file line: before the text, or after the two
        // texts the suite's users look for at the start of a line.
        if (e.Linea > 0 && !linea.isEmpty() && !linea.startsWith(QLatin1String("Linea "))) {
            if (linea.startsWith(kTextoCuentaInexistente))
                linea += QStringLiteral(" | Linea %1").arg(e.Linea);
            else if (linea.startsWith(kTextoNoSePudoGrabar))
                linea.insert(kTextoNoSePudoGrabar.size(), QStringLiteral("Linea %1: ").arg(e.Linea));
            else
                linea = QStringLiteral("Linea %1: ").arg(e.Linea) + linea;
        }
        break;
    }
    if (!linea.isEmpty())
        grabarInexistentes(linea, e.ArchivoInforme);
}

void MotorImportacion::RechazarLectura(const QString& motivo, const QString& lineaInforme)
{
    const QString linea = !lineaInforme.isEmpty()
                              ? lineaInforme
                              : QStringLiteral("Linea %1 con formato incorrecto (%2), no se importo").arg(estado_.Linea).arg(motivo);
    Informar(ResultadoComprobante::LineaRechazada, linea);
    // Its control row, with what identity was read, says why.
    const CpteImportado& c = cpte_;
    GrabaControlDelComprobante(c.Razon);
    MarcarControlDelComprobante(MensajeRechazo(motivo.isEmpty() ? linea : motivo));
}

void MotorImportacion::grabarInexistentes(const QString& texto, const QString& Archivo)
{
    const QString rutina = QStringLiteral("GrabarInexistentes  ") + Archivo;
    // The run's report is opened once and kept for the run; each line is flushed as it is
    // written, so what a crash leaves holds every line up to it. Any other file is opened
    // for the line.
    const bool delRun = enCurso_ && !Archivo.isEmpty() && Archivo == estado_.ArchivoInforme;
    QFile propio(Archivo);
    if (delRun && rutaInforme_ != Archivo) {
        informe_.close();
        informe_.setFileName(Archivo);
        rutaInforme_ = Archivo;
    }
    if (delRun && !informe_.isOpen())
        informe_.setFileName(Archivo);
    QFile& f = delRun ? informe_ : propio;
    // Text from the file may hold control characters: none reaches the report.
    QByteArray linea = platform::toWindows1252(platform::withoutControls(texto));
    linea.append("\r\n", 2);
    // open, write, close: retry repeats the step that failed, ignore goes on with the next
    int paso = 1;
    while (paso <= 3) {
        try {
            switch (paso) {
            case 1:
                if (!f.isOpen() && !platform::openNoFollow(f, QIODevice::WriteOnly | QIODevice::Append))
                    throw KtError(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + Archivo,
                                  QStringLiteral("ResolucionCuentas"), rutina);
                break;
            case 2:
                if (!f.isOpen() || f.write(linea) != linea.size() || !f.flush())
                    throw KtError(57, QStringLiteral("Error de E/S en el dispositivo: ") + Archivo,
                                  QStringLiteral("ResolucionCuentas"), rutina);
                break;
            case 3:
                if (!delRun)
                    f.close();
                break;
            }
            ++paso;
        } catch (const KtError& e) {
            const int r = LibFunciones::DialogoError(e, rutina);
            if (r == platform::vbRetry)
                continue;
            if (r == platform::vbIgnore) {
                ++paso;
                continue;
            }
            f.close();
            return;
        }
    }
}

// The hotel-system sales reader.
#include "voucher_import/LectorPxSolVentas.h"

#include "platform/core/KtError.h"
#include "platform/text/InputReaders.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/LectorPxSolComun.h"
#include "voucher_import/UtilColumnas.h"

namespace {

// Every hotel sale is booked on this customer account; the guest travels on the voucher.
const QString kCuentaHotel = QStringLiteral("112010001");
// A document exported as a date-and-time stamp: its last ten digits are the document.
const QString kDocumentoSustituido = QStringLiteral("20240610200014");
const QString kDocumentoSustituto = QStringLiteral("0610200014");

// The columns read by the reader and by the entry lines.
QStringList columnasLeidas(bool conDescuento)
{
    QStringList c{pxsol::ColumnaFechaCreacion(),
                  QStringLiteral("Documento"),
                  QStringLiteral("Tipo"),
                  QStringLiteral("Punto de Venta"),
                  QStringLiteral("Numero Comprobante"),
                  QStringLiteral("Total"),
                  QStringLiteral("Neto Gravado"),
                  QStringLiteral("Neto No gravado"),
                  QStringLiteral("Comprobante"),
                  QStringLiteral("IVA"),
                  QStringLiteral("CAE"),
                  QStringLiteral("Razon Social"),
                  QStringLiteral("Condicion fiscal")};
    if (conDescuento)
        c << QStringLiteral("Reintegro");
    return c;
}

// A number written with at least `ancho` digits; a text that is no whole number stays.
QString conCeros(const QString& texto, int ancho)
{
    const QString t = texto.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok && n >= 0)
        return QString::number(n).rightJustified(ancho, QLatin1Char('0'));
    bool esNumero = false;
    const Moneda m = LibFunciones::TextoAMoneda(t, &esNumero);
    if (esNumero && !m.isNegative())
        return QString::number(m.round(0).units() / Moneda::Escala).rightJustified(ancho, QLatin1Char('0'));
    return texto;
}

bool empiezaCon(const QString& texto, const QString& prefijo)
{
    return texto.trimmed().startsWith(prefijo, Qt::CaseInsensitive);
}

}  // namespace

QString ObtenerTcPxSol(const QString& nombreCpte)
{
    if (nombreCpte.compare(u"Factura", Qt::CaseInsensitive) == 0)
        return QStringLiteral("FC");
    if (nombreCpte.compare(u"Nota de Credito", Qt::CaseInsensitive) == 0)
        return QStringLiteral("NC");
    if (nombreCpte.compare(u"Nota de Debito", Qt::CaseInsensitive) == 0)
        return QStringLiteral("ND");
    return QStringLiteral("FP");
}

bool LectorPxSolVentas::verificarFormato(MotorImportacion& motor, const QString& primeraLinea, QString* mensaje)
{
    // The header is line 1 of the work file, blank or not.
    QString cabecera = primeraLinea;
    const QString ruta = motor.Estado().ArchivoTrabajo;
    if (!ruta.isEmpty())
        pxsol::RecorrerLineas(ruta, [&](const QString& linea) {
            cabecera = linea;
            return false;
        });
    const bool conDescuento =
        !motor.Opciones().ctaDescuentos.trimmed().isEmpty() || !motor.Estado().CTA_DESCUENTOS.trimmed().isEmpty();
    return pxsol::VerificarColumnas(MotorImportacion::NormalizarSeparador(cabecera), columnasLeidas(conDescuento),
                                    mensaje);
}

namespace {
ResultadoLectura leerVentas(MotorImportacion& motor);
}

ResultadoLectura LeerFilaPxSolVentas(MotorImportacion& motor)
{
    // A line too short for the header is reported and skipped, never read in part.
    try {
        return leerVentas(motor);
    } catch (const pxsol::ColumnaFaltante& f) {
        return motor.RechazarLinea(pxsol::SinColumna(f.columna));
    }
}

namespace {

ResultadoLectura leerVentas(MotorImportacion& motor)
{
    EstadoImportacion& e = motor.Estado();
    CpteImportado& c = motor.Cpte();
    const QStringList& campos = e.Campos;
    auto campo = [&](const QString& nombre) { return pxsol::Campo(e.CabeceraPxSol, campos, nombre); };

    // 1. Line 1 names the columns.
    if (e.Linea == 1)
        e.CabeceraPxSol = MotorImportacion::NormalizarSeparador(e.TextoLinea);

    // 2-3. Lines that hold no voucher.
    const QString primero = campos.isEmpty() ? QString() : campos.first().trimmed();
    if (primero.compare(u"ID", Qt::CaseInsensitive) == 0 || primero.isEmpty()
        || primero.compare(u"Total", Qt::CaseInsensitive) == 0)
        return ResultadoLectura::Omitir;
    if (campos.size() < 7)
        return ResultadoLectura::Omitir;

    // 4. The date, written dd/mm/yyyy when it reads as one; a repeated header leaves here.
    const QString textoFecha = campo(pxsol::ColumnaFechaCreacion()).trimmed();
    if (pxsol::MismoNombreColumna(textoFecha, pxsol::ColumnaFechaCreacion()))
        return ResultadoLectura::Omitir;
    const QDate fecha = platform::regional::parseDate(textoFecha);
    const QString fechaTexto = fecha.isValid() ? platform::regional::formatDate(fecha) : textoFecha;

    // 5. The document.
    QString cuit = campo(QStringLiteral("Documento")).trimmed();
    if (cuit == kDocumentoSustituido)
        cuit = kDocumentoSustituto;

    // 6. The letter from "Tipo": the voucher's name dropped, then its first word.
    QString l = campo(QStringLiteral("Tipo")).trimmed();
    if (empiezaCon(l, QStringLiteral("Nota de Credito"))) {
        l.replace(QStringLiteral("Nota de Credito "), QStringLiteral(" "), Qt::CaseInsensitive);
        l = l.trimmed();
    } else if (empiezaCon(l, QStringLiteral("Factura"))) {
        l.replace(QStringLiteral("Factura "), QStringLiteral(" "), Qt::CaseInsensitive);
        l = l.trimmed();
    }
    const qsizetype blanco = l.indexOf(QLatin1Char(' '));
    if (blanco >= 1)
        l = l.mid(blanco).trimmed();

    // 7. Due in 15 days. A date that is no date leaves the line out, reported with its number;
    // the run goes on with the next.
    const auto malformada = [&](const QString& motivo) { return motor.RechazarLinea(motivo); };
    if (!fecha.isValid())
        return malformada(QStringLiteral("fecha \"%1\"").arg(textoFecha));
    c.LineaArchivo = e.Linea;
    c.FechaComprobante = fecha;
    c.FechaTexto = fechaTexto;
    c.Vencimiento = platform::regional::formatDate(fecha.addDays(15));

    // 8. Progress.
    e.TextoEstado = QStringLiteral("Procesando...") + c.FechaTexto + QLatin1Char(' ') + cuit;
    motor.MostrarProgresoImportacion();

    // 9-11.
    if (!LibFunciones::EstaEnLista(l.trimmed(), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                                 QStringLiteral("T")}))
        l = QStringLiteral("A");
    c.Letra = l;
    c.Fecha = c.FechaTexto;
    c.Suc = conCeros(campo(QStringLiteral("Punto de Venta")), 4);
    c.Nro = conCeros(campo(QStringLiteral("Numero Comprobante")), 8);

    // 12-13.
    c.TC = ObtenerTcPxSol(campo(QStringLiteral("Comprobante")).trimmed());
    if (c.TC == u"FP")
        c.Letra = QStringLiteral("X");
    c.Alicuota21 = QStringLiteral("21");
    c.Alicuota105 = QStringLiteral("0");
    c.Iva105 = Moneda();
    c.Iva27 = c.Iva4 = c.Exento = c.PercepcionIva = c.PercepcionIibb = c.NetoIva0 = Moneda();
    c.Alicuota27.clear();
    c.Alicuota4.clear();
    c.CodigoMoneda.clear();
    c.Cotizacion = Moneda();
    c.NumeradoPorSerie = false;
    c.EsDevolucion = false;
    campo(QStringLiteral("Total"));
    c.CAE = campo(QStringLiteral("CAE")).trimmed();
    // What the entry lines and the electronic row read of the line must be there too.
    c.CondicionFiscal = campo(QStringLiteral("Condicion fiscal"));
    if (!e.CTA_DESCUENTOS.isEmpty())
        campo(QStringLiteral("Reintegro"));
    if (campos.size() < 12)
        throw pxsol::ColumnaFaltante(e.CabeceraPxSol.section(QLatin1Char(','), 11, 11).trimmed());

    // Every amount is read as an amount; one that is no number, is too large, or a blank
    // total leaves this line only.
    const bool conReintegro = obtenerIndiceColumna(e.CabeceraPxSol, QStringLiteral("Reintegro")) >= 0;
    struct {
        const char* columna;
        Moneda* destino;
    } const importes[] = {{"Total", &c.Total},     {"Neto Gravado", &c.NetoGravado}, {"Neto No gravado", &c.NoGravado},
                          {"IVA", &c.Iva21},       {"Reintegro", &c.Reintegro}};
    c.Reintegro = Moneda();
    for (const auto& i : importes) {
        const QString columna = QString::fromLatin1(i.columna);
        if (i.destino == &c.Reintegro && !conReintegro)
            continue;
        const QString v = campo(columna).trimmed();
        const platform::AmountReading a = platform::readAmount(v);
        if (a.status == platform::AmountStatus::NotANumber)
            return malformada(QStringLiteral("%1 no es un importe: %2").arg(columna, v));
        if (a.status == platform::AmountStatus::OutOfRange)
            return malformada(QStringLiteral("%1 fuera de rango: %2").arg(columna, v));
        if (a.status == platform::AmountStatus::Empty && i.destino == &c.Total)
            return malformada(QStringLiteral("Total vacio"));
        *i.destino = a.value;
    }
    c.TotalTexto = campo(QStringLiteral("Total")).trimmed();

    // 14-17. The hotel's account; the voucher keeps the line's name.
    cuit.remove(QLatin1Char('-'));
    c.Cuit = cuit;
    c.Cuenta = kCuentaHotel;
    const QString razon = LibFunciones::CortarTextoMaximo(campo(QStringLiteral("Razon Social")).trimmed(), 50);
    c.Razon = razon;
    bool hay = false;
    c.Cuenta = motor.VerificarCuenta(c.Cuenta, c.Cuit, c.Razon, QStringLiteral("."), e.TablaActiva, e.Ventas,
                                     motor.Opciones().altaCuentaAuto, hay);
    e.hayCtaInexistente = hay;
    c.Razon = razon;

    // The electronic row's voucher type.
    c.TipoCpteElectronico = obtenerTipoDocPxSol(c.Cuit, campos.at(11).trimmed());

    // 18-20.
    motor.GrabaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.FechaTexto, c.Total.toString(), e.NroTransmision,
                       QString());
    if (e.hayCtaInexistente)
        return ResultadoLectura::Omitir;
    c.CuentaContrapartida.clear();
    return ResultadoLectura::Listo;
}

}  // namespace

// The hotel-system sales reader.
#include "voucher_import/readers/LectorPxSolVentas.h"

#include "platform/core/KtError.h"
#include "platform/text/InputReaders.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/record/TiposComprobante.h"
#include "voucher_import/record/UtilColumnas.h"

#include <algorithm>

const QString LectorPxSolVentas::kCuentaHotel = QStringLiteral("112010001");

namespace {

// A document exported as a date-and-time stamp: its last ten digits are the document.
const QString kDocumentoSustituido = QStringLiteral("20240610200014");
const QString kDocumentoSustituto = QStringLiteral("0610200014");

// The amount columns.
const char* const kColumnasImporte[] = {"Total", "Neto Gravado", "Neto No gravado", "IVA", "Reintegro"};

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

bool Vacia(const QStringList& campos)
{
    return std::all_of(campos.cbegin(), campos.cend(), [](const QString& f) { return f.trimmed().isEmpty(); });
}

LecturaComprobante leerVenta(const QString& cabecera, const QStringList& campos, const ContextoLectura& ctx);

}  // namespace

bool LectorPxSolVentas::verificarFormato(const QString& primeraLinea, const ContextoLectura& ctx, QString* mensaje)
{
    // The header is line 1 of the work file, blank or not.
    QString cabecera = primeraLinea;
    if (!ctx.rutaTrabajo.isEmpty())
        pxsol::RecorrerLineas(ctx.rutaTrabajo, [&](const QString& linea) {
            cabecera = linea;
            return false;
        });
    return pxsol::VerificarColumnas(pxsol::NormalizarSeparador(cabecera), columnasLeidas(ctx.conDescuento), mensaje);
}

void LectorPxSolVentas::reiniciar()
{
    registros_.Reiniciar();
    observados_.Reiniciar();
    cabecera_.clear();
    cabeceraObservada_.clear();
}

void LectorPxSolVentas::observarImportes(const QString& linea, platform::AmountConvention& convencion)
{
    // The count pass reads line by line: a broken line is not joined here.
    struct SinMas : FuenteLineas {
        bool siguiente(QString&) override { return false; }
        void devolver() override {}
    } sinMas;
    QString texto = linea;
    const QStringList campos = observados_.Campos(texto, sinMas);
    if (cabeceraObservada_.isEmpty()) {
        cabeceraObservada_ = pxsol::NormalizarSeparador(texto);
        return;
    }
    for (const char* n : kColumnasImporte) {
        const int i = pxsol::IndiceColumna(cabeceraObservada_, QLatin1String(n));
        if (i >= 0 && i < campos.size())
            convencion.observe(campos.at(i));
    }
}

LecturaComprobante LectorPxSolVentas::leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx)
{
    QString texto = linea;
    const QStringList campos = registros_.Campos(texto, mas);
    // Line 1 names the columns.
    if (cabecera_.isEmpty() || ctx.linea == 1) {
        cabecera_ = pxsol::NormalizarSeparador(texto);
        return LecturaComprobante::Nada();
    }
    // A line too short for the header is refused, never read in part.
    try {
        return leerVenta(cabecera_, campos, ctx);
    } catch (const pxsol::ColumnaFaltante& f) {
        return LecturaComprobante::Rechazar(pxsol::SinColumna(f.columna));
    }
}

namespace {

LecturaComprobante leerVenta(const QString& cabecera, const QStringList& campos, const ContextoLectura& ctx)
{
    const auto campo = [&](const QString& nombre) { return pxsol::Campo(cabecera, campos, nombre).trimmed(); };
    const auto valor = [&](const QString& nombre) { return pxsol::CampoOEnBlanco(cabecera, campos, nombre); };

    // A repeated header, a closing total and a row of empty cells hold no voucher.
    const QString primero = campos.isEmpty() ? QString() : campos.first().trimmed();
    if (primero.compare(u"ID", Qt::CaseInsensitive) == 0 || primero.compare(u"Total", Qt::CaseInsensitive) == 0
        || Vacia(campos))
        return LecturaComprobante::Nada();
    if (MismoNombre(valor(pxsol::ColumnaFechaCreacion()), pxsol::ColumnaFechaCreacion()))
        return LecturaComprobante::Nada();

    // What identifies the voucher, as far as it reads, for the control row of a refused line.
    CpteImportado c;
    c.LineaArchivo = ctx.linea;
    c.Cuenta = LectorPxSolVentas::kCuentaHotel;
    c.Razon = LibFunciones::CortarTextoMaximo(valor(QStringLiteral("Razon Social")), 50);
    QString cuit = valor(QStringLiteral("Documento"));
    if (cuit == kDocumentoSustituido)
        cuit = kDocumentoSustituto;
    c.Cuit = cuit.remove(QLatin1Char('-'));
    c.TC = TipoDeNombreHotel(valor(QStringLiteral("Comprobante")));
    const platform::VoucherNumberReading puesto = platform::readPointOfSale(valor(QStringLiteral("Punto de Venta")));
    c.Suc = puesto.branch;
    const platform::VoucherNumberReading numero =
        platform::splitVoucherNumber(valor(QStringLiteral("Numero Comprobante")));
    if (numero.ok() && numero.branch.isEmpty())
        c.Nro = numero.number;
    const QString textoFecha = valor(pxsol::ColumnaFechaCreacion());
    c.Fecha = platform::regional::parseDate(textoFecha);
    const auto rechazar = [&](const QString& motivo) { return LecturaComprobante::Rechazar(motivo, c); };

    if (primero.isEmpty())
        return rechazar(QStringLiteral("ID vacio"));
    // Every column read must be on the line: a line too short is never read in part.
    try {
        for (const QString& n : columnasLeidas(ctx.conDescuento))
            campo(n);
        if (campos.size() < 12)
            throw pxsol::ColumnaFaltante(cabecera.section(QLatin1Char(','), 11, 11).trimmed());
    } catch (const pxsol::ColumnaFaltante& f) {
        return rechazar(pxsol::SinColumna(f.columna));
    }
    if (!c.Fecha.isValid())
        return rechazar(QStringLiteral("fecha \"%1\"").arg(textoFecha));
    if (!puesto.ok())
        return rechazar(QStringLiteral("Punto de Venta: ") + puesto.reason);
    if (!numero.ok())
        return rechazar(QStringLiteral("Numero Comprobante: ") + numero.reason);
    if (!numero.branch.isEmpty())
        return rechazar(QStringLiteral("Numero Comprobante de mas de 8 digitos: ") + campo(QStringLiteral("Numero Comprobante")));

    // A credit or debit note the table does not name is never taken for a receipt.
    if (c.TC.isEmpty())
        return rechazar(QStringLiteral("Comprobante \"%1\": nota de credito o debito que la tabla de tipos no tiene "
                                       "(se admiten Factura, Nota de Credito y Nota de Debito)")
                            .arg(campo(QStringLiteral("Comprobante"))));
    // The letter of "Tipo"; a receipt "FP" is an internal voucher, letter X.
    QString letra = LetraDeTipoHotel(campo(QStringLiteral("Tipo")));
    if (c.TC == u"FP")
        letra = QStringLiteral("X");
    if (!EsLetraValida(letra))
        return rechazar(QStringLiteral("Tipo \"%1\": letra no admitida").arg(campo(QStringLiteral("Tipo"))));
    c.Letra = letra;

    // Every amount as the file writes its amounts; one that is no number, is too large or
    // ambiguous, or a blank total leaves this line only.
    const bool conReintegro = pxsol::IndiceColumna(cabecera, QStringLiteral("Reintegro")) >= 0;
    struct {
        const char* columna;
        Moneda* destino;
    } const importes[] = {{"Total", &c.Total},     {"Neto Gravado", &c.NetoGravado}, {"Neto No gravado", &c.NoGravado},
                          {"IVA", &c.Iva21},       {"Reintegro", &c.Reintegro}};
    for (const auto& i : importes) {
        const QString columna = QString::fromLatin1(i.columna);
        if (i.destino == &c.Reintegro && !conReintegro)
            continue;
        const QString v = campo(columna);
        const platform::AmountReading a = ctx.convencion.read(v);
        switch (a.status) {
        case platform::AmountStatus::Ok:
            break;
        case platform::AmountStatus::Empty:
            if (i.destino == &c.Total)
                return rechazar(QStringLiteral("Total vacio"));
            break;
        case platform::AmountStatus::Ambiguous:
            return rechazar(QStringLiteral("%1 ambiguo: %2 (separador de miles o decimal)").arg(columna, v));
        case platform::AmountStatus::OutOfRange:
            return rechazar(QStringLiteral("%1 fuera de rango: %2").arg(columna, v));
        case platform::AmountStatus::NotANumber:
            return rechazar(QStringLiteral("%1 no es un importe: %2").arg(columna, v));
        }
        *i.destino = a.value;
    }
    c.TotalTexto = campo(QStringLiteral("Total"));

    c.Vencimiento = platform::regional::formatDate(c.Fecha.addDays(15));
    c.Alicuota21 = QStringLiteral("21");
    c.Alicuota105 = QStringLiteral("0");
    c.CAE = campo(QStringLiteral("CAE"));
    c.CondicionFiscal = campo(QStringLiteral("Condicion fiscal"));
    // The electronic row's voucher type.
    c.TipoCpteElectronico = obtenerTipoDocPxSol(c.Cuit, campos.at(11).trimmed());
    return LecturaComprobante::Listo(std::move(c));
}

}  // namespace

// The hotel-system cash reader.
#include "voucher_import/readers/LectorPxSolCaja.h"

#include "platform/core/KtError.h"
#include "platform/text/InputReaders.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/record/TiposComprobante.h"

#include <algorithm>

const QString LectorPxSolCaja::kCuentaHotel = QStringLiteral("112010001");

namespace {

const QString kTC = QStringLiteral("CJA");
const QString kLetra = QStringLiteral("X");
const QString kFecha = QStringLiteral("Fecha");

// The columns read by the reader and by the entry lines.
QStringList columnasLeidas()
{
    return {kFecha,
            QStringLiteral("Descripcion"),
            QStringLiteral("Reserva"),
            QStringLiteral("Saldo"),
            QStringLiteral("Cargos"),
            QStringLiteral("Creditos"),
            QStringLiteral("Tipo de cambio"),
            QStringLiteral("Moneda Original de la Cuenta")};
}

bool Vacia(const QStringList& campos)
{
    return std::all_of(campos.cbegin(), campos.cend(), [](const QString& f) { return f.trimmed().isEmpty(); });
}

LecturaComprobante leerMovimiento(const QString& cabecera, const QStringList& campos, const ContextoLectura& ctx);

}  // namespace

bool LectorPxSolCaja::verificarFormato(const QString& primeraLinea, const ContextoLectura& ctx, QString* mensaje)
{
    // The header is the first line one of whose fields is "Fecha".
    QString cabecera;
    auto probar = [&](const QString& linea) {
        if (pxsol::EsCabecera(pxsol::DividirLinea(linea), kFecha)) {
            cabecera = linea;
            return false;
        }
        return true;
    };
    if (ctx.rutaTrabajo.isEmpty() || !pxsol::RecorrerLineas(ctx.rutaTrabajo, probar))
        probar(primeraLinea);
    return pxsol::VerificarColumnas(pxsol::NormalizarSeparador(cabecera), columnasLeidas(), mensaje);
}

void LectorPxSolCaja::reiniciar()
{
    registros_.Reiniciar();
    observados_.Reiniciar();
    cabecera_.clear();
    cabeceraObservada_.clear();
}

void LectorPxSolCaja::observarImportes(const QString& linea, platform::AmountConvention& convencion)
{
    struct SinMas : FuenteLineas {
        bool siguiente(QString&) override { return false; }
        void devolver() override {}
    } sinMas;
    QString texto = linea;
    const QStringList campos = observados_.Campos(texto, sinMas);
    if (pxsol::EsCabecera(campos, kFecha)) {
        cabeceraObservada_ = pxsol::NormalizarSeparador(texto);
        return;
    }
    for (const char* n : {"Cargos", "Creditos", "Saldo", "Tipo de cambio"}) {
        const int i = pxsol::IndiceColumna(cabeceraObservada_, QLatin1String(n));
        if (i < 0 || i >= campos.size())
            continue;
        // The number a field starts with: "100.00 USD" shows a decimal point.
        const QString v = campos.at(i).trimmed();
        qsizetype fin = 0;
        while (fin < v.size() && (v.at(fin).isDigit() || v.at(fin) == u'.' || v.at(fin) == u',' || v.at(fin) == u'-'))
            ++fin;
        convencion.observe(v.left(fin));
    }
}

QString LectorPxSolCaja::LeerImportes(const QString& cargos, const QString& creditos, const QString& cambio,
                                      const QString& moneda, const platform::AmountConvention& convencion,
                                      Movimiento& mov)
{
    mov = Movimiento();
    const std::optional<QString> codigo = CodigoMonedaDeTexto(moneda);
    if (!codigo) {
        mov.importe = convencion.readLeading(creditos).value.abs();  // what the line credits, as it reads
        return QStringLiteral("moneda \"%1\" sin equivalencia").arg(moneda.trimmed());
    }
    const auto motivo = [](const char* columna, const platform::AmountReading& r, const QString& texto) {
        switch (r.status) {
        case platform::AmountStatus::OutOfRange:
            return QStringLiteral("%1 fuera de rango \"%2\"").arg(QLatin1String(columna), texto.trimmed());
        case platform::AmountStatus::Ambiguous:
            return QStringLiteral("%1 ambiguo \"%2\" (separador de miles o decimal)").arg(QLatin1String(columna),
                                                                                           texto.trimmed());
        case platform::AmountStatus::NotANumber:
            return QStringLiteral("%1 \"%2\"").arg(QLatin1String(columna), texto.trimmed());
        default:
            return QString();
        }
    };
    const platform::AmountReading cargo = convencion.readLeading(cargos);
    if (const QString m = motivo("Cargos", cargo, cargos); !m.isEmpty())
        return m;
    // A charge is never booked by this import.
    if (cargo.value > Moneda()) {
        mov.omitir = true;
        return QString();
    }
    // A foreign movement writes its currency after the amount ("100.00 USD").
    const bool extranjera = !codigo->isEmpty();
    const platform::AmountReading credito = extranjera ? convencion.readLeading(creditos) : convencion.read(creditos);
    if (const QString m = motivo("Creditos", credito, creditos); !m.isEmpty())
        return m;
    if (credito.value.isZero()) {
        mov.omitir = true;
        return QString();
    }
    // What it credits, known before its rate is: a line refused for its rate still shows it.
    mov.importe = credito.value.abs();
    // A negative credit is a refund: booked on the refund's side.
    mov.devolucion = credito.value.isNegative();
    mov.moneda = *codigo;
    if (extranjera) {
        const platform::AmountReading cotizacion = convencion.readLeading(cambio);
        if (cotizacion.status == platform::AmountStatus::Empty)
            return QStringLiteral("Tipo de cambio vacio para un movimiento en %1").arg(moneda.trimmed());
        if (const QString m = motivo("Tipo de cambio", cotizacion, cambio); !m.isEmpty())
            return m;
        if (cotizacion.value <= Moneda())
            return QStringLiteral("Tipo de cambio \"%1\"").arg(cambio.trimmed());
        mov.cotizacion = cotizacion.value;
    }
    return QString();
}

LecturaComprobante LectorPxSolCaja::leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx)
{
    QString texto = linea;
    const QStringList campos = registros_.Campos(texto, mas);
    // A line one of whose fields is "Fecha" names the columns.
    if (pxsol::EsCabecera(campos, kFecha)) {
        cabecera_ = pxsol::NormalizarSeparador(texto);
        return LecturaComprobante::Nada();
    }
    // A line too short for the header is refused, never read in part.
    try {
        return leerMovimiento(cabecera_, campos, ctx);
    } catch (const pxsol::ColumnaFaltante& f) {
        return LecturaComprobante::Rechazar(pxsol::SinColumna(f.columna));
    }
}

namespace {

LecturaComprobante leerMovimiento(const QString& cabecera, const QStringList& campos, const ContextoLectura& ctx)
{
    const auto campo = [&](const QString& nombre) { return pxsol::Campo(cabecera, campos, nombre); };
    const auto valor = [&](const QString& nombre) { return pxsol::CampoOEnBlanco(cabecera, campos, nombre); };

    // The header row, a closing total and a row of empty cells hold no movement.
    const QString cuentaHotel = campos.isEmpty() ? QString() : campos.first().trimmed();
    if (cuentaHotel.compare(u"ID de Cuenta", Qt::CaseInsensitive) == 0
        || cuentaHotel.compare(u"Total", Qt::CaseInsensitive) == 0 || Vacia(campos))
        return LecturaComprobante::Nada();

    // Its branch and number come from the series when it is booked; until then the
    // reservation stands for its number in the report and the control row.
    CpteImportado c;
    c.LineaArchivo = ctx.linea;
    c.TC = kTC;
    c.Suc = QStringLiteral("0001");
    c.Letra = kLetra;
    c.Cuenta = LectorPxSolCaja::kCuentaHotel;
    c.CuentaHotel = cuentaHotel;
    c.Razon = valor(QStringLiteral("Descripcion"));
    c.Reserva = valor(QStringLiteral("Reserva"));
    c.Saldo = valor(QStringLiteral("Saldo"));
    c.Nro = LibFunciones::CortarTextoMaximo(c.Reserva, 8);
    const QString textoFecha = valor(kFecha);
    c.Fecha = platform::regional::parseDate(textoFecha);
    c.Vencimiento = c.FechaTexto();
    const auto rechazar = [&](const QString& motivo) { return LecturaComprobante::Rechazar(motivo, c); };

    if (cuentaHotel.isEmpty())
        return rechazar(QStringLiteral("ID de Cuenta vacio"));
    // Every column read must be on the line: a line too short is never read in part.
    try {
        for (const QString& n : columnasLeidas())
            campo(n);
    } catch (const pxsol::ColumnaFaltante& f) {
        return rechazar(pxsol::SinColumna(f.columna));
    }
    if (!c.Fecha.isValid())
        return rechazar(QStringLiteral("fecha \"%1\"").arg(textoFecha));

    // Charges are not imported; the amount in the movement's currency.
    LectorPxSolCaja::Movimiento mov;
    const QString motivo = LectorPxSolCaja::LeerImportes(
        campo(QStringLiteral("Cargos")), campo(QStringLiteral("Creditos")), campo(QStringLiteral("Tipo de cambio")),
        campo(QStringLiteral("Moneda Original de la Cuenta")), ctx.convencion, mov);
    if (!motivo.isEmpty()) {
        c.Total = mov.importe;
        return rechazar(motivo);
    }
    if (mov.omitir)
        return LecturaComprobante::Nada();

    c.CodigoMoneda = mov.moneda;
    c.Cotizacion = mov.moneda.isEmpty() ? Moneda() : mov.cotizacion;
    c.EnPesos = mov.moneda.isEmpty();
    c.Total = mov.importe;
    c.TotalTexto = valor(QStringLiteral("Creditos"));
    c.EsDevolucion = mov.devolucion;
    c.NumeradoPorSerie = true;
    return LecturaComprobante::Listo(std::move(c));
}

}  // namespace

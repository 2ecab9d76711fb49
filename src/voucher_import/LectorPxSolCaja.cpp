// The hotel-system cash reader.
#include "voucher_import/LectorPxSolCaja.h"

#include "accounting/Lbc_Asiento.h"
#include "accounting/UtilContable.h"
#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "masterdata/ModGlobal.h"
#include "platform/core/KtError.h"
#include "platform/text/InputReaders.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/LectorPxSolComun.h"

namespace {

const QString kTC = QStringLiteral("CJA");
const QString kLetra = QStringLiteral("X");
// The hotel's customer account: the credit side of every movement.
const QString kCuentaHotel = QStringLiteral("112010001");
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

// Words of the description that choose the counter account, first match wins.
struct Palabra {
    const char* palabra;
    const char* cuenta;
};
constexpr Palabra kPalabras[] = {
    {"echeq", "111010002"}, {"RET IIBB", "21205"}, {"RET IVA", "21204"}, {"RET IMP GAN", "11210"}, {"RET SUSS", "21210"},
};

// One hotel's accounts, the default when the site maps none of its own.
QString cuentaTablaHotel(const QString& cuentaHotel)
{
    static const QHash<QString, QString> tabla{
        {QStringLiteral("27563"), QStringLiteral("111010001")}, {QStringLiteral("30250"), QStringLiteral("112010001")},
        {QStringLiteral("30251"), QStringLiteral("111010008")}, {QStringLiteral("30252"), QStringLiteral("11210")},
        {QStringLiteral("30253"), QStringLiteral("111020001")}, {QStringLiteral("38936"), QStringLiteral("111010010")},
        {QStringLiteral("50784"), QStringLiteral("111010007")}, {QStringLiteral("85807"), QStringLiteral("111020002")},
        {QStringLiteral("85808"), QStringLiteral("111010002")}, {QStringLiteral("89804"), QStringLiteral("111010014")},
    };
    return tabla.value(cuentaHotel);
}

// The hotel account's number as the mapping compares it: its leading digits without
// leading zeros; "" when it starts with none.
QString numeroCuentaHotel(const QString& cuentaHotel)
{
    int i = 0;
    while (i < cuentaHotel.size() && cuentaHotel.at(i).isDigit())
        ++i;
    if (i == 0)
        return QString();
    QString n = cuentaHotel.left(i);
    while (n.size() > 1 && n.startsWith(QLatin1Char('0')))
        n.remove(0, 1);
    return n;
}

// The ledger's currency of the account's original currency ("" pesos).
QString CodigoMoneda(const QString& moneda)
{
    const QString m = moneda.trimmed().toUpper();
    if (m == QLatin1String("CLP"))
        return QStringLiteral("   4");
    if (m == QLatin1String("EUR"))
        return QStringLiteral("   3");
    if (m == QLatin1String("USD"))
        return QStringLiteral("   2");
    return QString();
}

}  // namespace

QString LectorPxSolCaja::CuentaContrapartida(const QString& descripcion, const QString& cuentaHotel, bool* esEcheq,
                                             QString* nroEcheq)
{
    for (const Palabra& p : kPalabras) {
        const QString palabra = QString::fromLatin1(p.palabra);
        const qsizetype i = descripcion.indexOf(palabra, 0, Qt::CaseInsensitive);
        if (i < 0)
            continue;
        if (palabra == u"echeq") {
            if (esEcheq)
                *esEcheq = true;
            if (nroEcheq)
                *nroEcheq = descripcion.mid(i + palabra.size()).trimmed();
        }
        return QString::fromLatin1(p.cuenta);
    }
    const QString hotel = cuentaHotel.trimmed();
    auto it = mapeoHotel_.constFind(hotel);
    if (it == mapeoHotel_.constEnd()) {
        QString codigo;
        const QString numero = numeroCuentaHotel(hotel);
        if (!numero.isEmpty()) {
            Recordset rs;
            AbrirRecordsetParametros(
                gDB(), QStringLiteral("SELECT TOP 1 CODIGO FROM MA_CUENTASADIC WITH(NOLOCK) WHERE OBSERVACIONES = ?"),
                {numero}, rs);
            if (!rs.Eof())
                codigo = rs.texto(QStringLiteral("CODIGO")).trimmed();
        }
        it = mapeoHotel_.insert(hotel, codigo);
    }
    if (!it.value().isEmpty())
        return it.value();
    const QString tabla = cuentaTablaHotel(hotel);
    return tabla.isEmpty() ? QStringLiteral("511") : tabla;
}

bool LectorPxSolCaja::verificarFormato(MotorImportacion& motor, const QString& primeraLinea, QString* mensaje)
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
    const QString ruta = motor.Estado().ArchivoTrabajo;
    if (ruta.isEmpty() || !pxsol::RecorrerLineas(ruta, probar))
        probar(primeraLinea);
    return pxsol::VerificarColumnas(MotorImportacion::NormalizarSeparador(cabecera), columnasLeidas(), mensaje);
}

bool LectorPxSolCaja::contar(MotorImportacion& motor, const QString& linea)
{
    return ValidarRegrabado(motor, linea, motor.Estado().ColumnasPxSol);
}

bool LectorPxSolCaja::ValidarRegrabado(MotorImportacion& motor, const QString& Detalle, QString& columnasPxSol)
{
    Q_UNUSED(motor);
    try {
        const QStringList campos = pxsol::DividirLinea(Detalle);
        if (pxsol::EsCabecera(campos, kFecha))
            columnasPxSol = MotorImportacion::NormalizarSeparador(Detalle);
        auto indice = [&](const QString& nombre) { return pxsol::IndiceColumna(columnasPxSol, nombre); };
        const int p = indice(kFecha);
        if (p < 0 || p >= campos.size())
            return false;
        const QDate fecha = platform::regional::parseDate(campos.at(p).trimmed());
        if (!fecha.isValid())
            return false;
        for (const char* n : {"Descripcion", "Reserva", "Cargos", "Creditos"}) {
            const int i = indice(QString::fromLatin1(n));
            if (i < 0 || i >= campos.size())
                return false;
        }
        auto campo = [&](const char* n) { return pxsol::Campo(columnasPxSol, campos, QString::fromLatin1(n)); };
        Movimiento mov;
        if (!LeerImportes(campo("Cargos"), campo("Creditos"),
                          indice(QStringLiteral("Tipo de cambio")) >= 0 ? campo("Tipo de cambio") : QString(),
                          indice(QStringLiteral("Moneda Original de la Cuenta")) >= 0 ? campo("Moneda Original de la Cuenta")
                                                                                       : QString(),
                          mov)
                 .isEmpty()
            || mov.omitir)
            return false;
        const QString descripcion = campo("Descripcion").trimmed();
        return MotorImportacion::MovimientosRegistrados(CuentaContrapartida(descripcion, campos.value(0)), fecha,
                                                        MotorImportacion::DetalleMovimiento(descripcion, kCuentaHotel),
                                                        kTC, mov.importe, campo("Reserva").trimmed(), mov.devolucion)
               > 0;
    } catch (...) {
        return false;
    }
}

QString LectorPxSolCaja::LeerImportes(const QString& cargos, const QString& creditos, const QString& cambio,
                                      const QString& moneda, Movimiento& mov)
{
    mov = Movimiento();
    const platform::AmountReading cotizacion = platform::readLeadingAmount(cambio);
    if (cotizacion.status == platform::AmountStatus::OutOfRange)
        return QStringLiteral("Tipo de cambio fuera de rango \"%1\"").arg(cambio.trimmed());
    const platform::AmountReading cargo = platform::readLeadingAmount(cargos);
    if (cargo.status == platform::AmountStatus::OutOfRange)
        return QStringLiteral("Cargos fuera de rango \"%1\"").arg(cargos.trimmed());
    // A charge is never booked by this import.
    if (cargo.value > Moneda()) {
        mov.omitir = true;
        return QString();
    }
    // Above a rate of 1 only the leading number counts ("100.00 USD").
    const platform::AmountReading credito = cotizacion.value > Moneda::fromInt(1) ? platform::readLeadingAmount(creditos)
                                                                           : platform::readAmount(creditos);
    if (credito.status == platform::AmountStatus::OutOfRange)
        return QStringLiteral("Creditos fuera de rango \"%1\"").arg(creditos.trimmed());
    if (credito.status == platform::AmountStatus::NotANumber)
        return QStringLiteral("Creditos \"%1\"").arg(creditos.trimmed());
    if (credito.value.isZero()) {
        mov.omitir = true;
        return QString();
    }
    // A foreign-currency movement is booked in pesos at its rate, the currency and the rate
    // kept on its lines.
    mov.moneda = CodigoMoneda(moneda);
    mov.cotizacion = cotizacion.value;
    Moneda importe = credito.value.abs();
    if (!mov.moneda.isEmpty()) {
        if (cotizacion.value <= Moneda())
            return QStringLiteral("Tipo de cambio \"%1\"").arg(cambio.trimmed());
        try {
            importe = (importe * cotizacion.value).roundHalfUp(2);
        } catch (const KtError&) {
            return QStringLiteral("Creditos fuera de rango en pesos \"%1\"").arg(creditos.trimmed());
        }
    }
    mov.importe = importe;
    // A negative credit is a refund: booked on the refund's side.
    mov.devolucion = credito.value.isNegative();
    return QString();
}

ResultadoLectura LectorPxSolCaja::LeerFilaPxSolCaja(MotorImportacion& motor)
{
    // A line too short for the header is reported and skipped, never read in part.
    try {
        return leerLinea(motor);
    } catch (const pxsol::ColumnaFaltante& f) {
        return motor.RechazarLinea(pxsol::SinColumna(f.columna));
    }
}

ResultadoLectura LectorPxSolCaja::leerLinea(MotorImportacion& motor)
{
    EstadoImportacion& e = motor.Estado();
    CpteImportado& c = motor.Cpte();
    const QStringList& campos = e.Campos;
    auto campo = [&](const QString& nombre) { return pxsol::Campo(e.CabeceraPxSol, campos, nombre); };

    // 1. A line one of whose fields is "Fecha" names the columns.
    if (pxsol::EsCabecera(campos, kFecha))
        e.CabeceraPxSol = MotorImportacion::NormalizarSeparador(e.TextoLinea);

    // 2-5. Lines that hold no movement.
    const QString cuentaHotel = campos.isEmpty() ? QString() : campos.first().trimmed();
    if (cuentaHotel.compare(u"ID de Cuenta", Qt::CaseInsensitive) == 0 || cuentaHotel.isEmpty()
        || cuentaHotel.compare(u"Total", Qt::CaseInsensitive) == 0)
        return ResultadoLectura::Omitir;
    if (campos.size() < 7)
        return ResultadoLectura::Omitir;
    const QDate fecha = platform::regional::parseDate(campo(kFecha).trimmed());
    if (!fecha.isValid())
        return ResultadoLectura::Omitir;

    // 6-8. The movement. Its branch and number come from the series when it is booked; until
    // then the reservation stands for its number in the report and the control row.
    const QString descripcion = campo(QStringLiteral("Descripcion")).trimmed();
    bool esEcheq = false;
    QString nroEcheq;
    const QString contrapartida = CuentaContrapartida(descripcion, cuentaHotel, &esEcheq, &nroEcheq);
    c = CpteImportado();
    c.LineaArchivo = e.Linea;
    c.FechaComprobante = fecha;
    c.Fecha = c.FechaTexto = c.Vencimiento = platform::regional::formatDate(fecha);
    c.TC = kTC;
    c.Suc = QStringLiteral("0001");
    c.Letra = kLetra;
    c.Razon = descripcion;
    c.Cuenta = kCuentaHotel;
    c.Reserva = campo(QStringLiteral("Reserva")).trimmed();
    c.Saldo = campo(QStringLiteral("Saldo")).trimmed();
    c.Nro = LibFunciones::CortarTextoMaximo(c.Reserva, 8);
    c.CuentaContrapartida = contrapartida;
    c.EsEcheq = esEcheq;
    c.NroEcheq = nroEcheq;
    // 9. Charges are not imported; the amount, in pesos.
    Movimiento mov;
    const QString motivo = LeerImportes(campo(QStringLiteral("Cargos")), campo(QStringLiteral("Creditos")),
                                        campo(QStringLiteral("Tipo de cambio")),
                                        campo(QStringLiteral("Moneda Original de la Cuenta")), mov);
    if (!motivo.isEmpty())
        return motor.RechazarLinea(motivo);
    if (mov.omitir)
        return ResultadoLectura::Omitir;

    c.CodigoMoneda = mov.moneda;
    c.Cotizacion = mov.moneda.isEmpty() ? Moneda() : mov.cotizacion;
    c.Total = mov.importe;
    c.TotalTexto = campo(QStringLiteral("Creditos")).trimmed();
    c.EsDevolucion = mov.devolucion;
    c.NumeradoPorSerie = true;
    // A movement has no number of its own: identical ones (two equal payments of a day) are
    // told apart by how many of them the file holds.
    if (runDeOcurrencias_ != e.NroTransmision) {
        runDeOcurrencias_ = e.NroTransmision;
        ocurrencias_.clear();
    }
    const QString identidad = QStringList{contrapartida.trimmed(), c.Fecha, MotorImportacion::DetalleMovimiento(c.Razon, c.Cuenta),
                                          c.Total.toString(), c.Reserva, c.EsDevolucion ? QStringLiteral("D") : QString()}
                                  .join(QChar(0x1F));
    c.Ocurrencia = ++ocurrencias_[identidad];
    // One control row per movement read, as for every kind; named by the reservation until
    // the movement is booked under its series' number.
    motor.GrabaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.Fecha, c.Total.toString(), e.NroTransmision, QString());
    return ResultadoLectura::Listo;
}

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
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/LectorPxSolComun.h"

namespace {

const QString kTC = QStringLiteral("CJA");
const QString kLetra = QStringLiteral("X");
const QString kUnegocioSerie = QStringLiteral("   1");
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

// The credited amount: above a rate of 1 only the leading number counts.
Moneda importeCreditos(const QString& creditos, const Moneda& cotizacion, bool* legible)
{
    const QString t = creditos.trimmed();
    if (cotizacion > Moneda::fromInt(1)) {
        *legible = true;
        return pxsol::NumeroInicialMoneda(t);
    }
    bool esNumero = false;
    const Moneda m = LibFunciones::TextoAMoneda(t, &esNumero);
    *legible = esNumero || t.isEmpty();
    return m;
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

bool LectorPxSolCaja::existeCuenta(const QString& codigo)
{
    auto it = cuentas_.constFind(codigo);
    if (it == cuentas_.constEnd())
        it = cuentas_.insert(codigo, gDB().ExisteEnTabla(QStringLiteral("MA_CUENTAS"), codigo, QStringLiteral("Codigo"),
                                                         nullptr, 8, QString(), true));
    return it.value();
}

QString LectorPxSolCaja::descripcionCuenta(const QString& codigo)
{
    auto it = descripciones_.constFind(codigo);
    if (it == descripciones_.constEnd())
        it = descripciones_.insert(codigo, gDB()
                                               .DatosTabla(QStringLiteral("MA_CUENTAS"), codigo,
                                                           QStringLiteral("DESCRIPCION"), QStringLiteral("Codigo"), 8,
                                                           QString(), true, false)
                                               .toString());
    return it.value();
}

QString LectorPxSolCaja::detalleGuardado(const QString& descripcion, const QString& cuenta)
{
    // An empty description takes the first line's account description, as the entry does.
    return MotorImportacion::DetalleAsiento(descripcion.isEmpty() ? descripcionCuenta(cuenta) : descripcion);
}

bool LectorPxSolCaja::registrado(const QString& cuenta, const QDate& fecha, const QString& detalle,
                                 const Moneda& importe, const QString& reserva, const QString* saldo)
{
    // Served by the index on (CUENTA, Fecha); TC in every form the ledger may hold it.
    const QStringList tcs = contable::VariantesCodigo(kTC);
    QString sql = QStringLiteral("SELECT TOP 1 ID FROM MV_ASIENTOS WITH(NOLOCK) WHERE CUENTA = ? AND Fecha = ? "
                                 "AND Detalle = ? AND TC IN (")
                  + contable::Marcadores(int(tcs.size()))
                  + QStringLiteral(") AND Importe = ? AND Cpte_Origen = ?");
    QVariantList valores{cuenta, fecha, detalle};
    for (const QString& t : tcs)
        valores << t;
    valores << importe.toDouble() << pxsol::TextoGuardado(reserva);
    if (saldo) {
        sql += QStringLiteral(" AND NroCAI = ?");
        valores << pxsol::TextoGuardado(*saldo);
    }
    Recordset rs;
    AbrirRecordsetParametros(gDB(), sql, valores, rs);
    return !rs.Eof();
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
        // A charge is never booked by this import.
        if (pxsol::NumeroInicialMoneda(campo("Cargos").trimmed()) > Moneda())
            return false;
        const int ic = indice(QStringLiteral("Tipo de cambio"));
        const Moneda cotizacion =
            ic >= 0 && ic < campos.size() ? pxsol::NumeroInicialMoneda(campos.at(ic).trimmed()) : Moneda();
        bool legible = false;
        const Moneda importe = importeCreditos(campo("Creditos"), cotizacion, &legible);
        if (!legible || importe.isZero())
            return false;
        const QString descripcion = campo("Descripcion").trimmed();
        const QString cuenta = CuentaContrapartida(descripcion, campos.value(0));
        return registrado(cuenta, fecha, detalleGuardado(descripcion, kCuentaHotel), importe,
                          campo("Reserva").trimmed(), nullptr);
    } catch (...) {
        return false;
    }
}

ResultadoLectura LectorPxSolCaja::LeerFilaPxSolCaja(MotorImportacion& motor)
{
    // A line too short for the header is reported and skipped, never read in part.
    try {
        return leerLinea(motor);
    } catch (const pxsol::ColumnaFaltante& f) {
        motor.grabarInexistentes(pxsol::LineaIncompleta(motor.Estado().Linea, f.columna), motor.Estado().ArchivoInforme);
        return ResultadoLectura::Omitir;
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
    c.EsEcheq = false;
    c.NroEcheq.clear();
    const QString cuentaHotel = campos.isEmpty() ? QString() : campos.first().trimmed();
    if (cuentaHotel.compare(u"ID de Cuenta", Qt::CaseInsensitive) == 0 || cuentaHotel.isEmpty()
        || cuentaHotel.compare(u"Total", Qt::CaseInsensitive) == 0)
        return ResultadoLectura::Omitir;
    if (campos.size() < 7)
        return ResultadoLectura::Omitir;
    const QDate fecha = platform::regional::parseDate(campo(kFecha).trimmed());
    if (!fecha.isValid())
        return ResultadoLectura::Omitir;
    c.FechaTexto = platform::regional::formatDate(fecha);

    // 6-8.
    c.TC = kTC;
    c.Suc = QStringLiteral("0001");
    c.Letra = kLetra;
    c.Razon = campo(QStringLiteral("Descripcion")).trimmed();
    c.Cuenta = kCuentaHotel;
    c.Reserva = campo(QStringLiteral("Reserva")).trimmed();
    c.Saldo = campo(QStringLiteral("Saldo")).trimmed();
    bool esEcheq = false;
    QString nroEcheq;
    c.CuentaContrapartida = CuentaContrapartida(c.Razon, cuentaHotel, &esEcheq, &nroEcheq);
    c.EsEcheq = esEcheq;
    c.NroEcheq = nroEcheq;
    const Moneda cotizacion = pxsol::NumeroInicialMoneda(campo(QStringLiteral("Tipo de cambio")).trimmed());
    campo(QStringLiteral("Moneda Original de la Cuenta"));  // read by the entry lines
    c.Cotizacion = cotizacion.toString();

    // 9. Charges are not imported; the amount.
    if (pxsol::NumeroInicialMoneda(campo(QStringLiteral("Cargos")).trimmed()) > Moneda())
        return ResultadoLectura::Omitir;
    bool legible = false;
    const Moneda importe = importeCreditos(campo(QStringLiteral("Creditos")), cotizacion, &legible);
    if (!legible) {
        motor.grabarInexistentes(QStringLiteral("Linea %1 con formato incorrecto (Creditos \"%2\"), no se importo")
                                     .arg(e.Linea)
                                     .arg(campo(QStringLiteral("Creditos")).trimmed()),
                                 e.ArchivoInforme);
        return ResultadoLectura::Omitir;
    }
    c.Total = importe.toString();

    // 10-11. Already booked: the same movement, its balance included. A second payment of a
    // reservation on the same day, for the same amount, differs only in its balance.
    if (registrado(c.CuentaContrapartida, fecha, detalleGuardado(c.Razon, c.Cuenta), importe, c.Reserva, &c.Saldo)) {
        // The detail is the row's message in every run, not only unattended (GrabaControl's rule
        // for hotel runs): the viewer must not list a booked line as missing from the system.
        {
            struct Desatendido {
                bool& valor;
                const bool antes;
                ~Desatendido() { valor = antes; }
            } guarda{motor.Opciones().autoPxSol, motor.Opciones().autoPxSol};
            motor.Opciones().autoPxSol = true;
            motor.GrabaControl(c.Cuenta, c.TC, c.Suc, LibFunciones::CortarTextoMaximo(c.Reserva, 8), c.Letra,
                               c.FechaTexto, c.Total, e.NroTransmision, QStringLiteral("EXISTE EN SISTEMA"));
        }
        e.YaExiste += 1;
        e.TextoEstado = QStringLiteral("Comprobante existente, se omite");
        motor.MostrarProgresoImportacion();
        return ResultadoLectura::Omitir;
    }

    // No entry on an account the chart does not hold.
    for (const QString& cuenta : {c.Cuenta, c.CuentaContrapartida}) {
        if (!existeCuenta(cuenta)) {
            motor.grabarInexistentes(QStringLiteral("Cuenta Inexistente - Caja : ") + cuenta + QLatin1Char(',')
                                         + cuentaHotel + QLatin1Char(',') + c.FechaTexto + QLatin1Char(',')
                                         + c.Reserva + QLatin1Char(',') + c.Razon + QStringLiteral(", no se importo"),
                                     e.ArchivoInforme);
            return ResultadoLectura::Omitir;
        }
    }

    // Not booked: compare-only lists it and writes nothing, not even a series number.
    ++e.NoEncontrados;
    if (motor.SoloComparar()) {
        motor.grabarInexistentes(QStringLiteral("No registrado ,")
                                     + LibFunciones::CortarTextoMaximo(c.Cuenta + QLatin1Char(' ') + c.Razon.trimmed(), 50)
                                     + QLatin1Char(',') + c.TC + QLatin1Char(',') + c.Suc
                                     + LibFunciones::CortarTextoMaximo(c.Reserva, 8) + c.Letra + QLatin1Char(',')
                                     + c.FechaTexto,
                                 e.ArchivoInforme);
        return ResultadoLectura::Omitir;
    }

    // 12. The series gives branch and number; read again, and advanced, inside the voucher's
    // write transaction, so two imports never take one number.
    MotorImportacion* m = &motor;
    auto sinSerie = [m]() {
        const CpteImportado& v = m->Cpte();
        m->grabarInexistentes(QStringLiteral("No hay talonario configurado para ") + kTC + QStringLiteral(" letra ")
                                     + kLetra + QStringLiteral(", no se importo,") + v.FechaTexto + QLatin1Char(',')
                                     + v.Reserva + QLatin1Char(',') + v.Razon + QLatin1Char(',') + v.Total,
                              m->Estado().ArchivoInforme);
    };
    auto numerar = [m]() {
        QString suc, nro, letra = kLetra;
        Lbc_Asiento().DatosComprobante(kTC, suc, nro, letra, kUnegocioSerie);
        if (suc.isEmpty() || nro.isEmpty())
            return false;
        CpteImportado& v = m->Cpte();
        v.Suc = suc;
        v.Nro = nro;
        v.Letra = letra;
        return true;
    };
    if (!numerar()) {
        sinSerie();
        return ResultadoLectura::Omitir;
    }

    // 13. The entry.
    c.Fecha = c.FechaTexto;
    c.Vencimiento = c.FechaTexto;
    AsientoImportado& a = motor.Asiento();
    a.Reiniciar();
    a.Periodo = PeriodoDeFecha(c.FechaTexto);
    if (!tipoRegLeido_) {
        tipoReg_ = ObtieneTipoRegCont(kTC);
        tipoRegLeido_ = true;
    }
    a.TipoReg = tipoReg_;
    a.MesOperativo = fecha.month();
    a.NumerarEnTransaccion = [numerar, sinSerie]() {
        if (numerar())
            return true;
        sinSerie();
        return false;
    };

    // 14-17. Two lines for the amount: the customer credited, the counter account debited.
    motor.AgregarLineaAsiento(c.Cuenta, QStringLiteral("H"), importe);
    motor.AgregarLineaAsiento(c.CuentaContrapartida, QStringLiteral("D"), importe);
    return ResultadoLectura::Listo;
}

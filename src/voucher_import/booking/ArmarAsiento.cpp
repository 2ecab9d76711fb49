// The ledger-entry lines of an imported voucher. Each line is kept as a typed record and
// turned into its ledger row (FilaDeLineaAsiento) only when the voucher's write transaction
// has taken the entry number.
#include "voucher_import/run/MotorImportacion.h"

#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "platform/core/Log.h"
#include "masterdata/ModDocumentos.h"
#include "masterdata/ModGlobal.h"
#include "platform/core/KtError.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/record/TiposComprobante.h"
#include "voucher_import/record/UtilColumnas.h"

#include <algorithm>

namespace {

Moneda Importe(const QString& texto) { return LibFunciones::TextoAMoneda(texto.trimmed()); }

QString Numero(const Moneda& m) { return m.toString(); }

// A credit note writes its VAT-book amounts negative: a positive value negated.
Moneda Negado(const Moneda& m) { return m > Moneda() ? -m : m; }

QString TextoDeTabla(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Why an entry line cannot go on the account ("" when it can): it must exist and take entries.
// An account found fit is not read again in the run (`asentables`).
QString MotivoCuentaInvalida(const QString& cuenta, QSet<QString>& asentables)
{
    if (asentables.contains(cuenta))
        return QString();
    if (cuenta.trimmed().isEmpty())
        return QStringLiteral("linea del asiento sin cuenta");
    Recordset rs;
    AbrirRecordsetParametros(gDB(), QStringLiteral("SELECT TITULO FROM MA_CUENTAS WHERE CODIGO = ?"), {cuenta}, rs);
    if (rs.Eof())
        return QStringLiteral("la cuenta %1 no existe").arg(cuenta.trimmed());
    if (rs.value(0).toInt() != 0)
        return QStringLiteral("la cuenta %1 es un titulo").arg(cuenta.trimmed());
    asentables.insert(cuenta);
    return QString();
}

// Whether the date falls in an exercise that is not closed.
bool EnEjercicioAbierto(const QDate& d)
{
    if (!d.isValid())
        return false;
    Recordset rs;
    AbrirRecordsetParametros(gDB(),
                             QStringLiteral("SELECT Cerrado FROM MV_EJERCICIOS WHERE [FECHA DESDE] <= ? AND [FECHA HASTA] >= ?"),
                             {d, d}, rs);
    for (; !rs.Eof(); rs.MoveNext())
        if (rs.value(0).toInt() == 0)
            return true;
    return false;
}

// Whether the ledger's currency table holds the code.
bool MonedaConocida(const QString& codigo)
{
    Recordset rs;
    AbrirRecordsetParametros(gDB(), QStringLiteral("SELECT Codigo FROM TA_MONEDAS WHERE Codigo = ?"),
                             {LibFunciones::AlinearCodigo(codigo.trimmed(), 4)}, rs);
    return !rs.Eof();
}

// The recording time every line carries, formatted once per second of the clock.
QString MomentoGrabacion()
{
    thread_local qint64 segundo = -1;
    thread_local QString texto;
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (ahora != segundo) {
        segundo = ahora;
        texto = platform::regional::formatDateTime(QDateTime::fromSecsSinceEpoch(ahora));
    }
    return texto;
}

// A column as DatosTabla answers it (Null is "", a date a date-time), as text.
QString TextoDeColumna(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return TextoDeTabla(QDateTime(v.toDate(), QTime(0, 0)));
    if (v.typeId() == QMetaType::QDateTime)
        return TextoDeTabla(v);
    return LibFunciones::ValorNoNulo(v);
}

// The additional data of the voucher's account, read once per run: the row as DatosTabla
// finds it (the trimmed code). Null when it is not known whole (no row, or the read failed):
// the caller then asks DatosTabla column by column, with its error treatment.
const EstadoImportacion::DatosCuentaAdicional* DatosAdicionales(EstadoImportacion& e, const QString& cuenta)
{
    auto it = e.CuentasAdicionales.constFind(cuenta);
    if (it != e.CuentasAdicionales.constEnd())
        return &it.value();
    Recordset rs;
    try {
        AbrirRecordsetParametros(gDB(),
                                 QStringLiteral("SELECT TOP 1 CodigoImputacion, Provincia, IVA FROM MA_CUENTASADIC  with(nolock) "
                                                " WHERE LTRIM(RTRIM(Codigo)) = ?"),
                                 {cuenta.trimmed()}, rs);
    } catch (const KtError&) {
        return nullptr;
    }
    if (rs.Eof())
        return nullptr;
    it = e.CuentasAdicionales.insert(
        cuenta, {TextoDeColumna(rs.value(0)), TextoDeColumna(rs.value(1)), TextoDeColumna(rs.value(2))});
    return &it.value();
}

// Why the entry's counterpart and its VAT book disagree in sign ("" when they agree): a sale
// that debits its customer books positive and one that credits it negative; a purchase that
// credits its supplier positive and one that debits it negative. The line carrying the book is
// the counterpart's whenever the voucher has a total.
QString MotivoSignoDelLibro(const QList<LineaAsientoImportado>& lineas)
{
    for (const LineaAsientoImportado& l : lineas) {
        if (!l.Cabecera)
            continue;
        const auto& cab = *l.Cabecera;
        if (cab.TipoLibro.isEmpty() || cab.Total.isZero())
            return QString();
        const bool ventas = cab.TipoLibro == QLatin1String("Ventas");
        const bool alDebe = l.DebeHaber == QLatin1String("D");
        if ((alDebe == ventas) == (cab.Total > Moneda()))
            return QString();
        return QStringLiteral("el libro de IVA (%1) y la cuenta %2 al %3 no coinciden en signo")
            .arg(cab.Total.toString(2), l.Cuenta.trimmed(), alDebe ? QStringLiteral("debe") : QStringLiteral("haber"));
    }
    return QString();
}

// The ledger's document column (MV_ASIENTOS.CabCUIT).
constexpr int kLargoDocumento = 13;

}  // namespace

QString MotorImportacion::ContrapartidaDelComprobante()
{
    const CpteImportado& c = cpte_;
    if (!c.CuentaContrapartida.isEmpty())
        return c.CuentaContrapartida;
    const EstadoImportacion::DatosCuentaAdicional* adicional = DatosAdicionales(estado_, c.Cuenta);
    const QString cuenta = adicional ? adicional->CodigoImputacion
                                     : TextoDeTabla(gDB().DatosTabla(QStringLiteral("MA_CUENTASADIC"), c.Cuenta,
                                                                     QStringLiteral("CodigoImputacion"),
                                                                     QStringLiteral("Codigo")));
    return cuenta.isEmpty() ? estado_.CTA_COMPRA : cuenta;
}

QString MotorImportacion::DetalleAsiento(const QString& Razon)
{
    return TextoComoSeGuarda(LibFunciones::CortarTextoMaximo(LibFunciones::TextoSQL(Razon), 200).trimmed());
}

void MotorImportacion::ArmarAsiento()
{
    EstadoImportacion& e = estado_;
    CpteImportado& c = cpte_;
    const TipoImportacion tipo = e.Tipo;
    const bool caja = tipo == TipoImportacion::PxSolCaja;
    prepararAsiento();
    // 6. Sides, by the voucher type's row.
    const std::optional<TipoComprobante> clase = caja ? std::nullopt : TipoDelLado(c.TC, EsDeVentas(tipo));
    if (!caja && !clase) {
        RechazarAsiento(MotivoTipoNoAdmitido(c.TC, EsDeVentas(tipo)));
        return;
    }
    QString primero;
    if (caja)
        // A receipt credits the hotel's customer; a refund debits it.
        primero = c.EsDevolucion ? QStringLiteral("D") : QStringLiteral("H");
    else
        primero = clase->contraparteAlDebe ? QStringLiteral("D") : QStringLiteral("H");
    const QString resto = primero == QLatin1String("D") ? QStringLiteral("H") : QStringLiteral("D");
    if (!agregarLineas(clase, primero, resto) || !cuadrarAsiento(primero))
        return;
    // A voucher of no amount (a complimentary stay) has nothing to book: it is done, and said so.
    if (asiento_.Lineas.isEmpty()) {
        const QString motivo = QStringLiteral("importe cero, nada que asentar");
        Informar(ResultadoComprobante::ImporteCero,
                 QStringLiteral("Linea %1: ").arg(e.Linea) + motivo + u','
                     + LibFunciones::CortarTextoMaximo(c.Cuenta + QLatin1Char(' ') + c.Razon.trimmed(), 50) + u','
                     + c.TC + u',' + c.Suc + c.Nro + c.Letra + u',' + c.FechaTexto());
        MarcarControlDelComprobante(motivo);
        return;
    }
    verificarAsiento();
}

void MotorImportacion::prepararAsiento()
{
    EstadoImportacion& e = estado_;
    CpteImportado& c = cpte_;
    const TipoImportacion tipo = e.Tipo;
    const bool caja = tipo == TipoImportacion::PxSolCaja;

    // 1-2. Counter account and province of the voucher's account.
    const EstadoImportacion::DatosCuentaAdicional* adicional = caja ? nullptr : DatosAdicionales(e, c.Cuenta);
    c.CuentaContrapartida = ContrapartidaDelComprobante();
    if (!caja)
        c.Provincia = adicional ? adicional->Provincia
                                : TextoDeTabla(gDB().DatosTabla(QStringLiteral("MA_CUENTASADIC"), c.Cuenta,
                                                                QStringLiteral("Provincia"), QStringLiteral("Codigo")));

    // 3. The due date in dd/MM/yyyy.
    if (const QDate v = platform::regional::parseDate(c.Vencimiento.trimmed()); v.isValid())
        c.Vencimiento = platform::regional::formatDate(v);

    // 4-5. Period and register; the number is taken inside the write transaction.
    asiento_.Reiniciar();
    auto periodo = estado_.PeriodosPorFecha.constFind(c.FechaTexto());
    if (periodo == estado_.PeriodosPorFecha.constEnd())
        periodo = estado_.PeriodosPorFecha.insert(c.FechaTexto(), PeriodoDeFecha(c.FechaTexto()));
    asiento_.Periodo = periodo.value();
    if (auto r = e.RegistrosPorTC.constFind(c.TC); r != e.RegistrosPorTC.constEnd()) {
        asiento_.TipoReg = r.value();
    } else {
        bool leida = false;
        asiento_.TipoReg = ObtieneTipoRegCont(c.TC, &leida);
        if (leida)
            e.RegistrosPorTC.insert(c.TC, asiento_.TipoReg);
    }
    asiento_.MesOperativo = c.Fecha.month();
}

bool MotorImportacion::agregarLineas(const std::optional<TipoComprobante>& clase, const QString& primero,
                                     const QString& resto)
{
    EstadoImportacion& e = estado_;
    CpteImportado& c = cpte_;
    const TipoImportacion tipo = e.Tipo;
    const bool caja = tipo == TipoImportacion::PxSolCaja;
    // 7. The lines, in order (a zero amount adds none).
    const Moneda total = c.Total;
    if (caja) {
        // A movement is one amount: the customer on one side, the counter account on the other.
        AgregarLineaAsiento(c.Cuenta, primero, total);
        AgregarLineaAsiento(c.CuentaContrapartida, resto, total);
    } else {
        QList<QPair<QString, Moneda>> partes;
        partes.append({c.CuentaContrapartida, c.NetoGravado});
        if (!c.NoGravado.isZero())
            partes.append({c.CuentaContrapartida, c.NoGravado});
        partes.append({e.CTA_IVA, c.Iva21});
        partes.append({e.CTA_IVA, c.Iva105});
        partes.append({e.CTA_IVA, c.Iva27});
        partes.append({e.CTA_IVA, c.Iva4});
        partes.append({e.CTA_PERCIIBB, c.PercepcionIibb});
        partes.append({e.CTA_PERCIVA, c.PercepcionIva});
        // The tax-site lists give a letter-C voucher only its total: all of it but the
        // perception is the counter account's. A total below its perception does not add up.
        if (EsArca(tipo) && c.Letra.trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0) {
            const Moneda neto = total.abs() - c.PercepcionIva.abs();
            if (neto.isNegative()) {
                RechazarAsiento(QStringLiteral("la suma de las partes (%1) no coincide con el total (%2)")
                                    .arg(c.PercepcionIva.abs().toString(2), total.abs().toString(2)));
                return false;
            }
            partes.append({c.CuentaContrapartida, neto});
        }
        partes.append({c.CuentaContrapartida, c.Exento});
        // Parts are taken without their sign, unless a part read negative (an untaxed amount
        // that lowers the total) is what makes the voucher add up: that one goes on the other side.
        Moneda sumaAbsoluta, sumaConSigno;
        for (const auto& p : std::as_const(partes)) {
            sumaAbsoluta += p.second.abs();
            sumaConSigno += total.isNegative() ? -p.second : p.second;
        }
        const bool conSigno = (total.abs() - sumaConSigno).abs() < (total.abs() - sumaAbsoluta).abs();
        AgregarLineaAsiento(c.Cuenta, primero, total);
        for (const auto& p : std::as_const(partes)) {
            const bool invertida = conSigno && (total.isNegative() ? p.second > Moneda() : p.second.isNegative());
            AgregarLineaAsiento(p.first, invertida ? primero : resto, p.second);
        }
        // A discount lowers the sale: a debit on an invoice, a credit on a credit note. Without
        // a discount account it lowers the sales account itself.
        if (tipo == TipoImportacion::PxSolVentas)
            AgregarLineaAsiento(e.CTA_DESCUENTOS.isEmpty() ? c.CuentaContrapartida : e.CTA_DESCUENTOS, primero,
                                c.Reintegro.abs());
    }
    return true;
}

bool MotorImportacion::cuadrarAsiento(const QString& primero)
{
    const CpteImportado& c = cpte_;
    const Moneda total = c.Total;
    // The difference line: rounding only (the cents a total differs from its parts). More
    // than that is an amount misread or not read: the voucher is refused, never plugged.
    Moneda debe, haber;
    for (const LineaAsientoImportado& l : asiento_.Lineas)
        (l.DebeHaber == QLatin1String("D") ? debe : haber) += l.Importe;
    const Moneda diferencia = debe - haber;
    const Moneda tolerancia = std::max(Moneda::fromUnits(500), Moneda::fromUnits(100) * qint64(asiento_.Lineas.size()));
    if (diferencia.abs() > tolerancia) {
        const Moneda partes = primero == QLatin1String("D") ? haber - (debe - total.abs()) : debe - (haber - total.abs());
        RechazarAsiento(QStringLiteral("la suma de las partes (%1) no coincide con el total (%2)")
                            .arg(partes.toString(2), total.abs().toString(2)));
        return false;
    }
    if (diferencia > Moneda())
        AgregarLineaAsiento(c.CuentaContrapartida, QStringLiteral("H"), diferencia);
    else if (diferencia < Moneda())
        AgregarLineaAsiento(c.CuentaContrapartida, QStringLiteral("D"), -diferencia);
    return true;
}

void MotorImportacion::verificarAsiento()
{
    EstadoImportacion& e = estado_;
    CpteImportado& c = cpte_;
    const TipoImportacion tipo = e.Tipo;
    const bool caja = tipo == TipoImportacion::PxSolCaja;
    // 8. The checks every kind passes: nothing is written on an account that is missing or a
    // title, in a year that is closed or in none, nor in a currency the ledger does not know;
    // nor a document longer than the ledger keeps (the write would refuse it in its own words).
    if (c.Cuit.trimmed().size() > kLargoDocumento) {
        RechazarAsiento(QStringLiteral("documento de mas de %1 caracteres: %2").arg(kLargoDocumento).arg(c.Cuit.trimmed()));
        return;
    }
    // An account is never created for a document the tax site could not have issued: its
    // VAT book would carry it.
    if (cuentaPorCrear_)
        if (const QString motivo = MotivoDocumentoParaAlta(c.Cuit); !motivo.isEmpty()) {
            RechazarAsiento(motivo + QStringLiteral(": no se crea su cuenta"));
            return;
        }
    if (const QString motivo = MotivoSignoDelLibro(asiento_.Lineas); !motivo.isEmpty()) {
        RechazarAsiento(motivo);
        return;
    }
    for (const LineaAsientoImportado& l : std::as_const(asiento_.Lineas)) {
        // The account the voucher's counterpart gets once the voucher passed its checks.
        if (cuentaPorCrear_ && l.Cuenta == c.Cuenta)
            continue;
        QString motivo = MotivoCuentaInvalida(l.Cuenta, e.CuentasAsentables);
        // The cash movement's fallback counter account is no account of the user's file.
        if (!motivo.isEmpty() && caja && contrapartidaSinMapeo_ && l.Cuenta == c.CuentaContrapartida)
            motivo = QStringLiteral("la cuenta del hotel %1 no tiene cuenta contable asociada (ni existe la cuenta %2)")
                         .arg(c.CuentaHotel.trimmed(), l.Cuenta.trimmed());
        if (!motivo.isEmpty()) {
            RechazarAsiento(motivo);
            return;
        }
    }
    const auto abierto = [&] {
        auto it = e.EjercicioAbiertoPorFecha.constFind(c.FechaTexto());
        if (it == e.EjercicioAbiertoPorFecha.constEnd())
            it = e.EjercicioAbiertoPorFecha.insert(c.FechaTexto(), EnEjercicioAbierto(c.Fecha));
        return it.value();
    };
    if (!asiento_.Lineas.isEmpty() && !abierto()) {
        RechazarAsiento(QStringLiteral("fuera de ejercicio abierto"));
        return;
    }
    const QString moneda = c.EnPesos ? QString() : c.CodigoMoneda.trimmed();
    if (!asiento_.Lineas.isEmpty() && !moneda.isEmpty() && moneda != QLatin1String("1")) {
        auto it = e.MonedasConocidas.constFind(moneda);
        if (it == e.MonedasConocidas.constEnd())
            it = e.MonedasConocidas.insert(moneda, MonedaConocida(moneda));
        if (!it.value()) {
            RechazarAsiento(QStringLiteral("moneda %1 sin codigo en el sistema").arg(moneda));
            return;
        }
    }
    // What the write would refuse is said here, in both modes: another supplier's voucher of
    // the number on the account (the sundry suppliers'), a series to number the voucher from.
    if (!caja && !EsDeVentas(tipo) && !cuentaPorCrear_ && !asiento_.Lineas.isEmpty())
        if (const QString motivo = MotivoCabeceraAjena(); !motivo.isEmpty()) {
            RechazarAsiento(motivo);
            return;
        }
    const QString serie = c.TC.trimmed() + u'|' + c.Letra.trimmed();
    if (c.NumeradoPorSerie && !asiento_.Lineas.isEmpty() && !e.SeriesHalladas.contains(serie)) {
        if (const QString motivo = MotivoSinSerie(); !motivo.isEmpty()) {
            RechazarAsiento(motivo);
            return;
        }
        e.SeriesHalladas.insert(serie);
    }
}

void MotorImportacion::RechazarAsiento(const QString& motivo)
{
    EstadoImportacion& e = estado_;
    CpteImportado& c = cpte_;
    asiento_.Lineas.clear();
    const QString id = c.Suc + c.Nro + c.Letra;
    const QString texto = QStringLiteral("Linea %1: %2").arg(e.Linea).arg(motivo);
    Informar(ResultadoComprobante::Rechazado,
             texto + QStringLiteral(", no se importo,")
                 + LibFunciones::CortarTextoMaximo(c.Cuenta + QLatin1Char(' ') + c.Razon.trimmed(), 50) + QLatin1Char(',')
                 + c.TC + QLatin1Char(',') + id + QLatin1Char(',') + c.FechaTexto());
    // The voucher's control row says why it is not in the books.
    MarcarControlDelComprobante(MensajeRechazo(motivo));
}

void MotorImportacion::AgregarLineaAsiento(const QString& CuentaLinea, const QString& DebeHaber,
                                           const Moneda& ImporteLinea)
{
    if (ImporteLinea.isZero())
        return;
    EstadoImportacion& e = estado_;
    CpteImportado& c = cpte_;
    const TipoImportacion tipo = e.Tipo;
    const bool caja = tipo == TipoImportacion::PxSolCaja;

    if (c.Razon.isEmpty())
        c.Razon = TextoDeTabla(gDB().DatosTabla(QStringLiteral("MA_CUENTAS"), CuentaLinea, QStringLiteral("DESCRIPCION"),
                                                QStringLiteral("Codigo")));

    LineaAsientoImportado l;
    l.Cuenta = CuentaLinea;
    l.DebeHaber = DebeHaber;
    l.Importe = ImporteLinea.abs();
    l.Secuencia = ++asiento_.Secuencia;
    l.Fecha = c.Fecha;
    asiento_.MesOperativo = l.Fecha.month();
    l.Periodo = asiento_.Periodo;
    l.TC = c.TC.trimmed();
    l.TipoReg = asiento_.TipoReg;
    l.Detalle = DetalleAsiento(c.Razon);
    l.Vencimiento = c.Vencimiento;
    const Moneda total = c.Total;
    l.CabImporte = total.abs();
    l.CodigoMoneda = QStringLiteral("   1");
    l.Cotizacion = Moneda::fromInt(1);
    if (!c.EnPesos && !c.CodigoMoneda.trimmed().isEmpty()) {
        // A movement kept in its currency: its amount with the currency's code and the rate.
        l.CodigoMoneda = c.CodigoMoneda;
        l.Cotizacion = c.Cotizacion;
    }
    l.DeCaja = caja;
    if (caja) {
        l.Saldo = c.Saldo;
        l.Reserva = c.Reserva;
    }
    l.UnidadNegocio = LibFunciones::AlinearCodigo(e.UnidadNegocio);
    l.Grabacion = MomentoGrabacion();
    l.Transmision = Importe(e.NroTransmision);

    if (l.Secuencia == 1 && !EsTipoSinCabecera(c.TC)) {
        const std::optional<TipoComprobante> clase = BuscarTipo(c.TC);
        const bool nc = clase && clase->signoLibro() < 0;
        LineaAsientoImportado::CabeceraLinea cab;
        cab.Cuenta = CuentaLinea;
        cab.Nombre = LibFunciones::CortarTextoMaximo(c.Razon, 50);
        cab.Cuit = c.Cuit;
        if (tipo == TipoImportacion::PxSolVentas) {
            const QString cond = c.CondicionFiscal.trimmed();
            cab.CondicionIvaHotel = true;
            cab.CondicionIva = QStringLiteral("   1");
            if (cond.compare(QLatin1String("Consumidor Final"), Qt::CaseInsensitive) == 0
                || cond.compare(QLatin1String("Extranjero"), Qt::CaseInsensitive) == 0)
                cab.CondicionIva = QStringLiteral("   3");
            else if (cond.compare(QLatin1String("Exento"), Qt::CaseInsensitive) == 0)
                cab.CondicionIva = QStringLiteral("   4");
        } else {
            const QString letra = c.Letra.trimmed().toUpper();
            const auto iva = [&] {
                if (const auto* adicional = DatosAdicionales(e, c.Cuenta))
                    return adicional->IVA;
                return TextoDeTabla(gDB().DatosTabla(QStringLiteral("MA_CUENTASADIC"), c.Cuenta, QStringLiteral("IVA"),
                                                     QStringLiteral("Codigo")));
            };
            cab.CondicionIva = letra == QLatin1String("A") || letra == QLatin1String("C")
                                   ? QStringLiteral("   1")
                                   : LibFunciones::AlinearCodigo(iva());
        }
        cab.TipoLibro = caja               ? QString()
                        : EsDeVentas(tipo) ? QStringLiteral("Ventas")
                                           : QStringLiteral("Compras");
        auto libro = [nc](const Moneda& m) { return nc ? Negado(m) : m; };
        cab.Total = libro(total);
        cab.NoGravado = libro(c.NoGravado);
        cab.NetoGravado = libro(c.NetoGravado);
        cab.Iva21 = libro(c.Iva21);
        cab.Iva105 = libro(c.Iva105);
        cab.Iva27 = libro(c.Iva27);
        cab.PercepcionIibb = libro(c.PercepcionIibb);
        // The book's perception is the entry's perception line, whatever the voucher's letter.
        cab.PercepcionIva = libro(c.PercepcionIva);
        cab.Exento = libro(c.Exento);
        cab.Iva4 = libro(c.Iva4);
        cab.Alicuota21 = Importe(c.Alicuota21);
        cab.Alicuota105 = Importe(c.Alicuota105);
        cab.Alicuota27 = Importe(c.Alicuota27);
        cab.Alicuota4 = Importe(c.Alicuota4);
        l.Cabecera = cab;
    } else if (caja && c.EsEcheq) {
        l.Echeq = LineaAsientoImportado::EcheqLinea{QStringLiteral("-") + c.NroEcheq, c.Cuenta};
    }
    asiento_.Lineas.append(l);
}

QString TextoComoSeGuarda(const QString& texto)
{
    return texto.contains(QLatin1Char('\'')) ? QString(texto).remove(QLatin1Char('\'')) : texto;
}

FilaInsercion FilaDeLineaAsiento(const LineaAsientoImportado& l, qint32 numeroAsiento, const QString& suc,
                                 const QString& nro, const QString& letra)
{
    // The column names are literals: a line writes some fifty of them, for every voucher.
    constexpr qsizetype kPares = 64;
    FilaInsercion f;
    f.columnas.reserve(kPares);
    f.valores.reserve(kPares);
    f.tipos.reserve(kPares);
    // Texts lose their apostrophes; amounts go as plain numerals.
    const auto texto = [&f](const char* campo, const QString& valor) { f.texto(campo, TextoComoSeGuarda(valor)); };
    const auto numero = [&f](const char* campo, const Moneda& valor) { f.numero(campo, Numero(valor)); };
    const QString fecha = l.Fecha.isValid() ? platform::regional::formatDate(l.Fecha) : QString();

    texto("Fecha", fecha);
    texto("MES_OPERATIVO", QString::number(l.Fecha.month()));
    f.numero("[NUMERO ASIENTO]", QString::number(numeroAsiento));
    texto("CUENTA", l.Cuenta);
    numero("Secuencia", Moneda::fromInt(l.Secuencia));
    numero("CabImporte", l.CabImporte);
    texto("FechaSubdiario", fecha);
    texto("[DEBE-HABER]", l.DebeHaber);
    numero("Importe", l.Importe);
    texto("Periodo", QString::number(l.Periodo));
    texto("TC", l.TC);
    f.texto("Sucursal", suc);
    f.texto("Numero", nro);
    f.texto("Letra", letra);
    texto("Tipo_Reg", l.TipoReg);
    texto("Detalle", l.Detalle);
    texto("Vencimiento", l.Vencimiento);
    texto("Moneda", l.CodigoMoneda);
    numero("Cotizacion", l.Cotizacion);
    if (l.DeCaja) {
        texto("NroCAI", l.Saldo);
        texto("Cpte_Origen", l.Reserva);
    }
    texto("IdCajas", LibFunciones::AlinearCodigo(QStringLiteral("1")));
    texto("UNegocio", l.UnidadNegocio);
    texto("USUARIO_LOGEADO", QStringLiteral("IMPORTACION"));
    texto("Fechahora_Grabacion", l.Grabacion);
    numero("Transmision", l.Transmision);

    if (const auto& cab = l.Cabecera) {
        texto("CabCuenta", cab->Cuenta);
        texto("CabNombre", cab->Nombre);
        texto("CabCUIT", cab->Cuit);
        texto(cab->CondicionIvaHotel ? "CabCondIva" : "CabCondIVA", cab->CondicionIva);
        texto("LIVA_TIPO", cab->TipoLibro);
        numero("LIVA_TOTAL", cab->Total);
        numero("LIVA_IMPNETONGRAV", cab->NoGravado);
        numero("LIVA_IMPNETOGRAV", cab->NetoGravado);
        numero("LIVA_ImpIVA", cab->Iva21);
        numero("LIVA_ImpIVA2", cab->Iva105);
        numero("LIVA_ImpIVA3", cab->Iva27);
        numero("LIVA_RET_IBTOS", cab->PercepcionIibb);
        numero("LIVA_RET_PERC", cab->PercepcionIva);
        numero("LIVA_EXENTO", cab->Exento);
        numero("LIVA_ImpIVA4", cab->Iva4);
        numero("LIVA_ALICIVA", cab->Alicuota21);
        numero("LIVA_ALICIVA2", cab->Alicuota105);
        numero("LIVA_ALICIVA3", cab->Alicuota27);
        numero("LIVA_ALICIVA4", cab->Alicuota4);
        numero("LIVA_IMPIVAREC", Moneda());
        numero("LIVA_ALICIVAREC", Moneda());
        numero("LIVA_RET_GANANCIAS", Moneda());
    } else if (const auto& echeq = l.Echeq) {
        texto("NroComprobanteBancario", echeq->Numero);
        texto("Clearing", QString());
        texto("IdBanco", QStringLiteral("1115"));
        texto("CuentaOrigen", echeq->CuentaOrigen);
    }
    return f;
}

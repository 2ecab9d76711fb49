// The reader of the tax site's voucher lists (kinds 2 and 3).
#include "voucher_import/LectorArca.h"

#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "voucher_import/UtilColumnas.h"
#include "platform/core/KtError.h"
#include "platform/text/InputReaders.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

struct FilaTipo {
    const char* codigos[2];
    const char* ventas;
    const char* compras;
    const char* letra;
};

// The first matching row wins; "195" stands last.
const FilaTipo kTipos[] = {
    {{"1", "01"}, "FC", "FCC", "A"},       {{"2", "02"}, "ND", "NDC", "A"},
    {{"3", "03"}, "NC", "NCC", "A"},       {{"4", "004"}, "RCV", "RC", "A"},
    {{"6", "06"}, "FC", "FCC", "B"},       {{"7", "07"}, "ND", "NDC", "B"},
    {{"8", "08"}, "NC", "NCC", "B"},       {{"9", "009"}, "RCV", "RC", "B"},
    {{"11", "011"}, "FC", "FCC", "C"},     {{"12", "012"}, "ND", "NDC", "C"},
    {{"13", "013"}, "NC", "NCC", "C"},     {{"15", "015"}, "RCV", "RC", "C"},
    {{"51", "051"}, "OSF", "OSFC", "A"},   {{"52", "052"}, "OSC", "OSCC", "A"},
    {{"53", "053"}, "OSD", "OSDC", "A"},   {{"54", "054"}, "RCV", "RC", "M"},
    {{"60", "060"}, "CVLP", "CCLP", "A"},  {{"61", "061"}, "CVLP", "CCLP", "B"},
    {{"63", "063"}, "LQV", "LQC", "A"},    {{"64", "064"}, "LQV", "LQC", "B"},
    {{"195", nullptr}, "FC", "FCC", "T"},
};

// Positions of the amounts in each layout; -1: not in the layout.
struct Posiciones {
    int neto, noGravado, iva21, iva105, iva27, exento, total, percepcion;
    int iva25, iva5, cambio, moneda;
};
constexpr Posiciones kEmitidos17{11, 12, 15, -1, -1, -1, 16, -1, -1, -1, 9, 10};
constexpr Posiciones kEmitidosAncho{22, 23, 18, 16, 20, 24, 27, -1, 12, 14, 9, 10};
constexpr Posiciones kRecibidos{24, 25, 20, 18, 22, 26, 29, 27, 14, 16, 11, 12};

// The ledger's currency code for the list's currency: "" for pesos, "?" when it has none.
QString CodigoMonedaLista(const QString& moneda)
{
    const QString m = moneda.trimmed().toUpper();
    if (m.isEmpty() || m == QLatin1String("$") || m == QLatin1String("PES") || m == QLatin1String("ARS"))
        return QString();
    if (m == QLatin1String("DOL") || m == QLatin1String("USD") || m == QLatin1String("U$S") || m == QLatin1String("US$"))
        return QStringLiteral("   2");
    if (m == QLatin1String("060") || m == QLatin1String("EUR"))
        return QStringLiteral("   3");
    if (m == QLatin1String("CLP"))
        return QStringLiteral("   4");
    return QStringLiteral("?");
}

// The rate of a VAT amount over its taxed net, among the rates the suite books; 0 when it
// fits none (rounding allowed: a cent, or a thousandth of the net).
double AlicuotaDeImportes(const Moneda& neto, const Moneda& iva)
{
    const Moneda margen = std::max(Moneda::fromUnits(500), neto.abs() / 1000);
    for (const char* r : {"21", "10.5", "27", "5", "2.5"}) {
        const Moneda esperado = (neto * Moneda::parse(QString::fromLatin1(r)) / 100).roundHalfUp(2);
        if ((esperado - iva).abs() <= margen)
            return QString::fromLatin1(r).toDouble();
    }
    return 0;
}

// The received list's net taxed at 0%: the perception of the VAT book is read only without it.
constexpr int kPosNetoIva0 = 13;

const QString kFormatoIncorrecto = QStringLiteral("El archivo seleccionado no tiene el formato correcto.");

bool SoloDigitos(const QString& t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!c.isDigit())
            return false;
    return true;
}

// A numeric text as a whole number of at least `ancho` digits; any other text as it is.
QString FormatoCerosTexto(const QString& t, int ancho)
{
    return SoloDigitos(t) ? t.rightJustified(ancho, QLatin1Char('0')) : t;
}

// A 14-digit code or an 11-digit document re-saved by a spreadsheet ("2,01235E+10").
bool NotacionCientifica(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+([.,]\\d+)?[eE][+-]?\\d+$"));
    return re.match(t).hasMatch();
}

// An amount cell: empty counts 0; anything else must be a plain number ("21701,36",
// "42877.78", "-5"), never a word nor a scientific form.
bool ImporteValido(const QString& t)
{
    for (QChar c : t)
        if (c.isLetter())
            return false;
    const platform::AmountStatus s = platform::readAmount(t).status;
    return s == platform::AmountStatus::Empty || s == platform::AmountStatus::Ok;
}

}  // namespace

QString obtenerTCSegunTipo(const QString& tipo, QString& letra, bool Ventas)
{
    const qsizetype guion = tipo.indexOf(QLatin1Char('-'));
    const QString codigo = (guion >= 0 ? tipo.left(guion) : tipo).trimmed();
    for (const FilaTipo& f : kTipos) {
        for (const char* c : f.codigos) {
            if (c && codigo.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) {
                letra = QString::fromLatin1(f.letra);
                return QString::fromLatin1(Ventas ? f.ventas : f.compras);
            }
        }
    }
    return QString();
}

QString CuentaAsientoVtas(const QString& Tco, const QString& Suc, const QString& Nro, const QString& Letra)
{
    // The import writes the type trimmed, the suite right-aligned: ask for every form.
    const QStringList tcs = contable::VariantesCodigo(Tco);
    QVariantList valores;
    for (const QString& t : tcs)
        valores << t;
    valores << Suc.trimmed() << Nro << Letra;
    Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT TOP 1 CUENTA FROM MV_ASIENTOS  with(nolock)   WHERE TC IN (")
                             + contable::Marcadores(int(tcs.size()))
                             + QStringLiteral(") AND SUCURSAL = ? AND NUMERO = ? AND LETRA = ? and secuencia = 1"),
                         valores, rs);
    if (!rs.isOpen() || rs.Eof())
        return QString();
    return rs.texto(QStringLiteral("CUENTA"));
}

QString TipoCpteDeCelda(const QString& celda)
{
    const QString t = celda.trimmed();
    return t.contains(QLatin1Char('-')) ? obtenerTipo(t) : t;
}

int LectorArca::AnchoFormato(const QStringList& campos, bool emitidos)
{
    const int n = int(campos.size());
    const QList<int> anchos = emitidos ? QList<int>{kCamposEmitidosAncho, kCamposEmitidos} : QList<int>{kCamposRecibidos};
    for (int a : anchos) {
        if (n < a)
            continue;
        // Empty cells past the layout (a spreadsheet's stray column) do not change it.
        bool vacias = true;
        for (int i = a; i < n && vacias; ++i)
            vacias = campos.at(i).trimmed().isEmpty();
        if (vacias)
            return a;
    }
    return 0;
}

QString LectorArca::MotivoFormato(const QStringList& campos, bool emitidos)
{
    if (AnchoFormato(campos, emitidos) > 0)
        return QString();
    const int n = int(campos.size());
    const int esperado = !emitidos ? kCamposRecibidos : (n > kCamposEmitidos ? kCamposEmitidosAncho : kCamposEmitidos);
    return QStringLiteral("%1 columnas de %2").arg(n).arg(esperado);
}

bool LectorArca::verificarFormato(MotorImportacion& motor, const QString& primeraLinea, QString* mensaje)
{
    const QStringList campos = primeraLinea.split(QLatin1Char('\t'));
    bool ok = MotivoFormato(campos, emitidos_).isEmpty();
    // A title row names the other party: the issuer in the received list ("Emisor"), the
    // receiver only in the issued one ("Receptor").
    if (ok && campos.first().contains(QLatin1String("fecha"), Qt::CaseInsensitive)) {
        const bool emisor = primeraLinea.contains(QLatin1String("Emisor"), Qt::CaseInsensitive);
        const bool receptor = primeraLinea.contains(QLatin1String("Receptor"), Qt::CaseInsensitive);
        ok = emitidos_ ? receptor && !emisor : emisor;
    }
    if (ok)
        return true;
    if (mensaje)
        *mensaje = kFormatoIncorrecto;
    return false;
}

ResultadoLectura LectorArca::LeerFilaArca(MotorImportacion& motor)
{
    EstadoImportacion& e = motor.Estado();
    CpteImportado& c = motor.Cpte();
    const QStringList& campos = e.Campos;
    const auto pos = [&](int p) { return campos.at(p).trimmed(); };
    const auto rechazar = [&](const QString& motivo) { return motor.RechazarLinea(motivo); };

    // A missing position is never read as empty: a short line is reported and skipped.
    if (campos.size() < kCamposEmitidos)
        return rechazar(MotivoFormato(campos, emitidos_));

    const QString textoFecha = pos(0);
    if (textoFecha.isEmpty() || textoFecha.contains(QLatin1String("fecha"), Qt::CaseInsensitive))
        return ResultadoLectura::Omitir;

    const QString motivo = MotivoFormato(campos, emitidos_);
    if (!motivo.isEmpty())
        return rechazar(motivo);
    const QDate fecha = platform::regional::parseDate(textoFecha);
    if (!fecha.isValid())
        return rechazar(QStringLiteral("fecha ") + textoFecha);
    const QString fechaTexto = platform::regional::formatDate(fecha);

    QString letra;
    const QString tc = obtenerTCSegunTipo(pos(1), letra, e.Ventas);
    if (tc.trimmed().isEmpty()) {
        motor.Informar(ResultadoComprobante::LineaRechazada,
                       QStringLiteral("Tipo de comprobante AFIP no reconocido (") + pos(1)
                           + QStringLiteral("), no se importo,") + LibFunciones::CortarTextoMaximo(pos(8), 50)
                           + QStringLiteral(",,,") + fechaTexto);
        return ResultadoLectura::Omitir;
    }

    if (NotacionCientifica(pos(5)))
        return rechazar(QStringLiteral("CAE en notacion cientifica ") + pos(5));
    if (NotacionCientifica(pos(7)))
        return rechazar(QStringLiteral("documento en notacion cientifica ") + pos(7));

    const Posiciones& p = !emitidos_                                              ? kRecibidos
                          : AnchoFormato(campos, emitidos_) == kCamposEmitidos ? kEmitidos17
                                                                                : kEmitidosAncho;
    const bool letraC = letra.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0;
    // Positions read for this voucher: letter C reads only the total.
    QList<int> leidas{p.total, p.percepcion};
    if (!letraC)
        leidas << p.neto << p.noGravado << p.iva21 << p.iva105 << p.iva27 << p.exento << p.iva25 << p.iva5;
    if (!emitidos_)
        leidas << kPosNetoIva0;
    for (int q : leidas)
        if (q >= 0 && !ImporteValido(pos(q)))
            return rechazar(QStringLiteral("importe de la columna %1: %2").arg(q + 1).arg(pos(q)));

    // Branch: a five-digit point of sale may only drop a leading zero.
    const platform::VoucherNumberReading puesto = platform::readPointOfSale(campos.at(2));
    if (!puesto.ok())
        return rechazar(puesto.reason);
    const QString nro = FormatoCerosTexto(pos(3), 8);
    if (nro.size() > 8)
        return rechazar(QStringLiteral("numero de mas de 8 digitos: ") + nro);

    // A foreign-currency row is booked in pesos at the row's rate, each amount to the cent.
    const QString codigoMoneda = CodigoMonedaLista(pos(p.moneda));
    if (codigoMoneda == QLatin1String("?"))
        return rechazar(QStringLiteral("moneda sin equivalencia: ") + pos(p.moneda));
    Moneda cambio = Moneda::fromInt(1);
    if (!codigoMoneda.isEmpty()) {
        const platform::AmountReading a = platform::readAmount(pos(p.cambio));
        if (a.status != platform::AmountStatus::Ok || a.value <= Moneda())
            return rechazar(QStringLiteral("tipo de cambio ") + pos(p.cambio));
        cambio = a.value;
    }
    QString fueraDeRango;
    const auto enPesos = [&](int q) {
        if (q < 0)
            return Moneda();
        const Moneda m = platform::readAmount(pos(q)).value;
        if (codigoMoneda.isEmpty())
            return m;
        try {
            return (m * cambio).roundHalfUp(2);
        } catch (const KtError&) {
            fueraDeRango = pos(q);
            return Moneda();
        }
    };

    // From here on the record takes the voucher.
    c.LineaArchivo = e.Linea;
    c.FechaComprobante = fecha;
    c.Fecha = c.FechaTexto = c.Vencimiento = fechaTexto;
    c.TC = tc;
    c.Letra = letra;
    c.Suc = puesto.branch;
    c.Nro = nro;
    c.CAE = pos(5);
    c.TipoDocArca = pos(6);
    static const QStringList kSinCuit{QStringLiteral("99"), QString(), QStringLiteral("DNI"), QStringLiteral("96")};
    c.TipoDocumento = LibFunciones::ValorEnLista(c.TipoDocArca, kSinCuit) || c.TipoDocArca.isEmpty()
                          ? QStringLiteral("   3")
                          : QStringLiteral("   1");
    c.Cuit = pos(7);
    // Values are bound downstream: the name stays as the file gives it (O'NEIL).
    c.Razon = LibFunciones::CortarTextoMaximo(pos(8), 50).trimmed();
    c.TipoCpteElectronico = TipoCpteDeCelda(pos(1));
    c.CodigoMoneda = codigoMoneda;
    c.Cotizacion = codigoMoneda.isEmpty() ? Moneda() : cambio;
    c.NumeradoPorSerie = false;
    c.EsDevolucion = false;
    c.Reintegro = c.PercepcionIibb = Moneda();

    c.Total = enPesos(p.total);
    c.TotalTexto = pos(p.total).isEmpty() ? QStringLiteral("0") : pos(p.total);
    c.Alicuota105.clear();
    c.Alicuota27.clear();
    c.Iva4 = Moneda();
    c.Alicuota4.clear();
    c.PercepcionIva = enPesos(p.percepcion);
    c.NetoIva0 = emitidos_ ? Moneda() : platform::readAmount(pos(kPosNetoIva0)).value;
    if (letraC) {
        c.NetoGravado = c.NoGravado = c.Iva21 = c.Iva105 = c.Iva27 = c.Exento = Moneda();
        c.Alicuota21 = QStringLiteral("0");
    } else {
        c.NetoGravado = enPesos(p.neto);
        c.NoGravado = enPesos(p.noGravado);
        c.Iva21 = enPesos(p.iva21);
        c.Iva105 = enPesos(p.iva105);
        c.Iva27 = enPesos(p.iva27);
        c.Exento = enPesos(p.exento);
        c.Alicuota21 = QStringLiteral("21");
        if (p.iva105 >= 0) {
            c.Alicuota105 = QStringLiteral("10.5");
            c.Alicuota27 = QStringLiteral("27");
        }
        // VAT at 2.5 or 5 goes to the book's fourth rate; it holds one of them.
        const Moneda iva25 = enPesos(p.iva25), iva5 = enPesos(p.iva5);
        const bool con25 = !iva25.isZero(), con5 = !iva5.isZero();
        if (con25 && con5)
            return rechazar(QStringLiteral("IVA 2,5% e IVA 5% en un mismo comprobante"));
        if (con25 || con5) {
            c.Iva4 = con25 ? iva25 : iva5;
            c.Alicuota4 = con25 ? QStringLiteral("2.5") : QStringLiteral("5");
        }
        // The 17-field list gives one VAT amount and no rate: the rate is the amount's
        // over the taxed net.
        if (p.iva105 < 0 && fueraDeRango.isEmpty() && !c.Iva21.isZero()) {
            const double alicuota = AlicuotaDeImportes(c.NetoGravado, c.Iva21);
            if (alicuota == 0)
                return rechazar(QStringLiteral("IVA %1 sobre neto %2 no es de una alicuota")
                                    .arg(c.Iva21.toString(), c.NetoGravado.toString()));
            if (alicuota != 21) {
                const Moneda monto = c.Iva21;
                c.Iva21 = Moneda();
                if (alicuota == 10.5) {
                    c.Iva105 = monto;
                    c.Alicuota105 = QStringLiteral("10.5");
                } else if (alicuota == 27) {
                    c.Iva27 = monto;
                    c.Alicuota27 = QStringLiteral("27");
                } else {
                    c.Iva4 = monto;
                    c.Alicuota4 = alicuota == 5 ? QStringLiteral("5") : QStringLiteral("2.5");
                }
            }
        }
    }
    if (!fueraDeRango.isEmpty())
        return rechazar(QStringLiteral("importe fuera de rango en pesos: ") + fueraDeRango);

    e.TextoEstado = QStringLiteral("Procesando...") + c.Fecha + QLatin1Char(' ') + c.Cuit + QLatin1Char(' ') + c.TC
                    + QLatin1Char(' ') + c.Suc + c.Nro + c.Letra;
    motor.MostrarProgresoImportacion();

    c.Cuenta.clear();
    e.hayCtaInexistente = false;
    if (e.Ventas)
        c.Cuenta = CuentaAsientoVtas(c.TC, c.Suc, c.Nro, c.Letra);
    if (c.Cuenta.isEmpty()) {
        if (c.Cuit == QLatin1String("1") || c.Cuit == QLatin1String("0") || c.Cuit == QLatin1String(".")) {
            c.Cuenta = e.Ventas ? e.CuentaConsumidorFinal : e.CuentaProveedoresVarios;
        } else {
            QString cuenta;
            c.Cuenta = motor.VerificarCuenta(cuenta, c.Cuit, c.Razon, QStringLiteral("."), e.TablaActiva, e.Ventas,
                                             e.AltaCuentaAuto, e.hayCtaInexistente);
        }
    }

    motor.GrabaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.Fecha, c.Total.toString(), e.NroTransmision, c.Razon);
    c.CuentaContrapartida.clear();
    // No voucher is booked on an empty account: it keeps its control row and is skipped.
    if (c.Cuenta.trimmed().isEmpty())
        return ResultadoLectura::Omitir;
    return ResultadoLectura::Listo;
}

// The reader of the tax site's voucher lists (kinds 2 and 3).
#include "voucher_import/readers/LectorArca.h"

#include "voucher_import/record/TiposComprobante.h"
#include "voucher_import/record/UtilColumnas.h"
#include "platform/core/KtError.h"
#include "platform/text/InputReaders.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Positions of the amounts in each layout; -1: not in the layout.
struct Posiciones {
    int neto, noGravado, iva21, iva105, iva27, exento, total, percepcion;
    int iva25, iva5, cambio, moneda;
};
// The issued lists' "Imp. Op. Exentas" and "Otros Tributos" (13, 14; 24, 25) are the exempt
// amount and the perception, as the received list's (26, 27).
constexpr Posiciones kEmitidos17{11, 12, 15, -1, -1, 13, 16, 14, -1, -1, 9, 10};
constexpr Posiciones kEmitidosAncho{22, 23, 18, 16, 20, 24, 27, 25, 12, 14, 9, 10};
constexpr Posiciones kRecibidos{24, 25, 20, 18, 22, 26, 29, 27, 14, 16, 11, 12};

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

// The received list's net taxed at 0%: booked nowhere, but an amount all the same.
constexpr int kPosNetoIva0 = 13;

const QString kFormatoIncorrecto = QStringLiteral("El archivo seleccionado no tiene el formato correcto.");

// A 14-digit code or an 11-digit document re-saved by a spreadsheet ("2,01235E+10").
bool NotacionCientifica(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+([.,]\\d+)?[eE][+-]?\\d+$"));
    return re.match(t).hasMatch();
}

// An amount cell: empty counts 0; anything else must be a plain number ("21701,36",
// "42877.78", "-5") as the list writes its amounts, never a word nor a scientific form.
bool ImporteValido(const QString& t, const platform::AmountConvention& convencion)
{
    for (QChar c : t)
        if (c.isLetter())
            return false;
    const platform::AmountStatus s = convencion.read(t).status;
    return s == platform::AmountStatus::Empty || s == platform::AmountStatus::Ok;
}

// The amount positions of a layout.
const Posiciones& PosicionesDeAncho(int ancho)
{
    return ancho == LectorArca::kCamposRecibidos ? kRecibidos
           : ancho == LectorArca::kCamposEmitidos ? kEmitidos17
                                                  : kEmitidosAncho;
}

// Whether the cell names the column it should (a header of the tax site's lists).
bool Nombra(const QStringList& campos, int i, const char* nombre)
{
    return i < campos.size() && campos.at(i).contains(QLatin1String(nombre), Qt::CaseInsensitive);
}

// A layout's last column is the voucher's total: "Total IVA" or "Imp. Neto Gravado Total" name
// others, and a title row cut after one of them is no layout's.
bool NombraTotal(const QStringList& campos, int i)
{
    return Nombra(campos, i, "Total") && !Nombra(campos, i, "IVA") && !Nombra(campos, i, "Neto");
}

}  // namespace

QString TipoCpteDeCelda(const QString& celda)
{
    const QString t = celda.trimmed();
    return t.contains(QLatin1Char('-')) ? obtenerTipo(t) : t;
}

int LectorArca::AnchoFormato(const QStringList& campos, bool emitidos)
{
    const int n = int(campos.size());
    // The tax site adds columns after a layout's last without notice: they are not read.
    const int ancho = emitidos ? kCamposEmitidosAncho : kCamposRecibidos;
    if (n >= ancho)
        return ancho;
    if (!emitidos || n < kCamposEmitidos)
        return 0;
    // Between the two issued layouts only empty cells (a spreadsheet's stray column) may follow
    // the 17-field one: anything else is the wide list cut short.
    for (int i = kCamposEmitidos; i < n; ++i)
        if (!campos.at(i).trimmed().isEmpty())
            return 0;
    return kCamposEmitidos;
}

int LectorArca::AnchoDeCabecera(const QStringList& campos, bool emitidos)
{
    if (!emitidos)
        return NombraTotal(campos, kCamposRecibidos - 1) ? kCamposRecibidos : 0;
    if (NombraTotal(campos, kCamposEmitidosAncho - 1) && Nombra(campos, 22, "Gravado"))
        return kCamposEmitidosAncho;
    return NombraTotal(campos, kCamposEmitidos - 1) ? kCamposEmitidos : 0;
}

int LectorArca::ancho(const QStringList& campos) const
{
    if (anchoCabecera_ > 0 && campos.size() >= anchoCabecera_)
        return anchoCabecera_;
    return AnchoFormato(campos, emitidos_);
}

QString LectorArca::MotivoFormato(const QStringList& campos, bool emitidos)
{
    if (AnchoFormato(campos, emitidos) > 0)
        return QString();
    const int n = int(campos.size());
    const int esperado = !emitidos ? kCamposRecibidos : (n > kCamposEmitidos ? kCamposEmitidosAncho : kCamposEmitidos);
    return QStringLiteral("%1 columnas de %2").arg(n).arg(esperado);
}

void LectorArca::tomarCabecera(const QStringList& campos)
{
    anchoCabecera_ = AnchoDeCabecera(campos, emitidos_);
    int ocupadas = int(campos.size());
    while (ocupadas > 0 && campos.at(ocupadas - 1).trimmed().isEmpty())
        --ocupadas;
    aviso_.clear();
    if (anchoCabecera_ > 0 && ocupadas > anchoCabecera_)
        aviso_ = QStringLiteral("El archivo tiene %1 columnas mas que la lista de %2 columnas: se leyeron las %2 "
                                "columnas conocidas y se ignoraron las demas")
                     .arg(ocupadas - anchoCabecera_)
                     .arg(anchoCabecera_);
}

bool LectorArca::verificarFormato(const QString& primeraLinea, const ContextoLectura&, QString* mensaje)
{
    const QStringList campos = primeraLinea.split(QLatin1Char('\t'));
    const bool titulo = campos.first().contains(QLatin1String("fecha"), Qt::CaseInsensitive);
    if (titulo)
        tomarCabecera(campos);
    bool ok = MotivoFormato(campos, emitidos_).isEmpty() || (titulo && anchoCabecera_ > 0);
    // A title row names the other party: the issuer in the received list ("Emisor"), the
    // receiver only in the issued one ("Receptor").
    if (ok && titulo) {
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

void LectorArca::observarImportes(const QString& linea, platform::AmountConvention& convencion)
{
    const QStringList campos = linea.split(QLatin1Char('\t'));
    const int n = ancho(campos);
    if (n == 0)
        return;
    const Posiciones& p = PosicionesDeAncho(n);
    for (int q : {p.neto, p.noGravado, p.iva21, p.iva105, p.iva27, p.exento, p.total, p.percepcion, p.iva25, p.iva5,
                  p.cambio})
        if (q >= 0)
            convencion.observe(campos.at(q));
}

namespace {

// The amounts of a voucher that states its VAT (any letter but C), each by the book's rate;
// why not when they fit none. `enPesos` reads a position; `fueraDeRango` is what it could not.
template <class EnPesos>
QString LeerIvaDiscriminado(CpteImportado& c, const Posiciones& p, EnPesos&& enPesos, const QString& fueraDeRango)
{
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
        return QStringLiteral("IVA 2,5% e IVA 5% en un mismo comprobante");
    if (con25 || con5) {
        c.Iva4 = con25 ? iva25 : iva5;
        c.Alicuota4 = con25 ? QStringLiteral("2.5") : QStringLiteral("5");
    }
    // The 17-field list gives one VAT amount and no rate: the rate is the amount's
    // over the taxed net.
    if (p.iva105 < 0 && fueraDeRango.isEmpty() && !c.Iva21.isZero()) {
        const double alicuota = AlicuotaDeImportes(c.NetoGravado, c.Iva21);
        if (alicuota == 0)
            return QStringLiteral("IVA %1 sobre neto %2 no es de una alicuota; descargue la lista de "
                                  "28 columnas, que separa las alicuotas")
                .arg(c.Iva21.toString(), c.NetoGravado.toString());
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
    return QString();
}

}  // namespace

LecturaComprobante LectorArca::leer(const QString& linea, FuenteLineas&, const ContextoLectura& ctx)
{
    const QStringList campos = linea.split(QLatin1Char('\t'));
    const auto pos = [&](int p) { return p < campos.size() ? campos.at(p).trimmed() : QString(); };
    CpteImportado c;
    c.LineaArchivo = ctx.linea;
    const auto rechazar = [&](const QString& motivo) { return LecturaComprobante::Rechazar(motivo, c); };

    // A row of empty cells (a spreadsheet's blank row) and a title row hold no voucher.
    if (std::all_of(campos.cbegin(), campos.cend(), [](const QString& f) { return f.trimmed().isEmpty(); }))
        return LecturaComprobante::Nada();
    const QString textoFecha = pos(0);
    if (textoFecha.contains(QLatin1String("fecha"), Qt::CaseInsensitive)) {
        tomarCabecera(campos);
        return LecturaComprobante::Nada();
    }

    // What identifies the voucher, as far as it reads, for the control row of a refused line.
    c.Razon = LibFunciones::CortarTextoMaximo(pos(8), 50).trimmed();
    c.Cuit = pos(7);
    const TipoArca tipo = TipoDeCodigoArca(pos(1), emitidos_);
    c.TC = tipo.tc;
    c.Letra = tipo.letra;
    const platform::VoucherNumberReading puesto = platform::readPointOfSale(pos(2));
    c.Suc = puesto.branch;
    const platform::VoucherNumberReading numero = platform::splitVoucherNumber(pos(3));
    if (numero.ok() && numero.branch.isEmpty())
        c.Nro = numero.number;
    c.Fecha = platform::regional::parseDate(textoFecha);
    c.Vencimiento = c.FechaTexto();

    // A missing position is never read as empty.
    const int anchoLinea = ancho(campos);
    if (anchoLinea == 0)
        return rechazar(MotivoFormato(campos, emitidos_));
    if (textoFecha.isEmpty())
        return rechazar(QStringLiteral("sin fecha"));
    if (!c.Fecha.isValid())
        return rechazar(QStringLiteral("fecha ") + textoFecha);
    if (c.TC.isEmpty()) {
        LecturaComprobante r = rechazar(QStringLiteral("Tipo de comprobante AFIP no reconocido (") + pos(1) + u')');
        r.lineaInforme = QStringLiteral("Tipo de comprobante AFIP no reconocido (") + pos(1)
                         + QStringLiteral("), no se importo,") + LibFunciones::CortarTextoMaximo(pos(8), 50)
                         + QStringLiteral(",,,") + c.FechaTexto();
        return r;
    }
    if (NotacionCientifica(pos(5)))
        return rechazar(QStringLiteral("CAE en notacion cientifica ") + pos(5));
    if (NotacionCientifica(pos(7)))
        return rechazar(QStringLiteral("documento en notacion cientifica ") + pos(7));
    // An issued voucher's authorization and document type go to its electronic row.
    if (emitidos_ && pos(5).size() > kAnchoCae)
        return rechazar(QStringLiteral("CAE de mas de %1 caracteres: %2").arg(kAnchoCae).arg(pos(5)));
    if (emitidos_ && !pos(5).isEmpty() && TipoDocElectronico(pos(6)).size() > kAnchoTipoDocElectronico)
        return rechazar(QStringLiteral("Tipo Doc. Receptor %1 no es un tipo de documento").arg(pos(6)));

    const Posiciones& p = PosicionesDeAncho(anchoLinea);
    const bool letraC = c.Letra.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0;
    // Positions read for this voucher: letter C reads only the total.
    QList<int> leidas{p.total, p.percepcion};
    if (!letraC)
        leidas << p.neto << p.noGravado << p.iva21 << p.iva105 << p.iva27 << p.exento << p.iva25 << p.iva5;
    if (!emitidos_)
        leidas << kPosNetoIva0;
    for (int q : leidas)
        if (q >= 0 && !ImporteValido(pos(q), ctx.convencion))
            return rechazar(QStringLiteral("importe de la columna %1: %2").arg(q + 1).arg(pos(q)));
    // A line refused from here on shows in its control row the total its file gave.
    if (p.total >= 0)
        c.Total = ctx.convencion.read(pos(p.total)).value;

    // Branch: a five-digit point of sale may only drop a leading zero.
    if (!puesto.ok())
        return rechazar(puesto.reason);
    if (!numero.ok())
        return rechazar(numero.reason);
    if (!numero.branch.isEmpty())
        return rechazar(QStringLiteral("numero de mas de 8 digitos: ") + pos(3));

    // A foreign-currency row is booked in pesos at the row's rate, each amount to the cent.
    const std::optional<QString> codigoMoneda = CodigoMonedaDeTexto(pos(p.moneda));
    if (!codigoMoneda)
        return rechazar(QStringLiteral("moneda sin equivalencia: ") + pos(p.moneda));
    Moneda cambio = Moneda::fromInt(1);
    if (!codigoMoneda->isEmpty()) {
        const platform::AmountReading a = ctx.convencion.read(pos(p.cambio));
        if (a.status != platform::AmountStatus::Ok || a.value <= Moneda())
            return rechazar(QStringLiteral("tipo de cambio ") + pos(p.cambio));
        cambio = a.value;
    }
    QString fueraDeRango;
    const auto enPesos = [&](int q) {
        if (q < 0)
            return Moneda();
        const Moneda m = ctx.convencion.read(pos(q)).value;
        if (codigoMoneda->isEmpty())
            return m;
        try {
            return (m * cambio).roundHalfUp(2);
        } catch (const KtError&) {
            fueraDeRango = pos(q);
            return Moneda();
        }
    };

    c.CAE = pos(5);
    c.TipoDocArca = pos(6);
    c.TipoDocumento = TipoDocumentoCabecera(c.TipoDocArca);
    c.TipoCpteElectronico = TipoCpteDeCelda(pos(1));
    c.CodigoMoneda = *codigoMoneda;
    c.Cotizacion = codigoMoneda->isEmpty() ? Moneda() : cambio;

    c.Total = enPesos(p.total);
    c.TotalTexto = pos(p.total).isEmpty() ? QStringLiteral("0") : pos(p.total);
    c.PercepcionIva = enPesos(p.percepcion);
    if (letraC) {
        c.Alicuota21 = QStringLiteral("0");
    } else if (const QString motivo = LeerIvaDiscriminado(c, p, enPesos, fueraDeRango); !motivo.isEmpty()) {
        return rechazar(motivo);
    }
    if (!fueraDeRango.isEmpty())
        return rechazar(QStringLiteral("importe fuera de rango en pesos: ") + fueraDeRango);
    return LecturaComprobante::Listo(std::move(c));
}

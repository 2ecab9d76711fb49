// The reader of the tax site's voucher lists (kinds 2 and 3).
#include "voucher_import/readers/LectorArca.h"

#include "voucher_import/record/TiposComprobante.h"
#include "voucher_import/record/UtilColumnas.h"
#include "platform/core/KtError.h"
#include "platform/text/InputReaders.h"
#include "platform/text/LineReader.h"
#include "platform/text/Regional.h"
#include "platform/util/LibFunciones.h"

#include <QRegularExpression>
#include <algorithm>
#include <span>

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

// The title the list gives each column the reader uses, by layout.
struct TituloColumna {
    int posicion;
    const char* titulo;  // UTF-8
};
// Every list's first columns, then the other party's (the receiver in the issued lists, the
// issuer in the received one), then each layout's amounts.
const TituloColumna kTitulosComunes[] = {
    {0, "Fecha de Emisión"}, {1, "Tipo de Comprobante"}, {2, "Punto de Venta"}, {3, "Número Desde"},
    {5, "Cód. Autorización"},
};
const TituloColumna kTitulosReceptor[] = {
    {6, "Tipo Doc. Receptor"}, {7, "Nro. Doc. Receptor"}, {8, "Denominación Receptor"}, {9, "Tipo Cambio"},
    {10, "Moneda"},
};
const TituloColumna kTitulosEmisor[] = {
    {6, "Tipo Doc. Emisor"}, {7, "Nro. Doc. Emisor"}, {8, "Denominación Emisor"}, {11, "Tipo Cambio"}, {12, "Moneda"},
};
const TituloColumna kImportesEmitidos17[] = {
    {11, "Imp. Neto Gravado"}, {12, "Imp. Neto No Gravado"}, {13, "Imp. Op. Exentas"}, {14, "Otros Tributos"},
    {15, "IVA"},               {16, "Imp. Total"},
};
const TituloColumna kImportesEmitidosAncho[] = {
    {12, "IVA 2,5%"},  {14, "IVA 5%"},  {16, "IVA 10,5%"}, {18, "IVA 21%"},
    {20, "IVA 27%"},   {22, "Imp. Neto Gravado Total"},    {23, "Imp. Neto No Gravado"},
    {24, "Imp. Op. Exentas"}, {25, "Otros Tributos"},      {27, "Imp. Total"},
};
const TituloColumna kImportesRecibidos[] = {
    {13, "Imp. Neto Gravado IVA 0%"}, {14, "IVA 2,5%"},         {16, "IVA 5%"},
    {18, "IVA 10,5%"},                {20, "IVA 21%"},          {22, "IVA 27%"},
    {24, "Imp. Neto Gravado Total"},  {25, "Imp. Neto No Gravado"}, {26, "Imp. Op. Exentas"},
    {27, "Otros Tributos"},           {29, "Imp. Total"},
};
using Titulos = std::span<const TituloColumna>;
const Titulos kTitulosEmitidos17[] = {kTitulosComunes, kTitulosReceptor, kImportesEmitidos17};
const Titulos kTitulosEmitidosAncho[] = {kTitulosComunes, kTitulosReceptor, kImportesEmitidosAncho};
const Titulos kTitulosRecibidos[] = {kTitulosComunes, kTitulosEmisor, kImportesRecibidos};

// A title cell as the list writes it, without the quotes a CSV may leave.
QString TextoTitulo(const QStringList& campos, int i)
{
    QString t = i < campos.size() ? QString(campos.at(i)).remove(QChar(0xFEFF)).trimmed() : QString();
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        t = t.mid(1, t.size() - 2).trimmed();
    return t;
}

// The first of the layout's titles that the row does not give, or nullptr when it gives them all.
const TituloColumna* PrimeraDistinta(const QStringList& campos, std::span<const Titulos> formato)
{
    for (const Titulos& parte : formato)
        for (const TituloColumna& t : parte)
            if (!MismoNombre(TextoTitulo(campos, t.posicion), QString::fromUtf8(t.titulo)))
                return &t;
    return nullptr;
}

// The spreadsheet's name of a column (0 is A, 26 AA).
QString LetraColumna(int i)
{
    QString r;
    for (int n = i + 1; n > 0; n = (n - 1) / 26)
        r.prepend(QChar(u'A' + (n - 1) % 26));
    return r;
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

int LectorArca::AnchoDeCabecera(const QStringList& campos, bool emitidos, QString* motivo)
{
    // The titles of every column read: a column the tax site inserted, removed or renamed
    // would move the amounts under other titles.
    const TituloColumna* distinta = nullptr;
    if (!emitidos) {
        distinta = PrimeraDistinta(campos, kTitulosRecibidos);
        if (!distinta)
            return kCamposRecibidos;
    } else {
        const TituloColumna* ancho = PrimeraDistinta(campos, kTitulosEmitidosAncho);
        if (!ancho)
            return kCamposEmitidosAncho;
        const TituloColumna* corto = PrimeraDistinta(campos, kTitulosEmitidos17);
        if (!corto)
            return kCamposEmitidos;
        distinta = corto->posicion > ancho->posicion ? corto : ancho;
    }
    if (motivo) {
        const int p = distinta->posicion;
        const QString esperado = QString::fromUtf8(distinta->titulo);
        *motivo = p < campos.size()
                      ? QStringLiteral("la columna %1 (%2) se titula \"%3\" y se esperaba \"%4\"")
                            .arg(p + 1)
                            .arg(LetraColumna(p), TextoTitulo(campos, p), esperado)
                      : QStringLiteral("falta la columna %1 (%2) \"%3\"").arg(p + 1).arg(LetraColumna(p), esperado);
    }
    return 0;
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

QString LectorArca::tomarCabecera(const QStringList& campos)
{
    QString motivo;
    anchoCabecera_ = AnchoDeCabecera(campos, emitidos_, &motivo);
    int ocupadas = int(campos.size());
    while (ocupadas > 0 && campos.at(ocupadas - 1).trimmed().isEmpty())
        --ocupadas;
    aviso_.clear();
    if (anchoCabecera_ > 0 && ocupadas > anchoCabecera_)
        aviso_ = QStringLiteral("El archivo tiene %1 columnas mas que la lista de %2 columnas: se leyeron las %2 "
                                "columnas conocidas y se ignoraron las demas")
                     .arg(ocupadas - anchoCabecera_)
                     .arg(anchoCabecera_);
    return motivo.isEmpty() ? QString() : kFormatoIncorrecto.chopped(1) + QStringLiteral(": ") + motivo + u'.';
}

bool LectorArca::EsTitulo(const QStringList& campos)
{
    return !campos.isEmpty() && campos.first().contains(QLatin1String("fecha"), Qt::CaseInsensitive);
}

bool LectorArca::verificarFormato(const QString& primeraLinea, const ContextoLectura& ctx, QString* mensaje)
{
    const QStringList campos = primeraLinea.split(QLatin1Char('\t'));
    // A list without its title row is known by its width; one with it, by its titles.
    QString motivo = EsTitulo(campos) ? tomarCabecera(campos)
                     : MotivoFormato(campos, emitidos_).isEmpty() ? QString()
                                                                  : kFormatoIncorrecto;
    // A title row further down (two lists in one file) is checked too: nothing is written
    // from a list whose later part has other columns.
    platform::LineReader lineas;
    if (motivo.isEmpty() && !ctx.rutaTrabajo.isEmpty() && lineas.open(ctx.rutaTrabajo)) {
        platform::LineReader::Line l;
        LectorArca otro(emitidos_);
        while (motivo.isEmpty() && lineas.next(l))
            if (const QStringList c = l.text.split(QLatin1Char('\t')); !l.tooLong && EsTitulo(c))
                motivo = otro.tomarCabecera(c);
    }
    if (motivo.isEmpty())
        return true;
    if (mensaje)
        *mensaje = motivo;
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
    if (EsTitulo(campos)) {
        // Checked with the file: a list whose titles changed since stops here, never read at the old places.
        if (const QString motivo = tomarCabecera(campos); !motivo.isEmpty()) {
            LecturaComprobante r;
            r.resultado = LecturaComprobante::Resultado::Detener;
            r.motivo = motivo;
            return r;
        }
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
        // Its total is all the list gives of it: a total of zero beside amounts (in any column
        // after the currency, past the layout's last too) is a row read at the wrong places,
        // never a voucher of nothing.
        if (c.Total.isZero())
            for (int q = p.moneda + 1; q < int(campos.size()); ++q)
                if (q != p.total && !ctx.convencion.read(pos(q)).value.isZero())
                    return rechazar(QStringLiteral("comprobante C de total cero con importes en la fila (columna %1: %2)")
                                        .arg(q + 1)
                                        .arg(pos(q)));
    } else if (const QString motivo = LeerIvaDiscriminado(c, p, enPesos, fueraDeRango); !motivo.isEmpty()) {
        return rechazar(motivo);
    }
    if (!fueraDeRango.isEmpty())
        return rechazar(QStringLiteral("importe fuera de rango en pesos: ") + fueraDeRango);
    return LecturaComprobante::Listo(std::move(c));
}

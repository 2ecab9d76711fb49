// The reader of the custom sales and purchase files.
#include "voucher_import/readers/LectorPersonalizado.h"

#include "platform/core/KtError.h"
#include "platform/text/InputReaders.h"
#include "platform/text/LineReader.h"
#include "platform/text/Regional.h"
#include "platform/text/Windows1252.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/record/TiposComprobante.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr int kCamposMinimos = 10;      // fewer: not a voucher line
constexpr int kCamposDocumentados = 19; // positions 0 to 18
constexpr int kPosFecha = 8;

bool EsFecha(const QString& texto)
{
    return platform::regional::parseDate(texto.trimmed()).isValid();
}

// A line the layout treats as a voucher: enough fields and a date where the date goes.
bool EsLineaComprobante(const QStringList& campos)
{
    return campos.size() >= kCamposMinimos && EsFecha(campos.at(kPosFecha));
}

// The title row of a tax-site list ("Fecha de Emisión", "Tipo de Comprobante"...) or of a
// hotel-system export (first column "ID" or "ID de Cuenta"): a file of another import kind.
bool EsCabeceraDeOtroTipo(const QString& linea)
{
    const QChar sep = linea.contains(u'|') ? u'|' : u'\t';
    QStringList campos = linea.split(sep);
    for (QString& c : campos) {
        c = c.trimmed();
        if (c.size() >= 2 && c.startsWith(u'"') && c.endsWith(u'"'))
            c = c.mid(1, c.size() - 2).trimmed();
    }
    const QString primero = campos.value(0);
    if (primero.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
        || primero.compare(QLatin1String("ID de Cuenta"), Qt::CaseInsensitive) == 0)
        return true;
    return primero.startsWith(QLatin1String("Fecha de Emisi"), Qt::CaseInsensitive)
           && campos.contains(QLatin1String("Tipo de Comprobante"), Qt::CaseInsensitive);
}

QString Cortar(const QString& texto, int largo)
{
    return LibFunciones::CortarTextoMaximo(texto, largo);
}

constexpr int kPosTotal = 16;

// The amounts read from the line, by position, with their titles for the report.
struct ColumnaImporte {
    int posicion;
    const char* titulo;
};
const ColumnaImporte kImportes[] = {
    {9, "Imp. Gravado"},    {10, "Imp. No Gravado"}, {11, "Imp. Iva 21"}, {12, "Imp. Iva 10.5"},
    {13, "Percepcion IVA"}, {14, "Percepcion IIBB"}, {16, "Total"},
};

// Whether a line that is no voucher by its date, length or total still holds one: a voucher
// number (where the layout has it, or as branch-number anywhere when columns moved) and an
// amount (among the amount columns, or any field written with decimals). Title rows, notes
// and blank lines hold neither and are passed over.
bool PareceComprobante(const QStringList& campos)
{
    const auto conDigito = [](const QString& v) {
        return std::any_of(v.cbegin(), v.cend(), [](QChar ch) { return ch.isDigit(); });
    };
    const auto esNumeroConGuion = [](const QString& v) {
        const qsizetype g = v.indexOf(u'-');
        if (g <= 0 || g == v.size() - 1 || v.indexOf(u'-', g + 1) >= 0 || g > 5 || v.size() - g - 1 > 8)
            return false;
        return std::all_of(v.cbegin(), v.cend(), [](QChar ch) { return ch.isDigit() || ch == u'-'; });
    };
    bool numero = campos.size() > 6 && conDigito(campos.at(6).trimmed());
    bool importe = false;
    for (qsizetype p = 0; p < campos.size(); ++p) {
        const QString v = campos.at(p).trimmed();
        if (v.isEmpty())
            continue;
        numero = numero || esNumeroConGuion(v);
        const bool columnaDeImporte = p >= 9 && p <= 16;
        if (!columnaDeImporte && !v.contains(u',') && !v.contains(u'.'))
            continue;
        const platform::AmountStatus s = platform::readAmount(v, platform::AmountPolicy::File).status;
        importe = importe || s == platform::AmountStatus::Ok || s == platform::AmountStatus::Ambiguous
                  || s == platform::AmountStatus::OutOfRange;
    }
    return numero && importe;
}

// What identifies the voucher of a line that is refused: what reads without a fault.
CpteImportado IdentidadLeida(const QStringList& campos, bool ventas)
{
    const auto t = [&](int p) { return p < campos.size() ? campos.at(p).trimmed() : QString(); };
    CpteImportado c;
    c.Cuenta = t(0);
    c.Razon = Cortar(t(1), 50);
    c.Cuit = QString(t(2)).remove(u'-');
    const platform::VoucherNumberReading v = platform::splitVoucherNumber(t(6));
    if (v.ok()) {
        c.Suc = v.branch.isEmpty() ? QStringLiteral("0000") : v.branch;
        c.Nro = v.number;
    }
    c.Letra = t(7);
    c.Fecha = platform::regional::parseDate(t(kPosFecha));
    c.TC = t(17).isEmpty() ? (ventas ? QStringLiteral("FC") : QStringLiteral("FCC")) : t(17);
    c.Total = platform::readAmount(t(kPosTotal)).value;
    return c;
}

// The voucher's identity as the line gives it.
struct Numeracion {
    QString tipo, suc, nro, letra;
};

// Why the line cannot be read whole when it is no well-formed voucher line ("" when it is);
// `nada` when it is no voucher at all and is passed over.
QString MotivoDeForma(const QStringList& campos, const ContextoLectura& ctx, bool& nada)
{
    const auto t = [&](int p) { return p < campos.size() ? campos.at(p).trimmed() : QString(); };
    // A line that is no voucher (blank, a title row, a note) is passed over; one that holds a
    // date where the date goes, or a voucher number and amounts, is a voucher the file got
    // wrong, and is refused. So is a last line the file ends in without its line end: a file
    // still being written or a cut download.
    const bool conFecha = campos.size() > kPosFecha && EsFecha(campos.at(kPosFecha));
    if (!conFecha || campos.size() < kCamposDocumentados || t(kPosTotal).isEmpty()) {
        const bool cortada = ctx.ultimaSinFin && campos.size() >= 2;
        if (!conFecha && !cortada && !PareceComprobante(campos)) {
            nada = true;
            return QString();
        }
        if (campos.size() < kCamposDocumentados)
            return cortada ? QStringLiteral("ultima linea incompleta, %1 campos de %2: el archivo termina "
                                            "sin fin de linea")
                                 .arg(campos.size())
                                 .arg(kCamposDocumentados)
                           : QStringLiteral("%1 campos, se esperan %2").arg(campos.size()).arg(kCamposDocumentados);
        if (!conFecha)
            return !t(kPosFecha).isEmpty() ? QStringLiteral("fecha \"%1\"").arg(t(kPosFecha)) : QStringLiteral("sin fecha");
        return QStringLiteral("Total vacio");
    }
    return QString();
}

// Type, branch, number and letter from "Nro Factura", "Sucursal" and the combined field;
// why not when they cannot be read.
QString LeerNumeracion(const QStringList& campos, Numeracion& r)
{
    const auto t = [&](int p) { return p < campos.size() ? campos.at(p).trimmed() : QString(); };
    const auto rechazar = [](const QString& motivo) { return motivo; };
    QString& suc = r.suc;
    QString& nro = r.nro;
    QString& letra = r.letra;
    QString& tipo = r.tipo;
    letra = t(7);
    // Branch and number from "Nro Factura".
    const QString n = campos.at(6).trimmed();
    if (!n.isEmpty()) {
        const platform::VoucherNumberReading v = platform::splitVoucherNumber(n);
        switch (v.status) {
        case platform::VoucherNumberStatus::Ok:
        case platform::VoucherNumberStatus::Empty:
            break;
        case platform::VoucherNumberStatus::NotDigits:
            return rechazar(QStringLiteral("Nro Factura no es un numero: ") + n);
        case platform::VoucherNumberStatus::BranchTooLong:
            return rechazar(QStringLiteral("Nro Factura con sucursal de mas de 4 digitos: ") + n);
        case platform::VoucherNumberStatus::NumberTooLong:
            return rechazar(QStringLiteral("Nro Factura con numero de mas de 8 digitos: ") + n);
        }
        suc = v.branch;
        nro = v.number;
    }
    if (campos.size() > 19 && !t(19).isEmpty()) {
        const platform::VoucherNumberReading b = platform::readPointOfSale(t(19));
        if (!b.ok())
            return rechazar(QStringLiteral("Sucursal ") + b.reason);
        suc = b.branch;
    }

    // The combined field: type, a blank, branch, a separator, number and letter.
    if (campos.size() > 21 && t(21).size() >= 15) {
        const QString combinado = campos.at(21);
        const qsizetype p = combinado.indexOf(u' ') + 1;
        if (p == 0)
            return rechazar(QStringLiteral("campo combinado sin blanco: ") + t(21));
        if (p <= 5) {
            tipo = combinado.left(p).trimmed();
            const QString resto = combinado.mid(p - 1).trimmed();
            letra = resto.right(1).trimmed();
            // Branch, one separator and number, read as every voucher number is: the
            // separator (the fifth character) is a hyphen when it is no digit.
            QString numero = resto.chopped(1).trimmed();
            if (!numero.contains(u'-') && numero.size() > 4 && !numero.at(4).isDigit())
                numero[4] = u'-';
            const platform::VoucherNumberReading v = platform::splitVoucherNumber(numero);
            if (!v.ok() || v.branch.isEmpty())
                return rechazar(QStringLiteral("campo combinado \"%1\": %2")
                                    .arg(t(21), v.ok() ? QStringLiteral("sin sucursal") : v.reason));
            suc = v.branch;
            nro = v.number;
        }
    }
    if (nro.isEmpty())
        return rechazar(QStringLiteral("sin Nro Factura"));
    // A number without its branch is branch 0000's: "00000401" and "0000-00000401" are one voucher.
    if (suc.isEmpty())
        suc = QStringLiteral("0000");
    // The letters the tax authority issues, and X; a blank letter is an A.
    if (letra.isEmpty())
        letra = QStringLiteral("A");
    if (!EsLetraValida(letra))
        return rechazar(QStringLiteral("letra \"%1\" (se admiten A, B, C, E, M, T y X)").arg(letra));
    letra = letra.toUpper();
    return QString();
}

// Every amount by the file's amount policy, in kImportes' order; why not when one cannot be read.
QString LeerImportes(const QStringList& campos, const ContextoLectura& ctx, Moneda (&importes)[std::size(kImportes)])
{
    const auto t = [&](int p) { return p < campos.size() ? campos.at(p).trimmed() : QString(); };
    const auto rechazar = [](const QString& motivo) { return motivo; };
    // Every amount is read by the file's amount policy; one that holds no number, one too
    // large, or one whose separator the file does not decide leaves this line only.
    for (size_t i = 0; i < std::size(kImportes); ++i) {
        const ColumnaImporte& col = kImportes[i];
        const QString v = t(col.posicion);
        const platform::AmountReading a = ctx.convencion.read(v);
        switch (a.status) {
        case platform::AmountStatus::Ok:
        case platform::AmountStatus::Empty:
            importes[i] = a.value;
            break;
        case platform::AmountStatus::OutOfRange:
            return rechazar(QStringLiteral("%1 fuera de rango: %2").arg(QLatin1String(col.titulo), v));
        case platform::AmountStatus::Ambiguous:
            return rechazar(QStringLiteral("%1 ambiguo: %2 (separador de miles o decimal)").arg(QLatin1String(col.titulo), v));
        case platform::AmountStatus::NotANumber:
            return rechazar(QStringLiteral("%1 no es un importe: %2").arg(QLatin1String(col.titulo), v));
        }
    }
    return QString();
}

}  // namespace

bool LectorPersonalizado::verificarFormato(const QString& primeraLinea, const ContextoLectura& ctx, QString* mensaje)
{
    const auto juzgar = [&](const QStringList& campos) {
        if (campos.size() >= kCamposDocumentados)
            return true;
        if (mensaje)
            *mensaje = QStringLiteral("El archivo seleccionado no tiene el formato correcto.");
        return false;
    };
    const QStringList campos = primeraLinea.split(u'\t');
    if (EsCabeceraDeOtroTipo(primeraLinea))
        return juzgar({});
    if (EsLineaComprobante(campos))
        return juzgar(campos);
    // A title row or a note comes first: the first voucher line decides. A file without
    // any is no file of this layout.
    platform::LineReader lineas;
    if (ctx.rutaTrabajo.isEmpty() || !lineas.open(ctx.rutaTrabajo))
        return true;
    platform::LineReader::Line l;
    while (lineas.next(l)) {
        if (l.tooLong)
            continue;
        const QStringList c = l.text.split(u'\t');
        if (EsLineaComprobante(c))
            return juzgar(c);
    }
    return juzgar({});
}

void LectorPersonalizado::observarImportes(const QString& linea, platform::AmountConvention& convencion)
{
    const QStringList campos = linea.split(u'\t');
    for (const ColumnaImporte& col : kImportes)
        if (col.posicion < campos.size())
            convencion.observe(campos.at(col.posicion));
}


LecturaComprobante LectorPersonalizado::leer(const QString& linea, FuenteLineas&, const ContextoLectura& ctx)
{
    const QStringList campos = linea.split(u'\t');
    const bool ventas = EsDeVentas(ctx.tipo);
    const auto t = [&](int p) { return p < campos.size() ? campos.at(p).trimmed() : QString(); };
    const auto rechazar = [&](const QString& motivo) {
        return LecturaComprobante::Rechazar(motivo, IdentidadLeida(campos, ventas));
    };

    // A line that is no voucher (blank, a title row, a note) is passed over; one that is a
    // voucher the file got wrong is refused.
    bool nada = false;
    if (const QString motivo = MotivoDeForma(campos, ctx, nada); nada)
        return LecturaComprobante::Nada();
    else if (!motivo.isEmpty())
        return rechazar(motivo);

    const QDate fecha = platform::regional::parseDate(t(kPosFecha));
    QDate vencimiento;
    if (!t(18).isEmpty()) {
        vencimiento = platform::regional::parseDate(t(18));
        if (!vencimiento.isValid())
            return rechazar(QStringLiteral("Vencimiento \"%1\" no es una fecha").arg(t(18)));
    }

    Numeracion num;
    if (const QString motivo = LeerNumeracion(campos, num); !motivo.isEmpty())
        return rechazar(motivo);
    QString tipo = num.tipo;

    Moneda importes[std::size(kImportes)];
    if (const QString motivo = LeerImportes(campos, ctx, importes); !motivo.isEmpty())
        return rechazar(motivo);
    const auto importe = [&](int posicion) {
        for (size_t i = 0; i < std::size(kImportes); ++i)
            if (kImportes[i].posicion == posicion)
                return importes[i];
        return Moneda();
    };
    if (!t(17).isEmpty())
        tipo = t(17);

    // A line without a type is the side's invoice (a negative one its credit note, by the
    // table of types). The line before never decides.
    if (tipo.trimmed().isEmpty())
        tipo = ventas ? QStringLiteral("FC") : QStringLiteral("FCC");
    if (const QString motivo = MotivoTipoNoAdmitido(tipo, ventas); !motivo.isEmpty())
        return rechazar(motivo);
    QString aviso;
    if (!BuscarTipo(tipo))
        aviso = QStringLiteral("Tipo de comprobante %1 sin regla propia, se asienta como factura de compras")
                    .arg(tipo.trimmed());

    CpteImportado c;
    c.LineaArchivo = ctx.linea;
    c.Fecha = fecha;
    c.Cuit = QString(t(2)).remove(u'-');
    c.Letra = num.letra;
    c.Vencimiento = vencimiento.isValid() ? platform::regional::formatDate(vencimiento) : QString();
    c.Suc = num.suc;
    c.Nro = num.nro;
    c.Razon = Cortar(t(1), 50);
    c.Total = importe(kPosTotal);
    c.TotalTexto = t(kPosTotal);
    c.NetoGravado = importe(9);
    c.NoGravado = importe(10);
    c.TC = tipo;
    c.Alicuota21 = QStringLiteral("21");
    c.Iva21 = importe(11);
    c.Alicuota105 = QStringLiteral("10.5");
    c.Iva105 = importe(12);
    c.PercepcionIva = importe(13);
    c.PercepcionIibb = importe(14);
    c.Cuenta = t(0);
    c.Calle = t(3);
    const QString tc = c.TC.trimmed();
    // A receipt "FP" names nobody: its document is the generic one.
    if (tc.compare(QLatin1String("FP"), Qt::CaseInsensitive) == 0
        || (tc.compare(QLatin1String("NCFP"), Qt::CaseInsensitive) == 0 && c.Cuit.isEmpty()))
        c.Cuit = QStringLiteral("1");
    c.CuentaContrapartida = t(4);
    c.TipoDocumento = c.Letra == QLatin1String("A") ? QStringLiteral("   1") : QStringLiteral("   3");
    return LecturaComprobante::Listo(std::move(c), aviso);
}

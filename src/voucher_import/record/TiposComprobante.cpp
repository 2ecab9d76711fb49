// The tables of voucher types, tax-site codes, hotel names, letters and currencies.
#include "voucher_import/record/TiposComprobante.h"

#include <QStringList>
#include <iterator>

namespace {

using L = LadoComprobante;
using C = ClaseComprobante;

// The field order mirrors TipoComprobante, because Tipo() fills that struct by position. The two
// flags stand side by side with the same type, so swapping them in a row or in either struct still
// compiles and books on the wrong side.
struct FilaTipo {
    const char* tc;
    L lado;
    C clase;
    bool sinCabecera;
    bool contraparteAlDebe;
};

// Sales: invoices and debit notes debit the customer, credit notes and receipts credit it.
// Purchases: credit notes debit the supplier; every other type credits it.
const FilaTipo kTipos[] = {
    {"FC", L::Ventas, C::Factura, false, true},      {"ND", L::Ventas, C::NotaDebito, false, true},
    {"NC", L::Ventas, C::NotaCredito, false, false}, {"FP", L::Ventas, C::Factura, true, true},
    {"NCFP", L::Ventas, C::NotaCredito, true, false}, {"CB", L::Ventas, C::Recibo, true, false},
    {"CBCT", L::Ventas, C::Recibo, false, false},    {"CBFP", L::Ventas, C::Recibo, true, false},
    {"RCV", L::Ventas, C::Factura, false, true},     {"OSF", L::Ventas, C::Factura, false, true},
    {"OSC", L::Ventas, C::NotaDebito, false, true},  {"OSD", L::Ventas, C::NotaCredito, false, false},
    {"CVLP", L::Ventas, C::Factura, false, true},    {"LQV", L::Ventas, C::Factura, false, true},

    {"FCC", L::Compras, C::Factura, false, false},    {"NDC", L::Compras, C::NotaDebito, false, false},
    {"NCC", L::Compras, C::NotaCredito, false, true}, {"NCCP", L::Compras, C::NotaCredito, true, true},
    {"FPC", L::Compras, C::Factura, true, false},     {"PG", L::Compras, C::Recibo, true, false},
    {"OPG", L::Compras, C::Recibo, true, false},      {"RC", L::Compras, C::Factura, false, false},
    {"OSFC", L::Compras, C::Factura, false, false},   {"OSCC", L::Compras, C::NotaDebito, false, false},
    {"OSDC", L::Compras, C::NotaCredito, false, true}, {"CCLP", L::Compras, C::Factura, false, false},
    {"LQC", L::Compras, C::Factura, false, false},    {"TKC", L::Compras, C::Factura, false, false},
    {"FCCE", L::Compras, C::Factura, false, false},
};

// Orders belong to another module: no voucher file books them.
const char* const kTipoPedido = "NP";

TipoComprobante Tipo(const FilaTipo& f)
{
    return {QString::fromLatin1(f.tc), f.lado, f.clase, f.sinCabecera, f.contraparteAlDebe};
}

// The tax site's codes. The first matching row wins; "195" stands last.
struct FilaArca {
    // Codes are compared as text, not as numbers, so each zero-padded spelling must be listed: "4"
    // and "004" are two entries. A row with a single spelling fills the second slot with nullptr,
    // which the lookup skips.
    const char* codigos[2];
    const char* ventas;
    const char* compras;
    const char* letra;
};
const FilaArca kCodigosArca[] = {
    {{"1", "01"}, "FC", "FCC", "A"},      {{"2", "02"}, "ND", "NDC", "A"},      {{"3", "03"}, "NC", "NCC", "A"},
    {{"4", "004"}, "RCV", "RC", "A"},     {{"6", "06"}, "FC", "FCC", "B"},      {{"7", "07"}, "ND", "NDC", "B"},
    {{"8", "08"}, "NC", "NCC", "B"},      {{"9", "009"}, "RCV", "RC", "B"},     {{"11", "011"}, "FC", "FCC", "C"},
    {{"12", "012"}, "ND", "NDC", "C"},    {{"13", "013"}, "NC", "NCC", "C"},    {{"15", "015"}, "RCV", "RC", "C"},
    {{"51", "051"}, "OSF", "OSFC", "M"},  {{"52", "052"}, "OSC", "OSCC", "M"},  {{"53", "053"}, "OSD", "OSDC", "M"},
    {{"54", "054"}, "RCV", "RC", "M"},    {{"60", "060"}, "CVLP", "CCLP", "A"}, {{"61", "061"}, "CVLP", "CCLP", "B"},
    {{"63", "063"}, "LQV", "LQC", "A"},   {{"64", "064"}, "LQV", "LQC", "B"},   {{"195", nullptr}, "FC", "FCC", "T"},
};

// The hotel export's voucher names, longest first where one begins another.
const char* const kNombresHotel[][2] = {
    {"Nota de Credito", "NC"},
    {"Nota de Debito", "ND"},
    {"Factura", "FC"},
};

struct FilaMoneda {
    // Ledger codes are padded on the left with blanks to four characters; lookups return them as
    // they stand here, untrimmed.
    const char* codigo;  // "" pesos
    // Unused slots are nullptr. The "" in the pesos row is a real text: it makes an empty currency
    // cell mean pesos.
    const char* textos[5];
};
const FilaMoneda kMonedas[] = {
    {"", {"", "$", "PES", "ARS", nullptr}},
    {"   2", {"DOL", "USD", "U$S", "US$", nullptr}},
    {"   3", {"060", "EUR", nullptr, nullptr, nullptr}},
    {"   4", {"CLP", "033", nullptr, nullptr, nullptr}},
};

// Compares whole texts and trims nothing, so callers trim whatever comes from a file before
// asking.
bool Igual(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The result carries the table's spelling, not the caller's: " fc " comes back as "FC".
std::optional<TipoComprobante> BuscarTipo(const QString& tc)
{
    const QString t = tc.trimmed();
    for (const FilaTipo& f : kTipos)
        if (Igual(t, f.tc))
            return Tipo(f);
    return std::nullopt;
}

QList<TipoComprobante> TablaDeTipos()
{
    QList<TipoComprobante> t;
    for (const FilaTipo& f : kTipos)
        t << Tipo(f);
    return t;
}

// Keeps the caller's own case, since there is no table spelling to take. The class Factura is what
// makes signoLibro() give 1, and the first false gives the entry its header and VAT-book fields.
TipoComprobante TipoCompraSinTabla(const QString& tc)
{
    return {tc.trimmed(), L::Compras, C::Factura, false, false};
}

QString MotivoTipoNoAdmitido(const QString& tc, bool ventas)
{
    const QString t = tc.trimmed();
    const QString lado = ventas ? QStringLiteral("ventas") : QStringLiteral("compras");
    // Has to be tested before the table: "NP" is not in kTipos, so a purchase file would otherwise
    // accept it as an unlisted type.
    if (Igual(t, kTipoPedido))
        return QStringLiteral("tipo %1 no es de un archivo de %2").arg(t, lado);
    const std::optional<TipoComprobante> tipo = BuscarTipo(t);
    // A listed type must be of the file's own side: "NCC" in a sales file gives "tipo NCC de
    // compras en un archivo de ventas". The texts go in through one arg() call, so a "%2" inside
    // the type read from the file is not replaced in its turn.
    if (tipo && (tipo->lado == L::Ventas) != ventas)
        return QStringLiteral("tipo %1 de %2 en un archivo de %3")
            .arg(t, ventas ? QStringLiteral("compras") : QStringLiteral("ventas"), lado);
    // An unlisted type is refused for sales only; for purchases it falls through to the empty
    // reason, and TipoDelLado then applies the purchase rule.
    if (!tipo && ventas)
        return QStringLiteral("tipo %1 no es de un archivo de ventas").arg(t);
    return QString();
}

std::optional<TipoComprobante> TipoDelLado(const QString& tc, bool ventas)
{
    if (!MotivoTipoNoAdmitido(tc, ventas).isEmpty())
        return std::nullopt;
    if (std::optional<TipoComprobante> t = BuscarTipo(tc))
        return t;
    // Only an unlisted purchase type gets here, as the check above has already turned away
    // unlisted sales types, orders and types of the other side.
    return TipoCompraSinTabla(tc);
}

// An unlisted type answers false, in agreement with TipoCompraSinTabla, which gives such a type a
// header.
bool EsTipoSinCabecera(const QString& tc)
{
    const std::optional<TipoComprobante> t = BuscarTipo(tc);
    return t && t->sinCabecera;
}

TipoArca TipoDeCodigoArca(const QString& celda, bool ventas)
{
    const qsizetype guion = celda.indexOf(QLatin1Char('-'));
    // A cell without "-" is taken whole as the code. "6 - Factura B" is cut to "6 " and trimmed to
    // "6", which gives "FC" or "FCC" by side, with letter "B".
    const QString codigo = (guion >= 0 ? celda.left(guion) : celda).trimmed();
    for (const FilaArca& f : kCodigosArca)
        for (const char* c : f.codigos)
            if (c && Igual(codigo, c))
                return {QString::fromLatin1(ventas ? f.ventas : f.compras), QString::fromLatin1(f.letra)};
    return {};
}

// The whole name must match, as given: "Factura B" is not "Factura" here and gives "FP".
// LetraDeTipoHotel is the one that accepts a name followed by more words.
QString TipoDeNombreHotel(const QString& nombre)
{
    for (const auto& n : kNombresHotel)
        if (Igual(nombre, n[0]))
            return QString::fromLatin1(n[1]);
    return QStringLiteral("FP");
}

QString LetraDeTipoHotel(const QString& tipo)
{
    QString resto = tipo.simplified();
    for (const auto& n : kNombresHotel) {
        const QString nombre = QString::fromLatin1(n[0]);
        // The name must end the text or be followed by a blank. "FacturaB" therefore keeps its
        // name and comes out as "FACTURAB", which EsLetraValida refuses, instead of passing as
        // letter "B".
        if (resto.startsWith(nombre, Qt::CaseInsensitive)
            && (resto.size() == nombre.size() || resto.at(nombre.size()) == QLatin1Char(' '))) {
            resto = resto.mid(nombre.size()).trimmed();
            break;
        }
    }
    if (resto.isEmpty())
        return QStringLiteral("A");
    // A qualifier before the letter ("Electronica B") is no part of it.
    const QStringList palabras = resto.split(QLatin1Char(' '));
    // "Factura Electronica B" leaves two words and gives "B"; three words left give "". The result
    // is not checked against the known letters; that is EsLetraValida's part.
    return palabras.size() <= 2 ? palabras.last().toUpper() : QString();
}

bool EsLetraValida(const QString& letra)
{
    static const QStringList kLetras{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("E"),
                                     QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("X")};
    return kLetras.contains(letra.trimmed(), Qt::CaseInsensitive);
}

// An empty string in the result means pesos and nullopt means unknown, so callers must test
// whether there is a value, not whether the text is empty.
std::optional<QString> CodigoMonedaDeTexto(const QString& moneda)
{
    const QString m = moneda.trimmed();
    for (const FilaMoneda& f : kMonedas)
        for (const char* t : f.textos)
            if (t && Igual(m, t))
                return QString::fromLatin1(f.codigo);
    return std::nullopt;
}

// The null test looks at the pointer, not the text, so the empty text for pesos stays in the list.
QList<QPair<QString, QStringList>> TablaDeMonedas()
{
    QList<QPair<QString, QStringList>> t;
    for (const FilaMoneda& f : kMonedas) {
        QStringList textos;
        for (const char* x : f.textos)
            if (x)
                textos << QString::fromLatin1(x);
        t.append({QString::fromLatin1(f.codigo), textos});
    }
    return t;
}

// The tables of voucher types, tax-site codes, hotel names, letters and currencies.
#include "voucher_import/record/TiposComprobante.h"

#include "voucher_import/record/Comprobante.h"
#include "voucher_import/record/UtilColumnas.h"

#include <QRegularExpression>
#include <QStringList>
#include <iterator>

namespace {

using L = LadoComprobante;
using C = ClaseComprobante;

struct FilaTipo {
    const char* tc;
    L lado;
    C clase;
    bool sinCabecera;
    bool contraparteAlDebe;
    const char* gemelo;  // the credit note a negative invoice is; nullptr none
};

// Sales: invoices and debit notes debit the customer, credit notes and receipts credit it.
// Purchases: credit notes debit the supplier; every other type credits it. A negative invoice
// is its twin credit note; the tax site's receipts, settlements, tickets and credit invoices
// have none in the table.
const FilaTipo kTipos[] = {
    {"FC", L::Ventas, C::Factura, false, true, "NC"},       {"ND", L::Ventas, C::NotaDebito, false, true, nullptr},
    {"NC", L::Ventas, C::NotaCredito, false, false, nullptr}, {"FP", L::Ventas, C::Factura, true, true, "NCFP"},
    {"NCFP", L::Ventas, C::NotaCredito, true, false, nullptr}, {"CB", L::Ventas, C::Recibo, true, false, nullptr},
    {"CBCT", L::Ventas, C::Recibo, false, false, nullptr},  {"CBFP", L::Ventas, C::Recibo, true, false, nullptr},
    {"RCV", L::Ventas, C::Factura, false, true, nullptr},   {"OSF", L::Ventas, C::Factura, false, true, "OSD"},
    {"OSC", L::Ventas, C::NotaDebito, false, true, nullptr}, {"OSD", L::Ventas, C::NotaCredito, false, false, nullptr},
    {"CVLP", L::Ventas, C::Factura, false, true, nullptr},  {"LQV", L::Ventas, C::Factura, false, true, nullptr},

    {"FCC", L::Compras, C::Factura, false, false, "NCC"},     {"NDC", L::Compras, C::NotaDebito, false, false, nullptr},
    {"NCC", L::Compras, C::NotaCredito, false, true, nullptr}, {"NCCP", L::Compras, C::NotaCredito, true, true, nullptr},
    {"FPC", L::Compras, C::Factura, true, false, "NCCP"},     {"PG", L::Compras, C::Recibo, true, false, nullptr},
    {"OPG", L::Compras, C::Recibo, true, false, nullptr},     {"RC", L::Compras, C::Factura, false, false, nullptr},
    {"OSFC", L::Compras, C::Factura, false, false, "OSDC"},   {"OSCC", L::Compras, C::NotaDebito, false, false, nullptr},
    {"OSDC", L::Compras, C::NotaCredito, false, true, nullptr}, {"CCLP", L::Compras, C::Factura, false, false, nullptr},
    {"LQC", L::Compras, C::Factura, false, false, nullptr},   {"TKC", L::Compras, C::Factura, false, false, nullptr},
    {"FCCE", L::Compras, C::Factura, false, false, nullptr},
};

// Orders belong to another module: no voucher file books them.
const char* const kTipoPedido = "NP";

TipoComprobante Tipo(const FilaTipo& f)
{
    return {QString::fromLatin1(f.tc), f.lado, f.clase, f.sinCabecera, f.contraparteAlDebe,
            f.gemelo ? QString::fromLatin1(f.gemelo) : QString()};
}

// The tax site's codes. The first matching row wins; "195" stands last.
struct FilaArca {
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

// The hotel export's voucher names, folded, longest first where one begins another.
const char* const kNombresHotel[][2] = {
    {"nota de credito", "NC"},
    {"nota de debito", "ND"},
    {"factura", "FC"},
};

// Whether a folded name reads as a credit or debit note: a word "nota", "credito" or "debito",
// or the abbreviations "NC", "ND", "N/C", "N/D".
bool LeeComoNota(const QString& plegado)
{
    static const QRegularExpression noLetra(QStringLiteral("[^a-z0-9]+"));
    const QStringList p = plegado.split(noLetra, Qt::SkipEmptyParts);
    for (const char* w : {"nota", "notas", "credito", "debito"})
        if (p.contains(QLatin1String(w)))
            return true;
    const QString inicio = p.isEmpty() ? QString() : p.size() > 1 && p.first().size() == 1 ? p.at(0) + p.at(1) : p.first();
    return inicio == u"nc" || inicio == u"nd";
}

struct FilaMoneda {
    const char* codigo;  // "" pesos
    const char* textos[5];
};
const FilaMoneda kMonedas[] = {
    {"", {"", "$", "PES", "ARS", nullptr}},
    {"   2", {"DOL", "USD", "U$S", "US$", nullptr}},
    {"   3", {"060", "EUR", nullptr, nullptr, nullptr}},
    {"   4", {"CLP", "033", nullptr, nullptr, nullptr}},
};

// `a` folded (PlegarNombre) against a table's text.
bool Igual(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<TipoComprobante> BuscarTipo(const QString& tc)
{
    const QString t = PlegarNombre(tc);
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

TipoComprobante TipoCompraSinTabla(const QString& tc)
{
    return {tc.trimmed(), L::Compras, C::Factura, false, false, QString()};
}

QString MotivoTipoNoAdmitido(const QString& tc, bool ventas)
{
    const QString t = tc.trimmed();
    const QString plegado = PlegarNombre(t);
    const QString lado = ventas ? QStringLiteral("ventas") : QStringLiteral("compras");
    if (Igual(plegado, kTipoPedido))
        return QStringLiteral("tipo %1 no es de un archivo de %2").arg(t, lado);
    const std::optional<TipoComprobante> tipo = BuscarTipo(t);
    if (tipo && (tipo->lado == L::Ventas) != ventas)
        return QStringLiteral("tipo %1 de %2 en un archivo de %3")
            .arg(t, ventas ? QStringLiteral("compras") : QStringLiteral("ventas"), lado);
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
    return TipoCompraSinTabla(tc);
}

bool EsTipoSinCabecera(const QString& tc)
{
    const std::optional<TipoComprobante> t = BuscarTipo(tc);
    return t && t->sinCabecera;
}

QString TomarSigno(CpteImportado& c, bool ventas)
{
    if (!c.Total.isNegative())
        return QString();
    // A type the side does not take is refused by its own rule.
    const std::optional<TipoComprobante> tipo = TipoDelLado(c.TC, ventas);
    if (!tipo)
        return QString();
    const QString total = c.Total.toString(2);
    switch (tipo->clase) {
    case C::NotaCredito:
        return QString();
    case C::NotaDebito:
        return QStringLiteral("nota de debito con total negativo (%1); registrela como nota de credito").arg(total);
    case C::Recibo:
        return QStringLiteral("recibo %1 con total negativo (%2)").arg(tipo->tc, total);
    case C::Factura:
        break;
    }
    if (tipo->gemelo.isEmpty())
        return QStringLiteral("%1 con total negativo (%2) y sin nota de credito en la tabla de tipos; registrela como "
                              "nota de credito")
            .arg(tipo->tc, total);
    c.TC = tipo->gemelo;
    for (Moneda* m : {&c.Total, &c.NetoGravado, &c.NoGravado, &c.Exento, &c.Iva21, &c.Iva105, &c.Iva27, &c.Iva4,
                      &c.PercepcionIva, &c.PercepcionIibb, &c.Reintegro})
        *m = -*m;
    c.TotalTexto = c.Total.toString();
    return QString();
}

TipoArca TipoDeCodigoArca(const QString& celda, bool ventas)
{
    const qsizetype guion = celda.indexOf(QLatin1Char('-'));
    const QString codigo = (guion >= 0 ? celda.left(guion) : celda).trimmed();
    for (const FilaArca& f : kCodigosArca)
        for (const char* c : f.codigos)
            if (c && Igual(codigo, c))
                return {QString::fromLatin1(ventas ? f.ventas : f.compras), QString::fromLatin1(f.letra)};
    return {};
}

QString TipoDeNombreHotel(const QString& nombre)
{
    const QString plegado = PlegarNombre(nombre);
    for (const auto& n : kNombresHotel)
        if (plegado == QLatin1String(n[0]))
            return QString::fromLatin1(n[1]);
    return LeeComoNota(plegado) ? QString() : QStringLiteral("FP");
}

QString LetraDeTipoHotel(const QString& tipo)
{
    QString resto = PlegarNombre(tipo);
    for (const auto& n : kNombresHotel) {
        const QLatin1String nombre(n[0]);
        if (resto.startsWith(nombre) && (resto.size() == nombre.size() || resto.at(nombre.size()) == QLatin1Char(' '))) {
            resto = resto.mid(nombre.size()).trimmed();
            break;
        }
    }
    if (resto.isEmpty())
        return QStringLiteral("A");
    // A qualifier before the letter ("Electronica B") is no part of it.
    const QStringList palabras = resto.split(QLatin1Char(' '));
    return palabras.size() <= 2 ? palabras.last().toUpper() : QString();
}

bool EsLetraValida(const QString& letra)
{
    static const QStringList kLetras{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("E"),
                                     QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("X")};
    return kLetras.contains(letra.trimmed(), Qt::CaseInsensitive);
}

std::optional<QString> CodigoMonedaDeTexto(const QString& moneda)
{
    const QString m = PlegarNombre(moneda);
    for (const FilaMoneda& f : kMonedas)
        for (const char* t : f.textos)
            if (t && Igual(m, t))
                return QString::fromLatin1(f.codigo);
    return std::nullopt;
}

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

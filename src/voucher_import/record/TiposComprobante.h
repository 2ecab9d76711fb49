#pragma once
// What a voucher is, said once for every import kind: the suite's voucher types with their
// side, class, VAT-book sign and entry side; the tax site's and the hotel system's names for
// them; the letters the import keeps; the currencies and their ledger codes. Readers, the
// entry, the VAT book and the duplicate test all read these tables.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

enum class LadoComprobante { Ventas, Compras };
enum class ClaseComprobante { Factura, NotaDebito, NotaCredito, Recibo };

struct TipoComprobante {
    QString tc;               // the suite's type, as the import writes it ("FC", "NCC")
    LadoComprobante lado;
    ClaseComprobante clase;
    bool sinCabecera;         // its entry carries no header or VAT-book fields
    bool contraparteAlDebe;   // the customer's or supplier's line goes on the debit side
    // A credit note's VAT-book amounts are negative.
    int signoLibro() const { return clase == ClaseComprobante::NotaCredito ? -1 : 1; }
};

// The suite's type `tc` (trimmed, any case); nullopt when the table does not hold it.
std::optional<TipoComprobante> BuscarTipo(const QString& tc);

// The table's types, in its order.
QList<TipoComprobante> TablaDeTipos();

// A purchase type the table does not hold: booked by the purchase rule (the supplier
// credited, its VAT book positive), as the suite books any other incoming voucher.
TipoComprobante TipoCompraSinTabla(const QString& tc);

// Why a custom file of this side does not take the type ("" when it does): a sales file takes
// the table's sales types; a purchase file every type but a sales type and an order ("NP").
QString MotivoTipoNoAdmitido(const QString& tc, bool ventas);

// The type a voucher of `tc` is booked as on its side: the table's row, or for a purchase type
// outside it the purchase rule. nullopt when the side does not take it.
std::optional<TipoComprobante> TipoDelLado(const QString& tc, bool ventas);

// The types whose entry carries no header or VAT-book fields.
bool EsTipoSinCabecera(const QString& tc);

// ---- the tax site's voucher codes ----

// The suite's type and letter of a tax-site voucher code (the cell's text before its first "-",
// trimmed: "1 - Factura A" is code 1). Empty `tc` for a code the table does not hold.
struct TipoArca {
    QString tc;
    QString letra;
};
TipoArca TipoDeCodigoArca(const QString& celda, bool ventas);

// ---- the hotel system's names ----

// The type of the hotel export's "Comprobante" ("Factura", "Nota de Credito", "Nota de
// Debito"; any other name is a receipt "FP").
QString TipoDeNombreHotel(const QString& nombre);
// The letter of the hotel export's "Tipo" ("Factura B", "Nota de Debito B", "Factura" alone
// is "A"): the voucher's name dropped, the last word left. "" when more than one word is left.
QString LetraDeTipoHotel(const QString& tipo);

// ---- letters ----

// The letters the tax authority issues and X for internal vouchers: A, B, C, E, M, T, X.
bool EsLetraValida(const QString& letra);

// ---- currencies ----

// The ledger's currency code of a currency as the files write it: "" for pesos ("", "$",
// "PES", "ARS"), "   2" dollars ("DOL", "USD", "U$S", "US$"), "   3" euros ("060", "EUR"),
// "   4" Chilean pesos ("CLP", "033"). nullopt for a currency the table does not know.
std::optional<QString> CodigoMonedaDeTexto(const QString& moneda);
// The table of currencies, in its order: each ledger code ("" pesos) with the texts for it.
QList<QPair<QString, QStringList>> TablaDeMonedas();

#pragma once
// The default accounts of an import kind: the sales or purchase motive 1, as the wizard
// fills its account boxes when a kind is chosen.
#include "voucher_import/record/Comprobante.h"

#include <QString>
#include <optional>
#include <utility>

struct CuentasImportacion {
    QString ctaCompra, ctaIva, ctaPercIva, ctaPercIibb, ctaDescuentos;
};

// The accounts by the DataField of their box, in the order of the page.
inline constexpr std::pair<const char*, QString CuentasImportacion::*> CamposCuentas[5] = {
    {"CTA_COMPRA", &CuentasImportacion::ctaCompra},     {"CTA_IVA", &CuentasImportacion::ctaIva},
    {"CTA_PERCIVA", &CuentasImportacion::ctaPercIva},   {"CTA_PERCIIBB", &CuentasImportacion::ctaPercIibb},
    {"CTA_DESCUENTOS", &CuentasImportacion::ctaDescuentos},
};

// The side whose motive 1 gives a kind its default accounts: purchases for kinds 1 and 2,
// sales for the others (the hotel's cash movements are receipts of its sales).
inline bool CuentasDeCompra(TipoImportacion t)
{
    return t == TipoImportacion::ComprasPersonalizado || t == TipoImportacion::ArcaRecibidos;
}
// Every kind but the orders takes default accounts.
inline bool TieneCuentasPorOmision(TipoImportacion t)
{
    return t != TipoImportacion::Pedidos;
}

// Motive 1 of the purchase side (V_TA_INPUT_COMPRAS: Servicios, CFI_IVARI, C_CFI_PERCIVA,
// C_CFI_PERCIB; no discount account) or of the sales side (V_TA_INPUT_VENTAS: Servicios,
// DFI_IVARI, V_DFI_PERCIVA, V_DFI_PERCIB, V_DFI_DESCUENTO). A Null column gives "".
// nullopt when the motive has no row.
std::optional<CuentasImportacion> CuentasMotivo1(bool ventas);

// The kind's defaults: motive 1 of its side (CuentasDeCompra); nullopt for the orders kind
// and when the motive has no row.
std::optional<CuentasImportacion> CuentasPorOmision(TipoImportacion tipo);

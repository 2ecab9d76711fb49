#pragma once
// The default accounts of an import kind: the sales or purchase motive 1, as the wizard
// fills its account boxes when a kind is chosen.
#include "voucher_import/record/Comprobante.h"

#include <QString>
#include <optional>

struct CuentasImportacion {
    QString ctaCompra, ctaIva, ctaPercIva, ctaPercIibb, ctaDescuentos;
};

// Motive 1 of the purchase side (V_TA_INPUT_COMPRAS: Servicios, CFI_IVARI, C_CFI_PERCIVA,
// C_CFI_PERCIB; no discount account) or of the sales side (V_TA_INPUT_VENTAS: Servicios,
// DFI_IVARI, V_DFI_PERCIVA, V_DFI_PERCIB, V_DFI_DESCUENTO). A Null column gives "".
// nullopt when the motive has no row (the caller keeps what it had).
std::optional<CuentasImportacion> CuentasMotivo1(bool ventas);

// The kind's defaults: purchases for kinds 1 and 2, sales for 0 and 3, and sales for the
// hotel kinds 4 and 5, as the unattended hotel run fills them; nullopt for the orders kind.
std::optional<CuentasImportacion> CuentasPorOmision(TipoImportacion tipo);

// The reader of each import kind.
#include "voucher_import/MotorImportacion.h"
#include "voucher_import/LectorPersonalizado.h"
#include "voucher_import/LectorArca.h"
#include "voucher_import/LectorPxSolCaja.h"
#include "voucher_import/LectorPxSolVentas.h"

std::unique_ptr<LectorComprobantes> CrearLector(int tipo) {
    switch (tipo) {
    case 0:  // custom sales file
    case 1: return std::make_unique<LectorPersonalizado>();  // custom purchase file
    case 2: return std::make_unique<LectorArca>(false);  // tax-site list of received vouchers
    case 3: return std::make_unique<LectorArca>(true);   // tax-site list of issued vouchers
    case 4: return std::make_unique<LectorPxSolVentas>();  // hotel-system sales
    case 5: return std::make_unique<LectorPxSolCaja>();    // hotel-system cash
    default:
        return nullptr;
    }
}

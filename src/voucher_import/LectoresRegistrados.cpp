// The reader of each import kind.
#include "voucher_import/MotorImportacion.h"

std::unique_ptr<LectorComprobantes> CrearLector(int tipo) {
    switch (tipo) {
    // case 0: case 1: custom sales and purchase files
    // case 2: case 3: tax-site lists
    // case 4: hotel-system sales; case 5: hotel-system cash
    default:
        return nullptr;
    }
}

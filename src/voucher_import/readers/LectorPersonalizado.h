#pragma once
// The reader of the custom sales and purchase files (import kinds 0 and 1): one voucher per
// line, its fields by position (0 "Cuenta" to 18 "Vencimiento", and the optional 19 to 21).
#include "voucher_import/readers/LectorComprobantes.h"

class LectorPersonalizado : public LectorComprobantes {
public:
    // A line that holds no voucher (blank, a title row, a note) is passed over; a voucher line
    // that cannot be read whole is refused with the reason.
    LecturaComprobante leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx) override;
    // The first voucher line of the file (a date at position 8) must have the 19 documented
    // columns.
    bool verificarFormato(const QString& primeraLinea, const ContextoLectura& ctx, QString* mensaje) override;
    // The amount columns (9 to 14 and 16) show how the file writes its amounts.
    void observarImportes(const QString& linea, platform::AmountConvention& convencion) override;
};

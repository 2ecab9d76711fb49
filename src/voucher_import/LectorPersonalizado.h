#pragma once
// The reader of the custom sales and purchase files (import kinds 0 and 1): one voucher per
// line, its fields by position (0 "Cuenta" to 18 "Vencimiento", and the optional 19 to 21).
#include "voucher_import/MotorImportacion.h"

class LectorPersonalizado : public LectorComprobantes {
public:
    ResultadoLectura leer(MotorImportacion& motor) override { return LeerFilaPersonalizada(motor); }
    // The line in Estado().Campos into Cpte(); the account resolved and the control row
    // written. Lines that are no vouchers are skipped without a trace; a voucher line that
    // cannot be read whole is reported in the run's report and skipped.
    ResultadoLectura LeerFilaPersonalizada(MotorImportacion& motor);
    // The first voucher line of the file (10 or more fields, a date at position 8) must
    // have the 19 documented columns.
    bool verificarFormato(MotorImportacion& motor, const QString& primeraLinea, QString* mensaje) override;

    // A numeric text as a whole number of at least `digitos` digits ("1" -> "0001",
    // "00001" -> "0001"); any other text unchanged.
    static QString FormatoCeros(const QString& texto, int digitos);
};

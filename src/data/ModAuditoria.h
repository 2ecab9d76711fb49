#pragma once
// The audit trail of vouchers and processes: one V_MV_CPTEACCIONES row per action.
#include <QString>

// Writes the row at once (best effort: every failure is ignored). The action is 'ER' with
// EsError, else 'A' with EsAlta, else 'M' with EsModificacion, else 'B'. IdComplemento
// becomes "0" when empty (the caller's variable too). Rebuilds and then empties
// gCamposValores: never call it between collecting pairs and building their statement.
void RegistraAccionComprobante(const QString& TC, const QString& IdComprobante, QString& IdComplemento, bool EsAlta,
                               bool EsModificacion, bool EsBaja, const QString& Texto, const QString& Cuenta,
                               bool EsError = false);
void RegistraAccionComprobante(const QString& TC, const QString& IdComprobante, const QString& IdComplemento,
                               bool EsAlta, bool EsModificacion, bool EsBaja, const QString& Texto,
                               const QString& Cuenta, bool EsError = false);

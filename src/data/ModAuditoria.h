#pragma once
// The audit trail of vouchers and processes: one V_MV_CPTEACCIONES row per action.
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

// The server's date and time without a round trip per row: read once, then carried forward
// on this machine's monotonic clock. For a caller that writes many rows in a row.
class RelojServidor {
public:
    QDateTime ahora();
    void reiniciar() { base_ = QDateTime(); }

private:
    QDateTime base_;
    QElapsedTimer desde_;
};

// Writes the row at once (best effort: every failure is ignored). The action is 'ER' with
// EsError, else 'A' with EsAlta, else 'M' with EsModificacion, else 'B'. IdComplemento
// becomes "0" when empty (the caller's variable too). Rebuilds and then empties
// gCamposValores: never call it between collecting pairs and building their statement.
// `FechaHora`, when valid, is written in place of a fresh reading of the server's time. The
// row goes through gDB's connection: inside the caller's transaction when one is open.
void RegistraAccionComprobante(const QString& TC, const QString& IdComprobante, QString& IdComplemento, bool EsAlta,
                               bool EsModificacion, bool EsBaja, const QString& Texto, const QString& Cuenta,
                               bool EsError = false, const QDateTime& FechaHora = QDateTime());
void RegistraAccionComprobante(const QString& TC, const QString& IdComprobante, const QString& IdComplemento,
                               bool EsAlta, bool EsModificacion, bool EsBaja, const QString& Texto,
                               const QString& Cuenta, bool EsError = false, const QDateTime& FechaHora = QDateTime());

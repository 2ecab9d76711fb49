#pragma once
// The hotel-system cash export (import kind 5): every credited movement becomes a two-line
// "CJA" entry (the hotel's customer account on the credit side, a counter account chosen
// from the description or the hotel's account number on the debit side), numbered from the
// "CJA"/"X" series inside the voucher's write transaction. Movements already booked are
// only counted and get their control row.
#include "voucher_import/MotorImportacion.h"

#include <QHash>

class LectorPxSolCaja : public LectorComprobantes {
public:
    ResultadoLectura leer(MotorImportacion& motor) override { return LeerFilaPxSolCaja(motor); }
    // The count pass: ValidarRegrabado on the run's ColumnasPxSol.
    bool contar(MotorImportacion& motor, const QString& linea) override;
    bool armaSusLineas() const override { return true; }
    // The first header line of the work file must name every column read.
    bool verificarFormato(MotorImportacion& motor, const QString& primeraLinea, QString* mensaje) override;

    ResultadoLectura LeerFilaPxSolCaja(MotorImportacion& motor);
    // Whether the line already stands in the ledger; `columnasPxSol` is replaced by a header
    // line. Any failure answers false.
    bool ValidarRegrabado(MotorImportacion& motor, const QString& Detalle, QString& columnasPxSol);

    // The counter account of a movement: the description's words, the site's own mapping
    // (MA_CUENTASADIC.OBSERVACIONES), the built-in hotel table, else "511".
    QString CuentaContrapartida(const QString& descripcion, const QString& cuentaHotel, bool* esEcheq = nullptr,
                                QString* nroEcheq = nullptr);

private:
    ResultadoLectura leerLinea(MotorImportacion& motor);
    // Whether a movement with these values stands in MV_ASIENTOS (with the balance when given).
    bool registrado(const QString& cuenta, const QDate& fecha, const QString& detalle, const Moneda& importe,
                    const QString& reserva, const QString* saldo);
    // The Detalle the entry stores for a description (the account's own description when empty).
    QString detalleGuardado(const QString& descripcion, const QString& cuenta);
    bool existeCuenta(const QString& codigo);
    QString descripcionCuenta(const QString& codigo);

    QHash<QString, QString> mapeoHotel_;      // hotel account -> MA_CUENTASADIC code ("" none)
    QHash<QString, bool> cuentas_;            // MA_CUENTAS codes seen
    QHash<QString, QString> descripciones_;   // MA_CUENTAS descriptions seen
    QString tipoReg_;
    bool tipoRegLeido_ = false;
};

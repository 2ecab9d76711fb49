#pragma once
// The hotel-system cash export (import kind 5): every credited movement becomes a two-line
// "CJA" entry (the hotel's customer account on the credit side, a counter account chosen
// from the description or the hotel's account number on the debit side; a refund the other
// way round), numbered from the "CJA"/"X" series inside the voucher's write transaction.
#include "voucher_import/MotorImportacion.h"

#include <QHash>

class LectorPxSolCaja : public LectorComprobantes {
public:
    ResultadoLectura leer(MotorImportacion& motor) override { return LeerFilaPxSolCaja(motor); }
    // The count pass: ValidarRegrabado on the run's ColumnasPxSol.
    bool contar(MotorImportacion& motor, const QString& linea) override;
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

    // The amounts of a movement line: what it credits, in pesos, and how.
    struct Movimiento {
        bool omitir = false;        // a charge, or nothing credited: no movement to book
        Moneda importe;             // in pesos, without sign
        bool devolucion = false;    // a negative credit: a refund
        QString moneda;             // the ledger's currency code, "" for pesos
        Moneda cotizacion;
    };
    // "" when the amounts read; otherwise why the line cannot be booked.
    static QString LeerImportes(const QString& cargos, const QString& creditos, const QString& cambio,
                                const QString& moneda, Movimiento& mov);

private:
    ResultadoLectura leerLinea(MotorImportacion& motor);

    QHash<QString, QString> mapeoHotel_;      // hotel account -> MA_CUENTASADIC code ("" none)
    // How many movements of each identity the run's file has held so far (its run number first).
    QString runDeOcurrencias_;
    QHash<QString, int> ocurrencias_;
};

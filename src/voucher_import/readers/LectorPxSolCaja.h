#pragma once
// The hotel-system cash export (import kind 5): every credited movement becomes a two-line
// "CJA" entry (the hotel's customer account on the credit side, a counter account chosen
// from the description or the hotel's account number on the debit side; a refund the other
// way round), numbered from the "CJA"/"X" series inside the voucher's write transaction.
// The reader reads the movement; the engine chooses its counter account.
#include "voucher_import/readers/LectorComprobantes.h"
#include "voucher_import/readers/LectorPxSolComun.h"

class LectorPxSolCaja : public LectorComprobantes {
public:
    // The hotel's customer account: the credit side of every movement.
    static const QString kCuentaHotel;

    LecturaComprobante leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx) override;
    // The first header line of the work file must name every column read.
    bool verificarFormato(const QString& primeraLinea, const ContextoLectura& ctx, QString* mensaje) override;
    void observarImportes(const QString& linea, platform::AmountConvention& convencion) override;
    void reiniciar() override;

    // The amounts of a movement line: what it credits, in its currency, and how.
    struct Movimiento {
        bool omitir = false;        // a charge, or nothing credited: no movement to book
        Moneda importe;             // in the movement's currency, without sign
        bool devolucion = false;    // a negative credit: a refund
        QString moneda;             // the ledger's currency code, "" for pesos
        Moneda cotizacion;          // the line's rate (0 when the line gives none)
    };
    // "" when the amounts read; otherwise why the line cannot be booked (`importe` then holds
    // what it credits, when that reads). A foreign-currency
    // movement (by its currency column) reads the number its credit starts with ("100.00 USD").
    static QString LeerImportes(const QString& cargos, const QString& creditos, const QString& cambio,
                                const QString& moneda, const platform::AmountConvention& convencion, Movimiento& mov);

private:
    pxsol::Registros registros_, observados_;
    QString cabecera_, cabeceraObservada_;
};

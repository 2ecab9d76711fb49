#pragma once
// The tax site's "Mis Comprobantes" lists: received vouchers (kind 2, purchases) and issued
// vouchers (kind 3, sales). The layout is told by the number of fields: the 17-field issued
// list (Oct 2023 - Aug 2025), the wide issued list (28 columns) and the received list
// (30 columns). The 16-column lists up to 2023, the 17-column received list and a list of
// the other kind are refused.
#include "voucher_import/MotorImportacion.h"

#include <QString>

// The suite's voucher type for the tax site's voucher code (the text before the first "-",
// trimmed; case ignored): the sales type when `Ventas`, else the purchase type. Sets `letra`
// for a code of the table; any other code gives "" and leaves `letra` as it was.
QString obtenerTCSegunTipo(const QString& tipo, QString& letra, bool Ventas);

// The account of the first line of the ledger entry that already holds the voucher, or ""
// when there is none. The type is found however it was stored ("FC", "  FC").
QString CuentaAsientoVtas(const QString& Tco, const QString& Suc, const QString& Nro, const QString& Letra);

// The electronic row's voucher type of a list's voucher-type cell: "1 - Factura A" gives "1";
// newer lists write the code alone.
QString TipoCpteDeCelda(const QString& celda);

class LectorArca : public LectorComprobantes {
public:
    // Fields the 17-field issued list, the wide issued list and the received list have.
    static constexpr int kCamposEmitidos = 17;
    static constexpr int kCamposEmitidosAncho = 28;
    static constexpr int kCamposRecibidos = 30;

    explicit LectorArca(bool emitidos) : emitidos_(emitidos) {}

    ResultadoLectura leer(MotorImportacion& motor) override { return LeerFilaArca(motor); }
    // One line of the list into Cpte(): the account resolved and the control row written.
    ResultadoLectura LeerFilaArca(MotorImportacion& motor);
    bool verificarFormato(MotorImportacion& motor, const QString& primeraLinea, QString* mensaje) override;

    // The layout's width the line fits (17 or 28 issued, 30 received; empty cells past it
    // allowed), or 0 when it fits none.
    static int AnchoFormato(const QStringList& campos, bool emitidos);
    // Why the line's fields do not fit the list's layout ("" when they do).
    static QString MotivoFormato(const QStringList& campos, bool emitidos);

private:
    bool emitidos_;
};

#pragma once
// The hotel-system sales export (import kind 4): one sales voucher per line, on the hotel's
// customer account, columns found by their header name (line 1).
#include "voucher_import/readers/LectorComprobantes.h"
#include "voucher_import/readers/LectorPxSolComun.h"

class LectorPxSolVentas : public LectorComprobantes {
public:
    // The hotel's customer account every sale names; the guest travels on the voucher.
    static const QString kCuentaHotel;

    LecturaComprobante leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx) override;
    // Line 1 of the work file must name every column the reader and the entry lines read.
    bool verificarFormato(const QString& primeraLinea, const ContextoLectura& ctx, QString* mensaje) override;
    void observarImportes(const QString& linea, platform::AmountConvention& convencion) override;
    void reiniciar() override;

private:
    pxsol::Registros registros_, observados_;
    QString cabecera_, cabeceraObservada_;
};

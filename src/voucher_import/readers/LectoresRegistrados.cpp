// The reader of each import kind.
#include "voucher_import/run/MotorImportacion.h"
#include "voucher_import/readers/LectorPersonalizado.h"
#include "voucher_import/readers/LectorArca.h"
#include "voucher_import/readers/LectorPxSolCaja.h"
#include "voucher_import/readers/LectorPxSolVentas.h"

// The caller owns the new reader. The PxSol readers remember the header between lines, so one
// reused for another file needs `reiniciar()` first.
std::unique_ptr<LectorComprobantes> CrearLector(TipoImportacion tipo)
{
    switch (tipo) {
    case TipoImportacion::VentasPersonalizado:
    case TipoImportacion::ComprasPersonalizado: return std::make_unique<LectorPersonalizado>();
    case TipoImportacion::ArcaRecibidos: return std::make_unique<LectorArca>(false);
    case TipoImportacion::ArcaEmitidos: return std::make_unique<LectorArca>(true);
    case TipoImportacion::PxSolVentas: return std::make_unique<LectorPxSolVentas>();
    case TipoImportacion::PxSolCaja: return std::make_unique<LectorPxSolCaja>();
    // `Pedidos` has no reader and yields null, which the caller must test for. With no `default`,
    // compilers can warn when a new kind is left out.
    case TipoImportacion::Pedidos: break;
    }
    return nullptr;
}

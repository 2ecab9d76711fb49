// The run's statistics row on the remote statistics server.
#include "voucher_import/run/MotorImportacion.h"

#include "data/DB_Dll.h"
#include "data/SentenciaParametros.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/util/LibFunciones.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModEstadisticas.h"

#include <QRegularExpression>

namespace {

void anotar(const QString& texto)
{
    platform::logLine(QStringLiteral("InformarEstadisticaImportacion: ") + texto);
}

}  // namespace

// Counts a hotel-system run on the remote statistics server: one row per client, run
// number, day and code, its REGISTROS raised by every further run counted under them.
// Nothing is shown; a failure is logged and the run goes on.
void MotorImportacion::InformarEstadisticaImportacion()
{
    const EstadoImportacion& e = estado_;
    if (!EsPxSol(e.Tipo))
        return;

    // The installation's nine-digit client id on the statistics server.
    const QString idCliente = InstalacionConfig::Valor(QStringLiteral("Remoto"), QStringLiteral("IdCliente"));
    static const QRegularExpression nueveDigitos(QStringLiteral("^[0-9]{9}$"));
    if (!nueveDigitos.match(idCliente).hasMatch()) {
        anotar(idCliente.isEmpty() ? QStringLiteral("la instalacion no tiene [Remoto] IdCliente; no se informa")
                                   : QStringLiteral("[Remoto] IdCliente no tiene nueve digitos; no se informa"));
        return;
    }

    // The values of the last successful opening (empty the first time: the settings).
    QString servidor = gServidorRemoto, base = gBaseRemota, usuario = gUsuarioRemoto, clave = gClaveRemota;
    QString tpv, puerto;
    try {
        if (!ConexionBaseRemota(servidor, base, usuario, clave, tpv, puerto, true))
            return;
    } catch (const KtError& err) {
        anotar(err.description);
        return;
    }

    bool numero = false;
    const Moneda transmision = LibFunciones::TextoAMoneda(e.NroTransmision, &numero);
    if (!numero) {
        anotar(QStringLiteral("numero de transmision ilegible: ") + e.NroTransmision);
        return;
    }
    const QString codigo = e.Tipo == TipoImportacion::PxSolCaja ? QStringLiteral("Articulos") : QStringLiteral("Precios");
    const QDateTime ahora = FechaServidor();
    const qint64 nro = transmision.round(0).units() / Moneda::Escala;

    DB_Dll& r = gDB2();
    try {
        r.gCnn->BeginTrans();
        try {
            const qint32 cambiadas = EjecutaSentenciaParametros(
                r,
                QStringLiteral("UPDATE MV_TRANSMISIONESCTROL SET REGISTROS = REGISTROS + 1, "
                               "REGISTROSTPV = REGISTROSTPV + 1 WHERE IDCLIENTE = ? AND TRANSMISION = ? "
                               "AND FECHA = ? AND CODIGO = ?"),
                {idCliente, nro, ahora.date(), codigo});
            if (cambiadas == 0)
                EjecutaSentenciaParametros(
                    r,
                    QStringLiteral("INSERT INTO MV_TRANSMISIONESCTROL (IDCLIENTE, TIPO, TRANSMISION, UNEGOCIO, TABLA, "
                                   "FECHA, CODIGO, SUCURSAL, IMPORTE, IMPORTETPV, REGISTROS, REGISTROSTPV, TPV, "
                                   "PDV_ORG, fhhora_envio) VALUES (?, 'E', ?, '1', ?, ?, ?, '', 0, 0, 1, 1, '1', '', ?)"),
                    {idCliente, nro, codigo, ahora.date(), codigo, ahora});
            r.gCnn->CommitTrans();
        } catch (...) {
            try {
                r.gCnn->RollbackTrans();
            } catch (const KtError&) {
            }
            throw;
        }
    } catch (const KtError& err) {
        anotar(err.description);
    }
}

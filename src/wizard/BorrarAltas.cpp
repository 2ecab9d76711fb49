/*
 * Takes back the vouchers an import run booked, one database transaction per voucher. The run
 * number is parsed and its first entry lines are read into a list, and that list drives both the
 * question and the loop. For each voucher the loop deletes headers and entry lines, marks the
 * control rows and writes an audit record before committing. Afterwards come the run-wide sweep
 * and the correction of the register's count, each with its own condition on the counters. The
 * result object collects those counters, and the closing message is chosen from them.
 */
#include "wizard/BorrarAltas.h"

#include "data/DB_Dll.h"
#include "data/ModAuditoria.h"
#include "data/SentenciaParametros.h"
#include "forms_support/FrmMsgBox.h"
#include "platform/ui/UserInteraction.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QCoreApplication>

namespace {

// The first ledger line of one entry, holding both keys the deletes need: type, branch, number,
// letter and account find the headers, while entry, period, month and register find all the ledger
// lines. Fields are filled by position, so their order must follow the SELECT's column list.
struct LineaPrimera {
    QVariant tc, sucursal, numero, letra, cuenta, asiento, periodo, mes, registro;
};

// A null column becomes empty text, so a voucher without a letter still gives a usable identifier
// made of branch and number.
QString texto(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// "Se eliminaran 3 comprobantes..." (asking) or "3 comprobantes." (done).
QString CantidadComprobantes(int n, bool pregunta)
{
    if (pregunta)
        return n == 1 ? QStringLiteral("Se eliminara 1 comprobante con su asiento.")
                      : QStringLiteral("Se eliminaran %1 comprobantes con sus asientos.").arg(n);
    return n == 1 ? QStringLiteral("1 comprobante.") : QStringLiteral("%1 comprobantes.").arg(n);
}

}  // namespace

// Every early return hands back the result as filled so far: after a No, comprobantes holds the
// count found while confirmado stays false, which tells the caller that nothing changed.
ResultadoBorrarAltas BorrarAltas(const QString& NroTrans, const std::function<void(const QString&)>& alAvanzar)
{
    ResultadoBorrarAltas r;
    bool ok = false;
    // Text that is not a whole number leaves ok false. The query is then skipped, the list stays
    // empty and the run is reported as having nothing to delete.
    const qint64 nro = NroTrans.trimmed().toLongLong(&ok);
    DB_Dll& db = gDB();
    Conexion& cn = *db.gCnn;
    // What the run booked is read before anything is asked: the question names it, and a run
    // that booked nothing has nothing to ask about.
    QList<LineaPrimera> lineas;
    if (ok) {
        try {
            // SECUENCIA = 1 gives one row per entry, so the row count serves as the voucher count.
            // The user condition keeps out ledger lines that carry the same run number but were
            // not written by the import.
            const Conexion::Filas f = EjecutaConParametros(
                db,
                QStringLiteral("SELECT tc, sucursal, numero, letra, cuenta, [NUMERO ASIENTO], Periodo, MES_OPERATIVO, Tipo_Reg "
                               "FROM MV_ASIENTOS WHERE Transmision = ? AND USUARIO_LOGEADO = 'IMPORTACION' AND SECUENCIA = 1 "
                               "ORDER BY ID"),
                {nro});
            for (const QVariantList& l : f.filas)
                lineas << LineaPrimera{l.value(0), l.value(1), l.value(2), l.value(3), l.value(4),
                                       l.value(5), l.value(6), l.value(7), l.value(8)};
        } catch (const KtError& e) {
            // The connection's error list is emptied before leaving, so this failure is not still
            // there for the next user of the shared connection.
            cn.Errors.Clear();
            platform::ui().messageBox(QStringLiteral("No se pudieron leer las altas de esta importacion; no se elimino nada.")
                                          + QStringLiteral("\r\n") + e.description,
                                      platform::vbCritical, QStringLiteral("ATENCION"));
            return r;
        }
    }
    r.comprobantes = int(lineas.size());
    if (lineas.isEmpty()) {
        platform::ui().messageBox(QStringLiteral("Esta importacion no dio de alta ningun comprobante (o ya fueron "
                                                 "eliminados): no hay altas para eliminar."),
                                  platform::vbInformation, QStringLiteral("ATENCION"));
        return r;
    }
    // The second button, No, is the default, so pressing Enter without reading deletes nothing.
    if (platform::ui().messageBox(QStringLiteral("ESTA SEGURO DE BORRAR TODAS LAS ALTAS DE ESTA IMPORTACION???")
                                      + QStringLiteral("\r\n\r\n") + CantidadComprobantes(r.comprobantes, true),
                                  platform::vbQuestion | platform::vbYesNo | platform::vbDefaultButton2, QStringLiteral("ATENCION"))
        != platform::vbYes)
        return r;
    r.confirmado = true;
    if (alAvanzar)
        alAvanzar(QString());

    for (const LineaPrimera& l : std::as_const(lineas)) {
        if (alAvanzar)
            alAvanzar(texto(l.numero));
        // Pending events are handled here, before BeginTrans, so the window can repaint without a
        // transaction of this loop being open.
        QCoreApplication::processEvents();
        const QString tc = texto(l.tc);
        // The identifier as the import stores it: branch, number and letter joined.
        const QString id = texto(l.sucursal) + texto(l.numero) + texto(l.letra);
        // The outer try belongs to one voucher: a database error is counted and the loop goes on
        // with the next, while vouchers already committed stay deleted.
        try {
            cn.BeginTrans();
            try {
                // Headers are found by type plus joined identifier. Branch 0001, number 00000123
                // and letter A give 000100000123A.
                EjecutaSentenciaParametros(db, QStringLiteral("DELETE FROM V_MV_CPTE WHERE TC = ? AND IDCOMPROBANTE = ?"),
                                           {tc, id});
                EjecutaSentenciaParametros(
                    db, QStringLiteral("DELETE FROM V_MV_CPTE_ELECTRONICOS WHERE TC = ? AND IDCOMPROBANTE = ?"), {tc, id});
                // This table is also matched by account, because the same type and identifier can
                // occur under different accounts here.
                EjecutaSentenciaParametros(
                    db, QStringLiteral("DELETE FROM C_MV_CPTE WHERE CUENTA = ? AND TC = ? AND IDCOMPROBANTE = ?"),
                    {texto(l.cuenta), tc, id});
                // No SECUENCIA condition here: the first line only identified the entry, and all
                // its lines from this run must go together or the entry would be left unbalanced.
                EjecutaSentenciaParametros(
                    db,
                    QStringLiteral("DELETE FROM MV_ASIENTOS WHERE [NUMERO ASIENTO] = ? AND Periodo = ? AND MES_OPERATIVO = ? "
                                   "AND Tipo_Reg = ? AND Transmision = ? AND USUARIO_LOGEADO = 'IMPORTACION'"),
                    {l.asiento, l.periodo, l.mes, l.registro, nro});
                // The run's control rows of the voucher say it is gone, so the viewer does not
                // list it as booked.
                EjecutaSentenciaParametros(
                    db,
                    QStringLiteral("UPDATE AUX_MV_CTROL_CPTE SET MENSAJE = ? WHERE TRANSMISION = ? AND TC = ? AND SUCURSAL = ? "
                                   "AND NUMERO = ? AND LETRA = ?"),
                    {kControlEliminado, nro, tc.trimmed(), texto(l.sucursal), texto(l.numero), texto(l.letra)});
                // Written before the commit, while the voucher's type, identifier and account are
                // still at hand from the list read at the start.
                RegistraAccionComprobante(tc, id, QStringLiteral("0"), false, false, true,
                                          QStringLiteral("Borrar Altas de la importacion ") + QString::number(nro),
                                          texto(l.cuenta));
                cn.CommitTrans();
                // Counted only after the commit returns, so a commit that throws adds to fallidos
                // and never to both counters.
                ++r.borrados;
            } catch (...) {
                // An error during the rollback is swallowed so that the rethrow below still
                // carries the original one. The inner handler takes any exception, but the outer
                // one counts only KtError; other kinds leave the function after the rollback.
                try {
                    cn.RollbackSiAbierta();
                } catch (const KtError&) {
                }
                throw;
            }
        } catch (const KtError&) {
            ++r.fallidos;
        }
    }

    // The run's remaining lines go only when every voucher went: a kept voucher keeps its entry.
    if (ok && r.fallidos == 0) {
        try {
            EjecutaSentenciaParametros(
                db, QStringLiteral("DELETE FROM MV_ASIENTOS WHERE Transmision = ? AND USUARIO_LOGEADO = 'IMPORTACION'"), {nro});
        } catch (const KtError&) {
            ++r.fallidos;
        }
    }

    // The register counts what is left; its control rows say which vouchers went.
    if (ok && r.borrados > 0) {
        // The CASE stops the count from going below zero: with 3 deleted, a stored 10 becomes 7
        // and a stored 2 becomes 0. An error here leaves the counters alone, since the vouchers
        // are already gone.
        try {
            EjecutaSentenciaParametros(
                db,
                QStringLiteral("UPDATE MV_TRANSMISIONES SET registros_recibidos = CASE WHEN registros_recibidos > ? THEN "
                               "registros_recibidos - ? ELSE 0 END WHERE Transmision = ? AND Tipo = 'R'"),
                {r.borrados, r.borrados, nro});
        } catch (const KtError&) {
            cn.Errors.Clear();
        }
    }

    // The plain message needs zero failures. With 5 found and 1 failed, the warning reads 4 of 5
    // deleted and 1 kept.
    if (r.fallidos == 0)
        MostrarMensajeTemporal(QStringLiteral("Todas las altas de la presente importacion han sido eliminadas: ")
                                   + CantidadComprobantes(r.borrados, false),
                               0, QStringLiteral("ATENCION"), 2);
    else
        MostrarMensajeTemporal(QStringLiteral("Se eliminaron %1 de %2 altas de la presente importacion; %3 no se "
                                              "pudieron eliminar y quedaron como estaban.")
                                   .arg(r.borrados)
                                   .arg(r.comprobantes)
                                   .arg(r.fallidos),
                               platform::vbExclamation, QStringLiteral("ATENCION"), 2);
    return r;
}

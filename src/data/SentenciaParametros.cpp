/*
 * Runs SQL with bound values on the connection that a DB_Dll holds. The row, recordset and count
 * helpers share one function, which prepares the text once and then loops: it runs the statement,
 * and on a failure either throws or lets the object evaluate the lost link before another attempt.
 */
#include "data/SentenciaParametros.h"

#include "data/DB_Dll.h"
#include "data/Recordset.h"

Conexion::Filas EjecutaConParametros(DB_Dll& db, const QString& sql, const QVariantList& valores)
{
    Conexion& cn = *db.gCnn;
    cn.Errors.Clear();
    if (!cn.isOpen()) {
        ErrorADO e{ErrAdo::ConnectionUnusable, QStringLiteral("No hay conexión con la base de datos."), {}, 0, {}};
        cn.Errors.Add(e);
        throw KtError(e.Number, e.Description, QStringLiteral("DB_Dll"), QStringLiteral("EjecutaConParametros"));
    }
    const QString texto = db.ORACLE_Dicc(db.SS_TSinonimos(sql));
    int contador = 0;
    // Taken before the first attempt, because a lost link ends the transaction and a level read
    // afterwards would not show that one was open.
    const int nivelAntes = cn.nivelTransaccion();
    while (true) {
        try {
            return cn.consultar(texto, valores);
        } catch (const KtError& e) {
            // Only a lost link outside a transaction is re-established and run again.
            if (db.TransaccionPerdidaConEnlace(nivelAntes) || !cn.Errors.enlacePerdido())
                throw;
            const int r = db.EvaluaPerdidaConexion(e.number, contador, QStringLiteral("EjecutaConParametros"));
            if (r == 1)
                continue;
            // Even when the termination hook is set and returns, the error is still thrown.
            if (r == 2 && gTerminarPrograma)
                gTerminarPrograma();
            throw;
        }
    }
}

void AbrirRecordsetParametros(DB_Dll& db, const QString& sql, const QVariantList& valores, Recordset& rs)
{
    if (rs.isOpen())
        rs.Close();
    // If this throws, `rs` is left closed, not holding its former rows.
    const Conexion::Filas f = EjecutaConParametros(db, sql, valores);
    rs.abrirConFilas(f.nombres, f.filas, f.tipos);
}

qint32 EjecutaSentenciaParametros(DB_Dll& db, const QString& sql, const QVariantList& valores)
{
    return EjecutaConParametros(db, sql, valores).afectadas;
}

QVariantList ComoValores(const QStringList& textos)
{
    QVariantList v;
    v.reserve(textos.size());
    for (const QString& t : textos)
        v << t;
    return v;
}

/*
 * Runs SQL with bound values on the shared gDB connection and delivers rows or an affected count.
 * Both statement routines go through ejecutar, which adapts the text to the engine, binds the
 * values and copies the whole result into memory; on failure it fills the connection's Errors and
 * throws KtError. Opening a recordset turns that exception into a dialog with a retry, while
 * executing swallows it. Dates meant for binding are first shaped to the column's stored form.
 */
#include "masterdata/ConsultaParametros.h"

#include "data/DB_Dll.h"
#include "platform/sql/OracleDialect.h"
#include "platform/sql/SqliteDialect.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

namespace sq = platform::sql::sqlite;

// The statement for the engine of the connection.
QString textoParaMotor(Conexion& cn, const QString& sql)
{
    // Synonyms are replaced first, so both engine rewrites work on the substituted text.
    QString s = gDB().SS_TSinonimos(sql);
    if (cn.esSqlite()) {
        const sq::Statement st = sq::translateStatement(
            s, [&cn](const QString& t, const QString& c) { return cn.tipoFechaColumna(t, c); });
        return st.sql;
    }
    if (cn.esOracle())
        return platform::sql::oracle::rewriteStatement(s);
    return s;
}

// Runs the statement; rows in `filas` when it returns some. Throws KtError after leaving
// the error in the connection's collection.
void ejecutar(const QString& sql, const QVariantList& valores, Conexion::Filas& filas)
{
    Conexion& cn = *gDB().gCnn;
    // Emptied on entry, so whatever it holds afterwards comes from this run.
    cn.Errors.Clear();
    if (!cn.isOpen()) {
        const ErrorADO e{ErrAdo::ConnectionUnusable, QStringLiteral("No hay conexión con la base de datos."), {}, 0,
                         QStringLiteral("DB_Dll")};
        cn.Errors.Add(e);
        throw KtError(e.Number, e.Description, e.Source);
    }
    const QString texto = textoParaMotor(cn, sql);
    QSqlQuery q(cn.baseQt());
    q.setForwardOnly(true);
    bool ok = q.prepare(texto);
    if (ok) {
        // Binding is positional: the first value goes to the first "?", so the list must follow
        // the order of the marks.
        for (const QVariant& v : valores)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        const QSqlError err = q.lastError();
        const ErrorADO e{ErrAdo::Command, err.databaseText().isEmpty() ? err.text() : err.databaseText(),
                         err.nativeErrorCode(), err.nativeErrorCode().toInt(), QStringLiteral("DB_Dll")};
        cn.Errors.Add(e);
        throw KtError(e.Number, e.Description, e.Source);
    }
    filas = {};
    // A query that finds nothing still sets tieneFilas and the column names; only the row list
    // stays empty.
    if (q.isSelect()) {
        filas.tieneFilas = true;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            filas.nombres << r.fieldName(i);
        while (q.next()) {
            QVariantList fila;
            fila.reserve(r.count());
            for (int i = 0; i < r.count(); ++i)
                fila.append(q.value(i));
            filas.filas.append(fila);
        }
    } else {
        filas.afectadas = q.numRowsAffected();
    }
}

}  // namespace

void AbrirConParametros(const QString& sql, const QVariantList& valores, Recordset& rs)
{
    // Only vbRetry repeats the whole sequence, connection check included; any other answer returns
    // without rows.
    while (true) {
        try {
            if (rs.isOpen())
                rs.Close();
            if (!gDB().AsegurarConexion())
                throw KtError(ErrAdo::AppDefined, QStringLiteral("No hay conexión con la base de datos."),
                              QStringLiteral("DB_Dll"), QStringLiteral("AbrirRecordset"));
            Conexion::Filas f;
            ejecutar(sql, valores, f);
            rs.abrirConFilas(f.nombres, f.filas);
            QCoreApplication::processEvents();
            return;
        } catch (const KtError& e) {
            const int a = LibFunciones::DialogoError(e, QStringLiteral("AbrirRecordset"));
            if (a == platform::vbRetry)
                continue;
            return;
        }
    }
}

void EjecutarConParametros(const QString& sql, const QVariantList& valores, qint32* afectadas)
{
    Conexion::Filas f;
    try {
        ejecutar(sql, valores, f);
        if (afectadas)
            *afectadas = f.afectadas;
    } catch (const KtError&) {
        // Zero may also mean that no row matched; the connection's Errors tells the two apart.
        if (afectadas)
            *afectadas = 0;
    }
}

QVariant ValorFechaSql(const QDate& fecha, const QString& tabla, const QString& columna)
{
    Conexion& cn = *gDB().gCnn;
    if (!cn.esSqlite())
        return fecha;
    // SQLite compares text character by character, so the form must match: 5 March 2024 gives
    // "2024-03-05" for a DateOnly column and "2024-03-05 00:00:00" otherwise.
    if (cn.tipoFechaColumna(tabla, columna) == sq::DateOnly)
        return fecha.toString(QStringLiteral("yyyy-MM-dd"));
    return fecha.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

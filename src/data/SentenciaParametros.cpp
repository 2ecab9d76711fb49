#include "data/SentenciaParametros.h"

#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "platform/sql/OracleDialect.h"
#include "platform/sql/SqliteDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

ErrorADO errorDeConsulta(const QSqlError& e, Dialecto d)
{
    ErrorADO r;
    r.Number = ErrAdo::Command;
    r.Description = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    r.Source = d == Dialecto::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("ODBC");
    r.NativeError = e.nativeErrorCode().toInt();
    r.SQLState = e.nativeErrorCode();
    if (d != Dialecto::Sqlite && r.SQLState.startsWith(QLatin1String("08"))) {  // link failures
        r.NativeError = Nativo::LinkLost;
        r.Number = ErrAdo::Unspecified;
    }
    const QString t = r.Description.toLower();
    if (d == Dialecto::Sqlite) {
        // Same numbers as the connection's own statements give.
        if (t.contains(u"database is locked") || t.contains(u"busy"))
            r.NativeError = Nativo::LockTimeout;
        else if (t.contains(u"unique constraint"))
            r.NativeError = Nativo::DuplicateKey;
        else if (t.contains(u"constraint"))
            r.NativeError = Nativo::Constraint;
        else if (t.contains(u"no such table"))
            r.NativeError = Nativo::InvalidObject;
        else if (t.contains(u"no such column"))
            r.NativeError = Nativo::InvalidColumn;
        else if (t.contains(u"syntax error"))
            r.NativeError = Nativo::Syntax;
        else if (t.contains(u"disk i/o error") || t.contains(u"unable to open") || t.contains(u"not a database")) {
            r.NativeError = Nativo::LinkLost;
            r.Number = ErrAdo::Unspecified;
        }
    }
    return r;
}

}  // namespace

namespace {

// One run of the statement on the connection as it is now.
Conexion::Filas Ejecutar(Conexion& cn, const QString& texto, const QVariantList& valores)
{
    Conexion::Filas f;
    QSqlQuery q(cn.baseQt());
    q.setForwardOnly(true);
    auto fallar = [&](const QSqlError& err) {
        const ErrorADO e = errorDeConsulta(err, cn.dialecto());
        cn.Errors.Add(e);
        throw KtError(e.Number, e.Description, e.Source, QStringLiteral("EjecutaConParametros"));
    };
    if (!q.prepare(texto))
        fallar(q.lastError());
    for (const QVariant& v : valores) {
        // An empty text is a text: Qt would bind a null QString as NULL.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.addBindValue(QStringLiteral(""));
        else
            q.addBindValue(v);
    }
    if (!q.exec())
        fallar(q.lastError());
    if (q.isSelect()) {
        f.tieneFilas = true;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            f.nombres << r.fieldName(i);
        while (q.next()) {
            QVariantList fila;
            fila.reserve(r.count());
            for (int i = 0; i < r.count(); ++i)
                fila.append(q.value(i));
            f.filas.append(fila);
        }
    } else {
        f.afectadas = q.numRowsAffected();
    }
    // A finished statement holds no read snapshot on the embedded engine.
    q.finish();
    return f;
}

}  // namespace

Conexion::Filas EjecutaConParametros(DB_Dll& db, const QString& sql, const QVariantList& valores)
{
    db.gCnn->Errors.Clear();
    if (!db.gCnn->isOpen()) {
        ErrorADO e{ErrAdo::ConnectionUnusable, QStringLiteral("No hay conexión con la base de datos."), {}, 0, {}};
        db.gCnn->Errors.Add(e);
        throw KtError(e.Number, e.Description, QStringLiteral("DB_Dll"), QStringLiteral("EjecutaConParametros"));
    }
    QString texto = db.SS_TSinonimos(sql);
    if (db.gCnn->esSqlite()) {
        Conexion& cn = *db.gCnn;
        texto = platform::sql::sqlite::translateStatement(texto, [&cn](const QString& t, const QString& c) {
                    return cn.tipoFechaColumna(t, c);
                }).sql;
    } else if (db.gCnn->esOracle()) {
        texto = platform::sql::oracle::rewriteStatement(texto);
    }

    int contador = 0;
    while (true) {
        try {
            return Ejecutar(*db.gCnn, texto, valores);
        } catch (const KtError& e) {
            // A lost link is re-established when no transaction was open on it (an open one
            // is gone with the link: the caller must start over); otherwise the error stands.
            const bool enlace = !db.gCnn->Errors.items().isEmpty()
                                && db.gCnn->Errors.items().last().NativeError == Nativo::LinkLost;
            if (!enlace || db.gCnn->nivelTransaccion() > 0)
                throw;
            const int r = db.EvaluaPerdidaConexion(e.number, contador, QStringLiteral("EjecutaConParametros"));
            if (r == 1)
                continue;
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
    const Conexion::Filas f = EjecutaConParametros(db, sql, valores);
    rs.abrirConFilas(f.nombres, f.filas);
}

qint32 EjecutaSentenciaParametros(DB_Dll& db, const QString& sql, const QVariantList& valores)
{
    return EjecutaConParametros(db, sql, valores).afectadas;
}

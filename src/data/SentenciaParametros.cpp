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
    }
    return r;
}

}  // namespace

Conexion::Filas EjecutaConParametros(DB_Dll& db, const QString& sql, const QVariantList& valores)
{
    Conexion& cn = *db.gCnn;
    cn.Errors.Clear();
    if (!cn.isOpen()) {
        ErrorADO e{ErrAdo::ConnectionUnusable, QStringLiteral("No hay conexión con la base de datos."), {}, 0, {}};
        cn.Errors.Add(e);
        throw KtError(e.Number, e.Description, QStringLiteral("DB_Dll"), QStringLiteral("EjecutaConParametros"));
    }
    QString texto = db.SS_TSinonimos(sql);
    if (cn.esSqlite()) {
        texto = platform::sql::sqlite::translateStatement(texto, [&cn](const QString& t, const QString& c) {
                    return cn.tipoFechaColumna(t, c);
                }).sql;
    } else if (cn.esOracle()) {
        texto = platform::sql::oracle::rewriteStatement(texto);
    }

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

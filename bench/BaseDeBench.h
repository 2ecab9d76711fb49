#pragma once
// The demo database a screen bench runs on: built afresh in the bench's folder, filled with
// control rows, then gDB opened on it as administrator; and the clock the benches read.
#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTextStream>

#include <functional>

// Builds `archivo` anew from the schema and the demo rows; false (and why in `error`) when
// it could not.
inline bool CrearBaseDemo(const QString& archivo, QString* error)
{
    QFile::remove(archivo);
    const QDir db(CarpetaEsquema());
    return CrearBaseSqlite(archivo, {db.filePath(QStringLiteral("schema.sql")), db.filePath(QStringLiteral("demo.sql"))},
                           error);
}

// Opens gDB on the embedded file `archivo` as administrator; false when it did not open.
inline bool AbrirGDB(const QString& archivo)
{
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = archivo;
    g.OpenServerADODB(false, 3, QString(), false, false);
    g.gEsAdmin = true;
    return g.gOpenFlag;
}

// Writes `filas` control rows of run `run` into `archivo` in one transaction, one a day over
// the years, every tenth with the message `error` and the rest with `correcto`; a failure
// is written to `out`.
inline bool LlenarControl(const QString& archivo, int filas, int run, const QString& error, const QString& correcto,
                          QTextStream& out)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("llenado"));
        db.setDatabaseName(archivo);
        ok = db.open() && registrarColaciones(db);
        QSqlQuery q(db);
        ok = ok && q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && db.transaction();
        ok = ok && q.prepare(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                                            "TRANSMISION, MENSAJE, NOMBRE) VALUES ('FC', '0001', ?, 'A', ?, '112010002', ?, ?, ?, ?)"));
        const QDate inicio(2000, 1, 1);
        for (int i = 0; ok && i < filas; ++i) {
            q.addBindValue(QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(100 + i % 1000);
            q.addBindValue(inicio.addDays((i * 7919) % 9000).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
            q.addBindValue(run);
            q.addBindValue(i % 10 == 0 ? error : correcto);
            q.addBindValue(QStringLiteral("CLIENTE %1").arg(i));
            ok = q.exec();
        }
        ok = ok && db.commit();
        if (!ok)
            out << "llenado: " << q.lastError().text() << Qt::endl;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("llenado"));
    return ok;
}

// Milliseconds `f` takes.
inline double Ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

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
#include <QVariant>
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
// the years, every tenth with the message `error`, one in 97 "EXISTE EN ARCHIVO NO EN
// SISTEMA", one in 89 "EXISTE EN SISTEMA Y NO EN ARCHIVO" and the rest with `correcto`;
// three voucher types, two letters and branches, a hundred accounts; one row in 50 without a
// date, one in 40 without a name and one in 30 without an amount. A failure is written to
// `out`.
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
                                            "TRANSMISION, MENSAJE, NOMBRE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QDate inicio(2000, 1, 1);
        const char* const tipos[] = {"FC", "NC", "ND"};
        for (int i = 0; ok && i < filas; ++i) {
            q.addBindValue(QString::fromLatin1(tipos[i % 3]));
            q.addBindValue(i % 7 == 0 ? QStringLiteral("0002") : QStringLiteral("0001"));
            q.addBindValue(QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(i % 5 == 0 ? QStringLiteral("B") : QStringLiteral("A"));
            q.addBindValue(i % 30 == 11 ? QVariant() : QVariant(100 + i % 1000));
            q.addBindValue(QStringLiteral("1120100%1").arg((i * 37) % 100, 2, 10, QLatin1Char('0')));
            q.addBindValue(i % 50 == 7 ? QVariant()
                                       : QVariant(inicio.addDays((i * 7919) % 9000).toString(QStringLiteral("yyyy-MM-dd 00:00:00"))));
            q.addBindValue(run);
            q.addBindValue(i % 10 == 0    ? error
                           : i % 97 == 1  ? QStringLiteral("EXISTE EN ARCHIVO NO EN SISTEMA")
                           : i % 89 == 2  ? QStringLiteral("EXISTE EN SISTEMA Y NO EN ARCHIVO")
                                          : correcto);
            q.addBindValue(i % 40 == 3 ? QVariant() : QVariant(QStringLiteral("CLIENTE %1").arg((i * 7) % filas)));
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

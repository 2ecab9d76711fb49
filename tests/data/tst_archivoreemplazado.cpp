// The embedded database file deleted or replaced during a run: the next commit is refused
// with a clear error, nothing of the transaction is kept, no write-ahead file of the old
// database stays beside the path (a file put there later passes its integrity check), and
// the connection does not open again.
#include "data/DB_Dll.h"
#include "support/BaseDePrueba.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

class TstArchivoReemplazado : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commitSobreOtroArchivo_data();
    void commitSobreOtroArchivo();
    void mismoArchivoSigue();

private:
    std::unique_ptr<BaseDePrueba> base_;
};

void TstArchivoReemplazado::init()
{
    base_ = std::make_unique<BaseDePrueba>(true);
    QVERIFY2(base_->ok(), qPrintable(base_->error()));
}

void TstArchivoReemplazado::cleanup()
{
    base_.reset();
}

namespace {
// Integrity and the count of the test's rows in the file at `ruta`, read by another connection.
QPair<QString, int> revisar(const QString& ruta)
{
    QPair<QString, int> r{QStringLiteral("?"), -1};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("revision"));
        db.setDatabaseName(ruta);
        if (db.open() && registrarColaciones(db)) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                r.first = q.value(0).toString();
            else
                r.first = q.lastError().text();
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA WHERE Codigo LIKE 'Z%'")) && q.next())
                r.second = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("revision"));
    return r;
}
}  // namespace

void TstArchivoReemplazado::commitSobreOtroArchivo_data()
{
    QTest::addColumn<bool>("reemplazo");  // false: deleted
    QTest::newRow("reemplazado por una copia de respaldo") << true;
    QTest::newRow("borrado, luego restaurado") << false;
}

void TstArchivoReemplazado::commitSobreOtroArchivo()
{
    QFETCH(bool, reemplazo);
    DB_Dll& db = gDB();
    const QString ruta = base_->archivo();
    const QString respaldo = ruta + QStringLiteral(".respaldo");
    QVERIFY(QFile::copy(ruta, respaldo));

    // Vouchers before the swap go to the file opened: they sit in its write-ahead log.
    db.gCnn->BeginTrans();
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES ('Z1', 'antes')"));
    db.gCnn->CommitTrans();
    QVERIFY(QFile::exists(ruta + QStringLiteral("-wal")));

    db.gCnn->BeginTrans();
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES ('Z2', 'durante')"));
    if (reemplazo) {
        QVERIFY(::rename(QFile::encodeName(respaldo).constData(), QFile::encodeName(ruta).constData()) == 0);
    } else {
        QVERIFY(QFile::remove(ruta));
    }
    bool fallo = false;
    try {
        db.gCnn->CommitTrans();
    } catch (const KtError& e) {
        fallo = true;
        QVERIFY2(e.description.contains(QLatin1String("reemplazada o borrada")), qPrintable(e.description));
    }
    QVERIFY(fallo);
    QVERIFY(db.gCnn->archivoReemplazado());
    db.gCnn->RollbackTrans();  // as the caller's error path does: quiet
    QVERIFY(!QFile::exists(ruta + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(ruta + QStringLiteral("-shm")));

    // Nothing more goes anywhere, and the connection does not open on the file now there.
    if (!reemplazo)
        QVERIFY(QFile::rename(respaldo, ruta));
    bool reabierta = true;
    try {
        db.gCnn->Open(QStringLiteral("Server=sqlite;Database=") + ruta + u';');
    } catch (const KtError&) {
        reabierta = false;
    }
    QVERIFY(!reabierta);
    const QPair<QString, int> r = revisar(ruta);
    QCOMPARE(r.first, QStringLiteral("ok"));
    QCOMPARE(r.second, 0);
}

// The same file (written and synced) commits as ever.
void TstArchivoReemplazado::mismoArchivoSigue()
{
    DB_Dll& db = gDB();
    for (int i = 0; i < 3; ++i) {
        db.gCnn->BeginTrans();
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES ('Z%1', 'x')").arg(i));
        db.gCnn->CommitTrans();
    }
    QVERIFY(!db.gCnn->archivoReemplazado());
    QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA WHERE Codigo LIKE 'Z%'")).toInt(), 3);
}

QTEST_GUILESS_MAIN(TstArchivoReemplazado)
#include "tst_archivoreemplazado.moc"

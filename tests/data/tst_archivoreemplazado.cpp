// The embedded database file deleted, moved, replaced or copied over during a run: the run
// stops before writing into any other file or into a file that changed under it, what was
// committed stays with the file it was committed to (its own or another process's work),
// and a file put at the path later is never handed the old write-ahead log.
#include "data/DB_Dll.h"
#include "platform/core/Log.h"
#include "support/BaseDePrueba.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cstdio>
#include <sys/xattr.h>
#include <unistd.h>

class TstArchivoReemplazado : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commitSobreOtroArchivo_data();
    void commitSobreOtroArchivo();
    void movidaConTrabajoDeOtroProceso_data();
    void movidaConTrabajoDeOtroProceso();
    void movidaMientrasOtroProcesoSigue();
    void copiadaEncimaDuranteLaCorrida_data();
    void copiadaEncimaDuranteLaCorrida();
    void pliegueSobreUnaCopia();
    void pliegueLentoDeOtroProceso();
    void pausaEntreConfirmaciones();
    void fueraDeUnaCorridaTomaElArchivoNuevo();
    void cambiadoEntreCorridas_data();
    void cambiadoEntreCorridas();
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
// Integrity and the count of the test's rows whose code begins with `prefijo` in the file at
// `ruta`, read by another connection.
QPair<QString, int> revisar(const QString& ruta, const QString& prefijo = QStringLiteral("Z"))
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
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA WHERE Codigo LIKE '%1%'").arg(prefijo)) && q.next())
                r.second = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("revision"));
    return r;
}

void alta(const QString& codigo)
{
    Conexion& cn = *gDB().gCnn;
    cn.BeginTrans();
    cn.consultar(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES (?, 'de la corrida')"), {codigo});
    cn.CommitTrans();
}

// The next voucher of the run: its transaction's start or commit is refused.
bool altaRechazada(const QString& codigo)
{
    try {
        alta(codigo);
    } catch (const KtError&) {
        gDB().gCnn->RollbackSiAbierta();  // as the caller's error path does: quiet
        return true;
    }
    return false;
}

bool renombrar(const QString& de, const QString& a)
{
    return ::rename(QFile::encodeName(de).constData(), QFile::encodeName(a).constData()) == 0;
}

// Whether the file system of `ruta` keeps the stamp of the program's writes.
bool guardaAtributos(const QString& ruta)
{
    const QByteArray prueba = QFile::encodeName(ruta + QStringLiteral(".atributos"));
    QFile(QString::fromLocal8Bit(prueba)).open(QIODevice::WriteOnly);
    const bool si = ::setxattr(prueba.constData(), "user.kt.prueba", "1", 1, 0) == 0;
    ::unlink(prueba.constData());
    return si;
}

// `cp [-p] de a`, run by another process as a user's copy is: a descriptor of the database
// opened and closed here would drop this process's locks on it, and another process could
// then fold and remove the log under the connection.
bool copiar(const QString& de, const QString& a, bool conservaFecha = false)
{
    QStringList args;
    if (conservaFecha)
        args << QStringLiteral("-p");
    args << QStringLiteral("--") << de << a;
    return QProcess::execute(QStringLiteral("cp"), args) == 0;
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
    QVERIFY(copiar(ruta, respaldo));

    // Vouchers before the swap go to the file opened: they sit in its write-ahead log.
    alta(QStringLiteral("Z1"));
    QVERIFY(QFile::exists(ruta + QStringLiteral("-wal")));

    db.gCnn->BeginTrans();
    db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES ('Z2', 'durante')"));
    if (reemplazo) {
        QVERIFY(renombrar(respaldo, ruta));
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
    LiberarGDB();
    const QPair<QString, int> r = revisar(ruta);
    QCOMPARE(r.first, QStringLiteral("ok"));
    QCOMPARE(r.second, 0);
}

// Another import booked its vouchers on the same file and ended; the file is then moved away
// (and maybe a backup put in its place). The run that notices stops, deleting nothing: the
// moved file keeps both runs' work, the file now at the path gets none of it.
void TstArchivoReemplazado::movidaConTrabajoDeOtroProceso_data()
{
    QTest::addColumn<bool>("respaldo");
    QTest::newRow("movida") << false;
    QTest::newRow("movida y un respaldo en su lugar") << true;
}

void TstArchivoReemplazado::movidaConTrabajoDeOtroProceso()
{
    QFETCH(bool, respaldo);
    const QString ruta = base_->archivo();
    const QString movida = ruta + QStringLiteral(".movida");
    const QString copia = ruta + QStringLiteral(".respaldo");
    QVERIFY(copiar(ruta, copia));
    {
        const CacheDeImportacion corrida(gDB().gCnn);
        alta(QStringLiteral("Z1"));
        QCOMPARE(AltasEnOtroProceso(ruta, 100, QStringLiteral("H")), 0);
        QVERIFY(renombrar(ruta, movida));
        if (respaldo)
            QVERIFY(copiar(copia, ruta));
        QVERIFY(altaRechazada(QStringLiteral("Z2")));
        QVERIFY(gDB().gCnn->archivoReemplazado());
    }
    LiberarGDB();
    QCOMPARE(revisar(movida, QStringLiteral("H")), qMakePair(QStringLiteral("ok"), 100));
    QCOMPARE(revisar(movida).second, 1);
    if (respaldo) {
        QCOMPARE(revisar(ruta, QStringLiteral("H")), qMakePair(QStringLiteral("ok"), 0));
        QCOMPARE(revisar(ruta).second, 0);
    }
}

// Moved while another import is still booking: the first run to notice deletes and folds
// nothing the other still uses; the other, noticing in turn, stops too, and the moved file
// keeps every voucher either confirmed.
void TstArchivoReemplazado::movidaMientrasOtroProcesoSigue()
{
    const QString ruta = base_->archivo();
    const QString movida = ruta + QStringLiteral(".movida");
    QProcess otro;
    otro.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kt_altas_prueba"),
               {ruta, QStringLiteral("50"), QStringLiteral("H"), QStringLiteral("pausa")});
    QVERIFY(otro.waitForReadyRead(60000));
    QCOMPARE(otro.readLine().trimmed(), QByteArray("pausa"));
    {
        const CacheDeImportacion corrida(gDB().gCnn);
        alta(QStringLiteral("Z1"));
        QVERIFY(renombrar(ruta, movida));
        QVERIFY(altaRechazada(QStringLiteral("Z2")));
    }
    LiberarGDB();
    otro.write("\n");
    otro.closeWriteChannel();
    QVERIFY(otro.waitForFinished(60000));
    QCOMPARE(otro.exitCode(), 1);  // it noticed the move at its next voucher
    QCOMPARE(revisar(movida, QStringLiteral("H")), qMakePair(QStringLiteral("ok"), 50));
    QCOMPARE(revisar(movida).second, 1);
    QVERIFY(!QFile::exists(ruta));
}

// `cp respaldo.db base.db` while a run goes on (the same file, rewritten): the run stops
// before its next commit, and the restored file stays as restored, whole.
void TstArchivoReemplazado::copiadaEncimaDuranteLaCorrida_data()
{
    QTest::addColumn<bool>("plegadoAntes");  // another process wrote and folded the log into the file meanwhile
    QTest::addColumn<bool>("conservaFecha");  // `cp -p`
    QTest::newRow("log sin plegar") << false << false;
    QTest::newRow("log sin plegar, cp -p") << false << true;
    QTest::newRow("log plegado por otro proceso") << true << false;
    QTest::newRow("log plegado por otro proceso, cp -p") << true << true;
}

void TstArchivoReemplazado::copiadaEncimaDuranteLaCorrida()
{
    QFETCH(bool, plegadoAntes);
    QFETCH(bool, conservaFecha);
    const QString ruta = base_->archivo();
    const QString copia = ruta + QStringLiteral(".respaldo");
    if (plegadoAntes && !guardaAtributos(ruta))
        QSKIP("the file system keeps no extended attributes: only a copy with no fold since is seen");
    QVERIFY(copiar(ruta, copia));
    {
        const CacheDeImportacion corrida(gDB().gCnn);
        for (int i = 0; i < 30; ++i)
            alta(QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0')));
        // Fold what is committed into the file, as a checkpoint does, so that the copy
        // changes the file's bytes.
        QCOMPARE(EjecutarEnOtraConexion(ruta, {QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")}), QString());
        for (int i = 30; i < 60; ++i)
            alta(QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0')));
        if (plegadoAntes)
            QCOMPARE(AltasEnOtroProceso(ruta, 5, QStringLiteral("H"), true), 0);
        QVERIFY(copiar(copia, ruta, conservaFecha));
        QVERIFY(altaRechazada(QStringLiteral("Z999")));
        QVERIFY(gDB().gCnn->archivoReemplazado());
    }
    LiberarGDB();
    QCOMPARE(revisar(ruta), qMakePair(QStringLiteral("ok"), 0));
    QCOMPARE(revisar(ruta, QStringLiteral("H")).second, 0);
}

// A backup copied over the file after a connection's last look and before its fold: the
// fold writes nothing into the copy (its pages belong to the content that is gone), and the
// run stops at its next commit.
void TstArchivoReemplazado::pliegueSobreUnaCopia()
{
    const QString ruta = base_->archivo();
    const QString copia = ruta + QStringLiteral(".respaldo");
    if (!guardaAtributos(ruta))
        QSKIP("the file system keeps no extended attributes");
    QVERIFY(copiar(ruta, copia));
    const QString nombre = QStringLiteral("pliegue");
    {
        const CacheDeImportacion corrida(gDB().gCnn);
        for (int i = 0; i < 30; ++i)
            alta(QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0')));
        QCOMPARE(EjecutarEnOtraConexion(ruta, {QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")}), QString());
        // A connection that looked before the copy and folds after it, with no look between.
        QSqlDatabase otra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        otra.setDatabaseName(ruta);
        QVERIFY(otra.open() && registrarColaciones(otra));
        QVERIFY(QSqlQuery(otra).exec(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA")));
        for (int i = 30; i < 60; ++i)
            alta(QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(copiar(copia, ruta));
        QSqlQuery(otra).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        QVERIFY(altaRechazada(QStringLiteral("Z999")));
        otra.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    LiberarGDB();
    QCOMPARE(revisar(ruta), qMakePair(QStringLiteral("ok"), 0));
}

// Another process's fold takes longer than a look waits for it (a large one on a slow disk):
// the file is half written and not yet stamped, which tells nothing; the run goes on.
void TstArchivoReemplazado::pliegueLentoDeOtroProceso()
{
    const QString ruta = base_->archivo();
    const CacheDeImportacion corrida(gDB().gCnn);
    alta(QStringLiteral("Z1"));
    QProcess otro;
    otro.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kt_altas_prueba"),
               {ruta, QStringLiteral("200"), QStringLiteral("H"), QStringLiteral("punto-de-control-lento")});
    QVERIFY(otro.waitForReadyRead(60000));
    QCOMPARE(otro.readLine().trimmed(), QByteArray("plegando"));
    QTest::qWait(500);
    QVERIFY(!altaRechazada(QStringLiteral("Z2")));
    QVERIFY(otro.waitForFinished(60000));
    QCOMPARE(otro.exitCode(), 0);
    QVERIFY(!altaRechazada(QStringLiteral("Z3")));
    QVERIFY(!gDB().gCnn->archivoReemplazado());
    QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA WHERE Codigo LIKE 'H%'")).toInt(), 200);
    QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA WHERE Codigo LIKE 'Z%'")).toInt(), 3);
}

// A run paused between two vouchers while a backup is restored with `mv`: its next
// statement, even one that is no transaction of its own, goes nowhere, and the restored
// file serves another process whole.
void TstArchivoReemplazado::pausaEntreConfirmaciones()
{
    DB_Dll& db = gDB();
    const QString ruta = base_->archivo();
    const QString copia = ruta + QStringLiteral(".respaldo");
    const QString vieja = ruta + QStringLiteral(".vieja");
    QVERIFY(copiar(ruta, copia));
    {
        const CacheDeImportacion corrida(db.gCnn);
        alta(QStringLiteral("Z1"));
        QVERIFY(renombrar(ruta, vieja));
        QVERIFY(renombrar(copia, ruta));
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES ('Z2', 'suelta')"));
        QVERIFY(db.gCnn->Errors.Count() > 0);
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, Nativo::FileReplaced);
        QVERIFY(db.gCnn->archivoReemplazado());
        QCOMPARE(AltasEnOtroProceso(ruta, 10, QStringLiteral("H")), 0);
    }
    LiberarGDB();
    QCOMPARE(revisar(ruta, QStringLiteral("H")), qMakePair(QStringLiteral("ok"), 10));
    QCOMPARE(revisar(ruta).second, 0);
    QCOMPARE(revisar(vieja), qMakePair(QStringLiteral("ok"), 1));
}

// Between runs nothing is half done: the next run takes the file now at the path.
void TstArchivoReemplazado::fueraDeUnaCorridaTomaElArchivoNuevo()
{
    const QString ruta = base_->archivo();
    const QString copia = ruta + QStringLiteral(".respaldo");
    const QString vieja = ruta + QStringLiteral(".vieja");
    QVERIFY(copiar(ruta, copia));
    alta(QStringLiteral("Z1"));
    QVERIFY(renombrar(ruta, vieja));
    QVERIFY(renombrar(copia, ruta));
    {
        const CacheDeImportacion corrida(gDB().gCnn);
        alta(QStringLiteral("Z2"));
        QVERIFY(!gDB().gCnn->archivoReemplazado());
    }
    LiberarGDB();
    QCOMPARE(revisar(vieja), qMakePair(QStringLiteral("ok"), 1));
    QCOMPARE(revisar(ruta), qMakePair(QStringLiteral("ok"), 1));
}

// Between runs the file is the user's. A backup restored with `cp` (the same file, which
// keeps the stamp of the last run), or the file moved back after a run stopped on its move
// (the fold into the moved file left it unlike its stamp), is taken as found by the next
// run and by every one after, in this process (the wizard after its rest) or in another;
// the log says once that the file is not as the program last left it.
void TstArchivoReemplazado::cambiadoEntreCorridas_data()
{
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<bool>("otroProceso");
    QTest::newRow("respaldo restaurado con cp") << QStringLiteral("cp") << false;
    QTest::newRow("respaldo restaurado con cp -p, otro proceso") << QStringLiteral("cp -p") << true;
    QTest::newRow("movida durante la corrida y vuelta a su lugar") << QStringLiteral("mv") << false;
    QTest::newRow("movida durante la corrida y vuelta a su lugar, otro proceso") << QStringLiteral("mv") << true;
}

void TstArchivoReemplazado::cambiadoEntreCorridas()
{
    QFETCH(QString, cambio);
    QFETCH(bool, otroProceso);
    const QString ruta = base_->archivo();
    const QString copia = ruta + QStringLiteral(".respaldo");
    const QString movida = ruta + QStringLiteral(".movida");
    const QString registro = ruta + QStringLiteral(".log");
    Conexion& cn = *gDB().gCnn;
    QVERIFY(copiar(ruta, copia));
    // Runs before: the file carries the stamp of the program's last write.
    for (const QString& codigo : {QStringLiteral("Z1"), QStringLiteral("Z2")}) {
        {
            const CacheDeImportacion corrida(gDB().gCnn);
            alta(codigo);
            if (codigo == u"Z2" && cambio == u"mv") {
                QVERIFY(renombrar(ruta, movida));
                QVERIFY(altaRechazada(QStringLiteral("Z3")));
            }
        }
        QVERIFY(cn.reposarSiInactiva(0));
    }
    if (cambio == u"mv")
        QVERIFY(renombrar(movida, ruta));
    else
        QVERIFY(copiar(copia, ruta, cambio == u"cp -p"));
    const int antes = cambio == u"mv" ? 2 : 0;

    platform::setLogFile(registro);
    if (otroProceso) {
        LiberarGDB();
        QCOMPARE(AltasEnOtroProceso(ruta, 10, QStringLiteral("H")), 0);
        QCOMPARE(AltasEnOtroProceso(ruta, 10, QStringLiteral("K"), true), 0);
    } else {
        for (int i = 0; i < 2; ++i) {
            {
                const CacheDeImportacion corrida(gDB().gCnn);
                for (int j = 0; j < 5; ++j)
                    QVERIFY(!altaRechazada(QStringLiteral("Y%1%2").arg(i).arg(j)));
                QVERIFY(!cn.archivoReemplazado());
            }
            QVERIFY(cn.reposarSiInactiva(0));
        }
        LiberarGDB();
    }
    platform::setLogFile(QString());
    const QPair<QString, int> r = revisar(ruta);
    QCOMPARE(r.first, QStringLiteral("ok"));
    QCOMPARE(r.second, antes);
    QCOMPARE(revisar(ruta, QStringLiteral("H")).second + revisar(ruta, QStringLiteral("K")).second
                 + revisar(ruta, QStringLiteral("Y")).second,
             otroProceso ? 20 : 10);
    if (!otroProceso) {
        QFile log(registro);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(log.readAll());
        QCOMPARE(texto.count(QStringLiteral("se toma como esta")), 1);
        QVERIFY2(texto.contains(ruta), qPrintable(texto));
    }
}

// The same file, written by another process that also folds the log into it, commits as
// ever; so it does when the other process only folds this run's commits into the file (the
// run's connection then writes the header again with the same change counter).
void TstArchivoReemplazado::mismoArchivoSigue()
{
    const QString ruta = base_->archivo();
    const CacheDeImportacion corrida(gDB().gCnn);
    for (int i = 0; i < 3; ++i) {
        alta(QStringLiteral("Z%1").arg(i));
        QCOMPARE(AltasEnOtroProceso(ruta, 50, QString(QChar(u'A' + i)), true), 0);
    }
    for (int i = 0; i < 3; ++i) {
        Conexion& cn = *gDB().gCnn;
        cn.BeginTrans();
        for (int j = 0; j < 40; ++j)
            cn.consultar(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES (?, ?)"),
                         {QStringLiteral("Y%1%2").arg(i).arg(j, 2, 10, QLatin1Char('0')), QString(90, QChar(u'y'))});
        cn.CommitTrans();
        QCOMPARE(AltasEnOtroProceso(ruta, 0, QStringLiteral("X"), true), 0);
    }
    alta(QStringLiteral("Z9"));
    QVERIFY(!gDB().gCnn->archivoReemplazado());
    QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA WHERE Codigo LIKE 'Z%'")).toInt(), 4);
    QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA WHERE Codigo LIKE 'B%'")).toInt(), 50);
    QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA WHERE Codigo LIKE 'Y%'")).toInt(), 120);
}

QTEST_GUILESS_MAIN(TstArchivoReemplazado)
#include "tst_archivoreemplazado.moc"

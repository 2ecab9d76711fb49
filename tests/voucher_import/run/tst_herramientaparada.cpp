// The command-line tool always hears a stop: an input that is not a regular file is refused
// at once (open(2) would wait on a FIFO beyond any signal), and SIGTERM while the tool waits
// for its workbook reader ends the wait, the reader and the run.
#include "data/DB_Dll.h"
#include "support/BaseDePrueba.h"
#include "support/HerramientasDePrueba.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Vivo(pid_t pid)
{
    const QByteArray s = Leer(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process name stands in parentheses and may itself hold a ")", so the last one is sought.
    // In "12 (sh) T 1" it is at 6 and the state letter at 8. A process that is gone has no stat
    // file: the text is empty, the search gives -1 and the answer is false. Zombies count as not
    // alive.
    const qsizetype cierre = s.lastIndexOf(')');
    return cierre > 0 && s.size() > cierre + 2 && s.at(cierre + 2) != 'Z' && s.at(cierre + 2) != 'X';
}

// Waits for the tool at most `ms`; one that has not ended by then gets SIGTERM and, after
// five more seconds, SIGKILL. True when it ended within `ms` by itself.
bool Esperar(QProcess& p, int ms)
{
    if (p.waitForFinished(ms))
        return true;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(5000)) {
        // SIGKILL cannot be caught, so the second wait is for the process to be collected, which
        // keeps a running child from outliving its QProcess.
        p.kill();
        p.waitForFinished(5000);
    }
    return false;
}

}  // namespace

class TstHerramientaParada : public PruebaSobreBaseDemo {
    Q_OBJECT
    QTemporaryDir temporal_;
    QString bin_, linea_;

    QProcess* Importar(const QString& programa, const QString& archivo)
    {
        // The test object owns the process, so a check that fails midway still leaves it an owner
        // to destroy it.
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temporal_.path());
        p->setProcessEnvironment(env);
        p->start(programa, {linea_, QStringLiteral("--tipo"), QStringLiteral("0"), QStringLiteral("--archivo"), archivo});
        return p;
    }

    bool Preparar()
    {
        bin_ = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin_.isEmpty())
            return false;
        // The path is taken from the test's base before LiberarGDB(), and the tool then opens that
        // same file from its own process.
        const QString base = base_->archivo();
        LiberarGDB();
        linea_ = LineaUsuarioDemo(bin_, base);
        return !linea_.isEmpty();
    }

private slots:
    void entradaNoRegular_data()
    {
        QTest::addColumn<QString>("nombre");  // "" : /dev/zero
        QTest::addColumn<QString>("motivo");
        QTest::newRow("FIFO named .txt") << "entrada.txt" << "es una tuberia (FIFO), no un archivo comun";
        QTest::newRow("FIFO without extension") << "entrada" << "es una tuberia (FIFO), no un archivo comun";
        QTest::newRow("a device") << "" << "es un dispositivo, no un archivo comun";
    }
    void entradaNoRegular()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, motivo);
        if (!Preparar())
            QSKIP("the built tools are not at hand");
        QTemporaryDir dir;
        // The device row has an empty name and keeps this path; the other rows replace it with a
        // FIFO made in a fresh folder. No writer opens the FIFO, so a plain blocking open for
        // reading would not return.
        QString ruta = QStringLiteral("/dev/zero");
        if (!nombre.isEmpty()) {
            ruta = dir.filePath(nombre);
            QCOMPARE(::mkfifo(QFile::encodeName(ruta).constData(), 0600), 0);
        }
        QProcess* p = Importar(bin_ + QStringLiteral("/KTImportarArchivo"), ruta);
        QVERIFY(p->waitForStarted());
        QVERIFY2(Esperar(*p, 20000), "la herramienta quedo esperando la entrada");
        const QString errores = QString::fromLocal8Bit(p->readAllStandardError());
        QCOMPARE(p->exitCode(), 1);
        QVERIFY2(errores.contains(ruta + QStringLiteral(" (") + motivo + QLatin1Char(')')), qPrintable(errores));
    }

    // The reader stops itself at once and never ends: only the stop can end the wait.
    void lectorDetenido()
    {
        if (!Preparar())
            QSKIP("the built tools are not at hand");
        // The tool is copied into a folder of its own beside a script named like the workbook
        // reader. The wait for the pid file below succeeds only if the tool starts that script.
        const QString aparte = temporal_.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(aparte));
        const QString herramienta = aparte + QStringLiteral("/KTImportarArchivo");
        QFile::remove(herramienta);
        QVERIFY(QFile::copy(bin_ + QStringLiteral("/KTImportarArchivo"), herramienta));
        const QString lector = aparte + QStringLiteral("/KTLeerLibro");
        const QString pid = temporal_.filePath(QStringLiteral("lector.pid"));
        QFile::remove(pid);
        {
            // The block closes the script before it is run: Linux refuses to execute a file that
            // is still open for writing.
            QFile f(lector);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("#!/bin/sh\necho $$ > \"" + QFile::encodeName(pid) + "\"\nkill -STOP $$\n");
        }
        QVERIFY(QFile::setPermissions(lector, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(herramienta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString libro = temporal_.filePath(QStringLiteral("libro.xls"));
        {
            QFile f(libro);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 8 bytes of heading and 504 zeros make a file of 512 bytes.
            f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
        }
        QProcess* p = Importar(herramienta, libro);
        QVERIFY(p->waitForStarted());
        pid_t hijo = 0;
        // Up to 300 waits of 50 ms, 15 seconds in all. A pid file that is absent or still empty
        // reads as 0 and the loop goes on.
        for (int i = 0; i < 300 && hijo <= 0; ++i) {
            QTest::qWait(50);
            hijo = pid_t(Leer(pid).trimmed().toInt());
        }
        QVERIFY2(hijo > 0, "el lector no arranco");
        // The script writes its pid before it stops itself; this pause lets it reach the stop, and
        // the tool must still be waiting afterwards.
        QTest::qWait(200);
        QCOMPARE(p->state(), QProcess::Running);
        ::kill(pid_t(p->processId()), SIGTERM);
        const bool termino = p->waitForFinished(15000);
        if (!termino) {
            p->kill();
            p->waitForFinished(5000);
        }
        QVERIFY2(termino, "SIGTERM no termino la espera del lector");
        const QString errores = QString::fromLocal8Bit(p->readAllStandardError());
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 1);
        QVERIFY2(errores.contains(QStringLiteral("importacion detenida por el usuario"), Qt::CaseInsensitive),
                 qPrintable(errores));
        // A stopped process does not act on SIGTERM until it is continued, so the reader's end
        // shows that the tool did more than pass that signal on.
        QVERIFY(!Vivo(hijo));
        // Nothing was registered: the run stopped before its number was taken.
        QVERIFY(p->readAllStandardOutput().contains("Transmision: ninguna"));
    }
};

QTEST_MAIN(TstHerramientaParada)
#include "tst_herramientaparada.moc"

// The programs hold passwords in memory: none of them leaves a core file, and none lets
// another process of the user read its memory. Each program is traced from its start (the
// core size set to 0 and the process made non-dumpable before anything else); one that
// waits for a password on its input is killed by a signal that dumps core, in a folder
// where a program without the rule does leave one.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {
QString programa(const QString& nombre)
{
    return qEnvironmentVariable("KT_BUILD_DIR") + QLatin1Char('/') + nombre;
}

// Starts `prog` in `carpeta` with no limit on core files, as a shell with `ulimit -c
// unlimited` would, lets it wait on its open standard input and kills it with SIGSEGV.
// True when a core file was left.
bool dejaCore(const QString& prog, const QStringList& args, const QString& carpeta)
{
    QProcess p;
    p.setWorkingDirectory(carpeta);
    p.setChildProcessModifier([] {
        const struct rlimit sinLimite {RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &sinLimite);
    });
    p.start(prog, args);
    if (!p.waitForStarted(5000))
        return false;
    QTest::qWait(1500);  // reading its standard input, which stays open
    ::kill(pid_t(p.processId()), SIGSEGV);
    p.waitForFinished(10000);
    return !QDir(carpeta).entryList({QStringLiteral("core*")}, QDir::Files).isEmpty();
}
}  // namespace

class TstMemoriaPrivada : public QObject {
    Q_OBJECT
private slots:
    void cadaProgramaDesdeSuInicio_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("KTImportarComprobantes") << "KTImportarComprobantes" << QStringList{};
        QTest::newRow("KTImportarArchivo") << "KTImportarArchivo" << QStringList{};
        QTest::newRow("KTClaveUsuario") << "KTClaveUsuario" << QStringList{QStringLiteral("--hash")};
        QTest::newRow("KTCrearBase") << "KTCrearBase" << QStringList{};
        QTest::newRow("KTLeerLibro") << "KTLeerLibro" << QStringList{};
    }
    void cadaProgramaDesdeSuInicio()
    {
        QFETCH(QString, nombre);
        QFETCH(QStringList, args);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed (scripts/install-deps.sh installs it)");
        QVERIFY2(QFileInfo(programa(nombre)).isExecutable(), qPrintable(programa(nombre)));
        QTemporaryDir d;
        const QString traza = d.filePath(QStringLiteral("traza"));
        QProcess p;
        p.setWorkingDirectory(d.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), d.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), d.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), d.filePath(QStringLiteral("datos")));
        p.setProcessEnvironment(env);
        p.start(strace, QStringList{QStringLiteral("-f"), QStringLiteral("-e"), QStringLiteral("trace=prlimit64,setrlimit,prctl"),
                                    QStringLiteral("-o"), traza, programa(nombre)}
                            + args);
        QVERIFY(p.waitForStarted(5000));
        // A program that waits (for its window, for a password) is stopped after its start.
        if (!p.waitForFinished(4000)) {
            p.kill();
            p.waitForFinished(5000);
        }
        QFile t(traza);
        QVERIFY(t.open(QIODevice::ReadOnly));
        const QString hecho = QString::fromUtf8(t.readAll());
        if (hecho.contains(QStringLiteral("PTRACE_TRACEME")) || hecho.isEmpty())
            QSKIP("strace cannot trace here");
        QVERIFY2(hecho.contains(QRegularExpression(QStringLiteral("RLIMIT_CORE, \\{rlim_cur=0, rlim_max=0\\}"))),
                 qPrintable(hecho));
        QVERIFY2(hecho.contains(QStringLiteral("prctl(PR_SET_DUMPABLE, SUID_DUMP_DISABLE")), qPrintable(hecho));
    }

    // The rule's effect: killed while it waits for the password, no core file.
    void sinCoreConLaClaveEnMemoria()
    {
        QTemporaryDir control, prueba;
        if (!dejaCore(QStringLiteral("/bin/cat"), {}, control.path()))
            QSKIP("this machine writes no core file in the program's folder (kernel.core_pattern)");
        QVERIFY(!dejaCore(programa(QStringLiteral("KTClaveUsuario")), {QStringLiteral("--hash")}, prueba.path()));
    }
};

QTEST_GUILESS_MAIN(TstMemoriaPrivada)
#include "tst_memoriaprivada.moc"

// A child the program waits for dies with it: this test program, run again as a worker,
// starts a long child through each runner and is killed; the child (and, for a group, what
// the child started) must not live on.
#include "platform/os/Process.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
const char kTrabajador[] = "KT_PRUEBA_PADRE_DE_HIJO";

// Worker: starts a shell that writes its pid (then becomes `sleep`) through the runner named;
// for "nieto", a shell that starts `sleep` in the background, writes that one's pid and waits.
int trabajar(const QByteArray& encargo)
{
    const QList<QByteArray> partes = encargo.split('|');
    const QString archivo = QString::fromLocal8Bit(partes.value(1));
    QStringList args{QStringLiteral("-c"), QStringLiteral("echo $$ > \"$0\"; exec sleep 30"), archivo};
    if (partes.value(0) == "nieto") {
        args[1] = QStringLiteral("sleep 30 & echo $! > \"$0\"; wait");
        platform::runProcessGroup(QStringLiteral("/bin/sh"), args, 60000);
    } else if (partes.value(0) == "esperando")
        platform::runProcessWaiting(QStringLiteral("/bin/sh"), args, 60000, {});
    else if (partes.value(0) == "grupo")
        platform::runProcessGroup(QStringLiteral("/bin/sh"), args, 60000);
    else
        platform::runProcess(QStringLiteral("/bin/sh"), args, 60000);
    return 0;
}

// Alive and not a zombie waiting for a reaper.
bool vivo(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = f.readAll();
    const qsizetype cierre = s.lastIndexOf(')');
    return cierre > 0 && s.size() > cierre + 2 && s.at(cierre + 2) != 'Z' && s.at(cierre + 2) != 'X';
}
}  // namespace

class TstProcesoHijo : public QObject {
    Q_OBJECT
private slots:
    void hijoMuereConElPadre_data();
    void hijoMuereConElPadre();
};

void TstProcesoHijo::hijoMuereConElPadre_data()
{
    QTest::addColumn<QByteArray>("corredor");
    QTest::newRow("runProcessWaiting (lector de libros)") << QByteArray("esperando");
    QTest::newRow("runProcessGroup") << QByteArray("grupo");
    // What the child started in turn ends too: the whole group goes.
    QTest::newRow("runProcessGroup, a child of the child") << QByteArray("nieto");
    QTest::newRow("runProcess") << QByteArray("simple");
}

void TstProcesoHijo::hijoMuereConElPadre()
{
    QFETCH(QByteArray, corredor);
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("pid"));
    QProcess padre;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kTrabajador), QString::fromLatin1(corredor) + u'|' + archivo);
    padre.setProcessEnvironment(env);
    padre.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(padre.waitForStarted(5000));
    pid_t hijo = 0;
    for (int i = 0; i < 100 && hijo <= 0; ++i) {
        QTest::qWait(50);
        QFile f(archivo);
        if (f.open(QIODevice::ReadOnly))
            hijo = pid_t(f.readAll().trimmed().toInt());
    }
    QVERIFY2(hijo > 0, "el hijo no arranco");
    QVERIFY(vivo(hijo));
    ::kill(pid_t(padre.processId()), SIGKILL);
    QVERIFY(padre.waitForFinished(5000));
    bool sigue = true;
    for (int i = 0; i < 50 && (sigue = vivo(hijo)); ++i)
        QTest::qWait(50);
    if (sigue)
        ::kill(hijo, SIGKILL);  // not left behind by a failing test
    QVERIFY2(!sigue, "el hijo siguio vivo tras matar al padre");
}

int main(int argc, char** argv)
{
    const QByteArray encargo = qgetenv(kTrabajador);
    if (!encargo.isEmpty()) {
        QCoreApplication app(argc, argv);
        return trabajar(encargo);
    }
    QCoreApplication app(argc, argv);
    TstProcesoHijo t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_procesohijo.moc"

// The command-line tools' arguments: the one reader's rules, then each built tool asked for
// help and given a mistyped option, in an empty folder that must stay empty.
#include "platform/util/Argumentos.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Corrida {
    int codigo = -1;
    QByteArray salida, errores;
};

Corrida Correr(const QString& programa, const QStringList& args, const QString& carpeta)
{
    QProcess p;
    p.setWorkingDirectory(carpeta);
    p.start(qEnvironmentVariable("KT_BUILD_DIR") + u'/' + programa, args);
    // Nothing is read from the terminal: KTClaveUsuario would wait for a password.
    p.closeWriteChannel();
    Corrida c;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return c;
    }
    c.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.salida = p.readAllStandardOutput();
    c.errores = p.readAllStandardError();
    return c;
}

}  // namespace

class TstArgumentos : public QObject {
    Q_OBJECT

private slots:
    // What one reading gives: "" the tool goes on (with the values seen), or the status.
    void reglas_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("fin");           // -1 goes on
        QTest::addColumn<QString>("visto");     // what was read: "--demo --db-dir=D | pos1 pos2"
        QTest::newRow("nothing") << QStringList{} << -1 << " | ";
        QTest::newRow("flag, value, positional") << QStringList{"--demo", "--db-dir", "d", "x.db"} << -1
                                                 << "--demo --db-dir=d | x.db";
        QTest::newRow("value with =") << QStringList{"--db-dir=--raro", "x.db"} << -1 << "--db-dir=--raro | x.db";
        QTest::newRow("a value that is a negative number") << QStringList{"--db-dir", "-1"} << -1 << "--db-dir=-1 | ";
        QTest::newRow("after --, anything is positional") << QStringList{"--", "--help", "-h"} << -1 << " | --help -h";
        QTest::newRow("a lone dash is positional") << QStringList{"-"} << -1 << " | -";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "";
        QTest::newRow("--ayuda after a mistake") << QStringList{"--dmeo", "--ayuda"} << 0 << "";
        QTest::newRow("mistyped option") << QStringList{"--dmeo", "x.db"} << 7 << "";
        QTest::newRow("short unknown") << QStringList{"-d", "x.db"} << 7 << "";
        QTest::newRow("value missing at the end") << QStringList{"x.db", "--db-dir"} << 7 << "";
        QTest::newRow("value swallowing an option") << QStringList{"--db-dir", "--demo", "x.db"} << 7 << "";
        QTest::newRow("flag given a value") << QStringList{"--demo=1", "x.db"} << 7 << "";
        QTest::newRow("one positional too many") << QStringList{"x.db", "y.db", "z.db"} << 7 << "";
    }
    void reglas()
    {
        QFETCH(QStringList, args);
        QFETCH(int, fin);
        QFETCH(QString, visto);
        platform::Argumentos a(QStringLiteral("prueba"), QStringLiteral("uso: prueba\n"), 2);
        a.opcion(QStringLiteral("--demo")).opcion(QStringLiteral("--db-dir"), true).salidaUso(7);
        const std::optional<int> r = a.Leer(args);
        QCOMPARE(r.value_or(-1), fin);
        if (r)
            return;
        QStringList opciones;
        if (a.tiene(QStringLiteral("--demo")))
            opciones << QStringLiteral("--demo");
        if (a.tiene(QStringLiteral("--db-dir")))
            opciones << QStringLiteral("--db-dir=") + a.valor(QStringLiteral("--db-dir"));
        QCOMPARE(opciones.join(u' ') + QStringLiteral(" | ") + a.posicionales().join(u' '), visto);
    }

    // Every tool: --help prints its usage and ends well; a mistyped option is refused with
    // the usage status and creates nothing; the tool still does its work when asked right.
    void herramientas_data()
    {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("errado");
        QTest::addColumn<int>("estadoUso");
        QTest::newRow("KTCrearBase") << "KTCrearBase" << QStringList{"--dmeo", "x.db"} << 2;
        QTest::newRow("KTCrearBase, option after the file") << "KTCrearBase" << QStringList{"x.db", "--dmeo"} << 2;
        QTest::newRow("KTCrearBase, two files") << "KTCrearBase" << QStringList{"x.db", "y.db"} << 2;
        QTest::newRow("KTImportarArchivo") << "KTImportarArchivo"
                                           << QStringList{"@Server=sqlite; @DbName=x.db; orbe@", "--tipo", "0",
                                                          "--archivo", "a.txt", "--alat"}
                                           << 2;
        QTest::newRow("KTClaveUsuario") << "KTClaveUsuario" << QStringList{"--base", "x.db", "--usaurio", "DEMO"} << 2;
        // The workbook reader's 2 tells the program the workbook is missing.
        QTest::newRow("KTLeerLibro") << "KTLeerLibro" << QStringList{"--hoja", "a.xls", "Datos", "s.txt", "0", "0"} << 64;
    }
    void herramientas()
    {
        QFETCH(QString, programa);
        QFETCH(QStringList, errado);
        QFETCH(int, estadoUso);
        if (qEnvironmentVariable("KT_BUILD_DIR").isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        QTemporaryDir carpeta;
        for (const QStringList& ayuda : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"x.db", "--help"}}) {
            const Corrida c = Correr(programa, ayuda, carpeta.path());
            QCOMPARE(c.codigo, 0);
            QVERIFY2(c.salida.startsWith("uso: " + programa.toUtf8()), c.salida.constData());
            QVERIFY2(c.errores.isEmpty(), c.errores.constData());
        }
        const Corrida c = Correr(programa, errado, carpeta.path());
        QCOMPARE(c.codigo, estadoUso);
        QVERIFY2(c.errores.startsWith(programa.toUtf8() + ": "), c.errores.constData());
        QVERIFY2(c.errores.contains("uso: " + programa.toUtf8()), c.errores.constData());
        QVERIFY(c.salida.isEmpty());
        QCOMPARE(QDir(carpeta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // The database tool, asked right, still creates the file (with the demo company when
    // asked), and reads a file name that begins with "--" after "--".
    void crearBase()
    {
        if (qEnvironmentVariable("KT_BUILD_DIR").isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        QTemporaryDir carpeta;
        const QString esquema = qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/db");
        Corrida c = Correr(QStringLiteral("KTCrearBase"), {"--demo", "--db-dir", esquema, "demo.db"}, carpeta.path());
        QCOMPARE(c.codigo, 0);
        QVERIFY(QFileInfo(carpeta.filePath(QStringLiteral("demo.db"))).size() > 0);
        c = Correr(QStringLiteral("KTCrearBase"), {"--db-dir=" + esquema, "--", "--raro.db"}, carpeta.path());
        QCOMPARE(c.codigo, 0);
        QVERIFY(QFileInfo::exists(carpeta.filePath(QStringLiteral("--raro.db"))));
    }
};

QTEST_GUILESS_MAIN(TstArgumentos)
#include "tst_argumentos.moc"

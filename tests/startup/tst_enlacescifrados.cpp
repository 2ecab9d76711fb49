// Every link to a SQL Server follows the installation's encryption: against a stand-in
// server on 127.0.0.1 that answers "encryption not supported", no link sends its login with
// the default settings; with Cifrado=no the same link does (the stand-in sees logins).
#include "data/Conexion.h"
#include "data/DB_Dll.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModBases.h"
#include "startup/ModEstadisticas.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstEnlacesCifrados : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void ningunEnlaceEnClaro_data();
    void ningunEnlaceEnClaro();

private:
    // Starts the stand-in; false when it does not answer with its port.
    bool iniciarServidor();
    QStringList conexionesVistas();
    void escribirInstalacion(const QByteArray& baseDeDatos);

    QTemporaryDir dir_;
    QProcess servidor_;
    QString puerto_;
    QString registro_;
    QString instalacion_;
};

void TstEnlacesCifrados::initTestCase()
{
    if (!controladorOdbcSqlServer().contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive))
        QSKIP("the stand-in speaks to FreeTDS");
    QVERIFY(dir_.isValid());
    registro_ = dir_.filePath("conexiones.txt");
    // The installation file as the program finds it (XDG_CONFIG_HOME), for the tool too.
    QVERIFY(QDir().mkpath(dir_.filePath("config/KTImportarComprobantes")));
    instalacion_ = dir_.filePath("config/KTImportarComprobantes/instalacion.ini");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config")));
    QVERIFY(iniciarServidor());
}

bool TstEnlacesCifrados::iniciarServidor()
{
    servidor_.setProgram(QStringLiteral("/usr/bin/python3"));
    servidor_.setArguments({qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/tests/support/servidor_tds_sin_cifrado.py"),
                            registro_, QStringLiteral("240")});
    servidor_.start();
    if (!servidor_.waitForStarted(5000) || !servidor_.waitForReadyRead(10000))
        return false;
    puerto_ = QString::fromLatin1(servidor_.readLine()).trimmed();
    return puerto_.toInt() > 0;
}

void TstEnlacesCifrados::cleanup()
{
    QFile::remove(registro_);
    InstalacionConfig::EstablecerArchivo(QString());
    setPoliticaCifradoSqlServer({});
    LiberarGDB();
    LiberarGDB3();
}

void TstEnlacesCifrados::cleanupTestCase()
{
    if (servidor_.state() != QProcess::NotRunning) {
        servidor_.kill();
        servidor_.waitForFinished(5000);
    }
}

QStringList TstEnlacesCifrados::conexionesVistas()
{
    QFile f(registro_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void TstEnlacesCifrados::escribirInstalacion(const QByteArray& baseDeDatos)
{
    QFile f(instalacion_);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[BaseDeDatos]\nUsuario=sa_inst\nClave=inst_pw\n" + baseDeDatos + "[Estadisticas]\nBase=ESTAD\nUsuario=est\nClave=est_pw\n");
    f.close();
    QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

void TstEnlacesCifrados::ningunEnlaceEnClaro_data()
{
    QTest::addColumn<QString>("enlace");
    QTest::addColumn<QByteArray>("baseDeDatos");  // the [BaseDeDatos] encryption keys
    QTest::addColumn<bool>("login");              // whether the stand-in may see a login
    for (const char* e : {"principal", "registrar", "estadisticas", "KTClaveUsuario"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, por omision").arg(QLatin1String(e)))) << e << QByteArray() << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, Cifrado=no").arg(QLatin1String(e))))
            << e << QByteArray("Cifrado=no\n") << true;
    }
    QTest::newRow("principal, sin verificar") << "principal" << QByteArray("Cifrado=si\nValidarCertificado=no\n") << false;
}

void TstEnlacesCifrados::ningunEnlaceEnClaro()
{
    QFETCH(QString, enlace);
    QFETCH(QByteArray, baseDeDatos);
    QFETCH(bool, login);
    escribirInstalacion(baseDeDatos);
    InstalacionConfig::EstablecerArchivo(instalacion_);
    InstalacionConfig::Aplicar();
    const QString servidor = QStringLiteral("127.0.0.1,") + puerto_;

    if (enlace == u"principal") {
        DB_Dll& db = gDB();
        db.gServidor = servidor;
        db.gDBName = QStringLiteral("EMPRESA");
        db.gUsuario = InstalacionConfig::UsuarioBase();
        db.gUserPassWord = InstalacionConfig::ClaveBase();
        db.OpenServerADODB(false, 3, QString(), false, false);
        QVERIFY(!db.gOpenFlag);
    } else if (enlace == u"registrar") {
        QVERIFY(!ExisteBaseDeDatos(servidor, QStringLiteral("EMPRESA"), QStringLiteral("ana"), QStringLiteral("pw"),
                                   QStringLiteral("SQLOLEDB")));
    } else if (enlace == u"estadisticas") {
        gDB().gServidor = servidor;
        VerificaConexionQZ();
        QVERIFY(!gDB3().gOpenFlag);
    } else {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath("config"));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("KT_BUILD_DIR") + QStringLiteral("/KTClaveUsuario"),
                {QStringLiteral("--base"), QStringLiteral("EMPRESA"), QStringLiteral("--usuario"), QStringLiteral("ana"),
                 QStringLiteral("--servidor"), servidor});
        QVERIFY(p.waitForStarted(5000));
        p.write("nueva-clave\n");
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            QFAIL("KTClaveUsuario no termino");
        }
        QVERIFY2(p.exitCode() != 0, p.readAllStandardError().constData());
    }
    // The stand-in writes its line once the connection ends.
    QStringList vistas;
    for (int i = 0; i < 50 && (vistas = conexionesVistas()).isEmpty(); ++i)
        QTest::qWait(100);
    if (login) {
        QVERIFY2(vistas.contains(QStringLiteral("login")), qPrintable(vistas.join(u',')));
    } else {
        QVERIFY2(!vistas.isEmpty(), "el enlace no llego al servidor");
        QVERIFY2(!vistas.contains(QStringLiteral("login")), qPrintable(vistas.join(u',')));
    }
}

QTEST_GUILESS_MAIN(TstEnlacesCifrados)
#include "tst_enlacescifrados.moc"

// The statistics connections: the command time-out read from the statistics database,
// the remote server reached only when the installation names it, its link encrypted.
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "data/SentenciaParametros.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModEstadisticas.h"
#include "support/BaseDePrueba.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TstEstadisticas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void timeOutDeTexto_data();
    void timeOutDeTexto();
    void atributosCifrado();
    void claveRemota();
    void timeOutDeLaBaseDeEstadisticas_data();
    void timeOutDeLaBaseDeEstadisticas();
    void remotaSinServidorDeInstalacion();

private:
    QTemporaryDir dir_;
};

void TstEstadisticas::initTestCase()
{
    QVERIFY(dir_.isValid());
    LibFunciones::EstablecerArchivoClave(dir_.filePath("clave.key"));
}

void TstEstadisticas::timeOutDeTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("valor");
    QTest::newRow("vacio") << " " << 0;
    QTest::newRow("numero") << "120" << 120;
    QTest::newRow("con texto detras") << "60 seg" << 60;
    QTest::newRow("sin numero") << "abc" << 0;
    QTest::newRow("mitad a par") << "2,5" << 2;
    QTest::newRow("fuera de rango") << "40000" << -1;
}

void TstEstadisticas::timeOutDeTexto()
{
    QFETCH(QString, texto);
    QFETCH(int, valor);
    QCOMPARE(TimeOutDeTexto(texto), valor);
}

void TstEstadisticas::atributosCifrado()
{
    QCOMPARE(AtributosCifrado("FreeTDS", true, true, ""), QStringLiteral("Encryption=require;"));
    QCOMPARE(AtributosCifrado("FreeTDS", true, true, "/etc/ca.pem"), QStringLiteral("Encryption=require;CAFile=/etc/ca.pem;"));
    QCOMPARE(AtributosCifrado("ODBC Driver 18 for SQL Server", true, true, ""),
             QStringLiteral("Encrypt=yes;TrustServerCertificate=no;"));
    QCOMPARE(AtributosCifrado("ODBC Driver 18 for SQL Server", true, false, ""),
             QStringLiteral("Encrypt=yes;TrustServerCertificate=yes;"));
    QCOMPARE(AtributosCifrado("FreeTDS", false, true, ""), QString());
}

void TstEstadisticas::claveRemota()
{
    QCOMPARE(ClaveRemotaDeConfiguracion(LibFunciones::CodificarClave("r3mota")), QStringLiteral("r3mota"));
    QCOMPARE(ClaveRemotaDeConfiguracion(" escrita-por-otro "), QStringLiteral("escrita-por-otro"));
}

void TstEstadisticas::timeOutDeLaBaseDeEstadisticas_data()
{
    QTest::addColumn<QVariant>("guardado");  // null: no key
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<QString>("queda");
    QTest::newRow("sin clave") << QVariant() << 45 << "0";
    QTest::newRow("120") << QVariant("120") << 120 << "120";
    QTest::newRow("texto") << QVariant("rapido") << 45 << "0";
}

void TstEstadisticas::timeOutDeLaBaseDeEstadisticas()
{
    QFETCH(QVariant, guardado);
    QFETCH(int, timeOut);
    QFETCH(QString, queda);
    BaseDePrueba base;
    QVERIFY(base.ok());
    const QString est = QFileInfo(base.archivo()).absolutePath() + "/estadisticas.db";
    QFile::remove(est);
    QVERIFY(CrearBaseSqlite(est, {QDir(CarpetaEsquema()).filePath("schema.sql")}));
    const QString ini = dir_.filePath("inst.ini");
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Estadisticas]\nBase=estadisticas.db\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    InstalacionConfig::EstablecerArchivo(ini);
    if (!guardado.isNull()) {
        LiberarGDB3();
        DB_Dll& e = gDB3();
        e.gServidor = "sqlite";
        e.gDBName = est;
        e.OpenServerADODB(false, 3, QString(), false, false);
        EjecutaSentenciaParametros(e, "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('TIMEOUT', 'BaseDeDatos', ?)",
                                   {guardado});
        e.gCnn->Close();
    }
    VerificaConexionQZ();
    QVERIFY(gDB3().gOpenFlag);
    QCOMPARE(int(gTimeOut), timeOut);
    QCOMPARE(CfgQZ("TimeOut").trimmed(), queda);
    LiberarGDB3();
    InstalacionConfig::EstablecerArchivo(QString());
}

void TstEstadisticas::remotaSinServidorDeInstalacion()
{
    InstalacionConfig::EstablecerArchivo(dir_.filePath("no-existe.ini"));
    QString srv, base, us, cl, tpv, puerto = "3306";
    QVERIFY(!ConexionBaseRemota(srv, base, us, cl, tpv, puerto, true));
    puerto.clear();
    QVERIFY(!ConexionBaseRemota(srv, base, us, cl, tpv, puerto, true));
    QVERIFY(!gDB2().gOpenFlag);
    QVERIFY(gServidorRemoto.isEmpty());
    InstalacionConfig::EstablecerArchivo(QString());
}

QTEST_GUILESS_MAIN(TstEstadisticas)
#include "tst_estadisticas.moc"

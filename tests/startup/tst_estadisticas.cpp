// The statistics connections: the command time-out read from the statistics database,
// the remote server reached only when the installation names it, its link encrypted with
// the certificate checked, its passwords kept out of the settings in the clear.
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "data/ModErrores.h"
#include "data/SentenciaParametros.h"
#include "platform/core/Log.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModEstadisticas.h"
#include "support/BaseDePrueba.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// Checks the statistics and remote connections against SQLite files and generated installation
// files, with no server needed. A slot points InstalacionConfig at a file in the shared temporary
// folder, calls the startup function under test, then compares its result with what is left in the
// settings, the global connections and the logs. initTestCase has to run first, since the password
// key file and both logs are placed there. prepararEstadisticas gives the slots that need it a new
// statistics database. The connections, gTimeOut and the chosen installation file are global to
// the process, so slots release or reset what they changed before the next one runs.
class TstEstadisticas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void timeOutDeTexto_data();
    void timeOutDeTexto();
    void atributosCifrado_data();
    void atributosCifrado();
    void cifradoBaseDeDatos_data();
    void cifradoBaseDeDatos();
    void claveRemota_data();
    void claveRemota();
    void claveRemotaQueNoSePuedeGrabar();
    void timeOutDeLaBaseDeEstadisticas_data();
    void timeOutDeLaBaseDeEstadisticas();
    void sinBaseDeEstadisticasCallado_data();
    void sinBaseDeEstadisticasCallado();
    void remotaSinServidorDeInstalacion();
    void remotaRechazadaLoDice();

private:
    // A statistics database beside `base`'s file, named by a fresh installation file (plus
    // `instalacion`); gDB3 opened on it when `abrir`. Its path.
    QString prepararEstadisticas(const BaseDePrueba& base, const QByteArray& instalacion = QByteArray(),
                                 bool abrir = true);
    // The diagnostic log and QZERR.LOG: emptied, and read together.
    QStringList archivosLog() const;
    void vaciarLog();
    QString leerLog();

    // Holds the key files, installation files and logs, and is deleted with the test object, so
    // nothing remains between runs.
    QTemporaryDir dir_;
};

// Runs once before the slots. Everything it sets is process-wide and stays in force for all of
// them.
void TstEstadisticas::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Passwords are encoded with a key kept in the test's folder. claveRemota_data switches to
    // another key file for a moment and must come back to this one.
    LibFunciones::EstablecerArchivoClave(dir_.filePath("clave.key"));
    // QZERR.LOG and the diagnostic lines land in the test's folder.
    qputenv("temp", dir_.path().toUtf8());
    qputenv("tmp", dir_.path().toUtf8());
    platform::setLogFile(dir_.filePath("diagnostico.log"));
}

// Returns an empty string on failure because QVERIFY cannot be used here: it leaves with a plain
// return, which a function that returns a value does not allow. Callers verify that the path is
// not empty.
QString TstEstadisticas::prepararEstadisticas(const BaseDePrueba& base, const QByteArray& instalacion, bool abrir)
{
    const QString est = QFileInfo(base.archivo()).absolutePath() + "/estadisticas.db";
    QFile::remove(est);
    if (!CrearBaseSqlite(est, {QDir(CarpetaEsquema()).filePath("schema.sql")}))
        return QString();
    const QString ini = dir_.filePath("inst.ini");
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // `instalacion` follows directly after the Base line, so its text may add keys to
    // [Estadisticas] or start a section of its own, as the [Remoto] block of remotaRechazadaLoDice
    // does.
    f.write("[Estadisticas]\nBase=estadisticas.db\n" + instalacion);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    InstalacionConfig::EstablecerArchivo(ini);
    // Drops a connection an earlier slot may have left, so that gDB3 cannot go on serving an older
    // database.
    LiberarGDB3();
    // Without `abrir` gDB3 stays closed, and the code under test has to find and open the database
    // from the installation file alone.
    if (abrir) {
        DB_Dll& e = gDB3();
        e.gServidor = "sqlite";
        e.gDBName = est;
        e.OpenServerADODB(false, 3, QString(), false, false);
        if (!e.gOpenFlag)
            return QString();
    }
    return est;
}

// QZERR.LOG goes to a subfolder that carries the user's numeric id, below the folder set as temp
// in initTestCase. If the program changes that path, leerLog finds no file there, and checks that
// a text is absent would pass without looking at anything.
QStringList TstEstadisticas::archivosLog() const
{
    return {dir_.filePath("diagnostico.log"),
            dir_.filePath(QStringLiteral("KTImportarComprobantes-%1/QZERR.LOG").arg(::getuid()))};
}

// Called after a slot's preparation, so that what leerLog returns comes only from the calls under
// test.
void TstEstadisticas::vaciarLog()
{
    for (const QString& a : archivosLog())
        QFile::remove(a);
}

QString TstEstadisticas::leerLog()
{
    QString todo;
    for (const QString& a : archivosLog()) {
        QFile f(a);
        // A log that was not created adds nothing, so a silent run reads as an empty string, which
        // sinBaseDeEstadisticasCallado relies on.
        if (f.open(QIODevice::ReadOnly))
            todo += QString::fromLatin1(f.readAll());
    }
    return todo;
}

// Text without a number gives 0, whereas a number out of range gives -1, so a caller can tell the
// two apart.
void TstEstadisticas::timeOutDeTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("valor");
    QTest::newRow("vacio") << " " << 0;
    QTest::newRow("numero") << "120" << 120;
    QTest::newRow("con texto detras") << "60 seg" << 60;
    QTest::newRow("sin numero") << "abc" << 0;
    // The expected 2 rules out rounding halves upwards, which would give 3.
    QTest::newRow("mitad a par") << "2,5" << 2;
    QTest::newRow("fuera de rango") << "40000" << -1;
}

void TstEstadisticas::timeOutDeTexto()
{
    QFETCH(QString, texto);
    QFETCH(int, valor);
    QCOMPARE(TimeOutDeTexto(texto), valor);
}

// A null QVariant expects a refusal, while QVariant("") expects acceptance with no attributes to
// add. The last two rows show the difference: an unknown driver is refused when encryption is
// asked for, and accepted with an empty string when it is not.
void TstEstadisticas::atributosCifrado_data()
{
    QTest::addColumn<QString>("controlador");
    QTest::addColumn<bool>("cifrado");
    QTest::addColumn<bool>("validar");
    QTest::addColumn<QVariant>("atributos");  // null: the link is refused

    QTest::addColumn<QString>("confianza");  // [..] ConfianzaTLS

    const QString ms = "ODBC Driver 18 for SQL Server";
    const QString sinVerificar = "Encrypt=yes;TrustServerCertificate=yes;";
    const QString autoridades = dir_.filePath("autoridades.pem");
    QFile f(autoridades);
    // The file is left empty: the rows need it to exist under an absolute path, and none of them
    // depends on its contents.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QTest::newRow("FreeTDS verificando con las autoridades del sistema")
        << "FreeTDS" << true << true << QVariant("Encryption=require;ConfianzaTLS=system;") << "";
    QTest::newRow("FreeTDS por su biblioteca") << "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so" << true << true
                                               << QVariant("Encryption=require;ConfianzaTLS=system;") << "";
    QTest::newRow("FreeTDS verificando con autoridades propias")
        << "FreeTDS" << true << true << QVariant("Encryption=require;ConfianzaTLS=" + autoridades + ";") << autoridades;
    QTest::newRow("FreeTDS, autoridades por ruta relativa") << "FreeTDS" << true << true << QVariant() << "autoridades.pem";
    QTest::newRow("FreeTDS, autoridades que no existen")
        << "FreeTDS" << true << true << QVariant() << dir_.filePath("no-existe.pem");
    // A semicolon separates attributes in a connection string. Were this path accepted, its tail
    // would become a second Encryption attribute that turns encryption off.
    QTest::newRow("FreeTDS, autoridades con punto y coma")
        << "FreeTDS" << true << true << QVariant() << autoridades + ";Encryption=off";
    // An authorities file is given here, but with validation off it must not appear in the
    // attributes. In the next row, in turn, validation is on and has no effect because encryption
    // is off.
    QTest::newRow("FreeTDS relajado") << "FreeTDS" << true << false << QVariant("Encryption=require;") << autoridades;
    QTest::newRow("FreeTDS sin cifrado") << "FreeTDS" << false << true << QVariant("Encryption=off;") << "";
    QTest::newRow("Microsoft sin cifrado") << ms << false << true << QVariant("Encrypt=no;") << "";
    QTest::newRow("Microsoft verificando") << ms << true << true << QVariant("Encrypt=yes;TrustServerCertificate=no;")
                                           << "";
    QTest::newRow("Microsoft relajado") << ms << true << false << QVariant(sinVerificar) << "";
    QTest::newRow("Microsoft por su biblioteca") << "/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.4.so.1.1" << true
                                                 << false << QVariant(sinVerificar) << "";
    QTest::newRow("controlador desconocido") << "MiControlador" << true << false << QVariant() << "";
    QTest::newRow("desconocido sin cifrado") << "MiControlador" << false << true << QVariant("") << "";
}

void TstEstadisticas::atributosCifrado()
{
    QFETCH(QString, controlador);
    QFETCH(bool, cifrado);
    QFETCH(bool, validar);
    QFETCH(QVariant, atributos);
    QFETCH(QString, confianza);
    QString motivo;
    const std::optional<QString> a = AtributosCifrado(controlador, cifrado, validar, &motivo, confianza);
    // Whether there is a value is compared first, so the branches below only have to check the
    // attributes or the reason for the refusal.
    QCOMPARE(a.has_value(), !atributos.isNull());
    if (a)
        QCOMPARE(*a, atributos.toString());
    else
        QVERIFY(motivo.contains(controlador));
}

// Goes from the text of the installation file to the driver's attributes, so it also fixes the
// defaults for absent keys and the accepted spellings: no, NO, si, 1 and 0.
void TstEstadisticas::cifradoBaseDeDatos_data()
{
    QTest::addColumn<QByteArray>("seccion");  // the [BaseDeDatos] keys
    QTest::addColumn<QString>("controlador");
    QTest::addColumn<QVariant>("atributos");  // null: the link is refused
    const QString ms = "ODBC Driver 18 for SQL Server";
    QTest::newRow("sin claves: cifrado pedido, sin verificar") << QByteArray() << "FreeTDS"
                                                               << QVariant("Encryption=require;");
    QTest::newRow("sin claves, Microsoft") << QByteArray() << ms << QVariant("Encrypt=yes;TrustServerCertificate=yes;");
    QTest::newRow("apagado") << QByteArray("Cifrado=no\n") << "FreeTDS" << QVariant("Encryption=off;");
    QTest::newRow("apagado, Microsoft") << QByteArray("Cifrado=NO\n") << ms << QVariant("Encrypt=no;");
    QTest::newRow("cifrado verificando") << QByteArray("Cifrado=si\nValidarCertificado=si\n") << ms
                                         << QVariant("Encrypt=yes;TrustServerCertificate=no;");
    QTest::newRow("cifrado sin verificar") << QByteArray("Cifrado=si\nValidarCertificado=no\n") << ms
                                           << QVariant("Encrypt=yes;TrustServerCertificate=yes;");
    QTest::newRow("FreeTDS verificando") << QByteArray("ValidarCertificado=si\n") << "FreeTDS"
                                         << QVariant("Encryption=require;ConfianzaTLS=system;");
    // /etc/hostname serves as an absolute path that exists on the machine; it does not hold
    // certificates, and only the resulting attribute is compared.
    QTest::newRow("FreeTDS verificando con autoridades propias")
        << QByteArray("ValidarCertificado=si\nConfianzaTLS=/etc/hostname\n") << "FreeTDS"
        << QVariant("Encryption=require;ConfianzaTLS=/etc/hostname;");
    QTest::newRow("FreeTDS, autoridades por ruta relativa") << QByteArray("ValidarCertificado=si\nConfianzaTLS=ca.pem\n")
                                                            << "FreeTDS" << QVariant();
    QTest::newRow("FreeTDS relajado") << QByteArray("Cifrado=1\nValidarCertificado=0\n") << "FreeTDS"
                                      << QVariant("Encryption=require;");
}

void TstEstadisticas::cifradoBaseDeDatos()
{
    QFETCH(QByteArray, seccion);
    QFETCH(QString, controlador);
    QFETCH(QVariant, atributos);
    const QString ruta = dir_.filePath("instalacion-base.ini");
    {
        // The inner block closes the file, and so writes out its buffer, before the installation
        // is read from it.
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[BaseDeDatos]\nUsuario=sa\n" + seccion);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    InstalacionConfig::EstablecerArchivo(ruta);
    QString motivo;
    const std::optional<QString> a = AtributosCifradoBase(controlador, &motivo);
    // Reset before the comparisons, because a failed QCOMPARE leaves the slot at once and later
    // slots would then start with this installation file.
    InstalacionConfig::EstablecerArchivo(QString());
    QCOMPARE(a.has_value(), !atributos.isNull());
    if (a)
        QCOMPARE(*a, atributos.toString());
    else
        QVERIFY2(motivo.contains(QLatin1String("[BaseDeDatos] ConfianzaTLS")), qPrintable(motivo));
}

// The rows cover a clear password, one encoded with the current key, one encoded with a different
// key, and no row at all. Only the clear one is to be rewritten.
void TstEstadisticas::claveRemota_data()
{
    QTest::addColumn<QVariant>("guardada");  // null: no row
    QTest::addColumn<QString>("leida");
    QTest::addColumn<bool>("reescrita");

    const QString cifrada = LibFunciones::CodificarClave("r3mota");
    // The same password is encoded under a second key, then the first key is restored, since the
    // slot runs after this function and must decode with it. The foreign value cannot be decoded,
    // so it is expected back unchanged, both as the result and in the settings.
    LibFunciones::EstablecerArchivoClave(dir_.filePath("otro-sitio.key"));
    const QString deOtroSitio = LibFunciones::CodificarClave("r3mota");
    LibFunciones::EstablecerArchivoClave(dir_.filePath("clave.key"));

    QTest::newRow("en claro") << QVariant(" Cl4ro-remoto ") << "Cl4ro-remoto" << true;
    QTest::newRow("cifrada") << QVariant(cifrada) << "r3mota" << false;
    QTest::newRow("cifrada con otra clave de sitio") << QVariant(deOtroSitio) << deOtroSitio << false;
    QTest::newRow("sin fila") << QVariant() << "" << false;
}

void TstEstadisticas::claveRemota()
{
    QFETCH(QVariant, guardada);
    QFETCH(QString, leida);
    QFETCH(bool, reescrita);
    BaseDePrueba base;
    QVERIFY(base.ok());
    QVERIFY(!prepararEstadisticas(base).isEmpty());
    if (!guardada.isNull())
        EjecutaSentenciaParametros(gDB3(), "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('GRPASS', 'DATOS', ?)",
                                   {guardada});

    // The row is stored as GRPASS and asked for as grpass, so the lookup must not depend on case.
    // The clear value carries a blank at each end, which the result must lose.
    QCOMPARE(ClaveRemotaDeConfiguracion("grpass", CfgQZ("grpass")), leida);
    const QString queda = CfgQZ("grpass");
    if (reescrita) {
        // After the rewrite three things must hold: the stored text no longer shows the password,
        // it decodes to it, and a second reading through the same function gives the same
        // password.
        QVERIFY(!queda.contains(leida));
        QCOMPARE(LibFunciones::DecodificarClave(queda), leida);
        QCOMPARE(ClaveRemotaDeConfiguracion("grpass", queda), leida);
    } else {
        // With no row, CfgQZ answers a single blank and not an empty string.
        QCOMPARE(queda, guardada.isNull() ? QStringLiteral(" ") : guardada.toString());
    }
    LiberarGDB3();
    InstalacionConfig::EstablecerArchivo(QString());
}

void TstEstadisticas::claveRemotaQueNoSePuedeGrabar()
{
    // The settings can be read but refuse writes: the clear value still serves, and the
    // failure is logged without it.
    BaseDePrueba base;
    QVERIFY(base.ok());
    QVERIFY(!prepararEstadisticas(base).isEmpty());
    // A view with the table's name and columns keeps reading possible, while SQLite rejects writes
    // to a view that has no INSTEAD OF trigger. The attempt to store the encoded password
    // therefore fails.
    gDB3().gCnn->Execute("DROP TABLE TA_CONFIGURACION");
    gDB3().gCnn->Execute("CREATE VIEW TA_CONFIGURACION AS SELECT 'GRPASS1' AS CLAVE, 'DATOS' AS GRUPO, "
                         "'Cl4ro-remoto' AS VALOR, NULL AS VALORAUX, 0 AS PoliticaNegocio");
    vaciarLog();

    QCOMPARE(ClaveRemotaDeConfiguracion("grpass1", CfgQZ("grpass1")), QStringLiteral("Cl4ro-remoto"));
    // The setting still holds the clear text, which confirms that the write did fail and that the
    // log line checked below belongs to that case.
    QCOMPARE(CfgQZ("grpass1"), QStringLiteral("Cl4ro-remoto"));
    const QString nuevo = leerLog();
    QVERIFY2(nuevo.contains("GRPASS1 sigue sin cifrar"), qPrintable(nuevo));
    QVERIFY(!nuevo.contains("Cl4ro"));
    LiberarGDB3();
    InstalacionConfig::EstablecerArchivo(QString());
}

// `timeOut` is the value in force afterwards and `queda` what the setting then reads. For
// "rapido", which holds no number, 45 is used and the setting reads "0"; "120" is used and kept as
// it is.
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
    // Only the rows that store a value need the connection now. For "sin clave" it stays closed,
    // so VerificaConexionQZ makes the first opening.
    const QString est = prepararEstadisticas(base, QByteArray(), !guardado.isNull());
    QVERIFY(!est.isEmpty());
    if (!guardado.isNull()) {
        EjecutaSentenciaParametros(gDB3(), "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('TIMEOUT', 'BaseDeDatos', ?)",
                                   {guardado});
        // Closed again so that VerificaConexionQZ has to open the database itself instead of
        // finding it open.
        gDB3().gCnn->Close();
    }
    VerificaConexionQZ();
    QVERIFY(gDB3().gOpenFlag);
    QCOMPARE(int(gTimeOut), timeOut);
    QCOMPARE(CfgQZ("TimeOut").trimmed(), queda);
    LiberarGDB3();
    InstalacionConfig::EstablecerArchivo(QString());
}

void TstEstadisticas::sinBaseDeEstadisticasCallado_data()
{
    QTest::addColumn<QByteArray>("instalacion");  // empty: no installation file
    QTest::newRow("sin instalacion") << QByteArray();
    QTest::newRow("instalacion sin base") << QByteArray("[BaseDeDatos]\nUsuario=sa\n");
    QTest::newRow("base en blanco") << QByteArray("[Estadisticas]\nBase=\n");
}

void TstEstadisticas::sinBaseDeEstadisticasCallado()
{
    // An installation without a statistics database is the usual one: every start goes
    // on with the default time-out and says nothing.
    QFETCH(QByteArray, instalacion);
    BaseDePrueba base;
    QVERIFY(base.ok());
    const QString ini = dir_.filePath("sin-estadisticas.ini");
    // With an empty `instalacion` the file is not written again, so the path set below names a
    // file that does not exist.
    QFile::remove(ini);
    if (!instalacion.isEmpty()) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(instalacion);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    InstalacionConfig::EstablecerArchivo(ini);
    LiberarGDB3();
    vaciarLog();
    // A value other than the default shows that the 45 below was set by this call and not left by
    // an earlier slot.
    gTimeOut = 7;
    VerificaConexionQZ();
    QCOMPARE(int(gTimeOut), 45);
    QVERIFY(!gDB3().gOpenFlag);
    QCOMPARE(leerLog(), QString());
    LiberarGDB3();
    InstalacionConfig::EstablecerArchivo(QString());
}

// With no installation file and no server passed in, the remote link must be refused both with a
// port given and without one, leaving gDB2 closed and gServidorRemoto empty.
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

void TstEstadisticas::remotaRechazadaLoDice()
{
    // A link the installation forbids (here: authorities that are no absolute path) is not
    // attempted, from the settings or with given values; each refusal is logged and shown,
    // naming the settings, never with a password; the clear password read on the way is
    // stored encrypted.
    const QString anterior = controladorOdbcSqlServer();
    // Fixes the driver so that the result does not depend on the one installed: with FreeTDS, a
    // relative ConfianzaTLS is refused when the certificate is checked. The previous driver is put
    // back at the end.
    setControladorOdbcSqlServer("FreeTDS");
    BaseDePrueba base;
    QVERIFY(base.ok());
    // Names ending in .invalid are reserved and never resolve, so even an attempted link could not
    // reach a real server.
    QVERIFY(!prepararEstadisticas(base, "[Remoto]\nServidor=remoto.example.invalid\n"
                                        "ServidorAlternativo=alterno.example.invalid\n"
                                        "Base=ESTAD\nUsuario=est\nClave=Def4ult-pw\nConfianzaTLS=autoridades.pem\n")
                 .isEmpty());
    EjecutaSentenciaParametros(gDB3(), "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('GRPASS', 'DATOS', 'Cl4ro-remoto')",
                               {});
    vaciarLog();
    // Collects the notices the program would show, to be counted and searched below.
    platform::ScopedScript aviso;

    QString srv, db, us, cl, tpv, puerto;
    QVERIFY(!ConexionBaseRemota(srv, db, us, cl, tpv, puerto, true));
    // The second call passes its own server and password, so the refusal is also checked for
    // values that do not come from the settings.
    srv = "remoto.example.invalid";
    cl = "Dad4-pw";
    QVERIFY(!ConexionBaseRemota(srv, db, us, cl, tpv, puerto, true));
    QVERIFY(!gDB2().gOpenFlag);
    QVERIFY(gServidorRemoto.isEmpty());

    const QString nuevo = leerLog();
    // The first call is refused twice, for Servidor and for ServidorAlternativo, and the second
    // once for the given server: 2 + 1 = 3, with one notice for each.
    QCOMPARE(nuevo.count("Revise [Remoto] Cifrado, ValidarCertificado y ConfianzaTLS"), 3);  // main, alternate, given
    const QList<platform::ShownItem> avisos = aviso->ofKind("notice");
    QCOMPARE(avisos.size(), 3);
    QVERIFY2(avisos.first().text.contains("autoridades.pem") && avisos.first().text.contains("[Remoto]"),
             qPrintable(avisos.first().text));
    // One fragment for each place a password came from: the settings row, the installation file
    // and the argument. Neither the log nor a notice may contain any of them.
    for (const char* secreto : {"Cl4ro", "Def4ult", "Dad4"}) {
        QVERIFY2(!nuevo.contains(secreto), secreto);
        for (const platform::ShownItem& a : avisos)
            QVERIFY2(!a.text.contains(secreto), secreto);
    }
    // Decoding the stored value gives back the clear password, so the refusal of the link did not
    // cost the setting its contents.
    QCOMPARE(LibFunciones::DecodificarClave(CfgQZ("grpass")), QStringLiteral("Cl4ro-remoto"));
    LiberarGDB3();
    LiberarGDB2();
    InstalacionConfig::EstablecerArchivo(QString());
    setControladorOdbcSqlServer(anterior);
}

QTEST_GUILESS_MAIN(TstEstadisticas)
#include "tst_estadisticas.moc"

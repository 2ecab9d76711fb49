// Every link to a SQL Server follows the installation's encryption: against a stand-in
// server on 127.0.0.1 that answers "encryption not supported", no link sends its login with
// the default settings; with Cifrado=no the same link does (the stand-in sees logins).
// Against a stand-in that encrypts with a certificate of its own, the default (encryption
// unchecked) hands it the login; with the certificate checked it gets it only when the
// certificate comes from an authority trusted and names the server.
#include "data/Conexion.h"
#include "data/DB_Dll.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModBases.h"
#include "startup/ModEstadisticas.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "support/ServidorPadronFalso.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TstEnlacesCifrados : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void ningunEnlaceEnClaro_data();
    void ningunEnlaceEnClaro();
    void certificadoVerificado_data();
    void certificadoVerificado();
    void cifradoApagadoTrasElLogin_data();
    void cifradoApagadoTrasElLogin();
    void confianzaQueOtrosPuedenCambiar();

private:
    // Starts the stand-in; false when it does not answer with its port.
    bool iniciarServidor();
    // Starts `p` as a stand-in that encrypts with `certificado` and answers its port ("" on
    // failure); `modo` "--apagado" answers "ENCRYPT_OFF" and goes on in the clear after the login.
    QString iniciarServidorTls(QProcess& p, const QString& certificado, const QString& modo = QStringLiteral("--tls"),
                               int conexiones = 1);
    // The main link's installation with `ajustes` in [BaseDeDatos], applied, and gDB set to
    // open the server with its login.
    DB_Dll& prepararPrincipal(const QString& servidor, const QByteArray& ajustes);
    // This process's FreeTDS configuration file, when one is left in the private temporary folder.
    QStringList configuracionesFreeTds() const;
    QStringList conexionesVistas();
    void escribirInstalacion(const QByteArray& baseDeDatos, const QByteArray& remoto = QByteArray());

    QTemporaryDir dir_;
    std::unique_ptr<PkiDePrueba> pki_;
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
    QVERIFY(QDir().mkpath(dir_.filePath("pki")));
    pki_ = std::make_unique<PkiDePrueba>(dir_.filePath("pki"));
    QVERIFY(pki_->ok);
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

DB_Dll& TstEnlacesCifrados::prepararPrincipal(const QString& servidor, const QByteArray& ajustes)
{
    escribirInstalacion(ajustes);
    InstalacionConfig::EstablecerArchivo(instalacion_);
    InstalacionConfig::Aplicar();
    DB_Dll& db = gDB();
    db.gServidor = servidor;
    db.gDBName = QStringLiteral("EMPRESA");
    db.gUsuario = InstalacionConfig::UsuarioBase();
    db.gUserPassWord = InstalacionConfig::ClaveBase();
    return db;
}

QStringList TstEnlacesCifrados::configuracionesFreeTds() const
{
    return QDir(LibSistema::CarpetaTemporal())
        .entryList({QStringLiteral("freetds-enlaces-%1.conf").arg(QCoreApplication::applicationPid())}, QDir::Files);
}

QString TstEnlacesCifrados::iniciarServidorTls(QProcess& p, const QString& certificado, const QString& modo,
                                               int conexiones)
{
    p.setProgram(QStringLiteral("/usr/bin/python3"));
    p.setArguments({qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/tests/support/servidor_tds_sin_cifrado.py"),
                    registro_, QStringLiteral("120"), QString::number(conexiones), modo, certificado, pki_->servidorClave});
    p.start();
    if (!p.waitForStarted(5000) || !p.waitForReadyRead(10000))
        return QString();
    const QString puerto = QString::fromLatin1(p.readLine()).trimmed();
    return puerto.toInt() > 0 ? puerto : QString();
}

void TstEnlacesCifrados::cleanup()
{
    QFile::remove(registro_);
    InstalacionConfig::EstablecerArchivo(QString());
    setPoliticaCifradoSqlServer({});
    LiberarGDB();
    LiberarGDB2();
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

void TstEnlacesCifrados::escribirInstalacion(const QByteArray& baseDeDatos, const QByteArray& remoto)
{
    QFile f(instalacion_);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[BaseDeDatos]\nUsuario=sa_inst\nClave=inst_pw\n" + baseDeDatos + "[Estadisticas]\nBase=ESTAD\nUsuario=est\nClave=est_pw\n"
            + "[Remoto]\n" + remoto);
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

void TstEnlacesCifrados::certificadoVerificado_data()
{
    QTest::addColumn<QString>("enlace");        // "principal" or "remoto"
    QTest::addColumn<QString>("certificado");   // the stand-in's: "autofirmado", "autoridad", "otro-nombre"
    QTest::addColumn<QByteArray>("ajustes");    // the link's encryption keys; "@" stands for the PKI's folder
    QTest::addColumn<bool>("login");            // whether the stand-in may read a login
    QTest::addColumn<QString>("rechazo");       // what the refusal of the certificate says (main link)
    QTest::newRow("principal por omision: cifrado sin verificar")
        << "principal" << "autofirmado" << QByteArray() << true << "";
    QTest::newRow("principal verificando con las autoridades del sistema")
        << "principal" << "autofirmado" << QByteArray("ValidarCertificado=si\n") << false << "self-signed certificate";
    QTest::newRow("principal verificando con otra autoridad")
        << "principal" << "autoridad" << QByteArray("ValidarCertificado=si\nConfianzaTLS=@/otra-confianza.pem\n") << false
        << "unable to get local issuer certificate";
    QTest::newRow("principal verificando con su autoridad")
        << "principal" << "autoridad" << QByteArray("ValidarCertificado=si\nConfianzaTLS=@/confianza.pem\n") << true << "";
    QTest::newRow("principal verificando con el mismo certificado autofirmado")
        << "principal" << "autofirmado"
        << QByteArray("ValidarCertificado=si\nConfianzaTLS=@/servidor-autofirmado.crt\n") << true << "";
    QTest::newRow("principal verificando un certificado de otro nombre")
        << "principal" << "otro-nombre" << QByteArray("ValidarCertificado=si\nConfianzaTLS=@/confianza.pem\n") << false
        << "IP address mismatch";
    QTest::newRow("remoto por omision: verificado") << "remoto" << "autofirmado" << QByteArray() << false << "";
    QTest::newRow("remoto verificando con su autoridad")
        << "remoto" << "autoridad" << QByteArray("ConfianzaTLS=@/confianza.pem\n") << true << "";
}

void TstEnlacesCifrados::certificadoVerificado()
{
    QFETCH(QString, enlace);
    QFETCH(QString, certificado);
    QFETCH(QByteArray, ajustes);
    QFETCH(bool, login);
    QFETCH(QString, rechazo);
    ajustes.replace('@', QFile::encodeName(QDir(pki_->carpeta).absolutePath()));
    const QString cert = certificado == u"autofirmado" ? pki_->servidorAutofirmado
                         : certificado == u"autoridad" ? pki_->servidorCertificado
                                                       : pki_->servidorOtroNombre;
    // A refused certificate is looked at once more, without a login, to say why.
    QProcess tls;
    const QString puerto = iniciarServidorTls(tls, cert, QStringLiteral("--tls"), login ? 1 : 2);
    QVERIFY(!puerto.isEmpty());
    const QString servidor = QStringLiteral("127.0.0.1,") + puerto;
    if (enlace == u"principal") {
        DB_Dll& db = prepararPrincipal(servidor, ajustes);
        db.OpenServerADODB(false, 3, QString(), false, false);
        if (!rechazo.isEmpty()) {
            // Its own message, naming the server, the setting and what the check found.
            QVERIFY(db.gCnn->Errors.Count() > 0);
            const ErrorADO e = db.gCnn->Errors.Item(0);
            QCOMPARE(e.NativeError, Nativo::CertificateRefused);
            QVERIFY2(e.Description.contains(QStringLiteral("El servidor %1 presento un certificado").arg(servidor))
                         && e.Description.contains(QStringLiteral("ValidarCertificado=si"))
                         && e.Description.contains(rechazo),
                     qPrintable(e.Description));
        }
    } else {
        escribirInstalacion(QByteArray(), ajustes);
        InstalacionConfig::EstablecerArchivo(instalacion_);
        InstalacionConfig::Aplicar();
        QString srv = servidor, base = QStringLiteral("ESTAD"), us = QStringLiteral("est"), cl = QStringLiteral("est_pw"),
                tpv, p;
        QVERIFY(!ConexionBaseRemota(srv, base, us, cl, tpv, p, true));
    }
    // The stand-in ends after its one connection.
    QVERIFY(tls.waitForFinished(30000));
    const QStringList vistas = conexionesVistas();
    const QStringList esperadas = login ? QStringList{QStringLiteral("login")}
                                        : QStringList{QStringLiteral("sin-login"), QStringLiteral("sin-login")};
    QCOMPARE(vistas, esperadas);
    // The configuration FreeTDS read while it connected is gone.
    QCOMPARE(configuracionesFreeTds(), QStringList{});
}

// A server (or a relay rewriting one byte of its answer) that says "ENCRYPT_OFF" to a link
// that asks for encryption gets the login under TLS, and the driver would go on in the
// clear: the program asks the server at once whether the link is encrypted and, told it is
// not, closes it before sending anything of its own, with a message naming the server.
void TstEnlacesCifrados::cifradoApagadoTrasElLogin_data()
{
    QTest::addColumn<QByteArray>("ajustes");
    QTest::newRow("cifrado por omision") << QByteArray();
    QTest::newRow("certificado verificado")
        << QByteArray("ValidarCertificado=si\nConfianzaTLS=@/servidor-autofirmado.crt\n");
}

void TstEnlacesCifrados::cifradoApagadoTrasElLogin()
{
    QFETCH(QByteArray, ajustes);
    ajustes.replace('@', QFile::encodeName(QDir(pki_->carpeta).absolutePath()));
    QProcess apagado;
    const QString puerto = iniciarServidorTls(apagado, pki_->servidorAutofirmado, QStringLiteral("--apagado"));
    QVERIFY(!puerto.isEmpty());
    const QString servidor = QStringLiteral("127.0.0.1,") + puerto;
    DB_Dll& db = prepararPrincipal(servidor, ajustes);
    platform::ScopedScript guion;
    guion->push(platform::vbNo);  // "Desea Intentarlo Nuevamente???"
    db.OpenServerADODB(false, 3, QString(), false, true);
    QVERIFY(!db.gOpenFlag);
    const auto dicho = guion->ofKind(QStringLiteral("message"));
    QCOMPARE(dicho.size(), 1);
    QVERIFY2(dicho.first().text.contains(QStringLiteral("El enlace con el servidor %1 no quedo cifrado").arg(servidor))
                 && dicho.first().text.contains(QStringLiteral("Force Encryption"))
                 && !dicho.first().text.contains(QStringLiteral("Verifique el Usuario")),
             qPrintable(dicho.first().text));
    QVERIFY(apagado.waitForFinished(30000));
    // After the login nothing of the program's went in the clear: only the question, and
    // before it what the ODBC driver and Qt's driver send while they connect (the server's
    // types, the quoting rule).
    const QStringList vistas = conexionesVistas();
    QCOMPARE(vistas.value(0), QStringLiteral("login"));
    const QStringList claros = vistas.mid(1);
    QVERIFY2(!claros.isEmpty() && claros.last().contains(QStringLiteral("encrypt_option")), qPrintable(vistas.join(u'\n')));
    for (const QString& c : claros.mid(0, claros.size() - 1))
        QVERIFY2(c.startsWith(QStringLiteral("claro sp_datatype_info")) || c.endsWith(QStringLiteral("SET QUOTED_IDENTIFIER ON")),
                 qPrintable(vistas.join(u'\n')));
    QCOMPARE(configuracionesFreeTds(), QStringList{});
}

// The authorities' file is trusted only as its owner (the user or root) left it: one that
// others may change is refused with a message naming it, and no link is opened with it.
// A configuration file left by a run that was killed goes with the next run's first link.
void TstEnlacesCifrados::confianzaQueOtrosPuedenCambiar()
{
    const QString carpeta = QDir(pki_->carpeta).absolutePath();
    const QString abierta = carpeta + QStringLiteral("/abierta.pem");
    QFile::remove(abierta);
    QVERIFY(QFile::copy(carpeta + QStringLiteral("/servidor-autofirmado.crt"), abierta));
    QCOMPARE(::chmod(QFile::encodeName(abierta).constData(), 0666), 0);
    QString motivo;
    QVERIFY(!AtributosCifrado(QStringLiteral("FreeTDS"), true, true, &motivo, abierta));
    QVERIFY2(motivo.contains(abierta) && motivo.contains(QStringLiteral("no poder ser modificado por otros")),
             qPrintable(motivo));
    QCOMPARE(::chmod(QFile::encodeName(abierta).constData(), 0644), 0);
    QVERIFY(AtributosCifrado(QStringLiteral("FreeTDS"), true, true, &motivo, abierta));

    // A killed run's file (its process gone) is removed; this process's own is not kept either.
    QProcess ido;
    ido.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    QVERIFY(ido.waitForFinished(5000));
    const QString muerto = LibSistema::CarpetaTemporal()
                           + QStringLiteral("freetds-enlaces-%1.conf").arg(QString::fromLatin1(ido.readAll()).trimmed());
    {
        QFile f(muerto);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[KT_x]\n\thost = 127.0.0.1\n");
    }
    DB_Dll& db = prepararPrincipal(QStringLiteral("127.0.0.1,") + puerto_,
                                   QByteArray("ValidarCertificado=si\nConfianzaTLS=") + QFile::encodeName(abierta) + "\n");
    db.OpenServerADODB(false, 3, QString(), false, false);
    QVERIFY(!db.gOpenFlag);
    QCOMPARE(configuracionesFreeTds(), QStringList{});
    QVERIFY(!QFile::exists(muerto));
}

QTEST_GUILESS_MAIN(TstEnlacesCifrados)
#include "tst_enlacescifrados.moc"

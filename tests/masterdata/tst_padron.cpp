// Taxpayer lookup against a loopback stand-in of the login and registry services: ticket
// reuse and renewal, the kept-ticket file, the registry's data and VAT table, unknown ids,
// refused peers and addresses, file checks, and the CUITs as sent.
#include "data/DB_Dll.h"
#include "masterdata/ModCuitAFIP.h"
#include "platform/taxws/WSAA.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"
#include "startup/InstalacionConfig.h"
#include "support/BaseDePrueba.h"
#include "support/ServidorPadronFalso.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <sys/stat.h>

namespace {
// A company in the general regime. Tax 30 is the one that makes it VAT condition 1. The apostrophe
// and the &amp; entity have to come out as O'NEIL & CIA S.A.
const char* const kEmpresa =
    "<datosGenerales><domicilioFiscal><codPostal>1425</codPostal><descripcionProvincia>CIUDAD AUTONOMA BUENOS AIRES"
    "</descripcionProvincia><direccion>AV SANTA FE 1234 Piso:3</direccion><idProvincia>0</idProvincia>"
    "<localidad>CAPITAL FEDERAL</localidad><tipoDomicilio>FISCAL</tipoDomicilio></domicilioFiscal>"
    "<estadoClave>ACTIVO</estadoClave><idPersona>30712345671</idPersona><razonSocial>O'NEIL &amp; CIA S.A."
    "</razonSocial><tipoPersona>JURIDICA</tipoPersona></datosGenerales><datosRegimenGeneral><impuesto>"
    "<descripcionImpuesto>GANANCIAS SOCIEDADES</descripcionImpuesto><idImpuesto>10</idImpuesto></impuesto>"
    "<impuesto><descripcionImpuesto>IVA</descripcionImpuesto><idImpuesto>30</idImpuesto></impuesto>"
    "</datosRegimenGeneral>";
// A person has no razonSocial, so the name is built from apellido and nombre. The error about the
// general regime comes together with valid data and must not turn the answer into a failure.
const char* const kMonotributo =
    "<datosGenerales><apellido>PEREZ</apellido><domicilioFiscal><codPostal>5000</codPostal>"
    "<descripcionProvincia>CORDOBA</descripcionProvincia><direccion>SAN MARTIN 55</direccion><idProvincia>3"
    "</idProvincia><localidad>CORDOBA</localidad></domicilioFiscal><idPersona>20123456786</idPersona>"
    "<nombre>JUAN CARLOS</nombre><tipoPersona>FISICA</tipoPersona></datosGenerales><datosMonotributo>"
    "<categoriaMonotributo><descripcionCategoria>A LOCACIONES</descripcionCategoria><idCategoria>1</idCategoria>"
    "</categoriaMonotributo></datosMonotributo><errorRegimenGeneral><error>El contribuyente no esta inscripto en "
    "el regimen general</error></errorRegimenGeneral>";
// An error block beside the data, carrying names of its own that must not be taken.
const char* const kNoInscripto =
    "<datosGenerales><apellido>GOMEZ</apellido><domicilioFiscal><codPostal>8300</codPostal>"
    "<descripcionProvincia>NEUQUEN</descripcionProvincia><direccion>ROCA 10</direccion><localidad>NEUQUEN"
    "</localidad></domicilioFiscal><nombre>ANA</nombre></datosGenerales><errorConstancia><apellido>OTRO"
    "</apellido><error>Ha ocurrido un error</error><nombre>NOMBRE</nombre></errorConstancia>"
    "<errorMonotributo><error>No adherido</error></errorMonotributo>";
// Tax 32 without tax 30 gives VAT condition 4. The name comes before the address here, the reverse
// of kEmpresa, so the reader cannot depend on the order of the elements.
const char* const kExento =
    "<datosGenerales><razonSocial>FUNDACION EJEMPLO</razonSocial><domicilioFiscal><codPostal>2000</codPostal>"
    "<descripcionProvincia>SANTA FE</descripcionProvincia><direccion>CORDOBA 900</direccion><localidad>ROSARIO"
    "</localidad></domicilioFiscal></datosGenerales><datosRegimenGeneral><impuesto><idImpuesto>32</idImpuesto>"
    "</impuesto></datosRegimenGeneral>";

// The VAT condition starts at 9, a value that none of the registry rows expects. Finding 9 after a
// call shows that the lookup did not touch it.
struct Salida {
    QString denominacion, direccion, localidad, cp, provincia, condIva = QStringLiteral("9");
};

// Wraps the long call with its output arguments. Each call starts from a new Salida, so nothing
// from an earlier lookup can pass for a result.
Salida consultar(const QString& cuit)
{
    Salida s;
    consultaPadronContribuyentesAFIP(cuit, s.denominacion, QStringLiteral("1"), QString(), s.direccion, s.localidad,
                                     s.cp, s.provincia, s.condIva);
    return s;
}
}  // namespace

// One server, one set of certificates and one database serve the whole class. Counters and kept
// tickets therefore carry over from test to test, and each test compares differences or drops the
// tickets first.
class TstPadron : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<BaseDePrueba> base_;
    // Declared before the server that is built from it. Members are destroyed in reverse order, so
    // the certificates outlive the server.
    std::unique_ptr<PkiDePrueba> pki_;
    std::unique_ptr<ServidorPadronFalso> srv_;
    // The good settings, filled once and not changed afterwards. Tests alter a copy of them
    // through escribirInstalacion.
    QMap<QString, QString> ajustes_;

    // Writes the good settings with the given changes laid over them. A change lasts until the
    // next init(), which writes the file again without any.
    void escribirInstalacion(const QMap<QString, QString>& cambios = {})
    {
        QMap<QString, QString> a = ajustes_;
        for (auto it = cambios.begin(); it != cambios.end(); ++it)
            a.insert(it.key(), it.value());
        QVERIFY(EscribirInstalacionPadron(dir_.filePath(QStringLiteral("instalacion.ini")), a));
    }
    // Both copies have to go. With only the memory cleared, the next lookup would read the ticket
    // back from the file and not log in.
    void olvidarTickets()
    {
        WSAA::OlvidarTicketsEnMemoria();
        QFile::remove(WSAA::ArchivoTickets());
    }

private slots:
    // The steps build on each other: the environment before the rest, the certificates before the
    // server that presents them, and the server before the settings that hold its addresses.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(PrepararEntornoPadron(dir_.path()));
        pki_ = std::make_unique<PkiDePrueba>(dir_.filePath(QStringLiteral("certs")));
        QVERIFY(pki_->ok);
        srv_ = std::make_unique<ServidorPadronFalso>(*pki_);
        QVERIFY(srv_->ok());
        srv_->agregarPersona(QStringLiteral("30712345671"), QLatin1String(kEmpresa));
        srv_->agregarPersona(QStringLiteral("20123456786"), QLatin1String(kMonotributo));
        srv_->agregarPersona(QStringLiteral("27111111113"), QLatin1String(kNoInscripto));
        srv_->agregarPersona(QStringLiteral("30522222224"), QLatin1String(kExento));
        // Taken once the server is up, since the settings are built from the running server and
        // the certificates.
        ajustes_ = AjustesPadron(*srv_, *pki_);
        base_ = std::make_unique<BaseDePrueba>(true);
        QVERIFY(base_->ok());
        // A second connection to the same database file. The engine and the file name are set on
        // the object first, because the open call does not receive them.
        DB_Dll& qz = gDB3();
        qz.gServidor = QStringLiteral("sqlite");
        qz.gDBName = base_->archivo();
        qz.OpenServerADODB(false, 3, QString(), false, false);
        QVERIFY(qz.gOpenFlag);
    }
    // Undoes what a test may have left behind: changed settings, short-lived tickets (43200
    // seconds are 12 hours) and the refusal to log in again. Kept tickets are not dropped, so
    // tests that count logins do that themselves.
    void init()
    {
        escribirInstalacion();
        srv_->ticketSegundos(43200);
        srv_->rechazarYaAutenticado(false);
    }
    // The server notes whatever it finds wrong in the requests. Reading the list after each test
    // ties a malformed request to the test that sent it, even if its answer looked right.
    void cleanup()
    {
        QVERIFY2(srv_->problemas().isEmpty(), qPrintable(srv_->problemas().join(QLatin1String("; "))));
    }
    void cleanupTestCase()
    {
        // The server stops first. The second connection is released before the database it has
        // open goes away, and the settings path is cleared last because it points into the
        // temporary folder.
        srv_.reset();
        LiberarGDB3();
        base_.reset();
        InstalacionConfig::EstablecerArchivo(QString());
    }

    // One login serves every row of a run and the next run; the kept file is private and
    // holds neither token nor sign in the clear.
    void unLoginParaVariasConsultas()
    {
        olvidarTickets();
        platform::ScopedScript script;
        // The server counts from its start, so only the difference from here on belongs to this
        // test.
        const int logins = srv_->logins(), consultas = srv_->consultas();
        QCOMPARE(consultar(QStringLiteral("30712345671")).denominacion, QStringLiteral("O'NEIL & CIA S.A."));
        QCOMPARE(consultar(QStringLiteral("20123456786")).denominacion, QStringLiteral("PEREZ JUAN CARLOS"));
        // Two different CUITs and a single login: the ticket belongs to the service, not to the
        // person looked up.
        QCOMPARE(srv_->logins() - logins, 1);
        QCOMPARE(srv_->consultas() - consultas, 2);

        const QString archivo = WSAA::ArchivoTickets();
        QVERIFY(QFile::exists(archivo));
        // Qt reports the current user's rights besides the owner's. Those are masked out, and what
        // is left has to be read and write for the owner and nothing for group or others.
        QCOMPARE(QFile(archivo).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray contenido = f.readAll();
        QVERIFY(!contenido.contains("TOKENSECRETO"));
        QVERIFY(!contenido.contains("SIGNSECRETO"));
        // The fixed marks above are not enough on their own, so every token the server has issued
        // is searched for as well.
        for (const QString& t : srv_->tokensEmitidos())
            QVERIFY(!contenido.contains(t.toUtf8()));

        // A new run reads the kept ticket instead of asking again.
        WSAA::OlvidarTicketsEnMemoria();
        // Only the memory was cleared. The login count stays at 1, so the ticket must have come
        // from the file.
        QCOMPARE(consultar(QStringLiteral("30522222224")).denominacion, QStringLiteral("FUNDACION EJEMPLO"));
        QCOMPARE(srv_->logins() - logins, 1);
        QVERIFY(script->shown.isEmpty());
    }

    void renovacionAlVencer()
    {
        olvidarTickets();
        platform::ScopedScript script;
        srv_->ticketSegundos(WSAA::kMargenSegundos / 2);  // already inside the renewal margin
        const int logins = srv_->logins();
        QVERIFY(!consultar(QStringLiteral("30712345671")).denominacion.isEmpty());
        QVERIFY(!consultar(QStringLiteral("30712345671")).denominacion.isEmpty());
        // A ticket that lives for half the margin is due for renewal as soon as it arrives, so
        // each of the two lookups logs in.
        QCOMPARE(srv_->logins() - logins, 2);
        srv_->ticketSegundos(43200);
        QVERIFY(!consultar(QStringLiteral("30712345671")).denominacion.isEmpty());
        QVERIFY(!consultar(QStringLiteral("30712345671")).denominacion.isEmpty());
        // The third lookup still finds a short ticket and logs in once more. The one it gets lasts
        // 12 hours and serves the fourth, so the total is 3 and not 4.
        QCOMPARE(srv_->logins() - logins, 3);
        QVERIFY(script->shown.isEmpty());
    }

    void datosDelPadron_data()
    {
        QTest::addColumn<QString>("cuit");
        QTest::addColumn<QStringList>("esperado");  // name, address, locality, postal code, province, VAT
        QTest::newRow("empresa con IVA") << "30712345671"
                                         << QStringList{"O'NEIL & CIA S.A.", "AV SANTA FE 1234 Piso:3", "CAPITAL FEDERAL",
                                                        "1425", "CIUDAD AUTONOMA BUENOS AIRES", "1"};
        // The monotributo block gives condition 5, even with the general regime reported as an
        // error.
        QTest::newRow("persona monotributo") << "20123456786"
                                             << QStringList{"PEREZ JUAN CARLOS", "SAN MARTIN 55", "CORDOBA", "5000",
                                                            "CORDOBA", "5"};
        // GOMEZ ANA and not OTRO or NOMBRE: the name is read from the general data and not from
        // the error block. With neither a regime nor a monotributo block the condition is 2.
        QTest::newRow("no inscripta, bloques de error") << "27111111113"
                                                        << QStringList{"GOMEZ ANA", "ROCA 10", "NEUQUEN", "8300",
                                                                       "NEUQUEN", "2"};
        QTest::newRow("exenta") << "30522222224"
                                << QStringList{"FUNDACION EJEMPLO", "CORDOBA 900", "ROSARIO", "2000", "SANTA FE", "4"};
    }
    void datosDelPadron()
    {
        // The tickets are not dropped here, so the rows can share one login. Only the data
        // returned is of interest.
        QFETCH(QString, cuit);
        QFETCH(QStringList, esperado);
        platform::ScopedScript script;
        const Salida s = consultar(cuit);
        QCOMPARE((QStringList{s.denominacion, s.direccion, s.localidad, s.cp, s.provincia, s.condIva}), esperado);
        QVERIFY(script->shown.isEmpty());
    }

    void condicionIva_data()
    {
        // The VAT answer decides first, in upper or lower case. AC and S give 1 and EX gives 4.
        // Only N and NI go on to look at the monotributo answer.
        QTest::addColumn<QString>("impIva");
        QTest::addColumn<QString>("monotributo");
        QTest::addColumn<QString>("codigo");
        QTest::newRow("ac minuscula") << "ac" << "N" << "1";
        QTest::newRow("S") << "S" << "" << "1";
        // For NI, a missing monotributo answer counts like S and gives 5. It takes an explicit N
        // or NI there to reach 2.
        QTest::newRow("NI sin monotributo informado") << "NI" << "" << "5";
        QTest::newRow("NI monotributo S") << "NI" << "S" << "5";
        QTest::newRow("N con n") << "N" << "n" << "2";
        QTest::newRow("NI con NI") << "NI" << "ni" << "2";
        // Exempt wins over the monotributo answer: S beside it still gives 4.
        QTest::newRow("EX") << "ex" << "S" << "4";
        // An empty or unknown VAT answer falls back to 1, not to 2.
        QTest::newRow("vacio") << "" << "N" << "1";
        QTest::newRow("otro") << "XX" << "N" << "1";
    }
    void condicionIva()
    {
        QFETCH(QString, impIva);
        QFETCH(QString, monotributo);
        QFETCH(QString, codigo);
        QCOMPARE(CondicionIvaPadron(impIva, monotributo), codigo);
    }

    void cuitDesconocido()
    {
        platform::ScopedScript script;
        const int consultas = srv_->consultas();
        const Salida s = consultar(QStringLiteral("20000000001"));
        // The number has eleven digits, so it is sent. An id the registry does not know is an
        // ordinary empty answer, without a message.
        QCOMPARE(srv_->consultas() - consultas, 1);
        QVERIFY(s.denominacion.isEmpty() && s.direccion.isEmpty() && s.localidad.isEmpty() && s.cp.isEmpty()
                && s.provincia.isEmpty());
        QVERIFY(script->shown.isEmpty());
    }

    // Both CUITs reach the registry without "-", blanks and "/"; points stay, and a
    // CUIT that is then not eleven digits is not sent.
    void cuitsEnviados_data()
    {
        QTest::addColumn<QString>("cuit");
        QTest::addColumn<QString>("cuitSistemas");
        // An empty id marks a row in which nothing should reach the registry.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("representada");
        // Without CuitSistemas the CUIT on whose behalf the query is made comes from the
        // installation's settings: 20999999991.
        QTest::newRow("guiones, respaldo de instalacion") << "20-12345678-6" << "" << "20123456786" << "20999999991";
        QTest::newRow("blancos y barras, CuitSistemas") << " 20 12345678/6 " << " 30-71234567/1 " << "20123456786"
                                                        << "30712345671";
        // With its points the text has 13 characters, so it fails the eleven-digit test and is not
        // sent.
        QTest::newRow("puntos no se quitan") << "20.12345678.6" << "" << "" << "";
    }
    void cuitsEnviados()
    {
        QFETCH(QString, cuit);
        QFETCH(QString, cuitSistemas);
        QFETCH(QString, id);
        QFETCH(QString, representada);
        // A single blank stands for "not set", because the setting is written in every row and
        // would otherwise keep the value of the row before.
        QVERIFY(GrabaCfgQZ(QStringLiteral("CuitSistemas"), cuitSistemas.isEmpty() ? QStringLiteral(" ") : cuitSistemas,
                           QString(), false, QStringLiteral("DATOS"), false));
        platform::ScopedScript script;
        const int consultas = srv_->consultas();
        const Salida s = consultar(cuit);
        if (id.isEmpty()) {
            QCOMPARE(srv_->consultas(), consultas);
            QVERIFY(s.denominacion.isEmpty());
        } else {
            QCOMPARE(srv_->consultas() - consultas, 1);
            // The server keeps the ids as it received them, so the last one shows what was really
            // sent and not just that a person was found.
            QCOMPARE(srv_->idsConsultados().last(), id);
            QCOMPARE(srv_->cuitsRepresentadas().last(), representada);
            QCOMPARE(s.denominacion, QStringLiteral("PEREZ JUAN CARLOS"));
        }
        QVERIFY(script->shown.isEmpty());
        // The setting lives in the shared database and init() does not restore it. Left in place,
        // it would be used as the represented CUIT in the tests that follow.
        QVERIFY(GrabaCfgQZ(QStringLiteral("CuitSistemas"), QStringLiteral(" "), QString(), false,
                           QStringLiteral("DATOS"), false));
    }

    // The service refuses a second ticket; with none kept the error goes to the treatment.
    void yaAutenticadoSinTicketGuardado()
    {
        olvidarTickets();
        srv_->rechazarYaAutenticado(true);
        platform::ScopedScript script;
        // The error message offers a choice. Abort ends the lookup; Retry would only meet the same
        // refusal.
        script->push(int(platform::vbAbort));
        const int consultas = srv_->consultas();
        const Salida s = consultar(QStringLiteral("30712345671"));
        QVERIFY(s.denominacion.isEmpty());
        // Still the starting value, so the failed lookup wrote no VAT condition. Without a ticket
        // the registry is not asked either.
        QCOMPARE(s.condIva, QStringLiteral("9"));
        QCOMPARE(srv_->consultas(), consultas);
        const auto mensajes = script->ofKind(QStringLiteral("message"));
        QCOMPARE(mensajes.size(), 1);
        QVERIFY(mensajes[0].text.contains(QLatin1String("TA valido")));
        QVERIFY(mensajes[0].title.contains(QLatin1String("consultaPadronContribuyentesAFIP")));
        // 18 is vbCritical (16) plus vbAbortRetryIgnore (2), the kind of message that the pushed
        // Abort answers.
        QCOMPARE(mensajes[0].style, 18);
    }

    // Refused near the end of a kept ticket's life: the kept ticket is still the valid one.
    void yaAutenticadoConTicketGuardado()
    {
        olvidarTickets();
        // The ticket is already inside the renewal margin when it arrives but has not expired. The
        // second lookup therefore tries to renew it.
        srv_->ticketSegundos(WSAA::kMargenSegundos / 2);
        platform::ScopedScript script;
        const int logins = srv_->logins();
        QVERIFY(!consultar(QStringLiteral("30712345671")).denominacion.isEmpty());
        srv_->rechazarYaAutenticado(true);
        QCOMPARE(consultar(QStringLiteral("20123456786")).denominacion, QStringLiteral("PEREZ JUAN CARLOS"));
        // The refused attempt counts as a login too. The data still arrives because the client
        // goes back to the ticket it kept.
        QCOMPARE(srv_->logins() - logins, 2);
        QVERIFY(script->shown.isEmpty());
    }

    // Peers and addresses the client refuses: no request reaches the services.
    void pareRechazado_data()
    {
        // The second column is mostly a mark and not the value written: the test turns "otra",
        // "http" and "tls10" into real settings and "redirigir" into a switch on the server. The
        // third is a piece of the expected message.
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("servidor de otra autoridad") << "ConfianzaTLS" << "otra" << "certificate";
        // In this row the kept ticket is not dropped, so no login is due. The http address still
        // has to be refused.
        QTest::newRow("acceso por http") << "DireccionAcceso" << "http" << "https";
        QTest::newRow("padron por http") << "DireccionPadron" << "http" << "https";
        QTest::newRow("redireccion") << "" << "redirigir" << "302";
        // An installation's cipher list that allows TLS 1.0 does not take the client below 1.2.
        QTest::newRow("TLS 1.0 con SECLEVEL=0") << "Cifrados" << "tls10" << "SSL";
    }
    void pareRechazado()
    {
        QFETCH(QString, clave);
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        // A kept ticket first, so that the registry address is reached in every row.
        olvidarTickets();
        QVERIFY(!consultar(QStringLiteral("30712345671")).denominacion.isEmpty());
        // With a ticket in hand the login service would not be contacted, and its certificate
        // would not be tested against the other authority.
        if (clave == QLatin1String("ConfianzaTLS"))
            olvidarTickets();
        const bool tls10 = valor == QLatin1String("tls10");
        if (tls10)
            olvidarTickets();
        // The other authority's file, a permissive cipher list, or the present value of the
        // setting, in which the next step changes only the scheme.
        QString v = valor == QLatin1String("otra") ? pki_->otraConfianza
                    : tls10                        ? QStringLiteral("DEFAULT@SECLEVEL=0")
                                                   : ajustes_.value(clave);
        if (valor == QLatin1String("http"))
            v.replace(QLatin1String("https://"), QLatin1String("http://"));
        const bool redirigir = valor == QLatin1String("redirigir");
        // The redirect is something the server does and has no setting to change, so the file
        // written by init() stays as it is.
        if (!redirigir)
            escribirInstalacion({{clave, v}});
        // Switched on only now, because the first lookup had to succeed in order to leave a
        // ticket.
        srv_->redirigirPadron(redirigir);
        srv_->soloTls10(tls10);
        platform::ScopedScript script;
        script->push(int(platform::vbAbort));
        const int logins = srv_->logins(), consultas = srv_->consultas();
        const Salida s = consultar(QStringLiteral("30712345671"));
        // Switched off before the first check. A failing check leaves the function at once, and
        // init() does not reset these two.
        srv_->redirigirPadron(false);
        srv_->soloTls10(false);
        QVERIFY(s.denominacion.isEmpty());
        // For the TLS rows this means that the handshake failed before any request could be
        // counted.
        QCOMPARE(srv_->logins(), logins);
        // A redirect is answered once and not followed.
        QCOMPARE(srv_->consultas(), consultas + (redirigir ? 1 : 0));
        const auto mensajes = script->ofKind(QStringLiteral("message"));
        QCOMPARE(mensajes.size(), 1);
        QVERIFY2(mensajes[0].text.contains(texto), qPrintable(mensajes[0].text));
    }

    // Missing files give their messages in order; files others could read or change are
    // refused, naming the file. Nothing reaches the services.
    void archivos_data()
    {
        // The files to leave out, the one file to give other rights, those rights in octal, and
        // the expected message. For files with wrong rights the message column holds only the file
        // name.
        QTest::addColumn<QStringList>("faltan");
        QTest::addColumn<QString>("abierto");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("mensaje");
        const QString crt = QStringLiteral(
            "La ruta informada del certificado (.crt) es incorrecta, verifiquelo y vuelva a intentarlo");
        const QString key = QStringLiteral(
            "La ruta de la clave privada (.key) informada es incorrecta, verifiquelo y vuelva a intentarlo");
        const QString ca = QStringLiteral("La ruta informada del certificado de la autoridad certificante(.crt) es "
                                          "incorrecta, verifiquelo y vuelva a intentarlo");
        QTest::newRow("sin certificado") << QStringList{"Certificado.crt"} << "" << 0 << crt;
        QTest::newRow("sin clave") << QStringList{"CPrivada.key"} << "" << 0 << key;
        QTest::newRow("sin autoridad") << QStringList{"afip_ca_info.crt"} << "" << 0 << ca;
        // Only the first missing file is reported. This row and the next fix the order:
        // certificate, key, authority.
        QTest::newRow("sin ninguno") << QStringList{"Certificado.crt", "CPrivada.key", "afip_ca_info.crt"} << "" << 0
                                     << crt;
        QTest::newRow("clave y autoridad") << QStringList{"CPrivada.key", "afip_ca_info.crt"} << "" << 0 << key;
        QTest::newRow("clave 0644") << QStringList{} << "CPrivada.key" << 0644 << "CPrivada.key";
        // Read access for the group alone is enough to refuse the private key.
        QTest::newRow("clave 0640") << QStringList{} << "CPrivada.key" << 0640 << "CPrivada.key";
        // The certificate and the authority may be read by others, as the normal mode 0644 allows.
        // What gets them refused is that others, or the group as in 0664, can write to them.
        QTest::newRow("certificado 0666") << QStringList{} << "Certificado.crt" << 0666 << "Certificado.crt";
        QTest::newRow("autoridad 0664") << QStringList{} << "afip_ca_info.crt" << 0664 << "afip_ca_info.crt";
    }
    void archivos()
    {
        QFETCH(QStringList, faltan);
        QFETCH(QString, abierto);
        QFETCH(int, modo);
        QFETCH(QString, mensaje);
        // A folder for each row, so the shared certificates keep their rights. The trailing slash
        // is needed because the file names are appended directly.
        QTemporaryDir otra;
        const QString carpeta = otra.path() + QLatin1Char('/');
        for (const char* n : {"Certificado.crt", "CPrivada.key", "afip_ca_info.crt"}) {
            const QString nombre = QLatin1String(n);
            if (faltan.contains(nombre))
                continue;
            QVERIFY(QFile::copy(pki_->carpeta + nombre, carpeta + nombre));
            // Every file gets its mode explicitly, whatever the copy inherited: 0600 for the key
            // and 0644 for the rest. That leaves the file named in the row as the only one with
            // wrong rights.
            const int m = nombre == abierto ? modo : nombre.endsWith(QLatin1String(".key")) ? 0600 : 0644;
            QCOMPARE(::chmod(QFile::encodeName(carpeta + nombre).constData(), mode_t(m)), 0);
        }
        escribirInstalacion({{QStringLiteral("CarpetaCertificado"), carpeta}});
        // Without a ticket, a lookup that skipped the file checks would have to log in, and the
        // counters below would show it.
        olvidarTickets();
        platform::ScopedScript script;
        const int logins = srv_->logins(), consultas = srv_->consultas();
        const Salida s = consultar(QStringLiteral("30712345671"));
        QVERIFY(s.denominacion.isEmpty());
        QCOMPARE(s.condIva, QStringLiteral("9"));
        QCOMPARE(srv_->logins(), logins);
        QCOMPARE(srv_->consultas(), consultas);
        // One message even when several files are missing. It has only an OK button, so no answer
        // is pushed.
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown[0].title, QStringLiteral("Atencion"));
        QCOMPARE(script->shown[0].style, int(platform::vbOKOnly | platform::vbInformation));
        // A missing file gives a fixed text that is compared whole. For wrong rights the full path
        // has to appear in the message, so that the operator knows which file to correct.
        if (abierto.isEmpty())
            QCOMPARE(script->shown[0].text, mensaje);
        else
            QVERIFY2(script->shown[0].text.contains(carpeta + mensaje), qPrintable(script->shown[0].text));
    }

    // The voucher import's supplier creation with the registry's data.
    void proveedorConDatosDelPadron()
    {
        platform::ScopedScript script;
        MotorImportacion m;
        // The street goes in as the one from the imported file and comes back replaced by the
        // registry's. The account code is filled in by the call.
        QString cuenta, calle = QStringLiteral("CALLE DEL ARCHIVO");
        // The registry lookup does not remove points, as cuitsEnviados shows, yet the id arrives
        // as eleven digits. The import has to clean the number itself before it asks.
        QVERIFY(m.AltaProveedor(QStringLiteral("PROVEEDOR"), QStringLiteral("30.71234567-1"), cuenta, calle, true));
        QCOMPARE(srv_->idsConsultados().last(), QStringLiteral("30712345671"));
        QCOMPARE(calle, QStringLiteral("AV SANTA FE 1234 Piso:3"));
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT CALLE, LOCALIDAD, CPOSTAL, PROVINCIA FROM MA_CUENTASADIC "
                                            "WHERE CODIGO = '%1'")
                                 .arg(cuenta),
                             rs);
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.value(0).toString(), QStringLiteral("AV SANTA FE 1234 Piso:3"));
        QCOMPARE(rs.value(1).toString(), QStringLiteral("CAPITAL FEDERAL"));
        QCOMPARE(rs.value(2).toString(), QStringLiteral("1425"));
        // The province is stored as a code right-aligned in four characters, not as the
        // description the lookup returns.
        QCOMPARE(rs.value(3).toString(), QStringLiteral("   0"));
        QVERIFY(script->shown.isEmpty());
    }

    // A client that cannot start: only its message, whatever the files.
    void clientesNoDisponibles_data()
    {
        QTest::addColumn<bool>("sinAcceso");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("WSAA") << true << "No se encuentra la biblioteca WSAA.DLL o la misma no esta registrada "
                                         "correctamente, verifiquelo y vuelva a intentarlo";
        QTest::newRow("padron") << false << "No se encuentra la biblioteca ws_sr_padron.DLL o la misma no esta "
                                            "registrada correctamente, verifiquelo y vuelva a intentarlo";
    }
    void clientesNoDisponibles()
    {
        QFETCH(bool, sinAcceso);
        QFETCH(QString, mensaje);
        // Clients left by earlier lookups are dropped. With them still in place nothing would need
        // to be created and the simulated failure would not show.
        gWSAA.reset();
        gWSSrPadronA5.reset();
        // Exactly one of the two clients fails in each row, so each message can be tied to its
        // client.
        SimularClientesPadronNoDisponibles(sinAcceso, !sinAcceso);
        // The folder does not exist, so all the files are missing as well. Getting only the
        // client's message shows that the clients are checked before the files.
        escribirInstalacion({{QStringLiteral("CarpetaCertificado"), dir_.filePath(QStringLiteral("nada"))}});
        platform::ScopedScript script;
        const Salida s = consultar(QStringLiteral("30712345671"));
        // Turned off before the checks, so that a failing one does not leave the clients
        // unavailable for the next row.
        SimularClientesPadronNoDisponibles(false, false);
        QVERIFY(s.denominacion.isEmpty());
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown[0].text, mensaje);
        QCOMPARE(script->shown[0].title, QStringLiteral("AVISO AL OPERADOR"));
        QCOMPARE(script->shown[0].style, int(platform::vbOKOnly | platform::vbCritical));
    }
};

QTEST_MAIN(TstPadron)
#include "tst_padron.moc"

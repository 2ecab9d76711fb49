// The start-up on the embedded database: the application user checked (by its stored
// hash, through the installation login, or in up to three dialog attempts), the refused
// attempts audited, the start recorded; and the built program run on a demo database.
#include "data/DB_Dll.h"
#include "data/ModErrores.h"
#include "data/SentenciaParametros.h"
#include "platform/core/Log.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/PasswordHash.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModBases.h"
#include "startup/ModInicio.h"
#include "forms_support/frmAcceso.h"
#include "support/BaseDePrueba.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using platform::ScopedScript;

namespace {
// Keys are the names of the dialog's button and text boxes; boxes left out of the map are simply
// not part of the answer.
QVariantMap respuesta(const QString& usuario, const QString& clave)
{
    return {{"Aceptar", true}, {"TxtUserId", usuario}, {"TxtUserPassword", clave}};
}
QVariantMap cancelar()
{
    return {{"Aceptar", false}};
}

// Each dialog comes after a message box (the refusal before it), answered OK.
void encolar(platform::ScriptedInteraction& s, const QVariantList& formularios)
{
    for (const QVariant& f : formularios) {
        // The OK must go in before its form because the script hands out answers strictly in
        // order. Two forms give OK, form, OK, form.
        s.push(int(platform::vbOK));
        s.push(f);
    }
}

// Counts rows through the current gDB() connection, so it sees whichever database the start-up
// left open. condicion is SQL placed after WHERE and must carry its own quotes around literals.
int contar(const QString& tabla, const QString& condicion = QString())
{
    Recordset rs;
    AbrirRecordsetParametros(gDB(), QStringLiteral("SELECT COUNT(*) AS N FROM ") + tabla
                                        + (condicion.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicion),
                             {}, rs);
    return rs.value(QStringLiteral("N")).toInt();
}

// Permissions are set after the text is written and the file closed, since they decide whether the
// start-up honours the file. A failed QVERIFY returns from this helper, not from the test that
// called it.
void escribirInstalacion(const QString& ruta, const QByteArray& texto, QFileDevice::Permissions permisos)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto);
    f.close();
    QVERIFY(f.setPermissions(permisos));
}

const QFileDevice::Permissions kPrivado = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Messages scripted as usual, but the connection dialog is the real one.
class DialogoReal : public platform::ScriptedInteraction {
public:
    // An empty optional means that there is no scripted answer, so the form installed by
    // InstalarFormularioAcceso() is shown instead.
    std::optional<QVariantMap> formAnswer(const QString&, const QVariantMap&) override { return std::nullopt; }
};

// Each time a connection dialog shows, types the next login into its boxes and presses
// Conectar; with none left it presses Cancelar. A login is user, password and, when
// given, database and server.
class Tecleador : public QObject {
public:
    explicit Tecleador(QList<QStringList> logins) : logins_(std::move(logins))
    {
        // VerificaConexion() does not return while a dialog is open, so the typing is driven by a
        // timer, which the dialog's own event loop keeps firing.
        connect(&reloj_, &QTimer::timeout, this, [this] { mirar(); });
        reloj_.start(10);
    }
    QStringList usuariosAlAbrir;  // the user box as each dialog opened
    QStringList comoAbrio;        // and the platform, the port ("-" disabled) and the focused box

private:
    void mirar()
    {
        // The dialog is created inside the start-up and no pointer to it reaches the test, so it
        // is looked up among the top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* f = qobject_cast<frmAcceso*>(w);
            if (!f || !f->isVisible() || f->property("tecleado").toBool())
                continue;
            // The mark makes later ticks pass over a dialog already dealt with. The next attempt
            // opens a new form without the mark, so that one is handled in its turn.
            f->setProperty("tecleado", true);
            // Read before typing; afterwards the boxes would show the test's own input.
            usuariosAlAbrir << f->TxtUserId->text();
            comoAbrio << f->CboPlataformaDB->currentText() + u'|'
                             + (f->TxtPuerto->isEnabled() ? f->TxtPuerto->text() : QStringLiteral("-")) + u'|'
                             + (f->focusWidget() ? f->focusWidget()->objectName() : QString());
            if (logins_.isEmpty()) {
                QTest::mouseClick(f->bcCancelar, Qt::LeftButton);
                return;
            }
            const QStringList l = logins_.takeFirst();
            auto teclear = [](QLineEdit* caja, const QString& texto) {
                // Focus and real key events take the same path as a person's typing, so the form's
                // own reactions run, which setText() would partly bypass.
                caja->setFocus();
                caja->clear();
                QTest::keyClicks(caja, texto);
            };
            teclear(f->TxtUserId, l[0]);
            teclear(f->TxtUserPassword, l[1]);
            // A login has either two entries or four: with a database given, the server at index 3
            // is read as well.
            if (l.size() > 2) {
                teclear(f->TxtDbName, l[2]);
                teclear(f->TxtServidor, l[3]);
            }
            QTest::mouseClick(f->bcAceptar, Qt::LeftButton);
            // One dialog per tick: the click may have closed the form, so the window list obtained
            // above is not walked any further.
            return;
        }
    }
    QList<QStringList> logins_;
    QTimer reloj_;
};
}  // namespace

// Runs the start-up against a fresh database for every test row. Qt Test calls init() and
// cleanup() around each row, so rows cannot see one another's audit entries. The ingreso and
// errorInesperado tests script the answers, dialogoReal types into the real form, and
// programaConstruido starts the program as a separate process.
class TstAccesoInicio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ingreso_data();
    void ingreso();
    void unidadDelUsuarioAceptado();
    void otraBaseEnElDialogo();
    void dialogoReal_data();
    void dialogoReal();
    void errorInesperado_data();
    void errorInesperado();
    void programaConstruido();

private:
    void prepararUsuarios();
    // Runs the start-up; the FinPrograma code, 0 when it returned.
    int iniciar(const QString& usuarioYClave, const QString& archivo = QString());

    // Holds the files written by the tests; it outlives the single rows, so leftovers must be
    // removed before use.
    QTemporaryDir dir_;
    std::unique_ptr<BaseDePrueba> base_;
    // Path of the current row's database, kept because the command lines and the expected values
    // both need it.
    QString archivo_;
};

void TstAccesoInicio::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Set before any start-up runs, so that the per-user data and configuration folders fall
    // inside dir_ and not in the real home.
    qputenv("XDG_DATA_HOME", dir_.filePath("datos").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
    // QZERR.LOG goes to a private folder under "tmp".
    qputenv("temp", dir_.path().toUtf8());
    qputenv("tmp", dir_.path().toUtf8());
    // The dialogs that DialogoReal leaves to the widgets are the real form.
    InstalarFormularioAcceso();
}

void TstAccesoInicio::init()
{
    base_ = std::make_unique<BaseDePrueba>(true);
    QVERIFY2(base_->ok(), qPrintable(base_->error()));
    archivo_ = base_->archivo();
    // The users are written through gDB() on the new database, so this has to come after base_ is
    // created and before LiberarGDB().
    prepararUsuarios();
    LiberarGDB();
    InstalacionConfig::EstablecerArchivo(dir_.filePath("instalacion.ini"));
    // An installation file left by an earlier row would let its password in here.
    QFile::remove(dir_.filePath("instalacion.ini"));
    // The logged-in user, the password and the installation flag are globals that survive a
    // start-up; stale values could make a later comparison pass.
    gUsuarioLogeado.clear();
    gClaveUsuario.clear();
    gAccesoPorInstalacion = false;
}

void TstAccesoInicio::cleanup()
{
    // The connection is let go before base_, which owns the test database, is destroyed.
    LiberarGDB3();
    base_.reset();
    InstalacionConfig::EstablecerArchivo(QString());
}

void TstAccesoInicio::prepararUsuarios()
{
    // DEMO, AJENO, NULO and RARO share this hash. With the password known to be right, a different
    // outcome for one of them comes from the rest of its row.
    const QString h = PasswordHash::hash(QStringLiteral("demo"), 1000);
    EjecutaSentenciaParametros(gDB(), "UPDATE TA_USUARIOS SET Password = ? WHERE NOMBRE = 'DEMO'", {h});
    const QString ins = "INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password, Administrador, UNegocio) VALUES (?, ?, ?, ?, ?)";
    // Values follow the column order in ins. UNegocio is padded with blanks to four characters,
    // and unidadDelUsuarioAceptado() expects the blanks back.
    EjecutaSentenciaParametros(gDB(), ins, {"OTRO", "ORBE", PasswordHash::hash("otra", 1000), 0, "   7"});
    EjecutaSentenciaParametros(gDB(), ins, {"AJENO", "CONTABLE", h, 1, "   1"});
    // The empty QVariant is stored as NULL, which the start-up must read as not being an
    // administrator.
    EjecutaSentenciaParametros(gDB(), ins, {"NULO", "hx417tb", h, QVariant(), "   1"});
    // An Administrador that reads as neither true nor false: a type mismatch at start-up. The
    // schema's type checks refuse such a row; it stands for one written past them.
    Ejecutar(QStringLiteral("DROP TRIGGER KT_TIPOS_INS_TA_USUARIOS"));
    // This insert works only after the trigger has been dropped, and the drop is repeated for each
    // row because the database is new each time.
    EjecutaSentenciaParametros(gDB(), ins, {"RARO", "ORBE", h, "quizas", "   1"});
}

// Builds the command line around the given credentials, for example @Server=sqlite; @DbName=file;
// @Usuario=DEMO; @Password=demo; orbe@. The start-up reports its end by throwing FinPrograma,
// which is turned into a plain code that tests can compare.
int TstAccesoInicio::iniciar(const QString& usuarioYClave, const QString& archivo)
{
    QString conn;
    try {
        VerificaConexion(false,
                         QStringLiteral("@Server=sqlite; @DbName=") + (archivo.isEmpty() ? archivo_ : archivo)
                             + QStringLiteral("; ") + usuarioYClave + QStringLiteral(" orbe@"),
                         conn, 3);
    } catch (const FinPrograma& f) {
        return f.codigo;
    }
    return 0;
}

void TstAccesoInicio::ingreso_data()
{
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QByteArray>("instalacion");   // empty: no installation file
    QTest::addColumn<bool>("protegido");
    QTest::addColumn<QVariantList>("dialogo");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("auditorias");           // failed-login rows: every refusal, the first included
    QTest::addColumn<QStringList>("titulos");      // message titles, in order
    QTest::addColumn<bool>("porInstalacion");

    // Login and password of the installation, used by the rows that test entry without the user's
    // own password.
    const QByteArray inst = "[BaseDeDatos]\nUsuario=sa_inst\nClave=inst-pw\n";
    const QVariantList ninguno;
    QTest::newRow("clave correcta") << "@Usuario=DEMO; @Password=demo;" << QByteArray() << true << ninguno << 0 << 0
                                    << QStringList{} << false;
    // Four audit rows: the refusal of the command line and the three dialogs. Five messages: one
    // per refusal and the closing one. encolar() queues an OK for the first three; the last two
    // fall back to the default answer.
    QTest::newRow("tres intentos fallidos")
        << "@Usuario=DEMO; @Password=mala;" << QByteArray() << true
        << QVariantList{respuesta("DEMO", "x"), respuesta("DEMO", "DEMO"), respuesta("DEMO", "Demo")}
        << int(FinPrograma::DemasiadosIntentos) << 4
        << QStringList{"Atencion!", "Atencion", "Atencion", "Atencion", "Atencion!"} << false;
    // The line and the first dialog are refused, the second is right: two audit rows, two messages
    // and code 0.
    QTest::newRow("corrige en el dialogo") << "@Usuario=DEMO; @Password=mala;" << QByteArray() << true
                                           << QVariantList{respuesta("DEMO", "x"), respuesta("DEMO", "demo")} << 0 << 2
                                           << QStringList{"Atencion!", "Atencion"} << false;
    // Cancelling adds no audit row; the single one belongs to the command line.
    QTest::newRow("dialogo cancelado") << "@Usuario=DEMO; @Password=mala;" << QByteArray() << true
                                       << QVariantList{cancelar()} << int(FinPrograma::Cancelado) << 1
                                       << QStringList{"Atencion!"} << false;
    // The password is not DEMO's own but the one in the installation file, which lets in a user
    // who has a row.
    QTest::newRow("clave de instalacion") << "@Usuario=DEMO; @Password=inst-pw;" << inst << true << ninguno << 0 << 0
                                          << QStringList{} << true;
    // The text gets no special treatment: it is compared as an ordinary password and refused, even
    // with an installation file present.
    QTest::newRow("marcador tecleado es una clave mas")
        << "@Usuario=DEMO; @Password=* *;" << inst << true << QVariantList{cancelar()} << int(FinPrograma::Cancelado)
        << 1 << QStringList{"Atencion!"} << false;
    // The installation password alone is not enough: NADIE has no row in the users table and is
    // not the installation login.
    QTest::newRow("instalacion sin fila del usuario")
        << "@Usuario=NADIE; @Password=inst-pw;" << inst << true << QVariantList{cancelar()}
        << int(FinPrograma::Cancelado) << 1 << QStringList{"Atencion!"} << false;
    // The one login admitted without a users row is the installation's own. It is typed in
    // capitals while the file has sa_inst, so case does not count.
    QTest::newRow("login de servicio sin fila") << "@Usuario=SA_INST; @Password=inst-pw;" << inst << true << ninguno << 0
                                                << 0 << QStringList{} << true;
    // Same login as in the accepted row above, but group and others may read the file, so its
    // password is not honoured.
    QTest::newRow("instalacion legible por otros")
        << "@Usuario=DEMO; @Password=inst-pw;" << inst << false << QVariantList{cancelar()}
        << int(FinPrograma::Cancelado) << 1 << QStringList{"Atencion!"} << false;
    // Both passwords are empty and would be equal; an empty one must still be refused.
    QTest::newRow("clave vacia nunca coincide")
        << "@Usuario=DEMO; @Password=;" << QByteArray("[BaseDeDatos]\nUsuario=sa_inst\nClave=\n") << true
        << QVariantList{cancelar()} << int(FinPrograma::Cancelado) << 1 << QStringList{"Atencion!"} << false;
    // AJENO's password is right and the row says administrator, but its SISTEMA is another one, so
    // entry is refused.
    QTest::newRow("usuario de otro sistema") << "@Usuario=AJENO; @Password=demo;" << QByteArray() << true
                                             << QVariantList{cancelar()} << int(FinPrograma::Cancelado) << 1
                                             << QStringList{"Atencion!"} << false;
    QTest::newRow("administrador nulo") << "@Usuario=NULO; @Password=demo;" << QByteArray() << true << ninguno << 0 << 0
                                        << QStringList{} << false;
}

void TstAccesoInicio::ingreso()
{
    QFETCH(QString, linea);
    QFETCH(QByteArray, instalacion);
    QFETCH(bool, protegido);
    QFETCH(QVariantList, dialogo);
    QFETCH(int, codigo);
    QFETCH(int, auditorias);
    QFETCH(QStringList, titulos);
    QFETCH(bool, porInstalacion);
    if (!instalacion.isEmpty())
        escribirInstalacion(dir_.filePath("instalacion.ini"), instalacion,
                            protegido ? kPrivado : kPrivado | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    ScopedScript s;
    encolar(*s, dialogo);
    QCOMPARE(iniciar(linea), codigo);
    // Nothing may be left over: a start-up that showed fewer dialogs than planned would leave
    // answers in the queue.
    QCOMPARE(s->pending(), 0);

    QStringList vistos;
    for (const platform::ShownItem& i : s->ofKind("message")) {
        vistos << i.title;
        // The installation password must not leak into any message shown to the user.
        QVERIFY(!i.text.contains(QLatin1String("inst-pw")));
    }
    QCOMPARE(vistos, titulos);
    if (!titulos.isEmpty()) {
        const auto m = s->ofKind("message");
        QCOMPARE(m.first().text, QStringLiteral("El usuario o clave en la base de datos es incorrecto!\r\nIntentelo nuevamente"));
        QCOMPARE(m.first().style, int(platform::vbCritical));
        // After the first refusal, which has its own wording, come the dialog refusals and finally
        // the closing message.
        if (codigo == FinPrograma::DemasiadosIntentos) {
            QCOMPARE(m[1].text, QStringLiteral("Usuario o Clave incorrecta"));
            QCOMPARE(m.last().text,
                     QStringLiteral("Demasiados intentos para iniciar sesion!\r\nComuniquese con el administrador de sistemas"));
        }
    }
    if (!gDB().gOpenFlag) {
        // Ended before connecting: nothing to count.
        QCOMPARE(codigo != 0, true);
        return;
    }
    // Counted in the database after the start-up, so this covers refusals from the command line
    // and from the dialogs together.
    QCOMPARE(contar("V_MV_CPTEACCIONES", "SYSTEMUSER = 'Intento de inicio de sesion fallido' AND Tipo_accion = 'A'"),
             auditorias);
    // One row for a completed start, none for a refused or cancelled one.
    QCOMPARE(contar("Control_Acceso"), codigo == 0 ? 1 : 0);
    QCOMPARE(gAccesoPorInstalacion, porInstalacion);
    // A login with the installation password says so in the audit.
    QCOMPARE(contar("V_MV_CPTEACCIONES",
                    "SYSTEMUSER = 'Inicio de sesion con la clave de la instalacion' AND Tipo_accion = 'A'"),
             codigo == 0 && porInstalacion ? 1 : 0);
    if (codigo == 0) {
        Recordset rs;
        AbrirRecordsetParametros(gDB(), "SELECT * FROM Control_Acceso", {}, rs);
        // Usuario is stored trimmed and in capitals, while NombreUsuario keeps the name as it was
        // entered.
        QCOMPARE(rs.texto("Usuario"), gUsuarioLogeado.trimmed().toUpper());
        QCOMPARE(rs.texto("NombreUsuario"), gUsuarioLogeado);
        // The recorded form is the name of the running executable, here the test binary;
        // programaConstruido() finds the real program's name in the same column.
        QCOMPARE(rs.texto("Formulario"), QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toUpper());
        // After entry by the installation password, no password is kept for the user in the
        // global.
        if (porInstalacion)
            QVERIFY(gClaveUsuario.isEmpty());
        if (QTest::currentDataTag() == QByteArray("administrador nulo"))
            QVERIFY(!gDB().gEsAdmin);
        if (QTest::currentDataTag() == QByteArray("clave correcta")) {
            QVERIFY(gDB().gEsAdmin);
            // The start-up leaves this file under the data folder set in initTestCase(). The size
            // is exact, so a change in the file's content that alters its length needs a new
            // number here.
            QCOMPARE(QFileInfo(dir_.filePath("datos/KTImportarComprobantes/consultas.qzt")).size(), qint64(13222));
        }
    }
}

// The line names DEMO, an administrator, but the dialog is accepted for OTRO. User, business unit
// and administrator flag must all come from OTRO's row, with nothing left of DEMO's.
void TstAccesoInicio::unidadDelUsuarioAceptado()
{
    ScopedScript s;
    encolar(*s, {respuesta("OTRO", "otra")});
    QCOMPARE(iniciar("@Usuario=DEMO; @Password=mala;"), 0);
    QCOMPARE(gUsuarioLogeado, QStringLiteral("OTRO"));
    QCOMPARE(gUnidadNegocio, QStringLiteral("   7"));
    QVERIFY(!gDB().gEsAdmin);
}

void TstAccesoInicio::otraBaseEnElDialogo()
{
    // A valid user who names another database is connected to it and checked there again.
    const QString otra = dir_.filePath("otra.db");
    // QFile::copy() does not overwrite and would fail on an existing file. The copy carries the
    // same users, so DEMO's password holds there too.
    QFile::remove(otra);
    QVERIFY(QFile::copy(archivo_, otra));
    ScopedScript s;
    QVariantMap r = respuesta("DEMO", "demo");
    r["TxtDbName"] = otra;
    encolar(*s, {r});
    QCOMPARE(iniciar("@Usuario=DEMO; @Password=mala;"), 0);
    QCOMPARE(gDB().gDBName, otra);
    // gDB() now points at the copy, so the start was recorded in the database chosen in the
    // dialog.
    QCOMPARE(contar("Control_Acceso"), 1);
}

void TstAccesoInicio::dialogoReal_data()
{
    QTest::addColumn<QString>("linea");         // "%1": the database file
    QTest::addColumn<bool>("lista");            // a list of connections exists beforehand
    QTest::addColumn<QList<QStringList>>("logins");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("rechazos");          // audited refusals, each of user DEMO
    QTest::addColumn<QStringList>("usuariosAlAbrir");
    QTest::addColumn<int>("registradas");       // list entries for the database afterwards
    // Platform | port ("-" disabled) | focused box, as each dialog opened: after a refused
    // password the embedded file is said as such and the cursor waits in the password box.
    QTest::addColumn<QStringList>("comoAbrio");

    // The wrong password on the line is what brings up the dialog; it also accounts for the first
    // audited refusal of the rows that use it.
    const QString mala = "@Server=sqlite; @DbName=%1; @Usuario=DEMO; @Password=mala; orbe@";
    const QString archivo = QStringLiteral("Archivo local (SQLite)|-|TxtUserPassword");
    QTest::newRow("sin lista, clave corregida") << mala << false << QList<QStringList>{{"DEMO", "demo"}} << 0 << 1
                                                << QStringList{"DEMO"} << 1 << QStringList{archivo};
    // Three refusals: mala from the line, then x and y from the dialogs. The fourth try is
    // accepted, and the user box must open with DEMO in all three dialogs.
    QTest::newRow("sin lista, dos rechazos y la buena")
        << mala << false << QList<QStringList>{{"DEMO", "x"}, {"DEMO", "y"}, {"DEMO", "demo"}} << 0 << 3
        << QStringList{"DEMO", "DEMO", "DEMO"} << 1 << QStringList{archivo, archivo, archivo};
    // With nothing on the line there is no refusal to audit. The dialog opens on its SQL Server
    // defaults with the cursor in the user box, and the login must supply database and server
    // itself.
    QTest::newRow("sin lista, linea vacia") << "orbe@" << false << QList<QStringList>{{"DEMO", "demo", "%1", "sqlite"}}
                                            << 0 << 0 << QStringList{""} << 1
                                            << QStringList{QStringLiteral("SQL Server|1433|TxtUserId")};
    // With a list already there, a successful entry adds nothing to it, hence 0 entries for this
    // database against 1 in the rows without a list.
    QTest::newRow("con lista, clave corregida") << mala << true << QList<QStringList>{{"DEMO", "demo"}} << 0 << 1
                                                << QStringList{"DEMO"} << 0 << QStringList{archivo};
    // No logins are queued, so Tecleador presses Cancelar. The refusal count is not compared here:
    // dialogoReal() returns before it when the code is not 0.
    QTest::newRow("sin lista, cancelado") << mala << false << QList<QStringList>{} << int(FinPrograma::Cancelado) << 0
                                          << QStringList{"DEMO"} << 0 << QStringList{archivo};
}

void TstAccesoInicio::dialogoReal()
{
    // The real connection dialog, typed into and pressed as a person would.
    QFETCH(QString, linea);
    QFETCH(bool, lista);
    QFETCH(QList<QStringList>, logins);
    QFETCH(int, codigo);
    QFETCH(int, rechazos);
    QFETCH(QStringList, usuariosAlAbrir);
    QFETCH(int, registradas);
    QFETCH(QStringList, comoAbrio);
    const QString bases = dir_.filePath("BASES.TXT");
    // Removed first because dir_ is shared by the rows, and the presence of the list is what the
    // rows vary.
    QFile::remove(bases);
    EstablecerArchivoBases(bases);
    if (lista) {
        QFile f(bases);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("OTRA / SRV2,otra,sa,,srv2\r\n");
    }
    // Logins are taken by reference so that the database path, known only now, replaces the mark
    // in place.
    for (QStringList& l : logins)
        for (QString& v : l)
            v.replace("%1", archivo_);

    auto script = std::make_shared<DialogoReal>();
    // ScopedScript would install the plain scripted answers, so the previous interaction is saved
    // and put back by hand.
    const auto antes = platform::currentUserInteraction();
    platform::setUserInteraction(script);
    // Stays at -1 unless the start-up returns or throws FinPrograma.
    int resultado = -1;
    QStringList vistos, abiertos;
    {
        // The block ends the timer before the interaction is put back, so the two lists are copied
        // out while the object still exists.
        Tecleador tecleador(logins);
        QString conn;
        try {
            VerificaConexion(false, QString(linea).replace("%1", archivo_), conn, 3);
            resultado = 0;
        } catch (const FinPrograma& f) {
            resultado = f.codigo;
        }
        vistos = tecleador.usuariosAlAbrir;
        abiertos = tecleador.comoAbrio;
    }
    platform::setUserInteraction(antes);
    EstablecerArchivoBases(QString());

    // Comparisons wait until the globals are restored: a failing QCOMPARE returns at once and
    // would leave them changed for later tests.
    QCOMPARE(resultado, codigo);
    QCOMPARE(vistos, usuariosAlAbrir);
    QCOMPARE(abiertos, comoAbrio);
    int entradas = 0;
    for (const RegistroBase& r : LeerBases(bases))
        entradas += r.baseDatos == archivo_ && r.servidor == QLatin1String("sqlite");
    QCOMPARE(entradas, registradas);
    if (codigo != 0)
        return;
    QCOMPARE(gUsuarioLogeado, QStringLiteral("DEMO"));
    QCOMPARE(gDB().gDBName, archivo_);
    const QString rechazo = "SYSTEMUSER = 'Intento de inicio de sesion fallido' AND Tipo_accion = 'A'";
    // The total and the count for DEMO must be equal, which shows that no refusal was written
    // under another user.
    QCOMPARE(contar("V_MV_CPTEACCIONES", rechazo), rechazos);
    QCOMPARE(contar("V_MV_CPTEACCIONES", rechazo + " AND Usuario = 'DEMO'"), rechazos);
    QCOMPARE(contar("Control_Acceso", "Usuario = 'DEMO'"), 1);
}

void TstAccesoInicio::errorInesperado_data()
{
    QTest::addColumn<bool>("interactivo");
    QTest::newRow("con alguien delante") << true;
    QTest::newRow("desatendido") << false;
}

void TstAccesoInicio::errorInesperado()
{
    // An error nothing on the way handles ends the start-up: QZERR.LOG, the diagnostic
    // log, a message only when someone can read it, and the code of an unexpected error.
    QFETCH(bool, interactivo);
    const QString qzerr = ErroresRutaLogGeneral();
    QVERIFY(!qzerr.isEmpty());
    // The log keeps its path between rows, and the check below wants exactly one record.
    QFile::remove(qzerr);
    const QString diagnostico = dir_.filePath("diagnostico.log");
    QFile::remove(diagnostico);
    platform::setLogFile(diagnostico);
    ScopedScript s;
    // Decides whether the error is also shown in a message; both logs must be written either way.
    s->setInteractive(interactivo);

    // RARO's password is right, so the start-up gets as far as reading Administrador, where the
    // word fails to convert.
    const int codigo = iniciar("@Usuario=RARO; @Password=demo;");
    platform::setLogFile(QString());

    QCOMPARE(codigo, int(FinPrograma::ErrorInesperado));
    const QString mensaje = QStringLiteral("Ha ocurrido el Siguiente Error (13) No coinciden los tipos");
    QFile log(qzerr);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // This log is read as Latin-1 with CR LF endings, unlike the diagnostic log below, which is
    // read as UTF-8.
    const QStringList lineas = QString::fromLatin1(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lineas.size(), 1);
    QVERIFY2(lineas[0].contains(QStringLiteral("Rutina: - VerificaConexion Mensaje ") + mensaje), qPrintable(lineas[0]));
    QFile d(diagnostico);
    QVERIFY(d.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(d.readAll()).contains(QStringLiteral("VerificaConexion: ") + mensaje));

    const auto m = s->ofKind("message");
    QCOMPARE(m.size(), interactivo ? 1 : 0);
    if (interactivo) {
        QCOMPARE(m[0].text, mensaje);
        QCOMPARE(m[0].style, int(platform::vbOKOnly | platform::vbCritical));
    }
    // The error came after the password was accepted, yet the start must not be recorded.
    QCOMPARE(contar("Control_Acceso"), 0);
}

void TstAccesoInicio::programaConstruido()
{
    // The program is expected one folder above the directory of the test binary; where it was not
    // built, the test is skipped, not failed.
    const QString programa = QFileInfo(QCoreApplication::applicationDirPath() + "/../KTImportarComprobantes").absoluteFilePath();
    if (!QFileInfo(programa).isExecutable())
        QSKIP("the program is not built beside the tests");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen plugin lets the program run without a display. The two folders below keep its
    // files inside dir_, as in initTestCase().
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    env.insert("XDG_DATA_HOME", dir_.filePath("datos"));
    auto correr = [&](const QString& clave) {
        QProcess p;
        p.setProcessEnvironment(env);
        // The parts travel as separate arguments, with the same semicolons and order as the single
        // line built in iniciar().
        p.start(programa, {"@Server=sqlite;", "@DbName=" + archivo_ + ";", "@Usuario=DEMO;", "@Password=" + clave + ";",
                           "orbe@"});
        p.waitForFinished(60000);
        return p.exitCode();
    };
    QCOMPARE(correr("demo"), 0);
    QCOMPARE(correr("mala"), int(FinPrograma::Cancelado));  // headless: the dialog counts as cancelled
    // The program ran in its own process, so this one opens the database itself to read what was
    // left there.
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = archivo_;
    g.OpenServerADODB(false, 3, QString(), false, false);
    QVERIFY(g.gOpenFlag);
    // Two runs but one row: the run with the wrong password must not be recorded as a start.
    QCOMPARE(contar("Control_Acceso", "Usuario = 'DEMO' AND Formulario = 'KTIMPORTARCOMPROBANTES'"), 1);
}

QTEST_MAIN(TstAccesoInicio)
#include "tst_accesoinicio.moc"

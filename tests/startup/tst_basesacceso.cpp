// The lookup-definitions file, the list of registered connections, the desktop shortcut
// and the connection dialog's boxes.
#include "data/DB_Dll.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModBases.h"
#include "startup/ModConsultas.h"
#include "startup/ModInicio.h"
#include "forms_support/frmAcceso.h"
#include "support/BaseDePrueba.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A missing or unreadable file gives an empty array, just as an empty file does, so callers
// compare content or size and fail in either case.
QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// QVERIFY returns only from the function it stands in: if the open fails the test is marked as
// failed, but the calling test function runs on after this helper.
void escribir(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(datos);
}

// The arguments of an Exec= line as a desktop reads them: the value's escapes first,
// then the quoting of the Exec key.
QStringList argumentosExec(const QString& valor)
{
    // Unknown escapes lose the backslash and keep the character; a lone backslash at the very end
    // stays. For "a\\$b" this pass leaves "a\$b", and the quoting pass below then turns that into
    // a$b.
    QString v;
    for (int i = 0; i < valor.size(); ++i) {
        if (valor[i] == u'\\' && i + 1 < valor.size()) {
            const QChar c = valor[++i];
            v += c == u's' ? QChar(u' ') : c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c == u'r' ? QChar(u'\r') : c;
        } else {
            v += valor[i];
        }
    }
    QStringList args;
    QString actual;
    // entre is true inside double quotes, hay once an argument has begun. hay is kept apart from
    // actual so that "" still yields an empty argument while a run of spaces yields none.
    bool entre = false, hay = false;
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (entre) {
            // Inside quotes a backslash escapes only these four characters; before another one it
            // falls through to the last branch and is kept as text.
            if (c == u'\\' && i + 1 < v.size() && QStringLiteral("\"`$\\").contains(v[i + 1]))
                actual += v[++i];
            else if (c == u'"')
                entre = false;
            else
                actual += c;
        } else if (c == u'"') {
            entre = hay = true;
        } else if (c == u' ') {
            if (hay)
                args << actual;
            actual.clear();
            hay = false;
        } else {
            actual += c;
            hay = true;
        }
    }
    // The last argument has no space after it to push it, so it is added here.
    if (hay)
        args << actual;
    // Doubled percent signs are folded only after the splitting; other % codes stay as they are.
    for (QString& a : args)
        a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}
}  // namespace

// Qt Test calls the test slots in declaration order, with initTestCase once at the start and init
// before each of them. dir_ is shared by them all, so a test that needs some file absent has to
// remove it itself, except for the list file, which init removes.
class TstBasesAcceso : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void consultasPredeterminadas();
    void consultasAgregaTrasElUltimoRegistro();
    void registroYDuplicado();
    void registroDeUnaBaseAlcanzable();
    void lecturaDeLaLista();
    void accesoDirecto();
    void accesoDirectoQueNoSePuedeEscribir();
    void dialogoCargaLaPrimeraEntrada();
    void dialogoCajasEnBlanco();
    void dialogoListaIlegible();

private:
    QTemporaryDir dir_;
    QString bases_;
};

void TstBasesAcceso::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString ini = dir_.filePath("instalacion.ini");
    // These credentials come back later: registroDeUnaBaseAlcanzable expects the new entry to
    // carry sa_inst instead of the user it passes in, and accesoDirecto checks that inst-pw does
    // not appear in the shortcut.
    escribir(ini, "[BaseDeDatos]\nUsuario=sa_inst\nClave=inst-pw\n");
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    InstalacionConfig::EstablecerArchivo(ini);
    LibFunciones::EstablecerArchivoClave(dir_.filePath("clave-sitio.key"));
    EstablecerCarpetaEscritorio(dir_.filePath("Escritorio"));
    // accesoDirecto expects the shortcut file to be this name plus .desktop.
    QCoreApplication::setApplicationName("KTImportarComprobantes");
    // QZERR.LOG goes to a private folder under "tmp".
    qputenv("temp", dir_.path().toUtf8());
    qputenv("tmp", dir_.path().toUtf8());
}

void TstBasesAcceso::init()
{
    bases_ = dir_.filePath("BASES.TXT");
    // Each test starts without a list. This deletes a file but not a folder, which is why
    // dialogoListaIlegible clears away its own.
    QFile::remove(bases_);
    EstablecerArchivoBases(bases_);
}

void TstBasesAcceso::consultasPredeterminadas()
{
    const QString ruta = dir_.filePath("consultas.qzt");
    QFile::remove(ruta);
    LibConsultas::ArchivoConsultas(ruta);
    CreaConsultasPredeterminadas();
    const QByteArray b = leer(ruta);
    // Eleven records of 1202 bytes make 13222. Each holds four blank-padded fields of 100, 100,
    // 500 and 500 bytes, at offsets 0, 100, 200 and 700, then CR LF at 1200.
    QCOMPARE(b.size(), 13222);
    const char* nombres[] = {"ARTICULOS", "CLIENTES", "PROVEEDORES", "CONTACTOS", "VENDEDORES", "TECNICOS",
                             "MANTENIMIENTOS", "CUENTAS", "TAREAS", "UnidadNegocio", "DEPOSITO"};
    for (int r = 0; r < 11; ++r) {
        const QByteArray reg = b.mid(r * 1202, 1202);
        QCOMPARE(reg.left(100).trimmed(), QByteArray(nombres[r]));
        QCOMPARE(reg.mid(1200), QByteArray("\r\n"));
        QCOMPARE(reg.mid(700, 500), QByteArray(500, ' '));
    }
    // Record 3 starts at 3606, so its second field is at 3706 and its third at 3806; record 9
    // starts at 10818.
    QCOMPARE(b.mid(3 * 1202 + 100, 100).trimmed(), QByteArray("MA_CONTACTOS"));
    QCOMPARE(b.mid(3 * 1202 + 200, 500).trimmed(), QByteArray("|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"));
    QCOMPARE(b.mid(9 * 1202 + 100, 100).trimmed(), QByteArray("V_TA_UnidadNegocio"));
}

void TstBasesAcceso::consultasAgregaTrasElUltimoRegistro()
{
    // A partial last record is written over; whole records stay.
    const QString ruta = dir_.filePath("parcial.qzt");
    // The file starts with one whole record plus 500 bytes, 1702 in all. The new records must
    // begin at 1202, over the x bytes; beginning at 1702 would put them off the 1202-byte grid on
    // which records are found.
    escribir(ruta, RegistroConsulta("PROPIA", "T", "|A|") + QByteArray(500, 'x'));
    LibConsultas::ArchivoConsultas(ruta);
    CreaConsultasPredeterminadas();
    const QByteArray b = leer(ruta);
    QCOMPARE(b.size(), 12 * 1202);
    QCOMPARE(b.left(100).trimmed(), QByteArray("PROPIA"));
    QCOMPARE(b.mid(1202, 100).trimmed(), QByteArray("ARTICULOS"));
}

void TstBasesAcceso::registroYDuplicado()
{
    // Blanks are trimmed, both parts go to capitals and the port is cut off at the colon. Two
    // ports of one server therefore share a name, which is what the duplicate check further down
    // relies on.
    QCOMPARE(NombreEntradaBase(" empresa1 ", "srv1:1500"), QStringLiteral("EMPRESA1 / SRV1"));
    AgregaConexionBases(NombreEntradaBase("empresa1", "srv1:1500"), "empresa1", "sa_inst", "inst-pw", "srv1:1500", false);
    const QByteArray b = leer(bases_);
    QVERIFY(b.startsWith("EMPRESA1 / SRV1,empresa1,sa_inst,"));
    QVERIFY(b.endsWith(",srv1:1500\r\n"));
    const auto r = BuscarBase(bases_, "EMPRESA1 / SRV1");
    // Checked first because a failed QVERIFY leaves the test before r is dereferenced. The
    // password field must not show the plain text, yet must decode back to it.
    QVERIFY(r);
    QVERIFY(!r->clave.contains(QLatin1String("inst-pw")));
    QCOMPARE(LibFunciones::DecodificarClave(r->clave), QStringLiteral("inst-pw"));
    QVERIFY(!BuscarBase(bases_, "empresa1 / srv1"));  // names compare with their case

    // The same pair again, in another case and with another port: refused, file unchanged.
    platform::ScopedScript s;
    // Empresa1 with SRV1:1433 gives EMPRESA1 / SRV1 once more, so the name is already taken.
    DatosRegistro d{"SRV1:1433", "ana", "x", "Empresa1", "0", {}};
    QVERIFY(!RegistrarConexion(d));
    QCOMPARE(s->ofKind("message").size(), 1);
    QCOMPARE(s->ofKind("message").first().text, QStringLiteral("La conexion que intenta registrar ya existe "));
    QCOMPARE(s->ofKind("message").first().title, QStringLiteral("Atencion"));
    QCOMPARE(leer(bases_), b);

    // A file that ends without a line break gets a lone CR before the next record.
    escribir(bases_, "A / B,a,u,,b");
    AgregaConexionBases("C / D", "c", "u", "", "#d", false);
    QCOMPARE(leer(bases_), QByteArray("A / B,a,u,,b\rC / D,c,u,,#d\r\n"));
    // With the last argument true a # is put before the server, so f is stored as #f; the #d above
    // was passed in with false and is stored as given. An empty password leaves an empty field
    // between two commas.
    AgregaConexionBases("E / F", "e", "u", "", "f", true);
    QVERIFY(leer(bases_).endsWith("\r\nE / F,e,u,,#f\r\n"));
}

void TstBasesAcceso::registroDeUnaBaseAlcanzable()
{
    BaseDePrueba base;
    QVERIFY(base.ok());
    platform::ScopedScript s;
    DatosRegistro d{" sqlite ", "ana", "x", base.archivo() + " ", "", {}};
    // d is also written to: the blanks around the database name are trimmed in place and the empty
    // port comes back as 1433. The stored server is plain sqlite, without that port.
    QVERIFY(RegistrarConexion(d));
    QCOMPARE(d.valorPuerto, QStringLiteral("1433"));
    QCOMPARE(d.baseDatos, base.archivo());
    const auto lista = LeerBases(bases_);
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista[0].nombre, base.archivo().toUpper() + " / SQLITE");
    QCOMPARE(lista[0].servidor, QStringLiteral("sqlite"));
    QCOMPARE(lista[0].usuario, QStringLiteral("sa_inst"));
    QVERIFY(s->ofKind("message").isEmpty());
}

void TstBasesAcceso::lecturaDeLaLista()
{
    // Four records come out: the empty line is skipped, a lone CR ends a record as CR LF does, the
    // entry with a blank name still counts (index 1), and the repeated UNO / S1 is kept. That puts
    // dos at index 2.
    escribir(bases_, "  UNO / S1,uno,u,,s1:1500\r\n\r\n ,x,y,,z\rDOS / S2,dos,u,,s2\r\nUNO / S1,otra,u,,s9\r\n");
    const auto l = LeerBases(bases_);
    QCOMPARE(l.size(), 4);
    QCOMPARE(l[0].nombre, QStringLiteral("UNO / S1"));
    QCOMPARE(l[2].baseDatos, QStringLiteral("dos"));
    QCOMPARE(BuscarBase(bases_, "UNO / S1")->baseDatos, QStringLiteral("uno"));  // the first wins
}

void TstBasesAcceso::accesoDirecto()
{
    // The folder is gone when the shortcut is asked for, so CrearAccesoDirecto has to create it as
    // well as the file.
    QDir(dir_.filePath("Escritorio")).removeRecursively();
    platform::ScopedScript s;
    // The values hold spaces, a backslash and the characters that Exec quoting must escape or
    // double, so a slip in either layer changes what argumentosExec gives back.
    const QString servidor = "srv 1\\INST", base = "em$pre`sa \"1\" 100%", usuario = "ana";
    CrearAccesoDirecto(servidor, base, usuario);
    QCOMPARE(s->ofKind("message").last().text, QStringLiteral("Acceso directo creado correctamente en el escritorio."));
    const QString enlace = dir_.filePath("Escritorio/KTImportarComprobantes.desktop");
    const QString texto = QString::fromUtf8(leer(enlace));
    QVERIFY(texto.startsWith(QLatin1String("[Desktop Entry]\n")));
    QVERIFY(!texto.contains(QLatin1String("inst-pw")));
    QString exec;
    for (const QString& l : texto.split(u'\n'))
        if (l.startsWith(QLatin1String("Exec=")))
            exec = l.mid(5);
    const QStringList args = argumentosExec(exec);
    QCOMPARE(args.value(0), QCoreApplication::applicationFilePath());
    // Joining with single spaces gives back the command line after the program path, which
    // LeerLineaComando must then split into the same values.
    QCOMPARE(args.mid(1).join(u' '), ArgumentosAccesoDirecto(servidor, base, usuario));
    const LineaComandoLeida l = LeerLineaComando(args.mid(1).join(u' '));
    QCOMPARE(l.servidor, servidor);
    QCOMPARE(l.baseDatos, QStringLiteral("em$pre`sa \"1\" 100%"));
    QCOMPARE(l.usuario, usuario);
    QCOMPARE(l.usuarioLogeado, usuario);
    // The password parameter is present but empty: the shortcut carries no password, and the
    // reader can tell that from a parameter left out.
    QVERIFY(l.hayClave && l.clave.isEmpty());
    QCOMPARE(l.caja, QString());
    QCOMPARE(l.parametroAdicional, QString());

    QVERIFY(texto.split(u'\n').contains(QStringLiteral("Icon=application-x-executable")));

    CrearAccesoDirecto(servidor, base, usuario);
    QCOMPARE(s->ofKind("message").last().text, QStringLiteral("El acceso directo ya existe."));
    QCOMPARE(s->ofKind("message").last().title, QStringLiteral("Acceso Directo"));
}

void TstBasesAcceso::accesoDirectoQueNoSePuedeEscribir()
{
    // A file where the desktop folder should be: the error, and no word of success.
    const QString escritorio = dir_.filePath("EscritorioArchivo");
    escribir(escritorio, "no soy una carpeta");
    EstablecerCarpetaEscritorio(escritorio);
    platform::ScopedScript s;
    CrearAccesoDirecto("srv", "base", "ana");
    // Put back before the checks, because a failed QCOMPARE leaves the function and later tests
    // would keep the unusable folder.
    EstablecerCarpetaEscritorio(dir_.filePath("Escritorio"));
    const auto m = s->ofKind("message");
    QCOMPARE(m.size(), 1);
    QVERIFY(m[0].text.startsWith(QLatin1String("Se ha producido un error: ")));
    QCOMPARE(m[0].title, QStringLiteral("Error"));
}

void TstBasesAcceso::dialogoCargaLaPrimeraEntrada()
{
    // The list must be on disk before the dialog is built, since the constructor loads it and
    // shows the first entry.
    escribir(bases_, "EMPRESA1 / SRV1,empresa1,sa,,srv1:1500\r\nOTRA / SRV2,otra,sa,,srv2\r\n");
    frmAcceso f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Control de Acceso"));
    QCOMPARE(f.lstBases->count(), 2);
    // srv1:1500 is split over two boxes, with the server in capitals; srv2, which has no port, is
    // shown below as stored.
    QCOMPARE(f.TxtServidor->text(), QStringLiteral("SRV1"));
    QCOMPARE(f.TxtPuerto->text(), QStringLiteral("1500"));
    QCOMPARE(f.TxtDbName->text(), QStringLiteral("empresa1"));
    // The stored user sa is not filled in: the user types name and password.
    QVERIFY(f.TxtUserId->text().isEmpty() && f.TxtUserPassword->text().isEmpty());
    // An entry without a port keeps the port last shown.
    f.lstBases->setCurrentRow(1);
    QCOMPARE(f.TxtServidor->text(), QStringLiteral("srv2"));
    QCOMPARE(f.TxtPuerto->text(), QStringLiteral("1500"));
    QCOMPARE(f.CboPlataformaDB->itemText(1), QStringLiteral("ORACLE"));
}

void TstBasesAcceso::dialogoCajasEnBlanco()
{
    escribir(bases_, "X / Y,x,u,,y\r\n");  // the list exists: Conectar registers nothing
    frmAcceso f;
    QCOMPARE(f.TxtUserId->placeholderText(), QStringLiteral("Ingrese el usuario"));
    QCOMPARE(f.TxtServidor->placeholderText(), QStringLiteral("ingrese el nombre del servidor e instancia"));
    // The box itself drops a text of blanks only, so reading it back gives an empty string.
    f.TxtServidor->setText(QStringLiteral("   "));
    QCOMPARE(f.TxtServidor->text(), QString());
    f.TxtUserId->setText(QString());
    f.TxtUserPassword->setText(QString());
    // A value from before shows that Conectar overwrites the global even when the box is empty.
    gUsuarioLogeado = QStringLiteral("antes");
    f.Conectar();
    QVERIFY(f.Aceptar);
    QCOMPARE(gUsuarioLogeado, QString());
    QCOMPARE(gClaveUsuario, QString());
    QCOMPARE(LeerBases(bases_).size(), 1);
    f.Cancelar();
    QVERIFY(!f.Aceptar);
}

void TstBasesAcceso::dialogoListaIlegible()
{
    // A list file that cannot be read goes to the error treatment, never to a silent
    // empty list: retried, then skipped; the entry look-up reports it too.
    QVERIFY(QDir().mkpath(bases_));  // a folder where the file should be
    platform::ScopedScript s;
    // The answers are queued before the dialog exists because loading runs in its constructor.
    // Retry loads again and fails again, Ignore then lets the constructor finish with an empty
    // list: two messages.
    s->push(int(platform::vbRetry));
    s->push(int(platform::vbIgnore));
    frmAcceso f;
    QCOMPARE(f.lstBases->count(), 0);
    auto m = s->ofKind("message");
    QCOMPARE(m.size(), 2);
    for (const platform::ShownItem& i : m) {
        QVERIFY2(i.title.contains(QLatin1String("FormLoad")), qPrintable(i.title));
        QCOMPARE(i.style, 18);
    }
    // Here Retry does not start another attempt: one more message is shown, making three, and
    // DatosBase returns false. No answer may be left in the queue.
    s->push(int(platform::vbRetry));
    QVERIFY(!f.DatosBase(QStringLiteral("X / Y")));
    m = s->ofKind("message");
    QCOMPARE(m.size(), 3);
    QVERIFY2(m[2].title.contains(QLatin1String("DatosBase")), qPrintable(m[2].title));
    QCOMPARE(s->pending(), 0);
    QDir(bases_).removeRecursively();
}

// The dialog tests build widgets, which need the application object this macro creates.
QTEST_MAIN(TstBasesAcceso)
#include "tst_basesacceso.moc"

// The three master-data import forms driven offscreen: captions, control names, filters,
// the "Aviso" messages, the model workbook copied and opened, the start modes. With
// KT_CAPTURAS set, each form is also saved there as a picture.
#include "data/DB_Dll.h"
#include "forms_support/InteraccionFormularios.h"
#include "masterdata_import/FormImportacionMaestros.h"
#include "masterdata_import/ImportacionMaestros.h"
#include "masterdata_import/frmKTImportarArticulos.h"
#include "masterdata_import/frmKTImportarCliProv.h"
#include "masterdata_import/frmKTImportarVendedores.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "support/BaseDePrueba.h"
#include "support/HerramientasDePrueba.h"
#include "wizard/ArranqueImportacion.h"

#include <QAccessible>
#include <QApplication>
#include <QScopeGuard>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// The program's own dialogs, with the shell's "open" only recorded.
class InteraccionReal : public InteraccionFormularios {
public:
    QStringList abiertos;
    bool abre = true;  // false: no program opens anything
    // Stands in for the shell, so a run that ends by opening its error file starts no program on
    // the test machine. The value of abre is what the caller gets back, so setting it to false
    // sends the form down its "could not open" branch, while the message boxes of the base class
    // stay real.
    bool openDocument(const QString& ruta) override
    {
        abiertos << ruta;
        return abre;
    }
};

// Nothing on the machine opens a document.
class SinProgramas : public platform::ScriptedInteraction {
public:
    bool openDocument(const QString& ruta) override
    {
        // The base call comes first so the attempt is still recorded under the kind "open"; only
        // its result is replaced. controles needs both halves: the recorded path and the message
        // that follows the false.
        ScriptedInteraction::openDocument(ruta);
        return false;
    }
};

// Writes `contenido` as `nombre` in `dir` and names it in the form's path box; false when
// the file could not be written.
bool ElegirArchivo(QWidget& f, const QTemporaryDir& dir, const QString& nombre, const QByteArray& contenido)
{
    QFile a(dir.filePath(nombre));
    // A short write counts as a failure too, so a test never goes on with half of its input lines.
    if (!a.open(QIODevice::WriteOnly) || a.write(contenido) != contenido.size())
        return false;
    // Closed here so that the bytes are on disk before the import opens the same file by name.
    a.close();
    // Only the path box is filled. Nothing is read until the caller clicks cmdImportar.
    f.findChild<QLineEdit*>(QStringLiteral("txtruta"))->setText(a.fileName());
    return true;
}

}  // namespace

// Each test builds one form, finds its controls by object name and clicks them as a user would.
// What the form shows is then read either from a ScopedScript, which answers and records the
// dialogs, or from real dialogs that a timer answers.
class TstFormularios : public PruebaSobreBaseDemo {
    Q_OBJECT
    QTemporaryDir temp_;
    // Temporary files go under this object's own folder, which disappears with it. cleanupTestCase
    // takes the setting back before that happens.
    void prepararBase() override { LibSistema::EstablecerBaseTemporal(temp_.path()); }

    // Returns the form through its common base, so the data-driven tests can treat the three
    // alike. A mode other than the first two gives the customers and suppliers form, so a misspelt
    // mode in a data row would not fail here but in the later comparisons.
    static std::unique_ptr<FormImportacionMaestros> Crear(const QString& modo)
    {
        if (modo == u"VENDEDORES")
            return std::make_unique<frmKTImportarVendedores>();
        if (modo == u"ARTICULOS")
            return std::make_unique<frmKTImportarArticulos>();
        return std::make_unique<frmKTImportarCliProv>();
    }

private slots:
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }

    void controles_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("filtro");
        // Expected number of rows of MSFlexGrid1, with -1 for a form that has no such grid.
        QTest::addColumn<int>("filasGrilla");
        // Captions and filters are compared as whole strings, so the space before the bracket,
        // present in the articles row and absent in the other two, is part of the expected value.
        QTest::newRow("salespeople") << "VENDEDORES" << "ImportarVVendedores" << "Archivos de excel(97-2000)|*.xls" << -1;
        QTest::newRow("articles") << "ARTICULOS" << "Importar Articulos" << "Archivos de excel (97-2003)|*.xls" << 15;
        QTest::newRow("customers") << "CLIPROV" << "Importar Clientes / Proveedores" << "Archivos de excel(97-2000)|*.xls" << 24;
    }
    void controles()
    {
        QFETCH(QString, modo);
        QFETCH(QString, titulo);
        QFETCH(QString, filtro);
        QFETCH(int, filasGrilla);
        auto f = Crear(modo);
        f->show();
        // The form has to be on screen before the header and viewport widths further down are
        // measured, because a layout that has not been shown may not have its final sizes.
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QCOMPARE(f->windowTitle(), titulo);
        QCOMPARE(f->Filtro(), filtro);
        QVERIFY(f->windowFlags() & Qt::Tool);
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(f->minimumSize(), f->maximumSize());
        const std::pair<const char*, const char*> botones[] = {
            {"cmdAbrir", "..."}, {"cmdImportar", "Importar"}, {"cmdVerEjemplo", "Archivo Modelo"}, {"CmdSalir", "Salir"}};
        for (const auto& [nombre, texto] : botones) {
            auto* b = f->findChild<QPushButton*>(QLatin1String(nombre));
            // The pointer is checked first, with the control's name as the failure text, because
            // the next line reads through it.
            QVERIFY2(b, nombre);
            QCOMPARE(b->text(), QLatin1String(texto));
        }
        QVERIFY(f->findChild<QLineEdit*>(QStringLiteral("txtruta")));
        QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(), QStringLiteral("..."));
        QCOMPARE(f->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("El archivo debe ser en formato xls, excel 97-2003"));
        auto* grilla = f->findChild<QTableWidget*>(QStringLiteral("MSFlexGrid1"));
        // A missing grid is turned into -1, the value the salespeople row expects, so one
        // comparison covers both "no grid" and "grid with the wrong number of rows".
        QCOMPARE(grilla ? grilla->rowCount() : -1, filasGrilla);
        if (grilla) {
            // Row 0 is already the first field of the layout; the column titles live in the
            // horizontal header. The articles call that field "Codigo", the customers and
            // suppliers "Cuenta".
            QCOMPARE(grilla->item(0, 1)->text(), modo == u"ARTICULOS" ? QStringLiteral("Codigo") : QStringLiteral("Cuenta"));
            // Every column title shows whole and the columns fit the grid's width.
            const QHeaderView* h = grilla->horizontalHeader();
            // The titles of columns 1 to 3 are measured with the header's own font. The comparison
            // is strict, so a title exactly as wide as its column fails.
            for (int c = 1; c < 4; ++c)
                QVERIFY2(h->fontMetrics().horizontalAdvance(grilla->horizontalHeaderItem(c)->text()) < h->sectionSize(c),
                         qPrintable(grilla->horizontalHeaderItem(c)->text()));
            // The sum of all sections has to fit the visible area, or the grid would need a
            // horizontal scroll bar.
            QVERIFY(h->length() <= grilla->viewport()->width());
        }

        // The open dialog: a chosen file goes into the box, a cancelled one leaves it.
        platform::ScopedScript script;
        // Answers are queued before the click, since the dialog is answered while click() is still
        // running. This one is the file the user picks.
        script->push(QStringLiteral("/tmp/elegido.xls"));
        f->findChild<QPushButton*>(QStringLiteral("cmdAbrir"))->click();
        QCOMPARE(f->findChild<QLineEdit*>(QStringLiteral("txtruta"))->text(), QStringLiteral("/tmp/elegido.xls"));
        QCOMPARE(script->shown.value(0).kind, QStringLiteral("file"));
        // An empty string is the answer of a cancelled dialog. The box must still hold the file of
        // the click before.
        script->push(QString());
        f->findChild<QPushButton*>(QStringLiteral("cmdAbrir"))->click();
        QCOMPARE(f->findChild<QLineEdit*>(QStringLiteral("txtruta"))->text(), QStringLiteral("/tmp/elegido.xls"));

        // Empty path: the "Aviso" message.
        script->clear();
        // Two blanks instead of nothing: a path made of blanks has to count as no path.
        f->findChild<QLineEdit*>(QStringLiteral("txtruta"))->setText(QStringLiteral("  "));
        f->findChild<QPushButton*>(QStringLiteral("cmdImportar"))->click();
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown[0].text, QStringLiteral("Debe seleccionar un archivo a importar"));
        QCOMPARE(script->shown[0].title, QStringLiteral("Aviso"));

        // The model workbook: missing, then copied and opened.
        const QString modelo = QCoreApplication::applicationDirPath() + QStringLiteral("/MODELO_IMPORTACION_") + modo
                               + QStringLiteral(".xls");
        // A model left beside the test program by an interrupted run would make the "missing" case
        // fail, so it is removed first.
        QFile::remove(modelo);
        script->clear();
        f->findChild<QPushButton*>(QStringLiteral("cmdVerEjemplo"))->click();
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown[0].text, QStringLiteral("No existe el archivo. Solicitelo al encargado de sistemas"));
        {
            // The inner block closes the file at its end, so the model is complete when the button
            // copies it.
            QFile m(modelo);
            QVERIFY(m.open(QIODevice::WriteOnly));
            m.write("modelo");
        }
        script->clear();
        {
            // The copy goes to the user's documents, not beside the program: without a
            // documents folder, to the home folder (none is made up).
            QTemporaryDir casa;
            // Both variables are kept now, because the two clicks below run with the test's own
            // values.
            const QByteArray hogar = qgetenv("HOME");
            const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
            qputenv("HOME", casa.path().toUtf8());
            // Cleared together with HOME so that a folder setting kept in the real user's
            // configuration cannot name another documents folder.
            qunsetenv("XDG_CONFIG_HOME");
            // This first click still goes to the script, which records the opening; the second,
            // below, goes to SinProgramas.
            f->findChild<QPushButton*>(QStringLiteral("cmdVerEjemplo"))->click();
            // Where no program opens the copy, the user is told where it is.
            const auto previa = platform::currentUserInteraction();
            // Kept in a shared pointer of its own, so what it recorded can still be read after the
            // earlier interaction is back in place.
            auto sin = std::make_shared<SinProgramas>();
            platform::setUserInteraction(sin);
            f->findChild<QPushButton*>(QStringLiteral("cmdVerEjemplo"))->click();
            platform::setUserInteraction(previa);
            // The environment, the interaction and the model are all put back before the first
            // check. A failing QCOMPARE returns from the function at once and would otherwise
            // leave HOME pointing at a deleted folder for the tests that follow.
            qputenv("HOME", hogar);
            if (!xdg.isEmpty())
                qputenv("XDG_CONFIG_HOME", xdg);
            QFile::remove(modelo);
            const auto sinAbrir = sin->ofKind(QStringLiteral("open"));
            QCOMPARE(sinAbrir.size(), 1);
            QVERIFY(QFileInfo::exists(sinAbrir[0].text));
            const auto mensajes = sin->ofKind(QStringLiteral("message"));
            QCOMPARE(mensajes.size(), 1);
            // The message has to name the very path that was handed to the shell, as that is how
            // the user finds the copy.
            QCOMPARE(mensajes[0].text, QStringLiteral("No se pudo abrir el archivo ") + sinAbrir[0].text);
            QCOMPARE(mensajes[0].title, QStringLiteral("Aviso"));
            // The script holds one entry, from the first click. An entry of the second click here
            // would mean that the form had kept the old interaction instead of asking for the
            // current one.
            QCOMPARE(script->shown.size(), 1);
            QCOMPARE(script->shown[0].kind, QStringLiteral("open"));
            // The new home has no documents folder, so the copy lies directly in it.
            QCOMPARE(QFileInfo(script->shown[0].text).absolutePath(), casa.path());
            const QString copia = script->shown[0].text;
            QVERIFY(QFileInfo(copia).fileName().startsWith(QStringLiteral("IMPORTACION_") + modo));
            QFile c(copia);
            QVERIFY(c.open(QIODevice::ReadOnly));
            QCOMPARE(c.readAll(), QByteArray("modelo"));
        }

        const QString capturas = qEnvironmentVariable("KT_CAPTURAS");
        if (!capturas.isEmpty()) {
            QDir().mkpath(capturas);
            // The object name, different for each form, becomes the file name, so the three
            // pictures do not overwrite one another.
            QVERIFY(f->grab().save(capturas + QStringLiteral("/") + f->objectName() + QStringLiteral(".png")));
        }
    }

    // Each form after a run with refused lines: "Finalizado", the notice naming the error
    // file, the file handed to the shell; with KT_CAPTURAS set, a picture of it.
    void trasImportarConRechazos_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QByteArray>("contenido");
        QTest::newRow("salespeople") << "VENDEDORES"
                                     << QByteArray("1\tUNO\t1\t80\t\t\t\t\t\t\t\t\t\r\n12345\tLARGO\r\n"
                                                   "2\tDOS\t9\t80\t\t\t\t\t\t\t\t\t\r\n");
        // The second line is too short for an article and the third has a code of more than 25
        // characters.
        QTest::newRow("articles") << "ARTICULOS"
                                  << QByteArray("A1\tTORNILLO\t\t\t1\t\tKG\t2\t1\t\t21\r\nA2\tCORTA\r\n"
                                                "XXXXXXXXXXXXXXXXXXXXXXXXXXX\tLARGO\t\t\t1\t\tUD\t2\t1\t\t21\r\n");
        // The second account does not begin with the customers' title 11201, and the third line
        // gives the unknown VAT condition 9.
        QTest::newRow("customers") << "CLIPROV"
                                   << QByteArray("15\tCLIENTE QUINCE\r\n2110100001\tOTRO TITULO\r\n17\tIVA MALO\t9\r\n");
    }
    void trasImportarConRechazos()
    {
        QFETCH(QString, modo);
        QFETCH(QByteArray, contenido);
        auto f = Crear(modo);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QTemporaryDir dir;
        QVERIFY(ElegirArchivo(*f, dir, QStringLiteral("datos.txt"), contenido));
        platform::ScopedScript script;
        // The click returns when the run is over, so the label and the recorded dialogs can be
        // read right after it.
        f->findChild<QPushButton*>(QStringLiteral("cmdImportar"))->click();
        QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(), QStringLiteral("Finalizado"));
        const auto abiertos = script->ofKind(QStringLiteral("open"));
        QCOMPARE(abiertos.size(), 1);
        const auto avisos = script->ofKind(QStringLiteral("notice"));
        QCOMPARE(avisos.size(), 1);
        // The expected text is built from the path that was opened, which proves that the notice
        // and the shell were given the same file.
        QCOMPARE(avisos[0].text, QStringLiteral("se detectaron errores, verifique el archivo ") + abiertos[0].text);
        QCOMPARE(avisos[0].title, QStringLiteral("ATENCION"));
        QFile errores(abiertos[0].text);
        QVERIFY(errores.open(QIODevice::ReadOnly));
        // One line of text for each refused line of the input: two of the three.
        QCOMPARE(errores.readAll().count("\r\n"), 2);
        const QString capturas = qEnvironmentVariable("KT_CAPTURAS");
        if (!capturas.isEmpty()) {
            QDir().mkpath(capturas);
            QVERIFY(f->grab().save(capturas + QStringLiteral("/") + f->objectName() + QStringLiteral("-rechazos.png")));
        }
    }

    // A run whose only refused lines lack a name: the notice names the error file, which
    // is not opened.
    void soloSinNombre_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QByteArray>("contenido");
        // The second cell, the name, is empty and the rest of the line is valid, so the missing
        // name is the single reason for the refusal.
        QTest::newRow("salespeople") << "VENDEDORES" << QByteArray("7\t\t1\t80\t\t\t\t\t\t\t\t\t\r\n");
        QTest::newRow("articles") << "ARTICULOS" << QByteArray("A9\t\t\t\t1\t\tUD\t2\t1\t\t21\r\n");
        QTest::newRow("customers") << "CLIPROV" << QByteArray("15\t\r\n");
    }
    void soloSinNombre()
    {
        QFETCH(QString, modo);
        QFETCH(QByteArray, contenido);
        auto f = Crear(modo);
        QTemporaryDir dir;
        QVERIFY(ElegirArchivo(*f, dir, QStringLiteral("datos.txt"), contenido));
        platform::ScopedScript script;
        f->findChild<QPushButton*>(QStringLiteral("cmdImportar"))->click();
        QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(), QStringLiteral("Finalizado"));
        // No opening is recorded, in contrast with trasImportarConRechazos, although an error file
        // has been written here as well.
        QVERIFY(script->ofKind(QStringLiteral("open")).isEmpty());
        const auto avisos = script->ofKind(QStringLiteral("notice"));
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos[0].text.startsWith(QStringLiteral("se detectaron errores, verifique el archivo ")),
                 qPrintable(avisos[0].text));
        // Nothing was opened, so the notice is the one place to learn the path from: what follows
        // the fixed text is the file name.
        QFile errores(avisos[0].text.mid(QStringLiteral("se detectaron errores, verifique el archivo ").size()));
        QVERIFY(errores.open(QIODevice::ReadOnly));
        QVERIFY(errores.readAll().startsWith("Debe informar"));
    }

    void titulosDeCliProv()
    {
        frmKTImportarCliProv f;
        // Both title boxes carry the same object name, so they are told apart by position here:
        // customers first, suppliers second.
        const auto cajas = f.findChildren<QLineEdit*>(QStringLiteral("txtCtaTit"));
        QCOMPARE(cajas.size(), 2);
        QCOMPARE(cajas[0]->text(), QStringLiteral("11201"));
        QCOMPARE(cajas[1]->text(), QStringLiteral("21101"));
        QVERIFY(!f.findChild<QCheckBox*>(QStringLiteral("ChkPorCuit"))->isChecked());
        // A blank title stops the run with its "Aviso".
        cajas[1]->setText(QStringLiteral(" "));
        QTemporaryDir dir;
        QVERIFY(ElegirArchivo(f, dir, QStringLiteral("c.txt"), "15\tX\r\n"));
        platform::ScopedScript script;
        f.findChild<QPushButton*>(QStringLiteral("cmdImportar"))->click();
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown[0].text, QStringLiteral("Debe informar las cuentas titulo correspondientes para continuar."));
    }

    // The customers and suppliers form's own captions, and each title box named by its
    // label, as a screen reader finds it.
    void rotulosDeCliProv()
    {
        frmKTImportarCliProv f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.findChild<QGroupBox*>(QStringLiteral("frameCuentas"))->title(), QStringLiteral("Cuentas de Compras"));
        const std::pair<const char*, const char*> cajas[] = {{"CTA_TIT_CLI", "Cta. titulo clientes :"},
                                                             {"CTA_TIT_PROV", "Cta. titulo proveedores :"}};
        for (const auto& [campo, rotulo] : cajas) {
            QLineEdit* caja = nullptr;
            for (QLineEdit* e : f.findChildren<QLineEdit*>(QStringLiteral("txtCtaTit")))
                if (e->property("DataField").toString() == QLatin1String(campo))
                    caja = e;
            QVERIFY2(caja, campo);
            // A line edit has no caption of its own, so the name reported here has to come from
            // the label tied to it. An untied label would look right on screen and still fail this
            // check.
            QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(caja);
            QVERIFY(ai);
            QCOMPARE(ai->text(QAccessible::Name), QLatin1String(rotulo));
        }
        QCOMPARE(f.findChild<QCheckBox*>(QStringLiteral("ChkPorCuit"))->text(),
                 QStringLiteral("Prioridad: Datos del CUIT segun AFIP - Obtiene los datos fiscales con solo el CUIT"));
        QStringList opciones;
        for (QRadioButton* o : f.findChildren<QRadioButton*>(QStringLiteral("optOpcion")))
            opciones << o->text();
        // The comparison also fixes the order: customers before suppliers.
        QCOMPARE(opciones, (QStringList{QStringLiteral("Clientes"), QStringLiteral("Proveedores")}));
    }

    void importarDuranteUnaCorrida()
    {
        // A click on "Importar" that arrives while the run lets events through does nothing:
        // one run, one error file opened.
        frmKTImportarVendedores f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTemporaryDir dir;
        // The code 12345 is over the four characters allowed, so the run writes one error file and
        // opens it. A second run would show up as a second opening.
        QVERIFY(ElegirArchivo(f, dir, QStringLiteral("v.txt"), "12345\tX\t1\t80\t\t\t\t\t\t\t\t\t\r\n"));
        auto* importar = f.findChild<QPushButton*>(QStringLiteral("cmdImportar"));
        platform::ScopedScript script;
        bool clicSegundo = false;
        // The timer is started before the click and can only fire once the running import
        // processes events, which places the second click in the middle of the run.
        QTimer::singleShot(0, &f, [&] {
            // A failing QVERIFY leaves just the lambda, not the test. clicSegundo would then stay
            // false and the check after the click reports it.
            QVERIFY(f.Nucleo().enCurso());
            clicSegundo = true;
            importar->click();
        });
        importar->click();
        QVERIFY(clicSegundo);
        QCOMPARE(script->ofKind(QStringLiteral("open")).size(), 1);
        QCOMPARE(f.findChild<QLabel*>(QStringLiteral("lblStatus"))->text(), QStringLiteral("Finalizado"));
    }

    void cierreTerminaElPrograma_data()
    {
        QTest::addColumn<bool>("porSalir");
        QTest::newRow("Salir") << true;
        QTest::newRow("closing the window") << false;
    }
    void cierreTerminaElPrograma()
    {
        // "Salir" and closing the window both end the event loop the program runs.
        QFETCH(bool, porSalir);
        // Only the form itself may end the loop, not the last window going away.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        const auto restaurar = qScopeGuard([] { QGuiApplication::setQuitOnLastWindowClosed(true); });
        frmKTImportarArticulos f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Zero delay, but it fires only when exec() below starts to process events, so the form is
        // closed from inside the loop it has to end.
        QTimer::singleShot(0, &f, [&] {
            if (porSalir)
                f.findChild<QPushButton*>(QStringLiteral("CmdSalir"))->click();
            else
                f.close();
        });
        QTimer limite;
        limite.setSingleShot(true);
        // The exit code 7 marks the time limit. A form that does not end the loop fails the
        // comparison with 0 after ten seconds instead of hanging the whole run.
        connect(&limite, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        limite.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    // Each form as the start mode shows it, inside the program's event loop, with the real
    // dialogs answered by a person (or left to time out): the answer never closes the form
    // nor ends the program, and the run finishes on a live form.
    void dialogosNoCierranElFormulario_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QByteArray>("contenido");  // "-" : a file that does not exist; "modelo": "Archivo
                                                    // Modelo" pressed where nothing opens the copy
        QTest::addColumn<bool>("porCuit");
        QTest::addColumn<QString>("mensaje");       // part of the dialog's text
        QTest::addColumn<QString>("boton");         // the button pressed ("": none)
        QTest::addColumn<QString>("estado");        // the progress label after the run
        // The box for completing by CUIT is ticked and the line carries a CUIT, so the run gets as
        // far as asking for the certificate. Accepting the message must not stop it: the label
        // still ends at "Finalizado".
        QTest::newRow("registry without certificate, Aceptar")
            << "CLIPROV" << QByteArray("15\tCLIENTE QUINCE\t\t\t80\t20-12345678-6\r\n") << true
            << "certificado (.crt)" << "Aceptar" << "Finalizado";
        QTest::newRow("missing file, Anular") << "VENDEDORES" << QByteArray("-") << false << "No se puede abrir"
                                              << "Anular" << "...";
        // The same empty file appears in two rows to separate the two answers: "Omitir" lets the
        // run end as finished, while "Anular" leaves the label at its initial "...".
        QTest::newRow("empty file, Omitir") << "ARTICULOS" << QByteArray() << false << "El archivo esta vacio"
                                            << "Omitir" << "Finalizado";
        QTest::newRow("empty file, Anular") << "VENDEDORES" << QByteArray() << false << "El archivo esta vacio"
                                            << "Anular" << "...";
        // The end notice names the error file: it waits for Aceptar.
        QTest::newRow("salespeople's end notice") << "VENDEDORES" << QByteArray("12345\tLARGO\t1\r\n") << false
                                                  << "se detectaron errores" << "Aceptar" << "Finalizado";
        QTest::newRow("end notice, Aceptar") << "CLIPROV" << QByteArray("2110100001\tOTRO TITULO\r\n") << false
                                             << "se detectaron errores" << "Aceptar" << "Finalizado";
        // This content is not written as input. It switches the test over to the model button, so
        // no import runs and the label keeps its "...".
        QTest::newRow("model copy nothing opens") << "ARTICULOS" << QByteArray("modelo") << false
                                                  << "No se pudo abrir el archivo " << "Aceptar" << "...";
    }
    void dialogosNoCierranElFormulario()
    {
        QFETCH(QString, modo);
        QFETCH(QByteArray, contenido);
        QFETCH(bool, porCuit);
        QFETCH(QString, mensaje);
        QFETCH(QString, boton);
        QFETCH(QString, estado);
        const auto previa = platform::currentUserInteraction();
        auto real = std::make_shared<InteraccionReal>();
        platform::setUserInteraction(real);
        // The checks below return early when they fail, so the earlier interaction and the
        // quit-on-last-window setting are put back by a guard and not at the end of the function.
        const auto restaurar = qScopeGuard([previa] {
            platform::setUserInteraction(previa);
            QGuiApplication::setQuitOnLastWindowClosed(true);
        });
        QTemporaryDir dir;
        // Stays as the path for the "-" row: nobody creates this file, so the import meets a name
        // that does not exist.
        QString ruta = dir.filePath(QStringLiteral("no-existe.txt"));
        const bool modelo = contenido == "modelo";
        const QString archivoModelo = QCoreApplication::applicationDirPath() + QStringLiteral("/MODELO_IMPORTACION_")
                                      + modo + QStringLiteral(".xls");
        const QByteArray hogar = qgetenv("HOME");
        const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
        // Captures by reference, so everything it reads is declared before it. It also runs before
        // dir is destroyed, so HOME is set back while the temporary home still exists.
        const auto casa = qScopeGuard([&] {
            if (!modelo)
                return;
            QFile::remove(archivoModelo);
            qputenv("HOME", hogar);
            if (!xdg.isEmpty())
                qputenv("XDG_CONFIG_HOME", xdg);
        });
        if (modelo) {
            // The copy goes to a home of the test's own.
            QFile m(archivoModelo);
            QVERIFY(m.open(QIODevice::WriteOnly));
            m.write("modelo");
            qputenv("HOME", dir.path().toUtf8());
            qunsetenv("XDG_CONFIG_HOME");
            real->abre = false;
        } else if (contenido != "-") {
            ruta = dir.filePath(QStringLiteral("datos.txt"));
            QFile a(ruta);
            QVERIFY(a.open(QIODevice::WriteOnly));
            a.write(contenido);
        }

        // A QPointer turns null when the form is deleted. That lets the code after a click ask
        // whether the form is still there instead of reading through a dangling pointer.
        QPointer<QWidget> f = MostrarFormularioMaestro(modo);
        QVERIFY(f);
        QVERIFY(QTest::qWaitForWindowExposed(f));
        f->findChild<QLineEdit*>(QStringLiteral("txtruta"))->setText(ruta);
        // Just one of the three forms has this box; for the others the lookup gives null and the
        // column has no effect.
        if (auto* chk = f->findChild<QCheckBox*>(QStringLiteral("ChkPorCuit")))
            chk->setChecked(porCuit);

        // The person: answers each message box that comes up, reading it first.
        QStringList vistos;
        QTimer persona;
        // The dialogs run event loops of their own inside the click, and this timer keeps firing
        // in them. That is how a blocked import gets its answer.
        connect(&persona, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // Every visible top-level window other than the form is taken for a dialog.
                if (!w->isVisible() || w == f)
                    continue;
                const QString texto = qobject_cast<QMessageBox*>(w) ? static_cast<QMessageBox*>(w)->text()
                                                                     : w->findChildren<QLabel*>().isEmpty()
                                                                           ? QString()
                                                                           : w->findChildren<QLabel*>().last()->text();
                // A dialog may be met on several ticks, so its text is noted once. The list serves
                // as evidence at the end and numbers the pictures.
                if (!vistos.contains(texto)) {
                    vistos << texto;
                    // With KT_CAPTURAS set, a picture of each dialog as it came up.
                    const QString capturas = qEnvironmentVariable("KT_CAPTURAS");
                    if (!capturas.isEmpty() && QDir().mkpath(capturas))
                        w->grab().save(capturas + QStringLiteral("/%1-%2-dialogo%3.png")
                                                      .arg(modo, QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'))
                                                      .arg(vistos.size()));
                }
                if (boton.isEmpty())
                    continue;
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->text().remove(QLatin1Char('&')) == boton) {
                        b->click();
                        // Leaves at once, because the click may have closed or deleted windows
                        // that are still in the list being walked.
                        return;
                    }
            }
        });
        persona.start(100);

        bool vivo = false;
        QString tras;
        QTimer::singleShot(0, [&] {
            f->findChild<QPushButton*>(modelo ? QStringLiteral("cmdVerEjemplo") : QStringLiteral("cmdImportar"))->click();
            // The pointer is tested before use, because the form may have been deleted while the
            // click was running.
            vivo = f && f->isVisible();
            if (f)
                tras = f->findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
            const QString capturas = qEnvironmentVariable("KT_CAPTURAS");
            if (f && !capturas.isEmpty())
                f->grab().save(capturas + QStringLiteral("/%1-%2-despues.png")
                                              .arg(modo, QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')));
            // A second look 300 ms later lets a close or a deletion queued by the dialog take
            // effect. vivo ends true only if the form was visible both times.
            QTimer::singleShot(300, [&] {
                // Still up after the dialogs are gone; "Salir" ends the program.
                vivo = vivo && f && f->isVisible();
                if (f)
                    f->findChild<QPushButton*>(QStringLiteral("CmdSalir"))->click();
            });
        });
        QTimer limite;
        limite.setSingleShot(true);
        connect(&limite, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        limite.start(30000);
        const int salida = QCoreApplication::exec();
        // Stopped before the checks, since its lambda writes into local variables of this
        // function.
        persona.stop();
        QCOMPARE(salida, 0);
        // When the form did not survive, the failure text lists the dialogs that were seen.
        QVERIFY2(vivo, qPrintable(vistos.join(QLatin1String(" / "))));
        QCOMPARE(tras, estado);
        bool visto = false;
        for (const QString& t : vistos)
            visto = visto || t.contains(mensaje);
        QVERIFY2(visto, qPrintable(vistos.join(QLatin1String(" / "))));
        // The form was created by MostrarFormularioMaestro and is released here. Deleting a null
        // pointer is harmless if it has already gone.
        delete f.data();
    }

    void cierreDuranteUnaCorrida()
    {
        // Closing the form while its run lets events through: the run ends on a live form,
        // then the form closes.
        frmKTImportarVendedores f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTemporaryDir dir;
        QVERIFY(ElegirArchivo(f, dir, QStringLiteral("v.txt"), "12345\tX\t1\t80\t\t\t\t\t\t\t\t\t\r\n"));
        platform::ScopedScript script;
        // Starts as true so that the test fails if the timer never fires: only a close() that left
        // the form visible can turn it false.
        bool cerradoEnCurso = true;
        QTimer::singleShot(0, &f, [&] {
            QVERIFY(f.Nucleo().enCurso());
            f.close();
            cerradoEnCurso = !f.isVisible();
        });
        f.findChild<QPushButton*>(QStringLiteral("cmdImportar"))->click();
        // The close request in mid-run was put off. The later check that the form is hidden shows
        // that it was kept and carried out once the run was over.
        QVERIFY(!cerradoEnCurso);
        QCOMPARE(f.findChild<QLabel*>(QStringLiteral("lblStatus"))->text(), QStringLiteral("Finalizado"));
        QVERIFY(!f.isVisible());
    }

    void modelosJuntoAlPrograma()
    {
        // The build writes the three model workbooks beside the program: sheet "Datos" with
        // the layout's column names, the same the form's layout grid lists.
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        // Without a built program there is nothing to compare, so the test is skipped and not
        // failed.
        if (bin.isEmpty() || !QFile::exists(bin + QStringLiteral("/KTImportarComprobantes")))
            QSKIP("the built program is not at hand");
        // Reads the first row of the sheet and prints it joined with tabs as UTF-8 bytes. Writing
        // to the binary buffer keeps the console's encoding from changing accented titles.
        const char* leer = "import sys, xlrd\n"
                           "hoja = xlrd.open_workbook(sys.argv[1]).sheet_by_name('Datos')\n"
                           "sys.stdout.buffer.write('\\t'.join(hoja.row_values(0)).encode('utf-8'))\n";
        for (const QString& modo : {QStringLiteral("VENDEDORES"), QStringLiteral("ARTICULOS"), QStringLiteral("CLIPROV")}) {
            const ResultadoHijo r = CorrerPython(
                {QStringLiteral("-c"), QLatin1String(leer), bin + QStringLiteral("/MODELO_IMPORTACION_") + modo + QStringLiteral(".xls")});
            QVERIFY2(r.bien(), r.errores.constData());
            const QStringList titulos = QString::fromUtf8(r.salida).split(QLatin1Char('\t'));
            auto f = Crear(modo);
            auto* grilla = f->findChild<QTableWidget*>(QStringLiteral("MSFlexGrid1"));
            // The salespeople form has no grid to compare with, so the number of titles is checked
            // instead: 13, as many columns as its import requires.
            if (!grilla) {
                QCOMPARE(titulos.size(), 13);
                QCOMPARE(titulos.first(), QStringLiteral("Codigo"));
                continue;
            }
            QCOMPARE(titulos.size(), modo == u"ARTICULOS" ? 16 : 23);
            // The first title is the one the import passes over as a title line.
            QCOMPARE(titulos.first(), QStringLiteral("Codigo"));
            // Grid row i describes title i. Row 0 is left out because the customers' grid says
            // "Cuenta" where the workbook says "Codigo", and the last row is left out as well:
            // articles compare rows 1 to 13, customers and suppliers rows 1 to 22.
            for (int i = 1; i + 1 < grilla->rowCount(); ++i)
                QCOMPARE(titulos.value(i), grilla->item(i, 1)->text());
        }
    }

    void sinPantalla()
    {
        // The built program in each master-data start mode without a display: it says so on
        // its error output and ends with a failure.
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty() || !QFile::exists(bin + QStringLiteral("/KTImportarComprobantes")))
            QSKIP("the built program is not at hand");
        // The file name is taken while the connection is still there; afterwards another process
        // works on the same database file.
        const QString base = base_->archivo();
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        QVERIFY(!linea.isEmpty());
        for (const char* modo : {"VENDEDORES", "ARTICULOS", "CLIPROV"}) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TMPDIR"), temp_.path());
            env.remove(QStringLiteral("DISPLAY"));
            // The platform setting goes too, not just the display addresses: a child that
            // inherited an offscreen platform would start its form and never report the missing
            // screen.
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            p.setProcessEnvironment(env);
            p.start(bin + QStringLiteral("/KTImportarComprobantes"),
                    {QString(linea).replace(QStringLiteral("orbe@"),
                                            QStringLiteral("@ParametroAdicional=%1; orbe@").arg(QLatin1String(modo)))});
            if (!p.waitForFinished(60000)) {
                // The child is ended and waited for before the failure is reported, so no process
                // outlives the test with the database open.
                p.kill();
                p.waitForFinished();
                QFAIL(modo);
            }
            const QByteArray errores = p.readAllStandardError();
            // A crash also ends with a failure, so a normal exit is required separately from the
            // exit code 1.
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QVERIFY2(p.exitCode() == 1, modo);
            QVERIFY2(errores.contains("necesita una pantalla"), errores.constData());
        }
    }

    void modosDeArranque()
    {
        // Registered as the program's start-up registers them.
        for (const QString& modo : {QStringLiteral("VENDEDORES"), QStringLiteral("ARTICULOS"), QStringLiteral("CLIPROV")}) {
            RegistrarFormularioMaestro(modo, [modo] { MostrarFormularioMaestro(modo); });
            QVERIFY(AbrirFormularioMaestro(modo));
            QWidget* abierta = nullptr;
            // Opening reports only success, so the form is looked for among the visible top-level
            // windows.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && qobject_cast<FormImportacionMaestros*>(w))
                    abierta = w;
            QVERIFY2(abierta, qPrintable(modo));
            // "VENDEDORES" becomes "Vendedores" by lowering all but the first letter. The same
            // rule would give "Cliprov", which is why that mode is spelt out.
            QVERIFY(abierta->objectName().contains(modo == u"CLIPROV" ? QStringLiteral("CliProv") : modo.left(1) + modo.mid(1).toLower()));
            // Removed before the next turn, otherwise the search could find this form in place of
            // the new one.
            delete abierta;
        }
    }
};

QTEST_MAIN(TstFormularios)
#include "tst_formularios.moc"

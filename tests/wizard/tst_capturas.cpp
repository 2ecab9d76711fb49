// Pictures of the run viewer for a person to look at: set KT_CAPTURAS to a folder and run
// under a display server (xvfb-run -a, QT_QPA_PLATFORM=xcb).
#include "data/Conexion.h"
#include "data/DB_Dll.h"
#include "grid/QzDbGrid.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "voucher_import/run/MotorImportacion.h"
#include "forms_support/FrmMsgBox.h"
#include "forms_support/WidgetInteraction.h"
#include "voucher_import/booking/CuentasPorOmision.h"
#include "wizard/ArranqueImportacion.h"
#include "wizard/FrmControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <QDate>
#include <QSqlQuery>
#include <QProgressDialog>
#include <QLineEdit>
#include <QComboBox>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The window as drawn, and under a display server the screen as a person sees it.
void Guardar(QWidget* w, const QString& carpeta, const QString& nombre)
{
    // grab() paints the widget into a pixmap, so this picture comes out even on the offscreen
    // platform, though without the window frame or anything lying on top of it.
    w->grab().save(carpeta + u'/' + nombre + QStringLiteral(".png"));
    // Window id 0 stands for the whole screen, which shows where a box was placed and what it
    // covers. The offscreen platform has no real screen to copy, so only the first picture is made
    // there.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && qgetenv("QT_QPA_PLATFORM") != "offscreen")
        if (QScreen* s = w->screen())
            s->grabWindow(0).save(carpeta + u'/' + nombre + QStringLiteral("-pantalla.png"));
}
}  // namespace

// Each slot is a test on its own: it skips without KT_CAPTURAS, builds its own database, drives
// the real forms and leaves PNG files. The folder must already exist, since nothing here creates
// it. Apart from the last slot, the result of saving is not checked, so a pass says that the steps
// ran and not that the pictures look right.
class TstCapturas : public QObject {
    Q_OBJECT
private slots:
    // Sixty plain rows in run 1 are pictured three times from one viewer: scrolled to the totals,
    // after a search by name, and then sorted by date. The steps build on each other, so changing
    // an early one alters the later pictures.
    void visor()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        // Skipping before the database is built keeps an ordinary test run, with no folder given,
        // free of that cost.
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS not set");
        BaseDePrueba base(true);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        // Picked by i % 4, so the sixty rows share the four messages evenly, fifteen each. Row 4
        // takes the first and row 1 the second.
        const char* mensajes[] = {"CORRECTO - SE DIO DE ALTA EN EL SISTEMA", "CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA",
                                  "ERROR - CUIT INVALIDO", "EXISTE EN ARCHIVO NO EN SISTEMA"};
        // Row 7 gets number 00000007, amount 8641.50, account 1107 and 19/02/2024, because 7 * 7 =
        // 49 days after 1 January. Since 7 and 60 share no factor, the rows cover the sixty days
        // from 01/01 to 29/02 once each but out of order, which gives the later sort something to
        // do. TRANSMISION 1 is the run that Cargar is asked for below.
        for (int i = 1; i <= 60; ++i)
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                                    "TRANSMISION, MENSAJE, NOMBRE) VALUES ('FC', '0001', '%1', 'A', %2, '110%3', '%4', 1, "
                                    "'%5', 'Cliente %3 S.R.L.')")
                         .arg(i, 8, 10, QLatin1Char('0'))
                         .arg(i * 1234.5, 0, 'f', 2)
                         .arg(i)
                         .arg(QDate(2024, 1, 1).addDays((i * 7) % 60).toString(QStringLiteral("dd/MM/yyyy")))
                         .arg(QString::fromLatin1(mensajes[i % 4])));
        platform::ScopedScript s;
        FrmControl f;
        f.Cargar(QStringLiteral("1"));
        // Clearing the window state first lets the resize hold, so the pictures have the same size
        // from run to run.
        f.setWindowState(Qt::WindowNoState);
        f.resize(1280, 760);
        f.show();
        f.OptTipo_Click(0);  // the amounts are totalled from the second load
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // qWait keeps the event loop turning, so pending layout and painting are finished before
        // the grid is scrolled and pictured.
        QTest::qWait(200);
        f.QzDbGrid1->MsFlexGrid()->vista()->scrollToBottom();  // the totals row
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-totales.png"));

        grid::QzDbGrid& g = *f.QzDbGrid1;
        g.Toolbar1_ButtonMenuClick(1);
        // The search is limited to the name column. The text occurs in eleven of the sixty names:
        // Cliente 2 and Cliente 20 to Cliente 29.
        g.cboFiltroCampo()->setCurrentText(QStringLiteral("NOMBRE"));
        g.txtBuscar()->setText(QStringLiteral("Cliente 2"));
        g.BuscarEnGrilla();
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-busqueda.png"));

        // The sort handler takes no argument, so the column is chosen by making a cell of it
        // current first. IndexColGrid finds the column by its field name, which spares the test a
        // fixed position.
        g.MsFlexGrid()->setRow(1);
        g.MsFlexGrid()->setCol(g.IndexColGrid(QStringLiteral("FECHA")));
        g.ImgOrdenDesc_Click();
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-orden-desc.png"));
    }

    // A run with rows written without a date and an amount of thousands of millions,
    // five rows a page, sorted by date descending: the last page holds the undated rows.
    void visorDescendenteConImporteGrande()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS not set");
        BaseDePrueba base(true);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        // Rows 3, 6, 9 and 12 have no date; the other eight run from 02/01/2024 to 12/01/2024. At
        // five a page the twelve rows make pages of 5, 5 and 2. Sorted descending with the undated
        // rows last, page one holds rows 11, 10, 8, 7 and 5, page two holds 4, 2, 1 and two
        // undated, and the last page the other two undated.
        for (int i = 1; i <= 12; ++i) {
            const bool sinFecha = i % 3 == 0;
            // Here %4 has no quotes around it in the SQL, unlike in visor(): the argument is
            // either the bare word NULL or a date that brings its own quotes. With quotes in the
            // template, the undated rows would hold the text NULL instead of a null. Amounts are
            // formatted with two fixed decimals, and the large one of row 2 is given as text, so
            // no exponent form can appear.
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                                    "TRANSMISION, MENSAJE, NOMBRE) VALUES ('FC', '0001', '%1', 'A', %2, '110%3', %4, 1, "
                                    "'%5', 'Cliente %3 S.R.L.')")
                         .arg(i, 8, 10, QLatin1Char('0'))
                         .arg(i == 2 ? QStringLiteral("1234567890.12") : QString::number(i * 1234.5, 'f', 2))
                         .arg(i)
                         .arg(sinFecha ? QStringLiteral("NULL")
                                       : QLatin1Char('\'') + QDate(2024, 1, 1).addDays(i).toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('\''))
                         .arg(sinFecha ? QStringLiteral("ERROR - FECHA INVALIDA") : QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA")));
        }
        platform::ScopedScript s;
        FrmControl f;
        f.Cargar(QStringLiteral("1"));
        f.setWindowState(Qt::WindowNoState);
        f.resize(1280, 420);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        grid::QzDbGrid& g = *f.QzDbGrid1;
        // Setting the text only fills the combo box; the handler called next is what applies the
        // page size. It comes before the sort so that the pictures start from pages of five.
        g.cboRegistros()->setEditText(QStringLiteral("5"));
        g.CboRegistros_Enter();
        g.MsFlexGrid()->setRow(1);
        g.MsFlexGrid()->setCol(g.IndexColGrid(QStringLiteral("FECHA")));
        g.ImgOrdenDesc_Click();
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-desc-pagina1.png"));
        // Two steps forward from the first page reach the third, which is the last one for twelve
        // rows.
        g.cmdSiguiente_Click();
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-desc-pagina2.png"));
        g.cmdSiguiente_Click();
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-desc-ultima.png"));
    }

    // A real run with refused vouchers, then the viewer's error filter: each refusal listed
    // with its file line and reason.
    void visorDeUnaCorridaConRechazos()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS not set");
        BaseDePrueba base(true);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        // Builds one tab-separated line of nineteen fields ending in CR LF, with only the account,
        // number, date and total left open. The fixed amounts are 100 and 21, so 121 is the total
        // that agrees with them and 130 is one that does not.
        const auto linea = [](const char* cuenta, const char* nro, const char* fecha, const char* total) {
            return QByteArray(cuenta) + "\tCLIENTE DEMO UNO S.R.L.\t30711111118\t\t\t\t0001-" + nro + "\tA\t" + fecha
                   + "\t100\t0\t21\t0\t0\t0\t\t" + total + "\tFC\t\r\n";
        };
        // The folder and the file in it are removed when this object goes out of scope, so it has
        // to outlive the import.
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("ventas.txt"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(linea("112010002", "00000001", "05/03/2024", "121"));
        f.write(linea("112010002", "00000002", "05/03/2023", "121"));  // closed exercise
        f.write(linea("112019999", "00000003", "05/03/2024", "121"));  // no such customer
        f.write(linea("112010002", "00000004", "05/03/2024", "130"));  // parts and total differ
        f.write(linea("112010002", "00000005", "31/04/2024", "121"));  // no such date
        // Closing flushes the buffered lines to disk before the importer opens the same path.
        f.close();
        platform::ScopedScript s;
        OpcionesImportacion o;
        o.tipo = TipoImportacion::VentasPersonalizado;
        o.ruta = ruta;
        // The vouchers are really entered, not just compared, which is why one addition can be
        // expected below.
        o.soloComparar = false;
        o.ctaCompra = QStringLiteral("411010001");
        o.ctaIva = QStringLiteral("213010001");
        MotorImportacion m(o);
        const ResultadoImportacion r = m.ControlImportacion();
        // Only the first of the five lines is acceptable; the other four each break one rule. A
        // different count means the pictures would show another case than the one intended.
        QCOMPARE(r.Altas, 1);
        FrmControl v;
        // The run number comes from the result, so the viewer shows this run whatever number the
        // database gave it.
        v.Cargar(r.NroTransmision);
        v.setWindowState(Qt::WindowNoState);
        v.resize(1280, 420);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        // A real mouse click goes through the button's own signals, where visor() calls the
        // handler directly. It needs the window on screen, hence the wait above. Button 1 gives
        // the picture of the errors and button 2 that of the correct rows.
        QTest::mouseClick(v.OptTipo[1], Qt::LeftButton);
        QTest::qWait(150);
        v.grab().save(carpeta + QStringLiteral("/frmcontrol-corrida-errores.png"));
        QTest::mouseClick(v.OptTipo[2], Qt::LeftButton);
        QTest::qWait(150);
        v.grab().save(carpeta + QStringLiteral("/frmcontrol-corrida-correctos.png"));
    }

    // The end notice of run 12 with refusals, its report under a long home folder: the box
    // grows to show every line and waits for the user. Then the viewer of that run (its
    // register row, "Ver Informe"), "Borrar Altas" on it (it only compared) and the total of
    // a tax-site list with a credit note.
    void finDeCorridaVisorYBorrarAltas()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS not set");
        QTemporaryDir casa;
        const QString datos = casa.filePath(QStringLiteral("home/maria.fernandez.estudio.contable.asociados/.local/share"));
        // The temporary folder itself exists but the long chain under it does not, so mkpath
        // creates the missing levels.
        QVERIFY(QDir().mkpath(datos));
        // Set before the database is opened and the import runs, so that the report's path is
        // already the long one when the notice quotes it.
        qputenv("XDG_DATA_HOME", datos.toUtf8());
        BaseDePrueba base(true);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        // Eleven earlier runs are registered so that the import below becomes number 12, a number
        // with two digits.
        for (int i = 1; i <= 11; ++i)
            Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, ANULADO, observaciones) VALUES "
                                    "('R', %1, '2026-12-01 00:00:00', 0, 'Archivo de Ventas personalizado')")
                         .arg(i));
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("ventas.txt"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Same line layout as in the previous test, with the date fixed. Of the four lines written
        // below, numbers 1 and 6 are good, 3 names an unknown customer and 4 has a total of 130
        // against parts of 121.
        const auto linea = [](const char* cuenta, const char* nro, const char* total) {
            return QByteArray(cuenta) + "\tCLIENTE DEMO UNO S.R.L.\t30711111118\t\t\t\t0001-" + nro
                   + "\tA\t05/03/2024\t100\t0\t21\t0\t0\t0\t\t" + total + "\tFC\t\r\n";
        };
        f.write(linea("112010002", "00000001", "121"));
        f.write(linea("112019999", "00000003", "121"));
        f.write(linea("112010002", "00000004", "130"));
        f.write(linea("112010002", "00000006", "121"));
        f.close();

        // The real notice (closed by its button once pictured); nothing else is shown.
        struct ConAvisoReal : platform::ScriptedInteraction {
            // Only this kind of message is overridden; the others keep the scripted behaviour. The
            // base is told first, then the real box opens and holds the import until it is closed.
            void timedNotice(const QString& t, int estilo, const QString& titulo, int espera) override
            {
                ScriptedInteraction::timedNotice(t, estilo, titulo, espera);
                FrmMsgBox::Mostrar(t, estilo, titulo, espera);
            }
        };
        auto guion = std::make_shared<ConAvisoReal>();
        // Kept so that the handler in force before the test can be put back, once after the import
        // and again after the deletion.
        const auto antes = platform::currentUserInteraction();
        platform::setUserInteraction(guion);
        // An empty window on show during the import, so that the screen picture has a form behind
        // the notice.
        QWidget asistente;
        asistente.resize(900, 540);
        asistente.show();
        QVERIFY(QTest::qWaitForWindowExposed(&asistente));
        // The import blocks this function, so the notice can only be handled from a timer that
        // fires inside the box's own event loop. It repeats because the time until the box appears
        // depends on the import. A tick that finds no visible box does nothing; one that finds it
        // saves the picture and presses the button, which lets Importar go on.
        QTimer reloj;
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<FrmMsgBox*>(w); m && m->isVisible()) {
                    Guardar(m, carpeta, QStringLiteral("aviso-fin-corrida-12"));
                    QTest::mouseClick(m->CmdAceptar, Qt::LeftButton);
                }
        });
        reloj.start(400);
        OpcionesImportacion o;
        o.tipo = TipoImportacion::VentasPersonalizado;
        o.ruta = ruta;
        o.soloComparar = true;
        o.ctaCompra = QStringLiteral("411010001");
        o.ctaIva = QStringLiteral("213010001");
        ArranqueImportacion a;
        a.tipo = TipoImportacion::VentasPersonalizado;
        a.ruta = ruta;
        a.cuentas.ctaCompra = o.ctaCompra;
        a.cuentas.ctaIva = o.ctaIva;
        // An empty callback, because the test opens its own viewer on this run further down.
        a.alMostrarControl = [](const QString&) {};
        const ResultadoImportacion r = a.Importar(QStringLiteral("   1"));
        reloj.stop();
        // These two checks make sure the pictured notice was the intended one: a run number of at
        // least two digits, and refusals to report.
        QVERIFY(r.NroTransmision.toInt() >= 10);
        QVERIFY(r.Rechazados > 0);
        platform::setUserInteraction(antes);

        // From here on questions must appear as real message boxes, since the next picture is of
        // one.
        platform::setUserInteraction(std::make_shared<platform::WidgetInteraction>());
        FrmControl v;
        v.Cargar(r.NroTransmision);
        v.setWindowState(Qt::WindowNoState);
        v.resize(1280, 420);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QTest::qWait(150);
        Guardar(&v, carpeta, QStringLiteral("frmcontrol-registro-informe"));
        // Armed before the click because the box blocks until it is answered: the timer fires
        // within the box's event loop, saves the picture and accepts it. Without this the test
        // would wait for a person.
        QTimer::singleShot(600, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) {
                    Guardar(m, carpeta, QStringLiteral("borrar-altas-solo-comparacion"));
                    m->accept();
                }
        });
        v.CmdBorrar_Click();
        platform::setUserInteraction(antes);

        // The total of three invoices and a credit note.
        platform::ScopedScript s;
        OpcionesImportacion arca;
        arca.tipo = TipoImportacion::ArcaEmitidos;
        // The sample is read from the source tree, so KT_SOURCE_DIR must point to its root.
        arca.ruta = QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/samples/arca_emitidos_demo.csv");
        arca.soloComparar = true;
        // Dereferenced directly below, so this import type must have default accounts.
        const auto c = CuentasPorOmision(TipoImportacion::ArcaEmitidos);
        arca.ctaCompra = c->ctaCompra;
        arca.ctaIva = c->ctaIva;
        MotorImportacion m(arca);
        const ResultadoImportacion ra = m.ControlImportacion();
        FrmControl t;
        t.Cargar(ra.NroTransmision);
        t.setWindowState(Qt::WindowNoState);
        t.resize(1280, 320);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QTest::qWait(150);
        Guardar(&t, carpeta, QStringLiteral("frmcontrol-total-con-nota-de-credito"));
    }

    // A long notice over a narrow form at the right edge of the screen (the CLIPROV form's
    // error-file notice): inside the screen, its text wrapped. Then the viewer of a run with
    // long reasons at 1,366 pixels after "Ajustar Columnas", and under "Ver todos" its total.
    void avisoAngostoYVisorAjustado()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS not set");
        // The available area leaves out panels and docks, so the form's position is measured from
        // the space a window may really use.
        const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget forma;
        forma.setWindowTitle(QStringLiteral("Importacion de Clientes y Proveedores"));
        forma.resize(360, 260);
        // right() is the last pixel inside the area, so the edge is one further. On a screen 1366
        // wide, right() is 1365 and the form starts at 1366 - 380 = 986; being 360 wide it ends at
        // 1346, leaving 20 pixels to the edge.
        forma.move(pantalla.right() + 1 - 380, pantalla.top() + 40);
        forma.show();
        forma.activateWindow();
        // Waits for the form to be active, not merely exposed, because Mostrar is given no parent
        // and the active window is the only link between the two.
        QVERIFY(QTest::qWaitForWindowActive(&forma));
        // One shot is enough here: the box opens straight after this, with no import before it. It
        // must be armed first, as Mostrar does not return until the box is closed.
        QTimer::singleShot(500, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<FrmMsgBox*>(w); m && m->isVisible()) {
                    Guardar(m, carpeta, QStringLiteral("aviso-angosto-borde"));
                    QTest::mouseClick(m->CmdAceptar, Qt::LeftButton);
                }
        });
        FrmMsgBox::Mostrar(QStringLiteral("se detectaron errores, verifique el archivo /home/maria.fernandez.estudio.contable."
                                          "asociados/.local/share/KTImportarComprobantes/informes/"
                                          "KTImportarCliProv_errores_20261218_101010.txt"),
                           0, QStringLiteral("ATENCION"), 0);
        // Hidden so that it does not show up in the screen picture taken at the end.
        forma.hide();

        BaseDePrueba base(true);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        // Rows 4, 8 and 12 take the short message and rows 1, 5 and 9 the very long one, so the
        // column adjustment has to cope with both in one grid.
        const char* mensajes[] = {"CORRECTO - SE DIO DE ALTA EN EL SISTEMA",
                                  "ERROR Linea 3: Cuenta Inexistente - CUIT : 20111111112 | Razon : DISTRIBUIDORA DEL "
                                  "LITORAL Y NOROESTE ARGENTINO SOCIEDAD DE RESPONSABILIDAD LIMITADA | Linea 3",
                                  "ERROR Linea 4: moneda \"YEN\" sin equivalencia",
                                  "ERROR, DIFIERE IMPORTES : Archivo: 1210,05 sistema: 1210,5 Dif: -0,45"};
        // Each arg() call fills the lowest marker left, so the calls follow the numbers and not
        // the places in the text: %6 stands first but is filled last. Row 10 becomes an NC
        // numbered 00000010 for 12345.00, account 112010000, dated 2024-03-02. The day 1 + i % 9
        // stays between 1 and 9, which the fixed 0 before it relies on. Doubling apostrophes keeps
        // a message from ending its SQL literal early.
        for (int i = 1; i <= 12; ++i)
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                                    "TRANSMISION, MENSAJE, NOMBRE) VALUES ('%6', '0001', '%1', 'A', %2, '11201000%3', "
                                    "'2024-03-0%4 00:00:00', 1, '%5', 'CLIENTE DEMO %3 S.R.L.')")
                         .arg(i, 8, 10, QLatin1Char('0'))
                         .arg(i * 1234.5, 0, 'f', 2)
                         .arg(i % 10)
                         .arg(1 + i % 9)
                         .arg(QString::fromUtf8(mensajes[i % 4]).replace(u'\'', QStringLiteral("''")))
                         .arg(i % 5 == 0 ? QStringLiteral("NC") : QStringLiteral("FC")));
        platform::ScopedScript s;
        FrmControl f;
        f.Cargar(QStringLiteral("1"));
        f.setWindowState(Qt::WindowNoState);
        f.resize(1366, 560);
        // At the top left corner the whole window falls within the screen picture, provided the
        // screen is at least 1366 wide.
        f.move(0, 0);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Sent after the window has its final size and is on screen, so the adjusted columns are
        // seen at that width.
        f.QzDbGrid1->Toolbar1_ButtonClick(QStringLiteral("AJUSTACOL"));
        QTest::qWait(150);
        Guardar(&f, carpeta, QStringLiteral("frmcontrol-1366-ajustado"));
    }

    // A search over all pages that finds nothing: the empty grid under the header.
    void visorBusquedaSinHallazgo()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS not set");
        BaseDePrueba base(true);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        // The stored texts contain no letter z, which the search below depends on.
        for (int i = 1; i <= 8; ++i)
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                                    "TRANSMISION, MENSAJE, NOMBRE) VALUES ('FC', '0001', '%1', 'A', 100, '1101', '05/03/2024', 1, "
                                    "'CORRECTO - SE DIO DE ALTA EN EL SISTEMA', 'Cliente %1 S.R.L.')")
                         .arg(i, 8, 10, QLatin1Char('0')));
        platform::ScopedScript s;
        FrmControl f;
        f.Cargar(QStringLiteral("1"));
        f.setWindowState(Qt::WindowNoState);
        f.resize(1280, 420);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Underscores are one-character wildcards in SQL LIKE. Because of the z, the text matches
        // none of the rows whether they are read that way or literally. No field is chosen here,
        // unlike the search in visor().
        f.QzDbGrid1->txtBuscar()->setText(QStringLiteral("_ _ _ z"));
        f.QzDbGrid1->BuscarEnGrilla();
        QTest::qWait(150);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-busqueda-sin-hallazgo.png"));
    }

    // The notice shown while a file made by an earlier build is upgraded (its run viewer's
    // indexes built over 300,000 control rows).
    void avisoDeActualizacion()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS not set");
        BaseDePrueba base(false);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        QSqlQuery q(gDB().gCnn->baseQt());
        // Lists the table's indexes from SQLite's own catalogue, leaving out the one that is to
        // stay.
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'AUX_MV_CTROL_CPTE' "
                              "AND name <> 'IX_AUX_MV_CTROL_CPTE_TRANS'"));
        // The names are copied and the query finished before anything is dropped, because SQLite
        // refuses to drop an index while a SELECT is still active on the same connection.
        QStringList indices;
        while (q.next())
            indices << q.value(0).toString();
        q.finish();
        for (const QString& i : indices)
            Ejecutar(QStringLiteral("DROP INDEX ") + i);
        // The recursive query counts from 1 to 300000, so a single statement writes the rows
        // without a round trip for each. i % 7 spreads them over runs 0 to 6. The volume matters:
        // building the indexes must take long enough for the notice to be seen.
        Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, TRANSMISION, MENSAJE, NOMBRE) "
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                                "SELECT 'FC', i, i % 7, 'ERROR ' || i, 'Cliente ' || i FROM n"));
        // Marks the file as an older one, so that the next Open finds it in need of an upgrade. It
        // comes last, when the old state is complete.
        Ejecutar(QStringLiteral("PRAGMA user_version = 1"));
        const auto anterior = platform::currentUserInteraction();
        platform::setUserInteraction(std::make_shared<platform::WidgetInteraction>());
        // Becomes true only if a visible progress window was found and its picture was saved.
        bool tomada = false;
        // Open blocks until the upgrade is done, so the picture depends on the timer firing while
        // the progress window handles events. There is one try, 400 ms after arming: an upgrade
        // that ends sooner leaves tomada false and the test fails.
        QTimer::singleShot(400, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) {
                    tomada = d->grab().save(carpeta + QStringLiteral("/aviso-actualizacion.png"));
                }
        });
        {
            // A second connection to the same file, because the upgrade happens on opening. The
            // inner block destroys it before the earlier message handler is put back.
            Conexion cn;
            cn.Open(QStringLiteral("Server=sqlite;Database=") + base.archivo());
        }
        platform::setUserInteraction(anterior);
        QVERIFY(tomada);
    }
};

// Since widgets are in use, this main creates a QApplication and then runs the private slots in
// the order they are declared.
QTEST_MAIN(TstCapturas)
#include "tst_capturas.moc"

// Pictures of the notice windows and of a themed sample form, for a person to look at:
// set KT_CAPTURAS to a folder (and run under a display server to see the real windows).
#include "forms_support/BarraEstado.h"
#include "data/Dll_Display.h"
#include "forms_support/FrmMsgBox.h"
#include "forms_support/InteraccionFormularios.h"
#include "forms_support/Lbf_CtrlDisplay.h"
#include "forms_support/ModEstilos.h"
#include "startup/ModAcceso.h"
#include "startup/ModBases.h"
#include "forms_support/frmAcceso.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Reads the variable on each call. An unset variable and an empty one both give an empty string,
// which initTestCase() takes as the signal to skip.
QString Carpeta() { return qEnvironmentVariable("KT_CAPTURAS"); }

// Writes nombre.png from the widget itself and, on a real display, nombre-pantalla.png from the
// whole root window. The second picture comes from the external import program; execute() waits
// for it to end, so the window is still up while the screen is read.
void Guardar(QWidget* w, const QString& nombre)
{
    // grab() renders the widget into a pixmap without going through the screen, so this picture
    // also comes out on the offscreen platform.
    w->grab().save(Carpeta() + u'/' + nombre + QStringLiteral(".png"));
    // Under a display server, the screen as a person sees it (opacity included).
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && qgetenv("QT_QPA_PLATFORM") != "offscreen")
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     Carpeta() + u'/' + nombre + QStringLiteral("-pantalla.png")});
}

// Builds the form without a parent and hands it over to the caller, who must delete it. The child
// widgets end up owned by the form through the layouts and addTab().
QWidget* FormularioMuestra()
{
    auto* f = new QWidget;
    f->setObjectName(QStringLiteral("frmMuestra"));
    f->setWindowTitle(QStringLiteral("Importar Comprobantes"));
    auto* raiz = new QVBoxLayout(f);
    auto* tab = new QTabWidget(f);
    auto* pagina = new QWidget;
    auto* g = new QGridLayout(pagina);
    g->addWidget(new QLabel(QStringLiteral("Archivo:")), 0, 0);
    auto* archivo = new QLineEdit(QStringLiteral("/home/ana/ventas.xls"));
    g->addWidget(archivo, 0, 1);
    g->addWidget(new QPushButton(QStringLiteral("Examinar")), 0, 2);
    auto* modo = new QGroupBox(QStringLiteral("Modo"));
    auto* ml = new QVBoxLayout(modo);
    auto* comparar = new QRadioButton(QStringLiteral("Solo comparar"));
    comparar->setChecked(true);
    ml->addWidget(comparar);
    ml->addWidget(new QRadioButton(QStringLiteral("Crear los comprobantes que faltan")));
    ml->addWidget(new QCheckBox(QStringLiteral("Crear las cuentas que faltan")));
    g->addWidget(modo, 1, 0, 1, 3);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Ventas"), QStringLiteral("Compras")});
    g->addWidget(new QLabel(QStringLiteral("Tipo:")), 2, 0);
    g->addWidget(combo, 2, 1);
    tab->addTab(pagina, QStringLiteral("Archivo"));
    auto* grilla = new QTableWidget(3, 3);
    grilla->setHorizontalHeaderLabels({QStringLiteral("Cuenta"), QStringLiteral("Nombre"), QStringLiteral("Importe")});
    grilla->setItem(0, 0, new QTableWidgetItem(QStringLiteral("1.1.01")));
    grilla->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Caja")));
    grilla->setItem(0, 2, new QTableWidgetItem(QStringLiteral("1.234,50")));
    tab->addTab(grilla, QStringLiteral("Cuentas"));
    raiz->addWidget(tab);
    auto* total = new QLabel(QStringLiteral(" Total importado "));
    // White text on a label that fills no background is a special case of the theme: labelRules in
    // tst_estilos.cpp expects it to get a filled black background.
    QPalette p = total->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    total->setPalette(p);
    raiz->addWidget(total);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    auto* importar = new QPushButton(QStringLiteral("Importar"));
    // The three buttons of this row reach their role by different ways: this one by being the
    // default, the next by its Cancel property, and Salir by its caption alone.
    importar->setDefault(true);
    botones->addWidget(importar);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"));
    cancelar->setProperty("Cancel", true);
    botones->addWidget(cancelar);
    botones->addWidget(new QPushButton(QStringLiteral("Salir")));
    raiz->addLayout(botones);
    // Created without a parent; adding it to raiz, the form's own layout, gives it to the form.
    auto* barra = new BarraEstado;
    barra->Panel(QStringLiteral("SERVER"))->setText(QStringLiteral("Srv: sqlite"));
    barra->Panel(QStringLiteral("BASEDEDATOS"))->setText(QStringLiteral("Db: empresa.db"));
    barra->Panel(QStringLiteral("USUARIO"))->setText(QStringLiteral("Uid: ANA"));
    barra->Panel(QStringLiteral("CAJA"))->setText(QStringLiteral("1 CAJA 1"));
    barra->Panel(QStringLiteral("VERSION"))->setText(QStringLiteral("V.0.1.0"));
    raiz->addWidget(barra);
    f->resize(640, 380);
    return f;
}
}  // namespace

// The pictures are the result of these slots. No pixel is compared, so a pass means only that the
// windows could be built and shown.
class TstCapturas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip inside initTestCase() skips every slot of the class, so an ordinary test run
        // opens no window and Guardar() never gets an empty folder.
        if (Carpeta().isEmpty())
            QSKIP("KT_CAPTURAS not set");
        InstalarInteraccionFormularios();
    }

    void themedSampleForm_data()
    {
        QTest::addColumn<int>("estilo");
        // The same six styles that paletteByStyle in tst_estilos.cpp checks by number; each one
        // gives its own picture.
        for (int e : {0, 1, 2, 3, 4, 7})
            QTest::newRow(qPrintable(QString::number(e))) << e;
    }
    void themedSampleForm()
    {
        QFETCH(int, estilo);
        // The sample form has no parent, so the unique_ptr deletes it at the end of each row,
        // before the next style is applied to a new one.
        std::unique_ptr<QWidget> f(FormularioMuestra());
        // A style passed here wins over the one in the settings file; only -1 reads the file.
        AplicarEstiloForm(f.get(), true, qint16(estilo));
        f->show();
        // qWait() runs the event loop, so the window is mapped and painted before the screen is
        // captured.
        QTest::qWait(300);
        Guardar(f.get(), QStringLiteral("formulario-estilo-%1").arg(estilo));
    }

    void noticeWindow()
    {
        gDisplay.CartelInicio(QStringLiteral("Importando"), true);
        bool c = false;
        gDisplay.CartelMostrar(c, QStringLiteral("Conectando Base de Datos"), QStringLiteral("Comprobante 12 de 340"),
                               QStringLiteral("FC A 0001-00001234"));
        // Half a second of refreshes, in five steps of 100 ms. The later calls pass no texts, and
        // the waits between them let the notice paint.
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(100);
            gDisplay.CartelMostrar(c);
        }
        // Taken before CartelCerrar(), while the notice is still open.
        Guardar(gDisplay.Ventana(), QStringLiteral("cartel"));
        gDisplay.CartelCerrar();
    }

    // Photographs the dialog twice, first as filled in by hand and then with the platform shown
    // for an embedded database. Both dialogs read globals that are set first and put back at the
    // end.
    void connectionDialog()
    {
        QTemporaryDir dir;
        QFile lista(dir.filePath(QStringLiteral("BASES.TXT")));
        QVERIFY(lista.open(QIODevice::WriteOnly));
        lista.write("EMPRESA.DB / SQLITE,empresa.db,,,sqlite\r\nCONTABLE / SRV1,contable,,,srv1:1433\r\n");
        // Closing flushes the two entries to disk, so that whoever opens the list by name finds it
        // complete.
        lista.close();
        EstablecerArchivoBases(lista.fileName());
        // Set before the first dialog is constructed. The -1 takes the style from the settings.
        gAplicarEstiloFormInicio = [](QWidget* w) { AplicarEstiloForm(w, true, -1); };
        {
            frmAcceso f;
            f.TxtDbName->setText(QStringLiteral("empresa.db"));
            f.TxtServidor->setText(QStringLiteral("sqlite"));
            f.TxtUserId->setText(QStringLiteral("DEMO"));
            f.TxtUserPassword->setText(QStringLiteral("demo"));
            f.show();
            QTest::qWait(300);
            Guardar(&f, QStringLiteral("frmAcceso"));
        }
        {
            // Asked again after a wrong password on the embedded database file.
            frmAcceso f;
            f.TxtDbName->setText(QStringLiteral("/home/ana/.local/share/KTImportarComprobantes/demo.db"));
            f.TxtServidor->setText(QStringLiteral("sqlite"));
            f.TxtUserId->setText(QStringLiteral("DEMO"));
            // Has to follow the setText() on TxtServidor, because the platform is worked out from
            // the text in that box.
            f.MostrarPlataforma(PlataformaDeServidor(f.TxtServidor->text()));
            f.show();
            f.activateWindow();
            QTest::qWait(300);
            Guardar(&f, QStringLiteral("frmAcceso-clave-incorrecta"));
        }
        // Both globals outlive this slot. The list path would otherwise point into dir, which is
        // deleted on return.
        gAplicarEstiloFormInicio = nullptr;
        EstablecerArchivoBases(QString());
    }

    void selfClosingNotice()
    {
        // Armed before the notice opens, because the picture has to be taken from inside
        // MostrarMensajeTemporal(), while its event loop is running.
        QTimer::singleShot(600, [] {
            // The call gives no pointer to its window, so the notice is looked up among the
            // top-level widgets; the visibility test passes over hidden ones.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<FrmMsgBox*>(w); m && m->isVisible())
                    Guardar(m, QStringLiteral("aviso"));
        });
        MostrarMensajeTemporal(QStringLiteral("El comprobante FC A 0001-00001234 fue rechazado por la base de datos."),
                               48, QStringLiteral("Aviso al operador"), 1);
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The class is declared in a .cpp file, so
// its moc output must be included below it.
QTEST_MAIN(TstCapturas)
#include "tst_capturas.moc"

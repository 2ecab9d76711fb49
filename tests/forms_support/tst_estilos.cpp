// The theming engine: palettes by style, button tints, label and text-box rules, the tab
// walk, fonts, the main form and the button bars.
#include "data/DB_Dll.h"
#include "forms_support/ModEstilos.h"
#include "button_bar/UtilQz.h"
#include "platform/util/LibSistema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace forms;

namespace {
// Reads a palette colour as the same kind of number that RGBColor() returns. It sees what the
// theme set on the widget, not the pixels drawn.
qint32 C(const QWidget* w, QPalette::ColorRole r) { return DeColorQt(w->palette().color(r)); }


// A form like the system's: buttons with roles, labels, boxes, a frame on a tab.
struct Muestra {
    // Declared first and parent of everything below, so all the other pointers are valid for as
    // long as the Muestra lives.
    QWidget form;
    QPushButton* aceptar;
    QPushButton* cancelar;
    // Its caption is Importar, but the default flag alone is enough to make it an accept button.
    QPushButton* porDefecto;
    // Has no role, so it shows the palette's plain button colour, from which the tinted ones are
    // mixed.
    QPushButton* neutro;
    QLabel* etiqueta;
    QLineEdit* caja;
    // The two check boxes form a pair: the theme gives one outside a tab the form's background and
    // one inside a tab the button face colour.
    QCheckBox* fueraDeTab;
    QCheckBox* enTab;
    QGroupBox* marcoEnTab;
    QTableWidget* grilla;
    UtilQz* barra;
    int escriturasTema = 0;  // Theme writes the bar signalled
    Muestra()
    {
        form.setObjectName(QStringLiteral("frmMuestra"));
        auto* lay = new QVBoxLayout(&form);
        aceptar = new QPushButton(QStringLiteral("&Aceptar"), &form);
        cancelar = new QPushButton(QStringLiteral("Cerrar"), &form);
        porDefecto = new QPushButton(QStringLiteral("Importar"), &form);
        porDefecto->setDefault(true);
        neutro = new QPushButton(QStringLiteral("Examinar"), &form);
        etiqueta = new QLabel(QStringLiteral("Archivo"), &form);
        caja = new QLineEdit(&form);
        fueraDeTab = new QCheckBox(QStringLiteral("Crear"), &form);
        auto* tab = new QTabWidget(&form);
        auto* pagina = new QWidget;
        marcoEnTab = new QGroupBox(QStringLiteral("Opciones"), pagina);
        // Sits in a frame on the page, so the walk up to the tab has to pass through another
        // container first.
        enTab = new QCheckBox(QStringLiteral("Solo comparar"), marcoEnTab);
        tab->addTab(pagina, QStringLiteral("Uno"));
        grilla = new QTableWidget(2, 2, &form);
        barra = new UtilQz(&form);
        // The lambda holds this, so a Muestra must stay where it was built. The connection ends
        // when the form deletes the bar.
        QObject::connect(barra, &UtilQz::PropiedadCambiada, [this](const QString& n) {
            if (n == QLatin1String("Theme"))
                ++escriturasTema;
        });
        // The element type is spelled out because the pointers are of different classes. The frame
        // and its check box are left out: they belong to the tab's page.
        for (QWidget* w : std::initializer_list<QWidget*>{aceptar, cancelar, porDefecto, neutro, etiqueta, caja,
                                                          fueraDeTab, tab, grilla, barra})
            lay->addWidget(w);
    }
};
}  // namespace

class TstEstilos : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

    // Replaces the whole settings file, so keys from an earlier call do not survive. The file is
    // flushed and closed on return, before any styling reads it. A failing QVERIFY here leaves
    // only this helper, not the slot that called it.
    void EscribirIni(const QString& contenido)
    {
        QDir().mkpath(config_.path() + QStringLiteral("/KTImportarComprobantes"));
        QFile f(config_.path() + QStringLiteral("/KTImportarComprobantes/hx417tb.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido.toUtf8());
    }
    // Builds the section name from the upper-case user, the upper-case database name and the key,
    // with no separator before the key: user ana and key Font give ANA_EMPRESAFont. The EMPRESA
    // part must agree with the gDBName set in initTestCase().
    QString Seccion(const char* clave) const
    {
        return LibSistema::UsuarioWindows().toUpper() + QStringLiteral("_EMPRESA") + QLatin1String(clave);
    }

private slots:
    void initTestCase()
    {
        // Points the settings to the temporary folder, so the tests neither read nor change those
        // of the person running them.
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        gDB().gDBName = QStringLiteral("Empresa");
    }
    // Qt Test calls this before every slot and every data row, so each starts from an empty
    // settings file. The style in force is a global and is not reset by this.
    void init() { EscribirIni(QString()); }

    // Each row mixes a button colour with a role colour and says whether the result counts as
    // dark, which decides the text colour on it.
    void colourArithmetic_data()
    {
        QTest::addColumn<qint32>("a");
        QTest::addColumn<qint32>("b");
        QTest::addColumn<qint32>("mezcla");
        QTest::addColumn<bool>("oscuro");
        QTest::newRow("style 4 button to green") << RGBColor(218, 221, 224) << ColorAceptar << RGBColor(123, 187, 138) << false;
        QTest::newRow("style 4 button to red") << RGBColor(218, 221, 224) << ColorCancelar << RGBColor(206, 131, 132) << false;
        // Rounding goes to the even neighbour: a channel that lands on 122.5 has to become 122,
        // not 123.
        QTest::newRow("style 0 button to green, half to even") << RGBColor(216, 229, 242) << ColorAceptar
                                                               << RGBColor(122, 191, 146) << false;
        QTest::newRow("dark row button to red") << RGBColor(64, 67, 72) << ColorCancelar << RGBColor(137, 61, 64) << true;
    }
    void colourArithmetic()
    {
        QFETCH(qint32, a);
        QFETCH(qint32, b);
        QFETCH(qint32, mezcla);
        QFETCH(bool, oscuro);
        QCOMPARE(MezclarColor(a, b, FraccionTinte), mezcla);
        QCOMPARE(EsColorOscuro(mezcla), oscuro);
    }

    // Dark means a luminance below 140, so a grey of 139 is dark and one of 140 is not.
    void darkThreshold()
    {
        // Luminance just below and at 140.
        QVERIFY(EsColorOscuro(RGBColor(139, 139, 139)));
        QVERIFY(!EsColorOscuro(RGBColor(140, 140, 140)));
        // Blue and green each have one channel at 255 but fall on opposite sides, because the
        // channels carry different weights.
        QVERIFY(EsColorOscuro(RGBColor(0, 0, 255)));
        QVERIFY(!EsColorOscuro(RGBColor(0, 255, 0)));
    }

    // Role 0 is none, 1 accept and 2 cancel. The Cancel property is looked at first, then the
    // default flag, and the caption decides only when neither is set.
    void buttonRoles_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("defecto");
        QTest::addColumn<int>("rol");
        QTest::newRow("cancel wins over caption") << "Aceptar" << true << false << 2;
        QTest::newRow("cancel wins over default") << "x" << true << true << 2;
        QTest::newRow("default") << "Importar" << false << true << 1;
        // Captions are searched for words anywhere inside them and without regard to case, so
        // Descargar is an accept button because it contains CARGAR.
        QTest::newRow("Descargar contains CARGAR") << "Descargar" << false << false << 1;
        QTest::newRow("Desconectar contains CONECTAR") << "Desconectar" << false << false << 1;
        QTest::newRow("lower case grabar") << "grabar datos" << false << false << 1;
        QTest::newRow("Salir") << "&Salir" << false << false << 2;
        QTest::newRow("Eliminar") << "Eliminar fila" << false << false << 2;
        QTest::newRow("none") << "Examinar" << false << false << 0;
    }
    void buttonRoles()
    {
        QFETCH(QString, texto);
        QFETCH(bool, cancel);
        QFETCH(bool, defecto);
        QFETCH(int, rol);
        QWidget f;
        auto* b = new QPushButton(texto, &f);
        // A dynamic property, since QPushButton has none of that name; the theme reads it back by
        // the same name.
        b->setProperty("Cancel", cancel);
        b->setDefault(defecto);
        QCOMPARE(int(TipoBoton(b)), rol);
    }

    void rejectRoleInButtonBoxIsCancel()
    {
        QDialogButtonBox caja;
        // No Cancel property is set here; the role comes from the button box that holds the
        // button.
        QPushButton* b = caja.addButton(QStringLiteral("Volver"), QDialogButtonBox::RejectRole);
        QCOMPARE(int(TipoBoton(b)), 2);
    }

    // The colours are written out as numbers, which pins the palette table itself. For styles 0 to
    // 4 the bar's theme is the style plus one; style 7 uses theme 2.
    void paletteByStyle_data()
    {
        QTest::addColumn<int>("estilo");
        QTest::addColumn<qint32>("fondo");
        QTest::addColumn<qint32>("entrada");
        QTest::addColumn<qint32>("boton");
        QTest::addColumn<int>("tema");
        QTest::newRow("0") << 0 << RGBColor(239, 245, 250) << RGBColor(255, 255, 255) << RGBColor(216, 229, 242) << 1;
        QTest::newRow("1") << 1 << RGBColor(205, 208, 211) << RGBColor(242, 243, 244) << RGBColor(218, 220, 222) << 2;
        QTest::newRow("2") << 2 << RGBColor(242, 241, 225) << RGBColor(255, 255, 244) << RGBColor(224, 221, 205) << 3;
        QTest::newRow("3") << 3 << RGBColor(238, 238, 244) << RGBColor(255, 255, 255) << RGBColor(220, 220, 232) << 4;
        QTest::newRow("4") << 4 << RGBColor(235, 236, 238) << RGBColor(255, 255, 255) << RGBColor(218, 221, 224) << 5;
        QTest::newRow("7: last row") << 7 << RGBColor(244, 245, 247) << RGBColor(255, 255, 255) << RGBColor(224, 229, 234) << 2;
    }
    void paletteByStyle()
    {
        QFETCH(int, estilo);
        QFETCH(qint32, fondo);
        QFETCH(qint32, entrada);
        QFETCH(qint32, boton);
        QFETCH(int, tema);
        // The key appears twice, at the end of the section name and again as the entry: a section
        // ending in Styles holds the entry Styles.
        EscribirIni(QStringLiteral("[%1]\nStyles=%2\n").arg(Seccion("Styles")).arg(estilo));
        Muestra m;
        // The -1 makes the call read the style just written to the file.
        AplicarEstiloForm(&m.form, true, -1);
        const Paleta pal = PaletaDeEstilo(estilo);
        QCOMPARE(int(EstiloActual()), estilo);
        QCOMPARE(C(&m.form, QPalette::Window), fondo);
        QCOMPARE(C(m.caja, QPalette::Base), entrada);
        QCOMPARE(C(m.caja, QPalette::Text), pal.Texto);
        QCOMPARE(C(m.neutro, QPalette::Button), boton);
        // The fraction is written out here, while colourArithmetic uses FraccionTinte, so changing
        // the constant makes this check fail until it is changed too.
        QCOMPARE(C(m.aceptar, QPalette::Button), MezclarColor(boton, ColorAceptar, 0.55f));
        QCOMPARE(C(m.porDefecto, QPalette::Button), MezclarColor(boton, ColorAceptar, 0.55f));
        QCOMPARE(C(m.cancelar, QPalette::Button), MezclarColor(boton, ColorCancelar, 0.55f));
        // The text colour is chosen from the tinted background, not from the plain one: white on
        // dark and black on light.
        for (QPushButton* b : {m.aceptar, m.cancelar, m.porDefecto, m.neutro})
            QCOMPARE(C(b, QPalette::ButtonText), EsColorOscuro(C(b, QPalette::Button)) ? ColorBlanco : ColorNegro);
        QCOMPARE(C(m.etiqueta, QPalette::WindowText), pal.Texto);
        QVERIFY(!m.etiqueta->autoFillBackground());
        QCOMPARE(C(m.fueraDeTab, QPalette::Window), fondo);
        // The expected colour goes through AColorQt() and back so that it is compared in the form
        // that C() returns.
        QCOMPARE(C(m.enTab, QPalette::Window), DeColorQt(AColorQt(ColorCaraBoton)));
        QCOMPARE(C(m.marcoEnTab, QPalette::Window), DeColorQt(AColorQt(ColorCaraBoton)));
        QCOMPARE(C(m.marcoEnTab, QPalette::WindowText), pal.TextoMarco);
        // The grid's colours are kept as dynamic properties, not in its palette.
        QCOMPARE(m.grilla->property("BackColorFixed").toInt(), pal.CeldasFijas);
        QCOMPARE(m.grilla->property("GridColor").toInt(), pal.LineasGrilla);
        // One pass must write the bar's theme exactly once; a second write would mean that the
        // walk reached the bar twice.
        QCOMPARE(m.escriturasTema, 1);
        QCOMPARE(int(m.barra->Theme()), tema);
        QCOMPARE(m.barra->Modelo().p.NormalBackColor, ModeloUtilQz::ColorNormalDeTema(qint16(tema)));
        QCOMPARE(m.barra->Modelo().fondoControl, ModeloUtilQz::ColorNormalDeTema(qint16(tema)));
    }

    void defaultsWithoutIniAndOverride()
    {
        // init() has just written an empty file, so it is removed to test the case without one.
        // The result is style 4, with bar theme 5 and Segoe UI at 9 points.
        QFile::remove(config_.path() + QStringLiteral("/KTImportarComprobantes/hx417tb.ini"));
        Muestra m;
        AplicarEstiloForm(&m.form, true, -1);
        QCOMPARE(C(&m.form, QPalette::Window), RGBColor(235, 236, 238));
        QCOMPARE(m.barra->Theme(), qint16(5));
        QCOMPARE(m.caja->font().family(), QStringLiteral("Segoe UI"));
        QCOMPARE(m.caja->font().pointSizeF(), 9.0);

        EscribirIni(QStringLiteral("[%1]\nStyles=2\n").arg(Seccion("Styles")));
        Muestra m2;
        // The file says 2 and the argument says 0. The argument wins: the background is that of
        // style 0 and the bar gets theme 1.
        AplicarEstiloForm(&m2.form, true, 0);
        QCOMPARE(C(&m2.form, QPalette::Window), RGBColor(239, 245, 250));
        QCOMPARE(m2.barra->Theme(), qint16(1));
    }

    // The style in force outlives each call. A value that cannot be read leaves it as it was,
    // while one that is merely not a number sets it to 0.
    void unreadableStyleKeepsPrevious()
    {
        EscribirIni(QStringLiteral("[%1]\nStyles=3\n").arg(Seccion("Styles")));
        QWidget a;
        AplicarEstiloForm(&a, true, -1);
        QCOMPARE(int(EstiloActual()), 3);
        // Out of 16 bits: the setting cannot be read.
        EscribirIni(QStringLiteral("[%1]\nStyles=99999\n").arg(Seccion("Styles")));
        QWidget b;
        // 99999 does not fit in 16 bits, whose largest value is 32767, so the 3 from the first
        // call stays.
        AplicarEstiloForm(&b, true, -1);
        QCOMPARE(int(EstiloActual()), 3);
        // Not a number: style 0; halves go to the even one.
        EscribirIni(QStringLiteral("[%1]\nStyles=abc\n").arg(Seccion("Styles")));
        AplicarEstiloForm(&b, true, -1);
        QCOMPARE(int(EstiloActual()), 0);
        EscribirIni(QStringLiteral("[%1]\nStyles=2.5\n").arg(Seccion("Styles")));
        // 2.5 lies halfway between 2 and 3 and goes to the even 2.
        AplicarEstiloForm(&b, true, -1);
        QCOMPARE(int(EstiloActual()), 2);
    }

    void labelRules()
    {
        QWidget f;
        auto* total = new QLabel(QStringLiteral("0,00"), &f);
        // This name exempts the label: its red text must survive the theme. It is written in lower
        // case here, so the match cannot depend on capitals.
        total->setObjectName(QStringLiteral("lbltotal"));
        QPalette p = total->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        total->setPalette(p);
        // The next three labels have white text and differ only in their background: none, dark
        // and light. They share p, so each setColor() adds to what the previous label had.
        auto* blancaTransparente = new QLabel(&f);
        p = blancaTransparente->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        blancaTransparente->setPalette(p);
        auto* blancaSobreOscuro = new QLabel(&f);
        p.setColor(QPalette::Window, QColor(20, 40, 90));
        blancaSobreOscuro->setPalette(p);
        blancaSobreOscuro->setAutoFillBackground(true);
        auto* blancaSobreClaro = new QLabel(&f);
        p.setColor(QPalette::Window, QColor(230, 230, 200));
        blancaSobreClaro->setPalette(p);
        blancaSobreClaro->setAutoFillBackground(true);

        AplicarEstiloForm(&f, true, 4);
        QCOMPARE(C(total, QPalette::WindowText), RGBColor(255, 0, 0));
        QCOMPARE(C(blancaTransparente, QPalette::Window), ColorNegro);
        QCOMPARE(C(blancaTransparente, QPalette::WindowText), ColorBlanco);
        // White text without a background of its own could vanish on a light form, so the label
        // gets black behind it and starts to fill its background.
        QVERIFY(blancaTransparente->autoFillBackground());
        QCOMPARE(C(blancaSobreOscuro, QPalette::WindowText), ColorBlanco);
        // A light background that the label already fills is kept, and the text turns black
        // instead.
        QCOMPARE(C(blancaSobreClaro, QPalette::WindowText), ColorNegro);
    }

    void whiteTextBoxKeepsColoursButTurnsFlat()
    {
        QWidget f;
        auto* blanca = new QLineEdit(&f);
        QPalette p = blanca->palette();
        // White is the sign to leave both colours alone. Style 2 shows this well, because its own
        // input colour is 255, 255, 244 and would differ from pure white.
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::blue);
        blanca->setPalette(p);
        AplicarEstiloForm(&f, true, 2);
        QCOMPARE(C(blanca, QPalette::Base), ColorBlanco);
        QCOMPARE(C(blanca, QPalette::Text), RGBColor(0, 0, 255));
        // The flat border is still applied to a box whose colours are kept.
        QCOMPARE(blanca->property("BorderStyle").toInt(), 1);
        QCOMPARE(blanca->property("Appearance").toInt(), 0);
    }

    void withoutFlatLookOnlyButtonTextChanges()
    {
        QWidget f;
        auto* b = new QPushButton(QStringLiteral("Aceptar"), &f);
        const qint32 antes = C(b, QPalette::Button);
        // With false the button keeps its background, even though its caption gives it a role. Its
        // text takes a fixed dark colour instead of the black or white of the flat look.
        AplicarEstiloForm(&f, false, 0);
        QCOMPARE(C(b, QPalette::Button), antes);
        QCOMPARE(C(b, QPalette::ButtonText), RGBColor(28, 44, 60));
    }

    void fontsKeptForMarlettAndLargeSizes()
    {
        // Each setting has a section of its own. There is no Styles entry, so the colours fall
        // back to style 4.
        EscribirIni(QStringLiteral("[%1]\nFont=DejaVu Sans\n[%2]\nFontSize=10\n")
                        .arg(Seccion("Font"), Seccion("FontSize")));
        QWidget f;
        auto* marlett = new QLabel(&f);
        // Marlett is a symbol font whose letters draw window signs, so another family would turn
        // the sign into a plain letter.
        marlett->setFont(QFont(QStringLiteral("Marlett"), 8));
        auto* grande = new QPushButton(QStringLiteral("x"), &f);
        // At 14 points both family and size are kept, while the check box at 12 gets the
        // configured family and 10 points. The limit lies between the two.
        grande->setFont(QFont(QStringLiteral("Serif"), 14));
        auto* normal = new QCheckBox(&f);
        normal->setFont(QFont(QStringLiteral("Serif"), 12));
        AplicarEstiloForm(&f, true, -1);
        QCOMPARE(marlett->font().family(), QStringLiteral("Marlett"));
        QCOMPARE(marlett->font().pointSizeF(), 8.0);
        QCOMPARE(grande->font().family(), QStringLiteral("Serif"));
        QCOMPARE(grande->font().pointSizeF(), 14.0);
        QCOMPARE(normal->font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(normal->font().pointSizeF(), 10.0);
        // Still coloured.
        QCOMPARE(C(grande, QPalette::Button), PaletaDeEstilo(4).Boton);
    }

    void mainFormGetsOnlyBackColourAndBars()
    {
        QWidget f;
        // The object name is what marks the main form. The same button on any other form would be
        // tinted here.
        f.setObjectName(QStringLiteral("frmMdi"));
        auto* b = new QPushButton(QStringLiteral("Aceptar"), &f);
        const qint32 antes = C(b, QPalette::Button);
        auto* barra = new UtilQz(&f);
        AplicarEstiloForm(&f, true, 1);
        // The main form has a background of its own for the style; other forms get 205, 208, 211
        // with style 1.
        QCOMPARE(C(&f, QPalette::Window), RGBColor(38, 40, 42));
        QCOMPARE(C(b, QPalette::Button), antes);
        // The bars are still themed, with the same number as on other forms: style 1 gives theme
        // 2.
        QCOMPARE(barra->Theme(), qint16(2));
    }

    void tabFoundWithinFifteenContainers_data()
    {
        QTest::addColumn<int>("marcos");
        QTest::addColumn<bool>("enTab");
        // The tab is the container at step marcos + 1.
        QTest::newRow("directly on the tab") << 0 << true;
        // The tab is at step 15, the last one the walk looks at. One more frame puts it at step
        // 16, where it is no longer found.
        QTest::newRow("14 frames between") << 14 << true;
        QTest::newRow("15 frames between") << 15 << false;
    }
    void tabFoundWithinFifteenContainers()
    {
        QFETCH(int, marcos);
        QFETCH(bool, enTab);
        QWidget f;
        auto* tab = new QTabWidget(&f);
        // The page, and the stacked widget that QTabWidget puts around its pages, also lie between
        // the check box and the tab. The rows count only the frames, so those two must not use up
        // steps.
        QWidget* contenedor = new QWidget;
        tab->addTab(contenedor, QStringLiteral("p"));
        for (int i = 0; i < marcos; ++i)
            contenedor = new QGroupBox(contenedor);
        auto* cb = new QCheckBox(contenedor);
        QCOMPARE(EstaEnSSTab(cb), enTab);
        // A check box placed straight on the form has no tab above it, although its form contains
        // one.
        QVERIFY(!EstaEnSSTab(new QCheckBox(&f)));
    }
};

QTEST_MAIN(TstEstilos)
#include "tst_estilos.moc"

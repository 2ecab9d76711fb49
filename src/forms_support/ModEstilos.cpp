/*
 * Themes a form and its controls from a numbered style. AplicarEstiloForm reads font, size and
 * style from the ini file, keeps the style number in gEstilo, turns it into a Paleta, then colours
 * the form, its controls and lastly its button bars. TipoControl sorts widgets into kinds by Qt
 * class, and AplicarControl chooses the colouring by kind, with helpers that judge buttons by role
 * or caption and backgrounds by brightness. Colours travel as packed qint32 values and become
 * QColor when written to a palette. The database name is part of the ini section, so it should be
 * set before a form is themed.
 */
#include "forms_support/ModEstilos.h"

#include "data/DB_Dll.h"
#include "forms_support/Controles.h"
#include "forms_support/ModValores.h"
#include "forms_support/UtilQzInterfaz.h"
#include "platform/util/LibIni.h"
#include "platform/util/LibSistema.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>

#include <cmath>
#include <functional>

namespace forms {

QColor AColorQt(qint32 color)
{
    // ColorCaraBoton stands for the application's current button colour, so it has to be caught
    // before the value is split into red, green and blue.
    if (color == ColorCaraBoton)
        return QGuiApplication::palette().color(QPalette::Button);
    return QColor(RojoDe(color), VerdeDe(color), AzulDe(color));
}

qint32 DeColorQt(const QColor& color)
{
    // Alpha is dropped, and a button-face colour comes back as its plain RGB value, not as
    // ColorCaraBoton.
    return RGBColor(color.red(), color.green(), color.blue());
}

Paleta PaletaDeEstilo(int estilo, bool esFrmMdi)
{
    // The nine colours are given by position and must follow the field order of Paleta. Only style
    // 1 looks at esFrmMdi, with a dark set for the main form and a grey one for the others; a
    // number outside 0 to 4 takes the default set.
    switch (estilo) {
    case 0:
        return {RGBColor(239, 245, 250), RGBColor(214, 228, 240), RGBColor(255, 255, 255), RGBColor(34, 48, 62),
                RGBColor(78, 94, 110),   RGBColor(216, 229, 242), RGBColor(28, 44, 60),    RGBColor(210, 222, 234),
                RGBColor(184, 202, 218)};
    case 1:
        if (esFrmMdi)
            return {RGBColor(38, 40, 42),    RGBColor(52, 54, 58),   RGBColor(47, 50, 54),
                    RGBColor(238, 238, 238), RGBColor(190, 194, 198), RGBColor(64, 67, 72),
                    RGBColor(245, 245, 245), RGBColor(70, 74, 80),   RGBColor(88, 92, 98)};
        return {RGBColor(205, 208, 211), RGBColor(184, 188, 192), RGBColor(242, 243, 244), RGBColor(0, 0, 0),
                RGBColor(20, 20, 20),    RGBColor(218, 220, 222), RGBColor(0, 0, 0),       RGBColor(198, 202, 206),
                RGBColor(170, 176, 182)};
    case 2:
        return {RGBColor(242, 241, 225), RGBColor(220, 218, 200), RGBColor(255, 255, 244), RGBColor(58, 56, 46),
                RGBColor(95, 92, 76),    RGBColor(224, 221, 205), RGBColor(54, 52, 42),    RGBColor(212, 208, 188),
                RGBColor(188, 184, 164)};
    case 3:
        return {RGBColor(238, 238, 244), RGBColor(222, 222, 232), RGBColor(255, 255, 255), RGBColor(48, 48, 62),
                RGBColor(86, 86, 104),   RGBColor(220, 220, 232), RGBColor(42, 42, 56),    RGBColor(210, 210, 222),
                RGBColor(188, 188, 206)};
    case 4:
        return {RGBColor(235, 236, 238), RGBColor(218, 220, 222), RGBColor(255, 255, 255), RGBColor(42, 44, 46),
                RGBColor(88, 90, 92),    RGBColor(218, 221, 224), RGBColor(36, 38, 40),    RGBColor(210, 212, 214),
                RGBColor(188, 192, 196)};
    default:
        return {RGBColor(244, 245, 247), RGBColor(232, 235, 239), RGBColor(255, 255, 255), RGBColor(38, 42, 46),
                RGBColor(86, 90, 96),    RGBColor(224, 229, 234), RGBColor(34, 38, 42),    RGBColor(214, 219, 224),
                RGBColor(190, 198, 206)};
    }
}

}  // namespace forms

using namespace forms;

namespace {

// The style last applied. It outlives the call, which lets AplicarEstiloForm fall back on it when
// the ini value cannot be used.
qint16 gEstilo = 0;

// The container a control sits in for the theming: a page of a tab widget belongs to
// the tab widget itself.
QWidget* Contenedor(const QWidget* w)
{
    QWidget* p = w->parentWidget();
    if (!p)
        return nullptr;
    // QTabWidget keeps its pages in an inner QStackedWidget. This case is the page itself, whose
    // parent is that stack; the one below is a control placed directly on a page, with the stack
    // one level further up.
    if (qobject_cast<QStackedWidget*>(p) && qobject_cast<QTabWidget*>(p->parentWidget()))
        return p->parentWidget();
    QWidget* pp = p->parentWidget();
    if (pp && qobject_cast<QStackedWidget*>(pp) && qobject_cast<QTabWidget*>(pp->parentWidget()))
        return pp->parentWidget();
    return p;
}

void FijarColor(QWidget* w, QPalette::ColorRole rol, qint32 color)
{
    // The colour is set for the active, inactive and disabled states alike; the other roles keep
    // theirs.
    QPalette p = w->palette();
    p.setColor(rol, AColorQt(color));
    w->setPalette(p);
}

qint32 ColorDe(const QWidget* w, QPalette::ColorRole rol)
{
    return DeColorQt(w->palette().color(rol));
}

bool EsTipo(const QString& tipo, std::initializer_list<const char*> tipos)
{
    for (const char* t : tipos)
        if (tipo.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void AplicarFuente(QWidget* w, const QString& fuente, double tamano)
{
    QFont f = w->font();
    // Marlett draws symbols in place of letters, so another family would turn such a caption into
    // plain characters. Text above 12 points keeps its own size and family too.
    const bool conservar = f.family().compare(QLatin1String("Marlett"), Qt::CaseInsensitive) == 0 ||
                           f.pointSizeF() > 12.0;
    if (conservar) {
        // Pinned, so that a container's new font does not reach it.
        f.setFamily(f.family());
        // The size is -1 for a font measured in pixels, which setPointSizeF does not accept.
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF());
    } else {
        // An empty family or a size of zero or less leaves that part of the font unchanged.
        if (!fuente.isEmpty())
            f.setFamily(fuente);
        if (tamano > 0)
            f.setPointSizeF(tamano);
    }
    w->setFont(f);
}

void AplicarEtiqueta(QLabel* l, const Paleta& pal)
{
    const QString n = l->objectName();
    // These labels keep their own colours; AplicarControl has already given them the font.
    if (EsTipo(n, {"LblDescAux", "LblTotal", "LblVuelto"}))
        return;
    const bool textoBlanco = ColorDe(l, QPalette::WindowText) == ColorBlanco;
    const bool opaca = l->autoFillBackground();
    // Text that is not white takes the palette's colour on a transparent ground. White text on an
    // opaque label stays white only if that ground is dark, else it turns black. White text on a
    // transparent label gets a black ground to stay readable; a later call finds it opaque and
    // dark and leaves it so.
    if (!textoBlanco) {
        FijarColor(l, QPalette::WindowText, pal.Texto);
        l->setAutoFillBackground(false);
    } else if (opaca) {
        FijarColor(l, QPalette::WindowText, EsColorOscuro(ColorDe(l, QPalette::Window)) ? ColorBlanco : ColorNegro);
    } else {
        FijarColor(l, QPalette::Window, ColorNegro);
        l->setAutoFillBackground(true);
        FijarColor(l, QPalette::WindowText, ColorBlanco);
    }
}

void AplicarBoton(QPushButton* b, const Paleta& pal, bool plana)
{
    // Without the flat look only the caption's colour changes.
    if (!plana) {
        FijarColor(b, QPalette::ButtonText, pal.TextoBoton);
        return;
    }
    // Graphical style, flat appearance, so that the back colour shows.
    b->setProperty("Style", 1);
    b->setProperty("Appearance", 0);
    qint32 fondo = pal.Boton;
    // Accepting buttons are tinted towards ColorAceptar and cancelling ones towards ColorCancelar;
    // the rest keep the plain button colour.
    switch (TipoBoton(b)) {
    case 1: fondo = MezclarColor(pal.Boton, ColorAceptar, FraccionTinte); break;
    case 2: fondo = MezclarColor(pal.Boton, ColorCancelar, FraccionTinte); break;
    default: break;
    }
    FijarColor(b, QPalette::Button, fondo);
    // Chosen from the tinted ground and not from pal.TextoBoton, as the tint may change how dark
    // the button is.
    FijarColor(b, QPalette::ButtonText, EsColorOscuro(fondo) ? ColorBlanco : ColorNegro);
}

void AplicarCajaTexto(QWidget* w, const Paleta& pal, bool plana)
{
    // White counts only when it was set in the palette; a box that is white merely by default has
    // to take the theme's colours, so comparing the colour alone is not enough.
    const bool blancaExacta =
        w->palette().isBrushSet(QPalette::Active, QPalette::Base) && ColorDe(w, QPalette::Base) == ColorBlanco;
    if (!blancaExacta) {
        FijarColor(w, QPalette::Base, pal.Entrada);
        FijarColor(w, QPalette::Text, pal.Texto);
    }
    if (plana) {
        w->setProperty("BorderStyle", 1);
        w->setProperty("Appearance", 0);
        // The multi-line editors are QFrames, while QLineEdit is not and has its own frame switch.
        if (auto* f = qobject_cast<QFrame*>(w)) {
            f->setFrameShape(QFrame::Box);
            f->setFrameShadow(QFrame::Plain);
        } else if (auto* le = qobject_cast<QLineEdit*>(w)) {
            le->setFrame(true);
        }
    }
}

void AplicarGrilla(QTableView* g, const Paleta& pal)
{
    FijarColor(g, QPalette::Base, pal.Entrada);
    FijarColor(g, QPalette::Text, pal.Texto);
    g->setProperty("BackColorFixed", pal.CeldasFijas);
    g->setProperty("GridColor", pal.LineasGrilla);
    g->setProperty("GridColorFixed", pal.LineasGrillaFijas);
    g->setProperty("ForeColorFixed", pal.Texto);
    // The headers are widgets of their own, so the colours set on the table are not relied on to
    // reach them.
    for (QHeaderView* h : {g->horizontalHeader(), g->verticalHeader()}) {
        if (!h)
            continue;
        FijarColor(h, QPalette::Button, pal.CeldasFijas);
        FijarColor(h, QPalette::Window, pal.CeldasFijas);
        FijarColor(h, QPalette::ButtonText, pal.Texto);
        FijarColor(h, QPalette::WindowText, pal.Texto);
    }
    // The grid line colour has no palette role, so it goes through a style sheet, which replaces
    // any sheet set on the table before.
    g->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(AColorQt(pal.LineasGrilla).name()));
}

void AplicarControl(QWidget* w, const Paleta& pal, bool plana, const QString& fuente, double tamano)
{
    const QString tipo = TipoControl(w);
    if (tipo.isEmpty())
        return;
    // The font comes before the colours and depends only on the kind, so a label or button that
    // keeps its colours still gets it.
    if (EsTipo(tipo, {"CommandButton", "Label", "TextBox", "CheckBox", "OptionButton", "ComboBox", "ListBox", "SSTab",
                      "ListView", "MSFlexGrid", "Frame"}))
        AplicarFuente(w, fuente, tamano);

    // The static casts in this chain rely on TipoControl, which returns these names only after a
    // qobject_cast to the same class. A change there has to be matched here.
    if (tipo == QLatin1String("Label")) {
        AplicarEtiqueta(static_cast<QLabel*>(w), pal);
    } else if (tipo == QLatin1String("Frame")) {
        // Inside a tab the frame takes the button-face colour, the same as the tab widget gets
        // below; elsewhere it takes the form's, so it blends with what surrounds it.
        FijarColor(w, QPalette::Window, EstaEnSSTab(w) ? ColorCaraBoton : pal.Formulario);
        FijarColor(w, QPalette::WindowText, pal.TextoMarco);
        w->setAutoFillBackground(true);
    } else if (tipo == QLatin1String("TextBox")) {
        AplicarCajaTexto(w, pal, plana);
    } else if (tipo == QLatin1String("ComboBox")) {
        FijarColor(w, QPalette::Base, pal.Entrada);
        FijarColor(w, QPalette::Button, pal.Entrada);
        FijarColor(w, QPalette::Text, pal.Texto);
        FijarColor(w, QPalette::ButtonText, pal.Texto);
        if (plana)
            w->setProperty("Appearance", 0);
    } else if (tipo == QLatin1String("ListBox") || tipo == QLatin1String("ListView")) {
        FijarColor(w, QPalette::Base, pal.Entrada);
        FijarColor(w, QPalette::Text, pal.Texto);
    } else if (tipo == QLatin1String("CheckBox") || tipo == QLatin1String("OptionButton")) {
        // The back colour is its container's; painting it over the container's own
        // (styled) fill would show as a band.
        FijarColor(w, QPalette::Window, EstaEnSSTab(w) ? ColorCaraBoton : pal.Formulario);
        FijarColor(w, QPalette::WindowText, pal.Texto);
        w->setAutoFillBackground(false);
    } else if (tipo == QLatin1String("CommandButton")) {
        AplicarBoton(static_cast<QPushButton*>(w), pal, plana);
    } else if (tipo == QLatin1String("SSTab")) {
        FijarColor(w, QPalette::Window, ColorCaraBoton);
        FijarColor(w, QPalette::WindowText, pal.Texto);
    } else if (tipo == QLatin1String("MSFlexGrid")) {
        AplicarGrilla(static_cast<QTableView*>(w), pal);
    }
}

}  // namespace

QString TipoControl(const QWidget* c)
{
    // Subclasses count as their base class. A null pointer or a class not listed, such as a tool
    // bar, gives an empty name, and AplicarControl then leaves the widget alone.
    if (!c)
        return QString();
    if (qobject_cast<const QPushButton*>(c))
        return QStringLiteral("CommandButton");
    if (qobject_cast<const QLabel*>(c))
        return QStringLiteral("Label");
    if (qobject_cast<const QLineEdit*>(c) || qobject_cast<const QTextEdit*>(c) || qobject_cast<const QPlainTextEdit*>(c))
        return QStringLiteral("TextBox");
    if (qobject_cast<const QCheckBox*>(c))
        return QStringLiteral("CheckBox");
    if (qobject_cast<const QRadioButton*>(c))
        return QStringLiteral("OptionButton");
    if (qobject_cast<const QComboBox*>(c))
        return QStringLiteral("ComboBox");
    if (qobject_cast<const QTabWidget*>(c))
        return QStringLiteral("SSTab");
    if (qobject_cast<const QTreeView*>(c))
        return QStringLiteral("ListView");
    if (qobject_cast<const QTableView*>(c))
        return QStringLiteral("MSFlexGrid");
    if (qobject_cast<const QListView*>(c))
        return QStringLiteral("ListBox");
    if (qobject_cast<const QGroupBox*>(c))
        return QStringLiteral("Frame");
    return QString();
}

qint16 EstiloActual()
{
    return gEstilo;
}

qint16 IndicePaleta(int Estilo)
{
    // Themes of the button bars count from 1. An unknown style gets theme 2, the one of style 1,
    // although PaletaDeEstilo has a separate default set.
    switch (Estilo) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    default: return 2;
    }
}

qint32 MezclarColor(qint32 ColorA, qint32 ColorB, float Fraccion)
{
    // Fraccion is expected between 0, which gives ColorA, and 1, which gives ColorB; it is not
    // limited here. A channel of 200 mixed with 100 at 0.25 gives 175. In the default rounding
    // mode halves go to the even number, so 100.5 becomes 100.
    auto mezcla = [Fraccion](int a, int b) {
        const double v = double(a) + double(Fraccion) * double(b - a);
        return int(std::nearbyint(v));
    };
    return RGBColor(mezcla(RojoDe(ColorA), RojoDe(ColorB)), mezcla(VerdeDe(ColorA), VerdeDe(ColorB)),
                    mezcla(AzulDe(ColorA), AzulDe(ColorB)));
}

bool EsColorOscuro(qint32 Color)
{
    // The weights add up to 1, so the result runs from 0 to 255. Pure red gives about 76 and is
    // dark; pure green gives about 150 and is light.
    const float luminancia =
        float(0.299 * RojoDe(Color) + 0.587 * VerdeDe(Color) + 0.114 * AzulDe(Color));
    return luminancia < 140.0f;
}

qint16 TipoBoton(const QPushButton* Boton)
{
    if (!Boton)
        return 0;
    // The checks run from the strongest sign to the weakest: a cancel mark, the default button,
    // then the caption. A default button captioned "Salir" therefore counts as 1, while one with
    // the Cancel property counts as 2.
    bool cancelar = Boton->property("Cancel").toBool();
    if (!cancelar) {
        // A button in a QDialogButtonBox needs no Cancel property: the reject role says the same.
        if (auto* caja = qobject_cast<const QDialogButtonBox*>(Boton->parentWidget()))
            cancelar = caja->buttonRole(const_cast<QPushButton*>(Boton)) == QDialogButtonBox::RejectRole;
    }
    if (cancelar)
        return 2;
    if (Boton->isDefault())
        return 1;
    // The word may stand anywhere in the caption, in either case, so "&Aceptar" matches. The
    // accepting words are tried first: "Guardar y salir" gives 1.
    const QString texto = Boton->text().toUpper();
    for (const char* w : {"ACEPTAR", "CARGAR", "GUARDAR", "GRABAR", "CONFIRMAR", "CONECTAR"})
        if (texto.contains(QLatin1String(w)))
            return 1;
    for (const char* w : {"CANCELAR", "BORRAR", "ELIMINAR", "SALIR", "CERRAR"})
        if (texto.contains(QLatin1String(w)))
            return 2;
    return 0;
}

bool EstaEnSSTab(const QWidget* Control)
{
    if (!Control)
        return false;
    const QWidget* c = Contenedor(Control);
    // Climbs at most 15 containers and stops at the first window, so a dialog opened from a tab
    // page does not count as being inside it.
    for (int i = 0; i < 15 && c; ++i) {
        if (c->isWindow())
            return false;
        if (qobject_cast<const QTabWidget*>(c))
            return true;
        c = Contenedor(c);
    }
    return false;
}

void MostrarProgresoInicio(const QString& Texto, bool PermitirEventos)
{
    QString texto = Texto.trimmed();
    // A blank text still shows something, so the label does not look empty.
    if (texto.isEmpty())
        texto = QStringLiteral("...");
    // topLevelWidgets needs a QApplication; in a run without widgets only the event step below
    // remains.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const auto ventanas = QApplication::topLevelWidgets();
        for (QWidget* f : ventanas) {
            if (f->objectName().compare(QLatin1String("frmsplash"), Qt::CaseInsensitive) == 0) {
                f->setWindowTitle(QStringLiteral("ORBE GESTION - ") + texto);
                if (auto* l = f->findChild<QLabel*>(QStringLiteral("lblVersion"))) {
                    l->setText(texto);
                    l->setVisible(true);
                    // repaint draws at once, where update would wait for the event loop, which may
                    // not run while the program is starting.
                    l->repaint();
                }
                f->repaint();
            } else if (f->objectName().compare(QLatin1String("frmmdi"), Qt::CaseInsensitive) == 0) {
                if (auto* l = f->findChild<QLabel*>(QStringLiteral("LblDescBotonera"))) {
                    l->setText(texto);
                    l->repaint();
                }
            }
        }
    }
    // Pending events, user input included, run inside this call, so a caller that passes true must
    // be ready for its own slots to be entered.
    if (PermitirEventos && QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void AplicarEstiloForm(QWidget* Formulario, bool VistaPlana, qint16 EstiloForzado)
{
    if (!Formulario)
        return;

    // One section per key: <USER>_<DATABASE><key>.
    const QString prefijo = LibSistema::UsuarioWindows().toUpper() + QLatin1Char('_') + gDB().gDBName.toUpper();
    const QString ini = LibIni::ArchivoPrograma();
    const QString fuente =
        LibIni::LeerIni(ini, prefijo + QStringLiteral("Font"), QStringLiteral("Font"), QStringLiteral("Segoe UI")).trimmed();
    const double tamano = ValTexto(
        LibIni::LeerIni(ini, prefijo + QStringLiteral("FontSize"), QStringLiteral("FontSize"), QStringLiteral("9")).trimmed());
    // A value that does not fit keeps the style of the previous call.
    if (const auto e = RedondearEntero16(
            ValTexto(LibIni::LeerIni(ini, prefijo + QStringLiteral("Styles"), QStringLiteral("Styles"), QStringLiteral("4")))))
        gEstilo = *e;
    // A negative value means no forced style. A forced one stays in gEstilo, but the next call
    // reads the ini file again and a usable value there replaces it.
    if (EstiloForzado >= 0)
        gEstilo = EstiloForzado;

    qint16 temaBarra = IndicePaleta(gEstilo);
    // For the main form only the background and the button bars are themed; its other controls are
    // skipped below.
    const bool esMdi = Formulario->objectName().compare(QLatin1String("FRMMDI"), Qt::CaseInsensitive) == 0;
    const Paleta pal = PaletaDeEstilo(gEstilo, esMdi);

    // Events run here. The palette and the bar theme are already held in locals, so a form themed
    // meanwhile cannot change the style half-way through this one.
    MostrarProgresoInicio(QStringLiteral("Aplicando estilo liviano..."), true);

    FijarColor(Formulario, QPalette::Window, pal.Formulario);
    Formulario->setAutoFillBackground(true);

    if (!esMdi)
        RecorrerControles(Formulario,
                          [&](QWidget* w) { AplicarControl(w, pal, VistaPlana, fuente, tamano); });

    // The button bars last, also on the main form.
    std::function<void(QWidget*)> barras = [&](QWidget* contenedor) {
        // A copy of the list, so the loop is not disturbed if theming a bar adds children to the
        // container.
        const QObjectList hijos = contenedor->children();
        for (QObject* o : hijos) {
            auto* w = qobject_cast<QWidget*>(o);
            // Windows owned by the form are left out, together with everything inside them.
            if (!w || w->isWindow())
                continue;
            if (auto* barra = dynamic_cast<UtilQzInterfaz*>(w)) {
                // A bar that throws is passed over, so the remaining ones still get their theme.
                try {
                    barra->setTheme(temaBarra);
                    barra->ApplyColorStyle(temaBarra);
                } catch (...) {
                }
                // The search does not go inside a bar, which looks after its own contents.
                continue;
            }
            barras(w);
        }
    };
    barras(Formulario);
}

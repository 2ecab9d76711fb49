#pragma once
// The form theming engine: the INI font and one of six palettes, applied to every
// control of a form by its kind, then the button bars told their theme.
//
// Colours are 32-bit values with red in the lowest byte (RGB(r,g,b) = r + 256 g + 65536 b),
// as the stored settings and the palettes give them.
//
// Controls are recognised by their Qt class:
//   QPushButton -> CommandButton      QLabel -> Label
//   QLineEdit, QTextEdit, QPlainTextEdit -> TextBox
//   QCheckBox -> CheckBox             QRadioButton -> OptionButton
//   QComboBox -> ComboBox             QListView (not tree or table) -> ListBox
//   QTabWidget -> SSTab               QTreeView -> ListView
//   QTableView -> MSFlexGrid          QGroupBox -> Frame
// A push button is the form's cancel button when it carries the dynamic property
// "Cancel" = true (or has the reject role in a QDialogButtonBox); its default button is
// the one with isDefault(). A label is opaque when it fills its background.
#include <QString>
#include <QtGlobal>

class QWidget;
class QPushButton;
class QColor;

namespace forms {

inline constexpr qint32 RGBColor(int r, int g, int b) { return qint32(r + 256 * g + 65536 * b); }
inline constexpr int RojoDe(qint32 c) { return c & 0xFF; }
inline constexpr int VerdeDe(qint32 c) { return (c >> 8) & 0xFF; }
inline constexpr int AzulDe(qint32 c) { return (c >> 16) & 0xFF; }
// The system's button-face colour.
inline constexpr qint32 ColorCaraBoton = qint32(0x8000000F);
inline constexpr qint32 ColorBlanco = 0xFFFFFF;
inline constexpr qint32 ColorNegro = 0;

// A colour value as a Qt colour (system colours resolved through the application palette),
// and back.
QColor AColorQt(qint32 color);
qint32 DeColorQt(const QColor& color);

// The nine colours of one palette row.
struct Paleta {
    qint32 Formulario, CeldasFijas, Entrada, Texto, TextoMarco, Boton, TextoBoton, LineasGrilla, LineasGrillaFijas;
};
// The row of a style; style 1 on a form named FRMMDI takes the dark row.
Paleta PaletaDeEstilo(int estilo, bool esFrmMdi = false);

// The tints of buttons with a role.
inline constexpr qint32 ColorAceptar = RGBColor(46, 160, 67);
inline constexpr qint32 ColorCancelar = RGBColor(196, 57, 57);
inline constexpr float FraccionTinte = 0.55f;

}  // namespace forms

// Themes a form (or a user control) in place. VistaPlana: the flat look every caller
// asks for. EstiloForzado: a style to use instead of the INI setting, -1 for none.
void AplicarEstiloForm(QWidget* Formulario, bool VistaPlana = true, qint16 EstiloForzado = -1);
// The style of the last AplicarEstiloForm (0 before the first).
qint16 EstiloActual();

// Shows a step of the start on the splash and main forms of the suite (none exist in this
// program) and, when asked, lets pending events run once.
void MostrarProgresoInicio(const QString& Texto, bool PermitirEventos);
// True when the control lies inside a tab control (at most 15 containers up).
bool EstaEnSSTab(const QWidget* Control);
// 0 none, 1 accepting, 2 cancelling.
qint16 TipoBoton(const QPushButton* Boton);
qint32 MezclarColor(qint32 ColorA, qint32 ColorB, float Fraccion);
bool EsColorOscuro(qint32 Color);
qint16 IndicePaleta(int Estilo);

// The control kind a widget counts as for the theming ("CommandButton", "TextBox", …;
// "" when none).
QString TipoControl(const QWidget* Control);

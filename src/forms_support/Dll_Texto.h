#pragma once
// Text-box binding for forms that edit a table row in a control array of text boxes,
// each element bound to a column by its "DataField" property: finding the element of a
// column, filling the elements from a recordset, limits from the table's definitions,
// tab order, clearing a form, focus moves by Enter and the arrows, and keystroke masks
// chosen by each box's "Tag" (FECHA, FMTHORA, FMTPATENTE; numbers when MaxLength is 0).
//
// A control array is a map from element index to its box (a missing index is a gap).
// Forms mark array elements with the dynamic property "Index".
// MaxLength 0 (no limit) is the line edit's default limit of 32767.
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

class QLineEdit;
class QWidget;
class Recordset;

using MatrizTextos = QMap<int, QLineEdit*>;

// The elements of control array `nombre` on the form (object name without regard to case,
// dynamic property "Index").
MatrizTextos MatrizDeControles(QWidget* formulario, const QString& nombre);

// A box's maximum length as the callers count it (0: no limit) and its setter.
int MaxLengthTexto(const QLineEdit* caja);
void FijarMaxLengthTexto(QLineEdit* caja, int largo);

class Dll_Texto {
public:
    void ClsAsignarDatos(const MatrizTextos& Texto, Recordset& LRCS);
    void ClsTabindex(const MatrizTextos& Texto, std::optional<int> Desde = std::nullopt,
                     std::optional<int> Hasta = std::nullopt, int PrimerTab = 0);
    // Limits from the columns of NombreTabla on gDB's connection (the connection text is
    // the one gDB holds; the argument is kept for the callers).
    void ClsLimitaTextos(const MatrizTextos& Texto, const QString& NombreTabla, const QString& gCnnString = QString());
    void ClsInicializa(QWidget* Formular, int Desde = 0, const QString& NombreLabel = QStringLiteral(".."),
                       const std::optional<QString>& SoloObjeto = std::nullopt);
    // Windows virtual-key codes: 13 Enter, 38 Up, 40 Down.
    bool ClsValidar(int KeyCode);
    void ClsKeyDown(int KeyCode);
    // The keystroke filter of a box's key press: KeyAscii 8 Backspace, 13 Enter, else the
    // character; may rewrite the text and caret, and replace the key or cancel it (0).
    void ClsDatosOk(QLineEdit* Textos, int& KeyAscii);
    QString SimboloDec();
    qint16 ClsID(const QString& NombreField, const MatrizTextos& Texto, std::optional<bool> MostrarError = std::nullopt);
    void ClsEnfoque(QLineEdit* Textos, const std::optional<QVariant>& Sel = std::nullopt);

    // Wires ClsDatosOk to the box's key presses (its KeyPress event).
    void ClsConectarTeclas(QLineEdit* Textos);
};

extern Dll_Texto gTexto;

// Runs ClsDatosOk on the key presses of the boxes it watches.
class FiltroDatosOk : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

#pragma once
// Walking a form's controls in the order the form-support routines list them.
#include <QString>
#include <functional>

class QWidget;

namespace forms {
// Every control of the form at any depth, parents before their children, in the order
// the widgets were created. The inner parts of composite widgets (a combo box's line
// edit, a view's viewport and scroll bars, a tab widget's bar) and other windows are not
// controls; a button bar is one control.
void RecorrerControles(QWidget* formulario, const std::function<void(QWidget*)>& hacer);
// The control's name as the saved values and the bindings key it: the object name, or for
// an element of a control array (dynamic property "Index") the trimmed name followed by
// the index ("txtfields2").
QString ClaveControl(const QWidget* control);
// Blanks removed at both ends (blanks only, not other white space).
QString TrimBlancos(const QString& texto);
}  // namespace forms

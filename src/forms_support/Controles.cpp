/*
 * Walks the widget tree of a form and builds the text keys of its controls. RecorrerControles
 * calls back for a widget first and then, where EntrarEn allows, goes down into its children by
 * recursion.
 */
#include "forms_support/Controles.h"

#include "forms_support/UtilQzInterfaz.h"
#include "platform/util/LibFunciones.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

namespace forms {

namespace {
bool EntrarEn(const QWidget* w)
{
    return !(qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
             qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QLineEdit*>(w) ||
             qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
             qobject_cast<const QStatusBar*>(w) || qobject_cast<const QMenuBar*>(w) ||
             qobject_cast<const QToolBar*>(w) || qobject_cast<const QTabBar*>(w) ||
             dynamic_cast<const UtilQzInterfaz*>(w));
}
}  // namespace

void RecorrerControles(QWidget* contenedor, const std::function<void(QWidget*)>& hacer)
{
    if (!contenedor)
        return;
    // The loop runs over a copy of the list, so hacer may add children without upsetting it. It
    // must not delete the widget it gets, which is still used after the call.
    const QObjectList hijos = contenedor->children();
    for (QObject* o : hijos) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        hacer(w);
        if (EntrarEn(w))
            RecorrerControles(w, hacer);
    }
}

QString ClaveControl(const QWidget* control)
{
    if (LibFunciones::EsArregloControl(control))
        return TrimBlancos(control->objectName()) + QString::number(control->property("Index").toInt());
    return control->objectName();
}

// A text of blanks alone moves a up to b, so the result is empty; "  a b " gives "a b".
QString TrimBlancos(const QString& texto)
{
    int a = 0;
    int b = int(texto.size());
    while (a < b && texto[a] == QLatin1Char(' '))
        ++a;
    while (b > a && texto[b - 1] == QLatin1Char(' '))
        --b;
    return texto.mid(a, b - a);
}

}  // namespace forms

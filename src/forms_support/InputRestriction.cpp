/*
 * Swallows mouse, wheel, keyboard, shortcut, context-menu and drop events aimed at the windows
 * that were visible when the object was built, except inside the allowed widgets. The constructor
 * records both lists and installs an application-wide event filter; the destructor removes it, so
 * the block lasts exactly as long as the object.
 */
#include "forms_support/InputRestriction.h"

#include <QApplication>
#include <QEvent>

namespace platform {

InputRestriction::InputRestriction(const QList<QWidget*>& allowed)
{
    for (QWidget* w : allowed)
        allowed_.append(QPointer<QWidget>(w));
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                windows_.append(QPointer<QWidget>(w));
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);  // the last installed sees the events first
}

InputRestriction::~InputRestriction()
{
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool InputRestriction::eventFilter(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    // Qt offers input to the QWindow before the widget; that first delivery passes here and the
    // event is judged when it reaches the widget.
    if (!receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    if (!windows_.contains(QPointer<QWidget>(widget->window())))
        return false;
    for (const QPointer<QWidget>& w : std::as_const(allowed_))
        if (w && (w == widget || w->isAncestorOf(widget)))
            return false;
    return true;
}

}  // namespace platform

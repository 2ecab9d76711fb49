#pragma once
// While a long operation lets the window's events run, the user's clicks and keys reach only
// the widgets that may act meanwhile (a cancel button, the box being typed in): the rest of
// the program's windows is not entered again half-way through the operation. A window opened
// meanwhile (a question the operation asks) is used normally. Repaints, moves and timers go
// on. Restrictions nest: an event reaches only what each of them allows.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

class InputRestriction : public QObject {
public:
    explicit InputRestriction(const QList<QWidget*>& allowed = {});
    ~InputRestriction() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QList<QPointer<QWidget>> allowed_;
    QList<QPointer<QWidget>> windows_;  // the windows up when the restriction began
};

}  // namespace platform

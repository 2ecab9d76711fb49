/*
 * Turns wheel events over watched widgets into single steps of their vertical scroll bar.
 * InitMouseWheel starts the watch and enters the wheel message in the widget's "before" table;
 * eventFilter then looks the widget up, asks that table whether the wheel is routed, and moves the
 * bar. A widget must be watched before its tables can be changed, since the table methods skip
 * unknown ones.
 */
#include "grid/clsMW.h"

#include "grid/ColumnasUsuario.h"
#include "platform/ui/UserInteraction.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace grid {

bool clsMW::TablaMensajes::enruta(int msg) const
{
    if (cuenta == ALL_MESSAGES)
        return true;
    for (int i = 0; i < cuenta && i < MSG_ENTRIES; ++i)
        if (entradas[size_t(i)] == msg)
            return true;
    return false;
}

clsMW::clsMW(QObject* parent) : QObject(parent) {}

clsMW::~clsMW()
{
    // Filters come off in the reverse of the order they were installed. The raw pointers in orden_
    // serve only as keys; the QPointer tells whether the widget still exists.
    for (auto it = orden_.rbegin(); it != orden_.rend(); ++it) {
        Ventana& v = ventanas_[*it];
        if (!v.w)
            continue;
        v.w->removeEventFilter(this);
        if (auto* a = qobject_cast<QAbstractScrollArea*>(v.w.data()))
            a->viewport()->removeEventFilter(this);
    }
}

void clsMW::informar(const QString& rutina, const QString& texto)
{
    columnas::Registrar(QStringLiteral("clsMW.") + rutina, texto);
    platform::ui().messageBox(texto + QLatin1Char('.'), 48, QStringLiteral("Error in clsMW.") + rutina);
}

bool clsMW::ssc_Subclass(QWidget* w)
{
    if (!w) {
        informar(QStringLiteral("ssc_Subclass"), QStringLiteral("Invalid window handle"));
        return false;
    }
    // An entry whose widget was destroyed does not count as watched: a new widget may get the same
    // address, and then replaces the old entry and its place in orden_.
    if (ventanas_.contains(w) && ventanas_.value(w).w) {
        informar(QStringLiteral("ssc_Subclass"), QStringLiteral("Window handle is already subclassed"));
        return false;
    }
    ventanas_.insert(w, Ventana{w, {}, {}});
    orden_.removeAll(w);
    orden_ << w;
    w->installEventFilter(this);
    // An item view receives the wheel on its viewport.
    if (auto* a = qobject_cast<QAbstractScrollArea*>(w))
        a->viewport()->installEventFilter(this);
    return true;
}

// The result points into ventanas_, so it must not be kept across an insertion. Null for an
// unknown or destroyed widget.
clsMW::Ventana* clsMW::zMap_VFunction(QWidget* w)
{
    auto it = ventanas_.find(w);
    if (it == ventanas_.end() || !it->w)
        return nullptr;
    return &*it;
}

void clsMW::InitMouseWheel(QWidget* lhWnd)
{
    if (ssc_Subclass(lhWnd))
        agregarMensaje(lhWnd, WM_MOUSEWHEEL, 1);
}

void clsMW::agregarMensaje(QWidget* w, int msg, int cuando)
{
    Ventana* v = zMap_VFunction(w);
    if (!v)
        return;
    // `cuando` is read as bits, so 3 changes both tables.
    if (cuando & 1)
        zAddMsg(msg, v->antes);
    if (cuando & 2)
        zAddMsg(msg, v->despues);
}

void clsMW::quitarMensaje(QWidget* w, int msg, int cuando)
{
    Ventana* v = zMap_VFunction(w);
    if (!v)
        return;
    if (cuando & 1)
        zDelMsg(msg, v->antes);
    if (cuando & 2)
        zDelMsg(msg, v->despues);
}

const clsMW::TablaMensajes* clsMW::tablaAntes(QWidget* w) const
{
    auto it = ventanas_.find(w);
    return it == ventanas_.end() ? nullptr : &it->antes;
}

void clsMW::zAddMsg(int msg, TablaMensajes& t)
{
    if (msg == ALL_MESSAGES) {
        t.cuenta = ALL_MESSAGES;
        return;
    }
    if (t.cuenta < 0)
        t.cuenta = 0;  // every message: becomes a table of this one
    // A freed entry is reused even in a full table.
    for (int i = 0; i < t.cuenta; ++i) {
        if (t.entradas[size_t(i)] == 0) {
            t.entradas[size_t(i)] = msg;
            return;
        }
        if (t.entradas[size_t(i)] == msg)
            return;
    }
    if (t.cuenta >= MSG_ENTRIES) {
        informar(QStringLiteral("zAddMsg"),
                 QStringLiteral("Message table overflow. Either increase the value of Const MSG_ENTRIES or use "
                                "ALL_MESSAGES instead of specific message values"));
        return;
    }
    // Appends when no counted entry was free. With 32 in use the message is refused above and the
    // table stays as it was.
    t.entradas[size_t(t.cuenta)] = msg;
    ++t.cuenta;
}

void clsMW::zDelMsg(int msg, TablaMensajes& t)
{
    if (msg == ALL_MESSAGES) {
        t.cuenta = 0;
        return;
    }
    for (int i = 0; i < t.cuenta && i < MSG_ENTRIES; ++i)
        if (t.entradas[size_t(i)] == msg) {
            // The entry is zeroed and the count kept, so later entries stay within reach of
            // enruta.
            t.entradas[size_t(i)] = 0;
            return;
        }
    // Also reached when the table routes every message, as a count of -1 skips the loop. For 522
    // the text reads "Message &H20A not found in table".
    informar(QStringLiteral("zDelMsg"),
             QStringLiteral("Message &H") + QString::number(msg, 16).toUpper() + QStringLiteral(" not found in table"));
}

bool clsMW::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::Wheel)
        return QObject::eventFilter(o, e);
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !ventanas_.contains(w))
        w = w->parentWidget();  // the viewport of a watched view
    Ventana* v = zMap_VFunction(w);
    if (!v || !v->antes.enruta(WM_MOUSEWHEEL))
        return QObject::eventFilter(o, e);
    QScrollBar* barra = qobject_cast<QScrollBar*>(w);
    if (!barra) {
        if (auto* vista = qobject_cast<QAbstractItemView*>(w))
            barra = vista->verticalScrollBar();
    }
    // A watched widget that is neither a scroll bar nor an item view keeps its normal wheel
    // handling.
    if (!barra)
        return QObject::eventFilter(o, e);
    const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
    // One notch is 120: a delta of 240 gives 2 steps, and 60 still gives 1. A delta of 0, as in a
    // purely horizontal turn, moves nothing but is consumed too.
    const int muescas = std::max(1, std::abs(delta) / 120);
    if (delta != 0)
        for (int i = 0; i < muescas; ++i)
            barra->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
    e->accept();
    return true;
}

}  // namespace grid

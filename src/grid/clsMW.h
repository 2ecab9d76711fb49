#pragma once
// Mouse-wheel scrolling for grids and scroll bars: each notch turned over a watched item
// view or scroll bar moves its vertical bar one single step (down when turned towards the
// user) and the wheel event is consumed, so the widget does not scroll a second time.
// The routed messages are kept in tables with Windows message numbers (522 the wheel).
#include <QHash>
#include <QObject>
#include <QPointer>
#include <array>

class QWidget;

namespace grid {

class clsMW : public QObject {
    Q_OBJECT
public:
    static constexpr int WM_NULL = 0;
    static constexpr int WM_DESTROY = 2;
    static constexpr int WM_VSCROLL = 277;
    static constexpr int WM_MOUSEWHEEL = 522;
    static constexpr int ALL_MESSAGES = -1;
    static constexpr int MSG_ENTRIES = 32;

    // A count (0 none, -1 every message) and up to 32 message numbers; 0 is a free entry.
    struct TablaMensajes {
        int cuenta = 0;
        std::array<int, MSG_ENTRIES> entradas{};
        bool enruta(int msg) const;
    };

    explicit clsMW(QObject* parent = nullptr);
    ~clsMW() override;

    // Watches the widget and routes the wheel to it (reports a null or already watched one).
    void InitMouseWheel(QWidget* lhWnd);

    // Table maintenance (`cuando`: 1 before, 2 after, 3 both).
    void agregarMensaje(QWidget* w, int msg, int cuando);
    void quitarMensaje(QWidget* w, int msg, int cuando);
    void zAddMsg(int msg, TablaMensajes& t);
    void zDelMsg(int msg, TablaMensajes& t);
    const TablaMensajes* tablaAntes(QWidget* w) const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Ventana {
        QPointer<QWidget> w;
        TablaMensajes antes, despues;
    };
    void informar(const QString& rutina, const QString& texto);
    bool ssc_Subclass(QWidget* w);
    Ventana* zMap_VFunction(QWidget* w);
    QHash<QWidget*, Ventana> ventanas_;
    QList<QWidget*> orden_;
};

}  // namespace grid

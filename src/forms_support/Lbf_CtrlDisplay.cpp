/*
 * Draws a progress window with a turning wheel and a cancel button, and adapts it to the
 * VentanaDisplay interface through which gDisplay uses it. The window is built on first need and
 * held in a QPointer until Cerrar drops it. A timer steps the wheel, and a press of the button is
 * recorded only as the button's caption, which Mostrar reads back. Both need events to run, so a
 * long operation has to keep calling Mostrar, which processes the pending ones.
 */
#include "forms_support/Lbf_CtrlDisplay.h"

#include "data/Dll_Display.h"
#include "forms_support/InteraccionFormularios.h"
#include "forms_support/ModEstilos.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

namespace {
// 15 twips to a pixel at 96 dpi.
int Px(int twips) { return qRound(twips / 15.0); }
}

Lbf_Animacion::Lbf_Animacion(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
    setFixedSize(sizeHint());
}

QSize Lbf_Animacion::sizeHint() const
{
    return QSize(Px(1095), Px(975));
}

void Lbf_Animacion::setCuadro(int cuadro)
{
    // A frame outside 1 to 12 is ignored and the wheel keeps the one it shows.
    if (cuadro < 1 || cuadro > 12)
        return;
    cuadro_ = cuadro;
    update();
}

void Lbf_Animacion::paintEvent(QPaintEvent*)
{
    // Twelve spokes round a circle; the spoke of the current frame is the darkest and the
    // ones behind it fade, so the frames read as a turning wheel.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centro(width() / 2.0, height() / 2.0);
    const double radio = qMin(width(), height()) / 2.0 - 3;
    const QColor base = palette().color(QPalette::WindowText);
    for (int i = 0; i < 12; ++i) {
        // How many steps this spoke lies behind the current one. Adding 12 keeps the remainder
        // from going negative: in frame 1, spoke 0 gives 0, spoke 11 gives -11 + 12 = 1 and spoke
        // 1 gives 11.
        const int atras = (cuadro_ - 1 - i + 12) % 12;
        QColor c = base;
        // One step behind gives about 0.91. The factor 1.1 would take the eleventh step just below
        // zero, so the floor of 0.12 holds for the last two and every spoke stays visible.
        c.setAlphaF(qMax(0.12, 1.0 - atras / 12.0 * 1.1));
        QPen pen(c, qMax(2.0, radio / 6.0), Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Spokes stand 30 degrees apart; the -90 puts spoke 0 at the top, and as y grows downwards
        // the next ones follow clockwise.
        const double ang = qDegreesToRadians(i * 30.0 - 90.0);
        const QPointF dir(qCos(ang), qSin(ang));
        p.drawLine(centro + dir * (radio * 0.45), centro + dir * radio);
    }
}

Lbf_CtrlDisplay::Lbf_CtrlDisplay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Lbf_CtrlDisplay"));
    setWindowTitle(QStringLiteral("Procesando Datos"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(TamanoDiseno());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, Px(120), 0, Px(60));
    lay->setSpacing(Px(70));
    QFont fuente(QStringLiteral("MS Sans Serif"), 12, QFont::Bold);
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("LblCtrol"));
        l->setProperty("Index", i);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(fuente);
        l->setFixedHeight(Px(290));
        QPalette lp = l->palette();
        lp.setColor(QPalette::Window, Qt::white);
        l->setPalette(lp);
        LblCtrol[i] = l;
        lay->addWidget(l);
    }
    Image1 = new Lbf_Animacion(this);
    lay->addWidget(Image1, 0, Qt::AlignHCenter);
    CmdDisplayCancelar = new QPushButton(QStringLiteral("&Cancelar "), this);
    CmdDisplayCancelar->setObjectName(QStringLiteral("CmdDisplayCancelar"));
    CmdDisplayCancelar->setFixedSize(Px(1695), Px(375));
    CmdDisplayCancelar->setAutoDefault(false);
    lay->addWidget(CmdDisplayCancelar, 0, Qt::AlignHCenter);
    lay->addStretch(1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Lbf_CtrlDisplay::Timer1_Timer);
    connect(CmdDisplayCancelar, &QPushButton::clicked, this, &Lbf_CtrlDisplay::CmdDisplayCancelar_Click);

    Form_Load();
}

QSize Lbf_CtrlDisplay::TamanoDiseno()
{
    return QSize(Px(7845), Px(2790));
}

void Lbf_CtrlDisplay::Form_Load()
{
    AplicarEstiloForm(this, true, -1);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->geometry();
        move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2);
    }
    CmdDisplayCancelar->setText(QStringLiteral("&Cancelar"));
    Image1->setCuadro(1);
    // About 78 % opaque: 200 out of 255.
    setWindowOpacity(200.0 / 255.0);
}

void Lbf_CtrlDisplay::Timer1_Timer()
{
    ++contador_;
    Image1->setCuadro(contador_);
    // Back to 0 after frame 12, so that the next tick increments to 1; at 100 ms a tick a turn
    // takes 1.2 seconds.
    if (contador_ >= 12)
        contador_ = 0;
}

void Lbf_CtrlDisplay::CmdDisplayCancelar_Click()
{
    CmdDisplayCancelar->setText(QStringLiteral("Abortado"));
}

namespace {
class VentanaDisplayFormularios : public VentanaDisplay {
public:
    ~VentanaDisplayFormularios() override
    {
        // At program exit the window, if any, goes with the application.
        if (ventana_ && QCoreApplication::instance())
            ventana_->deleteLater();
    }
    bool EnUso() const override
    {
        return dynamic_cast<InteraccionFormularios*>(&platform::ui()) != nullptr &&
               qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    }
    Lbf_CtrlDisplay* Ventana() const override { return ventana_.data(); }
    bool Visible() const override { return ventana_ && ventana_->isVisible(); }
    void Abrir(const QString& Titulo, bool PermiteCancelar) override
    {
        Lbf_CtrlDisplay* v = Crear();
        v->Timer1->start(100);
        v->setWindowTitle(Titulo);
        v->CmdDisplayCancelar->setVisible(PermiteCancelar);
        v->show();
    }
    bool Mostrar(const std::optional<QString> (&Lineas)[3]) override
    {
        Lbf_CtrlDisplay* v = Crear();
        // A line without a value leaves its label as it was; an empty string clears it.
        for (int i = 0; i < 3; ++i)
            if (Lineas[i])
                v->LblCtrol[i]->setText(*Lineas[i]);
        if (v->isVisible())
            v->repaint();
        // Read before the events run: a click handled by processEvents below is reported by the
        // next call, not by this one.
        const bool cancelado = v->CmdDisplayCancelar->text() == QLatin1String("Abortado");
        QCoreApplication::processEvents();
        return cancelado;
    }
    void Cerrar() override
    {
        Lbf_CtrlDisplay* v = ventana_;
        // Cleared at once although the deletion comes later, so a new Abrir builds a fresh window
        // whose button no longer reads "Abortado".
        ventana_.clear();
        v->Timer1->setInterval(0);
        v->Timer1->stop();
        v->hide();
        // Later, as CartelCerrar may run inside one of the window's own events.
        v->deleteLater();
    }
    void SiempreVisible(bool Valor) override
    {
        Lbf_CtrlDisplay* v = Crear();
        // Changing a window flag makes Qt hide the window and may move it, so its place and
        // visibility are saved first and restored afterwards.
        const QRect lugar = v->geometry();
        const bool visible = v->isVisible();
        v->setWindowFlag(Qt::WindowStaysOnTopHint, Valor);
        v->setGeometry(lugar);
        if (visible)
            v->show();
    }

private:
    Lbf_CtrlDisplay* Crear()
    {
        if (!ventana_)
            ventana_ = new Lbf_CtrlDisplay();
        return ventana_;
    }
    QPointer<Lbf_CtrlDisplay> ventana_;
};
}  // namespace

void InstalarVentanaDisplay()
{
    // An installed window side is kept, so building another InteraccionFormularios does not
    // replace one that may hold an open window.
    if (!gDisplay.TieneVentanaInstalada())
        gDisplay.InstalarVentana(std::make_unique<VentanaDisplayFormularios>());
}

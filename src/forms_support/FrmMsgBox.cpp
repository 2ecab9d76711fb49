#include "forms_support/FrmMsgBox.h"

#include "forms_support/ModEstilos.h"
#include "platform/ui/UserInteraction.h"
#include "forms_support/WidgetInteraction.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
int Px(int twips) { return qRound(twips / 15.0); }

// The fifth picture, for a style with no icon: a plain speech balloon.
QPixmap ImagenSinIcono(const QSize& tam, const QColor& color)
{
    QPixmap pm(tam);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3));
    const QRectF globo(6, 6, tam.width() - 12, tam.height() * 0.62);
    p.drawRoundedRect(globo, 8, 8);
    const QPointF cola[3] = {{globo.left() + globo.width() * 0.25, globo.bottom()},
                             {globo.left() + globo.width() * 0.18, double(tam.height() - 6)},
                             {globo.left() + globo.width() * 0.42, globo.bottom()}};
    p.drawPolyline(cola, 3);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(globo.center().x() + (i - 1) * globo.width() * 0.22, globo.center().y()), 2.5, 2.5);
    return pm;
}
}  // namespace

FrmMsgBox::FrmMsgBox(const QString& mensaje, const QString& titulo, int espera, QWidget* parent)
    : QDialog(parent), Mensaje(mensaje), Titulo(titulo), Espera(espera)
{
    setObjectName(QStringLiteral("FrmMsgBox"));
    setWindowTitle(QStringLiteral("Aviso al operador"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The design size at least; Form_Load fits the box to its text.
    setFixedSize(TamanoDiseno());
    setProperty("BorderStyle", 3);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(Px(120), Px(120), Px(240), Px(75));
    auto* arriba = new QHBoxLayout();
    auto* imagenes = new QGridLayout();
    const QSize tamImagen(Px(1020), Px(900));
    const QStyle::StandardPixmap iconos[4] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
                                              QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxWarning};
    for (int i = 0; i < 5; ++i) {
        auto* im = new QLabel(this);
        im->setObjectName(QStringLiteral("Image1"));
        im->setProperty("Index", i);
        im->setFixedSize(tamImagen);
        im->setScaledContents(true);
        im->setPixmap(i < 4 ? style()->standardIcon(iconos[i]).pixmap(tamImagen)
                            : ImagenSinIcono(tamImagen, palette().color(QPalette::WindowText)));
        im->setVisible(i == 4);
        imagenes->addWidget(im, 0, 0, Qt::AlignTop);
        Image1[i] = im;
    }
    arriba->addLayout(imagenes);
    arriba->addSpacing(Px(300));
    LblMensaje = new QLabel(QStringLiteral("Atencion!"), this);
    LblMensaje->setObjectName(QStringLiteral("LblMensaje"));
    LblMensaje->setAlignment(Qt::AlignCenter);
    LblMensaje->setWordWrap(true);
    // A path in the text can be copied.
    LblMensaje->setTextInteractionFlags(Qt::TextSelectableByMouse);
    arriba->addWidget(LblMensaje, 1);
    raiz->addLayout(arriba, 1);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    raiz->addWidget(Line1);

    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    CmdAceptar->setFixedSize(Px(3375), Px(495));
    CmdAceptar->setDefault(true);
    raiz->addWidget(CmdAceptar, 0, Qt::AlignHCenter);
    connect(CmdAceptar, &QPushButton::clicked, this, &FrmMsgBox::CmdAceptar_Click);

    Form_Load();
}

QSize FrmMsgBox::TamanoDiseno()
{
    return QSize(Px(6720), Px(2010));
}

int FrmMsgBox::ImagenDeEstilo(int Estilo)
{
    switch (Estilo) {
    case 16: return 0;
    case 64: return 1;
    case 32: return 2;
    case 48: return 3;
    default: return 4;
    }
}

void FrmMsgBox::Form_Load()
{
    setWindowTitle(Titulo);
    LblMensaje->setText(TextoMostrado(Mensaje));
    AplicarEstiloForm(this, true, -1);
    // Over the upper part of the window it speaks for, away from that window's buttons
    // (which sit at its bottom); the screen's centre when there is none. Never past the
    // screen's edges: a window narrower than the notice, or near an edge, moves it in.
    QWidget* ventana = QApplication::activeWindow();
    if (!ventana || ventana == this || !ventana->isVisible())
        ventana = nullptr;
    QScreen* s = ventana && ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
    const QRect disponible = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    // The decorations the window manager adds, as the window below has them.
    const QSize marco = ventana ? ventana->frameGeometry().size() - ventana->size() : QSize(0, 0);
    // Most of the screen's width at most, so the window below still shows beside it.
    AjustarAlTexto((disponible.width() - marco.width()) * 9 / 10);
    QPoint p;
    if (ventana) {
        const QRect r = ventana->frameGeometry();
        p = QPoint(r.left() + (r.width() - width()) / 2, r.top() + std::max(0, (r.height() / 2 - height()) / 2));
    } else {
        p = QPoint(disponible.left() + (disponible.width() - width()) / 2,
                   disponible.top() + (disponible.height() - height()) / 2);
    }
    move(DentroDe(disponible, QRect(p, size() + marco)));
}

QPoint FrmMsgBox::DentroDe(const QRect& disponible, const QRect& caja)
{
    const int x = std::clamp(caja.left(), disponible.left(), std::max(disponible.left(), disponible.right() + 1 - caja.width()));
    const int y = std::clamp(caja.top(), disponible.top(), std::max(disponible.top(), disponible.bottom() + 1 - caja.height()));
    return QPoint(x, y);
}

QString FrmMsgBox::TextoMostrado(const QString& mensaje)
{
    QString t = mensaje;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString FrmMsgBox::TextoQuebrable(const QString& texto, const QFontMetrics& fm, int ancho)
{
    // A word wider than the label (a path, a name run together) gets places to break: after
    // its separators, and where it would pass the edge. The breaks are zero-width spaces.
    const QChar corte(0x200B);
    QStringList lineas = texto.split(QLatin1Char('\n'));
    for (QString& linea : lineas) {
        QStringList palabras = linea.split(QLatin1Char(' '));
        for (QString& palabra : palabras) {
            if (fm.horizontalAdvance(palabra) <= ancho)
                continue;
            QString partida;
            int tramo = 0;
            for (const QChar c : std::as_const(palabra)) {
                const int w = fm.horizontalAdvance(c);
                if (tramo > 0 && tramo + w > ancho) {
                    partida += corte;
                    tramo = 0;
                }
                partida += c;
                tramo += w;
                if (QStringView(u"/\\_.-,;:").contains(c)) {
                    partida += corte;
                    tramo = 0;
                }
            }
            palabra = partida;
        }
        linea = palabras.join(QLatin1Char(' '));
    }
    return lineas.join(QLatin1Char('\n'));
}

void FrmMsgBox::AjustarAlTexto(int anchoDisponible)
{
    // The label as designed, wider for a longer line (up to the screen's width), and as tall
    // as its text then takes: every line shows whole, however long the path in it.
    const QFontMetrics fm(LblMensaje->font());
    const int ancho = Px(4935);
    const int resto = TamanoDiseno().width() - ancho;
    const int maximo = std::max(ancho, anchoDisponible - resto);
    const QString texto = TextoMostrado(Mensaje);
    int largo = 0;
    for (const QString& l : texto.split(QLatin1Char('\n')))
        largo = std::max(largo, fm.horizontalAdvance(l) + 2 * fm.averageCharWidth());
    LblMensaje->setText(largo > maximo ? TextoQuebrable(texto, fm, maximo - 2 * fm.averageCharWidth()) : texto);
    LblMensaje->setMinimumWidth(std::clamp(largo, ancho, maximo));
    LblMensaje->setMaximumWidth(maximo);
    layout()->invalidate();
    layout()->activate();
    const int w = std::clamp(layout()->minimumSize().width(), TamanoDiseno().width(),
                             std::max(TamanoDiseno().width(), anchoDisponible));
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : layout()->sizeHint().height();
    setFixedSize(w, std::max(TamanoDiseno().height(), h));
}

void FrmMsgBox::ActualizarLeyenda()
{
    setWindowTitle(Titulo);
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    AjustarAlTexto(s ? s->availableGeometry().width() : 1024);
    LblMensaje->repaint();
}

void FrmMsgBox::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (esperaIniciada_ || Espera <= 0)
        return;
    // The wait runs from the moment the notice is up, on a monotonic clock.
    esperaIniciada_ = true;
    fin_ = QDeadlineTimer(qint64(Espera) * 1000);
    QTimer::singleShot(qint64(Espera) * 1000, this, [this] {
        if (isVisible())
            done(QDialog::Accepted);
    });
}

void FrmMsgBox::CmdAceptar_Click()
{
    setWindowTitle(QStringLiteral("ATENCION"));
    LblMensaje->clear();
    platform::dropClicksAfterDialog();
    close();
}

void FrmMsgBox::EsperarFin()
{
    if (!esperaIniciada_ || fin_.hasExpired())
        return;
    // Closed by the button before its time: the caller still goes on when the wait is over.
    QEventLoop espera;
    QTimer::singleShot(fin_.remainingTime(), &espera, &QEventLoop::quit);
    espera.exec();
}

void FrmMsgBox::Mostrar(const QString& Mensaje, int Estilo, const QString& Titulo, int Espera)
{
    FrmMsgBox f(Mensaje, Titulo, Espera);
    for (QLabel* im : f.Image1)
        im->setVisible(false);
    f.Image1[ImagenDeEstilo(Estilo)]->setVisible(true);
    f.exec();
    // No click meant for the notice reaches the window below while the caller still waits.
    platform::dropClicksAfterDialog(int(std::max<qint64>(f.fin_.remainingTime(), 0)) + QApplication::doubleClickInterval());
    f.EsperarFin();
}

void MostrarMensajeTemporal(const QString& Mensaje, int Estilo, const QString& Titulo, int Espera)
{
    platform::ui().timedNotice(Mensaje, Estilo, Titulo, Espera);
}

/*
 * Shows a three-line notice during long work, either in a real window or through the progress
 * calls of platform::ui(). CartelInicio and CartelMostrar ask UsaVentana for the route on each
 * call, while CartelCerrar goes by what is open. The window is built when first needed and given
 * up on closing, so the next notice starts with a new one.
 */
#include "forms_support/Dll_Display.h"

#include "forms_support/InteraccionFormularios.h"
#include "forms_support/Lbf_CtrlDisplay.h"
#include "platform/ui/UserInteraction.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

Dll_Display gDisplay;

Dll_Display::~Dll_Display()
{
    // At program exit the window, if any, goes with the application.
    if (ventana_ && QCoreApplication::instance())
        ventana_->deleteLater();
}

bool Dll_Display::UsaVentana()
{
    return dynamic_cast<InteraccionFormularios*>(&platform::ui()) != nullptr &&
           qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

Lbf_CtrlDisplay* Dll_Display::Ventana() const
{
    return ventana_.data();
}

bool Dll_Display::Abierto() const
{
    return ventana_ ? ventana_->isVisible() : abiertoSinVentana_;
}

Lbf_CtrlDisplay* Dll_Display::CrearVentana()
{
    // The QPointer turns null by itself if the window is destroyed elsewhere, and a new one is
    // then built.
    if (!ventana_)
        ventana_ = new Lbf_CtrlDisplay();
    return ventana_;
}

QString Dll_Display::NuloAVacio(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    return v.canConvert<QString>() ? v.toString() : QString();
}

void Dll_Display::CartelInicio(const QString& Titulo, bool PermiteCancelar)
{
    if (!UsaVentana()) {
        abiertoSinVentana_ = true;
        return;
    }
    Lbf_CtrlDisplay* v = CrearVentana();
    v->Timer1->start(100);
    v->setWindowTitle(Titulo);
    v->CmdDisplayCancelar->setVisible(PermiteCancelar);
    v->show();
}

void Dll_Display::CartelMostrar(bool& Cancelado, const std::optional<QVariant>& L1, const std::optional<QVariant>& l2,
                                const std::optional<QVariant>& l3)
{
    const std::optional<QVariant>* dadas[3] = {&L1, &l2, &l3};
    if (!UsaVentana()) {
        // The seam shows (or logs) the three lines when they change; a test's script may
        // answer Cancel. Unattended, a loop that updates on every step logs once a second.
        QString antes[3] = {lineas_[0], lineas_[1], lineas_[2]};
        for (int i = 0; i < 3; ++i)
            if (dadas[i]->has_value())
                lineas_[i] = NuloAVacio(**dadas[i]);
        const bool cambio = antes[0] != lineas_[0] || antes[1] != lineas_[1] || antes[2] != lineas_[2];
        // With lines that change on every call, unattended calls at 0, 300 and 1100 ms log the
        // first and the third.
        const bool aTiempo = platform::ui().interactive() || !ultimoLog_.isValid() || ultimoLog_.hasExpired(1000);
        if (cambio && aTiempo) {
            QStringList lineas;
            for (const QString& l : lineas_)
                if (!l.isEmpty())
                    lineas << l;
            platform::ui().progressShow(lineas);
            ultimoLog_.start();
        }
        Cancelado = platform::ui().progressCancelled();
        return;
    }
    Lbf_CtrlDisplay* v = CrearVentana();
    for (int i = 0; i < 3; ++i)
        if (dadas[i]->has_value())
            v->LblCtrol[i]->setText(NuloAVacio(**dadas[i]));
    if (v->isVisible())
        v->repaint();
    // The button's caption is the cancel flag, so this text must match the one the window sets. It
    // is read before events are processed: a press handled by the call below is reported next
    // time.
    Cancelado = v->CmdDisplayCancelar->text() == QLatin1String("Abortado");
    QCoreApplication::processEvents();
}

void Dll_Display::CartelCerrar()
{
    // With nothing open this does nothing, so a GuardaCartel may close again after an explicit
    // close.
    if (!ventana_) {
        if (abiertoSinVentana_) {
            abiertoSinVentana_ = false;
            for (QString& l : lineas_)
                l.clear();
            ultimoLog_.invalidate();
            platform::ui().progressClose();
        }
        return;
    }
    Lbf_CtrlDisplay* v = ventana_;
    // Cleared before the deferred deletion, so that a notice opened in between gets its own
    // window.
    ventana_.clear();
    v->Timer1->setInterval(0);
    v->Timer1->stop();
    v->hide();
    // Later, as CartelCerrar may run inside one of the window's own events.
    v->deleteLater();
}

void Dll_Display::setSiempre_Visible(bool vNewValue)
{
    if (!UsaVentana()) {
        return;
    }
    Lbf_CtrlDisplay* v = CrearVentana();
    // Changing a window flag hides the window in Qt, so its place and visibility are saved first
    // and restored after.
    const QRect lugar = v->geometry();
    const bool visible = v->isVisible();
    v->setWindowFlag(Qt::WindowStaysOnTopHint, vNewValue);
    v->setGeometry(lugar);
    if (visible)
        v->show();
}

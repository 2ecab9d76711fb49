/*
 * Routes one program-wide progress notice either to the installed window or to the
 * user-interaction seam. UsaVentana makes that choice again on each opening, line update and
 * topmost change, while closing goes by whether a window exists. The seam route keeps its own
 * state here: the three lines, the open flag and the time of the last log.
 */
#include "data/Dll_Display.h"

#include "platform/ui/UserInteraction.h"

#include <QStringList>

Dll_Display gDisplay;

void Dll_Display::InstalarVentana(std::unique_ptr<VentanaDisplay> ventana)
{
    ventana_ = std::move(ventana);
}

bool Dll_Display::UsaVentana() const
{
    return ventana_ && ventana_->EnUso();
}

Lbf_CtrlDisplay* Dll_Display::Ventana() const
{
    return ventana_ ? ventana_->Ventana() : nullptr;
}

bool Dll_Display::Abierto() const
{
    return Ventana() ? ventana_->Visible() : abiertoSinVentana_;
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
    ventana_->Abrir(Titulo, PermiteCancelar);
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
        // Interactive runs pass every change. Unattended, the timer restarts only when lines are
        // sent, so changes at 0, 400 and 1100 ms log the first and the third.
        const bool aTiempo = platform::ui().interactive() || !ultimoLog_.isValid() || ultimoLog_.hasExpired(1000);
        if (cambio && aTiempo) {
            QStringList lineas;
            for (const QString& l : lineas_)
                if (!l.isEmpty())
                    lineas << l;
            platform::ui().progressShow(lineas);
            ultimoLog_.start();
        }
        // Read on every call, even when no line was sent, so the throttle never delays a Cancel.
        Cancelado = platform::ui().progressCancelled();
        return;
    }
    std::optional<QString> lineas[3];
    for (int i = 0; i < 3; ++i)
        if (dadas[i]->has_value())
            lineas[i] = NuloAVacio(**dadas[i]);
    Cancelado = ventana_->Mostrar(lineas);
}

void Dll_Display::CartelCerrar()
{
    // Asks for the window itself, not UsaVentana, so an existing window is closed even if it is no
    // longer in use.
    if (!Ventana()) {
        // GuardaCartel closes without knowing whether a notice is open; the flag makes a repeated
        // close harmless.
        if (abiertoSinVentana_) {
            abiertoSinVentana_ = false;
            for (QString& l : lineas_)
                l.clear();
            // An invalid timer lets the next notice log its first lines at once.
            ultimoLog_.invalidate();
            platform::ui().progressClose();
        }
        return;
    }
    ventana_->Cerrar();
}

void Dll_Display::setSiempre_Visible(bool vNewValue)
{
    if (!UsaVentana())
        return;
    ventana_->SiempreVisible(vNewValue);
}

/*
 * Connects the user-interaction seam to FrmMsgBox for timed notices and to gDisplay for progress,
 * whose window side is installed on construction.
 */
#include "forms_support/InteraccionFormularios.h"

#include "data/Dll_Display.h"
#include "forms_support/FrmMsgBox.h"
#include "forms_support/Lbf_CtrlDisplay.h"

#include <memory>

InteraccionFormularios::InteraccionFormularios()
{
    InstalarVentanaDisplay();
}

void InteraccionFormularios::timedNotice(const QString& text, int style, const QString& title, int seconds)
{
    FrmMsgBox::Mostrar(text, style, title, seconds);
}

void InteraccionFormularios::progressShow(const QStringList& lines)
{
    if (!gDisplay.Abierto())
        gDisplay.CartelInicio(QString(), true);
    bool cancelado = false;
    // value() gives an empty string past the end of the list, so fewer than three lines are
    // accepted and a fourth is ignored.
    gDisplay.CartelMostrar(cancelado, lines.value(0), lines.value(1), lines.value(2));
}

bool InteraccionFormularios::progressCancelled()
{
    if (!gDisplay.Ventana())
        return false;
    bool cancelado = false;
    gDisplay.CartelMostrar(cancelado);
    return cancelado;
}

void InteraccionFormularios::progressClose()
{
    gDisplay.CartelCerrar();
}

void InstalarInteraccionFormularios()
{
    platform::setUserInteraction(std::make_shared<InteraccionFormularios>());
}

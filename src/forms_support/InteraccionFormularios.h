#pragma once
// The interactive user-interaction seam with the program's own themed windows: the
// self-closing notice FrmMsgBox and the notice window of gDisplay.
#include "forms_support/WidgetInteraction.h"

class InteraccionFormularios : public platform::WidgetInteraction {
public:
    // Gives gDisplay its window, which it shows while this interaction is the seam.
    InteraccionFormularios();
    void timedNotice(const QString& text, int style, const QString& title, int seconds) override;
    // The seam's progress calls open and update gDisplay's window (with Cancel).
    void progressShow(const QStringList& lines) override;
    bool progressCancelled() override;
    void progressClose() override;
};

// Installs InteraccionFormularios as the program's seam (interactive runs, at start-up).
void InstalarInteraccionFormularios();

#pragma once
// The program-wide notice window: `gDisplay.CartelInicio` opens it, `CartelMostrar`
// changes its lines and reports a press of Cancel, `CartelCerrar` closes it.
//
// With the themed interaction installed (InstalarInteraccionFormularios) it is the real
// window; otherwise the lines go through the user-interaction seam's progress calls
// (logged in a headless run, recorded by a test's script).
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Lbf_CtrlDisplay;

class Dll_Display {
public:
    Dll_Display() = default;
    ~Dll_Display();
    Dll_Display(const Dll_Display&) = delete;
    Dll_Display& operator=(const Dll_Display&) = delete;

    void CartelInicio(const QString& Titulo, bool PermiteCancelar);
    // Each line given replaces its line (a null value shows empty); a line not given
    // keeps its text. Cancelado tells whether Cancel was pressed since the window opened.
    void CartelMostrar(bool& Cancelado, const std::optional<QVariant>& L1 = std::nullopt,
                       const std::optional<QVariant>& l2 = std::nullopt,
                       const std::optional<QVariant>& l3 = std::nullopt);
    void CartelCerrar();
    // True: above every window that is not topmost; False: back in the ordinary band.
    void setSiempre_Visible(bool vNewValue);

    // For tests and the themed interaction: the window while there is one.
    Lbf_CtrlDisplay* Ventana() const;
    bool Abierto() const;

private:
    static bool UsaVentana();
    Lbf_CtrlDisplay* CrearVentana();
    static QString NuloAVacio(const QVariant& v);

    QPointer<Lbf_CtrlDisplay> ventana_;
    // Without the window: the lines as last shown and whether a notice is open.
    QString lineas_[3];
    bool abiertoSinVentana_ = false;
    QElapsedTimer ultimoLog_;
};

extern Dll_Display gDisplay;

// Closes the notice window on every way out of a scope, so that a failing step of a long
// operation never leaves it open. Opens it too when given a title.
class GuardaCartel {
public:
    GuardaCartel() = default;
    GuardaCartel(const QString& Titulo, bool PermiteCancelar) { gDisplay.CartelInicio(Titulo, PermiteCancelar); }
    ~GuardaCartel() { gDisplay.CartelCerrar(); }
    GuardaCartel(const GuardaCartel&) = delete;
    GuardaCartel& operator=(const GuardaCartel&) = delete;
};

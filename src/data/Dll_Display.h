#pragma once
// The program-wide notice window: `gDisplay.CartelInicio` opens it, `CartelMostrar`
// changes its lines and reports a press of Cancel, `CartelCerrar` closes it.
//
// With the themed interaction installed (InstalarInteraccionFormularios) it is the real
// window, which the forms layer gives through VentanaDisplay; otherwise the lines go through
// the user-interaction seam's progress calls (logged in a headless run, recorded by a test's
// script). So the layers without widgets show their progress the same way.
#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class Lbf_CtrlDisplay;

// The window side of gDisplay, given by the forms layer.
class VentanaDisplay {
public:
    virtual ~VentanaDisplay() = default;
    // Whether the window is to be used now (the themed interaction is the seam, with widgets).
    virtual bool EnUso() const = 0;
    // The window while there is one.
    virtual Lbf_CtrlDisplay* Ventana() const = 0;
    virtual bool Visible() const = 0;
    virtual void Abrir(const QString& Titulo, bool PermiteCancelar) = 0;
    // Replaces the lines given (the others keep their text); true when Cancel was pressed.
    virtual bool Mostrar(const std::optional<QString> (&Lineas)[3]) = 0;
    virtual void Cerrar() = 0;
    virtual void SiempreVisible(bool Valor) = 0;
};

class Dll_Display {
public:
    Dll_Display() = default;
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

    // The forms layer installs its window side once; until then there is no window.
    void InstalarVentana(std::unique_ptr<VentanaDisplay> ventana);
    bool TieneVentanaInstalada() const { return ventana_ != nullptr; }

private:
    bool UsaVentana() const;
    static QString NuloAVacio(const QVariant& v);

    std::unique_ptr<VentanaDisplay> ventana_;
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

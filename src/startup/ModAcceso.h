#pragma once
// The connection dialog `frmAcceso` as the routines without widgets use it: its boxes
// go in, the typed values and the outcome come back. In scripted and headless runs the
// user-interaction seam answers for the form ("frmAcceso"; headless: cancelled).
#include <QString>
#include <functional>

class QWidget;

struct DatosAcceso {
    QString TxtDbName;
    QString TxtServidor;
    QString TxtUserId;
    QString TxtUserPassword;
    int CboPlataformaDB = 0;  // 0 SQL Server (or as the server text says), 1 ORACLE, 2 the embedded file
    bool Aceptar = false;
};

// The platform a server text names: "sqlite" (any case) the embedded file (2), a "#" Oracle
// (1), anything else SQL Server (0).
int PlataformaDeServidor(const QString& servidor);

// Shows the dialog filled with `d` and leaves in `d` what it returned: the seam's answer,
// else the form itself (gFormularioAcceso; none installed counts as cancelled). When accepted,
// `d`'s user and password, gUsuarioLogeado and gClaveUsuario are the ones typed when
// Conectar was pressed. Returns Aceptar.
bool PedirAcceso(DatosAcceso& d);

// Installs the dialog as the data-access object's connection dialog (gDialogoConexion).
void InstalarDialogoConexion();

// The form itself (of the forms layer, installed at start-up in interactive runs): shown
// filled with `d` and `plataforma`, it leaves in `d` what it returned.
extern std::function<void(DatosAcceso& d, int plataforma)> gFormularioAcceso;

// Hooks of the start-up towards the forms layer, installed by it (or by main()): the
// theming of a form, and the start-up notice window. Unset, the form is left as built
// and the notice goes through the seam's progress window.
extern std::function<void(QWidget*)> gAplicarEstiloFormInicio;
extern std::function<void(const QString& titulo, const QString& l1, const QString& l2, const QString& l3)>
    gCartelInicioMostrar;
extern std::function<void()> gCartelInicioCerrar;

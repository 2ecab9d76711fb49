#pragma once
// The reconnection window: shown modeless while the data-access object keeps trying to
// reopen a lost connection; "Cerrar Sistema" and "Reintentar" set its two flags.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class frmReconectar : public QDialog {
    Q_OBJECT
public:
    explicit frmReconectar(QWidget* parent = nullptr);

    bool Cancelar = false;    // the user asked to close the system
    bool Reintentar = false;  // the user asked for a new cycle of attempts

    QLabel* lblMensaje = nullptr;
    QProgressBar* prgIntentos = nullptr;
    QPushButton* CmdReintentar = nullptr;
    QPushButton* cmdCancelar = nullptr;
};

// Installs the window as the data-access object's reconnection window (gVentanaReconexion).
void InstalarVentanaReconectar();

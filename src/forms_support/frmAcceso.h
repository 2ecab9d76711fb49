#pragma once
// The connection and login dialog "Control de Acceso": application user and password,
// database, server and platform, and the list of registered connections.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmAcceso : public QDialog {
    Q_OBJECT
public:
    explicit frmAcceso(QWidget* parent = nullptr);

    bool Aceptar = false;

    QLineEdit* TxtUserId = nullptr;
    QLineEdit* TxtUserPassword = nullptr;
    QLineEdit* TxtDbName = nullptr;
    QLineEdit* TxtServidor = nullptr;
    QLineEdit* TxtPuerto = nullptr;
    QComboBox* CboPlataformaDB = nullptr;
    QListWidget* lstBases = nullptr;
    QPushButton* CmdRegistrar = nullptr;
    QPushButton* CmdLineaComando = nullptr;
    QPushButton* bcAceptar = nullptr;
    QPushButton* bcCancelar = nullptr;
    QLabel* Label8 = nullptr;

    // Fills the list from the list file; a file that cannot be read goes to the error
    // treatment ("FormLoad": retry, go on with the list as read, or leave it empty).
    void llenarlist();
    // Finds the entry and keeps its values; false (values unchanged) when there is none
    // or the list file cannot be read (shown by the error treatment as "DatosBase").
    bool DatosBase(const QString& nombre);
    void AsignarDatosBase();
    void MensajeInicial(QLineEdit* ObjTxt);
    // Shows the platform (PlataformaDeServidor's numbers): the embedded file gets an item of
    // its own and no port.
    void MostrarPlataforma(int plataforma);
    void RegistrarBases();

    // The user and password as typed when Conectar was pressed. The boxes may hold
    // other values afterwards: a first registration refills the list and empties them.
    QString UsuarioConectar() const { return usuarioConectar_; }
    QString ClaveConectar() const { return claveConectar_; }

public slots:
    void Conectar();
    void Cancelar();
    void Registrar();
    void CrearAccesoDirectoClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QString servidorSel_, baseSel_, usuarioSel_;
    QString puerto_;          // empty until an entry or a registration sets it
    QString usuarioConectar_, claveConectar_;
};

// Installs the form as the one PedirAcceso shows when the seam leaves it to the widgets
// (gFormularioAcceso).
void InstalarFormularioAcceso();

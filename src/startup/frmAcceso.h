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

    void llenarlist();
    // Finds the entry and keeps its values; false (values unchanged) when there is none.
    bool DatosBase(const QString& nombre);
    void AsignarDatosBase();
    void MensajeInicial(QLineEdit* ObjTxt);
    void RegistrarBases();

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
};

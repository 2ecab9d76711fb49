#pragma once
// The start-up form: the three-page import wizard (import kind, source file and mode, the
// last runs). Its state and the unattended runs live in ArranqueImportacion.
#include "wizard/ArranqueImportacion.h"

#include <QDateTime>
#include <QList>
#include <QWidget>
#include <functional>

class BarraEstado;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

class frmKTImportarComprobantes : public QWidget {
    Q_OBJECT
public:
    explicit frmKTImportarComprobantes(ModoArranque modo = ModoArranque::Asistente, QWidget* parent = nullptr);

    ArranqueImportacion& Arranque() { return arranque_; }
    ModoArranque Modo() const { return modo_; }

    // The load after the start-up: status bar, saved values, the block, the style, then the
    // wizard or the orders mode (the other modes are dispatched by the caller).
    void Cargar();

    // ---- handlers ----
    void optOpcion_Click(int Index);
    void armaFormato(bool compras);
    void AjustaVista();
    void Command1_Click();
    void Command2_Click();
    void SSTab1_Click(int anterior);
    void chkExistencia_Click();
    void cmdAbrir_Click();
    void cmdVerEjemplo_Click();
    void CmdDetalle_Click();
    void CmdSalir_Click();
    // During a run: asks whether to stop it (the answer Yes stops it after the current
    // voucher and closes the window when it has ended); true when a run was going on.
    bool PedirDetenerImportacion();
    void cmdImportar_Click();
    // Opens the last run's report (enabled once a run has left one).
    void cmdVerInforme_Click();
    QString InformeUltimaCorrida() const { return informe_; }
    void CargarUnidadesNegocio(bool todas);
    void CargarControl();
    // The tax-site pre-processing frames (frmPreProcesoArca.cpp).
    int IndiceOpcionArca() const;
    void ActualizarPreProcesoArca(int Indice);
    void CmdBuscarScript_Click();
    void CmdEditarScript_Click();
    void CmdProcesarScript_Click();
    void CmdProgramar_Click();
    void ChkNombreAutomatico_Click();

    // The model copy's name for a moment, and the copy itself into `carpeta`: a same-named
    // file that differs from the model is kept and the copy gets "_2", "_3"...; "" and
    // *error on failure.
    static QString NombreCopiaModelo(const QDateTime& momento);
    static QString CopiarModelo(const QString& modelo, const QString& carpeta, const QDateTime& momento,
                                QString* error = nullptr);
    // Where "Archivo Modelo" looks and copies (tests set them; empty: the program folder,
    // and the documents folder, else the home folder).
    QString CarpetaModelo;
    QString CarpetaCopias;

    // The viewer of a run (FrmControl by default).
    std::function<void(const QString&)> alMostrarControl;

    // ---- controls ----
    QTabWidget* SSTab1 = nullptr;
    QLabel* Label10 = nullptr;
    QList<QRadioButton*> optOpcion;
    QTableWidget* MSFlexGrid1 = nullptr;
    QLabel* Label7 = nullptr;
    QFrame* frmtapar = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* cmdVerEjemplo = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLineEdit* TxtMes = nullptr;
    QLineEdit* TxtAnio = nullptr;
    QLineEdit* txtArcaClave = nullptr;
    QLineEdit* txtArcaCuitLogin = nullptr;
    QLineEdit* txtArcaCuitRepresentado = nullptr;
    QLineEdit* TxtScript = nullptr;  // Txtfields(15)
    QCheckBox* ChkNombreAutomatico = nullptr;

    QLineEdit* txtruta = nullptr;
    QPushButton* cmdAbrir = nullptr;
    QPushButton* cmdImportar = nullptr;
    QGroupBox* Frame1 = nullptr;
    QList<QRadioButton*> OptAfip;
    QCheckBox* chkExistencia = nullptr;
    QLabel* lblaviso = nullptr;
    QLabel* Label11 = nullptr;
    QComboBox* cboUnegocio = nullptr;
    QGroupBox* frameCuentas = nullptr;
    QList<QLineEdit*> txtCuentasCpra;
    QLabel* Label6 = nullptr;

    QListWidget* LstImportacion = nullptr;
    QPushButton* CmdDetalle = nullptr;

    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* CmdSalir = nullptr;
    QPushButton* cmdVerInforme = nullptr;
    QLabel* lblStatus = nullptr;
    BarraEstado* sbStatusBar = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* paginaTipo();
    QWidget* paginaArchivo();
    QWidget* paginaControl();
    QLineEdit* cuenta(const QString& dataField);
    void conectarPreProceso();
    void aFormulario();    // state -> boxes
    void desdeFormulario();// boxes -> state
    CuentasImportacion cuentasMostradas();
    // The kind whose accounts the boxes show.
    std::optional<TipoImportacion> tipoCuentas_;
    ArranqueImportacion arranque_;
    ModoArranque modo_;
    int paginaAnterior_ = 0;
    bool salirAlTerminar_ = false;  // "Salir" answered Yes during a run
    QString informe_;               // the last run's report
};

#pragma once
// The alternate paged grid: QzDbGrid's engine and surface with this control's own reading
// of the statement (aliases compared with their blanks, the table name ending at the next
// blank, numbers as they come, every-field dates aliased with a trailing "_"), its page
// label, the fitting that hides "ID" and stretches the columns to the grid's width, a
// check column, a highlighted row, header sorting, type-to-search, an action bar and an
// action list whose choices go to the host, F9, F3 and Escape, and a column chooser in a
// frame over the grid.
#include "grid/QzDbGrid.h"

#include <QList>

class QComboBox;
class QKeyEvent;
class QLabel;
class QFrame;
class QListWidget;
class QPushButton;
class QToolButton;

namespace grid_variant {

class QzDbGridA : public grid::QzDbGrid {
    Q_OBJECT
    Q_PROPERTY(bool NuevoEnabled READ NuevoEnabled WRITE setNuevoEnabled)
    Q_PROPERTY(bool MapaEnabled READ MapaEnabled WRITE setMapaEnabled)
    Q_PROPERTY(bool MailEnabled READ MailEnabled WRITE setMailEnabled)
    Q_PROPERTY(bool GuiaEnabled READ GuiaEnabled WRITE setGuiaEnabled)
    Q_PROPERTY(bool SobreEnabled READ SobreEnabled WRITE setSobreEnabled)
    Q_PROPERTY(bool ConfigEnabled READ ConfigEnabled WRITE setConfigEnabled)

public:
    explicit QzDbGridA(QWidget* parent = nullptr);

    bool pCheckList = false;

    // The chooser's hand-over texts (see cmdColumnas_Click and cmdAplicar_Click).
    QString gCampos;       // "[A]|[B]|ID|": every column, the key last
    QString gCamposSel;    // in: the last choice; out: "[B], [A], [ID]", "*" for none
    QString gOrdinalSel;   // in: one "|"-ended element per chosen column; out: "0|1|"
    QString gCamposOrden;  // out: every entry in list order and the key
    bool Cancelar = false;

    // Places and sizes (twips) of the parts a resize moves; the rest keeps its place.
    struct Disposicion {
        int alto = 0, ancho = 0;  // the control
        int altoFiltros = 0, altoComandos = 0, altoEstado = 0, arribaEstado = 0;
        int arribaGrilla = 0, altoGrilla = 0, anchoGrilla = 0;
        int arribaComandos = 0, anchoComandos = 0;
        int arribaPbar = 0, izquierdaPbar = 0, anchoPbar = 0;
        int arribaCancel = 0, izquierdaCancel = 0;
    };
    // The places after the control took d.alto x d.ancho; a size that would come out
    // negative leaves its widget as it was. (On screen the control's box layout gives the
    // grid the same height: what the bars leave.)
    static Disposicion Redimensionar(Disposicion d);

    void LoadQzDBGrid();
    // Fits every column but 0 (a column headed "ID" hidden), then AjustarGrid.
    void AjustarColumnas() override;
    // Stretches the visible columns by one percentage so that they come near the width.
    void AjustarGrid();
    // The widths (twips) AjustarGrid gives columns of widths `anchos` in a grid `ancho`
    // twips wide; hidden columns (0) stay hidden.
    static QList<int> AnchosEstirados(const QList<int>& anchos, double ancho);
    void CargarCombo();
    qint16 queCol(const QString& nombre) const;
    void Toolbar1_ButtonClick(const QString& clave);
    void Toolbar3_ButtonClick(int boton);  // 1 .. 7
    void cmbAccion_Click(int indice);
    void PintarFila(int fila);
    void DespintarFila(int fila);
    // The check-column header or another header section clicked.
    void Cabecera_Click(int columna);

    // The column chooser frame: opened by "Columnas", filled from the hand-over texts;
    // "&Todas" ticks all and applies, the arrows move the current entry (repeating while
    // held), "&Cancelar" closes it unchanged.
    void cmdColumnas_Click() override;
    void CargarCamposSel();
    void cmdAplicar_Click();
    void cmdTodos_Click();
    void ImgSubir_Click();
    void ImgBajar_Click();
    void CmdCancelarSel_Click();
    QFrame* frmSelCol() const { return FrmSelCol; }
    QListWidget* lstCampos() const { return LstCampos; }
    QToolButton* imgSubir() const { return ImgSubir; }
    QToolButton* imgBajar() const { return ImgBajar; }
    QPushButton* cmdTodos() const { return cmdTodos_; }
    QPushButton* cmdAplicar() const { return cmdAplicar_; }
    QPushButton* cmdCancelarSel() const { return CmdCancelarSel; }

    // The stored property set with the six action-bar flags.
    void LeerPropiedades(const QVariantMap& bolsa);
    QVariantMap GuardarPropiedades() const;

    bool NuevoEnabled() { return bandera(0); }
    void setNuevoEnabled(bool v) { setBandera(0, v); }
    bool MapaEnabled() { return bandera(1); }
    void setMapaEnabled(bool v) { setBandera(1, v); }
    bool MailEnabled() { return bandera(2); }
    void setMailEnabled(bool v) { setBandera(2, v); }
    bool GuiaEnabled() { return bandera(3); }
    void setGuiaEnabled(bool v) { setBandera(3, v); }
    bool SobreEnabled() { return bandera(4); }
    void setSobreEnabled(bool v) { setBandera(4, v); }
    bool ConfigEnabled() { return bandera(5); }
    void setConfigEnabled(bool v) { setBandera(5, v); }

    QComboBox* cmbAccion() const { return cmbAccion_; }
    QToolButton* botonAccion(int boton) const { return toolbar3_.value(boton - 1); }

    static QString EtiquetaPagina() { return QStringLiteral("        P\u00e1gina        "); }
    static QString Marcada() { return QStringLiteral("\u00fe"); }
    static QString SinMarcar() { return QStringLiteral("q"); }

signals:
    // An action-bar button clicked, or F3 (button "Nuevo", shown or not).
    void BotonAccion(QToolButton* Button);
    void AccionSeleccionada(QString& accion);
    // The inner grid's selection changed.
    void SelChange();
    // Escape: the host decides whether to close its window; nothing is ended here.
    void SalidaPedida();

protected:
    void clicEnCelda() override;
    void teclaPropia(qint16& KeyCode, qint16& Shift) override;

private:
    bool bandera(int i);
    void setBandera(int i, bool v);
    void alternar(int fila);
    void columnaDeMarcas();
    bool propia(QObject* o) const;
    bool teclaDelControl(QObject* o, QKeyEvent* e);
    bool teclaDeGrilla(QKeyEvent* e);
    void construirSelector();

    bool banderas_[6] = {false, false, false, false, false, false};
    QList<QToolButton*> toolbar3_;
    QToolButton* btnVistaPrevia_ = nullptr;
    QLabel* LblAccion = nullptr;
    QComboBox* cmbAccion_ = nullptr;

    QFrame* FrmSelCol = nullptr;
    QLabel* LblSelCol = nullptr;
    QListWidget* LstCampos = nullptr;
    QToolButton* ImgSubir = nullptr;
    QToolButton* ImgBajar = nullptr;
    QFrame* shpSubir = nullptr;
    QFrame* shpBajar = nullptr;
    QPushButton* cmdTodos_ = nullptr;
    QPushButton* cmdAplicar_ = nullptr;
    QPushButton* CmdCancelarSel = nullptr;
};

}  // namespace grid_variant

#pragma once
// The paged grid: the rows of a host's SELECT shown a page at a time, with a filter bar
// (page size, search text and field, search/refresh/fit/Excel keys) above and a command
// bar (page moves, page box, sort controls, row count) below. The statements come from
// ConsultaPaginada; this class is the widget side: the one-page grid `MsFlexGrid`, the
// bars, the events raised to the host and the stored property set.
//
// Destroying the grid releases only what it holds: gDB stays connected for the program.
#include "grid/ConsultaPaginada.h"
#include "platform/util/Moneda.h"

#include <QColor>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QAbstractListModel;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QStatusBar;
class QTableView;
class QToolButton;
class QVBoxLayout;
class Recordset;

namespace grid {

// A colour as the suite writes it: red + 256 green + 65536 blue.
QColor ColorVB(quint32 valor);

// The one-page grid as hosts and the control reach it: row 0 is the header row, column 0
// the ordinal column, data rows from 1; widths in twips.
class MsFlexGrid : public QObject {
    Q_OBJECT
public:
    MsFlexGrid(QTableView* vista, QStandardItemModel* modelo, QWidget* dueno);

    int Rows() const;
    void setRows(int n);
    int Cols() const;
    void setCols(int n);
    QString TextMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString& texto);
    int Row() const { return row_; }
    void setRow(int r);
    int Col() const { return col_; }
    void setCol(int c);
    int ColWidth(int c) const;
    void setColWidth(int c, int twips);
    // The current cell's colour and weight.
    QColor CellBackColor() const { return fondo(row_, col_); }
    void setCellBackColor(const QColor& color) { pintar(row_, col_, color); }
    bool CellFontBold() const { return negrita(row_, col_); }
    void setCellFontBold(bool b) { setNegrita(row_, col_, b); }
    void SetFocus();

    // Any cell (tests and the control).
    QColor fondo(int r, int c) const;
    void pintar(int r, int c, const QColor& color);
    bool negrita(int r, int c) const;
    void setNegrita(int r, int c, bool b);
    QTableView* vista() const { return vista_; }
    QStandardItemModel* modelo() const { return modelo_; }
    // Current cell as the view reports it (row 0 stays when the header was made current).
    void seguirVista(int r, int c);

private:
    QTableView* vista_;
    QStandardItemModel* modelo_;
    QWidget* dueno_;
    int row_ = 0;
    int col_ = 0;
};

class QzDbGrid : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString ConString READ ConString WRITE setConString)
    Q_PROPERTY(QString sql READ sql WRITE setSql)
    Q_PROPERTY(QString PrimaryKey READ PrimaryKey WRITE setPrimaryKey)
    Q_PROPERTY(qint16 Find READ Find WRITE setFind)
    Q_PROPERTY(qint16 Order READ Order WRITE setOrder)
    Q_PROPERTY(qint32 AlignCommandBar READ AlignCommandBar WRITE setAlignCommandBar)
    Q_PROPERTY(qint32 AlignFilterBar READ AlignFilterBar WRITE setAlignFilterBar)
    Q_PROPERTY(qint64 PageSize READ PageSize WRITE setPageSize)
    Q_PROPERTY(bool AnchoColFijo READ AnchoColFijo WRITE setAnchoColFijo)
    Q_PROPERTY(QString CamposSel READ CamposSel WRITE setCamposSel)
    Q_PROPERTY(QString Campos READ Campos WRITE setCampos)
    Q_PROPERTY(QString OrdinalSel READ OrdinalSel WRITE setOrdinalSel)
    Q_PROPERTY(bool Columnas READ Columnas WRITE setColumnas)
    Q_PROPERTY(bool OcultarOrdenar READ OcultarOrdenar WRITE setOcultarOrdenar)
    Q_PROPERTY(QString OrderBy READ OrderBy WRITE setOrderBy)
    Q_PROPERTY(qint16 OrdenSent READ OrdenSent WRITE setOrdenSent)
    Q_PROPERTY(qint64 PaginaActual READ PaginaActual)
    Q_PROPERTY(qint64 UltimaPagina READ UltimaPagina)
    Q_PROPERTY(qint16 FormatDate READ FormatDate WRITE setFormatDate)

public:
    explicit QzDbGrid(QWidget* parent = nullptr);
    ~QzDbGrid() override;

    // ---- public variables ----
    grid::MsFlexGrid* MsFlexGrid_ = nullptr;  // as `MsFlexGrid()`
    QLineEdit* TxtEdit = nullptr;
    QString pConnString;
    bool pColorIntercalado = false;
    bool pPintaFilaSel = false;
    QString pCamposTotalizar;
    // How a cell of a totalled column counts in its total (row of the page, column's name,
    // the cell's amount); the amount itself when unset. A host whose rows carry their sign
    // elsewhere (a voucher's type) gives it here.
    std::function<Moneda(int fila, const QString& campo, const Moneda& valor)> pSumando;
    QString gCamposSum, gOperacion, gColumnaTotalF, gLeyendaTot;
    bool gTotalFinal = false;
    quint32 gColorTot = 0;
    bool gPintarFila = false;
    QString pOnlyObjectName;
    qint32 prevRow = 0;
    grid::MsFlexGrid* MsFlexGrid() const { return MsFlexGrid_; }

    // ---- properties ----
    QString ConString() const { return pConnString; }
    void setConString(const QString& v);
    QString sql() const { return c_.sql; }
    void setSql(const QString& v);
    QString PrimaryKey() const { return c_.PrimaryKey; }
    void setPrimaryKey(const QString& v);
    qint16 Find() const { return c_.Find; }
    void setFind(qint16 v);   // 1 or 2; another value is stored and throws the menu's error
    qint16 Order() const { return c_.Order; }
    void setOrder(qint16 v);
    qint32 AlignCommandBar() const { return alignCommandBar_; }
    void setAlignCommandBar(qint32 v);
    qint32 AlignFilterBar() const { return alignFilterBar_; }
    void setAlignFilterBar(qint32 v);
    qint64 PageSize() const { return c_.PageSize; }
    void setPageSize(qint64 v);
    bool AnchoColFijo() const { return anchoColFijo_; }
    void setAnchoColFijo(bool v);
    QString CamposSel() const { return c_.CamposSel; }
    void setCamposSel(const QString& v);
    QString Campos() const { return c_.Campos; }
    void setCampos(const QString& v);
    QString OrdinalSel() const { return ordinalSel_; }
    void setOrdinalSel(const QString& v);
    bool Columnas() const { return columnas_; }
    void setColumnas(bool v);
    bool OcultarOrdenar() const { return ocultarOrdenar_; }
    void setOcultarOrdenar(bool v);
    QString OrderBy() const { return c_.OrderBy; }
    void setOrderBy(const QString& v);
    qint16 OrdenSent() const { return c_.OrdenSent; }
    void setOrdenSent(qint16 v);
    qint64 PaginaActual() const { return c_.PaginaActual; }
    qint64 UltimaPagina() const { return c_.UltimaPagina; }
    qint16 FormatDate() const { return c_.FormatDate; }
    void setFormatDate(qint16 v);

    // The stored property set: read with the defaults of a bag lacking a key, written
    // without the keys equal to their defaults.
    void LeerPropiedades(const QVariantMap& bolsa);
    QVariantMap GuardarPropiedades() const;

    // ---- operations ----
    void LoadQzDBGrid();
    QString EquiCampo(const QString& campo, bool Equivalencia) const { return c_.EquiCampo(campo, Equivalencia); }
    void inicializa();
    // The user's saved column choice for this program (read at load while "Columnas"
    // shows; a stored list naming anything the grid does not list is ignored and logged).
    void LeerCampos();
    void GrabaCampos();
    // The "Columnas" button: the chooser, the new select list, its storing and the reload.
    virtual void cmdColumnas_Click();
    // Export of a query with the progress drawn in a picture (the grid's own PicMsg when
    // none is given) and the grid's cancel button; returns the workbook's path ("" none).
    QString ExportarExcelPorRsOSCX(QString& sql, bool Preview, const QString& ElTitulo, const QString& ElTitulo1,
                                   const QString& ElNombre, QLabel* PicMsg = nullptr, qint16 cantHojas = 0,
                                   const QString& CamposTotaliza = QString());
    void ProgressBar(QLabel* picture, double Percent, quint32 Color, const QString& Mensaje);
    QString ultimoAvance() const { return ultimoAvance_; }  // the last caption drawn
    QString CamposElegidos() const { return camposElegidos_; }
    void CargarCampos();
    void CargarGrid();
    void CargarPaginas();
    void CargarPagina(qint64 cual);
    void AsignarOrdinal();
    void TotalizadorFinal();
    qint16 IndexColGrid(const QString& titulo) const;
    // An amount as the totalled columns show it: right-aligned in 15 characters, never cut.
    static QString importeAlineado(const QString& importe);
    virtual void AjustarColumnas();
    void ConfigurarFlexGridModern();

    // ---- handlers (also driven by tests) ----
    void cmdPrimero_Click();
    void cmdAnterior_Click();
    void cmdSiguiente_Click();
    void cmdUltimo_Click();
    void MostrarPagina();
    void cboPagSelect_Click();
    void CboRegistros_Click(int indice);
    void CboRegistros_Enter();
    void BuscarEnGrilla();
    void ImgOrdenAsc_Click();
    void ImgOrdenDesc_Click();
    void ImgOrdenN_Click();
    void Toolbar1_ButtonClick(const QString& clave);
    void Toolbar1_ButtonMenuClick(int indice);
    void Toolbar2_ButtonMenuClick(int indice);
    void CmdCancel_Click()
    {
        cancelarCarga_ = true;
        detenerSentencia_ = esperando_;
    }
    // The inner grid's key-down handling after event 8; true when it loaded a page.
    bool MSFlexGrid1_KeyDown(qint16& KeyCode, qint16& Shift);

    // ---- reading the state (tests, hosts) ----
    const ConsultaPaginada& consulta() const { return c_; }
    qint64 TotalRegistros() const { return c_.TotalRegistros; }
    QString FiltroBusqueda() const { return c_.FiltroBusqueda; }
    QString textoPaginas() const;
    QString textoTotalReg() const;
    QString textoEstado() const;
    QStringList menuBuscar() const;
    QStringList menuOrden() const;
    QComboBox* cboRegistros() const { return CboRegistros; }
    QComboBox* cboPagSelect() const { return cboPagSelect_; }
    QComboBox* cboFiltroCampo() const { return CboFiltroCampo; }
    QLineEdit* txtBuscar() const { return txtBuscar_; }
    QPushButton* cmdColumnas() const { return cmdColumnas_; }
    QPushButton* cmdCancel() const { return CmdCancel; }
    QProgressBar* pbar() const { return Pbar; }
    QLabel* picMsg() const { return PicMsg; }
    bool ordenVisible() const;
    int contadorBajar() const { return contadorBajar_; }

    static QString Marcador() { return QStringLiteral("\u00bb "); }
    static QString Placeholder() { return QStringLiteral("Ingrese el texto a buscar..."); }

signals:
    void propertyChanged(const QString& nombre);
    // Events, in the control's order; arguments by reference (direct connections).
    void PaginaCargada(qint64& PageNumber);
    void ColumnasAjustadas();
    void Click();
    void DblClick();
    void GotFocus();
    void LostFocus();
    void EnterCell();
    void KeyDown(qint16& KeyCode, qint16& Shift);
    void KeyPress(qint16& KeyAscii);
    void LeaveCell();
    void MouseDown(qint16& Button, qint16& Shift, float& X, float& Y);
    void RowColChange();
    void KeyUp(qint16& KeyCode, qint16& Shift);
    void TxtEditChange();
    void TxtEditClick();
    void TxtEditDblClick();
    void TxtEditGotFocus();
    void TxtEditLostFocus();
    void TxtEditKeyDown(qint16& KeyCode, qint16& Shift);
    void TxtEditKeyPress(qint16& KeyAscii);
    void TxtEditMouseMove(qint16& Button, qint16& Shift, float& X, float& Y);

protected:
    // For a grid built on this one: its statements, the text before the page numbers and
    // whether the fitting hides a column headed "ID".
    ConsultaPaginada& consultaPropia() { return c_; }
    QString etiquetaPagina_ = QStringLiteral(" P\u00e1gina ");
    bool ocultarColumnaID_ = false;
    QFrame* barraFiltros() const { return FrmFiltros; }
    // The search box's colour while it has the focus.
    QColor colorBuscarConFoco_ = QColor(255, 252, 229);
    // The chooser's hand-over: every listed column "|"-ended, the key last.
    QString camposAElegir() const;
    // A chooser's answer made the grid's select list, stored and loaded; false, nothing
    // changed, when the answer names an unknown column (or, with sondaObligatoria, when
    // the probe of the chosen columns fails).
    bool aplicarEleccion(const QString& gCamposSel, const QString& gOrdinalSel, const QString& gCamposOrden,
                         bool sondaObligatoria = false);
    QToolButton* botonExcel() const { return btnExcel_; }
    // A click on a data cell, before Click is raised.
    virtual void clicEnCelda() {}
    // A key down on the grid after the grid's own handling, with the code the host left.
    virtual void teclaPropia(qint16& KeyCode, qint16& Shift) {}

    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void construir();
    void aplicarDisposicion();
    void marcarMenu(QMenu* menu, qint16 n);
    void menuClick(QMenu* menu, int indice, qint16& destino);
    bool abrir(const Sentencia& s, Recordset& rs);
    void llenarGrilla(Recordset& rs, const Sentencia& s);
    void grillaVacia(const QStringList& nombres, bool cambiarColumnas);
    void EnterCellPintar(bool pintar);
    int anchoTwips(int letras) const;
    QStringList encabezados() const;
    void mostrarProgreso(int v);

    ConsultaPaginada c_;
    qint32 alignCommandBar_ = 2;
    qint32 alignFilterBar_ = 1;
    bool anchoColFijo_ = false;
    QString ordinalSel_;
    QString camposElegidos_;
    QString ultimoAvance_;
    bool columnas_ = false;
    bool ocultarOrdenar_ = false;
    bool cancelarCarga_ = false;
    bool esperando_ = false;         // a statement is running and the window's events with it
    bool detenerSentencia_ = false;  // "Cancelar carga..." pressed while one runs
    bool detenida_ = false;          // the last statement opened was stopped so
    bool recontar_ = false;          // a stopped page dropped the search: count again
    bool llenandoCombos_ = false;
    Movimiento movimiento_ = Movimiento::Salto;
    bool ordenPendiente_ = true;  // the next page load takes the order from the current column
    QStringList nombresSonda_;
    int contadorBajar_ = 0;
    int contadorSubir_ = 0;

    QVBoxLayout* raiz_ = nullptr;
    QTableView* MSFlexGrid1 = nullptr;
    QStandardItemModel* modelo_ = nullptr;
    QFrame* FrmFiltros = nullptr;
    QFrame* FrmComandos = nullptr;
    QComboBox* CboRegistros = nullptr;
    QLineEdit* txtBuscar_ = nullptr;
    QComboBox* CboFiltroCampo = nullptr;
    QToolButton* btnBuscar_ = nullptr;
    QToolButton* btnActualizar_ = nullptr;
    QToolButton* btnAjustar_ = nullptr;
    QToolButton* btnExcel_ = nullptr;
    QMenu* menuBuscar_ = nullptr;
    QPushButton* CmdCancel = nullptr;
    QProgressBar* Pbar = nullptr;
    QLabel* PicMsg = nullptr;
    QToolButton* cmdPrimero = nullptr;
    QToolButton* cmdAnterior = nullptr;
    QToolButton* cmdSiguiente = nullptr;
    QToolButton* cmdUltimo = nullptr;
    QLabel* lblPaginas = nullptr;
    QLabel* lblPagSelect = nullptr;
    QComboBox* cboPagSelect_ = nullptr;
    QAbstractListModel* paginas_ = nullptr;
    QToolButton* btnOrden_ = nullptr;
    QMenu* menuOrden_ = nullptr;
    QToolButton* ImgOrdenAsc = nullptr;
    QToolButton* ImgOrdenDesc = nullptr;
    QToolButton* ImgOrdenN = nullptr;
    QPushButton* cmdColumnas_ = nullptr;
    QLabel* LblTotalReg = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* panelOrden_ = nullptr;
};

}  // namespace grid

/*
 * Shows the rows of an SQL statement one page at a time, with search, sorting, column choice,
 * totals and an Excel export. LoadQzDBGrid resets the query state in c_ and calls CargarPaginas,
 * which counts the rows and sizes the page box. Pages load through that box: MostrarPagina moves
 * its index, the index signal reaches cboPagSelect_Click, and CargarGrid runs the page statement,
 * fills the model and numbers the rows. Statements go through abrir, which keeps the window alive
 * and lets the user stop them. MsFlexGrid gives the Qt table 1-based data rows, with row 0 as the
 * header, and sizes in twips.
 */
#include "grid/QzDbGrid.h"

#include "grid/ColumnasUsuario.h"
#include "grid/FrmCampos.h"
#include "grid/ModExportarExcel.h"

#include "data/DB_Dll.h"
#include "data/EsperaSqlite.h"
#include "data/ModErrores.h"
#include "data/ModGeneral.h"
#include "forms_support/BarraProgreso.h"
#include "forms_support/ModEstilos.h"
#include "forms_support/ModParametrosForm.h"
#include "platform/text/Regional.h"
#include "forms_support/InputRestriction.h"
#include "platform/ui/PendingEvents.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace grid {

// Red is the lowest byte and blue the third, the reverse of the usual RRGGBB reading: 0x00C0E0FF
// gives red 255, green 224, blue 192. Anything above the third byte is ignored.
QColor ColorVB(quint32 v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

namespace {

const QColor kFondoDatos(250, 250, 250);
const QColor kFondoFijo(230, 230, 230);
const QColor kLineaDatos(220, 220, 220);
const QColor kLineaFija(180, 180, 180);
// 0xFFFF fills the red and green bytes, so this is yellow; it marks the totals cells.
const QColor kAmarillo = ColorVB(0xFFFF);
const QColor kHallazgo(192, 232, 232);
const QColor kCian(0, 255, 255);
const QColor kBlanco(255, 255, 255);
// The header colours of the sorted column: this one when OrdenSent is 1, the next when it is 2.
// CargarGrid paints them again after each load because filling the grid clears the header.
const QColor kOrdenAsc(217, 246, 210);
const QColor kOrdenDesc(238, 214, 238);

// The page box's entries "1" .. n, made in constant time whatever n is.
class ModeloPaginas : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Resets the model, so a combo box showing it loses its selection and may signal the change.
    // CargarPaginas blocks the box's signals around this call and chooses the page afterwards.
    void setCantidad(qint64 n)
    {
        beginResetModel();
        // A model counts its rows in an int, so a larger page count is cut to the highest int
        // instead of wrapping to a negative number.
        n_ = int(std::min<qint64>(n, std::numeric_limits<int>::max()));
        endResetModel();
    }
    // A list has no children: a valid parent must answer 0, and just the root answers with the
    // number of pages.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : n_; }
    // The text is made from the row number on request and nothing is stored: row 0 gives "1".
    // cboPagSelect_Click turns this text back into the page number, so it must stay a plain
    // number.
    QVariant data(const QModelIndex& i, int rol) const override
    {
        if (!i.isValid() || (rol != Qt::DisplayRole && rol != Qt::EditRole))
            return {};
        return QString::number(qint64(i.row()) + 1);
    }

private:
    int n_ = 0;
};

// The header row: flat, bold and centred, each section in its own colour (the sort
// column's colour shows which way the rows are sorted).
class CabeceraGrilla : public QHeaderView {
public:
    // Clickable sections have to be asked for here: QTableView gives them to the header it makes
    // itself, not to one put in its place.
    explicit CabeceraGrilla(QWidget* p) : QHeaderView(Qt::Horizontal, p) { setSectionsClickable(true); }

protected:
    // Replaces the style's own drawing of a section: background, right and bottom lines, then a
    // check box or the title. The painter is shared by the sections, hence the save and restore
    // around the changes of font and pen.
    void paintSection(QPainter* pt, const QRect& r, int seccion) const override
    {
        if (!r.isValid())
            return;
        pt->save();
        // A section without its own background brush gets the fixed-cell grey. MsFlexGrid::pintar
        // sets that brush for row 0, which is how the sort colour reaches this method.
        const QVariant bg = model() ? model()->headerData(seccion, orientation(), Qt::BackgroundRole) : QVariant();
        pt->fillRect(r, bg.canConvert<QBrush>() && bg.value<QBrush>().style() != Qt::NoBrush ? bg.value<QBrush>()
                                                                                               : QBrush(kFondoFijo));
        pt->setPen(kLineaFija);
        pt->drawLine(r.topRight(), r.bottomRight());
        pt->drawLine(r.bottomLeft(), r.bottomRight());
        QFont f = font();
        f.setBold(true);
        pt->setFont(f);
        pt->setPen(Qt::black);
        // A check state in the header data, whatever its value, turns the section into a check
        // box; without one the title is drawn.
        const QVariant marca = model() ? model()->headerData(seccion, orientation(), Qt::CheckStateRole) : QVariant();
        if (marca.isValid()) {
            // A check-box section: the box, not its text.
            QStyleOptionButton b;
            // The box keeps one pixel free on each side of the shorter dimension: an indicator of
            // 13 pixels in a section 20 high stays 13, in one 12 high it shrinks to 10.
            const int lado = std::min(style()->pixelMetric(QStyle::PM_IndicatorWidth), std::min(r.width(), r.height()) - 2);
            b.rect = QRect(r.center().x() - lado / 2, r.center().y() - lado / 2, lado, lado);
            b.state = QStyle::State_Enabled
                      | (marca.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &b, pt, this);
        } else {
            const QString t = model() ? model()->headerData(seccion, orientation(), Qt::DisplayRole).toString() : QString();
            pt->drawText(r.adjusted(3, 0, -3, 0), Qt::AlignCenter, t);
        }
        pt->restore();
    }
};

// No focus rectangle on the current cell.
class DelegadoSinFoco : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The option is const, so the focus flag is cleared in a copy. The selection state stays in it
    // and is still drawn.
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QStyleOptionViewItem op(o);
        op.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(p, op, i);
    }
};

// Translates a Qt key into the key code that the grid's key events carry. Both Enter keys give 13,
// and a key outside the table gives 0, the same value a listener writes to cancel a key.
qint16 codigoVB(int tecla)
{
    switch (tecla) {
    case Qt::Key_PageDown: return 34;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_Down: return 40;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Left: return 37;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Space: return 32;
    default:
        // Qt numbers the digits and the capital letters by their character codes, so these pass
        // unchanged: the A key is 65 with or without Shift.
        if (tecla >= Qt::Key_0 && tecla <= Qt::Key_9)
            return qint16(tecla);
        if (tecla >= Qt::Key_A && tecla <= Qt::Key_Z)
            return qint16(tecla);
        // The function keys follow each other in Qt as well, so the distance from F1 is enough: F5
        // gives 112 + 4 = 116.
        if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F12)
            return qint16(112 + tecla - Qt::Key_F1);
        return 0;
    }
}

// One bit for each modifier: Shift 1, Control 2, Alt 4. Control with Shift therefore gives 3.
qint16 shiftVB(Qt::KeyboardModifiers m)
{
    return qint16((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0));
}

// One bit for each button held: left 1, right 2, middle 4, so left and right together give 3.
qint16 botonVB(Qt::MouseButtons b)
{
    return qint16((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0));
}

// A value as the grid shows it (numbers without exponent, dates dd/mm/yyyy).
QString textoCelda(const QVariant& v)
{
    // A database null shows as an empty cell, the same as an empty text.
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Whole amounts go through an integer and so carry no decimal point: 1500.0 shows "1500".
        // The 1e15 limit keeps the value well inside what qint64 holds, and isfinite keeps
        // infinities and NaN out of the conversion.
        if (std::isfinite(d) && std::fabs(d) < 1e15 && d == std::floor(d))
            return QString::number(qint64(d));
        // Six decimals at most, with the trailing zeros cut: 12.5 becomes "12.500000" and then
        // "12.5". The cutting stops at the decimal point, so zeros of the whole part are not lost.
        QString s = QString::number(d, 'f', 6);
        while (s.endsWith(u'0'))
            s.chop(1);
        // When every decimal was a zero the point is left at the end and goes too: 0.0000001
        // becomes "0.000000", then "0.", then "0".
        if (s.endsWith(u'.'))
            s.chop(1);
        return s;
    }
    case QMetaType::QDate:
        return platform::regional::formatDate(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        // A time of exactly midnight is taken as a date without a time, so it shows the date
        // alone.
        return d.time() == QTime(0, 0) ? platform::regional::formatDate(d.date()) : platform::regional::formatDateTime(d);
    }
    default:
        return v.toString();
    }
}

}  // namespace

// ---------------------------------------------------------------- MsFlexGrid

MsFlexGrid::MsFlexGrid(QTableView* vista, QStandardItemModel* modelo, QWidget* dueno)
    : QObject(dueno), vista_(vista), modelo_(modelo), dueno_(dueno)
{
}

// The header counts as a row here: a model of 50 records answers 51, and data row r is model row r
// - 1. The methods below keep this shift.
int MsFlexGrid::Rows() const { return modelo_->rowCount() + 1; }

// The number includes the header, so 1 leaves no data rows, and 0 or less does the same. New rows
// have no items until a cell is written.
void MsFlexGrid::setRows(int n)
{
    modelo_->setRowCount(std::max(0, n - 1));
    // The current row must stay inside the grid, or the next cell operation on it would be out of
    // range.
    if (row_ >= Rows())
        row_ = Rows() - 1;
}

int MsFlexGrid::Cols() const { return modelo_->columnCount(); }

// A negative number counts as 0. The current column is pulled back to the last one left, or to 0
// when none is.
void MsFlexGrid::setCols(int n)
{
    modelo_->setColumnCount(std::max(0, n));
    if (col_ >= n)
        col_ = std::max(0, n - 1);
}

// Row 0 reads the titles and the others the model one row higher. A cell without an item reads as
// empty text, while an index outside the grid raises KtError 381; callers that loop over Rows and
// Cols stay within it.
QString MsFlexGrid::TextMatrix(int r, int c) const
{
    if (c < 0 || c >= Cols() || r < 0 || r >= Rows())
        throw KtError(381, QStringLiteral("Subscript out of range"), QStringLiteral("TextMatrix"));
    if (r == 0)
        return modelo_->headerData(c, Qt::Horizontal).toString();
    const QStandardItem* it = modelo_->item(r - 1, c);
    return it ? it->text() : QString();
}

void MsFlexGrid::setTextMatrix(int r, int c, const QString& t)
{
    if (c < 0 || c >= Cols() || r < 0 || r >= Rows())
        throw KtError(381, QStringLiteral("Subscript out of range"), QStringLiteral("TextMatrix"));
    if (r == 0) {
        modelo_->setHeaderData(c, Qt::Horizontal, t);
        return;
    }
    QStandardItem* it = modelo_->item(r - 1, c);
    // setRows and setCols create places without items, so the item is made at the first writing.
    // It is set as not editable, like those made by llenarGrilla.
    if (!it) {
        it = new QStandardItem;
        it->setEditable(false);
        modelo_->setItem(r - 1, c, it);
    }
    it->setText(t);
}

// The position is stored before the view moves, because moving the view runs the currentChanged
// handler at once and that handler works with the stored position. An index outside the grid
// raises 30009 and changes nothing.
void MsFlexGrid::setRow(int r)
{
    if (r < 0 || r >= Rows())
        throw KtError(30009, QStringLiteral("Invalid Row value"), QStringLiteral("Row"));
    row_ = r;
    // The header is no row of the view's model, so for row 0 just the stored position changes.
    if (r >= 1 && col_ < Cols())
        vista_->setCurrentIndex(modelo_->index(r - 1, col_));
}

// Like setRow, for the column: while the current row is the header, the view's current cell stays
// where it is. That is why TotalizadorFinal sets the row first.
void MsFlexGrid::setCol(int c)
{
    if (c < 0 || c >= Cols())
        throw KtError(30010, QStringLiteral("Invalid Col value"), QStringLiteral("Col"));
    col_ = c;
    if (row_ >= 1)
        vista_->setCurrentIndex(modelo_->index(row_ - 1, c));
}

// Stores the position without moving the view and without a range check. The currentChanged
// handler uses it to follow the view, and the loading code to put the position back on the header
// after the model was cleared.
void MsFlexGrid::seguirVista(int r, int c)
{
    row_ = r;
    col_ = c;
}

// The view measures in pixels and the grid's callers in twips. At 15 twips to the pixel a column
// 100 pixels wide answers 1500; rounding on both ways means a width read back may differ slightly
// from the one set.
int MsFlexGrid::ColWidth(int c) const
{
    return int(std::lround(vista_->columnWidth(c) * forms::TwipsPorPixel(dueno_)));
}

void MsFlexGrid::setColWidth(int c, int twips)
{
    if (c < 0 || c >= Cols())
        throw KtError(381, QStringLiteral("Subscript out of range"), QStringLiteral("ColWidth"));
    // A negative width counts as 0. AjustarColumnas can ask for one, as it takes a fixed amount
    // off its wide columns.
    vista_->setColumnWidth(c, std::max(0, int(std::lround(twips / forms::TwipsPorPixel(dueno_)))));
}

void MsFlexGrid::SetFocus() { vista_->setFocus(); }

// The cell's own brush wins. Without one, the header row and column 0 have the grey of fixed cells
// and the rest the data background. Unlike TextMatrix, this does not check the range.
QColor MsFlexGrid::fondo(int r, int c) const
{
    const QVariant v = r == 0 ? modelo_->headerData(c, Qt::Horizontal, Qt::BackgroundRole)
                              : modelo_->data(modelo_->index(r - 1, c), Qt::BackgroundRole);
    if (v.canConvert<QBrush>() && v.value<QBrush>().style() != Qt::NoBrush)
        return v.value<QBrush>().color();
    return (r == 0 || c == 0) ? kFondoFijo : kFondoDatos;
}

void MsFlexGrid::pintar(int r, int c, const QColor& color)
{
    if (c < 0 || c >= Cols() || r < 0 || r >= Rows())
        throw KtError(381, QStringLiteral("Subscript out of range"), QStringLiteral("CellBackColor"));
    if (r == 0) {
        modelo_->setHeaderData(c, Qt::Horizontal, QBrush(color), Qt::BackgroundRole);
        return;
    }
    // The colour lives in the item, so a cell never written gets an empty one first.
    if (!modelo_->item(r - 1, c))
        setTextMatrix(r, c, QString());
    modelo_->item(r - 1, c)->setBackground(color);
}

bool MsFlexGrid::negrita(int r, int c) const
{
    // The header is painted in bold by CabeceraGrilla whatever the model says, so the answer for
    // row 0 is fixed.
    if (r == 0)
        return true;
    const QStandardItem* it = modelo_->item(r - 1, c);
    return it && it->font().bold();
}

// An index outside the grid, or the header row, is passed over in silence, where pintar raises an
// error. A cell never written gets an empty item to hold the font.
void MsFlexGrid::setNegrita(int r, int c, bool b)
{
    if (r <= 0 || c < 0 || c >= Cols() || r >= Rows())
        return;
    if (!modelo_->item(r - 1, c))
        setTextMatrix(r, c, QString());
    QFont f = modelo_->item(r - 1, c)->font();
    f.setBold(b);
    modelo_->item(r - 1, c)->setFont(f);
}

// ---------------------------------------------------------------- construction

QzDbGrid::QzDbGrid(QWidget* parent) : QWidget(parent)
{
    // Outside the try: the steps that follow use the widgets made here.
    construir();
    // Creation: failures are ignored.
    try {
        c_.PaginaActual = 1;
        c_.CamposSel.clear();
        CboRegistros->setEditText(QString());
        // The control stays disabled until LoadQzDBGrid has a statement to show.
        setEnabled(false);
        ConfigurarFlexGridModern();
    } catch (...) {
    }
}

// Only the control's own widgets go: the program's connection stays open for the host.
QzDbGrid::~QzDbGrid() = default;

// Makes the widgets first, then places them through aplicarDisposicion, and connects the signals
// last, so that filling the boxes here starts no query.
void QzDbGrid::construir()
{
    setObjectName(QStringLiteral("QzDbGrid"));
    setFocusPolicy(Qt::StrongFocus);
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    raiz_->setSpacing(2);

    // Filter bar.
    FrmFiltros = new QFrame(this);
    FrmFiltros->setObjectName(QStringLiteral("FrmFiltros"));
    auto* hf = new QHBoxLayout(FrmFiltros);
    hf->setContentsMargins(3, 3, 3, 3);
    auto* Label1 = new QLabel(QStringLiteral("Registros:"), FrmFiltros);
    CboRegistros = new QComboBox(FrmFiltros);
    CboRegistros->setObjectName(QStringLiteral("CboRegistros"));
    CboRegistros->setEditable(true);
    // The box accepts a typed page size, but typing one must not add it to the list.
    CboRegistros->setInsertPolicy(QComboBox::NoInsert);
    CboRegistros->addItems({"5", "10", "15", "20", "25", "30", "35", "40", "45", "50", "100", "500", "1000", "2000"});
    CboRegistros->setMinimumContentsLength(5);
    // The filter sits on the inner line edit because that is the widget receiving the keys. It
    // takes Enter as the new page size and lets through digits and a few movement keys.
    CboRegistros->lineEdit()->installEventFilter(this);
    // The hint is real text in the box, not Qt's placeholder. That is why the focus handler clears
    // it and the code that empties the search writes it back.
    txtBuscar_ = new QLineEdit(Placeholder(), FrmFiltros);
    txtBuscar_->setObjectName(QStringLiteral("txtBuscar"));
    txtBuscar_->setFrame(false);
    txtBuscar_->setMinimumWidth(170);
    txtBuscar_->installEventFilter(this);
    CboFiltroCampo = new QComboBox(FrmFiltros);
    CboFiltroCampo->setObjectName(QStringLiteral("CboFiltroCampo"));
    CboFiltroCampo->setStyleSheet(QStringLiteral("QComboBox { background-color: %1; }").arg(ColorVB(0x00C0E0FF).name()));
    // The first entry stands for all the fields. CargarCampos puts it back whenever it rebuilds
    // the list.
    CboFiltroCampo->addItem(QStringLiteral("Todos"));
    CboFiltroCampo->setMinimumContentsLength(12);

    menuBuscar_ = new QMenu(this);
    // The order of the two entries carries meaning: their 1-based position is the value of Find, 1
    // for the page shown and 2 for all the pages. The leading blanks hold the place of the mark
    // that menuClick and marcarMenu put there.
    menuBuscar_->addAction(QStringLiteral("  Buscar en P\u00e1gina Actual"));
    menuBuscar_->addAction(QStringLiteral("  Buscar en todas las P\u00e1ginas"));
    auto boton = [&](const QString& clave, const QString& texto, const QString& ayuda) {
        auto* b = new QToolButton(FrmFiltros);
        b->setObjectName(clave);
        b->setText(texto);
        b->setToolTip(ayuda);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        return b;
    };
    btnBuscar_ = boton(QStringLiteral("BUSCAR"), QStringLiteral("Buscar"), QStringLiteral("Buscar"));
    btnBuscar_->setMenu(menuBuscar_);
    btnBuscar_->setPopupMode(QToolButton::MenuButtonPopup);
    btnActualizar_ = boton(QStringLiteral("ACTUALIZAR"), QStringLiteral("Actualizar"), QStringLiteral("Actualizar"));
    btnAjustar_ = boton(QStringLiteral("AJUSTACOL"), QStringLiteral("Ajustar Columnas"), QStringLiteral("Ajustar Columnas"));
    btnExcel_ = boton(QStringLiteral("Excel"), QStringLiteral("Excel"), QStringLiteral("Exportar a Excel"));
    CmdCancel = new QPushButton(QStringLiteral("Cancelar carga..."), FrmFiltros);
    CmdCancel->hide();
    Pbar = new QProgressBar(FrmFiltros);
    Pbar->setRange(0, 100);
    Pbar->setMaximumHeight(16);
    Pbar->setTextVisible(false);
    Pbar->hide();
    PicMsg = new QLabel(FrmFiltros);
    PicMsg->hide();
    hf->addWidget(Label1);
    hf->addWidget(CboRegistros);
    hf->addSpacing(8);
    hf->addWidget(txtBuscar_, 2);
    hf->addWidget(CboFiltroCampo, 1);
    hf->addWidget(btnBuscar_);
    hf->addWidget(btnActualizar_);
    hf->addWidget(btnAjustar_);
    hf->addWidget(btnExcel_);
    hf->addWidget(CmdCancel);
    hf->addWidget(Pbar, 1);
    hf->addWidget(PicMsg);
    hf->addStretch(1);

    // The grid.
    MSFlexGrid1 = new QTableView(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    // One model serves for the control's whole life: loads clear it instead of replacing it. A new
    // model would bring a new selection model, and the currentChanged connection made below would
    // be lost.
    modelo_ = new QStandardItemModel(0, 0, MSFlexGrid1);
    MSFlexGrid1->setModel(modelo_);
    MSFlexGrid1->setHorizontalHeader(new CabeceraGrilla(MSFlexGrid1));
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->setItemDelegate(new DelegadoSinFoco(MSFlexGrid1));
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Two filters are needed: the view receives the keys and the focus changes, its viewport the
    // mouse presses.
    MSFlexGrid1->installEventFilter(this);
    MSFlexGrid1->viewport()->installEventFilter(this);
    MsFlexGrid_ = new grid::MsFlexGrid(MSFlexGrid1, modelo_, this);
    // A child of the viewport, so its position is given in the same coordinates as the cells'. It
    // stays hidden until something shows it.
    TxtEdit = new QLineEdit(MSFlexGrid1->viewport());
    TxtEdit->setObjectName(QStringLiteral("txtEdit1"));
    TxtEdit->setFrame(false);
    TxtEdit->hide();
    TxtEdit->installEventFilter(this);

    // Command bar.
    FrmComandos = new QFrame(this);
    FrmComandos->setObjectName(QStringLiteral("FrmComandos"));
    auto* hc = new QHBoxLayout(FrmComandos);
    hc->setContentsMargins(3, 2, 3, 2);
    auto nav = [&](const QString& texto, const QString& ayuda) {
        auto* b = new QToolButton(FrmComandos);
        b->setText(texto);
        b->setToolTip(ayuda);
        b->setMinimumSize(32, 28);
        return b;
    };
    cmdPrimero = nav(QStringLiteral("\u25c0\u25c0"), QStringLiteral("Primer P\u00e1gina"));
    cmdAnterior = nav(QStringLiteral("\u25c0"), QStringLiteral("P\u00e1gina Anterior"));
    cmdSiguiente = nav(QStringLiteral("\u25b6"), QStringLiteral("P\u00e1gina Siguiente"));
    cmdUltimo = nav(QStringLiteral("\u25b6\u25b6"), QStringLiteral("\u00daltima P\u00e1gina"));
    lblPaginas = new QLabel(QStringLiteral("P\u00e1gina 1 de 1"), FrmComandos);
    QFont fb = lblPaginas->font();
    fb.setBold(true);
    lblPaginas->setFont(fb);
    lblPaginas->setAlignment(Qt::AlignCenter);
    lblPaginas->setMinimumWidth(130);
    lblPagSelect = new QLabel(QStringLiteral("P\u00e1gina:"), FrmComandos);
    cboPagSelect_ = new QComboBox(FrmComandos);
    cboPagSelect_->setObjectName(QStringLiteral("cboPagSelect"));
    // With a model that computes its entries, a result of many thousands of pages costs the box no
    // more than a small one.
    paginas_ = new ModeloPaginas(cboPagSelect_);
    cboPagSelect_->setModel(paginas_);
    // The box takes its width from the minimum length set next, not from its entries, which would
    // mean measuring the text of each page.
    cboPagSelect_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboPagSelect_->setMinimumContentsLength(7);
    cboPagSelect_->setMaxVisibleItems(20);
    menuOrden_ = new QMenu(this);
    menuOrden_->addAction(QStringLiteral("  Ordemaniento Individual"));
    menuOrden_->addAction(QStringLiteral("  Ordenamiento M\u00faltiple"));
    btnOrden_ = new QToolButton(FrmComandos);
    btnOrden_->setObjectName(QStringLiteral("Orden"));
    btnOrden_->setText(QStringLiteral("Orden"));
    btnOrden_->setToolTip(QStringLiteral("Opciones de Ordenamiento"));
    btnOrden_->setMenu(menuOrden_);
    btnOrden_->setPopupMode(QToolButton::InstantPopup);
    btnOrden_->setMinimumWidth(btnOrden_->fontMetrics().horizontalAdvance(QStringLiteral("Orden")) + 28);
    auto img = [&](const QString& texto, const QString& ayuda) {
        auto* b = new QToolButton(FrmComandos);
        b->setText(texto);
        b->setToolTip(ayuda);
        b->setAutoRaise(true);
        b->setFixedSize(22, 22);
        return b;
    };
    ImgOrdenAsc = img(QStringLiteral("\u25b2"), QStringLiteral("Orden Ascendente"));
    ImgOrdenDesc = img(QStringLiteral("\u25bc"), QStringLiteral("Orden Descendente"));
    ImgOrdenN = img(QStringLiteral("N"), QStringLiteral("Orden Natural"));
    cmdColumnas_ = new QPushButton(QStringLiteral("Columnas"), FrmComandos);
    cmdColumnas_->hide();
    LblTotalReg = new QLabel(QStringLiteral("Total Reg: "), FrmComandos);
    hc->addWidget(cmdPrimero);
    hc->addWidget(cmdAnterior);
    hc->addWidget(lblPaginas);
    hc->addWidget(cmdSiguiente);
    hc->addWidget(cmdUltimo);
    hc->addSpacing(12);
    hc->addWidget(lblPagSelect);
    hc->addWidget(cboPagSelect_);
    hc->addWidget(btnOrden_);
    hc->addWidget(ImgOrdenAsc);
    hc->addWidget(ImgOrdenDesc);
    hc->addWidget(ImgOrdenN);
    hc->addWidget(cmdColumnas_);
    hc->addSpacing(12);
    hc->addWidget(LblTotalReg);
    hc->addStretch(1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    panelOrden_ = new QLabel(StatusBar1);
    StatusBar1->addWidget(panelOrden_, 1);

    aplicarDisposicion();

    // Wiring.
    connect(cmdPrimero, &QToolButton::clicked, this, &QzDbGrid::cmdPrimero_Click);
    connect(cmdAnterior, &QToolButton::clicked, this, &QzDbGrid::cmdAnterior_Click);
    connect(cmdSiguiente, &QToolButton::clicked, this, &QzDbGrid::cmdSiguiente_Click);
    connect(cmdUltimo, &QToolButton::clicked, this, &QzDbGrid::cmdUltimo_Click);
    // This is the signal that loads pages: a change of index, by the user or by MostrarPagina,
    // ends in CargarGrid. An index of -1 means that no page is chosen and must not load anything.
    connect(cboPagSelect_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            cboPagSelect_Click();
    });
    // The activated signal comes from the user's choice and not from setCurrentIndex or
    // setEditText, so CargarGrid can refresh the box without starting another load.
    connect(CboRegistros, &QComboBox::activated, this, &QzDbGrid::CboRegistros_Click);
    connect(btnBuscar_, &QToolButton::clicked, this, [this] { Toolbar1_ButtonClick(QStringLiteral("BUSCAR")); });
    connect(btnActualizar_, &QToolButton::clicked, this, [this] { Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR")); });
    connect(btnAjustar_, &QToolButton::clicked, this, [this] { Toolbar1_ButtonClick(QStringLiteral("AJUSTACOL")); });
    connect(cmdColumnas_, &QPushButton::clicked, this, &QzDbGrid::cmdColumnas_Click);
    connect(btnExcel_, &QToolButton::clicked, this, [this] { Toolbar1_ButtonClick(QStringLiteral("Excel")); });
    connect(menuBuscar_->actions().at(0), &QAction::triggered, this, [this] { Toolbar1_ButtonMenuClick(1); });
    connect(menuBuscar_->actions().at(1), &QAction::triggered, this, [this] { Toolbar1_ButtonMenuClick(2); });
    connect(menuOrden_->actions().at(0), &QAction::triggered, this, [this] { Toolbar2_ButtonMenuClick(1); });
    connect(menuOrden_->actions().at(1), &QAction::triggered, this, [this] { Toolbar2_ButtonMenuClick(2); });
    connect(ImgOrdenAsc, &QToolButton::clicked, this, &QzDbGrid::ImgOrdenAsc_Click);
    connect(ImgOrdenDesc, &QToolButton::clicked, this, &QzDbGrid::ImgOrdenDesc_Click);
    connect(ImgOrdenN, &QToolButton::clicked, this, &QzDbGrid::ImgOrdenN_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &QzDbGrid::CmdCancel_Click);
    connect(txtBuscar_, &QLineEdit::textChanged, this, [this](const QString& t) {
        QPalette p = txtBuscar_->palette();
        p.setColor(QPalette::Text, t == Placeholder() || t.isEmpty() ? ColorVB(2) : Qt::black);
        txtBuscar_->setPalette(p);
    });
    connect(MSFlexGrid1, &QTableView::clicked, this, [this] {
        if (pPintaFilaSel) {
            MsFlexGrid_->setCellBackColor(kCian);
            MsFlexGrid_->setCellFontBold(true);
        }
        clicEnCelda();
        emit Click();
    });
    connect(MSFlexGrid1, &QTableView::doubleClicked, this, [this] { emit DblClick(); });
    // The stored position goes back to the cell being left before LeaveCell, and on to the new one
    // before EnterCell. Listeners to either event can therefore read the row and column it
    // concerns. The + 1 turns the model's row into the grid's.
    connect(MSFlexGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& actual, const QModelIndex& previa) {
                // There is no previous cell right after a load, since clearing the model drops the
                // current index; LeaveCell is then not sent.
                if (previa.isValid()) {
                    MsFlexGrid_->seguirVista(previa.row() + 1, previa.column());
                    if (pPintaFilaSel) {
                        MsFlexGrid_->setCellBackColor(kBlanco);
                        MsFlexGrid_->setCellFontBold(false);
                    }
                    emit LeaveCell();
                }
                if (actual.isValid()) {
                    MsFlexGrid_->seguirVista(actual.row() + 1, actual.column());
                    EnterCellPintar(pPintaFilaSel);
                }
                emit RowColChange();
            });
    connect(TxtEdit, &QLineEdit::textChanged, this, [this] { emit TxtEditChange(); });
}

// Empties the main layout and adds the parts again in the order asked for. With the defaults, 2
// and 1, that is filters, grid, commands and status; with 1 and 2 it is commands, grid, filters
// and status. The status bar stays at the bottom.
void QzDbGrid::aplicarDisposicion()
{
    try {
        while (raiz_->count())
            raiz_->takeAt(0);
        // Just the value 1 puts the command bar on top and just 2 puts the filter bar below; any
        // other value means the default place.
        const bool comandosArriba = alignCommandBar_ == 1;
        const bool filtrosAbajo = alignFilterBar_ == 2;
        if (comandosArriba)
            raiz_->addWidget(FrmComandos);
        if (!filtrosAbajo)
            raiz_->addWidget(FrmFiltros);
        raiz_->addWidget(MSFlexGrid1, 1);
        if (filtrosAbajo)
            raiz_->addWidget(FrmFiltros);
        if (!comandosArriba)
            raiz_->addWidget(FrmComandos);
        raiz_->addWidget(StatusBar1);
    } catch (...) {
    }
}

void QzDbGrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
}

// ---------------------------------------------------------------- properties

void QzDbGrid::setConString(const QString& v)
{
    // The program shares one connection, so the string counts only while none is open. With an
    // open one it is ignored, though the change is still announced.
    DB_Dll& db = gDB();
    if (!db.gOpenFlag)
        db.OpenServerADODB(false, 3, v, true, true);
    emit propertyChanged(QStringLiteral("ConString"));
}

void QzDbGrid::setSql(const QString& v)
{
    // No query runs here: the rows change when LoadQzDBGrid is called. The added blank lets words
    // that are looked for between blanks be found at the end too.
    c_.sql = v + QLatin1Char(' ');
    emit propertyChanged(QStringLiteral("SQL"));
}

void QzDbGrid::setPrimaryKey(const QString& v)
{
    c_.PrimaryKey = v;
    emit propertyChanged(QStringLiteral("PrimaryKey"));
}

void QzDbGrid::marcarMenu(QMenu* menu, qint16 n)
{
    const QList<QAction*> a = menu->actions();
    // The number is 1-based and must name an entry of the menu, otherwise error 35600 is raised
    // before any text changes.
    if (n < 1 || n > a.size())
        throw KtError(35600, QStringLiteral("Index out of bounds"), QStringLiteral("ButtonMenus"));
    // Old marks and blanks are removed before the new mark goes on, so marking the same entry
    // twice does not pile them up.
    auto limpio = [](QString t) { return t.trimmed().remove(Marcador()); };
    a[n - 1]->setText(Marcador() + limpio(a[n - 1]->text()));
    // Counts on a menu of two entries: whichever was not chosen loses its mark.
    QAction* otra = a[n == 1 ? 1 : 0];
    otra->setText(limpio(otra->text()));
}

void QzDbGrid::setFind(qint16 v)
{
    c_.Find = v;
    marcarMenu(menuBuscar_, v);
    emit propertyChanged(QStringLiteral("Find"));
}

void QzDbGrid::setOrder(qint16 v)
{
    c_.Order = v;
    marcarMenu(menuOrden_, v);
    emit propertyChanged(QStringLiteral("Order"));
}

void QzDbGrid::setAlignCommandBar(qint32 v)
{
    alignCommandBar_ = v;
    // The bars change places at once; the grid's rows are not loaded again.
    aplicarDisposicion();
    emit propertyChanged(QStringLiteral("AlignCommandBar"));
}

void QzDbGrid::setAlignFilterBar(qint32 v)
{
    alignFilterBar_ = v;
    aplicarDisposicion();
    emit propertyChanged(QStringLiteral("AlignFilterBar"));
}

void QzDbGrid::setPageSize(qint64 v)
{
    c_.PageSize = v;
    emit propertyChanged(QStringLiteral("PageSize"));
}

void QzDbGrid::setAnchoColFijo(bool v)
{
    // True leaves the column widths alone: CargarGrid then does not call AjustarColumnas. The
    // toolbar button still fits them.
    anchoColFijo_ = v;
    emit propertyChanged(QStringLiteral("AnchoColFijo"));
}

void QzDbGrid::setCamposSel(const QString& v)
{
    c_.CamposSel = v;
    emit propertyChanged(QStringLiteral("CamposSel"));
}

void QzDbGrid::setCampos(const QString& v)
{
    c_.Campos = v;
    emit propertyChanged(QStringLiteral("Campos"));
}

void QzDbGrid::setOrdinalSel(const QString& v)
{
    ordinalSel_ = v;
    emit propertyChanged(QStringLiteral("OrdinalSel"));
}

void QzDbGrid::setColumnas(bool v)
{
    columnas_ = v;
    emit propertyChanged(QStringLiteral("Columnas"));
}

void QzDbGrid::setOcultarOrdenar(bool v)
{
    ocultarOrdenar_ = v;
    emit propertyChanged(QStringLiteral("OcultarOrdenar"));
}

void QzDbGrid::setOrderBy(const QString& v)
{
    c_.OrderBy = v;
    emit propertyChanged(QStringLiteral("OrderBy"));
}

void QzDbGrid::setOrdenSent(qint16 v)
{
    c_.OrdenSent = v;
    // The next CargarGrid rebuilds the order clause from the current column. Without the flag it
    // would go on with the old clause.
    ordenPendiente_ = true;
    emit propertyChanged(QStringLiteral("OrdenSent"));
}

void QzDbGrid::setFormatDate(qint16 v)
{
    c_.FormatDate = v;
    emit propertyChanged(QStringLiteral("FormatDate"));
}

// Reads the stored properties, with a default for those not in the map. These defaults must agree
// with the values that GuardarPropiedades leaves out: Find 2, Order 1, AlignCommandBar 2 and
// AlignFilterBar 1.
void QzDbGrid::LeerPropiedades(const QVariantMap& b)
{
    auto leer = [&](const char* clave, const QVariant& defecto) { return b.value(QLatin1String(clave), defecto); };
    // Each property is read on its own, so one that fails keeps its current value and the ones
    // after it are still read.
    auto paso = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    paso([&] { c_.sql = leer("SQL", QString()).toString(); });
    paso([&] { c_.PrimaryKey = leer("PrimaryKey", QStringLiteral("ID")).toString(); });
    paso([&] { setFind(qint16(leer("Find", 2).toInt())); });
    paso([&] { setOrder(qint16(leer("Order", 1).toInt())); });
    // The two bar positions go straight to their fields; their setters would rebuild the layout
    // each time, while here one call at the end does it for both.
    paso([&] { alignCommandBar_ = leer("AlignCommandBar", 2).toInt(); });
    paso([&] { alignFilterBar_ = leer("AlignFilterBar", 1).toInt(); });
    paso([&] { c_.PageSize = leer("PageSize", 5).toLongLong(); });
    paso([&] { anchoColFijo_ = leer("AnchoColFijo", true).toBool(); });
    paso([&] { c_.CamposSel = leer("CamposSel", QString()).toString(); });
    paso([&] { c_.Campos = leer("Campos", QString()).toString(); });
    paso([&] { ordinalSel_ = leer("OrdinalSel", QString()).toString(); });
    paso([&] { setColumnas(leer("Columnas", false).toBool()); });
    paso([&] { ocultarOrdenar_ = leer("OcultarOrdenar", false).toBool(); });
    paso([&] { setOrderBy(leer("OrderBy", QString()).toString()); });
    paso([&] { setOrdenSent(qint16(leer("OrdenSent", 0).toInt())); });
    paso([&] { setFormatDate(qint16(leer("FormatDate", 103).toInt())); });
    aplicarDisposicion();
}

// Four properties are stored only when they differ from the default that LeerPropiedades assumes,
// so a change of one of those defaults has to be made in both methods. The rest are always stored.
QVariantMap QzDbGrid::GuardarPropiedades() const
{
    QVariantMap b;
    b.insert(QStringLiteral("SQL"), c_.sql);
    b.insert(QStringLiteral("PrimaryKey"), c_.PrimaryKey);
    if (c_.Find != 2)
        b.insert(QStringLiteral("Find"), c_.Find);
    if (c_.Order != 1)
        b.insert(QStringLiteral("Order"), c_.Order);
    if (alignCommandBar_ != 2)
        b.insert(QStringLiteral("AlignCommandBar"), alignCommandBar_);
    if (alignFilterBar_ != 1)
        b.insert(QStringLiteral("AlignFilterBar"), alignFilterBar_);
    b.insert(QStringLiteral("PageSize"), c_.PageSize);
    b.insert(QStringLiteral("AnchoColFijo"), anchoColFijo_);
    b.insert(QStringLiteral("CamposSel"), c_.CamposSel);
    b.insert(QStringLiteral("Campos"), c_.Campos);
    b.insert(QStringLiteral("OrdinalSel"), ordinalSel_);
    b.insert(QStringLiteral("Columnas"), columnas_);
    b.insert(QStringLiteral("OcultarOrdenar"), ocultarOrdenar_);
    b.insert(QStringLiteral("OrderBy"), c_.OrderBy);
    b.insert(QStringLiteral("OrdenSent"), c_.OrdenSent);
    b.insert(QStringLiteral("FormatDate"), c_.FormatDate);
    return b;
}

// ---------------------------------------------------------------- loading

void QzDbGrid::LoadQzDBGrid()
{
    // A statement with a join or a grouping gets neither the column chooser nor the sort buttons.
    // Both settings stay that way for later loads too, until the host sets them again.
    if (contiene(c_.sql, QStringLiteral(" join ")) || contiene(c_.sql, QStringLiteral(" group by "))) {
        columnas_ = false;
        ocultarOrdenar_ = true;
    }
    // The dialect comes from the open connection and is set before the steps that prepare the
    // statement.
    c_.dialecto = gDB().gCnn->dialecto();
    c_.Equias();
    setEnabled(true);
    cmdColumnas_->setVisible(columnas_);
    for (QWidget* w : {static_cast<QWidget*>(ImgOrdenAsc), static_cast<QWidget*>(ImgOrdenDesc),
                       static_cast<QWidget*>(ImgOrdenN), static_cast<QWidget*>(btnOrden_)})
        w->setVisible(!ocultarOrdenar_);
    c_.sql += QLatin1Char(' ');
    c_.TomarTablaBase();
    // A total of 0 is the sign for CargarPaginas to count the rows. With the total of the former
    // statement left here, the pages would be cut by the wrong number.
    c_.TotalRegistros = 0;
    c_.PaginaActual = 1;
    c_.UltimaPagina = 0;
    c_.LimpiarFiltro();
    c_.ColumnaOrden = 0;
    c_.ClausulaWhere.clear();
    c_.ColumnasFecha.clear();
    c_.OlvidarClaves();
    ordenPendiente_ = true;
    CargarCampos();
    // CargarPaginas gives up at once while this flag is set, so a cancel left from an earlier load
    // must be cleared.
    cancelarCarga_ = false;
    // The button's own setting: the form holding the grid may not be shown yet.
    if (!cmdColumnas_->isHidden()) {
        // The selection is kept to compare: CargarCampos runs a probe query, and a second one is
        // worth it only when the stored columns differ.
        const QString antes = c_.CamposSel;
        LeerCampos();
        // The search fields and the date columns follow the stored choice.
        if (c_.CamposSel != antes)
            CargarCampos();
    }
    // Also puts the stored position back on row 0, column 0, so the order that CargarGrid builds
    // for this first page starts from column 0 and not from wherever the former statement's cell
    // was.
    ConfigurarFlexGridModern();
    CargarPaginas();
}

// Takes the columns this user stored for this grid. With nothing stored the current choice stays;
// a list that does not pass the check against the available fields is logged and ignored, so the
// grid still loads.
void QzDbGrid::LeerCampos()
{
    const QString k = c_.PrimaryKey.isEmpty() ? QStringLiteral("ID") : c_.PrimaryKey;
    // A grid without an object name uses one common name, so such grids read the same stored
    // choice.
    const QString nombre = pOnlyObjectName.isEmpty() ? QStringLiteral("@QZDBGRID") : pOnlyObjectName;
    const auto valor = columnas::Leer(columnas::ClavePrograma(), gDB().gUsuario, nombre);
    if (!valor)
        return;
    QString porque;
    if (const auto lista = columnas::ListaDeValor(*valor, c_.CamposDisponibles, k, &porque))
        c_.CamposSel = *lista;
    else
        columnas::Registrar(QStringLiteral("LeerCampos"), QStringLiteral("columnas guardadas ignoradas: ") + porque);
}

void QzDbGrid::GrabaCampos()
{
    columnas::Grabar(columnas::ClavePrograma(), gDB().gUsuario, c_.CamposSel);
}

namespace {

// Compares a field name with the key whatever its case, outer blanks or brackets: " [Id] " equals
// "ID". Brackets go only as a pair.
bool EsClave(QString n, const QString& k)
{
    n = n.trimmed();
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
        n = n.mid(1, n.size() - 2);
    return n.compare(k, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString QzDbGrid::camposAElegir() const
{
    const QString k = c_.PrimaryKey.isEmpty() ? QStringLiteral("ID") : c_.PrimaryKey;
    // The chooser takes the last element as the key: the key goes last, wherever the
    // statement lists it.
    QString lista = c_.CamposDisponibles;
    // The comma with its blank is replaced first; doing the bare comma first would leave a blank
    // before each name. With the key ID, "[ID], [Nombre],[Fecha]" becomes "[ID]|[Nombre]|[Fecha]"
    // and the result is "[Nombre]|[Fecha]|ID|".
    lista.replace(QStringLiteral(", "), QStringLiteral("|"));
    lista.replace(QLatin1Char(','), QLatin1Char('|'));
    QString gCampos;
    for (const QString& e : lista.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (!EsClave(e, k))
            gCampos += e + QLatin1Char('|');
    gCampos += k + QLatin1Char('|');
    return gCampos;
}

void QzDbGrid::cmdColumnas_Click()
{
    // The dialog works on copies, so leaving it without accepting changes neither the columns nor
    // their order.
    QString gCampos = camposAElegir();
    QString gCamposSel = camposElegidos_, gOrdinalSel = ordinalSel_, gCamposOrden;
    if (!ElegirCampos(gCampos, gCamposSel, gOrdinalSel, gCamposOrden, this))
        return;
    aplicarEleccion(gCamposSel, gOrdinalSel, gCamposOrden);
}

// Checks the chosen columns, probes them for names and types, and rebuilds the select list with
// dates converted to text and the key last. Returns false with nothing changed when the list is
// refused, or when the probe fails and `sondaObligatoria` asks for it.
bool QzDbGrid::aplicarEleccion(const QString& gCamposSel, const QString& gOrdinalSel, const QString& gCamposOrden,
                               bool sondaObligatoria)
{
    const QString k = c_.PrimaryKey.isEmpty() ? QStringLiteral("ID") : c_.PrimaryKey;
    auto esClave = [&](const QString& n) { return EsClave(n, k); };
    // An empty choice means every field.
    QString elegidos = gCamposSel.trimmed().isEmpty() ? QStringLiteral("*") : gCamposSel;
    if (elegidos != QLatin1String("*")) {
        QString porque;
        const auto valida = columnas::ListaDeValor(elegidos, c_.CamposDisponibles, k, &porque);
        if (!valida) {
            columnas::Registrar(QStringLiteral("cmdColumnas_Click"), QStringLiteral("elección ignorada: ") + porque);
            return false;
        }
        elegidos = *valida;
    }
    QString sel, eleg;
    Recordset rs;
    // One record is enough: the query is run for the names and types of its fields, not for its
    // data.
    const bool sondo =
        abrir(Sentencia{QStringLiteral("SELECT TOP 1 ") + c_.AplicarAlias(elegidos) + QStringLiteral(" FROM ") + c_.TablaBase, {}},
              rs);
    // When the probe is not required, its failure goes on with both lists empty, and the columns
    // end up as the key alone.
    if (!sondo && sondaObligatoria)
        return false;
    if (sondo) {
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const QString n = rs.FieldName(i);
            // The key is left out here because it is added once after the loop. Fields of types
            // 203 and 205 are never part of the grid's columns.
            if (esClave(n) || rs.FieldType(i) == 203 || rs.FieldType(i) == 205)
                continue;
            // Two lists grow side by side. Fields ID, Nombre and a date Alta, with format 103,
            // give the select list "[Nombre], CONVERT(NVARCHAR,[Alta],103) AS [Alta], ID" and the
            // chosen list "[Nombre], [Alta], ID".
            eleg += (eleg.isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + n + QLatin1Char(']');
            if (rs.FieldType(i) == 135)  // a date and time
                sel += (sel.isEmpty() ? QStringLiteral(" CONVERT(NVARCHAR,[") : QStringLiteral(", CONVERT(NVARCHAR,[")) + n
                       + QStringLiteral("],") + QString::number(c_.FormatDate) + QStringLiteral(") AS [") + n
                       + QLatin1Char(']');
            else
                sel += (sel.isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + n + QLatin1Char(']');
        }
    }
    sel += (sel.isEmpty() ? QString() : QStringLiteral(", ")) + k;
    eleg += (eleg.isEmpty() ? QString() : QStringLiteral(", ")) + k;
    // The select list serves the statements; the plain one is kept to open the chooser again,
    // where a conversion would not match a field name.
    c_.CamposSel = sel;
    camposElegidos_ = eleg;
    ordinalSel_ = gOrdinalSel;
    c_.Campos = gCamposOrden;
    // The search fields depend on the columns, so they are rebuilt before the page is loaded.
    CargarCampos();
    if (!cmdColumnas_->isHidden() || columnas_)
        GrabaCampos();
    // The former sort column may be gone or stand elsewhere now, so the sort direction goes back
    // to 0. The page is loaded without counting again, as the choice of columns does not change
    // the number of rows.
    c_.OrdenSent = 0;
    ordenPendiente_ = true;
    CargarGrid();
    return true;
}

void QzDbGrid::ProgressBar(QLabel* picture, double Percent, quint32 Color, const QString& Mensaje)
{
    // The message is kept even when there is no picture to paint it on.
    ultimoAvance_ = Mensaje;
    if (picture)
        PintaBarraProgreso(picture, Percent, Color, Mensaje);
}

// Runs ExportarFilas with the grid's own settings, the grid's progress picture and its cancel
// flag. Returns the workbook's path, or an empty text when none was written.
QString QzDbGrid::ExportarExcelPorRsOSCX(QString& sql, bool Preview, const QString& ElTitulo, const QString& ElTitulo1,
                                         const QString& ElNombre, QLabel* PicMsg_, qint16 cantHojas,
                                         const QString& CamposTotaliza)
{
    // A guarded pointer: the window goes on handling events during a long export, and a label
    // destroyed meanwhile reads as null here instead of dangling. Without a label from the caller
    // the grid's own is used.
    QPointer<QLabel> cuadro(PicMsg_ ? PicMsg_ : PicMsg);
    ParametrosExportacion p;
    p.idSinMayusculas = true;
    p.fechaDelServidor = false;
    p.tamanoTitulo = 11;
    p.rutina = QStringLiteral("ExportarExcelPorRsOSCX");
    p.barra = [this, cuadro](double pct, const QString& texto) { ProgressBar(cuadro, pct, 255, texto); };
    // Read during the export, so setting the flag while the rows are being written stops it.
    p.cancelado = [this] { return cancelarCarga_; };
    // Tells whether the export got as far as having rows. Without rows nothing was shown, so
    // nothing is hidden at the end. The lambda holds this variable by reference, which is sound
    // because it is used only during the call below.
    bool empezo = false;
    p.alEmpezar = [this, cuadro, &empezo] {
        empezo = true;
        CmdCancel->show();
        Pbar->hide();
        if (cuadro)
            cuadro->show();
    };
    bool cancelado = false;
    p.fueCancelado = &cancelado;
    const QString r = ExportarFilas(sql, {}, Preview, ElTitulo, ElTitulo1, ElNombre, CamposTotaliza, p);
    // After a cancel the picture keeps showing it.
    if (empezo && !cancelado && cuadro)
        cuadro->hide();
    return r;
}

// Empties and disables the grid. Each step stands alone, so a failure in one does not keep the
// rest from running.
void QzDbGrid::inicializa()
{
    auto paso = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    paso([&] {
        modelo_->clear();
        // Clearing the model leaves no cells, so the stored position must not go on pointing at
        // one.
        MsFlexGrid_->seguirVista(0, 0);
    });
    paso([&] { setEnabled(false); });
    paso([&] {
        TxtEdit->clear();
        TxtEdit->hide();
    });
    // Neither 1 nor 2, so CargarGrid colours no header as sorted.
    paso([&] { c_.OrdenSent = 3; });
    paso([&] { AplicarEstiloForm(this, true, -1); });
}

// Runs a statement and tells whether it opened without errors; it does not throw a KtError. When
// it answers false, `detenida_` tells a stop by the user from a failure, and must be read before
// the next call overwrites it.
bool QzDbGrid::abrir(const Sentencia& s, Recordset& rs)
{
    DB_Dll& db = gDB();
    c_.dialecto = db.gCnn->dialecto();
    // Success is judged by the connection's error list, so errors of earlier statements have to go
    // first.
    db.gCnn->Errors.Clear();
    {
        // A statement that runs long (a search over a large result) keeps the window alive;
        // meanwhile only "Cancelar carga..." is taken, and it stops the statement.
        platform::InputRestriction soloCancelar({CmdCancel});
        esperando_ = true;
        // Cleared before the wait begins: a stop asked for during an earlier statement would
        // otherwise end this one at its first check.
        detenerSentencia_ = false;
        // Called back while the statement works: it handles the pending events, so a click on the
        // cancel button gets through, and then answers whether to stop. It lives in this block,
        // and `detuvo` is read before it goes.
        EsperaSqlite espera(db.gCnn->baseQt(), [this] {
            platform::processPendingEvents();
            return detenerSentencia_;
        });
        try {
            // The exception is dropped here on purpose: callers decide by the result and by the
            // error list, as CargarGrid does for an unknown column.
            db.AbrirRecordset(s.texto, s.valores, rs);
        } catch (const KtError&) {
        }
        esperando_ = false;
        detenida_ = espera.detuvo();
    }
    return db.gCnn->Errors.Count() == 0 && rs.isOpen();
}

// Rebuilds the list of search fields from a probe of the statement. The search box goes back to
// its hint.
void QzDbGrid::CargarCampos()
{
    txtBuscar_->setText(Placeholder());
    {
        // Clearing and filling would signal changes of index that the user did not make. The
        // blocker ends with the block and a second one covers the filling.
        QSignalBlocker b(CboFiltroCampo);
        CboFiltroCampo->clear();
        CboFiltroCampo->addItem(QStringLiteral("Todos"));
    }
    try {
        Recordset rs;
        Sentencia sonda{c_.SentenciaSonda(), {}};
        QList<CampoSonda> campos;
        // These names outlive the probe: grillaVacia uses them as titles when a statement gives no
        // rows. After a failed probe the list stays empty.
        nombresSonda_.clear();
        if (abrir(sonda, rs)) {
            for (int i = 0; i < rs.FieldCount(); ++i) {
                campos << CampoSonda{rs.FieldName(i), rs.FieldType(i)};
                nombresSonda_ << rs.FieldName(i);
            }
        }
        const QStringList nombres = c_.CargarCampos(campos);
        QSignalBlocker b(CboFiltroCampo);
        CboFiltroCampo->addItems(nombres);
    } catch (const KtError& e) {
        TratamientoErroresGeneral(e);
    }
}

void QzDbGrid::mostrarProgreso(int v)
{
    Pbar->setValue(v);
}

// Leaves the grid with its titles and no data rows. With `cambiarColumnas` there is one column for
// each name plus the ordinal column; without it the columns stay and just the titles that fit are
// written.
void QzDbGrid::grillaVacia(const QStringList& nombres, bool cambiarColumnas)
{
    // The header of the field names and no row: no blank row that reads as a record, and no
    // column past the names (a column without a title shows its number).
    if (cambiarColumnas) {
        MsFlexGrid_->setCols(int(nombres.size()) + 1);
        MsFlexGrid_->setTextMatrix(0, 0, QString());
    }
    // Name i belongs to column i + 1, as column 0 holds the row numbers. The second test stops at
    // the last column when the grid has fewer than the names need.
    for (int i = 0; i < nombres.size() && i + 1 < MsFlexGrid_->Cols(); ++i)
        MsFlexGrid_->setTextMatrix(0, i + 1, nombres[i]);
    MsFlexGrid_->setRows(1);
}

// Moves a page from the recordset into the model. The items are all built before the old content
// is cleared; then the position returns to the header row in the same column.
void QzDbGrid::llenarGrilla(Recordset& rs, const Sentencia& s)
{
    // The statement adds its key fields after the ones to show. With 5 fields of which 1 is a key,
    // 4 are shown and the grid has 5 columns, counting the ordinal one.
    const int visibles = rs.FieldCount() - s.columnasClave;
    const int filas = rs.RecordCount();
    QList<QList<QStandardItem*>> todas;
    todas.reserve(filas);
    QVariantList primera, ultima;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QList<QStandardItem*> fila;
        fila.reserve(visibles + 1);
        // Column 0 is left empty here; AsignarOrdinal writes the row numbers.
        auto* ordinal = new QStandardItem;
        ordinal->setEditable(false);
        ordinal->setBackground(kFondoFijo);
        fila << ordinal;
        for (int i = 0; i < visibles; ++i) {
            auto* it = new QStandardItem(textoCelda(rs.value(i)));
            it->setEditable(false);
            fila << it;
        }
        if (s.columnasClave > 0) {
            QVariantList clave;
            for (int i = visibles; i < rs.FieldCount(); ++i)
                clave << rs.value(i);
            // Set by the first record alone, while the last key is overwritten by each one, so
            // after the loop they hold the two ends of the page.
            if (primera.isEmpty())
                primera = clave;
            ultima = clave;
        }
        todas << fila;
    }
    // Some pages are read backwards. Records 30, 29, 28 are turned into 28, 29, 30, and the keys
    // change places as well, so the first key is still that of the top row.
    if (s.invertida) {
        std::reverse(todas.begin(), todas.end());
        std::swap(primera, ultima);
    }
    // The keys are stored with the page they belong to. A statement without key fields must erase
    // those of an earlier page, which would not match what is now shown.
    if (s.columnasClave > 0)
        c_.RecordarClaves(c_.PaginaActual, primera, ultima);
    else
        c_.OlvidarClaves();
    // Deletes the old items together with the titles, the header colours and the column count, so
    // all of these are set again.
    modelo_->clear();
    modelo_->setColumnCount(visibles + 1);
    QStringList cab{QString()};
    // A date's alias suffix belongs to the statement, not to the header.
    for (int i = 0; i < visibles; ++i)
        cab << c_.SinSufijoFecha(rs.FieldName(i));
    modelo_->setHorizontalHeaderLabels(cab);
    for (auto& f : todas)
        modelo_->appendRow(f);
    // The column is kept, within the new number of columns, so sorting again acts on the same one.
    // On row 0 the position waits for AsignarOrdinal, which moves it to the first data row.
    MsFlexGrid_->seguirVista(0, std::min(MsFlexGrid_->Col(), visibles));
}

// Loads the page PaginaActual into the grid: order clause if pending, page statement, rows or
// empty grid, then numbers, totals, widths and the boxes around it. It does not count the rows;
// that is the task of CargarPaginas.
void QzDbGrid::CargarGrid()
{
    Pbar->setValue(10);
    // The order is taken from the current column only when it is asked for (a load or a
    // sort); moving through the pages keeps it, wherever the current cell went since.
    if (ordenPendiente_) {
        // Cleared at once, so the order is built a single time for each request even if the
        // statement fails later.
        ordenPendiente_ = false;
        const int col = MsFlexGrid_->Col();
        c_.ColumnaOrden = qint16(col);
        QString cab;
        try {
            // The title of the current column is what the order is built from. A position outside
            // the grid, as before the first load, leaves it empty.
            if (col >= 0 && col < MsFlexGrid_->Cols())
                cab = MsFlexGrid_->TextMatrix(0, col);
        } catch (...) {
        }
        try {
            c_.ArmarOrden(cab);
            panelOrden_->setText(QStringLiteral(" Orden: ") + c_.OrderBy);
        } catch (...) {
        }
    }
    Pbar->setValue(30);
    c_.dialecto = gDB().gCnn->dialecto();
    // The movement tells how the page was reached, so the statement can be built for a step to the
    // next or previous page or for a jump.
    Sentencia s = c_.SentenciaPagina(c_.PaginaActual, movimiento_);
    // It holds for one load. Reloading the same page later counts as a jump, not as another step.
    movimiento_ = Movimiento::Salto;
    Pbar->setValue(50);
    Recordset rs;
    if (!abrir(s, rs) && detenida_) {
        // Stopped by the user: the page shown stays; a search that made it long is dropped.
        if (!c_.FiltroBusqueda.isEmpty()) {
            c_.LimpiarFiltro();
            c_.TotalRegistros = 0;
            // Asks CargarPaginas for another round once the present one ends; with the total at 0,
            // that round counts the rows again without the search.
            recontar_ = true;
        }
        Pbar->setValue(0);
        return;
    }
    if (!rs.isOpen()) {
        DB_Dll& db = gDB();
        // Just this one error gets a second try, with the statement as the host gave it and no
        // paging. Other failures leave the recordset closed and end in the empty grid.
        if (db.gCnn->Errors.Count() > 0 && db.gCnn->Errors[0].NativeError == Nativo::InvalidColumn) {
            // A page statement naming a column the source lacks: the source as it is.
            db.gCnn->Errors.Clear();
            s = Sentencia{c_.sql, {}};
            abrir(s, rs);
        }
    }
    Pbar->setValue(60);
    // No rows or no recordset: the search, the total and the remembered keys are dropped, and only
    // the titles remain.
    if (!rs.isOpen() || rs.RecordCount() <= 0) {
        c_.LimpiarFiltro();
        c_.TotalRegistros = 0;
        c_.OlvidarClaves();
        QStringList nombres;
        if (rs.isOpen())
            nombres = rs.FieldNames().mid(0, rs.FieldCount() - s.columnasClave);
        // An open recordset gives the titles, less its key fields at the end; otherwise those of
        // the last probe serve. The number of columns stays as it was.
        grillaVacia(nombres.isEmpty() ? nombresSonda_ : nombres, false);
    } else {
        llenarGrilla(rs, s);
    }
    Pbar->setValue(70);
    // Ordinals, amounts and totals first: the columns are fitted to what they show.
    AsignarOrdinal();
    if (!anchoColFijo_)
        AjustarColumnas();
    Pbar->setValue(80);
    {
        // SincronizarControles: page-size box, page box, search field, sort header, zero-width columns.
        if (CboRegistros->currentText().isEmpty() && c_.PageSize == 0) {
            // CboRegistros_Click normally ends in CargarPaginas, which would load again from
            // within this load. The flag limits it to taking the page size from the first entry.
            llenandoCombos_ = true;
            CboRegistros->setCurrentIndex(0);
            CboRegistros_Click(0);
            llenandoCombos_ = false;
        } else {
            // Shows the page size in force, even one that is not in the list.
            CboRegistros->setEditText(QString::number(c_.PageSize));
        }
        if (CboFiltroCampo->currentIndex() < 0)
            CboFiltroCampo->setCurrentIndex(0);
        // Colours the title of the sorted column; a direction of 0 or 3 leaves all titles grey.
        // The test on the columns is needed because the grid may have fewer than when the order
        // was set.
        if (c_.ColumnaOrden < MsFlexGrid_->Cols() && (c_.OrdenSent == 1 || c_.OrdenSent == 2))
            MsFlexGrid_->pintar(0, c_.ColumnaOrden, c_.OrdenSent == 1 ? kOrdenAsc : kOrdenDesc);
        // A column without width gets room for twice its title: six letters give the width of
        // twelve capital X.
        for (int c = 0; c < MsFlexGrid_->Cols(); ++c)
            if (MsFlexGrid_->ColWidth(c) == 0)
                MsFlexGrid_->setColWidth(c, anchoTwips(2 * int(MsFlexGrid_->TextMatrix(0, c).size())));
    }
    Pbar->setValue(90);
    Pbar->setValue(100);
    cancelarCarga_ = false;
    emit PaginaCargada(c_.PaginaActual);
    Pbar->setValue(0);
}

// Counts the rows when needed, sets up the page box and shows the current page, which loads it.
// Callers that want a new count set TotalRegistros to 0 first, and clear `cancelarCarga_`, since a
// set flag ends the method early.
void QzDbGrid::CargarPaginas()
{
    Pbar->setValue(30);
    Pbar->show();
    CmdCancel->show();
    PicMsg->hide();
    if (cancelarCarga_)
        return;
    bool vacia = false;
    // A known total is reused, so changing the page size costs no count.
    if (c_.TotalRegistros == 0) {
        c_.dialecto = gDB().gCnn->dialecto();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const Sentencia s = c_.SentenciaConteo();
        Recordset rs;
        qint64 n = 0;
        if (abrir(s, rs)) {
            // A procedure cannot be wrapped in a count, so it is run and its records are counted;
            // any other statement answers with the number in its first field.
            if (c_.EsProcedimiento())
                n = rs.RecordCount();
            else if (!rs.Eof())
                n = rs.value(0).toLongLong();
        }
        // Restored before any of the exits below, as Qt stacks the override cursors and each one
        // set needs its own restore.
        QApplication::restoreOverrideCursor();
        if (detenida_) {
            // Stopped by the user: a search is dropped and the rows counted without it;
            // otherwise the grid stays as it was.
            cancelarCarga_ = false;
            if (!c_.FiltroBusqueda.isEmpty()) {
                // With the search gone the method starts over and counts all the rows. If that
                // count is stopped too, there is no search left to drop and the method ends below.
                c_.LimpiarFiltro();
                CargarPaginas();
                return;
            }
            CmdCancel->hide();
            Pbar->hide();
            return;
        }
        c_.TotalRegistros = n;
        // Nothing found: the search is dropped, so the next refresh shows the rows again, and the
        // grid keeps just the titles.
        if (n == 0) {
            c_.LimpiarFiltro();
            grillaVacia(nombresSonda_, true);
            vacia = true;
        }
    }
    Pbar->setValue(70);
    const qint64 paginas = ConsultaPaginada::Paginas(c_.TotalRegistros, c_.PageSize);
    {
        QSignalBlocker b(cboPagSelect_);
        // The box keeps one entry even when there are no pages, so that "1" can be shown.
        static_cast<ModeloPaginas*>(paginas_)->setCantidad(paginas > 0 ? paginas : 1);
        // No page chosen, set in silence. It makes the choice in MostrarPagina a real change of
        // index even if the page is the same as before; without it the signal would not come and
        // the page would not load.
        cboPagSelect_->setCurrentIndex(-1);
    }
    Pbar->setValue(90);
    // A larger page size or a narrower search can leave the current page past the end. With no
    // pages this gives 0, which MostrarPagina turns into 1.
    if (c_.PaginaActual > paginas)
        c_.PaginaActual = paginas;
    c_.UltimaPagina = paginas;
    Pbar->setValue(100);
    if (vacia) {
        // Nothing to show: the page is not loaded (without the dropped search it would show
        // every row under a count of none).
        QSignalBlocker b(cboPagSelect_);
        // With the signals blocked the label and the box are set but no page is loaded.
        // AsignarOrdinal is then called directly, to show a total of 0.
        MostrarPagina();
        AsignarOrdinal();
    } else {
        // The load happens inside this call: the box changes its index, and the signal runs
        // CargarGrid before control comes back.
        MostrarPagina();
    }
    CmdCancel->hide();
    Pbar->hide();
    // The flag is read and cleared in one step, before the new round, so that round is not
    // repeated unless its own load asks for it.
    if (std::exchange(recontar_, false)) {
        cancelarCarga_ = false;
        CargarPaginas();
    }
}

// Goes to a page by number; one past the last is ignored. Asking for the page already shown loads
// nothing, because the page box does not change.
void QzDbGrid::CargarPagina(qint64 cual)
{
    if (cual > c_.UltimaPagina)
        return;
    c_.PaginaActual = cual;
    lblPaginas->setText(etiquetaPagina_ + QString::number(c_.PaginaActual) + QStringLiteral(" de ")
                        + QString::number(c_.UltimaPagina));
    MostrarPagina();
}

// ---------------------------------------------------------------- ordinals and totals

int QzDbGrid::anchoTwips(int letras) const
{
    // The width of that many capital X in the grid's font, in twips. A text of narrower letters
    // fits with room to spare.
    const QFontMetrics fm(MSFlexGrid1->font());
    return int(std::lround(fm.horizontalAdvance(QString(letras, QLatin1Char('X'))) * forms::TwipsPorPixel(this)));
}

// Finishes a page after its rows are in place: numbers the rows, formats and adds up the columns
// to total, shades alternate rows and appends the totals row. Small steps are guarded one by one,
// so a cell that fails is skipped and the others are still done.
void QzDbGrid::AsignarOrdinal()
{
    grid::MsFlexGrid& g = *MsFlexGrid_;
    auto paso = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    const QStringList nombres = pCamposTotalizar.split(QLatin1Char(','));
    // An empty result has no rows to total: its one blank row gets no totals row.
    const bool conFilas = c_.TotalRegistros > 0;
    const bool totalizar = conFilas && (nombres.size() > 1 || !pCamposTotalizar.trimmed().isEmpty());
    // A name that matches no header is left out (it would total the ordinal column).
    QList<int> indices(nombres.size(), -1);
    QList<Moneda> sumas(nombres.size());
    if (totalizar)
        for (int c = 1; c < g.Cols(); ++c)
            for (int k = 0; k < nombres.size(); ++k)
                if (g.TextMatrix(0, c).compare(nombres[k], Qt::CaseInsensitive) == 0)
                    indices[k] = c;
    // Amounts padded to 15 characters (a longer one whole) line up on the right only in a column aligned so
    // (the grid's font is not of fixed width).
    auto alinearDerecha = [&](int r, int c) {
        if (QStandardItem* it = modelo_->item(r - 1, c))
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    };
    // Taken before the totals row is added, so R - 1 stays the number of data rows for the rest of
    // the method.
    const int R = g.Rows();
    bool banda = false;
    const QColor caraBoton = QApplication::palette().color(QPalette::Button);
    for (int r = 1; r < R; ++r) {
        if (totalizar) {
            for (int k = 0; k < nombres.size(); ++k) {
                if (indices[k] < 0)
                    continue;
                paso([&] {
                    const QString crudo = g.TextMatrix(r, indices[k]);
                    // An empty cell stays empty: it is not turned into a zero and adds nothing.
                    if (crudo.trimmed().isEmpty())
                        return;
                    const Moneda valor = LibFunciones::TextoAMoneda(crudo);
                    // The host's function, when given, decides what counts towards the total; the
                    // cell itself still shows its own amount.
                    sumas[k] += pSumando ? pSumando(r, nombres[k].trimmed(), valor) : valor;
                    g.setTextMatrix(r, indices[k], importeAlineado(FmtMoneda(crudo, 2, true, 0)));
                    alinearDerecha(r, indices[k]);
                });
            }
        }
        // The numbering runs on across the pages: on page 3 with 50 rows to the page, the first
        // row is 2 * 50 + 1 = 101.
        paso([&] { g.setTextMatrix(r, 0, QString::number((c_.PaginaActual - 1) * c_.PageSize + r)); });
        if (pColorIntercalado) {
            // The first data row keeps its background and the second is shaded, then in turn.
            // Column 0 is left in its fixed grey.
            if (banda) {
                for (int c = 1; c < g.Cols(); ++c)
                    paso([&] { g.pintar(r, c, caraBoton); });
                banda = false;
            } else {
                banda = true;
            }
        }
    }
    if (totalizar) {
        paso([&] {
            // The totals row comes after the numbering loop, so it gets neither a number nor
            // shading. Columns not being totalled stay empty in it.
            g.setRows(g.Rows() + 1);
            const int t = g.Rows() - 1;
            for (int k = 0; k < nombres.size(); ++k) {
                if (indices[k] < 0)
                    continue;
                g.setTextMatrix(t, indices[k], importeAlineado(FmtMoneda(sumas[k], 2, true, 0)));
                g.pintar(t, indices[k], kAmarillo);
                alinearDerecha(t, indices[k]);
            }
        });
    }
    // It reads its amounts from the last row of the grid, so it has to run once the totals row is
    // there.
    if (gTotalFinal)
        TotalizadorFinal();
    paso([&] {
        // One more than the last number on the page, so its digits are enough for all of them.
        // Page 3 of 50 rows gives 100 + 51 = 151, three digits, and the column gets the width of
        // four.
        const qint64 n = (c_.PaginaActual - 1) * c_.PageSize + R;
        g.setColWidth(0, anchoTwips(int(QString::number(n).size()) + 1));
    });
    paso([&] {
        // After a load the position is on the header, and this makes the first data row current. A
        // grid with the header alone stays as it is.
        if (g.Row() == 0 && g.Rows() > 1)
            g.setRow(1);
        g.SetFocus();
    });
    // Data rows only: the totals row is none.
    LblTotalReg->setText(QStringLiteral("Total Reg: ") + QString::number(conFilas ? R - 1 : 0));
}

QString QzDbGrid::importeAlineado(const QString& importe)
{
    // The width asked for is never less than the text's own: 8 characters ask for 15 and 18 ask
    // for 18.
    return LibFunciones::AjustarAncho(importe, std::max(15, int(importe.size())));
}

// Finds a column by its title, whatever the case or outer blanks; the first match wins. When there
// is none the answer is the number of columns, one past the last, which the cell methods refuse
// with an error.
qint16 QzDbGrid::IndexColGrid(const QString& titulo) const
{
    const grid::MsFlexGrid& g = *MsFlexGrid_;
    for (int c = 0; c < g.Cols(); ++c)
        if (g.TextMatrix(0, c).trimmed().compare(titulo.trimmed(), Qt::CaseInsensitive) == 0)
            return qint16(c);
    return qint16(g.Cols());
}

// Adds a last row with one figure made from the totals: the amounts of the chosen columns joined
// by `gOperacion`, with a caption beside it. The settings left empty by the host get their
// defaults here and keep them for later loads.
void QzDbGrid::TotalizadorFinal()
{
    grid::MsFlexGrid& g = *MsFlexGrid_;
    // Each step's failure goes to the error treatment: ignore goes on, retry repeats,
    // anything else leaves with what was made.
    auto paso = [](auto&& f) {
        // Retry runs the whole step again from its beginning, not from the line that failed. True
        // means that the step was done or its failure ignored.
        for (;;) {
            try {
                f();
                return true;
            } catch (const KtError& e) {
                const int r = TratamientoErroresGeneral(e);
                if (r == platform::vbRetry)
                    continue;
                return r == platform::vbIgnore;
            }
        }
    };
    QStringList nombres;
    QStringList valores;
    int n = 0;
    int ultima = 0;
    if (!paso([&] {
            // The columns come from the first of these that is given: `gCamposSum`,
            // `pCamposTotalizar`, or else the title "Importe".
            nombres = !gCamposSum.isEmpty()         ? gCamposSum.split(QLatin1Char(','))
                      : !pCamposTotalizar.isEmpty() ? pCamposTotalizar.split(QLatin1Char(','))
                                                    : QStringList{QStringLiteral("Importe")};
            // The amounts are collected in the order of the grid's columns, not in that of the
            // names. This matters for "-" and "/", where the leftmost column is the starting
            // amount.
            for (int c = 0; c < g.Cols(); ++c)
                for (const QString& nm : std::as_const(nombres))
                    if (g.TextMatrix(0, c).compare(nm, Qt::CaseInsensitive) == 0)
                        valores << LibFunciones::TextoAMoneda(g.TextMatrix(g.Rows() - 1, c)).toString();
            if (gColorTot == 0)
                gColorTot = 0xFFFF00;
            if (gOperacion.isEmpty())
                gOperacion = QStringLiteral("+");
            // Without a chosen column the figure goes under the title of column 2.
            if (gColumnaTotalF.isEmpty())
                gColumnaTotalF = g.TextMatrix(0, 2);
            n = IndexColGrid(gColumnaTotalF);
            // Added after the amounts were read, because they come from what was the last row
            // until now.
            g.setRows(g.Rows() + 1);
            ultima = g.Rows() - 1;
            g.setRow(ultima);
            g.setCol(n);
            g.setCellBackColor(ColorVB(gColorTot));
        }))
        return;
    // No matching column is treated as an error like the others, so the user's answer decides
    // whether the row is finished or left as it is.
    if (valores.isEmpty() && !paso([] { throw KtError(9, QStringLiteral("Subscript out of range")); }))
        return;
    for (const QString& v : std::as_const(valores)) {
        if (!paso([&] {
                const QString celda = g.TextMatrix(ultima, n);
                const Moneda b = LibFunciones::TextoAMoneda(v);
                // The first amount is written as it is and the following ones are joined to what
                // the cell holds: 100, 30 and 20 with "-" give 100, then 70, then 50.
                if (celda.isEmpty()) {
                    g.setTextMatrix(ultima, n, b.toString());
                    return;
                }
                const Moneda a = LibFunciones::TextoAMoneda(celda);
                const QString op = gOperacion.trimmed();
                if (op == u"+")
                    g.setTextMatrix(ultima, n, (a + b).toString());
                else if (op == u"-")
                    g.setTextMatrix(ultima, n, (a - b).toString());
                else if (op == u"*")
                    g.setTextMatrix(ultima, n, (a * b).toString());
                else if (op == u"/") {
                    if (b.isZero())
                        throw KtError(11, QStringLiteral("Division by zero"));
                    // The quotient is worked out in floating point and written with 15 significant
                    // digits, unlike the other operations, which stay in Moneda.
                    g.setTextMatrix(ultima, n, QString::number(a.toDouble() / b.toDouble(), 'g', 15));
                }
            }))
            return;
    }
    if (!paso([&] { g.setTextMatrix(ultima, n, FmtMoneda(g.TextMatrix(ultima, n), -1, false, 0)); }))
        return;
    if (!paso([&] {
            if (gLeyendaTot.isEmpty())
                gLeyendaTot = QStringLiteral("Saldo");
            // The caption goes to the left of the figure, except for columns 0 and 1, where it
            // goes to the right so as not to use the ordinal column: 5 gives 4, 1 gives 2.
            const int l = n <= 1 ? n + 1 : n - 1;
            g.setTextMatrix(ultima, l, gLeyendaTot);
            g.pintar(ultima, l, ColorVB(gColorTot));
        }))
        return;
    if (gPintarFila)
        paso([&] {
            for (int c = 0; c < g.Cols(); ++c)
                g.pintar(ultima, c, ColorVB(gColorTot));
        });
}

// Fits each data column to its longest text, title included. Column 0 is not touched, as
// AsignarOrdinal sets its width. A column that fails keeps the width it had.
void QzDbGrid::AjustarColumnas()
{
    grid::MsFlexGrid& g = *MsFlexGrid_;
    for (int c = 1; c < g.Cols(); ++c) {
        try {
            int m = 0;
            for (int r = 0; r < g.Rows(); ++r)
                m = std::max(m, int(g.TextMatrix(r, c).size()));
            const int w = anchoTwips(m);
            if (ocultarColumnaID_ && g.TextMatrix(0, c).trimmed().toUpper() == QLatin1String("ID"))
                g.setColWidth(c, 0);
            else
                g.setColWidth(c, m < 20 ? w + 500 : w - 600);
        } catch (...) {
        }
    }
}

// Sets fonts, colours, selection and row height. It runs at creation and again at each
// LoadQzDBGrid, so appearance set from outside in these points is replaced by a load.
void QzDbGrid::ConfigurarFlexGridModern()
{
    QFont f(QStringLiteral("Segoe UI"), 9);
    MSFlexGrid1->setFont(f);
    MSFlexGrid1->horizontalHeader()->setFont(f);
    MSFlexGrid1->setFrameShape(QFrame::NoFrame);
    MSFlexGrid1->setShowGrid(true);
    MSFlexGrid1->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; background-color: %2; "
                                              "selection-background-color: rgb(200,220,255); selection-color: black; }")
                                   .arg(kLineaDatos.name(), kFondoDatos.name()));
    MSFlexGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // 300 twips in pixels, 20 when a pixel has 15, and never under one pixel. Using it as the
    // minimum too keeps the rows from being made lower.
    const int alto = std::max(1, int(std::lround(300 / forms::TwipsPorPixel(this))));
    MSFlexGrid1->verticalHeader()->setMinimumSectionSize(alto);
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(alto);
    MSFlexGrid1->horizontalHeader()->setMinimumHeight(alto);
    MSFlexGrid1->horizontalHeader()->setMinimumSectionSize(0);  // a host may narrow a column to nothing
    MsFlexGrid_->seguirVista(0, 0);
}

// ---------------------------------------------------------------- navigation

void QzDbGrid::cmdPrimero_Click()
{
    // The four page buttons work alike: they do nothing at the end they lead to, and otherwise set
    // the page and the movement and call MostrarPagina. The movement must be set first, as the
    // load happens inside that call.
    if (c_.PaginaActual > 1) {
        c_.PaginaActual = 1;
        movimiento_ = Movimiento::Primero;
        MostrarPagina();
    }
}

void QzDbGrid::cmdAnterior_Click()
{
    if (c_.PaginaActual > 1) {
        --c_.PaginaActual;
        movimiento_ = Movimiento::Anterior;
        MostrarPagina();
    }
}

void QzDbGrid::cmdSiguiente_Click()
{
    if (c_.PaginaActual < c_.UltimaPagina) {
        ++c_.PaginaActual;
        movimiento_ = Movimiento::Siguiente;
        MostrarPagina();
    }
}

void QzDbGrid::cmdUltimo_Click()
{
    // UltimaPagina comes from the last count, so rows added since then are reached only after a
    // refresh.
    if (c_.PaginaActual < c_.UltimaPagina) {
        c_.PaginaActual = c_.UltimaPagina;
        movimiento_ = Movimiento::Ultimo;
        MostrarPagina();
    }
}

// Writes the page label and moves the page box. It has no load of its own: a change of the box's
// index brings one, so with the same index, or with the box's signals blocked, only the label
// changes.
void QzDbGrid::MostrarPagina()
{
    try {
        // A result without rows has no pages, yet it is shown as page 1 of 1.
        if (c_.PaginaActual == 0)
            c_.PaginaActual = 1;
        if (c_.UltimaPagina == 0)
            c_.UltimaPagina = 1;
        lblPaginas->setText(etiquetaPagina_ + QString::number(c_.PaginaActual) + QStringLiteral(" de ")
                            + QString::number(c_.UltimaPagina));
        // The entries start at index 0, the pages at 1.
        cboPagSelect_->setCurrentIndex(int(c_.PaginaActual - 1));
    } catch (...) {
    }
}

// Runs when the page box changes, by hand or from MostrarPagina. The call back to MostrarPagina
// finds the index already in place, so it sends no second signal and the page is loaded once.
void QzDbGrid::cboPagSelect_Click()
{
    c_.PaginaActual = cboPagSelect_->currentText().toLongLong();
    MostrarPagina();
    if (!llenandoCombos_)
        CargarGrid();
}

void QzDbGrid::CboRegistros_Click(int indice)
{
    try {
        // The total is not touched, so CargarPaginas only works out the pages again and brings the
        // current one inside the new range.
        c_.PageSize = CboRegistros->itemText(indice).toLongLong();
        cancelarCarga_ = false;
        if (!llenandoCombos_)
            CargarPaginas();
    } catch (...) {
    }
}

void QzDbGrid::CboRegistros_Enter()
{
    try {
        const QString t = CboRegistros->currentText();
        const qint64 v = t.toLongLong();
        // An empty box, or a text that is no number, reads as 0 and ends here too, with a page
        // size of 1.
        if (v < 1) {
            platform::ui().messageBox(
                QStringLiteral("El tama\u00f1o de la p\u00e1gina en registos no puede ser menor a 1 por p\u00e1gina."),
                platform::vbInformation, QStringLiteral("Aviso al Usuario"));
            c_.PageSize = 1;
        } else if (v > 2000) {
            platform::ui().messageBox(
                QStringLiteral("El tama\u00f1o de la p\u00e1gina en registros no puede superar los 2000 por p\u00e1gina."),
                platform::vbInformation, QStringLiteral("Aviso al Usuario"));
            c_.PageSize = 2000;
        } else {
            c_.PageSize = v;
        }
        cancelarCarga_ = false;
        CargarPaginas();
        // The load has just written the size in force into the box. After typing 5000 the pages
        // have 2000 rows while the box again says 5000.
        CboRegistros->setEditText(t);  // the box keeps what was typed
        MSFlexGrid1->setFocus();
    } catch (...) {
    }
}

// ---------------------------------------------------------------- search

QStringList QzDbGrid::encabezados() const
{
    QStringList h;
    // Starts after the ordinal column, so element 0 of the list is the title of grid column 1.
    for (int c = 1; c < MsFlexGrid_->Cols(); ++c)
        h << MsFlexGrid_->TextMatrix(0, c);
    return h;
}

// Searches by the value of Find: 1 looks through the page shown and colours the cells found, while
// anything else adds a condition to the query and counts the rows again. With no text in the box
// the user is asked for one.
void QzDbGrid::BuscarEnGrilla()
{
    QString t = txtBuscar_->text().trimmed();
    const QString campo = CboFiltroCampo->currentText();
    if (t.isEmpty()) {
        bool ok = false;
        t = platform::ui().inputBox(QStringLiteral("Campo seleccionado: ") + campo + QLatin1Char('\n')
                                        + QStringLiteral("Ingrese el texto que desea buscar para el campo seleccionado: "),
                                    QString(), QString(), &ok);
    }
    grid::MsFlexGrid& g = *MsFlexGrid_;
    if (c_.Find == 1) {
        QList<int> columnas;
        if (campo.compare(QStringLiteral("Todos"), Qt::CaseInsensitive) == 0) {
            for (int c = 1; c < g.Cols(); ++c)
                columnas << c;
        } else {
            for (int c = 1; c < g.Cols(); ++c)
                if (g.TextMatrix(0, c).compare(campo, Qt::CaseInsensitive) == 0) {
                    // One column is enough: with repeated titles the first is searched.
                    columnas << c;
                    break;
                }
        }
        for (int r = 1; r < g.Rows(); ++r)
            for (int c : std::as_const(columnas)) {
                const QString celda = g.TextMatrix(r, c);
                if (!celda.isEmpty() && celda.contains(t, Qt::CaseInsensitive)) {
                    g.pintar(r, c, kHallazgo);
                    // Each cell found becomes the current one, so at the end the view stands on
                    // the last of them.
                    g.setRow(r);
                    g.setCol(c);
                }
            }
    } else {
        if (!t.trimmed().isEmpty()) {
            const CondicionBusqueda cond = c_.ArmarCondicion(t, campo, CboFiltroCampo->currentIndex(), encabezados());
            // Left before anything is changed: the search in force, the total and the rows shown
            // stay as they were.
            if (cond.fechaInvalida) {
                platform::ui().messageBox(QStringLiteral("Debe Ingresar un Formato de Fecha V\u00e1lido."),
                                          platform::vbInformation, QStringLiteral("Aviso al Usuario"));
                return;
            }
            c_.AgregarCondicion(cond);
        }
        // The condition changes how many rows there are, so the old total cannot serve; 0 makes
        // CargarPaginas count again.
        c_.TotalRegistros = 0;
        cancelarCarga_ = false;
        CargarPaginas();
    }
    // The box keeps what was searched, so the rows shown can be told by it.
    txtBuscar_->setText(t.trimmed().isEmpty() ? Placeholder() : t);
}

// ---------------------------------------------------------------- order and keys

void QzDbGrid::ImgOrdenAsc_Click()
{
    // The three sort buttons set the direction, 1, 2 or 0, and ask for a new order clause from the
    // current column. The page is loaded directly, without a count, because sorting keeps the
    // number of rows. The current page number stays.
    c_.OrdenSent = 1;
    ordenPendiente_ = true;
    CargarGrid();
}

void QzDbGrid::ImgOrdenDesc_Click()
{
    c_.OrdenSent = 2;
    ordenPendiente_ = true;
    CargarGrid();
}

void QzDbGrid::ImgOrdenN_Click()
{
    c_.OrdenSent = 0;
    ordenPendiente_ = true;
    CargarGrid();
}

// Carries out a toolbar button by its key, whatever the case; an unknown key does nothing.
void QzDbGrid::Toolbar1_ButtonClick(const QString& clave)
{
    if (clave.compare(QStringLiteral("BUSCAR"), Qt::CaseInsensitive) == 0) {
        BuscarEnGrilla();
    } else if (clave.compare(QStringLiteral("ACTUALIZAR"), Qt::CaseInsensitive) == 0) {
        // A refresh also ends the search. The total goes to 0 so that rows added or deleted since
        // then are counted, and the page number is kept if that page still exists.
        c_.LimpiarFiltro();
        txtBuscar_->setText(Placeholder());
        c_.TotalRegistros = 0;
        cancelarCarga_ = false;
        CargarPaginas();
    } else if (clave.compare(QStringLiteral("AJUSTACOL"), Qt::CaseInsensitive) == 0) {
        AjustarColumnas();
        emit ColumnasAjustadas();
    } else if (clave.compare(QStringLiteral("Excel"), Qt::CaseInsensitive) == 0) {
        // Every row of the statement with the search, not only the page, where the user says.
        ParametrosExportacion p;
        // Asked before the query runs, so a cancelled dialog costs nothing and writes nothing.
        p.destino = ElegirLibroExportacion();
        if (p.destino.isEmpty())
            return;
        // A copy, since ExportarFilas writes the rewritten statement back into its argument. The
        // bound values belong to the export statement alone and go only with it.
        QString texto = c_.SqlExportar.isEmpty() ? c_.sql : c_.SqlExportar;
        const QVariantList valores = c_.SqlExportar.isEmpty() ? QVariantList() : c_.ValoresExportar;
        ExportarFilas(texto, valores, true, QString(), QString(), QString(), QString(), p);
    }
}

// Moves the mark to the entry chosen and stores its 1-based position in `destino`. It starts no
// search or sort. An entry that already has the mark, or a number outside the menu, changes
// nothing.
void QzDbGrid::menuClick(QMenu* menu, int indice, qint16& destino)
{
    const QList<QAction*> a = menu->actions();
    if (indice < 1 || indice > a.size())
        return;
    QAction* e = a[indice - 1];
    if (e->text().contains(QStringLiteral("\u00bb")))
        return;
    e->setText(Marcador() + e->text().trimmed());
    QAction* otra = a[indice == 1 ? 1 : 0];
    // Two blanks take the place of the mark, so the text of the entry does not jump to the left.
    otra->setText(otra->text().replace(Marcador(), QStringLiteral("  ")));
    destino = qint16(indice);
}

void QzDbGrid::Toolbar1_ButtonMenuClick(int indice)
{
    menuClick(menuBuscar_, indice, c_.Find);
}

void QzDbGrid::Toolbar2_ButtonMenuClick(int indice)
{
    menuClick(menuOrden_, indice, c_.Order);
}

void QzDbGrid::EnterCellPintar(bool pintar)
{
    if (pintar) {
        try {
            MsFlexGrid_->setCellBackColor(kCian);
            MsFlexGrid_->setCellFontBold(true);
        } catch (...) {
        }
    }
    // Sent whether or not the cell is painted, and also when painting failed, so listeners can
    // count on it.
    emit EnterCell();
}

// Handles a key before the table does. True means that another page was shown, and the caller then
// keeps the key from the table.
bool QzDbGrid::MSFlexGrid1_KeyDown(qint16& KeyCode, qint16& Shift)
{
    // The arguments go by reference: a listener can change the key, or set it to 0 to cancel it,
    // and the code below acts on the changed value.
    emit KeyDown(KeyCode, Shift);
    grid::MsFlexGrid& g = *MsFlexGrid_;
    const qint64 antes = c_.PaginaActual;
    switch (KeyCode) {
    case 34:
        cmdSiguiente_Click();
        break;
    case 33:
        cmdAnterior_Click();
        break;
    case 40:
        // The two counters make the arrows turn pages at the edges. On the last row the first Down
        // is only counted and the second goes to the next page; pressing Up in between starts the
        // count again. As this runs before the table moves, the Down that arrives on the last row
        // is not counted.
        contadorSubir_ = 0;
        if (g.Row() == g.Rows() - 1) {
            if (contadorBajar_ == 1) {
                cmdSiguiente_Click();
                contadorBajar_ = 0;
            } else {
                ++contadorBajar_;
            }
        }
        break;
    case 38:
        contadorBajar_ = 0;
        // Row 1 is the first data row, so this is the upper edge, with the same two presses as
        // below.
        if (g.Row() == 1) {
            if (contadorSubir_ == 1) {
                cmdAnterior_Click();
                contadorSubir_ = 0;
            } else {
                ++contadorSubir_;
            }
        }
        break;
    case 39:
    case 37: {
        const int paso = KeyCode == 39 ? 1 : -1;
        // The search begins at the current column. If that one is wider than 20 twips nothing
        // moves here and the table's own handling of the arrow takes the step; otherwise the
        // position goes on to the next column wide enough.
        for (int c = g.Col(); c >= 0 && c < g.Cols(); c += paso)
            if (g.ColWidth(c) > 20) {
                if (c != g.Col()) {
                    // On the header row the view has no cell to move to, so only the stored
                    // position changes.
                    if (g.Row() >= 1)
                        g.setCol(c);
                    else
                        g.seguirVista(g.Row(), c);
                }
                break;
            }
        EnterCellPintar(pPintaFilaSel);
        break;
    }
    default:
        break;
    }
    // A key of 0 has no code or was cancelled by a listener, and goes no further.
    if (KeyCode != 0)
        teclaPropia(KeyCode, Shift);
    return c_.PaginaActual != antes;
}

// ---------------------------------------------------------------- events of the inner widgets

bool QzDbGrid::eventFilter(QObject* o, QEvent* e)
{
    if (o == MSFlexGrid1) {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            qint16 code = codigoVB(k->key());
            qint16 shift = shiftVB(k->modifiers());
            const bool cargo = MSFlexGrid1_KeyDown(code, shift);
            // Left and right go on to the table without a KeyPress signal. After a page change the
            // key is held back, or the table would also move the cell within the new page.
            if (code == 0 || cargo || code == 37 || code == 39)
                return code == 0 || cargo ? true : false;
            // KeyPress is for printable characters, from the blank upwards. A listener cancels the
            // character by setting it to 0.
            if (!k->text().isEmpty() && k->text().at(0).unicode() >= 32) {
                qint16 ascii = qint16(k->text().at(0).unicode());
                emit KeyPress(ascii);
                if (ascii == 0)
                    return true;
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            qint16 code = codigoVB(k->key());
            qint16 shift = shiftVB(k->modifiers());
            emit KeyUp(code, shift);
            break;
        }
        case QEvent::FocusIn:
            emit GotFocus();
            break;
        case QEvent::FocusOut:
            emit LostFocus();
            break;
        case QEvent::DragMove:
            MSFlexGrid1->setCurrentIndex(MSFlexGrid1->currentIndex());
            break;
        default:
            break;
        }
    } else if (o == MSFlexGrid1->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        qint16 b = botonVB(m->buttons());
        qint16 s = shiftVB(m->modifiers());
        // The position goes out in twips, like the column widths. The signal is sent before the
        // table handles the click, so the current cell is still the former one.
        const double tpp = forms::TwipsPorPixel(this);
        float x = float(m->position().x() * tpp), y = float(m->position().y() * tpp);
        emit MouseDown(b, s, x, y);
    } else if (o == CboRegistros->lineEdit() && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter applies the typed size and is not passed on to the box.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            CboRegistros_Enter();
            return true;
        }
        // Only digits can be typed.
        const QString t = k->text();
        if (t.size() == 1 && QStringLiteral("0123456789").contains(t))
            return false;
        if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Tab)
            return false;
        return true;
    } else if (o == txtBuscar_) {
        if (e->type() == QEvent::FocusIn) {
            try {
                // The hint is real text and would be searched or typed into, so it goes when the
                // box gets the focus. A search text left in the box stays.
                if (txtBuscar_->text() == Placeholder())
                    txtBuscar_->clear();
                QPalette p = txtBuscar_->palette();
                p.setColor(QPalette::Base, colorBuscarConFoco_);
                p.setColor(QPalette::Text, Qt::black);
                txtBuscar_->setPalette(p);
            } catch (...) {
            }
        } else if (e->type() == QEvent::FocusOut) {
            QPalette p = txtBuscar_->palette();
            p.setColor(QPalette::Base, Qt::white);
            txtBuscar_->setPalette(p);
        } else if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // An exception must not leave an event handler, since Qt's event loop does not
                // carry it; a search that fails ends here.
                try {
                    BuscarEnGrilla();
                    txtBuscar_->setFocus();
                } catch (...) {
                }
                return true;
            }
        }
    } else if (o == TxtEdit) {
        switch (e->type()) {
        case QEvent::FocusIn: {
            // The cell gives up its highlight while the edit box has the focus, as the box itself
            // now shows the highlight colour and the bold font.
            try {
                MsFlexGrid_->setCellFontBold(false);
                MsFlexGrid_->setCellBackColor(kBlanco);
            } catch (...) {
            }
            QPalette p = TxtEdit->palette();
            p.setColor(QPalette::Base, kCian);
            TxtEdit->setPalette(p);
            QFont f = TxtEdit->font();
            f.setBold(true);
            TxtEdit->setFont(f);
            emit TxtEditGotFocus();
            break;
        }
        case QEvent::FocusOut: {
            QPalette p = TxtEdit->palette();
            p.setColor(QPalette::Base, kBlanco);
            TxtEdit->setPalette(p);
            QFont f = TxtEdit->font();
            f.setBold(false);
            TxtEdit->setFont(f);
            emit TxtEditLostFocus();
            break;
        }
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            qint16 code = codigoVB(k->key());
            qint16 shift = shiftVB(k->modifiers());
            // As with the grid's keys, a listener that sets the code or the character to 0 keeps
            // the key from the edit box.
            emit TxtEditKeyDown(code, shift);
            if (code == 0)
                return true;
            if (!k->text().isEmpty()) {
                qint16 ascii = qint16(k->text().at(0).unicode());
                emit TxtEditKeyPress(ascii);
                if (ascii == 0)
                    return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            emit TxtEditClick();
            break;
        case QEvent::MouseButtonDblClick:
            emit TxtEditDblClick();
            break;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            qint16 b = botonVB(m->buttons());
            qint16 s = shiftVB(m->modifiers());
            // These positions are in pixels, unlike those of the grid's MouseDown, which are in
            // twips.
            float x = float(m->position().x()), y = float(m->position().y());
            emit TxtEditMouseMove(b, s, x, y);
            break;
        }
        default:
            break;
        }
    }
    // Events not held back above go on to their widget through the base class.
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------- reading

QString QzDbGrid::textoPaginas() const { return lblPaginas->text(); }
QString QzDbGrid::textoTotalReg() const { return LblTotalReg->text(); }
QString QzDbGrid::textoEstado() const { return panelOrden_->text(); }

QStringList QzDbGrid::menuBuscar() const
{
    QStringList t;
    for (QAction* a : menuBuscar_->actions())
        t << a->text();
    return t;
}

QStringList QzDbGrid::menuOrden() const
{
    QStringList t;
    for (QAction* a : menuOrden_->actions())
        t << a->text();
    return t;
}

bool QzDbGrid::ordenVisible() const
{
    // Asks for the widgets' own setting, which isVisible would not give: that one is false while
    // the form is not yet shown.
    return !ImgOrdenAsc->isHidden() && !btnOrden_->isHidden();
}

}  // namespace grid

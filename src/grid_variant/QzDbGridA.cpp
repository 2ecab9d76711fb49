/*
 * Extends the base query grid with a tick column, a second toolbar, an action list, row
 * highlighting, typing that starts a search, and a frame for choosing and ordering columns. The
 * constructor adds its widgets to the base class's filter bar and installs two key filters, one on
 * the grid view and one on the application. Each loaded page triggers columnaDeMarcas, which
 * resets the ticks. Clicks on the second toolbar and choices in the action list leave as signals
 * for the host. The column frame loads the current choice as strings, edits it as a list, and
 * hands new strings to aplicarEleccion.
 */
#include "grid_variant/QzDbGridA.h"

#include "forms_support/ModParametrosForm.h"
#include "grid/ModExportarExcel.h"
#include "grid_variant/VistaPrevia.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>

namespace grid_variant {

using grid::contiene;

namespace {

// Rounded to the nearest integer, halves to even.
int redondear(double v)
{
    return int(std::nearbyint(v));
}

const QColor kResaltado(192, 192, 192);
const QColor kBlanco(255, 255, 255);

// Column 0 holds "q" (empty) or "þ" (ticked), the texts hosts read; drawn as a check box.
class DelegadoMarca : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const QString t = i.data().toString();
        // A cell holding neither mark is painted as ordinary text, so the delegate also works when
        // the tick column is not in use.
        if (t != QzDbGridA::Marcada() && t.compare(QzDbGridA::SinMarcar(), Qt::CaseInsensitive) != 0) {
            QStyledItemDelegate::paint(p, o, i);
            return;
        }
        QStyleOptionButton b;
        // The box is a centred square, 4 pixels smaller than the shorter side: a cell of 27 by 24
        // gives a box of 20.
        const int lado = std::min(o.rect.height(), o.rect.width()) - 4;
        b.rect = QRect(o.rect.center().x() - lado / 2, o.rect.center().y() - lado / 2, lado, lado);
        b.state = QStyle::State_Enabled | (t == QzDbGridA::Marcada() ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &b, p);
    }
};

// Sees every key of the application first; hands the control's own to it.
class FiltroTeclas : public QObject {
public:
    // Being a child of the control, the filter is deleted with it and Qt then stops calling it.
    // The callbacks capture the control's pointer and depend on this.
    FiltroTeclas(QzDbGridA* g, std::function<bool(QObject*, QKeyEvent*)> f) : QObject(g), f_(std::move(f)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The type test must come first, as it makes the cast valid. A false result lets the event
        // go on to its target.
        return e->type() == QEvent::KeyPress && f_(o, static_cast<QKeyEvent*>(e));
    }

private:
    std::function<bool(QObject*, QKeyEvent*)> f_;
};

struct BotonBarra {
    const char* titulo;
    const char* clave;
    const char* ayuda;
};
// The first six entries share their index with banderas_ and the two name lists below, so a change
// of order must be made in all of them.
const BotonBarra kToolbar3[] = {{"Nuevo", "NUEVO", "Altas"},
                                {"Mapa", "MAPA", "Ver en Mapa"},
                                {"Mens", "MAIL", "Enviar Email"},
                                {"Guia", "HOJARUTA", "Imprimir Guia de Transporte"},
                                {"Sobre", "SOBRE", "Imprimir Sobre"},
                                {"Config", "Configurar", "Configurar consulta"},
                                {"Salir", "SALIR", "Salir"}};
const char* const kClavesBanderas[] = {"NuevoEnabled", "MapaEnabled", "MailEnabled",
                                       "GuiaEnabled",  "SobreEnabled", "CheckListEnabled"};
// Names announced through propertyChanged, in the order of the stored keys above. The sixth flag
// is stored as CheckListEnabled but announced as ConfigEnabled, so one list cannot replace the
// other.
const char* const kPropiedadesBanderas[] = {"NuevoEnabled", "MapaEnabled", "MailEnabled",
                                            "GuiaEnabled",  "SobreEnabled", "ConfigEnabled"};

}  // namespace

QzDbGridA::QzDbGridA(QWidget* parent) : grid::QzDbGrid(parent)
{
    grid::ConsultaPaginada& c = consultaPropia();
    c.aliasConBlancos = true;
    c.tablaHastaBlanco = true;
    c.convertirNumeros = false;
    c.sufijoFecha = QStringLiteral("_");
    etiquetaPagina_ = EtiquetaPagina();
    ocultarColumnaID_ = true;
    colorBuscarConFoco_ = QColor(255, 255, 0);
    // -1 means that no row is highlighted yet; clicEnCelda tests for it.
    prevRow = -1;

    QFrame* barra = barraFiltros();
    auto* hf = qobject_cast<QHBoxLayout*>(barra->layout());
    // This control's own captions and tooltips for the engine's keys.
    if (auto* b = barra->findChild<QToolButton*>(QStringLiteral("ACTUALIZAR"))) {
        b->setText(QStringLiteral("F9-Act"));
        b->setToolTip(QStringLiteral("Actualizar [F9]"));
    }
    if (auto* b = barra->findChild<QToolButton*>(QStringLiteral("AJUSTACOL"))) {
        b->setText(QStringLiteral("Col"));
        b->setToolTip(QStringLiteral("Ajustar Columnas"));
    }
    cboRegistros()->setToolTip(QStringLiteral("Registros por pagina"));
    btnVistaPrevia_ = new QToolButton(barra);
    btnVistaPrevia_->setText(QStringLiteral("V. Prev."));
    btnVistaPrevia_->setObjectName(QStringLiteral("ViSTAPREVIA"));
    auto* tb3 = new QFrame(barra);
    tb3->setObjectName(QStringLiteral("Toolbar3"));
    auto* h3 = new QHBoxLayout(tb3);
    h3->setContentsMargins(0, 0, 0, 0);
    h3->setSpacing(1);
    for (int i = 0; i < 7; ++i) {
        auto* b = new QToolButton(tb3);
        b->setText(QString::fromUtf8(kToolbar3[i].titulo));
        b->setObjectName(QString::fromUtf8(kToolbar3[i].clave));
        b->setToolTip(QString::fromUtf8(kToolbar3[i].ayuda));
        b->setAutoRaise(true);
        h3->addWidget(b);
        toolbar3_ << b;
        // Each lambda keeps its own copy of the index and reports it plus one: NUEVO is button 1
        // and SALIR is button 7.
        connect(b, &QToolButton::clicked, this, [this, i] { Toolbar3_ButtonClick(i + 1); });
    }
    auto* accion = new QWidget(barra);
    auto* va = new QVBoxLayout(accion);
    va->setContentsMargins(0, 0, 0, 0);
    va->setSpacing(0);
    LblAccion = new QLabel(QStringLiteral("Seleccione y elija una accion"), accion);
    cmbAccion_ = new QComboBox(accion);
    cmbAccion_->setMinimumWidth(180);
    va->addWidget(LblAccion);
    va->addWidget(cmbAccion_);
    if (hf) {
        // Goes right after the Excel button. If that button is not in this layout, indexOf gives
        // -1 and the new one takes the first place.
        hf->insertWidget(hf->indexOf(botonExcel()) + 1, btnVistaPrevia_);
        hf->addWidget(tb3);
        hf->addWidget(accion);
    }
    connect(btnVistaPrevia_, &QToolButton::clicked, this, [this] { Toolbar1_ButtonClick(QStringLiteral("VISTAPREVIA")); });
    // `activated` fires on a user's choice, not when CargarCombo clears and refills the list.
    connect(cmbAccion_, &QComboBox::activated, this, &QzDbGridA::cmbAccion_Click);

    QTableView* v = MsFlexGrid()->vista();
    // A view does not own its column delegates, so this one gets the view as parent to be deleted
    // with it.
    v->setItemDelegateForColumn(0, new DelegadoMarca(v));
    connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, &QzDbGridA::Cabecera_Click);
    // This connection belongs to the present selection model and must be made again if the view is
    // given another model.
    connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit SelChange(); });
    // Letters and digits: installed after the engine's own filter, so seen before it.
    v->installEventFilter(new FiltroTeclas(this, [this](QObject*, QKeyEvent* k) { return teclaDeGrilla(k); }));
    // The signal carries a reference, and the marks have to be in place before the emitter goes
    // on, so the call is direct.
    connect(this, &grid::QzDbGrid::PaginaCargada, this, [this](qint64&) { columnaDeMarcas(); }, Qt::DirectConnection);
    // F9, F3 and Escape reach the control before any of its widgets.
    qApp->installEventFilter(new FiltroTeclas(this, [this](QObject* o, QKeyEvent* k) { return teclaDelControl(o, k); }));
    // The action list is filled last because CargarCombo needs cmbAccion_ to exist.
    construirSelector();
    CargarCombo();
}

// ---------------------------------------------------------------- loading and fitting

void QzDbGridA::LoadQzDBGrid()
{
    // The actions offered depend on the statement, which may have changed since the constructor
    // ran, so the list is rebuilt before each load.
    CargarCombo();
    grid::QzDbGrid::LoadQzDBGrid();
}

void QzDbGridA::CargarCombo()
{
    // Refilling the list also drops whatever was typed in the search box.
    txtBuscar()->setText(Placeholder());
    cmbAccion_->clear();
    cmbAccion_->addItems({QString(), QStringLiteral("Ver Mapa"), QStringLiteral("Enviar Mensaje")});
    // The first match decides: a statement that contains both words gets the CLIENTE actions, and
    // one with neither keeps just the common entries.
    if (contiene(sql(), QStringLiteral("CLIENTE")))
        cmbAccion_->addItems({QStringLiteral("Imprimir Guia Transporte"), QStringLiteral("Imprimir Sobre"),
                              QStringLiteral("Asignar Vendedor"), QStringLiteral("Asignar Zona"),
                              QStringLiteral("Aumentar Valores de Facturacion automatica")});
    else if (contiene(sql(), QStringLiteral("PROVEEDOR")))
        cmbAccion_->addItems({QStringLiteral("Asignar Retencion Ganancias"),
                              QStringLiteral("Asignar Retencion Ingresos Brutos"),
                              QStringLiteral("Asignar Retencion Ingresos SUSS"), QStringLiteral("Asignar Motivo De Compra"),
                              QStringLiteral("Asignar Categoria"), QStringLiteral("Asignar Clasificacion"),
                              QStringLiteral("Asignar Imputacion")});
}

// Runs after every page load, so ticks do not survive a change of page or a refresh. A grid with
// no data row is left alone.
void QzDbGridA::columnaDeMarcas()
{
    grid::MsFlexGrid& g = *MsFlexGrid();
    if (!pCheckList || g.Rows() < 2)
        return;
    g.setColWidth(0, 400);
    QHeaderView* filas = g.vista()->verticalHeader();
    // 400 twips turned into pixels, at least 1: at 15 twips per pixel, 26.67 rounds to 27.
    const int alto = std::max(1, int(std::lround(400 / forms::TwipsPorPixel(this))));
    filas->setMinimumSectionSize(alto);
    // Rows may grow to fit the box, but a larger default height is kept.
    filas->setDefaultSectionSize(std::max(alto, filas->defaultSectionSize()));
    // Starts at row 0 on purpose, so the header gets the mark text as well.
    for (int r = 0; r < g.Rows(); ++r)
        g.setTextMatrix(r, 0, SinMarcar());
    // The header keeps its "q" for hosts and shows the empty box it stands for.
    g.modelo()->setHeaderData(0, Qt::Horizontal, Qt::Unchecked, Qt::CheckStateRole);
}

// Widens visible columns by the percentage of the width that is still free. Widths of 1000 and
// 3000 in 5000 leave 20 percent free and become 1200 and 3600, so some room remains. Zero or
// negative widths mark columns that are passed through unchanged.
QList<int> QzDbGridA::AnchosEstirados(const QList<int>& anchos, double ancho)
{
    double total = 0;
    for (int w : anchos)
        if (w > 0)
            total += w;
    // Columns that already fill the width, or have no visible width at all, come back as they
    // were; the test also keeps the division below away from an `ancho` of zero.
    if (!(ancho > total && total > 0))
        return anchos;
    const float libre = float(100.0 - total * 100.0 / ancho);
    QList<int> r;
    r.reserve(anchos.size());
    for (int w : anchos)
        r << (w > 0 ? redondear(double(libre) * w / 100.0 + w) : w);
    return r;
}

void QzDbGridA::AjustarGrid()
{
    grid::MsFlexGrid& g = *MsFlexGrid();
    QList<int> anchos;
    for (int c = 0; c < g.Cols(); ++c)
        anchos << g.ColWidth(c);
    // The viewport is measured in pixels and column widths in twips, so the two are brought to
    // twips before they are compared.
    const double ancho = g.vista()->viewport()->width() * forms::TwipsPorPixel(this);
    const QList<int> nuevos = AnchosEstirados(anchos, ancho);
    // Columns whose width did not change are not written again.
    for (int c = 0; c < nuevos.size(); ++c)
        if (nuevos[c] != anchos[c])
            g.setColWidth(c, nuevos[c]);
}

void QzDbGridA::AjustarColumnas()
{
    // The base fitting runs first, since the stretch starts from the widths it leaves.
    grid::QzDbGrid::AjustarColumnas();
    AjustarGrid();
}

// Searches the header row without regard to case or outer blanks. Column 0 is the tick column and
// is not searched, which leaves 0 free to mean "not found".
qint16 QzDbGridA::queCol(const QString& nombre) const
{
    const grid::MsFlexGrid& g = *MsFlexGrid();
    for (int i = 1; i < g.Cols(); ++i)
        if (g.TextMatrix(0, i).trimmed().compare(nombre, Qt::CaseInsensitive) == 0)
            return qint16(i);
    return 0;
}

// ---------------------------------------------------------------- toolbars and actions

void QzDbGridA::Toolbar1_ButtonClick(const QString& clave)
{
    if (clave.compare(QStringLiteral("Excel"), Qt::CaseInsensitive) == 0) {
        // The page as shown; a text column stays text (a code 0001 is no number 1).
        QList<int> textos;
        const grid::MsFlexGrid& g = *MsFlexGrid();
        for (int c = 1; c < g.Cols(); ++c) {
            // The date suffix is taken off the caption first, so that the type is looked up under
            // the field's own name.
            switch (consulta().TipoCampo(consulta().SinSufijoFecha(g.TextMatrix(0, c)))) {
            case 8: case 129: case 130: case 200: case 201: case 202: case 203:
                textos << c;
                break;
            default:
                break;
            }
        }
        const QString libro = grid::ElegirLibroExportacion();
        // An empty workbook name ends the click without an export.
        if (!libro.isEmpty())
            grid::ExportarGrillaExcel(g, true, QString(), QString(), -1, -1, -1, textos, libro);
        return;
    }
    if (clave.compare(QStringLiteral("VISTAPREVIA"), Qt::CaseInsensitive) == 0) {
        VistaPreviaGrid(*MsFlexGrid());
        return;
    }
    // Keys not handled here, such as ACTUALIZAR sent by F9, are left to the base toolbar.
    grid::QzDbGrid::Toolbar1_ButtonClick(clave);
}

void QzDbGridA::Toolbar3_ButtonClick(int boton)
{
    // Nothing is emitted when botonAccion gives no button for the number, which counts from 1.
    if (QToolButton* b = botonAccion(boton))
        emit BotonAccion(b);
}

void QzDbGridA::cmbAccion_Click(int indice)
{
    // The first entry is blank, and choosing it emits the signal with an empty text, which
    // receivers must expect.
    QString t = cmbAccion_->itemText(indice).trimmed();
    emit AccionSeleccionada(t);
}

// Reading a flag also applies it: the button is shown or hidden to match the stored value. `i`
// runs from 0 to 5.
bool QzDbGridA::bandera(int i)
{
    toolbar3_[i]->setVisible(banderas_[i]);
    return banderas_[i];
}

void QzDbGridA::setBandera(int i, bool v)
{
    // Stored before the signal goes out, so a listener that reads the flag back gets the new
    // value.
    banderas_[i] = v;
    emit propertyChanged(QString::fromLatin1(kPropiedadesBanderas[i]));
    toolbar3_[i]->setVisible(v);
}

void QzDbGridA::LeerPropiedades(const QVariantMap& bolsa)
{
    grid::QzDbGrid::LeerPropiedades(bolsa);
    // A key absent from the bag counts as true. Just the stored values change here; the buttons
    // follow when bandera or setBandera runs.
    for (int i = 0; i < 6; ++i)
        banderas_[i] = bolsa.value(QString::fromLatin1(kClavesBanderas[i]), true).toBool();
}

QVariantMap QzDbGridA::GuardarPropiedades() const
{
    // The flags go under the keys they are read from, so a saved control keeps them.
    QVariantMap b = grid::QzDbGrid::GuardarPropiedades();
    for (int i = 0; i < 6; ++i)
        b.insert(QString::fromLatin1(kClavesBanderas[i]), banderas_[i]);
    return b;
}

// ---------------------------------------------------------------- the grid's clicks and keys

void QzDbGridA::PintarFila(int fila)
{
    grid::MsFlexGrid& g = *MsFlexGrid();
    // Row 0 is the header. The upper bound matters for DespintarFila too, as prevRow may point
    // past the end once a shorter page is loaded.
    if (fila < 1 || fila >= g.Rows())
        return;
    // Begins at column 1, so the tick cell keeps its own background.
    for (int c = 1; c < g.Cols(); ++c)
        g.pintar(fila, c, kResaltado);
}

void QzDbGridA::DespintarFila(int fila)
{
    grid::MsFlexGrid& g = *MsFlexGrid();
    if (fila < 1 || fila >= g.Rows())
        return;
    for (int c = 1; c < g.Cols(); ++c)
        g.pintar(fila, c, kBlanco);
}

void QzDbGridA::alternar(int fila)
{
    grid::MsFlexGrid& g = *MsFlexGrid();
    if (fila < 1 || fila >= g.Rows())
        return;
    // Whatever is not the unticked mark becomes unticked, so only a cell with "q" or "Q" turns
    // into a ticked one.
    g.setTextMatrix(fila, 0,
                    g.TextMatrix(fila, 0).compare(SinMarcar(), Qt::CaseInsensitive) == 0 ? Marcada() : SinMarcar());
}

void QzDbGridA::clicEnCelda()
{
    grid::MsFlexGrid& g = *MsFlexGrid();
    const int r = g.Row();
    if (r < 1)
        return;
    // The old row is cleared before the new one is painted. In the other order, a second click on
    // the same row would remove its highlight.
    if (prevRow != -1)
        DespintarFila(prevRow);
    PintarFila(r);
    prevRow = r;
    // A tick changes on clicks in column 0 only; clicks elsewhere in the row just move the
    // highlight.
    if (pCheckList && g.Col() == 0)
        alternar(r);
}

void QzDbGridA::Cabecera_Click(int columna)
{
    grid::MsFlexGrid& g = *MsFlexGrid();
    // A grid of one data row has no header click (its header would select that row only).
    if (g.Rows() - 1 != 1) {
        if (columna == 0 && pCheckList) {
            // Each row is inverted by itself, so a mix of ticked and unticked rows stays mixed.
            for (int r = 1; r < g.Rows(); ++r)
                alternar(r);
        } else if (columna > 0 && !OcultarOrdenar()) {
            const qint16 s = OrdenSent();
            if (s != 3) {
                // Successive clicks step the order through 0, 1, 2 and back to 0. The value 3 is
                // left untouched, and then the header click does not reload.
                setOrdenSent(s == 0 ? 1 : s == 1 ? 2 : 0);
                g.setCol(columna);
                CargarGrid();
            }
        }
    }
    emit Click();
}

void QzDbGridA::teclaPropia(qint16& KeyCode, qint16& Shift)
{
    // A letter or digit typed on the grid replaces the search text and moves the focus there, so
    // the following characters go into the box. Keypad digits arrive as 96 to 105 and fall outside
    // both ranges.
    if ((KeyCode >= 65 && KeyCode <= 90) || (KeyCode >= 48 && KeyCode <= 57)) {
        QLineEdit* t = txtBuscar();
        t->setText(QString(QChar(KeyCode)));
        t->setCursorPosition(t->text().trimmed().size());
        t->setFocus();
        QPalette p = t->palette();
        p.setColor(QPalette::Base, grid::ColorVB(0xFFFF));
        t->setPalette(p);
    } else if (KeyCode == 32 && pCheckList) {
        // alternar checks the row, so a space with no data row current does nothing.
        alternar(MsFlexGrid()->Row());
    }
}

bool QzDbGridA::propia(QObject* o) const
{
    auto* w = qobject_cast<QWidget*>(o);
    // isAncestorOf stops at window boundaries, so keys in a separate popup, such as an open combo
    // list, are not taken. Objects that are not widgets fail the cast; this matters because the
    // application filter sees them too.
    return w && (w == this || isAncestorOf(w));
}

bool QzDbGridA::teclaDeGrilla(QKeyEvent* e)
{
    const int t = e->key();
    const bool letra = t >= Qt::Key_A && t <= Qt::Key_Z;
    const bool digito = t >= Qt::Key_0 && t <= Qt::Key_9;
    // Other keys, space and arrows among them, go on to the filters installed earlier and then to
    // the view.
    if (!letra && !digito)
        return false;
    qint16 KeyCode = qint16(t);
    // Keypad 5 becomes 101, while 5 on the main row stays 53.
    if (digito && e->modifiers().testFlag(Qt::KeypadModifier))
        KeyCode = qint16(96 + t - Qt::Key_0);  // the keypad's own codes: no search
    const Qt::KeyboardModifiers m = e->modifiers();
    // The modifiers are packed as bits: Shift 1, Control 2, Alt 4, so Control with Shift gives 3.
    qint16 Shift = qint16((m.testFlag(Qt::ShiftModifier) ? 1 : 0) | (m.testFlag(Qt::ControlModifier) ? 2 : 0)
                          | (m.testFlag(Qt::AltModifier) ? 4 : 0));
    // KeyCode and Shift are passed as variables because the handler may change them; a KeyCode set
    // to 0 cancels the KeyPress below.
    const bool cargo = MSFlexGrid1_KeyDown(KeyCode, Shift);
    // Control characters are left out: Ctrl+A carries a text below 32 and raises no KeyPress.
    if (KeyCode != 0 && !cargo && !e->text().isEmpty() && e->text().at(0).unicode() >= 32) {
        qint16 KeyAscii = qint16(e->text().at(0).unicode());
        emit KeyPress(KeyAscii);
    }
    // The grid does not search its own rows by the letter.
    return true;
}

bool QzDbGridA::teclaDelControl(QObject* o, QKeyEvent* e)
{
    // The filter sits on the whole application, so keys meant for other widgets have to pass, as
    // do keys while the control is disabled.
    if (!propia(o) || !isEnabled())
        return false;
    switch (e->key()) {
    case Qt::Key_F9:
        Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        return true;
    case Qt::Key_F3:
        // 1 is the number the NUEVO button itself sends, so F3 and a click take the same path.
        Toolbar3_ButtonClick(1);
        return true;
    case Qt::Key_Escape:
        emit SalidaPedida();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- layout

QzDbGridA::Disposicion QzDbGridA::Redimensionar(Disposicion d)
{
    // The grid gets the height the three bars leave: 6000 less 500, 400 and 300 is 4800. If the
    // bars need more than there is, the previous height stays.
    const int alto = d.alto - (d.altoFiltros + d.altoComandos + d.altoEstado);
    if (alto >= 0)
        d.altoGrilla = alto;
    // The same rule for the width, with 100 held back: 10000 gives 9900, and a control narrower
    // than 100 keeps the earlier grid width.
    const int ancho = d.ancho - 100;
    if (ancho >= 0)
        d.anchoGrilla = ancho;
    // Uses the height settled above, so it must follow it. A grid at 500 with a height of 4800
    // puts the command bar at 5350.
    d.arribaComandos = d.altoGrilla + d.arribaGrilla + 50;
    d.anchoComandos = d.anchoGrilla;
    d.arribaPbar = d.arribaEstado + 60;
    // With a width of 10000 and a bar of 2000 the bar starts at 7900, and the cancel button then
    // at 5800.
    d.izquierdaPbar = d.ancho - d.anchoPbar - 100;
    d.arribaCancel = d.arribaPbar;
    // A whole bar's width and 100 to the left of the bar, not the button's own width.
    d.izquierdaCancel = d.izquierdaPbar - (d.anchoPbar + 100);
    return d;
}

// ---------------------------------------------------------------- the column chooser frame

namespace {

QString SinCorchetes(QString t)
{
    t.remove(QLatin1Char('['));
    t.remove(QLatin1Char(']'));
    return t.trimmed();
}

// Everything up to the first `sep`, and what follows it; the whole text when it lacks one.
QString Tomar(QString& texto, QChar sep)
{
    const qsizetype i = texto.indexOf(sep);
    const QString parte = i < 0 ? texto : texto.left(i);
    // The text is shortened in place, so repeated calls walk through the list: "0|2|" gives "0",
    // then "2", and is then empty.
    texto = i < 0 ? QString() : texto.mid(i + 1);
    return parte;
}

}  // namespace

void QzDbGridA::construirSelector()
{
    const double tpp = forms::TwipsPorPixel(this);
    // Positions and sizes in this method are given in twips. At 15 twips per pixel, 300 becomes 20
    // pixels.
    auto px = [tpp](int twips) { return int(std::lround(twips / tpp)); };
    auto lugar = [&](QWidget* w, int x, int y, int ancho, int alto) { w->setGeometry(px(x), px(y), px(ancho), px(alto)); };

    FrmSelCol = new QFrame(this);
    FrmSelCol->setObjectName(QStringLiteral("FrmSelCol"));
    FrmSelCol->setFrameShape(QFrame::Box);
    FrmSelCol->setAutoFillBackground(true);
    lugar(FrmSelCol, 960, 720, 5415, 4935);

    LblSelCol = new QLabel(QStringLiteral("Seleccionar Columnas"), FrmSelCol);
    LblSelCol->setObjectName(QStringLiteral("LblSelCol"));
    LblSelCol->setAlignment(Qt::AlignCenter);
    QFont f = LblSelCol->font();
    f.setItalic(true);
    LblSelCol->setFont(f);
    lugar(LblSelCol, 120, 240, 4680, 390);

    LstCampos = new QListWidget(FrmSelCol);
    LstCampos->setObjectName(QStringLiteral("LstCampos"));
    LstCampos->setSelectionMode(QAbstractItemView::SingleSelection);
    lugar(LstCampos, 120, 750, 4710, 3435);

    // Builds one arrow and the outline shown while it is pressed. The two pointers are taken by
    // reference, so the helper fills the members themselves.
    auto flecha = [&](QToolButton*& b, QFrame*& forma, Qt::ArrowType tipo, const char* nombre, int y) {
        forma = new QFrame(FrmSelCol);
        forma->setFrameShape(QFrame::Box);
        // Hidden explicitly, because otherwise it would appear along with the frame.
        forma->hide();
        lugar(forma, 4920, y, 300, 300);
        b = new QToolButton(FrmSelCol);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setArrowType(tipo);
        b->setAutoRaise(true);
        // Held down, it moves again every 100 ms; released over it, once more.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(100);
        b->setAutoRepeatInterval(100);
        lugar(b, 4920, y, 300, 300);
        QFrame* sombra = forma;
        connect(b, &QToolButton::pressed, sombra, &QWidget::show);
        connect(b, &QToolButton::released, sombra, &QWidget::hide);
    };
    flecha(ImgSubir, shpSubir, Qt::UpArrow, "ImgSubir", 1800);
    flecha(ImgBajar, shpBajar, Qt::DownArrow, "ImgBajar", 2280);

    cmdTodos_ = new QPushButton(QStringLiteral("&Todas"), FrmSelCol);
    cmdTodos_->setObjectName(QStringLiteral("cmdTodos"));
    lugar(cmdTodos_, 240, 4320, 1200, 315);
    cmdAplicar_ = new QPushButton(QStringLiteral("&Aplicar Selecc\u00f3n"), FrmSelCol);
    cmdAplicar_->setObjectName(QStringLiteral("cmdAplicar"));
    lugar(cmdAplicar_, 1680, 4320, 1710, 315);
    CmdCancelarSel = new QPushButton(QStringLiteral("&Cancelar"), FrmSelCol);
    CmdCancelarSel->setObjectName(QStringLiteral("CmdCancelarSel"));
    lugar(CmdCancelarSel, 3600, 4320, 1200, 315);
    FrmSelCol->hide();

    connect(ImgSubir, &QToolButton::clicked, this, &QzDbGridA::ImgSubir_Click);
    connect(ImgBajar, &QToolButton::clicked, this, &QzDbGridA::ImgBajar_Click);
    connect(cmdTodos_, &QPushButton::clicked, this, &QzDbGridA::cmdTodos_Click);
    connect(cmdAplicar_, &QPushButton::clicked, this, &QzDbGridA::cmdAplicar_Click);
    connect(CmdCancelarSel, &QPushButton::clicked, this, &QzDbGridA::CmdCancelarSel_Click);
}

void QzDbGridA::cmdColumnas_Click()
{
    try {
        // The three strings must be filled before CargarCamposSel, which builds the list from them
        // and uses up gCampos.
        gCampos = camposAElegir();
        gOrdinalSel = OrdinalSel();
        gCamposSel = CamposElegidos();
        FrmSelCol->show();
        FrmSelCol->raise();
        CargarCamposSel();
    } catch (...) {
    }
}

void QzDbGridA::CargarCamposSel()
{
    Cancelar = false;
    LstCampos->clear();
    auto agregar = [&](int donde, const QString& texto, bool marcado) {
        auto* it = new QListWidgetItem(texto);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
        LstCampos->insertItem(donde, it);
    };
    // The chosen columns first, ticked and in their order: one per ordinal.
    QString o = gOrdinalSel, s = gCamposSel;
    QStringList puestas;
    // With ordinals "0|2|" and names "[A], [C], [ID]", two passes place A and C and leave "[ID]"
    // in `s`. With "*" there is no comma, so no column is placed and the list below comes out
    // unticked.
    if (!s.trimmed().isEmpty()) {
        for (int k = 0; !o.trimmed().isEmpty() && s.contains(QLatin1Char(',')); ++k) {
            puestas << SinCorchetes(Tomar(s, QLatin1Char(',')));
            agregar(k, puestas.last(), true);
            Tomar(o, QLatin1Char('|'));
        }
    }
    // Then the others in the statement's order. A column of the last choice that got no
    // place above (the choice of none lists them all) is offered too, not dropped.
    while (!gCampos.trimmed().isEmpty()) {
        const QString e = Tomar(gCampos, QLatin1Char('|'));
        // An entry equal to what is left in `s` is added even if its name is already placed. In
        // the example that is the key, which has to end up last to be the one removed below.
        if (e.trimmed() == s.trimmed() || !puestas.contains(SinCorchetes(e), Qt::CaseInsensitive))
            agregar(LstCampos->count(), SinCorchetes(e), false);
    }
    gCampos.clear();
    // The last entry is the key column: handed over last, it is PrimaryKey itself, which
    // is therefore left as it is.
    if (LstCampos->count() > 0)
        delete LstCampos->takeItem(LstCampos->count() - 1);
    // A current row is needed for the arrows, which do nothing without one.
    if (LstCampos->count() > 0)
        LstCampos->setCurrentRow(0);
}

void QzDbGridA::cmdAplicar_Click()
{
    Cancelar = false;
    gCamposSel.clear();
    gOrdinalSel.clear();
    gCamposOrden.clear();
    // Ticked entries go into the selection and its ordinals, and the order string takes the ticked
    // and unticked alike. With A and C ticked among A, B, C and key ID, the results are "[A], [C],
    // [ID]", "0|2|" and "[A], [B], [C], [ID]".
    for (int i = 0; i < LstCampos->count(); ++i) {
        const QString t = LstCampos->item(i)->text();
        if (LstCampos->item(i)->checkState() == Qt::Checked) {
            gCamposSel += (gCamposSel.isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + t + QLatin1Char(']');
            gOrdinalSel += (gOrdinalSel.isEmpty() ? QString() : QStringLiteral("|")) + QString::number(i);
        }
        gCamposOrden += (gCamposOrden.isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + t + QLatin1Char(']');
    }
    const QString k = PrimaryKey().isEmpty() ? QStringLiteral("ID") : PrimaryKey();
    // The key joins a choice that has columns; an empty one must stay empty here to become "*"
    // below.
    if (!gCamposSel.trimmed().isEmpty())
        gCamposSel += QStringLiteral(", [") + k + QLatin1Char(']');
    gCamposOrden += (gCamposOrden.isEmpty() ? QStringLiteral("[") : QStringLiteral(", [")) + k + QLatin1Char(']');
    if (!gOrdinalSel.isEmpty())
        gOrdinalSel += QLatin1Char('|');
    // Nothing ticked means all columns, with no ordinals.
    if (gCamposSel.isEmpty())
        gCamposSel = QStringLiteral("*");
    // A choice that cannot be probed keeps the previous one, and the frame stays open.
    if (aplicarEleccion(gCamposSel, gOrdinalSel, gCamposOrden, true))
        FrmSelCol->hide();
}

void QzDbGridA::cmdTodos_Click()
{
    for (int i = 0; i < LstCampos->count(); ++i)
        LstCampos->item(i)->setCheckState(Qt::Checked);
    // Goes through the normal apply, so the order set with the arrows is kept and the frame closes
    // under the same condition.
    cmdAplicar_Click();
}

void QzDbGridA::ImgSubir_Click()
{
    const int p = LstCampos->currentRow();
    // Covers both the first row and -1, which means no current row.
    if (p <= 0)
        return;
    // The entry moves with its tick.
    LstCampos->insertItem(p - 1, LstCampos->takeItem(p));
    // The moved entry becomes current again, so that a held arrow goes on moving the same one.
    LstCampos->setCurrentRow(p - 1);
}

void QzDbGridA::ImgBajar_Click()
{
    const int p = LstCampos->currentRow();
    if (p < 0 || p >= LstCampos->count() - 1)
        return;
    // The entry is taken out before it is put back, so p + 1 counts in the shortened list: moving
    // A down in A, B, C gives B, A, C.
    LstCampos->insertItem(p + 1, LstCampos->takeItem(p));
    LstCampos->setCurrentRow(p + 1);
}

void QzDbGridA::CmdCancelarSel_Click()
{
    // Hiding is enough to discard the edits, because cmdColumnas_Click fetches the choice and
    // rebuilds the list at the next opening.
    FrmSelCol->hide();
}

}  // namespace grid_variant

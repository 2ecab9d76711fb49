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
#include <QPainter>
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
        if (t != QzDbGridA::Marcada() && t.compare(QzDbGridA::SinMarcar(), Qt::CaseInsensitive) != 0) {
            QStyledItemDelegate::paint(p, o, i);
            return;
        }
        QStyleOptionButton b;
        const int lado = std::min(o.rect.height(), o.rect.width()) - 4;
        b.rect = QRect(o.rect.center().x() - lado / 2, o.rect.center().y() - lado / 2, lado, lado);
        b.state = QStyle::State_Enabled | (t == QzDbGridA::Marcada() ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawControl(QStyle::CE_CheckBox, &b, p);
    }
};

// Sees every key of the application first; hands the control's own to it.
class FiltroTeclas : public QObject {
public:
    FiltroTeclas(QzDbGridA* g, std::function<bool(QObject*, QKeyEvent*)> f) : QObject(g), f_(std::move(f)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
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
const BotonBarra kToolbar3[] = {{"Nuevo", "NUEVO", "Altas"},
                                {"Mapa", "MAPA", "Ver en Mapa"},
                                {"Mens", "MAIL", "Enviar Email"},
                                {"Guia", "HOJARUTA", "Imprimir Guia de Transporte"},
                                {"Sobre", "SOBRE", "Imprimir Sobre"},
                                {"Config", "Configurar", "Configurar consulta"},
                                {"Salir", "SALIR", "Salir"}};
const char* const kClavesBanderas[] = {"NuevoEnabled", "MapaEnabled", "MailEnabled",
                                       "GuiaEnabled",  "SobreEnabled", "CheckListEnabled"};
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
    prevRow = -1;

    QFrame* barra = barraFiltros();
    auto* hf = qobject_cast<QHBoxLayout*>(barra->layout());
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
        hf->insertWidget(hf->indexOf(botonExcel()) + 1, btnVistaPrevia_);
        hf->addWidget(tb3);
        hf->addWidget(accion);
    }
    connect(btnVistaPrevia_, &QToolButton::clicked, this, [this] { Toolbar1_ButtonClick(QStringLiteral("VISTAPREVIA")); });
    connect(cmbAccion_, &QComboBox::activated, this, &QzDbGridA::cmbAccion_Click);

    QTableView* v = MsFlexGrid()->vista();
    v->setItemDelegateForColumn(0, new DelegadoMarca(v));
    connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, &QzDbGridA::Cabecera_Click);
    connect(this, &grid::QzDbGrid::PaginaCargada, this, [this](qint64&) { columnaDeMarcas(); }, Qt::DirectConnection);
    // F9, F3 and Escape reach the control before any of its widgets.
    qApp->installEventFilter(new FiltroTeclas(this, [this](QObject* o, QKeyEvent* k) { return teclaDelControl(o, k); }));
    CargarCombo();
}

// ---------------------------------------------------------------- loading and fitting

void QzDbGridA::LoadQzDBGrid()
{
    CargarCombo();
    grid::QzDbGrid::LoadQzDBGrid();
}

void QzDbGridA::CargarCombo()
{
    txtBuscar()->setText(Placeholder());
    cmbAccion_->clear();
    cmbAccion_->addItems({QString(), QStringLiteral("Ver Mapa"), QStringLiteral("Enviar Mensaje")});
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

void QzDbGridA::columnaDeMarcas()
{
    grid::MsFlexGrid& g = *MsFlexGrid();
    if (!pCheckList || g.Rows() < 2)
        return;
    g.setColWidth(0, 400);
    for (int r = 0; r < g.Rows(); ++r)
        g.setTextMatrix(r, 0, SinMarcar());
}

QList<int> QzDbGridA::AnchosEstirados(const QList<int>& anchos, double ancho)
{
    double total = 0;
    for (int w : anchos)
        if (w > 0)
            total += w;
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
    const double ancho = g.vista()->viewport()->width() * forms::TwipsPorPixel(this);
    const QList<int> nuevos = AnchosEstirados(anchos, ancho);
    for (int c = 0; c < nuevos.size(); ++c)
        if (nuevos[c] != anchos[c])
            g.setColWidth(c, nuevos[c]);
}

void QzDbGridA::AjustarColumnas()
{
    grid::QzDbGrid::AjustarColumnas();
    AjustarGrid();
}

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
        // The page as shown.
        grid::ExportarGrillaExcel(*MsFlexGrid(), true, QString(), QString(), -1, -1, -1);
        return;
    }
    if (clave.compare(QStringLiteral("VISTAPREVIA"), Qt::CaseInsensitive) == 0) {
        VistaPreviaGrid(*MsFlexGrid());
        return;
    }
    grid::QzDbGrid::Toolbar1_ButtonClick(clave);
}

void QzDbGridA::Toolbar3_ButtonClick(int boton)
{
    if (QToolButton* b = botonAccion(boton))
        emit BotonAccion(b);
}

void QzDbGridA::cmbAccion_Click(int indice)
{
    QString t = cmbAccion_->itemText(indice).trimmed();
    emit AccionSeleccionada(t);
}

bool QzDbGridA::bandera(int i)
{
    toolbar3_[i]->setVisible(banderas_[i]);
    return banderas_[i];
}

void QzDbGridA::setBandera(int i, bool v)
{
    banderas_[i] = v;
    emit propertyChanged(QString::fromLatin1(kPropiedadesBanderas[i]));
    toolbar3_[i]->setVisible(v);
}

void QzDbGridA::LeerPropiedades(const QVariantMap& bolsa)
{
    grid::QzDbGrid::LeerPropiedades(bolsa);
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
    if (fila < 1 || fila >= g.Rows())
        return;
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
    g.setTextMatrix(fila, 0,
                    g.TextMatrix(fila, 0).compare(SinMarcar(), Qt::CaseInsensitive) == 0 ? Marcada() : SinMarcar());
}

void QzDbGridA::clicEnCelda()
{
    grid::MsFlexGrid& g = *MsFlexGrid();
    const int r = g.Row();
    if (r < 1)
        return;
    if (prevRow != -1)
        DespintarFila(prevRow);
    PintarFila(r);
    prevRow = r;
    if (pCheckList && g.Col() == 0)
        alternar(r);
}

void QzDbGridA::Cabecera_Click(int columna)
{
    grid::MsFlexGrid& g = *MsFlexGrid();
    // A grid of one data row has no header click (its header would select that row only).
    if (g.Rows() - 1 != 1) {
        if (columna == 0 && pCheckList) {
            for (int r = 1; r < g.Rows(); ++r)
                alternar(r);
        } else if (columna > 0 && !OcultarOrdenar()) {
            const qint16 s = OrdenSent();
            if (s != 3) {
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
    if ((KeyCode >= 65 && KeyCode <= 90) || (KeyCode >= 48 && KeyCode <= 57)) {
        QLineEdit* t = txtBuscar();
        t->setText(QString(QChar(KeyCode)));
        t->setCursorPosition(t->text().trimmed().size());
        t->setFocus();
        QPalette p = t->palette();
        p.setColor(QPalette::Base, grid::ColorVB(0xFFFF));
        t->setPalette(p);
        KeyCode = 0;  // the letter is the search box's now
    } else if (KeyCode == 32 && pCheckList) {
        alternar(MsFlexGrid()->Row());
    }
}

bool QzDbGridA::propia(QObject* o) const
{
    auto* w = qobject_cast<QWidget*>(o);
    return w && (w == this || isAncestorOf(w));
}

bool QzDbGridA::teclaDelControl(QObject* o, QKeyEvent* e)
{
    if (!propia(o) || !isEnabled())
        return false;
    switch (e->key()) {
    case Qt::Key_F9:
        Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        return true;
    case Qt::Key_F3:
        Toolbar3_ButtonClick(1);
        return true;
    case Qt::Key_Escape:
        emit SalidaPedida();
        return true;
    default:
        return false;
    }
}

}  // namespace grid_variant

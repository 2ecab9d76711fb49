/*
 * Shows a frameless modal dialog in which the user ticks and reorders grid columns, and hands the
 * result back as delimited strings. ElegirCampos is the way in: it uses a ready answer from the
 * platform UI when there is one, else fills a FrmCampos, calls Cargar before exec and copies the
 * results out. The list widget holds the working state between Cargar, which parses the strings
 * into rows, and CmdAplica_Click, which builds them again from the rows. The key column stays out
 * of the list, in clave_. Cancelar, not the result of exec, tells whether the outputs count.
 */
#include "grid/FrmCampos.h"

#include "forms_support/ModEstilos.h"
#include "platform/ui/UserInteraction.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace grid {

namespace {

// Twips to pixels at 96 dpi.
int px(int twips)
{
    // 1440 twips to the inch over 96 pixels gives 15, so px(3645) is 243; the division drops any
    // fraction.
    return twips / 15;
}

// Removes every bracket, not just an outer pair, and then the outer blanks: " [A]" becomes "A".
// CmdAplica_Click puts the brackets back.
QString SinCorchetes(QString t)
{
    t.remove(QLatin1Char('['));
    t.remove(QLatin1Char(']'));
    return t.trimmed();
}

}  // namespace

FrmCampos::FrmCampos(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("FrmCampos"));
    setWindowTitle(QStringLiteral("Seleccionar Columnas"));
    setModal(true);
    setFixedSize(px(3645), px(3180));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(px(120), px(60), px(120), px(90));
    raiz->setSpacing(4);
    auto* arriba = new QHBoxLayout;
    auto* textos = new QVBoxLayout;
    Label1 = new QLabel(QStringLiteral("Seleccionar Columnas"), this);
    QFont f1 = Label1->font();
    f1.setItalic(true);
    f1.setBold(true);
    Label1->setFont(f1);
    Label2 = new QLabel(QStringLiteral("Control o Mayúscula para selección Múltiple"), this);
    QFont f2 = Label2->font();
    f2.setPointSizeF(f2.pointSizeF() * 0.85);
    Label2->setFont(f2);
    textos->addWidget(Label1);
    arriba->addLayout(textos, 1);
    Shape1 = new QFrame(this);
    Shape1->setFrameShape(QFrame::Box);
    auto* cierre = new QVBoxLayout(Shape1);
    cierre->setContentsMargins(1, 1, 1, 1);
    ImgCancelar = new QToolButton(Shape1);
    ImgCancelar->setText(QStringLiteral("\u2715"));
    ImgCancelar->setToolTip(QStringLiteral("Cerrar"));
    ImgCancelar->setAutoRaise(true);
    cierre->addWidget(ImgCancelar);
    // The border exists from the start, only transparent, so the highlight in eventFilter changes
    // colours without changing its width.
    Shape1->setStyleSheet(QStringLiteral("QFrame { border: 1px solid transparent; }"));
    arriba->addWidget(Shape1, 0, Qt::AlignTop);
    raiz->addLayout(arriba);
    // The hint takes the whole width, wrapping rather than being cut.
    Label2->setWordWrap(true);
    raiz->addWidget(Label2);

    LstLista = new QListWidget(this);
    LstLista->setSelectionMode(QAbstractItemView::SingleSelection);
    raiz->addWidget(LstLista, 1);

    auto* abajo = new QHBoxLayout;
    ImgSube = new QToolButton(this);
    ImgSube->setArrowType(Qt::UpArrow);
    ImgSube->setToolTip(QStringLiteral("Subir"));
    ImgBaja = new QToolButton(this);
    ImgBaja->setArrowType(Qt::DownArrow);
    ImgBaja->setToolTip(QStringLiteral("Bajar"));
    CmdAll = new QPushButton(QStringLiteral("Todos"), this);
    CmdAplica = new QPushButton(QStringLiteral("Aplicar"), this);
    CmdAplica->setDefault(true);
    abajo->addWidget(ImgSube);
    abajo->addWidget(ImgBaja);
    abajo->addStretch(1);
    abajo->addWidget(CmdAll);
    abajo->addWidget(CmdAplica);
    raiz->addLayout(abajo);

    connect(ImgSube, &QToolButton::clicked, this, &FrmCampos::ImgSube_Click);
    connect(ImgBaja, &QToolButton::clicked, this, &FrmCampos::ImgBaja_Click);
    connect(CmdAll, &QPushButton::clicked, this, &FrmCampos::CmdAll_Click);
    connect(CmdAplica, &QPushButton::clicked, this, &FrmCampos::CmdAplica_Click);
    connect(ImgCancelar, &QToolButton::clicked, this, &FrmCampos::ImgCancelar_Click);
    ImgCancelar->installEventFilter(this);
    Label1->installEventFilter(this);
    // The dialog filters its own events too, so that the pointer coming back to it from the close
    // button can clear the highlight.
    installEventFilter(this);
    ImgCancelar->setAttribute(Qt::WA_Hover);
}

// Fills the list from the strings set beforehand. With gCamposSel "[C], [A], [ID]", gOrdinalSel
// "1|2|" and gCampos "[A]|[B]|[C]|[ID]|", the rows become C and A checked, B unchecked, and ID
// goes to clave_.
void FrmCampos::Cargar()
{
    Cancelar = false;
    LstLista->clear();
    clave_.clear();
    auto agregar = [&](const QString& texto, bool marcado) {
        auto* it = new QListWidgetItem(texto, LstLista);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    };
    const QString original = gCamposSel;
    QString resto = gCamposSel;
    if (!resto.trimmed().isEmpty()) {
        QString ordinal = gOrdinalSel;
        // Only the number of bars matters here, not the ordinals: "1|2|" means the first two names
        // of gCamposSel were chosen, and what follows them is the key.
        const int elegidos = int(ordinal.count(QLatin1Char('|')));
        for (int i = 0; i < elegidos; ++i) {
            const int coma = int(resto.indexOf(QLatin1Char(',')));
            // Stops when the ordinals announce more fields than the text holds.
            if (coma < 0 && resto.trimmed().isEmpty())
                break;
            agregar(SinCorchetes(coma < 0 ? resto : resto.left(coma)), true);
            resto = coma < 0 ? QString() : resto.mid(coma + 1);
        }
    }
    const QStringList elementos = gCampos.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < elementos.size(); ++i) {  // "|"-ended elements only
        const QString& e = elementos[i];
        // Fields already listed as chosen are skipped. The key also appears in the old selection,
        // so it is let through by matching what is left in resto, " [ID]" in the example, and
        // lands last.
        if (!original.contains(e) || e.trimmed() == resto.trimmed())
            agregar(SinCorchetes(e), false);
    }
    // The field list is used up here; another call needs gCampos set again.
    gCampos.clear();
    if (LstLista->count() > 0) {
        // The last row is taken to be the key, so gCampos must end with it. takeItem gives up
        // ownership, hence the delete.
        QListWidgetItem* ultimo = LstLista->takeItem(LstLista->count() - 1);
        clave_ = ultimo->text();
        delete ultimo;
    }
    AplicarEstiloForm(this, true, -1);
}

// Moves one row and keeps it current, so repeated clicks carry it further. The target index counts
// after the removal: from 2 to 3 ends in row 3. The moved entry loses its check mark.
void FrmCampos::mover(int desde, int hasta)
{
    QListWidgetItem* it = LstLista->takeItem(desde);
    it->setCheckState(Qt::Unchecked);
    LstLista->insertItem(hasta, it);
    LstLista->setCurrentItem(it);
}

void FrmCampos::ImgSube_Click()
{
    const int r = LstLista->currentRow();
    // currentRow is -1 with nothing selected, which this test rejects along with the top row.
    if (r >= 1)
        mover(r, r - 1);
}

void FrmCampos::ImgBaja_Click()
{
    const int r = LstLista->currentRow();
    if (r >= 0 && r + 1 < LstLista->count())
        mover(r, r + 1);
}

void FrmCampos::CmdAll_Click()
{
    for (int i = 0; i < LstLista->count(); ++i)
        LstLista->item(i)->setCheckState(Qt::Checked);
    // Applies at once, so the button also closes the dialog.
    CmdAplica_Click();
}

// Rebuilds the output strings from the rows in their present order. With C and A checked above B,
// gCamposSel is "[C], [A], [ID]", gOrdinalSel "1|2|" and gCamposOrden "[C], [A], [B], [ID]".
void FrmCampos::CmdAplica_Click()
{
    Cancelar = false;
    gCamposSel.clear();
    gOrdinalSel.clear();
    for (int i = 0; i < LstLista->count(); ++i) {
        const QString t = QLatin1Char('[') + LstLista->item(i)->text() + QLatin1Char(']');
        if (LstLista->item(i)->checkState() == Qt::Checked) {
            gCamposSel += (gCamposSel.isEmpty() ? QString() : QStringLiteral(", ")) + t;
            gOrdinalSel += (gOrdinalSel.isEmpty() ? QString() : QStringLiteral("|")) + QString::number(i + 1);
        }
        gCamposOrden += (gCamposOrden.isEmpty() ? QString() : QStringLiteral(", ")) + t;
    }
    const QString k = QLatin1Char('[') + clave_ + QLatin1Char(']');
    // With nothing checked the selection stays empty, without even the key, and the next Cargar
    // lists every field unchecked.
    if (!gCamposSel.trimmed().isEmpty())
        gCamposSel += QStringLiteral(", ") + k;
    gCamposOrden += (gCamposOrden.isEmpty() ? QString() : QStringLiteral(", ")) + k;
    // The closing bar makes the number of bars equal the number of chosen fields, which Cargar
    // relies on.
    if (!gOrdinalSel.isEmpty())
        gOrdinalSel += QLatin1Char('|');
    hide();
    done(QDialog::Accepted);
}

void FrmCampos::ImgCancelar_Click()
{
    Cancelar = true;
    hide();
    done(QDialog::Rejected);
}

bool FrmCampos::eventFilter(QObject* o, QEvent* e)
{
    if (o == ImgCancelar && (e->type() == QEvent::Enter || e->type() == QEvent::HoverEnter))
        Shape1->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #7a7a7a; background: #e6e6e6; }"));
    else if ((o == this || o == Label1) && (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove))
        Shape1->setStyleSheet(QStringLiteral("QFrame { border: 1px solid transparent; }"));
    // Passing the event on keeps the filter from swallowing it; only the frame's look changes.
    return QDialog::eventFilter(o, e);
}

void FrmCampos::keyPressEvent(QKeyEvent* e)
{
    // Escape closes as the close image does.
    if (e->key() == Qt::Key_Escape) {
        // QDialog's own Escape handling would reject without setting Cancelar, and ElegirCampos
        // would then copy the outputs.
        ImgCancelar_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool ElegirCampos(QString& gCampos, QString& gCamposSel, QString& gOrdinalSel, QString& gCamposOrden, QWidget* parent)
{
    const QVariantMap mostrado{{QStringLiteral("gCampos"), gCampos},
                               {QStringLiteral("gCamposSel"), gCamposSel},
                               {QStringLiteral("gOrdinalSel"), gOrdinalSel}};
    if (const auto r = platform::ui().formAnswer(QStringLiteral("FrmCampos"), mostrado)) {
        // An answer lacking Cancelar counts as cancelled and leaves the caller's strings
        // untouched.
        if (r->value(QStringLiteral("Cancelar"), true).toBool())
            return false;
        gCamposSel = r->value(QStringLiteral("gCamposSel")).toString();
        gOrdinalSel = r->value(QStringLiteral("gOrdinalSel")).toString();
        gCamposOrden = r->value(QStringLiteral("gCamposOrden")).toString();
        return true;
    }
    FrmCampos f(parent);
    f.gCampos = gCampos;
    f.gCamposSel = gCamposSel;
    f.gOrdinalSel = gOrdinalSel;
    f.Cargar();
    if (const QScreen* s = QGuiApplication::primaryScreen())
        f.move(s->availableGeometry().center() - f.rect().center());
    f.exec();
    if (f.Cancelar)
        return false;
    gCamposSel = f.gCamposSel;
    gOrdinalSel = f.gOrdinalSel;
    gCamposOrden = f.gCamposOrden;
    return true;
}

}  // namespace grid

/*
 * Builds the window around an import core and decides when the program may end. The buttons call
 * the click methods, which hand the work to the core, and the core reports back through a callback
 * that writes the progress label. Events can arrive while a run is going, so "Salir" and closing
 * the window only set cierrePendiente_ then, and cmdImportar_Click acts on it once the core has
 * returned. Otherwise both ways end in the application's exit. MostrarFormularioMaestro picks the
 * form for a start mode.
 */
#include "masterdata_import/FormImportacionMaestros.h"

#include "forms_support/BarraEstado.h"
#include "forms_support/ModBarraEstado.h"
#include "forms_support/ModEstilos.h"
#include "masterdata_import/ImportacionMaestros.h"
#include "masterdata_import/frmKTImportarArticulos.h"
#include "masterdata_import/frmKTImportarCliProv.h"
#include "masterdata_import/frmKTImportarVendedores.h"
#include "platform/ui/UserInteraction.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QLabel* Aviso(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setAutoFillBackground(true);
    l->setStyleSheet(QStringLiteral("background-color: #FFFFC0;"));
    l->setWordWrap(true);
    return l;
}

// "text|*.xls" as the file dialog takes it.
QString FiltroDialogo(const QString& filtro)
{
    // "Archivos de excel(97-2000)|*.xls" becomes "Archivos de excel(97-2000) (*.xls)"; a filter
    // without a bar is passed on as it is.
    const int barra = filtro.indexOf(QLatin1Char('|'));
    return barra < 0 ? filtro : filtro.left(barra) + QStringLiteral(" (") + filtro.mid(barra + 1) + QLatin1Char(')');
}

}  // namespace

// Takes ownership of nucleo, which must not be null: the constructor already registers the
// progress callback on it.
FormImportacionMaestros::FormImportacionMaestros(const QString& titulo, const QString& filtro,
                                                 ImportacionMaestros* nucleo, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      filtro_(filtro), nucleo_(nucleo)
{
    setWindowTitle(titulo);
    auto* raiz = new QVBoxLayout(this);
    auto* l1 = Aviso(QStringLiteral("El archivo debe ser en formato xls, excel 97-2003"), this);
    l1->setObjectName(QStringLiteral("Label1"));
    l1->setAlignment(Qt::AlignCenter);
    raiz->addWidget(l1);
    auto* l2 = Aviso(QStringLiteral("Este proceso permite ALTAS o MODIFICACIONES segun corresponda"), this);
    l2->setObjectName(QStringLiteral("Label2"));
    raiz->addWidget(l2);

    auto* fila = new QHBoxLayout;
    txtruta_ = new QLineEdit(this);
    txtruta_->setObjectName(QStringLiteral("txtruta"));
    txtruta_->setMinimumWidth(420);
    auto* abrir = new QPushButton(QStringLiteral("..."), this);
    abrir->setObjectName(QStringLiteral("cmdAbrir"));
    abrir->setFixedWidth(32);
    fila->addWidget(txtruta_);
    fila->addWidget(abrir);
    raiz->addLayout(fila);

    // Left empty here, between the file row and the progress label, so what a form adds later
    // still appears in that place.
    cuerpo_ = new QVBoxLayout;
    raiz->addLayout(cuerpo_);

    lblStatus_ = new QLabel(QStringLiteral("..."), this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setAlignment(Qt::AlignCenter);
    raiz->addWidget(lblStatus_);

    auto* botones = new QHBoxLayout;
    auto* importar = new QPushButton(QStringLiteral("Importar"), this);
    importar->setObjectName(QStringLiteral("cmdImportar"));
    auto* modelo = new QPushButton(QStringLiteral("Archivo Modelo"), this);
    modelo->setObjectName(QStringLiteral("cmdVerEjemplo"));
    auto* salir = new QPushButton(QStringLiteral("Salir"), this);
    salir->setObjectName(QStringLiteral("CmdSalir"));
    botones->addWidget(importar);
    botones->addWidget(modelo);
    botones->addStretch();
    botones->addWidget(salir);
    raiz->addLayout(botones);

    sbStatusBar_ = new BarraEstado(this);
    sbStatusBar_->setObjectName(QStringLiteral("sbStatusBar"));
    raiz->addWidget(sbStatusBar_);

    connect(abrir, &QPushButton::clicked, this, [this] { cmdAbrir_Click(); });
    connect(importar, &QPushButton::clicked, this, [this] { cmdImportar_Click(); });
    connect(modelo, &QPushButton::clicked, this, [this] { cmdVerEjemplo_Click(); });
    connect(salir, &QPushButton::clicked, this, [this] { CmdSalir_Click(); });
    // The callback holds this form; repaint draws the text at once, as the run may not return to
    // the event loop before the next one.
    nucleo_->setProgreso([this](const QString& t) {
        lblStatus_->setText(t);
        lblStatus_->repaint();
    });
}

// Defined here and not in the header, because unique_ptr needs the complete ImportacionMaestros to
// delete it.
FormImportacionMaestros::~FormImportacionMaestros() = default;

void FormImportacionMaestros::Cargar()
{
    AplicarEstiloForm(this, true, -1);
    InicializaBarraEstado(sbStatusBar_, QString());
    adjustSize();
    // The size is frozen from the hint of this moment, so style, status bar and controls must all
    // be in place before; what is added later would not enlarge the window.
    setFixedSize(sizeHint());
}

QTableWidget* FormImportacionMaestros::AgregarGrillaFormato(const QList<QStringList>& filas)
{
    cuerpo_->addWidget(new QLabel(
        QStringLiteral("Formato de archivo. Los campos que no son obligatorios igual deben tener columna."), this));
    auto* g = new QTableWidget(this);
    g->setObjectName(QStringLiteral("MSFlexGrid1"));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setColumnCount(4);
    g->setHorizontalHeaderLabels({QString(), QStringLiteral("Campo"), QStringLiteral("Obligatorio"), QStringLiteral("Detalle")});
    g->verticalHeader()->hide();
    g->verticalHeader()->setMinimumSectionSize(20);
    // One row more than the entries: 16 entries make 17 rows, and the last stays blank.
    g->setRowCount(int(filas.size()) + 1);
    for (int r = 0; r < filas.size(); ++r)
        for (int col = 0; col < 3; ++col) {
            // The three texts go to columns 1 to 3, leaving column 0 blank; value() gives an empty
            // text when an entry has fewer than three.
            auto* it = new QTableWidgetItem(filas[r].value(col));
            if (col == 1)
                it->setTextAlignment(Qt::AlignCenter);
            g->setItem(r, col + 1, it);
        }
    // 100, 2000, 1000 and 6500 twips, each at least as wide as its title in this font.
    const int anchos[] = {7, 133, 67, 433};
    int total = 0;
    for (int i = 0; i < 4; ++i) {
        // At 15 twips to the pixel 2000 gives 133. The width is read back for the total because
        // the header may not take a column as narrow as asked.
        g->setColumnWidth(i, qMax(anchos[i], g->horizontalHeader()->sectionSizeHint(i)));
        total += g->columnWidth(i);
    }
    // Rows as high as their wrapped text; the columns fit without a horizontal scroll bar.
    g->resizeRowsToContents();
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the vertical scroll bar and both frame edges is added, since without a horizontal
    // bar a column pushed out of view could not be reached.
    g->setMinimumSize(total + g->verticalScrollBar()->sizeHint().width() + 2 * g->frameWidth(), 220);
    cuerpo_->addWidget(g);
    return g;
}

void FormImportacionMaestros::cmdAbrir_Click()
{
    const QString r = platform::ui().openFileName(QString(), FiltroDialogo(filtro_), QString());
    // An empty answer keeps the path already in the box.
    if (!r.isEmpty())
        txtruta_->setText(r);
}

void FormImportacionMaestros::cmdImportar_Click()
{
    nucleo_->Importar(txtruta_->text());
    // A close asked for while the run was going takes effect now that nothing of the run
    // is left on the stack.
    if (cierrePendiente_) {
        // Cleared before close(), not after: closeEvent sets it again if a run is still going, and
        // that request would be lost.
        cierrePendiente_ = false;
        close();
    }
}

void FormImportacionMaestros::cmdVerEjemplo_Click()
{
    ImportacionMaestros::CopiarModelo(nucleo_->Tipo(), QCoreApplication::applicationDirPath());
}

void FormImportacionMaestros::CmdSalir_Click()
{
    // Only noted during a run; cmdImportar_Click closes the form afterwards.
    if (nucleo_->enCurso()) {
        cierrePendiente_ = true;
        return;
    }
    QCoreApplication::exit(0);
}

void FormImportacionMaestros::closeEvent(QCloseEvent* e)
{
    // The run in progress works on this form: the close waits for its end.
    if (nucleo_->enCurso()) {
        cierrePendiente_ = true;
        e->ignore();
        return;
    }
    // Closing the window ends the program like "Salir".
    e->accept();
    // No run is going at this point, so this goes straight to the exit.
    CmdSalir_Click();
}

QWidget* MostrarFormularioMaestro(const QString& modo)
{
    // Case does not matter, but blanks do: "articulos" is found, " articulos" gives nullptr.
    const QString m = modo.toUpper();
    QWidget* f = nullptr;
    if (m == u"VENDEDORES")
        f = new frmKTImportarVendedores;
    else if (m == u"ARTICULOS")
        f = new frmKTImportarArticulos;
    else if (m == u"CLIPROV")
        f = new frmKTImportarCliProv;
    if (f) {
        // A tool window does not keep the application alive: the form ends the program itself
        // ("Salir", closing it), never a dialog or notice that was the last ordinary window.
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            app->setQuitOnLastWindowClosed(false);
        // The form deletes itself when closed, so the caller must neither delete the returned
        // pointer nor keep it beyond that.
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->show();
    }
    return f;
}

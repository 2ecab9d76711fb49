/*
 * Builds and drives a three-page window that imports vouchers: the kind of import, the source file
 * with its options and accounts, and the past runs. The constructor creates the controls; Cargar
 * then restores the saved values and calls the handlers a restored choice needs. `arranque_` holds
 * the state of a start: desdeFormulario copies the controls into it just before a run, and
 * aFormulario writes its accounts back to the boxes. `tipoCuentas_` tells which kind those boxes
 * belong to, so a change of kind stores them under the right one. While a run goes on, closing
 * only asks for a stop.
 */
#include "wizard/frmKTImportarComprobantes.h"

#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "forms_support/BarraEstado.h"
#include "forms_support/Dll_Texto.h"
#include "forms_support/FrmMsgBox.h"
#include "forms_support/ModBarraEstado.h"
#include "forms_support/ModEstilos.h"
#include "forms_support/ModParametrosForm.h"
#include "platform/os/SafeFile.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "wizard/FrmControl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The name looked for in the model's folder. The user's copy gets another name, built by
// NombreCopiaModelo.
constexpr const char* NombreModelo = "MODELO_IMPORTACION_COMPROBANTES.xls";
// Paired by position with CamposCuentas in paginaArchivo: title i stands beside the box whose
// DataField is `CamposCuentas[i].first`. Reordering one table without the other would label the
// boxes wrongly.
const char* const TitulosCuentas[5] = {"Cuenta Omision :", "IVA :", "Percepcion IVA :", "Percepcion IIBB :",
                                       "Descuentos :"};

// Kept in one function because the text is set twice: when the page is built, and again in Cargar
// after the saved values have been restored over it.
QString ColumnasArca()
{
    return QStringLiteral(
        "A-Fecha\nB-Tipo\nC-Punto de Venta\nD-Número Desde\nE-Número Hasta\nF-Cód. Autorización\nG-Tipo Doc. Receptor\n"
        "H-Nro. Doc. Receptor\nI-Denominación Receptor\nJ-Tipo Cambio\nK-Moneda\nL-Imp. Neto Gravado\n"
        "M-Imp. Neto No Gravado\nN-Imp. Op. Exentas\nO-Otros tributos\nP-IVA\nQ-Imp. Total");
}

// Twips of the form's layout to pixels at 96 dpi.
int px(int twips)
{
    // 1440 twips to the inch over 96 pixels give 15 twips a pixel. The division drops the
    // remainder: 13395 gives 893, and 100 gives 6.
    return twips / 15;
}

// The label belongs to `padre`, which deletes it; callers keep the pointer only to name it or
// change its text.
QLabel* banda(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setWordWrap(true);
    l->setAutoFillBackground(true);
    l->setStyleSheet(QStringLiteral("background-color: #FFFFC0; padding: 4px;"));
    return l;
}

// `sinEnlace`: a file of the user's folder, never read through a link put in its place.
QByteArray Resumen(const QString& ruta, bool sinEnlace = false)
{
    // SHA-256 of the whole file, or an empty array when it cannot be opened. An empty file still
    // has a 32-byte digest, so an empty result means the file was not opened. Callers must test
    // for that before comparing: two unreadable files would otherwise count as equal.
    QFile f(ruta);
    if (!(sinEnlace ? platform::openNoFollow(f, QIODevice::ReadOnly) : f.open(QIODevice::ReadOnly)))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Reads the device to its end in blocks, so the file is not loaded whole into memory.
    h.addData(&f);
    return h.result();
}

}  // namespace

// Creates the controls and connections but restores nothing: Cargar has to run afterwards to fill
// the lists and bring back the saved values. The pages are built first because the later steps,
// armaFormato among them, use the controls they create.
frmKTImportarComprobantes::frmKTImportarComprobantes(ModoArranque modo, QWidget* parent)
    : QWidget(parent), modo_(modo)
{
    setObjectName(QLatin1String(NombreFormularioImportacion));
    setWindowTitle(QStringLiteral("Importar Comprobantes"));
    // CustomizeWindowHint drops the default window decorations and leaves the title, without a
    // close button. A close can still arrive by other ways, and closeEvent applies the same guard
    // to it as the Salir button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setFixedSize(px(13395), px(8100));
    setProperty("BorderStyle", 3);

    auto* raiz = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->addTab(paginaTipo(), QStringLiteral("Tipo de importacion"));
    SSTab1->addTab(paginaArchivo(), QStringLiteral("Archivo Origen"));
    SSTab1->addTab(paginaControl(), QStringLiteral("Control importacion"));
    raiz->addWidget(SSTab1, 1);

    auto* botones = new QHBoxLayout;
    Command2 = new QPushButton(QStringLiteral("<<< ANTERIOR"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1 = new QPushButton(QStringLiteral("SIGUIENTE >>>"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    lblStatus = new QLabel(QStringLiteral(".."), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    // The progress line is long: it wraps rather than being cut at both ends.
    lblStatus->setWordWrap(true);
    // Room for two text lines from the start, so a status that wraps to the second does not shift
    // the layout of the page above.
    lblStatus->setMinimumHeight(2 * lblStatus->fontMetrics().lineSpacing() + 4);
    // Ignored across: the layout disregards the width of the text, so a long status does not take
    // room from the buttons beside it.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    CmdSalir = new QPushButton(QStringLiteral("Salir"), this);
    CmdSalir->setObjectName(QStringLiteral("CmdSalir"));
    // The last run's report stays one click away after its notice has gone.
    cmdVerInforme = new QPushButton(QStringLiteral("Ver Informe"), this);
    cmdVerInforme->setObjectName(QStringLiteral("cmdVerInforme"));
    cmdVerInforme->setEnabled(false);
    botones->addWidget(Command2);
    botones->addWidget(Command1);
    botones->addWidget(lblStatus, 1);
    botones->addWidget(cmdVerInforme);
    botones->addWidget(CmdSalir);
    raiz->addLayout(botones);
    sbStatusBar = new BarraEstado(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    raiz->addWidget(sbStatusBar);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(CmdSalir, &QPushButton::clicked, this, [this] { CmdSalir_Click(); });
    connect(cmdVerInforme, &QPushButton::clicked, this, [this] { cmdVerInforme_Click(); });
    // Connected after the three addTab calls, so the change of current page caused by the first of
    // them does not run SSTab1_Click. The signal carries only the new index, so `paginaAnterior_`
    // remembers the page being left.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int) {
        const int anterior = paginaAnterior_;
        paginaAnterior_ = SSTab1->currentIndex();
        SSTab1_Click(anterior);
    });

    // The default way to show a run's detail. It is a replaceable member, used by both
    // CmdDetalle_Click and the run.
    alMostrarControl = [](const QString& nro) { MostrarFrmControl(nro); };
    arranque_.alMostrarEstado = [this](const QString& texto, bool rojo) {
        lblStatus->setText(texto);
        lblStatus->setStyleSheet(rojo ? QStringLiteral("color: red;") : QString());
        // Painted at once: a run works inside the click handler, and a plain update would wait for
        // the event loop.
        lblStatus->repaint();
    };
    // Goes through the member rather than copying it, so a replacement set after construction also
    // serves the runs. An empty function shows nothing.
    arranque_.alMostrarControl = [this](const QString& nro) {
        if (alMostrarControl)
            alMostrarControl(nro);
    };
    // The sales wording until a kind with accounts is chosen; optOpcion_Click then rebuilds the
    // grid.
    armaFormato(false);

    // Between runs the embedded database is closed: a wizard left open keeps no log of it
    // beside the file, so a backup restored meanwhile is whole for whoever opens it next.
    auto* reposo = new QTimer(this);
    // The timer is a child of the form, so the checks end when the form is destroyed.
    connect(reposo, &QTimer::timeout, this, [] { gDB().gCnn->reposarSiInactiva(2 * Conexion::kInactividadMs); });
    reposo->start(Conexion::kInactividadMs);
}

// Builds the page of import kinds. The format grid and the tax-site help share one grid cell, and
// AjustaVista decides which of them is seen. The page is returned without a parent; addTab gives
// it one.
QWidget* frmKTImportarComprobantes::paginaTipo()
{
    auto* p = new QWidget;
    auto* g = new QGridLayout(p);
    Label10 = new QLabel(QStringLiteral("SELECCION EL TIPO DE IMPORTACION A REALIZAR"), p);
    Label10->setObjectName(QStringLiteral("Label10"));
    QFont negrita = Label10->font();
    negrita.setBold(true);
    Label10->setFont(negrita);
    Label10->setWordWrap(true);
    auto* opciones = new QVBoxLayout;
    opciones->addWidget(Label10);
    // Created in number order so that `optOpcion[i]` is the button of kind i, which the rest of
    // the class relies on; the visible order is set by the next loop. The optional is dereferenced
    // unchecked, so each number from 0 to 6 must have a kind.
    for (int i = 0; i <= 6; ++i) {
        auto* o = new QRadioButton(CaptionTipoImportacion(*TipoImportacionDeNumero(i)), p);
        o->setObjectName(QStringLiteral("optOpcion"));
        o->setProperty("Index", i);
        optOpcion << o;
        // `clicked` comes from the user, not from setChecked: code that ticks a button must call
        // optOpcion_Click itself, as Cargar does.
        connect(o, &QRadioButton::clicked, this, [this, i](bool marcado) {
            if (marcado)
                optOpcion_Click(i);
        });
    }
    // Their order on the page.
    for (int i : {3, 2, 0, 1, 4, 5, 6})
        opciones->addWidget(optOpcion[i]);
    // Kind 6 is offered only in the orders mode, where Cargar shows and ticks it.
    optOpcion[6]->setVisible(false);
    opciones->addStretch(1);
    cmdVerEjemplo = new QPushButton(QStringLiteral("Archivo Modelo"), p);
    cmdVerEjemplo->setObjectName(QStringLiteral("cmdVerEjemplo"));
    connect(cmdVerEjemplo, &QPushButton::clicked, this, [this] { cmdVerEjemplo_Click(); });
    opciones->addWidget(cmdVerEjemplo, 0, Qt::AlignLeft);
    g->addLayout(opciones, 0, 0, 2, 1);

    Label7 = new QLabel(QStringLiteral("Formato de archivo. Los campos que no son obligatorios igual deben tener columna."), p);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setWordWrap(true);
    g->addWidget(Label7, 0, 1);
    MSFlexGrid1 = new QTableWidget(p);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->horizontalHeader()->setVisible(false);
    MSFlexGrid1->verticalHeader()->setVisible(false);
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setWordWrap(true);
    MSFlexGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A wrapped text needs another height when its column changes width, and the stretched Detalle
    // column changes with the window's layout.
    connect(MSFlexGrid1->horizontalHeader(), &QHeaderView::sectionResized, MSFlexGrid1,
            [this] { MSFlexGrid1->resizeRowsToContents(); });
    MSFlexGrid1->verticalHeader()->setMinimumSectionSize(px(300));
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(px(300));
    g->addWidget(MSFlexGrid1, 1, 1);

    frmtapar = new QFrame(p);
    frmtapar->setObjectName(QStringLiteral("frmtapar"));
    frmtapar->setFrameShape(QFrame::StyledPanel);
    frmtapar->setAutoFillBackground(true);
    auto* t = new QVBoxLayout(frmtapar);
    auto* ayuda = new QLabel(
        QStringLiteral("Ingrese a \"Mis comprobantes\" en el sitio de ARCA con su clave fiscal, consulte los comprobantes "
                       "recibidos o emitidos del periodo y descargue el resultado como planilla Excel 97/2000. Luego "
                       "seleccione ese archivo en la solapa siguiente y elija si solo se comparan los comprobantes con los "
                       "del sistema o si se dan de alta los que no existan."),
        frmtapar);
    ayuda->setWordWrap(true);
    auto* importante = new QLabel(QStringLiteral("IMPORTANTE:"), frmtapar);
    importante->setFont(negrita);
    auto* hoja = new QLabel(QStringLiteral("La hoja excel debe llamarse Sheet1, mantener la estructura original"), frmtapar);
    Text1 = new QPlainTextEdit(frmtapar);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setPlainText(ColumnasArca());
    t->addWidget(ayuda);
    t->addWidget(importante);
    t->addWidget(hoja);
    t->addWidget(Text1, 1);
    // The same cell as MSFlexGrid1, on purpose: when shown, this frame covers the grid instead of
    // taking space of its own.
    g->addWidget(frmtapar, 1, 1);
    frmtapar->setVisible(false);

    // The pre-processing frames: shown for the tax-site kinds.
    Frame2 = new QGroupBox(QStringLiteral("PRE - PROCESO (Script python a ejecutar antes de procesar el archivo )"), p);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QGridLayout(Frame2);
    f2->addWidget(new QLabel(QStringLiteral("Periodo: MM/AA"), Frame2), 0, 0);
    TxtMes = new QLineEdit(Frame2);
    TxtMes->setObjectName(QStringLiteral("TxtMes"));
    TxtMes->setMaximumWidth(px(500));
    TxtAnio = new QLineEdit(Frame2);
    TxtAnio->setObjectName(QStringLiteral("TxtAnio"));
    TxtAnio->setMaximumWidth(px(800));
    auto* periodo = new QHBoxLayout;
    periodo->addWidget(TxtMes);
    periodo->addWidget(new QLabel(QStringLiteral(" / "), Frame2));
    periodo->addWidget(TxtAnio);
    periodo->addStretch(1);
    f2->addLayout(periodo, 0, 1);
    auto* ejecutar = new QPushButton(QStringLiteral("Ejecutar >>>"), Frame2);
    ejecutar->setObjectName(QStringLiteral("CmdProcesarScript"));
    ejecutar->setFont(negrita);
    f2->addWidget(ejecutar, 0, 2);
    auto* script = new QLineEdit(Frame2);
    script->setObjectName(QStringLiteral("Txtfields"));
    script->setProperty("Index", 15);
    f2->addWidget(script, 1, 0, 1, 2);
    auto* scriptBotones = new QHBoxLayout;
    // Only created and named here; this loop gives the buttons no action.
    for (const auto& [nombre, texto] : {std::pair{"CmdBuscarScript", "Buscar >"}, std::pair{"CmdEditarScript", "Editar"},
                                        std::pair{"CmdProgramar", "Tarea Programada"}}) {
        auto* b = new QPushButton(QString::fromLatin1(texto), Frame2);
        b->setObjectName(QString::fromLatin1(nombre));
        scriptBotones->addWidget(b);
    }
    f2->addLayout(scriptBotones, 1, 2);
    auto* automatico = new QCheckBox(QStringLiteral("El nombre del archivo se genera automaticamente"), Frame2);
    automatico->setObjectName(QStringLiteral("ChkNombreAutomatico"));
    f2->addWidget(automatico, 2, 0, 1, 3);

    Frame3 = new QGroupBox(QStringLiteral("Datos de acceso ARCA (Mis Comprobantes)"), p);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto* f3 = new QGridLayout(Frame3);
    const std::pair<const char*, const char*> acceso[3] = {
        {"txtArcaCuitLogin", "CUIT Login:"}, {"txtArcaClave", "Clave Fiscal:"}, {"txtArcaCuitRepresentado", "CUIT Repres.:"}};
    for (int i = 0; i < 3; ++i) {
        f3->addWidget(new QLabel(QString::fromLatin1(acceso[i].second), Frame3), i, 0);
        auto* e = new QLineEdit(Frame3);
        e->setObjectName(QString::fromLatin1(acceso[i].first));
        f3->addWidget(e, i, 1);
        // Row 1 of `acceso` must stay the password. Another entry put before it would leave the
        // password readable on screen and make CmdSalir_Click clear the wrong box before saving.
        if (i == 1) {
            txtArcaClave = e;
            e->setEchoMode(QLineEdit::Password);
        }
    }
    auto* marcos = new QHBoxLayout;
    marcos->addWidget(Frame2, 3);
    marcos->addWidget(Frame3, 2);
    g->addLayout(marcos, 2, 0, 1, 2);
    Frame2->setVisible(false);
    Frame3->setVisible(false);
    // Called last, once both frames and their named controls exist.
    conectarPreProceso();
    g->setColumnStretch(1, 1);
    g->setRowStretch(1, 1);
    return p;
}

// Builds the page with the source path, the run's options and the five account boxes. Nothing
// typed here reaches `arranque_` at once: desdeFormulario reads the controls when Importar is
// pressed, while the business unit is passed to the run separately.
QWidget* frmKTImportarComprobantes::paginaArchivo()
{
    auto* p = new QWidget;
    auto* v = new QVBoxLayout(p);
    auto* label1 = banda(QStringLiteral("El archivo debe ser en formato xls, excel 97-2003"), p);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setAlignment(Qt::AlignCenter);
    v->addWidget(label1);

    auto* archivo = new QHBoxLayout;
    txtruta = new QLineEdit(p);
    txtruta->setObjectName(QStringLiteral("txtruta"));
    cmdAbrir = new QPushButton(QStringLiteral("..."), p);
    cmdAbrir->setObjectName(QStringLiteral("cmdAbrir"));
    cmdAbrir->setFixedWidth(px(500));
    cmdImportar = new QPushButton(QStringLiteral("Importar"), p);
    cmdImportar->setObjectName(QStringLiteral("cmdImportar"));
    archivo->addWidget(txtruta, 1);
    archivo->addWidget(cmdAbrir);
    archivo->addWidget(cmdImportar);
    v->addLayout(archivo);
    connect(cmdAbrir, &QPushButton::clicked, this, [this] { cmdAbrir_Click(); });
    connect(cmdImportar, &QPushButton::clicked, this, [this] { cmdImportar_Click(); });

    Frame1 = new QGroupBox(p);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* f1 = new QVBoxLayout(Frame1);
    for (const char* texto : {"Solo comparar y mostrar las diferencias", "Dar de alta los comprobantes que no existan "}) {
        auto* o = new QRadioButton(QString::fromLatin1(texto), Frame1);
        o->setObjectName(QStringLiteral("OptAfip"));
        // The size before the append gives 0 to the comparison and 1 to the creation of vouchers.
        // desdeFormulario reads `OptAfip[1]`, so the order of the two texts matters.
        o->setProperty("Index", int(OptAfip.size()));
        OptAfip << o;
        f1->addWidget(o);
    }
    // Comparing is the starting choice; Cargar may replace it with the saved one.
    OptAfip[0]->setChecked(true);
    v->addWidget(Frame1);

    chkExistencia = new QCheckBox(
        QStringLiteral("Dar de alta cuentas inexistentes automaticamente (clientes y proveedores) excepto consumidor final"), p);
    chkExistencia->setObjectName(QStringLiteral("chkExistencia"));
    // As with the kind buttons, setChecked does not raise this signal, so code that changes the
    // box calls the handler itself.
    connect(chkExistencia, &QCheckBox::clicked, this, [this] { chkExistencia_Click(); });
    v->addWidget(chkExistencia);
    // Shown while the box is ticked: what ticking it does.
    lblaviso = new QLabel(QStringLiteral("Los clientes y proveedores que no existan se daran de alta. Solo las lineas sin "
                                         "CUIT se tomaran con la cuenta Consumidor Final o Proveedores varios, segun "
                                         "corresponda"),
                          p);
    lblaviso->setWordWrap(true);
    lblaviso->setObjectName(QStringLiteral("lblaviso"));
    lblaviso->setStyleSheet(QStringLiteral("color: #800000;"));
    lblaviso->setVisible(false);
    v->addWidget(lblaviso);

    auto* unidad = new QHBoxLayout;
    Label11 = new QLabel(QStringLiteral("Unidad de negocio: "), p);
    Label11->setObjectName(QStringLiteral("Label11"));
    cboUnegocio = new QComboBox(p);
    cboUnegocio->setObjectName(QStringLiteral("cboUnegocio"));
    cboUnegocio->setMinimumWidth(px(4000));
    unidad->addWidget(Label11);
    unidad->addWidget(cboUnegocio);
    unidad->addStretch(1);
    v->addLayout(unidad);

    auto* cuentas = new QHBoxLayout;
    frameCuentas = new QGroupBox(QStringLiteral("Cuentas de Ventas"), p);
    frameCuentas->setObjectName(QStringLiteral("frameCuentas"));
    auto* fc = new QGridLayout(frameCuentas);
    for (int i = 0; i < 5; ++i) {
        fc->addWidget(new QLabel(QString::fromLatin1(TitulosCuentas[i]), frameCuentas), i, 0, Qt::AlignRight);
        auto* e = new QLineEdit(frameCuentas);
        e->setObjectName(QStringLiteral("txtCuentasCpra"));
        e->setProperty("Index", i);
        // The key by which `cuenta` finds the box. It comes from the same table that
        // cuentasMostradas and aFormulario walk, so each of their lookups has a box to find.
        e->setProperty("DataField", QString::fromLatin1(CamposCuentas[i].first));
        e->setMaximumWidth(px(2500));
        txtCuentasCpra << e;
        fc->addWidget(e, i, 1);
    }
    cuentas->addWidget(frameCuentas, 1);
    Label6 = banda(QString(), p);
    Label6->setObjectName(QStringLiteral("Label6"));
    cuentas->addWidget(Label6, 1, Qt::AlignTop);
    v->addLayout(cuentas);
    v->addStretch(1);
    return p;
}

// Builds the page of past runs with an empty list; SSTab1_Click fills it when the page is opened.
QWidget* frmKTImportarComprobantes::paginaControl()
{
    auto* p = new QWidget;
    auto* v = new QVBoxLayout(p);
    auto* l = new QLabel(QStringLiteral("Se muestran las ultimas 100 veces que se realizo una importacion de comprobantes."), p);
    l->setObjectName(QStringLiteral("Label8"));
    v->addWidget(l);
    LstImportacion = new QListWidget(p);
    LstImportacion->setObjectName(QStringLiteral("LstImportacion"));
    // The rows are text whose first eight characters hold the run number, so a fixed-pitch font
    // keeps them lined up. The style hint asks for a similar font where "Monospace" is not
    // installed.
    QFont fija(QStringLiteral("Monospace"));
    fija.setStyleHint(QFont::TypeWriter);
    LstImportacion->setFont(fija);
    v->addWidget(LstImportacion, 1);
    CmdDetalle = new QPushButton(QStringLiteral("Ver Detalle"), p);
    CmdDetalle->setObjectName(QStringLiteral("CmdDetalle"));
    connect(CmdDetalle, &QPushButton::clicked, this, [this] { CmdDetalle_Click(); });
    v->addWidget(CmdDetalle, 0, Qt::AlignRight);
    return p;
}

// Finds an account box by field name: it maps the boxes by their Index property, and ClsID gives
// the index for the name. An index outside the map gives a null pointer, which the callers do not
// test, so `dataField` must be one of the names in CamposCuentas.
QLineEdit* frmKTImportarComprobantes::cuenta(const QString& dataField)
{
    MatrizTextos m;
    for (QLineEdit* e : txtCuentasCpra)
        m.insert(e->property("Index").toInt(), e);
    return m.value(gTexto.ClsID(dataField, m));
}

CuentasImportacion frmKTImportarComprobantes::cuentasMostradas()
{
    CuentasImportacion c;
    // Each entry pairs a field name with a pointer to a member of CuentasImportacion, so one loop
    // serves all the accounts. `this->` is needed because the loop's own `cuenta` hides the
    // method.
    for (const auto& [campo, cuenta] : CamposCuentas)
        c.*cuenta = this->cuenta(QLatin1String(campo))->text();
    return c;
}

// The reverse of cuentasMostradas. It overwrites what the boxes hold, so text worth keeping must
// go to RecordarCuentas first.
void frmKTImportarComprobantes::aFormulario()
{
    for (const auto& [campo, cuenta] : CamposCuentas)
        this->cuenta(QLatin1String(campo))->setText(arranque_.cuentas.*cuenta);
}

// Takes a snapshot of the controls into `arranque_`. The kind is reset first, so with no button
// ticked it ends empty instead of keeping that of an earlier run.
void frmKTImportarComprobantes::desdeFormulario()
{
    ArranqueImportacion& a = arranque_;
    a.tipo.reset();
    for (int i = 0; i < optOpcion.size(); ++i)
        if (optOpcion[i]->isChecked())
            a.tipo = TipoImportacionDeNumero(i);
    // Anything but the second option counts as comparing, so a group with neither option ticked
    // does not turn on the creation of vouchers.
    a.soloComparar = !OptAfip[1]->isChecked();
    a.altaCuentaAuto = chkExistencia->isChecked();
    a.ruta = txtruta->text();
    a.cuentas = cuentasMostradas();
    a.mes = TxtMes->text();
    a.anio = TxtAnio->text();
}

// Second half of the start, after the constructor. The order matters: lists, own accounts, saved
// values, and only then the handlers, which read the restored controls. The orders mode returns
// early with its page fixed; the other modes go on to show the restored kind.
void frmKTImportarComprobantes::Cargar()
{
    InicializaBarraEstado(sbStatusBar, QString());
    // The lists first: a saved choice is restored into a list that holds it. Orders take no
    // business unit.
    if (modo_ != ModoArranque::Pedidos)
        CargarUnidadesNegocio(true);
    // The user's accounts of each kind first: the restored kind shows its own.
    arranque_.cuentasPropias = LeerValoresGuardados(LeerParametrosForm(objectName())).cuentasPropias;
    CargaParametrosForm(this, QString());
    // The boxes as last saved belong to no kind of their own (an earlier version kept there
    // whatever the last kind left): the restored kind's accounts replace them below.
    tipoCuentas_.reset();
    // The saved values cut a text to 254 characters: the column list is the program's own.
    Text1->setPlainText(ColumnasArca());
    // Off until the orders mode is set up below; SSTab1_Click reads it to decide whether the
    // notice may show.
    arranque_.ImpBrumas = false;
    if (ArranqueImportacion::AltaCuentasBloqueada()) {
        if (chkExistencia->isChecked()) {
            chkExistencia->setChecked(false);
            // Called by hand, because setChecked raises no `clicked`: without it the notice about
            // new accounts would stay visible beside an unticked box.
            chkExistencia_Click();
        }
        // The box stays usable with the reason as its tooltip; a tick is undone by
        // chkExistencia_Click, which tells the operator why.
        chkExistencia->setEnabled(true);
        chkExistencia->setToolTip(TextoOpcionBloqueada());
    }
    AplicarEstiloForm(this, true, -1);

    if (modo_ == ModoArranque::Pedidos) {
        optOpcion[6]->setVisible(true);
        optOpcion[6]->setChecked(true);
        // setChecked alone would leave the labels and the view as they were; the handler brings
        // them into line with kind 6.
        optOpcion_Click(6);
        SSTab1->setTabEnabled(0, false);
        Command2->setEnabled(false);
        // Page 0 is disabled, so the user starts on the file page.
        Command1_Click();
        AplicarEstiloForm(this, true, -1);
        // The style gives every colour group the same colours: the disabled page and
        // button must still look unavailable.
        for (QWidget* w : {static_cast<QWidget*>(Command2), static_cast<QWidget*>(SSTab1->tabBar())}) {
            QPalette p = w->palette();
            for (QPalette::ColorRole rol : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
                p.setColor(QPalette::Disabled, rol, QColor(0xA0, 0xA0, 0xA0));
            w->setPalette(p);
        }
        // Set after the page change above, whose handler may have shown the notice. The loop below
        // hides it, and from here on SSTab1_Click leaves it hidden.
        arranque_.ImpBrumas = true;
        // Hidden, not removed: desdeFormulario and cmdImportar_Click still read these controls.
        // The casts give the list a single element type, which a range-for over braces needs.
        for (QWidget* w : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(frameCuentas),
                           static_cast<QWidget*>(cboUnegocio), static_cast<QWidget*>(Label11),
                           static_cast<QWidget*>(lblaviso), static_cast<QWidget*>(chkExistencia), static_cast<QWidget*>(Label6)})
            w->setVisible(false);
        AjustaVista();
        return;
    }
    for (int i = 0; i < optOpcion.size(); ++i)
        if (optOpcion[i]->isChecked()) {
            // Shows the restored kind's own accounts. `tipoCuentas_` was emptied above, so this
            // first call does not record the restored box texts as belonging to some kind.
            optOpcion_Click(i);
            break;
        }
    // Still empty when no kind was restored, or when the restored one has no default accounts. The
    // restored texts then belong to no kind and are cleared.
    if (!tipoCuentas_) {
        arranque_.cuentas = CuentasImportacion{};
        aFormulario();
    }
    // Opens on the first page, whichever page the restored values left current.
    SSTab1->setCurrentIndex(0);
    AjustaVista();
}

// Brings the page into line with the kind chosen and swaps the accounts: the boxes are recorded
// under the old kind, then the new kind's accounts are shown. A kind without default accounts
// leaves the boxes and `tipoCuentas_` alone, so what they hold is still recorded under the earlier
// kind at the next change. Choosing the same kind again records its boxes before showing them.
void frmKTImportarComprobantes::optOpcion_Click(int Index)
{
    AjustaVista();
    ActualizarPreProcesoArca(Index);
    const std::optional<TipoImportacion> tipo = TipoImportacionDeNumero(Index);
    if (tipo && TieneCuentasPorOmision(*tipo)) {
        const bool compras = CuentasDeCompra(*tipo);
        Label6->setText(compras ? QStringLiteral("Se tomaran las siguientes cuentas. Las mismas corresponden al motivo de "
                                                 "compras 1 (Archivo > Tablas > Tablas de Motivos de Compras)")
                                : QStringLiteral("Se tomaran las siguientes cuentas. Las mismas corresponden al motivo de "
                                                 "ventas 1 (Archivo > Tablas > Tablas de Motivos de Ventas)"));
        Label6->repaint();
        frameCuentas->setTitle(compras ? QStringLiteral("Cuentas de Compra") : QStringLiteral("Cuentas de Ventas"));
        // What the boxes hold stays the user's for the kind they were shown for; the kind
        // chosen shows its own, never the other side's.
        if (tipoCuentas_)
            arranque_.RecordarCuentas(*tipoCuentas_, cuentasMostradas());
        // Must come after RecordarCuentas and before aFormulario, which overwrites the boxes from
        // `arranque_.cuentas`.
        arranque_.ElegirTipo(*tipo);
        tipoCuentas_ = tipo;
        aFormulario();
        // The format grid documents the custom files; the hotel kinds leave it as it is.
        if (!EsPxSol(*tipo))
            armaFormato(compras);
    }
    // The model is offered for kinds 0 and 1 alone.
    cmdVerEjemplo->setVisible(Index == 0 || Index == 1);
}

// Rebuilds the grid from scratch. `compras` changes only the Detalle column; the field names and
// the obligatory marks are the same on both sides.
void frmKTImportarComprobantes::armaFormato(bool compras)
{
    struct Fila {
        const char* campo;
        const char* obligatorio;
        const char* compras;
        const char* ventas;
    };
    // The size is written out, so a new field needs it raised too. The texts are read with
    // fromLatin1: keep them plain ASCII, or accented letters from a UTF-8 source come out wrong.
    static const Fila filas[19] = {
        {"Cuenta", "NO", "Si no se informa, se toma el CUIT como referencia", "Si no se informa, se toma el CUIT como referencia"},
        {"Nombre", "NO", "", ""},
        {"CUIT", "SI", "", ""},
        {"Domicilio", "NO", "", ""},
        {"Imputacion", "NO", "Si no se informa se toma como imputacion la cuenta de compras.",
         "Si no se informa se toma como imputacion la cuenta de ventas."},
        {"Fh Subdiario", "SI", "", ""},
        {"Nro Factura", "SI", "Formato : Sucursal-Numero, sin letra.", "Formato : Sucursal-Numero, sin letra."},
        {"Letra", "SI", "", ""},
        {"Fh Comprobante", "SI", "", ""},
        {"Imp. Gravado", "SI", "", ""},
        {"Imp. No Gravado", "NO", "", ""},
        {"Imp. Iva 21", "NO", "", ""},
        {"Imp. Iva 10.5", "NO", "", ""},
        {"Percepcion IVA", "NO", "", ""},
        {"Percepcion IIBB", "NO", "", ""},
        {"Localidad", "NO", "", ""},
        {"Total", "SI", "Si es negativo, entonces TC = NCC", "Si es negativo, entonces TC = NC"},
        {"TC", "NO", "Si no se informa se toma FCC", "Si no se informa se toma FC"},
        {"Vencimiento", "NO", "", ""},
    };
    QTableWidget* g = MSFlexGrid1;
    g->clear();
    g->setColumnCount(4);
    // One title row and one empty row. The loop below writes field n in row n and ends with 21
    // rows: the titles, 19 fields and the empty one.
    g->setRowCount(2);
    // In twips: 1500 gives 100 pixels. The last width is not applied because that column
    // stretches, and columns 1 and 2 are later fitted to their contents.
    const int anchos[4] = {100, 1500, 1000, 5000};
    const char* titulos[4] = {"", "Campo", "Obligatorio", "Detalle"};
    QFont negrita = g->font();
    negrita.setBold(true);
    for (int c = 0; c < 4; ++c) {
        if (c < 3)
            g->setColumnWidth(c, px(anchos[c]));
        auto* it = new QTableWidgetItem(QString::fromLatin1(titulos[c]));
        it->setFont(negrita);
        it->setBackground(QColor(0xE0, 0xE0, 0xE0));
        it->setTextAlignment(c == 2 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        g->setItem(0, c, it);
    }
    g->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // Each row is written into the last row, which then grows by one: one empty row stays.
    for (const Fila& f : filas) {
        const int r = g->rowCount() - 1;
        g->setItem(r, 1, new QTableWidgetItem(QString::fromLatin1(f.campo)));
        auto* ob = new QTableWidgetItem(QString::fromLatin1(f.obligatorio));
        ob->setTextAlignment(Qt::AlignCenter);
        g->setItem(r, 2, ob);
        auto* detalle = new QTableWidgetItem(QString::fromLatin1(compras ? f.compras : f.ventas));
        detalle->setToolTip(detalle->text());
        g->setItem(r, 3, detalle);
        g->setRowCount(r + 2);
    }
    // The titles and field names whole; a long Detalle wraps inside its row.
    g->resizeColumnToContents(1);
    g->resizeColumnToContents(2);
    // Last, because the height of a wrapped row depends on the final column widths.
    g->resizeRowsToContents();
}

// Fits the first page to the ticked kind; 2 and 3 are the tax-site ones. It reads the buttons, not
// an argument, so the right button must be ticked before the call.
void frmKTImportarComprobantes::AjustaVista()
{
    const bool arca = optOpcion[2]->isChecked() || optOpcion[3]->isChecked();
    TxtMes->setVisible(arca);
    TxtAnio->setVisible(arca);
    if (arca) {
        // The server's date is asked for only with these kinds. Empty boxes get its month and year
        // without padding, so 5 March 2024 gives "3" and "2024"; a period typed or restored
        // earlier is kept.
        const QDate hoy = FechaServidor().date();
        if (TxtMes->text().isEmpty())
            TxtMes->setText(QString::number(hoy.month()));
        if (TxtAnio->text().isEmpty())
            TxtAnio->setText(QString::number(hoy.year()));
    }
    frmtapar->setVisible(arca);
    // Both widgets share the cell, so the help must be brought above the grid to cover it.
    if (arca)
        frmtapar->raise();
}

// Goes to page 1 from wherever the user is; page 2 is reached by its tab. Cargar uses this too.
void frmKTImportarComprobantes::Command1_Click()
{
    SSTab1->setCurrentIndex(1);
}

void frmKTImportarComprobantes::Command2_Click()
{
    SSTab1->setCurrentIndex(0);
}

// Works from the current page; the index of the page left is not used. The run list is read again
// on each visit to page 2, so a run just finished is in it.
void frmKTImportarComprobantes::SSTab1_Click(int)
{
    lblaviso->setVisible(chkExistencia->isChecked() && !arranque_.ImpBrumas);
    if (SSTab1->currentIndex() == 2)
        CargarControl();
}

// Shows or hides the notice and undoes a tick that is not allowed now. The nested call finds the
// box unticked, hides the notice and stops there, so the recursion goes one level deep. The
// message comes last, when the page is already in its final state.
void frmKTImportarComprobantes::chkExistencia_Click()
{
    lblaviso->setVisible(chkExistencia->isChecked());
    if (chkExistencia->isChecked() && ArranqueImportacion::AltaCuentasBloqueada()) {
        chkExistencia->setChecked(false);
        chkExistencia_Click();
        chkExistencia->setEnabled(true);
        MostrarMensajeTemporal(TextoOpcionBloqueada(), 64, QStringLiteral("Aviso al operador"), 0);
    }
}

void frmKTImportarComprobantes::cmdAbrir_Click()
{
    const QString nombre = platform::ui().openFileName(
        QString(),
        QStringLiteral("Archivos de importacion (*.xls *.csv *.txt);;Archivos TXT (*.txt);;Archivos de excel 97-2003 (*.xls *.csv)"),
        QFileInfo(txtruta->text()).absolutePath());
    // An empty name means nothing was chosen: the path already in the box stays.
    if (!nombre.isEmpty())
        txtruta->setText(nombre);
}

// Only the time of day goes into the name: 14:05:09 gives IMPORTACION_COMPROBANTES140509. Another
// day can give the same name, which CopiarModelo settles through createUnique.
QString frmKTImportarComprobantes::NombreCopiaModelo(const QDateTime& momento)
{
    return QStringLiteral("IMPORTACION_COMPROBANTES") + momento.toString(QStringLiteral("HHmmss"));
}

// Returns the path of a copy equal to the model, or an empty string with `error` filled. That copy
// may be a new file or one already there with the same digest; a file with other contents is not
// overwritten.
QString frmKTImportarComprobantes::CopiarModelo(const QString& modelo, const QString& carpeta, const QDateTime& momento,
                                                QString* error)
{
    const QString base = LibFunciones::AgregarBarra(carpeta) + NombreCopiaModelo(momento);
    // Taken before anything is created: an unreadable model gives an empty digest and no file is
    // made.
    const QByteArray resumenModelo = Resumen(modelo);
    QFile fuente(modelo);
    QFile destino;
    // The same model copied again within the second: that copy serves; a copy the user has
    // changed is kept.
    const QString copia =
        resumenModelo.isEmpty() || !fuente.open(QIODevice::ReadOnly)
            ? QString()
            : platform::createUnique(destino, base, QStringLiteral(".xls"), nullptr,
                                     [&](const QString& otra) { return Resumen(otra, true) == resumenModelo; });
    bool bien = !copia.isEmpty();
    // An open `destino` means a new file was made and has to be filled. When an equal copy is
    // reused it stays closed, and nothing is written.
    if (bien && destino.isOpen()) {
        // The mode set on the open file: by its name it could be another file by then.
        bien = platform::copyRest(fuente, destino)
               && destino.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // Closed before it is removed or handed back: some systems refuse to delete an open file,
        // and the caller opens the copy in another program. Removing it after a failure leaves no
        // half-written spreadsheet behind.
        destino.close();
        if (!bien)
            QFile::remove(copia);
    }
    if (bien)
        return copia;
    // `error` may be null when the caller does not want the text.
    if (error)
        *error = QStringLiteral("No se pudo copiar el archivo modelo a ") + base + QStringLiteral(".xls");
    return QString();
}

// Copies the model and opens the copy, so the user's edits do not touch the original.
// CarpetaModelo and CarpetaCopias, when not empty, replace the default folders. When a step fails,
// a message is shown and the rest is skipped.
void frmKTImportarComprobantes::cmdVerEjemplo_Click()
{
    const QString carpetaModelo = CarpetaModelo.isEmpty() ? LibSistema::CarpetaPrograma() : CarpetaModelo;
    const QString modelo = LibFunciones::AgregarBarra(carpetaModelo) + QLatin1String(NombreModelo);
    if (!QFileInfo::exists(modelo)) {
        platform::ui().messageBox(QStringLiteral("No existe el archivo. Solicitelo al encargado de sistemas"), 64,
                                  QStringLiteral("Aviso"));
        return;
    }
    // The program folder is not writable, and the temporary one is emptied: the copy goes to
    // the user's documents (or home) folder.
    const QString carpeta = CarpetaCopias.isEmpty() ? LibSistema::CarpetaDocumentos() : CarpetaCopias;
    QString error;
    const QString copia = CopiarModelo(modelo, carpeta, QDateTime::currentDateTime(), &error);
    if (copia.isEmpty()) {
        platform::ui().messageBox(error, 48, QStringLiteral("Aviso"));
        return;
    }
    if (!platform::ui().openDocument(copia))
        platform::ui().messageBox(QStringLiteral("No se pudo abrir el archivo ") + copia, 48, QStringLiteral("Aviso"));
}

void frmKTImportarComprobantes::cmdVerInforme_Click()
{
    if (informe_.isEmpty())
        return;
    // Checked again at each click, since the report may have been moved or deleted after the run
    // that wrote it.
    if (!QFileInfo::exists(informe_)) {
        platform::ui().messageBox(QStringLiteral("No existe el informe ") + informe_, platform::vbExclamation,
                                  QStringLiteral("Aviso"));
        return;
    }
    if (!platform::ui().openDocument(informe_))
        platform::ui().messageBox(QStringLiteral("No se pudo abrir el informe ") + informe_, platform::vbExclamation,
                                  QStringLiteral("Aviso"));
}

// Refills the list from a MotorImportacion of its own, apart from the state of a run in
// `arranque_`.
void frmKTImportarComprobantes::CargarControl()
{
    LstImportacion->clear();
    MotorImportacion motor;
    for (const QString& texto : motor.CargarControl()) {
        auto* it = new QListWidgetItem(texto, LstImportacion);
        // The run number, kept beside the text it opens.
        bool ok = false;
        // The first eight characters hold the number: "     123" is trimmed and gives 123. A row
        // that does not begin so gets no data, and CmdDetalle_Click treats it as not chosen.
        const qint64 nro = texto.left(8).trimmed().toLongLong(&ok);
        if (ok)
            it->setData(Qt::UserRole, nro);
    }
}

void frmKTImportarComprobantes::CmdDetalle_Click()
{
    const QListWidgetItem* it = LstImportacion->currentItem();
    // No selection and a row without a number both end as 0 and get the same message.
    const qint64 nro = it ? it->data(Qt::UserRole).toLongLong() : 0;
    if (nro <= 0) {
        platform::ui().messageBox(QStringLiteral("elija una importacion de archivos"), 0,
                                  QCoreApplication::applicationName());
        return;
    }
    if (alMostrarControl)
        alMostrarControl(QString::number(nro));
}

// Returns true while a run goes on, whatever the user answers: the caller must then not close.
// "Yes" sets `salirAlTerminar_` and asks the run to stop; cmdImportar_Click closes the window once
// it has ended. After a "Yes" later attempts do not ask again, and after a "No" the run continues.
// The default button is No, so a stray Enter does not stop it.
bool frmKTImportarComprobantes::PedirDetenerImportacion()
{
    if (!arranque_.ImportacionEnCurso())
        return false;
    if (!salirAlTerminar_
        && platform::ui().messageBox(QStringLiteral("Hay una importacion en curso. Se detiene despues del comprobante "
                                                    "actual y se cierra la ventana. ¿Desea detenerla?"),
                                     platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2,
                                     QStringLiteral("Salir"))
               == platform::vbYes) {
        salirAlTerminar_ = true;
        arranque_.DetenerImportacion();
    }
    return true;
}

void frmKTImportarComprobantes::closeEvent(QCloseEvent* e)
{
    // The window never goes while a run it started goes on.
    if (PedirDetenerImportacion()) {
        e->ignore();
        return;
    }
    // Reached also through close() in CmdSalir_Click, which has already saved the values; this
    // handler does no saving of its own.
    QWidget::closeEvent(e);
}

// Saves and closes, in that order. cmdImportar_Click also calls it to finish an exit asked for
// during a run.
void frmKTImportarComprobantes::CmdSalir_Click()
{
    // During a run: asked to stop; the window closes when the run has ended.
    if (PedirDetenerImportacion())
        return;
    // Cleared so the password is not among the saved values; not written back as empty.
    txtArcaClave->blockSignals(true);
    txtArcaClave->clear();
    // The boxes may hold edits not yet recorded under their kind. They must go into
    // `cuentasPropias` before the next line turns it into the records to save.
    if (tipoCuentas_)
        arranque_.RecordarCuentas(*tipoCuentas_, cuentasMostradas());
    GuardaParametrosForm(this, QString(), RegistrosCuentasPropias(arranque_.cuentasPropias));
    close();
}

// Replaces the list and selects its first entry; an empty list leaves nothing selected. It
// discards the current choice, so it has to run before the saved one is restored.
void frmKTImportarComprobantes::CargarUnidadesNegocio(bool todas)
{
    cboUnegocio->clear();
    cboUnegocio->addItems(arranque_.CargarUnidadesNegocio(todas));
    cboUnegocio->setCurrentIndex(0);
}

// Checks that a kind is ticked, takes the snapshot, clears the traces of the last run, imports and
// shows the outcome. The window still answers while Importar works, so this handler can be entered
// again before it returns.
void frmKTImportarComprobantes::cmdImportar_Click()
{
    if (std::none_of(optOpcion.cbegin(), optOpcion.cend(), [](const QRadioButton* o) { return o->isChecked(); })) {
        platform::ui().messageBox(QStringLiteral("Seleccione el tipo de importacion"), platform::vbInformation,
                                  QStringLiteral("Aviso"));
        return;
    }
    // A second click during a run is ignored here, before desdeFormulario could change the
    // settings that run is using.
    if (arranque_.ImportacionEnCurso())
        return;
    desdeFormulario();
    // The line of the last run goes: a start refused now must not show its counts.
    informe_.clear();
    cmdVerInforme->setEnabled(false);
    lblStatus->setToolTip(QString());
    if (arranque_.alMostrarEstado)
        arranque_.alMostrarEstado(QStringLiteral(".."), false);
    // Returns when the run has ended or was refused, so what follows can use the result directly.
    // The business unit goes as an argument because desdeFormulario does not copy it.
    const ResultadoImportacion r = arranque_.Importar(cboUnegocio->currentText());
    // An empty run number with a message means the import did not get as far as a number, so the
    // reason is shown. With a number, the last status the run wrote stays.
    if (r.NroTransmision.isEmpty() && !r.mensaje.isEmpty() && arranque_.alMostrarEstado)
        arranque_.alMostrarEstado(r.mensaje, false);
    // The button is enabled only for a report that is really there; otherwise it stays disabled
    // from the clearing above.
    if (!r.ArchivoInforme.isEmpty() && QFileInfo::exists(r.ArchivoInforme)) {
        informe_ = r.ArchivoInforme;
        cmdVerInforme->setEnabled(true);
        lblStatus->setToolTip(QStringLiteral("Informe: ") + informe_);
    }
    // Carries out the exit accepted in PedirDetenerImportacion. The run must be over, or
    // CmdSalir_Click would meet the same guard and return without closing.
    if (salirAlTerminar_ && !arranque_.ImportacionEnCurso()) {
        salirAlTerminar_ = false;
        CmdSalir_Click();
    }
}

/*
 * A lookup box that turns typed text into a code: a text field, a result list, three clickable
 * pictures and a calendar for dates. BusquedaDisponible sets up estado_ for a table and opens the
 * connection if needed, and the searches, the creation of new codes and the layout all depend on
 * what it leaves. A text change passes through TextoCambiado and Busqueda to BuscarUnaVez, which
 * fills the list, or to CargarCalendario while the calendar shows. ObtieneCodigo ends a choice by
 * storing codigo and emitting CodigoObtenido. Searches let window events run, so flags such as
 * buscando_, llenando_ and omitirBusqueda_ keep handlers from acting at the wrong moment.
 */
#include "lookup_box/BusquedaCodigo.h"

#include "data/Conexion.h"
#include "data/EsperaSqlite.h"
#include "data/ModErrores.h"
#include "forms_support/ModParametrosForm.h"
#include "forms_support/InputRestriction.h"
#include "platform/ui/PendingEvents.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <functional>
#include <mutex>
#include <utility>

using namespace busqueda;

namespace {

const QString kMensajeAlta = QStringLiteral("ERROR EN EL ALTA DIRECTA, UTILICE LA OPCION DEL MENÚ CORRESPONDIENTE.");

// The configuration procedure's stand-in on the embedded engine: the key's row of
// TA_CONFIGURACION, as the configuration reader finds it.
Conexion::Filas ConfiguracionEmbebida(Conexion& cn, const QStringList& args)
{
    // value(0) gives an empty string for an empty list, so a call without arguments looks up an
    // empty key instead of reading past the end.
    return cn.consultar(QStringLiteral("SELECT VALOR AS Valor, VALORAUX AS ValorAux FROM TA_CONFIGURACION "
                                       "WHERE CLAVE = ?"),
                        {args.value(0).trimmed()});
}

// Every box calls this from its constructor; the once flag keeps the registration to one per
// process.
void RegistrarProcedimientos()
{
    static std::once_flag una;
    std::call_once(una, [] { Conexion::registrarProcedimiento(QStringLiteral("sp1_getCfg"), ConfiguracionEmbebida); });
}

// The three small pictures, drawn at 16 x 16.
QPixmap Dibujo(char cual)
{
    QPixmap p(16, 16);
    // A new pixmap holds undefined pixels, so it is cleared before the strokes are drawn.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // 'k' gives a green tick, 'm' a blue plus, any other letter a red cross.
    QPen pen(cual == 'k' ? QColor(0, 140, 0) : cual == 'm' ? QColor(0, 90, 200) : QColor(200, 0, 0), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    g.setPen(pen);
    if (cual == 'k') {
        g.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
        g.drawLine(QPointF(6.5, 12), QPointF(13, 4));
    } else if (cual == 'm') {
        g.drawLine(QPointF(8, 3), QPointF(8, 13));
        g.drawLine(QPointF(3, 8), QPointF(13, 8));
    } else {
        g.drawLine(QPointF(4, 4), QPointF(12, 12));
        g.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return p;
}

QString TituloAplicacion()
{
    const QString t = QGuiApplication::applicationDisplayName();
    return t.isEmpty() ? QCoreApplication::applicationName() : t;
}

}  // namespace

BusquedaCodigo::BusquedaCodigo(QWidget* parent) : QWidget(parent)
{
    RegistrarProcedimientos();
    setObjectName(QStringLiteral("BusquedaCodigo"));
    TxtBusqueda = new QLineEdit(this);
    TxtBusqueda->setObjectName(QStringLiteral("TxtBusqueda"));
    QFont f(QStringLiteral("Arial Rounded MT Bold"));
    f.setPointSizeF(8.25);
    TxtBusqueda->setFont(f);
    LstBusqueda = new QListWidget(this);
    LstBusqueda->setObjectName(QStringLiteral("LstBusqueda"));
    // A QLabel has no clicked signal, so each picture gets the event filter, and eventFilter takes
    // a mouse release on it as the click.
    auto imagen = [&](const char* nombre, char cual) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(nombre));
        l->setPixmap(Dibujo(cual));
        l->setScaledContents(true);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        return l;
    };
    IMGOK = imagen("IMGOK", 'k');
    imgMas = imagen("imgMas", 'm');
    ImgX = imagen("ImgX", 'x');
    imgMas->hide();

    Calendar = new QFrame(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setFrameShape(QFrame::NoFrame);
    Calendar->setAutoFillBackground(true);
    Calendar->hide();
    CmbMes = new QComboBox(Calendar);
    CmbMes->setObjectName(QStringLiteral("CmbMes"));
    CmbMes->setEditable(true);
    CmbMes->setEditText(QStringLiteral(" "));
    CmbAnio = new QComboBox(Calendar);
    CmbAnio->setObjectName(QStringLiteral("CmbAño"));
    CmbAnio->setEditable(true);
    CmbAnio->setEditText(QStringLiteral(" "));
    const char* iniciales[7] = {"L", "Ma", "Mi", "J", "V", "S", "D"};
    // The letters start on Monday, but Sunday, the last entry, has the smallest left position
    // (240) and so stands in the first column. The columns are 360 twips apart, like the day
    // buttons below.
    const int izquierdas[7] = {600, 960, 1320, 1680, 2040, 2400, 240};
    for (int i = 0; i < 7; ++i) {
        LblDesc[i] = new QLabel(QLatin1String(iniciales[i]), Calendar);
        LblDesc[i]->setObjectName(QStringLiteral("LblDesc_%1").arg(i));
        LblDesc[i]->setGeometry(px(izquierdas[i]), px(720), px(qstrlen(iniciales[i]) == 1 ? 135 : 255), px(255));
    }
    GrupoDias = new QButtonGroup(this);
    GrupoDias->setExclusive(true);
    QFont negrita = font();
    negrita.setBold(true);
    for (int i = 0; i < 42; ++i) {
        auto* b = new QPushButton(QStringLiteral("."), Calendar);
        b->setObjectName(QStringLiteral("OptDia_%1").arg(i));
        b->setCheckable(true);
        b->setFont(negrita);
        // Six rows of seven. Button 8, for example, falls in column 1, row 1, at 480 by 1320
        // twips, which is pixel 32, 88 when a pixel is 15 twips.
        b->setGeometry(px(120 + 360 * (i % 7)), px(960 + 360 * (i / 7)), px(360), px(360));
        b->installEventFilter(this);
        GrupoDias->addButton(b, i);
        OptDia[i] = b;
        // EscribirDia changes the text, which leads through TextoCambiado to CargarCalendario and
        // can redraw the month and clear the checks. The day is therefore looked up and checked
        // again after the write.
        connect(b, &QPushButton::clicked, this, [this, i] {
            if (!calendarioListo_)
                return;
            EscribirDia(i);
            bool no = false;
            Seleccionar(IndCaption(OptDia[i]->text()), no);
        });
    }
    CmbMes->setGeometry(px(120), px(240), px(1335), px(315));
    CmbAnio->setGeometry(px(1680), px(240), px(975), px(315));
    // Choosing a month or year only redraws the grid; the text keeps its date until a day is
    // clicked. The activated signal comes from the user's choice alone, so setEditText elsewhere
    // does not lead back here.
    auto redibujar = [this] { ArmarAlmanaque(Nromes(CmbMes->currentText().trimmed()), CmbAnio->currentText().trimmed().toInt()); };
    connect(CmbMes, qOverload<int>(&QComboBox::activated), this, redibujar);
    connect(CmbAnio, qOverload<int>(&QComboBox::activated), this, redibujar);

    // A typed key searches after a short pause, and a new key cancels the pending search:
    // over a large table each search may scan it whole. Other changes search at once.
    pausa_ = new QTimer(this);
    pausa_->setSingleShot(true);
    pausa_->setInterval(250);
    // Busqueda works from Buscar, which BuscarUnaVez empties when it finishes, so it is filled
    // again from the box first.
    connect(pausa_, &QTimer::timeout, this, [this] {
        Buscar = TxtBusqueda->text();
        Busqueda();
    });
    // textEdited comes only from the user's editing, not from setText, and arrives ahead of
    // textChanged. TextoCambiado can therefore tell typing from a text set by the program.
    connect(TxtBusqueda, &QLineEdit::textEdited, this, [this] { tecleado_ = true; });
    connect(TxtBusqueda, &QLineEdit::textChanged, this, &BusquedaCodigo::TextoCambiado);
    // Clearing and filling the list move the current row too; without the llenando_ test that
    // would write a description over the text being typed. itemClicked is connected as well
    // because a click on the row already current changes no row.
    connect(LstBusqueda, &QListWidget::currentRowChanged, this, [this] {
        if (!llenando_)
            ClickLista();
    });
    connect(LstBusqueda, &QListWidget::itemClicked, this, [this] { ClickLista(); });
    connect(LstBusqueda, &QListWidget::itemDoubleClicked, this, [this] { ObtieneCodigo(false); });
    TxtBusqueda->installEventFilter(this);
    LstBusqueda->installEventFilter(this);
    CmbMes->installEventFilter(this);
    CmbAnio->installEventFilter(this);

    // All children must exist by now, since both the look and the layout use them. Acomodar is
    // called directly because a hidden widget gets its resize event only when it is about to be
    // shown.
    AplicarAspecto();
    resize(px(3930), px(3780));
    Acomodar();
}

BusquedaCodigo::~BusquedaCodigo() = default;

void BusquedaCodigo::UsarConexion(std::unique_ptr<Conexion> c)
{
    // The box owns the connection from here on. It counts as closed until AbrirConexion runs,
    // which uses this object and makes its own only when the pointer is null.
    cnn_ = std::move(c);
    conexionAbierta_ = false;
}

int BusquedaCodigo::px(int twips) const
{
    // Adding 0.5 before the cut rounds to the nearest pixel for sizes from 0 up: at 15 twips per
    // pixel, 3930 gives 262 and 10 gives 1. A scale that is not positive falls back to 15.
    const double t = forms::TwipsPorPixel(this);
    return int(twips / (t > 0 ? t : 15.0) + 0.5);
}

void BusquedaCodigo::AplicarAspecto()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    Calendar->setPalette(p);
    TxtBusqueda->setFrame(false);
    QPalette t = TxtBusqueda->palette();
    t.setColor(QPalette::Base, Qt::white);
    t.setColor(QPalette::Text, Qt::black);
    TxtBusqueda->setPalette(t);
}

// The design size; a date box takes the calendar's.
QSize BusquedaCodigo::sizeHint() const
{
    // tag_ decides the size, which is why BusquedaDisponible calls updateGeometry after changing
    // it.
    if (tag_.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0)
        return {px(2775), px(3255) + px(285)};
    return {px(3930), px(3780)};
}

// isHidden reports only an explicit hide, so the answer also holds while the window around the box
// is not on screen yet.
bool BusquedaCodigo::CalendarioVisible() const { return !Calendar->isHidden(); }

void BusquedaCodigo::resizeEvent(QResizeEvent* ev)
{
    QWidget::resizeEvent(ev);
    Acomodar();
}

void BusquedaCodigo::Acomodar()
{
    // The resize for a date box further down raises a resize event that leads back here; the flag
    // cuts off that inner call.
    if (acomodando_)
        return;
    acomodando_ = true;
    AplicarAspecto();
    TxtBusqueda->setGeometry(0, 0, TxtBusqueda->width() > 0 ? TxtBusqueda->width() : px(3045), px(285));
    IMGOK->setGeometry(px(3160), px(10), px(200), px(200));
    imgMas->setGeometry(px(3435), 0, px(195), px(195));
    ImgX->setGeometry(px(3660), px(10), px(195), px(195));
    Calendar->setGeometry(0, px(240), px(2775), px(3255));
    if (tag_.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0) {
        // The box takes the calendar's size plus the text line, so width() below already gives the
        // new width. The calendar itself is shown by CargarCalendario, not here.
        resize(Calendar->width(), Calendar->height() + TxtBusqueda->height());
        Calendar->move(0, TxtBusqueda->height());
        LstBusqueda->hide();
    } else {
        Calendar->hide();
        LstBusqueda->show();
    }
    // The text gets what the three pictures and a small gap leave. At 15 twips per pixel a box 262
    // wide gives 262 - (13 + 13 + 13 + 7) = 216. In a box too narrow for that, the text keeps its
    // former width, and the pictures are then lined up to its right.
    const int ancho = width() - (ImgX->width() + imgMas->width() + IMGOK->width() + px(100));
    if (ancho >= 0)
        TxtBusqueda->resize(ancho, TxtBusqueda->height());
    IMGOK->move(TxtBusqueda->x() + TxtBusqueda->width() + px(10), IMGOK->y());
    imgMas->move(IMGOK->x() + IMGOK->width() + px(10), imgMas->y());
    ImgX->move(imgMas->x() + imgMas->width() + px(10), ImgX->y());
    LstBusqueda->setGeometry(px(20), TxtBusqueda->y() + TxtBusqueda->height() + px(20), std::max(0, width() - px(40)),
                             height());
    acomodando_ = false;
}

// ---------------------------------------------------------------- connection

void BusquedaCodigo::AbrirConexion()
{
    // Without a connection string nothing is opened and no message appears; searches then just
    // leave the list empty.
    if (connString_.trimmed().isEmpty()) {
        conexionAbierta_ = false;
        return;
    }
    QString base;
    // The work is cut into steps so that the operator's answer to an error applies to the failing
    // step alone. Their order matters: the database name is read before opening, and the settings
    // need an open connection.
    const std::function<void()> pasos[] = {
        [&] {
            if (connString_.indexOf(QLatin1String("database"), 0, Qt::CaseInsensitive) < 0)
                throw KtError(3001, QStringLiteral("La cadena de conexión no indica la base de datos."),
                              QStringLiteral("BusquedaCodigo"));
            base = BaseDeDatosDeConexion(connString_);
        },
        [&] {
            // A connection handed over through UsarConexion is kept.
            if (!cnn_)
                cnn_ = std::make_unique<Conexion>();
            cnn_->Open(connString_);
            // A rare text reads every row of a large table: mapped pages spare a read call
            // per page (the engine maps for reading only).
            if (cnn_->esSqlite())
                QSqlQuery(cnn_->baseQt()).exec(QStringLiteral("PRAGMA mmap_size=268435456"));
        },
        [&] { conexionAbierta_ = true; },
        [&] {
            cnn_->setDefaultDatabase(base);
            cnn_->CommandTimeout = 60;
        },
        [&] {
            QString aux;
            // Only the text SI, in upper or lower case, turns a switch on. The blank that sp_Cfg
            // returns for a missing key, or its empty text after an error, leaves it off.
            DeshabilitarBCArticulos =
                sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigoArt"), aux).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
            DeshabilitarBCTodos =
                sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigo"), aux).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
        },
    };
    // Retry runs the same step again, Ignore moves on to the next, and any other answer ends the
    // opening with the steps done so far still in effect.
    for (size_t i = 0; i < std::size(pasos);) {
        try {
            pasos[i]();
            ++i;
        } catch (const KtError& e) {
            const int r = TratamientoErrores(e);
            if (r == platform::vbRetry)
                continue;
            if (r != platform::vbIgnore)
                return;
            ++i;
        }
    }
}

// Returns the value of a configuration key and puts its auxiliary value in ValorAux. A key without
// a row gives a single blank, while an error the operator does not ignore gives an empty text, so
// callers can tell the two apart.
QString BusquedaCodigo::sp_Cfg(const QString& Campo, QString& ValorAux)
{
    Conexion::Filas f;
    QString resultado;
    const std::function<void()> pasos[] = {
        [&] {
            // Window events run here, so other handlers of this box may execute before the query
            // starts.
            QCoreApplication::processEvents();
            if (!cnn_)
                throw KtError(3709, QStringLiteral("La conexión no está abierta."), QStringLiteral("BusquedaCodigo"));
            // The key is bound to the procedure's one parameter (@Campo); the embedded engine
            // hands it to the registered stand-in.
            f = cnn_->consultar(QStringLiteral("EXEC sp1_getCfg ?"), {Campo});
        },
        [&] {
            if (f.filas.isEmpty()) {
                resultado = QStringLiteral(" ");
                ValorAux.clear();
                return;
            }
            // Columns are found by name in any case, since their order is up to the procedure; a
            // column that is absent reads as empty text.
            auto col = [&](const char* n) {
                for (int i = 0; i < f.nombres.size(); ++i)
                    if (f.nombres[i].compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                        return LibFunciones::ValorSinNulo(f.filas.first().value(i));
                return QString();
            };
            resultado = col("Valor");
            ValorAux = col("ValorAux");
            static const char* const mensajes[] = {"Mensaje_Respuesta", "Mensaje_Recibido", "Mensaje_Bienvenida",
                                                   "Mensaje_FueraHorario", "Mensaje_ContactosIgnorados"};
            // For these message keys the auxiliary value stands in for an empty main one:
            // Mensaje_Bienvenida with an empty Valor and a ValorAux of "Hola" returns "Hola".
            for (const char* m : mensajes)
                if (Campo.compare(QLatin1String(m), Qt::CaseInsensitive) == 0 && resultado.isEmpty()
                    && !ValorAux.isEmpty())
                    resultado = ValorAux;
        },
    };
    // Unlike in AbrirConexion, a retry answer does not repeat the step. Ignoring a failed query
    // leaves f without rows, so the second step returns the blank.
    for (size_t i = 0; i < std::size(pasos);) {
        try {
            pasos[i]();
            ++i;
        } catch (const KtError& e) {
            if (TratamientoErrores(e, 18, QStringLiteral("sp_Cfg")) != platform::vbIgnore)
                return QString();
            ++i;
        }
    }
    return resultado;
}

// Shows the error and returns the operator's answer, on which the step loops decide how to go on.
// An error number of 0 means no error and returns 0 without a message.
int BusquedaCodigo::TratamientoErrores(const KtError& CodErr, int Botones, const QString& Rutina)
{
    if (CodErr.number == 0)
        return 0;
    const QString titulo = CodErr.source + ErroresParteRutina(Rutina) + QStringLiteral(" Aviso al operador!!! ");
    const int r = platform::ui().messageBox(ErroresPrompt(CodErr), Botones, titulo);
    // Logged after the message because the log line includes the answer given.
    ErroresAgregarLinea(ErroresRutaLogGeneral(),
                        ErroresLineaLog(QDateTime::currentDateTime(), Rutina, CodErr, r, VarianteErrores::Clase));
    return r;
}

QString BusquedaCodigo::FieldVal(const QVariant& v) { return LibFunciones::ValorSinNulo(v); }

// ---------------------------------------------------------------- registry

bool BusquedaCodigo::BusquedaDisponible(QString& tabla)
{
    // The name is kept exactly as the host gave it: tag_ selects the date layout and the key mask,
    // while estado_ gets the trimmed table name.
    tag_ = tabla;
    updateGeometry();
    // Leaving here keeps estado_ and tablaValida_ as they were before the call.
    if (DeshabilitarBCTodos)
        return false;
    Calendar->hide();
    estado_.Tabla = tabla.trimmed();
    // These values are bound into the statements, so those of the former table must not reach the
    // new one's.
    estado_.valoresTabla.clear();
    bool resultado = true;
    // Switched-off articles end the call before any connection is opened. An unavailable table
    // goes on, because ReglasPosteriores still has to run and the name may pass as a plain
    // identifier below.
    switch (AplicarRegistro(tabla, estado_, DeshabilitarBCArticulos)) {
    case Registro::ArticulosApagados: return false;
    case Registro::NoDisponible: resultado = false; break;
    case Registro::Calendario: CargarCalendario(); break;
    case Registro::Disponible: break;
    }
    // The account is passed as a bound value, not written into the statement's text.
    if (estado_.Tabla == TablaTelefonos())
        estado_.valoresTabla = {Cuenta.trimmed()};
    bool vendedor = false;
    ReglasPosteriores(tabla, estado_, resultado, vendedor);
    // Only a name the registry gave or a plain identifier ever reaches a statement.
    tablaValida_ = resultado || EsIdentificador(estado_.Tabla);
    // The user's IdVendedor is added to estado_ before the first search is built from it. A user
    // without a row, a missing column, an empty value or a failing query adds nothing.
    if (vendedor && !Usuario.trimmed().isEmpty()) {
        if (!conexionAbierta_)
            AbrirConexion();
        try {
            if (conexionAbierta_) {
                const auto f = cnn_->consultar(
                    QStringLiteral("SELECT * FROM ta_USUARIOS where LTRIM(RTRIM(NOMBRE)) = ?"), {Usuario});
                const int i = f.nombres.indexOf(QStringLiteral("IdVendedor"));
                int k = -1;
                for (int j = 0; j < f.nombres.size(); ++j)
                    if (f.nombres[j].compare(QLatin1String("IdVendedor"), Qt::CaseInsensitive) == 0)
                        k = j;
                Q_UNUSED(i);
                if (!f.filas.isEmpty() && k >= 0) {
                    const QString v = LibFunciones::ValorSinNulo(f.filas.first().value(k));
                    if (!v.isEmpty())
                        AgregarVendedor(estado_, v);
                }
            }
        } catch (const KtError&) {
        }
    }
    if (!conexionAbierta_)
        AbrirConexion();
    // Must follow the opening above, since AltaDisponible answers false without an open
    // connection.
    imgMas->setVisible(AltaDisponible());
    // The calendar has already set its own limit of 10 characters, which must stay.
    if (!CalendarioVisible())
        TxtBusqueda->setMaxLength(50);
    // Kept last: setText starts a search at once through TextoCambiado, and BuscarUnaVez would
    // drop the text if the table or the connection were not ready. If the box already shows this
    // very text, no change is signalled and no search runs.
    if (!estado_.Tabla.isEmpty() && !Buscar.isEmpty())
        TxtBusqueda->setText(Buscar.trimmed());
    return resultado;
}

void BusquedaCodigo::setTabla(const QString& v)
{
    if (v == estado_.Tabla)
        return;  // the name the registry left stays as it was judged
    estado_.Tabla = v;
    estado_.valoresTabla.clear();
    // The host's name goes into the statements as it stands: only a plain identifier may.
    tablaValida_ = EsIdentificador(v.trimmed());
}

// True only when ta_tareas holds the table's creation task for this user; a failing query counts
// as no right. It also sets largoCodigo_, to 4 unless TareaAlta changes it, and CrearCodigo builds
// its codes with that length, so this call has to come first there.
bool BusquedaCodigo::AltaDisponible()
{
    largoCodigo_ = 4;
    const QString tarea = TareaAlta(estado_.Tabla, &largoCodigo_);
    if (tarea.isEmpty() || Usuario.trimmed().isEmpty() || !conexionAbierta_ || !cnn_)
        return false;
    try {
        const auto f = cnn_->consultar(QStringLiteral("SELECT tarea FROM ta_tareas where tarea = ? and usuario = ?"),
                                       {tarea, Usuario});
        return !f.filas.isEmpty();
    } catch (const KtError&) {
        return false;
    }
}

// ---------------------------------------------------------------- search

void BusquedaCodigo::TextoCambiado()
{
    Buscar = TxtBusqueda->text();
    CodigoNoConfirmado = Buscar;
    // A search still running is for the text before this one.
    if (buscando_)
        detenerBusqueda_ = true;
    // Read and cleared in one go, so that a later setText is not mistaken for typing.
    const bool tecleado = std::exchange(tecleado_, false);
    // Only typed, non-empty text waits for the pause. A set omitirBusqueda_ has to reach Busqueda
    // at once, because that is where it is used up; left waiting, it would cancel a later search.
    if (tecleado && !Buscar.isEmpty() && !omitirBusqueda_ && !CalendarioVisible()) {
        pausa_->start();
        return;
    }
    pausa_->stop();
    Busqueda();
}

// Runs a search still waiting in pausa_ right away, so that Enter, Down and the tick act on the
// list for the text shown. Does nothing when no search is waiting.
void BusquedaCodigo::BuscarPendiente()
{
    if (!pausa_->isActive())
        return;
    pausa_->stop();
    Buscar = TxtBusqueda->text();
    Busqueda();
}

void BusquedaCodigo::Busqueda()
{
    // With the calendar open there is no list to search. Text in the box wins over Buscar; with a
    // blank box, Buscar stays as it is and CargarCalendario writes it into the box.
    if (CalendarioVisible()) {
        if (!TxtBusqueda->text().trimmed().isEmpty()) {
            TextoIngresado = TxtBusqueda->text();
            Buscar = TextoIngresado;
        } else {
            TextoIngresado = Buscar;
        }
        CargarCalendario();
        return;
    }
    // Used up by one call: ClickLista sets it so that copying a row's description into the box
    // does not rebuild the list the row came from.
    if (omitirBusqueda_) {
        omitirBusqueda_ = false;
        return;
    }
    if (buscando_) {
        // Asked while one runs (its wait lets the window's events run): that one stops and
        // this one follows.
        detenerBusqueda_ = true;
        otraBusqueda_ = true;
        return;
    }
    buscando_ = true;
    // A call made while a search runs only raises the two flags and returns, so searches never
    // nest. This loop then runs again with the newest Buscar, and however many requests arrived
    // during one search, a single further pass serves them.
    do {
        otraBusqueda_ = false;
        detenerBusqueda_ = false;
        BuscarUnaVez();
    } while (otraBusqueda_);
    buscando_ = false;
}

void BusquedaCodigo::BuscarUnaVez()
{
    // clear() changes the current row, and the flag keeps that from reaching ClickLista.
    llenando_ = true;
    LstBusqueda->clear();
    llenando_ = false;
    TextoIngresado = TxtBusqueda->text();
    if (estado_.Tabla.compare(QLatin1String("FECHA"), Qt::CaseInsensitive) == 0)
        return;
    // tablaValida_ matters here because the table name becomes part of the statement's text, where
    // it cannot be bound as a value.
    if (Buscar.isEmpty() || estado_.Tabla.isEmpty() || !tablaValida_ || !cnn_ || !conexionAbierta_) {
        Buscar.clear();
        return;
    }
    const Sentencia s = SentenciaBusqueda(estado_, Buscar, idLista);
    if (!s.sql.isEmpty()) {
        try {
            Conexion::Filas f;
            {
                // A search that runs long keeps the window alive and takes more typing; a
                // newer text stops it.
                platform::InputRestriction soloElTexto({TxtBusqueda});
                // Returning true from the function stops the query. The restriction and the wait
                // both end with this block, before the list is filled.
                EsperaSqlite espera(cnn_->baseQt(), [this] {
                    platform::processPendingEvents();
                    return detenerBusqueda_;
                });
                f = cnn_->consultar(s.sql, s.valores);
            }
            llenando_ = true;
            for (const auto& fila : f.filas) {
                QString clave;
                const QString d = ValorMostrado(estado_, f.nombres, fila, &clave);
                // A row is skipped only when both its description and its key are null; with one
                // of them present it is listed.
                if (d.isNull() && clave.isNull())
                    continue;
                LstBusqueda->setVisible(true);
                LstBusqueda->addItem(LineaLista(d, clave));
            }
            llenando_ = false;
        } catch (const KtError&) {
            // Lowered on failure too, or row changes would be ignored until the next search. A
            // failed query shows no message, just an empty list.
            llenando_ = false;
        }
    }
    // The text typed meanwhile is the next search's.
    if (!detenerBusqueda_)
        Buscar.clear();
}

void BusquedaCodigo::ClickLista()
{
    auto* it = LstBusqueda->currentItem();
    if (!it)
        return;
    const QString d = DescripcionDeLinea(it->text());
    // Must come before the flag is set: setText with the same text signals no change, so
    // omitirBusqueda_ would stay set and swallow the next real search.
    if (TxtBusqueda->text() == d)
        return;
    omitirBusqueda_ = true;
    TxtBusqueda->setText(d);
}

void BusquedaCodigo::ObtieneCodigo(bool DesdeTxt)
{
    // The code comes from the typed text, from the calendar's date or from the selected row. With
    // no row selected it is empty, and the signal is still emitted, so a receiver must be ready
    // for an empty codigo.
    if (DesdeTxt) {
        codigo = TxtBusqueda->text().trimmed();
    } else if (CalendarioVisible()) {
        codigo = TxtBusqueda->text().trimmed();
        Calendar->hide();
    } else {
        auto* it = LstBusqueda->currentItem();
        codigo = it && it->isSelected() ? CodigoDeLinea(it->text()) : QString();
    }
    emit CodigoObtenido();
}

void BusquedaCodigo::ImgX_Click()
{
    // The host gets an empty codigo, which tells it that the choice was dropped.
    TxtBusqueda->clear();
    ObtieneCodigo(true);
}

void BusquedaCodigo::TeclaEnter()
{
    const bool alta = ReglaEnter(!imgMas->isHidden(), LstBusqueda->count(), TxtBusqueda->text()) == AccionEnter::OfrecerAlta;
    // The right is looked at again before offering: the plus sign may be stale.
    if (!alta || !AltaDisponible()) {
        if (alta)
            imgMas->hide();
        ObtieneCodigo(true);
        return;
    }
    // Declining the offer still returns the typed text as the code.
    const int r = platform::ui().messageBox(
        NombreCorto(estado_.Tabla) + QStringLiteral("\r\nDesea dar de alta un registro nuevo?"), platform::vbYesNo,
        QStringLiteral("Aviso al operador"));
    if (r == platform::vbYes)
        CrearCodigo();
    else
        ObtieneCodigo(true);
}

void BusquedaCodigo::IMGOK_Click()
{
    // A search waiting for its pause runs first, since it may replace the current row.
    BuscarPendiente();
    auto* it = LstBusqueda->currentItem();
    if (it && !it->text().trimmed().isEmpty()) {
        // ObtieneCodigo reads the row only when it is selected, and a current row need not be.
        it->setSelected(true);
        ObtieneCodigo(false);
    } else {
        TeclaEnter();
    }
}

void BusquedaCodigo::imgMas_Click() { CrearCodigo(); }

// ---------------------------------------------------------------- direct creation

void BusquedaCodigo::CrearCodigo()
{
    // Stores the typed text as the description of a new record, gives it the next free code and
    // hands that code over as the choice. Every way out that does not succeed leaves the table
    // unchanged and the typed text in the box.
    const QString texto = TxtBusqueda->text().trimmed();
    if (texto.isEmpty() || estado_.Tabla.trimmed().isEmpty())
        return;
    // The right is looked at again here: the plus sign may be stale.
    if (!AltaDisponible()) {
        imgMas->hide();
        return;
    }
    // The insert needs a code column and a single description column; a comma means that several
    // columns make up the description.
    if (estado_.CampoCodigo.isEmpty() || estado_.CampoDescripcion.isEmpty() || estado_.CampoDescripcion.contains(u','))
        return;
    if (!tablaValida_)
        return;
    QString sentencia;
    QString nuevo;
    // The duplicate is looked for as the description will be stored (cut, without commas
    // and apostrophes).
    const QString descripcion = DescripcionAlta(texto);
    try {
        // Check, number and rows in one write transaction: two boxes cannot take the same
        // number or store the same description, and a motive never stays without its input rows.
        cnn_->BeginTrans();
        const Sentencia d = SentenciaDuplicado(estado_, descripcion.trimmed());
        if (!cnn_->consultar(d.sql, d.valores).filas.isEmpty()) {
            // Undone before the message, or the write transaction would stay open for as long as
            // the operator takes to answer.
            cnn_->RollbackTrans();
            platform::ui().messageBox(QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista"),
                                      platform::vbOKOnly, TituloAplicacion());
            return;
        }
        const Sentencia m = SentenciaMaximo(estado_);
        const auto fm = cnn_->consultar(m.sql, m.valores);
        qint32 numero = 1;
        // An empty table passes a null value. A highest number with no successor in range ends as
        // error 6, and the handler below undoes the transaction.
        if (!NumeroSiguiente(fm.filas.isEmpty() ? QVariant() : fm.filas.first().value(0), &numero))
            throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("BusquedaCodigo"));
        nuevo = CodigoNuevo(numero, largoCodigo_);
        // The next number's code may still be in use, so numbers are tried upward until one is
        // free: if the code for 8 exists, 9 is tried. The limit is tested before the increment
        // because going past it would be undefined.
        for (;;) {
            const Sentencia ex = SentenciaExiste(estado_, nuevo);
            if (cnn_->consultar(ex.sql, ex.valores).filas.isEmpty())
                break;
            if (numero == std::numeric_limits<qint32>::max())
                throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("BusquedaCodigo"));
            nuevo = CodigoNuevo(++numero, largoCodigo_);
        }
        const Sentencia alta = SentenciaAlta(estado_, nuevo, descripcion, Cuenta, QDate::currentDate());
        // Kept for the failure messages; an error raised before this point shows none.
        sentencia = alta.sql;
        const auto fa = cnn_->consultar(alta.sql, alta.valores);
        // An insert that reports no affected row is a failure even though no error was raised.
        if (fa.afectadas < 1) {
            cnn_->RollbackTrans();
            platform::ui().messageBox(kMensajeAlta + QStringLiteral("\r\n") + estado_.Tabla + QStringLiteral("\r\n")
                                          + sentencia,
                                      platform::vbOKOnly, TituloAplicacion());
            return;
        }
        if (EsTablaMotivo(estado_.Tabla)) {
            const Insumos in = InsumosDeMotivo(estado_.Tabla);
            const auto pl = cnn_->consultar(in.plantilla);
            if (!pl.filas.isEmpty()) {
                QVariantList copiados;
                // Values are gathered in the order of in.copiadas, the order in which they are
                // bound below. A column the template lacks raises an error, which also undoes the
                // motive just inserted.
                for (const QString& c : in.copiadas) {
                    int k = -1;
                    for (int j = 0; j < pl.nombres.size(); ++j)
                        if (pl.nombres[j].compare(c, Qt::CaseInsensitive) == 0)
                            k = j;
                    if (k < 0)
                        throw KtError(3265, QStringLiteral("Item cannot be found: ") + c, QStringLiteral("BusquedaCodigo"));
                    copiados << LibFunciones::ValorSinNulo(pl.filas.first().value(k));
                }
                const QString ins = SentenciaInsumo(in);
                // Eight rows share the new code and the template's values and differ only in their
                // number, padded with blanks to four characters: "   1" to "   8".
                for (int c = 1; c <= 8; ++c) {
                    QVariantList v{nuevo, QString::number(c).rightJustified(4, u' ')};
                    v += copiados;
                    cnn_->consultar(ins, v);
                }
            }
        }
        cnn_->CommitTrans();
    } catch (const KtError&) {
        // A rollback that fails itself must not keep the message below from appearing.
        try {
            if (cnn_)
                cnn_->RollbackSiAbierta();
        } catch (const KtError&) {
        }
        platform::ui().messageBox(kMensajeAlta + QStringLiteral("\r\n") + estado_.Tabla + sentencia, platform::vbOKOnly,
                                  TituloAplicacion());
        return;
    }
    // Done only after the commit, because setting the text starts a search at once and
    // ObtieneCodigo then reports the new code to the host.
    TxtBusqueda->setText(nuevo);
    ObtieneCodigo(true);
}

// ---------------------------------------------------------------- keys

bool BusquedaCodigo::eventFilter(QObject* o, QEvent* ev)
{
    if (ev->type() == QEvent::MouseButtonRelease) {
        if (o == IMGOK)
            IMGOK_Click();
        else if (o == imgMas)
            imgMas_Click();
        else if (o == ImgX)
            ImgX_Click();
        return QWidget::eventFilter(o, ev);
    }
    if (ev->type() == QEvent::MouseButtonDblClick) {
        // The first click of the pair has only written the date; the double click also takes it
        // and closes the calendar.
        for (int i = 0; i < 42; ++i)
            if (o == OptDia[i]) {
                EscribirDia(i);
                ObtieneCodigo(false);
                return true;
            }
    }
    if (ev->type() == QEvent::MouseButtonPress && o == TxtBusqueda) {
        const bool r = QWidget::eventFilter(o, ev);
        TxtBusqueda->deselect();
        return r;
    }
    if (ev->type() == QEvent::FocusIn && o == TxtBusqueda) {
        const int largo = int(TxtBusqueda->text().size());
        // Queued because the filter runs before the line edit handles the focus itself, which may
        // move the caret. With the calendar open the caret goes to selStartInicial_ if the text is
        // that long, otherwise to the end.
        QMetaObject::invokeMethod(this, [this, largo] {
            TxtBusqueda->setCursorPosition(CalendarioVisible() && selStartInicial_ <= largo ? selStartInicial_ : largo);
        }, Qt::QueuedConnection);
    }
    if (ev->type() == QEvent::KeyRelease && o == LstBusqueda
        && static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Backspace) {
        // Backspace works on the text while the focus stays in the list: "abc" becomes "ab". Since
        // setText does not count as typing, the search runs without a pause.
        const QString t = TxtBusqueda->text().trimmed();
        if (!t.isEmpty())
            TxtBusqueda->setText(TxtBusqueda->text().left(t.size() - 1));
        return true;
    }
    if (ev->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, ev);
    auto* k = static_cast<QKeyEvent*>(ev);
    // While a search runs only the text is edited: the keys that take a code, open the list
    // or leave wait for the search's end.
    if (buscando_ && !k->text().isEmpty() && (k->text().at(0).isPrint() || k->key() == Qt::Key_Backspace))
        return QWidget::eventFilter(o, ev);
    // Printable keys and Backspace have passed above; the caret keys and Delete go on from here.
    // All others, Enter and Escape included, are swallowed until the search ends.
    if (buscando_ && k->key() != Qt::Key_Left && k->key() != Qt::Key_Right && k->key() != Qt::Key_Home
        && k->key() != Qt::Key_End && k->key() != Qt::Key_Delete)
        return true;
    const bool esc = k->key() == Qt::Key_Escape;
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // The box sees the key before its parts.
    if (esc) {
        TxtBusqueda->clear();
        Buscar.clear();
        ObtieneCodigo(true);
    }
    if (o == TxtBusqueda) {
        if (k->key() == Qt::Key_Down || enter)
            BuscarPendiente();  // the list the key acts on is the one for the text shown
        if (k->key() == Qt::Key_Down) {
            if (!CalendarioVisible()) {
                LstBusqueda->setFocus();
                // Making row 0 current goes through ClickLista, so its description appears in the
                // text at once.
                if (LstBusqueda->count() > 0)
                    LstBusqueda->setCurrentRow(0);
            }
            return true;
        }
        if (enter) {
            TeclaEnter();
            return true;
        }
        if (esc) {
            TxtBusqueda->clear();
            ObtieneCodigo(true);
            return true;
        }
        // Backspace becomes 8 and a character its code, such as 65 for "A". Keys without such a
        // code keep 0, skip the mask and go to the line edit.
        int tecla = 0;
        if (k->key() == Qt::Key_Backspace)
            tecla = 8;
        else if (!k->text().isEmpty() && k->text().at(0).unicode() >= 32)
            tecla = k->text().at(0).unicode();
        if (tecla != 0) {
            // The mask sets tecla to 0 when it has applied the key itself; passing the key on
            // would then enter it twice.
            ClsDatosOk(TxtBusqueda, tecla);
            if (tecla == 0)
                return true;
        }
        return QWidget::eventFilter(o, ev);
    }
    if (o == LstBusqueda) {
        if (enter) {
            ObtieneCodigo(false);
            return true;
        }
        return esc;
    }
    for (int i = 0; i < 42; ++i)
        if (o == OptDia[i] && enter) {
            ObtieneCodigo(false);
            return true;
        }
    return esc || QWidget::eventFilter(o, ev);
}

// ---------------------------------------------------------------- calendar

void BusquedaCodigo::ClsDatosOk(QLineEdit* Textos, int& KeyAscii)
{
    // The namespace must be written out, because the method of the same name hides the free
    // function. The box uses tag_ as its mask; any other field uses its "Tag" property.
    const Mascara m = busqueda::ClsDatosOk(Textos == TxtBusqueda ? tag_ : Textos->property("Tag").toString(),
                                           Textos->text(), Textos->cursorPosition(), KeyAscii, Textos->maxLength());
    if (!m.tratada)
        return;
    // The caret is placed after the text because setText moves it to the end. Zero in KeyAscii
    // tells the caller that the key is used up.
    Textos->setText(m.texto);
    Textos->setCursorPosition(m.caret);
    KeyAscii = 0;
}

void BusquedaCodigo::CargarCalendario()
{
    // Each step runs even if an earlier one failed. The calendar is shown first because setText
    // leads back into this method through Busqueda while it is visible; that ends by itself, as
    // setting the same text again signals no change.
    const std::function<void()> pasos[] = {
        [&] {
            Calendar->show();
            LstBusqueda->hide();
            TxtBusqueda->setMaxLength(10);
        },
        [&] { TxtBusqueda->setText(Buscar); },
        [&] {
            const int largo = int(TxtBusqueda->text().size());
            TxtBusqueda->setCursorPosition(selStartInicial_ <= largo ? selStartInicial_ : largo);
        },
        [&] {
            // Empty selectors mean the first opening: they are filled and today's month is drawn.
            // Later calls keep the month on show.
            if (CmbMes->count() >= 2)
                return;
            CargarMesAño();
            const QDate hoy = QDate::currentDate();
            ArmarAlmanaque(hoy.month(), hoy.year());
            bool no = false;
            Seleccionar(IndCaption(hoy.day()), no);
            CmbMes->setEditText(NombreMes(hoy.month()));
            CmbAnio->setEditText(QString::number(hoy.year()));
        },
        [&] {
            const QDate d = LeerFecha(Buscar);
            // Only a complete date moves the calendar: "05/10/2024" has 10 characters and shows
            // October 2024, while a half-typed one leaves the month alone.
            if (!d.isValid() || Buscar.trimmed().size() != 10)
                return;
            ArmarAlmanaque(d.month(), d.year());
            TxtBusqueda->setText(d.toString(QStringLiteral("dd/MM/yyyy")));
            bool no = false;
            Seleccionar(IndCaption(d.day()), no);
            CmbMes->setEditText(NombreMes(d.month()));
            CmbAnio->setEditText(QString::number(d.year()));
        },
        [&] { TxtBusqueda->setFocus(); },
    };
    for (const auto& p : pasos) {
        try {
            p();
        } catch (...) {
        }
    }
}

void BusquedaCodigo::CargarMesAño()
{
    CmbMes->clear();
    for (int i = 1; i <= 12; ++i)
        CmbMes->addItem(NombreMes(i));
    // The first item added to an empty combo becomes current, so the text is set after filling;
    // otherwise January, and 1930 below, would show.
    CmbMes->setEditText(NombreMes(QDate::currentDate().month()));
    CmbAnio->clear();
    for (int a = 1930; a <= 2049; ++a)
        CmbAnio->addItem(QString::number(a));
    CmbAnio->setEditText(QString::number(QDate::currentDate().year()));
}

void BusquedaCodigo::DeseleccionarDias()
{
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted while
    // all 42 are cleared.
    GrupoDias->setExclusive(false);
    for (auto* b : OptDia)
        b->setChecked(false);
    GrupoDias->setExclusive(true);
}

void BusquedaCodigo::ArmarAlmanaque(int Mes, int anio)
{
    const auto dias = busqueda::ArmarAlmanaque(Mes, anio);
    // Clicks on days are ignored while captions and checks are being replaced.
    calendarioListo_ = false;
    for (int i = 0; i < 42; ++i) {
        QPushButton* b = OptDia[i];
        b->setText(dias[i].caption);
        b->setEnabled(dias[i].habilitado);
        QPalette p = b->palette();
        p.setColor(QPalette::ButtonText, dias[i].color);
        // Disabled buttons take their text colour from a separate group, so without this line they
        // would appear in the style's grey.
        p.setColor(QPalette::Disabled, QPalette::ButtonText, dias[i].color);
        b->setPalette(p);
    }
    DeseleccionarDias();
    calendarioListo_ = true;
}

// Gives the index of the first button whose whole caption matches, so 5 finds "5" but not "15". No
// match gives 0, the same as a match on the first button.
int BusquedaCodigo::IndCaption(const QVariant& Caption) const
{
    const QString t = Caption.toString();
    for (int i = 0; i < 42; ++i)
        if (OptDia[i]->text().compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

// DIA is a button index from 0 to 41, not a day of the month; IndCaption converts one into the
// other. Any other index only repaints the "." buttons. With Asignar true the day also switches
// between red and blue; the calls here pass false.
void BusquedaCodigo::Seleccionar(int DIA, bool& Asignar)
{
    for (auto* b : OptDia)
        if (b->text() == QLatin1String(".")) {
            QPalette p = b->palette();
            p.setColor(QPalette::ButtonText, Qt::black);
            b->setPalette(p);
        }
    if (DIA < 0 || DIA > 41)
        return;
    if (Asignar) {
        QPalette p = OptDia[DIA]->palette();
        const QColor c = p.color(QPalette::ButtonText);
        p.setColor(QPalette::ButtonText, c == QColor(255, 0, 0) ? QColor(0, 0, 255) : c == QColor(0, 0, 255) ? QColor(255, 0, 0) : c);
        OptDia[DIA]->setPalette(p);
    }
    calendarioListo_ = false;
    OptDia[DIA]->setChecked(true);
    calendarioListo_ = true;
}

void BusquedaCodigo::EscribirDia(int i)
{
    // The day is padded to two digits, and the month name is turned into its number: button "5"
    // with month 10 and year 2024 writes 05/10/2024.
    TxtBusqueda->setText(OptDia[i]->text().trimmed().rightJustified(2, u'0') + u'/'
                         + QString::number(Nromes(CmbMes->currentText().trimmed())) + u'/'
                         + CmbAnio->currentText().trimmed());
}

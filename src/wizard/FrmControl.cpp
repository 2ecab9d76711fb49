/*
 * Shows what one import run did, voucher by voucher, and lets the user filter the rows, open the
 * run's report or take its bookings back. Cargar turns the run number into the numeric key the
 * other methods share, then fills the heading, the grid and the total line. A filter button
 * repeats the grid and total steps with another condition, and a confirmed deletion repeats all
 * three because the control rows have changed. Most loading steps run inside a wrapper that drops
 * exceptions, so a failed query leaves part of the dialog blank instead of closing it.
 */
#include "wizard/FrmControl.h"

#include "forms_support/ModEstilos.h"
#include "grid/QzDbGrid.h"
#include "platform/ui/UserInteraction.h"
#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/SentenciaParametros.h"
#include "platform/text/LineReader.h"
#include "platform/text/Regional.h"
#include "voucher_import/run/MotorImportacion.h"
#include "voucher_import/run/RegistroTransmisiones.h"
#include "wizard/BorrarAltas.h"
#include "wizard/InformesTransmision.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Titles, conditions and total captions are parallel arrays of six: the button's index picks the
// same position in each. Adding or moving a filter means changing all three, the button loop and
// the upper limit of 5 in the clamps.
const char* const kTitulos[] = {"Ver todos", "Ver registros con errores ", "Ver registros correctos", "Solo Altas",
                                "ARCHIVO:SI Sistema:NO", "ARCHIVO:NO Sistema:SI"};
// The filters' conditions on MENSAJE (texts of the engine, never of the user). A refused or
// failed voucher's row says "Linea N..." (the refusal) or holds "ERROR": it is listed under
// errors and only there. The embedded schema keeps an index for each condition, written
// alike: a change here goes there too (db/schema.sql and the upgrade of ActualizarBase).
const char* const kCondiciones[] = {
    "",
    " AND (MENSAJE LIKE '%ERROR%' OR MENSAJE LIKE 'Linea %')",
    " AND (MENSAJE LIKE '%CORRECTO%' OR MENSAJE LIKE '%EXISTE%') AND MENSAJE NOT LIKE '%ERROR%' AND MENSAJE NOT LIKE "
    "'Linea %'",
    " AND MENSAJE LIKE '%ALTA%'",
    " AND MENSAJE = 'EXISTE EN ARCHIVO NO EN SISTEMA'",
    " AND MENSAJE = 'EXISTE EN SISTEMA Y NO EN ARCHIVO'",
};

// What the grid's total adds under each filter.
const char* const kTotales[] = {
    "Total de todas las filas (altas, existentes, errores y diferencias)",
    "Total de las filas con errores",
    "Total de las filas correctas y de las diferencias",
    "Total de las altas",
    "Total de las filas solo en el archivo",
    "Total de las filas solo en el sistema",
};

// The last line of the report that says the run was stopped, or "".
QString LineaDeDetencion(const QString& informe)
{
    // An empty path or a report that cannot be opened gives an empty text, which the caller takes
    // as nothing to add.
    platform::LineReader l;
    if (informe.isEmpty() || !l.open(informe))
        return QString();
    QString hallada;
    platform::LineReader::Line linea;
    // The whole report is read and each match replaces the one before, so the last wins. Lines
    // flagged as too long are passed over.
    while (l.next(linea))
        if (!linea.tooLong && linea.text.startsWith(kTextoDetenida))
            hallada = linea.text.trimmed();
    return hallada;
}

// Runs one step and drops whatever it throws. Wrapping steps separately matters: those after a
// failed one still run, whereas inside a single call the rest of the lambda is lost.
template <typename F>
void paso(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}

}  // namespace

FrmControl::FrmControl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmControl"));
    setWindowTitle(QStringLiteral("Ver todos"));
    setWindowState(windowState() | Qt::WindowMaximized);
    auto* raiz = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        auto* o = new QRadioButton(QString::fromUtf8(kTitulos[i]), this);
        o->setObjectName(QStringLiteral("OptTipo%1").arg(i));
        OptTipo << o;
        arriba->addWidget(o);
        // The index is captured by value, since the loop variable is gone by the time the button
        // is clicked. The clicked signal answers the user only, so the setChecked below marks the
        // first filter without starting a load before a run number exists.
        connect(o, &QRadioButton::clicked, this, [this, i] { OptTipo_Click(i); });
    }
    OptTipo[0]->setChecked(true);
    arriba->addStretch(1);
    CmdBorrar = new QPushButton(QStringLiteral("Borrar Altas"), this);
    CmdSalir = new QPushButton(QStringLiteral("SALIR"), this);
    arriba->addWidget(CmdBorrar);
    arriba->addWidget(CmdSalir);
    raiz->addLayout(arriba);
    auto* registro = new QHBoxLayout;
    LblTransmision = new QLabel(this);
    LblTransmision->setObjectName(QStringLiteral("LblTransmision"));
    LblTransmision->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblTransmision->setWordWrap(true);
    CmdInforme = new QPushButton(QStringLiteral("Ver Informe"), this);
    CmdInforme->setObjectName(QStringLiteral("CmdInforme"));
    // Stays disabled until cargarTransmision has found a report for the run.
    CmdInforme->setEnabled(false);
    registro->addWidget(LblTransmision, 1);
    registro->addWidget(CmdInforme);
    raiz->addLayout(registro);
    LblTotal = new QLabel(this);
    LblTotal->setObjectName(QStringLiteral("LblTotal"));
    LblTotal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LblTotal->setWordWrap(true);
    raiz->addWidget(LblTotal);
    QzDbGrid1 = new grid::QzDbGrid(this);
    QzDbGrid1->setPrimaryKey(QStringLiteral("ID"));
    QzDbGrid1->setPageSize(4000);
    QzDbGrid1->setFormatDate(103);
    QzDbGrid1->setColumnas(false);
    // A voucher counts in the total with its type's sign, whatever sign its row stores.
    QzDbGrid1->pSumando = [this](int fila, const QString&, const Moneda& valor) {
        // The hook receives the row and the amount but not the voucher type, so the type is read
        // from the TC cell of that row. cargarTotal applies the same sign function, which keeps
        // the grid's sums and the label on one rule.
        const grid::MsFlexGrid& g = *QzDbGrid1->MsFlexGrid();
        return ImporteConSigno(g.TextMatrix(fila, QzDbGrid1->IndexColGrid(QStringLiteral("TC"))), valor);
    };
    connect(QzDbGrid1, &grid::QzDbGrid::ColumnasAjustadas, this, &FrmControl::AjustarMensaje);
    // The filter sits on the viewport, not the dialog, because the viewport's width is what
    // AjustarMensaje divides among the columns.
    QzDbGrid1->MsFlexGrid()->vista()->viewport()->installEventFilter(this);
    raiz->addWidget(QzDbGrid1, 1);
    LblMensaje = new QLabel(this);
    LblMensaje->hide();
    raiz->addWidget(LblMensaje);
    connect(CmdBorrar, &QPushButton::clicked, this, &FrmControl::CmdBorrar_Click);
    connect(CmdSalir, &QPushButton::clicked, this, &FrmControl::CmdSalir_Click);
    connect(CmdInforme, &QPushButton::clicked, this, &FrmControl::CmdInforme_Click);
    resize(1100, 650);
    // Styling is optional: if it throws, the dialog is still built with its default look.
    paso([&] { AplicarEstiloForm(this, true, -1); });
}

// Builds the grid's query by joining text. The run number comes from an integer and the condition
// from a fixed table, so no user text enters it. Each condition starts with its own AND, and the
// empty one lists the whole run. An index outside the table is brought to the nearest end: 9
// becomes 5.
QString FrmControl::Sentencia(qint64 nro, int indice)
{
    return QStringLiteral("SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =") + QString::number(nro)
           + QString::fromUtf8(kCondiciones[std::clamp(indice, 0, 5)]) + QStringLiteral(" ORDER BY FECHA ");
}

// Order matters: the key, the query, the column setup and the field to total are set before
// LoadQzDBGrid, which works from them. The columns are fitted again afterwards because the texts
// are only there once the rows are loaded, and the message column comes last since its width
// depends on the others.
void FrmControl::cargarSentencia(const QString& sql)
{
    paso([&] {
        QzDbGrid1->setFocus();
        QzDbGrid1->MsFlexGrid()->SetFocus();
        QzDbGrid1->MsFlexGrid()->setRow(1);
        QzDbGrid1->MsFlexGrid()->setCol(1);
    });
    paso([&] { QzDbGrid1->setPrimaryKey(QStringLiteral("id")); });
    paso([&] { QzDbGrid1->setSql(sql); });
    paso([&] { QzDbGrid1->setColumnas(true); });
    // Set before the load, so that the first page shows its totals too.
    paso([&] { QzDbGrid1->pCamposTotalizar = QStringLiteral("IMPORTE"); });
    paso([&] { QzDbGrid1->AjustarColumnas(); });
    paso([&] { QzDbGrid1->LoadQzDBGrid(); });
    paso([&] { QzDbGrid1->AjustarColumnas(); });
    paso([&] { AjustarMensaje(); });
}

// Gives the message column the room left by the visible columns before it, wrapping its texts as a
// last resort. It runs after a load, after the grid fits its columns and after a resize, so it
// must give a sound result when repeated on widths it set itself.
void FrmControl::AjustarMensaje()
{
    grid::MsFlexGrid& g = *QzDbGrid1->MsFlexGrid();
    QTableView* v = g.vista();
    const int cm = QzDbGrid1->IndexColGrid(QStringLiteral("MENSAJE"));
    const int disponible = v->viewport()->width();
    // Without a MENSAJE column, or before the viewport has a width, there is nothing to divide.
    if (cm >= g.Cols() || disponible <= 0)
        return;
    const QFontMetrics fm(v->font());
    // Room for cell padding beyond the bare text. With an average character of 7 pixels and a
    // focus margin of 3, it is 14 + 6 + 2 = 22.
    const int margen = 2 * fm.averageCharWidth() + 2 * v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2;
    const auto anchoTexto = [&](int c) {
        // The scan starts at row 0, the heading, so a column is never measured narrower than its
        // own title.
        int m = 0;
        for (int r = 0; r < g.Rows(); ++r)
            m = std::max(m, fm.horizontalAdvance(g.TextMatrix(r, c)));
        return m + margen;
    };
    QHeaderView* h = v->horizontalHeader();
    // Adds up the columns by their place on screen, not by their number, so columns the user has
    // dragged are counted correctly. It is a function because the sum is needed again after the
    // widths change.
    const auto antes = [&] {
        int w = 0;
        for (int c = 0; c < g.Cols(); ++c)
            if (c != cm && !h->isSectionHidden(c) && h->visualIndex(c) < h->visualIndex(cm))
                w += v->columnWidth(c);
        return w;
    };
    // Rows a narrower reason made taller, back to their height.
    QHeaderView* filas = v->verticalHeader();
    // Comparing first avoids resizing rows that already have the default height, which matters
    // with pages of up to 4000 rows.
    for (int r = 0; r < g.modelo()->rowCount(); ++r)
        if (filas->sectionSize(r) != filas->defaultSectionSize())
            filas->resizeSection(r, filas->defaultSectionSize());
    // The reason as wide as its longest text when that fits; else the columns before it as
    // wide as their texts (the fitting counts wide letters), and then the room left.
    const int mensaje = anchoTexto(cm);
    // Columns only shrink here: one of 120 pixels whose texts need 80 becomes 80, while one of 60
    // whose texts need 200 stays at 60. Columns of zero width are left alone, so a hidden one does
    // not reappear.
    if (antes() + mensaje > disponible)
        for (int c = 1; c < g.Cols(); ++c)
            if (c != cm && h->visualIndex(c) < h->visualIndex(cm) && v->columnWidth(c) > 0)
                v->setColumnWidth(c, std::min(v->columnWidth(c), anchoTexto(c)));
    // Measured again because the loop above may have freed space. A viewport of 1000 with 700
    // taken leaves 300: a message needing 250 gets exactly that and the method ends, while one
    // needing 420 goes on to be wrapped.
    const int resto = disponible - antes();
    if (mensaje <= resto) {
        v->setColumnWidth(cm, mensaje);
        return;
    }
    // Still wider than the room left: as wide as the room (a few words at least), its
    // longer texts wrapped over more lines.
    v->setColumnWidth(cm, std::max(resto, 20 * fm.averageCharWidth()));
    v->setWordWrap(true);
    // Only rows whose text exceeds the column are made taller. The grid counts its heading as row
    // 0 and the view does not, so grid row r is view row r - 1.
    for (int r = 1; r < g.Rows(); ++r)
        if (fm.horizontalAdvance(g.TextMatrix(r, cm)) + margen > v->columnWidth(cm))
            v->resizeRowToContents(r - 1);
}

bool FrmControl::eventFilter(QObject* o, QEvent* e)
{
    // The grid's width changed (the form shown, resized, maximised): the reason fitted again,
    // once the changes of this turn are done.
    if (e->type() == QEvent::Resize && !ajustePendiente_) {
        // The flag folds a burst of resize events into one fitting. It is cleared before the
        // fitting runs, so a resize caused by the fitting itself can queue another.
        ajustePendiente_ = true;
        QTimer::singleShot(0, this, [this] {
            ajustePendiente_ = false;
            paso([&] { AjustarMensaje(); });
        });
    }
    // The event is passed on and not consumed, so the viewport still handles its own resize.
    return QDialog::eventFilter(o, e);
}

// Reads type and amount of every matching row and adds them here instead of using SUM, because the
// sign depends on the voucher type and is worked out in code. If the first query fails the label
// is emptied, so a total from the previous filter never remains on screen.
void FrmControl::cargarTotal(int indice)
{
    // Every row the filter lists, not only the page, each with its type's sign (read through
    // the filter's own index).
    QString texto;
    paso([&] {
        const auto total = [&](const QString& condicion, const QVariantList& valores, qint64* filas) {
            // The run number fills the first placeholder, so values for placeholders inside the
            // condition must follow it in the list.
            const Conexion::Filas f = EjecutaConParametros(
                gDB(), QStringLiteral("SELECT TC, IMPORTE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ?") + condicion,
                QVariantList{nro_} + valores);
            Moneda suma;
            for (const QVariantList& r : f.filas)
                suma += ImporteConSigno(r.value(0).toString(), Moneda::fromVariant(r.value(1)));
            if (filas)
                *filas = f.filas.size();
            return suma;
        };
        qint64 n = 0;
        texto = QString::fromUtf8(kTotales[std::clamp(indice, 0, 5)]) + QStringLiteral(", las notas de credito restan: ")
                + FmtMoneda(total(QString::fromUtf8(kCondiciones[std::clamp(indice, 0, 5)]), {}, nullptr), 2, true, 0);
        // Filter 3 already lists the bookings, so the second figure is added only for the others.
        // Its exact match on the booking message counts what this run booked, whatever the chosen
        // filter shows.
        if (indice != 3) {
            const Moneda altas = total(QStringLiteral(" AND MENSAJE = ?"), {kControlAlta}, &n);
            texto += QStringLiteral("  |  Dado de alta en esta transmision: ") + FmtMoneda(altas, 2, true, 0)
                     + (n == 1 ? QStringLiteral(" (1 comprobante)") : QStringLiteral(" (%1 comprobantes)").arg(n));
        }
    });
    LblTotal->setText(texto);
}

// Loads the dialog for one run and must be called before it is shown. Text that is not a number
// sets the key to -1 and stops before any query; from then on the filter buttons do nothing.
void FrmControl::Cargar(const QString& NroTransmision)
{
    NroTrans = NroTransmision;
    bool ok = false;
    const qint64 n = NroTransmision.trimmed().toLongLong(&ok);
    nro_ = ok ? n : -1;
    paso([&] { AplicarEstiloForm(this, true, -1); });
    if (!ok)
        return;
    cargarTransmision();
    cargarSentencia(Sentencia(n, 0));
    cargarTotal(0);
}

void FrmControl::cargarTransmision()
{
    // The report is looked up before the query because the stop line is read from it and its path
    // ends the heading.
    informe_ = InformeDeTransmision(QString::number(nro_));
    QString texto = QStringLiteral("Transmision ") + QString::number(nro_);
    paso([&] {
        const Conexion::Filas f = EjecutaConParametros(
            gDB(),
            QStringLiteral("SELECT Fecha, Hora, observaciones, registros_recibidos, registros_enviados FROM "
                           "MV_TRANSMISIONES WHERE Transmision = ? AND Tipo = 'R'"),
            {nro_});
        // This return leaves only the lambda: a run without a register row still gets a heading
        // with its number and report.
        if (f.filas.isEmpty())
            return;
        const QVariantList& r = f.filas.first();
        const QDate fecha = contable::FechaDeValor(r.value(0));
        if (fecha.isValid())
            texto += QStringLiteral(" del ") + platform::regional::formatDate(fecha);
        if (!r.value(1).toString().trimmed().isEmpty())
            texto += QLatin1Char(' ') + r.value(1).toString().trimmed();
        // The summary combines the register's remarks and two counts with the messages of the
        // control rows, so it is rebuilt after a deletion has altered them.
        const registro::ResumenTransmision resumen = registro::LeerResumen(
            r.value(2).toString(), r.value(3), r.value(4), registro::MensajesDeControl({nro_}).value(nro_));
        if (!resumen.observaciones.isEmpty())
            texto += QStringLiteral(" - ") + resumen.observaciones;
        texto += QStringLiteral(" - ") + resumen.texto();
        // Where it stopped, when its report is here to say so.
        if (!resumen.terminada || resumen.detenida)
            if (const QString detenida = LineaDeDetencion(informe_); !detenida.isEmpty())
                texto += QStringLiteral(" - ") + detenida;
    });
    // Outside the wrapped step, so the report's place is shown even when the register could not be
    // read; the heading then keeps the pieces joined before the failure.
    texto += QStringLiteral(" - Informe: ") + (informe_.isEmpty() ? QStringLiteral("no disponible en este equipo") : informe_);
    LblTransmision->setText(texto);
    CmdInforme->setEnabled(!informe_.isEmpty());
}

void FrmControl::CmdInforme_Click()
{
    // With an empty path the second test is not reached, so no attempt is made to open a nameless
    // document.
    if (informe_.isEmpty() || !platform::ui().openDocument(informe_))
        platform::ui().messageBox(QStringLiteral("No se pudo abrir el informe ") + informe_, platform::vbExclamation,
                                  QStringLiteral("Aviso"));
}

void FrmControl::OptTipo_Click(int Index)
{
    // A negative key means Cargar received no valid number, and querying with it would replace the
    // grid for nothing.
    if (nro_ < 0)
        return;
    cargarSentencia(Sentencia(nro_, Index));
    cargarTotal(Index);
}

void FrmControl::CmdBorrar_Click()
{
    // The callback runs inside the deletion loop. Its first call carries an empty text and makes
    // the label visible; later ones show the number being worked on, and processEvents lets it
    // repaint while the loop holds the thread.
    const ResultadoBorrarAltas r = BorrarAltas(NroTrans, [this](const QString& numero) {
        LblMensaje->show();
        LblMensaje->setText(numero);
        QApplication::processEvents();
    });
    LblMensaje->clear();
    // The rows of the deleted vouchers say so now: shown again under the filter chosen.
    if (r.confirmado && nro_ >= 0) {
        // The filter in use is taken from the buttons, since no field stores it; with none checked
        // it falls back to 0, the full list.
        int filtro = 0;
        for (int i = 0; i < OptTipo.size(); ++i)
            if (OptTipo[i]->isChecked())
                filtro = i;
        cargarTransmision();
        cargarSentencia(Sentencia(nro_, filtro));
        cargarTotal(filtro);
    }
}

void FrmControl::CmdSalir_Click()
{
    paso([&] { reject(); });
}

// Shows the viewer for a run, or plays it through when the interface layer supplies an answer. In
// that case no window is created, and a true CmdBorrar starts the deletion directly, with its own
// question still going through the same layer. Without an answer the dialog is loaded first and
// then runs modally, so this returns once the user closes it.
void MostrarFrmControl(const QString& NroTransmision)
{
    const QVariantMap mostrado{{QStringLiteral("NroTrans"), NroTransmision}};
    if (const auto r = platform::ui().formAnswer(QStringLiteral("FrmControl"), mostrado)) {
        if (r->value(QStringLiteral("CmdBorrar")).toBool())
            BorrarAltas(NroTransmision);
        return;
    }
    FrmControl f;
    f.Cargar(NroTransmision);
    f.exec();
}

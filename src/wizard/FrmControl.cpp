#include "wizard/FrmControl.h"

#include "forms_support/ModEstilos.h"
#include "grid/QzDbGrid.h"
#include "platform/ui/UserInteraction.h"
#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/SentenciaParametros.h"
#include "platform/text/Regional.h"
#include "voucher_import/run/MotorImportacion.h"
#include "wizard/BorrarAltas.h"
#include "wizard/InformesTransmision.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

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
    CmdInforme->setEnabled(false);
    registro->addWidget(LblTransmision, 1);
    registro->addWidget(CmdInforme);
    raiz->addLayout(registro);
    QzDbGrid1 = new grid::QzDbGrid(this);
    QzDbGrid1->setPrimaryKey(QStringLiteral("ID"));
    QzDbGrid1->setPageSize(4000);
    QzDbGrid1->setFormatDate(103);
    QzDbGrid1->setColumnas(false);
    raiz->addWidget(QzDbGrid1, 1);
    LblMensaje = new QLabel(this);
    LblMensaje->hide();
    raiz->addWidget(LblMensaje);
    connect(CmdBorrar, &QPushButton::clicked, this, &FrmControl::CmdBorrar_Click);
    connect(CmdSalir, &QPushButton::clicked, this, &FrmControl::CmdSalir_Click);
    connect(CmdInforme, &QPushButton::clicked, this, &FrmControl::CmdInforme_Click);
    resize(1100, 650);
    paso([&] { AplicarEstiloForm(this, true, -1); });
}

QString FrmControl::Sentencia(qint64 nro, int indice)
{
    return QStringLiteral("SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =") + QString::number(nro)
           + QString::fromUtf8(kCondiciones[std::clamp(indice, 0, 5)]) + QStringLiteral(" ORDER BY FECHA ");
}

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
}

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
}

void FrmControl::cargarTransmision()
{
    informe_ = InformeDeTransmision(QString::number(nro_));
    QString texto = QStringLiteral("Transmision ") + QString::number(nro_);
    paso([&] {
        const Conexion::Filas f = EjecutaConParametros(
            gDB(),
            QStringLiteral("SELECT Fecha, Hora, observaciones, registros_recibidos, registros_enviados FROM "
                           "MV_TRANSMISIONES WHERE Transmision = ? AND Tipo = 'R'"),
            {nro_});
        if (f.filas.isEmpty())
            return;
        const QVariantList& r = f.filas.first();
        const QDate fecha = contable::FechaDeValor(r.value(0));
        if (fecha.isValid())
            texto += QStringLiteral(" del ") + platform::regional::formatDate(fecha);
        if (!r.value(1).toString().trimmed().isEmpty())
            texto += QLatin1Char(' ') + r.value(1).toString().trimmed();
        const QString observaciones = r.value(2).toString().trimmed();
        if (!observaciones.isEmpty())
            texto += QStringLiteral(" - ") + observaciones;
        texto += QStringLiteral(" - ") + MotorImportacion::ResumenTransmision(observaciones, r.value(3), r.value(4));
    });
    texto += QStringLiteral(" - Informe: ") + (informe_.isEmpty() ? QStringLiteral("no disponible en este equipo") : informe_);
    LblTransmision->setText(texto);
    CmdInforme->setEnabled(!informe_.isEmpty());
}

void FrmControl::CmdInforme_Click()
{
    if (informe_.isEmpty() || !platform::ui().openDocument(informe_))
        platform::ui().messageBox(QStringLiteral("No se pudo abrir el informe ") + informe_, platform::vbExclamation,
                                  QStringLiteral("Aviso"));
}

void FrmControl::OptTipo_Click(int Index)
{
    if (nro_ < 0)
        return;
    cargarSentencia(Sentencia(nro_, Index));
}

void FrmControl::CmdBorrar_Click()
{
    const ResultadoBorrarAltas r = BorrarAltas(NroTrans, [this](const QString& numero) {
        LblMensaje->show();
        LblMensaje->setText(numero);
        QApplication::processEvents();
    });
    LblMensaje->clear();
    // The rows of the deleted vouchers say so now: shown again under the filter chosen.
    if (r.confirmado && nro_ >= 0) {
        int filtro = 0;
        for (int i = 0; i < OptTipo.size(); ++i)
            if (OptTipo[i]->isChecked())
                filtro = i;
        cargarTransmision();
        cargarSentencia(Sentencia(nro_, filtro));
    }
}

void FrmControl::CmdSalir_Click()
{
    paso([&] { reject(); });
}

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

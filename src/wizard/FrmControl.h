#pragma once
// The import-run viewer: a run's control rows in the paged grid, six filters over their
// messages and "Borrar Altas", which takes back what the run booked.
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;
namespace grid {
class QzDbGrid;
}

class FrmControl : public QDialog {
    Q_OBJECT
public:
    explicit FrmControl(QWidget* parent = nullptr);

    QString NroTrans;
    grid::QzDbGrid* QzDbGrid1 = nullptr;
    QList<QRadioButton*> OptTipo;
    QPushButton* CmdBorrar = nullptr;
    QPushButton* CmdSalir = nullptr;
    QLabel* LblMensaje = nullptr;
    // The run's register row (date, kind, counts, booked or only compared) and its report.
    QLabel* LblTransmision = nullptr;
    // What the grid's total adds (the rows the filter lists, each voucher with its type's
    // sign) and what the run booked.
    QLabel* LblTotal = nullptr;
    QPushButton* CmdInforme = nullptr;

    // Loads the viewer for a run; a number that is no whole number loads nothing.
    void Cargar(const QString& NroTransmision);
    void OptTipo_Click(int Index);
    void CmdBorrar_Click();
    void CmdSalir_Click();
    void CmdInforme_Click();
    QString Informe() const { return informe_; }

    // The statement of filter `indice` for the run.
    static QString Sentencia(qint64 nro, int indice);
    // Narrows the columns before the reason (MENSAJE) to their texts, and the reason to the
    // room left, its long texts wrapped, so that it shows whole in the grid's width.
    void AjustarMensaje();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void cargarSentencia(const QString& sql);
    void cargarTransmision();
    void cargarTotal(int indice);
    qint64 nro_ = -1;
    bool ajustePendiente_ = false;
    QString informe_;
};

// Shows the viewer for a run (the engine's hook at the end of an interactive import and
// "Ver Detalle"): the seam's answer stands in for the form when there is one; an answer
// with "CmdBorrar" true takes the run's vouchers back as the button does.
void MostrarFrmControl(const QString& NroTransmision);

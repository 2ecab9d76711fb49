#pragma once
// The column chooser "Seleccionar Columnas" of the paged grid: the chosen fields first,
// checked and in their order, then the others; the last field handed over is the key
// column, never listed and put back at the end of what the chooser returns.
#include <QDialog>
#include <QVariantMap>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QFrame;

namespace grid {

class FrmCampos : public QDialog {
    Q_OBJECT
public:
    explicit FrmCampos(QWidget* parent = nullptr);

    // ---- public variables ----
    QString gCampos;       // "[A]|[B]|ID|": the fields, the key column last
    QString gCamposSel;    // in: the last choice; out: "[C], [A], [ID]"
    QString gOrdinalSel;   // in: one "|"-ended element per chosen field; out: "1|2|"
    QString gCamposOrden;  // out: every entry and the key
    bool Cancelar = false;

    // Loading (also run when shown); the key column held apart.
    void Cargar();
    QString clave() const { return clave_; }

    void ImgSube_Click();
    void ImgBaja_Click();
    void CmdAll_Click();
    void CmdAplica_Click();
    void ImgCancelar_Click();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* LstLista = nullptr;
    QToolButton* ImgSube = nullptr;
    QToolButton* ImgBaja = nullptr;
    QPushButton* CmdAll = nullptr;
    QPushButton* CmdAplica = nullptr;
    QToolButton* ImgCancelar = nullptr;
    QFrame* Shape1 = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void mover(int desde, int hasta);
    QString clave_;
};

// The chooser's exchange: through the seam's form "FrmCampos" (answers Cancelar, gCamposSel,
// gOrdinalSel, gCamposOrden) or, without an answer there, the real window. Returns false
// when the chooser was closed; the outputs are written back only otherwise.
bool ElegirCampos(QString& gCampos, QString& gCamposSel, QString& gOrdinalSel, QString& gCamposOrden,
                  QWidget* parent = nullptr);

}  // namespace grid

#pragma once
// What the three master-data import forms share: the file box and its buttons, the
// notices, the progress label and the status bar, over an import core.
#include <QWidget>
#include <memory>

class BarraEstado;
class ImportacionMaestros;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

class FormImportacionMaestros : public QWidget {
    Q_OBJECT
public:
    // `filtro` as the open dialog shows it ("Archivos de excel(97-2000)|*.xls").
    FormImportacionMaestros(const QString& titulo, const QString& filtro, ImportacionMaestros* nucleo,
                            QWidget* parent = nullptr);
    ~FormImportacionMaestros() override;

    QString Filtro() const { return filtro_; }
    ImportacionMaestros& Nucleo() { return *nucleo_; }

    void cmdAbrir_Click();
    void cmdImportar_Click();
    void cmdVerEjemplo_Click();
    void CmdSalir_Click();

protected:
    // The layout table "Formato de archivo..." (articles, customers and suppliers).
    QTableWidget* AgregarGrillaFormato(const QList<QStringList>& filas);
    void Cargar();  // style and status bar, after the form's own controls are placed
    void closeEvent(QCloseEvent* e) override;

    QVBoxLayout* cuerpo_ = nullptr;  // where a form adds its own controls
    QLineEdit* txtruta_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    BarraEstado* sbStatusBar_ = nullptr;

private:
    QString filtro_;
    std::unique_ptr<ImportacionMaestros> nucleo_;
    bool cierrePendiente_ = false;  // "Salir" or a close during a run: done at its end
};

// Shows the form of a start mode ("VENDEDORES", "ARTICULOS", "CLIPROV"); nullptr for another.
QWidget* MostrarFormularioMaestro(const QString& modo);

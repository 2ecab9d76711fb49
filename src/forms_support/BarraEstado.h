#pragma once
// The status bar of the import forms: seven panels addressed by index (1 to 7) for their
// widths and by key for their texts: MENSAJE, SERVER, BASEDEDATOS, USUARIO, CAJA, the
// date (no key; it shows the current date by itself) and VERSION.
#include <QStatusBar>

class QHBoxLayout;
class QLabel;
class QTimer;

class BarraEstado : public QStatusBar {
    Q_OBJECT
public:
    explicit BarraEstado(QWidget* parent = nullptr);

    static constexpr int CantidadPaneles = 7;
    // Panel by index (1 to 7) or key (without regard to case); nullptr when none.
    QLabel* Panel(int indice) const;
    QLabel* Panel(const QString& clave) const;
    QString Clave(int indice) const;
    // The panel's share of the bar's width (a relative weight).
    void setAnchoRelativo(int indice, int peso);
    int AnchoRelativo(int indice) const;

private:
    void ActualizarFecha();
    QHBoxLayout* paneles_ = nullptr;
    QLabel* etiquetas_[CantidadPaneles] = {};
    QTimer* reloj_ = nullptr;
};

#pragma once
// The progress and notice window: a small borderless, partly transparent window in the
// middle of the screen with three centred lines, an animation and a Cancel button.
// Only gDisplay drives it, through the window side installed here.
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// The twelve-frame animation.
class Lbf_Animacion : public QWidget {
    Q_OBJECT
public:
    explicit Lbf_Animacion(QWidget* parent = nullptr);
    void setCuadro(int cuadro);  // 1 to 12
    int cuadro() const { return cuadro_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int cuadro_ = 1;
};

class Lbf_CtrlDisplay : public QWidget {
    Q_OBJECT
public:
    explicit Lbf_CtrlDisplay(QWidget* parent = nullptr);

    QLabel* LblCtrol[3] = {nullptr, nullptr, nullptr};
    Lbf_Animacion* Image1 = nullptr;
    QTimer* Timer1 = nullptr;
    QPushButton* CmdDisplayCancelar = nullptr;

    // The design size, 7845 x 2790 twips.
    static QSize TamanoDiseno();

private slots:
    void Timer1_Timer();
    void CmdDisplayCancelar_Click();

private:
    void Form_Load();
    qint16 contador_ = 0;
};

// Gives gDisplay its window side (once): the window is used while the themed interaction
// is the seam and the program has widgets.
void InstalarVentanaDisplay();

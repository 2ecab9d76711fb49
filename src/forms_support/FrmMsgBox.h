#pragma once
// The self-closing notice: a message, an icon chosen by a message-box style, a title and
// one button, "&Aceptar". It closes itself after `Espera` seconds; with no wait it stays
// until the button is pressed. Shown through MostrarMensajeTemporal. The box is the design
// size at least and grows to show its whole text, never wider than the screen: a longer line
// wraps. It stands over the window it speaks for as far as the screen's edges allow.
#include <QDeadlineTimer>
#include <QDialog>

class QLabel;
class QPushButton;
class QFrame;
class QFontMetrics;

class FrmMsgBox : public QDialog {
    Q_OBJECT
public:
    // The public variables of the form, set before it loads.
    FrmMsgBox(const QString& Mensaje, const QString& Titulo, int Espera, QWidget* parent = nullptr);

    QString Mensaje;
    QString Titulo;
    int Espera = 0;

    QLabel* LblMensaje = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QFrame* Line1 = nullptr;
    QLabel* Image1[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};

    // Applies Titulo and Mensaje again and repaints the label at once.
    void ActualizarLeyenda();
    // The index of the picture a style shows: 16 -> 0, 64 -> 1, 32 -> 2, 48 -> 3, else 4.
    static int ImagenDeEstilo(int Estilo);

    // Shows the notice modally; returns once it has closed and, with a wait, once the
    // wait is over (a press of the button closes it at once but the wait runs out).
    static void Mostrar(const QString& Mensaje, int Estilo, const QString& Titulo, int Espera);

    // The design size, 6720 x 2010 twips.
    static QSize TamanoDiseno();
    // The message as the label shows it: CR LF and CR become line breaks.
    static QString TextoMostrado(const QString& mensaje);
    // The text with zero-width breaks in every word wider than `ancho`: after its
    // separators, and where it would still pass the edge.
    static QString TextoQuebrable(const QString& texto, const QFontMetrics& fm, int ancho);
    // Where a box of `caja` (frame included) goes to stay inside `disponible`: moved in
    // from each edge it would pass; at the top left when it is larger.
    static QPoint DentroDe(const QRect& disponible, const QRect& caja);

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void CmdAceptar_Click();

private:
    void Form_Load();
    void AjustarAlTexto(int anchoDisponible);
    void EsperarFin();
    QDeadlineTimer fin_;
    bool esperaIniciada_ = false;
};

// Shows the self-closing notice through the user-interaction seam (logged, without
// waiting, in a run with no user).
void MostrarMensajeTemporal(const QString& Mensaje, int Estilo, const QString& Titulo, int Espera);

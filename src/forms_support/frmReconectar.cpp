/*
 * Shows a small window while the lost connection is tried again and reports whether it came back.
 * The caller supplies two functions, one that tries to connect and one that tells whether there is
 * a connection. The window is not modal and has no event loop of its own: the retry loop serves
 * the events between attempts, and the buttons just raise flags that it reads.
 */
#include "forms_support/frmReconectar.h"

#include "data/DB_Dll.h"
#include "forms_support/ModEstilos.h"
#include "platform/ui/PendingEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>


frmReconectar::frmReconectar(QWidget* parent) : QDialog(parent)
{
    const QString titulo = QStringLiteral("Intentando reconectar con el servidor") + QChar(0x2026);
    setWindowTitle(titulo);
    // Only the title is asked for, without a close button, so the user leaves through "Cerrar
    // Sistema".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    lblMensaje = new QLabel(titulo, this);
    lblMensaje->setAlignment(Qt::AlignCenter);
    lblMensaje->setFont(QFont(QStringLiteral("Segoe UI"), 10));
    lblMensaje->setMinimumSize(281, 41);
    prgIntentos = new QProgressBar(this);
    prgIntentos->setRange(0, 100);
    prgIntentos->setValue(0);
    CmdReintentar = new QPushButton(QStringLiteral("Reintentar"), this);
    CmdReintentar->setEnabled(false);
    cmdCancelar = new QPushButton(QStringLiteral("Cerrar Sistema"), this);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(CmdReintentar);
    botones->addWidget(cmdCancelar);
    botones->addStretch();
    auto* l = new QVBoxLayout(this);
    l->addWidget(lblMensaje);
    l->addWidget(prgIntentos);
    l->addLayout(botones);
    // A click takes effect when the loop next looks at the flag; an attempt under way is not
    // interrupted.
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { Cancelar = true; });
    connect(CmdReintentar, &QPushButton::clicked, this, [this] { Reintentar = true; });
    resize(304, 127);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    // Comes last so that the label, bar and buttons already exist when the style is applied.
    AplicarEstiloForm(this, true, -1);
}

namespace {

// The reconnection loop with the window: a cycle of attempts, then "Reintentar" starts another
// and "Cerrar Sistema" gives up.
bool ReconectarConVentana(int Intentos, const QString& Texto, const std::function<bool()>& ReintentaConectar,
                          const std::function<bool()>& Conectado)
{
    frmReconectar f;
    bool resultado = false;
    int n = Intentos;
    while (true) {
        // Cleared at the start of each cycle, or an old click would end the new one at once.
        f.Cancelar = f.Reintentar = false;
        f.lblMensaje->setText(QStringLiteral("Intentando reconectar con el servidor...") + QStringLiteral("\r\n") + Texto);
        f.prgIntentos->setValue(0);
        f.show();
        QCoreApplication::processEvents();
        for (int i = 1; i <= n; ++i) {
            if (f.Cancelar || f.Reintentar)
                break;
            // Three attempts show 33, 67 and 100. With no attempts the loop body, and this
            // division, is never reached.
            f.prgIntentos->setValue(int(std::lround(i * 100.0 / n)));
            f.CmdReintentar->setEnabled(i == n);
            QCoreApplication::processEvents();
            if (ReintentaConectar()) {
                resultado = true;
                break;
            }
            platform::waitServingEvents(500);
        }
        // Looked at before the connection: if the click came in just before an attempt that
        // succeeded, the answer is still true.
        if (f.Cancelar) {
            f.close();
            return resultado;
        }
        // Asks for the real state, so a connection that came back by other means also counts.
        if (Conectado()) {
            f.close();
            return true;
        }
        // The caller's number holds for the first cycle only; later ones make ten attempts.
        n = 10;
    }
}
}  // namespace

void InstalarVentanaReconectar()
{
    gVentanaReconexion = ReconectarConVentana;
}

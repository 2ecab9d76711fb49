/*
 * Draws a percentage bar into a pixmap the size of the label and sets that as the label's picture,
 * so each call redraws the whole from nothing.
 */
#include "forms_support/BarraProgreso.h"

#include "data/ModGeneral.h"
#include "platform/core/KtError.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

void PintaBarraProgreso(QLabel* Cuadro, double Porcentaje, quint32 Color, const QString& Texto)
{
    if (!Cuadro)
        throw KtError(424, QStringLiteral("Se requiere un objeto"), QString(), QStringLiteral("PintaBarraProgreso"));
    const QSize size = Cuadro->size().isEmpty() ? QSize(200, 20) : Cuadro->size();
    QPixmap pm(size);
    pm.fill(Cuadro->palette().color(QPalette::Window));
    QPainter p(&pm);
    const QString caption = TextoBarraProgreso(Porcentaje, Texto);
    const QRect r(QPoint(0, 0), size);
    p.setPen(Cuadro->palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter, caption);
    // Only the bar is clamped; the caption gets the percentage as passed. On a label 200 wide,
    // 37.5 gives a bar of 75 pixels.
    const double pct = qBound(0.0, Porcentaje, 100.0);
    const int ancho = int(size.width() * pct / 100.0);
    if (ancho > 0) {
        // colours come as 0x00BBGGRR; drawn by exclusive or so the caption
        // shows inverted where the bar covers it.
        const QColor c(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
        // Over a white ground this operation leaves the bar's own colour.
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        p.fillRect(QRect(0, 0, ancho, size.height()), c);
    }
    // Painting has to end before the pixmap is handed over.
    p.end();
    Cuadro->setPixmap(pm);
    Cuadro->repaint();
}

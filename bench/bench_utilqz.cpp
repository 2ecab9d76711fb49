// Lays out and paints a 76-item button bar with icons and prints the time per pass.
#include "button_bar/UtilQz.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

// Builds a bar of 76 items, each with a generated icon saved under its tag, and averages 50 passes
// of layout and painting into an in-memory image. The goal is only printed: the exit status is 0
// even when a pass takes longer.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    UtilQz bar;
    bar.resize(1600, 4000);
    bar.ClearItems();
    for (int i = 0; i < 76; ++i) {
        const QString tag = QStringLiteral("ITEM%1").arg(i);
        QImage img(64, 64, QImage::Format_ARGB32);
        // The hue wraps at 360: item 10 gets 370 % 360 = 10.
        img.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
        img.save(dir.path() + u'/' + tag + QStringLiteral(".png"), "PNG");
        bar.AddItem(tag, QStringLiteral("Item %1").arg(i), QString(), i % 5 == 0);
        if (i % 7 == 0)
            bar.SetItemBadge(tag, i);
    }
    bar.LoadIconsFromFolder(dir.path());
    QImage lienzo(bar.size(), QImage::Format_ARGB32_Premultiplied);
    bar.render(&lienzo);  // decode once, as the cache keeps them
    const int pasadas = 50;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < pasadas; ++i) {
        bar.Modelo().ActualizarLayout();
        bar.render(&lienzo);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6 / pasadas;
    std::printf("layout + paint of 76 items with icons: %.2f ms per pass (goal: under 16 ms)\n", ms);
    return 0;
}

/*
 * Checks that PintaBarraProgreso paints a pixmap of the label's own size, fills it from the left
 * in step with the percentage, and throws KtError for a null label.
 */
#include "data/ModGeneral.h"
#include "forms_support/BarraProgreso.h"
#include "platform/core/KtError.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

class TestBarraProgreso : public QObject {
    Q_OBJECT
private slots:
    void paints()
    {
        QLabel label;
        label.resize(200, 20);
        PintaBarraProgreso(&label, 0, 0x0000FF, QStringLiteral("Exportando"));
        const QImage empty = label.pixmap().toImage();
        QCOMPARE(empty.size(), QSize(200, 20));
        PintaBarraProgreso(&label, 50, 0x0000FF, QStringLiteral("Exportando"));
        // At 50 the bar ends near x = 100 of 200, so x = 2 lies inside it and x = 195 beyond it.
        const QImage half = label.pixmap().toImage();
        // The right edge is untouched by the bar, the left edge is not.
        QCOMPARE(half.pixel(195, 2), empty.pixel(195, 2));
        QVERIFY(half.pixel(2, 2) != empty.pixel(2, 2));
        QVERIFY_THROWS_EXCEPTION(KtError, PintaBarraProgreso(nullptr, 10, 0, QString()));
    }
};

QTEST_MAIN(TestBarraProgreso)
#include "tst_barraprogreso.moc"

// While a long operation runs, the user's clicks and keys reach only what may act meanwhile in
// the windows that were up; a window opened meanwhile (a question asked) is used normally.
#include "forms_support/InputRestriction.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

class TstInputRestriction : public QObject {
    Q_OBJECT
private slots:
    void soloLoPermitido()
    {
        QWidget ventana;
        auto* l = new QVBoxLayout(&ventana);
        auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), &ventana);
        auto* otro = new QPushButton(QStringLiteral("Siguiente"), &ventana);
        auto* texto = new QLineEdit(&ventana);
        l->addWidget(cancelar);
        l->addWidget(otro);
        l->addWidget(texto);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QSignalSpy cancelado(cancelar, &QPushButton::clicked), movido(otro, &QPushButton::clicked);
        {
            platform::InputRestriction r({cancelar});
            QTest::mouseClick(otro, Qt::LeftButton);
            QTest::keyClicks(texto, QStringLiteral("ab"));
            QTest::mouseClick(cancelar, Qt::LeftButton);
            QCOMPARE(movido.count(), 0);
            QCOMPARE(texto->text(), QString());
            QCOMPARE(cancelado.count(), 1);
            // A question asked meanwhile is answered as usual.
            QWidget pregunta;
            auto* si = new QPushButton(QStringLiteral("S\u00ed"), &pregunta);
            pregunta.show();
            QSignalSpy respondido(si, &QPushButton::clicked);
            QTest::mouseClick(si, Qt::LeftButton);
            QCOMPARE(respondido.count(), 1);
        }
        // Afterwards everything is taken again.
        QTest::mouseClick(otro, Qt::LeftButton);
        QTest::keyClicks(texto, QStringLiteral("ab"));
        QCOMPARE(movido.count(), 1);
        QCOMPARE(texto->text(), QStringLiteral("ab"));
    }
};

QTEST_MAIN(TstInputRestriction)
#include "tst_inputrestriction.moc"

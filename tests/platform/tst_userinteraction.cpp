/*
 * Checks the answers given to dialogs when nobody is there to give them. A script answers in the
 * order pushed and then falls back to the safe default, while the headless variant returns
 * defaults or empty values at once.
 */
#include "platform/ui/UserInteraction.h"

#include <QtTest>

using namespace platform;

class TstUserInteraction : public QObject {
    Q_OBJECT
private slots:
    void safeDefaults_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("safe");
        QTest::addColumn<int>("byDefaultButton");
        QTest::newRow("ok") << int(vbOKOnly) << int(vbOK) << int(vbOK);
        // 18 is the stop icon (16) plus the abort-retry-ignore buttons (2).
        QTest::newRow("abort-retry-ignore stop") << 18 << int(vbAbort) << int(vbAbort);
        QTest::newRow("yes-no second default") << (vbYesNo | vbDefaultButton2) << int(vbNo) << int(vbNo);
        // Here the two answers part: the safe one is Cancel, but the default button is the first,
        // Yes.
        QTest::newRow("yes-no-cancel") << int(vbYesNoCancel) << int(vbCancel) << int(vbYes);
        QTest::newRow("retry-cancel") << int(vbRetryCancel) << int(vbCancel) << int(vbRetry);
    }
    void safeDefaults()
    {
        QFETCH(int, style);
        QFETCH(int, safe);
        QFETCH(int, byDefaultButton);
        QCOMPARE(safeDefaultAnswer(style), safe);
        QCOMPARE(defaultButtonAnswer(style), byDefaultButton);
    }

    void scriptedAnswersInOrderThenDefaults()
    {
        ScopedScript s;
        s->push(vbRetry);
        s->push(QVariantMap{{"user", "ana"}});
        QCOMPARE(ui().messageBox("x", 18, "t"), int(vbRetry));
        QCOMPARE(ui().formAnswer("frmAcceso", {})->value("user").toString(), QStringLiteral("ana"));
        // Both pushed answers are used up, so the safe default for yes-no applies.
        QCOMPARE(ui().messageBox("y", vbYesNo, "t"), int(vbNo));
        // The form is recorded under another kind, leaving the two message boxes.
        QCOMPARE(s->ofKind("message").size(), 2);
        QCOMPARE(s->shown.first().text, QStringLiteral("x"));
    }

    void headlessNeverWaits()
    {
        HeadlessInteraction h;
        QCOMPARE(h.messageBox("x", vbYesNo, "t"), int(vbNo));
        QVERIFY(h.formAnswer("frmAcceso", {})->isEmpty());
        QVERIFY(h.openFileName("t", "*", "").isEmpty());
    }
};

QTEST_APPLESS_MAIN(TstUserInteraction)
#include "tst_userinteraction.moc"

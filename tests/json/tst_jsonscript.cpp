// The JSON command evaluator: output, boxes through the seam, variables, errors and
// nesting; one run through the real widgets offscreen.
#include "json/cJSONScript.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"
#include "forms_support/WidgetInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

using namespace platform;

namespace {

// Wraps one text in the given number of arrays: 2 gives [['deep']]. Used on both sides of the
// nesting limit.
QString anidado(int arrays)
{
    return QString(arrays, u'[') + QStringLiteral("'deep'") + QString(arrays, u']');
}

// Flattens a shown box to kind|title|text|style, the form in which the rows of eval_data spell the
// boxes they expect.
QString mostrado(const ShownItem& s)
{
    return s.kind + u'|' + s.title + u'|' + s.text + u'|' + QString::number(s.style);
}

}  // namespace

// Most tests run the evaluator against a ScopedScript, which supplies queued answers and records
// the boxes shown. Only the last one installs real widgets.
class TstJsonScript : public QObject {
    Q_OBJECT
private slots:
    // Answers are queued in the order in which the boxes will ask for them, and shown lists the
    // boxes in the order of their appearance, so a row also fixes the order of evaluation.
    void eval_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("shown");
        const QVariantList ninguna;
        QTest::newRow("hello world") << "['Hello ', {'get': {'name': 'who', 'default': 'world'}}]" << ninguna
                                     << "Hello world" << QStringList();
        QTest::newRow("set then get") << "[{'set': {'name': 'who', 'value': 'Ana'}}, 'Hi ', {'get': {'name': 'who'}}]"
                                      << ninguna << "Hi Ana" << QStringList();
        // The variable was set under the number 1 and is asked for under the text '1'. The two do
        // not match, so the default is used.
        QTest::newRow("name as a number is another name")
            << "[{'set': {'name': 1, 'value': 'x'}}, {'get': {'name': '1', 'default': 'none'}}]" << ninguna << "none"
            << QStringList();
        QTest::newRow("if eq folds case")
            << "[{'if': {'value1': 'ABC', 'value2': 'abc', 'type': 'EQ', 'true': 'same', 'false': 'different'}}]"
            << ninguna << "same" << QStringList();
        // Compared as texts, '10' comes before '9' because 1 sorts before 9, so the greater-than
        // test fails.
        QTest::newRow("if gt compares texts")
            << "[{'if': {'value1': '10', 'value2': '9', 'type': 'gt', 'true': 'more', 'false': 'less'}}]" << ninguna
            << "less" << QStringList();
        // B has a lower character code than a, so the result is yes. Folding case would put b
        // after a and give no. Command and comparison names, in contrast, are accepted in any
        // case.
        QTest::newRow("if lte case counts")
            << "[{'IF': {'value1': 'B', 'value2': 'a', 'type': 'Lte', 'true': 'yes', 'false': 'no'}}]" << ninguna
            << "yes" << QStringList();
        QTest::newRow("if unknown kind") << "[{'if': {'value1': 'a', 'value2': 'a', 'type': 'same', 'false': 'no'}}]"
                                         << ninguna << "no" << QStringList();
        // A template: arg() puts the value to look up in place of %1, so both switch rows run on
        // the same items.
        const QString sw = QStringLiteral(
            "[{'switch': {'case': '%1', 'default': 'none', 'items': [{'case': 'a', 'return': '1'}, "
            "{'case': 'b', 'return': '2'}]}}]");
        QTest::newRow("switch B") << sw.arg(QStringLiteral("B")) << ninguna << "2" << QStringList();
        QTest::newRow("switch c") << sw.arg(QStringLiteral("c")) << ninguna << "none" << QStringList();
        // The item whose case is null is passed over, while the one with no case at all matches.
        QTest::newRow("switch null case never matches")
            << "[{'switch': {'case': '', 'items': [{'case': null, 'return': 'n'}, {'return': 'empty'}]}}]" << ninguna
            << "empty" << QStringList();
        // A name that is no known command is written out as a placeholder: the name in capitals,
        // then the member values joined by commas, without their keys.
        QTest::newRow("placeholder members") << "[{'total': {'x': '1', 'y': '2'}}]" << ninguna << "<%TOTAL(1,2)%>"
                                             << QStringList();
        QTest::newRow("placeholder text") << "[{'total': 'abc'}]" << ninguna << "<%TOTAL(abc)%>" << QStringList();
        QTest::newRow("placeholder list") << "[{'total': []}]" << ninguna << "<%TOTAL()%>" << QStringList();
        // The number is written in its shortest form, 1.5, and a comma inside a text is not
        // quoted, so three members read like four arguments.
        QTest::newRow("placeholder scalars") << "[{'Sum': {'a': 1.50, 'b': true, 'c': 'x,y'}}]" << ninguna
                                             << "<%SUM(1.5,true,x,y)%>" << QStringList();
        QTest::newRow("return") << "[{'return': 'abc'}]" << ninguna << "abc" << QStringList();
        QTest::newRow("null and text") << "[null, 'a']" << ninguna << "nulla" << QStringList();
        // A list given to an unknown command adds no arguments, even when it has elements.
        QTest::newRow("placeholder of a list") << "[{'a': [1.5, true, null]}]" << ninguna << "<%A()%>"
                                               << QStringList();
        // Inside a nested list, numbers and truth values are written out one after another.
        // Directly in the outermost list they raise error 13, as runTimeErrors_data shows.
        QTest::newRow("list of scalars") << "[[1.5, true, null]]" << ninguna << "1.5truenull" << QStringList();
        QTest::newRow("members in document order") << "[{'b': 'x', 'a': 'y'}]" << ninguna << "<%B(x)%><%A(y)%>"
                                                   << QStringList();
        QTest::newRow("empty array") << "[]" << ninguna << "" << QStringList();
        QTest::newRow("empty object") << "{}" << ninguna << "" << QStringList();
        // A text with parser errors is not evaluated at all, even though the reader kept the 1.
        // The errors go to a message box and the output is empty.
        QTest::newRow("parser error")
            << "[1, x]" << ninguna << ""
            << QStringList{QStringLiteral("message|Parser Error|Type mismatch: x]\r\n|48")};
        QTest::newRow("not json") << "abc" << ninguna << ""
                                  << QStringList{QStringLiteral("message|Parser Error|Invalid JSON|48")};
        // The message is itself evaluated, so a list with a nested command becomes one text. The
        // alert adds nothing to the output.
        QTest::newRow("alert") << "[{'alert': {'message': ['Hi ', {'return': 'there'}], 'title': 'T'}}, 'done']"
                               << QVariantList{int(vbOK)} << "done" << QStringList{QStringLiteral("message|T|Hi there|64")};
        QTest::newRow("input answered")
            << "[{'input': {'prompt': 'Name?', 'title': 'Who', 'default': 'Ana'}}, '!']" << QVariantList{QStringLiteral("Eva")}
            << "Eva!" << QStringList{QStringLiteral("input|Who|Name?|0")};
        // An invalid QVariant stands for a cancelled box. It yields no text, and evaluation goes
        // on with the next element.
        QTest::newRow("input cancelled") << "[{'input': {'prompt': 'Name?'}}, '!']" << QVariantList{QVariant()} << "!"
                                         << QStringList{QStringLiteral("input||Name?|0")};
        // The alert in the default is shown although an item matches, so the default is evaluated
        // whether or not it is used. The answer x then matches X because switch folds case.
        QTest::newRow("input into a variable, default first")
            << "[{'set': {'name': 'n', 'value': {'input': {'prompt': 'p'}}}}, "
               "{'switch': {'default': {'alert': {'message': 'd'}}, 'case': {'get': {'name': 'n'}}, "
               "'items': [{'case': 'X', 'return': 'got x'}]}}]"
            << QVariantList{QStringLiteral("x"), int(vbOK)} << "got x"
            << QStringList{QStringLiteral("input||p|0"), QStringLiteral("message||d|64")};
        QTest::newRow("41 nested arrays") << anidado(41) << ninguna << "deep" << QStringList();
        // One level above the limit. The message becomes part of the output; no error is raised.
        QTest::newRow("42 nested arrays") << anidado(42) << ninguna << "ERROR: Nesting level exceeded."
                                          << QStringList();
    }
    void eval()
    {
        QFETCH(QString, json);
        QFETCH(QVariantList, answers);
        QFETCH(QString, output);
        QFETCH(QStringList, shown);
        ScopedScript s;
        for (const auto& a : answers)
            s->push(a);
        cJSONScript script;
        QCOMPARE(script.Eval(json), output);
        QStringList visto;
        for (const auto& item : s->shown)
            visto << mostrado(item);
        QCOMPARE(visto, shown);
        // Nothing may be left in the queue: a leftover answer would mean that an expected box
        // never asked for it.
        QCOMPARE(s->pending(), 0);
    }

    void variablesLastAcrossEvals()
    {
        ScopedScript s;
        cJSONScript script;
        QCOMPARE(script.Eval(QStringLiteral("[{'set': {'name': 'who', 'value': 'Ana'}}]")), QString());
        QCOMPARE(script.Eval(QStringLiteral("['x', {'get': {'name': 'who'}}]")), QStringLiteral("xAna"));
        QCOMPARE(script.Eval(QStringLiteral("[{'set': {'name': 'who', 'value': 'Eva'}}, {'get': {'name': 'who'}}]")),
                 QStringLiteral("Eva"));
        // Variables belong to the cJSONScript object, so a new one does not know who, and a get
        // without a default yields an empty text.
        QCOMPARE(cJSONScript().Eval(QStringLiteral("[{'get': {'name': 'who'}}]")), QString());
    }

    // Values that the evaluator cannot use in their place, all raising error 13. The contrasts
    // with eval_data matter: an empty object at top level is accepted but one with members is not,
    // and a placeholder takes scalar members but neither a list nor null.
    void runTimeErrors_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("number at top level") << "['a', 1]";
        QTest::newRow("truth value at top level") << "[true]";
        QTest::newRow("object with members at top level") << "{'a': 'b'}";
        QTest::newRow("command with a number") << "[{'a': 1}]";
        QTest::newRow("command with null") << "[{'a': null}]";
        QTest::newRow("alert with a text") << "[{'alert': 'hi'}]";
        QTest::newRow("get with a list") << "[{'get': ['who']}]";
        QTest::newRow("switch without items") << "[{'switch': {'case': 'a'}}]";
        QTest::newRow("switch item no object") << "[{'switch': {'case': 'a', 'items': ['a']}}]";
        QTest::newRow("return with an object") << "[{'return': {'a': 'b'}}]";
        QTest::newRow("placeholder with a list member") << "[{'total': {'x': ['1']}}]";
        QTest::newRow("placeholder with null member") << "[{'total': {'x': null}}]";
        QTest::newRow("deep inside, after output") << "['a', [[{'b': {'return': ['x']}}]]]";
    }
    void runTimeErrors()
    {
        QFETCH(QString, json);
        ScopedScript s;
        cJSONScript script;
        QString salida = QStringLiteral("unchanged");
        try {
            salida = script.Eval(json);
            // Reached only when Eval() returned normally, which is a failure for each of these
            // rows.
            QFAIL("no error raised");
        } catch (const KtError& e) {
            QCOMPARE(e.number, 13);
        }
        // The exception leaves before the assignment, so output already produced, such as the 'a'
        // of the last row, never reaches the caller.
        QCOMPARE(salida, QStringLiteral("unchanged"));
        QVERIFY(s->shown.isEmpty());
        // The depth came back: the same object still nests 41 deep.
        QCOMPARE(script.Eval(anidado(41)), QStringLiteral("deep"));
    }

    void nestingMessageReplacesOnlyTheDeepPart()
    {
        cJSONScript script;
        // The outer array plus 41 inner ones make 42 levels. Only the part beyond the limit is
        // replaced by the message, and a and b around it survive.
        QCOMPARE(script.Eval(QStringLiteral("['a', ") + anidado(41) + QStringLiteral(", 'b']")),
                 QStringLiteral("aERROR: Nesting level exceeded.b"));
        QCOMPARE(script.Eval(anidado(41)), QStringLiteral("deep"));
    }

    // The boxes through the real widgets, offscreen.
    void realWidgets()
    {
        // QApplication keeps references to argc and argv, so both must be variables that live as
        // long as app.
        int argc = 1;
        char nombre[] = "tst_jsonscript";
        char* argv[] = {nombre, nullptr};
        QApplication app(argc, argv);
        // Kept so that it can be put back before the comparisons. A failing QCOMPARE returns at
        // once and would otherwise leave the widgets installed.
        auto anterior = currentUserInteraction();
        setUserInteraction(std::make_shared<WidgetInteraction>());

        QStringList vistos;
        // Eval() blocks while a modal box is open, but the box runs its own event loop, which
        // still delivers this timer. That is how the boxes get answered from the same thread.
        QTimer responder;
        responder.setInterval(20);
        QObject::connect(&responder, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w)
                return;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                // The box is recorded before the click, because the click closes it.
                vistos << box->windowTitle() + u'|' + box->text() + u'|' + QString::number(int(box->icon()));
                box->buttons().first()->click();
            } else if (auto* input = qobject_cast<QInputDialog*>(w)) {
                vistos << input->windowTitle() + u'|' + input->labelText() + u'|' + input->textValue();
                // The added mark proves that the result comes from the edited field: the default
                // Ana must come back as Ana!
                input->setTextValue(input->textValue() + QStringLiteral("!"));
                input->accept();
            }
        });
        responder.start();

        cJSONScript script;
        const QString salida = script.Eval(QStringLiteral(
            "[{'alert': {'message': 'Hello', 'title': 'Greeting'}}, "
            "{'input': {'prompt': 'Name?', 'title': 'Who', 'default': 'Ana'}}]"));
        const QString fallo = script.Eval(QStringLiteral("[1, x]"));
        // Stopped only after both runs, since the parser error of the second one also opens a box
        // that needs a click.
        responder.stop();
        setUserInteraction(anterior);

        QCOMPARE(salida, QStringLiteral("Ana!"));
        QCOMPARE(fallo, QString());
        QCOMPARE(vistos, (QStringList{QStringLiteral("Greeting|Hello|%1").arg(int(QMessageBox::Information)),
                                      QStringLiteral("Who|Name?|Ana"),
                                      QStringLiteral("Parser Error|Type mismatch: x]\r\n|%1")
                                          .arg(int(QMessageBox::Warning))}));
    }
};

// No application object is created here, so realWidgets can construct its own QApplication; only
// one may exist at a time.
QTEST_APPLESS_MAIN(TstJsonScript)
#include "tst_jsonscript.moc"

// The JSON reader, its decimal numbers and the string builder.
#include "json/Decimal96.h"
#include "json/JSON.h"
#include "json/cStringBuilder.h"
#include "platform/core/KtError.h"

#include <QtTest>
#include <functional>

namespace {

// A compact picture of a tree: [..] lists, {k:v} dictionaries, 'text', numbers,
// true/false, null, ~ for empty, "nothing" when no tree came back.
QString dump(const ValorJson& v)
{
    // A switch without a default: a type added to ValorJson falls through to the empty string at
    // the end, so its rows would fail on a blank tree instead of stopping here.
    switch (v.tipo()) {
    case ValorJson::Vacio: return QStringLiteral("~");
    case ValorJson::Nulo: return QStringLiteral("null");
    case ValorJson::Booleano: return v.booleano() ? QStringLiteral("true") : QStringLiteral("false");
    case ValorJson::Numero: return v.numero().toString();
    // Quotes inside the text are not escaped, so the text it's is written 'it's'. The expected
    // trees in reader_data are spelled the same way.
    case ValorJson::Texto: return u'\'' + v.texto() + u'\'';
    case ValorJson::Coleccion: {
        QStringList partes;
        const auto c = v.coleccion();
        // Lists count from 1, unlike the dictionary loop below, which counts from 0.
        for (int i = 1; i <= c->Count(); ++i)
            partes << dump(c->Item(i));
        return u'[' + partes.join(u',') + u']';
    }
    case ValorJson::Diccionario: {
        QStringList partes;
        const auto d = v.diccionario();
        // Keys() and ItemAt() are read with the same index, so a key and its value stay paired and
        // the picture shows the dictionary's own order. The row "members in document order" rests
        // on this: b comes before a.
        for (int i = 0; i < d->Count(); ++i)
            partes << d->Keys()[i] + u':' + dump(d->ItemAt(i));
        return u'{' + partes.join(u',') + u'}';
    }
    }
    return {};
}

// Runs f and turns a KtError into its number, with 0 standing for a normal end. Any other
// exception passes through to the caller.
int errorDe(const std::function<void()>& f)
{
    try {
        f();
    } catch (const KtError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace

// Qt Test runs each private slot as a test and calls a slot with the suffix _data first to fill
// the rows of its namesake. The JSON functions are static and ErroresParser() keeps its text
// between calls, so a test must start its own parse before it looks at the errors.
class TstJson : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a text, the dumped tree and the exact error text. An error need not cost the
    // tree: the reader hands back what it had read so far. Logged faults end in CR LF, while the
    // bare "Invalid JSON", given when no tree came back, does not.
    void reader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("errors");
        const QString nl = QStringLiteral("\r\n");
        QTest::newRow("empty") << "" << "nothing" << "Invalid JSON";
        QTest::newRow("abc") << "abc" << "nothing" << "Invalid JSON";
        QTest::newRow("two numbers") << "[1, 2]" << "[1,2]" << "";
        QTest::newRow("no comma") << "[1 2]" << "[1,2]" << "";
        QTest::newRow("parentheses") << "([1])" << "[1]" << "";
        QTest::newRow("comments") << "/* note */ [1] // end" << "[1]" << "";
        QTest::newRow("line comment first") << "// comment\n[1]" << "[1]" << "";
        QTest::newRow("star inside block comment") << "/* a * b */ [1]" << "[1]" << "";
        QTest::newRow("slash inside line comment") << "// a/b\n[1]" << "[1]" << "";
        QTest::newRow("lone slash and star") << "/ * [1]" << "[1]" << "";
        QTest::newRow("unclosed block comment") << "/* [1]" << "nothing" << "Invalid JSON";
        QTest::newRow("trailing text") << "[1] trailing" << "[1]" << "";
        // Blanks are dropped even inside a quoted key, so 'a b' is stored as ab.
        QTest::newRow("blank in key") << "{'a b': 'x'}" << "{ab:'x'}" << "";
        QTest::newRow("bare key") << "{a: 1}" << "{a:1}" << "";
        QTest::newRow("colon in quoted key") << "{\"a:b\": true}" << "{a:b:true}" << "";
        // Positions count from 1: the brace is 1, the quoted key 2 to 4, the blank 5, and at 6
        // stands a digit where the colon was due. The fault is logged, yet the member is still
        // stored with its value.
        QTest::newRow("key without colon") << "{'a' 1}" << "{a:1}" << "Invalid Key at position 6 : a" + nl;
        QTest::newRow("members in document order") << "{\"b\":1,\"a\":2}" << "{b:1,a:2}" << "";
        // The first value wins: the second a is logged and its 2 discarded.
        QTest::newRow("repeated key")
            << "{'a': 1, 'a': 2}" << "{a:1}"
            << "This key is already associated with an element of this collection: a" + nl;
        // The same rule with ten keys already stored: k9 keeps 9 and the later 0 is dropped.
        QTest::newRow("repeated key among many")
            << "{k1:1,k2:2,k3:3,k4:4,k5:5,k6:6,k7:7,k8:8,k9:9,k10:10,k9:0}"
            << "{k1:1,k2:2,k3:3,k4:4,k5:5,k6:6,k7:7,k8:8,k9:9,k10:10}"
            << "This key is already associated with an element of this collection: k9" + nl;
        // x is taken for a number and fails. The list keeps the 1 read before it, and the message
        // quotes the text from the bad element on.
        QTest::newRow("bad element") << "[1, x]" << "[1]" << "Type mismatch: x]" + nl;
        // 1e99 is beyond the decimal range. The object ends at that member, so b is never stored
        // and the tree is an empty dictionary. The message names the key, not the rest of the
        // text.
        QTest::newRow("overflowing member") << "{'a': 1e99, 'b': 2}" << "{}" << "Overflow: a" + nl;
        // A word beginning like true but misspelled is logged and stored as false.
        QTest::newRow("misspelled true") << "[tru]" << "[false]" << "Invalid Boolean at position 2 : tru]" + nl;
        // A misspelled null leaves an empty element, shown as ~, which differs from the null a
        // correct word gives.
        QTest::newRow("misspelled null") << "[nul]" << "[~]" << "Invalid null value at position 2 : nul]" + nl;
        // In an object: one line, its quoted rest cut to 20 characters, and the object ends there.
        QTest::newRow("misspelled true in an object")
            << "{'a': tru, 'b': 1, 'c': nul}" << "{a:false}" << "Invalid Boolean at position 7 : tru, 'b': 1, 'c': nu" + nl;
        QTest::newRow("misspelled null in an object, long rest")
            << "{'a': nulo, 'b': '" + QString(5000, u'x') + "'}" << "{a:~}"
            << "Invalid null value at position 7 : nulo, 'b': 'xxxxxxxx" + nl;
        QTest::newRow("escapes") << "['a\\u0041\\q']" << "['aAq']" << "";
        QTest::newRow("more escapes") << "[\"\\/\\\\\\t\\\"\"]" << "['/\\\t\"']" << "";
        QTest::newRow("quotes inside the other quote") << "['say \"hi\"', \"it's\"]" << "['say \"hi\"','it's']"
                                                       << "";
        QTest::newRow("decimal") << "[1.5]" << "[1.5]" << "";
        QTest::newRow("exponent") << "[1e3]" << "[1000]" << "";
        QTest::newRow("largest decimal") << "[79228162514264337593543950335]" << "[79228162514264337593543950335]"
                                         << "";
        QTest::newRow("literals") << "[true,false,null,{}]" << "[true,false,null,{}]" << "";
        QTest::newRow("nested") << "{'x': [1, {'y': 'z'}], 'w': []}" << "{x:[1,{y:'z'}],w:[]}" << "";
        // The number runs into the end of the text with nothing to close it, so the element comes
        // out empty instead of 1. The message then quotes the text from the opening bracket.
        QTest::newRow("missing bracket") << "[1" << "[~]" << "Missing ']': [1" + nl;
        // After the last comma the reader still starts another member, which ends up with an empty
        // key and an empty value.
        QTest::newRow("missing brace") << "{'a': 1, " << "{a:1,:~}" << "Missing '}': {'a': 1, " + nl;
        // A string cut off by the end of the text keeps its characters, unlike the number in
        // "missing bracket". Only the list is reported as unclosed.
        QTest::newRow("unclosed string") << "['abc" << "['abc']" << "Missing ']': ['abc" + nl;
    }
    void reader()
    {
        QFETCH(QString, text);
        QFETCH(QString, tree);
        QFETCH(QString, errors);
        const ValorJson v = JSON::JsonParse(text);
        // An empty value at the root means that no tree came back, so it is written "nothing" to
        // keep it apart from the ~ of an empty element inside a tree.
        QCOMPARE(v.esVacio() ? QStringLiteral("nothing") : dump(v), tree);
        QCOMPARE(JSON::ErroresParser(), errors);
    }

    void deepNestingStopsTheReader()
    {
        // Far more levels than the reader accepts. It has to give up with a logged error instead
        // of exhausting the call stack, and the quoted rest is cut to 20 brackets.
        const QString text = QString(200000, u'[') + QString(200000, u']');
        const ValorJson v = JSON::JsonParse(text);
        QCOMPARE(JSON::ErroresParser(), QStringLiteral("Out of stack space: [[[[[[[[[[[[[[[[[[[[\r\n"));
        int niveles = 0;
        // Follows the first element down, one list per step. Count() is tested before Item(1)
        // because the innermost list may have no element, and nullptr then ends the walk.
        for (auto c = v.coleccion(); c; c = c->Count() ? c->Item(1).coleccion() : nullptr)
            ++niveles;
        QCOMPARE(niveles, 2000);
        // 2000 levels read whole.
        JSON::JsonParse(QString(1998, u'[') + QStringLiteral("{'a': [1]}") + QString(1998, u']'));
        // 1998 lists, the object and the list inside it make exactly 2000 levels, so the object
        // counts as a level too and the limit itself is still accepted.
        QCOMPARE(JSON::ErroresParser(), QString());
    }

    void readerKeepsNoErrorsOfAnEarlierText()
    {
        JSON::JsonParse(QStringLiteral("[tru]"));
        QVERIFY(!JSON::ErroresParser().isEmpty());
        JSON::JsonParse(QStringLiteral("[1]"));
        QCOMPARE(JSON::ErroresParser(), QString());
    }

    void readingRoutinesAtAWrongStart()
    {
        // This parse clears the errors left by earlier tests. The two routines called below add to
        // the log, which is why both their lines are expected together.
        JSON::JsonParse(QStringLiteral("[]"));
        const QString text = QStringLiteral("x12345678901234567890123{");
        qint32 pos = 1;
        JSON::JsonParseObject(text, pos);
        pos = 1;
        JSON::JsonParseArray(text, pos);
        // pos is passed by reference. A wrong first character must leave it where it was, not move
        // it past text that was never read.
        QCOMPARE(pos, 1);
        QCOMPARE(JSON::ErroresParser(), QStringLiteral("Invalid Object at position 1 : x1234567890123456789\r\n"
                                                       "Invalid Array at position 1 : x1234567890123456789\r\n"));
        QCOMPARE(TypeName(ValorJson(std::make_shared<DiccionarioJson>())), QStringLiteral("Dictionary"));
        QCOMPARE(TypeName(ValorJson(std::make_shared<ColeccionJson>())), QStringLiteral("Collection"));
    }

    // Error 0 means the text parses, 6 that the value is too large and 13 that the text is no
    // number. Rows with an error expect an empty result.
    void decimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("error");
        QTest::newRow("largest") << "79228162514264337593543950335" << "79228162514264337593543950335" << 0;
        // The limit is 2^96 - 1. One above it raises an error; it is neither rounded nor clamped.
        QTest::newRow("one more") << "79228162514264337593543950336" << "" << 6;
        QTest::newRow("most negative") << "-79228162514264337593543950335" << "-79228162514264337593543950335" << 0;
        QTest::newRow("exponent too large") << "1e29" << "" << 6;
        QTest::newRow("largest power") << "1E+28" << "10000000000000000000000000000" << 0;
        // 28 decimals are kept. Here the digits end in 2|5, an exact half, and the even 2 stays;
        // in the next row 1|5 goes up to the even 2. With 2|51 the rest is more than half, so the
        // result is 3.
        QTest::newRow("29th decimal half to even, down") << "0.00000000000000000000000000025"
                                                         << "0.0000000000000000000000000002" << 0;
        QTest::newRow("29th decimal half to even, up") << "0.00000000000000000000000000015"
                                                       << "0.0000000000000000000000000002" << 0;
        QTest::newRow("more than half") << "0.000000000000000000000000000251" << "0.0000000000000000000000000003"
                                        << 0;
        QTest::newRow("half of the last digit to zero") << "0.00000000000000000000000000005" << "0" << 0;
        QTest::newRow("trailing zeros dropped") << "1.50" << "1.5" << 0;
        QTest::newRow("exponent") << "1e3" << "1000" << 0;
        QTest::newRow("plus and negative exponent") << "+1.5E-2" << "0.015" << 0;
        QTest::newRow("point first") << ".5" << "0.5" << 0;
        QTest::newRow("negative zero") << "-0.0" << "0" << 0;
        QTest::newRow("exponent without digits") << "1e" << "" << 13;
        QTest::newRow("two points") << "1..2" << "" << 13;
        QTest::newRow("lone sign") << "-" << "" << 13;
        QTest::newRow("sign inside") << "1-2" << "" << 13;
        QTest::newRow("empty") << "" << "" << 13;
    }
    void decimal()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QFETCH(int, error);
        // Declared outside the lambda so that it outlives the call. When parse() throws, the
        // assignment never happens and the string stays empty, as the error rows expect.
        QString got;
        QCOMPARE(errorDe([&] { got = Decimal96::parse(text).toString(); }), error);
        QCOMPARE(got, written);
    }

    void builderGrowth()
    {
        cStringBuilder sb;
        QCOMPARE(sb.Length(), 0);
        QCOMPARE(sb.Capacity(), 0);
        QCOMPARE(sb.ChunkSize(), 8192);
        QCOMPARE(sb.toString(), QString());
        sb.Append(QString());
        // Appending an empty text reserves nothing; the first real character brings in a whole
        // chunk.
        QCOMPARE(sb.Capacity(), 0);
        sb.Append(QStringLiteral("a"));
        QCOMPARE(sb.Length(), 1);
        QCOMPARE(sb.Capacity(), 8192);

        cStringBuilder big;
        big.AppendByVal(QString(8193, u'x'));
        QCOMPARE(big.Capacity(), 16384);
        // Longer than the free room plus one chunk: as many chunks as needed.
        big.Insert(0, QString(20000, u'y'));
        QCOMPARE(big.Length(), 28193);
        // 8193 + 20000 = 28193 characters. Three chunks hold 24576, too few, so the capacity
        // becomes four chunks, 32768.
        QCOMPARE(big.Capacity(), 32768);
        QVERIFY(big.toString().startsWith(QString(20000, u'y') + u'x'));

        cStringBuilder nl;
        nl.AppendNL(QStringLiteral("ab"));
        QCOMPARE(nl.toString(), QStringLiteral("ab\r\n"));
    }

    // Indexes count from 0, and inserting at Length (3) is the same as appending. The length
    // column is ignored by the insert rows. A failed call must leave abc untouched.
    void builderInsertRemove_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("error");
        QTest::newRow("insert first") << "insert" << 0 << 0 << "XYabc" << 0;
        QTest::newRow("insert inside") << "insert" << 1 << 0 << "aXYbc" << 0;
        QTest::newRow("insert at Length") << "insert" << 3 << 0 << "abcXY" << 0;
        QTest::newRow("insert after Length") << "insert" << 4 << 0 << "abc" << 9;
        QTest::newRow("insert negative") << "insert" << -1 << 0 << "abc" << 9;
        QTest::newRow("remove all") << "remove" << 0 << 3 << "" << 0;
        QTest::newRow("remove middle") << "remove" << 1 << 1 << "ac" << 0;
        // 2 + 2 reaches past the 3 characters, so the whole call fails; it does not remove just
        // the c.
        QTest::newRow("remove past the end") << "remove" << 2 << 2 << "abc" << 9;
        QTest::newRow("remove negative length") << "remove" << 0 << -1 << "abc" << 9;
        // 1 + 2147483647 no longer fits a 32-bit int, which is reported as error 6, not as the
        // range error 9.
        QTest::newRow("remove overflowing") << "remove" << 1 << 2147483647 << "abc" << 6;
    }
    void builderInsertRemove()
    {
        QFETCH(QString, op);
        QFETCH(int, index);
        QFETCH(int, length);
        QFETCH(QString, result);
        QFETCH(int, error);
        cStringBuilder sb;
        sb.Append(QStringLiteral("abc"));
        QCOMPARE(errorDe([&] {
                     if (op == u"insert")
                         sb.InsertByVal(index, QStringLiteral("XY"));
                     else
                         sb.Remove(index, length);
                 }),
                 error);
        QCOMPARE(sb.toString(), result);
        QCOMPARE(sb.Capacity(), 8192);
    }

    // Find() answers with a position counted from 1, or 0 when nothing is found. A start of 0
    // works like 1, and compare 1 folds case where 0 does not.
    void builderFind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("compare");
        QTest::addColumn<int>("found");
        QTest::newRow("b") << "ab" << "b" << 1 << 0 << 2;
        QTest::newRow("b from 3") << "ab" << "b" << 3 << 0 << 0;
        QTest::newRow("b from 0") << "ab" << "b" << 0 << 0 << 2;
        QTest::newRow("B folding case") << "ab" << "B" << 1 << 1 << 2;
        QTest::newRow("B exact") << "ab" << "B" << 1 << 0 << 0;
        // The text holds a single blank. A second one could only come from the unused capacity
        // behind it, so the search has to stop at Length.
        QTest::newRow("not into the spare room") << "a " << "  " << 1 << 0 << 0;
        QTest::newRow("empty") << "ab" << "" << 1 << 0 << 0;
        QTest::newRow("second occurrence") << "abab" << "ab" << 2 << 0 << 3;
    }
    void builderFind()
    {
        QFETCH(QString, text);
        QFETCH(QString, wanted);
        QFETCH(int, start);
        QFETCH(int, compare);
        QFETCH(int, found);
        cStringBuilder sb;
        sb.Append(text);
        QCOMPARE(sb.Find(wanted, start, compare), found);
    }

    void builderCapacityKeeping()
    {
        cStringBuilder sb;
        sb.Append(QString(32768, u'x'));
        QCOMPARE(sb.Capacity(), 32768);
        sb.Remove(100, 32668);
        QCOMPARE(sb.Length(), 100);
        // Remove() shortens the text but keeps the storage. Only HeapMinimize() gives it back,
        // down to the one chunk that 100 characters need.
        QCOMPARE(sb.Capacity(), 32768);
        sb.HeapMinimize();
        QCOMPARE(sb.Capacity(), 8192);
        QCOMPARE(sb.toString(), QString(100, u'x'));
        sb.Append(QString(8092, u'y'));  // spare room of exactly nothing
        sb.HeapMinimize();
        // 100 + 8092 fills the chunk exactly. Minimizing must neither drop it nor add another.
        QCOMPARE(sb.Capacity(), 8192);

        sb.TheString(QString(20000, u'z'));
        QCOMPARE(sb.Capacity(), 24576);
        sb.TheString(QStringLiteral("short"));
        QCOMPARE(sb.toString(), QStringLiteral("short"));
        // A shorter text reuses the three chunks of the longer one, while setting an empty text,
        // just below, releases them as Clear() does.
        QCOMPARE(sb.Capacity(), 24576);
        sb.TheString(QString());
        QCOMPARE(sb.Capacity(), 0);
        QCOMPARE(sb.Length(), 0);

        sb.Append(QStringLiteral("abc"));
        sb.Clear();
        QCOMPARE(sb.Length(), 0);
        QCOMPARE(sb.Capacity(), 0);
        QCOMPARE(sb.toString(), QString());
    }

    void builderChunkSize()
    {
        cStringBuilder sb;
        sb.setChunkSize(4);
        QCOMPARE(sb.ChunkSize(), 4);
        sb.Append(QStringLiteral("abcde"));
        QCOMPARE(sb.Capacity(), 8);
        // 1073741823 is the largest chunk accepted. One more raises error 6 and leaves the chunk
        // size at 4.
        QCOMPARE(errorDe([&] { sb.setChunkSize(1073741824); }), 6);
        QCOMPARE(sb.ChunkSize(), 4);
        QCOMPARE(errorDe([&] { sb.setChunkSize(1073741823); }), 0);
        // Growth by whole chunks would never reach the text with a chunk below one character.
        QCOMPARE(errorDe([&] { sb.setChunkSize(0); }), 5);
        QCOMPARE(sb.ChunkSize(), 1073741823);
        // Growing past the 32-bit range fails and keeps the text.
        QCOMPARE(errorDe([&] { sb.Append(QString(8, u'x')); }), 6);
        // 5 + 8 characters exceed the capacity of 8, so the append had to grow by a chunk of
        // 1073741823. At two bytes a character that makes 2147483662 bytes, above 2147483647.
        QCOMPARE(sb.toString(), QStringLiteral("abcde"));
    }
};

// Builds a main() without an application object, which nothing in these tests needs. The moc file
// is included below because a Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TstJson)
#include "tst_json.moc"

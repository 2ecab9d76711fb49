/*
 * Exercises the SQL tokenizer by feeding it short statements and checking the tokens and the
 * helpers that work on them. Tokens keep the whole source text, blanks and comments included, so
 * join() can rebuild it. The helpers address tokens by index, which is why blanks count in the
 * positions used here.
 */
#include "platform/sql/SqlTokenizer.h"

#include <QtTest>

using namespace platform::sql;

class TstSqlTokenizer : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("select") << "SELECT a,b FROM [dbo].[T] WITH(NOLOCK) WHERE x='O''Brien'";
        QTest::newRow("comments") << "select 1 -- tail\n/* block */ from t";
        // An open literal must still come back unchanged instead of being dropped or closed.
        QTest::newRow("unterminated") << "select 'abc";
        QTest::newRow("national") << "insert into t values (N'ñandú', 1.5e3, .5)";
    }
    void roundTrip()
    {
        QFETCH(QString, sql);
        QCOMPARE(join(tokenize(sql)), sql);
    }

    void literalsAreSingleTokens()
    {
        const Tokens t = tokenize(u"WHERE c = 'a ; [b] ''MA_CUENTAS'' ' AND d");
        int strings = 0;
        for (const auto& tok : t)
            if (tok.kind == TokenKind::String) {
                ++strings;
                // The semicolon, brackets and doubled quotes stay inside one token; stringValue()
                // strips the outer quotes and halves the inner ones.
                QCOMPARE(stringValue(tok), QStringLiteral("a ; [b] 'MA_CUENTAS' "));
            }
        QCOMPARE(strings, 1);
        QVERIFY(!hasUnterminated(t));
        QVERIFY(hasUnterminated(tokenize(u"select 'x")));
    }

    void kinds()
    {
        const Tokens t = tokenize(u"@Admin_MA_CUENTAS <= 12.50 [a]]b] 1A");
        QCOMPARE(t[0].kind, TokenKind::Word);
        QCOMPARE(t[0].text, QStringLiteral("@Admin_MA_CUENTAS"));
        // Index 1 is the blank after the variable, so the operator is token 2.
        QCOMPARE(t[2].text, QStringLiteral("<="));
        QCOMPARE(t[4].kind, TokenKind::Number);
        QCOMPARE(t[6].kind, TokenKind::QuotedIdent);
        QCOMPARE(identName(t[6]), QStringLiteral("a]b"));
        // 1A starts with a digit but is not split into a number and a word.
        QCOMPARE(t[8].kind, TokenKind::Word);
    }

    void arguments()
    {
        const Tokens t = tokenize(u"CHARINDEX('a,b', f(x, y), 3)");
        // The search includes its starting index: token 1 is already the parenthesis.
        const int open = nextSignificant(t, 1);
        const auto args = splitArguments(t, open);
        QCOMPARE(args.size(), 3);
        QCOMPARE(join(t, args[0].first, args[0].second), QStringLiteral("'a,b'"));
        QCOMPARE(join(t, args[1].first, args[1].second).trimmed(), QStringLiteral("f(x, y)"));
        QCOMPARE(matchParen(t, open), int(t.size()) - 1);
    }

    void semicolons()
    {
        // The quoted semicolon does not split, the blank piece between separators is dropped, and
        // the pieces come back trimmed.
        QCOMPARE(splitAtSemicolons(u"insert into t values ('a;b'); ; update t set x=1;"),
                 QStringList({"insert into t values ('a;b')", "update t set x=1"}));
    }
};

QTEST_APPLESS_MAIN(TstSqlTokenizer)
#include "tst_sqltokenizer.moc"

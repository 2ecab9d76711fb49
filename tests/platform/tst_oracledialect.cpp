/*
 * Pins down how SQL Server text is turned into Oracle text, by comparing exact strings, blanks
 * included. rewriteStatement translates one statement; planBatch cuts a batch into transaction
 * marks and statements already translated; adaptSelect handles a simple row-limited SELECT and
 * gives the general form for others. The tests take their rows from the _data slot of the same
 * name, and plans pass through render first so that they compare as plain lists. No database is
 * involved: what is checked is the text, not whether Oracle accepts it.
 */
#include "platform/core/KtError.h"
#include "platform/sql/OracleDialect.h"

#include <QtTest>

using namespace platform::sql::oracle;

namespace {
// Steps as one line each: <BEGIN>, <COMMIT>, <ROLLBACK> or the statement sent.
QStringList render(const QList<BatchStep>& steps)
{
    // Marks and statements go into one list in the order of the steps, so a comparison catches a
    // misplaced COMMIT as well as a wrong text.
    QStringList out;
    for (const BatchStep& s : steps) {
        switch (s.kind) {
        case BatchStep::Begin: out << QStringLiteral("<BEGIN>"); break;
        case BatchStep::Commit: out << QStringLiteral("<COMMIT>"); break;
        case BatchStep::Rollback: out << QStringLiteral("<ROLLBACK>"); break;
        case BatchStep::Statement: out << s.sql; break;
        }
    }
    return out;
}
}  // namespace

class TstOracleDialect : public QObject {
    Q_OBJECT
private slots:
    // The dialect's rules, one or more rows per rule, in their order.
    void rules_data()
    {
        QTest::addColumn<QString>("sqlServer");
        QTest::addColumn<QString>("oracle");
        // single words
        QTest::newRow("len alone") << "len" << "LENGTH";
        // The word is matched without regard to case, and the replacement is in capitals whatever
        // the input was.
        QTest::newRow("Len alone") << "Len" << "LENGTH";
        QTest::newRow("other word") << "Codigo" << "Codigo";
        QTest::newRow("empty") << "" << "";
        // 1. row limit without ordering: a ROWNUM condition
        QTest::newRow("top, no where") << "SELECT TOP 1 * FROM T with(nolock) "
                                       << "SELECT * FROM T WHERE ROWNUM <= 1  ";
        // An existing WHERE is extended with AND; a second WHERE would not be valid SQL.
        QTest::newRow("top, where") << "SELECT TOP 5 A FROM T WHERE X = 1"
                                    << "SELECT A FROM T WHERE X = 1 AND ROWNUM <= 5";
        // No blank is needed after the number: "1*" loses the 1 and leaves the star as the column
        // list.
        QTest::newRow("top glued to *") << "select top 1* from T" << "select * from T WHERE ROWNUM <= 1";
        QTest::newRow("top (n)") << "SELECT TOP (3) A FROM T" << "SELECT A FROM T WHERE ROWNUM <= 3";
        QTest::newRow("top in a name") << "SELECT LAPTOP FROM T" << "SELECT LAPTOP FROM T";
        // A percentage cannot be written as a fixed ROWNUM bound, so the statement passes through
        // whole instead of becoming a limit of 5 rows.
        QTest::newRow("top percent left") << "SELECT TOP 5 PERCENT A FROM T" << "SELECT TOP 5 PERCENT A FROM T";
        // 2. LEN: a blank before, at most four blanks before "("
        QTest::newRow("len(") << "SELECT LEN(A) FROM T" << "SELECT LENGTH(A) FROM T";
        QTest::newRow("len    (") << "SELECT len    (A) FROM T" << "SELECT LENGTH(A) FROM T";
        // One blank more than the row above, and the call is no longer recognised. The two rows
        // hold the limit of four from both sides.
        QTest::newRow("len five blanks") << "SELECT LEN     (A) FROM T" << "SELECT LEN     (A) FROM T";
        // A comma stands where the rule wants a blank, so LEN stays. A change that matches on word
        // boundaries would alter this row.
        QTest::newRow("len after comma") << "SELECT A,LEN(B) FROM T" << "SELECT A,LEN(B) FROM T";
        QTest::newRow("strlen") << "SELECT STRLEN(A) FROM T" << "SELECT STRLEN(A) FROM T";
        // 3. brackets
        QTest::newRow("brackets") << "SELECT [Nro Cuenta] FROM [MA_CUENTAS]"
                                  << "SELECT \"Nro Cuenta\" FROM \"MA_CUENTAS\"";
        // 4. dates
        QTest::newRow("date") << "SELECT * FROM T WHERE F = '31/01/2024'"
                              << "SELECT * FROM T WHERE F = TO_DATE('31/01/2024','DD/MM/YYYY')";
        // Day and month are padded to two digits so that the text has the full width of
        // DD/MM/YYYY.
        QTest::newRow("date padded") << "UPDATE T SET F = '1/2/2024' WHERE A = 1"
                                     << "UPDATE T SET F = TO_DATE('01/02/2024','DD/MM/YYYY') WHERE A = 1";
        // A literal that is already an argument of TO_DATE must not be wrapped again, so rewriting
        // translated text leaves it as it is.
        QTest::newRow("already to_date") << "SELECT * FROM T WHERE F = TO_DATE('31/01/2024','DD/MM/YYYY')"
                                         << "SELECT * FROM T WHERE F = TO_DATE('31/01/2024','DD/MM/YYYY')";
        // Years 00 to 49 fall in the 2000s and 50 to 99 in the 1900s: 49 gives 2049, 50 gives 1950
        // and 00 gives 2000. The year is written out in full, so the result does not depend on how
        // Oracle would complete it.
        QTest::newRow("two-digit year, both ends of the window")
            << "UPDATE T SET A = '01/01/49', B = '31/12/50', C = '5/3/00' WHERE K = 1"
            << "UPDATE T SET A = TO_DATE('01/01/2049','DD/MM/YYYY'), B = TO_DATE('31/12/1950','DD/MM/YYYY'), "
               "C = TO_DATE('05/03/2000','DD/MM/YYYY') WHERE K = 1";
        // A time without seconds gets ":00", so one format, HH24:MI:SS, serves both this row and
        // the next.
        QTest::newRow("date with time kept")
            << "INSERT INTO Control_Acceso (Usuario, Fecha) VALUES ('ADM', '31/01/24 10:30')"
            << "INSERT INTO Control_Acceso (Usuario, Fecha) VALUES ('ADM', "
               "TO_DATE('31/01/2024 10:30:00','DD/MM/YYYY HH24:MI:SS'))";
        QTest::newRow("date with seconds kept")
            << "INSERT INTO AUX_ERR (Fecha, Descripcion) VALUES ('01/02/2024 23:59:58', 'x')"
            << "INSERT INTO AUX_ERR (Fecha, Descripcion) VALUES "
               "(TO_DATE('01/02/2024 23:59:58','DD/MM/YYYY HH24:MI:SS'), 'x')";
        // The year has to be completed before the day is checked: 24 becomes 2024, a leap year, so
        // 29 February is valid. In the next row 23 becomes 2023 and the same day is refused.
        QTest::newRow("leap day") << "SELECT * FROM T WHERE F = '29/02/24'"
                                  << "SELECT * FROM T WHERE F = TO_DATE('29/02/2024','DD/MM/YYYY')";
        // A text shaped like a date is converted only if the day and time exist. February has no
        // day 31 and the hour stops at 23, so these stay plain text and are not moved to a
        // neighbouring day.
        QTest::newRow("impossible dates and times stay")
            << "SELECT * FROM T WHERE F = '31/02/2024' OR F = '29/02/23' OR F = '31/01/2024 24:00' OR G = 'ABC'"
            << "SELECT * FROM T WHERE F = '31/02/2024' OR F = '29/02/23' OR F = '31/01/2024 24:00' OR G = 'ABC'";
        // Only day/month/year with slashes and a year of two or four digits counts as a date.
        // Eight digits in a row may be a code, and 123 has three digits.
        QTest::newRow("codes and numbers stay")
            << "SELECT * FROM T WHERE C = '20240131' OR N = '31012024' OR D = '1/2/123' OR E = '2024-01-31'"
            << "SELECT * FROM T WHERE C = '20240131' OR N = '31012024' OR D = '1/2/123' OR E = '2024-01-31'";
        QTest::newRow("time alone, day and month alone stay")
            << "INSERT INTO T (Hora, Cuota) VALUES ('10:30', '1/12')"
            << "INSERT INTO T (Hora, Cuota) VALUES ('10:30', '1/12')";
        // The year must not be widened here either: the format beside it says RR, and the literal
        // has to keep matching it.
        QTest::newRow("date-time already in TO_DATE")
            << "SELECT * FROM T WHERE F > TO_DATE('31/01/24 10:30','DD/MM/RR HH24:MI')"
            << "SELECT * FROM T WHERE F > TO_DATE('31/01/24 10:30','DD/MM/RR HH24:MI')";
        // 5. CHARINDEX: arguments swapped (haystack first for INSTR)
        QTest::newRow("charindex") << "SELECT Charindex('A', CAMPO) FROM T" << "SELECT InStr(CAMPO, 'A') FROM T";
        // 6. conversions
        QTest::newRow("convert int") << "SELECT CONVERT(INT, X) FROM T" << "SELECT TO_NUMBER( X) FROM T";
        // The length in parentheses is dropped with the type, and the value goes through the other
        // rules too: [TC] becomes "TC". The blank after the comma is kept, hence "TO_CHAR( ".
        QTest::newRow("convert nvarchar(max) in a search")
            << "SELECT * FROM T WHERE CONVERT(NVARCHAR(MAX), [TC]) LIKE ?" << "SELECT * FROM T WHERE TO_CHAR( \"TC\") LIKE ?";
        // TO_NUMBER as used for INT would lose the precision, so a type with digits becomes a
        // CAST, with the type moved behind the value.
        QTest::newRow("convert decimal with precision")
            << "SELECT CONVERT(Decimal(14,2), IMPORTE) AS IMPORTE FROM T"
            << "SELECT CAST( IMPORTE AS NUMBER(14,2)) AS IMPORTE FROM T";
        // The value runs to the parenthesis that closes CONVERT, not to the first one met;
        // otherwise "* 2" would fall outside the CAST.
        QTest::newRow("convert numeric of an expression")
            << "SELECT CONVERT(NUMERIC(10, 2), (A + B) * 2) FROM T" << "SELECT CAST( (A + B) * 2 AS NUMBER(10, 2)) FROM T";
        // A VARCHAR with a length is not converted, and its 103 stays too, since the style is only
        // replaced within a TO_CHAR call.
        QTest::newRow("convert varchar(10) left")
            << "SELECT CONVERT(VARCHAR(10), FECHA, 103) FROM T" << "SELECT CONVERT(VARCHAR(10), FECHA, 103) FROM T";
        // 6 + 8. style 103 in a TO_CHAR call
        QTest::newRow("convert nvarchar 103")
            << "SELECT CONVERT(NVARCHAR, FECHA, 103) FROM T" << "SELECT TO_CHAR( FECHA, 'DD/MM/YYYY') FROM T";
        // TO_CHAR is present, but both 103s stand outside its parentheses and are ordinary
        // numbers.
        QTest::newRow("103 not a format") << "SELECT TO_CHAR(A) + 103 FROM T WHERE B = 103"
                                          << "SELECT TO_CHAR(A) + 103 FROM T WHERE B = 103";
        // 7. empty-text tests from the first WHERE on
        QTest::newRow("= ''") << "SELECT * FROM T WHERE NOMBRE = ''" << "SELECT * FROM T WHERE NOMBRE IS NULL";
        QTest::newRow("=''") << "SELECT * FROM T WHERE NOMBRE='' AND A=1"
                             << "SELECT * FROM T WHERE NOMBRE IS NULL AND A=1";
        // Before WHERE, "= ''" assigns a value, and IS NULL there would break the SET list. After
        // it, the same text is a comparison and is changed.
        QTest::newRow("set list stays") << "UPDATE T SET A = '' WHERE B = ''" << "UPDATE T SET A = '' WHERE B IS NULL";
        QTest::newRow("<> '' stays") << "SELECT * FROM T WHERE A <> ''" << "SELECT * FROM T WHERE A <> ''";
        // 9, 10
        QTest::newRow("substring, isnull")
            << "SELECT SUBSTRING(A,1,2), ISNULL(B, 0) FROM T" << "SELECT SUBSTR(A,1,2), NVL(B, 0) FROM T";
        // table hints: Oracle has none and refuses the statement that holds one
        QTest::newRow("nolock hints dropped")
            << "SELECT * FROM T with(nolock) INNER JOIN U  WITH ( NOLOCK )  ON T.A = U.A WHERE C = 'with(nolock)'"
            << "SELECT * FROM T  INNER JOIN U    ON T.A = U.A WHERE C = 'with(nolock)'";
        // WITH alone does not make a hint: it is removed only together with its parenthesised
        // NOLOCK, so the named query survives.
        QTest::newRow("a common table expression stays")
            << "WITH X (A) AS (SELECT 1 FROM DUAL) SELECT A FROM X" << "WITH X (A) AS (SELECT 1 FROM DUAL) SELECT A FROM X";
        // untouched constructs
        QTest::newRow("+ and getDate pass")
            << "SELECT A + B, getDate() FROM T WHERE C = 1"
            << "SELECT A + B, getDate() FROM T WHERE C = 1";
        // Rules must not disturb each other: the '' given to ISNULL is an argument and stays, the
        // one compared after WHERE becomes IS NULL, and the row limit goes last, behind the
        // converted date.
        QTest::newRow("all rules together")
            << "SELECT TOP 1 [Nombre], ISNULL(SUBSTRING(X,1,3),'') FROM T WHERE LEN (A) > 0 AND B = '' "
               "AND F >= '05/03/2023'"
            << "SELECT \"Nombre\", NVL(SUBSTR(X,1,3),'') FROM T WHERE LENGTH(A) > 0 AND B IS NULL "
               "AND F >= TO_DATE('05/03/2023','DD/MM/YYYY') AND ROWNUM <= 1";
    }
    void rules()
    {
        QFETCH(QString, sqlServer);
        QFETCH(QString, oracle);
        QCOMPARE(rewriteStatement(sqlServer), oracle);
    }

    // A literal is data: no rule touches what stands between apostrophes.
    void literalsAreData_data()
    {
        // One column is enough, because the expected text is the input itself.
        QTest::addColumn<QString>("sql");
        QTest::newRow("brackets in a value") << "INSERT INTO T (A) VALUES ('[x] y')";
        QTest::newRow("names and functions in a value")
            << "UPDATE T SET D = 'SELECT TOP 5 LEN (x), ISNULL(y), SUBSTRING(z), Charindex(a, b)' WHERE K = 1";
        // Inside a literal two apostrophes stand for one, so the four in the middle do not end it.
        // Read without that rule, "= ''" would look like an empty-text test.
        QTest::newRow("= '' in a value") << "SELECT * FROM T WHERE OBS = 'campo = '''' vacio'";
        QTest::newRow("convert and 103 in a value") << "SELECT * FROM T WHERE D = 'CONVERT(INT, 103) TO_CHAR(103)'";
        // A date is converted only when it fills the whole literal; here "al " comes before it.
        QTest::newRow("date inside a longer value") << "SELECT * FROM T WHERE D = 'al 31/01/2024'";
        QTest::newRow("quoted date inside a value") << "UPDATE T SET D = 'vence ''31/01/2024 10:30''' WHERE K = 1";
        // The line break makes the value longer than a date. A regular expression ending in $
        // would accept it, as $ also matches just before a final line break.
        QTest::newRow("date followed by a line break") << "SELECT * FROM T WHERE D = '31/01/2024\n'";
        QTest::newRow("doubled apostrophes") << "SELECT * FROM T WHERE N = 'O''Brien [1]'";
        // The content alone would pass as a date, but the N prefix keeps the literal as text.
        QTest::newRow("national literal") << "SELECT * FROM T WHERE N = N'31/01/2024'";
    }
    void literalsAreData()
    {
        QFETCH(QString, sql);
        QCOMPARE(rewriteStatement(sql), sql);
    }

    void charindexSwapsArguments_data()
    {
        QTest::addColumn<QString>("sqlServer");
        QTest::addColumn<QString>("oracle");
        QTest::newRow("two") << "SELECT * FROM T WHERE CHARINDEX('-', CODIGO) > 0"
                             << "SELECT * FROM T WHERE InStr(CODIGO, '-') > 0";
        // Arguments are split only at commas outside literals and inner parentheses: 'a,b' and
        // F(X, Y) each count as one. The first two change places and the start position stays
        // third, where INSTR expects it.
        QTest::newRow("start position kept third") << "SELECT CHARINDEX('a,b', F(X, Y), 3) FROM T"
                                                   << "SELECT InStr(F(X, Y), 'a,b', 3) FROM T";
        // The argument that moves is itself translated: the inner call becomes InStr(A, 'x') and
        // then stands first in the outer one.
        QTest::newRow("nested") << "SELECT CHARINDEX(' ', CHARINDEX('x', A)) FROM T"
                                << "SELECT InStr(InStr(A, 'x'), ' ') FROM T";
        QTest::newRow("in a name") << "SELECT MYCHARINDEX FROM T" << "SELECT MYCHARINDEX FROM T";
    }
    void charindexSwapsArguments()
    {
        QFETCH(QString, sqlServer);
        QFETCH(QString, oracle);
        QCOMPARE(rewriteStatement(sqlServer), oracle);
    }

    // ROWNUM is numbered before ordering, grouping and DISTINCT: those queries are
    // limited from outside.
    void rowLimitAfterOrdering_data()
    {
        QTest::addColumn<QString>("sqlServer");
        QTest::addColumn<QString>("oracle");
        // TOP leaves the inner query and the limit moves to an outer SELECT, so the five rows are
        // counted after the sort and not picked before it.
        QTest::newRow("where + order by")
            << "SELECT TOP 5 A FROM T WHERE X = 1 ORDER BY A"
            << "SELECT * FROM (SELECT A FROM T WHERE X = 1 ORDER BY A) WHERE ROWNUM <= 5";
        QTest::newRow("order by") << "SELECT TOP 5 A FROM T ORDER BY A"
                                  << "SELECT * FROM (SELECT A FROM T ORDER BY A) WHERE ROWNUM <= 5";
        QTest::newRow("group by") << "select top 3 A, COUNT(*) from T group by A order by 2 desc"
                                  << "SELECT * FROM (select A, COUNT(*) from T group by A order by 2 desc) WHERE ROWNUM <= 3";
        // DISTINCT alone is enough to need the outer query: a limit inside would count duplicates,
        // and two equal rows would come back as one.
        QTest::newRow("distinct") << "SELECT DISTINCT TOP 2 A FROM T"
                                  << "SELECT * FROM (SELECT DISTINCT A FROM T) WHERE ROWNUM <= 2";
        // The wrapping stays within the parentheses of the subquery, so the outer SELECT keeps all
        // its rows.
        QTest::newRow("subquery") << "SELECT * FROM T WHERE A IN (SELECT TOP 1 B FROM U ORDER BY C DESC)"
                                  << "SELECT * FROM T WHERE A IN (SELECT * FROM (SELECT B FROM U ORDER BY C DESC) WHERE ROWNUM <= 1)";
        // Each SELECT is judged by its own clauses: the inner one is sorted and gets wrapped with
        // 5, the outer one is not and takes a plain condition with 1.
        QTest::newRow("outer and inner")
            << "SELECT TOP 1 A FROM (SELECT TOP 5 B AS A FROM U ORDER BY B) X"
            << "SELECT A FROM (SELECT * FROM (SELECT B AS A FROM U ORDER BY B) WHERE ROWNUM <= 5) X WHERE ROWNUM <= 1";
        // AND binds tighter than OR, so without the parentheses the limit would apply to B = 2
        // alone and rows with A = 1 would come back without limit.
        QTest::newRow("or keeps the limit on the whole condition")
            << "SELECT TOP 1 * FROM T WHERE A = 1 OR B = 2"
            << "SELECT * FROM T WHERE (A = 1 OR B = 2) AND ROWNUM <= 1";
        // The limit belongs to the outer SELECT and goes after the closing parenthesis; the
        // subquery has no TOP and stays unchanged.
        QTest::newRow("order by in a subquery only")
            << "SELECT TOP 1 A FROM T WHERE B IN (SELECT C FROM U)"
            << "SELECT A FROM T WHERE B IN (SELECT C FROM U) AND ROWNUM <= 1";
    }
    void rowLimitAfterOrdering()
    {
        QFETCH(QString, sqlServer);
        QFETCH(QString, oracle);
        QCOMPARE(rewriteStatement(sqlServer), oracle);
    }

    void unterminatedLiteralIsAnError_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QString>("sql");
        QTest::newRow("statement") << false << "SELECT * FROM T WHERE A = 'abc";
        // The first INSERT is complete, yet the open literal in the second fails the whole batch,
        // so the caller gets no partial plan to run.
        QTest::newRow("batch, nothing planned") << true << "INSERT INTO T VALUES (1)\r\nINSERT INTO T VALUES ('x)";
    }
    void unterminatedLiteralIsAnError()
    {
        QFETCH(bool, batch);
        QFETCH(QString, sql);
        try {
            if (batch)
                platform::sql::oracle::planBatch(sql);
            else
                rewriteStatement(sql);
            // Reached only when the call returned normally. The handler below then checks number
            // and text, which a bare check for a thrown type would not cover.
            QFAIL("no error");
        } catch (const KtError& e) {
            QCOMPARE(e.number, kErrInvalidArgument);
            QVERIFY(e.description.contains(QStringLiteral("not closed")));
        }
    }

    void planBatch_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("transaction, CR LF")
            << "BEGIN TRANSACTION \r\r\rINSERT INTO T (A) VALUES (1)\r\nINSERT INTO T (A) VALUES (2)\r\nCOMMIT TRANSACTION"
            << QStringList{"<BEGIN>", "INSERT INTO T (A) VALUES (1)", "INSERT INTO T (A) VALUES (2)", "<COMMIT>"};
        // Statements are cut at their keywords, in either case, without line breaks or semicolons
        // between them.
        QTest::newRow("trans, rollback, blanks")
            << "begin trans insert into T values (1) rollback trans"
            << QStringList{"<BEGIN>", "insert into T values (1)", "<ROLLBACK>"};
        QTest::newRow("bare commit and rollback") << "COMMIT" << QStringList{"<COMMIT>"};
        // SET NOCOUNT ON and GO give no step of their own; GO only separates what stands around
        // it.
        QTest::newRow("nocount and go")
            << "SET NOCOUNT ON\r\nUPDATE T SET A = 1\r\nGO\r\nDELETE FROM U WHERE B = ''\r\nGO"
            << QStringList{"UPDATE T SET A = 1", "DELETE FROM U WHERE B IS NULL"};
        QTest::newRow("if exists runs") << "IF EXISTS (SELECT 1 FROM T) DROP TABLE X"
                                        << QStringList{"IF EXISTS (SELECT 1 FROM T)", "DROP TABLE X"};
        QTest::newRow("if not exists before another statement is dropped")
            << "IF NOT EXISTS (SELECT 1 FROM syscolumns WHERE name = 'Y') ALTER TABLE X ADD Y int"
            << QStringList{"ALTER TABLE X ADD Y int"};
        // A SELECT on its own starts no step, so the plan is empty; the EXEC in the next row gives
        // none either.
        QTest::newRow("select only") << "SELECT * FROM T" << QStringList{};
        QTest::newRow("procedure call only") << "EXEC sp_algo 1, 'x'" << QStringList{};
        QTest::newRow("text before first keyword") << "EXEC p 1 INSERT INTO T VALUES (1)"
                                                   << QStringList{"INSERT INTO T VALUES (1)"};
        QTest::newRow("statements rewritten")
            << "UPDATE [T] SET F = '31/01/2024' WHERE ISNULL(A, 0) = 0"
            << QStringList{"UPDATE \"T\" SET F = TO_DATE('31/01/2024','DD/MM/YYYY') WHERE NVL(A, 0) = 0"};
        // After a semicolon a new step needs a keyword that starts one: the SELECT in the middle
        // is dropped, and DELETE opens the second step.
        QTest::newRow("semicolons end statements, text after one is not run")
            << "INSERT INTO T VALUES (1); SELECT * FROM T; DELETE FROM T;"
            << QStringList{"INSERT INTO T VALUES (1)", "DELETE FROM T"};
        // Line breaks outside literals turn into blanks, so the comment has to go as well: left on
        // the joined line, "--" would hide VALUES (1).
        QTest::newRow("line comment does not swallow the rest")
            << "INSERT INTO T -- alta\r\nVALUES (1)"
            << QStringList{"INSERT INTO T   VALUES (1)"};
        // Only the transaction words themselves become marks; this text has to be sent as it is,
        // since it carries the isolation level.
        QTest::newRow("set transaction with more words is a statement")
            << "SET TRANSACTION ISOLATION LEVEL READ COMMITTED"
            << QStringList{"SET TRANSACTION ISOLATION LEVEL READ COMMITTED"};
    }
    void planBatch()
    {
        QFETCH(QString, batch);
        QFETCH(QStringList, steps);
        // The full name is needed: inside the class, planBatch alone would find the slot and hide
        // the function being tested.
        QCOMPARE(render(platform::sql::oracle::planBatch(batch)), steps);
    }

    // A keyword in a value or a name, or one that stands inside a statement, cuts nothing.
    void batchCutsOnlyAtStatements_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("commit in a value")
            << "BEGIN TRANSACTION\r\nINSERT INTO T (A, B) VALUES ('COMMIT', 'ROLLBACK TRANSACTION')\r\nCOMMIT TRANSACTION"
            << QStringList{"<BEGIN>", "INSERT INTO T (A, B) VALUES ('COMMIT', 'ROLLBACK TRANSACTION')", "<COMMIT>"};
        // The underscore counts as part of a name, so UPDATE in LAST_UPDATE and DELETE in
        // DELETE_FLAG are not keywords.
        QTest::newRow("keyword-like column")
            << "UPDATE T SET LAST_UPDATE = 1, DELETE_FLAG = 0 WHERE INSERT_DATE IS NULL"
            << QStringList{"UPDATE T SET LAST_UPDATE = 1, DELETE_FLAG = 0 WHERE INSERT_DATE IS NULL"};
        // Bracketed names are skipped when cutting, then become quoted names in the statement.
        QTest::newRow("bracketed keyword column") << "INSERT INTO T ([UPDATE], [GO]) VALUES (1, 2)"
                                                  << QStringList{"INSERT INTO T (\"UPDATE\", \"GO\") VALUES (1, 2)"};
        // Blanks replace line breaks only outside literals. Here the breaks are data, and a GO on
        // a line of its own inside the value separates nothing.
        QTest::newRow("line breaks in a value kept")
            << "INSERT INTO T (OBS) VALUES ('linea 1\r\nGO\r\nINSERT ')"
            << QStringList{"INSERT INTO T (OBS) VALUES ('linea 1\r\nGO\r\nINSERT ')"};
        // INSERT and UPDATE are privileges in the list, not the start of statements.
        QTest::newRow("grant list") << "GRANT SELECT, INSERT, UPDATE ON T TO U"
                                    << QStringList{"GRANT SELECT, INSERT, UPDATE ON T TO U"};
        QTest::newRow("on delete") << "ALTER TABLE A ADD CONSTRAINT F FOREIGN KEY (X) REFERENCES B (Y) ON DELETE CASCADE"
                                   << QStringList{"ALTER TABLE A ADD CONSTRAINT F FOREIGN KEY (X) REFERENCES B (Y) ON DELETE CASCADE"};
        // The first DROP belongs to the ALTER TABLE before it, the second starts a statement; the
        // cut depends on where the word stands.
        QTest::newRow("alter ... drop column") << "ALTER TABLE A DROP COLUMN B\r\nDROP TABLE C"
                                               << QStringList{"ALTER TABLE A DROP COLUMN B", "DROP TABLE C"};
        QTest::newRow("keyword in a subquery") << "INSERT INTO T SELECT A FROM U WHERE B IN (SELECT C FROM V)"
                                               << QStringList{"INSERT INTO T SELECT A FROM U WHERE B IN (SELECT C FROM V)"};
    }
    void batchCutsOnlyAtStatements()
    {
        QFETCH(QString, batch);
        QFETCH(QStringList, steps);
        QCOMPARE(render(platform::sql::oracle::planBatch(batch)), steps);
    }

    void guardedInsertKeepsItsGuard_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QStringList>("steps");
        // A VALUES list cannot take a condition, so the values become a SELECT from DUAL, Oracle's
        // one-row table, with the guard as its WHERE. It yields one row when the guard holds and
        // none otherwise. Dates among the values are still converted.
        QTest::newRow("values")
            << "IF NOT EXISTS (SELECT * FROM TA_CONFIGURACION WHERE CLAVE = 'X')\r\n"
               "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('X', '31/01/2024')"
            << QStringList{"INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) SELECT 'X', TO_DATE('31/01/2024','DD/MM/YYYY') "
                           "FROM DUAL WHERE NOT EXISTS (SELECT * FROM TA_CONFIGURACION WHERE CLAVE = 'X')"};
        // INTO may be missing and stays so. The COMMIT that follows on the same line still ends
        // the insert and gives its own mark.
        QTest::newRow("values, no column list, in a transaction")
            << "BEGIN TRANSACTION if not exists (select 1 from T where A = 1) insert T values (1, 'b') COMMIT TRANSACTION"
            << QStringList{"<BEGIN>", "insert T SELECT 1, 'b' FROM DUAL WHERE NOT EXISTS (select 1 from T where A = 1)",
                           "<COMMIT>"};
        // The old condition is put in parentheses before the guard is added; otherwise rows with B
        // = 1 would be inserted whatever the guard says.
        QTest::newRow("insert select with where")
            << "IF NOT EXISTS (SELECT 1 FROM T WHERE A = 1) INSERT INTO T (A) SELECT A FROM U WHERE B = 1 OR C = 2"
            << QStringList{"INSERT INTO T (A) SELECT A FROM U WHERE (B = 1 OR C = 2) AND NOT EXISTS (SELECT 1 FROM T WHERE A = 1)"};
        QTest::newRow("insert select without where")
            << "IF NOT EXISTS (SELECT 1 FROM T) INSERT INTO T (A) SELECT A FROM U"
            << QStringList{"INSERT INTO T (A) SELECT A FROM U WHERE NOT EXISTS (SELECT 1 FROM T)"};
        // Each row becomes a SELECT with its own copy of the guard, since a WHERE covers only one
        // branch of the union. UNION ALL keeps equal rows, which UNION would merge.
        QTest::newRow("several rows")
            << "IF NOT EXISTS (SELECT 1 FROM T) INSERT INTO T (A) VALUES (1), (2)"
            << QStringList{"INSERT INTO T (A) SELECT 1 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM T) UNION ALL "
                           "SELECT 2 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM T)"};
        // The guard has to go before GROUP BY, where the WHERE ends, and not at the end of the
        // text.
        QTest::newRow("insert select with grouping")
            << "IF NOT EXISTS (SELECT 1 FROM T) INSERT INTO T (A, N) SELECT A, COUNT(*) FROM U WHERE B = 1 GROUP BY A"
            << QStringList{"INSERT INTO T (A, N) SELECT A, COUNT(*) FROM U WHERE (B = 1) AND NOT EXISTS (SELECT 1 FROM T) "
                           "GROUP BY A"};
        QTest::newRow("exists in a value does not guard")
            << "INSERT INTO T (A) VALUES ('IF NOT EXISTS (x)')"
            << QStringList{"INSERT INTO T (A) VALUES ('IF NOT EXISTS (x)')"};
    }
    void guardedInsertKeepsItsGuard()
    {
        QFETCH(QString, batch);
        QFETCH(QStringList, steps);
        QCOMPARE(render(platform::sql::oracle::planBatch(batch)), steps);
    }

    void adaptSelect_data()
    {
        QTest::addColumn<QString>("sqlServer");
        QTest::addColumn<QString>("oracle");
        // the one caller's statement: count and tail keep their blanks
        QTest::newRow("control_acceso") << "Select TOP 1 * from Control_Acceso  with(nolock) "
                                        << "Select  *  from Control_Acceso    WHERE ROWNUM <=  1 ";
        QTest::newRow("len") << "LEN" << "LENGTH";
        QTest::newRow("one word") << "Control_Acceso" << "Control_Acceso";
        QTest::newRow("no top") << "Select * from Control_Acceso" << "Select * from Control_Acceso";
        QTest::newRow("top in a value") << "Select * from T where A = 'top 1'" << "Select * from T where A = 'top 1'";
        // A statement with its own WHERE gets the form rewriteStatement gives, without the spare
        // blanks of the simple case.
        QTest::newRow("with where: general limit") << "SELECT TOP 1 * FROM T WHERE A = 1"
                                                   << "SELECT * FROM T WHERE A = 1 AND ROWNUM <= 1";
        // Sorting needs the limit outside here too, so the result is the same wrapped query as in
        // rowLimitAfterOrdering.
        QTest::newRow("with order by: limited after") << "SELECT TOP 1 * FROM T ORDER BY A"
                                                      << "SELECT * FROM (SELECT * FROM T ORDER BY A) WHERE ROWNUM <= 1";
    }
    void adaptSelect()
    {
        QFETCH(QString, sqlServer);
        QFETCH(QString, oracle);
        QCOMPARE(platform::sql::oracle::adaptSelect(sqlServer), oracle);
    }
};

// Runs without an application object, so these tests cannot rely on one, nor on its event loop.
QTEST_APPLESS_MAIN(TstOracleDialect)
#include "tst_oracledialect.moc"

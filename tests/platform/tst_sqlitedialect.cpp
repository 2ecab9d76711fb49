// The SQL Server dialect as the suite writes it, translated for the embedded engine; each
// output must also run against the schema.
#include "support/BaseDePrueba.h"
#include "data/DB_Dll.h"
#include "platform/core/KtError.h"
#include "platform/sql/SqliteDialect.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlError>
#include <QtTest>
#include <ctime>

namespace sq = platform::sql::sqlite;

// Checks the translation of SQL Server text to SQLite, and the LIKE, collation, date and batch
// helpers beside it, through QtTest tables: a slot ending in _data fills rows and the slot of the
// same name runs once per row. One group calls the helpers directly with plain values. The other
// goes through the global connection gDB().gCnn, so the database fixture has to be up before the
// first row and stay until the last. Cases share that one database, so those that write to it undo
// their work before they check the result, since a failed check leaves the slot at once.
class TstSqliteDialect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QtTest calls this slot before the first case and skips the cases when it fails, so a
        // database that did not come up gives one message, the fixture's own, instead of an error
        // in each later row.
        base_ = std::make_unique<BaseDePrueba>(true);
        QVERIFY2(base_->ok(), qPrintable(base_->error()));
    }
    // Runs after the last case, so the fixture goes while the application object still exists and
    // no slot is left to use the connection.
    void cleanupTestCase() { base_.reset(); }

    // The expected text is compared character by character, so the blanks left by a removed
    // construct count: taking "TOP 1" out of "SELECT TOP 1  *" leaves three blanks before the
    // star. The output is executed as well, so a new row must name tables and columns that exist
    // in the schema.
    void translates_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // A comparison with a literal takes its collation on the literal, which leaves the trimmed
        // expression on the left as it was written. The row cap moves from the head of the SELECT
        // to its end.
        QTest::newRow("nolock and top")
            << "SELECT TOP 1  * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(Codigo)) ='1'"
            << "SELECT   * FROM MA_CUENTAS   WHERE LTRIM(RTRIM(Codigo)) ='1' COLLATE KT_CI LIMIT 1";
        // Periodo meets a number here, so no collation is added, unlike the text comparisons in
        // the rows around it.
        QTest::newRow("nolock spellings")
            << "select * from MV_EJERCICIOS  WITH (NOLOCK) where Periodo = 2024"
            << "select * from MV_EJERCICIOS   where Periodo = 2024";
        // SQLite takes LIMIT only after ORDER BY, so the count read at the start has to be held
        // until the end of the statement.
        QTest::newRow("top after order by")
            << "SELECT TOP 100 * FROM MV_TRANSMISIONES WHERE tIPO = 'R'  ORDER BY TRANSMISION DESC"
            << "SELECT  * FROM MV_TRANSMISIONES WHERE tIPO = 'R' COLLATE KT_CI  ORDER BY TRANSMISION DESC LIMIT 100";
        // The count belongs to the SELECT that wrote it, so LIMIT 2 lands before the closing
        // parenthesis. Placed at the end of the statement it would cap the outer query instead.
        QTest::newRow("top in a subquery")
            << "SELECT * FROM (SELECT TOP 2 CODIGO FROM MA_CUENTAS ORDER BY CODIGO) AS X"
            << "SELECT * FROM (SELECT  CODIGO FROM MA_CUENTAS ORDER BY CODIGO LIMIT 2) AS X";
        // SQLite's 'now' is UTC; the 'localtime' modifier brings it to the local clock that
        // GETDATE reports.
        QTest::newRow("getdate") << "select  getDate() as fecha" << "select  datetime('now','localtime') as fecha";
        // LEN does not count trailing blanks, hence the rtrim inside length. RIGHT starts at
        // length - n + 1, held at 1 or more: with n = 2, 'ABCDE' starts at 4 and gives 'DE'.
        // Without the max, the last 5 of 'ABC' would start at -1, which substr counts from the
        // end, and give just 'C'.
        QTest::newRow("isnull len left right")
            << "SELECT ISNULL(UD_TTE, IDUNIDAD) AS U, LEN(DESCRIPCION) AS L, LEFT(IDARTICULO,1) AS A, "
               "RIGHT(IDARTICULO, 2) AS B FROM V_MA_ARTICULOS"
            << "SELECT IFNULL(UD_TTE, IDUNIDAD) AS U, length(rtrim(DESCRIPCION)) AS L, substr(IDARTICULO, 1, 1) AS A, "
               "substr(IDARTICULO, max(length(IDARTICULO) - (2) + 1, 1)) AS B FROM V_MA_ARTICULOS";
        // CHARINDEX takes the sought text first and instr takes it second, so the arguments swap.
        // strftime gives the month as text, '01' for January, and the cast to INTEGER is what lets
        // it equal 1.
        QTest::newRow("substring charindex month")
            << "SELECT SUBSTRING(CODIGO,1,2), CHARINDEX('1', CODIGO) FROM MA_CUENTAS WHERE MONTH(FechaHora_Grabacion) = 1"
            << "SELECT substr(CODIGO, 1, 2), instr(CODIGO, '1') FROM MA_CUENTAS WHERE "
               "CAST(strftime('%m', FechaHora_Grabacion) AS INTEGER) = 1";
        // Style 103 is day/month/year, written out as a strftime format. For decimal(14,2) just
        // the scale carries over, as a rounding to 2 places; the precision of 14 leaves no trace
        // in the output.
        QTest::newRow("convert styles")
            << "SELECT CONVERT(NVARCHAR,[Fecha],103) AS [F], CONVERT(INT, Periodo) AS P, CONVERT(decimal(14,2),[Importe]) "
               "AS I FROM MV_ASIENTOS"
            << "SELECT strftime('%d/%m/%Y', [Fecha]) AS [F], CAST(Periodo AS INTEGER) AS P, "
               "ROUND(CAST([Importe] AS REAL), 2) AS I FROM MV_ASIENTOS";
        // A plus between texts becomes ||, while "Clase + 1" stays a sum. NULL must still spread
        // through the join: a blank CONTACTO turns into NULL by NULLIF, the ' - ' joined to it is
        // NULL too, and IFNULL then drops the separator along with the name.
        QTest::newRow("string plus")
            << "SELECT (TELEFONO + ISNULL(' - ' + NULLIF(LTRIM(RTRIM(CONTACTO)), ''), '')) AS T, Clase + 1 FROM MA_CUENTASADIC"
            << "SELECT (TELEFONO || IFNULL(' - ' || NULLIF(LTRIM(RTRIM(CONTACTO)), ''), '')) AS T, Clase + 1 FROM MA_CUENTASADIC";
        // The leading blanks inside '   9' and '   1' are part of the codes and must come through
        // unchanged.
        QTest::newRow("dbo prefixes")
            << "INSERT INTO [dbo].[V_TA_Input_Ventas] (IdMotivoVta, CondIva) VALUES ('   9','   1')"
            << "INSERT INTO [V_TA_Input_Ventas] (IdMotivoVta, CondIva) VALUES ('   9','   1')";
        QTest::newRow("delete without from")
            << "DELETE AUX_MV_CTROL_CPTE where TRANSMISION = 58" << "DELETE FROM AUX_MV_CTROL_CPTE where TRANSMISION = 58";
        // SQLite has no IF statement, so the guard becomes the WHERE of the insert itself. VALUES
        // cannot carry a WHERE, which is why the values turn into a SELECT without a table; when
        // the row already exists that SELECT gives nothing and nothing is inserted.
        QTest::newRow("guarded insert")
            << "if not exists(select idunidad from v_ta_unidad where idunidad = 'UD') \r\n insert into v_ta_unidad "
               "(idunidad, descripcion) values ('UD','UNIDAD')"
            << "insert into v_ta_unidad (idunidad, descripcion) SELECT 'UD','UNIDAD' WHERE NOT EXISTS (select idunidad "
               "from v_ta_unidad where idunidad = 'UD' COLLATE KT_CI)";
        // Each value is paired with the column at the same place in the list. The third one, for
        // Fecha, is read day first as 5 March and rewritten; '01/02/2024' has the same shape but
        // falls on observaciones, a text column, and has to stay as typed.
        QTest::newRow("date into a date column")
            << "INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones) VALUES "
               "('R', 7, '05/03/2024', '10:30', '01/02/2024')"
            << "INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones) VALUES "
               "('R', 7, '2024-03-05 00:00:00', '10:30', '01/02/2024')";
        // A two-digit year and missing seconds are both completed, 24 to 2024 and 14:07 to
        // 14:07:00, so the stored text has the same width as the other date-times.
        QTest::newRow("short date-time of the audit rows")
            << "INSERT INTO AUX_ERR (Proceso, fecha, Error) VALUES ('KT', '05/03/24 14:07', 2627)"
            << "INSERT INTO AUX_ERR (Proceso, fecha, Error) VALUES ('KT', '2024-03-05 14:07:00', 2627)";
        // The column's declared type decides, not the look of the literal: the same '31/01/2024'
        // is rewritten beside the two date columns and left alone beside DESCRIPCION. Year-first
        // text sorts in time order, which <= and >= depend on; day-first text would sort by the
        // day.
        QTest::newRow("date compared and between")
            << "Select * from MV_EJERCICIOS where [FECHA DESDE] <= '31/01/2024' AND [FECHA HASTA] >= '31/01/2024' "
               "AND DESCRIPCION <> '31/01/2024'"
            << "Select * from MV_EJERCICIOS where [FECHA DESDE] <= '2024-01-31 00:00:00' AND [FECHA HASTA] >= "
               "'2024-01-31 00:00:00' AND DESCRIPCION <> '31/01/2024' COLLATE KT_CI";
        // Day, month and hour are padded to two digits. Left as 9:05:01, the time would sort after
        // 10:00:00 when compared as text.
        QTest::newRow("regional date-time in an update")
            << "UPDATE V_TA_CPTE SET A_ULTIMO_NRO = 5, FechaHora_Modificacion = '5/3/2024 9:05:01' WHERE CODIGO = '  FC'"
            << "UPDATE V_TA_CPTE SET A_ULTIMO_NRO = 5, FechaHora_Modificacion = '2024-03-05 09:05:01' WHERE CODIGO = "
               "'  FC' COLLATE KT_CI";
        QTest::newRow("literals are left alone")
            << "SELECT 'with(nolock) TOP 5 getdate() [dbo].x + LEN(' AS T FROM MA_CUENTAS"
            << "SELECT 'with(nolock) TOP 5 getdate() [dbo].x + LEN(' AS T FROM MA_CUENTAS";
        // No literal in the first sum shows that it joins texts, so the column types supplied to
        // the translator have to tell. They also keep IMPORTE + 1 a sum, and they must be found
        // through the alias C as well as for bare names.
        QTest::newRow("text plus text by declared types")
            << "SELECT TC + IDCOMPROBANTE AS K, C.TC + ' ' + C.IDCOMPROBANTE AS L, IMPORTE + 1 AS M FROM V_MV_CPTE C"
            << "SELECT TC || IDCOMPROBANTE AS K, C.TC || ' ' || C.IDCOMPROBANTE AS L, IMPORTE + 1 AS M FROM V_MV_CPTE C";
        QTest::newRow("dates in an IN list")
            << "SELECT * FROM MV_EJERCICIOS WHERE [FECHA DESDE] IN ('01/01/2024', '1/1/2025') AND Periodo NOT IN (1, 2)"
            << "SELECT * FROM MV_EJERCICIOS WHERE [FECHA DESDE] IN ('2024-01-01 00:00:00', '2025-01-01 00:00:00') AND "
               "Periodo NOT IN (1, 2)";
        // Both sides hold the same literal, so the result hangs on resolving T and C to their own
        // tables: Fecha is a date in one, DESCRIPCION a text in the other.
        QTest::newRow("qualified name resolves its table")
            << "SELECT * FROM MV_TRANSMISIONES T JOIN V_TA_CPTE C ON 1 = 1 WHERE T.Fecha = '05/03/2024' "
               "AND C.DESCRIPCION = '05/03/2024'"
            << "SELECT * FROM MV_TRANSMISIONES T JOIN V_TA_CPTE C ON 1 = 1 WHERE T.Fecha = '2024-03-05 00:00:00' "
               "AND C.DESCRIPCION = '05/03/2024' COLLATE KT_CI";
        QTest::newRow("alias after AS and a text column of a date's name")
            << "SELECT * FROM MV_EJERCICIOS AS E, MV_TRANSMISIONES AS T WHERE T.observaciones = '01/02/2024' "
               "AND E.[FECHA HASTA] >= '01/02/2024'"
            << "SELECT * FROM MV_EJERCICIOS AS E, MV_TRANSMISIONES AS T WHERE T.observaciones = '01/02/2024' COLLATE "
               "KT_CI AND E.[FECHA HASTA] >= '2024-02-01 00:00:00'";
        // X is no table of the schema, so the type of X.Fecha has to be found through the SELECT
        // inside the parentheses.
        QTest::newRow("alias of a derived table")
            << "SELECT * FROM (SELECT Fecha FROM MV_TRANSMISIONES) X WHERE X.Fecha > '31/01/2024'"
            << "SELECT * FROM (SELECT Fecha FROM MV_TRANSMISIONES) X WHERE X.Fecha > '2024-01-31 00:00:00'";
        // PERCENT rounds up, and the LIMIT expression does it by adding a true comparison, worth
        // 1, to the truncated share. With 3 rows the share is 1.5: 1 + (1.5 > 1) = 2. With 4 rows
        // it is 2.0: 2 + 0 = 2. Dividing by 100.0 keeps the fraction, and the query is repeated
        // inside so that the count is taken over its own rows.
        QTest::newRow("top percent")
            << "SELECT TOP 50 PERCENT Periodo FROM MV_EJERCICIOS ORDER BY Periodo"
            << "SELECT  Periodo FROM MV_EJERCICIOS ORDER BY Periodo LIMIT (SELECT CAST(COUNT(*) * (50) / 100.0 AS "
               "INTEGER) + (COUNT(*) * (50) / 100.0 > CAST(COUNT(*) * (50) / 100.0 AS INTEGER)) FROM (SELECT  Periodo "
               "FROM MV_EJERCICIOS ORDER BY Periodo))";
        // SQLite never finds a bare text expression equal to a number, as the two are of different
        // storage classes, so the text is converted first. The form of the number picks the
        // conversion: 2024 asks for an int, 2024.0 for a numeric. Periodo on its own is a number
        // column and needs none.
        QTest::newRow("text compared with a number")
            << "SELECT * FROM MV_EJERCICIOS WHERE RTRIM(LTRIM(PERIODO)) = 2024 OR 2024.0 = LTRIM(Periodo) OR Periodo = 1"
            << "SELECT * FROM MV_EJERCICIOS WHERE kt_to_int(RTRIM(LTRIM(PERIODO))) = 2024 OR 2024.0 = "
               "kt_to_numeric(LTRIM(Periodo)) OR Periodo = 1";
        QTest::newRow("collate of the server")
            << "SELECT * FROM TA_USUARIOS U JOIN V_TA_UNIDADNEGOCIO N on U.unegocio  COLLATE Latin1_General_CI_AI = "
               "N.codigo  COLLATE Latin1_General_CI_AI"
            << "SELECT * FROM TA_USUARIOS U JOIN V_TA_UNIDADNEGOCIO N on U.unegocio  COLLATE KT_CI_AI = "
               "N.codigo  COLLATE KT_CI_AI";
        // For IN and BETWEEN the collation goes on the left operand, since that is where SQLite
        // takes it from for IN. In GROUP BY and ORDER BY it follows the text expression or the
        // alias L that stands for one; the position 2 and the bare column in CODIGO IN ('1') stay
        // as written.
        QTest::newRow("text expressions in IN and BETWEEN, grouped and sorted")
            << "SELECT LTRIM(RTRIM(LOCALIDAD)) AS L, COUNT(*) FROM MA_CUENTASADIC WHERE RTRIM(CALLE) IN ('x', 'y') "
               "OR UPPER(LOCALIDAD) NOT BETWEEN 'a' AND 'm' OR CODIGO IN ('1') GROUP BY LTRIM(RTRIM(LOCALIDAD)) "
               "ORDER BY LTRIM(RTRIM(LOCALIDAD)) DESC, 2, L"
            << "SELECT LTRIM(RTRIM(LOCALIDAD)) AS L, COUNT(*) FROM MA_CUENTASADIC WHERE RTRIM(CALLE) COLLATE KT_CI IN "
               "('x', 'y') OR UPPER(LOCALIDAD) COLLATE KT_CI NOT BETWEEN 'a' AND 'm' OR CODIGO IN ('1') GROUP BY "
               "LTRIM(RTRIM(LOCALIDAD)) COLLATE KT_CI ORDER BY LTRIM(RTRIM(LOCALIDAD)) COLLATE KT_CI DESC, 2, L "
               "COLLATE KT_CI";
        // COLLATE binds tighter than ||, so the joined text needs parentheses; without them the
        // collation would attach to C.IDCOMPROBANTE alone. LEN gives a number and ISNULL over
        // IMPORTE does too, so those comparisons take no collation.
        QTest::newRow("joined texts compared; numbers untouched")
            << "SELECT * FROM V_MV_CPTE C WHERE C.TC + C.IDCOMPROBANTE = LTRIM(C.TC) + 'X' AND LEN(C.TC) = "
               "LEN(C.IDCOMPROBANTE) AND ISNULL(C.IMPORTE, 0) >= C.IMPORTE"
            << "SELECT * FROM V_MV_CPTE C WHERE (C.TC || C.IDCOMPROBANTE) COLLATE KT_CI = LTRIM(C.TC) || 'X' AND "
               "length(rtrim(C.TC)) = length(rtrim(C.IDCOMPROBANTE)) AND IFNULL(C.IMPORTE, 0) >= C.IMPORTE";
        // DISTINCT judges duplicates by the collation of the selected expressions, so here it is
        // written inside the select list, before the alias. A query without DISTINCT keeps its
        // select list bare, as in the grouped row above.
        QTest::newRow("DISTINCT and an ORDER BY naming a text expression")
            << "SELECT DISTINCT LTRIM(RTRIM(LOCALIDAD)) AS L, CODIGO, UPPER(CALLE) C FROM MA_CUENTASADIC "
               "ORDER BY L, C DESC, CODIGO"
            << "SELECT DISTINCT LTRIM(RTRIM(LOCALIDAD)) COLLATE KT_CI AS L, CODIGO, UPPER(CALLE) COLLATE KT_CI C FROM "
               "MA_CUENTASADIC ORDER BY L COLLATE KT_CI, C COLLATE KT_CI DESC, CODIGO";
        // An equals sign in SET stores a value and must not gain a collation; the one in WHERE
        // compares. With text expressions on both sides a single COLLATE, on the left, governs the
        // comparison.
        QTest::newRow("assignments keep their values")
            << "UPDATE MA_CUENTASADIC SET LOCALIDAD = LTRIM(CALLE), CALLE = RTRIM(LOCALIDAD) WHERE LTRIM(CODIGO) = "
               "RTRIM(CODIGO)"
            << "UPDATE MA_CUENTASADIC SET LOCALIDAD = LTRIM(CALLE), CALLE = RTRIM(LOCALIDAD) WHERE LTRIM(CODIGO) "
               "COLLATE KT_CI = RTRIM(CODIGO)";
        // The number beside the text picks the conversion, whatever the text holds: '2.5' - 1 asks
        // for an int because 1 is whole. Run for real that conversion fails, as a row of
        // refusals_data checks, so WHERE 1 = 0 keeps this row from evaluating it.
        QTest::newRow("a text in arithmetic with a number converts to the number's type")
            << "SELECT '15' + 1, 2 * LTRIM(CODIGO), CODIGO / 1.5, '2.5' - 1 FROM MA_CUENTAS WHERE 1 = 0"
            << "SELECT kt_to_int('15') + 1, 2 * kt_to_int(LTRIM(CODIGO)), kt_to_numeric(CODIGO) / 1.5, "
               "kt_to_int('2.5') - 1 FROM MA_CUENTAS WHERE 1 = 0";
        // A minus sign in front of a number belongs to that number and must not hide its type: -1
        // still asks for an int, -1.5 for a numeric, and -Periodo counts as its column does.
        QTest::newRow("a negative number in arithmetic converts the text as a positive one does")
            << "SELECT '5' * -1, LTRIM(DESCRIPCION) * -1, -1 * DESCRIPCION, '2' + -1.5, '3' - -Periodo FROM "
               "MV_EJERCICIOS WHERE 1 = 0"
            << "SELECT kt_to_int('5') * -1, kt_to_int(LTRIM(DESCRIPCION)) * -1, -1 * kt_to_int(DESCRIPCION), "
               "kt_to_numeric('2') + -1.5, kt_to_int('3') - -Periodo FROM MV_EJERCICIOS WHERE 1 = 0";
        // Two comparisons are nested here and each needs its own collation: the one inside WHEN on
        // its literal, the outer one after END, where it covers the whole CASE.
        QTest::newRow("a CASE of texts compared with a text")
            << "SELECT CODIGO FROM MA_CUENTAS WHERE CASE WHEN CODIGO = '1' THEN 'a' ELSE 'b' END = LTRIM(DESCRIPCION)"
            << "SELECT CODIGO FROM MA_CUENTAS WHERE CASE WHEN CODIGO = '1' COLLATE KT_CI THEN 'a' ELSE 'b' END "
               "COLLATE KT_CI = LTRIM(DESCRIPCION)";
    }
    // The text is compared first, and a mismatch ends the row there, so a statement reaches the
    // database only when it is the expected one.
    void translates()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        // Hands the translator the column kinds the live connection reports, so a row's rewritten
        // dates and joined texts depend on the schema of the test database.
        auto fechas = [](const QString& t, const QString& c) { return gDB().gCnn->tipoColumna(t, c); };
        const QString got = sq::translate(in, fechas);
        QCOMPARE(got, out);
        // and it runs against the schema
        QSqlDatabase db = gDB().gCnn->baseQt();
        QSqlQuery q(db);
        // Many rows insert, update or delete. The savepoint lets them run for real while later
        // rows still find the data as it was.
        QVERIFY(q.exec("SAVEPOINT t"));
        const bool ran = q.exec(got);
        const QString err = q.lastError().text();
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to follow
        // or the next row would nest inside it. The result and its error text are taken beforehand
        // and checked afterwards, because a failing check returns and would skip the undo.
        QSqlQuery(db).exec("ROLLBACK TO t");
        QSqlQuery(db).exec("RELEASE t");
        QVERIFY2(ran, qPrintable(err));
    }

    // What the embedded engine answers, run on the demo database: the server's answer.
    void answers_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("answer");
        // SQL Server cannot select a condition as a value, so CASE turns it into 1 or 0. A
        // condition that comes out NULL also gives 0.
        auto si = [](const QString& cond) { return "SELECT CASE WHEN " + cond + " THEN 1 ELSE 0 END"; };
        QTest::newRow("LIKE bracket class") << si("'ab3' LIKE '%[a-zA-Z]%'") << QVariant(1);
        QTest::newRow("LIKE bracket class, no letter") << si("'123' LIKE '%[a-z]%'") << QVariant(0);
        QTest::newRow("LIKE negated class") << si("'A1' LIKE 'A[^0-9]'") << QVariant(0);
        QTest::newRow("LIKE negated class, matched") << si("'AB' LIKE 'A[^0-9]'") << QVariant(1);
        // A class with '[' as its one member is how a pattern names a literal bracket.
        QTest::newRow("LIKE bracket as a literal") << si("'a[b' LIKE 'a[[]b'") << QVariant(1);
        QTest::newRow("LIKE case of accented letters") << si("'PEÑA S.A.' LIKE 'peña%'") << QVariant(1);
        QTest::newRow("LIKE keeps accents apart") << si("'PENA' LIKE 'peña%'") << QVariant(0);
        // Blanks at the end are forgiven on the text's side only: 'FC  ' matches 'FC', while in
        // the next row the blank in the pattern 'FC ' has to be found in the text and is not.
        QTest::newRow("LIKE ignores the text's trailing blanks") << si("'FC  ' LIKE 'FC'") << QVariant(1);
        QTest::newRow("LIKE keeps its own blanks") << si("'FC' LIKE 'FC '") << QVariant(0);
        QTest::newRow("LIKE leading blanks count") << si("'  FC' LIKE 'FC%'") << QVariant(0);
        QTest::newRow("NOT LIKE") << si("'FC' NOT LIKE 'f_'") << QVariant(0);
        QTest::newRow("LIKE with ESCAPE") << si("'50%' LIKE '50!%' ESCAPE '!'") << QVariant(1);
        // As the server converts a text: a blank one is its base date.
        QTest::newRow("a blank text converted to a date") << "SELECT CONVERT(DATETIME, '')" << QVariant("1900-01-01 00:00:00");
        QTest::newRow("a text converted to a date") << "SELECT CONVERT(DATE, '05/03/2024')" << QVariant("2024-03-05");
        QTest::newRow("LIKE on a column")
            << "SELECT COUNT(*) FROM MA_CUENTAS WHERE DESCRIPCION LIKE 'cliente demo uno%'" << QVariant(1);
        QTest::newRow("text plus text")
            << "SELECT C.CODIGO + '-' + DESCRIPCION FROM MA_CUENTAS C WHERE CODIGO = '112010002'"
            << QVariant("112010002-CLIENTE DEMO UNO S.R.L.");
        QTest::newRow("date literal in an IN list")
            << "SELECT COUNT(*) FROM MV_EJERCICIOS WHERE [FECHA DESDE] IN ('01/01/2024', '01/01/1999')" << QVariant(1);
        QTest::newRow("trimmed number text compared with a number")
            << "SELECT COUNT(*) FROM MV_EJERCICIOS WHERE RTRIM(LTRIM(PERIODO)) = 2024" << QVariant(1);
        // A number column makes the plus a sum even when the other side is quoted: 2024 + '1' is
        // 2025, not '20241'.
        QTest::newRow("text plus a number adds")
            << "SELECT Periodo + '1' FROM MV_EJERCICIOS WHERE Periodo = 2024" << QVariant(2025);
        // LTRIM leaves an empty text, which the conversion to int reads as 0 rather than refusing.
        QTest::newRow("blank text compared with a whole number is 0")
            << "SELECT CASE WHEN LTRIM('  ') = 0 THEN 1 ELSE 0 END" << QVariant(1);
        // The first argument sets the type of ISNULL, so the empty text given as replacement must
        // not turn Periodo into a text that would no longer equal 2024.
        QTest::newRow("ISNULL of a number column stays a number")
            << "SELECT COUNT(*) FROM MV_EJERCICIOS WHERE ISNULL(Periodo, '') = 2024" << QVariant(1);
        // The expected count is worked out from the table itself, so the row holds however many
        // exercises the demo data has. Whole division of n + 1 by 2 rounds up: 3 gives 2, and 4
        // gives 2.
        QTest::newRow("top 50 percent of the exercises rounds up")
            << "SELECT COUNT(*) FROM (SELECT TOP 50 PERCENT Periodo FROM MV_EJERCICIOS ORDER BY Periodo) X"
            << Valor("SELECT (COUNT(*) + 1) / 2 FROM MV_EJERCICIOS");
        QTest::newRow("number text plus a whole number") << "SELECT '15' + 1" << QVariant(16);
        QTest::newRow("number text with blanks times a number") << "SELECT 2 * ' 3 '" << QVariant(6);
        QTest::newRow("decimal text plus a decimal") << "SELECT '2.5' + 0.25" << QVariant(2.75);
        QTest::newRow("trimmed number column plus a number")
            << "SELECT RTRIM(Periodo) + 1 FROM MV_EJERCICIOS WHERE Periodo = 2024" << QVariant(2025);
        QTest::newRow("number text times a negative number") << "SELECT '5' * -1" << QVariant(-5);
        QTest::newRow("number text plus a negative number adds") << "SELECT '5' + -1" << QVariant(4);
        QTest::newRow("decimal text plus a negative decimal") << "SELECT '2.5' + -0.25" << QVariant(2.25);
        QTest::newRow("number text plus an integer column")
            << "SELECT '15' + Periodo FROM MV_EJERCICIOS WHERE Periodo = 2024" << QVariant(2039);
    }
    // The SQL goes to consultar as SQL Server would take it, with no call to the translator here,
    // so the path the program's own queries take is what gets tested. Only the first column of the
    // first row is compared, and as text, so that an integer of another width or a number returned
    // as text still equals the expected value.
    void answers()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, answer);
        Conexion& cn = *gDB().gCnn;
        const auto f = cn.consultar(sql);
        QVERIFY(!f.filas.isEmpty());
        QCOMPARE(f.filas.first().first().toString(), answer.toString());
    }

    // A text expression compares, sorts and groups under the database's collation, as the
    // server does, whatever the other side is: a literal, a bound value, another expression.
    void textExpressions_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("valores");
        QTest::addColumn<QVariant>("answer");
        auto si = [](const QString& cond) { return "SELECT CASE WHEN " + cond + " THEN 1 ELSE 0 END"; };
        // Common head of the rows that count matching records of MA_CUENTASADIC; each adds its
        // condition.
        const QString adic = "SELECT COUNT(*) FROM MA_CUENTASADIC WHERE ";
        QTest::newRow("trimmed literal") << si("LTRIM(RTRIM('abc')) = 'ABC  '") << QVariantList{} << QVariant(1);
        QTest::newRow("trimmed bound texts") << si("LTRIM(RTRIM(?)) = ?") << QVariantList{"abc", "ABC  "} << QVariant(1);
        QTest::newRow("trimmed column and a bound text")
            << adic + "LTRIM(RTRIM(LOCALIDAD)) = ?" << QVariantList{"caba  "} << QVariant(1);
        QTest::newRow("bound text on the left") << adic + "? = RTRIM(CALLE)" << QVariantList{"corrientes 1234"}
                                                << QVariant(1);
        QTest::newRow("SUBSTRING") << adic + "SUBSTRING(CALLE, 1, 10) = ?" << QVariantList{"Corrientes"} << QVariant(1);
        QTest::newRow("accents stay significant") << adic + "UPPER(LOCALIDAD) = ?" << QVariantList{"CÁBA"}
                                                  << QVariant(0);
        // Tells the collation from a comparison of bytes, where 'B' (66) comes before 'a' (97) and
        // the answer would be 0.
        QTest::newRow("order without case") << si("LTRIM(?) < ?") << QVariantList{"a", "B"} << QVariant(1);
        QTest::newRow("unequal without case") << si("RTRIM(?) <> ?") << QVariantList{"a", "A "} << QVariant(0);
        QTest::newRow("joined texts") << adic + "CALLE + '-' + LOCALIDAD = ?" << QVariantList{"corrientes 1234-caba"}
                                      << QVariant(1);
        QTest::newRow("IN") << adic + "RTRIM(LOCALIDAD) IN (?, ?)" << QVariantList{"x", "la plata"} << QVariant(1);
        // Both limits are the same word in different case. By bytes no text lies between 'caba'
        // and 'CABA', so the record is counted only if case is ignored at both ends.
        QTest::newRow("BETWEEN") << adic + "LTRIM(LOCALIDAD) BETWEEN ? AND ?" << QVariantList{"caba", "CABA"}
                                 << QVariant(1);
        QTest::newRow("ORDER BY") << "SELECT v FROM (SELECT 'a' AS v UNION ALL SELECT 'B') X ORDER BY LTRIM(v) DESC"
                                  << QVariantList{} << QVariant("B");
        // 'a' and 'A ' must fall into one group, whose count is 2; kept apart, the first group
        // would give 1.
        QTest::newRow("GROUP BY") << "SELECT COUNT(*) FROM (SELECT 'a' AS v UNION ALL SELECT 'A ') X GROUP BY RTRIM(v)"
                                  << QVariantList{} << QVariant(2);
        QTest::newRow("ORDER BY an alias") << "SELECT LTRIM(v) AS w FROM (SELECT 'a' AS v UNION ALL SELECT 'B') X "
                                              "ORDER BY w DESC"
                                           << QVariantList{} << QVariant("B");
        QTest::newRow("DISTINCT")
            << "SELECT COUNT(*) FROM (SELECT DISTINCT RTRIM(v) AS w FROM (SELECT 'a' AS v UNION ALL SELECT 'A ') X) Y"
            << QVariantList{} << QVariant(1);
        // By bytes 'a' is the greatest and 'B' the least, so this row and the MIN after it would
        // both give the other letter without the collation.
        QTest::newRow("MAX of a text expression")
            << "SELECT MAX(LTRIM(v)) FROM (SELECT 'B' AS v UNION ALL SELECT 'a') X" << QVariantList{} << QVariant("B");
        QTest::newRow("MIN of a text expression")
            << "SELECT MIN(RTRIM(v)) FROM (SELECT 'B' AS v UNION ALL SELECT 'a') X" << QVariantList{} << QVariant("a");
        QTest::newRow("UNION without ALL")
            << "SELECT COUNT(*) FROM (SELECT RTRIM(v) AS w FROM (SELECT 'a' AS v) X UNION "
               "SELECT RTRIM(v) FROM (SELECT 'A ' AS v) Y) Z"
            << QVariantList{} << QVariant(1);
        QTest::newRow("number column unaffected")
            << "SELECT COUNT(*) FROM MV_EJERCICIOS WHERE ISNULL(Periodo, 0) = ? AND LEN(Periodo) = ?"
            << QVariantList{2024, 4} << QVariant(1);
        QTest::newRow("CASE of texts and a bound text")
            << si("CASE WHEN 1 = 1 THEN 'a' ELSE 'b' END = ?") << QVariantList{"A"} << QVariant(1);
        QTest::newRow("CASE of texts and a literal")
            << si("CASE WHEN 1 = 0 THEN 'a' ELSE 'b' END = 'B '") << QVariantList{} << QVariant(1);
        // Marks are filled in the order they are written: 'B' is the left side, 'b  ' goes inside
        // the CASE. The ELSE branch trims it to 'b', which equals 'B' without regard to case.
        QTest::newRow("bound text and a CASE of text expressions")
            << si("? = CASE WHEN 1 = 0 THEN 'x' ELSE RTRIM(?) END") << QVariantList{"B", "b  "} << QVariant(1);
        QTest::newRow("CASE of numbers unaffected")
            << si("CASE WHEN 1 = 1 THEN 1 ELSE 2 END = ?") << QVariantList{1} << QVariant(1);
    }
    void textExpressions()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, valores);
        QFETCH(QVariant, answer);
        Conexion& cn = *gDB().gCnn;
        // Rows without values go through the overload that binds nothing, so both forms of
        // consultar are covered.
        const auto f = valores.isEmpty() ? cn.consultar(sql) : cn.consultar(sql, valores);
        QVERIFY(!f.filas.isEmpty());
        QCOMPARE(f.filas.first().first().toString(), answer.toString());
    }

    // A trimmed code compared with a bound value is served by the schema's expression index.
    void textExpressionsUseTheirIndexes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("index");
        QTest::newRow("document") << "SELECT CODIGO FROM MA_CUENTASADIC WHERE LTRIM(RTRIM(NUMERO_DOCUMENTO)) = ?"
                                  << "IX_MA_CUENTASADIC_DOC_TRIM";
        // The mark may stand on either side; the trimmed expression has to reach SQLite in the
        // form the index was built on all the same.
        QTest::newRow("mark on the left") << "SELECT DESCRIPCION FROM MA_CUENTAS WHERE ? = LTRIM(RTRIM(CODIGO))"
                                          << "IX_MA_CUENTAS_CODIGO_TRIM";
        QTest::newRow("IN") << "SELECT DESCRIPCION FROM MA_CUENTAS WHERE LTRIM(RTRIM(CODIGO)) IN (?, ?)"
                            << "IX_MA_CUENTAS_CODIGO_TRIM";
        QTest::newRow("literal") << "SELECT DESCRIPCION FROM MA_CUENTAS WHERE LTRIM(RTRIM(CODIGO)) = '1'"
                                 << "IX_MA_CUENTAS_CODIGO_TRIM";
    }
    void textExpressionsUseTheirIndexes()
    {
        QFETCH(QString, sql);
        QFETCH(QString, index);
        auto tipos = [](const QString& t, const QString& c) { return gDB().gCnn->tipoColumna(t, c); };
        // translateStatement is used instead of translate because the number of marks is needed
        // below as well as the text.
        const sq::Statement st = sq::translateStatement(sql, tipos);
        QSqlQuery q(gDB().gCnn->baseQt());
        QVERIFY2(q.prepare("EXPLAIN QUERY PLAN " + st.sql), qPrintable(q.lastError().text()));
        // markerDates holds one entry for each "?", so its size is the number of values to bind.
        // Their content does not matter, as the query is only planned and never run.
        for (int i = 0; i < st.markerDates.size(); ++i)
            q.addBindValue(QStringLiteral("1"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QStringList plan;
        // EXPLAIN QUERY PLAN gives four columns, and the last, at index 3, is the readable
        // description of the step.
        while (q.next())
            plan << q.value(3).toString();
        // The match is on the plan's wording. A query answered from the index alone reads "USING
        // COVERING INDEX" and would not match, so a new row should select a column the index does
        // not hold.
        QVERIFY2(plan.join(u'|').contains("USING INDEX " + index), qPrintable(st.sql + " -> " + plan.join(u'|')));
    }

    // What has no answer of the server's kind is refused with the construct named.
    void refusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("nativo");
        // Each row gives a piece of the message that must appear and the native error number. 245
        // and 8114 are the numbers SQL Server uses for a failed conversion to int and to numeric;
        // 50000 goes with the constructs the translation itself turns down.
        QTest::newRow("top with ties") << "SELECT TOP 1 WITH TIES Periodo FROM MV_EJERCICIOS ORDER BY Periodo"
                                       << "WITH TIES" << 50000;
        QTest::newRow("convert style not known") << "SELECT CONVERT(VARCHAR(20), [FECHA DESDE], 131) FROM MV_EJERCICIOS"
                                                 << "131" << 50000;
        QTest::newRow("number text that is no number")
            << "SELECT COUNT(*) FROM V_TA_CPTE WHERE LTRIM(DESCRIPCION) = 1" << "to data type int" << 245;
        QTest::newRow("decimal compared with a word")
            << "SELECT COUNT(*) FROM V_TA_CPTE WHERE LTRIM(DESCRIPCION) = 1.5" << "to numeric" << 8114;
        // Together with the decimal rows below, this shows that the number picks the error as
        // well: '1,5' beside 1 fails as an int with 245, beside 1.5 as a numeric with 8114.
        QTest::newRow("comma decimal text plus a whole number") << "SELECT '1,5' + 1" << "to data type int" << 245;
        // '2.5' is a good decimal, yet it is refused, because the whole number 1 asks for an int.
        QTest::newRow("decimal text minus a whole number") << "SELECT '2.5' - 1" << "to data type int" << 245;
        QTest::newRow("comma decimal text plus a decimal") << "SELECT '1,5' + 1.5" << "to numeric" << 8114;
        // Where the text comes from a column, the conversion happens record by record, so these
        // rows rely on the table holding at least one record whose text is no number.
        QTest::newRow("text column minus a number")
            << "SELECT COUNT(*) FROM V_TA_CPTE WHERE DESCRIPCION - 1 > 0" << "to data type int" << 245;
        QTest::newRow("number times a trimmed text")
            << "SELECT SUM(2 * RTRIM(DESCRIPCION)) FROM V_TA_CPTE" << "to data type int" << 245;
        QTest::newRow("comma decimal text times a negative whole number")
            << "SELECT '1,5' * -1" << "to data type int" << 245;
        QTest::newRow("comma decimal text times a negative decimal") << "SELECT '1,5' * -1.5" << "to numeric" << 8114;
        QTest::newRow("trimmed text times a negative number")
            << "SELECT SUM(LTRIM(DESCRIPCION) * -1) FROM V_TA_CPTE" << "to data type int" << 245;
        QTest::newRow("decimal text times an integer column")
            << "SELECT '1.5' * Periodo FROM MV_EJERCICIOS WHERE Periodo = 2024" << "to data type int" << 245;
        QTest::newRow("comma decimal text plus a decimal column")
            << "SELECT '1,5' + Descuento FROM MA_CUENTASADIC" << "to numeric" << 8114;
    }
    void refusals()
    {
        QFETCH(QString, sql);
        QFETCH(QString, named);
        QFETCH(int, nativo);
        Conexion& cn = *gDB().gCnn;
        // A query that runs is the failure here, so QFAIL follows the call directly. Both the
        // message and the number on the connection are checked, as a caller may look at either
        // one.
        try {
            cn.consultar(sql);
            QFAIL("ran");
        } catch (const KtError& e) {
            QVERIFY2(e.description.contains(named), qPrintable(e.description));
            QCOMPARE(cn.Errors.Item(0).NativeError, nativo);
        }
    }

    // A text meeting a number column in arithmetic converts to the column's declared type:
    // to an int beside an INTEGER column (a decimal text fails), to a decimal beside a
    // DECIMAL one (a comma decimal fails).
    void textMeetingANumberColumn_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("answer");  // the value, or the failed conversion
        // These serve as the expected answer of a row that has to fail. The check at the end of
        // the test knows them by their leading "to ", so no ordinary value may begin that way.
        const QString toInt = "to data type int", toNumeric = "to numeric";
        QTest::newRow("whole text plus an INTEGER") << "SELECT '15' + Entero FROM ARIT" << "18";
        QTest::newRow("decimal text times an INTEGER") << "SELECT '1.5' * Entero FROM ARIT" << toInt;
        QTest::newRow("comma decimal text plus an INTEGER") << "SELECT '1,5' + A.Entero FROM ARIT A" << toInt;
        QTest::newRow("decimal text column times an INTEGER") << "SELECT Texto * Entero FROM ARIT" << toInt;
        QTest::newRow("INTEGER minus a trimmed decimal text") << "SELECT Entero - LTRIM(Texto) FROM ARIT" << toInt;
        // The table's single record is 3, 2.5 and '1.5', so the expected values can be worked by
        // hand: 1.5 * 2.5 = 3.75, 15 + 2.5 = 17.5, 2 * -3 = -6, 1.5 * -1.5 = -2.25.
        QTest::newRow("decimal text times a DECIMAL") << "SELECT '1.5' * Importe FROM ARIT" << "3.75";
        QTest::newRow("whole text plus a DECIMAL") << "SELECT '15' + Importe FROM ARIT" << "17.5";
        QTest::newRow("comma decimal text plus a DECIMAL") << "SELECT '1,5' + A.Importe FROM ARIT A" << toNumeric;
        QTest::newRow("decimal text column times a DECIMAL") << "SELECT Texto * Importe FROM ARIT" << "3.75";
        QTest::newRow("decimal text times a negated INTEGER") << "SELECT '1.5' * -Entero FROM ARIT" << toInt;
        QTest::newRow("whole text times a negated INTEGER") << "SELECT '2' * -Entero FROM ARIT" << "-6";
        QTest::newRow("whole text times a negated DECIMAL") << "SELECT '2' * -Importe FROM ARIT" << "-5";
        QTest::newRow("negative whole number times a decimal text column") << "SELECT -1 * Texto FROM ARIT" << toInt;
        QTest::newRow("decimal text column times a negative decimal") << "SELECT Texto * -1.5 FROM ARIT" << "-2.25";
    }
    void textMeetingANumberColumn()
    {
        QFETCH(QString, sql);
        QFETCH(QString, answer);
        QSqlDatabase db = gDB().gCnn->baseQt();
        QSqlQuery q(db);
        // The table is made anew for each row and dropped before the checks, so a failed row does
        // not leave it behind to make the next CREATE fail.
        QVERIFY(q.exec("CREATE TEMP TABLE ARIT (Entero INTEGER, Importe DECIMAL(19,4), Texto VARCHAR(10))"));
        QVERIFY(q.exec("INSERT INTO ARIT VALUES (3, 2.5, '1.5')"));
        // the kinds as the connection reads the declared types
        auto declarados = [&db](const QString& t, const QString& c) {
            // A table or column that is not found counts as NotDate, so the callback has an answer
            // for any name the translator asks about.
            QSqlQuery k(db);
            k.prepare("SELECT type FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE");
            k.addBindValue(t);
            k.addBindValue(c);
            return k.exec() && k.next() ? sq::columnKind(k.value(0).toString()) : int(sq::NotDate);
        };
        const QString translated = sq::translate(sql, declarados);
        // A conversion fails while the record is computed, not when the text is parsed, so either
        // exec or next may be the call that reports it.
        const bool ran = q.exec(translated) && q.next();
        const QString got = ran ? q.value(0).toString() : q.lastError().text();
        // SQLite refuses to drop a table that an unfinished SELECT still reads, so the query is
        // closed first, and its value or error is copied out before that.
        q.finish();
        QSqlQuery(db).exec("DROP TABLE temp.ARIT");
        if (answer.startsWith("to "))
            QVERIFY2(!ran && got.contains(answer), qPrintable(translated + " -> " + got));
        else
            QVERIFY2(ran && got == answer, qPrintable(translated + " -> " + got));
    }

    void likeMatches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("match");
        // The rows are matched directly, without a database, and each runs through both the
        // QString and the UTF-8 matcher.
        QTest::newRow("range folds case") << "Q" << "[a-z]" << true;
        QTest::newRow("Windows-1252 letters fold") << "ŠŒŽŸ" << "šœžÿ" << true;
        // A bracket that is never closed opens no class and stands for itself.
        QTest::newRow("unclosed bracket is a literal") << "[a" << "[a" << true;
        QTest::newRow("percent inside") << "abcXdef" << "abc%def" << true;
        QTest::newRow("underscore needs a character") << "ab" << "ab_" << false;
        // Trailing blanks of the text do not count, so two blanks are as good as empty and meet
        // the empty pattern.
        QTest::newRow("blank text, blank pattern") << "  " << "" << true;
        QTest::newRow("trailing blanks of the text") << "Luna  " << "%luna" << true;
        QTest::newRow("negated class") << "b" << "[^A-C]" << false;
        QTest::newRow("words apart, any case") << "LAURA lugano 99999" << "%laura%Lugano%99999%" << true;
        QTest::newRow("missing last word") << "Pedro Luna 12345" << "%Pedro%Luna%123456%" << false;
        QTest::newRow("accent is significant") << "Lucía" << "%lucia%" << false;
        QTest::newRow("accented pattern, plain text") << "Lucia" << "%LUCÍA%" << false;
        QTest::newRow("accents, case folded") << "Joaquín Ibáñez 99991" << "%joaquÍn%IBÁÑEZ%99991%" << true;
        QTest::newRow("accents, missing word") << "Joaquín Ibáñez 9999" << "%Joaquín%Ibáñez%99991%" << false;
        QTest::newRow("underscore over an accent") << "Ñandú" << "ñ_nd_" << true;
        QTest::newRow("accented class range") << "é" << "[á-ú]" << true;
        QTest::newRow("accented negated class") << "ñ" << "[^Ñ]" << false;
        QTest::newRow("accented text, trailing blanks") << "Peña  " << "%PEÑA" << true;
        // "_" stands for one UTF-16 unit, and this character takes two, so two underscores are
        // needed. The UTF-8 matcher sees four bytes there and must still agree.
        QTest::newRow("beyond the BMP") << "a😀b" << "a__b" << true;
        QTest::newRow("accent only in a class, plain text") << "Pena" << "pe[nñ]a" << true;
        QTest::newRow("accent only in a negated class") << "Pena" << "pe[^ñ]a" << true;
        QTest::newRow("accented unclosed bracket") << "a[ñ" << "a[Ñ" << true;
        QTest::newRow("accented pattern, plain text, unmatched") << "Pena" << "%peña%" << false;
        // A "%" that must give back what it took, more than once.
        QTest::newRow("percent gives back") << "abcabcabd" << "%abd" << true;
        // The "%" has to pass over two places where x is followed by the wrong letter, a and then
        // b, before the third x meets c.
        QTest::newRow("percent, then a class") << "xaxbxc" << "%x[c-d]" << true;
        // If the first 'a' of the pattern settles on the first letter, 'ab' is still found at the
        // second and third.
        QTest::newRow("last percent retried to the end") << "aab" << "%a%ab%" << true;
        QTest::newRow("pattern longer than the text") << "ab" << "%a%b%c%" << false;
        // The lookup box's blanks become "%": a text of spaced underscores. Each would once
        // try every later place after every "%", in time growing with the text's power.
        QTest::newRow("spaced underscores, no z") << QString(200, u'a') << "%_%_%_%_%_%_%_%_%_%_%_%_%_%_%_%_%_%_%_%z%" << false;
        // The same pattern as the row before, with a z at the very end, so giving up early cannot
        // pass for being fast.
        QTest::newRow("spaced underscores, z last") << QString(200, u'a') + u'z' << "%_%_%_%_%_%_%_%_%_%_%_%_%_%_%_%_%_%_%_%z%" << true;
        QTest::newRow("spaced accented letters") << QString(200, u'\u00f1') << "%\u00d1%\u00d1%\u00d1%\u00d1%\u00d1%\u00d1%\u00d1%\u00d1%\u00d1%\u00d1%\u00d1%\u00d1%z%" << false;
        QTest::newRow("repeated letters") << QString(300, u'a') + u'b' << "%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%a%c" << false;
    }
    void likeMatches()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, match);
        QCOMPARE(sq::likeMatches(text, pattern), match);
        // The engine's bytes give the same answer, plain ASCII or not.
        const QByteArray t = text.toUtf8(), p = pattern.toUtf8();
        // Sizes are given in bytes, not characters; the two differ as soon as a letter is
        // accented.
        QCOMPARE(sq::likeMatchesUtf8(t.constData(), t.size(), p.constData(), p.size()), match);
        // Turns each "%" into an escaped, literal percent followed by a wildcard one, with "!" as
        // the escape. No answer is fixed for this form; the two matchers only have to agree, which
        // brings the escape handling of both into every row.
        const QByteArray pe = QString(pattern).replace(u'%', QStringLiteral("!%%")).toUtf8();
        QCOMPARE(sq::likeMatchesUtf8(t.constData(), t.size(), pe.constData(), pe.size(), u'!'),
                 sq::likeMatches(text, QString::fromUtf8(pe), u'!'));
    }

    // Every short pattern of "%", "_", a class and two letters against every short text of
    // those letters, as a regular expression reads the same pattern.
    void likeAsRegularExpression()
    {
        // Runs in step with the list after it: the same index gives a piece of a LIKE pattern and
        // its regular expression. The letter B is upper case here and lower case there, so folding
        // is tested too.
        const QStringList piezas{QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("[ab]"), QStringLiteral("a"),
                                 QStringLiteral("B")};
        const QStringList expresiones{QStringLiteral(".*"), QStringLiteral("."), QStringLiteral("[ab]"), QStringLiteral("a"),
                                      QStringLiteral("b")};
        QStringList textos{QString()};
        // Each pass extends the texts of the previous length by 'a' and by 'b', up to five
        // letters: 1 + 2 + 4 + 8 + 16 + 32 = 63 texts with the empty one. The loop walks a copy,
        // because the list grows inside it.
        for (int largo = 1; largo <= 5; ++largo)
            for (const QString& t : QStringList(textos))
                if (t.size() == largo - 1)
                    textos << t + u'a' << t + u'b';
        // A fixed seed gives the same 3000 patterns on each run, so a failure can be repeated. The
        // unsigned product wraps around by definition, and the upper 16 bits are the ones used.
        quint32 semilla = 7;
        for (int n = 0; n < 3000; ++n) {
            QString patron, expresion;
            // The remainder by 7 is 0 to 6 and the loop counts down to 0 inclusive, so a pattern
            // has 1 to 7 pieces and is never empty.
            for (int k = int((semilla = semilla * 1103515245u + 12345u) >> 16) % 7; k >= 0; --k) {
                const int i = int((semilla = semilla * 1103515245u + 12345u) >> 16) % int(piezas.size());
                patron += piezas[i];
                expresion += expresiones[i];
            }
            // LIKE has to cover the whole text, while a regular expression may match a part of it,
            // hence the anchors.
            const QRegularExpression re(QLatin1Char('^') + expresion + QLatin1Char('$'), QRegularExpression::CaseInsensitiveOption);
            for (const QString& t : std::as_const(textos))
                QVERIFY2(sq::likeMatches(t, patron) == re.match(t).hasMatch(), qPrintable(t + QStringLiteral(" LIKE ") + patron));
        }
    }

    // The collations order as the case-folded texts without trailing blanks, whether the
    // texts are plain ASCII or not, and where ASCII and other letters meet.
    void collationsOrderAsFoldedText_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // Chosen for the places where orders part. "[" and "_" lie between "Z" and "a" in ASCII,
        // so folding to lower case puts them before z and folding to upper case would put them
        // after. U+212A, the Kelvin sign, folds to a plain k though it is not ASCII.
        const QStringList textos{"abc", "ABD", "ab", "AB  ", "a", "", "  ", "0005-00000001", "0005-0000001A",
                                 "Z", "[", "_", "ñ", "Ñ", "abñ", "ABÑ ", "n", "o", "\u212A", "k", "L", "é", "e", "E"};
        // Each pair is tried in both orders, and each text against itself, so an order that
        // contradicts itself when the sides are swapped shows up.
        for (const QString& a : textos)
            for (const QString& b : textos)
                QTest::addRow("'%s' '%s'", qPrintable(a), qPrintable(b)) << a << b;
    }
    void collationsOrderAsFoldedText()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // Works out the expected order without the collations: trailing blanks go, then, if asked,
        // accents, by splitting letters from their marks and dropping the marks (ñ becomes n),
        // then case is folded.
        auto plegado = [](QString t, bool sinAcentos) {
            while (t.endsWith(u' '))
                t.chop(1);
            if (sinAcentos) {
                QString d;
                for (QChar c : t.normalized(QString::NormalizationForm_D))
                    if (c.category() != QChar::Mark_NonSpacing)
                        d += c;
                t = d;
            }
            return t.toCaseFolded();
        };
        // QString::compare promises just the sign of its result, while the query gives exactly -1,
        // 0 or 1.
        auto signo = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        QSqlQuery q(gDB().gCnn->baseQt());
        QVERIFY(q.prepare("SELECT CASE WHEN ? = ? COLLATE KT_CI THEN 0 WHEN ? < ? COLLATE KT_CI THEN -1 ELSE 1 END, "
                          "CASE WHEN ? = ? COLLATE KT_CI_AI THEN 0 WHEN ? < ? COLLATE KT_CI_AI THEN -1 ELSE 1 END"));
        // Each of the four comparisons takes a and then b, eight marks in all, so even places get
        // a and odd places b.
        for (int i = 0; i < 8; ++i)
            q.addBindValue(i % 2 ? b : a);
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toInt(), signo(QString::compare(plegado(a, false), plegado(b, false))));
        QCOMPARE(q.value(1).toInt(), signo(QString::compare(plegado(a, true), plegado(b, true))));
    }

    void execArguments()
    {
        // A sign has to stay with its number as one argument, the comma inside the quotes must not
        // split 'a,b', and the quotes and the N prefix are not part of the value.
        const sq::Statement st = sq::translateStatement("EXEC p -2, 'a,b', +3.5, N'x'");
        QCOMPARE(st.kind, sq::Statement::Exec);
        QCOMPARE(st.sql, QStringLiteral("p"));
        QCOMPARE(st.args, (QStringList{"-2", "a,b", "+3.5", "x"}));
    }

    void splitsBatches_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QStringList>("out");
        // No semicolons and bare carriage returns: a statement ends where the next one's first
        // word appears. The INSERT inside the literal and the SELECT inside the parentheses must
        // not count as such a word.
        QTest::newRow("transaction batch without separators")
            << "BEGIN TRANSACTION \r\r\rINSERT INTO T (A) VALUES ('x; INSERT')\rINSERT INTO T (A) VALUES (2)\r"
               "UPDATE T SET A = 1 WHERE B IN (SELECT B FROM U) COMMIT TRANSACTION"
            << QStringList{"BEGIN TRANSACTION", "INSERT INTO T (A) VALUES ('x; INSERT')", "INSERT INTO T (A) VALUES (2)",
                           "UPDATE T SET A = 1 WHERE B IN (SELECT B FROM U)", "COMMIT TRANSACTION"};
        // GO separates and does not appear in the result. The guard stays with the INSERT it
        // controls, and the SELECT that feeds that INSERT is no statement of its own.
        QTest::newRow("set nocount, go and guarded statement")
            << "SET NOCOUNT ON\r\nGO\r\nIF NOT EXISTS (SELECT 1 FROM T) INSERT INTO T (A) SELECT 1; DELETE T"
            << QStringList{"SET NOCOUNT ON", "IF NOT EXISTS (SELECT 1 FROM T) INSERT INTO T (A) SELECT 1", "DELETE T"};
    }
    void splitsBatches()
    {
        QFETCH(QString, in);
        QFETCH(QStringList, out);
        QCOMPARE(sq::splitStatements(in), out);
    }

    void isoDates_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("out");
        // An empty expected text stands for a refusal. Day comes before month in the slashed
        // forms.
        QTest::newRow("dd/mm/yyyy") << "31/01/2024" << int(sq::DateTime) << "2024-01-31 00:00:00";
        // Two-digit years split between 49 and 50: 49 is 2049 here, and 50 in the next row is
        // 1950.
        QTest::newRow("two-digit year") << "05/03/49 23:59" << int(sq::DateTime) << "2049-03-05 23:59:00";
        QTest::newRow("nineteen hundreds") << "05/03/50" << int(sq::DateOnly) << "1950-03-05";
        QTest::newRow("p.m.") << "5/3/2024 1:02:03 p.m." << int(sq::DateTime) << "2024-03-05 13:02:03";
        QTest::newRow("iso") << "2024-03-05T10:00:00" << int(sq::DateTime) << "2024-03-05 10:00:00";
        // A date that fits the form but not the calendar is refused, not carried over into March.
        QTest::newRow("not a date") << "31/02/2024" << int(sq::DateTime) << "";
        // The fraction is cut, not rounded: .997 would otherwise move the time on to 10:00:01.
        QTest::newRow("fraction of a second") << "2024-03-05 10:00:00.997" << int(sq::DateTime) << "2024-03-05 10:00:00";
        QTest::newRow("a date followed by a word") << "05/03/2024 hoy" << int(sq::DateOnly) << "";
        QTest::newRow("text") << "FC 0001" << int(sq::DateTime) << "";
        QTest::newRow("blank: the base date") << "  " << int(sq::DateTime) << "1900-01-01 00:00:00";
        QTest::newRow("blank, date column") << "" << int(sq::DateOnly) << "1900-01-01";
    }
    // The kind of the column each "?" meets, so that a bound date takes the column's form.
    void markerDates_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QList<int>>("kinds");
        const int N = sq::NotDate, D = sq::DateOnly, T = sq::DateTime;
        // In the made-up table of these rows, F is a date-time, D a date and C neither. The kinds
        // are listed in the order of the marks.
        QTest::newRow("compared, either side") << "SELECT * FROM X WHERE F <= ? AND ? >= [F] AND C = ?"
                                               << QList<int>{T, T, N};
        QTest::newRow("between") << "SELECT * FROM X with(nolock) WHERE D BETWEEN ? AND ?" << QList<int>{D, D};
        QTest::newRow("insert values") << "INSERT INTO X (C, D, F) VALUES (?, ?, ?)" << QList<int>{N, D, T};
        QTest::newRow("update set and where") << "UPDATE X SET F = ?, C = ? WHERE D = ?" << QList<int>{T, N, D};
        // The mark inside quotes is plain text and gets no entry. The one compared with LEN(F)
        // gets NotDate, since it meets a length and not the date in F.
        QTest::newRow("marks in literals and expressions") << "SELECT '?' FROM X WHERE LEN(F) = ? OR F = ?"
                                                           << QList<int>{N, T};
        QTest::newRow("other table") << "SELECT * FROM Y WHERE F = ?" << QList<int>{N};
    }
    void markerDates()
    {
        QFETCH(QString, in);
        QFETCH(QList<int>, kinds);
        // Stands in for the schema, so the case needs no database. It knows only table X, which is
        // why the same column F gives NotDate when read from Y.
        auto fechas = [](const QString& t, const QString& c) {
            if (t.compare(u"X", Qt::CaseInsensitive) != 0)
                return int(sq::NotDate);
            return c.compare(u"D", Qt::CaseInsensitive) == 0   ? int(sq::DateOnly)
                   : c.compare(u"F", Qt::CaseInsensitive) == 0 ? int(sq::DateTime)
                                                                : int(sq::NotDate);
        };
        QCOMPARE(sq::translateStatement(in, fechas).markerDates, kinds);
    }

    void isoDates()
    {
        QFETCH(QString, in);
        QFETCH(int, kind);
        QFETCH(QString, out);
        bool ok = false;
        const QString r = sq::isoDate(in, kind, &ok);
        // The returned text is looked at only on success, so what isoDate gives back beside a
        // refusal is left open.
        QCOMPARE(ok, !out.isEmpty());
        if (ok)
            QCOMPARE(r, out);
    }

    // A date is stored as written, whatever the clock did that night: where a clock change
    // skips midnight (Argentina, 30 December 2007), that midnight still goes in.
    void isoDatesAcrossAClockChange()
    {
        // The zone belongs to the whole process, so the old value is kept to be put back for the
        // cases that follow.
        const QByteArray antes = qgetenv("TZ");
        qputenv("TZ", "America/Argentina/Buenos_Aires");
        tzset();
        bool ok = false;
        const QString fecha = sq::isoDate(QStringLiteral("30/12/2007"), sq::DateTime, &ok);
        // The second reading also passes no flag, so isoDate has to accept a null pointer there.
        const QString iso = sq::isoDate(QStringLiteral("2007-12-30 00:30:00"), sq::DateTime, nullptr);
        // qgetenv gives a null array for a variable that was not set, and an empty one for a
        // variable set to nothing. The test for null keeps the two apart, so an unset TZ ends up
        // unset again.
        if (antes.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", antes);
        // The C library keeps the zone it last read, so tzset is needed after the restore as much
        // as after the change. The checks wait until then, because a failing one returns and would
        // leave the other zone in force.
        tzset();
        QVERIFY(ok);
        QCOMPARE(fecha, QStringLiteral("2007-12-30 00:00:00"));
        QCOMPARE(iso, QStringLiteral("2007-12-30 00:30:00"));
    }

private:
    // Owns the fixture from initTestCase to cleanupTestCase. The cases reach the database through
    // gDB() and not through this pointer.
    std::unique_ptr<BaseDePrueba> base_;
};

QTEST_MAIN(TstSqliteDialect)
#include "tst_sqlitedialect.moc"

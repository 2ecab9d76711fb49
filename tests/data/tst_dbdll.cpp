// The data-access object on a fresh embedded database: lookups, statements, error triage,
// restricted synonyms, connection texts and connection-loss recovery.
#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QtTest>

using namespace platform;

namespace {
// Counts the calls to gTerminarPrograma, which init() replaces with a counting lambda. A test can
// then check that the program would have ended, while the test process itself goes on.
int terminaciones = 0;
}  // namespace

// Qt Test runs init() before and cleanup() after every test function and every data row, so no row
// sees what another wrote to the database. The tests reach that database through gDB(). Failures
// of the link or the server come from a ConexionDoble put in place of gDB()'s connection, and
// dialogs are answered from a ScopedScript. Both have to be set up before the call under test,
// because the answer must already be queued when the question comes.
class TstDbDll : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A new fixture for each run lets tests reuse keys such as '  21' or '  11' without
        // meeting a duplicate from another test. Its state is checked before anything else, so a
        // database that did not open is reported with its own message.
        base_ = std::make_unique<BaseDePrueba>(true);
        QVERIFY2(base_->ok(), qPrintable(base_->error()));
        terminaciones = 0;
        gTerminarPrograma = [] { ++terminaciones; };
    }
    // Qt Test calls this even when a check has made the test return early. That is why gDB2() is
    // released here and not at the end of the test that opens it.
    void cleanup() { base_.reset(); LiberarGDB2(); }

    void collationComparesLikeTheServer()
    {
        DB_Dll& db = gDB();
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES ('  FC', 'x')"));
        QCOMPARE(db.gCnn->Errors.Count(), 0);
        Recordset rs;
        // The stored key is two blanks and FC. The text looked for differs in case and has two
        // more blanks at the end, and still matches. The value is then read as "n" though the
        // column is named N, so column names ignore case too.
        db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM TA_CONDIVA WHERE Codigo = '  fc  '"), rs);
        QCOMPARE(rs.value("n").toInt(), 1);
        db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM TA_CONDIVA WHERE Codigo = 'FC'"), rs);
        QCOMPARE(rs.value("N").toInt(), 0);  // leading blanks count
        db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM TA_CONDIVA WHERE Codigo = '  FÇ'"), rs);
        QCOMPARE(rs.value("N").toInt(), 0);  // accents count
        // a second key differing only in case or trailing blanks is a duplicate
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES ('  fc ', 'y')"));
        QCOMPARE(db.gCnn->Errors.Count(), 1);
        // 2627 is SQL Server's number for a violated primary or unique key. Callers test for that
        // number, so the embedded engine's own error has to arrive under it.
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, 2627);

        // Order: case folded first, then by character, plain ASCII or not.
        for (const char* c : {"b", "Z", "a1", "[x", "é", "A ", "_"})
            db.EjecutaConsultaSQL(
                QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES ('%1', 'orden')").arg(QString::fromUtf8(c)));
        // The expected order shows that case is folded to lower case: [ (0x5B) and _ (0x5F) come
        // before a (0x61), whereas folding to upper case would put A (0x41) ahead of both. "A "
        // precedes "a1", and é (0xE9) follows z (0x7A) instead of sorting beside e.
        db.AbrirRecordset(QStringLiteral("SELECT Codigo FROM TA_CONDIVA WHERE Descripcion = 'orden' ORDER BY Codigo"), rs);
        QStringList orden;
        for (; !rs.Eof(); rs.MoveNext())
            orden << rs.value("Codigo").toString();
        QCOMPARE(orden, (QStringList{"[x", "_", "A ", "a1", "b", "Z", QStringLiteral("é")}));
    }

    void recordsetBehavesAsCallersRelyOn()
    {
        Recordset rs;
        // The statement keeps the server's own forms, a bracketed column name with a blank and the
        // with(nolock) hint, and must still run on the embedded engine. NULL AS Nada gives a
        // column that is null in each row.
        gDB().AbrirRecordset(QStringLiteral("SELECT Periodo, [FECHA DESDE], Cerrado, NULL AS Nada FROM MV_EJERCICIOS "
                                            "with(nolock) WHERE Periodo BETWEEN 2023 AND 2025 ORDER BY Periodo"),
                             rs);
        QCOMPARE(rs.RecordCount(), 3);
        QVERIFY(!rs.Bof() && !rs.Eof());
        QCOMPARE(rs.value("periodo").toInt(), 2023);
        QCOMPARE(rs.value("fecha desde").toDateTime(), QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
        QVERIFY(rs.isNull("NADA"));
        QCOMPARE(rs.texto("Nada"), QString());
        rs.MoveLast();
        QCOMPARE(rs.value("PERIODO").toInt(), 2025);
        rs.MoveNext();
        QVERIFY(rs.Eof());
        // Past the last row there is no current record, so both reading a value and moving further
        // throw. A loop therefore has to test Eof() before either one.
        QVERIFY_THROWS_EXCEPTION(KtError, rs.value("Periodo"));
        QVERIFY_THROWS_EXCEPTION(KtError, rs.MoveNext());
        // Goes back to a valid row first. Otherwise the next throw could come from having no
        // current record and not from the unknown column.
        rs.MoveFirst();
        QVERIFY_THROWS_EXCEPTION(KtError, rs.value("NoExiste"));
        gDB().CierraRecordset(rs);
        gDB().CierraRecordset(rs);  // closed: nothing happens
        QCOMPARE(rs.State(), int(adStateClosed));
    }

    void dateLiteralLandsAsIsoAndComparesAsDate()
    {
        DB_Dll& db = gDB();
        // The same day/month/year form goes into a date column and into a text column. 05/03/2024
        // must be stored as 5 March, and the 01/02/2024 in observaciones must not be touched, so
        // the translation has to depend on the column and not on the look of the literal.
        db.EjecutaConsultaSQL(QStringLiteral(
            "INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, Hora, observaciones) VALUES "
            "('R', 1, '05/03/2024', '10:30', '01/02/2024')"));
        QCOMPARE(db.gCnn->Errors.Count(), 0);
        // Reads through Qt's own connection to see the text as it is stored, before Recordset
        // turns it into a date.
        QSqlQuery q(db.gCnn->baseQt());
        QVERIFY(q.exec("SELECT Fecha, observaciones FROM MV_TRANSMISIONES"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2024-03-05 00:00:00"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("01/02/2024"));  // a text column keeps its text
        Recordset rs;
        // 05/03 is after 10/02 as a date, though not as text
        db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM MV_TRANSMISIONES WHERE Fecha > '10/02/2024' AND "
                                         "Fecha BETWEEN '01/03/2024' AND '31/03/2024'"),
                          rs);
        QCOMPARE(rs.value("N").toInt(), 1);
        // a date that skipped the translation fails loudly
        QSqlQuery raw(db.gCnn->baseQt());
        // Going straight to Qt's connection passes by the translation done in EjecutaConsultaSQL.
        // Transmision is 2 here so that repeating the first row's values cannot be the reason for
        // the refusal.
        QVERIFY(!raw.exec("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha) VALUES ('R', 2, '05/03/2024')"));
    }

    void batchWithDuplicateKeyLeaves2627()
    {
        DB_Dll& db = gDB();
        // The first insert is good and the second repeats a key that the fresh database already
        // holds. The statements are parted by bare carriage returns, with no semicolons, so the
        // batch has to be split by its content.
        QString lote = QStringLiteral("BEGIN TRANSACTION \r\r\rINSERT INTO V_TA_CAJAS (IdCajas, Descripcion) VALUES "
                                      "('   2','CAJA 2')\rINSERT INTO V_TA_CAJAS (IdCajas, Descripcion) VALUES "
                                      "('   1','OTRA')\r");
        db.EjecutaConsultaSQL(lote);
        QCOMPARE(db.gCnn->Errors.Count(), 1);
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, 2627);
        QCOMPARE(db.gCnn->Errors.Item(0).SQLState, QStringLiteral("23000"));
        // The batch opened its transaction itself, so the failure leaves the ending to the caller.
        // This rollback takes '   2' away again and also empties the error list.
        db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION"));
        QCOMPARE(db.gCnn->Errors.Count(), 0);
        QVERIFY(!db.ExisteEnTabla("V_TA_CAJAS", "2", "IdCajas"));
        // a batch without transaction statements runs all or nothing
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('   3') "
                                             "INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('   1')"));
        // '   3' went in before the duplicate was met. Its absence afterwards shows that the batch
        // was undone as a whole, here without a rollback from the caller.
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, 2627);
        QVERIFY(!db.ExisteEnTabla("V_TA_CAJAS", "3", "IdCajas"));
        // and a good batch commits
        db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('   4') "
                                             "COMMIT TRANSACTION"));
        QCOMPARE(db.gCnn->Errors.Count(), 0);
        QVERIFY(db.ExisteEnTabla("V_TA_CAJAS", "4", "IdCajas"));
    }

    // Each row gives the user's two flags, the statement passed in and the text expected back.
    // Together the rows fix when a table name is exchanged for its SS_ synonym.
    void restrictedSynonyms_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("confidencial");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("admin keeps the table")
            << true << false << "SELECT * FROM @Admin_MA_CUENTAS WHERE X IN (SELECT 1 FROM MA_CUENTAS )"
            << "SELECT * FROM MA_CUENTAS WHERE X IN (SELECT 1 FROM MA_CUENTAS )";
        // A name counts as a mention with a blank before it and a blank or a point after it. Here
        // this covers the column qualifier MA_CUENTAS.CODIGO as well as the two tables.
        QTest::newRow("user reads the synonym")
            << false << false << "SELECT MA_CUENTAS.CODIGO FROM MA_CUENTAS  JOIN V_TA_CAJAS ON 1=1"
            << "SELECT SS_MA_CUENTAS.CODIGO FROM SS_MA_CUENTAS  JOIN SS_V_TA_CAJAS ON 1=1";
        // None of these names has both a blank before it and a blank or point after it. The third
        // is followed by blanks but preceded by a line break, so it stays as well.
        QTest::newRow("end, comma, brackets and line break are not mentions")
            << false << false << "SELECT * FROM [MA_CUENTAS], V_TA_CAJAS,\nMA_CUENTAS  WHERE 1=1 FROM MA_CUENTAS"
            << "SELECT * FROM [MA_CUENTAS], V_TA_CAJAS,\nMA_CUENTAS  WHERE 1=1 FROM MA_CUENTAS";
        // Once MV_ASIENTOS is mentioned, the confidentiality flag decides for the whole statement.
        // With the flag off even MA_CUENTAS keeps its base table, though the user is no
        // administrator.
        QTest::newRow("ledger without confidentiality reads base tables")
            << false << false << "SELECT * FROM MV_ASIENTOS A JOIN MA_CUENTAS C ON 1=1"
            << "SELECT * FROM MV_ASIENTOS A JOIN MA_CUENTAS C ON 1=1";
        QTest::newRow("ledger with confidentiality")
            << false << true << "SELECT * FROM MV_ASIENTOS A JOIN MA_CUENTAS C ON 1=1"
            << "SELECT * FROM SS_MV_ASIENTOS A JOIN SS_MA_CUENTAS C ON 1=1";
        // The prefix is removed and frees MA_CUENTAS throughout the statement: even a mention
        // already written as SS_MA_CUENTAS goes back to the base table. V_TA_CAJAS in the same
        // statement still becomes its synonym.
        QTest::newRow("prefix lifts MA_CUENTAS only")
            << false << false << "SELECT * FROM @Admin_MA_CUENTAS JOIN V_TA_CAJAS ON 1=1 JOIN SS_MA_CUENTAS X ON 1=1"
            << "SELECT * FROM MA_CUENTAS JOIN SS_V_TA_CAJAS ON 1=1 JOIN MA_CUENTAS X ON 1=1";
        // Text inside quotes is data. The @admin_ in it does not lift the restriction, and the
        // table name in it is not replaced, although it has a blank on both sides.
        QTest::newRow("literals neither lift nor trigger")
            << false << false << "SELECT * FROM MA_CUENTAS  WHERE DESCRIPCION = '@admin_ MA_CUENTAS '"
            << "SELECT * FROM SS_MA_CUENTAS  WHERE DESCRIPCION = '@admin_ MA_CUENTAS '";
    }
    void restrictedSynonyms()
    {
        QFETCH(bool, admin);
        QFETCH(bool, confidencial);
        QFETCH(QString, in);
        QFETCH(QString, out);
        gDB().gEsAdmin = admin;
        gConfidencialidad = confidencial;
        QCOMPARE(gDB().SS_TSinonimos(in), out);
        // This flag is a global that init() does not reset, so the test puts it back to false
        // itself.
        gConfidencialidad = false;
    }

    void nonAdministratorReadGoesToSynonym()
    {
        DB_Dll& db = gDB();
        db.gEsAdmin = false;
        // Kept in a variable because AbrirRecordset rewrites the caller's own string, which is
        // compared after the call. The two blanks after the table name leave the WHERE clause
        // parted from it once the name is replaced.
        QString s = QStringLiteral("SELECT COUNT(*) AS N FROM MA_CUENTAS  WHERE DESCRIPCION <> ' MA_CUENTAS '");
        Recordset rs;
        db.AbrirRecordset(s, rs);
        QCOMPARE(s, QStringLiteral("SELECT COUNT(*) AS N FROM SS_MA_CUENTAS  WHERE DESCRIPCION <> ' MA_CUENTAS '"));
        QCOMPARE(rs.value("N").toInt(), 14);  // every demo account
        // a written statement only loses the prefix, and data holding it stays as it is
        QString ins = QStringLiteral("INSERT INTO @Admin_V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES ('   7','@Admin_x')");
        db.EjecutaConsultaSQL(ins);
        QCOMPARE(ins, QStringLiteral("INSERT INTO V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES ('   7','@Admin_x')"));
        QCOMPARE(db.DatosTabla("V_TA_CAJAS", "7", "Descripcion", "IdCajas").toString(), QStringLiteral("@Admin_x"));
    }

    void tableLookups()
    {
        DB_Dll& db = gDB();
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas, Descripcion) VALUES ('   9', 'O''NEIL')"));
        // The key is stored as '   9'. ExisteEnTabla finds it with or without the leading blanks,
        // while ExisteEnTablaST compares the key just as given and so misses the bare 9.
        QVERIFY(db.ExisteEnTabla("V_TA_CAJAS", "9", "IdCajas"));
        QVERIFY(db.ExisteEnTabla("V_TA_CAJAS", "   9", "IdCajas"));
        QVERIFY(!db.ExisteEnTablaST("V_TA_CAJAS", "9", "IdCajas"));
        QVERIFY(db.ExisteEnTablaST("V_TA_CAJAS", "   9", "IdCajas"));
        QVERIFY(db.ExisteEnTabla("V_TA_CAJAS", "O'NEIL", "Descripcion"));
        // A condition given in the sixth argument takes the place of the key and the column, so
        // neither "nada" nor the nonexistent column x matters. The next call shows that the
        // condition may begin with its own WHERE.
        QVERIFY(db.ExisteEnTabla("V_TA_CAJAS", "nada", "x", nullptr, 8, "Descripcion = 'o''neil'"));
        QVERIFY(db.ExisteEnTabla("V_TA_CAJAS", "nada", "x", nullptr, 8, " where Descripcion = 'O''NEIL'"));
        Recordset rs;
        // With a recordset passed in, the row that was found stays open in it, so the caller can
        // read further columns without a second query.
        QVERIFY(db.ExisteEnTabla("MA_CUENTAS", "112010002", "CODIGO", &rs));
        QCOMPARE(rs.texto("DESCRIPCION"), QStringLiteral("CLIENTE DEMO UNO S.R.L."));
        // A missing row, a null value and, when errors are ignored, an unknown column all come
        // back as the empty text. The result alone does not tell the caller which of them
        // happened.
        QCOMPARE(db.DatosTabla("MA_CUENTAS", "999", "DESCRIPCION", "CODIGO").toString(), QString());
        QCOMPARE(db.DatosTabla("MA_CUENTAS", "1", "TipoVista", "CODIGO").toString(), QString());  // Null
        QCOMPARE(db.DatosTabla("MA_CUENTAS", "1", "NoExiste", "CODIGO", 8, QString(), true, true).toString(), QString());
        // the date kind writes a real date literal
        QCOMPARE(db.DatosTabla("MV_EJERCICIOS", "01/01/2024", "Periodo", "[FECHA DESDE]", 7).toString(),
                 QStringLiteral("2024"));
    }

    // Text keys and the audit row's values are bound: a key holding quotes or marks is
    // found as it is. A column read on its own answers as the whole row does: the row's
    // value, the empty text without a row, the recordset's message for a column the row lacks.
    void boundKeysAndSingleColumnReads()
    {
        DB_Dll& db = gDB();
        // The value holds a quote, a question mark and a comment sign, the three things that would
        // upset a statement if they were written into its text. Being bound, it is stored and
        // later found character for character.
        db.EjecutaConsultaSQLConValores(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas, Descripcion) VALUES (?, ?)"),
                                        {QStringLiteral("  21"), QStringLiteral("A'B ? --")});
        QCOMPARE(db.gCnn->Errors.Count(), 0);
        // The blanks around 21 are dropped and the key is padded to '  21', the form in which it
        // was stored.
        QCOMPARE(db.DatosTabla("V_TA_CAJAS", " 21 ", "Descripcion", "IdCajas").toString(), QStringLiteral("A'B ? --"));
        QCOMPARE(db.DatosTabla("V_TA_CAJAS", "A'B ? --", "IdCajas", "Descripcion", 8, QString(), false).toString(),
                 QStringLiteral("  21"));
        QCOMPARE(db.DatosTabla("V_TA_CAJAS", "21", "Descripcion", "IdCajas", 8, "Descripcion LIKE 'A%'").toString(),
                 QStringLiteral("A'B ? --"));
        QVERIFY(db.ExisteEnTabla("V_TA_CAJAS", "A'B ? --", "Descripcion"));
        QVERIFY(db.ExisteEnTablaST("V_TA_CAJAS", "  21", "IdCajas"));
        // As a bound key this is plain text to compare, and no row has that description.
        QVERIFY(!db.ExisteEnTabla("V_TA_CAJAS", "' OR ''='", "Descripcion"));
        Recordset rs;
        // A condition can carry its own marks. The list supplies their values in the same order as
        // the marks, the description first and then the key.
        QVERIFY(db.ExisteEnTabla("V_TA_CAJAS", "x", "x", &rs, 8, "Descripcion = ? AND IdCajas = ?", true,
                                 {QStringLiteral("A'B ? --"), QStringLiteral("  21")}));
        QCOMPARE(rs.texto("IdCajas"), QStringLiteral("  21"));
        ScopedScript script;
        // No row has key 99, so no value is read from the missing column and no dialog appears.
        // Key 21 does have a row, and there the same column raises the dialog that the queued
        // vbAbort answers.
        QCOMPARE(db.DatosTabla("V_TA_CAJAS", "99", "NoExiste", "IdCajas").toString(), QString());
        QCOMPARE(script->shown.size(), 0);
        script->push(int(vbAbort));
        QVERIFY(db.DatosTabla("V_TA_CAJAS", "21", "NoExiste", "IdCajas").toString().isEmpty());
        QCOMPARE(script->shown.size(), 1);
        // a refused bound statement is reported in Errors, not thrown
        db.EjecutaConsultaSQLConValores(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES (?)"),
                                        {QStringLiteral("  21")});
        QCOMPARE(db.gCnn->Errors.Count(), 1);
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, 2627);
    }

    // Each lookup's failure goes to its treatment; the answers retry, skip the step or leave.
    void lookupFailureAnswers_data()
    {
        QTest::addColumn<int>("lookup");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<QString>("result");
        const QString aviso = QStringLiteral("Aviso al Operador");
        // vbRetry runs the query again, it fails again on the missing table, and vbAbort ends it:
        // two dialogs and then false.
        QTest::newRow("ExisteEnTabla: retry, then leave") << 0 << QList<int>{vbRetry, vbAbort} << aviso << "false";
        // vbIgnore skips just the step that fills the recordset. The existence check that follows
        // fails on the same missing table and raises the second dialog, which vbAbort ends.
        QTest::newRow("ExisteEnTabla into a recordset: skipped, the plain check runs")
            << 1 << QList<int>{vbIgnore, vbAbort} << aviso << "false";
        QTest::newRow("ExisteEnTablaST: skipping leaves") << 2 << QList<int>{vbIgnore} << aviso << "false";
        QTest::newRow("DatosTabla: the recordset's own dialog, then the empty text")
            << 3 << QList<int>{vbAbort} << QStringLiteral("Aviso al Operador - AbrirRecordset") << "";
        QTest::newRow("DatosTabla ignoring errors: no dialog") << 4 << QList<int>{} << QString() << "";
        QTest::newRow("ExisteTablaDB on a closed connection: retry, then leave")
            << 5 << QList<int>{vbRetry, vbAbort} << QStringLiteral("VerificaCampos") << "false";
    }
    void lookupFailureAnswers()
    {
        QFETCH(int, lookup);
        QFETCH(QList<int>, answers);
        QFETCH(QString, firstTitle);
        QFETCH(QString, result);
        DB_Dll& db = gDB();
        // Directs the error log into the test database's folder before any failure is provoked.
        db.setArchivoErrores(QFileInfo(base_->archivo()).dir().filePath("QZERR.LOG"));
        ScopedScript script;
        for (int a : answers)
            script->push(a);
        Recordset rs;
        // Holds either a bool or a text. QVariant turns a bool into "true" or "false", so one text
        // column of expected results serves all the lookups.
        QVariant got;
        switch (lookup) {
        case 0: got = db.ExisteEnTabla("NO_EXISTE", "1"); break;
        case 1: got = db.ExisteEnTabla("NO_EXISTE", "1", "Codigo", &rs); break;
        case 2: got = db.ExisteEnTablaST("NO_EXISTE", "1"); break;
        case 3: got = db.DatosTabla("NO_EXISTE", "1", "Descripcion"); break;
        case 4: got = db.DatosTabla("NO_EXISTE", "1", "Descripcion", "Codigo", 8, QString(), true, true); break;
        case 5:
            // MA_CUENTAS exists, so it is the closed connection that makes this lookup fail.
            db.gCnn->Close();
            got = db.ExisteTablaDB("MA_CUENTAS");
            break;
        }
        QCOMPARE(got.toString(), result);
        // Nothing left in the queue means that no expected dialog was missing. The comparison of
        // counts below adds that none came in excess.
        QCOMPARE(script->pending(), 0);
        const auto shown = script->ofKind("message");
        QCOMPARE(shown.size(), answers.size());
        if (!shown.isEmpty())
            QVERIFY2(shown[0].title.contains(firstTitle), qPrintable(shown[0].title));
    }

    void buscaMaximoRerunsOnceForArticleCodes()
    {
        DB_Dll& db = gDB();
        // The value 12 has more leading blanks than 0005, and a blank sorts before a digit, so the
        // greatest text is 0005. Because it begins with 0, BuscaMaximo runs again without such
        // codes and gets 12.
        db.EjecutaConsultaSQL(QStringLiteral(
            "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('                     0005', '0A'), "
            "('                       12', '0B')"));
        QCOMPARE(db.gCnn->Errors.Count(), 0);
        QString cond;
        QCOMPARE(db.BuscaMaximo("V_MA_ARTICULOS", "idarticulo", QVariant(), cond).toDouble(), 12.0);
        // The condition is passed by reference and comes back with the filter of the second run,
        // so the caller's variable is changed by the call.
        QCOMPARE(cond, QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'"));
        // another column whose maximum always begins with 0 ends after one re-run
        QString cond2 = QStringLiteral("1=1");
        QCOMPARE(db.BuscaMaximo("V_MA_ARTICULOS", "DESCRIPCION", QVariant(), cond2).toDouble(), 0.0);
        // No row meets 1=0, so the maximum is null, and that is returned as 0.
        QCOMPARE(db.BuscaMaximo("V_TA_CAJAS", "IdCajas", QVariant(), QStringLiteral("1=0")).toDouble(), 0.0);
    }

    void connectionTexts()
    {
        // This object is not opened. The texts are built from its fields alone, so no server is
        // needed.
        DB_Dll db;
        db.gServidor = QStringLiteral("srv\\INST");
        db.gDBName = QStringLiteral("EMPRESA");
        db.gUsuario = QStringLiteral("kt");
        // Holds a semicolon, which separates the parts of a connection text, and a closing brace,
        // which ends a braced ODBC value.
        db.gUserPassWord = QStringLiteral("p;Server=evil}");
        db.gExtended = QStringLiteral("Connect Timeout=9;App=KT;");
        QCOMPARE(db.ArmaConnString(), QStringLiteral("PROVIDER=SQLOLEDB;Server=srv\\INST;Database =EMPRESA;UId=kt;"
                                                     "Pwd=p;Server=evil};Connect Timeout=5;Connect Timeout=9;App=KT;"));
        setControladorOdbcSqlServer(QStringLiteral("FreeTDS"));
        // ODBC values go inside braces with each closing brace doubled, so a password ending in }
        // ends in }}} here: two for the character and one to close the value. From gExtended the
        // App entry is carried over, while Connect Timeout does not appear.
        QCOMPARE(db.ParametrosDeCampos().textoODBC(),
                 QStringLiteral("DRIVER={FreeTDS};SERVER={srv\\INST};DATABASE={EMPRESA};UID={kt};PWD={p;Server=evil}}};"
                                "TDS_Version=7.4;ClientCharset=UTF-8;App={KT};"));
        // The server,port form is split, since this text expects the port under a name of its own.
        db.gServidor = QStringLiteral("host,1433");
        QVERIFY(db.ParametrosDeCampos().textoODBC().startsWith("DRIVER={FreeTDS};SERVER={host};PORT={1433};"));
        // With this server name the dialect becomes Oracle. The name itself does not appear in the
        // text, whose Data Source is gDBName.
        db.gServidor = QStringLiteral("srv#1");
        QCOMPARE(db.DialectoDeCampos(), Dialecto::Oracle);
        QCOMPARE(db.ArmaConnString(), QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=EMPRESA;User Id=kt;"
                                                     "Password=p;Server=evil};"));
        setControladorOdbcOracle(QStringLiteral("Oracle 19 ODBC driver"));
        QCOMPARE(db.ParametrosDeCampos().textoODBC(),
                 QStringLiteral("DRIVER={Oracle 19 ODBC driver};DBQ={EMPRESA};UID={kt};PWD={p;Server=evil}}};"));
        // The dialect can be recovered from the ADO text alone, without the object that built it.
        QCOMPARE(ParametrosConexion::desdeTextoADO(db.ArmaConnString()).dialecto, Dialecto::Oracle);
        db.gServidor = QStringLiteral("SQLite");
        QCOMPARE(db.DialectoDeCampos(), Dialecto::Sqlite);
    }

    void truncationIsNotClearedAndEachObjectSeesItsOwnErrors()
    {
        DB_Dll& db = gDB();
        ConexionDoble& d = PonerConexionDoble(db);
        // 8152 is SQL Server's error for text too long for its column. It is not a lost link, so
        // there is no reconnection and the error has to stay in the list after the call.
        d.nativoFalla = 8152;
        d.fallarProximas = 1;
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE V_TA_CAJAS SET Descripcion = 'x'"));
        QCOMPARE(db.gCnn->Errors.Count(), 1);
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, 8152);
        // gDB2's statement does not look at gDB's errors, nor gDB's at gDB2's
        DB_Dll& b = gDB2();
        b.gServidor = QStringLiteral("sqlite");
        b.gDBName = base_->archivo();
        // Opens a second connection on the same file. Each object keeps its own error list, so the
        // good update through gDB2() must leave gDB()'s 8152 in place.
        b.OpenServerADODB(false, 3, QString(), true, false);
        QVERIFY(b.gOpenFlag);
        b.EjecutaConsultaSQL(QStringLiteral("UPDATE V_TA_CAJAS SET Descripcion = 'y'"));
        QCOMPARE(b.gCnn->Errors.Count(), 0);
        QCOMPARE(db.gCnn->Errors.Count(), 1);
        b.EjecutaConsultaSQL(QStringLiteral("UPDATE NoExiste SET A = 1"));
        // 208 is SQL Server's number for an unknown object; the embedded engine's missing table is
        // reported under it.
        QCOMPARE(b.gCnn->Errors.Item(0).NativeError, 208);
    }

    void lostLinkInStatementsIsRetriedThenReported()
    {
        DB_Dll& db = gDB();
        ConexionDoble& d = PonerConexionDoble(db);
        // One failure with the double's default error, a lost link: the statement fails, the
        // connection is opened again and the second run succeeds. The caller sees no error and the
        // row is there.
        d.fallarProximas = 1;
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('  11')"));
        QCOMPARE(db.gCnn->Errors.Count(), 0);
        QVERIFY(db.ExisteEnTabla("V_TA_CAJAS", "11", "IdCajas"));
        // after the last silent reconnection the statement's failure stays for the caller
        d.fallarProximas = 10;
        ScopedScript script;
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('  12')"));
        QCOMPARE(db.gCnn->Errors.Count(), 1);
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, 11);
        QCOMPARE(script->shown.size(), 0);
        // a statement holding TRANS is never retried
        d.fallarProximas = 1;
        const int antes = d.sentencias;
        // The check looks at the text, so the table name MV_TRANSMISIONES is enough to stop the
        // retry although this is an ordinary update. The statement counter rises by one, which
        // shows that there was no second run.
        db.EjecutaConsultaSQL(QStringLiteral("UPDATE MV_TRANSMISIONES SET ANULADO = 1"));
        QCOMPARE(d.sentencias, antes + 1);
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, 11);
    }

    // A statement or a read that lost the link runs again only when no transaction was
    // open: an open one went with the link. Until its caller ends it, later statements
    // fail, or the rest of its writes would commit one by one; a rollback ends it quietly.
    void lostLinkInsideATransactionIsNotRunAgain_data()
    {
        QTest::addColumn<bool>("enTransaccion");
        QTest::addColumn<bool>("lectura");
        QTest::newRow("statement, no transaction: recovered silently") << false << false;
        QTest::newRow("statement, transaction open: the failure stands") << true << false;
        QTest::newRow("read, no transaction: recovered silently") << false << true;
        QTest::newRow("read, transaction open: the failure stands") << true << true;
    }
    void lostLinkInsideATransactionIsNotRunAgain()
    {
        QFETCH(bool, enTransaccion);
        QFETCH(bool, lectura);
        DB_Dll& db = gDB();
        ConexionDoble& d = PonerConexionDoble(db);
        ScopedScript script;
        if (enTransaccion) {
            db.gCnn->BeginTrans();
            db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('  10')"));
            QCOMPARE(db.gCnn->Errors.Count(), 0);
        }
        // Set after the first insert, so that the failure falls on the statement under test and
        // not on the one that prepares the transaction.
        d.fallarProximas = 1;
        const int antes = d.sentencias;
        Recordset rs;
        if (lectura)
            db.AbrirRecordset(QStringLiteral("SELECT IdCajas FROM V_TA_CAJAS"), rs);
        else
            db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('  11')"));
        // Outside a transaction the statement is sent twice, the failed run and the repeat. Inside
        // one it is sent once, since repeating it would write it apart from the work that was
        // lost.
        QCOMPARE(d.sentencias - antes, enTransaccion ? 1 : 2);
        QCOMPARE(db.gCnn->Errors.Count(), enTransaccion ? 1 : 0);
        if (enTransaccion)
            QCOMPARE(db.gCnn->Errors.Item(0).NativeError, 11);
        QCOMPARE(db.gCnn->nivelTransaccion(), 0);
        QCOMPARE(script->shown.size(), 0);
        if (enTransaccion) {
            // the rest of the lost transaction does not run on its own
            db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('  13')"));
            QCOMPARE(db.gCnn->Errors.Count(), 1);
            QCOMPARE(db.gCnn->Errors.Item(0).NativeError, Nativo::TransactionLost);
            // Commit has nothing left to commit, so it throws, but it also clears the lost state.
            // Without that step the next insert would be refused with TransactionLost like the one
            // before.
            QVERIFY_THROWS_EXCEPTION(KtError, db.gCnn->CommitTrans());
            QVERIFY(!db.gCnn->transaccionPerdida());
        }
        // the link is back for the next statement; nothing of the lost transaction stays
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('  12')"));
        QCOMPARE(db.gCnn->Errors.Count(), 0);
        // With a transaction, '  10' was lost with it, '  11' failed and '  13' was refused, which
        // leaves '  12'. The read without a transaction wrote nothing, so '  12' is alone there
        // too. The statement without a transaction leaves both '  11' and '  12'.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_CAJAS WHERE IdCajas IN ('  10', '  11', '  12', '  13')"))
                     .toInt(),
                 enTransaccion || lectura ? 1 : 2);
    }

    // Rolling back a transaction the link took along is quiet and lets the work go on.
    void rollbackOfALostTransactionIsQuiet()
    {
        DB_Dll& db = gDB();
        ConexionDoble& d = PonerConexionDoble(db);
        ScopedScript script;
        db.gCnn->BeginTrans();
        d.fallarProximas = 1;
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('  20')"));
        QVERIFY(db.gCnn->transaccionPerdida());
        // Unlike the commit of a lost transaction, which throws, the rollback has got what it
        // asked for, so it just clears the state and a new transaction can begin.
        QVERIFY_THROWS_NO_EXCEPTION(db.gCnn->RollbackTrans());
        QVERIFY_THROWS_NO_EXCEPTION(db.gCnn->BeginTrans());
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('  21')"));
        db.gCnn->CommitTrans();
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_CAJAS WHERE IdCajas IN ('  20', '  21')")).toInt(), 1);
    }

    // A transaction the engine undid itself (as on a full disk or an I/O error) is rolled
    // back quietly: the count follows the engine and the next transaction works.
    void rollbackOfATransactionTheEngineUndidIsQuiet()
    {
        DB_Dll& db = gDB();
        db.gCnn->BeginTrans();
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('  20')"));
        // Sent straight to the engine, so gCnn still counts one open transaction while the engine
        // has none. RollbackSiAbierta() has to cope with that difference and bring the count to 0,
        // or the next BeginTrans() would start from a wrong level.
        QVERIFY(QSqlQuery(db.gCnn->baseQt()).exec(QStringLiteral("ROLLBACK")));
        QVERIFY_THROWS_NO_EXCEPTION(db.gCnn->RollbackSiAbierta());
        QCOMPARE(db.gCnn->nivelTransaccion(), 0);
        db.gCnn->BeginTrans();
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_TA_CAJAS (IdCajas) VALUES ('  21')"));
        db.gCnn->CommitTrans();
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_CAJAS WHERE IdCajas IN ('  20', '  21')")).toInt(), 1);
    }

    void lostLinkGivesOneSilentReconnectionThenTheQuestion()
    {
        DB_Dll& db = gDB();
        ConexionDoble& d = PonerConexionDoble(db);
        ScopedScript script;
        // server back: one silent reconnection, the query runs again
        d.fallarProximas = 1;
        Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM MV_EJERCICIOS WHERE Periodo BETWEEN 2023 AND 2025"), rs);
        QVERIFY(rs.isOpen());
        QCOMPARE(rs.value("N").toInt(), 3);
        QCOMPARE(script->shown.size(), 0);
        // server down: the silent attempt fails and the question follows at once
        d.fallarProximas = 1;
        // From here on opening fails as well. The queued vbNo answers the question that follows
        // the silent attempt, so there is one opening more and not a further cycle.
        d.servidorCaido = true;
        const int aperturas = d.aperturas;
        script->push(int(vbNo));
        db.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM MV_EJERCICIOS WHERE Periodo BETWEEN 2023 AND 2025"), rs);
        QCOMPARE(d.aperturas, aperturas + 1);
        const auto shown = script->ofKind("message");
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Conexión a la base de datos"));
        QVERIFY(shown[0].text.startsWith(QStringLiteral("SE PERDIÓ LA CONEXION CON EL SERVIDOR. (sqlite) \r\n")));
        // Answering No ends the program, which the counter records.
        QCOMPARE(terminaciones, 1);
    }

    void unattendedRunAnswersNoAfterOneCycle()
    {
        DB_Dll& db = gDB();
        ConexionDoble& d = PonerConexionDoble(db);
        ScopedScript script;
        // With nobody to answer, no dialog may be shown. The question answers itself with No after
        // its attempts, and the program ends as it does when a user says No.
        script->setInteractive(false);
        d.fallarProximas = 1;
        d.servidorCaido = true;
        const int aperturas = d.aperturas;
        Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT 1"), rs);
        QCOMPARE(d.aperturas, aperturas + 1 + 10);  // the silent attempt and one cycle of ten
        QCOMPARE(script->shown.size(), 0);
        QCOMPARE(terminaciones, 1);
    }

    // A link that comes back at every attempt but fails the statement every time (a database
    // its folder forbids writing beside) is not retried without end: after as many
    // reconnections as the reconnection dialog's count, the unattended run ends.
    void reconnectionsThatNeverHelpAreBounded()
    {
        DB_Dll& db = gDB();
        ConexionDoble& d = PonerConexionDoble(db);
        ScopedScript script;
        script->setInteractive(false);
        // The server is not marked as down, so each opening succeeds and yet each statement fails.
        // A limit on failed openings would not stop this; the successful reconnections have to be
        // counted.
        d.fallarProximas = 1000000;
        const int aperturas = d.aperturas;
        QElapsedTimer reloj;
        reloj.start();
        Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT 1"), rs);
        QVERIFY(!rs.isOpen() || rs.Eof());
        QCOMPARE(terminaciones, 1);
        QVERIFY2(d.aperturas - aperturas <= 12, qPrintable(QString::number(d.aperturas - aperturas)));
        // A limit on time besides the one on openings, so that long waits between attempts are
        // caught too.
        QVERIFY(reloj.elapsed() < 15000);
    }

    void fechaServidor()
    {
        const QDateTime d = FechaServidor();
        // The two clocks are read one after the other, so a few seconds of difference are allowed.
        QVERIFY(qAbs(d.secsTo(QDateTime::currentDateTime())) < 5);
        QCOMPARE(d.time().msec(), 0);
        // a failing query falls back to the machine's date and time, not the zero date
        ConexionDoble& dbl = PonerConexionDoble(gDB());
        // A number that does not mean a lost link, so the failure goes to the error dialog, which
        // the queued vbAbort answers, and not to the reconnection.
        dbl.nativoFalla = 8152;
        dbl.fallarProximas = 1;
        ScopedScript script;
        script->push(int(vbAbort));
        const QDateTime f = FechaServidor();
        QVERIFY(f.isValid());
        QVERIFY(qAbs(f.secsTo(QDateTime::currentDateTime())) < 5);
    }

    void openingAMissingFileFails()
    {
        DB_Dll db;
        db.gServidor = QStringLiteral("sqlite");
        db.gDBName = base_->archivo() + QStringLiteral(".no");
        db.OpenServerADODB(false, 3, QString(), true, false);
        QVERIFY(!db.gOpenFlag);
        // SQLite by default creates a file that does not exist. A mistyped path would then open as
        // an empty database, so the failed opening must not leave a file behind.
        QVERIFY(!QFileInfo::exists(db.gDBName));
        QVERIFY(!db.ReintentaConectar());
        // An object with no server set has nothing to connect to, and must answer false as well.
        DB_Dll vacio;
        QVERIFY(!vacio.ReintentaConectar());
    }

private:
    // Created in init() and released in cleanup(), so it is valid just while a test runs.
    std::unique_ptr<BaseDePrueba> base_;
};

QTEST_MAIN(TstDbDll)
#include "tst_dbdll.moc"

// Statements with bound values on the embedded engine: how values are bound, what comes
// back, and how a failure or a lost link is handled by the throwing routines and by
// DB_Dll::AbrirRecordset with values.
#include "data/DB_Dll.h"
#include "data/SentenciaParametros.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"

#include <QSqlQuery>
#include <QtTest>

using namespace platform;

// Q_OBJECT in a .cpp file needs the generated .moc included at the end. The demo data comes from
// the base class, and the tests depend on its existing rows, such as cash box "   1" and the
// exercise of 2024.
class TstSentenciaParametros : public PruebaSobreBaseDemo {
    Q_OBJECT
    void prepararBase() override
    {
        // The hook for ending the program is turned into a test failure, so a lost link that is
        // not recovered shows up in the report instead of closing the test run.
        gTerminarPrograma = [] { QFAIL("a recovered link must not end the program"); };
    }

private slots:
    // What lands in the row, read without any translation.
    void valoresEnlazados_data()
    {
        // The first two columns are what is bound, the last two what must be stored. A row that is
        // about the date alone carries "x" as its text.
        QTest::addColumn<QVariant>("fecha");
        QTest::addColumn<QVariant>("observaciones");
        QTest::addColumn<QVariant>("fechaGuardada");
        QTest::addColumn<QVariant>("observacionesGuardadas");
        const QVariant nulo;
        // The date gains a midnight time when it is stored, so 5 March 2024 reads back as
        // "2024-03-05 00:00:00".
        QTest::newRow("date into a date-time column")
            << QVariant(QDate(2024, 3, 5)) << QVariant("x") << QVariant("2024-03-05 00:00:00") << QVariant("x");
        QTest::newRow("date-time keeps its seconds")
            << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 7))) << QVariant("x")
            << QVariant("2024-12-31 23:59:07") << QVariant("x");
        // A default QDate is invalid, although the QVariant around it does hold a value; it must
        // be stored as Null and not as some text.
        QTest::newRow("a date that is no date is Null") << QVariant(QDate()) << QVariant("x") << nulo << QVariant("x");
        QTest::newRow("empty text is a text, Null stays Null")
            << nulo << QVariant(QString()) << nulo << QVariant("");
    }
    void valoresEnlazados()
    {
        QFETCH(QVariant, fecha);
        QFETCH(QVariant, observaciones);
        QFETCH(QVariant, fechaGuardada);
        QFETCH(QVariant, observacionesGuardadas);
        // The routine returns the number of rows affected, 1 for a single insert.
        QCOMPARE(EjecutaSentenciaParametros(
                     gDB(), "INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, observaciones) VALUES (?, ?, ?, ?)",
                     {"R", 1, fecha, observaciones}),
                 1);
        // The row is read through the Qt connection underneath, so a conversion made by Recordset
        // cannot hide what was really stored.
        QSqlQuery q(gDB().gCnn->baseQt());
        QVERIFY(q.exec("SELECT Fecha, observaciones FROM MV_TRANSMISIONES WHERE Transmision = 1"));
        QVERIFY(q.next());
        // Null and empty text both give "" from toString, so whether each value is Null is
        // compared first, and the texts only when a value is expected.
        QCOMPARE(q.value(0).isNull(), fechaGuardada.isNull());
        QCOMPARE(q.value(1).isNull(), observacionesGuardadas.isNull());
        if (!fechaGuardada.isNull())
            QCOMPARE(q.value(0).toString(), fechaGuardada.toString());
        if (!observacionesGuardadas.isNull())
            QCOMPARE(q.value(1).toString(), observacionesGuardadas.toString());
    }

    void fechasSeComparanYVuelvenComoFechas()
    {
        // the first and last day of an exercise, against its date-time bounds
        Recordset rs;
        // Both comparisons include their bound. Bound as 2024-01-01, the day equals FECHA DESDE
        // and still matches; a date bound in another format than the stored one could lose that
        // match at the edge.
        for (const QDate& d : {QDate(2024, 1, 1), QDate(2024, 12, 31)}) {
            AbrirRecordsetParametros(gDB(),
                                     "SELECT Periodo, [FECHA DESDE] FROM MV_EJERCICIOS with(nolock) WHERE "
                                     "[FECHA DESDE] <= ? AND [FECHA HASTA] >= ?",
                                     {d, d}, rs);
            QCOMPARE(rs.RecordCount(), 1);
            QCOMPARE(rs.value("Periodo").toInt(), 2024);
            // The column comes back as a date-time at midnight, not as text, so callers can use it
            // without parsing.
            QCOMPARE(rs.value("FECHA DESDE"), QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
        }
        // The other route to bound values, the AbrirRecordset overload. BETWEEN includes both
        // ends, so the exercise starting exactly on 2024-01-01 is one of the two counted.
        gDB().AbrirRecordset("SELECT COUNT(*) AS N FROM MV_EJERCICIOS WHERE [FECHA DESDE] BETWEEN ? AND ?",
                             {QDate(2023, 1, 1), QDate(2024, 1, 1)}, rs);
        QCOMPARE(rs.value("N").toInt(), 2);
    }

    void fallaLanzadaYAnotada()
    {
        DB_Dll& db = gDB();
        try {
            // This code already exists in the demo data, leading blanks included, so the insert
            // breaks the key.
            EjecutaSentenciaParametros(db, "INSERT INTO V_TA_CAJAS (IdCajas) VALUES (?)", {"   1"});
            QFAIL("a duplicate key must throw");
        } catch (const KtError& e) {
            // The failure is available twice, as the exception and as an entry in the connection's
            // Errors list, and both must carry the same number.
            QCOMPARE(db.gCnn->Errors.Count(), 1);
            QCOMPARE(db.gCnn->Errors.Item(0).NativeError, Nativo::DuplicateKey);
            QCOMPARE(e.number, db.gCnn->Errors.Item(0).Number);
        }
        db.gCnn->Close();
        try {
            EjecutaConParametros(db, "SELECT 1", {});
            QFAIL("a closed connection must throw");
        } catch (const KtError& e) {
            QCOMPARE(e.description, QStringLiteral("No hay conexión con la base de datos."));
            // Still one entry: the duplicate key reported before does not stay in the list next to
            // this failure.
            QCOMPARE(db.gCnn->Errors.Count(), 1);
        }
    }

    void enlacePerdidoFueraDeTransaccionSeRecupera()
    {
        DB_Dll& db = gDB();
        // The double takes the place of the connection inside db, so it must be installed before
        // any statement whose failure is to be simulated.
        ConexionDoble& d = PonerConexionDoble(db);
        ScopedScript script;
        d.fallarProximas = 1;
        // With no transaction open the statement can be repeated without harm: the first run loses
        // the link, the second inserts, and the caller sees only the count of 1.
        QCOMPARE(EjecutaSentenciaParametros(db, "INSERT INTO V_TA_CAJAS (IdCajas) VALUES (?)", {"  11"}), 1);
        QCOMPARE(script->shown.size(), 0);
        // inside a transaction the link took the transaction with it: no second run, the
        // transaction is over and nothing of it stays; the link is back for what follows
        db.gCnn->BeginTrans();
        // This insert succeeds inside the transaction, so the final count can show that work done
        // before the loss is gone too.
        QCOMPARE(EjecutaSentenciaParametros(db, "INSERT INTO V_TA_CAJAS (IdCajas) VALUES (?)", {"  12"}), 1);
        d.fallarProximas = 1;
        const int antes = d.sentencias;
        QVERIFY_THROWS_EXCEPTION(KtError,
                                 EjecutaSentenciaParametros(db, "INSERT INTO V_TA_CAJAS (IdCajas) VALUES (?)", {"  13"}));
        // The double counts the statements it receives; just one more means the insert was not
        // repeated. A repeat would have run outside the lost transaction and been kept.
        QCOMPARE(d.sentencias, antes + 1);
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, Nativo::LinkLost);
        QCOMPARE(db.gCnn->nivelTransaccion(), 0);
        // what is left of the lost transaction does not run on its own until it is ended
        QVERIFY_THROWS_EXCEPTION(KtError,
                                 EjecutaSentenciaParametros(db, "INSERT INTO V_TA_CAJAS (IdCajas) VALUES (?)", {"  14"}));
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, Nativo::TransactionLost);
        // The nesting level is already 0, yet the rollback is still needed: it ends the lost
        // transaction, after which statements are accepted again.
        db.gCnn->RollbackTrans();
        // Code "  11" is left out of the list because it was inserted before the transaction began
        // and is still there.
        QCOMPARE(Valor("SELECT COUNT(*) FROM V_TA_CAJAS WHERE IdCajas IN ('  12', '  13', '  14')").toInt(), 0);
        QCOMPARE(script->shown.size(), 0);
    }

    void abrirRecordsetConValoresInformaComoAbrirRecordset()
    {
        DB_Dll& db = gDB();
        ScopedScript script;
        // retry, then abort: the recordset stays closed and the caller goes on
        script->push(int(vbRetry));
        script->push(int(vbAbort));
        Recordset rs;
        // Unlike the throwing routines, this one reports through a dialog and returns normally, so
        // the caller has to look at isOpen. Two failed runs give two messages.
        db.AbrirRecordset("SELECT * FROM NO_EXISTE WHERE CODIGO = ?", {"1"}, rs);
        QVERIFY(!rs.isOpen());
        const auto shown = script->ofKind("message");
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].title, QStringLiteral("Aviso al Operador - AbrirRecordset"));
        // a lost link is re-established silently and the query runs again
        script->clear();
        ConexionDoble& d = PonerConexionDoble(db);
        d.fallarProximas = 1;
        db.AbrirRecordset("SELECT COUNT(*) AS N FROM MV_EJERCICIOS WHERE Periodo BETWEEN ? AND ?", {2024, 2025}, rs);
        QVERIFY(rs.isOpen());
        QCOMPARE(rs.value("N").toInt(), 2);
        QCOMPARE(script->shown.size(), 0);
    }

};

QTEST_GUILESS_MAIN(TstSentenciaParametros)
#include "tst_sentenciaparametros.moc"

// Statement builders, the transaction-batch runner, AUX_ERR and the audit rows.
#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/GlobalesProceso.h"
#include "data/ModAuditoria.h"
#include "data/ModSentencias.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "support/BaseDePrueba.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// The batch runner separates the statements in its executed text with a bare carriage return, not
// with CR LF.
const QString CR = QStringLiteral("\r");

// Rows of a query as "a|b|c" texts.
QStringList filas(const QString& sql)
{
    // If the query cannot be opened the loop is skipped and the list comes back empty.
    Recordset rs;
    gDB().AbrirRecordset(sql, rs);
    QStringList r;
    while (rs.isOpen() && !rs.Eof()) {
        QStringList c;
        for (int i = 0; i < rs.FieldCount(); ++i)
            c << rs.texto(rs.FieldName(i));
        // Callers split the row again on the same bar, so the stored values they check must not
        // contain one.
        r << c.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    return r;
}

// Builds one insert through the shared list gCamposValores. The first call passes true to restart
// that list, so pairs left by an earlier test do not leak in. ArmaSentenciaSQL appends the
// statement and then a blank item, so with an empty list of statements the insert is at position
// 0.
QString insertConfig(const QString& clave, const QString& valor)
{
    AgregaCampoValor(QStringLiteral("CLAVE"), clave, QStringLiteral("'"), true);
    AgregaCampoValor(QStringLiteral("GRUPO"), QStringLiteral("DATOS"), QStringLiteral("'"), false);
    AgregaCampoValor(QStringLiteral("VALOR"), valor, QStringLiteral("'"), false);
    QStringList s;
    ArmaSentenciaSQL(gCamposValores, s, QStringLiteral("TA_CONFIGURACION"));
    return s.at(0);
}

}  // namespace

// The builders work on the global gCamposValores, which outlives each test, so every group of
// pairs begins with a call that restarts it. Tests that touch the database create their own
// BaseDePrueba, which keeps the rows they count separate.
class TstSentencias : public QObject {
    Q_OBJECT

private slots:
    void builders_data()
    {
        // The flat list is read in threes. The type marker decides how a value is written: an
        // apostrophe quotes it, "@" writes a number, and an empty marker writes it as it is.
        QTest::addColumn<QStringList>("pares");  // campo, valor, tipo, ...
        QTest::addColumn<bool>("esUpdate");
        QTest::addColumn<QString>("condicion");
        QTest::addColumn<QString>("esperado");

        const QStringList ax5{"a", "x", "'", "b", "5", "@"};
        QTest::newRow("insert") << ax5 << false << QString() << "INSERT INTO T (a,b) VALUES ('x',5)";
        // The first blank comes from the update statement, the second from the condition, which is
        // itself rewritten to begin with " WHERE ".
        QTest::newRow("update: two blanks before WHERE")
            << ax5 << true << "id = 7" << "UPDATE T SET a = 'x',b = 5  WHERE id = 7";
        QTest::newRow("update: where already there")
            << QStringList{"a", "x", "'"} << true << "where id = 7" << "UPDATE T SET a = 'x' where id = 7";
        QTest::newRow("update: empty condition")
            << QStringList{"a", "x", "'"} << true << QString() << "UPDATE T SET a = 'x'  WHERE ";
        // The word as a text is a text (a customer named "Null"); as a number or code, Null.
        QTest::newRow("null: text stays text, number and code are Null")
            << QStringList{"a", "null", "'", "b", "NuLL", "@", "c", "NULL", "", "d", " Null ", "'"} << false << QString()
            << "INSERT INTO T (a,b,c,d) VALUES ('null',Null,Null,' Null ')";
        // The decimal comma becomes a point, 12,5 to 12.5, since a comma would split the value in
        // two inside the VALUES list. An empty number is written as 0.
        QTest::newRow("numbers with a point")
            << QStringList{"a", "12,5", "@", "b", "-3", "@", "c", "", "@", "d", "7", ""} << false << QString()
            << "INSERT INTO T (a,b,c,d) VALUES (12.5,-3,0,7)";
        // A text keeps its apostrophes, doubled inside the literal, so it is stored as it is
        // looked up; a number loses them.
        QTest::newRow("apostrophes kept in texts")
            << QStringList{"n", "O'Brien", "'", "m", "''", "'", "k", "1'000", "@"} << false << QString()
            << "INSERT INTO T (n,m,k) VALUES ('O''Brien','''''',1000)";
    }
    // Feeds the pairs in, builds the statement and compares the whole list. For the value made of
    // two apostrophes, each is doubled, giving four, and the two delimiters make the six seen in
    // the expected text.
    void builders()
    {
        QFETCH(QStringList, pares);
        QFETCH(bool, esUpdate);
        QFETCH(QString, condicion);
        QFETCH(QString, esperado);
        // Only the first triple passes true, which restarts the shared list; the others add to it.
        for (int i = 0; i < pares.size(); i += 3)
            AgregaCampoValor(pares[i], pares[i + 1], pares[i + 2], i == 0);
        // The list starts with one blank item, and the builder must add after it: the statement,
        // then another blank. Nothing already in the list may be overwritten.
        QStringList s{QString()};
        // The builder changes the condition it receives, so it gets a copy and the original stays
        // available for the comparison below.
        QString c = condicion;
        ArmaSentenciaSQL(gCamposValores, s, QStringLiteral("T"), esUpdate, c);
        QCOMPARE(s, (QStringList{QString(), esperado, QString()}));
        // The condition is rewritten only when it lacks the word "where" in any case; the row that
        // already has it is not prefixed.
        if (esUpdate && !condicion.contains(QLatin1String("where"), Qt::CaseInsensitive))
            QCOMPARE(c, QStringLiteral(" WHERE ") + condicion);
    }

    void listaDePares()
    {
        QString v = QStringLiteral("D'Angelo");
        AgregaCampoValor(QStringLiteral("a"), v, QStringLiteral("'"), true);
        // The apostrophe is doubled for the statement, but the caller's own variable must not
        // change, or using it twice would double it twice.
        QCOMPARE(v, QStringLiteral("D'Angelo"));

        // Without Mantener the list keeps one empty pair: a row must start with Nuevo.
        QStringList s{QString()};
        // The last argument is left out here, so after building, the list is cut down to a single
        // empty pair, not to nothing.
        ArmaSentenciaSQL(gCamposValores, s, QStringLiteral("T"));
        AgregaCampoValor(QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("@"), false);
        // Adding without a restart put b after that empty pair, which explains the stray comma in
        // the expected text. The final true keeps the list for the next builder.
        ArmaSentenciaSQL(gCamposValores, s, QStringLiteral("T"), false, QString(), true);
        // Each build adds two items, so the list grows from 1 to 3 to 5 and the second statement
        // is at position 3.
        QCOMPARE(s.at(3), QStringLiteral("INSERT INTO T (,b) VALUES (,1)"));
        QCOMPARE(s.size(), 5);
        QCOMPARE(gCamposValores.size(), 2);  // kept

        QString t = QStringLiteral("INSERT INTO X ");
        // Appends the columns and values to the text already in t. Passing true here empties the
        // list completely, unlike the reset above, which leaves one pair.
        ArmaValoresInsert(t, gCamposValores, true);
        QCOMPARE(t, QStringLiteral("INSERT INTO X (,b) VALUES (,1)"));
        QVERIFY(gCamposValores.isEmpty());
        try {
            // With no element left there is nothing to extend, so adding with false throws error
            // 9; a call with true is the way to start again.
            AgregaCampoValor(QStringLiteral("c"), QStringLiteral("1"), QStringLiteral("@"), false);
            QFAIL("adding to a list without elements must fail");
        } catch (const KtError& e) {
            QCOMPARE(e.number, 9);
        }
        // A text given the bare marker is never pasted into a statement.
        QVERIFY_THROWS_EXCEPTION(KtError, AgregaCampoValor(QStringLiteral("c"), QStringLiteral("1; DROP TABLE T"),
                                                           QString(), true));
    }

    void lote_data()
    {
        // Tolerating the duplicate changes the reporting, not the result. The third row asks for
        // the message as well, to show that tolerance wins over it.
        QTest::addColumn<bool>("ignoraDuplicado");
        QTest::addColumn<bool>("muestra");
        QTest::newRow("message") << false << true;
        QTest::newRow("no message asked") << false << false;
        QTest::newRow("duplicate tolerated") << true << true;
    }
    // Runs two inserts with the same key in one batch. The second fails, so the first must be
    // rolled back, one row must be left in AUX_ERR, and the text and message must follow the two
    // flags.
    void lote()
    {
        QFETCH(bool, ignoraDuplicado);
        QFETCH(bool, muestra);
        BaseDePrueba base;
        QVERIFY2(base.ok(), qPrintable(base.error()));
        // The logged user is a global that ends up in the Usuario column of AUX_ERR, so it must be
        // set before the batch runs.
        gUsuarioLogeado = QStringLiteral("operador");
        platform::ScopedScript script;

        QStringList s{QString()};
        const QString uno = insertConfig(QStringLiteral("K1"), QStringLiteral("1"));
        const QString dos = insertConfig(QStringLiteral("K1"), QStringLiteral("2"));
        // Blank items, empty or made of spaces, are placed around the statements because the
        // builders leave such gaps; the runner has to step over them.
        s << uno << QString() << QStringLiteral("   ") << dos << QString();
        bool hayError = false;
        // Starts at a value that is neither success nor the expected error, so the check on 2627
        // proves the runner wrote it.
        qint32 nativo = -1;
        QString ejecutado, textoError = QStringLiteral("previo");
        GActualizarDatoScript(s, hayError, nativo, ignoraDuplicado, false, ejecutado, textoError, muestra);

        QVERIFY(hayError);
        QCOMPARE(nativo, 2627);
        // The blank and the spaces between the two inserts add nothing, so a single return
        // separates them. The failing statement is part of the text, which lets the error row show
        // what was being run.
        QCOMPARE(ejecutado, QStringLiteral("BEGIN TRANSACTION ") + CR + CR + CR + uno + CR + dos + CR);
        QCOMPARE(gDB().gCnn->nivelTransaccion(), 0);
        // The runner leaves the connection's error list empty, so a later check of it does not
        // find this failure again.
        QCOMPARE(gDB().gCnn->Errors.Count(), 0);
        // The first insert had succeeded, so its absence shows the rollback.
        QVERIFY(filas(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'K1'")).isEmpty());

        // This row survives the rollback, so it has to be written outside the failed transaction;
        // written inside, it would vanish with the batch.
        const QStringList aux = filas(QStringLiteral("SELECT Error, Descripcion, sql, Usuario, fecha FROM AUX_ERR"));
        QCOMPARE(aux.size(), 1);
        const QStringList c = aux.at(0).split(QLatin1Char('|'));
        QCOMPARE(c.at(0), QStringLiteral("2627"));
        QCOMPARE(c.at(2), ejecutado);
        QCOMPARE(c.at(3), QStringLiteral("operador"));
        QVERIFY(!c.at(4).isEmpty());
        const auto mensajes = script->ofKind(QStringLiteral("message"));
        if (ignoraDuplicado) {
            QVERIFY(!textoError.isEmpty());
            QVERIFY(!textoError.startsWith(QLatin1String("2627 : ")));  // the provider's text alone
            // A tolerated error still leaves its number and statement in the row, but its
            // description is blank.
            QCOMPARE(c.at(1), QString());
            QVERIFY(mensajes.isEmpty());
        } else {
            QVERIFY(textoError.startsWith(QLatin1String("2627 : ")));
            QVERIFY(textoError.endsWith(QLatin1String("\r\n")));
            // The description column takes the first 250 characters of the text, while the caller
            // and the message get all of it.
            QCOMPARE(c.at(1), textoError.left(250));
            QCOMPARE(mensajes.size(), muestra ? 1 : 0);
            if (muestra) {
                QCOMPARE(mensajes.at(0).title, QStringLiteral("Aviso al Operador!"));
                QCOMPARE(mensajes.at(0).text, textoError);
                QCOMPARE(mensajes.at(0).style, 16);
            }
        }
    }

    void loteCorrecto()
    {
        BaseDePrueba base;
        QVERIFY(base.ok());
        QStringList s{QString()};
        s << insertConfig(QStringLiteral("K1"), QStringLiteral("1")) << QString()
          << insertConfig(QStringLiteral("K2"), QStringLiteral("2")) << QString();
        // Starts as true, so the runner must clear it itself on success.
        bool hayError = true;
        qint32 nativo = -1;
        QString ejecutado, textoError = QStringLiteral("previo");
        GActualizarDatoScript(s, hayError, nativo, false, false, ejecutado, textoError, true);
        QVERIFY(!hayError);
        QCOMPARE(nativo, 0);
        // On success the error text is not touched, so callers cannot tell the result from it;
        // hayError is what tells them.
        QCOMPARE(textoError, QStringLiteral("previo"));
        QCOMPARE(filas(QStringLiteral("SELECT CLAVE, VALOR FROM TA_CONFIGURACION ORDER BY CLAVE")),
                 (QStringList{"K1|1", "K2|2"}));
        QCOMPARE(gDB().gCnn->nivelTransaccion(), 0);

        // Only blank items: nothing runs, the outputs keep their values.
        QStringList vacia{QString(), QStringLiteral("  "), QString()};
        // The error flag is the exception among the outputs: it is set to false even when nothing
        // runs, while nativo keeps its 5 and ejecutado its "x".
        hayError = true;
        nativo = 5;
        ejecutado = QStringLiteral("x");
        GActualizarDatoScript(vacia, hayError, nativo, false, false, ejecutado, textoError, true);
        QVERIFY(!hayError);
        QCOMPARE(nativo, 5);
        QCOMPARE(ejecutado, QStringLiteral("x"));
    }

    // CHECK and foreign-key violations are both 547; tolerated, they still roll back and
    // show nothing.
    void loteIntegridad_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<bool>("ignoraIntegridad");
        // The date column of AUX_ERR has a CHECK that this text breaks, so the failing statement
        // aims at the very table where errors are recorded.
        const QString check = QStringLiteral("INSERT INTO AUX_ERR (fecha) VALUES ('no es fecha')");
        // Parent 99 does not exist, since T_PADRE is created empty.
        const QString fk = QStringLiteral("INSERT INTO T_HIJO (ID, PADRE) VALUES (1, 99)");
        QTest::newRow("check, tolerated") << check << true;
        QTest::newRow("foreign key, tolerated") << fk << true;
        QTest::newRow("foreign key, shown") << fk << false;
    }
    void loteIntegridad()
    {
        QFETCH(QString, sentencia);
        QFETCH(bool, ignoraIntegridad);
        BaseDePrueba base;
        QVERIFY(base.ok());
        QSqlQuery q(gDB().gCnn->baseQt());
        // The tables are created directly on the Qt connection, before the batch and outside its
        // transaction, so the rollback does not remove them.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T_PADRE (ID INTEGER PRIMARY KEY)")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T_HIJO (ID INTEGER, PADRE INTEGER REFERENCES T_PADRE (ID))")));
        platform::ScopedScript script;
        // A valid insert goes first, so the empty configuration table at the end proves that it
        // was undone.
        QStringList s{QString(), insertConfig(QStringLiteral("K1"), QStringLiteral("1")), sentencia};
        bool hayError = false;
        qint32 nativo = 0;
        QString ejecutado, textoError;
        GActualizarDatoScript(s, hayError, nativo, false, ignoraIntegridad, ejecutado, textoError, true);
        QVERIFY(hayError);
        QCOMPARE(nativo, 547);
        QCOMPARE(script->ofKind(QStringLiteral("message")).size(), ignoraIntegridad ? 0 : 1);
        // As with duplicates, the number prefix appears in the text only when the error is not
        // tolerated.
        QCOMPARE(textoError.startsWith(QLatin1String("547 : ")), !ignoraIntegridad);
        QVERIFY(filas(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION")).isEmpty());
        // In the CHECK row this also shows that the rejected insert left nothing: the single row
        // is the one the runner wrote about it.
        QCOMPARE(filas(QStringLiteral("SELECT Error FROM AUX_ERR")), QStringList{"547"});
    }

    // The link drops at the second of three inserts: the transaction went with it, so
    // nothing of the batch is committed and the batch reports the lost link.
    void loteConEnlacePerdido()
    {
        BaseDePrueba base;
        QVERIFY(base.ok());
        platform::ScopedScript script;
        ConexionDoble& d = PonerConexionDoble(gDB());
        // One statement is let through and the next one loses the link: K1 is inserted, K2 fails.
        // K1 must not survive, and K3 must not be run on the new link as if the transaction were
        // still open.
        d.correctasAntes = 1;
        d.fallarProximas = 1;
        QStringList s{QString(), insertConfig(QStringLiteral("K1"), QStringLiteral("1")),
                      insertConfig(QStringLiteral("K2"), QStringLiteral("2")),
                      insertConfig(QStringLiteral("K3"), QStringLiteral("3"))};
        bool hayError = false;
        qint32 nativo = 0;
        QString ejecutado, textoError;
        GActualizarDatoScript(s, hayError, nativo, false, false, ejecutado, textoError, true);
        QVERIFY(hayError);
        QCOMPARE(nativo, 11);
        QVERIFY(textoError.startsWith(QLatin1String("11 : ")));
        QCOMPARE(gDB().gCnn->nivelTransaccion(), 0);
        QVERIFY(filas(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION")).isEmpty());
        // the link is back for what follows: the error row is written
        QCOMPARE(filas(QStringLiteral("SELECT Error FROM AUX_ERR")), QStringList{"11"});
        const auto mensajes = script->ofKind(QStringLiteral("message"));
        // The lost link is reported once, by the batch; recovering the connection adds no dialog
        // of its own.
        QCOMPARE(mensajes.size(), 1);
        QCOMPARE(mensajes.at(0).text, textoError);
    }

    // A run-time error inside the batch goes to the error treatment: retry runs the
    // statement again, ignore goes on without it, abort leaves with nothing committed and
    // reports the failure.
    // No answer leaves a transaction open.
    void loteErrorDeEjecucion_data()
    {
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<QStringList>("grabadas");
        QTest::addColumn<qint32>("nativoEsperado");
        // In each row K1 passes and K2 throws once. Retry runs K2 again and saves all three,
        // ignore saves K1 and K3, and abort saves none.
        QTest::newRow("retry") << int(platform::vbRetry) << QStringList{"K1", "K2", "K3"} << 0;
        QTest::newRow("ignore") << int(platform::vbIgnore) << QStringList{"K1", "K3"} << 0;
        QTest::newRow("abort: reported as failed") << int(platform::vbAbort) << QStringList() << -1;
    }
    void loteErrorDeEjecucion()
    {
        QFETCH(int, respuesta);
        QFETCH(QStringList, grabadas);
        QFETCH(qint32, nativoEsperado);
        BaseDePrueba base;
        QVERIFY(base.ok());
        platform::ScopedScript script;
        script->push(respuesta);
        ConexionDoble& d = PonerConexionDoble(gDB());
        d.correctasAntes = 1;
        // Here the double throws instead of reporting a failed statement, which sends the batch to
        // the operator's dialog and not to the native error handling used in loteConEnlacePerdido.
        d.lanzarProximas = 1;
        QStringList s{QString(), insertConfig(QStringLiteral("K1"), QStringLiteral("1")),
                      insertConfig(QStringLiteral("K2"), QStringLiteral("2")),
                      insertConfig(QStringLiteral("K3"), QStringLiteral("3"))};
        bool hayError = false;
        // Retry and ignore expect 0, so the runner has to overwrite this starting value once the
        // batch is committed.
        qint32 nativo = -1;
        QString ejecutado, textoError;
        GActualizarDatoScript(s, hayError, nativo, false, false, ejecutado, textoError, true);
        QCOMPARE(nativo, nativoEsperado);
        // Leaving rolls everything back: the caller must see a failure.
        QCOMPARE(hayError, respuesta == platform::vbAbort);
        if (hayError)
            QVERIFY(textoError.contains(QLatin1String("falla del controlador")));
        const auto mensajes = script->ofKind(QStringLiteral("message"));
        // Just the treatment's dialog is shown. Although the call asks for the batch message, an
        // abort does not add a second one.
        QCOMPARE(mensajes.size(), 1);
        QVERIFY(mensajes.at(0).title.contains(QLatin1String(" - GActualizarDatoScript")));
        QVERIFY(mensajes.at(0).text.contains(QLatin1String("falla del controlador")));
        // No transaction left, by its count nor in the engine (which would refuse to begin)
        Conexion& cn = *gDB().gCnn;
        QCOMPARE(cn.nivelTransaccion(), 0);
        // Beginning a transaction is used as a probe, because the count alone could say 0 while
        // the engine still had one open. It is rolled back at once so that the queries below run
        // outside it.
        QVERIFY_THROWS_NO_EXCEPTION(cn.BeginTrans());
        cn.RollbackTrans();
        QCOMPARE(filas(QStringLiteral("SELECT CLAVE FROM TA_CONFIGURACION ORDER BY CLAVE")), grabadas);
        // Errors handled by the operator's answer leave no row in AUX_ERR, not even after an
        // abort, unlike the native errors of the other batch tests.
        QVERIFY(filas(QStringLiteral("SELECT Error FROM AUX_ERR")).isEmpty());
    }

    void loteSinConexion()
    {
        BaseDePrueba base;
        QVERIFY(base.ok());
        platform::ScopedScript script;
        // The insert text is built afterwards without trouble, since the builders do not need a
        // connection; only running the batch does.
        gDB().gCnn->Close();
        QStringList s{QString(), insertConfig(QStringLiteral("K1"), QStringLiteral("1"))};
        bool hayError = false;
        qint32 nativo = 0;
        QString ejecutado, textoError;
        GActualizarDatoScript(s, hayError, nativo, false, false, ejecutado, textoError, false);
        // The message is turned off in this call, so the flag is what tells the caller that
        // nothing was saved.
        QVERIFY(hayError);
        QCOMPARE(gDB().gCnn->nivelTransaccion(), 0);
    }

    void auditoria_data()
    {
        QTest::addColumn<bool>("alta");
        QTest::addColumn<bool>("modificacion");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("accion");
        // The flags are not exclusive, and the first that applies decides: error, then alta, then
        // modificacion. With none set, the action is a baja, "B".
        QTest::newRow("error wins") << true << true << true << "ER";
        QTest::newRow("alta over modificacion") << true << true << false << "A";
        QTest::newRow("modificacion") << false << true << false << "M";
        QTest::newRow("none: baja") << false << false << false << "B";
    }
    void auditoria()
    {
        QFETCH(bool, alta);
        QFETCH(bool, modificacion);
        QFETCH(bool, error);
        QFETCH(QString, accion);
        BaseDePrueba base;
        QVERIFY(base.ok());
        gUsuarioLogeado = QStringLiteral("ana");
        gParametroAdicional = QString();
        // The leading blanks must be gone in the stored ProcesoLote, which is expected as
        // "010203040506".
        gProcesoLote = QStringLiteral("  010203040506");
        // Leaves a pair in the shared list on purpose: the audit routine builds its row with the
        // same list, must not mix this pair in, and must leave the list empty.
        AgregaCampoValor(QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("@"), true);
        QString complemento;
        RegistraAccionComprobante(QStringLiteral("FC "), QStringLiteral("A-0001 "), complemento, alta, modificacion,
                                  true, QStringLiteral("Importa Comprobantes "), QStringLiteral(" 1101 "), error);
        // An empty complement is replaced by "0" in the caller's variable as well as in the row.
        QCOMPARE(complemento, QStringLiteral("0"));
        QVERIFY(gCamposValores.isEmpty());
        const QStringList r = filas(QStringLiteral(
            "SELECT TC, IdComprobante, IdComplemento, Tipo_accion, Usuario, SYSTEMUSER, Proceso, ProcesoLote, "
            "Cuenta, FECHAHORA FROM V_MV_CPTEACCIONES"));
        QCOMPARE(r.size(), 1);
        const QStringList c = r.at(0).split(QLatin1Char('|'));
        // The fields are treated differently: "FC " is trimmed and aligned to the right in four
        // places, the receipt number keeps its trailing blank, and the user text and account are
        // trimmed. Proceso is the application name, a blank and the additional parameter, so an
        // empty parameter leaves the blank at the end.
        QCOMPARE(c.mid(0, 9), (QStringList{"  FC", "A-0001 ", "0", accion, "ana", "Importa Comprobantes",
                                           QCoreApplication::applicationName() + " ", "010203040506", "1101"}));
        // The date is left out of the list above because it changes with each run; it only has to
        // be filled in.
        QVERIFY(!c.at(9).isEmpty());
    }

    void auditoriaCortes()
    {
        BaseDePrueba base;
        QVERIFY(base.ok());
        gParametroAdicional = QStringLiteral("PSYN_AUTO");
        // Thirty digits for a column that keeps 25, so the stored value is the first 25.
        gProcesoLote = QString(30, QLatin1Char('9'));
        // The text has 307 characters, 7 plus 300, and is cut to 255. The apostrophe must count as
        // one: cutting after it was doubled for the statement would store one character less.
        const QString texto = QStringLiteral("O'Hara ") + QString(300, QLatin1Char('t'));
        RegistraAccionComprobante(QString(), QString(), QStringLiteral("7"), false, true, false, texto,
                                  QStringLiteral("1234567890123456789"));
        const QStringList r = filas(QStringLiteral(
            "SELECT TC, IdComplemento, SYSTEMUSER, Proceso, ProcesoLote, Cuenta FROM V_MV_CPTEACCIONES"));
        QCOMPARE(r.size(), 1);
        const QStringList c = r.at(0).split(QLatin1Char('|'));
        // The document type is empty here, so the expected value is whatever the alignment
        // function gives for an empty code.
        QCOMPARE(c.at(0), LibFunciones::AlinearCodigo(QString()));
        QCOMPARE(c.at(1), QStringLiteral("7"));
        QCOMPARE(c.at(2), texto.left(255));
        QCOMPARE(c.at(3), QCoreApplication::applicationName() + QStringLiteral(" PSYN_AUTO"));
        QCOMPARE(c.at(4), QString(25, QLatin1Char('9')));
        // The account has 19 digits and the row keeps the first 15.
        QCOMPARE(c.at(5), QStringLiteral("123456789012345"));

        // Best effort: without a connection nothing is written and nothing is shown.
        platform::ScopedScript script;
        // Closed only after the stored row has been checked, because filas needs the connection
        // too.
        gDB().gCnn->Close();
        RegistraAccionComprobante(QStringLiteral("FC"), QStringLiteral("1"), QStringLiteral("0"), true, false, false,
                                  QString(), QString());
        QVERIFY(script->ofKind(QStringLiteral("message")).isEmpty());
    }
};

// Creates the application object before the tests run. The audit tests compare Proceso with its
// applicationName read at run time, so renaming the executable does not break them.
QTEST_MAIN(TstSentencias)
#include "tst_sentencias.moc"

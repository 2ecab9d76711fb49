// Fiscal period, account-code structure, next account code and the account, customer and
// supplier lookups, on the demo database.
#include "data/DB_Dll.h"
#include "masterdata/KT_ImportacionMaestros.h"
#include "masterdata/ModGlobal.h"
#include "masterdata/ast.h"
#include "platform/core/KtError.h"
#include "platform/sql/SqliteDialect.h"
#include "platform/ui/UserInteraction.h"
#include "startup/Globales.h"
#include "support/BaseDePrueba.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {
// The six digit counts (an empty text: no setting at all).
void estructura(const QStringList& v)
{
    // The order is that of the account levels: position i here is the count that comes back in
    // gDigitosCuenta[i + 1].
    static const char* const k[] = {"DIGITOS_CAPITULO", "DIGITOS_SUBCAPITULO", "DIGITOS_RUBRO",
                                    "DIGITOS_SUBRUBRO", "DIGITOS_CUENTA", "DIGITOS_SUBCUENTA"};
    // Each key is deleted before it is written, so a setting that came with the demo cannot
    // survive beside the new one or stand in for an empty text.
    for (int i = 0; i < 6; ++i) {
        Ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '%1'").arg(QLatin1String(k[i])));
        // QStringList::value gives an empty text past the end of the list, so a list shorter than
        // six simply leaves its last keys without a row.
        if (!v.value(i).isEmpty())
            Ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('%1', 'DATOS', '%2')")
                    .arg(QLatin1String(k[i]), v[i]));
    }
}
// Adds one account to the chart. An empty view is stored as NULL, not as an empty text, which
// makes an account that is neither customer nor supplier until something marks it.
void cuenta(const QString& codigo, const QString& vista, const QString& documento = QString())
{
    Ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TipoVista) VALUES ('%1', 'X', %2)")
            .arg(codigo, vista.isEmpty() ? QStringLiteral("NULL") : u'\'' + vista + u'\''));
    // The document number lives in a second table under the same code, and that row is written
    // only when a number is given.
    if (!documento.isEmpty())
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, NUMERO_DOCUMENTO) VALUES ('%1', '%2')").arg(codigo, documento));
}
}  // namespace

// The rows assume a database without the accounts other rows added. For example, "blancos
// alrededor del titulo" expects 112010003 although an earlier row inserts 112019999 under the same
// title. The customers' title set here is the one existeCliPro relies on when it looks for
// 112010009.
class TstCuentas : public PruebaSobreBaseDemo {
    Q_OBJECT
    void prepararBase() override { gTituloClientes = QStringLiteral("11201"); }

private slots:
    void periodoDeFecha_data()
    {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<int>("periodo");
        QTest::newRow("primer dia") << "01/01/2024" << 2024;
        QTest::newRow("ultimo dia") << "31/12/2024" << 2024;
        QTest::newRow("ultimo dia del anterior") << "31/12/2023" << 2023;
        QTest::newRow("ISO") << "2025-06-30" << 2025;
        // A real date that no fiscal period covers gives 1 and no error, so a caller has to tell 1
        // apart from a year.
        QTest::newRow("fuera de todo ejercicio") << "15/06/2019" << 1;
        // The demo covers the years its users' files carry: from 2020 to the next one.
        const int anio = QDate::currentDate().year();
        QTest::newRow("primero de la demo") << "01/01/2020" << 2020;
        QTest::newRow("2022") << "15/06/2022" << 2022;
        // The expected year comes from the clock, like the date itself, so the row keeps its
        // meaning as years pass. The demo therefore has to carry a period for the current year
        // whenever the test runs.
        QTest::newRow("este anio") << QStringLiteral("15/06/%1").arg(anio) << anio;
        QTest::newRow("ultimo dia del siguiente") << QStringLiteral("31/12/%1").arg(anio + 1) << anio + 1;
    }
    void periodoDeFecha()
    {
        QFETCH(QString, fecha);
        QFETCH(int, periodo);
        QCOMPARE(int(PeriodoDeFecha(fecha)), periodo);
    }
    // A text that is not a date at all throws, unlike the 2019 date above, which is valid and
    // gives 1.
    void periodoDeFechaNoFecha() { QVERIFY_THROWS_EXCEPTION(KtError, PeriodoDeFecha(QStringLiteral("31/02/x"))); }

    void estructuraDeCuentas_data()
    {
        // Both expected lists have seven entries. In d the seventh is the sum of the six counts.
        // In p each entry is the running sum up to that level, and the seventh repeats the total.
        QTest::addColumn<QStringList>("digitos");
        QTest::addColumn<QList<int>>("d");
        QTest::addColumn<QList<int>>("p");
        // Without settings the digits and positions all load as 0, and no error is raised.
        QTest::newRow("sin claves") << QStringList{"", "", "", "", "", ""} << QList<int>{0, 0, 0, 0, 0, 0, 0}
                                    << QList<int>{0, 0, 0, 0, 0, 0, 0};
        // 1+1+1+2+2+3 = 10 digits in all. The positions are the running sums 1, 2, 3, 5, 7 and 10,
        // then 10 again as the total.
        QTest::newRow("1 1 1 2 2 3") << QStringList{"1", "1", "1", "2", "2", "3"} << QList<int>{1, 1, 1, 2, 2, 3, 10}
                                     << QList<int>{1, 2, 3, 5, 7, 10, 10};
        // "2 digitos" is read as 2, the number at its start. A last level of 0 digits adds
        // nothing, so its position stays at 7, the same as the level before it.
        QTest::newRow("subcuenta 0, texto tras el numero")
            << QStringList{"1", "1", "1", "2 digitos", "2", "0"} << QList<int>{1, 1, 1, 2, 2, 0, 7}
            << QList<int>{1, 2, 3, 5, 7, 7, 7};
    }
    void estructuraDeCuentas()
    {
        QFETCH(QStringList, digitos);
        QFETCH(QList<int>, d);
        QFETCH(QList<int>, p);
        estructura(digitos);
        // The digits are loaded before the positions, because the positions expected are sums of
        // those digits.
        CargaDigitosCuenta();
        CargaPosicionesCuenta();
        // The globals are read from index 1 to 7, while the expected lists start at 0, hence the i
        // - 1.
        for (int i = 1; i <= 7; ++i) {
            QCOMPARE(int(gDigitosCuenta[i]), d[i - 1]);
            QCOMPARE(int(gPosicionesCuenta[i]), p[i - 1]);
        }
        // Only the first count is out of range here. The load has to throw for 40000 rather than
        // keep a cut-down number.
        estructura({"40000", "1", "1", "1", "1", "1"});
        QVERIFY_THROWS_EXCEPTION(KtError, CargaDigitosCuenta());
    }

    void ultimoClienteProveedor_data()
    {
        QTest::addColumn<QStringList>("digitos");
        QTest::addColumn<QStringList>("cuentas");  // code:view
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("esperado");
        // Nine digits in all: 1+1+1+2+4+0. A five-character title such as 11201 leaves W = 4
        // digits for the number that follows it.
        const QStringList L9{"1", "1", "1", "2", "4", "0"};
        // The demo's last customer is 112010002, so the number 0002 becomes 0003 behind the title.
        QTest::newRow("clientes de la demo") << L9 << QStringList{} << "11201" << "112010003";
        QTest::newRow("proveedores de la demo") << L9 << QStringList{} << "21101" << "211010003";
        // With no account under the title the numbering starts at 1, padded to four digits: 11299
        // and 0001.
        QTest::newRow("titulo sin cuentas") << L9 << QStringList{} << "11299" << "112990001";
        // Ten digits less the five of the title give W = 5. The number 00999 becomes 01000, so the
        // padding shrinks as the number grows and the length stays at ten.
        QTest::newRow("999 a 1000 con W=5") << QStringList{"1", "1", "1", "2", "5", "0"}
                                           << QStringList{"1120100999:CL"} << "11201" << "1120101000";
        // 9999 + 1 = 10000 no longer fits in four digits. The code grows to ten characters instead
        // of wrapping round to a number already used.
        QTest::newRow("W nueves: un digito mas") << L9 << QStringList{"112019999:CL"} << "11201" << "1120110000";
        // As text 1120110000 sorts before 112019999, so a plain maximum would find 9999 again and
        // hand out 1120110000 twice. The longer codes have to be counted as well, which gives
        // 10001 + 1 = 10002.
        QTest::newRow("pasado el ancho no se repite")
            << L9 << QStringList{"112019999:CL", "1120110000:CL", "1120110001:CL"} << "11201" << "1120110002";
        // Every account of the chart counts, whatever its side: no code one holds is drawn.
        QTest::newRow("titulo de clientes en otra caja, una cuenta de otro lado")
            << QStringList{"1", "1", "1", "2", "4", "0"} << QStringList{"ABC000005:CL", "ABC000009:PR"} << "abc"
            << "abc000010";
        // An empty title leaves all nine digits for the number. The whole code is then the number,
        // and the highest account of the chart plus one comes out as 511010002.
        QTest::newRow("titulo vacio: el plan entero, ancho completo") << L9 << QStringList{} << "" << "511010002";
        // The blanks are dropped before the title is measured and used. Counted in, they would
        // change W and end up in the code.
        QTest::newRow("blancos alrededor del titulo") << L9 << QStringList{} << " 11201 " << "112010003";
        // The title already fills the nine digits, so W is 0. The first number, 1, is appended as
        // it is and the code has ten characters.
        QTest::newRow("W=0: sin relleno") << L9 << QStringList{} << "112010002" << "1120100021";
        // Read as a pattern, 1_2 would also match 122010077 and continue from 010077. Taken
        // literally it has no accounts, so the six remaining digits start at 000001.
        QTest::newRow("comodines del titulo son literales") << L9 << QStringList{"122010077:PR", "1%2010077:PR"} << "1_2"
                                                           << "1_2000001";
    }
    void ultimoClienteProveedor()
    {
        QFETCH(QStringList, digitos);
        QFETCH(QStringList, cuentas);
        QFETCH(QString, titulo);
        QFETCH(QString, esperado);
        estructura(digitos);
        // The customers' title is stored as ABC while the call passes abc. The accounts have to be
        // found whatever the case, and the result keeps the case of the caller: abc000010, one
        // above ABC000009, which is a supplier.
        if (titulo == u"abc")
            Ejecutar(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'ABC' WHERE CLAVE = 'TITULOCLIENTES'"));
        // Each text is split at the colon, the code before it and the view after it.
        for (const QString& c : cuentas)
            cuenta(c.section(u':', 0, 0), c.section(u':', 1));
        // The script takes the place of the message windows for as long as it lives, so it is
        // created before the call. No message at all is expected here.
        platform::ScopedScript s;
        QCOMPARE(UltimoClienteProveedor(titulo), esperado);
        QCOMPARE(s->ofKind(QStringLiteral("message")).size(), 0);
    }

    void ultimoClienteProveedorSinNivel2()
    {
        // The second count is 0, so the account structure has no second level to work with.
        estructura({"1", "0", "1", "2", "4", "0"});
        platform::ScopedScript s;
        // The answers are used in the order they are pushed. Retry runs the calculation again,
        // which fails in the same way and asks a second time, and Abort then ends it. That makes
        // two messages and an empty code.
        s->push(int(platform::vbRetry));
        s->push(int(platform::vbAbort));
        QCOMPARE(UltimoClienteProveedor(QStringLiteral("11201")), QString());
        const auto shown = s->ofKind(QStringLiteral("message"));
        QCOMPARE(shown.size(), 2);
        // The message names the failing procedure, either in its title or in its text.
        QVERIFY(shown[0].title.contains(QStringLiteral("UltimoClienteProveedor"))
                || shown[0].text.contains(QStringLiteral("UltimoClienteProveedor")));
    }

    void existeCliPro()
    {
        // The padded text finds the account, but a hit by code does not rewrite the argument: it
        // keeps its two blanks, while the recordset holds the stored code without them.
        QString c = QStringLiteral("112010002  ");
        Recordset rs;
        QVERIFY(ExisteCliPro(QStringLiteral("vt_clientes"), c, &rs, true, 0));
        QCOMPARE(c, QStringLiteral("112010002  "));
        QCOMPARE(rs.texto(QStringLiteral("CODIGO")), QStringLiteral("112010002"));

        c = QStringLiteral("211010002");
        QVERIFY(!ExisteCliPro(QStringLiteral("VT_CLIENTES"), c));  // a supplier is no customer
        QVERIFY(ExisteCliPro(QStringLiteral("vt_proveedores"), c));
        // The branch table is one of the names accepted, so an unknown code there is a plain false
        // and not an error.
        c = QStringLiteral("999");
        QVERIFY(!ExisteCliPro(QStringLiteral("MA_CUENTASSUC"), c));

        // By optional code: the code becomes the account's.
        Ejecutar(QStringLiteral("UPDATE MA_CUENTAS SET CodigoOpcional = 'C-2' WHERE CODIGO = '112010002'"));
        // The argument works both ways. It goes in as the optional code C-2 and comes out as
        // 112010002, ready for use in later queries.
        c = QStringLiteral("C-2");
        QVERIFY(ExisteCliPro(QStringLiteral("vt_clientes"), c));
        QCOMPARE(c, QStringLiteral("112010002"));

        // Branch accounts only, and never by optional code.
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTASSUC (CODIGO, SUCURSAL) VALUES ('112010002', 1)"));
        // With a branch number the search is made among the accounts of that branch. The view
        // named no longer limits it: the customer 112010002 is found through vt_proveedores for
        // branch 1 and through neither view for a branch without a row.
        c = QStringLiteral("112010002");
        QVERIFY(ExisteCliPro(QStringLiteral("vt_proveedores"), c, nullptr, true, 1));
        QVERIFY(!ExisteCliPro(QStringLiteral("vt_clientes"), c, nullptr, true, 2));
        // The same optional code that was found above with branch 0 is not tried once a branch is
        // asked for.
        c = QStringLiteral("C-2");
        QVERIFY(!ExisteCliPro(QStringLiteral("vt_clientes"), c, nullptr, true, 1));

        // Under the customers' title, in the chart only: marked as a customer, then found.
        cuenta(QStringLiteral("112010009"), QString());
        // The account starts with 11201, the title set in prepararBase, and has no view yet, so
        // the customers' view does not contain it.
        c = QStringLiteral("112010009");
        QVERIFY(ExisteCliPro(QStringLiteral("VT_CLIENTES"), c));
        // The lookup writes: it has stored CL in the chart, and from then on the account belongs
        // to the customers' view.
        QVERIFY(gDB().DatosTabla(QStringLiteral("MA_CUENTAS"), c, QStringLiteral("TipoVista")).toString() == u"CL");
        // Three characters never reach that branch.
        cuenta(QStringLiteral("112"), QString());
        // The account exists in the chart, so false shows that a code this short is not marked as
        // a customer.
        c = QStringLiteral("112");
        QVERIFY(!ExisteCliPro(QStringLiteral("vt_clientes"), c));

        // A table name is never taken from outside the known ones.
        c = QStringLiteral("1");
        QVERIFY_THROWS_EXCEPTION(KtError, ExisteCliPro(QStringLiteral("MA_CUENTAS; DROP TABLE MA_CUENTAS"), c));
    }

    void buscaCodigoPorDocumento_data()
    {
        // The document is passed by reference and may come back changed, so each row also gives
        // the text expected after the call.
        QTest::addColumn<QString>("documento");
        QTest::addColumn<bool>("cliente");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("documentoDespues");
        QTest::newRow("CUIT tal cual") << "30711111118" << true << "112010002" << "30711111118";
        // A match on the number without dashes leaves the caller's text alone, dashes included.
        QTest::newRow("CUIT con guiones, guardado sin") << "30-71111111-8" << true << "112010002" << "30-71111111-8";
        // The plain number is also tried in its dashed form, which is how this supplier is stored.
        // The caller's text stays plain.
        QTest::newRow("guardado con guiones, recibido sin") << "30733333334" << false << "211010003" << "30733333334";
        // The points are taken out first and the number is then found in its form with bars. Here
        // the caller's text does change, to the bare digits.
        QTest::newRow("guardado con barras") << "30.73333333.4" << true << "112010003" << "30733333334";
        // The number belongs to a customer, so a search among the suppliers has to come back
        // empty.
        QTest::newRow("vista de proveedores") << "30711111118" << false << "" << "30711111118";
        // When nothing is found the caller is left with the cleaned number, without dashes or
        // blanks.
        QTest::newRow("en ninguna parte") << " 20-99999999-0 " << true << "" << "20999999990";
        // The text is cleaned to 123 and not found, even though account 112010004 holds "  1-2-3":
        // a number this short is not tried in the dashed or barred forms.
        QTest::newRow("corto: sin reescrituras") << "1-2.3" << true << "" << "123";
    }
    void buscaCodigoPorDocumento()
    {
        QFETCH(QString, documento);
        QFETCH(bool, cliente);
        QFETCH(QString, codigo);
        QFETCH(QString, documentoDespues);
        // Three ways of storing a number: with dashes, with bars, and a short one with blanks in
        // front. The rows above refer to these accounts.
        cuenta(QStringLiteral("211010003"), QStringLiteral("PR"), QStringLiteral("30-73333333-4"));
        cuenta(QStringLiteral("112010003"), QStringLiteral("CL"), QStringLiteral("30/73333333/4"));
        cuenta(QStringLiteral("112010004"), QStringLiteral("CL"), QStringLiteral("  1-2-3"));
        // The code is checked first because this is the call that may rewrite the document
        // compared next.
        QCOMPARE(BuscaCodigoPorDocumento(documento, cliente), codigo);
        QCOMPARE(documento, documentoDespues);
    }

    void existeCuenta()
    {
        Ejecutar(QStringLiteral("UPDATE MA_CUENTAS SET CodigoOpcional = 'CAJA' WHERE CODIGO = '111010001'"));
        // The flag is false on the way in, so the code is tried first. The hit rewrites the
        // argument without its trailing blanks and leaves the flag false.
        QString c = QStringLiteral("111010001  ");
        bool opcional = false;
        QVERIFY(ExisteCuenta(c, nullptr, true, opcional));
        QCOMPARE(c, QStringLiteral("111010001"));
        QVERIFY(!opcional);

        // Not an account code, so the search goes on to the optional codes, where caja matches
        // CAJA. The argument becomes the real code and the flag reports how it was found.
        c = QStringLiteral("caja");
        QVERIFY(ExisteCuenta(c, nullptr, true, opcional));
        QCOMPARE(c, QStringLiteral("111010001"));
        QVERIFY(opcional);

        // Searching by optional code first, found by code: the code stays as given.
        c = QStringLiteral("111010001  ");
        // A true flag reverses the order of the search. It stays true even though the hit came by
        // code, so after such a call it does not tell which way the account was found.
        opcional = true;
        QVERIFY(ExisteCuenta(c, nullptr, true, opcional));
        QCOMPARE(c, QStringLiteral("111010001  "));
        QVERIFY(opcional);

        // A miss leaves the argument exactly as the caller gave it.
        c = QStringLiteral("999999999");
        QVERIFY(!ExisteCuenta(c));
        QCOMPARE(c, QStringLiteral("999999999"));
    }

    // The per-record lookups run on indexes, not on a scan of the accounts.
    void usaIndices_data()
    {
        // The statements are written in SQL Server form and translated before they are planned, so
        // a change in the translator can break these rows as well as a missing index.
        QTest::addColumn<QString>("sentencia");
        // The comparison is on the trimmed column. A plain index on NUMERO_DOCUMENTO cannot serve
        // that; the index has to be on the trimmed expression itself.
        QTest::newRow("documento") << "SELECT TOP 1 * FROM VT_CLIENTES WITH (NOLOCK) WHERE LTRIM(RTRIM(NUMERO_DOCUMENTO)) = ?";
        QTest::newRow("codigo") << "SELECT * FROM VT_CLIENTES WITH (NOLOCK) WHERE CODIGO = ?";
        QTest::newRow("codigo opcional") << "SELECT * FROM MA_CUENTAS WITH (NOLOCK) WHERE CODIGOOPCIONAL = ?";
        // The two bounds on CODIGO give the index a range to search, whatever pattern is bound to
        // the LIKE.
        QTest::newRow("maximo bajo el titulo")
            << "SELECT MAX(CODIGO) AS CODIGO FROM VT_CLIENTES  with(nolock) WHERE CODIGO LIKE ? ESCAPE '!' AND "
               "CODIGO >= ? AND CODIGO < ?";
        QTest::newRow("periodo de una fecha")
            << "Select * from MV_EJERCICIOS  with(nolock)  where [FECHA DESDE] <= ? and [FECHA HASTA] >= ?";
    }
    void usaIndices()
    {
        QFETCH(QString, sentencia);
        const QString t = platform::sql::sqlite::translateStatement(sentencia).sql;
        QSqlQuery q(gDB().gCnn->baseQt());
        QVERIFY(q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + t));
        // Every placeholder needs a value or the statement does not execute. EXPLAIN QUERY PLAN
        // does not run the query, so any value will do.
        for (int i = 0; i < sentencia.count(u'?'); ++i)
            q.addBindValue(QStringLiteral("1"));
        QVERIFY(q.exec());
        // Column 3 of the plan is its readable text, one step per row. The steps are joined with
        // line breaks so that the pattern below can test the start of each.
        QString plan;
        while (q.next())
            plan += q.value(3).toString() + u'\n';
        // No table read from end to end.
        static const QRegularExpression recorrido(QStringLiteral("^SCAN (?!CONSTANT ROW)"),
                                                  QRegularExpression::MultilineOption);
        // A step that uses an index as a lookup begins with SEARCH. SCAN means a full pass, even
        // over an index, and only a constant row is let through. The statement and its plan are
        // printed on failure.
        QVERIFY2(!recorrido.match(plan).hasMatch(), qPrintable(t + u'\n' + plan));
    }
};

QTEST_GUILESS_MAIN(TstCuentas)
#include "tst_cuentas.moc"

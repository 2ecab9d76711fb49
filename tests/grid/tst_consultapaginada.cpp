// The grid's statements without a widget or a database: alias pairs, table text, WHERE,
// page texts of each dialect, order, search conditions and their bound values.
#include "grid/ConsultaPaginada.h"
#include "platform/sql/OracleDialect.h"

#include <QDate>
#include <QRegularExpression>
#include <QtTest>

using grid::ConsultaPaginada;
using grid::Movimiento;

namespace {
// Shared source of many tests: one condition, an order by the date column FECHA and two trailing
// blanks. The blanks and the "=7" without a space are copied exactly into the expected texts
// (armarOrden expects " ORDER BY FECHA  "), so editing this line changes results in most of the
// tests below.
const QString kFuente = QStringLiteral("SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =7 ORDER BY FECHA  ");
}

// Qt Test runs the private slots in declaration order, and a slot with a matching _data slot runs
// once per row of it. QFETCH finds a column by its name and type, so both must agree with
// addColumn. The tests share no object: each builds its own ConsultaPaginada, sets the fields the
// case needs and compares the generated text.
class TstConsultaPaginada : public QObject {
    Q_OBJECT
private slots:
    void equias_data();
    void equias();
    void aplicarAlias_data();
    void aplicarAlias();
    void tablaBase_data();
    void tablaBase();
    void armarWhere_data();
    void armarWhere();
    void paginaSqlServer_data();
    void paginaSqlServer();
    void paginaOracle();
    void paginaDeExpresiones_data();
    void paginaDeExpresiones();
    void textosPorDialecto_data();
    void textosPorDialecto();
    void paginaSqlite();
    void busquedaSqliteConAlias();
    void armarOrden();
    void condiciones_data();
    void condiciones();
    void conteoYPaginas();
};

// Each row checks two things from one source: the pairs the scan finds, in select-list order, and
// what one lookup through them gives. Columns without an alias yield no pair, so NOMBRE in the
// first row is missing from the expected list.
void TstConsultaPaginada::equias_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("pares");  // "expr=alias", in order
    QTest::addColumn<QString>("consulta");   // EquiCampo(consulta, false)
    QTest::addColumn<QString>("esperado");
    // The lookup is written with blanks inside the brackets on purpose: "[ Cod ]" must still meet
    // the stored alias [Cod] and give [CODIGO].
    QTest::newRow("alias simple") << "SELECT CODIGO as Cod, NOMBRE FROM MA_CUENTAS "
                                  << QStringList{"[CODIGO]=[Cod]"} << "[ Cod ]" << "[CODIGO]";
    // Names already in brackets are not bracketed a second time, and the blank inside [Nro Cpte]
    // does not cut the expression short.
    QTest::newRow("corchetes") << "SELECT [Nro Cpte] as [Numero], TC FROM T "
                               << QStringList{"[Nro Cpte]=[Numero]"} << "[Numero]" << "[Nro Cpte]";
    // A function is stored without its parentheses, so SUM(IMPORTE) becomes [SUMIMPORTE]. The
    // lookup asks for "[total]" while the alias is Total: letter case must not matter.
    QTest::newRow("funcion") << "SELECT SUM(IMPORTE) as Total FROM T GROUP BY TC "
                             << QStringList{"[SUMIMPORTE]=[Total]"} << "[total]" << "[SUMIMPORTE]";
    // With no alias in the source there are no pairs, and a name that has none comes back as it
    // was given.
    QTest::newRow("sin alias") << kFuente << QStringList{} << "[FECHA]" << "[FECHA]";
    // Blanks doubled around "as": the pair is taken once and the scan ends.
    QTest::newRow("as mal escrito") << "SELECT CODIGO  as  Cod, X as Y FROM T "
                                    << QStringList{"[CODIGO]=[Cod]", "[X]=[Y]"} << "[Y]" << "[X]";
}

void TstConsultaPaginada::equias()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, pares);
    QFETCH(QString, consulta);
    QFETCH(QString, esperado);
    ConsultaPaginada c;
    c.sql = sql;
    c.Equias();
    // The list ends with one blank pair after the real ones, hence the + 1: a source with two
    // aliases gives three entries, and one without aliases gives a single blank entry. Code that
    // walks TablaAlias must expect that last entry.
    QCOMPARE(c.TablaAlias.size(), pares.size() + 1);
    QVERIFY(c.TablaAlias.last().Expresion.isEmpty() && c.TablaAlias.last().Alias.isEmpty());
    for (int i = 0; i < pares.size(); ++i)
        QCOMPARE(c.TablaAlias[i].Expresion + u'=' + c.TablaAlias[i].Alias, pares[i]);
    QCOMPARE(c.EquiCampo(consulta, false), esperado);
    if (!pares.isEmpty()) {
        // Builds a two-item list from the first pair: for "[CODIGO]=[Cod]" it is "[Z]|[Cod]" and
        // must become "[Z]|[CODIGO] as [Cod]". The leading [Z] has no pair and shows that unknown
        // names and the "|" separator are left alone.
        QString lista = QStringLiteral("[Z]|") + pares.first().section(u'=', 1);
        c.AplicarAlias(lista);
        QCOMPARE(lista, QStringLiteral("[Z]|") + pares.first().section(u'=', 0, 0) + QStringLiteral(" as ")
                            + pares.first().section(u'=', 1));
    }
}

// Each item of a select list (as the page leaves it: "|" between items, also for the commas
// inside a conversion) is read on its own: a name the source gives becomes its expression
// once, inside a conversion only the name read changes, and the blanks stay.
void TstConsultaPaginada::aplicarAlias_data()
{
    QTest::addColumn<bool>("conBlancos");
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QString>("esperada");
    // The rows are produced twice, with aliasConBlancos off and on, and expect the same text both
    // times: the flag must not change the result for these lists. The suffix keeps the row names
    // apart in the test output.
    for (const bool b : {false, true}) {
        const QString g = b ? QStringLiteral(" alternate") : QString();
        // The source swaps two names (NOMBRE AS CUENTA, CUENTA AS NOMBRE). If a replaced item were
        // looked up again, [CUENTA] would turn into [NOMBRE] and then back into [CUENTA], so the
        // replacement must be done once per item.
        QTest::newRow(qPrintable(QStringLiteral("swapped names") + g))
            << b << "[id]| [CUENTA]| [NOMBRE]" << "[id]| [NOMBRE] as [CUENTA]| [CUENTA] as [NOMBRE]";
        // Inside the conversion the name read changes from [Emitido] to [FECHA], while the name
        // after AS stays, since it is what the column will be called. No second "as" is added,
        // because the item already has one.
        QTest::newRow(qPrintable(QStringLiteral("renamed date") + g))
            << b << " CONVERT(NVARCHAR|[Emitido]|103) AS [Emitido]| [id]"
            << " CONVERT(NVARCHAR|[FECHA]|103) AS [Emitido]| [id]";
        // Here the items are parted by a comma instead of "|". The name with an accent and a blank
        // must still be matched as a whole, and [id], which has no alias, follows unchanged.
        QTest::newRow(qPrintable(QStringLiteral("bracketed, blank and accent") + g))
            << b << "[N\u00famero Cpte], [id]" << "[NUMERO] as [N\u00famero Cpte], [id]";
        // IMPORTE has no alias in the source, so the whole item must come back letter for letter,
        // including the comma of "14,2" and the unbracketed id after it.
        QTest::newRow(qPrintable(QStringLiteral("amount conversion untouched") + g))
            << b << "CONVERT(Decimal(14,2)|[IMPORTE]) AS [IMPORTE]|id" << "CONVERT(Decimal(14,2)|[IMPORTE]) AS [IMPORTE]|id";
    }
}

void TstConsultaPaginada::aplicarAlias()
{
    QFETCH(bool, conBlancos);
    QFETCH(QString, lista);
    QFETCH(QString, esperada);
    ConsultaPaginada c;
    c.aliasConBlancos = conBlancos;
    c.sql = QStringLiteral("SELECT id, NOMBRE AS CUENTA, CUENTA AS NOMBRE, FECHA AS Emitido, NUMERO AS [N\u00famero Cpte] "
                           "FROM T ");
    c.Equias();
    // AplicarAlias both returns the new list and changes its argument in place. Callers may rely
    // on either, so both are compared.
    QCOMPARE(c.AplicarAlias(lista), esperada);
    QCOMPARE(lista, esperada);
}

// The table name ends at WHERE in one row and at ORDER BY in the other, and must come out without
// blanks around it.
void TstConsultaPaginada::tablaBase_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("tabla");
    QTest::newRow("where y order") << kFuente << "AUX_MV_CTROL_CPTE";
    QTest::newRow("sin where") << "SELECT * FROM MA_CUENTAS ORDER BY CODIGO " << "MA_CUENTAS";
}

void TstConsultaPaginada::tablaBase()
{
    QFETCH(QString, sql);
    QFETCH(QString, tabla);
    ConsultaPaginada c;
    c.sql = sql;
    c.TomarTablaBase();
    QCOMPARE(c.TablaBase, tabla);
}

void TstConsultaPaginada::armarWhere_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QString>("clausula");
    // The clause is cut before ORDER BY but keeps the blank in front of it, and without a search
    // the host's condition gets no parentheses.
    QTest::newRow("where y order") << kFuente << "" << "WHERE TRANSMISION =7 ";
    // The host's condition is kept whole ahead of the search.
    QTest::newRow("con busqueda") << kFuente << " [TC] = ?" << "WHERE (TRANSMISION =7) AND  [TC] = ?";
    // AND binds tighter than OR. Without the parentheses the clause would read as A =1 OR (B =2
    // AND [TC] = ?), and rows with A =1 would show up whatever was searched.
    QTest::newRow("con OR") << "SELECT * FROM T WHERE A =1 OR B =2 ORDER BY A " << " [TC] = ?"
                            << "WHERE (A =1 OR B =2) AND  [TC] = ?";
    // The source has no condition, so the search opens the clause itself. Both the added " where "
    // and the filter bring a blank, which gives the two blanks before [TC].
    QTest::newRow("sin where") << "SELECT * FROM T " << " [TC] = ?" << " where  [TC] = ?";
    QTest::newRow("nada") << "SELECT * FROM T " << "" << "";
}

void TstConsultaPaginada::armarWhere()
{
    QFETCH(QString, sql);
    QFETCH(QString, filtro);
    QFETCH(QString, clausula);
    ConsultaPaginada c;
    c.sql = sql;
    c.FiltroBusqueda = filtro;
    // ArmarWhere takes the host's condition out of sql, joins FiltroBusqueda to it and leaves the
    // result in ClausulaWhere, so both inputs must be set before the call.
    c.ArmarWhere();
    QCOMPARE(c.ClausulaWhere, clausula);
}

// Expected texts are compared whole, blanks included. The column valores is the number of bound
// values, which must follow the number of times the search is written into the statement.
void TstConsultaPaginada::paginaSqlServer_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("find");
    QTest::addColumn<bool>("busqueda");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("valores");
    const QString lista = QStringLiteral("SELECT  [id], CONVERT(Decimal(14,2),[IMPORTE]) AS [IMPORTE], CONVERT(NVARCHAR,[FECHA],103) AS [FECHA]");
    // Page 3 of 10 rows, no search. Inside, the order ends with the key so that ties
    // never repeat or skip rows; outside, the columns are named through the derived
    // table (a bare FECHA would be the date's text of the select list).
    QTest::newRow("ejemplo") << kFuente << 2 << false
                             << lista + QStringLiteral("  FROM (SELECT TOP 10 *  FROM AUX_MV_CTROL_CPTE WHERE id NOT IN (SELECT TOP 20 id "
                                                       "FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =7  ORDER BY FECHA ASC, id ASC )  and "
                                                       "(TRANSMISION =7) ORDER BY FECHA ASC, id ASC ) AS Paginacion  WHERE TRANSMISION =7  "
                                                       "ORDER BY Paginacion.[FECHA] ASC, Paginacion.[id] ASC ")
                             << 0;
    const QString filtro = QStringLiteral(" CONVERT(NVARCHAR(MAX), [TC]) LIKE ?");
    // The search appears three times: in the NOT IN selection of the rows to skip, in the TOP 10
    // that reads the page, and in the outer selection. That is why three values are expected. If
    // the first two differed, the rows skipped would be counted over another set than the one the
    // page is read from.
    const QString conBusqueda =
        lista + QStringLiteral("  FROM (SELECT TOP 10 *  FROM AUX_MV_CTROL_CPTE WHERE id NOT IN (SELECT TOP 20 id "
                               "FROM AUX_MV_CTROL_CPTE WHERE (TRANSMISION =7) AND ") + filtro
        + QStringLiteral(" ORDER BY FECHA ASC, id ASC )  and ") + filtro
        + QStringLiteral(" and (TRANSMISION =7) ORDER BY FECHA ASC, id ASC ) AS Paginacion  WHERE (TRANSMISION =7) AND ")
        + filtro + QStringLiteral(" ORDER BY Paginacion.[FECHA] ASC, Paginacion.[id] ASC ");
    QTest::newRow("find 2") << kFuente << 2 << true << conBusqueda << 3;
    // Searching the page after an all-pages search: the page's rows still carry that
    // search inside, as the outer selection does.
    QTest::newRow("find 1") << kFuente << 1 << true << conBusqueda << 3;
    // A join is handed back exactly as written and with no values: paging by "id NOT IN" needs one
    // base table.
    const QString join = QStringLiteral("SELECT A.* FROM A inner join B on A.X = B.X ");
    QTest::newRow("join") << join << 2 << false << join << 0;
    // A procedure call cannot be wrapped in a SELECT, so its text goes out unchanged too.
    const QString exec = QStringLiteral("exec SP_LISTA 7 ");
    QTest::newRow("exec") << exec << 2 << false << exec << 0;
}

void TstConsultaPaginada::paginaSqlServer()
{
    QFETCH(QString, sql);
    QFETCH(int, find);
    QFETCH(bool, busqueda);
    QFETCH(QString, texto);
    QFETCH(int, valores);
    ConsultaPaginada c(Dialecto::SqlServer);
    c.sql = sql;
    c.PrimaryKey = QStringLiteral("id");
    c.PageSize = 10;
    c.Find = qint16(find);
    c.Campos = QStringLiteral("[id], CONVERT(Decimal(14\u00e22),[IMPORTE]) AS [IMPORTE], CONVERT(NVARCHAR,[FECHA],103) AS [FECHA]");
    // An empty column name means that the user has not sorted: the source's own ORDER BY is used.
    c.ArmarOrden(QString());
    if (busqueda)
        c.AgregarCondicion(c.ArmarCondicion(QStringLiteral("FC"), QStringLiteral("TC"), 1, {QStringLiteral("TC")}));
    // For a source that is not paged and is not a procedure, ArmarPaginacion gives an empty text.
    // SentenciaPagina still has to return something to run, which the comparison of the whole text
    // below covers.
    if (c.SinPaginar())
        QCOMPARE(c.ArmarPaginacion(3), c.EsProcedimiento() ? c.ArmarPaginacion(3) : QString());
    const grid::Sentencia s = c.SentenciaPagina(3);
    QCOMPARE(s.texto, texto);
    QCOMPARE(s.valores.size(), valores);
    // Whatever the number of values, each is the search text between two %, bound as data and not
    // written into the statement.
    for (const QVariant& v : s.valores)
        QCOMPARE(v.toString(), QStringLiteral("%FC%"));
    // The same text on the next load (the list's separators come back).
    QCOMPARE(c.SentenciaPagina(3).texto, texto);
}

// Checks two stages together: SentenciaPagina writes the Oracle page with bracketed names and SQL
// Server conversions, then rewriteStatement turns brackets into double quotes and the conversions
// into TO_CHAR and CAST. A failure here can come from either stage.
void TstConsultaPaginada::paginaOracle()
{
    // The text Oracle receives, after the connection's rewrite: names the host gives in
    // lower case (the key "id") unquoted, so they meet the usual upper-case columns; the
    // search's and the amounts' conversions in Oracle's own words.
    ConsultaPaginada c(Dialecto::Oracle);
    c.sql = kFuente;
    c.PrimaryKey = QStringLiteral("id");
    c.PageSize = 10;
    c.Campos = QStringLiteral("[ID], [TC], CONVERT(Decimal(14,2), [IMPORTE]) as [IMPORTE]");
    c.ArmarOrden(QString());
    c.AgregarCondicion(c.ArmarCondicion(QStringLiteral("FC"), QStringLiteral("TC"), 1, {QStringLiteral("TC")}));
    // Page 3 of 10 gives the limits 30 (3 * 10) and 20 (2 * 10). Two levels are needed because
    // Oracle assigns ROWNUM as rows pass the condition: ROWNUM>20 alone would reject the first
    // row, and no row would ever reach 21. So ROWNUM is first kept as KT_FILA and filtered one
    // level out.
    const grid::Sentencia s = c.SentenciaPagina(3);
    const QString oracle = platform::sql::oracle::rewriteStatement(s.texto);
    // ROWNUM numbers the rows of the ordered source, outside its ORDER BY: rows 21..30.
    QCOMPARE(oracle, QStringLiteral("SELECT  \"ID\", \"TC\", CAST( \"IMPORTE\" AS NUMBER(14,2)) as \"IMPORTE\"  FROM (SELECT * FROM "
                                    "(SELECT KT_Q.*, ROWNUM AS KT_FILA FROM (SELECT * FROM AUX_MV_CTROL_CPTE WHERE (TRANSMISION =7) "
                                    "AND  TO_CHAR( \"TC\") LIKE ? ORDER BY FECHA ASC, id ASC ) KT_Q WHERE ROWNUM<=30) WHERE KT_FILA>20)  "
                                    "Paginacion  WHERE (TRANSMISION =7) AND  TO_CHAR( \"TC\") LIKE ? ORDER BY Paginacion.FECHA ASC, "
                                    "Paginacion.id ASC "));
    // Two values here against three on SQL Server: this page has no NOT IN selection, so the
    // search is written once in the ordered source and once outside.
    QCOMPARE(s.valores.size(), 2);
    // Sorting a column keeps the outer order unquoted too.
    c.OrdenSent = 2;
    // OrdenSent must be set before ArmarOrden, which reads it; 2 means descending. The key follows
    // the same direction, as the expected "Paginacion.id DESC" shows.
    c.ArmarOrden(QStringLiteral("TC"));
    const QString porTc = platform::sql::oracle::rewriteStatement(c.SentenciaPagina(1).texto);
    QVERIFY2(porTc.endsWith(QStringLiteral("ORDER BY Paginacion.TC DESC, Paginacion.id DESC ")), qPrintable(porTc));
    // Oracle matches quoted names by exact case, so "id" in quotes would not find a column kept as
    // ID. The unquoted form is folded to upper case and does.
    QVERIFY2(!porTc.contains(QStringLiteral("\"id\"")), qPrintable(porTc));
}

// Select items that are not bare columns, through the statements each server receives:
// the page reads the host's statement whole as its source and names outside it only the
// columns the source gives (an expression by its alias, a column without its table's
// alias). On Oracle no name goes out quoted in another case than the one Oracle keeps.
void TstConsultaPaginada::paginaDeExpresiones_data()
{
    QTest::addColumn<int>("dialecto");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("sonda");  // the probe's names as the server gives them
    QTest::addColumn<QString>("columna");    // searched and sorted
    QTest::addColumn<bool>("subconsulta");   // the source gives the key: paged from it whole
    QTest::addColumn<QStringList>("fuera");  // never outside the source
    // Both servers go through the same five cases. The expected names differ because Oracle
    // reports unquoted names in upper case, while SQL Server gives them as written.
    const std::pair<Dialecto, const char*> servidores[] = {{Dialecto::SqlServer, "sql server"}, {Dialecto::Oracle, "oracle"}};
    for (const auto& [d, n] : servidores) {
        const bool ora = d == Dialecto::Oracle;
        // Starts a row named after the case and the server, such as "funcion oracle", and returns
        // it so that the cells can be chained. The six cells must follow in the order of the
        // addColumn calls above, the dialect first.
        auto fila = [&](const char* caso) -> QTestData& { return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(caso), QLatin1String(n)))); };
        // Outside the source the column exists as Cliente. Neither the function, its '' argument
        // nor NOMBRE may be repeated there, because the derived table gives none of them.
        fila("funcion") << int(d)
                        << "SELECT id, ISNULL(NOMBRE,'') AS Cliente, IMPORTE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 61 ORDER BY id "
                        << (ora ? QStringList{"ID", "CLIENTE", "IMPORTE"} : QStringList{"id", "Cliente", "IMPORTE"})
                        << (ora ? "CLIENTE" : "Cliente") << true << QStringList{"ISNULL", "''", "NOMBRE"};
        // The alias c is valid inside the source and nowhere else, so a "c." outside it would be
        // an unknown name. TRANSMISION is not in the select list and cannot be used outside
        // either.
        fila("alias de tabla") << int(d)
                               << "SELECT c.id, c.NOMBRE, c.FECHA FROM AUX_MV_CTROL_CPTE c WHERE c.TRANSMISION = 61 ORDER BY c.FECHA "
                               << QStringList{ora ? "ID" : "id", "NOMBRE", "FECHA"} << "NOMBRE" << true
                               << QStringList{"c.", "TRANSMISION"};
        // The comma belongs to the alias, so it must not split the select item. "[Nombre Raz" is
        // what the name would look like with the comma lost. The brackets fix the letter case,
        // which is why Oracle gives this name the same way as SQL Server.
        fila("alias con coma") << int(d)
                               << QString::fromUtf8("SELECT id, NOMBRE AS [Nombre, Raz\u00f3n], TC FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 61 ORDER BY id ")
                               << QStringList{ora ? "ID" : "id", QString::fromUtf8("Nombre, Raz\u00f3n"), "TC"}
                               << QString::fromUtf8("Nombre, Raz\u00f3n") << true << QStringList{"NOMBRE", "[Nombre Raz"};
        // Lower-case keywords must be recognised as well, and this source ends without a blank.
        // The check for "nombre" outside the source is case sensitive.
        fila("minusculas") << int(d) << "select id, nombre as cliente, importe from aux_mv_ctrol_cpte where transmision = 61 order by fecha"
                           << (ora ? QStringList{"ID", "CLIENTE", "IMPORTE"} : QStringList{"id", "cliente", "importe"})
                           << (ora ? "CLIENTE" : "cliente") << true << QStringList{"nombre"};
        // The source does not give the key: its table is paged, with the names behind the
        // aliases (on Oracle as Oracle keeps them).
        fila("minusculas sin clave") << int(d) << "select nombre as cliente, importe from aux_mv_ctrol_cpte where transmision = 61"
                                     << (ora ? QStringList{"CLIENTE", "IMPORTE"} : QStringList{"cliente", "importe"})
                                     << (ora ? "CLIENTE" : "cliente") << false << QStringList{};
    }
}

void TstConsultaPaginada::paginaDeExpresiones()
{
    QFETCH(int, dialecto);
    QFETCH(QString, sql);
    QFETCH(QStringList, sonda);
    QFETCH(QString, columna);
    QFETCH(bool, subconsulta);
    QFETCH(QStringList, fuera);
    const bool ora = Dialecto(dialecto) == Dialecto::Oracle;
    ConsultaPaginada c{Dialecto(dialecto)};
    // Two of the rows end without a blank, so one is added here; the sources the other tests hand
    // over already end with one.
    c.sql = sql + QLatin1Char(' ');
    // The pairs must be read before the order and the search are built, since columna may be an
    // alias.
    c.Equias();
    c.PrimaryKey = QStringLiteral("id");
    c.PageSize = 10;
    QList<grid::CampoSonda> campos;
    // Stands in for the columns a server would report. FECHA gets type 135 and the others 200; in
    // paginaSqlite the column given 135 is the one listed through a conversion to text.
    for (const QString& n : sonda)
        campos << grid::CampoSonda{n, n == QLatin1String("FECHA") ? 135 : 200};
    c.CargarCampos(campos);
    c.OrdenSent = 2;
    c.ArmarOrden(columna);
    c.AgregarCondicion(c.ArmarCondicion(QStringLiteral("ab"), columna, int(sonda.indexOf(columna)) + 1, sonda));
    const grid::Sentencia s = c.SentenciaPagina(3);
    const grid::Sentencia n = c.SentenciaConteo();
    // Values are bound by position, so a text with more or fewer "?" than values could not run.
    // The count is checked apart because it writes the search a different number of times.
    QCOMPARE(s.valores.size(), int(s.texto.count(u'?')));
    QCOMPARE(n.valores.size(), int(n.texto.count(u'?')));
    // The source as it must appear inside the parentheses: without its ORDER BY and trailing
    // blanks. The rows write ORDER BY in both letter cases. The row that has none expects no
    // subquery and does not use this value.
    const QString fuente = c.sql.left(grid::idx(c.sql, QStringLiteral("order by"))).trimmed();
    // The page, the count and the export text must keep the same rules. SqlExportar is read after
    // SentenciaConteo, as in the other tests here.
    for (const QString& t : {s.texto, n.texto, c.SqlExportar}) {
        if (subconsulta) {
            QVERIFY2(t.contains(QLatin1Char('(') + fuente + QLatin1Char(')')), qPrintable(t));
            // Takes out every copy of the source, since a SQL Server page can hold it more than
            // once. What is left is the text written around it, where the names in fuera must not
            // appear.
            const QString afuera = QString(t).remove(fuente);
            for (const QString& f : fuera)
                QVERIFY2(!afuera.contains(f), qPrintable(t));
        }
        if (ora) {
            // Names the host wrote unquoted go out in Oracle's case.
            static const QRegularExpression citado(QStringLiteral("\"([^\"]*)\""));
            const QString oracle = platform::sql::oracle::rewriteStatement(t);
            if (!sql.contains(u'['))
                for (auto m = citado.globalMatch(oracle); m.hasNext();) {
                    const QString nombre = m.next().captured(1);
                    QVERIFY2(nombre == nombre.toUpper(), qPrintable(oracle));
                }
            // Oracle accepts no AS before the alias of a derived table, so the page must write ")
            // Paginacion".
            QVERIFY2(!oracle.contains(QStringLiteral(" AS Paginacion")), qPrintable(oracle));
        }
    }
    // Ordered by the column sorted, then the key, both by the names the source gives.
    if (subconsulta)
        QVERIFY2(s.texto.endsWith(QStringLiteral("ORDER BY Paginacion.[%1] DESC, Paginacion.[%2] DESC ").arg(columna, sonda.first())),
                 qPrintable(s.texto));
}

// What every dialect's page and count must say, whatever blanks surround it.
void TstConsultaPaginada::textosPorDialecto_data()
{
    // The rows hold fragments and not whole statements: those that must be in the page, those that
    // must not, and those that must be in the count. An empty list asks for no check.
    QTest::addColumn<int>("dialecto");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("orden");  // column sorted descending ("" the host's order)
    QTest::addColumn<bool>("busqueda");
    QTest::addColumn<QStringList>("enPagina");
    QTest::addColumn<QStringList>("noEnPagina");
    QTest::addColumn<QStringList>("enConteo");
    const int ss = int(Dialecto::SqlServer), ora = int(Dialecto::Oracle), lite = int(Dialecto::Sqlite);
    const QString conOr = QStringLiteral("SELECT * FROM T WHERE A =1 OR B =2 ORDER BY FECHA ");
    const QString like = QStringLiteral("CONVERT(NVARCHAR(MAX), [TC]) LIKE ?");
    // A host's OR never takes the search as its last term, in the count or the page: the
    // source is read whole and searched outside.
    const QStringList fuenteConOr{QStringLiteral("(SELECT * FROM T WHERE A =1 OR B =2)")};
    // One expectation serves both servers. The forbidden fragments are given with AND and with
    // "and" because contains is case sensitive and the builder writes both forms.
    for (const int d : {ss, ora})
        QTest::newRow(qPrintable(QStringLiteral("OR %1").arg(d)))
            << d << conOr << QString() << true << fuenteConOr + QStringList{QStringLiteral("Paginacion WHERE ( ") + like}
            << QStringList{QStringLiteral("B =2 AND"), QStringLiteral("B =2 and")}
            << fuenteConOr + QStringList{QStringLiteral("Conteo WHERE ( ") + like};
    // The same rule for SQLite, with a longer fragment: it also fixes that the source loses its
    // ORDER BY and that the search follows the derived table directly.
    QTest::newRow("OR sqlite") << lite << conOr << QString() << true
                               << QStringList{QStringLiteral("FROM (SELECT * FROM T WHERE A =1 OR B =2) AS Paginacion WHERE ( ") + like}
                               << QStringList{} << fuenteConOr + QStringList{QStringLiteral("Conteo WHERE ( ") + like};
    // The server pages keep the key as the last order column and order the outer
    // selection by the column, not by the date's text of the same name.
    QTest::newRow("fecha desc ss") << ss << kFuente << QStringLiteral("FECHA") << false
                                   << QStringList{QStringLiteral("AS Paginacion ORDER BY Paginacion.[FECHA] DESC, Paginacion.[id] DESC ) "
                                                                 "ORDER BY Paginacion.[FECHA] DESC, Paginacion.[id] DESC ")}
                                   << QStringList{QStringLiteral("ORDER BY [FECHA]")} << QStringList{};
    QTest::newRow("fecha desc oracle") << ora << kFuente << QStringLiteral("FECHA") << false
                                       << QStringList{QStringLiteral("ORDER BY Paginacion.[FECHA] DESC, Paginacion.[id] DESC ) KT_Q"),
                                                      QStringLiteral(") Paginacion ORDER BY Paginacion.[FECHA] DESC, Paginacion.[id] DESC ")}
                                       << QStringList{QStringLiteral("ORDER BY [FECHA]")} << QStringList{};
    // Sorted on the key itself: the key is not named twice (the server refuses that).
    QTest::newRow("por la clave") << ss << kFuente << QStringLiteral("id") << false
                                  << QStringList{QStringLiteral("ORDER BY Paginacion.[id] DESC ")}
                                  << QStringList{QStringLiteral("id DESC, id"), QStringLiteral("[id] DESC, Paginacion.[id]")}
                                  << QStringList{};
    // No order at all: the key still gives the pages one.
    QTest::newRow("sin orden") << ss << QStringLiteral("SELECT * FROM T WHERE A =1 ") << QString() << false
                               << QStringList{QStringLiteral("NOT IN (SELECT TOP 20 Paginacion.[id] FROM (SELECT * FROM T WHERE A =1) "
                                                             "AS Paginacion ORDER BY Paginacion.[id] ASC )"),
                                              QStringLiteral(") ORDER BY Paginacion.[id] ASC ")}
                               << QStringList{} << QStringList{};
}

void TstConsultaPaginada::textosPorDialecto()
{
    QFETCH(int, dialecto);
    QFETCH(QString, sql);
    QFETCH(QString, orden);
    QFETCH(bool, busqueda);
    QFETCH(QStringList, enPagina);
    QFETCH(QStringList, noEnPagina);
    QFETCH(QStringList, enConteo);
    ConsultaPaginada c{Dialecto(dialecto)};
    c.sql = sql;
    c.PrimaryKey = QStringLiteral("id");
    c.PageSize = 10;
    c.CargarCampos({{QStringLiteral("id"), 3}, {QStringLiteral("TC"), 200}, {QStringLiteral("FECHA"), 135}});
    // The direction is changed when the row names a column. With an empty name ArmarOrden keeps
    // the host's order and OrdenSent stays at its initial value.
    if (!orden.isEmpty())
        c.OrdenSent = 2;
    c.ArmarOrden(orden);
    if (busqueda)
        c.AgregarCondicion(c.ArmarCondicion(QStringLiteral("FC"), QStringLiteral("TC"), 2, {QStringLiteral("TC")}));
    const grid::Sentencia s = c.SentenciaPagina(3);
    for (const QString& t : enPagina)
        QVERIFY2(s.texto.contains(t), qPrintable(s.texto));
    for (const QString& t : noEnPagina)
        QVERIFY2(!s.texto.contains(t), qPrintable(s.texto));
    QCOMPARE(s.valores.size(), int(s.texto.count(u'?')));
    const grid::Sentencia n = c.SentenciaConteo();
    for (const QString& t : enConteo)
        QVERIFY2(n.texto.contains(t), qPrintable(n.texto));
    // The rows with a search all use the same OR source, so its text can be written out here. The
    // export must also read it whole, or the OR would take in the search.
    if (busqueda)
        QVERIFY2(c.SqlExportar.contains(QStringLiteral("FROM (SELECT * FROM T WHERE A =1 OR B =2)")), qPrintable(c.SqlExportar));
}

// One object goes through a sequence of page moves, and later steps depend on the keys and the
// order left by earlier ones, so the steps cannot be reordered. After a page is read its caller
// hands back the keys of the first and last row through RecordarClaves; next continues from the
// last, previous from the first.
void TstConsultaPaginada::paginaSqlite()
{
    ConsultaPaginada c(Dialecto::Sqlite);
    c.sql = kFuente;
    c.PrimaryKey = QStringLiteral("id");
    c.PageSize = 10;
    c.CargarCampos({{QStringLiteral("id"), 3}, {QStringLiteral("FECHA"), 135}, {QStringLiteral("MENSAJE"), 200}});
    c.ArmarOrden(QString());
    // 25 rows in pages of 10 leave 5 on page 3. The last move further down relies on these two
    // numbers for its LIMIT.
    c.TotalRegistros = 25;
    c.UltimaPagina = 3;
    // Two key columns are added after the visible ones. The list's [FECHA] is the date as shown
    // text, which does not sort by date, so the stored value is read apart as kt_clave0, and the
    // id as kt_clave1.
    const QString lista = QStringLiteral("SELECT [id], CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], [MENSAJE], "
                                         "CAST(Paginacion.[FECHA] AS TEXT) AS [kt_clave0], Paginacion.[id] AS [kt_clave1] FROM "
                                         "(SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =7) AS Paginacion");
    // A jump reads by offset; next and previous continue from the kept keys; last reads reversed.
    grid::Sentencia s = c.SentenciaPagina(2, Movimiento::Salto);
    // The offset is the number of rows before the page: (2 - 1) * 10 = 10.
    QCOMPARE(s.texto, lista + QStringLiteral(" ORDER BY Paginacion.[FECHA] ASC, Paginacion.[id] ASC LIMIT 10 OFFSET 10"));
    // Tells the reader how many columns at the end of each row are keys and not data to show: here
    // the date and the id.
    QCOMPARE(s.columnasClave, 2);
    c.RecordarClaves(2, {QStringLiteral("2024-01-11 00:00:00"), 11}, {QStringLiteral("2024-01-20 00:00:00"), 20});
    s = c.SentenciaPagina(3, Movimiento::Siguiente);
    // After a date come the rest of that date's rows and the later dates: each read by its
    // own index seek, one after the other.
    const QString abajo = QStringLiteral(" ORDER BY Paginacion.[FECHA] ASC, Paginacion.[id] ASC LIMIT 10");
    QCOMPARE(s.texto, QStringLiteral("SELECT * FROM (") + lista
                          + QStringLiteral(" WHERE Paginacion.[FECHA] = ? AND Paginacion.[id] > ?") + abajo
                          + QStringLiteral(") UNION ALL SELECT * FROM (") + lista + QStringLiteral(" WHERE Paginacion.[FECHA] > ?")
                          + abajo + QStringLiteral(") LIMIT 10"));
    // The date is bound twice, for the equality of the first part and the "later than" of the
    // second. The order of the values must follow the "?" from left to right.
    QCOMPARE(s.valores, (QVariantList{QStringLiteral("2024-01-20 00:00:00"), 20, QStringLiteral("2024-01-20 00:00:00")}));
    // Going back to page 1 binds nothing although the keys of page 2 are kept: the first page has
    // no boundary to start from.
    s = c.SentenciaPagina(1, Movimiento::Anterior);
    QVERIFY(!s.texto.contains(u'?'));
    c.RecordarClaves(3, {QStringLiteral("2024-01-21 00:00:00"), 21}, {QStringLiteral("2024-01-25 00:00:00"), 25});
    s = c.SentenciaPagina(2, Movimiento::Anterior);
    // Rows before a boundary are read in descending order so that LIMIT takes the nearest ones.
    // They arrive back to front, and invertida tells the reader to turn them round.
    QVERIFY(s.invertida);
    // Before a date come the rest of that date's rows, the earlier dates and the rows without
    // one (Nulls sort first).
    const QString arriba = QStringLiteral(" ORDER BY Paginacion.[FECHA] DESC, Paginacion.[id] DESC LIMIT 10");
    QCOMPARE(s.texto, QStringLiteral("SELECT * FROM (") + lista
                          + QStringLiteral(" WHERE Paginacion.[FECHA] = ? AND Paginacion.[id] < ?") + arriba
                          + QStringLiteral(") UNION ALL SELECT * FROM (") + lista + QStringLiteral(" WHERE Paginacion.[FECHA] < ?")
                          + arriba + QStringLiteral(") UNION ALL SELECT * FROM (") + lista
                          + QStringLiteral(" WHERE Paginacion.[FECHA] IS NULL") + arriba + QStringLiteral(") LIMIT 10"));
    // These are the keys of the first row of page 3, since the previous page ends just before it.
    // The part for rows without a date binds nothing.
    QCOMPARE(s.valores, (QVariantList{QStringLiteral("2024-01-21 00:00:00"), 21, QStringLiteral("2024-01-21 00:00:00")}));
    s = c.SentenciaPagina(3, Movimiento::Ultimo);
    QVERIFY(s.invertida);
    // The reversed read of the last page takes 25 - 2 * 10 = 5 rows. With LIMIT 10 it would also
    // bring five rows that belong to page 2.
    QVERIFY(s.texto.endsWith(QStringLiteral("ORDER BY Paginacion.[FECHA] DESC, Paginacion.[id] DESC LIMIT 5")));
    // A new order forgets the keys: the next page is read by offset.
    c.OrdenSent = 2;
    c.ArmarOrden(QStringLiteral("MENSAJE"));
    s = c.SentenciaPagina(2, Movimiento::Siguiente);
    QVERIFY(s.texto.endsWith(QStringLiteral("ORDER BY Paginacion.[MENSAJE] DESC, Paginacion.[id] DESC LIMIT 10 OFFSET 10")));
    // Descending, past a Null boundary only the Nulls of lower key remain; past a value,
    // the Nulls come last.
    c.SentenciaPagina(1, Movimiento::Salto);
    // The last row has no MENSAJE and id 10. An empty QVariant stands for Null, which cannot be
    // compared with "=" or "<", so the statement must say IS NULL instead of binding it.
    c.RecordarClaves(1, {QVariant(), 1}, {QVariant(), 10});
    s = c.SentenciaPagina(2, Movimiento::Siguiente);
    QVERIFY2(s.texto.contains(QStringLiteral(" WHERE Paginacion.[MENSAJE] IS NULL AND Paginacion.[id] < ? ORDER BY")), qPrintable(s.texto));
    QVERIFY(!s.texto.contains(QStringLiteral("UNION")));
    // Only the id is bound: the Null boundary became text in the statement.
    QCOMPARE(s.valores, QVariantList{10});
    c.RecordarClaves(2, {QStringLiteral("b"), 11}, {QStringLiteral("a"), 20});
    s = c.SentenciaPagina(3, Movimiento::Siguiente);
    QVERIFY2(s.texto.contains(QStringLiteral(" WHERE Paginacion.[MENSAJE] = ? AND Paginacion.[id] < ? ORDER BY")),
             qPrintable(s.texto));
    QVERIFY2(s.texto.contains(QStringLiteral(" WHERE Paginacion.[MENSAJE] < ? ORDER BY")), qPrintable(s.texto));
    QVERIFY2(s.texto.contains(QStringLiteral(" WHERE Paginacion.[MENSAJE] IS NULL ORDER BY")), qPrintable(s.texto));
    // The three cases are separate selections joined by UNION ALL. An OR between them would be one
    // condition over the whole order, which is what the index seeks avoid.
    QVERIFY(!s.texto.contains(QStringLiteral(" OR ")));
    // With two sort columns the order is spelt out term by term, Nulls placed.
    c.Order = 2;
    c.OrdenSent = 2;
    c.ArmarOrden(QStringLiteral("FECHA"));
    // The text is dropped; page 1 is asked for under the new order so that the keys recorded next,
    // now three per row, belong to it.
    c.SentenciaPagina(1, Movimiento::Salto);
    c.RecordarClaves(1, {QStringLiteral("b"), QVariant(), 1}, {QStringLiteral("a"), QStringLiteral("2024-01-20 00:00:00"), 10});
    s = c.SentenciaPagina(2, Movimiento::Siguiente);
    // Continues after MENSAJE "a", date 2024-01-20, id 10. A row follows if its MENSAJE is lower
    // or Null; or it is equal and its date is lower or Null; or both are equal and its id is below
    // 10. SQLite sorts Nulls lowest, so in a descending order they come after the values.
    QVERIFY2(s.texto.contains(QStringLiteral(" WHERE (((Paginacion.[MENSAJE] < ? OR Paginacion.[MENSAJE] IS NULL)) OR "
                                             "(Paginacion.[MENSAJE] = ? AND (Paginacion.[FECHA] < ? OR Paginacion.[FECHA] IS NULL)) OR "
                                             "(Paginacion.[MENSAJE] = ? AND Paginacion.[FECHA] = ? AND Paginacion.[id] < ?)) ORDER BY")),
             qPrintable(s.texto));
    // One value for the first term, two for the second and three for the third: 1 + 2 + 3 = 6.
    QCOMPARE(s.valores.size(), 6);
}

void TstConsultaPaginada::busquedaSqliteConAlias()
{
    // The embedded engine's page reads the source as a subquery: outside it an aliased
    // column exists only by its alias. So does the count.
    const QString fuente = QStringLiteral("SELECT id, NOMBRE AS Cliente FROM T WHERE X =1 ORDER BY id ");
    // The alias must be used both when all columns are searched and when Cliente is chosen by
    // name, since the two build their condition differently.
    for (const bool todos : {true, false}) {
        ConsultaPaginada c(Dialecto::Sqlite);
        c.sql = fuente;
        c.Equias();
        c.PrimaryKey = QStringLiteral("id");
        c.PageSize = 10;
        c.CargarCampos({{QStringLiteral("id"), 3}, {QStringLiteral("Cliente"), 200}});
        c.ArmarOrden(QString());
        c.AgregarCondicion(todos ? c.ArmarCondicion(QStringLiteral("ab"), QStringLiteral("Todos"), 0, {QStringLiteral("Cliente")})
                                 : c.ArmarCondicion(QStringLiteral("ab"), QStringLiteral("Cliente"), 1, {QStringLiteral("Cliente")}));
        const grid::Sentencia s = c.SentenciaPagina(2);
        const int i = s.texto.indexOf(QStringLiteral(" FROM (")), f = s.texto.indexOf(QStringLiteral(") AS Paginacion"));
        // Both marks must be found, in this order, before the text is cut: indexOf gives -1 when
        // there is no match, and left and mid would then return text that still holds the source.
        QVERIFY(i > 0 && f > i);
        const QString fuera = s.texto.left(i) + s.texto.mid(f);
        QVERIFY2(fuera.contains(QStringLiteral("CONVERT(NVARCHAR(MAX), [Cliente]) LIKE ?")), qPrintable(s.texto));
        QVERIFY2(!fuera.contains(QStringLiteral("NOMBRE")), qPrintable(s.texto));
        // The search is written once, outside the source, so a single value is bound, unlike the
        // server pages.
        QCOMPARE(s.valores, QVariantList{QStringLiteral("%ab%")});
        const grid::Sentencia n = c.SentenciaConteo();
        QVERIFY2(n.texto.contains(QStringLiteral("AS Conteo WHERE (")), qPrintable(n.texto));
        QVERIFY2(n.texto.contains(QStringLiteral("CONVERT(NVARCHAR(MAX), [Cliente]) LIKE ?")), qPrintable(n.texto));
    }
}

void TstConsultaPaginada::armarOrden()
{
    ConsultaPaginada c;
    c.sql = QStringLiteral("SELECT A, B FROM T ");
    // Order is the number of sort columns kept at once. With 2, a second column is added behind
    // the first instead of replacing it.
    c.Order = 2;
    struct Paso {
        const char* col;
        int sent;
        const char* orden;
    };
    // The steps build on each other: the same object keeps its OrderBy from one to the next.
    // Sorting again by a column already there takes it out and adds it at the end with its new
    // direction, and the fourth step shows that repeating this changes nothing.
    const Paso pasos[] = {
        {"A", 1, " Order by [A] Asc "},
        {"B", 1, " Order by [A] Asc , [B] Asc "},
        {"A", 2, " Order by  [B] Asc , [A] Desc "},  // A moves to the end; two blanks stay
        {"A", 2, " Order by  [B] Asc , [A] Desc "},
    };
    for (const Paso& p : pasos) {
        c.OrdenSent = qint16(p.sent);
        c.ArmarOrden(QString::fromLatin1(p.col));
        QCOMPARE(c.OrderBy, QString::fromLatin1(p.orden));
    }
    // A direction of 3 leaves the order as it was: B is neither moved nor given another direction.
    c.OrdenSent = 3;
    c.ArmarOrden(QStringLiteral("B"));
    QCOMPARE(c.OrderBy, QStringLiteral(" Order by  [B] Asc , [A] Desc "));
    // Back to a single sort column: B replaces the two terms kept before, and nothing of the old
    // order remains.
    c.Order = 1;
    c.OrdenSent = 2;
    c.ArmarOrden(QStringLiteral("B"));
    QCOMPARE(c.OrderBy, QStringLiteral(" Order by [B] Desc "));
    // Direction 0 drops the user's sorting. This source has no ORDER BY, so the order is empty.
    c.OrdenSent = 0;
    c.ArmarOrden(QStringLiteral("B"));
    QCOMPARE(c.OrderBy, QString());
    // With direction 0 and a source that has an order, the host's own text returns, with both
    // trailing blanks, and the column passed is ignored.
    c.sql = kFuente;
    c.ArmarOrden(QStringLiteral("B"));
    QCOMPARE(c.OrderBy, QStringLiteral(" ORDER BY FECHA  "));
}

// The column fechas lists the date columns as "|n|" counted from 0, while posicion counts from 1:
// FECHA is "|1|" and has position 2. Mixing the two would treat a neighbouring column as a date.
void TstConsultaPaginada::condiciones_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("posicion");
    QTest::addColumn<QStringList>("encabezados");
    QTest::addColumn<QString>("condicion");
    QTest::addColumn<QVariantList>("valores");
    QTest::addColumn<bool>("fechaInvalida");
    QTest::addColumn<QString>("fechas");
    const QStringList enc{QStringLiteral("id"), QStringLiteral("FECHA"), QStringLiteral("NOMBRE")};
    const QString like = QStringLiteral(" CONVERT(NVARCHAR(MAX), [%1]) LIKE ?");
    // The apostrophe is neither doubled nor removed: the text travels as a bound value and so
    // cannot end a string in the statement.
    QTest::newRow("apostrofe") << "D'Alessio" << "NOMBRE" << 3 << enc << like.arg(QStringLiteral("NOMBRE"))
                               << QVariantList{QStringLiteral("%D'Alessio%")} << false << "|1|";
    // The text is wrapped as typed, so its own % stays and "10%" is bound as "%10%%".
    QTest::newRow("porcentaje") << "10%" << "NOMBRE" << 3 << enc << like.arg(QStringLiteral("NOMBRE"))
                                << QVariantList{QStringLiteral("%10%%")} << false << "|1|";
    // "abc" is not a date, so FECHA drops out of the search over all columns. The two text columns
    // remain, joined by "or" within parentheses, so that a host condition added by AND covers
    // both.
    QTest::newRow("todos sin fecha") << "abc" << "Todos" << 0 << enc
                                     << QStringLiteral(" (") + like.arg(QStringLiteral("id")) + QStringLiteral(" or ")
                                            + like.arg(QStringLiteral("NOMBRE")) + QStringLiteral(") ")
                                     << QVariantList{QStringLiteral("%abc%"), QStringLiteral("%abc%")} << false << "|1|";
    // The text is read as day/month/year: 05/01/2024 is 5 January. The date column is compared
    // with a real QDate by "=", while id is still searched as text.
    QTest::newRow("todos con fecha") << "05/01/2024" << "Todos" << 0 << QStringList{QStringLiteral("id"), QStringLiteral("FECHA")}
                                     << QStringLiteral(" (") + like.arg(QStringLiteral("id")) + QStringLiteral(" or  [FECHA] = ?) ")
                                     << QVariantList{QStringLiteral("%05/01/2024%"), QDate(2024, 1, 5)} << false << "|1|";
    // All the columns are dates and the text is not one, so nothing is left to search. The result
    // is an empty condition without the invalid mark, which is kept for a date column chosen by
    // name.
    QTest::newRow("todos solo fechas") << "abc" << "Todos" << 0 << QStringList{QStringLiteral("x"), QStringLiteral("FECHA")}
                                       << QString() << QVariantList{} << false << "|0||1|";
    // 31 February matches the pattern of a date but does not exist. As the date column was chosen
    // by name, fechaInvalida is set, and the caller has to look at it: the empty condition alone
    // would mean no filter.
    QTest::newRow("fecha mala") << "31/02/2024" << "FECHA" << 2 << enc << QString() << QVariantList{} << true << "|1|";
    QTest::newRow("fecha") << "31/01/2024" << "FECHA" << 2 << enc << QStringLiteral(" [FECHA] = ?")
                           << QVariantList{QDate(2024, 1, 31)} << false << "|1|";
}

void TstConsultaPaginada::condiciones()
{
    QFETCH(QString, texto);
    QFETCH(QString, campo);
    QFETCH(int, posicion);
    QFETCH(QStringList, encabezados);
    QFETCH(QString, condicion);
    QFETCH(QVariantList, valores);
    QFETCH(bool, fechaInvalida);
    QFETCH(QString, fechas);
    ConsultaPaginada c;
    c.sql = kFuente;
    // The date positions are set directly here, without loading columns, so that each row can
    // decide which ones count as dates.
    c.ColumnasFecha = fechas;
    const grid::CondicionBusqueda r = c.ArmarCondicion(texto, campo, posicion, encabezados);
    QCOMPARE(r.condicion, condicion);
    QCOMPARE(r.valores, valores);
    QCOMPARE(r.fechaInvalida, fechaInvalida);
    // The text never enters the statement.
    QVERIFY(!r.condicion.contains(texto));
}

void TstConsultaPaginada::conteoYPaginas()
{
    ConsultaPaginada c;
    c.sql = kFuente;
    c.Campos = QStringLiteral("[id], [TC]");
    // The count wraps the source without its ORDER BY, which SQL Server does not accept in a
    // derived table without TOP and which cannot change a total. No key or page size is needed for
    // it.
    grid::Sentencia s = c.SentenciaConteo();
    QCOMPARE(s.texto, QStringLiteral("SELECT COUNT(*) AS KT_TOTAL FROM (SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =7) AS Conteo"));
    // With no search the export text is the host's statement itself, order and trailing blanks
    // included.
    QCOMPARE(c.SqlExportar, kFuente);
    c.AgregarCondicion(c.ArmarCondicion(QStringLiteral("x"), QStringLiteral("TC"), 2, {}));
    c.AgregarCondicion(c.ArmarCondicion(QStringLiteral("y"), QStringLiteral("TC"), 2, {}));
    s = c.SentenciaConteo();
    // Two searches narrow each other.
    QVERIFY(s.texto.contains(QStringLiteral("(SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =7) AS Conteo WHERE ( "
                                            "CONVERT(NVARCHAR(MAX), [TC]) LIKE ? and  CONVERT")));
    // The values keep the order in which the searches were added, the same order as their "?" in
    // the text.
    QCOMPARE(s.valores, (QVariantList{QStringLiteral("%x%"), QStringLiteral("%y%")}));
    // Once there is a search the export names the columns of Campos and reads the table under a
    // WHERE, instead of repeating the host's statement.
    QVERIFY(c.SqlExportar.startsWith(QStringLiteral("SELECT [id], [TC] FROM AUX_MV_CTROL_CPTE WHERE")));
    c.sql = QStringLiteral("exec SP 1 ");
    // The two searches added above are still in the object, yet a procedure call comes back
    // unchanged because no condition can be attached to it.
    QCOMPARE(c.SentenciaConteo().texto, c.sql);
    // Pages are rounded up: 25 rows in tens give two full pages and one of 5. Zero rows give zero
    // pages, so callers must not assume that a page 1 exists.
    QCOMPARE(ConsultaPaginada::Paginas(25, 10), 3);
    QCOMPARE(ConsultaPaginada::Paginas(0, 10), 0);
    QCOMPARE(ConsultaPaginada::Paginas(1000000, 5), 200000);
    // The total and the result are 64-bit: five thousand million pages do not fit in 32 bits, just
    // as the 200000 above does not fit in 16.
    QCOMPARE(ConsultaPaginada::Paginas(qint64(5000000000), 1), qint64(5000000000));
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TstConsultaPaginada)
#include "tst_consultapaginada.moc"

// The alternate paged grid on a real embedded database, offscreen: where its reading of the
// statement differs from the paged grid's, its page label, the fitting, the keys, the
// column chooser frame, the Excel key's workbook, the print preview and Escape.
#include "data/DB_Dll.h"
#include "grid/ColumnasUsuario.h"
#include "grid/QzDbGrid.h"
#include "forms_support/ModParametrosForm.h"
#include "grid_variant/QzDbGridA.h"
#include "grid_variant/VistaPrevia.h"
#include "platform/ui/UserInteraction.h"
#include "forms_support/WidgetInteraction.h"
#include "platform/util/LibSistema.h"
#include "support/BaseDePrueba.h"
#include "../grid/RecorridoDePaginas.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>

using grid::ConsultaPaginada;
using grid::QzDbGrid;
using grid_variant::QzDbGridA;

namespace {

// Seven and 101 share no factor, so rows 1 to 101 get 101 different dates, from 1 January to 10
// April 2024, and not in row order. Row 1 gets 8 January, row 10 gets day 70, which is 11 March,
// and row 101 wraps to day 0, 1 January. The sort and the date search below rely on both
// properties.
QDate FechaFila(int i)
{
    return QDate(2024, 1, 1).addDays((i * 7) % 101);
}

// The statement for one run of the fixture: run 1 has 101 rows, run 2 has 100, and run 3 has none
// and serves as the empty case. ID comes last, so the visible data columns start at grid column 1.
QString Sql(int transmision)
{
    return QStringLiteral("SELECT NUMERO, NOMBRE, FECHA, ID FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =%1 ").arg(transmision);
}

// The same rows as run 1, with one column renamed to a bracketed alias that holds a blank. The
// blank is what tells the two grids' alias lookups apart.
const QString kConAlias =
    QStringLiteral("SELECT NUMERO, NOMBRE AS [Nombre Cliente], FECHA, ID FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =1 ");

// With ID first, the column chooser tests can show that the key is found by what it is, not by
// being last, and that it moves to the end of a chosen list.
const QString kIdPrimero =
    QStringLiteral("SELECT ID, NUMERO, NOMBRE, FECHA FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =1 ");

// Reads a workbook back through a Python script that prints JSON, so the check does not depend on
// the code that wrote the file. If the script fails or prints something else, the parse gives an
// empty object and the callers' comparisons fail. The cells are keyed by address, a column letter
// and then a row number.
QJsonObject LeerLibro(const QString& archivo)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/tests/support/leer_xlsx.py"), archivo});
    p.waitForFinished(30000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Flattens the chooser's list into one string per item, "+" for ticked and "-" for not, in list
// order. One comparison then covers order, text and tick together.
QStringList Entradas(const QListWidget& l)
{
    QStringList r;
    for (int i = 0; i < l.count(); ++i)
        r << (l.item(i)->checkState() == Qt::Checked ? QStringLiteral("+") : QStringLiteral("-")) + l.item(i)->text();
    return r;
}

// Reads the header texts from row 0, starting at column 1, because column 0 is the grid's own mark
// column and holds no field.
QStringList Encabezados(const grid::MsFlexGrid& m)
{
    QStringList r;
    for (int c = 1; c < m.Cols(); ++c)
        r << m.TextMatrix(0, c);
    return r;
}

// The engine set up as the alternate grid sets it.
ConsultaPaginada ConsultaA()
{
    // The engine is copied out by value while the control is still alive. The copy keeps the
    // alternate settings after the control is destroyed on return, so the tests can drive it
    // without a widget.
    ConsultaPaginada c;
    QzDbGridA g;
    c = g.consulta();
    return c;
}

}  // namespace

// Each test builds its own control over the shared demo table, mostly through Cargar, and then
// drives it by direct handler calls or by real key and mouse events. Texts are read back through
// the grid's TextMatrix, where row 0 is the header and data starts at row 1. Tests that need a
// laid out viewport show the control first.
class TstQzDbGridA : public PruebaSobreBaseDemo {
    Q_OBJECT
protected:
    // The two counts sit on either side of a page boundary: with pages of 50, 101 rows leave one
    // row on a third page and 100 rows fill two pages exactly. Row 10 of run 1 is NUMERO 00000010,
    // IMPORTE 10, FECHA 11/03/2024, NOMBRE "Cliente 10". The placeholder %2 occurs twice and a
    // single arg fills both places.
    void prepararBase() override
    {
        // 101 rows of run 1, 100 of run 2.
        for (int t = 1; t <= 2; ++t)
            for (int i = 1; i <= (t == 1 ? 101 : 100); ++i)
                Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, FECHA, TRANSMISION, MENSAJE, NOMBRE) "
                                        "VALUES ('FC', '%1', %2, '%3', %4, 'OK', 'Cliente %2')")
                             .arg(i, 8, 10, QLatin1Char('0'))
                             .arg(i)
                             .arg(FechaFila(i).toString(QStringLiteral("dd/MM/yyyy")))
                             .arg(t));
    }

    // The statement and the page size must be set before the load, which counts the rows and shows
    // page 1. Without the size, a new control's 4000 rows per page would put the whole fixture on
    // one page. The control comes back hidden, so a test that needs real widths or focus calls
    // show itself.
    std::unique_ptr<QzDbGridA> Cargar(const QString& sql, qint64 tamano = 50)
    {
        auto g = std::make_unique<QzDbGridA>();
        g->resize(1000, 500);
        g->setSql(sql);
        g->setPageSize(tamano);
        g->LoadQzDBGrid();
        return g;
    }

    // Collects the dates as shown on the current page only, in grid order. A text that is not
    // dd/MM/yyyy becomes an invalid QDate and so breaks the comparisons instead of being skipped.
    static QList<QDate> Fechas(QzDbGridA& g)
    {
        QList<QDate> d;
        const int c = g.IndexColGrid(QStringLiteral("FECHA"));
        for (int r = 1; r < g.MsFlexGrid()->Rows(); ++r)
            d << QDate::fromString(g.MsFlexGrid()->TextMatrix(r, c), QStringLiteral("dd/MM/yyyy"));
        return d;
    }

private slots:
    // Every way through the pages shows every row once, in the order asked for.
    void recorridoCompleto_data()
    {
        // The sort cases come from a header under the paged grid's tests, which supplies the
        // column and direction that each case fetches.
        recorrido::Casos();
    }

    // Walks the pages forwards, backwards and through the page box, and each walk must give the
    // same list as the expected order. With pages of 5, mid(50) skips ten full pages, so the last
    // page must hold exactly the rows from the 51st on. A row lost or repeated at a page edge
    // shows up as a difference in the lists.
    void recorridoCompleto()
    {
        QFETCH(QString, columna);
        QFETCH(bool, desc);
        recorrido::Llenar();
        auto g = Cargar(recorrido::Sql(), 5);
        QCOMPARE(g->TotalRegistros(), recorrido::kFilas);
        const QStringList esperado = recorrido::Esperado(columna, desc);
        const recorrido::Vueltas v = recorrido::Recorrer(*g, columna, desc);
        QCOMPARE(v.adelante, esperado);
        QCOMPARE(v.atras, esperado);
        QCOMPARE(v.porCaja, esperado);
        QCOMPARE(v.ultima, esperado.mid(50));
    }

    // Through the statements each server receives, run by the double that translates them:
    // every page of a source that renames a text, an amount and a date column, gives one a
    // bracketed name with a blank and an accent and swaps two names, in the order of the
    // column behind the one sorted.
    void recorridoPorDialecto_data()
    {
        recorrido::CasosPorDialecto();
    }

    // The cases separate the column that is clicked, columna, from the column behind it, origen,
    // and the expected order is taken from the latter. The dialect is set after the rows are in
    // place and the expected list is made, but before the load, so the count, the first page and
    // the later pages all run under it.
    void recorridoPorDialecto()
    {
        QFETCH(int, dialecto);
        QFETCH(QString, columna);
        QFETCH(QString, origen);
        QFETCH(bool, desc);
        recorrido::Llenar();
        const QStringList esperado = recorrido::Esperado(origen, desc);
        recorrido::PonerDialecto(Dialecto(dialecto), base_->archivo());
        auto g = Cargar(recorrido::SqlRenombrada(), 5);
        QCOMPARE(g->TotalRegistros(), recorrido::kFilas);
        // One row is taken off for the header, which leaves exactly the 5 rows of a page and no
        // extra row under them.
        QCOMPARE(g->MsFlexGrid()->Rows() - 1, 5);
        const recorrido::Vueltas v = recorrido::Recorrer(*g, columna, desc);
        QCOMPARE(v.adelante, esperado);
        QCOMPARE(v.atras, esperado);
        QCOMPARE(v.porCaja, esperado);
        QCOMPARE(v.ultima, esperado.mid(50));
    }

    // A renamed column sorts through every page as the column behind it does.
    void recorridoConAlias_data()
    {
        recorrido::CasosConAlias();
    }

    // Here the grid sorts by the alias, while the expected list follows the source column. An
    // alias that was sorted as something else, or only within a page, would give a different
    // sequence.
    void recorridoConAlias()
    {
        QFETCH(QString, columna);
        QFETCH(QString, origen);
        QFETCH(bool, desc);
        recorrido::Llenar();
        auto g = Cargar(recorrido::SqlConAlias(), 5);
        QCOMPARE(g->TotalRegistros(), recorrido::kFilas);
        const QStringList esperado = recorrido::Esperado(origen, desc);
        const recorrido::Vueltas v = recorrido::Recorrer(*g, columna, desc);
        QCOMPARE(v.adelante, esperado);
        QCOMPARE(v.atras, esperado);
        QCOMPARE(v.porCaja, esperado);
        QCOMPARE(v.ultima, esperado.mid(50));
    }

    // The control's own captions and tooltips on the engine's keys.
    void leyendas()
    {
        QzDbGridA g;
        // findChild matches object names exactly, upper and lower case included, so the mixed case
        // of "ViSTAPREVIA" matters. The QVERIFY that follows stops the test before a missing
        // button could be dereferenced.
        auto boton = [&](const char* clave) { return g.findChild<QToolButton*>(QString::fromLatin1(clave)); };
        QVERIFY(boton("ACTUALIZAR") && boton("AJUSTACOL") && boton("Excel") && boton("ViSTAPREVIA"));
        QCOMPARE(boton("ACTUALIZAR")->text(), QStringLiteral("F9-Act"));
        QCOMPARE(boton("ACTUALIZAR")->toolTip(), QStringLiteral("Actualizar [F9]"));
        QCOMPARE(boton("AJUSTACOL")->text(), QStringLiteral("Col"));
        QCOMPARE(boton("AJUSTACOL")->toolTip(), QStringLiteral("Ajustar Columnas"));
        QCOMPARE(boton("Excel")->toolTip(), QStringLiteral("Exportar a Excel"));
        QCOMPARE(g.cboRegistros()->toolTip(), QStringLiteral("Registros por pagina"));
    }

    // Amounts of a thousand million and more: whole on the page, in the totals and in the
    // workbook of the Excel key.
    void importesGrandes()
    {
        // These two rows go into run 9, which the fixture leaves empty, so the totals depend on
        // them alone. The ORDER BY ID in the statement fixes which one is grid row 1.
        Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, TRANSMISION) VALUES ('FC', '0001', 1234567890.12, 9)"));
        Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, TRANSMISION) VALUES ('FC', '0002', -1500000000, 9)"));
        auto g = std::make_unique<QzDbGridA>();
        g->resize(1000, 500);
        g->setSql(QStringLiteral("SELECT NUMERO, IMPORTE, ID FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =9 ORDER BY ID "));
        g->setPageSize(50);
        // The field to add up must be named before the load, which appends the sums as one more
        // row. Here that is row 3, after two data rows: 1234567890.12 - 1500000000 =
        // -265432109.88.
        g->pCamposTotalizar = QStringLiteral("IMPORTE");
        g->LoadQzDBGrid();
        const grid::MsFlexGrid& m = *g->MsFlexGrid();
        const int ci = g->IndexColGrid(QStringLiteral("IMPORTE"));
        // The texts are padded on the left, hence the trimmed. The first amount takes 16
        // characters, more than the usual 15 places, so it shows that a long amount is not cut to
        // fit.
        QCOMPARE(m.TextMatrix(1, ci).trimmed(), QStringLiteral("1.234.567.890,12"));
        QCOMPARE(m.TextMatrix(2, ci).trimmed(), QStringLiteral("-1.500.000.000,00"));
        QCOMPARE(m.TextMatrix(3, ci).trimmed(), QStringLiteral("-265.432.109,88"));
        QCOMPARE(m.TextMatrix(3, ci).size(), 15);  // a short amount keeps its 15 places
        platform::ScopedScript guion;
        QTemporaryDir destino;
        // The answer for the file name has to be queued before the key is pressed, because the
        // export asks for it while the click is being handled.
        guion->push(destino.filePath(QStringLiteral("importes.xlsx")));
        g->Toolbar1_ButtonClick(QStringLiteral("Excel"));
        const auto abiertos = guion->ofKind(QStringLiteral("open"));
        QCOMPARE(abiertos.size(), 1);
        const QJsonObject celdas = LeerLibro(abiertos.first().text).value(QStringLiteral("cells")).toObject();
        // The path comes from the recorded "open" request, that is, the file the export actually
        // handed over. It is removed once its cells have been read.
        QFile::remove(abiertos.first().text);
        QList<double> numeros;
        QStringList codigos;
        for (auto it = celdas.begin(); it != celdas.end(); ++it) {
            const QJsonValue v = it.value().toObject().value(QStringLiteral("value"));
            // A cell that JSON carries as a number was stored as a number in the workbook. An
            // amount exported as formatted text would land in neither list and fail the checks
            // below, and a code turned into a number would lose its zeros and be missing from
            // codigos.
            if (v.isDouble())
                numeros << v.toDouble();
            else if (v.toString().startsWith(QStringLiteral("000")))
                codigos << v.toString();
        }
        QVERIFY2(numeros.contains(1234567890.12), qPrintable(QJsonDocument(celdas).toJson()));
        QVERIFY(numeros.contains(-1500000000.0));
        // The codes stay texts.
        codigos.sort();
        QCOMPARE(codigos, (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
    }

    // Drives the engine without a database by handing it a probe, a list of field names with their
    // type codes. It covers the three lists built from the probe, the table name and the alias
    // lookup, and then runs the same input through a default engine to pin where the two readings
    // part.
    void listasDeCampos()
    {
        ConsultaPaginada c = ConsultaA();
        c.sql = QStringLiteral("SELECT CODIGO, FECHA, IMPORTE, NOTAS, ID FROM CLIENTES C WHERE ACTIVO = 1 ");
        // Under the alternate settings the base table is the bare name. The default engine,
        // further down, keeps the alias with it and gives "CLIENTES C".
        c.TomarTablaBase();
        QCOMPARE(c.TablaBase, QStringLiteral("CLIENTES"));
        const QList<grid::CampoSonda> sonda{{QStringLiteral("CODIGO"), 202}, {QStringLiteral("FECHA"), 135},
                                            {QStringLiteral("IMPORTE"), 131}, {QStringLiteral("NOTAS"), 203},
                                            {QStringLiteral("ID"), 3}};
        // One call fills Campos, the select list, and CamposDisponibles, the plain names, and
        // returns the searchable names. NOTAS, the field with type 203, is left out of all three.
        // FECHA is converted to text and renamed FECHA_ in the select list, but keeps its own name
        // in the other two.
        const QStringList busqueda = c.CargarCampos(sonda);
        QCOMPARE(c.Campos, QStringLiteral("[CODIGO], CONVERT(NVARCHAR,[FECHA],103) AS [FECHA_], [IMPORTE], [ID]"));
        QCOMPARE(c.CamposDisponibles, QStringLiteral("[CODIGO],[FECHA], [IMPORTE], [ID]"));
        QCOMPARE(busqueda, QStringList({QStringLiteral("CODIGO"), QStringLiteral("FECHA"), QStringLiteral("IMPORTE"),
                                        QStringLiteral("ID")}));
        // Order and search name the table's column, not the date header.
        QCOMPARE(c.SinSufijoFecha(QStringLiteral("FECHA_")), QStringLiteral("FECHA"));
        // The underscore goes only when it is the suffix added to a date field. CODIGO is no date
        // in the probe, so CODIGO_ is taken as a name in its own right and comes back unchanged.
        QCOMPARE(c.SinSufijoFecha(QStringLiteral("CODIGO_")), QStringLiteral("CODIGO_"));
        // The paged grid's reading stays as it was.
        ConsultaPaginada b;
        // The text is copied now because c.sql is replaced further down. This engine has the
        // default settings: it aliases the date with its own name, without a suffix, and casts the
        // amount to decimal, which the alternate reading does not.
        b.sql = c.sql;
        b.TomarTablaBase();
        QCOMPARE(b.TablaBase, QStringLiteral("CLIENTES C"));
        b.CargarCampos(sonda);
        QVERIFY(b.Campos.contains(QStringLiteral("AS [FECHA]")));
        QVERIFY(b.Campos.contains(QStringLiteral("CONVERT(decimal"), Qt::CaseInsensitive));
        QVERIFY(!c.Campos.contains(QStringLiteral("decimal"), Qt::CaseInsensitive));
        // Expressions are looked up with their blanks.
        c.sql = QStringLiteral("SELECT C.CODIGO as Codigo, C.NOMBRE AS [Nombre Cliente] FROM CLIENTES C ");
        // The alias pairs are read from the statement by this call, so it has to follow the change
        // of sql and come before the lookups. With true, EquiCampo goes from expression to alias,
        // ignoring case; with false, from alias to expression. A name that is not found is
        // returned as it was given, as "[ C.CODIGO]" shows.
        c.Equias();
        QCOMPARE(c.EquiCampo(QStringLiteral("[c.codigo]"), true), QStringLiteral("[Codigo]"));
        QCOMPARE(c.EquiCampo(QStringLiteral("[ C.CODIGO]"), true), QStringLiteral("[ C.CODIGO]"));
        QCOMPARE(c.EquiCampo(QStringLiteral("[Nombre Cliente]"), false), QStringLiteral("[C.NOMBRE]"));
    }

    // Blanks are significant in this control's lookup, so "[NombreCliente]" finds nothing and
    // returns itself. The paged grid at the end, loaded with the same statement, does match that
    // form to NOMBRE. Changing how blanks are treated in shared code would break one half or the
    // other.
    void aliasConBlancos()
    {
        auto g = Cargar(kConAlias);
        QCOMPARE(g->EquiCampo(QStringLiteral("[Nombre Cliente]"), false), QStringLiteral("[NOMBRE]"));
        QCOMPARE(g->EquiCampo(QStringLiteral("[NombreCliente]"), false), QStringLiteral("[NombreCliente]"));
        QCOMPARE(g->EquiCampo(QStringLiteral("[nombre]"), true), QStringLiteral("[Nombre Cliente]"));
        QCOMPARE(g->EquiCampo(QStringLiteral("[ NOMBRE]"), true), QStringLiteral("[ NOMBRE]"));
        QzDbGrid b;
        b.resize(1000, 500);
        b.setSql(kConAlias);
        b.LoadQzDBGrid();
        QCOMPARE(b.EquiCampo(QStringLiteral("[NombreCliente]"), false), QStringLiteral("[NOMBRE]"));
    }

    // Pages of 50: 101 rows give 50 + 50 + 1, so three pages with one row on the last. 100 rows
    // give exactly two, with no empty third page. No rows still count as one page, so the label
    // reads "1 de 1" and not "1 de 0".
    void paginas_data()
    {
        QTest::addColumn<int>("transmision");
        QTest::addColumn<qint64>("paginas");
        QTest::addColumn<int>("filasUltima");
        QTest::newRow("101") << 1 << qint64(3) << 1;
        QTest::newRow("100") << 2 << qint64(2) << 50;
        QTest::newRow("0") << 3 << qint64(1) << 0;
    }
    // Checks the label on the first page and again after the jump to the last. On the last page
    // the grid has filasUltima + 1 rows because of the header. For an empty result only the record
    // count is checked, not how many rows the grid draws.
    void paginas()
    {
        QFETCH(int, transmision);
        QFETCH(qint64, paginas);
        QFETCH(int, filasUltima);
        auto g = Cargar(Sql(transmision));
        QCOMPARE(g->UltimaPagina(), paginas);
        QCOMPARE(g->textoPaginas(), QzDbGridA::EtiquetaPagina() + QStringLiteral("1 de ") + QString::number(paginas));
        g->cmdUltimo_Click();
        QCOMPARE(g->textoPaginas(), QzDbGridA::EtiquetaPagina() + QString::number(paginas) + QStringLiteral(" de ")
                                        + QString::number(paginas));
        if (filasUltima > 0)
            QCOMPARE(g->MsFlexGrid()->Rows(), filasUltima + 1);
        else
            QCOMPARE(g->TotalRegistros(), 0);
    }

    // The select list aliases the date with a trailing "_", and this test follows that alias
    // through the header, the order and the search. In all three places the table's own name FECHA
    // has to appear.
    void ordenYBusquedaPorFecha()
    {
        auto g = Cargar(Sql(1));
        // The header is the column's name: the alias's "_" stays in the statement.
        const int c = g->IndexColGrid(QStringLiteral("FECHA"));
        QVERIFY(c > 0 && c < g->MsFlexGrid()->Cols());
        for (int k = 1; k < g->MsFlexGrid()->Cols(); ++k)
            QVERIFY(!g->MsFlexGrid()->TextMatrix(0, k).endsWith(u'_'));
        // The sort buttons act on the column of the current cell, so the cell is placed in FECHA
        // before the handler is called.
        g->MsFlexGrid()->setRow(1);
        g->MsFlexGrid()->setCol(c);
        g->ImgOrdenAsc_Click();
        QVERIFY2(g->OrderBy().contains(QStringLiteral("[FECHA] Asc")), qPrintable(g->OrderBy()));
        // 1 January belongs to row 101, which lies on the third page in insertion order, so
        // finding it first proves that the whole result was sorted and not just the page. Sorting
        // by the displayed text would put 01/02/2024 ahead of 02/01/2024 and fail is_sorted.
        QList<QDate> d = Fechas(*g);
        QCOMPARE(d.size(), 50);
        QCOMPARE(d.first(), QDate(2024, 1, 1));
        QVERIFY(std::is_sorted(d.begin(), d.end()));
        // "Todos" with a date: the date column is searched by its own name.
        const QString dia = FechaFila(10).toString(QStringLiteral("dd/MM/yyyy"));
        // Entry 0 of the field list searches every field. The date of row 10, 11/03/2024, occurs
        // once in run 1, so exactly one record must remain, and the value travels as a parameter,
        // the "?", not inside the text of the filter.
        g->cboFiltroCampo()->setCurrentIndex(0);
        g->txtBuscar()->setText(dia);
        g->BuscarEnGrilla();
        QVERIFY2(g->FiltroBusqueda().contains(QStringLiteral("[FECHA] = ?")), qPrintable(g->FiltroBusqueda()));
        QVERIFY(!g->FiltroBusqueda().contains(QStringLiteral("FECHA_")));
        QCOMPARE(g->TotalRegistros(), 1);
        QCOMPARE(Fechas(*g), QList<QDate>{FechaFila(10)});
    }

    // Each width grows by the free share of the total: 8000 in 10000 leaves 20 % free, so 8000 *
    // 1.2 = 9600. In the second case 5000 leaves 50 %, so 500 becomes 750 and 2000 becomes 3000. A
    // hidden column stays 0, and widths that already exceed the total, 11000 in 10000, are left
    // alone.
    void anchos_data()
    {
        QTest::addColumn<QList<int>>("anchos");
        QTest::addColumn<double>("ancho");
        QTest::addColumn<QList<int>>("esperados");
        QTest::newRow("8000 en 10000") << QList<int>{8000} << 10000.0 << QList<int>{9600};
        QTest::newRow("ocultas quedan") << QList<int>{500, 0, 2000, 2500} << 10000.0 << QList<int>{750, 0, 3000, 3750};
        QTest::newRow("ya llena") << QList<int>{6000, 5000} << 10000.0 << QList<int>{6000, 5000};
        QTest::newRow("todas ocultas") << QList<int>{0, 0} << 10000.0 << QList<int>{0, 0};
    }
    void anchos()
    {
        QFETCH(QList<int>, anchos);
        QFETCH(double, ancho);
        QFETCH(QList<int>, esperados);
        QCOMPARE(QzDbGridA::AnchosEstirados(anchos, ancho), esperados);
    }

    // The fitting works from the viewport's real width, so the control has to be on screen before
    // it is called. Afterwards the key column must have width 0 while column 0 stays visible.
    void ajusteOcultaIdYEstira()
    {
        auto g = Cargar(Sql(1));
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        grid::MsFlexGrid& m = *g->MsFlexGrid();
        m.setColWidth(1, 3000);
        // The width is read back instead of assuming 3000, because the grid keeps whole pixels and
        // may round it.
        const int antes = m.ColWidth(1);
        g->AjustarColumnas();
        QCOMPARE(m.ColWidth(g->IndexColGrid(QStringLiteral("ID"))), 0);
        int total = 0;
        for (int c = 0; c < m.Cols(); ++c)
            total += m.ColWidth(c);
        // Column widths are in twips and the viewport is in pixels, so the viewport is converted
        // before the comparison.
        const double ancho = m.vista()->viewport()->width() * forms::TwipsPorPixel(g.get());
        // Every visible column grows by the share left free; the sum stays below the width.
        QVERIFY2(total < ancho && m.ColWidth(1) > antes / 2, qPrintable(QStringLiteral("%1 %2").arg(total).arg(ancho)));
        QVERIFY(m.ColWidth(0) > 0);
    }

    void escapeF3F9()
    {
        auto g = Cargar(Sql(1));
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        // Escape, from the grid as from the search box, only emits a signal. The control stays
        // visible with its pages as they were, and leaving is up to the host.
        QSignalSpy salida(g.get(), &QzDbGridA::SalidaPedida);
        QTest::keyClick(g->MsFlexGrid()->vista(), Qt::Key_Escape);
        QTest::keyClick(g->txtBuscar(), Qt::Key_Escape);
        QCOMPARE(salida.count(), 2);
        QVERIFY(g->isVisible());
        QCOMPARE(g->UltimaPagina(), 3);
        // F3 is "Nuevo" even while hidden.
        g->setNuevoEnabled(false);
        QString clave;
        // The handler notes the object name of the button that the action signal carries, so the
        // test sees which action F3 reached although button 1 is hidden.
        connect(g.get(), &QzDbGridA::BotonAccion, g.get(), [&](QToolButton* b) { clave = b->objectName(); });
        QTest::keyClick(g->MsFlexGrid()->vista(), Qt::Key_F3);
        QCOMPARE(clave, QStringLiteral("NUEVO"));
        QVERIFY(g->botonAccion(1)->isHidden());
        // F9 after two searches: both conditions dropped, the rows counted anew.
        g->cboFiltroCampo()->setCurrentIndex(g->cboFiltroCampo()->findText(QStringLiteral("NUMERO")));
        g->txtBuscar()->setText(QStringLiteral("0000001"));
        g->BuscarEnGrilla();
        g->txtBuscar()->setText(QStringLiteral("00000010"));
        g->BuscarEnGrilla();
        QCOMPARE(g->TotalRegistros(), 1);
        QTest::keyClick(g->MsFlexGrid()->vista(), Qt::Key_F9);
        QVERIFY(g->FiltroBusqueda().isEmpty());
        QCOMPARE(g->TotalRegistros(), 101);
    }

    // Covers the marks in column 0: "q" is the unticked glyph and Marcada() the ticked one. The
    // steps build on each other, so the ticks and the highlighted row left by one step are the
    // starting point of the next.
    void marcas()
    {
        auto g = std::make_unique<QzDbGridA>();
        g->resize(1000, 500);
        // Set before the load, which is what writes the unticked glyph into the header and into
        // each data row, down to row 50.
        g->pCheckList = true;
        g->setSql(Sql(1));
        g->setPageSize(50);
        g->LoadQzDBGrid();
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        grid::MsFlexGrid& m = *g->MsFlexGrid();
        QCOMPARE(m.TextMatrix(0, 0), QStringLiteral("q"));
        QCOMPARE(m.TextMatrix(50, 0), QStringLiteral("q"));
        // Its header is drawn as the empty box it stands for.
        QCOMPARE(m.modelo()->headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!m.modelo()->headerData(1, Qt::Horizontal, Qt::CheckStateRole).isValid());
        QSignalSpy seleccion(g.get(), &QzDbGridA::SelChange);
        QVERIFY(qAbs(m.ColWidth(0) - 400) < 15);  // whole pixels
        // A click on column 0 ticks that row and highlights it.
        QTableView* v = m.vista();
        // The view's model does not count the header, so model row 2 is grid row 3. Columns have
        // the same index in both.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(2, 0)).center());
        QCOMPARE(m.TextMatrix(3, 0), QzDbGridA::Marcada());
        QCOMPARE(m.fondo(3, 1), QColor(192, 192, 192));
        QVERIFY(seleccion.count() >= 1);
        // A click outside column 0 moves the highlight without ticking: row 5 keeps its "q", row 3
        // goes back to white, and prevRow now names row 5 as the one to restore next.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(4, 2)).center());
        QCOMPARE(m.TextMatrix(5, 0), QStringLiteral("q"));
        QCOMPARE(m.fondo(3, 1), QColor(255, 255, 255));
        QCOMPARE(g->prevRow, 5);
        // Space on the current row.
        QTest::keyClick(v, Qt::Key_Space);
        QCOMPARE(m.TextMatrix(5, 0), QzDbGridA::Marcada());
        // The header of column 0 turns every row over, each by itself.
        const QPoint cab(v->horizontalHeader()->sectionViewportPosition(0) + 3, 3);
        QTest::mouseClick(v->horizontalHeader()->viewport(), Qt::LeftButton, {}, cab);
        QCOMPARE(m.TextMatrix(3, 0), QStringLiteral("q"));
        QCOMPARE(m.TextMatrix(5, 0), QStringLiteral("q"));
        QCOMPARE(m.TextMatrix(1, 0), QzDbGridA::Marcada());
        // A header click on a data column cycles the order.
        const int c = g->IndexColGrid(QStringLiteral("NUMERO"));
        // The first click gives state 1, ascending, and the second state 2, descending. With 2 the
        // first row is 00000101, the highest code of all three pages, so the order covers the
        // whole result.
        g->Cabecera_Click(c);
        QCOMPARE(g->OrdenSent(), 1);
        g->Cabecera_Click(c);
        QCOMPARE(g->OrdenSent(), 2);
        QCOMPARE(m.TextMatrix(1, c), QStringLiteral("00000101"));
        // With one data row there is no header click.
        g->cboFiltroCampo()->setCurrentIndex(g->cboFiltroCampo()->findText(QStringLiteral("NUMERO")));
        g->txtBuscar()->setText(QStringLiteral("00000010"));
        g->BuscarEnGrilla();
        QCOMPARE(m.Rows(), 2);
        // With Rows() at 2, a header and one record, both header clicks must be ignored. The mark
        // stays "q" and the order stays at state 2, left over from the clicks above.
        g->Cabecera_Click(0);
        g->Cabecera_Click(c);
        QCOMPARE(m.TextMatrix(1, 0), QStringLiteral("q"));
        QCOMPARE(g->OrdenSent(), 2);
    }

    void teclas()
    {
        auto g = Cargar(Sql(1));
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        grid::MsFlexGrid& m = *g->MsFlexGrid();
        QTableView* v = m.vista();
        v->setFocus();
        // Turning the page takes two Downs in a row on the last line. The first Down here is
        // cancelled by the Up, so the next one still stays on page 1, and only the one after it
        // moves to page 2. The row is set to 50 again before each, so that the key is pressed on
        // the last line.
        m.setRow(50);
        m.setCol(1);
        QTest::keyClick(v, Qt::Key_Down);
        QTest::keyClick(v, Qt::Key_Up);
        m.setRow(50);
        QTest::keyClick(v, Qt::Key_Down);
        QCOMPARE(g->PaginaActual(), 1);
        m.setRow(50);
        QTest::keyClick(v, Qt::Key_Down);
        QCOMPARE(g->PaginaActual(), 2);
        // Right passes over a narrow column.
        m.setRow(1);
        // A width of 15 is under the 20 that the last check asks of the column where the cursor
        // lands.
        m.setColWidth(2, 15);
        m.setCol(2);
        QTest::keyClick(v, Qt::Key_Right);
        QVERIFY(m.Col() > 2);
        QVERIFY(m.ColWidth(m.Col()) > 20);
        // A letter goes to the search box, upper case and alone, and is still the grid's
        // KeyPress as typed; unless the host took the key.
        QList<qint16> pulsadas;
        // The handler receives the key code by reference, so the connection is direct and runs
        // within the key press. It records 'a' as typed, although the search box receives "A".
        connect(g.get(), &QzDbGrid::KeyPress, g.get(), [&](qint16& a) { pulsadas << a; }, Qt::DirectConnection);
        QCOMPARE(g->txtBuscar()->palette().color(QPalette::Base), QColor(Qt::white));  // no focus yet
        g->txtBuscar()->setText(QStringLiteral("viejo"));
        QTest::keyClick(v, Qt::Key_A);
        QCOMPARE(g->txtBuscar()->text(), QStringLiteral("A"));
        QCOMPARE(g->txtBuscar()->palette().color(QPalette::Base), QColor(255, 255, 0));
        QCOMPARE(pulsadas, QList<qint16>{qint16('a')});
        QCOMPARE(m.Row(), 1);  // the grid did not search its rows for the letter
        // Setting the code to 0 in KeyDown means the host has used the key. The B then reaches
        // neither the search box nor KeyPress, so the box keeps "A" and the count stays at 1. The
        // connection is dropped afterwards, or the digits below would be swallowed too.
        auto tomar = connect(g.get(), &QzDbGrid::KeyDown, g.get(), [](qint16& k, qint16&) { k = 0; },
                             Qt::DirectConnection);
        v->setFocus();
        QTest::keyClick(v, Qt::Key_B);
        QCOMPARE(g->txtBuscar()->text(), QStringLiteral("A"));
        QCOMPARE(pulsadas.size(), 1);
        disconnect(tomar);
        // A keypad digit is no search; a digit of the row is.
        v->setFocus();
        // Both sevens reach KeyPress, which brings the list to three with the earlier 'a', but
        // only the one without the keypad modifier replaces the text of the search box.
        QTest::keyClick(v, Qt::Key_7, Qt::KeypadModifier);
        QCOMPARE(g->txtBuscar()->text(), QStringLiteral("A"));
        QCOMPARE(pulsadas.last(), qint16('7'));
        QTest::keyClick(v, Qt::Key_7);
        QCOMPARE(g->txtBuscar()->text(), QStringLiteral("7"));
        QCOMPARE(pulsadas.size(), 3);
        // The box is yellow while it has the focus, white after.
        v->setFocus();
        // The colour follows focus events, which may arrive after the call returns, so the check
        // is retried. On entering the box the placeholder text must also give way to an empty one.
        QTRY_COMPARE(g->txtBuscar()->palette().color(QPalette::Base), QColor(Qt::white));
        g->txtBuscar()->setText(QzDbGrid::Placeholder());
        g->txtBuscar()->setFocus();
        QTRY_COMPARE(g->txtBuscar()->palette().color(QPalette::Base), QColor(255, 255, 0));
        QCOMPARE(g->txtBuscar()->text(), QString());
    }

    // The grid gets what the bars leave: 7000 - 780 - 600 - 255 = 5365, and the command bar sits
    // 50 below it, at 720 + 5365 + 50 = 6135. With 1500 the remainder is negative, so the grid
    // keeps its 4965 and the bar goes to 720 + 4965 + 50 = 5735.
    void disposicion_data()
    {
        QTest::addColumn<int>("alto");
        QTest::addColumn<int>("altoGrilla");
        QTest::addColumn<int>("arribaComandos");
        QTest::newRow("7000") << 7000 << 5365 << 6135;
        QTest::newRow("menor que las barras") << 1500 << 4965 << 5735;  // the grid keeps its height
    }
    // Redimensionar is a pure calculation on a struct, so no control is needed. Widths lose 100:
    // 15000 - 100 = 14900. The progress bar starts at 15000 - 2880 - 100 = 12020 and the cancel
    // button another 2880 + 100 to its left. The top of both is 60 under the top of the status
    // bar.
    void disposicion()
    {
        QFETCH(int, alto);
        QFETCH(int, altoGrilla);
        QFETCH(int, arribaComandos);
        QzDbGridA::Disposicion d;
        d.alto = alto;
        d.ancho = 15000;
        d.altoFiltros = 780;
        d.altoComandos = 600;
        d.altoEstado = 255;
        d.arribaEstado = alto - 255;
        d.arribaGrilla = 720;
        d.altoGrilla = 4965;
        d.anchoGrilla = 14655;
        d.anchoPbar = 2880;
        const QzDbGridA::Disposicion r = QzDbGridA::Redimensionar(d);
        QCOMPARE(r.altoGrilla, altoGrilla);
        QCOMPARE(r.arribaComandos, arribaComandos);
        QCOMPARE(r.anchoGrilla, 14900);
        QCOMPARE(r.anchoComandos, 14900);
        QCOMPARE(r.arribaPbar, alto - 255 + 60);
        QCOMPARE(r.izquierdaPbar, 12020);
        QCOMPARE(r.arribaCancel, r.arribaPbar);
        QCOMPARE(r.izquierdaCancel, 12020 - 2980);
        // Narrower than 100: the grid's width stays.
        d.ancho = 50;
        QCOMPARE(QzDbGridA::Redimensionar(d).anchoGrilla, 14655);
    }

    // One long session with the chooser: cancel, reorder, apply, choose all, choose none, and a
    // choice that fails. Each step starts from the state the previous one left, in the list and in
    // the stored choice, so steps cannot be moved or dropped on their own.
    void selectorDeColumnas()
    {
        platform::ScopedScript guion;
        auto g = std::make_unique<QzDbGridA>();
        g->resize(1000, 500);
        g->setColumnas(true);
        g->setSql(kIdPrimero);
        g->setPageSize(50);
        g->LoadQzDBGrid();
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        grid::MsFlexGrid& m = *g->MsFlexGrid();
        QListWidget& l = *g->lstCampos();
        QVERIFY(g->cmdColumnas()->isVisible());
        QVERIFY(!g->frmSelCol()->isVisible());
        // Opened in the control, no window of its own; the key (first in the statement) is
        // not listed and stays the key.
        QTest::mouseClick(g->cmdColumnas(), Qt::LeftButton);
        QVERIFY(g->frmSelCol()->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(guion->ofKind(QStringLiteral("form")).isEmpty());
        QCOMPARE(Entradas(l), (QStringList{"-NUMERO", "-NOMBRE", "-FECHA"}));
        QCOMPARE(g->PrimaryKey(), QStringLiteral("ID"));
        QVERIFY(g->gCampos.isEmpty());
        // "&Cancelar" closes it and changes nothing.
        l.item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(g->cmdCancelarSel(), Qt::LeftButton);
        QVERIFY(!g->frmSelCol()->isVisible());
        QVERIFY(g->CamposSel().isEmpty());
        QVERIFY(!grid::columnas::Leer(grid::columnas::ClavePrograma(), gDB().gUsuario, QStringLiteral("@QZDBGRID")));
        // Opened again, the unapplied tick is gone. FECHA moved to the top keeps its tick.
        QTest::mouseClick(g->cmdColumnas(), Qt::LeftButton);
        QCOMPARE(Entradas(l), (QStringList{"-NUMERO", "-NOMBRE", "-FECHA"}));
        // FECHA starts at position 2, so two clicks bring it to the top and the third has nowhere
        // to go. The selection moves along with the item, which is why the same button can be
        // pressed again without selecting anything.
        l.item(2)->setCheckState(Qt::Checked);
        l.setCurrentRow(2);
        QTest::mouseClick(g->imgSubir(), Qt::LeftButton);
        QTest::mouseClick(g->imgSubir(), Qt::LeftButton);
        QTest::mouseClick(g->imgSubir(), Qt::LeftButton);  // at the top: nothing
        QCOMPARE(Entradas(l), (QStringList{"+FECHA", "-NUMERO", "-NOMBRE"}));
        QCOMPARE(l.currentRow(), 0);
        l.setCurrentRow(2);
        QTest::mouseClick(g->imgBajar(), Qt::LeftButton);  // at the bottom: nothing
        QCOMPARE(Entradas(l), (QStringList{"+FECHA", "-NUMERO", "-NOMBRE"}));
        l.item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(g->cmdAplicar(), Qt::LeftButton);
        QVERIFY(!g->frmSelCol()->isVisible());
        // The ticked fields are taken in list order and the key is added at the end, though it is
        // not in the list. gOrdinalSel holds the positions of the ticked items, 0 and 1, while
        // gCamposOrden records the order of the whole list, unticked items included.
        QCOMPARE(g->gCamposSel, QStringLiteral("[FECHA], [NUMERO], [ID]"));
        QCOMPARE(g->gOrdinalSel, QStringLiteral("0|1|"));
        QCOMPARE(g->gCamposOrden, QStringLiteral("[FECHA], [NUMERO], [NOMBRE], [ID]"));
        QCOMPARE(g->OrdinalSel(), QStringLiteral("0|1|"));
        // (the page load leaves "|" between the items, as the engine keeps them)
        QCOMPARE(g->CamposSel().replace(QLatin1Char('|'), QLatin1Char(',')),
                 QStringLiteral(" CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], [NUMERO], ID"));
        QCOMPARE(g->CamposElegidos(), QStringLiteral("[FECHA], [NUMERO], ID"));
        QCOMPARE(g->PrimaryKey(), QStringLiteral("ID"));
        QCOMPARE(g->OrdenSent(), 0);
        QCOMPARE(Encabezados(m), (QStringList{"FECHA", "NUMERO", "ID"}));
        QCOMPARE(m.TextMatrix(1, 2).size(), 8);
        // The stored form has no blanks and uses "|" in place of every comma, including the two
        // inside CONVERT. Code that splits it at "|" therefore gets the pieces of the date
        // expression, not one item per field.
        QCOMPARE(grid::columnas::Leer(grid::columnas::ClavePrograma(), gDB().gUsuario, QStringLiteral("@QZDBGRID"))
                     .value_or(QString()),
                 QStringLiteral("CONVERT(NVARCHAR|[FECHA]|103)AS[FECHA]|[NUMERO]|ID"));
        // Opened again: the choice first, ticked, in its order.
        QTest::mouseClick(g->cmdColumnas(), Qt::LeftButton);
        QCOMPARE(Entradas(l), (QStringList{"+FECHA", "+NUMERO", "-NOMBRE"}));
        // "&Todas": every position from 0.
        QTest::mouseClick(g->cmdTodos(), Qt::LeftButton);
        // "&Todas" applies at once and closes the frame. The fields keep the order of the list, so
        // FECHA is still first, and the key follows at the end.
        QVERIFY(!g->frmSelCol()->isVisible());
        QCOMPARE(g->gOrdinalSel, QStringLiteral("0|1|2|"));
        QCOMPARE(Encabezados(m), (QStringList{"FECHA", "NUMERO", "NOMBRE", "ID"}));
        // Nothing ticked: every column of the table but the key, then the key.
        QTest::mouseClick(g->cmdColumnas(), Qt::LeftButton);
        // With no tick the choice becomes "*", which is expanded to the table's own columns
        // instead of the statement's. That is why TC, SUCURSAL and MENSAJE appear although
        // kIdPrimero does not select them. The key must occur once, at the end and without
        // brackets.
        for (int i = 0; i < l.count(); ++i)
            l.item(i)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(g->cmdAplicar(), Qt::LeftButton);
        QCOMPARE(g->gCamposSel, QStringLiteral("*"));
        QCOMPARE(g->OrdinalSel(), QString());
        const QString todas = g->CamposSel().replace(QLatin1Char('|'), QLatin1Char(','));
        QVERIFY2(todas.startsWith(QStringLiteral("[TC], [SUCURSAL],")) && todas.contains(QStringLiteral(", [MENSAJE],"))
                     && todas.endsWith(QStringLiteral("[NOMBRE], ID")) && !todas.contains(QStringLiteral("[ID]")),
                 qPrintable(todas));
        QCOMPARE(g->PrimaryKey(), QStringLiteral("ID"));
        // Opened again, every column is offered, none ticked.
        const QString antes = g->CamposSel();
        QTest::mouseClick(g->cmdColumnas(), Qt::LeftButton);
        QCOMPARE(Entradas(l), (QStringList{"-NUMERO", "-NOMBRE", "-FECHA"}));
        // A choice whose probe fails keeps the previous one and the frame open.
        l.item(0)->setCheckState(Qt::Checked);
        // Renaming the table away makes the query for the new choice fail. It is renamed back at
        // the end, so the statements find their table again.
        Ejecutar(QStringLiteral("ALTER TABLE AUX_MV_CTROL_CPTE RENAME TO AUX_OTRA"));
        QTest::mouseClick(g->cmdAplicar(), Qt::LeftButton);
        QVERIFY(g->frmSelCol()->isVisible());
        QCOMPARE(g->CamposSel(), antes);
        Ejecutar(QStringLiteral("ALTER TABLE AUX_OTRA RENAME TO AUX_MV_CTROL_CPTE"));
    }

    // The arrows act on a press and go on by repeating while held. Each move carries the selected
    // item and the selection with it, so the current row tells how many moves took place.
    void flechasRepiten()
    {
        auto g = Cargar(Sql(1));
        g->setColumnas(true);
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        g->cmdColumnas_Click();
        QListWidget& l = *g->lstCampos();
        QCOMPARE(l.count(), 3);
        // A short click moves once.
        l.setCurrentRow(0);
        QTest::mouseClick(g->imgBajar(), Qt::LeftButton);
        QCOMPARE(l.currentRow(), 1);
        // Held, it goes on moving until released.
        l.setCurrentRow(2);
        // Two moves are needed to get from row 2 to row 0 within the 450 ms. Further repeats have
        // no effect at the top, so the result does not depend on the exact rate.
        QTest::mousePress(g->imgSubir(), Qt::LeftButton);
        QTest::qWait(450);
        QTest::mouseRelease(g->imgSubir(), Qt::LeftButton);
        QCOMPARE(l.currentRow(), 0);
    }

    // Exports page 2 of run 1, rows 51 to 100, and reads the workbook back by header text instead
    // of by fixed cell. The header row and the column letters are found first, so the check holds
    // wherever the table starts on the sheet.
    void libroDeLaTeclaExcel()
    {
        platform::ScopedScript guion;
        auto g = Cargar(Sql(1));
        g->cmdSiguiente_Click();
        QCOMPARE(g->PaginaActual(), 2);
        QTemporaryDir destino;
        guion->push(destino.filePath(QStringLiteral("pagina.xlsx")));
        g->Toolbar1_ButtonClick(QStringLiteral("Excel"));
        const auto abiertos = guion->ofKind(QStringLiteral("open"));
        QCOMPARE(abiertos.size(), 1);
        const QJsonObject celdas = LeerLibro(abiertos.first().text).value(QStringLiteral("cells")).toObject();
        QFile::remove(abiertos.first().text);
        // The page as shown: the header row, then its 50 rows.
        QMap<QString, QMap<int, QString>> columnas;  // header text -> row -> value
        QMap<QString, QString> cabecera;             // column letter -> header text
        int filaCabecera = 0;
        // The header row is found in a pass of its own because a JSON object runs in the order of
        // its keys, where "A10" comes before "A2". Data cells can turn up before the header is
        // known. Taking one character for the column letter is enough for a sheet this narrow.
        for (auto it = celdas.begin(); it != celdas.end(); ++it) {
            const QString v = it.value().toObject().value(QStringLiteral("value")).toVariant().toString();
            if (v == QStringLiteral("NUMERO"))
                filaCabecera = it.key().mid(1).toInt();
        }
        QVERIFY(filaCabecera > 0);
        for (auto it = celdas.begin(); it != celdas.end(); ++it) {
            const QString letra = it.key().left(1);
            const int fila = it.key().mid(1).toInt();
            const QString v = it.value().toObject().value(QStringLiteral("value")).toVariant().toString();
            if (fila == filaCabecera)
                cabecera[letra] = v;
        }
        // Each value is filed under its header text and its distance from the header row, so row 1
        // is the first record of the page.
        for (auto it = celdas.begin(); it != celdas.end(); ++it) {
            const int fila = it.key().mid(1).toInt();
            if (fila > filaCabecera)
                columnas[cabecera.value(it.key().left(1))][fila - filaCabecera] =
                    it.value().toObject().value(QStringLiteral("value")).toVariant().toString();
        }
        QVERIFY(cabecera.values().contains(QStringLiteral("NOMBRE")));
        // Exactly 50 values: the other pages are not exported, and nothing is added below the last
        // record.
        QCOMPARE(columnas.value(QStringLiteral("NUMERO")).size(), 50);
        for (int r = 1; r <= 50; ++r) {
            // A code stays the text it is, leading zeros and all.
            QCOMPARE(columnas[QStringLiteral("NUMERO")].value(r), QStringLiteral("%1").arg(50 + r, 8, 10, QLatin1Char('0')));
            QCOMPARE(columnas[QStringLiteral("NOMBRE")].value(r), QStringLiteral("Cliente %1").arg(50 + r));
        }
    }


    // The entries depend on words in the statement. Customers give 8, suppliers 10, and a
    // statement that names both follows the customer list. With neither there are 3 entries, so
    // asking for the one at index 3 gives an empty text.
    void acciones_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("entradas");
        QTest::addColumn<QString>("cuarta");
        QTest::newRow("clientes") << "SELECT * FROM MA_CLIENTES" << 8 << "Imprimir Guia Transporte";
        QTest::newRow("proveedores") << "SELECT * FROM PROVEEDORES" << 10 << "Asignar Retencion Ganancias";
        QTest::newRow("ambos") << "SELECT CLIENTE FROM V_PROVEEDORES" << 8 << "Imprimir Guia Transporte";
        QTest::newRow("ninguno") << "SELECT * FROM V_TA_MONEDAS" << 3 << "";
    }
    // The list is built from the statement alone, without loading any rows, so it is enough to set
    // the statement first.
    void acciones()
    {
        QFETCH(QString, sql);
        QFETCH(int, entradas);
        QFETCH(QString, cuarta);
        QzDbGridA g;
        g.setSql(sql);
        g.CargarCombo();
        QCOMPARE(g.cmbAccion()->count(), entradas);
        QCOMPARE(g.cmbAccion()->itemText(1), QStringLiteral("Ver Mapa"));
        QCOMPARE(g.cmbAccion()->itemText(3), cuarta);
        QStringList elegidas;
        // The signal passes its text by reference and this handler overwrites it. The combo's
        // entry must be unchanged afterwards, which shows that the host writes to a copy. Entry 0
        // is reported as an empty text.
        connect(&g, &QzDbGridA::AccionSeleccionada, &g, [&](QString& a) { elegidas << a; a = QStringLiteral("x"); });
        g.cmbAccion_Click(0);
        g.cmbAccion_Click(2);
        QCOMPARE(elegidas, QStringList({QString(), QStringLiteral("Enviar Mensaje")}));
        QCOMPARE(g.cmbAccion()->itemText(2), QStringLiteral("Enviar Mensaje"));
    }

    // A new control and one restored from an empty bag do not start alike: 4000 rows per page
    // against 5, and ConfigEnabled off against on. Button 6 is also visible on a new control
    // although the flag reads false, and is hidden only once the setter runs.
    void propiedadesYQueCol()
    {
        QzDbGridA nuevo;
        QCOMPARE(nuevo.PageSize(), 4000);
        QVERIFY(!nuevo.botonAccion(6)->isHidden());
        QVERIFY(!nuevo.ConfigEnabled());
        QzDbGridA leido;
        leido.LeerPropiedades({});
        QCOMPARE(leido.PageSize(), 5);
        QVERIFY(leido.ConfigEnabled() && leido.NuevoEnabled());
        QStringList avisos;
        connect(&leido, &QzDbGrid::propertyChanged, &leido, [&](const QString& n) { avisos << n; });
        leido.setConfigEnabled(false);
        leido.setOcultarOrdenar(true);
        QVERIFY(leido.botonAccion(6)->isHidden());
        QVERIFY(avisos.contains(QStringLiteral("ConfigEnabled")));
        // Saved and restored: the flags and OcultarOrdenar come back.
        const QVariantMap bolsa = leido.GuardarPropiedades();
        QCOMPARE(bolsa.value(QStringLiteral("CheckListEnabled")).toBool(), false);
        QVERIFY(!bolsa.contains(QStringLiteral("ConfigEnabled")));
        QzDbGridA otro;
        otro.LeerPropiedades(bolsa);
        QVERIFY(!otro.ConfigEnabled());
        QVERIFY(otro.MapaEnabled());
        QVERIFY(otro.OcultarOrdenar());

        auto g = Cargar(Sql(1));
        // The lookup by name ignores case. An unknown name gives 0, which is also the index of the
        // mark column, so 0 has to be read as not found.
        QCOMPARE(g->queCol(QStringLiteral("numero")), g->IndexColGrid(QStringLiteral("NUMERO")));
        QCOMPARE(g->queCol(QStringLiteral("nada")), 0);
    }

    // The number holds red in its lowest byte, then green, then blue, and the HTML form turns them
    // round: 255 is red alone, 65535 is red and green. A negative value keeps only its three low
    // bytes: -2147483643 is 80000005 in hexadecimal, which gives #050000.
    void colorARGB_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("html");
        QTest::newRow("rojo") << "255" << "#FF0000";
        QTest::newRow("blanco") << "16777215" << "#FFFFFF";
        QTest::newRow("fondo de ventana") << "-2147483643" << "#050000";
        QTest::newRow("negro") << "0" << "#000000";
        QTest::newRow("amarillo") << "65535" << "#FFFF00";
    }
    void colorARGB()
    {
        QFETCH(QString, valor);
        QFETCH(QString, html);
        QCOMPARE(grid_variant::ColorARGB(valor), html);
    }

    // Compares the preview file byte for byte, then checks that it loads and prints, and last that
    // the toolbar key leads to the preview form. The grid is filled by hand, so no statement is
    // involved.
    void archivoDeVistaPrevia()
    {
        QTemporaryDir dir;
        // The preview is written under this base, so the file ends up in the test's own folder.
        // The application name set next appears in the header of the page.
        LibSistema::EstablecerBaseTemporal(dir.path());
        QCoreApplication::setApplicationName(QStringLiteral("KTImportarComprobantes"));
        QzDbGridA g;
        grid::MsFlexGrid& m = *g.MsFlexGrid();
        m.setCols(4);
        m.setRows(4);
        const QStringList cab{QString(), QStringLiteral("Nombre"), QStringLiteral("Importe"), QStringLiteral("ID")};
        for (int c = 0; c < 4; ++c)
            m.setTextMatrix(0, c, cab[c]);
        m.setTextMatrix(1, 1, QStringLiteral("Smith & Co <SA>"));
        m.setTextMatrix(1, 2, QStringLiteral("10,00"));
        m.setTextMatrix(2, 1, QStringLiteral("Caf\u00e9 \u20ac \u0141\u00f3d\u017a \"x\""));
        m.setTextMatrix(2, 2, QStringLiteral("20,00"));
        m.setTextMatrix(3, 2, QStringLiteral("30,00"));
        // Painted cells must come out with their colour as bgcolor, here 192, 232, 232 as #C0E8E8,
        // and unpainted ones as 'white'.
        m.pintar(1, 2, QColor(192, 232, 232));  // a search hit
        m.pintar(2, 1, QColor(240, 240, 240));  // banding
        m.pintar(3, 2, QColor(255, 255, 0));    // the sums row
        m.setColWidth(3, 0);                    // the key, hidden by the fitting
        // The name is C followed by day, month, year, hour, minute and second without leading
        // zeros: 5, 3, 2026, 14, 7 and 9 give C5320261479.
        const QString ruta = grid_variant::EscribirPrevia(m, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
        QCOMPARE(QFileInfo(ruta).fileName(), QStringLiteral("C5320261479.htm"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Characters of the Windows-1252 page are written as single bytes, such as \xe9 and \x80
        // for the euro sign, and others as numeric entities, such as &#321;. The literal is split
        // after \xf3 because the following d would otherwise be read as another hexadecimal digit.
        // Column 0 and the hidden ID column are absent, and an empty cell still gets its TD.
        const QByteArray esperado =
            "<HTML><HEAD><META NAME=\"\"GENERATOR\"\" CONTENT = \"\"KTImportarComprobantes\"\" > "
            "<META HTTP-EQUIV=\"\"Content-Type\"\" CONTENT = \"\"Text / html; Charset = iso - 8859 - 1\"\" > "
            "<!-- Generado por Saldomat - 05-03-2026--><TITLE> Detalle</TITLE>"
            "<LINK REL ='stylesheet' TYPE='text/css' HREF='Style_Saldomat.css' TITLE='Style'></HEAD><BODY>\r\n"
            "<TABLE Border=0.5>\r\n"
            "<TR>\r\n<TD bgcolor='white' > Nombre </TD>\r\n<TD bgcolor='white' > Importe </TD>\r\n</TR>\r\n"
            "<TR>\r\n<TD bgcolor='white' > Smith &amp; Co &lt;SA&gt; </TD>\r\n<TD bgcolor='#C0E8E8' > 10,00 </TD>\r\n</TR>\r\n"
            "<TR>\r\n<TD bgcolor='#F0F0F0' > Caf\xe9 \x80 &#321;\xf3" "d&#378; &quot;x&quot; </TD>\r\n"
            "<TD bgcolor='white' > 20,00 </TD>\r\n</TR>\r\n"
            "<TR>\r\n<TD bgcolor='white' >  </TD>\r\n<TD bgcolor='#FFFF00' > 30,00 </TD>\r\n</TR>\r\n"
            "</TABLE>\r\n</BODY>\r\n</HTML>\r\n";
        const QByteArray leido = f.readAll();
        QCOMPARE(leido, esperado);
        // Writing leaves the current cell on the last one printed: the last row and the last
        // visible column.
        QCOMPARE(m.Row(), 3);
        QCOMPARE(m.Col(), 2);
        // A last column that shows is printed too.
        m.setColWidth(3, 600);
        m.setTextMatrix(1, 3, QStringLiteral("ultima"));
        {
            QFile otra(grid_variant::EscribirPrevia(m, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))));
            QVERIFY(otra.open(QIODevice::ReadOnly));
            const QByteArray t = otra.readAll();
            QVERIFY(t.contains("<TD bgcolor='white' > ID </TD>\r\n</TR>"));
            QVERIFY(t.contains("<TD bgcolor='white' > ultima </TD>"));
        }
        m.setColWidth(3, 0);
        m.setTextMatrix(1, 3, QString());
        // Written again within the second: the same file, overwritten.
        m.setTextMatrix(3, 1, QStringLiteral("otra"));
        QCOMPARE(grid_variant::EscribirPrevia(m, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))), ruta);
        QCOMPARE(QDir(QFileInfo(ruta).absolutePath()).entryList({QStringLiteral("*.htm")}).size(), 1);
        // The document prints.
        QTextDocument doc;
        // Loading must undo both encodings, the bytes and the entities, so the plain text shows
        // the original characters again.
        grid_variant::CargarDocumento(doc, ruta);
        QVERIFY(doc.toPlainText().contains(QStringLiteral("Smith & Co <SA>")));
        QVERIFY(doc.toPlainText().contains(QStringLiteral("\u20ac \u0141\u00f3d\u017a")));
        QPrinter pdf;
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(dir.filePath(QStringLiteral("previa.pdf")));
        doc.print(&pdf);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("previa.pdf"))).size() > 500);
        // The key goes through the form seam.
        platform::ScopedScript guion;
        // The queued answer stands for the preview form. With nothing pending afterwards, the key
        // must have asked for that form and consumed it.
        guion->push(QVariantMap{});
        g.Toolbar1_ButtonClick(QStringLiteral("ViSTAPREVIA"));
        QCOMPARE(guion->pending(), 0);
        // The base goes back to its default before the temporary folder is deleted at the end of
        // the function.
        LibSistema::EstablecerBaseTemporal(QString());
    }

    // Pictures for a person to look at (KT_CAPTURAS names their folder; run under a display).
    void capturas()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS not set");
        auto g = std::make_unique<QzDbGridA>();
        g->resize(1300, 560);
        g->pCheckList = true;
        g->setColumnas(true);
        g->setSql(Sql(1));
        g->setPageSize(20);
        g->LoadQzDBGrid();
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        g->AjustarColumnas();
        QTableView* v = g->MsFlexGrid()->vista();
        // Ticks grid row 3, then moves the highlight to row 5, so the picture shows a ticked row
        // and a highlighted one.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(2, 0)).center());
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(4, 2)).center());
        QTest::qWait(200);
        QVERIFY(g->grab().save(carpeta + QStringLiteral("/qzdbgrida_pagina.png")));
        // The chooser open over the grid, a column ticked and moved.
        g->cmdColumnas_Click();
        g->lstCampos()->item(2)->setCheckState(Qt::Checked);
        g->lstCampos()->setCurrentRow(2);
        g->ImgSubir_Click();
        QTest::qWait(200);
        QVERIFY(g->grab().save(carpeta + QStringLiteral("/qzdbgrida_selector.png")));
        g->CmdCancelarSel_Click();
        // The modal windows are taken once shown, then closed.
        auto tomar = [carpeta](const QString& nombre) {
            QTimer::singleShot(800, [carpeta, nombre] {
                // A guarded pointer, because closing may destroy the window. The timer below then
                // sees null and deletes itself.
                QPointer<QWidget> w = QApplication::activeModalWidget();
                if (!w)
                    return;
                w->grab().save(carpeta + QLatin1Char('/') + nombre);
                // Closed until it is gone.
                auto* t = new QTimer(qApp);
                QObject::connect(t, &QTimer::timeout, t, [t, w] {
                    if (w && w->isVisible())
                        w->close();
                    else
                        t->deleteLater();
                });
                t->start(200);
            });
        };
        // The real dialogs are needed for a picture, so the current interaction is swapped for the
        // widget one and put back once the preview has closed.
        auto previa = platform::currentUserInteraction();
        platform::setUserInteraction(std::make_shared<platform::WidgetInteraction>());
        QTemporaryDir dir;
        LibSistema::EstablecerBaseTemporal(dir.path());
        tomar(QStringLiteral("qzdbgrida_vistaprevia.png"));
        g->Toolbar1_ButtonClick(QStringLiteral("VISTAPREVIA"));
        LibSistema::EstablecerBaseTemporal(QString());
        platform::setUserInteraction(previa);
    }
};

QTEST_MAIN(TstQzDbGridA)
#include "tst_qzdbgrida.moc"

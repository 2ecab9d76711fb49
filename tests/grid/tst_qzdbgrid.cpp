// The paged grid on a real embedded database, offscreen: 25 control rows of run 1 (dates
// over three months, out of their text order) and three rows of run 2.
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "grid/QzDbGrid.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "support/BaseDePrueba.h"
#include "RecorridoDePaginas.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using grid::QzDbGrid;

namespace {

const QString kRun1 = QStringLiteral("SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =1 ORDER BY FECHA ");

QDate FechaFila(int i)
{
    return QDate(2024, 1, 1).addDays(((i * 7) % 25) * 3);
}

QStringList Columna(QzDbGrid& g, const QString& titulo)
{
    QStringList t;
    const int c = g.IndexColGrid(titulo);
    for (int r = 1; r < g.MsFlexGrid()->Rows(); ++r)
        t << g.MsFlexGrid()->TextMatrix(r, c);
    return t;
}

QList<QDate> Fechas(QzDbGrid& g)
{
    QList<QDate> d;
    for (const QString& t : Columna(g, QStringLiteral("FECHA")))
        d << QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return d;
}

}  // namespace

class TstQzDbGrid : public PruebaSobreBaseDemo {
    Q_OBJECT
protected:
    void prepararBase() override
    {
        for (int i = 1; i <= 25; ++i) {
            const QString nombre = i == 5 ? QStringLiteral("D''Alessio SA") : QStringLiteral("Cliente %1").arg(i);
            const QString msg = i % 3 == 0 ? QStringLiteral("ERROR - CUENTA INEXISTENTE")
                                           : QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA");
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                                    "TRANSMISION, MENSAJE, NOMBRE) VALUES ('FC', '0001', '%1', 'A', %2, '1100%1', '%3', 1, "
                                    "'%4', '%5')")
                         .arg(i, 8, 10, QLatin1Char('0'))
                         .arg(i * 10)
                         .arg(FechaFila(i).toString(QStringLiteral("dd/MM/yyyy")), msg, nombre));
        }
        for (int i = 1; i <= 3; ++i)
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, FECHA, TRANSMISION, MENSAJE, NOMBRE) "
                                    "VALUES ('FC', '9%1', 5, '01/01/2024', 2, 'ERROR', 'D''Alessio SA')")
                         .arg(i));
    }

    std::unique_ptr<QzDbGrid> Cargar(const QString& sql = kRun1, qint64 tamano = 10)
    {
        auto g = std::make_unique<QzDbGrid>();
        g->resize(1000, 500);
        g->setPrimaryKey(QStringLiteral("id"));
        g->setSql(sql);
        g->setPageSize(tamano);
        g->LoadQzDBGrid();
        return g;
    }

private slots:
    // Every way through the pages shows every row once, in the order asked for, Nulls
    // where the server puts them.
    void recorridoCompleto_data()
    {
        recorrido::Casos();
    }

    void recorridoCompleto()
    {
        QFETCH(QString, columna);
        QFETCH(bool, desc);
        recorrido::Llenar();
        auto g = Cargar(recorrido::Sql(), 5);
        QCOMPARE(g->TotalRegistros(), recorrido::kFilas);
        const QStringList esperado = recorrido::Esperado(columna, desc);
        QCOMPARE(esperado.size(), recorrido::kFilas);
        const recorrido::Vueltas v = recorrido::Recorrer(*g, columna, desc);
        QCOMPARE(v.adelante, esperado);
        QCOMPARE(v.atras, esperado);
        QCOMPARE(v.porCaja, esperado);
        QCOMPARE(v.primera, esperado.mid(0, 5));
        QCOMPARE(v.ultima, esperado.mid(50));
        if (columna == QLatin1String("FECHA")) {
            // The four rows written without a date: first ascending, last descending.
            const QStringList sinFecha = FilasTexto(QStringLiteral("SELECT id FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 3 AND FECHA IS NULL ORDER BY id"));
            QCOMPARE(sinFecha.size(), 4);
            QStringList extremo = desc ? esperado.mid(recorrido::kFilas - 4) : esperado.mid(0, 4);
            extremo.sort();
            QStringList s = sinFecha;
            s.sort();
            QCOMPARE(extremo, s);
        }
    }

    // Next descending and previous ascending reach the rows without a date from a dated key:
    // both the dated rows past the key and the Nulls are read through the index.
    void haciaLosNulosPorElIndice_data()
    {
        QTest::addColumn<bool>("desc");
        QTest::newRow("next descending") << true;
        QTest::newRow("previous ascending") << false;
    }
    void haciaLosNulosPorElIndice()
    {
        QFETCH(bool, desc);
        recorrido::Llenar();
        auto g = Cargar(recorrido::Sql(), 5);
        g->MsFlexGrid()->setRow(1);
        g->MsFlexGrid()->setCol(g->IndexColGrid(QStringLiteral("FECHA")));
        desc ? g->ImgOrdenDesc_Click() : g->ImgOrdenAsc_Click();
        g->CargarPagina(5);
        grid::ConsultaPaginada copia = g->consulta();
        const grid::Sentencia s = desc ? copia.SentenciaPagina(6, grid::Movimiento::Siguiente)
                                       : copia.SentenciaPagina(4, grid::Movimiento::Anterior);
        QVERIFY2(s.texto.contains(QStringLiteral("UNION ALL")), qPrintable(s.texto));
        const QString plan = FilasTexto(QStringLiteral("EXPLAIN QUERY PLAN ") + s.texto, s.valores).join(QLatin1Char('\n'));
        // Each arm seeks on the date (past the key; the Nulls), never reads the run whole;
        // what is sorted afterwards is at most a page from each.
        QVERIFY2(!plan.contains(QStringLiteral("SCAN AUX_MV_CTROL_CPTE")) && !plan.contains(QStringLiteral("SCAN TABLE")),
                 qPrintable(plan));
        QVERIFY2(plan.contains(QStringLiteral("USING INDEX IX_AUX_MV_CTROL_CPTE_TRANS (TRANSMISION=? AND FECHA<?)")),
                 qPrintable(plan));
        QVERIFY2(plan.contains(QStringLiteral("USING INDEX IX_AUX_MV_CTROL_CPTE_TRANS (TRANSMISION=? AND FECHA=?)")),
                 qPrintable(plan));
    }

    // Through the statements each server receives, run by the double that translates them:
    // every page of a source that renames a text, an amount and a date column, gives one a
    // bracketed name with a blank and an accent and swaps two names, in the order of the
    // column behind the one sorted.
    void recorridoPorDialecto_data()
    {
        recorrido::CasosPorDialecto();
    }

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
        QCOMPARE(g->MsFlexGrid()->Rows() - 1, 5);
        const recorrido::Vueltas v = recorrido::Recorrer(*g, columna, desc);
        QCOMPARE(v.adelante, esperado);
        QCOMPARE(v.atras, esperado);
        QCOMPARE(v.porCaja, esperado);
        QCOMPARE(v.ultima, esperado.mid(50));
    }

    // Hosts whose select items are not bare columns (a function, a table's alias, an alias
    // holding a comma) page, sort and search alike on every engine, with nothing to answer.
    void expresionesPorDialecto_data()
    {
        QTest::addColumn<int>("dialecto");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("columna");
        const std::pair<Dialecto, const char*> dialectos[] = {
            {Dialecto::Sqlite, "sqlite"}, {Dialecto::SqlServer, "sql server"}, {Dialecto::Oracle, "oracle"}};
        for (const auto& [d, n] : dialectos) {
            QTest::newRow(qPrintable(QStringLiteral("funcion %1").arg(QLatin1String(n))))
                << int(d) << "SELECT id, ISNULL(NOMBRE,'') AS Cliente, IMPORTE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =1 ORDER BY id "
                << "Cliente";
            QTest::newRow(qPrintable(QStringLiteral("alias de tabla %1").arg(QLatin1String(n))))
                << int(d) << "SELECT c.id, c.NOMBRE, c.IMPORTE FROM AUX_MV_CTROL_CPTE c WHERE c.TRANSMISION = 1 ORDER BY c.id "
                << "NOMBRE";
            QTest::newRow(qPrintable(QStringLiteral("alias con coma %1").arg(QLatin1String(n))))
                << int(d)
                << QString::fromUtf8("SELECT id, NOMBRE AS [Nombre, Raz\u00f3n], IMPORTE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =1 ORDER BY id ")
                << QString::fromUtf8("Nombre, Raz\u00f3n");
        }
    }

    void expresionesPorDialecto()
    {
        QFETCH(int, dialecto);
        QFETCH(QString, sql);
        QFETCH(QString, columna);
        const QString run1 = QStringLiteral("SELECT NOMBRE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 1 ORDER BY ");
        const QStringList porId = FilasTexto(run1 + QStringLiteral("id"));
        const QStringList desc = FilasTexto(run1 + QStringLiteral("NOMBRE DESC, id DESC"));
        platform::ScopedScript guion;
        recorrido::PonerDialecto(Dialecto(dialecto), base_->archivo());
        auto g = Cargar(sql, 5);
        QCOMPARE(g->TotalRegistros(), 25);
        QCOMPARE(Columna(*g, columna), porId.mid(0, 5));
        g->cmdSiguiente_Click();
        g->cmdSiguiente_Click();
        QCOMPARE(Columna(*g, columna), porId.mid(10, 5));
        g->MsFlexGrid()->setRow(1);
        g->MsFlexGrid()->setCol(g->IndexColGrid(columna));
        g->ImgOrdenDesc_Click();
        g->CargarPagina(1);
        QCOMPARE(Columna(*g, columna), desc.mid(0, 5));
        g->cmdSiguiente_Click();
        QCOMPARE(Columna(*g, columna), desc.mid(5, 5));
        g->cboFiltroCampo()->setCurrentText(columna);
        QCOMPARE(g->cboFiltroCampo()->currentText(), columna);
        g->txtBuscar()->setText(QStringLiteral("Cliente 1"));
        g->BuscarEnGrilla();
        QCOMPARE(g->TotalRegistros(), 11);
        const QStringList hallados = Columna(*g, columna);
        QCOMPARE(hallados.size(), 5);
        for (const QString& h : hallados)
            QVERIFY2(h.startsWith(QStringLiteral("Cliente 1")), qPrintable(h));
        QCOMPARE(guion->shown.size(), 0);
    }

    // A search that runs long keeps the window alive; meanwhile only "Cancelar carga..." is
    // taken (a page move is not): it stops the search, which is dropped, and the grid counts
    // its rows without it, with no error to answer.
    void busquedaLargaSeCancela()
    {
        platform::ScopedScript guion;
        ConexionDoble& doble = PonerConexionDoble(gDB());
        auto g = Cargar();
        g->show();
        QCOMPARE(g->TotalRegistros(), 25);
        doble.sentenciasLentas = 1;
        bool durante = false;
        QTimer::singleShot(300, g.get(), [&] {
            durante = true;
            for (QToolButton* b : g->findChildren<QToolButton*>())
                if (b->toolTip() == QStringLiteral("P\u00e1gina Siguiente"))
                    QTest::mouseClick(b, Qt::LeftButton);
            QVERIFY(g->cmdCancel()->isVisible());
            QTest::mouseClick(g->cmdCancel(), Qt::LeftButton);
        });
        g->txtBuscar()->setText(QStringLiteral("Cliente 1"));
        g->BuscarEnGrilla();
        QVERIFY(durante);
        QCOMPARE(doble.lentasDetenidas, 1);
        QVERIFY(g->consulta().FiltroBusqueda.isEmpty());
        QCOMPARE(g->TotalRegistros(), 25);
        QCOMPARE(g->PaginaActual(), 1);
        QCOMPARE(g->MsFlexGrid()->Rows() - 1, 10);
        QVERIFY(!g->cmdCancel()->isVisible());
        QCOMPARE(guion->shown.size(), 0);
        // No search is in force: the box says so, not the text of the one stopped.
        QCOMPARE(g->txtBuscar()->text(), QzDbGrid::Placeholder());
        // The next search runs as usual.
        g->txtBuscar()->setText(QStringLiteral("Cliente 1"));
        g->BuscarEnGrilla();
        QCOMPARE(g->TotalRegistros(), 11);
        // A search stopped over one in force puts that one back, rows and text.
        const QString enVigor = g->consulta().FiltroBusqueda;
        doble.sentenciasLentas = 1;
        QTimer::singleShot(300, g.get(), [&] { QTest::mouseClick(g->cmdCancel(), Qt::LeftButton); });
        g->txtBuscar()->setText(QStringLiteral("ERROR"));
        g->BuscarEnGrilla();
        QCOMPARE(doble.lentasDetenidas, 2);
        QCOMPARE(g->consulta().FiltroBusqueda, enVigor);
        QCOMPARE(g->TotalRegistros(), 11);
        QCOMPARE(g->MsFlexGrid()->Rows() - 1, 10);
        for (const QString& n : Columna(*g, QStringLiteral("NOMBRE")))
            QVERIFY2(n.startsWith(QStringLiteral("Cliente 1")), qPrintable(n));
        QCOMPARE(g->txtBuscar()->text(), QStringLiteral("Cliente 1"));
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (!carpeta.isEmpty())
            QVERIFY(g->grab().save(carpeta + QStringLiteral("/qzdbgrid_busqueda_detenida.png")));
        // Refresh drops it; a search stopped then leaves the placeholder again.
        g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        doble.sentenciasLentas = 1;
        QTimer::singleShot(300, g.get(), [&] { QTest::mouseClick(g->cmdCancel(), Qt::LeftButton); });
        g->txtBuscar()->setText(QStringLiteral("ERROR"));
        g->BuscarEnGrilla();
        QCOMPARE(doble.lentasDetenidas, 3);
        QCOMPARE(g->TotalRegistros(), 25);
        QCOMPARE(g->txtBuscar()->text(), QzDbGrid::Placeholder());
        QCOMPARE(guion->shown.size(), 0);
    }

    // A renamed column sorts through every page as the column behind it does.
    void recorridoConAlias_data()
    {
        recorrido::CasosConAlias();
    }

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

    // The chosen order holds through the pages wherever the current cell goes, until the
    // user sorts again.
    void ordenSeMantiene()
    {
        auto g = Cargar();
        grid::MsFlexGrid& m = *g->MsFlexGrid();
        m.setRow(1);
        m.setCol(g->IndexColGrid(QStringLiteral("FECHA")));
        g->ImgOrdenDesc_Click();
        const QString orden = g->OrderBy();
        QList<QDate> todas = Fechas(*g);
        m.setRow(2);
        m.setCol(g->IndexColGrid(QStringLiteral("NOMBRE")));
        g->cmdSiguiente_Click();
        todas += Fechas(*g);
        m.setCol(g->IndexColGrid(QStringLiteral("IMPORTE")));
        g->cmdSiguiente_Click();
        todas += Fechas(*g);
        QCOMPARE(g->OrderBy(), orden);
        QCOMPARE(todas.size(), 25);
        QVERIFY(std::is_sorted(todas.rbegin(), todas.rend()));
        // A new sort takes the current column.
        g->ImgOrdenAsc_Click();
        QVERIFY2(g->OrderBy().contains(QStringLiteral("[IMPORTE] Asc")), qPrintable(g->OrderBy()));
    }

    void paginasYMovimientos()
    {
        auto g = Cargar();
        QCOMPARE(g->TotalRegistros(), 25);
        QCOMPARE(g->UltimaPagina(), 3);
        QCOMPARE(g->cboPagSelect()->count(), 3);
        QCOMPARE(g->cboPagSelect()->itemText(2), QStringLiteral("3"));
        QCOMPARE(g->textoPaginas(), QStringLiteral(" P\u00e1gina 1 de 3"));
        QCOMPARE(g->MsFlexGrid()->Rows(), 11);
        QCOMPARE(g->MsFlexGrid()->TextMatrix(1, 0), QStringLiteral("1"));
        // At the start, first and previous do nothing.
        qint64 cargadas = 0;
        connect(g.get(), &QzDbGrid::PaginaCargada, g.get(), [&](qint64& p) { cargadas = p; }, Qt::DirectConnection);
        g->cmdAnterior_Click();
        g->cmdPrimero_Click();
        QCOMPARE(cargadas, 0);
        QCOMPARE(g->PaginaActual(), 1);
        g->cmdSiguiente_Click();
        QCOMPARE(cargadas, 2);
        g->cmdSiguiente_Click();
        QCOMPARE(g->PaginaActual(), 3);
        QCOMPARE(g->textoPaginas(), QStringLiteral(" P\u00e1gina 3 de 3"));
        QCOMPARE(g->MsFlexGrid()->Rows(), 6);
        QCOMPARE(g->MsFlexGrid()->TextMatrix(1, 0), QStringLiteral("21"));
        QCOMPARE(g->textoTotalReg(), QStringLiteral("Total Reg: 5"));
        cargadas = 0;
        g->cmdSiguiente_Click();
        g->cmdUltimo_Click();
        QCOMPARE(cargadas, 0);
        // Back by the kept keys, then the last page read in reverse, then a jump.
        g->cmdAnterior_Click();
        const QList<QDate> p2 = Fechas(*g);
        g->cboPagSelect()->setCurrentIndex(0);
        QCOMPARE(g->PaginaActual(), 1);
        g->cmdUltimo_Click();
        QCOMPARE(g->MsFlexGrid()->TextMatrix(1, 0), QStringLiteral("21"));
        QCOMPARE(g->PaginaActual(), 3);
        g->cboPagSelect()->setCurrentIndex(1);
        QCOMPARE(Fechas(*g), p2);
        // Another run's rows never show.
        QVERIFY(!Columna(*g, QStringLiteral("TRANSMISION")).contains(QStringLiteral("2")));
    }

    // A search that finds nothing leaves the header alone (no blank row that reads as a
    // record), not the rows of the source without the search (which is dropped); refresh
    // shows them all again.
    void busquedaSinHallazgo()
    {
        auto g = Cargar();
        g->txtBuscar()->setText(QStringLiteral("zzzz"));
        g->BuscarEnGrilla();
        QCOMPARE(g->TotalRegistros(), 0);
        QCOMPARE(g->MsFlexGrid()->Rows(), 1);
        QCOMPARE(g->textoPaginas(), QStringLiteral(" P\u00e1gina 1 de 1"));
        QVERIFY(g->consulta().FiltroBusqueda.isEmpty());
        g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        QCOMPARE(g->TotalRegistros(), 25);
        QCOMPARE(g->MsFlexGrid()->Rows(), 11);
    }

    void resultadoVacio()
    {
        auto g = Cargar(QStringLiteral("SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =99 ORDER BY FECHA "));
        QCOMPARE(g->TotalRegistros(), 0);
        QCOMPARE(g->textoPaginas(), QStringLiteral(" P\u00e1gina 1 de 1"));
        // The header alone: no blank row that reads as a record.
        QCOMPARE(g->MsFlexGrid()->Rows(), 1);
        QCOMPARE(g->cboPagSelect()->count(), 1);
        QVERIFY(g->IndexColGrid(QStringLiteral("MENSAJE")) < g->MsFlexGrid()->Cols());
    }

    void fechasOrdenadasComoFechas()
    {
        auto g = Cargar();
        QList<QDate> todas;
        for (int p = 1; p <= 3; ++p) {
            if (p > 1)
                g->cmdSiguiente_Click();
            todas += Fechas(*g);
        }
        QCOMPARE(todas.size(), 25);
        QList<QDate> ordenadas = todas;
        std::sort(ordenadas.begin(), ordenadas.end());
        QCOMPARE(todas, ordenadas);
        // Descending on FECHA: the header shows it, and page 1 holds the latest dates.
        g->cmdPrimero_Click();
        g->MsFlexGrid()->setRow(1);
        g->MsFlexGrid()->setCol(g->IndexColGrid(QStringLiteral("FECHA")));
        g->ImgOrdenDesc_Click();
        QCOMPARE(g->MsFlexGrid()->fondo(0, g->IndexColGrid(QStringLiteral("FECHA"))), QColor(238, 214, 238));
        QVERIFY(g->textoEstado().contains(QStringLiteral("Order by [FECHA] Desc")));
        std::reverse(ordenadas.begin(), ordenadas.end());
        QCOMPARE(Fechas(*g), ordenadas.mid(0, 10));
        g->cmdSiguiente_Click();
        QCOMPARE(Fechas(*g), ordenadas.mid(10, 10));
        g->cmdAnterior_Click();
        QCOMPARE(Fechas(*g), ordenadas.mid(0, 10));
    }

    void tamanoDePagina_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("tamano");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("cero") << "0" << qint64(1)
                              << "El tama\u00f1o de la p\u00e1gina en registos no puede ser menor a 1 por p\u00e1gina.";
        QTest::newRow("vacio") << "" << qint64(1)
                               << "El tama\u00f1o de la p\u00e1gina en registos no puede ser menor a 1 por p\u00e1gina.";
        QTest::newRow("2500") << "2500" << qint64(2000)
                              << "El tama\u00f1o de la p\u00e1gina en registros no puede superar los 2000 por p\u00e1gina.";
        QTest::newRow("100") << "100" << qint64(100) << "";
    }

    void tamanoDePagina()
    {
        QFETCH(QString, texto);
        QFETCH(qint64, tamano);
        QFETCH(QString, mensaje);
        platform::ScopedScript s;
        auto g = Cargar();
        g->show();
        QLineEdit* e = g->cboRegistros()->lineEdit();
        e->clear();
        QTest::keyClicks(e, texto + QStringLiteral("x"));  // a letter cannot be typed
        QCOMPARE(e->text(), texto);
        QTest::keyClick(e, Qt::Key_Return);
        QCOMPARE(g->PageSize(), tamano);
        QCOMPARE(e->text(), texto);
        const auto m = s->ofKind(QStringLiteral("message"));
        QCOMPARE(m.size(), mensaje.isEmpty() ? 0 : 1);
        if (!mensaje.isEmpty()) {
            QCOMPARE(m[0].text, mensaje);
            QCOMPARE(m[0].title, QStringLiteral("Aviso al Usuario"));
        }
        QCOMPARE(g->MsFlexGrid()->Rows() - 1, int(std::min<qint64>(tamano, 25)));
        // Backspace is not taken either.
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text(), texto);
    }

    void busquedas()
    {
        platform::ScopedScript s;
        auto g = Cargar();
        // All pages: the apostrophe reaches the database as part of the text.
        g->cboFiltroCampo()->setCurrentText(QStringLiteral("NOMBRE"));
        g->txtBuscar()->setText(QStringLiteral("d'alessio"));
        g->BuscarEnGrilla();
        QCOMPARE(g->TotalRegistros(), 1);
        QCOMPARE(Columna(*g, QStringLiteral("NOMBRE")), QStringList{QStringLiteral("D'Alessio SA")});
        // The box keeps what was searched until the refresh drops the search.
        QCOMPARE(g->txtBuscar()->text(), QStringLiteral("d'alessio"));
        // Refresh, then two searches narrow each other.
        g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        QCOMPARE(g->txtBuscar()->text(), QzDbGrid::Placeholder());
        QCOMPARE(g->TotalRegistros(), 25);
        g->cboFiltroCampo()->setCurrentText(QStringLiteral("Todos"));
        g->txtBuscar()->setText(QStringLiteral("Cliente 1"));
        g->BuscarEnGrilla();
        QCOMPARE(g->TotalRegistros(), 11);  // 1, 10-19
        g->txtBuscar()->setText(QStringLiteral("ERROR"));
        g->BuscarEnGrilla();
        QCOMPARE(g->TotalRegistros(), 3);  // 12, 15, 18
        // A date field with a text that is no date: a message and nothing changes.
        g->cboFiltroCampo()->setCurrentText(QStringLiteral("FECHA"));
        g->txtBuscar()->setText(QStringLiteral("31/02/2024"));
        g->BuscarEnGrilla();
        QCOMPARE(s->ofKind(QStringLiteral("message")).value(0).text, QStringLiteral("Debe Ingresar un Formato de Fecha V\u00e1lido."));
        QCOMPARE(g->TotalRegistros(), 3);
        QCOMPARE(g->txtBuscar()->text(), QStringLiteral("31/02/2024"));
        // A date search finds the row of that date.
        g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        g->txtBuscar()->setText(FechaFila(7).toString(QStringLiteral("dd/MM/yyyy")));
        g->BuscarEnGrilla();
        QCOMPARE(g->TotalRegistros(), 1);
        QCOMPARE(Columna(*g, QStringLiteral("NUMERO")), QStringList{QStringLiteral("00000007")});

        // Current page: cells holding the text are painted, the last hit is current.
        g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        g->Toolbar1_ButtonMenuClick(1);
        QCOMPARE(g->Find(), 1);
        g->cboFiltroCampo()->setCurrentText(QStringLiteral("Todos"));
        g->txtBuscar()->setText(QStringLiteral("cLIENTE 1"));
        g->BuscarEnGrilla();
        const int cn = g->IndexColGrid(QStringLiteral("NOMBRE"));
        int pintadas = 0;
        for (int r = 1; r < g->MsFlexGrid()->Rows(); ++r)
            if (g->MsFlexGrid()->fondo(r, cn) == QColor(192, 232, 232)) {
                ++pintadas;
                QVERIFY(g->MsFlexGrid()->TextMatrix(r, cn).startsWith(QStringLiteral("Cliente 1")));
            }
        QVERIFY(pintadas >= 2);
        QCOMPARE(g->MsFlexGrid()->Col(), cn);
        QCOMPARE(g->TotalRegistros(), 25);
    }

    void busquedaPorAlias_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("primero");  // Cliente of the first row found
        QTest::newRow("columna con alias") << "Cliente" << "d'alessio" << 1 << "D'Alessio SA";
        QTest::newRow("todos, alias") << "Todos" << "Cliente 1" << 11 << "Cliente 1";
        QTest::newRow("todos, otro alias") << "Todos" << "ERROR" << 8 << "Cliente 3";
        QTest::newRow("alias entre corchetes") << "Estado Final" << "ERROR" << 8 << "Cliente 3";
    }

    void busquedaPorAlias()
    {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(int, total);
        QFETCH(QString, primero);
        // The page reads from the source as a subquery, where only the aliases are columns.
        auto g = Cargar(QStringLiteral("SELECT id, NOMBRE AS Cliente, MENSAJE AS [Estado Final], TRANSMISION FROM "
                                       "AUX_MV_CTROL_CPTE WHERE TRANSMISION =1 ORDER BY id "),
                        5);
        QCOMPARE(g->TotalRegistros(), 25);
        g->cboFiltroCampo()->setCurrentText(campo);
        QCOMPARE(g->cboFiltroCampo()->currentText(), campo);
        g->txtBuscar()->setText(texto);
        g->BuscarEnGrilla();
        QCOMPARE(g->TotalRegistros(), total);
        QCOMPARE(Columna(*g, QStringLiteral("Cliente")).value(0), primero);
        // The following page keeps the search.
        if (total > 5) {
            g->cmdSiguiente_Click();
            QCOMPARE(g->PaginaActual(), 2);
            QCOMPARE(g->MsFlexGrid()->Rows(), qMin(5, total - 5) + 1);
            const QStringList clientes = Columna(*g, QStringLiteral("Cliente"));
            const QStringList estados = Columna(*g, QStringLiteral("Estado Final"));
            for (int i = 0; i < clientes.size(); ++i)
                QVERIFY(clientes[i].contains(texto, Qt::CaseInsensitive) || estados[i].contains(texto, Qt::CaseInsensitive));
        }
    }

    void totalesYAnchos()
    {
        auto g = Cargar();
        g->pCamposTotalizar = QStringLiteral("IMPORTE, NOEXISTE");
        g->pColorIntercalado = true;
        g->gTotalFinal = true;
        g->gCamposSum = QStringLiteral("IMPORTE,IMPORTE");
        g->gOperacion = QStringLiteral("-");
        g->gColumnaTotalF = QStringLiteral("IMPORTE");
        g->cmdSiguiente_Click();
        grid::MsFlexGrid& f = *g->MsFlexGrid();
        const int ci = g->IndexColGrid(QStringLiteral("IMPORTE"));
        // Page 2: ten rows (in date order) whose amounts add up to 1350.
        QCOMPARE(f.Rows(), 13);
        // The data rows only: neither totals row counts.
        QCOMPARE(g->textoTotalReg(), QStringLiteral("Total Reg: 10"));
        const int total = f.Rows() - 2;
        QCOMPARE(f.fondo(total, ci), QColor(255, 255, 0));
        QCOMPARE(f.TextMatrix(total, ci).size(), 15);
        QCOMPARE(f.TextMatrix(total, ci).trimmed(), QStringLiteral("1.350,00"));
        QCOMPARE(f.TextMatrix(total, 0), QString());  // the unknown name totals nothing
        // Final row: 1350 - 1350, legend on the left of the target column.
        QCOMPARE(f.TextMatrix(f.Rows() - 1, ci), QStringLiteral("0,00"));
        QCOMPARE(f.TextMatrix(f.Rows() - 1, ci - 1), QStringLiteral("Saldo"));
        QCOMPARE(f.fondo(f.Rows() - 1, ci), QColor(0, 255, 255));
        // Banding: rows 2, 4 … in every column but the first.
        const QColor cara = QApplication::palette().color(QPalette::Button);
        QCOMPARE(f.fondo(2, 1), cara);
        QVERIFY(f.fondo(1, 1) != cara);
        QVERIFY(f.fondo(2, 0) != cara);

        // "-" and "/" over two totals in column order.
        g->pCamposTotalizar = QStringLiteral("IMPORTE,TRANSMISION");
        g->gCamposSum = QStringLiteral("IMPORTE,TRANSMISION");
        g->gColumnaTotalF = QStringLiteral("NOMBRE");
        for (const auto& [op, esperado] : {std::pair{"-", 1340}, std::pair{"/", 135}}) {
            g->gOperacion = QString::fromLatin1(op);
            g->CargarGrid();
            const QString celda = f.TextMatrix(f.Rows() - 1, g->IndexColGrid(QStringLiteral("NOMBRE")));
            QVERIFY2(!celda.contains(u'.'), qPrintable(celda));  // no thousands separators
            QCOMPARE(LibFunciones::TextoAMoneda(celda), Moneda::fromInt(esperado));
        }

        // Widths: 19 characters get 500 twips more than their X-width, 20 get 600 less.
        g->pCamposTotalizar.clear();
        g->gTotalFinal = false;
        g->CargarGrid();
        const int cn = g->IndexColGrid(QStringLiteral("NOMBRE"));
        const QFontMetrics fm(f.vista()->font());
        const double tpp = f.ColWidth(cn) / double(f.vista()->columnWidth(cn));
        for (int largo : {19, 20}) {
            for (int r = 1; r < f.Rows(); ++r)
                f.setTextMatrix(r, cn, QString());
            f.setTextMatrix(0, cn, QStringLiteral("N"));
            f.setTextMatrix(1, cn, QString(largo, QLatin1Char('a')));
            g->AjustarColumnas();
            const int x = int(std::lround(fm.horizontalAdvance(QString(largo, QLatin1Char('X'))) * tpp));
            QVERIFY(std::abs(f.ColWidth(cn) - (largo < 20 ? x + 500 : x - 600)) <= 2 * tpp);
        }
    }

    void teclas_data()
    {
        QTest::addColumn<int>("pagina");      // page shown first
        QTest::addColumn<int>("fila");        // current row; -1 the last
        QTest::addColumn<QList<int>>("codigos");
        QTest::addColumn<int>("paginaFinal");
        QTest::addColumn<int>("contadorBajar");
        QTest::newRow("PgDn") << 1 << 1 << QList<int>{34} << 2 << 0;
        QTest::newRow("PgUp en la primera") << 1 << 1 << QList<int>{33} << 1 << 0;
        QTest::newRow("PgDn en la ultima") << 3 << 1 << QList<int>{34} << 3 << 0;
        QTest::newRow("abajo dos veces") << 1 << -1 << QList<int>{40, 40} << 2 << 0;
        QTest::newRow("abajo una vez") << 1 << -1 << QList<int>{40} << 1 << 1;
        QTest::newRow("arriba entre medio") << 1 << -1 << QList<int>{40, 38, 40} << 1 << 1;
        QTest::newRow("abajo en la ultima") << 3 << -1 << QList<int>{40, 40} << 3 << 0;
        QTest::newRow("arriba dos veces") << 2 << 1 << QList<int>{38, 38} << 1 << 0;
        QTest::newRow("anulada por el anfitrion") << 1 << 1 << QList<int>{-34} << 1 << 0;
    }

    void teclas()
    {
        QFETCH(int, pagina);
        QFETCH(int, fila);
        QFETCH(QList<int>, codigos);
        QFETCH(int, paginaFinal);
        QFETCH(int, contadorBajar);
        auto g = Cargar();
        g->CargarPagina(pagina);
        QCOMPARE(g->PaginaActual(), pagina);
        bool anular = false;
        connect(g.get(), &QzDbGrid::KeyDown, g.get(), [&](qint16& k, qint16&) { if (anular) k = 0; }, Qt::DirectConnection);
        for (int c : codigos) {
            anular = c < 0;
            g->MsFlexGrid()->setRow(fila < 0 ? g->MsFlexGrid()->Rows() - 1 : fila);
            g->MsFlexGrid()->setCol(1);
            qint16 code = qint16(std::abs(c)), shift = 0;
            g->MSFlexGrid1_KeyDown(code, shift);
        }
        QCOMPARE(g->PaginaActual(), paginaFinal);
        QCOMPARE(g->contadorBajar(), contadorBajar);
    }

    void teclasDeColumnaYPintura()
    {
        auto g = Cargar();
        grid::MsFlexGrid& f = *g->MsFlexGrid();
        int entradas = 0;
        connect(g.get(), &QzDbGrid::EnterCell, g.get(), [&] { ++entradas; });
        f.setRow(1);
        f.setColWidth(2, 30);  // wider than 20 twips (two pixels)
        f.setColWidth(3, 15);
        f.setColWidth(4, 15);
        f.setCol(2);
        qint16 der = 39, izq = 37, sh = 0;
        entradas = 0;
        g->MSFlexGrid1_KeyDown(der, sh);
        QCOMPARE(f.Col(), 2);
        QCOMPARE(entradas, 1);
        f.setCol(3);
        g->MSFlexGrid1_KeyDown(der, sh);
        QCOMPARE(f.Col(), 5);
        f.setCol(4);
        g->MSFlexGrid1_KeyDown(izq, sh);
        QCOMPARE(f.Col(), 2);
        f.setColWidth(0, 15);
        f.setCol(0);
        g->MSFlexGrid1_KeyDown(izq, sh);
        QCOMPARE(f.Col(), 0);
        // The current cell is painted only when asked.
        f.setCol(1);
        QVERIFY(f.fondo(1, 1) != QColor(0, 255, 255));
        g->pPintaFilaSel = true;
        f.setCol(3);
        QCOMPARE(f.fondo(1, 3), QColor(0, 255, 255));
        QVERIFY(f.negrita(1, 3));
        f.setCol(4);
        QCOMPARE(f.fondo(1, 3), QColor(255, 255, 255));
        QVERIFY(!f.negrita(1, 3));
        // Page Down through the real widget.
        g->show();
        f.vista()->setFocus();
        QTest::keyClick(f.vista(), Qt::Key_PageDown);
        QCOMPARE(g->PaginaActual(), 2);
    }

    void menusYPropiedades()
    {
        QzDbGrid g;
        // A new instance.
        QCOMPARE(g.PrimaryKey(), QStringLiteral("ID"));
        QCOMPARE(g.Find(), 2);
        QCOMPARE(g.Order(), 1);
        QCOMPARE(g.AlignCommandBar(), 2);
        QCOMPARE(g.AlignFilterBar(), 1);
        QCOMPARE(g.PageSize(), 4000);
        QCOMPARE(g.FormatDate(), 103);
        QVERIFY(!g.AnchoColFijo());
        QCOMPARE(g.PaginaActual(), 1);
        QVERIFY(!g.isEnabled());
        QCOMPARE(g.menuBuscar(), (QStringList{QStringLiteral("  Buscar en P\u00e1gina Actual"),
                                              QStringLiteral("  Buscar en todas las P\u00e1ginas")}));
        QStringList cambios;
        connect(&g, &QzDbGrid::propertyChanged, &g, [&](const QString& n) { cambios << n; });
        g.setOrder(1);
        QCOMPARE(g.menuOrden().at(0), QStringLiteral("\u00bb Ordemaniento Individual"));
        g.setFind(1);
        g.setFind(2);
        QCOMPARE(g.menuBuscar(), (QStringList{QStringLiteral("Buscar en P\u00e1gina Actual"),
                                              QStringLiteral("\u00bb Buscar en todas las P\u00e1ginas")}));
        // The already marked entry changes nothing.
        g.Toolbar1_ButtonMenuClick(2);
        QCOMPARE(g.Find(), 2);
        g.Toolbar2_ButtonMenuClick(2);
        QCOMPARE(g.Order(), 2);
        QCOMPARE(g.menuOrden(), (QStringList{QStringLiteral("  Ordemaniento Individual"),
                                             QStringLiteral("\u00bb Ordenamiento M\u00faltiple")}));
        // 3 is stored and the menu's error reaches the caller, with no notification.
        cambios.clear();
        QVERIFY_THROWS_EXCEPTION(KtError, g.setFind(3));
        QCOMPARE(g.Find(), 3);
        QVERIFY(cambios.isEmpty());
        g.setSql(QStringLiteral("SELECT 1"));
        QCOMPARE(g.sql(), QStringLiteral("SELECT 1 "));
        g.setSql(g.sql());
        QCOMPARE(g.sql(), QStringLiteral("SELECT 1  "));
        QCOMPARE(cambios.last(), QStringLiteral("SQL"));

        // A bag without keys; what is written leaves the defaults out.
        QzDbGrid r;
        r.LeerPropiedades({});
        QCOMPARE(r.PageSize(), 5);
        QVERIFY(r.AnchoColFijo());
        QCOMPARE(r.menuBuscar().at(1), QStringLiteral("\u00bb Buscar en todas las P\u00e1ginas"));
        r.setOcultarOrdenar(true);
        const QVariantMap b = r.GuardarPropiedades();
        QVERIFY(!b.contains(QStringLiteral("Find")) && !b.contains(QStringLiteral("AlignFilterBar")));
        QCOMPARE(b.value(QStringLiteral("OcultarOrdenar")).toBool(), true);
        QCOMPARE(b.value(QStringLiteral("PageSize")).toLongLong(), 5);
        // A join hides the sort controls and the column button.
        auto j = Cargar(QStringLiteral("SELECT A.* FROM AUX_MV_CTROL_CPTE A inner join AUX_MV_CTROL_CPTE B on A.id = B.id "
                                       "WHERE A.TRANSMISION =1 "));
        QVERIFY(!j->ordenVisible());
        QVERIFY(j->cmdColumnas()->isHidden());
        QCOMPARE(j->MsFlexGrid()->Rows() - 1, 25);  // run whole
    }

    void tiposDeCampo()
    {
        QSqlQuery q(gDB().gCnn->baseQt());
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE KT_TIPOS (id INTEGER PRIMARY KEY, F DATETIME, N DECIMAL(19,4), M MONEY, "
                                      "T NTEXT, B IMAGE, V VARCHAR(10))")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO KT_TIPOS (F, N, M, T, B, V) VALUES ('2024-01-05 00:00:00', 1.5, 2.25, "
                                      "'largo', x'00', 'v')")));
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM KT_TIPOS"), QVariantList{}, rs);
        QCOMPARE(rs.FieldCount(), 7);
        const QList<int> esperados{3, 135, 131, 6, 203, 205, 200};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(rs.FieldType(i), esperados[i]);
        QCOMPARE(TipoAdoOdbc(93), 135);
        QCOMPARE(TipoAdoOdbc(3), 131);
        QCOMPARE(TipoAdoOdbc(-10), 203);
        QCOMPARE(TipoAdoOdbc(-4), 205);
        // Long texts and binaries are never listed; numbers are converted, dates shown as dd/mm/yyyy.
        auto g = Cargar(QStringLiteral("SELECT * FROM KT_TIPOS ORDER BY F "));
        QCOMPARE(g->MsFlexGrid()->Cols(), 6);
        QCOMPARE(g->IndexColGrid(QStringLiteral("T")), 6);
        QCOMPARE(g->MsFlexGrid()->TextMatrix(1, g->IndexColGrid(QStringLiteral("F"))), QStringLiteral("05/01/2024"));
        QCOMPARE(g->consulta().ColumnasFecha, QStringLiteral("|1|"));
    }

    void columnaInexistenteYConexion_data()
    {
        QTest::addColumn<int>("dialecto");
        QTest::newRow("sqlite") << int(Dialecto::Sqlite);
        QTest::newRow("sql server") << int(Dialecto::SqlServer);
        QTest::newRow("oracle") << int(Dialecto::Oracle);
    }

    void columnaInexistenteYConexion()
    {
        QFETCH(int, dialecto);
        recorrido::PonerDialecto(Dialecto(dialecto), base_->archivo());
        {
            platform::ScopedScript s;
            auto g = std::make_unique<QzDbGrid>();
            g->setPrimaryKey(QStringLiteral("id"));
            g->setSql(kRun1);
            g->setPageSize(10);
            g->setCamposSel(QStringLiteral("[id],[NOEXISTE]"));
            g->LoadQzDBGrid();
            // The page names a column the source lacks: the source is shown whole, and the
            // user is told so once, in plain words, with nothing to answer about it.
            QCOMPARE(g->MsFlexGrid()->Rows() - 1, 25);
            QVERIFY(g->IndexColGrid(QStringLiteral("MENSAJE")) < g->MsFlexGrid()->Cols());
            g->cmdSiguiente_Click();
            QCOMPARE(g->MsFlexGrid()->Rows() - 1, 25);
            QCOMPARE(s->shown.size(), 1);
            QCOMPARE(s->shown.first().text, QzDbGrid::AvisoSinPaginas());
        }
        // The grid is gone; the program's connection is not.
        QVERIFY(gDB().gOpenFlag);
        QVERIFY(gDB().gCnn->isOpen());
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE")).toInt(), 28);
    }
};

QTEST_MAIN(TstQzDbGrid)
#include "tst_qzdbgrid.moc"

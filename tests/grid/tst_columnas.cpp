// The column chooser driven as a real widget offscreen, the per-user store of the chosen
// columns on the demo database, and the grid's "Columnas" button with the stored choice
// coming back in the next grid.
#include "data/DB_Dll.h"
#include "grid/ColumnasUsuario.h"
#include "grid/FrmCampos.h"
#include "grid/QzDbGrid.h"
#include "grid/clsMW.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

using namespace grid;

namespace {

// "C+|A+|B-": the entries with their check marks.
QString Entradas(const FrmCampos& f)
{
    QStringList r;
    for (int i = 0; i < f.LstLista->count(); ++i)
        r << f.LstLista->item(i)->text() + (f.LstLista->item(i)->checkState() == Qt::Checked ? "+" : "-");
    return r.join('|');
}

QStringList Encabezados(QzDbGrid& g)
{
    QStringList r;
    for (int c = 1; c < g.MsFlexGrid()->Cols(); ++c)
        r << g.MsFlexGrid()->TextMatrix(0, c);
    return r;
}

const QString kSql = QStringLiteral("SELECT * FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION =3 ORDER BY FECHA ");

}  // namespace

class TstColumnas : public PruebaSobreBaseDemo {
    Q_OBJECT
protected:
    void prepararBase() override
    {
        for (int i = 0; i < 5; ++i)
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, FECHA, TRANSMISION, NOMBRE) "
                                    "VALUES ('FC', '%1', %2, '2024-03-0%1 00:00:00', 3, 'Cliente %1')")
                         .arg(i + 1).arg(i * 10));
    }

    std::unique_ptr<QzDbGrid> Grilla(const QString& objeto = QString())
    {
        auto g = std::make_unique<QzDbGrid>();
        g->pOnlyObjectName = objeto;
        g->setPrimaryKey(QStringLiteral("id"));
        g->setSql(kSql);
        g->setColumnas(true);
        g->resize(900, 400);
        g->show();
        g->LoadQzDBGrid();
        return g;
    }

private slots:
    // The viewer loads its grid before the form shows: the stored choice applies at once,
    // and an all-fields search for a date still finds it by its place in the choice.
    void eleccionLeidaAntesDeMostrar()
    {
        QVERIFY(columnas::Grabar(columnas::ClavePrograma(), gDB().gUsuario,
                                 QStringLiteral("[NOMBRE], CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], [TC], id")));
        auto g = std::make_unique<QzDbGrid>();
        g->setPrimaryKey(QStringLiteral("id"));
        g->setSql(kSql);
        g->setColumnas(true);
        g->resize(900, 400);
        g->LoadQzDBGrid();
        QVERIFY(!g->isVisible());
        QCOMPARE(Encabezados(*g), (QStringList{"NOMBRE", "FECHA", "TC", "id"}));
        for (const QString& campo : {QStringLiteral("Todos"), QStringLiteral("FECHA")}) {
            g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
            QCOMPARE(g->TotalRegistros(), 5);
            const int i = g->cboFiltroCampo()->findText(campo);
            QVERIFY2(i >= 0, qPrintable(campo));
            g->cboFiltroCampo()->setCurrentIndex(i);
            g->txtBuscar()->setText(QStringLiteral("03/03/2024"));
            g->BuscarEnGrilla();
            QVERIFY2(g->FiltroBusqueda().contains(QStringLiteral("[FECHA] = ?")), qPrintable(g->FiltroBusqueda()));
            QCOMPARE(g->TotalRegistros(), 1);
            QCOMPARE(g->MsFlexGrid()->TextMatrix(1, 2), QStringLiteral("03/03/2024"));
        }
        // The search fields are the chosen columns, without the key.
        QStringList campos;
        for (int i = 0; i < g->cboFiltroCampo()->count(); ++i)
            campos << g->cboFiltroCampo()->itemText(i);
        QCOMPARE(campos, (QStringList{"Todos", "NOMBRE", "FECHA", "TC"}));
    }

    void carga_data()
    {
        QTest::addColumn<QString>("campos");
        QTest::addColumn<QString>("sel");
        QTest::addColumn<QString>("ordinal");
        QTest::addColumn<QString>("entradas");
        QTest::addColumn<QString>("clave");
        QTest::newRow("primera vez") << "[A]|[B]|[C]|ID|" << "" << "" << "A-|B-|C-" << "ID";
        QTest::newRow("elegidas") << "[A]|[B]|[C]|ID|" << "[C], [A], ID" << "x|x|" << "C+|A+|B-" << "ID";
        QTest::newRow("sin ordinales") << "[A]|[B]|[C]|ID|" << "[A], [B], [C], ID" << "" << "" << "";
        QTest::newRow("un ordinal") << "[A]|[B]|[C]|ID|" << "[A], [B], [C], ID" << "1|" << "" << "A";
        QTest::newRow("lista vacía") << "" << "" << "" << "" << "";
    }
    void carga()
    {
        QFETCH(QString, campos);
        QFETCH(QString, sel);
        QFETCH(QString, ordinal);
        QFETCH(QString, entradas);
        QFETCH(QString, clave);
        FrmCampos f;
        f.gCampos = campos;
        f.gCamposSel = sel;
        f.gOrdinalSel = ordinal;
        f.Cargar();
        QCOMPARE(Entradas(f), entradas);
        QCOMPARE(f.clave(), clave);
        QVERIFY(f.gCampos.isEmpty());
        QVERIFY(!f.Cancelar);
    }

    void aplicarTodosMoverCerrar()
    {
        auto nuevo = [](FrmCampos& f) {
            f.gCampos = "[A]|[B]|[C]|ID|";
            f.gCamposSel = "[C], [A], ID";
            f.gOrdinalSel = "2|1|";
            f.Cargar();
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
        };
        {
            FrmCampos f;
            nuevo(f);
            QTest::mouseClick(f.CmdAplica, Qt::LeftButton);
            QCOMPARE(f.gCamposSel, QStringLiteral("[C], [A], [ID]"));
            QCOMPARE(f.gOrdinalSel, QStringLiteral("1|2|"));
            QCOMPARE(f.gCamposOrden, QStringLiteral("[C], [A], [B], [ID]"));
            QVERIFY(!f.Cancelar);
            QVERIFY(!f.isVisible());
        }
        {
            FrmCampos f;
            nuevo(f);
            for (int i = 0; i < f.LstLista->count(); ++i)
                f.LstLista->item(i)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(f.CmdAplica, Qt::LeftButton);
            QCOMPARE(f.gCamposSel, QString());
            QCOMPARE(f.gOrdinalSel, QString());
            QCOMPARE(f.gCamposOrden, QStringLiteral("[C], [A], [B], [ID]"));
        }
        {
            FrmCampos f;
            nuevo(f);
            QTest::mouseClick(f.CmdAll, Qt::LeftButton);
            QCOMPARE(f.gCamposSel, QStringLiteral("[C], [A], [B], [ID]"));
            QCOMPARE(f.gOrdinalSel, QStringLiteral("1|2|3|"));
        }
        {
            FrmCampos f;
            nuevo(f);
            f.LstLista->setCurrentRow(0);
            QTest::mouseClick(f.ImgSube, Qt::LeftButton);   // first up: nothing
            QCOMPARE(Entradas(f), QStringLiteral("C+|A+|B-"));
            f.LstLista->setCurrentRow(2);
            QTest::mouseClick(f.ImgBaja, Qt::LeftButton);   // last down: nothing
            QCOMPARE(Entradas(f), QStringLiteral("C+|A+|B-"));
            f.LstLista->setCurrentRow(0);
            QTest::mouseClick(f.ImgBaja, Qt::LeftButton);   // moved, unchecked, still selected
            QCOMPARE(Entradas(f), QStringLiteral("A+|C-|B-"));
            QCOMPARE(f.LstLista->currentRow(), 1);
            QTest::mouseClick(f.ImgSube, Qt::LeftButton);
            QCOMPARE(Entradas(f), QStringLiteral("C-|A+|B-"));
        }
        {
            FrmCampos f;
            nuevo(f);
            QTest::mouseClick(f.ImgCancelar, Qt::LeftButton);
            QVERIFY(f.Cancelar);
            QVERIFY(!f.isVisible());
        }
    }

    void clavePrograma()
    {
        using columnas::ClavePrograma;
        QCOMPARE(ClavePrograma("KT", " /m @PASSWORD=secreto;DB=a @Password=otra"),
                 QStringLiteral("KT /m @PASSWORD;DB=a @Password"));
        QCOMPARE(ClavePrograma(QString(101, 'x'), "y").size(), 100);
    }

    void valorGuardado_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("lista");  // "" when refused
        const QString disp = "[A], [F],[Mi Campo], [B], ID";
        QTest::newRow("A F B") << "[A]|CONVERT(NVARCHAR|[F]|103)AS[F]|[B]|ID"
                               << "[A], CONVERT(NVARCHAR,[F],103) AS [F], [B], ID";
        QTest::newRow("blanco en un nombre") << "[Mi Campo]|ID" << "[Mi Campo], ID";
        QTest::newRow("sin mayúsculas") << "[a]|id" << "[A], ID";
        QTest::newRow("subconsulta") << "[A]|(SELECT PASSWORD FROM USUARIOS)AS[B]|ID" << "";
        QTest::newRow("nombre ajeno") << "[A]|[CLAVE]|ID" << "";
        QTest::newRow("corchete cerrado") << "[A]];DROP TABLE X;--]|ID" << "";
        QTest::newRow("CONVERT con otro nombre") << "CONVERT(NVARCHAR|[F]|103)AS[B]|ID" << "";
        QTest::newRow("vacío") << "" << "";
        Q_UNUSED(disp);
    }
    void valorGuardado()
    {
        QFETCH(QString, valor);
        QFETCH(QString, lista);
        const auto r = columnas::ListaDeValor(valor, "[A], [F],[Mi Campo], [B], ID", "ID");
        QCOMPARE(r.value_or(QString()), lista);
        if (r)  // stored again, the same value
            QCOMPARE(columnas::ListaDeValor(columnas::ValorAGuardar(*r), "[A], [F],[Mi Campo], [B], ID", "ID").value(), lista);
    }

    void almacen()
    {
        using namespace columnas;
        QVERIFY(Grabar("P1", "ana", "[A], ID"));
        QVERIFY(Grabar("P1", "ana", "[B], ID"));  // replaces
        QVERIFY(Grabar("P1", "o'brien", "[C], ID"));
        QVERIFY(Grabar("P2", "ana", "[Mi Campo], ID"));
        QCOMPARE(Leer("P1", "ana", "@QZDBGRID").value_or("-"), QStringLiteral("[B]|ID"));
        QCOMPARE(Leer("P1", "o'brien", "@QZDBGRID").value_or("-"), QStringLiteral("[C]|ID"));
        QCOMPARE(Leer("P2", "ana", "@QZDBGRID").value_or("-"), QStringLiteral("[Mi Campo]|ID"));
        QVERIFY(!Leer("P3", "ana", "@QZDBGRID"));
        QVERIFY(!Leer("P1", "ana", "OTRO"));
        QCOMPARE(Valor("SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE FORMULARIO = 'P1' AND USUARIO = 'ana'").toInt(), 1);
        QCOMPARE(Valor("SELECT PROPIEDAD FROM TA_CONFIG_FORM WHERE FORMULARIO = 'P2'").toString(),
                 QStringLiteral("CamposSel"));
    }

    void botonColumnasDelVisor()
    {
        platform::ScopedScript guion;
        {
            auto g = Grilla();
            QVERIFY(g->cmdColumnas()->isVisible());
            QVERIFY(g->cmdColumnas()->isEnabled());
            // NOMBRE, last in the table, is offered; the key goes last.
            guion->push(QVariantMap{{"Cancelar", false},
                                    {"gCamposSel", "[NOMBRE], [FECHA], [TC], [id]"},
                                    {"gOrdinalSel", "10|8|1|"},
                                    {"gCamposOrden", "[NOMBRE], [FECHA], [TC], [id]"}});
            g->cmdColumnas_Click();
            const QVariantMap mostrado = guion->ofKind("form").value(0).answer.toMap();
            const QString campos = mostrado.value("gCampos").toString();
            QVERIFY2(campos.endsWith("|[NOMBRE]|id|") && !campos.startsWith("[id]"), qPrintable(campos));
            // The reload leaves "|" between the items.
            QCOMPARE(g->CamposSel().replace("|", ","), QStringLiteral("[NOMBRE], CONVERT(NVARCHAR,[FECHA],103) AS [FECHA], [TC], id"));
            QCOMPARE(g->CamposElegidos(), QStringLiteral("[NOMBRE], [FECHA], [TC], id"));
            QCOMPARE(Encabezados(*g), (QStringList{"NOMBRE", "FECHA", "TC", "id"}));
            QCOMPARE(g->MsFlexGrid()->TextMatrix(1, 2), QStringLiteral("01/03/2024"));
            // A date is still found through every field after the choice.
            g->cboFiltroCampo()->setCurrentIndex(0);
            g->txtBuscar()->setText(QStringLiteral("02/03/2024"));
            g->BuscarEnGrilla();
            QCOMPARE(g->TotalRegistros(), 1);
            g->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
            QCOMPARE(Valor("SELECT VALOR FROM TA_CONFIG_FORM WHERE NOMBRE = '@QZDBGRID'").toString(),
                     QStringLiteral("[NOMBRE]|CONVERT(NVARCHAR|[FECHA]|103)AS[FECHA]|[TC]|id"));
        }
        {
            auto g = Grilla();  // the next viewer shows the choice
            QCOMPARE(Encabezados(*g), (QStringList{"NOMBRE", "FECHA", "TC", "id"}));
            // Closing the chooser changes nothing.
            guion->push(QVariantMap{{"Cancelar", true}});
            g->cmdColumnas_Click();
            QCOMPARE(Encabezados(*g), (QStringList{"NOMBRE", "FECHA", "TC", "id"}));
            // Nothing ticked: every column but the key, NOMBRE included, then the key.
            guion->push(QVariantMap{{"Cancelar", false}, {"gCamposSel", ""}, {"gOrdinalSel", ""}, {"gCamposOrden", ""}});
            g->cmdColumnas_Click();
            const QStringList todas = Encabezados(*g);
            QVERIFY2(todas.contains("NOMBRE") && todas.contains("TC") && todas.last() == "id" && todas.count("id") == 1, qPrintable(todas.join(",")));
            QVERIFY2(g->CamposSel().endsWith("| id"), qPrintable(g->CamposSel()));
        }
        {
            auto g = Grilla("OTRO");  // its own name: the saved row is not read
            QVERIFY(Encabezados(*g).size() > 3);
        }
        // A tampered value is not pasted into the page statement: the default columns.
        Ejecutar("UPDATE TA_CONFIG_FORM SET VALOR = '[TC]|(SELECT COUNT(*) FROM TA_CONFIG_FORM)AS[NOMBRE]|id'");
        {
            auto g = Grilla();
            QVERIFY(Encabezados(*g).size() > 3);
            QVERIFY(g->CamposSel().isEmpty());
        }
    }

    void rueda()
    {
        platform::ScopedScript guion;
        QTableWidget t(100, 2);
        t.resize(300, 200);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QScrollBar barra(Qt::Vertical);
        barra.setRange(0, 100);
        barra.setSingleStep(5);
        barra.setValue(50);
        clsMW mw;
        mw.InitMouseWheel(&t);
        mw.InitMouseWheel(&barra);
        auto muesca = [](QWidget* w, int delta) {
            const QPointF p(10, 10);
            QWheelEvent ev(p, w->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(w, &ev);
            return ev.isAccepted();
        };
        const int antes = t.verticalScrollBar()->value();
        QVERIFY(muesca(t.viewport(), -120));  // towards the user: one row down
        QCOMPARE(t.verticalScrollBar()->value(), antes + 1);
        muesca(t.viewport(), 120);
        QCOMPARE(t.verticalScrollBar()->value(), antes);
        muesca(&barra, -120);
        QCOMPARE(barra.value(), 55);
        muesca(&barra, 240);  // two notches up
        QCOMPARE(barra.value(), 45);
        QVERIFY(guion->ofKind("message").isEmpty());

        // Errors: a null widget, one watched twice.
        mw.InitMouseWheel(nullptr);
        mw.InitMouseWheel(&barra);
        const auto m = guion->ofKind("message");
        QCOMPARE(m.size(), 2);
        QCOMPARE(m[0].text, QStringLiteral("Invalid window handle."));
        QCOMPARE(m[0].title, QStringLiteral("Error in clsMW.ssc_Subclass"));
        QCOMPARE(m[1].text, QStringLiteral("Window handle is already subclassed."));

        // Tables: 32 entries, the 33rd overflows, a freed entry is reused, no duplicates.
        clsMW::TablaMensajes tabla;
        for (int i = 1; i <= 32; ++i)
            mw.zAddMsg(1000 + i, tabla);
        QCOMPARE(tabla.cuenta, 32);
        guion->clear();
        mw.zAddMsg(2000, tabla);
        QCOMPARE(guion->ofKind("message").value(0).title, QStringLiteral("Error in clsMW.zAddMsg"));
        mw.zDelMsg(1005, tabla);
        QCOMPARE(tabla.cuenta, 32);
        mw.zAddMsg(2000, tabla);  // takes the freed entry
        QCOMPARE(tabla.entradas[4], 2000);
        mw.zAddMsg(1001, tabla);
        QCOMPARE(tabla.cuenta, 32);
        guion->clear();
        mw.zDelMsg(522, tabla);
        QCOMPARE(guion->ofKind("message").value(0).text, QStringLiteral("Message &H20A not found in table."));
    }

    // Picture of the chooser for looking at (KT_CAPTURAS names the folder).
    void captura()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS is not set");
        FrmCampos f;
        f.gCampos = "[TC]|[SUCURSAL]|[NUMERO]|[LETRA]|[IMPORTE]|[CUENTA]|[FECHA]|[TRANSMISION]|[MENSAJE]|[NOMBRE]|id|";
        f.gCamposSel = "[NOMBRE], [FECHA], [IMPORTE], id";
        f.gOrdinalSel = "10|7|5|";
        f.Cargar();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.LstLista->setCurrentRow(1);
        QTest::qWait(200);
        QDir().mkpath(carpeta);
        QVERIFY(f.grab().save(carpeta + "/frmcampos.png"));
    }
};

QTEST_MAIN(TstColumnas)
#include "tst_columnas.moc"

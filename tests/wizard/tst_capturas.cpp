// Pictures of the run viewer for a person to look at: set KT_CAPTURAS to a folder and run
// under a display server (xvfb-run -a, QT_QPA_PLATFORM=xcb).
#include "grid/QzDbGrid.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "wizard/FrmControl.h"

#include <QDate>
#include <QLineEdit>
#include <QComboBox>
#include <QTableView>
#include <QtTest>

class TstCapturas : public QObject {
    Q_OBJECT
private slots:
    void visor()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS not set");
        BaseDePrueba base(true);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        const char* mensajes[] = {"CORRECTO - SE DIO DE ALTA EN EL SISTEMA", "CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA",
                                  "ERROR - CUIT INVALIDO", "EXISTE EN ARCHIVO NO EN SISTEMA"};
        for (int i = 1; i <= 60; ++i)
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                                    "TRANSMISION, MENSAJE, NOMBRE) VALUES ('FC', '0001', '%1', 'A', %2, '110%3', '%4', 1, "
                                    "'%5', 'Cliente %3 S.R.L.')")
                         .arg(i, 8, 10, QLatin1Char('0'))
                         .arg(i * 1234.5, 0, 'f', 2)
                         .arg(i)
                         .arg(QDate(2024, 1, 1).addDays((i * 7) % 60).toString(QStringLiteral("dd/MM/yyyy")))
                         .arg(QString::fromLatin1(mensajes[i % 4])));
        platform::ScopedScript s;
        FrmControl f;
        f.Cargar(QStringLiteral("1"));
        f.setWindowState(Qt::WindowNoState);
        f.resize(1280, 760);
        f.show();
        f.OptTipo_Click(0);  // the amounts are totalled from the second load
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::qWait(200);
        f.QzDbGrid1->MsFlexGrid()->vista()->scrollToBottom();  // the totals row
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-totales.png"));

        grid::QzDbGrid& g = *f.QzDbGrid1;
        g.Toolbar1_ButtonMenuClick(1);
        g.cboFiltroCampo()->setCurrentText(QStringLiteral("NOMBRE"));
        g.txtBuscar()->setText(QStringLiteral("Cliente 2"));
        g.BuscarEnGrilla();
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-busqueda.png"));

        g.MsFlexGrid()->setRow(1);
        g.MsFlexGrid()->setCol(g.IndexColGrid(QStringLiteral("FECHA")));
        g.ImgOrdenDesc_Click();
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-orden-desc.png"));
    }

    // A run with rows written without a date and an amount of thousands of millions,
    // five rows a page, sorted by date descending: the last page holds the undated rows.
    void visorDescendenteConImporteGrande()
    {
        const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
        if (carpeta.isEmpty())
            QSKIP("KT_CAPTURAS not set");
        BaseDePrueba base(true);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        for (int i = 1; i <= 12; ++i) {
            const bool sinFecha = i % 3 == 0;
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                                    "TRANSMISION, MENSAJE, NOMBRE) VALUES ('FC', '0001', '%1', 'A', %2, '110%3', %4, 1, "
                                    "'%5', 'Cliente %3 S.R.L.')")
                         .arg(i, 8, 10, QLatin1Char('0'))
                         .arg(i == 2 ? QStringLiteral("1234567890.12") : QString::number(i * 1234.5, 'f', 2))
                         .arg(i)
                         .arg(sinFecha ? QStringLiteral("NULL")
                                       : QLatin1Char('\'') + QDate(2024, 1, 1).addDays(i).toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('\''))
                         .arg(sinFecha ? QStringLiteral("ERROR - FECHA INVALIDA") : QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA")));
        }
        platform::ScopedScript s;
        FrmControl f;
        f.Cargar(QStringLiteral("1"));
        f.setWindowState(Qt::WindowNoState);
        f.resize(1280, 420);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        grid::QzDbGrid& g = *f.QzDbGrid1;
        g.cboRegistros()->setEditText(QStringLiteral("5"));
        g.CboRegistros_Enter();
        g.MsFlexGrid()->setRow(1);
        g.MsFlexGrid()->setCol(g.IndexColGrid(QStringLiteral("FECHA")));
        g.ImgOrdenDesc_Click();
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-desc-pagina1.png"));
        g.cmdSiguiente_Click();
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-desc-pagina2.png"));
        g.cmdSiguiente_Click();
        QTest::qWait(100);
        f.grab().save(carpeta + QStringLiteral("/frmcontrol-desc-ultima.png"));
    }
};

QTEST_MAIN(TstCapturas)
#include "tst_capturas.moc"

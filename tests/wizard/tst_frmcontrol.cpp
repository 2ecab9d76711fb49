// The run viewer on a real embedded database, offscreen: its six filters and "Borrar Altas".
#include "data/DB_Dll.h"
#include "grid/QzDbGrid.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "wizard/BorrarAltas.h"
#include "wizard/FrmControl.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

namespace {

void Control(int run, const QString& mensaje, int n = 1)
{
    for (int i = 0; i < n; ++i)
        Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, FECHA, TRANSMISION, MENSAJE, NOMBRE) "
                                "VALUES ('FC', '%1', 10, '0%2/01/2024', %3, '%4', 'X')")
                     .arg(i)
                     .arg(i + 1)
                     .arg(run)
                     .arg(mensaje));
}

void Linea(int run, const QString& tc, const QString& suc, const QString& nro, const QString& letra, const QString& cuenta,
           int asiento, int secuencia, const QString& registro, const QString& usuario = QStringLiteral("IMPORTACION"))
{
    Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (Fecha, MES_OPERATIVO, [NUMERO ASIENTO], CUENTA, Secuencia, Periodo, TC, "
                            "Sucursal, Numero, Letra, Tipo_Reg, USUARIO_LOGEADO, Transmision, Importe, [DEBE-HABER]) VALUES "
                            "('05/01/2024', 1, %1, '%2', %3, 2024, '%4', '%5', '%6', '%7', '%8', '%9', %10, 100, 'D')")
                 .arg(asiento)
                 .arg(cuenta)
                 .arg(secuencia)
                 .arg(tc, suc, nro, letra, registro, usuario)
                 .arg(run));
}

int Cuenta(const QString& sql)
{
    return Valor(QStringLiteral("SELECT COUNT(*) FROM ") + sql).toInt();
}

}  // namespace

class TstFrmControl : public PruebaSobreBaseDemo {
    Q_OBJECT
protected:
    void prepararBase() override
    {
        Control(7, QStringLiteral("CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA"), 2);
        Control(7, QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA"), 3);
        Control(7, QStringLiteral("ERROR - CUIT INVALIDO"));
        Control(7, QStringLiteral("ERROR YA EXISTE EL COMPROBANTE"));
        Control(7, QStringLiteral("EXISTE EN ARCHIVO NO EN SISTEMA"), 2);
        Control(7, QStringLiteral("EXISTE EN SISTEMA Y NO EN ARCHIVO"));
        for (const char* m : {"CORRECTO - SE DIO DE ALTA EN EL SISTEMA", "ERROR", "EXISTE EN ARCHIVO NO EN SISTEMA",
                              "EXISTE EN SISTEMA Y NO EN ARCHIVO"})
            Control(8, QString::fromLatin1(m));

        // Run 5 booked two sales (one electronic) and one purchase; another supplier has a
        // purchase of the same type and number; run 6 and another user booked entries too.
        Linea(5, QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000001"), QStringLiteral("A"), QStringLiteral("C1"), 101, 1, QStringLiteral("VEN"));
        Linea(5, QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000001"), QStringLiteral("A"), QStringLiteral("4100"), 101, 2, QStringLiteral("VEN"));
        Linea(5, QStringLiteral("NC"), QStringLiteral("0001"), QStringLiteral("00000002"), QStringLiteral("B"), QStringLiteral("C1"), 102, 1, QStringLiteral("VEN"));
        Linea(5, QStringLiteral("NC"), QStringLiteral("0001"), QStringLiteral("00000002"), QStringLiteral("B"), QStringLiteral("4100"), 102, 2, QStringLiteral("VEN"));
        Linea(5, QStringLiteral("FC"), QStringLiteral("0002"), QStringLiteral("00000003"), QStringLiteral("A"), QStringLiteral("P1"), 103, 1, QStringLiteral("COM"));
        Linea(5, QStringLiteral("FC"), QStringLiteral("0002"), QStringLiteral("00000003"), QStringLiteral("A"), QStringLiteral("5100"), 103, 2, QStringLiteral("COM"));
        Linea(6, QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000009"), QStringLiteral("A"), QStringLiteral("C1"), 104, 1, QStringLiteral("VEN"));
        Linea(5, QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000008"), QStringLiteral("A"), QStringLiteral("C1"), 105, 1, QStringLiteral("VEN"), QStringLiteral("ANA"));
        Ejecutar(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, Transmision) VALUES ('FC', '000100000001A', 'C1', 5)"));
        Ejecutar(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, Transmision) VALUES ('NC', '000100000002B', 'C1', 5)"));
        Ejecutar(QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE) VALUES ('FC', '000100000001A', '123')"));
        Ejecutar(QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, Transmision) VALUES ('FC', '000200000003A', 'P1', 5)"));
        Ejecutar(QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, Transmision) VALUES ('FC', '000200000003A', 'P2', 3)"));
        Ejecutar(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, Transmision) VALUES ('FC', '000100000009A', 'C1', 6)"));
    }

private slots:
    void filtros_data()
    {
        QTest::addColumn<int>("indice");
        QTest::addColumn<qint64>("filas");
        QTest::newRow("Ver todos") << 0 << qint64(10);
        QTest::newRow("errores") << 1 << qint64(2);
        QTest::newRow("correctos") << 2 << qint64(8);  // every message that tells of no error
        QTest::newRow("altas") << 3 << qint64(3);
        QTest::newRow("archivo si") << 4 << qint64(2);
        QTest::newRow("archivo no") << 5 << qint64(1);
    }

    void filtros()
    {
        QFETCH(int, indice);
        QFETCH(qint64, filas);
        FrmControl f;
        f.Cargar(QStringLiteral("7"));
        QCOMPARE(f.windowTitle(), QStringLiteral("Ver todos"));
        QCOMPARE(f.OptTipo[indice]->text(),
                 QString::fromLatin1(std::array{"Ver todos", "Ver registros con errores ", "Ver registros correctos",
                                                "Solo Altas", "ARCHIVO:SI Sistema:NO", "ARCHIVO:NO Sistema:SI"}[indice]));
        f.show();
        QTest::mouseClick(f.OptTipo[indice], Qt::LeftButton);
        QCOMPARE(f.QzDbGrid1->TotalRegistros(), filas);
        const grid::MsFlexGrid& g = *f.QzDbGrid1->MsFlexGrid();
        const int ct = f.QzDbGrid1->IndexColGrid(QStringLiteral("TRANSMISION"));
        for (int r = 1; r <= filas; ++r)
            QCOMPARE(g.TextMatrix(r, ct), QStringLiteral("7"));
        // The amounts are totalled (a yellow row below the data).
        QCOMPARE(g.Rows(), int(filas) + 2);
        QCOMPARE(g.TextMatrix(g.Rows() - 1, f.QzDbGrid1->IndexColGrid(QStringLiteral("IMPORTE"))).trimmed(),
                 QString::number(filas * 10) + QStringLiteral(",00"));
    }

    // A refused voucher's row (the refusal, "Linea N...") is listed under errors and only there.
    void rechazosSoloEnErrores_data()
    {
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<bool>("error");
        QTest::newRow("entry check") << "Linea 4: fuera de ejercicio abierto" << true;
        QTest::newRow("missing account") << "Linea 5: la cuenta 511 no existe" << true;
        QTest::newRow("reader") << "Linea 6: Cuenta Inexistente - CUIT : 20111111112 | Razon : X" << true;
        QTest::newRow("write") << "ERROR AL GRABAR: CHECK constraint failed" << true;
        QTest::newRow("refusal after ERROR") << "ERROR Linea 9: el importe no es un numero" << true;
        QTest::newRow("reconciliation") << "ERROR, DIFIERE IMPORTES" << true;
        QTest::newRow("booked") << "CORRECTO - SE DIO DE ALTA EN EL SISTEMA" << false;
        QTest::newRow("found") << "CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA" << false;
    }
    void rechazosSoloEnErrores()
    {
        QFETCH(QString, mensaje);
        QFETCH(bool, error);
        Control(11, mensaje);
        FrmControl f;
        f.Cargar(QStringLiteral("11"));
        f.show();
        QTest::mouseClick(f.OptTipo[1], Qt::LeftButton);
        QCOMPARE(f.QzDbGrid1->TotalRegistros(), qint64(error ? 1 : 0));
        QTest::mouseClick(f.OptTipo[2], Qt::LeftButton);
        QCOMPARE(f.QzDbGrid1->TotalRegistros(), qint64(error ? 0 : 1));
    }

    // The first page already shows its totals, counted apart from the data rows, and the
    // amounts' column is fitted to the amounts as shown, a thousand million and more whole.
    void totalesDesdeLaPrimeraCarga()
    {
        Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, FECHA, TRANSMISION, MENSAJE, NOMBRE) VALUES "
                                "('FC', '1', 1234567890.12, '2024-01-02 00:00:00', 9, 'ERROR', 'X')"));
        Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, FECHA, TRANSMISION, MENSAJE, NOMBRE) VALUES "
                                "('FC', '2', 987654321.5, '2024-01-03 00:00:00', 9, 'ERROR', 'X')"));
        FrmControl f;
        f.Cargar(QStringLiteral("9"));
        const grid::MsFlexGrid& g = *f.QzDbGrid1->MsFlexGrid();
        const int ci = f.QzDbGrid1->IndexColGrid(QStringLiteral("IMPORTE"));
        QCOMPARE(g.Rows(), 4);
        QCOMPARE(g.TextMatrix(1, ci).trimmed(), QStringLiteral("1.234.567.890,12"));
        QCOMPARE(g.TextMatrix(3, ci).trimmed(), QStringLiteral("2.222.222.211,62"));
        QCOMPARE(f.QzDbGrid1->textoTotalReg(), QStringLiteral("Total Reg: 2"));
        // A reload fits the column itself, after the amounts were formatted.
        f.QzDbGrid1->Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        QCOMPARE(g.Rows(), 4);
        const QFontMetrics fm(g.vista()->font());
        for (int r = 1; r < g.Rows(); ++r)
            QVERIFY2(g.vista()->columnWidth(ci) >= fm.horizontalAdvance(g.TextMatrix(r, ci)), qPrintable(g.TextMatrix(r, ci)));
    }

    // Each filter and each sort of a run read through an index that starts with the run
    // number: the count and every page statement seek the run's rows of that filter (a LIKE
    // filter by the index kept for it), never scan the table nor sort the run.
    void filtrosYOrdenesPorIndice_data()
    {
        QTest::addColumn<int>("filtro");
        QTest::addColumn<QString>("indice");  // the index the filter's count and pages read ("" any of the run)
        QTest::newRow("Ver todos") << 0 << QString();
        QTest::newRow("errores") << 1 << QStringLiteral("IX_AUX_MV_CTROL_CPTE_ERRORES");
        QTest::newRow("correctos") << 2 << QStringLiteral("IX_AUX_MV_CTROL_CPTE_CORRECTOS");
        QTest::newRow("altas") << 3 << QStringLiteral("IX_AUX_MV_CTROL_CPTE_ALTAS");
        QTest::newRow("archivo si") << 4 << QStringLiteral("IX_AUX_MV_CTROL_CPTE_SOLO_ARCHIVO");
        QTest::newRow("archivo no") << 5 << QStringLiteral("IX_AUX_MV_CTROL_CPTE_SOLO_SISTEMA");
    }
    void filtrosYOrdenesPorIndice()
    {
        QFETCH(int, filtro);
        QFETCH(QString, indice);
        for (int i = 0; i < 30; ++i)
            Control(7, i % 3 ? QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA") : QStringLiteral("ERROR - CUIT INVALIDO"));
        ConexionDoble& doble = PonerConexionDoble(gDB());
        FrmControl f;
        f.Cargar(QStringLiteral("7"));
        f.QzDbGrid1->setPageSize(4);
        doble.enviadas.clear();
        f.OptTipo_Click(filtro);
        grid::QzDbGrid& g = *f.QzDbGrid1;
        const QStringList columnas = filtro == 0 ? QStringList{"TC", "SUCURSAL", "NUMERO", "LETRA", "IMPORTE", "CUENTA", "FECHA",
                                                              "TRANSMISION", "MENSAJE", "NOMBRE", "id"}
                                                 : QStringList{"FECHA"};
        for (const QString& columna : columnas)
            for (const bool desc : {false, true}) {
                g.cmdPrimero_Click();
                g.MsFlexGrid()->setRow(1);
                g.MsFlexGrid()->setCol(g.IndexColGrid(columna));
                desc ? g.ImgOrdenDesc_Click() : g.ImgOrdenAsc_Click();
                g.cmdSiguiente_Click();
                g.cmdAnterior_Click();
                g.cmdUltimo_Click();
                g.cmdAnterior_Click();
            }
        int leidas = 0;
        for (const QString& sql : std::as_const(doble.enviadas)) {
            if (!sql.contains(QStringLiteral("AUX_MV_CTROL_CPTE")) || !sql.trimmed().startsWith(QStringLiteral("SELECT")))
                continue;
            QSqlQuery q(gDB().gCnn->baseQt());
            QVERIFY2(q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql), qPrintable(sql));
            for (int i = 0; i < sql.count(u'?'); ++i)
                q.addBindValue(QStringLiteral("0"));
            QVERIFY2(q.exec(), qPrintable(sql));
            QStringList plan;
            while (q.next())
                plan << q.value(3).toString();
            const QString p = plan.join(QStringLiteral(" | "));
            ++leidas;
            for (const QString& paso : std::as_const(plan)) {
                if (!paso.contains(QStringLiteral("AUX_MV_CTROL_CPTE")))
                    continue;
                QVERIFY2(paso.contains(QStringLiteral("(TRANSMISION=?")) || paso.contains(QStringLiteral("PRIMARY KEY")),
                         qPrintable(p + QStringLiteral("\n") + sql));
                if (!indice.isEmpty() && !sql.endsWith(QStringLiteral("LIMIT 1")))
                    QVERIFY2(paso.contains(indice) || paso.contains(QStringLiteral("MENSAJE=?")), qPrintable(p + QStringLiteral("\n") + sql));
            }
            QVERIFY2(!p.contains(QStringLiteral("TEMP B-TREE")), qPrintable(p + QStringLiteral("\n") + sql));
        }
        QVERIFY(leidas > 4);
    }

    void vacioYNumeroMalo()
    {
        FrmControl f;
        f.Cargar(QStringLiteral("99"));
        QCOMPARE(f.QzDbGrid1->TotalRegistros(), 0);
        QCOMPARE(f.QzDbGrid1->MsFlexGrid()->Rows(), 2);
        FrmControl m;
        m.Cargar(QStringLiteral("7 OR 1=1"));
        QCOMPARE(m.QzDbGrid1->sql(), QString());
        m.OptTipo_Click(2);
        QCOMPARE(m.QzDbGrid1->sql(), QString());
    }

    void borrarNo()
    {
        platform::ScopedScript s;
        s->push(platform::vbNo);
        FrmControl f;
        f.Cargar(QStringLiteral("5"));
        f.show();
        QTest::mouseClick(f.CmdBorrar, Qt::LeftButton);
        const auto m = s->ofKind(QStringLiteral("message"));
        QCOMPARE(m.size(), 1);
        QCOMPARE(m[0].text, QStringLiteral("ESTA SEGURO DE BORRAR TODAS LAS ALTAS DE ESTA IMPORTACION???"));
        QCOMPARE(m[0].title, QStringLiteral("ATENCION"));
        // Removing is not the default answer.
        QCOMPARE(m[0].style, platform::vbQuestion | platform::vbYesNo | platform::vbDefaultButton2);
        QVERIFY(f.LblMensaje->isHidden());
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS")), 8);
        QVERIFY(s->ofKind(QStringLiteral("notice")).isEmpty());
    }

    void borrarSi()
    {
        // Run 5's register line and the control rows of two of its vouchers.
        Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, ANULADO, observaciones, "
                                "registros_recibidos, registros_enviados) VALUES ('R', 5, '2024-01-05 00:00:00', 0, "
                                "'Archivo de Ventas personalizado', 3, 3)"));
        for (const char* c : {"'FC', '0001', '00000001', 'A'", "'NC', '0001', '00000002', 'B'"})
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, TRANSMISION, "
                                    "MENSAJE) VALUES (%1, 100, 5, 'CORRECTO - SE DIO DE ALTA EN EL SISTEMA')")
                         .arg(QLatin1String(c)));
        platform::ScopedScript s;
        s->push(platform::vbYes);
        FrmControl f;
        f.Cargar(QStringLiteral("5"));
        f.show();
        QTest::mouseClick(f.OptTipo[3], Qt::LeftButton);
        QCOMPARE(f.QzDbGrid1->TotalRegistros(), qint64(2));
        f.CmdBorrar_Click();
        // Afterwards the viewer and the register say the vouchers were deleted.
        QCOMPARE(f.QzDbGrid1->TotalRegistros(), qint64(0));
        QCOMPARE(Cuenta(QStringLiteral("AUX_MV_CTROL_CPTE WHERE TRANSMISION = 5 AND MENSAJE = "
                                       "'ELIMINADO DEL SISTEMA POR EL USUARIO'")),
                 2);
        QCOMPARE(Valor(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = 5")).toString(),
                 QStringLiteral("BORRADA: Archivo de Ventas personalizado"));
        QCOMPARE(Valor(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Transmision = 5")).toInt(), 0);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTE WHERE Transmision = 5")), 0);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTE_ELECTRONICOS")), 0);
        QCOMPARE(Cuenta(QStringLiteral("C_MV_CPTE WHERE CUENTA = 'P1'")), 0);
        QCOMPARE(Cuenta(QStringLiteral("C_MV_CPTE WHERE CUENTA = 'P2'")), 1);  // another supplier's
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS WHERE Transmision = 5 AND USUARIO_LOGEADO = 'IMPORTACION'")), 0);
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS WHERE Transmision = 6")), 1);
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS WHERE USUARIO_LOGEADO = 'ANA'")), 1);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTE WHERE Transmision = 6")), 1);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTEACCIONES WHERE Tipo_accion = 'B'")), 3);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTEACCIONES WHERE Tipo_accion = 'B' AND IdComprobante = '000200000003A'")), 1);
        const auto n = s->ofKind(QStringLiteral("notice"));
        QCOMPARE(n.size(), 1);
        QCOMPARE(n[0].text, QStringLiteral("Todas las altas de la presente importacion han sido eliminadas"));
        QCOMPARE(n[0].title, QStringLiteral("ATENCION"));
        QCOMPARE(f.LblMensaje->text(), QString());
        // No other run's control rows change.
        QCOMPARE(Cuenta(QStringLiteral("AUX_MV_CTROL_CPTE WHERE TRANSMISION <> 5")), 14);
    }

    void unComprobanteFalla()
    {
        QSqlQuery q(gDB().gCnn->baseQt());
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER kt_rechazo BEFORE DELETE ON C_MV_CPTE WHEN OLD.CUENTA = 'P1' "
                                      "BEGIN SELECT RAISE(ABORT, 'rechazado'); END")));
        platform::ScopedScript s;
        s->push(platform::vbYes);
        const ResultadoBorrarAltas r = BorrarAltas(QStringLiteral("5"));
        QCOMPARE(r.comprobantes, 3);
        QCOMPARE(r.borrados, 2);
        QCOMPARE(r.fallidos, 1);
        // The purchase is kept whole: header, both entry lines, no "B" row.
        QCOMPARE(Cuenta(QStringLiteral("C_MV_CPTE WHERE CUENTA = 'P1'")), 1);
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS WHERE [NUMERO ASIENTO] = 103")), 2);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTEACCIONES WHERE Tipo_accion = 'B'")), 2);
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS WHERE [NUMERO ASIENTO] IN (101, 102)")), 0);
        const auto n = s->ofKind(QStringLiteral("notice"));
        QCOMPARE(n.size(), 1);
        QVERIFY(n[0].text.contains(QStringLiteral("2 de 3")));
        QVERIFY(n[0].text.contains(QStringLiteral("1 no se pudieron")));
    }

    void soloComparacion()
    {
        // A compare-only run booked nothing: nothing goes, the notice is shown.
        platform::ScopedScript s;
        s->push(platform::vbYes);
        const ResultadoBorrarAltas r = BorrarAltas(QStringLiteral("7"));
        QCOMPARE(r.comprobantes, 0);
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS")), 8);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTE")), 3);
        QCOMPARE(s->ofKind(QStringLiteral("notice")).value(0).text,
                 QStringLiteral("Todas las altas de la presente importacion han sido eliminadas"));
        // Through the seam, as the engine shows the viewer.
        s->push(QVariantMap{{QStringLiteral("CmdBorrar"), true}});
        s->push(platform::vbYes);
        MostrarFrmControl(QStringLiteral("5"));
        QCOMPARE(s->ofKind(QStringLiteral("form")).value(0).title, QStringLiteral("FrmControl"));
        QCOMPARE(s->ofKind(QStringLiteral("form")).value(0).answer.toMap().value(QStringLiteral("NroTrans")).toString(),
                 QStringLiteral("5"));
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS WHERE Transmision = 5 AND USUARIO_LOGEADO = 'IMPORTACION'")), 0);
    }
};

QTEST_MAIN(TstFrmControl)
#include "tst_frmcontrol.moc"

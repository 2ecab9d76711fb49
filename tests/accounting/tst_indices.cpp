// Every per-voucher statement of the numbering and the ledger lookups is served by an index:
// the statements they run are traced on the embedded engine and their plans read back.
#include "accounting/Lbc_Asiento.h"
#include "accounting/ModTalonarios.h"
#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "support/BaseDePrueba.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>
#include <functional>
#include <sqlite3.h>

namespace {

sqlite3* Manejador()
{
    const QVariant h = gDB().gCnn->baseQt().driver()->handle();
    return *static_cast<sqlite3* const*>(h.data());
}

int AlTrazar(unsigned, void* ctx, void* p, void*)
{
    auto* lista = static_cast<QStringList*>(ctx);
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
        lista->append(QString::fromUtf8(sql));
        sqlite3_free(sql);
    }
    return 0;
}

// The statements a call runs that touch the voucher and ledger tables.
QStringList Sentencias(const std::function<void()>& llamada)
{
    QStringList todas;
    sqlite3_trace_v2(Manejador(), SQLITE_TRACE_STMT, AlTrazar, &todas);
    llamada();
    sqlite3_trace_v2(Manejador(), 0, nullptr, nullptr);
    static const QRegularExpression tablas(
        QStringLiteral("\\b(MV_ASIENTOS|MV_ASIENTOSCCOSTO|MA_SUBDIARIOS|MA_SUBDIARIOSCOMPROBANTES|V_TA_CPTE|"
                       "TA_COMPROBANTES|C_MV_CPTE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList r;
    for (const QString& s : todas)
        if (tablas.match(s).hasMatch() && !s.startsWith(QLatin1String("EXPLAIN")))
            r << s;
    return r;
}

}  // namespace

class TstIndices : public PruebaSobreBaseDemo {
    Q_OBJECT
private slots:
    void porIndice_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("register of a type") << 0;
        QTest::newRow("next entry number, named register") << 1;
        QTest::newRow("next entry number, blank register") << 2;
        QTest::newRow("customer voucher") << 3;
        QTest::newRow("supplier voucher") << 4;
        QTest::newRow("purchase detail") << 5;
        QTest::newRow("series of a number") << 6;
        QTest::newRow("advance of a series") << 7;
        QTest::newRow("voucher data of the cash type") << 8;
    }
    void porIndice()
    {
        QFETCH(int, caso);
        // A cost-centre line at the next number makes the numbering run all its reads.
        Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOSCCOSTO (MES_OPERATIVO, TIPO_REG, PERIODO, "
                                           "[NUMERO ASIENTO]) VALUES (3, '  VE', 2024, 1), (3, '', 2024, 1)"));
        const std::function<void()> llamadas[] = {
            [] { ObtieneTipoRegCont("FC"); },
            [] { ProximoNumeroAsiento(3, 2024, "  VE"); },
            [] { ProximoNumeroAsiento(3, 2024, "    "); },
            [] { Moneda a, b, c; ImportesIvaCliente("FC", "0001", "00000001", "A", a, b, c); },
            [] { Moneda a; ImporteCuentaProveedor("211010002", "FCC", "0001", "00000001", "A", a); },
            [] { ExisteCuentaEnComprobante("211010002", "FCC", "0001", "00000001", "A"); },
            [] { QString l = "X", m; ValidaNumeroTalonario("CJA", "0001", "5", l, m, "01/06/2024"); },
            [] { QString l = "X", s; ConsultaComprobante("CJA", "Contable", "0001", "5", l, false, s, false, false); },
            [] { QString s, n, l = "X"; Lbc_Asiento().DatosComprobante("CJA", s, n, l, "   1"); },
        };
        const QStringList sentencias = Sentencias(llamadas[caso]);
        QVERIFY(!sentencias.isEmpty());
        for (const QString& s : sentencias) {
            QSqlQuery q(gDB().gCnn->baseQt());
            QVERIFY2(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + s), qPrintable(s));
            QStringList plan;
            while (q.next())
                plan << q.value(3).toString();
            for (const QString& paso : plan) {
                // A full scan, or a walk over every customer account, grows with the ledger.
                const bool recorre = (paso.startsWith(QLatin1String("SCAN ")) && !paso.startsWith(QLatin1String("SCAN T"))
                                      && !paso.startsWith(QLatin1String("SCAN (")) && !paso.contains(u"CONSTANT"))
                                     || paso.endsWith(QLatin1String("(TipoVista=?)"));
                QVERIFY2(!recorre, qPrintable(s + QStringLiteral("\n  ") + plan.join(QStringLiteral("\n  "))));
            }
        }
    }
};

QTEST_MAIN(TstIndices)
#include "tst_indices.moc"

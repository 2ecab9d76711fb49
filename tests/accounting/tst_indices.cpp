// Every per-voucher statement of the numbering and the ledger lookups, and every statement
// an import runs once per voucher, is served by an index: the statements are traced on the
// embedded engine and their plans read back.
#include "accounting/Lbc_Asiento.h"
#include "accounting/ModTalonarios.h"
#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "support/PlanesDePrueba.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>
#include <functional>

namespace {

// The steps of a statement's plan that walk a whole table, or every customer account: they
// grow with the ledger.
QStringList Recorridos(const QString& s)
{
    QString error;
    const QStringList pasos = PasosDelPlan(s, &error);
    // A statement the engine cannot explain comes back as an offending step, because the callers
    // read an empty list as success.
    if (!error.isEmpty())
        return {QStringLiteral("no plan: ") + error};
    QStringList r;
    for (const QString& paso : pasos) {
        // The last condition counts an index search bound by TipoVista alone as a walk, though its
        // step is not a SCAN: a step ending in (TipoVista=?) is kept, one ending in (TipoVista=?
        // AND CODIGO=?) is not.
        if ((paso.startsWith(QLatin1String("SCAN ")) && !paso.startsWith(QLatin1String("SCAN T"))
             && !paso.startsWith(QLatin1String("SCAN (")) && !paso.contains(u"CONSTANT"))
            || paso.endsWith(QLatin1String("(TipoVista=?)")))
            r << paso;
    }
    return r;
}

// The statements a call runs that touch the voucher and ledger tables.
QStringList Sentencias(const std::function<void()>& llamada)
{
    const QStringList todas = TrazarSentencias(llamada);
    // Letters and underscores are word characters, so the word boundaries keep MV_ASIENTOS from
    // matching inside MV_ASIENTOSCCOSTO; each longer name has to be listed itself.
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
        // The number is the position of the call in llamadas below, so a new row and its lambda
        // must be added at the same place.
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
        // Only the lambda picked by caso runs. Results and output arguments are dropped, since the
        // test looks only at the statements sent. For cases 1 and 2 the ledger suggests 1, the
        // inserted cost-centre line already holds 1, and so the cost-centre maximum is read too.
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
        // Without this an empty trace would skip the loop and pass.
        QVERIFY(!sentencias.isEmpty());
        for (const QString& s : sentencias) {
            const QStringList r = Recorridos(s);
            QVERIFY2(r.isEmpty(), qPrintable(s + QStringLiteral("\n  ") + r.join(QStringLiteral("\n  "))));
        }
    }

    // An import of the sample files traced whole: every statement it runs once per voucher
    // (the run's own statements run once) is served by an index.
    void importacionPorIndice_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("archivo");
        QTest::newRow("custom sales") << 0 << "personalizado_ventas_demo.txt";
        QTest::newRow("custom purchases") << 1 << "personalizado_compras_demo.txt";
        QTest::newRow("tax-site issued") << 3 << "arca_emitidos_demo.csv";
        QTest::newRow("tax-site received") << 2 << "arca_recibidos_demo.csv";
    }
    void importacionPorIndice()
    {
        QFETCH(int, tipo);
        QFETCH(QString, archivo);
        const QString ruta = QDir(qEnvironmentVariable("KT_SOURCE_DIR")).filePath(QStringLiteral("samples/") + archivo);
        QVERIFY(QFile::exists(ruta));
        platform::ScopedScript guion;
        OpcionesImportacion o;
        // The result is dereferenced without a check, so the data rows must use numbers that
        // TipoImportacionDeNumero knows.
        o.tipo = *TipoImportacionDeNumero(tipo);
        o.ruta = ruta;
        o.soloComparar = false;
        // Types 0 and 3 are the sales rows, 1 and 2 the purchase rows; the choice decides the
        // accounts set below.
        const bool venta = tipo == 0 || tipo == 3;
        o.ctaCompra = venta ? QStringLiteral("411010001") : QStringLiteral("511010001");
        o.ctaIva = o.ctaPercIva = o.ctaPercIibb = venta ? QStringLiteral("213010001") : QStringLiteral("113010001");
        MotorImportacion m(o);
        ResultadoImportacion r;
        const QStringList todas = TrazarSentencias([&] { r = m.ControlImportacion(); });
        QCOMPARE(int(r.fin), int(FinImportacion::Finalizada));
        // The count of vouchers is the threshold below. With a single voucher, a statement the run
        // sends once would reach it too and could not be told from a per-voucher one.
        QVERIFY(r.Altas >= 2);

        // A statement's shape: its text with the literals taken out.
        static const QRegularExpression literales(QStringLiteral("'(?:[^']|'')*'|\\b\\d+(?:\\.\\d+)?\\b"));
        QHash<QString, int> veces;
        QHash<QString, QString> ejemplo;
        for (const QString& s : todas) {
            if (s.startsWith(QLatin1String("EXPLAIN")) || s.startsWith(QLatin1String("PRAGMA")))
                continue;
            // replace works in place, hence the copy. TC = '  FC' AND Importe = 12.5 becomes TC =
            // ? AND Importe = ?, while the digit in LIVA_ImpIVA2 stays because no word boundary
            // precedes it.
            const QString forma = QString(s).replace(literales, QStringLiteral("?"));
            ++veces[forma];
            // Each insert replaces the one before, so the last statement of a shape, with its real
            // literals, is the one whose plan is read.
            ejemplo.insert(forma, s);
        }
        int revisadas = 0;
        QStringList recorren;
        for (auto i = veces.cbegin(); i != veces.cend(); ++i) {
            // With 3 vouchers, a shape seen 3 or 6 times is checked and one seen once or twice is
            // left out.
            if (i.value() < r.Altas)
                continue;
            ++revisadas;
            const QString s = ejemplo.value(i.key());
            const QStringList pasos = Recorridos(s);
            if (pasos.isEmpty())
                continue;
            recorren << s + QStringLiteral("\n  ") + pasos.join(QStringLiteral("\n  "));
        }
        // Guards against a pass in which hardly a shape reached the threshold.
        QVERIFY(revisadas > 5);
        QVERIFY2(recorren.isEmpty(), qPrintable(recorren.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstIndices)
#include "tst_indices.moc"

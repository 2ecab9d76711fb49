// Entry lines and the voucher write on a demo database, with vouchers filled by hand for
// every import kind: the rows written, balanced entries, the header and electronic rows,
// the refused write and the cash series advanced in the voucher's transaction.
#include "accounting/Lbc_Asiento.h"
#include "data/Conexion.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "support/BaseDePrueba.h"
#include "voucher_import/readers/LectorArca.h"
#include "voucher_import/run/MotorImportacion.h"
#include "voucher_import/record/UtilColumnas.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Amounts are given as text, as a file would hold them. Empty text stands for an amount the
// voucher lacks.
Moneda M(const QString& texto) { return LibFunciones::TextoAMoneda(texto.trimmed()); }

// How many columns the line's ledger row writes.
qsizetype Columnas(const LineaAsientoImportado& l) { return FilaDeLineaAsiento(l, 0, {}, {}, {}).columnas.size(); }

// The voucher a test describes, as texts. The defaults already balance, 100 net plus 21 of VAT
// giving 121, so a test changes just what it is about.
struct Cpte {
    QString tc = "FC", letra = "A", total = "121", neto = "100", nograv, iva21 = "21", iva105, iva27, exento;
    QString perc13, perc14;   // custom files: VAT and gross-income perceptions
};

// Changes type, letter and total but leaves net 100 and VAT 21. Another total therefore disagrees
// with its parts unless the test adjusts them: De("FC", "B", "0") has a total of 0 against 121.
Cpte De(const QString& tc, const QString& letra = QStringLiteral("A"), const QString& total = QStringLiteral("121"))
{
    Cpte v;
    v.tc = tc;
    v.letra = letra;
    v.total = total;
    return v;
}

// The rows of the voucher's entry, by Secuencia.
QList<QVariantList> Filas(const QString& columnas, const QString& nro)
{
    // `columnas` goes into the SELECT as it is, so names with blanks or hyphens need their
    // brackets. A voucher that was not booked gives an empty list, which is why many callers take
    // value(0) instead of indexing.
    Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT %1 FROM MV_ASIENTOS WHERE Numero = '%2' ORDER BY Secuencia").arg(columnas, nro),
                         rs);
    QList<QVariantList> r;
    for (; !rs.Eof(); rs.MoveNext()) {
        QVariantList f;
        for (int i = 0; i < rs.FieldCount(); ++i)
            f << rs.value(i);
        r << f;
    }
    return r;
}

qint64 Contar(const QString& sql) { return Valor(sql).toLongLong(); }

}  // namespace

// Each test calls motor() for an import kind, llenar() for a voucher and grabar() to write it,
// then reads the tables, the counters and the report. motor() must come first, as the others work
// on the engine it creates. Counts over whole tables expect a database without vouchers at the
// start of the test or data row.
class TstAsiento : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir dir_;
    // Replaced by each call of motor(), which ends the life of references taken from the earlier
    // engine.
    std::unique_ptr<MotorImportacion> m_;
    QStringList campos_;  // what a reader would take the record's electronic type and hotel fields from
    // Number of the last voucher filled. A test lowers it by one to fill the same voucher again.
    int nro_ = 0;

    QString informe() const { return dir_.filePath(QStringLiteral("informe.txt")); }
    QString textoInforme() const
    {
        // A report that was not written reads as empty text, so a test can compare it without
        // asking whether the file exists.
        QFile f(informe());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // A fresh engine for a kind, with the demo company's accounts.
    MotorImportacion& motor(int tipo)
    {
        // Starts a run over: new counters, numbers again from 1 and an empty report. The database
        // is left alone, so a second call plays another run on the same data.
        m_ = std::make_unique<MotorImportacion>();
        nro_ = 0;
        EstadoImportacion& e = m_->Estado();
        e.NroTransmision = QStringLiteral("7");
        e.UnidadNegocio = QStringLiteral("   1");
        // `tipo` must name an existing kind, since the result is dereferenced. In the tests below
        // 0 is custom sales, 1 custom purchases, 2 received and 3 issued lists of the tax site, 4
        // hotel sales and 5 cash.
        e.Tipo = *TipoImportacionDeNumero(tipo);
        // Despite its name CTA_COMPRA holds the counter account for sales too: the tests expect
        // 411010001 on the net line of a sale and 511010001 on that of a purchase.
        e.CTA_COMPRA = EsDeVentas(e.Tipo) ? QStringLiteral("411010001") : QStringLiteral("511010001");
        e.CTA_IVA = EsDeVentas(e.Tipo) ? QStringLiteral("213010001") : QStringLiteral("113010001");
        // Perceptions share the VAT account, so an entry may hold two lines on one account, told
        // apart by their amounts.
        e.CTA_PERCIVA = e.CTA_IVA;
        e.CTA_PERCIIBB = e.CTA_IVA;
        e.ArchivoInforme = informe();
        // Removes the text of an earlier engine; otherwise a search in the report could find a
        // line that this run did not write.
        QFile::remove(informe());
        // Thirty empty fields for a line that gives none; the hotel kind below fills twelve and
        // adds eighteen, again thirty.
        campos_ = QStringList(30, QString());
        if (tipo == 4) {
            campos_ = QStringList{"1", "Factura", "Responsable Inscripto", "0", "ARS", "", "", "", "", "", "", "Consumidor Final"};
            campos_ << QStringList(18, QString());
        }
        return *m_;
    }

    // Fills the voucher of the current engine; each call takes the next number.
    CpteImportado& llenar(const Cpte& v)
    {
        // The voucher is reset and filled in place. The returned reference is to the engine's
        // current voucher, so the next call changes what it shows; tests that need an earlier
        // number copy it first.
        CpteImportado& c = m_->Cpte();
        const bool venta = EsDeVentas(m_->Estado().Tipo);
        c = CpteImportado();
        c.Cuenta = venta ? QStringLiteral("112010002") : QStringLiteral("211010002");
        c.Razon = venta ? QStringLiteral("CLIENTE DEMO UNO S.R.L.") : QStringLiteral("PROVEEDOR DEMO S.A.");
        c.Cuit = venta ? QStringLiteral("30711111118") : QStringLiteral("30722222229");
        c.TC = v.tc;
        c.Suc = QStringLiteral("0001");
        // Padded to eight digits. With branch "0001" and letter "A" the first voucher is found as
        // "000100000001A".
        c.Nro = QStringLiteral("%1").arg(++nro_, 8, 10, QLatin1Char('0'));
        c.Letra = v.letra;
        c.Fecha = QDate(2024, 3, 15);
        c.Vencimiento = QStringLiteral("2024-04-15");
        c.Total = M(v.total);
        c.TotalTexto = v.total;
        c.NetoGravado = M(v.neto);
        c.NoGravado = M(v.nograv);
        c.Iva21 = M(v.iva21);
        c.Iva105 = M(v.iva105);
        c.Iva27 = M(v.iva27);
        c.Exento = M(v.exento);
        // The rate is given even when the voucher holds no VAT at 21; a test about a missing rate
        // clears it afterwards.
        c.Alicuota21 = QStringLiteral("21");
        c.PercepcionIva = M(v.perc13);
        c.PercepcionIibb = M(v.perc14);
        // What the readers take from their lines.
        const EstadoImportacion& e = m_->Estado();
        // The type comes from field 1 of the line, so a test has to set `campos_` after motor()
        // and before this call.
        if (e.Tipo == TipoImportacion::ArcaEmitidos)
            c.TipoCpteElectronico = TipoCpteDeCelda(campos_.value(1));
        // For hotel sales field 2 is the fiscal condition, field 3 the discount and field 11 the
        // text the document type is worked out from.
        if (e.Tipo == TipoImportacion::PxSolVentas) {
            c.CondicionFiscal = campos_.value(2);
            c.Reintegro = M(campos_.value(3));
            c.TipoCpteElectronico = obtenerTipoDocPxSol(c.Cuit, campos_.value(11).trimmed());
        }
        return c;
    }

    // Statements of another program, on a connection of its own.
    void enOtraConexion(const QStringList& sentencias)
    {
        // A QVERIFY2 inside a helper marks the test as failed but returns from the helper alone,
        // so the calling test goes on.
        const QString error = EjecutarEnOtraConexion(base_->archivo(), sentencias);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The entry is built from the voucher as it stands at this moment, then written. Changes to
    // the voucher have to be made before this call. The cash test does not use it, because there
    // the lines are added by hand.
    void grabar()
    {
        m_->ArmarAsiento();
        m_->GrabarComprobante();
    }

    // Every entry written balances: debits equal credits, under one number.
    void verificarBalanceados()
    {
        // Looks at the whole ledger, not just at the last voucher. With no rows it passes, so
        // tests also check that something was booked.
        Recordset rs;
        gDB().AbrirRecordset(
            QStringLiteral("SELECT Numero, COUNT(DISTINCT [NUMERO ASIENTO]), "
                           "SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe ELSE 0 END), "
                           "SUM(CASE WHEN [DEBE-HABER] = 'H' THEN Importe ELSE 0 END) FROM MV_ASIENTOS GROUP BY Numero"),
            rs);
        for (; !rs.Eof(); rs.MoveNext()) {
            // Lines of one voucher that fell under two entry numbers would show here as 2, even if
            // their sums agree.
            QCOMPARE(rs.value(1).toInt(), 1);
            // Sums are compared as doubles; the margin is half of 0.0001, the smallest difference
            // these tests book.
            QVERIFY2(qAbs(rs.value(2).toDouble() - rs.value(3).toDouble()) < 0.00005,
                     qPrintable(QStringLiteral("%1: D %2 H %3").arg(rs.value(0).toString(), rs.value(2).toString(),
                                                                    rs.value(3).toString())));
        }
    }

private slots:
    void ejemploDeFactura()
    {
        platform::ScopedScript guion;
        motor(0);
        llenar({});
        grabar();
        const QList<QVariantList> f = Filas(QStringLiteral("Secuencia, [DEBE-HABER], Importe, CabImporte, CUENTA, "
                                                           "[NUMERO ASIENTO], CabCuenta, Fecha, Vencimiento, TC, Detalle"),
                                            m_->Cpte().Nro);
        QCOMPARE(f.size(), 3);
        // The first line carries the header and VAT-book columns, 22 more than the other two.
        // Adding a column to the ledger row changes these numbers.
        QCOMPARE(Columnas(m_->Asiento().Lineas.at(0)), 46);
        QCOMPARE(Columnas(m_->Asiento().Lineas.at(1)), 24);
        QCOMPARE(Columnas(m_->Asiento().Lineas.at(2)), 24);
        const QStringList lados{"D", "H", "H"};
        // The customer owes the total and the two credits make it up: 121 = 100 + 21.
        const QList<double> importes{121, 100, 21};
        for (int i = 0; i < 3; ++i) {
            // Secuencia starts at 1 and sets the order of the lines. The voucher's total and the
            // entry number are repeated on each of them.
            QCOMPARE(f[i][0].toInt(), i + 1);
            QCOMPARE(f[i][1].toString(), lados[i]);
            QCOMPARE(f[i][2].toDouble(), importes[i]);
            QCOMPARE(f[i][3].toDouble(), 121.0);
            QCOMPARE(f[i][5].toInt(), f[0][5].toInt());
        }
        QCOMPARE(f[0][4].toString(), QStringLiteral("112010002"));
        QCOMPARE(f[1][4].toString(), QStringLiteral("411010001"));
        QCOMPARE(f[2][4].toString(), QStringLiteral("213010001"));
        // CabCuenta is a header column of the first line alone, unlike CabImporte, which was found
        // on the three lines.
        QVERIFY(f[1][6].isNull());
        QCOMPARE(f[0][7].toDate(), QDate(2024, 3, 15));
        QCOMPARE(f[0][8].toDate(), QDate(2024, 4, 15));
        QCOMPARE(f[0][9].toString(), QStringLiteral("FC"));
        QCOMPARE(f[0][10].toString(), QStringLiteral("CLIENTE DEMO UNO S.R.L."));

        // The header, the audit row, the report line, the count.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE WHERE TC = 'FC' AND IDCOMPROBANTE = '000100000001A' AND IMPORTE = 121 "
                        "AND ImporteIva = 21 AND NetoGravado = 100 AND AlicIva = 21 AND Transmision = 7 AND "
                        "USUARIO = 'IMPORTACION' AND DOMICILIO = '.' AND DOCUMENTOTIPO = '   3'"),
                 1);
        // The header goes in after the ledger lines, so it is the last statement of the entry.
        QVERIFY(m_->Asiento().Sentencias.last().contains(QLatin1String("INSERT INTO V_MV_Cpte")));
        // Counts the commas of the column list, which ends at ") VALUES", and adds one: 16 commas
        // are 17 columns.
        QCOMPARE(m_->Asiento().Sentencias.last().section(QLatin1String(") VALUES"), 0, 0).count(QLatin1Char(',')) + 1, 17);
        // The audit row pads the type to four characters, "  FC", while the header stores it as
        // "FC"; a query with the wrong form finds nothing.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE TC = '  FC' AND IdComprobante = '000100000001A' "
                        "AND Tipo_accion = 'A' AND SYSTEMUSER = 'Importa Comprobantes' AND Cuenta = '112010002'"),
                 1);
        QVERIFY2(textoInforme().contains(
                     QLatin1String("Nuevo registro grabado,112010002 CLIENTE DEMO UNO S.R.L.,FC,000100000001A,15/03/2024")),
                 qPrintable(textoInforme()));
        QCOMPARE(m_->Estado().Altas, 1);
        QCOMPARE(m_->Estado().Rechazados, 0);

        // The next voucher of the month and register takes the next number.
        llenar({});
        grabar();
        // Both vouchers share month and register, so their entry numbers follow one another.
        QCOMPARE(Filas(QStringLiteral("[NUMERO ASIENTO]"), m_->Cpte().Nro).at(0).at(0).toInt(), f[0][5].toInt() + 1);
    }

    // Every entry balances whatever the voucher holds; `lineas` is the number of rows written.
    void balanceados_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QStringList>("importes");  // total, neto, nograv, iva21, iva105, iva27, exento, perc13, perc14
        QTest::addColumn<int>("lineas");
        QTest::addColumn<QString>("ultimo");        // side and amount of the last line
        // 1000 + 210 + 30 + 30 = 1270: customer, net, VAT and the two perceptions make five lines.
        QTest::newRow("perceptions") << 0 << "FC" << QStringList{"1270", "1000", "", "210", "", "", "", "30", "30"} << 5
                                     << "H 30";
        QTest::newRow("VAT 27") << 0 << "FC" << QStringList{"127", "100", "", "", "", "27", "", "", ""} << 3 << "H 27";
        // The exempt amount gets a line of its own after the VAT: 100 + 21 + 50 = 171.
        QTest::newRow("exempt") << 0 << "FC" << QStringList{"171", "100", "", "21", "", "", "50", "", ""} << 4 << "H 50";
        // A credit note turns the sides round: the customer is credited, and net and VAT are
        // debited.
        QTest::newRow("credit note") << 0 << "NC" << QStringList{"121", "100", "", "21", "", "", "", "", ""} << 3 << "D 21";
        QTest::newRow("credit note, exempt") << 0 << "NC" << QStringList{"131", "100", "", "21", "", "", "10", "", ""} << 4
                                             << "D 10";
        // A negative invoice reaches the entry as its credit note (the type table's rule).
        QTest::newRow("negative total") << 0 << "NC" << QStringList{"-121", "-100", "", "-21", "", "", "", "", ""} << 3
                                        << "D 21";
        // The type decides the side and the amounts are booked without their sign, so positive
        // parts under a negative total give the same entry as the row above.
        QTest::newRow("negative total, positive parts") << 0 << "NC" << QStringList{"-121", "100", "", "21", "", "", "", "", ""}
                                                        << 3 << "D 21";
        // The parts give 121, three cents less than the total. The customer is debited 121.03, so
        // a fourth line credits 0.03.
        QTest::newRow("cents off") << 0 << "FC" << QStringList{"121.03", "100", "", "21", "", "", "", "", ""} << 4 << "H 0.03";
        // The opposite case: credits of 121 against a debit of 120.98 leave 0.02 to debit.
        QTest::newRow("cents short") << 0 << "FC" << QStringList{"120.98", "100", "", "21", "", "", "", "", ""} << 4
                                     << "D 0.02";
        // The parts are 100 - 5 + 21 = 116. The untaxed amount comes before the VAT, so the last
        // line is still the 21.
        QTest::newRow("untaxed -5") << 0 << "FC" << QStringList{"116", "100", "-5", "21", "", "", "", "", ""} << 4 << "H 21";
        // An untaxed amount of 0.0001 is booked as a line; it is not rounded away as zero. Its
        // line stands before the VAT.
        QTest::newRow("untaxed 0.0001") << 0 << "FC" << QStringList{"121.0001", "100", "0.0001", "21", "", "", "", "", ""}
                                        << 4 << "H 21";
        // The same 0.0001, but with no part that explains it: it becomes a difference line at the
        // end.
        QTest::newRow("difference 0.0001") << 0 << "FC" << QStringList{"121.0001", "100", "", "21", "", "", "", "", ""} << 4
                                           << "H 0.0001";
        QTest::newRow("purchase, exempt") << 1 << "FCC" << QStringList{"171", "100", "", "21", "", "", "50", "", ""} << 4
                                          << "D 50";
        // 100 + 21 + 10 + 5 = 136. The last line is the 10, so the VAT perception is written after
        // the gross-income one.
        QTest::newRow("purchase, perceptions") << 1 << "FCC" << QStringList{"136", "100", "", "21", "", "", "", "10", "5"}
                                               << 5 << "D 10";
        // A purchase credit note credits net and VAT and debits the supplier, the mirror of a
        // purchase invoice.
        QTest::newRow("purchase credit note") << 1 << "NCC" << QStringList{"121", "100", "", "21", "", "", "", "", ""} << 3
                                              << "H 21";
        QTest::newRow("tax-site received, exempt") << 2 << "FCC" << QStringList{"171", "100", "", "21", "", "", "50", "", ""}
                                                   << 4 << "D 50";
        QTest::newRow("tax-site issued, VAT 10.5") << 3 << "FC" << QStringList{"110.5", "100", "", "", "10.5", "", "", "", ""}
                                                   << 3 << "H 10.5";
    }
    void balanceados()
    {
        QFETCH(int, tipo);
        QFETCH(QString, tc);
        QFETCH(QStringList, importes);
        QFETCH(int, lineas);
        QFETCH(QString, ultimo);
        platform::ScopedScript guion;
        motor(tipo);
        // De() sets just the type here; the nine amounts that follow replace its defaults, in the
        // order named in the data function.
        Cpte v = De(tc);
        v.total = importes[0];
        v.neto = importes[1];
        v.nograv = importes[2];
        v.iva21 = importes[3];
        v.iva105 = importes[4];
        v.iva27 = importes[5];
        v.exento = importes[6];
        v.perc13 = importes[7];
        v.perc14 = importes[8];
        llenar(v);
        if (tipo == 2)
            m_->Cpte().PercepcionIva = M(importes[7]);
        grabar();
        // Checked first because a refused voucher leaves no rows, and the balance test at the end
        // would pass on an empty ledger.
        QCOMPARE(m_->Estado().Altas, 1);
        const QList<QVariantList> f = Filas(QStringLiteral("[DEBE-HABER], Importe"), m_->Cpte().Nro);
        QCOMPARE(f.size(), lineas);
        // QString::number prints up to six significant digits without trailing zeros, so the texts
        // read "H 21", "D 0.02" or "H 0.0001".
        QCOMPARE(QStringLiteral("%1 %2").arg(f.last()[0].toString(), QString::number(f.last()[1].toDouble())), ultimo);
        verificarBalanceados();
    }

    // An entry whose counterpart disagrees with its VAT book's sign is never written: an
    // invoice record of negative total that did not go through the type table's sign rule
    // (a sale debiting its customer with a book of -121, a purchase crediting its supplier).
    void libroContraAsiento_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tc");
        QTest::newRow("sales invoice") << 0 << "FC";
        QTest::newRow("tax-site received invoice") << 2 << "FCC";
    }
    void libroContraAsiento()
    {
        QFETCH(int, tipo);
        QFETCH(QString, tc);
        platform::ScopedScript guion;
        motor(tipo);
        // Total and parts are negative together, -100 - 21 = -121, so the sum agrees with the
        // total. What refuses the voucher is the sign of the VAT book against the side of the
        // counterpart.
        Cpte v = De(tc, QStringLiteral("A"), QStringLiteral("-121"));
        v.neto = QStringLiteral("-100");
        v.iva21 = QStringLiteral("-21");
        llenar(v);
        grabar();
        QCOMPARE(m_->Estado().Altas, 0);
        QCOMPARE(m_->Estado().Rechazados, 1);
        // The report names the book's amount, which shows that this rule refused it and not
        // another one.
        QVERIFY2(textoInforme().contains(QLatin1String("el libro de IVA (-121.00) y la cuenta")), qPrintable(textoInforme()));
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), 0);
    }

    // The VAT-book columns of the first line.
    void libroIva_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("iva21");
        QTest::addColumn<QString>("perc13");
        // The condition is stored as "   1", padded to four, so after the separating blank four
        // blanks stand before the 1.
        QTest::addColumn<QString>("esperado");  // LIVA_TOTAL, LIVA_ImpIVA, LIVA_RET_PERC, LIVA_TIPO, CabCondIVA
        // 100 + 21 + 10 = 131, with the perception in its own column of the book.
        QTest::newRow("invoice") << 0 << "FC" << "131" << "21" << "10" << "131 21 10 Ventas    1";
        // The book of a credit note is negative although the file gives positive amounts; the
        // entry itself keeps positive amounts on the opposite sides.
        QTest::newRow("credit note") << 0 << "NC" << "121" << "21" << "" << "-121 -21 0 Ventas    1";
        // A VAT read as -21 gives the same -21 in the book: the sign comes from the type and is
        // not turned twice.
        QTest::newRow("credit note read negative") << 0 << "NC" << "121" << "-21" << "" << "-121 -21 0 Ventas    1";
        // Total, VAT and perception change sign together.
        QTest::newRow("credit note, perception") << 0 << "NC" << "131" << "21" << "10" << "-131 -21 -10 Ventas    1";
        QTest::newRow("purchase") << 1 << "FCC" << "121" << "21" << "" << "121 21 0 Compras    1";
        // The total exceeds net plus VAT by 121.05 - 121 = 0.05, and that remainder goes to the
        // perceptions column, not to a rounding line.
        QTest::newRow("received, 0.05 over") << 2 << "FCC" << "121.05" << "21" << "" << "121.05 21 0.05 Compras    1";
        QTest::newRow("received, 0.5 over") << 2 << "FCC" << "121.5" << "21" << "" << "121.5 21 0.5 Compras    1";
        // A total below its parts gives a negative remainder, 120.5 - 121 = -0.5, which the book
        // shows with its sign.
        QTest::newRow("received, 0.5 under") << 2 << "FCC" << "120.5" << "21" << "" << "120.5 21 -0.5 Compras    1";
        QTest::newRow("received, perception given") << 2 << "FCC" << "121.5" << "21" << "0.5" << "121.5 21 0.5 Compras    1";
    }
    void libroIva()
    {
        QFETCH(int, tipo);
        QFETCH(QString, tc);
        QFETCH(QString, total);
        QFETCH(QString, iva21);
        QFETCH(QString, perc13);
        QFETCH(QString, esperado);
        platform::ScopedScript guion;
        motor(tipo);
        Cpte v;
        v.tc = tc;
        v.total = total;
        v.iva21 = iva21;
        v.perc13 = perc13;
        // Filled before the remainder is set, because llenar() resets the voucher. For a total of
        // 121.5 the remainder is 121.5 - 121 = 0.5.
        llenar(v);
        // The received list's other taxes make up what the parts leave of the total.
        if (tipo == 2)
            m_->Cpte().PercepcionIva = LibFunciones::TextoAMoneda(total) - Moneda::fromInt(121);
        grabar();
        const QVariantList f = Filas(QStringLiteral("LIVA_TOTAL, LIVA_ImpIVA, LIVA_RET_PERC, LIVA_TIPO, CabCondIVA"),
                                     m_->Cpte().Nro)
                                   .value(0);
        // Stops a voucher that was not booked here, before the columns are indexed.
        QVERIFY(!f.isEmpty());
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(QString::number(f[0].toDouble()), QString::number(f[1].toDouble()),
                          QString::number(f[2].toDouble()), f[3].toString(), f[4].toString()),
                 esperado);
        verificarBalanceados();
    }

    void sinImportesNoEscribeNada()
    {
        platform::ScopedScript guion;
        motor(0);
        Cpte ceros = De("FC", "A", "0");
        // Net and VAT have to be zero as well: a zero total over parts of 121 is a refusal with
        // its own message, tested in cabeceras().
        ceros.neto = ceros.iva21 = QStringLiteral("0");
        llenar(ceros);
        // A voucher without amounts still passes the duplicate test, so it is the later steps that
        // leave it unwritten.
        QCOMPARE(m_->ControlarExistencia(), ResultadoExistencia::Continuar);
        grabar();
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), 0);
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE"), 0);
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTEACCIONES"), 0);
        QCOMPARE(m_->Estado().Altas, 0);
        // Nothing to book is said, once, and counted nowhere: neither found nor not found.
        QCOMPARE(textoInforme().count(QLatin1String("importe cero, nada que asentar")), 1);
        QCOMPARE(m_->Estado().NoEncontrados, 0);
        QCOMPARE(m_->Estado().YaExiste, 0);
        QCOMPARE(m_->Estado().Rechazados, 0);
    }

    // Headers and first-line fields by type.
    void cabeceras()
    {
        platform::ScopedScript guion;
        motor(0);
        // "FP" carries no header fields on any line; its V_MV_Cpte row is written.
        llenar(De("FP"));
        grabar();
        // 24 is the width of a plain line; here the first line has it too, as "FP" gives it no
        // header columns.
        for (const LineaAsientoImportado& l : m_->Asiento().Lineas)
            QCOMPARE(Columnas(l), 24);
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS WHERE CabCuenta IS NOT NULL"), 0);

        // A zero total against parts of 121 is no rounding: nothing of it is written.
        llenar(De("FC", "B", "0"));
        grabar();
        // Refused because 100 + 21 = 121 disagrees with 0; this voucher is missing from the count
        // at the end of the test.
        QVERIFY(Filas(QStringLiteral("Secuencia"), m_->Cpte().Nro).isEmpty());
        QVERIFY2(textoInforme().contains(QLatin1String("la suma de las partes (121.00) no coincide con el total (0.00)")),
                 qPrintable(textoInforme()));

        llenar(De("FC", "B"));
        grabar();
        // The first line again stands on the customer's account and, with letter B, has the
        // condition filled.
        const QVariantList p = Filas(QStringLiteral("Secuencia, CUENTA, CabCuenta, CabCondIVA"), m_->Cpte().Nro).value(0);
        QCOMPARE(p.value(0).toInt(), 1);
        QCOMPARE(p.value(1).toString(), QStringLiteral("112010002"));
        QCOMPARE(p.value(3).toString(), QStringLiteral("   1"));  // letter B: the customer's condition

        // An existing header: the lines are written, no second header.
        const QString nro = m_->Cpte().Nro;
        // Removes the ledger rows but leaves the header, which is the state this part needs.
        Ejecutar(QStringLiteral("DELETE FROM MV_ASIENTOS WHERE Numero = '%1'").arg(nro));
        // Steps back so that llenar() gives the same number again and the voucher meets the header
        // left behind.
        --nro_;
        llenar(De("FC", "B"));
        grabar();
        // One header for two writes, and the three ledger lines are back.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE IDCOMPROBANTE = '0001%1B'").arg(nro)), 1);
        QCOMPARE(Filas(QStringLiteral("Secuencia"), nro).size(), 3);
        QVERIFY(textoInforme().contains(QStringLiteral("Nuevo registro grabado,112010002 CLIENTE DEMO UNO S.R.L.,FC,0001%1B")
                                            .arg(nro)));

        // Empty name: the first line's account gives it, and the header keeps it.
        CpteImportado& c = llenar({});
        // With the name empty, the name of account 112010001 is used, "CONSUMIDOR FINAL", in the
        // lines and in the header.
        c.Razon.clear();
        c.Cuenta = QStringLiteral("112010001");
        grabar();
        QCOMPARE(Filas(QStringLiteral("Detalle"), c.Nro).value(0).value(0).toString(), QStringLiteral("CONSUMIDOR FINAL"));
        QCOMPARE(Valor(QStringLiteral("SELECT NOMBRE FROM V_MV_CPTE WHERE IDCOMPROBANTE = '0001%1A'").arg(c.Nro)).toString(),
                 QStringLiteral("CONSUMIDOR FINAL"));

        // A name with an apostrophe: without it in the lines, once in the header.
        CpteImportado& d = llenar({});
        // The ledger drops the apostrophe, "ONEIL", while the header keeps "O'NEIL". A search by
        // name across both tables has to allow for it.
        d.Razon = QStringLiteral("O'NEIL");
        grabar();
        QCOMPARE(Filas(QStringLiteral("Detalle, CabNombre"), d.Nro).value(0),
                 (QVariantList{QStringLiteral("ONEIL"), QStringLiteral("ONEIL")}));
        // The function removes the apostrophe and also the blank at the end.
        QCOMPARE(MotorImportacion::DetalleAsiento(QStringLiteral("O'NEIL ")), QStringLiteral("ONEIL"));
        QCOMPARE(Valor(QStringLiteral("SELECT NOMBRE FROM V_MV_CPTE WHERE IDCOMPROBANTE = '0001%1A'").arg(d.Nro)).toString(),
                 QStringLiteral("O'NEIL"));
        // "FP", the letter B voucher, the same one written again, the one without a name and the
        // one with an apostrophe make five; the zero total is not among them.
        QCOMPARE(m_->Estado().Altas, 5);
    }

    // Every type books by its row of the voucher-type table: the tax site's receipt "RCV" as
    // an invoice, a purchase credit note "NCCP" and a credit note M "OSDC" debiting the
    // supplier; a sales type the table does not hold is refused, never booked on a guess.
    void ladoPorTabla_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("primero");  // side of the counterpart's line; "" refused
        QTest::addColumn<QString>("libro");    // LIVA_TOTAL of the first line; "" none
        // Booked as an invoice: the customer is debited and the book is positive.
        QTest::newRow("tax-site receipt") << 3 << "RCV" << "D" << "121";
        // A credit note by its row of the table, although its code does not begin with "NC":
        // customer credited, book negative.
        QTest::newRow("sales credit note M") << 3 << "OSD" << "H" << "-121";
        QTest::newRow("purchase credit note M") << 2 << "OSDC" << "D" << "-121";
        // Its side is that of a credit note, but it has no VAT-book amount; the empty text stands
        // for a null column.
        QTest::newRow("purchase credit note of a receipt") << 1 << "NCCP" << "D" << "";
        QTest::newRow("purchase ticket") << 1 << "TKC" << "H" << "121";
        // A purchase type the table lacks is booked like an invoice, with the supplier credited. A
        // sales type in the same case, two rows below, is refused.
        QTest::newRow("purchase type outside the table") << 1 << "FCCX" << "H" << "121";
        QTest::newRow("sales type outside the table") << 0 << "XYZ" << "" << "";
    }
    void ladoPorTabla()
    {
        QFETCH(int, tipo);
        QFETCH(QString, tc);
        QFETCH(QString, primero);
        QFETCH(QString, libro);
        platform::ScopedScript guion;
        motor(tipo);
        llenar(De(tc));
        grabar();
        const QVariantList fila = Filas(QStringLiteral("[DEBE-HABER], LIVA_TOTAL"), m_->Cpte().Nro).value(0);
        // No expected side means a refusal: no rows, one rejection and a report line naming the
        // type. The checks after it need rows, so the test ends here.
        if (primero.isEmpty()) {
            QVERIFY(fila.isEmpty());
            QCOMPARE(m_->Estado().Rechazados, 1);
            QVERIFY2(textoInforme().contains(QStringLiteral("tipo %1 no es de un archivo de ventas").arg(tc)),
                     qPrintable(textoInforme()));
            return;
        }
        QCOMPARE(fila.value(0).toString(), primero);
        // A null LIVA_TOTAL is turned into empty text and so kept apart from a book of zero, which
        // would print a number.
        QCOMPARE(fila.value(1).isNull() ? QString() : Moneda::fromVariant(fila.value(1)).toString(), libro);
        verificarBalanceados();
    }

    void compras()
    {
        platform::ScopedScript guion;
        motor(1);
        CpteImportado& c = llenar(De("FCC"));
        grabar();
        // The purchase header takes the voucher's own date as its due date, although llenar() gave
        // 2024-04-15.
        QCOMPARE(Contar("SELECT COUNT(*) FROM C_MV_CPTE WHERE TC = 'FCC' AND IDCOMPROBANTE = '000100000001A' AND "
                        "CUENTA = '211010002' AND IdProvincia = '   1' AND AlicIva = 21 AND VENCIMIENTO = FECHA"),
                 1);
        QVERIFY(m_->Asiento().Sentencias.last().contains(QLatin1String("INSERT INTO C_MV_Cpte")));
        // One column more than the sales header, counted the same way.
        QCOMPARE(m_->Asiento().Sentencias.last().section(QLatin1String(") VALUES"), 0, 0).count(QLatin1Char(',')) + 1, 18);
        // In a purchase the counterpart is the supplier, and its line, still the first, is a
        // credit.
        QCOMPARE(Filas(QStringLiteral("[DEBE-HABER]"), c.Nro).value(0).value(0).toString(), QStringLiteral("H"));

        // Found by the purchase detail: the lines, no second header.
        --nro_;
        // The header stays in C_MV_Cpte while the ledger is emptied, so the second write finds the
        // header and adds lines alone.
        Ejecutar(QStringLiteral("DELETE FROM MV_ASIENTOS"));
        llenar(De("FCC"));
        grabar();
        QCOMPARE(Contar("SELECT COUNT(*) FROM C_MV_CPTE"), 1);
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), 3);
        // The second write counts as a booking as well, although it wrote no header.
        QCOMPARE(m_->Estado().Altas, 2);
    }

    // The electronic row of tax-site issued lists and hotel sales, and the header's document
    // type of a record that gives none (a DNI, by word or by the tax site's code 96, is no CUIT).
    void electronico_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("cae");
        QTest::addColumn<QString>("docArca");
        QTest::addColumn<QString>("celdaTipo");   // field 1 of a tax-site line
        QTest::addColumn<QString>("esperado");    // Tipo_DOC Tipo_cpte, or "" for no row
        QTest::addColumn<QString>("cabecera");    // the header's DOCUMENTOTIPO
        // The word "CUIT" becomes code 80, and "1 - Factura A" gives its leading number, 1. The
        // header uses codes of its own, here "   1".
        QTest::newRow("issued, CUIT") << 3 << "FC" << "74123456789012" << "CUIT" << "1 - Factura A" << "80 1" << "   1";
        QTest::newRow("issued, code alone") << 3 << "FC" << "74123456789012" << "80" << "6" << "80 6" << "   1";
        // Word in lower case, taken as passport with code 7; its header code is the one a CUIT
        // gets.
        QTest::newRow("issued, pasaporte") << 3 << "FC" << "74123456789012" << "pasaporte" << "1" << "7 1" << "   1";
        // The word "DNI" gives code 1 in the electronic row, while the numeric 96 of the next row
        // is kept as 96. In the header both are "   3".
        QTest::newRow("issued, DNI") << 3 << "FC" << "74123456789012" << "DNI" << "1" << "1 1" << "   3";
        QTest::newRow("issued, 96 kept") << 3 << "FC" << "74123456789012" << "96" << "1" << "96 1" << "   3";
        QTest::newRow("issued, 99") << 3 << "FC" << "74123456789012" << "99" << "1" << "99 1" << "   3";
        // Without a document type the electronic row falls back to 80, but the header to "   3".
        QTest::newRow("issued, empty document type") << 3 << "FC" << "74123456789012" << "" << "1" << "80 1" << "   3";
        // A CAE made of one blank counts as none: the voucher is booked without an electronic row.
        QTest::newRow("issued, empty CAE") << 3 << "FC" << " " << "80" << "1" << "" << "   1";
        // The hotel line's document type comes from its field 11, "Consumidor Final", and both
        // columns end up as 80.
        QTest::newRow("hotel sale") << 4 << "FC" << "74123456789012" << "" << "" << "80 80" << "   3";
        // The same CAE with type "FP" writes no electronic row.
        QTest::newRow("hotel FP") << 4 << "FP" << "74123456789012" << "" << "" << "" << "   3";
        // Custom files get no electronic row even with a CAE; the document code still reaches the
        // header.
        QTest::newRow("custom sale") << 0 << "FC" << "74123456789012" << "80" << "" << "" << "   1";
    }
    void electronico()
    {
        QFETCH(int, tipo);
        QFETCH(QString, tc);
        QFETCH(QString, cae);
        QFETCH(QString, docArca);
        QFETCH(QString, celdaTipo);
        QFETCH(QString, esperado);
        QFETCH(QString, cabecera);
        platform::ScopedScript guion;
        motor(tipo);
        // Set before llenar(), which works out the voucher's electronic type from this field when
        // the list is an issued one.
        campos_[1] = celdaTipo;
        CpteImportado& c = llenar(De(tc));
        c.CAE = cae;
        c.TipoDocArca = docArca;
        c.Alicuota21.clear();  // the 17-field issued list gives no rate
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        // The rate was cleared above, yet the header shows 21, so the write works it out or
        // supplies it by itself.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE WHERE AlicIva = 21"), 1);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE DOCUMENTOTIPO = '%1'").arg(cabecera)), 1);
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT Tipo_DOC, Tipo_cpte, IDREQUERIMIENTO, Punto_vta, Imp_total, Fecha_cpte, "
                                            "Resultado FROM V_MV_CPTE_ELECTRONICOS"),
                             rs);
        // The header was checked above; what must be absent is just the electronic row.
        if (esperado.isEmpty()) {
            QVERIFY(rs.Eof());
            return;
        }
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.value(0).toString() + QLatin1Char(' ') + rs.value(1).toString(), esperado);
        QCOMPARE(rs.value(2).toString(), cae);
        // The branch "0001" is stored as the number 1.
        QCOMPARE(rs.value(3).toInt(), 1);
        QCOMPARE(rs.value(4).toDouble(), 121.0);
        QCOMPARE(rs.value(5).toDate(), QDate(2024, 3, 15));
        QCOMPARE(rs.value(6).toString(), QStringLiteral("A"));
    }

    // Authorization codes repeat across vouchers: each voucher keeps its row.
    void caeCompartido()
    {
        platform::ScopedScript guion;
        motor(3);
        campos_[1] = QStringLiteral("1");
        // Two different vouchers, as llenar() moves to the next number, under one code. A key on
        // the code alone would lose the first row.
        for (int i = 0; i < 2; ++i) {
            CpteImportado& c = llenar(De("FC"));
            c.CAE = QStringLiteral("24111111111111");
            grabar();
        }
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE_ELECTRONICOS WHERE IDREQUERIMIENTO = '24111111111111'"), 2);
        // The same voucher again: its row stands once.
        --nro_;
        // With the ledger rows gone the voucher is written again, and its electronic row is met a
        // second time.
        Ejecutar(QStringLiteral("DELETE FROM MV_ASIENTOS"));
        CpteImportado& c = llenar(De("FC"));
        c.CAE = QStringLiteral("24111111111111");
        grabar();
        // Still two rows: the repeated write did not add a third, although it counts as the third
        // booking.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE_ELECTRONICOS"), 2);
        QCOMPARE(m_->Estado().Altas, 3);
    }

    // Cash movements: currency, e-cheque fields, and the series advanced with the voucher.
    void caja()
    {
        platform::ScopedScript guion;
        // Puts the series at a known value: the voucher is to take 41 and leave 42 as the next
        // one.
        Ejecutar(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 41 WHERE CODIGO = ' CJA'"));
        motor(5);
        EstadoImportacion& e = m_->Estado();
        // Filled by hand, as llenar() is made for sales and purchases. No number is set, because
        // it comes from the series.
        CpteImportado& c = m_->Cpte();
        c.TC = QStringLiteral("CJA");
        c.Suc = QStringLiteral("0001");
        c.Letra = QStringLiteral("X");
        c.Fecha = QDate(2024, 3, 15);
        c.Vencimiento = QStringLiteral("15/03/2024");
        c.Razon = QStringLiteral("echeq 123");
        c.Cuenta = QStringLiteral("112010001");
        c.CuentaContrapartida = QStringLiteral("111010001");
        c.Reserva = QStringLiteral("R-77");
        c.Saldo = QStringLiteral("500");
        c.CodigoMoneda = QStringLiteral("   2");
        // Three decimals, to see that the rate is not cut to cents on its way to the ledger.
        c.Cotizacion = M(QStringLiteral("1475.006"));
        c.EnPesos = false;
        c.EsEcheq = true;
        c.NroEcheq = QStringLiteral("123");
        c.Total = Moneda::fromInt(100);
        // The entry as the cash reader sets it up; the number comes with the write.
        Asientoimportado(*m_);
        // The same 100 on both sides, so no difference line is needed and the entry has two lines.
        m_->AgregarLineaAsiento(c.Cuenta, QStringLiteral("H"), Moneda::fromInt(100));
        m_->AgregarLineaAsiento(c.CuentaContrapartida, QStringLiteral("D"), Moneda::fromInt(100));
        // These are the columns with a currency and an e-cheque. The second voucher has neither,
        // and its debit line below counts 26 instead of 30.
        QCOMPARE(Columnas(m_->Asiento().Lineas.at(0)), 48);
        QCOMPARE(Columnas(m_->Asiento().Lineas.at(1)), 30);
        m_->GrabarComprobante();
        QCOMPARE(e.Altas, 1);
        const QList<QVariantList> f =
            Filas(QStringLiteral("Moneda, Cotizacion, NroCAI, Cpte_Origen, NroComprobanteBancario, IdBanco, CuentaOrigen, "
                                 "Sucursal, LIVA_TIPO, [DEBE-HABER]"),
                  QStringLiteral("00000041"));
        QCOMPARE(f.size(), 2);
        QCOMPARE(f[0][0].toString(), QStringLiteral("   2"));
        QCOMPARE(f[0][1].toDouble(), 1475.006);
        QCOMPARE(f[0][2].toString(), QStringLiteral("500"));
        QCOMPARE(f[0][3].toString(), QStringLiteral("R-77"));
        // The e-cheque's data goes on the debit line; the credit line leaves it null.
        QVERIFY(f[0][4].isNull());
        QCOMPARE(f[0][8].toString(), QString());
        // The cheque number is stored negative: 123 becomes "-123". Its origin is the account
        // credited by the other line.
        QCOMPARE(f[1][4].toString(), QStringLiteral("-123"));
        QCOMPARE(f[1][5].toString(), QStringLiteral("1115"));
        QCOMPARE(f[1][6].toString(), QStringLiteral("112010001"));
        QCOMPARE(f[1][7].toString(), QStringLiteral("0001"));
        // The voucher took 41, as the search by "00000041" showed, and the series moved on by one.
        QCOMPARE(Valor(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' CJA'")).toInt(), 42);
        // Cash movements live in the ledger alone, with no sales header.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE"), 0);
        verificarBalanceados();

        // A refused cash voucher leaves the series as it was (another movement: the same one
        // would be found booked).
        c.Reserva = QStringLiteral("R-78");
        c.CodigoMoneda.clear();
        c.EsEcheq = false;
        // A text that is no date makes the write itself fail, after the number would have been
        // taken from the series.
        c.Vencimiento = QStringLiteral("a convenir");
        // Empties the entry; without it the two lines of the first movement would still be there.
        Asientoimportado(*m_);
        m_->AgregarLineaAsiento(c.Cuenta, QStringLiteral("H"), Moneda::fromInt(100));
        m_->AgregarLineaAsiento(c.CuentaContrapartida, QStringLiteral("D"), Moneda::fromInt(100));
        QCOMPARE(Columnas(m_->Asiento().Lineas.at(1)), 26);
        m_->GrabarComprobante();
        QCOMPARE(e.Rechazados, 1);
        // The step of the series is undone together with the voucher, so 42 is still free for the
        // next one.
        QCOMPARE(Valor(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' CJA'")).toInt(), 42);
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Numero = '00000042'"), 0);
    }

    // Another run booked the voucher after this one's duplicate test: the test repeated
    // inside the write transaction finds it, and nothing is written twice.
    void yaGrabadoPorOtroRun_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("sales") << 0;
        QTest::newRow("purchases") << 1;
    }
    void yaGrabadoPorOtroRun()
    {
        QFETCH(int, tipo);
        platform::ScopedScript guion;
        motor(tipo);
        // Copied by value, because the next motor() destroys the engine that holds it.
        const CpteImportado v = llenar(De(tipo == 0 ? "FC" : "FCC"));
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        // The count to compare with later: the second run must not add a line.
        const qint64 lineas = Contar("SELECT COUNT(*) FROM MV_ASIENTOS");

        // A second engine on the same database plays the other run, with its counters at zero.
        motor(tipo);
        // motor() set the counter back to 0, but number 1 is booked; from 1 the next llenar()
        // takes number 2.
        nro_ = 1;
        m_->Opciones().soloComparar = false;
        // The voucher is put in without calling ControlarExistencia(), so nothing but the test
        // inside the write can find it.
        m_->Cpte() = v;
        grabar();
        // Found booked is its own outcome: neither a booking, nor a refusal, nor a voucher not
        // found.
        QCOMPARE(m_->Estado().Altas, 0);
        QCOMPARE(m_->Estado().Rechazados, 0);
        QCOMPARE(m_->Estado().YaExiste, 1);
        QCOMPARE(m_->Estado().NoEncontrados, 0);
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), lineas);
        QCOMPARE(Contar(tipo == 0 ? "SELECT COUNT(*) FROM V_MV_CPTE" : "SELECT COUNT(*) FROM C_MV_CPTE"), 1);
        // The audit table also keeps one row, that of the first run.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTEACCIONES"), 1);

        // A voucher nobody booked is written, and counted once.
        llenar(De(tipo == 0 ? "FC" : "FCC"));
        // Number 2 is new, so it is booked, while the count of existing vouchers stays as it was.
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        QCOMPARE(m_->Estado().YaExiste, 1);
        QCOMPARE(m_->Estado().NoEncontrados, 0);
        verificarBalanceados();
    }

    // The test before the write is not repeated when nothing was committed since it began;
    // a voucher another connection booked in between is still found under the write lock,
    // and counts once: as found booked, not as not found.
    void otraConexionEntreControlYEscritura()
    {
        platform::ScopedScript guion;
        motor(0);
        m_->Opciones().soloComparar = false;
        llenar(De("FC"));
        // At this point nothing is booked under the number, so the run is told to go on.
        QCOMPARE(m_->ControlarExistencia(), ResultadoExistencia::Continuar);
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        const QString booked = m_->Cpte().Nro;

        // A copy, since its number is still needed after the next voucher has been filled.
        const CpteImportado v = llenar(De("FC"));
        QCOMPARE(m_->ControlarExistencia(), ResultadoExistencia::Continuar);
        // Another connection books it: the first line of the voucher above, renumbered.
        enOtraConexion({QStringLiteral("CREATE TEMP TABLE copia AS SELECT * FROM MV_ASIENTOS WHERE Numero = '%1' AND "
                                       "Secuencia = 1").arg(booked),
                        QStringLiteral("UPDATE copia SET ID = NULL, Numero = '%1'").arg(v.Nro),
                        QStringLiteral("INSERT INTO MV_ASIENTOS SELECT * FROM copia")});
        // Two vouchers have passed the control, but the count is 1, that of the voucher already
        // written. The second is counted when its write settles whether it is new.
        QCOMPARE(m_->Estado().NoEncontrados, 1);
        const QString informeAntes = textoInforme();
        grabar();
        // The write finds the other connection's line: the bookings stay at 1, and the voucher
        // goes to the count of existing ones.
        QCOMPARE(m_->Estado().Altas, 1);
        QCOMPARE(m_->Estado().YaExiste, 1);
        QCOMPARE(m_->Estado().NoEncontrados, 1);
        QCOMPARE(m_->Estado().Rechazados, 0);
        // One line is what the other connection inserted; a second entry under this number would
        // raise the count.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Numero = '%1'").arg(v.Nro)), 1);
        // Found with the file's amounts: the report says nothing of it.
        QCOMPARE(textoInforme(), informeAntes);

        // Nothing committed elsewhere: written whole.
        const QString tercero = llenar(De("FC")).Nro;
        QCOMPARE(m_->ControlarExistencia(), ResultadoExistencia::Continuar);
        grabar();
        QCOMPARE(m_->Estado().Altas, 2);
        // Now the third voucher has been written, and with that it is counted as not found.
        QCOMPARE(m_->Estado().NoEncontrados, 2);
        const QString lineas = QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Numero = '%1'");
        // As many lines as the first voucher, which was booked without interference, so none is
        // missing.
        QCOMPARE(Contar(lineas.arg(tercero)), Contar(lineas.arg(booked)));
    }

    // Within a run the next entry number follows the last one booked; what another connection
    // commits meanwhile (a ledger entry, a cost-centre entry) is read again and passed over.
    void numerosDeUnaCorrida()
    {
        platform::ScopedScript guion;
        motor(0);
        // Gives 0 for a voucher without rows, because value(0) of an empty list is an invalid
        // QVariant. The comparisons below then fail instead of crashing.
        const auto numero = [](const QString& nro) { return Filas(QStringLiteral("[NUMERO ASIENTO]"), nro).value(0).value(0).toLongLong(); };
        const QString a = llenar(De("FC")).Nro;
        grabar();
        // Entry numbers run within month, period and register, so the foreign rows must carry the
        // same three values to compete for a number.
        const QVariantList clave =
            Filas(QStringLiteral("MES_OPERATIVO, Periodo, Tipo_Reg, [NUMERO ASIENTO]"), a).value(0);
        const qint64 n = clave.value(3).toLongLong();
        QVERIFY(n >= 1);
        // A cost-centre entry of another program holds n + 2.
        const auto entrada = [&](const char* tabla, qint64 numero) {
            return QStringLiteral("INSERT INTO %1 (MES_OPERATIVO, Periodo, Tipo_Reg, [NUMERO ASIENTO], CUENTA) "
                                  "VALUES (%2, %3, '%4', %5, '411010001')")
                .arg(QLatin1String(tabla))
                .arg(clave.value(0).toInt())
                .arg(clave.value(1).toInt())
                .arg(clave.value(2).toString())
                .arg(numero);
        };
        // Put in the cost-centre table and not in the ledger: a number held there must be passed
        // over too.
        enOtraConexion({entrada("MV_ASIENTOSCCOSTO", n + 2)});
        QStringList nros;
        for (int i = 0; i < 3; ++i) {
            nros << llenar(De("FC")).Nro;
            grabar();
        }
        // The first voucher of the loop takes n + 1. The second would be n + 2, held by the cost
        // centre, and gets n + 3; the third follows with n + 4.
        QCOMPARE(numero(nros[0]), n + 1);
        QCOMPARE(numero(nros[1]), n + 3);
        QCOMPARE(numero(nros[2]), n + 4);
        // Another connection books entry n + 10 of the same month and register.
        enOtraConexion({entrada("MV_ASIENTOS", n + 10)});
        const QString ultimo = llenar(De("FC")).Nro;
        grabar();
        // The foreign entry raised the highest number to n + 10, so the run goes on from there,
        // not from its own n + 4.
        QCOMPARE(numero(ultimo), n + 11);
        // One voucher at the start, three in the loop and one at the end.
        QCOMPARE(m_->Estado().Altas, 5);
    }

    // Two months taking turns, one voucher refused at its write: each month's numbers follow
    // one another, and no number holds two vouchers.
    void numerosDeMesesAlternados()
    {
        platform::ScopedScript guion;
        motor(0);
        // Entry numbers by month, in the order they were booked.
        QMap<QString, QList<qint64>> porMes;
        for (int i = 0; i < 8; ++i) {
            CpteImportado& c = llenar(De("FC"));
            // Even turns fall in March and odd ones in April, so the last number used belongs to
            // the other month each time.
            c.Fecha = i % 2 ? QDate(2024, 4, 15) : QDate(2024, 3, 15);
            const QString nro = c.Nro;
            if (i == 4)
                c.Vencimiento = QStringLiteral("a convenir");  // refused at the write
            grabar();
            const QList<QVariantList> f = Filas(QStringLiteral("MES_OPERATIVO, [NUMERO ASIENTO]"), nro);
            // No rows for turn 4 and rows for the other seven: a refusal that went through, or
            // another voucher lost, would both fail here.
            QCOMPARE(f.isEmpty(), i == 4);
            if (!f.isEmpty())
                porMes[f[0][0].toString()] << f[0][1].toLongLong();
        }
        // Counts the keys of month, period, register and number that hold more than one voucher.
        QCOMPARE(Contar("SELECT COUNT(*) FROM (SELECT Periodo, MES_OPERATIVO, Tipo_Reg, [NUMERO ASIENTO] FROM MV_ASIENTOS "
                        "GROUP BY 1, 2, 3, 4 HAVING COUNT(DISTINCT Numero) > 1)"),
                 0);
        QCOMPARE(porMes.size(), 2);
        // March books turns 0, 2 and 6 and April turns 1, 3, 5 and 7. Turn 6 must follow turn 2
        // directly: the number meant for the refused turn 4 leaves no gap.
        for (auto it = porMes.cbegin(); it != porMes.cend(); ++it)
            for (int k = 1; k < it->size(); ++k)
                QCOMPARE(it->at(k), it->at(k - 1) + 1);
    }

    // On a server the rows go as statement texts, every value a literal.
    void comoServidor()
    {
        platform::ScopedScript guion;
        // The double is put in place before the engine is made, so the engine's work goes through
        // it.
        ConexionDoble& doble = PonerConexionDoble(gDB());
        // It behaves as an SQL Server connection but works on the demo file, so the rows can be
        // read back below.
        doble.abrirComoSqlServer(base_->archivo());
        motor(0);
        CpteImportado& c = llenar(De("FC"));
        c.Razon = QStringLiteral("O'NEIL");
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        // The statements the double recorded, joined for searching.
        const QString enviadas = doble.enviadas.join(QLatin1Char('\n'));
        QVERIFY2(enviadas.contains(QLatin1String("INSERT INTO MV_ASIENTOS (Fecha,MES_OPERATIVO,[NUMERO ASIENTO],CUENTA,"
                                                 "Secuencia,CabImporte,FechaSubdiario,[DEBE-HABER],Importe,")),
                 qPrintable(enviadas));
        // The ledger's name has lost its apostrophe; the header keeps it, and the literal has to
        // double it, 'O''NEIL', to stay one string.
        QVERIFY(enviadas.contains(QLatin1String("'ONEIL'")));
        QVERIFY(enviadas.contains(QLatin1String("'O''NEIL'")));
        const QVariantList f = Filas(QStringLiteral("Detalle, Importe, Fecha"), c.Nro).value(0);
        QCOMPARE(f.value(0).toString(), QStringLiteral("ONEIL"));
        QCOMPARE(f.value(1).toDouble(), 121.0);
        // Compared by its beginning, so a time part after the date does not matter.
        QVERIFY(f.value(2).toString().startsWith(QLatin1String("2024-03-15")));
        QCOMPARE(Valor(QStringLiteral("SELECT NOMBRE FROM V_MV_CPTE")).toString(), QStringLiteral("O'NEIL"));
        verificarBalanceados();
    }

    // A refused write leaves nothing of the voucher and says so everywhere; the run goes on.
    void rechazado_data()
    {
        QTest::addColumn<bool>("confirmacion");
        QTest::addColumn<bool>("filaDelLector");   // the reader wrote the voucher's control row
        QTest::newRow("a due date that is no date") << false << false;
        QTest::newRow("commit refused") << true << false;
        QTest::newRow("refused after the reader's control row") << false << true;
    }
    void rechazado()
    {
        QFETCH(bool, confirmacion);
        QFETCH(bool, filaDelLector);
        platform::ScopedScript guion;
        // Used just for the refused commit, and installed before the engine is created.
        ConexionDoble* doble = confirmacion ? &PonerConexionDoble(gDB()) : nullptr;
        motor(0);
        CpteImportado& c = llenar({});
        // One commit is to be refused and no more, since the next voucher of this test has to go
        // through. In the other cases the due date makes the write fail.
        if (doble)
            doble->rechazarConfirmaciones = 1;
        else
            c.Vencimiento = QStringLiteral("a convenir");
        // Written before the voucher's own write, as a reader does. Afterwards there must still be
        // one control row, with the error in it.
        if (filaDelLector)
            m_->GrabaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.FechaTexto(), c.Total.toString(), m_->Estado().NroTransmision,
                             c.Razon);
        grabar();
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), 0);
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE"), 0);
        QCOMPARE(m_->Estado().Altas, 0);
        QCOMPARE(m_->Estado().Rechazados, 1);
        const QList<platform::ShownItem> avisos = guion->ofKind(QStringLiteral("notice"));
        // The user is told once. The script records the notice and its answer instead of showing a
        // window.
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos[0].title, QStringLiteral("Atencion"));
        QCOMPARE(avisos[0].style, 16);
        QCOMPARE(avisos[0].answer.toInt(), 5);
        // The wording depends on what failed, so it is not fixed here; the same text is then
        // looked for in the report and in the control row.
        QVERIFY(!avisos[0].text.isEmpty());
        QVERIFY2(textoInforme().startsWith(QStringLiteral("Nuevo registro NO SE PUDO GRABAR, ERROR: ") + avisos[0].text
                                           + QStringLiteral(" 112010002 CLIENTE DEMO UNO S.R.L.,FC,000100000001A,15/03/2024")),
                 qPrintable(textoInforme()));
        // The failure leaves an audit row of its own kind, 'ER', although the voucher's rows were
        // undone, and no 'A' row of a booking.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE Tipo_accion = 'ER' AND IdComprobante = '000100000001A'"),
                 1);
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE Tipo_accion = 'A'"), 0);
        QCOMPARE(Valor("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 7 AND NUMERO = '00000001' AND "
                       "NOMBRE = 'CLIENTE DEMO UNO S.R.L.'")
                     .toString(),
                 QStringLiteral("ERROR Linea 0: ERROR AL GRABAR: ") + avisos[0].text);
        // One control row for the voucher, saying what happened to it.
        QCOMPARE(Contar("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 7 AND NUMERO = '00000001'"), 1);

        // The next voucher is written.
        llenar({});
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        // The three lines are those of the second voucher, as the first left none.
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), 3);
        verificarBalanceados();
    }

    // Each line's account, side and amount and the VAT-book columns, computed by hand; no
    // difference line beyond rounding.
    void cuentasLadosImportes_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QVariantMap>("v");
        QTest::addColumn<QStringList>("lineas");   // "CUENTA side amount", by Secuencia
        // The currency is padded to four, "   1", hence the run of blanks before it in the
        // expected text.
        QTest::addColumn<QString>("libro");        // LIVA_TOTAL ImpIVA3 RET_PERC ImpIVA4 ALICIVA4 Moneda Cotizacion
        // The accounts that motor() and llenar() set: customer, sales and sales VAT here,
        // supplier, purchases and purchase VAT on the next line.
        const QString cli = "112010002", vta = "411010001", ivav = "213010001";
        const QString pro = "211010002", cpr = "511010001", ivac = "113010001";
        // The discount lowers the total, 1000 + 210 - 60 = 1150, and is debited: 1150 + 60 equals
        // 1000 + 210.
        QTest::newRow("hotel invoice, discount on its account")
            << 4 << QVariantMap{{"total", "1150"}, {"neto", "1000"}, {"iva21", "210"}, {"reintegro", "60"}, {"descuentos", cpr}}
            << QStringList{cli + " D 1150", vta + " H 1000", ivav + " H 210", cpr + " D 60"} << "1150 0 0 0 0    1 1";
        // The same amounts with the sides turned, and a negative book total.
        QTest::newRow("hotel credit note, discount")
            << 4 << QVariantMap{{"tc", "NC"}, {"total", "1150"}, {"neto", "1000"}, {"iva21", "210"}, {"reintegro", "60"},
                               {"descuentos", cpr}}
            << QStringList{cli + " H 1150", vta + " D 1000", ivav + " D 210", cpr + " H 60"} << "-1150 0 0 0 0    1 1";
        // Without a discount account the 60 go to the counter account, as a debit against its own
        // credit of 1000.
        QTest::newRow("hotel invoice, discount without its account")
            << 4 << QVariantMap{{"total", "1150"}, {"neto", "1000"}, {"iva21", "210"}, {"reintegro", "60"}}
            << QStringList{cli + " D 1150", vta + " H 1000", ivav + " H 210", vta + " D 60"} << "1150 0 0 0 0    1 1";
        // The VAT at 27 has its own column, LIVA_ImpIVA3, and the perceptions column stays at 0.
        QTest::newRow("received, VAT 27 is no perception")
            << 2 << QVariantMap{{"tc", "FCC"}, {"total", "127"}, {"neto", "100"}, {"iva21", ""}, {"iva27", "27"}}
            << QStringList{pro + " H 127", cpr + " D 100", ivac + " D 27"} << "127 27 0 0 0    1 1";
        // The 10 of other taxes is booked on the VAT account and shown as a perception: 100 + 21 +
        // 10 = 131.
        QTest::newRow("received, other taxes")
            << 2 << QVariantMap{{"tc", "FCC"}, {"total", "131"}, {"c27", "10"}}
            << QStringList{pro + " H 131", cpr + " D 100", ivac + " D 21", ivac + " D 10"} << "131 0 10 0 0    1 1";
        // Letter C brings no net or VAT. The whole total goes to the purchases account instead of
        // being refused as a difference.
        QTest::newRow("received, letter C")
            << 2 << QVariantMap{{"tc", "FCC"}, {"letra", "C"}, {"total", "500"}, {"neto", "0"}, {"iva21", "0"}}
            << QStringList{pro + " H 500", cpr + " D 500"} << "500 0 0 0 0    1 1";
        // Other taxes are taken out first and the rest is the purchase: 500 - 20 = 480.
        QTest::newRow("received, letter C with other taxes")
            << 2 << QVariantMap{{"tc", "FCC"}, {"letra", "C"}, {"total", "500"}, {"neto", "0"}, {"iva21", "0"}, {"c27", "20"}}
            << QStringList{pro + " H 500", ivac + " D 20", cpr + " D 480"} << "500 0 20 0 0    1 1";
        // The fourth VAT amount travels with its rate, so both columns of the book hold 5.
        QTest::newRow("received, VAT 5")
            << 2 << QVariantMap{{"tc", "FCC"}, {"total", "105"}, {"iva21", ""}, {"iva4", "5"}, {"alic4", "5"}}
            << QStringList{pro + " H 105", cpr + " D 100", ivac + " D 5"} << "105 0 0 5 5    1 1";
        // The tax-site list's amounts are pesos already: booked as pesos.
        QTest::newRow("issued, dollars in pesos")
            << 3 << QVariantMap{{"total", "1210"}, {"neto", "1000"}, {"iva21", "210"}, {"moneda", "   2"}, {"cotizacion", "10"}}
            << QStringList{cli + " D 1210", vta + " H 1000", ivav + " H 210"} << "1210 0 0 0 0    1 1";
        // A negative untaxed amount changes side: debits 116 + 5 and credits 100 + 21 both give
        // 121.
        QTest::newRow("untaxed read negative lowers the total")
            << 0 << QVariantMap{{"total", "116"}, {"nograv", "-5"}}
            << QStringList{cli + " D 116", vta + " H 100", vta + " D 5", ivav + " H 21"} << "116 0 0 0 0    1 1";
        // The exempt amount has no account of its own; it goes to the sales account as a separate
        // line.
        QTest::newRow("exempt amount on the counter account")
            << 0 << QVariantMap{{"total", "171"}, {"exento", "50"}}
            << QStringList{cli + " D 171", vta + " H 100", ivav + " H 21", vta + " H 50"} << "171 0 0 0 0    1 1";
        // The two cents go to the sales account too, and the book keeps the total as read, 121.02.
        QTest::newRow("two cents of rounding stay")
            << 0 << QVariantMap{{"total", "121.02"}}
            << QStringList{cli + " D 121.02", vta + " H 100", ivav + " H 21", vta + " H 0.02"} << "121.02 0 0 0 0    1 1";
    }
    void cuentasLadosImportes()
    {
        QFETCH(int, tipo);
        QFETCH(QVariantMap, v);
        QFETCH(QStringList, lineas);
        QFETCH(QString, libro);
        platform::ScopedScript guion;
        motor(tipo);
        // Done before llenar(), which reads the discount from field 3. Without a "descuentos"
        // entry the account stays empty.
        if (tipo == 4) {
            campos_[3] = v.value("reintegro", "0").toString();
            m_->Estado().CTA_DESCUENTOS = v.value("descuentos").toString();
        }
        Cpte d = De(v.value("tc", tipo == 1 || tipo == 2 ? "FCC" : "FC").toString(), v.value("letra", "A").toString(),
                    v.value("total").toString());
        // A key that is absent keeps the default amount, while a key with empty text removes it:
        // {"iva21", ""} means no VAT at 21.
        d.neto = v.value("neto", d.neto).toString();
        d.nograv = v.value("nograv").toString();
        d.iva21 = v.value("iva21", d.iva21).toString();
        d.iva27 = v.value("iva27").toString();
        d.exento = v.value("exento").toString();
        CpteImportado& c = llenar(d);
        // Set after llenar(), which resets the voucher and does not know these fields.
        c.Iva4 = M(v.value("iva4").toString());
        c.Alicuota4 = v.value("alic4").toString();
        c.CodigoMoneda = v.value("moneda").toString();
        c.Cotizacion = M(v.value("cotizacion").toString());
        if (tipo == 2)
            c.PercepcionIva = M(v.value("c27").toString());
        grabar();
        QCOMPARE(m_->Estado().Rechazados, 0);
        QStringList hechas;
        for (const QVariantList& f : Filas(QStringLiteral("CUENTA, [DEBE-HABER], Importe"), c.Nro))
            hechas << QStringLiteral("%1 %2 %3").arg(f[0].toString(), f[1].toString(), QString::number(f[2].toDouble()));
        // Compares the whole list, so an extra difference line or another order fails as well.
        QCOMPARE(hechas, lineas);
        const QVariantList f = Filas(QStringLiteral("LIVA_TOTAL, LIVA_ImpIVA3, LIVA_RET_PERC, LIVA_ImpIVA4, LIVA_ALICIVA4, "
                                                    "Moneda, Cotizacion"),
                                     c.Nro)
                                   .value(0);
        QStringList t;
        // Column 5 is the currency code, kept as text because as a number it would lose its
        // padding.
        for (int i = 0; i < f.size(); ++i)
            t << (i == 5 ? f[i].toString() : QString::number(f[i].toDouble()));
        QCOMPARE(t.join(QLatin1Char(' ')), libro);
        verificarBalanceados();
    }

    // A voucher that would need more than rounding to balance, a line on an account that is
    // missing or a title, or a date outside the open exercises: nothing written, a report
    // line and a control row that say why.
    void rechazos_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QVariantMap>("v");
        QTest::addColumn<QString>("motivo");
        // The total "1.500" is taken as 1.50, while the parts add up to 1239.67 + 260.33 =
        // 1500.00. The refusal keeps a misread separator out of the books.
        QTest::newRow("1.500 read as 1.5")
            << 0 << QVariantMap{{"total", "1.500"}, {"neto", "1239.67"}, {"iva21", "260.33"}}
            << "Linea 9: la suma de las partes (1500.00) no coincide con el total (1.50)";
        // 1000 + 210 = 1210, and the missing 90 is far more than rounding.
        QTest::newRow("total above its parts")
            << 0 << QVariantMap{{"total", "1300"}, {"neto", "1000"}, {"iva21", "210"}}
            << "Linea 9: la suma de las partes (1210.00) no coincide con el total (1300.00)";
        // Six cents are refused, while two and three cents are booked as a difference elsewhere in
        // these tests; the limit lies between.
        QTest::newRow("six cents on three lines")
            << 0 << QVariantMap{{"total", "121.06"}} << "la suma de las partes (121.00) no coincide con el total (121.06)";
        // The amount is right, 100 + 21 + 10 = 131, but the perception's line would have no
        // account.
        QTest::newRow("blank perception account")
            << 1 << QVariantMap{{"total", "131"}, {"perc13", "10"}, {"percIva", ""}} << "Linea 9: linea del asiento sin cuenta";
        QTest::newRow("counter account that does not exist")
            << 0 << QVariantMap{{"total", "121"}, {"contrapartida", "419999999"}} << "Linea 9: la cuenta 419999999 no existe";
        // Account 1 exists but is a heading of the chart, which takes no entries.
        QTest::newRow("counter account that is a title")
            << 0 << QVariantMap{{"total", "121"}, {"contrapartida", "1"}} << "Linea 9: la cuenta 1 es un titulo";
        // The year before the other vouchers, whose exercise is closed; the next row uses a date
        // that no exercise covers.
        QTest::newRow("closed exercise") << 0 << QVariantMap{{"total", "121"}, {"fecha", "15/03/2023"}}
                                         << "Linea 9: fuera de ejercicio abierto";
        QTest::newRow("in no exercise") << 1 << QVariantMap{{"total", "121"}, {"fecha", "15/03/1999"}}
                                        << "Linea 9: fuera de ejercicio abierto";
    }
    // What a run keeps of the chart is only what lets a voucher through: an account refused
    // is read again for the next voucher, which books once the account takes entries.
    void cuentaRechazadaSeLeeDeNuevo()
    {
        platform::ScopedScript guion;
        motor(0);
        // Turns the sales account into a heading for the first voucher, and back again before the
        // second.
        Ejecutar(QStringLiteral("UPDATE MA_CUENTAS SET TITULO = 1 WHERE CODIGO = '411010001'"));
        llenar({});
        grabar();
        QCOMPARE(m_->Estado().Rechazados, 1);
        QVERIFY2(textoInforme().contains(QLatin1String("la cuenta 411010001 es un titulo")), qPrintable(textoInforme()));
        Ejecutar(QStringLiteral("UPDATE MA_CUENTAS SET TITULO = 0 WHERE CODIGO = '411010001'"));
        llenar({});
        grabar();
        // Still one refusal: the second voucher read the account again and was booked.
        QCOMPARE(m_->Estado().Rechazados, 1);
        QCOMPARE(m_->Estado().Altas, 1);
        // The next voucher of the same account and type is written alike.
        llenar({});
        grabar();
        QCOMPARE(m_->Estado().Altas, 2);
        // The first number was refused, so the booked vouchers are 2 and 3. Register and accounts
        // must agree whether the account was just read or remembered.
        QCOMPARE(Filas(QStringLiteral("Tipo_Reg, CUENTA"), QStringLiteral("00000002")),
                 Filas(QStringLiteral("Tipo_Reg, CUENTA"), QStringLiteral("00000003")));
    }

    void rechazos()
    {
        QFETCH(int, tipo);
        QFETCH(QVariantMap, v);
        QFETCH(QString, motivo);
        platform::ScopedScript guion;
        motor(tipo);
        // Gives the "Linea 9:" that the expected messages begin with.
        m_->Estado().Linea = 9;
        // Asks for the key and not for its value, because an empty account is the very case to be
        // tested.
        if (v.contains("percIva"))
            m_->Estado().CTA_PERCIVA = v.value("percIva").toString();
        Cpte d = De(tipo == 1 ? "FCC" : "FC", "A", v.value("total").toString());
        d.neto = v.value("neto", d.neto).toString();
        d.iva21 = v.value("iva21", d.iva21).toString();
        d.perc13 = v.value("perc13").toString();
        // The counter account and the date are set after llenar(), which would otherwise reset
        // them.
        CpteImportado& c = llenar(d);
        c.CuentaContrapartida = v.value("contrapartida").toString();
        if (v.contains("fecha"))
            c.Fecha = platform::regional::parseDate(v.value("fecha").toString());
        // The reader's control row of the voucher.
        m_->GrabaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.FechaTexto(), c.Total.toString(), m_->Estado().NroTransmision,
                             c.Razon);
        grabar();
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), 0);
        // Adds sales and purchase headers, so one check serves both kinds.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE") + Contar("SELECT COUNT(*) FROM C_MV_CPTE"), 0);
        QCOMPARE(m_->Estado().Altas, 0);
        QCOMPARE(m_->Estado().Rechazados, 1);
        // The reason is followed by ", no se importo,", which ties it to this voucher's line in
        // the report.
        QVERIFY2(textoInforme().contains(motivo + QStringLiteral(", no se importo,")), qPrintable(textoInforme()));
        QVERIFY(!textoInforme().contains(QLatin1String("Nuevo registro grabado")));
        // The row the reader wrote is reused for the message; a second row for the same voucher
        // would be counted here.
        QCOMPARE(Contar("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 7"), 1);
        // section(": ", 1) drops what stands before the first ": ", so "Linea 9: fuera de
        // ejercicio abierto" is compared as "fuera de ejercicio abierto".
        QVERIFY2(Valor("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 7").toString().endsWith(motivo.section(": ", 1)),
                 qPrintable(Valor("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE").toString()));
    }

private:
    // Prepares an empty entry for a cash movement. It must come before the lines are added, since
    // it clears the entry, and it marks the voucher as numbered by its series, so the number is
    // taken when it is written.
    static void Asientoimportado(MotorImportacion& m)
    {
        m.Asiento().Reiniciar();
        m.Asiento().Periodo = 2024;
        m.Asiento().TipoReg = QStringLiteral("    ");
        m.Cpte().NumeradoPorSerie = true;
    }
};

// The class with Q_OBJECT is declared in this source file, so the code moc makes for it is
// included after it.
QTEST_MAIN(TstAsiento)
#include "tst_asiento.moc"

// Entry lines and the voucher write on a demo database, with vouchers filled by hand for
// every import kind: the rows written, balanced entries, the header and electronic rows,
// the refused write and the cash series advanced in the voucher's transaction.
#include "accounting/Lbc_Asiento.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "voucher_import/MotorImportacion.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Amounts are kept as text, the form the engine takes them in. The defaults balance (100 + 21 =
// 121), so a test changes just the fields it is about; the others stay null strings.
struct Cpte {
    QString tc = "FC", letra = "A", total = "121", neto = "100", nograv, iva21 = "21", iva105, iva27, exento;
    QString perc13, perc14;   // custom files: VAT and gross-income perceptions
};

// Changes the type, letter and total only; net stays 100 and VAT 21. De("FC", "B", "0") is
// therefore a voucher with a zero total whose parts still add up to 121, not an empty one.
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
    Recordset rs;
    // `columnas` goes into the statement as it stands, so names with a hyphen or a space must come
    // bracketed, as [DEBE-HABER]. Rows are found by Numero alone, so a test that reuses a number
    // first deletes the old lines.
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

// Tests go through motor(), llenar() and grabar() in that order: motor() makes the engine,
// llenar() fills its voucher, grabar() builds and writes the entry. Fields a test wants different
// are changed between llenar() and grabar(). The cash test fills the voucher and adds the lines
// itself.
class TstAsiento : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir dir_;
    // Null until motor() runs, and replaced by each call. A reference from llenar() or Cpte() dies
    // with the old engine, so a voucher needed later must be copied by value.
    std::unique_ptr<MotorImportacion> m_;
    // Last number handed out. Tests decrease it before llenar() to bring the same voucher in a
    // second time.
    int nro_ = 0;

    QString informe() const { return dir_.filePath(QStringLiteral("informe.txt")); }
    QString textoInforme() const
    {
        QFile f(informe());
        // A report that was never created reads as an empty string, so a test can check that
        // nothing was reported.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // A fresh engine for a kind, with the demo company's accounts.
    MotorImportacion& motor(int tipo)
    {
        // A new engine starts with its counters at zero, and the voucher numbers restart with it.
        // Rows already in the database stay, which is how a test can play a second run over the
        // first one's data.
        m_ = std::make_unique<MotorImportacion>();
        nro_ = 0;
        EstadoImportacion& e = m_->Estado();
        e.NroTransmision = QStringLiteral("7");
        e.UnidadNegocio = QStringLiteral("   1");
        // The kinds are 0 custom sales, 1 purchases, 2 tax-site received, 3 tax-site issued, 4
        // hotel sales and 5 cash. Kinds 0, 3 and 4 count as sales. Kinds 0 and 1 set no flag
        // beyond Ventas, so they stand for the plain custom files.
        e.Ventas = tipo == 0 || tipo == 3 || tipo == 4;
        e.ArcaRecibidos = tipo == 2;
        e.ArcaEmitidos = tipo == 3;
        e.PxSolVentas = tipo == 4;
        e.PxSolCaja = tipo == 5;
        e.CTA_COMPRA = e.Ventas ? QStringLiteral("411010001") : QStringLiteral("511010001");
        e.CTA_IVA = e.Ventas ? QStringLiteral("213010001") : QStringLiteral("113010001");
        // Perceptions share the VAT account here, so tests tell those lines apart by amount and
        // position, not by account.
        e.CTA_PERCIVA = e.CTA_IVA;
        e.CTA_PERCIIBB = e.CTA_IVA;
        e.ArchivoInforme = informe();
        // The folder is shared by all the tests. Without this, the checks that the report is empty
        // or starts with a given line would see text from an earlier one.
        QFile::remove(informe());
        // Thirty cells, so that the tests can write to positions 1, 13, 14 and 27 without going
        // past the end.
        e.Campos = QStringList(30, QString());
        if (tipo == 4) {
            // Column names pair with the cells below by position: "Tipo" is cell 1 (Factura) and
            // "Moneda Original de la Cuenta" is cell 4 (ARS). Adding a name means moving the cells
            // too.
            e.CabeceraPxSol = QStringLiteral("ID,Tipo,Condicion fiscal,Reintegro,Moneda Original de la Cuenta");
            e.Campos = QStringList{"1", "Factura", "Responsable Inscripto", "0", "ARS", "", "", "", "", "", "", "Consumidor Final"};
            // Twelve cells plus eighteen empty ones keep the same thirty that llenar() relies on
            // for cells 13 and 14.
            e.Campos << QStringList(18, QString());
        }
        return *m_;
    }

    // Fills the voucher of the current engine; each call takes the next number.
    CpteImportado& llenar(const Cpte& v)
    {
        CpteImportado& c = m_->Cpte();
        const bool venta = m_->Estado().Ventas;
        // Clears what the previous voucher left, such as its CAE. The object itself is the
        // engine's own, so references from earlier llenar() calls now show the new voucher.
        c = CpteImportado();
        c.Cuenta = venta ? QStringLiteral("112010002") : QStringLiteral("211010002");
        c.Razon = venta ? QStringLiteral("CLIENTE DEMO UNO S.R.L.") : QStringLiteral("PROVEEDOR DEMO S.A.");
        c.Cuit = venta ? QStringLiteral("30711111118") : QStringLiteral("30722222229");
        c.TC = v.tc;
        c.Suc = QStringLiteral("0001");
        // Padded to eight digits: the first voucher is "00000001", which with branch 0001 and
        // letter A becomes the identifier 000100000001A that the tests look for.
        c.Nro = QStringLiteral("%1").arg(++nro_, 8, 10, QLatin1Char('0'));
        c.Letra = v.letra;
        c.Fecha = QStringLiteral("15/03/2024");
        c.FechaTexto = c.Fecha;
        // The due date is in ISO form while the voucher date is day first. ejemploDeFactura
        // expects both to be stored as the right day, 15 April and 15 March.
        c.Vencimiento = QStringLiteral("2024-04-15");
        c.Total = v.total;
        c.NetoGravado = v.neto;
        c.NoGravado = v.nograv;
        c.Iva21 = v.iva21;
        c.Iva105 = v.iva105;
        c.Iva27 = v.iva27;
        c.Exento = v.exento;
        c.Alicuota21 = QStringLiteral("21");
        // Perceptions are not voucher fields: for custom files they are read from the line's
        // cells. Both cells are set on each call, so a voucher without perceptions also wipes the
        // previous one's.
        m_->Estado().Campos[13] = v.perc13;
        m_->Estado().Campos[14] = v.perc14;
        return c;
    }

    void grabar()
    {
        // The entry is built from the voucher as it stands now, so a field changed after this call
        // would not reach lines already built.
        m_->ArmarAsiento();
        m_->GrabarComprobante();
    }

    // Every entry written balances: debits equal credits, under one number.
    void verificarBalanceados()
    {
        Recordset rs;
        // Groups the whole table by voucher number, so vouchers written earlier in the test are
        // checked again. An empty table passes, which is why callers also check that rows exist.
        gDB().AbrirRecordset(
            QStringLiteral("SELECT Numero, COUNT(DISTINCT [NUMERO ASIENTO]), "
                           "SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe ELSE 0 END), "
                           "SUM(CASE WHEN [DEBE-HABER] = 'H' THEN Importe ELSE 0 END) FROM MV_ASIENTOS GROUP BY Numero"),
            rs);
        for (; !rs.Eof(); rs.MoveNext()) {
            // A failed check here leaves only this helper; the calling test runs on, though it is
            // marked as failed.
            QCOMPARE(rs.value(1).toInt(), 1);
            // The tolerance is half of 0.0001, the smallest amount the tests use, so an entry off
            // by a single 0.0001 fails while floating-point noise in the sums does not.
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
        // The first line carries 22 header fields more than the other two, 46 against 24.
        // CabImporte is not one of them: the loop below expects 121 on all three rows.
        QCOMPARE(m_->Asiento().Lineas.at(0).Campos.size(), 46);
        QCOMPARE(m_->Asiento().Lineas.at(1).Campos.size(), 24);
        QCOMPARE(m_->Asiento().Lineas.at(2).Campos.size(), 24);
        const QStringList lados{"D", "H", "H"};
        // The customer is debited with the total, and sales and VAT are credited: 121 = 100 + 21.
        const QList<double> importes{121, 100, 21};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f[i][0].toInt(), i + 1);
            QCOMPARE(f[i][1].toString(), lados[i]);
            QCOMPARE(f[i][2].toDouble(), importes[i]);
            QCOMPARE(f[i][3].toDouble(), 121.0);
            QCOMPARE(f[i][5].toInt(), f[0][5].toInt());
        }
        QCOMPARE(f[0][4].toString(), QStringLiteral("112010002"));
        QCOMPARE(f[1][4].toString(), QStringLiteral("411010001"));
        QCOMPARE(f[2][4].toString(), QStringLiteral("213010001"));
        // CabCuenta is one of the header fields, so it is null on the second line.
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
        // The header is the last statement of the voucher, after its lines.
        QVERIFY(m_->Asiento().Sentencias.last().contains(QLatin1String("INSERT INTO V_MV_Cpte")));
        // Counts the columns by the commas before ") VALUES", plus one. A column added to the
        // sales header changes this number; the purchase header has its own count of 18 in
        // compras().
        QCOMPARE(m_->Asiento().Sentencias.last().section(QLatin1String(") VALUES"), 0, 0).count(QLatin1Char(',')) + 1, 17);
        // The audit row keeps the type padded to four characters ('  FC'), while the header above
        // keeps it bare ('FC').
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
        // `f` still holds the first voucher's rows, so its entry number plus one is what the
        // second voucher must have.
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
        // 1000 + 210 + 30 + 30 = 1270, so there is one line for the total and four for the parts.
        // Each perception gets a line of its own, after the VAT.
        QTest::newRow("perceptions") << 0 << "FC" << QStringList{"1270", "1000", "", "210", "", "", "", "30", "30"} << 5
                                     << "H 30";
        QTest::newRow("VAT 27") << 0 << "FC" << QStringList{"127", "100", "", "", "", "27", "", "", ""} << 3 << "H 27";
        QTest::newRow("exempt") << 0 << "FC" << QStringList{"171", "100", "", "21", "", "", "50", "", ""} << 4 << "H 50";
        // A credit note swaps the sides: the VAT that an invoice credits is debited here, with the
        // amount still positive.
        QTest::newRow("credit note") << 0 << "NC" << QStringList{"121", "100", "", "21", "", "", "", "", ""} << 3 << "D 21";
        QTest::newRow("credit note, exempt") << 0 << "NC" << QStringList{"131", "100", "", "21", "", "", "10", "", ""} << 4
                                             << "D 10";
        // With a negative total the last line is the same H 21 as in a plain invoice, whether the
        // file gives the parts as negative, as here, or positive, as in the next row.
        QTest::newRow("negative total") << 0 << "FC" << QStringList{"-121", "-100", "", "-21", "", "", "", "", ""} << 3
                                        << "H 21";
        QTest::newRow("negative total, positive parts") << 0 << "FC" << QStringList{"-121", "100", "", "21", "", "", "", "", ""}
                                                        << 3 << "H 21";
        // There is no line for a zero total. Net and VAT are credited, 100 + 21, and a closing
        // line debits the 121 that is missing, which again makes three lines.
        QTest::newRow("zero total") << 0 << "FC" << QStringList{"0", "100", "", "21", "", "", "", "", ""} << 3 << "D 121";
        // The parts add up to 121 against a total of 121.03. The 0.03 left over goes to an extra
        // line on the short side, here the credit; in the next row the total is 0.02 short and the
        // extra line is a debit.
        QTest::newRow("cents off") << 0 << "FC" << QStringList{"121.03", "100", "", "21", "", "", "", "", ""} << 4 << "H 0.03";
        QTest::newRow("cents short") << 0 << "FC" << QStringList{"120.98", "100", "", "21", "", "", "", "", ""} << 4
                                     << "D 0.02";
        // 116 = 100 - 5 + 21. The debit of 116 stands against credits of 121, so the negative
        // untaxed amount ends up as D 5, on the other side and without a sign.
        QTest::newRow("untaxed -5") << 0 << "FC" << QStringList{"116", "100", "-5", "21", "", "", "", "", ""} << 4 << "D 5";
        // Even 0.0001 of untaxed amount gets its own line, ahead of the VAT: there are four rows
        // and the last is still H 21. In the next row the same 0.0001 has no part to explain it,
        // so it closes the entry as the difference.
        QTest::newRow("untaxed 0.0001") << 0 << "FC" << QStringList{"121.0001", "100", "0.0001", "21", "", "", "", "", ""}
                                        << 4 << "H 21";
        QTest::newRow("difference 0.0001") << 0 << "FC" << QStringList{"121.0001", "100", "", "21", "", "", "", "", ""} << 4
                                           << "H 0.0001";
        // In a purchase the supplier is credited and the parts are debited, so the exempt amount
        // comes out as D 50 where a sale has H 50.
        QTest::newRow("purchase, exempt") << 1 << "FCC" << QStringList{"171", "100", "", "21", "", "", "50", "", ""} << 4
                                          << "D 50";
        // 100 + 21 + 10 + 5 = 136. The last line is the 10 of cell 13, so in a purchase that
        // perception is written after the 5 of cell 14.
        QTest::newRow("purchase, perceptions") << 1 << "FCC" << QStringList{"136", "100", "", "21", "", "", "", "10", "5"}
                                               << 5 << "D 10";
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
        Cpte v = De(tc);
        // The positions follow the list order noted beside the `importes` column; a new amount has
        // to be added in both places and in each row.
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
        // For received lists the first perception amount is put in cell 27 as well. This comes
        // after llenar(), which fills cells 13 and 14 only.
        if (tipo == 2)
            m_->Estado().Campos[27] = importes[7];
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        const QList<QVariantList> f = Filas(QStringLiteral("[DEBE-HABER], Importe"), m_->Cpte().Nro);
        QCOMPARE(f.size(), lineas);
        // QString::number drops trailing zeros, so 30.0 compares as "H 30" and 0.03 as "H 0.03".
        QCOMPARE(QStringLiteral("%1 %2").arg(f.last()[0].toString(), QString::number(f.last()[1].toDouble())), ultimo);
        verificarBalanceados();
    }

    // The VAT-book columns of the first line.
    void libroIva_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("iva21");
        QTest::addColumn<QString>("perc13");
        QTest::addColumn<QString>("esperado");  // LIVA_TOTAL, LIVA_ImpIVA, LIVA_RET_PERC, LIVA_TIPO, CabCondIVA
        // 100 + 21 + 10 = 131. The wide gap before the 1 is the separating space plus the three
        // spaces that pad the condition code to four characters.
        QTest::newRow("invoice") << 0 << "FC" << "131" << "21" << "10" << "131 21 10 Ventas    1";
        // A credit note goes into the VAT book with negative amounts although its entry lines are
        // positive. The next row reads a VAT that is already negative, and it must not be turned
        // positive again.
        QTest::newRow("credit note") << 0 << "NC" << "121" << "21" << "" << "-121 -21 0 Ventas    1";
        QTest::newRow("credit note read negative") << 0 << "NC" << "121" << "-21" << "" << "-121 -21 0 Ventas    1";
        QTest::newRow("credit note, perception") << 0 << "NC" << "131" << "21" << "10" << "-131 -21 -10 Ventas    1";
        QTest::newRow("purchase") << 1 << "FCC" << "121" << "21" << "" << "121 21 0 Compras    1";
        // The next four rows have net 100 and VAT 21, so what the total has beyond 121 is
        // unexplained. A gap of 0.05 is left out of LIVA_RET_PERC, while 0.5 is entered there with
        // its sign, over or under.
        QTest::newRow("received, 0.05 over") << 2 << "FCC" << "121.05" << "21" << "" << "121.05 21 0 Compras    1";
        QTest::newRow("received, 0.5 over") << 2 << "FCC" << "121.5" << "21" << "" << "121.5 21 0.5 Compras    1";
        QTest::newRow("received, 0.5 under") << 2 << "FCC" << "120.5" << "21" << "" << "120.5 21 -0.5 Compras    1";
        // The same 0.5 gap as two rows above, but with 0.5 in cell 13 the book column stays at 0.
        QTest::newRow("received, perception given") << 2 << "FCC" << "121.5" << "21" << "0.5" << "121.5 21 0 Compras    1";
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
        llenar(v);
        grabar();
        const QVariantList f = Filas(QStringLiteral("LIVA_TOTAL, LIVA_ImpIVA, LIVA_RET_PERC, LIVA_TIPO, CabCondIVA"),
                                     m_->Cpte().Nro)
                                   .value(0);
        // value(0) gives an empty list when no row was written, so this stops the test before the
        // indexing below.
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
        // All the parts must be zero too. With a zero total alone the engine still writes three
        // lines, as the "zero total" case shows.
        ceros.neto = ceros.iva21 = QStringLiteral("0");
        llenar(ceros);
        grabar();
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), 0);
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE"), 0);
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTEACCIONES"), 0);
        QCOMPARE(m_->Estado().Altas, 0);
        QVERIFY(textoInforme().isEmpty());
    }

    // Headers and first-line fields by type.
    void cabeceras()
    {
        platform::ScopedScript guion;
        motor(0);
        // "FP" carries no header fields on any line; its V_MV_Cpte row is written.
        llenar(De("FP"));
        grabar();
        for (const LineaAsientoImportado& l : m_->Asiento().Lineas)
            QCOMPARE(l.Campos.size(), 24);
        // Checked while the FP voucher is the only one in the table; the next one does fill
        // CabCuenta.
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS WHERE CabCuenta IS NOT NULL"), 0);

        // A zero total: the net line is the first, with the header fields on its own account.
        llenar(De("FC", "B", "0"));
        grabar();
        const QVariantList p = Filas(QStringLiteral("Secuencia, CUENTA, CabCuenta, CabCondIVA"), m_->Cpte().Nro).value(0);
        QCOMPARE(p.value(0).toInt(), 1);
        QCOMPARE(p.value(1).toString(), QStringLiteral("411010001"));
        QCOMPARE(p.value(2).toString(), QStringLiteral("411010001"));
        QCOMPARE(p.value(3).toString(), QStringLiteral("   1"));  // letter B: the customer's condition

        // An existing header: the lines are written, no second header.
        const QString nro = m_->Cpte().Nro;
        // Removes the lines but leaves the row in V_MV_CPTE, so the second write of this number
        // meets its own header. The number was copied above because llenar() resets the voucher.
        Ejecutar(QStringLiteral("DELETE FROM MV_ASIENTOS WHERE Numero = '%1'").arg(nro));
        --nro_;
        llenar(De("FC", "B", "0"));
        grabar();
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE IDCOMPROBANTE = '0001%1B'").arg(nro)), 1);
        QCOMPARE(Filas(QStringLiteral("Secuencia"), nro).size(), 3);
        QVERIFY(textoInforme().contains(QStringLiteral("Nuevo registro grabado,112010002 CLIENTE DEMO UNO S.R.L.,FC,0001%1B")
                                            .arg(nro)));

        // Empty name: the first line's account gives it, and the header keeps it.
        CpteImportado& c = llenar({});
        // Changed after llenar() and before grabar(), as the entry takes the name and account when
        // it is built. The demo chart names account 112010001 CONSUMIDOR FINAL, and that becomes
        // the detail.
        c.Razon.clear();
        c.Cuenta = QStringLiteral("112010001");
        grabar();
        QCOMPARE(Filas(QStringLiteral("Detalle"), c.Nro).value(0).value(0).toString(), QStringLiteral("CONSUMIDOR FINAL"));
        QCOMPARE(Valor(QStringLiteral("SELECT NOMBRE FROM V_MV_CPTE WHERE IDCOMPROBANTE = '0001%1A'").arg(c.Nro)).toString(),
                 QStringLiteral("CONSUMIDOR FINAL"));

        // A name with an apostrophe: without it in the lines, once in the header.
        CpteImportado& d = llenar({});
        // `d` and `c` are the same engine voucher, so the checks on `c` had to be finished before
        // this llenar() call.
        d.Razon = QStringLiteral("O'NEIL");
        grabar();
        QCOMPARE(Filas(QStringLiteral("Detalle, CabNombre"), d.Nro).value(0),
                 (QVariantList{QStringLiteral("ONEIL"), QStringLiteral("ONEIL")}));
        // The static helper also drops the trailing space, not just the apostrophe.
        QCOMPARE(MotorImportacion::DetalleAsiento(QStringLiteral("O'NEIL ")), QStringLiteral("ONEIL"));
        QCOMPARE(Valor(QStringLiteral("SELECT NOMBRE FROM V_MV_CPTE WHERE IDCOMPROBANTE = '0001%1A'").arg(d.Nro)).toString(),
                 QStringLiteral("O'NEIL"));
        // FP, the zero-total voucher, its rewrite, the empty name and the apostrophe: the rewrite
        // counts as an addition although its header was already there.
        QCOMPARE(m_->Estado().Altas, 5);
    }

    // A sales type with no side rule is booked as an invoice and reported.
    void tipoSinRegla()
    {
        platform::ScopedScript guion;
        motor(3);
        llenar(De("RCV"));
        grabar();
        // The first line on the debit side is what makes this an invoice; a credit note would have
        // it on the credit side.
        QCOMPARE(Filas(QStringLiteral("[DEBE-HABER]"), m_->Cpte().Nro).value(0).value(0).toString(), QStringLiteral("D"));
        QVERIFY2(textoInforme().contains(QLatin1String(
                     "Tipo de comprobante sin regla de asiento (RCV), se asienta como factura,112010002 CLIENTE DEMO UNO "
                     "S.R.L.,RCV,000100000001A,15/03/2024")),
                 qPrintable(textoInforme()));
        verificarBalanceados();
    }

    void compras()
    {
        platform::ScopedScript guion;
        motor(1);
        CpteImportado& c = llenar(De("FCC"));
        grabar();
        // The purchase header stores the voucher's date as VENCIMIENTO, not the 15 April that
        // llenar() gives. The province code is padded to four characters.
        QCOMPARE(Contar("SELECT COUNT(*) FROM C_MV_CPTE WHERE TC = 'FCC' AND IDCOMPROBANTE = '000100000001A' AND "
                        "CUENTA = '211010002' AND IdProvincia = '   1' AND AlicIva = 21 AND VENCIMIENTO = FECHA"),
                 1);
        QVERIFY(m_->Asiento().Sentencias.last().contains(QLatin1String("INSERT INTO C_MV_Cpte")));
        QCOMPARE(m_->Asiento().Sentencias.last().section(QLatin1String(") VALUES"), 0, 0).count(QLatin1Char(',')) + 1, 18);
        QCOMPARE(Filas(QStringLiteral("[DEBE-HABER]"), c.Nro).value(0).value(0).toString(), QStringLiteral("H"));

        // Found by the purchase detail: the lines, no second header.
        --nro_;
        // Only the lines go; the header in C_MV_CPTE stays to be found by the second write, which
        // adds three lines and still counts as an addition.
        Ejecutar(QStringLiteral("DELETE FROM MV_ASIENTOS"));
        llenar(De("FCC"));
        grabar();
        QCOMPARE(Contar("SELECT COUNT(*) FROM C_MV_CPTE"), 1);
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), 3);
        QCOMPARE(m_->Estado().Altas, 2);
    }

    // The electronic row of tax-site issued lists and hotel sales.
    void electronico_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("cae");
        QTest::addColumn<QString>("docArca");
        QTest::addColumn<QString>("celdaTipo");   // field 1 of a tax-site line
        QTest::addColumn<QString>("esperado");    // Tipo_DOC Tipo_cpte, or "" for no row
        // The document name is turned into a code, CUIT into 80, and the voucher type is the
        // number that starts the cell, so "1 - Factura A" gives 1.
        QTest::newRow("issued, CUIT") << 3 << "FC" << "74123456789012" << "CUIT" << "1 - Factura A" << "80 1";
        QTest::newRow("issued, code alone") << 3 << "FC" << "74123456789012" << "80" << "6" << "80 6";
        QTest::newRow("issued, pasaporte") << 3 << "FC" << "74123456789012" << "pasaporte" << "1" << "7 1";
        QTest::newRow("issued, DNI") << 3 << "FC" << "74123456789012" << "DNI" << "1" << "1 1";
        // A document type that is already a number passes unchanged, unlike the names CUIT, DNI
        // and pasaporte. An empty one, in the next row, falls back to 80.
        QTest::newRow("issued, 96 kept") << 3 << "FC" << "74123456789012" << "96" << "1" << "96 1";
        QTest::newRow("issued, empty document type") << 3 << "FC" << "74123456789012" << "" << "1" << "80 1";
        // A CAE of blanks counts as none: the voucher is written but gets no electronic row.
        QTest::newRow("issued, empty CAE") << 3 << "FC" << " " << "80" << "1" << "";
        QTest::newRow("hotel sale") << 4 << "FC" << "74123456789012" << "" << "" << "80 80";
        QTest::newRow("hotel FP") << 4 << "FP" << "74123456789012" << "" << "" << "";
        // Has a CAE and a document type, yet no row is expected: custom sales do not feed the
        // electronic table.
        QTest::newRow("custom sale") << 0 << "FC" << "74123456789012" << "80" << "" << "";
    }
    void electronico()
    {
        QFETCH(int, tipo);
        QFETCH(QString, tc);
        QFETCH(QString, cae);
        QFETCH(QString, docArca);
        QFETCH(QString, celdaTipo);
        QFETCH(QString, esperado);
        platform::ScopedScript guion;
        motor(tipo);
        // Set after motor(), which fills the cells, and left alone by llenar(). For the hotel
        // cases it blanks the "Factura" that motor() put in the "Tipo" column.
        m_->Estado().Campos[1] = celdaTipo;
        CpteImportado& c = llenar(De(tc));
        c.CAE = cae;
        c.TipoDocArca = docArca;
        c.Alicuota21.clear();  // the 17-field issued list gives no rate
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        // The rate was cleared above, so the header's 21 does not come from the voucher's own rate
        // field.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE WHERE AlicIva = 21"), 1);
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT Tipo_DOC, Tipo_cpte, IDREQUERIMIENTO, Punto_vta, Imp_total, Fecha_cpte, "
                                            "Resultado FROM V_MV_CPTE_ELECTRONICOS"),
                             rs);
        if (esperado.isEmpty()) {
            QVERIFY(rs.Eof());
            return;
        }
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.value(0).toString() + QLatin1Char(' ') + rs.value(1).toString(), esperado);
        QCOMPARE(rs.value(2).toString(), cae);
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
        m_->Estado().Campos[1] = QStringLiteral("1");
        for (int i = 0; i < 2; ++i) {
            CpteImportado& c = llenar(De("FC"));
            // Set after llenar(), which clears the voucher, so both vouchers really carry the same
            // code under different numbers.
            c.CAE = QStringLiteral("24111111111111");
            grabar();
        }
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE_ELECTRONICOS WHERE IDREQUERIMIENTO = '24111111111111'"), 2);
        // The same voucher again: its row stands once.
        --nro_;
        // Header and electronic row stay in place and only the entry lines are removed. Writing
        // the voucher again must put the lines back without a second electronic row.
        Ejecutar(QStringLiteral("DELETE FROM MV_ASIENTOS"));
        CpteImportado& c = llenar(De("FC"));
        c.CAE = QStringLiteral("24111111111111");
        grabar();
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE_ELECTRONICOS"), 2);
        QCOMPARE(m_->Estado().Altas, 3);
    }

    // Cash movements: currency, e-cheque fields, and the series advanced with the voucher.
    void caja()
    {
        platform::ScopedScript guion;
        // The counter holds the next number to give out: at 41 the voucher becomes 00000041 and
        // the counter moves to 42. The code is padded to four characters, ' CJA'.
        Ejecutar(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 41 WHERE CODIGO = ' CJA'"));
        motor(5);
        EstadoImportacion& e = m_->Estado();
        e.CabeceraPxSol = QStringLiteral("ID de Cuenta,Fecha,Descripcion,Moneda Original de la Cuenta");
        // Cell 3 falls under the currency column. Lower-case "usd" must be recognised, and gives
        // the currency code '   2' checked below.
        e.Campos = QStringList{"85808", "15/03/2024", "echeq 123", "usd"};
        // llenar() is not used: the engine is new, so the voucher is blank, and Nro stays empty
        // until the series fills it during the write.
        CpteImportado& c = m_->Cpte();
        c.TC = QStringLiteral("CJA");
        c.Suc = QStringLiteral("0001");
        c.Letra = QStringLiteral("X");
        c.Fecha = c.Vencimiento = c.FechaTexto = QStringLiteral("15/03/2024");
        c.Razon = QStringLiteral("echeq 123");
        c.Cuenta = QStringLiteral("112010001");
        c.CuentaContrapartida = QStringLiteral("111010001");
        c.Reserva = QStringLiteral("R-77");
        c.Saldo = QStringLiteral("500");
        c.Cotizacion = QStringLiteral("1475.006");
        c.EsEcheq = true;
        c.NroEcheq = QStringLiteral("123");
        c.Total = QStringLiteral("100");
        // The entry as the cash reader sets it up; the number comes with the write.
        Asientoimportado(*m_);
        m_->AgregarLineaAsiento(c.Cuenta, QStringLiteral("H"), Moneda::fromInt(100));
        m_->AgregarLineaAsiento(c.CuentaContrapartida, QStringLiteral("D"), Moneda::fromInt(100));
        QCOMPARE(m_->Asiento().Lineas.at(0).Campos.size(), 48);
        // An e-cheque adds four fields to the second line, 30 against the 26 of the plain movement
        // further down: the bank receipt number, the bank, the source account and the branch.
        QCOMPARE(m_->Asiento().Lineas.at(1).Campos.size(), 30);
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
        QVERIFY(f[0][4].isNull());
        QCOMPARE(f[0][8].toString(), QString());
        // The e-cheque data sits on the counterpart line only, with the number stored behind a
        // minus sign; the same column is null on the first line.
        QCOMPARE(f[1][4].toString(), QStringLiteral("-123"));
        QCOMPARE(f[1][5].toString(), QStringLiteral("1115"));
        QCOMPARE(f[1][6].toString(), QStringLiteral("112010001"));
        QCOMPARE(f[1][7].toString(), QStringLiteral("0001"));
        QCOMPARE(Valor(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' CJA'")).toInt(), 42);
        // A cash movement writes entry lines but no sales header.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE"), 0);
        verificarBalanceados();

        // A refused cash voucher leaves the series as it was.
        e.Campos[3] = QStringLiteral("ARS");
        c.EsEcheq = false;
        // Text that is no date makes the write fail, after the entry has been built without
        // trouble.
        c.Vencimiento = QStringLiteral("a convenir");
        Asientoimportado(*m_);
        m_->AgregarLineaAsiento(c.Cuenta, QStringLiteral("H"), Moneda::fromInt(100));
        m_->AgregarLineaAsiento(c.CuentaContrapartida, QStringLiteral("D"), Moneda::fromInt(100));
        QCOMPARE(m_->Asiento().Lineas.at(1).Campos.size(), 26);
        m_->GrabarComprobante();
        QCOMPARE(e.Rechazados, 1);
        // The number is taken inside the voucher's transaction, so undoing the voucher also undoes
        // the step of the counter: it stays at 42, ready for the next movement.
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
        // A copy, not a reference, because the second motor() call below destroys the engine that
        // owns this voucher.
        const CpteImportado v = llenar(De(tipo == 0 ? "FC" : "FCC"));
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        const qint64 lineas = Contar("SELECT COUNT(*) FROM MV_ASIENTOS");

        motor(tipo);
        // The restored voucher has number 1, so the counter is set for the llenar() call below to
        // give number 2.
        nro_ = 1;
        m_->Opciones().soloComparar = false;
        m_->Cpte() = v;
        m_->Estado().NoEncontrados = 1;  // what its first test counted
        grabar();
        QCOMPARE(m_->Estado().Altas, 0);
        QCOMPARE(m_->Estado().Rechazados, 0);
        // The voucher moves from one counter to the other: NoEncontrados goes from 1 to 0 and
        // YaExiste from 0 to 1. It is neither an addition nor a rejection.
        QCOMPARE(m_->Estado().YaExiste, 1);
        QCOMPARE(m_->Estado().NoEncontrados, 0);
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), lineas);
        QCOMPARE(Contar(tipo == 0 ? "SELECT COUNT(*) FROM V_MV_CPTE" : "SELECT COUNT(*) FROM C_MV_CPTE"), 1);
        // The one audit row is from the first run; skipping the voucher leaves no row of its own.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTEACCIONES"), 1);

        // A voucher nobody booked is written, and counted once.
        llenar(De(tipo == 0 ? "FC" : "FCC"));
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        QCOMPARE(m_->Estado().YaExiste, 1);
        QCOMPARE(m_->Estado().NoEncontrados, 0);
        verificarBalanceados();
    }

    // On a server the rows go as statement texts, every value a literal.
    void comoServidor()
    {
        platform::ScopedScript guion;
        // The double has to be in place before the write, since it is what collects the statements
        // sent.
        ConexionDoble& doble = PonerConexionDoble(gDB());
        doble.abrirComoSqlServer(base_->archivo());
        motor(0);
        CpteImportado& c = llenar(De("FC"));
        c.Razon = QStringLiteral("O'NEIL");
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        const QString enviadas = doble.enviadas.join(QLatin1Char('\n'));
        QVERIFY2(enviadas.contains(QLatin1String("INSERT INTO MV_ASIENTOS (Fecha,MES_OPERATIVO,[NUMERO ASIENTO],CUENTA,"
                                                 "Secuencia,CabImporte,FechaSubdiario,[DEBE-HABER],Importe,")),
                 qPrintable(enviadas));
        QVERIFY(enviadas.contains(QLatin1String("'ONEIL'")));
        // The two texts show the two treatments: the entry lines drop the apostrophe, while the
        // header keeps it and doubles it inside the literal. Read back below, it is a single one
        // again.
        QVERIFY(enviadas.contains(QLatin1String("'O''NEIL'")));
        const QVariantList f = Filas(QStringLiteral("Detalle, Importe, Fecha"), c.Nro).value(0);
        QCOMPARE(f.value(0).toString(), QStringLiteral("ONEIL"));
        QCOMPARE(f.value(1).toDouble(), 121.0);
        // Compared by its start as text, so a time part after the date does not matter.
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
        // Only the commit case needs the double; the others fail on the due date over the ordinary
        // connection.
        ConexionDoble* doble = confirmacion ? &PonerConexionDoble(gDB()) : nullptr;
        motor(0);
        CpteImportado& c = llenar({});
        // One refusal only, so the voucher written at the end of the test can commit.
        if (doble)
            doble->rechazarConfirmaciones = 1;
        else
            c.Vencimiento = QStringLiteral("a convenir");
        // Writes the control row before the voucher fails, as a reader would. The final count of
        // one shows that the failure message goes into that row instead of a second one.
        if (filaDelLector)
            m_->GrabaControl(c.Cuenta, c.TC, c.Suc, c.Nro, c.Letra, c.Fecha, c.Total, m_->Estado().NroTransmision, c.Razon);
        grabar();
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), 0);
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTE"), 0);
        QCOMPARE(m_->Estado().Altas, 0);
        QCOMPARE(m_->Estado().Rechazados, 1);
        const QList<platform::ShownItem> avisos = guion->ofKind(QStringLiteral("notice"));
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos[0].title, QStringLiteral("Atencion"));
        QCOMPARE(avisos[0].style, 16);
        QCOMPARE(avisos[0].answer.toInt(), 5);
        QVERIFY(!avisos[0].text.isEmpty());
        // The error shown to the user must be the same text as in the report and, further down, in
        // the control row. startsWith works because motor() removed the old report.
        QVERIFY2(textoInforme().startsWith(QStringLiteral("Nuevo registro NO SE PUDO GRABAR, ERROR: ") + avisos[0].text
                                           + QStringLiteral(" 112010002 CLIENTE DEMO UNO S.R.L.,FC,000100000001A,15/03/2024")),
                 qPrintable(textoInforme()));
        // The error row is there although the voucher's own rows are gone, so it must not be
        // undone together with them.
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE Tipo_accion = 'ER' AND IdComprobante = '000100000001A'"),
                 1);
        QCOMPARE(Contar("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE Tipo_accion = 'A'"), 0);
        QCOMPARE(Valor("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 7 AND NUMERO = '00000001' AND "
                       "NOMBRE = 'CLIENTE DEMO UNO S.R.L.'")
                     .toString(),
                 QStringLiteral("ERROR AL GRABAR: ") + avisos[0].text);
        // One control row for the voucher, saying what happened to it.
        QCOMPARE(Contar("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 7 AND NUMERO = '00000001'"), 1);

        // The next voucher is written.
        llenar({});
        grabar();
        QCOMPARE(m_->Estado().Altas, 1);
        // Three lines in the whole table: the second voucher's, with nothing left of the refused
        // one.
        QCOMPARE(Contar("SELECT COUNT(*) FROM MV_ASIENTOS"), 3);
        verificarBalanceados();
    }

private:
    static void Asientoimportado(MotorImportacion& m)
    {
        m.Asiento().Reiniciar();
        // The year of the 15/03/2024 date that the cash test gives its vouchers.
        m.Asiento().Periodo = 2024;
        m.Asiento().TipoReg = QStringLiteral("    ");
        // Runs during the write, not here. It holds the engine by reference, so the engine must
        // outlive the entry. Taking the number this late ties the series to the voucher's
        // transaction.
        m.Asiento().NumerarEnTransaccion = [&m] {
            CpteImportado& c = m.Cpte();
            // Cleared so that a number left from an earlier voucher is not taken for a new one: if
            // the series gives none, Nro stays empty and false is returned.
            c.Nro.clear();
            Lbc_Asiento().DatosComprobante(c.TC, c.Suc, c.Nro, c.Letra, QStringLiteral("   1"));
            return !c.Nro.isEmpty();
        };
    }
};

// The test class is declared in a .cpp file, so the generated moc code has to be included here,
// after the class.
QTEST_MAIN(TstAsiento)
#include "tst_asiento.moc"

// The run viewer on a real embedded database, offscreen: its six filters and "Borrar Altas".
#include "data/DB_Dll.h"
#include "grid/QzDbGrid.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "support/HerramientasDePrueba.h"
#include "voucher_import/booking/CuentasPorOmision.h"
#include "voucher_import/run/MotorImportacion.h"
#include "wizard/ArranqueImportacion.h"
#include "wizard/BorrarAltas.h"
#include "wizard/FrmControl.h"
#include "wizard/InformesTransmision.h"

#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QTemporaryDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// Every row is worth 10, so a filter's expected total is its row count times 10. NUMERO counts
// from 0 and the day from 1: with n = 3 the rows are 0, 1, 2 dated 01, 02 and 03/01/2024. The
// literal "0" before the day keeps the date two digits wide only while n is 9 or less. The message
// goes into the SQL between quotes as it is, so it must not hold an apostrophe.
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

// Writes one entry line of 100 on the debit side, with no matching credit: the tests count lines,
// they never balance an entry. Lines of one voucher share the entry number and differ in
// Secuencia. The default user is the one whose entries the removal takes; passing another name
// makes a line that must survive it.
void Linea(int run, const QString& tc, const QString& suc, const QString& nro, const QString& letra, const QString& cuenta,
           int asiento, int secuencia, const QString& registro, const QString& usuario = QStringLiteral("IMPORTACION"))
{
    // The placeholders are filled in numeric order, one call after another: %1 to %3 singly, %4 to
    // %9 in the call with six values, then %10 with the run. QString reads %10 as placeholder ten,
    // not as %1 followed by a zero, so the entry number does not spill into it. Changing the order
    // of the calls would move values to other columns.
    Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (Fecha, MES_OPERATIVO, [NUMERO ASIENTO], CUENTA, Secuencia, Periodo, TC, "
                            "Sucursal, Numero, Letra, Tipo_Reg, USUARIO_LOGEADO, Transmision, Importe, [DEBE-HABER]) VALUES "
                            "('05/01/2024', 1, %1, '%2', %3, 2024, '%4', '%5', '%6', '%7', '%8', '%9', %10, 100, 'D')")
                 .arg(asiento)
                 .arg(cuenta)
                 .arg(secuencia)
                 .arg(tc, suc, nro, letra, registro, usuario)
                 .arg(run));
}

// The text goes straight after FROM, so it may be a table name alone or a table with its WHERE
// clause, as in "V_MV_CPTE WHERE Transmision = 5".
int Cuenta(const QString& sql)
{
    return Valor(QStringLiteral("SELECT COUNT(*) FROM ") + sql).toInt();
}

// A whole run of a tax-site list of issued vouchers with the kind's default accounts.
OpcionesImportacion OpcionesArca(const QString& ruta, bool soloComparar)
{
    // soloComparar decides whether the run only reconciles the list or also books it; everything
    // else is the same for both, so a test can compare and then book one list and know that
    // nothing but the mode changed.
    OpcionesImportacion o;
    o.tipo = TipoImportacion::ArcaEmitidos;
    o.ruta = ruta;
    o.soloComparar = soloComparar;
    o.unegocioCombo = QStringLiteral("   1");
    // A kind without default accounts leaves the account fields as the structure starts them.
    if (const auto c = CuentasPorOmision(TipoImportacion::ArcaEmitidos)) {
        o.ctaCompra = c->ctaCompra;
        o.ctaIva = c->ctaIva;
        o.ctaPercIva = c->ctaPercIva;
        o.ctaPercIibb = c->ctaPercIibb;
        o.ctaDescuentos = c->ctaDescuentos;
    }
    return o;
}

// The script lives only as long as the run, and what it recorded goes with it on return. A test
// that must read messages or react while the run is under way has to hold its own script and
// engine, as the stopped run in registroYVisor does.
ResultadoImportacion Correr(const OpcionesImportacion& o)
{
    platform::ScopedScript s;
    MotorImportacion m(o);
    return m.ControlImportacion();
}

QString ListaDemo()
{
    return QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/samples/arca_emitidos_demo.csv");
}

// The demo list's lines (header first), as read.
QStringList LineasListaDemo()
{
    // An unreadable file gives an empty list and not a failure here; the caller notices it later
    // through its counts. Empty parts are skipped so that the last line ending adds no line: the
    // list has 5 lines, the header and four vouchers, which is the 5 the register is expected to
    // hold.
    QFile f(ListaDemo());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList l = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return l;
}

// A copy of the demo list in `dir` with every "from" replaced by "to".
QString ListaCambiada(const QTemporaryDir& dir, const QString& nombre, const QString& de, const QString& a)
{
    // The lines are joined again with CRLF, as they were split, and the replacement runs over the
    // whole text, header included, so the pattern needs its semicolons to stay within the intended
    // column. The file is closed when it goes out of scope, so the returned path can be read at
    // once. An empty path means it could not be written.
    QFile f(dir.filePath(nombre));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(LineasListaDemo().join(QStringLiteral("\r\n")).replace(de, a).toUtf8() + "\r\n");
    return f.fileName();
}

// The register row of a run: observaciones|registros_recibidos|registros_enviados.
QString Registro(const QString& run)
{
    // A NULL count reads as empty text: a finished run gives "caption|4|5", one cut short
    // "caption||". A run without a register row gives an empty string, so a missing row and a
    // wrong one both fail the comparison.
    return FilasTexto(QStringLiteral("SELECT observaciones, registros_recibidos, registros_enviados FROM MV_TRANSMISIONES "
                                     "WHERE Transmision = ? AND Tipo = 'R'"),
                      {run.toLongLong()})
        .value(0);
}

// The control rows of a run: TC|NUMERO|IMPORTE|MENSAJE, in the order written.
QStringList Controles(const QString& run)
{
    // Ordering by id gives the order of insertion, which lets a test compare the whole list and so
    // also prove that no further row was written.
    return FilasTexto(QStringLiteral("SELECT TC, NUMERO, IMPORTE, MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ? "
                                     "ORDER BY id"),
                      {run.toLongLong()});
}

// The grid's yellow total of IMPORTE.
QString TotalDeLaGrilla(const FrmControl& f)
{
    // The total is the last row of the grid, below the data, so this needs a filter that shows at
    // least one row. With none the grid has its header alone, and the last row would be the
    // header.
    const grid::MsFlexGrid& g = *f.QzDbGrid1->MsFlexGrid();
    return g.TextMatrix(g.Rows() - 1, f.QzDbGrid1->IndexColGrid(QStringLiteral("IMPORTE"))).trimmed();
}

}  // namespace

// The run number keeps the scenarios apart: 7 and 8 have only control rows, 5 and 6 have booked
// entries, 9, 11, 12 and 77 are filled inside single tests, and 99 has nothing. The tests count on
// starting from the rows of prepararBase alone: rechazosSoloEnErrores adds one row to run 11 for
// each data row and still expects exactly one.
class TstFrmControl : public PruebaSobreBaseDemo {
    Q_OBJECT
protected:
    void prepararBase() override
    {
        // Run 7 adds up to 2 + 3 + 1 + 1 + 2 + 1 = 10 control rows, and the counts in filtros_data
        // come from these lines. A row added here changes those counts and also the 14 that
        // borrarSi expects for the other runs.
        Control(7, QStringLiteral("CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA"), 2);
        Control(7, QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA"), 3);
        Control(7, QStringLiteral("ERROR - CUIT INVALIDO"));
        Control(7, QStringLiteral("ERROR YA EXISTE EL COMPROBANTE"));
        Control(7, QStringLiteral("EXISTE EN ARCHIVO NO EN SISTEMA"), 2);
        Control(7, QStringLiteral("EXISTE EN SISTEMA Y NO EN ARCHIVO"));
        // Run 8 repeats the kinds of message of run 7, one row of each. A filter that tested the
        // message without the run number would pick these up and show too many rows.
        for (const char* m : {"CORRECTO - SE DIO DE ALTA EN EL SISTEMA", "ERROR", "EXISTE EN ARCHIVO NO EN SISTEMA",
                              "EXISTE EN SISTEMA Y NO EN ARCHIVO"})
            Control(8, QString::fromLatin1(m));

        // Run 5 booked two sales (one electronic) and one purchase; another supplier has a
        // purchase of the same type and number; run 6 and another user booked entries too.
        Linea(5, QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000001"), QStringLiteral("A"), QStringLiteral("C1"), 101, 1, QStringLiteral("VEN"));
        // The two lines of a voucher share entry 101: sequence 1 has the customer or supplier
        // account, sequence 2 the sales or purchases account. Sales are marked VEN and purchases
        // COM.
        Linea(5, QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000001"), QStringLiteral("A"), QStringLiteral("4100"), 101, 2, QStringLiteral("VEN"));
        Linea(5, QStringLiteral("NC"), QStringLiteral("0001"), QStringLiteral("00000002"), QStringLiteral("B"), QStringLiteral("C1"), 102, 1, QStringLiteral("VEN"));
        Linea(5, QStringLiteral("NC"), QStringLiteral("0001"), QStringLiteral("00000002"), QStringLiteral("B"), QStringLiteral("4100"), 102, 2, QStringLiteral("VEN"));
        Linea(5, QStringLiteral("FC"), QStringLiteral("0002"), QStringLiteral("00000003"), QStringLiteral("A"), QStringLiteral("P1"), 103, 1, QStringLiteral("COM"));
        Linea(5, QStringLiteral("FC"), QStringLiteral("0002"), QStringLiteral("00000003"), QStringLiteral("A"), QStringLiteral("5100"), 103, 2, QStringLiteral("COM"));
        // Run 6 has the same customer, type, letter and user as the first sale of run 5, so only
        // its run number, voucher number and entry tell it apart when run 5 is taken back.
        Linea(6, QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000009"), QStringLiteral("A"), QStringLiteral("C1"), 104, 1, QStringLiteral("VEN"));
        // This line has run number 5 but another user. Removing run 5 must leave it, which proves
        // that the run number alone does not select the entries.
        Linea(5, QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000008"), QStringLiteral("A"), QStringLiteral("C1"), 105, 1, QStringLiteral("VEN"), QStringLiteral("ANA"));
        // IDCOMPROBANTE is branch, number and letter run together: 0001 + 00000001 + A gives
        // 000100000001A. It must match the parts given to Linea above, since the entry lines hold
        // them separately and the headers hold them joined.
        Ejecutar(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, Transmision) VALUES ('FC', '000100000001A', 'C1', 5)"));
        Ejecutar(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, Transmision) VALUES ('NC', '000100000002B', 'C1', 5)"));
        Ejecutar(QStringLiteral("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE) VALUES ('FC', '000100000001A', '123')"));
        Ejecutar(QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, Transmision) VALUES ('FC', '000200000003A', 'P1', 5)"));
        // The same type and identifier as the purchase of run 5, but of supplier P2 and run 3. A
        // purchase is therefore not identified by its type and number alone; the account has to
        // take part in the delete.
        Ejecutar(QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, Transmision) VALUES ('FC', '000200000003A', 'P2', 3)"));
        Ejecutar(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, Transmision) VALUES ('FC', '000100000009A', 'C1', 6)"));
    }

private slots:
    // The counts follow from run 7: two rows are errors (the invalid CUIT and the voucher that
    // already exists), so the correct ones are 10 - 2 = 8, which includes the rows found on one
    // side only. The last three filters each take one kind of message: 3, 2 and 1 rows.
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
        // Captions are compared to the letter, including the space at the end of the second one.
        // The position in the array is the filter's index in OptTipo, so this also fixes the order
        // of the buttons.
        QCOMPARE(f.OptTipo[indice]->text(),
                 QString::fromLatin1(std::array{"Ver todos", "Ver registros con errores ", "Ver registros correctos",
                                                "Solo Altas", "ARCHIVO:SI Sistema:NO", "ARCHIVO:NO Sistema:SI"}[indice]));
        // The form is shown before the click so that the simulated mouse event lands on a button
        // that is visible and laid out.
        f.show();
        QTest::mouseClick(f.OptTipo[indice], Qt::LeftButton);
        QCOMPARE(f.QzDbGrid1->TotalRegistros(), filas);
        const grid::MsFlexGrid& g = *f.QzDbGrid1->MsFlexGrid();
        const int ct = f.QzDbGrid1->IndexColGrid(QStringLiteral("TRANSMISION"));
        // Row 0 is the header, so the data runs from 1 to filas. Each row is checked for its run
        // because a count could also come out right with rows of run 8 among them.
        for (int r = 1; r <= filas; ++r)
            QCOMPARE(g.TextMatrix(r, ct), QStringLiteral("7"));
        // The amounts are totalled (a yellow row below the data).
        QCOMPARE(g.Rows(), int(filas) + 2);
        // Each row is worth 10, so ten rows must show "100,00" and two "20,00", with a decimal
        // comma. The row count just above is the data plus two: header and total.
        QCOMPARE(g.TextMatrix(g.Rows() - 1, f.QzDbGrid1->IndexColGrid(QStringLiteral("IMPORTE"))).trimmed(),
                 QString::number(filas * 10) + QStringLiteral(",00"));
    }

    // A refused voucher's row (the refusal, "Linea N...") is listed under errors and only there.
    void rechazosSoloEnErrores_data()
    {
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<bool>("error");
        // The first three messages begin with "Linea N" and lack the word ERROR at the start, yet
        // they are refusals. The error filter must take them and the correct filter must leave
        // them out, so testing for ERROR alone is not enough in either.
        QTest::newRow("entry check") << "Linea 4: fuera de ejercicio abierto" << true;
        QTest::newRow("missing account") << "Linea 5: la cuenta 511 no existe" << true;
        QTest::newRow("reader") << "Linea 6: Cuenta Inexistente - CUIT : 20111111112 | Razon : X" << true;
        QTest::newRow("write") << "ERROR AL GRABAR: CHECK constraint failed" << true;
        QTest::newRow("refusal after ERROR") << "ERROR Linea 9: el importe no es un numero" << true;
        // Here ERROR is followed by a comma instead of a space, so a pattern that expects a space
        // after the word would miss it.
        QTest::newRow("reconciliation") << "ERROR, DIFIERE IMPORTES" << true;
        QTest::newRow("booked") << "CORRECTO - SE DIO DE ALTA EN EL SISTEMA" << false;
        QTest::newRow("found") << "CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA" << false;
    }
    void rechazosSoloEnErrores()
    {
        QFETCH(QString, mensaje);
        QFETCH(bool, error);
        // One row in the run makes the two filters complementary: the counts must be 1 and 0 for
        // an error, 0 and 1 otherwise. A message that fell into both or into neither would fail
        // one of the two comparisons.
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
        // The loop goes through the last row as well, because the total is usually the widest text
        // of the column. Widths are measured with the view's own font, so the check holds whatever
        // font the machine has.
        for (int r = 1; r < g.Rows(); ++r)
            QVERIFY2(g.vista()->columnWidth(ci) >= fm.horizontalAdvance(g.TextMatrix(r, ci)), qPrintable(g.TextMatrix(r, ci)));
    }

    // The total counts each voucher with its type's sign: three invoices and a credit note of
    // the tax site's list. Each row keeps the amount as its source gives it: the file's
    // positive, the book's negative (a later run whose list lacks it).
    void totalConSigno()
    {
        const QString demo = QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/samples/arca_emitidos_demo.csv");
        // A compare-only run writes control rows but books nothing, so the same list can still be
        // booked in full further down.
        const ResultadoImportacion comparada = Correr(OpcionesArca(demo, true));
        QCOMPARE(comparada.fin, FinImportacion::Finalizada);
        FrmControl f;
        f.Cargar(comparada.NroTransmision);
        f.show();
        const grid::MsFlexGrid& g = *f.QzDbGrid1->MsFlexGrid();
        const int ci = f.QzDbGrid1->IndexColGrid(QStringLiteral("IMPORTE"));
        const int ct = f.QzDbGrid1->IndexColGrid(QStringLiteral("TC"));
        // Six rows are the header, four vouchers and the total. The loop below stops one row short
        // so that the total is not examined as if it were a voucher.
        QCOMPARE(g.Rows(), 6);
        QStringList notas;
        for (int r = 1; r < g.Rows() - 1; ++r)
            if (g.TextMatrix(r, ct).trimmed() == QLatin1String("NC"))
                notas << g.TextMatrix(r, ci).trimmed();
        // The note shows as a positive 127,00 although the total subtracts it. The sign therefore
        // belongs to the sum and not to the displayed cell.
        QCOMPARE(notas, QStringList{QStringLiteral("127,00")});
        // 12.100 + 1.155 + 178.475,73 - 127
        QCOMPARE(g.TextMatrix(g.Rows() - 1, ci).trimmed(), QStringLiteral("191.603,73"));

        // Booked, then compared with a list of the same days that lacks it: the book's row.
        QCOMPARE(Correr(OpcionesArca(demo, false)).Altas, 4);
        QFile origen(demo);
        QVERIFY(origen.open(QIODevice::ReadOnly));
        QByteArray sinNota;
        // Drops the line dated 2025-10-04, the credit note's, and copies the others. Splitting on
        // the line feed leaves the carriage return at the end of each piece, so the copied lines
        // keep their original endings.
        for (const QByteArray& l : origen.readAll().split('\n'))
            if (!l.startsWith("2025-10-04"))
                sinNota += l + '\n';
        // Voucher 505, dated the day after the dropped note, makes the list run past the note's
        // day. The note is then expected as a voucher that the book has and the file lacks.
        sinNota += "2025-10-05;1;00005;505;505;75111111111115;80;30711111118;CLIENTE DEMO UNO S.R.L.;1;$;;;;;;;;21;100;;;100;;;;21;121\n";
        QTemporaryDir dir;
        QFile otra(dir.filePath(QStringLiteral("emitidos.csv")));
        QVERIFY(otra.open(QIODevice::WriteOnly));
        otra.write(sinNota);
        // Closed here so that the content is on disk before the engine opens the file by its path.
        otra.close();
        const ResultadoImportacion otraCorrida = Correr(OpcionesArca(otra.fileName(), true));
        // The same voucher that the file run showed as 127 is stored as -127 here, since the
        // book's side supplied the row. Code that sums IMPORTE cannot assume one sign for credit
        // notes.
        QCOMPARE(Valor(QStringLiteral("SELECT IMPORTE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = %1 AND TC = 'NC'")
                           .arg(otraCorrida.NroTransmision))
                     .toDouble(),
                 -127.0);
        QCOMPARE(Valor(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = %1 AND TC = 'NC'")
                           .arg(otraCorrida.NroTransmision))
                     .toString(),
                 QStringLiteral("EXISTE EN SISTEMA Y NO EN ARCHIVO"));
    }

    // A booking with a credit note, a compare-only run and a stopped run, each read back:
    // the stored columns as the run writes them (a control row's amount as its source gives
    // it, the register's observaciones the kind's caption alone, no counts for a run cut
    // short) and the viewer's mode, stop and totals. A register an earlier version wrote
    // (marks before the caption, a credit note's amount negated) reads the same way.
    void registroYVisor()
    {
        const QString caption = QStringLiteral("Ventas ARCA Mis Comprobantes Emitidos");
        const QString todas = QStringLiteral("Total de todas las filas (altas, existentes, errores y diferencias), las notas "
                                             "de credito restan: ");
        const QString alta = QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA");

        const ResultadoImportacion comparada = Correr(OpcionesArca(ListaDemo(), true));
        // After the caption come registros_recibidos and registros_enviados: the first holds the
        // vouchers booked, 0 in a comparison, and the second the lines read, 5 with the header.
        QCOMPARE(Registro(comparada.NroTransmision), caption + QStringLiteral("|0|5"));
        QVERIFY(Controles(comparada.NroTransmision).contains(QStringLiteral("NC|00000504|127|EXISTE EN ARCHIVO NO EN SISTEMA")));
        {
            FrmControl f;
            f.Cargar(comparada.NroTransmision);
            f.show();
            QVERIFY2(f.LblTransmision->text().contains(
                         caption + QStringLiteral(" - Lineas: 5, solo comparo (no grabo nada), 4 no registrados - ")),
                     qPrintable(f.LblTransmision->text()));
            QCOMPARE(TotalDeLaGrilla(f), QStringLiteral("191.603,73"));
            // The label has two sums: all rows, whatever their message, and those booked by this
            // run. A comparison fills the first and leaves the second at 0,00 with 0 vouchers.
            QCOMPARE(f.LblTotal->text(),
                     todas + QStringLiteral("191.603,73  |  Dado de alta en esta transmision: 0,00 (0 comprobantes)"));
        }

        const ResultadoImportacion grabada = Correr(OpcionesArca(ListaDemo(), false));
        // All four are booked because the comparison before left nothing in the book. If it had
        // booked a voucher, that one would now come back as already existing.
        QCOMPARE(grabada.Altas, 4);
        QCOMPARE(Registro(grabada.NroTransmision), caption + QStringLiteral("|4|5"));
        QVERIFY(Controles(grabada.NroTransmision).contains(QStringLiteral("NC|00000504|127|") + alta));
        {
            FrmControl f;
            f.Cargar(grabada.NroTransmision);
            f.show();
            QVERIFY2(f.LblTransmision->text().contains(caption + QStringLiteral(" - Lineas: 5, Altas: 4 - ")),
                     qPrintable(f.LblTransmision->text()));
            QCOMPARE(f.LblTotal->text(),
                     todas + QStringLiteral("191.603,73  |  Dado de alta en esta transmision: 191.603,73 (4 comprobantes)"));
            // In this run every row was booked, so the filter of the new vouchers keeps the same
            // amount and only the label's wording changes.
            QTest::mouseClick(f.OptTipo[3], Qt::LeftButton);
            QCOMPARE(TotalDeLaGrilla(f), QStringLiteral("191.603,73"));
            QCOMPARE(f.LblTotal->text(), QStringLiteral("Total de las altas, las notas de credito restan: 191.603,73"));
        }

        // Another point of sale's list, booked and stopped after its third line.
        QTemporaryDir dir;
        // The point of sale goes from 00005 to 00006 because the vouchers of 00005 have just been
        // booked; with the same one they would be found as existing instead of being booked up to
        // the stop.
        const QString otra = ListaCambiada(dir, QStringLiteral("otra.csv"), QStringLiteral(";00005;"), QStringLiteral(";00006;"));
        ResultadoImportacion detenida;
        {
            platform::ScopedScript s;
            MotorImportacion m(OpcionesArca(otra, false));
            m.alMostrarEstado = [&](const QString& t, bool) {
                if (t.startsWith(QStringLiteral("Procesando...3 de ")))
                    m.PedirDetencion();
            };
            detenida = m.ControlImportacion();
        }
        QCOMPARE(detenida.fin, FinImportacion::DetenidaPorUsuario);
        QCOMPARE(Registro(detenida.NroTransmision), caption + QStringLiteral("||"));
        // The whole list is compared, not just searched: two rows and no more prove that nothing
        // after the stop was written.
        QCOMPARE(Controles(detenida.NroTransmision),
                 (QStringList{QStringLiteral("FC|00000501|12100|") + alta, QStringLiteral("FC|00000502|1155|") + alta}));
        RecordarInformeTransmision(detenida.NroTransmision, detenida.ArchivoInforme);
        {
            FrmControl f;
            f.Cargar(detenida.NroTransmision);
            f.show();
            QVERIFY2(f.LblTransmision->text().contains(caption + QStringLiteral(
                                                           " - sin cantidades: no llego a su fin, Altas hasta entonces: 2 - "
                                                           "Importacion detenida por el usuario despues de la linea 3 de 5 - ")),
                     qPrintable(f.LblTransmision->text()));
            // 12.100 + 1.155 = 13.255,00, the same in both sums because each row of this run was
            // booked.
            QCOMPARE(f.LblTotal->text(),
                     todas + QStringLiteral("13.255,00  |  Dado de alta en esta transmision: 13.255,00 (2 comprobantes)"));
        }

        // As an earlier version left a stopped compare-only run.
        Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, ANULADO, observaciones, "
                                "registros_recibidos, registros_enviados) VALUES ('R', 77, '2024-01-05 00:00:00', 0, "
                                "'DETENIDA: COMPARAR: Archivo de Ventas personalizad', 0, 4)"));
        // The note is stored as -127, yet the total must be 100 - 127 = -27,00. Applying the
        // type's sign blindly to the stored amount would subtract a negative and give 227,00.
        Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, FECHA, TRANSMISION, MENSAJE) VALUES "
                                "('FC', '1', 100, '2024-01-02 00:00:00', 77, 'EXISTE EN ARCHIVO NO EN SISTEMA'), "
                                "('NC', '2', -127, '2024-01-03 00:00:00', 77, 'EXISTE EN ARCHIVO NO EN SISTEMA')"));
        FrmControl f;
        f.Cargar(QStringLiteral("77"));
        f.show();
        QVERIFY2(f.LblTransmision->text().contains(QStringLiteral(" - Archivo de Ventas personalizad - detenida, Lineas leidas: "
                                                                  "4, solo comparo (no grabo nada), 2 no registrados - ")),
                 qPrintable(f.LblTransmision->text()));
        QCOMPARE(TotalDeLaGrilla(f), QStringLiteral("-27,00"));
        QVERIFY(f.LblTotal->text().startsWith(todas + QStringLiteral("-27,00  |")));
    }

    // One list counts alike as CSV and as workbook: its header line counted in both, its
    // lines numbered as the file shows them (a refused line named the same in both).
    void unaListaUnaCuenta()
    {
        QTemporaryDir dir;
        const QString csv = ListaCambiada(dir, QStringLiteral("emitidos.csv"), QStringLiteral("2025-10-02;"),
                                          QStringLiteral("2025-13-02;"));
        QJsonArray filas;
        // Builds the workbook's cells from the same lines with the same change. Each line is
        // copied first because replace alters the string in place. The quotes are CSV notation and
        // not content, so they are taken off the cells. The split does not honour quoting, so a
        // field with a semicolon inside it would be cut in two.
        for (const QString& l : LineasListaDemo()) {
            QJsonArray celdas;
            for (const QString& c : QString(l).replace(QStringLiteral("2025-10-02;"), QStringLiteral("2025-13-02;")).split(u';'))
                celdas.append(QString(c).remove(u'"'));
            filas.append(celdas);
        }
        QFile json(dir.filePath(QStringLiteral("libros.json")));
        QVERIFY(json.open(QIODevice::WriteOnly));
        // The generator's input maps each workbook name to its sheets and each sheet to its rows,
        // here one book with one sheet. The header line goes in as the first row, so row numbers
        // agree with the CSV's line numbers.
        json.write(QJsonDocument(QJsonObject{{QStringLiteral("emitidos.xls"), QJsonObject{{QStringLiteral("Sheet1"), filas}}}})
                       .toJson());
        json.close();
        // The script writes emitidos.xls into the temporary directory. It is located through
        // KT_FIXTURES, so without that variable this test stops at the exit code check below.
        const ResultadoHijo py = CorrerPython(
            {qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata/generar_libros.py"), dir.path(), json.fileName()});
        QVERIFY2(py.codigo == 0, py.errores.constData());
        QStringList vistos;
        for (const QString& ruta : {csv, dir.filePath(QStringLiteral("emitidos.xls"))}) {
            const ResultadoImportacion r = Correr(OpcionesArca(ruta, true));
            QCOMPARE(r.fin, FinImportacion::Finalizada);
            // The refused line still counts as read: the header and four vouchers give 5, both for
            // the text file and for the workbook.
            QCOMPARE(r.TotalLineas, qint64(5));
            QCOMPARE(Registro(r.NroTransmision), QStringLiteral("Ventas ARCA Mis Comprobantes Emitidos|0|5"));
            vistos << FilasTexto(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ? AND MENSAJE "
                                                "LIKE 'ERROR%'"),
                                 {r.NroTransmision.toLongLong()})
                          .join(u'\n');
        }
        QVERIFY2(vistos[0].startsWith(QStringLiteral("ERROR Linea 3: ")), qPrintable(vistos[0]));
        QCOMPARE(vistos[1], vistos[0]);
    }

    // A line refused for its currency or its rate shows in its control row, and in the
    // error filter's total, the amount its file gave.
    void rechazoConSuImporte_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("importe");
        // The credit is "100,50 USD" and the exchange rate column is empty, so no amount in pesos
        // can be worked out. The control row must still say 100,50, neither zero nor blank.
        QTest::newRow("hotel cash in USD without its rate")
            << int(TipoImportacion::PxSolCaja)
            << QByteArray("ID de Cuenta|Fecha|Descripcion|Reserva|Cargos|Creditos|Saldo|Tipo de cambio|Moneda Original de la "
                          "Cuenta\r\n40001|07/03/2024|Pago en dolares|557|0|100,50 USD|2130.50||USD\r\n")
            << QStringLiteral("100,50");
        // Keeps the header and the first voucher of the demo list and changes only its currency.
        // The expected 12.100,00 is that voucher's amount as the file gives it.
        QTest::newRow("tax-site list in a currency without equivalence")
            << int(TipoImportacion::ArcaEmitidos)
            << (LineasListaDemo().value(0) + QStringLiteral("\r\n")
                + LineasListaDemo().value(1).replace(QStringLiteral(";1;$;"), QStringLiteral(";1;YEN;")) + QStringLiteral("\r\n"))
                   .toUtf8()
            << QStringLiteral("12.100,00");
    }
    void rechazoConSuImporte()
    {
        QFETCH(int, tipo);
        QFETCH(QByteArray, contenido);
        QFETCH(QString, importe);
        QTemporaryDir dir;
        QFile f(dir.filePath(tipo == int(TipoImportacion::PxSolCaja) ? QStringLiteral("caja.txt") : QStringLiteral("lista.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        f.close();
        // The options are those of the tax-site list, default accounts included, and only the kind
        // is changed afterwards. That is enough for the hotel case because its line is refused.
        OpcionesImportacion o = OpcionesArca(f.fileName(), false);
        o.tipo = TipoImportacion(tipo);
        const ResultadoImportacion r = Correr(o);
        QCOMPARE(r.Rechazados, 1);
        FrmControl v;
        v.Cargar(r.NroTransmision);
        v.show();
        // The error filter is clicked before reading the grid, so the amount is checked where the
        // refused line is listed and the label names the sum of that filter.
        QTest::mouseClick(v.OptTipo[1], Qt::LeftButton);
        QCOMPARE(v.QzDbGrid1->TotalRegistros(), qint64(1));
        const grid::MsFlexGrid& g = *v.QzDbGrid1->MsFlexGrid();
        QCOMPARE(g.TextMatrix(1, v.QzDbGrid1->IndexColGrid(QStringLiteral("IMPORTE"))).trimmed(), importe);
        QVERIFY2(v.LblTotal->text().startsWith(QStringLiteral("Total de las filas con errores, las notas de credito restan: ")
                                               + importe),
                 qPrintable(v.LblTotal->text()));
    }

    // At 1,366 pixels the reason shows whole after "Ajustar Columnas": its column within the
    // grid's width, a reason longer than the room left wrapped in a taller row.
    void mensajeEnteroAlAjustar()
    {
        const QString largo = QStringLiteral("ERROR Linea 3: Cuenta Inexistente - CUIT : 20111111112 | Razon : DISTRIBUIDORA "
                                             "DEL LITORAL Y NOROESTE ARGENTINO SOCIEDAD DE RESPONSABILIDAD LIMITADA, SUCURSAL "
                                             "CENTRO, DEPOSITO NUMERO DOS | Linea 3");
        // Odd rows get the long reason and even rows the short one, so rows that need wrapping
        // alternate with rows that fit on one line.
        for (int i = 1; i <= 6; ++i)
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                                    "TRANSMISION, MENSAJE, NOMBRE) VALUES ('FC', '0001', '0000000%1', 'A', 1234567.5, "
                                    "'112010002', '2024-03-05 00:00:00', 12, '%2', 'CLIENTE DEMO UNO S.R.L.')")
                         .arg(i)
                         .arg(i % 2 ? largo : QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA")));
        FrmControl f;
        f.Cargar(QStringLiteral("12"));
        // The window state is reset before resizing, so that a maximised window does not override
        // the 1,366 pixels the test is about. Positions are read only once the window is exposed,
        // when the layout has been applied.
        f.setWindowState(Qt::WindowNoState);
        f.resize(1366, 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.QzDbGrid1->Toolbar1_ButtonClick(QStringLiteral("AJUSTACOL"));
        const grid::MsFlexGrid& g = *f.QzDbGrid1->MsFlexGrid();
        QTableView* v = g.vista();
        const int cm = f.QzDbGrid1->IndexColGrid(QStringLiteral("MENSAJE"));
        const int desde = v->horizontalHeader()->sectionViewportPosition(cm);
        // The column must start inside the viewport and end inside it too. Checking the width
        // alone would accept a column that fits but has been pushed out of view on the right.
        QVERIFY2(desde >= 0 && desde + v->columnWidth(cm) <= v->viewport()->width(),
                 qPrintable(QStringLiteral("%1 + %2 > %3").arg(desde).arg(v->columnWidth(cm)).arg(v->viewport()->width())));
        const QFontMetrics fm(v->font());
        for (int r = 1; r < g.Rows() - 1; ++r) {
            // The grid counts its header as row 0 while the model holds only data, so grid row r
            // is model row r - 1. The column index is the same in both.
            const QRect celda = v->visualRect(g.modelo()->index(r - 1, cm));
            // The text is laid out again with word wrap in the cell's width less 8 pixels and a
            // height that sets no limit. The height that results is what the row must offer for
            // the reason to show whole.
            const QRect texto = fm.boundingRect(QRect(0, 0, celda.width() - 8, 100000), Qt::TextWordWrap, g.TextMatrix(r, cm));
            QVERIFY2(texto.height() <= celda.height() && texto.width() <= celda.width(),
                     qPrintable(QStringLiteral("row %1: %2x%3 in %4x%5").arg(r).arg(texto.width()).arg(texto.height())
                                    .arg(celda.width()).arg(celda.height())));
        }
    }

    // The search box keeps what was searched; a search that finds nothing shows the header
    // alone (no blank row, no column named by its number).
    void busquedaConservaElTexto()
    {
        FrmControl f;
        f.Cargar(QStringLiteral("7"));
        f.show();
        grid::QzDbGrid& g = *f.QzDbGrid1;
        // Taken before any search, to compare with the column count once a search has found
        // nothing.
        const int columnas = g.MsFlexGrid()->Cols();
        g.cboFiltroCampo()->setCurrentText(QStringLiteral("MENSAJE"));
        // Of the ten messages of run 7 only "ERROR - CUIT INVALIDO" contains this text, hence the
        // one row expected.
        g.txtBuscar()->setText(QStringLiteral("CUIT"));
        g.BuscarEnGrilla();
        QCOMPARE(g.TotalRegistros(), qint64(1));
        QCOMPARE(g.txtBuscar()->text(), QStringLiteral("CUIT"));
        g.txtBuscar()->setText(QStringLiteral("NO ESTA EN NINGUNA FILA"));
        g.BuscarEnGrilla();
        QCOMPARE(g.TotalRegistros(), qint64(0));
        QCOMPARE(g.txtBuscar()->text(), QStringLiteral("NO ESTA EN NINGUNA FILA"));
        const grid::MsFlexGrid& m = *g.MsFlexGrid();
        QCOMPARE(m.Rows(), 1);
        QCOMPARE(m.Cols(), columnas);
        // Column 0 is left out because it is the ordinal. A heading that parses as a number would
        // mean that the column lost its field name and shows its position instead.
        for (int c = 1; c < m.Cols(); ++c) {
            bool numero = false;
            m.TextMatrix(0, c).toInt(&numero);
            QVERIFY2(!numero, qPrintable(m.TextMatrix(0, c)));
        }
        QCOMPARE(m.vista()->model()->rowCount(), 0);
        QCOMPARE(g.textoTotalReg(), QStringLiteral("Total Reg: 0"));
    }

    // The viewer shows the run's register row (counts, booked or only compared) and opens
    // its report.
    void filaDelRegistroEInforme()
    {
        const QString demo = QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/samples/arca_emitidos_demo.csv");
        // Held for the whole test because two things go through it: what the import shows and,
        // later, the opening of the report when the button is pressed.
        platform::ScopedScript s;
        ArranqueImportacion a;
        a.tipo = TipoImportacion::ArcaEmitidos;
        a.ruta = demo;
        a.soloComparar = true;
        // The optional is read without a check, so this kind must have default accounts;
        // OpcionesArca copes with a kind that has none.
        a.cuentas = *CuentasPorOmision(TipoImportacion::ArcaEmitidos);
        QString visto;
        // Takes the place of opening the viewer: the run number is only kept, and the test then
        // opens its own FrmControl with it.
        a.alMostrarControl = [&](const QString& nro) { visto = nro; };
        const ResultadoImportacion r = a.Importar(QStringLiteral("   1"));
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(visto, r.NroTransmision);
        FrmControl f;
        f.Cargar(r.NroTransmision);
        f.show();
        const QString texto = f.LblTransmision->text();
        QVERIFY2(texto.startsWith(QStringLiteral("Transmision ") + r.NroTransmision + QStringLiteral(" del ")), qPrintable(texto));
        QVERIFY2(texto.contains(QStringLiteral(" - Ventas ARCA Mis Comprobantes Emitidos - Lineas: 5, solo comparo (no grabo "
                                               "nada), 4 no registrados - ")),
                 qPrintable(texto));
        QVERIFY2(texto.endsWith(QStringLiteral("Informe: ") + r.ArchivoInforme), qPrintable(texto));
        QVERIFY(f.CmdInforme->isEnabled());
        // Forgets what the import recorded, so that the first "open" found below can only come
        // from the click.
        s->clear();
        QTest::mouseClick(f.CmdInforme, Qt::LeftButton);
        QCOMPARE(s->ofKind(QStringLiteral("open")).value(0).text, r.ArchivoInforme);
        // A run whose report this workstation does not have says so; the button stays off.
        FrmControl g;
        g.Cargar(QStringLiteral("99"));
        QVERIFY(g.LblTransmision->text().endsWith(QStringLiteral("Informe: no disponible en este equipo")));
        QVERIFY(!g.CmdInforme->isEnabled());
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
        // Adds 30 rows, 10 errors (i = 0, 3, 6...) and 20 booked, which makes 12 errors and 23
        // booked with those of prepararBase. With pages of 4 rows these filters have several
        // pages, so moving between them does send page statements.
        for (int i = 0; i < 30; ++i)
            Control(7, i % 3 ? QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA") : QStringLiteral("ERROR - CUIT INVALIDO"));
        ConexionDoble& doble = PonerConexionDoble(gDB());
        FrmControl f;
        f.Cargar(QStringLiteral("7"));
        f.QzDbGrid1->setPageSize(4);
        // Loading the run and changing the page size have already sent statements. They are
        // dropped so that only those of the filter under test are examined.
        doble.enviadas.clear();
        f.OptTipo_Click(filtro);
        grid::QzDbGrid& g = *f.QzDbGrid1;
        // Without a filter every column is sorted, the hidden-looking id included; with a filter
        // only FECHA is.
        const QStringList columnas = filtro == 0 ? QStringList{"TC", "SUCURSAL", "NUMERO", "LETRA", "IMPORTE", "CUENTA", "FECHA",
                                                              "TRANSMISION", "MENSAJE", "NOMBRE", "id"}
                                                 : QStringList{"FECHA"};
        for (const QString& columna : columnas)
            for (const bool desc : {false, true}) {
                // Each pass returns to the first page and selects a cell of the column, since the
                // sort acts on the current column. The moves then go forward, back, to the end and
                // back from the end, so that each kind of page statement is sent in both
                // directions.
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
            // SQLite answers EXPLAIN QUERY PLAN without running the statement, so the bound values
            // only have to fill the question marks. Their number is counted in the text, which
            // holds as long as no literal contains a question mark. Column 3 of the answer is the
            // description of the step.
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
                // "(TRANSMISION=?" at the start of the condition means that the index is entered
                // by the run number. A step by primary key is accepted too, as it fetches single
                // rows. A scan of the table shows neither text and fails.
                QVERIFY2(paso.contains(QStringLiteral("(TRANSMISION=?")) || paso.contains(QStringLiteral("PRIMARY KEY")),
                         qPrintable(p + QStringLiteral("\n") + sql));
                // Statements ending in LIMIT 1 need not use the filter's own index, though the
                // check above still applies to them. An index entered by the exact message is as
                // good as the filter's own, so "MENSAJE=?" passes too.
                if (!indice.isEmpty() && !sql.endsWith(QStringLiteral("LIMIT 1")))
                    QVERIFY2(paso.contains(indice) || paso.contains(QStringLiteral("MENSAJE=?")), qPrintable(p + QStringLiteral("\n") + sql));
            }
            // This is how SQLite reports that it sorts rows itself because no index delivers them
            // in order; on a large run each page would then cost a sort of the whole run.
            QVERIFY2(!p.contains(QStringLiteral("TEMP B-TREE")), qPrintable(p + QStringLiteral("\n") + sql));
        }
        // Without this the test would pass with nothing checked if the statements stopped being
        // captured or the table changed its name.
        QVERIFY(leidas > 4);
    }

    void vacioYNumeroMalo()
    {
        FrmControl f;
        f.Cargar(QStringLiteral("99"));
        QCOMPARE(f.QzDbGrid1->TotalRegistros(), 0);
        // The header alone: no blank row, no column past the fields (the ordinal and 11).
        QCOMPARE(f.QzDbGrid1->MsFlexGrid()->Rows(), 1);
        QCOMPARE(f.QzDbGrid1->MsFlexGrid()->Cols(), 12);
        FrmControl m;
        // Text that is not a plain number must leave the grid without any statement, and choosing
        // a filter afterwards must not build one either. An empty sql() differs from a valid run
        // without rows, which does have its query.
        m.Cargar(QStringLiteral("7 OR 1=1"));
        QCOMPARE(m.QzDbGrid1->sql(), QString());
        m.OptTipo_Click(2);
        QCOMPARE(m.QzDbGrid1->sql(), QString());
    }

    void borrarNo()
    {
        platform::ScopedScript s;
        // The answer is queued before the click because the question is asked while the click is
        // being handled.
        s->push(platform::vbNo);
        FrmControl f;
        f.Cargar(QStringLiteral("5"));
        f.show();
        QTest::mouseClick(f.CmdBorrar, Qt::LeftButton);
        const auto m = s->ofKind(QStringLiteral("message"));
        QCOMPARE(m.size(), 1);
        // The question names what would go: run 5 booked three vouchers.
        QCOMPARE(m[0].text, QStringLiteral("ESTA SEGURO DE BORRAR TODAS LAS ALTAS DE ESTA IMPORTACION???\r\n\r\n"
                                           "Se eliminaran 3 comprobantes con sus asientos."));
        QCOMPARE(m[0].title, QStringLiteral("ATENCION"));
        // Removing is not the default answer.
        QCOMPARE(m[0].style, platform::vbQuestion | platform::vbYesNo | platform::vbDefaultButton2);
        QVERIFY(f.LblMensaje->isHidden());
        // All 8 lines of prepararBase are still there, and no notice was given: a refusal changes
        // nothing and announces nothing.
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS")), 8);
        QVERIFY(s->ofKind(QStringLiteral("notice")).isEmpty());
    }

    void borrarSi()
    {
        // Run 5's register line and the control rows of two of its vouchers.
        Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, ANULADO, observaciones, "
                                "registros_recibidos, registros_enviados) VALUES ('R', 5, '2024-01-05 00:00:00', 0, "
                                "'Archivo de Ventas personalizado', 3, 3)"));
        // Only the two sales get control rows, not the purchase. The viewer therefore counts 2 new
        // vouchers while the removal deals with 3, which shows that it works from the booked
        // vouchers and not from the control rows.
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
        // The control rows are kept and their message is rewritten, which is why the filter of new
        // vouchers drops from 2 to 0 without any row being deleted.
        QCOMPARE(Cuenta(QStringLiteral("AUX_MV_CTROL_CPTE WHERE TRANSMISION = 5 AND MENSAJE = "
                                       "'ELIMINADO DEL SISTEMA POR EL USUARIO'")),
                 2);
        QCOMPARE(Valor(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = 5")).toString(),
                 QStringLiteral("Archivo de Ventas personalizado"));
        QVERIFY2(f.LblTransmision->text().contains(QStringLiteral(", 2 eliminadas con Borrar Altas")),
                 qPrintable(f.LblTransmision->text()));
        // The register's booked count goes from 3 to 0, while its caption stays untouched: the
        // deletion shows in the viewer's header, not in observaciones.
        QCOMPARE(Valor(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Transmision = 5")).toInt(), 0);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTE WHERE Transmision = 5")), 0);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTE_ELECTRONICOS")), 0);
        QCOMPARE(Cuenta(QStringLiteral("C_MV_CPTE WHERE CUENTA = 'P1'")), 0);
        QCOMPARE(Cuenta(QStringLiteral("C_MV_CPTE WHERE CUENTA = 'P2'")), 1);  // another supplier's
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS WHERE Transmision = 5 AND USUARIO_LOGEADO = 'IMPORTACION'")), 0);
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS WHERE Transmision = 6")), 1);
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS WHERE USUARIO_LOGEADO = 'ANA'")), 1);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTE WHERE Transmision = 6")), 1);
        // One "B" action is logged for each of the three vouchers. The purchase is logged in this
        // same table although its header is in C_MV_CPTE.
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTEACCIONES WHERE Tipo_accion = 'B'")), 3);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTEACCIONES WHERE Tipo_accion = 'B' AND IdComprobante = '000200000003A'")), 1);
        const auto n = s->ofKind(QStringLiteral("notice"));
        QCOMPARE(n.size(), 1);
        QCOMPARE(n[0].text, QStringLiteral("Todas las altas de la presente importacion han sido eliminadas: 3 comprobantes."));
        QCOMPARE(n[0].title, QStringLiteral("ATENCION"));
        QCOMPARE(f.LblMensaje->text(), QString());
        // No other run's control rows change.
        QCOMPARE(Cuenta(QStringLiteral("AUX_MV_CTROL_CPTE WHERE TRANSMISION <> 5")), 14);
    }

    void unComprobanteFalla()
    {
        QSqlQuery q(gDB().gCnn->baseQt());
        // Makes the database refuse the delete of the one purchase header. In SQLite ABORT undoes
        // only the statement that failed, so the purchase stays whole only if the removal also
        // takes back what it had already done for that voucher.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER kt_rechazo BEFORE DELETE ON C_MV_CPTE WHEN OLD.CUENTA = 'P1' "
                                      "BEGIN SELECT RAISE(ABORT, 'rechazado'); END")));
        platform::ScopedScript s;
        s->push(platform::vbYes);
        const ResultadoBorrarAltas r = BorrarAltas(QStringLiteral("5"));
        // The three figures must agree: 3 found = 2 deleted + 1 failed. One failure neither stops
        // the others nor undoes them, since both sales are gone below.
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

    // A run that booked nothing (compare only, or taken back already): it is said so, nothing
    // is asked, nothing goes and no notice says that anything was deleted.
    void nadaQueBorrar_data()
    {
        QTest::addColumn<QString>("run");
        // Run 7 has three control rows saying that a voucher was booked, but no entries or
        // headers. What can be deleted is decided by the booked vouchers, so those messages must
        // not lead to a question.
        QTest::newRow("compare-only run") << "7";
        QTest::newRow("run with no rows at all") << "99";
        QTest::newRow("not a run number") << "7 OR 1=1";
    }
    void nadaQueBorrar()
    {
        QFETCH(QString, run);
        platform::ScopedScript s;
        FrmControl f;
        f.Cargar(run);
        f.show();
        QTest::mouseClick(f.CmdBorrar, Qt::LeftButton);
        const auto m = s->ofKind(QStringLiteral("message"));
        QCOMPARE(m.size(), 1);
        QVERIFY2(m[0].text.contains(QStringLiteral("no hay altas para eliminar")), qPrintable(m[0].text));
        // An information box with no Yes/No buttons. No answer was queued in the script, as none
        // should be needed.
        QCOMPARE(m[0].style, int(platform::vbInformation));
        QVERIFY(s->ofKind(QStringLiteral("notice")).isEmpty());
        QVERIFY(f.LblMensaje->isHidden());
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS")), 8);
        QCOMPARE(Cuenta(QStringLiteral("V_MV_CPTE")), 3);
    }

    // Through the seam, as the engine shows the viewer; a second press finds nothing left.
    void borrarPorLaInteraccionYOtraVez()
    {
        platform::ScopedScript s;
        // The answers are used in the order they are asked for: first the form's, a map that says
        // CmdBorrar is pressed, then the Yes to the confirmation that the press brings up.
        // Swapping them would give the form the wrong answer.
        s->push(QVariantMap{{QStringLiteral("CmdBorrar"), true}});
        s->push(platform::vbYes);
        MostrarFrmControl(QStringLiteral("5"));
        QCOMPARE(s->ofKind(QStringLiteral("form")).value(0).title, QStringLiteral("FrmControl"));
        QCOMPARE(s->ofKind(QStringLiteral("form")).value(0).answer.toMap().value(QStringLiteral("NroTrans")).toString(),
                 QStringLiteral("5"));
        QCOMPARE(Cuenta(QStringLiteral("MV_ASIENTOS WHERE Transmision = 5 AND USUARIO_LOGEADO = 'IMPORTACION'")), 0);
        // Clears the records of the first removal, so that the single message and the missing
        // notice below belong to the second one.
        s->clear();
        const ResultadoBorrarAltas r = BorrarAltas(QStringLiteral("5"));
        QVERIFY(!r.confirmado);
        QCOMPARE(r.comprobantes, 0);
        QCOMPARE(s->ofKind(QStringLiteral("message")).size(), 1);
        QVERIFY(s->ofKind(QStringLiteral("notice")).isEmpty());
    }
};

// The macro supplies main with the application object the widgets need. The class with Q_OBJECT is
// declared in this .cpp, so the generated moc code has to be included after it; without that
// include the program does not link.
QTEST_MAIN(TstFrmControl)
#include "tst_frmcontrol.moc"

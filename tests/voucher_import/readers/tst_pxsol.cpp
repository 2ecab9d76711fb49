// The hotel-system readers: column matching and amounts, the sales and cash readers over single
// lines, their header checks, whole runs of the fixtures (pipe, TAB and workbook) imported
// twice, the cash series under two processes, and the run's statistics row.
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "platform/text/InputReaders.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "support/BaseDePrueba.h"
#include "support/HerramientasDePrueba.h"
#include "support/ProcesosDePrueba.h"
#include "voucher_import/readers/LectorPxSolCaja.h"
#include "voucher_import/readers/LectorPxSolComun.h"
#include "voucher_import/readers/LectorPxSolVentas.h"
#include "voucher_import/run/MotorImportacion.h"
#include "voucher_import/record/TiposComprobante.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

// What the read loop made of a line: a voucher ready for its duplicate test, or none.
enum class ResultadoLectura { Listo, Omitir };
// QTest::addColumn and QFETCH carry the enum through QVariant, so it has to be a declared
// metatype. The macro must stand at global scope, which is why the enum sits outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(ResultadoLectura)

namespace {

// Paths hang from the KT_FIXTURES environment variable. When it is unset the path starts at the
// root, LeerLineas finds nothing, and initTestCase fails on the empty header.
QString Fixture(const QString& nombre)
{
    return qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/voucher_import/") + nombre;
}

// An unopened file gives an empty list, so callers taking value(0) get an empty header instead of
// a crash. Blank lines are dropped, so index i is file line i + 1 only while no blank line comes
// before it.
QStringList LeerLineas(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return platform::decodeInputText(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Reads a run report, which is Windows-1252 text. A report that does not exist reads as an empty
// string, and the tests rely on that: empty means that nothing was reported.
QString LeerTexto(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? platform::fromWindows1252(f.readAll()) : QString();
}

// Also used for single values such as the last series number. A result that does not convert to a
// number comes back as 0, so an expected 0 does not tell an empty result from a real zero.
qint64 Contar(const QString& sql)
{
    return Valor(sql).toLongLong();
}

// A line of the fixture's header with the named columns set (the rest empty), pipe-separated.
QString LineaCon(const QString& cabecera, const QMap<QString, QString>& valores)
{
    // The line has as many fields as the header, so header "A|B|C" with B set to "x" gives "|x|".
    // A name the header does not hold is dropped without a word; check the spelling of a new
    // column when its value seems to have no effect.
    const QStringList nombres = cabecera.split(u'|');
    QStringList f(nombres.size());
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        const int i = int(nombres.indexOf(it.key()));
        if (i >= 0)
            f[i] = it.value();
    }
    return f.join(u'|');
}

// Must stay void, since QVERIFY returns from the function it stands in. A failed open therefore
// marks the test as failed but leaves only this helper, and the calling test goes on.
void EscribirArchivo(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The number is turned into an import kind and dereferenced at once, so it must be a known one;
// the tests here use 4 for hotel sales and 5 for hotel cash. Both accounts are fixed, no discount
// account is set, and compare-only is off, so a run with these options books.
OpcionesImportacion Opciones(int tipo, const QString& ruta)
{
    OpcionesImportacion o;
    o.tipo = *TipoImportacionDeNumero(tipo);
    o.ruta = ruta;
    o.soloComparar = false;
    o.ctaCompra = QStringLiteral("411010001");
    o.ctaIva = QStringLiteral("213010001");
    return o;
}

// X_ULTIMO_NRO holds the next number to give, not the last one given: set to 15, the first voucher
// booked is 00000015 and three vouchers leave it at 18. The same value goes into both tables so
// that they agree, and the blank in front of CJA is part of the key.
void SerieCaja(int ultimo)
{
    Ejecutar(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = %1 WHERE CODIGO = ' CJA'").arg(ultimo));
    Ejecutar(QStringLiteral("UPDATE TA_COMPROBANTES SET X_ULTIMO_NRO = %1 WHERE CODIGO = ' CJA'").arg(ultimo));
}

// Child of the two-process test: imports one cash export into the database and exits.
int CorrerHijo(const QString& base, const QString& archivo)
{
    // Collects what the import would show to a user, since nobody can answer in a child process.
    // The texts are printed to the error stream below when the run does not finish.
    platform::ScopedScript guion;
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = base;
    g.OpenServerADODB(false, 3, QString(), false, false);
    g.gEsAdmin = true;
    // The exit codes tell the parent what went wrong: 3 for a database that did not open, 2 for a
    // run that did not finish, 0 for a finished one.
    if (!g.gOpenFlag)
        return 3;
    ResultadoImportacion r;
    {
        // The inner block destroys the engine before LiberarGDB releases the connection; without
        // it the engine would outlive the database object it works on.
        MotorImportacion m(Opciones(5, archivo));
        r = m.ControlImportacion();
    }
    LiberarGDB();
    // The parent compares this output as a whole with "40 0", so nothing else may be written to
    // standard output here. Diagnostics go to the error stream.
    QTextStream(stdout) << r.Altas << ' ' << r.Rechazados << Qt::endl;
    if (r.fin != FinImportacion::Finalizada) {
        for (const platform::ShownItem& s : guion->shown)
            QTextStream(stderr) << s.kind << ": " << s.text << Qt::endl;
        return 2;
    }
    return 0;
}

}  // namespace

// Each slot either feeds single lines to a reader through motor() and Leer(), or runs whole files
// through ControlImportacion(). Many checks use absolute row counts, and some tests delete
// accounts or series, so they hold only when every data row starts on a demo database without the
// vouchers of earlier ones. The slots share the temporary folder, the two fixture headers and the
// engine in m_.
class TstPxSol : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir dir_;
    // Owns the engine that motor() hands out by reference. The next call to motor() replaces it,
    // so a reference kept from an earlier call is dangling from then on.
    std::unique_ptr<MotorImportacion> m_;
    QString cabVentas_, cabCaja_;

    // One path serves all the single-line tests, which is why motor() deletes the file before each
    // use.
    QString informe() const { return dir_.filePath(QStringLiteral("informe.txt")); }

    // A fresh engine as a run of the kind leaves it for the reader.
    MotorImportacion& motor(int tipo)
    {
        // A report left by the previous data row would be read as this row's refusal, because the
        // tests decide by whether the report has text.
        QFile::remove(informe());
        // No file is named because these tests never call ControlImportacion; the lines are handed
        // to the reader directly. What that call would have put into the state is filled in by
        // hand below.
        OpcionesImportacion o = Opciones(tipo, QString());
        m_ = std::make_unique<MotorImportacion>(o);
        EstadoImportacion& e = m_->Estado();
        e.NroTransmision = QStringLiteral("7");
        e.Tipo = *TipoImportacionDeNumero(tipo);
        // The sales kinds work against the customer table and the rest against the supplier table,
        // so this has to follow the kind set just above.
        e.TablaActiva = EsDeVentas(e.Tipo) ? QStringLiteral("VT_CLIENTES") : QStringLiteral("VT_PROVEEDORES");
        e.UnidadNegocio = QStringLiteral("   1");
        e.ArchivoInforme = informe();
        return *m_;
    }
    // Reads `linea` as line `n` of a file whose header is `cabecera`, as the run reads them.
    static ResultadoLectura Leer(MotorImportacion& m, LectorComprobantes& lector, const QString& cabecera,
                                 const QString& linea, qint64 n)
    {
        EstadoImportacion& e = m.Estado();
        e.Linea = 1;
        if (m.LeerLinea(lector, cabecera))
            return ResultadoLectura::Listo;
        // The line number goes into the state before the read, because report lines and control
        // rows quote it, as in "Linea 5 con formato incorrecto".
        e.Linea = n;
        e.TextoLinea = linea;
        return m.LeerLinea(lector, linea) ? ResultadoLectura::Listo : ResultadoLectura::Omitir;
    }

private slots:
    // Runs once before the other slots, and Qt Test runs none of them when it fails. Both headers
    // come from the fixtures, so the line tests follow the column order of the real exports.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        cabVentas_ = LeerLineas(Fixture(QStringLiteral("pxsol_ventas.txt"))).value(0);
        cabCaja_ = LeerLineas(Fixture(QStringLiteral("pxsol_caja.txt"))).value(0);
        // This also proves the decoding: a header read in the wrong encoding would not hold the
        // accented letter, and later failures would be hard to trace back to that.
        QVERIFY(cabVentas_.contains(QStringLiteral("Fecha de Creaci\u00f3n")));
        QVERIFY(cabCaja_.startsWith(QStringLiteral("ID de Cuenta|")));
    }

    // Headers are given here with commas, indexes count from 0, and -1 means that the column is
    // absent. The date column gets the most rows because its accented letter may arrive intact,
    // folded to a plain one, or not at all.
    void columnas_data()
    {
        QTest::addColumn<QString>("cabecera");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("indice");
        // The name searched for is the one the library itself uses for the column, so these rows
        // test it against each spelling of the header.
        const QString fc = pxsol::ColumnaFechaCreacion();
        QTest::newRow("accent as exported") << "ID,Fecha de Creaci\u00f3n,Tipo" << fc << 1;
        QTest::newRow("no accent") << "ID,Fecha de Creacion,Tipo" << fc << 1;
        QTest::newRow("letter lost") << "ID,Fecha de Creacin,Tipo" << fc << 1;
        QTest::newRow("any case, blanks") << "ID, FECHA DE CREACI\u00d3N ,Tipo" << fc << 1;
        // The reverse case: here the searched name has lost its letter and the header is intact.
        // The match has to work in both directions.
        QTest::newRow("Part's name finds the export's") << "ID,Fecha de Creaci\u00f3n" << "Fecha de Creacin" << 1;
        QTest::newRow("plain") << "Fecha,Descripcion" << "descripcion" << 1;
        QTest::newRow("accent folded") << "Fecha,Descripci\u00f3n" << "Descripcion" << 1;
        QTest::newRow("absent") << "Fecha,Descripcion" << "Reserva" << -1;
        QTest::newRow("empty header") << "" << "Fecha" << -1;
        // Both names consist of two non-ASCII letters. A comparison that merely dropped such
        // letters would see two empty names and call them equal, so the answer must be -1.
        QTest::newRow("non-ASCII names differ") << "\u00d1\u00e1,x" << "\u00e9\u00e9" << -1;
    }
    void columnas()
    {
        QFETCH(QString, cabecera);
        QFETCH(QString, nombre);
        QFETCH(int, indice);
        QCOMPARE(pxsol::IndiceColumna(cabecera, nombre), indice);
    }

    // An amount is the number at the start of the text, and whatever follows it, such as a
    // currency, is ignored. The values are compared as text, which shows the exact decimal:
    // "100,50" comes out as 100.5, without its trailing zero.
    void importes_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("valor");
        QTest::newRow("comma and currency") << "100,50 USD" << "100.5";
        QTest::newRow("point and currency") << "100.50 USD" << "100.5";
        // With a single point and no other clue, the point is decimal: 1.075 and not 1075.
        QTest::newRow("one point is decimal") << "1.075" << "1.075";
        // With both signs present, the point groups and the comma is decimal, so "1.234,56" is
        // 1234.56.
        QTest::newRow("grouped") << "1.234,56 ARS" << "1234.56";
        QTest::newRow("blanks and sign") << "  -20 x" << "-20";
        QTest::newRow("rate") << "950.5" << "950.5";
        // The number must come first. Text in front of it gives 0, with no search further along
        // the string.
        QTest::newRow("no number") << "USD 10" << "0";
    }
    void importes()
    {
        QFETCH(QString, texto);
        QFETCH(QString, valor);
        QCOMPARE(platform::readLeadingAmount(texto).value.toString(), valor);
    }

    // The whole name has to match, in any mix of capitals. Anything added to it falls to FP, be it
    // a letter as in "Factura B" or a trailing blank, so the text must reach this function already
    // trimmed if it is to give FC.
    void tipoComprobante_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("tc");
        QTest::newRow("factura") << "Factura" << "FC";
        QTest::newRow("small letters") << "factura" << "FC";
        QTest::newRow("credit") << "Nota de Credito" << "NC";
        QTest::newRow("debit") << "NOTA DE DEBITO" << "ND";
        QTest::newRow("with letter") << "Factura B" << "FP";
        QTest::newRow("untrimmed") << "Factura " << "FP";
        QTest::newRow("other") << "Recibo" << "FP";
    }
    void tipoComprobante()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, tc);
        QCOMPARE(TipoDeNombreHotel(nombre), tc);
    }

    // The sales reader over single lines of the fixture's header.
    void ventas_data()
    {
        // Each row holds a full set of cells by column name, and LineaCon places them under the
        // fixture's header. Columns not named here stay empty, which the reader has to accept.
        QTest::addColumn<QVariantMap>("cambios");
        QTest::addColumn<ResultadoLectura>("resultado");
        QTest::addColumn<QStringList>("esperado");  // TC, Letra, Cuit, Suc, Nro, FechaTexto, Vencimiento, Razon
        // The time after the date, the blanks around the name and the unpadded numbers are there
        // on purpose: the expected values show them dropped, trimmed and padded.
        const QVariantMap base{{"ID", "1001"},
                               {"Fecha de Creaci\u00f3n", "05/03/2024 10:15"},
                               {"Comprobante", "Factura"},
                               {"Tipo", "Factura B"},
                               {"Punto de Venta", "3"},
                               {"Numero Comprobante", "1234"},
                               {"Razon Social", " Juan Paredes "},
                               {"Documento", "28123456"},
                               {"Neto Gravado", "1000"},
                               {"Neto No gravado", "0"},
                               {"IVA", "210"},
                               {"Condicion fiscal", "Consumidor Final"},
                               {"Total", "1210"},
                               {"CAE", "74123456789012"}};
        // Works on a copy of the base line, so a change made for one row does not leak into the
        // next. The pairs come as UTF-8 so that an accented column name matches its key.
        auto con = [&base](std::initializer_list<std::pair<const char*, const char*>> l) {
            QVariantMap m = base;
            for (const auto& [k, v] : l)
                m[QString::fromUtf8(k)] = QString::fromUtf8(v);
            return m;
        };
        // From the base line: point of sale 3 becomes "0003", number 1234 becomes "00001234", and
        // the due date is the creation date plus 15 days, 5 March to 20 March.
        const QStringList factura{"FC", "B", "28123456", "0003", "00001234", "05/03/2024", "20/03/2024", "Juan Paredes"};
        // Replaces one expected value by its position in the list: 1 is the letter, 2 the
        // document, 7 the name. Adding a value in the middle of the list would shift these
        // indexes.
        auto cambiado = [&factura](int i, const QString& v) {
            QStringList r = factura;
            r[i] = v;
            return r;
        };
        QTest::newRow("invoice B, time dropped, padded") << base << ResultadoLectura::Listo << factura;
        QTest::newRow("credit note A") << con({{"Comprobante", "Nota de Credito"}, {"Tipo", "Nota de Credito A"}})
                                       << ResultadoLectura::Listo
                                       << QStringList{"NC", "A", "28123456", "0003", "00001234", "05/03/2024",
                                                      "20/03/2024", "Juan Paredes"};
        // The letter is taken from the end of the Tipo text. With the bare word "Factura" there is
        // none to take, and the voucher counts as letter A.
        QTest::newRow("Factura alone gives A") << con({{"Tipo", "Factura"}}) << ResultadoLectura::Listo << cambiado(1, "A");
        QTest::newRow("letter T") << con({{"Tipo", "Factura T"}}) << ResultadoLectura::Listo << cambiado(1, "T");
        // The debit note's letter is its own: the tax site's list books the same note once.
        QTest::newRow("debit note C keeps its letter")
            << con({{"Comprobante", "Nota de Debito"}, {"Tipo", "Nota de Debito C"}}) << ResultadoLectura::Listo
            << QStringList{"ND", "C", "28123456", "0003", "00001234", "05/03/2024", "20/03/2024", "Juan Paredes"};
        QTest::newRow("debit note B") << con({{"Comprobante", "Nota de Debito"}, {"Tipo", "Nota de Debito B"}})
                                      << ResultadoLectura::Listo
                                      << QStringList{"ND", "B", "28123456", "0003", "00001234", "05/03/2024",
                                                     "20/03/2024", "Juan Paredes"};
        QTest::newRow("letter E") << con({{"Tipo", "Factura E"}}) << ResultadoLectura::Listo << cambiado(1, "E");
        // A letter outside the accepted set refuses the line, so no voucher is booked under a
        // letter it cannot have.
        QTest::newRow("a letter no one issues") << con({{"Tipo", "Factura Z"}}) << ResultadoLectura::Omitir << QStringList();
        // Numbers a spreadsheet wrote with a format, and a point of sale that does not fit.
        QTest::newRow("number with a thousands point") << con({{"Numero Comprobante", "1.234"}})
                                                       << ResultadoLectura::Listo << factura;
        // A point of sale has four digits. 12345 is refused and not cut, since a cut number would
        // name another point of sale.
        QTest::newRow("point of sale of five digits") << con({{"Punto de Venta", "12345"}}) << ResultadoLectura::Omitir
                                                      << QStringList();
        QTest::newRow("small letters factura") << con({{"Comprobante", "factura"}}) << ResultadoLectura::Listo << factura;
        // The Tipo cell still says "Factura B", yet the letter is X: a voucher that falls to FP
        // does not take its letter from that cell.
        QTest::newRow("name with letter: FP, X")
            << con({{"Comprobante", "Factura X"}}) << ResultadoLectura::Listo
            << QStringList{"FP", "X", "28123456", "0003", "00001234", "05/03/2024", "20/03/2024", "Juan Paredes"};
        // The dashes go first, and the eleven digits that remain are kept whole.
        QTest::newRow("dashes removed") << con({{"Documento", "30-71234567-9"}}) << ResultadoLectura::Listo
                                        << cambiado(2, "30712345679");
        // A document of fourteen digits keeps its last ten: 20240610200014 becomes 0610200014. The
        // eleven-digit one above is not shortened.
        QTest::newRow("stamp document") << con({{"Documento", "20240610200014"}}) << ResultadoLectura::Listo
                                        << cambiado(2, "0610200014");
        QTest::newRow("three-digit number") << con({{"Numero Comprobante", "987"}, {"Punto de Venta", "12"}})
                                            << ResultadoLectura::Listo
                                            << QStringList{"FC", "B", "28123456", "0012", "00000987", "05/03/2024",
                                                           "20/03/2024", "Juan Paredes"};
        // Fifteen days from 28 December pass both a month and a year: 28 + 15 is 43, less 31 is 12
        // January 2025.
        QTest::newRow("due date across the year end")
            << con({{"Fecha de Creaci\u00f3n", "28/12/2024"}}) << ResultadoLectura::Listo
            << QStringList{"FC", "B", "28123456", "0003", "00001234", "28/12/2024", "12/01/2025", "Juan Paredes"};
        // The expected text is exactly 50 characters long, ending in the middle of a word.
        QTest::newRow("name cut to 50")
            << con({{"Razon Social", "Turismo Austral Patagonico Sociedad de Responsabilidad Limitada"}})
            << ResultadoLectura::Listo << cambiado(7, "Turismo Austral Patagonico Sociedad de Responsabil");
        QTest::newRow("ID line") << con({{"ID", "ID"}}) << ResultadoLectura::Omitir << QStringList();
        // A blank ID is unlike a header or a closing line: the rest of the line is a voucher, so
        // it is refused with a report. The whole-file test below looks for that report by its
        // text, "ID vacio".
        QTest::newRow("empty first field, a voucher all the same") << con({{"ID", " "}}) << ResultadoLectura::Omitir
                                                                   << QStringList();
        QTest::newRow("closing Total") << con({{"ID", "Total"}}) << ResultadoLectura::Omitir << QStringList();
        // The first cell does not say "ID" here, but the date cell holds the name of its own
        // column, so the line must give no voucher either.
        QTest::newRow("header under another first name")
            << con({{"ID", "Nro"}, {"Fecha de Creaci\u00f3n", "Fecha de Creacion"}}) << ResultadoLectura::Omitir
            << QStringList();
    }
    void ventas()
    {
        QFETCH(QVariantMap, cambios);
        QFETCH(ResultadoLectura, resultado);
        QFETCH(QStringList, esperado);
        MotorImportacion& m = motor(4);
        QMap<QString, QString> valores;
        for (auto it = cambios.cbegin(); it != cambios.cend(); ++it)
            valores[it.key()] = it.value().toString();
        const QString linea = LineaCon(cabVentas_, valores);
        // Guards the test's own data: 31 fields means that the fixture's header is complete and
        // that no cell value brought a separator of its own.
        QCOMPARE(linea.count(u'|') + 1, 31);
        LectorPxSolVentas lector;
        QCOMPARE(Leer(m, lector, cabVentas_, linea, 5), resultado);
        const qint64 controles = Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE"));
        // A row expecting Omitir does not say whether the line is a refusal or simply no voucher.
        // The report decides, and the control rows have to agree with it: no text and no row, or
        // text and one row.
        if (resultado == ResultadoLectura::Omitir) {
            // A line holding no voucher leaves nothing; a refused one its control row and report line.
            QCOMPARE(controles, LeerTexto(informe()).isEmpty() ? 0 : 1);
            return;
        }
        const CpteImportado& c = m.Cpte();
        QCOMPARE((QStringList{c.TC, c.Letra, c.Cuit, c.Suc, c.Nro, c.FechaTexto(), c.Vencimiento, c.Razon}), esperado);
        // No line names an account. The reader finds the customer account itself, the same one for
        // each accepted row, and ventasSinCuenta shows what happens when that account is gone.
        QCOMPARE(c.Cuenta, QStringLiteral("112010001"));
        // The accepted rows all keep a net of 1000 and VAT of 210, which is the 21 % rate; nothing
        // may fall under the 10.5 % one.
        QCOMPARE(c.Alicuota21, QStringLiteral("21"));
        QVERIFY(c.Iva105.isZero());
        // A sale has no counter account of its own at this point, unlike a cash movement, whose
        // reader fills this field in.
        QVERIFY(c.CuentaContrapartida.isEmpty());
        // The control row is written while reading, before any entry is built, and already carries
        // the padded voucher number.
        QCOMPARE(controles, 1);
        QCOMPARE(Valor(QStringLiteral("SELECT NUMERO FROM AUX_MV_CTROL_CPTE")).toString(), c.Nro);
    }

    // Hotel sales lines read and booked: each line's account, side and amount against values
    // computed by hand, with no difference line; an amount out of reach leaves its line only.
    void ventasAsentadas_data()
    {
        // The columns are the cells to change, the discount account, the journal lines expected in
        // order, and the whole text of the report. An empty list of lines means that the reader
        // must refuse the voucher.
        QTest::addColumn<QVariantMap>("cambios");
        QTest::addColumn<QString>("descuentos");
        QTest::addColumn<QStringList>("lineas");   // "CUENTA side amount"; empty: skipped
        QTest::addColumn<QString>("informe");
        const QString cli = "112010001", vta = "411010001", iva = "213010001", dto = "511010001";
        // The customer owes 1150 and the discount takes 60, together 1210 on the debit side, which
        // equals 1000 net plus 210 VAT on the credit side.
        QTest::newRow("invoice, discount on its account")
            << QVariantMap{{"Total", "1150"}, {"Reintegro", "60"}} << dto
            << QStringList{cli + " D 1150", vta + " H 1000", iva + " H 210", dto + " D 60"} << "";
        // The same four amounts with the sides swapped, so a credit note takes back exactly what
        // the invoice booked, its discount included.
        QTest::newRow("credit note, discount on its account")
            << QVariantMap{{"Comprobante", "Nota de Credito"}, {"Tipo", "Nota de Credito B"}, {"Total", "1150"},
                           {"Reintegro", "60"}}
            << dto << QStringList{cli + " H 1150", vta + " D 1000", iva + " D 210", dto + " H 60"} << "";
        // Without a discount account the 60 goes to the sales account on the opposite side. It
        // stays a line of its own; the net is not reduced to 940, and the entry still balances at
        // 1210.
        QTest::newRow("invoice, discount without its account")
            << QVariantMap{{"Total", "1150"}, {"Reintegro", "60"}} << ""
            << QStringList{cli + " D 1150", vta + " H 1000", iva + " H 210", vta + " D 60"} << "";
        // Twenty digits do not fit the amount type. The line has to be refused with the column and
        // the text quoted, not booked with an overflowed or clipped value.
        QTest::newRow("total too large for an amount")
            << QVariantMap{{"Total", "99999999999999999999"}} << "" << QStringList{}
            << "Linea 5 con formato incorrecto (Total fuera de rango: 99999999999999999999), no se importo\r\n";
        // The reader must not turn a word into 0, as reading a leading amount would do. A zero net
        // would pass on as a valid figure and distort the entry.
        QTest::newRow("net that is no number")
            << QVariantMap{{"Neto Gravado", "mil"}} << "" << QStringList{}
            << "Linea 5 con formato incorrecto (Neto Gravado no es un importe: mil), no se importo\r\n";
    }
    void ventasAsentadas()
    {
        QFETCH(QVariantMap, cambios);
        QFETCH(QString, descuentos);
        QFETCH(QStringList, lineas);
        QFETCH(QString, informe);
        platform::ScopedScript guion;
        MotorImportacion& m = motor(4);
        EstadoImportacion& e = m.Estado();
        // These accounts live in the engine's state, which motor() leaves without them. CTA_COMPRA
        // is the account that takes the net of the sale here, whatever its name suggests.
        e.CTA_COMPRA = QStringLiteral("411010001");
        // The three tax accounts are set to one, so the VAT line is expected on 213010001.
        e.CTA_IVA = e.CTA_PERCIVA = e.CTA_PERCIIBB = QStringLiteral("213010001");
        e.CTA_DESCUENTOS = descuentos;
        QMap<QString, QString> valores{{"ID", "1001"},        {"Fecha de Creaci\u00f3n", "05/03/2024"},
                                       {"Comprobante", "Factura"}, {"Tipo", "Factura B"},
                                       {"Punto de Venta", "3"}, {"Numero Comprobante", "1234"},
                                       {"Razon Social", "Ana"}, {"Documento", "1"},
                                       {"Neto Gravado", "1000"}, {"Neto No gravado", "0"},
                                       {"IVA", "210"},          {"Condicion fiscal", "Consumidor Final"},
                                       {"Total", "1210"},       {"Reintegro", "0"}};
        // The row's changes are laid over the common cells, so they win where both name the same
        // column.
        for (auto it = cambios.cbegin(); it != cambios.cend(); ++it)
            valores[it.key()] = it.value().toString();
        LectorPxSolVentas lector;
        const ResultadoLectura r = Leer(m, lector, cabVentas_, LineaCon(cabVentas_, valores), 5);
        // The report is compared as a whole, also for accepted vouchers, where it has to be empty.
        // A difference line added for an entry that is out of balance while reading would fail
        // here.
        QCOMPARE(LeerTexto(this->informe()), informe);
        if (lineas.isEmpty()) {
            QCOMPARE(r, ResultadoLectura::Omitir);
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE")), 1);
            return;
        }
        QCOMPARE(r, ResultadoLectura::Listo);
        // The order matters: ArmarAsiento builds the entry from the voucher just read, and
        // GrabarComprobante writes what was built. The count of booked vouchers is checked after
        // the write.
        m.ArmarAsiento();
        m.GrabarComprobante();
        QCOMPARE(m.Estado().Altas, 1);
        QCOMPARE(LineasDelLibroDiario(), lineas);
    }

    // Creation off and no customer 112010001: reported, control row, skipped.
    void ventasSinCuenta()
    {
        // The account is removed from both tables that hold it, so the reader cannot find it in
        // either. This is the account the accepted sales in ventas() are booked to.
        Ejecutar(QStringLiteral("DELETE FROM MA_CUENTASADIC WHERE CODIGO = '112010001'"));
        Ejecutar(QStringLiteral("DELETE FROM MA_CUENTAS WHERE CODIGO = '112010001'"));
        MotorImportacion& m = motor(4);
        LectorPxSolVentas lector;
        QCOMPARE(Leer(m, lector, cabVentas_,
                      LineaCon(cabVentas_, {{"ID", "1"}, {"Fecha de Creaci\u00f3n", "05/03/2024"}, {"Tipo", "Factura B"},
                                            {"Comprobante", "Factura"}, {"Total", "10"}, {"Documento", "1"},
                                            {"Razon Social", "Ana"}, {"Punto de Venta", "3"},
                                            {"Numero Comprobante", "9"}}),
                      3),
                 ResultadoLectura::Omitir);
        // The flag belongs to the state of the run, not to the voucher, so it can still be seen
        // after the line itself was skipped.
        QVERIFY(m.Estado().hayCtaInexistenteEnRun);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE")), 1);
        QVERIFY(LeerTexto(informe()).contains(QStringLiteral("Cuenta Inexistente - CUIT : 1 | Razon : Ana")));
    }

    // A line too short for its header is reported and skipped, nothing written.
    void lineasCortas_data()
    {
        // The third column is the one the message has to name, which need not be the first one
        // missing: the line of six fields lacks the name as well as the document, and the document
        // is reported.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("columna");
        QTest::newRow("sale without its total") << 4 << "1001|05/03/2024|Factura|Factura B|3|1234|Ana|28123456|10|0|2"
                                                << "Total";
        QTest::newRow("sale cut to six fields") << 4 << "1001|05/03/2024|Factura|Factura B|3|1234" << "Documento";
        QTest::newRow("sale without its CAE")
            << 4 << "1001|05/03/2024|Factura|Factura B|3|1234|Ana|28123456|10|0|2|Consumidor Final|12" << "CAE";
        QTest::newRow("movement without its currency") << 5 << "27563|05/03/2024|Pago|555|0|10|10|1"
                                                       << "Moneda Original de la Cuenta";
    }
    void lineasCortas()
    {
        QFETCH(int, tipo);
        QFETCH(QString, linea);
        QFETCH(QString, columna);
        MotorImportacion& m = motor(tipo);
        // Made through the factory by kind, so one body serves both readers and the choice of
        // reader is tested along with them.
        std::unique_ptr<LectorComprobantes> lector = CrearLector(*TipoImportacionDeNumero(tipo));
        QCOMPARE(Leer(m, *lector, tipo == 4 ? cabVentas_ : cabCaja_, linea, 6), ResultadoLectura::Omitir);
        QVERIFY2(LeerTexto(informe()).contains(
                     QStringLiteral("Linea 6 con formato incorrecto (sin la columna \"%1\"), no se importo").arg(columna)),
                 qPrintable(LeerTexto(informe())));
        // Its control row says why.
        QCOMPARE(FilasTexto(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE")),
                 QStringList{QStringLiteral("ERROR Linea 6: sin la columna \"%1\"").arg(columna)});
        // A refused line must leave no entry lines behind in the engine, or they could be taken
        // for those of the next voucher.
        QCOMPARE(m.Asiento().Lineas.size(), 0);
    }

    // The header checks: every column read, named when missing; the cash header is found
    // by a field equal to "Fecha", not by a description holding the word.
    void formato_data()
    {
        // The last column holds the name of the missing column; empty means that the format is
        // accepted. The third one is the discount account, because the columns required depend on
        // it.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("contenido");
        QTest::addColumn<QString>("descuentos");
        QTest::addColumn<QString>("falta");
        // The fourteen columns a sales file needs, far fewer than the 31 of the fixture. Reintegro
        // is left out on purpose, since it is required only when a discount account is set.
        const QString v = QStringLiteral(
            "ID|Fecha de Creaci\u00f3n|Comprobante|Tipo|Punto de Venta|Numero Comprobante|Razon Social|Documento|"
            "Neto Gravado|Neto No gravado|IVA|Condicion fiscal|Total|CAE");
        QTest::newRow("sales complete") << 4 << v << "" << "";
        QTest::newRow("sales, TAB") << 4 << QString(v).replace(u'|', u'\t') << "" << "";
        QTest::newRow("sales without Documento") << 4 << QString(v).replace(QStringLiteral("|Documento"), QString())
                                                 << "" << "Documento";
        QTest::newRow("sales without Condicion fiscal")
            << 4 << QString(v).replace(QStringLiteral("|Condicion fiscal"), QString()) << "" << "Condicion fiscal";
        QTest::newRow("discount needs Reintegro") << 4 << v << "411010001" << "Reintegro";
        // For sales the header has to be the first line. With a title above it, the check looks at
        // the title and names the date column as missing.
        QTest::newRow("sales header not on line 1") << 4 << QStringLiteral("Titulo\r\n") + v << ""
                                                    << "Fecha de Creaci\u00f3n";
        const QString c = QStringLiteral("ID de Cuenta|Fecha|Descripcion|Reserva|Cargos|Creditos|Saldo|Tipo de cambio|"
                                         "Moneda Original de la Cuenta");
        QTest::newRow("cash complete") << 5 << c << "" << "";
        // The cash header may stand further down. The second line has a field that begins with
        // "Fecha" but is not equal to it, so the search must pass over it and accept the third
        // line.
        QTest::newRow("cash header after a title and a Fecha description")
            << 5 << QStringLiteral("Movimientos de caja\r\n1|Fecha de pago|x\r\n") + c << "" << "";
        QTest::newRow("cash without currency")
            << 5 << QString(c).remove(QStringLiteral("|Moneda Original de la Cuenta")) << ""
            << "Moneda Original de la Cuenta";
        // Holds only the misleading line, so the search finds no header and reports the column
        // "Fecha" itself.
        QTest::newRow("cash without header") << 5 << QStringLiteral("1|Fecha de pago|x") << "" << "Fecha";
    }
    void formato()
    {
        QFETCH(int, tipo);
        QFETCH(QString, contenido);
        QFETCH(QString, descuentos);
        QFETCH(QString, falta);
        MotorImportacion& m = motor(tipo);
        m.Opciones().ctaDescuentos = descuentos;
        const QString ruta = dir_.filePath(QStringLiteral("formato.txt"));
        // The file is written to disk because the check is given only the first line as text; a
        // cash header below it can be reached only through the path in the context.
        EscribirArchivo(ruta, (contenido + QStringLiteral("\r\n")).toUtf8());
        m.Estado().ArchivoTrabajo = ruta;
        QString mensaje;
        std::unique_ptr<LectorComprobantes> lector = CrearLector(*TipoImportacionDeNumero(tipo));
        QVERIFY(lector);
        ContextoLectura ctx;
        ctx.rutaTrabajo = ruta;
        // A discount account makes the Reintegro column compulsory, and this flag is how the check
        // learns of it.
        ctx.conDescuento = !descuentos.isEmpty();
        QCOMPARE(lector->verificarFormato(contenido.split(QStringLiteral("\r\n")).first(), ctx, &mensaje), falta.isEmpty());
        if (!falta.isEmpty())
            QCOMPARE(mensaje, QStringLiteral("El archivo seleccionado no tiene el formato correcto: falta la columna \"%1\".")
                                  .arg(falta));
    }

    // The cash reader over single lines: counter account, e-cheque, skips, amounts.
    void caja_data()
    {
        // Next to the outcome, each row gives the counter account, the amount in the movement's
        // own currency, and the e-cheque number, where "-" stands for none. Refused rows leave the
        // account and the amount empty.
        QTest::addColumn<QVariantMap>("cambios");
        QTest::addColumn<ResultadoLectura>("resultado");
        QTest::addColumn<QString>("contrapartida");
        QTest::addColumn<QString>("importe");
        QTest::addColumn<QString>("echeq");  // NroEcheq; "-" no e-cheque
        const QVariantMap base{{"ID de Cuenta", "27563"}, {"Fecha", "05/03/2024"}, {"Descripcion", "Pago efectivo"},
                               {"Reserva", "555"},       {"Cargos", "0"},         {"Creditos", "1500.00"},
                               {"Saldo", "1500.00"},     {"Tipo de cambio", "1"}, {"Moneda Original de la Cuenta", "ARS"}};
        auto con = [&base](std::initializer_list<std::pair<const char*, const char*>> l) {
            QVariantMap m = base;
            for (const auto& [k, v] : l)
                m[QString::fromUtf8(k)] = QString::fromUtf8(v);
            return m;
        };
        const auto L = ResultadoLectura::Listo;
        const auto O = ResultadoLectura::Omitir;
        QTest::newRow("hotel table") << base << L << "111010001" << "1500" << "-";
        // By its account number this line would go to 111010003, as a later row shows, but the
        // e-cheque in the description is looked at first and gives 111010002. The number is taken
        // without its trailing blank.
        QTest::newRow("e-cheque word wins") << con({{"Descripcion", "Cobro eCheq 12345678 "}, {"ID de Cuenta", "40001"}})
                                            << L << "111010002" << "1500" << "12345678";
        // The description names both retentions, so the result depends on the order of the tests:
        // 21205 belongs to IIBB and 21204 to IVA. Swapping them would move such lines to the wrong
        // account.
        QTest::newRow("RET IVA and RET IIBB: IIBB first")
            << con({{"Descripcion", "RET IVA y RET IIBB"}}) << L << "21205" << "1500" << "-";
        QTest::newRow("RET IVA") << con({{"Descripcion", "ret iva 3%"}}) << L << "21204" << "1500" << "-";
        QTest::newRow("site mapping wins over the table")
            << con({{"ID de Cuenta", "40001"}}) << L << "111010003" << "1500" << "-";
        // The reader does not refuse an account it cannot map. It hands on 511, and the refusal
        // comes from ArmarAsiento, which finds no such account in the chart.
        QTest::newRow("unmapped gives 511, missing from the chart: refused by the entry's checks")
            << con({{"ID de Cuenta", "77777"}}) << L << "511" << "1500" << "-";
        // A foreign movement keeps its amount in its currency.
        QTest::newRow("USD at 950.5, comma") << con({{"Creditos", "100,50 USD"}, {"Tipo de cambio", "950.5"},
                                                     {"Moneda Original de la Cuenta", "USD"}})
                                             << L << "111010001" << "100.5" << "-";
        QTest::newRow("USD at 950.5, point") << con({{"Creditos", "100.50 USD"}, {"Tipo de cambio", "950.5"},
                                                     {"Moneda Original de la Cuenta", "USD"}})
                                             << L << "111010001" << "100.5" << "-";
        // "1.075" read by the file's point decimals (its other amounts: "1500.00").
        QTest::newRow("three decimals, the file's convention") << con({{"Creditos", "1.075"}}) << L << "111010001"
                                                               << "1.075" << "-";
        // The currency of this line is still ARS. A peso amount has to be a plain number, so the
        // trailing "USD" refuses the line, although the same form is accepted when the currency
        // column says USD.
        QTest::newRow("a peso movement that is no number: reported")
            << con({{"Creditos", "100 USD"}}) << O << "" << "" << "-";
        // The rate is read the file's way too: "1.050" is one and five hundredths here.
        QTest::newRow("USD at 1.050") << con({{"Creditos", "100.00 USD"}, {"Tipo de cambio", "1.050"},
                                              {"Moneda Original de la Cuenta", "USD"}})
                                      << L << "111010001" << "100" << "-";
        // A rate below 1 is valid, and so the reader accepts it. That the entry is refused
        // afterwards has to do with the currency table, not with the rate.
        QTest::newRow("CLP below a rate of 1") << con({{"Creditos", "5000 CLP"}, {"Tipo de cambio", "0.95"},
                                                       {"Moneda Original de la Cuenta", "CLP"}})
                                               << L << "111010001" << "5000" << "-";
        // Refused by the reader itself, unlike the Chilean peso, which the reader knows and only
        // the entry rejects.
        QTest::newRow("a currency the table does not know") << con({{"Creditos", "100.00 BRL"}, {"Tipo de cambio", "200"},
                                                                    {"Moneda Original de la Cuenta", "BRL"}})
                                                            << O << "" << "" << "-";
        // Without a rate a foreign movement cannot be valued, so it is reported; taking the rate
        // as 1 would book dollars as pesos.
        QTest::newRow("dollars without a rate") << con({{"Creditos", "100.00 USD"}, {"Tipo de cambio", ""},
                                                        {"Moneda Original de la Cuenta", "USD"}})
                                                << O << "" << "" << "-";
        // A line with a charge is skipped although its credit cell still holds 1500.00, and it is
        // skipped without a report because it is no cash movement.
        QTest::newRow("charge") << con({{"Cargos", "500.00"}}) << O << "" << "" << "-";
        QTest::newRow("header line") << con({{"ID de Cuenta", "ID de Cuenta"}}) << O << "" << "" << "-";
        QTest::newRow("closing Total") << con({{"ID de Cuenta", "Total"}}) << O << "" << "" << "-";
        QTest::newRow("empty account") << con({{"ID de Cuenta", ""}}) << O << "" << "" << "-";
        QTest::newRow("no date") << con({{"Fecha", "a confirmar"}}) << O << "" << "" << "-";
        // The text has the form of a date, but February has no day 31, so a check of the form
        // alone would not catch it.
        QTest::newRow("a date that does not exist") << con({{"Fecha", "31/02/2024"}}) << O << "" << "" << "-";
    }
    void caja()
    {
        QFETCH(QVariantMap, cambios);
        QFETCH(ResultadoLectura, resultado);
        QFETCH(QString, contrapartida);
        QFETCH(QString, importe);
        QFETCH(QString, echeq);
        MotorImportacion& m = motor(5);
        // Tells the engine that this file writes decimals with a point. It has to happen before
        // the line is read, because "1.075" or "1.050" alone could as well be a grouped thousand.
        m.Estado().Convencion.observe(QStringLiteral("1500.00"));
        QMap<QString, QString> valores;
        for (auto it = cambios.cbegin(); it != cambios.cend(); ++it)
            valores[it.key()] = it.value().toString();
        LectorPxSolCaja lector;
        QCOMPARE(Leer(m, lector, cabCaja_, LineaCon(cabCaja_, valores), 4), resultado);
        const CpteImportado& c = m.Cpte();
        if (!contrapartida.isEmpty())
            QCOMPARE(c.CuentaContrapartida, contrapartida);
        // Checked before the outcome, so a refused line must not be left marked as an e-cheque
        // either.
        QCOMPARE(c.EsEcheq, echeq != u"-");
        if (c.EsEcheq)
            QCOMPARE(c.NroEcheq, echeq);
        if (resultado == ResultadoLectura::Omitir) {
            // A charge and the header hold no movement; every other line left out is reported.
            const bool sinMovimiento = valores.value("Cargos") == u"500.00" || valores.value("ID de Cuenta") == u"ID de Cuenta"
                                       || valores.value("ID de Cuenta") == u"Total";
            QCOMPARE(LeerTexto(informe()).contains(QStringLiteral("Linea 4 con formato incorrecto")), !sinMovimiento);
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE MENSAJE LIKE 'ERROR Linea 4:%'")),
                     sinMovimiento ? 0 : 1);
            return;
        }
        // The reader hands a record; the number comes from the series at the write.
        QCOMPARE((QStringList{c.TC, c.Suc, c.Nro, c.Letra}), (QStringList{"CJA", "0001", "555", "X"}));
        // The number 555 seen above is the reservation from the file. This flag says that the
        // final number is still to come from the series when the voucher is written.
        QVERIFY(c.NumeradoPorSerie);
        // The amount is not converted by the rate: 100.50 USD at 950.5 stays 100.5 and does not
        // become 95525.25.
        QCOMPARE(c.Total.toString(), importe);
        QCOMPARE(c.Fecha, QDate(2024, 3, 5));
        m.ArmarAsiento();
        // The demo's currency table has no Chilean peso: the movement reads, the entry refuses it.
        if (valores.value("Moneda Original de la Cuenta") == u"CLP") {
            // An entry with no lines is how ArmarAsiento refuses a voucher, and the reason goes to
            // the report. Both refusals here are tested that way.
            QCOMPARE(m.Asiento().Lineas.size(), 0);
            QVERIFY(LeerTexto(informe()).contains(QStringLiteral("Linea 4: moneda 4 sin codigo en el sistema")));
            return;
        }
        if (contrapartida == u"511") {
            QCOMPARE(m.Asiento().Lineas.size(), 0);
            QVERIFY(LeerTexto(informe()).contains(
                QStringLiteral("Linea 4: la cuenta del hotel 77777 no tiene cuenta contable asociada (ni existe la cuenta 511)")));
            return;
        }
        // A movement always gives two lines here: the customer account on the credit side and the
        // counter account on the debit side, for the same amount.
        QCOMPARE(m.Asiento().Lineas.size(), 2);
        QCOMPARE(m.Asiento().Lineas.at(0).Cuenta, QStringLiteral("112010001"));
        QCOMPARE(m.Asiento().Lineas.at(0).DebeHaber, QStringLiteral("H"));
        QCOMPARE(m.Asiento().Lineas.at(1).Cuenta, contrapartida);
        QCOMPARE(m.Asiento().Lineas.at(1).DebeHaber, QStringLiteral("D"));
        QCOMPARE(m.Asiento().Lineas.at(1).Importe.toString(), importe);
    }

    // A line whose description holds the word "Fecha" is no header; one with a field
    // "Fecha" is, and the lines after it are read under it.
    void cabeceraCaja()
    {
        MotorImportacion& m = motor(5);
        LectorPxSolCaja lector;
        // Saldo and the currency are left empty here, and the line is still accepted. Its
        // description begins with the word "Fecha", which must not make it a header.
        const QString linea = LineaCon(cabCaja_, {{"ID de Cuenta", "27563"}, {"Fecha", "05/03/2024"},
                                                  {"Descripcion", "Fecha de pago adelantada"}, {"Reserva", "1"},
                                                  {"Cargos", "0"}, {"Creditos", "10"}, {"Tipo de cambio", "1"}});
        QCOMPARE(Leer(m, lector, cabCaja_, linea, 2), ResultadoLectura::Listo);
        // Another order of the columns, announced by its own header line.
        m.Estado().Linea = 3;
        // The call returns false because a header is no voucher, yet it has an effect: the reader
        // replaces its column positions, moving the date from the second field to the third.
        QVERIFY(!m.LeerLinea(lector, QStringLiteral("ID de Cuenta|Descripcion|Fecha|Reserva|Cargos|Creditos|Saldo|"
                                                    "Tipo de cambio|Moneda Original de la Cuenta")));
        m.Estado().Linea = 4;
        // Under the old order the date field would read "Pago" and the line would be refused, so
        // success shows that the new positions are in use.
        QVERIFY(m.LeerLinea(lector, QStringLiteral("27563|Pago|06/03/2024|2|0|20|20|1|ARS")));
        QCOMPARE(m.Cpte().Fecha, QDate(2024, 3, 6));
        QCOMPARE(m.Cpte().Total, Moneda::fromInt(20));
    }

    // Sales through the run, as pipe text, Windows-1252 TAB text and the workbook: entries,
    // headers, electronic rows and control rows; imported again, nothing is booked.
    void ventasMotor_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::newRow("pipe, UTF-8") << "pxsol_ventas.txt";
        QTest::newRow("TAB, Windows-1252") << "pxsol_ventas_tab.txt";
        QTest::newRow("workbook") << "pxsol_ventas.xls";
    }
    void ventasMotor()
    {
        QFETCH(QString, archivo);
        platform::ScopedScript guion;
        QString ruta = Fixture(archivo);
        if (archivo.endsWith(QLatin1String(".xls"))) {
            // The workbook is generated into the temporary folder each time the row runs. The
            // script must have ended by itself and with code 0; otherwise its error output is
            // shown.
            const ResultadoHijo py = CorrerPython({Fixture(QStringLiteral("generar_pxsol.py")), dir_.path()});
            QVERIFY(py.termino);
            QVERIFY2(py.codigo == 0, py.errores.constData());
            ruta = dir_.filePath(archivo);
        }
        MotorImportacion m(Opciones(4, ruta));
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.Altas, 4);
        // The line without its ID is a voucher all the same: refused, never dropped in silence,
        // named by its line as the file shows it (the workbook's title row above the header).
        QCOMPARE(r.Rechazados, 1);
        // The workbook has a title row above the header, so the same voucher stands one line lower
        // there than in the text files.
        const QString linea = archivo.endsWith(QLatin1String(".xls")) ? QStringLiteral("Linea 7") : QStringLiteral("Linea 6");
        QVERIFY2(LeerTexto(r.ArchivoInforme).contains(linea + QStringLiteral(" con formato incorrecto (ID vacio)")),
                 qPrintable(LeerTexto(r.ArchivoInforme)));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")), 4);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE_ELECTRONICOS")), 3);
        // One control row for each voucher read: four booked and one refused. The filter on the
        // run number keeps rows of other runs out of the count.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = %1").arg(r.NroTransmision)),
                 5);
        // The voucher key is the four-digit point of sale, the eight-digit number and the letter:
        // 0012, 00000987 and A.
        QCOMPARE(Valor(QStringLiteral("SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'FC' AND NOMBRE LIKE 'Maria%'"))
                     .toString(),
                 QStringLiteral("001200000987A"));
        QCOMPARE(Valor(QStringLiteral("SELECT DOCUMENTONUMERO FROM V_MV_CPTE WHERE TC = 'NC'")).toString(),
                 QStringLiteral("30712345679"));
        QCOMPARE(Valor(QStringLiteral("SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'FP'")).toString(),
                 QStringLiteral("000300000055X"));
        // Four vouchers with at least two lines each make 8. The exact count is kept to show that
        // the second import adds none.
        const qint64 lineas = Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS"));
        QVERIFY(lineas >= 8);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE CUENTA = '112010001'")), 4);

        // A new engine on the same database, so the vouchers can be recognised only by what was
        // stored. The refused line is not counted among the four existing ones.
        MotorImportacion otra(Opciones(4, ruta));
        const ResultadoImportacion r2 = otra.ControlImportacion();
        QCOMPARE(r2.fin, FinImportacion::Finalizada);
        QCOMPARE(r2.Altas, 0);
        QCOMPARE(r2.YaExiste, 4);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), lineas);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")), 4);
    }

    // Cash through the run with the series at 15: three vouchers 15 to 17, the series left
    // at 18; imported again, nothing is booked and every booked line says so.
    void cajaMotor_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::newRow("pipe") << "pxsol_caja.txt";
        QTest::newRow("workbook") << "pxsol_caja.xls";
    }
    void cajaMotor()
    {
        QFETCH(QString, archivo);
        platform::ScopedScript guion;
        QString ruta = Fixture(archivo);
        if (archivo.endsWith(QLatin1String(".xls"))) {
            const ResultadoHijo py = CorrerPython({Fixture(QStringLiteral("generar_pxsol.py")), dir_.path()});
            QVERIFY(py.termino);
            QVERIFY2(py.codigo == 0, py.errores.constData());
            ruta = dir_.filePath(archivo);
        }
        // Has to come before the run, because the expected numbers 15 to 17 start from it.
        SerieCaja(15);
        MotorImportacion m(Opciones(5, ruta));
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.Altas, 3);
        // The line cut short (the retention) is reported and counted as refused.
        QCOMPARE(r.Rechazados, 1);
        QCOMPARE(Contar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' CJA'")), 18);
        Recordset rs;
        // DEBE-HABER needs brackets because of its hyphen, and an alias so that the row can be
        // read by a simple name. The order by number and sequence makes the list comparable as a
        // whole.
        gDB().AbrirRecordset(QStringLiteral("SELECT Numero, Sucursal, Letra, CUENTA, [DEBE-HABER] AS DH, Importe, "
                                            "Detalle, NroComprobanteBancario, IdBanco, CuentaOrigen, Moneda, Cotizacion, "
                                            "Cpte_Origen, NroCAI, Secuencia FROM MV_ASIENTOS ORDER BY Numero, Secuencia"),
                             rs);
        QStringList filas;
        for (; !rs.Eof(); rs.MoveNext())
            filas << QStringList{rs.texto("Numero"), rs.texto("Sucursal"), rs.texto("Letra"), rs.texto("CUENTA"),
                                 rs.texto("DH"), QString::number(rs.numero("Importe")), rs.texto("NroComprobanteBancario"),
                                 rs.texto("IdBanco"), rs.texto("CuentaOrigen"), rs.texto("Moneda"),
                                 QString::number(rs.numero("Cotizacion"))}
                         .join(u';');
        // Each row lists number, branch, letter, account, side, amount, bank voucher, bank, origin
        // account, currency and rate. The e-cheque's bank data stands on the debit line only, and
        // its number is stored with a minus sign in front.
        const QStringList esperadas{
            "00000015;0001;X;112010001;H;2000;;;;   1;1",
            "00000015;0001;X;111010002;D;2000;-12345678;1115;112010001;   1;1",
            "00000016;0001;X;112010001;H;30;;;;   1;1",
            "00000016;0001;X;21205;D;30;;;;   1;1",
            // 100.50 USD at 950.5: kept in dollars, with their code and the rate, on both lines
            "00000017;0001;X;112010001;H;100.5;;;;   2;950.5",
            "00000017;0001;X;111010003;D;100.5;;;;   2;950.5",
        };
        QCOMPARE(filas, esperadas);
        // the unmapped hotel account books nothing and is reported, naming it
        QVERIFY(LeerTexto(r.ArchivoInforme).contains(QStringLiteral("no tiene cuenta contable asociada")));

        // The movements found must not use up numbers: the series stays at 18 and the journal
        // keeps its 6 lines, two for each of three vouchers.
        MotorImportacion otra(Opciones(5, ruta));
        const ResultadoImportacion r2 = otra.ControlImportacion();
        QCOMPARE(r2.fin, FinImportacion::Finalizada);
        QCOMPARE(r2.Altas, 0);
        QCOMPARE(r2.YaExiste, 3);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), 6);
        QCOMPARE(Contar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' CJA'")), 18);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = %1 AND "
                                       "MENSAJE = 'EXISTE EN SISTEMA'")
                            .arg(r2.NroTransmision)),
                 3);
        // The first run has one control row per movement read: each booked one under the
        // number it was booked with, saying so; the refused one saying why.
        QCOMPARE(FilasTexto(QStringLiteral("SELECT NUMERO, MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ? AND "
                                           "MENSAJE LIKE 'CORRECTO%' ORDER BY NUMERO"),
                            {r.NroTransmision.toLongLong()}),
                 (QStringList{"00000015|CORRECTO - SE DIO DE ALTA EN EL SISTEMA",
                              "00000016|CORRECTO - SE DIO DE ALTA EN EL SISTEMA",
                              "00000017|CORRECTO - SE DIO DE ALTA EN EL SISTEMA"}));
        // The single percent signs are SQL wildcards. QString::arg replaces only a percent sign
        // followed by a digit, so they pass through unchanged next to %1.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = %1 AND MENSAJE LIKE "
                                       "'ERROR Linea %: la cuenta del hotel % no tiene cuenta contable asociada%'")
                            .arg(r.NroTransmision)),
                 1);
    }

    // A second payment of a reservation (same day, amount and description, its own balance)
    // is booked, also when most lines of the export were booked before; the first is found.
    void segundoPagoCaja()
    {
        platform::ScopedScript guion;
        SerieCaja(15);
        const QMap<QString, QString> pago{{"ID de Cuenta", "27563"}, {"Fecha", "05/03/2024"},
                                          {"Descripcion", "Pago efectivo"}, {"Reserva", "555"},
                                          {"Cargos", "0"}, {"Creditos", "1000.00"}, {"Saldo", "1000.00"},
                                          {"Tipo de cambio", "1"}, {"Moneda Original de la Cuenta", "ARS"}};
        // The copy differs in the balance alone, so that is the one thing that tells the two
        // payments apart. Without it in the comparison, the second payment would be taken for the
        // first and lost.
        QMap<QString, QString> segundo = pago;
        segundo["Saldo"] = QStringLiteral("2000.00");
        const QString primera = dir_.filePath(QStringLiteral("caja_1.txt"));
        EscribirArchivo(primera, (cabCaja_ + "\r\n" + LineaCon(cabCaja_, pago)).toUtf8());
        MotorImportacion m(Opciones(5, primera));
        QCOMPARE(m.ControlImportacion().Altas, 1);
        const QString segunda = dir_.filePath(QStringLiteral("caja_2.txt"));
        EscribirArchivo(segunda, (cabCaja_ + "\r\n" + LineaCon(cabCaja_, pago) + "\r\n" + LineaCon(cabCaja_, segundo))
                                     .toUtf8());
        // On the first pass the earlier payment is found and the second one booked; on the next
        // pass both are found. The journal has 4 lines after either pass, two for each payment.
        for (int vez = 0; vez < 2; ++vez) {
            MotorImportacion otra(Opciones(5, segunda));
            const ResultadoImportacion r = otra.ControlImportacion();
            QCOMPARE(r.fin, FinImportacion::Finalizada);
            QCOMPARE(r.Altas, vez == 0 ? 1 : 0);
            QCOMPARE(r.YaExiste, vez == 0 ? 1 : 2);
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), 4);
        }
    }

    // Compare-only books no movement and moves no series: the missing ones are listed.
    void cajaSoloComparar()
    {
        platform::ScopedScript guion;
        SerieCaja(15);
        OpcionesImportacion o = Opciones(5, Fixture(QStringLiteral("pxsol_caja.txt")));
        o.soloComparar = true;
        MotorImportacion m(o);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.Altas, 0);
        // Four not booked: three would be, one would be refused by the entry's checks.
        QCOMPARE(r.NoEncontrados, 4);
        QCOMPARE(r.Rechazados, 1);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), 0);
        QCOMPARE(Contar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' CJA'")), 15);
        const QString texto = LeerTexto(r.ArchivoInforme);
        QCOMPARE(texto.count(QStringLiteral("No registrado ,112010001 ")), 3);
        QVERIFY2(texto.contains(QStringLiteral("no tiene cuenta contable asociada (ni existe la cuenta 511), no se importo")),
                 qPrintable(texto));
        QVERIFY(!texto.contains(QStringLiteral("NO HAY DIFERENCIA")));
    }

    // A sales line whose date is no date is reported with its number and skipped; the
    // vouchers after it are booked.
    void ventasFechaIlegible()
    {
        platform::ScopedScript guion;
        QStringList lineas = LeerLineas(Fixture(QStringLiteral("pxsol_ventas.txt")));
        lineas[1].replace(QStringLiteral("05/03/2024 10:15"), QStringLiteral("31/02/2024"));
        const QString ruta = dir_.filePath(QStringLiteral("ventas_fecha.txt"));
        EscribirArchivo(ruta, lineas.join(QStringLiteral("\r\n")).toUtf8());
        MotorImportacion m(Opciones(4, ruta));
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.Altas, 3);
        // An unreadable date must not stop the run with a message box. The report is the place
        // where it is told.
        QVERIFY(guion->ofKind(QStringLiteral("message")).isEmpty());
        const QString texto = LeerTexto(r.ArchivoInforme);
        QVERIFY2(texto.contains(QStringLiteral("Linea 2 con formato incorrecto (fecha \"31/02/2024\"), no se importo")),
                 qPrintable(texto));
        QVERIFY(!texto.contains(QStringLiteral("NO HAY DIFERENCIA")));
    }

    // No "CJA"/"X" series: every movement is reported and nothing is booked.
    void cajaSinSerie()
    {
        platform::ScopedScript guion;
        // Only this table loses its row; the one in TA_COMPROBANTES stays. The run must still find
        // no series, so it must not fall back on the other table.
        Ejecutar(QStringLiteral("DELETE FROM V_TA_CPTE WHERE CODIGO = ' CJA'"));
        MotorImportacion m(Opciones(5, Fixture(QStringLiteral("pxsol_caja.txt"))));
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.Altas, 0);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), 0);
        // Three lines, one for each movement that cajaMotor books from this same file.
        QCOMPARE(LeerTexto(r.ArchivoInforme).count(QStringLiteral("No hay talonario configurado para CJA letra X")), 3);
    }

    // A missing column refuses the file: no run, no control row, no entry.
    void columnaFaltanteNoEscribe()
    {
        platform::ScopedScript guion;
        QStringList lineas = LeerLineas(Fixture(QStringLiteral("pxsol_caja.txt")));
        // The separators in the pattern make sure that a whole field is renamed. The balance is
        // not booked as an amount, yet its column is required, since it tells apart payments that
        // are otherwise equal.
        lineas[0].replace(QStringLiteral("|Saldo|"), QStringLiteral("|Balance|"));
        const QString ruta = dir_.filePath(QStringLiteral("sin_saldo.txt"));
        EscribirArchivo(ruta, lineas.join(QStringLiteral("\r\n")).toUtf8());
        MotorImportacion m(Opciones(5, ruta));
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::RechazadaEnControl);
        QVERIFY(r.mensaje.contains(QStringLiteral("\"Saldo\"")));
        // The file is refused before a run number is taken, so not even the table of runs gets a
        // row.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES")), 0);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE")), 0);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), 0);
    }

    // Two processes importing cash exports into one database file at once never take one
    // series number or one entry number twice.
    void dosProcesos()
    {
        SerieCaja(15);
        const int n = 40;
        QStringList rutas;
        // Builds one export for each process. The day runs from 1 to 28, valid in any month, and
        // the description and reservation differ between the files, so no line can be taken for
        // one already booked by the other process.
        for (int p = 0; p < 2; ++p) {
            QStringList l{cabCaja_};
            for (int i = 0; i < n; ++i)
                l << LineaCon(cabCaja_, {{"ID de Cuenta", "27563"},
                                         {"Fecha", QStringLiteral("%1/03/2024").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                                         {"Descripcion", QStringLiteral("Pago proceso %1 linea %2").arg(p).arg(i)},
                                         {"Reserva", QString::number(1000 * p + i)}, {"Cargos", "0"},
                                         {"Creditos", QString::number(10 + i)}, {"Saldo", "0"},
                                         {"Tipo de cambio", "1"}, {"Moneda Original de la Cuenta", "ARS"}});
            rutas << dir_.filePath(QStringLiteral("caja_%1.txt").arg(p));
            EscribirArchivo(rutas.last(), l.join(QStringLiteral("\r\n")).toUtf8());
        }
        // The path is taken while the connection is still open, and then the connection is
        // released, so the parent holds nothing on the file while the children write to it.
        const QString archivoBase = base_->archivo();
        LiberarGDB();
        QList<QMap<QString, QString>> trabajos;
        // Each child gets the database and its export through one environment variable, split by a
        // line break. main() looks for that variable and runs CorrerHijo instead of the tests.
        for (const QString& ruta : rutas)
            trabajos.append({{QStringLiteral("KT_PXSOL_HIJO"), archivoBase + QLatin1Char('\n') + ruta}});
        for (const ResultadoHijo& h : CorrerHijos(trabajos, 180000, SalidaHijo::Recoger)) {
            QVERIFY2(h.bien(), qPrintable(h.descripcion()));
            QCOMPARE(QString::fromUtf8(h.salida).trimmed(), QStringLiteral("%1 0").arg(n));
        }
        DB_Dll& g = gDB();
        g.gServidor = QStringLiteral("sqlite");
        g.gDBName = archivoBase;
        g.OpenServerADODB(false, 3, QString(), false, false);
        QVERIFY(g.gOpenFlag);
        // Two files of 40 movements with two lines each give 160 lines under 80 different numbers.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), 4 * n);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(DISTINCT Numero) FROM MV_ASIENTOS")), 2 * n);
        QCOMPARE(Contar(QStringLiteral("SELECT MIN(CAST(Numero AS INTEGER)) FROM MV_ASIENTOS")), 15);
        // Lowest 15, highest 94 and 80 different numbers together prove that there are no gaps.
        // The cast is needed for a comparison as numbers, since the column holds zero-padded text.
        QCOMPARE(Contar(QStringLiteral("SELECT MAX(CAST(Numero AS INTEGER)) FROM MV_ASIENTOS")), 15 + 2 * n - 1);
        // The next free number is 95, directly after the last one used, so no process has put back
        // an older value.
        QCOMPARE(Contar(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' CJA'")), 15 + 2 * n);
        // every entry number holds the two lines of one voucher
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM (SELECT PERIODO, MES_OPERATIVO, Tipo_Reg, [NUMERO ASIENTO] "
                                       "FROM MV_ASIENTOS GROUP BY PERIODO, MES_OPERATIVO, Tipo_Reg, [NUMERO ASIENTO] "
                                       "HAVING COUNT(*) = 2 AND COUNT(DISTINCT Numero) = 1)")),
                 2 * n);
    }

    // The command-line tool books the shipped hotel samples; again, it books nothing.
    void herramientaMuestras()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        // The tool is a separate program, so without a build folder there is nothing to start and
        // the test is skipped, not failed.
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        const QString base = base_->archivo();
        // The connection is released first, because the tool opens the same database file from its
        // own process.
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        QVERIFY(!linea.isEmpty());
        const QString muestras = qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/samples/");
        // The order of the rows matters, because all four work on one database: the first two book
        // the samples, and the last two repeat them and must find everything there.
        const struct {
            const char* tipo;
            const char* archivo;
            const char* esperado;
        } corridas[] = {{"4", "pxsol_ventas_demo.txt", "Altas: 4 Rechazados: 0\n"},
                        {"5", "pxsol_caja_demo.txt", "Altas: 3 Rechazados: 0\n"},
                        {"4", "pxsol_ventas_demo.txt", "Ya existe: 4 No encontrados: 0 Altas: 0 Rechazados: 0\n"},
                        {"5", "pxsol_caja_demo.txt", "Ya existe: 3 No encontrados: 0 Altas: 0 Rechazados: 0\n"}};
        for (const auto& c : corridas) {
            const ResultadoHijo r = CorrerImportarArchivo(
                bin,
                {linea, QStringLiteral("--tipo"), QString::fromLatin1(c.tipo), QStringLiteral("--archivo"),
                 muestras + QString::fromLatin1(c.archivo), QStringLiteral("--alta")},
                dir_.path());
            QVERIFY(r.termino);
            QVERIFY2(r.codigo == 0, r.salida.constData());
            // Only the closing counts are looked for, so other output of the tool does not disturb
            // the check. The line break at the end keeps "Rechazados: 0" from matching a longer
            // number.
            QVERIFY2(r.salida.contains(c.esperado), r.salida.constData());
        }
    }

    // The statistics row on a second embedded file as the remote server.
    void estadistica_data()
    {
        // Each row is the start of the [Remoto] section of an installation file. Only the complete
        // one may produce statistics rows; the others lack the server or a nine-digit client
        // number, and the import has to finish all the same.
        QTest::addColumn<QByteArray>("remoto");
        QTest::addColumn<int>("filas");
        QTest::newRow("configured") << QByteArray("Servidor=sqlite\nCifrado=no\nIdCliente=123456789\n") << 1;
        QTest::newRow("no IdCliente") << QByteArray("Servidor=sqlite\nCifrado=no\n") << 0;
        QTest::newRow("IdCliente not nine digits") << QByteArray("Servidor=sqlite\nCifrado=no\nIdCliente=12345\n") << 0;
        QTest::newRow("no server") << QByteArray("Cifrado=no\nIdCliente=123456789\n") << 0;
    }
    void estadistica()
    {
        QFETCH(QByteArray, remoto);
        QFETCH(int, filas);
        const QString archivoRemoto = dir_.filePath(QStringLiteral("remota.db"));
        // The folder is shared by all data rows, so a database left by the row before would bring
        // its statistics with it and spoil the count.
        QFile::remove(archivoRemoto);
        QVERIFY(CrearBaseSqlite(archivoRemoto, {QDir(CarpetaEsquema()).filePath(QStringLiteral("schema.sql"))}));
        const QString ini = dir_.filePath(QStringLiteral("instalacion.ini"));
        // Base is added at the end and still belongs to [Remoto], because each of the data rows
        // ends with a line break.
        EscribirArchivo(ini, "[Remoto]\n" + remoto + "Base=" + archivoRemoto.toUtf8() + "\n");
        QFile(ini).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        InstalacionConfig::EstablecerArchivo(ini);
        // The statistics database on the main server, where the remote settings are kept.
        const QString estadisticas = dir_.filePath(QStringLiteral("estadisticas.db"));
        QFile::remove(estadisticas);
        QVERIFY(CrearBaseSqlite(estadisticas, {QDir(CarpetaEsquema()).filePath(QStringLiteral("schema.sql"))}));
        // Drops the connection of an earlier row, so that the settings given next apply to a fresh
        // object.
        LiberarGDB3();
        gDB3().gServidor = QStringLiteral("sqlite");
        gDB3().gDBName = estadisticas;
        gDB3().OpenServerADODB(false, 3, QString(), false, false);
        QVERIFY(gDB3().gOpenFlag);
        // These are global and would survive from one row to the next. Left filled, they could
        // stand in for a setting that the current row leaves out on purpose.
        gServidorRemoto.clear();
        gBaseRemota.clear();
        gUsuarioRemoto.clear();
        gClaveRemota.clear();
        LiberarGDB2();
        platform::ScopedScript guion;

        // One run number counted twice on one day (cash), and once as a sales run.
        SerieCaja(15);
        MotorImportacion m(Opciones(5, Fixture(QStringLiteral("pxsol_caja.txt"))));
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        QCOMPARE(r.Altas, 3);
        // Called once more after the run, which has already counted itself. The second call must
        // raise the count of the existing row to 2 and not add another one.
        m.InformarEstadisticaImportacion();
        // No file is imported for the sales case: kind and run number are set by hand, since the
        // statistics call is all that is wanted. The same run number under another kind has to
        // give a row of its own.
        MotorImportacion v(Opciones(4, QString()));
        v.Estado().Tipo = TipoImportacion::PxSolVentas;
        v.Estado().NroTransmision = r.NroTransmision;
        v.InformarEstadisticaImportacion();
        // The installation file is a global setting as well. It is reset before the checks, so a
        // failed check cannot leave it in force for the next test.
        InstalacionConfig::EstablecerArchivo(QString());
        LiberarGDB2();
        LiberarGDB3();

        // Read through a separate connection after the others were released, so the rows seen are
        // those actually stored in the remote file.
        DB_Dll remota;
        remota.gServidor = QStringLiteral("sqlite");
        remota.gDBName = archivoRemoto;
        remota.OpenServerADODB(false, 3, QString(), false, false);
        QVERIFY(remota.gOpenFlag);
        Recordset rs;
        // The order puts the cash row, with code Articulos, before the sales row, with code
        // Precios; the checks below read them in that sequence.
        remota.AbrirRecordset(QStringLiteral("SELECT * FROM MV_TRANSMISIONESCTROL ORDER BY CODIGO"), rs);
        if (filas == 0) {
            QVERIFY(rs.Eof());
            return;
        }
        QCOMPARE(rs.RecordCount(), 2);
        const QDate hoy = FechaServidor().date();
        QCOMPARE(rs.texto("IDCLIENTE"), QStringLiteral("123456789"));
        QCOMPARE(rs.texto("CODIGO"), QStringLiteral("Articulos"));
        QCOMPARE(rs.texto("TABLA"), QStringLiteral("Articulos"));
        QCOMPARE(rs.texto("TIPO"), QStringLiteral("E"));
        QCOMPARE(rs.texto("TRANSMISION"), r.NroTransmision);
        QCOMPARE(rs.texto("UNEGOCIO").trimmed(), QStringLiteral("1"));
        // Compared by day only and against the server's date, since the time of the import is not
        // known exactly.
        QCOMPARE(rs.value("FECHA").toDateTime().date(), hoy);
        QCOMPARE(rs.numero("REGISTROS"), 2.0);
        QCOMPARE(rs.numero("REGISTROSTPV"), 2.0);
        QCOMPARE(rs.numero("IMPORTE"), 0.0);
        QCOMPARE(rs.texto("TPV"), QStringLiteral("1"));
        QVERIFY(rs.value("fhhora_envio").toDateTime().isValid());
        rs.MoveNext();
        QCOMPARE(rs.texto("CODIGO"), QStringLiteral("Precios"));
        QCOMPARE(rs.numero("REGISTROS"), 1.0);
    }
};

int main(int argc, char** argv)
{
    // The two-process test starts child processes with this variable set. It must be looked at
    // before anything else, or a child would run the whole test suite and start children of its
    // own.
    const QString hijo = qEnvironmentVariable("KT_PXSOL_HIJO");
    if (!hijo.isEmpty()) {
        QCoreApplication app(argc, argv);
        const QStringList partes = hijo.split(u'\n');
        // A missing second part gives an empty path instead of an index error, and the child then
        // ends with an exit code that the parent can report.
        return CorrerHijo(partes.value(0), partes.value(1));
    }
    QCoreApplication app(argc, argv);
    TstPxSol t;
    // The result of qExec becomes the exit code; it is 0 only when no test failed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pxsol.moc"

// The tax site's voucher lists and the end-of-run reconciliation: the voucher-code table, the
// reader over the fixture lists line by line, the sales account taken from an existing entry,
// the reconciliation on seeded control rows and ledgers, the run viewer's filters, and whole
// runs through the engine.
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "masterdata/KT_ImportacionMaestros.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "support/HerramientasDePrueba.h"
#include "voucher_import/booking/CuentasPorOmision.h"
#include "voucher_import/readers/LectorArca.h"
#include "voucher_import/record/TiposComprobante.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The root comes from KT_FIXTURES. With the variable unset the path starts at "/voucher_import/",
// and reading it through LeerTexto gives an empty text, not an error.
QString Fixture(const QString& nombre)
{
    return qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/voucher_import/") + nombre;
}

// A file that can't be opened reads as an empty text, the same as an empty file. The report checks
// lean on this: a row that expects no report passes whether the file is empty or was not created.
QString LeerTexto(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? platform::decodeInputText(f.readAll()) : QString();
}

// The record as the reader leaves it, fields joined by "|".
QString Registro(const CpteImportado& c)
{
    // The order of these 21 fields is the format of the "registro" column in lector_data, so a
    // field added or moved here changes every expected record there. In
    // "...|112010002|1210|1000|0|210|0|0|0|21||" the parts after the account are total 1210, taxed
    // net 1000, untaxed 0, VAT at 21, 10.5 and 27 (210, 0, 0), exempt 0, then the rate texts "21",
    // empty and empty.
    return QStringList{c.FechaTexto(),  c.TC,
                       c.Letra,         c.Suc,
                       c.Nro,           c.CAE,
                       c.TipoDocArca,   c.TipoDocumento,
                       c.Cuit,          c.Razon,
                       c.Cuenta,        c.Total.toString(),
                       c.NetoGravado.toString(), c.NoGravado.toString(),
                       c.Iva21.toString(),       c.Iva105.toString(),
                       c.Iva27.toString(),       c.Exento.toString(),
                       c.Alicuota21,    c.Alicuota105,
                       c.Alicuota27}
        .join(QLatin1Char('|'));
}

qint64 Contar(const QString& sql) { return Valor(sql).toLongLong(); }

// A book line of the ledger: the first line of a voucher's entry.
// "TC|SUC|NUM|LETRA|IMPORTE|CUENTA|yyyy-MM-dd hh:mm:ss|TRANSMISION|LIVA_TIPO"
void SembrarLibro(const QString& fila)
{
    // All nine parts must be there, since they are read by index. An entry without a VAT-book type
    // still ends in "|", which gives an empty ninth part. Blanks are kept, so "  FC" is stored
    // right-aligned as written.
    const QStringList c = fila.split(QLatin1Char('|'));
    // The amount goes into both LIVA_TOTAL and Importe, so a source that compares either column
    // sees the same figure.
    Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, Sucursal, Numero, Letra, LIVA_TOTAL, Importe, CUENTA, Fecha, "
                            "Transmision, LIVA_TIPO, Secuencia, Detalle) VALUES ('%1', '%2', '%3', '%4', %5, %5, '%6', '%7', "
                            "%8, '%9', 1, 'DETALLE %3')")
                 .arg(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]));
}

// A control row of run 7: "TC|SUC|NUM|LETRA|IMPORTE|CUENTA|yyyy-MM-dd[|alta]" ("alta": as
// the write of a voucher the run booked leaves it).
void SembrarControl(const QString& fila)
{
    // The first seven parts are required. The eighth is read with value(), which gives an empty
    // text when it is absent.
    const QStringList c = fila.split(QLatin1Char('|'));
    // The text seeded here is only a starting state. The reconciliation must confirm an "alta"
    // against the books or replace it, which is what the "escrita como alta" rows of
    // conciliacion_data check.
    const QString mensaje = c.value(7) == QLatin1String("alta") ? QStringLiteral("CORRECTO - SE DIO DE ALTA EN EL SISTEMA")
                                                                 : QStringLiteral("EXISTE EN ARCHIVO NO EN SISTEMA");
    Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, "
                            "TRANSMISION, MENSAJE, NOMBRE) VALUES ('%1', '%2', '%3', '%4', %5, '%6', '%7 00:00:00', 7, "
                            "'%8', 'ARCHIVO')")
                 .arg(c[0], c[1], c[2], c[3], c[4], c[5], c[6], mensaje));
}

// A fixture list with one column changed at `posicion` on every row: "+" a column inserted
// (titled "Nueva"), "-" one removed, "=" its title renamed "Otro titulo". The rows as cells.
QList<QStringList> ListaCambiada(const QString& archivo, char cambio, int posicion)
{
    // Positions count from 0 on the split cells, so position 12 is the column that a message calls
    // 13 (M).
    QList<QStringList> filas;
    for (const QString& l : LeerTexto(Fixture(archivo)).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)) {
        // The split comes before the quotes are taken off, so a fixture cell must not hold a ";"
        // of its own.
        QStringList f = l.split(QLatin1Char(';'));
        for (QString& x : f)
            if (x.startsWith(u'"') && x.endsWith(u'"'))
                x = x.mid(1, x.size() - 2);
        // Only the first row finds the result still empty, which marks it as the title row. A
        // renamed column therefore changes the title alone and leaves the data rows with their
        // full width, while an inserted one gives the data rows an empty cell.
        const bool titulo = filas.isEmpty();
        if (cambio == '+')
            f.insert(posicion, titulo ? QStringLiteral("Nueva") : QString());
        else if (cambio == '-')
            f.removeAt(posicion);
        else if (titulo)
            f[posicion] = QStringLiteral("Otro titulo");
        filas << f;
    }
    return filas;
}

// The options of a run of the kind, the others as the wizard starts.
OpcionesImportacion DeTipo(TipoImportacion tipo)
{
    OpcionesImportacion o;
    o.tipo = tipo;
    return o;
}

}  // namespace

// Two ways of driving the engine meet here. The line tests prepare an engine's state by hand
// through motor() and call LeerLinea on single lines; the whole-run tests go through opciones()
// and correr(). Both check the outcome in the database and in the report text. Many checks count
// whole tables or expect the exact rows of run 7, and no test clears what it wrote, so each data
// row has to start with those tables empty.
class TstArca : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir dir_;
    // Keeps the engine alive behind the reference that motor() returns. A second motor() call
    // destroys the first engine, so a reference taken earlier must not be used after it.
    std::unique_ptr<MotorImportacion> m_;

    // One report path serves all the line tests. Where a test fetches a column also called
    // informe, the local variable hides this method, hence the this->informe() calls.
    QString informe() const { return dir_.filePath(QStringLiteral("informe.txt")); }
    QString libro(const QString& nombre) const { return dir_.filePath(nombre); }

    // An engine ready to read lines of a tax-site list, run number 7.
    MotorImportacion& motor(int tipo)
    {
        // Sets up the state a whole run would reach before its first line, so that LeerLinea can
        // be called without ControlImportacion. The number is dereferenced unchecked and must be a
        // known kind; the tests pass 2 for the received list and 3 for the issued one.
        OpcionesImportacion o;
        o.tipo = *TipoImportacionDeNumero(tipo);
        m_ = std::make_unique<MotorImportacion>(o);
        EstadoImportacion& e = m_->Estado();
        e.NroTransmision = QStringLiteral("7");
        // The business unit is right-aligned to four characters, the form the whole-run options
        // use too.
        e.UnidadNegocio = QStringLiteral("   1");
        e.Tipo = *TipoImportacionDeNumero(tipo);
        // Sales work on customers and purchases on suppliers. The two accounts after this are the
        // fallbacks seen in the expected records: 112010001 for a sale to document 0, 211010001
        // for a purchase from 20333333334.
        e.TablaActiva = EsDeVentas(e.Tipo) ? QStringLiteral("VT_CLIENTES") : QStringLiteral("VT_PROVEEDORES");
        e.CuentaConsumidorFinal = QStringLiteral("112010001");
        e.CuentaProveedoresVarios = QStringLiteral("211010001");
        e.ArchivoInforme = informe();
        // The path is shared between data rows, and the tests compare the whole report text, so a
        // line left by the previous row would fail the next.
        QFile::remove(informe());
        return *m_;
    }

    // The work-file lines of a fixture, as the run reads them.
    QStringList lineasTrabajo(const QString& archivo)
    {
        // The variable is not const because the conversion is expected to leave the work file's
        // path in it. The lines below read and then delete whatever it names; if it still named
        // the source, the fixture itself would be deleted.
        QString ruta = archivo.endsWith(QLatin1String(".xls")) ? libro(archivo) : Fixture(archivo);
        ConvertirArchivoATexto(ruta, QStringLiteral("Sheet1$"));
        const QString texto = LeerTexto(ruta);
        QFile::remove(ruta);
        // Work lines end in CRLF, so the split leaves an empty piece after the last one. It is
        // dropped, which makes the list's size the number of lines and lets line n be read at
        // index n - 1.
        QStringList lineas = texto.split(QStringLiteral("\r\n"));
        if (!lineas.isEmpty() && lineas.last().isEmpty())
            lineas.removeLast();
        return lineas;
    }

    // Options of a whole run of a tax-site list with the kind's default accounts.
    OpcionesImportacion opciones(int tipo, const QString& ruta, bool soloComparar)
    {
        OpcionesImportacion o;
        o.tipo = *TipoImportacionDeNumero(tipo);
        o.ruta = ruta;
        o.soloComparar = soloComparar;
        o.unegocioCombo = QStringLiteral("   1");
        // A kind without default accounts leaves the five account options as OpcionesImportacion
        // starts them.
        const auto c = CuentasPorOmision(*TipoImportacionDeNumero(tipo));
        if (c) {
            o.ctaCompra = c->ctaCompra;
            o.ctaIva = c->ctaIva;
            o.ctaPercIva = c->ctaPercIva;
            o.ctaPercIibb = c->ctaPercIibb;
            o.ctaDescuentos = c->ctaDescuentos;
        }
        return o;
    }

    ResultadoImportacion correr(const OpcionesImportacion& o)
    {
        // A new engine for every run, so two runs in one test share the database and nothing held
        // in memory. The repeat tests depend on that.
        MotorImportacion m(o);
        return m.ControlImportacion();
    }

    QStringList controles(const QString& run)
    {
        // Ordered by id, the order of writing, because callers compare rows by index and whole
        // lists with each other. The run number arrives as text and is bound as a number.
        return FilasTexto(QStringLiteral("SELECT TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, MENSAJE, NOMBRE "
                                    "FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ? ORDER BY id"),
                     {run.toLongLong()});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The workbooks are built at test time from a JSON description into the temporary folder,
        // where libro() finds them. The script's error output is shown when its exit code is not
        // 0.
        const ResultadoHijo py =
            CorrerPython({qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata/generar_libros.py"),
                          dir_.path(), Fixture(QStringLiteral("libros_arca.json"))});
        QVERIFY(py.termino);
        QVERIFY2(py.codigo == 0, py.errores.constData());
        // The lists whose columns moved, as the tax site's CSV and as its workbook (a title in
        // A1, the column titles in row 2).
        struct Cambio {
            // Base name of both files made from the change, name.csv and name.xls.
            // motorRechazada_data asks for them by this same name, so the two lists must agree.
            const char* nombre;
            const char* archivo;
            char cambio;
            // Index from 0 of the cell that is inserted, removed or renamed.
            int posicion;
        };
        // The positions decide the messages expected later. Inserting at 12 puts "Nueva" in column
        // 13; removing 20 moves the net of the 27% VAT up into column 21; removing 29, the last of
        // 30, leaves no wrong title but one column missing.
        const Cambio cambios[] = {
            {"emitidos_insertada", "arca_emitidos_28.csv", '+', 12},  {"emitidos_quitada", "arca_emitidos_28.csv", '-', 20},
            {"emitidos_renombrada", "arca_emitidos_28.csv", '=', 27}, {"recibidos_insertada", "arca_recibidos_30.csv", '+', 5},
            {"recibidos_quitada", "arca_recibidos_30.csv", '-', 29},  {"recibidos_renombrada", "arca_recibidos_30.csv", '=', 24},
        };
        QJsonObject libros;
        for (const Cambio& k : cambios) {
            const QList<QStringList> filas = ListaCambiada(QString::fromLatin1(k.archivo), k.cambio, k.posicion);
            // The file closes when the loop body ends, which writes it out before any test reads
            // it.
            QFile csv(libro(QString::fromLatin1(k.nombre) + QStringLiteral(".csv")));
            QVERIFY(csv.open(QIODevice::WriteOnly));
            // The workbook's sheet starts with a row that is not column titles, so its titles
            // stand in row 2. The CSV gets no such row. Both must still be refused with the same
            // message.
            QJsonArray hoja{QJsonArray{QStringLiteral("Mis Comprobantes - CUIT 30712345671")}};
            for (const QStringList& f : filas) {
                csv.write((f.join(u';') + QStringLiteral("\r\n")).toUtf8());
                hoja.append(QJsonArray::fromStringList(f));
            }
            // The sheet has to be called Sheet1, the name the conversion is asked for as
            // "Sheet1$".
            libros.insert(QString::fromLatin1(k.nombre) + QStringLiteral(".xls"), QJsonObject{{"Sheet1", hoja}});
        }
        QFile json(libro(QStringLiteral("cambiadas.json")));
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(QJsonDocument(libros).toJson());
        // Closed by hand before the script starts: until then part of the text may still sit in
        // the write buffer, and the child process would read an incomplete file.
        json.close();
        const ResultadoHijo xls =
            CorrerPython({qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata/generar_libros.py"), dir_.path(),
                          json.fileName()});
        QVERIFY2(xls.termino && xls.codigo == 0, xls.errores.constData());
    }

    void tipos_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("ventas");
        QTest::addColumn<QString>("compras");
        QTest::addColumn<QString>("letra");
        // Leading zeros are not simply dropped. "004" and "009" give a type while "04" and "09"
        // give none, and "195" is known while "0195" is not. A change that turns the code into a
        // number before the lookup would make the refused spellings pass.
        const char* filas[][4] = {
            {"1", "FC", "FCC", "A"},      {"02", "ND", "NDC", "A"},     {"03", "NC", "NCC", "A"},
            {"004", "RCV", "RC", "A"},    {"6", "FC", "FCC", "B"},      {"07", "ND", "NDC", "B"},
            {"8", "NC", "NCC", "B"},      {"009", "RCV", "RC", "B"},    {"011", "FC", "FCC", "C"},
            {"12", "ND", "NDC", "C"},     {"013", "NC", "NCC", "C"},    {"15", "RCV", "RC", "C"},
            {"51", "OSF", "OSFC", "M"},   {"052", "OSC", "OSCC", "M"},  {"53", "OSD", "OSDC", "M"},
            {"054", "RCV", "RC", "M"},    {"60", "CVLP", "CCLP", "A"},  {"061", "CVLP", "CCLP", "B"},
            {"63", "LQV", "LQC", "A"},    {"064", "LQV", "LQC", "B"},   {"195", "FC", "FCC", "T"},
            // spellings of the downloads
            {"1 - Factura A", "FC", "FCC", "A"},
            {" 3 - Nota de Crédito A", "NC", "NCC", "A"},
            {"11 - factura c", "FC", "FCC", "C"},
            // refused: no type, no letter
            {"04", "", "", ""}, {"09", "", "", ""}, {"0195", "", "", ""}, {"201", "", "", ""},
            {"001", "", "", ""}, {"", "", "", ""}, {"Factura A", "", "", ""},
        };
        // The code column is decoded as UTF-8 because one of the spellings holds an accented
        // letter.
        for (const auto& f : filas)
            QTest::newRow(f[0]) << QString::fromUtf8(f[0]) << f[1] << f[2] << f[3];
    }
    void tipos()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, ventas);
        QFETCH(QString, compras);
        QFETCH(QString, letra);
        // The same code is looked up once for sales and once for purchases. The type differs by
        // side and the letter does not: "1" gives FC and FCC, both with letter A. A refused code
        // must come back with type and letter both empty, which the empty expected columns check.
        const TipoArca v = TipoDeCodigoArca(tipo, true), c = TipoDeCodigoArca(tipo, false);
        QCOMPARE(v.tc, ventas);
        QCOMPARE(v.letra, letra);
        QCOMPARE(c.tc, compras);
        QCOMPARE(c.letra, letra);
    }

    void formato_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("aceptado");
        // Kind 3 is read by a sales reader and kind 2 by a purchase reader. The same file under
        // the other kind has to be refused, so most fixtures appear with the kind they belong to
        // and again with the wrong one.
        QTest::newRow("emitidos 17") << "arca_emitidos_17.csv" << 3 << true;
        QTest::newRow("emitidos 17 xls") << "arca_emitidos_17.xls" << 3 << true;
        QTest::newRow("emitidos 28") << "arca_emitidos_28.csv" << 3 << true;
        QTest::newRow("recibidos 30") << "arca_recibidos_30.csv" << 2 << true;
        QTest::newRow("emitidos 16 hasta 2023") << "arca_emitidos_16.csv" << 3 << false;
        QTest::newRow("recibidos 17") << "arca_recibidos_17.csv" << 2 << false;
        QTest::newRow("emitidos 17 como recibidos") << "arca_emitidos_17.csv" << 2 << false;
        QTest::newRow("emitidos 28 como recibidos") << "arca_emitidos_28.csv" << 2 << false;
        // The received list is never read as sales: its 30 columns and its "Emisor".
        QTest::newRow("recibidos 30 como emitidos") << "arca_recibidos_30.csv" << 3 << false;
    }
    void formato()
    {
        QFETCH(QString, archivo);
        QFETCH(int, tipo);
        QFETCH(bool, aceptado);
        const QStringList lineas = lineasTrabajo(archivo);
        QVERIFY(!lineas.isEmpty());
        // The flag picks the side, and with it the layouts the reader accepts.
        LectorArca lector(tipo == 3);
        QString mensaje;
        QCOMPARE(lector.verificarFormato(lineas.first(), ContextoLectura(), &mensaje), aceptado);
        // The message is part of the result: still empty on acceptance, and on refusal starting
        // with the fixed sentence that a whole run shows to the user.
        QVERIFY2(aceptado ? mensaje.isEmpty() : mensaje.startsWith(QStringLiteral("El archivo seleccionado no tiene el formato correcto")),
                 qPrintable(mensaje));
        // An issued line of 18 to 27 fields reaches no layout; past the wide layout's 28 the tax
        // site's added columns are not read; empty cells past a layout do not count.
        if (tipo == 3) {
            // Cells holding "1" carry no column titles, so here the number of fields alone
            // decides.
            QVERIFY(!lector.verificarFormato(QStringList(20, QStringLiteral("1")).join(QLatin1Char('\t')), ContextoLectura(), &mensaje));
            for (int n : {29, 30})
                QVERIFY(lector.verificarFormato(QStringList(n, QStringLiteral("1")).join(QLatin1Char('\t')), ContextoLectura(), &mensaje));
            // 28 filled cells, then an empty one and one with a blank: 30 fields in all, accepted
            // as the wide layout.
            QVERIFY(lector.verificarFormato((QStringList(28, QStringLiteral("1")) << "" << " ").join(QLatin1Char('\t')), ContextoLectura(), &mensaje));
            // A title row naming the issuer is the received list's.
            QStringList titulos = lineas.first().split(QLatin1Char('\t'));
            titulos[8] = QStringLiteral("Denominacion Emisor");
            QVERIFY(!lector.verificarFormato(titulos.join(QLatin1Char('\t')), ContextoLectura(), &mensaje));
            // A wide title row cut short, its 17th column "Total IVA", is not the 17-column list:
            // its rows would be read by the wrong layout.
            if (lineas.first().split(QLatin1Char('\t')).size() == LectorArca::kCamposEmitidosAncho) {
                // Sixteen titles kept and two added make 18 cells, with "Total IVA" as the 17th.
                // The two added titles are in quotes, as a CSV may bring them.
                QStringList corto = lineas.first().split(QLatin1Char('\t')).mid(0, 16);
                corto << QStringLiteral("\"Total IVA\"") << QStringLiteral("\"Imp. Total\"");
                // A reader of its own keeps this check apart from the calls made on the other one
                // above.
                LectorArca otro(true);
                QVERIFY(!otro.verificarFormato(corto.join(QLatin1Char('\t')), ContextoLectura(), &mensaje));
            }
        }
    }

    void lector_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("linea");
        QTest::addColumn<QString>("registro");   // empty: skipped
        QTest::addColumn<QString>("informe");    // the report's text after the line

        const QString e17 = QStringLiteral("arca_emitidos_17.csv");
        const QString x17 = QStringLiteral("arca_emitidos_17.xls");
        const QString e28 = QStringLiteral("arca_emitidos_28.csv");
        const QString r30 = QStringLiteral("arca_recibidos_30.csv");
        const QString def = QStringLiteral("arca_recibidos_defectos.csv");
        // A piece of the expected record: document, name and account. The customer is found by its
        // document, which gives its own account 112010002 and not the final-consumer fallback. The
        // supplier below works the same way with 211010002.
        const QString cliente = QStringLiteral("30711111118|CLIENTE DEMO UNO S.R.L.|112010002");
        const QString proveedor = QStringLiteral("30722222229|PROVEEDOR DEMO S.A.|211010002");

        // The title line is skipped in silence: no record, no report line and no control row.
        QTest::newRow("17 cabecera") << e17 << 3 << 1 << "" << "";
        QTest::newRow("17 FC A") << e17 << 3 << 2
                                 << "02/09/2024|FC|A|0003|00001234|74123456789012|80|   1|" + cliente + "|1210|1000|0|210|0|0|0|21||"
                                 << "";
        // The reader keeps a credit note's amounts positive, 121 = 100 + 21. The type NC alone
        // tells the sign.
        QTest::newRow("17 NC A positiva") << e17 << 3 << 3
                                          << "03/09/2024|NC|A|0003|00000015|74123456789013|80|   1|" + cliente
                                                 + "|121|100|0|21|0|0|0|21||"
                                          << "";
        // Document type 99 with number 0 and no name takes the final-consumer account. A letter C
        // voucher declares only its total: 500 with every net and VAT amount at 0, and the text of
        // the 21 rate reads "0".
        QTest::newRow("17 factura C, 99 sin nombre")
            << e17 << 3 << 4 << "05/09/2024|FC|C|0003|00000016|74123456789014|99|   3|0||112010001|500|0|0|0|0|0|0|0||"
            << "";
        // An apostrophe, a letter outside ASCII and a long name must come through whole, both in
        // the record and in the control row that lector() reads back.
        QTest::newRow("17 DNI, nombre largo") << e17 << 3 << 5
                                              << QStringLiteral("10/09/2024|FC|B|0003|00001235|74123456789015|96|   3|25123456|"
                                                                "O'NEIL, MUÑOZ Y ASOCIADOS DE LA PATAGONIA AUSTRAL|112010001|"
                                                                "2420|2000|0|420|0|0|0|21||")
                                              << "";
        // An unknown voucher type has its own report text, with the name and the date, unlike the
        // "formato incorrecto" text of a malformed line.
        QTest::newRow("17 codigo 09") << e17 << 3 << 6 << ""
                                      << "Linea 6: Tipo de comprobante AFIP no reconocido (09), no se importo,CLIENTE DEMO UNO S.R.L.,,,12/09/2024\r\n";
        QTest::newRow("17 codigo 201") << e17 << 3 << 7 << ""
                                       << "Linea 7: Tipo de comprobante AFIP no reconocido (201), no se importo,CLIENTE DEMO UNO S.R.L.,,,12/09/2024\r\n";
        QTest::newRow("17 CAE repetido, decimales") << e17 << 3 << 8
                                                    << "15/09/2024|FC|A|0003|00001236|74123456789012|80|   1|" + cliente
                                                           + "|26258.65|21701.36|0|4557.29|0|0|0|21||"
                                                    << "";

        // A ninth digit is refused, not cut off, because a shortened number would be that of
        // another voucher.
        QTest::newRow("17 numero de nueve digitos")
            << e17 << 3 << 9 << ""
            << "Linea 9 con formato incorrecto (numero de mas de 8 digitos: 123456789), no se importo\r\n";
        QTest::newRow("xls cabecera") << x17 << 3 << 1 << "" << "";
        // The workbook names the document type in words, so TipoDocArca holds "CUIT" where the CSV
        // gives "80". TipoDocumento comes out as "   1" from both, and the rest of the record is
        // equal as well.
        QTest::newRow("xls FC A") << x17 << 3 << 2
                                  << "02/09/2024|FC|A|0003|00001234|74123456789012|CUIT|   1|" + cliente + "|1210|1000|0|210|0|0|0|21||"
                                  << "";
        QTest::newRow("xls 99") << x17 << 3 << 4
                                << "05/09/2024|FC|C|0003|00000016|74123456789014|99|   3|0||112010001|500|0|0|0|0|0|0|0||" << "";
        QTest::newRow("xls DNI") << x17 << 3 << 5
                                 << QStringLiteral("10/09/2024|FC|B|0003|00001235|74123456789015|DNI|   3|25123456|"
                                                   "O'NEIL, MUÑOZ Y ASOCIADOS DE LA PATAGONIA AUSTRAL|112010001|"
                                                   "2420|2000|0|420|0|0|0|21||")
                                 << "";
        QTest::newRow("xls decimales") << x17 << 3 << 8
                                       << "15/09/2024|FC|A|0003|00001236|74123456789012|CUIT|   1|" + cliente
                                              + "|26258.65|21701.36|0|4557.29|0|0|0|21||"
                                       << "";

        // Empty amount cells read as 0. This layout has a column for each rate, so the three rate
        // texts are filled in even when only the 21% one has an amount.
        QTest::newRow("28 celdas vacias") << e28 << 3 << 2
                                          << "01/10/2025|FC|A|0005|00000501|75111111111111|80|   1|" + cliente
                                                 + "|12100|10000|0|2100|0|0|0|21|10.5|27"
                                          << "";
        // Net, VAT at 10.5% and exempt amount land in separate fields and make up the total: 1000
        // + 105 + 50 = 1155.
        QTest::newRow("28 DNI, exento") << e28 << 3 << 3
                                        << QStringLiteral("02/10/2025|FC|B|0005|00000502|75111111111112|96|   3|25123456|"
                                                          "GARCÍA, ÑANDÚ|112010001|1155|1000|0|0|105|0|50|21|10.5|27")
                                        << "";
        // The amounts are converted to pesos while reading, each rounded to cents, and still add
        // up: 147500.6 + 30975.13 = 178475.73.
        QTest::newRow("28 USD, in pesos at 1475,006") << e28 << 3 << 4
                                << "03/10/2025|FC|A|0005|00000503|75111111111113|80|   1|" + cliente + "|178475.73|147500.6|0|30975.13|0|0|0|21|10.5|27"
                                << "";
        QTest::newRow("28 NC IVA 27") << e28 << 3 << 5
                                      << "04/10/2025|NC|A|0005|00000504|75111111111114|80|   1|" + cliente
                                             + "|127|100|0|0|0|27|0|21|10.5|27"
                                      << "";

        // 10000 + 2100 leaves 300 of the 12400 total. That is the perception, which Registro does
        // not print; asientos_data follows the same amounts down to the ledger lines.
        QTest::newRow("30 FCC con percepcion") << r30 << 2 << 2
                                               << "06/10/2025|FCC|A|0002|00007001|76222222222221|80|   1|" + proveedor
                                                      + "|12400|10000|0|2100|0|0|0|21|10.5|27"
                                               << "";
        QTest::newRow("30 NCC") << r30 << 2 << 3
                                << "07/10/2025|NCC|A|0002|00007002|76222222222222|80|   1|" + proveedor + "|1210|1000|0|210|0|0|0|21|10.5|27"
                                << "";
        // An unknown supplier falls back to the various-suppliers account 211010001, as an unknown
        // customer does to the final-consumer one.
        QTest::newRow("30 factura C, Ñ") << r30 << 2 << 4
                                         << QStringLiteral("08/10/2025|FCC|C|0004|00000015|76222222222223|80|   1|20333333334|"
                                                           "PEÑA JUAN CARLOS|211010001|800|0|0|0|0|0|0|0||")
                                         << "";
        // A different figure in almost every field shows up any swapped column: 1100 + 50 + 105 +
        // 27 + 25 = 1307.
        QTest::newRow("30 todos los importes") << r30 << 2 << 5
                                               << "09/10/2025|FCC|A|0002|00007003|76222222222224|80|   1|" + proveedor
                                                      + "|1307|1100|50|0|105|27|25|21|10.5|27"
                                               << "";

        // The common frame of a refused line, with the line number and the reason. The reasons are
        // compared word for word, so rewording one in the reader means changing it here.
        const auto incorrecto = [](int n, const QString& motivo) {
            return QStringLiteral("Linea %1 con formato incorrecto (%2), no se importo\r\n").arg(n).arg(motivo);
        };
        // A code that a spreadsheet saved as 7,62222E+13 has lost its last digits and can't be
        // restored, so the line is refused. The same goes for the document number in the next row.
        QTest::newRow("CAE cientifico") << def << 2 << 3 << "" << incorrecto(3, "CAE en notacion cientifica 7,62222E+13");
        QTest::newRow("documento cientifico") << def << 2 << 4 << ""
                                              << incorrecto(4, "documento en notacion cientifica 3,07222E+10");
        // Column numbers in the reasons count from 1.
        QTest::newRow("importe N/A") << def << 2 << 5 << "" << incorrecto(5, "importe de la columna 21: N/A");
        QTest::newRow("linea corta") << def << 2 << 6 << "" << incorrecto(6, "29 columnas de 30");
        // A day-first date is accepted too and comes out in the usual form, so the two spellings
        // give equal records.
        QTest::newRow("fecha d/m/yyyy") << def << 2 << 7
                                        << "10/11/2025|FCC|A|0002|00007015|76222222222235|80|   1|" + proveedor
                                               + "|1210|1000|0|210|0|0|0|21|10.5|27"
                                        << "";
        // A totals row at the foot of a list has too few columns, and so is refused and not
        // booked.
        QTest::newRow("total en una celda") << def << 2 << 8 << "" << incorrecto(8, "3 columnas de 30");
    }
    void lector()
    {
        QFETCH(QString, archivo);
        QFETCH(int, tipo);
        QFETCH(int, linea);
        QFETCH(QString, registro);
        QFETCH(QString, informe);
        const QStringList lineas = lineasTrabajo(archivo);
        // Checked first because the at() further down needs a valid index.
        QVERIFY(linea <= lineas.size());
        MotorImportacion& m = motor(tipo);
        // LeerLinea does not advance the counter here, and the reports quote it, so it is set to
        // the line being read.
        m.Estado().Linea = linea;
        LectorArca lector(tipo == 3);
        const qint64 antes = Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE"));
        // The return value must be true exactly for the rows that expect a record.
        QCOMPARE(m.LeerLinea(lector, lineas.at(linea - 1)), !registro.isEmpty());
        QCOMPARE(LeerTexto(this->informe()), informe);
        // Both a refused line and a title line give false. The report text tells them apart: with
        // one, a control row must have been added; without one, none.
        if (registro.isEmpty()) {
            // A refused line keeps its control row, saying why; a title row has none.
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE")), antes + (informe.isEmpty() ? 0 : 1));
            return;
        }
        QCOMPARE(Registro(m.Cpte()), registro);
        QCOMPARE(m.Cpte().Vencimiento, m.Cpte().FechaTexto());
        // The list names no contra account, so the field must stay empty and not carry anything
        // over.
        QVERIFY(m.Cpte().CuentaContrapartida.isEmpty());
        QVERIFY(m.Estado().TextoEstado.startsWith(QStringLiteral("Procesando...") + m.Cpte().FechaTexto() + QLatin1Char(' ')));
        // Its control row, the name as the file gives it.
        const QStringList fila = FilasTexto(QStringLiteral("SELECT TC, SUCURSAL, NUMERO, LETRA, CUENTA, NOMBRE FROM AUX_MV_CTROL_CPTE "
                                                      "WHERE TRANSMISION = 7 ORDER BY id DESC"));
        QVERIFY(!fila.isEmpty());
        const CpteImportado& c = m.Cpte();
        // The newest control row, found by descending id, must hold the same key, account and name
        // as the record just read.
        QCOMPARE(fila.first(), QStringList({c.TC, c.Suc, c.Nro, c.Letra, c.Cuenta, c.Razon}).join(QLatin1Char('|')));
    }

    // Branch and number forms on a 17-field issued line.
    void sucursalYNumero_data()
    {
        QTest::addColumn<QString>("pv");
        QTest::addColumn<QString>("nro");
        QTest::addColumn<QString>("esperado");  // Suc|Nro, or the report's reason
        QTest::newRow("00003") << "00003" << "1234" << "0003|00001234";
        QTest::newRow("3") << "3" << "1" << "0003|00000001";
        // What follows the dash is left out of the branch, so "00003-1" is branch 0003. The number
        // uses all of its eight digits here.
        QTest::newRow("00003-1") << "00003-1" << "12345678" << "0003|12345678";
        QTest::newRow("0003 con blancos") << " 0003 " << " 77 " << "0003|00000077";
        QTest::newRow("000003") << "000003" << "1" << "0003|00000001";
        // Only a leading zero may go: 12345 and 02345 are two points of sale.
        QTest::newRow("02345") << "02345" << "1" << "2345|00000001";
        // Five digits with no leading zero do not fit the four of a branch. Cutting the first one
        // would file the voucher under 2345, which the row above reaches from "02345".
        QTest::newRow("12345") << "12345" << "1" << "punto de venta de mas de 4 digitos: 12345";
        QTest::newRow("nueve digitos") << "3" << "123456789" << "numero de mas de 8 digitos: 123456789";
    }
    void sucursalYNumero()
    {
        QFETCH(QString, pv);
        QFETCH(QString, nro);
        QFETCH(QString, esperado);
        MotorImportacion& m = motor(3);
        m.Estado().Linea = 4;
        // The 17 cells of the narrow issued layout, with the number in both the "from" and the
        // "to" column. The amounts agree (100 + 21 = 121) and the type is known, so a refusal can
        // only come from the branch or the number.
        const QStringList campos{"2024-09-02", "1", pv, nro, nro, "74123456789012", "80", "0", "X", "1", "PES",
                                 "100", "0", "0", "0", "21", "121"};
        LectorArca lector(true);
        const bool r = m.LeerLinea(lector, campos.join(QLatin1Char('\t')));
        // A "|" in the expected text marks a result; without one it is the reason of a refusal. A
        // reason must therefore not contain that character.
        if (esperado.contains(QLatin1Char('|'))) {
            QVERIFY(r);
            QCOMPARE(m.Cpte().Suc + QLatin1Char('|') + m.Cpte().Nro, esperado);
        } else {
            QVERIFY(!r);
            QCOMPARE(LeerTexto(informe()), QStringLiteral("Linea 4 con formato incorrecto (%1), no se importo\r\n").arg(esperado));
        }
    }

    // Sales: an entry that already holds the voucher gives its account, however its type was stored.
    void cuentaAsientoVtas_data()
    {
        QTest::addColumn<QString>("tcGuardado");
        // Types may be stored right-aligned to four characters or trimmed, and the lookup has to
        // find the entry either way.
        QTest::newRow("alineado") << "  FC";
        QTest::newRow("recortado") << "FC";
    }
    void cuentaAsientoVtas()
    {
        QFETCH(QString, tcGuardado);
        SembrarLibro(tcGuardado + QStringLiteral("|0003|00001234|A|1210|112010001|2024-09-02 00:00:00|3|Ventas"));
        QCOMPARE(CuentaAsientoVtas(QStringLiteral("FC"), QStringLiteral("0003"), QStringLiteral("00001234"), QStringLiteral("A")),
                 QStringLiteral("112010001"));
        // The letter belongs to the key: the same type, branch and number with letter B is another
        // voucher and gives no account.
        QCOMPARE(CuentaAsientoVtas(QStringLiteral("FC"), QStringLiteral("0003"), QStringLiteral("00001234"), QStringLiteral("B")),
                 QString());
        // The document would find customer 112010002: the entry's account stays.
        const QStringList lineas = lineasTrabajo(QStringLiteral("arca_emitidos_17.csv"));
        MotorImportacion& m = motor(3);
        m.Estado().Linea = 2;
        LectorArca lector(true);
        QVERIFY(m.LeerLinea(lector, lineas.at(1)));
        QCOMPARE(m.Cpte().Cuit, QStringLiteral("30711111118"));
        QCOMPARE(m.Cpte().Cuenta, QStringLiteral("112010001"));
    }

    void conciliacion_data()
    {
        QTest::addColumn<QString>("fuente");
        QTest::addColumn<QString>("varios");       // CUENTAPROVEEDORESVARIOS
        QTest::addColumn<QStringList>("control");  // run 7's rows before
        QTest::addColumn<QStringList>("sistema");  // book lines
        QTest::addColumn<QStringList>("esperado"); // run 7's rows after: TC|NUMERO|IMPORTE|CUENTA|FECHA|MENSAJE

        // The source name tells the reconciliation where the system's side is taken from: the
        // purchase book, the sales book, the voucher headers or the ledger entries.
        const QString ivc = QStringLiteral("LibroIvaCompras");
        const QString ivv = QStringLiteral("LibroIvaVentas");
        const QString pr = QStringLiteral("211010002");
        const QString cl = QStringLiteral("112010002");
        // The entry carries run number 7, the run being reconciled, so the voucher counts as
        // booked by it. "existente de antes" has the same data with run 3 in the entry and gets
        // the "EXISTE" text instead.
        QTest::newRow("dado de alta por la corrida")
            << ivc << "211010001" << QStringList{"FCC|0002|00000001|A|1210|" + pr + "|2024-09-02"}
            << QStringList{"FCC|0002|00000001|A|1210|" + pr + "|2024-09-02 00:00:00|7|Compras"}
            << QStringList{"FCC|00000001|1210|" + pr + "|02/09/2024|CORRECTO - SE DIO DE ALTA EN EL SISTEMA"};
        QTest::newRow("escrita como alta y hallada")
            << ivc << "211010001" << QStringList{"FCC|0002|00000001|A|1210|" + pr + "|2024-09-02|alta"}
            << QStringList{"FCC|0002|00000001|A|1210|" + pr + "|2024-09-02 00:00:00|7|Compras"}
            << QStringList{"FCC|00000001|1210|" + pr + "|02/09/2024|CORRECTO - SE DIO DE ALTA EN EL SISTEMA"};
        // The text written at booking time is not trusted. The books hold 990 against the file's
        // 1000, so the row changes from "alta" to an error with both amounts and their difference.
        QTest::newRow("escrita como alta, otro importe")
            << ivv << "211010001" << QStringList{"FC|0003|00000010|A|1000|" + cl + "|2024-09-02|alta"}
            << QStringList{"FC|0003|00000010|A|990|" + cl + "|2024-09-02 00:00:00|7|Ventas"}
            << QStringList{"FC|00000010|1000|" + cl + "|02/09/2024|ERROR, DIFIERE IMPORTES : Archivo: 1000 sistema: 990 Dif: 10"};
        // With no book line at all, the claim of having booked the voucher is withdrawn.
        QTest::newRow("escrita como alta, sin fila del sistema")
            << ivc << "211010001" << QStringList{"FCC|0002|00000002|A|50|" + pr + "|2024-09-20|alta"} << QStringList{}
            << QStringList{"FCC|00000002|50|" + pr + "|20/09/2024|EXISTE EN ARCHIVO NO EN SISTEMA"};
        // The entry is dated before the file's dates, so the period alone would not show it. The
        // message names the date of the entry, 15/08/2024, and the control row keeps the date of
        // the file.
        QTest::newRow("escrita como alta, en otra fecha")
            << ivc << "211010001" << QStringList{"FCC|0002|00000003|A|1210|" + pr + "|2024-09-02|alta"}
            << QStringList{"FCC|0002|00000003|A|1210|" + pr + "|2024-08-15 00:00:00|3|Compras"}
            << QStringList{"FCC|00000003|1210|" + pr + "|02/09/2024|ERROR: Existe en otra fecha 15/08/2024"};
        // An unknown source finds nothing, so even a row marked as booked ends up as being in the
        // file only.
        QTest::newRow("escrita como alta, fuente desconocida")
            << "NoExiste" << "211010001" << QStringList{"FC|0003|00000006|A|1210|" + cl + "|2024-09-02|alta"}
            << QStringList{} << QStringList{"FC|00000006|1210|" + cl + "|02/09/2024|EXISTE EN ARCHIVO NO EN SISTEMA"};
        QTest::newRow("existente de antes")
            << ivc << "211010001" << QStringList{"FCC|0002|00000001|A|1210|" + pr + "|2024-09-02"}
            << QStringList{"FCC|0002|00000001|A|1210|" + pr + "|2024-09-02 00:00:00|3|Compras"}
            << QStringList{"FCC|00000001|1210|" + pr + "|02/09/2024|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA"};
        QTest::newRow("1000 contra 990")
            << ivv << "211010001" << QStringList{"FC|0003|00000010|A|1000|" + cl + "|2024-09-02"}
            << QStringList{"FC|0003|00000010|A|990|" + cl + "|2024-09-02 00:00:00|3|Ventas"}
            << QStringList{"FC|00000010|1000|" + cl + "|02/09/2024|ERROR, DIFIERE IMPORTES : Archivo: 1000 sistema: 990 Dif: 10"};
        // The difference is file minus system, with its sign: 1210.05 - 1210.5 = -0.45. The
        // message uses decimal commas although the IMPORTE column is read back with a point.
        QTest::newRow("centavos de diferencia")
            << ivv << "211010001" << QStringList{"FC|0003|00000011|A|1210.05|" + cl + "|2024-09-02"}
            << QStringList{"FC|0003|00000011|A|1210.5|" + cl + "|2024-09-02 00:00:00|3|Ventas"}
            << QStringList{"FC|00000011|1210.05|" + cl
                           + "|02/09/2024|ERROR, DIFIERE IMPORTES : Archivo: 1210,05 sistema: 1210,5 Dif: -0,45"};
        // Each control row of a key for itself: the second line of the file, lost as a
        // different total, is no booked voucher.
        QTest::newRow("dos filas de una clave")
            << ivv << "211010001"
            << QStringList{"FC|0003|00000020|A|1000|" + cl + "|2024-09-02|alta", "FC|0003|00000020|A|1100|" + cl + "|2024-09-02"}
            << QStringList{"FC|0003|00000020|A|1000|" + cl + "|2024-09-02 00:00:00|7|Ventas"}
            << QStringList{"FC|00000020|1000|" + cl + "|02/09/2024|CORRECTO - SE DIO DE ALTA EN EL SISTEMA",
                           "FC|00000020|1100|" + cl + "|02/09/2024|ERROR, DIFIERE IMPORTES : Archivo: 1100 sistema: 1000 Dif: 100"};
        // A hotel receipt has no VAT-book row: its entry tells.
        QTest::newRow("recibo sin libro")
            << ivv << "211010001" << QStringList{"FP|0001|00000030|X|500|112010001|2024-09-02|alta"}
            << QStringList{"FP|0001|00000030|X|500|112010001|2024-09-02 00:00:00|7|"}
            << QStringList{"FP|00000030|500|112010001|02/09/2024|CORRECTO - SE DIO DE ALTA EN EL SISTEMA"};
        // Amounts are compared by size, so a credit note at 121 in the file equals -121 in the
        // books.
        QTest::newRow("NC igual en magnitud")
            << ivv << "211010001" << QStringList{"NC|0003|00000012|A|121|" + cl + "|2024-09-02"}
            << QStringList{"NC|0003|00000012|A|-121|" + cl + "|2024-09-02 00:00:00|7|Ventas"}
            << QStringList{"NC|00000012|121|" + cl + "|02/09/2024|CORRECTO - SE DIO DE ALTA EN EL SISTEMA"};
        // The control rows run from 2 to 20 September, and that span limits what is looked for in
        // the books. The entry of 10 September is missing from the file and gets a row of its own
        // at the end; the one of 10 October is outside and is left out.
        QTest::newRow("solo en sistema")
            << ivc << "211010001" << QStringList{"FCC|0002|00000001|A|1210|" + pr + "|2024-09-02", "FCC|0002|00000002|A|50|" + pr + "|2024-09-20"}
            << QStringList{"FCC|0002|00000001|A|1210|" + pr + "|2024-09-02 00:00:00|3|Compras",
                           "FCC|0002|00000009|B|363|" + pr + "|2024-09-10 00:00:00|3|Compras",
                           "FCC|0002|00000008|B|1|" + pr + "|2024-10-10 00:00:00|3|Compras"}
            << QStringList{"FCC|00000001|1210|" + pr + "|02/09/2024|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA",
                           "FCC|00000002|50|" + pr + "|20/09/2024|EXISTE EN ARCHIVO NO EN SISTEMA",
                           "FCC|00000009|363|" + pr + "|10/09/2024|EXISTE EN SISTEMA Y NO EN ARCHIVO"};
        QTest::newRow("en otra fecha")
            << ivc << "211010001" << QStringList{"FCC|0002|00000003|A|1210|" + pr + "|2024-09-02"}
            << QStringList{"FCC|0002|00000003|A|1210|" + pr + "|2024-08-15 00:00:00|3|Compras"}
            << QStringList{"FCC|00000003|1210|" + pr + "|02/09/2024|ERROR: Existe en otra fecha 15/08/2024"};
        // The voucher is in the books under the various-suppliers account and not under the
        // supplier's own. The configured account is what lets the search find it there, and the
        // message names it.
        QTest::newRow("proveedores varios de 7")
            << ivc << "2110101" << QStringList{"FCC|0002|00000004|A|1210|" + pr + "|2024-09-02"}
            << QStringList{"FCC|0002|00000004|A|1210|2110101|2024-08-02 00:00:00|3|Compras"}
            << QStringList{"FCC|00000004|1210|" + pr + "|02/09/2024|ERROR: Existe en PROVEEDORES VARIOS 2110101"};
        // The same data with an account of five characters instead of seven: no search on the
        // various-suppliers account is expected, and the voucher stays as being in the file only.
        QTest::newRow("proveedores varios de 5")
            << ivc << "21101" << QStringList{"FCC|0002|00000004|A|1210|" + pr + "|2024-09-02"}
            << QStringList{"FCC|0002|00000004|A|1210|21101|2024-08-02 00:00:00|3|Compras"}
            << QStringList{"FCC|00000004|1210|" + pr + "|02/09/2024|EXISTE EN ARCHIVO NO EN SISTEMA"};
        // The run booked the first; the second, the file's repeat, it found booked.
        QTest::newRow("dos filas con una clave")
            << ivv << "211010001"
            << QStringList{"FC|0003|00000005|A|1210|" + cl + "|2024-09-02", "FC|0003|00000005|A|1210|" + cl + "|2024-09-02"}
            << QStringList{"FC|0003|00000005|A|1210|" + cl + "|2024-09-02 00:00:00|7|Ventas"}
            << QStringList{"FC|00000005|1210|" + cl + "|02/09/2024|CORRECTO - SE DIO DE ALTA EN EL SISTEMA",
                           "FC|00000005|1210|" + cl + "|02/09/2024|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA"};
        // The type is compared without its padding, so "  FC" in the books is the file's "FC".
        QTest::newRow("tipo alineado contra recortado")
            << ivv << "211010001" << QStringList{"FC|0003|00000006|A|1210|" + cl + "|2024-09-02"}
            << QStringList{"  FC|0003|00000006|A|1210|" + cl + "|2024-09-02 00:00:00|3|Ventas"}
            << QStringList{"FC|00000006|1210|" + cl + "|02/09/2024|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA"};
        // Entries carry a time of day, so the end of the period has to take in the whole last day.
        // A comparison with 30 September at 00:00 would miss the entry of 18:00 and report its
        // voucher as absent.
        QTest::newRow("18:00 del ultimo dia")
            << ivv << "211010001"
            << QStringList{"FC|0003|00000007|A|100|" + cl + "|2024-09-01", "FC|0003|00000008|A|200|" + cl + "|2024-09-30"}
            << QStringList{"FC|0003|00000007|A|100|" + cl + "|2024-09-01 00:00:00|3|Ventas",
                           "FC|0003|00000008|A|200|" + cl + "|2024-09-30 18:00:00|3|Ventas"}
            << QStringList{"FC|00000007|100|" + cl + "|01/09/2024|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA",
                           "FC|00000008|200|" + cl + "|30/09/2024|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA"};
        // Headers keep branch, number and letter in one text: "000300000012A" is 0003, 00000012
        // and A. The second header has no control row, so one is added with its number taken out
        // of that text. The first agrees by size, -121 against 121.
        QTest::newRow("cabeceras de ventas")
            << "V_MV_CPTE" << "211010001" << QStringList{"NC|0003|00000012|A|-121|" + cl + "|2024-09-02"}
            << QStringList{"cabecera NC|000300000012A|121|" + cl + "|2024-09-02 00:00:00|7",
                           "cabecera FC|000300000013A|242|" + cl + "|2024-09-02 00:00:00|3"}
            << QStringList{"NC|00000012|-121|" + cl + "|02/09/2024|CORRECTO - SE DIO DE ALTA EN EL SISTEMA",
                           "FC|00000013|242|" + cl + "|02/09/2024|EXISTE EN SISTEMA Y NO EN ARCHIVO"};
        // A matching entry exists this time, yet the source name leads to no table. The result
        // must be the same as with no entry, not an error or an added row.
        QTest::newRow("fuente desconocida")
            << "NoExiste" << "211010001" << QStringList{"FC|0003|00000006|A|1210|" + cl + "|2024-09-02"}
            << QStringList{"FC|0003|00000006|A|1210|" + cl + "|2024-09-02 00:00:00|3|Ventas"}
            << QStringList{"FC|00000006|1210|" + cl + "|02/09/2024|EXISTE EN ARCHIVO NO EN SISTEMA"};
    }
    void conciliacion()
    {
        QFETCH(QString, fuente);
        QFETCH(QString, varios);
        QFETCH(QStringList, control);
        QFETCH(QStringList, sistema);
        QFETCH(QStringList, esperado);
        // Set before the engine is made, so the value is in place whenever the engine reads it.
        Ejecutar(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '%1' WHERE CLAVE = 'CUENTAPROVEEDORESVARIOS'").arg(varios));
        for (const QString& f : control)
            SembrarControl(f);
        for (const QString& s : sistema) {
            // Rows starting with "cabecera " go to the voucher headers and the others to the
            // ledger. The prefix is nine characters long, which is the offset cut off here.
            if (s.startsWith(QLatin1String("cabecera "))) {
                const QStringList c = s.mid(9).split(QLatin1Char('|'));
                Ejecutar(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IMPORTE, CUENTA, FECHA, Transmision, NOMBRE) "
                                        "VALUES ('%1', '%2', %3, '%4', '%5', %6, 'CLIENTE')")
                             .arg(c[0], c[1], c[2], c[3], c[4], c[5]));
            } else {
                SembrarLibro(s);
            }
        }
        // Another run's rows are left alone.
        Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, FECHA, TRANSMISION, "
                                "MENSAJE) VALUES ('FC', '0003', '00000006', 'A', 5, '112010002', '2024-09-02 00:00:00', 6, 'OTRA')"));
        // The kind stays that of the received list even for the sales sources; what is compared
        // follows from the source passed to GrabaControlSistema.
        MotorImportacion m(DeTipo(TipoImportacion::ArcaRecibidos));
        QStringList estados;
        m.alMostrarEstado = [&](const QString& t, bool) { estados << t; };
        m.GrabaControlSistema(QStringLiteral("7"), fuente);
        // The full list in id order is compared, so an unexpected extra row fails the test just as
        // a wrong message does.
        QCOMPARE(FilasTexto(QStringLiteral("SELECT TC, NUMERO, IMPORTE, CUENTA, FECHA, MENSAJE FROM AUX_MV_CTROL_CPTE "
                                      "WHERE TRANSMISION = 7 ORDER BY id")),
                 esperado);
        // The row of run 6 shares its key with some of the cases. It keeps its text only if the
        // updates are limited to the run being reconciled.
        QCOMPARE(Valor(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 6")).toString(),
                 QStringLiteral("OTRA"));
        // Checked on one case only. The text ends in type, branch, number and letter joined: FCC,
        // 0002, 00000001 and A.
        if (QByteArray(QTest::currentDataTag()) == "dado de alta por la corrida")
            QVERIFY2(estados.contains(QStringLiteral("Generando informe 02/09/2024 FCC000200000001A")),
                     qPrintable(estados.join(QLatin1Char('\n'))));
    }

    // Hotel-system cash: every control row against its entry line; nothing added.
    void conciliacionCaja()
    {
        // Six file rows cover the outcomes: 1 booked by this run, 2 there from run 3 with the sign
        // reversed, 3 with another amount, 4 absent from the books, 6 marked as booked but absent,
        // 7 marked as booked and found.
        SembrarControl(QStringLiteral("CJA|0001|00000001|X|500|111010001|2024-09-02"));
        SembrarControl(QStringLiteral("CJA|0001|00000002|X|-300|111010001|2024-09-02"));
        SembrarControl(QStringLiteral("CJA|0001|00000003|X|250|111010001|2024-09-02"));
        SembrarControl(QStringLiteral("CJA|0001|00000004|X|100|111010001|2024-09-03"));
        SembrarControl(QStringLiteral("CJA|0001|00000006|X|100|111010001|2024-09-03|alta"));
        SembrarControl(QStringLiteral("CJA|0001|00000007|X|70|111010001|2024-09-03|alta"));
        SembrarLibro(QStringLiteral("CJA|0001|00000007|X|70|111010001|2024-09-03 00:00:00|7|"));
        // Stored with a leading blank in the type, which must not keep it from matching control
        // row 1.
        SembrarLibro(QStringLiteral(" CJA|0001|00000001|X|500|111010001|2024-09-02 00:00:00|7|"));
        SembrarLibro(QStringLiteral("CJA|0001|00000002|X|300|111010001|2024-09-02 00:00:00|3|"));
        SembrarLibro(QStringLiteral("CJA|0001|00000003|X|260|111010001|2024-09-02 00:00:00|7|"));
        // In the ledger but not in the file. Unlike the reconciliation of the lists, cash gets no
        // row for it: the expected result goes from 00000004 to 00000006.
        SembrarLibro(QStringLiteral("CJA|0001|00000005|X|999|111010001|2024-09-02 00:00:00|3|"));
        MotorImportacion m(DeTipo(TipoImportacion::PxSolCaja));
        m.GrabaControlSistema(QStringLiteral("7"), QStringLiteral("mv_asientos"));
        // The differing amount, 250 against 260, is reported here without figures, a shorter text
        // than the one the lists get.
        QCOMPARE(FilasTexto(QStringLiteral("SELECT NUMERO, MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 7 ORDER BY id")),
                 QStringList({"00000001|CORRECTO - SE DIO DE ALTA EN EL SISTEMA",
                              "00000002|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA", "00000003|ERROR, DIFIERE IMPORTES",
                              "00000004|EXISTE EN ARCHIVO NO EN SISTEMA", "00000006|EXISTE EN ARCHIVO NO EN SISTEMA",
                              "00000007|CORRECTO - SE DIO DE ALTA EN EL SISTEMA"}));
    }

    // What the run viewer's views select finds each text the reconciliation writes.
    void filtrosVisor_data()
    {
        // The full text of a message as the reconciliation writes it, followed by the views that
        // have to show it. A new message text needs a row here, or a view could lose it unnoticed.
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QStringList>("vistas");
        const QStringList correcto{"correctos"};
        QTest::newRow("alta") << "CORRECTO - SE DIO DE ALTA EN EL SISTEMA" << QStringList{"correctos", "altas"};
        QTest::newRow("existe") << "CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA" << correcto;
        QTest::newRow("difiere") << "ERROR, DIFIERE IMPORTES : Archivo: 1000 sistema: 990 Dif: 10" << QStringList{"errores"};
        QTest::newRow("difiere caja") << "ERROR, DIFIERE IMPORTES" << QStringList{"errores"};
        // This text holds neither ERROR nor CORRECTO; the "correctos" view takes it in through its
        // second condition on EXISTE.
        QTest::newRow("solo sistema") << "EXISTE EN SISTEMA Y NO EN ARCHIVO" << QStringList{"correctos", "solo sistema"};
        QTest::newRow("solo archivo") << "EXISTE EN ARCHIVO NO EN SISTEMA" << QStringList{"correctos", "solo archivo"};
        QTest::newRow("otra fecha") << "ERROR: Existe en otra fecha 15/08/2024" << QStringList{"errores"};
        QTest::newRow("varios") << "ERROR: Existe en PROVEEDORES VARIOS 2110101" << QStringList{"errores"};
    }
    void filtrosVisor()
    {
        QFETCH(QString, mensaje);
        QFETCH(QStringList, vistas);
        // The conditions are written out here as the viewer is expected to use them. The last two
        // compare the whole text, so a single changed word in the message would empty those views.
        const QList<QPair<QString, QString>> filtros{
            {"errores", "MENSAJE LIKE '%ERROR%'"},
            {"correctos", "(MENSAJE LIKE '%CORRECTO%' OR MENSAJE LIKE '%EXISTE%')"},
            {"altas", "MENSAJE LIKE '%ALTA%'"},
            {"solo archivo", "MENSAJE = 'EXISTE EN ARCHIVO NO EN SISTEMA'"},
            {"solo sistema", "MENSAJE = 'EXISTE EN SISTEMA Y NO EN ARCHIVO'"},
        };
        SembrarControl(QStringLiteral("FC|0003|00000001|A|1|112010002|2024-09-02"));
        // No condition is needed, because the row just seeded is the only one in the table.
        Ejecutar(QStringLiteral("UPDATE AUX_MV_CTROL_CPTE SET MENSAJE = '%1'").arg(mensaje));
        for (const auto& [vista, filtro] : filtros) {
            if (vistas.contains(vista))
                QVERIFY2(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 7 AND ") + filtro) == 1,
                         qPrintable(vista));
            // Absence is checked only for the three narrow views. For "errores" and "correctos"
            // only presence is, as a text such as "ERROR: Existe en otra fecha" also matches
            // '%EXISTE%' wherever LIKE ignores case.
            if (vista == QLatin1String("solo archivo") || vista == QLatin1String("solo sistema") || vista == QLatin1String("altas"))
                QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 7 AND ") + filtro),
                         qint64(vistas.contains(vista)));
        }
    }

    // ---- whole runs through the engine ----

    // Compare-only: control rows and "No registrado" lines, nothing booked; the CSV and the
    // workbook of one list give the same control rows.
    void motorSoloComparar()
    {
        // Takes the place of the user for as long as it is in scope and keeps the messages shown,
        // which motorRechazada reads back.
        platform::ScopedScript guion;
        const ResultadoImportacion csv = correr(opciones(3, Fixture(QStringLiteral("arca_emitidos_17.csv")), true));
        QCOMPARE(csv.fin, FinImportacion::Finalizada);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), qint64(0));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")), qint64(0));
        const QStringList filas = controles(csv.NroTransmision);
        // Five vouchers the books lack, and a row for each line refused (two types the table
        // does not hold, a number of nine digits) saying why.
        QCOMPARE(filas.size(), 8);
        QCOMPARE(filas.filter(QStringLiteral("|EXISTE EN ARCHIVO NO EN SISTEMA|")).size(), 5);
        QCOMPARE(filas.filter(QRegularExpression(QStringLiteral("\\|ERROR Linea [0-9]+: "))).size(), 3);
        QCOMPARE(filas.at(0), QStringLiteral("FC|0003|00001234|A|1210|112010002|02/09/2024|EXISTE EN ARCHIVO NO EN SISTEMA|"
                                             "CLIENTE DEMO UNO S.R.L."));
        const QString informe = LeerTexto(csv.ArchivoInforme);
        QCOMPARE(informe.count(QStringLiteral("No registrado ,")), 5);
        // Only the two unknown types use this text; the number of nine digits is reported as a
        // format error.
        QCOMPARE(informe.count(QStringLiteral("Tipo de comprobante AFIP no reconocido (")), 2);

        // The run works on a copy, which leaves the generated workbook as it was for the tests
        // that read it by its own name.
        QFile::copy(libro(QStringLiteral("arca_emitidos_17.xls")), libro(QStringLiteral("copia.xls")));
        const ResultadoImportacion xls = correr(opciones(3, libro(QStringLiteral("copia.xls")), true));
        QCOMPARE(xls.fin, FinImportacion::Finalizada);
        QVERIFY(xls.NroTransmision != csv.NroTransmision);
        // The workbook writes the type cell whole ("09 - Recibo B"): its refusals name it so.
        const QString soloArchivo = QStringLiteral("|EXISTE EN ARCHIVO NO EN SISTEMA|");
        // Only the rows of readable vouchers are compared in full. For the refused ones the count
        // has to do, as their text quotes the type cell.
        QCOMPARE(controles(xls.NroTransmision).filter(soloArchivo), filas.filter(soloArchivo));
        QCOMPARE(controles(xls.NroTransmision).size(), filas.size());
        // The run counts the list's lines, no more.
        QCOMPARE(csv.TotalLineas, qint64(LeerTexto(Fixture(QStringLiteral("arca_emitidos_17.csv"))).count(u'\n')));
    }

    // Create mode books the received list; a second run books nothing and finds every voucher.
    void motorAltaYRepeticion()
    {
        platform::ScopedScript guion;
        const ResultadoImportacion r1 = correr(opciones(2, Fixture(QStringLiteral("arca_recibidos_30.csv")), false));
        QCOMPARE(r1.fin, FinImportacion::Finalizada);
        QCOMPARE(r1.Altas, qint64(4));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM C_MV_CPTE")), qint64(4));
        // The number of ledger lines is remembered, not fixed, so the test does not depend on how
        // many lines an entry takes.
        const qint64 lineas = Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS"));
        QStringList primera = controles(r1.NroTransmision);
        QCOMPARE(primera.size(), 4);
        // In create mode every voucher of the list, credit note and letter C included, is booked
        // by this run and confirmed in the books.
        for (const QString& f : primera)
            QVERIFY2(f.contains(QLatin1String("|CORRECTO - SE DIO DE ALTA EN EL SISTEMA|")), qPrintable(f));

        const ResultadoImportacion r2 = correr(opciones(2, Fixture(QStringLiteral("arca_recibidos_30.csv")), false));
        QCOMPARE(r2.fin, FinImportacion::Finalizada);
        QCOMPARE(r2.Altas, qint64(0));
        // Altas at 0 says what the run counted; the unchanged number of ledger lines shows that it
        // wrote no entry either.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), lineas);
        const QStringList segunda = controles(r2.NroTransmision);
        QCOMPARE(segunda.size(), 4);
        // The vouchers are in the books under the first run's number, so the second run reports
        // them as existing and not as booked by it.
        for (const QString& f : segunda)
            QVERIFY2(f.contains(QLatin1String("|CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA|")), qPrintable(f));
    }

    // A number that holds no digits alone (an apostrophe, the word "null") is no voucher number:
    // each line is refused with its reason, and a second run books nothing of them either.
    void numerosQueSonTexto()
    {
        // The file is written to a folder of its own, so the list is the test's own and the shared
        // fixtures stay unchanged.
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("recibidos.csv"));
        {
            // The inner block closes the file at its end, so its content is on disk before the
            // first run opens it.
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QFile modelo(Fixture(QStringLiteral("arca_recibidos_30.csv")));
            QVERIFY(modelo.open(QIODevice::ReadOnly));
            f.write(modelo.readLine());  // the header
            f.write(modelo.readLine());  // a plain first line
            // Apart from the number, both lines are good: known type, known supplier and amounts
            // that agree (1000 + 210 = 1210, 500 + 105 = 605). The number is left as the only
            // ground for refusal.
            f.write("2025-10-08;1;00002;70'01;70'01;76222222222223;80;30722222229;PROVEEDOR DEMO S.A.;80;30712345671;1;$;;;;;;;;"
                    "210;1000;;;1000;;;;210;1210\r\n"
                    "2025-10-09;1;00002;null;null;76222222222224;80;30722222229;PROVEEDOR DEMO S.A.;80;30712345671;1;$;;;;;;;;"
                    "105;500;;;500;;;;105;605\r\n");
        }
        platform::ScopedScript guion;
        const ResultadoImportacion r1 = correr(opciones(2, ruta, false));
        QCOMPARE(r1.fin, FinImportacion::Finalizada);
        // Bad lines do not stop the run: the good voucher before them is booked and the two are
        // counted as refused.
        QCOMPARE(r1.Altas, qint64(1));
        QCOMPARE(r1.Rechazados, qint64(2));
        // Looks for the number as written, with the apostrophe doubled for SQL, as the word "null"
        // and as a real NULL, so none of these forms may have reached the ledger.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Numero = '70''01' OR Numero = 'null' "
                                       "OR Numero IS NULL")),
                 qint64(0));
        const QString informe = LeerTexto(r1.ArchivoInforme);
        QVERIFY2(informe.contains(QStringLiteral("Linea 3 con formato incorrecto (numero de comprobante no numerico: 70'01)")),
                 qPrintable(informe));
        QVERIFY2(informe.contains(QStringLiteral("Linea 4 con formato incorrecto (numero de comprobante no numerico: null)")),
                 qPrintable(informe));
        const qint64 lineas = Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS"));
        const ResultadoImportacion r2 = correr(opciones(2, ruta, false));
        QCOMPARE(r2.fin, FinImportacion::Finalizada);
        QCOMPARE(r2.Altas, qint64(0));
        // The good voucher is recognised as already booked, while the two refused lines are
        // refused again and not counted as existing.
        QCOMPARE(r2.YaExiste, qint64(1));
        QCOMPARE(r2.Rechazados, qint64(2));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), lineas);
    }

    // The command-line tool books the shipped samples of both lists.
    void herramientaMuestras()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        // The database path is taken before LiberarGDB. From there on this test makes no query of
        // its own and judges the tool by its exit code and its printed totals.
        const QString base = base_->archivo();
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        QVERIFY(!linea.isEmpty());
        const QString muestras = qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/samples/");
        // Both lists go into the same database, issued first, so the second must book its four
        // vouchers with those of the first already there.
        for (const auto& [tipo, archivo] : {std::pair{"3", "arca_emitidos_demo.csv"}, std::pair{"2", "arca_recibidos_demo.csv"}}) {
            const ResultadoHijo r = CorrerImportarArchivo(
                bin,
                {linea, QStringLiteral("--tipo"), QString::fromLatin1(tipo), QStringLiteral("--archivo"),
                 muestras + QString::fromLatin1(archivo), QStringLiteral("--alta")},
                dir_.path());
            QVERIFY(r.termino);
            QVERIFY2(r.codigo == 0, r.salida.constData());
            // The line break belongs to the text searched for: it makes sure that the number of
            // refusals is exactly 0.
            QVERIFY2(r.salida.contains("Altas: 4 Rechazados: 0\n"), r.salida.constData());
        }
    }

    // Hand-written lines of each layout read and booked: each line's account, side and
    // amount and the VAT-book columns, against values computed by hand.
    void asientos_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("columnas");
        // Positions count from 0, while the reasons in the report count columns from 1: cell 29 is
        // "columna 30".
        QTest::addColumn<QVariantMap>("celdas");   // position -> text
        QTest::addColumn<QStringList>("lineas");   // "CUENTA side amount"; empty: refused
        QTest::addColumn<QString>("libro");        // TOTAL IVA IVA2 IVA3 IVA4 ALIC2 ALIC4 PERC Moneda Cotizacion, header's AlicIva
        QTest::addColumn<QString>("informe");
        const QString cli = "112010002", vta = "411010001", ivav = "213010001";
        const QString pro = "211010002", cpr = "511010001", ivac = "113010001";
        // The line number is always 5 because asientos() sets the counter to that before reading.
        const auto mal = [](const QString& m) {
            return QStringLiteral("Linea 5 con formato incorrecto (%1), no se importo\r\n").arg(m);
        };
        // The narrow list gives only the sum of the VAT, so the rate is worked out: 105 over 1000
        // is 10.5%. The amount therefore goes to IVA2 and not to IVA, and the header gets 10.5.
        QTest::newRow("17, VAT 10.5 by its rate")
            << 3 << 17 << QVariantMap{{"11", "1000"}, {"15", "105"}, {"16", "1105"}}
            << QStringList{cli + " D 1105", vta + " H 1000", ivav + " H 105"} << "1105 0 105 0 0 10.5 0 0 1 1 10.5" << "";
        QTest::newRow("17, VAT 21")
            << 3 << 17 << QVariantMap{{"11", "1000"}, {"15", "210"}, {"16", "1210"}}
            << QStringList{cli + " D 1210", vta + " H 1000", ivav + " H 210"} << "1210 210 0 0 0 0 0 0 1 1 21" << "";
        // 157.5 over 1000 is 15.75%, which is no rate. It would fit 500 at 21% plus 500 at 10.5%,
        // but this list can't tell, so the line is refused and the message points to the list that
        // can.
        QTest::newRow("17, VAT of no single rate")
            << 3 << 17 << QVariantMap{{"11", "1000"}, {"15", "157.5"}, {"16", "1157.5"}} << QStringList{} << ""
            << mal("IVA 157.5 sobre neto 1000 no es de una alicuota; descargue la lista de 28 columnas, que separa las alicuotas");
        // Cell 20 is the VAT at 27% and goes to IVA3. ALIC2 still reads 10.5 with no amount beside
        // it, as this layout fills in the rates regardless.
        QTest::newRow("28, VAT 27")
            << 3 << 28 << QVariantMap{{"20", "27"}, {"22", "100"}, {"27", "127"}}
            << QStringList{cli + " D 127", vta + " H 100", ivav + " H 27"} << "127 0 0 27 0 10.5 0 0 1 1 27" << "";
        // At 1475.006 the total is 121 x 1475.006 = 178475.726, booked as 178475.73; the net is
        // 147500.6 and the VAT 30975.126, booked as 30975.13. Both sides balance after rounding.
        // Currency and rate are stored as 1 and 1, since the amounts are already pesos.
        QTest::newRow("28, dollars at their rate")
            << 3 << 28 << QVariantMap{{"9", "1475,006"}, {"10", "USD"}, {"18", "21"}, {"22", "100"}, {"27", "121"}}
            << QStringList{cli + " D 178475.73", vta + " H 147500.6", ivav + " H 30975.13"}
            << "178475.73 30975.13 0 0 0 10.5 0 0 1 1 21" << "";
        // A rate of 0 would turn every amount into 0, so the line is refused.
        QTest::newRow("28, dollars at rate 0")
            << 3 << 28 << QVariantMap{{"9", "0"}, {"10", "USD"}, {"18", "21"}, {"22", "100"}, {"27", "121"}} << QStringList{}
            << "" << mal("tipo de cambio 0");
        // An empty rate is not taken as 1, which would book dollars as pesos. The reason quotes
        // the cell, so it ends right after the words. "DOL" counts as a foreign currency as "USD"
        // does.
        QTest::newRow("28, dollars without a rate")
            << 3 << 28 << QVariantMap{{"9", ""}, {"10", "DOL"}, {"18", "21"}, {"22", "100"}, {"27", "121"}} << QStringList{}
            << "" << mal("tipo de cambio ");
        // The 27 is VAT and nothing is left over, 127 - 100 - 27 = 0, so the perception column
        // must be 0.
        QTest::newRow("30, VAT 27 is no perception")
            << 2 << 30 << QVariantMap{{"22", "27"}, {"24", "100"}, {"29", "127"}}
            << QStringList{pro + " H 127", cpr + " D 100", ivac + " D 27"} << "127 0 0 27 0 10.5 0 0 1 1 27" << "";
        // The whole total goes to the purchase account, with no VAT line, and the header's rate is
        // 0.
        QTest::newRow("30, letter C declares no VAT nor perception")
            << 2 << 30 << QVariantMap{{"1", "11"}, {"29", "500"}} << QStringList{pro + " H 500", cpr + " D 500"}
            << "500 0 0 0 0 0 0 0 1 1 0" << "";
        // VAT at 5% goes to IVA4 with its rate in ALIC4. This pair holds one amount and one rate,
        // which is why the next case, with 2.5% and 5% together, is refused.
        QTest::newRow("30, VAT 5 and its net")
            << 2 << 30 << QVariantMap{{"16", "5"}, {"17", "100"}, {"24", "100"}, {"29", "105"}}
            << QStringList{pro + " H 105", cpr + " D 100", ivac + " D 5"} << "105 0 0 0 5 10.5 5 0 1 1 5" << "";
        QTest::newRow("30, VAT 2.5 and 5 together")
            << 2 << 30 << QVariantMap{{"14", "2.5"}, {"15", "100"}, {"16", "5"}, {"17", "100"}, {"24", "200"}, {"29", "207.5"}}
            << QStringList{} << "" << mal("IVA 2,5% e IVA 5% en un mismo comprobante");
        // Cell 27 holds the other taxes: 10000 + 2100 + 300 = 12400. They are booked as a line of
        // their own and fill PERC. That line shows the VAT account only because the test gives all
        // three tax accounts the same value.
        QTest::newRow("30, other taxes")
            << 2 << 30 << QVariantMap{{"20", "2100"}, {"24", "10000"}, {"27", "300"}, {"29", "12400"}}
            << QStringList{pro + " H 12400", cpr + " D 10000", ivac + " D 2100", ivac + " D 300"}
            << "12400 2100 0 0 0 10.5 0 300 1 1 21" << "";
        // Twenty digits are beyond what an amount can hold. The line is refused with the cell as
        // written, not booked with a cut or overflowed figure.
        QTest::newRow("30, total too large for an amount")
            << 2 << 30 << QVariantMap{{"20", "21"}, {"24", "100"}, {"29", "99999999999999999999"}} << QStringList{} << ""
            << mal("importe de la columna 30: 99999999999999999999");
    }
    void asientos()
    {
        QFETCH(int, tipo);
        QFETCH(int, columnas);
        QFETCH(QVariantMap, celdas);
        QFETCH(QStringList, lineas);
        QFETCH(QString, libro);
        QFETCH(QString, informe);
        platform::ScopedScript guion;
        MotorImportacion& m = motor(tipo);
        EstadoImportacion& e = m.Estado();
        e.CTA_COMPRA = tipo == 3 ? QStringLiteral("411010001") : QStringLiteral("511010001");
        // VAT and both perception accounts are one and the same here, so the ledger lines tell
        // them apart by amount and not by account.
        e.CTA_IVA = e.CTA_PERCIVA = e.CTA_PERCIIBB = tipo == 3 ? QStringLiteral("213010001") : QStringLiteral("113010001");
        QStringList f(columnas, QString());
        // Starts from empty cells and fills what a plain voucher needs: a date, type 1, branch 3,
        // number 77 and a known customer or supplier.
        f[0] = QStringLiteral("15/10/2024");
        f[1] = QStringLiteral("1");
        f[2] = QStringLiteral("00003");
        f[3] = f[4] = QStringLiteral("77");
        f[5] = QStringLiteral("74123456789012");
        f[6] = QStringLiteral("80");
        f[7] = tipo == 3 ? QStringLiteral("30711111118") : QStringLiteral("30722222229");
        f[8] = QStringLiteral("RAZON");
        // Rate and currency stand next to each other, at 11 and 12 in the received list and at 9
        // and 10 in the issued ones.
        const int cambio = columnas == 30 ? 11 : 9;
        f[cambio] = QStringLiteral("1");
        f[cambio + 1] = QStringLiteral("$");
        // Applied last, so a case can replace the defaults too, such as the type with "11" or the
        // rate with "0".
        for (auto it = celdas.cbegin(); it != celdas.cend(); ++it)
            f[it.key().toInt()] = it->toString();
        e.Linea = 5;
        LectorArca lector(tipo == 3);
        const bool r = m.LeerLinea(lector, f.join(QLatin1Char('\t')));
        // Compared before any booking, so the text holds only what reading the line produced.
        QCOMPARE(LeerTexto(this->informe()), informe);
        if (lineas.isEmpty()) {
            // Refused lines end here. Going on would build an entry from a record that was not
            // accepted.
            QVERIFY(!r);
            // Its control row says why.
            QCOMPARE(FilasTexto(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE")).value(0).left(14),
                     QStringLiteral("ERROR Linea 5:"));
            return;
        }
        QVERIFY(r);
        // The order matters: LeerLinea fills the record, ArmarAsiento builds the entry's lines
        // from it, and GrabarComprobante writes them and counts the voucher in Altas.
        m.ArmarAsiento();
        m.GrabarComprobante();
        QCOMPARE(m.Estado().Altas, 1);
        QCOMPARE(LineasDelLibroDiario(), lineas);
        // The VAT-book columns are read from the first line of the entry, the one with Secuencia
        // 1, which must be found exactly once.
        const QStringList cab = FilasConImportes(
            QStringLiteral("SELECT LIVA_TOTAL, LIVA_ImpIVA, LIVA_ImpIVA2, LIVA_ImpIVA3, LIVA_ImpIVA4, LIVA_ALICIVA2, "
                           "LIVA_ALICIVA4, LIVA_RET_PERC, Moneda, Cotizacion FROM MV_ASIENTOS WHERE Secuencia = 1"));
        QCOMPARE(cab.size(), 1);
        const QString alic = FilasConImportes(QStringLiteral("SELECT AlicIva FROM %1")
                                                  .arg(tipo == 3 ? QStringLiteral("V_MV_CPTE") : QStringLiteral("C_MV_CPTE")))
                                 .value(0);
        // The ten columns come back joined by "|" and are turned into blanks, with the header's
        // rate added as an eleventh value, to match the form of the expected text. The header
        // table differs for sales and purchases.
        QCOMPARE(QString(cab.first()).replace(QLatin1Char('|'), QLatin1Char(' ')) + QLatin1Char(' ') + alic, libro);
    }

    // A list of no layout of this reader is refused before anything is written: one of
    // another time or kind, and one whose columns moved (a column inserted, removed or
    // renamed, as CSV and as the workbook), its message naming the first column that differs.
    void motorRechazada_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("motivo");  // what the message says after its first sentence
        // The first title that differs is named with its number from 1, its sheet letter, the
        // title found and the one expected. Later differences are not listed.
        QTest::newRow("emitidos de 16 columnas") << Fixture("arca_emitidos_16.csv") << 3
                                                 << "la columna 15 (O) se titula \"IVA\" y se esperaba \"Otros Tributos\"";
        QTest::newRow("recibidos de 17 columnas") << Fixture("arca_recibidos_17.csv") << 2
                                                  << "la columna 12 (L) se titula \"Imp. Neto Gravado\" y se esperaba "
                                                     "\"Tipo Cambio\"";
        QTest::newRow("recibidos como emitidos") << Fixture("arca_recibidos_30.csv") << 3
                                                 << "la columna 7 (G) se titula \"Tipo Doc. Emisor\" y se esperaba \"Tipo "
                                                    "Doc. Receptor\"";
        QTest::newRow("emitidos como recibidos") << Fixture("arca_emitidos_28.csv") << 2
                                                 << "la columna 7 (G) se titula \"Tipo Doc. Receptor\" y se esperaba "
                                                    "\"Tipo Doc. Emisor\"";
        // The CSV and the workbook must give the same message, so the extra row above the
        // workbook's titles must not count as the title row.
        for (const QString& ext : {QStringLiteral("csv"), QStringLiteral("xls")}) {
            const auto fila = [&](const char* nombre, int tipo, const char* motivo) {
                QTest::addRow("%s %s", nombre, qPrintable(ext))
                    << libro(QString::fromLatin1(nombre) + u'.' + ext) << tipo << QString::fromUtf8(motivo);
            };
            // Inserted at position 12, hence column 13 (M): all titles before it still agree.
            fila("emitidos_insertada", 3, "la columna 13 (M) se titula \"Nueva\" y se esperaba \"IVA 2,5%\"");
            // With the cell at position 20 gone, the title that followed it now stands in column
            // 21, so the message shows the neighbour's title where the lost one was expected.
            fila("emitidos_quitada", 3,
                 "la columna 21 (U) se titula \"Imp. Neto Gravado IVA 27%\" y se esperaba \"IVA 27%\"");
            fila("emitidos_renombrada", 3, "la columna 28 (AB) se titula \"Otro titulo\" y se esperaba \"Imp. Total\"");
            fila("recibidos_insertada", 2, "la columna 6 (F) se titula \"Nueva\" y se esperaba \"Cód. Autorización\"");
            // The last column was removed, so the 29 titles left all agree. The message has to say
            // that a column is missing, since there is no title to quote.
            fila("recibidos_quitada", 2, "falta la columna 30 (AD) \"Imp. Total\"");
            fila("recibidos_renombrada", 2,
                 "la columna 25 (Y) se titula \"Otro titulo\" y se esperaba \"Imp. Neto Gravado Total\"");
        }
    }
    void motorRechazada()
    {
        QFETCH(QString, archivo);
        QFETCH(int, tipo);
        QFETCH(QString, motivo);
        platform::ScopedScript guion;
        // Run in create mode, where a list let through would write vouchers. The zero counts below
        // would prove less in a compare-only run.
        const ResultadoImportacion r = correr(opciones(tipo, archivo, false));
        QCOMPARE(r.fin, FinImportacion::RechazadaEnControl);
        QCOMPARE(r.mensaje, QStringLiteral("El archivo seleccionado no tiene el formato correcto: ") + motivo + u'.');
        // Not even the run itself is recorded, so the format check has to come before a run number
        // is taken and before any control row.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES")), qint64(0));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE")), qint64(0));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), qint64(0));
        // Either no report was started or it is empty; a refused list leaves no line in it.
        QVERIFY(r.ArchivoInforme.isEmpty() || LeerTexto(r.ArchivoInforme).isEmpty());
        // The refusal must also reach the user as a message, not only the caller through the
        // result.
        const auto cajas = guion->ofKind(QStringLiteral("message"));
        QVERIFY(!cajas.isEmpty());
    }

};

// Runs with a core application and no GUI. The include that follows is needed because the class
// with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstArca)
#include "tst_arca.moc"

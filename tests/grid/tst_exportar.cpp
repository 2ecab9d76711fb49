// Workbook exports read back through tests/support/leer_xlsx.py: numbers as numbers, dates
// as dates, titles, banding and totals; the empty result, the cancel, a failed write;
// the flex-grid export; the paged grid's Excel key on the run rows.
#include "data/DB_Dll.h"
#include "grid/ModExportarExcel.h"
#include "grid/QzDbGrid.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "wizard/FrmControl.h"

#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QScrollBar>
#include <QSqlDriver>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace grid;

namespace {

// Runs the reader script and parses the JSON it prints. A non-zero exit only logs the script's
// error output; the result is then whatever the output parses to, an empty object when it is no
// JSON, and the caller's comparisons fail on it.
QJsonObject Leer(const QString& archivo)
{
    QProcess p;
    // The script is found through KT_SOURCE_DIR, so that variable must name the root of the source
    // tree when the test runs.
    p.start(QStringLiteral("/usr/bin/python3"),
            {qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/tests/support/leer_xlsx.py"), archivo});
    p.waitForFinished(30000);
    const QByteArray salida = p.readAllStandardOutput();
    if (p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return QJsonDocument::fromJson(salida).object();
}

// A key that is not there gives an empty object at each step, so isEmpty() on the result means
// that the reader reported no such cell. That differs from a blank cell with a format, which comes
// back with kind "blank".
QJsonObject Celda(const QJsonObject& libro, const QString& ref)
{
    return libro.value(QStringLiteral("cells")).toObject().value(ref).toObject();
}

// What the connection does when the link drops while a statement runs.
[[noreturn]] void PerderEnlace()
{
    const QString texto = QStringLiteral("[DBNETLIB][ConnectionRead (recv()).]General network error.");
    // The error goes into the connection's Errors list and is also thrown, with the same number
    // and text in both, so code that looks at either one sees the lost link.
    gDB().gCnn->Errors.Add({ErrAdo::Unspecified, texto, QStringLiteral("08S01"), Nativo::LinkLost, QStringLiteral("Doble")});
    throw KtError(ErrAdo::Unspecified, texto, QStringLiteral("Doble"));
}

double Serie(const QDate& d, const QTime& t = QTime(0, 0))
{
    // The day count starts at 30 December 1899 and the time is a fraction of a day. 5 January 2024
    // gives 45296, and at 10:30:15 it is 45296 + 37815 / 86400, about 45296.43767.
    return double(QDate(1899, 12, 30).daysTo(d)) + t.msecsSinceStartOfDay() / 86400000.0;
}

// Five columns (the third hidden), header and three rows.
void LlenarGrilla(MsFlexGrid& g)
{
    g.setCols(5);
    g.setRows(4);
    // The values are chosen by how they must convert: comma decimals, a negative, an empty amount,
    // dates with two-digit and one-digit day and month, a text in the date column, padded text, a
    // lone zero and a date outside the date column.
    const QList<QStringList> filas{{"Nro", "Importe", "Oculta", "Fecha", "Texto"},
                                   {"1", "1234,5", "x", "05/01/2024", " abc "},
                                   {"2", "-12,5", "y", "5/1/2024", "0"},
                                   {"3", "", "z", "s/f", "5/1/2024"}};
    for (int f = 0; f < filas.size(); ++f)
        for (int c = 0; c < 5; ++c)
            g.setTextMatrix(f, c, filas[f][c]);
    // Width 0 is what hides the third column. The four left take sheet columns A to D, so Fecha
    // lands in C and Texto in D.
    const int anchos[] = {600, 1800, 0, 1200, 900};
    for (int c = 0; c < 5; ++c)
        g.setColWidth(c, anchos[c]);
}

// That grid on a view of its own, under a parent widget the test may show.
struct GrillaLlena {
    // The order of these members matters: the model and the view are children of dueno, and g is
    // built from all three. On destruction g goes first, then dueno deletes the view and the
    // model, so neither may be deleted by hand.
    QWidget dueno;
    QStandardItemModel* modelo = new QStandardItemModel(&dueno);
    QTableView* vista = new QTableView(&dueno);
    MsFlexGrid g{vista, modelo, &dueno};

    GrillaLlena()
    {
        vista->setModel(modelo);
        LlenarGrilla(g);
    }
};

// ID and the alias "id" differ only in case, which lets a test tell an exact match of the name
// from one that ignores case. FhUltimoCosto holds a time of day in the first record, yet is
// expected to show as a plain date.
const QString kConsulta = QStringLiteral(
    "SELECT ID, CANTIDAD, IMPORTE, CODIGO, FECHA, FECHAHORA, FhUltimoCosto, LOTE AS id, NOTA FROM T_EXPORTAR ORDER BY ID");

}  // namespace

// QtTest runs the private slots as tests in the order they are declared, and a slot ending in
// _data feeds rows to its namesake. Several tests count on the two records of T_EXPORTAR staying
// as inserted, so a test that needs other data adds its own table, or rows under a run number no
// other test uses.
class TstExportar : public PruebaSobreBaseDemo {
    Q_OBJECT
protected:
    void prepararBase() override
    {
        // The number formats expected in consulta() go with these declared types: INTEGER with
        // General, DECIMAL with two decimals, VARCHAR with text, and DATETIME with a date or a
        // date and time.
        Ejecutar(QStringLiteral("CREATE TABLE T_EXPORTAR (ID INTEGER, CANTIDAD INTEGER, IMPORTE DECIMAL(18,2), "
                                "CODIGO VARCHAR(10), FECHA DATETIME, FECHAHORA DATETIME, FhUltimoCosto DATETIME, "
                                "LOTE INTEGER, NOTA VARCHAR(20))"));
        // '0012' would lose its zeros if it were written as a number. FECHA is at midnight and
        // FECHAHORA is not, which gives the two date formats.
        Ejecutar(QStringLiteral("INSERT INTO T_EXPORTAR VALUES (1, 5, 1234.5, '0012', '2024-01-05 00:00:00', "
                                "'2024-01-05 10:30:15', '2024-02-03 08:00:00', 3, 'hola')"));
        // This record holds the edge values: a zero, a negative, Nulls from CODIGO to
        // FhUltimoCosto, and a text with spaces on both sides.
        Ejecutar(QStringLiteral("INSERT INTO T_EXPORTAR VALUES (2, 0, -12.5, NULL, NULL, NULL, NULL, 7, '  texto  ')"));
    }

    // Workbooks without a chosen file go to the documents folder: a home of the test's own.
    QTemporaryDir casa_;

private slots:
    void initTestCase()
    {
        QVERIFY(casa_.isValid());
        qputenv("HOME", casa_.path().toUtf8());
        // Qt looks for the documents folder in user-dirs.dirs under this directory. Left at the
        // user's own setting, that file could send the workbooks outside casa_.
        qputenv("XDG_CONFIG_HOME", casa_.filePath(QStringLiteral(".config")).toUtf8());
    }

    // The Excel key asks where the workbook goes, proposing a new name in the documents
    // folder (the home folder when there is none); cancelled, nothing is written.
    void teclaExcelPreguntaDonde()
    {
        // Three rows of run 4, the run that Cargar("4") loads below, so that the grid has
        // something to export.
        for (int i = 0; i < 3; ++i)
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, TRANSMISION, MENSAJE) VALUES "
                                    "('FC', '%1', 10, 4, 'ERROR')")
                         .arg(i));
        FrmControl f;
        f.Cargar(QStringLiteral("4"));
        // While it is in scope the script stands in for the user: answers pushed are given in
        // order to whatever asks, and what would have been shown is recorded by kind for ofKind()
        // to return.
        platform::ScopedScript guion;
        guion->push(QString());  // cancelled
        f.QzDbGrid1->Toolbar1_ButtonClick(QStringLiteral("Excel"));
        const auto dialogos = guion->ofKind(QStringLiteral("file"));
        QCOMPARE(dialogos.size(), 1);
        QCOMPARE(dialogos[0].title, QStringLiteral("Exportar a Excel"));
        QVERIFY(guion->ofKind(QStringLiteral("open")).isEmpty());
        // The listing does not go into subfolders; it shows that the home folder itself, the one
        // proposed when there is no Documents, got no workbook.
        QCOMPARE(QDir(casa_.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files), QStringList());

        // The name is given without an extension, so the checks below also show that ".xlsx" is
        // added both to the file written and to the path opened.
        const QString elegido = casa_.filePath(QStringLiteral("control"));
        // Drops what the cancelled round recorded, so the counts below belong to the second key
        // press alone.
        guion->clear();
        guion->push(elegido);
        f.QzDbGrid1->Toolbar1_ButtonClick(QStringLiteral("Excel"));
        const auto abiertos = guion->ofKind(QStringLiteral("open"));
        QCOMPARE(abiertos.size(), 1);
        QCOMPARE(abiertos[0].text, elegido + QStringLiteral(".xlsx"));
        QVERIFY(QFileInfo::exists(elegido + QStringLiteral(".xlsx")));
    }

    // Without a chosen file the workbook is kept in the documents folder under a new name
    // that sorts by time; never in the temporary folder, which is emptied at boot.
    void sinArchivoElegidoVaADocumentos_data()
    {
        QTest::addColumn<bool>("conDocumentos");
        QTest::newRow("~/Documents") << true;
        QTest::newRow("no ~/Documents: the home folder") << false;
    }
    void sinArchivoElegidoVaADocumentos()
    {
        QFETCH(bool, conDocumentos);
        const QString documentos = casa_.filePath(QStringLiteral("Documents"));
        // The two rows share casa_, so the second has to undo the folder the first one made.
        // Removing a folder that is not there also counts as success, which lets either row run by
        // itself.
        if (conDocumentos)
            QVERIFY(QDir().mkpath(documentos));
        else
            QVERIFY(QDir(documentos).removeRecursively());
        platform::ScopedScript guion;
        GrillaLlena grilla;
        const QString ruta = ExportaExcelHFlexGrid(grilla.g, true, "Movimientos", "Enero");
        QVERIFY(!ruta.isEmpty());
        QCOMPARE(QFileInfo(ruta).absolutePath(), conDocumentos ? documentos : casa_.path());
        // A doubled slash would come from joining the name to a folder path that already ends in
        // one.
        QVERIFY2(!ruta.contains(QStringLiteral("//")), qPrintable(ruta));
        // The name is eight digits, six digits and an optional counter, as in
        // Exportacion_20240105_103015_2.xlsx. The fixed widths are what make the names sort by
        // time.
        QVERIFY(QRegularExpression(QStringLiteral("^Exportacion_\\d{8}_\\d{6}(_\\d+)?\\.xlsx$"))
                    .match(QFileInfo(ruta).fileName())
                    .hasMatch());
        // The workbook is removed so that later tests that look into the home folder do not find
        // it.
        QFile::remove(ruta);
    }

    // No program opens the workbook: the user is told where it was written.
    void sinProgramaQueLoAbra()
    {
        // Answers as a desktop with no program for the file would: the request is recorded under
        // the same kind as the scripted one, and the false return sends the export down the path
        // that tells the user.
        struct SinPrograma : platform::ScriptedInteraction {
            bool openDocument(const QString& ruta) override
            {
                shown.append({QStringLiteral("open"), QString(), ruta, 0, false});
                return false;
            }
        };
        auto previa = platform::currentUserInteraction();
        auto guion = std::make_shared<SinPrograma>();
        platform::setUserInteraction(guion);
        GrillaLlena grilla;
        const QString ruta = ExportaExcelHFlexGrid(grilla.g, false, "Movimientos", "Enero");
        // The earlier interaction is put back before the checks, because a failing QVERIFY returns
        // from the test at once and would leave this one installed for the tests that follow.
        platform::setUserInteraction(previa);
        // Failing to open is not failing to export: the workbook must still be on disk, and its
        // path is still returned.
        QVERIFY(QFile::exists(ruta));
        const auto avisos = guion->ofKind(QStringLiteral("message"));
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos.first().text.endsWith(ruta), qPrintable(avisos.first().text));
        QCOMPARE(avisos.first().title, QStringLiteral("Aviso al Usuario"));
        QFile::remove(ruta);
    }

    void letraColumna_data()
    {
        // The indexes are zero-based and sit at the edges: 25 to 26 is the step from one letter to
        // two, 51 is the last index with a name, and 52 gives an empty string rather than an
        // error.
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("letras");
        QTest::newRow("0") << 0 << "A";
        QTest::newRow("25") << 25 << "Z";
        QTest::newRow("26") << 26 << "AA";
        QTest::newRow("51") << 51 << "AZ";
        QTest::newRow("52") << 52 << "";
    }
    void letraColumna()
    {
        QFETCH(int, indice);
        QFETCH(QString, letras);
        // The index is narrowed to 16 bits for the call, so a new row here has to fit in that
        // range.
        QCOMPARE(LetraColumnaExcel(qint16(indice)), letras);
    }
    void letraColumnaNegativaYNombreGeneral()
    {
        try {
            LetraColumnaExcel(-1);
            // Reached only when the call above does not throw. QFAIL records the failure and
            // returns, so the general names below are then not checked.
            QFAIL("no error");
        } catch (const KtError& e) {
            QCOMPARE(e.number, 9);
        }
        // The general function has no limit at two letters. The 676 two-letter names cover 26 to
        // 701: 52 - 26 = 26, which is 1 * 26 + 0, hence "BA"; 701 is the last of them and 702
        // starts the three-letter names.
        QCOMPARE(NombreColumnaExcel(52), QStringLiteral("BA"));
        QCOMPARE(NombreColumnaExcel(701), QStringLiteral("ZZ"));
        QCOMPARE(NombreColumnaExcel(702), QStringLiteral("AAA"));
    }

    void consulta_data()
    {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("subtitulo");
        // The header row is 1 plus the number of titles. Rows 1, 2 and 3 also change which of the
        // two records falls on an odd sheet row, so the banding is checked both ways.
        QTest::addColumn<int>("filaEncabezado");
        QTest::newRow("sin títulos") << "" << "" << 1;
        QTest::newRow("un título") << "Ventas" << "" << 2;
        QTest::newRow("dos títulos") << "Ventas" << "Enero" << 3;
    }
    void consulta()
    {
        QFETCH(QString, titulo);
        QFETCH(QString, subtitulo);
        QFETCH(int, filaEncabezado);
        platform::ScopedScript guion;
        QTemporaryDir dir;
        const QString nombre = dir.filePath(QStringLiteral("salida"));
        QString sql = kConsulta;
        // The name has no extension and must come back with ".xlsx". With the preview argument
        // false the workbook is written but not opened.
        const QString ruta = ExportarExcelPorRS(sql, false, titulo, subtitulo, nombre, nullptr, 0,
                                                QStringLiteral("CANTIDAD,IMPORTE, NOTA"));
        QCOMPARE(ruta, nombre + QStringLiteral(".xlsx"));
        // FilaEncabezado is a global of the export module that holds the header row of the last
        // export, as a double. It must be read before another export runs.
        QCOMPARE(FilaEncabezado, double(filaEncabezado));
        QVERIFY(guion->ofKind(QStringLiteral("open")).isEmpty());
        const QJsonObject l = Leer(ruta);
        QCOMPARE(l.value(QStringLiteral("sheets")).toInt(), 2);
        auto c = [&](const QString& col, int fila) { return Celda(l, col + QString::number(fila)); };
        const int h = filaEncabezado;
        if (!titulo.isEmpty()) {
            QCOMPARE(c("B", 1).value("value").toString(), titulo);
            QCOMPARE(c("B", 1).value("color").toString(), QStringLiteral("FF0000"));
            QCOMPARE(c("B", 1).value("size").toDouble(), 16.0);
            QVERIFY(c("B", 1).value("bold").toBool());
            // The server's day and month go in the title row at the last exported column. Eight
            // fields are written here, so that is H.
            QCOMPARE(c("H", 1).value("value").toString(), FechaServidor().toString(QStringLiteral("dd/MM")));
        }
        if (!subtitulo.isEmpty())
            QCOMPARE(c("A", 2).value("value").toString(), subtitulo);
        // Header: every field but "ID"; "id" stays.
        const QStringList cab{"CANTIDAD", "IMPORTE", "CODIGO", "FECHA", "FECHAHORA", "FhUltimoCosto", "id", "NOTA"};
        for (int i = 0; i < cab.size(); ++i) {
            // 'A' + i names a column only up to Z, which is enough for the eight fields of this
            // query.
            const QJsonObject e = c(QString(QChar('A' + i)), h);
            QCOMPARE(e.value("value").toString(), cab[i]);
            QCOMPARE(e.value("fill").toString(), QStringLiteral("0000FF"));
            QCOMPARE(e.value("color").toString(), QStringLiteral("FFFFFF"));
            QVERIFY(e.value("bold").toBool());
        }
        // Nothing may stand in a ninth column: the query has nine fields, and leaving out "ID"
        // must shift the others to the left rather than leave a gap.
        QVERIFY(c("I", h).isEmpty());
        // First record.
        const int r1 = h + 1, r2 = h + 2;
        // A failed QCOMPARE inside a lambda returns only from the lambda. The test is marked as
        // failed but goes on with the next cell.
        auto numero = [&](const QString& col, int fila, double v, const QString& formato) {
            const QJsonObject e = c(col, fila);
            QCOMPARE(e.value("kind").toString(), QStringLiteral("number"));
            // The tolerance is in days for the date cells: 1e-6 is under a tenth of a second,
            // while one second is about 1.2e-5, so a time wrong by a second is caught.
            QVERIFY2(qAbs(e.value("value").toDouble() - v) < 1e-6, qPrintable(col + QString::number(fila)));
            QCOMPARE(e.value("format").toString(), formato);
        };
        numero("A", r1, 5, "General");
        numero("B", r1, 1234.5, "#,##0.00");
        QCOMPARE(c("C", r1).value("kind").toString(), QStringLiteral("text"));
        QCOMPARE(c("C", r1).value("value").toString(), QStringLiteral("0012"));
        // The text format belongs to the cell as well as the text kind; with it the zeros in front
        // survive when the cell is edited in the spreadsheet.
        QCOMPARE(c("C", r1).value("format").toString(), QStringLiteral("@"));
        numero("D", r1, Serie(QDate(2024, 1, 5)), "dd/mm/yyyy");
        numero("E", r1, Serie(QDate(2024, 1, 5), QTime(10, 30, 15)), "dd/mm/yyyy hh:mm:ss");
        // The record has 08:00 in this field, but the expected value is the whole number 45325:
        // the time is dropped from the value, not just hidden by the format.
        numero("F", r1, Serie(QDate(2024, 2, 3)), "dd/mm/yyyy");
        // This is LOTE under its alias "id", which shows that only the exact name "ID" is left out
        // here.
        numero("G", r1, 3, "General");
        QCOMPARE(c("H", r1).value("value").toString(), QStringLiteral("hola"));
        // Second record: zero and a negative are numbers; Null a blank with its format.
        numero("A", r2, 0, "General");
        numero("B", r2, -12.5, "#,##0.00");
        QCOMPARE(c("C", r2).value("kind").toString(), QStringLiteral("blank"));
        QCOMPARE(c("C", r2).value("format").toString(), QStringLiteral("@"));
        // The stored text has two spaces on each side; it is written trimmed.
        QCOMPARE(c("H", r2).value("value").toString(), QStringLiteral("texto"));
        // Banding: grey on odd sheet rows.
        for (int fila : {r1, r2})
            QCOMPARE(c("A", fila).value("fill").toString(), fila % 2 ? QStringLiteral("C0C0C0") : QString());
        // Totals below the records, starting below the header, with their results.
        const QJsonObject ta = c("A", r2 + 1), tb = c("B", r2 + 1);
        // With two titles the header is in row 3 and the records in 4 and 5, so the formula reads
        // SUM(A4:A5) and stands in row 6.
        QCOMPARE(ta.value("formula").toString(), QStringLiteral("SUM(A%1:A%2)").arg(r1).arg(r2));
        QCOMPARE(ta.value("value").toDouble(), 5.0);
        QCOMPARE(tb.value("formula").toString(), QStringLiteral("SUM(B%1:B%2)").arg(r1).arg(r2));
        // 1234.5 - 12.5 = 1222. The result is stored beside the formula, so a reader that does not
        // calculate still finds a value.
        QCOMPARE(tb.value("value").toDouble(), 1222.0);
        QVERIFY(tb.value("bold").toBool());
        // Each total in its column's number format.
        QCOMPARE(ta.value("format").toString(), QStringLiteral("General"));
        QCOMPARE(tb.value("format").toString(), QStringLiteral("#,##0.00"));
        QVERIFY(c("H", r2 + 1).isEmpty());  // " NOTA" names no field
        // A date was written: the columns were fitted (widths within the cap).
        const QJsonObject anchos = l.value(QStringLiteral("widths")).toObject();
        // A date with its time, "dd/mm/yyyy hh:mm:ss", takes 19 characters; a narrower column
        // would not show it. 255 is the widest column Excel accepts.
        QVERIFY(anchos.value("E").toDouble() >= 19);
        QVERIFY(anchos.value("A").toDouble() <= 255);
    }

    // The link drops while the rows are read: the data access reconnects and reads the
    // statement again. Before the first row the read goes on from that second reading;
    // once rows were handed over none is handed again, and the read ends with the error.
    void reconexionEnMedioDeLaLectura_data()
    {
        QTest::addColumn<int>("cae");  // 0: with the fields, n: while row n is handed over
        QTest::addColumn<QList<int>>("entregadas");
        QTest::addColumn<bool>("error");
        // The drop during the fields leaves the caller with both rows and no error. From the first
        // row on, the rows handed over stop at the one in which the link fell.
        QTest::newRow("antes de la primera fila") << 0 << QList<int>{1, 2} << false;
        QTest::newRow("en la primera fila") << 1 << QList<int>{1} << true;
        QTest::newRow("en la segunda fila") << 2 << QList<int>{1, 2} << true;
        // -1 can match neither the fields, which compare with 0, nor a row count, which starts at
        // 1, so this row is the plain reading the others are measured against.
        QTest::newRow("sin caer") << -1 << QList<int>{1, 2} << false;
    }
    void reconexionEnMedioDeLaLectura()
    {
        QFETCH(int, cae);
        QFETCH(QList<int>, entregadas);
        QFETCH(bool, error);
        platform::ScopedScript guion;
        ConexionDoble& doble = PonerConexionDoble(gDB());
        // Taken after the double is in place, so that a higher count later can only mean that the
        // connection was opened again.
        const int aperturas = doble.aperturas;
        // Lets the link drop once only. Without it the second reading would drop at the same point
        // as the first.
        bool caida = false;
        QList<int> ids;
        int campos = 0;
        Conexion::LectorFilas lector;
        lector.campos = [&](const QStringList& n, const QList<int>&, const QList<int>&) {
            // Counted before the drop. The total of 1 checked below therefore means that the
            // fields are not announced again by the second reading, even when the first one fell
            // in this very callback.
            ++campos;
            QCOMPARE(n.first(), QStringLiteral("ID"));
            if (cae == 0 && !caida) {
                caida = true;
                PerderEnlace();
            }
        };
        lector.fila = [&](const QVariantList& f) {
            // The row is added before the comparison, so ids.size() is the number, from 1, of the
            // row being handed over, and the row in which the link falls counts as delivered.
            ids << f.value(0).toInt();
            if (cae == ids.size() && !caida) {
                caida = true;
                PerderEnlace();
            }
            return true;
        };
        QString sql = QStringLiteral("SELECT ID, NOTA FROM T_EXPORTAR WHERE ID > ? ORDER BY ID");
        // Errors left from before would make the count checked below meaningless.
        gDB().gCnn->Errors.Clear();
        // The parameter 0 lets both records through, since their IDs are 1 and 2. It is passed
        // apart from the text, so the second reading needs it again.
        gDB().RecorrerFilas(sql, {0}, lector);
        QCOMPARE(ids, entregadas);
        QCOMPARE(campos, 1);
        // The connection is opened again exactly in the rows where the link drops.
        QCOMPARE(doble.aperturas > aperturas, cae >= 0);
        // When the drop came before the first row the list must end empty, although PerderEnlace()
        // added an entry: a recovered reading leaves no error and shows no message.
        QCOMPARE(gDB().gCnn->Errors.Count() > 0, error);
        QCOMPARE(guion->ofKind(QStringLiteral("message")).size(), error ? 1 : 0);
        // The connection reads again afterwards.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM T_EXPORTAR")).toInt(), 2);
    }

    // The read broken off during an export (the link dropped and came back, or the engine
    // stopped the statement): no workbook, and the user is told.
    void lecturaCortadaDuranteLaExportacion_data()
    {
        QTest::addColumn<bool>("enlace");
        QTest::newRow("enlace perdido y recuperado") << true;
        QTest::newRow("lectura interrumpida") << false;
    }
    void lecturaCortadaDuranteLaExportacion()
    {
        QFETCH(bool, enlace);
        platform::ScopedScript guion;
        PonerConexionDoble(gDB());
        QTemporaryDir dir;
        int celdas = 0;
        ParametrosExportacion p;
        p.cancelado = [&] {
            // The question is put before each cell is written. The query exports eight fields a
            // row, so calls 1 to 8 belong to the first record and the tenth to the second cell of
            // the second.
            if (++celdas == 10) {  // in the second row
                if (enlace)
                    PerderEnlace();
                // The Qt driver hands out its SQLite handle inside a QVariant whose data is the
                // pointer itself, hence the cast to a pointer to pointer and the extra
                // dereference.
                const QVariant h = gDB().gCnn->baseQt().driver()->handle();
                // Makes the running statement fail at its next step with an interrupt error,
                // without touching the connection.
                sqlite3_interrupt(*static_cast<sqlite3* const*>(h.data()));
            }
            // The answer is still "not cancelled", so the export can end only because of the
            // reading. A cancel would keep the workbook with the cells written so far.
            return false;
        };
        QString sql = kConsulta;
        const QString nombre = dir.filePath(QStringLiteral("r.xlsx"));
        QCOMPARE(ExportarFilas(sql, {}, false, "", "", nombre, QStringLiteral("CANTIDAD"), p), QString());
        QVERIFY(!QFileInfo::exists(nombre));
        // Hidden files are listed too, because a partial file with a name starting with a dot
        // would not show otherwise.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
        const auto msj = guion->ofKind(QStringLiteral("message"));
        QCOMPARE(msj.size(), 1);
        if (enlace)
            QVERIFY2(msj.first().text.contains(QStringLiteral("conexión")), qPrintable(msj.first().text));
        // The mark of an export in progress must be released on this way out as well; while it
        // stands, further exports are refused.
        QVERIFY(!ExportacionEnCurso());
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM T_EXPORTAR")).toInt(), 2);
    }

    void soffice()
    {
        // The program is optional on a build machine. The test is reported as skipped there, not
        // as passed.
        const QString so = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (so.isEmpty())
            QSKIP("soffice is not on the PATH: the conversion to CSV is not checked");
        platform::ScopedScript guion;
        QTemporaryDir dir;
        QString sql = kConsulta;
        const QString ruta = ExportarExcelPorRS(sql, false, QString(), QString(), dir.filePath("s.xlsx"), nullptr, 0,
                                                QStringLiteral("CANTIDAD,IMPORTE"));
        QProcess p;
        // The CSV goes to the temporary folder, and so does the office profile named in the
        // arguments, which keeps the run apart from an office already open with the user's own
        // profile.
        p.setWorkingDirectory(dir.path());
        // Cells as shown (their number formats applied).
        p.start(so, {"--headless", "-env:UserInstallation=file://" + dir.filePath("perfil"), "--convert-to",
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
                     "--outdir", dir.path(), ruta});
        QVERIFY(p.waitForFinished(120000));
        QFile f(dir.filePath("s.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // With empty lines skipped the order is the header, two records and the totals, which is
        // why at least four lines are needed and lineas[3] is the totals row.
        const QStringList lineas = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(lineas.size() >= 4);
        // The amount is in quotes because its thousands separator is also the field separator of
        // the CSV.
        QVERIFY2(lineas[1].startsWith("5,\"1,234.50\",0012,05/01/2024,05/01/2024 10:30:15,03/02/2024,3,hola"),
                 qPrintable(lineas[1]));
        // The SUMs, shown by their stored results in their columns' formats.
        QVERIFY2(lineas[3].startsWith("5,\"1,222.00\","), qPrintable(lineas[3]));
    }

    void vacioConservaElArchivo()
    {
        platform::ScopedScript guion;
        QTemporaryDir dir;
        const QString nombre = dir.filePath(QStringLiteral("previo.xlsx"));
        QFile f(nombre);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Any content will do that is not a workbook: it only has to be recognised unchanged
        // afterwards.
        f.write("viejo");
        f.close();
        QString sql = QStringLiteral("SELECT * FROM T_EXPORTAR WHERE ID = 99");
        // An empty result returns an empty path and shows no message. The chosen file must not be
        // truncated before it is known that there are records.
        QCOMPARE(ExportarExcelPorRS(sql, false, "T", "", nombre, nullptr, 0, QString()), QString());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("viejo"));
        QVERIFY(guion->ofKind(QStringLiteral("message")).isEmpty());
        // The one file is the old one, so no partial file was left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void cancelarTrasTresCeldas()
    {
        platform::ScopedScript guion;
        // The export takes its cancel answers from the same script, one for each cell: three times
        // no, then yes. A2, B2 and C2 are written, and D2 is refused before it is.
        for (int i = 0; i < 3; ++i)
            guion->push(false);
        guion->push(true);
        QTemporaryDir dir;
        QString sql = kConsulta;
        const QString ruta = ExportarExcelPorRS(sql, false, "", "", dir.filePath("c.xlsx"), nullptr, 0,
                                                QStringLiteral("CANTIDAD"));
        // Unlike a reading that breaks off, a cancel by the user keeps the workbook and returns
        // its path, with the cells written up to then.
        QVERIFY(!ruta.isEmpty());
        const QJsonObject l = Leer(ruta);
        QCOMPARE(Celda(l, "A2").value("value").toDouble(), 5.0);
        QCOMPARE(Celda(l, "C2").value("value").toString(), QStringLiteral("0012"));
        QVERIFY(Celda(l, "D2").isEmpty());
        QVERIFY(Celda(l, "A3").isEmpty());
        QVERIFY(Celda(l, "A4").isEmpty());  // no totals after a cancel
        // The notice showed the row count.
        const auto avance = guion->ofKind(QStringLiteral("progress"));
        QVERIFY(!avance.isEmpty());
        QVERIFY2(avance.first().text.contains(QStringLiteral("1 de 2")), qPrintable(avance.first().text));
    }

    // A workbook saved to a folder others write too is written in the private temporary
    // folder and put in place whole: a link planted (and planted again while the export
    // runs) at the name its partial file had beside the workbook is never written through.
    void parcialPlantado()
    {
        platform::ScopedScript guion;
        QTemporaryDir compartida, fuera;
        // The file the link points to. If something were written through the link, its text would
        // no longer be "secreto".
        const QString victima = fuera.filePath(QStringLiteral("privado"));
        {
            QFile f(victima);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("secreto");
        }
        const QString nombre = compartida.filePath(QStringLiteral("ventas.xlsx"));
        // This has to be the exact name, process number included, that the link is meant to
        // occupy; with another name the test would pass without checking anything.
        const QString plantado =
            compartida.filePath(QStringLiteral(".ventas.xlsx.%1.parcial").arg(QCoreApplication::applicationPid()));
        const auto plantar = [&] {
            // The old link is removed first, since QFile::link does not replace a name that
            // exists, and the lambda runs a second time through alEmpezar.
            QFile::remove(plantado);
            QVERIFY(QFile::link(victima, plantado));
        };
        plantar();
        ParametrosExportacion p;
        p.alEmpezar = plantar;
        QString sql = kConsulta;
        QCOMPARE(ExportarFilas(sql, {}, false, "", "", nombre, QString(), p), nombre);
        QFile v(victima);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("secreto"));
        // The link is still a link and the workbook is not one: the export neither used that name
        // nor took it over.
        QVERIFY(QFileInfo(plantado).isSymLink());
        QVERIFY(!QFileInfo(nombre).isSymLink());
        QCOMPARE(Celda(Leer(nombre), "A2").value("value").toDouble(), 5.0);
        QVERIFY(guion->ofKind(QStringLiteral("message")).isEmpty());
    }

    // Past a sheet's last row (1,048,576 with the header) the records go on in the next
    // sheet under the header again, and the total sums every sheet: 1,050,000 records are
    // all in the workbook.
    void masFilasQueUnaHoja()
    {
        platform::ScopedScript guion;
        const QVariant h = gDB().gCnn->baseQt().driver()->handle();
        sqlite3* s = *static_cast<sqlite3* const*>(h.data());
        // sqlite3_exec runs both statements of the string in one call, and the recursive query
        // makes the rows inside the engine, so a million separate inserts are not needed.
        QCOMPARE(sqlite3_exec(s,
                              "CREATE TABLE T_MUCHAS (N INTEGER); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                              "FROM n WHERE i < 1050000) INSERT INTO T_MUCHAS SELECT i FROM n;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QTemporaryDir dir;
        QString sql = QStringLiteral("SELECT N FROM T_MUCHAS ORDER BY N");
        const QString nombre = dir.filePath(QStringLiteral("muchas.xlsx"));
        QCOMPARE(ExportarExcelPorRS(sql, false, "", "", nombre, nullptr, 0, QStringLiteral("N")), nombre);
        // Each sheet's rows counted, with its first and last cells, straight from the file.
        const char* contar = R"PY(
import json, re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
hojas = sorted(n for n in z.namelist() if re.match(r"xl/worksheets/sheet\d+\.xml$", n))
fila = re.compile(rb'<row r="(\d+)"')
celda = re.compile(rb'<c r="A(\d+)"[^>]*>(?:<f>([^<]*)</f>)?<v>([^<]*)</v>')
salida = []
for h in hojas:
    datos = z.read(h)
    filas = fila.findall(datos)
    celdas = celda.findall(datos)
    salida.append({"filas": len(filas), "ultima": int(filas[-1]) if filas else 0,
                   "primera": celdas[0][2].decode() if celdas else "",
                   "fin": [c.decode() for c in celdas[-2:][-1]] if celdas else [],
                   "penultima": celdas[-2][2].decode() if len(celdas) > 1 else ""})
print(json.dumps(salida))
)PY";
        QProcess py;
        // The script matches the raw sheet XML. Each cell match holds the row, the formula if
        // there is one and the value; "fin" is the last match and "penultima" the value of the one
        // before. The header does not match the pattern, so "primera" is the first record of the
        // sheet.
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(contar), nombre});
        QVERIFY(py.waitForFinished(120000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        const QJsonArray hojas = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
        QCOMPARE(hojas.size(), 2);
        const QJsonObject h1 = hojas[0].toObject(), h2 = hojas[1].toObject();
        // Sheet 1: the header and records 1 to 1,048,575.
        QCOMPARE(h1.value("filas").toInt(), 1048576);
        // One row of the 1,048,576 goes to the header, which leaves 1,048,575 for records.
        QCOMPARE(h1.value("primera").toString(), QStringLiteral("1"));
        QCOMPARE(h1.value("fin").toArray().last().toString(), QStringLiteral("1048575"));
        // Sheet 2: the header again, records 1,048,576 to 1,050,000 and the total of both.
        QCOMPARE(h2.value("filas").toInt(), 1 + 1425 + 1);
        // 1,050,000 - 1,048,575 = 1,425 records go on here, in rows 2 to 1426, with the total in
        // row 1427.
        QCOMPARE(h2.value("primera").toString(), QStringLiteral("1048576"));
        QCOMPARE(h2.value("penultima").toString(), QStringLiteral("1050000"));
        const QJsonArray total = h2.value("fin").toArray();
        // The formula names the first sheet for its range and leaves the range of its own sheet
        // without a name.
        QCOMPARE(total.at(1).toString(), QStringLiteral("SUM(Hoja1!A2:A1048576,A2:A1426)"));
        // The sum of 1 to n is n * (n + 1) / 2: 525,000 * 1,050,001 = 551,250,525,000.
        QCOMPARE(total.at(2).toString(), QStringLiteral("551250525000"));
        QVERIFY(guion->ofKind(QStringLiteral("message")).isEmpty());
    }

    // A cell the workbook library refuses stops the export with a message: no workbook is
    // left or opened as if it were whole.
    void celdaRechazadaDetiene()
    {
        platform::ScopedScript guion;
        Ejecutar(QStringLiteral("CREATE TABLE T_LARGO (ID INTEGER, TEXTO VARCHAR(40000))"));
        Ejecutar(QStringLiteral("INSERT INTO T_LARGO VALUES (1, 'corto')"));
        // 40,000 characters is past the 32,767 that a cell can hold. The record comes second, so
        // the export has already written a good row when it has to stop.
        Ejecutar(QStringLiteral("INSERT INTO T_LARGO VALUES (2, '%1')").arg(QString(40000, u'x')));
        QTemporaryDir dir;
        // The alias keeps the number in the workbook, because a field named exactly "ID" is left
        // out.
        QString sql = QStringLiteral("SELECT ID AS NRO, TEXTO FROM T_LARGO ORDER BY ID");
        const QString nombre = dir.filePath(QStringLiteral("largo.xlsx"));
        QCOMPARE(ExportarExcelPorRS(sql, false, "", "", nombre, nullptr, 0, QString()), QString());
        // The file is not there under its final name nor as a hidden partial one, although the
        // first record had been accepted.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
        QVERIFY(guion->ofKind(QStringLiteral("open")).isEmpty());
        const auto msj = guion->ofKind(QStringLiteral("message"));
        QCOMPARE(msj.size(), 1);
        QVERIFY2(msj.first().text.contains(nombre) && msj.first().text.contains(QStringLiteral("32,767")),
                 qPrintable(msj.first().text));
    }

    void vistaPreviaAbreElLibro()
    {
        platform::ScopedScript guion;
        QString sql = QStringLiteral("SELECT CANTIDAD FROM T_EXPORTAR WHERE ID = ?");
        // With the preview on, the name given is not used and the workbook goes to a path of the
        // export's choosing. The last argument fills the "?" of the query and picks the record
        // whose CANTIDAD is 0.
        const QString ruta = ExportarExcelPorRS(sql, true, "", "", "ignorado", nullptr, 0, QString(), {2});
        QVERIFY(!ruta.isEmpty());
        const auto abiertos = guion->ofKind(QStringLiteral("open"));
        QCOMPARE(abiertos.size(), 1);
        QCOMPARE(abiertos.first().text, ruta);
        QVERIFY(!QFileInfo::exists("ignorado.xlsx"));
        const QJsonObject l = Leer(ruta);
        QCOMPARE(Celda(l, "A2").value("value").toDouble(), 0.0);
        // One record and no field to total: row 3 stays empty.
        QVERIFY(Celda(l, "A3").isEmpty());
        QFile::remove(ruta);
    }

    void fallaAlEscribirSeAvisa()
    {
        platform::ScopedScript guion;
        QString sql = kConsulta;
        // The folder does not exist, so the file cannot be created. The message has to carry the
        // path, as the empty return value says nothing about the cause.
        const QString nombre = QStringLiteral("/nonexistent-dir-kt/x.xlsx");
        QCOMPARE(ExportarExcelPorRS(sql, false, "", "", nombre, nullptr, 0, QString()), QString());
        const auto msj = guion->ofKind(QStringLiteral("message"));
        QCOMPARE(msj.size(), 1);
        QCOMPARE(msj.first().title, QStringLiteral("Aviso al Usuario"));
        QVERIFY(msj.first().text.contains(nombre));
    }

    void grillaVisible_data()
    {
        QTest::addColumn<bool>("previa");
        QTest::newRow("vista previa") << true;
        QTest::newRow("sin vista previa") << false;
    }
    void grillaVisible()
    {
        QFETCH(bool, previa);
        platform::ScopedScript guion;
        GrillaLlena grilla;
        MsFlexGrid& g = grilla.g;
        // Column 2 was given width 0, while the others have 600 or more. It is the narrow width,
        // not a flag, that marks a column as hidden for the export.
        QVERIFY(g.ColWidth(2) <= 50);
        // Sheet column 3 holds dates.
        const QString ruta = ExportaExcelHFlexGrid(g, previa, "", "", 3);
        QVERIFY(!ruta.isEmpty());
        const QJsonObject l = Leer(ruta);
        auto c = [&](const char* ref) { return Celda(l, QString::fromLatin1(ref)); };
        QCOMPARE(c("A1").value("value").toString(), QStringLiteral("Nro"));
        QCOMPARE(c("B1").value("value").toString(), QStringLiteral("Importe"));
        QCOMPARE(c("C1").value("value").toString(), QStringLiteral("Fecha"));
        // The grid holds the text "1234,5", so the comma must be read as the decimal sign.
        QCOMPARE(c("B2").value("value").toDouble(), 1234.5);
        QCOMPARE(c("B3").value("kind").toString(), QStringLiteral("number"));
        QCOMPARE(c("B3").value("value").toDouble(), -12.5);
        // The date column: "d/m/yyyy;@" on the column and its cells; a date in the two-digit
        // form shows "dd/mm/yyyy".
        QCOMPARE(l.value("colformats").toObject().value("C").toString(), QStringLiteral("d/m/yyyy;@"));
        QVERIFY(!l.value("colformats").toObject().contains("B"));
        // "05/01/2024" and "5/1/2024" are both read with the day first and give the same serial,
        // 45296; only the format of the cell differs.
        QCOMPARE(c("C2").value("value").toDouble(), Serie(QDate(2024, 1, 5)));
        QCOMPARE(c("C2").value("format").toString(), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(c("C3").value("kind").toString(), QStringLiteral("number"));
        QCOMPARE(c("C3").value("value").toDouble(), Serie(QDate(2024, 1, 5)));
        QCOMPARE(c("C3").value("format").toString(), QStringLiteral("d/m/yyyy;@"));
        // A text that is no date stays text in the date column, but takes the column's format.
        QCOMPARE(c("C4").value("value").toString(), QStringLiteral("s/f"));
        QCOMPARE(c("C4").value("format").toString(), QStringLiteral("d/m/yyyy;@"));
        QCOMPARE(c("D2").value("value").toString(), QStringLiteral("abc"));
        QCOMPARE(c("D3").value("value").toDouble(), 0.0);
        // Outside a date column the one-digit form stays text.
        QCOMPARE(c("D4").value("kind").toString(), QStringLiteral("text"));
        QCOMPARE(c("D4").value("value").toString(), QStringLiteral("5/1/2024"));
        QCOMPARE(c("D4").value("format").toString(), QStringLiteral("General"));
        QVERIFY(c("E1").isEmpty());
        QVERIFY(l.value("widths").toObject().value("B").toDouble() > 0);
        // The print preview (through the form seam) shows the sheet's cells as the sheet
        // shows them; then the workbook is opened.
        const auto formas = guion->ofKind(QStringLiteral("form"));
        // The preview argument decides only whether the form is shown; the check after this block
        // expects the workbook to be opened in both cases.
        QCOMPARE(formas.size(), previa ? 1 : 0);
        if (previa) {
            QCOMPARE(formas.first().title, QStringLiteral("VistaPreviaExcel"));
            // The data handed to the form is recorded as its answer, which gives the test the path
            // and the HTML without a window.
            const QVariantMap m = formas.first().answer.toMap();
            QCOMPARE(m.value("Archivo").toString(), ruta);
            const QString html = m.value("Html").toString();
            for (const char* t : {"Nro", "Importe", "Fecha", "1234,5", "-12,5", "05/01/2024", "5/1/2024", "s/f", "abc"})
                QVERIFY2(html.contains(QString::fromUtf8(t)), t);
            QVERIFY(!html.contains(QStringLiteral("Oculta")));
            QVERIFY(html.contains(QStringLiteral("background-color:#0000FF")));
            // Both start at -1, so a missing "open" fails the comparison below too. The form has
            // been counted already.
            int forma = -1, abierto = -1;
            for (int i = 0; i < guion->shown.size(); ++i) {
                if (guion->shown[i].kind == QLatin1String("form"))
                    forma = i;
                if (guion->shown[i].kind == QLatin1String("open"))
                    abierto = i;
            }
            QVERIFY(forma < abierto);
        }
        // Here the grid export differs from the query export, which opens nothing when its preview
        // argument is false.
        QCOMPARE(guion->ofKind(QStringLiteral("open")).size(), 1);
        QFile::remove(ruta);
    }

    void grillaConTitulos_data()
    {
        QTest::addColumn<QString>("subtitulo");
        QTest::addColumn<int>("filas");
        QTest::addColumn<int>("encabezado");
        // The second row cuts the grid down to its header. The grid export must still give a
        // workbook then, where a query without records gives none.
        QTest::newRow("un título") << "" << 4 << 2;
        QTest::newRow("dos títulos, solo encabezado") << "Enero" << 1 << 3;
    }
    void grillaConTitulos()
    {
        QFETCH(QString, subtitulo);
        QFETCH(int, filas);
        QFETCH(int, encabezado);
        platform::ScopedScript guion;
        GrillaLlena grilla;
        MsFlexGrid& g = grilla.g;
        g.setRows(filas);
        const QString ruta = ExportaExcelHFlexGrid(g, false, "Movimientos", subtitulo);
        const QJsonObject l = Leer(ruta);
        // Removed as soon as it is read, so a check that fails below does not leave the file in
        // the shared home folder.
        QFile::remove(ruta);
        QCOMPARE(FilaEncabezado, double(encabezado));
        QCOMPARE(Celda(l, "B1").value("value").toString(), QStringLiteral("Movimientos"));
        // The date stands in the last visible column, the fourth, hence D.
        QCOMPARE(Celda(l, "D1").value("value").toString(), FechaServidor().toString(QStringLiteral("dd/MM")));
        if (!subtitulo.isEmpty())
            QCOMPARE(Celda(l, "A2").value("value").toString(), subtitulo);
        QCOMPARE(Celda(l, "A" + QString::number(encabezado)).value("value").toString(), QStringLiteral("Nro"));
        const QJsonObject primera = Celda(l, "A" + QString::number(encabezado + 1));
        if (filas > 1)
            QCOMPARE(primera.value("value").toDouble(), 1.0);
        else
            QVERIFY(primera.isEmpty());
        QVERIFY(guion->ofKind(QStringLiteral("form")).isEmpty());
    }

    // The print preview of a grid's export drives the real dialog (offscreen); with
    // KT_CAPTURAS set its picture is saved there.
    void grillaVistaPreviaReal()
    {
        // Returning no value means that the script has no answer for the form, so the real dialog
        // opens. The call is still recorded, with the data the form was given.
        struct ConVentanas : platform::ScriptedInteraction {
            std::optional<QVariantMap> formAnswer(const QString& f, const QVariantMap& m) override
            {
                shown.append({QStringLiteral("form"), f, QString(), 0, m});
                return std::nullopt;
            }
        };
        auto previa = platform::currentUserInteraction();
        auto guion = std::make_shared<ConVentanas>();
        platform::setUserInteraction(guion);
        GrillaLlena grilla;
        MsFlexGrid& g = grilla.g;
        // The grid's parent is shown first, so the dialog has a visible window to belong to.
        grilla.dueno.show();
        QString clase;
        bool modal = false;
        int vistas = 0;
        // Looked for until shown; taken once it has had time to paint, then closed.
        QTimer reloj;
        // The export call blocks while the dialog is open, so the timer is the only way in: its
        // ticks are delivered by the dialog's own event loop. The lambda works on locals of this
        // test, which outlive the timer's last tick.
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            // The count grows only on ticks that find a modal window. With 200 ms between ticks,
            // the third sighting comes about 400 ms after the first.
            if (!w || ++vistas < 3)
                return;
            // Stopped before the waits below: qWait processes events, and another tick would enter
            // this function again.
            reloj.stop();
            clase = QString::fromLatin1(w->metaObject()->className());
            modal = w->isModal();
            const QString carpeta = qEnvironmentVariable("KT_CAPTURAS");
            if (!carpeta.isEmpty()) {
                w->grab().save(carpeta + QStringLiteral("/exportar_vistaprevia.png"));
                if (auto* p = w->findChild<QPrintPreviewWidget*>()) {
                    // After the change of zoom, and again after the scrolling, the preview needs
                    // time to paint before the picture is taken.
                    p->setZoomFactor(1.5);
                    QTest::qWait(200);
                    for (QScrollBar* b : p->findChildren<QScrollBar*>())
                        b->setValue(b->minimum() + (b->maximum() - b->minimum()) / 12);
                    QTest::qWait(200);
                    w->grab().save(carpeta + QStringLiteral("/exportar_vistaprevia_detalle.png"));
                }
            }
            // Closing ends the dialog's event loop, which lets ExportaExcelHFlexGrid return.
            w->close();
        });
        reloj.start(200);
        const QString ruta = ExportaExcelHFlexGrid(g, true, "Movimientos", "Enero", 3);
        // Stops the timer in case no dialog came up. The earlier interaction is restored next,
        // before any check can return from the test.
        reloj.stop();
        platform::setUserInteraction(previa);
        QCOMPARE(clase, QStringLiteral("QPrintPreviewDialog"));
        QVERIFY(modal);
        QCOMPARE(guion->ofKind(QStringLiteral("open")).size(), 1);
        QFile::remove(ruta);
    }

    void anchosYExportacionEnCurso()
    {
        platform::ScopedScript guion;
        // The declared sizes are what counts here, not the one-letter values: there is no date
        // column, so the widths are not fitted to the contents.
        Ejecutar("CREATE TABLE T_ANCHO (LARGO VARCHAR(900), CORTO VARCHAR(10))");
        Ejecutar("INSERT INTO T_ANCHO VALUES ('a', 'b')");
        QTemporaryDir dir;
        // A second export asked for while one runs is refused.
        QString anidada = QStringLiteral("-");
        bool hecho = false;
        ParametrosExportacion p;
        p.cancelado = [&] {
            // The question comes once for each cell, two in this table. The flag keeps the second
            // export to a single attempt.
            if (!hecho) {
                hecho = true;
                QString otra = QStringLiteral("SELECT * FROM T_ANCHO");
                // anidada starts as "-", so the empty string checked below proves that the call
                // was made and refused, not that it never ran.
                anidada = ExportarExcelPorRS(otra, false, "", "", dir.filePath("otra.xlsx"), nullptr, 0, QString());
            }
            return false;
        };
        QString sql = QStringLiteral("SELECT * FROM T_ANCHO");
        const QString ruta = ExportarFilas(sql, {}, false, "", "", dir.filePath("a.xlsx"), QString(), p);
        QCOMPARE(anidada, QString());
        QVERIFY(!QFileInfo::exists(dir.filePath("otra.xlsx")));
        // The refused call must not release the mark early, and the outer export must release it
        // at its end.
        QVERIFY(!ExportacionEnCurso());
        // Widths: the defined size over 90 characters, at least 500 / 90 (the file keeps
        // them with the cell padding added).
        const QJsonObject anchos = Leer(ruta).value("widths").toObject();
        // 900 / 90 = 10 characters, and the padding that the file adds keeps it under 11.
        QVERIFY2(anchos.value("A").toDouble() >= 10 && anchos.value("A").toDouble() < 11,
                 qPrintable(QString::number(anchos.value("A").toDouble())));
        // 10 / 90 is about 0.11, which is raised to the minimum of 500 / 90, about 5.56.
        QVERIFY(anchos.value("B").toDouble() >= 500.0 / 90.0 && anchos.value("B").toDouble() < 6.5);
    }

    void exportacionPropiaDeLaGrilla()
    {
        platform::ScopedScript guion;
        QzDbGrid g;
        // isVisible() is false for a child of a hidden window, so the visibility checks below mean
        // something only with the grid on screen.
        g.show();
        QTemporaryDir dir;
        // One title: header in row 2, the sum from row 3; "id" in any case is left out.
        QString sql = QStringLiteral("SELECT ID, CANTIDAD, LOTE AS id, NOTA FROM T_EXPORTAR ORDER BY ID");
        // The field to total is given in lower case and must still find CANTIDAD.
        QString ruta = g.ExportarExcelPorRsOSCX(sql, false, "Ventas", "", dir.filePath("p.xlsx"), nullptr, 0, "cantidad");
        QVERIFY(!ruta.isEmpty());
        QJsonObject l = Leer(ruta);
        // ID and the alias "id" are both gone, which leaves two columns. In consulta() the alias
        // stays, so the two exports must not be assumed to share this rule.
        QCOMPARE(Celda(l, "A2").value("value").toString(), QStringLiteral("CANTIDAD"));
        QCOMPARE(Celda(l, "B2").value("value").toString(), QStringLiteral("NOTA"));
        QVERIFY(Celda(l, "C2").isEmpty());
        QCOMPARE(Celda(l, "B1").value("size").toDouble(), 11.0);
        // The date is in the last column again, here B, but it comes from the local clock rather
        // than from the server's date.
        QCOMPARE(Celda(l, "B1").value("value").toString(), QDate::currentDate().toString("dd/MM"));
        QCOMPARE(Celda(l, "A5").value("formula").toString(), QStringLiteral("SUM(A3:A4)"));
        QCOMPARE(Celda(l, "A5").value("value").toDouble(), 5.0);
        QVERIFY(g.ultimoAvance().startsWith(QStringLiteral("Ventas Leidos: ")));
        QVERIFY(g.ultimoAvance().endsWith(QStringLiteral(" DE 2 Avance: ")));
        // After a finished export the notice and the bar are hidden again, while the cancel button
        // stays visible.
        QVERIFY(!g.picMsg()->isVisible());
        QVERIFY(g.cmdCancel()->isVisible());
        QVERIFY(!g.pbar()->isVisible());
        // Cancelled from the first cell: the header only, the picture says so and stays.
        g.CmdCancel_Click();
        ruta = g.ExportarExcelPorRsOSCX(sql, false, "Ventas", "", dir.filePath("q.xlsx"), nullptr, 0, "CANTIDAD");
        // Even when cancelled at once the export gives a workbook with its header; neither records
        // nor a total row follow.
        l = Leer(ruta);
        QVERIFY(Celda(l, "A3").isEmpty());
        QVERIFY(Celda(l, "A4").isEmpty());
        QCOMPARE(g.ultimoAvance(), QStringLiteral("Ventas *** CANCELADO *** "));
        QVERIFY(g.picMsg()->isVisible());
    }

    // The run viewer on the demo database: its Excel key gives one workbook of every row
    // the filter and the search leave, from all pages.
    void teclaExcelDelVisor()
    {
        // Three properties cross: i below 26 is run 7, odd i is an error, and multiples of 3 are
        // named BUSCADO. The day i % 9 + 1 stays between 1 and 9, so the date keeps its single
        // digit after the 0.
        for (int i = 0; i < 30; ++i)
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, IMPORTE, FECHA, TRANSMISION, MENSAJE, NOMBRE) "
                                    "VALUES ('FC', '%1', %2, '2024-03-0%3 00:00:00', %4, '%5', '%6')")
                         .arg(i)
                         .arg(i * 10)
                         .arg(i % 9 + 1)
                         .arg(i < 26 ? 7 : 8)
                         .arg(i % 2 ? "ERROR - CUIT INVALIDO" : "CORRECTO - SE DIO DE ALTA EN EL SISTEMA")
                         .arg(i % 3 ? "OTRO" : "BUSCADO"));
        platform::ScopedScript guion;
        FrmControl f;
        // With two rows a page the four matches take two pages, so an export of the current page
        // alone would fall short.
        f.QzDbGrid1->setPageSize(2);
        f.Cargar(QStringLiteral("7"));
        f.show();
        f.OptTipo_Click(1);  // errors: the odd rows of run 7
        QzDbGrid& g = *f.QzDbGrid1;
        g.cboFiltroCampo()->setCurrentText(QStringLiteral("NOMBRE"));
        g.txtBuscar()->setText(QStringLiteral("BUSCADO"));
        // The search is applied on top of the error filter, not in place of it; the key exports
        // what both leave.
        g.BuscarEnGrilla();
        // Odd numbers below 26 that are multiples of 3: 3, 9, 15, 21.
        QCOMPARE(g.TotalRegistros(), 4);
        // The answer to the file dialog that the Excel key opens.
        guion->push(casa_.filePath(QStringLiteral("visor.xlsx")));
        g.Toolbar1_ButtonClick(QStringLiteral("Excel"));
        const auto abiertos = guion->ofKind(QStringLiteral("open"));
        QCOMPARE(abiertos.size(), 1);
        const QJsonObject l = Leer(abiertos.first().text);
        QFile::remove(abiertos.first().text);
        const QJsonObject celdas = l.value("cells").toObject();
        // The column is looked up by its heading, in any case, because its place depends on the
        // fields the viewer asks for. The search covers the first 40 columns.
        int colNumero = -1;
        for (int c = 0; c < 40 && colNumero < 0; ++c)
            if (Celda(l, NombreColumnaExcel(c) + "1").value("value").toString().compare("NUMERO", Qt::CaseInsensitive) == 0)
                colNumero = c;
        QVERIFY(colNumero >= 0);
        QStringList numeros;
        // Eight rows are read where four are expected, so records that the filter should have
        // dropped would show up in the list.
        for (int fila = 2; fila < 10; ++fila) {
            const QJsonObject e = Celda(l, NombreColumnaExcel(colNumero) + QString::number(fila));
            if (!e.isEmpty())
                numeros << e.value("value").toVariant().toString();
        }
        // The numbers are sorted as text, so "15" and "21" come before "3" and "9"; the export's
        // own order is not checked.
        numeros.sort();
        QCOMPARE(numeros, (QStringList{"15", "21", "3", "9"}));
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstExportar)
#include "tst_exportar.moc"

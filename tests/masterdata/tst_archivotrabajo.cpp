// Work files from workbooks and CSV files, compared byte for byte, and the error file.
#include "masterdata/KT_ImportacionMaestros.h"
#include "platform/core/KtError.h"
#include "platform/text/LineReader.h"
#include "platform/util/LibSistema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kLarga = QStringLiteral("<larga>");
const QString kInvalida = QStringLiteral("<invalida>");
}  // namespace

// initTestCase prepares the folders and the .xls books that later slots read. Most conversion
// cases are table driven: a _data slot fills rows, and the slot of the same name runs once per
// row.
class TstArchivoTrabajo : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    // Both folders hang from tmp_, so they go away with it. They are empty strings until
    // initTestCase fills them in.
    QString libros_;   // generated .xls fixtures
    QString entrada_;  // CSV inputs written by the tests

    // Writes an input byte for byte and returns its path. Truncating lets many rows reuse the name
    // a.csv. The folder must already exist, and the file is closed on return, so its bytes are on
    // disk before the converter opens it.
    QString escribir(const QString& nombre, const QByteArray& datos)
    {
        const QString ruta = entrada_ + u'/' + nombre;
        QFile f(ruta);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(datos);
        return ruta;
    }
    // A missing file gives a marker text instead of no bytes. Without it the "vacio" row, which
    // expects an empty work file, would also pass when no file had been written.
    static QByteArray leer(const QString& ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
    }
    // The work file's lines as the import reads them; a line over the limit is kLarga, one
    // the reader refuses kInvalida.
    static QStringList lineasComoLasLee(const QString& ruta)
    {
        platform::LineReader r;
        if (!r.open(ruta))
            return {QStringLiteral("<no existe>")};
        QStringList l;
        platform::LineReader::Line linea;
        // tooLong is asked before invalid, so a line with both flags counts as kLarga.
        while (r.next(linea))
            l << (linea.tooLong ? kLarga : linea.invalid ? kInvalida : linea.text);
        return l;
    }
    // fallas compares this list before and after a failed conversion to see that no work file was
    // left behind.
    QStringList archivosTrabajo() const
    {
        return QDir(LibSistema::CarpetaTemporal()).entryList({QStringLiteral("importar_*.txt")}, QDir::Files);
    }
    // Converts and returns the work file's bytes (and removes it).
    QByteArray convertir(const QString& origen, const QString& hoja = QStringLiteral("Datos$"))
    {
        // ConvertirArchivoATexto replaces the path it is given with that of the work file, so it
        // gets a copy. From then on ruta names the work file, and the remove below leaves the
        // source alone.
        QString ruta = origen;
        ConvertirArchivoATexto(ruta, hoja);
        const QByteArray b = leer(ruta);
        QFile::remove(ruta);
        return b;
    }

private slots:
    void initTestCase()
    {
        // A failed check here keeps the other slots from running, so they can rely on the folders
        // and books being there.
        QVERIFY(tmp_.isValid());
        LibSistema::EstablecerBaseTemporal(tmp_.path());
        libros_ = tmp_.path() + QStringLiteral("/libros");
        entrada_ = tmp_.path() + QStringLiteral("/entrada");
        QDir().mkpath(libros_);
        QDir().mkpath(entrada_);
        QProcess py;
        // The script gets the folder to fill. waitForFinished is checked first because exitCode
        // means something only once the process has ended; it also fails if python could not be
        // started or takes over 60 seconds.
        py.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata/generar_libros.py"), libros_});
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        // The damaged book comes from a script of its own, which takes the path of one file, not a
        // folder. It feeds the "libro dañado" row of fallas.
        py.start(QStringLiteral("/usr/bin/python3"), {qEnvironmentVariable("KT_FIXTURES")
                                                          + QStringLiteral("/masterdata/libro_danado.py"),
                                                      libros_ + QStringLiteral("/danado.xls")});
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    }

    void nombreDelArchivo()
    {
        const QDateTime m(QDate(2024, 1, 31), QTime(17, 45, 2, 337));
        // The time is cut to whole seconds: 17:45:02.337 gives 174502. The number goes last and
        // without padding, so 5 gives _5, which is why the pattern below accepts one to six
        // digits.
        QCOMPARE(NombreArchivoTrabajo(m, 902337), QStringLiteral("importar_20240131_174502_902337.txt"));
        QCOMPARE(NombreArchivoTrabajo(m, 5), QStringLiteral("importar_20240131_174502_5.txt"));

        QString ruta = escribir(QStringLiteral("n.csv"), "a;b");
        ConvertirArchivoATexto(ruta, QString());
        const QFileInfo fi(ruta);
        // absolutePath() has no slash at the end and CarpetaTemporal() does, hence the added one.
        QCOMPARE(fi.absolutePath() + u'/', LibSistema::CarpetaTemporal());
        QVERIFY(QRegularExpression(QStringLiteral("^importar_\\d{8}_\\d{6}_\\d{1,6}\\.txt$")).match(fi.fileName()).hasMatch());
        // The mask keeps the read bits of group and others; comparing with an empty set means that
        // neither may read the work file.
        QCOMPARE(fi.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // Two conversions in a row never share a file.
        QString otra = entrada_ + QStringLiteral("/n.csv");
        // The first work file still exists at this point, so a repeated name would be a real
        // clash. Both are removed after the check.
        ConvertirArchivoATexto(otra, QString());
        QVERIFY(otra != ruta);
        QFile::remove(ruta);
        QFile::remove(otra);
    }

    // The work file's layout. How each line of a CSV is decoded is tested with the text
    // files, in the one table of tests/voucher_import/run/tst_motor.cpp.
    void csv_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("entrada");
        QTest::addColumn<QByteArray>("esperado");
        // The first line holds both signs and the semicolon wins, so 2,5 stays one field.
        QTest::newRow("separador ; antes que ,") << "a.csv" << QByteArray("A;B,C\r\n1;2,5\r\n")
                                                << QByteArray("A\tB,C\r\n1\t2,5\r\n");
        // The last line of the input has no line break, yet the work file ends it with CR LF.
        QTest::newRow("separador ,") << "a.csv" << QByteArray("a,b\r\n1,2") << QByteArray("a\tb\r\n1\t2\r\n");
        QTest::newRow("separador TAB") << "a.csv" << QByteArray("a\tb\r\n1\t2") << QByteArray("a\tb\r\n1\t2\r\n");
        // With no separator in the first line the semicolon is taken: 1;2,5 gives two fields, 1
        // and 2,5.
        QTest::newRow("primera linea sin separador: ;") << "a.csv" << QByteArray("titulo\r\n1;2,5")
                                                       << QByteArray("titulo\r\n1\t2,5\r\n");
        QTest::newRow("solo LF") << "a.csv" << QByteArray("a;b\n1;2\n") << QByteArray("a\tb\r\n1\t2\r\n");
        QTest::newRow("solo CR") << "a.csv" << QByteArray("a;b\r1;2") << QByteArray("a\tb\r\n1\t2\r\n");
        // Outside quotes a lone LF ends a row, as every spreadsheet reads it; inside it stays.
        QTest::newRow("CR LF con LF suelto") << "a.csv" << QByteArray("a;b\r\nx\ny;z\r\n")
                                             << QByteArray("a\tb\r\nx\r\ny\tz\r\n");
        QTest::newRow("CR LF con LF entre comillas") << "a.csv" << QByteArray("a;b\r\n\"x\ny\";z\r\n")
                                                     << QByteArray("a\tb\r\nx y\tz\r\n");
        QTest::newRow("lineas vacias") << "a.csv" << QByteArray("a;b\r\n\r\n1;2") << QByteArray("a\tb\r\n\r\n1\t2\r\n");
        QTest::newRow(".CSV en mayusculas") << "DATOS.CSV" << QByteArray("a;b") << QByteArray("a\tb\r\n");
        // Here .csv appears in the folder's name and the .txt file is read as text. The datos.txt
        // row of fallas, with no .csv in its name, goes to the book reader and fails.
        QTest::newRow("carpeta .csv, archivo .txt") << "x.csv.d/datos.txt" << QByteArray("a;b") << QByteArray("a\tb\r\n");
        QTest::newRow("separador entre comillas") << "a.csv" << QByteArray("\"x;y\";z\r\n")
                                                  << QByteArray("x;y\tz\r\n");
        QTest::newRow("todo entre comillas, coma en el nombre")
            << "a.csv" << QByteArray("\"Fecha\",\"Denominacion\",\"Total\"\n\"25/03/2022\",\"PEREZ, JUAN\",\"42877.78\"")
            << QByteArray("Fecha\tDenominacion\tTotal\r\n25/03/2022\tPEREZ, JUAN\t42877.78\r\n");
        // Inside quotes a doubled quote stands for one. The second field is a quoted empty text,
        // so the line ends in a TAB with nothing after it.
        QTest::newRow("comilla doble dentro") << "a.csv" << QByteArray("\"O\"\"NEIL\";\"\"\r\n")
                                              << QByteArray("O\"NEIL\t\r\n");
        // The quote never closes, so it is dropped and the rest of its line, semicolon included,
        // is one field. The next line is split as usual.
        QTest::newRow("comilla abierta cierra en su linea") << "a.csv" << QByteArray("\"abc;def\r\nx;y")
                                                            << QByteArray("abc;def\r\nx\ty\r\n");
        // TAB separates the work file's columns and a line break its rows, so inside a field both
        // turn into spaces; kept as they are, they would shift the columns.
        QTest::newRow("TAB y salto entre comillas") << "a.csv" << QByteArray("\"a\tb\nc\";d\r\n1;2")
                                                    << QByteArray("a b c\td\r\n1\t2\r\n");
        // The CR LF pair becomes a single space, not two.
        QTest::newRow("salto CR LF entre comillas") << "a.csv" << QByteArray("Nombre;Domicilio;Importe\r\nPerez;\"Calle 1\r\nPiso 2\";10,5\r\nGomez;X;3")
                                                    << QByteArray("Nombre\tDomicilio\tImporte\r\nPerez\tCalle 1 Piso 2\t10,5\r\nGomez\tX\t3\r\n");
        QTest::newRow("salto LF entre comillas, comilla doble") << "a.csv" << QByteArray("a,b\n\"x\"\"\ny\",2\n")
                                                                << QByteArray("a\tb\r\nx\" y\t2\r\n");
        // A quote in mid field is dropped too, and with no closing one it does not swallow the
        // next line.
        QTest::newRow("comilla en medio del campo") << "a.csv" << QByteArray("a;5\" x\r\nb;c")
                                                    << QByteArray("a\t5 x\r\nb\tc\r\n");
        QTest::newRow("vacio") << "a.csv" << QByteArray() << QByteArray();
        // The BOM does not reach the work file. The literals are split before "and" because the
        // compiler would take the a as another digit of the \x91 escape.
        QTest::newRow("UTF-8 con BOM y acentos")
            << "a.csv" << QByteArray("\xEF\xBB\xBF\"Fecha de Emisi\xC3\xB3n\";\"Denominaci\xC3\xB3n\"\r\n01/02/2024;\xC3\x91" "and\xC3\xBA S.A.\r\n")
            << QByteArray("Fecha de Emisi\xC3\xB3n\tDenominaci\xC3\xB3n\r\n01/02/2024\t\xC3\x91" "and\xC3\xBA S.A.\r\n");
        QTest::newRow("fuera de Windows-1252") << "a.csv" << QByteArray("a;\xE2\x82\xAC;\xE4\xB8\xAD")
                                               << QByteArray("a\t\xE2\x82\xAC\t\xE4\xB8\xAD\r\n");
    }
    void csv()
    {
        QFETCH(QString, nombre);
        QFETCH(QByteArray, entrada);
        QFETCH(QByteArray, esperado);
        // Opening a file does not create its folder, and one row places its file in a subfolder.
        QDir().mkpath(QFileInfo(entrada_ + u'/' + nombre).absolutePath());
        QCOMPARE(convertir(escribir(nombre, entrada), QString()), esperado);
    }

    void csvGrande()
    {
        QByteArray entrada, esperado;
        // Row 1 is 1;"CLIENTE 1, S.A.";1,50 and must give three columns, with the commas of the
        // name and the amount untouched.
        for (int i = 1; i <= 40000; ++i) {
            const QByteArray n = QByteArray::number(i);
            entrada += n + ";\"CLIENTE " + n + ", S.A.\";" + n + ",50\r\n";
            esperado += n + "\tCLIENTE " + n + ", S.A.\t" + n + ",50\r\n";
        }
        QCOMPARE(convertir(escribir(QStringLiteral("grande.csv"), entrada), QString()), esperado);
    }

    // A line over the limit is never held: the work file keeps it as a line over the limit,
    // which its reader reports where the file had it, and the next lines are read. A quote
    // whose field would pass that many bytes closed no field: its lines go each on its own.
    void csvLineasAcotadas_data()
    {
        QTest::addColumn<QByteArray>("entrada");
        QTest::addColumn<QStringList>("lineas");  // the work file's lines as the import reads them
        const qsizetype tope = platform::LineReader::kMaxLineBytes;
        // Three times the limit still counts as one long line, not three pieces.
        QTest::newRow("linea larga entre dos") << "a;b\r\n" + QByteArray(3 * tope, 'L') + "\r\nc;d\r\n"
                                               << QStringList{"a\tb", kLarga, "c\td"};
        QTest::newRow("linea larga con comilla abierta") << "a;\"x\r\n" + QByteArray(2 * tope, 'L') + "\r\nc;d"
                                                         << QStringList{"a\tx", kLarga, "c\td"};
        // The lines add up to 1100 x 1002 = 1,102,200 bytes with their CR LF. That total has to
        // stay above kMaxLineBytes for the row to test anything, so raise the count if the limit
        // grows.
        QByteArray muchas;
        QStringList esperadas{"a\tabierta"};
        for (int i = 0; i < 1100; ++i) {
            muchas += QByteArray(1000, 'm') + "\r\n";
            esperadas << QString(1000, u'm');
        }
        // Once the first quote is given up, the one after fin is read as a quote in mid field that
        // never closes. It is dropped and the semicolon behind it is plain text, which gives fin;z
        // in one column.
        QTest::newRow("comilla que pasaria el tope") << "a;\"abierta\r\n" + muchas + "fin\";z\r\n"
                                                     << esperadas + QStringList{"fin;z"};
    }
    void csvLineasAcotadas()
    {
        QFETCH(QByteArray, entrada);
        QFETCH(QStringList, lineas);
        QString ruta = escribir(QStringLiteral("acotado.csv"), entrada);
        ConvertirArchivoATexto(ruta, QString());
        const QStringList leidas = lineasComoLasLee(ruta);
        // Removed before the comparison, since a failed QCOMPARE leaves the function at once.
        QFile::remove(ruta);
        QCOMPARE(leidas, lineas);
    }

    void libro_data()
    {
        QTest::addColumn<QString>("libro");
        QTest::addColumn<QString>("hoja");
        QTest::addColumn<QByteArray>("esperado");
        // The empty row keeps its two TABs, so the row count holds. Decimals take a comma, long
        // numbers keep all their digits, and quotes in a cell are written as they are.
        QTest::newRow("tres columnas, fila vacia, saltos en celdas")
            << "tres_columnas.xls" << "Datos$"
            << QByteArray("uno\t1234,5\t31/01/2024\r\n"
                          "\t\t\r\n"
                          "dos palabras\ta b\tcon tab\r\n"
                          "-0,25\t42\t05/03/2024 17:45:02\r\n"
                          "Emisi\xC3\xB3n \xC3\x91" "and\xC3\xBA\t30712345671\t\"citado\"\r\n");
        QTest::newRow("otra hoja, nombre sin $ y otra caja") << "tres_columnas.xls" << "OTRA" << QByteArray("no\r\n");
        // With one column an empty row would be a blank line, and it is left out, unlike the blank
        // lines of a CSV.
        QTest::newRow("una columna: la fila vacia no se escribe") << "una_columna.xls" << "Datos$"
                                                                  << QByteArray("a\r\nb\r\n");
        QTest::newRow("descarga de Mis Comprobantes") << "mis_comprobantes.xls" << "Sheet1$"
                                                      << QByteArray("25/03/2022\t1 - Factura A\t42877,78\r\n");
    }
    void libro()
    {
        QFETCH(QString, libro);
        QFETCH(QString, hoja);
        QFETCH(QByteArray, esperado);
        QCOMPARE(convertir(libros_ + u'/' + libro, hoja), esperado);
    }

    void fallas_data()
    {
        // The prefix picks the folder: L: is libros_, E: is entrada_. The real paths cannot be
        // meant literally here, so fallas builds them.
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("hoja");
        QTest::addColumn<QStringList>("mensaje");  // pieces the message must name
        // The message names the sheet without the $ of the request.
        QTest::newRow("hoja solo con encabezado") << "L:solo_encabezado.xls" << "Datos$"
                                                  << QStringList{"solo_encabezado.xls", "\"Datos\"", "no tiene filas"};
        QTest::newRow("hoja inexistente") << "L:una_columna.xls" << "Hoja9$"
                                          << QStringList{"una_columna.xls", "\"Hoja9\""};
        QTest::newRow("xlsx con nombre .xls") << "E:libro.xls" << "Datos$"
                                              << QStringList{"libro.xls", ".xls", ".csv", ".txt"};
        QTest::newRow("texto por la rama de libros") << "E:datos.txt" << "Datos$"
                                                     << QStringList{"datos.txt", ".xls", ".csv", ".txt"};
        // The row passes only if the damage comes back as a KtError and the test program itself
        // survives.
        QTest::newRow("libro dañado que tumba al lector")
            << "L:danado.xls" << "Datos$" << QStringList{"No se pudo leer el libro", "danado.xls", "dañado"};
        QTest::newRow("libro inexistente") << "E:no_existe.xls" << "Datos$" << QStringList{"no_existe.xls"};
        QTest::newRow("csv inexistente") << "E:no_existe.csv" << "" << QStringList{"no_existe.csv"};
    }
    void fallas()
    {
        QFETCH(QString, ruta);
        QFETCH(QString, hoja);
        QFETCH(QStringList, mensaje);
        // The length 8 is given because the bytes contain zeros; without it the array would end at
        // the first one. PK\x03\x04 is how a ZIP file starts, and an .xlsx is a ZIP.
        escribir(QStringLiteral("libro.xls"), QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + QByteArray(200, 'x'));
        escribir(QStringLiteral("datos.txt"), "a;b\r\n1;2\r\n");
        const QString origen = (ruta.startsWith(u'L') ? libros_ : entrada_) + u'/' + ruta.mid(2);
        QString r = origen;
        const QStringList antes = archivosTrabajo();
        // Without this flag a conversion that did not throw would skip the message checks
        // unnoticed.
        bool lanzado = false;
        try {
            ConvertirArchivoATexto(r, hoja);
        } catch (const KtError& e) {
            lanzado = true;
            for (const QString& m : mensaje)
                QVERIFY2(e.description.contains(m), qPrintable(e.description));
        }
        QVERIFY(lanzado);
        // A failed conversion must leave the caller's path as it was and no partial work file in
        // the folder.
        QCOMPARE(r, origen);
        QCOMPARE(archivosTrabajo(), antes);
    }

    void grabarLineaErrores()
    {
        const QString ruta = entrada_ + QStringLiteral("/errores.txt");
        // GrabarLineaErrores adds to the end of the file, so the byte comparison needs to start
        // from no file. The empty text below still writes its CR LF.
        QFile::remove(ruta);
        GrabarLineaErrores(QStringLiteral("Fila 2: código inválido"), ruta);
        GrabarLineaErrores(QString(), ruta);
        GrabarLineaErrores(QStringLiteral("Fila 9: \u20AC \u4E2D"), ruta);
        // UTF-8 like the work files: a text outside Windows-1252 keeps its characters.
        QCOMPARE(leer(ruta), QByteArray("Fila 2: c\xC3\xB3" "digo inv\xC3\xA1lido\r\n\r\nFila 9: \xE2\x82\xAC \xE4\xB8\xAD\r\n"));
        // The folder does not exist, and it is not created: the call throws.
        QVERIFY_THROWS_EXCEPTION(KtError, GrabarLineaErrores(QStringLiteral("x"), entrada_ + QStringLiteral("/no/hay/e.txt")));
    }
};

// No window is used, so this runs without a display server.
QTEST_GUILESS_MAIN(TstArchivoTrabajo)
#include "tst_archivotrabajo.moc"

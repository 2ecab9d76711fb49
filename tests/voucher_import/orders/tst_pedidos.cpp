// The orders import: workbooks generated from pedidos.json run through the engine in the
// orders mode (vouchers, their lines, column H read back, the renamed workbook, a rerun that
// creates nothing, a failed header procedure), the write-back of one cell on its own, the
// procedure calls a SQL Server connection receives, and the command-line tool.
#include "support/BaseDePrueba.h"
#include "support/HerramientasDePrueba.h"
#include "support/PlanesDePrueba.h"

#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "platform/util/Moneda.h"
#include "platform/workbook/XlsWorkbook.h"
#include "startup/Globales.h"
#include "voucher_import/orders/ImportacionPedidos.h"
#include "voucher_import/run/MotorImportacion.h"
#include "wizard/frmKTImportarComprobantes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QPushButton>
#include <QLineEdit>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Joins the name to the folder in KT_FIXTURES. With the variable unset the path becomes
// "/voucher_import/<name>", so a missing setting shows up as a fixture that cannot be found.
QString Fixture(const QString& nombre)
{
    return qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/voucher_import/") + nombre;
}

// SHA-256 of the file's bytes, used to prove a workbook was left untouched. A path that cannot be
// opened gives an empty array, so two missing files compare equal; the blank-path case of
// rechazados depends on that.
QByteArray Huella(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Column H of sheet "Datos", rows 1 to `filas`.
QStringList ColumnaH(const QString& ruta, int filas)
{
    platform::XlsWorkbook libro;
    // A workbook that cannot be read comes back as a one-entry list naming its path instead of an
    // empty list, so the QCOMPARE in the caller fails and prints which file was at fault.
    if (libro.open(ruta) != platform::XlsWorkbook::OpenResult::Ok || !libro.selectSheet(QStringLiteral("Datos")))
        return {QStringLiteral("<no se pudo leer %1>").arg(ruta)};
    QStringList h;
    // Rows and columns are counted from 0 here: f = 0 is sheet row 1, the heading, and 7 is column
    // H. A caller that wants the heading plus n data rows must ask for n + 1.
    for (int f = 0; f < filas; ++f)
        h << libro.cellText(quint32(f), 7);
    return h;
}

// One run of the orders mode, what it showed and the progress lines.
struct Corrida {
    // The engine's own answer: how the run ended, its transmission number and the counters Altas,
    // Rechazados and YaExiste that the tests compare.
    ResultadoImportacion r;
    QStringList mensajes;
    QStringList progreso;
};

// Runs the engine in this process over whatever database gDB() holds. The script has to be alive
// before the engine starts, because the messages are read back from it after the run; a caller
// that needs the run to stop or answer a question builds its own script, as salirDelAsistente
// does.
Corrida Correr(const QString& ruta)
{
    Corrida c;
    platform::ScopedScript s;
    OpcionesImportacion o;
    o.tipo = TipoImportacion::Pedidos;
    o.ImpBrumas = true;
    o.ruta = ruta;
    MotorImportacion m(o);
    // Keeps each text in the order it was shown, repeats included, so progreso can compare the
    // whole list. The callback writes into the local result by reference, which holds because the
    // engine is destroyed in this same function.
    m.alMostrarEstado = [&](const QString& t, bool) { c.progreso << t; };
    c.r = m.ControlImportacion();
    for (const auto& i : s->ofKind(QStringLiteral("message")))
        c.mensajes << i.text;
    return c;
}

// One row of a generated orders workbook: account, branch, date (yyyy-MM-dd), article,
// quantity and column H.
struct FilaLibro {
    // The constructor lets a row be written as a plain braced list, such as {"112010002", "",
    // "2024-03-05", "7", 1}, with the status left out when column H is to be blank.
    FilaLibro(QString c, QString s, QString f, QString a, QVariant q, QString estado = {})
        : cuenta(std::move(c)), sucursal(std::move(s)), fecha(std::move(f)), articulo(std::move(a)),
          cantidad(std::move(q)), h(std::move(estado))
    {
    }
    // An empty account marks a continuation row: it belongs to the order opened by the nearest row
    // above that has an account. Libro, Pedidos and VerificarLibro all rely on this rule.
    QString cuenta, sucursal, fecha, articulo;
    // A variant and not a number, so that a test can put text such as "dos" where the importer
    // expects a quantity.
    QVariant cantidad;
    QString h;
};

// Counts the orders booked while a tool runs, on a connection of its own.
class Espia {
public:
    // The connection has a fixed name of its own, apart from the one the tests use, so only one of
    // these may exist at a time. It is opened read-only and waits up to 5000 ms for a lock, which
    // lets it watch the database while the tool writes to it.
    explicit Espia(const QString& base)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("espia"));
        db.setDatabaseName(base);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
    }
    // The query and the database handles used by this class are locals that are gone by now, as Qt
    // requires before a named connection is removed.
    ~Espia() { QSqlDatabase::removeDatabase(QStringLiteral("espia")); }
    int pedidos() const
    {
        // Sees what the tool has committed, not the order it is in the middle of booking. A query
        // that fails answers 0, so the polling loops that call this simply look again instead of
        // stopping early.
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("espia")));
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")) && q.next() ? q.value(0).toInt() : 0;
    }
};

}  // namespace

// Tests run on the demo database of the base class. Most follow one path: put a workbook in
// carpeta_ with Copia or Libro, run it with Correr or with the command-line tool, then compare the
// voucher tables, the messages and column H of the file under its old or new name. Tests that
// start the tool first let go of the shared database with LiberarGDB and reopen it with
// AbrirBaseCompartida before they query it.
class TstPedidos : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir libros_;
    // Holds work files, helper scripts and the JSON written by Libro. The importer's temporary
    // files are directed here too, in this process and in the tool through TMPDIR, so the tests
    // can look for them.
    QTemporaryDir temporal_;
    // Replaced by a new folder each time the base is prepared; the old one is deleted with its
    // contents, so a renamed workbook or a leftover from one preparation cannot be met in the
    // next.
    std::unique_ptr<QTemporaryDir> carpeta_;

    // Fixes the state that outcomes depend on. With the local date held at 5 March 2024 the
    // renamed workbook ends in "05032024_procesado.xls" whatever day the tests run. The cell
    // interpreter is reset here as well, because a test that fails between setting and resetting
    // it returns early.
    void prepararBase() override
    {
        gUsuarioLogeado = QStringLiteral("DEMO");
        carpeta_ = std::make_unique<QTemporaryDir>();
        pedidos::FijarFechaLocal(QDate(2024, 3, 5));
        pedidos::FijarInterpreteCelda(QString());
    }

    // A fresh copy of a generated workbook in this test's own folder.
    QString Copia(const QString& nombre)
    {
        const QString destino = carpeta_->filePath(nombre);
        // The name may carry a folder, as "carpeta.con.punto/pedidos.xls" does, and that folder
        // has to exist before the copy.
        QDir().mkpath(QFileInfo(destino).absolutePath());
        // QFile::copy refuses to overwrite, so an earlier copy goes first. A copy that fails gives
        // an empty path, which the callers that check it report at once.
        QFile::remove(destino);
        return QFile::copy(libros_.filePath(nombre), destino) ? destino : QString();
    }

private slots:
    // Generates the workbooks of pedidos.json once for the whole class. The tests work on copies
    // from Copia, so the originals in libros_ keep their contents from one test to the next.
    void initTestCase()
    {
        QVERIFY(libros_.isValid() && temporal_.isValid());
        LibSistema::EstablecerBaseTemporal(temporal_.path());
        const ResultadoHijo py =
            CorrerPython({qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata/generar_libros.py"),
                          libros_.path(), Fixture(QStringLiteral("pedidos.json"))});
        QVERIFY2(py.bien(), qPrintable(py.descripcion()));
    }
    // Clears the setting so that nothing in the process keeps pointing at temporal_, which is
    // deleted with the test object.
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }

    void libros_data()
    {
        QTest::addColumn<QString>("libro");
        QTest::addColumn<QStringList>("comprobantes");  // IDCOMPROBANTE|CUENTA|IMPORTE|TRANSMISION|USUARIO|FECHA
        QTest::addColumn<QStringList>("lineas");        // IDCOMPROBANTE|idarticulo|Cantidad|Precio|IMPUESTOS|TRANSMISION
        QTest::addColumn<QStringList>("h");             // column H from row 1
        // The tail shared by vouchers of run 1: transmission, user text and date. The user text is
        // compared exactly as it is spelled here.
        const QString u = QStringLiteral("|1|Importarcion de pedidos|05/03/2024");
        const QString v = QStringLiteral("Verificar");
        // A voucher's identifier is branch 9997, an eight-digit number and the letter X run
        // together: 9997 + 00000001 + X. sentenciasServidor shows the same parts sent as separate
        // values.
        const QString p1 = QStringLiteral("999700000001X"), p2 = QStringLiteral("999700000002X");
        // The ending of a status: type N and the number of the run that wrote the voucher. It
        // starts with a space, which separates it from the identifier or the refusal text before
        // it.
        const QString t1 = QStringLiteral(" TR: N 1");
        // The amount agrees with 3 x ((1000 - 12) x 1.21 + 12) + 2 x 2500.5 x 1.105 + ((5000 -
        // 350) x 1.21 + 350) = 15125.045, expected as 15125.04. A change in how the total is
        // rounded would therefore show in this row. The status stands on the order's first row,
        // and its other two rows stay blank.
        QTest::newRow("pedido de tres filas")
            << "tres_filas.xls" << QStringList{p1 + "|112010002|15125.04" + u}
            << QStringList{p1 + "|7|3|1000|12|1", p1 + "|8|2|2500.5|0|1",
                           p1 + "|9|1|5000|350|1"}
            << QStringList{v, p1 + t1, "", ""};
        // The second voucher is dated 06/03/2024 while the local date is fixed at the 5th, so the
        // date stored has to come from the order and not from the day of the run.
        QTest::newRow("dos pedidos seguidos")
            << "dos_pedidos.xls"
            << QStringList{p1 + "|112010002|2763.05" + u,
                           p2 + "|112010002|1207.48|1|Importarcion de pedidos|06/03/2024"}
            << QStringList{p1 + "|8|1|2500.5|0|1", p2 + "|7|1|1000|12|1"}
            << QStringList{v, p1 + t1, p2 + t1};
        // A new branch starts a new order even for the same account. Article 7 costs 1000 in the
        // first and 900 in the second, so prices are looked up per branch; the second total agrees
        // with (900 - 12) x 1.21 + 12 + 2 x 2400 x 1.105 = 6390.48.
        QTest::newRow("cambio de sucursal, clase 2")
            << "cambio_sucursal.xls"
            << QStringList{p1 + "|112010002|1207.48" + u, p2 + "|112010002|6390.48" + u}
            << QStringList{p1 + "|7|1|1000|12|1", p2 + "|7|1|900|12|1",
                           p2 + "|8|2|2400|0|1"}
            << QStringList{v, p1 + t1, p2 + t1, ""};
        // A line with quantity 0 is left out, and the rest of the order is booked: only article 8
        // is stored and the total is its 2500.5 x 1.105 = 2763.05.
        QTest::newRow("cantidad 0") << "cantidad_cero.xls" << QStringList{p1 + "|112010002|2763.05" + u}
                                    << QStringList{p1 + "|8|1|2500.5|0|1"} << QStringList{v, p1 + t1, ""};
        // With its one line dropped the order has nothing to book. No voucher is created, but the
        // row still receives a status that explains why, with the run's number after it.
        QTest::newRow("su unica linea con cantidad 0: ningun pedido")
            << "solo_cantidad_cero.xls" << QStringList{} << QStringList{}
            << QStringList{v, "PEDIDO SIN ARTICULOS, NO SE GRABO" + t1};
        // An article that is not found does not stop the order. Its line is stored with price and
        // tax 0, so the total of 2763.05 comes from article 8 alone.
        QTest::newRow("articulo desconocido")
            << "articulo_desconocido.xls" << QStringList{p1 + "|112010002|2763.05" + u}
            << QStringList{p1 + "|PED-NOEXISTE|2|0|0|1", p1 + "|8|1|2500.5|0|1"}
            << QStringList{v, p1 + t1, ""};
        // A refusal of this kind is told in column H and nowhere else: libros() expects no message
        // for it and still expects the run to be registered and the workbook renamed.
        QTest::newRow("cuenta inexistente") << "cuenta_inexistente.xls" << QStringList{} << QStringList{}
                                            << QStringList{v, "NO EXISTE LA CUENTA" + t1, ""};
        // The two spaces at the end of the text are part of it; with the one that opens the run
        // ending, three stand before "TR:".
        QTest::newRow("sucursal inexistente") << "sucursal_inexistente.xls" << QStringList{} << QStringList{}
                                              << QStringList{v, "NO EXISTE LA CUENTA O SUCURSAL  " + t1};
        // Row 2 carries a status from run 3, so its order is passed over, and reading goes on to
        // the unmarked order in row 5. That one takes number 1: numbers come from the database,
        // not from the statuses found in the sheet.
        QTest::newRow("fila ya marcada, se lee hasta el final")
            << "ya_marcada.xls" << QStringList{p1 + "|112010002|2763.05" + u}
            << QStringList{p1 + "|8|1|2500.5|0|1"}
            << QStringList{v, "999700000009X TR: N 3", "", "", p1 + t1};
        // The expected heading in H1 is "Verificar" here as well, so the column must be complete
        // after the write-back.
        QTest::newRow("hoja de siete columnas") << "siete_columnas.xls" << QStringList{p1 + "|112010002|2763.05" + u}
                                                << QStringList{p1 + "|8|1|2500.5|0|1"} << QStringList{v, p1 + t1};
        // Guards the split of the name: the last dot has to be looked for in the file name, since
        // a dot in the folder must not cut the path there.
        QTest::newRow("carpeta con punto") << "carpeta.con.punto/pedidos.xls"
                                           << QStringList{p1 + "|112010002|2763.05" + u}
                                           << QStringList{p1 + "|8|1|2500.5|0|1"} << QStringList{v, p1 + t1};
    }
    // Checks each workbook of libros_data from end to end: the result, the three tables, the
    // renamed file with its statuses, the temporary folder, and then a rerun that must change none
    // of the vouchers.
    void libros()
    {
        QFETCH(QString, libro);
        QFETCH(QStringList, comprobantes);
        QFETCH(QStringList, lineas);
        QFETCH(QStringList, h);
        const QString ruta = Copia(libro);
        QVERIFY(!ruta.isEmpty());
        const Corrida c = Correr(ruta);
        QCOMPARE(c.r.fin, FinImportacion::Finalizada);
        QCOMPARE(c.r.NroTransmision, QStringLiteral("1"));
        QCOMPARE(c.mensajes, QStringList{});

        const QString sqlCpte = QStringLiteral("SELECT IDCOMPROBANTE, CUENTA, IMPORTE, TRANSMISION, USUARIO, "
                                               "FechaHora_Grabacion FROM V_MV_CPTE WHERE TC = 'NP' ORDER BY ID");
        const QString sqlLineas = QStringLiteral("SELECT IDCOMPROBANTE, idarticulo, Cantidad, Precio, IMPUESTOS, "
                                                 "TRANSMISION FROM V_MV_CPTEINSUMOS WHERE TC = 'NP' ORDER BY ID");
        QCOMPARE(FilasConImportes(sqlCpte), comprobantes);
        QCOMPARE(FilasConImportes(sqlLineas), lineas);
        // Read before the second run, because a run takes a transmission number even when it books
        // nothing, as encabezadoFallido shows with its N 2.
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT Tipo, Transmision FROM MV_TRANSMISIONES")), QStringList{"N|1"});

        // Renamed at its last dot, the statuses in column H.
        const QString nuevo = QFileInfo(ruta).absolutePath() + QLatin1Char('/') + QFileInfo(ruta).completeBaseName()
            + QStringLiteral("05032024_procesado.xls");
        // Both halves matter: the new name has to exist and the old one has to be gone, or a copy
        // left behind could be imported again by mistake.
        QVERIFY2(QFileInfo::exists(nuevo) && !QFileInfo::exists(ruta), qPrintable(nuevo));
        QCOMPARE(ColumnaH(nuevo, int(h.size())), h);
        QVERIFY(c.progreso.last().endsWith(QStringLiteral(" FIN. Se cambio el nombre del archivo por: ")
                                           + QFileInfo(nuevo).fileName()));
        // No work file left behind.
        QDirIterator trabajos(temporal_.path(), {QStringLiteral("importar_*")}, QDir::Files,
                              QDirIterator::Subdirectories);
        QVERIFY2(!trabajos.hasNext(), qPrintable(trabajos.hasNext() ? trabajos.next() : QString()));

        // A second run on the renamed workbook creates nothing.
        const Corrida otra = Correr(nuevo);
        QCOMPARE(otra.r.fin, FinImportacion::Finalizada);
        QCOMPARE(otra.mensajes, QStringList{});
        QCOMPARE(FilasConImportes(sqlCpte), comprobantes);
        QCOMPARE(FilasConImportes(sqlLineas), lineas);
        // The rerun renames the workbook once more, so its statuses are read under the name
        // derived from the already renamed file. They must be those of the first run, transmission
        // number included.
        QCOMPARE(ColumnaH(NombreProcesado2(nuevo), int(h.size())), h);
    }

    // The progress line of a whole run, text by text: an order is booked once its last row
    // is read.
    void progreso()
    {
        const QString ruta = Copia(QStringLiteral("tres_filas.xls"));
        const Corrida c = Correr(ruta);
        const QString id = QStringLiteral("999700000001X");
        // The first three texts come from the counting pass, where the total grows from 1 to 3
        // while nothing is done yet. The next three come from the reading pass. The header and
        // detail texts appear only after "3 de 3". As whole lists are compared, an extra, missing
        // or reordered text fails the test.
        QCOMPARE(c.progreso,
                 (QStringList{
                     "Procesando...0 de 1Contando...  1", "Procesando...0 de 2Contando...  2",
                     "Procesando...0 de 3Contando...  3", "Procesando...1 de 3Contando...1",
                     "Procesando...2 de 3Contando...2", "Procesando...3 de 3Contando...3",
                     "Procesando...3 de 3Grabando Encabezado : " + id,
                     "Procesando...3 de 3Grabando Detalle de: " + id + " Articulo: 7 | ALFAJOR",
                     "Procesando...3 de 3Grabando Detalle de: " + id + " Articulo: 8 | DULCE",
                     "Procesando...3 de 3Grabando Detalle de: " + id + " Articulo: 9 | LICOR",
                     "Procesando...3 de 3 FIN. Se cambio el nombre del archivo por: tres_filas05032024_procesado.xls"}));
    }

    // Workbooks that are not imported: the message, no run, the file as it was.
    void rechazados_data()
    {
        QTest::addColumn<QString>("libro");
        QTest::addColumn<QString>("mensaje");
        // Columns are numbered from 1 in the message: "codigo" is the fifth heading, after cuenta,
        // sucursal, razon social and fecha.
        QTest::newRow("encabezado") << "encabezado_erroneo.xls"
                                    << "? Error en el encabezado de la columna 5\r\nSe esperaba: 'codigo' pero se "
                                       "encontro: 'articulo'";
        QTest::newRow("sin hoja Datos") << "sin_datos.xls"
                                        << QString::fromUtf8("? No se pudo validar el archivo. Verifique que exista la "
                                                             "hoja 'Datos' y que sea un archivo Excel valido.\r\n"
                                                             "Detalle: No se encontró la hoja \"Datos\".");
        // An empty name tells rechazados() to use a path made of blanks instead of copying a
        // workbook.
        QTest::newRow("sin ruta") << "" << "Debe seleccionar un archivo a importar";
        QTest::newRow("csv") << "pedidos.csv"
                             << "El archivo de pedidos debe ser un libro de Excel 97-2003 (.xls): el estado de cada "
                                "pedido se escribe en su columna H. No se importo nada.";
    }
    void rechazados()
    {
        QFETCH(QString, libro);
        QFETCH(QString, mensaje);
        QString ruta;
        if (libro.isEmpty()) {
            // Two spaces and not an empty string, so the test also requires that a path of blanks
            // counts as no path.
            ruta = QStringLiteral("  ");
        } else if (libro.endsWith(QLatin1String(".csv"))) {
            // Written here with the right headings and a complete row, so what is refused is the
            // kind of file. The file object closes at the end of this branch, before the hash and
            // the run read the contents.
            ruta = carpeta_->filePath(libro);
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("cuenta;sucursal;razon social;fecha;codigo;descripcion;cantidad;Verificar\r\n"
                    "112010002;;X;05/03/2024;8;DULCE;1;\r\n");
        } else {
            ruta = Copia(libro);
        }
        const QByteArray antes = Huella(ruta);
        const Corrida c = Correr(ruta);
        QCOMPARE(c.mensajes, QStringList{mensaje});
        QCOMPARE(Huella(ruta), antes);
        // A refused file must not even use up a transmission number, so the register has to be
        // empty as well as the voucher table.
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES")), QStringList{"0"});
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")), QStringList{"0"});
    }

    // The header procedure's date as the server converts it; a null one (a blank text to the
    // stand-in) is refused, never dated 1900.
    void fechaDelEncabezado()
    {
        // The values go by position, in the order of the twelve marks that sentenciasServidor
        // expects for this procedure. The date is at index 2, the one that the loop replaces.
        QStringList args{"112010002", "", "", "", "", "", "NP", "9997", "00000001", "X", "", "999700000001X"};
        // A null text, a blank one and a day that does not exist. Each has to throw, and the count
        // after the loop shows that none left a voucher behind.
        for (const QString& mala : {QString(), QStringLiteral("  "), QStringLiteral("35/03/2024")}) {
            args[2] = mala;
            QVERIFY_THROWS_EXCEPTION(KtError, pedidos::AltaComprobante(*gDB().gCnn, args));
        }
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")), QStringList{"0"});
        args[2] = QStringLiteral("2024-03-05");
        pedidos::AltaComprobante(*gDB().gCnn, args);
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT FECHA FROM V_MV_CPTE")), QStringList{"05/03/2024"});
    }

    // A header procedure that fails leaves the row without status; the next run creates the order.
    void encabezadoFallido()
    {
        // The normal procedures are registered first and the failing one afterwards, so that the
        // failing one is the last registered under its name while the others work as usual.
        pedidos::RegistrarProcedimientos();
        Conexion::registrarProcedimiento(QStringLiteral("sp_web_Alta_Comprobante"),
                                         [](Conexion& cn, const QStringList&) -> Conexion::Filas {
                                             // The failure is both listed in the connection's
                                             // Errors and thrown, and the run's message has to
                                             // carry its text, "sin permiso".
                                             cn.Errors.Add({ErrAdo::Command, QStringLiteral("sin permiso"), {}, 229, {}});
                                             throw KtError(ErrAdo::Command, QStringLiteral("sin permiso"));
                                         });
        const QString ruta = Copia(QStringLiteral("dos_pedidos.xls"));
        const Corrida c = Correr(ruta);
        // Put back before the checks: a QCOMPARE that fails returns from the method, and the
        // failing procedure would stay registered for the tests that follow.
        Conexion::registrarProcedimiento(QStringLiteral("sp_web_Alta_Comprobante"), pedidos::AltaComprobante);
        QCOMPARE(c.r.fin, FinImportacion::Finalizada);
        // Two orders fail but the user sees one message, which lists both by sheet row. Row 1 is
        // the heading, so the first order is "Fila 2".
        QCOMPARE(c.mensajes.size(), 1);
        QVERIFY2(c.mensajes.first().contains(QStringLiteral("Fila 2: el pedido de la cuenta 112010002 no se grabo: sin "
                                                            "permiso"))
                     && c.mensajes.first().contains(QStringLiteral("Fila 3: el pedido de la cuenta 112010002 no se grabo")),
                 qPrintable(c.mensajes.first()));
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")), QStringList{"0"});
        const QString nuevo = pedidos::NombreProcesado(ruta, QDate(2024, 3, 5));
        // The run counts as finished and the workbook is renamed although nothing was booked.
        // Column H stays blank on the failed rows, and that is what lets the next run try them
        // again.
        QCOMPARE(ColumnaH(nuevo, 3), (QStringList{"Verificar", "", ""}));

        const Corrida otra = Correr(nuevo);
        QCOMPARE(otra.mensajes, QStringList{});
        // Numbering starts at 1, so the failed attempts used up no voucher numbers. The statuses
        // below say N 2 because the failed run did use a transmission number.
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT IDCOMPROBANTE FROM V_MV_CPTE ORDER BY ID")),
                 (QStringList{"999700000001X", "999700000002X"}));
        QCOMPARE(ColumnaH(NombreProcesado2(nuevo), 3),
                 (QStringList{"Verificar", "999700000001X TR: N 2", "999700000002X TR: N 2"}));
    }

    // Marks that cannot be written (here refused by the database as a user without rights
    // on the table would be): no order is booked, and the message says why.
    void sinMarcas()
    {
        QSqlQuery q(gDB().gCnn->baseQt());
        // The trigger aborts an insert of an orders mark and leaves other types of voucher alone,
        // which gives the refusal without needing a second database user.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER sin_marcas BEFORE INSERT ON AUX_MV_CTROL_CPTE WHEN NEW.TC = 'NP' "
                                      "BEGIN SELECT RAISE(ABORT, 'INSERT permission denied on object "
                                      "AUX_MV_CTROL_CPTE'); END")));
        const QString ruta = Copia(QStringLiteral("dos_pedidos.xls"));
        const QByteArray antes = Huella(ruta);
        const Corrida c = Correr(ruta);
        QCOMPARE(c.r.fin, FinImportacion::RechazadaEnControl);
        QCOMPARE(c.mensajes.size(), 1);
        QVERIFY2(c.mensajes.first().startsWith(QStringLiteral("No se pueden escribir en la tabla AUX_MV_CTROL_CPTE"))
                     && c.mensajes.first().contains(QStringLiteral("permission denied"))
                     && c.mensajes.first().endsWith(QStringLiteral("No se importo nada.")),
                 qPrintable(c.mensajes.first()));
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")), QStringList{"0"});
        // With no transmission registered and the file's bytes unchanged, the check on the marks
        // has to come before the run writes anything lasting.
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES")), QStringList{"0"});
        QCOMPARE(Huella(ruta), antes);
    }

    // A database user who may not create tables imports orders as before: the run sends no
    // statement that makes or changes a table, and keeps its marks as control rows.
    void sinDerechoDeCrear()
    {
        const QString ruta = Copia(QStringLiteral("dos_pedidos.xls"));
        Corrida c;
        // The run happens inside the tracer, which returns the statements and not the outcome, so
        // the result is handed out through the variable captured by reference.
        const QStringList sentencias = TrazarSentencias([&] { c = Correr(ruta); });
        QCOMPARE(c.mensajes, QStringList{});
        QCOMPARE(c.r.Altas, 2);
        for (const QString& t : sentencias) {
            // Trimmed and put in capitals so that leading blanks or lower case cannot hide a
            // statement that makes or changes a table.
            const QString u = t.trimmed().toUpper();
            QVERIFY2(!u.startsWith(QLatin1String("CREATE")) && !u.startsWith(QLatin1String("ALTER"))
                         && !u.startsWith(QLatin1String("DROP")),
                     qPrintable(t));
        }
        // One control row per order, with the voucher's number and amount. The run is named inside
        // MENSAJE while the TRANSMISION column stays 0. For NOMBRE only the length is compared.
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT TC, SUCURSAL, NUMERO, LETRA, IMPORTE, CUENTA, TRANSMISION, "
                                                 "MENSAJE, LENGTH(NOMBRE) FROM AUX_MV_CTROL_CPTE ORDER BY id")),
                 (QStringList{"NP|9997|00000001|X|2763.05|112010002|0|PEDIDO IMPORTADO TR: N 1|40",
                              "NP|9997|00000002|X|1207.48|112010002|0|PEDIDO IMPORTADO TR: N 1|40"}));
    }

    // Statuses that cannot be written: every order is still booked once and marked in the
    // database; the run is not clean and the workbook keeps its name. A rerun on the same
    // rows (here re-saved under another name) books nothing again and writes the statuses
    // with the run that booked them.
    void escrituraFallida()
    {
        const QString ruta = Copia(QStringLiteral("dos_pedidos.xls"));
        // /bin/false exits with an error and does nothing, so each attempt to write statuses fails
        // while the booking itself goes on as normal.
        pedidos::FijarInterpreteCelda(QStringLiteral("/bin/false"));
        const Corrida c = Correr(ruta);
        pedidos::FijarInterpreteCelda(QString());
        QCOMPARE(c.mensajes.size(), 1);
        QVERIFY2(c.mensajes.first().startsWith(QStringLiteral("No se pudieron escribir los estados de 2 filas del libro")),
                 qPrintable(c.mensajes.first()));
        // Not a clean run: the tool's status says so.
        QCOMPARE(c.r.Rechazados, 1);
        // Both orders count as booked, while Rechazados above is 1 for the two statuses that were
        // not written: the failed write adds one to the count, not one per row.
        QCOMPARE(c.r.Altas, 2);
        QVERIFY(QFileInfo::exists(ruta));
        QCOMPARE(ColumnaH(ruta, 3), (QStringList{"Verificar", "", ""}));
        const QString sql = QStringLiteral("SELECT IDCOMPROBANTE, IMPORTE FROM V_MV_CPTE ORDER BY ID");
        const QStringList pedidos{"999700000001X|2763.05", "999700000002X|1207.48"};
        QCOMPARE(FilasConImportes(sql), pedidos);

        // The new name shows that orders are not recognised by the name of their workbook. Column
        // H is still blank, so the marks in the database are what stops a second booking.
        const QString otro = carpeta_->filePath(QStringLiteral("guardado_otra_vez.xls"));
        QVERIFY(QFile::rename(ruta, otro));
        const Corrida r = Correr(otro);
        QCOMPARE(r.mensajes, QStringList{});
        QCOMPARE(r.r.Altas, 0);
        QCOMPARE(r.r.Rechazados, 0);
        QCOMPARE(FilasConImportes(sql), pedidos);
        // Still one line for each of the two orders: a rerun that appended lines to a voucher it
        // already knows would be caught here even though the voucher count is right.
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS")), QStringList{"2"});
        QCOMPARE(ColumnaH(NombreProcesado2(otro), 3),
                 (QStringList{"Verificar", "999700000001X TR: N 1", "999700000002X TR: N 1"}));
    }

    // A refused order mended and imported again before a booked order of two rows: it is
    // booked with its own line only, and the booked order's second row is known as booked
    // (it belongs to that order, whatever column H says). A plain rerun books nothing.
    void pedidoCorregido_data()
    {
        QTest::addColumn<bool>("corregir");
        QTest::newRow("corregido") << true;
        QTest::newRow("sin corregir") << false;
    }
    void pedidoCorregido()
    {
        // The first workbook holds order A in row 2 with quantity "dos", order B in rows 3 and 4,
        // and order C in rows 5 and 6 with quantity "x" in its second row. Only B can be booked.
        // The second workbook holds A, mended or not, followed by B with its status.
        QFETCH(bool, corregir);
        const QString ruta = Libro(QStringLiteral("corregir.xls"),
                                   {{"112010001", "", "2024-03-04", "7", "dos"},
                                    {"112010002", "", "2024-03-05", "8", 1},
                                    {"", "", "", "9", 2},
                                    {"112010002", "", "2024-03-06", "7", 1},
                                    {"", "", "", "8", "x"}});
        const Corrida c = Correr(ruta);
        QCOMPARE(c.r.Altas, 1);
        QCOMPARE(c.r.Rechazados, 2);
        const QString procesado = NombreProcesado2(ruta);
        QCOMPARE(c.mensajes.size(), 1);
        // Each refusal names the row at fault, and the notice the workbook as it is named now.
        for (const QString& parte :
             {QStringLiteral("columna H del libro ") + procesado,
              QStringLiteral("Fila 2: el pedido de la cuenta 112010001 no se grabo: la cantidad \"dos\" del articulo 7 "
                             "no es un numero"),
              QStringLiteral("Fila 6 (pedido de la fila 5): el pedido de la cuenta 112010002 no se grabo: la cantidad "
                             "\"x\" del articulo 8 no es un numero")})
            QVERIFY2(c.mensajes.first().contains(parte), qPrintable(c.mensajes.first()));
        // Only B's first row has a status. The rows of A and C stay blank so that they are tried
        // again, and B's second row is blank because an order is marked on its first row alone.
        QCOMPARE(ColumnaH(procesado, 6), (QStringList{"Verificar", "", "999700000001X TR: N 1", "", "", ""}));
        const QString sql = QStringLiteral("SELECT IDCOMPROBANTE, idarticulo, Cantidad FROM V_MV_CPTEINSUMOS ORDER BY ID");
        const QStringList lineasB{"999700000001X|8|1", "999700000001X|9|2"};
        QCOMPARE(FilasConImportes(sql), lineasB);

        // The processed workbook with A's quantity mended (or not).
        const QString otra = Libro(QStringLiteral("corregido.xls"),
                                   {{"112010001", "", "2024-03-04", "7", corregir ? QVariant(1) : QVariant("dos")},
                                    {"112010002", "", "2024-03-05", "8", 1, "999700000001X TR: N 1"},
                                    {"", "", "", "9", 2}});
        const Corrida r = Correr(otra);
        QCOMPARE(r.r.Altas, corregir ? 1 : 0);
        QCOMPARE(r.r.Rechazados, corregir ? 0 : 1);
        QCOMPARE(FilasConImportes(sql), corregir ? lineasB + QStringList{"999700000002X|7|1"} : lineasB);
        QCOMPARE(ColumnaH(NombreProcesado2(otra), 4),
                 (QStringList{"Verificar", corregir ? "999700000002X TR: N 2" : "", "999700000001X TR: N 1", ""}));
    }

    // An order is its content: identical orders of one workbook are counted, so a copy
    // inserted later is booked once more and the ones booked stay booked. Two workbooks whose
    // orders share their first row are two orders.
    void pedidosIguales()
    {
        // The same row is used in the three workbooks, so the orders differ only in how many
        // copies there are and in the rows that follow.
        const FilaLibro a{"112010002", "", "2024-03-05", "7", 1};
        const Corrida uno = Correr(Libro(QStringLiteral("iguales.xls"), {a, a}));
        QCOMPARE(uno.r.Altas, 2);
        // Sheet rows 2, 4 and 5 are equal. Two copies are already booked, so rows 2 and 4 get
        // vouchers 1 and 2 back with run N 1. Row 3 is another account's order and becomes voucher
        // 3, and the third copy becomes voucher 4: two new ones and two known.
        const Corrida dos = Correr(Libro(QStringLiteral("iguales_mas.xls"), {a, {"112010001", "", "2024-03-05", "7", 1}, a, a}));
        QCOMPARE(dos.r.Altas, 2);
        QCOMPARE(dos.r.YaExiste, 2);
        QCOMPARE(ColumnaH(NombreProcesado2(carpeta_->filePath(QStringLiteral("iguales_mas.xls"))), 5),
                 (QStringList{"Verificar", "999700000001X TR: N 1", "999700000003X TR: N 2", "999700000002X TR: N 1",
                              "999700000004X TR: N 2"}));
        // Starts with the row that has been booked before but adds a second line, so its content
        // is different and it must become voucher 5 with both lines.
        const Corrida tres = Correr(Libro(QStringLiteral("misma_primera.xls"), {a, {"", "", "", "8", 2}}));
        QCOMPARE(tres.r.Altas, 1);
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT idarticulo FROM V_MV_CPTEINSUMOS WHERE IDCOMPROBANTE = "
                                                 "'999700000005X' ORDER BY ID")),
                 (QStringList{"7", "8"}));
    }

    // A hidden rewrite file that a killed write left beside the workbook goes with the next
    // run once it is old and open nowhere; a recent one may be another run's and stays.
    void escrituraHuerfana()
    {
        const QString ruta = Copia(QStringLiteral("dos_pedidos.xls"));
        const QString carpeta = QFileInfo(ruta).absolutePath();
        // The hidden name is built from the workbook's own name, a process number and a counter,
        // the same pattern that enlaceCambiado fills in with $PPID and 0 to 9.
        const QString vieja = carpeta + QStringLiteral("/.dos_pedidos.xls.escritura-99999-0.xls");
        const QString nueva = carpeta + QStringLiteral("/.dos_pedidos.xls.escritura-99999-1.xls");
        for (const QString& f : {vieja, nueva}) {
            QFile h(f);
            QVERIFY(h.open(QIODevice::WriteOnly));
            h.write("a medias");
        }
        {
            QFile h(vieja);
            QVERIFY(h.open(QIODevice::ReadWrite));
            // The time is set on a file opened again after its contents were written and closed;
            // writing afterwards would bring the time back to the present. One hour back is old
            // enough to be cleared, while the other file keeps the current time.
            QVERIFY(h.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        const Corrida c = Correr(ruta);
        QCOMPARE(c.mensajes, QStringList{});
        // The whole folder is compared, hidden files included: the recent leftover stays, the old
        // one is gone, and the run has added nothing besides the renamed workbook.
        QCOMPARE(QDir(carpeta).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{".dos_pedidos.xls.escritura-99999-1.xls", "dos_pedidos05032024_procesado.xls"}));
    }

    // In a folder other users may write (no sticky bit), names swapped for links to the
    // importer's own files while the workbook is rewritten are never followed: the file
    // linked keeps its bytes and its mode, and the workbook gets its statuses.
    void enlaceCambiado()
    {
        const QString ruta = Copia(QStringLiteral("dos_pedidos.xls"));
        const QString carpeta = QFileInfo(ruta).absolutePath();
        // Gives the folder's group the right to write, which is the setting the test is about; the
        // folder is created without it.
        QVERIFY(QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                   | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                   | QFile::ExeOther));
        const QString bashrc = temporal_.filePath(QStringLiteral("bashrc"));
        {
            QFile f(bashrc);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("export PATH\n");
        }
        // The mode is set explicitly so that it does not depend on the umask of whoever runs the
        // tests. It is compared with 0644 after the run.
        QFile::setPermissions(bashrc, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // The "interpreter" first plants the links where a rewrite beside the workbook could
        // put its file, as a member of the folder's group would, then runs python.
        const QString guion = temporal_.filePath(QStringLiteral("enlaces.sh"));
        QFile g(guion);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // $PPID is the process that launched the script, the importer, so the links get the names
        // that this run could choose with counters 0 to 9. The exec then hands the original
        // arguments to python, and the rewrite continues as if nothing had come between.
        g.write(QStringLiteral("#!/bin/sh\nfor n in 0 1 2 3 4 5 6 7 8 9; do\n"
                               "  f='%1/.dos_pedidos.xls.escritura-'$PPID-$n.xls\n"
                               "  rm -f \"$f\"; ln -s '%2' \"$f\"\ndone\nexec /usr/bin/python3 \"$@\"\n")
                    .arg(carpeta, bashrc)
                    .toUtf8());
        // Closed before it is used: the script has to be complete on disk, and a file still open
        // for writing may be refused when it is executed.
        g.close();
        QFile::setPermissions(guion, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        pedidos::FijarInterpreteCelda(guion);
        const Corrida c = Correr(ruta);
        pedidos::FijarInterpreteCelda(QString());
        QCOMPARE(c.mensajes, QStringList{});
        QFile f(bashrc);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("export PATH\n"));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(bashrc).constData(), &st) == 0);
        // The mask drops the file-type bits that st_mode also holds and leaves the permissions to
        // compare.
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
        const QString procesado = NombreProcesado2(ruta);
        QVERIFY(!QFileInfo(procesado).isSymLink());
        QCOMPARE(ColumnaH(procesado, 3), (QStringList{"Verificar", "999700000001X TR: N 1", "999700000002X TR: N 1"}));
        const QStringList enlaces = QDir(carpeta).entryList({QStringLiteral(".dos_pedidos.xls.escritura-*")},
                                                            QDir::System | QDir::Hidden | QDir::Files);
        // All ten links are still there and are still links, so the run neither wrote over them
        // nor cleared them away.
        QCOMPARE(enlaces.size(), 10);
        for (const QString& e : enlaces)
            QVERIFY(QFileInfo(carpeta + QLatin1Char('/') + e).isSymLink());
    }

    // "Salir" of the wizard in orders mode during a run, answered Yes: the order being
    // booked is finished, the next is left for the next run, the statuses of what was
    // booked are written and the workbook keeps its name; the register says it stopped.
    void salirDelAsistente()
    {
        const QString ruta = Copia(QStringLiteral("dos_pedidos.xls"));
        platform::ScopedScript s;
        // Queues the Yes for the question that "Salir" asks while an import is running.
        s->push(platform::vbYes);
        frmKTImportarComprobantes f(ModoArranque::Pedidos);
        f.Cargar();
        f.alMostrarControl = {};
        f.show();
        f.txtruta->setText(ruta);
        ResultadoImportacion r;
        // The form hands its engine to this hook, so the test can put itself between the engine
        // and the form. It also keeps the result, which the checks after the click on cmdImportar
        // need.
        f.Arranque().correrMotor = [&](MotorImportacion& m) {
            // The form's own callback is kept and called after the test's step, so the wizard goes
            // on showing progress as it would in use.
            const auto estado = m.alMostrarEstado;
            m.alMostrarEstado = [&](const QString& t, bool rojo) {
                // Presses the button when the first order's header is being booked. Once the
                // question has been recorded the condition is false, so the second order's header
                // could not press it again.
                if (t.contains(QLatin1String("Grabando Encabezado")) && s->ofKind(QStringLiteral("message")).isEmpty())
                    f.CmdSalir->click();
                if (estado)
                    estado(t, rojo);
            };
            r = m.ControlImportacion();
            return r;
        };
        f.cmdImportar->click();
        QCOMPARE(s->ofKind(QStringLiteral("message")).size(), 1);
        QCOMPARE(r.fin, FinImportacion::DetenidaPorUsuario);
        // The stop is honoured between orders: the one whose header was being written is completed
        // and the second is not started.
        QCOMPARE(r.Altas, 1);
        QVERIFY2(r.mensaje.startsWith(QStringLiteral("Importacion de pedidos detenida por el usuario despues de la "
                                                     "fila 2 del libro")),
                 qPrintable(r.mensaje));
        QVERIFY(!f.isVisible());
        QCOMPARE(ColumnaH(ruta, 3), (QStringList{"Verificar", "999700000001X TR: N 1", ""}));
        // The stopped run is still registered, with 1 received for the order booked; detencion
        // checks the same column against the number of vouchers.
        QCOMPARE(FilasTexto(QStringLiteral("SELECT registros_recibidos, registros_enviados, observaciones FROM "
                                           "MV_TRANSMISIONES")),
                 QStringList{QStringLiteral("1|2|") + CaptionTipoImportacion(TipoImportacion::Pedidos)});

        const Corrida otra = Correr(ruta);
        QCOMPARE(otra.r.Altas, 1);
        // The first order has its status in column H and is passed over without being counted as
        // known. Compare pedidosIguales, where the statuses were blank and the booked orders did
        // add to YaExiste.
        QCOMPARE(otra.r.YaExiste, 0);
        QCOMPARE(ColumnaH(NombreProcesado2(ruta), 3),
                 (QStringList{"Verificar", "999700000001X TR: N 1", "999700000002X TR: N 2"}));
    }

    // The statuses of a run go into the workbook in one rewrite, not one per order.
    void unaEscritura()
    {
        const QString ruta = Copia(QStringLiteral("cambio_sucursal.xls"));
        const QString cuenta = temporal_.filePath(QStringLiteral("escrituras.txt"));
        // The script appends to this file, so one left by an earlier run in the same folder would
        // spoil the count.
        QFile::remove(cuenta);
        const QString guion = temporal_.filePath(QStringLiteral("contar.sh"));
        QFile g(guion);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // Adds one line per launch and then becomes python with the same arguments. The number of
        // lines is therefore the number of rewrites, and the rewrites still take effect.
        g.write(QStringLiteral("#!/bin/sh\necho x >> '%1'\nexec /usr/bin/python3 \"$@\"\n").arg(cuenta).toUtf8());
        g.close();
        QFile::setPermissions(guion, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        pedidos::FijarInterpreteCelda(guion);
        const Corrida c = Correr(ruta);
        pedidos::FijarInterpreteCelda(QString());
        QCOMPARE(c.mensajes, QStringList{});
        QCOMPARE(c.r.Altas, 2);
        QFile f(cuenta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // One line for the two statuses written in this run.
        QCOMPARE(f.readAll(), QByteArray("x\n"));
        QCOMPARE(ColumnaH(NombreProcesado2(ruta), 4),
                 (QStringList{"Verificar", "999700000001X TR: N 1", "999700000002X TR: N 1", ""}));
    }

    // A file already holding the new name is never replaced: the workbook keeps its name
    // and its statuses.
    void nombreOcupado()
    {
        const QString ruta = Copia(QStringLiteral("dos_pedidos.xls"));
        const QString nuevo = pedidos::NombreProcesado(ruta, QDate(2024, 3, 5));
        {
            // The inner block closes the file, so its contents are on disk before the run finds
            // the name taken.
            QFile f(nuevo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("otro");
        }
        const Corrida c = Correr(ruta);
        QCOMPARE(c.mensajes.size(), 1);
        QVERIFY2(c.mensajes.first().contains(QStringLiteral("ya existe un archivo con ese nombre")),
                 qPrintable(c.mensajes.first()));
        // Read under the old name: the statuses are written even though the rename that follows
        // cannot be done.
        QCOMPARE(ColumnaH(ruta, 3), (QStringList{"Verificar", "999700000001X TR: N 1", "999700000002X TR: N 1"}));
        QFile f(nuevo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("otro"));
    }

    // A link at the new name, even one pointing nowhere, holds that name too: the run says
    // so, and the link's target is never created through it.
    void enlaceEnElNombreNuevo()
    {
        const QString ruta = Copia(QStringLiteral("dos_pedidos.xls"));
        const QString nuevo = pedidos::NombreProcesado(ruta, QDate(2024, 3, 5));
        QTemporaryDir fuera;
        const QString blanco = fuera.filePath(QStringLiteral("authorized_keys"));
        // The link's target does not exist, and for such a link QFileInfo::exists answers false.
        // The name looks free to a plain existence test, so the importer has to look at the link
        // itself.
        QVERIFY(QFile::link(blanco, nuevo));
        const Corrida c = Correr(ruta);
        QCOMPARE(c.mensajes.size(), 1);
        QVERIFY2(c.mensajes.first().contains(QStringLiteral("ya existe un enlace simbolico con ese nombre")),
                 qPrintable(c.mensajes.first()));
        // This follows the link, so it would be true if anything had been created through it. The
        // next check looks at the link and not at its target.
        QVERIFY(!QFileInfo::exists(blanco));
        QVERIFY(QFileInfo(nuevo).isSymLink());
        QCOMPARE(ColumnaH(ruta, 3), (QStringList{"Verificar", "999700000001X TR: N 1", "999700000002X TR: N 1"}));
    }

    // The write-back on its own.
    void escrituraCelda()
    {
        const QString ruta = Copia(QStringLiteral("formatos.xls"));
        QString detalle;
        // Rows are counted from 1 as in Excel: row 3 is datos[2] in the checks below, and datos[3]
        // must stay without a status.
        QVERIFY2(pedidos::ModificarCeldaExcel(ruta, 3, QStringLiteral("marcado"), &detalle), qPrintable(detalle));
        QCOMPARE(QDir(QFileInfo(ruta).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"formatos.xls"});
        // The result is read by xlrd and not by the program's own reader, so an error shared by
        // reading and writing cannot hide. formatting_info is needed for the fonts, widths,
        // formats and merged ranges to be available.
        const char* lector = R"PY(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
d = b.sheet_by_name("Datos")
o = b.sheet_by_name("Otra")
def fuente(s, r, c):
    f = b.font_list[b.xf_list[s.cell_xf_index(r, c)].font_index]
    return [bool(f.bold), bool(f.italic)]
print(json.dumps({
    "hojas": b.sheet_names(),
    "datos": [d.row_values(r) for r in range(d.nrows)],
    "tipos": [d.cell_type(1, 3), d.cell_type(3, 3)],
    "formato": b.format_map[b.xf_list[d.cell_xf_index(3, 3)].format_key].format_str,
    "otra": [o.row_values(r) for r in range(o.nrows)],
    "anchos": [d.colinfo_map[2].width, d.colinfo_map[5].width],
    "combinadas": d.merged_cells,
    "fuentes": [fuente(d, 0, 0), fuente(d, 0, 2), fuente(d, 1, 0)],
}))
)PY";
        const ResultadoHijo py = CorrerPython({QStringLiteral("-c"), QString::fromUtf8(lector), ruta});
        QVERIFY2(py.bien(), qPrintable(py.descripcion()));
        const QJsonObject j = QJsonDocument::fromJson(py.salida).object();
        QCOMPARE(j.value("hojas").toVariant().toStringList(), (QStringList{"Datos", "Otra"}));
        const QVariantList datos = j.value("datos").toVariant().toList();
        QCOMPARE(datos.size(), 4);
        QCOMPARE(datos[1].toList().value(0).toString(), QStringLiteral("112010002"));
        // The raw serial number of the day is compared, so a date turned into text by the rewrite
        // would fail.
        QCOMPARE(datos[1].toList().value(3).toDouble(), 45356.0);  // 5/3/2024
        QCOMPARE(datos[1].toList().value(6).toDouble(), 1.5);
        // The marked row is also the merged one: the range 2, 3, 0, 3 checked below has its ends
        // left out, which makes it A3 to C3. The text in its first cell must survive a write in
        // the same row.
        QCOMPARE(datos[2].toList().value(0).toString(), QStringLiteral("Pedido de marzo"));
        QCOMPARE(datos[2].toList().value(7).toString(), QStringLiteral("marcado"));
        QCOMPARE(datos[3].toList().value(7).toString(), QString());
        QCOMPARE(j.value("tipos").toVariant().toList(), (QVariantList{3, 3}));  // dates stay dates
        QCOMPARE(j.value("formato").toString(), QStringLiteral("DD/MM/YYYY HH:MM:SS"));
        QCOMPARE(j.value("otra").toVariant().toList(),
                 (QVariantList{QVariantList{"nota", "importe"}, QVariantList{"segunda hoja", 1234.5}}));
        QCOMPARE(j.value("anchos").toVariant().toList(), (QVariantList{9000, 6000}));
        // One merged range: a list that holds one list (braces alone would copy the inner one
        // under some compilers).
        QCOMPARE(j.value("combinadas").toVariant().toList(), (QVariantList{QVariant(QVariantList{2, 3, 0, 3})}));
        QCOMPARE(j.value("fuentes").toVariant().toList(),
                 (QVariantList{QVariantList{true, false}, QVariantList{true, true}, QVariantList{false, false}}));
    }

    // A write that cannot complete leaves the workbook byte for byte as it was.
    void escrituraIncompleta_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::newRow("el programa falla") << "falla";
        QTest::newRow("el programa deja un archivo a medias") << "medias";
        QTest::newRow("carpeta de solo lectura") << "lectura";
    }
    void escrituraIncompleta()
    {
        QFETCH(QString, caso);
        const QString ruta = Copia(QStringLiteral("formatos.xls"));
        const QString carpeta = QFileInfo(ruta).absolutePath();
        const QByteArray antes = Huella(ruta);
        // Each case makes the write fail at a different point: the program reports an error, the
        // program reports success with a damaged result, or the folder accepts no new file.
        if (caso == QLatin1String("falla")) {
            pedidos::FijarInterpreteCelda(QStringLiteral("/bin/false"));
        } else if (caso == QLatin1String("medias")) {
            // Arguments: -I -c program source destination row value sheet.
            const QString guion = temporal_.filePath(QStringLiteral("a_medias.sh"));
            QFile g(guion);
            QVERIFY(g.open(QIODevice::WriteOnly));
            // The source is argument 4 and the destination argument 5. The first 600 bytes are
            // copied and the script exits with 0, so the exit status says nothing and the failure
            // has to be found by examining the file produced.
            g.write("#!/bin/sh\nhead -c 600 \"$4\" > \"$5\"\nexit 0\n");
            g.close();
            QFile::setPermissions(guion, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            pedidos::FijarInterpreteCelda(guion);
        } else {
            // Root ignores the missing write permission, so the case could not fail as intended
            // and is skipped.
            if (::geteuid() == 0)
                QSKIP("root writes into a read-only folder");
            QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::ExeOwner);
        }
        QString detalle;
        const bool escrito = pedidos::ModificarCeldaExcel(ruta, 2, QStringLiteral("marcado"), &detalle);
        pedidos::FijarInterpreteCelda(QString());
        // Done before the checks, which may return early: without write permission the temporary
        // folder could not be emptied when it is removed.
        QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!escrito);
        QVERIFY(!detalle.isEmpty());
        QCOMPARE(Huella(ruta), antes);
        QCOMPARE(QDir(carpeta).entryList(QDir::Files | QDir::Hidden), QStringList{"formatos.xls"});
    }

    // EXEC with bound values on the embedded engine reaches the stand-in with the values in
    // place of the marks (a quoted '?' stays a value); a count that does not match fails.
    void execConValores()
    {
        QStringList recibidos;
        Conexion::registrarProcedimiento(QStringLiteral("sp_prueba_marcas"),
                                         [&](Conexion&, const QStringList& a) {
                                             recibidos = a;
                                             return Conexion::Filas{};
                                         });
        // Two marks and two values. The quoted '?' and the 5 are part of the statement, so the
        // procedure receives four values, the third being the text "5". The apostrophe in a'b has
        // to arrive as it was given, and the date arrives as ISO text.
        gDB().gCnn->consultar(QStringLiteral("EXEC sp_prueba_marcas ?, '?', 5, ?"),
                              {QStringLiteral("a'b"), QDate(2024, 3, 5)});
        QCOMPARE(recibidos, (QStringList{"a'b", "?", "5", "2024-03-05"}));
        // The exception is caught by hand so that the procedure is unregistered before the result
        // is checked; its callback refers to a local of this method.
        bool fallo = false;
        try {
            gDB().gCnn->consultar(QStringLiteral("EXEC sp_prueba_marcas ?"), {1, 2});
        } catch (const KtError&) {
            fallo = true;
        }
        Conexion::registrarProcedimiento(QStringLiteral("sp_prueba_marcas"), {});
        QVERIFY(fallo);
    }

    // On SQL Server the three procedures are called with their values bound, in order.
    void sentenciasServidor()
    {
        pedidos::RegistrarProcedimientos();
        DB_Dll& db = gDB();
        // A connection that reports the SQL Server dialect and records its calls while it works on
        // the test's own database file. The engine takes its SQL Server path, and the calls can be
        // compared without a server.
        auto doble = std::make_shared<ConexionServidor>();
        db.gCnn->Close();
        db.gCnn = doble;
        db.ReintentaConectar();
        doble->abrirComoSqlServer(base_->archivo());
        QVERIFY(doble->isOpen() && doble->dialecto() == Dialecto::SqlServer);

        const QString ruta = Copia(QStringLiteral("cambio_sucursal.xls"));
        const Corrida c = Correr(ruta);
        QCOMPARE(c.mensajes, QStringList{});
        const QString cabecera = QStringLiteral("EXEC sp_web_Alta_Comprobante ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
        // This form takes the branch as its second value, thirteen in all instead of twelve, which
        // moves the date from index 2 to index 3.
        const QString porSuc = QStringLiteral("EXEC sp_web_Alta_Comprobante_PorSuc ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
        const QString linea = QStringLiteral("EXEC sp_web_CpteInsumosV2 ?, ?, ?, ?, ?, ?, ?, ?, ?");
        const QDate dia(2024, 3, 5);
        // The first order has no branch and uses the plain header; the second, for branch 5, uses
        // the other one. Each header is followed at once by its own lines, whose first value is 1
        // for the first order and 2 for the second.
        const QList<QPair<QString, QVariantList>> esperadas{
            {cabecera, {"112010002", "", dia, "", "", "", "NP", "9997", "00000001", "X", "", "999700000001X"}},
            {linea, {1, "7", "1", 0, "1000", "", "", "", 0}},
            {porSuc, {"112010002", "5", "", dia, "", "", "", "NP", "9997", "00000002", "X", "", "999700000002X"}},
            {linea, {2, "7", "1", 0, "900", "", "", "", 0}},
            {linea, {2, "8", "2", 0, "2400", "", "", "", 0}},
        };
        QCOMPARE(doble->llamadas.size(), esperadas.size());
        for (int i = 0; i < esperadas.size(); ++i) {
            QCOMPARE(doble->llamadas[i].first, esperadas[i].first);
            const QVariantList& v = doble->llamadas[i].second;
            QCOMPARE(v.size(), esperadas[i].second.size());
            // Values pass when they are equal as variants or as text, since the type a number is
            // sent with does not matter here. A date sent as ISO text would pass as well, which is
            // why the type of the date is checked separately below.
            for (int k = 0; k < v.size(); ++k)
                QVERIFY2(v[k] == esperadas[i].second[k] || v[k].toString() == esperadas[i].second[k].toString(),
                         qPrintable(QStringLiteral("llamada %1, valor %2: %3").arg(i).arg(k).arg(v[k].toString())));
            // The order date goes as a date.
            if (esperadas[i].first != linea)
                QCOMPARE(v[esperadas[i].first == cabecera ? 2 : 3].typeId(), int(QMetaType::QDate));
        }
        // The number is read with its range held inside the header's transaction.
        QVERIFY(doble->enviadas.filter(QStringLiteral("MAX(NUMERO)")).first().contains(QStringLiteral("UPDLOCK")));
    }

    // Every lookup and write of an order is served by an index.
    void indices()
    {
        const QString ruta = Copia(QStringLiteral("cambio_sucursal.xls"));
        QStringList sentencias;
        for (const QString& s : TrazarSentencias([&] { Correr(ruta); })) {
            const QString t = s.toUpper();
            // Keeps the statements on the voucher, article, customer and mark tables. The capitals
            // are for matching only; the original text is stored, because it is what gets planned
            // and reported.
            if (!t.startsWith(QLatin1String("EXPLAIN")) && !t.startsWith(QLatin1String("PRAGMA"))
                && (t.contains(QLatin1String("V_MV_CPTE")) || t.contains(QLatin1String("V_MA_ARTICULOS"))
                    || t.contains(QLatin1String("MA_CUENTASSUC")) || t.contains(QLatin1String("VT_CLIENTES"))
                    || t.contains(QLatin1String("AUX_MV_CTROL_CPTE"))))
                sentencias << s;
        }
        // Without a lower limit, a trace that caught nothing would pass the loop below without
        // having checked anything.
        QVERIFY(sentencias.size() >= 10);
        for (const QString& s : std::as_const(sentencias)) {
            QString error;
            const QStringList pasos = PasosDelPlan(s, &error);
            QVERIFY2(error.isEmpty(), qPrintable(s + QStringLiteral(": ") + error));
            // SQLite starts a step with SCAN when it walks a whole table or index and with SEARCH
            // when it goes to the rows wanted. A scan of a constant row reads no table and is
            // allowed.
            for (const QString& paso : pasos)
                QVERIFY2(!paso.startsWith(QLatin1String("SCAN ")) || paso.contains(u"CONSTANT"),
                         qPrintable(s + QStringLiteral(" -> ") + paso));
        }
    }

    // The command-line tool runs the orders import headless.
    void herramienta()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        const QString base = base_->archivo();
        const QString ruta = Copia(QStringLiteral("tres_filas.xls"));
        // The shared connection is let go so that the tool, a separate process, has the database
        // file to itself. The path was taken beforehand, and the checks reopen the file.
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        QVERIFY(!linea.isEmpty());
        const ResultadoHijo r =
            CorrerImportarArchivo(bin, {linea, "--tipo", "6", "--archivo", ruta}, temporal_.path());
        QVERIFY2(r.bien(), qPrintable(r.descripcion() + QString::fromUtf8(r.salida)));
        QVERIFY2(r.salida.contains("Transmision: 1\n"), r.salida.constData());
        // Its counters count orders.
        QVERIFY2(r.salida.contains("Filas: 3 Pedidos grabados: 1 Rechazados: 0\n"), r.salida.constData());
        QVERIFY(AbrirBaseCompartida(base));
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT IDCOMPROBANTE, IMPORTE, TRANSMISION FROM V_MV_CPTE")),
                 QStringList{"999700000001X|15125.04|1"});
        // The tool uses the real date: the one fixed in prepararBase lives in this process and
        // does not reach another one.
        const QString nuevo = pedidos::NombreProcesado(ruta, QDate::currentDate());
        QCOMPARE(ColumnaH(nuevo, 2), (QStringList{"Verificar", "999700000001X TR: N 1"}));
    }

    // The tool killed (SIGKILL) once its orders are committed and the workbook's rewrite has
    // begun: the rerun books none of them again and writes their statuses.
    void muerteAntesDeEscribir()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        const QString base = base_->archivo();
        const QString ruta = Copia(QStringLiteral("dos_pedidos.xls"));
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        QVERIFY(!linea.isEmpty());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Puts the tool's private files under temporal_, where the loop below can see them appear.
        env.insert(QStringLiteral("TMPDIR"), temporal_.path());
        p.setProcessEnvironment(env);
        p.start(bin + QStringLiteral("/KTImportarArchivo"), {linea, "--tipo", "6", "--archivo", ruta});
        QVERIFY(p.waitForStarted());
        // The rewrite's files appear in the private temporary folder when the status write
        // begins.
        bool escribiendo = false;
        QElapsedTimer t;
        t.start();
        // Ends as soon as a rewrite file is seen, when the tool exits or after 60 seconds. The
        // check after it tells the first case from the others, so a tool that finished too soon is
        // reported and not taken for a success.
        while (!escribiendo && p.state() != QProcess::NotRunning && t.elapsed() < 60000) {
            escribiendo = QDirIterator(temporal_.path(), {QStringLiteral("escritura_*.xls")}, QDir::Files,
                                       QDirIterator::Subdirectories)
                              .hasNext();
            if (!escribiendo)
                QThread::msleep(2);
        }
        QVERIFY2(escribiendo, "the tool ended before writing the workbook");
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        // The kill came before the workbook was replaced: column H is still blank although the
        // orders are already in the database.
        QCOMPARE(ColumnaH(ruta, 3), (QStringList{"Verificar", "", ""}));
        // Nothing of the write is left beside the workbook.
        QCOMPARE(QDir(QFileInfo(ruta).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"dos_pedidos.xls"});

        const ResultadoHijo r = CorrerImportarArchivo(bin, {linea, "--tipo", "6", "--archivo", ruta}, temporal_.path());
        QVERIFY2(r.bien(), qPrintable(r.descripcion() + QString::fromUtf8(r.salida)));
        QVERIFY(AbrirBaseCompartida(base));
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT IDCOMPROBANTE, IMPORTE, TRANSMISION FROM V_MV_CPTE ORDER BY ID")),
                 (QStringList{"999700000001X|2763.05|1", "999700000002X|1207.48|1"}));
        // The statuses name run 1, the one that was killed, because it is the run that booked the
        // vouchers. The rerun only supplies what was left unwritten.
        QCOMPARE(ColumnaH(pedidos::NombreProcesado(ruta, QDate::currentDate()), 3),
                 (QStringList{"Verificar", "999700000001X TR: N 1", "999700000002X TR: N 1"}));
    }

    // Two workbooks whose orders share their first row: the tool books both, each with its
    // own lines.
    void primerasFilasIguales()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        // Both orders open with the same account, date, article and quantity and differ in the
        // second row alone. An importer that recognised an order by its first row would take the
        // second workbook's for one already booked.
        const QList<FilaLibro> uno{{"112010002", "", "2024-03-05", "7", 1}, {"", "", "", "8", 2}};
        const QList<FilaLibro> dos{{"112010002", "", "2024-03-05", "7", 1}, {"", "", "", "9", 3}};
        const QString a = Libro(QStringLiteral("uno.xls"), uno);
        const QString b = Libro(QStringLiteral("dos.xls"), dos);
        const QString base = base_->archivo();
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        for (const QString& ruta : {a, b}) {
            const ResultadoHijo r = CorrerImportarArchivo(bin, {linea, "--tipo", "6", "--archivo", ruta}, temporal_.path());
            QVERIFY2(r.bien(), qPrintable(r.descripcion() + QString::fromUtf8(r.salida)));
            QVERIFY2(r.salida.contains("Pedidos grabados: 1 Rechazados: 0\n"), r.salida.constData());
        }
        QVERIFY(AbrirBaseCompartida(base));
        // An answer of 1 means that the order has a status and that the voucher named there holds
        // exactly this workbook's lines, so a mix-up between the two would not pass.
        QCOMPARE(VerificarLibro(Hoy(a), uno), 1);
        QCOMPARE(VerificarLibro(Hoy(b), dos), 1);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), 2);
    }

    // The tool killed at a random point of its booking; the user then inserts a new order at
    // the top and imports again: each order once, whole, and every status true.
    void muerteEInsercion_data()
    {
        QTest::addColumn<int>("vuelta");
        // The number is not fetched by the test. The rows exist to repeat it three times, each
        // with a new random point for the kill.
        for (int v = 1; v <= 3; ++v)
            QTest::newRow(qPrintable(QStringLiteral("vuelta %1").arg(v))) << v;
    }
    void muerteEInsercion()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        constexpr int n = 40;
        const QList<FilaLibro> filas = Pedidos(n);
        const QString ruta = Libro(QStringLiteral("muerte.xls"), filas);
        const QString base = base_->archivo();
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        // The upper bound is left out, so the target lies between 1 and 39 and there is at least
        // one order still to book when it is reached.
        const int objetivo = int(QRandomGenerator::global()->bounded(1, n));
        qInfo("la importacion muere con %d pedidos grabados o mas", objetivo);
        {
            QProcess p;
            Lanzar(p, {linea, "--tipo", "6", "--archivo", ruta});
            Espia espia(base);
            QElapsedTimer t;
            t.start();
            // Looks every 200 microseconds. The tool may commit further orders between the last
            // look and the signal, which is why the line logged above says "o mas".
            while (p.state() != QProcess::NotRunning && espia.pedidos() < objetivo && t.elapsed() < 60000)
                QThread::usleep(200);
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished();
        }
        // Order 1000 has a first quantity of 1001, so it equals none of the orders 0 to 39. Placed
        // on top it moves the other rows down by three, and the new workbook has no statuses: the
        // orders can be recognised neither by row nor by column H.
        const QList<FilaLibro> editadas = Pedidos(1, 1000) + filas;
        const QString editado = Libro(QStringLiteral("muerte.xls"), editadas);
        const ResultadoHijo r = CorrerImportarArchivo(bin, {linea, "--tipo", "6", "--archivo", editado}, temporal_.path());
        QVERIFY2(r.bien(), qPrintable(r.descripcion() + QString::fromUtf8(r.salida)));
        QVERIFY(AbrirBaseCompartida(base));
        // 41 statuses, each on its own voucher with the right lines. The two counts below add that
        // there are no other vouchers and no stray lines: 3 x 41 = 123.
        QCOMPARE(VerificarLibro(Hoy(editado), editadas), n + 1);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), n + 1);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS")).toInt(), 3 * (n + 1));
    }

    // Two imports of copies of one workbook started together: each order once, no false
    // refusal, and both workbooks name the same vouchers.
    void dosALaVez()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        constexpr int n = 30;
        const QList<FilaLibro> filas = Pedidos(n);
        const QString a = Libro(QStringLiteral("copia_a.xls"), filas);
        const QString b = Libro(QStringLiteral("copia_b.xls"), filas);
        const QString base = base_->archivo();
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        QProcess pa, pb;
        // Lanzar returns once the process has started, so the two imports overlap on the same
        // database.
        Lanzar(pa, {linea, "--tipo", "6", "--archivo", a});
        Lanzar(pb, {linea, "--tipo", "6", "--archivo", b});
        QVERIFY(pa.waitForFinished(120000) && pb.waitForFinished(120000));
        qint64 grabados = 0;
        for (QProcess* p : {&pa, &pb}) {
            const QByteArray salida = p->readAllStandardOutput();
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     qPrintable(QString::fromUtf8(salida + p->readAllStandardError())));
            QVERIFY2(salida.contains(" Rechazados: 0\n"), salida.constData());
            const qsizetype i = salida.indexOf("Pedidos grabados: ");
            // The label is 18 characters long, so the number starts at i + 18 and ends at the next
            // space: from "Pedidos grabados: 12 Rechazados" it takes "12".
            grabados += salida.mid(i + 18, salida.indexOf(' ', i + 18) - i - 18).toLongLong();
        }
        // How the orders are shared out between the two runs depends on timing, but together they
        // must come to 30. A higher sum would mean an order booked twice.
        QCOMPARE(grabados, qint64(n));
        QVERIFY(AbrirBaseCompartida(base));
        QCOMPARE(VerificarLibro(Hoy(a), filas), n);
        QCOMPARE(VerificarLibro(Hoy(b), filas), n);
        // The heading and the 90 rows are equal in both files, run numbers included: an order
        // booked by one process is marked in the other's workbook with the run that really booked
        // it.
        QCOMPARE(ColumnaH(Hoy(a), 3 * n + 1), ColumnaH(Hoy(b), 3 * n + 1));
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS")).toInt(), 3 * n);
    }

    // SIGTERM ends the run after the order being booked: the register keeps its counts and
    // says it was stopped, the workbook keeps its name with the statuses of what was booked,
    // and the next run books the rest.
    void detencion()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty())
            QSKIP("KT_BUILD_DIR is not set");
        // Large enough for the signal, sent after three orders, to arrive while there is still
        // work to do; the check on the count below requires fewer than 300.
        constexpr int n = 300;
        const QList<FilaLibro> filas = Pedidos(n);
        const QString ruta = Libro(QStringLiteral("detener.xls"), filas);
        const QString base = base_->archivo();
        LiberarGDB();
        const QString linea = LineaUsuarioDemo(bin, base);
        QProcess p;
        Lanzar(p, {linea, "--tipo", "6", "--archivo", ruta});
        {
            Espia espia(base);
            QElapsedTimer t;
            t.start();
            // Waits for three committed orders, so the signal comes during the booking and not
            // while the workbook is still being read.
            while (p.state() != QProcess::NotRunning && espia.pedidos() < 3 && t.elapsed() < 60000)
                QThread::usleep(200);
        }
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(60000));
        const QByteArray errores = p.readAllStandardError();
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(errores.contains("importacion detenida por el usuario: Importacion de pedidos detenida por el usuario "
                                  "despues de la fila"),
                 errores.right(400).constData());
        QVERIFY(QFileInfo::exists(ruta));
        QVERIFY(AbrirBaseCompartida(base));
        const int grabados = Valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt();
        QVERIFY2(grabados >= 3 && grabados < n, qPrintable(QString::number(grabados)));
        // Read under the original name, since a stopped run does not rename. The number of
        // statuses must equal the number of vouchers, so no booked order is left unmarked.
        QCOMPARE(VerificarLibro(ruta, filas), grabados);
        QCOMPARE(FilasTexto(QStringLiteral("SELECT registros_recibidos, observaciones FROM MV_TRANSMISIONES WHERE "
                                           "Tipo = 'N'")),
                 QStringList{QString::number(grabados) + QStringLiteral("|") + CaptionTipoImportacion(TipoImportacion::Pedidos)});

        // The checks above reopened the shared database, so it has to be let go again before the
        // tool runs a second time.
        LiberarGDB();
        const ResultadoHijo r = CorrerImportarArchivo(bin, {linea, "--tipo", "6", "--archivo", ruta}, temporal_.path());
        QVERIFY2(r.bien(), qPrintable(r.descripcion() + QString::fromUtf8(r.salida)));
        QVERIFY(AbrirBaseCompartida(base));
        QCOMPARE(VerificarLibro(Hoy(ruta), filas), n);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS")).toInt(), 3 * n);
    }

private:
    // The name a second run on 5 March 2024 gives an already renamed workbook.
    static QString NombreProcesado2(const QString& ruta) { return pedidos::NombreProcesado(ruta, QDate(2024, 3, 5)); }
    // The name the tool, which runs on today's date, gives a workbook.
    static QString Hoy(const QString& ruta) { return pedidos::NombreProcesado(ruta, QDate::currentDate()); }

    // A workbook of the orders layout in this test's folder, written by the fixture script.
    QString Libro(const QString& nombre, const QList<FilaLibro>& filas)
    {
        // The sheet is built as JSON for the fixture script, in the shape {file name: {"Datos":
        // rows}}, with these headings as its first row.
        QJsonArray hoja{QJsonArray{"cuenta", "sucursal", "razon social", "fecha", "codigo", "descripcion", "cantidad",
                                   "Verificar"}};
        // An empty text becomes a JSON null, which leaves the cell blank instead of holding an
        // empty string.
        const auto texto = [](const QString& t) { return t.isEmpty() ? QJsonValue() : QJsonValue(t); };
        for (const FilaLibro& f : filas) {
            // The date goes as an object with the key "fecha", which keeps it apart from plain
            // text for the script. The quantity keeps its own type, so "dos" arrives as text and 1
            // as a number.
            QJsonArray r{texto(f.cuenta), texto(f.sucursal), f.cuenta.isEmpty() ? QJsonValue() : QJsonValue("CLIENTE"),
                         f.fecha.isEmpty() ? QJsonValue() : QJsonValue(QJsonObject{{"fecha", f.fecha}}), f.articulo,
                         QStringLiteral("articulo ") + f.articulo, QJsonValue::fromVariant(f.cantidad)};
            // The eighth cell is added only when there is a status, so the other rows end at the
            // quantity.
            if (!f.h.isEmpty())
                r << f.h;
            hoja << r;
        }
        const QString json = temporal_.filePath(QStringLiteral("libro.json"));
        QFile j(json);
        // One JSON file is reused by successive calls, hence the truncation. A failure here or in
        // the script gives an empty path.
        if (!j.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        j.write(QJsonDocument(QJsonObject{{nombre, QJsonObject{{"Datos", hoja}}}}).toJson());
        j.close();
        const ResultadoHijo py =
            CorrerPython({qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata/generar_libros.py"),
                          carpeta_->path(), json});
        if (!py.bien())
            qWarning("%s", qPrintable(py.descripcion()));
        return py.bien() ? carpeta_->filePath(nombre) : QString();
    }

    // `n` different orders of three rows each, numbered from `desde`.
    static QList<FilaLibro> Pedidos(int n, int desde = 0)
    {
        QList<FilaLibro> filas;
        // For k = 0 the order is account 112010002, 1 March, with article 7 x 1, 8 x 2 and 9 x 1.
        // The first quantity, 1 + k, differs for each k, so no two orders have the same content.
        // The day is 1 + k % 28, which stays within March for any k from 0 up.
        for (int k = desde; k < desde + n; ++k) {
            const QString fecha = QDate(2024, 3, 1 + k % 28).toString(Qt::ISODate);
            filas << FilaLibro{k % 2 ? "112010001" : "112010002", "", fecha, "7", 1 + k}
                  << FilaLibro{"", "", "", "8", 2} << FilaLibro{"", "", "", "9", 1 + k % 3};
        }
        return filas;
    }

    // Checks column H of `ruta` against its orders (from sheet row 2): each status names a
    // voucher whose lines are its order's articles and quantities, no voucher twice, and
    // only an order's first row has one. Answers how many orders have a status.
    int VerificarLibro(const QString& ruta, const QList<FilaLibro>& filas)
    {
        // One row more than the list, for the heading: filas[i] corresponds to h[i + 1] and to
        // sheet row i + 2, the number used in the warnings.
        const QStringList h = ColumnaH(ruta, int(filas.size()) + 1);
        // Accepts a voucher number followed by any run number. A refusal text such as "NO EXISTE
        // LA CUENTA TR: N 1" does not match and is reported as an error.
        const QRegularExpression estado(QStringLiteral("^(9997\\d{8}X) TR: N \\d+$"));
        QSet<QString> vistos;
        // Problems are answered as negative numbers that carry the index of the row: -1000 - i for
        // a status on a continuation row, -2000 - i for one malformed or repeated, -3000 - i for a
        // voucher with other lines. Callers compare with a count, so any of them fails the test
        // and shows the place.
        int conEstado = 0;
        for (int i = 0; i < filas.size(); ++i) {
            if (filas[i].cuenta.isEmpty()) {
                if (!h.value(i + 1).isEmpty())
                    return -1000 - i;
                continue;
            }
            // An order without a status is not an error here, because after a stopped run some are
            // pending. The caller decides by comparing the count returned.
            if (h.value(i + 1).isEmpty())
                continue;
            const QRegularExpressionMatch m = estado.match(h.value(i + 1));
            if (!m.hasMatch() || vistos.contains(m.captured(1))) {
                qWarning("fila %d: %s", i + 2, qPrintable(h.value(i + 1)));
                return -2000 - i;
            }
            vistos.insert(m.captured(1));
            QStringList esperadas;
            // Collects the order's own rows: the one at i and those after it until the next row
            // that has an account.
            for (int k = i; k < filas.size() && (k == i || filas[k].cuenta.isEmpty()); ++k)
                esperadas << filas[k].articulo + QLatin1Char('|') + filas[k].cantidad.toString();
            const QStringList lineas = FilasConImportes(
                QStringLiteral("SELECT idarticulo, Cantidad FROM V_MV_CPTEINSUMOS WHERE IDCOMPROBANTE = ? ORDER BY ID"),
                {m.captured(1)});
            // The order of the lines counts too. For the first order of Pedidos the voucher must
            // give "7|1", "8|2" and "9|1" in that sequence.
            if (lineas != esperadas) {
                qWarning("fila %d: %s tiene %s", i + 2, qPrintable(m.captured(1)), qPrintable(lineas.join(u',')));
                return -3000 - i;
            }
            ++conEstado;
        }
        return conEstado;
    }

    // Starts the tool, its temporary files in this test's folder.
    void Lanzar(QProcess& p, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temporal_.path());
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("KT_BUILD_DIR") + QStringLiteral("/KTImportarArchivo"), args);
        // Waits for the start so that callers can use the process number and the state straight
        // away; the end of the run is left for them to wait for.
        p.waitForStarted();
    }
};

// Provides main() with the application object that the wizard test needs for its form. The moc
// file is included below because the class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_MAIN(TstPedidos)
#include "tst_pedidos.moc"

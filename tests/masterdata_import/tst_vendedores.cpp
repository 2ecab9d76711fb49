// The salespeople import on a fresh demo database, headless: a file run twice (created, then
// updated), its error file byte for byte, short lines, each run's own error file, the code
// of a salesperson found by document number.
#include "data/DB_Dll.h"
#include "masterdata_import/ImportacionVendedores.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "support/BaseDePrueba.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// KT_FIXTURES must name the root of the test data; the file is then looked up in its
// masterdata_import folder.
QString Fixture(const QString& nombre)
{
    return qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata_import/") + nombre;
}

// An unreadable file yields "<missing>" instead of empty bytes, so a comparison fails visibly and
// an absent error file is not mistaken for an empty one.
QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds the exact bytes of an error file: Windows-1252 text with CRLF after every line, the last
// included. The ó of "condición" thus counts as the single byte F3, not as two bytes of UTF-8.
QByteArray Esperado(const QStringList& lineas)
{
    QByteArray b;
    for (const QString& l : lineas)
        b += platform::toWindows1252(l) + "\r\n";
    return b;
}

// Takes raw bytes so that a test controls tabs and line ends itself. The QFile closes on return,
// which flushes the content before the import opens it. The caller has to keep dir alive while the
// path is in use, since its destructor deletes the folder.
QString Escribir(const QTemporaryDir& dir, const QString& nombre, const QByteArray& contenido)
{
    const QString ruta = dir.filePath(nombre);
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(contenido);
    return ruta;
}

const QString kRef = QStringLiteral(" (Archivos > Tablas > Tablas de Referencia).");

}  // namespace

// The tests run Importar on a tab-separated file and compare its return value, the dialogs
// recorded by the script, the error file and the rows in V_TA_VENDEDORES. Codes are stored
// right-aligned in four characters, so queries look for '   1' or '  10'. The exact row counts and
// the repeated inserts of one code rely on every test, and every data row, starting without
// salespeople.
class TstVendedores : public PruebaSobreBaseDemo {
    Q_OBJECT
    QTemporaryDir temp_;

    // Sends the error files to temp_, a member and so alive across all the tests, and adds the
    // document type '   1' that creaYActualiza expects on MARIA GOMEZ.
    void prepararBase() override
    {
        LibSistema::EstablecerBaseTemporal(temp_.path());
        Ejecutar(QStringLiteral("INSERT INTO TA_TIPODOCUMENTO (Codigo, Descripcion) VALUES ('   1', 'SIN DOCUMENTO')"));
    }

private slots:
    // Runs after the last test, so the static folder setting stops pointing at temp_ before that
    // folder is deleted.
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }

    void creaYActualiza()
    {
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QStringList progreso;
        imp.setProgreso([&](const QString& t) { progreso << t; });

        // The same list serves both runs: rejected rows are not stored, so the second pass must
        // report them again, in the same order.
        const QByteArray errores = Esperado({
            QStringLiteral("el codigo puede tener hasta 4 caracteres, revise el codigo 12345"),
            QStringLiteral("Debe informar EL NOMBRE para el codigo 5"),
            QStringLiteral("La condición de iva informada para la cuenta 7 es inexistente. Verifique la tabla de "
                           "condiciones de IVA")
                + kRef,
            QStringLiteral("El tipo de documento informado para la cuenta 8 es inexistente. Verifique la tabla de "
                           "tipos de documento")
                + kRef,
            QStringLiteral("La provincia informada para la cuenta 9 es inexistente. Verifique la tabla de provincias")
                + kRef,
        });

        QStringList archivos;
        // One importer object does both runs, so state left over from the first, such as the error
        // flag or file name, would show up in the second.
        for (int corrida = 0; corrida < 2; ++corrida) {
            // Without clearing, the second run would see two dialogs, and the progress check could
            // pass on text from the first.
            script->clear();
            progreso.clear();
            // The path is padded with spaces on both sides; the import has to trim it to find the
            // file.
            QVERIFY(imp.Importar(QStringLiteral("  ") + Fixture(QStringLiteral("vendedores.txt")) + QStringLiteral(" ")));
            QCOMPARE(progreso.last(), QStringLiteral("Finalizado"));
            QVERIFY(progreso.contains(QStringLiteral("Procesando...1 JUAN PEREZ")));
            QVERIFY(imp.HuboErrores());
            QCOMPARE(Leer(imp.ArchivoErrores()), errores);
            QVERIFY(!archivos.contains(imp.ArchivoErrores()));
            archivos << imp.ArchivoErrores();
            // The prefix is 31 characters long; what follows it varies from run to run and is not
            // compared.
            QCOMPARE(QFileInfo(imp.ArchivoErrores()).fileName().left(31), QStringLiteral("ERRORES_IMPORTACION_VENDEDORES_"));
            // The file with the flag set is opened at the end, nothing else is shown.
            QCOMPARE(script->shown.size(), 1);
            QCOMPARE(script->shown[0].kind, QStringLiteral("open"));
            QCOMPARE(script->shown[0].text, imp.ArchivoErrores());

            // Still three after the second run: rows must be matched and updated, including the
            // one that comes without code or document.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES")).toInt(), 3);
            // Code "0" with the document of salesperson 1: found and updated, hyphens removed.
            QCOMPARE(Valor(QStringLiteral("SELECT Nombre || '|' || NumeroDocumento || '|' || Domicilio || '|' || "
                                          "IdCondIva || '|' || IdTipoDocumento || '|' || IdProvincia || '|' || NOTAS "
                                          "FROM V_TA_VENDEDORES WHERE IdVendedor = '   1'"))
                         .toString(),
                     QStringLiteral("JUAN PEREZ B|20123456786|SAN MARTIN 200|   1|  80|   1|segundo"));
            // No code and no document: created under the next code by its name, then filled.
            QCOMPARE(Valor(QStringLiteral("SELECT IdCondIva || '|' || IdTipoDocumento || '|' || IdProvincia || '|' || "
                                          "Localidad FROM V_TA_VENDEDORES WHERE Nombre = 'MARIA GOMEZ'"))
                         .toString(),
                     QStringLiteral("   4|   1|   1|CORDOBA"));
            // A new province is added and its code stored; a new country is added, not stored.
            const QString prov = Valor(QStringLiteral("SELECT IdProvincia FROM V_TA_VENDEDORES WHERE IdVendedor = '  10'")).toString();
            QCOMPARE(Valor(QStringLiteral("SELECT Descripcion FROM TA_ESTADOS WHERE Codigo = '%1'").arg(prov)).toString(),
                     QStringLiteral("TIERRA DEL FUEGO"));
            // Exactly one after both runs, so the second must find the country instead of adding
            // it again.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_PAISES WHERE Descripcion = 'URUGUAY'")).toInt(), 1);
            QCOMPARE(Valor(QStringLiteral("SELECT Nombre FROM V_TA_VENDEDORES WHERE IdVendedor = '  10'")).toString(),
                     QStringLiteral("JOSÉ NUÑEZ"));
        }
    }

    // HuboErrores stays false although the error file has a line: a missing name is written down
    // but does not set the flag that opens the file at the end.
    void soloFaltaNombre()
    {
        // Only a missing name: the line is in the file, but the run ends without opening it.
        QTemporaryDir dir;
        // The second row starts with CODIGO and has only two cells, yet must cause neither an
        // error line nor a dialog, unlike the short row in lineaCorta.
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"),
                                      "5\t\t1\t80\t\t\t\t\t\t\t\t\t\r\nCODIGO\tx\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(imp.Importar(ruta));
        QVERIFY(!imp.HuboErrores());
        QCOMPARE(Leer(imp.ArchivoErrores()), Esperado({QStringLiteral("Debe informar EL NOMBRE para el codigo 5")}));
        QVERIFY(script->shown.isEmpty());
    }

    void lineaCorta_data()
    {
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<bool>("finaliza");
        QTest::newRow("ignore: missing cells empty") << int(platform::vbIgnore) << true;
        QTest::newRow("abort ends the run") << int(platform::vbAbort) << false;
    }
    void lineaCorta()
    {
        QFETCH(int, respuesta);
        QFETCH(bool, finaliza);
        // The first line is whole; the short second must not take the first line's cells.
        QTemporaryDir dir;
        // If the cells of row 1 leaked into row 2, its third cell would read "1" and the missing
        // IVA condition would go unreported.
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"),
                                      "1\tUNO\t1\t80\t\t\t\t\t\t\t\t\tnota\r\n2\tDOS\r\n");
        platform::ScopedScript script;
        // The answer is queued beforehand because the dialog appears in the middle of Importar.
        script->push(respuesta);
        ImportacionVendedores imp;
        QStringList progreso;
        imp.setProgreso([&](const QString& t) { progreso << t; });
        QCOMPARE(imp.Importar(ruta), finaliza);
        // value(0) gives a default entry when nothing was shown, so the comparison fails instead
        // of indexing out of range.
        QCOMPARE(script->shown.value(0).kind, QStringLiteral("message"));
        QVERIFY(script->shown.value(0).text.contains(QStringLiteral("Subscript out of range")));
        QCOMPARE(progreso.contains(QStringLiteral("Finalizado")), finaliza);
        // Holds for both answers: aborting on row 2 does not undo the salesperson already stored
        // from row 1.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES WHERE IdVendedor = '   1'")).toInt(), 1);
        if (finaliza)
            QCOMPARE(Leer(imp.ArchivoErrores()),
                     Esperado({QStringLiteral("Debe informar la condición de iva para la cuenta 2")}));
        else
            QVERIFY(imp.ArchivoErrores().isEmpty());
    }

    // A path of blanks is refused with a notice and false, before any file is read; the same
    // importer must then still work with a real path.
    void archivoVacioYRutaVacia()
    {
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(!imp.Importar(QStringLiteral("   ")));
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown[0].title, QStringLiteral("Aviso"));
        QCOMPARE(script->shown[0].text, QStringLiteral("Debe seleccionar un archivo a importar"));
        QCOMPARE(script->shown[0].style, int(platform::vbInformation));

        // An empty work file: the first read goes to the error dialog; ignore ends normally.
        QTemporaryDir dir;
        script->clear();
        script->push(int(platform::vbIgnore));
        QVERIFY(imp.Importar(Escribir(dir, QStringLiteral("vacio.txt"), QByteArray())));
        QCOMPARE(script->shown.size(), 1);
        QVERIFY(script->shown[0].text.contains(QStringLiteral("Input past end of file")));
    }

    void cadaCorridaSuArchivo()
    {
        // Files another run left under this second's names (and the next ones) are never
        // written into: the run creates its own with "_2".
        const QDateTime ahora = FechaServidor();
        QStringList ajenos;
        // Error file names carry the server time, so five consecutive seconds are occupied in case
        // the clock moves on before the import picks its name.
        for (int s = 0; s < 5; ++s) {
            const QString nombre = LibSistema::CarpetaTemporal()
                                   + ImportacionMaestros::NombreArchivoErrores(
                                       QStringLiteral("ERRORES_IMPORTACION_VENDEDORES_"), ahora.addSecs(s));
            QFile f(nombre);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("otra corrida\r\n");
            ajenos << nombre;
        }
        QTemporaryDir dir;
        // The five-character code exceeds the limit of four, which guarantees a line for the error
        // file.
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"), "12345\tX\t1\t80\t\t\t\t\t\t\t\t\t\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(imp.Importar(ruta));
        // "_2", or a later number when an earlier test of this second took "_2".
        const QString propio = imp.ArchivoErrores();
        QVERIFY(!ajenos.contains(propio));
        // chopped(4) cuts the last four characters, the extension, so the run's own name must be
        // an occupied one continued with "_" and a number.
        QVERIFY(std::any_of(ajenos.begin(), ajenos.end(),
                            [&](const QString& a) { return propio.startsWith(a.chopped(4) + QLatin1Char('_')); }));
        QCOMPARE(Leer(imp.ArchivoErrores()),
                 Esperado({QStringLiteral("el codigo puede tener hasta 4 caracteres, revise el codigo 12345")}));
        for (const QString& a : ajenos)
            QCOMPARE(Leer(a), QByteArray("otra corrida\r\n"));
    }

    // ULTIMO has to be inserted first, because the trigger then blocks every insert into the
    // table. Importar still returns true: a row that fails is reported without ending the run.
    void codigoImposible()
    {
        // The new salesperson cannot be created: the row is in the error file.
        Ejecutar(QStringLiteral("INSERT INTO V_TA_VENDEDORES (IdVendedor, Nombre) VALUES ('   1', 'ULTIMO')"));
        {
            // The inner block destroys the query and the connection object before removeDatabase,
            // which Qt requires for a connection to be released properly.
            QSqlDatabase otra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trigger"));
            otra.setDatabaseName(base_->archivo());
            QVERIFY(otra.open());
            QSqlQuery q(otra);
            QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER sin_altas BEFORE INSERT ON V_TA_VENDEDORES BEGIN "
                                           "SELECT RAISE(ABORT, 'sin altas'); END")),
                     qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("trigger"));
        QTemporaryDir dir;
        // The leading tab leaves the code empty, which forces the import to create a salesperson
        // to get one.
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"), "\tNUEVO VENDEDOR\t1\t80\t\t\t\t\t\t\t\t\t\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(imp.Importar(ruta));
        QVERIFY(imp.HuboErrores());
        QCOMPARE(Leer(imp.ArchivoErrores()),
                 Esperado({QStringLiteral("No se pudo obtener el codigo del vendedor NUEVO VENDEDOR")}));
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES")).toInt(), 1);
    }

    // The number is tried as given, then without separators, then with separators put back as 2
    // digits, middle, last digit: 1234567 finds "12.3456.7". The six digits of 123456 are too few
    // for that last step, so "12-345-6" is not found. A match in the first two steps leaves the
    // argument alone; beyond them it comes back stripped, as "12-3456/7" becomes "1234567".
    void codigoDelCuit_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("buscado");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("reescrito");
        QTest::newRow("as given") << "20-1234-5" << "20-1234-5" << "   3" << "20-1234-5";
        QTest::newRow("without separators") << "2012345" << "20.12/34 5" << "   3" << "20.12/34 5";
        QTest::newRow("variant with point") << "12.3456.7" << "1234567" << "   3" << "1234567";
        QTest::newRow("variant, number rewritten") << "12 3456 7" << "12-3456/7" << "   3" << "1234567";
        QTest::newRow("short: no variants") << "12-345-6" << "123456" << "" << "123456";
        QTest::newRow("not found") << "99" << "1234567" << "" << "1234567";
    }
    void codigoDelCuit()
    {
        QFETCH(QString, guardado);
        QFETCH(QString, buscado);
        QFETCH(QString, codigo);
        QFETCH(QString, reescrito);
        Ejecutar(QStringLiteral("INSERT INTO V_TA_VENDEDORES (IdVendedor, Nombre, NumeroDocumento) VALUES ('   3', "
                                "'X', '%1')")
                     .arg(guardado));
        // CodigoDelCuitVendedor may rewrite its argument, so it gets a copy whose final value is
        // checked along with the code.
        QString n = buscado;
        QCOMPARE(CodigoDelCuitVendedor(n), codigo);
        QCOMPARE(n, reescrito);
    }
};

QTEST_MAIN(TstVendedores)
#include "tst_vendedores.moc"

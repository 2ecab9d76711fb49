// The articles import on a fresh demo database, headless: a file run twice (created, then
// updated), rows and error file read back, a code that only looks like a batch-coded one,
// the last-cost date forms.
#include "data/DB_Dll.h"
#include "masterdata_import/ImportacionArticulos.h"
#include "platform/core/KtError.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "startup/Globales.h"
#include "support/BaseDePrueba.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The folder comes from the KT_FIXTURES environment variable; with it unset the path starts at
// /masterdata_import/, so the variable must be set before the test runs.
QString Fixture(const QString& nombre)
{
    return qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata_import/") + nombre;
}

// A file that can't be opened yields the text <missing> rather than empty bytes, so a comparison
// can tell an absent error file from an empty one.
QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Takes a query that yields one value. The callers join several columns with '|' to compare a
// whole row at once; a NULL in such a join makes the entire result NULL, which is why columns that
// may be NULL are wrapped in IFNULL.
QString Fila(const QString& sql)
{
    return Valor(sql).toString();
}

// Article codes are stored right-aligned in 25 characters, so A1 is looked up as 23 spaces
// followed by A1. A longer code would come back uncut.
QString a25(const QString& c)
{
    return c.rightJustified(25, QLatin1Char(' '));
}

}  // namespace

class TstArticulos : public PruebaSobreBaseDemo {
    Q_OBJECT
    QTemporaryDir temp_;

    // Points temporary files at temp_, which lives as long as the test object, and starts with
    // both batch-coding flags off so that creaYActualiza sees plain codes.
    void prepararBase() override
    {
        LibSistema::EstablecerBaseTemporal(temp_.path());
        gAsignaLoteING = gAsignaLoteINGOP = false;
    }

private slots:
    // Drops the override after the last test, before temp_ is destroyed and its directory removed.
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }

    void creaYActualiza()
    {
        platform::ScopedScript script;
        ImportacionArticulos imp;
        QString textoCosto;
        // Provokes the database layer's own failure with a query that isn't valid, and keeps its
        // description. The line expected for A5 starts with that same text, so the test doesn't
        // hard-code the wording of the database error.
        try {
            gDB().SQLValue(QStringLiteral("abc"), QStringLiteral("@"));
        } catch (const KtError& e) {
            textoCosto = e.description;
        }
        // The file is compared as bytes: accented letters take one byte each in Windows-1252, and
        // both lines, the last included, end in CR LF.
        QByteArray errores = platform::toWindows1252(QStringLiteral("Debe informar la descripción para el articulo A4\r\n")
                                                     + textoCosto + QStringLiteral(" Cuenta informada : A5\r\n"));
        // Both runs must meet the same expectations: the first creates the articles, the second
        // finds them and updates. Clearing the script makes the count of shown items belong to the
        // current run.
        for (int corrida = 0; corrida < 2; ++corrida) {
            script->clear();
            // Rejected rows don't make the import fail: it returns true, and HuboErrores() reports
            // that something was written to the error file.
            QVERIFY(imp.Importar(Fixture(QStringLiteral("articulos.txt"))));
            QCOMPARE(Leer(imp.ArchivoErrores()), errores);
            QVERIFY(imp.HuboErrores());
            QCOMPARE(script->shown.size(), 1);
            QCOMPARE(script->shown[0].kind, QStringLiteral("open"));
            // Unit and currency are padded on the left to four characters, as in "  KG" and "
            // 2", while the barcode is trimmed in the query. Precio3 is left out, hence the step
            // from 21 to 23.
            QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION || '|' || CodigoArtProveedor || '|' || IdUnidad || '|' || "
                                         "Moneda || '|' || TRIM(CodigoBarra) || '|' || Costo || '|' || Precio1 || '|' || "
                                         "Precio2 || '|' || Precio4 || '|' || TasaIVa || '|' || CuentaProveedor || '|' || "
                                         "FhUltimoCosto FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                                  .arg(a25(QStringLiteral("A1")))),
                     QStringLiteral("TORNILLO|PRV-1|  KG|   2|779000|10.5|20|21|23|10.5|211010002|2023-05-17 10:30:00"));
            // Eleven cells: no next prices, no supplier, unknown currency 5 stored as 1.
            // An empty unit is "UD", looked up as a description like any other unit cell.
            QCOMPARE(Fila(QStringLiteral("SELECT (IdUnidad = (SELECT IdUnidad FROM V_TA_UNIDAD WHERE Descripcion = 'UD')) || '|' || Moneda || '|' || TasaIVa || '|' || Costo || '|' || "
                                         "IFNULL(Precio2, 'null') || '|' || IFNULL(CuentaProveedor, 'null') || '|' || "
                                         "(FhUltimoCosto IS NOT NULL) || '|' || (fhalta IS NOT NULL) "
                                         "FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                                  .arg(a25(QStringLiteral("A2")))),
                     QStringLiteral("1|   1|21|0|null|null|1|1"));
            // The date is expected with a time of 00:00:00, and the missing supplier as a real
            // NULL, not as an empty string.
            QCOMPARE(Fila(QStringLiteral("SELECT IFNULL(CuentaProveedor, 'null') || '|' || FhUltimoCosto FROM "
                                         "V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                                  .arg(a25(QStringLiteral("A3")))),
                     QStringLiteral("null|2024-06-17 00:00:00"));
            // The two rows reported in the error file must leave no article behind in either run.
            // TRIM is needed because the stored codes carry leading spaces.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) IN ('A4', 'A5')")).toInt(), 0);
        }
    }

    void codigoConAspectoDeLote()
    {
        // With batch coding on, 123A456 is still its own article, not article 456.
        gAsignaLoteING = true;
        // Article 456 exists beforehand. If 123A456 were resolved to it, the import would replace
        // CUATROCIENTOS with CON LOTE, which the checks below would catch.
        Ejecutar(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('%1', 'CUATROCIENTOS')")
                     .arg(a25(QStringLiteral("456"))));
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("a.txt"));
        {
            // The inner scope closes the file, and so flushes it, before Importar() reads it.
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("123A456\tCON LOTE\t\t\t\t\t\t\t\t\t\r\n");
        }
        platform::ScopedScript script;
        ImportacionArticulos imp;
        QVERIFY(imp.Importar(ruta));
        QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(a25(QStringLiteral("456")))),
                 QStringLiteral("CUATROCIENTOS"));
        QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(a25(QStringLiteral("123A456")))),
                 QStringLiteral("CON LOTE"));
    }

    // Year-first dates are turned to day first, missing seconds or a missing time become zeros,
    // and day and month get two digits: 7/5/1999 gives 07/05/1999 00:00:00. Text that can't be
    // read as a date comes back unchanged.
    void fechaUltimoCosto_data()
    {
        QTest::addColumn<QString>("celda");
        QTest::addColumn<QString>("escrita");
        QTest::newRow("2023 year first") << "2023-05-17 10:30:00" << "17/05/2023 10:30:00";
        QTest::newRow("2024 year first") << "2024-05-17 10:30:00" << "17/05/2024 10:30:00";
        QTest::newRow("regional with minutes") << "17/05/2024 10:30" << "17/05/2024 10:30:00";
        QTest::newRow("date only") << "7/5/1999" << "07/05/1999 00:00:00";
        QTest::newRow("not a date") << "mañana" << "mañana";
    }
    void fechaUltimoCosto()
    {
        QFETCH(QString, celda);
        QFETCH(QString, escrita);
        QCOMPARE(ImportacionArticulos::FechaUltimoCosto(celda), escrita);
    }
};

QTEST_MAIN(TstArticulos)
#include "tst_articulos.moc"

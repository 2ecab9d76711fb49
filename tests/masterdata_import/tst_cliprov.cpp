// The customers and suppliers import on a fresh demo database, headless: a file run twice
// (created, then updated), both rows read back, the error file byte for byte, automatic
// accounts, the side held for the whole run, the account titles required.
#include "data/DB_Dll.h"
#include "masterdata_import/ImportacionCliProv.h"
#include "platform/core/KtError.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "support/BaseDePrueba.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds the path from KT_FIXTURES, which the environment has to supply; the helper doesn't check
// that the file exists.
QString Fixture(const QString& nombre)
{
    return qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata_import/") + nombre;
}

// The <missing> marker keeps an unreadable error file from passing for an empty one when compared
// with the expected bytes.
QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Encodes each line separately and ends it with CR LF, the last one too. As the result is compared
// byte for byte, the order of the lines and the final line break matter as well.
QByteArray Esperado(const QStringList& lineas)
{
    QByteArray b;
    for (const QString& l : lineas)
        b += platform::toWindows1252(l) + "\r\n";
    return b;
}

// Reads one value as text. Columns are joined in the SQL, so a single NULL among them would turn
// the whole row into an empty string and fail the comparison.
QString Fila(const QString& sql)
{
    return Valor(sql).toString();
}

}  // namespace

class TstCliProv : public PruebaSobreBaseDemo {
    Q_OBJECT
    QTemporaryDir temp_;

    // Temporary files go to a directory owned by the test object, so they disappear with it.
    void prepararBase() override { LibSistema::EstablecerBaseTemporal(temp_.path()); }

    // The values are, in order, the side (false for customers), the customers' title account and
    // the suppliers' title account.
    static ImportacionCliProv::Opciones Clientes()
    {
        return {false, QStringLiteral("11201"), QStringLiteral("21101")};
    }

private slots:
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }

    void creaYActualiza()
    {
        platform::ScopedScript script;
        ImportacionCliProv imp;
        // The options come from a callback, so the test supplies them without any window or stored
        // setting.
        imp.setLeerOpciones([] { return Clientes(); });
        QString textoClase;
        try {
            gDB().SQLValue(QStringLiteral("abc"), QStringLiteral("@"));
        } catch (const KtError& e) {
            textoClase = e.description;
        }
        // Without this check, a query that unexpectedly succeeded would leave the text empty and
        // the last expected line would lose its database message unnoticed.
        QVERIFY(!textoClase.isEmpty());
        const QString ref = QStringLiteral(" (Archivos > Tablas > Tablas de Referencia).");
        // Five lines, but four rejected rows: the one for 1120118 is a warning, and that account
        // is still written. The first line arises because 2110100001 doesn't begin with the
        // configured title 11201.
        const QByteArray errores = Esperado({
            QStringLiteral("El titulo de la cuenta informada no corresponde con el configurado. Cuenta informada : "
                           "2110100001 - Titulo configurado : 11201"),
            QStringLiteral("Debe informar la razon social para la cuenta 1120116"),
            QStringLiteral("La condición de iva informada para la cuenta 1120117 es inexistente. Verifique la tabla de "
                           "condiciones de IVA")
                + ref,
            QStringLiteral("El vendedor informado para la cuenta 1120118 es inexistente. se tomara 1 por omision. "),
            textoClase + QStringLiteral(" Cuenta informada : 1120119"),
        });
        // The second pass repeats the same file over the accounts made by the first. Equal results
        // in both show that updating neither duplicates accounts nor changes the reported errors.
        for (int corrida = 0; corrida < 2; ++corrida) {
            script->clear();
            QVERIFY(imp.Importar(Fixture(QStringLiteral("clientes.txt"))));
            QCOMPARE(Leer(imp.ArchivoErrores()), errores);
            // The closing notice, then the error file opened.
            QCOMPARE(script->shown.size(), 2);
            QCOMPARE(script->shown[0].kind, QStringLiteral("notice"));
            QCOMPARE(script->shown[0].title, QStringLiteral("ATENCION"));
            QCOMPARE(script->shown[0].text,
                     QStringLiteral("se detectaron errores, verifique el archivo ") + imp.ArchivoErrores());
            QCOMPARE(script->shown[1].kind, QStringLiteral("open"));

            // Automatic accounts: one more than the next free code, so they advance by two;
            // the second run finds the first by its document.
            QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION || '|' || TipoVista || '|' || Libro_Iva_Ventas || '|' || "
                                         "Libro_Iva_Compras FROM MA_CUENTAS WHERE CODIGO = '112010004'")),
                     QStringLiteral("CLIENTE AUTO UNO|CL|1|0"));
            // Codes such as province, country and IVA condition are padded on the left to four
            // characters, so "   1" and "1" are different values here; the class is compared
            // without padding.
            QCOMPARE(Fila(QStringLiteral("SELECT CONTACTO || '|' || CALLE || '|' || NUMERO || '|' || CPOSTAL || '|' || "
                                         "LOCALIDAD || '|' || PROVINCIA || '|' || PAIS || '|' || DOCUMENTO_TIPO || '|' || "
                                         "NUMERO_DOCUMENTO || '|' || IVA || '|' || OBSERVACIONES || '|' || Zona || '|' || "
                                         "Clase FROM MA_CUENTASADIC WHERE CODIGO = '112010004'")),
                     QStringLiteral("JUAN|CALLE 1|100|1824|LANUS|   1|   1|  80|20123456786|   1|nota|Z1|1"));
            // The space between the first two bars is the value of NUMERO, a single blank and not
            // NULL, since a NULL would have emptied the whole result.
            QCOMPARE(Fila(QStringLiteral("SELECT CALLE || '|' || NUMERO || '|' || CPOSTAL || '|' || TELEFONO || '|' || "
                                         "LOCALIDAD || '|' || DOCUMENTO_TIPO || '|' || IdMotivoVta "
                                         "FROM MA_CUENTASADIC WHERE CODIGO = '112010006'")),
                     QStringLiteral(".| |1|.|.|  96|   1"));
            // The province is checked through its description in TA_ESTADOS, so the test doesn't
            // depend on the code that the table gives it.
            QCOMPARE(Fila(QStringLiteral("SELECT Descripcion FROM TA_ESTADOS WHERE Codigo = (SELECT PROVINCIA FROM "
                                         "MA_CUENTASADIC WHERE CODIGO = '112010006')")),
                     QStringLiteral("TIERRA DEL FUEGO"));
            // A short account goes under the title.
            QCOMPARE(Fila(QStringLiteral("SELECT a.IVA || '|' || a.IdMotivoVta || '|' || a.FAX || '|' || a.Clase || '|' || "
                                         "c.CuentaPrincipal || '|' || c.CodigoOpcional FROM MA_CUENTASADIC a JOIN "
                                         "MA_CUENTAS c ON c.CODIGO = a.CODIGO WHERE a.CODIGO = '1120115'")),
                     QStringLiteral("   4|   1|11-5555|2|             T1|          OPC15"));
            // A salesperson not found: written with "   1" all the same.
            QCOMPARE(Fila(QStringLiteral("SELECT IdVendedor FROM MA_CUENTASADIC WHERE CODIGO = '1120118'")),
                     QStringLiteral("   1"));
            // Rows reported as errors must leave no account, in contrast to 1120118 above, which
            // was only warned about.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE CODIGO IN ('1120116', '1120117', "
                                          "'1120119', '2110100001')"))
                         .toInt(),
                     0);
            // The total must be 6 after both runs; if the second run created an automatic account
            // again instead of finding it, the count would grow. The pattern also matches the bare
            // code 11201, as % accepts nothing after it.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE CODIGO LIKE '11201%'")).toInt(), 6);
        }
    }

    void ladoDeLaCorrida()
    {
        // The side is read once: switching to suppliers during the run changes nothing.
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("c.txt"));
        {
            // Closing the scope writes the file to disk before the import opens it.
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Both rows carry account 0 and customer data. The second has a document with hyphens,
            // 20-12345678-6, by which it has to find an account that already exists.
            f.write("0\tCONSUMIDOR FINAL B\t\t\t\t\r\n0\tDOS\t\t\t80\t20-12345678-6\r\n");
        }
        // Gives 112010002 the same document without hyphens. The row named DOS can land on this
        // account only if the import compares documents regardless of the hyphens.
        Ejecutar(QStringLiteral("UPDATE MA_CUENTASADIC SET NUMERO_DOCUMENTO = '20123456786' WHERE CODIGO = '112010002'"));
        platform::ScopedScript script;
        ImportacionCliProv imp;
        bool proveedores = false;
        int lecturas = 0;
        // Counts how often the options are asked for and reports the side as it stands at that
        // moment, so a second reading would be noticed both in the count and in the side.
        imp.setLeerOpciones([&] {
            ++lecturas;
            auto o = Clientes();
            o.proveedores = proveedores;
            return o;
        });
        // The first progress report flips the side to suppliers while the import is under way.
        // Options read again after that point would send the remaining rows to the other side.
        imp.setProgreso([&](const QString&) { proveedores = true; });
        QVERIFY(imp.Importar(ruta));
        QCOMPARE(lecturas, 1);
        // The existing account takes the new description, which proves the match by document, and
        // stays of type CL, which proves that the side didn't change.
        QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION || '|' || TipoVista FROM MA_CUENTAS WHERE CODIGO = '112010002'")),
                 QStringLiteral("DOS|CL"));
        // Looks for accounts under the customers' title that were given the suppliers' type, the
        // trace a mid-run change of side could leave.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE TipoVista = 'PR' AND CODIGO LIKE '11201%'")).toInt(), 0);
    }

    // The blank title is one space, not an empty string, so the import has to treat whitespace as
    // missing.
    void titulosRequeridos_data()
    {
        QTest::addColumn<QString>("clientes");
        QTest::addColumn<QString>("proveedores");
        QTest::newRow("customers blank") << " " << "21101";
        QTest::newRow("suppliers blank") << "11201" << " ";
    }
    void titulosRequeridos()
    {
        QFETCH(QString, clientes);
        QFETCH(QString, proveedores);
        platform::ScopedScript script;
        ImportacionCliProv imp;
        // The side is customers in both data rows, so the second one shows that the suppliers'
        // title is required even when no suppliers are being imported.
        imp.setLeerOpciones([&] { return ImportacionCliProv::Opciones{false, clientes, proveedores}; });
        // The import returns false and shows a single notice; no error file is opened after it,
        // unlike a run that reaches the rows and finds errors.
        QVERIFY(!imp.Importar(Fixture(QStringLiteral("clientes.txt"))));
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown[0].text, QStringLiteral("Debe informar las cuentas titulo correspondientes para continuar."));
        QCOMPARE(script->shown[0].title, QStringLiteral("Aviso"));
    }
};

QTEST_MAIN(TstCliProv)
#include "tst_cliprov.moc"

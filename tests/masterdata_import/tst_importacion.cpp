// The master-data imports headless on fresh demo databases: salespeople, customers and
// suppliers, articles; each kind in its own test class.
#include "data/DB_Dll.h"
#include "masterdata_import/ImportacionArticulos.h"
#include "masterdata_import/ImportacionCliProv.h"
#include "masterdata_import/ImportacionVendedores.h"
#include "platform/core/KtError.h"
#include "platform/text/LineReader.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "startup/ModConsultas.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "support/BaseDePrueba.h"
#include "support/ServidorPadronFalso.h"
#include "support/PlanesDePrueba.h"
#include "support/HerramientasDePrueba.h"
#include "startup/Configuracion.h"
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <ctime>
#include <QApplication>
#include <QDir>
#include <memory>

namespace {

QString Fixture(const QString& nombre)
{
    // The fixture folder comes from the environment, so these tests need KT_FIXTURES set. Without
    // it the path starts at the root of the disk and the reads fail.
    return qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata_import/") + nombre;
}

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    // The marker differs from an empty array, so a comparison tells a file that could not be
    // opened from one that is there but empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray Esperado(const QStringList& lineas)
{
    // Builds the exact bytes of an error file: UTF-8, with CR LF after every line, the last one
    // included. Comparing bytes and not text catches a wrong encoding as well as a wrong line end.
    QByteArray b;
    for (const QString& l : lineas)
        b += l.toUtf8() + "\r\n";
    return b;
}

// The file written in `dir`; "" when it could not be written.
QString Escribir(const QTemporaryDir& dir, const QString& nombre, const QByteArray& contenido)
{
    const QString ruta = dir.filePath(nombre);
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size())
        return QString();
    return ruta;
}

QString Fila(const QString& sql)
{
    // No row, a NULL and an empty text all read as "". In SQL, joining a NULL with || makes the
    // whole result NULL, so the queries wrap columns that may be NULL in IFNULL; otherwise one
    // missing value would blank the entire row.
    return Valor(sql).toString();
}

// One run of the import `T` on `linea` alone, written over `ruta`: true when the run took it
// and wrote no error file.
template <class T>
bool ImportarLinea(const QString& ruta, const QByteArray& linea)
{
    // Truncates, so each call leaves a single line in the file. The two extra bytes in the size
    // check are the CR LF added after it.
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(linea + "\r\n") != linea.size() + 2)
        return false;
    f.close();
    platform::ScopedScript script;
    // A new importer for each line, so no state from an earlier run can explain the result. The
    // scripted interaction keeps a dialog from blocking the test.
    T imp;
    return imp.Importar(ruta) && imp.ArchivoErrores().isEmpty();
}

}  // namespace

// The salespeople import on a fresh demo database, headless: a file run twice (created, then
// updated), its error file byte for byte, short lines, each run's own error file, the code
// of a salesperson found by document number.
namespace ven {
namespace {

// The tail shared by the messages about a value missing from a reference table.
const QString kRef = QStringLiteral(" (Archivos > Tablas > Tablas de Referencia).");

}  // namespace

// Several tests count whole tables, for example three salespeople after creaYActualiza and none
// after conversionFallida. Rows of one test must therefore not reach the next.
class TstVendedores : public PruebaSobreBaseDemo {
    Q_OBJECT
    QTemporaryDir temp_;

    void prepararBase() override
    {
        // Points the temporary files of the import at a folder of this object, which
        // conversionFallida later searches for leftovers.
        LibSistema::EstablecerBaseTemporal(temp_.path());
    }

private slots:
    // Taken back before temp_ is destroyed, so that the next test class does not inherit a folder
    // that no longer exists.
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }

    void creaYActualiza()
    {
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QStringList progreso;
        // Collects each progress text. The last one tells how a run ended, and an empty list shows
        // that the line loop was never reached.
        imp.setProgreso([&](const QString& t) { progreso << t; });

        // One entry for each refused line, in the order the import writes them. The list is built
        // once and used for both runs, because a refused line must be refused again when its
        // neighbours already exist.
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
        // The same importer object runs twice. The first pass creates the rows and the second has
        // to find them, so every check in the loop must hold in both states.
        for (int corrida = 0; corrida < 2; ++corrida) {
            script->clear();
            progreso.clear();
            // The path is given with blanks around it, so the import has to trim it before opening
            // the file.
            QVERIFY(imp.Importar(QStringLiteral("  ") + Fixture(QStringLiteral("vendedores.txt")) + QStringLiteral(" ")));
            QCOMPARE(progreso.last(), QStringLiteral("Finalizado"));
            QVERIFY(progreso.contains(QStringLiteral("Procesando...1 JUAN PEREZ")));
            QVERIFY(imp.HuboErrores());
            QCOMPARE(Leer(imp.ArchivoErrores()), errores);
            // Both runs can fall within the same second, and even so each must have an error file
            // of its own.
            QVERIFY(!archivos.contains(imp.ArchivoErrores()));
            archivos << imp.ArchivoErrores();
            // The prefix is 31 characters long; the rest of the name depends on the moment of the
            // run.
            QCOMPARE(QFileInfo(imp.ArchivoErrores()).fileName().left(31), QStringLiteral("ERRORES_IMPORTACION_VENDEDORES_"));
            // Kept in the data folder, not in the temporary one the system empties.
            QVERIFY(imp.ArchivoErrores().startsWith(CarpetaInformes()));
            // The notice names the error file; with the flag set it is opened.
            QCOMPARE(script->shown.size(), 2);
            QCOMPARE(script->shown[0].kind, QStringLiteral("notice"));
            QCOMPARE(script->shown[0].text, QStringLiteral("se detectaron errores, verifique el archivo ") + imp.ArchivoErrores());
            QCOMPARE(script->shown[1].kind, QStringLiteral("open"));
            QCOMPARE(script->shown[1].text, imp.ArchivoErrores());

            // Still three after the second pass: nothing was created twice, not even the
            // salesperson whose line gives no code.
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
            // One row after both passes: the second run finds the country added by the first.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_PAISES WHERE Descripcion = 'URUGUAY'")).toInt(), 1);
            QCOMPARE(Valor(QStringLiteral("SELECT Nombre FROM V_TA_VENDEDORES WHERE IdVendedor = '  10'")).toString(),
                     QStringLiteral("JOSÉ NUÑEZ"));
        }
    }

    void soloFaltaNombre()
    {
        // Only a missing name: the line is in the file, which the notice names; the run ends
        // without opening it.
        QTemporaryDir dir;
        // The first line lacks its name. The second begins with "CODIGO" and is passed over as a
        // title line, so it adds nothing to the error file.
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"),
                                      "5\t\t1\t80\t\t\t\t\t\t\t\t\t\r\nCODIGO\tx\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(imp.Importar(ruta));
        // The error file and the flag are separate: a missing name is written to the file and
        // leaves the flag false, and the flag is what decides whether the file is opened. That is
        // why a single notice is expected below.
        QVERIFY(!imp.HuboErrores());
        QCOMPARE(Leer(imp.ArchivoErrores()), Esperado({QStringLiteral("Debe informar EL NOMBRE para el codigo 5")}));
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown[0].kind, QStringLiteral("notice"));
    }

    void lineaCorta()
    {
        // A short line goes to the error file with its number; the run goes on, no dialog,
        // and the short line never takes the first line's cells.
        QTemporaryDir dir;
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"),
                                      "1\tUNO\t1\t80\t\t\t\t\t\t\t\t\tnota\r\n2\tDOS\r\n"
                                      "3\tTRES\t1\t80\t\t\t\t\t\t\t\t\t\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QStringList progreso;
        imp.setProgreso([&](const QString& t) { progreso << t; });
        QVERIFY(imp.Importar(ruta));
        QCOMPARE(progreso.last(), QStringLiteral("Finalizado"));
        QCOMPARE(Leer(imp.ArchivoErrores()),
                 Esperado({QStringLiteral("La linea 2 del archivo ") + ruta
                           + QStringLiteral(" tiene 2 columnas y se requieren 13; no se importa")}));
        QVERIFY(imp.HuboErrores());
        QCOMPARE(script->ofKind(QStringLiteral("message")).size(), 0);
        QCOMPARE(script->ofKind(QStringLiteral("open")).size(), 1);
        // Salespeople 1 and 3 must exist and 2 must not. Had the short line been filled up with
        // cells of an earlier one, a salesperson 2 would appear here.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES WHERE IdVendedor IN ('   1', '   3')")).toInt(), 2);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES WHERE IdVendedor = '   2'")).toInt(), 0);
    }

    // Lines too big for any layout go to the error file with their place, never held whole;
    // the others are imported.
    void lineasAcotadas()
    {
        // The code plus kMaxFields further cells makes one column more than the limit: 1001 where
        // 1000 are allowed, as the expected message says.
        QByteArray muchas = "23";
        for (int i = 0; i < platform::LineReader::kMaxFields; ++i)
            muchas += "\tx";
        QTemporaryDir dir;
        // The second line is twice the byte limit and has no tab, so it can be refused by its
        // length alone. The third is refused by its number of columns. Good lines stand before and
        // after them.
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"),
                                      "21\tVEINTIUNO\t1\t80\t\t\t\t\t\t\t\t\t\r\n"
                                          + QByteArray(2 * platform::LineReader::kMaxLineBytes, 'L') + "\r\n" + muchas
                                          + "\r\n24\tVEINTICUATRO\t1\t80\t\t\t\t\t\t\t\t\t\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(imp.Importar(ruta));
        QCOMPARE(Leer(imp.ArchivoErrores()),
                 Esperado({QStringLiteral("La linea 2 del archivo ") + ruta
                               + QStringLiteral(" tiene mas de 1048576 bytes; no se importa"),
                           QStringLiteral("La linea 3 del archivo ") + ruta
                               + QStringLiteral(" tiene 1001 columnas, mas de 1000; no se importa")}));
        // Salesperson 24 comes after both oversized lines. Its presence shows that the reader
        // finds the start of the next line again and keeps counting lines correctly.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES WHERE IdVendedor IN ('  21', '  24')")).toInt(), 2);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES WHERE IdVendedor = '  23'")).toInt(), 0);
    }

    // Lines decoded as every text file is, each on its own; a file with a line its encoding
    // does not allow is refused before anything is written.
    void codificacion_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("nombre");  // of salesperson 32; empty: the file is refused
        // Everything after the name: VAT condition 1, document type 80 and nine empty cells, which
        // together with the code and the name make the 13 columns.
        const QByteArray resto = "\t1\t80\t\t\t\t\t\t\t\t\t\r\n";
        const QString utf16 = QStringLiteral("32\tPEÑA UTF16") + QString::fromLatin1(resto);
        // The literal is split after \x81 because the A that follows is a hexadecimal digit and
        // would be read as part of the escape. The byte 0x81 has no character in Windows-1252 and
        // is not valid UTF-8 in this place either.
        QTest::newRow("byte sin caracter en 1252") << "31\tBIEN" + resto + "32\tPE\x81" "A" + resto << QString();
        // The length 7 is given explicitly. Without it the array would end at the NUL and the line
        // would lose the character under test.
        QTest::newRow("NUL") << "31\tBIEN" + resto + QByteArray("32\tPE\0A", 7) + resto << QString();
        // 0xD1 is Ñ in Windows-1252, but followed by an A it is not valid UTF-8. The name must
        // come out as PEÑA, so this line is decoded as 1252 by itself.
        QTest::newRow("utf-8 y 1252 mezclados") << "31\tBIEN" + resto + "32\tPE\xd1" "A" + resto << QStringLiteral("PEÑA");
        // The mark FF FE announces little-endian text. utf16() gives the units in the machine's
        // own order, so this row is built for a little-endian machine. The size is doubled because
        // each unit takes two bytes.
        QTest::newRow("utf-16 con marca")
            << QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2)
            << QStringLiteral("PEÑA UTF16");
    }
    void codificacion()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, nombre);
        // Removes what an earlier row of the table may have stored under these two codes, so that
        // each encoding is judged by its own import.
        Ejecutar(QStringLiteral("DELETE FROM V_TA_VENDEDORES WHERE IdVendedor IN ('  31', '  32')"));
        QTemporaryDir dir;
        platform::ScopedScript script;
        ImportacionVendedores imp;
        const bool leido = imp.Importar(Escribir(dir, QStringLiteral("v.txt"), bytes));
        // The expected name decides the expected result: an empty one means that the file must be
        // refused. The next check uses the same value, because a missing row also reads as "".
        QCOMPARE(leido, !nombre.isEmpty());
        QCOMPARE(Fila(QStringLiteral("SELECT Nombre FROM V_TA_VENDEDORES WHERE IdVendedor = '  32'")), nombre);
        if (!leido) {
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES WHERE IdVendedor = '  31'")).toInt(), 0);
            QCOMPARE(script->shown.size(), 1);
            QCOMPARE(script->shown[0].text, QStringLiteral("El archivo seleccionado no tiene el formato correcto."));
            // A refusal of the whole file is told in one message; no error file exists, since no
            // line was processed.
            QVERIFY(imp.ArchivoErrores().isEmpty());
        }
    }

    void reimportacionConservaLoQueFalta_data()
    {
        // Each field of a salesperson and the cell that gives it.
        QTest::addColumn<QString>("campo");
        // The index of the cell counts from 0, with the code in cell 0 and the name in cell 1.
        QTest::addColumn<int>("celda");
        QTest::addColumn<QString>("otro");  // the value a later line gives
        QTest::addColumn<QString>("guardado");
        QTest::newRow("address") << "Domicilio" << 5 << "MITRE 9" << "MITRE 9";
        QTest::newRow("town") << "Localidad" << 6 << "QUILMES" << "QUILMES";
        QTest::newRow("postcode") << "CodigoPostal" << 7 << "1878" << "1878";
        QTest::newRow("phone") << "Telefono" << 8 << "555" << "555";
        // The cell gives "0" and the column holds three blanks and a 0: codes of reference tables
        // are stored padded to four characters.
        QTest::newRow("province") << "IdProvincia" << 9 << "0" << "   0";
        QTest::newRow("document type") << "IdTipoDocumento" << 3 << "96" << "  96";
        QTest::newRow("document") << "NumeroDocumento" << 4 << "30111222" << "30111222";
        QTest::newRow("mail") << "E_Mail" << 11 << "x@y.com" << "x@y.com";
        QTest::newRow("notes") << "NOTAS" << 12 << "otra nota" << "otra nota";
    }
    void reimportacionConservaLoQueFalta()
    {
        // A line that leaves a cell empty keeps the field; a line that gives it writes it.
        QFETCH(QString, campo);
        QFETCH(int, celda);
        QFETCH(QString, otro);
        QFETCH(QString, guardado);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("v.txt"));
        // Every step of the test goes through one-line files, so the three runs below differ only
        // in the line they are given.
        const auto correr = [&](const QByteArray& linea) { return ImportarLinea<ImportacionVendedores>(ruta, linea); };
        // All 13 cells are filled, so any field lost by a later run differs from this starting
        // point.
        QVERIFY(correr("40\tANA LOPEZ\t1\t80\t20-12345678-6\tSAN MARTIN 1\tLANUS\t1824\t4241\tBUENOS AIRES\tARGENTINA\t"
                       "ana@x.com\tnota"));
        const QString todo = QStringLiteral(
            "SELECT Nombre || '|' || Domicilio || '|' || Localidad || '|' || CodigoPostal || '|' || Telefono || '|' || "
            "IdProvincia || '|' || IdTipoDocumento || '|' || NumeroDocumento || '|' || E_Mail || '|' || NOTAS || '|' || "
            "IdCondIva FROM V_TA_VENDEDORES WHERE IdVendedor = '  40'");
        // All the fields are joined into one text, so a single comparison notices a change in any
        // of them.
        const QString antes = Fila(todo);
        QCOMPARE(antes, QStringLiteral("ANA LOPEZ|SAN MARTIN 1|LANUS|1824|4241|   1|  80|20123456786|ana@x.com|nota|   1"));
        // Gives a new name and VAT condition 4 and leaves the other ten cells empty. The expected
        // text differs from the first in just those two places.
        QVERIFY(correr("40\tANA LOPEZ B\t4\t\t\t\t\t\t\t\t\t\t"));
        QCOMPARE(Fila(todo),
                 QStringLiteral("ANA LOPEZ B|SAN MARTIN 1|LANUS|1824|4241|   1|  80|20123456786|ana@x.com|nota|   4"));
        // The third line repeats code, name and VAT condition, is filled up to 13 empty cells and
        // then gets one value. For the phone row that is 555 in cell 8, and Telefono must then
        // read 555.
        QStringList celdas{QStringLiteral("40"), QStringLiteral("ANA LOPEZ B"), QStringLiteral("4")};
        while (celdas.size() < 13)
            celdas << QString();
        celdas[celda] = otro;
        QVERIFY(correr(celdas.join(QLatin1Char('\t')).toUtf8()));
        QCOMPARE(Fila(QStringLiteral("SELECT %1 FROM V_TA_VENDEDORES WHERE IdVendedor = '  40'").arg(campo)), guardado);
        // Three imports of code 40 must leave one salesperson; a code not recognised as the
        // existing one would have made another.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES WHERE Nombre LIKE 'ANA LOPEZ%'")).toInt(), 1);
    }

    void codigoEnCadaForma_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("tecleado");
        // A stored code can be padded with zeros, with blanks, with both, or be left-aligned,
        // while the file gives it bare or with zeros. In each row the two forms mean the same
        // salesperson.
        QTest::newRow("automatic code, typed plain") << " 008" << "8";
        QTest::newRow("zero-filled, typed plain") << "0008" << "8";
        QTest::newRow("blank-filled, typed with zeros") << "   8" << "008";
        QTest::newRow("left-aligned, typed plain") << "8   " << "8";
        QTest::newRow("letter code") << " A12" << "A12";
    }
    void codigoEnCadaForma()
    {
        // One salesperson, whatever width its code is stored or typed in.
        QFETCH(QString, guardado);
        QFETCH(QString, tecleado);
        // Stored directly and not through the import, because the import would write the code in
        // its own form. The address is there to show later that the row was updated and not
        // replaced.
        Ejecutar(QStringLiteral("INSERT INTO V_TA_VENDEDORES (IdVendedor, Nombre, IdCondIva, Domicilio) VALUES ('%1', "
                                "'ANTES', '   1', 'CALLE VIEJA')")
                     .arg(guardado));
        QTemporaryDir dir;
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"),
                                      tecleado.toUtf8() + "\tDESPUES\t1\t\t\t\t\t\t\t\t\t\t\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(imp.Importar(ruta));
        QVERIFY(imp.ArchivoErrores().isEmpty());
        // The search covers the old and the new name. One row in the answer means that the
        // existing salesperson was renamed, with no second one beside it, and CALLE VIEJA shows
        // that its other data stayed.
        QCOMPARE(FilasTexto(QStringLiteral("SELECT IdVendedor, Nombre, Domicilio FROM V_TA_VENDEDORES WHERE Nombre IN "
                                           "('ANTES', 'DESPUES')")),
                 QStringList{guardado.trimmed() + QStringLiteral("|DESPUES|CALLE VIEJA")});
        // Compared without trimming: the update has to leave the code exactly as it was stored, so
        // " 008" does not become "   8".
        QCOMPARE(Valor(QStringLiteral("SELECT IdVendedor FROM V_TA_VENDEDORES WHERE Nombre = 'DESPUES'")).toString(), guardado);
    }

    void rechazadoNoSeCrea()
    {
        // A new salesperson whose line is refused is not created by its name; a good line
        // for a new name creates it whole, under the next code.
        QTemporaryDir dir;
        // None of the three lines gives a code. The first lacks the VAT condition and the second
        // names the province 999, which does not exist; only the third can be written.
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"),
                                      "\tNUEVO SIN IVA\t\t80\t\t\t\t\t\t\t\t\t\r\n"
                                      "\tNUEVO PROVINCIA MALA\t1\t80\t\t\t\t\t\t999\t\t\t\r\n"
                                      "\tNUEVO BIEN\t1\t80\t\tCALLE 5\t\t\t\t\t\t\tok\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(imp.Importar(ruta));
        // With no code to quote, the messages identify the refused line by its name.
        QCOMPARE(Leer(imp.ArchivoErrores()),
                 Esperado({QStringLiteral("Debe informar la condición de iva para la cuenta NUEVO SIN IVA"),
                           QStringLiteral("La provincia informada para la cuenta NUEVO PROVINCIA MALA es inexistente. "
                                          "Verifique la tabla de provincias")
                               + kRef}));
        // A salesperson created before the checks would remain as a nearly empty row, and the
        // count would be 3 instead of 1.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES WHERE Nombre LIKE 'NUEVO%'")).toInt(), 1);
        QCOMPARE(Fila(QStringLiteral("SELECT Domicilio || '|' || NOTAS || '|' || IdCondIva FROM V_TA_VENDEDORES "
                                     "WHERE Nombre = 'NUEVO BIEN'")),
                 QStringLiteral("CALLE 5|ok|   1"));
    }

    void rechazadoNoAgregaProvincia()
    {
        // A line refused for its country adds no province; a line that is written adds it.
        QTemporaryDir dir;
        // The province stands in cell 9 and the country in cell 10, so the new province is read
        // before the country turns out to be wrong. The number 77 matches no country and is
        // refused, whereas a new country given by name, such as URUGUAY in creaYActualiza, is
        // added.
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"),
                                      "41\tPAIS MALO\t1\t\t\t\t\t\t\tPROVINCIA NUEVA\t77\t\t\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(imp.Importar(ruta));
        QCOMPARE(Leer(imp.ArchivoErrores()),
                 Esperado({QStringLiteral("El país informado para la cuenta 41 es inexistente. Verifique la tabla de paises")
                           + kRef}));
        // The province may be added only together with the salesperson. If it were inserted as
        // soon as its cell was read, every refused line could leave one behind.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_ESTADOS WHERE Descripcion = 'PROVINCIA NUEVA'")).toInt(), 0);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES WHERE IdVendedor = '  41'")).toInt(), 0);
    }

    void archivoVacioYRutaVacia()
    {
        platform::ScopedScript script;
        ImportacionVendedores imp;
        // Blanks alone count as no file, and the run returns false after one message.
        QVERIFY(!imp.Importar(QStringLiteral("   ")));
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown[0].title, QStringLiteral("Aviso"));
        QCOMPARE(script->shown[0].text, QStringLiteral("Debe seleccionar un archivo a importar"));
        QCOMPARE(script->shown[0].style, int(platform::vbInformation));

        // An empty work file: the first read goes to the error dialog; ignore ends normally.
        QTemporaryDir dir;
        script->clear();
        // The answer is queued beforehand: ignoring the read error ends the run as a normal one,
        // so Importar returns true although nothing was imported.
        script->push(int(platform::vbIgnore));
        QVERIFY(imp.Importar(Escribir(dir, QStringLiteral("vacio.txt"), QByteArray())));
        QCOMPARE(script->shown.size(), 1);
        QVERIFY(script->shown[0].text.contains(QStringLiteral("El archivo esta vacio")));
    }

    void conversionFallida_data()
    {
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<bool>("danado");  // a damaged workbook that crashes the reader
        // Both answers must end in false here. This differs from the empty text file, where
        // ignoring the error counts as a finished run: an unconverted workbook leaves no lines to
        // go on with.
        QTest::newRow("ignore ends the run") << int(platform::vbIgnore) << false;
        QTest::newRow("abort ends the run") << int(platform::vbAbort) << false;
        QTest::newRow("damaged workbook refused") << int(platform::vbAbort) << true;
    }
    void conversionFallida()
    {
        // A workbook that cannot be converted is never read as text; retry converts again.
        QFETCH(int, respuesta);
        QFETCH(bool, danado);
        QTemporaryDir dir;
        // The name says workbook, in capitals, but the content is a valid salespeople line. If the
        // import fell back to reading it as text, salesperson 1 would be created and the count at
        // the end would show it.
        const QString ruta = Escribir(dir, QStringLiteral("libro.XLS"), "1\tUNO\t1\t80\t\t\t\t\t\t\t\t\t\r\n");
        if (danado) {
            // The script puts a damaged workbook at the same path, replacing the plain text, so
            // the failure comes from inside the workbook reader.
            const ResultadoHijo py = CorrerPython(
                {qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata/libro_danado.py"), ruta});
            QVERIFY2(py.termino && py.codigo == 0, py.errores.constData());
        }
        platform::ScopedScript script;
        // Two answers for two dialogs. The retry must convert again and fail again, which is what
        // makes the second dialog appear and take the answer of the data row.
        script->push(int(platform::vbRetry));
        script->push(respuesta);
        ImportacionVendedores imp;
        QStringList progreso;
        imp.setProgreso([&](const QString& t) { progreso << t; });
        QVERIFY(!imp.Importar(ruta));
        QCOMPARE(script->shown.size(), 2);
        QVERIFY(script->shown[0].text.contains(QStringLiteral("libro.XLS")));
        if (danado)
            QVERIFY2(script->shown[1].text.contains(QStringLiteral("No se pudo leer el libro")),
                     qPrintable(script->shown[1].text));
        // No progress text at all: the run stopped before it reached the first line.
        QVERIFY(progreso.isEmpty());
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES")).toInt(), 0);
        // The converted text is a temporary file named importar_*.txt. None may remain after a
        // failed conversion, not even after the retry.
        QVERIFY(QDir(LibSistema::CarpetaTemporal()).entryList({QStringLiteral("importar_*.txt")}, QDir::Files).isEmpty());
    }

    void cadaCorridaSuArchivo()
    {
        // Files another run left under this second's names (and the next ones) are never
        // written into: the run creates its own with "_2".
        const QDateTime ahora = FechaServidor();
        QStringList ajenos;
        // Takes the names of this second and the four after it, as the run may start a little
        // later than the loop. Whichever of these seconds it falls in, its plain name is already
        // in use.
        for (int s = 0; s < 5; ++s) {
            const QString nombre = CarpetaInformes()
                                   + ImportacionMaestros::NombreArchivoErrores(
                                       QStringLiteral("ERRORES_IMPORTACION_VENDEDORES_"), ahora.addSecs(s));
            QFile f(nombre);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("otra corrida\r\n");
            ajenos << nombre;
        }
        QTemporaryDir dir;
        // One refused line is enough to make the run write an error file.
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"), "12345\tX\t1\t80\t\t\t\t\t\t\t\t\t\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(imp.Importar(ruta));
        // "_2", or a later number when an earlier test of this second took "_2".
        const QString propio = imp.ArchivoErrores();
        QVERIFY(!ajenos.contains(propio));
        // chopped(4) drops the four characters of the extension. The run's own name must be one of
        // the occupied names followed by an underscore and a number.
        QVERIFY(std::any_of(ajenos.begin(), ajenos.end(),
                            [&](const QString& a) { return propio.startsWith(a.chopped(4) + QLatin1Char('_')); }));
        QCOMPARE(Leer(imp.ArchivoErrores()),
                 Esperado({QStringLiteral("el codigo puede tener hasta 4 caracteres, revise el codigo 12345")}));
        // The files of the other run still hold just their own line: nothing was appended to them
        // and none was overwritten.
        for (const QString& a : ajenos)
            QCOMPARE(Leer(a), QByteArray("otra corrida\r\n"));
    }

    void copiaDelModelo()
    {
        // The copy goes to the documents folder given, never over a file already there; a
        // folder that cannot be made goes to the error dialog, retry copies again.
        QTemporaryDir programa, documentos;
        {
            // This folder plays the part of the program's folder, so the test needs no model
            // beside its own executable.
            QFile m(programa.filePath(QStringLiteral("MODELO_IMPORTACION_VENDEDORES.xls")));
            QVERIFY(m.open(QIODevice::WriteOnly));
            m.write("modelo");
        }
        const QString destino = documentos.filePath(QStringLiteral("Documentos"));
        const QTime ahora = QTime::currentTime();
        QVERIFY(QDir().mkpath(destino));
        // The copy's name carries the time to the second, so the names of this second and the next
        // two are taken beforehand and the copy has to find another one.
        for (int s = 0; s < 3; ++s) {
            QFile ajeno(destino + QStringLiteral("/IMPORTACION_VENDEDORES")
                        + ahora.addSecs(s).toString(QStringLiteral("hhmmss")) + QStringLiteral(".xls"));
            QVERIFY(ajeno.open(QIODevice::WriteOnly));
            ajeno.write("del usuario");
        }
        {
            platform::ScopedScript script;
            const QString copia = ImportacionMaestros::CopiarModelo(QStringLiteral("VENDEDORES"), programa.path(), destino);
            // The first free number after an occupied name is 2, so a copy made at 10:20:30 would
            // be called IMPORTACION_VENDEDORES102030_2.xls.
            QVERIFY2(copia.endsWith(QStringLiteral("_2.xls")), qPrintable(copia));
            QCOMPARE(QFileInfo(copia).absolutePath(), destino);
            QCOMPARE(Leer(copia), QByteArray("modelo"));
            QCOMPARE(script->shown.size(), 1);
            QCOMPARE(script->shown[0].kind, QStringLiteral("open"));
            // Every other file in the folder belongs to the user and must be unchanged.
            for (const QFileInfo& fi : QDir(destino).entryInfoList(QDir::Files))
                if (fi.absoluteFilePath() != copia)
                    QCOMPARE(Leer(fi.absoluteFilePath()), QByteArray("del usuario"));
        }
        {
            platform::ScopedScript script;
            // The first dialog is answered with retry and the second with abort. Two recorded
            // dialogs prove that the retry really tried the copy again.
            script->push(int(platform::vbRetry));
            script->push(int(platform::vbAbort));
            const QString archivo = documentos.filePath(QStringLiteral("archivo"));
            // Creates an empty regular file. No folder can be made below a file, so the
            // destination fails on every attempt and for any user, without depending on
            // permissions.
            QFile(archivo).open(QIODevice::WriteOnly);
            // An empty string is the result of a copy that was given up.
            QCOMPARE(ImportacionMaestros::CopiarModelo(QStringLiteral("VENDEDORES"), programa.path(),
                                                       archivo + QStringLiteral("/sub")),
                     QString());
            QCOMPARE(script->shown.size(), 2);
            for (const auto& m : script->shown)
                QVERIFY2(m.text.contains(QStringLiteral("No se pudo copiar el archivo modelo a ")), qPrintable(m.text));
        }
    }

    void modelosConTitulos()
    {
        // Each shipped model, saved as text, is read as its column titles: nothing imported,
        // nothing refused.
        QTemporaryDir modelos;
        // The models are generated afresh from the script in the source tree, so the test does not
        // depend on a finished build.
        const ResultadoHijo py = CorrerPython({qEnvironmentVariable("KT_SOURCE_DIR")
                                                   + QStringLiteral("/samples/generar_modelos_maestros.py"),
                                               modelos.path()});
        QVERIFY2(py.termino && py.codigo == 0, py.errores.constData());
        for (const char* tipo : {"VENDEDORES", "ARTICULOS", "CLIPROV"}) {
            const QString texto = modelos.filePath(QLatin1String(tipo) + QStringLiteral(".txt"));
            // The title row is turned into a one-line text file outside the import. In this way
            // the recognition of the titles is tested apart from the workbook conversion.
            const ResultadoHijo t = CorrerPython(
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, xlrd\nh = xlrd.open_workbook(sys.argv[1]).sheet_by_name('Datos')\n"
                                "open(sys.argv[2], 'w', encoding='utf-8').write('\\t'.join(h.row_values(0)) + '\\r\\n')"),
                 modelos.filePath(QStringLiteral("MODELO_IMPORTACION_") + QLatin1String(tipo) + QStringLiteral(".xls")),
                 texto});
            QVERIFY2(t.termino && t.codigo == 0, t.errores.constData());
            std::unique_ptr<ImportacionMaestros> imp;
            if (QLatin1String(tipo) == QLatin1String("VENDEDORES"))
                imp = std::make_unique<ImportacionVendedores>();
            else if (QLatin1String(tipo) == QLatin1String("ARTICULOS"))
                imp = std::make_unique<ImportacionArticulos>();
            else {
                auto c = std::make_unique<ImportacionCliProv>();
                // The customers and suppliers import asks for its side and titles through this
                // callback. Both titles have to be filled or the run stops with a message before
                // it reads the file.
                c->setLeerOpciones([] { return ImportacionCliProv::Opciones{false, QStringLiteral("11201"), QStringLiteral("21101")}; });
                imp = std::move(c);
            }
            platform::ScopedScript script;
            QVERIFY(imp->Importar(texto));
            // A title line that was not recognised would be treated as data and refused, which
            // would leave an error file.
            QVERIFY2(imp->ArchivoErrores().isEmpty(), tipo);
        }
    }

    void codigoImposible()
    {
        // The new salesperson cannot be created: the row is in the error file.
        Ejecutar(QStringLiteral("INSERT INTO V_TA_VENDEDORES (IdVendedor, Nombre) VALUES ('   1', 'ULTIMO')"));
        {
            // A connection with a name of its own, so the one the import works with is neither
            // replaced nor closed.
            QSqlDatabase otra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trigger"));
            otra.setDatabaseName(base_->archivo());
            QVERIFY(otra.open());
            QSqlQuery q(otra);
            // From here on the database itself refuses every new salesperson. Updates are not
            // affected, as the trigger fires before inserts only.
            QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER sin_altas BEFORE INSERT ON V_TA_VENDEDORES BEGIN "
                                           "SELECT RAISE(ABORT, 'sin altas'); END")),
                     qPrintable(q.lastError().text()));
        }
        // Outside the block on purpose: the connection object and its query have to be destroyed
        // before Qt can remove the connection cleanly.
        QSqlDatabase::removeDatabase(QStringLiteral("trigger"));
        QTemporaryDir dir;
        const QString ruta = Escribir(dir, QStringLiteral("v.txt"), "\tNUEVO VENDEDOR\t1\t80\t\t\t\t\t\t\t\t\t\r\n");
        platform::ScopedScript script;
        ImportacionVendedores imp;
        QVERIFY(imp.Importar(ruta));
        QVERIFY(imp.HuboErrores());
        // Numbered once its checks passed, then refused as one statement: nothing written.
        QCOMPARE(Leer(imp.ArchivoErrores()), QByteArray("50019 : La base de datos rechazo la sentencia: sin altas\r\n Cuenta informada : 002\r\n"));
        // Only ULTIMO is left. The new salesperson is written in a single statement, so its
        // refusal leaves no partial row.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_VENDEDORES")).toInt(), 1);
    }

    void codigoDelCuit_data()
    {
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("buscado");
        QTest::addColumn<QString>("codigo");
        // The text the number holds after the call, since the function takes it by reference and
        // may rewrite it.
        QTest::addColumn<QString>("reescrito");
        QTest::newRow("as given") << "20-1234-5" << "20-1234-5" << "   3" << "20-1234-5";
        // The separators are removed for the search: 20.12/34 5 is sought as 2012345 and found.
        // The caller's text keeps its separators in this case.
        QTest::newRow("without separators") << "2012345" << "20.12/34 5" << "   3" << "20.12/34 5";
        // The stored number has separators and the one sought has none. It is matched by trying
        // written forms with two digits, the middle part and one final digit, here 12.3456.7.
        QTest::newRow("variant with point") << "12.3456.7" << "1234567" << "   3" << "1234567";
        // Neither text equals the other, so the match needs both steps: the separators are removed
        // to give 1234567, and the form 12 3456 7 is tried from that. The caller's text ends as
        // the bare digits.
        QTest::newRow("variant, number rewritten") << "12 3456 7" << "12-3456/7" << "   3" << "1234567";
        // Six digits are too few for the separated forms to be tried, so the stored 12-345-6 is
        // not found although its digits are the same.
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
        // A copy, because the call below changes its argument.
        QString n = buscado;
        QCOMPARE(CodigoDelCuitVendedor(n), codigo);
        QCOMPARE(n, reescrito);
    }
};

}  // namespace ven

// The customers and suppliers import on a fresh demo database, headless: a file run twice
// (created, then updated), both rows read back, the error file byte for byte, automatic
// accounts, the side held for the whole run, the account titles required.
namespace cli {

// The runs differ mainly in the options callback, which replaces the form: it gives the side and
// the two title accounts. An account is made of the title followed by what the file gives, so 50
// under 11201 becomes 1120150.
class TstCliProv : public PruebaSobreBaseDemo {
    Q_OBJECT
    QTemporaryDir temp_;

    // Gives the import a folder of this object for its temporary files; cleanupTestCase undoes it.
    void prepararBase() override { LibSistema::EstablecerBaseTemporal(temp_.path()); }

    static ImportacionCliProv::Opciones Clientes()
    {
        // The customers' side, with 11201 as the title of the customers and 21101 as that of the
        // suppliers. Both are filled because the import demands both, whichever side it runs for.
        return {false, QStringLiteral("11201"), QStringLiteral("21101")};
    }

private slots:
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }

    void creaYActualiza()
    {
        platform::ScopedScript script;
        ImportacionCliProv imp;
        imp.setLeerOpciones([] { return Clientes(); });
        QString textoClase;
        // The text for a value that is not a number belongs to the database layer. It is obtained
        // here by provoking the same error, so the expected line follows that text instead of
        // repeating it.
        try {
            gDB().SQLValue(QStringLiteral("abc"), QStringLiteral("@"));
        } catch (const KtError& e) {
            textoClase = e.description;
        }
        // Had nothing been thrown, the text would be empty and the comparison below would be made
        // against the wrong line.
        QVERIFY(!textoClase.isEmpty());
        const QString ref = QStringLiteral(" (Archivos > Tablas > Tablas de Referencia).");
        // Four of the five lines refuse an account. The one about the salesperson is a warning:
        // account 1120118 is still written, with salesperson 1.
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
        // The same file is imported twice with the same expected errors and rows, so creating and
        // updating must lead to the same result.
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
            // It names the file: it stays until closed.
            QCOMPARE(script->shown[0].answer.toInt(), 0);
            QCOMPARE(script->shown[1].kind, QStringLiteral("open"));

            // Automatic accounts: one more than the next free code, so they advance by two;
            // the second run finds the first by its document.
            QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION || '|' || TipoVista || '|' || Libro_Iva_Ventas || '|' || "
                                         "Libro_Iva_Compras FROM MA_CUENTAS WHERE CODIGO = '112010004'")),
                     QStringLiteral("CLIENTE AUTO UNO|CL|1|0"));
            // The additional data lives in a second table under the same code. The document is
            // stored by its digits and the reference codes are padded to four characters.
            QCOMPARE(Fila(QStringLiteral("SELECT CONTACTO || '|' || CALLE || '|' || NUMERO || '|' || CPOSTAL || '|' || "
                                         "LOCALIDAD || '|' || PROVINCIA || '|' || PAIS || '|' || DOCUMENTO_TIPO || '|' || "
                                         "NUMERO_DOCUMENTO || '|' || IVA || '|' || OBSERVACIONES || '|' || Zona || '|' || "
                                         "Clase FROM MA_CUENTASADIC WHERE CODIGO = '112010004'")),
                     QStringLiteral("JUAN|CALLE 1|100|1824|LANUS|   1|   1|  80|20123456786|   1|nota|Z1|1"));
            // This account came without an address, and a new account gets fill-in values for it:
            // a point for street, telephone and town, a blank for the number and 1 for the postal
            // code. actualizacionConservaLoQueFalta shows that an update does not put these over
            // stored data.
            QCOMPARE(Fila(QStringLiteral("SELECT CALLE || '|' || NUMERO || '|' || CPOSTAL || '|' || TELEFONO || '|' || "
                                         "LOCALIDAD || '|' || DOCUMENTO_TIPO || '|' || IdMotivoVta "
                                         "FROM MA_CUENTASADIC WHERE CODIGO = '112010006'")),
                     QStringLiteral(".| |1|.|.|  96|   1"));
            // Followed through the account because the code of the new province is given out
            // during the run.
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
            // None of the refused accounts may exist, not even without its additional data.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE CODIGO IN ('1120116', '1120117', "
                                          "'1120119', '2110100001')"))
                         .toInt(),
                     0);
            // The total under the title is the same after both passes, so the second one created
            // nothing.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE CODIGO LIKE '11201%'")).toInt(), 6);
        }
    }

    void actualizacionConservaLoQueFalta()
    {
        // Re-importing a short line for an existing account changes what it gives and keeps
        // the rest: no "." address, no province 1, no document 1, the recording date kept.
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("c.txt"));
        // Writes the file anew on each call, so that the three imports read the same path with
        // different contents.
        auto escribir = [&](const QByteArray& contenido) {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(contenido);
        };
        // The full line the later ones are compared with. The province is given by name and stored
        // as its code, which is 0, a valid value that must not be taken for an empty one.
        escribir("50\tCLIENTE CINCUENTA\t4\t\t80\t20-12345678-6\tMITRE\t450\t1900\t221-555\tLA PLATA\tCAPITAL "
                 "FEDERAL\t\tc@d.com\t\tANA\t\t\tnota\tOPC50\t\tZ5\t3\r\n");
        platform::ScopedScript script;
        ImportacionCliProv imp;
        imp.setLeerOpciones([] { return Clientes(); });
        QVERIFY(imp.Importar(ruta));
        QVERIFY(imp.ArchivoErrores().isEmpty());
        const QString adic = QStringLiteral(
            "SELECT CONTACTO || '|' || CALLE || '|' || NUMERO || '|' || CPOSTAL || '|' || LOCALIDAD || '|' || PROVINCIA "
            "|| '|' || PAIS || '|' || TELEFONO || '|' || MAIL || '|' || DOCUMENTO_TIPO || '|' || NUMERO_DOCUMENTO || '|' "
            "|| IVA || '|' || OBSERVACIONES || '|' || Zona || '|' || Clase FROM MA_CUENTASADIC WHERE CODIGO = '1120150'");
        const QString antes = Fila(adic);
        QCOMPARE(antes, QStringLiteral("ANA|MITRE|450|1900|LA PLATA|   0|   1|221-555|c@d.com|  80|20123456786|   4|nota|Z5|3"));
        // The recording date is set to a fixed moment in the past. Without this, an update that
        // renewed it within the same second could pass unnoticed.
        Ejecutar(QStringLiteral("UPDATE MA_CUENTAS SET FechaHora_Grabacion = '2024-02-03 04:05:06' WHERE CODIGO = '1120150'"));

        // Two cells are enough for an update here, while the salespeople import refuses any line
        // with fewer than 13.
        escribir("50\tCLIENTE 50 NUEVO\r\n");
        QVERIFY(imp.Importar(ruta));
        QVERIFY(imp.ArchivoErrores().isEmpty());
        // The text does not include the description, the one field the short line changes, so it
        // has to be the same from end to end.
        QCOMPARE(Fila(adic), antes);
        QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION || '|' || IFNULL(FechaHora_Grabacion, 'null') || '|' || "
                                     "TRIM(CodigoOpcional) || '|' || TITULO FROM MA_CUENTAS WHERE CODIGO = '1120150'")),
                 QStringLiteral("CLIENTE 50 NUEVO|2024-02-03 04:05:06|OPC50|0"));
        // The update is dated.
        QVERIFY(!Valor(QStringLiteral("SELECT FechaHora_Modificacion FROM MA_CUENTAS WHERE CODIGO = '1120150'")).isNull());
        // A cell the line gives is written.
        escribir("50\tCLIENTE 50 NUEVO\t\t\t\t\tBELGRANO\r\n");
        QVERIFY(imp.Importar(ruta));
        QCOMPARE(Fila(adic), QString(antes).replace(QStringLiteral("MITRE"), QStringLiteral("BELGRANO")));
    }

    void rechazadaNoAgregaProvincia()
    {
        // A line refused after its new province was read adds no province.
        QTemporaryDir dir;
        const QString ruta = Escribir(dir, QStringLiteral("c.txt"),
                                      "61\tCLASE MALA\t\t\t\t\t\t\t\t\t\tPROVINCIA NUEVA\t\t\t\t\t\t\t\t\t\t\tabc\r\n"
                                      "62\tPAIS MALO\t\t\t\t\t\t\t\t\t\tPROVINCIA NUEVA\t77\r\n");
        platform::ScopedScript script;
        ImportacionCliProv imp;
        imp.setLeerOpciones([] { return Clientes(); });
        QVERIFY(imp.Importar(ruta));
        // One error for each line, which shows that both were refused and not just the first.
        QCOMPARE(Leer(imp.ArchivoErrores()).count("\r\n"), 2);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE CODIGO IN ('1120161', '1120162')")).toInt(), 0);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_ESTADOS WHERE Descripcion = 'PROVINCIA NUEVA'")).toInt(), 0);
    }

    void lineaEnteraONada()
    {
        // A title account is never written by the import; a line whose additional data the
        // database refuses writes no account either.
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO) VALUES ('11201', 'DEUDORES', 1)"));
        QTemporaryDir dir;
        // The first line gives the title itself as the account. The second has a street number of
        // eleven characters, which passes the import's checks and is refused by the database for
        // the column NUMERO.
        const QString ruta = Escribir(dir, QStringLiteral("c.txt"), "11201\tTITULO COMO CLIENTE\r\n60\tNUMERO LARGO\t\t\t\t\tCALLE\t12345678901\r\n");
        QVERIFY(!ruta.isEmpty());
        platform::ScopedScript script;
        ImportacionCliProv imp;
        imp.setLeerOpciones([] { return Clientes(); });
        QVERIFY(imp.Importar(ruta));
        const QByteArray errores = Leer(imp.ArchivoErrores());
        QVERIFY2(errores.startsWith("La cuenta 11201 es una cuenta titulo, no es una cuenta imputable. Cuenta informada "
                                    ": 11201 - Titulo configurado : 11201\r\n"),
                 errores.constData());
        QVERIFY2(errores.contains("(MA_CUENTASADIC.NUMERO)"), errores.constData());
        QVERIFY2(errores.endsWith(" Cuenta informada : 1120160 - Titulo configurado : 11201\r\n"), errores.constData());
        // TipoVista is still NULL and the name is still DEUDORES: the line was refused before
        // anything was written.
        QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION || '|' || TITULO || '|' || IFNULL(TipoVista, 'null') FROM "
                                     "MA_CUENTAS WHERE CODIGO = '11201'")),
                 QStringLiteral("DEUDORES|1|null"));
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTASADIC WHERE CODIGO IN ('11201', '1120160')")).toInt(), 0);
        // The refused column belongs to the additional data, yet the main row is missing as well.
        // The two tables are written together or not at all, so no account is left without its
        // second half.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE CODIGO = '1120160'")).toInt(), 0);
    }

    void ladoDeLaCorrida()
    {
        // The side is read once: switching to suppliers during the run changes nothing.
        QTemporaryDir dir;
        const QString ruta = Escribir(dir, QStringLiteral("c.txt"), "0\tCONSUMIDOR FINAL B\t\t\t\t\r\n0\tDOS\t\t\t80\t20-12345678-6\r\n");
        QVERIFY(!ruta.isEmpty());
        // Gives an existing customer the document of the second line. That line brings no account,
        // so it must find this customer by its document on the customers' side.
        Ejecutar(QStringLiteral("UPDATE MA_CUENTASADIC SET NUMERO_DOCUMENTO = '20123456786' WHERE CODIGO = '112010002'"));
        platform::ScopedScript script;
        ImportacionCliProv imp;
        bool proveedores = false;
        int lecturas = 0;
        imp.setLeerOpciones([&] {
            ++lecturas;
            auto o = Clientes();
            o.proveedores = proveedores;
            return o;
        });
        // The first progress text flips the option, as if the user had changed the choice on the
        // form in the middle of the run. If the option were read again, the lines after it would
        // go to the suppliers.
        imp.setProgreso([&](const QString&) { proveedores = true; });
        QVERIFY(imp.Importar(ruta));
        // A single reading for the two lines, which is what keeps the side fixed.
        QCOMPARE(lecturas, 1);
        // The second line updated the customer with that document: the new name is there and the
        // side is still CL.
        QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION || '|' || TipoVista FROM MA_CUENTAS WHERE CODIGO = '112010002'")),
                 QStringLiteral("DOS|CL"));
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE TipoVista = 'PR' AND CODIGO LIKE '11201%'")).toInt(), 0);
    }

    // A code drawn for a new account is never an existing account's, whatever the title the
    // form holds and however the configuration keeps it: lines without an account create
    // accounts of their own and no account of the chart changes.
    void codigoNuevoNuncaAjeno_data()
    {
        QTest::addColumn<QString>("sql");      // the configuration as the site keeps it
        QTest::addColumn<QString>("titulo");   // the customers' title the form holds
        QTest::newRow("title key missing") << "DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TITULOCLIENTES'" << "11201";
        // Adds a customer under another title, so the highest number among the customers is not
        // necessarily one of the title in use.
        QTest::newRow("a second customers' title")
            << "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, TipoVista) VALUES ('112020002', 'CLIENTE OTRO TITULO', 0, "
               "'CL')"
            << "11202";
        QTest::newRow("blanks around the stored title")
            << "UPDATE TA_CONFIGURACION SET VALOR = ' 11201 ' WHERE CLAVE = 'TITULOCLIENTES'" << " 11201 ";
        // The code 112010004 is the first one creaYActualiza draws under this title. Here it
        // already belongs to an account without a side, which a search among customers alone would
        // not see.
        QTest::newRow("the title an account of no side holds")
            << "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO) VALUES ('112010004', 'CUENTA SIN VISTA', 0)" << "11201";
    }
    void codigoNuevoNuncaAjeno()
    {
        QFETCH(QString, sql);
        QFETCH(QString, titulo);
        Ejecutar(sql);
        // The left join keeps accounts that have no additional data, and IFNULL keeps their NULLs
        // from blanking the whole line.
        const QString cuentas = QStringLiteral(
            "SELECT c.CODIGO || '|' || c.DESCRIPCION || '|' || IFNULL(c.TipoVista, '') || '|' || IFNULL(a.NUMERO_DOCUMENTO, '') "
            "FROM MA_CUENTAS c LEFT JOIN MA_CUENTASADIC a ON a.CODIGO = c.CODIGO ORDER BY c.CODIGO");
        // The whole chart of accounts before the run; every one of these lines must be found again
        // afterwards.
        const QStringList antes = FilasTexto(cuentas);
        QTemporaryDir dir;
        QByteArray lineas;
        const char* const documentos[] = {"20123456786", "20303030302", "27404040400", "30709876542"};
        // Four lines without an account, each with a document of its own. None can be taken for an
        // update of another, so four new codes have to be drawn in a row.
        for (int i = 0; i < 4; ++i)
            lineas += QStringLiteral("0\tCLIENTE NUEVO %1\t\t\t80\t%2\r\n").arg(i + 1).arg(QLatin1String(documentos[i])).toUtf8();
        const QString ruta = Escribir(dir, QStringLiteral("c.txt"), lineas);
        platform::ScopedScript script;
        ImportacionCliProv imp;
        imp.setLeerOpciones([&] { return ImportacionCliProv::Opciones{false, titulo, QStringLiteral("21101")}; });
        QVERIFY(imp.Importar(ruta));
        const QStringList despues = FilasTexto(cuentas);
        for (const QString& fila : antes)
            QVERIFY2(despues.contains(fila), qPrintable(fila + QStringLiteral("\nnow:\n") + despues.join(u'\n')));
        QVERIFY2(imp.ArchivoErrores().isEmpty(), Leer(imp.ArchivoErrores()).constData());
        QStringList nuevas;
        for (const QString& fila : despues)
            if (!antes.contains(fila))
                nuevas << fila.section(u'|', 1);
        nuevas.sort();
        QCOMPARE(nuevas, (QStringList{"CLIENTE NUEVO 1|CL|20123456786", "CLIENTE NUEVO 2|CL|20303030302",
                                      "CLIENTE NUEVO 3|CL|27404040400", "CLIENTE NUEVO 4|CL|30709876542"}));
        for (const QString& fila : despues)
            if (!antes.contains(fila))
                QVERIFY2(fila.startsWith(titulo.trimmed()), qPrintable(fila));
    }

    // A new account takes only a document an account may be created with (a CUIT or CUIL of
    // right check digit, a DNI, a generic one), written by its digits; any other is refused
    // with its line. An account that exists is updated as it comes.
    void documentoDeCuentaNueva_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("guardado");  // "" refused
        // The last digit follows from the others: with the weights 5 4 3 2 7 6 5 4 3 2, the digits
        // 2012345678 add up to 148. The remainder by 11 is 5, and 11 minus 5 gives 6.
        QTest::newRow("CUIT with hyphens") << "20-12345678-6" << "20123456786";
        QTest::newRow("CUIT with points and blanks") << "30.70987654 2" << "30709876542";
        QTest::newRow("DNI") << "28.123.456" << "28123456";
        // A line without a document is not refused; the new account is stored with the number 1.
        QTest::newRow("none") << "" << "1";
        // The same CUIT with 7 where the calculation gives 6.
        QTest::newRow("wrong check digit") << "20-12345678-7" << "";
        // Neither ten nor twelve digits make a CUIT, and the letter in the last row makes the
        // number unreadable, so these lines are refused for their form.
        QTest::newRow("10 digits") << "2012345678" << "";
        QTest::newRow("12 digits") << "201234567861" << "";
        QTest::newRow("letters") << "20123456786A" << "";
    }
    void documentoDeCuentaNueva()
    {
        QFETCH(QString, documento);
        QFETCH(QString, guardado);
        QTemporaryDir dir;
        // The second line is a control: its account already exists, and the check digit of
        // 30711111118 should be 1 and not 8. It has to be stored all the same, because the rule is
        // applied to new accounts only.
        const QString ruta = Escribir(dir, QStringLiteral("c.txt"),
                                      ("0\tCLIENTE NUEVO\t\t\t80\t" + documento + "\r\n"
                                       "112010002\tCLIENTE DEMO UNO S.R.L.\t\t\t80\t30711111118\r\n").toUtf8());
        platform::ScopedScript script;
        ImportacionCliProv imp;
        imp.setLeerOpciones([] { return Clientes(); });
        QVERIFY(imp.Importar(ruta));
        // An empty list means that the account does not exist, as distinct from an account with an
        // empty document.
        QCOMPARE(FilasTexto(QStringLiteral("SELECT a.NUMERO_DOCUMENTO FROM MA_CUENTAS c JOIN MA_CUENTASADIC a ON a.CODIGO = "
                                           "c.CODIGO WHERE c.DESCRIPCION = 'CLIENTE NUEVO'")),
                 guardado.isEmpty() ? QStringList() : QStringList{guardado});
        QCOMPARE(Fila(QStringLiteral("SELECT NUMERO_DOCUMENTO FROM MA_CUENTASADIC WHERE CODIGO = '112010002'")),
                 QStringLiteral("30711111118"));
        if (guardado.isEmpty()) {
            const QByteArray errores = Leer(imp.ArchivoErrores());
            // Just one line is refused, and it quotes the document without hyphens, points and
            // blanks, so the expected number is cleaned in the same way.
            QVERIFY2(errores.count("\r\n") == 1 && errores.contains(QString(documento).remove(u'-').remove(u'.').remove(u' ').toUtf8()),
                     errores.constData());
        } else {
            QVERIFY2(imp.ArchivoErrores().isEmpty(), Leer(imp.ArchivoErrores()).constData());
        }
    }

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
        // The run is for customers in both rows. A blank suppliers' title stops it too, although
        // no supplier would be written.
        imp.setLeerOpciones([&] { return ImportacionCliProv::Opciones{false, clientes, proveedores}; });
        QVERIFY(!imp.Importar(Fixture(QStringLiteral("clientes.txt"))));
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown[0].text, QStringLiteral("Debe informar las cuentas titulo correspondientes para continuar."));
        QCOMPARE(script->shown[0].title, QStringLiteral("Aviso"));
    }
};

}  // namespace cli

// The articles import on a fresh demo database, headless: a file run twice (created, then
// updated), rows and error file read back, a code that only looks like a batch-coded one,
// the last-cost date forms.
namespace art {
namespace {

QString a25(const QString& c)
{
    // Article codes are stored right-aligned in 25 characters, so A1 is sought as 23 blanks
    // followed by A1. A longer text comes back uncut.
    return c.rightJustified(25, QLatin1Char(' '));
}

}  // namespace

// Queries on the exact column IDARTICULO use a25, while those with TRIM accept any padding. The
// first kind therefore also proves that the code was stored in its full width.
class TstArticulos : public PruebaSobreBaseDemo {
    Q_OBJECT
    QTemporaryDir temp_;

    void prepararBase() override
    {
        LibSistema::EstablecerBaseTemporal(temp_.path());
        // Batch coding is a global setting, so it is switched off before the tests;
        // codigoConAspectoDeLote turns one of the two flags on for itself.
        gAsignaLoteING = gAsignaLoteINGOP = false;
    }

private slots:
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }

    void creaYActualiza()
    {
        platform::ScopedScript script;
        ImportacionArticulos imp;
        QString textoCosto;
        // The message for a cost that is not a number is taken from the database layer by making
        // the same conversion fail, so the expected file carries the layer's own words.
        try {
            gDB().SQLValue(QStringLiteral("abc"), QStringLiteral("@"));
        } catch (const KtError& e) {
            textoCosto = e.description;
        }
        // Two refused articles: A4 without its description and A5 with a cell that cannot be
        // converted. The second message quotes the code after a fixed text.
        QByteArray errores = (QStringLiteral("Debe informar la descripción para el articulo A4\r\n") + textoCosto
                              + QStringLiteral(" Cuenta informada : A5\r\n"))
                                 .toUtf8();
        // Creating in the first pass and updating in the second must give the same rows and the
        // same error file.
        for (int corrida = 0; corrida < 2; ++corrida) {
            script->clear();
            QVERIFY(imp.Importar(Fixture(QStringLiteral("articulos.txt"))));
            QCOMPARE(Leer(imp.ArchivoErrores()), errores);
            QVERIFY(imp.HuboErrores());
            QCOMPARE(script->ofKind(QStringLiteral("notice")).size(), 1);
            QCOMPARE(script->ofKind(QStringLiteral("open")).size(), 1);
            // The unit was resolved to its code, the currency is padded to four characters and the
            // amounts are stored as numbers. Precio1 holds the sale price 20, and the later price
            // cells go to the columns after it.
            QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION || '|' || CodigoArtProveedor || '|' || IdUnidad || '|' || "
                                         "Moneda || '|' || TRIM(CodigoBarra) || '|' || Costo || '|' || Precio1 || '|' || "
                                         "Precio2 || '|' || Precio4 || '|' || TasaIVa || '|' || CuentaProveedor || '|' || "
                                         "FhUltimoCosto FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                                  .arg(a25(QStringLiteral("A1")))),
                     QStringLiteral("TORNILLO|PRV-1|KG|   2|779000|10.5|20|21|23|10.5|211010002|2023-05-17 10:30:00"));
            // Eleven cells: no next prices, no supplier, unknown currency 5 stored as 1.
            // An empty unit is the default unit UD.
            QCOMPARE(Fila(QStringLiteral("SELECT (IdUnidad = 'UD') || '|' || Moneda || '|' || TasaIVa || '|' || Costo || '|' || "
                                         "IFNULL(Precio2, 'null') || '|' || IFNULL(CuentaProveedor, 'null') || '|' || "
                                         "(FhUltimoCosto IS NOT NULL) || '|' || (fhalta IS NOT NULL) "
                                         "FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                                  .arg(a25(QStringLiteral("A2")))),
                     QStringLiteral("1|   1|21|0|null|null|1|1"));
            QCOMPARE(Fila(QStringLiteral("SELECT IFNULL(CuentaProveedor, 'null') || '|' || FhUltimoCosto FROM "
                                         "V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                                  .arg(a25(QStringLiteral("A3")))),
                     QStringLiteral("null|2024-06-17 00:00:00"));
            // Neither refused article may exist after either pass.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) IN ('A4', 'A5')")).toInt(), 0);
        }
    }

    void reimportacionConservaLoQueFalta_data()
    {
        // Each field of an article and the cell that gives it.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("celda");
        QTest::addColumn<QString>("otro");  // the value a later line gives
        QTest::addColumn<QString>("guardado");
        QTest::newRow("supplier code") << "CodigoArtProveedor" << 2 << "PRV-9" << "PRV-9";
        // The cell is written with a decimal comma and the column holds a number, so 11,25 has to
        // come back as 11.25.
        QTest::newRow("cost") << "Costo" << 4 << "11,25" << "11.25";
        QTest::newRow("unit") << "TRIM(IdUnidad)" << 6 << "BL" << "BL";
        QTest::newRow("price") << "Precio1" << 7 << "30" << "30";
        QTest::newRow("currency") << "Moneda" << 8 << "1" << "   1";
        QTest::newRow("barcode") << "TRIM(CodigoBarra)" << 9 << "779111" << "779111";
        QTest::newRow("VAT rate") << "TasaIVa" << 10 << "27" << "27";
        QTest::newRow("next price") << "Precio2" << 11 << "31" << "31";
        // The date in the cell is read day first: 01/02/2022 is the first of February. Joining it
        // with an empty text in the query makes the result plain text.
        QTest::newRow("cost date") << "FhUltimoCosto || ''" << 15 << "01/02/2022" << "2022-02-01 00:00:00";
    }
    void reimportacionConservaLoQueFalta()
    {
        // A line with its code and description only keeps every other field; a line that
        // gives a cell writes it.
        QFETCH(QString, campo);
        QFETCH(int, celda);
        QFETCH(QString, otro);
        QFETCH(QString, guardado);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("a.txt"));
        // Runs one line at a time and demands that each leaves no error file, so a refused line
        // cannot pass for an unchanged article.
        const auto correr = [&](const QByteArray& linea) { return ImportarLinea<ImportacionArticulos>(ruta, linea); };
        // All 16 cells, with the cost date in the last one. Unit, section and type are given by
        // name, and the article keeps the codes found for them.
        QVERIFY(correr("B7\tBULON\tPRV-1\tFERRETERIA\t10,5\tACME\tKILOGRAMO\t20\t2\t779000\t10,5\t21\t22\t23\t\t"
                       "2023-05-17 10:30:00"));
        // No cell of the file gives this field. It is set by hand to show that an update leaves
        // alone even what the layout does not know.
        Ejecutar(QStringLiteral("UPDATE V_MA_ARTICULOS SET Suspendido = 1 WHERE TRIM(IDARTICULO) = 'B7'"));
        const QString todo = QStringLiteral(
            "SELECT DESCRIPCION || '|' || CodigoArtProveedor || '|' || IdUnidad || '|' || Moneda || '|' || "
            "TRIM(CodigoBarra) || '|' || Costo || '|' || Precio1 || '|' || Precio2 || '|' || TasaIVa || '|' || "
            "idRubro || '|' || idTipo || '|' || FhUltimoCosto || '|' || Suspendido || '|' || fhalta "
            "FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) = 'B7'");
        const QString antes = Fila(todo);
        // Only the beginning is fixed. The section and type codes and the creation date are given
        // out by the run, so they are compared with their own earlier values.
        QVERIFY(antes.startsWith(QStringLiteral("BULON|PRV-1|KG|   2|779000|10.5|20|21|10.5|")));
        QStringList celdas{QStringLiteral("B7"), QStringLiteral("BULON LARGO")};
        while (celdas.size() < 16)
            celdas << QString();
        QVERIFY(correr(celdas.join(QLatin1Char('\t')).toUtf8()));
        // The replacement includes the bar, so it changes the description and nothing else in the
        // expected text.
        QCOMPARE(Fila(todo), QString(antes).replace(QStringLiteral("BULON|"), QStringLiteral("BULON LARGO|")));
        // The same line again with a single further cell. For the price row that is 30 in cell 7,
        // and Precio1 must then read 30.
        celdas[celda] = otro;
        QVERIFY(correr(celdas.join(QLatin1Char('\t')).toUtf8()));
        QCOMPARE(Fila(QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) = 'B7'").arg(campo)), guardado);
    }

    void unidades_data()
    {
        QTest::addColumn<QString>("celda");
        QTest::addColumn<QString>("unidad");
        QTest::newRow("code") << "KG" << "KG";
        QTest::newRow("code, other case") << "bl" << "BL";
        QTest::newRow("description") << "KILOGRAMO" << "KG";
        QTest::newRow("empty: UD") << "" << "UD";
        // The code of the new unit is chosen during the run, so the data row marks it with "?" and
        // the test checks its description instead.
        QTest::newRow("unknown: added") << "LITRO" << "?";
    }
    void unidades()
    {
        // A unit cell is a code first, then a description; the article stores the code as
        // the unit table does, so it always matches a unit row.
        QFETCH(QString, celda);
        QFETCH(QString, unidad);
        QTemporaryDir dir;
        const QString ruta = Escribir(dir, QStringLiteral("a.txt"), QStringLiteral("U1\tUNIDADES\t\t\t1\t\t%1\t2\t1\t\t21\r\n").arg(celda).toUtf8());
        QVERIFY(!ruta.isEmpty());
        platform::ScopedScript script;
        ImportacionArticulos imp;
        QVERIFY(imp.Importar(ruta));
        QVERIFY(imp.ArchivoErrores().isEmpty());
        // The join returns a row only if the stored unit equals a unit code exactly. A unit kept
        // in the wrong case or as a description would give an empty text.
        const QString guardada = Fila(QStringLiteral("SELECT a.IdUnidad || '|' || u.Descripcion FROM V_MA_ARTICULOS a "
                                                     "JOIN V_TA_UNIDAD u ON u.IdUnidad = a.IdUnidad WHERE IDARTICULO = '%1'")
                                          .arg(a25(QStringLiteral("U1"))));
        if (unidad == u"?") {
            QVERIFY2(guardada.endsWith(QStringLiteral("|LITRO")), qPrintable(guardada));
            // The demo table has four units, and LITRO becomes the fifth. In the other rows the
            // count stays at four, so a known unit is never added again.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_UNIDAD")).toInt(), 5);
        } else {
            QCOMPARE(guardada.section(QLatin1Char('|'), 0, 0), unidad);
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_UNIDAD")).toInt(), 4);
        }
    }

    void porCodigoDeOtro_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::newRow("barcode") << "7791234";
        QTest::newRow("barcode with blanks around") << " 7791234 ";
    }
    void porCodigoDeOtro()
    {
        // A code that is another article's barcode updates that article, keeps its barcode
        // and supplier code, and says so in the error file.
        QFETCH(QString, codigo);
        // The barcode is stored right-aligned in 25 characters, as the article codes are. The bare
        // 7791234 of the file has to be found in spite of that padding.
        Ejecutar(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, CodigoBarra, CodigoArtProveedor, "
                                "CuentaProveedor, IdUnidad) VALUES ('%1', 'VIEJA', '%2', 'PRV-77', '211010002', 'UD')")
                     .arg(a25(QStringLiteral("B1")), a25(QStringLiteral("7791234"))));
        QTemporaryDir dir;
        // The line leaves barcode and supplier code empty, so both must keep their stored values
        // while the description changes.
        const QString ruta = Escribir(dir, QStringLiteral("a.txt"), QStringLiteral("%1\tNUEVA\t\t\t1\t\tUD\t2\t1\t\t21\t\t\t\t211010002\r\n").arg(codigo).toUtf8());
        QVERIFY(!ruta.isEmpty());
        platform::ScopedScript script;
        ImportacionArticulos imp;
        QVERIFY(imp.Importar(ruta));
        QCOMPARE(Fila(QStringLiteral("SELECT Descripcion || '|' || TRIM(CodigoBarra) || '|' || CodigoArtProveedor FROM "
                                     "V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                          .arg(a25(QStringLiteral("B1")))),
                 QStringLiteral("NUEVA|7791234|PRV-77"));
        // No article may have been created with the barcode as its code.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) = '%1'").arg(codigo.trimmed())).toInt(), 0);
        // The file does not report a refusal here. The line was carried out, on another article
        // than its code suggests, and the user has to learn which one.
        QCOMPARE(Leer(imp.ArchivoErrores()),
                 Esperado({QStringLiteral("El codigo ") + codigo.trimmed()
                           + QStringLiteral(" corresponde al codigo de barras o del proveedor del articulo B1; se "
                                            "actualizo ese articulo")}));
    }

    void codigoLargoYLineaCorta()
    {
        // A code over 25 characters is refused, not cut onto another article; a short line
        // is refused with its number and the run goes on.
        const QString largo = QStringLiteral("X") + QString(25, QLatin1Char('9'));
        const QString justo = QString(25, QLatin1Char('9'));
        QTemporaryDir dir;
        // The code of 25 characters is the longest one allowed and must be accepted. Then come a
        // line of 5 cells, where 11 are needed, and the code with one character too many.
        const QString ruta = Escribir(dir, QStringLiteral("a.txt"), QStringLiteral("%1\tJUSTO\t\t\t1\t\tUD\t2\t1\t\t21\r\nC1\tCORTA\t\t\t1\r\n"
                               "%2\tLARGO\t\t\t1\t\tUD\t2\t1\t\t21\r\n")
                    .arg(justo, largo)
                    .toUtf8());
        QVERIFY(!ruta.isEmpty());
        platform::ScopedScript script;
        ImportacionArticulos imp;
        QStringList progreso;
        imp.setProgreso([&](const QString& t) { progreso << t; });
        QVERIFY(imp.Importar(ruta));
        QCOMPARE(progreso.last(), QStringLiteral("Finalizado"));
        // The errors stand in the order of the lines: first the short one with its number, then
        // the code that is too long.
        QCOMPARE(Leer(imp.ArchivoErrores()),
                 Esperado({QStringLiteral("La linea 2 del archivo ") + ruta
                               + QStringLiteral(" tiene 5 columnas y se requieren 11; no se importa"),
                           QStringLiteral("El codigo de articulo puede tener hasta 25 caracteres, revise el codigo ")
                               + largo}));
        // No padding is needed in this search, since the code already fills the column.
        QCOMPARE(Fila(QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(justo)),
                 QStringLiteral("JUSTO"));
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE Descripcion IN ('LARGO', 'CORTA')")).toInt(), 0);
        QVERIFY(script->ofKind(QStringLiteral("message")).isEmpty());
    }

    void libroDeExcel()
    {
        // A real workbook made by the fixture script: its sheet "Datos" (not the other one)
        // converted and booked, then booked again as updates.
        QTemporaryDir libros;
        // The workbook is built at test time from a JSON description, so the expected values below
        // have their source in libros_maestros.json and not in a binary file.
        const ResultadoHijo py = CorrerPython({qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/masterdata/generar_libros.py"),
                                               libros.path(), Fixture(QStringLiteral("libros_maestros.json"))});
        QVERIFY(py.termino);
        QVERIFY2(py.codigo == 0, py.errores.constData());
        // Counted before the import because the base may already hold articles; the check is on
        // the difference.
        const int antes = Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS")).toInt();
        platform::ScopedScript script;
        ImportacionArticulos imp;
        for (int corrida = 0; corrida < 2; ++corrida) {
            QVERIFY(imp.Importar(libros.filePath(QStringLiteral("articulos.xls"))));
            QVERIFY(!imp.HuboErrores());
            QVERIFY(imp.ArchivoErrores().isEmpty());
            // No dialog of any kind: a workbook without refused lines ends silently.
            QVERIFY(script->shown.isEmpty());
            // Three articles more after the first pass and still three after the second, which
            // only updates them.
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS")).toInt(), antes + 3);
            // The section is read through its table, as the article stores a code and the workbook
            // gives a name. Ñ and the decimal amounts have to survive the conversion.
            QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION || '|' || CodigoArtProveedor || '|' || IdUnidad || '|' || "
                                         "Moneda || '|' || TRIM(CodigoBarra) || '|' || Costo || '|' || Precio1 || '|' || "
                                         "Precio2 || '|' || TasaIVa || '|' || FhUltimoCosto || '|' || "
                                         "(SELECT Descripcion FROM V_TA_RUBROS r WHERE r.IdRubro = a.idRubro) "
                                         "FROM V_MA_ARTICULOS a WHERE IDARTICULO = '%1'")
                                  .arg(a25(QStringLiteral("1001")))),
                     QStringLiteral("TUERCA DE ACERO Ñ|PRV-9|KG|   2|7790001|12.5|30.25|31|10.5|2024-03-05 17:45:02|FERRETERIA"));
            // The description mixes letters that no single-byte Windows code page holds together,
            // so it survives only if the path from the workbook to the database stays in Unicode.
            QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION || '|' || Costo || '|' || Precio1 || '|' || TasaIVa || '|' || "
                                         "IFNULL(Precio2, 'null') FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'")
                                  .arg(a25(QStringLiteral("X-2")))),
                     QStringLiteral("ARANDELA ŁÓDŹ 株式会社|0.75|1|21|null"));
            // No code: numbered the first time, found by its description the second.
            QCOMPARE(Fila(QStringLiteral("SELECT COUNT(*) || '|' || MAX(Costo) || '|' || MAX(FhUltimoCosto) FROM "
                                         "V_MA_ARTICULOS WHERE DESCRIPCION = 'SIN CODIGO EN LIBRO'")),
                     QStringLiteral("1|3|2024-01-31 00:00:00"));
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) = 'Z9'")).toInt(), 0);
        }
    }

    void clasePrecioVenta_data()
    {
        QTest::addColumn<QString>("clase");
        // The setting chooses the column of the sale price, and the next prices go to the columns
        // after it: 3 puts the sale price in Precio3 and the first next price in Precio4.
        QTest::addColumn<QString>("columnas");  // sale price and the first next price, or "" when refused
        QTest::newRow("empty: precio1") << "" << "Precio1|Precio2";
        QTest::newRow("3: precio3") << " 3 " << "Precio3|Precio4";
        QTest::newRow("decimal refused") << "2,5" << "";
        QTest::newRow("text refused") << "dos" << "";
        QTest::newRow("zero refused") << "0" << "";
    }
    void clasePrecioVenta()
    {
        QFETCH(QString, clase);
        QFETCH(QString, columnas);
        // For the empty row the setting is not written at all, so the import falls back to column
        // 1.
        if (!clase.isEmpty())
            QVERIFY(GrabaDfg(QStringLiteral("ClasePrecioVenta"), clase, QString(), false, QStringLiteral("DATOS"), false));
        QTemporaryDir dir;
        // Cell 7 holds the sale price 50 and cell 11 the first next price 60. Two different
        // amounts show which one reached which column.
        const QString ruta = Escribir(dir, QStringLiteral("a.txt"), "C1\tCLASE\t\t\t1\t\t\t50\t\t\t\t60\r\n");
        QVERIFY(!ruta.isEmpty());
        platform::ScopedScript script;
        ImportacionArticulos imp;
        QStringList progreso;
        imp.setProgreso([&](const QString& t) { progreso << t; });
        // One comparison serves both kinds of row: a setting with expected columns must let the
        // run through, any other must stop it.
        QCOMPARE(imp.Importar(ruta), !columnas.isEmpty());
        if (columnas.isEmpty()) {
            // Stopped before the loop, the setting named; nothing read or written.
            QCOMPARE(script->shown.size(), 1);
            QCOMPARE(script->shown[0].title, QStringLiteral("Aviso"));
            QCOMPARE(script->shown[0].text,
                     QStringLiteral("La configuración ClasePrecioVenta debe ser un número entero: ") + clase.trimmed());
            // Without a progress text the loop was not entered, so a wrong setting cannot leave
            // part of a file imported.
            QVERIFY(progreso.isEmpty());
            QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) = 'C1'")).toInt(), 0);
            return;
        }
        const QStringList c = columnas.split(QLatin1Char('|'));
        QCOMPARE(Fila(QStringLiteral("SELECT %1 || '|' || %2 FROM V_MA_ARTICULOS WHERE IDARTICULO = '%3'")
                          .arg(c[0], c[1], a25(QStringLiteral("C1")))),
                 QStringLiteral("50|60"));
    }

    void importarDuranteUnaCorrida()
    {
        // "Importar" while a run is going does nothing: the first run books its lines, the
        // second file is never read.
        QTemporaryDir dir;
        // Returns the full path of the file it writes. Both files exist before the first run
        // starts, so the nested call could read the second one if it were let through.
        auto escribir = [&](const QString& nombre, const QByteArray& b) {
            QFile f(dir.filePath(nombre));
            f.open(QIODevice::WriteOnly);
            f.write(b);
            return f.fileName();
        };
        const QString primera = escribir(QStringLiteral("1.txt"), "P1\tPRIMERO\t\t\t\t\t\t\t\t\t\r\n"
                                                                  "P2\tSEGUNDO\t\t\t\t\t\t\t\t\t\r\n");
        const QString segunda = escribir(QStringLiteral("2.txt"), "S1\tOTRO\t\t\t\t\t\t\t\t\t\r\n");
        platform::ScopedScript script;
        ImportacionArticulos imp;
        QList<bool> anidadas;
        QStringList progreso;
        imp.setProgreso([&](const QString& t) {
            progreso << t;
            // The import is called again from inside its own progress report. The prefix matches
            // the texts of P1 and P2, so it happens twice, and it does not match S1, so the later
            // run of the second file does not nest.
            if (t.startsWith(QLatin1String("Procesando...P")))
                anidadas << imp.Importar(segunda);
        });
        QVERIFY(imp.Importar(primera));
        QCOMPARE(anidadas, (QList<bool>{false, false}));
        // A nested run that had gone on would have reported an ending of its own.
        QCOMPARE(progreso.count(QStringLiteral("Finalizado")), 1);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) IN ('P1', 'P2')")).toInt(), 2);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) = 'S1'")).toInt(), 0);
        QVERIFY(!imp.enCurso());
        // Shows that the mark of a running import is taken off at the end. If it stayed on, the
        // importer could not be used again.
        QVERIFY(imp.Importar(segunda));  // and once the run is over it works again
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) = 'S1'")).toInt(), 1);
    }

    void codigoConAspectoDeLote()
    {
        // With batch coding on, 123A456 is still its own article, not article 456.
        gAsignaLoteING = true;
        // The article 456 is what 123A456 would point to if it were read as batch 123 of that
        // article. Its description must not change.
        Ejecutar(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('%1', 'CUATROCIENTOS')")
                     .arg(a25(QStringLiteral("456"))));
        QTemporaryDir dir;
        const QString ruta = Escribir(dir, QStringLiteral("a.txt"), "123A456\tCON LOTE\t\t\t\t\t\t\t\t\t\r\n");
        QVERIFY(!ruta.isEmpty());
        platform::ScopedScript script;
        ImportacionArticulos imp;
        QVERIFY(imp.Importar(ruta));
        QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(a25(QStringLiteral("456")))),
                 QStringLiteral("CUATROCIENTOS"));
        QCOMPARE(Fila(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS WHERE IDARTICULO = '%1'").arg(a25(QStringLiteral("123A456")))),
                 QStringLiteral("CON LOTE"));
    }

    // The article file's amounts by the one amount policy: "12.100" is read the way the
    // file's other amounts write theirs, and refused when they do not tell.
    void importesPorConvencion_data()
    {
        QTest::addColumn<QByteArray>("otra");    // the file's other line: its cost
        QTest::addColumn<QString>("costo");      // the cost stored for "12.100", "" refused
        QTest::newRow("decimal commas: a thousands point") << QByteArray("10,50") << "12100";
        QTest::newRow("decimal points: a decimal point") << QByteArray("10.50") << "12.1";
        QTest::newRow("whole amounts: nobody can tell") << QByteArray("10") << "";
    }
    void importesPorConvencion()
    {
        QFETCH(QByteArray, otra);
        // The cost expected for the second line, whose text is the same "12.100" in all three
        // rows.
        QFETCH(QString, costo);
        QTemporaryDir dir;
        // The first line is the evidence. With 10,50 the comma is the decimal sign, so the point
        // in 12.100 separates thousands and the cost is 12100. With 10.50 the point is the decimal
        // sign and the cost is 12.1. A plain 10 shows neither.
        const QString ruta =
            Escribir(dir, QStringLiteral("a.txt"),
                     "C1\tOTRO\t\t\t" + otra + "\t\t\t20\t\t\t\r\nC2\tAMBIGUO\t\t\t12.100\t\t\t20\t\t\t\r\n");
        QVERIFY(!ruta.isEmpty());
        platform::ScopedScript script;
        ImportacionArticulos imp;
        QVERIFY(imp.Importar(ruta));
        const QString guardado = Fila(QStringLiteral("SELECT Costo FROM V_MA_ARTICULOS WHERE TRIM(IDARTICULO) = 'C2'"));
        // For the ambiguous amount the article does not exist, and a missing row reads as "", the
        // same as the expected value.
        QCOMPARE(guardado, costo);
        QCOMPARE(imp.ArchivoErrores().isEmpty(), !costo.isEmpty());
        if (costo.isEmpty())
            QVERIFY(Leer(imp.ArchivoErrores()).contains("El importe 12.100 del articulo C2 es ambiguo"));
    }

    void fechaUltimoCosto_data()
    {
        QTest::addColumn<QString>("celda");
        // The form the date is passed on in: day, month and year, then a time with seconds.
        QTest::addColumn<QString>("escrita");
        QTest::newRow("2023 year first") << "2023-05-17 10:30:00" << "17/05/2023 10:30:00";
        QTest::newRow("2024 year first") << "2024-05-17 10:30:00" << "17/05/2024 10:30:00";
        // Missing parts are completed: seconds here, and the whole time as midnight in the rows
        // that have only a date.
        QTest::newRow("regional with minutes") << "17/05/2024 10:30" << "17/05/2024 10:30:00";
        QTest::newRow("date only") << "7/5/1999" << "07/05/1999 00:00:00";
        // Every form the regional reader reads, as every other date of a file.
        QTest::newRow("two-digit year") << "17/05/24" << "17/05/2024 00:00:00";
        // The afternoon mark is turned into the 24-hour clock, so 1:30 p.m. becomes 13:30:00.
        QTest::newRow("p.m.") << "17/05/2024 1:30 p.m." << "17/05/2024 13:30:00";
        // February has no day 31, so the text comes back as it was given instead of rolling over
        // into March. Text that is no date at all is treated the same way.
        QTest::newRow("not a calendar day") << "31/02/2024" << "31/02/2024";
        QTest::newRow("not a date") << "mañana" << "mañana";
        QTest::newRow("empty") << "" << "";
    }
    void fechaUltimoCosto()
    {
        QFETCH(QString, celda);
        QFETCH(QString, escrita);
        QCOMPARE(ImportacionArticulos::FechaUltimoCosto(celda), escrita);
    }
    // A midnight a clock change skips (Argentina, 30 December 2007) is written as it stands.
    void fechaUltimoCostoEnCambioDeHora()
    {
        // The value is kept as bytes because a null array, meaning that the variable was not set,
        // has to be told from one set to nothing when it is put back.
        const QByteArray antes = qgetenv("TZ");
        qputenv("TZ", "America/Argentina/Buenos_Aires");
        // The C library keeps the time zone it has read, so the new value needs this call to take
        // effect. The same holds after restoring it.
        tzset();
        const QString escrita = ImportacionArticulos::FechaUltimoCosto(QStringLiteral("30/12/2007"));
        // The zone is restored before the comparison, because a failing QCOMPARE leaves the
        // function and would let the other tests run in the wrong zone.
        if (antes.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", antes);
        tzset();
        QCOMPARE(escrita, QStringLiteral("30/12/2007 00:00:00"));
    }
};

}  // namespace art

namespace plan {

// Every statement a run sends per line, for an existing row of each kind, uses an index:
// the statements of a run are traced on the embedded engine and their plans read back.
class TstPlanes : public PruebaSobreBaseDemo {
    Q_OBJECT
    QTemporaryDir temp_;
    void prepararBase() override { LibSistema::EstablecerBaseTemporal(temp_.path()); }

    static void Sin(const QStringList& recorridos)
    {
        // The check lives in a helper, so a failure ends the helper and not the test:
        // sinRecorridos goes on with the other imports and reports each one. The message lists the
        // statement and the step of its plan.
        QVERIFY2(recorridos.isEmpty(), qPrintable(recorridos.join(QLatin1Char('\n'))));
    }

    // Imports the line twice while the statements are recorded, then asks the engine for the plan
    // of each query. It returns those that walk a whole table, each as "statement => step"; an
    // empty list is the good result.
    QStringList Recorridos(ImportacionMaestros& imp, const QByteArray& linea)
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("p.txt"));
        QFile f(ruta);
        f.open(QIODevice::WriteOnly);
        f.write(linea + "\r\n");
        // Closed before the import, which opens the file by its path.
        f.close();
        platform::ScopedScript script;
        // The first run creates what the second finds: both paths are read.
        QStringList r;
        for (const QString& s : TrazarSentencias([&] {
                 imp.Importar(ruta);
                 imp.Importar(ruta);
             })) {
            // Only queries are examined, in the three spellings the code uses; the other
            // statements are passed over.
            if (!s.startsWith(QLatin1String("SELECT")) && !s.startsWith(QLatin1String("select"))
                && !s.startsWith(QLatin1String("Select")))
                continue;
            QString error;
            // In SQLite a step that begins with SCAN reads every row of a table, while SEARCH goes
            // through an index. A constant row is not a table, so it is let through.
            for (const QString& paso : PasosDelPlan(s, &error))
                // A search keyed by the account's side alone walks every account of that side.
                // The engine's own catalogue is read once per run, not per line.
                if ((paso.startsWith(QLatin1String("SCAN ")) && !paso.contains(u"CONSTANT")
                     && !paso.contains(u"sqlite_master"))
                    || paso.contains(QLatin1String("(TipoVista=?)")))
                    r << s + QStringLiteral(" => ") + paso;
        }
        return r;
    }

private slots:
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }

    void sinRecorridos()
    {
        ImportacionVendedores ven;
        // The code 0 with a document makes the import look for the salesperson by the document, in
        // the first run without success and in the second with it. Recorridos adds the line end,
        // which is why the literal has none.
        Sin(Recorridos(ven, "0\tUNO\t1\t80\t20-12345678-6\t\t\t\t\t\t\t\t"));
        ImportacionArticulos art;
        // Two articles for two ways of searching: the first has no code and is found by its
        // description, the second has a code and also makes the import look up section, type, unit
        // and supplier.
        Sin(Recorridos(art, "\tTORNILLO\t\t\t1\t\t\t2\t1\t\t\r\n"
                            "A9\tTUERCA\tP1\tFERRETERIA\t1\tACME\tKILOGRAMO\t2\t1\t779\t21\t\t\t\t211010002"));
        ImportacionCliProv cli;
        // The options must be in place before the run. The lines without an account below are the
        // ones that search by document and draw new codes.
        cli.setLeerOpciones([] { return ImportacionCliProv::Opciones{false, QStringLiteral("11201"), QStringLiteral("21101")}; });
        Sin(Recorridos(cli, "0\tCLIENTE\t1\t\t80\t20-12345678-6\r\n"
                            "0\tOTRO\t1\t\t80\t27 22222222 3\t\t\t\t\t\tSANTA FE\t1"));
    }
};

}  // namespace plan

namespace padron {

// A complete answer of the registry: name, address, postal code, province and locality are all
// present, so nothing has to be filled in from the local tables.
const char* const kEmpresa =
    "<datosGenerales><domicilioFiscal><codPostal>1425</codPostal><descripcionProvincia>CIUDAD AUTONOMA BUENOS AIRES"
    "</descripcionProvincia><direccion>AV SANTA FE 1234</direccion><idProvincia>0</idProvincia>"
    "<localidad>CAPITAL FEDERAL</localidad></domicilioFiscal><idPersona>30712345671</idPersona>"
    "<razonSocial>EMPRESA DEL PADRON S.A.</razonSocial><tipoPersona>JURIDICA</tipoPersona></datosGenerales>"
    "<datosRegimenGeneral><impuesto><idImpuesto>30</idImpuesto></impuesto></datosRegimenGeneral>";
// This answer has neither locality nor province. The postal code 9410 is the only way to them,
// through the row that initTestCase adds to the table of postal codes.
const char* const kSinLocalidad =
    "<datosGenerales><razonSocial>SIN LOCALIDAD S.A.</razonSocial><domicilioFiscal><codPostal>9410</codPostal>"
    "<direccion>MAIPU 1</direccion></domicilioFiscal></datosGenerales><datosRegimenGeneral><impuesto>"
    "<idImpuesto>30</idImpuesto></impuesto></datosRegimenGeneral>";

// The customers' completion by CUIT against a loopback stand-in of the registry.
class TstPadronCliProv : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The order of these members matters at the end as well: the server is destroyed before the
    // certificates it was built with.
    std::unique_ptr<BaseDePrueba> base_;
    std::unique_ptr<PkiDePrueba> pki_;
    std::unique_ptr<ServidorPadronFalso> srv_;

    bool Correr(bool porCuit, const QByteArray& lineas, ImportacionCliProv& imp)
    {
        const QString ruta = dir_.filePath(QStringLiteral("padron.txt"));
        // The same file name serves every call, so the file of the previous one is removed first.
        QFile::remove(ruta);
        QFile f(ruta);
        f.open(QIODevice::WriteOnly);
        f.write(lineas);
        f.close();
        imp.setLeerOpciones([] { return ImportacionCliProv::Opciones{false, QStringLiteral("11201"), QStringLiteral("21101")}; });
        // The value is captured by copy, because the import object belongs to the caller and keeps
        // the callback after this function has returned.
        imp.setPorCuit([porCuit] { return porCuit; });
        return imp.Importar(ruta);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Comes before the certificates, the server and the installation file are created, since
        // everything below relies on the prepared environment.
        QVERIFY(PrepararEntornoPadron(dir_.path()));
        LibSistema::EstablecerBaseTemporal(dir_.path());
        pki_ = std::make_unique<PkiDePrueba>(dir_.filePath(QStringLiteral("certs")));
        QVERIFY(pki_->ok);
        // The server needs the certificates, so they are made and checked first.
        srv_ = std::make_unique<ServidorPadronFalso>(*pki_);
        QVERIFY(srv_->ok());
        // Only these two CUITs are known to the registry; they are the ones of the first two lines
        // of the file.
        srv_->agregarPersona(QStringLiteral("30712345671"), QLatin1String(kEmpresa));
        srv_->agregarPersona(QStringLiteral("30522222220"), QLatin1String(kSinLocalidad));
        // Written once the server is running, because the settings are taken from the server and
        // from the certificates.
        QVERIFY(EscribirInstalacionPadron(dir_.filePath(QStringLiteral("instalacion.ini")), AjustesPadron(*srv_, *pki_)));
        base_ = std::make_unique<BaseDePrueba>(true);
        QVERIFY(base_->ok());
        // This class does not derive from PruebaSobreBaseDemo, so it creates its database and
        // opens the connection itself. The two inserts below need that connection open.
        DB_Dll& qz = gDB3();
        qz.gServidor = QStringLiteral("sqlite");
        qz.gDBName = base_->archivo();
        qz.OpenServerADODB(false, 3, QString(), false, false);
        QVERIFY(qz.gOpenFlag);
        Ejecutar(QStringLiteral("INSERT INTO TA_ESTADOS (Codigo, Descripcion) VALUES ('  23', 'TIERRA DEL FUEGO')"));
        // Ties postal code 9410 to USHUAIA and to the province added just above, whose code 23 is
        // padded to four characters.
        Ejecutar(QStringLiteral("INSERT INTO TA_CODIGOSPOSTALES (cp, Localidad, IDProvincia) VALUES ('9410', 'USHUAIA', '  23')"));
    }
    void cleanupTestCase()
    {
        // Taken down in reverse: first the server, then the connection, then the database file it
        // was using. The installation file and the temporary folder are forgotten last, before
        // dir_ is deleted.
        srv_.reset();
        LiberarGDB3();
        base_.reset();
        InstalacionConfig::EstablecerArchivo(QString());
        LibSistema::EstablecerBaseTemporal(QString());
    }

    void completaPorCuit()
    {
        platform::ScopedScript script;
        // None of the lines has a name. The first two carry CUITs the registry knows, written with
        // different separators, the third carries a CUIT with a wrong check digit and the fourth a
        // document of type 96.
        const QByteArray lineas = "1\t\t\t\t80\t30-71234567-1\r\n2\t\t\t\t80\t30 52222222 0\r\n"
                                  "3\t\t\t\t80\t99999999999\r\n4\t\t\t\t96\t12345678\r\n";
        // With the box clear: every line lacks its name, but eleven nines is no CUIT an
        // account may be created with; nothing is asked.
        const int antes = srv_->consultas();
        // The account is the title 11201 followed by the 3 of the file. This text is expected with
        // the box clear and also with it ticked, because the document is wrong either way.
        const QString nueves = QStringLiteral("El numero de documento informado para la cuenta 112013 no es valido: CUIT "
                                              "99999999999 con digito verificador incorrecto");
        ImportacionCliProv sin;
        QVERIFY(Correr(false, lineas, sin));
        QCOMPARE(srv_->consultas(), antes);
        QCOMPARE(Leer(sin.ArchivoErrores()),
                 Esperado({QStringLiteral("Debe informar la razon social para la cuenta 112011"),
                           QStringLiteral("Debe informar la razon social para la cuenta 112012"), nueves,
                           QStringLiteral("Debe informar la razon social para la cuenta 112014")}));
        // Named by the notice and opened: a refused document is an error.
        QCOMPARE(script->shown.size(), 2);
        QCOMPARE(script->shown[0].kind, QStringLiteral("notice"));
        QCOMPARE(script->shown[1].kind, QStringLiteral("open"));
        script->clear();

        // Ticked: the two valid CUITs are asked and take the registry's data; eleven nines and
        // a DNI are not sent. Each question shows its progress text first.
        ImportacionCliProv con;
        QStringList progreso;
        con.setProgreso([&](const QString& t) {
            // Notes with each text how many requests the server has had so far. The first must say
            // 0 and the second 1, which proves that the text is shown before the request goes out.
            if (t.startsWith(QLatin1String("Obteniendo")))
                progreso << t + QStringLiteral("|") + QString::number(srv_->consultas() - antes);
        });
        QVERIFY(Correr(true, lineas, con));
        // Two requests for four lines: a document that cannot be a valid CUIT costs no call to the
        // registry.
        QCOMPARE(srv_->consultas() - antes, 2);
        QCOMPARE(progreso, (QStringList{QStringLiteral("Obteniendo Datos ARCA...112011 |0"),
                                        QStringLiteral("Obteniendo Datos ARCA...112012 |1")}));
        // The first two accounts have left the error file, since the registry supplied their
        // names. The other two fail for the same reasons as before.
        QCOMPARE(Leer(con.ArchivoErrores()),
                 Esperado({nueves, QStringLiteral("Debe informar la razon social para la cuenta 112014")}));
        // The contact also takes the registry's name, because the line gave none, and the document
        // is stored without its hyphens.
        QCOMPARE(Fila(QStringLiteral("SELECT c.DESCRIPCION || '|' || a.CALLE || '|' || a.LOCALIDAD || '|' || a.CPOSTAL || "
                                     "'|' || a.IVA || '|' || a.CONTACTO || '|' || a.NUMERO_DOCUMENTO FROM MA_CUENTAS c "
                                     "JOIN MA_CUENTASADIC a ON a.CODIGO = c.CODIGO WHERE c.CODIGO = '112011'")),
                 QStringLiteral("EMPRESA DEL PADRON S.A.|AV SANTA FE 1234|CAPITAL FEDERAL|1425|   1|EMPRESA DEL PADRON S.A.|30712345671"));
        // No locality from the registry: the postal code's row gives locality and province.
        QCOMPARE(Fila(QStringLiteral("SELECT LOCALIDAD || '|' || PROVINCIA FROM MA_CUENTASADIC WHERE CODIGO = '112012'")),
                 QStringLiteral("USHUAIA|  23"));
    }
};

}  // namespace padron

// A main of its own is needed because five test classes share this program. They run one after the
// other under a single application object.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int r = 0;
    {
        ven::TstVendedores t;
        // The results are joined with a bitwise or, so one failing class makes the program fail
        // and the remaining ones still run. The block destroys each object before the next class
        // is created, so its temporary folder is gone by then.
        r |= QTest::qExec(&t, argc, argv);
    }
    {
        cli::TstCliProv t;
        r |= QTest::qExec(&t, argc, argv);
    }
    {
        art::TstArticulos t;
        r |= QTest::qExec(&t, argc, argv);
    }
    {
        plan::TstPlanes t;
        r |= QTest::qExec(&t, argc, argv);
    }
    {
        padron::TstPadronCliProv t;
        r |= QTest::qExec(&t, argc, argv);
    }
    return r;
}

#include "tst_importacion.moc"

// What the master-data imports call per row, on the demo database: the CUIT check, the
// article of an entered code, reference codes by description (created when missing), the
// next short, family, colour and article codes.
#include "data/DB_Dll.h"
#include "masterdata/ModArticulos.h"
#include "masterdata/ModGlobal.h"
#include "masterdata/ModReferencias.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"
#include "startup/Globales.h"
#include "support/BaseDePrueba.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// Pads on the left to 25 characters, so "100" becomes 22 blanks followed by 100. Article codes,
// barcodes and colour codes are compared here in that stored form. A text already longer than 25
// comes back whole, since rightJustified does not cut unless asked.
QString a25(const QString& c)
{
    return c.rightJustified(25, QLatin1Char(' '));
}

// Runs a query that yields one number and reads it as int. A null or non-numeric value becomes 0,
// so a count expected to be 0 says less than one expected to be 1.
int Cuenta(const QString& sql)
{
    return Valor(sql).toInt();
}

// Separates the levels of a family path, parent first, as in Bebidas, this character, Gaseosas.
const QChar kSep(0xFF);

}  // namespace

// Each check seeds tables, calls one of the import functions and compares both the returned code
// and what the tables hold afterwards. Several functions take the entered text by reference and
// rewrite it, so the tests pass a copy and check that as well. Many cases also hold a
// ScopedScript, which records the messages that would be shown and supplies scripted answers, so
// nothing waits for a user.
class TstReferencias : public PruebaSobreBaseDemo {
    Q_OBJECT
    void prepararBase() override
    {
        // With both batch settings off, a code such as 12A345 is taken whole. existeArticulo
        // switches the first one on for the rows that need it.
        gAsignaLoteING = gAsignaLoteINGOP = false;
        // Four spellings of the type name, used by the last rows of validaCuit_data to pin down
        // which of them are treated as a CUIT or CUIL.
        Ejecutar(QStringLiteral("INSERT INTO TA_TIPODOCUMENTO (Codigo, Descripcion) VALUES ('  91', ' cuit. '), "
                                "('  92', 'C U I T'), ('  93', 'CUIT CUIL'), ('  94', 'c.u.i.l')"));
    }

private slots:
    // Qt Test pairs this with validaCuit through the _data suffix and runs the test once per row.
    // The names given to addColumn must match those in QFETCH.
    void validaCuit_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("valido");
        // The check digit by the usual weights 5,4,3,2,7,6,5,4,3,2: the products over 2012345678
        // add up to 148, 148 mod 11 is 5, and 11 - 5 gives 6. The next rows keep the same digits
        // and change only the separators or the padding of the type.
        QTest::newRow("hyphens") << "20-12345678-6" << "  80" << true;
        QTest::newRow("bare") << "20123456786" << "80" << true;
        QTest::newRow("blanks") << "20 12345678 6" << "  80" << true;
        QTest::newRow("slashes") << "20/12345678/6" << "  80" << true;
        QTest::newRow("points") << "20.12345678.6" << "  80" << true;
        QTest::newRow("wrong check digit") << "20-12345678-7" << "  80" << false;
        // Here the weighted sum is 176, an exact multiple of 11, so the right digit is 0 and the
        // entered 1 fails. The false result shows that type 86 is checked like type 80.
        QTest::newRow("CUIL type") << "27-12345678-1" << "  86" << false;
        QTest::newRow("ten digits") << "2012345678" << "  80" << false;
        // Twelve characters still pass when the first eleven are right: the extra 9, or the letter
        // in the next row, does not alter the result. Fourteen characters are refused further
        // down.
        QTest::newRow("twelfth digit weighs 0") << "201234567869" << "  80" << true;
        QTest::newRow("trailing letter") << "20123456786A" << "  80" << true;
        QTest::newRow("eleven non-digits") << "ABCDEFGHIJK" << "  80" << true;
        QTest::newRow("fourteen characters") << "20123456786000" << "  80" << false;
        QTest::newRow("empty with CUIT type") << "" << "  80" << false;
        // The number is not looked at when the type is not a CUIT type, so even "123" passes. A
        // type code with no row in the table behaves the same way, here with an empty number.
        QTest::newRow("not a CUIT type") << "123" << "  96" << true;
        QTest::newRow("type not in table") << "" << "  77" << true;
        // This row and the three after it use 20123456787, whose check digit should be 6. False
        // therefore means that the type was recognised and the number checked, true that the type
        // was not. Points, outer blanks and lower case do not hide the name, but blanks between
        // its letters, or both words together, do.
        QTest::newRow("lower case, blanks around") << "20123456787" << "  91" << false;
        QTest::newRow("C.U.I.L lower case") << "20123456787" << "  94" << false;
        QTest::newRow("blanks between letters") << "20123456787" << "  92" << true;
        QTest::newRow("both words") << "20123456787" << "  93" << true;
    }
    void validaCuit()
    {
        QFETCH(QString, numero);
        QFETCH(QString, tipo);
        QFETCH(bool, valido);
        // The type is passed as its code and the verdict depends on the description stored under
        // it, which is why prepararBase adds rows to TA_TIPODOCUMENTO.
        QCOMPARE(ValidaCuit(numero, tipo), valido);
    }

    // table, value, expected code, value afterwards, and whether a row with that
    // description and code was added.
    void codigoPorDescripcion_data()
    {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("despues");
        QTest::addColumn<bool>("creado");
        QTest::newRow("D.N.I.") << "TA_TIPODOCUMENTO" << "D.N.I." << "   3" << "D.N.I." << false;
        QTest::newRow("C.U.I.T.") << "ta_tipodocumento" << "C.U.I.T." << "   1" << "C.U.I.T." << false;
        // The text names two known types. CUIT is tried before DNI, so the result is 1 and not 3.
        QTest::newRow("both words: CUIT first") << "TA_TIPODOCUMENTO" << "DNI o CUIT" << "   1" << "DNI o CUIT" << false;
        QTest::newRow("stored CUIL found") << "TA_TIPODOCUMENTO" << "cuil" << "  86" << "cuil" << false;
        QTest::newRow("new document type") << "TA_TIPODOCUMENTO" << "Cuil nuevo" << " 100" << "Cuil nuevo" << true;
        QTest::newRow("Bs. As.") << "TA_ESTADOS" << "Bs. As." << "   1" << "Bs. As." << false;
        QTest::newRow("CapFed") << "TA_ESTADOS" << "CapFed" << "   0" << "CapFed" << false;
        QTest::newRow("Cabañas") << "TA_ESTADOS" << "Cabañas" << "   0" << "Cabañas" << false;
        QTest::newRow("stored capital") << "TA_ESTADOS" << "Capital Federal" << "   0" << "Capital Federal" << false;
        // Two blanks between the words miss the stored "Capital Federal", so a province is added.
        // The table starts with codes 0 and 1, hence 2, written as a blank and three digits. The
        // next row expects the same 002, which holds only if the rows start from the same data.
        QTest::newRow("Capital  Federal: new") << "TA_ESTADOS" << "Capital  Federal" << " 002" << "Capital  Federal" << true;
        QTest::newRow("apostrophe removed") << "TA_ESTADOS" << "O'Higgins" << " 002" << "OHiggins" << true;
        QTest::newRow("Argelia") << "TA_PAISES" << "Argelia" << "   1" << "Argelia" << false;
        QTest::newRow("varios, any case") << "V_TA_MotivoVta" << "Otros Varios" << "   1" << "Otros Varios" << false;
        QTest::newRow("condition varios") << "V_TA_Cpra_Vta" << "VARIOS." << "   1" << "VARIOS." << false;
        // Commas and double quotes are removed from the value even though this table gives no
        // code. With an empty code and creado false, the test body skips both row counts.
        QTest::newRow("purchase motive: no branch") << "V_TA_MotivoCpra" << "A,\"b\"" << "" << "Ab" << false;
        // The body inserts code 006 in TA_CONDIVA before the call, so the next number is 7.
        QTest::newRow("new IVA condition") << "TA_CONDIVA" << "Monotributo social" << " 007" << "Monotributo social"
                                           << true;
        // Longer than the limit on purpose: 120 characters go in, and the caller's variable must
        // come back with the same 100 that were stored.
        const QString largo = QString(120, u'x');
        QTest::newRow("salesperson cut to 100") << "V_TA_VENDEDORES" << largo << "1000" << QString(100, u'x') << true;
        QTest::newRow("rubro cut to 50") << "v_ta_rubros" << QString(60, u'r') << "1000" << QString(50, u'r') << true;
        QTest::newRow("unit through the article tables") << "v_ta_Unidad" << "Caja" << "1000" << "Caja" << true;
    }
    void codigoPorDescripcion()
    {
        QFETCH(QString, tabla);
        QFETCH(QString, valor);
        QFETCH(QString, codigo);
        QFETCH(QString, despues);
        QFETCH(bool, creado);
        // Declared before the call so that any message is recorded. The check below requires that
        // finding or creating a code shows nothing.
        platform::ScopedScript guion;
        Ejecutar(QStringLiteral("INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES (' 006', 'SEIS')"));
        // The function rewrites its argument, so it gets a copy and the fetched value stays as
        // entered.
        QString v = valor;
        QCOMPARE(CodigoPorDescripcion(tabla, v), codigo);
        QCOMPARE(v, despues);
        QVERIFY(guion->shown.isEmpty());
        if (creado) {
            // The data rows mix upper and lower case in table names. Upper-casing lets the
            // salesperson table be recognised, whose text is in Nombre instead of Descripcion.
            const QString t = tabla.toUpper();
            const QString col = t == u"V_TA_VENDEDORES" ? QStringLiteral("Nombre") : QStringLiteral("Descripcion");
            QCOMPARE(Cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '%3'").arg(t, col, despues)), 1);
        } else if (!codigo.isEmpty()) {
            // An alias such as "Bs. As." must resolve to a code without being stored, so its count
            // is 0. The two rows whose text is itself a stored description, cuil and Capital
            // Federal, expect 1, which also shows that no second copy was added.
            QCOMPARE(Cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Descripcion = '%2'").arg(tabla, despues)),
                     codigo == u"  86" || despues == u"Capital Federal" ? 1 : 0);
        }
    }

    // A rejected insert shows its message once; the description looked up again gives the
    // code another workstation wrote, else "" (never a code that no row holds).
    void insercionRechazada()
    {
        // One script serves the three scenes below. It is cleared between them so that each
        // message count covers its own scene.
        platform::ScopedScript guion;
        // A colour whose key is taken under another value: the insert fails, nothing holds it.
        Ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, DESCRIPCION) VALUES "
                                "('DATOS', 'COLOR_ART_ROJO', 'otro', '%1')").arg(a25("1")));
        // The search goes by value and finds "otro" rather than "Rojo", so an insert is tried. Its
        // key is built from the text as entered, so the collision with COLOR_ART_ROJO relies on
        // keys being compared without regard to case.
        QString v = QStringLiteral("Rojo");
        QCOMPARE(CodigoArticuloPorDescripcion(QStringLiteral("Color"), v), QString());
        QCOMPARE(guion->ofKind(QStringLiteral("message")).size(), 1);

        // A province refused by the database: "" and one message.
        guion->clear();
        // The trigger refuses just the description Jujuy, and RAISE(ABORT) undoes that insert. Its
        // text "rechazada" has to reach the user's message, which is checked below.
        QSqlQuery q(gDB().gCnn->baseQt());
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT ON TA_ESTADOS WHEN NEW.Descripcion = "
                                      "'Jujuy' BEGIN SELECT RAISE(ABORT, 'rechazada'); END")));
        v = QStringLiteral("Jujuy");
        QCOMPARE(CodigoPorDescripcion(QStringLiteral("TA_ESTADOS"), v), QString());
        QCOMPARE(guion->ofKind(QStringLiteral("message")).size(), 1);
        QVERIFY(guion->ofKind(QStringLiteral("message")).first().text.contains(QStringLiteral("rechazada")));
        // The empty code must agree with the table: the refused province left no row behind.
        QCOMPARE(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_ESTADOS WHERE Descripcion = 'Jujuy'")), 0);

        // The description written meanwhile (here: the first search failed): the insert
        // collides and the code found afterwards is returned.
        guion->clear();
        // Without this index the insert tried after the failed search would succeed and store a
        // second Buenos Aires under a new code.
        Ejecutar(QStringLiteral("CREATE UNIQUE INDEX ux_desc ON TA_ESTADOS (Descripcion)"));
        // The double makes the next statement fail with native error 8152, the SQL Server error
        // for data that would be truncated. It is armed right before the call so that the search
        // takes the single failure, while the insert and the second search run normally.
        ConexionDoble& d = PonerConexionDoble(gDB());
        d.nativoFalla = 8152;
        d.fallarProximas = 1;
        v = QStringLiteral("Buenos Aires");
        QCOMPARE(CodigoPorDescripcion(QStringLiteral("TA_ESTADOS"), v), QStringLiteral("   1"));
        // Messages with "truncated" belong to the failed search and are left out. Exactly one
        // other must remain, the report of the insert that hit the unique index.
        int avisos = 0;  // the failed search has its own report
        for (const auto& m : guion->ofKind(QStringLiteral("message")))
            avisos += m.text.contains(QStringLiteral("truncated")) ? 0 : 1;
        QCOMPARE(avisos, 1);
        // Still the two provinces the table began with, so neither refused insert left a row.
        QCOMPARE(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_ESTADOS")), 2);
    }

    // The field name decides how the value is read: as a code when it names the key column, as a
    // description otherwise. The rows for salespeople and purchase motives pass a name under a key
    // column.
    void buscarCodigoReferencia_data()
    {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("codigo");
        QTest::newRow("code 5") << "TA_ESTADOS" << "5" << "CODIGO" << "   5";
        // An unknown numeric code gives "" and is not treated as a description to create.
        QTest::newRow("code 99: none") << "TA_ESTADOS" << "99" << "CODIGO" << "";
        // Zero is a real code in TA_ESTADOS but not in TA_CONDIVA, so the same entry gives a code
        // here and "" in the next row.
        QTest::newRow("0 by code") << "TA_ESTADOS" << "0" << "CODIGO" << "   0";
        QTest::newRow("0 not a condition") << "TA_CONDIVA" << "0" << "codigo" << "";
        // Mendoza is not stored yet. The body adds code 5, so the new province gets 6.
        QTest::newRow("description") << "TA_ESTADOS" << "Mendoza" << "DESCRIPCION" << " 006";
        QTest::newRow("salesperson by name") << "V_TA_VENDEDORES" << "Ana Paz" << "idvendedor" << "1000";
        QTest::newRow("purchase motive by name") << "V_TA_MotivoCpra" << "Compras" << "idMotivoCpra" << "";
    }
    void buscarCodigoReferencia()
    {
        QFETCH(QString, tabla);
        QFETCH(QString, valor);
        QFETCH(QString, campo);
        QFETCH(QString, codigo);
        Ejecutar(QStringLiteral("INSERT INTO TA_ESTADOS (Codigo, Descripcion) VALUES ('   5', 'CORDOBA')"));
        // The two tables are counted together because the rows entering "0" use one or the other.
        // An equal sum afterwards shows that no row was added to either.
        const int antes = Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_ESTADOS"))
                          + Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA"));
        QString v = valor;
        // The same field name is passed for both of the last arguments.
        QCOMPARE(BuscarCodigoReferencia(tabla, v, campo, campo), codigo);
        if (valor == u"0")  // never a province or condition named "0"
            QCOMPARE(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_ESTADOS"))
                         + Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_CONDIVA")),
                     antes);
    }

    // This function numbers differently from CodigoPorDescripcion: it returns the bare number,
    // "25", while the row is stored padded to four characters. It also keeps apostrophes, as
    // "Chile's" shows.
    void altaEnTablaReferencia()
    {
        platform::ScopedScript guion;
        Ejecutar(QStringLiteral("INSERT INTO TA_ESTADOS (Codigo, Descripcion) VALUES ('  24', 'X')"));
        // One past the greatest code, 24. The free numbers from 2 to 23 are not filled.
        QCOMPARE(AltaEnTablaReferencia("TA_ESTADOS", "Tierra del Fuego", "Codigo", "Descripcion"), QStringLiteral("25"));
        QCOMPARE(Valor("SELECT Descripcion FROM TA_ESTADOS WHERE Codigo = '  25'").toString(),
                 QStringLiteral("Tierra del Fuego"));
        // With no rows to take a greatest code from, numbering begins at 1.
        Ejecutar(QStringLiteral("DELETE FROM TA_PAISES"));
        QCOMPARE(AltaEnTablaReferencia("TA_PAISES", "Chile's", "Codigo", "Descripcion"), QStringLiteral("1"));
        QCOMPARE(Valor("SELECT Descripcion FROM TA_PAISES WHERE Codigo = '   1'").toString(), QStringLiteral("Chile's"));
        // Rejected (a description longer than its column): "" and nothing shown.
        QCOMPARE(AltaEnTablaReferencia("TA_PAISES", QString(150, u'z'), "Codigo", "Descripcion"), QString());
        QVERIFY(guion->shown.isEmpty());
        // Chile's is the sole row, so the overlong description was not stored in a shortened form
        // either.
        QCOMPARE(Cuenta("SELECT COUNT(*) FROM TA_PAISES"), 1);
        // A name that is not a plain identifier never reaches the statement.
        QVERIFY_THROWS_EXCEPTION(KtError, AltaEnTablaReferencia("TA_PAISES; DROP TABLE X", "a", "Codigo", "Descripcion"));
    }

    // Both numbering rules on one table: each new code is one number past every other,
    // whichever form (" 025" or "  26") the codes before it were stored in.
    void dosReglasUnaTabla()
    {
        platform::ScopedScript guion;
        // Adds codes 2 to 24 padded with blanks. With the 0 and 1 already there, the next free
        // number is 25.
        for (int i = 2; i <= 24; ++i)
            Ejecutar(QStringLiteral("INSERT INTO TA_ESTADOS (Codigo, Descripcion) VALUES ('%1', 'P%2')")
                         .arg(QString::number(i).rightJustified(4, u' '))
                         .arg(i));
        QStringList nuevos;
        // The two functions take turns, so each must read the form the other has just written: 025
        // stored by the first leads to 26 from the second, which leads to 027, and so on up to 30.
        for (int i = 0; i < 3; ++i) {
            QString v = QStringLiteral("Nueva %1").arg(i);
            nuevos << CodigoPorDescripcion(QStringLiteral("TA_ESTADOS"), v);
            nuevos << AltaEnTablaReferencia("TA_ESTADOS", QStringLiteral("Alta %1").arg(i), "Codigo", "Descripcion");
        }
        QCOMPARE(nuevos, (QStringList{" 025", "26", " 027", "28", " 029", "30"}));
        // Codes are compared as numbers: " 025" and "  25" differ as text but both cast to 25. If
        // two rows shared a number, the distinct count would fall below the row count.
        QCOMPARE(Cuenta("SELECT COUNT(DISTINCT CAST(TRIM(Codigo) AS INTEGER)) FROM TA_ESTADOS"),
                 Cuenta("SELECT COUNT(*) FROM TA_ESTADOS"));
        // A code taken meanwhile in the other form is not written twice.
        Ejecutar(QStringLiteral("INSERT INTO TA_ESTADOS (Codigo, Descripcion) VALUES ('0031', 'ajena')"));
        // "0031" has to be read as 31. A comparison of text alone would see "  31" as free and
        // give the same number twice.
        QCOMPARE(AltaEnTablaReferencia("TA_ESTADOS", "Otra", "Codigo", "Descripcion"), QStringLiteral("32"));
        QCOMPARE(Cuenta("SELECT COUNT(DISTINCT CAST(TRIM(Codigo) AS INTEGER)) FROM TA_ESTADOS"),
                 Cuenta("SELECT COUNT(*) FROM TA_ESTADOS"));
    }

    // Short codes have a lead character and three digits. The rows follow the leads in order:
    // blank, then 1 to 9, then letters.
    void proximoCodigoCorto_data()
    {
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QString>("siguiente");
        QTest::newRow("empty table") << QStringList{} << "1000";
        QTest::newRow("blank lead") << QStringList{"   0", "  12"} << " 013";
        // 999 is the last number under a blank lead, so the next code moves to lead 1. An empty
        // table starts at that same 1000.
        QTest::newRow("blank lead full") << QStringList{" 999"} << "1000";
        QTest::newRow("1999 carries into 2") << QStringList{"1999"} << "2000";
        // Collects 999 under the blank lead and under each digit from 1 to 9, which leaves no
        // numeric code free. The sequence goes on at A001, not A000.
        QStringList llenos{" 999"};
        for (char d = '1'; d <= '9'; ++d)
            llenos << QString(QLatin1Char(d)) + QStringLiteral("999");
        QTest::newRow("digits full") << llenos << "A001";
        QTest::newRow("after A013") << (QStringList(llenos) << "A013") << "A014";
    }
    void proximoCodigoCorto()
    {
        QFETCH(QStringList, codigos);
        QFETCH(QString, siguiente);
        // The codes in the row must be the only ones in the table, since the next code depends on
        // all that are stored.
        Ejecutar(QStringLiteral("DELETE FROM V_TA_UNIDAD"));
        for (const QString& c : codigos)
            Ejecutar(QStringLiteral("INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('%1', 'u%1')").arg(c));
        // Asking for the next code does not reserve it. The creation further down must arrive at
        // the same code and write exactly one row.
        QCOMPARE(ProximoCodigoCorto(QStringLiteral("V_TA_UNIDAD"), QStringLiteral("IdUnidad")), siguiente);
        platform::ScopedScript guion;
        QString v = QStringLiteral("Nueva");
        const int antes = Cuenta(QStringLiteral("SELECT COUNT(*) FROM V_TA_UNIDAD"));
        QCOMPARE(CodigoArticuloPorDescripcion(QStringLiteral("V_TA_UNIDAD"), v), siguiente);
        QCOMPARE(Cuenta(QStringLiteral("SELECT COUNT(*) FROM V_TA_UNIDAD")), antes + 1);
    }

    // Each level of a family takes two digits, and a child's code begins with its parent's:
    // Bebidas is 01 and its first child 0101. The calls build on one another, so their order fixes
    // the expected codes.
    void familias()
    {
        platform::ScopedScript guion;
        Ejecutar(QStringLiteral("DELETE FROM V_TA_FAMILIAS"));
        const QString t = QStringLiteral("v_ta_familias");
        // Creates the missing parent as well as the child. On return the variable holds just the
        // last name, without its outer blanks.
        QString v = QStringLiteral("Bebidas") + kSep + QStringLiteral(" Gaseosas ");
        QCOMPARE(CodigoArticuloPorDescripcion(t, v), QStringLiteral("0101"));
        QCOMPARE(v, QStringLiteral("Gaseosas"));
        v = QStringLiteral("Bebidas") + kSep + QStringLiteral("Gaseosas");
        QCOMPARE(CodigoArticuloPorDescripcion(t, v), QStringLiteral("0101"));
        // One row for Bebidas and one for Gaseosas. The second, identical path found both and
        // added nothing.
        QCOMPARE(Cuenta(QStringLiteral("SELECT COUNT(*) FROM V_TA_FAMILIAS")), 2);
        v = QStringLiteral("Bebidas") + kSep + QStringLiteral("Aguas");
        QCOMPARE(CodigoArticuloPorDescripcion(t, v), QStringLiteral("0102"));
        // The same name under another parent is a family of its own.
        v = QStringLiteral("Limpieza") + kSep + QStringLiteral("Aguas");
        QCOMPARE(CodigoArticuloPorDescripcion(t, v), QStringLiteral("0201"));
        // Asked again after Limpieza got its own Aguas, 0201, to show that the search stays under
        // the given parent.
        v = QStringLiteral("Bebidas") + kSep + QStringLiteral("Aguas");
        QCOMPARE(CodigoArticuloPorDescripcion(t, v), QStringLiteral("0102"));
        // A path that begins with the separator: the first name at level length 4, numbered
        // among every code of that length.
        v = kSep + QStringLiteral("Suelto");
        // The four-digit codes so far are 0101, 0102 and 0201, so the next is 0202, although no
        // parent was named.
        QCOMPARE(CodigoArticuloPorDescripcion(t, v), QStringLiteral("0202"));
        v = QString();
        QCOMPARE(CodigoArticuloPorDescripcion(t, v), QString());
        // Two separators enclose only empty names, which gives no code and creates nothing, like
        // an empty path.
        v = QString(2, kSep);
        QCOMPARE(CodigoArticuloPorDescripcion(t, v), QString());
        // The six are 01, 0101, 0102, 02, 0201 and 0202.
        QCOMPARE(Cuenta(QStringLiteral("SELECT COUNT(*) FROM V_TA_FAMILIAS")), 6);
        // No hundredth child: nothing is written.
        Ejecutar(QStringLiteral("INSERT INTO V_TA_FAMILIAS (idfamilia, Descripcion) VALUES ('0199', 'Ultima')"));
        // 0199 uses up the two digits available under 01. Going on to 100 would break the
        // two-digit level, so the result is "" and the count below stays at the previous six plus
        // the row inserted by hand.
        v = QStringLiteral("Bebidas") + kSep + QStringLiteral("Vinos");
        QCOMPARE(CodigoArticuloPorDescripcion(t, v), QString());
        QCOMPARE(Cuenta(QStringLiteral("SELECT COUNT(*) FROM V_TA_FAMILIAS")), 7);
        QVERIFY(guion->shown.isEmpty());
    }

    // Colours and sizes are numbered separately, so Rojo and XL both get 1. Codes come back padded
    // to 25 characters.
    void coloresTallesYSexo()
    {
        platform::ScopedScript guion;
        QString v = QStringLiteral("Rojo");
        QCOMPARE(CodigoArticuloPorDescripcion(QStringLiteral("Color"), v), a25("1"));
        v = QStringLiteral("XL");
        QCOMPARE(CodigoArticuloPorDescripcion(QStringLiteral("Talle"), v), a25("1"));
        v = QStringLiteral(" Azul ");
        QCOMPARE(CodigoArticuloPorDescripcion(QStringLiteral("COLOR"), v), a25("2"));
        // Both the key and the value are stored without the blanks that were typed around Azul.
        QCOMPARE(Valor("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'COLOR_ART_Azul'").toString(),
                 QStringLiteral("Azul"));
        v = QStringLiteral("Rojo");
        QCOMPARE(CodigoArticuloPorDescripcion(QStringLiteral("Color"), v), a25("1"));
        v = QStringLiteral("  ");
        QCOMPARE(CodigoArticuloPorDescripcion(QStringLiteral("Color"), v), QString());
        // Rojo and Azul. Neither the repeated Rojo nor the blank entry added a colour.
        QCOMPARE(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE LIKE 'COLOR_ART_%'")), 2);
        // Nothing is stored for this one: the text maps straight to a letter. Blanks are not
        // trimmed, so " M" falls to U like any unknown word, while an empty text gives F.
        const QList<QPair<QString, QString>> sexo{{"M", "M"},   {"masculino", "M"}, {" M", "U"},      {"", "F"},
                                                  {"Female", "F"}, {"derecha", "D"},  {"IZQUIERDO", "I"}, {"otro", "U"}};
        for (const auto& [entrada, letra] : sexo) {
            v = entrada;
            QCOMPARE(CodigoArticuloPorDescripcion(QStringLiteral("Sexo"), v), letra);
        }
        // A table this function does not handle gives "" and shows no message.
        v = QStringLiteral("x");
        QCOMPARE(CodigoArticuloPorDescripcion(QStringLiteral("V_TA_MARCAS"), v), QString());
        QVERIFY(guion->shown.isEmpty());
    }

    // The quantity and batch columns expect -1 and "x" where the function must leave them alone,
    // because the test body starts with those values.
    void existeArticulo_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("lotes");
        QTest::addColumn<bool>("sinPrefijos");
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("lista");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("codigoFinal");  // trimmed
        // The values streamed into a row must have the column's exact type, so quantities are
        // written as -1.0 and not -1.
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<QString>("lote");
        QTest::addColumn<QString>("unidad");
        QTest::newRow("id") << "100" << false << false << "" << "" << true << "100" << -1.0 << "x" << "UN";
        QTest::newRow("main barcode") << "7790001" << false << false << "" << "" << true << "100" << -1.0 << "x" << "UN";
        QTest::newRow("alternate barcode 2") << "4567" << false << false << "" << "" << true << "200" << -1.0 << "x"
                                             << "UN";
        QTest::newRow("DUN barcode") << "17790001" << false << false << "" << "" << true << "200" << -1.0 << "x"
                                     << "UN";
        // The number before the asterisk becomes the quantity and the rest is looked up: 3 and
        // article 100. With 0 in front the quantity is still set to 0, but the whole text is kept
        // as the code and not found.
        QTest::newRow("quantity") << "3*100" << false << false << "" << "" << true << "100" << 3.0 << "x" << "UN";
        QTest::newRow("quantity 0: whole text") << "0*100" << false << false << "" << "" << false << "0*100" << 0.0
                                                << "x" << "";
        QTest::newRow("12*: empty code") << "12*" << false << false << "" << "" << false << "" << 12.0 << "x" << "";
        // With the batch setting on, digits before an A are the batch and digits after it the
        // article: batch 12, article 345. If either part is not made of digits, as in CABLE or
        // 12AB, the code stays whole.
        QTest::newRow("batch") << "12A345" << true << false << "" << "" << true << "345" << -1.0 << "12" << "KG";
        QTest::newRow("batch, lower case") << "12a345" << true << false << "" << "" << true << "345" << -1.0 << "12"
                                           << "KG";
        QTest::newRow("batch settings off") << "12A345" << false << false << "" << "" << false << "12A345" << -1.0
                                            << "x" << "";
        // The part before the A may be missing. The batch then becomes "" instead of keeping its
        // earlier "x".
        QTest::newRow("leading A") << "A345" << true << false << "" << "" << true << "345" << -1.0 << "" << "KG";
        QTest::newRow("CABLE unchanged") << "CABLE" << true << false << "" << "" << false << "CABLE" << -1.0 << "x"
                                         << "";
        QTest::newRow("12AB unchanged") << "12AB" << true << false << "" << "" << false << "12AB" << -1.0 << "x" << "";
        // "2E5" can be read as a number in exponent notation, so a plain conversion to double
        // would split this code. It must stay whole.
        QTest::newRow("exponent is no number") << "1A2E5" << true << false << "" << "" << false << "1A2E5" << -1.0
                                               << "x" << "";
        // The quantity is taken off first, then the batch, giving 2, 12 and article 345.
        QTest::newRow("quantity and batch") << "2*12A345" << true << false << "" << "" << true << "345" << 2.0 << "12"
                                            << "KG";
        // With sinPrefijos set, neither prefix is read, even though the batch setting is on.
        QTest::newRow("articles import: as entered") << "2*12A345" << true << true << "" << "" << false << "2*12A345"
                                                     << -1.0 << "x" << "";
        // A leading minus is dropped when what follows is 0 and eleven digits, or 2 and twelve
        // digits. The rows after these show it kept when a point breaks the digits, behind a
        // quantity, or with sinPrefijos.
        QTest::newRow("minus, 0 and eleven digits") << "-012345678901" << false << false << "" << "" << true
                                                    << "012345678901" << -1.0 << "x" << "UN";
        QTest::newRow("minus, 2 and twelve digits") << "-2123456789012" << false << false << "" << "" << true
                                                    << "2123456789012" << -1.0 << "x" << "UN";
        QTest::newRow("minus kept with a point") << "-01234567.9012" << false << false << "" << "" << false
                                                 << "-01234567.9012" << -1.0 << "x" << "";
        QTest::newRow("minus kept behind a quantity") << "2*-012345678901" << false << false << "" << "" << false
                                                      << "-012345678901" << 2.0 << "x" << "";
        QTest::newRow("minus kept, articles import") << "-012345678901" << false << true << "" << "" << false
                                                     << "-012345678901" << -1.0 << "x" << "";
        // Two price rows hold PX in list 2: article 100 with list type C and article 300 with type
        // V. Getting 100 shows that the type takes part in the search.
        QTest::newRow("supplier code by list") << "PX" << false << false << "211010002" << "2" << true << "100" << -1.0
                                               << "x" << "UN";
        QTest::newRow("supplier code") << "PY" << false << false << "211010002" << "" << true << "300" << -1.0 << "x"
                                       << "LT";
        QTest::newRow("supplier code, other account") << "PY" << false << false << "211010003" << "" << false << "PY"
                                                      << -1.0 << "x" << "";
        // The supplier code X.5 is stored without padding. The caller keeps the text as entered,
        // and the unit KG shows that article 345 was the one found.
        QTest::newRow("supplier code unaligned") << "X.5" << false << false << "211010002" << "" << true << "X.5"
                                                 << -1.0 << "x" << "KG";
    }
    void existeArticulo()
    {
        QFETCH(QString, codigo);
        QFETCH(bool, lotes);
        QFETCH(bool, sinPrefijos);
        QFETCH(QString, cuenta);
        QFETCH(QString, lista);
        QFETCH(bool, existe);
        QFETCH(QString, codigoFinal);
        QFETCH(double, cantidad);
        QFETCH(QString, lote);
        QFETCH(QString, unidad);
        Ejecutar(QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        // Article 100 has a main barcode, 200 a DUN and a second barcode, 300 a padded supplier
        // code, 345 an unpadded one, and the last two have long numeric codes. The second arg call
        // fills %10, the marker left after the first nine.
        Ejecutar(QStringLiteral(
                     "INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, codigobarra, CODIGOBARRADUN, UD_TTE, "
                     "CODIGOBARRA2, UMCB2, IDUNIDAD, CodigoArtProveedor, CuentaProveedor) VALUES "
                     "('%1', 'Gaseosa', '%2', NULL, NULL, NULL, NULL, '  UN', NULL, NULL), "
                     "('%3', 'Agua', NULL, '%4', 'BUL', '%5', 'CAJ', '  UN', NULL, NULL), "
                     "('%6', 'Aceite', NULL, NULL, NULL, NULL, NULL, '  LT', '%7', '211010002'), "
                     "('%8', 'Con lote', NULL, NULL, NULL, NULL, NULL, '  KG', 'X.5', '211010002'), "
                     "('%9', 'Larga', NULL, NULL, NULL, NULL, NULL, '  UN', NULL, NULL), "
                     "('%10', 'Larga 2', NULL, NULL, NULL, NULL, NULL, '  UN', NULL, NULL)")
                     .arg(a25("100"), a25("7790001"), a25("200"), a25("17790001"), a25("4567"), a25("300"), a25("PY"),
                          a25("345"), a25("012345678901"))
                     .arg(a25("2123456789012")));
        Ejecutar(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDARTICULOPROVEEDOR, idunidad, IDLISTA, TIPOLISTA) "
                                "VALUES ('%1', '%2', '  UN', '   2', 'C'), ('%3', '%2', '  LT', '   2', 'V')")
                     .arg(a25("100"), a25("PX"), a25("300")));
        gAsignaLoteING = lotes;
        platform::ScopedScript guion;
        // Starting values no lookup would produce, so the checks can tell an untouched argument
        // from one that was set.
        QString c = codigo, descripcion = QStringLiteral("sin cambio"), ud = QStringLiteral("previa"),
                l = QStringLiteral("x");
        double cant = -1;
        bool previa = true;
        Recordset rs;
        const bool r = ExisteArticulo(c, &rs, true, previa, descripcion, cuenta, ud, lista, cant, l, sinPrefijos);
        // Put back before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the setting on.
        gAsignaLoteING = false;
        QCOMPARE(r, existe);
        QCOMPARE(c.trimmed(), codigoFinal);
        // When an article is found, the caller's code is replaced by the padded stored one. X.5 is
        // the exception described in its data row.
        if (existe && codigoFinal != u"X.5")
            QCOMPARE(c, a25(codigoFinal));  // as stored
        QCOMPARE(cant, cantidad);
        QCOMPARE(l, lote);
        // The unit is cleared when nothing is found, while the description in the next check keeps
        // its earlier text.
        QCOMPARE(ud.trimmed(), unidad);
        QVERIFY(existe ? descripcion != u"sin cambio" : descripcion == u"sin cambio");
        // The flag goes in as true and comes back false for entries of up to three characters. The
        // length is that of the text as typed: "3*100" has five and leaves it true, although the
        // article code 100 has three.
        QCOMPARE(previa, codigo.size() > 3);
        QVERIFY(guion->shown.isEmpty());
    }

    // A blank code returns before anything is changed. This differs from a code that is not found,
    // which clears the unit. The call also passes no recordset.
    void existeArticuloEnBlanco()
    {
        QString c = QStringLiteral("   "), d = QStringLiteral("d"), ud = QStringLiteral("u"), l = QStringLiteral("l");
        double cant = 7;
        bool previa = true;
        QVERIFY(!ExisteArticulo(c, nullptr, true, previa, d, QString(), ud, QString(), cant, l));
        QCOMPARE(ud, QStringLiteral("u"));
        QVERIFY(previa);
        QCOMPARE(c, QStringLiteral("   "));
    }

    // A failing statement goes to the error treatment: Ignore goes on with the next lookup,
    // Abort leaves with false.
    void existeArticuloConError_data()
    {
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<bool>("existe");
        QTest::newRow("ignore") << int(platform::vbIgnore) << true;
        QTest::newRow("abort") << int(platform::vbAbort) << false;
    }
    void existeArticuloConError()
    {
        QFETCH(int, respuesta);
        QFETCH(bool, existe);
        Ejecutar(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, codigobarra, IDUNIDAD) "
                                "VALUES ('%1', 'Gaseosa', '%2', '  UN')").arg(a25("100"), a25("7790001")));
        platform::ScopedScript guion;
        // The scripted answer must be in place before the call, since the failing statement asks
        // for it in the middle of the lookup.
        guion->push(respuesta);
        ConexionDoble& d = PonerConexionDoble(gDB());
        d.nativoFalla = 8152;
        d.fallarProximas = 1;  // the lookup by id
        // The code is a barcode, so ignoring the failed lookup by id still leaves a lookup that
        // can find article 100. Searching for the id itself would not show the search going on.
        QString c = QStringLiteral("7790001"), desc, ud, l;
        double q = 0;
        bool previa = true;
        QCOMPARE(ExisteArticulo(c, nullptr, true, previa, desc, QString(), ud, QString(), q, l), existe);
        // No answer is left over, which proves that the error treatment did ask.
        QCOMPARE(guion->pending(), 0);
        QCOMPARE(c.trimmed(), existe ? QStringLiteral("100") : QStringLiteral("7790001"));
    }

    // hueco is what PrimerHuecoCodigoArticulo finds, or "" when there is no hole. siguiente equals
    // it when there is one, and otherwise is one past the greatest whole number.
    void proximoCodigoArticulo_data()
    {
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QString>("siguiente");
        QTest::addColumn<QString>("hueco");
        QTest::newRow("empty") << QStringList{} << "1" << "";
        QStringList hasta41;
        for (int i = 1; i <= 41; ++i)
            hasta41 << QString::number(i);
        QTest::newRow("1 to 41") << hasta41 << "42" << "";
        QTest::newRow("gap at 4") << QStringList{"1", "2", "3", "5", "0099"} << "4" << "4";
        // 5 to 8 run on without a hole, so the free numbers below 5 are used, starting at 1.
        // Further down, 5, 6, 7 and 99 give 8: a hole between codes goes before the free numbers
        // at the bottom.
        QTest::newRow("free below") << QStringList{"5", "6", "7", "0008"} << "1" << "1";
        // "0006" counts as 6, so 1 to 6 are all taken and the next is 7, with no hole to report.
        QTest::newRow("no gap: after the greatest number") << QStringList{"1", "2", "3", "4", "5", "0006"} << "7" << "";
        QTest::newRow("gap after 7") << QStringList{"5", "6", "7", "0099"} << "8" << "8";
        QTest::newRow("letters ignored by the fallback") << QStringList{"1", "2", "2X"} << "3" << "";
        QTest::newRow("zero-led code fills its number") << QStringList{"1", "2", "3", "4", "5", "0006", "10"} << "7" << "7";
        QTest::newRow("zero-led code first") << QStringList{"0001", "2", "4"} << "3" << "3";
        // Codes that are numbers but not whole ones from 1 take no part in the sequence.
        QTest::newRow("decimal code") << QStringList{"1", "2", "2.5", "3"} << "4" << "";
        QTest::newRow("negative code") << QStringList{"-3", "1", "2"} << "3" << "";
    }
    void proximoCodigoArticulo()
    {
        QFETCH(QStringList, codigos);
        QFETCH(QString, siguiente);
        QFETCH(QString, hueco);
        Ejecutar(QStringLiteral("DELETE FROM V_MA_ARTICULOS"));
        // The codes are stored padded, which gives them the leading blank they need to take part
        // in the numbering.
        for (const QString& c : codigos)
            Ejecutar(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('%1', 'a')").arg(a25(c)));
        // Codes not led by a blank play no part.
        Ejecutar(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES ('ZZZ', 'z'), ('%1', 'w')")
                     .arg(QString(25, u'9')));
        // Neither call writes an article, so both see the same rows and their order does not
        // matter.
        QCOMPARE(ProximoCodigoArticulo(), siguiente);
        QCOMPARE(PrimerHuecoCodigoArticulo(), hueco);
    }
};

// Supplies main and runs the private slots. The moc file included below it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstReferencias)
#include "tst_referencias.moc"

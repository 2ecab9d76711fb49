// The settings store, the start-up settings load and the company data of a business unit.
#include "data/DB_Dll.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "startup/Configuracion.h"
#include "startup/ConfiguracionInicio.h"
#include "startup/Globales.h"
#include "support/BaseDePrueba.h"

#include <QtTest>

namespace {

// Runs on the gDB() connection, so a BaseDePrueba must be alive in the caller. A failure is seen
// through the connection's error count; the QVERIFY2 then leaves this helper only, and the calling
// test goes on.
void ejecuta(const QString& sql)
{
    gDB().EjecutaConsultaSQL(sql);
    QVERIFY2(gDB().gCnn->Errors.Count() == 0, qPrintable(sql));
}

// "GRUPO|VALOR|VALORAUX" of every row of the key, or empty.
QStringList fila(const QString& clave)
{
    // Each string starts with the key itself, as in MICLAVE|DATOS|valor|<null>. The query does not
    // filter by group, so a key stored under two groups gives two strings, and a Null VALORAUX can
    // be told from an empty one.
    Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT CLAVE, GRUPO, VALOR, VALORAUX FROM TA_CONFIGURACION WHERE CLAVE = '")
                             + clave + QLatin1Char('\''),
                         rs);
    QStringList r;
    // A recordset that did not open gives an empty list, the same as no rows.
    while (rs.isOpen() && !rs.Eof()) {
        r << rs.texto("CLAVE") + "|" + rs.texto("GRUPO") + "|" + rs.texto("VALOR") + "|"
                 + (rs.isNull("VALORAUX") ? QStringLiteral("<null>") : rs.texto("VALORAUX"));
        rs.MoveNext();
    }
    return r;
}

}  // namespace

class TstConfiguracion : public QObject {
    Q_OBJECT
    QTemporaryDir temporal_;

private slots:
    // The log that sinConexion reads back is written under this folder.
    void initTestCase() { LibSistema::EstablecerBaseTemporal(temporal_.path()); }
    void cleanupTestCase() { LibSistema::EstablecerBaseTemporal(QString()); }
    // Runs before each data row too. With the name cleared, a test can show which call fills it:
    // Cfg sets TA_CONFIGURACION, CfgMasUsadas sets ta_configuracion.
    void init() { gTablaConfiguracion.clear(); }

    void lectura_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("aux");
        // A key that is not found reads as one blank, while a row whose VALOR is Null reads as an
        // empty string, so the two can be told apart.
        QTest::newRow("missing key") << "NoExiste" << "DATOS" << " " << "";
        // DATOS works as a wildcard: the row stands under OTRO and is still found. Another group
        // name matches only its own rows.
        QTest::newRow("DATOS finds any group, mixed case") << "tituloClientes" << "datos" << "110" << "aux";
        QTest::newRow("another group finds only its row") << "TituloClientes" << "OTRO" << "110" << "aux";
        QTest::newRow("a third group finds nothing") << "TituloClientes" << "TERCERO" << " " << "";
        QTest::newRow("Null VALORAUX and VALOR") << "NULOS" << "DATOS" << "" << "";
        // THEME has a default of its own: both a blank value and a missing row give 1 instead of a
        // blank.
        QTest::newRow("blank THEME") << "theme" << "DATOS" << "1" << "";
        QTest::newRow("missing THEME") << "THEME" << "OTRO" << "1" << "";
        QTest::newRow("stored 0") << "CERO" << "DATOS" << "0" << "";
        // The key is trimmed, put in capitals and its apostrophe escaped, so it meets O'KEY. The
        // value is returned as stored, with its trailing blank.
        QTest::newRow("apostrophe and blanks") << " o'key " << "DATOS" << "v'1 " << "";
        QTest::newRow("[fecha desde] upper-cased") << "[fecha desde]" << "DATOS" << "01/01/2024" << "";
    }
    void lectura()
    {
        QFETCH(QString, clave);
        QFETCH(QString, grupo);
        QFETCH(QString, valor);
        QFETCH(QString, aux);
        BaseDePrueba base;
        QVERIFY(base.ok());
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES ('TITULOCLIENTES', 'OTRO', '110', 'aux')");
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES ('NULOS', 'DATOS', NULL, NULL)");
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('THEME', 'DATOS', '  ')");
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('CERO', 'DATOS', '0')");
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('O''KEY', 'DATOS', 'v''1 ')");
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('[FECHA DESDE]', 'DATOS', '01/01/2024')");
        // A value from before shows that the aux parameter is overwritten in each case, with an
        // empty string when there is no row or it holds Null.
        QString a = QStringLiteral("previo");
        QCOMPARE(Cfg(clave, a, grupo), valor);
        QCOMPARE(a, aux);
        QCOMPARE(gTablaConfiguracion, QStringLiteral("TA_CONFIGURACION"));
    }

    void sinConexion()
    {
        BaseDePrueba base;
        QVERIFY(base.ok());
        platform::ScopedScript script;
        // Both the connection and the flag are put into the closed state by hand, while the test
        // database object stays alive.
        gDB().gCnn->Close();
        gDB().gOpenFlag = false;
        QString a = QStringLiteral("previo");
        // Without a connection even THEME gets no default: the result is an empty string and the
        // aux parameter keeps what the caller had. No message is shown.
        QCOMPARE(Cfg(QStringLiteral("THEME"), a), QString());
        QCOMPARE(a, QStringLiteral("previo"));
        QVERIFY(script->shown.isEmpty());

        // The write reports nothing but says it did not write, and logs why.
        QVERIFY(!GrabaDfg(QStringLiteral("CLAVE1"), QStringLiteral("x")));
        // The reason for the failed write is found only in this log, under the name of the
        // function.
        QFile log(QDir(LibSistema::CarpetaTemporal()).filePath(QStringLiteral("QZERR.LOG")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("GrabaDfg"));
        QVERIFY(script->shown.isEmpty());
    }

    // The steps build on each other: the same MICLAVE row is added, updated twice, stored
    // untrimmed and deleted, and each fila call shows that no second row appeared.
    void escritura()
    {
        BaseDePrueba base;
        QVERIFY(base.ok());
        // Added: key trimmed and in capitals; an empty aux value leaves the column alone.
        QVERIFY(GrabaDfg(QStringLiteral("  miClave "), QStringLiteral("  valor  ")));
        QCOMPARE(fila("MICLAVE"), QStringList{"MICLAVE|DATOS|valor|<null>"});
        QVERIFY(GrabaDfg(QStringLiteral("MICLAVE"), QStringLiteral("otro"), QStringLiteral(" a1 ")));
        QCOMPARE(fila("MICLAVE"), QStringList{"MICLAVE|DATOS|otro|a1"});
        // The number is stored as its decimal text. No aux value is passed, so a1 from the
        // previous write stays.
        QVERIFY(GrabaDfg(QStringLiteral("miclave"), 16774118));
        QCOMPARE(fila("MICLAVE"), QStringList{"MICLAVE|DATOS|16774118|a1"});
        QCOMPARE(Cfg(QStringLiteral("MiClave")), QStringLiteral("16774118"));
        // Untrimmed when asked.
        QVERIFY(GrabaDfg(QStringLiteral("MICLAVE"), QStringLiteral(" x "), QString(), false, QStringLiteral("DATOS"),
                         false));
        QCOMPARE(Cfg(QStringLiteral("MICLAVE")), QStringLiteral(" x "));
        // Deleted.
        QVERIFY(GrabaDfg(QStringLiteral("MICLAVE"), QString(), QString(), false, QStringLiteral("DATOS"), true, true));
        QVERIFY(fila("MICLAVE").isEmpty());
        QCOMPARE(Cfg(QStringLiteral("MICLAVE")), QStringLiteral(" "));

        // A key standing only in another group moves to DATOS; another group writes its own row.
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('SOLO', 'OTRO', '1')");
        // The DATOS write finds the row through the wildcard and changes its group, so one row
        // remains. A write to a named group that has no such row adds one, hence the two rows
        // after the next call.
        QVERIFY(GrabaDfg(QStringLiteral("solo"), QStringLiteral("2")));
        QCOMPARE(fila("SOLO"), QStringList{"SOLO|DATOS|2|<null>"});
        QVERIFY(GrabaDfg(QStringLiteral("solo"), QStringLiteral("3"), QString(), false, QStringLiteral("Form'X")));
        QCOMPARE(fila("SOLO").size(), 2);
        QString a;
        // The group is compared without regard to case, and its apostrophe has to survive both the
        // write and the read.
        QCOMPARE(Cfg(QStringLiteral("SOLO"), a, QStringLiteral("form'x")), QStringLiteral("3"));
    }

    void estadisticas()
    {
        BaseDePrueba base;
        QVERIFY(base.ok());
        // This second connection is opened on the same database file, so ejecuta and fila, which
        // go through gDB(), see the rows that GrabaCfgQZ writes. Server and database name must be
        // set before the open.
        DB_Dll& qz = gDB3();
        qz.gServidor = QStringLiteral("sqlite");
        qz.gDBName = base.archivo();
        qz.OpenServerADODB(false, 3, QString(), false, false);
        QVERIFY(qz.gOpenFlag);
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('GRSERVER', 'OTRO', 'viejo')");
        QVERIFY(GrabaCfgQZ(QStringLiteral("TimeOut"), 0, QString(), false, QStringLiteral("BaseDeDatos")));
        // Unlike GrabaDfg with a named group, this write takes over the row under OTRO and moves
        // it to Remoto, so fila finds a single row. The final false keeps the blanks of the value;
        // the aux value is trimmed all the same.
        QVERIFY(GrabaCfgQZ(QStringLiteral("grServer"), QStringLiteral(" srv "), QStringLiteral(" a "), false,
                           QStringLiteral("Remoto"), false));
        QString a;
        QCOMPARE(CfgQZ(QStringLiteral("timeout"), a), QStringLiteral("0"));
        QCOMPARE(CfgQZ(QStringLiteral("GRSERVER"), a), QStringLiteral(" srv "));
        QCOMPARE(a, QStringLiteral("a"));
        QCOMPARE(fila("GRSERVER"), QStringList{"GRSERVER|Remoto| srv |a"});
        QCOMPARE(CfgQZ(QStringLiteral("CuitSistemas")), QStringLiteral(" "));
        // Called while base is still in scope, so this connection is given up before the test
        // database goes.
        LiberarGDB3();
    }

    void cargaInicial_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("unidad");
        // Units are four characters wide with the number at the right. A user without a row and
        // one with a Null unit both get unit 1.
        QTest::newRow("user with a unit") << "ana" << "   2";
        QTest::newRow("user without a row") << "nadie" << "   1";
        QTest::newRow("Null unit") << "bob" << "   1";
    }
    void cargaInicial()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, unidad);
        BaseDePrueba base;
        QVERIFY(base.ok());
        ejecuta("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, UNegocio) VALUES ('ana', 'ORBE', '   2')");
        ejecuta("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, UNegocio) VALUES ('bob', 'ORBE', NULL)");
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('SS_CONFIDENCIALIDAD', 'DATOS', 'si')");
        // The leading blank matters: the comparison with SI ignores case but does not trim, so
        // this setting stays off while si and Si switch theirs on.
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('UTILIZARFECHADIA', 'DATOS', ' SI')");
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('ASIGNACIONAUTOMATICADELOTEING', 'X', 'Si')");
        // Background and letter are stored with the same colour, 0. CfgMasUsadas then writes
        // 16774118 as the background and leaves the letter at 0.
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('CFONDO', 'DATOS', '0')");
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('CLETRA', 'DATOS', '0')");
        gColorFondo = 16777215;
        gColorLetra = 0;
        gUnidadNegocio = QStringLiteral("   9");  // left over from an earlier user
        // Set before CfgMasUsadas, which looks up the unit of this user.
        gUsuarioLogeado = usuario;
        CfgMasUsadas(QStringLiteral("/opt/kt/"));
        QCOMPARE(gTablaConfiguracion, QStringLiteral("ta_configuracion"));
        QCOMPARE(gUnidadNegocio, unidad);
        // Both keys are missing, yet the results differ: the title is trimmed to an empty string,
        // while the decimals keep the single blank that Cfg returns.
        QCOMPARE(gTituloClientes, QString());
        QCOMPARE(gCantidadDecimales, QStringLiteral(" "));
        QVERIFY(gConfidencialidad);
        QVERIFY(!gUtilizarFechaDia);
        QVERIFY(gAsignaLoteING);
        QVERIFY(gAsignacionLoteIng);
        QVERIFY(!gAsignaLoteINGOP);
        // Equal colours are repaired once.
        QCOMPARE(Cfg(QStringLiteral("CFondo")), QStringLiteral("16774118"));
        QCOMPARE(Cfg(QStringLiteral("CLetra")), QStringLiteral("0"));
        // CfgMasUsadas installs this reader; it must be set before it can be called, and it sees
        // the repaired colour.
        QVERIFY(gLeerCfg);
        QCOMPARE(gLeerCfg(QStringLiteral("cfondo"), QStringLiteral("DATOS")), QStringLiteral("16774118"));

        // The login reads the unit again for the user it finally accepts.
        QCOMPARE(CargaUnidadNegocioUsuario(QStringLiteral("ana")), QStringLiteral("   2"));
        QCOMPARE(CargaUnidadNegocioUsuario(QStringLiteral("nadie")), QStringLiteral("   1"));
    }

    void coloresDistintos()
    {
        BaseDePrueba base;
        QVERIFY(base.ok());
        // The trailing blank is the witness: a repair would write 16774118 without it, so finding
        // it afterwards proves the row was not rewritten.
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('CFONDO', 'DATOS', '16774118 ')");
        ejecuta("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('CLETRA', 'DATOS', '0')");
        gColorFondo = 16777215;
        gColorLetra = 0;
        CfgMasUsadas();
        QCOMPARE(Cfg(QStringLiteral("CFondo")), QStringLiteral("16774118 "));  // untouched
    }

    void empresaDemo()
    {
        BaseDePrueba base(true);
        QVERIFY2(base.ok(), qPrintable(base.error()));
        gColorFondo = 16777215;
        gColorLetra = 0;
        gUsuarioLogeado = QStringLiteral("demo");
        CfgMasUsadas();
        QCOMPARE(gTituloClientes, QStringLiteral("11201"));
        QCOMPARE(gCantidadDecimales, QStringLiteral("2"));
        QCOMPARE(gUnidadNegocio, QStringLiteral("   1"));
        QVERIFY(!gConfidencialidad);
        QCOMPARE(gColorFondo, 16774118);
        // The seven slots are passed by reference and filled in the order name, CUIT, start of
        // activities, IIBB, VAT condition, PDV, address.
        QStringList r(7);
        DatosEmpresaUnidadNegocio(gUnidadNegocio, r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
        QCOMPARE(r.mid(0, 2), (QStringList{"EMPRESA DEMO S.A.", "30712345671"}));
        QCOMPARE(r.at(5), QStringLiteral("0001"));
        QCOMPARE(r.at(3), QStringLiteral("901-123456-7"));
    }

    void datosEmpresa_data()
    {
        QTest::addColumn<QString>("unidad");
        QTest::addColumn<QStringList>("esperado");  // name, CUIT, start, IIBB, VAT, PDV, address
        // Street, number, floor and apartment are joined into the address, with two blanks between
        // number and floor. caller is the PDV that the test puts in beforehand: without a known
        // unit it is left as it was.
        const QStringList general{"Empresa SA", "30-1", "01/01/2000", "IB-9", "RI", "caller", "Mitre 10  2 B"};
        // The code 2 finds the row stored as "   2". Start, VAT condition and address come from
        // the keys ending in _UN_2; there is no such key for IIBB here, so the general IB-9 is
        // used.
        QTest::newRow("unit with its own CUIT")
            << "2" << QStringList{"Sucursal SRL", "30-2", "01/02/2010", "IB-9", "MT", "0003", "Calle Unidad 5"};
        // An empty CUIT makes the unit use the general company data, even its name Otra is passed
        // over, but its own PDV 0004 still counts.
        QTest::newRow("unit with an empty CUIT") << "   3"
                                                 << QStringList{"Empresa SA", "30-1", "01/01/2000", "IB-9", "RI",
                                                                "0004", "Mitre 10  2 B"};
        QTest::newRow("no unit") << "" << general;
        QTest::newRow("unknown unit") << "77" << general;
    }
    void datosEmpresa()
    {
        QFETCH(QString, unidad);
        QFETCH(QStringList, esperado);
        BaseDePrueba base;
        QVERIFY(base.ok());
        ejecuta("INSERT INTO V_TA_UNIDADNEGOCIO (codigo, razon_social, Cuit, PDV) VALUES ('   2', 'Sucursal SRL', '30-2', ' 0003 ')");
        ejecuta("INSERT INTO V_TA_UNIDADNEGOCIO (codigo, razon_social, Cuit, PDV) VALUES ('   3', 'Otra', '', '0004')");
        const char* claves[][2] = {{"NOMBRE", "Empresa SA"},        {"CUIT", "30-1"},
                                   {"CONDIVAEMPRESA", "RI"},        {"INICIOACTIVIDADES", " 01/01/2000 "},
                                   {"NROINGRESOSBRUTOS", "IB-9"},   {"CALLE", "Mitre"},
                                   {"NUMERO", "10"},                {"PISO", "2"},
                                   {"DEPARTAMENTO", "B"},           {"INICIO_ACTIVIDADES_UN_2", "01/02/2010"},
                                   {"CONDICIONIVA_UN_2", " MT "},   {"DOMICILIO_UN_2", "Calle Unidad 5"}};
        for (const auto& c : claves)
            ejecuta(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('%1', 'DATOS', '%2')")
                        .arg(QLatin1String(c[0]), QLatin1String(c[1])));
        QStringList r(7);
        // Only the PDV slot is filled beforehand, to show when the function leaves it alone.
        r[5] = QStringLiteral("caller");
        DatosEmpresaUnidadNegocio(unidad, r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
        QCOMPARE(r, esperado);
    }
};

QTEST_MAIN(TstConfiguracion)
#include "tst_configuracion.moc"

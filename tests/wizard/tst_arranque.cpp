// The start modes and the unattended runs, without widgets, on the demo database.
#include "support/BaseDePrueba.h"

#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "data/GlobalesDatos.h"
#include "forms_support/ModParametrosForm.h"
#include "platform/core/Log.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "startup/Configuracion.h"
#include "startup/ModConsultas.h"
#include "wizard/ArranqueImportacion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <stdexcept>
#include <unistd.h>

// Qt's test tables store their cells by meta type, so this lets modos_data keep ModoArranque
// values in a column and modos fetch them. The macro specialises a Qt template and has to stand at
// global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ModoArranque)

namespace {

// WriteOnly truncates, so a second call with the same path replaces the content instead of adding
// to it. QFile makes no folders: the parent folder has to exist already. The void return is needed
// by QVERIFY, which leaves the function with a plain return.
void Escribir(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// A file that cannot be opened gives an empty array, the same as an empty file. A test that must
// tell the two apart checks QFile::exists as well.
QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The saved values of the wizard, as its "Salir" writes them.
// What `f` writes to the log.
QString Registro(const std::function<void()>& f)
{
    // A new folder for each call gives an empty log to start with, so the returned text holds what
    // was written while `f` ran. If nothing was written and no file exists, the result is an empty
    // string, which sinPantalla relies on for its first row.
    QTemporaryDir d;
    const QString ruta = d.filePath(QStringLiteral("log.txt"));
    platform::setLogFile(ruta);
    f();
    // The log file is unset before it is read back and before `d` deletes its folder at the end of
    // the function; otherwise later log lines would still be aimed at a path that is gone.
    platform::setLogFile(QString());
    QFile log(ruta);
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Builds one record per pair, in list order, and writes the whole .PRM at once, so values from an
// earlier call do not survive. Call it before CargarValoresGuardados, which reads the file. The
// folder is made first because Escribir cannot create it.
void GuardarValores(const QList<std::pair<QString, QString>>& valores)
{
    QByteArray d;
    for (const auto& [k, v] : valores)
        d += forms::RegistroPrm(k, v);
    QDir().mkpath(LibSistema::CarpetaConfiguracion());
    Escribir(LibSistema::CarpetaConfiguracion() + QLatin1String(NombreFormularioImportacion) + QStringLiteral(".PRM"), d);
}

// A header line and one data row, both ended by CRLF. The pair "Numero Comprobante" and "CAE" in
// the header is what makes this a type 4 export; the accented column name is UTF-8 and must
// survive the copy byte for byte.
const QByteArray CabeceraVentas = "ID|Fecha de Creación|Numero Comprobante|Total|CAE\r\n1|05/03/2024|2201|1210|7412\r\n";
// "Cargos", "ID de Cuenta" and "Creditos" together make this a type 5 export. It has no "CAE"
// column, so it cannot be taken for sales.
const QByteArray CabeceraCaja = "ID|Fecha|Cargos|ID de Cuenta|Creditos\r\n1|05/03/2024|0|1|100\r\n";

}  // namespace

// Runs ArranqueImportacion as an unattended start would. A typical test stores the export folder
// in the configuration, writes a .PRM with saved values, places export files and calls CorrerPxSol
// or CorrerArca; it then checks the exit status, the options that reached the import, the files
// left and the log. Many tests put a fake import in correrMotor, a few use the real engine, and
// the last one starts the built program. QtTest runs initTestCase first and feeds each test from
// its _data function where there is one.
class TstArranque : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir temporal_;
    // Kept apart from temporal_ because valoresGuardadosAnteriores checks that the saved values
    // move from the temporary folder to the configuration folder, which needs two different
    // places.
    QTemporaryDir datos_;

    // Puts back the state that tests share outside the database: the logged user, which unidades
    // changes to "OTRO", the saved values and the ARCA download function.
    void prepararBase() override
    {
        gUsuarioLogeado = QStringLiteral("DEMO");
        // Both folders are cleared because CargarValoresGuardados also takes a file found in the
        // temporary one. A leftover .PRM would break tests that count on having no saved values,
        // such as exportacionSoloComparada.
        QDir(LibSistema::CarpetaTemporal()).remove(QLatin1String(NombreFormularioImportacion) + QStringLiteral(".PRM"));
        QDir(LibSistema::CarpetaConfiguracion()).remove(QLatin1String(NombreFormularioImportacion) + QStringLiteral(".PRM"));
        // arcaModo and cuentasPropiasDesatendidas install lambdas that refer to their own local
        // variables, which no longer exist once the test ends. An empty function replaces them,
        // and the "sin script" row of arcaFalla needs that state too.
        InstalarPreProcesoArca({});
    }

    // An import as the engine would get it: the options are kept, the run's end is given.
    struct Corridas {
        QList<OpcionesImportacion> opciones;
        // Text of each file as it was when its import was called. It has to be kept here because
        // Simular deletes the file straight afterwards.
        QStringList contenidos;
        // Returned for every simulated import. Simular sets only `fin`, so a test may change the
        // other fields after calling it, as corridaIncompleta does with Rechazados.
        ResultadoImportacion respuesta;
    };
    // Replaces the import step of `a`. The lambda keeps a reference to `c`, so `c` has to live as
    // long as `a` can run, and a change to c.respuesta made after this call still counts for the
    // next import.
    static void Simular(ArranqueImportacion& a, Corridas& c)
    {
        c.respuesta.fin = FinImportacion::Finalizada;
        a.correrMotor = [&c](MotorImportacion& m) {
            c.opciones << m.Opciones();
            // Read before the remove on the next line. In the ARCA tests the workbook is only a
            // path with no file behind it, so this adds an empty text and the remove does nothing.
            c.contenidos << QString::fromUtf8(Leer(m.Opciones().ruta));
            QFile::remove(m.Opciones().ruta);  // the engine deletes the copy in this mode
            return c.respuesta;
        };
    }

    // Counts the rows an ARCA run leaves in the action table: the tests expect one "M" row after a
    // good download and one "ER" row after a failed one.
    static int Acciones(const QString& accion)
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE TC = 'PSYN' AND Tipo_accion = '%1'")
                         .arg(accion))
            .toInt();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temporal_.isValid() && datos_.isValid());
        // Has to come before any test asks LibSistema for a folder, as the .PRM paths are built
        // from it.
        LibSistema::EstablecerBaseTemporal(temporal_.path());
        // On Linux, Qt's standard paths follow the XDG variables. Set here, before the first test,
        // they lead into datos_; otherwise those paths would resolve inside the home of whoever
        // runs the tests.
        qputenv("XDG_DATA_HOME", datos_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", datos_.filePath(QStringLiteral("config")).toUtf8());
    }

    // Saved values outlive the temporary folder: read from the configuration folder, and
    // taken once from the temporary folder where an earlier version left them.
    void valoresGuardadosAnteriores()
    {
        const QString nombre = QLatin1String(NombreFormularioImportacion) + QStringLiteral(".PRM");
        // The file is put only in the temporary folder. "OptAfip1" saved as "Verdadero" means
        // create mode, so soloComparar turning false proves that the old file was really read.
        Escribir(LibSistema::CarpetaTemporal() + nombre,
                 forms::RegistroPrm(QStringLiteral("OptAfip1"), QStringLiteral("Verdadero"))
                     + forms::RegistroPrm(QStringLiteral("txtruta"), QStringLiteral("/datos/ventas.txt")));
        ArranqueImportacion a;
        a.CargarValoresGuardados();
        QVERIFY(!a.soloComparar);
        QCOMPARE(a.ruta, QStringLiteral("/datos/ventas.txt"));
        QVERIFY(!QFile::exists(LibSistema::CarpetaTemporal() + nombre));
        QVERIFY(QFile::exists(LibSistema::CarpetaConfiguracion() + nombre));
        // The saved values belong to one user: neither the group nor others may have read
        // permission on the configuration folder.
        QVERIFY(!(QFileInfo(LibSistema::CarpetaConfiguracion()).permissions() & (QFile::ReadOther | QFile::ReadGroup)));
        // By now the temporary file is gone, so a second object can get create mode only from the
        // copy in the configuration folder.
        ArranqueImportacion b;
        b.CargarValoresGuardados();
        QVERIFY(!b.soloComparar);
    }

    // The name is matched whole and without regard to case: "cliprov" and "PxSol_Ventas" are
    // found, while "PXSOL" is too short and "ARCA_EMITIDOS2" one character too long, and both fall
    // back to Asistente. Only the hotel mode and the two ARCA modes count as unattended.
    void modos_data()
    {
        QTest::addColumn<QString>("parametro");
        QTest::addColumn<ModoArranque>("modo");
        QTest::addColumn<bool>("desatendido");
        QTest::newRow("articulos") << "Articulos" << ModoArranque::Articulos << false;
        QTest::newRow("cliprov") << "cliprov" << ModoArranque::CliProv << false;
        QTest::newRow("vendedores") << "VENDEDORES" << ModoArranque::Vendedores << false;
        QTest::newRow("pxsol") << "PxSol_Ventas" << ModoArranque::PxSolVentas << true;
        QTest::newRow("emitidos") << "arca_emitidos" << ModoArranque::ArcaEmitidos << true;
        QTest::newRow("recibidos") << "ARCA_Recibidos" << ModoArranque::ArcaRecibidos << true;
        QTest::newRow("pedidos") << "LasBrumas-Imp" << ModoArranque::Pedidos << false;
        QTest::newRow("vacio") << "" << ModoArranque::Asistente << false;
        QTest::newRow("desconocido") << "PXSOL" << ModoArranque::Asistente << false;
        QTest::newRow("mas largo") << "ARCA_EMITIDOS2" << ModoArranque::Asistente << false;
    }
    void modos()
    {
        QFETCH(QString, parametro);
        QFETCH(ModoArranque, modo);
        QFETCH(bool, desatendido);
        QCOMPARE(ModoDeArranque(parametro), modo);
        QCOMPARE(EsModoDesatendido(ModoDeArranque(parametro)), desatendido);
    }

    // Without a display only the connection check may end well: a master-data mode or a
    // mistyped one cannot do its work, and says so.
    void sinPantalla_data()
    {
        // An empty parameter and a mistyped one both give the mode Asistente. SalidaSinPantalla
        // therefore takes the raw text as well as the mode: "" ends well, while "ARCA_EMITIDO",
        // one letter short, ends with 1 and is quoted in the log.
        QTest::addColumn<QString>("parametro");
        QTest::addColumn<int>("salida");
        QTest::addColumn<QString>("registro");
        QTest::newRow("no mode") << "" << int(SalidaBien) << "";
        QTest::newRow("mistyped") << "ARCA_EMITIDO" << 1 << "Modo de arranque desconocido: \"ARCA_EMITIDO\"";
        QTest::newRow("master-data") << "cliprov" << 1 << "Modo CLIPROV: el formulario de importacion necesita una pantalla";
    }
    void sinPantalla()
    {
        QFETCH(QString, parametro);
        QFETCH(int, salida);
        QFETCH(QString, registro);
        int obtenida = -1;
        const QString nuevo = Registro([&] { obtenida = SalidaSinPantalla(parametro, ModoDeArranque(parametro)); });
        QCOMPARE(obtenida, salida);
        // Any text contains the empty string, so a plain contains() would pass whatever was
        // logged. An empty expected text is therefore checked as an empty log.
        QVERIFY2(registro.isEmpty() ? nuevo.isEmpty() : nuevo.contains(registro), qPrintable(nuevo));
    }

    // A hotel export folder that does not exist: status 1 and a log line.
    void carpetaHotelInexistente()
    {
        QTemporaryDir d;
        // The missing folder is named inside a fresh temporary one, so no earlier run can have
        // created it.
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), d.filePath(QStringLiteral("no_existe")));
        ArranqueImportacion a;
        Corridas c;
        Simular(a, c);
        int salida = -1;
        const QString nuevo = Registro([&] { salida = a.CorrerPxSol(); });
        QCOMPARE(salida, 1);
        // The run has to stop before the import step: the fake import was never called.
        QVERIFY(c.opciones.isEmpty());
        QVERIFY2(nuevo.contains(QStringLiteral("PXSOL_VENTAS: no existe la carpeta de exportaciones")), qPrintable(nuevo));
    }

    // A master-data mode opens what the master-data forms registered; none: status 6.
    void modosMaestros()
    {
        ArranqueImportacion a;
        QCOMPARE(a.Ejecutar(ModoArranque::Vendedores), int(SalidaIncompleta));
        int abiertos = 0;
        // Registered in lower case, yet found by the mode. The counter shows that the form was
        // opened exactly once, not just that the status was good.
        RegistrarFormularioMaestro(QStringLiteral("vendedores"), [&] { ++abiertos; });
        QCOMPARE(a.Ejecutar(ModoArranque::Vendedores), int(SalidaBien));
        QCOMPARE(abiertos, 1);
        // The registration outlives this test, but its lambda refers to the local `abiertos`. An
        // empty function takes its place, so a later lookup cannot call it.
        RegistrarFormularioMaestro(QStringLiteral("VENDEDORES"), {});
    }

    // The configured value is trimmed and given one closing slash: "  /srv/enviar " becomes
    // "/srv/enviar/", and a value that already ends in a slash gets no second one. A missing,
    // empty or blank value falls back to the default folder.
    void carpetaPxSol_data()
    {
        QTest::addColumn<QString>("valor");  // "-" no row
        QTest::addColumn<QString>("carpeta");
        QTest::newRow("sin clave") << "-" << QString();
        QTest::newRow("vacia") << "" << QString();
        QTest::newRow("blancos") << "   " << QString();
        QTest::newRow("con blancos") << "  /srv/enviar " << "/srv/enviar/";
        QTest::newRow("con barra") << "/srv/enviar/" << "/srv/enviar/";
    }
    void carpetaPxSol()
    {
        QFETCH(QString, valor);
        QFETCH(QString, carpeta);
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), QString(), QString(), false, QStringLiteral("DATOS"), true, true);
        // Plain SQL stores the value with its blanks exactly as the row gives them, so the
        // trimming under test happens on reading. With "-" no row is inserted.
        if (valor != QLatin1String("-"))
            Ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('RUTA_DESCARGAS_PXSOL', "
                                    "'DATOS', '%1')")
                         .arg(valor));
        // An empty column stands for the program's own default, the "Enviar/" folder under
        // CarpetaDatosPrograma(), which is worked out here and not in the table.
        if (carpeta.isEmpty())
            carpeta = CarpetaDatosPrograma() + QStringLiteral("Enviar/");
        QCOMPARE(ArranqueImportacion::CarpetaPxSol(), carpeta);
    }

    // Sales (4) need both "Numero Comprobante" and "CAE"; cash (5) needs all three of its columns;
    // a line with both sets counts as sales. "Comprobante" alone is not enough. Case, accents and
    // the separator do not matter, and -1 stands for no known kind.
    void tipoExportacion_data()
    {
        QTest::addColumn<QByteArray>("linea");
        QTest::addColumn<int>("tipo");
        QTest::newRow("ventas") << QByteArray("ID|Numero Comprobante|Total|CAE") << 4;
        QTest::newRow("caja") << QByteArray("ID|Cargos|ID de Cuenta|Creditos") << 5;
        QTest::newRow("ambas") << QByteArray("Numero Comprobante|CAE|Cargos|ID de Cuenta|Creditos") << 4;
        QTest::newRow("solo CAE") << QByteArray("ID|Comprobante|CAE") << -1;
        QTest::newRow("caja incompleta") << QByteArray("Cargos|Creditos") << -1;
        QTest::newRow("mayusculas") << QByteArray("NUMERO COMPROBANTE;cae") << 4;
        QTest::newRow("acentos utf-8") << QByteArray("Número Comprobante|CAE") << 4;
        // In Windows-1252 the accented letter is a single byte that is not valid UTF-8 at that
        // place, so this row fails if the line is read as UTF-8 only.
        QTest::newRow("acentos 1252") << platform::toWindows1252(QStringLiteral("Cargos\tID de Cuenta\tCréditos")) << 5;
        // The file's second line names the columns of both kinds, so an empty first line must give
        // -1; a reader that skipped to the next line would answer 4.
        QTest::newRow("vacia") << QByteArray() << -1;
    }
    void tipoExportacion()
    {
        QFETCH(QByteArray, linea);
        QFETCH(int, tipo);
        const QString ruta = temporal_.filePath(QStringLiteral("linea.txt"));
        // Only the first line counts; CRs are dropped.
        Escribir(ruta, linea + "\r\nNumero Comprobante CAE Cargos ID de Cuenta Creditos\r\n");
        const auto leido = ArranqueImportacion::TipoExportacionPxSol(ArranqueImportacion::PrimeraLinea(ruta));
        QCOMPARE(leido ? NumeroDeTipo(*leido) : -1, tipo);
    }

    // The copy: "_2" when the name is taken; the export goes only once the copy is whole.
    void copiaExportacion()
    {
        QTemporaryDir d;
        const QString original = d.filePath(QStringLiteral("ventas.txt"));
        Escribir(original, CabeceraVentas);
        Escribir(d.filePath(QStringLiteral("170326101500.csv")), "de otro");
        // "170326101500.csv" is already there, so the copy takes the suffix "_2". The file that
        // held the name has to keep its own content, which is checked below.
        const QString copia = ArranqueImportacion::CopiarExportacion(original, QStringLiteral("170326101500"));
        QCOMPARE(copia, d.filePath(QStringLiteral("170326101500_2.csv")));
        QCOMPARE(Leer(copia), CabeceraVentas);
        QVERIFY(!QFile::exists(original));
        QCOMPARE(Leer(d.filePath(QStringLiteral("170326101500.csv"))), QByteArray("de otro"));

        // A dangling link holds its name: it is never followed, the copy takes the next.
        Escribir(original, CabeceraVentas);
        // QFile::exists follows links and answers false for a dangling one, so by that test alone
        // "X.csv" would look free. Writing to it would then create "no-esta" in place of a copy.
        QVERIFY(QFile::link(d.filePath(QStringLiteral("no-esta")), d.filePath(QStringLiteral("X.csv"))));
        QCOMPARE(ArranqueImportacion::CopiarExportacion(original, QStringLiteral("X")), d.filePath(QStringLiteral("X_2.csv")));
        QVERIFY(!QFile::exists(d.filePath(QStringLiteral("no-esta"))));

        // A name the folder cannot take: nothing copied, the original kept.
        Escribir(original, CabeceraVentas);
        // Usual Linux file systems allow 255 bytes in a file name, so 300 letters make the copy
        // fail. An empty result means failure, and the export must still be there for the next
        // run.
        QVERIFY(ArranqueImportacion::CopiarExportacion(original, QString(300, u'n')).isEmpty());
        QCOMPARE(Leer(original), CabeceraVentas);
    }

    // A read-only folder: nothing copied, nothing deleted, nothing imported, status 6.
    void carpetaSoloLectura()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QTemporaryDir d;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), d.path());
        Escribir(d.filePath(QStringLiteral("ventas.txt")), CabeceraVentas);
        // Read and execute let the run list the folder and read the export, but not create the
        // copy or remove the original.
        QFile::setPermissions(d.path(), QFile::ReadOwner | QFile::ExeOwner);
        ArranqueImportacion a;
        Corridas c;
        Simular(a, c);
        const int salida = a.CorrerPxSol();
        // The rights come back before the first check, because a failed QCOMPARE leaves the test
        // at once and the temporary folder could then not be emptied.
        QFile::setPermissions(d.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(salida, int(SalidaIncompleta));
        QVERIFY(c.opciones.isEmpty());
        QCOMPARE(Leer(d.filePath(QStringLiteral("ventas.txt"))), CabeceraVentas);
    }

    // The folder run: which files are imported, with which options, and what stays.
    void carpetaHotel_data()
    {
        QTest::addColumn<QStringList>("nombres");
        QTest::addColumn<QList<QByteArray>>("contenidos");
        QTest::addColumn<QList<int>>("tipos");      // imported kinds, in order
        QTest::addColumn<QStringList>("quedan");    // files left in the folder
        // The header is that of a sales export, but the name ends in ".csv": only the .txt files
        // are taken, so nothing is imported and the file stays.
        QTest::newRow("sin txt") << QStringList{"ventas.csv"} << QList<QByteArray>{CabeceraVentas} << QList<int>{}
                                 << QStringList{"ventas.csv"};
        QTest::newRow("desconocido") << QStringList{"otro.txt"} << QList<QByteArray>{"ID|Comprobante|CAE\r\n"}
                                     << QList<int>{} << QStringList{"otro.txt"};
        // Files go in name order, not in the order they were written: "a_ventas.TXT" gives 4, then
        // "b_caja.txt" gives 5. The extension may be in capitals, and the file of no known kind
        // stays without spoiling the status.
        QTest::newRow("ventas y caja por nombre")
            << QStringList{"b_caja.txt", "a_ventas.TXT", "c_otro.txt"}
            << QList<QByteArray>{CabeceraCaja, CabeceraVentas, "nada\r\n"} << QList<int>{4, 5}
            << QStringList{"c_otro.txt"};
    }
    // With compare-only saved, the unattended run still books the hotel's cash movements; its
    // sales are compared, as saved, and the log says which part did what.
    void carpetaHotelSoloComparar()
    {
        QTemporaryDir d;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), d.path());
        Escribir(d.filePath(QStringLiteral("a_ventas.txt")), CabeceraVentas);
        Escribir(d.filePath(QStringLiteral("b_caja.txt")), CabeceraCaja);
        // The pair of option buttons is saved as two values: "OptAfip0" true and "OptAfip1" false
        // mean compare only.
        GuardarValores({{"OptAfip0", "Verdadero"}, {"OptAfip1", "Falso"}});
        ArranqueImportacion a;
        a.CargarValoresGuardados();
        QVERIFY(a.soloComparar);
        Corridas c;
        Simular(a, c);
        platform::ScopedScript guion;
        a.CorrerPxSol();
        QCOMPARE(c.opciones.size(), 2);
        QCOMPARE(c.opciones[0].tipo, TipoImportacion::PxSolVentas);
        QVERIFY(c.opciones[0].soloComparar);
        QCOMPARE(c.opciones[1].tipo, TipoImportacion::PxSolCaja);
        QVERIFY(!c.opciones[1].soloComparar);
        // The exception for cash applies to that import's options alone. If it changed the
        // object's own setting, a sales export handled later in the same run would be booked
        // against the saved choice.
        QVERIFY(a.soloComparar);
    }

    void carpetaHotel()
    {
        QFETCH(QStringList, nombres);
        QFETCH(QList<QByteArray>, contenidos);
        QFETCH(QList<int>, tipos);
        QFETCH(QStringList, quedan);
        QTemporaryDir d;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), d.path());
        // The two lists go together by index: contenidos[i] is the content of nombres[i].
        for (int i = 0; i < nombres.size(); ++i)
            Escribir(d.filePath(nombres[i]), contenidos[i]);
        // Saved: create mode, automatic creation ticked, accounts that motive 1 replaces.
        GuardarValores({{"OptAfip0", "Falso"}, {"OptAfip1", "Verdadero"}, {"chkExistencia", "1"},
                        {"txtCuentasCpra0", "999"}, {"txtCuentasCpra4", "888"}});
        // Unit codes are right-aligned in four characters, so unit 7 is three blanks and a "7".
        // The same text has to be used in the user's row and in the check on unegocioForm.
        Ejecutar(QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO (codigo, descripcion) VALUES ('   7', 'HOTEL')"));
        Ejecutar(QStringLiteral("UPDATE TA_USUARIOS SET UNegocio = '   7' WHERE NOMBRE = 'DEMO'"));
        ArranqueImportacion a;
        a.CargarValoresGuardados();
        // Confirms that the ticked box was loaded. Without this, the later check that the options
        // carry altaCuentaAuto as false would prove nothing, as the run must turn it off by
        // itself.
        QVERIFY(a.altaCuentaAuto);
        Corridas c;
        Simular(a, c);
        QCOMPARE(a.CorrerPxSol(), int(SalidaBien));
        // Checked before the loop, since a mismatch ends the test here and the indexes below stay
        // within the list.
        QCOMPARE(c.opciones.size(), tipos.size());
        for (int i = 0; i < tipos.size(); ++i) {
            const OpcionesImportacion& o = c.opciones[i];
            QCOMPARE(NumeroDeTipo(o.tipo), tipos[i]);
            QVERIFY(o.autoPxSol);
            QVERIFY(!o.altaCuentaAuto);
            QVERIFY(!o.soloComparar);
            QCOMPARE(o.unegocioForm, QStringLiteral("   7"));
            QVERIFY(o.unegocioCombo.trimmed().isEmpty());
            // The saved boxes hold 999 and 888, yet the options carry the default accounts: a box
            // value with no kind attached is not used in an unattended run.
            QCOMPARE(o.ctaCompra, QStringLiteral("411010001"));
            QCOMPARE(o.ctaIva, QStringLiteral("213010001"));
            QCOMPARE(o.ctaDescuentos, QStringLiteral("411010001"));
            // The copy's name is twelve digits. The optional "_2" is allowed because two exports
            // copied close together in one run can get the same digits.
            QVERIFY(QRegularExpression(QStringLiteral("/\\d{12}(_\\d+)?\\.csv$")).match(o.ruta).hasMatch());
            QCOMPARE(QFileInfo(o.ruta).absolutePath(), QDir(d.path()).absolutePath());
            QCOMPARE(c.contenidos[i].toUtf8(), tipos[i] == 4 ? CabeceraVentas : CabeceraCaja);
        }
        QStringList hay = QDir(d.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(hay, quedan);
    }

    // An export that goes back under its own name never goes through a link put at that
    // name while the run had it (a dangling one either): the copy stays, the log says why,
    // and the link's target is never created.
    void exportacionDevueltaSinSeguirEnlaces()
    {
        QTemporaryDir d, fuera;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), d.path());
        const QString exportacion = d.filePath(QStringLiteral("ventas.txt"));
        Escribir(exportacion, CabeceraVentas);
        // Lies in a second temporary folder and is never created, so the link made during the run
        // is dangling, and the file appearing later would prove that something was written through
        // the link.
        const QString blanco = fuera.filePath(QStringLiteral(".bash_aliases"));
        ArranqueImportacion a;
        QString copia;
        // Simular does not fit here, as it deletes the copy. By the time the import runs the
        // export has already left its own name, so the link can be made there, in the gap before
        // the copy is due back.
        a.correrMotor = [&](MotorImportacion& m) {
            copia = m.Opciones().ruta;
            QFile::link(blanco, exportacion);
            ResultadoImportacion r;
            r.fin = FinImportacion::Finalizada;
            r.Rechazados = 1;  // the copy is kept: it goes back under the export's name
            return r;
        };
        int salida = -1;
        const QString log = Registro([&] { salida = a.CorrerPxSol(); });
        QCOMPARE(salida, int(SalidaIncompleta));
        QVERIFY(!QFileInfo::exists(blanco));
        // The link itself also has to stay: the run neither replaces nor deletes it, and the
        // export's data remains in the copy under its new name.
        QVERIFY(QFileInfo(exportacion).isSymLink());
        QCOMPARE(Leer(copia), CabeceraVentas);
        QVERIFY2(log.contains(QStringLiteral("queda como %1 (ya existe un enlace simbolico con ese nombre)").arg(copia)),
                 qPrintable(log));
    }

    // A run that rejects a voucher or stops early gives 6; the others still run.
    void corridaIncompleta()
    {
        QTemporaryDir d;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), d.path());
        Escribir(d.filePath(QStringLiteral("a.txt")), CabeceraVentas);
        Escribir(d.filePath(QStringLiteral("b.txt")), CabeceraCaja);
        ArranqueImportacion a;
        Corridas c;
        Simular(a, c);
        // Set after Simular and returned for both files, so each import reports one rejected
        // voucher. The list must still have two entries: the first bad result does not end the
        // folder run.
        c.respuesta.Rechazados = 1;
        QCOMPARE(a.CorrerPxSol(), int(SalidaIncompleta));
        QCOMPARE(c.opciones.size(), 2);
    }

    // The unattended runs take, for each kind, the accounts the user saved in the wizard
    // for it, else its side's motive 1; never the boxes as last saved for another kind.
    void cuentasPropiasDesatendidas()
    {
        QTemporaryDir d;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), d.path());
        Escribir(d.filePath(QStringLiteral("a_ventas.txt")), CabeceraVentas);
        Escribir(d.filePath(QStringLiteral("b_caja.txt")), CabeceraCaja);
        // Two kinds of saved values: "txtCuentasCpra" boxes, which are the last ones on screen,
        // and "tipoN_" keys, which belong to one import kind. For sales (4) the purchase and
        // discount accounts are saved but not the tax one, so the last comes from motive 1.
        GuardarValores({{"optOpcion2", "Verdadero"}, {"txtCuentasCpra0", "511010001"}, {"txtCuentasCpra1", "113010001"},
                        {"tipo4_CTA_COMPRA", "411010002"}, {"tipo4_CTA_DESCUENTOS", "411010003"},
                        {"tipo2_CTA_IVA", "113010002"}});
        ArranqueImportacion a;
        a.CargarValoresGuardados();
        Corridas c;
        Simular(a, c);
        QCOMPARE(a.CorrerPxSol(), int(SalidaBien));
        QCOMPARE(c.opciones.size(), 2);
        QCOMPARE(c.opciones[0].tipo, TipoImportacion::PxSolVentas);
        QCOMPARE(c.opciones[0].ctaCompra, QStringLiteral("411010002"));
        QCOMPARE(c.opciones[0].ctaIva, QStringLiteral("213010001"));
        QCOMPARE(c.opciones[0].ctaDescuentos, QStringLiteral("411010003"));
        QCOMPARE(c.opciones[1].tipo, TipoImportacion::PxSolCaja);
        // No "tipo5_" key was saved, so cash takes both accounts from motive 1 and neither the
        // boxes nor the accounts just used for the sales file.
        QCOMPARE(c.opciones[1].ctaCompra, QStringLiteral("411010001"));
        QCOMPARE(c.opciones[1].ctaIva, QStringLiteral("213010001"));

        const QString libro = temporal_.filePath(QStringLiteral("ARCA_RECIBIDOS.xls"));
        InstalarPreProcesoArca([&](const QString&, qint64& codigo, const QString&, const QString&) {
            codigo = 0;
            return libro;
        });
        // The same object runs again, now for purchases. The tax account comes from
        // "tipo2_CTA_IVA", 113010002 and not the box's 113010001, and the discount account is
        // empty: nothing set for the hotel files may remain.
        QCOMPARE(a.CorrerArca(ModoArranque::ArcaRecibidos), int(SalidaBien));
        QCOMPARE(c.opciones.size(), 3);
        QCOMPARE(c.opciones[2].ctaCompra, QStringLiteral("511010001"));
        QCOMPARE(c.opciones[2].ctaIva, QStringLiteral("113010002"));
        QCOMPARE(c.opciones[2].ctaDescuentos, QString());
    }

    // Without motive 1, and nothing of the user's for the kind, the boxes are empty (the
    // saved boxes may be another kind's); the real engine refuses the run: 6.
    void sinCuentasPorOmision()
    {
        QTemporaryDir d;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), d.path());
        QFile::copy(QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/samples/pxsol_ventas_demo.txt"),
                    d.filePath(QStringLiteral("ventas.txt")));
        // Takes away the sales side's motive 1, the last source of accounts for this kind.
        // correrMotor is left as it is, so the refusal comes from the real engine.
        Ejecutar(QStringLiteral("DELETE FROM V_TA_INPUT_VENTAS"));
        GuardarValores({{"txtCuentasCpra0", "999"}});
        platform::ScopedScript s;
        s->setInteractive(false);
        ArranqueImportacion a;
        a.CargarValoresGuardados();
        QCOMPARE(a.CorrerPxSol(), int(SalidaIncompleta));
        // The saved box held 999; finding it here would mean the run had fallen back on a value
        // that may belong to another kind.
        QCOMPARE(a.cuentas.ctaCompra, QString());
    }

    // The demo export through the engine: booked, and neither export nor copy stays.
    void exportacionDemo()
    {
        QTemporaryDir d;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), d.path());
        QVERIFY(QFile::copy(QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/samples/pxsol_ventas_demo.txt"),
                            d.filePath(QStringLiteral("ventas.txt"))));
        // Create mode has to be saved, because without it the run only compares, as
        // exportacionSoloComparada shows, and no voucher would be booked.
        GuardarValores({{"OptAfip1", "Verdadero"}});
        platform::ScopedScript s;
        s->setInteractive(false);
        ArranqueImportacion a;
        a.CargarValoresGuardados();
        QCOMPARE(a.CorrerPxSol(), int(SalidaBien));
        QVERIFY(QDir(d.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt() > 0);
        // The demo booking must get through without opening any form, as no user is there to
        // answer it.
        QVERIFY(s->ofKind(QStringLiteral("form")).isEmpty());
    }

    // Without saved values the run only compares: nothing is booked, the export stays under
    // its own name for the next run, and the run says so with 6.
    void exportacionSoloComparada()
    {
        QTemporaryDir d;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), d.path());
        const QString exportacion = d.filePath(QStringLiteral("ventas.txt"));
        QVERIFY(QFile::copy(QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/samples/pxsol_ventas_demo.txt"),
                            exportacion));
        // Read before the run, because the export is renamed and put back. Comparing the bytes
        // afterwards shows that it came back unchanged.
        const QByteArray original = Leer(exportacion);
        platform::ScopedScript s;
        s->setInteractive(false);
        ArranqueImportacion a;
        a.CargarValoresGuardados();
        QVERIFY(a.soloComparar);
        QCOMPARE(a.CorrerPxSol(), int(SalidaIncompleta));
        // One file under the old name means both that the export returned and that no numbered
        // copy was left beside it.
        QCOMPARE(QDir(d.path()).entryList(QDir::Files), QStringList{QStringLiteral("ventas.txt")});
        QCOMPARE(Leer(exportacion), original);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")).toInt(), 0);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")).toInt(), 0);
    }

    // Only "ALTA", trimmed and in any case, lets the run book. A missing key compares, so an
    // installation nobody has configured writes no vouchers.
    void arcaModo_data()
    {
        QTest::addColumn<QString>("valor");  // "-" no key
        QTest::addColumn<bool>("soloComparar");
        QTest::newRow("alta con blancos") << " alta " << false;
        QTest::newRow("ALTA") << "ALTA" << false;
        QTest::newRow("comparar") << "COMPARAR" << true;
        QTest::newRow("sin clave") << "-" << true;
    }
    void arcaModo()
    {
        QFETCH(QString, valor);
        QFETCH(bool, soloComparar);
        if (valor != QLatin1String("-"))
            Ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('ARCA_MODO_ARCA_EMITIDOS', "
                                    "'DATOS', '%1')")
                         .arg(valor));
        const QString libro = temporal_.filePath(QStringLiteral("ARCA_EMITIDOS.xls"));
        QString periodo;
        // Takes the place of the download: it reports success with code 0, notes the period it was
        // asked for, and gives the workbook only when the mode's name is the expected one. Any
        // other name would get an empty path and end as a failed download.
        InstalarPreProcesoArca([&](const QString& modo, qint64& codigo, const QString& mes, const QString& anio) {
            codigo = 0;
            periodo = mes + QLatin1Char('/') + anio;
            return modo == QLatin1String("ARCA_EMITIDOS") ? libro : QString();
        });
        ArranqueImportacion a;
        Corridas c;
        Simular(a, c);
        int salida = -1;
        const QString log = Registro([&] { salida = a.CorrerArca(ModoArranque::ArcaEmitidos); });
        QCOMPARE(salida, int(SalidaBien));
        // The unattended log tells a run that only compared from one that booked nothing.
        QVERIFY2(log.contains(QStringLiteral("Importacion tipo 3 ")), qPrintable(log));
        QCOMPARE(log.contains(QStringLiteral("solo comparo (no grabo nada)")), soloComparar);
        // The period of the server's date goes to the download.
        const QDate hoy = FechaServidor().date();
        // The month has no leading zero: March 2024 is asked for as "3/2024".
        QCOMPARE(periodo, QStringLiteral("%1/%2").arg(hoy.month()).arg(hoy.year()));
        QCOMPARE(c.opciones.size(), 1);
        QCOMPARE(c.opciones[0].tipo, TipoImportacion::ArcaEmitidos);
        QCOMPARE(c.opciones[0].soloComparar, soloComparar);
        // The workbook is imported from the very path the download returned, without the renamed
        // copy that the hotel exports go through.
        QCOMPARE(c.opciones[0].ruta, libro);
        QVERIFY(!c.opciones[0].autoPxSol);
        QCOMPARE(c.opciones[0].ctaCompra, QStringLiteral("411010001"));
        QCOMPARE(Acciones(QStringLiteral("M")), 1);
        QCOMPARE(Acciones(QStringLiteral("ER")), 0);
        QCOMPARE(Valor(QStringLiteral("SELECT SYSTEMUSER FROM V_MV_CPTEACCIONES WHERE TC = 'PSYN'")).toString(),
                 QStringLiteral("Descarga ARCA OK: ") + libro);
    }

    // A failed or throwing download: one "ER" row, nothing imported, status 5.
    void arcaFalla_data()
    {
        QTest::addColumn<int>("caso");  // 0 nothing installed, 1 a code, 2 no workbook, 3 throws
        QTest::addColumn<QString>("texto");
        QTest::newRow("sin script") << 0 << "Fallo la descarga/pre-proceso de ARCA (codigo -1)";
        QTest::newRow("tiempo agotado") << 1 << "Fallo la descarga/pre-proceso de ARCA (codigo -9999)";
        // Code 0 alone is not success: without a path to a workbook the run still fails.
        QTest::newRow("sin libro") << 2 << "Fallo la descarga/pre-proceso de ARCA (codigo 0)";
        QTest::newRow("excepcion") << 3 << "Fallo la descarga/pre-proceso de ARCA: script roto";
    }
    void arcaFalla()
    {
        QFETCH(int, caso);
        QFETCH(QString, texto);
        // Case 0 installs nothing and relies on prepararBase having cleared the function; the run
        // then reports code -1.
        if (caso > 0)
            InstalarPreProcesoArca([caso](const QString&, qint64& codigo, const QString&, const QString&) -> QString {
                if (caso == 3)
                    throw std::runtime_error("script roto");
                codigo = caso == 1 ? -9999 : 0;
                // Case 1 returns a path together with its error code, so the test proves that the
                // code decides and the file named is not imported.
                return caso == 1 ? QStringLiteral("/tmp/x.xls") : QString();
            });
        platform::ScopedScript s;
        s->setInteractive(false);
        ArranqueImportacion a;
        Corridas c;
        Simular(a, c);
        QCOMPARE(a.CorrerArca(ModoArranque::ArcaRecibidos), int(SalidaFalloDescarga));
        QVERIFY(c.opciones.isEmpty());
        QCOMPARE(Acciones(QStringLiteral("ER")), 1);
        QCOMPARE(Valor(QStringLiteral("SELECT SYSTEMUSER FROM V_MV_CPTEACCIONES WHERE TC = 'PSYN'")).toString(), texto);
        QCOMPARE(Valor(QStringLiteral("SELECT IdComprobante FROM V_MV_CPTEACCIONES WHERE TC = 'PSYN'")).toString(),
                 QStringLiteral("ARCA_RECIBIDOS"));
        // The failure is told by the exit status and the table row alone; a message box would wait
        // for someone who is not there.
        QVERIFY(s->ofKind(QStringLiteral("message")).isEmpty());
    }

    // The blank item, the user's own unit, then the others by code.
    void unidades()
    {
        // The codes are right-aligned, so ordering them as text also orders them as numbers: "
        // 1" comes before "  10" because a blank sorts before a digit. The user's own unit "   2"
        // is listed ahead of both.
        Ejecutar(QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO (codigo, descripcion) VALUES ('  10', 'SUCURSAL SUR'), "
                                "('   2', 'HOTEL')"));
        Ejecutar(QStringLiteral("UPDATE TA_USUARIOS SET UNegocio = '   2' WHERE NOMBRE = 'DEMO'"));
        ArranqueImportacion a;
        const QStringList items = a.CargarUnidadesNegocio(true);
        QCOMPARE(items, (QStringList{QString(100, QLatin1Char(' ')), "   2 HOTEL", "   1 CASA CENTRAL", "  10 SUCURSAL SUR"}));
        QCOMPARE(a.UnidadNegocioUsuario, QStringLiteral("   2"));
        QCOMPARE(a.CargarUnidadesNegocio(false).size(), 2);
        // A user without a unit keeps the former value, which stays out of the list.
        gUsuarioLogeado = QStringLiteral("OTRO");
        // The same object is used again on purpose: UnidadNegocioUsuario still holds "   2" from
        // the first load, so HOTEL is missing although user "OTRO" has no unit.
        QCOMPARE(a.CargarUnidadesNegocio(true),
                 (QStringList{QString(100, QLatin1Char(' ')), "   1 CASA CENTRAL", "  10 SUCURSAL SUR"}));
        QCOMPARE(a.UnidadNegocioUsuario, QStringLiteral("   2"));
    }

    // The block wins over a saved ticked box; the other saved values come back.
    void bloqueo_data()
    {
        QTest::addColumn<QString>("bloqueo");
        QTest::addColumn<bool>("alta");
        QTest::newRow("si") << "si" << false;
        QTest::newRow("SI") << "SI" << false;
        QTest::newRow("NO") << "NO" << true;
    }
    void bloqueo()
    {
        QFETCH(QString, bloqueo);
        QFETCH(bool, alta);
        GrabaDfg(QStringLiteral("BloquearAltaCLPRImportacionCPTe"), bloqueo);
        // The box is saved as ticked in all rows, so only the blocking key can make altaCuentaAuto
        // false. No "OptAfip" value is saved, which is why the check further down expects compare
        // only.
        GuardarValores({{"optOpcion1", "Verdadero"}, {"chkExistencia", "1"}, {"txtruta", "/tmp/compras.txt"},
                        {"txtCuentasCpra1", "113"}});
        ArranqueImportacion a;
        a.CargarValoresGuardados();
        QCOMPARE(a.altaCuentaAuto, alta);
        QCOMPARE(a.tipo, TipoImportacion::ComprasPersonalizado);
        QVERIFY(a.soloComparar);
        QCOMPARE(a.ruta, QStringLiteral("/tmp/compras.txt"));
        QCOMPARE(a.cuentas.ctaIva, QStringLiteral("113"));
    }

    // The built program, unattended, with DISPLAY naming no server.
    void programa()
    {
        const QString bin = qEnvironmentVariable("KT_BUILD_DIR");
        if (bin.isEmpty() || !QFile::exists(bin + QStringLiteral("/KTImportarComprobantes")))
            QSKIP("the built program is not at hand");
        QTemporaryDir enviar;
        GrabaDfg(QStringLiteral("RUTA_DESCARGAS_PXSOL"), enviar.path());
        // No default accounts: a hotel export is refused.
        Ejecutar(QStringLiteral("DELETE FROM V_TA_INPUT_VENTAS"));
        // The path is asked for before LiberarGDB, as the child programs are given this same
        // database file by name.
        const QString base = base_->archivo();
        LiberarGDB();
        QProcess clave;
        clave.start(bin + QStringLiteral("/KTClaveUsuario"),
                    {QStringLiteral("--base"), base, QStringLiteral("--usuario"), QStringLiteral("DEMO")});
        // The password goes in through standard input and must equal the one in the connection
        // text below. Closing the channel gives the program an end of input, so it cannot wait for
        // more.
        clave.write("demo\n");
        clave.closeWriteChannel();
        QVERIFY(clave.waitForFinished(60000));
        QCOMPARE(clave.exitCode(), 0);
        const auto correr = [&](const QString& modo) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TMPDIR"), temporal_.path());
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
            // An inherited value such as "offscreen" would let the program start its screen part
            // without a server, and the case under test would not arise.
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            p.setProcessEnvironment(env);
            p.start(bin + QStringLiteral("/KTImportarComprobantes"),
                    {QStringLiteral("@Server=sqlite; @DbName=%1; @Usuario=DEMO; @Password=demo; @ParametroAdicional=%2; orbe@")
                         .arg(base, modo)});
            // A program that hangs, for example on a dialog, gives -100, which is none of the
            // expected statuses. The QProcess destructor then kills it.
            if (!p.waitForFinished(120000))
                return -100;
            return p.exitCode();
        };
        // The export folder is still empty, and having nothing to import counts as a good run. The
        // order matters: the export is copied in only before the last call, which must end with 6
        // for want of accounts.
        QCOMPARE(correr(QStringLiteral("pxsol_ventas")), 0);
        QCOMPARE(correr(QStringLiteral("ARCA_EMITIDOS")), 5);
        QVERIFY(QFile::copy(QString::fromUtf8(qgetenv("KT_SOURCE_DIR")) + QStringLiteral("/samples/pxsol_ventas_demo.txt"),
                            QDir(enviar.path()).filePath(QStringLiteral("ventas.txt"))));
        QCOMPARE(correr(QStringLiteral("PXSOL_VENTAS")), 6);
    }
};

// Creates a QCoreApplication and no graphical one, so the tests themselves need no display. The
// moc include after it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstArranque)
#include "tst_arranque.moc"

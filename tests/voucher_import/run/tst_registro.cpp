// The run register: run numbers, run counts, control rows, the list of recent runs, and
// two processes taking run numbers on one database at once.
#include "data/DB_Dll.h"
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibSistema.h"
#include "startup/Globales.h"
#include "support/BaseDePrueba.h"
#include "support/ProcesosDePrueba.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// dosProcesos starts two workers, so it expects 2 * 50 = 100 runs in the register, numbered 1 to
// 100.
constexpr int kRunsPorProceso = 50;
// When this variable is set, main takes the process for a worker; its value is the path of the
// database the workers share.
const char* const kVariableHijo = "KT_HIJO_TRANSMISIONES";

// Marks the control rows a worker writes, apart from any the reconciliation adds.
const char* const kCuentaHijo = "HIJO";

// Writes one control row for every line it is given.
class LectorDeControl : public LectorComprobantes {
public:
    explicit LectorDeControl(MotorImportacion& m) : m_(m) {}
    // The run's number is taken from the engine's state at the moment of each line, so a row lands
    // under whatever run the engine believes it is in. Nada gives the engine nothing to book,
    // which leaves the control row as the trace of the line.
    LecturaComprobante leer(const QString& linea, FuenteLineas&, const ContextoLectura&) override
    {
        // The total "1" is a number other than zero, as GrabaControl needs to write an ordinary
        // row. The account is the marker dosProcesos filters on when it counts two rows for each
        // run.
        m_.GrabaControl(QString::fromLatin1(kCuentaHijo), QStringLiteral("  FC"), QStringLiteral("0001"), linea.trimmed(),
                        QStringLiteral("A"), QStringLiteral("01/01/2030"), QStringLiteral("1"), m_.Estado().NroTransmision,
                        QStringLiteral("hijo"));
        return LecturaComprobante::Nada();
    }

private:
    // A reference and not a shared pointer: the engine is handed the reader, so the reader must
    // not own the engine in turn. The engine has to outlive any call to leer.
    MotorImportacion& m_;
};

// The worker: kRunsPorProceso whole runs of a two-line file, each writing two control rows.
int Hijo(const QString& archivo, const QString& carpeta)
{
    // A worker has nobody in front of it, so the headless interaction goes in before the database
    // is opened or any run can ask something.
    platform::setUserInteraction(std::make_shared<platform::HeadlessInteraction>());
    LibSistema::EstablecerBaseTemporal(carpeta);
    // The return value becomes the exit code of the process. Failed runs number 50 at most, so 100
    // and 101 cannot be mistaken for a count of them.
    if (!AbrirBaseCompartida(archivo))
        return 100;
    // Both workers receive the same folder; the process id in the name keeps one from writing over
    // the other's data file.
    const QString datos = QDir(carpeta).filePath(QStringLiteral("lineas-%1.dat").arg(QCoreApplication::applicationPid()));
    {
        // The block ends the life of the QFile, which flushes and closes it before the first run
        // reads the path.
        QFile f(datos);
        if (!f.open(QIODevice::WriteOnly))
            return 101;
        // Two lines give two control rows and a line count of 2 for each run. dosProcesos checks
        // both figures, so a change here has to be followed there.
        f.write("00000001\r\n00000002\r\n");
    }
    int fallas = 0;
    // Each turn builds a new engine and so takes a new run number, which makes the two workers
    // compete for a number 50 times and not just at the start.
    for (int i = 0; i < kRunsPorProceso; ++i) {
        OpcionesImportacion o;
        o.tipo = TipoImportacion::VentasPersonalizado;
        o.ruta = datos;
        o.ctaCompra = QStringLiteral("411010001");
        o.ctaIva = QStringLiteral("213010001");
        MotorImportacion m(o);
        // The reader for the kind has to be registered before ControlImportacion starts, or the
        // lines would not reach LectorDeControl.
        m.RegistrarLector(TipoImportacion::VentasPersonalizado, std::make_shared<LectorDeControl>(m));
        // A run that ends in any other way is counted and the loop goes on, so the exit code tells
        // how many of the 50 failed.
        if (m.ControlImportacion().fin != FinImportacion::Finalizada)
            ++fallas;
    }
    LiberarGDB();
    return fallas;
}

}  // namespace

// The base class supplies the demo database through base_ and the Ejecutar and Valor helpers. The
// tests count on a register with no runs at their start: the empty case of numero and filaDelRun
// both expect number 1. Most work on gDB() directly; numeroEnSqlServer and enlacePerdidoAlNumerar
// first put a double in its place, and dosProcesos leaves the demo file for a copy that the
// workers can open too.
class TstRegistro : public PruebaSobreBaseDemo {
    Q_OBJECT

protected:
    // Gives the first value of the query as a number, so it serves for a single column or a MAX as
    // well as for a count. A NULL comes back as 0, which is why the tests that care about NULL ask
    // for it in the SQL.
    static qint64 Filas(const QString& sql) { return Valor(sql).toLongLong(); }

private slots:
    // The next number is one more than the higher of the last 'R' run and the last number found in
    // the entries. With 41 and 57 it is 58; with 41 and 30 it is 42. An 'N' row of 90 changes
    // nothing by itself, but 90 in the entries does, and gives 91. A zero in a column means that
    // no such row is inserted.
    void numero_data()
    {
        QTest::addColumn<int>("ultimoR");
        QTest::addColumn<int>("ultimoN");
        QTest::addColumn<int>("ultimoAsiento");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("vacio") << 0 << 0 << 0 << "1";
        QTest::newRow("asientos mayores") << 41 << 0 << 57 << "58";
        QTest::newRow("runs mayores") << 41 << 0 << 30 << "42";
        QTest::newRow("pedidos no cuentan") << 41 << 90 << 30 << "42";
        QTest::newRow("pedidos en asientos") << 41 << 90 << 90 << "91";
    }
    void numero()
    {
        QFETCH(int, ultimoR);
        QFETCH(int, ultimoN);
        QFETCH(int, ultimoAsiento);
        QFETCH(QString, esperado);
        // Leaves gaps in the register: for 41 it inserts 1, 11, 21 and 31, and the line below adds
        // 41. With five rows and an expected 42, a number taken from the count of rows would be
        // caught.
        for (int i = 1; i < ultimoR; i += 10)
            Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('R', %1)").arg(i));
        if (ultimoR)
            Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('R', %1)").arg(ultimoR));
        if (ultimoN)
            Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('N', %1)").arg(ultimoN));
        if (ultimoAsiento)
            Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (MES_OPERATIVO, PERIODO, [NUMERO ASIENTO], Transmision) "
                                    "VALUES (1, 2024, 1, %1)")
                         .arg(ultimoAsiento));
        MotorImportacion m;
        QCOMPARE(m.ObtenerNroTransmision(true, QStringLiteral("R")), esperado);
        // The number is taken inside a transaction, which must be closed by the time the call
        // returns; one left open would hold up the other processes that want a number.
        QCOMPARE(gDB().gCnn->nivelTransaccion(), 0);
        // The row is in the register as soon as the number is handed out, and only once. That row
        // is what makes the next call see the number as taken.
        QCOMPARE(Filas(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE Tipo = 'R' AND Transmision = %1")
                           .arg(esperado)),
                 1);
        // The next call takes the next number.
        QCOMPARE(m.ObtenerNroTransmision(true, QStringLiteral("R")), QString::number(esperado.toInt() + 1));
    }

    // On SQL Server both reads hold their range until the run's row is in.
    void numeroEnSqlServer()
    {
        Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('R', 41)"));
        // The double stands in for the connection of gDB() and keeps the statements it is sent,
        // while the data still comes from the demo file. The SQL written for SQL Server can be
        // read this way without a server.
        ConexionDoble& d = PonerConexionDoble(gDB());
        d.abrirComoSqlServer(base_->archivo());
        QCOMPARE(gDB().gCnn->dialecto(), Dialecto::SqlServer);
        // Emptied after opening, so that the counts below cover only what ObtenerNroTransmision
        // sends.
        d.enviadas.clear();
        MotorImportacion m;
        QCOMPARE(m.ObtenerNroTransmision(true, QStringLiteral("R")), QStringLiteral("42"));
        QCOMPARE(gDB().gCnn->nivelTransaccion(), 0);
        // Two maxima are read, matching the two sources that numero tries: the register and the
        // entries.
        const QStringList lecturas = d.enviadas.filter(QStringLiteral("max("), Qt::CaseInsensitive);
        QCOMPARE(lecturas.size(), 2);
        // UPDLOCK makes a second session wait at the same read, and HOLDLOCK keeps the range
        // locked until the transaction ends. Without both, two sessions could read 41 and each
        // take 42.
        for (const QString& l : lecturas)
            QVERIFY2(l.contains(QLatin1String("WITH (UPDLOCK, HOLDLOCK)")), qPrintable(l));
        QCOMPARE(d.enviadas.filter(QStringLiteral("INSERT INTO MV_TRANSMISIONES"), Qt::CaseInsensitive).size(), 1);
    }

    void filaDelRun()
    {
        // The logged-in user is a global that the register row copies into Responsable_Recepcion.
        gUsuarioLogeado = QStringLiteral("DEMO");
        MotorImportacion m;
        m.Opciones().tipo = TipoImportacion::PxSolVentas;
        // Trimmed, the path has 7 + 121 = 128 characters, more than the 100 that are kept. The
        // blanks at the front show that the trim comes before the cut: done the other way round,
        // they would use up two of the 100 places.
        const QString ruta = QStringLiteral("  /datos/") + QString(121, QLatin1Char('x')) + QStringLiteral("  ");
        m.Opciones().ruta = ruta;
        const QDate hoy = FechaServidor().date();
        QCOMPARE(m.ObtenerNroTransmision(false, QStringLiteral("R")), QStringLiteral("1"));
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM MV_TRANSMISIONES"), rs);
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.texto("Tipo"), QStringLiteral("R"));
        QCOMPARE(rs.value("Fecha").toDate(), hoy);
        // Only the form is checked, since the minute in which the row was written is not known to
        // the test.
        QVERIFY(QTime::fromString(rs.texto("Hora"), QStringLiteral("HH:mm")).isValid());
        QCOMPARE(rs.texto("Responsable_Recepcion"), QStringLiteral("DEMO"));
        QCOMPARE(rs.texto("Ubicacion_Archivo"), ruta.trimmed().left(100));
        QCOMPARE(rs.value("ANULADO").toInt(), 0);
        // The kind's caption, whatever the mode: the mode is told by what the run leaves.
        QCOMPARE(rs.texto("observaciones"), QStringLiteral("Ventas PXSol - Sistema de Reservas Hoteleras"));
        // The counts stay NULL until ActualizaTransmision fills them in. CargarControl relies on
        // it: a run with NULL counts is listed as one that did not reach its end, so a 0 here
        // would change its meaning.
        QVERIFY(rs.isNull("registros_recibidos"));
        QVERIFY(rs.isNull("registros_enviados"));
        rs.Close();
        // One that books too.
        m.Opciones().soloComparar = false;
        m.Opciones().tipo = TipoImportacion::ArcaEmitidos;
        // The same engine asked again takes a new number and writes a new row with the options it
        // has now.
        QCOMPARE(m.ObtenerNroTransmision(false, QStringLiteral("R")), QStringLiteral("2"));
        QCOMPARE(Valor(QStringLiteral("SELECT observaciones FROM MV_TRANSMISIONES WHERE Transmision = 2")).toString(),
                 QStringLiteral("Ventas ARCA Mis Comprobantes Emitidos"));
    }

    // A link lost inside the number's transaction, at each of its statements: whether the
    // call fails or returns its number, the connection takes the next statement (the lost
    // transaction does not hold it).
    void enlacePerdidoAlNumerar_data()
    {
        // The number of statements that still succeed before the link drops, so 0 breaks the first
        // one and 3 the fourth.
        QTest::addColumn<int>("correctas");
        for (int i : {0, 1, 2, 3})
            QTest::newRow(qPrintable(QStringLiteral("%1 statements run first").arg(i))) << i;
    }
    void enlacePerdidoAlNumerar()
    {
        QFETCH(int, correctas);
        ConexionDoble& d = PonerConexionDoble(gDB());
        platform::ScopedScript script;
        // Exactly one statement fails, after the given number of good ones; those that follow go
        // through again, as after a link that comes back.
        d.correctasAntes = correctas;
        d.fallarProximas = 1;
        MotorImportacion m;
        // Both outcomes are accepted here. What the test holds to is the state of the connection
        // afterwards: no transaction marked as lost, and none open.
        try {
            m.ObtenerNroTransmision(true, QStringLiteral("R"));
        } catch (const KtError&) {
        }
        QVERIFY(!gDB().gCnn->transaccionPerdida());
        QCOMPARE(gDB().gCnn->nivelTransaccion(), 0);
        // Errors from the broken statement may still be listed. They are cleared so that the count
        // below speaks only of the insert that follows.
        gDB().gCnn->Errors.Clear();
        gDB().EjecutaConsultaSQL(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('R', 900)"));
        QCOMPARE(gDB().gCnn->Errors.Count(), 0);
    }

    // The counts go to the voucher-import run of that number, never to an orders run.
    void actualizaSoloElRun()
    {
        // Run 42 exists under both types and run 41 is its neighbour, so an update that forgot
        // either the type or the number would fill more than one row.
        Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('R', 42), ('N', 42), ('R', 41)"));
        MotorImportacion m;
        // The second argument goes to registros_recibidos and the third to registros_enviados.
        // CargarControl shows the first as Altas and the second as Lineas, so here 8 vouchers were
        // booked out of 40 lines.
        m.ActualizaTransmision(42, 8, 40);
        QCOMPARE(Filas("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Tipo = 'R' AND Transmision = 42"), 8);
        QCOMPARE(Filas("SELECT registros_enviados FROM MV_TRANSMISIONES WHERE Tipo = 'R' AND Transmision = 42"), 40);
        // The other two rows, 'N' 42 and 'R' 41, must still be without counts.
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE registros_recibidos IS NULL"), 2);
    }

    // The message follows from the total: zero gives the one about a zero amount, anything else
    // says that the voucher is in the file and not in the system. In unattended mode a detail that
    // is not blank takes the place of the message. NOMBRE keeps the detail as given in each case.
    void grabaControl_data()
    {
        QTest::addColumn<bool>("desatendido");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("detalle");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<double>("importe");
        QTest::newRow("cero") << false << "0" << "ACME" << "IMPORTE EN CERO 0 / EL SISTEMA NO LO REGISTRA" << 0.0;
        QTest::newRow("coma decimal") << false << "150,5" << "ACME" << "EXISTE EN ARCHIVO NO EN SISTEMA" << 150.5;
        QTest::newRow("punto decimal") << false << "-150.5" << "" << "EXISTE EN ARCHIVO NO EN SISTEMA" << -150.5;
        // The same total of 150,5 as in the attended case above, but the detail becomes the
        // message.
        QTest::newRow("desatendido con detalle") << true << "150,5" << "EXISTE EN SISTEMA" << "EXISTE EN SISTEMA" << 150.5;
        // A detail made of blanks counts as none for the message, so the total decides it again,
        // yet the three blanks are still stored in NOMBRE.
        QTest::newRow("desatendido sin detalle") << true << "0" << "   " << "IMPORTE EN CERO 0 / EL SISTEMA NO LO REGISTRA"
                                                 << 0.0;
        // The apostrophe has to arrive in the table as it is, neither ending the SQL text early
        // nor being stored doubled.
        QTest::newRow("detalle con apostrofo") << false << "1" << "O'Brien S.A." << "EXISTE EN ARCHIVO NO EN SISTEMA"
                                               << 1.0;
    }
    void grabaControl()
    {
        QFETCH(bool, desatendido);
        QFETCH(QString, total);
        QFETCH(QString, detalle);
        QFETCH(QString, mensaje);
        QFETCH(double, importe);
        MotorImportacion m;
        m.Opciones().autoPxSol = desatendido;
        m.GrabaControl(QStringLiteral("112010002"), QStringLiteral("  FC"), QStringLiteral("0001"),
                       QStringLiteral("00000042"), QStringLiteral("A"), QStringLiteral("05/03/2024"), total,
                       QStringLiteral("7"), detalle);
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM AUX_MV_CTROL_CPTE"), rs);
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(rs.texto("MENSAJE"), mensaje);
        QCOMPARE(rs.texto("NOMBRE"), detalle);
        QCOMPARE(rs.numero("IMPORTE"), importe);
        QCOMPARE(rs.value("TRANSMISION").toInt(), 7);
        // The day comes first: 05/03/2024 is the 5th of March, not the 3rd of May.
        QCOMPARE(rs.value("FECHA").toDate(), QDate(2024, 3, 5));
        QCOMPARE(rs.texto("CUENTA"), QStringLiteral("112010002"));
        QCOMPARE(rs.texto("NUMERO"), QStringLiteral("00000042"));
    }

    // The control row's date from the forms the readers give it.
    void fechaDelControl_data()
    {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QDate>("esperada");
        QTest::newRow("dd/MM/yyyy") << "05/03/2024" << QDate(2024, 3, 5);
        QTest::newRow("blanks and a time after") << " 05/03/2024 10:20:30" << QDate(2024, 3, 5);
        QTest::newRow("one-digit day and month") << "5/3/2024" << QDate(2024, 3, 5);
        QTest::newRow("stored form") << "2024-03-05" << QDate(2024, 3, 5);
        QTest::newRow("dashes") << "05-03-2024" << QDate(2024, 3, 5);
        QTest::newRow("two-digit year") << "5/3/24" << QDate(2024, 3, 5);
        QTest::newRow("leap day") << "29/02/2024" << QDate(2024, 2, 29);
        // An empty date is no error: the row is written all the same, with no date in it. An empty
        // total, in contrast, is refused.
        QTest::newRow("empty") << "" << QDate();
    }
    void fechaDelControl()
    {
        QFETCH(QString, fecha);
        QFETCH(QDate, esperada);
        MotorImportacion m;
        m.GrabaControl(QStringLiteral("112010002"), QStringLiteral("  FC"), QStringLiteral("0001"),
                       QStringLiteral("00000042"), QStringLiteral("A"), fecha, QStringLiteral("1"), QStringLiteral("7"),
                       QString());
        QCOMPARE(Filas("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE"), 1);
        // A NULL in the column reads back as an invalid QDate, which equals the QDate() expected
        // for the empty case.
        QCOMPARE(Valor(QStringLiteral("SELECT FECHA FROM AUX_MV_CTROL_CPTE")).toDate(), esperada);
    }

    // A total that holds no number is the run's error; nothing is written.
    void grabaControlSinNumero_data()
    {
        QTest::addColumn<QString>("total");
        QTest::newRow("texto") << "abc";
        QTest::newRow("vacio") << "";
        // Begins with a digit, so a conversion that stopped at the first strange character would
        // take it for 1. The total has to be a number as a whole.
        QTest::newRow("inyeccion") << "1); DELETE FROM MA_CUENTAS; --";
    }
    void grabaControlSinNumero()
    {
        QFETCH(QString, total);
        MotorImportacion m;
        QVERIFY_THROWS_EXCEPTION(KtError, m.GrabaControl(QStringLiteral("1"), QStringLiteral("  FC"), QStringLiteral("0001"),
                                                         QStringLiteral("1"), QStringLiteral("A"),
                                                         QStringLiteral("05/03/2024"), total, QStringLiteral("7"),
                                                         QString()));
        QCOMPARE(Filas("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE"), 0);
        // The accounts table must still have its rows, which shows that the text of the total was
        // not run as SQL.
        QVERIFY(Filas("SELECT COUNT(*) FROM MA_CUENTAS") > 0);
    }

    // The last 100 voucher-import runs, newest first, each beginning with its number in eight characters.
    void cargarControl()
    {
        // All 105 rows go in with a single INSERT; the first has no comma before it. The run
        // number fills both places marked %2, the number column and the file name.
        QString valores;
        for (int i = 1; i <= 105; ++i)
            valores += QStringLiteral("%1('R', %2, '2024-03-05 00:00:00', 'Archivo de Ventas personalizado', "
                                      "'/datos/v%2.txt', 'DEMO')")
                           .arg(i == 1 ? "" : ",")
                           .arg(i);
        Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha, observaciones, Ubicacion_Archivo, "
                                "Responsable_Recepcion) VALUES ")
                 + valores);
        // The 'N' run has the highest number and must not appear. Run 106 has only its type and
        // number, to show how a line looks with its columns empty.
        Ejecutar(QStringLiteral("INSERT INTO MV_TRANSMISIONES (Tipo, Transmision) VALUES ('N', 500), ('R', 106)"));
        // Each run's counts and whether it booked or only compared.
        Ejecutar(QStringLiteral("UPDATE MV_TRANSMISIONES SET registros_recibidos = 3, registros_enviados = 10 WHERE "
                                "Transmision = 104"));
        // As an earlier version marked them: compared, stopped, taken back.
        Ejecutar(QStringLiteral("UPDATE MV_TRANSMISIONES SET observaciones = 'COMPARAR: Ventas ARCA Mis Comprobantes "
                                "Emitidos', registros_recibidos = 0, registros_enviados = 7 WHERE Transmision = 103"));
        // The two marks are stacked, stopped and compared, and the caption behind them is cut
        // short. The listing takes off both marks and shows the caption as cut, since the lost
        // letters are not in the row.
        Ejecutar(QStringLiteral("UPDATE MV_TRANSMISIONES SET observaciones = 'DETENIDA: COMPARAR: Archivo de Ventas "
                                "personali', registros_recibidos = 0, registros_enviados = 4 WHERE Transmision = 102"));
        Ejecutar(QStringLiteral("UPDATE MV_TRANSMISIONES SET observaciones = 'BORRADA: Archivo de Ventas personalizado', "
                                "registros_recibidos = 0, registros_enviados = 3 WHERE Transmision = 101"));
        // As the register holds them now: compared (vouchers only listed), cut short after
        // booking one, taken back.
        const auto control = [](int run, const char* mensaje) {
            // The listing tells what a run did from the MENSAJE of its control rows, so the texts
            // used below must match those the engine writes.
            Ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, TRANSMISION, MENSAJE) VALUES ('FC', %1, '%2')")
                         .arg(run)
                         .arg(QLatin1String(mensaje)));
        };
        // Run 100 reads 5 lines and books none. Of its three control rows two say that the voucher
        // is not in the system, hence "2 no registrados"; the third, found in both places, is not
        // counted.
        Ejecutar(QStringLiteral("UPDATE MV_TRANSMISIONES SET registros_recibidos = 0, registros_enviados = 5 WHERE "
                                "Transmision = 100"));
        control(100, "EXISTE EN ARCHIVO NO EN SISTEMA");
        control(100, "EXISTE EN ARCHIVO NO EN SISTEMA");
        control(100, "CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA");
        // Run 99 keeps its NULL counts, so the one voucher it booked can only be known from this
        // control row.
        control(99, "CORRECTO - SE DIO DE ALTA EN EL SISTEMA");
        control(99, "EXISTE EN ARCHIVO NO EN SISTEMA");
        Ejecutar(QStringLiteral("UPDATE MV_TRANSMISIONES SET registros_recibidos = 0, registros_enviados = 2 WHERE "
                                "Transmision = 98"));
        control(98, "ELIMINADO DEL SISTEMA POR EL USUARIO");
        control(98, "ELIMINADO DEL SISTEMA POR EL USUARIO");
        MotorImportacion m;
        const QStringList items = m.CargarControl();
        QCOMPARE(items.size(), 100);
        // Empty columns add nothing; a run without counts did not reach its end.
        const QString sinFin = QStringLiteral("sin cantidades: no llego a su fin");
        // A line is the number padded to 8, a blank, the date, a blank, the caption and then " /
        // ". With date and caption empty, 106 is followed by 5 + 1 + 1 + 1 = 8 blanks before the
        // first slash.
        QCOMPARE(items[0], QStringLiteral("106") + QString(8, u' ') + QStringLiteral("/ ") + sinFin + QStringLiteral(" /  / "));
        QCOMPARE(items[1], QStringLiteral("105") + QString(6, u' ') + QStringLiteral("05/03/2024 Archivo de Ventas personalizado / ")
                               + sinFin + QStringLiteral(" / /datos/v105.txt / DEMO"));
        QCOMPARE(items[2], QStringLiteral("104") + QString(6, u' ')
                               + QStringLiteral("05/03/2024 Archivo de Ventas personalizado / Lineas: 10, Altas: 3 / "
                                                "/datos/v104.txt / DEMO"));
        // An earlier version's marks are read, and not shown as the caption.
        QCOMPARE(items[3], QStringLiteral("103") + QString(6, u' ')
                               + QStringLiteral("05/03/2024 Ventas ARCA Mis Comprobantes Emitidos / Lineas: 7, "
                                                "solo comparo (no grabo nada) / /datos/v103.txt / DEMO"));
        QVERIFY2(items[4].contains(QStringLiteral(" Archivo de Ventas personali / detenida, Lineas leidas: 4, solo comparo "
                                                  "(no grabo nada) / ")),
                 qPrintable(items[4]));
        QVERIFY2(items[5].contains(QStringLiteral(" Archivo de Ventas personalizado / Lineas: 3, Altas: 0, altas eliminadas "
                                                  "con Borrar Altas / ")),
                 qPrintable(items[5]));
        QVERIFY2(items[6].contains(QStringLiteral(" / Lineas: 5, solo comparo (no grabo nada), 2 no registrados / ")),
                 qPrintable(items[6]));
        QVERIFY2(items[7].contains(QStringLiteral(" / ") + sinFin + QStringLiteral(", Altas hasta entonces: 1 / ")),
                 qPrintable(items[7]));
        QVERIFY2(items[8].contains(QStringLiteral(" / Lineas: 2, Altas: 0, 2 eliminadas con Borrar Altas / ")),
                 qPrintable(items[8]));
        // Counting down from 106 with no gap shows the order and also that run 500 of type 'N' was
        // left out. The last one, items[99], is run 7; runs 1 to 6 fall off the list.
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items[i].left(8).trimmed().toInt(), 106 - i);
        QCOMPARE(items[99].left(9), QStringLiteral("7") + QString(8, u' '));
        QCOMPARE(items.filter(QStringLiteral("58") + QString(7, u' ') + QStringLiteral("05/03/2024")).size(), 1);
    }

    // Two processes start 50 runs each on one database at once: every run gets its own
    // number, and no run deletes another's control rows.
    void dosProcesos()
    {
        QString archivo;
        {
            archivo = dir_.filePath(QStringLiteral("compartida.db"));
            // The connection is let go before its file is copied. QFile::copy does not overwrite,
            // so a file of that name has to be removed first.
            LiberarGDB();
            QFile::remove(archivo);
            QVERIFY(QFile::copy(base_->archivo(), archivo));
        }
        // main reads both variables in the worker. The two workers get the same values, the same
        // database and the same folder.
        const QMap<QString, QString> hijo{{QLatin1String(kVariableHijo), archivo},
                                          {QStringLiteral("KT_HIJO_CARPETA"), dir_.path()}};
        // The workers' headless log is not wanted here.
        for (const ResultadoHijo& h : CorrerHijos({hijo, hijo}, 240000, SalidaHijo::Descartar))
            QVERIFY2(h.bien(), qPrintable(h.descripcion()));

        // From here on gDB() is the file the workers wrote, so the queries below see their rows
        // and not the demo database.
        QVERIFY(AbrirBaseCompartida(archivo));
        DB_Dll& db = gDB();
        const int total = 2 * kRunsPorProceso;
        // These three checks work together: 100 rows, 100 different numbers and a highest of 100
        // leave only the numbers 1 to 100, with no repeat and no gap.
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE Tipo = 'R'"), total);
        QCOMPARE(Filas("SELECT COUNT(DISTINCT Transmision) FROM MV_TRANSMISIONES WHERE Tipo = 'R'"), total);
        QCOMPARE(Filas("SELECT MAX(Transmision) FROM MV_TRANSMISIONES WHERE Tipo = 'R'"), total);
        // Each run keeps both of its rows.
        Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT TRANSMISION, COUNT(*) AS N FROM AUX_MV_CTROL_CPTE WHERE CUENTA = 'HIJO' "
                                         "GROUP BY TRANSMISION ORDER BY TRANSMISION"),
                          rs);
        int esperado = 1;
        // Walks the groups next to a counter from 1, so a run whose rows were deleted shows up at
        // its place as a number that does not match.
        for (; !rs.Eof(); rs.MoveNext(), ++esperado) {
            QCOMPARE(rs.value("TRANSMISION").toInt(), esperado);
            QCOMPARE(rs.value("N").toInt(), 2);
        }
        // The counter ends one past the last group. This catches rows missing at the end, and also
        // an empty result, which the loop would pass without checking anything.
        QCOMPARE(esperado - 1, total);
        QCOMPARE(Filas("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE Tipo = 'R' AND registros_enviados = 2"), total);
        LiberarGDB();
    }

private:
    // Holds the shared database and the workers' data files, and is deleted together with the test
    // object.
    QTemporaryDir dir_;
};

// One program plays both parts. The variable is looked at before QTest gets control, so a worker
// does its runs and leaves with its count of failures, without running any test or starting
// workers of its own.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString archivo = qEnvironmentVariable(kVariableHijo);
    if (!archivo.isEmpty())
        return Hijo(archivo, qEnvironmentVariable("KT_HIJO_CARPETA"));
    TstRegistro t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_registro.moc"

// The data-access object on an Oracle connection: when it rewrites statements, and how
// its batch runner drives the connection (transactions, statements, row counts, errors).
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "support/BaseDePrueba.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(ErrorADO)

namespace {

// Poses as an Oracle connection: DB_Dll sees the Oracle dialect and the statements it
// sends are recorded, never run. The transaction calls act on a real embedded database in
// which every statement sent leaves a row, so a commit keeps those rows and a rollback
// drops them.
class ConexionOracleDoble : public Conexion {
public:
    explicit ConexionOracleDoble(QString archivo) : archivo_(std::move(archivo)) {}

    QStringList enviadas;         // "<transaction level>| <statement>", in order
    QList<qint32> filas;          // rows each statement reports, in order; 1 once used up
    QList<ErrorADO> avisos;       // entries each statement leaves without raising an error
    QString fallaSiContiene;      // a statement holding this text fails

    // Statements whose rows the embedded database keeps.
    QStringList guardadas() const
    {
        QStringList out;
        QSqlQuery q(baseQt());
        q.exec(QStringLiteral("SELECT sentencia FROM enviadas ORDER BY rowid"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

protected:
    void abrirFisico(const ParametrosConexion& p) override
    {
        ParametrosConexion local = p;
        local.dialecto = Dialecto::Sqlite;
        local.baseDatos = archivo_;
        Conexion::abrirFisico(local);
        QSqlQuery(baseQt()).exec(QStringLiteral("CREATE TABLE IF NOT EXISTS enviadas (sentencia TEXT)"));
    }

    Filas ejecutarUna(const QString& sql, const QVariantList&) override
    {
        enviadas << QString::number(nivelTransaccion()) + QStringLiteral("| ") + sql;
        if (!fallaSiContiene.isEmpty() && sql.contains(fallaSiContiene))
            fallar({ErrAdo::Command, QStringLiteral("ORA-00942: table or view does not exist"),
                    QStringLiteral("42S02"), 942, QStringLiteral("Doble")},
                   QStringLiteral("Execute"));
        Conexion::ejecutarUna(QStringLiteral("INSERT INTO enviadas (sentencia) VALUES (?)"), {sql});
        for (const ErrorADO& a : avisos)
            Errors.Add(a);
        Filas f;
        f.afectadas = filas.isEmpty() ? 1 : filas.takeFirst();
        if (sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
            f.tieneFilas = true;
            f.nombres = {QStringLiteral("X")};
        }
        return f;
    }

private:
    QString archivo_;
};

}  // namespace

class TstDbOracle : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int abiertas_ = 0;

    // Opens `db` on an Oracle server (a "#" in the server name) through the double.
    ConexionOracleDoble& ponerOracle(DB_Dll& db)
    {
        const QString archivo = dir_.filePath(QStringLiteral("oracle%1.db").arg(++abiertas_));
        QFile f(archivo);
        f.open(QIODevice::WriteOnly);
        f.close();
        auto d = std::make_shared<ConexionOracleDoble>(archivo);
        db.gServidor = QStringLiteral("#ORA");
        db.gDBName = QStringLiteral("PRUEBA");
        db.gUsuario = QStringLiteral("kt");
        db.gCnn = d;
        db.OpenServerADODB(false, 3, QString(), false, false);
        return *d;
    }

private slots:
    void init()
    {
        LiberarGDB();
        LiberarGDB2();
    }
    void cleanup()
    {
        LiberarGDB();
        LiberarGDB2();
    }

    void theDoublePosesAsOracle()
    {
        ConexionOracleDoble& d = ponerOracle(gDB());
        QVERIFY(gDB().gOpenFlag);
        QVERIFY(d.isOpen());
        QVERIFY(d.esOracle());
    }

    // ORACLE_Dicc follows the object's own connection; AdaptaSqlOracle follows gDB's.
    void rewritesOnlyOnAnOracleConnection_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("dicc");
        QTest::addColumn<QString>("adapta");
        QTest::newRow("len") << "len" << "LENGTH" << "LENGTH";
        QTest::newRow("program-start record")
            << "Select TOP 1 * from Control_Acceso with(nolock)"
            << "Select * from Control_Acceso WHERE ROWNUM <= 1 "
            << "Select  *  from Control_Acceso  WHERE ROWNUM <=  1 ";
        QTest::newRow("names and a date-time")
            << "SELECT [Nro Cuenta] FROM MA_CUENTAS WHERE Alta >= '31/01/24 10:30' AND Obs = ''"
            << "SELECT \"Nro Cuenta\" FROM MA_CUENTAS WHERE Alta >= "
               "TO_DATE('31/01/2024 10:30:00','DD/MM/YYYY HH24:MI:SS') AND Obs IS NULL"
            << "SELECT [Nro Cuenta] FROM MA_CUENTAS WHERE Alta >= '31/01/24 10:30' AND Obs = ''";
    }
    void rewritesOnlyOnAnOracleConnection()
    {
        QFETCH(QString, sql);
        QFETCH(QString, dicc);
        QFETCH(QString, adapta);

        // a SQL Server connection (never opened here)
        QVERIFY(!gDB().gCnn->esOracle());
        QCOMPARE(gDB().ORACLE_Dicc(sql), sql);
        QCOMPARE(AdaptaSqlOracle(sql), sql);

        {
            // the embedded engine; an Oracle gDB2 beside it changes nothing for gDB
            BaseDePrueba base;
            QVERIFY2(base.ok(), qPrintable(base.error()));
            ponerOracle(gDB2());
            QCOMPARE(gDB().ORACLE_Dicc(sql), sql);
            QCOMPARE(AdaptaSqlOracle(sql), sql);
            QCOMPARE(gDB2().ORACLE_Dicc(sql), dicc);
        }

        ConexionOracleDoble& d = ponerOracle(gDB());
        QCOMPARE(gDB().ORACLE_Dicc(sql), dicc);
        QCOMPARE(AdaptaSqlOracle(sql), adapta);
        // a recordset is opened with the rewritten text only when its caller allows it
        Recordset rs;
        gDB().AbrirRecordset(sql, rs);
        gDB().AbrirRecordset(sql, rs, nullptr, adOpenForwardOnly, adLockReadOnly, -1, false);
        QCOMPARE(d.enviadas, (QStringList{QStringLiteral("0| ") + dicc, QStringLiteral("0| ") + sql}));
    }

    // Transaction statements become the connection's own calls; the rest are sent
    // rewritten, in order. Several batches run one after the other on one connection.
    void batchDrivesTheConnection_data()
    {
        QTest::addColumn<QStringList>("lotes");
        QTest::addColumn<QStringList>("enviadas");  // "<transaction level>| <statement>"
        QTest::addColumn<QStringList>("guardadas");
        QTest::addColumn<int>("nivel");  // transaction level afterwards
        const QString ins = QStringLiteral("INSERT INTO MV_ASIENTOS (Nro, Fecha) VALUES (1, TO_DATE('31/01/2024','DD/MM/YYYY'))");
        const QString upd = QStringLiteral("UPDATE \"MA_CUENTAS\" SET Saldo = NVL(Saldo, 0) WHERE Cuenta = 1");
        QTest::newRow("committed")
            << QStringList{"SET NOCOUNT ON\r\nBEGIN TRANSACTION\r\n"
                           "INSERT INTO MV_ASIENTOS (Nro, Fecha) VALUES (1, '31/01/2024')\r\nGO\r\n"
                           "UPDATE [MA_CUENTAS] SET Saldo = ISNULL(Saldo, 0) WHERE Cuenta = 1\r\nCOMMIT TRANSACTION"}
            << QStringList{"1| " + ins, "1| " + upd} << QStringList{ins, upd} << 0;
        QTest::newRow("rolled back; COMMIT in a value ends nothing")
            << QStringList{"begin trans INSERT INTO T (A) VALUES ('COMMIT') rollback trans"}
            << QStringList{"1| INSERT INTO T (A) VALUES ('COMMIT')"} << QStringList{} << 0;
        QTest::newRow("no transaction")
            << QStringList{"DELETE FROM T WHERE B = ''\r\nINSERT INTO T (A) VALUES (2)"}
            << QStringList{"0| DELETE FROM T WHERE B IS NULL", "0| INSERT INTO T (A) VALUES (2)"}
            << QStringList{"DELETE FROM T WHERE B IS NULL", "INSERT INTO T (A) VALUES (2)"} << 0;
        QTest::newRow("transaction open across batches")
            << QStringList{"BEGIN TRANSACTION INSERT INTO T (A) VALUES (1)",
                           "INSERT INTO T (A) VALUES (2) COMMIT TRANSACTION"}
            << QStringList{"1| INSERT INTO T (A) VALUES (1)", "1| INSERT INTO T (A) VALUES (2)"}
            << QStringList{"INSERT INTO T (A) VALUES (1)", "INSERT INTO T (A) VALUES (2)"} << 0;
        QTest::newRow("left open for a later batch")
            << QStringList{"BEGIN TRANSACTION INSERT INTO T (A) VALUES (1)"}
            << QStringList{"1| INSERT INTO T (A) VALUES (1)"} << QStringList{"INSERT INTO T (A) VALUES (1)"} << 1;
        QTest::newRow("nothing to run") << QStringList{"SELECT * FROM T", "EXEC sp_algo 1"} << QStringList{}
                                        << QStringList{} << 0;
    }
    void batchDrivesTheConnection()
    {
        QFETCH(QStringList, lotes);
        QFETCH(QStringList, enviadas);
        QFETCH(QStringList, guardadas);
        QFETCH(int, nivel);
        ConexionOracleDoble& d = ponerOracle(gDB());
        for (QString lote : lotes) {
            qint32 n = 0;
            gDB().EjecutaLoteOracle(lote, n);
            QCOMPARE(d.Errors.Count(), 0);
        }
        QCOMPARE(d.enviadas, enviadas);
        QCOMPARE(d.nivelTransaccion(), nivel);
        QCOMPARE(d.guardadas(), guardadas);
    }

    // The count is increased by what each statement reports, never reset; the same
    // through EjecutaConsultaSQL, which hands an Oracle batch to the batch runner.
    void affectedRowsAddUp()
    {
        ConexionOracleDoble& d = ponerOracle(gDB());
        const QString lote = QStringLiteral("BEGIN TRANSACTION\r\nUPDATE T SET A = 1\r\nDELETE FROM T WHERE A = 2\r\n"
                                            "COMMIT TRANSACTION");
        d.filas = {3, 4};
        QString l = lote;
        qint32 n = 5;
        gDB().EjecutaLoteOracle(l, n);
        QCOMPARE(n, 12);

        d.filas = {2, 0};
        gDB().EjecutaConsultaSQL(lote, &n);
        QCOMPARE(n, 14);
        QCOMPARE(d.Errors.Count(), 0);
        QCOMPARE(d.enviadas.size(), 4);
    }

    // No error handling of its own: the failure reaches the caller at once, what ran
    // stays run, and the transaction stays open for the caller to end.
    void failingStatementStopsTheBatch()
    {
        ConexionOracleDoble& d = ponerOracle(gDB());
        d.fallaSiContiene = QStringLiteral("NO_EXISTE");
        d.filas = {2};
        QString lote = QStringLiteral("BEGIN TRANSACTION INSERT INTO T (A) VALUES (1) "
                                      "INSERT INTO NO_EXISTE (A) VALUES (2) INSERT INTO T (A) VALUES (3) "
                                      "COMMIT TRANSACTION");
        qint32 n = 0;
        QVERIFY_THROWS_EXCEPTION(KtError, gDB().EjecutaLoteOracle(lote, n));
        QCOMPARE(n, 2);
        QCOMPARE(d.enviadas, (QStringList{"1| INSERT INTO T (A) VALUES (1)", "1| INSERT INTO NO_EXISTE (A) VALUES (2)"}));
        QCOMPARE(d.nivelTransaccion(), 1);
        QCOMPARE(d.Errors.Count(), 1);
        QCOMPARE(d.Errors.Item(0).NativeError, 942);

        // through EjecutaConsultaSQL the error stays in the collection for the caller
        d.RollbackTrans();
        d.enviadas.clear();
        gDB().EjecutaConsultaSQL(QStringLiteral("INSERT INTO NO_EXISTE (A) VALUES (2)"));
        QCOMPARE(d.enviadas, QStringList{"0| INSERT INTO NO_EXISTE (A) VALUES (2)"});
        QCOMPARE(d.Errors.Count(), 1);
        QCOMPARE(d.Errors.Item(0).NativeError, 942);
    }

    // A lone entry numbered 265929 left after the batch is not reported; anything else stays.
    void lone265929IsCleared_data()
    {
        QTest::addColumn<QList<ErrorADO>>("avisos");
        QTest::addColumn<int>("quedan");
        const ErrorADO sinResultado{265929, QStringLiteral("No result"), QString(), 0, QStringLiteral("OraOLEDB")};
        const ErrorADO otro{qint32(0x80040E14), QStringLiteral("ORA-24344: success with compilation error"),
                            QString(), 24344, QStringLiteral("OraOLEDB")};
        QTest::newRow("alone") << QList<ErrorADO>{sinResultado} << 0;
        QTest::newRow("with another entry") << QList<ErrorADO>{sinResultado, otro} << 2;
        QTest::newRow("another entry alone") << QList<ErrorADO>{otro} << 1;
        QTest::newRow("265929 as the native number only")
            << QList<ErrorADO>{{qint32(0x80040E14), QStringLiteral("x"), QString(), 265929, QStringLiteral("Doble")}}
            << 1;
    }
    void lone265929IsCleared()
    {
        QFETCH(QList<ErrorADO>, avisos);
        QFETCH(int, quedan);
        ConexionOracleDoble& d = ponerOracle(gDB());
        d.avisos = avisos;
        QString lote = QStringLiteral("CREATE TABLE X (A INT)");
        qint32 n = 0;
        gDB().EjecutaLoteOracle(lote, n);
        QCOMPARE(d.enviadas.size(), 1);
        QCOMPARE(d.Errors.Count(), quedan);
    }
};

QTEST_MAIN(TstDbOracle)
#include "tst_dboracle.moc"

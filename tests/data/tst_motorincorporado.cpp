// The embedded database refuses what the server refuses, with the server's numbers, and
// gives dates back as dates; how its file is created.
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <unistd.h>

namespace {
// Child of finTrasPerderLaConexion: opens the base before anything else of Qt's SQL exists
// and asks for the end; never returns.
[[noreturn]] void FinEnHijo(const QByteArray& base)
{
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = QString::fromLocal8Bit(base);
    g.OpenServerADODB(false, 3, QString(), false, false);
    if (!g.gOpenFlag)
        ::_exit(3);
    gTerminarPrograma();
    ::_exit(4);
}
}  // namespace

using namespace platform;

class TstMotorIncorporado : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        base_ = std::make_unique<BaseDePrueba>(true);
        QVERIFY2(base_->ok(), qPrintable(base_->error()));
    }
    void cleanup()
    {
        base_.reset();
        gUtilizarFechaDia = false;
        gLeerCfg = nullptr;
    }

    // Each statement as the import could send it; 0 where the server stores it.
    void tiposYLargos_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("valores");
        QTest::addColumn<int>("nativo");
        const QString asiento = "INSERT INTO MV_ASIENTOS (PERIODO, TC, IMPORTE) VALUES (?, ?, ?)";
        QTest::newRow("decimal comma in a DECIMAL") << asiento << QVariantList{2024, "FC", "1234,5"} << 8114;
        QTest::newRow("word in a DECIMAL") << asiento << QVariantList{2024, "FC", "mil"} << 8114;
        QTest::newRow("empty text in a DECIMAL") << asiento << QVariantList{2024, "FC", ""} << 8114;
        QTest::newRow("number text in a DECIMAL") << asiento << QVariantList{2024, "FC", "1234.50"} << 0;
        QTest::newRow("negative number text") << asiento << QVariantList{2024, "FC", " -0.5 "} << 0;
        QTest::newRow("Null number") << asiento << QVariantList{2024, "FC", QVariant()} << 0;
        QTest::newRow("beyond DECIMAL(19,4)") << asiento << QVariantList{2024, "FC", "1e16"} << 8115;
        QTest::newRow("text in an INTEGER") << asiento << QVariantList{"2024a", "FC", 1} << 245;
        QTest::newRow("fraction in an INTEGER") << asiento << QVariantList{"2024.5", "FC", 1} << 245;
        QTest::newRow("whole number text in an INTEGER") << asiento << QVariantList{"2024", "FC", 1} << 0;
        QTest::newRow("CHAR(4) too long") << asiento << QVariantList{2024, "FCXXXXXXXX", 1} << 8152;
        QTest::newRow("CHAR(4) with trailing blanks") << asiento << QVariantList{2024, "FC      ", 1} << 0;
        QTest::newRow("CHAR(4) full") << asiento << QVariantList{2024, "   1", 1} << 0;
        QTest::newRow("VARCHAR(50) too long in an update")
            << "UPDATE V_TA_CPTE SET DESCRIPCION = ?" << QVariantList{QString(51, u'x')} << 8152;
        QTest::newRow("ISO date") << "INSERT INTO MV_TRANSMISIONES (Tipo, Transmision, Fecha) VALUES (?, ?, ?)"
                                  << QVariantList{"R", 9, QDate(2024, 3, 5)} << 0;
    }
    void tiposYLargos()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, valores);
        QFETCH(int, nativo);
        Conexion& cn = *gDB().gCnn;
        try {
            cn.consultar(sql, valores);
            QCOMPARE(0, nativo);
        } catch (const KtError& e) {
            QVERIFY2(nativo != 0, qPrintable(e.description));
            QCOMPARE(cn.Errors.Count(), 1);
            QCOMPARE(cn.Errors.Item(0).NativeError, nativo);
        }
    }

    // The same through a statement text, as EjecutaConsultaSQL reports a refusal.
    void rechazoEnElTexto()
    {
        DB_Dll& db = gDB();
        ScopedScript script;
        script->push(int(vbAbort));
        db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO MV_ASIENTOS (Periodo, TC, Importe) VALUES (2024, 'FC', '1234,5')"));
        QCOMPARE(db.gCnn->Errors.Count(), 1);
        QCOMPARE(db.gCnn->Errors.Item(0).NativeError, 8114);
        QCOMPARE(Valor("SELECT COUNT(*) FROM MV_ASIENTOS WHERE typeof(Importe) = 'text'").toInt(), 0);
    }

    // A table a later script adds gets its checks from its declared types.
    void controlesGeneradosParaTablasNuevas()
    {
        QTemporaryDir dir;
        const QString extra = dir.filePath("extra.sql");
        QFile f(extra);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("CREATE TABLE T_NUEVA ([Codigo] CHAR(2), [Monto] NUMERIC(5,2), [Cant] SMALLINT, [Nota] TEXT);\n");
        f.close();
        const QString archivo = dir.filePath("b.db");
        QString error;
        QVERIFY2(CrearBaseSqlite(archivo, {QDir(CarpetaEsquema()).filePath("schema.sql"), extra}, &error),
                 qPrintable(error));
        Conexion cn;
        cn.Open(QStringLiteral("Server=sqlite;Database=") + archivo);
        cn.Execute("INSERT INTO T_NUEVA (Codigo, Monto, Cant, Nota) VALUES ('AB ', 999.99, 3, 'libre')");
        for (const auto& [sql, nativo] : QList<QPair<QString, int>>{
                 {"INSERT INTO T_NUEVA (Codigo) VALUES ('ABC')", 8152},
                 {"INSERT INTO T_NUEVA (Monto) VALUES (1000)", 8115},
                 {"INSERT INTO T_NUEVA (Cant) VALUES ('x')", 245}}) {
            QVERIFY_THROWS_EXCEPTION(KtError, cn.Execute(sql));
            QCOMPARE(cn.Errors.Item(0).NativeError, nativo);
        }
    }

    // A file made before the checks existed gets them on each connection.
    void controlesEnBasesAnteriores()
    {
        {
            QSqlQuery q(gDB().gCnn->baseQt());
            QVERIFY(q.exec("DROP TRIGGER KT_TIPOS_INS_MV_ASIENTOS"));
            QVERIFY(q.exec("DROP TRIGGER KT_TIPOS_UPD_MV_ASIENTOS"));
        }
        Conexion cn;
        cn.Open(QStringLiteral("Server=sqlite;Database=") + base_->archivo());
        QVERIFY_THROWS_EXCEPTION(KtError, cn.Execute("INSERT INTO MV_ASIENTOS (Periodo, Importe) VALUES (2024, '1,5')"));
        QCOMPARE(cn.Errors.Item(0).NativeError, 8114);
        cn.Execute("INSERT INTO MV_ASIENTOS (Periodo, Importe) VALUES (2024, '1.5')");
    }

    // The end asked for after the link is lost closes the connections itself: the static
    // one must not outlive Qt's SQL globals and crash the exit. A fresh process of this
    // program opens the base first thing, as the program does (see FinEnHijo).
    void finTrasPerderLaConexion()
    {
        QTemporaryDir dir;
        const QString archivo = dir.filePath("fin.db");
        QVERIFY(CrearBaseSqlite(archivo, {QDir(CarpetaEsquema()).filePath("schema.sql")}));
        QProcess hijo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KT_FIN_HIJO"), archivo);
        hijo.setProcessEnvironment(env);
        hijo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-silent")});
        QVERIFY(hijo.waitForFinished(30000));
        QCOMPARE(hijo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(hijo.exitCode(), 3);
    }

    // The file and the folders made for it are the user's alone, whatever the umask.
    void archivoSoloDelDueno()
    {
        QTemporaryDir dir;
        const QString archivo = dir.filePath("nueva/empresa/b.db");
        const mode_t antes = ::umask(0);
        const bool creada = CrearBaseSqlite(archivo, {QDir(CarpetaEsquema()).filePath("schema.sql")});
        ::umask(antes);
        QVERIFY(creada);
        QCOMPARE(QFileInfo(archivo).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner
                                                      | QFile::WriteOwner),
                 QFile::Permissions());
        for (const char* carpeta : {"nueva", "nueva/empresa"}) {
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(dir.filePath(QLatin1String(carpeta))).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
        }
    }

    // A foreign key checked at COMMIT makes the COMMIT fail: an error, and no file left.
    void commitFallidoEsUnError()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath("fk.sql");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("CREATE TABLE P (id INTEGER PRIMARY KEY);\n"
                "CREATE TABLE H (p INTEGER REFERENCES P (id) DEFERRABLE INITIALLY DEFERRED);\n"
                "INSERT INTO H (p) VALUES (5);\n");
        f.close();
        const QString archivo = dir.filePath("b.db");
        QString error;
        QVERIFY(!CrearBaseSqlite(archivo, {script}, &error));
        QVERIFY2(error.contains("COMMIT"), qPrintable(error));
        QVERIFY(!QFileInfo::exists(archivo));
    }

    // What is bound comes back as it went, whatever its kind and however many texts share
    // the statement; a text run again while its rows are still being read gets its own.
    // Every commit synced through the journal; only how often the journal is folded into the
    // file is the connection's own.
    void ajustesDurables()
    {
        QSqlQuery q(gDB().gCnn->baseQt());
        const auto valor = [&q](const char* pragma) {
            return q.exec(QStringLiteral("PRAGMA ") + QLatin1String(pragma)) && q.next() ? q.value(0).toString() : QString();
        };
        QCOMPARE(valor("journal_mode"), QStringLiteral("wal"));
        QCOMPARE(valor("synchronous"), QStringLiteral("2"));
        QCOMPARE(valor("wal_autocheckpoint"), QStringLiteral("10000"));
    }

    void valoresIdaYVuelta()
    {
        Conexion& cn = *gDB().gCnn;
        const QString largo = QString(300, u'a') + QStringLiteral("Peña €") + QString(10, u'z');
        const QVariantList valores{QStringLiteral("uno"), largo, QStringLiteral(""), 7, qlonglong(1) << 40, 1.25,
                                   QVariant(), QByteArray("\x00\x01b", 3), QStringLiteral("ñ"),
                                   QString::fromUtf16(u"a\0b", 3)};
        const Conexion::Filas f = cn.consultar(QStringLiteral("SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"), valores);
        QCOMPARE(f.filas.size(), 1);
        const QVariantList& r = f.filas.first();
        QCOMPARE(r.at(0).toString(), QStringLiteral("uno"));
        QCOMPARE(r.at(1).toString(), largo);
        QCOMPARE(r.at(2).toString(), QStringLiteral(""));
        QVERIFY(!r.at(2).isNull());
        QCOMPARE(r.at(3).toLongLong(), 7);
        QCOMPARE(r.at(4).toLongLong(), qlonglong(1) << 40);
        QCOMPARE(r.at(5).typeId(), int(QMetaType::Double));
        QCOMPARE(r.at(5).toDouble(), 1.25);
        QVERIFY(r.at(6).isNull());
        QCOMPARE(r.at(7).toByteArray(), QByteArray("\x00\x01b", 3));
        QCOMPARE(r.at(8).toString(), QStringLiteral("ñ"));
        QCOMPARE(r.at(9).toString(), QString::fromUtf16(u"a\0b", 3));

        const QString sql = QStringLiteral("SELECT Periodo FROM MV_EJERCICIOS WHERE Periodo >= ? ORDER BY Periodo");
        const int todos = int(cn.consultar(sql, {0}).filas.size());
        QVERIFY(todos > 1);
        int leidas = 0, adentro = 0;
        Conexion::LectorFilas lector;
        lector.fila = [&](const QVariantList& fila) {
            ++leidas;
            adentro += int(cn.consultar(sql, {fila.at(0)}).filas.size());
            return true;
        };
        cn.lectorFilas = &lector;
        cn.consultar(sql, {0});
        QCOMPARE(leidas, todos);
        QCOMPARE(adentro, todos * (todos + 1) / 2);
        QVERIFY_THROWS_EXCEPTION(KtError, cn.consultar(QStringLiteral("SELECT ?; SELECT 2"), {1}));
    }

    // A date column's value is a QDateTime whichever routine reads it.
    void fechasComoFechas()
    {
        DB_Dll& db = gDB();
        const QDateTime inicio2024(QDate(2024, 1, 1), QTime(0, 0));
        const QVariant d = db.DatosTabla("MV_EJERCICIOS", "2024", "FECHA DESDE", "Periodo", 3);
        QCOMPARE(d.typeId(), int(QMetaType::QDateTime));
        QCOMPARE(d.toDateTime(), inicio2024);
        const QVariant maximo = db.BuscaMaximo("MV_EJERCICIOS", "[FECHA HASTA]");
        QCOMPARE(maximo.typeId(), int(QMetaType::QDateTime));
        QCOMPARE(maximo.toDateTime().time(), QTime(0, 0));
        QCOMPARE(maximo.toDateTime().date().month(), 12);
        const QVariant minimo = db.BuscaMinimo("MV_EJERCICIOS", "[FECHA DESDE]");
        QCOMPARE(minimo.typeId(), int(QMetaType::QDateTime));
        Recordset rs;
        db.AbrirRecordset("SELECT [FECHA DESDE] FROM MV_EJERCICIOS WHERE Periodo = 2024", rs);
        QCOMPARE(rs.value(0).typeId(), int(QMetaType::QDateTime));
        QCOMPARE(rs.texto("FECHA DESDE"), QStringLiteral("01/01/2024"));
        // a number column stays a number
        QCOMPARE(db.BuscaMaximo("MV_EJERCICIOS", "Periodo", 3).toString().isEmpty(), false);
    }

    // Without the server's date the configured one is read with the program's two-digit years.
    void fechaServidorConfiguradaDeDosDigitos()
    {
        gUtilizarFechaDia = true;
        gLeerCfg = [](const QString& clave, const QString&) {
            return clave == u"FECHAOPERHASTA" ? QStringLiteral("31/12/24") : QString();
        };
        ConexionDoble& dbl = PonerConexionDoble(gDB());
        dbl.nativoFalla = 8152;
        dbl.fallarProximas = 1;
        ScopedScript script;
        script->push(int(vbAbort));
        QCOMPARE(FechaServidor(), QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
    }

private:
    std::unique_ptr<BaseDePrueba> base_;
};

int main(int argc, char** argv)
{
    const QByteArray fin = qgetenv("KT_FIN_HIJO");
    if (!fin.isEmpty())
        FinEnHijo(fin);
    QApplication app(argc, argv);
    TstMotorIncorporado t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_motorincorporado.moc"

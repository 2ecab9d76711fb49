// An embedded database made by an earlier build is brought up to the current schema when
// it is opened: once, recorded in the file, all or nothing.
#include "data/ActualizarBase.h"
#include "data/Conexion.h"
#include "data/CrearBase.h"
#include "platform/ui/UserInteraction.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtTest>

namespace {

const QStringList kColumnasNombre{"TIPOVISTA", "DESCRIPCION", "DADA_DE_BAJA", "CODIGO"};

// Another connection to the file (with the suite's collations), to look at the catalogue and
// to leave what an earlier build left.
class Monitor {
public:
    explicit Monitor(const QString& archivo) : nombre_(QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
        db.setDatabaseName(archivo);
        if (db.open())
            registrarColaciones(db);
    }
    ~Monitor()
    {
        QSqlDatabase::database(nombre_, false).close();
        QSqlDatabase::removeDatabase(nombre_);
    }
    QVariant valor(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(nombre_, false));
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    bool ejecutar(const QString& sql) const { return QSqlQuery(QSqlDatabase::database(nombre_, false)).exec(sql); }
    QStringList columnas(const QString& indice) const
    {
        QSqlQuery q(QSqlDatabase::database(nombre_, false));
        QStringList out;
        // A read of the catalogue first: the pragma alone answers from the schema this
        // connection last loaded, not from what another one has since written.
        q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        q.exec(QStringLiteral("PRAGMA index_info(%1)").arg(indice));
        while (q.next())
            out << q.value(2).toString().toUpper();
        return out;
    }
    // Changes whenever another connection commits to the file.
    qint64 versionDatos() const { return valor(QStringLiteral("PRAGMA data_version")).toLongLong(); }

private:
    QString nombre_;
};

void Abrir(const QString& archivo)
{
    Conexion cn;
    cn.Open(QStringLiteral("Server=sqlite;Database=") + archivo);
    cn.Close();
}

}  // namespace

class TstActualizarBase : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        archivo_ = QDir(dir_.path()).filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".db"));
        QString error;
        QVERIFY2(CrearBaseSqlite(archivo_, {QDir(CarpetaEsquema()).filePath(QStringLiteral("schema.sql"))}, &error),
                 qPrintable(error));
        Monitor m(archivo_);
        // Customers written before the upgrade, so the new index has rows to carry.
        for (int i = 0; i < 3; ++i)
            QVERIFY(m.ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, Dada_De_Baja, "
                                              "TipoVista) VALUES ('C%1', 'Cliente %1', 0, 0, 'CL')")
                                   .arg(i)));
    }

    // What an earlier build left: no name index, or its narrower first form; the version
    // never recorded. The open adds the index as the schema has it and records the version;
    // the next open writes nothing.
    void unaBaseAnteriorSeActualizaUnaVez_data()
    {
        QTest::addColumn<QString>("anterior");
        QTest::newRow("without the index") << QString();
        QTest::newRow("narrow first form")
            << QStringLiteral("CREATE INDEX IX_MA_CUENTAS_TIPOVISTA_DESC ON MA_CUENTAS (TipoVista, DESCRIPCION)");
    }
    void unaBaseAnteriorSeActualizaUnaVez()
    {
        QFETCH(QString, anterior);
        Monitor m(archivo_);
        QCOMPARE(m.columnas(QStringLiteral("IX_MA_CUENTAS_TIPOVISTA_DESC")), kColumnasNombre);  // as made today
        QVERIFY(m.ejecutar(QStringLiteral("DROP INDEX IX_MA_CUENTAS_TIPOVISTA_DESC")));
        if (!anterior.isEmpty())
            QVERIFY(m.ejecutar(anterior));
        QVERIFY(m.ejecutar(QStringLiteral("PRAGMA user_version = 0")));

        const qint64 antes = m.versionDatos();
        Abrir(archivo_);
        QCOMPARE(m.columnas(QStringLiteral("IX_MA_CUENTAS_TIPOVISTA_DESC")), kColumnasNombre);
        QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), VersionEsquemaActual());
        QVERIFY(m.versionDatos() != antes);
        QCOMPARE(m.valor(QStringLiteral("SELECT count(*) FROM MA_CUENTAS INDEXED BY IX_MA_CUENTAS_TIPOVISTA_DESC "
                                        "WHERE TipoVista = 'CL'"))
                     .toInt(),
                 3);

        const qint64 actualizada = m.versionDatos();
        Abrir(archivo_);
        QCOMPARE(m.versionDatos(), actualizada);  // nothing committed by the second open
        QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), VersionEsquemaActual());
    }

    // A file made by this build carries its version from the start: its first open has
    // nothing to upgrade and writes nothing.
    void unaBaseNuevaLlevaLaVersion()
    {
        Monitor m(archivo_);
        QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), VersionEsquemaActual());
        QVERIFY(VersionEsquemaActual() >= 2);
        const qint64 antes = m.versionDatos();
        platform::ScopedScript guion;
        Abrir(archivo_);
        QCOMPARE(m.versionDatos(), antes);
        QCOMPARE(guion->shown.size(), 0);
    }

    // The run viewer's indexes reach a file made before them, as the schema makes them; the
    // user is told while the upgrade runs, and the notice closes at its end.
    void losIndicesDelVisorLleganComoElEsquema()
    {
        Monitor m(archivo_);
        const QMap<QString, QString> nuevos = IndicesDelVisor(m);
        QCOMPARE(nuevos.size(), 18);
        for (auto it = nuevos.cbegin(); it != nuevos.cend(); ++it)
            if (it.key() != QLatin1String("IX_AUX_MV_CTROL_CPTE_TRANS"))
                QVERIFY(m.ejecutar(QStringLiteral("DROP INDEX ") + it.key()));
        QVERIFY(m.ejecutar(QStringLiteral("PRAGMA user_version = 1")));
        platform::ScopedScript guion;
        Abrir(archivo_);
        QCOMPARE(IndicesDelVisor(m), nuevos);
        QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), VersionEsquemaActual());
        QCOMPARE(guion->ofKind(QStringLiteral("progress")).size(), 1);
        QVERIFY2(guion->ofKind(QStringLiteral("progress")).first().text.startsWith(QStringLiteral("Actualizando la base de datos ")),
                 qPrintable(guion->ofKind(QStringLiteral("progress")).first().text));
        QCOMPARE(guion->shown.last().kind, QStringLiteral("progress-close"));
    }

    // Cancel on the notice of a long upgrade leaves the file as it was; the next start (a new
    // connection) upgrades it.
    void unaActualizacionCanceladaNoDejaNada()
    {
        Monitor m(archivo_);
        QVERIFY(AnteriorAlVisorYGrande(m));
        {
            platform::ScopedScript guion;
            guion->push(true);
            Abrir(archivo_);
            QCOMPARE(guion->pending(), 0);
            QCOMPARE(guion->shown.last().kind, QStringLiteral("progress-close"));
        }
        QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), 1);
        QCOMPARE(IndicesDelVisor(m).size(), 1);
        Abrir(archivo_);
        QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), VersionEsquemaActual());
        QCOMPARE(IndicesDelVisor(m).size(), 18);
    }

    // The idle wizard's rest comes while an older file is upgraded: at the open, when the
    // user cancels, and at the reopen after the rest. The upgrade is never cut; a cancelled
    // one is not run again behind the next statement but at the next start, whole.
    void elReposoNoCortaUnaActualizacion()
    {
        Monitor m(archivo_);
        QVERIFY(AnteriorAlVisorYGrande(m));
        const auto cuenta = [](Conexion& cn) {
            return cn.consultar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")).filas.value(0).value(0).toInt();
        };
        {
            Conexion cn;
            QTimer reposo;
            int reposos = 0;
            connect(&reposo, &QTimer::timeout, this, [&] { reposos += cn.reposarSiInactiva(0); });
            reposo.start(5);
            platform::ScopedScript guion;
            guion->push(false);
            guion->push(true);
            cn.Open(QStringLiteral("Server=sqlite;Database=") + archivo_);
            QCOMPARE(guion->pending(), 0);
            QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), 1);
            QTRY_VERIFY(reposos > 0);
            // The next statement opens the file again: no upgrade behind it.
            QCOMPARE(cuenta(cn), 3);
            QTRY_VERIFY(reposos > 1);
            QCOMPARE(cuenta(cn), 3);
            QCOMPARE(guion->ofKind(QStringLiteral("progress")).size(), 1);
            QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), 1);
            QCOMPARE(IndicesDelVisor(m).size(), 1);
        }
        {
            // The next start: the rest keeps coming while the whole upgrade runs.
            Conexion cn;
            QTimer reposo;
            connect(&reposo, &QTimer::timeout, this, [&] { cn.reposarSiInactiva(0); });
            reposo.start(5);
            platform::ScopedScript guion;
            cn.Open(QStringLiteral("Server=sqlite;Database=") + archivo_);
            QCOMPARE(cuenta(cn), 3);
            QCOMPARE(guion->ofKind(QStringLiteral("progress")).size(), 1);
        }
        QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), VersionEsquemaActual());
        QCOMPARE(IndicesDelVisor(m).size(), 18);
        QCOMPARE(m.valor(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // A file made by a later build is left as it is; a file of another schema (no customers'
    // table) only gets its version.
    void versionPosteriorYOtroEsquema()
    {
        {
            Monitor m(archivo_);
            QVERIFY(m.ejecutar(QStringLiteral("DROP INDEX IX_MA_CUENTAS_TIPOVISTA_DESC")));
            QVERIFY(m.ejecutar(QStringLiteral("PRAGMA user_version = %1").arg(VersionEsquemaActual() + 1)));
            const qint64 antes = m.versionDatos();
            Abrir(archivo_);
            QCOMPARE(m.versionDatos(), antes);
            QVERIFY(m.columnas(QStringLiteral("IX_MA_CUENTAS_TIPOVISTA_DESC")).isEmpty());
        }
        const QString otra = QDir(dir_.path()).filePath(QStringLiteral("otra.db"));
        QFile script(QDir(dir_.path()).filePath(QStringLiteral("otra.sql")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("CREATE TABLE T (A INTEGER);\n");
        script.close();
        QString error;
        QVERIFY2(CrearBaseSqlite(otra, {script.fileName()}, &error), qPrintable(error));
        Abrir(otra);
        Monitor m(otra);
        QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), VersionEsquemaActual());
        QCOMPARE(m.valor(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'")).toInt(), 0);
    }

    // A step that fails leaves the file as it was (version included), and the open still
    // serves: the next open tries again.
    void unPasoFallidoNoDejaNada()
    {
        Monitor m(archivo_);
        QVERIFY(m.ejecutar(QStringLiteral("DROP INDEX IX_MA_CUENTAS_TIPOVISTA_DESC")));
        QVERIFY(m.ejecutar(QStringLiteral("CREATE TABLE IX_MA_CUENTAS_TIPOVISTA_DESC (A INTEGER)")));  // name taken
        QVERIFY(m.ejecutar(QStringLiteral("PRAGMA user_version = 0")));
        Conexion cn;
        cn.Open(QStringLiteral("Server=sqlite;Database=") + archivo_);
        QSqlQuery q(cn.baseQt());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM MA_CUENTAS")) && q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        q.finish();
        QCOMPARE(VersionEsquema(cn.baseQt()), 0);
        cn.Close();
        QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), 0);

        QVERIFY(m.ejecutar(QStringLiteral("DROP TABLE IX_MA_CUENTAS_TIPOVISTA_DESC")));
        Abrir(archivo_);
        QCOMPARE(m.columnas(QStringLiteral("IX_MA_CUENTAS_TIPOVISTA_DESC")), kColumnasNombre);
        QCOMPARE(m.valor(QStringLiteral("PRAGMA user_version")).toInt(), VersionEsquemaActual());
    }

private:
    // A file made before the run viewer's indexes, with rows enough for their step to run a while.
    static bool AnteriorAlVisorYGrande(const Monitor& m)
    {
        for (const QString& indice : IndicesDelVisor(m).keys())
            if (indice != QLatin1String("IX_AUX_MV_CTROL_CPTE_TRANS") && !m.ejecutar(QStringLiteral("DROP INDEX ") + indice))
                return false;
        return m.ejecutar(QStringLiteral("INSERT INTO AUX_MV_CTROL_CPTE (TC, NUMERO, TRANSMISION, MENSAJE, NOMBRE) "
                                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                                         "SELECT 'FC', i, i % 7, 'ERROR ' || i, 'Cliente ' || i FROM n"))
               && m.ejecutar(QStringLiteral("PRAGMA user_version = 1"));
    }

    // The control rows' indexes: name -> columns and condition, blanks simplified.
    static QMap<QString, QString> IndicesDelVisor(const Monitor& m)
    {
        QMap<QString, QString> r;
        const QStringList nombres =
            m.valor(QStringLiteral("SELECT group_concat(name, '|') FROM sqlite_master WHERE type = 'index' AND "
                                   "tbl_name = 'AUX_MV_CTROL_CPTE' AND sql IS NOT NULL"))
                .toString()
                .split(u'|', Qt::SkipEmptyParts);
        for (const QString& n : nombres) {
            QString sql = m.valor(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(n)).toString();
            sql = sql.mid(sql.indexOf(QStringLiteral(" ON "))).simplified();
            r.insert(n, m.columnas(n).join(u',') + QLatin1Char(' ') + sql);
        }
        return r;
    }

    QTemporaryDir dir_;
    QString archivo_;
};

QTEST_MAIN(TstActualizarBase)
#include "tst_actualizarbase.moc"

// Two processes on one database file each take and write 200 entry numbers and 200
// fixed-asset codes through the rules class, inside their write transactions: every
// number and code must be distinct.
#include "accounting/Lbc_Asiento.h"
#include "data/DB_Dll.h"
#include "data/SentenciaParametros.h"
#include "support/BaseDePrueba.h"
#include "support/ProcesosDePrueba.h"

#include <QApplication>
#include <QtTest>

namespace {

constexpr int kVueltas = 200;
// The parent puts this variable in each child's environment. Its value is the path of the shared
// database, and its presence makes main run the worker instead of the tests.
const char* const kVariableTrabajador = "KT_TRABAJADOR_REGLAS";

// The result becomes the child's exit code: zero when every round was committed, otherwise the
// number of failed rounds, or 100 when the database could not be opened.
int Trabajador(const QString& archivo)
{
    if (!AbrirBaseCompartida(archivo))
        return 100;
    DB_Dll& db = gDB();
    Lbc_Asiento reglas;
    reglas.setPeriodo(2024);
    int fallas = 0;
    for (int i = 0; i < kVueltas; ++i) {
        try {
            // The transaction opens before the two numbers are read and ends after both rows are
            // written. Reading them earlier would let the other process take the same number
            // before this one has stored it.
            db.gCnn->BeginTrans();
            const qint32 n = reglas.UltimoNumeroAsiento(7, QVariant(QStringLiteral("VE")));
            const QString bien = reglas.UltimoIDBienDeUso();
            // A missing number goes through the same catch as a database error, so it is counted
            // and rolled back too.
            if (n < 1 || bien.isEmpty())
                throw KtError(5, QStringLiteral("sin número"));
            EjecutaSentenciaParametros(db,
                                       QStringLiteral("INSERT INTO MV_ASIENTOS (MES_OPERATIVO, PERIODO, Tipo_Reg, [NUMERO ASIENTO], "
                                                      "CUENTA, [DEBE-HABER], Importe) VALUES (7, 2024, '  VE', ?, '21204', 'D', 1)"),
                                       {n});
            EjecutaSentenciaParametros(db, QStringLiteral("INSERT INTO MA_BIENES (CODIGO, DESCRIPCION) VALUES (?, 'B')"),
                                       {bien.toLongLong()});
            db.gCnn->CommitTrans();
        } catch (const KtError& e) {
            ++fallas;
            qWarning("vuelta %d: %s", i, e.what());
            // BeginTrans can itself be what failed, and then there is no transaction to undo.
            if (db.gCnn->nivelTransaccion() > 0)
                db.gCnn->RollbackTrans();
        }
    }
    LiberarGDB();
    return fallas;
}

}  // namespace

class TstReglasConcurrencia : public QObject {
    Q_OBJECT
private slots:
    void dosProcesosNoRepitenNumeros()
    {
        QString archivo;
        {
            BaseDePrueba base(true);
            QVERIFY2(base.ok(), qPrintable(base.error()));
            archivo = dir_.filePath(QStringLiteral("compartida.db"));
            // The global connection is released before the file is copied. The copy lies in dir_,
            // so it outlives base, which ends with this block.
            LiberarGDB();
            QVERIFY(QFile::copy(base.archivo(), archivo));
        }
        const QMap<QString, QString> trabajo{{QLatin1String(kVariableTrabajador), archivo}};
        for (const ResultadoHijo& h : CorrerHijos({trabajo, trabajo}, 120000, SalidaHijo::ReenviarErrores))
            QVERIFY2(h.bien(), qPrintable(h.descripcion()));

        QVERIFY(AbrirBaseCompartida(archivo));
        DB_Dll& db = gDB();
        // 1..400 once each, for the entries and for the assets.
        for (const char* sql : {"SELECT COUNT(*), COUNT(DISTINCT [NUMERO ASIENTO]), MIN([NUMERO ASIENTO]), MAX([NUMERO ASIENTO]) "
                                "FROM MV_ASIENTOS WHERE MES_OPERATIVO = 7 AND PERIODO = 2024",
                                "SELECT COUNT(*), COUNT(DISTINCT CODIGO), MIN(CODIGO), MAX(CODIGO) FROM MA_BIENES"}) {
            const Conexion::Filas f = EjecutaConParametros(db, QLatin1String(sql), {});
            // The four checks work together: 400 rows with 400 distinct whole numbers between 1
            // and 400 leave no room for a gap or a repeat. Rows already present would upset the
            // count.
            QCOMPARE(f.filas.first().value(0).toInt(), 2 * kVueltas);
            QCOMPARE(f.filas.first().value(1).toInt(), 2 * kVueltas);
            QCOMPARE(f.filas.first().value(2).toInt(), 1);
            QCOMPARE(f.filas.first().value(3).toInt(), 2 * kVueltas);
        }
        LiberarGDB();
    }

private:
    QTemporaryDir dir_;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString archivo = qEnvironmentVariable(kVariableTrabajador);
    // The same executable serves as parent and child, so this branch must come before the tests
    // start; otherwise each child would launch children of its own.
    if (!archivo.isEmpty())
        return Trabajador(archivo);
    TstReglasConcurrencia t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reglasconcurrencia.moc"

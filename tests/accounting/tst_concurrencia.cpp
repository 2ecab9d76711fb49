// Two importers at once on one database file: each takes, writes and commits 200 entry
// numbers and 200 cash-voucher numbers, numbering inside its write transaction. Every
// number must be distinct and none may be lost.
#include "accounting/Lbc_Asiento.h"
#include "accounting/ModTalonarios.h"
#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "data/SentenciaParametros.h"
#include "support/BaseDePrueba.h"
#include "support/ProcesosDePrueba.h"

#include <QApplication>
#include <QSet>
#include <QtTest>

namespace {

constexpr int kVueltas = 200;
const char* const kVariableTrabajador = "KT_TRABAJADOR_NUMERACION";

// The worker: books kVueltas cash movements as the cash import does, one transaction each.
int Trabajador(const QString& archivo)
{
    if (!AbrirBaseCompartida(archivo))
        return 100;
    DB_Dll& db = gDB();
    Lbc_Asiento reglas;
    int fallas = 0;
    for (int i = 0; i < kVueltas; ++i) {
        try {
            db.gCnn->BeginTrans();
            QString suc, nro, letra = QStringLiteral("X");
            reglas.DatosComprobante(QStringLiteral("CJA"), suc, nro, letra, QStringLiteral("   1"));
            const QString reg = ObtieneTipoRegCont(QStringLiteral("CJA"));
            const qint32 n = ProximoNumeroAsiento(6, 2024, reg);
            for (const char* lado : {"D", "H"})
                EjecutaSentenciaParametros(
                    db,
                    QStringLiteral("INSERT INTO MV_ASIENTOS (MES_OPERATIVO, PERIODO, Tipo_Reg, [NUMERO ASIENTO], TC, "
                                   "Sucursal, Numero, Letra, CUENTA, [DEBE-HABER], Importe) VALUES (?, ?, ?, ?, ?, ?, "
                                   "?, ?, ?, ?, ?)"),
                    {6, 2024, reg, n, QStringLiteral(" CJA"), suc, nro, letra, QStringLiteral("111010001"),
                     QLatin1String(lado), 10});
            QString sql;
            ConsultaComprobante(QStringLiteral("CJA"), QStringLiteral("Contable"), suc,
                                QString::number(nro.toLongLong() + 1), letra, false, sql, false, false);
            db.gCnn->CommitTrans();
        } catch (const KtError& e) {
            ++fallas;
            qWarning("vuelta %d: %s", i, e.what());
            if (db.gCnn->nivelTransaccion() > 0)
                db.gCnn->RollbackTrans();
        }
    }
    LiberarGDB();
    return fallas;
}

}  // namespace

class TstConcurrencia : public QObject {
    Q_OBJECT
private slots:
    void dosImportadoresNoRepitenNumeros()
    {
        QString archivo;
        {
            BaseDePrueba base(true);
            QVERIFY2(base.ok(), qPrintable(base.error()));
            // Keep the file past the helper's folder: copy it next to our own.
            archivo = dir_.filePath(QStringLiteral("compartida.db"));
            LiberarGDB();
            QVERIFY(QFile::copy(base.archivo(), archivo));
        }
        const QMap<QString, QString> trabajo{{QLatin1String(kVariableTrabajador), archivo}};
        for (const ResultadoHijo& h : CorrerHijos({trabajo, trabajo}, 120000, SalidaHijo::ReenviarErrores))
            QVERIFY2(h.bien(), qPrintable(h.descripcion()));

        QVERIFY(AbrirBaseCompartida(archivo));
        DB_Dll& db = gDB();

        // Every entry number once, with both of its lines, from 1 to 400 without a gap.
        Recordset rs;
        db.AbrirRecordset(QStringLiteral("SELECT [NUMERO ASIENTO] AS N, COUNT(*) AS LINEAS, COUNT(DISTINCT Numero) AS "
                                         "CPTES FROM MV_ASIENTOS WHERE MES_OPERATIVO = 6 AND PERIODO = 2024 GROUP BY "
                                         "[NUMERO ASIENTO] ORDER BY [NUMERO ASIENTO]"),
                          rs);
        int esperado = 1;
        for (; !rs.Eof(); rs.MoveNext(), ++esperado) {
            QCOMPARE(rs.value("N").toInt(), esperado);
            QCOMPARE(rs.value("LINEAS").toInt(), 2);
            QCOMPARE(rs.value("CPTES").toInt(), 1);
        }
        QCOMPARE(esperado - 1, 2 * kVueltas);

        // Every cash-voucher number once, contiguous from the series' first, and the series
        // left at the next one.
        db.AbrirRecordset(QStringLiteral("SELECT Numero, COUNT(DISTINCT [NUMERO ASIENTO]) AS ENTRADAS FROM MV_ASIENTOS "
                                         "WHERE TC = ' CJA' GROUP BY Numero ORDER BY Numero"),
                          rs);
        int numero = 1;
        for (; !rs.Eof(); rs.MoveNext(), ++numero) {
            QCOMPARE(rs.value("Numero").toString(), QStringLiteral("%1").arg(numero, 8, 10, QLatin1Char('0')));
            QCOMPARE(rs.value("ENTRADAS").toInt(), 1);
        }
        QCOMPARE(numero - 1, 2 * kVueltas);
        db.AbrirRecordset(QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' CJA'"), rs);
        QCOMPARE(rs.value(0).toInt(), 2 * kVueltas + 1);
        LiberarGDB();
    }

private:
    QTemporaryDir dir_;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString archivo = qEnvironmentVariable(kVariableTrabajador);
    if (!archivo.isEmpty())
        return Trabajador(archivo);
    TstConcurrencia t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_concurrencia.moc"

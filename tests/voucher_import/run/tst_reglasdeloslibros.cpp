// The rules the fuzzed route is held to: the shipped sample of every kind, booked twice,
// keeps them all; and each rule fires on books broken on purpose, so that none can go
// quiet unseen.
#include "data/DB_Dll.h"
#include "platform/core/KtError.h"
#include "support/BaseDePrueba.h"
#include "support/ReglasDeLosLibros.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Options for a run that really books, since soloComparar is off; in a comparison there would be
// no entries to check. Purchases and sales take different accounts, and both perception accounts
// reuse the VAT one of their side.
OpcionesImportacion Opciones(TipoImportacion tipo, const QString& ruta)
{
    OpcionesImportacion o;
    o.tipo = tipo;
    o.ruta = ruta;
    o.soloComparar = false;
    const bool compras = !EsDeVentas(tipo);
    o.ctaCompra = compras ? QStringLiteral("511010001") : QStringLiteral("411010001");
    o.ctaIva = compras ? QStringLiteral("113010001") : QStringLiteral("213010001");
    o.ctaPercIva = o.ctaPercIibb = o.ctaIva;
    return o;
}

// A statement that copies the entry holding line `id` under a new entry number.
QStringList CopiarAsiento(const QString& id)
{
    // The three statements must run in this order on one connection, because a temporary table is
    // seen only by the connection that made it. The ID is cleared so that the copies do not bring
    // the original's along, and 100000 is added to move the entry away from the numbers in use.
    // `id` is a query and not a value, hence the parentheses around it.
    return {QStringLiteral("CREATE TEMP TABLE copia AS SELECT * FROM MV_ASIENTOS WHERE [NUMERO ASIENTO] = "
                           "(SELECT [NUMERO ASIENTO] FROM MV_ASIENTOS WHERE ID = (%1))")
                .arg(id),
            QStringLiteral("UPDATE copia SET ID = NULL, [NUMERO ASIENTO] = [NUMERO ASIENTO] + 100000"),
            QStringLiteral("INSERT INTO MV_ASIENTOS SELECT * FROM copia")};
}

}  // namespace

// Both tests follow one path: archivoDe prepares the file, corridasDe imports it twice, and
// libros::Verificar compares file, runs and books and returns the rules broken. cadaTipoLasCumple
// wants that list empty; cadaReglaSeDispara breaks something between two checks and wants the
// matching rule in it. The limit has to be taken before the first import.
class TstReglasDeLosLibros : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir dir_;

    // The kind's sample as a file; the custom sales one with a line whose date does not
    // exist, the hotel sales one with a complimentary stay (nothing to book), the cash one
    // with its first movement twice (two equal payments of a day).
    QString archivoDe(TipoImportacion tipo)
    {
        static const QHash<TipoImportacion, QString> muestras{
            {TipoImportacion::VentasPersonalizado, QStringLiteral("personalizado_ventas_demo.txt")},
            {TipoImportacion::ComprasPersonalizado, QStringLiteral("personalizado_compras_demo.txt")},
            {TipoImportacion::ArcaRecibidos, QStringLiteral("arca_recibidos_demo.csv")},
            {TipoImportacion::ArcaEmitidos, QStringLiteral("arca_emitidos_demo.csv")},
            {TipoImportacion::PxSolVentas, QStringLiteral("pxsol_ventas_demo.txt")},
            {TipoImportacion::PxSolCaja, QStringLiteral("pxsol_caja_demo.txt")}};
        const QString nombre = muestras.value(tipo);
        // If the variable is not set or the sample cannot be opened, the empty path returned makes
        // corridasDe give no runs, and the tests stop at their check for two.
        QFile origen(qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/samples/") + nombre);
        if (!origen.open(QIODevice::ReadOnly))
            return QString();
        QByteArray datos = origen.readAll();
        if (tipo == TipoImportacion::VentasPersonalizado) {
            QList<QByteArray> lineas = datos.split('\n');
            QByteArray mala = lineas.value(2);
            // April has 30 days, so the date cannot be read as one. The new number makes the line
            // a voucher of its own and not a repeat of the line it was copied from. A text that is
            // not found is left alone without notice, so a change in the sample has to be repeated
            // here.
            mala.replace("06/03/2024", "31/04/2024").replace("00000202", "00000299");
            lineas.insert(3, mala);
            datos = lineas.join('\n');
        } else if (tipo == TipoImportacion::PxSolVentas) {
            QList<QByteArray> lineas = datos.split('\n');
            QByteArray cortesia = lineas.value(1);
            // The order matters: 1210.00 contains 210.00, and replacing the shorter one first
            // would leave 10.00 in place of zero. The number changes as well, so that the stay is
            // not taken for a repeat of 2201.
            cortesia.replace("|2201|", "|2299|").replace("1210.00", "0.00").replace("1000.00", "0.00").replace("210.00", "0.00");
            lineas.insert(2, cortesia);
            datos = lineas.join('\n');
        } else if (tipo == TipoImportacion::PxSolCaja) {
            QList<QByteArray> lineas = datos.split('\n');
            // The copy is exact on purpose: two equal lines are two payments, and both have to be
            // booked.
            lineas.insert(2, lineas.value(1));
            datos = lineas.join('\n');
        }
        // The changed data goes to the temporary folder, so the shipped sample stays as it is.
        const QString ruta = dir_.filePath(nombre);
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        // The file is closed when f goes out of scope on return, so the caller gets a path whose
        // contents are complete.
        f.write(datos);
        return ruta;
    }

    // The sample booked twice on the fresh demo books.
    QList<libros::Corrida> corridasDe(TipoImportacion tipo)
    {
        const QString ruta = archivoDe(tipo);
        QList<libros::Corrida> r;
        if (ruta.isEmpty())
            return r;
        // The second run reads the same file again over the books left by the first, which is how
        // the rule against booking twice is put to the test.
        for (int i = 0; i < 2; ++i)
            r << libros::Importar(Opciones(tipo, ruta));
        return r;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void cadaTipoLasCumple_data()
    {
        QTest::addColumn<int>("tipo");
        // The result of TipoImportacionDeNumero is used without a check, so the loop must stay
        // within the numbers it knows.
        for (int t = 0; t <= 5; ++t)
            QTest::newRow(qPrintable(CaptionTipoImportacion(*TipoImportacionDeNumero(t)))) << t;
    }
    void cadaTipoLasCumple()
    {
        QFETCH(int, tipo);
        const TipoImportacion t = *TipoImportacionDeNumero(tipo);
        // Taken before the runs, so that it describes the books as they stood without them.
        const libros::Limite limite = libros::LimiteDe(base_->archivo());
        const QList<libros::Corrida> corridas = corridasDe(t);
        QCOMPARE(corridas.size(), 2);
        const ResultadoImportacion& r = corridas.at(0).resultado;
        QCOMPARE(r.fin, FinImportacion::Finalizada);
        // Rules held by books with nothing in them prove nothing.
        QVERIFY2(r.Altas >= 2, qPrintable(QStringLiteral("altas %1").arg(r.Altas)));
        const QStringList faltas = libros::Verificar(base_->archivo(), limite, t, corridas);
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join(u'\n')));
    }

    void cadaReglaSeDispara_data()
    {
        // A row holds the kind, the SQL that does the damage and the one rule that must answer.
        // Two rows carry the words "rerun" and "damage" in place of SQL, and cadaReglaSeDispara
        // treats those by itself.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QStringList>("sabotaje");
        QTest::addColumn<QString>("regla");
        const int ventas = 0, caja = 5;
        // This and the next are pieces of SQL, worked out only when the damaging statement runs,
        // after both imports.
        const QString ultima = QStringLiteral("SELECT MAX(ID) FROM MV_ASIENTOS");
        const QString primeraDeAsiento = QStringLiteral("SELECT MIN(ID) FROM MV_ASIENTOS WHERE Secuencia = 1");
        QTest::newRow("an entry twice") << ventas << CopiarAsiento(ultima) << libros::regla::DosVeces;
        // One line grows by 1 and the others do not, so debit and credit of that entry end 1
        // apart.
        QTest::newRow("a line's amount changed")
            << ventas << QStringList{QStringLiteral("UPDATE MV_ASIENTOS SET Importe = Importe + 1 WHERE ID = (%1)").arg(ultima)}
            << libros::regla::SinBalancear;
        QTest::newRow("a line with no side")
            << ventas
            << QStringList{QStringLiteral("UPDATE MV_ASIENTOS SET [DEBE-HABER] = 'X' WHERE ID = (%1)").arg(ultima)}
            << libros::regla::LadoOImporte;
        // The line stays, amount and all, but no line of the entry has sequence 1 any more.
        QTest::newRow("an entry with no first line")
            << ventas
            << QStringList{QStringLiteral("UPDATE MV_ASIENTOS SET Secuencia = 9 WHERE ID = (%1)").arg(primeraDeAsiento)}
            << libros::regla::PrimeraLinea;
        QTest::newRow("a first line without the voucher's data")
            << ventas
            << QStringList{QStringLiteral("UPDATE MV_ASIENTOS SET CabCuenta = '' WHERE ID = (%1)").arg(primeraDeAsiento)}
            << libros::regla::SinDatosDeCabecera;
        QTest::newRow("the voucher's data on a second line")
            << ventas
            << QStringList{QStringLiteral("UPDATE MV_ASIENTOS SET CabCuenta = '112010001' WHERE ID = "
                                          "(SELECT MIN(ID) FROM MV_ASIENTOS WHERE Secuencia = 2)")}
            << libros::regla::CabeceraFuera;
        // Only the first character of the key changes. The header is still there, but it points to
        // no entry.
        QTest::newRow("a header whose entry is gone")
            << ventas
            << QStringList{QStringLiteral("UPDATE V_MV_CPTE SET IDCOMPROBANTE = '9' || SUBSTR(IDCOMPROBANTE, 2) "
                                          "WHERE rowid = (SELECT MAX(rowid) FROM V_MV_CPTE)")}
            << libros::regla::CabeceraSinAsiento;
        QTest::newRow("an entry whose header is gone")
            << ventas << QStringList{QStringLiteral("DELETE FROM V_MV_CPTE WHERE rowid = (SELECT MAX(rowid) FROM V_MV_CPTE)")}
            << libros::regla::AsientoSinCabecera;
        // A line loses its run with NULL here and a header with 0 in the next row; both have to
        // count as no run.
        QTest::newRow("a line that lost its run")
            << ventas << QStringList{QStringLiteral("UPDATE MV_ASIENTOS SET Transmision = NULL WHERE ID = (%1)").arg(ultima)}
            << libros::regla::SinCorrida;
        QTest::newRow("a header that lost its run")
            << ventas
            << QStringList{QStringLiteral("UPDATE V_MV_CPTE SET Transmision = 0 WHERE rowid = (SELECT MAX(rowid) FROM V_MV_CPTE)")}
            << libros::regla::SinCorrida;
        // The entry and its header gone together: every other rule still holds.
        QTest::newRow("a voucher dropped whole")
            << ventas
            << QStringList{QStringLiteral("DELETE FROM V_MV_CPTE WHERE TRIM(IDCOMPROBANTE) = (SELECT TRIM(Sucursal) || "
                                          "TRIM(Numero) || TRIM(Letra) FROM MV_ASIENTOS WHERE ID = (%1))")
                               .arg(ultima),
                           QStringLiteral("DELETE FROM MV_ASIENTOS WHERE [NUMERO ASIENTO] = "
                                          "(SELECT [NUMERO ASIENTO] FROM MV_ASIENTOS WHERE ID = (%1))")
                               .arg(ultima)}
            << libros::regla::Perdido;
        // The refusal comes from the line with the impossible date that archivoDe adds to the
        // custom sales sample.
        QTest::newRow("a refusal with no control row")
            << ventas << QStringList{QStringLiteral("DELETE FROM AUX_MV_CTROL_CPTE WHERE MENSAJE LIKE 'ERROR Linea %'")}
            << libros::regla::RechazoCallado;
        // Of two equal payments, one booked; or one booked twice.
        QTest::newRow("one of two equal payments dropped")
            << caja
            << QStringList{QStringLiteral("DELETE FROM MV_ASIENTOS WHERE [NUMERO ASIENTO] = (SELECT MAX([NUMERO ASIENTO]) "
                                          "FROM MV_ASIENTOS WHERE TRIM(Cpte_Origen) = '555')")}
            << libros::regla::CajaPerdida;
        // The entry is copied whole under another number, so it balances, and only a comparison
        // with the payments in the file can tell that it is one too many.
        QTest::newRow("a payment booked once more")
            << caja << CopiarAsiento(QStringLiteral("SELECT MAX(ID) FROM MV_ASIENTOS WHERE TRIM(Cpte_Origen) = '558'"))
            << libros::regla::CajaDeMas;
        QTest::newRow("the rerun books again") << ventas << QStringList{QStringLiteral("rerun")} << libros::regla::Reasentado;
        QTest::newRow("a damaged file") << ventas << QStringList{QStringLiteral("damage")} << libros::regla::Integridad;
    }
    void cadaReglaSeDispara()
    {
        QFETCH(int, tipo);
        QFETCH(QStringList, sabotaje);
        QFETCH(QString, regla);
        const TipoImportacion t = *TipoImportacionDeNumero(tipo);
        const QString archivo = base_->archivo();
        const libros::Limite limite = libros::LimiteDe(archivo);
        QList<libros::Corrida> corridas = corridasDe(t);
        QCOMPARE(corridas.size(), 2);
        {
            // The rules must hold before anything is broken; otherwise a fault already there could
            // pass for the one made on purpose.
            const QStringList antes = libros::Verificar(archivo, limite, t, corridas);
            QVERIFY2(antes.isEmpty(), qPrintable(antes.join(u'\n')));
        }
        if (sabotaje == QStringList{QStringLiteral("rerun")}) {
            // The books are not touched. Only the result of the second run is changed to claim one
            // booking, where a rerun of the same file should have none.
            corridas[1].resultado.Altas = 1;
        } else if (sabotaje == QStringList{QStringLiteral("damage")}) {
            // Every page in the file, then the ledger's root page overwritten.
            QVERIFY(EjecutarEnOtraConexion(archivo, {QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")}).isEmpty());
            const qint64 pagina = Valor(QStringLiteral("PRAGMA page_size")).toLongLong();
            // SQLite numbers its pages from 1, so page n begins at (n - 1) * size: with pages of
            // 4096 bytes, root page 5 begins at byte 16384. Page 1 is ruled out below because it
            // also holds the header of the file, and damage there would be of another kind.
            const qint64 raiz =
                Valor(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'MV_ASIENTOS'")).toLongLong();
            QVERIFY(pagina > 0 && raiz > 1);
            QFile f(archivo);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek((raiz - 1) * pagina));
            // 64 bytes at the start of the page cover its b-tree header, which is enough to make
            // the table unreadable as one. The file is closed at the end of this branch, before
            // the check.
            f.write(QByteArray(64, '\x5a'));
        } else {
            // The whole list goes in one call, as CopiarAsiento needs for its temporary table. An
            // SQL error fails the test here, since a sabotage that did nothing would otherwise
            // look like a rule that kept quiet.
            const QString error = EjecutarEnOtraConexion(archivo, sabotaje);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        QStringList faltas;
        try {
            // Even a damaged file has to come back as a broken rule in the list; an exception
            // counts as a failure.
            faltas = libros::Verificar(archivo, limite, t, corridas);
        } catch (const KtError& e) {
            QFAIL(qPrintable(e.description));
        }
        // Each fault begins with the name of its rule and a colon, and the pattern is tied to the
        // start so that a name inside another message does not count. Other rules may fire too,
        // since one break can upset several.
        QVERIFY2(!faltas.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(regla) + u':')).isEmpty(),
                 qPrintable(regla + QStringLiteral(" did not fire:\n") + faltas.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TstReglasDeLosLibros)
#include "tst_reglasdeloslibros.moc"

// A voucher file through the whole road: the first byte picks the kind (custom sales or
// purchases, tax-site received or issued, hotel sales, hotel cash), the rest is the file.
// It is booked twice on a fresh copy of the demo database, and the books must then hold:
// every voucher once, every entry balanced, no voucher header of the runs without its entry
// and no entry without its header, the rerun booking nothing, and a sound database file.
// A broken rule aborts, which the fuzzer reports with the input.
#include "FuzzBaseDemo.h"
#include "data/Conexion.h"
#include "voucher_import/MotorImportacion.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {

fuzzdemo::BaseDemo& Base()
{
    static fuzzdemo::BaseDemo b("fuzz_ruta");
    return b;
}

// The first rows of a query on the database file, "a|b|c"; a query that fails aborts.
QStringList Filas(QSqlDatabase& db, const QString& sql, const QVariantList& valores = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec())
        fuzzdemo::Fallo("fuzz_ruta", sql + QStringLiteral(": ") + q.lastError().text());
    QStringList r;
    while (q.next() && r.size() < 5) {
        QStringList f;
        for (int i = 0; i < q.record().count(); ++i)
            f << q.value(i).toString();
        r << f.join(u'|');
    }
    return r;
}

// An entry: its number, period, month and register.
#define ASIENTO "[NUMERO ASIENTO], Periodo, MES_OPERATIVO, TRIM(Tipo_Reg)"
#define ENTEROS(x) "CAST(ROUND((" x ") * 10000) AS INTEGER)"

// The rules, each a query that returns the rows breaking it.
void Verificar(const QString& archivo, const QList<qint64>& corridas, bool conCabeceras, const QString& cuando)
{
    const QString nombre = QStringLiteral("fuzz-control");
    QStringList faltas;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(archivo);
        if (!db.open() || !registrarColaciones(db))
            fuzzdemo::Fallo("fuzz_ruta", QStringLiteral("no se abrio ") + archivo);
        QString lista;
        for (qint64 n : corridas)
            lista += (lista.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(n);
        if (lista.isEmpty())
            lista = QStringLiteral("-1");
        const auto regla = [&](const char* que, const QString& sql) {
            const QStringList r = Filas(db, sql);
            if (!r.isEmpty())
                faltas << QLatin1String(que) + QStringLiteral(":\n  ") + r.join(QStringLiteral("\n  "));
        };
        regla("comprobante asentado mas de una vez",
              QStringLiteral("SELECT TRIM(TC), TRIM(Sucursal), TRIM(Numero), TRIM(Letra), TRIM(CUENTA), COUNT(*) "
                             "FROM (SELECT DISTINCT " ASIENTO ", TC, Sucursal, Numero, Letra, CUENTA FROM MV_ASIENTOS "
                             "WHERE Secuencia = 1) GROUP BY 1, 2, 3, 4, 5 HAVING COUNT(*) > 1"));
        regla("asiento sin balancear",
              QStringLiteral("SELECT " ASIENTO ", SUM(CASE WHEN UPPER([DEBE-HABER]) = 'D' THEN " ENTEROS("Importe")
                             " ELSE -" ENTEROS("Importe") " END) AS s FROM MV_ASIENTOS GROUP BY 1, 2, 3, 4 HAVING s <> 0"));
        regla("linea sin debe ni haber o con importe negativo",
              QStringLiteral("SELECT ID, [DEBE-HABER], Importe FROM MV_ASIENTOS WHERE UPPER([DEBE-HABER]) NOT IN ('D', 'H') "
                             "OR [DEBE-HABER] IS NULL OR Importe < 0"));
        regla("asiento de la corrida sin primera linea o con dos",
              QStringLiteral("SELECT " ASIENTO ", SUM(Secuencia = 1) AS n FROM MV_ASIENTOS WHERE Transmision IN (%1) "
                             "GROUP BY 1, 2, 3, 4 HAVING n <> 1")
                  .arg(lista));
        regla("asiento de la corrida sin los datos de cabecera en su primera linea",
              QStringLiteral("SELECT " ASIENTO ", TC FROM MV_ASIENTOS WHERE Transmision IN (%1) AND Secuencia = 1 "
                             "AND TRIM(TC) NOT IN ('FP', 'NCFP', 'NCCP', 'CBFP', 'CB', 'FPC', 'PG', 'OPG') "
                             "AND COALESCE(TRIM(CabCuenta), '') = ''")
                  .arg(lista));
        regla("datos de cabecera fuera de la primera linea",
              QStringLiteral("SELECT " ASIENTO ", Secuencia FROM MV_ASIENTOS WHERE Transmision IN (%1) AND Secuencia <> 1 "
                             "AND COALESCE(TRIM(CabCuenta), '') <> ''")
                  .arg(lista));
        for (const char* tabla : {"V_MV_CPTE", "C_MV_CPTE"})
            regla("cabecera de la corrida sin su asiento",
                  QStringLiteral("SELECT '%2', h.TC, h.IDCOMPROBANTE, h.CUENTA FROM %2 h WHERE h.Transmision IN (%1) "
                                 "AND NOT EXISTS (SELECT 1 FROM MV_ASIENTOS a WHERE TRIM(a.TC) = TRIM(h.TC) "
                                 "AND TRIM(a.Sucursal) || TRIM(a.Numero) || TRIM(a.Letra) = TRIM(h.IDCOMPROBANTE) "
                                 "AND TRIM(a.CUENTA) = TRIM(h.CUENTA))")
                      .arg(lista, QLatin1String(tabla)));
        if (conCabeceras)
            regla("asiento de la corrida sin su cabecera",
                  QStringLiteral("SELECT " ASIENTO ", TC, Sucursal, Numero, Letra FROM MV_ASIENTOS a WHERE "
                                 "Transmision IN (%1) AND Secuencia = 1 AND NOT EXISTS (SELECT 1 FROM (SELECT TC, "
                                 "IDCOMPROBANTE, CUENTA FROM V_MV_CPTE UNION ALL SELECT TC, IDCOMPROBANTE, CUENTA FROM "
                                 "C_MV_CPTE) h WHERE TRIM(h.TC) = TRIM(a.TC) AND TRIM(h.IDCOMPROBANTE) = "
                                 "TRIM(a.Sucursal) || TRIM(a.Numero) || TRIM(a.Letra) AND TRIM(h.CUENTA) IN (SELECT "
                                 "TRIM(b.CUENTA) FROM MV_ASIENTOS b WHERE b.[NUMERO ASIENTO] = a.[NUMERO ASIENTO] AND "
                                 "b.Periodo = a.Periodo AND b.MES_OPERATIVO = a.MES_OPERATIVO AND b.Tipo_Reg = a.Tipo_Reg))")
                      .arg(lista));
        const QStringList integridad = Filas(db, QStringLiteral("PRAGMA integrity_check"));
        if (integridad != QStringList{QStringLiteral("ok")})
            faltas << QStringLiteral("integrity_check: ") + integridad.join(u' ');
        const QStringList claves = Filas(db, QStringLiteral("PRAGMA foreign_key_check"));
        if (!claves.isEmpty())
            faltas << QStringLiteral("foreign_key_check: ") + claves.join(u' ');
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
    if (!faltas.isEmpty())
        fuzzdemo::Fallo("fuzz_ruta", cuando + QStringLiteral("\n") + faltas.join(u'\n'));
}

qint64 Lineas()
{
    Recordset rs;
    gDB().AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS"), rs);
    return rs.Eof() ? -1 : rs.value(0).toLongLong();
}

const char* Extension(int tipo)
{
    switch (tipo) {
    case 2:
    case 3: return "csv";
    case 4:
    case 5: return "dat";
    default: return "txt";
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzdemo::BaseDemo& b = Base();
    // The demo books themselves keep every rule.
    b.Renovar();
    Verificar(gDB().gDBName, {}, false, QStringLiteral("base demo"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzzdemo::BaseDemo& b = Base();
    const int tipo = data[0] % 6;
    // A few hundred lines are enough to meet every rule; more only slows the search.
    size = std::min<size_t>(size, 32768);
    b.Renovar();
    const QString ruta =
        b.Escribir(QStringLiteral("comprobantes.") + QLatin1String(Extension(tipo)), data + 1, size - 1);
    OpcionesImportacion o;
    o.tipo = *TipoImportacionDeNumero(tipo);
    o.ruta = ruta;
    o.soloComparar = false;
    const bool compras = tipo == 1 || tipo == 2;
    o.ctaCompra = compras ? QStringLiteral("511010001") : QStringLiteral("411010001");
    o.ctaIva = compras ? QStringLiteral("113010001") : QStringLiteral("213010001");
    o.ctaPercIva = o.ctaPercIibb = o.ctaIva;

    QList<qint64> corridas;
    ResultadoImportacion r[2];
    qint64 lineas[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        try {
            MotorImportacion m(o);
            r[i] = m.ControlImportacion();
        } catch (const KtError&) {
        }
        if (!r[i].ArchivoInforme.isEmpty())
            QFile::remove(r[i].ArchivoInforme);
        bool ok = false;
        const qint64 n = r[i].NroTransmision.trimmed().toLongLong(&ok);
        if (ok)
            corridas << n;
        lineas[i] = Lineas();
    }
    const QString cuando = QStringLiteral("tipo %1, corridas %2 / %3 (altas %4 / %5)")
                               .arg(tipo)
                               .arg(r[0].NroTransmision, r[1].NroTransmision)
                               .arg(r[0].Altas)
                               .arg(r[1].Altas);
    if (qEnvironmentVariableIsSet("KT_FUZZ_VERBOSO"))
        std::fprintf(stderr, "fuzz_ruta: %s, lineas %lld\n", qPrintable(cuando), lineas[1]);
    // The rerun finds every voucher the first run booked.
    if (r[1].fin == FinImportacion::Finalizada && (r[1].Altas != 0 || lineas[1] != lineas[0]))
        fuzzdemo::Fallo("fuzz_ruta", QStringLiteral("la segunda corrida asento de nuevo: ") + cuando
                                         + QStringLiteral(", lineas %1 -> %2").arg(lineas[0]).arg(lineas[1]));
    // A self-test of the rules: KT_FUZZ_SABOTAJE holds a statement run on the books before
    // they are checked (each rule must then abort).
    const QString sabotaje = qEnvironmentVariable("KT_FUZZ_SABOTAJE");
    if (!sabotaje.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz-sabotaje"));
        db.setDatabaseName(gDB().gDBName);
        if (db.open() && registrarColaciones(db)) {
            QSqlQuery q(db);
            if (!q.exec(sabotaje))
                std::fprintf(stderr, "fuzz_ruta: sabotaje rechazado: %s\n", qPrintable(q.lastError().text()));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("fuzz-sabotaje"));
    }
    Verificar(gDB().gDBName, corridas, tipo != 5, cuando);
    return 0;
}

// The subdiary journal of one register over a 20,000-entry, 80,000-line ledger (two debit
// and two credit lines per entry) on the embedded engine: seconds of the preparation
// (goal < 60 s) and the process's peak resident memory (goal < 200 MB).
// Run by hand: bench_subdiarios [folder for the database] (default: the temporary folder).
#include "accounting/Lbc_Asiento.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/SentenciaParametros.h"
#include "platform/ui/UserInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>

// Fills a fresh SQLite database with the schema, the demo data and a synthetic ledger, then times
// one GeneraAuxiliarSubdiarios call over the whole of 2024 through the global connection. Building
// the base and inserting the lines stay outside the timed span. The exit status is 0 only if the
// row count and both goals hold.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (qEnvironmentVariableIsEmpty("KT_SOURCE_DIR"))
        qputenv("KT_SOURCE_DIR", KT_SOURCE_DIR);
    const QStringList args = app.arguments();
    // The argument names the parent folder: the database goes into a uniquely named subfolder,
    // which QTemporaryDir deletes on exit.
    QTemporaryDir dir(QDir(args.size() > 1 ? args.at(1) : QDir::tempPath()).filePath(QStringLiteral("bench-XXXXXX")));
    const QString base = QDir(dir.path()).filePath(QStringLiteral("diario.db"));
    const QString esquema = CarpetaEsquema();
    QString error;
    if (!CrearBaseSqlite(base, {QDir(esquema).filePath(QStringLiteral("schema.sql")),
                                QDir(esquema).filePath(QStringLiteral("demo.sql"))},
                         &error)) {
        out << "base: " << error << Qt::endl;
        return 1;
    }
    DB_Dll& db = gDB();
    db.gServidor = QStringLiteral("sqlite");
    db.gDBName = base;
    db.OpenServerADODB(false, 3, QString(), false, false);
    db.gEsAdmin = true;
    if (!db.gOpenFlag)
        return 1;

    const int entradas = 20000;
    const char* cuentas[] = {"111010002", "111010003", "21204", "21205"};
    // One transaction spans all the inserts; otherwise SQLite would commit each of the 80,000 on
    // its own.
    db.gCnn->BeginTrans();
    for (int e = 0; e < entradas; ++e) {
        const int mes = 1 + e % 12;
        // Days stop at 28, so the date is valid in every month. Entry 30 falls on 3 July with
        // number 30 / 12 + 1 = 3; entries 24 to 35 share that number, one per month.
        const QDate fecha(2024, mes, 1 + e % 28);
        for (int k = 0; k < 4; ++k)
            EjecutaSentenciaParametros(
                db,
                QStringLiteral("INSERT INTO MV_ASIENTOS (Tipo_Reg, Fecha, Periodo, MES_OPERATIVO, [NUMERO ASIENTO], "
                               "[DEBE-HABER], CUENTA, Importe, TC, Sucursal, Numero, Letra, CabImporte, Detalle) "
                               "VALUES ('  VE', ?, 2024, ?, ?, ?, ?, 10, '  FC', '0001', ?, 'A', 20, 'VENTA')"),
                {fecha, mes, e / 12 + 1, QLatin1String(k < 2 ? "D" : "H"), QLatin1String(cuentas[k]),
                 QStringLiteral("%1").arg(e, 8, 10, QLatin1Char('0'))});
    }
    db.gCnn->CommitTrans();

    platform::ScopedScript guion;
    gUsuarioLogeado = QStringLiteral("BENCH");
    Lbc_Asiento reglas;
    QElapsedTimer t;
    t.start();
    reglas.GeneraAuxiliarSubdiarios(QStringLiteral("01/01/2024"), QStringLiteral("31/12/2024"), QStringLiteral("VE"));
    const double s = t.elapsed() / 1000.0;
    const int filas = EjecutaConParametros(db, QStringLiteral("SELECT COUNT(*) FROM AUX_SUBDIARIOS"), {}).filas.first().value(0).toInt();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in KiB. The peak covers the whole process, the filling included.
    const double mb = u.ru_maxrss / 1024.0;
    out << "journal of " << entradas << " entries, " << 4 * entradas << " lines: " << filas << " rows" << Qt::endl;
    out << "seconds: " << QString::number(s, 'f', 2) << " (goal < 60)" << Qt::endl;
    out << "peak memory MB: " << QString::number(mb, 'f', 1) << " (goal < 200)" << Qt::endl;
    LiberarGDB();
    // Two rows per entry, 40,000 here, are required, so a quick run that wrote too little fails.
    return filas == 2 * entradas && s < 60 && mb < 200 ? 0 : 1;
}

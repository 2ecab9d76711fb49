// Export of 10,000 and 100,000 rows of 8 columns to .xlsx, each in a process of its own:
// rows, seconds, rows per second and peak RSS. Goals: the 100,000 peak within 16 MB of the
// 10,000 one; at least 10,000 rows per second.
#include "platform/workbook/XlsWorkbook.h"
#include "data/CrearBase.h"
#include "data/DB_Dll.h"
#include "grid/ModExportarExcel.h"
#include "platform/ui/UserInteraction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

namespace {

// Both roles of the program write here: the parent prints its table to the terminal, while a
// child's output goes down a pipe that main reads as data. Anything extra the child printed before
// its result would shift the fields.
QTextStream out(stdout);

// Creates T_BENCH and inserts the rows through a named connection of its own, apart from the one
// Hijo opens. Returns false if the file can't be opened or an insert fails.
bool Llenar(const QString& archivo, int filas)
{
    {
        // The inner block ends the life of db and q before removeDatabase, which needs that no
        // object still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("llenar"));
        db.setDatabaseName(archivo);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE T_BENCH (ID INTEGER, CANTIDAD INTEGER, IMPORTE DECIMAL(18,2), CODIGO VARCHAR(10), "
                              "FECHA DATETIME, NOMBRE VARCHAR(50), CUENTA VARCHAR(15), NOTA VARCHAR(40), TASA FLOAT)"));
        // One transaction holds all the inserts; otherwise SQLite would commit each row by itself,
        // which is far slower.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO T_BENCH VALUES (?,?,?,?,?,?,?,?,?)"));
        // ID runs from 0 to filas - 1, so a filter ID < n picks exactly n rows.
        for (int i = 0; i < filas; ++i) {
            q.addBindValue(i);
            q.addBindValue(i % 97);
            q.addBindValue(i * 1.25);
            q.addBindValue(QStringLiteral("%1").arg(i % 1000, 4, 10, QLatin1Char('0')));
            // The day stays within 1 to 28, valid in every month: row 13 gives month 2 and day 14,
            // 2024-02-14.
            q.addBindValue(QStringLiteral("2024-%1-%2 00:00:00").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("Cliente %1").arg(i));
            q.addBindValue(QStringLiteral("1110100%1").arg(i % 9));
            q.addBindValue(QStringLiteral("nota de la fila %1").arg(i));
            q.addBindValue(0.21);
            if (!q.exec())
                return false;
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("llenar"));
    return true;
}

// Runs one export in the child and prints one line of five fields: rows, seconds, rows per second,
// peak RSS and 1 or 0 for success. If the connection doesn't open it prints nothing, which main
// takes as a failure.
int Hijo(const QString& archivo, int filas)
{
    platform::ScopedScript guion;
    DB_Dll& g = gDB();
    g.gServidor = QStringLiteral("sqlite");
    g.gDBName = archivo;
    g.OpenServerADODB(false, 3, QString(), false, false);
    g.gEsAdmin = true;
    if (!g.gOpenFlag)
        return 1;
    QTemporaryDir dir;
    QString sql = QStringLiteral("SELECT CANTIDAD, IMPORTE, CODIGO, FECHA, NOMBRE, CUENTA, NOTA, TASA FROM T_BENCH WHERE ID < %1").arg(filas);
    QElapsedTimer t;
    // Started after the connection is open, so the seconds cover only the export.
    t.start();
    const QString ruta = grid::ExportarExcelPorRS(sql, false, QStringLiteral("Bench"), QString(),
                                                  dir.filePath(QStringLiteral("b.xlsx")), nullptr, 0, QStringLiteral("IMPORTE"));
    const double s = t.elapsed() / 1000.0;
    // The peak is a high-water mark for the whole life of the process and never falls, so a second
    // export in the same process would inherit the first one's peak.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    out << filas << ' ' << s << ' ' << (s > 0 ? filas / s : 0) << ' ' << u.ru_maxrss << ' ' << (ruta.isEmpty() ? 0 : 1)
        << Qt::endl;
    return ruta.isEmpty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::setXlsReaderProgram(QStringLiteral(KT_BUILD_DIR "/KTLeerLibro"));
    // The program starts itself again with "hijo", the database path and a row count; this branch
    // returns before any database is built.
    if (argc > 3 && QByteArray(argv[1]) == "hijo")
        return Hijo(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    QTemporaryDir tmp;
    const QString archivo = QDir(tmp.path()).filePath(QStringLiteral("bench.db"));
    QString error;
    if (!CrearBaseSqlite(archivo, {QDir(CarpetaEsquema()).filePath(QStringLiteral("schema.sql"))}, &error)
        || !Llenar(archivo, 100000)) {
        out << "base: " << error << Qt::endl;
        return 1;
    }
    out << "rows      seconds  rows/s    peak RSS" << Qt::endl;
    double rss[2] = {0, 0};
    double velocidad = 1e12;
    const int tamanos[] = {10000, 100000};
    for (int i = 0; i < 2; ++i) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"hijo", archivo, QString::number(tamanos[i])});
        p.waitForFinished(-1);
        const QStringList c = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().split(' ');
        // The size is checked first because a child that died early leaves fewer than five fields,
        // and c[4] would then be out of range.
        if (c.size() < 5 || c[4] != "1") {
            out << "export of " << tamanos[i] << " rows failed" << Qt::endl;
            return 1;
        }
        // Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB.
        rss[i] = c[3].toDouble() / 1024.0;
        velocidad = std::min(velocidad, c[2].toDouble());
        out << QStringLiteral("%1 %2 %3 %4 MiB").arg(c[0], -9).arg(c[1].toDouble(), 8, 'f', 2).arg(c[2].toDouble(), 9, 'f', 0)
                   .arg(rss[i], 7, 'f', 1)
            << Qt::endl;
    }
    out << Qt::endl << QStringLiteral("peak growth 10,000 -> 100,000: %1 MiB (goal <= 16)  %2")
                           .arg(rss[1] - rss[0], 0, 'f', 1).arg(rss[1] - rss[0] <= 16 ? "ok" : "OVER")
        << Qt::endl;
    out << QStringLiteral("slowest: %1 rows/s (goal >= 10,000)  %2").arg(velocidad, 0, 'f', 0).arg(velocidad >= 10000 ? "ok" : "UNDER")
        << Qt::endl;
    // A missed goal shows only as OVER or UNDER in the text; the exit status tells just whether
    // the exports ran.
    return 0;
}

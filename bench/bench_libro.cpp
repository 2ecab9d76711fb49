// A workbook of 65,000 rows of 10 cells turned into the work file: through the converter
// process (what the program does) against FreeXL read in this process, with the peak memory
// of each. Run by hand: bench_libro [rows].
#include "masterdata/KT_ImportacionMaestros.h"
#include "platform/util/LibSistema.h"
#include "platform/workbook/XlsWorkbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Builds an .xls workbook with python3 and xlwt, then measures two ways of reading it: XlsWorkbook
// cell by cell, and ConvertirArchivoATexto. The direct read runs in a forked child so that the
// workbook it loads never counts in this process's own peak, which main asks for after the
// conversion. The goals are printed beside the figures and leave the exit code alone; main returns
// 1 where the workbook could not be written.
QTextStream out(stdout);

// Columns take turns by c % 3: 0, 3, 6 and 9 hold text, 1, 4 and 7 numbers, 2, 5 and 8 dates. Row
// 0 is filled like the rest, so the sheet has filas + 1 rows and a reader starting at row 1 sees
// filas of them.
bool Libro(const QString& ruta, int filas)
{
    const char* programa = R"PY(
import datetime, sys, xlwt
ruta, filas = sys.argv[1], int(sys.argv[2])
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Datos")
fecha = xlwt.easyxf(num_format_str="DD/MM/YYYY")
for f in range(filas + 1):
    for c in range(10):
        if c % 3 == 0:
            ws.write(f, c, "texto %d ñ" % (f % 977))
        elif c % 3 == 1:
            ws.write(f, c, f * 1.25 + c)
        else:
            ws.write(f, c, datetime.date(2024, 1, 1 + f % 28), fecha)
wb.save(ruta)
)PY";
    // A python3 that cannot start or that crashes gives a negative result, so comparing with 0
    // covers those cases as well as a failed script.
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QString::fromUtf8(programa), ruta, QString::number(filas)})
        == 0;
}

// Reads every cell in a child of this bench (FreeXL in-process, as before the converter):
// its seconds and peak memory in MB.
void LecturaDirecta(const QString& ruta, double& segundos, double& mb)
{
    QElapsedTimer t;
    t.start();
    const pid_t p = ::fork();
    if (p == 0) {
        platform::XlsWorkbook l;
        if (l.open(ruta) != platform::XlsWorkbook::OpenResult::Ok || !l.selectSheet(QStringLiteral("Datos")))
            ::_exit(1);
        // The sum turns the reading into an exit code. _exit skips the static destructors and the
        // stdio flush, which belong to the parent.
        qint64 n = 0;
        for (quint32 f = 1; f < l.rowCount(); ++f)
            for (quint16 c = 0; c < l.columnCount(); ++c)
                n += l.cellText(f, c).size();
        ::_exit(n > 0 ? 0 : 1);
    }
    int estado = 0;
    rusage uso{};
    ::wait4(p, &estado, 0, &uso);
    segundos = t.elapsed() / 1000.0;
    mb = uso.ru_maxrss / 1024.0;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::setXlsReaderProgram(QStringLiteral(KT_BUILD_DIR "/KTLeerLibro"));
    const int filas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 65000;
    QTemporaryDir dir;
    LibSistema::EstablecerBaseTemporal(dir.path());
    const QString libro = dir.filePath(QStringLiteral("libro.xls"));
    if (!Libro(libro, filas)) {
        out << "no se pudo escribir el libro (python3 con xlwt)" << Qt::endl;
        return 1;
    }
    double directo = 0, mbDirecto = 0;
    LecturaDirecta(libro, directo, mbDirecto);

    QElapsedTimer t;
    t.start();
    // The conversion replaces the path it is given with that of the work file, so it gets a copy;
    // ruta is then the file measured and removed below.
    QString ruta = libro;
    ConvertirArchivoATexto(ruta, QStringLiteral("Datos$"));
    const double convertido = t.elapsed() / 1000.0;
    rusage hijos{};
    ::getrusage(RUSAGE_CHILDREN, &hijos);  // the largest child: the converter or the reader above
    rusage propio{};
    ::getrusage(RUSAGE_SELF, &propio);
    out << "filas: " << filas << " columnas: 10 archivo de trabajo: " << QFile(ruta).size() / 1024 << " KB" << Qt::endl;
    out << "FreeXL en el proceso: " << QString::number(directo, 'f', 2) << " s, " << QString::number(mbDirecto, 'f', 0)
        << " MB" << Qt::endl;
    out << "conversion por KTLeerLibro: " << QString::number(convertido, 'f', 2)
        << " s (objetivo: a lo sumo 1,5 veces FreeXL en el proceso + 0,2 s)" << Qt::endl;
    out << "memoria del programa durante la conversion: " << QString::number(propio.ru_maxrss / 1024.0, 'f', 0)
        << " MB (objetivo: no mas que FreeXL en el proceso)" << Qt::endl;
    out << "memoria del mayor proceso hijo: " << QString::number(hijos.ru_maxrss / 1024.0, 'f', 0) << " MB" << Qt::endl;
    QFile::remove(ruta);
    return 0;
}

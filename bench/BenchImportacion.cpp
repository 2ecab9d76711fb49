// Speed of one import run: a fresh demo database, a custom sales file of N vouchers, and
// KTImportarArchivo run on it as a child process. Prints vouchers/s, lines/s and the
// child's peak resident memory beside their goals.
//   BenchImportacion [N]   (default 2000)
#include "GeneradorVentas.h"
#include "data/CrearBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Everything happens inside one temporary folder, in an order later steps depend on: main builds
// the database, sets the DEMO user's password, writes the sales file and only then starts the
// import. Correr spawns the importer with its output sent to a file and hands back its exit code
// and memory use; main then picks the voucher counts out of that file. Both child programs inherit
// the environment, so main sets its variables before starting either one.
extern char** environ;

namespace {

// The goals are only printed beside the figures; missing one does not change the exit code.
constexpr double kMetaComprobantesSeg = 100.0;
constexpr double kMetaLineasSeg = 100.0;
constexpr double kMetaMemoriaMiB = 150.0;

// Runs the program with its output in `salida`; the exit code and the peak resident
// memory in KiB, or -1 when it could not be started.
int Correr(const QString& programa, const QStringList& args, const QString& salida, long* maxRssKiB)
{
    std::vector<QByteArray> bytes;
    bytes.push_back(QFile::encodeName(programa));
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    // argv holds bare pointers into `bytes`, so that vector is filled first, stays unchanged from
    // here on and outlives the spawn. The list must end in a null pointer.
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    const QByteArray out = QFile::encodeName(salida);
    posix_spawn_file_actions_addopen(&acciones, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&acciones, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so `programa` has to be a path to the file. A non-zero
    // result means no child exists and there is nothing to wait for.
    const int r = posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    if (r != 0)
        return -1;
    int estado = 0;
    struct rusage uso {};
    // wait4 returns the usage of this one child; RUSAGE_CHILDREN would also take in
    // KTClaveUsuario, which ran earlier.
    if (wait4(pid, &estado, 0, &uso) < 0)
        return -1;
    *maxRssKiB = uso.ru_maxrss;
    // A child ended by a signal has no exit code and gives -1 too, although its memory figure has
    // already been stored.
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = app.arguments().value(1, QStringLiteral("2000")).toInt();
    const QString fuentes = QStringLiteral(KT_SOURCE_DIR);
    const QString binarios = QStringLiteral(KT_BUILD_DIR);
    if (qEnvironmentVariableIsEmpty("KT_DB_DIR"))
        qputenv("KT_DB_DIR", QFile::encodeName(fuentes + QStringLiteral("/db")));

    // The folder and all that is in it are deleted when `dir` goes out of scope, on the early
    // returns as well.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The child's temporary folder (reports, copies) inside ours.
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QString base = dir.filePath(QStringLiteral("bench.db"));
    QString error;
    if (!CrearBaseSqlite(base, {CarpetaEsquema() + QStringLiteral("/schema.sql"), CarpetaEsquema() + QStringLiteral("/demo.sql")},
                         &error)) {
        std::fprintf(stderr, "BenchImportacion: %s\n", qPrintable(error));
        return 1;
    }
    QProcess clave;
    clave.start(binarios + QStringLiteral("/KTClaveUsuario"),
                {QStringLiteral("--base"), base, QStringLiteral("--usuario"), QStringLiteral("DEMO")});
    // This line has to match the @Password given to the importer below. Closing the channel after
    // it lets the child see the end of its input.
    clave.write("demo\n");
    clave.closeWriteChannel();
    if (!clave.waitForFinished(60000) || clave.exitCode() != 0) {
        std::fprintf(stderr, "BenchImportacion: KTClaveUsuario fallo\n");
        return 1;
    }
    const QString archivo = dir.filePath(QStringLiteral("ventas.dat"));
    if (!GenerarVentasPersonalizadas(archivo, n, &error)) {
        std::fprintf(stderr, "BenchImportacion: %s\n", qPrintable(error));
        return 1;
    }

    const QString salida = dir.filePath(QStringLiteral("salida.txt"));
    long rss = 0;
    QElapsedTimer reloj;
    // The clock covers the child's whole life, start-up and opening the database included, but
    // none of the preparation above.
    reloj.start();
    const int codigo = Correr(binarios + QStringLiteral("/KTImportarArchivo"),
                              {QStringLiteral("@Server=sqlite; @DbName=%1; @Usuario=DEMO; @Password=demo; orbe@").arg(base),
                               QStringLiteral("--tipo"), QStringLiteral("0"), QStringLiteral("--archivo"), archivo,
                               QStringLiteral("--alta")},
                              salida, &rss);
    const double segundos = std::max(reloj.nsecsElapsed() / 1e9, 1e-6);
    QFile f(salida);
    // If the output cannot be read the text is empty, neither pattern matches and the counts print
    // as blanks.
    const QString texto = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    const auto altas = QRegularExpression(QStringLiteral("Altas: (\\d+)")).match(texto);
    const auto rechazados = QRegularExpression(QStringLiteral("Rechazados: (\\d+)")).match(texto);

    std::printf("comprobantes en el archivo: %d  salida del hijo: %d  tiempo: %.2f s\n", n, codigo, segundos);
    std::printf("grabados: %s  rechazados: %s\n", qPrintable(altas.captured(1)), qPrintable(rechazados.captured(1)));
    // The rate counts every voucher in the file, rejected ones too: 2000 in 10 s give 200.0.
    std::printf("comprobantes/s: %.1f  (meta >= %.0f)\n", n / segundos, kMetaComprobantesSeg);
    std::printf("lineas/s:       %.1f  (meta >= %.0f)\n", n / segundos, kMetaLineasSeg);
    std::printf("memoria maxima: %.1f MiB  (meta <= %.0f MiB)\n", rss / 1024.0, kMetaMemoriaMiB);
    return codigo == 0 ? 0 : 1;
}

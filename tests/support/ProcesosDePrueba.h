#pragma once
// Concurrency tests run this same test program again as worker processes: main() sees the
// worker's environment variable and does the work instead of the tests.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>

// What a worker did.
struct ResultadoHijo {
    bool termino = false;  // finished within the bound (else it was killed)
    QProcess::ExitStatus estado = QProcess::CrashExit;
    int codigo = -1;
    QByteArray salida;   // standard output, when collected
    QByteArray errores;  // standard error, when collected
    // Finished in time, normally, with exit code 0.
    bool bien() const { return termino && estado == QProcess::NormalExit && codigo == 0; }
    // How it ended, with the end of its error output, for a failed check.
    QString descripcion() const;
};

// Where a worker's output goes.
enum class SalidaHijo {
    Recoger,          // kept in ResultadoHijo
    ReenviarErrores,  // standard error to ours, standard output kept
    Reenviar,         // both to ours
    Descartar,        // both thrown away
};

// Starts this test program once per entry of `entornos`, all at once, each with the
// entry's variables added to our environment; waits for each at most `esperaMs`
// (killing any that overruns) and returns what each did, in order.
QList<ResultadoHijo> CorrerHijos(const QList<QMap<QString, QString>>& entornos, int esperaMs, SalidaHijo salida);

// Opens gDB as administrator on the embedded database file the workers and the test share;
// false when it does not open.
bool AbrirBaseCompartida(const QString& archivo);

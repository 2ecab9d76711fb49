/*
 * Launches copies of the running test program as concurrent workers and reports how each ended; it
 * also opens the database they share. CorrerHijos configures all the processes, starts them
 * together, then collects them in list order, so results line up with the environments passed in.
 */
#include "support/ProcesosDePrueba.h"

#include "data/DB_Dll.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <memory>
#include <vector>

QString ResultadoHijo::descripcion() const
{
    QString d = !termino ? QStringLiteral("did not finish in time")
                : estado != QProcess::NormalExit ? QStringLiteral("crashed")
                                                 : QStringLiteral("exit code %1").arg(codigo);
    if (!errores.isEmpty())
        d += QLatin1Char('\n') + QString::fromUtf8(errores.right(3000));
    return d;
}

QList<ResultadoHijo> CorrerHijos(const QList<QMap<QString, QString>>& entornos, int esperaMs, SalidaHijo salida)
{
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> procesos;
    for (const auto& variables : entornos) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto v = variables.cbegin(); v != variables.cend(); ++v)
            env.insert(v.key(), v.value());
        p->setProcessEnvironment(env);
        switch (salida) {
        case SalidaHijo::Recoger:
            break;
        case SalidaHijo::ReenviarErrores:
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            break;
        case SalidaHijo::Reenviar:
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            break;
        case SalidaHijo::Descartar:
            p->setStandardOutputFile(QProcess::nullDevice());
            p->setStandardErrorFile(QProcess::nullDevice());
            break;
        }
        procesos.push_back(std::move(p));
    }
    // No worker is waited for until all are started; otherwise they would run one after another.
    for (auto& p : procesos)
        p->start(QCoreApplication::applicationFilePath(), {});
    QList<ResultadoHijo> resultados;
    for (auto& p : procesos) {
        ResultadoHijo r;
        // The bound restarts for each worker: with 3 workers and 1000 ms, the third may run 3000
        // ms or more before it is killed.
        r.termino = p->waitForFinished(esperaMs);
        if (!r.termino) {
            p->kill();
            p->waitForFinished(5000);
        }
        r.estado = p->exitStatus();
        r.codigo = p->exitCode();
        // Empty for a stream that was forwarded or discarded.
        r.salida = p->readAllStandardOutput();
        r.errores = p->readAllStandardError();
        resultados << r;
    }
    return resultados;
}

bool AbrirBaseCompartida(const QString& archivo)
{
    DB_Dll& db = gDB();
    // Server kind and file are set first, since the open call receives neither as an argument.
    db.gServidor = QStringLiteral("sqlite");
    db.gDBName = archivo;
    db.OpenServerADODB(false, 3, QString(), false, false);
    db.gEsAdmin = true;
    return db.gCnn->isOpen();
}

/*
 * Runs the build's command-line tools and Python scripts as blocking child processes. Each caller
 * configures and starts its own QProcess, then passes it to Esperar, which bounds the wait and
 * gathers exit state and output into a ResultadoHijo.
 */
#include "support/HerramientasDePrueba.h"

#include <QProcessEnvironment>

namespace {

ResultadoHijo Esperar(QProcess& p, int esperaMs)
{
    ResultadoHijo r;
    r.termino = p.waitForFinished(esperaMs);
    if (!r.termino) {
        // Reap the killed child before reading its status and output; a program that failed to
        // start also lands here.
        p.kill();
        p.waitForFinished(5000);
    }
    r.estado = p.exitStatus();
    r.codigo = p.exitCode();
    r.salida = p.readAllStandardOutput();
    r.errores = p.readAllStandardError();
    return r;
}

}  // namespace

QString LineaUsuarioDemo(const QString& bin, const QString& base)
{
    QProcess clave;
    clave.start(bin + QStringLiteral("/KTClaveUsuario"),
                {QStringLiteral("--base"), base, QStringLiteral("--usuario"), QStringLiteral("DEMO")});
    clave.write("demo\n");
    // Closing the channel gives the tool end of input after the password line, so it cannot block
    // waiting for more.
    clave.closeWriteChannel();
    if (!Esperar(clave, 60000).bien())
        return {};
    return QStringLiteral("@Server=sqlite; @DbName=%1; @Usuario=DEMO; @Password=demo; orbe@").arg(base);
}

ResultadoHijo CorrerPython(const QStringList& args, int esperaMs)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), args);
    return Esperar(py, esperaMs);
}

ResultadoHijo CorrerImportarArchivo(const QString& bin, const QStringList& args, const QString& temporal, int esperaMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temporal);
    p.setProcessEnvironment(env);
    p.start(bin + QStringLiteral("/KTImportarArchivo"), args);
    return Esperar(p, esperaMs);
}

/*
 * Parses a command line into options and positional arguments. The caller declares options with
 * opcion and sets the error status with salidaUso before calling Leer. Leer returns nullopt when
 * the program should go on, otherwise the exit status: 0 after help, salidaUso_ after a rejected
 * argument.
 */
#include "platform/util/Argumentos.h"

#include "platform/text/LineReader.h"

namespace platform {

Argumentos::Argumentos(QString programa, QString uso, int maxPosicionales)
    : programa_(std::move(programa)), uso_(std::move(uso)), maxPosicionales_(maxPosicionales)
{
}

Argumentos& Argumentos::opcion(const QString& nombre, bool conValor)
{
    opciones_.insert(nombre, conValor);
    return *this;
}

Argumentos& Argumentos::salidaUso(int status)
{
    salidaUso_ = status;
    return *this;
}

void Argumentos::EscribirUso(FILE* destino) const
{
    std::fputs(uso_.toLocal8Bit().constData(), destino);
    std::fflush(destino);
}

int Argumentos::Rechazar(const QString& motivo) const
{
    // The motive may carry what was typed: no control characters reach the terminal.
    std::fprintf(stderr, "%s: %s\n", programa_.toLocal8Bit().constData(), withoutControls(motivo).toLocal8Bit().constData());
    EscribirUso(stderr);
    return salidaUso_;
}

std::optional<int> Argumentos::Leer(const QStringList& args)
{
    // Only the results are cleared; the declared options stay, so Leer can be called again.
    valores_.clear();
    posicionales_.clear();
    // Help wins wherever it stands among the options: nothing else is looked at.
    for (const QString& a : args) {
        if (a == u"--")
            break;
        if (a == u"--help" || a == u"-h" || a == u"--ayuda") {
            EscribirUso(stdout);
            return 0;
        }
    }
    bool soloPosicionales = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!soloPosicionales && a == u"--") {
            soloPosicionales = true;
            continue;
        }
        // A lone "-" is a positional, and so is everything after the first "--".
        if (!soloPosicionales && a.size() > 1 && a.startsWith(u'-')) {
            // Splits at the first "=": "--a=b=c" gives the name "--a" and the value "b=c".
            const qsizetype igual = a.indexOf(u'=');
            const QString nombre = igual > 0 ? a.left(igual) : a;
            const auto it = opciones_.constFind(nombre);
            if (it == opciones_.constEnd())
                return Rechazar(QStringLiteral("argumento desconocido: ") + a);
            // The stored flag tells whether the option takes a value.
            if (!*it) {
                if (igual > 0)
                    return Rechazar(QStringLiteral("%1 no lleva valor").arg(nombre));
                valores_.insert(nombre, QString());
            } else if (igual > 0) {
                valores_.insert(nombre, a.mid(igual + 1));
            } else if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"))) {
                // Consumes the next argument as the value. One that starts with "--" is refused
                // above, but "-5" is accepted.
                valores_.insert(nombre, args[++i]);
            } else {
                return Rechazar(QStringLiteral("falta el valor de ") + nombre);
            }
            continue;
        }
        if (posicionales_.size() >= maxPosicionales_)
            return Rechazar(QStringLiteral("argumento de mas: ") + a);
        posicionales_ << a;
    }
    return std::nullopt;
}

QStringList Argumentos::DeArgv(int argc, char** argv)
{
    QStringList r;
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i)
        r << QString::fromLocal8Bit(argv[i]);
    return r;
}

}  // namespace platform

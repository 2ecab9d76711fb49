#pragma once
// The arguments of the command-line tools, read one way for all of them:
//   --help, -h or --ayuda (before "--"): the usage on standard output, status 0;
//   an option the tool does not take, a value missing, or a positional argument more than
//   the tool takes: the reason and the usage on standard error, the usage status (2);
//   "--opcion VALOR" or "--opcion=VALOR"; a value that begins with "--" is taken only in
//   the second form (a forgotten value never swallows the next option);
//   "--" ends the options: what follows is positional, whatever it begins with.
// A tool acts only after Leer has answered nothing, so a mistyped option creates nothing.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace platform {

class Argumentos {
public:
    // `uso`: the usage text, one or more lines ending in a line end.
    Argumentos(QString programa, QString uso, int maxPosicionales);

    // An option the tool takes ("--demo"); `conValor` when a value follows it.
    Argumentos& opcion(const QString& nombre, bool conValor = false);
    // The status of a wrong use (2 unless the tool's callers read 2 as something else).
    Argumentos& salidaUso(int status);

    // Reads the arguments (without the program's name). nullopt: go on; otherwise the
    // status the tool ends with, the help or the refusal already printed.
    std::optional<int> Leer(const QStringList& args);

    bool tiene(const QString& nombre) const { return valores_.contains(nombre); }
    QString valor(const QString& nombre, const QString& porOmision = QString()) const
    {
        return valores_.value(nombre, porOmision);
    }
    const QStringList& posicionales() const { return posicionales_; }

    // A refusal found by the tool after reading: "<programa>: <motivo>" and the usage on
    // standard error; answers the usage status.
    int Rechazar(const QString& motivo) const;
    // The usage on `destino`.
    void EscribirUso(FILE* destino) const;

    // The argument list of argv, each as the system's encoding reads it.
    static QStringList DeArgv(int argc, char** argv);

private:
    QString programa_, uso_;
    int maxPosicionales_;
    int salidaUso_ = 2;
    QHash<QString, bool> opciones_;  // name -> takes a value
    QHash<QString, QString> valores_;
    QStringList posicionales_;
};

}  // namespace platform

// Sets the password of an application user: stores its salted hash in TA_USUARIOS, or
// prints the hash. The password is read from standard input (without echo on a
// terminal), never from the command line.
//   KTClaveUsuario --hash
//   KTClaveUsuario --base ARCHIVO|BASE --usuario NOMBRE [--servidor sqlite|SERVIDOR]
// A server other than "sqlite" is reached with the installation's database login.
#include "data/DB_Dll.h"
#include "data/SentenciaParametros.h"
#include "platform/util/Argumentos.h"
#include "platform/util/LibSistema.h"
#include "platform/os/Process.h"
#include "platform/util/PasswordHash.h"
#include "startup/InstalacionConfig.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
QString leerClave()
{
    // Echo is switched off and restored only on a terminal; with a pipe or a file there are no
    // terminal settings to change, and no prompt is shown.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios antes{};
    if (terminal) {
        // The prompt goes to the error stream, so that with --hash the standard output holds the
        // hash alone and can be redirected.
        std::fprintf(stderr, "Clave: ");
        ::tcgetattr(STDIN_FILENO, &antes);
        // Works on a copy, since the untouched settings in `antes` are what is put back after the
        // line is read.
        termios sinEco = antes;
        sinEco.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &sinEco);
    }
    std::string linea;
    std::getline(std::cin, linea);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &antes);
        // The Enter key was not echoed, so the line break is written here.
        std::fprintf(stderr, "\n");
    }
    QString clave = QString::fromStdString(linea);
    // getline removes only the "\n": a line "abc\r\n" arrives as "abc\r", and the left-over "\r"
    // would otherwise become part of the hashed password.
    if (clave.endsWith(u'\r'))
        clave.chop(1);
    return clave;
}
}  // namespace

int main(int argc, char** argv)
{
    platform::keepMemoryPrivate();
    QCoreApplication app(argc, argv);
    LibSistema::IdentificarPrograma();
    platform::Argumentos args(
        QStringLiteral("KTClaveUsuario"),
        QStringLiteral("uso: KTClaveUsuario --hash\n"
                       "     KTClaveUsuario --base ARCHIVO|BASE --usuario NOMBRE [--servidor sqlite|SERVIDOR]\n"
                       "La clave se lee de la entrada estandar.\n"),
        0);
    args.opcion(QStringLiteral("--hash"))
        .opcion(QStringLiteral("--base"), true)
        .opcion(QStringLiteral("--usuario"), true)
        .opcion(QStringLiteral("--servidor"), true);
    // A value here is an exit code: the parser has settled the run, and the program ends before
    // asking for a password.
    if (const auto fin = args.Leer(app.arguments().mid(1)))
        return *fin;
    const bool soloHash = args.tiene(QStringLiteral("--hash"));
    const QString base = args.valor(QStringLiteral("--base"));
    const QString usuario = args.valor(QStringLiteral("--usuario"));
    const QString servidor = args.valor(QStringLiteral("--servidor"), QStringLiteral("sqlite"));
    // With --hash no database is touched, so neither the base nor the user is required.
    if (!soloHash && base.isEmpty())
        return args.Rechazar(QStringLiteral("falta --base ARCHIVO|BASE"));
    if (!soloHash && usuario.trimmed().isEmpty())
        return args.Rechazar(QStringLiteral("falta --usuario NOMBRE"));

    const QString clave = leerClave();
    // End of input without any text also lands here, so an empty pipe cannot set an empty
    // password.
    if (clave.isEmpty()) {
        std::fprintf(stderr, "KTClaveUsuario: la clave no puede estar vacia\n");
        return 1;
    }
    const QString hash = PasswordHash::hash(clave);
    if (soloHash) {
        std::printf("%s\n", qPrintable(hash));
        return 0;
    }

    // The connection must go before the application object does.
    struct Liberar {
        ~Liberar() { LiberarGDB(); }
    } liberar;
    InstalacionConfig::Aplicar();  // the link's encryption
    DB_Dll& db = gDB();
    db.gServidor = servidor;
    db.gDBName = base;
    db.gUsuario = InstalacionConfig::UsuarioBase();
    db.gUserPassWord = InstalacionConfig::ClaveBase();
    // SQLite normally creates a missing file when it opens one, so a mistyped path is stopped here
    // instead of leaving a new empty database.
    if (servidor.compare(u"sqlite", Qt::CaseInsensitive) == 0 && !QFileInfo(base).isFile()) {
        std::fprintf(stderr, "KTClaveUsuario: no existe la base %s\n", qPrintable(base));
        return 1;
    }
    db.OpenServerADODB(false, 3, QString(), false, false);
    // The outcome of the opening is read from this flag, not from a return value.
    if (!db.gOpenFlag) {
        std::fprintf(stderr, "KTClaveUsuario: no se pudo abrir la base %s\n", qPrintable(base));
        return 1;
    }
    try {
        // Hash and name travel as bound values, not as SQL text. The condition is the name alone,
        // so rows of that name in every program family get the new password.
        const qint32 filas = EjecutaSentenciaParametros(
            db, QStringLiteral("UPDATE TA_USUARIOS SET Password = ? WHERE NOMBRE = ?"), {hash, usuario.trimmed()});
        // No row changed means that no user has this name; nothing is inserted.
        if (filas <= 0) {
            std::fprintf(stderr, "KTClaveUsuario: no existe el usuario %s\n", qPrintable(usuario.trimmed()));
            return 1;
        }
    } catch (const KtError& e) {
        std::fprintf(stderr, "KTClaveUsuario: %s\n", qPrintable(e.description));
        return 1;
    }
    std::printf("Clave del usuario %s actualizada.\n", qPrintable(usuario.trimmed()));
    return 0;
}

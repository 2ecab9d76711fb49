/*
 * Keeps the newest progress text, written at once or held until a later text replaces it or
 * terminar() writes it.
 */
#include "voucher_import/run/ProgresoConsola.h"

#include <cstdio>
#include <unistd.h>

ProgresoConsola::ProgresoConsola() : terminal_(::isatty(::fileno(stderr)) == 1) { reloj_.start(); }

void ProgresoConsola::mostrar(const QString& texto)
{
    pendiente_ = texto;
    // After a write at 250 ms, a text at 340 is held and one at 350 written.
    if (ultimo_ >= 0 && reloj_.elapsed() - ultimo_ < 100)
        return;
    ultimo_ = reloj_.elapsed();
    escribir();
}

void ProgresoConsola::terminar()
{
    if (!pendiente_.isNull())
        escribir();
    if (terminal_ && escrito_)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ProgresoConsola::escribir()
{
    const QByteArray t = pendiente_.toLocal8Bit();
    if (terminal_)
        std::fprintf(stderr, "\r%s\x1b[K", t.constData());
    else
        std::fprintf(stderr, "%s\n", t.constData());
    std::fflush(stderr);
    // Null means nothing is held, so terminar() does not repeat this text.
    pendiente_ = QString();
    escrito_ = true;
}

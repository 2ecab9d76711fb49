#pragma once
// The command-line tools of the build folder (KT_BUILD_DIR), run by the tests that book
// the shipped samples or check the tools' exit codes.
#include "support/ProcesosDePrueba.h"

#include <QStringList>

// Gives user DEMO of the database file `base` the password "demo" with KTClaveUsuario and
// returns the connection line the tools take; empty when the tool fails or overruns.
QString LineaUsuarioDemo(const QString& bin, const QString& base);

// Runs a fixture-building script with /usr/bin/python3 and `args`; waits at most `esperaMs`
// (killing it if it overruns) and keeps its output.
ResultadoHijo CorrerPython(const QStringList& args, int esperaMs = 60000);

// Runs KTImportarArchivo with `args`, its temporary files in `temporal`; waits at most
// `esperaMs` (killing it if it overruns) and keeps its output.
ResultadoHijo CorrerImportarArchivo(const QString& bin, const QStringList& args, const QString& temporal,
                                    int esperaMs = 120000);

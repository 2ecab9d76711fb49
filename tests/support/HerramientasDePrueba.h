#pragma once
// The command-line tools of the build folder (KT_BUILD_DIR), run by the tests that book
// the shipped samples or check the tools' exit codes.
#include "support/ProcesosDePrueba.h"

#include <QStringList>

// Gives user DEMO of the database file `base` the password "demo" with KTClaveUsuario and
// returns the connection line the tools take; empty when the tool fails or overruns.
QString LineaUsuarioDemo(const QString& bin, const QString& base);

// Runs KTImportarArchivo with `args`, its temporary files in `temporal`; waits at most
// `esperaMs` (killing it if it overruns) and keeps its output.
ResultadoHijo CorrerImportarArchivo(const QString& bin, const QStringList& args, const QString& temporal,
                                    int esperaMs = 120000);

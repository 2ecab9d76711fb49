// What a refused login costs: a missing user against an existing user with a wrong password,
// on the demo database. Prints each median; the goal is both within 10 % of each other (the
// time must not tell which users exist). The first refusal of the process is shown apart.
#include "BaseDeBench.h"

#include "data/DB_Dll.h"
#include "platform/util/PasswordHash.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModUsuario.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstalacionConfig::EstablecerArchivo(QStringLiteral("/nonexistent/instalacion.ini"));
    QTemporaryDir dir;
    QString error;
    const QString archivo = dir.filePath(QStringLiteral("acceso.db"));
    if (!CrearBaseDemo(archivo, &error) || !AbrirGDB(archivo)) {
        std::fprintf(stderr, "no se pudo preparar la base: %s\n", qPrintable(error));
        return 1;
    }
    gDB().EjecutaConsultaSQL(QStringLiteral("UPDATE TA_USUARIOS SET Password = '%1' WHERE NOMBRE = 'DEMO'")
                                 .arg(PasswordHash::hash(QStringLiteral("demo"))));
    const int vueltas = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    const double primera = Ms([] { UsuarioValido(QStringLiteral("NADIE"), QStringLiteral("x")); });
    std::vector<double> inexistente, equivocada;
    for (int i = 0; i < vueltas; ++i) {
        inexistente.push_back(Ms([] { UsuarioValido(QStringLiteral("NADIE"), QStringLiteral("x")); }));
        equivocada.push_back(Ms([] { UsuarioValido(QStringLiteral("DEMO"), QStringLiteral("mala")); }));
    }
    const double a = mediana(inexistente), b = mediana(equivocada);
    const double diferencia = 100.0 * std::abs(a - b) / std::max(a, b);
    std::printf("primer rechazo (usuario inexistente): %.1f ms\n", primera);
    std::printf("usuario inexistente: mediana %.1f ms (%d vueltas)\n", a, vueltas);
    std::printf("clave equivocada:    mediana %.1f ms\n", b);
    std::printf("diferencia %.1f %% (meta: 10 %% o menos) %s\n", diferencia, diferencia <= 10 ? "ok" : "FUERA DE META");
    LiberarGDB();
    return 0;
}

// Writes a custom sales file of N vouchers (see GeneradorVentas.h).
//   GenerarVentas N FILE
#include "GeneradorVentas.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    bool ok = false;
    const int n = a.value(1).toInt(&ok);
    if (a.size() != 3 || !ok || n < 0) {
        std::fprintf(stderr, "uso: GenerarVentas N ARCHIVO\n");
        return 2;
    }
    QString error;
    if (!GenerarVentasPersonalizadas(a[2], n, &error)) {
        std::fprintf(stderr, "GenerarVentas: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

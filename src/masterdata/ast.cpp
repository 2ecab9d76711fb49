/*
 * Reads the six digit counts of an account code from the settings into two global tables, one of
 * counts and one of running end positions. Each loader fills a local table and copies it over the
 * global one as its last step, so an overflow thrown midway leaves the previous values in place.
 */
#include "masterdata/ast.h"

#include "data/ModGeneral.h"
#include "platform/core/KtError.h"
#include "startup/Configuracion.h"

#include <cmath>

qint16 gDigitosCuenta[8] = {0, 0, 0, 0, 0, 0, 0, 0};
qint16 gPosicionesCuenta[8] = {0, 0, 0, 0, 0, 0, 0, 0};

namespace {

qint16 entero16(double v, const char* rutina)
{
    const double r = std::nearbyint(v);  // half to even, as integer conversions round
    // Tested after rounding: 32767.5 becomes 32768 and is refused, 32767.4 passes.
    if (r > 32767 || r < -32768)
        throw KtError(6, QStringLiteral("Desbordamiento"), QStringLiteral("ast"), QString::fromLatin1(rutina));
    return qint16(r);
}

}  // namespace

void CargaDigitosCuenta()
{
    static const char* const kClaves[] = {"Digitos_Capitulo", "Digitos_SubCapitulo", "Digitos_Rubro",
                                          "Digitos_SubRubro", "Digitos_Cuenta", "Digitos_SubCuenta"};
    qint16 t[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int suma = 0;
    for (int n = 1; n <= 6; ++n) {
        t[n] = entero16(NumeroInicial(Cfg(QString::fromLatin1(kClaves[n - 1]))), "CargaDigitosCuenta");
        suma += t[n];
    }
    // Summed as int first: two levels of 20000 give 40000, which throws here.
    t[7] = entero16(suma, "CargaDigitosCuenta");
    std::copy(std::begin(t), std::end(t), std::begin(gDigitosCuenta));
}

void CargaPosicionesCuenta()
{
    static const char* const kClaves[] = {"DIGITOS_CAPITULO", "DIGITOS_SUBCAPITULO", "DIGITOS_RUBRO",
                                          "DIGITOS_SUBRUBRO", "DIGITOS_CUENTA", "DIGITOS_SUBCUENTA"};
    qint16 t[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int n = 1; n <= 6; ++n) {
        const double v = NumeroInicial(Cfg(QString::fromLatin1(kClaves[n - 1])));
        // Counts 1, 2 and 2 give positions 1, 3 and 5.
        t[n] = entero16(n == 1 ? v : t[n - 1] + v, "CargaPosicionesCuenta");
    }
    t[7] = t[6];
    std::copy(std::begin(t), std::end(t), std::begin(gPosicionesCuenta));
}

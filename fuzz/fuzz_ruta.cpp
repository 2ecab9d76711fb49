// A voucher file through the whole road: the first byte picks the kind (custom sales or
// purchases, tax-site received or issued, hotel sales, hotel cash), the rest is the file.
// It is booked twice on a fresh copy of the demo database, and the books must then keep
// every rule of ReglasDeLosLibros: every voucher read booked, found or reported, none
// twice, every entry balanced and whole, the rerun booking nothing, a sound file.
// A broken rule aborts, which the fuzzer reports with the input.
#include "FuzzBaseDemo.h"
#include "support/ReglasDeLosLibros.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

fuzzdemo::BaseDemo& Base()
{
    static fuzzdemo::BaseDemo b("fuzz_ruta");
    return b;
}

// Where the fresh demo books end; every row after it is the runs' own.
libros::Limite& Limite()
{
    static libros::Limite l;
    return l;
}

const char* Extension(int tipo)
{
    switch (tipo) {
    case 2:
    case 3: return "csv";
    case 4:
    case 5: return "dat";
    default: return "txt";
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzdemo::BaseDemo& b = Base();
    // The demo books themselves keep every rule.
    b.Renovar();
    Limite() = libros::LimiteDe(gDB().gDBName);
    const QStringList faltas = libros::Verificar(gDB().gDBName, {}, TipoImportacion::VentasPersonalizado, {});
    if (!faltas.isEmpty())
        fuzzdemo::Fallo("fuzz_ruta", QStringLiteral("base demo\n") + faltas.join(u'\n'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzzdemo::BaseDemo& b = Base();
    const int tipo = data[0] % 6;
    // A few hundred lines are enough to meet every rule; more only slows the search.
    size = std::min<size_t>(size, 32768);
    b.Renovar();
    const QString ruta =
        b.Escribir(QStringLiteral("comprobantes.") + QLatin1String(Extension(tipo)), data + 1, size - 1);
    OpcionesImportacion o;
    o.tipo = *TipoImportacionDeNumero(tipo);
    o.ruta = ruta;
    o.soloComparar = false;
    const bool compras = tipo == 1 || tipo == 2;
    o.ctaCompra = compras ? QStringLiteral("511010001") : QStringLiteral("411010001");
    o.ctaIva = compras ? QStringLiteral("113010001") : QStringLiteral("213010001");
    o.ctaPercIva = o.ctaPercIibb = o.ctaIva;

    QList<libros::Corrida> corridas;
    for (int i = 0; i < 2; ++i) {
        corridas << libros::Importar(o);
        if (!corridas.last().resultado.ArchivoInforme.isEmpty())
            QFile::remove(corridas.last().resultado.ArchivoInforme);
    }
    const ResultadoImportacion &r0 = corridas.at(0).resultado, &r1 = corridas.at(1).resultado;
    const QString cuando = QStringLiteral("tipo %1, corridas %2 / %3 (altas %4 / %5)")
                               .arg(tipo)
                               .arg(r0.NroTransmision, r1.NroTransmision)
                               .arg(r0.Altas)
                               .arg(r1.Altas);
    if (qEnvironmentVariableIsSet("KT_FUZZ_VERBOSO"))
        std::fprintf(stderr, "fuzz_ruta: %s, lineas %lld\n", qPrintable(cuando), corridas.at(1).lineasDelDiario);
    // Books broken on purpose for a run by hand: KT_FUZZ_SABOTAJE holds a statement run on
    // them before they are checked (the test of the rules does this for each rule).
    const QString sabotaje = qEnvironmentVariable("KT_FUZZ_SABOTAJE");
    if (!sabotaje.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz-sabotaje"));
            db.setDatabaseName(gDB().gDBName);
            if (db.open() && registrarColaciones(db)) {
                QSqlQuery q(db);
                if (!q.exec(sabotaje))
                    std::fprintf(stderr, "fuzz_ruta: sabotaje rechazado: %s\n", qPrintable(q.lastError().text()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fuzz-sabotaje"));
    }
    QStringList faltas;
    try {
        faltas = libros::Verificar(gDB().gDBName, Limite(), o.tipo, corridas);
    } catch (const KtError& e) {
        faltas << e.description;
    }
    if (!faltas.isEmpty())
        fuzzdemo::Fallo("fuzz_ruta", cuando + QStringLiteral("\n") + faltas.join(u'\n'));
    return 0;
}

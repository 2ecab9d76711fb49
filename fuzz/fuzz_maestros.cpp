// A master-data file through the real import on a fresh copy of the demo database: the first
// byte picks the kind (its low bits: salespeople, articles, customers, suppliers) and whether
// the rest is a workbook (bit 2, read through the converter KT_FUZZ_LEER_LIBRO names) or a
// tab-separated text. The file is imported twice; then every account of the chart has its
// additional row and the other way round (no more of them than the demo books had), and the
// database file passes its integrity check. A broken rule aborts.
#include "FuzzBaseDemo.h"
#include "data/Conexion.h"
#include "masterdata_import/ImportacionArticulos.h"
#include "masterdata_import/ImportacionCliProv.h"
#include "masterdata_import/ImportacionVendedores.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace {

fuzzdemo::BaseDemo& Base()
{
    static fuzzdemo::BaseDemo b("fuzz_maestros");
    return b;
}

// The rows breaking the rules, and the integrity check's answer, of the database file.
QStringList Faltas(const QString& archivo)
{
    return fuzzdemo::Faltas("fuzz_maestros", archivo, {
        {QStringLiteral("cuenta de cliente o proveedor sin datos adicionales"),
         QStringLiteral("SELECT CODIGO FROM MA_CUENTAS c WHERE EXISTS (SELECT 1 FROM VT_CLIENTES v WHERE "
                             "v.CODIGO = c.CODIGO UNION ALL SELECT 1 FROM VT_PROVEEDORES p WHERE p.CODIGO = c.CODIGO) "
                             "AND NOT EXISTS (SELECT 1 FROM MA_CUENTASADIC a WHERE a.CODIGO = c.CODIGO)")},
        {QStringLiteral("datos adicionales sin cuenta"),
         QStringLiteral("SELECT CODIGO FROM MA_CUENTASADIC a WHERE NOT EXISTS (SELECT 1 FROM MA_CUENTAS c WHERE "
                             "c.CODIGO = a.CODIGO)")},
        {QStringLiteral("cuenta repetida"),
         QStringLiteral("SELECT CODIGO FROM MA_CUENTAS GROUP BY CODIGO HAVING COUNT(*) > 1")}});
}

QStringList& FaltasDemo()
{
    static QStringList f;
    return f;
}

std::unique_ptr<ImportacionMaestros> Importador(int tipo)
{
    switch (tipo) {
    case 0: return std::make_unique<ImportacionVendedores>();
    case 1: return std::make_unique<ImportacionArticulos>();
    default: {
        auto c = std::make_unique<ImportacionCliProv>();
        const bool proveedores = tipo == 3;
        c->setLeerOpciones([proveedores] {
            return ImportacionCliProv::Opciones{proveedores, QStringLiteral("11201"), QStringLiteral("21101")};
        });
        // The registry is a network service: never asked here.
        c->setPorCuit([] { return false; });
        return c;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzdemo::BaseDemo& b = Base();
    b.Renovar();
    FaltasDemo() = Faltas(gDB().gDBName);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzzdemo::BaseDemo& b = Base();
    const int tipo = data[0] & 3;
    const bool libro = (data[0] & 4) != 0;
    size = std::min<size_t>(size, 32768);
    b.Renovar();
    const QString ruta = b.Escribir(libro ? QStringLiteral("maestros.xls") : QStringLiteral("maestros.txt"), data + 1,
                                    size - 1);
    for (int corrida = 0; corrida < 2; ++corrida) {
        std::unique_ptr<ImportacionMaestros> imp = Importador(tipo);
        try {
            (void)imp->Importar(ruta);
        } catch (const KtError&) {
        }
        if (!imp->ArchivoErrores().isEmpty())
            QFile::remove(imp->ArchivoErrores());
        b.guion().clear();
    }
    QStringList nuevas = Faltas(gDB().gDBName);
    for (const QString& f : FaltasDemo())
        nuevas.removeOne(f);
    if (!nuevas.isEmpty())
        fuzzdemo::Fallo("fuzz_maestros", QStringLiteral("tipo %1%2:\n").arg(tipo).arg(libro ? " (libro)" : "")
                                             + nuevas.mid(0, 10).join(u'\n'));
    return 0;
}

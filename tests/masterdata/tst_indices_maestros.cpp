// Every statement the master-data imports run per row to find an article, a reference code
// or the next article code is served by an index: the statements are traced on the embedded
// engine and their plans read back.
#include "data/DB_Dll.h"
#include "masterdata/ModArticulos.h"
#include "masterdata/ModGlobal.h"
#include "masterdata/ModReferencias.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "support/PlanesDePrueba.h"

#include <QtTest>
#include <functional>

namespace {

QStringList Trazar(const std::function<void()>& llamada)
{
    QStringList r;
    for (const QString& s : TrazarSentencias(llamada))
        if (!s.startsWith(QLatin1String("EXPLAIN")) && !s.startsWith(QLatin1String("PRAGMA")))
            r << s;
    return r;
}

// The steps of a plan that walk a whole table.
QStringList Recorridos(const QString& s)
{
    // A statement that cannot be planned comes back as one entry holding the error. An empty list
    // would read as "no scans" and let it pass.
    QString error;
    const QStringList pasos = PasosDelPlan(s, &error);
    if (!error.isEmpty())
        return {QStringLiteral("no plan: ") + error};
    QStringList r;
    // Only steps that begin with SCAN count. A constant row reads no table, so it is skipped.
    for (const QString& paso : pasos)
        if (paso.startsWith(QLatin1String("SCAN ")) && !paso.contains(u"CONSTANT"))
            r << paso;
    return r;
}

// Article codes are kept right-aligned in 25 characters: "100" is stored as 22 blanks and 100. A
// test row written without the padding would not match the codes the lookups build.
QString a25(const QString& c)
{
    return c.rightJustified(25, QLatin1Char(' '));
}

}  // namespace

// Provides a hit for the lookups the demo alone does not serve, so that the successful paths are
// traced as well as the misses.
class TstIndicesMaestros : public PruebaSobreBaseDemo {
    Q_OBJECT
    void prepararBase() override
    {
        // The code 100 is also what the expected next article code, 101, follows from.
        Ejecutar(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, IDUNIDAD) VALUES ('%1', 'a', '  UN')")
                     .arg(a25("100")));
        // PX exists only as the supplier's code in this price row. An article searched as PX can
        // therefore be reached only through the price list.
        Ejecutar(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDARTICULOPROVEEDOR, idunidad, IDLISTA, TIPOLISTA) "
                                "VALUES ('%1', '%2', '  UN', '   2', 'C')")
                     .arg(a25("100"), a25("PX")));
        // Reference codes are right-aligned in four characters, as in "   1" and "  UN".
        Ejecutar(QStringLiteral("INSERT INTO V_TA_TIPOARTICULO (idTipo, Descripcion) VALUES ('   1', 'Marca')"));
        Ejecutar(QStringLiteral("INSERT INTO V_TA_RUBROS (idRubro, Descripcion) VALUES ('   1', 'Rubro')"));
        Ejecutar(QStringLiteral("INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  UN', 'Unidad')"));
        Ejecutar(QStringLiteral("INSERT INTO V_TA_VENDEDORES (IdVendedor, Nombre) VALUES ('   1', 'Ana')"));
        // Family codes are nested: 0101 (G) lies under 01 (B). The search for the family gives
        // both descriptions as one path.
        Ejecutar(QStringLiteral("INSERT INTO V_TA_FAMILIAS (idfamilia, Descripcion) VALUES ('01', 'B'), ('0101', 'G')"));
        // Colours have no table of their own here. They are settings whose key carries the name,
        // with a padded 1 in DESCRIPCION.
        Ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, DESCRIPCION) VALUES "
                                "('DATOS', 'COLOR_ART_Rojo', 'Rojo', '%1')").arg(a25("1")));
    }

private slots:
    void porIndice_data()
    {
        // The number is the position of the call in the array inside porIndice, so rows and calls
        // have to be kept in the same order.
        QTest::addColumn<int>("caso");
        QTest::newRow("article: every code, supplier and list") << 0;
        QTest::newRow("article: found through the price list") << 1;
        QTest::newRow("descriptions of the reference tables") << 2;
        QTest::newRow("descriptions of the article tables") << 3;
        QTest::newRow("reference codes by code") << 4;
        QTest::newRow("next article code") << 5;
        QTest::newRow("document type of a CUIT") << 6;
    }
    void porIndice()
    {
        QFETCH(int, caso);
        // Created before the calls so that a message is recorded instead of opening a window. A
        // lookup that failed and only reported it would otherwise look like a short, clean trace.
        platform::ScopedScript guion;
        const std::function<void()> llamadas[] = {
            [] {
                // A code that does not exist makes the search go through all its alternatives
                // without stopping at a hit, so their statements all get traced. The result itself
                // is not checked.
                QString c = QStringLiteral("NO.EXISTE"), d, u, l;
                double q = 0;
                bool previa = true;
                ExisteArticulo(c, nullptr, true, previa, d, QStringLiteral("211010002"), u, QStringLiteral("2"), q, l);
            },
            [] {
                // The list is passed as 2 while the row holds it padded to four characters, and
                // the article still has to be found. A failed check in here leaves only the
                // lambda, but the test is marked as failed all the same.
                QString c = QStringLiteral("PX"), d, u, l;
                double q = 0;
                bool previa = true;
                QVERIFY(ExisteArticulo(c, nullptr, true, previa, d, QStringLiteral("211010002"), u, QStringLiteral("2"),
                                       q, l));
            },
            [] {
                // Each pair is a table and a description that exists in it. A code that is not
                // empty shows that the traced statement really found its row.
                const char* const tablas[][2] = {{"TA_TIPODOCUMENTO", "CUIT"}, {"TA_ESTADOS", "BUENOS AIRES"},
                                                 {"V_TA_MotivoVta", "VARIOS"}, {"TA_PAISES", "ARGENTINA"},
                                                 {"TA_CONDIVA", "EXENTO"},     {"V_TA_VENDEDORES", "Ana"}};
                for (const auto& t : tablas) {
                    QString v = QString::fromLatin1(t[1]);
                    QVERIFY(!CodigoPorDescripcion(QString::fromLatin1(t[0]), v).isEmpty());
                }
            },
            [] {
                // "Color" is not a table name but a case that the function resolves itself. The
                // family text is B and G joined by the character U+00FF, encoded in UTF-8, hence
                // fromUtf8 below.
                const char* const tablas[][2] = {{"V_TA_TIPOARTICULO", "Marca"}, {"V_TA_RUBROS", "Rubro"},
                                                 {"V_TA_UNIDAD", "Unidad"},      {"Color", "Rojo"},
                                                 {"V_TA_FAMILIAS", "B\xc3\xbfG"}};
                for (const auto& t : tablas) {
                    QString v = QString::fromUtf8(t[1]);
                    QVERIFY(!CodigoArticuloPorDescripcion(QString::fromLatin1(t[0]), v).isEmpty());
                }
            },
            [] {
                // Each pair is a table and its key column, passed both as the column to search and
                // as the column to return. Whether code 1 exists does not matter: only the
                // statements are examined.
                const char* const tablas[][2] = {{"TA_TIPODOCUMENTO", "CODIGO"}, {"TA_ESTADOS", "CODIGO"},
                                                 {"TA_PAISES", "CODIGO"},        {"TA_CONDIVA", "codigo"},
                                                 {"V_TA_VENDEDORES", "idvendedor"}, {"V_TA_MotivoVta", "idMotivoVta"},
                                                 {"V_TA_MotivoCpra", "idMotivoCpra"},
                                                 {"V_TA_Cpra_Vta", "IDCOnd_Cpra_Vta"}};
                for (const auto& t : tablas) {
                    QString v = QStringLiteral("1");
                    BuscarCodigoReferencia(QString::fromLatin1(t[0]), v, QString::fromLatin1(t[1]),
                                           QString::fromLatin1(t[1]));
                }
            },
            [] { QCOMPARE(ProximoCodigoArticulo(), QStringLiteral("101")); },
            [] { QVERIFY(EsTipoDocumentoCuit(QStringLiteral("80"))); },
        };
        const QStringList sentencias = Trazar(llamadas[caso]);
        // Without this check a call that sent nothing to the engine would pass, since the loop
        // below would have nothing to look at.
        QVERIFY(!sentencias.isEmpty());
        QVERIFY(guion->shown.isEmpty());
        for (const QString& s : sentencias) {
            // Each statement is planned on its own, after the call has finished, and a failure
            // prints the statement followed by its scanning steps.
            const QStringList r = Recorridos(s);
            QVERIFY2(r.isEmpty(), qPrintable(s + QStringLiteral("\n  ") + r.join(QStringLiteral("\n  "))));
        }
    }
};

QTEST_MAIN(TstIndicesMaestros)
#include "tst_indices_maestros.moc"

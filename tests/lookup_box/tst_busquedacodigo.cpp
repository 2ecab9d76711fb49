// The lookup box: its registry, list line and small routines, the calendar and the date
// mask without a window; then the real widget, offscreen, on a fresh embedded database:
// its own connection, every registry table's search, keys and mouse, direct creation (two
// boxes at once in worker processes too) and calendar mode.
#include "data/DB_Dll.h"
#include "data/ModErrores.h"
#include "lookup_box/BusquedaCodigo.h"
#include "lookup_box/NucleoBusqueda.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "support/PlanesDePrueba.h"
#include "support/ProcesosDePrueba.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

using namespace busqueda;

namespace {

// The registry as the box applies it, without a connection.
struct Registrado {
    // False for two reasons that the flag alone does not tell apart: the articles switch blocked
    // the name, or the registry refused it. The state beside it still holds whatever was set
    // before the refusal.
    bool disponible;
    EstadoTabla e;
    // Starts as the name exactly as the caller gave it, blanks included, while e.Tabla starts
    // trimmed. The registry may rewrite it: TA_COMPROBANTES comes out as VT_TA_Cpte although the
    // table keeps its name.
    QString argumento;
    bool vendedor;
};

// Seeds the state with the marks prev_d and prev_k, which stand for columns left over from an
// earlier table. A name that sets no columns leaves the marks in place, so a row of registro_data
// can tell "left alone" from "set to this value".
Registrado Registrar(const QString& nombre, bool sinArticulos = false)
{
    Registrado r{true, {}, nombre, false};
    r.e.Tabla = nombre.trimmed();
    r.e.CampoDescripcion = QStringLiteral("prev_d");
    r.e.CampoCodigo = QStringLiteral("prev_k");
    const Registro g = AplicarRegistro(r.argumento, r.e, sinArticulos);
    // The later rules are skipped here, so a name blocked by the articles switch keeps both marks
    // and an empty filter, as the row "articulos apagados" expects.
    if (g == Registro::ArticulosApagados) {
        r.disponible = false;
        return r;
    }
    r.disponible = g != Registro::NoDisponible;
    // Runs for a refused name too, since only the articles switch returns early. That is why a row
    // can be unavailable and still be compared on its filter and argument.
    ReglasPosteriores(r.argumento, r.e, r.disponible, r.vendedor);
    return r;
}

// Both parts are needed: conexion() shows that "Server=sqlite" without a Database part does not
// open and brings up a message.
QString TextoConexion(const BaseDePrueba& b) { return QStringLiteral("Server=sqlite;Database=") + b.archivo(); }

// Shared by the worker's loop and by the totals in altasSimultaneas, so the two must change
// together: two boxes at 60 each make 120 new rows.
constexpr int kAltasPorCaja = 60;
// Its value is the path of the database file, not a mere flag: main turns the process into a
// worker when it is not empty, and altasSimultaneas sets it for each child.
const char* const kVariableTrabajador = "KT_TRABAJADOR_ALTAS";

// A worker: one box on the shared file creates kAltasPorCaja countries and prints each code
// taken; the exit code counts the creations that took no code or showed a message.
int TrabajadorAltas(const QString& archivo)
{
    // Gathers the messages the box shows during the run; their number is added to the exit code at
    // the end, so a creation that works but complains still fails the test.
    platform::ScopedScript guion;
    BusquedaCodigo c;
    c.setGConnString(QStringLiteral("Server=sqlite;Database=") + archivo);
    c.Usuario = QStringLiteral("ana");
    // A hidden plus sign means that the user has no right to create, so the parent has to insert
    // the task row for ana before it starts the workers. BusquedaDisponible also opens the
    // connection used just below.
    if (!c.BusquedaDisponible(QStringLiteral("TA_PAISES")) || c.imgMas->isHidden())
        return 100;
    // The process number keeps the two workers apart twice: in the key of the ready row and in the
    // descriptions. With equal descriptions the second box would be refused as a duplicate instead
    // of competing for a code.
    const QString yo = QString::number(QCoreApplication::applicationPid());
    // Both boxes start creating together: each says it is ready and waits for the other.
    c.Cnn()->consultar(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES (?, 'PRUEBA', 'SI')"),
                       {QStringLiteral("LISTA_") + yo});
    // Bounds the wait for the other worker to 20 seconds. If the other one dies before it writes
    // its row, this one leaves with 101 instead of polling on.
    QElapsedTimer espera;
    espera.start();
    // Each worker writes one row in the group PRUEBA, so a count of 2 means both are ready. An
    // empty result reads as 0 through the default values and simply waits for another turn.
    while (c.Cnn()->consultar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE GRUPO = 'PRUEBA'"))
               .filas.value(0).value(0).toInt() < 2) {
        if (espera.hasExpired(20000))
            return 101;
        QThread::msleep(5);
    }
    int fallas = 0;
    QTextStream salida(stdout);
    for (int i = 0; i < kAltasPorCaja; ++i) {
        // Without this a creation that takes no code would leave the code of the previous turn in
        // place, and the check below would count it as a success and print it twice.
        c.codigo.clear();
        c.TxtBusqueda->setText(QStringLiteral("Pais %1 %2").arg(yo).arg(i));
        c.imgMas_Click();
        if (c.codigo.isEmpty())
            ++fallas;
        else
            salida << c.codigo << '\n';
    }
    salida.flush();
    // The texts go out as warnings, apart from standard output, which carries nothing but codes,
    // one on each line, for the parent to read.
    for (const auto& m : guion->shown)
        qWarning("%s", qPrintable(m.text));
    return fallas + int(guion->shown.size());
}

}  // namespace

// Qt Test runs each private slot as a test, and once per row where a slot has a _data twin. The
// tests rely on a new database for every run: four registry rows insert the key 77 into
// TA_COMPROBANTES and each expects to find exactly one line.
class TstBusquedaCodigo : public PruebaSobreBaseDemo {
    Q_OBJECT

    std::unique_ptr<BusquedaCodigo> Caja(const QString& tabla, const QString& usuario = QStringLiteral("ana"))
    {
        // The connection text and the user must be set before BusquedaDisponible, which opens the
        // connection and works out from the user both the seller filter and the plus sign. Its
        // answer is dropped here; tests that need it call it themselves.
        auto c = std::make_unique<BusquedaCodigo>();
        c->setGConnString(TextoConexion(*base_));
        c->Usuario = usuario;
        c->BusquedaDisponible(tabla);
        c->show();
        return c;
    }
    // Returns the descriptions in list order, so a comparison checks the sort as well as the
    // matches. Each item's text also packs the code, which is cut off here.
    static QStringList Lineas(BusquedaCodigo& c)
    {
        QStringList l;
        for (int i = 0; i < c.LstBusqueda->count(); ++i)
            l << DescripcionDeLinea(c.LstBusqueda->item(i)->text());
        return l;
    }
    // Adds an account that the customer views show, through TipoVista 'CL', and that is not struck
    // off. Apostrophes in the name are doubled for the SQL literal, so D'Angelo is written as
    // D''Angelo; the code and the seller go in as they are.
    static void Cliente(const QString& codigo, const QString& nombre, const QString& vendedor = QString())
    {
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, Dada_De_Baja, TipoVista) "
                                "VALUES ('%1', '%2', 0, 0, 'CL')")
                     .arg(codigo, QString(nombre).replace(u'\'', QStringLiteral("''"))));
        // A customer without a seller gets no row at all in MA_CUENTASADIC, so a later UPDATE of
        // that table, such as the phones in busqueda(), touches only customers created with one.
        if (!vendedor.isEmpty())
            Ejecutar(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, IdVendedor) VALUES ('%1', '%2')").arg(codigo, vendedor));
    }

private slots:
    // ---- without a window ----
    void registro_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("sinArticulos");
        QTest::addColumn<bool>("disponible");
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("descripcion");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("argumento");
        // Keeps each row to one line and in the order of the columns declared above. The stream
        // operators match by position and type, so a new column has to be added in both places.
        auto fila = [](const char* n, const QString& nombre, bool sa, bool d, const QString& t, const QString& ds,
                       const QString& k, const QString& f, const QString& a) {
            QTest::newRow(n) << nombre << sa << d << t << ds << k << f << a;
        };
        fila("clientes", "vt_Clientes", false, true, "vt_Clientes", "Razon_Social", "Codigo", "and Dada_De_Baja = 0", "vt_Clientes");
        // One name gives both a table and a condition: the suffix _CAJAYBANCO is gone from the
        // table, MA_CUENTAS, and lives on in the filter, while the argument keeps the full name.
        fila("caja y banco", "MA_CUENTAS_CAJAYBANCO", false, true, "MA_CUENTAS", "Descripcion", "Codigo",
             "and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1", "MA_CUENTAS_CAJAYBANCO");
        fila("prefijo MA_PRO", "MA_PROVEEDORES_X", false, true, "MA_PROVEEDORES_X", "Razon_Social", "Codigo", "", "MA_PROVEEDORES_X");
        // The prefix FIS_ and the suffix _1 both fall away, from the table and from the argument
        // alike, leaving TA_COMPROBANTES.
        fila("FIS_ y _1", "FIS_TA_COMPROBANTES_1", false, true, "TA_COMPROBANTES", "DESCRIPCION", "CODIGO", "", "TA_COMPROBANTES");
        fila("comprobantes", "TA_COMPROBANTES", false, true, "TA_COMPROBANTES", "Descripcion", "Codigo", "", "VT_TA_Cpte");
        fila("vista rubros", "V_TA_Rubros", false, true, "V_TA_Rubros", "DESCRIPCION", "IDRubro", "", "V_TA_Rubros");
        fila("vista cajas", "V_TA_Cajas", false, true, "V_TA_Cajas", "DESCRIPCION", "IDCajas", "", "V_TA_Cajas");
        fila("personal grupos", "P_TA_Grupos", false, true, "P_TA_Grupos", "Descripcion", "IDGrupo", "", "P_TA_Grupos");
        fila("personal areas", "P_TA_Areas", false, true, "P_TA_Areas", "Descripcion", "IDAreas", "", "P_TA_Areas");
        fila("tipo articulo", "TA_TipoArticulo", false, true, "TA_TipoArticulo", "DESCRIPCION", "IDTIPO", "", "TA_TipoArticulo");
        fila("familias", "V_TA_FAMILIAS", false, true, "V_TA_FAMILIAS", "DESCRIPCION", "IDFAMILIA", "", "V_TA_FAMILIAS");
        fila("VT_MA_ARTICULOS", "VT_MA_ARTICULOS", false, true, "VT_MA_ARTICULOS", "DESCRIPCION", "IDARTICULO",
             "and SUSPENDIDO = 0", "VT_MA_ARTICULOS");
        fila("status sin regla", "V_TA_STATUS", false, false, "V_TA_STATUS", "prev_d", "prev_k", "", "V_TA_STATUS");
        // The blank in front makes the name unknown, so it is refused and the marks stay. The
        // filter is set all the same, which shows that a refused name may still change part of the
        // state.
        fila("blanco delante", " VT_CLIENTES", false, false, "VT_CLIENTES", "prev_d", "prev_k", "and Dada_De_Baja = 0", " VT_CLIENTES");
        // With the switch on, V_MA_ARTICULOS is blocked, while MA_ARTICULOS in the next row stays
        // available: the switch works on particular names and not on whatever contains ARTICULOS.
        fila("articulos apagados", "V_MA_ARTICULOS", true, false, "V_MA_ARTICULOS", "prev_d", "prev_k", "", "V_MA_ARTICULOS");
        fila("MA_ARTICULOS con el interruptor", "MA_ARTICULOS", true, true, "MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", "", "MA_ARTICULOS");
        fila("prefijo [MA otro", "[MA_X]", false, true, "[MA_X]", "Descripcion", "Codigo", "", "[MA_X]");
        // The prefix gives the columns, yet the name is refused because it is not a plain
        // identifier. Columns that look right are therefore no proof that the table may be used;
        // the availability has to be asked.
        fila("prefijo no identificador", "MA_X;DELETE", false, false, "MA_X;DELETE", "Descripcion", "Codigo", "", "MA_X;DELETE");
        // What follows the slash is not part of the table: it turns into conditions on MA_CUENTAS.
        // The blanks inside the expected filter count, since the texts are compared exactly.
        fila("solo imputables", "MA_CUENTAS/SOLOIMPUTABLES", false, true, "MA_CUENTAS", "Descripcion", "Codigo",
             " and (TIPOVISTA IS NULL OR TIPOVISTA = '') AND (MEDIODEPAGO IS NULL OR MEDIODEPAGO = '' OR MEDIODEPAGO = 'RI' "
             "OR MEDIODEPAGO = 'RG' OR MEDIODEPAGO = 'RB')  AND TITULO = 0 AND Dada_De_Baja = 0 ",
             "MA_CUENTAS/SOLOIMPUTABLES");
        // The code column is CodigoOpcional, not Codigo, which is why tablasDelRegistro expects EF
        // and not C77 for this name.
        fila("medio de pago", "MPAGO", false, true, "VT_MP_PAGOS", "Descripcion", "CodigoOpcional", "", "MPAGO");
        fila("TC", "TC", false, true, "TA_COMPROBANTES", "DESCRIPCION", "CODIGO", "", "TA_COMPROBANTES");
        fila("funciones", "P_TA_Funciones", false, true, "P_TA_Funciones", "DESCRIPCION", "IDFunciones", "", "P_TA_Funciones");
        fila("desconocida", "OTRA", false, false, "OTRA", "prev_d", "prev_k", "", "OTRA");
    }
    void registro()
    {
        QFETCH(QString, nombre);
        QFETCH(bool, sinArticulos);
        const Registrado r = Registrar(nombre, sinArticulos);
        // QTEST compares the value with the column of that name in the current row, and on failure
        // reports the row, so the names here must match those in registro_data.
        QTEST(r.disponible, "disponible");
        QTEST(r.e.Tabla, "tabla");
        QTEST(r.e.CampoDescripcion, "descripcion");
        QTEST(r.e.CampoCodigo, "clave");
        QTEST(r.e.Filtro, "filtro");
        QTEST(r.argumento, "argumento");
    }

    void rutinas()
    {
        // Only numbers are fitted to the width: 7 becomes three blanks and 7, while A7 stays as it
        // is. The text is trimmed first, the width is 4 when none is given, and a longer number is
        // cut from the right, 12345 to 1234.
        QCOMPARE(FmtLeerCodigo(QStringLiteral("7"), 4), QStringLiteral("   7"));
        QCOMPARE(FmtLeerCodigo(QStringLiteral("A7"), 4), QStringLiteral("A7"));
        QCOMPARE(FmtLeerCodigo(QStringLiteral(" 12 ")), QStringLiteral("  12"));
        QCOMPARE(FmtLeerCodigo(QStringLiteral("12345"), 4), QStringLiteral("1234"));
        // The key is found whatever its case, and the value ends at the next semicolon or at the
        // end of the text. Without the key the answer is an empty string.
        QCOMPARE(BaseDeDatosDeConexion(QStringLiteral("Provider=x;DATABASE=Conta;User ID=x")), QStringLiteral("Conta"));
        QCOMPARE(BaseDeDatosDeConexion(QStringLiteral("Server=s;database=Conta")), QStringLiteral("Conta"));
        QCOMPARE(BaseDeDatosDeConexion(QStringLiteral("Server=s")), QString());
        // Seventeen characters, so that a code field narrower than that inside the line would show
        // as a cut code.
        const QString clave = QStringLiteral("ABCDEFGHIJ1234567");
        const QString linea = LineaLista(QStringLiteral("Tornillo 3/8"), clave);
        QCOMPARE(CodigoDeLinea(linea), clave);
        QCOMPARE(DescripcionDeLinea(linea), QStringLiteral("Tornillo 3/8"));
        // The padding is lost on the way back: the key "  13" is read from the line as 13. A
        // caller that needs the stored form has to pad it again.
        QCOMPARE(CodigoDeLinea(LineaLista(QStringLiteral("Caja"), QStringLiteral("  13"))), QStringLiteral("13"));
        // The short name drops V_TA_, TA_ or V_MA_ from the front. It heads the question that
        // offers a creation, as creacionRechazos checks with PAISES.
        QCOMPARE(NombreCorto(QStringLiteral("V_TA_MotivoVta")), QStringLiteral("MotivoVta"));
        QCOMPARE(NombreCorto(QStringLiteral("TA_PAISES")), QStringLiteral("PAISES"));
        QCOMPARE(NombreCorto(QStringLiteral("V_MA_MANTENIMIENTOS")), QStringLiteral("MANTENIMIENTOS"));
        // A creation is offered only when it is allowed, the list is empty and the trimmed text
        // has at least five characters. " abcd " has six with its blanks but four without them, so
        // it is simply taken.
        QVERIFY(ReglaEnter(true, 0, QStringLiteral("abcde")) == AccionEnter::OfrecerAlta);
        QVERIFY(ReglaEnter(true, 0, QStringLiteral(" abcd ")) == AccionEnter::Tomar);
        QVERIFY(ReglaEnter(true, 1, QStringLiteral("abcde")) == AccionEnter::Tomar);
        QVERIFY(ReglaEnter(false, 0, QStringLiteral("abcde")) == AccionEnter::Tomar);
    }

    void numeracion_data()
    {
        QTest::addColumn<QVariant>("maximo");
        QTest::addColumn<int>("largo");
        QTest::addColumn<QString>("codigo");
        // The maximum of an empty table is null, and numbering then starts at 1, padded to the
        // width.
        QTest::newRow("nulo") << QVariant() << 4 << "   1";
        QTest::newRow("doce") << QVariant(QStringLiteral("  12")) << 4 << "  13";
        // Only the leading digits count: 9A is read as 9, and the next code is 10.
        QTest::newRow("9A") << QVariant(QStringLiteral("9A")) << 4 << "  10";
        // Padding does not cut: 9999 plus 1 gives 10000, five characters in a width of 4.
        // FmtLeerCodigo, in contrast, would shorten it to 1000.
        QTest::newRow("9999 entero") << QVariant(QStringLiteral("9999")) << 4 << "10000";
        QTest::newRow("ancho 25") << QVariant(QStringLiteral("12")) << 25 << QString(23, u' ') + "13";
    }
    void numeracion()
    {
        QFETCH(QVariant, maximo);
        QFETCH(int, largo);
        qint32 n = 0;
        QVERIFY(NumeroSiguiente(maximo, &n));
        QTEST(CodigoNuevo(n, largo), "codigo");
        // The next number would be 2147483648, which does not fit a qint32, so the call answers
        // false instead of wrapping round to a negative code. Callers have to check the answer
        // before using n.
        QVERIFY(!NumeroSiguiente(QStringLiteral("2147483647"), &n));
        // Commas and apostrophes are removed and the ends trimmed, while the blank after the comma
        // stays, so the two words remain apart.
        QCOMPARE(DescripcionAlta(QStringLiteral("  D'Angelo, Luis ")), QStringLiteral("DAngelo Luis"));
    }

    void almanaque()
    {
        // The weeks start on Sunday. February 2024 began on a Thursday, so day 1 falls in cell 4
        // and day d in cell d + 3; the 29th is in cell 32, and the cells around the month hold a
        // disabled dot.
        auto feb = ArmarAlmanaque(2, 2024);
        for (int i : {0, 1, 2, 3, 33, 41}) {
            QCOMPARE(feb[i].caption, QStringLiteral("."));
            QVERIFY(!feb[i].habilitado);
            QCOMPARE(feb[i].color, QColor(0, 0, 0));
        }
        QCOMPARE(feb[4].caption, QStringLiteral("1"));
        QCOMPARE(feb[32].caption, QStringLiteral("29"));
        // Saturdays and Sundays are red, the other days blue. February 3, 2024 was a Saturday,
        // hence the pairs 3 and 4, 10 and 11, and so on.
        const QList<int> rojos{3, 4, 10, 11, 17, 18, 24, 25};
        for (int d = 1; d <= 29; ++d)
            QCOMPARE(feb[d + 3].color, rojos.contains(d) ? QColor(255, 0, 0) : QColor(0, 0, 255));
        // The latest possible start: March 1, 2025 was a Saturday, so the month begins in cell 6
        // and its 31 days end in cell 36. December 2024, below, began on a Sunday and starts in
        // cell 0.
        auto mar = ArmarAlmanaque(3, 2025);
        QCOMPARE(mar[5].caption, QStringLiteral("."));
        QCOMPARE(mar[6].caption, QStringLiteral("1"));
        QCOMPARE(mar[36].caption, QStringLiteral("31"));
        QCOMPARE(mar[37].caption, QStringLiteral("."));
        QCOMPARE(ArmarAlmanaque(12, 2024)[0].caption, QStringLiteral("1"));
        // Month 0 does not exist; the cell holds a dot, where any real month would have a day in
        // cell 10.
        QCOMPARE(ArmarAlmanaque(0, 2024)[10].caption, QStringLiteral("."));
        QCOMPARE(CantidadDeDiasDelmes(2, 2024), 29);
        QCOMPARE(CantidadDeDiasDelmes(2, 2026), 28);
        QCOMPARE(CantidadDeDiasDelmes(4, 2026), 30);
        QCOMPARE(CantidadDeDiasDelmes(12, 2026), 31);
        // Out of range, the name is empty. The way back ignores case but wants the whole name, and
        // answers 0 for a text that is no month.
        QCOMPARE(NombreMes(13), QString());
        QCOMPARE(Nromes(QStringLiteral("marzo")), 3);
        QCOMPARE(Nromes(QStringLiteral("Marz")), 0);
    }

    void mascara()
    {
        // Eight digits fill ten places because the mask steps over the slashes. Each call gets the
        // text and the caret that the last one returned, and after the final digit the caret goes
        // back to 0. The mask's name is compared without case.
        Mascara m{QString(), 0, false};
        for (char c : QByteArray("15032024"))
            m = ClsDatosOk(QStringLiteral("fEcHa"), m.texto, m.caret, c, 10);
        QCOMPARE(m.texto, QStringLiteral("15/03/2024"));
        QCOMPARE(m.caret, 0);
        // The letter is refused, but the empty text still becomes the blank mask, with blanks
        // where the digits go. A text that is not empty is therefore no sign that a date was
        // typed.
        m = ClsDatosOk(QStringLiteral("FECHA"), QString(), 0, 'x', 10);
        QCOMPARE(m.texto, QStringLiteral("  /  /    "));
        // Key 8 is Backspace. With the caret at 3, just after the first slash, it passes over the
        // slash and blanks the digit at position 1: 15 becomes "1 ", the length stays 10 and the
        // caret ends at 1.
        m = ClsDatosOk(QStringLiteral("FECHA"), QStringLiteral("15/03/2024"), 3, 8, 10);
        QCOMPARE(m.texto, QStringLiteral("1 /03/2024"));
        QCOMPARE(m.caret, 1);
        // Another mask name is left untreated, and the flag tells the caller to let the key take
        // its normal way.
        m = ClsDatosOk(QStringLiteral("OTRA"), QStringLiteral("ab"), 2, '5', 10);
        QVERIFY(!m.tratada);
        // Key 13, Enter, checks the date as a whole: February 31 does not exist and a year with a
        // blank is incomplete, so both are emptied, while a real date is kept as it is.
        QCOMPARE(ClsDatosOk(QStringLiteral("FECHA"), QStringLiteral("31/02/2024"), 0, 13, 10).texto, QString());
        QCOMPARE(ClsDatosOk(QStringLiteral("FECHA"), QStringLiteral("15/03/202 "), 0, 13, 10).texto, QString());
        QCOMPARE(ClsDatosOk(QStringLiteral("FECHA"), QStringLiteral("15/03/2024"), 0, 13, 10).texto, QStringLiteral("15/03/2024"));
    }

    // ---- the widget on a fresh database ----
    void conexion()
    {
        BusquedaCodigo c;
        QCOMPARE(c.gConnString(), QString());
        c.setConnString(QStringLiteral("x"));
        QCOMPARE(c.gConnString(), QStringLiteral("x"));
        // An empty connection text is not an attempt that fails: the box just stays without a
        // connection.
        c.setGConnString(QString());
        c.AbrirConexion();
        QVERIFY(!c.ConexionAbierta());

        // The lower-case value counts as yes here, and servidor() uses SI in capitals. The row has
        // to exist before AbrirConexion, since opening is what sets the two switches.
        Ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('DeshabilitaBusquedaCodigoArt', 'G', 'si')"));
        c.setGConnString(TextoConexion(*base_));
        c.AbrirConexion();
        QVERIFY(c.ConexionAbierta());
        QVERIFY(c.DeshabilitarBCArticulos);
        QVERIFY(!c.DeshabilitarBCTodos);
        QCOMPARE(c.Cnn()->CommandTimeout, 60);
        // Starts with a value so that the test can see it emptied. A missing key gives a single
        // blank and not an empty string, so a caller that tests for emptiness has to trim first.
        QString aux = QStringLiteral("x");
        QCOMPARE(c.sp_Cfg(QStringLiteral("NoExiste"), aux), QStringLiteral(" "));
        QCOMPARE(aux, QString());
        QVERIFY(!c.BusquedaDisponible(QStringLiteral("V_MA_ARTICULOS")));

        platform::ScopedScript s;
        // The answer is queued before the failing connection, because the message is shown and
        // answered inside AbrirConexion.
        s->push(int(platform::vbAbort));
        BusquedaCodigo sin;
        sin.setGConnString(QStringLiteral("Server=sqlite"));
        sin.AbrirConexion();
        QVERIFY(!sin.ConexionAbierta());
        QCOMPARE(s->shown.size(), 1);
        QVERIFY(s->shown.first().title.endsWith(QStringLiteral(" Aviso al operador!!! ")));
        // The connection text must not reach the operator's message, as it can hold credentials.
        QVERIFY(!s->shown.first().text.contains(QStringLiteral("sqlite")));
        QFile log(ErroresRutaLogGeneral());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log is written in Latin-1, so it is decoded that way; \xf3 is the accented o of the
        // Spanish word. Read as UTF-8, that byte would be invalid and the search would fail.
        QVERIFY(QString::fromLatin1(log.readAll()).contains(QStringLiteral("Respondi\xf3 : Abortar")));
        // Error number 0 means that nothing happened: the answer is 0 and no second message
        // appears, so the count stays at 1.
        QCOMPARE(sin.TratamientoErrores(KtError(0, QStringLiteral("nada"))), 0);
        QCOMPARE(s->shown.size(), 1);
    }

    void busqueda()
    {
        // The rows serve as traps for one another: Luis Ana holds the words of "ana lu" in the
        // wrong order, DXAngelo would match if the apostrophe acted as a wildcard, and C4 belongs
        // to another seller.
        Cliente(QStringLiteral("C1"), QStringLiteral("Ana Lucia Perez"), QStringLiteral("7"));
        Cliente(QStringLiteral("C2"), QStringLiteral("Luis Ana"), QStringLiteral("7"));
        Cliente(QStringLiteral("C3"), QStringLiteral("D'Angelo Hnos"), QStringLiteral("7"));
        Cliente(QStringLiteral("C4"), QStringLiteral("ÑANDÚ SRL"), QStringLiteral("3"));
        Cliente(QStringLiteral("C5"), QStringLiteral("DXAngelo"), QStringLiteral("7"));
        Ejecutar(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, IdVendedor) VALUES ('ana', 'S', '7')"));
        Ejecutar(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA) VALUES ('beto', 'S')"));

        auto c = Caja(QStringLiteral("VT_CLIENTES"));
        // The seller enters as a question mark, with its value in a separate list. The two must
        // stay in step, because the values are bound by position when the search runs.
        QCOMPARE(c->estado().Filtro, QStringLiteral("and Dada_De_Baja = 0 and IDVENDEDOR = ?"));
        QCOMPARE(c->estado().valoresFiltro, QVariantList{QStringLiteral("7")});
        // Typed keys search only after a pause, so this comparison has to wait and retry. setText,
        // used in the next steps, searches before it returns and can be compared at once.
        QTest::keyClicks(c->TxtBusqueda, QStringLiteral("ana lu"));
        QTRY_COMPARE(Lineas(*c), QStringList{QStringLiteral("Ana Lucia Perez")});
        c->TxtBusqueda->setText(QStringLiteral("D'Angelo"));
        QCOMPARE(Lineas(*c), QStringList{QStringLiteral("D'Angelo Hnos")});
        c->TxtBusqueda->clear();
        QCOMPARE(c->LstBusqueda->count(), 0);

        // beto has no seller, so his filter gets no seller condition and he finds the customer of
        // seller 3, which ana would not see. The search also matches the accented letters without
        // regard to case.
        auto b = Caja(QStringLiteral("VT_CLIENTES"), QStringLiteral("beto"));
        b->TxtBusqueda->setText(QStringLiteral("ñandú"));
        QCOMPARE(Lineas(*b), QStringList{QStringLiteral("ÑANDÚ SRL")});

        // A click on a line copies its description and runs no search.
        b->TxtBusqueda->setText(QStringLiteral("an"));
        const int antes = b->LstBusqueda->count();
        QVERIFY(antes >= 3);
        b->LstBusqueda->setCurrentRow(1);
        QCOMPARE(b->TxtBusqueda->text(), DescripcionDeLinea(b->LstBusqueda->item(1)->text()));
        QCOMPARE(b->LstBusqueda->count(), antes);

        // The phone table's statement runs.
        Ejecutar(QStringLiteral("UPDATE MA_CUENTASADIC SET TELEFONO = '011-4555-1234' WHERE CODIGO = 'C1'"));
        Ejecutar(QStringLiteral("UPDATE MA_CUENTASADIC SET TELEFONO = 'int 4555 a 99' WHERE CODIGO = 'C2'"));
        Ejecutar(QStringLiteral("UPDATE MA_CUENTASADIC SET TELEFONO = '4555-1' WHERE CODIGO = 'C3'"));
        auto t = Caja(QStringLiteral("VT_CLIENTES_TEL"));
        // The phones of C1, C2 and C3 all contain 4555, yet only that of C1 is listed: holding the
        // digits is not enough for this table. The line puts the phone before the name.
        t->TxtBusqueda->setText(QStringLiteral("4555"));
        QCOMPARE(Lineas(*t), QStringList{QStringLiteral("011-4555-1234 - Ana Lucia Perez")});
    }

    // A rare text reads the customers from the name index alone: the same rows, in name order
    // without case, matched by name or code, those struck off left out.
    void busquedaRara()
    {
        Cliente(QStringLiteral("R1"), QStringLiteral("ZQ Sur"));
        Cliente(QStringLiteral("R2"), QStringLiteral("pozq"));
        Cliente(QStringLiteral("ZQ03"), QStringLiteral("Beta"));
        Cliente(QStringLiteral("R4"), QStringLiteral("Alba zq  "));
        Cliente(QStringLiteral("R5"), QStringLiteral("Baja zq"));
        Cliente(QStringLiteral("R6"), QStringLiteral("ázq"));
        Ejecutar(QStringLiteral("UPDATE MA_CUENTAS SET Dada_De_Baja = 1 WHERE CODIGO = 'R5'"));
        // nadie has no row in TA_USUARIOS, so no seller condition hides the customers, which were
        // created without a seller.
        auto c = Caja(QStringLiteral("VT_CLIENTES"), QStringLiteral("nadie"));
        c->TxtBusqueda->setText(QStringLiteral("zq"));
        // Beta is there for its code, ZQ03. pozq comes before ZQ Sur because case does not count
        // in the order, and the accented name comes last because its first letter sorts after the
        // plain ones. R5 was struck off just above.
        QCOMPARE(Lineas(*c), (QStringList{QStringLiteral("Alba zq"), QStringLiteral("Beta"),
                                          QStringLiteral("pozq"), QStringLiteral("ZQ Sur"), QStringLiteral("ázq")}));
        // Every word has to be found: the row has Alba and zq but no 9, so nothing is listed.
        c->TxtBusqueda->setText(QStringLiteral("Alba ZQ 9"));
        QCOMPARE(c->LstBusqueda->count(), 0);
    }

    // A text with accents lists what it listed when every such row built its own texts: the
    // accents significant, case not, words in order, a code matched too, struck-off rows out.
    void busquedaConAcentos()
    {
        // A1 and A2 differ in case and in their ending, A3 lacks the accents, A4 has the words in
        // reverse and A5 is struck off below. Only the first two may match the first search.
        Cliente(QStringLiteral("A1"), QStringLiteral("Joaqu\u00edn Ib\u00e1\u00f1ez 99991"));
        Cliente(QStringLiteral("A2"), QStringLiteral("JOAQU\u00cdN IB\u00c1\u00d1EZ 2"));
        Cliente(QStringLiteral("A3"), QStringLiteral("Joaquin Ibanez 3"));
        Cliente(QStringLiteral("A4"), QStringLiteral("Ib\u00e1\u00f1ez Joaqu\u00edn"));
        Cliente(QStringLiteral("A5"), QStringLiteral("Joaqu\u00edn Ib\u00e1\u00f1ez baja"));
        Cliente(QStringLiteral("\u00d1A6"), QStringLiteral("Otro"));
        Ejecutar(QStringLiteral("UPDATE MA_CUENTAS SET Dada_De_Baja = 1 WHERE CODIGO = 'A5'"));
        auto c = Caja(QStringLiteral("VT_CLIENTES"), QStringLiteral("nadie"));
        c->TxtBusqueda->setText(QStringLiteral("joaqu\u00edn IB\u00c1\u00d1EZ"));
        // The search mixes cases on purpose. Without case the two names are equal up to the
        // number, so the order is decided by 2 coming before 9.
        QCOMPARE(Lineas(*c), (QStringList{QStringLiteral("JOAQU\u00cdN IB\u00c1\u00d1EZ 2"),
                                          QStringLiteral("Joaqu\u00edn Ib\u00e1\u00f1ez 99991")}));
        c->TxtBusqueda->setText(QStringLiteral("Joaqu\u00edn Ib\u00e1\u00f1ez 99991"));
        QCOMPARE(Lineas(*c), QStringList{QStringLiteral("Joaqu\u00edn Ib\u00e1\u00f1ez 99991")});
        c->TxtBusqueda->setText(QStringLiteral("\u00f1a6"));
        QCOMPARE(Lineas(*c), QStringList{QStringLiteral("Otro")});
        // Only the row without accents ends in 3. Finding it would mean that the accents had been
        // dropped from the comparison.
        c->TxtBusqueda->setText(QStringLiteral("Ib\u00e1\u00f1ez 3"));
        QCOMPARE(c->LstBusqueda->count(), 0);
    }

    // Typed keys search once the typing pauses, a new key cancelling the pending search;
    // Enter or the down arrow search at once for the text shown.
    void busquedaTecleada()
    {
        Cliente(QStringLiteral("C1"), QStringLiteral("Ana Lucia Perez"));
        Cliente(QStringLiteral("C2"), QStringLiteral("Luis Ana"));
        // The box takes ownership through UsarConexion; this plain pointer only looks at the
        // counters and is valid while the box keeps that connection. The double has to be in place
        // before BusquedaDisponible, which opens the connection.
        auto* doble = new ConexionDoble;
        BusquedaCodigo c;
        c.UsarConexion(std::unique_ptr<Conexion>(doble));
        c.setGConnString(TextoConexion(*base_));
        QVERIFY(c.BusquedaDisponible(QStringLiteral("VT_CLIENTES")));
        c.show();
        // Taken after the opening, so the statements that read the switches and the rights do not
        // count as searches.
        const int antes = doble->sentencias;
        QTest::keyClicks(c.TxtBusqueda, QStringLiteral("ana lu"));
        // Six keys have been typed and nothing has been sent yet, while the unconfirmed text
        // already follows every key.
        QCOMPARE(doble->sentencias, antes);
        QCOMPARE(c.CodigoNoConfirmado, QStringLiteral("ana lu"));
        QTRY_COMPARE(Lineas(c), QStringList{QStringLiteral("Ana Lucia Perez")});
        QCOMPARE(doble->sentencias, antes + 1);  // one search for six keys

        QTest::keyClick(c.TxtBusqueda, Qt::Key_Backspace);
        QTest::keyClick(c.TxtBusqueda, Qt::Key_Backspace);
        QTest::keyClick(c.TxtBusqueda, Qt::Key_Backspace);
        QCOMPARE(doble->sentencias, antes + 1);
        // Three Backspaces turned "ana lu" into "ana" without searching. Down has to run the
        // pending search first, so that the list it moves into belongs to the text shown; both
        // names match "ana".
        QTest::keyClick(c.TxtBusqueda, Qt::Key_Down);
        QCOMPARE(doble->sentencias, antes + 2);
        QCOMPARE(Lineas(c), (QStringList{QStringLiteral("Ana Lucia Perez"), QStringLiteral("Luis Ana")}));
        QCOMPARE(c.LstBusqueda->currentRow(), 0);
        // Emptying the box clears the list at once; no search is left behind.
        c.TxtBusqueda->setFocus();
        // The whole text goes with one key, since Down left the description of the first line in
        // the box and not the word that was typed.
        c.TxtBusqueda->selectAll();
        QTest::keyClick(c.TxtBusqueda, Qt::Key_Delete);
        QCOMPARE(c.LstBusqueda->count(), 0);
        // Gives a search left pending the time to fire. If clearing the box did not cancel it, the
        // count below would be one higher.
        QTest::qWait(400);
        QCOMPARE(doble->sentencias, antes + 2);
    }

    // A search that runs long keeps the window alive: what is typed meanwhile reaches the
    // box (other keys and clicks wait), the newer text stops the running search and is
    // searched in its turn.
    void busquedaLargaNoCongela()
    {
        Cliente(QStringLiteral("C1"), QStringLiteral("Ana Lucia Perez"));
        Cliente(QStringLiteral("C2"), QStringLiteral("Luis Ana"));
        auto* doble = new ConexionDoble;
        BusquedaCodigo c;
        c.UsarConexion(std::unique_ptr<Conexion>(doble));
        c.setGConnString(TextoConexion(*base_));
        QVERIFY(c.BusquedaDisponible(QStringLiteral("VT_CLIENTES")));
        c.show();
        QSignalSpy tomados(&c, &BusquedaCodigo::CodigoObtenido);
        // Makes one statement run slowly; the search for the newer text then runs at normal speed.
        doble->sentenciasLentas = 1;
        bool durante = false;
        // The timer can fire only if events are handled while setText is still inside the search.
        // The flag checked right after setText proves that this happened and that the keys were
        // not merely typed afterwards.
        QTimer::singleShot(300, &c, [&] {
            durante = true;
            QTest::keyClick(c.TxtBusqueda, Qt::Key_Return);  // no code taken half-way
            QTest::keyClicks(c.TxtBusqueda, QStringLiteral("is"));
        });
        c.TxtBusqueda->setText(QStringLiteral("Lu"));
        QVERIFY(durante);
        // The letters "is" turned "Lu" into "Luis", and that stopped the running search. Return
        // came first and was held back, so no code was taken from a list only half filled.
        QCOMPARE(doble->lentasDetenidas, 1);
        QCOMPARE(tomados.count(), 0);
        QCOMPARE(c.TxtBusqueda->text(), QStringLiteral("Luis"));
        QTRY_COMPARE(Lineas(c), QStringList{QStringLiteral("Luis Ana")});
    }

    void busquedaGrande()
    {
        QStringList filas;
        // One article more than the list shows, to reach the limit of 100. The codes are ART and
        // 14 digits, 17 characters in all, and the names are padded to three digits so that
        // alphabetical order is also numeric order.
        for (int i = 1; i <= 101; ++i)
            filas << QStringLiteral("('ART%1', 'Tuerca %2', 0)").arg(i, 14, 10, QLatin1Char('0')).arg(i, 3, 10, QLatin1Char('0'));
        Ejecutar(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, SUSPENDIDO) VALUES ") + filas.join(u','));
        // The price list is stored padded to four characters, while the box is later given a plain
        // 2, so it has to fit the value to the width before comparing.
        Ejecutar(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDARTICULO, IDLISTA) VALUES ('ART00000000000007', '   2')"));
        auto c = Caja(QStringLiteral("V_MA_ARTICULOS"));
        c->TxtBusqueda->setText(QStringLiteral("tuerca"));
        QCOMPARE(c->LstBusqueda->count(), 100);
        QCOMPARE(DescripcionDeLinea(c->LstBusqueda->item(0)->text()), QStringLiteral("Tuerca 001"));
        c->TxtBusqueda->setText(QStringLiteral("Tuerca 007"));
        QSignalSpy spy(c.get(), &BusquedaCodigo::CodigoObtenido);
        c->LstBusqueda->setCurrentRow(0);
        QTest::keyClick(c->LstBusqueda, Qt::Key_Return);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(c->codigo, QStringLiteral("ART00000000000007"));  // 17 characters, whole

        c->idLista = QStringLiteral("2");
        // With a price list set, only articles that have a price in it are listed: of the 101 that
        // match the text, just number 7.
        c->TxtBusqueda->setText(QStringLiteral("tuerca"));
        QCOMPARE(Lineas(*c), QStringList{QStringLiteral("Tuerca 007")});

        // Gol exists twice and must be listed once, which only a search without repeated rows
        // gives.
        Ejecutar(QStringLiteral("INSERT INTO MA_MODELOS (NOMBRE) VALUES ('Gol'), ('Gol'), ('Golf')"));
        auto m = Caja(QStringLiteral("MA_MODELOS"));
        m->TxtBusqueda->setText(QStringLiteral("gol"));
        QCOMPARE(Lineas(*m), (QStringList{QStringLiteral("Gol"), QStringLiteral("Golf")}));
    }

    void creacion_data()
    {
        QTest::addColumn<QStringList>("claves");
        QTest::addColumn<QString>("nuevo");
        QStringList doce;
        // The codes are padded to four characters as the table holds them. As text, "  12" then
        // sorts after "   9", which plain 12 and 9 would not do.
        for (int i = 1; i <= 12; ++i)
            doce << QString::number(i).rightJustified(4, u' ');
        QTest::newRow("1..12") << doce << "  13";
        // The number after 999 is 1000, which is already taken, so the creation has to end at
        // 1001.
        QTest::newRow("999 y 1000") << QStringList{QStringLiteral(" 999"), QStringLiteral("1000")} << "1001";
        QTest::newRow("vacia") << QStringList{} << "   1";
    }
    void creacion()
    {
        QFETCH(QStringList, claves);
        QFETCH(QString, nuevo);
        Ejecutar(QStringLiteral("DELETE FROM TA_PAISES"));
        for (const QString& k : claves)
            Ejecutar(QStringLiteral("INSERT INTO TA_PAISES (Codigo, Descripcion) VALUES ('%1', 'P%1')").arg(k));
        // The right to create hangs on this task row. It has to be there before the box is built,
        // as BusquedaDisponible decides then whether to show the plus sign.
        Ejecutar(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D010301')"));
        auto c = Caja(QStringLiteral("TA_PAISES"));
        QVERIFY(!c->imgMas->isHidden());
        QSignalSpy spy(c.get(), &BusquedaCodigo::CodigoObtenido);
        // Sixty characters: 24 of words and 36 of x. The stored text has 48, as a cut at 50
        // followed by the removal of the comma and the apostrophe gives: 24 and 26, less 2.
        const QString largo = QStringLiteral("Republica, de l'Ejemplo ") + QString(36, u'x');
        c->TxtBusqueda->setText(largo);
        c->imgMas_Click();
        QCOMPARE(spy.count(), 1);
        // The host gets the code trimmed, while the text box shows it with its padding, as it is
        // stored.
        QCOMPARE(c->codigo, nuevo.trimmed());
        QCOMPARE(c->TxtBusqueda->text(), nuevo);
        QCOMPARE(Valor(QStringLiteral("SELECT Descripcion FROM TA_PAISES WHERE Codigo = '%1'").arg(nuevo)).toString(),
                 QStringLiteral("Republica de lEjemplo ") + QString(26, u'x'));
    }

    void creacionRechazos()
    {
        Ejecutar(QStringLiteral("DELETE FROM TA_PAISES"));
        Ejecutar(QStringLiteral("INSERT INTO TA_PAISES (Codigo, Descripcion) VALUES ('   1', 'Chile')"));
        Ejecutar(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D010301')"));
        platform::ScopedScript s;
        auto c = Caja(QStringLiteral("TA_PAISES"));
        // Differs from the stored Chile in case and in outer blanks; neither makes it a new
        // description.
        c->TxtBusqueda->setText(QStringLiteral("  chile  "));
        c->imgMas_Click();
        QCOMPARE(s->shown.size(), 1);
        QCOMPARE(s->shown.first().text, QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista"));

        // The description is checked as it would be stored: without commas and apostrophes.
        c->TxtBusqueda->setText(QStringLiteral("D'Angelo, Sur"));
        c->imgMas_Click();
        // Still one message: the first creation of this name went through, and only the second,
        // with the same text, is refused.
        QCOMPARE(s->shown.size(), 1);
        c->TxtBusqueda->setText(QStringLiteral("D'Angelo, Sur"));
        c->imgMas_Click();
        QCOMPARE(s->shown.size(), 2);
        QCOMPARE(s->shown.last().text, QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista"));
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_PAISES WHERE Descripcion = 'DAngelo Sur'")).toInt(), 1);
        // Brings the table back to the single row Chile, which the counts of 1 further down rely
        // on.
        Ejecutar(QStringLiteral("DELETE FROM TA_PAISES WHERE Descripcion = 'DAngelo Sur'"));

        // Without the task code nothing is created, even with a stale plus sign.
        Ejecutar(QStringLiteral("DELETE FROM TA_TAREAS"));
        c->TxtBusqueda->setText(QStringLiteral("Uruguay"));
        c->imgMas_Click();
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_PAISES")).toInt(), 1);
        // The right is read again at the click and not trusted from when the box was set up;
        // finding it gone also hides the plus sign.
        QVERIFY(c->imgMas->isHidden());
        // Enter with the right gone takes the text without asking.
        c->imgMas->show();
        c->TxtBusqueda->setText(QStringLiteral("Paraguay"));
        // The text is longer than five letters and matches nothing, so with the plus sign on view
        // Enter would offer a creation. No answer is queued because no question may appear.
        QTest::keyClick(c->TxtBusqueda, Qt::Key_Return);
        QCOMPARE(s->shown.size(), 2);
        QCOMPARE(c->codigo, QStringLiteral("Paraguay"));
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_PAISES")).toInt(), 1);

        // Enter with five letters asks; No takes the text.
        Ejecutar(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D010301')"));
        // The same table is set again so that the box reads the right just restored and brings
        // back the plus sign by itself.
        c->BusquedaDisponible(QStringLiteral("TA_PAISES"));
        c->TxtBusqueda->setText(QStringLiteral("Zzzzz"));
        // Queued before the key, because the question is asked and answered while the key is being
        // handled.
        s->push(int(platform::vbNo));
        QTest::keyClick(c->TxtBusqueda, Qt::Key_Return);
        QCOMPARE(s->shown.last().text, QStringLiteral("PAISES\r\nDesea dar de alta un registro nuevo?"));
        QCOMPARE(c->codigo, QStringLiteral("Zzzzz"));
    }

    // A table set by the host passes the same check as one the registry gives: a derived
    // table never reaches a statement, a plain name does.
    void tablaDelAnfitrion()
    {
        Ejecutar(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password) VALUES ('ana', 'S', 'secreto')"));
        auto c = Caja(QStringLiteral("TA_PAISES"));
        // The inner query names its columns DESCRIPCION and CODIGO, the ones the box uses for
        // TA_PAISES, so the statement would be valid and "secr" would list the password. The empty
        // list shows that the text was stopped before it.
        c->setTabla(QStringLiteral("(SELECT Password AS DESCRIPCION, NOMBRE AS CODIGO FROM TA_USUARIOS) u"));
        c->TxtBusqueda->setText(QStringLiteral("secr"));
        QCOMPARE(c->LstBusqueda->count(), 0);
        // Only the table changes. The column names set for TA_PAISES stay, and TA_ESTADOS has the
        // same ones.
        c->setTabla(QStringLiteral("TA_ESTADOS"));
        c->TxtBusqueda->setText(QStringLiteral("buenos"));
        QCOMPARE(Lineas(*c), QStringList{QStringLiteral("BUENOS AIRES")});
    }

    void altasConColumnasPropias()
    {
        Ejecutar(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D010301'), ('ana', 'D010180')"));
        auto c = Caja(QStringLiteral("V_TA_Cpra_Vta"));
        // This table has columns of its own that a creation fills in: the moment of recording and
        // whom the condition is for. The checks below read them back from the row just created.
        c->TxtBusqueda->setText(QStringLiteral("Contado 45 dias"));
        c->imgMas_Click();
        const QString cpra = c->TxtBusqueda->text();
        QCOMPARE(Valor(QStringLiteral("SELECT FechaHora_Grabacion FROM V_TA_CPRA_VTA WHERE IDCond_Cpra_Vta = '%1'").arg(cpra))
                     .toString()
                     .left(10),
                 QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(Valor(QStringLiteral("SELECT HabilitadoPara FROM V_TA_CPRA_VTA WHERE IDCond_Cpra_Vta = '%1'").arg(cpra)).toString(),
                 QStringLiteral("VC"));

        // The outer blanks must not reach the table: CUENTA is read back as 1.1.01.
        c->Cuenta = QStringLiteral(" 1.1.01 ");
        c->BusquedaDisponible(QStringLiteral("V_MA_MANTENIMIENTOS"));
        // The width depends on the table. With 25, the first code is 24 blanks and a 1, which the
        // host still receives as a plain 1.
        QCOMPARE(c->LargoCodigo(), 25);
        c->TxtBusqueda->setText(QStringLiteral("Cambio de aceite"));
        c->imgMas_Click();
        QCOMPARE(c->TxtBusqueda->text(), QString(24, u' ') + QStringLiteral("1"));
        QCOMPARE(c->codigo, QStringLiteral("1"));
        QCOMPARE(Valor(QStringLiteral("SELECT CUENTA FROM V_MA_MANTENIMIENTOS")).toString(), QStringLiteral("1.1.01"));
    }

    void motivo()
    {
        Ejecutar(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D010301')"));
        // Leaves a single row, that of motive 0, as the pattern from which a new motive's input
        // rows are filled.
        Ejecutar(QStringLiteral("DELETE FROM V_TA_INPUT_VENTAS"));
        Ejecutar(QStringLiteral("INSERT INTO V_TA_INPUT_VENTAS (IdMotivoVta, CondIva, Repuestos, Otros) "
                                "VALUES ('   0', '   1', '4.1.01', NULL)"));
        auto c = Caja(QStringLiteral("V_TA_MotivoVta"));
        const int motivos = Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_MOTIVOVTA")).toInt();
        c->TxtBusqueda->setText(QStringLiteral("Venta mayorista"));
        c->imgMas_Click();
        const QString nuevo = c->TxtBusqueda->text();
        // Eight input rows are created with the motive. The account in Repuestos is copied from
        // the pattern row, and its null in Otros is stored as an empty text, so a comparison with
        // '' finds all eight.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_INPUT_VENTAS WHERE IdMotivoVta = '%1' AND Repuestos = '4.1.01' "
                                      "AND Otros = ''").arg(nuevo)).toInt(), 8);

        // A failing input row takes the motive back with it.
        QSqlQuery(gDB().gCnn->baseQt()).exec(QStringLiteral("CREATE TRIGGER falla BEFORE INSERT ON V_TA_INPUT_VENTAS WHEN NEW.CondIva = '   5' "
                                "BEGIN SELECT RAISE(ABORT, 'no'); END"));
        platform::ScopedScript s;
        QSignalSpy spy(c.get(), &BusquedaCodigo::CodigoObtenido);
        // The trigger refuses just the input row with CondIva 5, so the failure comes when the
        // motive, and perhaps some input rows, have already been written.
        c->TxtBusqueda->setText(QStringLiteral("Venta minorista"));
        c->imgMas_Click();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(s->shown.size(), 1);
        QVERIFY(s->shown.first().text.startsWith(QStringLiteral("ERROR EN EL ALTA DIRECTA")));
        // One more than before, from the first creation alone. The nine input rows are the pattern
        // and the eight of that creation; any other number would mean that part of the failed one
        // had stayed.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_MOTIVOVTA")).toInt(), motivos + 1);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM V_TA_INPUT_VENTAS")).toInt(), 9);
    }

    void calendario()
    {
        // No connection text is given: calendar mode works without a database, and the start date
        // comes from Buscar, set before the mode is chosen.
        auto c = std::make_unique<BusquedaCodigo>();
        c->Buscar = QStringLiteral("05/03/2024");
        QVERIFY(c->BusquedaDisponible(QStringLiteral("FECHA")));
        c->show();
        QVERIFY(c->Calendar->isVisible());
        QVERIFY(!c->LstBusqueda->isVisible());
        QVERIFY(c->imgMas->isHidden());
        QCOMPARE(c->TxtBusqueda->text(), QStringLiteral("05/03/2024"));
        QCOMPARE(c->CmbMes->currentText(), QStringLiteral("Marzo"));
        // IndCaption gives the cell that holds a day in the month on view. The cell number cannot
        // be fixed, because it shifts with the weekday on which the month begins.
        QVERIFY(c->OptDia[c->IndCaption(5)]->isChecked());
        QCOMPARE(c->OptDia[c->IndCaption(5)]->text(), QStringLiteral("5"));

        QTest::mouseClick(c->OptDia[c->IndCaption(7)], Qt::LeftButton);
        // A click writes the day with two digits and March as a plain 3, unlike the two digits of
        // the date that came in. Code that reads this text must accept both forms.
        QCOMPARE(c->TxtBusqueda->text(), QStringLiteral("07/3/2024"));
        QVERIFY(c->OptDia[c->IndCaption(7)]->isChecked());

        // Another year redraws without a selection and leaves the text.
        c->CmbAnio->setCurrentText(QStringLiteral("2025"));
        // Setting the text from code does not emit activated, which Qt keeps for a choice by the
        // user, so the test sends it by hand.
        emit c->CmbAnio->activated(0);
        QCOMPARE(c->TxtBusqueda->text(), QStringLiteral("07/3/2024"));
        // March 2025 begins on a Saturday, so day 1 moves to cell 6, which shows that the grid was
        // redrawn for the new year.
        QCOMPARE(c->OptDia[6]->text(), QStringLiteral("1"));

        c->TxtBusqueda->clear();
        c->TxtBusqueda->setCursorPosition(0);
        // The digits pass through the same mask as in mascara(): the slashes appear by themselves,
        // and the caret returns to the start after the eighth digit.
        QTest::keyClicks(c->TxtBusqueda, QStringLiteral("15032024"));
        QCOMPARE(c->TxtBusqueda->text(), QStringLiteral("15/03/2024"));
        QCOMPARE(c->TxtBusqueda->cursorPosition(), 0);

        QSignalSpy spy(c.get(), &BusquedaCodigo::CodigoObtenido);
        QTest::keyClick(c->OptDia[c->IndCaption(15)], Qt::Key_Return);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(c->codigo, QStringLiteral("15/03/2024"));
        QVERIFY(c->Calendar->isHidden());
    }

    // Every registry name's search runs on the embedded engine and lists a row of its table;
    // where the list is to come in the display column's order, an index gives that order.
    void tablasDelRegistro_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QStringList>("filas");  // the row to find; none: one generic row
        QTest::addColumn<QString>("busca");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<bool>("ordenPorIndice");
        const QString f = QStringLiteral("Fila de prueba");
        // For tables whose insert can be built from the registry's own columns. The key is 77, and
        // by default the order is expected to come from an index.
        auto generica = [&](const char* nombre, bool orden = true) {
            QTest::newRow(nombre) << QString::fromLatin1(nombre) << QStringList{} << QStringLiteral("prueba") << f
                                  << QStringLiteral("77") << orden;
        };
        // For tables that need an insert of their own. The last column is fixed to false, so the
        // query plan of these names is not checked.
        auto propia = [&](const char* nombre, const QStringList& filas, const QString& busca, const QString& linea,
                          const QString& clave) {
            QTest::newRow(nombre) << QString::fromLatin1(nombre) << filas << busca << linea << clave << false;
        };
        // The four places take SQL text, quotes included, so that a caller can pass NULL as well
        // as a value: TipoVista, CajaYBanco, CodigoOpcional and MedioDePago, in that order.
        const QString cuenta = QStringLiteral(
            "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, Dada_De_Baja, TipoVista, CajaYBanco, CodigoOpcional, "
            "MedioDePago) VALUES ('C77', 'Fila de prueba', 0, 0, %1, %2, %3, %4)");
        propia("vt_clientes", {cuenta.arg("'CL'", "0", "NULL", "NULL")}, QStringLiteral("prueba"), f, QStringLiteral("C77"));
        propia("vt_proveedores", {cuenta.arg("'PR'", "0", "NULL", "NULL")}, QStringLiteral("prueba"), f, QStringLiteral("C77"));
        propia("VT_CLIENTES_TEL",
               {cuenta.arg("'CL'", "0", "NULL", "NULL"),
                QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, TELEFONO) VALUES ('C77', '4555-1234')")},
               QStringLiteral("4555"), QStringLiteral("4555-1234 - Fila de prueba"), QStringLiteral("C77"));
        // The voucher types and the exercises are few: they are sorted as read.
        generica("V_TA_Cpte", false);
        generica("TA_COMPROBANTES", false);
        generica("V_TA_PERCEPCION");
        generica("V_TA_RETENCIONES");
        generica("V_TA_UNIDADNEGOCIO");
        generica("V_ta_PoliticaPrecios");
        generica("V_TA_CATEGORIAARTICULO");
        for (const char* n : {"V_TA_ORIGEN", "V_TA_DESTINO", "V_TA_CATEGORIA", "V_TA_CPRA_VTA", "V_TA_MotivoStock",
                              "V_TA_Rubros", "V_TA_TipoArticulo", "V_TA_Unidad", "V_TA_Tareas", "V_TA_Tecnicos",
                              "V_TA_Deposito", "V_TA_MotivoCpra", "V_TA_MotivoVta", "V_TA_Bancos", "V_TA_Cajas"})
            generica(n);
        for (const char* n : {"P_TA_EstadoCivil", "P_TA_Parentesco", "P_TA_ESTADOPOSTULANTE", "P_TA_TITULOs",
                              "P_TA_IDIOMAS", "P_TA_Areas", "P_TA_EstadoBusqueda", "P_TA_Grupos", "P_TA_MotivoEgreso",
                              "P_TA_ObraSocial", "P_TA_ZONARESIDENCIA", "P_MA_Empresas", "P_TA_FormasDePago",
                              "P_TA_CentroMedico", "P_TA_Categorizacion", "P_TA_CONOCIMIENTOS", "P_TA_NIVELESTUDIO",
                              "P_SINDICATOS", "P_TA_Funciones"})
            generica(n);
        for (const char* n : {"TA_Rubros", "TA_TipoArticulo", "TA_MotivoStock", "TA_Deposito", "TA_Categoria"})
            generica(n);
        generica("P_MA_Clientes");
        generica("TA_Cpte");
        generica("V_MA_MANTENIMIENTOS");
        generica("V_TA_VENDEDORES");
        propia("V_MA_ARTICULOS",
               {QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, SUSPENDIDO) VALUES ('77', 'Fila de prueba', 0)")},
               QStringLiteral("prueba"), f, QStringLiteral("77"));
        generica("V_MV_COTIZAR");
        generica("MA_ARTICULOS");
        propia("MA_MODELOS", {QStringLiteral("INSERT INTO MA_MODELOS (NOMBRE) VALUES ('Fila de prueba')")},
               QStringLiteral("prueba"), f, f);
        generica("MA_CHOFERES");
        generica("MA_DESTINATARIOS");
        // Searched in each of its columns, shown joined by blanks.
        propia("MA_VEHICULOS",
               {QStringLiteral("INSERT INTO MA_VEHICULOS (PATENTE, TIPO_VEHICULO, MARCA, MODELO, TIPO) VALUES "
                               "('AB123CD', '   1', '   2', 'Fila', 'de prueba')")},
               QStringLiteral("prueba"), QStringLiteral("AB123CD    1    2 Fila de prueba"), QStringLiteral("AB123CD"));
        generica("MV_EJERCICIOS", false);
        propia("TA_USUARIOS", {QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA) VALUES ('Fila de prueba', 'S')")},
               QStringLiteral("prueba"), f, f);
        for (const char* n : {"TA_ESTADOS", "TA_CCOSTO", "TA_CLASIFICACIONES", "TA_TIPOVEHICULO", "TA_MARCAVEHICULO",
                              "TA_PAISES", "TA_TIPICOS", "TA_TIPODOCUMENTO", "TA_CONDIVA"})
            generica(n);
        generica("FIS_TA_COMPROBANTES_1", false);
        generica("TC", false);
        propia("MA_CUENTAS", {cuenta.arg("NULL", "0", "NULL", "NULL")}, QStringLiteral("prueba"), f, QStringLiteral("C77"));
        propia("MA_CUENTAS_CAJAYBANCO", {cuenta.arg("NULL", "1", "NULL", "''")}, QStringLiteral("prueba"), f,
               QStringLiteral("C77"));
        // RI is one of the payment means that the filter for this name accepts besides none, so
        // the row goes through the longer branch of the condition.
        propia("MA_CUENTAS/SOLOIMPUTABLES", {cuenta.arg("NULL", "0", "NULL", "'RI'")}, QStringLiteral("prueba"), f,
               QStringLiteral("C77"));
        propia("MA_CONTACTOS",
               {QStringLiteral("INSERT INTO MA_CONTACTOS (IdContacto, Nombre_y_Apellido) VALUES (77, 'Fila de prueba')")},
               QStringLiteral("prueba"), f, QStringLiteral("77"));
        // The expected code is EF, from CodigoOpcional, although the account itself is C77.
        for (const char* n : {"SERIE", "MPAGO"})
            propia(n, {cuenta.arg("NULL", "1", "'EF'", "'EF'")}, QStringLiteral("prueba"), f, QStringLiteral("EF"));
        generica("V_TA_MOTIVOS");
        generica("V_TA_FAMILIAS");
        propia("VT_MA_ARTICULOS",
               {QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, SUSPENDIDO) VALUES ('77', 'Fila de prueba', 0)"),
                QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, SUSPENDIDO) VALUES ('78', 'Fila de prueba 2', 1)")},
               QStringLiteral("prueba"), f, QStringLiteral("77"));
    }
    void tablasDelRegistro()
    {
        QFETCH(QString, nombre);
        QFETCH(QStringList, filas);
        QFETCH(QString, busca);
        QFETCH(bool, ordenPorIndice);
        // The box comes first because the generic insert below is made from the table and the
        // columns that it has just been given.
        auto c = Caja(nombre);
        const EstadoTabla& e = c->estado();
        if (filas.isEmpty()) {
            // The description may be several columns joined by commas. Each gets the same text, so
            // the search matches whichever it looks in.
            QStringList columnas = e.CampoDescripcion.split(u',');
            QStringList valores(columnas.size(), QStringLiteral("'Fila de prueba'"));
            // Some tables use one column as both code and description. Adding it again would name
            // it twice in the INSERT, which the engine refuses.
            if (!columnas.contains(e.CampoCodigo, Qt::CaseInsensitive)) {
                columnas << e.CampoCodigo;
                valores << QStringLiteral("'77'");
            }
            filas << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(e.Tabla, columnas.join(u','), valores.join(u','));
        }
        for (const QString& f : filas) {
            // The failure is turned into a QFAIL that carries the statement, since otherwise the
            // run would not tell which table or column was at fault.
            try {
                Ejecutar(f);
            } catch (const std::exception& err) {
                QFAIL(qPrintable(f + QStringLiteral(": ") + QString::fromUtf8(err.what())));
            }
        }

        // The statement as the box builds it, run where a refusal shows.
        const Sentencia s = SentenciaBusqueda(e, busca, c->idLista);
        QVERIFY(!s.sql.isEmpty());
        QStringList corridas;
        try {
            // Runs twice on purpose: on the box's own connection, and on the shared one, where
            // TrazarSentencias collects the statements as they were sent, so that the plan can be
            // asked for the real one.
            c->Cnn()->consultar(s.sql, s.valores);
            corridas = TrazarSentencias([&] { gDB().gCnn->consultar(s.sql, s.valores); });
        } catch (const KtError& err) {
            QFAIL(qPrintable(s.sql + QStringLiteral(": ") + QString::fromUtf8(err.what())));
        }
        c->TxtBusqueda->setText(busca);
        // Exactly one line: the filter must let the new row through, and nothing else in the table
        // may match. For VT_MA_ARTICULOS this also shows that the suspended second article is left
        // out.
        QCOMPARE(c->LstBusqueda->count(), 1);
        QTEST(DescripcionDeLinea(c->LstBusqueda->item(0)->text()), "linea");
        QTEST(CodigoDeLinea(c->LstBusqueda->item(0)->text()), "clave");
        if (ordenPorIndice) {
            QVERIFY(!corridas.isEmpty());
            QString error;
            const QStringList plan = PasosDelPlan(corridas.last(), &error);
            QVERIFY2(!plan.isEmpty(), qPrintable(error));
            // In a SQLite plan, TEMP B-TREE means that rows are gathered and sorted apart. Its
            // absence means that they are already read in order, so a limited list need not go
            // through all the matches.
            QVERIFY2(!plan.join(u'|').contains(QStringLiteral("TEMP B-TREE")), qPrintable(plan.join(u'|')));
        }
    }

    // The clear image, the Down arrow, the accept image, Backspace in the list, and the
    // switch that turns every box off.
    void teclasYRaton()
    {
        Cliente(QStringLiteral("C1"), QStringLiteral("Ana Lucia Perez"));
        Cliente(QStringLiteral("C2"), QStringLiteral("Ana Maria Gomez"));
        auto c = Caja(QStringLiteral("VT_CLIENTES"));
        c->activateWindow();
        // Without an active window hasFocus answers false, and the focus checks below would fail
        // for a reason that has nothing to do with the box.
        QVERIFY(QTest::qWaitForWindowActive(c.get()));
        QSignalSpy spy(c.get(), &BusquedaCodigo::CodigoObtenido);

        c->TxtBusqueda->setFocus();
        c->TxtBusqueda->setText(QStringLiteral("ana"));
        QCOMPARE(c->LstBusqueda->count(), 2);
        // Down: the list takes the focus and its first line, whose description the box shows
        // without searching again.
        QTest::keyClick(c->TxtBusqueda, Qt::Key_Down);
        QVERIFY(c->LstBusqueda->hasFocus());
        QCOMPARE(c->LstBusqueda->currentRow(), 0);
        QCOMPARE(c->TxtBusqueda->text(), QStringLiteral("Ana Lucia Perez"));
        QCOMPARE(c->LstBusqueda->count(), 2);
        // The accept image takes the selected line's code.
        QTest::mouseClick(c->IMGOK, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(c->codigo, QStringLiteral("C1"));

        // Backspace released in the list drops the last letter of the trimmed text and
        // searches again; the focus stays in the list.
        c->TxtBusqueda->setText(QStringLiteral("ana l  "));
        // Only Ana Lucia has an l after ana. Backspace trims the text to "ana l" and drops the l,
        // leaving "ana " with its blank, which both customers match again.
        QCOMPARE(c->LstBusqueda->count(), 1);
        c->LstBusqueda->setFocus();
        QTest::keyClick(c->LstBusqueda, Qt::Key_Backspace);
        QCOMPARE(c->TxtBusqueda->text(), QStringLiteral("ana "));
        QCOMPARE(c->LstBusqueda->count(), 2);
        QVERIFY(c->LstBusqueda->hasFocus());
        QCOMPARE(spy.count(), 1);

        // The clear image empties the box and takes the empty code.
        QTest::mouseClick(c->ImgX, Qt::LeftButton);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(c->codigo, QString());
        QCOMPARE(c->TxtBusqueda->text(), QString());
        QCOMPARE(c->LstBusqueda->count(), 0);

        // In calendar mode Down does not leave the text box.
        c->BusquedaDisponible(QStringLiteral("FECHA"));
        c->TxtBusqueda->setFocus();
        QTest::keyClick(c->TxtBusqueda, Qt::Key_Down);
        QVERIFY(c->TxtBusqueda->hasFocus());

        // Every box switched off: only the tag changes.
        c->DeshabilitarBCTodos = true;
        QVERIFY(!c->BusquedaDisponible(QStringLiteral("TA_PAISES")));
        QCOMPARE(c->Tag(), QStringLiteral("TA_PAISES"));
        // The refusal leaves the state as calendar mode set it, so after a false answer the tag
        // and the table may name different things.
        QCOMPARE(c->Tabla(), QStringLiteral("FECHA"));
    }

    // A double click on a day takes its date and hides the calendar; a date box keeps the
    // calendar's size whatever size the host gives it.
    void calendarioDobleClic()
    {
        auto c = std::make_unique<BusquedaCodigo>();
        // Day and month can both be read either way round here; Noviembre, checked below, proves
        // that the day comes first.
        c->Buscar = QStringLiteral("05/11/2024");
        QVERIFY(c->BusquedaDisponible(QStringLiteral("FECHA")));
        c->show();
        c->resize(40, 40);
        // The request for 40 by 40 is overruled: the width is that of the calendar, the height
        // that of the calendar and the text box together.
        QCOMPARE(c->size(), QSize(c->Calendar->width(), c->Calendar->height() + c->TxtBusqueda->height()));
        QCOMPARE(c->CmbMes->currentText(), QStringLiteral("Noviembre"));
        QSignalSpy spy(c.get(), &BusquedaCodigo::CodigoObtenido);
        QTest::mouseDClick(c->OptDia[c->IndCaption(7)], Qt::LeftButton);
        // Once only: a double click also brings the press and release of a single one, and that
        // first click must select the day without taking it.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(c->codigo, QStringLiteral("07/11/2024"));
        QVERIFY(c->Calendar->isHidden());
    }

    // Two boxes in two processes create codes in one table at once: every creation takes
    // its own code, numbered on without a gap.
    void altasSimultaneas()
    {
        Ejecutar(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D010301')"));
        const int antes = Valor(QStringLiteral("SELECT COUNT(*) FROM TA_PAISES")).toInt();
        // Both children get the same variable and so the same file; what tells them apart is their
        // process number.
        const QMap<QString, QString> trabajo{{QLatin1String(kVariableTrabajador), base_->archivo()}};
        QSet<QString> codigos;
        // The limit of two minutes leaves room for the 20 seconds that a worker may spend waiting
        // for its partner before it starts creating.
        for (const ResultadoHijo& h : CorrerHijos({trabajo, trabajo}, 120000, SalidaHijo::Recoger)) {
            QVERIFY2(h.bien(), qPrintable(h.descripcion()));
            for (const QByteArray& l : h.salida.split('\n'))
                if (!l.trimmed().isEmpty())
                    codigos.insert(QString::fromUtf8(l.trimmed()));
        }
        // The set drops repeats, so a code handed to both boxes would make it smaller than 120.
        // The counts below check the same in the table, for rows and for distinct codes.
        QCOMPARE(codigos.size(), 2 * kAltasPorCaja);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM TA_PAISES")).toInt(), antes + 2 * kAltasPorCaja);
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(DISTINCT Codigo) FROM TA_PAISES")).toInt(), antes + 2 * kAltasPorCaja);
        // Relies on the codes already present running from 1 to antes. With one country there at
        // the start, the new codes have to be 2 to 121, whichever box took each.
        for (int n = antes + 1; n <= antes + 2 * kAltasPorCaja; ++n)
            QVERIFY2(codigos.contains(QString::number(n)), qPrintable(QString::number(n)));
    }

    // On a SQL Server connection (a double that runs the server's statements on the embedded
    // file): the configuration procedure, the search, the rights and a creation under the
    // server's locks.
    void servidor()
    {
        Ejecutar(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana', 'D010301')"));
        Ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('DeshabilitaBusquedaCodigoArt', 'G', 'SI')"));
        platform::ScopedScript s;
        // Handed over to the box, as in busquedaTecleada; the pointer serves to read the calls and
        // statements recorded, and is good only while the box keeps the connection.
        auto* doble = new ConexionServidor;
        BusquedaCodigo c;
        c.UsarConexion(std::unique_ptr<Conexion>(doble));
        // The provider makes the box use its SQL Server statements, while Database still names the
        // embedded file, so that the rows inserted with Ejecutar are the ones it finds.
        c.setGConnString(QStringLiteral("Provider=SQLOLEDB;Server=doble;Database=") + base_->archivo());
        c.Usuario = QStringLiteral("ana");
        QVERIFY(c.BusquedaDisponible(QStringLiteral("TA_PAISES")));
        QVERIFY(c.ConexionAbierta());
        QVERIFY(!c.Cnn()->esSqlite());
        QVERIFY(!c.imgMas->isHidden());
        // Both switches read through the procedure, each key bound.
        QCOMPARE(doble->llamadas.size(), 2);
        QCOMPARE(doble->llamadas[0].first, QStringLiteral("EXEC sp1_getCfg ?"));
        QCOMPARE(doble->llamadas[0].second, QVariantList{QStringLiteral("DeshabilitaBusquedaCodigoArt")});
        QCOMPARE(doble->llamadas[1].second, QVariantList{QStringLiteral("DeshabilitaBusquedaCodigo")});
        QVERIFY(c.DeshabilitarBCArticulos);
        // This key has no row in the configuration, so the switch stays off: a missing setting
        // does not disable the boxes.
        QVERIFY(!c.DeshabilitarBCTodos);

        c.TxtBusqueda->setText(QStringLiteral("argen"));
        QCOMPARE(Lineas(c), QStringList{QStringLiteral("ARGENTINA")});
        QVERIFY(doble->enviadas.contains(QStringLiteral(
            "select top 100 DESCRIPCION,CODIGO from TA_PAISES where (DESCRIPCION like ? or CODIGO like ? )   order by DESCRIPCION")));
        c.TxtBusqueda->setText(QStringLiteral("Uruguay"));
        c.imgMas_Click();
        QCOMPARE(s->shown.size(), 0);
        // ARGENTINA holds the first code, so the next is 2: trimmed for the host, and stored with
        // three blanks in front.
        QCOMPARE(c.codigo, QStringLiteral("2"));
        QCOMPARE(Valor(QStringLiteral("SELECT Descripcion FROM TA_PAISES WHERE Codigo = '   2'")).toString(),
                 QStringLiteral("Uruguay"));
        // UPDLOCK and HOLDLOCK keep the range that was read locked until the transaction ends.
        // Without them two boxes could read the same maximum and both try to insert the code that
        // follows it.
        QVERIFY(doble->enviadas.contains(QStringLiteral("SELECT MAX(CODIGO) as CODIGO FROM TA_PAISES WITH (UPDLOCK, HOLDLOCK) "
                                                        "where (left(CODIGO,1) = ' ' or left(CODIGO,1) = '9') ")));
    }

    void escape()
    {
        auto c = Caja(QStringLiteral("TA_PAISES"));
        QSignalSpy spy(c.get(), &BusquedaCodigo::CodigoObtenido);
        c->TxtBusqueda->setText(QStringLiteral("ab"));
        QTest::keyClick(c->TxtBusqueda, Qt::Key_Escape);
        // One Escape in the text box emits the signal twice, and one in the list once more. A host
        // that listens has to cope with repeated empty codes.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(c->codigo, QString());
        QTest::keyClick(c->LstBusqueda, Qt::Key_Escape);
        QCOMPARE(spy.count(), 3);
    }
};

int main(int argc, char** argv)
{
    // Comes before the choice of role because the worker builds a widget as well, and widgets need
    // the application object.
    QApplication app(argc, argv);
    // Has to be looked at before the tests start: a child is this same program, and without the
    // early return it would run the whole suite and start children of its own.
    const QString archivo = qEnvironmentVariable(kVariableTrabajador);
    if (!archivo.isEmpty())
        return TrabajadorAltas(archivo);
    TstBusquedaCodigo t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_busquedacodigo.moc"

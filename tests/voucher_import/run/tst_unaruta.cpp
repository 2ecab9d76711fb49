// Whole runs of small files through the real readers and the real booking on the demo
// company: every voucher goes one way (booked, or refused naming its file line) whatever
// its kind, its fault or the run's mode. A refused voucher leaves nothing in the ledger,
// counts as refused and has a report line "Linea N" with N its 1-based line of the file.
#include "data/Conexion.h"
#include "data/DB_Dll.h"
#include "platform/core/KtError.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "voucher_import/readers/LectorPxSolCaja.h"
#include "voucher_import/record/TiposComprobante.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>

namespace {

qint64 Contar(const QString& sql, const QVariantList& valores = {})
{
    return FilasTexto(sql, valores).value(0).toLongLong();
}

QString LeerTexto(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? platform::decodeInputText(f.readAll()) : QString();
}

QStringList LineasDelInforme(const QString& ruta)
{
    static const QRegularExpression fin(QStringLiteral("\r?\n"));
    return LeerTexto(ruta).split(fin, Qt::SkipEmptyParts);
}

// The report lines holding `texto`.
QStringList LineasCon(const QString& ruta, const QString& texto)
{
    return LineasDelInforme(ruta).filter(texto);
}

// Whether a report line names file line `n` ("Linea 3", not "Linea 30").
bool NombraLinea(const QString& linea, int n)
{
    return QRegularExpression(QStringLiteral("\\bLinea %1\\b").arg(n)).match(linea).hasMatch();
}

bool InformeNombraLinea(const QString& ruta, int n)
{
    for (const QString& l : LineasDelInforme(ruta))
        if (NombraLinea(l, n))
            return true;
    return false;
}

// The refusal reasons of a report by the file line they name, each reason cut before what
// identifies the voucher (", no se importo" and on): "3: Linea 3: fuera de ejercicio abierto".
// Lines that tell of no fault (booked, found, missing from the books) are no reasons.
QStringList MotivosPorLinea(const QString& ruta)
{
    static const QRegularExpression linea(QStringLiteral("\\bLinea (\\d+)\\b"));
    static const QStringList sinFalta{QStringLiteral("Nuevo registro grabado,"), QStringLiteral("No registrado ,"),
                                      QStringLiteral("CORRECTO ,"), QStringLiteral("NO HAY DIFERENCIA")};
    QMap<int, QStringList> porLinea;
    for (QString l : LineasDelInforme(ruta)) {
        const QRegularExpressionMatch m = linea.match(l);
        if (!m.hasMatch()
            || std::any_of(sinFalta.cbegin(), sinFalta.cend(), [&l](const QString& p) { return l.startsWith(p); }))
            continue;
        const qsizetype corte = l.indexOf(QLatin1String(", no se importo"));
        if (corte >= 0)
            l.truncate(corte);
        porLinea[m.captured(1).toInt()] << l.trimmed();
    }
    QStringList r;
    for (auto it = porLinea.begin(); it != porLinea.end(); ++it) {
        it->sort();
        for (const QString& m : std::as_const(*it))
            r << QString::number(it.key()) + QStringLiteral(": ") + m;
    }
    return r;
}

// A title row of the custom layout: words only, the layout's 19 columns.
QString TitulosPersonalizado()
{
    return QStringList{"Cuenta", "Razon",      "CUIT",      "Calle",          "Imputacion",      "Fh Subdiario", "Nro Factura",
                       "Letra",  "Fecha",      "Gravado",   "No Gravado",     "Iva General",     "Iva Reducido",
                       "Percepcion IVA", "Percepcion IIBB", "Localidad", "Total", "TC", "Vencimiento"}
        .join(u'\t');
}

// A custom sales line of the demo customer (by CUIT): net 100, VAT 21, total 121 on
// 15/03/2024, with the positions given changed.
QString Venta(const QString& nro, const QList<QPair<int, QString>>& cambios = {})
{
    QStringList f{"",  "CLIENTE DEMO UNO S.R.L.", "30711111118", "CORRIENTES 1234", "", "", nro, "A", "15/03/2024",
                  "100,00", "0", "21,00", "0", "0", "0", "CABA", "121,00", "FC", ""};
    for (const auto& c : cambios)
        f[c.first] = c.second;
    return f.join(u'\t');
}

// A custom purchase line on a supplier code the chart lacks, of a CUIT nobody has.
QString CompraDesconocida(const QString& nro)
{
    return QStringList{"211019999", "PROVEEDOR DESCONOCIDO", "20-11111111-2", "CALLE 9", "", "", nro, "A", "15/03/2024",
                       "100,00", "0", "21,00", "0", "0", "0", "", "121,00", "FCC", ""}
        .join(u'\t');
}

QString Muestra(const QString& nombre)
{
    return qEnvironmentVariable("KT_SOURCE_DIR") + QStringLiteral("/samples/") + nombre;
}

QString PrimeraLineaDe(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString l = platform::decodeInputText(f.readLine());
    while (l.endsWith(u'\n') || l.endsWith(u'\r'))
        l.chop(1);
    if (l.startsWith(QChar(0xFEFF)))
        l.remove(0, 1);
    return l;
}

// A line of a hotel export under `cabecera` (pipe-separated) with the named columns set.
QString LineaCon(const QString& cabecera, const QVariantMap& valores)
{
    const QStringList nombres = cabecera.split(u'|');
    QStringList f(nombres.size());
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        const int i = int(nombres.indexOf(it.key()));
        if (i >= 0)
            f[i] = it.value().toString();
    }
    return f.join(u'|');
}

QVariantMap Con(QVariantMap base, const QVariantMap& cambios)
{
    for (auto it = cambios.cbegin(); it != cambios.cend(); ++it)
        base[it.key()] = it.value();
    return base;
}

// A hotel sale: invoice B 0003-<numero> of 1210.
QVariantMap VentaHotel(const QString& numero)
{
    return {{"ID", numero},
            {QStringLiteral("Fecha de Creaci\u00f3n"), "05/03/2024"},
            {"Comprobante", "Factura"},
            {"Tipo", "Factura B"},
            {"Punto de Venta", "3"},
            {"Numero Comprobante", numero},
            {"Razon Social", "Ana Paredes"},
            {"Documento", "28123456"},
            {"Neto Gravado", "1000"},
            {"Neto No gravado", "0"},
            {"IVA", "210"},
            {"Condicion fiscal", "Consumidor Final"},
            {"Total", "1210"},
            {"CAE", "74123456789012"},
            {"Reintegro", "0"}};
}

// A cash receipt of 1000 pesos on the hotel's cash account 27563, reservation `reserva`.
QVariantMap Cobro(const QString& reserva)
{
    return {{"ID de Cuenta", "27563"}, {"Fecha", "05/03/2024"},      {"Descripcion", "Pago efectivo"},
            {"Reserva", reserva},      {"Cargos", "0"},              {"Creditos", "1000.00"},
            {"Saldo", "1000.00"},      {"Tipo de cambio", "1"},      {"Moneda Original de la Cuenta", "ARS"}};
}

// A line of the tax site's wide issued list: type, point of sale, number, net, VAT 21, total.
QString Emitido(const QString& tipo, const QString& pv, const QString& nro, const QString& neto, const QString& iva,
                const QString& total)
{
    return QStringLiteral("2024-03-15;%1;%2;%3;%3;74123456789%3;80;30711111118;CLIENTE DEMO UNO S.R.L.;1;$;;;;;;;;%5;%4;;;%4;;;;%5;%6")
        .arg(tipo, pv, nro, neto, iva, total);
}

// A line of the tax site's wide issued list (28 columns) or received list (30 columns): the
// voucher's head, then the amounts at their positions.
QString FilaArca(bool emitida, const QString& tipo, const QString& nro, const QMap<int, QString>& importes,
                 const QString& documento = QStringLiteral("80;30711111118;CLIENTE DEMO UNO S.R.L."))
{
    QStringList f(emitida ? 28 : 30);
    f[0] = QStringLiteral("2024-03-15");
    f[1] = tipo;
    f[2] = QStringLiteral("00005");
    f[3] = f[4] = nro;
    f[5] = QStringLiteral("74123456789") + nro;
    const QStringList doc = emitida ? documento.split(u';')
                                    : QStringList{"80", "30722222229", "PROVEEDOR DEMO S.A.", "80", "30712345671"};
    for (int i = 0; i < doc.size(); ++i)
        f[6 + i] = doc.at(i);
    f[emitida ? 9 : 11] = QStringLiteral("1");
    f[emitida ? 10 : 12] = QStringLiteral("$");
    for (auto it = importes.cbegin(); it != importes.cend(); ++it)
        f[it.key()] = it.value();
    return f.join(u';');
}

// A custom purchase line of the demo supplier (211010002): net 100, VAT 21, total 121.
QString CompraDemo(const QString& nro, const QList<QPair<int, QString>>& cambios = {})
{
    QStringList f{"211010002", "PROVEEDOR DEMO S.A.", "30722222229", "CALLE 7 456", "", "", nro, "A", "15/03/2024",
                  "100,00", "0", "21,00", "0", "0", "0", "", "121,00", "FCC", ""};
    for (const auto& c : cambios)
        f[c.first] = c.second;
    return f.join(u'\t');
}

OpcionesImportacion Opciones(int tipo, const QString& ruta, bool soloComparar = false)
{
    OpcionesImportacion o;
    o.tipo = *TipoImportacionDeNumero(tipo);
    o.ruta = ruta;
    o.soloComparar = soloComparar;
    const bool compras = tipo == 1 || tipo == 2;
    o.ctaCompra = compras ? QStringLiteral("511010001") : QStringLiteral("411010001");
    o.ctaIva = compras ? QStringLiteral("113010001") : QStringLiteral("213010001");
    o.ctaPercIva = o.ctaPercIibb = o.ctaIva;
    return o;
}

// The cash reader of a run that, once it has found a movement missing from the ledger,
// lets another connection book that very movement before the engine writes it.
class CajaConIntruso : public LectorPxSolCaja {
public:
    std::function<void(const CpteImportado&)> alLeerListo;
    LecturaComprobante leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx) override
    {
        LecturaComprobante r = LectorPxSolCaja::leer(linea, mas, ctx);
        if (r.resultado == LecturaComprobante::Resultado::Comprobante && alLeerListo)
            alLeerListo(r.cpte);
        return r;
    }
};

// Poses as an Oracle connection (statements recorded as sent, in its dialect) and runs
// each without SQL Server's table hints, which the engine under it does not read.
class OracleSinSugerencias : public ConexionDoble {
protected:
    Filas ejecutarUna(const QString& sql, const QVariantList& valores) override
    {
        static const QRegularExpression sugerencia(QStringLiteral("with\\s*\\(\\s*nolock\\s*\\)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        return ConexionDoble::ejecutarUna(QString(sql).remove(sugerencia), valores);
    }
};

}  // namespace

class TstUnaRuta : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir dir_;
    QString cabVentas_, cabCaja_, cabEmitidos_, cabRecibidos_;
    int archivos_ = 0;

    // The file the run reads: `lineas` with CR LF ends, Windows-1252 for the custom layout
    // (".txt") and UTF-8 for the others.
    QString archivo(const QStringList& lineas, const QString& extension = QStringLiteral(".txt"))
    {
        const QString ruta = dir_.filePath(QStringLiteral("archivo_%1%2").arg(++archivos_).arg(extension));
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        const QString texto = lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        f.write(extension == u".txt" ? platform::toWindows1252(texto) : texto.toUtf8());
        return ruta;
    }

    // The file of a kind: the kind's header line first where it has one.
    QString archivoDeTipo(int tipo, const QStringList& lineas)
    {
        switch (tipo) {
        case 2: return archivo(QStringList{cabRecibidos_} + lineas, QStringLiteral(".csv"));
        case 3: return archivo(QStringList{cabEmitidos_} + lineas, QStringLiteral(".csv"));
        case 4: return archivo(QStringList{cabVentas_} + lineas, QStringLiteral(".dat"));
        case 5: return archivo(QStringList{cabCaja_} + lineas, QStringLiteral(".dat"));
        default: return archivo(QStringList{TitulosPersonalizado()} + lineas);
        }
    }

    static ResultadoImportacion Correr(const OpcionesImportacion& o)
    {
        MotorImportacion m(o);
        return m.ControlImportacion();
    }

    void enOtraConexion(const QStringList& sentencias)
    {
        const QString error = EjecutarEnOtraConexion(base_->archivo(), sentencias);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A refused voucher: nothing in the ledger, counted, and a report line naming its line
    // (and holding `motivo` when one is given).
    static void VerificarRechazo(const ResultadoImportacion& r, int linea, const QString& motivo, const QString& condicion)
    {
        const QString texto = LineasDelInforme(r.ArchivoInforme).join(u'\n');
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE ") + condicion), qint64(0));
        bool nombrada = false;
        for (const QString& l : LineasDelInforme(r.ArchivoInforme))
            nombrada = nombrada || (NombraLinea(l, linea) && l.contains(motivo));
        QVERIFY2(nombrada, qPrintable(QStringLiteral("no report line names Linea %1 with \"%2\":\n%3")
                                          .arg(linea)
                                          .arg(motivo, texto)));
        QVERIFY2(r.Rechazados >= 1, qPrintable(QStringLiteral("Rechazados %1\n%2").arg(r.Rechazados).arg(texto)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        cabVentas_ = PrimeraLineaDe(Muestra(QStringLiteral("pxsol_ventas_demo.txt")));
        cabCaja_ = PrimeraLineaDe(Muestra(QStringLiteral("pxsol_caja_demo.txt")));
        cabEmitidos_ = PrimeraLineaDe(Muestra(QStringLiteral("arca_emitidos_demo.csv")));
        cabRecibidos_ = PrimeraLineaDe(Muestra(QStringLiteral("arca_recibidos_demo.csv")));
        QVERIFY(cabVentas_.startsWith(QStringLiteral("ID|Fecha de Creaci\u00f3n|")));
        QVERIFY(cabCaja_.startsWith(QStringLiteral("ID de Cuenta|Fecha|")));
        QVERIFY(cabEmitidos_.contains(QStringLiteral("Receptor")));
    }

    // A custom sales file: title row (line 1), a good voucher (2), the line of the row (3),
    // a blank line (4) and another good voucher (5). The line of the row is booked with its
    // customer line's amount, or refused naming line 3; the title row and the blank line are
    // passed over without a word, and both good vouchers are booked either way.
    void ventasPersonalizadas_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("importe");  // the customer line's amount; "" refused
        const QString nro = QStringLiteral("0001-00000009");

        // Dates that do not exist, a blank total, fields lost.
        QTest::newRow("31 April") << Venta(nro, {{8, "31/04/2024"}}) << "";
        QTest::newRow("month 13") << Venta(nro, {{8, "4/13/2024"}}) << "";
        QTest::newRow("blank total") << Venta(nro, {{16, ""}}) << "";
        QTest::newRow("9 fields: number and amounts")
            << QStringList{"", "CLIENTE DEMO UNO S.R.L.", "30711111118", nro, "A", "15/03/2024", "100,00", "21,00", "121,00"}
                   .join(u'\t')
            << "";
        QStringList sinDos = Venta(nro).split(u'\t');
        sinDos.removeAt(5);
        sinDos.removeAt(4);
        QTest::newRow("17 fields: two columns lost, the date moved") << sinDos.join(u'\t') << "";
        QTest::newRow("15 fields") << QStringList(Venta(nro).split(u'\t').mid(0, 15)).join(u'\t') << "";
        // One separator and three digits: the file's other lines write "100,00", so a point
        // groups thousands and a comma is the decimal one.
        QTest::newRow("12.100 with parts 10.000 and 2.100")
            << Venta(nro, {{9, "10.000"}, {11, "2.100"}, {16, "12.100"}}) << "12100";
        QTest::newRow("15.000 net, no VAT") << Venta(nro, {{9, "15.000"}, {11, "0"}, {16, "15.000"}}) << "15000";
        QTest::newRow("12,100 with parts 10,000 and 2,100")
            << Venta(nro, {{9, "10,000"}, {11, "2,100"}, {16, "12,100"}}) << "12.1";
        QTest::newRow("12.10") << Venta(nro, {{9, "10.00"}, {11, "2.10"}, {16, "12.10"}}) << "12.1";
        QTest::newRow("12100") << Venta(nro, {{9, "10000"}, {11, "2100"}, {16, "12100"}}) << "12100";
        QTest::newRow("12100,00") << Venta(nro, {{9, "10000,00"}, {11, "2100,00"}, {16, "12100,00"}}) << "12100";
        QTest::newRow("12.100,00") << Venta(nro, {{9, "10.000,00"}, {11, "2.100,00"}, {16, "12.100,00"}}) << "12100";
        // The orders' type is no sales voucher.
        QTest::newRow("type NP") << Venta(nro, {{17, "NP"}}) << "";
        QTest::newRow("good voucher") << Venta(nro) << "121";
    }
    void ventasPersonalizadas()
    {
        QFETCH(QString, linea);
        QFETCH(QString, importe);
        platform::ScopedScript guion;
        const QString ruta = archivoDeTipo(0, {Venta(QStringLiteral("0001-00000001")), linea, QString(),
                                               Venta(QStringLiteral("0001-00000002"))});
        const ResultadoImportacion r = Correr(Opciones(0, ruta));
        const QString texto = LeerTexto(r.ArchivoInforme);
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
        const QString nueve = QStringLiteral("Numero = '00000009'");
        if (importe.isEmpty()) {
            VerificarRechazo(r, 3, QString(), nueve);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(r.Rechazados, 1);
        } else {
            QVERIFY2(r.Rechazados == 0, qPrintable(texto));
            QCOMPARE(FilasConImportes(QStringLiteral("SELECT CUENTA, [DEBE-HABER], Importe FROM MV_ASIENTOS WHERE ")
                                      + nueve + QStringLiteral(" AND Secuencia = 1")),
                     QStringList{QStringLiteral("112010002|D|") + importe});
        }
        QVERIFY2(r.Altas == (importe.isEmpty() ? 2 : 3), qPrintable(QStringLiteral("Altas %1\n%2").arg(r.Altas).arg(texto)));
        for (const char* n : {"00000001", "00000002"})
            QVERIFY2(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Numero = ?"), {QString::fromLatin1(n)}) > 0,
                     n);
        // The title row and the blank line are no vouchers.
        QVERIFY2(!InformeNombraLinea(r.ArchivoInforme, 1) && !InformeNombraLinea(r.ArchivoInforme, 4), qPrintable(texto));
    }

    // A hotel export with a faulty line 3 between two good ones: the line is reported with
    // its number and left out, and the run goes on to book line 4.
    void hotelLineaMala_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QVariantMap>("cambios");
        QTest::addColumn<QString>("informe");
        QTest::newRow("sale, blank Total") << 4 << QVariantMap{{"Total", ""}}
                                           << "Linea 3 con formato incorrecto (Total vacio)";
        QTest::newRow("sale, net that is no number") << 4 << QVariantMap{{"Neto Gravado", "mil"}}
                                                     << "Linea 3 con formato incorrecto (Neto Gravado no es un importe";
        const QString enorme = QStringLiteral("99999999999999999999");
        QTest::newRow("cash, Creditos too large") << 5 << QVariantMap{{"Creditos", enorme}} << "Linea 3";
        QTest::newRow("cash, Cargos too large") << 5 << QVariantMap{{"Cargos", enorme}} << "Linea 3";
        QTest::newRow("cash, rate too large")
            << 5 << QVariantMap{{"Tipo de cambio", enorme}, {"Creditos", "100.00 USD"}, {"Moneda Original de la Cuenta", "USD"}}
            << "Linea 3 con formato incorrecto (Tipo de cambio fuera de rango";
        QTest::newRow("cash, a currency the table does not know")
            << 5 << QVariantMap{{"Tipo de cambio", "200"}, {"Creditos", "100.00 BRL"}, {"Moneda Original de la Cuenta", "BRL"}}
            << "Linea 3 con formato incorrecto (moneda \"BRL\" sin equivalencia)";
        QTest::newRow("cash, Creditos that is no number") << 5 << QVariantMap{{"Creditos", "100 USD"}}
                                                          << "Linea 3 con formato incorrecto (Creditos";
    }
    void hotelLineaMala()
    {
        QFETCH(int, tipo);
        QFETCH(QVariantMap, cambios);
        QFETCH(QString, informe);
        platform::ScopedScript guion;
        const QString cab = tipo == 4 ? cabVentas_ : cabCaja_;
        const auto linea = [&](const QString& n, const QVariantMap& c = {}) {
            return LineaCon(cab, Con(tipo == 4 ? VentaHotel(n) : Cobro(n), c));
        };
        const ResultadoImportacion r =
            Correr(Opciones(tipo, archivoDeTipo(tipo, {linea("2201"), linea("2202", cambios), linea("2203")})));
        const QString texto = LeerTexto(r.ArchivoInforme);
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje + QLatin1Char('\n') + texto));
        QVERIFY2(texto.contains(informe), qPrintable(texto));
        QCOMPARE(r.Altas, 2);
        QCOMPARE(r.Rechazados, 1);
        const QString columna = tipo == 4 ? QStringLiteral("Numero") : QStringLiteral("Cpte_Origen");
        const auto lineas = [&](const char* n) {
            return Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE CAST(%1 AS INTEGER) = %2")
                              .arg(columna, QLatin1String(n)));
        };
        QCOMPARE(lineas("2202"), qint64(0));
        QVERIFY(lineas("2201") > 0);
        QVERIFY(lineas("2203") > 0);
    }

    // One cash movement (line 2) goes through the checks every voucher goes through, and is
    // booked with its sign and in pesos.
    void cajaComoTodos_data()
    {
        QTest::addColumn<QVariantMap>("cambios");
        QTest::addColumn<QString>("sql");           // the database tweak of the row
        QTest::addColumn<QStringList>("lineas");    // "CUENTA side amount"; empty: refused
        QTest::addColumn<QString>("moneda");        // Moneda|Cotizacion of every line
        QTest::addColumn<QString>("motivo");        // the refusal's reason
        QTest::newRow("receipt") << QVariantMap{} << ""
                                 << QStringList{"112010001 H 1000", "111010001 D 1000"} << "1|1" << "";
        QTest::newRow("refund: negative Creditos") << QVariantMap{{"Creditos", "-500"}} << ""
                                                   << QStringList{"112010001 D 500", "111010001 H 500"} << "1|1" << "";
        QTest::newRow("closed exercise") << QVariantMap{{"Fecha", "15/03/2023"}} << "" << QStringList{} << ""
                                         << "fuera de ejercicio abierto";
        QTest::newRow("no exercise") << QVariantMap{{"Fecha", "15/03/1999"}} << "" << QStringList{} << ""
                                     << "fuera de ejercicio abierto";
        QTest::newRow("hotel account mapped onto a title")
            << QVariantMap{{"ID de Cuenta", "40002"}}
            << "INSERT INTO MA_CUENTASADIC (CODIGO, OBSERVACIONES, Clase) VALUES ('1', '40002', 0)" << QStringList{} << ""
            << "es un titulo";
        QTest::newRow("dollars at 1050")
            << QVariantMap{{"ID de Cuenta", "40001"}, {"Creditos", "100.00 USD"}, {"Tipo de cambio", "1050"},
                           {"Moneda Original de la Cuenta", "USD"}}
            << "" << QStringList{"112010001 H 100", "111010003 D 100"} << "2|1050" << "";
        QTest::newRow("euros: no such currency on the books")
            << QVariantMap{{"ID de Cuenta", "40001"}, {"Creditos", "100.00 EUR"}, {"Tipo de cambio", "1100"},
                           {"Moneda Original de la Cuenta", "EUR"}}
            << "" << QStringList{} << "" << "";
    }
    void cajaComoTodos()
    {
        QFETCH(QVariantMap, cambios);
        QFETCH(QString, sql);
        QFETCH(QStringList, lineas);
        QFETCH(QString, moneda);
        QFETCH(QString, motivo);
        platform::ScopedScript guion;
        if (!sql.isEmpty())
            Ejecutar(sql);
        const ResultadoImportacion r =
            Correr(Opciones(5, archivoDeTipo(5, {LineaCon(cabCaja_, Con(Cobro(QStringLiteral("701")), cambios))})));
        const QString texto = LeerTexto(r.ArchivoInforme);
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje + QLatin1Char('\n') + texto));
        if (lineas.isEmpty()) {
            VerificarRechazo(r, 2, motivo, QStringLiteral("1 = 1"));
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(r.Altas, 0);
            return;
        }
        QStringList libro = LineasDelLibroDiario();
        libro.sort();
        lineas.sort();
        QCOMPARE(libro, lineas);
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT Moneda, Cotizacion FROM MV_ASIENTOS ORDER BY Secuencia")),
                 QStringList(lineas.size(), moneda));
        QCOMPARE(r.Altas, 1);
        QCOMPARE(r.Rechazados, 0);
    }

    // The control row of a booked voucher holds its date whatever separators the file wrote
    // it with, and says it was booked; a second voucher of the same day makes the end of the
    // run compare the books with the file.
    void fechaDeLaFilaDeControl_data()
    {
        QTest::addColumn<QString>("fecha");
        QTest::newRow("05.03.2024") << "05.03.2024";
        QTest::newRow("5.3.2024") << "5.3.2024";
        QTest::newRow("5/3/2024") << "5/3/2024";
        QTest::newRow("05/03/24") << "05/03/24";
    }
    void fechaDeLaFilaDeControl()
    {
        QFETCH(QString, fecha);
        platform::ScopedScript guion;
        const QString ruta = archivoDeTipo(0, {Venta(QStringLiteral("0001-00000009"), {{8, fecha}}),
                                               Venta(QStringLiteral("0001-00000001"), {{8, "05/03/2024"}})});
        const ResultadoImportacion r = Correr(Opciones(0, ruta));
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
        QCOMPARE(r.Altas, 2);
        QCOMPARE(FilasTexto(QStringLiteral("SELECT FECHA, MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ? AND "
                                           "NUMERO = '00000009'"),
                            {r.NroTransmision.toLongLong()}),
                 QStringList{QStringLiteral("05/03/2024|") + kControlAlta});
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ? AND MENSAJE = "
                                       "'EXISTE EN SISTEMA Y NO EN ARCHIVO'"),
                        {r.NroTransmision.toLongLong()}),
                 qint64(0));
    }

    // Branch and number as the file gives them: two vouchers stay two, and a number that
    // does not fit is refused, never cut into another voucher's.
    void numerosDeComprobante_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QStringList>("lineas");       // after the header (line 1)
        QTest::addColumn<QStringList>("comprobantes"); // Sucursal|Numero|LIVA_TOTAL of each booked one
        QTest::addColumn<int>("rechazada");            // the file line refused, 0 none
        QTest::newRow("custom, twelve digits without hyphen")
            << 0
            << QStringList{Venta(QStringLiteral("000800000401")),
                           Venta(QStringLiteral("000800000402"), {{9, "200"}, {11, "42"}, {16, "242"}})}
            << QStringList{"0008|00000401|121", "0008|00000402|242"} << 0;
        QTest::newRow("tax-site issued, points of sale 12345 and 02345")
            << 3
            << QStringList{Emitido("1", "12345", "501", "1000", "210", "1210"),
                           Emitido("1", "02345", "501", "500", "105", "605")}
            << QStringList{"2345|00000501|605"} << 2;
    }
    void numerosDeComprobante()
    {
        QFETCH(int, tipo);
        QFETCH(QStringList, lineas);
        QFETCH(QStringList, comprobantes);
        QFETCH(int, rechazada);
        platform::ScopedScript guion;
        const ResultadoImportacion r = Correr(Opciones(tipo, archivoDeTipo(tipo, lineas)));
        const QString texto = LeerTexto(r.ArchivoInforme);
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT Sucursal, Numero, LIVA_TOTAL FROM MV_ASIENTOS WHERE Secuencia = 1 "
                                                 "ORDER BY Sucursal, Numero")),
                 comprobantes);
        QCOMPARE(r.Altas, qint64(comprobantes.size()));
        if (rechazada) {
            VerificarRechazo(r, rechazada, QString(), QStringLiteral("LIVA_TOTAL = 1210"));
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(r.Rechazados, 1);
        } else {
            QVERIFY2(r.Rechazados == 0, qPrintable(texto));
        }
    }

    // Whatever refuses a voucher, the report line that tells of it names its file line (2).
    void lineaEnCadaRechazo_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("motivo");   // what the refusal's report line holds
        QTest::newRow("purchase, unknown supplier, no account creation")
            << 1 << "" << CompraDesconocida(QStringLiteral("0001-00000010")) << "Cuenta Inexistente";
        QTest::newRow("sale, unknown customer code")
            << 0 << "" << Venta(QStringLiteral("0001-00000010"), {{0, "112019999"}}) << "Cuenta Inexistente";
        QTest::newRow("sale, closed exercise")
            << 0 << "" << Venta(QStringLiteral("0001-00000010"), {{8, "15/03/2023"}}) << "fuera de ejercicio abierto";
        QTest::newRow("cash, unmapped hotel account")
            << 5 << "" << LineaCon(cabCaja_, Con(Cobro(QStringLiteral("701")), {{"ID de Cuenta", "77777"}}))
            << "511";
        QTest::newRow("cash, no series") << 5 << "DELETE FROM V_TA_CPTE WHERE CODIGO = ' CJA'"
                                         << LineaCon(cabCaja_, Cobro(QStringLiteral("701"))) << "No hay talonario";
        QTest::newRow("tax-site issued, unknown voucher type")
            << 3 << "" << Emitido("99", "00005", "501", "1000", "210", "1210") << "no reconocido";
        // Refused before the write, saying why, not with the database's words.
        QTest::newRow("sale, a document longer than the ledger keeps")
            << 0 << "" << Venta(QStringLiteral("0001-00000010"), {{0, "112010002"}, {2, "30711111118123456"}})
            << "documento de mas de 13 caracteres";
    }
    void lineaEnCadaRechazo()
    {
        QFETCH(int, tipo);
        QFETCH(QString, sql);
        QFETCH(QString, linea);
        QFETCH(QString, motivo);
        platform::ScopedScript guion;
        if (!sql.isEmpty())
            Ejecutar(sql);
        const ResultadoImportacion r = Correr(Opciones(tipo, archivoDeTipo(tipo, {linea})));
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
        const QStringList dichas = LineasCon(r.ArchivoInforme, motivo);
        QVERIFY2(!dichas.isEmpty(), qPrintable(LeerTexto(r.ArchivoInforme)));
        for (const QString& l : dichas)
            QVERIFY2(NombraLinea(l, 2), qPrintable(l));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), qint64(0));
        QCOMPARE(r.Rechazados, 1);
        // A control row the voucher left says why, so the viewer lists it under errors only.
        const QStringList mensajes = FilasTexto(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ?"),
                                                {r.NroTransmision.toLongLong()});
        for (const QString& m : mensajes)
            QVERIFY2(m.startsWith(QLatin1String("Linea 2")) || m.startsWith(QLatin1String("ERROR")), qPrintable(m));
    }

    // The same file imported twice: the second run finds the voucher as it was booked and
    // reports no difference.
    void repeticionSinDiferencia_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("linea");
        QTest::newRow("custom sale, VAT at 10.5")
            << 0 << Venta(QStringLiteral("0001-00000011"), {{9, "2000"}, {11, "0"}, {12, "210"}, {16, "2210"}});
        QTest::newRow("custom sale, VAT at 21") << 0 << Venta(QStringLiteral("0001-00000011"));
        QTest::newRow("tax-site issued, negative credit note") << 3 << Emitido("3", "00005", "601", "-100", "-21", "-121");
        QTest::newRow("tax-site issued, invoice") << 3 << Emitido("1", "00005", "602", "1000", "210", "1210");
    }
    void repeticionSinDiferencia()
    {
        QFETCH(int, tipo);
        QFETCH(QString, linea);
        platform::ScopedScript guion;
        const QString ruta = archivoDeTipo(tipo, {linea});
        const ResultadoImportacion r1 = Correr(Opciones(tipo, ruta));
        QVERIFY2(r1.fin == FinImportacion::Finalizada, qPrintable(r1.mensaje));
        QVERIFY2(r1.Altas == 1, qPrintable(LeerTexto(r1.ArchivoInforme)));
        const qint64 lineas = Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS"));
        const ResultadoImportacion r2 = Correr(Opciones(tipo, ruta));
        QVERIFY2(r2.fin == FinImportacion::Finalizada, qPrintable(r2.mensaje));
        QCOMPARE(r2.Altas, 0);
        QCOMPARE(r2.YaExiste, 1);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), lineas);
        const QStringList diferencias = LineasCon(r2.ArchivoInforme, QStringLiteral("DIFIERE TOTAL"));
        QVERIFY2(diferencias.isEmpty(), qPrintable(diferencias.join(u'\n')));
    }

    // Compare-only refuses, with the same words and on the same lines, every voucher a
    // booking run refuses, and lists none of them as missing from the books. The file runs
    // both ways on two fresh databases.
    void soloCompararComoAlta()
    {
        platform::ScopedScript guion;
        const QString ruta = archivoDeTipo(
            0, {Venta(QStringLiteral("0001-00000102")),                                             // 2 good
                Venta(QStringLiteral("0001-00000103"), {{8, "15/03/2023"}}),                       // 3 closed exercise
                Venta(QStringLiteral("0001-00000104"), {{0, "112019999"}}),                        // 4 unknown account
                Venta(QStringLiteral("0001-00000105"), {{4, "1"}}),                                // 5 title account
                Venta(QStringLiteral("0001-00000106"), {{4, "419999999"}}),                        // 6 no such account
                Venta(QStringLiteral("0001-00000107"), {{9, "1000"}, {11, "210"}, {16, "1300"}}),  // 7 unbalanced
                Venta(QStringLiteral("0001-00000108"), {{7, "Z"}}),                                 // 8 no such letter
                Venta(QStringLiteral("0001-00000109"), {{8, "31/04/2024"}})});                     // 9 no such date
        const ResultadoImportacion alta = Correr(Opciones(0, ruta, false));
        QVERIFY2(alta.fin == FinImportacion::Finalizada, qPrintable(alta.mensaje));
        const QStringList motivosAlta = MotivosPorLinea(alta.ArchivoInforme);

        base_.reset();
        base_ = std::make_unique<BaseDePrueba>(true);
        QVERIFY2(base_->ok(), qPrintable(base_->error()));
        const ResultadoImportacion comparar = Correr(Opciones(0, ruta, true));
        QVERIFY2(comparar.fin == FinImportacion::Finalizada, qPrintable(comparar.mensaje));
        const QStringList motivosComparar = MotivosPorLinea(comparar.ArchivoInforme);
        QVERIFY2(motivosComparar == motivosAlta,
                 qPrintable(QStringLiteral("booking run:\n%1\ncompare-only run:\n%2")
                                .arg(motivosAlta.join(u'\n'), motivosComparar.join(u'\n'))));

        QStringList rechazadas;
        for (const QString& m : motivosAlta)
            rechazadas << m.section(u':', 0, 0);
        rechazadas.removeDuplicates();
        QCOMPARE(rechazadas, (QStringList{"3", "4", "5", "6", "7", "8", "9"}));
        const QStringList noRegistrados = LineasCon(comparar.ArchivoInforme, QStringLiteral("No registrado ,"));
        QVERIFY2(noRegistrados.size() == 1 && noRegistrados.first().contains(QStringLiteral("000100000102A")),
                 qPrintable(noRegistrados.join(u'\n')));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), qint64(0));
    }

    // A voucher is booked once, whatever its file calls its counterpart and however often the
    // file comes again: each row runs its files in order (each "kind|line|line..."), and
    // the ledger then holds as many entries as distinct vouchers, each balanced.
    void unaVezCadaComprobante_data()
    {
        QTest::addColumn<QStringList>("corridas");   // one run each: the kind, then the lines
        QTest::addColumn<bool>("crearCuentas");
        QTest::addColumn<int>("asientos");           // entries in the ledger after every run
        QTest::addColumn<int>("rechazados");         // vouchers refused by the last run
        QTest::addColumn<QString>("informe");        // what the last run's report says ("" nothing asked)
        const auto corrida = [](int tipo, const QStringList& lineas) {
            return QString::number(tipo) + u'\x1f' + lineas.join(u'\x1f');
        };
        // A final-consumer B sale: a document nobody holds.
        const QList<QPair<int, QString>> consumidor{{1, "ANA PAREDES"}, {2, "20-28123456-7"}, {7, "B"}};
        QList<QPair<int, QString>> corregido = consumidor;
        corregido << QPair<int, QString>{2, "28123456"};
        // One voucher, however its identity is written: a custom number without its branch is
        // branch 0000's; a hotel re-export whose detail doubles a blank is the same movement.
        QTest::newRow("custom number with and without its branch 0000")
            << QStringList{corrida(0, {Venta(QStringLiteral("00000401"))}), corrida(0, {Venta(QStringLiteral("0000-00000401"))})}
            << false << 1 << 0 << "";
        QTest::newRow("cash detail with a doubled blank")
            << QStringList{corrida(5, {LineaCon(cabCaja_, Cobro(QStringLiteral("R5")))}),
                           corrida(5, {LineaCon(cabCaja_, Con(Cobro(QStringLiteral("R5")), {{"Descripcion", "Pago  efectivo"}}))})}
            << false << 1 << 0 << "";
        QTest::newRow("sale: its document corrected")
            << QStringList{corrida(0, {Venta(QStringLiteral("0005-00000601"), consumidor)}),
                           corrida(0, {Venta(QStringLiteral("0005-00000601"), corregido)})}
            << false << 1 << 0 << "DIFIERE DOCUMENTO";
        QTest::newRow("sale: custom file with the CUIL, issued list with the DNI")
            << QStringList{corrida(0, {Venta(QStringLiteral("0005-00000601"), consumidor)}),
                           corrida(3, {FilaArca(true, "6", "601", {{18, "21"}, {19, "100"}, {22, "100"}, {26, "21"}, {27, "121"}},
                                                QStringLiteral("96;28123456;ANA PAREDES"))})}
            << false << 1 << 0 << "DIFIERE DOCUMENTO";
        QTest::newRow("hotel sale: the guest's DNI with points")
            << QStringList{corrida(4, {LineaCon(cabVentas_, Con(VentaHotel("101"), {{"Documento", "28.123.456"}}))}),
                           corrida(4, {LineaCon(cabVentas_, VentaHotel("101"))})}
            << false << 1 << 0 << "";
        // Two equal payments of a day, then a re-export after a back-dated payment moved
        // every balance.
        const QString pago1 = LineaCon(cabCaja_, Con(Cobro("701"), {{"Saldo", "1000.00"}}));
        const QString pago2 = LineaCon(cabCaja_, Con(Cobro("701"), {{"Saldo", "2000.00"}}));
        QTest::newRow("cash: two equal payments, then a re-export with other balances")
            << QStringList{corrida(5, {pago1, pago2}),
                           corrida(5, {LineaCon(cabCaja_, Con(Cobro("701"), {{"Saldo", "1500.00"}})),
                                       LineaCon(cabCaja_, Con(Cobro("701"), {{"Saldo", "2500.00"}}))})}
            << false << 2 << 0 << "";
        QTest::newRow("cash: a refund, then a re-export with another balance")
            << QStringList{corrida(5, {LineaCon(cabCaja_, Con(Cobro("702"), {{"Creditos", "-500"}, {"Saldo", "500"}}))}),
                           corrida(5, {LineaCon(cabCaja_, Con(Cobro("702"), {{"Creditos", "-500"}, {"Saldo", "700"}}))})}
            << false << 1 << 0 << "";
        const QString sinDocumento = CompraDesconocida(QStringLiteral("0001-00000020"))
                                         .replace(QStringLiteral("211019999\t"), QStringLiteral("\t"))
                                         .replace(QStringLiteral("\t20-11111111-2\t"), QStringLiteral("\t\t"));
        QTest::newRow("purchase without code nor CUIT, with account creation")
            << QStringList{corrida(1, {sinDocumento}), corrida(1, {sinDocumento})} << true << 1 << 0 << "";
        const QString fpc = CompraDemo(QStringLiteral("0001-00000030"),
                                       {{9, "100,00"}, {10, "-121,00"}, {11, "21,00"}, {16, "0"}, {17, "FPC"}});
        QTest::newRow("purchase FPC of total zero")
            << QStringList{corrida(1, {fpc}), corrida(1, {fpc})} << false << 1 << 0 << "";
        const QString varios = CompraDesconocida(QStringLiteral("0001-00000040")).replace(QStringLiteral("211019999\t"),
                                                                                         QStringLiteral("\t"));
        QTest::newRow("two unknown suppliers, one number, the sundry account")
            << QStringList{corrida(1, {varios, QString(varios).replace(QStringLiteral("20-11111111-2"),
                                                                       QStringLiteral("20-22222222-3"))})}
            << false << 1 << 1 << "de de alta al proveedor";
    }
    void unaVezCadaComprobante()
    {
        QFETCH(QStringList, corridas);
        QFETCH(bool, crearCuentas);
        QFETCH(int, asientos);
        QFETCH(int, rechazados);
        QFETCH(QString, informe);
        platform::ScopedScript guion;
        const qint64 cuentas = Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS"));
        ResultadoImportacion r;
        QString textos;
        for (const QString& c : corridas) {
            QStringList lineas = c.split(u'\x1f');
            const int tipo = lineas.takeFirst().toInt();
            OpcionesImportacion o = Opciones(tipo, archivoDeTipo(tipo, lineas));
            o.altaCuentaAuto = crearCuentas;
            r = Correr(o);
            textos += LeerTexto(r.ArchivoInforme) + u'\n';
            QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje + u'\n' + textos));
        }
        QVERIFY2(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Secuencia = 1")) == asientos,
                 qPrintable(LineasDelLibroDiario().join(u'\n') + u'\n' + textos));
        QVERIFY2(r.Rechazados == rechazados, qPrintable(textos));
        if (!informe.isEmpty())
            QVERIFY2(!LineasCon(r.ArchivoInforme, informe).isEmpty(), qPrintable(textos));
        // Every entry balances, and every one has its purchase header.
        QCOMPARE(FilasConImportes(QStringLiteral(
                     "SELECT TC, Sucursal, Numero, [NUMERO ASIENTO], SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe "
                     "ELSE -Importe END) FROM MV_ASIENTOS GROUP BY TC, Sucursal, Numero, [NUMERO ASIENTO] HAVING "
                     "ABS(SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe ELSE -Importe END)) > 0.001")),
                 QStringList());
        if (corridas.first().startsWith(u'1'))
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM C_MV_Cpte")), qint64(asientos));
        // No account for nobody.
        if (crearCuentas)
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")), cuentas);
    }

    // With account creation, a document is one account however the file writes it, stored
    // and booked by its digits; an account is created only for an 11-digit CUIT or CUIL of
    // right check digit or a DNI of 7 or 8 digits: any other document creates nothing and its
    // voucher is refused naming its line. An account that exists takes its vouchers whatever
    // their document's check digit (the demo supplier's CUIT has a wrong one).
    void unDocumentoUnaCuenta_data()
    {
        QTest::addColumn<QStringList>("documentos");  // one purchase line each, numbers 1, 2...
        QTest::addColumn<int>("creadas");             // accounts created
        QTest::addColumn<QString>("libro");           // "account|CabCUIT" of every booked voucher; "" none
        QTest::addColumn<QString>("motivo");          // the refusal of each line; "" none
        QTest::newRow("three spellings of one CUIT")
            << QStringList{"30.70987654.2", "30 70987654 2", "30-70987654-2"} << 1 << "211010003|30709876542" << "";
        QTest::newRow("a DNI with points") << QStringList{"28.123.456"} << 1 << "211010003|28123456" << "";
        QTest::newRow("a DNI of 7 digits") << QStringList{"1234567"} << 1 << "211010003|1234567" << "";
        QTest::newRow("the demo supplier's CUIT with hyphens")
            << QStringList{"30-72222222-9"} << 0 << "211010002|30722222229" << "";
        QTest::newRow("10 digits") << QStringList{"3070987654"} << 0 << "" << "no es un CUIT, CUIL ni DNI";
        QTest::newRow("12 digits") << QStringList{"307098765421"} << 0 << "" << "no es un CUIT, CUIL ni DNI";
        QTest::newRow("13 digits") << QStringList{"3070987654212"} << 0 << "" << "no es un CUIT, CUIL ni DNI";
        QTest::newRow("6 digits") << QStringList{"123456"} << 0 << "" << "no es un CUIT, CUIL ni DNI";
        QTest::newRow("a letter after its digits") << QStringList{"30709876542A"} << 0 << ""
                                                   << "no es un CUIT, CUIL ni DNI";
        QTest::newRow("a wrong check digit, with points")
            << QStringList{"30.70987654.3"} << 0 << "" << "CUIT 30709876543 con digito verificador incorrecto";
    }
    void unDocumentoUnaCuenta()
    {
        QFETCH(QStringList, documentos);
        QFETCH(int, creadas);
        QFETCH(QString, libro);
        QFETCH(QString, motivo);
        platform::ScopedScript guion;
        QStringList lineas;
        for (int i = 0; i < documentos.size(); ++i)
            lineas << CompraDesconocida(QStringLiteral("0001-0000010%1").arg(i + 1))
                          .replace(QStringLiteral("211019999\t"), QStringLiteral("\t"))
                          .replace(QStringLiteral("20-11111111-2"), documentos.at(i));
        const qint64 cuentas = Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS"));
        OpcionesImportacion o = Opciones(1, archivoDeTipo(1, lineas));
        o.altaCuentaAuto = true;
        const ResultadoImportacion r = Correr(o);
        const QString texto = LeerTexto(r.ArchivoInforme);
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
        QVERIFY2(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")) == cuentas + creadas, qPrintable(texto));
        QCOMPARE(FilasTexto(QStringLiteral("SELECT DISTINCT CUENTA, CabCUIT FROM MV_ASIENTOS WHERE Secuencia = 1")),
                 libro.isEmpty() ? QStringList() : QStringList{libro});
        if (libro.isEmpty()) {
            for (int i = 0; i < documentos.size(); ++i) {
                VerificarRechazo(r, i + 2, motivo, QStringLiteral("1 = 1"));
                if (QTest::currentTestFailed())
                    return;
            }
            QCOMPARE(r.Rechazados, qint64(documentos.size()));
            return;
        }
        QVERIFY2(r.Altas == documentos.size() && r.Rechazados == 0, qPrintable(texto));
        if (creadas)
            QCOMPARE(FilasTexto(QStringLiteral("SELECT NUMERO_DOCUMENTO FROM MA_CUENTASADIC WHERE CODIGO = ?"),
                                {libro.section(u'|', 0, 0)}),
                     QStringList{libro.section(u'|', 1)});
    }

    // What the ledger drops from a text, the duplicate test drops too: a purchase on the
    // sundry account whose document holds an apostrophe is booked once, however often its
    // file comes.
    void apostrofeEnLaCompra_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("linea");
        const QString sinCodigo = CompraDemo(QStringLiteral("0001-00000061")).replace(QStringLiteral("211010002\t"),
                                                                                       QStringLiteral("\t"));
        QTest::newRow("custom purchase, document") << 1
                                                   << QString(sinCodigo).replace(QStringLiteral("30722222229"),
                                                                                 QStringLiteral("30722222229'"));
        QTest::newRow("tax-site received, document")
            << 2
            << FilaArca(false, "1", "62", {{20, "21"}, {21, "100"}, {24, "100"}, {28, "21"}, {29, "121"}})
                   .replace(QStringLiteral("30722222229"), QStringLiteral("30722222229'"));
    }
    void apostrofeEnLaCompra()
    {
        QFETCH(int, tipo);
        QFETCH(QString, linea);
        platform::ScopedScript guion;
        const QString ruta = archivoDeTipo(tipo, {linea});
        QString textos;
        for (int corrida = 0; corrida < 3; ++corrida) {
            const ResultadoImportacion r = Correr(Opciones(tipo, ruta));
            textos += LeerTexto(r.ArchivoInforme) + u'\n';
            QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
            QVERIFY2(r.Altas == (corrida == 0 ? 1 : 0) && r.YaExiste == (corrida == 0 ? 0 : 1), qPrintable(textos));
        }
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Secuencia = 1")), qint64(1));
    }

    // Compare-only names every voucher booking would refuse, with the same words on the
    // same lines, and counts what booking counts: two unknown suppliers of one number on the
    // sundry account (in the file, and against a voucher booked there before), a voucher the
    // file holds twice, a document type wider than its column, a cash movement without its
    // series. After booking, the repeat's control row says it was found, not booked.
    void soloCompararVeLoQueRechazaElAlta()
    {
        const auto recibida = [](const QString& nro, const QString& cuit) {
            return FilaArca(false, "1", nro, {{20, "21"}, {21, "100"}, {24, "100"}, {28, "21"}, {29, "121"}})
                .replace(QStringLiteral("30722222229;PROVEEDOR DEMO S.A."), cuit + QStringLiteral(";PROVEEDOR ") + cuit);
        };
        const QString compras = archivoDeTipo(2, {recibida("801", "20111111112"),    // 2 booked on the sundry account
                                                  recibida("801", "20222222223"),    // 3 its number, another supplier
                                                  recibida("801", "20111111112"),    // 4 line 2 again
                                                  recibida("802", "20303030302")});  // 5 the number booked before
        const QString antes = archivoDeTipo(2, {recibida("802", "20333333334")});
        const QString ventas = archivoDeTipo(
            3, {FilaArca(true, "1", "803", {{18, "21"}, {19, "100"}, {22, "100"}, {26, "21"}, {27, "121"}},
                         QStringLiteral("123456;30711111118;CLIENTE DEMO UNO S.R.L."))});
        const QString caja = archivoDeTipo(5, {LineaCon(cabCaja_, Cobro(QStringLiteral("701")))});
        struct Corrida {
            QStringList motivos;
            ResultadoImportacion compras, ventas;
        };
        const auto correr = [&](bool soloComparar) {
            Corrida c;
            const ResultadoImportacion previa = Correr(Opciones(2, antes));
            if (previa.Altas != 1)
                return c;
            c.compras = Correr(Opciones(2, compras, soloComparar));
            c.ventas = Correr(Opciones(3, ventas, soloComparar));
            Ejecutar(QStringLiteral("DELETE FROM V_TA_CPTE WHERE CODIGO = ' CJA'"));
            c.motivos = MotivosPorLinea(c.compras.ArchivoInforme) + MotivosPorLinea(c.ventas.ArchivoInforme)
                        + MotivosPorLinea(Correr(Opciones(5, caja, soloComparar)).ArchivoInforme);
            return c;
        };
        platform::ScopedScript guion;
        const Corrida alta = correr(false);
        // The repeat's control row says it was found; its first, booked; the other supplier's, why not.
        QStringList mensajes = FilasTexto(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ? AND "
                                                         "NUMERO = '00000801'"),
                                          {alta.compras.NroTransmision.toLongLong()});
        mensajes.sort();
        QCOMPARE(mensajes.size(), 3);
        QCOMPARE(mensajes.mid(0, 2), (QStringList{QStringLiteral("CORRECTO - EXISTE EN ARCHIVO Y EN SISTEMA"), kControlAlta}));
        QVERIFY2(mensajes.at(2).startsWith(QStringLiteral("ERROR Linea 3: ")), qPrintable(mensajes.at(2)));

        base_.reset();
        base_ = std::make_unique<BaseDePrueba>(true);
        QVERIFY2(base_->ok(), qPrintable(base_->error()));
        const Corrida comparar = correr(true);
        const QString textos = LeerTexto(comparar.compras.ArchivoInforme) + LeerTexto(comparar.ventas.ArchivoInforme);
        QVERIFY2(comparar.motivos == alta.motivos,
                 qPrintable(QStringLiteral("booking run:\n%1\ncompare-only run:\n%2")
                                .arg(alta.motivos.join(u'\n'), comparar.motivos.join(u'\n'))));
        QStringList rechazadas;
        for (const QString& m : alta.motivos)
            rechazadas << m.section(u':', 0, 0);
        QCOMPARE(rechazadas, (QStringList{"3", "5", "2", "2"}));
        QVERIFY2(alta.motivos.filter(QStringLiteral("de de alta al proveedor")).size() == 2, qPrintable(alta.motivos.join(u'\n')));
        QVERIFY2(alta.motivos.at(2).contains(QStringLiteral("Tipo Doc. Receptor")), qPrintable(alta.motivos.at(2)));
        QVERIFY2(!alta.motivos.join(u'\n').contains(QStringLiteral("Tipo_DOC")), qPrintable(alta.motivos.at(2)));
        QVERIFY2(alta.motivos.last().contains(QStringLiteral("No hay talonario")), qPrintable(alta.motivos.last()));
        // Booking counts 1 booked, 1 found, 2 refused, 3 not found; compare-only the same but
        // the booked one, listed missing once.
        QCOMPARE(alta.compras.Altas, 1);
        QCOMPARE(alta.compras.YaExiste, 1);
        QCOMPARE(alta.compras.Rechazados, 2);
        QVERIFY2(comparar.compras.NoEncontrados == alta.compras.NoEncontrados && comparar.compras.YaExiste == 1
                     && comparar.compras.Rechazados == 2,
                 qPrintable(textos));
        QCOMPARE(comparar.ventas.Rechazados, 1);
        const QStringList noRegistrados = LineasCon(comparar.compras.ArchivoInforme, QStringLiteral("No registrado ,"));
        QVERIFY2(noRegistrados.size() == 1, qPrintable(textos));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Numero = '00000801'")), qint64(0));
    }

    // Oracle's LIKE knows no bracket classes: there too the sundry account's duplicate test
    // tells two suppliers of one number apart, and the statement it sends holds none.
    void proveedoresVariosEnOracle()
    {
        platform::ScopedScript guion;
        const QString primero = CompraDesconocida(QStringLiteral("0001-00000040")).replace(QStringLiteral("211019999\t"),
                                                                                          QStringLiteral("\t"));
        QCOMPARE(Correr(Opciones(1, archivoDeTipo(1, {primero}))).Altas, 1);
        auto oracle = std::make_shared<OracleSinSugerencias>();
        gDB().gCnn->Close();
        gDB().gCnn = oracle;
        oracle->abrirComoOracle(base_->archivo());
        ConexionDoble& doble = *oracle;
        MotorImportacion m(Opciones(1, QString()));
        EstadoImportacion& e = m.Estado();
        e.Tipo = TipoImportacion::ComprasPersonalizado;
        e.CuentaProveedoresVarios = QStringLiteral("211010001");
        CpteImportado& c = m.Cpte();
        c.Cuenta = QStringLiteral("211010001");
        c.TC = QStringLiteral("FCC");
        c.Suc = QStringLiteral("0001");
        c.Nro = QStringLiteral("00000040");
        c.Letra = QStringLiteral("A");
        c.Total = Moneda::fromInt(121);
        for (const auto& [cuit, registrado] : {std::pair{"20222222223", false}, std::pair{"20111111112", true}}) {
            c.Cuit = QString::fromLatin1(cuit);
            doble.enviadas.clear();
            ComprobanteRegistrado r;
            bool hallado = false;
            try {
                hallado = m.BuscarComprobanteRegistrado(r);
            } catch (const KtError& k) {
                QFAIL(qPrintable(k.description + u'\n' + doble.enviadas.join(u'\n')));
            }
            QCOMPARE(hallado, registrado);
            const QStringList consultas = doble.enviadas.filter(QStringLiteral("MV_ASIENTOS"));
            QVERIFY(!consultas.isEmpty());
            for (const QString& s : consultas)
                QVERIFY2(!s.contains(QLatin1String("[1-9]")), qPrintable(s));
        }
    }

    // Two supplier accounts of one CUIT (two imports created it at once): a voucher booked
    // under one is found from the other.
    void compraEnOtraCuentaDelMismoCuit()
    {
        platform::ScopedScript guion;
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, TipoVista) VALUES ('211010060', "
                                "'PROVEEDOR DEMO S.A.', 0, 'PR')"));
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, NUMERO_DOCUMENTO) VALUES ('211010060', '30722222229')"));
        const ResultadoImportacion r1 = Correr(Opciones(1, archivoDeTipo(1, {CompraDemo(QStringLiteral("0001-00000050"))})));
        QVERIFY2(r1.Altas == 1, qPrintable(LeerTexto(r1.ArchivoInforme)));
        const ResultadoImportacion r2 = Correr(
            Opciones(1, archivoDeTipo(1, {CompraDemo(QStringLiteral("0001-00000050"), {{0, "211010060"}})})));
        QVERIFY2(r2.Altas == 0 && r2.YaExiste == 1, qPrintable(LeerTexto(r2.ArchivoInforme)));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Secuencia = 1")), qint64(1));
    }

    // The VAT book's row says what the entry says: a credit note's every column negative,
    // the perception the entry's perception line. A voucher whose book would contradict its
    // entry is refused naming its line; one of no amount is done, with nothing to book.
    void libroIgualAlAsiento_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("libro");   // LIVA_TOTAL|LIVA_EXENTO|LIVA_RET_PERC; "" nothing booked
        QTest::addColumn<QString>("motivo");  // the report's words
        QTest::newRow("issued credit note with an exempt amount")
            << 3 << FilaArca(true, "3", "701", {{18, "21"}, {19, "100"}, {22, "100"}, {24, "50"}, {26, "21"}, {27, "171"}})
            << "-171|-50|0" << "";
        QTest::newRow("received credit note with a perception")
            << 2 << FilaArca(false, "3", "702", {{20, "210"}, {21, "1000"}, {24, "1000"}, {27, "50"}, {28, "210"}, {29, "1260"}})
            << "-1260|0|-50" << "";
        QTest::newRow("received letter C with Otros Tributos")
            << 2 << FilaArca(false, "11", "703", {{27, "10"}, {29, "110"}}) << "110|0|10" << "";
        // The tax-site lists are booked in pesos at the row's rate; a currency the table does
        // not know is refused.
        QTest::newRow("issued invoice in euros: in pesos")
            << 3
            << FilaArca(true, "1", "706",
                        {{9, "1100"}, {10, "EUR"}, {18, "21"}, {19, "100"}, {22, "100"}, {26, "21"}, {27, "121"}})
            << "133100|0|0" << "";
        QTest::newRow("issued invoice in reales: no such currency")
            << 3
            << FilaArca(true, "1", "707",
                        {{9, "200"}, {10, "BRL"}, {18, "21"}, {19, "100"}, {22, "100"}, {26, "21"}, {27, "121"}})
            << "" << "moneda sin equivalencia: BRL";
        QTest::newRow("custom sale: debit note of negative total")
            << 0 << Venta(QStringLiteral("0001-00000704"), {{9, "-100"}, {11, "-21"}, {16, "-121"}, {17, "ND"}}) << ""
            << "nota de debito con total negativo";
        QTest::newRow("hotel sale of no amount")
            << 4
            << LineaCon(cabVentas_, Con(VentaHotel("705"), {{"Neto Gravado", "0"}, {"IVA", "0"}, {"Total", "0"}}))
            << "" << "importe cero, nada que asentar";
    }
    void libroIgualAlAsiento()
    {
        QFETCH(int, tipo);
        QFETCH(QString, linea);
        QFETCH(QString, libro);
        QFETCH(QString, motivo);
        platform::ScopedScript guion;
        const ResultadoImportacion r = Correr(Opciones(tipo, archivoDeTipo(tipo, {linea})));
        const QString texto = LeerTexto(r.ArchivoInforme);
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje + u'\n' + texto));
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT LIVA_TOTAL, LIVA_EXENTO, LIVA_RET_PERC FROM MV_ASIENTOS WHERE "
                                                 "Secuencia = 1")),
                 libro.isEmpty() ? QStringList() : QStringList{libro});
        if (!motivo.isEmpty()) {
            const QStringList dichas = LineasCon(r.ArchivoInforme, motivo);
            QVERIFY2(dichas.size() == 1 && NombraLinea(dichas.first(), 2), qPrintable(texto));
        }
        if (tipo == 4) {
            // Nothing left missing: the unattended run lets the export go.
            QCOMPARE(r.NoEncontrados, 0);
            QCOMPARE(r.Rechazados, 0);
            QCOMPARE(FilasTexto(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = ?"),
                                {r.NroTransmision.toLongLong()}),
                     QStringList{motivo});
        } else if (libro.isEmpty()) {
            QCOMPARE(r.Rechazados, 1);
        }
    }

    // A cash movement another connection books between the duplicate test and the write is
    // not booked twice.
    void cajaOtraConexionEntreControlYEscritura()
    {
        platform::ScopedScript guion;
        const QString ruta = archivoDeTipo(5, {LineaCon(cabCaja_, Cobro(QStringLiteral("701"))),
                                               LineaCon(cabCaja_, Cobro(QStringLiteral("702")))});
        auto lector = std::make_shared<CajaConIntruso>();
        lector->alLeerListo = [this](const CpteImportado& c) {
            if (c.Reserva != u"702")
                return;
            // The lines of movement 701, as the other connection books 702.
            enOtraConexion({QStringLiteral("CREATE TEMP TABLE copia AS SELECT * FROM MV_ASIENTOS WHERE Cpte_Origen = '701'"),
                            QStringLiteral("UPDATE copia SET ID = NULL, Cpte_Origen = '702', Numero = '00009999'"),
                            QStringLiteral("INSERT INTO MV_ASIENTOS SELECT * FROM copia")});
        };
        MotorImportacion m(Opciones(5, ruta));
        m.RegistrarLector(TipoImportacion::PxSolCaja, lector);
        const ResultadoImportacion r = m.ControlImportacion();
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Cpte_Origen = '701'")), qint64(2));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Cpte_Origen = '702'")), qint64(2));
        QCOMPARE(r.Altas, 1);
    }

    // What a voucher is, said once: each row a file of one kind whose last voucher is the one
    // under test (number 9, or reservation R9 for cash; the lines before it show how the file
    // writes its amounts), run compare-only and then booking on one demo company. It books
    // with the type, letter, side of its counterpart, VAT-book total, currency and rate the
    // row says, or it is refused with the same words in both modes.
    void queEsUnComprobante_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<QString>("esperado");  // "TC|Letra|side|LIVA_TOTAL|Moneda|Cotizacion" (trimmed), or "!" and the refusal
        const QString nro = QStringLiteral("0001-00000009");
        const auto venta = [&](const QList<QPair<int, QString>>& c) { return QStringList{Venta(nro, c)}; };
        const auto compra = [&](const QList<QPair<int, QString>>& c) { return QStringList{CompraDemo(nro, c)}; };
        const QMap<int, QString> emitida{{18, "21"}, {19, "100"}, {22, "100"}, {26, "21"}, {27, "121"}};
        const QMap<int, QString> recibida{{20, "21"}, {21, "100"}, {24, "100"}, {28, "21"}, {29, "121"}};
        const auto arca = [](QMap<int, QString> m, const QMap<int, QString>& c) {
            for (auto it = c.cbegin(); it != c.cend(); ++it)
                m[it.key()] = it.value();
            return m;
        };
        const auto hotel = [this](const QVariantMap& c) {
            return QStringList{LineaCon(cabVentas_, Con(VentaHotel(QStringLiteral("9")), c))};
        };
        const auto caja = [this](const QVariantMap& c) {
            return QStringList{LineaCon(cabCaja_, Cobro(QStringLiteral("R1"))),
                               LineaCon(cabCaja_, Con(Cobro(QStringLiteral("R9")), c))};
        };

        // Types and the side of the counterpart, by the one table of voucher types.
        QTest::newRow("sales invoice") << 0 << venta({}) << "FC|A|D|121|1|1";
        QTest::newRow("sales credit note") << 0 << venta({{17, "NC"}}) << "NC|A|H|-121|1|1";
        QTest::newRow("the tax site's receipt in a sales file") << 0 << venta({{17, "RCV"}}) << "RCV|A|D|121|1|1";
        QTest::newRow("a sales type no table holds") << 0 << venta({{17, "XYZ"}}) << "!tipo XYZ no es de un archivo de ventas";
        QTest::newRow("a purchase type in a sales file")
            << 0 << venta({{17, "FCC"}}) << "!tipo FCC de compras en un archivo de ventas";
        QTest::newRow("purchase credit note of a receipt") << 1 << compra({{17, "NCCP"}}) << "NCCP|A|D||1|1";
        QTest::newRow("purchase ticket") << 1 << compra({{17, "TKC"}}) << "TKC|A|H|121|1|1";
        QTest::newRow("electronic purchase invoice") << 1 << compra({{17, "FCCE"}}) << "FCCE|A|H|121|1|1";
        QTest::newRow("an order in a purchase file") << 1 << compra({{17, "NP"}}) << "!tipo NP no es de un archivo de compras";
        QTest::newRow("a sales type in a purchase file")
            << 1 << compra({{17, "FC"}}) << "!tipo FC de ventas en un archivo de compras";
        QTest::newRow("tax site 53 issued: credit note M") << 3 << QStringList{FilaArca(true, "53", "9", emitida)}
                                                           << "OSD|M|H|-121|1|1";
        QTest::newRow("tax site 53 received: credit note M") << 2 << QStringList{FilaArca(false, "53", "9", recibida)}
                                                             << "OSDC|M|D|-121|1|1";
        QTest::newRow("tax site 51: invoice M") << 3 << QStringList{FilaArca(true, "51", "9", emitida)} << "OSF|M|D|121|1|1";
        QTest::newRow("hotel debit note B")
            << 4 << hotel({{"Comprobante", "Nota de Debito"}, {"Tipo", "Nota de Debito B"}}) << "ND|B|D|1210|1|1";

        // Letters: every one the tax authority issues is kept, any other refused.
        QTest::newRow("custom letter E") << 0 << venta({{7, "E"}}) << "FC|E|D|121|1|1";
        QTest::newRow("custom letter Z") << 0 << venta({{7, "Z"}}) << "!letra \"Z\"";
        QTest::newRow("hotel letter E") << 4 << hotel({{"Tipo", "Factura E"}}) << "FC|E|D|1210|1|1";
        QTest::newRow("hotel letter Z") << 4 << hotel({{"Tipo", "Factura Z"}}) << "!letra no admitida";
        QTest::newRow("tax site 195: letter T") << 3 << QStringList{FilaArca(true, "195", "9", emitida)} << "FC|T|D|121|1|1";

        // Currencies and rates: one table for every kind; cash kept in its currency, the
        // tax-site lists in pesos; the rate read as the file writes its amounts.
        QTest::newRow("cash dollars at 1.050 in a file of decimal points")
            << 5 << caja({{"Creditos", "100.00 USD"}, {"Tipo de cambio", "1.050"}, {"Moneda Original de la Cuenta", "USD"}})
            << "CJA|X|H|100|2|1.05";
        QTest::newRow("cash Chilean pesos below a rate of 1")
            << 5 << caja({{"Creditos", "5000 CLP"}, {"Tipo de cambio", "0.95"}, {"Moneda Original de la Cuenta", "CLP"}})
            << "CJA|X|H|5000|4|0.95";
        QTest::newRow("cash reales") << 5 << caja({{"Creditos", "100.00 BRL"}, {"Tipo de cambio", "200"},
                                                   {"Moneda Original de la Cuenta", "BRL"}})
                                     << "!moneda \"BRL\" sin equivalencia";
        QTest::newRow("tax-site dollars at 1050") << 3 << QStringList{FilaArca(true, "1", "9", arca(emitida, {{9, "1050"}, {10, "DOL"}}))}
                                                  << "FC|A|D|127050|1|1";
        QTest::newRow("tax-site reales") << 3 << QStringList{FilaArca(true, "1", "9", arca(emitida, {{9, "200"}, {10, "BRL"}}))}
                                         << "!moneda sin equivalencia: BRL";
        QTest::newRow("tax-site dollars without a rate")
            << 3 << QStringList{FilaArca(true, "1", "9", arca(emitida, {{9, ""}, {10, "USD"}}))} << "!tipo de cambio";

        // Amounts: one separator and three digits are read by the file's own convention.
        const QList<QPair<int, QString>> ambiguo{{9, "10.000"}, {11, "2.100"}, {16, "12.100"}};
        QTest::newRow("custom, a file of decimal commas")
            << 0 << QStringList{Venta(QStringLiteral("0001-00000001")), Venta(nro, ambiguo)} << "FC|A|D|12100|1|1";
        QTest::newRow("custom, a file of decimal points")
            << 0
            << QStringList{Venta(QStringLiteral("0001-00000001"), {{9, "100.00"}, {11, "21.00"}, {16, "121.00"}}),
                           Venta(nro, ambiguo)}
            << "FC|A|D|12.1|1|1";
        QTest::newRow("custom, a file of whole amounts")
            << 0 << QStringList{Venta(QStringLiteral("0001-00000001"), {{9, "100"}, {11, "21"}, {16, "121"}}), Venta(nro, ambiguo)}
            << "!Imp. Gravado ambiguo: 10.000";
        const QVariantMap milCien{{"Neto Gravado", "1.000"}, {"IVA", "210"}, {"Total", "1.210"}};
        QTest::newRow("hotel, a file of decimal commas")
            << 4
            << QStringList{LineaCon(cabVentas_, Con(VentaHotel(QStringLiteral("1")),
                                                    {{"Neto Gravado", "1000,00"}, {"IVA", "210,00"}, {"Total", "1210,00"}})),
                           LineaCon(cabVentas_, Con(VentaHotel(QStringLiteral("9")), milCien))}
            << "FC|B|D|1210|1|1";
        QTest::newRow("hotel, a file of decimal points")
            << 4
            << QStringList{LineaCon(cabVentas_, Con(VentaHotel(QStringLiteral("1")),
                                                    {{"Neto Gravado", "1000.00"}, {"IVA", "210.00"}, {"Total", "1210.00"}})),
                           LineaCon(cabVentas_, Con(VentaHotel(QStringLiteral("9")), milCien))}
            << "!la suma de las partes";

        // A negative total is what its type's row says: an invoice with a credit-note twin is
        // that credit note, with its amounts positive; one without a twin is refused; a credit
        // note written negative stays itself. Every kind alike.
        const QList<QPair<int, QString>> menos{{9, "-100"}, {11, "-21"}, {16, "-121"}};
        const auto conTipo = [&](const char* tc) {
            QList<QPair<int, QString>> c = menos;
            c.append({17, QString::fromLatin1(tc)});
            return c;
        };
        QTest::newRow("custom sale FC -121: its credit note") << 0 << venta(conTipo("FC")) << "NC|A|H|-121|1|1";
        QTest::newRow("custom sale NC -121: itself") << 0 << venta(conTipo("NC")) << "NC|A|H|-121|1|1";
        QTest::newRow("custom sale OSF -121: OSD") << 0 << venta(conTipo("OSF")) << "OSD|A|H|-121|1|1";
        QTest::newRow("custom sale FP -121: NCFP") << 0 << venta(conTipo("FP")) << "NCFP|A|H||1|1";
        QTest::newRow("custom sale CVLP -121: no twin") << 0 << venta(conTipo("CVLP")) << "!CVLP con total negativo";
        QTest::newRow("custom sale CB -121: a receipt") << 0 << venta(conTipo("CB")) << "!recibo CB con total negativo";
        QTest::newRow("custom purchase FPC -121: NCCP") << 1 << compra(conTipo("FPC")) << "NCCP|A|D||1|1";
        QTest::newRow("custom purchase OSFC -121: OSDC") << 1 << compra(conTipo("OSFC")) << "OSDC|A|D|-121|1|1";
        QTest::newRow("custom purchase TKC -121: no twin") << 1 << compra(conTipo("TKC")) << "!TKC con total negativo";
        QTest::newRow("custom purchase FCCE -121: no twin") << 1 << compra(conTipo("FCCE")) << "!FCCE con total negativo";
        const QMap<int, QString> emitidaMenos{{18, "-21"}, {19, "-100"}, {22, "-100"}, {26, "-21"}, {27, "-121"}};
        const QMap<int, QString> recibidaMenos{{20, "-21"}, {21, "-100"}, {24, "-100"}, {28, "-21"}, {29, "-121"}};
        QTest::newRow("tax site 1 issued -121: NC") << 3 << QStringList{FilaArca(true, "1", "9", emitidaMenos)}
                                                    << "NC|A|H|-121|1|1";
        QTest::newRow("tax site 1 received -121: NCC") << 2 << QStringList{FilaArca(false, "1", "9", recibidaMenos)}
                                                       << "NCC|A|D|-121|1|1";
        QTest::newRow("tax site 60 issued -121: no twin") << 3 << QStringList{FilaArca(true, "60", "9", emitidaMenos)}
                                                          << "!CVLP con total negativo";
        const QVariantMap hotelMenos{{"Neto Gravado", "-1000"}, {"IVA", "-210"}, {"Total", "-1210"}};
        QTest::newRow("hotel Factura B -1210: NC") << 4 << hotel(hotelMenos) << "NC|B|H|-1210|1|1";
        QTest::newRow("hotel receipt -1210: NCFP")
            << 4 << hotel(Con(hotelMenos, {{"Comprobante", "Recibo"}})) << "NCFP|X|H||1|1";
        QTest::newRow("hotel debit note -1210")
            << 4 << hotel(Con(hotelMenos, {{"Comprobante", "Nota de Debito"}, {"Tipo", "Nota de Debito B"}}))
            << "!nota de debito con total negativo";

        // The hotel's type texts are compared as names are: trimmed, any case, accents aside.
        // A credit or debit note the table does not name is refused, never a receipt.
        const QString credito = QStringLiteral("Nota de Cr\u00e9dito"), debito = QStringLiteral("Nota de D\u00e9bito");
        QTest::newRow("hotel Nota de Crédito B")
            << 4 << hotel({{"Comprobante", credito}, {"Tipo", credito + QStringLiteral(" B")}}) << "NC|B|H|-1210|1|1";
        QTest::newRow("hotel NOTA DE CRÉDITO, blanks and small letters")
            << 4
            << hotel({{"Comprobante", QStringLiteral(" NOTA DE CR\u00c9DITO ")}, {"Tipo", QStringLiteral("nota de cr\u00e9dito  b")}})
            << "NC|B|H|-1210|1|1";
        QTest::newRow("hotel Nota de Débito B")
            << 4 << hotel({{"Comprobante", debito}, {"Tipo", debito + QStringLiteral(" B")}}) << "ND|B|D|1210|1|1";
        QTest::newRow("hotel credit note named with its letter")
            << 4 << hotel({{"Comprobante", credito + QStringLiteral(" B")}}) << "!nota de credito o debito";
        QTest::newRow("hotel N/C") << 4 << hotel({{"Comprobante", "N/C"}}) << "!nota de credito o debito";

        // A cash amount that names its currency names the row's, or one the table takes for it.
        const QVariantMap dolares{{"Tipo de cambio", "1050"}, {"Moneda Original de la Cuenta", "USD"}};
        QTest::newRow("cash 100.00 EUR in a dollar row")
            << 5 << caja(Con(dolares, {{"Creditos", "100.00 EUR"}}))
            << "!Creditos \"100.00 EUR\" en EUR y la moneda de la cuenta es USD";
        QTest::newRow("cash 100.00 U$S in a dollar row") << 5 << caja(Con(dolares, {{"Creditos", "100.00 U$S"}}))
                                                         << "CJA|X|H|100|2|1050";

        // The custom file's combined field goes through the one voucher-number reader.
        const QString combinado = Venta(QStringLiteral("0001-00000001")) + QStringLiteral("\t\t\t");
        QTest::newRow("combined field with a 7-digit number")
            << 0 << QStringList{combinado + QStringLiteral("FC 0001-0000009A")} << "FC|A|D|121|1|1";
        QTest::newRow("combined field with a letter in its branch")
            << 0 << QStringList{combinado + QStringLiteral("FC 00X1-00000009A")} << "!campo combinado";

        // A letter-C row whose total reads zero while the row holds its amount elsewhere (a
        // column the site inserted) is refused, never "nothing to book".
        QTest::newRow("tax site C, its total one column to the right")
            << 3 << QStringList{FilaArca(true, "11", "9", {}) + QStringLiteral(";530")} << "!comprobante C de total cero";
    }
    void queEsUnComprobante()
    {
        QFETCH(int, tipo);
        QFETCH(QStringList, lineas);
        QFETCH(QString, esperado);
        platform::ScopedScript guion;
        Ejecutar(QStringLiteral("INSERT INTO TA_MONEDAS (Codigo, Descripcion) VALUES ('   4', 'PESOS CHILENOS')"));
        const QString ruta = archivoDeTipo(tipo, lineas);
        const bool rechazo = esperado.startsWith(u'!');
        const QString donde = tipo == 5 ? QStringLiteral("Cpte_Origen = 'R9'") : QStringLiteral("Numero = '00000009'");
        for (const bool soloComparar : {true, false}) {
            const ResultadoImportacion r = Correr(Opciones(tipo, ruta, soloComparar));
            const QString texto = LeerTexto(r.ArchivoInforme);
            QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje + u'\n' + texto));
            if (rechazo) {
                // The file's first line is its header or title row: the voucher is its last line.
                VerificarRechazo(r, int(lineas.size()) + 1, esperado.mid(1), donde);
                if (QTest::currentTestFailed())
                    return;
                continue;
            }
            QVERIFY2(r.Rechazados == 0, qPrintable(texto));
            if (soloComparar) {
                QVERIFY2(texto.contains(QStringLiteral("No registrado ,")), qPrintable(texto));
                QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), qint64(0));
                continue;
            }
            const QStringList fila = FilasConImportes(
                QStringLiteral("SELECT TC, Letra, [DEBE-HABER], LIVA_TOTAL, Moneda, Cotizacion FROM MV_ASIENTOS WHERE ") + donde
                + QStringLiteral(" AND Secuencia = 1"));
            QCOMPARE(fila, QStringList{esperado});
        }
    }

    // Every type of the one table, positive and negative, in a custom file of its side (a
    // purchase type the table does not hold too): no entry is booked whose counterpart goes
    // on another side than its VAT book's sign says, and a negative voucher is its type's
    // credit note, the credit note itself, or refused naming its line.
    void signoDeCadaTipo()
    {
        // What a negative voucher of each type is booked as ("!" refused).
        const QMap<QString, QString> negativo{
            {"FC", "NC"},    {"ND", "!"},     {"NC", "NC"},     {"FP", "NCFP"},    {"NCFP", "NCFP"}, {"CB", "!"},
            {"CBCT", "!"},   {"CBFP", "!"},   {"RCV", "!"},     {"OSF", "OSD"},    {"OSC", "!"},     {"OSD", "OSD"},
            {"CVLP", "!"},   {"LQV", "!"},    {"FCC", "NCC"},   {"NDC", "!"},      {"NCC", "NCC"},   {"NCCP", "NCCP"},
            {"FPC", "NCCP"}, {"PG", "!"},     {"OPG", "!"},     {"RC", "!"},       {"OSFC", "OSDC"}, {"OSCC", "!"},
            {"OSDC", "OSDC"}, {"CCLP", "!"},  {"LQC", "!"},     {"TKC", "!"},      {"FCCE", "!"},    {"XYZ", "!"}};
        QStringList enTabla{QStringLiteral("XYZ")};
        for (const TipoComprobante& t : TablaDeTipos())
            enTabla << t.tc;
        enTabla.sort();
        QCOMPARE(enTabla, negativo.keys());
        platform::ScopedScript guion;
        for (const bool ventas : {true, false}) {
            QStringList lineas;
            QStringList esperados;  // by file line from 2: the type booked, or "!"
            const int primero = ventas ? 1 : 101;  // the first voucher's number
            for (const QString& tc : negativo.keys()) {
                const std::optional<TipoComprobante> t = BuscarTipo(tc);
                if ((t ? t->lado == LadoComprobante::Ventas : false) != ventas)
                    continue;
                for (const QString& signo : {QString(), QStringLiteral("-")}) {
                    const QString nro = QStringLiteral("0001-%1").arg(primero + lineas.size(), 8, 10, QLatin1Char('0'));
                    const QList<QPair<int, QString>> c{{9, signo + "100,00"}, {11, signo + "21,00"}, {16, signo + "121,00"}, {17, tc}};
                    lineas << (ventas ? Venta(nro, c) : CompraDemo(nro, c));
                    esperados << (signo.isEmpty() ? tc : negativo.value(tc));
                }
            }
            const int tipo = ventas ? 0 : 1;
            const ResultadoImportacion r = Correr(Opciones(tipo, archivoDeTipo(tipo, lineas)));
            const QString texto = LeerTexto(r.ArchivoInforme);
            QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
            for (int i = 0; i < esperados.size(); ++i) {
                const QStringList tc = FilasTexto(QStringLiteral("SELECT TRIM(TC) FROM MV_ASIENTOS WHERE Secuencia = 1 AND "
                                                                 "Numero = ?"),
                                                  {QStringLiteral("%1").arg(primero + i, 8, 10, QLatin1Char('0'))});
                if (esperados.at(i) == u"!") {
                    QVERIFY2(tc.isEmpty(), qPrintable(lineas.at(i)));
                    QVERIFY2(!LineasCon(r.ArchivoInforme, QStringLiteral("Linea %1: ").arg(i + 2)).filter(
                                 QStringLiteral("con total negativo")).isEmpty(),
                             qPrintable(QStringLiteral("line %1\n%2").arg(i + 2).arg(texto)));
                } else {
                    QVERIFY2(tc == QStringList{esperados.at(i)}, qPrintable(lineas.at(i) + u'\n' + texto));
                }
            }
            QCOMPARE(r.Rechazados, esperados.count(QStringLiteral("!")));
        }
        // Sales debit the customer when their book is positive, purchases credit the supplier.
        QCOMPARE(FilasTexto(QStringLiteral("SELECT TC, Numero, [DEBE-HABER], LIVA_TIPO, LIVA_TOTAL FROM MV_ASIENTOS WHERE "
                                           "Secuencia = 1 AND LIVA_TIPO IN ('Ventas', 'Compras') AND LIVA_TOTAL <> 0 AND "
                                           "CASE WHEN (LIVA_TOTAL > 0) = (LIVA_TIPO = 'Ventas') THEN 'D' ELSE 'H' END "
                                           "<> [DEBE-HABER]")),
                 QStringList());
        QCOMPARE(FilasConImportes(QStringLiteral(
                     "SELECT TC, Numero FROM MV_ASIENTOS GROUP BY TC, Numero, [NUMERO ASIENTO] HAVING "
                     "ABS(SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe ELSE -Importe END)) > 0.001")),
                 QStringList());
    }

    // A voucher refused for what it is never leaves an account behind: with creation on, a
    // purchase file whose unknown suppliers' vouchers are refused (one dated 1990, one whose
    // parts do not add up, one whose CUIT's check digit is wrong) adds nothing to the chart.
    void rechazadoNoCreaCuenta()
    {
        platform::ScopedScript guion;
        const QString ruta = archivoDeTipo(
            1, {CompraDesconocida(QStringLiteral("0001-00000011")).replace(QStringLiteral("15/03/2024"), QStringLiteral("15/03/1990")),
                CompraDesconocida(QStringLiteral("0001-00000012"))
                    .replace(QStringLiteral("20-11111111-2"), QStringLiteral("20-22222222-3"))
                    .replace(QStringLiteral("\t121,00\t"), QStringLiteral("\t150,00\t")),
                CompraDesconocida(QStringLiteral("0001-00000013")).replace(QStringLiteral("20-11111111-2"),
                                                                           QStringLiteral("20-11111111-3"))});
        const qint64 cuentas = Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS"));
        OpcionesImportacion o = Opciones(1, ruta);
        o.altaCuentaAuto = true;
        const ResultadoImportacion r = Correr(o);
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
        QCOMPARE(r.Rechazados, 3);
        QVERIFY(!LineasCon(r.ArchivoInforme, QStringLiteral("Linea 4: CUIT 20111111113 con digito verificador incorrecto"))
                     .isEmpty());
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")), cuentas);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTASADIC WHERE NUMERO_DOCUMENTO LIKE '20%'")), qint64(0));
    }

    // Every refused line of a file is one row of the viewer's error filter, whatever refused
    // it: the reader, the account, the entry's checks.
    void cadaRechazoEnElVisor()
    {
        platform::ScopedScript guion;
        const QString ruta = archivoDeTipo(
            0, {Venta(QStringLiteral("0001-00000101")),                             // booked
                Venta(QStringLiteral("0001-00000102"), {{8, "31/02/2024"}}),        // no such date
                Venta(QStringLiteral("0001-00000103"), {{0, "112019999"}}),         // no such account
                Venta(QStringLiteral("0001-00000104"), {{16, "150,00"}}),           // parts do not add up
                Venta(QStringLiteral("0001-00000105"), {{7, "Q"}}),                 // no such letter
                Venta(QStringLiteral("0001-00000106"), {{18, "hoy"}}),              // a due date that is no date
                QStringList(Venta(QStringLiteral("0001-00000107")).split(u'\t').mid(0, 9)).join(u'\t'),  // cut after its date
                // titles where the type, letter and due date go: wider than their columns
                Venta(QStringLiteral("0001-00000108"), {{7, "Letra"}, {17, "Total"}, {18, "TC"}})});
        for (const bool soloComparar : {true, false}) {
            const ResultadoImportacion r = Correr(Opciones(0, ruta, soloComparar));
            QCOMPARE(r.Rechazados, 7);
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = %1 AND "
                                           "(MENSAJE LIKE '%ERROR%' OR MENSAJE LIKE 'Linea %')")
                                .arg(r.NroTransmision)),
                     qint64(7));
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = %1 AND "
                                           "MENSAJE LIKE 'ERROR Linea _: %'")
                                .arg(r.NroTransmision)),
                     qint64(7));
            QCOMPARE(LineasCon(r.ArchivoInforme, QStringLiteral("Fila de control no grabada")), QStringList());
        }
    }

    // A number a spreadsheet wrote with a format is the same voucher: the tax site's list
    // saved four ways books one invoice.
    void numeroDeHojaDeCalculo()
    {
        platform::ScopedScript guion;
        const QMap<int, QString> emitida{{18, "21"}, {19, "100"}, {22, "100"}, {26, "21"}, {27, "121"}};
        for (const char* nro : {"7001", "7001.0", "7.001", "7,001"}) {
            const ResultadoImportacion r =
                Correr(Opciones(3, archivoDeTipo(3, {FilaArca(true, "1", QString::fromLatin1(nro), emitida)})));
            QVERIFY2(r.fin == FinImportacion::Finalizada && r.Rechazados == 0, qPrintable(LeerTexto(r.ArchivoInforme)));
        }
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Secuencia = 1")), qint64(1));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Numero = '00007001'")) > 0, true);
    }

    // A lone LF inside a CR LF list ends a row, as every spreadsheet reads it: each voucher is
    // read, the run counts the lines an editor shows and names them so.
    void saltoSueltoEnCsv()
    {
        platform::ScopedScript guion;
        const QMap<int, QString> emitida{{18, "21"}, {19, "100"}, {22, "100"}, {26, "21"}, {27, "121"}};
        const QString ruta = dir_.filePath(QStringLiteral("lf.csv"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((cabEmitidos_ + QStringLiteral("\r\n") + FilaArca(true, "1", "901", emitida) + QStringLiteral("\n")
                 + FilaArca(true, "1", "902", emitida) + QStringLiteral("\r\n") + FilaArca(true, "1", "903", emitida)
                 + QStringLiteral("\r\n") + FilaArca(true, "1", "904", {{27, "N/A"}}) + QStringLiteral("\r\n"))
                    .toUtf8());
        f.close();
        const ResultadoImportacion r = Correr(Opciones(3, ruta));
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
        QCOMPARE(r.Altas, 3);
        QCOMPARE(r.TotalLineas, 5);
        VerificarRechazo(r, 5, QStringLiteral("importe de la columna 28"), QStringLiteral("Numero = '00000904'"));
    }

    // The issued lists' exempt operations and other taxes are read and booked: exempt into the
    // exempt line and LIVA_EXENTO, other taxes into the perception line and LIVA_RET_PERC; the
    // 17-column and the wide list alike. A list's columns after its layout's last are not
    // read, and the report says so once.
    void listasConExentasYTributos_data()
    {
        QTest::addColumn<QString>("cabecera");  // "" the kind's
        QTest::addColumn<QString>("linea");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("libro");     // LIVA_TOTAL|LIVA_EXENTO|LIVA_RET_PERC
        QTest::addColumn<QString>("aviso");     // a report line about the file
        const QString cab17 = PrimeraLineaDe(qEnvironmentVariable("KT_FIXTURES")
                                             + QStringLiteral("/voucher_import/arca_emitidos_17.csv"));
        QTest::newRow("17 columns") << cab17
                                    << "2024-03-15;1;00005;801;801;74123456789801;80;30711111118;CLIENTE DEMO UNO S.R.L.;1;$;"
                                       "1000;0;200;50;210;1460"
                                    << 3 << "1460|200|50" << "";
        QTest::newRow("28 columns")
            << "" << FilaArca(true, "1", "802", {{18, "210"}, {19, "1000"}, {22, "1000"}, {24, "200"}, {25, "50"}, {26, "210"}, {27, "1460"}})
            << 3 << "1460|200|50" << "";
        QTest::newRow("28 columns and one more")
            << cabEmitidos_ + QStringLiteral(";Observaciones")
            << FilaArca(true, "1", "803", {{18, "21"}, {19, "100"}, {22, "100"}, {26, "21"}, {27, "121"}}) + QStringLiteral(";nota")
            << 3 << "121|0|0" << "El archivo tiene 1 columnas mas que la lista de 28 columnas";
        QTest::newRow("30 columns and one more")
            << cabRecibidos_ + QStringLiteral(";Observaciones")
            << FilaArca(false, "1", "804", {{20, "21"}, {21, "100"}, {24, "100"}, {28, "21"}, {29, "121"}}) + QStringLiteral(";nota")
            << 2 << "121|0|0" << "El archivo tiene 1 columnas mas que la lista de 30 columnas";
    }
    void listasConExentasYTributos()
    {
        QFETCH(QString, cabecera);
        QFETCH(QString, linea);
        QFETCH(int, tipo);
        QFETCH(QString, libro);
        QFETCH(QString, aviso);
        platform::ScopedScript guion;
        const QString ruta = cabecera.isEmpty() ? archivoDeTipo(tipo, {linea})
                                                : archivo({cabecera, linea}, QStringLiteral(".csv"));
        const ResultadoImportacion r = Correr(Opciones(tipo, ruta));
        const QString texto = LeerTexto(r.ArchivoInforme);
        QVERIFY2(r.fin == FinImportacion::Finalizada && r.Altas == 1 && r.Rechazados == 0, qPrintable(r.mensaje + texto));
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT LIVA_TOTAL, LIVA_EXENTO, LIVA_RET_PERC FROM MV_ASIENTOS WHERE "
                                                 "Secuencia = 1")),
                 QStringList{libro});
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe ELSE -Importe END) "
                                                 "FROM MV_ASIENTOS")),
                 QStringList{QStringLiteral("0")});
        if (!aviso.isEmpty())
            QCOMPARE(LineasCon(r.ArchivoInforme, aviso).size(), 1);
    }

    // A dollar movement an earlier version booked in pesos under the dollar's code is found:
    // a rerun books it again never.
    void cajaEnPesosDeAntes()
    {
        platform::ScopedScript guion;
        const QString ruta = archivoDeTipo(
            5, {LineaCon(cabCaja_, Con(Cobro(QStringLiteral("R7")), {{"Creditos", "100.00 USD"}, {"Tipo de cambio", "1050"},
                                                                    {"Moneda Original de la Cuenta", "USD"}}))});
        const ResultadoImportacion r1 = Correr(Opciones(5, ruta));
        QCOMPARE(r1.Altas, 1);
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT DISTINCT Importe, Moneda, Cotizacion FROM MV_ASIENTOS")),
                 QStringList{QStringLiteral("100|2|1050")});
        Ejecutar(QStringLiteral("UPDATE MV_ASIENTOS SET Importe = Importe * Cotizacion, CabImporte = CabImporte * Cotizacion"));
        const ResultadoImportacion r2 = Correr(Opciones(5, ruta));
        QCOMPARE(r2.Altas, 0);
        QCOMPARE(r2.YaExiste, 1);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), qint64(2));
    }

    // A custom voucher an earlier version booked with an empty branch is found by its number
    // under branch 0000.
    void sucursalVaciaDeAntes()
    {
        platform::ScopedScript guion;
        QCOMPARE(Correr(Opciones(0, archivoDeTipo(0, {Venta(QStringLiteral("00000402"))}))).Altas, 1);
        Ejecutar(QStringLiteral("UPDATE MV_ASIENTOS SET Sucursal = ''"));
        const ResultadoImportacion r = Correr(Opciones(0, archivoDeTipo(0, {Venta(QStringLiteral("0000-00000402"))})));
        QCOMPARE(r.Altas, 0);
        QCOMPARE(r.YaExiste, 1);
    }
};

QTEST_GUILESS_MAIN(TstUnaRuta)
#include "tst_unaruta.moc"

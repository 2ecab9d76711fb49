// Account resolution and creation on the demo company: by code, by document (plain and
// 2-8-1), the fallback accounts, creation of customers and suppliers with their two rows,
// refused and taken codes, two importers creating customers at once; the province codes
// and the report line writer.
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"
#include "support/ProcesosDePrueba.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Environment variable that turns a run of this same executable into one importer. It carries the
// database file, the CUIT prefix and the working folder, joined with '|', and main() splits it in
// that order.
const char* const kVariableTrabajador = "KT_TRABAJADOR_CUENTAS";
// Customers, and so vouchers, that one worker imports. The parent test builds its totals from it:
// with two workers it expects 50 vouchers, 50 different accounts and 54 customers in the view.
constexpr int kAltasPorTrabajador = 25;

QString LeerTexto(const QString& ruta)
{
    // A file that can't be opened reads as an empty string, so the tests treat a report that was
    // never created the same as one without lines.
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? platform::fromWindows1252(f.readAll()) : QString();
}

qint64 Contar(const QString& sql)
{
    // Takes the first value of the query as a number. A null value would come out as 0, so the
    // statements passed here are COUNT queries, which always give a row.
    return Valor(sql).toLongLong();
}

// The engine as a run leaves it for the readers: the demo's fallback accounts and a report.
void PrepararMotor(MotorImportacion& m, const QString& informe, bool ventas)
{
    // Fills by hand the state that VerificarCuenta and the creation methods read, so a test can
    // call them without importing a file. The transmission number matters too: the answer about a
    // missing fallback account is kept for as long as it stays the same, as
    // cuentaPorOmisionFaltante shows.
    EstadoImportacion& e = m.Estado();
    e.NroTransmision = QStringLiteral("7");
    e.ArchivoInforme = informe;
    e.Tipo = ventas ? TipoImportacion::VentasPersonalizado : TipoImportacion::ComprasPersonalizado;
    e.TablaActiva = ventas ? QStringLiteral("VT_CLIENTES") : QStringLiteral("VT_PROVEEDORES");
    e.CuentaConsumidorFinal = QStringLiteral("112010001");
    e.CuentaProveedoresVarios = QStringLiteral("211010001");
    // Accounts are created only by a run that books vouchers.
    m.Opciones().soloComparar = false;
}

// A connection that refuses the statements holding a given text.
class ConexionQueRechaza : public ConexionDoble {
public:
    // Text looked for in the statement, ignoring case. While it is empty everything passes, so the
    // connection can be opened and the tables counted normally before a test chooses what to
    // refuse.
    QString rechazar;
    // Refusals so far. altaRechazada expects exactly one, which shows that a refused insert is not
    // tried again under the next code.
    int rechazadas = 0;

protected:
    Filas ejecutarUna(const QString& sql, const QVariantList& valores) override
    {
        // The check comes before the base class runs the statement, so a refused insert never
        // reaches the database. What the test finds missing afterwards was therefore either not
        // inserted or rolled back.
        if (!rechazar.isEmpty() && sql.contains(rechazar, Qt::CaseInsensitive)) {
            ++rechazadas;
            fallar({ErrAdo::Command, QStringLiteral("The INSERT statement conflicted with a CHECK constraint."),
                    QStringLiteral("23000"), Nativo::Constraint, QStringLiteral("Doble")},
                   QStringLiteral("Execute"));
        }
        return ConexionDoble::ejecutarUna(sql, valores);
    }
};

// A CUIT with its check digit, from the ten digits before it.
// A CUIT of the ten digits whose check digit holds; when none can (the digit would be 10),
// the tax authority's prefix 23 takes the place of the first two digits.
QString ConDigito(const QString& diez)
{
    // Weights for the ten digits from left to right. For 2012345678 the products add up to 148,
    // the remainder by 11 is 5, and 11 - 5 gives the digit 6: 20123456786, one of the documents
    // used in resolucion_data.
    static const int pesos[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int suma = 0;
    for (int i = 0; i < 10; ++i)
        suma += diez[i].digitValue() * pesos[i];
    // The outer remainder turns 11 into 0, which happens when the sum is a multiple of 11. That
    // leaves 10 as the one result that doesn't fit in a single digit.
    const int dv = (11 - suma % 11) % 11;
    // For the prefixes used here one more pass is enough. Changing 20 to 23 adds 12 to the sum, so
    // the remainder 1 becomes 2 and the digit 9; changing 27 to 23 takes 16 away, so the remainder
    // becomes 7 and the digit 4.
    if (dv == 10)
        return ConDigito(QStringLiteral("23") + diez.mid(2));
    return diez + QString::number(dv);
}

QString CuitDe(const QString& prefijo, int i)
{
    // The number is padded to eight digits, so prefix 20 with 3 gives 20000000036. Prefix 20 with
    // 1 falls in the case of digit 10 and gives 23000000019, so a caller can't assume that the
    // result starts with the prefix it passed.
    return ConDigito(prefijo + QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
}

// The worker of the two-importer test: imports a custom sales file of new customers, one
// voucher each, creating their accounts (compare-only: the control rows are the vouchers).
int Trabajador(const QString& archivo, const QString& prefijo, const QString& carpeta)
{
    // The result becomes the exit code of the process: 100 when the shared database doesn't open,
    // 101 when the sales file can't be written, 1 when the import doesn't finish or leaves a
    // voucher without account, 0 when it went well.
    if (!AbrirBaseCompartida(archivo))
        return 100;
    // The prefix is part of the file name because both workers write in the same folder.
    const QString ruta = carpeta + QStringLiteral("/ventas_%1.txt").arg(prefijo);
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 101;
    // One line per customer, with a name such as "CLIENTE 20 3" from which the parent test
    // rebuilds the CUIT. Voucher numbers are the prefix times 100 plus i, so 2000 to 2024 for one
    // worker and 2700 to 2724 for the other, and they never meet. The amounts agree: 100 net plus
    // 21 of VAT is 121.
    for (int i = 0; i < kAltasPorTrabajador; ++i)
        f.write(QStringLiteral("\tCLIENTE %1 %2\t%3\tCALLE\t\t\t%4\tB\t15/03/2024\t100\t0\t21\t0\t0\t0\t\t121\tFC\t\r\n")
                    .arg(prefijo)
                    .arg(i)
                    .arg(CuitDe(prefijo, i))
                    .arg(prefijo.toInt() * 100 + i)
                    .toLatin1());
    // Closed before the import starts, so that what was buffered is on disk when the engine opens
    // the file by its path.
    f.close();
    OpcionesImportacion o;
    o.tipo = TipoImportacion::VentasPersonalizado;
    o.ruta = ruta;
    // Must stay off: the accounts are created only by a run that is not compare-only, and the new
    // accounts are what the parent test checks.
    o.soloComparar = false;
    o.altaCuentaAuto = true;
    o.ctaCompra = QStringLiteral("411010001");
    o.ctaIva = QStringLiteral("213010001");
    MotorImportacion m(o);
    const ResultadoImportacion r = m.ControlImportacion();
    LiberarGDB();
    // Reaching the end is not enough: a run can finish and still have reported vouchers whose
    // account could not be resolved, and that also counts as a failure here.
    return r.fin == FinImportacion::Finalizada && !m.Estado().hayCtaInexistenteEnRun ? 0 : 1;
}

}  // namespace

// Most tests prepare a bare engine with PrepararMotor, call VerificarCuenta or one of the methods
// under it, and then check the returned account, the report file and the rows in the chart. The
// codes they expect depend on the demo accounts plus those added in prepararBase, so a new account
// there can move the expected codes in several tests.
class TstCuentasImportacion : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir dir_;
    // The same path for the whole life of the object, since the folder is a member. For this
    // reason prepararBase deletes the file: lines left by an earlier case would break the exact
    // comparison of the report.
    QString informe() const { return dir_.filePath(QStringLiteral("informe.txt")); }

protected:
    void prepararBase() override
    {
        // These rows also fix the next free codes. Customers end at 112010041 and suppliers at
        // 211010040, so a new customer is expected at 112010042 and a new supplier at 211010041.
        QFile::remove(informe());
        // A customer and a supplier stored with the CUIT written 2-8-1, and a customer stored
        // with a blank document, which must not answer for an empty CUIT.
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, TipoVista) VALUES "
                                "('112010040', 'GUIONADO S.A.', 0, 'CL'), ('211010040', 'PROVEEDOR GUIONADO', 0, 'PR'), "
                                "('112010041', 'SIN DOCUMENTO', 0, 'CL')"));
        // The documents are those of resolucion_data with hyphens: 20-12345678-6 has to be found
        // from 20123456786, and 27-23456789-1 from 27234567891.
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, NUMERO_DOCUMENTO) VALUES "
                                "('112010040', '20-12345678-6'), ('211010040', '27-23456789-1'), ('112010041', '')"));
    }

private slots:
    void resolucion_data()
    {
        QTest::addColumn<bool>("ventas");
        QTest::addColumn<bool>("alta");
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("cuit");
        QTest::addColumn<QString>("razon");
        QTest::addColumn<QString>("cuentaEsperada");   // "" with creation: the new account's code
        QTest::addColumn<QString>("razonEsperada");
        QTest::addColumn<bool>("inexistente");
        QTest::addColumn<QString>("informe");
        QTest::addColumn<int>("creadas");

        // Start of the report line for an unresolved voucher. The document and the name follow it,
        // and an empty document leaves two blanks before the bar, as in the rows without CUIT.
        const QString faltante = QStringLiteral("Cuenta Inexistente - CUIT : ");
        // An account found by its code also replaces the name brought by the file with the one in
        // the chart. The rows that resolve by document expect the file's name to stay.
        QTest::newRow("code found, its name taken")
            << true << false << "112010002" << "" << "OTRO NOMBRE" << "112010002" << "CLIENTE DEMO UNO S.R.L." << false
            << "" << 0;
        // The code comes with blanks around it and is expected back exactly as it came, although
        // it is found. Creation is on, and no account may be added.
        QTest::newRow("supplier code found")
            << false << true << " 211010002 " << "30722222229" << "X" << " 211010002 " << "PROVEEDOR DEMO S.A." << false
            << "" << 0;
        QTest::newRow("code missing, creation off")
            << true << false << "112019999" << "20123456786" << "FULANO" << "112019999" << "FULANO" << true
            << faltante + "20123456786 | Razon : FULANO" << 0;
        // The code exists, but as a customer. The search goes through the view of the side being
        // imported, so for a purchase it counts as missing.
        QTest::newRow("customer code used on the purchase side")
            << false << false << "112010002" << "" << "X" << "112010002" << "X" << true
            << faltante + " | Razon : X" << 0;
        QTest::newRow("CUIT plain") << true << false << "" << "30711111118" << "R" << "112010002" << "R" << false << ""
                                    << 0;
        QTest::newRow("CUIT stored 2-8-1") << true << false << "" << "20123456786" << "R" << "112010040" << "R" << false
                                           << "" << 0;
        QTest::newRow("supplier CUIT stored 2-8-1")
            << false << false << "" << "27234567891" << "R" << "211010040" << "R" << false << "" << 0;
        // An unknown document with creation off is not an error: the voucher goes to the fallback
        // account of its side, the flag stays off and no report line is written.
        QTest::newRow("CUIT not found, sales: final consumer")
            << true << false << "" << "20999999995" << "R" << "112010001" << "R" << false << "" << 0;
        QTest::newRow("CUIT not found, purchases: sundry suppliers")
            << false << false << "" << "20999999995" << "R" << "211010001" << "R" << false << "" << 0;
        // The empty expected code means the next free one, which resolucion() fills in for each
        // side: 112010042 here and 211010041 in the supplier row.
        QTest::newRow("creation on, new customer")
            << true << true << "" << "20333333334" << "NUEVO S.A." << "" << "NUEVO S.A." << false << "" << 1;
        QTest::newRow("creation on, new supplier")
            << false << true << "" << "20333333334" << "NUEVO S.A." << "" << "NUEVO S.A." << false << "" << 1;
        // Generic documents such as 1, a dot, eleven zeros or S/N don't identify anyone, so
        // without a code they lead to the fallback account even with creation on.
        QTest::newRow("creation on, CUIT 1, sales") << true << true << "" << "1" << "R" << "112010001" << "R" << false
                                                    << "" << 0;
        QTest::newRow("creation on, CUIT 1, purchases")
            << false << true << "" << "1" << "R" << "211010001" << "R" << false << "" << 0;
        QTest::newRow("creation on, CUIT dot") << true << true << "" << "." << "R" << "112010001" << "R" << false << ""
                                               << 0;
        QTest::newRow("creation on, CUIT 0 found by document")
            << false << true << "" << "0" << "R" << "211010001" << "R" << false << "" << 0;
        QTest::newRow("creation on, CUIT of eleven zeros: the final consumer")
            << true << true << "" << "00000000000" << "R" << "112010001" << "R" << false << "" << 0;
        QTest::newRow("creation on, CUIT without a number: the sundry account")
            << false << true << "" << "S/N" << "R" << "211010001" << "R" << false << "" << 0;
        // A generic document with the code the line names: that very code, when the title takes it.
        QTest::newRow("creation on, code missing, CUIT 1: created under its code")
            << true << true << "112019999" << "1" << "R" << "112019999" << "R" << false << "" << 1;
        QTest::newRow("creation on, code outside the title, CUIT 1: reported")
            << true << true << "999" << "1" << "R" << "999" << "R" << true << faltante + "1 | Razon : R" << 0;
        // A code that is free, inside the title and of the chart's length is used as given,
        // instead of the next one in the sequence.
        QTest::newRow("creation on, free code of the right length")
            << true << true << "112010050" << "20111111112" << "DADO" << "112010050" << "DADO" << false << "" << 1;
        // The code can't be used, but the document can, so the account is created under the next
        // free code. The report gets a line about the change while the flag stays off: a line in
        // the report doesn't by itself mean an unresolved voucher.
        QTest::newRow("creation on, code of another length")
            << true << true << "999" << "20111111112" << "DADO" << "" << "DADO" << false
            << "Codigo 999 fuera del titulo de clientes, se creo la cuenta 112010042 - CUIT : 20111111112 | Razon : DADO" << 1;
        // This code has the nine digits of the chart, so its length alone would let it pass. It is
        // turned down because it doesn't belong to the customers' title, and the same goes for the
        // row after it.
        QTest::newRow("creation on, code in the sales chapter")
            << true << true << "411019999" << "20111111112" << "DADO" << "" << "DADO" << false
            << "Codigo 411019999 fuera del titulo de clientes, se creo la cuenta 112010042 - CUIT : 20111111112 | Razon : DADO"
            << 1;
        QTest::newRow("creation on, code among VAT liabilities")
            << true << true << "213010009" << "20111111112" << "DADO" << "" << "DADO" << false
            << "Codigo 213010009 fuera del titulo de clientes, se creo la cuenta 112010042 - CUIT : 20111111112 | Razon : DADO"
            << 1;
        QTest::newRow("creation on, supplier code of another length")
            << false << true << "999" << "20111111112" << "DADO" << "" << "DADO" << false
            << "Codigo 999 fuera del titulo de proveedores, se creo la cuenta 211010041 - CUIT : 20111111112 | Razon : DADO" << 1;
        // "excepto consumidor final": a sale without a document is the final consumer's.
        QTest::newRow("creation on, customer without code nor CUIT: the final consumer")
            << true << true << "" << "" << "SIN CUIT" << "112010001" << "SIN CUIT" << false << "" << 0;
        // With a code but no document there is neither a creation nor a fallback: the code stays
        // in the voucher and is reported as missing. Without the code, the same sale goes to the
        // final consumer.
        QTest::newRow("creation on, customer code given without CUIT")
            << true << true << "112019999" << "" << "SIN CUIT" << "112019999" << "SIN CUIT" << true
            << faltante + " | Razon : SIN CUIT" << 0;
        // No account for nobody: it would be a new one on every run.
        QTest::newRow("creation on, supplier without code nor CUIT: the sundry account")
            << false << true << "" << "" << "SIN CUIT" << "211010001" << "SIN CUIT" << false << "" << 0;
        QTest::newRow("creation on, supplier code given without CUIT")
            << false << true << "211019999" << "" << "SIN CUIT" << "211019999" << "SIN CUIT" << true
            << faltante + " | Razon : SIN CUIT" << 0;
        // Customer 112010041 has a blank document. If an empty CUIT were searched like any other,
        // it would match that customer instead of giving 112010001.
        QTest::newRow("empty CUIT, creation off: fallback, no match on a blank document")
            << true << false << "" << "" << "R" << "112010001" << "R" << false << "" << 0;
    }
    void resolucion()
    {
        QFETCH(bool, ventas);
        QFETCH(bool, alta);
        QFETCH(QString, cuenta);
        QFETCH(QString, cuit);
        QFETCH(QString, razon);
        QFETCH(QString, cuentaEsperada);
        QFETCH(QString, razonEsperada);
        QFETCH(bool, inexistente);
        QFETCH(QString, informe);
        QFETCH(int, creadas);
        MotorImportacion m;
        // The column fetched as "informe" hides the method of the same name, so the path needs
        // this->.
        PrepararMotor(m, this->informe(), ventas);
        // Counts the accounts without an additional row. It is compared with its earlier value
        // instead of zero, so the test doesn't depend on whether the demo chart already has some.
        const QString sinAdicional = QStringLiteral(
            "SELECT COUNT(*) FROM MA_CUENTAS C WHERE NOT EXISTS (SELECT 1 FROM MA_CUENTASADIC A WHERE A.CODIGO = C.CODIGO)");
        const qint64 antes = Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS"));
        const qint64 antesSinAdicional = Contar(sinAdicional);
        // Starts with the opposite of the expected value, so the case passes only if
        // VerificarCuenta writes the flag itself.
        bool flag = !inexistente;
        const QString devuelta = m.VerificarCuenta(cuenta, cuit, razon, QStringLiteral("CALLE 1"), m.Estado().TablaActiva,
                                                   ventas, alta, flag);
        // The account comes back twice, as the result and in the argument passed by reference, and
        // both must agree.
        QCOMPARE(devuelta, cuenta);
        QCOMPARE(flag, inexistente);
        QCOMPARE(m.Estado().hayCtaInexistenteEnRun, inexistente);
        QCOMPARE(razon, razonEsperada);
        // Compares the whole file, so an extra line fails as much as a missing one. Cases without
        // a message expect a missing or empty report.
        QCOMPARE(LeerTexto(this->informe()), informe.isEmpty() ? QString() : informe + QStringLiteral("\r\n"));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")), antes + creadas);
        QCOMPARE(Contar(sinAdicional), antesSinAdicional);  // both rows or none
        if (creadas) {
            const QString esperado = cuentaEsperada.isEmpty()
                                         ? (ventas ? QStringLiteral("112010042") : QStringLiteral("211010041"))
                                         : cuentaEsperada;
            QCOMPARE(cuenta, esperado);
            const QString vista = ventas ? QStringLiteral("VT_CLIENTES") : QStringLiteral("VT_PROVEEDORES");
            // The document is read through the view of the side, under the new code, so the check
            // covers what later lookups will see and not just the row in the base table.
            QCOMPARE(Valor(QStringLiteral("SELECT NUMERO_DOCUMENTO FROM %1 WHERE CODIGO = '%2'").arg(vista, esperado))
                         .toString(),
                     cuit.isEmpty() ? QStringLiteral("1") : cuit);
        } else {
            QCOMPARE(cuenta, cuentaEsperada);
        }
    }

    // The two rows of a new customer and of a new supplier, column by column.
    void filasDeLaCuentaCreada_data()
    {
        QTest::addColumn<bool>("ventas");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("descripcion");
        QTest::newRow("customer") << true << "O'BRIEN S.A." << "O'BRIEN S.A.";
        // A blank name is treated differently on each side: a customer is stored with a dot, a
        // supplier with an empty description.
        QTest::newRow("customer with a blank name") << true << "  " << ".";
        QTest::newRow("supplier") << false << "D'ANGELO HNOS" << "D'ANGELO HNOS";
        QTest::newRow("supplier with a blank name") << false << "" << "";
    }
    void filasDeLaCuentaCreada()
    {
        QFETCH(bool, ventas);
        QFETCH(QString, nombre);
        QFETCH(QString, descripcion);
        MotorImportacion m;
        PrepararMotor(m, informe(), ventas);
        // The account starts empty, so it is the document that leads to the creation. The name is
        // passed by reference, and so a copy is used.
        QString cuenta, razon = nombre;
        bool inexistente = false;
        m.VerificarCuenta(cuenta, QStringLiteral("30755555556"), razon, QStringLiteral("SAN MARTIN 12"),
                          m.Estado().TablaActiva, ventas, true, inexistente);
        QVERIFY(!inexistente);
        const QString codigo = ventas ? QStringLiteral("112010042") : QStringLiteral("211010041");
        QCOMPARE(cuenta, codigo);

        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM MA_CUENTAS WHERE CODIGO = '%1'").arg(codigo), rs);
        QVERIFY(!rs.Eof());
        const QVariantMap cuentaEsperada{
            {"CODIGO", codigo}, {"DV", QVariant()}, {"DESCRIPCION", descripcion}, {"TITULO", 0}, {"AJUSTE", 0},
            {"INDICE", "0"}, {"BLOQUEO", 0}, {"MANUAL", ""}, {"MANUAL_HABER", QVariant()},
            {"FechaHora_Grabacion", QVariant()}, {"FechaHora_Modificacion", QVariant()}, {"Libro_Iva_Compras", 0},
            {"Libro_Iva_Ventas", 1}, {"Bienes", 0}, {"Codigo_Deprec_Acumulada", QVariant()},
            {"Codigo_Deprec_Ejercicio", QVariant()}, {"Dada_De_Baja", 0}, {"TipoVista", ventas ? "CL" : "PR"},
            {"PideVencimiento", 1}, {"CuentaPrincipal", ""}, {"CajaYBanco", 0}, {"CodigoOpcional", ""},
            {"MedioDePago", QVariant()}, {"Moneda", QVariant()}, {"NoPideDatosTarjeta", 0}, {"Terceros", 0},
            {"CodTarjeta_ConcAuto", QVariant()}, {"usaCCostos", 0}, {"CC_DIST", QVariant()}};
        // The map above names 29 columns, the full width of the table. If a column is added, this
        // count fails until its value for a new account is decided and listed.
        QCOMPARE(rs.FieldCount(), 29);
        for (auto it = cuentaEsperada.cbegin(); it != cuentaEsperada.cend(); ++it) {
            const QVariant v = rs.value(it.key());
            // Null and empty text are told apart: MANUAL must hold an empty string while
            // MANUAL_HABER must be null. Comparing only the text would take both as equal.
            QVERIFY2(it->isNull() ? v.isNull() : (!v.isNull() && v.toString() == it->toString()),
                     qPrintable(it.key() + QStringLiteral(": ") + v.toString()));
        }

        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM MA_CUENTASADIC WHERE CODIGO = '%1'").arg(codigo), rs);
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.FieldCount(), 84);
        // Fourteen columns with their own value, to which the loop below adds nineteen that must
        // be 0. A column that is not in the map must be null. The postal code is null for a
        // customer and empty text for a supplier.
        QVariantMap adic{
            {"CODIGO", codigo}, {"CALLE", "SAN MARTIN 12"}, {"CPOSTAL", ventas ? QVariant() : QVariant("")},
            {"LOCALIDAD", "."}, {"PROVINCIA", "   1"}, {"PAIS", "   1"}, {"DOCUMENTO_TIPO", "   1"},
            {"NUMERO_DOCUMENTO", "30755555556"}, {"IVA", "   1"}, {"idCond_Cpra_Vta", "   1"}, {"Clase", 1},
            {"IdMotivoVta", "   1"}, {"OBSERVACIONES", ""}, {"CodigoImputacion", ""}};
        for (const char* c : {"Limite_Credito", "ExentoIvaServicios", "ExentoIvaArticulos", "ExentoIVAOtros", "Descuento",
                              "Consignacion", "Limite_Credito1", "Limite_Credito2", "Limite_Credito3", "Limite_Credito4",
                              "Limite_Credito5", "FCC_Sin_OC", "Dto1", "Dto2", "Dto3", "OCCambiaCosto",
                              "EmiteSobresPorOP", "ProveedorLocal", "ProveedorCompartido"})
            adic.insert(QLatin1String(c), 0);
        int nulas = 0;
        for (int i = 0; i < rs.FieldCount(); ++i) {
            const QString col = rs.FieldName(i);
            const QVariant v = rs.value(i);
            if (col.compare(QLatin1String("FechaHora_Grabacion"), Qt::CaseInsensitive) == 0) {
                // the server's date and time
                QVERIFY2(v.toDateTime().isValid(), qPrintable(v.toString()));
                // A whole day of margin, because the stamp may be in another time zone than this
                // process: one three hours off is 10800 seconds away and passes, well under 86400.
                QVERIFY(qAbs(v.toDateTime().secsTo(QDateTime::currentDateTime())) < 3600 * 24);
                continue;
            }
            QString clave;
            // Goes through the keys instead of looking the name up, because the map distinguishes
            // case and the column names of the table may be written differently.
            for (auto it = adic.cbegin(); it != adic.cend(); ++it)
                if (it.key().compare(col, Qt::CaseInsensitive) == 0)
                    clave = it.key();
            if (clave.isEmpty() || adic.value(clave).isNull()) {
                QVERIFY2(v.isNull(), qPrintable(col + QStringLiteral(" = ") + v.toString()));
                ++nulas;
            } else {
                QVERIFY2(!v.isNull() && v.toString() == adic.value(clave).toString(),
                         qPrintable(col + QStringLiteral(" = ") + v.toString()));
            }
        }
        // Of the 84 columns, one is the date checked apart and 33 are in the map, which leaves 50
        // nulls for a supplier. A customer has 51, because its postal code is in the map but null.
        QCOMPARE(nulas, 84 - 1 - 33 + (ventas ? 1 : 0));
    }

    // A code someone else holds (an account of another kind, an orphan additional row):
    // the insert adds no row, and the next code is taken.
    void codigoTomadoTomaElSiguiente_data()
    {
        QTest::addColumn<QString>("sentencia");
        // This account has no TipoVista, so the customers' view doesn't show it while its code is
        // taken in the table. The second case is the reverse: no account, but an additional row
        // that already holds the code.
        QTest::newRow("account of another kind") << "INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO) VALUES "
                                                    "('112010042', 'OTRA COSA', 0)";
        QTest::newRow("additional row left alone") << "INSERT INTO MA_CUENTASADIC (CODIGO, NUMERO_DOCUMENTO) VALUES "
                                                      "('112010042', '20000000001')";
    }
    void codigoTomadoTomaElSiguiente()
    {
        // Both cases occupy 112010042, the code a new customer would get, so the creation has to
        // go on to 112010043.
        QFETCH(QString, sentencia);
        Ejecutar(sentencia);
        MotorImportacion m;
        PrepararMotor(m, informe(), true);
        QString cuenta, razon = QStringLiteral("NUEVO");
        bool inexistente = true;
        m.VerificarCuenta(cuenta, QStringLiteral("20333333334"), razon, QStringLiteral("C"), QStringLiteral("VT_CLIENTES"),
                          true, true, inexistente);
        QVERIFY(!inexistente);
        QCOMPARE(cuenta, QStringLiteral("112010043"));
        QCOMPARE(Valor(QStringLiteral("SELECT NUMERO_DOCUMENTO FROM VT_CLIENTES WHERE CODIGO = '112010043'")).toString(),
                 QStringLiteral("20333333334"));
        // The skipped code must not have become a customer. In the second case this also shows
        // that no account row was left behind next to the additional row that was already there.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE CODIGO = '112010042' AND TipoVista = 'CL'")),
                 0);
    }

    // Another import created the account of the document after this one looked it up: the
    // creation takes that account, never a second one for the same document.
    void altaDeUnDocumentoYaCreado_data()
    {
        QTest::addColumn<bool>("ventas");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("documento");   // as the other import stored it
        QTest::newRow("customer") << true << "112010050" << "20333333334";
        QTest::newRow("supplier") << false << "211010050" << "20333333334";
        QTest::newRow("supplier stored with hyphens") << false << "211010050" << "20-33333333-4";
    }
    void altaDeUnDocumentoYaCreado()
    {
        QFETCH(bool, ventas);
        QFETCH(QString, codigo);
        QFETCH(QString, documento);
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, TipoVista) VALUES ('%1', "
                                "'OTRA IMPORTACION', 0, '%2')")
                     .arg(codigo, ventas ? QStringLiteral("CL") : QStringLiteral("PR")));
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, NUMERO_DOCUMENTO) VALUES ('%1', '%2')")
                     .arg(codigo, documento));
        const qint64 antes = Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS"));
        MotorImportacion m;
        PrepararMotor(m, informe(), ventas);
        QString cuenta, calle = QStringLiteral("C");
        // Calls the creation directly, without the search that VerificarCuenta makes first. That
        // reproduces the moment in which the other import has stored its account after this one
        // searched and found nothing.
        const bool creada = ventas ? m.AltaCliente(QStringLiteral("NUEVO"), QStringLiteral("20333333334"), cuenta, calle)
                                   : m.AltaProveedor(QStringLiteral("NUEVO"), QStringLiteral("20333333334"), cuenta, calle);
        // True means that there is an account to use, not that one was added: the code is the
        // other import's, and the count of accounts below doesn't change.
        QVERIFY(creada);
        QCOMPARE(cuenta, codigo);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")), antes);
    }

    // After the last code of the title's range is taken, new codes are the free ones of the
    // range, at the chart's length, never the code after it.
    void codigosDentroDelTitulo()
    {
        // Adding one to this code would give 112020000, which still has nine digits but is outside
        // the title. The search has to return to the gaps in the range.
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, TipoVista) VALUES "
                                "('112019999', 'ULTIMO', 0, 'CL')"));
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO, NUMERO_DOCUMENTO) VALUES ('112019999', '20000000001')"));
        MotorImportacion m;
        PrepararMotor(m, informe(), true);
        // Codes 112010001 and 112010002 are taken in the demo, so the first gap is 112010003. The
        // second turn expects 112010004, which shows that the account just created is taken into
        // account.
        for (const auto& [esperado, cuit] : {std::pair{"112010003", "20303030302"}, std::pair{"112010004", "27404040400"}}) {
            QString cuenta, razon = QStringLiteral("NUEVO");
            bool inexistente = true;
            m.VerificarCuenta(cuenta, QString::fromLatin1(cuit), razon, QStringLiteral("C"), QStringLiteral("VT_CLIENTES"), true,
                              true, inexistente);
            QVERIFY(!inexistente);
            QCOMPARE(cuenta, QString::fromLatin1(esperado));
        }
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE CODIGO LIKE '11201%' AND LENGTH(CODIGO) <> 9")), 0);
    }

    // An insert the connection refuses: nothing of the account stays, the voucher is
    // reported as having no account.
    void altaRechazada_data()
    {
        QTest::addColumn<bool>("ventas");
        QTest::addColumn<QString>("tabla");
        // The blank at the end matters: without it the text would also match the insert into
        // MA_CUENTASADIC, and the case would no longer refuse the account row alone.
        QTest::newRow("customer, account row") << true << "INSERT INTO MA_CUENTAS ";
        // The harder case: the account row has already been inserted when the additional row is
        // refused, so the first insert has to be undone.
        QTest::newRow("customer, additional row") << true << "INSERT INTO MA_CUENTASADIC";
        QTest::newRow("supplier, account row") << false << "INSERT INTO MA_CUENTAS ";
        QTest::newRow("supplier, additional row") << false << "INSERT INTO MA_CUENTASADIC";
    }
    void altaRechazada()
    {
        QFETCH(bool, ventas);
        QFETCH(QString, tabla);
        auto doble = std::make_shared<ConexionQueRechaza>();
        DB_Dll& db = gDB();
        // The old connection is closed before the double takes its place, and the reconnection
        // then opens the double. The text to refuse is set last, once the connection is working.
        db.gCnn->Close();
        db.gCnn = doble;
        db.ReintentaConectar();
        doble->rechazar = tabla;
        const qint64 antes = Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS"));
        const qint64 antesAdic = Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTASADIC"));

        MotorImportacion m;
        PrepararMotor(m, informe(), ventas);
        QString cuenta, razon = QStringLiteral("RECHAZADO");
        bool inexistente = false;
        m.VerificarCuenta(cuenta, QStringLiteral("20333333334"), razon, QStringLiteral("C"), m.Estado().TablaActiva,
                          ventas, true, inexistente);
        // One refusal means that the creation stopped there. A code that is taken leads to the
        // next one, but an error from the server doesn't.
        QCOMPARE(doble->rechazadas, 1);
        QVERIFY(inexistente);
        QCOMPARE(LeerTexto(informe()), QStringLiteral("Cuenta Inexistente - CUIT : 20333333334 | Razon : RECHAZADO\r\n"));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")), antes);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTASADIC")), antesAdic);
        // The transaction must be closed after the failure. If it stayed open, the vouchers that
        // follow would be written inside it and could be lost with it.
        QCOMPARE(db.gCnn->nivelTransaccion(), 0);
    }

    // The creation as a SQL Server connection receives it (guarded inserts holding their
    // key range), and for a user who reads through the restricted synonyms.
    void altaComoLaRecibeElServidor_data()
    {
        QTest::addColumn<bool>("sqlServer");
        QTest::addColumn<bool>("admin");
        QTest::newRow("SQL Server") << true << true;
        QTest::newRow("user who is not an administrator") << false << false;
    }
    void altaComoLaRecibeElServidor()
    {
        QFETCH(bool, sqlServer);
        QFETCH(bool, admin);
        ConexionDoble& doble = PonerConexionDoble(gDB());
        // For the SQL Server case the double is opened again over the same demo file, so the
        // statements are written for that server while the result can still be checked in the
        // local tables.
        if (sqlServer)
            doble.abrirComoSqlServer(base_->archivo());
        gDB().gEsAdmin = admin;
        MotorImportacion m;
        PrepararMotor(m, informe(), true);
        QString cuenta, razon = QStringLiteral("O'HARA");
        bool inexistente = true;
        m.VerificarCuenta(cuenta, QStringLiteral("20333333334"), razon, QStringLiteral("C"), QStringLiteral("VT_CLIENTES"),
                          true, true, inexistente);
        // On failure the message shows the last statements sent and the first error of the
        // connection, which is usually enough to see which insert went wrong.
        QVERIFY2(!inexistente, qPrintable(doble.enviadas.mid(doble.enviadas.size() - 4).join(u'\n') + gDB().gCnn->Errors.items().value(0).Description));
        QCOMPARE(cuenta, QStringLiteral("112010042"));
        QCOMPARE(Valor(QStringLiteral("SELECT RAZON_SOCIAL FROM VT_CLIENTES WHERE CODIGO = '112010042'")).toString(),
                 QStringLiteral("O'HARA"));
        if (sqlServer) {
            // The text is also the start of MA_CUENTASADIC, so the filter catches the inserts into
            // both tables: two statements, the account first.
            const QStringList enviadas = doble.enviadas.filter(QStringLiteral("INSERT INTO MA_CUENTAS"));
            QCOMPARE(enviadas.size(), 2);
            // The existence check and the insert travel in one statement. UPDLOCK and HOLDLOCK
            // keep the key range locked until the transaction ends, even when the code doesn't
            // exist yet, so two importers can't both find it free.
            QVERIFY2(enviadas[0].startsWith(QStringLiteral("IF NOT EXISTS (SELECT 1 FROM MA_CUENTAS WITH (UPDLOCK, "
                                                            "HOLDLOCK) WHERE CODIGO = '112010042') INSERT INTO MA_CUENTAS (")),
                     qPrintable(enviadas[0]));
            QVERIFY(!enviadas.join(u' ').contains(QLatin1String("O'HARA")));  // the name is bound
        }
    }

    // A fallback account that is missing (the key absent: " "; an account not in the
    // chart) leaves the voucher unresolved; the chart is asked once per run.
    void cuentaPorOmisionFaltante_data()
    {
        QTest::addColumn<bool>("ventas");
        QTest::addColumn<QString>("porOmision");
        // A blank or empty code means that the fallback was not configured; the other two cases
        // name an account that the chart doesn't have. The result is the same for the voucher.
        QTest::newRow("sundry suppliers key missing") << false << " ";
        QTest::newRow("sundry suppliers not in the chart") << false << "211019999";
        QTest::newRow("final consumer not in the chart") << true << "112019999";
        QTest::newRow("final consumer key missing") << true << "";
    }
    void cuentaPorOmisionFaltante()
    {
        QFETCH(bool, ventas);
        QFETCH(QString, porOmision);
        MotorImportacion m;
        PrepararMotor(m, informe(), ventas);
        (ventas ? m.Estado().CuentaConsumidorFinal : m.Estado().CuentaProveedoresVarios) = porOmision;
        // Two vouchers of the same run, because the second may use the answer kept from the first
        // and must still be flagged and reported on its own line.
        for (int i = 0; i < 2; ++i) {
            QString cuenta, razon = QStringLiteral("R");
            bool inexistente = false;
            m.VerificarCuenta(cuenta, QStringLiteral("20999999995"), razon, QString(), m.Estado().TablaActiva, ventas,
                              false, inexistente);
            QVERIFY(inexistente);
        }
        QCOMPARE(LeerTexto(informe()), QStringLiteral("Cuenta Inexistente - CUIT : 20999999995 | Razon : R\r\n").repeated(2));
        // the account is there after all: this run keeps its answer, the next run asks again
        if (!porOmision.trimmed().isEmpty()) {
            Ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO) VALUES ('%1', 'X', 0)")
                         .arg(porOmision));
            QString cuenta, razon = QStringLiteral("R");
            bool inexistente = false;
            m.VerificarCuenta(cuenta, QStringLiteral("20999999995"), razon, QString(), m.Estado().TablaActiva, ventas,
                              false, inexistente);
            // Still unresolved although the account now exists: the answer belongs to transmission
            // 7. Within a run, then, an account added from outside doesn't change the outcome.
            QVERIFY(inexistente);
            // Changing the transmission number is what makes the engine forget its answer. The
            // account is cleared as well, so that the voucher is again resolved by its document
            // and not by a code left in the variable.
            m.Estado().NroTransmision = QStringLiteral("8");
            cuenta.clear();
            m.VerificarCuenta(cuenta, QStringLiteral("20999999995"), razon, QString(), m.Estado().TablaActiva, ventas,
                              false, inexistente);
            QVERIFY(!inexistente);
            QCOMPARE(cuenta, porOmision);
        }
    }

    // The per-voucher lookups of the views run on an index.
    void busquedasPorIndice()
    {
        // The driver returns a variant that holds an sqlite3*, so data() points to that pointer
        // and has to be dereferenced once to get the connection itself.
        sqlite3* h = *static_cast<sqlite3* const*>(gDB().gCnn->baseQt().driver()->handle().data());
        QStringList sentencias;
        sqlite3_trace_v2(
            h, SQLITE_TRACE_STMT,
            [](unsigned, void* ctx, void* p, void*) {
                // The expanded text has the bound values written in, so it can be run again under
                // EXPLAIN without binding anything. SQLite allocates it and may return null, hence
                // the test and the sqlite3_free.
                if (char* s = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
                    static_cast<QStringList*>(ctx)->append(QString::fromUtf8(s));
                    sqlite3_free(s);
                }
                return 0;
            },
            &sentencias);
        MotorImportacion m;
        PrepararMotor(m, informe(), true);
        // The existing code takes one lookup. The empty one, with a document nobody has, goes
        // through the plain form, the 2-8-1 form and the fallback account: three more, four in
        // total.
        for (const QString& codigo : {QStringLiteral("112010002"), QString()}) {
            QString cuenta = codigo, razon;
            bool inexistente = false;
            m.VerificarCuenta(cuenta, QStringLiteral("20999999995"), razon, QString(), QStringLiteral("VT_CLIENTES"), true,
                              false, inexistente);
        }
        // Tracing stops before the plans are requested. Otherwise the EXPLAIN statements would be
        // added to the list while the loop below goes through it.
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
        int vistas = 0;
        for (const QString& s : std::as_const(sentencias)) {
            if (!s.contains(QLatin1String("VT_CLIENTES")) && !s.contains(QLatin1String("MA_CUENTAS")))
                continue;
            ++vistas;
            QSqlQuery q(gDB().gCnn->baseQt());
            QVERIFY2(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + s), qPrintable(s));
            while (q.next()) {
                // a full scan, or a walk over every customer account, grows with the chart
                const QString paso = q.value(3).toString();
                // SQLite begins a step with SCAN when it reads a whole table or index. A search
                // whose only condition is TipoVista does use an index, but it still goes through
                // every account of that kind, so it is refused too.
                QVERIFY2(!paso.startsWith(QLatin1String("SCAN ")) && !paso.endsWith(QLatin1String("(TipoVista=?)")),
                         qPrintable(s + QStringLiteral("\n  ") + paso));
            }
        }
        QCOMPARE(vistas, 4);  // by code; by document, plain and 2-8-1; the fallback account
    }

    // Two importers creating customers at once: every account gets its own code, and every
    // voucher names the account created for its own CUIT.
    void dosImportadoresCreanClientes()
    {
        const QString archivo = dir_.filePath(QStringLiteral("compartida.db"));
        QFile::remove(archivo);
        // The connection is released before the file is copied, so the copy is not taken from a
        // database that this process still has open.
        LiberarGDB();
        QVERIFY(QFile::copy(base_->archivo(), archivo));
        QList<QMap<QString, QString>> trabajos;
        // The two prefixes keep the workers' documents apart. Even when the digit rule changes one
        // of them to 23, the same number never changes under both prefixes, so no CUIT is
        // repeated.
        for (const QString& prefijo : {QStringLiteral("20"), QStringLiteral("27")})
            trabajos.append({{QLatin1String(kVariableTrabajador), archivo + u'|' + prefijo + u'|' + dir_.path()}});
        for (const ResultadoHijo& h : CorrerHijos(trabajos, 120000, SalidaHijo::Reenviar))
            QVERIFY2(h.bien(), qPrintable(h.descripcion()));

        // The workers have finished and this process has no connection, so it opens the shared
        // file to look at what both left in it.
        DB_Dll& db = gDB();
        db.gServidor = QStringLiteral("sqlite");
        db.gDBName = archivo;
        db.OpenServerADODB(false, 3, QString(), false, false);
        QVERIFY(db.gCnn->isOpen());
        // Each worker must have taken its own transmission number; with a shared one, their
        // control rows would be mixed.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(DISTINCT TRANSMISION) FROM AUX_MV_CTROL_CPTE")), 2);
        Recordset rs;
        // The left join keeps a voucher whose account doesn't exist: its name comes back null and
        // the comparison fails, where an inner join would just drop the row. The filter leaves out
        // the rows one importer adds for the other's vouchers, which would be counted twice.
        db.AbrirRecordset(QStringLiteral("SELECT A.CUENTA, A.NOMBRE, C.RAZON_SOCIAL, C.NUMERO_DOCUMENTO FROM "
                                         "AUX_MV_CTROL_CPTE A LEFT JOIN VT_CLIENTES C ON C.CODIGO = A.CUENTA "
                                         // the other importer's vouchers, added by the reconciliation
                                         "WHERE A.MENSAJE <> 'EXISTE EN SISTEMA Y NO EN ARCHIVO'"),
                          rs);
        QSet<QString> cuentas;
        int vouchers = 0;
        for (; !rs.Eof(); rs.MoveNext(), ++vouchers) {
            const QString nombre = rs.value("NOMBRE").toString();
            const QStringList partes = nombre.split(u' ');
            QCOMPARE(partes.size(), 3);
            QCOMPARE(rs.value("RAZON_SOCIAL").toString(), nombre);
            // The name carries what is needed to rebuild the document: "CLIENTE 20 3" gives
            // CuitDe("20", 3), that is 20000000036. A voucher pointing to the account of another
            // customer fails here even if the account exists.
            QCOMPARE(rs.value("NUMERO_DOCUMENTO").toString(), CuitDe(partes[1], partes[2].toInt()));
            cuentas.insert(rs.value("CUENTA").toString());
        }
        QCOMPARE(vouchers, 2 * kAltasPorTrabajador);
        // As many different accounts as vouchers, so no code was given to two customers.
        QCOMPARE(int(cuentas.size()), 2 * kAltasPorTrabajador);
        // The view has four customers before the import, the two of prepararBase among them, and
        // the 50 new ones are added to those.
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM VT_CLIENTES")), 4 + 2 * kAltasPorTrabajador);
        LiberarGDB();
    }

    void codigoDeProvincia_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("codigo");
        // Zero is a real code, so it can't be used to mean that the province was not found: an
        // unknown or empty name gives an empty string instead.
        QTest::newRow("CABA") << "CIUDAD AUTONOMA BUENOS AIRES" << "0";
        QTest::newRow("Buenos Aires") << "BUENOS AIRES" << "1";
        QTest::newRow("Chaco") << "CHACO" << "6";
        QTest::newRow("Rio Negro") << "rio negro" << "16";
        QTest::newRow("Cordoba") << "CORDOBA" << "4";
        // Case and surrounding blanks don't count when the name is matched.
        QTest::newRow("Santa Fe, lower case and blanks") << "  santa fe " << "21";
        QTest::newRow("Chubut") << "Chubut" << "7";
        QTest::newRow("missing") << "MENDOZA" << "";
        QTest::newRow("empty") << "" << "";
    }
    void codigoDeProvincia()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, codigo);
        QCOMPARE(MotorImportacion::obtenerCodigoProvincia(nombre), codigo);
    }

    // The report line writer: creates, appends in Windows-1252 with CR LF, and asks on a
    // failure (never through a symlink).
    void grabarInexistentes_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QVariantList>("respuestas");
        QTest::addColumn<int>("dialogos");
        QTest::addColumn<QString>("contenido");
        QTest::newRow("creates, then appends") << "normal" << QVariantList{} << 0 << "AÑO 1\r\nSEGUNDA\r\n";
        QTest::newRow("symlink refused, abort") << "enlace" << QVariantList{platform::vbAbort} << 1 << "";
        // Retrying makes the writer try the same step again. The folder is still missing, so a
        // second dialog appears and the abort ends it.
        QTest::newRow("no folder, retry then abort")
            << "sincarpeta" << QVariantList{platform::vbRetry, platform::vbAbort} << 2 << "";
        // Ignoring the failure doesn't leave the method: it goes on without an open file, and one
        // more dialog appears before it returns.
        QTest::newRow("no folder, ignore: the write and close still tried")
            << "sincarpeta" << QVariantList{platform::vbIgnore, platform::vbIgnore} << 2 << "";
    }
    void grabarInexistentes()
    {
        QFETCH(QString, caso);
        QFETCH(QVariantList, respuestas);
        QFETCH(int, dialogos);
        QFETCH(QString, contenido);
        // The scripted answers have to be in place before the writer runs, because a failure asks
        // the user and the test has nobody to reply.
        platform::ScopedScript guion;
        for (const QVariant& r : respuestas)
            guion->push(r);
        QTemporaryDir d;
        QString ruta = d.filePath(QStringLiteral("informe.txt"));
        const QString destino = d.filePath(QStringLiteral("ajeno.txt"));
        // The target doesn't exist yet, so writing through the link would create it. Its absence
        // at the end is the proof that the link was not followed.
        if (caso == u"enlace")
            QVERIFY(QFile::link(destino, ruta));
        if (caso == u"sincarpeta")
            ruta = d.filePath(QStringLiteral("no/existe.txt"));
        MotorImportacion m;
        m.grabarInexistentes(QStringLiteral("AÑO 1"), ruta);
        if (caso == u"normal")
            m.grabarInexistentes(QStringLiteral("SEGUNDA"), ruta);
        const auto mensajes = guion->ofKind(QStringLiteral("message"));
        // The exact number of dialogs shows how the writer went on after each answer: one for the
        // abort, two for a retry or an ignore, none when the file could be written.
        QCOMPARE(int(mensajes.size()), dialogos);
        for (const auto& s : mensajes)
            QVERIFY2(s.text.contains(QStringLiteral("GrabarInexistentes  ") + ruta), qPrintable(s.text));
        if (caso == u"normal") {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Bytes are compared, not text: Ñ takes one byte in Windows-1252 and two in UTF-8, so
            // a wrong encoding can't pass. It also checks the CR LF after each line and that the
            // second call appended.
            QCOMPARE(f.readAll(), platform::toWindows1252(contenido));
        }
        if (caso == u"enlace")
            QVERIFY(!QFile::exists(destino));
    }
};

int main(int argc, char** argv)
{
    // Created before the variable is looked at, so the worker and the test run both have an
    // application object.
    QApplication app(argc, argv);
    const QString trabajo = qEnvironmentVariable(kVariableTrabajador);
    // With the variable set, the process is one of the importers started by
    // dosImportadoresCreanClientes. It must return here, since going on to the tests would make it
    // start workers of its own.
    if (!trabajo.isEmpty()) {
        const QStringList p = trabajo.split(u'|');
        return Trabajador(p.value(0), p.value(1), p.value(2));
    }
    TstCuentasImportacion t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_cuentasimportacion.moc"

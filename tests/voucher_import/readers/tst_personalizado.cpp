// The custom sales and purchase reader over single lines, its format check, the duplicate
// test and compare-only mode, and whole runs of the custom fixtures (text, CSV and a
// workbook) on the demo company, imported twice.
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "platform/text/Windows1252.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "support/BaseDePrueba.h"
#include "support/HerramientasDePrueba.h"
#include "voucher_import/readers/LectorPersonalizado.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// What the read loop made of a line: a voucher ready for its duplicate test, or none.
enum class ResultadoLectura { Listo, Omitir };
// QtTest carries the values of a data column in a QVariant, so an enum used in addColumn and
// QFETCH has to be declared as a metatype here, outside the anonymous namespace and before the
// tests that use it.
Q_DECLARE_METATYPE(ResultadoLectura)
Q_DECLARE_METATYPE(ResultadoExistencia)

namespace {

// The 19 columns in the order the layout expects them. The tests address fields by their index in
// this list, for example 6 for "Nro Factura", 7 for "Letra", 8 for "Fh Comprobante", 16 for
// "Total", 17 for "TC" and 18 for "Vencimiento". The list also serves as the title row of the test
// files, so its order must match the default line in Linea.
const QStringList kTitulos{"Cuenta",          "Nombre",          "CUIT",        "Domicilio",     "Imputacion",
                           "Fh Subdiario",    "Nro Factura",     "Letra",       "Fh Comprobante", "Imp. Gravado",
                           "Imp. No Gravado", "Imp. Iva 21",     "Imp. Iva 10.5", "Percepcion IVA", "Percepcion IIBB",
                           "Localidad",       "Total",           "TC",          "Vencimiento"};

// A sales line of the demo's customer by CUIT, with the given positions changed, `largo`
// fields long.
QStringList Linea(const QList<QPair<int, QString>>& cambios = {}, int largo = 19)
{
    // The account at 0 is blank, so the customer has to be found by the CUIT at 2. The amounts
    // agree with each other, 100,00 net plus 21,00 VAT giving the 121,00 total, so a case that
    // changes one amount and then books the line also has to change the others, unless it wants
    // the mismatch.
    QStringList f{"",  "CLIENTE PRUEBA", "30711111118", "CALLE 1", "", "", "0001-00000123", "A", "15/03/2024", "100,00",
                  "0", "21,00",          "0",           "0",       "0", "", "121,00",        "FC", ""};
    // Padding comes first so that a line longer than 19 gets blank fields. With `largo` 22,
    // positions 19 to 21 exist and can be changed, which the cases with a branch at 19 or a
    // combined field at 21 depend on.
    while (f.size() < largo)
        f << QString();
    // The cut is made before the changes are applied, so each changed position must be below
    // `largo`. In Linea({{8, ""}}, 9) position 8 is the last one that exists, and 9 would index
    // past the end of the list.
    f = f.mid(0, largo);
    for (const auto& c : cambios)
        f[c.first] = c.second;
    return f;
}

// A field of the record as text (amounts as numerals).
QString Campo(const CpteImportado& c, const QString& n)
{
    using F = std::function<QString(const CpteImportado&)>;
    // The table is built once and maps a name to a function that reads the field. A name that is
    // not in it yields an empty std::function, and calling that throws, so any new key in a test's
    // expected values needs an entry here. "IMPORTE" has none because lectura() reads it from the
    // control table.
    static const QHash<QString, F> campos{
        {"Cuenta", [](const CpteImportado& x) { return x.Cuenta; }},
        {"Razon", [](const CpteImportado& x) { return x.Razon; }},
        {"Cuit", [](const CpteImportado& x) { return x.Cuit; }},
        {"CuentaContrapartida", [](const CpteImportado& x) { return x.CuentaContrapartida; }},
        {"TC", [](const CpteImportado& x) { return x.TC; }},
        {"Suc", [](const CpteImportado& x) { return x.Suc; }},
        {"Nro", [](const CpteImportado& x) { return x.Nro; }},
        {"Letra", [](const CpteImportado& x) { return x.Letra; }},
        {"Fecha", [](const CpteImportado& x) { return x.FechaTexto(); }},
        {"Vencimiento", [](const CpteImportado& x) { return x.Vencimiento; }},
        {"NetoGravado", [](const CpteImportado& x) { return x.NetoGravado.toString(); }},
        {"NoGravado", [](const CpteImportado& x) { return x.NoGravado.toString(); }},
        {"Iva21", [](const CpteImportado& x) { return x.Iva21.toString(); }},
        {"Iva105", [](const CpteImportado& x) { return x.Iva105.toString(); }},
        {"Total", [](const CpteImportado& x) { return x.Total.toString(); }},
        {"Alicuota21", [](const CpteImportado& x) { return x.Alicuota21; }},
        {"Alicuota105", [](const CpteImportado& x) { return x.Alicuota105; }},
        {"TipoDocumento", [](const CpteImportado& x) { return x.TipoDocumento; }}};
    return campos.value(n)(c);
}

// A file that cannot be opened gives an empty text, just as an empty file does. A case that
// expects no report therefore passes whether the report was never created or holds nothing.
QString LeerTexto(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? platform::fromWindows1252(f.readAll()) : QString();
}

// A result that cannot be read as a number counts as 0, because that is what toLongLong returns
// then.
qint64 Contar(const QString& sql)
{
    return Valor(sql).toLongLong();
}

// The directory comes from the environment variable KT_FIXTURES. When it is not set the path
// starts at "/voucher_import/", so the fixture runs need the variable set before the program
// starts.
QString Fixture(const QString& nombre)
{
    return qEnvironmentVariable("KT_FIXTURES") + QStringLiteral("/voucher_import/") + nombre;
}

}  // namespace

// QtTest runs each slot once per row of the slot of the same name ending in _data. Many checks
// count whole tables, such as MV_ASIENTOS or AUX_MV_CTROL_CPTE, against fixed numbers, so rows
// left by one case would make another fail. The temporary directory and the engine pointer are
// members and pass from case to case.
class TstPersonalizado : public PruebaSobreBaseDemo {
    Q_OBJECT

    QTemporaryDir dir_;
    // Owns the engine that motor() hands out by reference. The next call to motor() destroys it,
    // and any reference taken from it before, such as its state or its current voucher, is then
    // invalid.
    std::unique_ptr<MotorImportacion> m_;

    // Several tests fetch a column that is also called `informe`, which hides this method inside
    // them. They have to write this->informe() to get the path.
    QString informe() const { return dir_.filePath(QStringLiteral("informe.txt")); }

    // A fresh engine as a run of the kind leaves it for the reader and the steps.
    MotorImportacion& motor(int tipo, bool soloComparar = false)
    {
        // The directory is shared by all cases, so the report of the case before has to go first.
        // The tests compare the whole text, and a leftover line would be taken for one of this
        // case.
        QFile::remove(informe());
        OpcionesImportacion o;
        // The result is dereferenced without a test, so `tipo` must be a number that names a kind.
        // The tests pass 0 for sales, and 1 and 2 for purchases.
        o.tipo = *TipoImportacionDeNumero(tipo);
        o.soloComparar = soloComparar;
        m_ = std::make_unique<MotorImportacion>(o);
        EstadoImportacion& e = m_->Estado();
        // These values are normally the outcome of a run's opening steps and are put in by hand so
        // that one line can be read alone. The transmission 5 and the line number 4 set below
        // reappear in the expected texts ("Linea 4 ...") and in the control row queries
        // (TRANSMISION = 5), so they have to change together.
        e.NroTransmision = QStringLiteral("5");
        e.Tipo = *TipoImportacionDeNumero(tipo);
        e.TablaActiva = EsDeVentas(e.Tipo) ? QStringLiteral("VT_CLIENTES") : QStringLiteral("VT_PROVEEDORES");
        e.CuentaConsumidorFinal = QStringLiteral("112010001");
        e.CuentaProveedoresVarios = QStringLiteral("211010001");
        e.ArchivoInforme = informe();
        e.Linea = 4;
        return *m_;
    }

    // A booked voucher: the first line of its entry on the account.
    static void Asentar(const QString& cuenta, const QString& tc, const QString& nro, const QString& neto,
                        const QString& total, const QString& iva, const QString& importe, const QString& cuit = QString())
    {
        // The amounts go into the statement without quotes, so the text "NULL" becomes an SQL
        // null, which the case booked without VAT-book amounts uses. Branch 0001, letter A,
        // sequence 1 and side D are fixed and match the voucher that existencia() builds. All
        // eight values go in with one arg() call, which replaces the markers in a single pass, so
        // a value holding a percent sign is not replaced again.
        Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, Sucursal, Numero, Letra, CUENTA, Secuencia, "
                                "liva_impnetograv, LIVA_TOTAL, Liva_ImpIva, Liva_ImpIva2, Importe, [DEBE-HABER], CabCUIT) "
                                "VALUES ('%1', '0001', '%2', 'A', '%3', 1, %4, %5, %6, NULL, %7, 'D', '%8')")
                     .arg(LibTexto(tc), nro, cuenta, neto, total, iva, importe, cuit));
    }
    // Voucher types are written right-aligned to four characters: "FC" becomes two blanks and FC,
    // "FCC" one blank and FCC, while "NCFP" stays as it is. Without the padding the booked row
    // would not have the form of type that the duplicate test looks for.
    static QString LibTexto(const QString& tc) { return tc.rightJustified(4, u' '); }

private slots:
    void lectura_data()
    {
        QTest::addColumn<QStringList>("campos");
        QTest::addColumn<bool>("ventas");
        // The type left in the record by the line before. It matters when a line brings no type of
        // its own, because the reader starts from this record and must not simply repeat the old
        // type.
        QTest::addColumn<QString>("tcAnterior");
        QTest::addColumn<ResultadoLectura>("resultado");
        // Keys are the names known to Campo, plus "IMPORTE" for the amount in the control row.
        // Only the listed fields are compared, so an empty map says nothing about the record.
        QTest::addColumn<QVariantMap>("esperado");
        // Separates the two ways of leaving a line out. A line that is no voucher leaves 0 control
        // rows and an empty report; a refused voucher leaves 1 control row and its reason in the
        // report.
        QTest::addColumn<int>("controles");
        QTest::addColumn<QString>("informe");
        const auto listo = ResultadoLectura::Listo;
        const auto omitir = ResultadoLectura::Omitir;
        // The full text of a refusal, with the reason at %1 and the line number that motor() sets.
        // The comparison in lectura() is exact, so the closing line break belongs to it.
        const QString mal = QStringLiteral("Linea 4 con formato incorrecto (%1), no se importo\r\n");

        QTest::newRow("title row") << kTitulos << true << "" << omitir << QVariantMap{{"Nro", ""}} << 0 << "";
        // Position 8, the date, is the last field here and is blank, so nothing marks the line as
        // a voucher. The next case has the same 9 fields but keeps the date, and that alone turns
        // the silent skip into a refusal.
        QTest::newRow("a note of 9 fields") << Linea({{8, ""}}, 9) << true << "" << omitir << QVariantMap{} << 0 << "";
        // A line cut after its date is a voucher: refused, never dropped in silence.
        QTest::newRow("cut after its date") << Linea({}, 9) << true << "" << omitir << QVariantMap{} << 1
                                           << mal.arg("9 campos, se esperan 19");
        // A line with a voucher number and amounts is a voucher the file got wrong: reported.
        QTest::newRow("no date") << Linea({{8, "NOTA"}}) << true << "" << omitir << QVariantMap{} << 1
                                 << mal.arg("fecha \"NOTA\"");
        // April has 30 days, so the text has the form of a date without being one. It must be
        // refused with the text quoted and not moved on to 1 May.
        QTest::newRow("a date that does not exist") << Linea({{8, "31/04/2024"}}) << true << "" << omitir << QVariantMap{}
                                                     << 1 << mal.arg("fecha \"31/04/2024\"");
        // It has the full 19 fields and a word where the date goes, like the "NOTA" case, but no
        // number and no amounts. That is what lets it pass as a note without a report line.
        QTest::newRow("a note with no number and no amount")
            << QStringList{"", "Totales del mes", "", "", "", "", "", "", "marzo", "", "", "", "", "", "", "", "", "", ""}
            << true << "" << omitir << QVariantMap{} << 0 << "";
        // The total is a single blank, which counts as empty after trimming. Empty is not the same
        // as zero: a total of "0,00" is read and goes on, as cadaComprobanteCuentaUnaVez shows.
        QTest::newRow("blank total, every other column filled")
            << Linea({{16, " "}}, 22) << true << "" << omitir << QVariantMap{} << 1 << mal.arg("Total vacio");
        // With 15 fields the positions 16 and 17 do not exist. The expected values show that the
        // number was already in the record when the line was refused, so a record after a refusal
        // may be partly filled and must not be booked.
        QTest::newRow("a voucher line of 15 fields")
            << Linea({}, 15) << true << "FC" << omitir << QVariantMap{{"TC", "FC"}, {"Nro", "00000123"}} << 1
            << mal.arg("15 campos, se esperan 19");
        // Only the due date at 18 is missing, and it is blank in the default line anyway. The line
        // is still refused, because the number of fields is tested and not whether the missing one
        // was needed.
        QTest::newRow("a voucher line of 18 fields")
            << Linea({}, 18) << true << "" << omitir << QVariantMap{} << 1 << mal.arg("18 campos, se esperan 19");

        QTest::newRow("branch, hyphen, number") << Linea({{6, "0001-00001234"}}) << true << "" << listo
                                                << QVariantMap{{"Suc", "0001"}, {"Nro", "00001234"}} << 1 << "";
        // The branch ends up with four digits, so the leading zero of "00002" goes and "0002"
        // remains. The eight digits after the hyphen are taken as they are.
        QTest::newRow("five-digit branch") << Linea({{6, "00002-00000015"}}) << true << "" << listo
                                           << QVariantMap{{"Suc", "0002"}, {"Nro", "00000015"}} << 1 << "";
        // A number that does not fit is refused, never cut (two vouchers would become one).
        QTest::newRow("twelve-digit number after a hyphen")
            << Linea({{6, "5-123456789012"}}) << true << "" << omitir << QVariantMap{} << 1
            << mal.arg("Nro Factura con numero de mas de 8 digitos: 5-123456789012");
        QTest::newRow("short branch and number with a hyphen")
            << Linea({{6, "0001-1234"}}) << true << "" << listo << QVariantMap{{"Suc", "0001"}, {"Nro", "00001234"}}
            << 1 << "";
        // Outer blanks are trimmed and both parts are padded with zeros on the left: " 3-45 "
        // gives branch 0003 and number 00000045. The same padding turns "0001-1234" into 00001234.
        QTest::newRow("one-digit branch, two-digit number") << Linea({{6, " 3-45 "}}) << true << "" << listo
                                                            << QVariantMap{{"Suc", "0003"}, {"Nro", "00000045"}} << 1 << "";
        QTest::newRow("short hyphen form that is no number")
            << Linea({{6, "A-12"}}) << true << "" << omitir << QVariantMap{{"Nro", ""}} << 1
            << mal.arg("Nro Factura no es un numero: A-12");
        // Without a hyphen the last eight digits are the number and the four before them the
        // branch, so 000800000401 splits into 0008 and 00000401. A shorter run behaves as if
        // filled with zeros on the left: 000001234 becomes 000000001234, which gives branch 0000
        // and number 00001234.
        QTest::newRow("twelve digits without hyphen: branch and number") << Linea({{6, "000800000401"}}) << true << ""
                                                                         << listo
                                                                         << QVariantMap{{"Suc", "0008"}, {"Nro", "00000401"}}
                                                                         << 1 << "";
        QTest::newRow("nine digits, padded") << Linea({{6, "000001234"}}) << true << "" << listo
                                             << QVariantMap{{"Suc", "0000"}, {"Nro", "00001234"}} << 1 << "";
        // Position 19 lies beyond the 19 regular columns, hence a line of 20 fields. It supplies
        // the branch when the number field brings only a number: " 3 " is trimmed and padded to
        // 0003. When it is missing, as in the next case, the branch is 0000.
        QTest::newRow("short number, branch at 19") << Linea({{6, "1234"}, {19, " 3 "}}, 20) << true << "" << listo
                                                    << QVariantMap{{"Suc", "0003"}, {"Nro", "00001234"}} << 1 << "";
        QTest::newRow("short number, no branch") << Linea({{6, "1234"}}) << true << "" << listo
                                                 << QVariantMap{{"Suc", "0000"}, {"Nro", "00001234"}} << 1 << "";
        // The combined field at 21 holds the type, a blank, a four-digit branch, a hyphen, an
        // eight-digit number and the letter. Here it replaces the values at 6 and 7 (0001-00000123
        // and A) and supplies the type that 17 lacks, so the old type FC plays no part.
        QTest::newRow("combined field, no type at 17")
            << Linea({{17, ""}, {21, "NC 0002-00000099B"}}, 22) << true << "FC" << listo
            << QVariantMap{{"TC", "NC"}, {"Suc", "0002"}, {"Nro", "00000099"}, {"Letra", "B"}} << 1 << "";
        // The type at 17 takes precedence over the NC of the combined field, but branch, number
        // and letter still come from the combined field. The two sources are mixed and not chosen
        // as a whole.
        QTest::newRow("combined field, type at 17 wins")
            << Linea({{17, "ND"}, {21, "NC 0002-00000099B"}}, 22) << true << "" << listo
            << QVariantMap{{"TC", "ND"}, {"Suc", "0002"}, {"Nro", "00000099"}, {"Letra", "B"}} << 1 << "";
        // "FACTURA" is too long to be a type, so the whole combined field is passed over without a
        // refusal and the values at 17, 6 and 7 stand. None of 0002, 00000099 and B may appear in
        // the record.
        QTest::newRow("combined field, first word too long")
            << Linea({{21, "FACTURA 0002-00000099B"}}, 22) << true << "" << listo
            << QVariantMap{{"TC", "FC"}, {"Suc", "0001"}, {"Nro", "00000123"}, {"Letra", "A"}} << 1 << "";
        // "NC 0002-99B" has 11 characters where a full field such as "NC 0002-00000099B" has 17,
        // so it is passed over. Type and number then come from the normal rules: position 17 is
        // blank, so the line becomes FC although the voucher before was an NC.
        QTest::newRow("combined field too short") << Linea({{17, ""}, {21, "NC 0002-99B"}}, 22) << true << "NC" << listo
                                                  << QVariantMap{{"TC", "FC"}, {"Suc", "0001"}} << 1 << "";
        // This text has the full 17 characters but no blank to end the type, so it cannot be
        // split. Unlike a field that is too short, it refuses the line.
        QTest::newRow("combined field without a blank")
            << Linea({{21, "NCC0002-00000099B"}}, 22) << true << "FC" << omitir << QVariantMap{{"TC", "FC"}} << 1
            << mal.arg("campo combinado sin blanco: NCC0002-00000099B");
        // Every letter the tax authority issues is kept; any other is refused, never turned into one.
        QTest::newRow("letter Z") << Linea({{7, "Z"}}) << true << "" << omitir << QVariantMap{} << 1
                                  << mal.arg("letra \"Z\" (se admiten A, B, C, E, M, T y X)");
        // The document type depends on the letter. It is "   1" for the letter A in the case with
        // every field and "   3" here and for the letter B, right-aligned to four characters.
        QTest::newRow("letter E, an export invoice") << Linea({{7, "E"}}) << true << "" << listo
                                                     << QVariantMap{{"Letra", "E"}, {"TipoDocumento", "   3"}} << 1 << "";
        QTest::newRow("letter M") << Linea({{7, "m"}}) << true << "" << listo << QVariantMap{{"Letra", "M"}} << 1 << "";
        // A blank letter becomes A and is not refused, while lower case is turned into upper case,
        // as the case before shows with "m". Only a letter that is present and not admitted leads
        // to a refusal.
        QTest::newRow("blank letter") << Linea({{7, " "}}) << true << "" << listo << QVariantMap{{"Letra", "A"}} << 1
                                      << "";
        QTest::newRow("letter B") << Linea({{7, "B"}}) << true << "" << listo
                                  << QVariantMap{{"Letra", "B"}, {"TipoDocumento", "   3"}} << 1 << "";
        // The letter test has to run after the combined field has been read. Tested earlier, it
        // would see the valid A at position 7 and let the Z through.
        QTest::newRow("letter from the combined field, tested too")
            << Linea({{21, "NC 0004-00000005Z"}}, 22) << true << "" << omitir << QVariantMap{} << 1
            << mal.arg("letra \"Z\" (se admiten A, B, C, E, M, T y X)");
        // FP ignores the CUIT in the line: 30711111118 would lead to customer 112010002, yet the
        // record gets CUIT 1 and the final-consumer account that motor() sets. NCFP differs in the
        // next two cases: it keeps a given CUIT and falls back to 1 only when the field is empty.
        QTest::newRow("FP: CUIT 1, final consumer") << Linea({{17, "FP"}}) << true << "" << listo
                                                    << QVariantMap{{"Cuit", "1"}, {"Cuenta", "112010001"}} << 1 << "";
        QTest::newRow("NCFP keeps a given CUIT") << Linea({{17, "ncfp"}}) << true << "" << listo
                                                 << QVariantMap{{"Cuit", "30711111118"}, {"Cuenta", "112010002"}} << 1
                                                 << "";
        QTest::newRow("NCFP without CUIT") << Linea({{17, "NCFP"}, {2, ""}}) << true << "" << listo
                                           << QVariantMap{{"Cuit", "1"}, {"Cuenta", "112010001"}} << 1 << "";
        QTest::newRow("no type after a credit note: an invoice")
            << Linea({{17, ""}}) << true << "NC" << listo << QVariantMap{{"TC", "FC"}} << 1 << "";
        // Two rules follow one another. The missing type is first taken as an invoice, then the
        // negative total turns the invoice into a credit note and the amount into 121. The type of
        // the line before is not what decides.
        QTest::newRow("no type after an invoice, negative: a credit note")
            << Linea({{17, ""}, {16, "-121,00"}}) << true << "FC" << listo << QVariantMap{{"TC", "NC"}, {"Total", "121"}}
            << 1 << "";
        QTest::newRow("first sales line without a type")
            << Linea({{17, ""}}) << true << "" << listo << QVariantMap{{"TC", "FC"}} << 1 << "";
        // Purchases start from FCC where sales start from FC. The hyphens are taken out of the
        // CUIT before the supplier is looked up, so 30-72222222-9 is found as 30722222229.
        QTest::newRow("first purchase line without a type")
            << Linea({{17, ""}, {2, "30-72222222-9"}}) << false << "" << listo
            << QVariantMap{{"TC", "FCC"}, {"Cuenta", "211010002"}, {"Cuit", "30722222229"}} << 1 << "";
        // The point groups thousands and the comma marks decimals, so "1.234,56" is 1234.56. The
        // line is accepted although 1020.30 and 21 do not add up to 1234.56: the reader does not
        // compare the parts with the total, which is left to the steps that build and book the
        // entry.
        QTest::newRow("amounts with grouping and decimal comma")
            << Linea({{16, "1.234,56"}, {9, " 1.020,30 "}}) << true << "" << listo
            << QVariantMap{{"Total", "1234.56"}, {"NetoGravado", "1020.3"}, {"IMPORTE", "1234.56"}} << 1 << "";
        // All three amounts are ambiguous and the report names only "Imp. Gravado", the first of
        // them in column order. The first amount that cannot be read ends the line, so there is
        // one reason per line.
        QTest::newRow("a point and three decimals: thousands or decimals?")
            << Linea({{16, "12.100"}, {9, "10.000"}, {11, "2.100"}}) << true << "" << omitir << QVariantMap{} << 1
            << mal.arg("Imp. Gravado ambiguo: 10.000 (separador de miles o decimal)");
        QTest::newRow("an amount that is no number")
            << Linea({{9, "N/A"}}) << true << "" << omitir << QVariantMap{{"NetoGravado", "0"}} << 1
            << mal.arg("Imp. Gravado no es un importe: N/A");
        QTest::newRow("a perception that is no number")
            << Linea({{14, "1,2,3x"}}) << true << "" << omitir << QVariantMap{} << 1
            << mal.arg("Percepcion IIBB no es un importe: 1,2,3x");
        // The sign moves into the type: net, VAT and total all lose their minus sign and FC
        // becomes NC. The control row gets the positive 121 too, so the change must be made before
        // that row's amount is written.
        QTest::newRow("negative invoice: a credit note of the same amounts")
            << Linea({{16, "-121,00"}, {9, "-100,00"}, {11, "-21"}}) << true << "" << listo
            << QVariantMap{{"Total", "121"}, {"NetoGravado", "100"}, {"Iva21", "21"}, {"TC", "NC"}, {"IMPORTE", "121"}} << 1
            << "";
        // Only the total is negative here while net and VAT are positive, so the sign of the total
        // alone decides the change. For purchases FCC becomes NCC.
        QTest::newRow("negative purchase invoice: a purchase credit note")
            << Linea({{16, "-121,00"}, {17, "FCC"}, {2, "30-72222222-9"}}) << false << "" << listo
            << QVariantMap{{"Total", "121"}, {"TC", "NCC"}, {"Cuenta", "211010002"}} << 1 << "";
        // A type that already is a credit note is not turned around again, and the record keeps
        // the total with its minus sign, -121.
        QTest::newRow("negative credit note stays")
            << Linea({{16, "-121,00"}, {17, "NC"}}) << true << "" << listo << QVariantMap{{"Total", "-121"}, {"TC", "NC"}}
            << 1 << "";
        QTest::newRow("purchase type in a sales file")
            << Linea({{17, "FCC"}}) << true << "" << omitir << QVariantMap{} << 1
            << mal.arg("tipo FCC de compras en un archivo de ventas");
        // The refusal quotes the type as the file has it, "fc" in lower case. The comparison with
        // the known types must therefore not depend on case, while the message keeps the original
        // text.
        QTest::newRow("sales type in a purchase file")
            << Linea({{17, "fc"}, {2, "30-72222222-9"}}) << false << "" << omitir << QVariantMap{} << 1
            << mal.arg("tipo fc de ventas en un archivo de compras");
        // The type comes from the combined field because 17 is blank. The test against the kind of
        // file has to come after the type has been settled, or this NCC would slip past it.
        QTest::newRow("purchase credit note from the combined field in a sales file")
            << Linea({{17, ""}, {21, "NCC 0002-00000099B"}}, 22) << true << "" << omitir << QVariantMap{} << 1
            << mal.arg("tipo NCC de compras en un archivo de ventas");
        // NP belongs to neither side, so its message differs from the one that names sales or
        // purchases as the place where the type belongs.
        QTest::newRow("an order's type in a sales file")
            << Linea({{17, "NP"}}) << true << "" << omitir << QVariantMap{} << 1
            << mal.arg("tipo NP no es de un archivo de ventas");
        QTest::newRow("total too large for an amount")
            << Linea({{16, "99999999999999999999"}}) << true << "" << omitir << QVariantMap{} << 1
            << mal.arg("Total fuera de rango: 99999999999999999999");
        // Found by its code, the account supplies the name and "CLIENTE PRUEBA" from the line is
        // dropped. When the account is found by CUIT the name from the file stays, which
        // filaDeControl checks. The imputation at 4 becomes the voucher's counter-account.
        QTest::newRow("code found: its name")
            << Linea({{0, "112010002"}, {4, "411010001"}}) << true << "" << listo
            << QVariantMap{{"Razon", "CLIENTE DEMO UNO S.R.L."}, {"CuentaContrapartida", "411010001"}} << 1 << "";
        // A missing account is reported in its own words, with CUIT, name and line, and not as a
        // format error. The voucher still gets a control row, and the record keeps the code that
        // was not found.
        QTest::newRow("code missing, creation off")
            << Linea({{0, "112019999"}}) << true << "" << omitir << QVariantMap{{"Cuenta", "112019999"}} << 1
            << "Cuenta Inexistente - CUIT : 30711111118 | Razon : CLIENTE PRUEBA | Linea 4\r\n";
        // Shows the normalising of a whole line: 60 letters of the name are cut to 50, the CUIT
        // loses its hyphens, the date its outer blanks, and "10,5" becomes 10.5.
        QTest::newRow("every field")
            << Linea({{1, QString(60, u'N')}, {2, "30-71111111-8"}, {8, " 15/03/2024 "}, {10, "5"}, {11, "21"},
                      {12, "10,5"}, {18, "15/04/2024"}})
            << true << "" << listo
            << QVariantMap{{"Razon", QString(50, u'N')}, {"Cuit", "30711111118"}, {"Fecha", "15/03/2024"},
                           {"Vencimiento", "15/04/2024"}, {"NetoGravado", "100"},
                           {"NoGravado", "5"}, {"Iva21", "21"}, {"Iva105", "10.5"}, {"Alicuota21", "21"},
                           {"Alicuota105", "10.5"}, {"Cuenta", "112010002"}, {"TipoDocumento", "   1"}}
            << 1 << "";
        QTest::newRow("ISO date") << Linea({{8, "2024-03-15"}}) << true << "" << listo
                                                      << QVariantMap{{"Fecha", "15/03/2024"}} << 1 << "";
    }
    // Each case is one line joined with tabs and read by a fresh engine, so no field may contain a
    // tab. The record, the control table, the report and the state are then compared, because a
    // refusal has to show in all of them in the same way.
    void lectura()
    {
        QFETCH(QStringList, campos);
        QFETCH(bool, ventas);
        QFETCH(QString, tcAnterior);
        QFETCH(ResultadoLectura, resultado);
        QFETCH(QVariantMap, esperado);
        QFETCH(int, controles);
        QFETCH(QString, informe);
        platform::ScopedScript guion;
        MotorImportacion& m = motor(ventas ? 0 : 1);
        // Has to be set before the line is read, since it stands in for the voucher of the line
        // before. The fresh engine has no such line of its own.
        m.Cpte().TC = tcAnterior;
        LectorPersonalizado lector;
        QCOMPARE(m.LeerLinea(lector, campos.join(u'\t')) ? ResultadoLectura::Listo : ResultadoLectura::Omitir, resultado);
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
            if (it.key() == u"IMPORTE")
                QCOMPARE(Moneda::fromVariant(Valor(QStringLiteral("SELECT IMPORTE FROM AUX_MV_CTROL_CPTE"))).toString(),
                         it->toString());
            else
                QCOMPARE(Campo(m.Cpte(), it.key()), it->toString());
        }
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = 5")), qint64(controles));
        QCOMPARE(LeerTexto(this->informe()), informe);
        // Despite its name, the flag is expected after every reported line, a format error as much
        // as a missing account. It must stay false when the line was accepted or silently passed
        // over.
        QCOMPARE(m.Estado().hayCtaInexistenteEnRun, !informe.isEmpty());
        // Errors in single lines go to the report and never open a message, so a file with many
        // bad lines does not stop the run at each one.
        QCOMPARE(guion->ofKind(QStringLiteral("message")).size(), 0);
    }

    // Custom lines read and booked: each line's account, side and amount and the VAT-book
    // columns against values computed by hand; what cannot be booked soundly writes nothing
    // and says why, naming the line.
    void asentadas_data()
    {
        QTest::addColumn<QStringList>("campos");
        QTest::addColumn<bool>("ventas");
        QTest::addColumn<QString>("percIva");      // the run's VAT perception account
        // Each entry line is written as account, side and amount, in the order in which it was
        // booked. Amounts are positive here and the side carries the direction, while the VAT-book
        // columns in `libro` carry a sign.
        QTest::addColumn<QStringList>("lineas");   // "CUENTA side amount"; empty: nothing written
        QTest::addColumn<QString>("libro");        // TC, LIVA_TOTAL, LIVA_IMPNETOGRAV, LIVA_ImpIVA, LIVA_RET_PERC
        QTest::addColumn<QString>("informe");      // a text the report holds
        const QString cli = "112010002", vta = "411010001", ivav = "213010001";
        const QString pro = "211010002", cpr = "511010001", ivac = "113010001";
        const QString prov = "30-72222222-9";
        QTest::newRow("invoice") << Linea() << true << ivav
                                 << QStringList{cli + " D 121", vta + " H 100", ivav + " H 21"} << "FC|121|100|21|0"
                                 << "Nuevo registro grabado";
        // A credit note swaps the sides of the invoice above it: the customer goes from D to H,
        // sales and VAT from H to D. The amounts in the entry stay positive and the VAT-book
        // columns become negative.
        QTest::newRow("negative invoice: a credit note")
            << Linea({{16, "-121,00"}, {9, "-100"}, {11, "-21"}}) << true << ivav
            << QStringList{cli + " H 121", vta + " D 100", ivav + " D 21"} << "NC|-121|-100|-21|0" << "Nuevo registro grabado";
        // The net of 100, the VAT of 21 and the perception of 10 make the 131 of the total. VAT
        // and perception share one account in this case and still stay two lines of the entry. The
        // missing type becomes FCC and, through the negative total, NCC.
        QTest::newRow("negative purchase without a type, with a perception")
            << Linea({{2, prov}, {17, ""}, {16, "-131"}, {9, "-100"}, {11, "-21"}, {13, "-10"}}) << false << ivac
            << QStringList{pro + " D 131", cpr + " H 100", ivac + " H 21", ivac + " H 10"} << "NCC|-131|-100|-21|-10"
            << "Nuevo registro grabado";
        // "1.500" is a thousand and a half or one and a half: never booked on a guess.
        QTest::newRow("1.500: thousands or decimals")
            << Linea({{16, "1.500"}, {9, "1239,67"}, {11, "260,33"}}) << true << ivav << QStringList{} << ""
            << "Linea 4 con formato incorrecto (Total ambiguo: 1.500 (separador de miles o decimal)), no se importo";
        // 1000 plus 210 is 1210, which is 90 short of the total. The line is read without
        // complaint and only refused when it is booked, with both sums in the message.
        QTest::newRow("total of 1300 against parts of 1210")
            << Linea({{16, "1300"}, {9, "1000"}, {11, "210"}}) << true << ivav << QStringList{} << ""
            << "Linea 4: la suma de las partes (1210.00) no coincide con el total (1300.00), no se importo";
        QTest::newRow("a VAT the layout does not read")
            << Linea({{2, prov}, {17, "FCC"}, {16, "105"}, {9, "100"}, {11, "0"}}) << false << ivac << QStringList{} << ""
            << "Linea 4: la suma de las partes (100.00) no coincide con el total (105.00), no se importo";
        // The sum is right, 100 plus 21 plus 10 being 131, so this case gets past the comparison
        // with the total. It fails because the run has no account for the perception.
        QTest::newRow("perception without its account")
            << Linea({{16, "131"}, {13, "10"}}) << true << "" << QStringList{} << ""
            << "Linea 4: linea del asiento sin cuenta, no se importo";
        // The account at position 4 takes the place of the run's counter-account, which is used
        // only when the field is blank. The reader accepts any text there, and the code is tested
        // when the voucher is booked. The next case uses an account that does exist but is a title
        // and cannot take entries.
        QTest::newRow("imputacion that is no account")
            << Linea({{4, "419999999"}}) << true << ivav << QStringList{} << ""
            << "Linea 4: la cuenta 419999999 no existe, no se importo";
        QTest::newRow("imputacion on a title")
            << Linea({{4, "1"}}) << true << ivav << QStringList{} << "" << "Linea 4: la cuenta 1 es un titulo, no se importo";
        QTest::newRow("closed exercise")
            << Linea({{8, "15/03/2023"}}) << true << ivav << QStringList{} << ""
            << "Linea 4: fuera de ejercicio abierto, no se importo";
    }
    // Follows one line along the path of a run: read, build the entry, book it. A case without
    // expected lines can end in two places, at the reader or at the booking, and each place is
    // checked in its own way.
    void asentadas()
    {
        QFETCH(QStringList, campos);
        QFETCH(bool, ventas);
        QFETCH(QString, percIva);
        QFETCH(QStringList, lineas);
        QFETCH(QString, libro);
        QFETCH(QString, informe);
        platform::ScopedScript guion;
        MotorImportacion& m = motor(ventas ? 0 : 1);
        EstadoImportacion& e = m.Estado();
        // motor() leaves the accounts empty, so they are filled in here before the line is read.
        // CTA_COMPRA is the counter-account for both kinds, the sales account for sales and the
        // purchase account for purchases.
        e.UnidadNegocio = QStringLiteral("   1");
        e.CTA_COMPRA = ventas ? QStringLiteral("411010001") : QStringLiteral("511010001");
        e.CTA_IVA = e.CTA_PERCIIBB = ventas ? QStringLiteral("213010001") : QStringLiteral("113010001");
        e.CTA_PERCIVA = percIva;
        LectorPersonalizado lector;
        // A line the reader cannot read whole never reaches the entry.
        if (!m.LeerLinea(lector, campos.join(u'\t'))) {
            QVERIFY(lineas.isEmpty());
            QVERIFY2(LeerTexto(this->informe()).contains(informe), qPrintable(LeerTexto(this->informe())));
            QCOMPARE(LineasDelLibroDiario(), lineas);
            return;
        }
        // The entry must be built before it is booked, from the voucher that LeerLinea left in the
        // record. The reasons for a refusal of this kind are not seen until after both steps.
        m.ArmarAsiento();
        m.GrabarComprobante();
        QVERIFY2(LeerTexto(this->informe()).contains(informe), qPrintable(LeerTexto(this->informe())));
        QCOMPARE(LineasDelLibroDiario(), lineas);
        if (lineas.isEmpty()) {
            QCOMPARE(m.Estado().Rechazados, 1);
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE")) + Contar(QStringLiteral("SELECT COUNT(*) FROM C_MV_CPTE")),
                     0);
            // The voucher's control row says why it is not in the books, as a refusal.
            const QString mensaje = Valor(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE")).toString();
            QVERIFY2(mensaje.startsWith(QLatin1String("ERROR ")) && informe.contains(mensaje.mid(6)), qPrintable(mensaje));
            return;
        }
        // The VAT-book amounts are read from the first line of the entry, the customer's or
        // supplier's. The expected text joins the five columns with a bar, as in
        // "NC|-121|-100|-21|0".
        QCOMPARE(FilasConImportes(QStringLiteral("SELECT TC, LIVA_TOTAL, LIVA_IMPNETOGRAV, LIVA_ImpIVA, LIVA_RET_PERC "
                                                 "FROM MV_ASIENTOS WHERE Secuencia = 1")),
                 QStringList{libro});
    }

    // The control row of a voucher holds what the reader resolved.
    void filaDeControl()
    {
        MotorImportacion& m = motor(0);
        LectorPersonalizado lector;
        // The total of 242,50 does not match the parts of the default line, and that does not
        // matter here, because the control row is written at reading time, before the sums are
        // compared.
        QVERIFY(m.LeerLinea(lector, Linea({{6, "0002-00000077"}, {7, "B"}, {17, "NC"}, {16, "242,50"}}).join(u'\t')));
        Recordset rs;
        gDB().AbrirRecordset(QStringLiteral("SELECT * FROM AUX_MV_CTROL_CPTE"), rs);
        QVERIFY(!rs.Eof());
        QCOMPARE(rs.value("TC").toString().trimmed(), QStringLiteral("NC"));
        QCOMPARE(rs.value("SUCURSAL").toString(), QStringLiteral("0002"));
        QCOMPARE(rs.value("NUMERO").toString(), QStringLiteral("00000077"));
        QCOMPARE(rs.value("LETRA").toString(), QStringLiteral("B"));
        QCOMPARE(rs.value("CUENTA").toString(), QStringLiteral("112010002"));
        QCOMPARE(rs.value("NOMBRE").toString(), QStringLiteral("CLIENTE PRUEBA"));
        // The voucher's total as read: the viewer gives a credit note its sign when it totals.
        QCOMPARE(Moneda::fromVariant(rs.value("IMPORTE")).toString(), QStringLiteral("242.5"));
        QCOMPARE(rs.value("TRANSMISION").toInt(), 5);
    }

    // The first voucher line decides whether the file has the layout.
    void formato_data()
    {
        QTest::addColumn<QString>("primera");
        QTest::addColumn<QStringList>("archivo");
        QTest::addColumn<bool>("aceptado");
        const QString t = kTitulos.join(u'\t');
        QTest::newRow("19 fields") << Linea().join(u'\t') << QStringList{} << true;
        QTest::newRow("18 fields") << Linea({}, 18).join(u'\t') << QStringList{} << false;
        // The title row, the empty line and the note of two fields decide nothing. The line of 18
        // fields is the first voucher line and the file is refused, although a complete line
        // follows it.
        QTest::newRow("title row, then 18 fields")
            << t << QStringList{t, "", "nota\tsuelta", Linea({}, 18).join(u'\t'), Linea().join(u'\t')} << false;
        // More than 19 fields are accepted, since the extra columns can hold the branch and the
        // combined field.
        QTest::newRow("title row, then 22 fields") << t << QStringList{t, Linea({}, 22).join(u'\t')} << true;
        // A file without any voucher line, or headed as another kind's file, is not this layout.
        QTest::newRow("no voucher line at all") << t << QStringList{t, "a\tb"} << false;
        // The heading contains an accented letter, written here as UTF-8 bytes, and is converted
        // to Windows-1252 for the work file. The quoted variant below has no accent, and both must
        // be recognised.
        const QString arca = QString::fromUtf8("Fecha de Emisi\xc3\xb3n\tTipo de Comprobante\tPunto de Venta");
        // The file goes on with a complete voucher line of 19 fields, so the heading alone has to
        // be enough for the refusal.
        QTest::newRow("tax-site list") << arca << QStringList{arca, Linea().join(u'\t')} << false;
        QTest::newRow("tax-site list, quoted") << "\"Fecha de Emision\"\t\"Tipo de Comprobante\"" << QStringList{} << false;
        QTest::newRow("hotel sales") << "ID|Fecha de Creacion|Comprobante|Tipo" << QStringList{} << false;
        QTest::newRow("hotel cash") << "ID de Cuenta\tFecha\tDescripcion" << QStringList{} << false;
    }
    // The check gets the first line as text and the rest through the path of the work file. For
    // the cases without a list the file is empty, so there the first line has to settle the matter
    // by itself.
    void formato()
    {
        QFETCH(QString, primera);
        QFETCH(QStringList, archivo);
        QFETCH(bool, aceptado);
        MotorImportacion& m = motor(0);
        m.Estado().ArchivoTrabajo = dir_.filePath(QStringLiteral("trabajo.txt"));
        QFile f(m.Estado().ArchivoTrabajo);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(platform::toWindows1252(archivo.join(QStringLiteral("\r\n"))));
        // The check opens the file by its path, so the content has to be flushed to disk first.
        f.close();
        QString mensaje;
        LectorPersonalizado lector;
        ContextoLectura ctx;
        ctx.rutaTrabajo = m.Estado().ArchivoTrabajo;
        QCOMPARE(lector.verificarFormato(primera, ctx, &mensaje), aceptado);
        QCOMPARE(mensaje, aceptado ? QString() : QStringLiteral("El archivo seleccionado no tiene el formato correcto."));
    }

    // Through the run: a first voucher line of 18 fields stops it before anything is written.
    void primeraLineaCortaNoEscribeNada()
    {
        platform::ScopedScript guion;
        const QString ruta = dir_.filePath(QStringLiteral("corta.txt"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(platform::toWindows1252(kTitulos.join(u'\t') + QStringLiteral("\r\n") + Linea({}, 18).join(u'\t')
                                        + QStringLiteral("\r\n") + Linea().join(u'\t') + QStringLiteral("\r\n")));
        f.close();
        OpcionesImportacion o;
        o.tipo = TipoImportacion::VentasPersonalizado;
        o.ruta = ruta;
        o.soloComparar = false;
        o.ctaCompra = QStringLiteral("411010001");
        o.ctaIva = QStringLiteral("213010001");
        MotorImportacion m(o);
        const ResultadoImportacion r = m.ControlImportacion();
        QCOMPARE(r.fin, FinImportacion::RechazadaEnControl);
        QCOMPARE(r.mensaje, QStringLiteral("El archivo seleccionado no tiene el formato correcto."));
        // A wrong layout stops the whole run and is shown to the user once, unlike an error in a
        // single line. The counts below include MV_TRANSMISIONES, so the check has to come before
        // the run registers its transmission.
        QCOMPARE(guion->ofKind(QStringLiteral("message")).size(), 1);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_TRANSMISIONES")), 0);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE")), 0);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), 0);
    }

    // The duplicate test: outcome, counters and report lines.
    void existencia_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("soloComparar");
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("total");
        // The last element, the CUIT of the booked row, is optional. existencia() reads it with
        // value(6), which gives an empty text when the list has only six elements. An empty list
        // books nothing.
        QTest::addColumn<QStringList>("asentado");   // account, type, net, total, VAT, amount
        QTest::addColumn<ResultadoExistencia>("resultado");
        QTest::addColumn<int>("yaExiste");
        QTest::addColumn<int>("noEncontrados");
        QTest::addColumn<QString>("informe");
        const auto omitir = ResultadoExistencia::Omitir;
        const auto seguir = ResultadoExistencia::Continuar;
        const QString cli = QStringLiteral("112010002 CLIENTE DEMO UNO S.R.L.");
        const QString pro = QStringLiteral("211010002 PROVEEDOR DEMO S.A.");
        const QStringList venta{"112010002", "FC", "100", "121", "21", "121"};
        const QStringList compra{"211010002", "FCC", "100", "121", "21", "121"};

        QTest::newRow("sales, booked, same amounts") << 0 << false << "FC" << "112010002" << "121,00" << venta << omitir
                                                     << 1 << 0 << "";
        // The tolerance is 0.1 and belongs to the accepted side: 121.11 against 121 differs by
        // 0.11 and is reported, 121.10 in the next case is not. A difference only adds a report
        // line; the voucher still counts as existing and is not booked again.
        QTest::newRow("sales, total 0.11 over")
            << 0 << false << "FC" << "112010002" << "121,11" << venta << omitir << 1 << 0
            << "DIFIERE TOTAL excel:121,11 registro: 121," + cli + ", FC, 000100000123A, 15/03/2024\r\n";
        QTest::newRow("sales, total exactly 0.1 over") << 0 << false << "FC" << "112010002" << "121.10" << venta
                                                       << omitir << 1 << 0 << "";
        // The booked row has nulls in net, total and VAT. The voucher is still found by its key,
        // and a null is not reported as a difference from 121.
        QTest::newRow("sales, booked without VAT-book amounts")
            << 0 << false << "FP" << "112010001" << "121" << QStringList{"112010001", "FP", "NULL", "NULL", "NULL", "121"}
            << omitir << 1 << 0 << "";
        // The record names account 112010001 and the booked row 112010002, and the sale is still
        // found: the account is not part of a sale's key. A purchase in the same position goes on
        // as new, because two suppliers may use the same number.
        QTest::newRow("sales, booked on another customer account")
            << 0 << false << "FC" << "112010001" << "121" << venta << omitir << 1 << 0 << "";
        QTest::newRow("sales credit note, same amounts")
            << 0 << false << "NC" << "112010002" << "121" << QStringList{"112010002", "NC", "100", "121", "21", "121"}
            << omitir << 1 << 0
            << "DIFIERE TOTAL NC excel:121 registro: 100,112010002 CLIENTE DEMO UNO S.R.L., NC, 000100000123A, "
               "15/03/2024\r\n";
        QTest::newRow("sales credit note, different amounts")
            << 0 << false << "nc" << "112010002" << "150"
            << QStringList{"112010002", "NC", "100.5", "121.25", "21", "121"} << omitir << 1 << 0
            << "DIFIERE TOTAL excel:150 registro: 121,25," + cli + ", nc, 000100000123A, 15/03/2024\r\n"
                   "DIFIERE TOTAL NC excel:150 registro: 100,5," + cli + ", nc, 000100000123A, 15/03/2024\r\n";
        // The sign of the total is ignored in the comparison, so -121,05 against 121 differs by
        // 0.05 and lies within the tolerance. Purchases that agree get a CORRECTO line, while
        // sales that agree leave no line.
        QTest::newRow("purchase, booked, same total")
            << 1 << false << "FCC" << "211010002" << "-121,05" << compra << omitir << 1 << 0
            << "CORRECTO ," + pro + ",FCC,000100000123A,15/03/2024\r\n";
        QTest::newRow("purchase, booked lower")
            << 1 << false << "FCC" << "211010002" << "121,20" << compra << omitir << 1 << 0
            << "DIFIERE TOTAL excel:121,20 registro: 121," + pro + ", FCC, 000100000123A, 15/03/2024\r\n";
        QTest::newRow("purchase, booked on another supplier")
            << 1 << false << "FCC" << "211010001" << "121" << compra << seguir << 0 << 1 << "";
        QTest::newRow("not booked, compare only, kind 0")
            << 0 << true << "FC" << "112010002" << "121" << QStringList{} << seguir << 0 << 1
            << "No registrado ," + cli + ",FC,000100000123A,15/03/2024\r\n";
        QTest::newRow("not booked, compare only, kind 2")
            << 2 << true << "FCC" << "211010002" << "121" << QStringList{} << seguir << 0 << 1
            << "No registrado ," + pro + ",FCC,000100000123A,15/03/2024\r\n";
        QTest::newRow("not booked, compare only, kind 1: listed")
            << 1 << true << "FCC" << "211010002" << "121" << QStringList{} << seguir << 0 << 1
            << "No registrado ," + pro + ",FCC,000100000123A,15/03/2024\r\n";
        // On the sundry-suppliers and final-consumer accounts the CUIT is part of the key.
        const QString varios = QStringLiteral("211010001 PROVEEDOR DEMO S.A.");
        QTest::newRow("purchase on the sundry account, another CUIT")
            << 1 << false << "FCC" << "211010001" << "121"
            << QStringList{"211010001", "FCC", "100", "121", "21", "121", "20111111112"} << seguir << 0 << 1 << "";
        QTest::newRow("purchase on the sundry account, same CUIT")
            << 1 << false << "FCC" << "211010001" << "121"
            << QStringList{"211010001", "FCC", "100", "121", "21", "121", "30700000007"} << omitir << 1 << 0
            << "CORRECTO ," + varios + ",FCC,000100000123A,15/03/2024\r\n";
        // The record already has the supplier's own account, the booked row the sundry one. The
        // equal CUIT ties them together; without that second search the voucher would be booked
        // again under the new account.
        QTest::newRow("purchase booked on the sundry account before its supplier existed")
            << 1 << false << "FCC" << "211010002" << "121"
            << QStringList{"211010001", "FCC", "100", "121", "21", "121", "30700000007"} << omitir << 1 << 0
            << "CORRECTO ," + pro + ",FCC,000100000123A,15/03/2024\r\n";
        // A sales number is the company's own: another document is a difference, not a new sale.
        QTest::newRow("final-consumer sale, another CUIT")
            << 0 << false << "FC" << "112010001" << "121"
            << QStringList{"112010001", "FC", "100", "121", "21", "121", "20111111112"} << omitir << 1 << 0
            << "DIFIERE DOCUMENTO excel:30700000007 registro: 20111111112,112010001 CLIENTE DEMO UNO S.R.L., FC, "
               "000100000123A, 15/03/2024\r\n";
        QTest::newRow("final-consumer sale, same CUIT")
            << 0 << false << "FC" << "112010001" << "121"
            << QStringList{"112010001", "FC", "100", "121", "21", "121", "30700000007"} << omitir << 1 << 0 << "";
        // A zero total writes no customer or supplier line: the voucher's other lines tell.
        QTest::newRow("sales, zero total, booked") << 0 << false << "FC" << "112010002" << "0"
                                                   << QStringList{"411010001", "FC", "0", "0", "0", "100", "30700000007"}
                                                   << omitir << 1 << 0 << "";
        // The booked row is on the purchase account and not on the supplier's, so a search by
        // supplier account finds nothing. The voucher has to be recognised by its key and CUIT on
        // that other line.
        QTest::newRow("purchase, zero total, booked")
            << 1 << false << "FCC" << "211010002" << "0"
            << QStringList{"511010001", "FCC", "0", "0", "0", "100", "30700000007"} << omitir << 1 << 0 << "";
        QTest::newRow("not booked, create missing vouchers")
            << 0 << false << "FC" << "112010002" << "121" << QStringList{} << seguir << 0 << 1 << "";
    }
    // Builds the record by hand and calls the duplicate test directly, without the reader. That
    // makes it possible to vary account, type, total and CUIT independently of what a file line
    // would give.
    void existencia()
    {
        QFETCH(int, tipo);
        QFETCH(bool, soloComparar);
        QFETCH(QString, tc);
        QFETCH(QString, cuenta);
        QFETCH(QString, total);
        QFETCH(QStringList, asentado);
        QFETCH(ResultadoExistencia, resultado);
        QFETCH(int, yaExiste);
        QFETCH(int, noEncontrados);
        QFETCH(QString, informe);
        if (!asentado.isEmpty())
            Asentar(asentado[0], asentado[1], QStringLiteral("00000123"), asentado[2], asentado[3], asentado[4],
                    asentado[5], asentado.value(6));
        MotorImportacion& m = motor(tipo, soloComparar);
        CpteImportado& c = m.Cpte();
        c.Cuenta = cuenta;
        // The first digit tells a customer account from a supplier account. The customer name has
        // blanks around it on purpose, and the expected report lines show it trimmed.
        c.Razon = cuenta.startsWith(u'1') ? QStringLiteral(" CLIENTE DEMO UNO S.R.L. ") : QStringLiteral("PROVEEDOR DEMO S.A.");
        c.TC = tc;
        c.Suc = QStringLiteral("0001");
        c.Nro = QStringLiteral("00000123");
        c.Letra = QStringLiteral("A");
        c.Fecha = QDate(2024, 3, 15);
        // The total is kept twice: as an amount for the comparison and as the text of the file,
        // which the report quotes after "excel:". The two must come from the same value.
        c.Total = LibFunciones::TextoAMoneda(total);
        c.TotalTexto = total;
        c.NetoGravado = Moneda::fromInt(100);
        c.Iva21 = Moneda::fromInt(21);
        c.Cuit = tc == u"FP" ? QStringLiteral("1") : QStringLiteral("30700000007");
        QCOMPARE(m.ControlarExistencia(), resultado);
        // A voucher that goes on counts as not found once its outcome is known, not before; a
        // compare-only run lists it once its entry passes.
        const bool sigue = resultado == ResultadoExistencia::Continuar;
        // Until the outcome is known the counter has to be 0. In compare-only mode the listing
        // comes before the report is read, so that its line is in the text; otherwise it is called
        // afterwards, only to see the counter rise to 1.
        if (sigue) {
            QCOMPARE(m.Estado().NoEncontrados, 0);
            if (soloComparar)
                m.InformarNoRegistrado();
        }
        QCOMPARE(m.Estado().YaExiste, qint64(yaExiste));
        QCOMPARE(LeerTexto(this->informe()), informe);
        QCOMPARE(m.Estado().TextoEstado, yaExiste ? QStringLiteral("Comprobante existente, se omite") : QString());
        if (sigue && !soloComparar)
            m.InformarNoRegistrado();
        QCOMPARE(m.Estado().NoEncontrados, qint64(noEncontrados));
    }

    // The report's name part is cut to 50 characters.
    void nombreEnInformeCortado()
    {
        // The 50 characters include the account code: "112010002" and a blank take 10 of them,
        // which leaves 40 of the 60 letters. The key in the report is branch, number and letter
        // without separators, 000100000001B.
        MotorImportacion& m = motor(0, true);
        CpteImportado& c = m.Cpte();
        c.Cuenta = QStringLiteral("112010002");
        c.Razon = QString(60, u'R');
        c.TC = QStringLiteral("FC");
        c.Suc = QStringLiteral("0001");
        c.Nro = QStringLiteral("00000001");
        c.Letra = QStringLiteral("B");
        c.Fecha = QDate(2024, 2, 1);
        c.Total = Moneda::fromInt(1);
        QCOMPARE(m.ControlarExistencia(), ResultadoExistencia::Continuar);
        m.InformarNoRegistrado();
        QCOMPARE(LeerTexto(informe()), QStringLiteral("No registrado ,112010002 ") + QString(40, u'R')
                                           + QStringLiteral(",FC,000100000001B,01/02/2024\r\n"));
    }

    // A purchase file imported again and again, with and without account creation: the
    // first run books every voucher once, the later ones find them. A supplier code that
    // does not exist is created under that code and found by its CUIT afterwards; two
    // unknown suppliers with one voucher key both have their entry on the sundry account.
    void comprasRepetidas_data()
    {
        QTest::addColumn<QStringList>("lineas");
        QTest::addColumn<bool>("alta");
        QTest::addColumn<int>("vouchers");
        QTest::addColumn<int>("proveedoresNuevos");
        // The line closes with a tab, which adds the empty due date as the 19th field. Without it
        // the line would have 18 fields and be refused.
        const QString linea = QStringLiteral("%1\t%2\t%3\tCALLE\t\t05/03/2024\t%4\tA\t05/03/2024\t100,00\t0\t21,00\t0\t0\t0"
                                             "\tCABA\t121,00\tFCC\t");
        QTest::newRow("a new supplier code")
            << QStringList{linea.arg("211019999", "PROVEEDOR NUEVO", "30-70000000-8", "0001-00000010")} << true << 1 << 1;
    }
    void comprasRepetidas()
    {
        QFETCH(QStringList, lineas);
        QFETCH(bool, alta);
        QFETCH(int, vouchers);
        QFETCH(int, proveedoresNuevos);
        platform::ScopedScript guion;
        const QString ruta = dir_.filePath(QStringLiteral("compras.dat"));
        {
            // The inner block closes the file before the first run opens it, since the content is
            // flushed when `f` is destroyed.
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(lineas.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        }
        OpcionesImportacion o;
        o.tipo = TipoImportacion::ComprasPersonalizado;
        o.ruta = ruta;
        o.soloComparar = false;
        o.altaCuentaAuto = alta;
        o.ctaCompra = QStringLiteral("511010001");
        o.ctaIva = QStringLiteral("113010001");
        const qint64 cuentasAntes = Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS"));
        qint64 lineasAsiento = 0;
        // Each round uses a new engine with the same options, so only the database carries
        // anything over. The first round creates the supplier and books, and the other two have to
        // find both.
        for (int vez = 0; vez < 3; ++vez) {
            MotorImportacion m(o);
            const ResultadoImportacion r = m.ControlImportacion();
            QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
            QCOMPARE(r.Rechazados, 0);
            QCOMPARE(r.Altas, qint64(vez == 0 ? vouchers : 0));
            QCOMPARE(r.YaExiste, qint64(vez == 0 ? 0 : vouchers));
            // Taken once after the first round and compared in every round, so that a later run
            // which adds even one entry line is noticed.
            if (vez == 0)
                lineasAsiento = Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS"));
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), lineasAsiento);
            // One header per key and account (the table's key), one entry per voucher.
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM C_MV_CPTE")), 1);
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(DISTINCT CabCUIT) FROM MV_ASIENTOS WHERE Secuencia = 1")),
                     qint64(vouchers));
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")), cuentasAntes + proveedoresNuevos);
        }
        if (proveedoresNuevos)
            QCOMPARE(Valor(QStringLiteral("SELECT CODIGO FROM VT_PROVEEDORES WHERE NUMERO_DOCUMENTO = '30700000008'"))
                         .toString()
                         .trimmed(),
                     QStringLiteral("211019999"));
    }

    // Each voucher counts once, in the counter of what became of it, run after run: booked
    // (or listed, compare-only) as not found, then found; a voucher of no amount in neither,
    // its report line and control row saying why.
    void cadaComprobanteCuentaUnaVez_data()
    {
        QTest::addColumn<bool>("soloComparar");
        QTest::newRow("booking") << false;
        QTest::newRow("compare only") << true;
    }
    void cadaComprobanteCuentaUnaVez()
    {
        QFETCH(bool, soloComparar);
        platform::ScopedScript guion;
        const QString ruta = dir_.filePath(QStringLiteral("ventas.dat"));
        {
            const QString linea = QStringLiteral("112010002\tCLIENTE DEMO UNO S.R.L.\t30711111118\tCALLE\t\t05/03/2024\t%1"
                                                 "\tA\t05/03/2024\t%2\t0\t%3\t0\t0\t0\tCABA\t%4\tFC\t");
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write((linea.arg("0001-00000010", "100,00", "21,00", "121,00") + "\r\n"
                     + linea.arg("0001-00000011", "0", "0", "0,00") + "\r\n")
                        .toUtf8());
        }
        OpcionesImportacion o;
        o.tipo = TipoImportacion::VentasPersonalizado;
        o.ruta = ruta;
        o.soloComparar = soloComparar;
        o.ctaCompra = QStringLiteral("411010001");
        o.ctaIva = QStringLiteral("213010001");
        for (int vez = 0; vez < 2; ++vez) {
            MotorImportacion m(o);
            const ResultadoImportacion r = m.ControlImportacion();
            QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
            // When booking, the first round gives 1 not found and 1 booked and the second gives 1
            // already existing. In compare-only mode nothing is written, so both rounds give 1 not
            // found. The zero voucher adds to none of these, nor to the refused ones.
            const bool grabado = vez == 1 && !soloComparar;
            QCOMPARE(r.Altas, qint64(vez == 0 && !soloComparar ? 1 : 0));
            QCOMPARE(r.NoEncontrados, qint64(grabado ? 0 : 1));
            QCOMPARE(r.YaExiste, qint64(grabado ? 1 : 0));
            QCOMPARE(r.Rechazados, 0);
            const QString informe = LeerTexto(r.ArchivoInforme);
            QCOMPARE(informe.count(QLatin1String("importe cero, nada que asentar")), 1);
            QVERIFY2(informe.contains(QLatin1String("Linea 2: importe cero, nada que asentar,112010002 CLIENTE DEMO UNO "
                                                    "S.R.L.,FC,000100000011A,05/03/2024")),
                     qPrintable(informe));
            // The control rows of both rounds remain in the table, so the query has to name the
            // transmission of this run.
            QCOMPARE(Valor(QStringLiteral("SELECT MENSAJE FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = %1 AND NUMERO = "
                                          "'00000011'")
                               .arg(r.NroTransmision))
                         .toString(),
                     QStringLiteral("importe cero, nada que asentar"));
        }
    }

    // Whole runs of the fixtures, with missing accounts created; the same file imported
    // again books nothing twice. Compare-only writes no voucher and no account, account
    // creation ticked or not.
    void archivoCompleto_data()
    {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("soloComparar");
        QTest::addColumn<int>("controles");
        QTest::addColumn<int>("altas");
        QTest::addColumn<QStringList>("cuentasNuevas");   // CUIT of each account created
        QTest::addColumn<QStringList>("informe");         // lines the report must hold
        QTest::newRow("sales, text")
            << "personalizado_ventas.txt" << 0 << false << 8 << 6 << QStringList{"20304050609", "27405060707"}
            << QStringList{"Linea 7 con formato incorrecto (15 campos, se esperan 19), no se importo",
                           "Linea 8 con formato incorrecto (Total vacio), no se importo"};
        QTest::newRow("sales, CSV") << "personalizado_ventas.csv" << 0 << false << 4 << 4 << QStringList{"20304050609"}
                                    << QStringList{};
        QTest::newRow("sales, CSV, compare only")
            << "personalizado_ventas.csv" << 0 << true << 4 << 0 << QStringList{}
            << QStringList{"No registrado ,112010002 CLIENTE DEMO UNO S.R.L.,FC,000100000101A,15/03/2024",
                           "No registrado ,112010001 CONSUMIDOR FINAL,FC,000100000104B,19/03/2024"};
        QTest::newRow("purchases, text") << "personalizado_compras.txt" << 1 << false << 4 << 4
                                         << QStringList{"30708090103", "27405060707"} << QStringList{};
        QTest::newRow("purchases, text, compare only")
            << "personalizado_compras.txt" << 1 << true << 4 << 0 << QStringList{}
            // With creation ticked, compare-only names no account for the supplier booking would create.
            << QStringList{"No registrado , PROVEEDOR NUEVO S.R.L.,FCC,000100000010A,07/03/2024"};
        QTest::newRow("sales sample") << "samples/personalizado_ventas_demo.txt" << 0 << false << 5 << 5
                                      << QStringList{"20304050609"} << QStringList{};
        QTest::newRow("purchase sample") << "samples/personalizado_compras_demo.txt" << 1 << false << 3 << 3
                                         << QStringList{"30708090103"} << QStringList{};
        QTest::newRow("purchases, workbook") << "personalizado_compras.xls" << 1 << false << 4 << 4
                                             << QStringList{"30708090103", "27405060707"} << QStringList{};
    }
    void archivoCompleto()
    {
        QFETCH(QString, archivo);
        QFETCH(int, tipo);
        QFETCH(bool, soloComparar);
        QFETCH(int, controles);
        QFETCH(int, altas);
        QFETCH(QStringList, cuentasNuevas);
        QFETCH(QStringList, informe);
        platform::ScopedScript guion;
        QString ruta = archivo.startsWith(QLatin1String("samples/"))
                           ? qEnvironmentVariable("KT_SOURCE_DIR") + u'/' + archivo
                           : Fixture(archivo);
        // The workbook is not taken from the fixtures but generated into the temporary directory
        // by a Python script, so this case needs a working Python. The path is then switched to
        // the generated file.
        if (archivo.endsWith(QLatin1String(".xls"))) {
            const ResultadoHijo py = CorrerPython({Fixture(QStringLiteral("generar_personalizado.py")), dir_.path()});
            QVERIFY(py.termino);
            QVERIFY2(py.codigo == 0, py.errores.constData());
            ruta = dir_.filePath(archivo);
        }
        // The bytes are read before the run so that the end of the test can show that the import,
        // which works on its own copy of the data, did not touch the chosen file.
        const QByteArray original = [&] {
            QFile f(ruta);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        OpcionesImportacion o;
        o.tipo = *TipoImportacionDeNumero(tipo);
        o.ruta = ruta;
        o.soloComparar = soloComparar;
        o.altaCuentaAuto = true;
        o.ctaCompra = tipo == 0 ? QStringLiteral("411010001") : QStringLiteral("511010001");
        o.ctaIva = tipo == 0 ? QStringLiteral("213010001") : QStringLiteral("113010001");
        const qint64 cuentasAntes = Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS"));

        MotorImportacion m(o);
        const ResultadoImportacion r = m.ControlImportacion();
        QVERIFY2(r.fin == FinImportacion::Finalizada, qPrintable(r.mensaje));
        QVERIFY(guion->ofKind(QStringLiteral("message")).isEmpty());
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE TRANSMISION = %1").arg(r.NroTransmision)),
                 qint64(controles));
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")), cuentasAntes + cuentasNuevas.size());
        const QString vista = tipo == 0 ? QStringLiteral("VT_CLIENTES") : QStringLiteral("VT_PROVEEDORES");
        // Checked from both ends: the account has to exist under the CUIT, and at least one
        // control row has to name its code. An account that was created but not used by its
        // voucher would fail the second test.
        for (const QString& cuit : cuentasNuevas) {
            const QString codigo =
                Valor(QStringLiteral("SELECT CODIGO FROM %1 WHERE NUMERO_DOCUMENTO = '%2'").arg(vista, cuit)).toString();
            QVERIFY2(!codigo.isEmpty(), qPrintable(cuit));
            // the vouchers of that CUIT name its new account
            QVERIFY(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE CUENTA = '%1'").arg(codigo)) > 0);
        }
        // Only a refused line, read before any account was found, has a control row without one
        // once booked (compared only, an account booking would create has no code yet).
        if (!soloComparar)
            QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CTROL_CPTE WHERE LTRIM(RTRIM(CUENTA)) = '' "
                                           "AND MENSAJE NOT LIKE 'ERROR Linea %'")),
                     0);
        const QString textoInforme = LeerTexto(r.ArchivoInforme);
        for (const QString& l : informe)
            QVERIFY2(textoInforme.contains(l), qPrintable(textoInforme));
        QCOMPARE(r.Altas, qint64(altas));
        // A line left out for its format is counted as refused.
        QCOMPARE(r.Rechazados, qint64(informe.filter(QStringLiteral("formato incorrecto")).size()));
        // When comparing, every voucher counts as not found, which holds only as long as these
        // fixtures contain no refused line. When booking, the number equals that of the vouchers
        // booked.
        QCOMPARE(r.NoEncontrados, qint64(soloComparar ? controles : altas));
        if (soloComparar)
            QCOMPARE(Contar(QStringLiteral("SELECT (SELECT COUNT(*) FROM V_MV_CPTE) + (SELECT COUNT(*) FROM C_MV_CPTE)")), 0);
        const qint64 lineas = Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS"));
        QCOMPARE(lineas > 0, altas > 0);
        // The transmission records how many vouchers were booked and not how many lines were read.
        // For the sales text file that is 6 out of 8, and for a compare-only run 0.
        QCOMPARE(Valor(QStringLiteral("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE Transmision = %1")
                           .arg(r.NroTransmision))
                     .toLongLong(),
                 qint64(altas));

        // Imported again: every voucher is found, nothing is booked or created twice.
        MotorImportacion otra(o);
        // A second engine with the same options stands for a later import of the same file. After
        // a booking run it has to find all vouchers; after a compare-only run there is still
        // nothing to find, so all stay not found.
        const ResultadoImportacion r2 = otra.ControlImportacion();
        QCOMPARE(r2.fin, FinImportacion::Finalizada);
        QCOMPARE(r2.Altas, 0);
        QCOMPARE(r2.YaExiste, qint64(altas));
        QCOMPARE(r2.NoEncontrados, r.NoEncontrados - altas);
        // "no difference" only when every voucher of the file was read and found
        const bool sinDiferencia = r2.NoEncontrados == 0 && !textoInforme.contains(QLatin1String("Linea "));
        QCOMPARE(LeerTexto(r2.ArchivoInforme).contains(QLatin1String("NO HAY DIFERENCIA   ")), sinDiferencia);
        // The first report can hold the sentence only if nothing was missing, and in each of these
        // cases something was. It can therefore appear only in the second report, and not for the
        // sales text file, whose refused lines prevent it.
        QCOMPARE(textoInforme.contains(QLatin1String("NO HAY DIFERENCIA   ")), sinDiferencia && r.NoEncontrados == 0);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS")), lineas);
        QCOMPARE(Contar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")), cuentasAntes + cuentasNuevas.size());

        // the chosen file is left as it was
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
    }
};

// Supplies main() and runs the slots of the class. Because the class with Q_OBJECT is defined in a
// .cpp file, the moc output has to be included after it, or the meta-object code would be missing
// at link time.
QTEST_MAIN(TstPersonalizado)
#include "tst_personalizado.moc"

// The rules class beyond the voucher data: voucher checks, subdiaries and summary entries,
// entry numbers, exercises, account checks, fixed-asset codes and the subdiary journal,
// on the demo database.
#include "accounting/Lbc_Asiento.h"
#include "accounting/UtilContable.h"
#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/Recordset.h"
#include "data/Dll_Display.h"
#include "forms_support/InteraccionFormularios.h"
#include "forms_support/Lbf_CtrlDisplay.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"
#include "support/BaseDePrueba.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <functional>
#include <sqlite3.h>

using namespace platform;

namespace {

// Register text that ultimoNumero stores in a ledger line to show that it counts as a blank
// register, just as blanks do.
const QString kMarca = QString(QChar(0xFF)) + QStringLiteral("RS");

// One ledger line: voucher, entry key and the columns the checks read.
void Linea(const QString& tc, const QString& suc, const QString& nro, const QString& letra, const QString& reg, int mes,
           int numero, int periodo, const QString& fecha = QStringLiteral("2024-03-10 00:00:00"),
           const QString& cuenta = QStringLiteral("111010002"), const QString& dh = QStringLiteral("D"),
           int importe = 10, int esResumen = 0, const QString& cabcuenta = QString())
{
    // The values are pasted between quotes as they come, so no argument may hold an apostrophe.
    // Codes go in exactly as given, so callers write the leading blanks themselves ("  FC", "
    // VE"). CabImporte is fixed at 100, and a missing CabCuenta is stored as empty text, not as
    // NULL.
    Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, Sucursal, Numero, Letra, Tipo_Reg, MES_OPERATIVO, [NUMERO ASIENTO], "
                            "Periodo, Fecha, CUENTA, [DEBE-HABER], Importe, ESRESUMEN, CabCuenta, CabImporte, Detalle) "
                            "VALUES ('%1', '%2', '%3', '%4', '%5', %6, %7, %8, '%9', '%10', '%11', %12, %13, '%14', 100, 'det')")
                 .arg(tc, suc, nro, letra, reg)
                 .arg(mes)
                 .arg(numero)
                 .arg(periodo)
                 .arg(fecha, cuenta, dh)
                 .arg(importe)
                 .arg(esResumen)
                 .arg(cabcuenta));
}

// SQLite trace callback. With SQLITE_TRACE_STMT, p is the prepared statement about to run, and ctx
// is the list handed over at registration. SQLite asks for a return value of 0.
int AlTrazar(unsigned, void* ctx, void* p, void*)
{
    // The expanded text has the bound values filled in, so Recorridos can run it again behind
    // EXPLAIN QUERY PLAN without binding anything. It is null when SQLite cannot build it, and
    // such a statement is left out of the list.
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
        static_cast<QStringList*>(ctx)->append(QString::fromUtf8(sql));
        // SQLite allocated the text, so it has to go back through sqlite3_free. The list already
        // holds its own copy.
        sqlite3_free(sql);
    }
    return 0;
}

// The ledger statements a call runs whose plan walks a whole table.
QStringList Recorridos(const std::function<void()>& llamada, QStringList* planDistinct = nullptr)
{
    // For the SQLite driver the QVariant holds a sqlite3*, so data() points to that pointer and
    // one more dereference gives the connection itself. It must be the connection the rules class
    // uses, or the trace would record nothing of the call.
    const QVariant h = gDB().gCnn->baseQt().driver()->handle();
    sqlite3* m = *static_cast<sqlite3* const*>(h.data());
    QStringList todas;
    sqlite3_trace_v2(m, SQLITE_TRACE_STMT, AlTrazar, &todas);
    llamada();
    // Tracing stops before the plans are read. Otherwise each EXPLAIN below would be appended to
    // the very list being walked, and the callback would keep a pointer to a local that is about
    // to go.
    sqlite3_trace_v2(m, 0, nullptr, nullptr);
    // The word boundaries make each name match whole. The underscore counts as a word character,
    // so MA_BIENES alone does not match inside MA_BIENES_NOVEDADES, which has its own alternative.
    static const QRegularExpression tablas(QStringLiteral("\\b(MV_ASIENTOS|MV_ASIENTOSCCOSTO|MV_CONTROL_AS_RES|MA_BIENES|"
                                                          "MA_BIENES_NOVEDADES|MA_CUENTAS)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList r;
    for (const QString& s : std::as_const(todas)) {
        // Statements on other tables are dropped, as are those that begin with INSERT or DELETE in
        // capitals. A SELECT or UPDATE on a listed table goes on to have its plan read.
        if (!tablas.match(s).hasMatch() || s.startsWith(QLatin1String("EXPLAIN")) || s.startsWith(QLatin1String("INSERT"))
            || s.startsWith(QLatin1String("DELETE")))
            continue;
        QSqlQuery q(gDB().gCnn->baseQt());
        // A statement that cannot be explained is added to the result, so a caller that expects an
        // empty list fails instead of passing over it.
        if (!q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + s)) {
            r << QStringLiteral("no plan: ") + s;
            continue;
        }
        while (q.next()) {
            // EXPLAIN QUERY PLAN returns id, parent, an unused column and the detail text, so
            // index 3 is the readable step.
            const QString paso = q.value(3).toString();
            // Every step of a DISTINCT statement is kept here, searches included, so that the
            // caller can look for the name of the index used.
            if (planDistinct && s.contains(QLatin1String("DISTINCT")))
                *planDistinct << paso;
            // SQLite writes SCAN for a walk over a table or index and SEARCH for a keyed lookup.
            // Scans of names that begin with T, of parenthesised subqueries and of constant rows
            // are let through. The statement is added behind the arrow so that a failure shows
            // where the scan came from.
            if (paso.startsWith(QLatin1String("SCAN ")) && !paso.startsWith(QLatin1String("SCAN T"))
                && !paso.startsWith(QLatin1String("SCAN (")) && !paso.contains(u"CONSTANT"))
                r << paso + QStringLiteral(" <- ") + s;
        }
    }
    return r;
}

}  // namespace

// QtTest pairs each slot with the slot of the same name plus _data and runs it once per row. The
// expected numbers are counted from the demo data before a slot adds its own rows, and several
// slots insert the same keys for each data row. Rows left behind by an earlier run would therefore
// break them.
class TstReglas : public PruebaSobreBaseDemo {
    Q_OBJECT
private slots:
    // ---- voucher checks ----
    void determinaLetra_data()
    {
        QTest::addColumn<QString>("empresa");  // empty: key removed
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<QString>("letra");
        // Under CONDIVA 1 the customer's value decides: 3 gives B, while 1, 2 and a text that is
        // no number give A.
        QTest::newRow("1/1") << "1" << "1" << "A";
        QTest::newRow("1/2") << "1" << "2" << "A";
        QTest::newRow("1/3") << "1" << "3" << "B";
        QTest::newRow("1/no number") << "1" << "x" << "A";
        // Customer 1 gets A under CONDIVA 1 but C here, so the company's value is what changes the
        // letter.
        QTest::newRow("6") << "6" << "1" << "C";
        // Without the configuration row the result is the letter Z, not an empty text or an error.
        QTest::newRow("missing") << "" << "1" << "Z";
    }
    void determinaLetra()
    {
        QFETCH(QString, empresa);
        QFETCH(QString, cliente);
        QFETCH(QString, letra);
        if (empresa.isEmpty())
            Ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'CONDIVA'"));
        else
            GrabaDfg(QStringLiteral("CONDIVA"), empresa);
        // Built after the setting is written, so the result is right whether the class reads it on
        // construction or on the call.
        Lbc_Asiento a;
        QCOMPARE(a.DeterminaLetra(cliente), letra);
    }

    void validaComprobante()
    {
        // Answers are pushed before the call that will ask for them, and shown records what would
        // have been displayed. An empty shown list therefore proves that nothing was asked.
        ScopedScript script;
        Lbc_Asiento a;
        // Free voucher: True, untouched.
        QString numero = QStringLiteral("00000123"), mensaje = QStringLiteral("antes");
        QVERIFY(a.ValidaComprobante(QStringLiteral("FC"), QStringLiteral("0001"), numero, QStringLiteral("A"), mensaje));
        QCOMPARE(numero, QStringLiteral("00000123"));
        QCOMPARE(mensaje, QStringLiteral("antes"));

        // Found under another register (third search): reported with the entry and register.
        Linea(QStringLiteral("  FC"), QStringLiteral("0001"), QStringLiteral("00000123"), QStringLiteral("A"),
              QStringLiteral("  XX"), 3, 12, 2024);
        QString mes, nro, fecha, periodo;
        // The type comes as " FC " and the letter as "A ", while the ledger holds "  FC" and "A".
        // The lookup has to bring both to the stored form before comparing.
        QVERIFY(!a.ValidaComprobante(QStringLiteral(" FC "), QStringLiteral("0001"), numero, QStringLiteral("A "), mensaje,
                                     &mes, &nro, &fecha, nullptr, &periodo));
        QCOMPARE(mensaje, QStringLiteral("Comprobante registrado en el Asiento 3-12\r\n Para el subdiario:   XX"));
        QCOMPARE(mes, QStringLiteral("3"));
        QCOMPARE(nro, QStringLiteral("12"));
        QCOMPARE(periodo, QStringLiteral("2024"));
        // The stored date 2024-03-10 comes back as day, month and year text.
        QCOMPARE(fecha, QStringLiteral("10/03/2024"));
        QCOMPARE(numero, QStringLiteral("00000123"));
        // While the type's numbering may be changed, a duplicate is reported through the return
        // value and mensaje alone, with no question and no new number.
        QVERIFY(script->shown.isEmpty());

        // Numbering that may not change: the next number is offered.
        Ejecutar(QStringLiteral("UPDATE TA_COMPROBANTES SET ModificaNumeracion = 'falso' WHERE CODIGO = '  FC'"));
        script->push(vbYes);
        // 00000123 is booked, so 00000124 is offered. After the Yes it is found free, and the call
        // returns True with numero rewritten in place.
        QVERIFY(a.ValidaComprobante(QStringLiteral("FC"), QStringLiteral("0001"), numero, QStringLiteral("A"), mensaje));
        QCOMPARE(numero, QStringLiteral("00000124"));
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown.first().text, QStringLiteral("El Comprobante Duplicado, el nuevo numero es: 0001-00000124A"));
        QCOMPARE(script->shown.first().title, QStringLiteral("Atencion"));
        QCOMPARE(script->shown.first().style, vbYesNo + vbExclamation);

        // The Yes above left 00000124 in numero, so the duplicate has to be set up again.
        numero = QStringLiteral("00000123");
        script->push(vbNo);
        // On No the caller's number stays as it was, and the reason goes to mensaje.
        QVERIFY(!a.ValidaComprobante(QStringLiteral("FC"), QStringLiteral("0001"), numero, QStringLiteral("A"), mensaje));
        QCOMPARE(numero, QStringLiteral("00000123"));
        QCOMPARE(mensaje, QStringLiteral("Comprobante duplicado"));

        // Yes on a number that is taken too, then No: not free, so False. The offer keeps the
        // width the ledger stores, so a booked 00000124 is not offered as free.
        Linea(QStringLiteral("  FC"), QStringLiteral("0001"), QStringLiteral("00000124"), QStringLiteral("A"),
              QStringLiteral("  VE"), 3, 13, 2024);
        // The first answer accepts 00000124, which the line above has just booked. The search then
        // goes on to a second question, and that one gets the No.
        script->push(vbYes);
        script->push(vbNo);
        QVERIFY(!a.ValidaComprobante(QStringLiteral("FC"), QStringLiteral("0001"), numero, QStringLiteral("A"), mensaje));
        QCOMPARE(mensaje, QStringLiteral("Comprobante duplicado"));
        numero = QStringLiteral("00000123");
        // Drops the earlier messages, so that the count below covers this call alone.
        script->clear();
        script->push(vbYes);
        script->push(vbYes);
        // 123 is booked, so 124 is offered; 124 is booked too, so 125 is offered and found free.
        // That makes two questions, and numero ends at 00000125.
        QVERIFY(a.ValidaComprobante(QStringLiteral("FC"), QStringLiteral("0001"), numero, QStringLiteral("A"), mensaje));
        QCOMPARE(numero, QStringLiteral("00000125"));
        QCOMPARE(script->shown.size(), 2);
        // A number given without zeros is offered without them.
        numero = QStringLiteral("123");
        Linea(QStringLiteral("  FC"), QStringLiteral("0001"), QStringLiteral("123"), QStringLiteral("A"), QStringLiteral("  VE"),
              3, 15, 2024);
        script->clear();
        script->push(vbNo);
        QVERIFY(!a.ValidaComprobante(QStringLiteral("FC"), QStringLiteral("0001"), numero, QStringLiteral("A"), mensaje));
        // The text shows 00000124 in eight digits, although both the argument and the stored line
        // hold 123 unpadded.
        QCOMPARE(script->shown.first().text, QStringLiteral("El Comprobante Duplicado, el nuevo numero es: 0001-00000124A"));

        // The last number the ledger stores is taken: nothing past it is offered.
        for (const QString& ultimo : {QStringLiteral("99999999")}) {
            // 99999999 fills the eight digits, and one more would be 100000000, with nine.
            numero = ultimo;
            Linea(QStringLiteral("  FC"), QStringLiteral("0001"), ultimo, QStringLiteral("A"), QStringLiteral("  VE"), 3, 16, 2024);
            script->clear();
            mensaje.clear();
            QVERIFY(!a.ValidaComprobante(QStringLiteral("FC"), QStringLiteral("0001"), numero, QStringLiteral("A"), mensaje));
            QCOMPARE(numero, ultimo);
            QCOMPARE(mensaje, QStringLiteral("Comprobante duplicado"));
            QCOMPARE(script->shown.size(), 1);
            // There is nothing to choose, so the message has an OK button alone and no answer is
            // pushed for it.
            QCOMPARE(script->shown.first().style, vbOKOnly + vbExclamation);
            // The nine-digit number must not even appear in the text.
            QVERIFY2(!script->shown.first().text.contains(QLatin1String("100000000")), qPrintable(script->shown.first().text));
        }
    }

    void comprobanteEntrada_data()
    {
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("numeracion");  // A_ULTIMO_NRO, A_NRO_DESDE, A_NRO_HASTA of type PX
        QTest::addColumn<bool>("esperado");
        // The type is given in lower case and without the leading blanks of the stored codes, so
        // the case of the argument must not matter.
        QTest::newRow("fcc lower case") << "fcc" << "" << true;
        QTest::newRow("NCFP") << "NCFP" << "" << false;
        // PX has the single letter A with its three numbering fields at zero, and that makes it an
        // entry voucher.
        QTest::newRow("one letter, no numbering") << "PX" << "0,0,0" << true;
        // Only A_NRO_DESDE is 1, which shows that one nonzero field of the three is enough to turn
        // the result to False.
        QTest::newRow("one letter, numbered") << "PX" << "0,1,0" << false;
        // PY has nothing under A but B_ULTIMO_NRO is 5, so the check must look at each letter in
        // Letras and not stop at the first.
        QTest::newRow("two letters, one numbered") << "PY" << "" << false;
        QTest::newRow("two letters, none numbered") << "PZ" << "" << true;
        // A type without a row in TA_COMPROBANTES is refused rather than treated as a type without
        // numbering.
        QTest::newRow("unknown type") << "QQ" << "" << false;
    }
    void comprobanteEntrada()
    {
        QFETCH(QString, tc);
        QFETCH(QString, numeracion);
        QFETCH(bool, esperado);
        // Rows about other types leave the column empty. Zeros stand in for it, because the INSERT
        // pastes the values as bare numbers and would not parse with gaps.
        const QStringList n = numeracion.isEmpty() ? QStringList{"0", "0", "0"} : numeracion.split(',');
        Ejecutar(QStringLiteral("INSERT INTO TA_COMPROBANTES (CODIGO, Letras, A_ULTIMO_NRO, A_NRO_DESDE, A_NRO_HASTA, "
                                "B_ULTIMO_NRO, B_NRO_DESDE, B_NRO_HASTA) VALUES ('  PX', 'A', %1, %2, %3, 0, 0, 0), "
                                "('  PY', 'AB', 0, 0, 0, 5, 0, 0), ('  PZ', 'AB', 0, 0, 0, 0, 0, 0)")
                     .arg(n.value(0), n.value(1), n.value(2)));
        Lbc_Asiento a;
        QCOMPARE(a.ComprobanteEntrada(tc), esperado);
    }

    void existeEnMVAsientos()
    {
        // Two lines share one voucher and entry number. The 2024 one carries CabCuenta 211010001
        // and the 2023 one carries none, so the supplier and period filters can be told apart by
        // their row counts.
        Linea(QStringLiteral("  FC"), QStringLiteral("0001"), QStringLiteral("00000050"), QStringLiteral("A"),
              QStringLiteral("  VE"), 3, 7, 2024, QStringLiteral("2024-03-10 00:00:00"), QStringLiteral("111010002"),
              QStringLiteral("D"), 10, 0, QStringLiteral("211010001"));
        Linea(QStringLiteral("  FC"), QStringLiteral("0001"), QStringLiteral("00000050"), QStringLiteral("A"),
              QStringLiteral("  VE"), 3, 7, 2023);
        Lbc_Asiento a;
        Recordset rs;
        // nullopt means that no supplier filter applies, so both lines are found. The recordset is
        // handed back open for the caller to read.
        QVERIFY(a.ExisteEnMVAsientos(QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000050"),
                                     QStringLiteral("A "), std::nullopt, &rs));
        QVERIFY(rs.isOpen());
        QCOMPARE(rs.RecordCount(), 2);
        // The supplier is trimmed before it is compared, and it narrows the two lines to the 2024
        // one.
        QVERIFY(a.ExisteEnMVAsientos(QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000050"),
                                     QStringLiteral("A"), QVariant(QStringLiteral(" 211010001 ")), &rs));
        QCOMPARE(rs.RecordCount(), 1);
        QVERIFY(!a.ExisteEnMVAsientos(QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000051"),
                                      QStringLiteral("A")));

        // Within one entry: with the supplier only its period; without it, any period.
        QVERIFY(a.ExisteEnMVAsientos2(QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000050"),
                                      QStringLiteral("A"), QVariant(), QStringLiteral(" 7"), QStringLiteral("3"),
                                      QStringLiteral("2024"), QVariant(QStringLiteral("211010001")), &rs));
        QCOMPARE(rs.RecordCount(), 1);
        // The supplier's line belongs to 2024, so asking for 2023 finds nothing although an entry
        // 3-7 exists in that year.
        QVERIFY(!a.ExisteEnMVAsientos2(QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000050"),
                                       QStringLiteral("A"), QVariant(), QStringLiteral("7"), QStringLiteral("3"),
                                       QStringLiteral("2023"), QVariant(QStringLiteral("211010001"))));
        // Without supplier and period the search spans both years again and returns two lines.
        QVERIFY(a.ExisteEnMVAsientos2(QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000050"),
                                      QStringLiteral("A"), QVariant(), QStringLiteral("7"), QStringLiteral("3"),
                                      QString(), std::nullopt, &rs));
        QCOMPARE(rs.RecordCount(), 2);

        // An entry number that is no number goes to the error treatment, never into the SQL.
        ScopedScript script;
        // The error treatment asks how to go on. Abort makes the method leave with False.
        script->push(vbAbort);
        QVERIFY(!a.ExisteEnMVAsientos2(QStringLiteral("FC"), QStringLiteral("0001"), QStringLiteral("00000050"),
                                       QStringLiteral("A"), QVariant(), QStringLiteral("7 OR 1=1"), QStringLiteral("3"),
                                       QString()));
        QCOMPARE(script->ofKind(QStringLiteral("message")).size(), 1);
        // The title names the method that failed, which is how the error can be traced to its
        // source.
        QVERIFY(script->shown.first().title.contains(QStringLiteral("ExisteEnMVAsientos2")));
    }

    // ---- subdiaries and summary entries ----
    void subdiarios()
    {
        // The type is stored as 'RX' without blanks and the subdiary as ' AB' with one, unlike the
        // two-blank form of the ledger. The checks below must find it all the same.
        Ejecutar(QStringLiteral("INSERT INTO MA_SUBDIARIOSCOMPROBANTES (TC, SUBDIARIO) VALUES ('RX', ' AB')"));
        Lbc_Asiento a;
        // Blanks around either code and the case of the type are ignored.
        QVERIFY(a.ValidaSubdiarioTC(QStringLiteral(" VE "), QStringLiteral("fc")));
        QVERIFY(a.ValidaSubdiarioTC(QStringLiteral("AB"), QStringLiteral(" rx")));
        // FCC is not assigned to VE, so the pair is refused.
        QVERIFY(!a.ValidaSubdiarioTC(QStringLiteral("VE"), QStringLiteral("FCC")));
        // Here any subdiary will do: FC and RX are each assigned to one, while CJA is assigned to
        // none and is refused.
        QVERIFY(a.ValidaTCRegistraciones(QStringLiteral("FC ")));
        QVERIFY(a.ValidaTCRegistraciones(QStringLiteral("RX")));
        QVERIFY(!a.ValidaTCRegistraciones(QStringLiteral("CJA")));
    }

    void fechaSubdiario_data()
    {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<int>("anulado");
        QTest::addColumn<bool>("esperado");
        // The control row covers 1 to 31 March 2024 and closes it to new dates. Both end days
        // belong to the closed range, and 1 April is the first accepted day.
        QTest::newRow("first day") << "01/03/2024" << 0 << false;
        QTest::newRow("last day") << "31/03/2024" << 0 << false;
        QTest::newRow("day after") << "01/04/2024" << 0 << true;
        // A summary entry marked as reversed no longer closes its range, so a date in the middle
        // of March is accepted.
        QTest::newRow("reversed") << "15/03/2024" << 1 << true;
    }
    void fechaSubdiario()
    {
        QFETCH(QString, fecha);
        QFETCH(int, anulado);
        QFETCH(bool, esperado);
        Lbc_Asiento a;
        // No control row: True without reading the date.
        QVERIFY(a.ValidaFechaSubdiario(QStringLiteral("no es fecha"), QStringLiteral("VE")));
        // There is no column list, so the values follow the table's own order and a new column
        // would break the statement. The last value is the reversed flag.
        Ejecutar(QStringLiteral("INSERT INTO MV_CONTROL_AS_RES VALUES (' VE', 2024, 12, '2024-03-01 00:00:00', "
                                "'2024-03-31 00:00:00', %1)")
                     .arg(anulado));
        // The argument "  VE " and the stored ' VE' differ in their blanks and must still match.
        QCOMPARE(a.ValidaFechaSubdiario(fecha, QStringLiteral("  VE ")), esperado);
    }

    void resumenAnulado()
    {
        // Both entries cover March 2024. Number 12 is marked as reversed and number 13 is not.
        Ejecutar(QStringLiteral("INSERT INTO MV_CONTROL_AS_RES VALUES (' VE', 2024, 12, '2024-03-01 00:00:00', "
                                "'2024-03-31 00:00:00', 1), (' VE', 2024, 13, '2024-03-01 00:00:00', '2024-03-31 00:00:00', 0)"));
        ScopedScript script;
        Lbc_Asiento a;
        // "03-0000012" is read as month 3 and entry 12. When the entry is already reversed, the
        // method shows the message itself, so the caller need not.
        QVERIFY(a.AsientoResumenAnulado(QStringLiteral("VE"), QStringLiteral("03-0000012")));
        QCOMPARE(script->shown.size(), 1);
        QCOMPARE(script->shown.first().text, QStringLiteral("Este Asiento Resumen ya fue Contrasentado!!!"));
        QCOMPARE(script->shown.first().style, vbOKOnly + vbCritical);
        // Number 12 exists, but its dates lie in March, so month 04 does not match it.
        QVERIFY(!a.AsientoResumenAnulado(QStringLiteral("VE"), QStringLiteral("04-0000012")));
        QVERIFY(!a.AsientoResumenAnulado(QStringLiteral("VE"), QStringLiteral("03-0000013")));
        // The count is still 1, which shows that the two False results were silent.
        QCOMPARE(script->shown.size(), 1);
    }

    // ---- entry numbers ----
    void formatos()
    {
        // The month comes from the date in two digits and the number is padded to seven: 12 in
        // March gives 03-0000012.
        QCOMPARE(Lbc_Asiento::FormatDisplayNroAsiento(12, QDate(2024, 3, 15)), QStringLiteral("03-0000012"));
        // Seven is a minimum width, so an eight-digit number is kept whole.
        QCOMPARE(Lbc_Asiento::FormatDisplayNroAsiento(12345678, QDate(2024, 12, 1)), QStringLiteral("12-12345678"));
        QCOMPARE(Lbc_Asiento::FormatNroAsiento(QStringLiteral("03-0000012")), QStringLiteral("12"));
        // Text after the dash that is no number gives "0" and raises nothing.
        QCOMPARE(Lbc_Asiento::FormatNroAsiento(QStringLiteral("03-xx")), QStringLiteral("0"));
        // The dash is optional on input: "03-12" and "0312" both give month 03 and number 12.
        QCOMPARE(Lbc_Asiento::FMTNroAsiento(QStringLiteral("03-12")), QStringLiteral("03-0000012"));
        QCOMPARE(Lbc_Asiento::FMTNroAsiento(QStringLiteral("0312")), QStringLiteral("03-0000012"));
        // The first two digits are taken as the month wherever the dash stands. "3-12" is
        // therefore read as 312, split into 31 and 2. Months must be passed in two digits.
        QCOMPARE(Lbc_Asiento::FMTNroAsiento(QStringLiteral("3-12")), QStringLiteral("31-0000002"));
        // Two digits leave no number after the month, so the text comes back as it was. Empty text
        // does too.
        QCOMPARE(Lbc_Asiento::FMTNroAsiento(QStringLiteral("12")), QStringLiteral("12"));
        QCOMPARE(Lbc_Asiento::FMTNroAsiento(QString()), QString());
        // Separator and padding zeros are dropped from both parts: 03 and 0000012 become 3 and 12,
        // joined as 312. With 3 as second argument the result is a 32-bit integer; without it,
        // text.
        QCOMPARE(Lbc_Asiento::EliminaCarNroAsiento(QStringLiteral("03-0000012"), 3), QVariant(qint32(312)));
        QCOMPARE(Lbc_Asiento::EliminaCarNroAsiento(QStringLiteral("03/0000012"), std::nullopt, QStringLiteral("/")),
                 QVariant(QStringLiteral("312")));
        // There is no separator to split on, so nothing is removed and the leading zero stays.
        QCOMPARE(Lbc_Asiento::EliminaCarNroAsiento(QStringLiteral("0312")), QVariant(QStringLiteral("0312")));
        // Empty text cannot be turned into the requested number and raises an error, as does a
        // display number that is no number.
        QVERIFY_THROWS_EXCEPTION(KtError, Lbc_Asiento::EliminaCarNroAsiento(QString(), 3));
        QVERIFY_THROWS_EXCEPTION(KtError, Lbc_Asiento::FormatDisplayNroAsiento(QStringLiteral("x"), QDate(2024, 1, 1)));
    }

    void ultimoNumero()
    {
        Lbc_Asiento a;
        // With no line yet for the month and register, numbering starts at 1.
        QCOMPARE(a.UltimoNumeroAsiento(3, QVariant(QStringLiteral("VE"))), 1);
        Linea("  FC", "0001", "1", "A", "  VE", 3, 41, 2024);
        Linea("  FC", "0001", "2", "A", "  VE", 3, 99, 2023);
        // The highest number of the current period is 41, so 42 follows. The 99 belongs to 2023
        // and counts only when that period is passed, where it gives 100.
        QCOMPARE(a.UltimoNumeroAsiento(3, QVariant(QStringLiteral("  VE "))), 42);
        QCOMPARE(a.UltimoNumeroAsiento(3, QVariant(QStringLiteral("VE")), QVariant(2023)), 100);
        // Blank register: blanks, empty text and the marker all count; missing is the same.
        Linea("  FC", "0001", "3", "A", "    ", 4, 5, 2024);
        Linea("  FC", "0001", "4", "A", kMarca, 4, 8, 2024);
        // Entry 5 was stored with blanks and entry 8 with the marker. Getting 9 proves that both
        // are read as the same blank register.
        QCOMPARE(a.UltimoNumeroAsiento(4, QVariant(QStringLiteral("   "))), 9);
        QCOMPARE(a.UltimoNumeroAsiento(4), 9);
        // A number held only by a cost-centre entry is skipped.
        Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOSCCOSTO (MES_OPERATIVO, TIPO_REG, PERIODO, [NUMERO ASIENTO]) "
                                "VALUES (3, '  VE', 2024, 42), (3, '  VE', 2024, 43)"));
        // The ledger's highest is 41, which suggests 42. The cost-centre table holds 42 and 43, so
        // the search moves on to 44.
        QCOMPARE(a.UltimoNumeroAsiento(3, QVariant(QStringLiteral("VE"))), 44);
        // The current period set by the period-state check.
        Linea("  FC", "0001", "5", "A", "  VE", 3, 6, 5);
        QString mensaje;
        // The check is called for its side effect: it sets the object's period to 5. The next call
        // passes no period and must now count the line numbered 6 in period 5, giving 7.
        a.ValidaEstadoPeriodoActual(mensaje, nullptr, nullptr, nullptr, QStringLiteral("5"));
        QCOMPARE(a.Periodo(), qint16(5));
        QCOMPARE(a.UltimoNumeroAsiento(3, QVariant(QStringLiteral("VE"))), 7);
    }

    // Failing steps: retry runs again, ignore goes on, abort leaves with the result held.
    void pasosQueFallan_data()
    {
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<int>("numero");
        // A retry reads the real maximum of 41 and gives 42. Ignoring goes on as if no line
        // existed and gives 1. Aborting returns the 0 the result held at that point.
        QTest::newRow("retry") << int(vbRetry) << 42;
        QTest::newRow("ignore") << int(vbIgnore) << 1;
        QTest::newRow("abort") << int(vbAbort) << 0;
    }
    void pasosQueFallan()
    {
        QFETCH(int, respuesta);
        QFETCH(int, numero);
        Linea("  FC", "0001", "1", "A", "  VE", 3, 41, 2024);
        Lbc_Asiento a;
        // Asks for the period while the normal connection is still in place, so that the single
        // failure set below falls on the read of the maximum and not on the period's.
        a.Periodo();
        ConexionDoble& doble = PonerConexionDoble(gDB());
        ScopedScript script;
        script->push(respuesta);
        doble.lanzarProximas = 1;  // the ledger's maximum fails once
        QCOMPARE(a.UltimoNumeroAsiento(3, QVariant(QStringLiteral("VE"))), numero);
        const auto mensajes = script->ofKind(QStringLiteral("message"));
        // One failure gives exactly one message, whatever the answer.
        QCOMPARE(mensajes.size(), 1);
        QVERIFY2(mensajes.first().title.contains(QStringLiteral("UltimoNumeroAsiento")),
                 qPrintable(mensajes.first().title));
    }

    // On SQL Server the reads that give a number hold their range inside a transaction
    // and carry no hint outside one.
    void bloqueoEnSqlServer_data()
    {
        QTest::addColumn<bool>("enTransaccion");
        QTest::newRow("inside a transaction") << true;
        QTest::newRow("outside") << false;
    }
    void bloqueoEnSqlServer()
    {
        QFETCH(bool, enTransaccion);
        Linea("  FC", "0001", "1", "A", "  VE", 3, 41, 2024);
        // Gives both fixed-asset readers something to count from, so their results below are 42
        // and 4.
        Ejecutar(QStringLiteral("INSERT INTO MA_BIENES (CODIGO) VALUES (41)"));
        Ejecutar(QStringLiteral("INSERT INTO MA_BIENES_NOVEDADES (CODIGO, ID) VALUES (41, 3)"));
        ConexionDoble& d = PonerConexionDoble(gDB());
        // The double takes the SQL Server branch of the code but runs on the demo database file,
        // so both the results and the statement texts can be checked.
        d.abrirComoSqlServer(base_->archivo());
        Lbc_Asiento a;
        // Set by hand so that no query for the period is sent. The loop below requires each
        // recorded statement to read one of the numbering tables.
        a.setPeriodo(2024);
        if (enTransaccion)
            gDB().gCnn->BeginTrans();
        // Cleared after BeginTrans, so that the list holds only what the three calls send.
        d.enviadas.clear();
        QCOMPARE(a.UltimoNumeroAsiento(3, QVariant(QStringLiteral("VE"))), 42);
        QCOMPARE(a.UltimoIDBienDeUso(), QStringLiteral("42"));
        QCOMPARE(a.UltimoIDNovedadBienDeUso(QStringLiteral("41")), QStringLiteral("4"));
        if (enTransaccion)
            gDB().gCnn->CommitTrans();
        QVERIFY(!d.enviadas.isEmpty());
        // Counts the numbering tables named after FROM, so that a statement with subqueries can be
        // checked for one hint per table read.
        static const QRegularExpression tabla(QStringLiteral("FROM (MV_ASIENTOS(CCOSTO)?|MA_BIENES(_novedades)?)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        for (const QString& s : std::as_const(d.enviadas)) {
            const int tablas = int(s.count(tabla));
            QVERIFY2(tablas > 0, qPrintable(s));
            // In SQL Server UPDLOCK keeps a second session from taking the same lock, and HOLDLOCK
            // keeps the range until the transaction ends. Two sessions then cannot read the same
            // maximum. Outside a transaction the locks would end with the statement, so no hint is
            // expected.
            QVERIFY2(s.count(QStringLiteral("UPDLOCK, HOLDLOCK")) == (enTransaccion ? tablas : 0), qPrintable(s));
            // NOLOCK would read uncommitted rows, and a number could then be based on an entry
            // that is later rolled back.
            QVERIFY2(!s.contains(QStringLiteral("NOLOCK")), qPrintable(s));
        }
    }

    // ---- periods and exercises ----
    void estadoPeriodo_data()
    {
        QTest::addColumn<QString>("ejercicios");  // "periodo|cerrado|cancelacion" ...
        QTest::addColumn<QString>("periodo");
        QTest::addColumn<bool>("esperado");
        QTest::addColumn<QString>("mensaje");
        const QString abiertos = QStringLiteral("1|1|0 2|0|0 3|0|0");
        QTest::newRow("none") << "" << "3" << false
                              << "No se han creado Ejercicios!!!\rPara crear un Ejercicio debe hacerlo desde la "
                                 "configuración del sistema";
        // A period that is not in the table is accepted and the message stays at its initial "m".
        QTest::newRow("absent period") << abiertos << "9" << true << "m";
        // Period 2 is the lowest one here, so there is no previous exercise to demand a close
        // from.
        QTest::newRow("first, open") << "2|0|0 3|0|0" << "2" << true << "m";
        // Exercise 2 has Cerrado at 0, so work in 3 is refused. Exercise 1 being closed does not
        // help, because only the one just before counts.
        QTest::newRow("previous not closed") << abiertos << "3" << false
                                             << "El Periodo anterior (2) no tiene realizado el cierre";
        QTest::newRow("previous closed") << abiertos << "2" << true << "m";
        // Closing and cancellation each block the period and have their own text; the row "both"
        // expects a combined one. The blank at the end of this message is part of the comparison.
        QTest::newRow("closed") << "1|1|0" << "1" << false << "El Periodo tiene realizado el Cierre de libros contables ";
        QTest::newRow("cancelled") << "1|0|1" << "1" << false
                                   << "El Periodo tiene realizada la Cancelacion de saldos de cuentas de resultados";
        QTest::newRow("both") << "1|1|1" << "1" << false
                              << "El Periodo tiene realizado el Cierre y la Cancelacion de saldos de cuentas de resultados";
    }
    void estadoPeriodo()
    {
        QFETCH(QString, ejercicios);
        QFETCH(QString, periodo);
        QFETCH(bool, esperado);
        QFETCH(QString, mensaje);
        Ejecutar(QStringLiteral("DELETE FROM MV_EJERCICIOS"));
        // Skipping empty parts makes the empty column mean no exercises at all, instead of one row
        // with empty values.
        for (const QString& e : ejercicios.split(' ', Qt::SkipEmptyParts)) {
            const QStringList c = e.split('|');
            Ejecutar(QStringLiteral("INSERT INTO MV_EJERCICIOS (Periodo, Cerrado, Cancelacion) VALUES (%1, %2, %3)")
                         .arg(c.value(0), c.value(1), c.value(2)));
        }
        Lbc_Asiento a;
        // A known starting text shows whether the method wrote a message or left the caller's
        // alone.
        QString m = QStringLiteral("m");
        QVariant noCreado;
        QCOMPARE(a.ValidaEstadoPeriodoActual(m, nullptr, nullptr, &noCreado, periodo), esperado);
        QCOMPARE(m, mensaje);
        // noCreado tells the case of no exercises apart from the other refusals, which also return
        // False.
        QCOMPARE(noCreado.toBool(), ejercicios.isEmpty());
    }

    void ejercicios()
    {
        Ejecutar(QStringLiteral("DELETE FROM MV_EJERCICIOS"));
        ScopedScript script;
        Lbc_Asiento a;
        a.setPeriodo(3);
        // With no exercises the result is 30 December 1899, the zero value of a Visual Basic date,
        // and not an invalid QDate.
        QCOMPARE(a.FechaHastaUltimoPeriodo(), QDate(1899, 12, 30));
        QString desde = QStringLiteral("x"), hasta = QStringLiteral("y");
        // The two texts start filled so that the test can see them being emptied, not merely left
        // alone.
        a.EjercicioRango(desde, hasta);
        QVERIFY(desde.isEmpty() && hasta.isEmpty());
        QCOMPARE(script->shown.size(), 1);
        QVERIFY(script->shown.first().text.startsWith(QStringLiteral("No se han creado Ejercicios!!!\r")));
        // With no exercises there is nothing to overlap, so the answer is True even for texts that
        // are no dates.
        QVERIFY(a.ValidaRangoFechaEjercicio(QStringLiteral("no"), QStringLiteral("fecha")));

        // Exercises 2, 3 and 4 are the calendar years 2022, 2023 and 2024. Only 4 is closed, and 3
        // is the object's current period.
        Ejecutar(QStringLiteral("INSERT INTO MV_EJERCICIOS (Periodo, [FECHA DESDE], [FECHA HASTA], Cerrado, Cierre) VALUES "
                                "(2, '2022-01-01 00:00:00', '2022-12-31 00:00:00', 0, 0), "
                                "(3, '2023-01-01 00:00:00', '2023-12-31 00:00:00', 0, 0), "
                                "(4, '2024-01-01 00:00:00', '2024-12-31 00:00:00', 1, 0)"));
        a.EjercicioRango(desde, hasta);
        QCOMPARE(desde, QStringLiteral("01/01/2023"));
        QCOMPARE(hasta, QStringLiteral("31/12/2023"));
        // The latest end date of the table is taken, which belongs to exercise 4 and not to the
        // current period.
        QCOMPARE(a.FechaHastaUltimoPeriodo(), QDate(2024, 12, 31));
        // The dates fall inside exercise 4 and are refused. Passing 4 as the exercise being
        // edited, as the next line does, leaves its own row out of the comparison.
        QVERIFY(!a.ValidaRangoFechaEjercicio(QStringLiteral("01/02/2024"), QStringLiteral("01/03/2024")));
        QVERIFY(a.ValidaRangoFechaEjercicio(QStringLiteral("01/02/2024"), QStringLiteral("01/03/2024"), QVariant(4)));
        QVERIFY(a.ValidaRangoFechaEjercicio(QStringLiteral("01/02/2025"), QStringLiteral("01/03/2025")));
        // Ranges that overlap an exercise without either end inside one.
        QVERIFY(!a.ValidaRangoFechaEjercicio(QStringLiteral("01/06/2021"), QStringLiteral("01/06/2025")));
        QVERIFY(!a.ValidaRangoFechaEjercicio(QStringLiteral("01/06/2024"), QStringLiteral("01/06/2025")));
        // The range only touches 1 January 2022, the first day of exercise 2, and that single
        // shared day is already an overlap. Ending one day earlier is accepted.
        QVERIFY(!a.ValidaRangoFechaEjercicio(QStringLiteral("01/06/2021"), QStringLiteral("01/01/2022")));
        QVERIFY(a.ValidaRangoFechaEjercicio(QStringLiteral("01/06/2021"), QStringLiteral("31/12/2021")));
        QVERIFY(a.ValidaRangoFechaEjercicio(QStringLiteral("01/01/2024"), QStringLiteral("31/12/2024"), QVariant(4)));
        // Exercise 4 is left out, but 31 December 2023 is still the last day of exercise 3.
        QVERIFY(!a.ValidaRangoFechaEjercicio(QStringLiteral("31/12/2023"), QStringLiteral("31/12/2024"), QVariant(4)));
        // Exercise 3 whole inside the range: only exercise 3 itself may be there.
        QVERIFY(!a.ValidaRangoFechaEjercicio(QStringLiteral("15/12/2022"), QStringLiteral("15/01/2024"), QVariant(3)));

        QString que = QStringLiteral("2");
        // Nothing comes before exercise 2, and that counts as closed.
        QVERIFY(a.EjercicioAnteriorCerrado(&que));
        // With -1 the method picks the period itself and writes it back: que comes back as 3, the
        // value given to setPeriodo.
        que = QStringLiteral("-1");
        QVERIFY(!a.EjercicioAnteriorCerrado(&que));  // exercise 2 is open
        QCOMPARE(que, QStringLiteral("3"));
        QVERIFY(!a.EjercicioAnteriorCerrado());
        que = QStringLiteral("5");
        // The exercise before 5 is 4, the closed one. Exercise 5 need not exist.
        QVERIFY(a.EjercicioAnteriorCerrado(&que));

        // Lines outside a range, both ends counted.
        Linea("  FC", "0001", "1", "A", "  VE", 3, 1, 3, QStringLiteral("2023-01-01 00:00:00"));
        // The line is dated 1 January 2023. As the end days count as outside, it is reported when
        // the range starts that same day, but not when the range starts the day before.
        QVERIFY(a.ExistenMovFueraPeriodo(QStringLiteral("3"), QStringLiteral("01/01/2023"), QStringLiteral("31/12/2023")));
        QVERIFY(!a.ExistenMovFueraPeriodo(QStringLiteral("3"), QStringLiteral("31/12/2022"), QStringLiteral("31/12/2023")));
        // The same dates with period 4 find nothing, since the line belongs to period 3.
        QVERIFY(!a.ExistenMovFueraPeriodo(QStringLiteral("4"), QStringLiteral("01/01/2023"), QStringLiteral("31/12/2023")));

        // The first adjustment entry of the current period.
        QString fecha, periodo;
        // Starts at 5 to show that the method resets it to 0 when there is no adjustment entry.
        QVariant nro = 5;
        a.UltimoAjuste(fecha, periodo, nro);
        QVERIFY(fecha.isEmpty() && periodo.isEmpty());
        QCOMPARE(nro.toInt(), 0);
        Ejecutar(QStringLiteral("UPDATE MV_ASIENTOS SET EsAjuste = 1, Ajuste_Hasta = '2023-06-30 00:00:00'"));
        // fecha is the entry's own date, periodo the Ajuste_Hasta date and nro the entry number.
        a.UltimoAjuste(fecha, periodo, nro);
        QCOMPARE(fecha, QStringLiteral("01/01/2023"));
        QCOMPARE(periodo, QStringLiteral("30/06/2023"));
        QCOMPARE(nro.toInt(), 1);
    }

    void fechaValidada_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("empty") << "  " << "Debe ingresar una fecha";
        // 31 February has the right form but is no calendar day, so it gets the message for a
        // wrong date and not the one for the operative range.
        QTest::newRow("no date") << "31/02/2024" << "La fecha ingresada no es correcta!!";
        // Both ends of the operative range are accepted, and the day after the last one is
        // refused.
        QTest::newRow("last operative day") << "31/12/2024" << "";
        QTest::newRow("first operative day") << "01/01/2024" << "";
        QTest::newRow("day after") << "01/01/2025" << "La fecha ingresada No es una Fecha Operativa posible!";
    }
    void fechaValidada()
    {
        QFETCH(QString, campo);
        QFETCH(QString, mensaje);
        Lbc_Asiento a;
        QString m;
        bool error = false;
        // The returned QVariant is invalid for accepted dates too, so callers must read the
        // outcome from the message and the error flag.
        QVERIFY(!a.FechaValidada(campo, m, error).isValid());
        QCOMPARE(m, mensaje);
        QCOMPARE(error, !mensaje.isEmpty());
    }

    // ---- subdiary journal ----
    void diarioSubdiarios_data()
    {
        QTest::addColumn<QVariantList>("respuestas");  // pushed before the run
        QTest::addColumn<int>("fallaTrasSentencias");  // 0: no failure
        QTest::addColumn<QStringList>("asientos");     // "mes-numero:filas" expected, in order
        // An entry takes as many rows as its longer side. 3-1 has three debits and one credit and
        // gives 3 rows, 3-2 has one and two and gives 2, and 3-4 has neither and is absent.
        QTest::newRow("whole run") << QVariantList() << 0
                                   << QStringList{"1-1:1", "3-1:3", "3-2:2", "3-3:2"};
        // The booleans answer the cancel checks and the number answers the question that follows.
        // The first entry passes, the second is cancelled and confirmed, and what was finished
        // before stays written.
        QTest::newRow("cancel, yes at the second entry")
            << QVariantList{false, true, int(vbYes)} << 0 << QStringList{"1-1:1"};
        // Cancelling and then answering No resumes the run, and no entry is lost or doubled.
        QTest::newRow("cancel, no") << QVariantList{true, int(vbNo)} << 0
                                    << QStringList{"1-1:1", "3-1:3", "3-2:2", "3-3:2"};
        // Three statements succeed and the next one throws. After Abort the user's earlier journal
        // must still be there, so its deletion has been undone.
        QTest::newRow("abort on a failing read") << QVariantList{int(vbAbort)} << 3 << QStringList{"viejo"};
    }
    void diarioSubdiarios()
    {
        QFETCH(QVariantList, respuestas);
        QFETCH(int, fallaTrasSentencias);
        QFETCH(QStringList, asientos);
        gUsuarioLogeado = QStringLiteral("ANA");
        // The run replaces ANA's earlier row, while the row of LUIS must survive it.
        Ejecutar(QStringLiteral("INSERT INTO AUX_SUBDIARIOS (Usuario, Concepto) VALUES ('ANA', 'viejo'), ('LUIS', 'ajeno')"));
        const auto linea = [](int mes, int nro, int periodo, const char* fecha, const char* cuenta, const char* dh, int imp) {
            Linea("  FC", "0001", "00000001", "A", "  VE", mes, nro, periodo, QLatin1String(fecha), QLatin1String(cuenta),
                  QLatin1String(dh), imp);
        };
        // 3 debit / 1 credit, with an account without description.
        linea(3, 1, 2024, "2024-03-05 00:00:00", "111010003", "D", 1);
        linea(3, 1, 2024, "2024-03-05 00:00:00", "111010002", "D", 2);
        linea(3, 1, 2024, "2024-03-05 00:00:00", "000SIN", "D", 3);
        linea(3, 1, 2024, "2024-03-05 00:00:00", "21204", "H", 6);
        // 1 debit / 2 credit: credit-driven.
        linea(3, 2, 2024, "2024-03-06 00:00:00", "21204", "D", 5);
        linea(3, 2, 2024, "2024-03-06 00:00:00", "21205", "H", 2);
        linea(3, 2, 2024, "2024-03-06 00:00:00", "111010002", "H", 3);
        // 2 / 2.
        linea(3, 3, 2024, "2024-03-07 00:00:00", "21205", "D", 1);
        linea(3, 3, 2024, "2024-03-07 00:00:00", "111010002", "D", 1);
        linea(3, 3, 2024, "2024-03-07 00:00:00", "21204", "H", 1);
        linea(3, 3, 2024, "2024-03-07 00:00:00", "111010003", "H", 1);
        // No debit or credit line.
        linea(3, 4, 2024, "2024-03-08 00:00:00", "21204", "X", 1);
        // The next period's first month comes first; another register and a date outside stay out.
        linea(1, 1, 2025, "2025-01-05 00:00:00", "21204", "D", 9);
        Linea("  FC", "0001", "9", "A", "  CO", 3, 9, 2024, "2024-03-05 00:00:00");
        linea(6, 1, 2025, "2025-06-05 00:00:00", "21204", "D", 9);

        ScopedScript script;
        for (const QVariant& r : respuestas)
            script->push(r);
        if (fallaTrasSentencias) {
            ConexionDoble& doble = PonerConexionDoble(gDB());
            doble.correctasAntes = fallaTrasSentencias;
            doble.lanzarProximas = 1;
        }
        Lbc_Asiento a;
        // The blank start date sets no lower limit that would shut out the March 2024 lines. The
        // end date keeps January 2025 in and June 2025 out.
        a.GeneraAuxiliarSubdiarios(QStringLiteral(" "), QStringLiteral("31/01/2025"), QStringLiteral(" VE "));
        // However the run ended, the notice window must be closed, the busy state lifted and no
        // transaction left open.
        QVERIFY(!gDisplay.Abierto());
        QVERIFY(!LibFunciones::EstaOcupado());
        QVERIFY(!gDB().gCnn->nivelTransaccion());

        QCOMPARE(Valor(QStringLiteral("SELECT Concepto FROM AUX_SUBDIARIOS WHERE Usuario = 'LUIS'")).toString(),
                 QStringLiteral("ajeno"));
        Recordset rs;
        // Ordering the groups by their lowest ID shows the entries in the order they were written,
        // which is what the expected list states.
        gDB().AbrirRecordset(QStringLiteral("SELECT Mes_Operativo, [numero asiento], COUNT(*) AS N, MIN(Concepto) AS C "
                                            "FROM AUX_SUBDIARIOS WHERE Usuario = 'ANA' GROUP BY Mes_Operativo, "
                                            "[numero asiento] ORDER BY MIN(ID)"),
                             rs);
        QStringList hallados;
        for (; !rs.Eof(); rs.MoveNext())
            hallados << (rs.value("C").toString() == QLatin1String("viejo")
                             ? QStringLiteral("viejo")
                             : QStringLiteral("%1-%2:%3").arg(rs.value(0).toInt()).arg(rs.value(1).toInt()).arg(rs.value("N").toInt()));
        QCOMPARE(hallados, asientos);
        if (QByteArray(QTest::currentDataTag()) == "cancel, no") {
            bool reabierto = false;
            // After the No a progress notice that starts with this text must be among those shown.
            for (const ShownItem& s : script->ofKind(QStringLiteral("progress")))
                reabierto = reabierto || s.text.startsWith(QStringLiteral("Generando el Reporte \n0001-0000001"));
            QVERIFY(reabierto);
        }
        // The pairing of accounts is checked for the complete run alone.
        if (QByteArray(QTest::currentDataTag()) != "whole run")
            return;
        // Pairs in account order; the credit-driven entry's date; the undescribed account.
        gDB().AbrirRecordset(QStringLiteral("SELECT cuenta_D, descripcion_D, importe_D, cuenta_H, importe_H, fecha, "
                                            "[numero asiento] FROM AUX_SUBDIARIOS WHERE Usuario = 'ANA' AND Mes_Operativo = 3 "
                                            "ORDER BY ID"),
                             rs);
        QStringList filas;
        for (; !rs.Eof(); rs.MoveNext())
            filas << QStringLiteral("%1|%2|%3|%4|%5|%6")
                         .arg(rs.value(0).toString(), rs.value(1).toString())
                         .arg(rs.value(2).toInt())
                         .arg(rs.value(3).toString())
                         .arg(rs.value(4).isNull() ? QStringLiteral("-") : rs.value(4).toString())
                         .arg(contable::FechaDeValor(rs.value(5)).toString(QStringLiteral("dd/MM")));
        // Debits and credits are each sorted by account and then set side by side. In entry 1 the
        // credit 21204 stands beside 000SIN, and the two remaining debits have a Null credit
        // amount, shown as "-". In entry 2 the second credit has no debit beside it, so its debit
        // fields read empty and 0. An account without description leaves that text empty and does
        // not drop the row.
        QCOMPARE(filas, (QStringList{
                            "000SIN||3|21204|6|05/03",
                            "111010002|VALORES A DEPOSITAR ECHEQ|2||-|05/03",
                            "111010003|BANCO HOTEL DOLARES|1||-|05/03",
                            "21204|RETENCIONES DE IVA SUFRIDAS|5|111010002|3|06/03",
                            "||0|21205|2|06/03",
                            "111010002|VALORES A DEPOSITAR ECHEQ|1|111010003|1|07/03",
                            "21205|RETENCIONES DE IIBB SUFRIDAS|1|21204|1|07/03",
                        }));
    }

    // A Null amount is written as Null; a failing insert answered retry or ignore leaves
    // neither repeated nor other missing rows, and the earlier journal is replaced.
    void diarioNulosYRespuestas_data()
    {
        QTest::addColumn<int>("respuesta");  // 0: no failure; else the answer to a failing second insert
        QTest::addColumn<QStringList>("cuentas");
        QTest::newRow("null amounts") << 0 << QStringList{"21204|111010002", "21205|", "21300|"};
        QTest::newRow("retry") << int(vbRetry) << QStringList{"21204|111010002", "21205|", "21300|"};
        // Ignoring loses just the row whose insert failed, 21205, and the rows after it are still
        // written.
        QTest::newRow("ignore") << int(vbIgnore) << QStringList{"21204|111010002", "21300|"};
        // The minus sign chooses a lost connection in place of a thrown error; the answer pushed
        // is still Retry.
        QTest::newRow("lost link, retry") << -int(vbRetry) << QStringList{"21204|111010002", "21205|", "21300|"};
    }
    void diarioNulosYRespuestas()
    {
        QFETCH(int, respuesta);
        QFETCH(QStringList, cuentas);
        gUsuarioLogeado = QStringLiteral("ANA");
        // Three debits and one credit give three journal rows, so the second insert has a row
        // before and a row after it.
        Linea("  FC", "0001", "1", "A", "  VE", 3, 1, 2024, "2024-03-05 00:00:00", "21204", "D");
        Linea("  FC", "0001", "1", "A", "  VE", 3, 1, 2024, "2024-03-05 00:00:00", "21205", "D");
        Linea("  FC", "0001", "1", "A", "  VE", 3, 1, 2024, "2024-03-05 00:00:00", "21300", "D");
        Linea("  FC", "0001", "1", "A", "  VE", 3, 1, 2024, "2024-03-05 00:00:00", "111010002", "H");
        Ejecutar(QStringLiteral("UPDATE MV_ASIENTOS SET CabImporte = NULL, Importe = NULL WHERE CUENTA = '21204'"));
        ConexionDoble& doble = PonerConexionDoble(gDB());
        ScopedScript script;
        Lbc_Asiento a;
        // The first run goes through without failure and records its statements, which is how the
        // position of the second insert is found.
        a.GeneraAuxiliarSubdiarios(QStringLiteral("01/01/2024"), QStringLiteral("31/12/2024"), QStringLiteral("VE"));
        if (respuesta) {
            // Again, with the second insert of the same run failing once.
            int insertos = 0, fallo = -1;
            // The insert counter moves only on statements that contain the insert, because &&
            // skips the increment otherwise. fallo is the index of the second one.
            for (int i = 0; i < doble.enviadas.size() && fallo < 0; ++i)
                if (doble.enviadas.at(i).contains(QLatin1String("INSERT INTO AUX_SUBDIARIOS")) && ++insertos == 2)
                    fallo = i;
            QVERIFY(fallo > 0);
            script->push(std::abs(respuesta));
            // An index counted from 0 equals the number of statements before it: with fallo at 5,
            // five succeed and the sixth fails. This holds because the second run repeats the
            // first one's statements.
            doble.correctasAntes = fallo;
            (respuesta < 0 ? doble.fallarProximas : doble.lanzarProximas) = 1;
            // After a lost link the deletion has been sent three times in all: once by the first
            // run, once by this one and once by its restart.
            a.GeneraAuxiliarSubdiarios(QStringLiteral("01/01/2024"), QStringLiteral("31/12/2024"), QStringLiteral("VE"));
            // The pushed answer was used up, so the failure really did reach the question.
            QCOMPARE(script->pending(), 0);
            // A lost link took the transaction along: it is begun anew from the deletion.
            if (respuesta < 0)
                QCOMPARE(doble.enviadas.filter(QStringLiteral("DELETE FROM AUX_SUBDIARIOS")).size(), 3);
        }
        QVERIFY(!gDB().gCnn->nivelTransaccion());
        // Two runs over the same entry must not add up: three rows, not six, and two after Ignore.
        QCOMPARE(Valor(QStringLiteral("SELECT COUNT(*) FROM AUX_SUBDIARIOS WHERE Usuario = 'ANA'")).toInt(),
                 int(cuentas.size()));
        QSqlQuery q(gDB().gCnn->baseQt());
        // Read through a plain query so that Null and the stored type can be seen directly. typeof
        // is SQLite's own function.
        QVERIFY(q.exec(QStringLiteral("SELECT cuenta_D, IFNULL(cuenta_H, ''), Cabimporte IS NULL, importe_D IS NULL, "
                                      "typeof(importe_H) FROM AUX_SUBDIARIOS WHERE Usuario = 'ANA' ORDER BY ID")));
        QStringList halladas;
        while (q.next()) {
            halladas << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
            const bool nulo = q.value(0).toString() == QLatin1String("21204");
            // Only the 21204 line had its amounts set to Null. The other rows show that Null is
            // not spread to them.
            QCOMPARE(q.value(2).toBool(), nulo);
            QCOMPARE(q.value(3).toBool(), nulo);
            // A row without a credit side must not hold an empty text in its amount. Null or a
            // number is accepted.
            QVERIFY(q.value(4).toString() != QLatin1String("text"));
        }
        QCOMPARE(halladas, cuentas);
    }

    // The real notice window offscreen: Cancel pressed on it and Yes in the real question
    // keep the entries finished before; the window is closed afterwards.
    void diarioConVentanaReal()
    {
        gUsuarioLogeado = QStringLiteral("ANA");
        for (int n = 1; n <= 3; ++n) {
            Linea("  FC", "0001", "1", "A", "  VE", 3, n, 2024, "2024-03-05 00:00:00", "21204", "D");
            Linea("  FC", "0001", "1", "A", "  VE", 3, n, 2024, "2024-03-05 00:00:00", "21205", "H");
        }
        // Kept so that the scripted or default interaction in force before can be put back for the
        // slots that follow.
        const auto antes = currentUserInteraction();
        InstalarInteraccionFormularios();
        QString titulo;
        bool pregunta = false;
        // Once the window shows (its progress lines let timers run), press its Cancel;
        // then answer the real question with Yes.
        QTimer respuesta;
        // The handler captures locals by reference, so the timer must be stopped before they go.
        // It also fires inside the message box's own event loop, and that is what lets it answer a
        // modal question.
        QObject::connect(&respuesta, &QTimer::timeout, [&] {
            // The question is looked for first, since the notice window may still be visible
            // behind it.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                pregunta = box->text() == QStringLiteral("¿Realmente desea abortar el proceso?");
                // The button is found by its role, so the test does not depend on the caption's
                // language.
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::YesRole)
                        b->click();
            } else if (Lbf_CtrlDisplay* v = gDisplay.Ventana(); v && v->isVisible() && titulo.isEmpty()) {
                // The title also serves as a flag: once it is filled, Cancel is not pressed again.
                titulo = v->windowTitle();
                QTest::mouseClick(v->CmdDisplayCancelar, Qt::LeftButton);
            }
        });
        // An interval of 0 fires each time the event loop gets to run.
        respuesta.start(0);
        Lbc_Asiento a;
        a.GeneraAuxiliarSubdiarios(QString(), QStringLiteral("31/12/2024"), QStringLiteral("VE"), QVariant(true));
        respuesta.stop();
        // Restored before the checks, because a failing QVERIFY or QCOMPARE returns at once and
        // would leave the real dialogs installed.
        setUserInteraction(antes);
        QCOMPARE(titulo, QStringLiteral("Archivo Legal de Información"));
        QVERIFY(pregunta);
        QVERIFY(!gDisplay.Abierto());
        QVERIFY(!LibFunciones::EstaOcupado());
        const int filas = Valor(QStringLiteral("SELECT COUNT(*) FROM AUX_SUBDIARIOS WHERE Usuario = 'ANA'")).toInt();
        // How many entries were finished depends on when the timer got its turn, so only the upper
        // limit is fixed: fewer than the three rows of a full run.
        QVERIFY2(filas < 3, qPrintable(QString::number(filas)));
    }

    // The lookups that run per voucher, per entry or per line are served by indexes.
    void indices()
    {
        // One entry with a debit and a credit, so that the voucher is found and the journal
        // reaches the statements it runs per entry. On an empty ledger those would never be
        // traced.
        Linea("  FC", "0001", "00000001", "A", "  VE", 3, 1, 2024);
        Linea("  FC", "0001", "00000001", "A", "  VE", 3, 1, 2024, "2024-03-10 00:00:00", "21204", "H");
        gUsuarioLogeado = QStringLiteral("ANA");
        ScopedScript script;
        Lbc_Asiento a;
        QStringList diario;
        const QStringList r = Recorridos([&] {
            QString numero = QStringLiteral("00000001"), mensaje, mes, nro, fecha = QStringLiteral("10/03/2024");
            a.ValidaComprobante(QStringLiteral("FC"), QStringLiteral("0001"), numero, QStringLiteral("A"), mensaje, &mes,
                                &nro, &fecha);
            a.ExisteEnMVAsientos(QStringLiteral("FC"), QStringLiteral("0001"), numero, QStringLiteral("A"),
                                 QVariant(QStringLiteral("1")));
            a.ExisteEnMVAsientos2(QStringLiteral("FC"), QStringLiteral("0001"), numero, QStringLiteral("A"), QVariant(),
                                  QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2024"), QVariant(QStringLiteral("1")));
            a.UltimoNumeroAsiento(3, QVariant(QStringLiteral("VE")));
            a.AsientoResumenAnulado(QStringLiteral("VE"), QStringLiteral("03-0000001"));
            a.ValidaFechaSubdiario(QStringLiteral("01/03/2024"), QStringLiteral("VE"));
            a.CuentaImputable(QStringLiteral("21204"));
            a.UltimoIDBienDeUso();
            a.UltimoIDNovedadBienDeUso(QStringLiteral("1"));
            a.GeneraAuxiliarSubdiarios(QStringLiteral("01/01/2024"), QStringLiteral("31/12/2024"), QStringLiteral("VE"));
        }, &diario);
        // Any scan found is printed with its statement, so the failure tells which lookup has no
        // usable index.
        QVERIFY2(r.isEmpty(), qPrintable(r.join(QLatin1Char('\n'))));
        // The journal's entry list seeks the register's dates, not every line of the range.
        QVERIFY2(diario.join(QLatin1Char(' ')).contains(QLatin1String("IX_MV_ASIENTOS_REG_FECHA")),
                 qPrintable(diario.join(QLatin1Char('\n'))));
    }

    // ---- accounts, fixed assets, calendar ----
    void cuentas_data()
    {
        QTest::addColumn<QString>("fila");  // titulo, dada de baja, bloqueo (NULL allowed)
        QTest::addColumn<QString>("buscado");
        QTest::addColumn<bool>("imputable");
        QTest::addColumn<bool>("existe");
        // Blanks around the code are trimmed, and a Null title flag counts as no title.
        QTest::newRow("usable, title null") << "NULL, 0, 0" << " 999 " << true << true;
        // The code has a NUL between its digits. CuentaImputable still finds account 999, while
        // ExisteCuentas does not, so the two do not treat the text alike.
        QTest::newRow("with a NUL character") << "NULL, 0, 0" << QStringLiteral("99") + QChar(0) + "9" << true << false;
        QTest::newRow("retired") << "0, 1, 0" << "999" << false << false;
        QTest::newRow("blocked") << "0, 0, 1" << "999" << false << false;
        // A title account exists but cannot be posted to, which is the difference between the two
        // methods.
        QTest::newRow("title") << "1, 0, 0" << "999" << false << true;
        // A Null retired flag makes the account unusable for posting, yet ExisteCuentas still
        // finds it.
        QTest::newRow("retired flag null") << "0, NULL, 0" << "999" << false << true;
        QTest::newRow("missing") << "0, 0, 0" << "998" << false << false;
    }
    void cuentas()
    {
        QFETCH(QString, fila);
        QFETCH(QString, buscado);
        QFETCH(bool, imputable);
        QFETCH(bool, existe);
        // The three flags are pasted as SQL text, which is how a data row can put NULL in them.
        // Bienes is fixed at 1 for the check below.
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, Dada_De_Baja, BLOQUEO, Bienes, AJUSTE) "
                                "VALUES ('999', 'CUENTA', %1, 1, NULL)")
                     .arg(fila));
        Lbc_Asiento a;
        QCOMPARE(a.CuentaImputable(buscado), imputable);
        QVariant tipo = QStringLiteral("antes"), nombre = QStringLiteral("antes"), bienes = QStringLiteral("antes");
        QCOMPARE(a.ExisteCuentas(buscado, &tipo, &nombre, &bienes), existe);
        // When the account is not found, the caller's name variable keeps its old value.
        QCOMPARE(nombre, QVariant(existe ? QStringLiteral("CUENTA") : QStringLiteral("antes")));
        QCOMPARE(bienes.toInt(), existe ? 1 : 0);
    }

    void datosAdicionalesYBienes()
    {
        Lbc_Asiento a;
        Ejecutar(QStringLiteral("INSERT INTO MA_CUENTASADIC (CODIGO) VALUES ('999')"));
        Recordset rs;
        QVERIFY(a.ExisteDatosAdicionales(QStringLiteral(" 999"), rs));
        // The method answers through its return value and leaves the recordset closed even when
        // the row exists, so callers cannot read from it.
        QVERIFY(!rs.isOpen());
        QVERIFY(!a.ExisteDatosAdicionales(QStringLiteral("998"), rs));

        QCOMPARE(a.UltimoIDBienDeUso(), QStringLiteral("1"));
        Ejecutar(QStringLiteral("INSERT INTO MA_BIENES (CODIGO) VALUES (7), (41)"));
        // The next code is the highest plus one, 41 + 1, and not the number of assets.
        QCOMPARE(a.UltimoIDBienDeUso(), QStringLiteral("42"));
        QCOMPARE(a.UltimoIDNovedadBienDeUso(QStringLiteral("41")), QStringLiteral("1"));
        Ejecutar(QStringLiteral("INSERT INTO MA_BIENES_NOVEDADES (CODIGO, ID) VALUES (41, 1), (41, 3), (7, 9)"));
        // Numbers run separately for each asset. Asset 41 has 1 and 3, so 4 follows; the gap at 2
        // is not filled, and the 9 of asset 7 does not count. The blanks around the code are
        // ignored.
        QCOMPARE(a.UltimoIDNovedadBienDeUso(QStringLiteral(" 41 ")), QStringLiteral("4"));

        // A code that is no number goes to the error treatment under the class's name.
        ScopedScript script;
        script->push(vbAbort);
        QCOMPARE(a.UltimoIDNovedadBienDeUso(QStringLiteral("41 OR 1=1")), QString());
        QCOMPARE(script->shown.size(), 1);
        // The title spells the name with "Id" where the method has "ID", and contains() is
        // case-sensitive, so the two spellings must stay as they are.
        QVERIFY(script->shown.first().title.contains(QStringLiteral("UltimoIdNovedadBienDeUso")));
    }

    void calculoDV_data()
    {
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<int>("dv");
        QTest::newRow("1101") << "1101" << 19;
        QTest::newRow("123456") << "123456" << 10;
        // The dots take part in the sum: the same digits without them give 19 in the first row.
        QTest::newRow("1.1.01") << "1.1.01" << 23;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("100 becomes 10") << "921" << 10;
    }
    void calculoDV()
    {
        QFETCH(QString, cuenta);
        QFETCH(int, dv);
        QCOMPARE(int(Lbc_Asiento::CalculoDV(cuenta)), dv);
    }

    void ultimoDiaMes_data()
    {
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("anio");
        QTest::addColumn<int>("dia");  // 0: raises
        QTest::newRow("2/2024") << "2" << "2024" << 29;
        QTest::newRow("02/2023") << "02" << "2023" << 28;
        QTest::newRow("4/2024") << "4" << "2024" << 30;
        // A two-digit year is accepted.
        QTest::newRow("12/24") << "12" << "24" << 31;
        // A month past December raises an error and is not carried into the next year.
        QTest::newRow("13") << "13" << "2024" << 0;
        QTest::newRow("0") << "0" << "2024" << 0;
        QTest::newRow("year no number") << "2" << "abc" << 0;
    }
    void ultimoDiaMes()
    {
        QFETCH(QString, mes);
        QFETCH(QString, anio);
        QFETCH(int, dia);
        if (dia == 0) {
            try {
                Lbc_Asiento::UltimoDiaMes(mes, anio);
                // QFAIL leaves the function, so a call that raises nothing is reported here and
                // never reaches the return below.
                QFAIL("no error");
            } catch (const KtError& e) {
                // Callers can tell the error by its number, so the kind of exception alone is not
                // enough.
                QCOMPARE(e.number, 13);
            }
            return;
        }
        QCOMPARE(int(Lbc_Asiento::UltimoDiaMes(mes, anio)), dia);
    }
};

// With widgets in use this creates a QApplication, which the slot with the real window needs. The
// moc file below is included because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(TstReglas)
#include "tst_reglas.moc"

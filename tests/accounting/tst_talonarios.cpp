// Voucher series: the series of a number, the advance of its last number, and the voucher
// data of the rules class, on the demo database.
#include "accounting/Lbc_Asiento.h"
#include "accounting/ModTalonarios.h"
#include "data/DB_Dll.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"

#include <QtTest>

using namespace platform;

namespace {

// A series row: "COLUMN=value" pairs, values written as SQL.
void serie(const char* tabla, const QString& codigo, int talonario, const QStringList& campos)
{
    QStringList cols{QStringLiteral("CODIGO"), QStringLiteral("TALONARIO")};
    QStringList vals{QStringLiteral("'%1'").arg(codigo), QString::number(talonario)};
    // Each pair is cut at its first equals sign, so "A_SUC_DEFAULT=1" gives the column
    // A_SUC_DEFAULT and the value 1, and a later sign stays in the value. Text values must bring
    // their own quotes; only the code is quoted here.
    for (const QString& c : campos) {
        cols << c.section(u'=', 0, 0);
        vals << c.section(u'=', 1);
    }
    Ejecutar(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(QLatin1String(tabla), cols.join(u','), vals.join(u',')));
}

const QString kCierre = QStringLiteral("Verifique los datos desde la TABLA DE COMPROBANTES y vuelta a Intentarlo");

}  // namespace

// The functions under test share the global gTalonario, the current series: some calls read it,
// others leave the series they found in it. Its value before a call is therefore part of the
// input, and its value afterwards part of the result.
class TstTalonarios : public PruebaSobreBaseDemo {
    Q_OBJECT
    void prepararBase() override
    {
        // Type TT: three series of branch 1 for letter A (the third overlaps the second),
        // the first one also numbering letter X and expiring at the end of June 2024.
        const QStringList comun{"SISTEMA='Contable'", "EXTERNO='NO'", "ModificaNumeracion='NO'", "UNEGOCIO='   1'"};
        serie("V_TA_CPTE", "  TT", 1,
              comun + QStringList{"A_SUC_DEFAULT=1", "A_NRO_DESDE=1", "A_NRO_HASTA=100", "A_ULTIMO_NRO=15",
                                  "VenceA='2024-06-30 00:00:00'", "X_SUC_DEFAULT=1", "X_NRO_DESDE=1",
                                  "X_NRO_HASTA=100", "X_ULTIMO_NRO=15"});
        serie("V_TA_CPTE", "  TT", 2, comun + QStringList{"A_SUC_DEFAULT=1", "A_NRO_DESDE=101", "A_NRO_HASTA=200"});
        // Numbers 150 to 200 fall in series 2 and in series 3, which lets the test tell the first
        // match from the last.
        serie("V_TA_CPTE", "  TT", 3, comun + QStringList{"A_SUC_DEFAULT=1", "A_NRO_DESDE=150", "A_NRO_HASTA=300"});
        // FL: free numbering; EX: an external sales type.
        serie("V_TA_CPTE", "  FL", 1,
              {"ModificaNumeracion='SI'", "EXTERNO='NO'", "A_SUC_DEFAULT=1", "A_NRO_DESDE=0", "A_NRO_HASTA=0"});
        // The tests that use EX set the current series to 4 or 1, so this row of series 5 is never
        // the row of the current series.
        serie("V_TA_CPTE", "  EX", 5, {"EXTERNO='SI'", "A_SUC_DEFAULT=1"});
        // The global outlives a single test, so a series left by an earlier one must not carry
        // over.
        gTalonario = 0;
    }

private slots:
    void tipoDeNumeracion_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("esperado");
        // Blanks around the configured value are dropped. When nothing is left, or the key is
        // absent, the type numbers itself and FC comes back.
        QTest::newRow("alias") << " FA " << "FA";
        QTest::newRow("blank value") << " " << "FC";
        QTest::newRow("no key") << QString() << "FC";
    }
    void tipoDeNumeracion()
    {
        QFETCH(QString, valor);
        QFETCH(QString, esperado);
        // A null string means that no row is written, while the blank value is not null and is
        // stored, so the two fallbacks are tested apart.
        if (!valor.isNull())
            Ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('NUM_FC', 'DATOS', '%1')")
                         .arg(valor));
        QCOMPARE(TCNumeracion("FC"), esperado);
    }

    void serieDelNumero_data()
    {
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<int>("antes");        // gTalonario before the call
        QTest::addColumn<bool>("valido");
        QTest::addColumn<int>("talonario");    // after
        QTest::addColumn<QString>("letraDespues");
        QTest::addColumn<QString>("mensaje");  // "" for empty; "=" unchanged

        // The message gives the number, 400, and the upper limit of series 1, 100. It is compared
        // letter by letter, so its spelling must match what the function produces.
        const QString hasta = QStringLiteral("\rEl Nomero de comprobante (400) no respeta el parametro NRO HASTA del "
                                             "comprobante (100) , Nro de Control: 1\r\r")
                              + kCierre;
        QTest::newRow("lower-case letter") << "TT" << "00000010" << "a" << "" << 0 << true << 1 << "a" << "";
        // The letter is changed in the caller's variable. Series 1 also numbers X from 1 to 100,
        // so 10 is found there.
        QTest::newRow("empty letter is X") << "TT" << "10" << "" << "" << 0 << true << 1 << "X" << "";
        // The letter is refused before a series is chosen, so gTalonario keeps its 7.
        QTest::newRow("letter Z") << "TT" << "10" << "Z" << "" << 7 << false << 7 << "Z"
                                  << " La letra Informada no es Valida, la misma debe ser A,B,C,E,R,X,M";
        // 160 lies in 101 to 200 and in 150 to 300, and the result is series 3.
        QTest::newRow("last series holding the number wins") << "TT" << "160" << "A" << "" << 0 << true << 3 << "A"
                                                             << "";
        QTest::newRow("upper limit is inside") << "TT" << "100" << "A" << "" << 0 << true << 1 << "A" << "";
        // With no match gTalonario stays at 1, and the message is built from the limit of that
        // series.
        QTest::newRow("no series holds it: earlier one checked") << "TT" << "400" << "A" << "" << 1 << false << 1
                                                                 << "A" << hasta;
        QTest::newRow("zero: only the closing sentence") << "TT" << "0" << "A" << "" << 1 << false << 1 << "A"
                                                         << QStringLiteral("\r\r") + kCierre;
        QTest::newRow("no row of the current series") << "TT" << "400" << "A" << "" << 9 << false << 9 << "A"
                                                      << "Debe configurar la numeracioN de Comprobantes";
        // The series expires on 30 June 2024 at midnight. A voucher of that same date is still
        // valid, and one of 1 July is not.
        QTest::newRow("expiry on its day") << "TT" << "10" << "A" << "30/06/2024" << 0 << true << 1 << "A" << "";
        // The result is false, yet gTalonario has moved from 0 to 1: the series is found by number
        // first and its expiry is checked afterwards.
        QTest::newRow("expired the day before")
            << "TT" << "10" << "A" << "01/07/2024" << 0 << false << 1 << "A"
            << QStringLiteral("El rango de numeracion del comprobante TT Control nro: 1 se encuenta vencida...! Debe "
                              "dar de alta un nuevo talonario para el comprobante TT\r\r")
                   + kCierre;
        QTest::newRow("free numbering takes 0") << "FL" << "0" << "A" << "" << 1 << true << 1 << "A" << "";
        // A refused letter leaves both the message and the series as the caller had them, in
        // either case of the letter. With A the call succeeds and the message is emptied.
        QTest::newRow("external purchase, letter R") << "FCC" << "5" << "R" << "" << 4 << false << 4 << "R" << "=";
        QTest::newRow("external purchase, letter x") << "FCC" << "5" << "x" << "" << 4 << false << 4 << "x" << "=";
        QTest::newRow("external purchase, letter A") << "FCC" << "5" << "A" << "" << 4 << true << 4 << "A" << "";
        // The letter R is refused for FCC but accepted here, so being external is not enough to
        // rule it out.
        QTest::newRow("other external type, letter R") << "EX" << "5" << "R" << "" << 4 << true << 4 << "R" << "";
    }
    void serieDelNumero()
    {
        QFETCH(QString, tc);
        QFETCH(QString, numero);
        QFETCH(QString, letra);
        QFETCH(QString, fecha);
        QFETCH(int, antes);
        QFETCH(bool, valido);
        QFETCH(int, talonario);
        QFETCH(QString, letraDespues);
        QFETCH(QString, mensaje);
        gTalonario = qint16(antes);
        // A text already in the variable shows whether the call left it alone, replaced it or
        // added to it.
        QString m = QStringLiteral("previo");
        QCOMPARE(ValidaNumeroTalonario(tc, "0001", numero, letra, m, fecha), valido);
        QCOMPARE(int(gTalonario), talonario);
        QCOMPARE(letra, letraDespues);
        // The start of the expected text picks the comparison. "=" means untouched and a leading
        // carriage return means added after "previo". Any other text, including the expiry message
        // and the empty one, must have replaced it.
        if (mensaje == u"=")
            QCOMPARE(m, QStringLiteral("previo"));
        else if (mensaje.startsWith(u'\r') || mensaje.startsWith(u"El Nomero"))
            QCOMPARE(m, QStringLiteral("previo") + mensaje);  // appended to what the caller had
        else
            QCOMPARE(m, mensaje);
    }

    // The advance in direct mode, as the cash import uses it.
    void avance_data()
    {
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("sucursal");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("guardado");  // X_ULTIMO_NRO before ("NULL" for Null)
        QTest::addColumn<int>("esperado");
        QTest::addColumn<bool>("sellado");
        QTest::newRow("15 -> 16") << "TT" << "0001" << "16" << "15" << 16 << true;
        // Only a higher number writes the row. An equal or lower one changes neither the last
        // number nor the modification stamp.
        QTest::newRow("15 stays at 15") << "TT" << "0001" << "15" << "15" << 15 << false;
        QTest::newRow("never backwards") << "TT" << "0001" << "14" << "15" << 15 << false;
        QTest::newRow("null takes any number") << "TT" << "0001" << "3" << "NULL" << 3 << true;
        // The branch is compared as a number, so "1" and "0001" both match the stored 1, while
        // "0002" finds no series to advance.
        QTest::newRow("branch 1 equals 0001") << "TT" << "1" << "40" << "15" << 40 << true;
        QTest::newRow("another branch") << "TT" << "0002" << "40" << "15" << 15 << false;
        // NUM_AL points to TT, so a number of AL moves the counter of TT from 15 to 16, while the
        // caller's type stays AL.
        QTest::newRow("alias advances the other type") << "AL" << "0001" << "16" << "15" << 16 << true;
    }
    void avance()
    {
        QFETCH(QString, tc);
        QFETCH(QString, sucursal);
        QFETCH(QString, numero);
        QFETCH(QString, guardado);
        QFETCH(int, esperado);
        QFETCH(bool, sellado);
        // The value goes in as SQL, which is how "NULL" becomes a real null. This update leaves
        // the stamp empty, so a stamp found later comes from the call.
        Ejecutar(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = %1 WHERE CODIGO = '  TT' AND TALONARIO = 1")
                     .arg(guardado));
        Ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('NUM_AL', 'DATOS', 'TT')"));
        QString letra = QStringLiteral("X");
        QString sql = QStringLiteral("sin tocar");
        const QString tcAntes = tc;
        // The false before sql makes the call write to the table at once and leave sql alone. With
        // true, as in modoTexto, it returns the statements as text and writes nothing.
        ConsultaComprobante(tc, "Contable", sucursal, numero, letra, false, sql, false, false);
        QCOMPARE(tc, tcAntes);
        QCOMPARE(sql, QStringLiteral("sin tocar"));
        QCOMPARE(Valor("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = '  TT' AND TALONARIO = 1").toInt(), esperado);
        QCOMPARE(!Valor("SELECT FechaHora_Modificacion FROM V_TA_CPTE WHERE CODIGO = '  TT' AND TALONARIO = 1").isNull(),
                 sellado);
    }

    // Without a V_TA_CPTE row of the current series, the row of the system takes the
    // number as it comes, also a lower one.
    void avanceEnTablaDelSistema()
    {
        serie("TA_COMPROBANTES", " TAC", 1, {"SISTEMA='Contable'", "X_SUC_DEFAULT=1", "X_ULTIMO_NRO=20"});
        gTalonario = 1;
        QString letra, sql;
        ConsultaComprobante("TAC", "Contable", "0001", "5", letra, false, sql, false, false);
        // The empty letter comes back as X, and so it is X_ULTIMO_NRO that goes from 20 to 5.
        QCOMPARE(letra, QStringLiteral("X"));
        QCOMPARE(Valor("SELECT X_ULTIMO_NRO FROM TA_COMPROBANTES WHERE CODIGO = ' TAC'").toInt(), 5);
        QVERIFY(!Valor("SELECT FechaHora_Modificacion FROM TA_COMPROBANTES WHERE CODIGO = ' TAC'").isNull());
    }

    void sinSerie()
    {
        ScopedScript script;
        gTalonario = 1;
        QString letra = QStringLiteral("X"), sql = QStringLiteral("x");
        ConsultaComprobante("NOEX", "Contable", "0001", "5", letra, false, sql, false, false);
        const auto avisos = script->ofKind(QStringLiteral("message"));
        QCOMPARE(avisos.size(), 1);
        QCOMPARE(avisos[0].text,
                 QStringLiteral("Error en grabacion del Comprobante, no se ha encontrado el comprobante configurado"));
        QCOMPARE(avisos[0].title, QStringLiteral("ATENCION"));
        // An unknown type shows the message but does not touch the caller's text.
        QCOMPARE(sql, QStringLiteral("x"));

        // An external type without a row of the current series: the text is emptied, quietly.
        ConsultaComprobante("EX", "Contable", "0001", "5", letra, false, sql, false, false);
        QCOMPARE(sql, QString());
        // The script still holds the message of the first call, so a count of one means that the
        // second call showed none.
        QCOMPARE(script->ofKind(QStringLiteral("message")).size(), 1);
    }

    // A letter or a number that is not one never reaches the statement.
    void entradaInvalida_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("numero");
        // The letter becomes part of a column name, such as X_ULTIMO_NRO, which cannot be passed
        // as a bound parameter. It must therefore be checked before the statement is built.
        QTest::newRow("two letters") << "AX" << "16";
        QTest::newRow("letter with SQL") << "X_ULTIMO_NRO = 0 --" << "16";
        QTest::newRow("number with SQL") << "X" << "16; DELETE FROM V_TA_CPTE";
    }
    void entradaInvalida()
    {
        QFETCH(QString, letra);
        QFETCH(QString, numero);
        ScopedScript script;
        // The answer to the error message has to be queued before the call that shows it.
        script->push(vbAbort);
        gTalonario = 1;
        const int filas = Valor("SELECT COUNT(*) FROM V_TA_CPTE").toInt();
        QString sql;
        ConsultaComprobante("TT", "Contable", "0001", numero, letra, false, sql, false, false);
        const auto avisos = script->ofKind(QStringLiteral("message"));
        QCOMPARE(avisos.size(), 1);
        QVERIFY(avisos[0].title.contains(QStringLiteral("ConsultaComprobante")));
        // The last number is still the 15 set in prepararBase, so neither the advance to 16 nor
        // the assignment hidden in the letter was run.
        QCOMPARE(Valor("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = '  TT' AND TALONARIO = 1").toInt(), 15);
        QCOMPARE(Valor("SELECT COUNT(*) FROM V_TA_CPTE").toInt(), filas);
    }

    void modoTexto_data()
    {
        QTest::addColumn<QString>("sistema");
        QTest::addColumn<bool>("sinUpdate");
        QTest::addColumn<bool>("forzar");
        QTest::addColumn<QString>("esperado");
        const QString upd = QStringLiteral(" UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 16 WHERE CODIGO = '  TT' AND TALONARIO=1");
        // The control row carries 00000015 while the update stores 16. With this data 15 is both
        // the stored last number and one less than the number passed, so the test does not tell
        // the two apart.
        const QString ins = QStringLiteral("\r\n INSERT INTO V_MV_CTROL_CPTE (TC,SUCURSAL,NUMERO,LETRA) VALUES "
                                           "('  TT','0001','00000015','X')\r\n");
        QTest::newRow("controlled system") << "Contable" << false << false << upd + ins;
        // Without the update the control row is added after the caller's text. In the other cases
        // the update replaces that text, so "previo" is gone.
        QTest::newRow("without the update") << "Contable" << true << false << QStringLiteral("previo") + ins;
        QTest::newRow("other system") << "Ventas" << false << false << upd;
        QTest::newRow("other system, forced control") << "Ventas" << false << true << upd + ins;
    }
    void modoTexto()
    {
        QFETCH(QString, sistema);
        QFETCH(bool, sinUpdate);
        QFETCH(bool, forzar);
        QFETCH(QString, esperado);
        // The call below always passes "Contable", so it is the system stored in the series row,
        // not the argument, that decides whether the control row is written.
        Ejecutar(QStringLiteral("UPDATE V_TA_CPTE SET SISTEMA = '%1' WHERE CODIGO = '  TT'").arg(sistema));
        QString letra = QStringLiteral("X"), sql = QStringLiteral("previo");
        ConsultaComprobante("TT", "Contable", "0001", "16", letra, true, sql, forzar, sinUpdate);
        QCOMPARE(sql, esperado);
        // In text mode the caller has to run the statements, so the table must still hold 15.
        QCOMPARE(Valor("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = '  TT' AND TALONARIO = 1").toInt(), 15);
    }

    void datosComprobante_data()
    {
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("uneg");
        QTest::addColumn<QString>("suc");
        QTest::addColumn<QString>("nro");
        QTest::addColumn<QString>("letraDespues");
        QTest::addColumn<int>("talonario");
        QTest::newRow("cash voucher") << "CJA" << "X" << "   1" << "0001" << "00000001" << "X" << 1;
        QTest::newRow("lower-case x") << "CJA" << "x" << "   1" << "0001" << "00000001" << "x" << 1;
        QTest::newRow("leading blank: nothing") << "CJA" << " A" << "   1" << "keep" << "keep" << " A" << 77;
        QTest::newRow("letter Z: nothing") << "CJA" << "Z" << "   1" << "keep" << "keep" << "Z" << 77;
        // Here an empty letter stops the call, unlike in ValidaNumeroTalonario, where it turns
        // into X.
        QTest::newRow("empty letter: nothing") << "CJA" << "" << "   1" << "keep" << "keep" << "" << 77;
        // Unit 1 has series 7 and 3. The lower one wins and gives branch 4 and number 30, padded
        // to 0004 and 00000030.
        QTest::newRow("lowest series of the unit") << "SR" << "A" << "   1" << "0004" << "00000030" << "A" << 3;
        // Unit 9 has no series, so the search widens to all units and finds series 2, which
        // belongs to unit 2.
        QTest::newRow("none in the unit: lowest of any") << "SR" << "A" << "   9" << "0002" << "00000020" << "A" << 2;
        QTest::newRow("no unit given") << "SR" << "A" << "" << "0002" << "00000020" << "A" << 2;
        // A valid letter without a series empties both texts and sets gTalonario to 0, whereas an
        // invalid letter leaves all three as they were.
        QTest::newRow("no series") << "QQ" << "A" << "   1" << "" << "" << "" << 0;
        QTest::newRow("null branch, number 12, type 1") << "1" << "B" << "" << "0000" << "00000012" << "B" << 4;
        // Four digits are a minimum width: a null branch gives 0000, and 123456 stays whole.
        QTest::newRow("wide branch is not cut") << "WD" << "A" << "" << "123456" << "00000001" << "A" << 1;
    }
    void datosComprobante()
    {
        QFETCH(QString, tc);
        QFETCH(QString, letra);
        QFETCH(QString, uneg);
        QFETCH(QString, suc);
        QFETCH(QString, nro);
        QFETCH(QString, letraDespues);
        QFETCH(int, talonario);
        // The rows go in as 7, 3, 2, so taking the first one inserted would give the wrong series.
        serie("V_TA_CPTE", "  SR", 7, {"UNEGOCIO='   1'", "A_SUC_DEFAULT=7", "A_ULTIMO_NRO=70"});
        serie("V_TA_CPTE", "  SR", 3, {"UNEGOCIO='   1'", "A_SUC_DEFAULT=4", "A_ULTIMO_NRO=30"});
        serie("V_TA_CPTE", "  SR", 2, {"UNEGOCIO='   2'", "A_SUC_DEFAULT=2", "A_ULTIMO_NRO=20"});
        serie("V_TA_CPTE", "   1", 4, {"B_SUC_DEFAULT=NULL", "B_ULTIMO_NRO=12"});
        serie("V_TA_CPTE", "  WD", 1, {"A_SUC_DEFAULT=123456", "A_ULTIMO_NRO=1"});
        // No series is numbered 77, so finding it after the call proves that the global was not
        // written, as "keep" does for the two texts.
        gTalonario = 77;
        QString s = QStringLiteral("keep"), n = QStringLiteral("keep");
        Lbc_Asiento asiento;
        asiento.DatosComprobante(tc, s, n, letra, uneg);
        QCOMPARE(s, suc);
        QCOMPARE(n, nro);
        QCOMPARE(letra, letraDespues);
        QCOMPARE(int(gTalonario), talonario);
    }

    void datosComprobanteConDosLetras()
    {
        ScopedScript script;
        // Two letters raise an error that is shown to the user, whereas a single wrong letter is
        // passed over in silence.
        script->push(vbAbort);
        QString s, n, l = QStringLiteral("AB");
        Lbc_Asiento().DatosComprobante("CJA", s, n, l, "   1");
        const auto avisos = script->ofKind(QStringLiteral("message"));
        QCOMPARE(avisos.size(), 1);
        QVERIFY(avisos[0].title.contains(QStringLiteral("DatosComprobante")));
    }

    // The period is read where it is used: an object without PERIODO still gives voucher data.
    void periodoSinConfigurar()
    {
        Ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'PERIODO'"));
        // The object is created while PERIODO is missing, so neither its constructor nor
        // DatosComprobante may depend on the period.
        Lbc_Asiento asiento;
        QString s, n, l = QStringLiteral("X");
        asiento.DatosComprobante("CJA", s, n, l, "   1");
        QCOMPARE(n, QStringLiteral("00000001"));
        QVERIFY_THROWS_EXCEPTION(KtError, asiento.Periodo());
        Ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('PERIODO', 'DATOS', '2024')"));
        // The same object now succeeds: the earlier failure is not remembered, and the period is
        // looked up again.
        QCOMPARE(asiento.Periodo(), qint16(2024));
    }
};

QTEST_MAIN(TstTalonarios)
#include "tst_talonarios.moc"

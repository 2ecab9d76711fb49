// Ledger-entry numbering and the voucher lookups in the ledger, on the demo database.
#include "accounting/ast.h"
#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"

#include <QRegularExpression>
#include <QtTest>

using namespace platform;

namespace {

// One ledger line of the numbering key (month, register, period, number).
void asiento(const char* tabla, int mes, const QString& reg, int periodo, int numero)
{
    // Chained arg calls fill the lowest marker left, so they must keep the order %1 to %5. The
    // register goes between quotes as given, which keeps its leading blanks and lets an empty one
    // be stored as ''.
    Ejecutar(QStringLiteral("INSERT INTO %1 (MES_OPERATIVO, TIPO_REG, PERIODO, [NUMERO ASIENTO]) VALUES (%2, '%3', %4, %5)")
                 .arg(QLatin1String(tabla))
                 .arg(mes)
                 .arg(reg)
                 .arg(periodo)
                 .arg(numero));
}

// A register value of U+00FF followed by RS; the rows below expect the numbering to count it
// together with the blank registers.
const QString kMarca = QString(QChar(0xFF)) + QStringLiteral("RS");

}  // namespace

// The expected numbers assume a ledger without rows left by an earlier data row or test.
class TstNumeracion : public PruebaSobreBaseDemo {
    Q_OBJECT
private slots:
    void registroDeUnTipo_data()
    {
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("aligned in the table") << "FC" << "  VE";
        QTest::newRow("blanks around the type") << "  FC " << "  VE";
        QTest::newRow("purchase type") << "FCC" << "  CO";
        QTest::newRow("type 1 read as '   1'") << " 1" << "  VE";
        QTest::newRow("stored unaligned") << "FX" << "  VE";
        QTest::newRow("no row") << "QQ" << "    ";
        // This case and the next have a type row, yet give the same four blanks as a type without
        // one: '  NO' names no existing subdiary, and the other is NULL.
        QTest::newRow("subdiary that does not exist") << "ZZ" << "    ";
        QTest::newRow("null subdiary") << "NN" << "    ";
    }
    void registroDeUnTipo()
    {
        QFETCH(QString, tc);
        QFETCH(QString, esperado);
        Ejecutar(QStringLiteral("INSERT INTO MA_SUBDIARIOSCOMPROBANTES (TC, SUBDIARIO) VALUES ('   1', '  VE'), "
                                "('FX', '  VE'), ('  ZZ', '  NO'), ('  NN', NULL)"));
        QCOMPARE(ObtieneTipoRegCont(tc), esperado);
    }

    void proximoNumero_data()
    {
        QTest::addColumn<QStringList>("ledger");   // "mes|reg|periodo|numero"
        QTest::addColumn<QStringList>("ccosto");
        QTest::addColumn<int>("mes");
        QTest::addColumn<int>("periodo");
        QTest::addColumn<QString>("reg");
        QTest::addColumn<int>("esperado");

        // Only the first two lines share the key of month 3, register VE, period 2024. Each of the
        // others differs in one field, so a query that left out the month, period or register
        // would give 100, 78 or 301 instead of 42.
        const QStringList ve{"3|  VE|2024|40", "3|  VE|2024|41", "4|  VE|2024|99", "3|  VE|2025|77", "3|  CO|2024|300"};
        QTest::newRow("empty ledger") << QStringList() << QStringList() << 3 << 2024 << "  VE" << 1;
        // The ledger maximum 41 suggests 42. The cost-centre table holds 57 but not 42, so its
        // higher number is ignored.
        QTest::newRow("41 -> 42") << ve << QStringList{"3|  VE|2024|57"} << 3 << 2024 << "  VE" << 42;
        // Here 42 is taken, and the answer goes past the cost-centre maximum, 57 + 1 = 58, not to
        // the next free number 43.
        QTest::newRow("42 taken by a cost-centre entry") << ve << QStringList{"3|  VE|2024|42", "3|  VE|2024|57"} << 3
                                                         << 2024 << "  VE" << 58;
        QTest::newRow("register given trimmed") << ve << QStringList() << 3 << 2024 << "VE" << 42;
        QTest::newRow("other month") << ve << QStringList() << 4 << 2024 << "  VE" << 100;
        QTest::newRow("other period") << ve << QStringList() << 3 << 2025 << "  VE" << 78;
        // The three blank spellings form one series: the maximum of 14, 12 and 11 gives 15, and
        // the 50 of register VE stays out of it.
        const QStringList blancos{"5|    |2024|14", QStringLiteral("5|%1|2024|12").arg(kMarca), "5||2024|11",
                                  "5|  VE|2024|50"};
        QTest::newRow("blank register: blanks, empty and marker") << blancos << QStringList() << 5 << 2024 << "    "
                                                                  << 15;
        QTest::newRow("missing register is the blank one") << blancos << QStringList() << 5 << 2024 << QString() << 15;
        QTest::newRow("named register ignores the blank ones") << blancos << QStringList() << 5 << 2024 << "  VE"
                                                               << 51;
        // The marker line takes 15, so the cost-centre maximum over the blank spellings, 20, gives
        // 21.
        QTest::newRow("blank register: cost centre marker")
            << blancos << QStringList{QStringLiteral("5|%1|2024|15").arg(kMarca), "5|    |2024|20"} << 5 << 2024 << ""
            << 21;
        // December of one exercise and January of the next are numbered apart.
        const QStringList cierre{"12|  VE|2024|30", "1|  VE|2024|8"};
        QTest::newRow("last month of the exercise") << cierre << QStringList() << 12 << 2024 << "  VE" << 31;
        // January carries period 2025 here, so the 8 stored under month 1 of 2024 does not count
        // and the series starts at 1.
        QTest::newRow("first month of the next exercise") << cierre << QStringList() << 1 << 2025 << "  VE" << 1;
    }
    void proximoNumero()
    {
        QFETCH(QStringList, ledger);
        QFETCH(QStringList, ccosto);
        QFETCH(int, mes);
        QFETCH(int, periodo);
        QFETCH(QString, reg);
        QFETCH(int, esperado);
        for (const auto& [lista, tabla] : {std::pair{ledger, "MV_ASIENTOS"}, std::pair{ccosto, "MV_ASIENTOSCCOSTO"}})
            for (const QString& f : lista) {
                // split keeps empty parts, so 5||2024|11 still yields four fields with an empty
                // register, and the period stays at index 2.
                const QStringList p = f.split(u'|');
                asiento(tabla, p[0].toInt(), p[1], p[2].toInt(), p[3].toInt());
            }
        QCOMPARE(ProximoNumeroAsiento(mes, periodo, reg), esperado);
    }

    // A failed read is never turned into a number: the caller gets the error, whatever the
    // answer, unless a retry succeeds.
    void fallaNoDaCero_data()
    {
        QTest::addColumn<QList<int>>("respuestas");
        QTest::newRow("abort") << QList<int>{vbAbort};
        QTest::newRow("ignore") << QList<int>{vbIgnore};
        // The first answer repeats the read, which fails again and asks again, so two answers mean
        // two messages.
        QTest::newRow("retry, then abort") << QList<int>{vbRetry, vbAbort};
    }
    void fallaNoDaCero()
    {
        QFETCH(QList<int>, respuestas);
        // With 41 in the ledger, a swallowed failure of the cost-centre read would show up as a
        // believable 42.
        asiento("MV_ASIENTOS", 3, "  VE", 2024, 41);
        Ejecutar(QStringLiteral("ALTER TABLE MV_ASIENTOSCCOSTO RENAME TO CC_GUARDADA"));
        ScopedScript script;
        for (int r : respuestas)
            script->push(r);
        QVERIFY_THROWS_EXCEPTION(KtError, ProximoNumeroAsiento(3, 2024, "  VE"));
        const auto avisos = script->ofKind(QStringLiteral("message"));
        QCOMPARE(avisos.size(), respuestas.size());
        QVERIFY(avisos.first().title.contains(QStringLiteral("ProximoNumeroAsiento")));
    }

    void reintentoTrasReparar()
    {
        // The operator puts the table back, then answers "retry".
        struct Operador : ScriptedInteraction {
            int messageBox(const QString& prompt, int style, const QString& title) override
            {
                // The base call is made for its record of the message, which the test counts at
                // the end; its own return value is dropped in favour of vbRetry.
                ScriptedInteraction::messageBox(prompt, style, title);
                Ejecutar(QStringLiteral("ALTER TABLE CC_GUARDADA RENAME TO MV_ASIENTOSCCOSTO"));
                return vbRetry;
            }
        };
        asiento("MV_ASIENTOS", 3, "  VE", 2024, 41);
        Ejecutar(QStringLiteral("ALTER TABLE MV_ASIENTOSCCOSTO RENAME TO CC_GUARDADA"));
        auto previo = currentUserInteraction();
        auto op = std::make_shared<Operador>();
        setUserInteraction(op);
        const qint32 n = ProximoNumeroAsiento(3, 2024, "  VE");
        // Put back before the comparisons, because a failing QCOMPARE returns from the test at
        // once.
        setUserInteraction(previo);
        QCOMPARE(n, 42);
        QCOMPARE(op->ofKind(QStringLiteral("message")).size(), 1);
    }

    // On SQL Server the reads a number is taken from hold their range until the commit when
    // a transaction is open, and read without locks otherwise. Checked on the text sent.
    void sugerenciaDeBloqueoEnSqlServer_data()
    {
        QTest::addColumn<bool>("enTransaccion");
        QTest::addColumn<QString>("sugerencia");
        QTest::addColumn<QString>("ausente");
        QTest::newRow("inside a transaction") << true << "WITH (UPDLOCK, HOLDLOCK)" << "NOLOCK";
        QTest::newRow("outside a transaction") << false << "WITH(NOLOCK)" << "UPDLOCK";
    }
    void sugerenciaDeBloqueoEnSqlServer()
    {
        QFETCH(bool, enTransaccion);
        QFETCH(QString, sugerencia);
        QFETCH(QString, ausente);
        asiento("MV_ASIENTOS", 3, "  VE", 2024, 41);
        // The ledger suggests 42 and this line takes it, so all three reads run and the answer is
        // 43.
        asiento("MV_ASIENTOSCCOSTO", 3, "  VE", 2024, 42);
        ConexionDoble& d = PonerConexionDoble(gDB());
        // The double speaks the SQL Server dialect while its data stays in the test's own file, so
        // the text can be checked without a server.
        d.abrirComoSqlServer(base_->archivo());
        QCOMPARE(gDB().gCnn->dialecto(), Dialecto::SqlServer);
        if (enTransaccion)
            gDB().gCnn->BeginTrans();
        d.enviadas.clear();
        QCOMPARE(ProximoNumeroAsiento(3, 2024, "  VE"), 43);
        if (enTransaccion)
            gDB().gCnn->CommitTrans();
        // the ledger maximum, the cost-centre check and the cost-centre maximum
        QCOMPARE(d.enviadas.size(), 3);
        static const QRegularExpression tabla(QStringLiteral("FROM MV_ASIENTOS(CCOSTO)?\\b"));
        for (const QString& s : std::as_const(d.enviadas)) {
            // Each table mention needs its own hint: a statement naming the ledger tables twice
            // must carry the hint twice. The second condition rejects a statement that names
            // neither, where 0 == 0 would pass.
            QVERIFY2(s.count(sugerencia) == s.count(tabla) && s.count(tabla) > 0, qPrintable(s));
            QVERIFY2(!s.contains(ausente), qPrintable(s));
        }
    }

    void comprobanteDeCliente_data()
    {
        QTest::addColumn<QString>("tcGuardado");
        QTest::addColumn<QString>("cuenta");
        // The VAT amounts are text because they are pasted into the INSERT without quotes, which
        // lets a row say NULL.
        QTest::addColumn<QString>("iva1");
        QTest::addColumn<QString>("iva2");
        QTest::addColumn<bool>("encontrado");
        QTest::addColumn<QString>("ivaEsperado");
        QTest::newRow("suite's aligned type") << "  FC" << "112010002" << "21" << "NULL" << true << "21";
        // The two VAT columns are added, 15 + 6 = 21, and the type is found although it is stored
        // without its leading blanks.
        QTest::newRow("import's trimmed type") << "FC" << "112010002" << "15" << "6" << true << "21";
        // A null VAT column counts as zero instead of making the sum null.
        QTest::newRow("both VAT columns null") << "  FC" << "112010001" << "NULL" << "NULL" << true << "0";
        QTest::newRow("only on accounts that are not customers") << "  FC" << "411010001" << "21" << "0" << false
                                                                  << "0";
    }
    void comprobanteDeCliente()
    {
        QFETCH(QString, tcGuardado);
        QFETCH(QString, cuenta);
        QFETCH(QString, iva1);
        QFETCH(QString, iva2);
        QFETCH(bool, encontrado);
        QFETCH(QString, ivaEsperado);
        Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, Sucursal, Numero, Letra, CUENTA, LIVA_IMPNETOGRAV, "
                                "LIVA_TOTAL, LIVA_ImpIVA, LIVA_ImpIVA2) VALUES ('%1', '0001', '00000123', 'A', '%2', "
                                "100.5, 121.6, %3, %4)")
                     .arg(tcGuardado, cuenta, iva1, iva2));
        // another voucher of the same customer that must not be taken
        Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, Sucursal, Numero, Letra, CUENTA, LIVA_IMPNETOGRAV, "
                                "LIVA_TOTAL) VALUES ('  FC', '0001', '00000124', 'A', '112010002', 1, 1)"));
        // neto starts at 5 so that the not-found row can show it being reset to zero.
        Moneda neto = Moneda::fromInt(5), total, iva;
        QCOMPARE(ImportesIvaCliente("FC", " 0001", "00000123", "A", neto, total, iva), encontrado);
        if (encontrado) {
            // The second voucher carries 1 in both amounts, so adding it in would give 101.5 and
            // 122.6.
            QCOMPARE(neto, Moneda::parse("100.5"));
            QCOMPARE(total, Moneda::parse("121.6"));
            QCOMPARE(iva, Moneda::parse(ivaEsperado));
        } else {
            QCOMPARE(neto, Moneda());
        }
    }

    // A user who is not an administrator reads the ledger through its restricted synonyms;
    // the numbering always sees every entry.
    void usuarioRestringido()
    {
        // The old database goes first; assigning the new one directly would build it while the old
        // one still existed.
        base_.reset();
        base_ = std::make_unique<BaseDePrueba>(true, false);
        QVERIFY2(base_->ok(), qPrintable(base_->error()));
        const bool antes = gConfidencialidad;
        // The flag is global, so its old value is restored before the checks that follow the
        // calls, since a failing one leaves the test; both results wait in locals until then.
        gConfidencialidad = true;
        Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, Sucursal, Numero, Letra, CUENTA, LIVA_IMPNETOGRAV, "
                                "LIVA_TOTAL, MES_OPERATIVO, Tipo_Reg, PERIODO, [NUMERO ASIENTO]) VALUES ('  FC', '0001', "
                                "'00000123', 'A', '112010002', 10, 12.1, 3, '  VE', 2024, 41)"));
        Moneda neto, total, iva;
        const bool hallado = ImportesIvaCliente("FC", "0001", "00000123", "A", neto, total, iva);
        const qint32 n = ProximoNumeroAsiento(3, 2024, "  VE");
        gConfidencialidad = antes;
        QVERIFY(hallado);
        QCOMPARE(total, Moneda::parse("12.1"));
        QCOMPARE(n, 42);
    }

    void netoNuloEsUnError()
    {
        // LIVA_IMPNETOGRAV is left out and stays NULL. Unlike a null VAT amount, which counts as
        // zero, a null net amount must raise an error.
        Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, Sucursal, Numero, Letra, CUENTA, LIVA_TOTAL) VALUES "
                                "('  FC', '0001', '00000123', 'A', '112010002', 10)"));
        Moneda neto, total, iva;
        QVERIFY_THROWS_EXCEPTION(KtError, ImportesIvaCliente("FC", "0001", "00000123", "A", neto, total, iva));
    }

    void comprobanteDeProveedor_data()
    {
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<bool>("encontrado");
        QTest::addColumn<QString>("importe");
        QTest::newRow("its supplier account") << "211010002" << "FCC" << "B" << true << "500.25";
        QTest::newRow("another supplier") << "211010001" << "FCC" << "B" << false << "0";
        QTest::newRow("another letter") << "211010002" << "FCC" << "A" << false << "0";
        QTest::newRow("another type") << "211010002" << "NCC" << "B" << false << "0";
    }
    void comprobanteDeProveedor()
    {
        QFETCH(QString, cuenta);
        QFETCH(QString, tc);
        QFETCH(QString, letra);
        QFETCH(bool, encontrado);
        QFETCH(QString, importe);
        // Both lines belong to one voucher. The account picks the first, 500.25; a sum over the
        // voucher would give 913.68.
        Ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, Sucursal, Numero, Letra, CUENTA, Importe) VALUES "
                                "(' FCC', '0002', '00000456', 'B', '211010002', 500.25), "
                                "(' FCC', '0002', '00000456', 'B', '511010001', 413.43)"));
        // Starts at 9 to show that a lookup without a match sets the amount to zero.
        Moneda m = Moneda::fromInt(9);
        QCOMPARE(ImporteCuentaProveedor(cuenta, tc, "0002", "00000456", letra, m), encontrado);
        QCOMPARE(m, Moneda::parse(importe));
    }

    void cuentaEnComprobante_data()
    {
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("tc");
        QTest::addColumn<QString>("sucursal");
        QTest::addColumn<bool>("existe");
        QTest::newRow("found") << "211010002" << "FCC" << "0002" << true;
        QTest::newRow("branch with a leading blank") << "211010002" << " FCC " << " 0002" << true;
        QTest::newRow("other account") << "211010001" << "FCC" << "0002" << false;
        QTest::newRow("other branch") << "211010002" << "FCC" << "0003" << false;
        // Pasted into the SQL text, this account would close its quote and make the condition true
        // for the stored row. The expected false shows that it is compared as a plain value.
        QTest::newRow("quote in the account stays a value") << "2' OR '1'='1" << "FCC" << "0002" << false;
    }
    void cuentaEnComprobante()
    {
        QFETCH(QString, cuenta);
        QFETCH(QString, tc);
        QFETCH(QString, sucursal);
        QFETCH(bool, existe);
        // IDCOMPROBANTE joins the branch, number and letter: 0002, 00000456 and B give
        // 000200000456B.
        Ejecutar(QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA) VALUES (' FCC', '000200000456B', "
                                "'211010002')"));
        QCOMPARE(ExisteCuentaEnComprobante(cuenta, tc, sucursal, "00000456", "B"), existe);
    }

    void formatoNumero_data()
    {
        QTest::addColumn<QString>("suc");
        QTest::addColumn<QString>("nro");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("plain") << "1" << "123" << "A" << "0001-00000123A";
        QTest::newRow("empty branch") << "" << "123" << "A" << "0000-00000123A";
        // A part counts up to its first character that is not a digit: 12ab gives 12, and x1 gives
        // 0.
        QTest::newRow("not a number") << "x1" << "12ab" << "B" << "0000-00000012B";
        // The four places of the branch are a minimum, so a longer one is kept whole, not cut.
        QTest::newRow("wider than the mask") << "123456" << "1" << "C" << "123456-00000001C";
    }
    void formatoNumero()
    {
        QFETCH(QString, suc);
        QFETCH(QString, nro);
        QFETCH(QString, letra);
        QFETCH(QString, esperado);
        QCOMPARE(FormatoNumeroComprobante(suc, nro, letra), esperado);
    }
};

QTEST_MAIN(TstNumeracion)
#include "tst_numeracion.moc"

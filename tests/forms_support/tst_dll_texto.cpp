// Text-box binding: finding an element by column, filling from a recordset, limits from
// the table's columns, clearing a form, focus moves and the keystroke masks.
#include "data/DB_Dll.h"
#include "data/Recordset.h"
#include "forms_support/Dll_Texto.h"
#include "platform/ui/UserInteraction.h"
#include "support/BaseDePrueba.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A control array of boxes bound to columns; an empty name in `campos` is a gap.
struct Arreglo {
    // Parent of all the boxes, so it deletes them; matriz only points at them and must not be used
    // after the form is gone.
    QWidget form;
    // Keyed by the Index property, not by position: with a gap at 2, the keys are 0, 1 and 3 and
    // the size is 3.
    MatrizTextos matriz;
    explicit Arreglo(const QStringList& campos)
    {
        auto* lay = new QVBoxLayout(&form);
        for (int i = 0; i < campos.size(); ++i) {
            // Tests for null, not for empty: QString() leaves a gap in the numbering, while an
            // empty but non-null name still gets a box, with an empty DataField.
            if (campos[i].isNull())
                continue;
            auto* e = new QLineEdit(&form);
            // All elements share one object name, as in a control array, and differ only by Index.
            // The lookup below uses upper case, so the name must match without regard to case.
            e->setObjectName(QStringLiteral("txtfields"));
            e->setProperty("Index", i);
            e->setProperty("DataField", campos[i]);
            lay->addWidget(e);
        }
        matriz = MatrizDeControles(&form, QStringLiteral("TXTFIELDS"));
    }
};

// A box with the key filter, its Tag and MaxLength, in a shown window with the focus.
struct Caja {
    QWidget form;
    QLineEdit* e;
    // The Tag and the length choose the mask: FECHA, FMTHORA and FMTPATENTE each have their own,
    // and no Tag with length 0 means a numeric box. The form is shown before the focus is set, so
    // that the box can take the keys.
    Caja(const QString& tag, int maxLength)
    {
        e = new QLineEdit(&form);
        e->setProperty("Tag", tag);
        FijarMaxLengthTexto(e, maxLength);
        gTexto.ClsConectarTeclas(e);
        form.show();
        e->setFocus();
    }
};
}  // namespace

class TstDllTexto : public QObject {
    Q_OBJECT
private slots:
    // ClsID() returns the Index of the box bound to a column, ignoring case. A failed search
    // returns 0, which is also the Index of the first box, so the result alone does not tell the
    // two apart.
    void findsTheElementOfAColumn()
    {
        // Records the messages instead of leaving them to a person, so the test can count them and
        // read their text, title and style.
        platform::ScopedScript s;
        Arreglo a({QStringLiteral("CTA_IVA"), QStringLiteral("CTA_COMPRA"), QString(), QStringLiteral("CTA_PERCIVA")});
        QCOMPARE(a.matriz.size(), 3);
        QCOMPARE(int(gTexto.ClsID(QStringLiteral("cta_compra"), a.matriz)), 1);
        // Past the gap at 2.
        QCOMPARE(int(gTexto.ClsID(QStringLiteral("Cta_PercIva"), a.matriz)), 3);
        // Not trimmed.
        QCOMPARE(int(gTexto.ClsID(QStringLiteral("CTA_IVA "), a.matriz, false)), 0);
        // The failed search above passed false and stayed silent. The next one leaves the argument
        // out and must report exactly one message.
        QCOMPARE(s->shown.size(), 0);
        QCOMPARE(int(gTexto.ClsID(QStringLiteral("CTA_TIT_CLI"), a.matriz)), 0);
        QCOMPARE(s->shown.size(), 1);
        QCOMPARE(s->shown[0].text, QStringLiteral("ERROR NO CODIFICADO, Campo Buscado: CTA_TIT_CLI"));
        QCOMPARE(s->shown[0].title, QStringLiteral("AVISO AL PROGRAMADOR"));
        QCOMPARE(s->shown[0].style, int(platform::vbCritical));
    }

    // Field names are matched to columns without regard to case or surrounding blanks. A box whose
    // field has no column keeps its text, while a null value empties its box.
    void fillsFromTheCurrentRow()
    {
        Arreglo a({QStringLiteral(" PeriodoDesde "), QStringLiteral("Importe1"), QStringLiteral("Nombre"),
                   QStringLiteral("NoExiste"), QString(), QStringLiteral("")});
        a.matriz[3]->setText(QStringLiteral("sin columna"));
        a.matriz[5]->setText(QStringLiteral("sin campo"));
        Recordset vacio;
        // Columns but no rows: the call has to cope with having no current row.
        vacio.abrirConFilas({QStringLiteral("Nombre")}, {});
        gTexto.ClsAsignarDatos(a.matriz, vacio);
        QVERIFY(a.matriz[2]->text().isEmpty());

        Recordset rs;
        rs.abrirConFilas({QStringLiteral("PERIODODESDE"), QStringLiteral("IMPORTE1"), QStringLiteral("nombre")},
                         {{QDateTime(QDate(2024, 3, 5), QTime(0, 0)), QStringLiteral("1234.5"), QVariant()}});
        // Filled beforehand so that the null in the row is seen to clear the box, not just to
        // leave it empty.
        a.matriz[2]->setText(QStringLiteral("antes"));
        gTexto.ClsAsignarDatos(a.matriz, rs);
        QCOMPARE(a.matriz[0]->text(), QStringLiteral("05/03/2024"));
        QCOMPARE(a.matriz[1]->text(), QStringLiteral("1.234,50"));
        QCOMPARE(a.matriz[2]->text(), QString());
        QCOMPARE(a.matriz[3]->text(), QStringLiteral("sin columna"));
        QCOMPARE(a.matriz[5]->text(), QStringLiteral("sin campo"));
    }

    // ClsLimitaTextos() looks up each box's column in the table and derives the length from its
    // type. The columns cover a date, a short text, a long text, a text over the cap and a number.
    void limitsFromTheColumnDefinitions()
    {
        BaseDePrueba base;
        QVERIFY2(base.ok(), qPrintable(base.error()));
        QSqlQuery q(gDB().gCnn->baseQt());
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T_LIMITES (Fecha DATE, Nombre VARCHAR(30), Notas NTEXT, "
                                      "Enorme VARCHAR(60000), Cantidad INTEGER)")));
        Arreglo a({QStringLiteral("fecha"), QStringLiteral("NOMBRE"), QStringLiteral("Notas"), QStringLiteral("Enorme"),
                   QStringLiteral("Cantidad"), QStringLiteral("Otra")});
        // A starting value that none of the columns produces, so a box that was left alone can be
        // told from one that was set to 0.
        for (QLineEdit* e : a.matriz)
            FijarMaxLengthTexto(e, 5);
        gTexto.ClsLimitaTextos(a.matriz, QStringLiteral("T_LIMITES"), gDB().gConnString);
        // Ten characters is the length of dd/mm/yyyy. The FECHA Tag set with it is what switches
        // the key filter to the date mask.
        QCOMPARE(MaxLengthTexto(a.matriz[0]), 10);
        QCOMPARE(a.matriz[0]->property("Tag").toString(), QStringLiteral("FECHA"));
        QCOMPARE(MaxLengthTexto(a.matriz[1]), 30);
        QCOMPARE(MaxLengthTexto(a.matriz[2]), 50000);
        // The declared 60000 is cut to 50000, the same limit that the NTEXT column gets.
        QCOMPARE(MaxLengthTexto(a.matriz[3]), 50000);
        // Length 0 without a Tag is what the key filter treats as a numeric box; see the number
        // rows of masks_data().
        QCOMPARE(MaxLengthTexto(a.matriz[4]), 0);
        QVERIFY(!a.matriz[4]->property("Tag").isValid());
        // No column is called Otra, so the box keeps the 5 it started with.
        QCOMPARE(MaxLengthTexto(a.matriz[5]), 5);
        // An unknown table changes nothing and says nothing.
        platform::ScopedScript s;
        gTexto.ClsLimitaTextos(a.matriz, QStringLiteral("NO_EXISTE"));
        QCOMPARE(s->shown.size(), 0);
    }

    // Each row gives the Tag, the length, the text before, the keys typed and the text expected. A
    // masked box always holds its full length, with blanks in the places not yet filled.
    void masks_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("despues");
        QTest::newRow("date skips the separators") << "FECHA" << 10 << "" << "01012024" << "01/01/2024";
        // A refused letter does not use up a place: after 0 and a, the 1 still lands in the second
        // position, giving 01.
        QTest::newRow("date refuses letters") << "fecha" << 10 << "" << "0a1" << "01/  /    ";
        QTest::newRow("time") << "FMTHORA" << 5 << "" << "0930" << "09:30";
        QTest::newRow("time refuses letters") << "FMTHORA" << 5 << "" << "1x2" << "12:  ";
        QTest::newRow("plate") << "FMTPATENTE" << 7 << "" << "abc123" << "ABC 123";
        // Unlike the date, a wrong character in a plate does use up its place. The 1 leaves a
        // blank in the second position and the c goes into the third.
        QTest::newRow("plate: digits in the letters") << "FMTPATENTE" << 7 << "" << "a1c" << "A C    ";
        // After ABC the separator is skipped; d leaves the first digit blank, 1 fills the second
        // and e leaves the third blank.
        QTest::newRow("plate: letters in the digits") << "FMTPATENTE" << 7 << "" << "abcd1e" << "ABC  1 ";
        QTest::newRow("number: point becomes comma") << "" << 0 << "" << "-12.5" << "-12,5";
        // The point counts as a second comma and is dropped, but the 3 after it is accepted: 1,2
        // becomes 1,23.
        QTest::newRow("number: second decimal refused") << "" << 0 << "" << "1,2.3" << "1,23";
        QTest::newRow("number: letters refused") << "" << 0 << "" << "1a2b" << "12";
        QTest::newRow("limited box is not numeric") << "" << 20 << "" << "a.b" << "a.b";
    }
    void masks()
    {
        QFETCH(QString, tag);
        QFETCH(int, maxLength);
        QFETCH(QString, antes);
        QFETCH(QString, tecleado);
        QFETCH(QString, despues);
        Caja c(tag, maxLength);
        c.e->setText(antes);
        // setText() leaves the cursor at the end, and the masks write at the cursor, so typing has
        // to start from the first place.
        c.e->setCursorPosition(0);
        QTest::keyClicks(c.e, tecleado);
        QCOMPARE(c.e->text(), despues);
    }

    // Return validates the complete text. An invalid value empties the whole box and a valid one
    // stays as it was.
    void enterChecksDatesTimesAndPlates_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("despues");
        QTest::newRow("impossible date") << "FECHA" << 10 << "31/02/2024" << "";
        // 2024 is a leap year, so 29 February is accepted, while the 31st in the row above is not.
        QTest::newRow("valid date") << "FECHA" << 10 << "29/02/2024" << "29/02/2024";
        QTest::newRow("impossible time") << "FMTHORA" << 5 << "25:10" << "";
        QTest::newRow("valid time") << "FMTHORA" << 5 << "23:59" << "23:59";
        // Has the full seven characters, but the third letter is a blank, so length alone is not
        // enough.
        QTest::newRow("plate without third letter") << "FMTPATENTE" << 7 << "AB  123" << "";
        QTest::newRow("plate") << "FMTPATENTE" << 7 << "ABC 123" << "ABC 123";
    }
    void enterChecksDatesTimesAndPlates()
    {
        QFETCH(QString, tag);
        QFETCH(int, maxLength);
        QFETCH(QString, texto);
        QFETCH(QString, despues);
        Caja c(tag, maxLength);
        c.e->setText(texto);
        QTest::keyClick(c.e, Qt::Key_Return);
        QCOMPARE(c.e->text(), despues);
    }

    void backspaceInADate()
    {
        Caja c(QStringLiteral("FECHA"), 10);
        QTest::keyClicks(c.e, QStringLiteral("0101"));
        QCOMPARE(c.e->text(), QStringLiteral("01/01/    "));
        // Position 4 lies just after the 0 of the month. Backspace blanks that digit instead of
        // removing it, so the text keeps its ten characters, and the cursor moves to 3.
        c.e->setCursorPosition(4);
        QTest::keyClick(c.e, Qt::Key_Backspace);
        QCOMPARE(c.e->text(), QStringLiteral("01/ 1/    "));
        QCOMPARE(c.e->cursorPosition(), 3);
        // The character before position 3 is a separator. It is stepped over and the day's second
        // digit is blanked instead.
        QTest::keyClick(c.e, Qt::Key_Backspace);
        QCOMPARE(c.e->text(), QStringLiteral("0 / 1/    "));
    }

    void keyCodesAndFocusMoves()
    {
        // These are Windows virtual key codes, not Qt::Key values: 13 is Enter, 38 up and 40 down.
        // Tab, Escape, left, right and the letter A are not accepted.
        for (int k : {13, 38, 40})
            QVERIFY(gTexto.ClsValidar(k));
        for (int k : {9, 27, 37, 39, 65})
            QVERIFY(!gTexto.ClsValidar(k));

        QWidget f;
        auto* lay = new QVBoxLayout(&f);
        QLineEdit* cajas[3];
        for (QLineEdit*& e : cajas) {
            e = new QLineEdit(&f);
            lay->addWidget(e);
        }
        f.show();
        QApplication::setActiveWindow(&f);
        // focusWidget() reports a box only while its window is active, so the moves below cannot
        // be checked before this.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        cajas[0]->setFocus();
        // Enter and down go to the next box and up goes back; a letter leaves the focus where it
        // is.
        gTexto.ClsKeyDown(13);
        QCOMPARE(QApplication::focusWidget(), cajas[1]);
        gTexto.ClsKeyDown(40);
        QCOMPARE(QApplication::focusWidget(), cajas[2]);
        gTexto.ClsKeyDown(38);
        QCOMPARE(QApplication::focusWidget(), cajas[1]);
        gTexto.ClsKeyDown(65);
        QCOMPARE(QApplication::focusWidget(), cajas[1]);
    }

    void selectOnFocus()
    {
        QLineEdit e(QStringLiteral("  abc  "));
        gTexto.ClsEnfoque(&e);
        QVERIFY(!e.hasSelectedText());
        // Passing the argument at all turns the selection on, even with the value false.
        gTexto.ClsEnfoque(&e, QVariant(false));
        QCOMPARE(e.selectionStart(), 0);
        // The selection has the length of the trimmed text but starts at the first character of
        // the untrimmed one: abc gives 3, so two blanks and the a are selected. A text of blanks
        // gives length 0 and no selection.
        QCOMPARE(e.selectedText(), QStringLiteral("  a"));
        QLineEdit blancos(QStringLiteral("   "));
        gTexto.ClsEnfoque(&blancos, QVariant(1));
        QVERIFY(!blancos.hasSelectedText());
    }

    // The first call clears the array from a given Index on, together with the description label,
    // the total and one label named by the caller. The later calls each name a single control.
    void clearsTheFormsInputs()
    {
        Arreglo a({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        auto* desc = new QLabel(QStringLiteral("desc"), &a.form);
        desc->setObjectName(QStringLiteral("LBLDESC"));
        auto* propia = new QLabel(QStringLiteral("propia"), &a.form);
        propia->setObjectName(QStringLiteral("lblCliente"));
        auto* total = new QLineEdit(QStringLiteral("9"), &a.form);
        total->setObjectName(QStringLiteral("TxtTotal"));
        auto* otra = new QLineEdit(QStringLiteral("queda"), &a.form);
        otra->setObjectName(QStringLiteral("txtOtra"));
        auto* chk = new QCheckBox(&a.form);
        chk->setObjectName(QStringLiteral("chkOtra"));
        chk->setChecked(true);
        auto* opt = new QRadioButton(&a.form);
        opt->setObjectName(QStringLiteral("optUno"));
        opt->setChecked(true);
        for (QLineEdit* e : a.matriz)
            e->setText(QStringLiteral("x"));

        // Starts at Index 1, so box 0 keeps its x. LBLDESC and TxtTotal are cleared without being
        // named; txtOtra and chkOtra are not touched.
        gTexto.ClsInicializa(&a.form, 1, QStringLiteral("LBLCLIENTE"));
        QCOMPARE(a.matriz[0]->text(), QStringLiteral("x"));
        QVERIFY(a.matriz[1]->text().isEmpty() && a.matriz[2]->text().isEmpty());
        QVERIFY(desc->text().isEmpty());
        QVERIFY(propia->text().isEmpty());
        QVERIFY(total->text().isEmpty());
        QCOMPARE(otra->text(), QStringLiteral("queda"));
        QVERIFY(chk->isChecked());

        gTexto.ClsInicializa(&a.form, 0, QStringLiteral(".."), QStringLiteral("CHKOTRA"));
        QVERIFY(!chk->isChecked());
        // optUno is the only radio button under its parent. Qt refuses to uncheck the checked one
        // among several auto-exclusive siblings, so a second one here would change the outcome.
        gTexto.ClsInicializa(&a.form, 0, QStringLiteral(".."), QStringLiteral("optuno"));
        QVERIFY(!opt->isChecked());
        gTexto.ClsInicializa(&a.form, 0, QStringLiteral(".."), QStringLiteral("txtOtra"));
        QVERIFY(otra->text().isEmpty());
        // With a control named in the fourth argument the array is left alone, even though the
        // start Index is 0.
        QCOMPARE(a.matriz[0]->text(), QStringLiteral("x"));
    }
};

QTEST_MAIN(TstDllTexto)
#include "tst_dll_texto.moc"

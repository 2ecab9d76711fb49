// The notice window (Dll_Display) and the self-closing notice (MostrarMensajeTemporal),
// on the themed windows and through the seam when no themed interaction is installed.
#include "data/Dll_Display.h"
#include "forms_support/FrmMsgBox.h"
#include "forms_support/InteraccionFormularios.h"
#include "forms_support/Lbf_CtrlDisplay.h"
#include "forms_support/WidgetInteraction.h"
#include "platform/ui/UserInteraction.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

namespace {
// Installs the themed interaction for one test and puts the previous seam back.
struct ConVentanas {
    // The member initializer runs before the constructor body, so this holds the seam that was
    // current before InstalarInteraccionFormularios replaces it. The destructor hands it back also
    // when a failed check returns early from the test.
    std::shared_ptr<platform::UserInteraction> antes = platform::currentUserInteraction();
    ConVentanas() { InstalarInteraccionFormularios(); }
    ~ConVentanas() { platform::setUserInteraction(antes); }
};

// Takes the first visible FrmMsgBox among the top-level widgets. A notice that still exists but is
// hidden does not count, so a null result means that none is on show.
FrmMsgBox* AvisoAbierto()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FrmMsgBox*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Joins the three line labels with a bar so that one comparison covers them all: "a|b|" means the
// third line is empty.
QString Lineas(const Lbf_CtrlDisplay* v)
{
    return v->LblCtrol[0]->text() + u'|' + v->LblCtrol[1]->text() + u'|' + v->LblCtrol[2]->text();
}
}  // namespace

// MostrarMensajeTemporal does not return until the notice is done, so a test that must look at the
// open notice arms a single-shot timer before the call. The timer's lambda runs while the call
// waits, copies what it sees into locals and clicks if needed, and the checks come after the
// return. The checks stay out of the lambdas because a failing QVERIFY there would only return
// from the lambda and let the test run on.
class TstAvisos : public QObject {
    Q_OBJECT
private slots:
    void noticeClosesItselfAfterItsWait()
    {
        ConVentanas v;
        QString titulo;
        QList<bool> visibles;
        // 300 ms falls well inside the one second wait. The visibility of the images must be read
        // here, since isVisible() is false for a child once its window is hidden.
        QTimer::singleShot(300, [&] {
            if (FrmMsgBox* f = AvisoAbierto()) {
                titulo = f->windowTitle();
                for (QLabel* im : f->Image1)
                    visibles << im->isVisible();
            }
        });
        QElapsedTimer reloj;
        reloj.start();
        MostrarMensajeTemporal(QStringLiteral("Finalizado"), 64, QStringLiteral("Importacion"), 1);
        // The lower limit leaves 50 ms of timer slack on the one second wait; the upper one is
        // wide so that a slow machine still passes.
        QVERIFY2(reloj.elapsed() >= 950 && reloj.elapsed() < 4000, qPrintable(QString::number(reloj.elapsed())));
        QCOMPARE(titulo, QStringLiteral("Importacion"));
        // Style 64 selects image 1, so of the five images only the second is visible. The list
        // stays empty, and the comparison fails, if the timer found no notice.
        QCOMPARE(visibles, (QList<bool>{false, true, false, false, false}));
        QVERIFY(!AvisoAbierto());
    }

    void buttonClosesAtOnceButCallerWaitsOutTheTime()
    {
        ConVentanas v;
        bool cerradoAlMomento = false;
        QTimer::singleShot(200, [&] {
            if (FrmMsgBox* f = AvisoAbierto())
                QTest::mouseClick(f->CmdAceptar, Qt::LeftButton);
            // Looks 50 ms after the click, at about 250 ms, long before the one second wait would
            // close the notice by itself. The captured locals are still alive because the call
            // below has not returned.
            QTimer::singleShot(50, [&] { cerradoAlMomento = AvisoAbierto() == nullptr; });
        });
        QElapsedTimer reloj;
        reloj.start();
        MostrarMensajeTemporal(QStringLiteral("x"), 0, QStringLiteral("t"), 1);
        QVERIFY(cerradoAlMomento);
        // The notice went at about 200 ms, yet the call must still last its full second: the
        // button closes the window but does not shorten the caller's wait.
        QVERIFY2(reloj.elapsed() >= 950, qPrintable(QString::number(reloj.elapsed())));
    }

    // The notice stands clear of the buttons at the bottom of the window below it, and a
    // click meant for it (a double click, or one while the caller still waits) never reaches
    // that window; later clicks do.
    void clickOnTheNoticeNeverReachesTheWindowBelow()
    {
        ConVentanas v;
        QWidget forma;
        forma.resize(500, 300);
        auto* salir = new QPushButton(QStringLiteral("Salir"), &forma);
        salir->setGeometry(200, 260, 100, 30);
        forma.show();
        forma.activateWindow();
        // show() and activateWindow() only ask the window system, so the test waits until the
        // window is really active before a notice is opened over it.
        QVERIFY(QTest::qWaitForWindowActive(&forma));
        int salidas = 0;
        QObject::connect(salir, &QPushButton::clicked, [&] { ++salidas; });
        QRect aviso, boton;
        QTimer::singleShot(200, [&] {
            if (FrmMsgBox* f = AvisoAbierto()) {
                aviso = f->frameGeometry();
                // The button's position is relative to its parent, while frameGeometry() of the
                // notice is in screen coordinates. Both must be in the same system for the
                // intersects() check to mean anything.
                boton = QRect(salir->mapToGlobal(QPoint(0, 0)), salir->size());
                QTest::mouseClick(f->CmdAceptar, Qt::LeftButton);
            }
            // At about 220 ms the notice is closed but the caller is still in its one second wait.
            // The clicks go straight to the button below, and none of them may reach its clicked
            // signal.
            QTimer::singleShot(20, [&] {
                QTest::mouseDClick(salir, Qt::LeftButton);
                QTest::mouseClick(salir, Qt::LeftButton);
            });
        });
        MostrarMensajeTemporal(QStringLiteral("se detectaron errores"), 0, QStringLiteral("ATENCION"), 1);
        // An empty rectangle means the timer found no notice. Without this check the next one
        // would pass for nothing, as an empty rectangle intersects no other.
        QVERIFY(!aviso.isEmpty());
        QVERIFY2(!aviso.intersects(boton), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(aviso.x()).arg(aviso.y()).arg(aviso.width()).arg(aviso.height())));
        QCOMPARE(salidas, 0);
        // Waits longer than the double click interval, so the next click counts as a new one and
        // not as the tail of the earlier clicks. It must get through and bring the count to 1.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QTest::mouseClick(salir, Qt::LeftButton);
        QCOMPARE(salidas, 1);
    }

    void withoutWaitItStaysUntilTheButton()
    {
        ConVentanas v;
        // A wait of 0 means no time limit, so this click is what ends the call. A return before
        // 1100 ms would show that the notice closed by itself; the missing 100 ms is timer slack.
        QTimer::singleShot(1200, [&] {
            if (FrmMsgBox* f = AvisoAbierto())
                QTest::mouseClick(f->CmdAceptar, Qt::LeftButton);
        });
        QElapsedTimer reloj;
        reloj.start();
        MostrarMensajeTemporal(QStringLiteral("x"), 16, QStringLiteral("t"), 0);
        QVERIFY(reloj.elapsed() >= 1100);
        QVERIFY(reloj.elapsed() < 3000);
    }

    // The box fits its text: a run's end notice of three lines, one a long report path, shows
    // every line whole (none cut at the top, no last word lost); a short text keeps the design
    // size.
    void theBoxFitsItsText_data()
    {
        QTest::addColumn<QString>("texto");
        // The path has no spaces, so wrapping between words cannot split it.
        const QString informe = QStringLiteral("/home/") + QString(60, u'u')
                                + QStringLiteral("/.local/share/KTImportarComprobantes/informes/"
                                                 "CUENTAS_INEXISTENTES_20261218_101010.txt");
        QTest::newRow("short") << QStringLiteral("Finalizado");
        QTest::newRow("end of run 10 with refusals")
            << QStringLiteral("Finalizado con 3 rechazados\r\nInforme: ") + informe
                   + QStringLiteral("\r\nEl informe y el visor de la transmision 10 dicen por que.");
        // Forty names of 13 characters and 39 slashes make 559 characters without a space, which
        // forces breaks inside the path.
        QTest::newRow("wider than the screen")
            << QStringLiteral("Informe: /") + QStringList(QList<QString>(40, QStringLiteral("carpeta_larga"))).join(u'/');
    }
    void theBoxFitsItsText()
    {
        QFETCH(QString, texto);
        FrmMsgBox f(texto, QStringLiteral("ATENCION"), 0);
        f.show();
        // Sizes are read only once the window is exposed, when its layout has been applied.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QLabel* l = f.LblMensaje;
        QVERIFY(f.width() >= FrmMsgBox::TamanoDiseno().width());
        QVERIFY(f.height() >= FrmMsgBox::TamanoDiseno().height());
        QVERIFY(f.width() <= f.screen()->availableGeometry().width());
        // The label is as tall as its wrapped text and as wide as its longest line.
        QVERIFY2(l->height() >= l->heightForWidth(l->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(l->height()).arg(l->heightForWidth(l->width()))));
        const QFontMetrics fm(l->font());
        // A line holding the zero width space U+200B has been given places to break and may take
        // several rows, so its full length can exceed the label. Lines without it must fit in one
        // row.
        for (const QString& linea : l->text().split(u'\n'))
            if (!linea.contains(QChar(0x200B)))
                QVERIFY2(fm.horizontalAdvance(linea) <= l->contentsRect().width(), qPrintable(linea));
        // Apart from the break marks and CR LF turned into LF, the text must be the one passed in.
        // text() returns a copy, so remove() does not alter the label.
        QCOMPARE(l->text().remove(QChar(0x200B)), QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // The button below the text, inside the box.
        QVERIFY(f.CmdAceptar->geometry().top() >= l->geometry().bottom());
        QVERIFY(f.CmdAceptar->geometry().bottom() <= f.height());
        if (texto == QLatin1String("Finalizado"))
            QCOMPARE(f.size(), FrmMsgBox::TamanoDiseno());
    }

    // A long notice over a narrow window near an edge of a small screen stands inside the
    // screen, no wider than it, its text wrapped and whole; so does a message box.
    void aLongNoticeStaysOnTheScreen_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("lado");  // where the narrow window stands: 0 left, 1 right, 2 bottom right
        const QString errores = QStringLiteral("se detectaron errores, verifique el archivo /home/")
                                + QString(70, u'u')
                                + QStringLiteral("/.local/share/KTImportarComprobantes/informes/"
                                                 "KTImportarCliProv_errores_20261218_101010.txt");
        // 300 letters with neither space nor slash, so there is no natural place to break.
        const QString sinCortes = QStringLiteral("Informe: ") + QString(300, u'x');
        for (int lado = 0; lado < 3; ++lado) {
            QTest::addRow("error file, side %d", lado) << errores << lado;
            QTest::addRow("one word wider than the screen, side %d", lado) << sinCortes << lado;
        }
    }
    void aLongNoticeStaysOnTheScreen()
    {
        QFETCH(QString, texto);
        QFETCH(int, lado);
        ConVentanas v;
        const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget forma;
        forma.resize(220, 160);
        // QRect::right() and bottom() are the last pixel inside, hence the + 1. On a screen 800
        // wide starting at 0, right() is 799 and the window starts at 580, covering 580 to 799.
        forma.move(lado == 0 ? pantalla.topLeft()
                             : QPoint(pantalla.right() + 1 - 220, lado == 1 ? pantalla.top() : pantalla.bottom() + 1 - 160));
        forma.show();
        forma.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&forma));
        QRect aviso;
        QString mostrado;
        bool entero = false;
        QTimer::singleShot(200, [&] {
            if (FrmMsgBox* f = AvisoAbierto()) {
                aviso = f->frameGeometry();
                QLabel* l = f->LblMensaje;
                mostrado = l->text();
                // True when the label is at least as tall as its wrapped text needs and its right
                // edge lies inside the notice. It starts as false, so a notice that never opened
                // fails too.
                entero = l->height() >= l->heightForWidth(l->width()) && l->geometry().right() < f->width();
                QTest::mouseClick(f->CmdAceptar, Qt::LeftButton);
            }
        });
        // The last argument is 0, so the call ends with the click made by the timer above.
        MostrarMensajeTemporal(texto, 0, QStringLiteral("ATENCION"), 0);
        const auto donde = QStringLiteral("%1,%2 %3x%4 in %5x%6")
                               .arg(aviso.x()).arg(aviso.y()).arg(aviso.width()).arg(aviso.height())
                               .arg(pantalla.width()).arg(pantalla.height());
        QVERIFY2(!aviso.isEmpty(), "no notice");
        QVERIFY2(pantalla.contains(aviso), qPrintable(donde));
        QVERIFY(entero);
        QCOMPARE(mostrado.remove(QChar(0x200B)), texto);

        // A message box with the same text, over the same window.
        platform::WidgetInteraction cajas;
        QRect caja;
        // messageBox() blocks until the dialog is closed, so the timer has to be armed first. It
        // records the frame and then accepts the dialog to let the call return.
        QTimer::singleShot(200, [&] {
            if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                caja = m->frameGeometry();
                m->accept();
            }
        });
        cajas.messageBox(texto, platform::vbExclamation, QStringLiteral("Aviso"));
        QVERIFY2(!caja.isEmpty(), "no message box");
        QVERIFY2(pantalla.contains(caja), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(caja.x()).arg(caja.y())
                                                        .arg(caja.width()).arg(caja.height())));
    }

    void imageByExactStyle_data()
    {
        QTest::addColumn<int>("estilo");
        QTest::addColumn<int>("imagen");
        QTest::newRow("stop") << 16 << 0;
        QTest::newRow("information") << 64 << 1;
        QTest::newRow("question") << 32 << 2;
        QTest::newRow("exclamation") << 48 << 3;
        QTest::newRow("none") << 0 << 4;
        // The style is compared whole, not bit by bit: 20 is 16 + 4, and although it contains the
        // stop value it gives 4, the same as no image.
        QTest::newRow("stop plus buttons") << 20 << 4;
    }
    void imageByExactStyle()
    {
        QFETCH(int, estilo);
        QFETCH(int, imagen);
        QCOMPARE(FrmMsgBox::ImagenDeEstilo(estilo), imagen);
    }

    void headlessNoticeOnlyLogs()
    {
        auto antes = platform::currentUserInteraction();
        platform::setUserInteraction(std::make_shared<platform::HeadlessInteraction>());
        QElapsedTimer reloj;
        reloj.start();
        MostrarMensajeTemporal(QStringLiteral("x"), 16, QStringLiteral("t"), 5);
        // The seam goes back before the check, because a failing QVERIFY returns at once and would
        // leave the headless one installed for the next tests. The 500 ms limit shows that the 5
        // second wait is skipped.
        platform::setUserInteraction(antes);
        QVERIFY(reloj.elapsed() < 500);
    }

    void cancelClickIsReportedUntilClosed()
    {
        ConVentanas v;
        // gDisplay is a global shared by the tests, so a window opened here must be closed before
        // the end or the next test would start with it.
        gDisplay.CartelInicio(QStringLiteral("Exportando"), true);
        Lbf_CtrlDisplay* w = gDisplay.Ventana();
        QVERIFY(w && w->isVisible());
        QVERIFY(w->CmdDisplayCancelar->isVisible());
        QCOMPARE(w->CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));
        QCOMPARE(w->windowOpacity(), 200.0 / 255.0);
        // Starts as true to prove that CartelMostrar writes the flag in both directions: it must
        // come back false while nobody has pressed Cancel.
        bool cancelado = true;
        gDisplay.CartelMostrar(cancelado, QStringLiteral("Fila 1"), QStringLiteral("de 10"));
        QVERIFY(!cancelado);
        QTest::mouseClick(w->CmdDisplayCancelar, Qt::LeftButton);
        gDisplay.CartelMostrar(cancelado, QStringLiteral("Fila 2"));
        QVERIFY(cancelado);
        // Only the first line was given in the last call, so "de 10" stays from the call before.
        // The third line was never set and is empty.
        QCOMPARE(Lineas(w), QStringLiteral("Fila 2|de 10|"));
        // A null line shows empty; lines not given keep their text.
        gDisplay.CartelMostrar(cancelado, std::nullopt, QVariant());
        QCOMPARE(Lineas(w), QStringLiteral("Fila 2||"));
        QVERIFY(cancelado);
        // A new start on the same window does not reset the cancel.
        gDisplay.CartelInicio(QStringLiteral("otra"), true);
        // A call without lines changes no text and just reads the cancel state.
        gDisplay.CartelMostrar(cancelado);
        QVERIFY(cancelado);
        gDisplay.CartelCerrar();
        // After the close there is no window, so w must not be used from here on. The cancel went
        // with it, and the next start reports false again.
        QVERIFY(!gDisplay.Ventana());
        gDisplay.CartelInicio(QStringLiteral("nueva"), true);
        gDisplay.CartelMostrar(cancelado);
        QVERIFY(!cancelado);
        gDisplay.CartelCerrar();
    }

    void animationRunsTwelveFrames()
    {
        ConVentanas v;
        gDisplay.CartelInicio(QStringLiteral("t"), false);
        Lbf_CtrlDisplay* w = gDisplay.Ventana();
        QVERIFY(!w->CmdDisplayCancelar->isVisible());
        QSet<int> vistos;
        QElapsedTimer reloj;
        reloj.start();
        // Looks about every 20 ms for 1.6 seconds and keeps each frame number once. To see all
        // twelve, a frame may last at most about 133 ms on average (1600 / 12).
        while (reloj.elapsed() < 1600) {
            bool c = true;
            gDisplay.CartelMostrar(c);
            QVERIFY(!c);
            vistos.insert(w->Image1->cuadro());
            QTest::qWait(20);
        }
        QCOMPARE(vistos.size(), 12);
        gDisplay.CartelCerrar();
    }

    void closeWithoutStartLeavesNothing()
    {
        ConVentanas v;
        gDisplay.CartelCerrar();
        QVERIFY(!gDisplay.Ventana());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<Lbf_CtrlDisplay*>(w) || !w->isVisible());
    }

    void topmostKeepsPlaceAndSize()
    {
        ConVentanas v;
        gDisplay.CartelInicio(QStringLiteral("t"), true);
        Lbf_CtrlDisplay* w = gDisplay.Ventana();
        const QRect antes = w->geometry();
        // Qt hides a widget when its window flags change, so the setter has to show it again in
        // the same place. The geometry and visibility checks below cover that.
        gDisplay.setSiempre_Visible(true);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        gDisplay.setSiempre_Visible(false);
        QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(w->geometry(), antes);
        QVERIFY(w->isVisible());
        gDisplay.CartelCerrar();
    }

    void guardClosesTheWindowOnAFailingPath()
    {
        ConVentanas v;
        try {
            GuardaCartel cartel(QStringLiteral("Importando"), true);
            QVERIFY(gDisplay.Ventana() && gDisplay.Ventana()->isVisible());
            // Unwinding destroys the guard before the handler runs, so the window must already be
            // gone after the catch.
            throw std::runtime_error("fallo del paso");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(!gDisplay.Ventana());
    }

    void withoutThemedWindowsTheLinesGoThroughTheSeam()
    {
        platform::ScopedScript s;
        s->push(true);  // the script presses Cancel at the second look
        gDisplay.CartelInicio(QStringLiteral("Conectando Base de Datos"), true);
        bool c = true;
        gDisplay.CartelMostrar(c, QStringLiteral("uno"), QStringLiteral("dos"));
        QVERIFY(c);
        gDisplay.CartelMostrar(c, QStringLiteral("tres"));
        // Here the flag follows the script's answer to each look and can return to false, unlike
        // the themed window, where a cancel holds until it is closed.
        QVERIFY(!c);
        gDisplay.CartelCerrar();
        QVERIFY(!gDisplay.Ventana());
        const auto p = s->ofKind(QStringLiteral("progress"));
        // Two entries, one for each CartelMostrar: the start adds none of this kind. The second
        // still carries "dos", so the kept lines work without a window too.
        QCOMPARE(p.size(), 2);
        QCOMPARE(p[0].text, QStringLiteral("uno\ndos"));
        QCOMPARE(p[1].text, QStringLiteral("tres\ndos"));
        QCOMPARE(s->ofKind(QStringLiteral("progress-close")).size(), 1);
    }

    void seamProgressUsesTheThemedWindow()
    {
        ConVentanas v;
        // The opposite direction: a call on the seam ends up in the gDisplay window. The two lines
        // fill the first two labels and leave the third empty.
        platform::ui().progressShow({QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(gDisplay.Ventana() && gDisplay.Ventana()->isVisible());
        QCOMPARE(Lineas(gDisplay.Ventana()), QStringLiteral("a|b|"));
        QVERIFY(!platform::ui().progressCancelled());
        platform::ui().progressClose();
        QVERIFY(!gDisplay.Ventana());
    }
};

QTEST_MAIN(TstAvisos)
#include "tst_avisos.moc"

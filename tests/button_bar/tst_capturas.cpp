// Pictures of the button bar for a person to look at: set KT_CAPTURAS to a folder (and run
// under a display server to see the real windows).
#include "button_bar/UtilQz.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// An unset variable and an empty one both give an empty string, which init() takes as the sign to
// skip.
QString Carpeta() { return qEnvironmentVariable("KT_CAPTURAS"); }

// A failed QVERIFY leaves just this helper: the test is marked as failed, but capturas() goes on
// to the next picture. The folder has to exist already, since saving does not create it.
void Guardar(QWidget* w, const QString& nombre)
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Lets pending layout and paint events run before the grab.
    QTest::qWait(50);
    QVERIFY(w->grab().save(Carpeta() + u'/' + nombre + QStringLiteral(".png")));
}

// A white outline glyph on transparency, as the icon files are.
void Icono(const QString& ruta, int forma)
{
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::white, 5));
    // The shapes repeat after four, so with eight tags index 4 (PANTALLA) gets the same circle as
    // index 0 (NUEVO).
    switch (forma % 4) {
    case 0: g.drawEllipse(10, 10, 44, 44); break;
    case 1: g.drawRect(12, 12, 40, 40); break;
    case 2: g.drawLine(10, 32, 54, 32); g.drawLine(32, 10, 32, 54); break;
    default: g.drawPolygon(QPolygon({QPoint(32, 8), QPoint(56, 54), QPoint(8, 54)})); break;
    }
    // The painter is still in scope here, so painting is ended by hand before the image is read
    // for saving.
    g.end();
    img.save(ruta, "PNG");
}

// The parent owns the bar. The fixed size keeps a layout from stretching it.
UtilQz* Bar(QWidget* padre, int ancho, int alto)
{
    auto* b = new UtilQz(padre);
    b->setFixedSize(ancho, alto);
    return b;
}
}  // namespace

class TstCapturas : public QObject {
    Q_OBJECT
private slots:
    // A skip raised in init() also skips the test function it precedes, so no window is opened
    // without a folder.
    void init()
    {
        if (Carpeta().isEmpty())
            QSKIP("KT_CAPTURAS not set");
    }

    void capturas()
    {
        // Removed with its files when capturas() returns, so it has to outlive each bar that loads
        // icons from it.
        QTemporaryDir iconos;
        const QStringList tags = {"NUEVO", "BORRAR", "REPORTE", "CONSULTAR", "PANTALLA", "IMPRESORA", "GRABAR", "CERRAR"};
        for (int i = 0; i < tags.size(); ++i)
            Icono(iconos.path() + u'/' + tags[i] + QStringLiteral(".png"), i);

        // The default set, vertical, context theme.
        QWidget uno;
        auto* lay1 = new QHBoxLayout(&uno);
        lay1->addWidget(Bar(&uno, 80, 560));
        auto* conIconos = Bar(&uno, 80, 560);
        conIconos->LoadIconsFromFolder(iconos.path());
        lay1->addWidget(conIconos);
        Guardar(&uno, QStringLiteral("barra_vertical"));

        // Horizontal with icons: badge, attention dot, checked printer, a disabled and a
        // hovered item.
        QWidget dos;
        auto* h = Bar(&dos, 900, 90);
        h->move(0, 0);
        h->LoadDefaultItemsReportes();
        h->AddItem(QStringLiteral("NUEVO"), QStringLiteral("Nuevo"));
        h->AddItem(QStringLiteral("GRABAR"), QStringLiteral("Grabar"));
        // No picture is made for MENSAJES, so this item is drawn without an icon of its own.
        h->AddItem(QStringLiteral("MENSAJES"), QStringLiteral("Mensajes"));
        h->LoadIconsFromFolder(iconos.path());
        h->SetItemBadge(QStringLiteral("CONSULTAR"), 7);
        h->SetItemBadge(QStringLiteral("MENSAJES"), 120);
        h->SetItemAttention(QStringLiteral("NUEVO"), true);
        h->SetItemChecked(QStringLiteral("IMPRESORA"), true);
        h->SetItemEnabled(QStringLiteral("CERRAR"), false);
        dos.resize(900, 90);
        dos.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dos));
        // The hover is set in the model by index, found by tag, so the picture does not depend on
        // where the mouse is.
        h->Modelo().FijarItemResaltado(h->Modelo().BuscarItem(QStringLiteral("GRABAR")));
        Guardar(&dos, QStringLiteral("barra_horizontal"));

        // Title-only rows.
        QWidget tres;
        auto* t = Bar(&tres, 420, 140);
        t->FijarPropiedad(QStringLiteral("SoloTitulo"), true);
        // PLANILLA, for one, is hidden in the default set and would otherwise be missing from the
        // rows.
        for (const char* tag : {"PLANILLA", "CLIENTE", "UNIDADNEGOCIO"})
            t->SetItemVisible(QString::fromLatin1(tag), true);
        t->SetItemEnabled(QStringLiteral("BORRAR"), false);
        t->SetActive(QStringLiteral("NUEVO"));
        tres.resize(420, 140);
        Guardar(&tres, QStringLiteral("barra_solo_titulo"));

        // The five themes and the dark preset.
        QWidget cuatro;
        auto* lay4 = new QHBoxLayout(&cuatro);
        // Passes 1 to 5 apply the numbered theme; pass 6 applies the preset instead.
        for (int tema = 1; tema <= 6; ++tema) {
            // The column has no parent until addLayout() hands it to lay4; the label becomes a
            // child of the window at that moment too.
            auto* col = new QVBoxLayout;
            auto* b = Bar(&cuatro, 80, 520);
            b->LoadIconsFromFolder(iconos.path());
            if (tema <= 5)
                b->ApplyColorStyle(tema);
            else
                b->AplicarEstiloVSCode(true, 42);
            b->SetActive(QStringLiteral("REPORTE"));
            // Index 1 is BORRAR in the default set, so each column shows a hovered item as well as
            // the active REPORTE.
            b->Modelo().FijarItemResaltado(1);
            col->addWidget(new QLabel(tema <= 5 ? QStringLiteral("Tema %1").arg(tema) : QStringLiteral("VSCode")));
            col->addWidget(b);
            lay4->addLayout(col);
        }
        Guardar(&cuatro, QStringLiteral("barra_temas"));
    }
};

QTEST_MAIN(TstCapturas)
#include "tst_capturas.moc"

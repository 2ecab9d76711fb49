// The button bar: its model without a display (store, items, layouts, paint decisions,
// themes, icons, properties, style lookup) and the real widget driven offscreen.
#include "button_bar/ModUtilQzBar.h"
#include "button_bar/ModeloUtilQz.h"
#include "button_bar/UtilQz.h"
#include "forms_support/ModEstilos.h"
#include "platform/core/KtError.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using M = ModeloUtilQz;

namespace {
// A bar model with a measurer of 100 twips per character and 15 twips per pixel.
struct Barra {
    ModeloUtilQz m;
    // The log of what the bar reported: clicks takes tags, checks takes captions with + for
    // checked and - for unchecked, as in "Impresora+".
    QStringList clicks, checks;
    // With nueva false InitProperties() is left out, which is the state the restore tests need
    // before ReadProperties().
    Barra(bool nueva = true)
    {
        // The font size is ignored, so widths can be worked out by hand: "Nuevo" is 500 wide at
        // any size.
        m.medir = [](const QString& t, double) { return t.size() * 100.0; };
        m.altoTexto = [](double) { return 200.0; };
        // This handler and the next capture this, so a Barra must not be copied: the copy would
        // write into the lists of the first one.
        m.alClick = [this](QString& t) { clicks << t; };
        m.alCheckClick = [this](const QString& t, bool b) { checks << t + (b ? u'+' : u'-'); };
        // The measurers are set before this call, so a layout done during start-up already uses
        // the fixed numbers.
        m.Inicializar();
        if (nueva)
            m.InitProperties();
    }
};

// A failed save ends this helper and marks the test as failed, but the calling test carries on.
void Png(const QString& ruta, int lado, QColor color = Qt::red)
{
    QImage img(lado, lado, QImage::Format_ARGB32);
    img.fill(color);
    QVERIFY(img.save(ruta, "PNG"));
}
}  // namespace

// The tests share one process environment and one INI path. initTestCase() fixes the environment
// and init() deletes the INI before each test function and each data row, so a test that needs an
// INI writes its own, and a test that changes the environment has to put it back, as
// databaseAndUser() does.
class TstUtilQz : public QObject {
    Q_OBJECT
    QTemporaryDir config_;
    // Lies under the folder that initTestCase() exports as XDG_CONFIG_HOME, which is how the style
    // and font lookups come to read it.
    QString Ini() const { return config_.path() + QStringLiteral("/KTImportarComprobantes/hx417tb.ini"); }
    // Replaces the whole file, so no section of an earlier call survives. The file is closed, and
    // with that flushed, when f goes out of scope, so a lookup made after this call sees the full
    // text.
    void EscribirIni(const QString& contenido)
    {
        QDir().mkpath(config_.path() + QStringLiteral("/KTImportarComprobantes"));
        QFile f(Ini());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido.toUtf8());
    }

private slots:
    void initTestCase()
    {
        // These values explain the section names used further down: user ana, machine pc1 and base
        // conta give ANA_CONTAStyles, PC1|ANAStyles and CONTA_CONTAStyles.
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("USERNAME", "ana");
        qputenv("COMPUTERNAME", "pc1");
        // A GDBNAME value in the developer's own shell would win over DBNAME and change the
        // section names the tests expect, so these two are removed.
        qunsetenv("QVR_DBNAME");
        qunsetenv("GDBNAME");
        qputenv("DBNAME", "conta");
    }
    // Without the file the theme lookup ends at 5 and the caption font at Segoe UI, the starting
    // point several tests count on.
    void init() { QFile::remove(Ini()); }

    // ---------------------------------------------------------- store and items
    void storeGrowsAndKeepsCapacity()
    {
        Barra b;
        b.m.ClearItems();
        for (int i = 0; i < 19; ++i)
            b.m.AddItem(QStringLiteral("T%1").arg(i), QStringLiteral("C"));
        // Capacity is the last valid index, not a count: 19 items fill indexes 0 to 18. Each
        // growth step gives 2 * Capacity + 1, so the 20th item takes it to 37 and the 39th, at
        // index 38, to 75.
        QCOMPARE(b.m.Capacity, qint16(18));
        b.m.AddItem(QStringLiteral("T19"), QStringLiteral("C"));
        QCOMPARE(b.m.Capacity, qint16(37));
        for (int i = 20; i < 39; ++i)
            b.m.AddItem(QStringLiteral("T%1").arg(i), QStringLiteral("C"));
        QCOMPARE(b.m.Capacity, qint16(75));
        QCOMPARE(b.m.LoadedUpTo, qint16(75));
        // Clearing resets the count but keeps the slots already made.
        b.m.ClearItems();
        QCOMPARE(b.m.ItemCount, qint16(0));
        QCOMPARE(b.m.Capacity, qint16(75));
        // Past 16 bits: overflow before any resize.
        b.m.Capacity = 20000;
        // 2 * 20000 + 1 is 40001, above the 32767 a qint16 can hold. The error, number 6, comes
        // before the store is touched, so items still has the 76 slots of Capacity 75.
        QVERIFY_THROWS_EXCEPTION(KtError, b.m.AsegurarCapacidad(30000));
        try {
            b.m.AsegurarCapacidad(30000);
        } catch (const KtError& e) {
            QCOMPARE(e.number, 6);
        }
        QCOMPARE(b.m.items.size(), 76);
    }

    void itemMethods()
    {
        Barra b;
        b.m.ClearItems();
        // A tag of blanks counts as empty: the call returns false and adds nothing.
        QVERIFY(!b.m.AddItem(QStringLiteral("  "), QStringLiteral("x")));
        QCOMPARE(b.m.ItemCount, qint16(0));
        // An empty tooltip is filled in, here with "Files", which is both the tag and the caption.
        QVERIFY(b.m.AddItem(QStringLiteral("Files"), QStringLiteral("Files"), QString()));
        QCOMPARE(b.m.items[0].ToolTip, QStringLiteral("Files"));
        // Tags are matched without regard to case, and a negative count is stored as 0.
        b.m.SetItemBadge(QStringLiteral("files"), -5);
        QCOMPARE(b.m.items[0].Badge, 0);
        // A colour of -1 means none was given. The first time the default red is used; once the
        // item has its own colour, as with 1, 2, 3 below, -1 leaves that colour in place.
        b.m.SetItemAttention(QStringLiteral("FILES"), true, -1);
        QCOMPARE(b.m.items[0].AttentionColor, M::RGB(220, 64, 64));
        b.m.SetItemAttention(QStringLiteral("FILES"), true, M::RGB(1, 2, 3));
        b.m.SetItemAttention(QStringLiteral("FILES"), true, -1);
        QCOMPARE(b.m.items[0].AttentionColor, M::RGB(1, 2, 3));
        // The stored count stays 150, as checked after the second AddItem(); the limit of 99
        // applies to the text drawn.
        b.m.SetItemBadge(QStringLiteral("files"), 150);
        QCOMPARE(b.m.elem[0].Aspecto.TextoBadge, QStringLiteral("99+"));
        b.m.SetItemEnabled(QStringLiteral("files"), false);
        b.m.SetItemVisible(QStringLiteral("files"), false);
        // Same tag in other case and blanks: the item is updated, shown, keeps its state.
        QVERIFY(b.m.AddItem(QStringLiteral(" fILES "), QStringLiteral("Otra")));
        QCOMPARE(b.m.ItemCount, qint16(1));
        QVERIFY(b.m.items[0].Visible);
        QVERIFY(!b.m.items[0].Enabled);
        QCOMPARE(b.m.items[0].Badge, 150);
        QVERIFY(b.m.items[0].Attention);
        QVERIFY(!b.m.SetItemIcon(QStringLiteral("FILES"), QStringLiteral("x.png")));

        // Hiding the active item clears the active one only; disabling clears both.
        b.m.AddItem(QStringLiteral("RUN"), QStringLiteral("Run"));
        b.m.SetActive(QStringLiteral("RUN"));
        // Written straight into the field, so that hover and active both point at RUN and the two
        // ways of losing them can be told apart.
        b.m.HoverIndex = 1;
        b.m.SetItemVisible(QStringLiteral("RUN"), false);
        QCOMPARE(b.m.ActiveIndex, qint16(-1));
        QCOMPARE(b.m.HoverIndex, qint16(1));
        b.m.SetItemVisible(QStringLiteral("RUN"), true);
        b.m.SetActive(QStringLiteral("RUN"));
        b.m.SetItemEnabled(QStringLiteral("RUN"), false);
        QCOMPARE(b.m.ActiveIndex, qint16(-1));
        QCOMPARE(b.m.HoverIndex, qint16(-1));
        // A disabled item cannot be made active, so the index stays at -1.
        b.m.SetActive(QStringLiteral("RUN"));
        QCOMPARE(b.m.ActiveIndex, qint16(-1));
    }

    void keyAnalisis_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<QString>("ocultar");
        QTest::addColumn<QString>("deshabilitar");
        QTest::addColumn<QString>("esperado");
        // Escape tries CANCELAR first and falls back to CERRAR. A button counts when it is both
        // visible and enabled, which is why the "neither" row hides one and disables the other.
        QTest::newRow("Escape") << 27 << "" << "" << "CANCELAR";
        QTest::newRow("Escape, CANCELAR hidden") << 27 << "CANCELAR" << "" << "CERRAR";
        QTest::newRow("Escape, neither") << 27 << "CANCELAR" << "CERRAR" << "";
        QTest::newRow("F5") << 116 << "" << "" << "CONSULTAR";
        // F5 has no second choice: with CONSULTAR disabled nothing is clicked.
        QTest::newRow("F5 disabled") << 116 << "" << "CONSULTAR" << "";
        // PLANILLA is hidden in the default set, so F6 does nothing without any change to the bar.
        QTest::newRow("F6 hidden PLANILLA") << 117 << "" << "" << "";
        QTest::newRow("F7") << 118 << "" << "" << "";
        QTest::newRow("Enter") << 13 << "" << "" << "";
    }
    void keyAnalisis()
    {
        QFETCH(int, tecla);
        QFETCH(QString, ocultar);
        QFETCH(QString, deshabilitar);
        QFETCH(QString, esperado);
        Barra b;
        // An empty cell in the data means that no button is to be hidden, or disabled in the next
        // step.
        if (!ocultar.isEmpty())
            b.m.SetItemVisible(ocultar, false);
        if (!deshabilitar.isEmpty())
            b.m.SetItemEnabled(deshabilitar, false);
        // Kept in a variable of its own so the check after the call can show that the key comes
        // back unchanged.
        qint16 k = qint16(tecla);
        b.m.KeyAnalisis(k);
        QCOMPARE(k, qint16(tecla));
        // The comparison is with the whole list, so a key that clicked twice would fail as well.
        QCOMPARE(b.clicks, esperado.isEmpty() ? QStringList() : QStringList{esperado});
    }

    void checkRoutingAndClicks()
    {
        Barra b;
        b.m.LoadDefaultItemsReportes();
        // Impresora in mixed case: the state lives in the bar's properties.
        b.m.SetItemChecked(QStringLiteral("Impresora"), true);
        QVERIFY(b.m.p.ImpresoraChecked);
        // Taking away the check box also unchecks the item, and until the box is back a request to
        // check it is ignored.
        b.m.SetItemCheckable(QStringLiteral("impresora"), false);
        QVERIFY(!b.m.p.ImpresoraCheckable);
        QVERIFY(!b.m.p.ImpresoraChecked);
        b.m.SetItemChecked(QStringLiteral("IMPRESORA"), true);
        QVERIFY(!b.m.p.ImpresoraChecked);
        b.m.SetItemCheckable(QStringLiteral("IMPRESORA"), true);
        // A click on a checkable item first flips its state, then reports the caption with the new
        // state and after that the tag: unchecked becomes "Impresora+" and then "IMPRESORA".
        b.m.ClickItem(1);
        QCOMPARE(b.checks, QStringList{QStringLiteral("Impresora+")});
        QCOMPARE(b.clicks, QStringList{QStringLiteral("IMPRESORA")});
        // An active checkable item looks inactive.
        QCOMPARE(b.m.ActiveIndex, qint16(1));
        QCOMPARE(b.m.elem[1].Aspecto.Fondo, b.m.ColorFondoBarra());
        // A failing CheckClick handler stops the click; a failing click handler is ignored.
        b.m.alCheckClick = [](const QString&, bool) { throw KtError(5, QStringLiteral("x")); };
        // The item was checked by the first click. The flip to unchecked happens before the
        // handler throws and is not undone, while the click itself never reaches alClick, so
        // clicks stays at one entry.
        b.m.ClickItem(1);
        QCOMPARE(b.clicks.size(), 1);
        QVERIFY(!b.m.p.ImpresoraChecked);
        b.m.alClick = [](QString&) { throw std::runtime_error("x"); };
        // The exception is swallowed by the model, and item 0 still becomes the active one.
        b.m.ClickItem(0);
        QCOMPARE(b.m.ActiveIndex, qint16(0));
        // Disabled bar or item: nothing.
        b.m.alClick = [&](QString& t) { b.clicks << t; };
        b.m.SetItemEnabled(QStringLiteral("CERRAR"), false);
        b.m.ClickItem(4);
        b.m.p.Enabled = false;
        b.m.ClickItem(0);
        // Still the single entry from the first click: the later ones were stopped by the failing
        // check handler, went to the handler that throws, or hit a disabled item or bar.
        QCOMPARE(b.clicks.size(), 1);
    }

    void ajustarTitulo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("maximo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("fits") << "Nuevo" << 500.0 << "Nuevo";
        // The carriage return and the line feed each become one blank, hence two blanks. The 8
        // characters measure 800 and fit in 1000.
        QTest::newRow("line break") << "Uno\r\nDos" << 1000.0 << "Uno  Dos";
        // The dots count towards the limit: "Con..." is 6 characters, exactly 600.
        QTest::newRow("cut") << "Consultar" << 600.0 << "Con...";
        // The three dots alone measure 300, more than the 250 allowed, yet they are still
        // returned. The result can therefore be wider than the maximum.
        QTest::newRow("nothing fits") << "Consultar" << 250.0 << "...";
        QTest::newRow("blank") << "   " << 100.0 << "";
    }
    void ajustarTitulo()
    {
        QFETCH(QString, texto);
        QFETCH(double, maximo);
        QFETCH(QString, esperado);
        Barra b;
        QCOMPARE(b.m.AjustarTitulo(0, texto, maximo), esperado);
    }

    // ---------------------------------------------------------- layout
    void layoutIcons()
    {
        Barra b;
        b.m.anchoInterior = 2000;
        b.m.altoInterior = 2000;
        b.m.ActualizarLayout();
        // With these defaults an interior as wide as it is high is laid out horizontally.
        QVERIFY(b.m.EsHorizontal());
        QCOMPARE(b.m.elem[0].Tile, QRectF(120, -50, 840, 520));
        // One step is the tile width plus the gap, 840 + 120 = 960, so the second tile starts at
        // 1080.
        QCOMPARE(b.m.elem[1].Tile.left(), 120 + 840 + 120.0);
        QCOMPARE(b.m.separador, QRectF(0, 975, 2000, 1025));
        // Vertical: separator from 1021 wide; 5 items in 4000 give g = 0.
        b.m.altoInterior = 4000;
        // The strip starts at x = 1020 and runs to the right edge, so at 1021 it is 1 wide and at
        // 1020 nothing is left of it. The loop ends on 1021, the width the checks after it work
        // with.
        for (double ancho : {1020.0, 1021.0}) {
            b.m.anchoInterior = ancho;
            b.m.ActualizarLayout();
            QCOMPARE(b.m.separador.isEmpty(), ancho == 1020.0);
        }
        QCOMPARE(b.m.separador, QRectF(1020, 0, 1, 4000));
        b.m.SetItemVisible(QStringLiteral("CANCELAR"), false);
        b.m.SetItemVisible(QStringLiteral("GRABAR"), false);
        QCOMPARE(b.m.ContarItemsVisibles(), qint16(5));
        // Five items need 5 * 920 = 4600, more than the 4000 available, so the spare gap g drops
        // to 0 and one step is the 520 tile plus 400.
        QCOMPARE(b.m.elem[0].Tile, QRectF(120, 90, 840, 520));
        QCOMPARE(b.m.elem[1].Tile.top(), 90 + 920.0);
        // elem[7] is the fifth visible item, so it sits four steps down: 90 + 3680 = 3770.
        QCOMPARE(b.m.elem[7].Tile.top(), 90 + 4 * 920.0);  // hidden items leave no hole
        // One visible item keeps g = 20; group gap after Nuevo, also stored as Nuevo.
        b.m.ClearItems();
        b.m.AddItem(QStringLiteral("Nuevo"), QStringLiteral("Nuevo"));
        b.m.AddItem(QStringLiteral("B"), QStringLiteral("B"));
        b.m.FijarPropiedad(QStringLiteral("GroupGap"), 300);
        b.m.FijarPropiedad(QStringLiteral("GroupBreakAfterTag"), QStringLiteral(" nuevo "));
        b.m.altoInterior = 40000;
        b.m.ActualizarLayout();
        // The tag of the break is compared without blanks or case, so " nuevo " finds "Nuevo". The
        // second tile starts at 90 + 520 + 20 + 400 + 300 = 1330.
        QCOMPARE(b.m.elem[1].Tile.top(), 90 + 520 + 20 + 400 + 300.0);
        // Assigning the property lays the bar out by itself, with no call to ActualizarLayout():
        // the second tile moves up from 1330 to 1030.
        b.m.FijarPropiedad(QStringLiteral("GroupGap"), 0);
        QCOMPARE(b.m.elem[1].Tile.top(), 90 + 520 + 20 + 400.0);
    }

    void layoutElements()
    {
        Barra b;
        b.m.ClearItems();
        b.m.AddItem(QStringLiteral("A"), QStringLiteral("Uno"));
        b.m.SetItemAttention(QStringLiteral("A"), true);
        // A reference to the live element, so the checks after SetItemBadge() see the new layout
        // without fetching it again.
        const ElementosItem& e = b.m.elem[0];
        // The tile ends at x = 960, so the attention dot starts at 750. A badge with a count needs
        // more room and starts at 645, in a box of 240 by 225.
        QCOMPARE(e.Badge, QRectF(120 + 840 - 210, 90 + 60, 180, 180));
        QVERIFY(!e.BadgeVisible);
        QVERIFY(e.Punto);
        b.m.SetItemBadge(QStringLiteral("A"), 3);
        QCOMPARE(e.Badge, QRectF(120 + 840 - 315, 90 + 75, 240, 225));
        QVERIFY(e.BadgeVisible);
        // A count takes the place of the dot, and the attention then shows as the background
        // colour of the badge.
        QVERIFY(!e.Punto);
        QCOMPARE(e.Aspecto.FondoBadge, b.m.items[0].AttentionColor);
        // Without an own icon the caption covers the tile.
        QCOMPARE(e.Titulo, e.Tile);
        QVERIFY(e.TituloAjuste);
        // The mark runs from x = 40 to 100, which leaves 20 free before the tile at 120.
        QCOMPARE(e.Marca, QRectF(120 - 80, 90, 60, 520));
    }

    void layoutTitleOnly_data()
    {
        QTest::addColumn<double>("alto");
        QTest::addColumn<double>("fila");
        // The row height does not follow ItemHeight in proportion: 2000 ends at 420, 480 at 255,
        // and 0 gives 300, more than 480 does.
        QTest::newRow("2000") << 2000.0 << 420.0;
        QTest::newRow("480") << 480.0 << 255.0;
        QTest::newRow("0") << 0.0 << 300.0;
    }
    void layoutTitleOnly()
    {
        QFETCH(double, alto);
        QFETCH(double, fila);
        Barra b;
        b.m.anchoInterior = 2000;
        // Written straight into the field, because assigning the property raises small heights to
        // 480 and the 0 row would be lost. The SoloTitulo assignment that follows does the layout.
        b.m.p.ItemHeight = float(alto);
        b.m.FijarPropiedad(QStringLiteral("SoloTitulo"), true);
        const auto& e = b.m.elem;
        QCOMPARE(e[0].Titulo.topLeft(), QPointF(90, 45));
        QCOMPARE(e[0].Titulo.height(), fila);
        // "Nuevo" measures 500 and each title box adds 420 around its text.
        QCOMPARE(e[0].Titulo.width(), 500 + 420.0);
        QVERIFY(e[0].TituloVisible && !e[0].TileVisible && !e[0].IconoVisible);
        QCOMPARE(e[1].Titulo.topLeft(), QPointF(90, 45 + fila + 30));  // 90+920+90+920 > 1910
        QCOMPARE(e[0].TextoTitulo, QStringLiteral("Nuevo"));
        // A title wider than the usable width is cut, the first of a row never wraps.
        b.m.ClearItems();
        b.m.AddItem(QStringLiteral("X"), QString(40, u'x'));
        // Forty characters measure 4000, far past the usable right edge at 1910, so the box is
        // 1910 - 90 = 1820 wide.
        QCOMPARE(e[0].Titulo, QRectF(90, 45, 1910 - 90, fila));
    }

    // ---------------------------------------------------------- painting decisions
    void paintDecisions()
    {
        Barra b;
        b.m.ApplyColorStyle(*new qint16(5));
        const qint32 normal = M::RGB(122, 122, 122);
        b.m.ClickItem(0);
        // In theme 5 the active item is the normal colour darkened by 20 per channel: 122 becomes
        // 102.
        QCOMPARE(b.m.elem[0].Aspecto.Fondo, M::DesplazarColor(normal, -20));
        QCOMPARE(b.m.elem[0].Aspecto.ColorTitulo, M::RGB(250, 250, 250));
        b.m.FijarItemResaltado(1);
        // Hovering does not change the background in this theme. Disabling the same item does, by
        // -6 per channel, from 122 to 116.
        QCOMPARE(b.m.elem[1].Aspecto.Fondo, normal);
        b.m.SetItemEnabled(QStringLiteral("BORRAR"), false);
        QCOMPARE(b.m.elem[1].Aspecto.Fondo, M::DesplazarColor(normal, -6));
        QCOMPARE(b.m.elem[1].Aspecto.ColorTitulo, M::RGB(138, 138, 138));
        QCOMPARE(b.m.elem[1].Aspecto.ColorTextoBadge, M::RGB(120, 120, 120));
        // Other themes: active keeps the normal colour outside title-only.
        qint16 t = 1;
        b.m.ApplyColorStyle(t);
        QCOMPARE(b.m.elem[0].Aspecto.Fondo, M::RGB(96, 138, 204));
        b.m.FijarPropiedad(QStringLiteral("SoloTitulo"), true);
        // Title-only rows use the active colour of the theme, so the same active item changes from
        // the normal blue to the darker one.
        QCOMPARE(b.m.elem[0].Aspecto.Fondo, M::RGB(20, 78, 170));
        QCOMPARE(b.m.elem[1].Aspecto.ColorTitulo, M::RGB(155, 155, 155));
        // Hover onto a hidden item or the bare surface clears it.
        b.m.FijarItemResaltado(2);
        b.m.FijarItemResaltado(-1);
        QCOMPARE(b.m.HoverIndex, qint16(-1));
    }

    void checkBoxDotAndIconFit()
    {
        // The box starts 244 before the right edge: 840 - 244 = 596. For a width of 200 that would
        // be -44, so the result stops at 0.
        QCOMPARE(M::XCasilla(840), 596.0);
        QCOMPARE(M::XCasilla(200), 0.0);
        // The dot starts 98 before the right edge: 840 - 98 = 742. A width of 100 would give 2,
        // but the position never goes below 70.
        QCOMPARE(M::XPunto(840), 742.0);
        QCOMPARE(M::XPunto(100), 70.0);
        // The 64 pixel picture is reduced to 42 and centred: x = (56 - 42) / 2 = 7. The height
        // would give (34 - 42) / 2 = -4, which is held at 0, so a picture taller than its box
        // starts at the top edge.
        QCOMPARE(M::AjusteIcono(QSize(64, 64), 42, QSize(56, 34)), QRect(7, 0, 42, 42));
        QCOMPARE(M::AjusteIcono(QSize(64, 64), 42, QSize(56, 46)), QRect(7, 2, 42, 42));
        // Small pictures are centred but not enlarged: 16 stays 16, at x = 20 and y = 15.
        QCOMPARE(M::AjusteIcono(QSize(16, 16), 42, QSize(56, 46)), QRect(20, 15, 16, 16));
        // An odd remainder is cut, not rounded: (43 - 40) / 2 gives 1.
        QCOMPARE(M::AjusteIcono(QSize(40, 40), 42, QSize(43, 40)).x(), 1);
        QCOMPARE(M::AjusteIcono(QSize(100, 25), 42, QSize(56, 46)).size(), QSize(42, 10));  // 10.5 to even
        QCOMPARE(M::AjusteIcono(QSize(100, 35), 42, QSize(56, 46)).size(), QSize(42, 15));  // 14.7
    }

    // ---------------------------------------------------------- colours
    void colours()
    {
        // Numbers outside 1 to 5 end in theme 2, whether they are too low, too high or negative.
        for (qint16 n : {qint16(0), qint16(6), qint16(-1)}) {
            Barra b;
            b.m.ApplyColorStyle(n);
            QCOMPARE(b.m.CurrentTheme, qint16(2));
            QCOMPARE(b.m.p.NormalBackColor, M::RGB(42, 42, 42));
            QCOMPARE(b.m.p.ActiveBackColor, M::RGB(59, 59, 59));
            QCOMPARE(b.m.p.ActiveBarColor, M::RGB(204, 204, 204));
            QCOMPARE(b.m.Propiedad(QStringLiteral("Estilo")).toInt(), 2);
        }
        QVERIFY(M::EsColorClaro(M::RGB(255, 255, 255)));
        // The limit lies between grey 204 and grey 205. Pure green counts as dark, although one of
        // its channels is full.
        QVERIFY(!M::EsColorClaro(M::RGB(204, 204, 204)));
        QVERIFY(M::EsColorClaro(M::RGB(205, 205, 205)));
        QVERIFY(!M::EsColorClaro(M::RGB(0, 255, 0)));
        // Each channel is shifted and limited to 0..255 by itself: 250 + 28 stops at 255 and, in
        // the next check, 10 - 20 stops at 0.
        QCOMPARE(M::DesplazarColor(M::RGB(250, 10, 128), 28), M::RGB(255, 38, 156));
        QCOMPARE(M::DesplazarColor(M::RGB(250, 10, 128), -20), M::RGB(230, 0, 108));
        Barra b;
        qint16 t = 1;
        b.m.ApplyColorStyle(t);
        // An own normal colour replaces the theme's for the bar and also for the active item. In
        // title-only mode both come from the theme again, although the assigned white is still
        // stored.
        b.m.FijarPropiedad(QStringLiteral("NormalBackColor"), 0xFFFFFF);
        QCOMPARE(b.m.ColorFondoBarra(), 0xFFFFFF);
        QCOMPARE(b.m.ColorFondoActivo(), 0xFFFFFF);
        b.m.p.SoloTitulo = true;
        QCOMPARE(b.m.ColorFondoBarra(), M::RGB(96, 138, 204));
        QCOMPARE(b.m.ColorFondoActivo(), M::RGB(20, 78, 170));
        b.m.p.SoloTitulo = false;
        b.m.AplicarEstiloVSCode(false, 64);
        // The 64 asked for is not taken: the preset ends at 42.
        QCOMPARE(b.m.p.IconPx, qint16(42));
        QCOMPARE(b.m.p.ItemHeight, 600.0f);
        QVERIFY(!b.m.p.ShowCaptions);
        // The preset changes the colours but not the theme number, so CurrentTheme still says 1
        // while the background is no longer that of theme 1.
        QCOMPARE(b.m.CurrentTheme, qint16(1));
        QCOMPARE(b.m.p.NormalBackColor, M::RGB(52, 52, 52));
    }

    void captionFont()
    {
        Barra b;
        QCOMPARE(b.m.fuenteTitulos, QStringLiteral("Segoe UI"));
        // The section is user and base in upper case followed by "Font". The bar above was built
        // without an INI, so the new font shows up after the next call to AplicarFuenteTitulos().
        EscribirIni(QStringLiteral("[ANA_CONTAFont]\nFont=Tahoma\n"));
        b.m.AplicarFuenteTitulos();
        QCOMPARE(b.m.fuenteTitulos, QStringLiteral("Tahoma"));
    }

    // ---------------------------------------------------------- icons
    void icons()
    {
        QTemporaryDir d;
        const QString raiz = d.path() + u'/';
        Barra b;
        // Points the search at the temporary folder, so pictures installed with the program cannot
        // affect the result.
        b.m.carpetaPrograma = raiz;
        // No sub-folder: the module folder itself.
        QCOMPARE(b.m.ResolverCarpetaImagenes(), raiz);
        // The folders are created from the weakest choice to the strongest, and each new one takes
        // over from the last: the program folder, imagenes/img_menu, img_menu and finally the
        // folder set by property.
        QDir().mkpath(raiz + QStringLiteral("imagenes/img_menu"));
        QCOMPARE(b.m.ResolverCarpetaImagenes(), raiz + QStringLiteral("imagenes/img_menu/"));
        QDir().mkpath(raiz + QStringLiteral("img_menu"));
        QCOMPARE(b.m.ResolverCarpetaImagenes(), raiz + QStringLiteral("img_menu/"));
        QDir().mkpath(raiz + QStringLiteral("propia"));
        // The stored folder loses the blanks around it and gains a closing slash, so file names
        // can be appended directly.
        b.m.FijarPropiedad(QStringLiteral("ImageFolder"), QStringLiteral("  ") + raiz + QStringLiteral("propia  "));
        QCOMPARE(b.m.p.ImageFolder, raiz + QStringLiteral("propia/"));
        QCOMPARE(b.m.ResolverCarpetaImagenes(), raiz + QStringLiteral("propia/"));
        // A blank folder name clears the property, and the search goes back to img_menu, where the
        // pictures below are written.
        b.m.LoadIconsFromFolder(QStringLiteral("  "));
        QCOMPARE(b.m.p.ImageFolder, QString());

        // NUEVO.png and nuevo_DIS.png (other case), no _over.
        const QString f = raiz + QStringLiteral("img_menu/");
        Png(f + QStringLiteral("NUEVO.png"), 64);
        Png(f + QStringLiteral("nuevo_DIS.png"), 64, Qt::gray);
        // The files were written after the last search, so the bar has to look again before it can
        // know them.
        b.m.RefreshIcons();
        const BarItem& it = b.m.items[0];
        QVERIFY(it.HasIcon);
        QCOMPARE(it.IconOverFile, QString());
        // The search ignores case, but the path keeps the spelling found on disk, which matters on
        // a file system that tells upper from lower case.
        QCOMPARE(it.IconDisFile, f + QStringLiteral("nuevo_DIS.png"));
        b.m.FijarItemResaltado(0);
        // With no _over picture a hovered item uses its normal one.
        QCOMPARE(b.m.IconoSegunEstado(0), f + QStringLiteral("NUEVO.png"));
        b.m.ClickItem(0);
        // Item 0 is hovered and active at this point. The disabled picture still wins, and
        // disabling the bar as a whole is enough for that.
        b.m.p.Enabled = false;
        QCOMPARE(b.m.IconoSegunEstado(0), f + QStringLiteral("nuevo_DIS.png"));
        // With an own icon the caption goes below the tile, one line.
        QCOMPARE(b.m.elem[0].Titulo.top(), b.m.elem[0].Tile.bottom() + 10);
        QVERIFY(!b.m.elem[0].TituloAjuste);
        // HasIcon is the result of the last search, so it changes when RefreshIcons() runs, not
        // when the file goes away.
        QFile::remove(f + QStringLiteral("NUEVO.png"));
        b.m.RefreshIcons();
        QVERIFY(!b.m.items[0].HasIcon);
    }

    // ---------------------------------------------------------- standard buttons
    void defaultSets()
    {
        Barra b;
        QCOMPARE(b.m.ItemCount, qint16(19));
        // Reads a button state by property name, so the checks cover the name lookup as well as
        // the stored item.
        auto P = [&](const char* n) { return b.m.Propiedad(QString::fromLatin1(n)).toBool(); };
        for (const char* n : {"NuevoVisible", "ConsultaVisible", "CerrarVisible"})
            QVERIFY2(P(n), n);
        for (const char* n : {"PlanillaVisible", "CajeroVisible", "AjustesVisible", "CajaEnabled", "CambiarEnabled",
                              "ChangeEnabled", "CausEnabled"})
            QVERIFY2(!P(n), n);
        QCOMPARE(b.m.items[11].Caption, QStringLiteral("Caja"));
        QStringList avisos;
        b.m.alCambiarPropiedad = [&](const QString& n) { avisos << n; };
        // ConsultaVisible and consultarVisible are two names for the state of the same CONSULTAR
        // item, which is why it is set through one and read through the other.
        b.m.FijarPropiedad(QStringLiteral("ConsultaVisible"), false);
        QVERIFY(!P("consultarVisible"));
        // Numbers are accepted as booleans: 0 switches the button off.
        b.m.FijarPropiedad(QStringLiteral("GrabarEnabled"), 0);
        QVERIFY(!b.m.ItemEnabled(QStringLiteral("GRABAR")));
        b.m.FijarPropiedad(QStringLiteral("GrabarEnabled"), true);
        QVERIFY_THROWS_EXCEPTION(KtError, b.m.FijarPropiedad(QStringLiteral("GrabarEnabled"), QStringLiteral("quizas")));
        QVERIFY(b.m.ItemEnabled(QStringLiteral("GRABAR")));
        // Four assignments give three notices: the one with text that is no boolean throws before
        // it changes the item or announces anything.
        QCOMPARE(avisos, (QStringList{"ConsultaVisible", "GrabarEnabled", "GrabarEnabled"}));

        b.m.LoadDefaultItemsReportes();
        QCOMPARE(b.m.ItemCount, qint16(5));
        QVERIFY(!P("NuevoVisible"));
        // The report set has no NUEVO item. Assigning to its property does not create one, and
        // reading it gives false.
        b.m.FijarPropiedad(QStringLiteral("NuevoVisible"), true);
        QVERIFY(!P("NuevoVisible"));
        QVERIFY(P("ImpresoraVisible") && P("ConsultaVisible"));
        // The loop includes Capacity because that is the last valid index. Slots left over from
        // the longer default set must not stay visible.
        for (int i = 5; i <= b.m.Capacity; ++i)
            QVERIFY(!b.m.items[i].Visible);
        // The default set after the report set keeps its own captions.
        b.m.LoadDefaultItems();
        QCOMPARE(b.m.items[0].Caption, QStringLiteral("Nuevo"));
        QCOMPARE(b.m.items[3].Caption, QStringLiteral("Consultar"));
        // Loading the set twice updates the items by tag instead of adding them again, so the
        // count stays at 19.
        b.m.LoadDefaultItems();
        QCOMPARE(b.m.ItemCount, qint16(19));
        b.m.ClearItems();
        // Reading a button property on an empty bar brings the standard set back, so the count
        // goes from 0 to 19 through this call.
        QVERIFY(!P("AjustesVisible"));
        QCOMPARE(b.m.ItemCount, qint16(19));
    }

    // ---------------------------------------------------------- properties
    void assignments()
    {
        Barra b;
        // One assignment and the property to read afterwards. The two names differ where the first
        // is another name for the second, such as TopBotones for TopOffset.
        struct Caso {
            const char* nombre;
            QVariant valor;
            const char* leer;
            QVariant esperado;
        };
        // The table shows the limits: ItemHeight at least 480, GroupGap at least 0, the other gaps
        // at least -300, and defaults for an IconPx or Estilo out of range. TamanoIcono is in
        // pixels, and at 15 twips each 24 becomes 360.
        const Caso casos[] = {
            {"ItemHeight", 300, "ItemHeight", 480.0f},
            {"GroupGap", -50, "GroupGap", 0.0f},
            {"HorizontalGap", -500, "HorizontalGap", -300.0f},
            {"IconPx", -3, "IconPx", qint16(42)},
            {"TamanoIcono", 24, "IconSize", 360.0f},
            {"SeparacionBotones", -400, "ItemGap", -300.0f},
            {"TopBotones", 5, "TopOffset", 5.0f},
            {"Estilo", 9, "Theme", qint16(2)},
        };
        for (const Caso& c : casos) {
            b.m.FijarPropiedad(QString::fromLatin1(c.nombre), c.valor);
            // Compared as double, so float, qint16 and int values can share one table.
            QCOMPARE(b.m.Propiedad(QString::fromLatin1(c.leer)).toDouble(), c.esperado.toDouble());
        }
        QStringList avisos;
        b.m.alCambiarPropiedad = [&](const QString& n) { avisos << n; };
        // An icon size of zero or less is dropped without an error, and no notice is sent.
        b.m.FijarPropiedad(QStringLiteral("IconSize"), 0);
        b.m.FijarPropiedad(QStringLiteral("IconSize"), -15);
        b.m.FijarPropiedad(QStringLiteral("ImpresoraCheckable"), false);
        b.m.FijarPropiedad(QStringLiteral("ImpresoraChecked"), true);
        QVERIFY(!b.m.p.ImpresoraChecked);
        // Choosing a direction by hand switches the automatic choice off. Switching it on again
        // leaves the stored direction as it was.
        b.m.FijarPropiedad(QStringLiteral("Horizontal"), true);
        QVERIFY(!b.m.p.AutoOrientacion);
        b.m.FijarPropiedad(QStringLiteral("AutoOrientacion"), true);
        QVERIFY(b.m.p.Horizontal);
        b.m.FijarPropiedad(QStringLiteral("TopBotones"), 7);
        // Seven assignments leave five notices: both icon sizes and the check on an item without a
        // box are ignored, while TopBotones announces TopOffset first and then itself.
        QCOMPARE(avisos, (QStringList{"ImpresoraCheckable", "Horizontal", "AutoOrientacion", "TopOffset", "TopBotones"}));
        // Theme 4 applies the context theme (no INI: 5).
        b.m.FijarPropiedad(QStringLiteral("Theme"), 4);
        QCOMPARE(b.m.CurrentTheme, qint16(5));
    }

    void restore_data()
    {
        QTest::addColumn<QVariantMap>("guardado");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<double>("esperado");
        // A stored 30 is read as "no value" and gives 0, while 25 is taken as it is.
        QTest::newRow("ItemGap 30 means unset") << QVariantMap{{"ItemGap", 30}} << "ItemGap" << 0.0;
        QTest::newRow("ItemGap 25") << QVariantMap{{"ItemGap", 25}} << "ItemGap" << 25.0;
        // When several names of one setting are stored, one has priority: ButtonGap over ItemGap
        // here, and ConTitulo over ShowCaptions further down.
        QTest::newRow("ButtonGap wins") << QVariantMap{{"ButtonGap", 60}, {"ItemGap", 25}} << "ItemGap" << 60.0;
        QTest::newRow("SeparacionBotones -400") << QVariantMap{{"SeparacionBotones", -400}} << "ItemGap" << -300.0;
        QTest::newRow("MostrarTitulo false") << QVariantMap{{"MostrarTitulo", false}} << "ShowCaptions" << 0.0;
        QTest::newRow("ConTitulo wins") << QVariantMap{{"ConTitulo", true}, {"ShowCaptions", false}} << "ShowCaptions" << 1.0;
        QTest::newRow("TamanoIcono 24") << QVariantMap{{"TamanoIcono", 24}} << "IconSize" << 360.0;
        QTest::newRow("IconPx 0") << QVariantMap{{"IconPx", 0}} << "IconPx" << 42.0;
        // Reading does not apply the minimum of 480 that an assignment does, so a stored 0
        // survives.
        QTest::newRow("ItemHeight 0 kept") << QVariantMap{{"ItemHeight", 0}} << "ItemHeight" << 0.0;
        // The theme comes from the style lookup, which gives 5 without an INI, whatever number was
        // saved.
        QTest::newRow("saved Estilo ignored") << QVariantMap{{"Estilo", 1}} << "Theme" << 5.0;
    }
    void restore()
    {
        QFETCH(QVariantMap, guardado);
        QFETCH(QString, clave);
        QFETCH(double, esperado);
        AlmacenMemoria s;
        for (auto it = guardado.begin(); it != guardado.end(); ++it)
            s.Escribir(it.key(), it.value());
        Barra b(false);
        b.m.ReadProperties(s);
        // Booleans are compared as 0 and 1, which lets the caption rows use the same column as the
        // sizes.
        QCOMPARE(b.m.Propiedad(clave).toDouble(), esperado);
        QCOMPARE(b.m.ItemCount, qint16(19));
        QCOMPARE(b.m.p.ImageFolder, b.m.carpetaPrograma + QStringLiteral("img_menu/"));
    }

    // A bad saved value still leaves the bar laid out again afterwards.
    void restoreBadValue_data()
    {
        QTest::addColumn<QVariantMap>("guardado");
        // One row has text that is no number, the other a number above the qint16 limit of 32767.
        QTest::newRow("ItemHeight abc") << QVariantMap{{"ItemHeight", "abc"}};
        QTest::newRow("IconPx 40000") << QVariantMap{{"IconPx", 40000}};
    }
    void restoreBadValue()
    {
        QFETCH(QVariantMap, guardado);
        AlmacenMemoria s;
        for (auto it = guardado.begin(); it != guardado.end(); ++it)
            s.Escribir(it.key(), it.value());
        Barra b(false);
        // Whether the read throws is left open. What counts is the state afterwards: the update
        // depth has to be back at 0, even when the read stops half way.
        try {
            b.m.ReadProperties(s);
        } catch (const KtError&) {
        }
        QCOMPARE(b.m.UpdateDepth, qint16(0));
        const int antes = b.m.pasadasLayout;
        QVERIFY(b.m.AddItem(QStringLiteral("NUEVO"), QStringLiteral("Nuevo")));
        // With the depth stuck above 0 the layout would be put off for good and this counter would
        // not move.
        QCOMPARE(b.m.pasadasLayout, antes + 1);
    }

    // Items added inside one bracket are laid out once, when it closes.
    void manyItemsOneLayout()
    {
        Barra b;
        b.m.IniciarActualizacion();
        const int antes = b.m.pasadasLayout;
        for (int i = 0; i < 1000; ++i)
            b.m.AddItem(QStringLiteral("T%1").arg(i), QStringLiteral("Item %1").arg(i));
        QCOMPARE(b.m.pasadasLayout, antes);
        b.m.FinalizarActualizacion();
        QCOMPARE(b.m.pasadasLayout, antes + 1);
        // The standard set holds indexes 0 to 18, so T0 sits at 19 and index 1000 is T981: an item
        // deep in the list has been laid out too.
        QVERIFY(b.m.elem[1000].TileVisible);

        // On the widget a host's items added in one go are laid out once, without a bracket of its own.
        UtilQz w;
        w.resize(200, 2000);
        const int antesW = w.Modelo().pasadasLayout;
        for (int i = 0; i < 1000; ++i)
            w.AddItem(QStringLiteral("T%1").arg(i), QStringLiteral("Item %1").arg(i));
        // No events run between the additions and this call. The hit test needs current tiles, so
        // it makes the waiting layout happen, once for the 1000 items.
        QVERIFY(w.ItemEn(QPoint(20, 20)) >= 0);
        QCOMPARE(w.Modelo().pasadasLayout, antesW + 1);
    }

    void saveAndRestoreRoundTrip()
    {
        Barra a;
        a.m.FijarPropiedad(QStringLiteral("ItemHeight"), 700);
        // Set under one name and read back below as ItemGap, since both stand for the same
        // distance.
        a.m.FijarPropiedad(QStringLiteral("ButtonGap"), 45);
        a.m.FijarPropiedad(QStringLiteral("SoloTitulo"), true);
        a.m.FijarPropiedad(QStringLiteral("ConsultaVisible"), false);
        a.m.FijarPropiedad(QStringLiteral("PlanillaVisible"), true);
        a.m.FijarPropiedad(QStringLiteral("NuevoEnabled"), false);
        // The order matters: a check on an item that is not yet checkable is ignored.
        a.m.FijarPropiedad(QStringLiteral("CompartirCheckable"), true);
        a.m.FijarPropiedad(QStringLiteral("CompartirChecked"), true);
        AlmacenMemoria s;
        a.m.WriteProperties(s);
        // 46 per-button keys always stored; IconPx 42 differs from its write default.
        int botones = 0;
        // Rows without a write key are passed over. Each remaining row adds up to two, for Enabled
        // and Visible, so 46 stands for 23 rows.
        for (const auto& f : M::TablaBotones())
            if (*f.claveGrabar)
                botones += s.Contiene(QString::fromLatin1(f.claveGrabar) + QStringLiteral("Enabled")) +
                           s.Contiene(QString::fromLatin1(f.claveGrabar) + QStringLiteral("Visible"));
        QCOMPARE(botones, 46);
        QVERIFY(s.Contiene(QStringLiteral("IconPx")));
        // A setting still at its default is not stored, unlike the button states.
        QVERIFY(!s.Contiene(QStringLiteral("TopOffset")));
        // The fallback is true, so getting false proves that the key is really in the store.
        QCOMPARE(s.Leer(QStringLiteral("CajaEnabled"), true).toBool(), false);
        Barra b(false);
        b.m.ReadProperties(s);
        QCOMPARE(b.m.p.ItemHeight, 700.0f);
        QCOMPARE(b.m.p.ItemGap, 45.0f);
        QVERIFY(b.m.p.SoloTitulo);
        QVERIFY(!b.m.ItemVisible(QStringLiteral("CONSULTAR")));  // written "consultar", read "Consultar"
        QVERIFY(b.m.ItemVisible(QStringLiteral("PLANILLA")));
        QVERIFY(!b.m.ItemEnabled(QStringLiteral("NUEVO")));
        QVERIFY(b.m.p.CompartirChecked);
        QCOMPARE(b.m.p.IconPx, qint16(42));
        QCOMPARE(b.m.UpdateDepth, qint16(0));
    }

    // ---------------------------------------------------------- style lookup
    void commandLine_data()
    {
        QTest::addColumn<QString>("linea");
        QTest::addColumn<QString>("esperado");
        // The name is matched without regard to case, and the value ends at the semicolon.
        QTest::newRow("with =") << "/x @DbName=CONTA;@Usr=1" << "CONTA";
        // Blanks are removed both around the quotes and inside them, while the blank within the
        // name stays.
        QTest::newRow("quoted") << "@dbname = \" Mi Base \" ;" << "Mi Base";
        QTest::newRow("no =") << "@dbname CONTA" << "";
        // The keyword has to match as a whole, so a longer one that begins the same way is not
        // taken for it.
        QTest::newRow("longer keyword") << "@dbnamex=1" << "";
        QTest::newRow("none") << "" << "";
    }
    void commandLine()
    {
        QFETCH(QString, linea);
        QFETCH(QString, esperado);
        QCOMPARE(ModUtilQzBar::ParametroLineaComando(QStringLiteral("@dbname"), linea), esperado);
    }

    void databaseAndUser()
    {
        // There is no "=" here, so the command line yields no name and the search moves on to the
        // environment: QVR_DBNAME, which is blank and passed over, then GDBNAME, then DBNAME, and
        // at last the word DEFAULT.
        ModUtilQzBar::FijarLineaComando(QStringLiteral("@dbname CONTA"));
        qputenv("QVR_DBNAME", " ");
        qputenv("GDBNAME", "gbase");
        QCOMPARE(ModUtilQzBar::NombreBaseActual(), QStringLiteral("gbase"));
        qunsetenv("GDBNAME");
        QCOMPARE(ModUtilQzBar::NombreBaseActual(), QStringLiteral("conta"));
        qunsetenv("DBNAME");
        QCOMPARE(ModUtilQzBar::NombreBaseActual(), QStringLiteral("DEFAULT"));
        ModUtilQzBar::FijarLineaComando(QStringLiteral("@DbName=VENTAS;"));
        QCOMPARE(ModUtilQzBar::NombreBaseActual(), QStringLiteral("VENTAS"));
        // The command line and the environment outlast this test, so both are put back: the style
        // tests after it need the base to be conta. QVR_DBNAME stays blank, which counts as not
        // set.
        ModUtilQzBar::FijarLineaComando(QString());
        qputenv("DBNAME", "conta");
        QCOMPARE(ModUtilQzBar::UsuarioActual(), QStringLiteral("ana"));
        QCOMPARE(ModUtilQzBar::AsegurarBarraFinal(QStringLiteral(" /a/b ")), QStringLiteral("/a/b/"));
        // A blank path stays empty and does not turn into "/".
        QCOMPARE(ModUtilQzBar::AsegurarBarraFinal(QStringLiteral("  ")), QString());
    }

    void styleLookup_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("tema");
        QTest::newRow("no INI") << "" << 5;
        // The theme is the stored style plus one: style 0 is theme 1 and style 4 is theme 5.
        QTest::newRow("user section") << "[ANAStyles]\nStyles=0\n" << 1;
        QTest::newRow("order: machine|user before user_db")
            << "[ANA_CONTAStyles]\nStyles=3\n[PC1|ANAStyles]\nStyles=2\n" << 3;
        QTest::newRow("db_db last") << "[CONTA_CONTAStyles]\nStyles=1\n" << 2;
        // A value that does not count is passed over and the next section is asked: 120 and, in
        // the next row, -1 both lead on to ANA_CONTAStyles.
        QTest::newRow("120 does not count") << "[ANAStyles]\nStyles=120\n[ANA_CONTAStyles]\nStyles=3\n" << 4;
        QTest::newRow("-1 does not count") << "[ANAStyles]\nStyles=-1\n[ANA_CONTAStyles]\nStyles=0\n" << 1;
        QTest::newRow("letters: style 0") << "[ANAStyles]\nStyles=abc\n" << 1;
        // Halves go to the even neighbour: 2.5 becomes 2 and theme 3, and 3.5 becomes 4 and theme
        // 5.
        QTest::newRow("2.5 is 2") << "[ANAStyles]\nStyles=2.5\n" << 3;
        QTest::newRow("3.5 is 4") << "[ANAStyles]\nStyles=3.5\n" << 5;
        // 7 is accepted and ends the search, although a later section holds 0. As a theme it would
        // be 8, which is out of range and becomes 2.
        QTest::newRow("7 counts, theme 2") << "[ANAStyles]\nStyles=7\n[ANA_CONTAStyles]\nStyles=0\n" << 2;
        QTest::newRow("first ...Styles section") << "[Otro]\nx=1\n[zzstyles]\nStyles=200\n[yyStyles]\nStyles=1\n" << 2;
        // A matching section without a value does not end the lookup: it goes on to Estilo in
        // UtilQzBar_CONTA, where 0 gives theme 1.
        QTest::newRow("first section empty: Estilo step") << "[xStyles]\n[UtilQzBar_CONTA]\nEstilo=0\n" << 1;
        QTest::newRow("overflow: style 0") << "[UtilQzBar_CONTA]\nEstilo=99999\n" << 1;
    }
    void styleLookup()
    {
        QFETCH(QString, ini);
        QFETCH(int, tema);
        // The "no INI" row writes nothing, so the lookup meets a missing file and not an empty
        // one.
        if (!ini.isEmpty())
            EscribirIni(ini);
        qint16 t = 0;
        ModUtilQzBar::EstiloBarraContexto(t, QString(), QString());
        QCOMPARE(int(t), tema);
    }

    // ---------------------------------------------------------- the widget
    void widgetByNameAndPointer()
    {
        UtilQz w;
        w.resize(80, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        EscribirIni(QStringLiteral("[ANAStyles]\nStyles=2\n"));
        // Assigning Theme asks the style lookup instead of taking the number: Styles=2 in the INI
        // gives theme 3, although 1 was assigned. ApplyColorStyle() below does use its number.
        QVERIFY(w.setProperty("Theme", 1));
        QCOMPARE(w.Theme(), qint16(3));
        QVERIFY(QMetaObject::invokeMethod(&w, "ApplyColorStyle", Q_ARG(int, 4)));
        QCOMPARE(w.Theme(), qint16(4));
        QCOMPARE(w.Modelo().fondoControl, M::RGB(135, 133, 150));

        QStringList vistos;
        connect(&w, &UtilQz::click, this, [&](QString& t) { vistos << t; });
        connect(&w, &UtilQz::CheckClick, this, [&](QString t, bool b) { vistos << t + (b ? u'+' : u'-'); });
        w.AddItem(QStringLiteral("impresora"), QStringLiteral("Imprimir"), QString(), true);
        const int i = w.Modelo().BuscarItem(QStringLiteral("IMPRESORA"));
        // The model works in twips and the mouse in pixels, so the tile is converted before its
        // centre is used.
        const QPoint centro = w.APixeles(w.Modelo().elem[i].Tile).center();
        QCOMPARE(w.ItemEn(centro), i);
        QTest::mouseMove(&w, centro);
        QTest::mouseClick(&w, Qt::LeftButton, {}, centro);
        // CheckClick comes before click. The first carries the caption, the second the tag in
        // upper case, although it was added in lower case.
        QCOMPARE(vistos, (QStringList{"Imprimir+", "IMPRESORA"}));
        // A handler that throws stays inside the bar.
        connect(&w, &UtilQz::click, this, [](QString&) { throw std::runtime_error("host"); });
        // Slots run in the order they were connected, so the recording ones have added their two
        // entries before the new one throws. That makes four.
        QTest::mouseClick(&w, Qt::LeftButton, {}, centro);
        QCOMPARE(vistos.size(), 4);
        // The bare surface clears the hover.
        const QPoint nuevo = w.APixeles(w.Modelo().elem[0].Tile).center();
        QTest::mouseMove(&w, nuevo);
        QCOMPARE(w.Modelo().HoverIndex, qint16(0));
        // The bottom right pixel belongs to no tile, so moving there has to clear the hover.
        QTest::mouseMove(&w, QPoint(w.width() - 1, w.height() - 1));
        QCOMPARE(w.Modelo().HoverIndex, qint16(-1));
        const QImage img = w.grab().toImage();
        // Taken three pixels inside the corner, clear of the edge and of the centred caption, so
        // that the plain background is what gets compared.
        const QPoint esquina = w.APixeles(w.Modelo().elem[0].Tile).bottomLeft() + QPoint(3, -3);
        QCOMPARE(img.pixelColor(esquina), forms::AColorQt(w.Modelo().elem[0].Aspecto.Fondo));
    }

    // A click gives the bar the focus; focus moving elsewhere clears the active item.
    void focusClearsActive()
    {
        QWidget ventana;
        auto* w = new UtilQz(&ventana);
        w->setGeometry(0, 0, 80, 600);
        auto* otro = new QLineEdit(&ventana);
        otro->setGeometry(100, 0, 100, 30);
        ventana.resize(220, 620);
        ventana.show();
        // A widget can hold the focus only in an active window, so the test waits for that before
        // it checks hasFocus().
        QApplication::setActiveWindow(&ventana);
        QVERIFY(QTest::qWaitForWindowActive(&ventana));
        // The focus starts outside the bar, so the click itself has to bring it in.
        otro->setFocus();
        const QPoint centro = w->APixeles(w->Modelo().elem[0].Tile).center();
        QTest::mouseClick(w, Qt::LeftButton, {}, centro);
        QVERIFY(w->hasFocus());
        QCOMPARE(w->Modelo().ActiveIndex, qint16(0));
        otro->setFocus();
        QCOMPARE(w->Modelo().ActiveIndex, qint16(-1));
    }

    void widgetDrawsIconFitted()
    {
        QTemporaryDir d;
        Png(d.path() + QStringLiteral("/NUEVO.png"), 64, Qt::red);
        UtilQz w;
        w.resize(80, 600);
        w.LoadIconsFromFolder(d.path());
        const ElementosItem& e = w.Modelo().elem[0];
        QVERIFY(w.Modelo().items[0].HasIcon);
        const QRect caja = w.APixeles(e.Icono);
        // AjusteIcono() gives a position relative to the icon box, so the result is moved to where
        // the box lies in the widget.
        const QRect ajuste = M::AjusteIcono(QSize(64, 64), 42, caja.size()).translated(caja.topLeft());
        const QImage img = w.grab().toImage();
        QCOMPARE(QColor(img.pixel(ajuste.center())), QColor(Qt::red));
        // The pixel just left of the fitted picture must not be red. This would catch an icon
        // stretched over the whole box, which the centre pixel alone cannot show.
        QVERIFY(QColor(img.pixel(ajuste.topLeft() - QPoint(1, 0))) != QColor(Qt::red));
    }
};

// Creates the QApplication that the widget tests need, then runs the slots in the order they are
// declared.
QTEST_MAIN(TstUtilQz)
#include "tst_utilqz.moc"

/*
 * Paints a bar of items in a single widget and turns mouse, focus and tooltip events into calls on
 * the model. The model works in twips and keeps a rectangle per item part; the widget supplies
 * text measures and its own size, then converts those rectangles to pixels for both painting and
 * hit testing, so the two agree. Results come back through callbacks that emit signals, drop
 * cached images or request a repaint. Size measures must be refreshed before a layout, and a
 * pending batch of added items must be closed before rectangles are read.
 */
#include "button_bar/UtilQz.h"

#include "forms_support/ModEstilos.h"
#include "forms_support/ModParametrosForm.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

UtilQz::UtilQz(QWidget* parent, bool nueva) : QWidget(parent)
{
    setMouseTracking(true);
    // A click gives the bar the focus, so that losing it clears the active item.
    setFocusPolicy(Qt::ClickFocus);
    // Qt no longer erases the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(80, 400);
    // The model measures captions through these callbacks and expects twips: a 40-pixel text at 15
    // twips per pixel returns 600.
    m_.medir = [this](const QString& t, double pts) {
        return QFontMetricsF(FuenteTitulo(pts)).horizontalAdvance(t) * m_.twipsPorPixel;
    };
    m_.altoTexto = [this](double pts) { return QFontMetricsF(FuenteTitulo(pts)).height() * m_.twipsPorPixel; };
    // The tag travels by reference, so a directly connected slot can change the string the model
    // passed.
    m_.alClick = [this](QString& tag) { emit click(tag); };
    m_.alCheckClick = [this](const QString& t, bool b) { emit CheckClick(t, b); };
    m_.alCambiarPropiedad = [this](const QString& n) { emit PropiedadCambiada(n); };
    // Both caches are keyed by path, so without this a file changed on disk would keep its old
    // picture; the scaled copies derive from the first cache and go with it.
    m_.alCambiarIconos = [this] {
        imagenes_.clear();
        escaladas_.clear();
    };
    m_.alRepintar = [this] { update(); };
    Medidas();
    m_.Inicializar();
    if (nueva)
        m_.InitProperties();
}

void UtilQz::Medidas()
{
    const double tpp = forms::TwipsPorPixel(this);
    // 15 twips per pixel is the 96 dpi ratio (1440 / 96); the fallback also keeps the later
    // divisions by this value away from zero. A width of 80 pixels then gives 1200 twips.
    m_.twipsPorPixel = tpp > 0 ? tpp : 15;
    m_.anchoInterior = width() * m_.twipsPorPixel;
    m_.altoInterior = height() * m_.twipsPorPixel;
}

QFont UtilQz::FuenteTitulo(double puntos) const
{
    QFont f(m_.fuenteTitulos);
    // Qt rejects a point size of zero or less, hence the design size in that case.
    f.setPointSizeF(puntos > 0 ? puntos : ModeloUtilQz::FuenteDiseno);
    return f;
}

void UtilQz::setTheme(qint16)
{
    m_.FijarPropiedad(QStringLiteral("Theme"), 0);
}

void UtilQz::setEstilo(qint16 estilo) { m_.FijarPropiedad(QStringLiteral("Estilo"), estilo); }

void UtilQz::ApplyColorStyle(qint16& nStyle) { m_.ApplyColorStyle(nStyle); }

void UtilQz::ApplyColorStyle(int nStyle)
{
    // Clamped before narrowing: 40000 becomes 32767 instead of wrapping to -25536. Whatever the
    // model writes back into `n` is dropped here, unlike in the reference overload.
    qint16 n = qint16(qBound(-32768, nStyle, 32767));
    m_.ApplyColorStyle(n);
}

void UtilQz::FijarPropiedad(const QString& nombre, const QVariant& valor) { m_.FijarPropiedad(nombre, valor); }

void UtilQz::ReadProperties(const AlmacenPropiedades& s)
{
    Medidas();
    m_.ClearItems();
    m_.ReadProperties(s);
}

QRect UtilQz::APixeles(const QRectF& t) const
{
    const double k = m_.twipsPorPixel;
    // Position and size are rounded separately: at 15 twips per pixel, a left of 100 and a width
    // of 1190 give 7 and 79.
    return QRect(qRound(t.left() / k), qRound(t.top() / k), qRound(t.width() / k), qRound(t.height() / k));
}

// Tests the visible parts of each item and returns the lowest matching index. Disabled items can
// match too, so callers that care must check that themselves.
int UtilQz::ItemEn(const QPoint& punto) const
{
    const_cast<UtilQz*>(this)->CerrarCorchete();  // the rectangles of items just added
    for (int i = 0; i < m_.ItemCount && i < m_.elem.size(); ++i) {
        const ElementosItem& e = m_.elem[i];
        if ((e.TileVisible && APixeles(e.Tile).contains(punto)) ||
            (e.IconoVisible && APixeles(e.Icono).contains(punto)) ||
            (e.TituloVisible && APixeles(e.Titulo).contains(punto)) ||
            (e.BadgeVisible && APixeles(e.Badge).contains(punto)))
            return i;
    }
    return -1;
}

// The returned pointer refers to an entry inside the hash: use it before another image is inserted
// or the cache is cleared.
const QImage* UtilQz::Imagen(const QString& ruta)
{
    auto it = imagenes_.find(ruta);
    if (it == imagenes_.end()) {
        QImageReader r(ruta);
        QImage img = r.read();
        if (img.isNull())  // a file the PNG reader refuses: any format it really holds
            img = QImage(ruta);
        // A failed read is stored as a null image, so a missing file is not tried again at each
        // repaint.
        it = imagenes_.insert(ruta, img);
    }
    return it->isNull() ? nullptr : &*it;
}

void UtilQz::PintarUno(QPainter& g, int i)
{
    const ElementosItem& e = m_.elem[i];
    const AspectoItem& a = e.Aspecto;
    const double k = m_.twipsPorPixel;
    if (e.TileVisible) {
        const QRect r = APixeles(e.Tile);
        g.fillRect(r, forms::AColorQt(a.Fondo));
        if (a.Borde) {
            g.setPen(forms::AColorQt(ModeloUtilQz::DesplazarColor(a.Fondo, 40)));
            // A one-pixel outline extends one pixel past the rectangle's width and height;
            // shrinking by one keeps it inside the tile.
            g.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    if (e.IconoVisible) {
        const QRect caja = APixeles(e.Icono);
        g.fillRect(caja, forms::AColorQt(a.Fondo));
        QString ruta = m_.IconoSegunEstado(i);
        if (ruta.isEmpty())
            ruta = m_.items[i].IconFile;
        if (const QImage* img = ruta.isEmpty() ? nullptr : Imagen(ruta)) {
            // The fitted rectangle is relative to the icon box, whose corner is added when
            // drawing.
            const QRect ajuste = ModeloUtilQz::AjusteIcono(img->size(), m_.p.IconPx, caja.size());
            // The target size is part of the key, so one file shown at 16x16 and 24x24 keeps two
            // scaled copies.
            const QString clave = ruta + u'|' + QString::number(ajuste.width()) + u'x' + QString::number(ajuste.height());
            auto it = escaladas_.find(clave);
            if (it == escaladas_.end())
                it = escaladas_.insert(clave, img->size() == ajuste.size()
                                                  ? *img
                                                  : img->scaled(ajuste.size(), Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation));
            g.drawImage(ajuste.topLeft() + caja.topLeft(), *it);
        }
    }
    if (e.TituloVisible) {
        const QRect r = APixeles(e.Titulo);
        g.fillRect(r, forms::AColorQt(a.Fondo));
        g.setFont(FuenteTitulo(a.TamanoFuente));
        g.setPen(forms::AColorQt(a.ColorTitulo));
        int flags = Qt::AlignHCenter | Qt::AlignVCenter;
        if (e.TituloAjuste)
            flags |= Qt::TextWordWrap;
        QString t = e.TextoTitulo;
        if (e.TituloAjuste)
            t.replace(QChar(0xA0), u' ');  // wrapping captions break at their blanks
        g.drawText(r, flags, t);
    }
    if (e.BadgeVisible) {
        const QRect r = APixeles(e.Badge);
        if (a.BadgeOpaco)
            g.fillRect(r, forms::AColorQt(a.FondoBadge));
        // The badge's 8.25-point face is narrow on its own system; a wider substitute
        // would cut "99+", so the size comes down until the text fits the badge.
        QFont f(QStringLiteral("Sans Serif"));
        f.setPointSizeF(8.25);
        // Half-point steps run 8.25, 7.75 and so on; 5.25 still passes the test, so the smallest
        // size reached is 4.75, even if the text is still too wide.
        while (f.pointSizeF() > 5 && QFontMetricsF(f).horizontalAdvance(a.TextoBadge) > r.width() - 2)
            f.setPointSizeF(f.pointSizeF() - 0.5);
        g.setFont(f);
        g.setPen(forms::AColorQt(a.ColorTextoBadge));
        g.drawText(r, Qt::AlignCenter, a.TextoBadge);
    }
    if (e.Casilla || e.Punto) {
        const QRectF destino = e.Tile;
        // `k` twips are one pixel: the marks of a bordered item without an icon start inside its
        // outline.
        const double borde = (!m_.items[i].HasIcon && a.Borde) ? k : 0;
        const double ancho = m_.AnchoDestino(i);
        const QPointF o(destino.left() + borde, destino.top() + borde);
        // Takes twips measured from the tile's inner corner and returns widget pixels.
        auto P = [&](double x, double y) { return QPointF((o.x() + x) / k, (o.y() + y) / k); };
        // Without the save and restore, the dot's brush would stay set and the next item's border
        // rectangle would be filled with it.
        g.save();
        g.setRenderHint(QPainter::Antialiasing);
        if (e.Casilla) {
            const double x0 = ModeloUtilQz::XCasilla(ancho), y0 = 14;
            // Clears a patch 4 twips larger than the 230-twip box on each side: 14 - 4 = 10 and 14
            // + 234 = 248.
            g.fillRect(QRectF(P(x0 - 4, 10), P(x0 + 234, 248)), forms::AColorQt(a.Fondo));
            g.setPen(forms::AColorQt(ModeloUtilQz::RGB(238, 238, 238)));
            g.setBrush(Qt::NoBrush);
            g.drawRect(QRectF(P(x0, y0), P(x0 + 230, y0 + 230)));
            auto linea = [&](qint32 c, double ax, double ay, double bx, double by) {
                g.setPen(QPen(forms::AColorQt(c), 1));
                g.drawLine(P(x0 + ax, y0 + ay), P(x0 + bx, y0 + by));
            };
            if (m_.EsItemChecked(qint16(i))) {
                // The shadow strokes go first so that the white ones, a twip to either side, cover
                // them. At 15 twips per pixel, the corner at 84,166 lies 5.6 pixels across and
                // 11.1 down from the box's corner.
                const qint32 s = ModeloUtilQz::DesplazarColor(a.Fondo, -55), b = 0xFFFFFF;
                linea(s, 45, 127, 85, 167);
                linea(s, 85, 167, 179, 61);
                linea(b, 44, 126, 84, 166);
                linea(b, 84, 166, 178, 60);
                linea(b, 46, 128, 86, 168);
                linea(b, 86, 168, 180, 62);
            } else {
                const qint32 s = ModeloUtilQz::DesplazarColor(a.Fondo, 34);
                linea(s, 44, 126, 84, 166);
                linea(s, 84, 166, 178, 60);
            }
        }
        if (e.Punto) {
            // The centre is in twips but the radius is already in pixels: 70 / 15 is about 4.7.
            const double cx = ModeloUtilQz::XPunto(ancho), cy = 98, radio = 70 / k;
            const QColor sombra = forms::AColorQt(ModeloUtilQz::DesplazarColor(a.Fondo, -45));
            g.setPen(sombra);
            g.setBrush(sombra);
            g.drawEllipse(P(cx + 10, cy + 10), radio, radio);
            const QColor c = forms::AColorQt(m_.items[i].AttentionColor);
            g.setPen(c);
            g.setBrush(c);
            g.drawEllipse(P(cx, cy), radio, radio);
        }
        g.restore();
    }
}

void UtilQz::AbrirCorcheteDiferido()
{
    // Later additions join the open batch, so one timer and one layout serve them all.
    if (corcheteAbierto_)
        return;
    corcheteAbierto_ = true;
    m_.IniciarActualizacion();
    QTimer::singleShot(0, this, &UtilQz::CerrarCorchete);
}

void UtilQz::CerrarCorchete()
{
    if (!corcheteAbierto_)
        return;
    // Lowered before the model finishes, so a call that comes back here during the layout cannot
    // end the batch twice.
    corcheteAbierto_ = false;
    m_.FinalizarActualizacion();
}

void UtilQz::paintEvent(QPaintEvent*)
{
    CerrarCorchete();
    QPainter g(this);
    g.fillRect(rect(), forms::AColorQt(m_.fondoControl));
    if (!m_.separador.isEmpty())
        g.fillRect(APixeles(m_.separador), forms::AColorQt(m_.ColorSeparador()));
    for (int i = 0; i < m_.ItemCount && i < m_.elem.size(); ++i)
        PintarUno(g, i);
}

void UtilQz::resizeEvent(QResizeEvent*)
{
    CerrarCorchete();
    // The new size must reach the model before it lays out again.
    Medidas();
    m_.ActualizarLayout();
}

void UtilQz::mouseMoveEvent(QMouseEvent* ev)
{
    const int i = ItemEn(ev->position().toPoint());
    // The index test comes first because -1 must not reach the item list; over a hidden or
    // disabled item the highlight is removed.
    if (i >= 0 && m_.items[i].Visible && m_.items[i].Enabled)
        m_.FijarItemResaltado(qint16(i));
    else
        m_.FijarItemResaltado(-1);
}

void UtilQz::mousePressEvent(QMouseEvent* ev)
{
    // Any other button stores -1, which also cancels an earlier left press.
    pulsado_ = ev->button() == Qt::LeftButton ? ItemEn(ev->position().toPoint()) : -1;
}

void UtilQz::mouseReleaseEvent(QMouseEvent* ev)
{
    const int i = ItemEn(ev->position().toPoint());
    // Press and release must fall on the same item: pressing 2 and releasing on 3 does nothing.
    // The `i >= 0` test matters because two misses are equal as well, both being -1.
    if (ev->button() == Qt::LeftButton && i >= 0 && i == pulsado_)
        m_.ClickItem(qint16(i));  // handler failures stop at the bar
    pulsado_ = -1;
}

void UtilQz::focusOutEvent(QFocusEvent*)
{
    // These fields are set directly, so the layout call below is what brings the items' appearance
    // up to date.
    m_.HoverIndex = -1;
    m_.ActiveIndex = -1;
    m_.ActualizarLayout();
}

void UtilQz::changeEvent(QEvent* ev)
{
    // Writes the state only when the model holds a different one, so an unchanged value raises no
    // further property change.
    if (ev->type() == QEvent::EnabledChange && m_.p.Enabled != isEnabled())
        m_.FijarPropiedad(QStringLiteral("Enabled"), isEnabled());
    QWidget::changeEvent(ev);
}

bool UtilQz::event(QEvent* ev)
{
    if (ev->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(ev);
        const int i = ItemEn(h->pos());
        if (i >= 0 && !m_.elem[i].Aspecto.ToolTip.isEmpty())
            QToolTip::showText(h->globalPos(), m_.elem[i].Aspecto.ToolTip, this);
        else
            QToolTip::hideText();
        // Handled here in both cases, so QWidget does not go on to show a tooltip of its own.
        return true;
    }
    return QWidget::event(ev);
}

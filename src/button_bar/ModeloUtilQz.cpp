/*
 * Keeps the state of a button bar and works out how it looks: which items exist, where each tile,
 * caption and badge goes, and with which colours and font size. Item methods, named or saved
 * properties, keys and clicks change the items and settings, then ask for a full layout or for one
 * item to be redone. A slot number links an item to its screen elements, so both arrays grow
 * together. Painting comes before placing, because captions are cut with the font size that
 * painting chose. Update brackets hold layouts back until the outermost one closes.
 */
#include "button_bar/ModeloUtilQz.h"

#include "button_bar/ModUtilQzBar.h"
#include "platform/core/KtError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <exception>

namespace {
const QString kIni = QStringLiteral("hx417tb.ini");

// One row of a built-in button set. The texts are read as Latin-1 when they are copied into an
// item.
struct Fila {
    const char* tag;
    const char* caption;
    const char* tooltip;
};
// The default set, in the order of the standard keys.
const Fila kDefecto[] = {
    {"NUEVO", "Nuevo", "Crear nuevo"},
    {"BORRAR", "Borrar", "Borrar actual"},
    {"REPORTE", "Reporte", "Abrir reportes / impresiones"},
    {"CONSULTAR", "Consultar", "Consultar"},
    {"PLANILLA", "Planilla", "Abrir planilla"},
    {"CANCELAR", "Cancelar", "Cancelar edicion en curso"},
    {"GRABAR", "Grabar", "Grabar cambios"},
    {"CERRAR", "Cerrar", "Cerrar formulario"},
    {"CLIENTE", "Cliente", "Seleccionar cliente"},
    {"PEDIDO", "Pedido", "Facturar desde pedido"},
    {"REMITO", "Remito", "Facturar desde remito"},
    {"CAJERO", "Caja", "Opciones de caja"},
    {"UNIDADNEGOCIO", "Unidad de Negocio", "Unidad de negocio"},
    {"IMPORTAR", "Importar", "Importar datos"},
    {"PROCESARIA", "Procesar con I.A.", "Procesar con inteligencia artificial"},
    {"PANTALLA", "Pantalla", "Enviar a pantalla"},
    {"IMPRESORA", "Impresora", "Imprimir"},
    {"COMPARTIR", "Compartir", "Compartir"},
    {"AJUSTES", "Ajustes", "Ajustes"},
};
// LoadDefaultItemsReportes indexes this table by slot and has the last slot, 4, and the count, 5,
// written in its code. A row added or removed here needs both numbers changed.
const Fila kReportes[] = {
    {"PANTALLA", "Pantalla", "Enviar a pantalla"},
    {"IMPRESORA", "Impresora", "Imprimir"},
    {"CONSULTAR", "Consultar", "Consultar"},
    {"COMPARTIR", "Compartir", "Compartir"},
    {"CERRAR", "Cerrar", "Cerrar formulario"},
};

// Text that reads as a number is accepted; anything else throws error 13, so a setter that calls
// this leaves its property as it was.
float AFloat(const QVariant& v)
{
    bool ok = false;
    const float f = v.toFloat(&ok);
    if (!ok)
        throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("UtilQz"));
    return f;
}
qint16 AEntero16(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("UtilQz"));
    // Halves go to the even neighbour: 42.5 gives 42 and 43.5 gives 44. The range is tested after
    // rounding.
    const double r = std::nearbyint(d);
    if (r < -32768 || r > 32767)
        throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("UtilQz"));
    return qint16(r);
}
qint32 AColor(const QVariant& v)
{
    bool ok = false;
    const qint64 c = v.toLongLong(&ok);
    if (!ok)
        throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("UtilQz"));
    return qint32(c);
}
// Non-breaking blanks keep a caption from being wrapped at its spaces when it is drawn.
QString SinBlancos(const QString& s)
{
    QString r = s;
    r.replace(u' ', QChar(0xA0));
    return r;
}
}  // namespace

ModeloUtilQz::ModeloUtilQz()
{
    // Text sizes are estimated until other functions are assigned: 10 characters at 9 points
    // measure 10 * 9 * 12 = 1080. AjustarTitulo and the layouts depend on medir and altoTexto
    // being callable.
    medir = [](const QString& t, double puntos) { return t.size() * puntos * 12.0; };
    altoTexto = [](double puntos) { return puntos * 24.0; };
    carpetaPrograma = ModUtilQzBar::AsegurarBarraFinal(QCoreApplication::applicationDirPath());
}

// Accepts a real boolean, the words true and false in any case, or a number, where "0" is false
// and "-1" is true. Empty text and an invalid variant are not numbers, so they throw error 13
// instead of counting as false.
bool ModeloUtilQz::ABooleano(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("UtilQz"));
        return d != 0;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw KtError(13, QStringLiteral("Type mismatch"), QStringLiteral("UtilQz"));
    return d != 0;
}

// ---------------------------------------------------------------- creation

void ModeloUtilQz::Inicializar()
{
    // Slots come first, since the steps below work on them. No items are loaded here: that is done
    // by InitProperties, or by AsegurarItemsBase the first time a button property is used on an
    // empty bar.
    AsegurarCapacidad(18);
    CargarElementos(Capacity);
    BaseIconsKept = true;  // no pictures behind the base icons
    AplicarFuenteTitulos();
    ActualizarLayout();
}

void ModeloUtilQz::InitProperties()
{
    // The slots must exist before the default items are loaded at the end. The context user and
    // database names are not reset, so the theme lookup below still uses the ones already set.
    AsegurarCapacidad(18);
    p.ItemHeight = 520;
    p.TopOffset = 10;
    p.ItemGap = 0;
    p.HorizontalStartPad = 120;
    p.HorizontalGap = 120;
    p.GroupGap = 0;
    p.GroupBreakAfterTag.clear();
    p.IconPx = 42;
    // IconPx and IconSize hold the same size in pixels and twips; whoever sets one derives the
    // other from it.
    p.IconSize = float(PixelesATwips(42));
    p.ShowCaptions = true;
    p.SoloTitulo = false;
    p.Horizontal = false;
    p.AutoOrientacion = true;
    ActiveIndex = -1;
    HoverIndex = -1;
    CurrentTheme = NormalizarTema(TemaDelContexto());
    // SoloTitulo has been set by now, which matters because the bar's background colour depends on
    // it.
    ApplyColorStyle(CurrentTheme);
    p.ImageFolder.clear();
    p.DebugMode = false;
    p.EstiloVSCode = false;
    p.Enabled = true;
    p.ImpresoraCheckable = true;
    p.ImpresoraChecked = false;
    p.CompartirCheckable = false;
    p.CompartirChecked = false;
    LoadDefaultItems();
}

// ---------------------------------------------------------------- store

void ModeloUtilQz::IniciarActualizacion() { ++UpdateDepth; }

void ModeloUtilQz::FinalizarActualizacion()
{
    // The test keeps an extra closing call from driving the depth below zero, which would make a
    // later bracket end too early.
    if (UpdateDepth > 0)
        --UpdateDepth;
    if (UpdateDepth == 0 && LayoutPending) {
        // The flag is cleared first, so the postponed layout runs once for the whole bracket,
        // however many changes asked for it.
        LayoutPending = false;
        ActualizarLayout();
    }
}

namespace {

// An update bracket closed on every way out; a failure inside it still leaves the bar laid out.
class Corchete {
public:
    // The number of exceptions in flight is kept at the start. A higher number in the destructor
    // means that this very scope is being left by a new exception, even if the bracket was opened
    // while another one was unwinding.
    explicit Corchete(ModeloUtilQz& m) : m_(m), excepciones_(std::uncaught_exceptions()) { m_.IniciarActualizacion(); }
    ~Corchete()
    {
        // A failure may come before any step asked for a layout, so one is requested here to match
        // the bar to the changes already made.
        if (std::uncaught_exceptions() > excepciones_)
            m_.LayoutPending = true;
        // An exception leaving a destructor would end the program, so a failing layout is
        // swallowed here.
        try {
            m_.FinalizarActualizacion();
        } catch (...) {
        }
    }
    Corchete(const Corchete&) = delete;
    Corchete& operator=(const Corchete&) = delete;

private:
    // Held by reference, so the model must outlive the bracket; in this code both uses are locals
    // inside the model's own methods.
    ModeloUtilQz& m_;
    int excepciones_;
};

}  // namespace

// Makes `slot` a valid index in both arrays. Capacity is the highest index, not a count: 18 means
// 19 slots, just enough for the default set. Existing items keep their contents, but references
// into the arrays may be left dangling, so take them after this call.
void ModeloUtilQz::AsegurarCapacidad(qint16 slot)
{
    if (slot < 0)
        return;
    if (Capacity <= 0) {
        const qint16 cota = slot <= 18 ? qint16(18) : slot;
        items.resize(cota + 1);
        elem.resize(cota + 1);
        Capacity = cota;
        CargarElementos(cota);
        for (qint16 i = 0; i <= cota; ++i)
            LimpiarItem(i);
        return;
    }
    if (slot <= Capacity)
        return;
    // Growth doubles the size: 18, 37, 75 and so on. It is worked out in 32 bits so that passing
    // 32767 can be seen; starting at 18, a slot above 19455 needs 38911 and throws before either
    // array is touched.
    qint32 cota = Capacity;
    while (cota < slot) {
        cota = 2 * cota + 1;
        if (cota > 32767)
            throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("UtilQz"), QStringLiteral("AsegurarCapacidad"));
    }
    const qint16 anterior = Capacity;
    items.resize(cota + 1);
    elem.resize(cota + 1);
    Capacity = qint16(cota);
    CargarElementos(Capacity);
    // Only the new slots are reset; the older ones hold live items.
    for (qint32 i = anterior + 1; i <= cota; ++i)
        LimpiarItem(qint16(i));
}

// Resets the item but not its screen elements, so the caption remembered in TagTile survives.
// AgregarItemBase relies on that.
void ModeloUtilQz::LimpiarItem(qint16 slot)
{
    if (slot >= 0 && slot < items.size())
        items[slot] = BarItem();
}

// Blanks around the tag and letter case are ignored, and only the first ItemCount slots are
// searched. A blank tag gives -1, as does an unknown one. Synonyms are not resolved here: "CAJA"
// does not find an item tagged CAJERO.
qint16 ModeloUtilQz::BuscarItem(const QString& tag) const
{
    const QString t = tag.trimmed().toUpper();
    if (t.isEmpty())
        return -1;
    for (qint16 i = 0; i < ItemCount; ++i)
        if (items[i].Tag.toUpper() == t)
            return i;
    return -1;
}

// Gives the position of a tag in the standard order, the same order as kDefecto, with synonyms
// sharing one number: "CAJA" and "CAJERO" both give 11. -1 means the tag is not standard.
// EsBotonEstandar compares these positions as plain numbers, so rows must not be reordered.
qint16 ModeloUtilQz::IndiceBotonEstandar(const QString& tag)
{
    static const QVector<QStringList> tabla = {
        {"NUEVO"}, {"BORRAR"}, {"REPORTE"}, {"CONSULTAR"}, {"PLANILLA"}, {"CANCELAR"}, {"GRABAR"}, {"CERRAR"},
        {"CLIENTE"}, {"PEDIDO"}, {"REMITO"}, {"CAJERO", "CAJA"},
        {"UNIDADNEGOCIO", "UNIDAD DE NEGOCIO", "CAMBIAR", "CHANGE"}, {"IMPORTAR"},
        {"PROCESARIA", "PROCESAR IA", "PROCESAR CON IA", "PROCESAR CON I.A."}, {"PANTALLA"}, {"IMPRESORA"},
        {"COMPARTIR"}, {"AJUSTES"}};
    const QString t = tag.trimmed().toUpper();
    for (qint16 k = 0; k < tabla.size(); ++k)
        if (tabla[k].contains(t))
            return k;
    return -1;
}

// True for NUEVO, BORRAR, REPORTE, CONSULTAR, CANCELAR, GRABAR and CERRAR. Position 4, PLANILLA,
// is left out, so it starts hidden along with the positions from 8 on.
bool ModeloUtilQz::EsBotonEstandar(const QString& tag)
{
    const qint16 k = IndiceBotonEstandar(tag);
    return k == 0 || k == 1 || k == 2 || k == 3 || k == 5 || k == 6 || k == 7;
}

// Appends one item of the default set without looking for an existing tag, so the caller clears
// the bar first.
void ModeloUtilQz::AgregarItemBase(const QString& tag, const QString& caption, const QString& tooltip)
{
    // ItemCount is the index of the next free slot, so room is made before it is raised and before
    // the reference below is taken.
    AsegurarCapacidad(ItemCount);
    const qint16 i = ItemCount;
    ++ItemCount;
    const QString memoria = elem[i].TagTile.trimmed();
    BarItem& it = items[i];
    it.Tag = tag;
    // A caption remembered from an earlier load of this slot wins over the one passed in. On the
    // first load the memory is empty and the parameter is used.
    it.Caption = memoria.isEmpty() ? caption : memoria;
    it.ToolTip = tooltip;
    it.Visible = EsBotonEstandar(tag);
    it.Enabled = true;
    it.Badge = 0;
    elem[i].TagTile = caption;
}

// IMPRESORA and COMPARTIR keep their check state in the saved properties, so it survives clearing
// the bar; other items carry their own. An index out of range gives false, which lets callers pass
// the -1 of BuscarItem straight in.
bool ModeloUtilQz::EsItemCheckable(qint16 i) const
{
    if (i < 0 || i >= ItemCount)
        return false;
    const QString t = items[i].Tag.toUpper();
    if (t == QLatin1String("IMPRESORA"))
        return p.ImpresoraCheckable;
    if (t == QLatin1String("COMPARTIR"))
        return p.CompartirCheckable;
    return items[i].Checkable;
}

bool ModeloUtilQz::EsItemChecked(qint16 i) const
{
    if (i < 0 || i >= ItemCount)
        return false;
    const QString t = items[i].Tag.toUpper();
    if (t == QLatin1String("IMPRESORA"))
        return p.ImpresoraChecked;
    if (t == QLatin1String("COMPARTIR"))
        return p.CompartirChecked;
    return items[i].Checked;
}

// Writes the state to the same place EsItemChecked reads it from. Whether the item can be checked
// is not tested here: SetItemChecked and ClickItem do so beforehand.
void ModeloUtilQz::FijarItemChecked(qint16 i, bool estado)
{
    if (i < 0 || i >= ItemCount)
        return;
    const QString t = items[i].Tag.toUpper();
    if (t == QLatin1String("IMPRESORA"))
        p.ImpresoraChecked = estado;
    else if (t == QLatin1String("COMPARTIR"))
        p.CompartirChecked = estado;
    else
        items[i].Checked = estado;
}

bool ModeloUtilQz::ItemUsable(const QString& tag) const
{
    const qint16 i = BuscarItem(tag);
    return i >= 0 && items[i].Visible && items[i].Enabled;
}

// Returns the caption on one line, shortened from the end until it fits `maximo`. With the default
// measure at 10 points each character takes 120, so "Consultar" (1080) in 820 becomes "Con..."
// (720). When not even one letter fits, the result is "..." whatever its width.
QString ModeloUtilQz::AjustarTitulo(qint16 i, const QString& texto, double maximo) const
{
    QString t = texto.trimmed();
    t.replace(u'\r', u' ').replace(u'\n', u' ');
    if (t.isEmpty())
        return QString();
    // The size chosen by PintarItem is used when there is one, so that method has to run before
    // the caption is measured.
    double pts = (i >= 0 && i < elem.size()) ? elem[i].Aspecto.TamanoFuente : 0;
    if (pts <= 0)
        pts = BaseFontSize > 0 ? BaseFontSize : FuenteDiseno;
    if (medir(t, pts) <= maximo)
        return t;
    for (qsizetype n = t.size(); n >= 1; --n) {
        const QString c = t.left(n) + QStringLiteral("...");
        if (medir(c, pts) <= maximo)
            return c;
    }
    return QStringLiteral("...");
}

void ModeloUtilQz::AsegurarItemsBase()
{
    if (ItemCount <= 0)
        LoadDefaultItems();
}

// ---------------------------------------------------------------- item methods

void ModeloUtilQz::ClearItems()
{
    // Every slot is reset, not only those in use. The layout below then hides the elements of all
    // slots, because none is under ItemCount any more.
    for (qint16 i = 0; i <= Capacity && i < items.size(); ++i)
        LimpiarItem(i);
    ItemCount = 0;
    ActiveIndex = -1;
    HoverIndex = -1;
    ActualizarLayout();
}

// Looks for up to three files per item: for the tag NUEVO they are NUEVO.png, NUEVO_over.png and
// NUEVO_dis.png. A file that is not found leaves an empty path. HasIcon is not updated here;
// CargarIconoItem must follow.
void ModeloUtilQz::ResolverIconos(qint16 slot, const QString& carpeta)
{
    BarItem& it = items[slot];
    const QString T = it.Tag.toUpper();
    if (carpeta.isEmpty()) {
        it.IconFile.clear();
        it.IconOverFile.clear();
        it.IconDisFile.clear();
    } else {
        it.IconFile = ArchivoIcono(carpeta, T);
        it.IconOverFile = ArchivoIconoEstado(carpeta, T, QStringLiteral("over"));
        it.IconDisFile = ArchivoIconoEstado(carpeta, T, QStringLiteral("dis"));
    }
}

// Adds an item or, when the tag is already present, updates that one in place, so tags stay
// unique. An updated item becomes visible again but keeps its enabled state. A blank tag is
// refused with false before anything changes.
bool ModeloUtilQz::AddItem(const QString& BTag, const QString& BCaption, const QString& BToolTip, bool bCheckable)
{
    if (BTag.trimmed().isEmpty())
        return false;
    if (alCambiarIconos)
        alCambiarIconos();
    // One layout for the whole call, however many steps ask for one.
    Corchete corchete(*this);
    qint16 slot = BuscarItem(BTag);
    bool nuevo = false;
    if (slot < 0) {
        AsegurarCapacidad(ItemCount);
        slot = ItemCount;
        ++ItemCount;
        nuevo = true;
    }
    // Taken after AsegurarCapacidad, since growing the array would leave an earlier reference
    // dangling.
    BarItem& it = items[slot];
    it.Tag = BTag.trimmed();
    it.Caption = BCaption;
    it.ToolTip = BToolTip.trimmed().isEmpty() ? BCaption : BToolTip;
    it.Visible = true;
    if (nuevo)
        it.Enabled = true;
    const QString carpeta = ResolverCarpetaImagenes();
    if (!carpeta.isEmpty()) {
        ResolverIconos(slot, carpeta);
        CargarIconoItem(slot);
    } else {
        ResolverIconos(slot, QString());
        items[slot].HasIcon = false;
        RestaurarIconoBase(slot);
    }
    ActualizarLayout();
    // Passing false also clears the item's check. For IMPRESORA and COMPARTIR this changes the
    // bar's own properties.
    SetItemCheckable(items[slot].Tag, bCheckable);
    return true;
}

void ModeloUtilQz::SetItemBadge(const QString& BTag, qint32 nCount)
{
    const qint16 i = BuscarItem(BTag);
    if (i < 0)
        return;
    // Negative counts are stored as 0, which hides the badge. The tile neither moves nor changes
    // size, so redoing this one item is enough.
    items[i].Badge = nCount < 0 ? 0 : nCount;
    RepintarItem(i);
}

void ModeloUtilQz::SetItemAttention(const QString& BTag, bool bAttention, qint32 nColor)
{
    const qint16 i = BuscarItem(BTag);
    if (i < 0)
        return;
    items[i].Attention = bAttention;
    // -1 keeps the attention colour the item already has.
    if (nColor != -1)
        items[i].AttentionColor = nColor;
    UbicarElementosItem(i);
    Repintado();
}

bool ModeloUtilQz::ItemAttention(const QString& BTag) const
{
    const qint16 i = BuscarItem(BTag);
    return i >= 0 && items[i].Attention;
}

void ModeloUtilQz::SetItemVisible(const QString& BTag, bool v)
{
    const qint16 i = BuscarItem(BTag);
    if (i < 0 || items[i].Visible == v)
        return;
    items[i].Visible = v;
    // A hidden item cannot stay active. Only the index is dropped; the full layout that follows
    // closes the hole left by the tile.
    if (!v && ActiveIndex == i)
        ActiveIndex = -1;
    ActualizarLayout();
}

bool ModeloUtilQz::ItemVisible(const QString& BTag) const
{
    const qint16 i = BuscarItem(BTag);
    return i >= 0 && items[i].Visible;
}

void ModeloUtilQz::SetItemEnabled(const QString& BTag, bool v)
{
    const qint16 i = BuscarItem(BTag);
    if (i < 0 || items[i].Enabled == v)
        return;
    items[i].Enabled = v;
    // A disabled item can be neither active nor highlighted, so both indexes let go of it. Its
    // tile keeps its place, which is why no full layout is needed.
    if (!v) {
        if (ActiveIndex == i)
            ActiveIndex = -1;
        if (HoverIndex == i)
            HoverIndex = -1;
    }
    RepintarItem(i);
}

bool ModeloUtilQz::ItemEnabled(const QString& BTag) const
{
    const qint16 i = BuscarItem(BTag);
    return i >= 0 && items[i].Enabled;
}

void ModeloUtilQz::SetActive(const QString& BTag)
{
    const qint16 i = BuscarItem(BTag);
    // Unknown, hidden and disabled items are ignored, and the item that was active stays so.
    if (i < 0 || !items[i].Visible || !items[i].Enabled)
        return;
    ActiveIndex = i;
    ActualizarLayout();
}

// Turns a key into a click notice for the button tied to it, provided that button is visible and
// enabled. Unlike ClickItem, it changes neither the active item nor any check. KeyCode itself is
// left unchanged, and a failure in the handler is swallowed.
void ModeloUtilQz::KeyAnalisis(qint16& KeyCode)
{
    QString tag;
    switch (KeyCode) {
    // CANCELAR has priority; CERRAR answers only while CANCELAR cannot be used.
    case 27:
        if (ItemUsable(QStringLiteral("CANCELAR")))
            tag = QStringLiteral("CANCELAR");
        else if (ItemUsable(QStringLiteral("CERRAR")))
            tag = QStringLiteral("CERRAR");
        break;
    case 113: tag = QStringLiteral("GRABAR"); break;
    case 114: tag = QStringLiteral("NUEVO"); break;
    case 115: tag = QStringLiteral("REPORTE"); break;
    case 116: tag = QStringLiteral("CONSULTAR"); break;
    case 117: tag = QStringLiteral("PLANILLA"); break;
    case 121: tag = QStringLiteral("BORRAR"); break;
    default: return;
    }
    if (tag.isEmpty() || !ItemUsable(tag))
        return;
    QString t = tag.toUpper();
    if (alClick) {
        try {
            alClick(t);
        } catch (...) {
        }
    }
}

void ModeloUtilQz::LoadVSCodeSample()
{
    ClearItems();
    // None of these tags is standard, so an item without a picture file is painted as a caption
    // tile with a border and a larger font.
    AddItem(QStringLiteral("FILES"), QStringLiteral("Files"), QStringLiteral("Explorador"), false);
    AddItem(QStringLiteral("SEARCH"), QStringLiteral("Search"), QStringLiteral("Busqueda"), false);
    AddItem(QStringLiteral("GIT"), QStringLiteral("Source"), QStringLiteral("Control de codigo"), false);
    AddItem(QStringLiteral("RUN"), QStringLiteral("Run"), QStringLiteral("Run y debug"), false);
    AddItem(QStringLiteral("EXT"), QStringLiteral("Ext"), QStringLiteral("Extensiones"), false);
    AddItem(QStringLiteral("AI"), QStringLiteral("AI"), QStringLiteral("Asistente"), false);
}

void ModeloUtilQz::LoadIconsFromFolder(const QString& zFolder)
{
    p.ImageFolder = ConBarraFinal(zFolder);
    RefreshIcons();
}

// Looks up the picture files of all items again. A full layout follows because gaining or losing a
// picture moves the caption between the space under the tile and the tile itself.
void ModeloUtilQz::RefreshIcons()
{
    if (alCambiarIconos)
        alCambiarIconos();
    const QString f = ResolverCarpetaImagenes();
    for (qint16 i = 0; i < ItemCount; ++i) {
        ResolverIconos(i, f);
        CargarIconoItem(i);
    }
    ActualizarLayout();
}

// Keeps the rule that an item which cannot be checked is never left checked: turning the ability
// off clears the check as well.
void ModeloUtilQz::SetItemCheckable(const QString& BTag, bool b)
{
    const qint16 i = BuscarItem(BTag);
    if (i < 0)
        return;
    const QString t = items[i].Tag.toUpper();
    if (t == QLatin1String("IMPRESORA")) {
        p.ImpresoraCheckable = b;
        if (!b)
            p.ImpresoraChecked = false;
    } else if (t == QLatin1String("COMPARTIR")) {
        p.CompartirCheckable = b;
        if (!b)
            p.CompartirChecked = false;
    } else {
        items[i].Checkable = b;
        if (!b)
            items[i].Checked = false;
    }
    RepintarItem(i);
}

bool ModeloUtilQz::ItemCheckable(const QString& BTag) const { return EsItemCheckable(BuscarItem(BTag)); }

void ModeloUtilQz::SetItemChecked(const QString& BTag, bool b)
{
    const qint16 i = BuscarItem(BTag);
    if (i < 0 || !EsItemCheckable(i))
        return;
    FijarItemChecked(i, b);
    RepintarItem(i);
}

bool ModeloUtilQz::ItemChecked(const QString& BTag) const { return EsItemChecked(BuscarItem(BTag)); }

void ModeloUtilQz::LoadDefaultItems()
{
    // AgregarItemBase only appends, so without this the default set would be added after the items
    // already there.
    ClearItems();
    for (const Fila& f : kDefecto)
        AgregarItemBase(QString::fromLatin1(f.tag), QString::fromLatin1(f.caption), QString::fromLatin1(f.tooltip));
    ActiveIndex = -1;
    ActualizarLayout();
}

void ModeloUtilQz::LoadDefaultItemsReportes()
{
    BaseIconsKept = true;
    // No slots are created here, so AsegurarCapacidad must have run earlier. Slots above 4 are
    // emptied and hidden, so nothing remains of a longer set.
    for (qint16 i = 0; i <= Capacity; ++i) {
        LimpiarItem(i);
        if (i > 4) {
            items[i].Visible = false;
            continue;
        }
        const Fila& f = kReportes[i];
        items[i].Tag = QString::fromLatin1(f.tag);
        items[i].Caption = QString::fromLatin1(f.caption);
        items[i].ToolTip = QString::fromLatin1(f.tooltip);
        items[i].Visible = true;
        items[i].Enabled = true;
        items[i].Badge = 0;
        // The tiles' caption memory belongs to the default set: writing the report captions
        // there would caption NUEVO "Pantalla" on the next default load.
    }
    ItemCount = 5;
    ActiveIndex = -1;
    HoverIndex = -1;
    ActualizarLayout();
}

void ModeloUtilQz::ActualizarBotones()
{
    // Each step has its own guard, so a failure in the font or the icons does not stop the steps
    // after it.
    try {
        AplicarFuenteTitulos();
    } catch (...) {
    }
    try {
        RefreshIcons();
    } catch (...) {
    }
    try {
        ActualizarLayout();
    } catch (...) {
    }
}

// ---------------------------------------------------------------- layout

void ModeloUtilQz::CargarElementos(qint16 n)
{
    // Makes elements up to index n and records it in LoadedUpTo, the limit of both layout loops. A
    // negative n means 18. The array only grows, so elements already placed are kept.
    if (n < 0)
        n = 18;
    if (n < LoadedUpTo)
        return;
    if (elem.size() < n + 1)
        elem.resize(n + 1);
    if (BaseFontSize <= 0)
        BaseFontSize = FuenteDiseno;
    LoadedUpTo = n;
}

qint16 ModeloUtilQz::ContarItemsVisibles() const
{
    qint16 n = 0;
    for (qint16 i = 0; i < ItemCount; ++i)
        if (items[i].Visible)
            ++n;
    return n;
}

bool ModeloUtilQz::EsHorizontal() const
{
    // With automatic orientation the shape of the bar decides, and a square one counts as
    // horizontal. The Horizontal property matters only when it is off.
    if (p.AutoOrientacion)
        return anchoInterior >= altoInterior;
    return p.Horizontal;
}

// Places every element from scratch, or only notes the request while an update bracket is open.
// Nothing is computed in that case, so code inside a bracket still sees the old positions.
void ModeloUtilQz::ActualizarLayout()
{
    if (UpdateDepth >= 1) {
        LayoutPending = true;
        return;
    }
    ++pasadasLayout;
    fondoControl = ColorFondoBarra();
    separador = QRectF();
    if (p.SoloTitulo) {
        LayoutSoloTitulo();
        Repintado();
        return;
    }
    // The design tile is 840 wide unless the title-only layout resized it.
    double w = elem.isEmpty() || elem[0].Tile.width() <= 0 ? 840 : elem[0].Tile.width();
    if (w <= 0)
        w = 540;
    // Without a height, the tile's own (720 at design).
    const double h0 = elem.isEmpty() || elem[0].Tile.height() <= 0 ? 720 : elem[0].Tile.height();
    const double h = p.ItemHeight > 0 ? p.ItemHeight : (h0 > 0 ? h0 : 480);
    const bool horiz = EsHorizontal();
    // The separator covers what the bar has beyond the strip used by the buttons. A horizontal bar
    // 1200 high gets one 225 high starting at 975; a bar that fits in the strip gets none.
    if (horiz) {
        if (altoInterior > 975)
            separador = QRectF(0, 975, anchoInterior, altoInterior - 975);
    } else if (anchoInterior > 1020) {
        separador = QRectF(1020, 0, anchoInterior - 1020, altoInterior);
    }
    double x = p.HorizontalStartPad, y = p.TopOffset + 80;
    double paso = 0;
    if (horiz) {
        // With a tile width of 840, HorizontalGap 120 and ItemGap 0, each tile starts 960 after
        // the one before.
        paso = w + p.HorizontalGap + p.ItemGap;
    } else if (p.ShowCaptions) {
        double g = 20;
        const qint16 n = ContarItemsVisibles();
        if (n > 1) {
            // Spreads the height left over between the visible tiles, each counted with 400 for
            // its caption. Seven tiles of 520 in a height of 6600 with TopOffset 10 leave (6600 -
            // 60 - 90 - 3640 - 2800) / 6, about 1.7. The gap is kept between 0 and 20, so a tall
            // bar does not spread its buttons and a short one does not overlap them by this gap.
            const double a = (altoInterior - 60 - (p.TopOffset + 80) - n * h - n * 400.0) / (n - 1);
            if (a < g)
                g = a;
        }
        if (g < 0)
            g = 0;
        paso = h + g + 400 + p.ItemGap;
    } else {
        paso = h + p.ItemGap;
    }
    const QString grupo = p.GroupBreakAfterTag.trimmed().toUpper();
    // The loop runs over the elements, not the items, so elements whose item was removed get
    // hidden too. A hidden item does not advance the position and so leaves no hole.
    for (qint16 i = 0; i <= LoadedUpTo && i < elem.size(); ++i) {
        ElementosItem& e = elem[i];
        if (i >= ItemCount || !items[i].Visible) {
            e.TileVisible = e.IconoVisible = e.TituloVisible = e.BadgeVisible = false;
            e.Casilla = e.Punto = false;
            continue;
        }
        const QPointF esquina = horiz ? QPointF(x, p.TopOffset - 60) : QPointF(120, y);
        e.Tile = QRectF(esquina, QSizeF(w, h));
        e.Marca = QRectF(esquina, QSizeF(60, h));
        // Painting first sets the font size that the next call uses to measure and cut the
        // caption.
        PintarItem(i);
        UbicarElementosItem(i);
        if (horiz)
            x += paso;
        else
            y += paso;
        // The extra space goes after the item with the group's tag. If that item is hidden, the
        // loop has already skipped it and no space is added.
        if (p.GroupGap > 0 && !grupo.isEmpty() && items[i].Tag.toUpper() == grupo) {
            if (horiz)
                x += p.GroupGap;
            else
                y += p.GroupGap;
        }
    }
    Repintado();
}

double ModeloUtilQz::AnchoTituloSolo(qint16 i) const
{
    double pts = elem[i].Aspecto.TamanoFuente > 0 ? elem[i].Aspecto.TamanoFuente : BaseFontSize + 2;
    // At 10 points with the default measure, "Nuevo" needs 5 * 120 + 420 = 1020. Short captions,
    // up to 3 characters at that size, get the minimum of 780.
    return std::max(780.0, medir(items[i].Caption, pts) + 420);
}

// Lays captions out in rows from left to right, starting a new row when the next one would pass
// the right limit. Tiles, icons, badges and check boxes are all hidden in this mode.
void ModeloUtilQz::LayoutSoloTitulo()
{
    const double gx = std::max(15.0, double(p.ItemGap) + 90);
    double rh = p.ItemHeight / 2.0;
    if (rh <= 0)
        rh = 300;
    // Half the item height, kept between 255 and 420: the default 520 gives rows 260 high.
    rh = std::clamp(rh, 255.0, 420.0);
    const double u = std::max(690.0, anchoInterior - 90);
    double x = 90, y = 45;
    for (qint16 i = 0; i <= LoadedUpTo && i < elem.size(); ++i) {
        ElementosItem& e = elem[i];
        e.IconoVisible = false;
        e.Casilla = e.Punto = false;
        if (i >= ItemCount || !items[i].Visible) {
            e.TileVisible = e.TituloVisible = e.BadgeVisible = false;
            continue;
        }
        // Has to come before the width is worked out, since it sets the larger font used when
        // there is no icon.
        PintarItem(i);
        double t = AnchoTituloSolo(i);
        // A caption wider than a whole row is limited to it: from 90 it then ends exactly at u.
        if (t > u - 90)
            t = u - 90;
        // The first test stops an empty row before a caption that already starts one. With an
        // inner width of 3090 the limit is 3000; captions 1020 wide with a gap of 90 start at 90
        // and 1200, and the third, at 2310, would end at 3330, so it moves to the next row.
        if (x > 90 && x + t > u) {
            x = 90;
            y += rh + 30;
        }
        e.Tile = QRectF(x, y, t, rh);
        e.Titulo = e.Tile;
        e.TituloAjuste = false;
        e.TextoTitulo = SinBlancos(AjustarTitulo(i, items[i].Caption, e.Titulo.width() - 30));
        e.TituloVisible = true;
        e.BadgeVisible = e.TileVisible = false;
        x += t + gx;
    }
    // Later icon layouts take the width the tiles were given here.
}

// Redoes one caption inside the rectangle it got from the last full layout. The rectangle is not
// resized, so a longer caption is cut until the next layout.
void ModeloUtilQz::UbicarTituloSolo(qint16 i)
{
    ElementosItem& e = elem[i];
    e.TituloAjuste = false;
    e.TextoTitulo = SinBlancos(AjustarTitulo(i, items[i].Caption, e.Titulo.width() - 30));
    e.TituloVisible = items[i].Visible;
    e.BadgeVisible = e.TileVisible = e.IconoVisible = false;
    e.Casilla = e.Punto = false;
}

// Places the caption, marker, badge, icon and check box of one item relative to its tile. The tile
// rectangle must already be set, and PintarItem must have chosen the font size.
void ModeloUtilQz::UbicarElementosItem(qint16 i)
{
    if (i < 0 || i >= elem.size() || i >= items.size())
        return;
    if (p.SoloTitulo) {
        UbicarTituloSolo(i);
        return;
    }
    ElementosItem& e = elem[i];
    const BarItem& it = items[i];
    const double L = e.Tile.left(), T = e.Tile.top(), W = e.Tile.width(), H = e.Tile.height();
    const double pts = e.Aspecto.TamanoFuente > 0 ? e.Aspecto.TamanoFuente : BaseFontSize;
    const double ch = std::max(400.0, altoTexto(pts) + 45);
    // With a picture, the caption goes on one line under the tile and follows ShowCaptions.
    // Without one it fills the tile and is shown whatever ShowCaptions says, since the tile would
    // otherwise be blank.
    if (it.HasIcon) {
        e.Titulo = QRectF(L, T + H + 10, W, ch);
        e.TituloAjuste = false;
        e.TextoTitulo = SinBlancos(AjustarTitulo(i, it.Caption, W - 20));
        e.TituloVisible = p.ShowCaptions;
    } else {
        e.Titulo = QRectF(L, T, W, H);
        e.TituloAjuste = true;
        e.Aspecto.Centrado = true;
        e.TextoTitulo = SinBlancos(AjustarTitulo(i, it.Caption, W - 20));
        e.TituloVisible = true;
    }
    // The marker runs from the top of the tile to the bottom of the caption, so it depends on the
    // caption rectangle set just above.
    e.Marca = QRectF(L - 80, T, 60, e.Titulo.bottom() - T);
    // Attention without a count uses a small square for the dot; a count uses the larger box. For
    // a tile at 120 that is 840 wide, the count box runs from 645 to 885, inside the right edge at
    // 960.
    if (it.Attention && it.Badge <= 0)
        e.Badge = QRectF(L + W - 210, T + 60, 180, 180);
    else
        e.Badge = QRectF(L + W - 315, T + 75, 240, 225);
    e.BadgeVisible = it.Badge > 0;
    e.Icono = e.Tile;
    e.Casilla = EsItemCheckable(i);
    e.Punto = it.Attention && it.Badge <= 0;
}

// ---------------------------------------------------------------- painting

bool ModeloUtilQz::MuestraIcono(qint16 i) const
{
    if (i < 0 || i >= ItemCount)
        return false;
    if (items[i].HasIcon)
        return true;
    // A standard button counts as an icon button even without a picture file, so it gets neither
    // the larger font nor the border. Whether a picture is really shown depends on HasIcon, tested
    // in PintarItem.
    return IndiceBotonEstandar(items[i].Tag) >= 0;
}

// Works out the look of one item from its state, the theme and the hover and active indexes, and
// stores it in the element. Those indexes have to be updated before the call. No position is
// changed here.
void ModeloUtilQz::PintarItem(qint16 i)
{
    if (i < 0 || i >= items.size() || i >= elem.size())
        return;
    const BarItem& it = items[i];
    ElementosItem& e = elem[i];
    AspectoItem& a = e.Aspecto;
    bool activo = i == ActiveIndex, hover = i == HoverIndex;
    const bool usable = it.Enabled && p.Enabled;
    const bool checkable = EsItemCheckable(i);
    const bool icono = p.SoloTitulo ? false : MuestraIcono(i);
    const qint32 normal = ColorFondoBarra(), resalte = ColorFondoActivo();
    // A checkable item shows its state with the check box, so the active and hover highlights are
    // turned off for it.
    if (checkable)
        activo = hover = false;
    qint32 fondo = (activo || hover) ? resalte : normal;
    // Theme 5 darkens the active item by 20 per channel, from 122 to 102 with its own grey, and
    // does not highlight on hover.
    if (CurrentTheme == 5) {
        if (activo)
            fondo = DesplazarColor(normal, -20);
        else if (hover)
            fondo = normal;
    }
    // Comes last so that a disabled item loses any highlight chosen above.
    if (!usable)
        fondo = DesplazarColor(normal, -6);
    a.Fondo = fondo;
    a.ToolTip = it.ToolTip;
    a.Usable = usable;
    a.MuestraIcono = icono;
    if (BaseFontSize <= 0)
        BaseFontSize = FuenteDiseno;
    a.TamanoFuente = BaseFontSize;
    a.Centrado = true;  // the design caption is centred
    if (usable)
        a.ColorTitulo = activo ? RGB(250, 250, 250) : RGB(255, 255, 255);
    else
        a.ColorTitulo = p.SoloTitulo ? RGB(155, 155, 155) : RGB(138, 138, 138);
    if (!icono) {
        a.TamanoFuente = BaseFontSize + 2;
        a.Centrado = true;
    }
    // 0 gives no text, 7 gives "7", 99 gives "99", and from 100 on the text is "99+" so that it
    // fits the fixed box.
    a.TextoBadge = it.Badge >= 100 ? QStringLiteral("99+") : (it.Badge >= 1 ? QString::number(it.Badge) : QString());
    // Attention alone is drawn as a dot over a transparent badge; attention with a count colours
    // the badge itself; a plain count uses the standard blue.
    if (it.Attention && it.Badge <= 0) {
        a.BadgeOpaco = false;
        a.FondoBadge = it.AttentionColor;
    } else if (it.Attention) {
        a.BadgeOpaco = true;
        a.FondoBadge = it.AttentionColor;
    } else {
        a.BadgeOpaco = true;
        a.FondoBadge = RGB(0, 120, 215);
    }
    a.Borde = !icono;
    e.TileVisible = it.Visible && !p.SoloTitulo;
    a.ColorTextoBadge = usable ? RGB(255, 255, 255) : RGB(120, 120, 120);
    e.IconoVisible = !p.SoloTitulo && it.Visible && it.HasIcon;
}

void ModeloUtilQz::RepintarItem(qint16 i)
{
    // Hidden items and indexes out of range are ignored, so callers can pass an earlier index that
    // may be -1.
    if (i < 0 || i >= ItemCount || !items[i].Visible)
        return;
    PintarItem(i);
    UbicarElementosItem(i);
    Repintado();
}

// Moves the highlight to item i; -1 means none. Any invalid index, or a disabled bar, also removes
// it.
void ModeloUtilQz::FijarItemResaltado(qint16 i)
{
    if (!p.Enabled || i < -1 || i >= ItemCount)
        i = -1;
    // Repeated calls for the same item, as happens while a pointer moves over it, cost no repaint.
    if (i == HoverIndex)
        return;
    const qint16 antes = HoverIndex;
    // Changed before the two repaints, because PintarItem reads it: the old item then loses the
    // highlight and the new one gets it.
    HoverIndex = i;
    RepintarItem(antes);
    RepintarItem(i);
}

// Carries out a click: the check is switched and reported first, then the item becomes active, and
// the general click is reported last, when the bar already shows the result.
void ModeloUtilQz::ClickItem(qint16 i)
{
    if (!p.Enabled || i < 0 || i >= ItemCount || !items[i].Visible || !items[i].Enabled)
        return;
    // Copied before any handler runs, since a handler may change or remove the item.
    QString tag = items[i].Tag.toUpper();
    if (EsItemCheckable(i)) {
        const bool nuevo = !EsItemChecked(i);
        FijarItemChecked(i, nuevo);
        if (alCheckClick) {
            try {
                alCheckClick(items[i].Caption, nuevo);
            } catch (...) {
                // The host's handler failed: the rest of the click is not carried out.
                RepintarItem(i);
                // The new check state stays, but the active item does not change and alClick is
                // not called.
                return;
            }
        }
    }
    if (i >= ItemCount)  // the handler may have cleared the bar
        return;
    const qint16 antes = ActiveIndex;
    ActiveIndex = i;
    if (antes != i)
        RepintarItem(antes);
    RepintarItem(i);
    if (alClick) {
        try {
            alClick(tag);
        } catch (...) {
        }
    }
}

// Distance from the left side of the tile: a width of 840 gives 596, and widths under 244 give 0.
double ModeloUtilQz::XCasilla(double ancho) { return std::max(0.0, ancho - 230 - 14); }
// A width of 840 gives 742; below 168 the result stays at 70.
double ModeloUtilQz::XPunto(double ancho) { return std::max(70.0, ancho - 70 - 28); }

double ModeloUtilQz::AnchoDestino(qint16 i) const
{
    // The index is not tested, so i must be valid in both arrays.
    const ElementosItem& e = elem[i];
    // A tile with its single flat border loses one pixel each side.
    const bool conBorde = !items[i].HasIcon && e.Aspecto.Borde;
    return e.Tile.width() - (conBorde ? 2 * twipsPorPixel : 0);
}

// Gives the rectangle that shows the picture centred in the box, keeping its proportions and never
// enlarging it. A 64 x 32 picture with target 42 in a 56 x 48 box is scaled by 0.656 to 42 x 21
// and placed at (7, 13). An empty picture or box gives a null rectangle.
QRect ModeloUtilQz::AjusteIcono(QSize imagen, int objetivoPx, QSize caja)
{
    const int iw = imagen.width(), ih = imagen.height();
    if (iw <= 0 || ih <= 0 || caja.width() <= 0 || caja.height() <= 0)
        return QRect();
    // A target under 1 means the whole box is the target.
    int tw = objetivoPx < 1 ? caja.width() : objetivoPx;
    int th = objetivoPx < 1 ? caja.height() : objetivoPx;
    int dw = iw, dh = ih;
    if (tw < iw || th < ih) {
        double f = double(tw) / iw;
        // The scale starts from the width; if the height is still too big, it is taken from the
        // height instead.
        if (ih * f > th)
            f = double(th) / ih;
        dw = std::max(1, int(std::nearbyint(iw * f)));
        dh = std::max(1, int(std::nearbyint(ih * f)));
    }
    const int x = std::max(0, (caja.width() - dw) / 2);
    const int y = std::max(0, (caja.height() - dh) / 2);
    return QRect(x, y, dw, dh);
}

// ---------------------------------------------------------------- colours

qint32 ModeloUtilQz::DesplazarColor(qint32 c, int d)
{
    // Red is the low byte, green the next and blue the third. Each channel is shifted by itself,
    // so a carry cannot spill into its neighbour.
    return RGB(LimitarByte((c & 0xFF) + d), LimitarByte(((c >> 8) & 0xFF) + d), LimitarByte(((c >> 16) & 0xFF) + d));
}

bool ModeloUtilQz::EsColorClaro(qint32 c)
{
    // Weighted brightness from 0 to 255, with green counting most. Grey 204 gives exactly 204 and
    // is not light; grey 205 is.
    return (299 * (c & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * ((c >> 16) & 0xFF)) / 1000 > 204;
}

qint32 ModeloUtilQz::ColorNormalDeTema(qint16 t)
{
    // Themes without a case of their own, theme 2 among them, get the dark grey of the default
    // branch. ColorActivoDeTema and ColorBarraDeTema are built the same way, so a new theme needs
    // a case in all three.
    switch (NormalizarTema(t)) {
    case 1: return RGB(96, 138, 204);
    case 3: return RGB(160, 155, 135);
    case 4: return RGB(135, 133, 150);
    case 5: return RGB(122, 122, 122);
    default: return RGB(42, 42, 42);
    }
}
qint32 ModeloUtilQz::ColorActivoDeTema(qint16 t)
{
    switch (NormalizarTema(t)) {
    case 1: return RGB(20, 78, 170);
    case 3: return RGB(130, 125, 105);
    case 4: return RGB(105, 103, 125);
    case 5: return RGB(88, 88, 88);
    default: return RGB(59, 59, 59);
    }
}
qint32 ModeloUtilQz::ColorBarraDeTema(qint16 t)
{
    switch (NormalizarTema(t)) {
    case 1: return RGB(170, 205, 245);
    case 3: return RGB(70, 70, 70);
    case 4: return RGB(35, 75, 150);
    case 5: return RGB(212, 212, 212);
    default: return RGB(204, 204, 204);
    }
}

qint32 ModeloUtilQz::ColorFondoBarra() const
{
    // Title-only captions are drawn in white or nearly white, which could not be read on a light
    // background, so the theme's own colour takes its place.
    if (p.SoloTitulo && EsColorClaro(p.NormalBackColor))
        return ColorNormalDeTema(CurrentTheme);
    return p.NormalBackColor;
}

qint32 ModeloUtilQz::ColorFondoActivo() const
{
    // Outside title-only mode active and hovered items keep the normal background, so the
    // highlight has to come from elsewhere, such as the marker or the icon.
    if (!p.SoloTitulo)
        return p.NormalBackColor;
    // One light colour is enough to switch to the theme's active colour, so that it matches the
    // normal colour, which may have been replaced too.
    if (EsColorClaro(p.NormalBackColor) || EsColorClaro(p.ActiveBackColor))
        return ColorActivoDeTema(CurrentTheme);
    return p.ActiveBackColor;
}

qint16 ModeloUtilQz::TwipsAPixeles(double tw) const
{
    // 0 also means "unknown scale"; the callers that set the icon size turn it into 42.
    if (twipsPorPixel <= 0)
        return 0;
    return qint16(std::nearbyint(tw / twipsPorPixel));
}

qint16 ModeloUtilQz::TemaDelContexto() const
{
    qint16 t = 2;
    ModUtilQzBar::EstiloBarraContexto(t, p.ContextUserName, p.ContextDbName);
    return NormalizarTema(t);
}

// Overwrites the three bar colours with those of the theme, so custom colours have to be set after
// this call, not before.
void ModeloUtilQz::ApplyColorStyle(qint16 nStyle)
{
    CurrentTheme = NormalizarTema(nStyle);
    p.NormalBackColor = ColorNormalDeTema(CurrentTheme);
    p.ActiveBackColor = ColorActivoDeTema(CurrentTheme);
    p.ActiveBarColor = ColorBarraDeTema(CurrentTheme);
    fondoControl = ColorFondoBarra();
    ActualizarLayout();
}

void ModeloUtilQz::AplicarEstiloVSCode(bool MostrarTitulos, qint16)
{
    // Sets fixed sizes and colours over whatever was there, including those of the theme.
    // ReadProperties therefore calls it after its own sizes and theme. The second parameter is not
    // used: icons are 42 pixels here.
    p.EstiloVSCode = true;
    p.Horizontal = false;
    p.ShowCaptions = MostrarTitulos;
    p.IconPx = 42;
    p.IconSize = float(PixelesATwips(42));
    p.ItemHeight = MostrarTitulos ? 520 : 600;
    p.ItemGap = 0;
    p.NormalBackColor = RGB(52, 52, 52);
    p.ActiveBackColor = RGB(74, 74, 74);
    p.ActiveBarColor = RGB(255, 255, 255);
    ActualizarLayout();
}

void ModeloUtilQz::AplicarFuenteTitulos()
{
    try {
        // For user ANA and database VENTAS the section is ANA_VENTASFont. Without a value there
        // the font is Segoe UI; if the lookup throws, the font already set stays.
        const QString seccion = ModUtilQzBar::UsuarioActual().toUpper() + u'_' +
                                ModUtilQzBar::NombreBaseActual().toUpper() + QStringLiteral("Font");
        const QString v =
            ModUtilQzBar::LeerIni(kIni, seccion, QStringLiteral("Font"), QStringLiteral("Segoe UI")).trimmed();
        fuenteTitulos = v.isEmpty() ? QStringLiteral("Segoe UI") : v;
    } catch (...) {
    }
}

// ---------------------------------------------------------------- icons

QString ModeloUtilQz::ConBarraFinal(const QString& carpeta)
{
    return ModUtilQzBar::AsegurarBarraFinal(carpeta);
}

bool ModeloUtilQz::CarpetaExiste(const QString& carpeta)
{
    const QString f = ConBarraFinal(carpeta);
    return !f.isEmpty() && QFileInfo(f).isDir();
}

QString ModeloUtilQz::ResolverCarpetaImagenes() const
{
    // The configured folder wins if it exists. Otherwise the module's folder and then the
    // program's are tried, each with its three subfolders before the folder itself. The last
    // answer may name a folder that does not exist, in which case no pictures are found.
    const QString f = ConBarraFinal(p.ImageFolder);
    if (CarpetaExiste(f))
        return f;
    const QStringList subs = {QStringLiteral("img_menu"), QStringLiteral("imagenes/img_menu"),
                              QStringLiteral("images/img_menu")};
    for (const QString& base : {CarpetaDelModulo(), ModUtilQzBar::AsegurarBarraFinal(carpetaPrograma)}) {
        for (const QString& s : subs)
            if (CarpetaExiste(base + s))
                return ConBarraFinal(base + s);
        if (CarpetaExiste(base))
            return ConBarraFinal(base);
    }
    return ModUtilQzBar::AsegurarBarraFinal(carpetaPrograma) + QStringLiteral("img_menu/");
}

namespace {
// The exact name first, then one that matches without regard to case.
QString BuscarArchivo(const QString& carpeta, const QString& nombre)
{
    const QString exacto = carpeta + nombre;
    if (QFileInfo(exacto).isFile())
        return exacto;
    const QDir d(carpeta);
    if (!d.exists())
        return QString();
    // On a file system that tells upper from lower case, this still finds nuevo.png for the tag
    // NUEVO.
    const QStringList todos = d.entryList(QDir::Files);
    for (const QString& n : todos)
        if (n.compare(nombre, Qt::CaseInsensitive) == 0)
            return carpeta + n;
    return QString();
}
}  // namespace

QString ModeloUtilQz::ArchivoIcono(const QString& carpeta, const QString& tag)
{
    if (carpeta.isEmpty() || tag.isEmpty())
        return QString();
    return BuscarArchivo(carpeta, tag + QStringLiteral(".png"));
}

QString ModeloUtilQz::ArchivoIconoEstado(const QString& carpeta, const QString& tag, const QString& estado)
{
    if (carpeta.isEmpty() || tag.isEmpty() || estado.isEmpty())
        return QString();
    return BuscarArchivo(carpeta, tag + u'_' + estado.toLower() + QStringLiteral(".png"));
}

// Picks the picture for the current state: the disabled one when the item or the bar is disabled,
// the highlighted one when it is hovered or active, and the plain one otherwise. A state without
// its own file falls back to the plain picture.
QString ModeloUtilQz::IconoSegunEstado(qint16 i) const
{
    if (i < 0 || i >= ItemCount)
        return QString();
    const BarItem& it = items[i];
    const bool usable = it.Enabled && p.Enabled;
    const bool caliente = i == HoverIndex || i == ActiveIndex;
    if (!it.IconDisFile.isEmpty() && !usable)
        return it.IconDisFile;
    if (!it.IconOverFile.isEmpty() && usable && caliente)
        return it.IconOverFile;
    return it.IconFile;
}

// Only tests that the file exists; no picture is read. HasIcon decides where the caption goes, so
// a layout must follow, as AddItem and RefreshIcons make sure.
void ModeloUtilQz::CargarIconoItem(qint16 i)
{
    if (i < 0 || i >= ItemCount)
        return;
    const QString ruta = items[i].IconFile.trimmed();
    if (ruta.isEmpty() || !QFileInfo(ruta).isFile()) {
        items[i].HasIcon = false;
        RestaurarIconoBase(i);
        return;
    }
    items[i].HasIcon = true;
}

void ModeloUtilQz::RestaurarIconoBase(qint16 i)
{
    if (i < 0 || i > Capacity)
        return;
    BaseIconsKept = true;  // the base pictures are empty
}

// ---------------------------------------------------------------- properties

const QVector<ModeloUtilQz::FilaBoton>& ModeloUtilQz::TablaBotones()
{
    // Each row links a property prefix and an item tag to the keys used for reading and saving.
    // Consulta and consultar share the item CONSULTAR, so the first has empty keys and the state
    // is stored once. Rows whose tag is on no item, such as CAUS with the default set, read as
    // false and ignore changes.
    static const QVector<FilaBoton> t = {
        {"Nuevo", "NUEVO", "Nuevo", "Nuevo"},
        {"Borrar", "BORRAR", "Borrar", "Borrar"},
        {"Reporte", "REPORTE", "Reporte", "Reporte"},
        {"Consulta", "CONSULTAR", "", ""},
        {"consultar", "CONSULTAR", "Consultar", "consultar"},
        {"Planilla", "PLANILLA", "Planilla", "Planilla"},
        {"Cancelar", "CANCELAR", "Cancelar", "Cancelar"},
        {"Grabar", "GRABAR", "Grabar", "Grabar"},
        {"Cerrar", "CERRAR", "Cerrar", "Cerrar"},
        {"Cliente", "CLIENTE", "Cliente", "Cliente"},
        {"Pedido", "PEDIDO", "Pedido", "Pedido"},
        {"Remito", "REMITO", "Remito", "Remito"},
        {"Cajero", "CAJERO", "Cajero", "Cajero"},
        {"Caja", "CAJA", "Caja", "Caja"},
        {"UnidadNegocio", "UNIDADNEGOCIO", "UnidadNegocio", "UnidadNegocio"},
        {"Importar", "IMPORTAR", "Importar", "Importar"},
        {"ProcesarIA", "PROCESARIA", "ProcesarIA", "ProcesarIA"},
        {"Pantalla", "PANTALLA", "Pantalla", "Pantalla"},
        {"Impresora", "IMPRESORA", "Impresora", "Impresora"},
        {"Compartir", "COMPARTIR", "Compartir", "Compartir"},
        {"Ajustes", "AJUSTES", "Ajustes", "Ajustes"},
        {"Cambiar", "CAMBIAR", "Cambiar", "Cambiar"},
        {"Change", "CHANGE", "Change", "Change"},
        {"Caus", "CAUS", "Caus", "Caus"},
    };
    return t;
}

namespace {
bool Es(const QString& n, const char* a) { return n.compare(QLatin1String(a), Qt::CaseInsensitive) == 0; }
}  // namespace

QVariant ModeloUtilQz::Propiedad(const QString& n)
{
    // The per-button pairs: exact names, since ConsultaX and consultarX share a state.
    for (const FilaBoton& f : TablaBotones()) {
        const QString base = QString::fromLatin1(f.nombre);
        const QString tag = QString::fromLatin1(f.tag);
        if (n == base + QStringLiteral("Enabled")) {
            // Reading a button property on an empty bar loads the default set first, so
            // "NuevoVisible" gives true and "PlanillaVisible" false instead of both giving false.
            AsegurarItemsBase();
            return ItemEnabled(tag);
        }
        if (n == base + QStringLiteral("Visible")) {
            AsegurarItemsBase();
            return ItemVisible(tag);
        }
    }
    if (Es(n, "Enabled")) return p.Enabled;
    if (Es(n, "ShowCaptions") || Es(n, "MostrarTitulo") || Es(n, "ConTitulo")) return p.ShowCaptions;
    if (Es(n, "SoloTitulo")) return p.SoloTitulo;
    if (Es(n, "Horizontal") || Es(n, "ModoHorizontal")) return p.Horizontal;
    if (Es(n, "AutoOrientacion")) return p.AutoOrientacion;
    if (Es(n, "ItemHeight")) return p.ItemHeight;
    if (Es(n, "ItemGap") || Es(n, "ButtonGap") || Es(n, "SeparacionBotones")) return p.ItemGap;
    if (Es(n, "TopOffset") || Es(n, "TopBotones")) return p.TopOffset;
    if (Es(n, "HorizontalStartPad")) return p.HorizontalStartPad;
    if (Es(n, "HorizontalGap")) return p.HorizontalGap;
    if (Es(n, "GroupGap")) return p.GroupGap;
    if (Es(n, "GroupBreakAfterTag") || Es(n, "GroupBreakTag")) return p.GroupBreakAfterTag;
    if (Es(n, "IconSize")) return p.IconSize;
    if (Es(n, "IconPx") || Es(n, "TamanoIcono")) return p.IconPx;
    if (Es(n, "ImageFolder")) return p.ImageFolder;
    if (Es(n, "DebugMode")) return p.DebugMode;
    if (Es(n, "ContextUserName")) return p.ContextUserName;
    if (Es(n, "ContextDbName")) return p.ContextDbName;
    if (Es(n, "EstiloVSCode")) return p.EstiloVSCode;
    if (Es(n, "Estilo") || Es(n, "Theme")) return CurrentTheme;
    if (Es(n, "NormalBackColor")) return p.NormalBackColor;
    if (Es(n, "ActiveBackColor")) return p.ActiveBackColor;
    if (Es(n, "ActiveBarColor")) return p.ActiveBarColor;
    if (Es(n, "ImpresoraCheckable")) return p.ImpresoraCheckable;
    if (Es(n, "ImpresoraChecked")) return p.ImpresoraChecked;
    if (Es(n, "CompartirCheckable")) return p.CompartirCheckable;
    if (Es(n, "CompartirChecked")) return p.CompartirChecked;
    throw KtError(438, QStringLiteral("Object doesn't support this property or method"), QStringLiteral("UtilQz"));
}

void ModeloUtilQz::FijarPropiedad(const QString& n, const QVariant& v)
{
    // Button properties are tried first, then the general ones by name. Values are converted
    // before they are stored, so one of the wrong type throws and leaves the property as it was.
    // An unknown name throws error 438.
    for (const FilaBoton& f : TablaBotones()) {
        const QString base = QString::fromLatin1(f.nombre);
        const QString tag = QString::fromLatin1(f.tag);
        const bool en = n == base + QStringLiteral("Enabled"), vi = n == base + QStringLiteral("Visible");
        if (en || vi) {
            AsegurarItemsBase();
            const bool b = ABooleano(v);
            if (en)
                SetItemEnabled(tag, b);
            else
                SetItemVisible(tag, b);
            Avisar(n);
            return;
        }
    }
    // The layout comes before the notice, so whoever is told of the change finds the new
    // positions, unless an update bracket is open.
    auto fin = [&](const QString& nombre) {
        ActualizarLayout();
        Avisar(nombre);
    };
    if (Es(n, "Enabled")) {
        p.Enabled = ABooleano(v);
        // A disabled bar shows no highlight. The active item is kept for when it is enabled again.
        if (!p.Enabled)
            HoverIndex = -1;
        return fin(n);
    }
    if (Es(n, "ShowCaptions") || Es(n, "MostrarTitulo") || Es(n, "ConTitulo")) {
        p.ShowCaptions = ABooleano(v);
        return fin(n);
    }
    if (Es(n, "SoloTitulo")) {
        p.SoloTitulo = ABooleano(v);
        return fin(n);
    }
    if (Es(n, "Horizontal") || Es(n, "ModoHorizontal")) {
        p.Horizontal = ABooleano(v);
        // Without this, EsHorizontal would go on deciding by the bar's shape and the value just
        // set would have no effect.
        p.AutoOrientacion = false;
        return fin(n);
    }
    if (Es(n, "AutoOrientacion")) {
        p.AutoOrientacion = ABooleano(v);
        return fin(n);
    }
    if (Es(n, "ItemHeight")) {
        // Values under 480 are raised to it: 300 gives 480.
        p.ItemHeight = std::max(480.0f, AFloat(v));
        return fin(n);
    }
    if (Es(n, "SeparacionBotones")) {
        // The alias hands the work to the main name, so two notices go out: ButtonGap first, then
        // the name the caller used. TopBotones and TamanoIcono work the same way.
        FijarPropiedad(QStringLiteral("ButtonGap"), v);
        return Avisar(n);
    }
    if (Es(n, "ItemGap") || Es(n, "ButtonGap")) {
        // A negative gap brings tiles closer together, down to -300.
        p.ItemGap = std::max(-300.0f, AFloat(v));
        return fin(n);
    }
    if (Es(n, "TopBotones")) {
        FijarPropiedad(QStringLiteral("TopOffset"), v);
        return Avisar(n);
    }
    if (Es(n, "TopOffset")) {
        p.TopOffset = AFloat(v);
        return fin(n);
    }
    if (Es(n, "HorizontalStartPad")) {
        p.HorizontalStartPad = std::max(-300.0f, AFloat(v));
        return fin(n);
    }
    if (Es(n, "HorizontalGap")) {
        p.HorizontalGap = std::max(-300.0f, AFloat(v));
        return fin(n);
    }
    if (Es(n, "GroupGap")) {
        p.GroupGap = std::max(0.0f, AFloat(v));
        return fin(n);
    }
    if (Es(n, "GroupBreakAfterTag") || Es(n, "GroupBreakTag")) {
        p.GroupBreakAfterTag = v.toString().trimmed().toUpper();
        return fin(n);
    }
    if (Es(n, "IconSize")) {
        const float s = AFloat(v);
        // Zero and negative sizes are ignored without a notice.
        if (s <= 0)
            return;
        p.IconSize = s;
        // The pixel size follows the twips: at 15 twips per pixel, 480 gives 32. A result of 0
        // becomes 42.
        const qint16 px = TwipsAPixeles(s);
        p.IconPx = px > 0 ? px : qint16(42);
        return fin(n);
    }
    if (Es(n, "TamanoIcono")) {
        FijarPropiedad(QStringLiteral("IconPx"), v);
        return Avisar(n);
    }
    if (Es(n, "IconPx")) {
        qint16 px = AEntero16(v);
        if (px <= 0)
            px = 42;
        p.IconPx = px;
        p.IconSize = float(PixelesATwips(px));
        return fin(n);
    }
    if (Es(n, "ImageFolder")) {
        p.ImageFolder = ConBarraFinal(v.toString());
        // Finishes with a layout of its own, so only the notice is left to send.
        RefreshIcons();
        return Avisar(n);
    }
    if (Es(n, "DebugMode")) {
        p.DebugMode = ABooleano(v);
        return Avisar(n);
    }
    if (Es(n, "ContextUserName") || Es(n, "ContextDbName")) {
        (Es(n, "ContextUserName") ? p.ContextUserName : p.ContextDbName) = v.toString().trimmed();
        // The lookup reads the names just stored, so they have to be assigned first. The theme
        // found replaces the current colours, custom ones included.
        CurrentTheme = NormalizarTema(TemaDelContexto());
        ApplyColorStyle(CurrentTheme);
        return Avisar(n);
    }
    if (Es(n, "EstiloVSCode")) {
        p.EstiloVSCode = ABooleano(v);
        // Turning the style on applies its sizes and colours. Turning it off only clears the flag
        // and leaves them as they are.
        if (p.EstiloVSCode)
            AplicarEstiloVSCode(p.ShowCaptions, p.IconPx);
        return fin(n);
    }
    if (Es(n, "Estilo")) {
        ApplyColorStyle(NormalizarTema(AEntero16(v)));
        return Avisar(n);
    }
    if (Es(n, "Theme")) {
        // The value passed in is not used: the theme is looked up again for the current user and
        // database. Estilo is the name that sets a given theme.
        CurrentTheme = NormalizarTema(TemaDelContexto());
        ApplyColorStyle(CurrentTheme);
        return Avisar(n);
    }
    if (Es(n, "NormalBackColor")) {
        p.NormalBackColor = AColor(v);
        // Set at once because inside an update bracket the layout, which also sets it, is
        // postponed.
        fondoControl = ColorFondoBarra();
        return fin(n);
    }
    if (Es(n, "ActiveBackColor")) {
        p.ActiveBackColor = AColor(v);
        return fin(n);
    }
    if (Es(n, "ActiveBarColor")) {
        p.ActiveBarColor = AColor(v);
        return fin(n);
    }
    if (Es(n, "ImpresoraCheckable") || Es(n, "CompartirCheckable")) {
        const bool imp = Es(n, "ImpresoraCheckable");
        const bool b = ABooleano(v);
        (imp ? p.ImpresoraCheckable : p.CompartirCheckable) = b;
        // Same rule as in SetItemCheckable: a button that cannot be checked does not stay checked.
        if (!b)
            (imp ? p.ImpresoraChecked : p.CompartirChecked) = false;
        return fin(n);
    }
    if (Es(n, "ImpresoraChecked") || Es(n, "CompartirChecked")) {
        const bool imp = Es(n, "ImpresoraChecked");
        const bool b = ABooleano(v);
        // Ignored without a notice while the button is not checkable. The value has been converted
        // by then, so a wrong type throws even in that case.
        if (!(imp ? p.ImpresoraCheckable : p.CompartirCheckable))
            return;
        (imp ? p.ImpresoraChecked : p.CompartirChecked) = b;
        return fin(n);
    }
    throw KtError(438, QStringLiteral("Object doesn't support this property or method"), QStringLiteral("UtilQz"));
}

void ModeloUtilQz::ReadProperties(const AlmacenPropiedades& s)
{
    {
        // Closed on every way out: a bad saved value must not leave the bar unlaid.
        Corchete corchete(*this);
        // The default is also the answer for a missing key, and a stored value of the wrong type
        // throws. Properties read before the failure keep their new values; the rest are not
        // reached.
        auto B = [&](const char* k, bool d) { return ABooleano(s.Leer(QString::fromLatin1(k), d)); };
        auto F = [&](const char* k, float d) { return AFloat(s.Leer(QString::fromLatin1(k), d)); };
        p.Enabled = B("Enabled", true);
        p.ShowCaptions = B("ShowCaptions", true);
        // Each alias uses the value read so far as its default, so the last key present wins:
        // ConTitulo over MostrarTitulo over ShowCaptions.
        p.ShowCaptions = B("MostrarTitulo", p.ShowCaptions);
        p.ShowCaptions = B("ConTitulo", p.ShowCaptions);
        p.SoloTitulo = B("SoloTitulo", false);
        p.Horizontal = B("Horizontal", false);
        p.Horizontal = B("ModoHorizontal", p.Horizontal);
        p.AutoOrientacion = B("AutoOrientacion", true);
        p.ItemHeight = F("ItemHeight", 520);
        // 30 in "ItemGap" with no other gap key stands for "never set".
        const float gapItem = F("ItemGap", 30);
        // 32767 stands for "key missing", so ButtonGap wins, then SeparacionBotones, then ItemGap.
        // A store with only ItemGap = 45 gives 45; with no gap key the default 30 gives 0. That
        // matches WriteProperties, which leaves out a gap of 0 and saves a gap of 30 under all
        // three names.
        float gap = F("ButtonGap", 32767);
        if (gap == 32767) {
            gap = F("SeparacionBotones", 32767);
            if (gap == 32767)
                gap = gapItem == 30 ? 0 : gapItem;
        }
        p.ItemGap = std::max(-300.0f, gap);
        p.TopOffset = F("TopBotones", 10);
        p.TopOffset = F("TopOffset", p.TopOffset);
        p.HorizontalStartPad = std::max(-300.0f, F("HorizontalStartPad", 120));
        p.HorizontalGap = std::max(-300.0f, F("HorizontalGap", 120));
        p.GroupGap = F("GroupGap", 0);
        QString grupo = s.Leer(QStringLiteral("GroupBreakTag"), QString()).toString();
        grupo = s.Leer(QStringLiteral("GroupBreakAfterTag"), grupo).toString();
        p.GroupBreakAfterTag = grupo.trimmed().toUpper();
        p.IconSize = F("IconSize", 480);
        // Without a pixel key the size comes from IconSize: 480 at 15 twips per pixel gives 32.
        // TamanoIcono wins over IconPx, and IconSize is then derived again so that both agree.
        qint16 px = AEntero16(s.Leer(QStringLiteral("IconPx"), TwipsAPixeles(p.IconSize)));
        px = AEntero16(s.Leer(QStringLiteral("TamanoIcono"), px));
        p.IconPx = px > 0 ? px : qint16(42);
        p.IconSize = float(PixelesATwips(p.IconPx));
        // The theme comes from the context lookup, not from the saved Estilo or Theme keys, and it
        // sets the three colours as well.
        CurrentTheme = NormalizarTema(TemaDelContexto());
        ApplyColorStyle(CurrentTheme);
        const QString prog = carpetaPrograma;
        // The picture folder is built from the INI file, with the program's folder as default, and
        // not from the saved ImageFolder key. If it does not exist, ResolverCarpetaImagenes looks
        // elsewhere.
        QString carpeta = ModUtilQzBar::LeerIni(kIni, QStringLiteral("OrbeGestion"), QStringLiteral("PathSistema"), prog).trimmed();
        if (carpeta.isEmpty())
            carpeta = prog;
        p.ImageFolder = ModUtilQzBar::AsegurarBarraFinal(carpeta) + QStringLiteral("img_menu/");
        p.ContextUserName = s.Leer(QStringLiteral("ContextUserName"), QString()).toString();
        p.ContextDbName = s.Leer(QStringLiteral("ContextDbName"), QString()).toString();
        p.DebugMode = B("DebugMode", false);
        p.EstiloVSCode = B("EstiloVSCode", false);
        p.ImpresoraCheckable = B("ImpresoraCheckable", true);
        p.ImpresoraChecked = B("ImpresoraChecked", false);
        p.CompartirCheckable = B("CompartirCheckable", false);
        p.CompartirChecked = B("CompartirChecked", false);
        // Placed after the sizes and the theme because it replaces them.
        if (p.EstiloVSCode)
            AplicarEstiloVSCode(p.ShowCaptions, p.IconPx);
        // The items must exist before their saved states can be applied; on an empty bar the
        // setters below would find nothing to change.
        AsegurarItemsBase();
        for (const FilaBoton& f : TablaBotones()) {
            if (!*f.claveLeer)
                continue;
            const QString pre = QString::fromLatin1(f.claveLeer), tag = QString::fromLatin1(f.tag);
            // The current state is the default, so a missing key leaves the button as it is.
            SetItemEnabled(tag, ABooleano(s.Leer(pre + QStringLiteral("Enabled"), ItemEnabled(tag))));
            SetItemVisible(tag, ABooleano(s.Leer(pre + QStringLiteral("Visible"), ItemVisible(tag))));
        }
        ActualizarLayout();
    }
    // Runs after the bracket has closed, so its layout is done at once unless an outer bracket is
    // open. A failure above skips it.
    RefreshIcons();
}

void ModeloUtilQz::WriteProperties(AlmacenPropiedades& s)
{
    // A value equal to the default passed here is not stored, so for a key that ReadProperties
    // reads, both methods must agree on the default. ItemHeight, for example, has 520 in both;
    // changing one alone would alter bars saved with that value.
    auto W = [&](const char* k, const QVariant& v, const QVariant& d) { s.Escribir(QString::fromLatin1(k), v, d); };
    W("Enabled", p.Enabled, true);
    W("ShowCaptions", p.ShowCaptions, true);
    W("SoloTitulo", p.SoloTitulo, false);
    // The aliases are saved with the same value as the main name, so the result of reading does
    // not depend on which key wins.
    W("MostrarTitulo", p.ShowCaptions, true);
    W("ConTitulo", p.ShowCaptions, true);
    W("Horizontal", p.Horizontal, false);
    W("ModoHorizontal", p.Horizontal, false);
    W("AutoOrientacion", p.AutoOrientacion, true);
    W("ItemHeight", p.ItemHeight, 520.0f);
    W("ItemGap", p.ItemGap, 0.0f);
    W("ButtonGap", p.ItemGap, 0.0f);
    W("SeparacionBotones", p.ItemGap, 0.0f);
    W("TopOffset", p.TopOffset, 10.0f);
    W("TopBotones", p.TopOffset, 10.0f);
    W("HorizontalStartPad", p.HorizontalStartPad, 120.0f);
    W("HorizontalGap", p.HorizontalGap, 120.0f);
    W("GroupGap", p.GroupGap, 0.0f);
    W("GroupBreakAfterTag", p.GroupBreakAfterTag, QString());
    W("GroupBreakTag", p.GroupBreakAfterTag, QString());
    W("IconSize", p.IconSize, 480.0f);
    // 32 pixels is what ReadProperties derives from the default 480 twips at 15 twips per pixel,
    // so this default belongs with the one for IconSize.
    W("IconPx", p.IconPx, qint16(32));
    W("TamanoIcono", p.IconPx, qint16(32));
    W("Estilo", CurrentTheme, qint16(2));
    W("Theme", CurrentTheme, qint16(2));
    W("NormalBackColor", p.NormalBackColor, qint32(0x343434));
    W("ActiveBackColor", p.ActiveBackColor, qint32(0x404040));
    W("ActiveBarColor", p.ActiveBarColor, qint32(0xFFFFFF));
    W("ImageFolder", p.ImageFolder, QString());
    W("ContextUserName", p.ContextUserName, QString());
    W("ContextDbName", p.ContextDbName, QString());
    W("DebugMode", p.DebugMode, false);
    W("EstiloVSCode", p.EstiloVSCode, false);
    W("ImpresoraCheckable", p.ImpresoraCheckable, true);
    W("ImpresoraChecked", p.ImpresoraChecked, false);
    W("CompartirCheckable", p.CompartirCheckable, false);
    W("CompartirChecked", p.CompartirChecked, false);
    for (const FilaBoton& f : TablaBotones()) {
        if (!*f.claveGrabar)
            continue;
        const QString pre = QString::fromLatin1(f.claveGrabar), tag = QString::fromLatin1(f.tag);
        // No default is given, so both states are stored even when they are the usual ones.
        // ReadProperties falls back on the button's current state, which could differ from the one
        // being saved.
        s.Escribir(pre + QStringLiteral("Enabled"), ItemEnabled(tag));
        s.Escribir(pre + QStringLiteral("Visible"), ItemVisible(tag));
    }
}

#pragma once
// The button bar without a display: the item store, the item methods, the default sets,
// the themes, both layouts (rectangles in twips per element), the paint decisions of each
// item, icon files and the saved properties. UtilQz draws what this computes.
#include "button_bar/AlmacenPropiedades.h"

#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

// One item slot.
struct BarItem {
    QString Tag, Caption, ToolTip, IconFile, IconOverFile, IconDisFile;
    bool Visible = false;
    bool Enabled = true;
    qint32 Badge = 0;
    bool Attention = false;
    qint32 AttentionColor = 0x4040DC;  // RGB(220,64,64)
    bool Checkable = false;
    bool Checked = false;
    bool HasIcon = false;
};

// How one item is painted.
struct AspectoItem {
    qint32 Fondo = 0;          // tile, icon box and caption back colour
    qint32 ColorTitulo = 0;
    double TamanoFuente = 0;   // points
    bool Centrado = true;
    bool MuestraIcono = false;
    bool Usable = true;
    bool Borde = false;        // a single flat border (items without an icon)
    QString TextoBadge;
    bool BadgeOpaco = true;
    qint32 FondoBadge = 0xD77800;  // RGB(0,120,215)
    qint32 ColorTextoBadge = 0xFFFFFF;
    QString ToolTip;
};

// Where the elements of one slot stand, in twips, and which are shown.
struct ElementosItem {
    QRectF Tile, Icono, Titulo, Badge, Marca;
    bool TileVisible = false, IconoVisible = false, TituloVisible = false, BadgeVisible = false;
    bool TituloAjuste = false;  // word wrap
    QString TextoTitulo;        // the fitted caption as shown
    QString TagTile;            // the tile's caption memory (default set)
    AspectoItem Aspecto;
    bool Casilla = false, Punto = false;  // check box and attention dot drawn
};

class ModeloUtilQz {
public:
    // Width of a text in twips at a font size in points; height of "Ag" in twips.
    using Medidor = std::function<double(const QString& texto, double puntos)>;
    using AltoTexto = std::function<double(double puntos)>;

    ModeloUtilQz();

    // ---- context given by the widget (or a test)
    Medidor medir;
    AltoTexto altoTexto;
    double twipsPorPixel = 15;
    double anchoInterior = 1200, altoInterior = 6000;  // twips
    QString carpetaPrograma;                           // ends in "/"
    std::function<void(QString& tag)> alClick;
    std::function<void(const QString& titulo, bool marcado)> alCheckClick;
    std::function<void(const QString& propiedad)> alCambiarPropiedad;
    std::function<void()> alCambiarIconos;  // decoded icons may be dropped
    std::function<void()> alRepintar;

    // ---- creation
    void Inicializar();      // UserControl_Initialize
    void InitProperties();   // a newly placed bar

    // ---- item store
    qint16 ItemCount = 0, Capacity = 0, LoadedUpTo = 0, UpdateDepth = 0;
    bool LayoutPending = false;
    qint16 ActiveIndex = -1, HoverIndex = -1;
    bool BaseIconsKept = false;
    qint16 CurrentTheme = 2;
    QVector<BarItem> items;
    QVector<ElementosItem> elem;
    QRectF separador;  // empty when none
    qint32 fondoControl = 0x343434;
    int pasadasLayout = 0;

    void IniciarActualizacion();
    void FinalizarActualizacion();
    void AsegurarCapacidad(qint16 slot);
    void LimpiarItem(qint16 slot);
    qint16 BuscarItem(const QString& tag) const;
    static bool EsBotonEstandar(const QString& tag);
    static qint16 IndiceBotonEstandar(const QString& tag);
    void AgregarItemBase(const QString& tag, const QString& caption, const QString& tooltip);
    bool EsItemCheckable(qint16 i) const;
    bool EsItemChecked(qint16 i) const;
    void FijarItemChecked(qint16 i, bool estado);
    bool ItemUsable(const QString& tag) const;
    QString AjustarTitulo(qint16 i, const QString& texto, double maximo) const;
    void AsegurarItemsBase();

    // ---- public item methods
    void ClearItems();
    bool AddItem(const QString& BTag, const QString& BCaption, const QString& BToolTip = QString(), bool bCheckable = false);
    bool SetItemIcon(const QString&, const QString&) { return false; }
    void SetItemBadge(const QString& BTag, qint32 nCount);
    void SetItemAttention(const QString& BTag, bool bAttention, qint32 nColor = -1);
    bool ItemAttention(const QString& BTag) const;
    void SetItemAviso(const QString& t, bool b, qint32 c = -1) { SetItemAttention(t, b, c); }
    bool ItemAviso(const QString& t) const { return ItemAttention(t); }
    void SetItemVisible(const QString& BTag, bool v);
    bool ItemVisible(const QString& BTag) const;
    void SetItemEnabled(const QString& BTag, bool v);
    bool ItemEnabled(const QString& BTag) const;
    void SetActive(const QString& BTag);
    void KeyAnalisis(qint16& KeyCode);
    void LoadVSCodeSample();
    void LoadIconsFromFolder(const QString& zFolder);
    void RefreshIcons();
    void SetItemCheckable(const QString& BTag, bool b);
    bool ItemCheckable(const QString& BTag) const;
    void SetItemChecked(const QString& BTag, bool b);
    bool ItemChecked(const QString& BTag) const;
    void LoadDefaultItems();
    void LoadDefaultItemsReportes();
    void ActualizarBotones();

    // ---- layout
    void CargarElementos(qint16 n);
    void ActualizarLayout();
    void LayoutSoloTitulo();
    double AnchoTituloSolo(qint16 i) const;
    void UbicarTituloSolo(qint16 i);
    void UbicarElementosItem(qint16 i);
    qint16 ContarItemsVisibles() const;
    bool EsHorizontal() const;

    // ---- painting and pointer
    bool MuestraIcono(qint16 i) const;
    void PintarItem(qint16 i);
    void RepintarItem(qint16 i);
    void FijarItemResaltado(qint16 i);
    void ClickItem(qint16 i);
    // x0 of the check box on a target of that inner width; centre x of the attention dot.
    static double XCasilla(double anchoInterior);
    static double XPunto(double anchoInterior);
    // Inner width of the element the check box and dot are drawn on.
    double AnchoDestino(qint16 i) const;
    // The icon fitted into the box: shrink only, halves to even, centred, whole pixels.
    static QRect AjusteIcono(QSize imagen, int objetivoPx, QSize cajaPx);

    // ---- colours and themes
    static qint32 RGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }
    static int LimitarByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
    static qint32 DesplazarColor(qint32 c, int d);
    static bool EsColorClaro(qint32 c);
    static qint16 NormalizarTema(qint16 n) { return (n >= 1 && n <= 5) ? n : qint16(2); }
    static qint32 ColorNormalDeTema(qint16 t);
    static qint32 ColorActivoDeTema(qint16 t);
    static qint32 ColorBarraDeTema(qint16 t);
    qint32 ColorFondoBarra() const;
    qint32 ColorFondoActivo() const;
    qint32 ColorSeparador() const { return DesplazarColor(ColorFondoBarra(), 28); }
    double PixelesATwips(qint16 px) const { return px * twipsPorPixel; }
    qint16 TwipsAPixeles(double tw) const;
    qint16 TemaDelContexto() const;
    void ApplyColorStyle(qint16 nStyle);
    void AplicarEstiloVSCode(bool MostrarTitulos, qint16 TamIconoPx);
    void AplicarFuenteTitulos();
    QString fuenteTitulos = QStringLiteral("Segoe UI");
    double BaseFontSize = 0;
    static constexpr double FuenteDiseno = 8.25;

    // ---- icons
    static QString ConBarraFinal(const QString& carpeta);
    static bool CarpetaExiste(const QString& carpeta);
    QString CarpetaDelModulo() const { return carpetaPrograma; }
    QString ResolverCarpetaImagenes() const;
    static QString ArchivoIcono(const QString& carpeta, const QString& tag);
    static QString ArchivoIconoEstado(const QString& carpeta, const QString& tag, const QString& estado);
    QString IconoSegunEstado(qint16 i) const;
    void CargarIconoItem(qint16 i);
    void RestaurarIconoBase(qint16 i);

    // ---- properties
    struct Props {
        bool Enabled = true, ShowCaptions = true, SoloTitulo = false, Horizontal = false, AutoOrientacion = true;
        float ItemHeight = 520, ItemGap = 0, TopOffset = 10, HorizontalStartPad = 120, HorizontalGap = 120, GroupGap = 0;
        QString GroupBreakAfterTag;
        float IconSize = 630;
        qint16 IconPx = 42;
        QString ImageFolder;
        bool DebugMode = false;
        QString ContextUserName, ContextDbName;
        bool EstiloVSCode = false;
        qint32 NormalBackColor = 0x343434, ActiveBackColor = 0x404040, ActiveBarColor = 0xFFFFFF;
        bool ImpresoraCheckable = true, ImpresoraChecked = false, CompartirCheckable = false, CompartirChecked = false;
    } p;
    // Any property by name (design-time, per-button and synonyms); unknown names throw.
    QVariant Propiedad(const QString& nombre);
    void FijarPropiedad(const QString& nombre, const QVariant& valor);
    void ReadProperties(const AlmacenPropiedades& store);
    void WriteProperties(AlmacenPropiedades& store);

    // The per-button properties: name prefix, item tag, saved key prefix ("" = none).
    struct FilaBoton {
        const char* nombre;
        const char* tag;
        const char* claveLeer;
        const char* claveGrabar;
    };
    static const QVector<FilaBoton>& TablaBotones();
    // A variant as a Boolean; text that is no Boolean throws KtError 13.
    static bool ABooleano(const QVariant& v);

private:
    void Avisar(const QString& nombre)
    {
        if (alCambiarPropiedad)
            alCambiarPropiedad(nombre);
    }
    void Repintado()
    {
        if (alRepintar)
            alRepintar();
    }
    void ResolverIconos(qint16 slot, const QString& carpeta);
};

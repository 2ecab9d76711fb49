#pragma once
// The button bar: a themed column or row of tagged command items, painted in one widget
// from the rectangles ModeloUtilQz lays out (no child control per item).
#include "button_bar/ModeloUtilQz.h"
#include "forms_support/UtilQzInterfaz.h"

#include <QHash>
#include <QImage>
#include <QWidget>

class UtilQz : public QWidget, public UtilQzInterfaz {
    Q_OBJECT
    Q_PROPERTY(qint16 Theme READ Theme WRITE setTheme)
    Q_PROPERTY(qint16 Estilo READ Theme WRITE setEstilo)

public:
    // `nueva`: a newly placed bar (defaults and the default set); otherwise call
    // ReadProperties with the saved store.
    explicit UtilQz(QWidget* parent = nullptr, bool nueva = true);

    // The model as laid out: a bracket AddItem left open is closed first.
    ModeloUtilQz& Modelo()
    {
        CerrarCorchete();
        return m_;
    }
    const ModeloUtilQz& Modelo() const
    {
        const_cast<UtilQz*>(this)->CerrarCorchete();
        return m_;
    }

    // UtilQzInterfaz
    void setTheme(qint16 theme) override;
    void ApplyColorStyle(qint16& nStyle) override;
    Q_INVOKABLE void ApplyColorStyle(int nStyle);
    qint16 Theme() const { return m_.CurrentTheme; }
    void setEstilo(qint16 estilo);

    Q_INVOKABLE QVariant Propiedad(const QString& nombre) { return m_.Propiedad(nombre); }
    Q_INVOKABLE void FijarPropiedad(const QString& nombre, const QVariant& valor);
    void ReadProperties(const AlmacenPropiedades& s);
    void WriteProperties(AlmacenPropiedades& s) { m_.WriteProperties(s); }

    // The item methods, as the host calls them.
    void ClearItems() { m_.ClearItems(); }
    // Items a host adds in one go are laid out once, when control returns to the event loop
    // (or before the bar is painted or asked where an item is).
    bool AddItem(const QString& t, const QString& c, const QString& tt = QString(), bool chk = false)
    {
        AbrirCorcheteDiferido();
        return m_.AddItem(t, c, tt, chk);
    }
    // Closes the bracket that AddItem left open: the layout runs now.
    void CerrarCorchete();
    bool SetItemIcon(const QString& t, const QString& f) { return m_.SetItemIcon(t, f); }
    void SetItemBadge(const QString& t, qint32 n) { m_.SetItemBadge(t, n); }
    void SetItemAttention(const QString& t, bool b, qint32 c = -1) { m_.SetItemAttention(t, b, c); }
    bool ItemAttention(const QString& t) const { return m_.ItemAttention(t); }
    void SetItemAviso(const QString& t, bool b, qint32 c = -1) { m_.SetItemAttention(t, b, c); }
    bool ItemAviso(const QString& t) const { return m_.ItemAttention(t); }
    void SetItemVisible(const QString& t, bool v) { m_.SetItemVisible(t, v); }
    bool ItemVisible(const QString& t) const { return m_.ItemVisible(t); }
    void SetItemEnabled(const QString& t, bool v) { m_.SetItemEnabled(t, v); }
    bool ItemEnabled(const QString& t) const { return m_.ItemEnabled(t); }
    void SetActive(const QString& t) { m_.SetActive(t); }
    void KeyAnalisis(qint16& k) { m_.KeyAnalisis(k); }
    void LoadVSCodeSample() { m_.LoadVSCodeSample(); }
    void LoadIconsFromFolder(const QString& f) { m_.LoadIconsFromFolder(f); }
    void RefreshIcons() { m_.RefreshIcons(); }
    void SetItemCheckable(const QString& t, bool b) { m_.SetItemCheckable(t, b); }
    bool ItemCheckable(const QString& t) const { return m_.ItemCheckable(t); }
    void SetItemChecked(const QString& t, bool b) { m_.SetItemChecked(t, b); }
    bool ItemChecked(const QString& t) const { return m_.ItemChecked(t); }
    void LoadDefaultItems() { m_.LoadDefaultItems(); }
    void LoadDefaultItemsReportes() { m_.LoadDefaultItemsReportes(); }
    void AplicarEstiloVSCode(bool titulos, qint16 px) { m_.AplicarEstiloVSCode(titulos, px); }
    void ActualizarBotones() { m_.ActualizarBotones(); }

    // The item under a point (pixels), -1 for none.
    int ItemEn(const QPoint& punto) const;
    // Pixel rectangle of a twips rectangle.
    QRect APixeles(const QRectF& twips) const;

signals:
    void click(QString& BTag);
    void CheckClick(QString BTag, bool Checked);
    void PropiedadCambiada(QString nombre);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;
    bool event(QEvent*) override;

private:
    void Medidas();
    QFont FuenteTitulo(double puntos) const;
    const QImage* Imagen(const QString& ruta);
    void PintarUno(class QPainter& g, int i);
    void AbrirCorcheteDiferido();

    ModeloUtilQz m_;
    QHash<QString, QImage> imagenes_;
    QHash<QString, QImage> escaladas_;
    int pulsado_ = -1;
    bool enLayout_ = false;
    bool corcheteAbierto_ = false;
};

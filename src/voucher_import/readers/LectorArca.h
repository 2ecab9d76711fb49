#pragma once
// The tax site's "Mis Comprobantes" lists: received vouchers (kind 2, purchases) and issued
// vouchers (kind 3, sales). The layout is told by the title row's titles (by the number of
// fields when the list has none): the 17-field issued list (Oct 2023 - Aug 2025), the wide
// issued list (28 columns) and the received list (30 columns). The 16-column lists up to 2023,
// the 17-column received list, a list of the other kind and a list whose columns moved are
// refused.
#include "voucher_import/readers/LectorComprobantes.h"

#include <QString>

// The electronic row's voucher type of a list's voucher-type cell: "1 - Factura A" gives "1";
// newer lists write the code alone.
QString TipoCpteDeCelda(const QString& celda);

class LectorArca : public LectorComprobantes {
public:
    // Fields the 17-field issued list, the wide issued list and the received list have.
    static constexpr int kCamposEmitidos = 17;
    static constexpr int kCamposEmitidosAncho = 28;
    static constexpr int kCamposRecibidos = 30;

    explicit LectorArca(bool emitidos) : emitidos_(emitidos) {}

    // One line of the list; its counterpart's account is the engine's to find.
    LecturaComprobante leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx) override;
    bool verificarFormato(const QString& primeraLinea, const ContextoLectura& ctx, QString* mensaje) override;
    void observarImportes(const QString& linea, platform::AmountConvention& convencion) override;

    // The layout's width the line fits (17 or 28 issued, 30 received; cells past the widest
    // layout are not read, only empty ones may follow the 17-field one), or 0 when it fits none.
    static int AnchoFormato(const QStringList& campos, bool emitidos);
    // The layout a title row names: every column the reader uses titled as that list titles
    // it (trimmed, any case, accents aside). 0 when it names none, *motivo naming the first
    // column that differs.
    static int AnchoDeCabecera(const QStringList& campos, bool emitidos, QString* motivo = nullptr);
    // Whether the line is a title row (its first cell names the date).
    static bool EsTitulo(const QStringList& campos);
    // Columns past the layout the file's title row names: said once in the run's report.
    QString avisoDelArchivo() const override { return aviso_; }
    void reiniciar() override
    {
        anchoCabecera_ = 0;
        aviso_.clear();
    }
    // Why the line's fields do not fit the list's layout ("" when they do).
    static QString MotivoFormato(const QStringList& campos, bool emitidos);

private:
    // The layout of a line: the title row's, else by its width.
    int ancho(const QStringList& campos) const;
    // Takes a title row's layout; the run's message when it names none.
    QString tomarCabecera(const QStringList& campos);
    bool emitidos_;
    int anchoCabecera_ = 0;
    QString aviso_;
};

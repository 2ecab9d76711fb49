#pragma once
// Writing an .xlsx workbook through libxlsxwriter: rows are streamed to temporary files in
// the private temporary folder (constant memory), so rows must be written in order, each
// row's cells left to right. Formats are made once per distinct look and kept.
#include <QDateTime>
#include <QHash>
#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace platform {

// How a cell looks. Colours as 0xRRGGBB; -1 none.
struct EstiloCelda {
    QString formato;       // number format ("" general)
    int relleno = -1;
    int colorFuente = -1;
    double tamano = 0;     // 0: the workbook's default
    bool negrita = false;
    bool borde = false;
    bool operator==(const EstiloCelda&) const = default;
};

class LibroXlsx {
public:
    // Opens the workbook to be written at `ruta` (nothing on disk until close()).
    explicit LibroXlsx(const QString& ruta);
    ~LibroXlsx();
    LibroXlsx(const LibroXlsx&) = delete;
    LibroXlsx& operator=(const LibroXlsx&) = delete;

    // Rows of a sheet (the header's included); row indexes run from 0 to kFilas - 1.
    static constexpr int kFilas = 1048576;

    bool valido() const { return libro_ != nullptr; }
    // Adds a sheet; the first one added is where the writes go until another is chosen.
    // Every sheet takes the column widths and looks given so far and later.
    bool agregarHoja(const QString& nombre = QString());
    int hojas() const { return int(hojas_.size()); }
    // The writes go to sheet `indice` (0-based) from here on.
    bool usarHoja(int indice);
    // The first write the library refused ("" none): the workbook is not whole, and
    // cerrar() fails with it.
    QString falla() const;

    void numero(int fila, int col, double v, const EstiloCelda& e = {});
    void texto(int fila, int col, const QString& v, const EstiloCelda& e = {});
    void vacia(int fila, int col, const EstiloCelda& e);
    // A date or time: its serial number with the style's format.
    void fechaHora(int fila, int col, const QDateTime& v, const EstiloCelda& e);
    // A formula with its computed result, which readers show without recalculating.
    void formula(int fila, int col, const QString& f, double resultado, const EstiloCelda& e = {});
    // Width in character units (capped at 255).
    void ancho(int col, double caracteres);
    // The look of a whole column: the cells written after it without a look of their own,
    // and those a person types in later, take it.
    void formatoColumna(int col, const EstiloCelda& e);

    // Writes the file; false with *why on failure. The object is spent afterwards.
    bool cerrar(QString* why = nullptr);

    // The serial day number of a date-time (days since 1899-12-30, time as the fraction).
    static double serial(const QDateTime& v);

private:
    lxw_format* formato(const EstiloCelda& e);
    lxw_workbook* libro_ = nullptr;
    lxw_worksheet* hoja_ = nullptr;
    QList<lxw_worksheet*> hojas_;
    int falla_ = 0;  // lxw_error of the first refused write
    void anotar(int error);
    QByteArray tmp_;
    QList<QPair<EstiloCelda, lxw_format*>> formatos_;
    // What each column was given, passed again on every change of either.
    QHash<int, double> anchos_;
    QHash<int, lxw_format*> formatosColumna_;
    void columna(int col);
};

}  // namespace platform

/*
 * Writes an .xlsx workbook through libxlsxwriter, streaming rows to disk. Sheets are added first,
 * cells go to the current sheet, and cerrar() finishes the file. Write errors do not stop the
 * caller: anotar() keeps the first one and cerrar() reports it. Column widths and formats are
 * remembered for the whole book and applied to every sheet, present or added later.
 */
#include "platform/workbook/LibroXlsx.h"

#include "platform/util/LibSistema.h"

#include <xlsxwriter.h>

#include <QDir>
#include <cmath>

namespace platform {

LibroXlsx::LibroXlsx(const QString& ruta)
{
    tmp_ = QDir::toNativeSeparators(LibSistema::CarpetaTemporal()).toLocal8Bit();
    lxw_workbook_options op{};
    // In this mode a row is flushed once a later row is written, so cells must be written in
    // increasing row order.
    op.constant_memory = LXW_TRUE;
    op.tmpdir = tmp_.isEmpty() ? nullptr : tmp_.data();
    libro_ = workbook_new_opt(ruta.toLocal8Bit().constData(), &op);
}

LibroXlsx::~LibroXlsx()
{
    if (libro_) {
        // Abandoned: nothing should be left behind but what the library writes on close.
        workbook_close(libro_);
        libro_ = nullptr;
    }
}

bool LibroXlsx::agregarHoja(const QString& nombre)
{
    if (!libro_)
        return false;
    const QByteArray n = nombre.toUtf8();
    lxw_worksheet* h = workbook_add_worksheet(libro_, nombre.isEmpty() ? nullptr : n.constData());
    if (!h)
        return false;
    hojas_.append(h);
    // Only the first sheet becomes current by itself; for later ones the caller must call
    // usarHoja.
    if (!hoja_)
        hoja_ = h;
    // Joins the columns that have a width with those that have only a format, so each is set once
    // on the new sheet.
    QList<int> columnas = anchos_.keys();
    for (const int c : formatosColumna_.keys())
        if (!anchos_.contains(c))
            columnas.append(c);
    for (const int c : columnas)
        anotar(worksheet_set_column(h, lxw_col_t(c), lxw_col_t(c), anchos_.value(c, LXW_DEF_COL_WIDTH),
                                    formatosColumna_.value(c, nullptr)));
    return true;
}

bool LibroXlsx::usarHoja(int indice)
{
    if (indice < 0 || indice >= hojas_.size())
        return false;
    hoja_ = hojas_[indice];
    return true;
}

void LibroXlsx::anotar(int error)
{
    // Later errors are often consequences, so the first is not overwritten.
    if (error != LXW_NO_ERROR && falla_ == LXW_NO_ERROR)
        falla_ = error;
}

QString LibroXlsx::falla() const
{
    return falla_ == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(lxw_error(falla_)));
}

lxw_format* LibroXlsx::formato(const EstiloCelda& e)
{
    // The default style needs no format object, and null is what the library takes for "no
    // format".
    if (!libro_ || e == EstiloCelda{})
        return nullptr;
    // Equal styles share one format, so writing many cells does not add a format for each.
    for (const auto& p : formatos_)
        if (p.first == e)
            return p.second;
    lxw_format* f = workbook_add_format(libro_);
    if (!e.formato.isEmpty())
        format_set_num_format(f, e.formato.toUtf8().constData());
    // A negative colour means that none is set.
    if (e.relleno >= 0) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, lxw_color_t(e.relleno));
    }
    if (e.colorFuente >= 0)
        format_set_font_color(f, lxw_color_t(e.colorFuente));
    if (e.tamano > 0)
        format_set_font_size(f, e.tamano);
    if (e.negrita)
        format_set_bold(f);
    if (e.borde)
        format_set_border(f, LXW_BORDER_THIN);
    formatos_.append({e, f});
    return f;
}

void LibroXlsx::numero(int fila, int col, double v, const EstiloCelda& e)
{
    // A cell cannot hold NaN or infinity; such a value is skipped without recording an error.
    if (hoja_ && std::isfinite(v))
        anotar(worksheet_write_number(hoja_, fila, lxw_col_t(col), v, formato(e)));
}

void LibroXlsx::texto(int fila, int col, const QString& v, const EstiloCelda& e)
{
    if (hoja_)
        anotar(worksheet_write_string(hoja_, fila, lxw_col_t(col), v.toUtf8().constData(), formato(e)));
}

void LibroXlsx::vacia(int fila, int col, const EstiloCelda& e)
{
    if (hoja_)
        anotar(worksheet_write_blank(hoja_, fila, lxw_col_t(col), formato(e)));
}

double LibroXlsx::serial(const QDateTime& v)
{
    // Day 0 of the spreadsheet count: 1 March 1900 is 61, and noon that day is 61.5.
    static const QDate base(1899, 12, 30);
    const double dias = double(base.daysTo(v.date()));
    return dias + double(v.time().msecsSinceStartOfDay()) / 86400000.0;
}

void LibroXlsx::fechaHora(int fila, int col, const QDateTime& v, const EstiloCelda& e)
{
    // The cell holds a plain number, so it shows as a date only if the style carries a date
    // format.
    numero(fila, col, serial(v), e);
}

void LibroXlsx::formula(int fila, int col, const QString& f, double resultado, const EstiloCelda& e)
{
    // The result is stored beside the formula, for readers that do not recalculate.
    if (hoja_)
        anotar(worksheet_write_formula_num(hoja_, fila, lxw_col_t(col), f.toUtf8().constData(), formato(e), resultado));
}

void LibroXlsx::ancho(int col, double caracteres)
{
    // 255 is the widest column a spreadsheet accepts.
    anchos_.insert(col, std::clamp(caracteres, 0.0, 255.0));
    columna(col);
}

void LibroXlsx::formatoColumna(int col, const EstiloCelda& e)
{
    formatosColumna_.insert(col, formato(e));
    columna(col);
}

void LibroXlsx::columna(int col)
{
    // The library call sets width and format together, so both remembered values are passed;
    // sending one alone would reset the other.
    for (lxw_worksheet* h : hojas_)
        anotar(worksheet_set_column(h, lxw_col_t(col), lxw_col_t(col), anchos_.value(col, LXW_DEF_COL_WIDTH),
                                    formatosColumna_.value(col, nullptr)));
}

bool LibroXlsx::cerrar(QString* why)
{
    if (!libro_) {
        if (why)
            *why = QStringLiteral("no se pudo crear el libro");
        return false;
    }
    const lxw_error r = workbook_close(libro_);
    // Closing frees the book with its sheets and formats, so every pointer to them is dropped, and
    // the destructor will not close it again.
    libro_ = nullptr;
    hoja_ = nullptr;
    hojas_.clear();
    formatos_.clear();
    formatosColumna_.clear();
    // Recorded after the close, so an earlier write error is still the one reported.
    anotar(r);
    if (falla_ != LXW_NO_ERROR) {
        if (why)
            *why = falla();
        return false;
    }
    return true;
}

}  // namespace platform

// The write-back of an order's status into its workbook: one cell of column H set by a
// short program run with the system python3 (xlrd reads the workbook with its formatting,
// xlwt writes it again), the new file written beside the workbook and renamed over it only
// once it is complete and reads back with the cell set.
#include "voucher_import/ImportacionPedidos.h"
#include "voucher_import/MotorImportacion.h"

#include "data/ModGeneral.h"
#include "platform/core/KtError.h"
#include "platform/os/SafeFile.h"
#include "platform/workbook/XlsWorkbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace pedidos {

namespace {

QString& interprete()
{
    static QString p;
    return p;
}

// Kept in the executable: arguments source, destination, sheet, then pairs of row (from 1)
// and value, every one set in the one rewrite.
// Every sheet is copied with its values (a formula as its last value), number formats,
// fonts, alignment, borders, fills, column widths, row heights, merged cells, frozen panes
// and grid lines; the cell
// keeps its format. Exit 3: the workbook defines names, which xlwt cannot write.
const char* const kPrograma = R"PY(import sys


def main():
    import xlrd
    import xlwt
    origen, destino, hoja = sys.argv[1], sys.argv[2], sys.argv[3]
    celdas = {}
    for k in range(4, len(sys.argv) - 1, 2):
        celdas[int(sys.argv[k]) - 1] = sys.argv[k + 1]
    rb = xlrd.open_workbook(origen, formatting_info=True)
    nombres = [n.name for n in rb.name_obj_list if not n.hidden and not n.builtin]
    if nombres:
        sys.stderr.write("el libro define nombres que no se pueden conservar: %s\n" % ", ".join(nombres))
        return 3
    wb = xlwt.Workbook(encoding="utf-8")
    wb.dates_1904 = rb.datemode
    estilos = {}

    def estilo(xfx):
        st = estilos.get(xfx)
        if st is not None:
            return st
        xf = rb.xf_list[xfx]
        st = xlwt.XFStyle()
        f = rb.font_list[xf.font_index]
        fo = xlwt.Font()
        fo.name = f.name
        fo.height = f.height
        fo.bold = bool(f.bold)
        fo.italic = bool(f.italic)
        fo.underline = f.underline_type
        fo.struck_out = bool(f.struck_out)
        fo.outline = bool(f.outline)
        fo.shadow = bool(f.shadow)
        fo.colour_index = f.colour_index
        fo.escapement = f.escapement
        fo.family = f.family
        fo.charset = f.character_set
        st.font = fo
        fmt = rb.format_map.get(xf.format_key)
        st.num_format_str = fmt.format_str if fmt is not None else "General"
        al = xlwt.Alignment()
        a = xf.alignment
        al.horz = a.hor_align
        al.vert = a.vert_align
        al.wrap = a.text_wrapped
        al.rota = a.rotation
        al.inde = a.indent_level
        al.shri = a.shrink_to_fit
        st.alignment = al
        b = xlwt.Borders()
        bo = xf.border
        b.left, b.right, b.top, b.bottom = bo.left_line_style, bo.right_line_style, bo.top_line_style, bo.bottom_line_style
        b.left_colour, b.right_colour = bo.left_colour_index, bo.right_colour_index
        b.top_colour, b.bottom_colour = bo.top_colour_index, bo.bottom_colour_index
        st.borders = b
        p = xlwt.Pattern()
        bg = xf.background
        p.pattern = bg.fill_pattern
        p.pattern_fore_colour = bg.pattern_colour_index
        p.pattern_back_colour = bg.background_colour_index
        st.pattern = p
        pr = xlwt.Protection()
        pr.cell_locked = xf.protection.cell_locked
        pr.formula_hidden = xf.protection.formula_hidden
        st.protection = pr
        estilos[xfx] = st
        return st

    destino_hoja = 0
    for i, sh in enumerate(rb.sheets()):
        if sh.name.lower() == hoja.lower():
            destino_hoja = i
            break
    for i, sh in enumerate(rb.sheets()):
        ws = wb.add_sheet(sh.name, cell_overwrite_ok=True)
        for r in range(sh.nrows):
            fila_ws = ws.row(r)
            for c in range(sh.row_len(r)):
                cell = sh.cell(r, c)
                t = cell.ctype
                if t == xlrd.XL_CELL_EMPTY:
                    continue
                st = estilo(cell.xf_index)
                if t == xlrd.XL_CELL_BLANK:
                    fila_ws.write(c, None, st)
                elif t == xlrd.XL_CELL_TEXT:
                    fila_ws.write(c, cell.value, st)
                elif t in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    fila_ws.write(c, float(cell.value), st)
                elif t == xlrd.XL_CELL_BOOLEAN:
                    fila_ws.write(c, bool(cell.value), st)
                elif t == xlrd.XL_CELL_ERROR:
                    fila_ws.set_cell_error(c, cell.value, st)
        for c, ci in sh.colinfo_map.items():
            col = ws.col(c)
            col.width = ci.width
            col.hidden = ci.hidden
        for r, ri in sh.rowinfo_map.items():
            rw = ws.row(r)
            rw.height = ri.height
            rw.height_mismatch = ri.height_mismatch
            rw.hidden = ri.hidden
        if sh.defcolwidth is not None:
            ws.col_default_width = sh.defcolwidth
        for rlo, rhi, clo, chi in sh.merged_cells:
            ws.merge(rlo, rhi - 1, clo, chi - 1)
        ws.visibility = sh.visibility
        ws.show_grid = sh.show_grid_lines
        if sh.panes_are_frozen:
            ws.panes_frozen = True
            ws.horz_split_pos = sh.horz_split_pos
            ws.vert_split_pos = sh.vert_split_pos
            ws.horz_split_first_visible = sh.horz_split_first_visible
            ws.vert_split_first_visible = sh.vert_split_first_visible
        if i == destino_hoja:
            c = 7
            for r, valor in celdas.items():
                st = None
                if r < sh.nrows and c < sh.row_len(r):
                    st = estilo(sh.cell_xf_index(r, c))
                ws.row(r).write(c, valor, st if st is not None else xlwt.Style.default_style)
    wb.save(destino)
    # Read back: every cell set, or the workbook is not replaced.
    rb2 = xlrd.open_workbook(destino)
    sh2 = rb2.sheet_by_index(destino_hoja)
    for r, valor in celdas.items():
        if r >= sh2.nrows or sh2.row_len(r) <= 7 or sh2.cell_value(r, 7) != valor:
            sys.stderr.write("la fila %d no quedo escrita\n" % (r + 1))
            return 4
    return 0


sys.exit(main())
)PY";

}  // namespace

QString ProgramaCelda()
{
    return QString::fromUtf8(kPrograma);
}

QString InterpreteCelda()
{
    return interprete().isEmpty() ? QStringLiteral("/usr/bin/python3") : interprete();
}

void FijarInterpreteCelda(const QString& programa)
{
    interprete() = programa;
}

}  // namespace pedidos

namespace {

// A new, empty file beside `ruta` with a hidden name of its own; empty when the folder
// takes none.
QString CrearVecino(const QString& ruta)
{
    const QFileInfo info(ruta);
    const QString base = info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".escritura-")
        + QString::number(QCoreApplication::applicationPid());
    for (int n = 0; n < 100; ++n) {
        const QString nombre = base + QLatin1Char('-') + QString::number(n) + QLatin1String(".xls");
        QFile f(nombre);
        if (platform::createExclusive(f)) {
            f.close();
            return nombre;
        }
        if (!QFileInfo::exists(nombre))
            break;  // not a name clash: the folder refuses the file
    }
    return {};
}

// The file's data on the disk before it is renamed over the workbook.
bool Asentar(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return ::fsync(f.handle()) == 0;
}

// Whether the rewritten workbook reads back whole with the cell set.
bool LeeConCelda(const QString& ruta, int fila, const QString& valor, QString* porque)
{
    QStringList celdas;
    platform::XlsSheetCopy c = platform::readXlsRow(ruta, QStringLiteral("Datos"), quint32(fila - 1), &celdas);
    if (c.result == platform::XlsSheetCopy::Result::NoSheet)
        c = platform::readXlsRow(ruta, QString(), quint32(fila - 1), &celdas);
    if (c.result != platform::XlsSheetCopy::Result::Ok) {
        if (porque)
            *porque = c.why.isEmpty() ? QStringLiteral("el libro no se pudo leer") : c.why;
        return false;
    }
    if (celdas.value(7) != valor) {
        if (porque)
            *porque = QStringLiteral("la celda no quedo escrita");
        return false;
    }
    return true;
}

}  // namespace

bool MotorImportacion::ModificarCeldaExcel(const QString& ruta, int Fila, const QString& valor, QString* detalle)
{
    return pedidos::EscribirColumnaH(ruta, {{Fila, valor}}, detalle);
}

bool pedidos::EscribirColumnaH(const QString& ruta, const QList<QPair<int, QString>>& celdas, QString* detalle)
{
    QString motivo;
    const auto falla = [&](const QString& m) {
        if (detalle)
            *detalle = m;
        return false;
    };
    if (celdas.isEmpty())
        return true;
    QStringList argumentos;
    for (const auto& [fila, valor] : celdas) {
        if (fila < 1 || fila > 65536)
            return falla(QStringLiteral("fila %1 fuera de la hoja").arg(fila));
        argumentos << QString::number(fila) << valor;
    }
    const QFileInfo info(ruta);
    if (!info.isFile())
        return falla(QStringLiteral("no se encontro el libro ") + ruta);
    const QString nuevo = CrearVecino(ruta);
    if (nuevo.isEmpty())
        return falla(QStringLiteral("no se puede escribir en la carpeta ") + info.absolutePath());
    struct Borrar {
        QString ruta;
        bool activo = true;
        ~Borrar()
        {
            if (activo)
                QFile::remove(ruta);
        }
    } borrar{nuevo};

    qint32 codigo = 0;
    try {
        codigo = EjecutarYEsperar(pedidos::InterpreteCelda(),
                                  QStringList{QStringLiteral("-I"), QStringLiteral("-c"), pedidos::ProgramaCelda(),
                                              info.absoluteFilePath(), nuevo, QStringLiteral("Datos")}
                                      + argumentos,
                                  pedidos::kEsperaCeldaMs);
    } catch (const KtError& e) {
        return falla(e.description);
    }
    if (codigo == -9999)
        return falla(QStringLiteral("la escritura del libro no termino a tiempo"));
    if (codigo == 3)
        return falla(QStringLiteral("el libro define nombres, que no se pueden conservar al escribirlo"));
    if (codigo == 4)
        return falla(QStringLiteral("el libro escrito no se pudo leer: la celda no quedo escrita"));
    if (codigo != 0)
        return falla(QStringLiteral("la escritura del libro termino con el codigo %1").arg(codigo));
    // The workbook as this program's own reader sees it (the writer checked every cell).
    if (!LeeConCelda(nuevo, celdas.first().first, celdas.first().second, &motivo))
        return falla(QStringLiteral("el libro escrito no se pudo leer: ") + motivo);
    QFile::setPermissions(nuevo, QFile::permissions(info.absoluteFilePath()));
    if (!Asentar(nuevo))
        return falla(QStringLiteral("no se pudo asentar el libro escrito"));
    // rename() replaces the workbook in one step: it is the old file or the new one.
    if (std::rename(QFile::encodeName(nuevo).constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
        return falla(QStringLiteral("no se pudo reemplazar el libro ") + ruta);
    borrar.activo = false;
    return true;
}

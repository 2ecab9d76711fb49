// The write-back of the orders' statuses into their file: cells of column H of a workbook
// set by a short program run with the system python3 (xlrd reads the workbook with its
// formatting, xlwt writes it again), or the eighth field of a CSV or text file's records
// (EscrituraTexto.cpp), on a copy in the private temporary folder. The result goes beside
// the file through descriptors only, is read back, and takes the file's place only when the
// name then holds that very file: a shared folder's other users can swap no name under it.
#include "voucher_import/orders/ImportacionPedidos.h"

#include "data/ModGeneral.h"
#include "platform/core/KtError.h"
#include "platform/os/SafeFile.h"
#include "platform/util/LibSistema.h"
#include "platform/workbook/XlsWorkbook.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
                # A cell set below is written once: xlwt keeps both writes of a cell written
                # over, and such a workbook is one the reader refuses.
                if i == destino_hoja and c == 7 and r in celdas:
                    continue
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

// A descriptor closed on every exit path.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool MismoArchivo(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entry `nombre` of the folder, not followed when it is a link.
bool Entrada(int carpeta, const QByteArray& nombre, struct stat& st)
{
    return ::fstatat(carpeta, nombre.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool EscribirTodo(int fd, const char* datos, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, datos, size_t(n));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        datos += w;
        n -= w;
    }
    return true;
}

ssize_t LeerPedazo(int fd, char* buf, size_t n)
{
    ssize_t r;
    do
        r = ::read(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
}

// All of `desde` into `hacia`, both from their start.
bool Copiar(int desde, int hacia)
{
    if (::lseek(desde, 0, SEEK_SET) != 0 || ::lseek(hacia, 0, SEEK_SET) != 0)
        return false;
    char buf[65536];
    for (;;) {
        const ssize_t r = LeerPedazo(desde, buf, sizeof buf);
        if (r < 0)
            return false;
        if (r == 0)
            return true;
        if (!EscribirTodo(hacia, buf, r))
            return false;
    }
}

// Whether both descriptors hold the same bytes: the new file read back.
bool Iguales(int a, int b)
{
    if (::lseek(a, 0, SEEK_SET) != 0 || ::lseek(b, 0, SEEK_SET) != 0)
        return false;
    char x[65536], y[65536];
    for (;;) {
        const ssize_t n = LeerPedazo(a, x, sizeof x);
        if (n < 0)
            return false;
        ssize_t m = 0;
        while (m < n) {
            const ssize_t k = LeerPedazo(b, y + m, size_t(n - m));
            if (k <= 0)
                return false;
            m += k;
        }
        if (n == 0)
            return LeerPedazo(b, y, 1) == 0;
        if (std::memcmp(x, y, size_t(n)) != 0)
            return false;
    }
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

// The hidden names of the rewrite beside the workbook.
QString PrefijoVecino(const QString& nombreLibro)
{
    return QLatin1String(".") + nombreLibro + QLatin1String(".escritura-");
}

// The file being rewritten, held open from its folder: every later step works on these
// descriptors, never on a name another user of a shared folder could swap.
struct Libro {
    Descriptor carpeta, libro;
    QByteArray nombre;
    struct stat st {};
    QString abrir(const QFileInfo& info)
    {
        carpeta.fd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (carpeta.fd < 0)
            return QStringLiteral("no se puede abrir la carpeta ") + info.absolutePath();
        nombre = QFile::encodeName(info.fileName());
        libro.fd = ::openat(carpeta.fd, nombre.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (libro.fd < 0 || ::fstat(libro.fd, &st) != 0 || !S_ISREG(st.st_mode))
            return QStringLiteral("no es un archivo comun: ") + info.absoluteFilePath();
        return {};
    }
    // Still the file that was read, unchanged: neither replaced nor saved over meanwhile.
    bool intacto() const
    {
        struct stat ahora {};
        return Entrada(carpeta.fd, nombre, ahora) && MismoArchivo(ahora, st) && ahora.st_size == st.st_size
            && ahora.st_mtim.tv_sec == st.st_mtim.tv_sec && ahora.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
    }
};

// The hidden name of this process's rewrite of the file (before "_2"... and its extension).
QString NombreVecino(const Libro& l)
{
    return PrefijoVecino(QFile::decodeName(l.nombre)) + QString::number(::getpid());
}

// The extension the file's rewrites take, so that they are read as the file is.
QString Extension(pedidos::FormaPedidos forma)
{
    switch (forma) {
    case pedidos::FormaPedidos::Csv: return QStringLiteral(".csv");
    case pedidos::FormaPedidos::Texto: return QStringLiteral(".txt");
    case pedidos::FormaPedidos::Libro: break;
    }
    return QStringLiteral(".xls");
}

// The new file beside the file it replaces, open for reading and writing: unnamed (O_TMPFILE) where
// the file system allows it, so a killed run leaves nothing; otherwise under a hidden name
// of its own, created exclusively and never through a link (*nombre set).
int CrearVecino(const Libro& l, const QString& extension, QByteArray* nombre)
{
    const int fd = ::openat(l.carpeta.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        return fd;
    int f = -1;
    const QString hecho = platform::firstFreeName(NombreVecino(l), extension, [&](const QString& candidato) {
        f = ::openat(l.carpeta.fd, QFile::encodeName(candidato).constData(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        return f >= 0 ? 0 : errno;
    });
    if (hecho.isEmpty())
        return -1;
    *nombre = QFile::encodeName(hecho);
    return f;
}

// Gives the unnamed file a hidden name of its own in the folder.
bool Nombrar(const Libro& l, int fd, const QString& extension, QByteArray* nombre)
{
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    const QString hecho = platform::firstFreeName(NombreVecino(l), extension, [&](const QString& candidato) {
        return ::linkat(AT_FDCWD, proc.constData(), l.carpeta.fd, QFile::encodeName(candidato).constData(),
                        AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    });
    if (hecho.isEmpty())
        return false;
    *nombre = QFile::encodeName(hecho);
    return true;
}

// Removes the hidden name only while it still is the file `st` describes.
void QuitarSiEs(const Libro& l, const QByteArray& nombre, const struct stat& st)
{
    struct stat e {};
    if (!nombre.isEmpty() && Entrada(l.carpeta.fd, nombre, e) && MismoArchivo(e, st))
        ::unlinkat(l.carpeta.fd, nombre.constData(), 0);
}

// Puts the new file (open as `fd`, named `nombre` in the folder) in the old one's place.
// The two names are exchanged in one step where the file system allows it, and the
// workbook's name is then checked to be that very file: another user who swapped the
// hidden name meanwhile gets the old workbook back in place, and the write fails.
QString Reemplazar(const Libro& l, int fd, const QByteArray& nombre)
{
    struct stat nuevo {};
    if (::fstat(fd, &nuevo) != 0)
        return QStringLiteral("no se pudo leer el archivo escrito");
    bool intercambiado = ::renameat2(l.carpeta.fd, nombre.constData(), l.carpeta.fd, l.nombre.constData(),
                                     RENAME_EXCHANGE)
        == 0;
    if (!intercambiado && ::renameat(l.carpeta.fd, nombre.constData(), l.carpeta.fd, l.nombre.constData()) != 0) {
        QuitarSiEs(l, nombre, nuevo);
        return QStringLiteral("no se pudo reemplazar el archivo");
    }
    struct stat puesto {};
    if (Entrada(l.carpeta.fd, l.nombre, puesto) && MismoArchivo(puesto, nuevo)) {
        if (intercambiado)
            QuitarSiEs(l, nombre, l.st);
        return {};
    }
    if (intercambiado) {
        ::renameat2(l.carpeta.fd, nombre.constData(), l.carpeta.fd, l.nombre.constData(), RENAME_EXCHANGE);
        struct stat extrano {};
        if (Entrada(l.carpeta.fd, nombre, extrano) && !MismoArchivo(extrano, l.st))
            ::unlinkat(l.carpeta.fd, nombre.constData(), 0);
        return QStringLiteral("otro usuario cambio el archivo nuevo mientras se escribia; el archivo quedo como estaba");
    }
    return QStringLiteral("otro usuario cambio el archivo nuevo mientras se escribia y quedo en lugar del archivo");
}

// Runs the rewrite program on the private copy of the workbook; the new workbook is left in
// `destino` (private too). Empty when it went well, else why not.
QString Reescribir(const QList<QPair<int, QString>>& celdas, QTemporaryFile& origen, QTemporaryFile& destino)
{
    QStringList argumentos{QStringLiteral("-I"), QStringLiteral("-c"), pedidos::ProgramaCelda(), origen.fileName(),
                           destino.fileName(), QStringLiteral("Datos")};
    for (const auto& [fila, valor] : celdas)
        argumentos << QString::number(fila) << valor;
    qint32 codigo = 0;
    try {
        codigo = EjecutarYEsperar(pedidos::InterpreteCelda(), argumentos, pedidos::kEsperaCeldaMs);
    } catch (const KtError& e) {
        return e.description;
    }
    if (codigo == -9999)
        return QStringLiteral("la escritura del libro no termino a tiempo");
    if (codigo == 3)
        return QStringLiteral("el libro define nombres, que no se pueden conservar al escribirlo");
    if (codigo == 4)
        return QStringLiteral("el libro escrito no se pudo leer: la celda no quedo escrita");
    if (codigo != 0)
        return QStringLiteral("la escritura del libro termino con el codigo %1").arg(codigo);
    // The workbook as this program's own reader sees it (the writer checked every cell).
    QString motivo;
    if (!LeeConCelda(destino.fileName(), celdas.first().first, celdas.first().second, &motivo))
        return QStringLiteral("el libro escrito no se pudo leer: ") + motivo;
    return {};
}

}  // namespace

bool pedidos::ModificarCeldaExcel(const QString& ruta, int Fila, const QString& valor, QString* detalle)
{
    return EscribirColumnaH(ruta, {{Fila, valor}}, detalle);
}

int pedidos::LimpiarEscriturasHuerfanas(const QString& ruta, int minutos)
{
    const QFileInfo info(ruta);
    return LibSistema::LimpiarHuerfanos(info.absolutePath(), {PrefijoVecino(info.fileName()) + QLatin1Char('*')},
                                        minutos);
}

bool pedidos::EscribirColumnaH(const QString& ruta, const QList<QPair<int, QString>>& celdas, QString* detalle)
{
    const auto falla = [&](const QString& m) {
        if (detalle)
            *detalle = m;
        return false;
    };
    if (celdas.isEmpty())
        return true;
    for (const auto& [fila, valor] : celdas)
        if (fila < 1 || fila > 65536)
            return falla(QStringLiteral("fila %1 fuera de la hoja").arg(fila));
    const QFileInfo info(ruta);
    if (!info.isFile())
        return falla(QStringLiteral("no se encontro el archivo ") + ruta);
    Libro l;
    if (const QString m = l.abrir(info); !m.isEmpty())
        return falla(m);

    // The rewrite in the private temporary folder.
    QString privada;
    try {
        privada = LibSistema::CarpetaTemporal();
    } catch (const KtError& e) {
        return falla(e.description);
    }
    const FormaPedidos forma = FormaDeArchivo(ruta);
    const QString extension = Extension(forma);
    QTemporaryFile origen(privada + QStringLiteral("escritura_XXXXXX") + extension);
    QTemporaryFile destino(privada + QStringLiteral("escritura_XXXXXX") + extension);
    if (!origen.open() || !destino.open())
        return falla(QStringLiteral("no se puede escribir en la carpeta temporal ") + privada);
    if (!Copiar(l.libro.fd, origen.handle()) || !origen.flush())
        return falla(QStringLiteral("no se pudo copiar el archivo a la carpeta temporal"));
    const QString m = forma == FormaPedidos::Libro
        ? Reescribir(celdas, origen, destino)
        : ReescribirTexto(origen.fileName(), destino.fileName(), forma, celdas);
    if (!m.isEmpty())
        return falla(m);
    // Reopened: the program wrote the file by its name.
    Descriptor escrito(::open(QFile::encodeName(destino.fileName()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (escrito.fd < 0)
        return falla(QStringLiteral("no se pudo leer el archivo escrito"));

    // Beside the file, through descriptors only.
    QByteArray nombre;
    Descriptor nuevo(CrearVecino(l, extension, &nombre));
    if (nuevo.fd < 0)
        return falla(QStringLiteral("no se puede escribir en la carpeta ") + info.absolutePath());
    struct stat stNuevo {};
    ::fstat(nuevo.fd, &stNuevo);
    const auto deshacer = [&](const QString& m) {
        QuitarSiEs(l, nombre, stNuevo);
        return falla(m);
    };
    if (!Copiar(escrito.fd, nuevo.fd) || ::fchmod(nuevo.fd, l.st.st_mode & 0777) != 0 || ::fsync(nuevo.fd) != 0)
        return deshacer(QStringLiteral("no se pudo escribir el archivo nuevo en la carpeta ") + info.absolutePath());
    if (!Iguales(escrito.fd, nuevo.fd))
        return deshacer(QStringLiteral("el archivo nuevo no se leyo igual al escrito"));
    if (!l.intacto())
        return deshacer(QStringLiteral("el archivo cambio mientras se escribian los estados"));
    if (nombre.isEmpty() && !Nombrar(l, nuevo.fd, extension, &nombre))
        return falla(QStringLiteral("no se puede escribir en la carpeta ") + info.absolutePath());
    if (const QString m = Reemplazar(l, nuevo.fd, nombre); !m.isEmpty())
        return falla(m);
    ::fsync(l.carpeta.fd);
    return true;
}

/*
 * Prints a grid by way of an HTML file: the cells are written as a table in a temporary file,
 * which is then read back into a text document for the preview. VistaPreviaGrid runs the sequence;
 * EscribirPrevia turns the shown cells into markup and returns the path, and CargarDocumento fills
 * the document from that path. An empty path means nothing was written and ends the run. The file
 * holds Windows-1252 bytes, so the writing and the reading side must keep using the same character
 * table.
 */
#include "grid_variant/VistaPrevia.h"

#include "data/ModErrores.h"
#include "grid/QzDbGrid.h"
#include "grid/VistaImpresion.h"
#include "platform/util/LibSistema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QUrl>

namespace grid_variant {

namespace {

// ColorARGB keeps the low six hex digits, so this value becomes "#050000", the text EscribirPrevia
// tests for to write a white cell.
constexpr quint32 kFondoVentana = 0x80000005u;

// Windows-1252's characters for the bytes 0x80 to 0x9F (0: none).
const char16_t alto[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The inverse of Ansi for single bytes; a byte without a table entry keeps its own code. Numeric
// references stay as text here and are resolved when the HTML is parsed.
QString DesdeAnsi(const QByteArray& b)
{
    QString r;
    r.reserve(b.size());
    for (const char c : b) {
        const uchar u = uchar(c);
        r += (u >= 0x80 && u < 0xA0 && alto[u - 0x80]) ? QChar(alto[u - 0x80]) : QChar(u);
    }
    return r;
}

// Windows-1252 for the characters it has, a numeric reference for the others.
QByteArray Ansi(const QString& s)
{
    QByteArray r;
    r.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const char32_t u = s.at(i).isHighSurrogate() && i + 1 < s.size()
                               ? QChar::surrogateToUcs4(s.at(i), s.at(i + 1))
                               : s.at(i).unicode();
        // The pair was read as one character, so its low half is stepped over.
        if (u > 0xFFFF)
            ++i;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            r += char(u);
            continue;
        }
        // The table index gives the byte: the euro sign, U+20AC, sits at index 0 and becomes 0x80.
        // A character found nowhere is written by its number, so U+0394 becomes "&#916;".
        int b = -1;
        for (int k = 0; k < 32; ++k)
            if (alto[k] != 0 && alto[k] == u)
                b = 0x80 + k;
        if (b >= 0)
            r += char(b);
        else
            r += "&#" + QByteArray::number(quint32(u)) + ';';
    }
    return r;
}

// Has to run before Ansi: the "&" of the numeric references Ansi adds must reach the file
// unescaped, while an "&" from a cell must not start a reference.
QString Escapar(const QString& t)
{
    QString x;
    x.reserve(t.size() + 8);
    for (const QChar ch : t) {
        switch (ch.unicode()) {
        case '&': x += QStringLiteral("&amp;"); break;
        case '<': x += QStringLiteral("&lt;"); break;
        case '>': x += QStringLiteral("&gt;"); break;
        case '"': x += QStringLiteral("&quot;"); break;
        default: x += ch;
        }
    }
    return x;
}

}  // namespace

QString ColorARGB(const QString& Color)
{
    const qint64 n = Color.trimmed().toLongLong();
    // Going through quint32 turns the negative decimals of system colours back into their bits:
    // "-2147483643" gives 80000005. Short values are padded to six digits, then the byte pairs are
    // reversed: 255 gives "FF", "0000FF" and at last "#FF0000".
    const QString h = QString::number(quint32(n), 16).toUpper();
    const QString t = (QStringLiteral("00000") + h).right(6);
    return QLatin1Char('#') + t.right(2) + t.mid(2, 2) + t.left(2);
}

QString getCabeceraHTML(const QString& Titulo, bool blnWithFrames, const QDate& hoy)
{
    QString s = QStringLiteral("<HTML><HEAD>");
    s += QStringLiteral("<META NAME=\"\"GENERATOR\"\" CONTENT = \"\"") + QCoreApplication::applicationName()
         + QStringLiteral("\"\" > ");
    s += QStringLiteral("<META HTTP-EQUIV=\"\"Content-Type\"\" CONTENT = \"\"Text / html; Charset = iso - 8859 - 1\"\" > ");
    s += QStringLiteral("<!-- Generado por Saldomat - ") + hoy.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral("-->");
    s += QStringLiteral("<TITLE> ") + Titulo + QStringLiteral("</TITLE>");
    s += QStringLiteral("<LINK REL ='stylesheet' TYPE='text/css' HREF='Style_Saldomat.css' TITLE='Style'>");
    s += QStringLiteral("</HEAD>");
    if (!blnWithFrames)
        s += QStringLiteral("<BODY>");
    return s;
}

quint32 ValorColorCelda(const grid::MsFlexGrid& g, int fila, int columna)
{
    const QStandardItemModel* m = g.modelo();
    // Row 0 is the model's header, so grid row 1 is model row 0.
    const QVariant v = fila == 0 ? m->headerData(columna, Qt::Horizontal, Qt::BackgroundRole)
                                 : m->data(m->index(fila - 1, columna), Qt::BackgroundRole);
    if (!v.canConvert<QBrush>() || v.value<QBrush>().style() == Qt::NoBrush)
        return kFondoVentana;
    const QColor c = v.value<QBrush>().color();
    // Red goes in the low byte: red 255, green 128, blue 0 gives 0x000080FF.
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

QString EscribirPrevia(grid::MsFlexGrid& g, const QDateTime& ahora)
{
    const QDate d = ahora.date();
    const QTime h = ahora.time();
    // The parts are not padded: 5 March 2024 at 09:07:03 gives "C532024973.htm". A second preview
    // within the same second gets the same name and replaces the first file.
    const QString nombre = QStringLiteral("C%1%2%3%4%5%6.htm")
                               .arg(d.day())
                               .arg(d.month())
                               .arg(d.year())
                               .arg(h.hour())
                               .arg(h.minute())
                               .arg(h.second());
    // The name is appended as it is, so the folder text has to end with its separator.
    const QString ruta = LibSistema::CarpetaTemporal() + nombre;
    QByteArray texto;
    auto item = [&](const QString& s) { texto += Ansi(s) + "\r\n"; };
    item(getCabeceraHTML(QStringLiteral("Detalle"), false, d));
    item(QStringLiteral("<TABLE Border=0.5>"));
    int ultimaFila = -1, ultimaCol = -1;
    for (int i = 0; i < g.Rows(); ++i) {
        item(QStringLiteral("<TR>"));
        // Every shown column but the ordinal one; a hidden column (the key) is not printed.
        for (int j = 1; j <= g.Cols() - 1; ++j) {
            if (g.ColWidth(j) == 0)
                continue;
            // The signed cast makes system colours negative decimals, a form ColorARGB reads back
            // to the same bits.
            const QString c = ColorARGB(QString::number(qint32(ValorColorCelda(g, i, j))));
            const QString x = Escapar(g.TextMatrix(i, j));
            if (c.compare(QStringLiteral("#050000"), Qt::CaseInsensitive) == 0)
                item(QStringLiteral("<TD bgcolor='white' > ") + x + QStringLiteral(" </TD>"));
            else if (c.compare(QStringLiteral("#0F0000"), Qt::CaseInsensitive) == 0)
                item(QStringLiteral("<TD bgcolor='#F2F3F1' > ") + x + QStringLiteral(" </TD>"));
            else
                item(QStringLiteral("<TD bgcolor='") + c + QStringLiteral("' > ") + x + QStringLiteral(" </TD>"));
            ultimaFila = i;
            ultimaCol = j;
        }
        item(QStringLiteral("</TR>"));
    }
    item(QStringLiteral("</TABLE>"));
    item(QStringLiteral("</BODY>"));
    item(QStringLiteral("</HTML>"));
    QFile f(ruta);
    // A short write counts as a failure just like a file that does not open; both are reported and
    // give an empty path, and the grid's current cell is left where it was.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto) != texto.size()) {
        TratamientoErroresGeneral(KtError(75, QStringLiteral("No se pudo escribir ") + ruta + QStringLiteral(": ")
                                                  + f.errorString()));
        return {};
    }
    f.close();
    // Still -1 when no cell was written, for instance with every column hidden; the current cell
    // then does not move.
    if (ultimaFila >= 0) {
        g.setCol(ultimaCol);
        g.setRow(ultimaFila);
    }
    return ruta;
}

void CargarDocumento(QTextDocument& doc, const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // The base must be set before the HTML so that the stylesheet's relative name can be found
    // while parsing. The final slash marks the path as a folder; without it the last part would be
    // replaced by the relative name.
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(ruta).absolutePath() + QLatin1Char('/')));
    doc.setHtml(DesdeAnsi(f.readAll()));
}

void VistaPreviaGrid(grid::MsFlexGrid& g)
{
    QString ruta;
    try {
        ruta = EscribirPrevia(g);
    } catch (const KtError& e) {
        TratamientoErroresGeneral(e);
        return;
    }
    if (ruta.isEmpty())
        return;
    // The callback holds ruta by reference, so it may be called only while this function is still
    // running.
    grid::VistaImpresion(QStringLiteral("VistaPreviaGrid"), {{QStringLiteral("Archivo"), ruta}},
                         [&ruta](QTextDocument& d) { CargarDocumento(d, ruta); },
                         g.vista() ? g.vista()->window() : nullptr);
}

}  // namespace grid_variant

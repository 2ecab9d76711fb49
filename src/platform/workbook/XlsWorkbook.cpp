/*
 * Reads Excel 97-2003 sheets in two ways. The class works inside this process on a FreeXL handle:
 * open() has to succeed before sheetNames() lists anything, and selectSheet() before the
 * dimensions and cellText() stand for a sheet. The free functions start the converter as a child
 * process instead and judge it by how it ended, its exit status and its standard output.
 * readXlsRow is copyXlsSheet for a range of one row, followed by reading back the text file that
 * it filled.
 */
#include "platform/workbook/XlsWorkbook.h"

#include "platform/core/KtError.h"
#include "platform/os/Process.h"
#include "platform/text/LineReader.h"
#include "platform/util/LibSistema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>
#include <freexl.h>

namespace platform {

XlsWorkbook::~XlsWorkbook() { close(); }

// May be called with nothing open and more than once, since a null handle is skipped. The
// dimensions go back to 0 with the handle, so no count outlives its workbook.
void XlsWorkbook::close()
{
    if (handle_)
        freexl_close(handle_);
    handle_ = nullptr;
    rows_ = 0;
    columns_ = 0;
}

bool XlsWorkbook::hasXlsSignature(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const char kFirma[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // A file shorter than the signature gives a shorter array, which compares unequal, so an empty
    // file is simply no .xls.
    return f.read(8) == QByteArray(kFirma, 8);
}

// Whatever was open is closed first, so after any failure the object is closed and does not fall
// back to the earlier workbook. The signature is tested before FreeXL sees the file, which keeps
// other formats out of its parser.
XlsWorkbook::OpenResult XlsWorkbook::open(const QString& path, QString* why)
{
    close();
    if (!QFileInfo(path).isFile()) {
        if (why)
            *why = QStringLiteral("el archivo no existe");
        return OpenResult::NotFound;
    }
    if (!hasXlsSignature(path)) {
        if (why)
            *why = QStringLiteral("no es un libro de Excel 97-2003");
        return OpenResult::NotXls;
    }
    const void* h = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &h);
    if (rc != FREEXL_OK) {
        // h starts null, so this test tells whether FreeXL left a handle in spite of the error. It
        // is released here because handle_ does not take it and the destructor would not know of
        // it.
        if (h)
            freexl_close(h);
        if (why)
            *why = QStringLiteral("FreeXL no pudo leerlo (código %1)").arg(rc);
        // A compound document without a workbook stream (a Word file, say) is no workbook.
        return rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND || rc == FREEXL_BIFF_INVALID_BOF ? OpenResult::NotXls
                                                                                    : OpenResult::Unreadable;
    }
    handle_ = h;
    return OpenResult::Ok;
}

QStringList XlsWorkbook::sheetNames() const
{
    QStringList names;
    if (!handle_)
        return names;
    unsigned int count = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return names;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        // A sheet whose name cannot be read still takes a place in the list: selectSheet hands the
        // list position back to FreeXL as the sheet index, and a skipped entry would shift all the
        // later ones.
        if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) == FREEXL_OK && name)
            names << QString::fromUtf8(name);
        else
            names << QString();
    }
    return names;
}

// The dimensions are zeroed first, so a failed choice leaves 0 x 0 and not the size of the
// previous sheet. With no workbook open the name list is empty and the loop does not touch the
// null handle. Of names that differ only in case, the first wins.
bool XlsWorkbook::selectSheet(const QString& name)
{
    rows_ = 0;
    columns_ = 0;
    const QStringList names = sheetNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(i)) != FREEXL_OK)
            return false;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK)
            return false;
        rows_ = rows;
        columns_ = cols;
        return true;
    }
    return false;
}

QString XlsWorkbook::formatNumber(double value)
{
    // Negative zero compares equal to 0 as well, so "-0" cannot come out.
    if (value == 0)
        return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    // 'g' uses an exponent from 1e15 on and below 1e-4, where users see one in their
    // sheets; it is written E+20 / E-05.
    const int e = int(s.indexOf(u'e'));
    if (e >= 0) {
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        // QString::number writes a sign after the 'e' in every case: 1.5e20 arrives as "1.5e+20",
        // giving mantissa "1.5", sign '+' and digits "20".
        const QChar sign = exp.at(0);
        exp = exp.mid(1);
        // Leading zeros are cut down to one digit at least, then the exponent is padded to two:
        // "05" becomes "5" and again "05", while "100" stays as it is.
        while (exp.size() > 1 && exp.startsWith(u'0'))
            exp.remove(0, 1);
        if (exp.size() < 2)
            exp.prepend(u'0');
        s = mant + QStringLiteral("E") + sign + exp;
    }
    // The number comes in the C locale without grouping, so the only point there can be is the
    // decimal one: "1.5E+20" ends as "1,5E+20".
    s.replace(u'.', u',');
    return s;
}

QString XlsWorkbook::cellText(quint32 row, quint16 column, bool* isNull) const
{
    // Starts as empty, so the early returns and the default case need not set it; only the cases
    // that yield a value clear it.
    if (isNull)
        *isNull = true;
    if (!handle_)
        return {};
    FreeXL_CellValue v;
    // A cell that FreeXL refuses reads as an empty one; the caller cannot tell the two apart.
    if (freexl_get_cell_value(handle_, row, column, &v) != FREEXL_OK)
        return {};
    switch (v.type) {
    case FREEXL_CELL_INT:
        if (isNull)
            *isNull = false;
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        if (isNull)
            *isNull = false;
        return formatNumber(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const QString t = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
        // A text cell holding "" counts as empty, unlike a number 0, which is a value.
        if (isNull)
            *isNull = t.isEmpty();
        return t;
    }
    case FREEXL_CELL_DATE: {
        if (isNull)
            *isNull = false;
        const QString t = QString::fromLatin1(v.value.text_value ? v.value.text_value : "");
        // FreeXL hands dates over as text: "2024-03-05" becomes "05/03/2024". Text that does not
        // parse is shown as it came, so the value is not lost.
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : t;
    }
    case FREEXL_CELL_DATETIME: {
        if (isNull)
            *isNull = false;
        const QString t = QString::fromLatin1(v.value.text_value ? v.value.text_value : "");
        const QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!d.isValid())
            return t;
        // A date-time at midnight is a plain date: it shows as the date alone.
        if (d.time() == QTime(0, 0))
            return d.date().toString(QStringLiteral("dd/MM/yyyy"));
        return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case FREEXL_CELL_TIME:
        if (isNull)
            *isNull = false;
        return QString::fromLatin1(v.value.text_value ? v.value.text_value : "");
    default:
        return {};
    }
}

namespace {
QString& chosenReader()
{
    // A local static is built at the first call, so the setter and xlsReaderProgram share one path
    // whatever the order of initialisation. No lock guards it: set it before other threads read
    // it.
    static QString path;
    return path;
}
}  // namespace

void setXlsReaderProgram(const QString& path)
{
    chosenReader() = path;
}

QString xlsReaderProgram()
{
    // Only beside the program: a path fixed at build time could name a folder anyone may
    // write to (a build in /tmp), and whatever lay there would run as the user.
    if (!chosenReader().isEmpty())
        return QFileInfo(chosenReader()).isExecutable() ? chosenReader() : QString();
    // applicationDirPath needs the application object; without one the reader counts as not found.
    if (!QCoreApplication::instance())
        return {};
    const QString junto = QCoreApplication::applicationDirPath() + QStringLiteral("/KTLeerLibro");
    return QFileInfo(junto).isExecutable() ? junto : QString();
}

XlsSheetCopy copyXlsSheet(const QString& workbook, const QString& sheet, const QString& output, quint32 firstRow,
                          quint32 endRow, int msecs, const std::function<void()>& whileWaiting,
                          const std::function<bool()>& stopRequested)
{
    // The result starts as Unreadable, so the early returns below have only to fill in why.
    XlsSheetCopy c;
    if (!QFileInfo(workbook).isFile()) {
        c.result = XlsSheetCopy::Result::NotFound;
        return c;
    }
    const QString lector = xlsReaderProgram();
    if (lector.isEmpty()) {
        c.why = QStringLiteral("no se encontró el lector de libros KTLeerLibro junto al programa");
        return c;
    }
    bool terminoMal = false;
    const QString libro = QFileInfo(workbook).absoluteFilePath();
    const ProcessResult r = runProcessWaiting(
        lector,
        {QStringLiteral("--"), libro, sheet, QFileInfo(output).absoluteFilePath(), QString::number(firstRow),
         QString::number(endRow)},
        msecs, whileWaiting, &terminoMal, stopRequested);
    // The ways of not finishing are ruled out first, in this order, because the exit code means
    // something only for a process that started and ended by itself.
    if (r.stopped) {
        c.stopped = true;
        c.why = QStringLiteral("la lectura del libro se detuvo a pedido");
        return c;
    }
    if (!r.started) {
        c.why = QStringLiteral("no se pudo iniciar el lector de libros");
        return c;
    }
    if (r.timedOut) {
        c.why = QStringLiteral("la lectura no terminó a tiempo; el libro puede estar dañado");
        return c;
    }
    if (terminoMal) {
        c.why = QStringLiteral("el lector terminó de forma anormal; el libro está dañado");
        return c;
    }
    switch (r.exitCode) {
    case int(XlsSheetCopy::Result::Ok): {
        // On success the reader prints rows and columns parted by a tab: "120\t8" gives 120 rows
        // and 8 columns. Anything else is Unreadable, even with exit status 0.
        const QList<QByteArray> partes = r.standardOutput.trimmed().split('\t');
        bool ok1 = false, ok2 = false;
        if (partes.size() == 2) {
            c.rows = partes[0].toUInt(&ok1);
            c.columns = quint16(partes[1].toUInt(&ok2));
        }
        if (!ok1 || !ok2) {
            c.why = QStringLiteral("el lector no informó las dimensiones de la hoja");
            return c;
        }
        c.result = XlsSheetCopy::Result::Ok;
        return c;
    }
    case int(XlsSheetCopy::Result::NotFound):
    case int(XlsSheetCopy::Result::NotXls):
    case int(XlsSheetCopy::Result::NoSheet):
    case int(XlsSheetCopy::Result::WriteFailed):
        // These statuses share their numbers with the enum, so the code is cast straight to the
        // result and why stays empty.
        c.result = XlsSheetCopy::Result(r.exitCode);
        return c;
    case int(XlsSheetCopy::Result::Unreadable):
        c.why = QString::fromUtf8(r.standardError).trimmed().left(300);
        return c;
    default:
        c.why = QStringLiteral("el lector terminó con el código %1").arg(r.exitCode);
        return c;
    }
}

XlsSheetCopy readXlsRow(const QString& workbook, const QString& sheet, quint32 row, QStringList* cells, int msecs)
{
    cells->clear();
    QString carpeta;
    try {
        // A failure here leaves carpeta empty, which the test below turns into WriteFailed. The
        // file name is appended without a separator, so the folder has to end in one.
        carpeta = LibSistema::CarpetaTemporal();
    } catch (const KtError&) {
    }
    QTemporaryFile fila(carpeta + QStringLiteral("fila_XXXXXX.txt"));
    if (carpeta.isEmpty() || !fila.open()) {
        XlsSheetCopy c;
        c.result = XlsSheetCopy::Result::WriteFailed;
        return c;
    }
    // fila exists already, as copyXlsSheet requires of its output, and must outlive the reading
    // below: its destructor deletes the file.
    const XlsSheetCopy c = copyXlsSheet(workbook, sheet, fila.fileName(), row, row + 1, msecs);
    if (c.result != XlsSheetCopy::Result::Ok)
        return c;
    LineReader lector;
    LineReader::Line linea;
    if (!lector.open(fila.fileName())) {
        XlsSheetCopy falla;
        falla.why = lector.errorString();
        return falla;
    }
    if (lector.next(linea) && linea.tooLong) {
        XlsSheetCopy falla;
        falla.why = QStringLiteral("la fila %1 tiene mas de %2 bytes").arg(row + 1).arg(LineReader::kMaxLineBytes);
        return falla;
    }
    // Splitting an empty text would give one empty cell, so the list is left empty instead. Empty
    // cells between tabs are kept: "a\t\tb" gives three.
    if (!linea.text.isEmpty())
        *cells = linea.text.split(u'\t');
    return c;
}

}  // namespace platform

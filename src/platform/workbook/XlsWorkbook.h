#pragma once
// Read-only access to an Excel 97-2003 workbook (.xls, BIFF8) through FreeXL: sheets by
// name, cells as the text the suite's users see in them (decimal comma, no grouping,
// dd/mm/yyyy dates).
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

class XlsWorkbook {
public:
    enum class OpenResult { Ok, NotFound, NotXls, Unreadable };

    XlsWorkbook() = default;
    ~XlsWorkbook();
    XlsWorkbook(const XlsWorkbook&) = delete;
    XlsWorkbook& operator=(const XlsWorkbook&) = delete;

    // Opens the file; *why (when given) receives FreeXL's reason on failure. NotXls means
    // the file is something else (an .xlsx, a text file) however it is named.
    OpenResult open(const QString& path, QString* why = nullptr);
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    QStringList sheetNames() const;
    // Selects a sheet by name, without regard to case. False when there is none.
    bool selectSheet(const QString& name);
    // Dimensions of the selected sheet (0 for an empty sheet).
    quint32 rowCount() const { return rows_; }
    quint16 columnCount() const { return columns_; }

    // The cell's text; *isNull tells an empty cell. Numbers: up to 15 significant digits,
    // decimal comma, no grouping; dates dd/mm/yyyy, date-times dd/mm/yyyy hh:mm:ss.
    QString cellText(quint32 row, quint16 column, bool* isNull = nullptr) const;

    // True when the file starts with the compound-document signature of .xls files.
    static bool hasXlsSignature(const QString& path);
    // Number written the way the suite's users see it ("1234,5", "-0,25", "1E+20").
    static QString formatNumber(double value);

private:
    const void* handle_ = nullptr;
    quint32 rows_ = 0;
    quint16 columns_ = 0;
};

// One sheet of a workbook copied as the tab-separated work file by the converter
// KTLeerLibro, a child process: FreeXL crashes or hangs on some damaged files, and such a
// file must end that process only, never the program.
struct XlsSheetCopy {
    // Also the converter's exit status.
    enum class Result { Ok = 0, NotFound = 2, NotXls = 3, Unreadable = 4, NoSheet = 5, WriteFailed = 6 };
    Result result = Result::Unreadable;
    QString why;  // for Unreadable: FreeXL's reason, or that the reader failed or overran
    quint32 rows = 0;  // the sheet's dimensions
    quint16 columns = 0;
    bool stopped = false;  // a stop was asked for while the reader ran: it was killed
};
// Copies rows [firstRow, endRow) (endRow 0: to the end) of `sheet` (any case; empty: the first
// sheet) into `output`, which must exist. `whileWaiting`, when given, is called about ten
// times a second (an interactive window stays alive), and so is `stopRequested`: when it
// answers true the reader is killed and `stopped` set. A reader still running after
// `msecs` is killed: Unreadable.
constexpr int kXlsReadTimeoutMs = 600000;  // a full 65,536-row sheet on a slow machine
XlsSheetCopy copyXlsSheet(const QString& workbook, const QString& sheet, const QString& output, quint32 firstRow,
                          quint32 endRow, int msecs = kXlsReadTimeoutMs,
                          const std::function<void()>& whileWaiting = {},
                          const std::function<bool()>& stopRequested = {});
// One row of a sheet, its cells as the work file holds them (empty past the last row),
// read through the converter.
XlsSheetCopy readXlsRow(const QString& workbook, const QString& sheet, quint32 row, QStringList* cells,
                        int msecs = kXlsReadTimeoutMs);
// The converter's path: the one set with setXlsReaderProgram, else beside the program;
// empty when it is not there.
QString xlsReaderProgram();
// Names the converter for programs that do not lie beside it (tests); empty: beside the program.
void setXlsReaderProgram(const QString& path);

}  // namespace platform

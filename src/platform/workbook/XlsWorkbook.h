#pragma once
// Read-only access to an Excel 97-2003 workbook (.xls, BIFF8) through FreeXL: sheets by
// name, cells as the text the suite's users see in them (decimal comma, no grouping,
// dd/mm/yyyy dates).
#include <QString>
#include <QStringList>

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

}  // namespace platform

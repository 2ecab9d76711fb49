#pragma once
// Work files and import error files, and the next customer or supplier account code.
#include <QDateTime>
#include <QString>
#include <functional>

// Turns one sheet of an Excel 97-2003 workbook, or a whole CSV file, into the tab-separated
// work file importar_<yyyymmdd_hhnnss>_<counter>.txt (UTF-8 without a byte-order mark, every
// line ended by CR LF) created in the private temporary folder, and replaces Ruta by the work
// file's path.
//   A path containing ".csv" (any case) is a CSV file, read by platform::LineReader like any
//   text file: its encoding decided line by line, a row ended by any line end outside quotes
//   (LF, CR LF or a lone CR, as spreadsheets read it). Every line, the first included, is written with
//   its separator (";", else ",", else TAB, as found on the first line) turned into TAB;
//   double quotes group a field ("" is a quote), may hold line breaks (written as blanks)
//   and are dropped. The work file has as many lines as the CSV has records: no empty line
//   follows a final line end. A record with a line the file's encoding does not allow is
//   written as a lone NUL and a line over LineReader::kMaxLineBytes as blanks over that
//   limit (never held whole), so the work file's reader refuses or reports them as it does
//   in a text file.
//   Anything else is a workbook: the sheet named by Hoja ("Datos$", the "$" optional),
//   first row taken as column names and not written.
// A file that cannot be converted (missing, not an .xls workbook, no such sheet, a sheet
// without data rows, the work file not writable) throws KtError with a message naming the
// file and sheet; Ruta is then unchanged and no work file is left behind.
// `Detener`, when given, is asked about ten times a second while the workbook's reader runs:
// when it answers true the reader is killed and KtError kErrConversionDetenida is thrown.
inline constexpr qint32 kErrConversionDetenida = 18;  // interrupted by the user
void ConvertirArchivoATexto(QString& Ruta, const QString& Hoja, const std::function<bool()>& Detener = {});

// The rows of the file before the work file's first line once converted: 1 for a workbook
// (its first row, the column names, is not written), 0 for a CSV file (every line is).
int FilasAntesDelTrabajo(const QString& Ruta);

// Where a CSV record stands after each character, as the conversion reads it: a double quote
// at the start of a field opens a quoted stretch ("" inside it is one quote), where a line
// end belongs to the field and the record goes on.
struct ComillasCsv {
    bool entre = false, pendiente = false, inicio = true;
    // `sep` the file's separator; 0 while it is not known (";", "," and TAB each start a field).
    void mirar(char16_t c, char16_t sep);
    bool abierto() const { return entre && !pendiente; }
};

// A CSV file's field separator, from its first line: ";" when it holds one, else ",", else
// TAB, else ";". Separators inside double quotes do not count while one stands outside them.
QChar SeparadorCsv(const QString& primera);

// The work file's name for a moment and counter ("importar_20240131_174502_902337.txt").
QString NombreArchivoTrabajo(const QDateTime& momento, int contador);

// Appends the line and CR LF (UTF-8) to the file, creating it when missing.
// Throws KtError when the file cannot be opened or written.
void GrabarLineaErrores(const QString& Linea, const QString& Archivo);

// The next account code under the title (trimmed): the title followed by the number after
// the greatest code of the chart of accounts under it, zero-padded to the account-code
// length; no account of any side holds it. Errors go to the error dialog; "" when the code
// cannot be formed.
QString UltimoClienteProveedor(const QString& Titulo);

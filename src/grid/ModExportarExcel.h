#pragma once
// Exports to .xlsx workbooks: the rows of a query (the paged grid's Excel key) and the
// visible cells of a flex grid. Numbers go as numbers (so a SUM counts them), dates as
// dates; titles in red, a blue header row, grey banding on odd sheet rows, optional
// totals. Preview, or no file name: the workbook is written where the user chose (the grids'
// Excel keys ask), else under a new time-stamped name in the user's documents folder, and
// opened with the desktop's spreadsheet program. A saved workbook replaces the named file
// only once it is complete.
#include <QString>
#include <QVariantList>
#include <functional>

class QLabel;

namespace grid {

class MsFlexGrid;

// The module state that both exports share (one export runs at a time).
extern QString TituloExportacion;
extern QString SubtituloExportacion;
extern double FilaEncabezado;  // 1-based sheet row of the header row

// The letters of a 0-based column index: 0 "A" ... 51 "AZ"; 52 on "" ; negative: KtError 9.
QString LetraColumnaExcel(qint16 Indice);
// The column name for any 0-based index (A, ..., Z, AA, ..., XFD).
QString NombreColumnaExcel(int Indice);

// How a query export differs between the module's export and the grid's own.
struct ParametrosExportacion {
    bool idSinMayusculas = false;   // "ID" skipped whatever its case (the grid's own)
    bool fechaDelServidor = true;   // the title's DD/MM from the server, else the workstation
    double tamanoTitulo = 16;
    QString rutina = QStringLiteral("ExportarExcelPorRS");
    // Given: the progress goes here (percent, caption) and there is no cancel notice.
    std::function<void(double, const QString&)> barra;
    // Given: read before every cell instead of the notice's cancel.
    std::function<bool()> cancelado;
    // Run once the query has rows, before the first record is written.
    std::function<void()> alEmpezar;
    // Set when the user cancelled.
    bool* fueCancelado = nullptr;
    // The workbook the user chose for a preview or an unnamed export ("": a new name in the
    // documents folder).
    QString destino;
};

// Asks the user where a grid's workbook goes, proposing a new time-stamped name in the
// documents folder; "" when the user cancels.
QString ElegirLibroExportacion();

// Exports the rows of `sql` (with `valores` bound to its "?" marks). `sql` receives the
// text as the data access rewrote it. Returns the workbook's path ("" when none was
// written: no rows, a failing query, a refused or failed export; a failure to write is
// told to the user and logged).
QString ExportarExcelPorRS(QString& sql, bool Preview, const QString& ElTitulo, const QString& ElTitulo1,
                           const QString& ElNombre, QLabel* PicMsg, qint16 cantHojas, const QString& CamposTotaliza,
                           const QVariantList& valores = {});
QString ExportarConsultaExcel(QString& sql, bool Preview, const QString& ElTitulo, const QString& ElTitulo1,
                              const QString& ElNombre, QLabel* PicMsg, qint16 cantHojas,
                              const QString& CamposTotaliza, const QVariantList& valores = {});
QString ExportarFilas(QString& sql, const QVariantList& valores, bool Preview, const QString& ElTitulo,
                      const QString& ElTitulo1, const QString& ElNombre, const QString& CamposTotaliza,
                      const ParametrosExportacion& p);

// The visible columns (width over 50 twips or -1) of a flex grid, header row first;
// ColFecha1..3: 1-based sheet columns holding dates (negative: none). Always previewed
// (opened); returns the path.
QString ExportaExcelHFlexGrid(const MsFlexGrid& Grilla, bool Preview, const QString& Titulo,
                              const QString& Subtitulo, qint16 ColFecha1 = -1, qint16 ColFecha2 = -1,
                              qint16 ColFecha3 = -1, const QList<int>& ColumnasTexto = {},
                              const QString& Destino = QString());
// `ColumnasTexto`: grid columns whose cells are written as texts, as the query shows them.
// `Destino`: the workbook the user chose ("": a new name in the documents folder).
QString ExportarGrillaExcel(const MsFlexGrid& Grilla, bool Preview, const QString& Titulo, const QString& Subtitulo,
                            qint16 ColFecha1 = -1, qint16 ColFecha2 = -1, qint16 ColFecha3 = -1,
                            const QList<int>& ColumnasTexto = {}, const QString& Destino = QString());

// True while an export runs.
bool ExportacionEnCurso();

}  // namespace grid

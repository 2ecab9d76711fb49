#pragma once
// The grid's print preview: its cells with their background colours written to an HTML
// file in the private temporary folder, read into a document and shown in a print
// preview.
#include <QDateTime>
#include <QString>

class QTextDocument;

namespace grid {
class MsFlexGrid;
}

namespace grid_variant {

// "#RRGGBB" of the decimal text of a colour value 0x00BBGGRR (system colours 0x800000nn).
QString ColorARGB(const QString& Color);
// The HTML head; without frames it ends with the opening body tag.
QString getCabeceraHTML(const QString& Titulo, bool blnWithFrames, const QDate& hoy = QDate::currentDate());
// The colour value the suite reads from a cell: its colour as 0x00BBGGRR, or the window
// background's system colour for a cell never coloured.
quint32 ValorColorCelda(const grid::MsFlexGrid& g, int fila, int columna);
// Writes the preview file of `g` (name from `ahora`) and returns its full path; "" when
// it could not be written. The grid's current cell ends on the last cell written.
QString EscribirPrevia(grid::MsFlexGrid& g, const QDateTime& ahora = QDateTime::currentDateTime());
// The written file as a document whose relative names are found in its folder.
void CargarDocumento(QTextDocument& doc, const QString& ruta);
// Writes the file and shows its print preview.
void VistaPreviaGrid(grid::MsFlexGrid& g);

}  // namespace grid_variant

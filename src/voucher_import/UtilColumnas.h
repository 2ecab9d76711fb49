#pragma once
// Column and code helpers shared by the readers, the entry lines and the voucher write.
// Every comparison ignores case.
#include <QString>

// The 0-based position of `buscado` among the comma-separated names of `Columnas` (names
// and `buscado` trimmed; empty names count as positions), or -1.
int obtenerIndiceColumna(const QString& Columnas, const QString& buscado);

// The text of a voucher-type cell before its first "-", trimmed ("1 - Factura A" gives "1");
// "" when the cell holds no "-".
QString obtenerTipo(const QString& tipo);

// The document-type code of a hotel customer: "91" for the condition "Extranjero", "80" for
// an eleven-character document, else "96".
QString obtenerTipoDocPxSol(const QString& documento, const QString& Condicion);

// A document as a number: what tells two documents apart ("28.123.456" is "28123456").
QString DigitosDocumento(const QString& documento);

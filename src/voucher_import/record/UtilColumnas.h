#pragma once
// Column and code helpers shared by the readers, the entry lines and the voucher write.
// Every comparison ignores case.
#include <QString>

// The 0-based position of `buscado` among the comma-separated names of `Columnas` (names
// and `buscado` trimmed; empty names count as positions), or -1.
int obtenerIndiceColumna(const QString& Columnas, const QString& buscado);

// A name as every name is compared (a column's title, a voucher type's, a currency's):
// trimmed, inner blanks made one, lower case, accents dropped ("Nota de  Crédito " is
// "nota de credito").
QString PlegarNombre(const QString& nombre);
// Whether two names are the same once folded, or once what is not ASCII is dropped from both
// (a file read in another encoding loses its accented letters: "Fecha de Creacin").
bool MismoNombre(const QString& a, const QString& b);

// The text of a voucher-type cell before its first "-", trimmed ("1 - Factura A" gives "1");
// "" when the cell holds no "-".
QString obtenerTipo(const QString& tipo);

// The document-type code of a hotel customer: "91" for the condition "Extranjero", "80" for
// an eleven-character document, else "96".
QString obtenerTipoDocPxSol(const QString& documento, const QString& Condicion);

// The document type an electronic voucher's row keeps for the one the tax site gives: "80"
// for "CUIT" or none, "1" for "DNI", "7" for "Pasaporte", any other as given. The row's
// column holds kAnchoTipoDocElectronico characters.
QString TipoDocElectronico(const QString& tipoDocArca);
constexpr int kAnchoTipoDocElectronico = 4;
// And its authorization code, kAnchoCae.
constexpr int kAnchoCae = 20;

// The suite's document type of a voucher's header ("   3", a DNI or nobody; "   1", a CUIT)
// for the document type the tax site gives: "   3" for DNI (its code 96 or the word), 99
// (no one identified) and an empty type.
QString TipoDocumentoCabecera(const QString& tipoDocArca);

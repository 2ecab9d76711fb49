#pragma once
// Reference values of the master-data imports (IVA conditions, document types, provinces,
// countries, salespeople, motives, purchase/sale conditions) turned into codes, with the
// missing descriptions added to their tables.
#include <QString>
#include <QVariantList>

// The code of the reference-table row whose description equals Valor, or a fixed code of
// the table's fixed words (document types, provinces, countries, motives and conditions),
// else the row created under the table's next short code. Tabla is one of the known names
// (any case); another name gives "". Valor loses its apostrophes, double quotes and commas
// (a salesperson's name is cut to 100, a rubro to 50). When the insert fails its message
// is shown once and the description is looked up again: the code found there, else "".
QString CodigoPorDescripcion(const QString& Tabla, QString& Valor);

// A value of an import row as a code: a text holding a number (0 included) is searched in
// column Campo (trimmed on both sides) and column CampoDevuelto of the first row returned
// ("" when none); any other text goes to CodigoPorDescripcion. Tabla, Campo and
// CampoDevuelto are the callers' own names.
QString BuscarCodigoReferencia(const QString& Tabla, QString& Valor, const QString& CampoDevuelto, const QString& Campo);

// Adds Descripcion to the table under the highest code plus one (right-aligned to four) and
// returns that code without its blanks; "" when the insert failed (nothing is shown) or
// when the next code no longer fits in four characters.
QString AltaEnTablaReferencia(const QString& Tabla, const QString& Descripcion, const QString& CampoCodigo,
                              const QString& CampoDesc);

// Runs an INSERT of a reference row; when it fails shows the first error of the
// connection (OK only, the program's title) and returns false.
bool InsertarReferencia(const QString& sql, const QVariantList& valores);

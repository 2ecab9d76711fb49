#pragma once
// Articles as the master-data imports reach them: the article of an entered code, the codes
// of the article reference tables by description (created when missing) and the next free
// article code.
#include "data/Recordset.h"

#include <QString>

// Whether an article matches the entered code. The code may carry a quantity ("3*ABC"), a
// batch when automatic batch assignment is configured ("123A456") or a leading "-" on a
// 13- or 14-character numeric code; these are taken off (Cantidad, Lote) unless SinPrefijos
// is set, which looks the code up as entered (the articles import). The rest is tried as
// the article id, the main, DUN and alternate barcodes, and, with a supplier account, as
// that supplier's code (through the price list ListaProv first when given). Found: Codigo
// becomes the stored IdArticulo, DescripcionArt its description, Rs stands on the row.
// UnidadBase is the base unit of the last row found ("" when none). BusquedaPrevia tries
// the id and the main barcode first; it is set false for a code of 3 characters or fewer.
// A failing statement goes to the error treatment; leaving it gives false.
bool ExisteArticulo(QString& Codigo, Recordset* Rs, bool SoloLectura, bool& BusquedaPrevia, QString& DescripcionArt,
                    const QString& CuentaProv, QString& UnidadBase, const QString& ListaProv, double& Cantidad,
                    QString& Lote, bool SinPrefijos = false);

// The code of the row of an article reference table that carries the description, the row
// created under the next code when missing. Tabla (any case): "v_ta_tipoarticulo",
// "v_ta_rubros", "v_ta_Unidad" (short codes), "v_ta_familias" (a path of names separated by
// "ÿ", each level searched under its parent), "Color", "Talle" (configuration rows) or
// "Sexo" (fixed letters, nothing read). Valor loses its apostrophes, double quotes and
// commas (for families it becomes the last name of the path). "" for another table name, a
// blank colour or size, when no code can be made, or when the insert failed and the
// description is still not there (its message is shown once).
QString CodigoArticuloPorDescripcion(const QString& Tabla, QString& Valor);

// The next free short code of column Columna of Tabla: a blank, a digit or a letter
// followed by three digits (" 013", "1000", "A001"); "" when every lead is full. With
// LecturaEstricta the maximum of the blank lead must be a number (KtError 13 otherwise),
// else a maximum that holds none counts 0.
QString ProximoCodigoCorto(const QString& Tabla, const QString& Columna, bool LecturaEstricta = false);
// Whether no code of the column holds `numero` in any width ("26", " 026", "0026" alike).
bool CodigoNumericoLibre(const QString& Tabla, const QString& Columna, qint64 numero);

// The next family code of level length Largo under Padre ("" for the top level): the
// parent's code followed by two digits, or Largo digits without a parent; "" when the
// level is full.
QString ProximoCodigoFamilia(const QString& Tabla, int Largo, const QString& Padre);

// The next colour ("Color") or size ("Talle") code: a whole number right-aligned to 25.
QString ProximoCodigoColorTalle(const QString& Tabla);

// The next article code as plain decimal text: the highest blank-led numeric article id
// plus one; when the highest is not a plain number, the first gap between the numeric ids,
// else the greatest purely numeric id plus one. "1" for an empty table.
QString ProximoCodigoArticulo();

// The number after the code that precedes the first gap of the blank-led ids taken in
// order; "1" when the first is numeric and above 1 and no later gap; "" when none.
QString PrimerHuecoCodigoArticulo();

// The same; LecturaEstricta as for ProximoCodigoCorto (the general reference routine reads
// the blank lead so).
QString CodigoArticuloPorDescripcion(const QString& Tabla, QString& Valor, bool LecturaEstricta);

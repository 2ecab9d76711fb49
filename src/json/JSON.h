#pragma once
// The JSON reader. It never fails with an error of its own: every problem becomes a
// line (ending in CR LF) of one error text kept for the whole process, and the reader
// returns as much of the tree as it read. JsonParse empties the error text; ask
// ErroresParser after it. Positions count characters from 1.
#include "json/ValorJson.h"

#include <QString>

namespace JSON {

// A dictionary or a list; an empty value (nothing) when the text does not start,
// after blanks and comments, with "{" or "[" (the error text is then "Invalid JSON").
// Text after the closing bracket of the top-level value is not looked at.
ValorJson JsonParse(const QString& text);
QString ErroresParser();

// The reading routines, each starting with JsonSaltarEspacios and leaving `pos`
// after what it consumed.
std::shared_ptr<DiccionarioJson> JsonParseObject(const QString& text, qint32& pos);
std::shared_ptr<ColeccionJson> JsonParseArray(const QString& text, qint32& pos);
// A failing number (no number, out of range) throws its KtError; the object or array
// being read catches it.
ValorJson JsonParseValue(const QString& text, qint32& pos);
QString JsonParseString(const QString& text, qint32& pos);
ValorJson JsonParseNumber(const QString& text, qint32& pos);
bool JsonParseBoolean(const QString& text, qint32& pos);
ValorJson JsonParseNull(const QString& text, qint32& pos);
QString JsonParseKey(const QString& text, qint32& pos);
// Skips TAB, blank, CR, LF, "(" and ")", "//" comments to the end of the line, "/*"
// comments to the first "*/", and a lone "/" or "*".
void JsonSaltarEspacios(const QString& text, qint32& pos);

}  // namespace JSON

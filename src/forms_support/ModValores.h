#pragma once
// Small conversions the form-support routines share: the leading number of a text, as
// settings and saved values are read, and its integer rounding.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace forms {
// The number a text starts with: blanks, tabs and line feeds anywhere are ignored, a point
// is the decimal separator, "&H" and "&O" give hexadecimal and octal; no number gives 0.
double ValTexto(const QString& texto);
// Rounded to the nearest integer, halves to the even one; nullopt outside 16 bits.
std::optional<qint16> RedondearEntero16(double valor);
}  // namespace forms

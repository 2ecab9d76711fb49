#pragma once
// Saved form control values: what the user last entered in a form, and where the form
// stood, kept from one run to the next in <configuration folder>/<form><suffix>.PRM.
//
// The file is a sequence of 281-byte records (no header), in Windows-1252:
//   offset 0, 25 bytes   the control's name ("txtfields2" for element 2 of an array),
//                        or "Top", "Left", "Width", "Height" for the form (twips)
//   offset 25, 254 bytes the value as text, left-aligned, blank-filled, cut to the width
//   offset 279, 2 bytes  CR LF
// Text boxes keep their text (never a password box's), check boxes 0/1/2, option buttons
// a Boolean word, combo boxes the selected row (-1 none).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <utility>

class QWidget;

namespace forms {
inline constexpr int LargoRegistroPrm = 281;
inline constexpr int LargoNombrePrm = 25;
inline constexpr int LargoValorPrm = 254;
// One record: name and value fitted to their fields, then CR LF.
QByteArray RegistroPrm(const QString& nombre, const QString& valor);
// Twips per pixel of the form's screen (15 at 96 dpi).
double TwipsPorPixel(const QWidget* formulario);
}  // namespace forms

// The file of a form: the user's configuration folder, the form's object name, the suffix,
// ".PRM" (moved there from the temporary folder, where earlier versions kept it).
QString ArchivoParametrosForm(const QWidget* Formulario, const QString& Sufijo);
// `Adicionales`: records of the form's own (name, value), written after its controls' and
// read back with LeerParametrosForm.
void GuardaParametrosForm(QWidget* Formulario, const QString& Sufijo,
                          const QList<std::pair<QString, QString>>& Adicionales = {});
// NombreControl empty restores every control; otherwise only that one (its key, as saved).
void CargaParametrosForm(QWidget* Formulario, const QString& Sufijo, const QString& NombreControl = QString());
// Runs first in CargaParametrosForm; does nothing.
void PreparaParametrosForm(QWidget* Formulario, const QString& Sufijo);

// The saved values of a form without building it (unattended runs): control key in lower
// case -> value with its blanks trimmed. A missing or unreadable file gives an empty map.
QHash<QString, QString> LeerParametrosForm(const QString& NombreForm, const QString& Sufijo = QString());

#pragma once
// Each user's choice of a grid's columns, kept per program in TA_CONFIG_FORM: the row's
// key (program, user, object name), its reading and its writing, for any grid. The stored
// list is never trusted as SQL: it is read back only when every item names a column the
// grid lists (or the grid's own date CONVERT of one, or the key), and rebuilt in code.
#include <QString>
#include <optional>

namespace grid::columnas {

// The program's executable name followed by its command line, the value of any @Password
// keyword (up to the next ";") taken out, cut to 100 characters.
QString ClavePrograma(const QString& ejecutable, const QString& lineaComando);
QString ClavePrograma();

// The list as stored: "," turned into "|", blanks removed outside brackets.
QString ValorAGuardar(const QString& camposSel);

// The select list of a stored value ("|" back to ","), rebuilt from the items the grid
// knows: "[name]" of `disponibles` (the grid's bracketed list), the date form
// " CONVERT(NVARCHAR,[name],style) AS [name]", and the key. Nothing when an item fails.
std::optional<QString> ListaDeValor(const QString& valor, const QString& disponibles, const QString& clave,
                                    QString* porque = nullptr);

// The stored value of (program, user, name) on gDB; nothing when there is no row or the
// read fails (logged).
std::optional<QString> Leer(const QString& programa, const QString& usuario, const QString& nombre);
// Replaces the row of (program, user, "@QZDBGRID") in one transaction; false (logged,
// nothing changed) on failure.
bool Grabar(const QString& programa, const QString& usuario, const QString& camposSel);

// Appends a line to the error log (QZERR.LOG).
void Registrar(const QString& rutina, const QString& texto);

}  // namespace grid::columnas

#pragma once
// What the two hotel-system readers share: columns found by their header name, the header
// test and the line split of the read loop.
#include "platform/core/KtError.h"
#include "platform/util/Moneda.h"

#include <QString>
#include <QStringList>
#include <functional>

class FuenteLineas;

namespace pxsol {

// The export's date column. The export writes it "Fecha de Creación"; without its non-ASCII
// letter it reads "Fecha de Creacin", and either form (or "Fecha de Creacion") is found.
QString ColumnaFechaCreacion();

// The 0-based position of `nombre` among the comma-separated names of `cabecera` (as
// obtenerIndiceColumna, names compared by MismoNombre); -1 when absent.
int IndiceColumna(const QString& cabecera, const QString& nombre);
// A column the line does not reach (or the header lacks): KtError 9, subscript out of range.
struct ColumnaFaltante : KtError {
    QString columna;
    explicit ColumnaFaltante(const QString& nombre);
};
// The field of `campos` under the column `nombre` of `cabecera`; throws ColumnaFaltante.
QString Campo(const QString& cabecera, const QStringList& campos, const QString& nombre);
// The same field trimmed, or "" when the line or the header lacks it.
QString CampoOEnBlanco(const QString& cabecera, const QStringList& campos, const QString& nombre);
// Why a line too short for its header is left out (the column it lacks).
QString SinColumna(const QString& columna);
// Whether one of the fields, trimmed, is `nombre` (a header line).
bool EsCabecera(const QStringList& campos, const QString& nombre);

// A line split as the readers split it: at "|" when it holds one, else at TAB.
QStringList DividirLinea(const QString& linea);

// The header's name list as the column lookups take it: "|", TAB and ";" become ",".
QString NormalizarSeparador(const QString& linea);

// The records of a hotel export: a line holding "|" is one record; a TAB line shorter than
// the header (the first line, or the latest line with a field "Fecha") is joined once with
// the next when the two make the header's field count (the export breaks long lines in two),
// and otherwise read on its own.
class Registros {
public:
    // The fields of the record that begins with `linea` (which is joined when it must).
    QStringList Campos(QString& linea, FuenteLineas& mas);
    void Reiniciar() { camposCabecera_ = 0; primera_ = true; }

private:
    int camposCabecera_ = 0;
    bool primera_ = true;
};

// The lines of a work file, decoded as the run reads them (a byte-order mark means UTF-8;
// else each line UTF-8 when valid, else Windows-1252), handed to `f` until it answers
// false. False when the file cannot be opened.
bool RecorrerLineas(const QString& ruta, const std::function<bool(const QString&)>& f);

// The header check of a hotel-system export: every column of `columnas` present in
// `cabecera` (the header split as the read loop splits it). When one is missing, false
// with `mensaje` naming it.
bool VerificarColumnas(const QString& cabecera, const QStringList& columnas, QString* mensaje);

}  // namespace pxsol

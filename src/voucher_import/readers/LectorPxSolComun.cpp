/*
 * Turns the raw lines of a hotel export into fields that can be looked up by column name. Both
 * hotel readers pass each line through `Registros::Campos`, keep the header as a comma-separated
 * list from `NormalizarSeparador`, and then look up a name's position in that list to pick the
 * field at the same position. `Registros` carries the header's field count from line to line, so
 * lines must arrive in file order and `Reiniciar` must come before another file.
 */
#include "voucher_import/readers/LectorPxSolComun.h"

#include "platform/core/KtError.h"
#include "platform/text/LineReader.h"
#include "platform/text/Windows1252.h"
#include "platform/util/LibFunciones.h"
#include "voucher_import/readers/LectorComprobantes.h"
#include "voucher_import/record/UtilColumnas.h"

#include <QFile>

namespace pxsol {

QString ColumnaFechaCreacion()
{
    return QStringLiteral("Fecha de Creaci\u00f3n");
}

int IndiceColumna(const QString& cabecera, const QString& nombre)
{
    const int exacta = obtenerIndiceColumna(cabecera, nombre);
    if (exacta >= 0 || cabecera.isEmpty())
        return exacta;
    // The looser comparison runs only after the exact one fails, so an exact name wins wherever it
    // stands. An empty header never gets here: it would split into one empty name.
    const QStringList nombres = cabecera.split(QLatin1Char(','));
    for (int i = 0; i < nombres.size(); ++i)
        if (MismoNombre(nombres.at(i), nombre))
            return i;
    return -1;
}

ColumnaFaltante::ColumnaFaltante(const QString& nombre)
    : KtError(9, QStringLiteral("Subscript out of range (columna \"%1\")").arg(nombre)), columna(nombre)
{
}

QString Campo(const QString& cabecera, const QStringList& campos, const QString& nombre)
{
    const int i = IndiceColumna(cabecera, nombre);
    if (i < 0 || i >= campos.size())
        throw ColumnaFaltante(nombre);
    return campos.at(i);
}

// Unlike `Campo`, never throws, so a refused line can still fill in what it does hold.
QString CampoOEnBlanco(const QString& cabecera, const QStringList& campos, const QString& nombre)
{
    const int i = IndiceColumna(cabecera, nombre);
    return i >= 0 && i < campos.size() ? campos.at(i).trimmed() : QString();
}

QString SinColumna(const QString& columna)
{
    return QStringLiteral("sin la columna \"%1\"").arg(columna);
}

bool EsCabecera(const QStringList& campos, const QString& nombre)
{
    for (const QString& c : campos)
        if (c.trimmed().compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList DividirLinea(const QString& linea)
{
    if (linea.contains(QLatin1Char('|')))
        return linea.split(QLatin1Char('|'));
    return linea.split(QLatin1Char('\t'));
}

QString NormalizarSeparador(const QString& linea)
{
    QString s = linea;
    if (s.contains(QLatin1Char('|')))
        return s.replace(QLatin1Char('|'), QLatin1Char(','));
    s.replace(QLatin1Char('\t'), QLatin1Char(','));
    s.replace(QLatin1Char(';'), QLatin1Char(','));
    return s;
}

QStringList Registros::Campos(QString& linea, FuenteLineas& mas)
{
    if (linea.contains(QLatin1Char('|'))) {
        primera_ = false;
        return linea.split(QLatin1Char('|'));
    }
    const qsizetype n = linea.count(QLatin1Char('\t')) + 1;
    QStringList campos = linea.split(QLatin1Char('\t'));
    if (primera_ || EsCabecera(campos, QStringLiteral("Fecha"))) {
        camposCabecera_ = int(n);
    } else if (n < camposCabecera_) {
        QString siguiente;
        if (mas.siguiente(siguiente)) {
            // The halves are glued with no separator because the break falls inside a field: for a
            // 10-field header, 6 fields (5 tabs) plus 5 fields (4 tabs) give 9 tabs, so 10 fields.
            if ((linea + siguiente).count(QLatin1Char('\t')) + 1 == camposCabecera_) {
                linea += siguiente;
                campos = linea.split(QLatin1Char('\t'));
            } else {
                // The line read ahead is a record of its own; without handing it back it would be
                // lost.
                mas.devolver();
            }
        }
    }
    primera_ = false;
    return campos;
}

bool RecorrerLineas(const QString& ruta, const std::function<bool(const QString&)>& f)
{
    platform::LineReader lector;
    if (!lector.open(ruta))
        return false;
    platform::LineReader::Line l;
    // A line over the limit is handed on empty: the run reports it when it reads it.
    while (lector.next(l))
        if (!f(l.text))
            break;
    // True also when `f` stopped early or the file had no lines.
    return true;
}

bool VerificarColumnas(const QString& cabecera, const QStringList& columnas, QString* mensaje)
{
    for (const QString& c : columnas) {
        if (IndiceColumna(cabecera, c) < 0) {
            if (mensaje)
                *mensaje = QStringLiteral("El archivo seleccionado no tiene el formato correcto: falta la columna \"%1\".")
                               .arg(c);
            return false;
        }
    }
    return true;
}

}  // namespace pxsol

#include "grid/ModExportarExcel.h"

#include "data/DB_Dll.h"
#include "data/ModErrores.h"
#include "data/ModGeneral.h"
#include "forms_support/BarraProgreso.h"
#include "data/Dll_Display.h"
#include "grid/QzDbGrid.h"
#include "grid/VistaImpresion.h"
#include "platform/core/KtError.h"
#include "platform/os/SafeFile.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "platform/workbook/LibroXlsx.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QTableView>
#include <QTextDocument>

#include <cerrno>
#include <memory>
#include <cstdio>
#include <cstring>

namespace grid {

QString TituloExportacion;
QString SubtituloExportacion;
double FilaEncabezado = 1;

namespace {

using platform::EstiloCelda;
using platform::LibroXlsx;

constexpr int kGris = 0xC0C0C0;     // colour index 15
constexpr int kAzul = 0x0000FF;     // colour index 5
constexpr int kBlanco = 0xFFFFFF;
constexpr int kRojo = 0xFF0000;
const QString kMiles = QStringLiteral("#,##0.00");
const QString kFormatoFecha = QStringLiteral("dd/mm/yyyy");
const QString kFormatoHora = QStringLiteral("hh:mm:ss");
const QString kFormatoFechaHora = QStringLiteral("dd/mm/yyyy hh:mm:ss");
const QString kColumnaFecha = QStringLiteral("d/m/yyyy;@");  // a date column of a grid's export

bool enCurso = false;

struct GuardaEnCurso {
    bool tomado = false;
    GuardaEnCurso() { if (!enCurso) { enCurso = true; tomado = true; } }
    ~GuardaEnCurso() { if (tomado) enCurso = false; }
};

bool tipoNumerico(int t)
{
    switch (t) {
    case 2: case 3: case 4: case 5: case 6: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 131:
    case 139:
        return true;
    default:
        return false;
    }
}

bool variantNumerico(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A date, a date-time or a time of day read from a value; `conFecha`/`conHora` tell
// which parts it holds.
bool leerFecha(const QVariant& v, QDateTime& dt, bool& conFecha, bool& conHora)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        dt = QDateTime(v.toDate(), QTime(0, 0));
        conFecha = true;
        conHora = false;
        return dt.isValid();
    case QMetaType::QDateTime:
        dt = v.toDateTime();
        conFecha = true;
        conHora = dt.time() != QTime(0, 0);
        return dt.isValid();
    case QMetaType::QTime:
        dt = QDateTime(QDate(1899, 12, 30), v.toTime());
        conFecha = false;
        conHora = true;
        return v.toTime().isValid();
    default:
        break;
    }
    const QString t = v.toString().trimmed();
    if (t.size() < 5 || t.size() > 26 || !t.at(0).isDigit())
        return false;
    // Only a separator of dates or times in the third to fifth place can start one.
    bool separador = false;
    for (int i = 1; i < 5 && i < t.size(); ++i)
        if (t.at(i) == u'-' || t.at(i) == u'/' || t.at(i) == u':')
            separador = true;
    if (!separador)
        return false;
    // The engine's own form, read without the general parser.
    if (t.size() == 19 && t.at(4) == u'-' && t.at(7) == u'-' && t.at(10) == u' ' && t.at(13) == u':' && t.at(16) == u':') {
        auto n = [&](int desde, int largo) { return QStringView(t).mid(desde, largo).toInt(); };
        const QDate d(n(0, 4), n(5, 2), n(8, 2));
        const QTime h(n(11, 2), n(14, 2), n(17, 2));
        if (d.isValid() && h.isValid()) {
            dt = QDateTime(d, h);
            conFecha = true;
            conHora = h != QTime(0, 0);
            return true;
        }
    }
    static const char* const conF[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss",
                                       "yyyy-MM-dd HH:mm", "dd/MM/yyyy HH:mm:ss", "d/M/yyyy H:mm:ss",
                                       "dd/MM/yyyy HH:mm", "yyyy/MM/dd HH:mm:ss"};
    static const char* const soloF[] = {"yyyy-MM-dd", "dd/MM/yyyy", "d/M/yyyy", "yyyy/MM/dd"};
    static const char* const soloH[] = {"HH:mm:ss", "H:mm:ss", "HH:mm"};
    for (const char* f : conF) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid()) {
            dt = d;
            conFecha = true;
            conHora = d.time() != QTime(0, 0);
            return true;
        }
    }
    for (const char* f : soloF) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) {
            dt = QDateTime(d, QTime(0, 0));
            conFecha = true;
            conHora = false;
            return true;
        }
    }
    for (const char* f : soloH) {
        const QTime h = QTime::fromString(t, QLatin1String(f));
        if (h.isValid()) {
            dt = QDateTime(QDate(1899, 12, 30), h);
            conFecha = false;
            conHora = true;
            return true;
        }
    }
    return false;
}

// A number as the sheet shows it under the formats the exports use (decimal comma).
QString textoMostrado(double d, const QString& formato)
{
    if (formato.contains(QLatin1String("yy")) || formato == kFormatoHora) {
        const QDateTime dt = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(std::llround(d * 86400000.0)));
        if (formato == kColumnaFecha)
            return dt.toString(QStringLiteral("d/M/yyyy"));
        if (formato == kFormatoFechaHora)
            return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (formato == kFormatoHora)
            return dt.toString(QStringLiteral("HH:mm:ss"));
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    }
    QLocale l(QLocale::Spanish, QLocale::Argentina);
    if (formato == kMiles)
        return l.toString(d, 'f', 2);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(d, 'g', 10);
}

// One workbook being written: titles, header, rows by the value rules, widths, totals.
class Hoja {
public:
    explicit Hoja(LibroXlsx& l) : libro(l) {}
    LibroXlsx& libro;
    QList<double> anchos;       // per sheet column (0-based), characters
    QList<int> largo;           // longest text per column, for the final fit
    QList<double> sumas;
    bool ajustar = false;       // a date cell was written: fit every column at the end

    // The cells as the sheet shows them, kept for a print preview when asked for.
    struct CeldaVista {
        QString texto;
        EstiloCelda estilo;
        bool numero = false;
    };
    bool capturar = false;
    QMap<int, QMap<int, CeldaVista>> vista;  // row -> column -> cell (0-based), first sheet
    void ver(int fila, int col, const QString& t, const EstiloCelda& e, bool numero = false)
    {
        if (capturar && hoja == 0)
            vista[fila][col] = {t, e, numero};
    }

    // Past a sheet's last row the records go on in the next sheet ("Hoja2", "Hoja3"...),
    // under the header row again. Answers the row (0-based) where a record goes.
    int lugar(int fila)
    {
        if (fila < LibroXlsx::kFilas)
            return fila;
        anteriores << Tramo{QStringLiteral("Hoja%1").arg(hoja + 1), primeraFila, LibroXlsx::kFilas};
        ++hoja;
        if (hoja >= libro.hojas())
            libro.agregarHoja(QStringLiteral("Hoja%1").arg(hoja + 1));
        libro.usarHoja(hoja);
        filaCabecera(0);
        primeraFila = 2;
        return 1;
    }
    // The cells of a column's records on every sheet, for its sum: "C2:C5", or
    // "Hoja1!C2:C1048576,C2:C1425" once they went on in another sheet.
    QString rangos(const QString& letra, int ultima) const
    {
        QStringList r;
        for (const Tramo& t : anteriores)
            r << QStringLiteral("%1!%2%3:%2%4").arg(t.hoja, letra).arg(t.desde).arg(t.hasta);
        r << QStringLiteral("%1%2:%1%3").arg(letra).arg(primeraFila).arg(ultima);
        return r.join(QLatin1Char(','));
    }
    void texto(int fila, int col, const QString& t, const EstiloCelda& e)
    {
        libro.texto(fila, col, t, e);
        ver(fila, col, t, e);
    }
    void numero(int fila, int col, double d, const EstiloCelda& e)
    {
        libro.numero(fila, col, d, e);
        ver(fila, col, textoMostrado(d, e.formato), e, true);
    }
    void fecha(int fila, int col, const QDateTime& dt, const EstiloCelda& e)
    {
        libro.fechaHora(fila, col, dt, e);
        ver(fila, col, textoMostrado(LibroXlsx::serial(dt), e.formato), e, true);
    }

    int hoja = 0;  // the sheet written (0-based)

    void medir(int col, int n)
    {
        while (largo.size() <= col)
            largo << 0;
        largo[col] = std::max(largo[col], n);
    }

    // Titles and header (ArmarEncabezadoExcel); returns the 1-based header row.
    int encabezado(const QStringList& nombres, const QList<double>& anchosTwips, const QString& fechaTitulo,
                   double tamanoTitulo)
    {
        const int n = int(nombres.size());
        int fila = 1;
        const EstiloCelda titulo{QString(), -1, kRojo, tamanoTitulo, true, false};
        if (!TituloExportacion.isEmpty()) {
            const int colFecha = std::max(n, 1) - 1;
            if (colFecha != 1)
                texto(fila - 1, 1, TituloExportacion, titulo);
            texto(fila - 1, colFecha, fechaTitulo, titulo);
            ++fila;
        }
        if (!SubtituloExportacion.isEmpty()) {
            texto(fila - 1, 0, SubtituloExportacion, titulo);
            ++fila;
        }
        cabecera = nombres;
        filaCabecera(fila - 1);
        for (int i = 0; i < n; ++i) {
            medir(i, int(nombres[i].size()));
            const double w = anchosTwips.value(i, -1);
            // -1 (a grid column at its default width) keeps the sheet's default width.
            if (w > 0)
                libro.ancho(i, std::min(w / 90.0, 255.0));
        }
        sumas = QList<double>(n, 0.0);
        FilaEncabezado = fila;
        primeraFila = fila + 1;
        return fila;
    }

    // The value rules of a query field. `fila`, `col` 0-based.
    void valor(int fila, int col, const QVariant& v, int tipo, const QString& nombre)
    {
        const int relleno = ((fila + 1) % 2 == 1) ? kGris : -1;
        auto estilo = [&](const QString& formato) { return EstiloCelda{formato, relleno, -1, 0, false, false}; };
        const bool miles = tipo == 131 || tipo == 6;
        if (v.isNull() || !v.isValid()) {
            libro.vacia(fila, col, estilo(tipo == 3 ? QString() : miles ? kMiles : tipoNumerico(tipo) ? QString()
                                                                                                          : QStringLiteral("@")));
            return;
        }
        if (tipoNumerico(tipo) || variantNumerico(v)) {
            bool ok = false;
            double d = variantNumerico(v) ? v.toDouble(&ok) : 0;
            if (!ok) {
                const QString t = v.toString().trimmed();
                bool esNumero = false;
                try {
                    LibFunciones::TextoAMoneda(t, &esNumero);
                } catch (const KtError&) {
                    esNumero = false;
                }
                if (esNumero) {
                    d = LibFunciones::TextoANumero(t);
                    ok = true;
                }
            }
            if (ok) {
                libro.numero(fila, col, d, estilo(miles ? kMiles : QString()));
                if (col < sumas.size())
                    sumas[col] += d;
                medir(col, int(QString::number(d, 'f', miles ? 2 : -1).size() + (miles ? 3 : 0)));
                return;
            }
        }
        QDateTime dt;
        bool conFecha = false, conHora = false;
        if (leerFecha(v, dt, conFecha, conHora)) {
            QString formato;
            if (nombre == QLatin1String("FhUltimoCosto") && conFecha) {
                dt = QDateTime(dt.date(), QTime(0, 0));
                formato = kFormatoFecha;
            } else if (conFecha && conHora) {
                formato = kFormatoFechaHora;
            } else if (conFecha) {
                formato = kFormatoFecha;
            } else {
                formato = kFormatoHora;
            }
            libro.fechaHora(fila, col, dt, estilo(formato));
            medir(col, int(formato.size()));
            ajustar = true;
            return;
        }
        const QString t = v.toString();
        bool esNumero = false;
        try {
            LibFunciones::TextoAMoneda(t, &esNumero);
        } catch (const KtError&) {
            esNumero = true;  // too large for an amount: still a number-looking text
        }
        if (esNumero) {
            // A code such as 0012 stays the text it is.
            libro.texto(fila, col, t, estilo(QStringLiteral("@")));
            medir(col, int(t.size()));
            return;
        }
        const QString limpio = t.trimmed();
        libro.texto(fila, col, limpio, estilo(QString()));
        medir(col, int(limpio.size()));
    }

    // A flex-grid cell's text (ExportaExcelHFlexGrid's rules, numbers as numbers). In a
    // date column every cell carries the column's "d/m/yyyy;@" (a text shows as it is),
    // and any date text is a date; a date in the two-digit form turns it "dd/mm/yyyy".
    void textoGrilla(int fila, int col, const QString& t, bool columnaFecha, bool columnaTexto = false)
    {
        const QString limpio = t.trimmed();
        const EstiloCelda deColumna = columnaFecha ? EstiloCelda{kColumnaFecha} : EstiloCelda{};
        if (columnaTexto && !columnaFecha) {
            // A code such as 0001 stays the text it is.
            libro.texto(fila, col, limpio, EstiloCelda{QStringLiteral("@")});
            medir(col, int(limpio.size()));
            return;
        }
        bool esNumero = false;
        try {
            LibFunciones::TextoAMoneda(limpio, &esNumero);
        } catch (const KtError&) {
            esNumero = false;
        }
        if (esNumero) {
            const double d = LibFunciones::TextoANumero(limpio);
            numero(fila, col, d, deColumna);
            medir(col, int(limpio.size()));
            return;
        }
        QDateTime dt;
        bool conFecha = false, conHora = false;
        const int barra = int(limpio.indexOf(QLatin1Char('/')));
        if ((barra >= 2 || columnaFecha) && leerFecha(limpio, dt, conFecha, conHora) && conFecha) {
            const QString formato = conHora ? kFormatoFechaHora : barra >= 2 || !columnaFecha ? kFormatoFecha : kColumnaFecha;
            fecha(fila, col, dt, EstiloCelda{formato});
            medir(col, conHora ? 19 : 10);
            ajustar = true;
            return;
        }
        texto(fila, col, limpio, deColumna);
        medir(col, int(limpio.size()));
    }

    // The sheet as a document for its print preview: the cells as shown, titles in red,
    // the header blue with white bold letters and borders, numbers to the right.
    QString html(const QString& titulo) const
    {
        int columnas = 0;
        for (const auto& fila : vista)
            if (!fila.isEmpty())
                columnas = std::max(columnas, fila.lastKey() + 1);
        auto color = [](int c) { return QStringLiteral("#%1").arg(c, 6, 16, QLatin1Char('0')).toUpper(); };
        QString h = QStringLiteral("<html><head><title>") + titulo.toHtmlEscaped()
                    + QStringLiteral("</title></head><body style=\"font-family:Calibri,Arial; font-size:11pt\">"
                                     "<table cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse:collapse\">");
        const int ultima = vista.isEmpty() ? -1 : vista.lastKey();
        for (int f = 0; f <= ultima; ++f) {
            h += QStringLiteral("<tr>");
            const auto fila = vista.value(f);
            for (int c = 0; c < columnas; ++c) {
                const auto it = fila.constFind(c);
                if (it == fila.constEnd()) {
                    h += QStringLiteral("<td></td>");
                    continue;
                }
                const CeldaVista& v = it.value();
                // A text runs on over the empty cells beside it, as in the sheet.
                int tramo = 1;
                if (!v.numero)
                    while (c + tramo < columnas && !fila.contains(c + tramo))
                        ++tramo;
                QString estilo;
                if (v.estilo.relleno >= 0)
                    estilo += QStringLiteral("background-color:") + color(v.estilo.relleno) + QLatin1Char(';');
                if (v.estilo.colorFuente >= 0)
                    estilo += QStringLiteral("color:") + color(v.estilo.colorFuente) + QLatin1Char(';');
                if (v.estilo.tamano > 0)
                    estilo += QStringLiteral("font-size:%1pt;").arg(v.estilo.tamano);
                if (v.estilo.negrita)
                    estilo += QStringLiteral("font-weight:bold;");
                if (v.estilo.borde)
                    estilo += QStringLiteral("border:1px solid #000000;");
                h += QStringLiteral("<td") + (v.numero ? QStringLiteral(" align=\"right\"") : QString())
                     + (tramo > 1 ? QStringLiteral(" colspan=\"%1\"").arg(tramo) : QString())
                     + (estilo.isEmpty() ? QString() : QStringLiteral(" style=\"") + estilo + QLatin1Char('"'))
                     + QLatin1Char('>') + v.texto.toHtmlEscaped() + QStringLiteral("</td>");
                c += tramo - 1;
            }
            h += QStringLiteral("</tr>");
        }
        return h + QStringLiteral("</table></body></html>");
    }

    void ajustarAlFinal()
    {
        if (!ajustar)
            return;
        for (int c = 0; c < largo.size(); ++c)
            libro.ancho(c, std::min(double(largo[c]) + 2.0, 255.0));
    }

private:
    struct Tramo {
        QString hoja;
        int desde, hasta;  // 1-based rows of its records
    };
    QList<Tramo> anteriores;  // the full sheets before the one written
    int primeraFila = 2;      // 1-based row of the first record of the sheet written
    QStringList cabecera;

    void filaCabecera(int fila)
    {
        const EstiloCelda cab{QString(), kAzul, kBlanco, 0, true, true};
        for (int i = 0; i < cabecera.size(); ++i)
            texto(fila, i, cabecera[i], cab);
    }
};

void avisarFalla(const QString& rutina, const QString& archivo, const QString& motivo)
{
    const QString texto = QStringLiteral("No se pudo escribir el libro %1: %2").arg(QDir::toNativeSeparators(archivo), motivo);
    ErroresAgregarLinea(ErroresRutaLogGeneral(),
                        QDateTime::currentDateTime().toString(QStringLiteral("MM-dd-yyyy hh:mm:ss"))
                            + QStringLiteral(" Rutina: ") + rutina + QStringLiteral(" Mensaje ") + texto);
    platform::ui().messageBox(texto, 48, QStringLiteral("Aviso al Usuario"));
}

// The time-stamped name an unnamed workbook gets in `carpeta`, one not taken yet.
QString NombreLibroNuevo(const QString& carpeta)
{
    const QString dir = LibFunciones::AgregarBarra(QDir::cleanPath(carpeta));
    const QString base = QStringLiteral("Exportacion_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // Only named here: the finished workbook is moved in under it.
    return platform::firstFreeName(dir + base, QStringLiteral(".xlsx"), [](const QString& nombre) {
        return platform::whatHoldsName(nombre).isEmpty() ? 0 : EEXIST;
    });
}

// Where the workbook goes: the named file (".xlsx" added when it has no suffix) or the file
// the user chose, whatever stands there replaced as they chose; else a new name in the
// user's documents folder (it outlives the session, which the temporary folder does not),
// never one taken.
struct LugarLibro {
    QString ruta;  // the path; without its ".xlsx" for a new name
    bool elegido = false;
    QString nombre() const { return elegido ? ruta : ruta + QStringLiteral(".xlsx"); }
};

LugarLibro destino(bool Preview, const QString& ElNombre, const QString& elegido = QString())
{
    const auto conSufijo = [](QString r) {
        if (QFileInfo(r).suffix().isEmpty())
            r += QStringLiteral(".xlsx");
        return r;
    };
    if (!Preview && !ElNombre.isEmpty())
        return {conSufijo(ElNombre), true};
    if (!elegido.isEmpty())
        return {conSufijo(elegido), true};
    return {LibFunciones::AgregarBarra(QDir::cleanPath(LibSistema::CarpetaDocumentos())) + QStringLiteral("Exportacion_")
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")),
            false};
}

// The workbook is written in the private temporary folder, under a name made there
// exclusively; "" when it cannot be.
QString parcialNuevo()
{
    try {
        QFile f;
        const QString r = platform::createUnique(
            f, LibSistema::CarpetaTemporal() + QStringLiteral("exportacion_%1").arg(QCoreApplication::applicationPid()),
            QStringLiteral(".xlsx"));
        f.close();
        return r;
    } catch (const KtError&) {
        return QString();
    }
}

// The finished workbook opened; when no program opens it, the user is told where it was
// written rather than left with nothing.
void abrirLibro(const QString& ruta)
{
    if (LibSistema::AbrirConShell(ruta))
        return;
    platform::ui().messageBox(QStringLiteral("No hay un programa para abrir el libro de Excel. Se grab\u00f3 en:\n") + ruta,
                              platform::vbInformation, QStringLiteral("Aviso al Usuario"));
}

// Closes the workbook and puts it in its place; answers where, or "" after telling the
// user why not. A workbook the library could not write whole is never put anywhere.
QString terminar(LibroXlsx& libro, const QString& parcial, const LugarLibro& d, const QString& rutina)
{
    QString why;
    QString puesto;
    if (parcial.isEmpty())
        why = QStringLiteral("no se pudo crear el archivo de trabajo en la carpeta temporal");
    else if (libro.cerrar(&why)) {
        if (d.elegido) {
            if (platform::placeCopy(parcial, d.ruta, platform::Replace::Chosen, &why))
                puesto = d.ruta;
        } else {
            int error = 0;
            puesto = platform::firstFreeName(d.ruta, QStringLiteral(".xlsx"),
                                             [&](const QString& nombre) {
                                                 if (platform::placeCopy(parcial, nombre, platform::Replace::Never, &why))
                                                     return 0;
                                                 return platform::whatHoldsName(nombre).isEmpty() ? EIO : EEXIST;
                                             },
                                             &error);
        }
    }
    if (!parcial.isEmpty())
        QFile::remove(parcial);
    if (puesto.isEmpty())
        avisarFalla(rutina, d.nombre(), why);
    return puesto;
}

// Progress of a query export: the notice (with cancel) or a bar; repainted at most ten
// times a second, the cancel read before every cell.
class Avance {
public:
    Avance(const ParametrosExportacion& p) : p_(p)
    {
        if (!p_.barra) {
            QCoreApplication::processEvents();
            gDisplay.CartelInicio(QStringLiteral("Exportando a Excel"), true);
            abierto_ = true;
            QCoreApplication::processEvents();
        }
    }
    ~Avance()
    {
        if (abierto_)
            gDisplay.CartelCerrar();
    }
    // True when the user cancelled.
    bool paso(qint64 fila, qint64 posicion, qint64 total, const QString& titulo)
    {
        const bool toca = !reloj_.isValid() || reloj_.hasExpired(100);
        if (toca)
            reloj_.start();
        if (p_.barra) {
            if (toca) {
                p_.barra(total > 0 ? double(posicion) * 100.0 / double(total) : 0.0,
                         titulo + QStringLiteral(" Leidos: ") + QString::number(posicion) + QStringLiteral(" DE ")
                             + QString::number(total) + QStringLiteral(" Avance: "));
                QCoreApplication::processEvents();
            }
            return p_.cancelado && p_.cancelado();
        }
        if (p_.cancelado && p_.cancelado())
            return true;
        bool c = false;
        if (toca) {
            gDisplay.CartelMostrar(c, QStringLiteral("Exportando a Excel"), QStringLiteral("Espere Por Favor"),
                                   QString::number(fila) + QStringLiteral(" de ") + (total >= 0 ? QString::number(total) : QStringLiteral("?")));
        } else if (!gDisplay.Ventana()) {
            // Without the window the seam answers the cancel; the window's button can only
            // be pressed while events run, which the timed update lets happen.
            gDisplay.CartelMostrar(c);
        }
        cancelado_ = cancelado_ || c;
        return cancelado_;
    }

private:
    const ParametrosExportacion& p_;
    QElapsedTimer reloj_;
    bool abierto_ = false;
    bool cancelado_ = false;
};

}  // namespace

bool ExportacionEnCurso()
{
    return enCurso;
}

QString LetraColumnaExcel(qint16 Indice)
{
    if (Indice < 0)
        throw KtError(9, QStringLiteral("Subscript out of range"));
    if (Indice > 51)
        return QString();
    return NombreColumnaExcel(Indice);
}

QString NombreColumnaExcel(int Indice)
{
    QString r;
    for (int n = Indice + 1; n > 0; n = (n - 1) / 26)
        r.prepend(QChar(u'A' + (n - 1) % 26));
    return r;
}

QString ExportarFilas(QString& sql, const QVariantList& valores, bool Preview, const QString& ElTitulo,
                      const QString& ElTitulo1, const QString& ElNombre, const QString& CamposTotaliza,
                      const ParametrosExportacion& p)
{
    GuardaEnCurso guarda;
    if (!guarda.tomado)
        return QString();
    TituloExportacion = ElTitulo;
    SubtituloExportacion = ElTitulo1;

    DB_Dll& db = gDB();
    // The count for the progress ("7 de 120"); unknown (-1) when the statement cannot be
    // counted (a procedure).
    qint64 total = -1;
    {
        QString conteo = sql.trimmed();
        const int orden = int(conteo.lastIndexOf(QStringLiteral(" ORDER BY "), -1, Qt::CaseInsensitive));
        if (orden > 0 && conteo.indexOf(QLatin1Char(')'), orden) < 0)
            conteo = conteo.left(orden);
        if (!conteo.startsWith(QStringLiteral("exec"), Qt::CaseInsensitive)) {
            conteo = QStringLiteral("SELECT COUNT(*) AS KT_TOTAL FROM (") + conteo
                     + (db.gCnn->esOracle() ? QStringLiteral(") Conteo") : QStringLiteral(") AS Conteo"));
            try {
                const Conexion::Filas f = db.gCnn->consultar(db.SS_TSinonimos(conteo), valores);
                if (!f.filas.isEmpty())
                    total = f.filas.first().value(0).toLongLong();
            } catch (const KtError&) {
                db.gCnn->Errors.Clear();
            }
        }
    }

    FilaEncabezado = 1;
    QStringList nombres;
    QList<double> anchos;
    QList<int> campos;  // statement field of each sheet column
    QList<int> tipos;
    const LugarLibro lugar = destino(Preview, ElNombre, p.destino);
    QString parcial;
    std::unique_ptr<LibroXlsx> libro;
    std::unique_ptr<Hoja> hoja;
    std::unique_ptr<Avance> avance;
    int filaEnc = 1;
    bool cancelado = false;
    bool fallaEscritura = false;
    int fila = 1;  // 1-based row of the last record written
    qint64 posicion = 0;

    Conexion::LectorFilas lector;
    lector.campos = [&](const QStringList& n, const QList<int>& t, const QList<int>& tam) {
        for (int i = 0; i < n.size(); ++i) {
            const bool esId = p.idSinMayusculas ? n[i].compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
                                                : n[i] == QLatin1String("ID");
            if (esId)
                continue;
            nombres << n[i];
            anchos << double(std::max(tam.value(i), 500));
            campos << i;
        }
        tipos = t;
    };
    lector.fila = [&](const QVariantList& valoresFila) {
        if (!libro) {
            // The first record: the workbook, its titles and header.
            parcial = parcialNuevo();
            libro = std::make_unique<LibroXlsx>(parcial);
            libro->agregarHoja(QStringLiteral("Hoja1"));
            libro->agregarHoja(QStringLiteral("Hoja2"));
            hoja = std::make_unique<Hoja>(*libro);
            const QDateTime ahora = p.fechaDelServidor ? FechaServidor() : QDateTime::currentDateTime();
            filaEnc = hoja->encabezado(nombres, anchos, ahora.toString(QStringLiteral("dd/MM")), p.tamanoTitulo);
            fila = filaEnc;
            if (p.alEmpezar)
                p.alEmpezar();
            avance = std::make_unique<Avance>(p);
        }
        ++posicion;
        fila = hoja->lugar(fila);
        for (int c = 0; c < campos.size(); ++c) {
            if (avance->paso(fila, posicion, total, ElTitulo)) {
                cancelado = true;
                return false;
            }
            const int i = campos[c];
            hoja->valor(fila, c, valoresFila.value(i), tipos.value(i), nombres[c]);
        }
        ++fila;
        // A row the library refused ends the export: nothing is finished that is not whole.
        fallaEscritura = !libro->falla().isEmpty();
        return !fallaEscritura;
    };
    db.gCnn->Errors.Clear();
    try {
        db.RecorrerFilas(sql, valores, lector);
    } catch (const KtError&) {
    }
    // A failing query was reported by the data access (and stops here, as an empty
    // result does: no workbook).
    if (db.gCnn->Errors.Count() > 0 && !cancelado && !fallaEscritura) {
        libro.reset();
        if (!parcial.isEmpty())
            QFile::remove(parcial);
        return QString();
    }
    if (!libro)
        return QString();
    if (fallaEscritura) {
        avance.reset();
        const QString why = libro->falla();
        libro.reset();
        QFile::remove(parcial);
        avisarFalla(p.rutina, lugar.nombre(), why);
        return QString();
    }
    if (cancelado && p.barra)
        p.barra(total > 0 ? double(posicion) * 100.0 / double(total) : 0.0, ElTitulo + QStringLiteral(" *** CANCELADO *** "));
    avance.reset();
    if (p.fueCancelado)
        *p.fueCancelado = cancelado;

    if (!cancelado && !CamposTotaliza.isEmpty()) {
        const QStringList partes = CamposTotaliza.split(QLatin1Char(','));
        QList<bool> hecho(nombres.size(), false);
        for (const QString& parte : partes)
            for (int c = 0; c < nombres.size(); ++c) {
                const bool igual = p.idSinMayusculas ? nombres[c].compare(parte, Qt::CaseInsensitive) == 0
                                                     : nombres[c] == parte;
                if (!igual || hecho[c])
                    continue;
                hecho[c] = true;
                const QString l = NombreColumnaExcel(c);
                // In the column's number format, as the sheet formats a sum of its cells.
                const int tipo = tipos.value(campos[c]);
                const EstiloCelda negrita{tipo == 131 || tipo == 6 ? kMiles : QString(), -1, -1, 0, true, false};
                const QString rangos = hoja->rangos(l, fila);
                fila = hoja->lugar(fila);
                libro->formula(fila, c, QStringLiteral("=SUM(%1)").arg(rangos), hoja->sumas.value(c), negrita);
            }
    }
    hoja->ajustarAlFinal();

    const QString final_ = terminar(*libro, parcial, lugar, p.rutina);
    if (final_.isEmpty())
        return QString();
    if (Preview || ElNombre.isEmpty())
        abrirLibro(final_);
    return final_;
}

QString ExportarExcelPorRS(QString& sql, bool Preview, const QString& ElTitulo, const QString& ElTitulo1,
                           const QString& ElNombre, QLabel* PicMsg, qint16 cantHojas, const QString& CamposTotaliza,
                           const QVariantList& valores)
{
    ParametrosExportacion p;
    if (PicMsg) {
        QPointer<QLabel> cuadro(PicMsg);
        p.barra = [cuadro](double pct, const QString& texto) {
            if (cuadro)
                PintaBarraProgreso(cuadro, pct, 255, texto);
        };
    }
    return ExportarFilas(sql, valores, Preview, ElTitulo, ElTitulo1, ElNombre, CamposTotaliza, p);
}

QString ExportarConsultaExcel(QString& sql, bool Preview, const QString& ElTitulo, const QString& ElTitulo1,
                              const QString& ElNombre, QLabel* PicMsg, qint16 cantHojas,
                              const QString& CamposTotaliza, const QVariantList& valores)
{
    return ExportarExcelPorRS(sql, Preview, ElTitulo, ElTitulo1, ElNombre, PicMsg, cantHojas, CamposTotaliza, valores);
}

QString ElegirLibroExportacion()
{
    return platform::ui().saveFileName(QStringLiteral("Exportar a Excel"), QStringLiteral("Libros de Excel (*.xlsx)"),
                                       NombreLibroNuevo(LibSistema::CarpetaDocumentos()));
}

QString ExportaExcelHFlexGrid(const MsFlexGrid& Grilla, bool Preview, const QString& Titulo,
                              const QString& Subtitulo, qint16 ColFecha1, qint16 ColFecha2, qint16 ColFecha3,
                              const QList<int>& ColumnasTexto, const QString& Destino)
{
    GuardaEnCurso guarda;
    if (!guarda.tomado)
        return QString();
    TituloExportacion = Titulo;
    SubtituloExportacion = Subtitulo;
    FilaEncabezado = 1;
    QList<int> visibles;
    QStringList nombres;
    QList<double> anchos;
    for (int c = 0; c < Grilla.Cols(); ++c) {
        const int w = Grilla.ColWidth(c);
        if (w > 50 || w == -1) {
            visibles << c;
            nombres << Grilla.TextMatrix(0, c);
            anchos << double(w);
        }
    }
    const LugarLibro lugar = destino(true, QString(), Destino);
    const QString parcial = parcialNuevo();
    LibroXlsx libro(parcial);
    libro.agregarHoja(QStringLiteral("Hoja1"));
    libro.agregarHoja(QStringLiteral("Hoja2"));
    Hoja hoja(libro);
    hoja.capturar = Preview;
    const int filaEnc = hoja.encabezado(nombres, anchos, FechaServidor().toString(QStringLiteral("dd/MM")), 16);
    auto esFecha = [&](int col1) { return col1 >= 0 && (col1 == ColFecha1 || col1 == ColFecha2 || col1 == ColFecha3); };
    for (const qint16 c : {ColFecha1, ColFecha2, ColFecha3})
        if (c >= 1)
            libro.formatoColumna(c - 1, EstiloCelda{kColumnaFecha});
    {
        GuardaCartel cartel(QStringLiteral("Exportando a Excel"), false);
        QElapsedTimer reloj;
        const int filas = Grilla.Rows() - 1;
        int fila = filaEnc;  // 0-based sheet row of the next grid row
        for (int f = 1; f <= filas && libro.falla().isEmpty(); ++f) {
            if (!reloj.isValid() || reloj.hasExpired(100)) {
                reloj.start();
                bool c = false;
                gDisplay.CartelMostrar(c, QStringLiteral("Exportando a Excel"), QStringLiteral("Espere Por Favor"),
                                       QString::number(f) + QStringLiteral(" de ") + QString::number(filas));
            }
            fila = hoja.lugar(fila);
            for (int k = 0; k < visibles.size(); ++k)
                hoja.textoGrilla(fila, k, Grilla.TextMatrix(f, visibles[k]), esFecha(k + 1),
                                 ColumnasTexto.contains(visibles[k]));
            ++fila;
        }
    }
    hoja.ajustarAlFinal();
    const QString final_ = terminar(libro, parcial, lugar, QStringLiteral("ExportaExcelHFlexGrid"));
    if (final_.isEmpty())
        return QString();
    if (Preview) {
        const QString html = hoja.html(Titulo);
        QWidget* padre = Grilla.vista() ? Grilla.vista()->window() : nullptr;
        VistaImpresion(QStringLiteral("VistaPreviaExcel"), {{QStringLiteral("Archivo"), final_}, {QStringLiteral("Html"), html}},
                       [&html](QTextDocument& doc) { doc.setHtml(html); }, padre);
    }
    abrirLibro(final_);
    return final_;
}

QString ExportarGrillaExcel(const MsFlexGrid& Grilla, bool Preview, const QString& Titulo, const QString& Subtitulo,
                            qint16 ColFecha1, qint16 ColFecha2, qint16 ColFecha3, const QList<int>& ColumnasTexto,
                            const QString& Destino)
{
    return ExportaExcelHFlexGrid(Grilla, Preview, Titulo, Subtitulo, ColFecha1, ColFecha2, ColFecha3, ColumnasTexto,
                                 Destino);
}

}  // namespace grid

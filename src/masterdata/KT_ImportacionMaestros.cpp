#include "masterdata/KT_ImportacionMaestros.h"

#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "masterdata/ast.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/os/SafeFile.h"
#include "platform/text/Windows1252.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "platform/workbook/XlsWorkbook.h"
#include "startup/Configuracion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>
#include <memory>

namespace {

const QString kRutina = QStringLiteral("ConvertirArchivoATexto");

// Error numbers of the conversion, as the database providers number them.
enum : qint32 {
    kErrArchivoNoEncontrado = 53,
    kErrAccesoRuta = 75,
    kErrHojaNoEncontrada = 3011,
    kErrSinFilas = 3021,
    kErrFormato = 3274,
};

KtError errorConversion(qint32 numero, const QString& texto)
{
    return KtError(numero, texto, QStringLiteral("KT_ImportacionMaestros"), kRutina);
}

QString nombreHoja(const QString& hoja)
{
    QString h = hoja.trimmed();
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    if (h.size() >= 2 && h.startsWith(u'\'') && h.endsWith(u'\''))
        h = h.mid(1, h.size() - 2);
    if (h.endsWith(u'$'))
        h.chop(1);
    return h;
}

// The work file, created exclusively in the private temporary folder; removed again unless
// the conversion completes.
class ArchivoTrabajo {
public:
    explicit ArchivoTrabajo(const QDateTime& momento, int contador)
    {
        const QString carpeta = LibFunciones::BarraFinal(LibSistema::CarpetaTemporal());
        for (int intento = 0; intento < 1000; ++intento) {
            ruta_ = carpeta + NombreArchivoTrabajo(momento, (contador + intento) % 1000000);
            archivo_.setFileName(ruta_);
            if (platform::createExclusive(archivo_))
                return;
            if (!QFileInfo::exists(ruta_) && !QFileInfo(ruta_).isSymLink())
                break;  // not a name clash: the folder refuses the file
        }
        throw errorConversion(kErrAccesoRuta,
                              QStringLiteral("Error de acceso a la ruta o el archivo: no se pudo crear el archivo de "
                                             "trabajo ")
                                  + ruta_);
    }
    ~ArchivoTrabajo()
    {
        archivo_.close();
        if (!completo_)
            QFile::remove(ruta_);
    }
    void escribir(const QString& linea)
    {
        QByteArray b = linea.toUtf8();  // UTF-8: every name of the workbook survives
        b.append("\r\n", 2);
        if (archivo_.write(b) != b.size())
            fallaEscritura();
    }
    void terminar()
    {
        if (!archivo_.flush())
            fallaEscritura();
        archivo_.close();
        completo_ = true;
    }
    QString ruta() const { return ruta_; }

private:
    [[noreturn]] void fallaEscritura()
    {
        throw errorConversion(kErrAccesoRuta, QStringLiteral("Error de acceso a la ruta o el archivo: no se pudo "
                                                             "escribir el archivo de trabajo ")
                                                  + ruta_);
    }
    QString ruta_;
    QFile archivo_;
    bool completo_ = false;
};

KtError errorNoEsLibro(const QString& ruta)
{
    return errorConversion(kErrFormato, QStringLiteral("El archivo ") + ruta
                                            + QStringLiteral(" no es un libro de Excel 97-2003. Los formatos que se "
                                                             "leen son .xls (Excel 97-2003), .csv y .txt: guárdelo en "
                                                             "uno de ellos y vuelva a intentarlo."));
}

void mantenerVentanaViva(qint64 n)
{
    if ((n & 1023) == 0)
        QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- workbook

// The sheet is read by the converter in a child process, straight into the work file: a
// damaged workbook that crashes or hangs the reader is refused like any unreadable one.
void convertirLibro(const QString& ruta, const QString& hoja, ArchivoTrabajo& (*crear)(void*), void* ctx)
{
    const QString nombre = nombreHoja(hoja);
    if (!QFileInfo(ruta).isFile())
        throw errorConversion(kErrArchivoNoEncontrado, QStringLiteral("No se encontró el archivo ") + ruta);
    if (!platform::XlsWorkbook::hasXlsSignature(ruta))
        throw errorNoEsLibro(ruta);
    ArchivoTrabajo& salida = crear(ctx);
    const platform::XlsSheetCopy c = platform::copyXlsSheet(ruta, nombre, salida.ruta(), 1, 0, platform::kXlsReadTimeoutMs,
                                                            [] { mantenerVentanaViva(0); });
    switch (c.result) {
    case platform::XlsSheetCopy::Result::Ok: break;
    case platform::XlsSheetCopy::Result::NotFound:
        throw errorConversion(kErrArchivoNoEncontrado, QStringLiteral("No se encontró el archivo ") + ruta);
    case platform::XlsSheetCopy::Result::NotXls: throw errorNoEsLibro(ruta);
    case platform::XlsSheetCopy::Result::NoSheet:
        throw errorConversion(kErrHojaNoEncontrada, QStringLiteral("No se encontró la hoja \"") + nombre
                                                        + QStringLiteral("\" en el libro ") + ruta);
    case platform::XlsSheetCopy::Result::WriteFailed:
        throw errorConversion(kErrAccesoRuta, QStringLiteral("Error de acceso a la ruta o el archivo: no se pudo "
                                                             "escribir el archivo de trabajo ")
                                                  + salida.ruta());
    case platform::XlsSheetCopy::Result::Unreadable:
        throw errorConversion(kErrFormato, QStringLiteral("No se pudo leer el libro ") + ruta + QStringLiteral(" (")
                                               + c.why + QStringLiteral(")."));
    }
    if (c.rows < 2 || c.columns == 0)
        throw errorConversion(kErrSinFilas, QStringLiteral("La hoja \"") + nombre + QStringLiteral("\" del libro ")
                                                + ruta + QStringLiteral(" no tiene filas de datos."));
}

// ---------------------------------------------------------------- CSV

enum class FinLinea { CrLf, Cr, Lf };

struct ExamenCsv {
    bool bom = false;
    bool utf8 = true;
    bool vacio = true;
    FinLinea fin = FinLinea::Lf;
};

// First pass over the file: its text encoding and the line end that splits it (CR LF when
// it holds one, else CR when it holds one, else LF).
ExamenCsv examinarCsv(QFile& f)
{
    ExamenCsv ex;
    QStringDecoder dec(QStringDecoder::Utf8);
    bool hayCrLf = false, hayCr = false, crPendiente = false, primero = true;
    while (!f.atEnd()) {
        QByteArray b = f.read(1 << 16);
        if (b.isEmpty())
            break;
        if (primero) {
            primero = false;
            if (b.startsWith("\xEF\xBB\xBF")) {
                ex.bom = true;
                b.remove(0, 3);
            }
        }
        if (!b.isEmpty())
            ex.vacio = false;
        if (ex.utf8) {
            const QString parte = dec.decode(b);  // decoding is lazy until taken as text
            if (dec.hasError())
                ex.utf8 = false;
        }
        for (char c : std::as_const(b)) {
            if (crPendiente && c == '\n')
                hayCrLf = true;
            crPendiente = c == '\r';
            if (crPendiente)
                hayCr = true;
        }
    }
    // A sequence cut at the end of the file is no valid UTF-8 either.
    if (ex.utf8) {
        const QString resto = dec.decode(QByteArray());
        if (dec.hasError() || !resto.isEmpty())
            ex.utf8 = false;
    }
    ex.fin = hayCrLf ? FinLinea::CrLf : hayCr ? FinLinea::Cr : FinLinea::Lf;
    if (ex.bom)
        ex.utf8 = true;  // a byte-order mark declares the encoding
    return ex;
}

// The field separator, from the first line: ";" when it holds one, else ",", else TAB,
// else ";". Separators inside double quotes do not count while one stands outside them.
QChar separadorCsv(const QString& primera)
{
    bool fuera[3] = {false, false, false}, dentro[3] = {false, false, false};
    bool comillas = false;
    for (QChar c : primera) {
        if (c == u'"') {
            comillas = !comillas;
            continue;
        }
        const int k = c == u';' ? 0 : c == u',' ? 1 : c == u'\t' ? 2 : -1;
        if (k >= 0)
            (comillas ? dentro : fuera)[k] = true;
    }
    static const QChar kSep[3] = {u';', u',', u'\t'};
    for (int k = 0; k < 3; ++k)
        if (fuera[k])
            return kSep[k];
    for (int k = 0; k < 3; ++k)
        if (dentro[k])
            return kSep[k];
    return u';';
}

// One CSV line as a work-file line: the separator becomes TAB outside double quotes; a
// quote opens or closes a quoted stretch ("" inside it is one quote); quotes are dropped;
// a quote left open closes at the end of the line; CR, LF and TAB inside become blanks.
QString lineaCsv(const QString& linea, QChar sep)
{
    QString out;
    out.reserve(linea.size());
    bool comillas = false;
    const qsizetype n = linea.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = linea[i];
        if (c == u'"') {
            if (comillas && i + 1 < n && linea[i + 1] == u'"') {
                out += u'"';
                ++i;
            } else {
                comillas = !comillas;
            }
        } else if (c == sep && !comillas) {
            out += u'\t';
        } else if (c == u'\r' || c == u'\n' || c == u'\t') {
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

void convertirCsv(const QString& ruta, ArchivoTrabajo& (*crear)(void*), void* ctx)
{
    QFile f(ruta);
    if (!QFileInfo(ruta).isFile() || !f.open(QIODevice::ReadOnly))
        throw errorConversion(kErrArchivoNoEncontrado, QStringLiteral("No se encontró el archivo ") + ruta);
    const ExamenCsv ex = examinarCsv(f);
    ArchivoTrabajo& salida = crear(ctx);
    if (ex.vacio)
        return;  // an empty file gives an empty work file
    f.seek(ex.bom ? 3 : 0);

    QStringDecoder utf8(QStringDecoder::Utf8);
    QString linea;
    QChar sep;
    bool haySep = false;
    bool crPendiente = false;
    qint64 lineas = 0;
    // A quoted field may hold line breaks, as in any CSV: a quote at the start of a field
    // opens it, and a line end inside it stays in the record (written as a blank).
    bool inicioCampo = true, entreComillas = false, comillaPendiente = false;
    QList<qsizetype> saltos;  // where line ends were kept inside a quoted field
    auto escribirLinea = [&](const QString& l) {
        if (!haySep) {
            sep = separadorCsv(l);
            haySep = true;
        }
        salida.escribir(lineaCsv(l, sep));
        mantenerVentanaViva(++lineas);
    };
    auto emitir = [&]() {
        escribirLinea(linea);
        linea.clear();
        saltos.clear();
        inicioCampo = true;
        entreComillas = comillaPendiente = false;
    };
    auto agregar = [&](QChar c) {
        linea += c;
        if (entreComillas) {
            if (comillaPendiente) {
                comillaPendiente = false;
                if (c == u'"')
                    return;  // "" inside quotes is one quote
                entreComillas = false;
            } else {
                if (c == u'"')
                    comillaPendiente = true;
                return;
            }
        }
        if (c == u'"' && inicioCampo) {
            entreComillas = true;
            inicioCampo = false;
            return;
        }
        inicioCampo = haySep ? c == sep : (c == u';' || c == u',' || c == u'\t');
    };
    auto finDeLinea = [&]() {
        if (entreComillas && !comillaPendiente) {
            saltos << linea.size();
            linea += u'\n';
            return;
        }
        emitir();
    };
    while (!f.atEnd()) {
        const QByteArray b = f.read(1 << 16);
        if (b.isEmpty())
            break;
        const QString texto = ex.utf8 ? QString(utf8.decode(b)) : platform::fromWindows1252(b);
        for (QChar c : texto) {
            switch (ex.fin) {
            case FinLinea::CrLf:
                if (crPendiente) {
                    crPendiente = false;
                    if (c == u'\n') {
                        finDeLinea();
                        continue;
                    }
                    agregar(u'\r');
                }
                if (c == u'\r')
                    crPendiente = true;
                else
                    agregar(c);
                break;
            case FinLinea::Cr:
                if (c == u'\r')
                    finDeLinea();
                else
                    agregar(c);
                break;
            case FinLinea::Lf:
                if (c == u'\n')
                    finDeLinea();
                else
                    agregar(c);
                break;
            }
        }
    }
    if (crPendiente)
        agregar(u'\r');
    if (!saltos.isEmpty() && entreComillas && !comillaPendiente) {
        // A quote never closed: no field spanned those lines; each is a line of its own.
        qsizetype desde = 0;
        for (const qsizetype s : std::as_const(saltos)) {
            escribirLinea(linea.mid(desde, s - desde));
            desde = s + 1;
        }
        linea = linea.mid(desde);
    }
    // The piece after the last line end is a line too, empty or not.
    emitir();
}

}  // namespace

QString NombreArchivoTrabajo(const QDateTime& momento, int contador)
{
    return QStringLiteral("importar_") + momento.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral("_")
           + QString::number(contador) + QStringLiteral(".txt");
}

void ConvertirArchivoATexto(QString& Ruta, const QString& Hoja)
{
    const QDateTime ahora = QDateTime::currentDateTime();
    const int contador = int(ahora.time().msecsSinceStartOfDay() % 1000000);
    struct Ctx {
        QDateTime momento;
        int contador;
        std::unique_ptr<ArchivoTrabajo> archivo;
    } ctx{ahora, contador, nullptr};
    auto crear = [](void* p) -> ArchivoTrabajo& {
        auto* c = static_cast<Ctx*>(p);
        c->archivo = std::make_unique<ArchivoTrabajo>(c->momento, c->contador);
        return *c->archivo;
    };
    const bool esCsv = Ruta.contains(QLatin1String(".csv"), Qt::CaseInsensitive);
    try {
        if (esCsv)
            convertirCsv(Ruta, crear, &ctx);
        else
            convertirLibro(Ruta, Hoja, crear, &ctx);
        ctx.archivo->terminar();
    } catch (const KtError& e) {
        platform::logLine(QStringLiteral("%1: %2").arg(kRutina, e.description));
        throw;
    }
    Ruta = ctx.archivo->ruta();
}

void GrabarLineaErrores(const QString& Linea, const QString& Archivo)
{
    QFile f(Archivo);
    QByteArray b = platform::toWindows1252(Linea);
    b.append("\r\n", 2);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(b) != b.size() || !f.flush())
        throw KtError(kErrAccesoRuta, QStringLiteral("Error de acceso a la ruta o el archivo: ") + Archivo,
                      QStringLiteral("KT_ImportacionMaestros"), QStringLiteral("GrabarLineaErrores"));
}

// ---------------------------------------------------------------- next account code

namespace {

// The title as the start of a LIKE pattern with "!" as the escape character, so that
// "%", "_" and "[" in it match themselves.
QString patronTitulo(const QString& titulo)
{
    QString p;
    for (QChar c : titulo) {
        if (c == u'%' || c == u'_' || c == u'[' || c == u']' || c == u'!')
            p += u'!';
        p += c;
    }
    return p;
}

// The first text after every text that begins with `titulo` (its last character moved one
// up), or "" when there is none.
QString sucesorTitulo(const QString& titulo)
{
    QString s = titulo;
    while (!s.isEmpty()) {
        const QChar ultimo = s.back();
        s.chop(1);
        if (ultimo.unicode() < 0xFFFF) {
            s += QChar(ultimo.unicode() + 1);
            return s;
        }
    }
    return {};
}

// MAX(CODIGO) of the view among the codes matching the pattern under the title; the
// range lets the code index serve it.
void abrirMaximo(Recordset& rs, const QString& vista, const QString& titulo, const QString& patron)
{
    QString sql = QStringLiteral("SELECT MAX(CODIGO) AS CODIGO FROM ") + vista
                  + QStringLiteral("  with(nolock) WHERE CODIGO LIKE ? ESCAPE '!'");
    QVariantList valores{patron};
    const QString sucesor = sucesorTitulo(titulo);
    if (!titulo.isEmpty() && !sucesor.isEmpty()) {
        sql += QStringLiteral(" AND CODIGO >= ? AND CODIGO < ?");
        valores << titulo << sucesor;
    }
    gDB().AbrirRecordset(sql, valores, rs);
}

qint64 numeroDeSufijo(const QString& sufijo)
{
    return qint64(std::floor(NumeroInicial(sufijo)));
}

}  // namespace

QString UltimoClienteProveedor(const QString& Titulo)
{
    QString resultado;
    QString vista;
    int T = 0, L = 0;
    QString ultimo;
    bool sinCodigos = false;
    qint64 numero = 0;
    QString formateado;
    Recordset rs;
    int paso = 1;
    while (paso <= 9) {
        try {
            switch (paso) {
            case 1:
                CargaDigitosCuenta();
                CargaPosicionesCuenta();
                break;
            case 2:
                vista = Cfg(QStringLiteral("TituloClientes")).trimmed().compare(Titulo, Qt::CaseInsensitive) == 0
                            ? QStringLiteral("VT_CLIENTES")
                            : QStringLiteral("VT_PROVEEDORES");
                break;
            case 3: T = int(Titulo.trimmed().size()); break;
            case 4: {
                const qint16* D = gDigitosCuenta;
                const qint16* P = gPosicionesCuenta;
                L = (D[1] == 0 || D[2] == 0) ? 0
                    : D[3] == 0              ? P[2]
                    : D[4] == 0              ? P[3]
                    : D[5] == 0              ? P[4]
                    : D[6] == 0              ? P[5]
                                             : P[6];
                break;
            }
            case 5: gDB().CierraRecordset(rs); abrirMaximo(rs, vista, Titulo, patronTitulo(Titulo) + u'%'); break;
            case 6:
                if (!rs.Bof()) {
                    const QString codigo = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("CODIGO"))).trimmed();
                    ultimo = codigo.size() > T ? codigo.mid(T) : QString();
                    sinCodigos = codigo.isEmpty();
                } else {
                    ultimo = QStringLiteral("1");
                }
                rs.Close();
                break;
            case 7: {
                numero = numeroDeSufijo(ultimo) + 1;
                // Past the width the greatest code in text order is no longer the newest
                // ("CLI1000" sorts before "CLI999"): codes longer than that one decide then.
                const int W = L - T;
                const int largo = std::max<int>(int(QString::number(numero).size()), W);
                if (!sinCodigos && largo > int(ultimo.size())) {
                    for (int k = int(ultimo.size()) + 1; k <= 40; ++k) {
                        abrirMaximo(rs, vista, Titulo, patronTitulo(Titulo) + QString(k, u'_'));
                        const QString c = LibFunciones::ValorNoNulo(rs.value(QStringLiteral("CODIGO"))).trimmed();
                        rs.Close();
                        if (!c.isEmpty())
                            numero = std::max(numero, numeroDeSufijo(c.mid(T)) + 1);
                        else if (k >= std::max<int>(int(QString::number(numero).size()), W))
                            break;
                    }
                }
                break;
            }
            case 8: {
                const int W = L - T;
                if (W < 0)
                    throw KtError(5, QStringLiteral("Llamada a procedimiento o argumento no válidos"),
                                  QStringLiteral("KT_ImportacionMaestros"), QStringLiteral("UltimoClienteProveedor"));
                formateado = QString::number(numero);
                if (formateado.size() < W)
                    formateado = QString(W - formateado.size(), u'0') + formateado;
                break;
            }
            case 9: resultado = Titulo + formateado; break;
            }
            ++paso;
        } catch (const KtError& e) {
            const int r = LibFunciones::DialogoError(e, QStringLiteral("UltimoClienteProveedor"));
            if (r == platform::vbRetry)
                continue;
            if (r == platform::vbIgnore) {
                ++paso;
                continue;
            }
            break;
        }
    }
    return resultado;
}

#include "masterdata/KT_ImportacionMaestros.h"

#include "data/DB_Dll.h"
#include "data/ModGeneral.h"
#include "masterdata/ast.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/os/SafeFile.h"
#include "platform/text/LineReader.h"
#include "platform/util/LibFunciones.h"
#include "platform/util/LibSistema.h"
#include "platform/workbook/XlsWorkbook.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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
        const QString base = LibFunciones::BarraFinal(LibSistema::CarpetaTemporal())
                             + NombreArchivoTrabajo(momento, contador).chopped(4);
        ruta_ = platform::createUnique(archivo_, base, QStringLiteral(".txt"));
        if (ruta_.isEmpty())
            throw errorConversion(kErrAccesoRuta,
                                  QStringLiteral("Error de acceso a la ruta o el archivo: no se pudo crear el archivo de "
                                                 "trabajo ")
                                      + base + QStringLiteral(".txt"));
    }
    ~ArchivoTrabajo()
    {
        archivo_.close();
        if (!completo_)
            QFile::remove(ruta_);
    }
    void escribir(const QString& linea)
    {
        escribirBytes(linea.toUtf8());  // UTF-8: every name of the workbook survives
    }
    // Bytes of a line, and its CR LF unless `fin` is false (the line goes on).
    void escribirBytes(QByteArray b, bool fin = true)
    {
        if (fin)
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
void convertirLibro(const QString& ruta, const QString& hoja, ArchivoTrabajo& (*crear)(void*), void* ctx,
                    const std::function<bool()>& detener)
{
    const QString nombre = nombreHoja(hoja);
    if (!QFileInfo(ruta).isFile())
        throw errorConversion(kErrArchivoNoEncontrado, QStringLiteral("No se encontró el archivo ") + ruta);
    if (!platform::XlsWorkbook::hasXlsSignature(ruta))
        throw errorNoEsLibro(ruta);
    ArchivoTrabajo& salida = crear(ctx);
    const platform::XlsSheetCopy c = platform::copyXlsSheet(ruta, nombre, salida.ruta(), 1, 0, platform::kXlsReadTimeoutMs,
                                                            [] { mantenerVentanaViva(0); }, detener);
    if (c.stopped)
        throw errorConversion(kErrConversionDetenida, QStringLiteral("Se detuvo la lectura del libro ") + ruta
                                                          + QStringLiteral(" a pedido del usuario."));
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

}  // namespace

void ComillasCsv::mirar(char16_t c, char16_t sep)
{
    if (entre) {
        if (pendiente) {
            pendiente = false;
            if (c == u'"')
                return;  // "" inside quotes is one quote
            entre = false;
        } else {
            if (c == u'"')
                pendiente = true;
            return;
        }
    }
    if (c == u'"' && inicio) {
        entre = true;
        inicio = false;
        return;
    }
    inicio = sep ? c == sep : (c == u';' || c == u',' || c == u'\t');
}

QChar SeparadorCsv(const QString& primera)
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

namespace {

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

// The CSV file's lines, as platform::LineReader reads every text file (its encoding decided
// line by line, its lines bounded), made into records. A quoted field may hold line breaks,
// as in any CSV: a quote at the start of a field opens it, and a line end inside it stays in
// the record (written as a blank).
//   What the reader refuses travels into the work file, whose reader refuses it in turn: a
// record with a line the file's encoding does not allow is written as a lone NUL, and a
// line over the limit as a line over the limit (blanks, written piece by piece), so the
// import refuses the file, or reports that line, as it does for a text file.
class RegistrosCsv {
public:
    explicit RegistrosCsv(ArchivoTrabajo& salida) : salida_(salida) {}

    void agregar(const platform::LineReader::Line& l)
    {
        if (l.tooLong) {
            soltarPendientes();
            escribirExcedida();
            return;
        }
        if (abierto_) {
            saltos_ << registro_.size();
            registro_ += u'\n';
        }
        registro_ += l.text;
        bytes_ += l.bytes;
        invalido_ = invalido_ || l.invalid;
        for (const QChar c : l.text)
            comillas_.mirar(c.unicode(), haySep_ ? sep_.unicode() : char16_t(0));
        abierto_ = comillas_.abierto();
        if (!abierto_)
            emitir();
        else if (bytes_ > platform::LineReader::kMaxLineBytes)
            soltarPendientes();  // a field that long is no field: a quote never closed
    }

    // At the end of the file: a quote still open closed no field.
    void terminar() { soltarPendientes(); }

private:

    void escribirLinea(const QString& l)
    {
        if (!haySep_) {
            sep_ = SeparadorCsv(l);
            haySep_ = true;
        }
        if (invalido_)
            salida_.escribirBytes(QByteArray(1, '\0'));
        else
            salida_.escribir(lineaCsv(l, sep_));
        mantenerVentanaViva(++lineas_);
    }

    void reiniciar()
    {
        registro_.clear();
        saltos_.clear();
        bytes_ = 0;
        invalido_ = abierto_ = false;
        comillas_ = ComillasCsv{};
    }

    void emitir()
    {
        escribirLinea(registro_);
        reiniciar();
    }

    // The lines held for a quote that never closed, each a line of its own.
    void soltarPendientes()
    {
        if (!abierto_)
            return;
        qsizetype desde = 0;
        for (const qsizetype s : std::as_const(saltos_)) {
            escribirLinea(registro_.mid(desde, s - desde));
            desde = s + 1;
        }
        escribirLinea(registro_.mid(desde));
        reiniciar();
    }

    void escribirExcedida()
    {
        const QByteArray blancos(64 * 1024, ' ');
        for (qsizetype falta = platform::LineReader::kMaxLineBytes + 1; falta > 0; falta -= blancos.size())
            salida_.escribirBytes(falta >= blancos.size() ? blancos : blancos.left(falta), false);
        salida_.escribirBytes(QByteArray());
        mantenerVentanaViva(++lineas_);
    }

    ArchivoTrabajo& salida_;
    QString registro_;
    QList<qsizetype> saltos_;  // where line ends were kept inside a quoted field
    qsizetype bytes_ = 0;
    bool invalido_ = false;
    bool abierto_ = false;  // the record goes on past its line end
    ComillasCsv comillas_;
    QChar sep_;
    bool haySep_ = false;
    qint64 lineas_ = 0;
};

void convertirCsv(const QString& ruta, ArchivoTrabajo& (*crear)(void*), void* ctx)
{
    platform::LineReader lector;
    // Outside quotes every line end ends a row, as spreadsheets read a CSV file: a lone LF in
    // a CR LF file too. Inside quotes the records join their lines again.
    if (!QFileInfo(ruta).isFile() || !lector.open(ruta))
        throw errorConversion(kErrArchivoNoEncontrado, QStringLiteral("No se encontró el archivo ") + ruta);
    RegistrosCsv registros(crear(ctx));
    platform::LineReader::Line l;
    while (lector.next(l))
        registros.agregar(l);
    registros.terminar();
}

}  // namespace

QString NombreArchivoTrabajo(const QDateTime& momento, int contador)
{
    return QStringLiteral("importar_") + momento.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral("_")
           + QString::number(contador) + QStringLiteral(".txt");
}

void ConvertirArchivoATexto(QString& Ruta, const QString& Hoja, const std::function<bool()>& Detener)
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
    const bool esCsv = FilasAntesDelTrabajo(Ruta) == 0;
    try {
        if (esCsv)
            convertirCsv(Ruta, crear, &ctx);
        else
            convertirLibro(Ruta, Hoja, crear, &ctx, Detener);
        ctx.archivo->terminar();
    } catch (const KtError& e) {
        platform::logLine(QStringLiteral("%1: %2").arg(kRutina, e.description));
        throw;
    }
    Ruta = ctx.archivo->ruta();
}

int FilasAntesDelTrabajo(const QString& Ruta)
{
    return Ruta.contains(QLatin1String(".csv"), Qt::CaseInsensitive) ? 0 : 1;
}

void GrabarLineaErrores(const QString& Linea, const QString& Archivo)
{
    QFile f(Archivo);
    // UTF-8 like the work file the line came from: no character of it is lost.
    QByteArray b = Linea.toUtf8();
    b.append("\r\n", 2);
    if (!platform::openNoFollow(f, QIODevice::WriteOnly | QIODevice::Append) || f.write(b) != b.size() || !f.flush())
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

QString UltimoClienteProveedor(const QString& TituloDado)
{
    // The title as configured and as typed may carry blanks around it: they are no part of
    // any code. Every account of the chart counts, of whatever side: a code one holds is
    // never drawn for another.
    const QString Titulo = TituloDado.trimmed();
    const QString vista = QStringLiteral("MA_CUENTAS");
    QString resultado;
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
            case 3: T = int(Titulo.size()); break;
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

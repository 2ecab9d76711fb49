// A workbook in, through the converter child (KT_FUZZ_LEER_LIBRO names it) to the work file
// the imports read. The first sheet and the sheet "Datos" are copied; a copy that succeeds
// must be the work file's format (UTF-8, every line ended by CR LF, none empty, no line break
// or NUL inside, as many cells on every line as the sheet has columns, no more lines than
// rows), and the imports' conversion of "Datos" must give the same lines past the title row
// or refuse with the project's error leaving no work file behind. A converter that dies or
// hangs ends the child only: its input is kept in KT_FUZZ_CAIDAS (when set), no finding here.
#include "FuzzBaseDemo.h"
#include "masterdata/KT_ImportacionMaestros.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStringDecoder>

namespace {

constexpr int kEsperaMs = 5000;

fuzzdemo::BaseDemo& Base()
{
    static fuzzdemo::BaseDemo b("fuzz_libro");
    return b;
}

[[noreturn]] void Falla(const QString& texto)
{
    fuzzdemo::Fallo("fuzz_libro", texto);
}

QByteArray Leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Guardar(const uint8_t* data, size_t size, const QString& porque)
{
    const QString carpeta = qEnvironmentVariable("KT_FUZZ_CAIDAS");
    if (carpeta.isEmpty())
        return;
    QDir().mkpath(carpeta);
    const QByteArray b(reinterpret_cast<const char*>(data), qsizetype(size));
    QFile f(carpeta + QStringLiteral("/caida-")
            + QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex()));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(b);
    std::fprintf(stderr, "fuzz_libro: el lector cayo (%s)\n", qPrintable(porque));
}

// The work file's rules for a sheet of `columnas` columns and `filas` rows.
void VerificarTrabajo(const QByteArray& b, quint16 columnas, quint32 filas, const QString& cual)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(b);
    if (utf8.hasError())
        Falla(cual + QStringLiteral(": el archivo de trabajo no es UTF-8"));
    if (b.contains('\0'))
        Falla(cual + QStringLiteral(": NUL en el archivo de trabajo"));
    if (b.isEmpty())
        return;
    if (!b.endsWith("\r\n"))
        Falla(cual + QStringLiteral(": la ultima linea no termina en CR LF"));
    const QList<QByteArray> lineas = b.left(b.size() - 2).split('\n');
    if (quint32(lineas.size()) > filas)
        Falla(cual + QStringLiteral(": %1 lineas de una hoja de %2 filas").arg(lineas.size()).arg(filas));
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        QByteArray l = lineas.at(i);
        if (i + 1 < lineas.size()) {
            if (!l.endsWith('\r'))
                Falla(cual + QStringLiteral(": linea %1 sin CR LF").arg(i + 1));
            l.chop(1);
        }
        if (l.isEmpty())
            Falla(cual + QStringLiteral(": linea %1 vacia").arg(i + 1));
        if (l.contains('\r'))
            Falla(cual + QStringLiteral(": CR dentro de la linea %1").arg(i + 1));
        if (l.count('\t') != qsizetype(columnas) - 1)
            Falla(cual + QStringLiteral(": linea %1 con %2 separadores en una hoja de %3 columnas")
                             .arg(i + 1)
                             .arg(l.count('\t'))
                             .arg(columnas));
    }
}

QStringList ArchivosTemporales()
{
    return QDir(LibSistema::CarpetaTemporal()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    (void)Base();
    if (platform::xlsReaderProgram().isEmpty())
        Falla(QStringLiteral("falta el lector de libros: KT_FUZZ_LEER_LIBRO=<ruta de KTLeerLibro>"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzdemo::BaseDemo& b = Base();
    const QString libro = b.Escribir(QStringLiteral("libro.xls"), data, size);
    const QString salida = b.carpeta(QStringLiteral("hoja.txt"));
    for (const QString& hoja : {QString(), QStringLiteral("Datos")}) {
        {
            QFile s(salida);
            if (!s.open(QIODevice::WriteOnly | QIODevice::Truncate))
                Falla(QStringLiteral("no se creo ") + salida);
        }
        const platform::XlsSheetCopy c = platform::copyXlsSheet(libro, hoja, salida, 0, 0, kEsperaMs);
        using R = platform::XlsSheetCopy::Result;
        if (c.result == R::Unreadable && !c.why.startsWith(QLatin1String("FreeXL"))) {
            Guardar(data, size, c.why);
            return 0;
        }
        if (c.result != R::Ok)
            continue;
        const QByteArray todo = Leer(salida);
        const QString cual = hoja.isEmpty() ? QStringLiteral("primera hoja") : hoja;
        VerificarTrabajo(todo, c.columns, c.rows, cual);
        if (hoja.isEmpty())
            continue;

        // The imports' conversion: the same rows past the title row, or a refusal.
        const QStringList antes = ArchivosTemporales();
        QString ruta = libro;
        try {
            ConvertirArchivoATexto(ruta, QStringLiteral("Datos$"));
        } catch (const KtError& e) {
            if (ruta != libro)
                Falla(QStringLiteral("la conversion rechazada cambio la ruta: ") + ruta);
            if (ArchivosTemporales() != antes)
                Falla(QStringLiteral("la conversion rechazada dejo archivos: ") + ArchivosTemporales().join(u' '));
            continue;
        }
        const QByteArray trabajo = Leer(ruta);
        QFile::remove(ruta);
        // The title row is the sheet's first row; an empty first row is not in the copy.
        if (c.rows > 1) {
            QFile s(salida);
            s.open(QIODevice::WriteOnly | QIODevice::Truncate);
            s.close();
            const platform::XlsSheetCopy d = platform::copyXlsSheet(libro, hoja, salida, 1, 0, kEsperaMs);
            if (d.result != R::Ok) {
                Guardar(data, size, d.why);
                return 0;
            }
            const QByteArray esperado = Leer(salida);
            if (trabajo != esperado)
                Falla(QStringLiteral("la conversion de Datos difiere de la copia desde la fila 2 (%1 / %2 bytes)")
                          .arg(trabajo.size())
                          .arg(esperado.size()));
        }
        VerificarTrabajo(trabajo, c.columns, c.rows, QStringLiteral("conversion"));
    }
    return 0;
}

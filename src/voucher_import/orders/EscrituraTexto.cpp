// The statuses of a CSV or TAB text orders file: the eighth field of a record set in a copy
// of the file, every other byte as it was (its encoding, quotes and line ends), and the copy
// read back through the readers the import uses before it may take the file's place.
#include "voucher_import/orders/ImportacionPedidos.h"

#include "masterdata/KT_ImportacionMaestros.h"
#include "platform/core/KtError.h"
#include "platform/text/LineReader.h"
#include "platform/text/Windows1252.h"

#include <QFile>
#include <QMap>

namespace pedidos {

namespace {

// A line no record read here may exceed (a line over the readers' limit is no row anyway).
constexpr qsizetype kMaxRegistro = 4 * platform::LineReader::kMaxLineBytes;

// The file's code units: one byte (UTF-8 or Windows-1252, where every separator, quote and
// line end is one ASCII byte), or two for UTF-16 in either byte order.
struct Codificacion {
    int ancho = 1;
    bool grande = false;  // UTF-16, high byte first
    bool utf8 = false;    // a UTF-8 byte-order mark: the whole file is UTF-8
};

// A file's lines as bytes, each with the bytes that end it (CR LF, LF or a lone CR, as the
// line reader ends a line; none for a last line without one), read in chunks.
class LineasCrudas {
public:
    explicit LineasCrudas(QFile& f) : f_(f) {}
    Codificacion cod;
    QByteArray marca;  // the byte-order mark, kept as it was
    QString error;

    void empezar()
    {
        llenar();
        const auto empieza = [&](const char* m, int n) { return buf_.startsWith(QByteArray::fromRawData(m, n)); };
        if (empieza("\xEF\xBB\xBF", 3)) {
            cod.utf8 = true;
            marca = buf_.left(3);
        } else if (empieza("\xFF\xFE", 2) || empieza("\xFE\xFF", 2)) {
            cod.ancho = 2;
            cod.grande = buf_.at(0) == '\xFE';
            marca = buf_.left(2);
        }
        pos_ = marca.size();
    }

    char16_t unidad(const QByteArray& b, qsizetype i) const
    {
        if (cod.ancho == 1)
            return uchar(b.at(i));
        if (i + 1 >= b.size())
            return 0xFFFF;
        const char16_t x = uchar(b.at(i)), y = uchar(b.at(i + 1));
        return cod.grande ? char16_t(x << 8 | y) : char16_t(y << 8 | x);
    }

    bool siguiente(QByteArray& linea, QByteArray& fin)
    {
        qsizetype i = pos_;
        for (;;) {
            if (i + cod.ancho > buf_.size()) {
                if (i - pos_ > kMaxRegistro) {
                    error = QStringLiteral("una linea del archivo tiene mas de %1 bytes").arg(kMaxRegistro);
                    return false;
                }
                if (!llenar()) {
                    if (pos_ >= buf_.size())
                        return false;
                    linea = buf_.mid(pos_);
                    fin.clear();
                    pos_ = buf_.size();
                    return true;
                }
                continue;
            }
            const char16_t u = unidad(buf_, i);
            if (u == u'\n' || u == u'\r') {
                qsizetype largo = cod.ancho;
                if (u == u'\r') {
                    // A CR LF split between two chunks is still one line end.
                    if (i + 2 * cod.ancho > buf_.size() && llenar())
                        continue;
                    if (i + 2 * cod.ancho <= buf_.size() && unidad(buf_, i + cod.ancho) == u'\n')
                        largo *= 2;
                }
                linea = buf_.mid(pos_, i - pos_);
                fin = buf_.mid(i, largo);
                pos_ = i + largo;
                return true;
            }
            i += cod.ancho;
        }
    }

private:
    // More of the file at the end of the buffer (what was handed out goes); false at its end.
    bool llenar()
    {
        if (pos_ > (1 << 20)) {
            buf_.remove(0, pos_);
            pos_ = 0;
        }
        const QByteArray mas = f_.read(1 << 16);
        if (mas.isEmpty()) {
            if (f_.error() != QFileDevice::NoError)
                error = f_.errorString();
            return false;
        }
        buf_ += mas;
        return true;
    }

    QFile& f_;
    QByteArray buf_;
    qsizetype pos_ = 0;
};

// A text in the file's encoding; a record of a one-byte file keeps UTF-8 when it is UTF-8
// (the line reader decides each line so).
QByteArray Codificar(const QString& t, const Codificacion& cod, bool utf8)
{
    if (cod.ancho == 2) {
        QByteArray b;
        for (const QChar c : t) {
            const char alto = char(c.unicode() >> 8), bajo = char(c.unicode() & 0xFF);
            b.append(cod.grande ? alto : bajo).append(cod.grande ? bajo : alto);
        }
        return b;
    }
    return cod.utf8 || utf8 ? t.toUtf8() : platform::toWindows1252(t);
}

// The record with its eighth field set to `valor`: a CSV field split as the conversion
// splits it (a separator inside quotes is no separator), quoted when it must be.
QByteArray ConCampo(const QByteArray& registro, const LineasCrudas& lc, char16_t sep, bool csv, const QString& valor)
{
    const Codificacion& cod = lc.cod;
    QList<qsizetype> separadores;
    bool comillas = false;
    for (qsizetype i = 0; i + cod.ancho <= registro.size(); i += cod.ancho) {
        const char16_t c = lc.unidad(registro, i);
        if (csv && c == u'"') {
            if (comillas && i + 2 * cod.ancho <= registro.size() && lc.unidad(registro, i + cod.ancho) == u'"')
                i += cod.ancho;
            else
                comillas = !comillas;
        } else if (c == sep && !comillas) {
            separadores << i;
        }
    }
    QString campo = valor;
    if (csv && (campo.contains(QChar(sep)) || campo.contains(u'"')))
        campo = QLatin1Char('"') + QString(campo).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
    const bool utf8 = platform::isValidUtf8(registro);
    QByteArray nuevo = Codificar(campo, cod, utf8);
    if (separadores.size() < 7)
        return registro + Codificar(QString(7 - separadores.size(), QChar(sep)), cod, utf8) + nuevo;
    const qsizetype desde = separadores[6] + cod.ancho;
    const qsizetype hasta = separadores.size() > 7 ? separadores[7] : registro.size();
    QByteArray r = registro;
    return r.replace(desde, hasta - desde, nuevo);
}

// The file as the import reads it: a CSV file through its conversion (removed afterwards).
struct ComoSeLee {
    QString ruta, trabajo;
    ~ComoSeLee()
    {
        if (!trabajo.isEmpty())
            QFile::remove(trabajo);
    }
    QString preparar(FormaPedidos forma)
    {
        if (forma != FormaPedidos::Csv)
            return {};
        QString r = ruta;
        try {
            ConvertirArchivoATexto(r, QStringLiteral("Datos$"));
        } catch (const KtError& e) {
            return e.description;
        }
        trabajo = ruta = r;
        return {};
    }
};

// Both files read as the import reads them, record by record: equal but for the eighth
// field of the listed ones, which holds its value.
QString Comprobar(const QString& origen, const QString& destino, FormaPedidos forma, const QMap<int, QString>& valores)
{
    ComoSeLee a{origen, {}}, b{destino, {}};
    for (ComoSeLee* c : {&a, &b})
        if (const QString m = c->preparar(forma); !m.isEmpty())
            return QStringLiteral("el archivo escrito no se pudo leer: ") + m;
    platform::LineReader ra, rb;
    if (!ra.open(a.ruta) || !rb.open(b.ruta))
        return QStringLiteral("el archivo escrito no se pudo leer");
    platform::LineReader::Line la, lb;
    int numero = 0;
    for (;;) {
        const bool hayA = ra.next(la), hayB = rb.next(lb);
        if (hayA != hayB)
            return QStringLiteral("el archivo escrito no tiene las filas del archivo");
        if (!hayA)
            break;
        ++numero;
        const auto valor = valores.constFind(numero);
        if (la.tooLong != lb.tooLong || la.invalid != lb.invalid)
            return QStringLiteral("la fila %1 no se lee igual en el archivo escrito").arg(numero);
        if (valor == valores.cend()) {
            if (la.text != lb.text)
                return QStringLiteral("la fila %1 no se lee igual en el archivo escrito").arg(numero);
            continue;
        }
        QStringList esperados = la.text.split(QLatin1Char('\t'));
        while (esperados.size() < 8)
            esperados << QString();
        esperados[7] = *valor;
        if (lb.text.split(QLatin1Char('\t')) != esperados)
            return QStringLiteral("la fila %1 no quedo escrita").arg(numero);
    }
    if (!valores.isEmpty() && valores.lastKey() > numero)
        return QStringLiteral("el archivo no tiene la fila %1").arg(valores.lastKey());
    return {};
}

}  // namespace

QString ReescribirTexto(const QString& origen, const QString& destino, FormaPedidos forma,
                        const QList<QPair<int, QString>>& celdas)
{
    // A value holds no line end or TAB: it would make rows or fields of its own.
    QMap<int, QString> valores;
    for (const auto& [fila, valor] : celdas) {
        QString v = valor;
        for (const QChar c : {u'\t', u'\r', u'\n'})
            v.replace(c, QLatin1Char(' '));
        valores[fila] = v;
    }
    QFile entrada(origen), salida(destino);
    if (!entrada.open(QIODevice::ReadOnly) || !salida.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("no se pudo copiar el archivo a la carpeta temporal");
    LineasCrudas lc(entrada);
    lc.empezar();
    const bool csv = forma == FormaPedidos::Csv;
    char16_t sep = u'\t';
    bool haySep = !csv;
    ComillasCsv estado;
    QByteArray registro, linea, fin;
    int numero = 1;
    bool bien = salida.write(lc.marca) == lc.marca.size();
    const auto escribir = [&](const QByteArray& r, const QByteArray& f) {
        const auto v = valores.constFind(numero);
        const QByteArray b = (v == valores.cend() ? r : ConCampo(r, lc, sep, csv, *v)) + f;
        bien = bien && salida.write(b) == b.size();
        registro.clear();
        estado = ComillasCsv{};
        ++numero;
    };
    while (bien && lc.siguiente(linea, fin)) {
        if (!haySep) {
            QString primera;
            for (qsizetype i = 0; i + lc.cod.ancho <= linea.size(); i += lc.cod.ancho)
                primera += QChar(lc.unidad(linea, i));
            sep = SeparadorCsv(primera).unicode();
            haySep = true;
        }
        registro += linea;
        if (csv)
            for (qsizetype i = 0; i + lc.cod.ancho <= linea.size(); i += lc.cod.ancho)
                estado.mirar(lc.unidad(linea, i), numero == 1 ? char16_t(0) : sep);
        // A line end inside a quoted CSV field belongs to the record.
        if (csv && estado.abierto() && !fin.isEmpty()) {
            registro += fin;
            if (registro.size() > kMaxRegistro)
                lc.error = QStringLiteral("una fila del archivo tiene mas de %1 bytes").arg(kMaxRegistro);
            else
                continue;
            break;
        }
        escribir(registro, fin);
    }
    if (!registro.isEmpty() && lc.error.isEmpty())
        escribir(registro, {});
    if (!lc.error.isEmpty())
        return lc.error;
    if (!bien || !salida.flush())
        return QStringLiteral("no se pudo escribir el archivo en la carpeta temporal");
    salida.close();
    return Comprobar(origen, destino, forma, valores);
}

}  // namespace pedidos

/*
 * Turns loosely written text, variants and dates into the forms the program computes with, prints
 * and puts in SQL, and encrypts stored passwords under a key file. Both amount readers rest on
 * leerNumero, which reduces a text to a sign and two digit strings, though TextoAMoneda first
 * tries a shorter way for plain numerals. CodificarClave and DecodificarClave share one byte
 * layout and take the key from leerOCrearClave, which reads the file at each call and creates it
 * when absent. The key path and the busy flag are process-wide, so a path override must be set
 * before the first password is handled.
 */
#include "platform/util/LibFunciones.h"

#include "platform/os/SafeFile.h"
#include "platform/text/Regional.h"
#include "platform/util/LibSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- number reading shared by TextoAMoneda and TextoANumero ----

struct NumeroLeido {
    // The other fields count only when this is true: a reading that fails halfway may leave
    // `negative` set, so callers test this first.
    bool ok = false;
    bool negative = false;
    // Holds no separators or leading zeros; empty for a text such as ".5", where callers write "0"
    // instead.
    QString intDigits;
    // Kept as typed, with any number of decimals; rounding is left to the caller's conversion.
    QString fracDigits;
};

// Blanks between the sign or currency sign and the digits are still "at the ends".
QString sinBlancosIniciales(const QString& t)
{
    int i = 0;
    while (i < t.size() && t[i].isSpace())
        ++i;
    return t.mid(i);
}

// An empty text passes too, so leerNumero tests emptiness apart. Codes are compared directly
// because QChar::isDigit would also accept digits of other scripts.
bool soloDigitos(const QString& t)
{
    for (QChar c : t)
        if (!(c.unicode() >= '0' && c.unicode() <= '9'))
            return false;
    return true;
}

// A whole part grouped by `sep`: a first group of one to three digits, then groups of
// exactly three.
bool gruposDeMiles(const QString& whole, QChar sep)
{
    // split gives at least one item, so first() has something to read. "1.234.567" passes as 1,
    // 234, 567; "1234.567" fails on its first group and "1.23.456" on its second.
    const QStringList grupos = whole.split(sep);
    if (grupos.first().isEmpty() || grupos.first().size() > 3)
        return false;
    for (qsizetype i = 1; i < grupos.size(); ++i)
        if (grupos[i].size() != 3)
            return false;
    return true;
}

// Strips signs from the ends, decides from the count and position of the separators what each one
// means, then checks the digits. "$ -1.234,56" gives negative, "1234" and "56". Every early return
// leaves `ok` false.
NumeroLeido leerNumero(const QString& input)
{
    NumeroLeido r;
    // Blanks only at the ends: "12 34" is no number.
    QString t = input.trimmed();
    if (t.isEmpty())
        return r;
    // Parentheses mean a negative amount.
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')) && t.size() > 2) {
        // With the negative mark set, a sign inside is not consumed, so "(-5)" ends as no number.
        r.negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    // Sign and currency sign in any order at the start; a trailing sign.
    bool signSeen = false;
    // Each turn removes at least one character, so the loop ends. "-$5" and "$-5" both give -5,
    // while "--5" stops at the second minus and fails the digit check later.
    while (!t.isEmpty()) {
        const QChar c = t[0];
        if (c == QLatin1Char('$')) {
            t = sinBlancosIniciales(t.mid(1));
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !signSeen && !r.negative) {
            r.negative = c == QLatin1Char('-');
            signSeen = true;
            t = sinBlancosIniciales(t.mid(1));
        } else {
            break;
        }
    }
    // A trailing sign counts only when no sign or parentheses came before: "5-" is -5, but "-5-"
    // keeps its last minus and is no number.
    if (!signSeen && !r.negative && (t.endsWith(QLatin1Char('-')) || t.endsWith(QLatin1Char('+')))) {
        r.negative = t.endsWith(QLatin1Char('-'));
        t.chop(1);
        t = t.trimmed();
    }
    if (t.isEmpty())
        return r;
    const qsizetype points = t.count(QLatin1Char('.'));
    const qsizetype commas = t.count(QLatin1Char(','));
    // The decimal separator: the rightmost kind when both appear, else one of them once.
    // The other kind (or one kind repeated) groups thousands.
    QChar decimal, group;
    // In "1,234.56" the point stands further right, so it is the decimal separator and the comma
    // groups. In "1.234,5,6" the comma is last but appears twice, so the text is refused.
    if (points > 0 && commas > 0) {
        decimal = t.lastIndexOf(QLatin1Char('.')) > t.lastIndexOf(QLatin1Char(',')) ? QLatin1Char('.') : QLatin1Char(',');
        group = decimal == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        if ((decimal == QLatin1Char('.') ? points : commas) > 1)
            return r;
    } else if (points == 1) {
        decimal = QLatin1Char('.');
    } else if (commas == 1) {
        decimal = QLatin1Char(',');
    } else if (points > 1) {
        group = QLatin1Char('.');
    } else if (commas > 1) {
        group = QLatin1Char(',');
    }
    QString whole = t, frac;
    // A null QChar marks a separator that is absent; with both null the whole text is the integer
    // part.
    if (!decimal.isNull()) {
        const qsizetype at = t.indexOf(decimal);
        whole = t.left(at);
        frac = t.mid(at + 1);
        if (!soloDigitos(frac))
            return r;  // a group separator after the decimal one, or no number at all
    }
    if (!group.isNull()) {
        if (!gruposDeMiles(whole, group))
            return r;
        whole.remove(group);
    }
    // One side may be empty, so "5." and ".5" are numbers, but "." alone is not.
    if (!soloDigitos(whole) || (whole.isEmpty() && frac.isEmpty()))
        return r;
    // Leading zeros do not count.
    int z = 0;
    // Stopping one short keeps the last digit: "007" becomes "7" and "000" becomes "0".
    while (z < whole.size() - 1 && whole[z] == QLatin1Char('0'))
        ++z;
    r.intDigits = whole.mid(z);
    r.fracDigits = frac;
    r.ok = true;
    return r;
}

// ---- site key and AES-256-GCM ----

QMutex gClaveMutex;
// Empty means the default path. Read and written under gClaveMutex.
QString gArchivoClave;
bool gOcupado = false;

// First byte of every encoded password; DecodificarClave refuses any other value, so changing it
// makes the stored texts unreadable.
const unsigned char kVersion = 1;
// This length and kTag fix where the parts of the encoded bytes begin, so both directions must use
// the same values.
const int kNonce = 12;
const int kTag = 16;
// Authenticated together with the password but not stored beside it. Both directions pass it
// without its final NUL; changing one character makes existing texts fail to decode.
const char kAad[] = "KTImportarComprobantes/clave/1";

// `texto` must carry a %1, which receives the path. Number 75 marks trouble with the file or its
// folder; a key that was read but has the wrong length gives 5.
[[noreturn]] void falloArchivoClave(const QString& texto, const QString& ruta)
{
    throw KtError(75, texto.arg(ruta), QStringLiteral("LibFunciones"));
}

// A new key is written whole under a private temporary name and then linked to the key's
// name, so a failed write never leaves an empty key file, and of two processes creating it
// at once both end up with the one that was linked first.
void crearClave(const QString& ruta)
{
    const QFileInfo fi(ruta);
    const QString carpeta = fi.absolutePath();
    if (!QFileInfo::exists(carpeta)) {
        platform::makePrivatePath(QFileInfo(carpeta).absolutePath());
        QString motivo;
        if (!platform::ensurePrivateDir(carpeta, &motivo))
            falloArchivoClave(QStringLiteral("No se pudo crear la carpeta de la clave del sitio %1: ") + motivo, carpeta);
    }
    // AES-256 takes a key of exactly 32 bytes, the size leerOCrearClave checks when reading it
    // back.
    QByteArray key(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), key.size()) != 1)
        throw KtError(5, QStringLiteral("No se pudo generar la clave del sitio"), QStringLiteral("LibFunciones"));
    QByteArray sufijo(8, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(sufijo.data()), sufijo.size());
    // The temporary file stands beside the key because a hard link cannot cross file systems.
    const QString temporal = ruta + QStringLiteral(".") + QString::fromLatin1(sufijo.toHex()) + QStringLiteral(".tmp");
    const QByteArray datos = key.toBase64() + '\n';
    QFile f(temporal);
    if (!platform::createExclusive(f, QIODevice::WriteOnly))
        falloArchivoClave(QStringLiteral("No se pudo crear el archivo de clave del sitio: %1"), ruta);
    // The order matters: flush hands Qt's buffer to the system and only then can fsync put it on
    // disk. All this precedes the link, so the key's name never points to unwritten content.
    bool escrito = f.write(datos) == datos.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    // Closing can still report an error, so the state is read again after it.
    escrito = escrito && f.error() == QFileDevice::NoError;
    const QByteArray nativoTemporal = QFile::encodeName(temporal);
    if (!escrito) {
        ::unlink(nativoTemporal.constData());
        falloArchivoClave(QStringLiteral("No se pudo escribir el archivo de clave del sitio: %1"), ruta);
    }
    // link fails when the name already exists, where rename would replace the other process's key
    // and make anything encoded with it unreadable.
    const int enlazado = ::link(nativoTemporal.constData(), QFile::encodeName(ruta).constData());
    // Saved at once, since the unlink below may change errno.
    const int errorEnlace = errno;
    ::unlink(nativoTemporal.constData());
    // EEXIST counts as success: another process linked its key first, and the caller goes on to
    // read that one.
    if (enlazado != 0 && errorEnlace != EEXIST)
        falloArchivoClave(QStringLiteral("No se pudo crear el archivo de clave del sitio: %1"), ruta);
}

// Returns the 32 raw bytes or throws. Nothing is cached, so a changed path or file takes effect at
// the next call.
QByteArray leerOCrearClave()
{
    const QString ruta = LibFunciones::ArchivoClave();
    const QByteArray native = QFile::encodeName(ruta);
    struct stat st {};
    // lstat describes the name itself; stat would follow a symbolic link and the link test below
    // could never match.
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT)
            falloArchivoClave(QStringLiteral("No se pudo leer el archivo de clave del sitio: %1"), ruta);
        crearClave(ruta);
        // Looked up again because `st` is still empty, and the file now there may be the one
        // another process created.
        if (::lstat(native.constData(), &st) != 0)
            falloArchivoClave(QStringLiteral("No se pudo leer el archivo de clave del sitio: %1"), ruta);
    }
    if (S_ISLNK(st.st_mode))
        falloArchivoClave(QStringLiteral("El archivo de clave del sitio no puede ser un enlace: %1"), ruta);
    // Only its owner, the user running the program, may read or write it.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0077) != 0 || st.st_uid != ::geteuid())
        falloArchivoClave(QStringLiteral("El archivo de clave del sitio tiene permisos inseguros: %1"), ruta);
    QFile f(ruta);
    if (!platform::openNoFollow(f, QIODevice::ReadOnly))
        falloArchivoClave(QStringLiteral("No se pudo leer el archivo de clave del sitio: %1"), ruta);
    // The 32 bytes are stored as 44 base64 characters and a line end, which trimmed() removes. An
    // empty or shortened file shows up as a wrong length.
    const QByteArray key = QByteArray::fromBase64(f.readAll().trimmed());
    if (key.size() != 32)
        throw KtError(5, QStringLiteral("El archivo de clave del sitio no es válido: %1").arg(ruta),
                      QStringLiteral("LibFunciones"));
    return key;
}

// Frees the context on every way out, including the throws. It must not be copied: two copies
// would free the same pointer.
struct CipherCtx {
    // Null when the allocation fails, which is why both callers test it before the first OpenSSL
    // call.
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(p); }
};

// Broken base64, an unknown layout, a wrong key and a changed text all end in this one error, so
// callers have a single case to handle.
[[noreturn]] void fallaDescifrado()
{
    throw KtError(5, QStringLiteral("La clave guardada no se puede descifrar con la clave de este sitio"),
                  QStringLiteral("LibFunciones"));
}

}  // namespace

// ---- null-safe values ----

QString LibFunciones::ValorNoNulo(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    // Moneda is the program's own type, so its own toString writes the text instead of QVariant's
    // conversion.
    if (valor.metaType() == QMetaType::fromType<Moneda>())
        return valor.value<Moneda>().toString();
    return valor.toString();
}

QString LibFunciones::ValorSinNulo(const QVariant& valor) { return ValorNoNulo(valor); }

QVariant LibFunciones::NuloAVacio(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return QVariant(QString());
    return valor;
}

// ---- numbers ----

Moneda LibFunciones::TextoAMoneda(const QString& texto) { return TextoAMoneda(texto, nullptr); }

// Plain numerals are finished in the first block; whatever it cannot take in full goes to
// leerNumero, which starts again from the original text. `esNumero` may be null.
Moneda LibFunciones::TextoAMoneda(const QString& texto, bool* esNumero)
{
    // The amounts of files and of the code's own numerals: an optional minus, digits and at
    // most four decimals after one point or comma. Read here directly (the general reader
    // costs every voucher line its temporary texts); anything else takes the general way.
    {
        const QStringView t = QStringView(texto).trimmed();
        qsizetype i = 0;
        const bool negativo = !t.isEmpty() && t[0] == u'-';
        if (negativo)
            ++i;
        qint64 entero = 0;
        int digitos = 0;
        // Fourteen digits with four decimals stay below 10^18, which fits a qint64. A fifteenth
        // digit ends the loop and sends the text to the general way, where overflow is detected.
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && digitos < 14) {
            entero = entero * 10 + (t[i].unicode() - u'0');
            ++digitos;
            ++i;
        }
        qint64 fraccion = 0;
        int decimales = 0;
        // False when no digit was read, as in ".5" or "$5", or when the digit limit cut the number
        // short.
        bool simple = digitos > 0 && (i == t.size() || !(t[i] >= u'0' && t[i] <= u'9'));
        if (simple && i < t.size()) {
            simple = t[i] == u'.' || t[i] == u',';
            ++i;
            while (simple && i < t.size() && t[i] >= u'0' && t[i] <= u'9' && decimales < 4) {
                fraccion = fraccion * 10 + (t[i].unicode() - u'0');
                ++decimales;
                ++i;
            }
            // Anything left over disqualifies the short way: "1.234,56" stops at the comma, and
            // "1,23456" at its fifth decimal, which needs rounding.
            simple = simple && i == t.size();
        }
        if (simple) {
            // Brings the decimals to four places: in "12,5" fraccion goes from 5 to 5000, while
            // "12,0005" stays at 5.
            for (int k = decimales; k < 4; ++k)
                fraccion *= 10;
            if (esNumero)
                *esNumero = true;
            const qint64 unidades = entero * Moneda::Escala + fraccion;
            return Moneda::fromUnits(negativo ? -unidades : unidades);
        }
    }
    const NumeroLeido n = leerNumero(texto);
    if (esNumero)
        *esNumero = n.ok;
    if (!n.ok)
        return Moneda();
    // The text is rebuilt with a point and no grouping, so "1.234,56" reaches the parser as
    // "1234.56".
    QString plain = (n.intDigits.isEmpty() ? QStringLiteral("0") : n.intDigits);
    if (!n.fracDigits.isEmpty())
        plain += QLatin1Char('.') + n.fracDigits;
    bool ok = false;
    Moneda m = Moneda::parse(plain, &ok);
    // leerNumero has already verified the digits, so a refusal here is taken as a value out of
    // range.
    if (!ok)
        throw KtError(6, QStringLiteral("Desbordamiento"), QStringLiteral("LibFunciones"), QStringLiteral("TextoAMoneda"));
    return n.negative ? -m : m;
}

// Unlike TextoAMoneda, it cannot tell a text without a number from a real zero.
double LibFunciones::TextoANumero(const QString& texto)
{
    const NumeroLeido n = leerNumero(texto);
    if (!n.ok)
        return 0.0;
    QString plain = (n.intDigits.isEmpty() ? QStringLiteral("0") : n.intDigits);
    if (!n.fracDigits.isEmpty())
        plain += QLatin1Char('.') + n.fracDigits;
    const double v = plain.toDouble();
    return n.negative ? -v : v;
}

QString LibFunciones::ComaAPunto(const QString& texto, const QString& de, const QString& a)
{
    // With an empty search text, QString::replace would insert `a` between all the characters.
    if (de.isEmpty())
        return texto;
    QString s = texto;
    return s.replace(de, a);
}

// ---- texts ----

int LibFunciones::CantidadPalabras(const QString& texto)
{
    // Compiled once and shared by later calls. Tabs and line ends separate words too, and skipping
    // empty parts makes "  a  b " count as 2.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return int(texto.split(blanks, Qt::SkipEmptyParts).size());
}

QString LibFunciones::CortarTexto(const QString& texto, int ancho)
{
    if (ancho <= 0)
        return QString();
    // Cutting comes first, because leftJustified alone leaves a longer text whole.
    return texto.left(ancho).leftJustified(ancho, QLatin1Char(' '));
}

QString LibFunciones::CortarTextoMaximo(const QString& texto, int maximo)
{
    if (maximo <= 0)
        return QString();
    return texto.left(maximo);
}

QString LibFunciones::Cortar(const QString& texto, int largo) { return CortarTextoMaximo(texto, largo); }

QString LibFunciones::AjustarTexto(const QString& texto, int ancho)
{
    if (ancho <= 0)
        return QString();
    // A long text loses its end here, whereas AlinearCodigo loses its beginning.
    if (texto.size() >= ancho)
        return texto.left(ancho);
    return texto.rightJustified(ancho, QLatin1Char(' '));
}

QString LibFunciones::AjustarAncho(const QString& texto, int ancho) { return AjustarTexto(texto, ancho); }

QString LibFunciones::QuitarCaracteres(const QString& texto, const QString& c1, const QString& c2, const QString& c3)
{
    // The arguments are joined into one set of characters, so "ab" removes each a and each b, not
    // just the pair. Case matters.
    const QString quitar = c1 + c2 + c3;
    if (quitar.isEmpty())
        return texto;
    QString out;
    out.reserve(texto.size());
    for (QChar c : texto)
        if (!quitar.contains(c))
            out += c;
    return out;
}

QString LibFunciones::Reemplazar(const QString& texto, const QString& caracter, const QString& reemplazo)
{
    if (caracter.isEmpty())
        return texto;
    QString s = texto;
    return s.replace(caracter, reemplazo);
}

// At width 4, " 7 " becomes "   7" and "12345" becomes "2345". Trimming comes first so that outer
// blanks do not take up the width.
QString LibFunciones::AlinearCodigo(const QString& codigo, int ancho)
{
    if (ancho <= 0)
        return QString();
    const QString t = codigo.trimmed();
    if (t.size() >= ancho)
        return t.right(ancho);
    return t.rightJustified(ancho, QLatin1Char(' '));
}

// A Null code becomes an empty text and so comes back as `ancho` blanks.
QString LibFunciones::AlinearCodigo(const QVariant& codigo, int ancho)
{
    return AlinearCodigo(ValorNoNulo(codigo), ancho);
}

QString LibFunciones::AgregarBarra(const QString& ruta)
{
    if (ruta.isEmpty())
        return ruta;
    QString s = ruta;
    // Stops at one character so that a root made only of separators survives. Separators inside
    // the path are left as they are.
    while (s.size() > 1 && (s.endsWith(QLatin1Char('/')) || s.endsWith(QLatin1Char('\\'))))
        s.chop(1);
    if (s == QLatin1String("/") || s == QLatin1String("\\"))
        return QStringLiteral("/");
    return s + QLatin1Char('/');
}

QString LibFunciones::BarraFinal(const QString& ruta) { return AgregarBarra(ruta); }

bool LibFunciones::ValorEnLista(const QVariant& valor, const QStringList& lista)
{
    // Only trailing blanks go, so " A" and "A" remain different. A Null value compares as "" and
    // matches an empty or all-blank item.
    auto norm = [](QString s) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    };
    const QString v = norm(ValorNoNulo(valor));
    for (const QString& item : lista)
        if (QString::compare(v, norm(item), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool LibFunciones::EstaEnLista(const QVariant& valor, const QStringList& lista) { return ValorEnLista(valor, lista); }

// ---- SQL text ----

QString LibFunciones::TextoSQL(const QString& texto)
{
    // The surrounding apostrophes are left to the caller, unlike FechaSQL, which includes them.
    QString s = texto;
    return s.replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString LibFunciones::FechaSQL(const QString& fecha)
{
    // Parsing first and handing the date to the other overload gives a single literal form,
    // whatever way the text was written.
    const QDate d = platform::regional::parseDate(fecha);
    if (!d.isValid())
        throw KtError(13, QStringLiteral("No coinciden los tipos: la fecha '%1' no es válida").arg(fecha),
                      QStringLiteral("LibFunciones"), QStringLiteral("FechaSQL"));
    return FechaSQL(d);
}

QString LibFunciones::FechaSQL(const QDate& fecha)
{
    // A QDate that was never set is invalid too, so an empty date throws instead of producing a
    // broken literal.
    if (!fecha.isValid())
        throw KtError(13, QStringLiteral("No coinciden los tipos: fecha no válida"), QStringLiteral("LibFunciones"),
                      QStringLiteral("FechaSQL"));
    return QLatin1Char('\'') + platform::regional::formatDate(fecha) + QLatin1Char('\'');
}

// ---- controls ----

bool LibFunciones::EsArregloControl(const QObject* control)
{
    if (!control)
        return false;
    // QObject::property gives an invalid variant for a name the object does not have, so ordinary
    // controls answer false.
    const QVariant idx = control->property("Index");
    return idx.isValid() && !idx.isNull();
}

// ---- error dialog ----

int LibFunciones::DialogoError(const KtError& error, int botones, const QString& rutina)
{
    QString prompt = QStringLiteral("Error %1: %2").arg(error.number).arg(error.description.trimmed());
    if (!error.source.isEmpty())
        prompt += QStringLiteral("\nOrigen: %1").arg(error.source);
    // The caller's routine name takes precedence over the one carried by the error; with neither,
    // both the line and the title suffix are left out.
    const QString r = rutina.isEmpty() ? error.routine : rutina;
    if (!r.isEmpty())
        prompt += QStringLiteral("\nRutina: %1").arg(r);
    const QString title = r.isEmpty() ? QStringLiteral("Aviso al Operador")
                                      : QStringLiteral("Aviso al Operador - %1").arg(r);
    return platform::ui().messageBox(prompt, botones, title);
}

int LibFunciones::DialogoError(const KtError& error, const QString& rutina)
{
    return DialogoError(error, platform::vbAbortRetryIgnore | platform::vbCritical, rutina);
}

// ---- stored secrets ----

QString LibFunciones::ArchivoClave()
{
    // The lock covers only the read of the path and ends on return, before any file is touched.
    QMutexLocker lock(&gClaveMutex);
    if (!gArchivoClave.isEmpty())
        return gArchivoClave;
    return LibSistema::CarpetaConfiguracion() + QStringLiteral("clave-sitio.key");
}

// An empty path restores the default. The old file is neither moved nor copied, so texts encoded
// under a different key stop decoding after the change.
void LibFunciones::EstablecerArchivoClave(const QString& ruta)
{
    QMutexLocker lock(&gClaveMutex);
    gArchivoClave = ruta;
}

// Result layout before base64: version (1 byte), nonce (12), encrypted text, tag (16). A password
// of 8 UTF-8 bytes gives 1 + 12 + 8 + 16 = 37 bytes, or 52 characters.
QString LibFunciones::CodificarClave(const QString& clave)
{
    if (clave.isEmpty())
        return QString();
    const QByteArray key = leerOCrearClave();
    const QByteArray plain = clave.toUtf8();
    // A new nonce for each call: repeating one under the same key breaks GCM's protection. The
    // same password therefore encodes to a different text each time.
    QByteArray nonce(kNonce, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonce) != 1)
        throw KtError(5, QStringLiteral("No se pudo cifrar la clave"), QStringLiteral("LibFunciones"));
    CipherCtx ctx;
    QByteArray out(plain.size() + 16, '\0');
    QByteArray tag(kTag, '\0');
    int len = 0, total = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    // The nonce length must be set before the nonce is given, hence the cipher first and the key
    // in a second init. The call with a null output feeds kAad, which has to come before the text.
    // The chain stops at the first failure.
    bool ok = ctx.p && EVP_EncryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1
              && EVP_EncryptInit_ex(ctx.p, nullptr, nullptr, k, iv) == 1
              && EVP_EncryptUpdate(ctx.p, nullptr, &len, reinterpret_cast<const unsigned char*>(kAad),
                                   int(sizeof(kAad) - 1)) == 1
              && EVP_EncryptUpdate(ctx.p, reinterpret_cast<unsigned char*>(out.data()), &len,
                                   reinterpret_cast<const unsigned char*>(plain.constData()), plain.size()) == 1;
    // The kAad call wrote to `len` as well; by now it holds the count of the text itself.
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.p, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
    total += len;
    // The tag exists only once EncryptFinal has run.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_GET_TAG, kTag, tag.data()) == 1;
    if (!ok)
        throw KtError(5, QStringLiteral("No se pudo cifrar la clave"), QStringLiteral("LibFunciones"));
    out.truncate(total);
    QByteArray blob;
    blob.append(char(kVersion));
    blob.append(nonce);
    blob.append(out);
    blob.append(tag);
    return QString::fromLatin1(blob.toBase64());
}

// Undoes CodificarClave step by step. Blanks around the text are tolerated; an empty text returns
// before the key file is needed.
QString LibFunciones::DecodificarClave(const QString& codificada)
{
    const QString t = codificada.trimmed();
    if (t.isEmpty())
        return QString();
    // The strict option makes a stray character an error, where the default decoding would skip
    // it.
    const auto decoded = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        fallaDescifrado();
    const QByteArray blob = *decoded;
    // The shortest layout is 29 bytes; this check keeps the lengths computed below from going
    // negative. It also comes before the key is read, so a malformed text does not create a key
    // file.
    if (blob.size() < 1 + kNonce + kTag || static_cast<unsigned char>(blob[0]) != kVersion)
        fallaDescifrado();
    const QByteArray key = leerOCrearClave();
    const QByteArray nonce = blob.mid(1, kNonce);
    // What remains between nonce and tag: for 37 bytes, 37 - 1 - 12 - 16 = 8.
    const QByteArray cipher = blob.mid(1 + kNonce, blob.size() - 1 - kNonce - kTag);
    QByteArray tag = blob.right(kTag);
    CipherCtx ctx;
    QByteArray out(cipher.size() + 16, '\0');
    int len = 0, total = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    bool ok = ctx.p && EVP_DecryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
              && EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1
              && EVP_DecryptInit_ex(ctx.p, nullptr, nullptr, k, iv) == 1
              && EVP_DecryptUpdate(ctx.p, nullptr, &len, reinterpret_cast<const unsigned char*>(kAad),
                                   int(sizeof(kAad) - 1)) == 1
              && EVP_DecryptUpdate(ctx.p, reinterpret_cast<unsigned char*>(out.data()), &len,
                                   reinterpret_cast<const unsigned char*>(cipher.constData()), cipher.size()) == 1;
    total = len;
    // The expected tag must be set before DecryptFinal, which compares it.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx.p, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
    // Until the tag has matched, `out` holds unverified bytes, so nothing is returned from it
    // before this test.
    if (!ok)
        fallaDescifrado();
    total += len;
    out.truncate(total);
    return QString::fromUtf8(out);
}

// ---- busy state ----

void LibFunciones::Ocupado(bool activo) { gOcupado = activo; }
// A plain flag, not a counter: one Ocupado(false) clears it however many times it was set.
bool LibFunciones::EstaOcupado() { return gOcupado; }

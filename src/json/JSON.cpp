/*
 * Reads JSON text, with some leniency, by recursive descent into shared dictionaries and lists,
 * and keeps what was read before an error. JsonParse resets the shared state and hands the root to
 * the object or array reader; these call JsonParseValue for their contents, which picks a reader
 * by the first character. One 1-based position is passed by reference through the readers and
 * moved past what they consume. A KtError raised inside a container is caught there and becomes a
 * line of the text ErroresParser returns. That text and the nesting state are plain globals, so
 * two reads must not run at the same time.
 */
#include "json/JSON.h"

#include "json/cStringBuilder.h"
#include "platform/core/KtError.h"

namespace JSON {

namespace {

QString g_errores;  // one for the process; the last text read

// Objects and arrays are read by recursion, so nesting is bounded well inside the stack.
// Deeper nesting fails the value being read as running out of stack would, once: the
// readers around it then stop and hand back what they hold.
constexpr int kNivelMaximo = 2000;
int g_nivel = 0;
// Set by JsonParseValue when nesting is too deep and cleared only by JsonParse; while it is set,
// each container returns after the value in hand.
bool g_agotado = false;

// Counts in the constructor and destructor so that the level also drops on early returns and when
// an exception passes through.
struct NivelLectura {
    NivelLectura() { ++g_nivel; }
    ~NivelLectura() { --g_nivel; }
};

const QString kFinLinea = QStringLiteral("\r\n");

// The character at a 1-based position, U+0000 outside the text.
inline QChar en(const QString& text, qint32 pos)
{
    // A U+0000 inside the text gives the same answer as a position outside it; dentro tells the
    // two apart.
    return pos >= 1 && pos <= text.size() ? text[pos - 1] : QChar();
}

inline bool dentro(const QString& text, qint32 pos) { return pos >= 1 && pos <= text.size(); }

QString siguientes20(const QString& text, qint32 pos) { return text.mid(qMax(pos, 1) - 1, 20); }
QString ultimos20(const QString& text) { return text.right(20); }

void agregarLinea(const QString& linea)
{
    g_errores += linea;
    g_errores += kFinLinea;
}

}  // namespace

QString ErroresParser()
{
    return g_errores;
}

ValorJson JsonParse(const QString& text)
{
    g_errores.clear();
    g_nivel = 0;
    g_agotado = false;
    qint32 pos = 1;
    JsonSaltarEspacios(text, pos);
    const QChar c = en(text, pos);
    // Reading ends with the root's closing bracket; text after it is not looked at.
    if (c == u'{')
        return ValorJson(JsonParseObject(text, pos));
    if (c == u'[')
        return ValorJson(JsonParseArray(text, pos));
    // Only an object or an array can be the root; for anything else this text stands alone,
    // without a line end, and the value returned is a default one.
    g_errores = QStringLiteral("Invalid JSON");
    return ValorJson();
}

void JsonSaltarEspacios(const QString& text, qint32& pos)
{
    const qint32 n = qint32(text.size());
    if (pos < 1)
        pos = 1;
    while (pos <= n) {
        const QChar c = text[pos - 1];
        switch (c.unicode()) {
        case u'\r': case u'\n': case u'\t': case u' ': case u'(': case u')':
            ++pos;
            break;
        case u'/': {
            const QChar sig = en(text, pos + 1);
            if (sig == u'/') {
                pos += 2;
                while (pos <= n && text[pos - 1] != u'\r' && text[pos - 1] != u'\n')
                    ++pos;
            } else if (sig == u'*') {
                const qsizetype fin = text.indexOf(QLatin1String("*/"), pos + 1);
                pos = fin < 0 ? n + 1 : qint32(fin) + 3;
            } else {
                ++pos;
            }
            break;
        }
        case u'*':
            ++pos;
            break;
        default:
            return;
        }
    }
}

// Returns a dictionary in every case, never null; after an error it holds the entries added up to
// then.
std::shared_ptr<DiccionarioJson> JsonParseObject(const QString& text, qint32& pos)
{
    const NivelLectura nivel;
    auto dic = std::make_shared<DiccionarioJson>();
    JsonSaltarEspacios(text, pos);
    if (en(text, pos) != u'{') {
        agregarLinea(QStringLiteral("Invalid Object at position %1 : ").arg(pos) + siguientes20(text, pos));
        return dic;
    }
    ++pos;
    for (;;) {
        JsonSaltarEspacios(text, pos);
        const QChar c = en(text, pos);
        if (c == u'}' && dentro(text, pos)) {
            ++pos;
            return dic;
        }
        // A comma is skipped where there is one but not demanded, so entries separated by blanks
        // alone are read too.
        if (c == u',' ) {
            ++pos;
            JsonSaltarEspacios(text, pos);
        } else if (pos > text.size()) {
            agregarLinea(QStringLiteral("Missing '}': ") + ultimos20(text));
            return dic;
        }
        // The key reader also consumes the colon, which leaves pos at the value.
        const QString clave = JsonParseKey(text, pos);
        JsonSaltarEspacios(text, pos);
        const qint32 antes = pos;
        try {
            dic->Add(clave, JsonParseValue(text, pos));
        } catch (const KtError& e) {
            agregarLinea(e.description + QStringLiteral(": ") + clave);
            return dic;
        }
        // The inner container returned normally with what it had, so it has just been added here;
        // stopping now avoids a further error line at each outer level.
        if (g_agotado)
            return dic;
        // A misspelled word adds its line without moving: the rest would only add more.
        if (pos == antes && dentro(text, pos) && en(text, pos) != u'}')
            return dic;
    }
}

// Works like JsonParseObject without the keys. A doubled or trailing comma leaves no value to
// read: "[1,,2]" yields a list with just 1 and a "Type mismatch" line.
std::shared_ptr<ColeccionJson> JsonParseArray(const QString& text, qint32& pos)
{
    const NivelLectura nivel;
    auto lista = std::make_shared<ColeccionJson>();
    JsonSaltarEspacios(text, pos);
    if (en(text, pos) != u'[') {
        agregarLinea(QStringLiteral("Invalid Array at position %1 : ").arg(pos) + siguientes20(text, pos));
        return lista;
    }
    ++pos;
    for (;;) {
        JsonSaltarEspacios(text, pos);
        const QChar c = en(text, pos);
        if (c == u']' && dentro(text, pos)) {
            ++pos;
            return lista;
        }
        if (c == u',') {
            ++pos;
            JsonSaltarEspacios(text, pos);
        } else if (pos > text.size()) {
            agregarLinea(QStringLiteral("Missing ']': ") + ultimos20(text));
            return lista;
        }
        const qint32 antes = pos;
        try {
            lista->Add(JsonParseValue(text, pos));
        } catch (const KtError& e) {
            agregarLinea(e.description + QStringLiteral(": ") + siguientes20(text, pos));
            return lista;
        }
        if (g_agotado)
            return lista;
        // A misspelled word adds its line without moving: reading it again would never end.
        if (pos == antes && dentro(text, pos))
            return lista;
    }
}

ValorJson JsonParseValue(const QString& text, qint32& pos)
{
    JsonSaltarEspacios(text, pos);
    const QChar c = en(text, pos);
    // Tested before the container's reader is entered: with 2000 containers open, the next "{" or
    // "[" throws. The innermost open container catches this and writes the single line for it.
    if ((c == u'{' || c == u'[') && g_nivel >= kNivelMaximo) {
        g_agotado = true;
        throw KtError(28, QStringLiteral("Out of stack space"), QStringLiteral("JSON"));
    }
    switch (c.unicode()) {
    case u'{':
        return ValorJson(JsonParseObject(text, pos));
    case u'[':
        return ValorJson(JsonParseArray(text, pos));
    case u'"': case u'\'':
        return ValorJson(JsonParseString(text, pos));
    case u't': case u'f':
        return ValorJson(JsonParseBoolean(text, pos));
    case u'n':
        return JsonParseNull(text, pos);
    // Any other first character goes to the number reader, which rejects an unknown word with
    // KtError 13.
    default:
        return JsonParseNumber(text, pos);
    }
}

namespace {

int valorHex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

}  // namespace

QString JsonParseString(const QString& text, qint32& pos)
{
    JsonSaltarEspacios(text, pos);
    const qint32 n = qint32(text.size());
    // Whichever quote opens the string must close it; the other kind is ordinary text inside.
    const QChar comilla = en(text, pos);
    ++pos;
    // Most strings hold no escape: they are taken as they stand.
    {
        qint32 fin = pos;
        while (fin <= n && text[fin - 1] != u'\\' && text[fin - 1] != comilla)
            ++fin;
        // Running out of text also ends the string: what is there is returned and pos is left one
        // past the end, where the container reports its missing bracket. On a backslash pos has
        // not moved, so the loop below starts again from the first character.
        if (fin > n || text[fin - 1] == comilla) {
            const QString s = text.mid(pos - 1, fin - pos);
            pos = fin <= n ? fin + 1 : fin;
            return s;
        }
    }
    cStringBuilder sb;
    while (pos <= n) {
        // Ordinary characters go in as one run.
        const qint32 inicio = pos;
        while (pos <= n && text[pos - 1] != u'\\' && text[pos - 1] != comilla)
            ++pos;
        if (pos > inicio)
            sb.Append(text.mid(inicio - 1, pos - inicio));
        if (pos > n)
            break;
        if (text[pos - 1] == comilla) {
            ++pos;
            break;
        }
        // A backslash: the next character is an escape.
        ++pos;
        if (pos > n)
            break;
        const QChar e = text[pos - 1];
        switch (e.unicode()) {
        case u'b': sb.Append(QStringLiteral("\b")); ++pos; break;
        case u'f': sb.Append(QStringLiteral("\f")); ++pos; break;
        case u'n': sb.Append(QStringLiteral("\n")); ++pos; break;
        case u'r': sb.Append(QStringLiteral("\r")); ++pos; break;
        case u't': sb.Append(QStringLiteral("\t")); ++pos; break;
        case u'u': {
            // pos is the 1-based place of the "u", which as a 0-based index is the character after
            // it. "00e9" builds 0, 0, 14 and then 14 * 16 + 9 = 233. A character that is not a hex
            // digit ends the sum early.
            const QString cuatro = text.mid(pos, 4);
            int codigo = 0;
            for (QChar h : cuatro) {
                const int d = valorHex(h);
                if (d < 0)
                    break;
                codigo = codigo * 16 + d;
            }
            // Each escape gives one UTF-16 unit, so a character beyond U+FFFF takes two escapes in
            // a row.
            sb.Append(QString(QChar(char16_t(codigo))));
            // Covers the "u" and its four digits.
            pos += 5;
            break;
        }
        default:  // a quote, backslash, "/" or anything else stands for itself
            sb.Append(QString(e));
            ++pos;
            break;
        }
    }
    return sb.toString();
}

ValorJson JsonParseNumber(const QString& text, qint32& pos)
{
    JsonSaltarEspacios(text, pos);
    const qint32 n = qint32(text.size());
    const qint32 inicio = pos;
    // Collects characters without checking their order; Decimal96::parse judges the result. "1-2"
    // is taken whole and throws, and an empty run throws as well.
    while (pos <= n && QStringView(u"+-0123456789.eE").contains(text[pos - 1]))
        ++pos;
    // Also reached when no value follows at all, as in "{a:"; the container then reports its
    // missing bracket.
    if (pos > n)
        return ValorJson();  // the text ended inside the number
    return ValorJson(Decimal96::parse(QStringView(text).mid(inicio - 1, pos - inicio)));
}

// Only the beginning is compared, in lower case: "truex" gives true and leaves the "x" to the
// caller. On a mismatch pos stays put, which is how the containers notice and stop.
bool JsonParseBoolean(const QString& text, qint32& pos)
{
    JsonSaltarEspacios(text, pos);
    const QStringView desde = QStringView(text).mid(qMax(pos, 1) - 1);
    if (desde.startsWith(u"true")) {
        pos += 4;
        return true;
    }
    if (desde.startsWith(u"false")) {
        pos += 5;
        return false;
    }
    agregarLinea(QStringLiteral("Invalid Boolean at position %1 : ").arg(pos) + siguientes20(text, pos));
    return false;
}

ValorJson JsonParseNull(const QString& text, qint32& pos)
{
    JsonSaltarEspacios(text, pos);
    if (QStringView(text).mid(qMax(pos, 1) - 1).startsWith(u"null")) {
        pos += 4;
        // The explicit null is built by nulo(), whereas a misspelled one returns a default value,
        // adds a line and leaves pos where it was.
        return ValorJson::nulo();
    }
    agregarLinea(QStringLiteral("Invalid null value at position %1 : ").arg(pos) + siguientes20(text, pos));
    return ValorJson();
}

// Accepts keys with double quotes, apostrophes or none. Blanks and line ends are left out of the
// key, and a colon ends it only outside quotes, so "a:b" in quotes stays whole. If the text ends
// first, what was gathered is returned.
QString JsonParseKey(const QString& text, qint32& pos)
{
    JsonSaltarEspacios(text, pos);
    bool enComillas = false, enApostrofos = false;
    QString clave;
    while (dentro(text, pos)) {
        const QChar c = text[pos - 1];
        switch (c.unicode()) {
        case u'"':
        case u'\'': {
            ++pos;
            bool& bandera = c == u'"' ? enComillas : enApostrofos;
            bandera = !bandera;
            if (!bandera) {
                JsonSaltarEspacios(text, pos);
                // After a closing quote only blanks or comments may precede the colon. Otherwise a
                // line is added and the key is returned with pos on the unexpected character,
                // where JsonParseObject goes on to read the value: {"a" 1} still stores 1 under a.
                if (en(text, pos) != u':' || !dentro(text, pos)) {
                    agregarLinea(QStringLiteral("Invalid Key at position %1 : ").arg(pos) + clave);
                    return clave;
                }
            }
            break;
        }
        case u':':
            ++pos;
            if (!enComillas && !enApostrofos)
                return clave;
            clave += c;
            break;
        case u'\r': case u'\n': case u'\t': case u' ':
            ++pos;
            break;
        default:
            clave += c;
            ++pos;
            break;
        }
    }
    return clave;
}

}  // namespace JSON

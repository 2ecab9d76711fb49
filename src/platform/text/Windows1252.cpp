/*
 * Converts between QString and Windows-1252 bytes, and decodes input whose encoding is not known
 * beforehand. Both directions rest on kHigh: decoding indexes it, encoding searches the reverse
 * map built from it, so an edit there changes both. toWindowsText settles the line breaks and then
 * encodes; decodeInputText lets isValidUtf8 choose between the two decoders.
 */
#include "platform/text/Windows1252.h"

#include <QHash>

namespace platform {
namespace {
// 0x80-0x9F; 0 marks the five undefined bytes (decoded as the C1 control of that value).
const char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Built from kHigh on the first call and shared afterwards. The zero entries are skipped,
// otherwise U+0000 would gain a mapping to an undefined byte.
const QHash<char16_t, char>& reverseTable()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 32; ++i)
            if (kHigh[i])
                t.insert(kHigh[i], char(0x80 + i));
        return t;
    }();
    return table;
}
}  // namespace

QByteArray toWindows1252(const QString& text, bool* lossless)
{
    QByteArray out;
    out.reserve(text.size());
    bool all = true;
    const auto& rev = reverseTable();
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // These ranges have the same number in both encodings. The euro sign U+20AC is found in
        // the map instead, at index 0, giving 0x80. U+0080 itself has no byte, since kHigh[0] is
        // taken, and ends as "?".
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
        } else if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] == 0) {
            out.append(char(c));  // the undefined bytes round-trip
        } else if (auto it = rev.constFind(c); it != rev.constEnd()) {
            out.append(*it);
        } else {
            // A surrogate pair is one character to the reader, so its low half is skipped and it
            // yields one "?" instead of two.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            out.append('?');
            all = false;
        }
    }
    if (lossless)
        *lossless = all;
    return out;
}

QString fromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (int i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80])
            d[i] = QChar(kHigh[b - 0x80]);
        else
            d[i] = QChar(char16_t(b));
    }
    return out;
}

QByteArray toWindowsText(const QString& text, bool* lossless)
{
    QString t;
    t.reserve(text.size() + text.size() / 32);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Looking back at the source text, not at t, keeps an existing CR LF from becoming CR CR
        // LF. A CR without LF is left alone.
        if (c == QLatin1Char('\n') && (i == 0 || text[i - 1] != QLatin1Char('\r')))
            t += QLatin1Char('\r');
        t += c;
    }
    return toWindows1252(t, lossless);
}

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        // 0xC0 and 0xC1 are left out because they could only start an overlong form of an ASCII
        // character.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data is invalid; this also keeps the loop below
        // inside the buffer.
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past U+10FFFF. For example E0 9F BF gives
        // 0x7FF, which fits in two bytes, so it is rejected.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString decodeInputText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Must come before the fallback, since Windows-1252 accepts any bytes. Plain ASCII reads the
    // same either way.
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return fromWindows1252(bytes);
}
}  // namespace platform

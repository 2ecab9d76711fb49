/*
 * Turns a file into decoded lines while holding only a bounded stretch of it. open() settles the
 * encoding from the first bytes, fill() appends raw or converted chunks to buffer_, and next()
 * looks for a line end from pos_ and passes the slice to decode(). UTF-16 is converted before it
 * reaches the buffer, so the line search and the decoding deal in single bytes. pos_ and eof_ are
 * shared by these steps: pos_ marks what is consumed, and eof_ settles how a final CR is read.
 */
#include "platform/text/LineReader.h"

#include "platform/os/SafeFile.h"
#include "platform/text/Windows1252.h"

#include <optional>

namespace platform {
namespace {
constexpr qint64 kChunk = 64 * 1024;

// Bytes Windows-1252 leaves undefined.
bool hasUndefined1252(const QByteArray& b)
{
    for (const char c : b) {
        // Where char is signed, 0x81 would compare as -127 and match nothing, hence the cast.
        const auto u = static_cast<unsigned char>(c);
        if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D)
            return true;
    }
    return false;
}
}  // namespace

// State carries over between calls: odd_ keeps half a unit and high_ a high surrogate whose
// partner may open the next chunk. A call can therefore return nothing although it was given
// bytes.
QByteArray Utf16ToUtf8::convert(const QByteArray& bytes, bool end)
{
    QByteArray b = odd_ + bytes;
    odd_.clear();
    if (b.size() % 2) {
        odd_ = b.right(1);
        b.chop(1);
    }
    QString out;
    out.reserve(b.size() / 2 + 1);
    const auto* d = reinterpret_cast<const unsigned char*>(b.constData());
    for (qsizetype i = 0; i + 1 < b.size(); i += 2) {
        const char16_t u = little_ ? char16_t(d[i] | (d[i + 1] << 8)) : char16_t((d[i] << 8) | d[i + 1]);
        if (high_) {
            if (QChar::isLowSurrogate(u)) {
                out.append(QChar(high_));
                out.append(QChar(u));
                high_ = 0;
                continue;
            }
            // The pending high surrogate found no partner: NUL stands for it, and the current unit
            // is still handled below, as it may be a high surrogate itself.
            out.append(QChar(u'\0'));
            high_ = 0;
        }
        if (QChar::isHighSurrogate(u))
            high_ = u;
        else
            out.append(QChar::isLowSurrogate(u) ? QChar(u'\0') : QChar(u));
    }
    if (end) {
        if (high_ || !odd_.isEmpty())
            out.append(QChar(u'\0'));
        high_ = 0;
        odd_.clear();
    }
    return out.toUtf8();
}

LineReader::LineReader() = default;
LineReader::~LineReader() = default;

bool LineReader::open(const QString& path)
{
    close();
    file_.setFileName(path);
    if (!openRegularFile(file_, &why_))
        return false;
    // peek() leaves the read position alone, so a file without a mark loses no bytes; the skip
    // below keeps a mark out of the first line.
    const QByteArray start = file_.peek(3);
    qint64 skip = 0;
    std::optional<bool> little;  // a UTF-16 file's byte order
    if (start.startsWith("\xEF\xBB\xBF")) {
        utf8_ = true;
        skip = 3;
    } else if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF")) {
        little = start.startsWith("\xFF\xFE");
        // Set for UTF-16 too, because decode() sees the converter's UTF-8 output.
        utf8_ = true;
        skip = 2;
    }
    file_.skip(skip);
    if (little)
        utf16_ = std::make_unique<Utf16ToUtf8>(*little);
    return true;
}

void LineReader::close()
{
    file_.close();
    why_.clear();
    buffer_.clear();
    pos_ = 0;
    eof_ = false;
    utf8_ = false;
    sawInvalid_ = false;
    utf16_.reset();
}

// True means "look again", not that buffer_ grew: a lone odd byte of UTF-16 adds nothing yet. At
// the end of the file the converter's leftover is delivered once with true, and the following call
// gives false.
bool LineReader::fill()
{
    if (eof_ || !file_.isOpen())
        return false;
    const QByteArray raw = file_.read(kChunk);
    if (raw.isEmpty()) {
        eof_ = true;
        if (utf16_) {
            const QByteArray rest = utf16_->convert(QByteArray(), true);
            if (!rest.isEmpty()) {
                buffer_ += rest;
                return true;
            }
        }
        return false;
    }
    buffer_ += utf16_ ? utf16_->convert(raw) : raw;
    return true;
}

bool LineReader::atEnd()
{
    while (pos_ >= buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
        if (!fill())
            return true;
    }
    return false;
}

// An invalid line still gets its text; the flag is what tells the caller. sawInvalid_ stays set
// until close().
void LineReader::decode(const QByteArray& bytes, Line& line)
{
    bool bad = bytes.contains('\0');
    if (utf8_) {
        bad = bad || !isValidUtf8(bytes);
        line.text = QString::fromUtf8(bytes);
    } else if (isValidUtf8(bytes)) {
        line.text = QString::fromUtf8(bytes);
    } else {
        bad = bad || hasUndefined1252(bytes);
        line.text = fromWindows1252(bytes);
    }
    line.bytes = bytes.size();
    line.invalid = bad;
    sawInvalid_ = sawInvalid_ || bad;
}

// The first line end at or after `from` in the buffer and its length; -1 when the buffer
// holds none yet, *resume then saying where to look on once more is read (a CR at the very
// end waits for the byte after it, unless the file has no more).
qsizetype LineReader::findEnd(qsizetype from, int* length, qsizetype* resume) const
{
    const char* d = buffer_.constData();
    const qsizetype n = buffer_.size();
    *resume = n;
    *length = 1;
    for (qsizetype i = from; i < n; ++i) {
        if (d[i] == '\n')
            return i;
        if (d[i] == '\r') {
            // With "ab\r" at the end of a chunk, a "\n" opening the next one belongs to the same
            // line end; answering now would produce an extra empty line.
            if (i + 1 < n) {
                *length = d[i + 1] == '\n' ? 2 : 1;
                return i;
            }
            if (eof_)
                return i;
            *resume = i;
            return -1;
        }
    }
    return -1;
}

// The rest of a line over the limit, skipped up to its end chunk by chunk: what has been
// looked at goes, only a CR waiting for its LF stays.
void LineReader::skipRest(qsizetype end, int length, qsizetype resume)
{
    while (end < 0) {
        buffer_.remove(0, resume);
        pos_ = 0;
        const bool more = fill();
        if (!more && buffer_.isEmpty())
            return;
        end = findEnd(0, &length, &resume);
        if (end < 0 && !more) {
            buffer_.clear();
            return;
        }
    }
    pos_ = end + length;
}

bool LineReader::next(Line& line)
{
    line = Line();
    if (atEnd())
        return false;
    // Consumed bytes are dropped only once 64 KiB have gathered, since removing them after every
    // short line would keep shifting the rest of the buffer.
    if (pos_ >= kChunk) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    qsizetype from = pos_;
    for (;;) {
        int length = 1;
        qsizetype resume = 0;
        const qsizetype end = findEnd(from, &length, &resume);
        // Without a line end yet, resume - pos_ is the length known so far, so an endless line is
        // caught early. Exactly kMaxLineBytes still passes.
        if ((end >= 0 ? end : resume) - pos_ > kMaxLineBytes) {
            line.tooLong = true;
            skipRest(end, length, resume);
            return true;
        }
        if (end >= 0) {
            decode(buffer_.mid(pos_, end - pos_), line);
            pos_ = end + length;
            return true;
        }
        from = resume;
        // For a file ending in "abc\r", fill() fails with from at 3 and the size at 4, so the loop
        // runs again; with eof_ now set, findEnd() accepts the CR and the line counts as ended.
        if (!fill() && (!eof_ || from >= buffer_.size())) {
            // The last line, without an end of its own.
            decode(buffer_.mid(pos_), line);
            line.ended = false;
            pos_ = buffer_.size();
            return true;
        }
    }
}

// Works on a copy, one character for one, so the length is kept: CR LF becomes two blanks.
QString withoutControls(const QString& text)
{
    QString r = text;
    for (QChar& c : r) {
        const char16_t u = c.unicode();
        if (u == u'\t')
            continue;
        if (u == u'\n' || u == u'\r')
            c = u' ';
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = u'?';
    }
    return r;
}

}  // namespace platform

#include "platform/text/LineReader.h"

#include "platform/text/Windows1252.h"


namespace platform {
namespace {
constexpr qint64 kChunk = 64 * 1024;

qsizetype findBreak(const QByteArray& b, qsizetype from)
{
    const char* d = b.constData();
    for (qsizetype i = from, n = b.size(); i < n; ++i)
        if (d[i] == '\n' || d[i] == '\r')
            return i;
    return -1;
}

// Bytes Windows-1252 leaves undefined.
bool hasUndefined1252(const QByteArray& b)
{
    for (const char c : b) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D)
            return true;
    }
    return false;
}
}  // namespace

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
    if (!file_.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file_.peek(3);
    if (start.startsWith("\xEF\xBB\xBF")) {
        utf8_ = true;
        file_.skip(3);
    } else if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF")) {
        utf16_ = std::make_unique<Utf16ToUtf8>(start.startsWith("\xFF\xFE"));
        utf8_ = true;
        file_.skip(2);
    }
    return true;
}

void LineReader::close()
{
    file_.close();
    buffer_.clear();
    pos_ = 0;
    eof_ = false;
    utf8_ = false;
    sawInvalid_ = false;
    utf16_.reset();
}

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
    line.invalid = bad;
    sawInvalid_ = sawInvalid_ || bad;
}

bool LineReader::next(Line& line)
{
    line = Line();
    if (atEnd())
        return false;
    if (pos_ >= kChunk) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    // Consumes the break at i (CR LF as one).
    const auto takeBreak = [&](qsizetype i) {
        if (buffer_.at(i) == '\r') {
            if (i + 1 >= buffer_.size())
                fill();
            if (i + 1 < buffer_.size() && buffer_.at(i + 1) == '\n')
                ++i;
        }
        pos_ = i + 1;
    };
    qsizetype from = pos_;
    for (;;) {
        const qsizetype i = findBreak(buffer_, from);
        if (i >= 0 && i - pos_ <= kMaxLineBytes) {
            const QByteArray bytes = buffer_.mid(pos_, i - pos_);
            takeBreak(i);
            decode(bytes, line);
            return true;
        }
        if (i >= 0 || buffer_.size() - pos_ > kMaxLineBytes) {
            // Too long: what is left of it is skipped up to its break, chunk by chunk.
            line.tooLong = true;
            qsizetype j = i;
            while (j < 0) {
                buffer_.clear();
                pos_ = 0;
                if (!fill())
                    return true;
                j = findBreak(buffer_, 0);
            }
            takeBreak(j);
            return true;
        }
        from = buffer_.size();
        if (!fill()) {
            const QByteArray bytes = buffer_.mid(pos_);
            pos_ = buffer_.size();
            decode(bytes, line);
            return true;
        }
    }
}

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

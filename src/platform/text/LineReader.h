#pragma once
// Outside text files read as a stream of lines, with bounds, and their text made safe to
// print or to write into a report.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace platform {

// UTF-16 text turned into UTF-8 chunk by chunk. A unit that pairs with nothing (a lone
// surrogate, an odd last byte) becomes NUL, which the line reader refuses.
class Utf16ToUtf8 {
public:
    explicit Utf16ToUtf8(bool littleEndian) : little_(littleEndian) {}
    // The UTF-8 of the next bytes; `end` after the last ones.
    QByteArray convert(const QByteArray& bytes, bool end = false);

private:
    bool little_;
    QByteArray odd_;
    char16_t high_ = 0;
};

// Reads a file line by line. A UTF-8 byte-order mark makes the whole file UTF-8 and a UTF-16
// one (either order) is decoded; otherwise each line is UTF-8 when it is valid UTF-8, else
// Windows-1252. A line is invalid when it holds a NUL byte or a sequence the file's encoding
// does not allow: broken UTF-8 after a UTF-8 mark, a unit UTF-16 cannot pair, or one of the
// five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) in a line read as
// Windows-1252. A line longer than kMaxLineBytes is handed back empty and marked, its bytes
// skipped without being held: the reader never keeps more than one buffer beyond that limit.
class LineReader {
public:
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;
    // Fields a line may hold; a line with more is not a record of any layout read here.
    static constexpr int kMaxFields = 1000;

    struct Line {
        QString text;
        qsizetype bytes = 0;    // its length without its end (UTF-8 for UTF-16); 0 when tooLong
        bool tooLong = false;   // over kMaxLineBytes: text is empty
        bool invalid = false;   // a NUL byte or a sequence the file's encoding does not allow
        bool ended = true;      // false for a last line the file ends in without its line end
    };

    LineReader();
    ~LineReader();
    // False when the file cannot be opened or is not a regular file (a FIFO, a device, a
    // folder: refused without waiting on it); errorString() tells why. LF, CR LF and a lone
    // CR each end a line.
    bool open(const QString& path);
    QString errorString() const { return why_.isEmpty() ? file_.errorString() : why_; }
    bool atEnd();
    // The next line; false at the end of the file. The end of the last line is optional: a
    // file ending in a line end has no empty line after it.
    bool next(Line& line);
    // Whether a line read so far was invalid.
    bool sawInvalid() const { return sawInvalid_; }
    void close();

private:
    bool fill();
    qsizetype findEnd(qsizetype from, int* length, qsizetype* resume) const;
    void skipRest(qsizetype end, int length, qsizetype resume);
    void decode(const QByteArray& bytes, Line& line);
    QFile file_;
    QString why_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool eof_ = false;
    bool utf8_ = false;
    bool sawInvalid_ = false;
    std::unique_ptr<Utf16ToUtf8> utf16_;
};

// The text with every C0 and C1 control but TAB replaced ("?"; a line break becomes a
// blank), so that an escape sequence from a file never reaches a terminal or a report.
QString withoutControls(const QString& text);

}  // namespace platform

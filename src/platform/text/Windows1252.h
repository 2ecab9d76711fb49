#pragma once
// Windows-1252 for the text files exchanged with Windows users: Latin-1 with the table
// of 0x80-0x9F. No ICU names involved.
#include <QByteArray>
#include <QString>

namespace platform {
// Characters outside Windows-1252 become "?"; *lossless tells whether any did.
QByteArray toWindows1252(const QString& text, bool* lossless = nullptr);
// The five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the
// same value, so every byte string decodes and re-encodes unchanged.
QString fromWindows1252(const QByteArray& bytes);
// Text for a Windows user's file: line breaks turned into CR LF (an existing CR LF is
// kept), then encoded in Windows-1252.
QByteArray toWindowsText(const QString& text, bool* lossless = nullptr);
// An input file's text: UTF-8 when it carries a UTF-8 byte-order mark (dropped) or is
// valid UTF-8, else Windows-1252.
QString decodeInputText(const QByteArray& bytes);
bool isValidUtf8(const QByteArray& bytes);
}

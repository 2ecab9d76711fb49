/*
 * Builds up a long text in a QString used as a raw buffer. Sizes are kept in bytes, two per
 * character: m_capacidad is the buffer's size and m_usado the part that holds text, so whatever
 * lies past m_usado must not be read. Methods that add text check the new size against the 32-bit
 * limits, grow the buffer when it is too small and then copy bytes, so a failed size check leaves
 * the text unchanged.
 */
#include "json/cStringBuilder.h"

#include "platform/core/KtError.h"

#include <cstring>
#include <limits>

namespace {

[[noreturn]] void desborde(const char* rutina)
{
    throw KtError(6, QStringLiteral("Overflow"), QStringLiteral("cStringBuilder"), QString::fromLatin1(rutina));
}

[[noreturn]] void fueraDeRango(const char* rutina)
{
    throw KtError(9, QStringLiteral("Subscript out of range"), QStringLiteral("cStringBuilder"),
                  QString::fromLatin1(rutina));
}

// A size in bytes as the 32-bit arithmetic computes it.
qint32 bytes32(qint64 v, const char* rutina)
{
    // Callers compute in 64 bits: 1073741824 characters need 2147483648 bytes, one more than fits,
    // and raise KtError 6 instead of wrapping.
    if (v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min())
        desborde(rutina);
    return qint32(v);
}

}  // namespace

void cStringBuilder::setChunkSize(qint32 iChunkSize)
{
    const qint32 bytes = bytes32(qint64(iChunkSize) * 2, "ChunkSize");
    // Growth adds whole chunks until the text fits: a chunk below one character never would.
    if (bytes < 2)
        throw KtError(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("cStringBuilder"),
                      QStringLiteral("ChunkSize"));
    m_trozo = bytes;
}

QString cStringBuilder::toString() const
{
    if (m_usado == 0)
        return QString();
    return m_buffer.left(m_usado / 2);
}

void cStringBuilder::crecer(qint64 bytes)
{
    // `bytes` is the whole size needed, not the increase. With 200-byte chunks, an empty buffer
    // asked for 450 goes 200, 400, 600.
    qint32 nueva = m_capacidad;
    do {
        nueva = bytes32(qint64(nueva) + m_trozo, "Grow");
    } while (nueva < bytes);
    // The string's own storage grows geometrically, so a long run of growth copies the
    // text a few times only; the spare room is never read, so it is left as it comes.
    if (nueva / 2 > m_buffer.capacity())
        m_buffer.reserve(qMax<qsizetype>(nueva / 2, m_buffer.capacity() * 2));
    m_buffer.resize(nueva / 2);
    m_capacidad = nueva;
}

void cStringBuilder::TheString(const QString& sThis)
{
    if (sThis.isEmpty()) {
        Clear();
        return;
    }
    const qint32 bytes = bytes32(qint64(sThis.size()) * 2, "TheString");
    if (m_capacidad < bytes)
        crecer(bytes);
    std::memcpy(m_buffer.data(), sThis.constData(), size_t(bytes));
    m_usado = bytes;
}

void cStringBuilder::Clear()
{
    m_buffer = QString();
    m_usado = 0;
    // Must fall with the buffer, or the next append would skip growing and copy into storage that
    // is gone.
    m_capacidad = 0;
}

void cStringBuilder::AppendNL(const QString& sThis)
{
    Append(sThis);
    appendView(u"\r\n");
}

void cStringBuilder::Append(const QString& sThis)
{
    appendView(sThis);
}

void cStringBuilder::appendView(QStringView s)
{
    if (s.isEmpty())
        return;
    const qint32 largo = bytes32(qint64(s.size()) * 2, "Append");
    const qint32 total = bytes32(qint64(m_usado) + largo, "Append");
    if (total > m_capacidad)
        crecer(total);
    std::memcpy(reinterpret_cast<char*>(m_buffer.data()) + m_usado, s.data(), size_t(largo));
    m_usado = total;
}

void cStringBuilder::Insert(qint32 iIndex, const QString& sThis)
{
    // Indexes count characters from 0; one equal to the length is accepted and appends.
    if (iIndex < 0 || qint64(iIndex) * 2 > m_usado)
        fueraDeRango("Insert");
    const qint32 largo = bytes32(qint64(sThis.size()) * 2, "Insert");
    const qint32 total = bytes32(qint64(m_usado) + largo, "Insert");
    if (largo == 0)
        return;
    if (total > m_capacidad)
        crecer(total);
    char* base = reinterpret_cast<char*>(m_buffer.data());
    const qint32 desde = iIndex * 2;
    // The tail must move before the gap is filled, and its old and new places can overlap. "XY"
    // into "abcd" at 1 moves 6 bytes from 2 to 6, giving "aXYbcd".
    std::memmove(base + desde + largo, base + desde, size_t(m_usado - desde));
    std::memcpy(base + desde, sThis.constData(), size_t(largo));
    m_usado = total;
}

void cStringBuilder::Remove(qint32 iIndex, qint32 lLen)
{
    if (iIndex < 0 || lLen < 0 || qint64(iIndex) * 2 > m_usado)
        fueraDeRango("Remove");
    const qint32 fin = bytes32((qint64(iIndex) + lLen) * 2, "Remove");
    if (fin > m_usado)
        fueraDeRango("Remove");
    char* base = reinterpret_cast<char*>(m_buffer.data());
    // "abcdef" with index 1 and length 2 moves the 6 bytes at 6 down to 2 and leaves 8 in use:
    // "adef".
    std::memmove(base + iIndex * 2, base + fin, size_t(m_usado - fin));
    m_usado -= lLen * 2;
}

// Positions count from 1 here, unlike in Insert and Remove, and 0 stands for not found.
qint32 cStringBuilder::Find(QString sToFind, qint32 lStartIndex, qint32 compare) const
{
    if (sToFind.isEmpty())
        return 0;
    // The view ends at m_usado so that no match comes from the spare room.
    const QStringView texto(m_buffer.constData(), m_usado / 2);
    const qsizetype desde = lStartIndex > 0 ? qsizetype(lStartIndex) - 1 : 0;
    if (desde >= texto.size())
        return 0;
    const qsizetype p = texto.indexOf(sToFind, desde, compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return p < 0 ? 0 : qint32(p + 1);
}

void cStringBuilder::HeapMinimize()
{
    if (m_capacidad - m_usado <= m_trozo)
        return;
    qint32 nueva = m_capacidad;
    // Stops with at most one chunk spare and never cuts into the text: with 200-byte chunks, 1000
    // bytes held and 250 used shrink to 400.
    while (nueva - m_usado > m_trozo)
        nueva -= m_trozo;
    m_buffer.resize(nueva / 2);
    m_buffer.squeeze();
    m_capacidad = nueva;
}

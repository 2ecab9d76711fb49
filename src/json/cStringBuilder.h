#pragma once
// A growable text buffer for long texts built by many small appends. The buffer grows
// by whole chunks, so a run of appends copies the text only once per chunk. Sizes are
// kept in bytes (two per character) in 32-bit signed arithmetic; a size leaving that
// range fails with KtError 6 ("Overflow"), a position outside the text with KtError 9
// ("Subscript out of range"), and the text is then unchanged.
#include <QString>
#include <QtGlobal>

class cStringBuilder {
public:
    cStringBuilder() = default;

    qint32 Length() const { return m_usado / 2; }
    qint32 Capacity() const { return m_capacidad / 2; }
    qint32 ChunkSize() const { return m_trozo / 2; }
    // In characters; the value must be at least 1.
    void setChunkSize(qint32 iChunkSize);

    QString toString() const;
    void TheString(const QString& sThis);
    void Clear();

    void AppendNL(const QString& sThis);
    void Append(const QString& sThis);
    void AppendByVal(QString sThis) { Append(sThis); }
    // iIndex counts from 0; iIndex == Length adds at the end.
    void Insert(qint32 iIndex, const QString& sThis);
    void InsertByVal(qint32 iIndex, QString sThis) { Insert(iIndex, sThis); }
    void Remove(qint32 iIndex, qint32 lLen);
    // 1-based position of the first occurrence within the text, 0 when none (also for
    // an empty sToFind). lStartIndex counts from 1; compare 1 folds case.
    qint32 Find(QString sToFind, qint32 lStartIndex = 1, qint32 compare = 0) const;
    void HeapMinimize();

private:
    void appendView(QStringView s);
    // Raises the capacity by whole chunks until it holds `bytes`.
    void crecer(qint64 bytes);

    QString m_buffer;          // Capacity characters; the first Length are the text
    qint32 m_trozo = 16384;    // chunk, bytes
    qint32 m_usado = 0;        // used length, bytes
    qint32 m_capacidad = 0;    // bytes
};

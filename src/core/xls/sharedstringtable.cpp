#include "sharedstringtable.h"

#include "biffbytes.h"
#include "xlserror.h"

#include <algorithm>
#include <vector>

namespace {

[[noreturn]] void damaged()
{
    throw XlsError(QStringLiteral("Excelファイルの内容が壊れています (共有文字列テーブル)。"));
}

// Reads the SST data as one sequence that is split over records; only the character data of
// a string carries a fresh option byte at the start of each continuation.
class SegmentReader final
{
public:
    explicit SegmentReader(const BiffRecords &records) : m_records(records)
    {
        // What the records after each one hold, so that a length read from the file can be
        // checked against the bytes that are really left before anything is reserved for it.
        m_after.assign(records.size(), 0);
        for (size_t i = records.size(); i-- > 1;)
            m_after[i - 1] = m_after[i] + records[i].data.size();
    }

    qsizetype remaining() const { return m_records[m_segment].data.size() - m_pos; }
    // Every byte left in this record and the ones after it.
    qsizetype left() const { return remaining() + m_after[m_segment]; }

    // Running out of records means truncated data, so reading stops with an error instead of going
    // past the end.
    void nextSegment()
    {
        if (m_segment + 1 >= m_records.size())
            damaged();
        ++m_segment;
        m_pos = 0;
    }

    quint8 u8()
    {
        // A loop, not a single test, because a continuation may be empty.
        while (remaining() == 0)
            nextSegment();
        return quint8(m_records[m_segment].data[m_pos++]);
    }

    quint16 u16()
    {
        // The low byte is read in a statement of its own to fix the order; the two bytes may lie
        // in different records.
        const quint16 low = u8();
        return quint16(low | (u8() << 8));
    }

    quint32 u32()
    {
        const quint32 low = u16();
        return low | (quint32(u16()) << 16);
    }

    QByteArray bytes(qsizetype count)
    {
        // A length from a damaged or crafted file (the phonetic block's is 32 bits) must not
        // reserve gigabytes: more than the records hold is damage.
        if (count > left())
            damaged();
        QByteArray result;
        result.reserve(count);
        while (result.size() < count) {
            while (remaining() == 0)
                nextSegment();
            const qsizetype n = std::min(count - result.size(), remaining());
            result.append(m_records[m_segment].data.constData() + m_pos, n);
            m_pos += n;
        }
        return result;
    }

    QString characters(int count, bool highByte)
    {
        if (count > left())
            damaged();
        QString text;
        text.reserve(count);
        while (text.size() < count) {
            if (remaining() == 0) {
                nextSegment();
                highByte = (u8() & 0x01) != 0;
            }
            const int size = highByte ? 2 : 1;
            const qsizetype n = std::min<qsizetype>(count - text.size(), remaining() / size);
            if (n == 0)
                damaged();
            const QByteArray &data = m_records[m_segment].data;
            for (qsizetype i = 0; i < n; ++i) {
                const qsizetype at = m_pos + i * size;
                text.append(QChar(highByte ? BiffBytes::u16(data, at) : BiffBytes::u8(data, at)));
            }
            m_pos += n * size;
        }
        return text;
    }

private:
    const BiffRecords &m_records;
    std::vector<qsizetype> m_after;
    size_t m_segment = 0;
    qsizetype m_pos = 0;
};

} // namespace

void SharedStringTable::load(const BiffRecords &records)
{
    m_entries.clear();
    m_plain.clear();
    if (records.empty() || records.front().type != BiffType::Sst)
        damaged();
    SegmentReader reader(records);
    m_totalReferences = reader.u32();
    const quint32 unique = reader.u32();
    // The count is the file's word: a damaged one must not reserve more entries than the
    // records can hold, each string taking at least its three header bytes.
    qsizetype bytes = 0;
    for (const BiffRecord &record : records)
        bytes += record.data.size();
    m_entries.reserve(std::min<size_t>(unique, size_t(bytes / 3)));
    for (quint32 i = 0; i < unique; ++i) {
        Entry entry;
        // The order is fixed by the format: length, flags and the optional sizes come first, then
        // the characters, then the runs and phonetic data those sizes describe.
        const quint16 length = reader.u16();
        const quint8 flags = reader.u8();
        const quint16 runCount = (flags & 0x08) ? reader.u16() : 0;
        const quint32 phoneticSize = (flags & 0x04) ? reader.u32() : 0;
        entry.text = reader.characters(length, (flags & 0x01) != 0);
        // The flag describes only the first piece. A later piece may hold wider characters, so the
        // whole text is checked before one-byte storage is kept.
        entry.compressed = (flags & 0x01) == 0 && BiffBytes::fitsCompressed(entry.text);
        entry.runs = reader.bytes(qsizetype(runCount) * 4);
        entry.phonetic = reader.bytes(qsizetype(phoneticSize));
        // Text with runs or phonetic data is left out, or a plain cell could pick up another
        // cell's formatting. Of equal plain texts the first wins, while the others keep their
        // entries and indexes.
        if (entry.runs.isEmpty() && entry.phonetic.isEmpty() && !m_plain.contains(entry.text))
            m_plain.insert(entry.text, i);
        m_entries.push_back(std::move(entry));
    }
}

// Returns the index of an equal plain string or appends a new one. The reference total is not
// touched; that is left to changeReferences.
quint32 SharedStringTable::add(const QString &text)
{
    if (text.size() > 32767)
        throw XlsError(QStringLiteral("セルに書ける文字数 (32767文字) を超えています。"));
    const auto found = m_plain.constFind(text);
    if (found != m_plain.constEnd())
        return found.value();
    Entry entry;
    entry.text = text;
    // New text is always stored as UTF-16LE so that Japanese and Latin text take one path.
    entry.compressed = false;
    const quint32 index = quint32(m_entries.size());
    m_entries.push_back(std::move(entry));
    m_plain.insert(text, index);
    return index;
}

// Never falls below zero: a total of 5 changed by -7 becomes 0.
void SharedStringTable::changeReferences(qint64 delta)
{
    m_totalReferences = std::max<qint64>(0, m_totalReferences + delta);
}

// An index outside the table gives an empty text, not an error.
QString SharedStringTable::text(quint32 index) const
{
    return index < m_entries.size() ? m_entries[index].text : QString();
}

// Lays the strings out over as many records as they need and notes the position of every
// perBucket-th string for EXTSST. streamOffset must be the place where the SST record's header
// will stand, or those positions are wrong.
BiffRecords SharedStringTable::records(qint64 streamOffset) const
{
    constexpr qsizetype max = BiffType::MaxRecordData;
    const quint32 count = uniqueCount();
    // At least 8 strings per bucket and never more than 128 buckets.
    const quint32 perBucket = std::max<quint32>(8, (count + 127) / 128);

    BiffRecords out;
    QByteArray current;
    quint16 type = BiffType::Sst;
    qint64 recordStart = streamOffset;
    // Closes the current record and starts a continuation. The start advances by the 4 header
    // bytes plus the data, so the size must be added before the buffer is cleared.
    auto flush = [&] {
        out.push_back(BiffRecord{type, current, -1});
        recordStart += 4 + current.size();
        current.clear();
        type = BiffType::Continue;
    };

    BiffBytes::appendU32(current, quint32(std::max<qint64>(m_totalReferences, 0)));
    BiffBytes::appendU32(current, count);

    QByteArray buckets;
    for (quint32 i = 0; i < count; ++i) {
        const Entry &entry = m_entries[i];
        const int charSize = entry.compressed ? 1 : 2;
        // Length and flags take 3 bytes; a two-byte string with runs thus needs 3+2+2 = 7 free
        // bytes to begin in this record.
        const qsizetype header = 3 + (entry.runs.isEmpty() ? 0 : 2) + (entry.phonetic.isEmpty() ? 0 : 4);
        // A string's header never stands apart from its first character.
        if (current.size() + header + (entry.text.isEmpty() ? 0 : charSize) > max)
            flush();
        // Comes after the possible flush, so it names the record the string really starts in. With
        // streamOffset 1000 the first string follows the 8 bytes of counts: stream position 1012,
        // and 12 from the record's start.
        if (i % perBucket == 0) {
            BiffBytes::appendU32(buckets, quint32(recordStart + 4 + current.size()));
            BiffBytes::appendU16(buckets, quint16(4 + current.size()));
            BiffBytes::appendU16(buckets, 0);
        }
        const quint8 highByte = entry.compressed ? 0x00 : 0x01;
        BiffBytes::appendU16(current, quint16(entry.text.size()));
        BiffBytes::appendU8(current, quint8(highByte | (entry.runs.isEmpty() ? 0 : 0x08) |
                                            (entry.phonetic.isEmpty() ? 0 : 0x04)));
        if (!entry.runs.isEmpty())
            BiffBytes::appendU16(current, quint16(entry.runs.size() / 4));
        if (!entry.phonetic.isEmpty())
            BiffBytes::appendU32(current, quint32(entry.phonetic.size()));

        qsizetype done = 0;
        while (done < entry.text.size()) {
            // Whole characters only: 5 free bytes take 2 two-byte characters and the last byte
            // stays unused.
            const qsizetype room = (max - current.size()) / charSize;
            if (room == 0) {
                // Characters go on in the next record after an option byte of their own.
                flush();
                BiffBytes::appendU8(current, highByte);
                continue;
            }
            const qsizetype n = std::min(room, entry.text.size() - done);
            BiffBytes::appendCharacters(current, QStringView(entry.text).mid(done, n), entry.compressed);
            done += n;
        }
        // A run of 4 bytes is kept together in one record.
        for (qsizetype at = 0; at < entry.runs.size(); at += 4) {
            if (current.size() + 4 > max)
                flush();
            current.append(entry.runs.mid(at, 4));
        }
        // Phonetic data, unlike runs, may be cut at any byte.
        for (qsizetype at = 0; at < entry.phonetic.size();) {
            if (current.size() == max)
                flush();
            const qsizetype n = std::min(max - current.size(), entry.phonetic.size() - at);
            current.append(entry.phonetic.mid(at, n));
            at += n;
        }
    }
    // Writes what is still pending; an empty table still gives one SST record with the two counts.
    flush();

    // At 8 bytes for each of at most 128 buckets plus 2, this is 1026 bytes at most and fits one
    // record.
    QByteArray extSst;
    BiffBytes::appendU16(extSst, quint16(perBucket));
    extSst.append(buckets);
    out.push_back(BiffRecord{BiffType::ExtSst, extSst, -1});
    return out;
}

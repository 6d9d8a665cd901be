#pragma once

#include "biffrecord.h"

#include <QHash>
#include <QString>

#include <vector>

// The workbook's shared string table (SST and its CONTINUE records) with the strings the
// template already holds, rich-text runs and phonetic data kept byte for byte, and the
// strings added for new text cells.
class SharedStringTable final
{
public:
    // `records`: the SST record followed by its CONTINUE records. Throws XlsError on damage.
    void load(const BiffRecords &records);

    // Index of a plain string equal to `text`, adding one when there is none.
    quint32 add(const QString &text);
    // Keeps the total count of LABELSST references in step with the cells.
    void changeReferences(qint64 delta);

    quint32 uniqueCount() const { return quint32(m_entries.size()); }
    QString text(quint32 index) const;

    // SST, CONTINUE and EXTSST records laid out for a stream in which the SST record starts
    // at `streamOffset` (the EXTSST buckets hold absolute positions).
    BiffRecords records(qint64 streamOffset) const;

private:
    struct Entry
    {
        QString text;
        bool compressed = false;
        QByteArray runs;     // 4 bytes per formatting run
        QByteArray phonetic; // ExtRst data
    };

    std::vector<Entry> m_entries;
    QHash<QString, quint32> m_plain;
    qint64 m_totalReferences = 0;
};

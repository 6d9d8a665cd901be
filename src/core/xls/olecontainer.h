#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The OLE2 compound file around a workbook, held in memory: every stream and storage of the
// template with its data and class id, so that a workbook can be written back with one stream
// replaced and everything else as it was.
class OleContainer final
{
public:
    struct Entry
    {
        QByteArray name; // UTF-8, as libgsf names the entries ("\x05SummaryInformation")
        bool storage = false;
        QByteArray classId; // 16 bytes; storages only
        QByteArray data;    // streams only
        std::vector<Entry> children;
    };

    // Throws XlsError when the file is missing, unreadable or not a compound file.
    static OleContainer read(const QString &path);

    // A stream or storage directly below the root, or nullptr.
    const Entry *child(const QByteArray &name) const;

    // The compound file's bytes with the data of the top-level stream `streamName` replaced.
    // Throws XlsError when libgsf fails.
    QByteArray write(const QByteArray &streamName, const QByteArray &streamData) const;

private:
    Entry m_root;
};

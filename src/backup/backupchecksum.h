#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// The SHA-256 checksum file written beside each backup this program makes
// ("<backup>.sha256", in the form sha256sum reads), so that a restore can tell a backup that
// was damaged or altered since from the one that was written: gbak itself restores many a
// damaged backup without a word.
namespace BackupChecksum {

enum class Verdict {
    Matches,
    // The backup's content is not what was written.
    Differs,
    // No checksum file: a backup of an older version or of another program.
    Missing,
    // The checksum file cannot be read or holds no checksum.
    Unreadable,
};

// The checksum file of a backup.
QString fileFor(const QString &backup);
// The file's SHA-256 in lower-case hex; empty when it cannot be read. `between` runs after
// each few megabytes (a window keeps itself painted meanwhile).
QByteArray ofFile(const QString &path, const std::function<void()> &between = {});
// Writes the checksum file of a backup whose checksum is known (mode 0600, in one step);
// false with the reason in *error.
bool write(const QString &backup, const QByteArray &hexDigest, QString *error = nullptr);
// Removes the checksum file (before the backup it described is replaced).
void remove(const QString &backup);
Verdict verify(const QString &backup, const std::function<void()> &between = {});

// A cheap look at gbak's backup format: the file opens with the backup record and is made of
// whole blocks. A file cut short after gbak wrote it fails; false names the problem in
// *problem. (Damage inside the file is what the checksum and a trial restore find.)
bool looksComplete(const QString &path, QString *problem = nullptr);

// When gbak made the backup, as its header records it (a copy of the file keeps it, unlike
// the file's own time); invalid when the header does not say.
QDateTime madeAt(const QString &path);

} // namespace BackupChecksum

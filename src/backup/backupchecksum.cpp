/*
 * Computes, stores and compares the checksum that lies beside a backup, and reads the start of
 * gbak's format to judge a file's form and date. write() and verify() share one line format, of
 * which verify() uses only the first word. Nothing is kept between calls; a failure comes back as
 * an empty value, false or a Verdict.
 */
#include "backupchecksum.h"

#include "scratchfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace BackupChecksum {

namespace {

constexpr int kPrivateFile = 0600;
const QString kSuffix = QStringLiteral(".sha256");
const QString kInfix = QStringLiteral(".clocklog-part-");

// gbak's record and attribute numbers that frame a backup.
constexpr char kBackupRecord = 0;    // rec_burp
constexpr char kFormatAttribute = 2; // att_backup_format
constexpr char kAttributesEnd = 0;   // att_end
constexpr int kDateAttribute = 1;    // att_backup_date
// The unit in which gbak writes a backup file.
constexpr qint64 kBlock = 512;

} // namespace

QString fileFor(const QString &backup)
{
    return backup + kSuffix;
}

// Reads in chunks so that memory use does not grow with the backup: 10 MiB is read as 4, 4 and 2
// MiB, with `between` run three times. An empty file gives the digest of no data, not an empty
// result.
QByteArray ofFile(const QString &path, const std::function<void()> &between)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr qint64 kChunk = 4 * 1024 * 1024;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunk);
        // A read error must not end in a digest of only the part read so far.
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return {};
        hash.addData(chunk);
        if (between)
            between();
    }
    return hash.result().toHex();
}

bool write(const QString &backup, const QByteArray &hexDigest, QString *error)
{
    const QString target = fileFor(backup);
    ScratchFile scratch(target, kInfix, true);
    QString why;
    if (scratch.isValid()) {
        QFile file(scratch.path());
        // The name goes in without its folder, so the backup and its checksum file can be moved
        // together.
        const QByteArray line = hexDigest + "  " + QFile::encodeName(QFileInfo(backup).fileName()) + '\n';
        // write() may only fill QFile's buffer, so flush() is needed to notice a full disk before
        // the scratch file replaces the target.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(line) == line.size() &&
            file.flush()) {
            file.close();
            if (scratch.replaceTarget(kPrivateFile))
                return true;
            why = scratch.errorString();
        } else {
            why = file.errorString();
        }
    } else {
        why = scratch.errorString();
    }
    if (error)
        *error = why;
    return false;
}

void remove(const QString &backup)
{
    QFile::remove(fileFor(backup));
}

Verdict verify(const QString &backup, const std::function<void()> &between)
{
    const QString checksumFile = fileFor(backup);
    if (!QFileInfo::exists(checksumFile))
        return Verdict::Missing;
    QFile file(checksumFile);
    if (!file.open(QIODevice::ReadOnly))
        return Verdict::Unreadable;
    // Lower-cased because toHex() gives lower case; a checksum in capitals therefore still
    // matches.
    const QByteArray expected = file.read(4096).trimmed().split(' ').value(0).toLower();
    // SHA-256 has 32 bytes, hence 64 hex digits. Only the length is tested: 64 other characters
    // end as Differs.
    if (expected.size() != 64)
        return Verdict::Unreadable;
    // A backup that cannot be read gives an empty digest, which never equals 64 characters, so it
    // also ends as Differs.
    return ofFile(backup, between) == expected ? Verdict::Matches : Verdict::Differs;
}

bool looksComplete(const QString &path, QString *problem)
{
    auto fail = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray head = file.read(3);
    // The size is tested first because at() needs a valid index. An empty file fails here, before
    // the block test, which a size of 0 would pass.
    if (head.size() < 3 || head.at(0) != kBackupRecord || head.at(1) != kFormatAttribute)
        return fail(QStringLiteral("gbak のバックアップファイルの形式ではありません。"));
    // gbak writes whole blocks, the last one included: a file that ends within a block was
    // cut short after gbak wrote it.
    if (file.size() % kBlock != 0)
        return fail(QStringLiteral("バックアップファイルが途中で終わっています。"));
    return true;
}

QDateTime madeAt(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(512);
    if (head.size() < 3 || head.at(0) != kBackupRecord)
        return {};
    // The header's attributes: a number, a length of one byte and as many bytes, up to the
    // attributes' end.
    for (qsizetype at = 1; at + 1 < head.size() && head.at(at) != kAttributesEnd;) {
        // Where char is signed, a length of 200 would turn negative without the cast and move the
        // position backwards.
        const int attribute = static_cast<unsigned char>(head.at(at));
        const int length = static_cast<unsigned char>(head.at(at + 1));
        if (at + 2 + length > head.size())
            break;
        if (attribute == kDateAttribute) {
            // C's asctime(): "Sat Jan  2 00:26:18 2027".
            const QString text = QString::fromLatin1(head.mid(at + 2, length)).simplified();
            // simplified() reduces the two spaces before a one-digit day to one, as the format
            // expects, and the C locale reads the English names whatever the user's language.
            return QLocale::c().toDateTime(text, QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
        }
        at += 2 + length;
    }
    return {};
}

} // namespace BackupChecksum

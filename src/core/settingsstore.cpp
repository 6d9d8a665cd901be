/*
 * Holds settings as a layer of unsaved changes over a snapshot read from an INI file. Reads look
 * at removals first, then at pending writes, then at the snapshot, so a caller sees its own
 * changes before they reach the disk. sync() merges those changes over what the file holds at that
 * moment, writes and checks a temporary file, renames it into place and takes a new snapshot. A
 * key sits in m_pending or in m_removed, not in both, and the two are emptied only after a
 * successful rename.
 */
#include "settingsstore.h"

#include "settingsdefaults.h"
#include "settingskeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace K = SettingsKeys;
namespace D = SettingsDefaults;

namespace {
QString fullKey(const QString &group, const QString &key)
{
    // QSettings takes the part before the slash as the INI section: "Path" and "DBPath" give
    // "Path/DBPath", stored as DBPath under [Path].
    return group + QLatin1Char('/') + key;
}
} // namespace

namespace {

std::unique_ptr<QSettings> openForReading(const QString &file)
{
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    settings->setFallbacksEnabled(false);
    return settings;
}

// Flushes a file or folder to the disk, so that a power cut after the rename cannot leave a
// file that has its new name but not yet its contents.
bool syncToDisk(const QString &path, bool folder)
{
    // A folder cannot be opened for writing, so it is opened read-only; O_DIRECTORY makes the call
    // fail if the path is something else.
    const int fd =
        ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// The native format's file (CLOCKLOG.conf on this platform), which is INI text; the
// IniFormat constructor would name CLOCKLOG.ini instead.
SettingsStore::SettingsStore() : SettingsStore(QSettings(K::Organization, K::Application).fileName()) {}

SettingsStore::SettingsStore(const QString &iniFile) : m_file(iniFile)
{
    const QFileInfo info(m_file);
    m_fileExisted = info.exists();
    // A missing file is a normal start, not an unreadable one. Once m_unreadable is set nothing
    // clears it, so writeFile() refuses for the whole life of the object.
    if (m_fileExisted) {
        QFile probe(m_file);
        m_unreadable = !probe.open(QIODevice::ReadOnly);
    }
    m_settings = openForReading(m_file);
    if (m_settings->status() == QSettings::AccessError)
        m_unreadable = true;
}

// The result of this sync() is lost, so a caller that must report a failed write has to call
// sync() before the object ends.
SettingsStore::~SettingsStore()
{
    // As QSettings does: what was set and not yet written goes to the disk now.
    if (!m_pending.isEmpty() || !m_removed.isEmpty())
        sync();
}

QVariant SettingsStore::value(const QString &key) const
{
    // Removals are checked first because the snapshot still holds the old value until the next
    // successful sync().
    if (m_removed.contains(key))
        return {};
    const auto pending = m_pending.constFind(key);
    if (pending != m_pending.cend())
        return *pending;
    return m_settings->value(key);
}

bool SettingsStore::contains(const QString &group, const QString &key) const
{
    // A stored empty text counts as present; a key waiting to be removed counts as missing.
    return value(fullKey(group, key)).isValid();
}

QString SettingsStore::readString(const QString &group, const QString &key) const
{
    const QVariant value = this->value(fullKey(group, key));
    if (!value.isValid())
        return {};
    // A list (a value with commas in an INI file) is not a string value.
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString SettingsStore::readString(const QString &group, const QString &key, const QString &fallback) const
{
    // The fallback stands in only for a missing key. A stored empty text comes back empty, unlike
    // in readCopies(), which replaces it with the default.
    if (!contains(group, key))
        return fallback;
    return readString(group, key);
}

std::optional<int> SettingsStore::readIntOptional(const QString &group, const QString &key) const
{
    const QVariant value = this->value(fullKey(group, key));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    int result = 0;
    // A number from writeInt() is still an int while pending, but comes back as text once read
    // from the file, so both forms are accepted. The text " 12 " gives 12; "abc", empty text, a
    // number beyond int's range or a list such as "1,2" gives no value.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        result = value.toInt(&ok);
        break;
    case QMetaType::QString:
        result = value.toString().trimmed().toInt(&ok);
        break;
    default:
        break;
    }
    if (!ok)
        return std::nullopt;
    return result;
}

int SettingsStore::readInt(const QString &group, const QString &key, int fallback) const
{
    return readIntOptional(group, key).value_or(fallback);
}

void SettingsStore::writeValue(const QString &key, const QVariant &newValue)
{
    // A value written as it already stands is no change: a start that only confirms
    // FirstTime writes nothing, so it cannot fail on a full disk.
    const QVariant current = value(key);
    // Comparing as text lets the int 20 match a stored "20". Lists are left out because toString()
    // gives empty text for a list like "a,b", and writing empty text over it would then pass for
    // no change.
    if (current.isValid() && current.metaType().id() != QMetaType::QStringList &&
        current.toString() == newValue.toString())
        return;
    // Without this an earlier remove() would go on hiding the new value from value().
    m_removed.remove(key);
    m_pending.insert(key, newValue);
}

void SettingsStore::writeString(const QString &group, const QString &key, const QString &value)
{
    writeValue(fullKey(group, key), value);
}

void SettingsStore::writeInt(const QString &group, const QString &key, int value)
{
    writeValue(fullKey(group, key), value);
}

void SettingsStore::remove(const QString &group, const QString &key)
{
    // A pending write left here would be put back by writeFile(), which applies writes after
    // removals.
    m_pending.remove(fullKey(group, key));
    m_removed.insert(fullKey(group, key));
}

bool SettingsStore::sync()
{
    // With nothing to change the disk is not touched, so a store that was only read creates no
    // file.
    if (m_pending.isEmpty() && m_removed.isEmpty())
        return !m_writeFailed;
    m_writeFailed = !writeFile();
    return !m_writeFailed;
}

bool SettingsStore::writeFile()
{
    if (m_unreadable)
        return false;
    const QFileInfo info(m_file);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // What is on the disk now, so that values another copy (clocklogctl) wrote since this
    // store was read are kept; the last writer wins only for the values it changed.
    const std::unique_ptr<QSettings> current = openForReading(m_file);
    if (QFileInfo::exists(m_file) && current->status() == QSettings::AccessError)
        return false;
    // Example: the disk holds A=1, B=2 and C=4, the last written by another process. With A=3
    // pending and B removed, the new file gets A=3 and C=4.
    QMap<QString, QVariant> values;
    const QStringList keys = current->allKeys();
    for (const QString &key : keys)
        values.insert(key, current->value(key));
    for (const QString &key : std::as_const(m_removed))
        values.remove(key);
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        values.insert(it.key(), it.value());

    // The temporary file lies in the same folder because rename() cannot cross file systems; the
    // process id keeps two running programs from writing to the same one.
    const QString temporary = m_file + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    const auto removeTemporary = [&temporary] {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral(".lock"));
    };
    // QSettings merges with a file it finds under its name, so a leftover from an earlier process
    // with the same id would bring its old keys back.
    removeTemporary();
    bool written = false;
    {
        QSettings out(temporary, QSettings::IniFormat);
        out.setFallbacksEnabled(false);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            out.setValue(it.key(), it.value());
        // Writing here, rather than in the destructor, lets status() report a failed write.
        out.sync();
        written = out.status() == QSettings::NoError;
    }
    QFile::remove(temporary + QStringLiteral(".lock"));
    // Read back: a write that the disk cut short must not replace a whole file.
    if (written)
        written =
            QFileInfo::exists(temporary) && openForReading(temporary)->allKeys().size() == values.size();
    // The order matters: the contents are flushed before the rename gives them the real name. If
    // any step fails the pending changes stay, and the next sync() tries them all again.
    if (!written || !syncToDisk(temporary, false) ||
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_file).constData()) != 0) {
        removeTemporary();
        return false;
    }
    // The result is ignored because the new file is already in place by now.
    syncToDisk(info.absolutePath(), true);
    // The new snapshot is opened before the pending sets are cleared, as reads depend on it alone
    // from then on. It also brings in values that other processes wrote.
    m_settings = openForReading(m_file);
    m_pending.clear();
    m_removed.clear();
    m_fileExisted = true;
    return true;
}

QString SettingsStore::fileName() const
{
    return m_file;
}

QString SettingsStore::writeFailureText() const
{
    return QStringLiteral(
               "設定ファイルに書き込めませんでした（ディスクの空きや書き込み権限を確認してください）。\r\n"
               "　%1\r\n\r\n前回の設定はそのまま残っています。")
        .arg(QDir::toNativeSeparators(m_file));
}

bool SettingsStore::isFirstStart() const
{
    // m_fileExisted remembers a file that was there at construction even if it has been deleted
    // since; the second test finds one that appeared later.
    if (m_fileExisted || QFileInfo::exists(m_file))
        return false;
    // The folder is tested, not the database file: a data folder without a database still means an
    // earlier installation.
    return !QFileInfo::exists(QFileInfo(D::dbPath()).absolutePath());
}

QString SettingsStore::missingLocationText() const
{
    return QStringLiteral(
               "データベースと接続できません。\r\n\r\n"
               "設定ファイルにデータベースの場所（DBPath）がありません。\r\n"
               "　%1\r\n\r\n"
               "設定ファイルが空か壊れている可能性があります。新しいデータベースは作成しません。\r\n"
               "設定ファイルを元に戻すか、[Path] の DBPath にデータベースの場所を書いてから、\r\n"
               "もう一度起動してください。")
        .arg(QDir::toNativeSeparators(m_file));
}

QString SettingsStore::dbPath()
{
    QString path = readString(K::Path, K::DBPath);
    if (path.isEmpty()) {
        // This has to be asked before the write below, since a successful sync() creates the
        // settings file and ends the first start.
        if (!isFirstStart())
            return {};
        path = D::dbPath();
        writeString(K::Path, K::DBPath, path);
        // The path is returned even if this write fails; writeFailed() then tells the caller.
        sync();
    }
    return path;
}

QString SettingsStore::zipPath()
{
    // On a first start dbPath() must be called before this. The sync() below creates the settings
    // file, after which dbPath() no longer fills in its default and returns empty text.
    QString path = readString(K::Path, K::ZIPPath);
    if (path.isEmpty()) {
        path = D::zipPath();
        writeString(K::Path, K::ZIPPath, path);
        sync();
    }
    return path;
}

SettingsCopies SettingsStore::readCopies() const
{
    // Empty text is treated like a missing value here, so a line such as "SV_NAME=" gives the
    // default.
    auto text = [this](const QString &group, const QString &key, const QString &fallback) {
        const QString value = readString(group, key);
        return value.isEmpty() ? fallback : value;
    };
    SettingsCopies c;
    c.BACKUPPath = text(K::Path, K::BACKUPPath, D::backupPath());
    c.GRIDPass = text(K::Path, K::GRIDPass, D::gridPath());
    c.SV_IP1 = text(K::Path, K::SV_IP1, D::SV_IP1);
    c.SV_IP2 = text(K::Path, K::SV_IP2, D::SV_IP2);
    c.SV_IP3 = text(K::Path, K::SV_IP3, D::SV_IP3);
    c.SV_IP4 = text(K::Path, K::SV_IP4, D::SV_IP4);
    c.SV_NAME = text(K::Path, K::SV_NAME, D::SV_NAME);
    c.SV_CONNECT = text(K::Path, K::SV_CONNECT, D::SV_CONNECT);
    c.SV_PROTOCOL = text(K::Path, K::SV_PROTOCOL, D::SV_PROTOCOL);
    c.SV_ALLOW_PLAIN = text(K::Path, K::SV_ALLOW_PLAIN, K::False);
    c.NTPServer = text(K::Path, K::NTPServer, D::ntpServer());
    c.NTPServerFlg = text(K::Path, K::NTPServerFlg, K::False);
    c.NTPTolerance = readInt(K::Path, K::NTPTolerance, D::NTPTolerance);
    // Zero or a negative number of minutes is replaced by the default.
    if (c.NTPTolerance <= 0)
        c.NTPTolerance = D::NTPTolerance;
    // The key is read directly because dbPath() may write to the store, which this const method
    // must not do. The default path only serves to derive OS_BIT and is not stored.
    const QString db = readString(K::Path, K::DBPath);
    c.OS_BIT = text(K::Path, K::OS_BIT, D::osBitFor(db.isEmpty() ? D::dbPath() : db));

    // On this platform the database lives on this computer unless the user chose a server.
    c.Server = text(K::Kankyo, K::Server, K::True);
    c.GridSave = text(K::Kankyo, K::GridSave, K::True);
    c.ShowHint = text(K::Kankyo, K::ShowHint, K::True);
    c.AutoBackUp = text(K::Kankyo, K::AutoBackUp, K::True);
    c.AutoRefresh = text(K::Kankyo, K::AutoRefresh, K::True);
    c.AutoBackUpDisplay = text(K::Kankyo, K::AutoBackUpDisplay, D::AutoBackUpDisplay);
    // The numbers from here on are taken as stored, without a range check; only a missing or
    // non-integer value gives the default.
    c.TitleFromColor = readInt(K::Kankyo, K::TitleFromColor, D::TitleFromColor);
    c.TitleColor = readInt(K::Kankyo, K::TitleColor, D::TitleColor);
    c.TitleFontColor = readInt(K::Kankyo, K::TitleFontColor, D::TitleFontColor);
    c.ReadOnlyColor = readInt(K::Kankyo, K::ReadOnlyColor, D::ReadOnlyColor);
    c.GridColor = readInt(K::Kankyo, K::GridColor, D::GridColor);
    c.EnterColor = readInt(K::Kankyo, K::EnterColor, D::EnterColor);
    c.SelectGridBorderColor = readInt(K::Kankyo, K::SelectGridBorderColor, D::SelectGridBorderColor);
    c.SelectGridColor = readInt(K::Kankyo, K::SelectGridColor, D::SelectGridColor);
    c.BackUpCountMax = readInt(K::Kankyo, K::BackUpCountMax, D::BackUpCountMax);
    return c;
}

QStringList SettingsStore::customColours() const
{
    QStringList colours = D::customColours();
    for (int i = 0; i < colours.size(); ++i) {
        // Each colour falls back on its own, so one missing entry does not discard the others.
        const QString value = readString(K::PColor, D::customColourKey(i));
        if (!value.isEmpty())
            colours[i] = value;
    }
    return colours;
}

void SettingsStore::writeCustomColours(const QStringList &colours)
{
    // Entries beyond the sixteenth are ignored, and a shorter list leaves the remaining stored
    // colours as they are.
    for (int i = 0; i < colours.size() && i < 16; ++i)
        writeString(K::PColor, D::customColourKey(i), colours.at(i));
}

bool SettingsStore::formulaGuard() const
{
    const QString value = readString(K::FClocklog, K::CSVFormulaGuard);
    // The comparison is exact, so "false" or "0" leaves the guard on.
    return value.isEmpty() ? D::CSVFormulaGuard : value != K::False;
}

void SettingsStore::setFormulaGuard(bool on)
{
    // The change is only pending until sync() or the destructor writes it.
    writeString(K::FClocklog, K::CSVFormulaGuard, on ? K::True : K::False);
}

#pragma once

#include "settingscopies.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

// Typed access to the per-user settings store (QSettings "QUILLMARK"/"CLOCKLOG"; an INI file
// under ~/.config on this platform). Every read tolerates missing or hand-edited values:
// the caller's default applies whenever a value cannot be read as the type asked for.
//
// Changes are held in memory until sync(), which writes the whole store into a temporary file
// beside the real one, flushes it to the disk and renames it over the real file: a full disk,
// a read-only folder or a power cut half-way leaves the previous file as it was, never a
// truncated one. The file is never written in place.
class SettingsStore final
{
public:
    // The user's store.
    SettingsStore();
    // A store in the given INI file (tests, or a store chosen by the command line tool).
    explicit SettingsStore(const QString &iniFile);
    ~SettingsStore();
    Q_DISABLE_COPY_MOVE(SettingsStore)

    bool contains(const QString &group, const QString &key) const;
    // A missing value reads as empty text.
    QString readString(const QString &group, const QString &key) const;
    QString readString(const QString &group, const QString &key, const QString &fallback) const;
    // A missing value or one that is not an integer gives the fallback.
    int readInt(const QString &group, const QString &key, int fallback) const;
    std::optional<int> readIntOptional(const QString &group, const QString &key) const;
    void writeString(const QString &group, const QString &key, const QString &value);
    void writeInt(const QString &group, const QString &key, int value);
    void remove(const QString &group, const QString &key);
    // Writes pending changes to disk; false when the file could not be written, in which case
    // the previous file is untouched and the changes stay pending for the next try.
    bool sync();
    // The last sync() failed (and no later one succeeded): what the user must be told.
    bool writeFailed() const { return m_writeFailed; }
    QString fileName() const;
    // The message for a failed write, naming the file.
    QString writeFailureText() const;

    // True only on an installation's very first start: no settings file was ever written and
    // the default data folder does not exist either. Only then may new database files be made;
    // an empty, damaged or unreadable settings file is not a first start.
    bool isFirstStart() const;
    // The message for a store that names no attendance database, naming the settings file.
    QString missingLocationText() const;

    // Reads "Path", "Kankyo" and "PColor" as the main window does at start-up, with defaults.
    SettingsCopies readCopies() const;
    // The stored attendance database location; on a first start the default, written back at
    // once. Empty when the store names none on a later start: the caller must say so rather
    // than reach (or make) a database nobody else uses.
    QString dbPath();
    // The postal-code dictionary's location, its default written back when none is stored: the
    // dictionary serves only the address lookup, so guessing its place costs nothing.
    QString zipPath();
    // Whether the text exports guard fields that a spreadsheet would run as formulas. On unless
    // the value is exactly "False": a missing or hand-mangled value keeps the safe default.
    bool formulaGuard() const;
    void setFormulaGuard(bool on);
    // The sixteen custom colours, defaults where missing.
    QStringList customColours() const;
    void writeCustomColours(const QStringList &colours);

private:
    QVariant value(const QString &fullKey) const;
    void writeValue(const QString &fullKey, const QVariant &newValue);
    bool writeFile();

    QString m_file;
    // The file as it was read; never written through (sync() writes a new file).
    std::unique_ptr<QSettings> m_settings;
    QMap<QString, QVariant> m_pending;
    QSet<QString> m_removed;
    bool m_fileExisted = false;
    // A file that exists but cannot be read is kept for whoever mends it, not overwritten.
    bool m_unreadable = false;
    bool m_writeFailed = false;
};

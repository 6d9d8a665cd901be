#pragma once

#include "settingscopies.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

// Typed access to the per-user settings store (QSettings "QUILLMARK"/"CLOCKLOG"; an INI file
// under ~/.config on this platform). Every read tolerates missing or hand-edited values:
// the caller's default applies whenever a value cannot be read as the type asked for.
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
    // Writes pending changes to disk; false when the file could not be written.
    bool sync();
    QString fileName() const;

    // Reads "Path", "Kankyo" and "PColor" as the main window does at start-up, with defaults.
    SettingsCopies readCopies() const;
    // DBPath and ZIPPath; their defaults are written back to the store at once.
    QString dbPath();
    QString zipPath();
    // Whether the text exports guard fields that a spreadsheet would run as formulas. On unless
    // the value is exactly "False": a missing or hand-mangled value keeps the safe default.
    bool formulaGuard() const;
    void setFormulaGuard(bool on);
    // The sixteen custom colours, defaults where missing.
    QStringList customColours() const;
    void writeCustomColours(const QStringList &colours);

private:
    std::unique_ptr<QSettings> m_settings;
};

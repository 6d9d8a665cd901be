#pragma once

#include "processrunner.h"

#include <QString>

#include <optional>

class FbConnection;
class SettingsStore;
struct SettingsCopies;

// The automatic backup into the ring of files auto1.gbk … auto<BackUpCountMax>.gbk in the
// backup folder, without any window: the backup dialog and the exit sequence both run it, so
// the ring moves the same way whoever starts it.
//
// The ring: BackUpCount holds the slot of the last backup that was written (1 when it is
// missing or not a number); the next one writes the slot after it, or slot 1 once the last
// reached BackUpCountMax (always 1 for a maximum of 0 or less). A slot's file is replaced only
// by a backup that gbak wrote whole, and only then does BackUpCount move on: a failed backup
// leaves both the previous file and the count as they were.
class AutoBackup final
{
public:
    enum class Outcome {
        Written,   // the slot's file holds the new backup; BackUpCount names its slot
        NoTool,    // gbak is not there or may not be run
        NoFolder,  // the backup folder does not exist
        Failed,    // gbak failed; the slot's file is as it was
        Cancelled, // the poll ended gbak; the slot's file is as it was
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        int slot = 0;
        QString file;
        // What the user is told of a failure (empty when written or cancelled); a remark on a
        // written backup (its checksum file could not be written) otherwise.
        QString message;
        bool written() const { return outcome == Outcome::Written; }
    };

    AutoBackup(SettingsStore &store, const SettingsCopies &settings, ProcessRunner &runner,
               const FbConnection &db);

    // The slot of the last written backup, and the slot and file the next one writes.
    int lastSlot() const;
    int nextSlot() const;
    QString nextFile() const;

    // The gbak an automatic backup runs, found without asking anyone: GBAKPath when it is set,
    // else gbak on PATH, and only a file that may be run as the tool. Empty when there is none;
    // `problem` then gets the text the user is told.
    static QString findTool(const SettingsStore &store, QString *problem = nullptr);

    // Why a backup with this tool cannot start (NoTool for an empty path, NoFolder), before
    // anything runs; nothing when it can.
    std::optional<Result> refusal(const QString &toolPath) const;

    // Backs the database up into the next slot's file and waits; poll() runs while gbak works
    // and may end it. Moves the ring on over a written backup.
    Result run(const QString &toolPath, const ProcessRunner::Poll &poll);

    // The backup is restored once on trial before it replaces its slot when the database is at
    // most this size: it takes about twice the backup's own time (0.25 s for 73,040 cards, an
    // 11 MiB database, on a development PC).
    static constexpr qint64 TrialRestoreUpTo = 64LL * 1024 * 1024;

    static const QString NoToolText;
    static const QString NoFolderText;

private:
    SettingsStore &m_store;
    const SettingsCopies &m_settings;
    ProcessRunner &m_runner;
    const FbConnection &m_db;
};

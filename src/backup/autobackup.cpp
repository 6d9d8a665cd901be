/*
 * Writes the next file of a ring of numbered backups and moves the stored slot number on once that
 * file is in place. A caller gets a tool path from findTool() and hands it to run(), which checks
 * it with refusal(), lets DatabaseBackup write the file and then stores the slot. The slot is read
 * from the settings store on each call, so the object keeps no position of its own.
 */
#include "autobackup.h"

#include "databasebackup.h"
#include "firebirdtools.h"

#include "backupnames.h"
#include "settingscopies.h"
#include "settingskeys.h"
#include "settingsstore.h"

#include <QFileInfo>

const QString AutoBackup::NoToolText =
    QStringLiteral("バックアップできません。\r\n\r\n"
                   "※データベースをバックアップするためのユーティリティ「gbak」が見つかりません。");
const QString AutoBackup::NoFolderText =
    QStringLiteral("バックアップに失敗しました。\r\n\r\n"
                   "※バックアップファイルの保存先フォルダが存在しません。\r\n"
                   "　環境設定を確認してください。");

AutoBackup::AutoBackup(SettingsStore &store, const SettingsCopies &settings, ProcessRunner &runner,
                       const FbConnection &db)
    : m_store(store), m_settings(settings), m_runner(runner), m_db(db)
{}

int AutoBackup::lastSlot() const
{
    // The default of 1 counts as a slot already written, so with nothing stored the first backup
    // goes to slot 2 when the maximum allows it.
    return m_store.readInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, 1);
}

int AutoBackup::nextSlot() const
{
    return BackupNames::nextSlot(lastSlot(), m_settings.BackUpCountMax);
}

QString AutoBackup::nextFile() const
{
    return QFileInfo(BackupNames::autoBackupFile(m_settings.BACKUPPath, nextSlot())).absoluteFilePath();
}

QString AutoBackup::findTool(const SettingsStore &store, QString *problem)
{
    const QString stored = store.readString(SettingsKeys::Path, SettingsKeys::GBAKPath);
    const QString path = FirebirdTools(stored).gbak();
    QString why;
    if (path.isEmpty())
        why = NoToolText;
    else if (!QFileInfo(path).isFile())
        why =
            QStringLiteral("バックアップできません。\r\n\r\n※") + path + QStringLiteral("が見つかりません。");
    // It runs with the database password in its environment: only the real tool.
    else if (const QString refusal = FirebirdTools::refusal(path, FirebirdTools::Tool::Gbak);
             !refusal.isEmpty())
        why = QStringLiteral("バックアップできません。\r\n\r\n※") + refusal;
    if (why.isEmpty())
        return path;
    if (problem != nullptr)
        *problem = why;
    return {};
}

std::optional<AutoBackup::Result> AutoBackup::refusal(const QString &toolPath) const
{
    Result result;
    result.slot = nextSlot();
    result.file = nextFile();
    if (toolPath.isEmpty()) {
        result.outcome = Outcome::NoTool;
        result.message = NoToolText;
        return result;
    }
    // A plain file of that name is refused as well as a missing folder.
    if (!QFileInfo(m_settings.BACKUPPath).isDir()) {
        result.outcome = Outcome::NoFolder;
        result.message = NoFolderText;
        return result;
    }
    return std::nullopt;
}

AutoBackup::Result AutoBackup::run(const QString &toolPath, const ProcessRunner::Poll &poll)
{
    if (std::optional<Result> refused = refusal(toolPath))
        return *refused;
    Result result;
    result.slot = nextSlot();
    result.file = nextFile();

    bool stopped = false;
    DatabaseBackup backup(m_runner, toolPath, m_db);
    backup.setTrialRestoreUpTo(TrialRestoreUpTo);
    // DatabaseBackup reports a stopped run and a failed one alike as not ok, so the wrapped poll
    // notes in `stopped` that the caller asked for the end. An empty poll counts as "go on".
    const DatabaseBackup::Result written = backup.backup(result.file, [&poll, &stopped] {
        if (!poll || poll())
            return true;
        stopped = true;
        return false;
    });
    if (!written.ok) {
        // Stopped on purpose: the previous backups stay as they were and nothing is to be said.
        if (stopped) {
            result.outcome = Outcome::Cancelled;
            return result;
        }
        result.outcome = Outcome::Failed;
        result.message =
            written.failure + QStringLiteral("\r\n\r\n※自動バックアップのファイル：") + result.file;
        return result;
    }
    // The slot worked out before the run is stored, the same one that named the file. Calling
    // nextSlot() again after this write would give the slot of the following backup.
    m_store.writeInt(SettingsKeys::Kankyo, SettingsKeys::BackUpCount, result.slot);
    m_store.sync();
    result.outcome = Outcome::Written;
    result.message = written.note;
    return result;
}

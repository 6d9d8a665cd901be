/*
 * Keeps a small JSON record of a database replace and uses it at a later start to put the earlier
 * data back. write() stores the database, its safety copy and the step reached; recover() reads
 * them and either reports a finished restore or has gbak restore the safety copy over the
 * database. The journal's existence is the signal: it goes when the matter is settled or the
 * record is unusable, and stays after a failed put-back so that another call can try again.
 */
#include "restorejournal.h"

#include "schema.h"
#include "serversetup.h"

#include "backupchecksum.h"
#include "firebirdtools.h"

#include "backupnames.h"
#include "databaseaccount.h"
#include "datamodules.h"
#include "interaction.h"
#include "mainservices.h"
#include "settingskeys.h"
#include "settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString kStepReplacing = QStringLiteral("replacing");
const QString kStepReplaced = QStringLiteral("replaced");

} // namespace

QString RestoreJournal::fileBeside(const QString &settingsFile)
{
    return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/CLOCKLOG-restore.journal");
}

// QSaveFile writes a temporary file and renames it in commit(), so a process that dies midway
// leaves the former journal rather than half of a new one. commit() also returns false when an
// earlier write failed.
bool RestoreJournal::write(const QString &journal, const Entry &entry)
{
    QJsonObject object;
    object.insert(QStringLiteral("database"), entry.database);
    object.insert(QStringLiteral("backup"), entry.backupFile);
    object.insert(QStringLiteral("safetyCopy"), entry.safetyCopy);
    object.insert(QStringLiteral("step"), entry.step == Step::Replaced ? kStepReplaced : kStepReplacing);
    object.insert(QStringLiteral("started"), entry.started.toString(Qt::ISODate));
    QDir().mkpath(QFileInfo(journal).absolutePath());
    QSaveFile file(journal);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson());
    return file.commit();
}

std::optional<RestoreJournal::Entry> RestoreJournal::read(const QString &journal)
{
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Broken JSON yields an empty object, not nullopt: the entry then has empty names, which
    // recover() treats as unreadable.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    Entry entry;
    entry.database = object.value(QStringLiteral("database")).toString();
    entry.backupFile = object.value(QStringLiteral("backup")).toString();
    entry.safetyCopy = object.value(QStringLiteral("safetyCopy")).toString();
    // Any value but "replaced", a missing one included, counts as Replacing, so a doubtful step
    // leads to the put-back and not to a report of success.
    entry.step =
        object.value(QStringLiteral("step")).toString() == kStepReplaced ? Step::Replaced : Step::Replacing;
    entry.started = QDateTime::fromString(object.value(QStringLiteral("started")).toString(), Qt::ISODate);
    return entry;
}

void RestoreJournal::remove(const QString &journal)
{
    QFile::remove(journal);
}

// Returns the text for the user; it is empty only when there is no journal.
QString RestoreJournal::recover(const QString &journal, ProcessRunner &runner, const QString &gbak,
                                const DatabaseAccount &account, const QString &serverVersion)
{
    if (!QFileInfo::exists(journal))
        return {};
    const std::optional<Entry> entry = read(journal);
    const QString when = entry && entry->started.isValid()
                             ? entry->started.toString(QStringLiteral("yyyy/MM/dd hh:mm"))
                             : QString();
    // Without both names no later start could put anything back either, so the journal is dropped.
    // A missing time or backup name does not matter here.
    if (!entry || entry->database.isEmpty() || entry->safetyCopy.isEmpty()) {
        remove(journal);
        return QStringLiteral("前回のデータの復元の記録（%1）が読めないため削除しました。\r\n"
                              "データベースの内容を確認してください。")
            .arg(journal);
    }
    // The new data is already in place: restoring the safety copy now would undo a finished
    // restore.
    if (entry->step == Step::Replaced) {
        remove(journal);
        return QStringLiteral("前回（%1）のデータの復元は完了していました。\r\n\r\n※復元したバックアップ：%2")
            .arg(when, entry->backupFile);
    }
    const QString failed = QStringLiteral("前回（%1）のデータの復元は途中で中断されています。\r\n"
                                          "復元前のデータに戻すことができませんでした。\r\n\r\n")
                               .arg(when);
    const QString kept =
        QStringLiteral("\r\n\r\n※復元前のデータは次のファイルに残っています。\r\n") + entry->safetyCopy;
    // From here on every failure returns with the journal still in place and names the safety
    // copy.
    if (gbak.isEmpty() || !QFileInfo(gbak).isExecutable())
        return failed +
               QStringLiteral("データベースを復元するためのユーティリティ「gbak」が見つかりません。") + kept;
    if (!QFileInfo::exists(entry->safetyCopy))
        return failed + QStringLiteral("復元前のデータのファイルがありません。") + kept;
    // The password travels in the environment, not among the arguments. The poll always returns
    // true, so it never ends the run; the time limit still does.
    const ProcessRunner::Result back = runner.run(
        gbak,
        {BackupNames::restoreReplaceSwitch(serverVersion), QStringLiteral("-p"), QStringLiteral("8192"),
         QStringLiteral("-user"), account.user, entry->safetyCopy, entry->database},
        FirebirdTools::environment(account), FirebirdTools::GbakTimeLimit, [] { return true; });
    if (!FirebirdTools::succeeded(back))
        return failed + FirebirdTools::messageOf(back) + kept;
    // Removed only after gbak succeeded: if this process died during the run, an earlier removal
    // would have lost the record of what to put back.
    remove(journal);
    return QStringLiteral(
               "前回（%1）のデータの復元は途中で中断されていたため、復元前のデータに戻しました。\r\n\r\n"
               "※データベース：%2\r\n※復元前のデータ：%3")
        .arg(when, entry->database, entry->safetyCopy);
}

QString RestoreJournal::recover(MainServices &services)
{
    const QString journal = fileBeside(services.store().fileName());
    if (!QFileInfo::exists(journal))
        return {};
    const QString gbak =
        FirebirdTools(services.store().readString(SettingsKeys::Path, SettingsKeys::GBAKPath)).gbak();
    // A copy, so a password typed below serves this recovery alone.
    DatabaseAccount account = services.data().DM_db_m.SQLC_DB.account();
    // The PCs' own user of a server may not restore: the put-back needs SYSDBA, asked now and
    // not stored. Without it the journal stays for the next start.
    const std::optional<Entry> entry = read(journal);
    // Asks only when gbak would have to write to a server; a finished restore, a local database or
    // an unreadable journal goes on without a password.
    if (!ServerSetup::isAdministrator(account) && entry && entry->step != Step::Replaced &&
        !Schema::isLocalPath(entry->database)) {
        const std::optional<QString> typed = services.interaction().secret(
            services.mainWidget(), QStringLiteral("SYSDBA のパスワード"),
            QStringLiteral("中断された復元を元に戻すには Firebird サーバーの管理者（SYSDBA）のパスワードが"
                           "必要です（保存しません）"));
        if (!typed)
            return QStringLiteral("前回のデータの復元は途中で中断されています。復元前のデータに戻すには"
                                  "SYSDBA のパスワードが必要です。次の起動でもう一度尋ねます。\r\n\r\n"
                                  "※データベース：%1\r\n※復元前のデータ：%2")
                .arg(entry->database, entry->safetyCopy);
        account = DatabaseAccount{QStringLiteral("SYSDBA"), *typed};
    }
    return recover(journal, services.processRunner(), gbak, account);
}

void RestoreJournal::pruneSafetyCopies(const QString &folder, const QString &keep)
{
    const QFileInfoList copies = QDir(folder).entryInfoList({QStringLiteral("before-restore-*.gbk")},
                                                            QDir::Files, QDir::Name | QDir::Reversed);
    // Names are in descending order, so the first KeptSafetyCopies entries stay; they are the
    // newest as long as the names sort by time. With a limit of 3 and five copies, indexes 3 and 4
    // would go, except the one passed as keep.
    for (qsizetype i = KeptSafetyCopies; i < copies.size(); ++i) {
        const QString path = copies.at(i).absoluteFilePath();
        if (path == QFileInfo(keep).absoluteFilePath())
            continue;
        QFile::remove(path);
        BackupChecksum::remove(path);
    }
}

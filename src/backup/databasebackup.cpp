#include "databasebackup.h"

#include "firebirdtools.h"

#include "backupnames.h"
#include "clocklogerror.h"
#include "fbconnection.h"
#include "schema.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

const QString DatabaseBackup::BackupFailed =
    QStringLiteral("データベースのバックアップに失敗しました。\r\n\r\n");
const QString DatabaseBackup::RestoreFailed = QStringLiteral("データベースの復元に失敗しました。\r\n\r\n");
const QString DatabaseBackup::DataKept = QStringLiteral("\r\n\r\n※現在のデータはそのまま残っています。");
const QString DatabaseBackup::OthersAttached =
    QStringLiteral("他にデータベース接続者がいるのでリストアできません。");

namespace {

// What a file was before gbak ran, to tell a file gbak wrote to from one it never touched.
struct FileState
{
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileState of(const QString &path)
    {
        FileState state;
        struct stat info
        {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            state.exists = true;
            state.inode = info.st_ino;
            state.size = info.st_size;
            state.modified = info.st_mtim;
        }
        return state;
    }

    bool operator==(const FileState &other) const
    {
        return exists == other.exists && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

} // namespace

DatabaseBackup::DatabaseBackup(ProcessRunner &runner, const QString &gbakPath, const FbConnection &db)
    : m_runner(runner), m_gbak(gbakPath), m_db(db)
{}

QString DatabaseBackup::execError(const QString &tool, const ProcessRunner::Result &result)
{
    return QStringLiteral("Exec Error") +
           QString::number(FirebirdTools::startErrorNumber(tool, result.errorString));
}

DatabaseBackup::Result DatabaseBackup::backup(const QString &chosen, const std::function<void()> &poll)
{
    // gbak would read a relative name that begins with "-" as a switch.
    const QString file = QFileInfo(chosen).absoluteFilePath();
    const FileState before = FileState::of(file);
    const ProcessRunner::Result run = m_runner.run(
        m_gbak, {QStringLiteral("-b"), QStringLiteral("-user"), m_db.account().user, m_db.database(), file},
        FirebirdTools::environment(m_db.account()), poll);
    if (!run.started)
        return {false, execError(m_gbak, run)};
    if (!FirebirdTools::succeeded(run)) {
        // A file that gbak began to write is no backup; one it never opened is the user's own.
        if (!(FileState::of(file) == before))
            QFile::remove(file);
        return {false, BackupFailed + FirebirdTools::messageOf(run)};
    }
    return {true, {}};
}

bool DatabaseBackup::startBackup(const QString &file)
{
    return m_runner.startDetached(m_gbak,
                                  {QStringLiteral("-b"), QStringLiteral("-user"), m_db.account().user,
                                   m_db.database(), QFileInfo(file).absoluteFilePath()},
                                  FirebirdTools::environment(m_db.account()));
}

int DatabaseBackup::countAttachments(const FbConnection &db)
{
    FbConnection probe(QStringLiteral("RESTORE_CHECK"));
    probe.setDatabase(db.database());
    probe.setAccount(db.account());
    try {
        probe.connect();
        const int count = int(probe.attachedUsers().size());
        probe.disconnect();
        return count;
    } catch (const ClockLogError &) {
        probe.disconnect();
        return 0;
    }
}

QString DatabaseBackup::replaceDatabase(const QString &restored, const QString &target) const
{
    // Another client may have attached while gbak ran; replacing the file under it would
    // cut it off from the data it then writes.
    if (countAttachments(m_db) > 1)
        return OthersAttached;
    if (QFileInfo::exists(target))
        QFile::setPermissions(restored, QFile::permissions(target));
    // rename() replaces the old file in one step: there is never a moment without a database.
    if (std::rename(QFile::encodeName(restored).constData(), QFile::encodeName(target).constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

DatabaseBackup::Result DatabaseBackup::restore(const QString &chosen, const QString &serverVersion,
                                               const std::function<void()> &poll)
{
    const QString backupFile = QFileInfo(chosen).absoluteFilePath();
    const QString database = m_db.database();
    const bool local = Schema::isLocalPath(database);
    // The real file, so that a database reached through a link is replaced where it lies.
    const QString target = local && QFileInfo(database).exists() ? QFileInfo(database).canonicalFilePath()
                                                                 : QFileInfo(database).absoluteFilePath();
    QString restoreInto = database;
    if (local) {
        QTemporaryFile reserved(target + QStringLiteral(".restore-XXXXXX"));
        reserved.setAutoRemove(false);
        if (!reserved.open())
            return {false, RestoreFailed + reserved.errorString() + DataKept};
        restoreInto = reserved.fileName();
    }

    const ProcessRunner::Result run = m_runner.run(
        m_gbak,
        {BackupNames::restoreReplaceSwitch(serverVersion), QStringLiteral("-p"), QStringLiteral("8192"),
         QStringLiteral("-user"), m_db.account().user, backupFile, restoreInto},
        FirebirdTools::environment(m_db.account()), poll);

    QString failure;
    if (!run.started) {
        failure = execError(m_gbak, run);
    } else if (!FirebirdTools::succeeded(run)) {
        failure = RestoreFailed + FirebirdTools::messageOf(run) + (local ? DataKept : QString());
    } else if (local) {
        const QString why = replaceDatabase(restoreInto, target);
        if (!why.isEmpty())
            failure = RestoreFailed + why + DataKept;
    }
    if (local)
        QFile::remove(restoreInto);
    return {failure.isEmpty(), failure};
}

#include "consoleservices.h"
#include "wrongpassworddelay.h"

#include "adminpassword.h"
#include "programfiles.h"
#include "schemaupgrade.h"

#include "clocklogerror.h"
#include "databaseaccount.h"
#include "databaselocation.h"
#include "fbconnection.h"
#include "fberror.h"
#include "settingsdefaults.h"

#include <QTextStream>

ConsoleServices::ConsoleServices(QTextStream &err, const QString &settingsFile)
    : m_interaction(err), m_store(settingsFile.isEmpty() ? std::make_unique<SettingsStore>()
                                                         : std::make_unique<SettingsStore>(settingsFile)),
      m_copies(m_store->readCopies()), m_data(std::make_unique<DataModules>(DatabaseAccount::load())),
      m_time(std::make_unique<TimeSource>(m_data->DM_db_m))
{
    m_passwordSource = [&err] { return AdminPassword::read(err); };
    // As the program does: a remote attachment requires wire encryption unless allowed.
    FbConnection::setPlainWireAllowed(SettingsCopies::isSet(m_copies.SV_ALLOW_PLAIN));
    // Nothing to paint: the command waits for its attach without an event loop.
    FbConnection::setEventsWhileConnecting(false);
}

ConsoleServices::~ConsoleServices()
{
    // What the command changed in the settings (the backup ring's slot, a default location)
    // and could not write: the previous file is still there, but the user must know.
    if (!m_store->sync())
        m_interaction.error(nullptr, m_store->writeFailureText());
}

QString ConsoleServices::attendanceLocation(const QString &override) const
{
    if (!override.isEmpty())
        return absoluteLocalLocation(override);
    const QString path = m_store->dbPath();
    // A settings file that lost the location names no database; the default one would be a
    // database nobody else sees.
    if (path.isEmpty())
        throw ClockLogError(m_store->missingLocationText());
    return composeDatabaseLocation(m_copies, path);
}

void ConsoleServices::open(const QString &location)
{
    FbConnection &db = m_data->DM_db_m.SQLC_DB;
    db.setDatabase(location);
    // A command's punch takes its time from the attachment's clock sample.
    m_data->DM_db_m.setServerTimeFromSample(true);
    // The upgrade's first questions ride on the attachment's first statement.
    db.setFirstStatementProbe(SchemaUpgrade::probe());
    try {
        db.connect();
    } catch (const FbError &error) {
        throw ClockLogError(QStringLiteral("データベースと接続できません。") + QLatin1Char(' ') + location +
                            QStringLiteral("\r\n") + error.message());
    }
    if (!SchemaUpgrade(*this).DB_UPDATE())
        throw ClockLogError(QStringLiteral("データベースのアップデートに失敗しました。"));
    if (!m_data->DM_db_lookup.openForCommand())
        throw ClockLogError(QStringLiteral("データベースを読み込めません。"));
}

void ConsoleServices::readServerVersion()
{
    try {
        m_serverVersion = m_data->DM_db_m.GET_FIREBIRD_VERSION().serverVersion;
    } catch (const ClockLogError &) {
        // Only the restore's switch reads it; an unknown version means a current server.
    }
}

bool ConsoleServices::PASSWORD_CHK()
{
    const std::optional<QString> typed = m_passwordSource();
    if (!typed) {
        m_interaction.error(
            nullptr,
            QStringLiteral("管理パスワードがありません（%1 に設定するか、端末から入力してください）。")
                .arg(QLatin1String(AdminPassword::EnvironmentVariable)));
        return false;
    }
    // The same check as the password dialog; the typed text is never shown.
    if (!m_data->DM_db_lookup.kanriPasswordMatches(*typed)) {
        m_interaction.error(nullptr, QStringLiteral("パスワードが違います！"));
        // A script trying password after password gets one a second.
        WrongPasswordDelay::wait();
        return false;
    }
    return true;
}

QDateTime ConsoleServices::punchTime()
{
    const QDateTime time = m_time->punchTime(m_copies);
    if (QString warning; m_time->takeNtpWarning(warning))
        m_interaction.warning(nullptr, warning);
    return time;
}

QString ConsoleServices::GetProductVersion() const
{
    return ProgramFiles::productVersion();
}

QString ConsoleServices::GetMyDocFolderPath() const
{
    return SettingsDefaults::documentsFolder();
}

QString ConsoleServices::dataFile(const QString &relativePath) const
{
    return ProgramFiles::dataFile(relativePath);
}

/*
 * Passes requests for the time, the documents folder and data files on to the data modules and the
 * program's helpers.
 */
#include "benchservices.h"

#include "datamodules.h"
#include "programfiles.h"
#include "settingsdefaults.h"

// Members are built in declaration order: the store must stay declared before the copies read from
// it.
BenchServices::BenchServices(DataModules &data, const QString &settingsFile)
    : m_data(data), m_err(stderr), m_interaction(m_err), m_store(settingsFile), m_copies(m_store.readCopies())
{}

QDateTime BenchServices::punchTime()
{
    return m_data.DM_db_m.GET_SERVER_TIME();
}

QString BenchServices::GetMyDocFolderPath() const
{
    return SettingsDefaults::documentsFolder();
}

QString BenchServices::dataFile(const QString &relativePath) const
{
    return ProgramFiles::dataFile(relativePath);
}

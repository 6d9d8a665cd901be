/*
 * Joins a real database, a scripted interaction and temporary settings into the services that
 * windows expect from the main window. Password checks and progress calls are counted or recorded
 * in public members, where a test reads them.
 */
#include "testservices.h"

#include "settingsdefaults.h"
#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>

// The database is declared before the modules, so it exists when open() runs and outlives their
// connections.
TestServices::TestServices()
    : modules(database.open())
{
    settingsStore = std::make_unique<SettingsStore>(m_storeDir.path() + QStringLiteral("/CLOCKLOG.conf"));
    copies = settingsStore->readCopies();
    copies.GRIDPass = m_storeDir.path() + QStringLiteral("/grids");
    copies.BACKUPPath = m_storeDir.path() + QStringLiteral("/backup");
    // The modules are looked up at each call, not when the function is set.
    clock = [this] { return modules->DM_db_m.GET_SERVER_TIME(); };
    mainWindow.resize(800, 700);
}

TestServices::~TestServices() = default;

bool TestServices::PASSWORD_CHK()
{
    ++passwordChecks;
    if (passwordAnswers.isEmpty()) {
        script.addUnexpected(QStringLiteral("password check"));
        return false;
    }
    return passwordAnswers.takeFirst();
}

QDateTime TestServices::punchTime()
{
    return clock();
}

void TestServices::beginProgress(const QString &caption)
{
    progressCaptions << caption;
    ++progressDepth;
}

void TestServices::endProgress()
{
    --progressDepth;
}

QString TestServices::GetMyDocFolderPath() const
{
    return SettingsDefaults::documentsFolder();
}

QString TestServices::dataFile(const QString &relativePath) const
{
    for (const QString &base : {TestEnvironment::sourceDir(), TestEnvironment::binaryDir()}) {
        const QString path = QDir(base).filePath(relativePath);
        if (QFileInfo::exists(path))
            return path;
    }
    // When neither folder has the file, the caller gets the source path of a missing file.
    return QDir(TestEnvironment::sourceDir()).filePath(relativePath);
}

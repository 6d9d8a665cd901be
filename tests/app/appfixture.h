#pragma once

#include "fakeprocessrunner.h"

#include "datamodules.h"
#include "scriptedinteraction.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "testdatabase.h"
#include "tf_main.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

// What the program hands the main window, with test pieces: a settings store in a temporary
// file, fresh data modules, a scripted interaction and a process runner that starts nothing.
// The window is made by start() and destroyed before the modules it uses.
class AppFixture final
{
public:
    AppFixture()
        : store(std::make_unique<SettingsStore>(m_dir.path() + QStringLiteral("/CLOCKLOG.conf"))),
          modules(std::make_unique<DataModules>(TestDatabase::account()))
    {}
    ~AppFixture() { window.reset(); }
    Q_DISABLE_COPY_MOVE(AppFixture)

    // Settings that reach the database on this computer, as an installed program has them.
    void useDatabase(const TestDatabase &database)
    {
        store->writeString(SettingsKeys::Path, SettingsKeys::DBPath, database.attendancePath());
        store->writeString(SettingsKeys::Path, SettingsKeys::ZIPPath, database.postalPath());
        store->writeString(SettingsKeys::Kankyo, SettingsKeys::Server, SettingsKeys::True);
        store->writeString(SettingsKeys::Kankyo, SettingsKeys::FirstTime, SettingsKeys::False);
    }

    // A backup folder of this fixture's own for the automatic backup at exit.
    QString useBackupFolder()
    {
        const QString folder = m_dir.path() + QStringLiteral("/backup");
        QDir().mkpath(folder);
        store->writeString(SettingsKeys::Path, SettingsKeys::BACKUPPath, folder);
        return folder;
    }

    // Settings that name a server nobody answers at.
    void useUnreachableServer()
    {
        store->writeString(SettingsKeys::Path, SettingsKeys::DBPath, QStringLiteral("/nowhere/DATA.FDB"));
        store->writeString(SettingsKeys::Path, SettingsKeys::ZIPPath, QStringLiteral("/nowhere/ZIP/ZIP.FDB"));
        store->writeString(SettingsKeys::Kankyo, SettingsKeys::Server, SettingsKeys::False);
        store->writeString(SettingsKeys::Path, SettingsKeys::SV_PROTOCOL, QStringLiteral("TCP"));
        store->writeString(SettingsKeys::Path, SettingsKeys::SV_CONNECT, QStringLiteral("IP"));
        store->writeString(SettingsKeys::Kankyo, SettingsKeys::FirstTime, SettingsKeys::False);
    }

    TF_main &start()
    {
        window = std::make_unique<TF_main>(*modules, *store, script, runner);
        return *window;
    }

    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;

public:
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<DataModules> modules;
    ScriptedInteraction script;
    FakeProcessRunner runner;
    std::unique_ptr<TF_main> window;
};

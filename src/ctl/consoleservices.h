#pragma once

#include "consoleinteraction.h"
#include "datamodules.h"
#include "mainservices.h"
#include "qprocessrunner.h"
#include "settingscopies.h"
#include "settingsstore.h"
#include "timesource.h"

#include <QString>

#include <functional>
#include <memory>

class QTextStream;

// What the windows get from the main window, for the command-line tool: the same settings
// store and copies, the same database account and data modules, the same time source. There
// is no window: messages go to standard error and the password comes from the environment or
// the terminal.
class ConsoleServices final : public MainServices
{
public:
    ConsoleServices(QTextStream &err, const QString &settingsFile = {});
    ~ConsoleServices() override;
    Q_DISABLE_COPY_MOVE(ConsoleServices)

    // The attendance database's location: the given one, or the one the program composes
    // from the settings.
    QString attendanceLocation(const QString &override) const;
    // Connects SQLC_DB, brings the schema up to date and opens the caches. Throws
    // ClockLogError with the reason.
    void open(const QString &location);
    // Reads the server's version from the open attachment for serverVersion(); left empty
    // (a current server) when it cannot be asked.
    void readServerVersion();

    ConsoleInteraction &console() { return m_interaction; }
    // The password check reads the password through this function (tests replace it).
    void setPasswordSource(std::function<std::optional<QString>()> source)
    {
        m_passwordSource = std::move(source);
    }

    Interaction &interaction() override { return m_interaction; }
    DataModules &data() override { return *m_data; }
    SettingsCopies &settings() override { return m_copies; }
    SettingsStore &store() override { return *m_store; }
    ProcessRunner &processRunner() override { return m_runner; }
    QWidget *mainWidget() override { return nullptr; }
    void repaintMain() override {}
    bool PASSWORD_CHK() override;
    QDateTime punchTime() override;
    void beginProgress(const QString &) override {}
    void endProgress() override {}
    bool firstChild() const override { return false; }
    QColor panelBorderColor() const override { return {}; }
    QString GetProductVersion() const override;
    QString GetMyDocFolderPath() const override;
    QString dataFile(const QString &relativePath) const override;
    QString serverVersion() const override { return m_serverVersion; }
    ColourChooserState &ColorDialog1() override { return m_colourChooser; }

private:
    ConsoleInteraction m_interaction;
    std::unique_ptr<SettingsStore> m_store;
    SettingsCopies m_copies;
    std::unique_ptr<DataModules> m_data;
    QProcessRunner m_runner;
    std::unique_ptr<TimeSource> m_time;
    QString m_serverVersion;
    ColourChooserState m_colourChooser;
    std::function<std::optional<QString>()> m_passwordSource;
};

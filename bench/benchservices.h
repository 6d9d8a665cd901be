#pragma once

#include "consoleinteraction.h"
#include "mainservices.h"
#include "qprocessrunner.h"
#include "settingscopies.h"
#include "settingsstore.h"

#include <QTextStream>

#include <memory>

// What the start-up's upgrade check needs from a main window, without one: the data modules
// of the measured start-up, the console's messages and a settings store of the bench's own.
class BenchServices final : public MainServices
{
public:
    explicit BenchServices(DataModules &data, const QString &settingsFile);

    Interaction &interaction() override { return m_interaction; }
    DataModules &data() override { return m_data; }
    SettingsCopies &settings() override { return m_copies; }
    SettingsStore &store() override { return m_store; }
    ProcessRunner &processRunner() override { return m_runner; }
    QWidget *mainWidget() override { return nullptr; }
    void repaintMain() override {}
    bool PASSWORD_CHK() override { return false; }
    QDateTime punchTime() override;
    void beginProgress(const QString &) override {}
    void endProgress() override {}
    bool firstChild() const override { return false; }
    QColor panelBorderColor() const override { return {}; }
    QString GetProductVersion() const override { return {}; }
    QString GetMyDocFolderPath() const override;
    QString dataFile(const QString &relativePath) const override;
    QString serverVersion() const override { return {}; }
    ColourChooserState &ColorDialog1() override { return m_colourChooser; }

    // Messages the program showed; a measured start-up must show none.
    int problems() const { return m_interaction.problems(); }

private:
    DataModules &m_data;
    QTextStream m_err;
    ConsoleInteraction m_interaction;
    SettingsStore m_store;
    SettingsCopies m_copies;
    QProcessRunner m_runner;
    ColourChooserState m_colourChooser;
};

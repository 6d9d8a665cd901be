#pragma once

#include "mainservices.h"
#include "qprocessrunner.h"
#include "scriptedinteraction.h"
#include "settingscopies.h"
#include "settingsstore.h"
#include "testdatabase.h"

#include <QDateTime>
#include <QList>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

// Main-window services for window tests: a fresh database, a scripted interaction, the
// default settings copies, a settings store in a temporary file and a process runner. The
// password check answers from a queue; the punch time comes from a function the test sets
// (the database server's clock by default).
class TestServices final : public MainServices
{
public:
    TestServices();
    ~TestServices() override;

    TestDatabase database;
    std::unique_ptr<DataModules> modules;
    ScriptedInteraction script;
    SettingsCopies copies;
    std::unique_ptr<SettingsStore> settingsStore;
    QProcessRunner runner;
    QWidget mainWindow;

    // Answers of PASSWORD_CHK, in order; an unexpected check fails (returns false) and is
    // recorded in script.unexpected().
    QList<bool> passwordAnswers;
    int passwordChecks = 0;
    std::function<QDateTime()> clock;
    QStringList progressCaptions;
    int progressDepth = 0;
    // Progress windows that offered a cancel button, and whether the test pressed it.
    int cancelOffers = 0;
    bool cancelPressed = false;
    bool firstChildFlag = false;
    QString version = QStringLiteral("1.2.0");

    Interaction &interaction() override { return script; }
    DataModules &data() override { return *modules; }
    SettingsCopies &settings() override { return copies; }
    SettingsStore &store() override { return *settingsStore; }
    ProcessRunner &processRunner() override { return runner; }
    QWidget *mainWidget() override { return &mainWindow; }
    void repaintMain() override {}
    bool PASSWORD_CHK() override;
    QDateTime punchTime() override;
    void beginProgress(const QString &caption) override;
    void endProgress() override;
    void offerProgressCancel() override { ++cancelOffers; }
    bool progressCancelled() const override { return cancelPressed; }
    bool firstChild() const override { return firstChildFlag; }
    QColor panelBorderColor() const override { return QColor(0xA0, 0xA0, 0xA4); }
    QString GetProductVersion() const override { return version; }
    QString GetMyDocFolderPath() const override;
    QString dataFile(const QString &relativePath) const override;
    QString serverVersion() const override { return m_serverVersion; }
    void setServerVersion(const QString &v) { m_serverVersion = v; }
    ColourChooserState &ColorDialog1() override { return colourChooser; }
    ColourChooserState colourChooser;

private:
    QTemporaryDir m_storeDir;
    QString m_serverVersion;
};

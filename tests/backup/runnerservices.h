#pragma once

#include "recordingrunner.h"
#include "testservices.h"

#include "datamodules.h"

// Test services whose tools run through a recording runner; everything else is the test
// services' own.
class RunnerServices final : public MainServices
{
public:
    TestServices base;
    RecordingRunner runner;

    Interaction &interaction() override { return base.interaction(); }
    DataModules &data() override { return base.data(); }
    SettingsCopies &settings() override { return base.settings(); }
    SettingsStore &store() override { return base.store(); }
    ProcessRunner &processRunner() override { return runner; }
    QWidget *mainWidget() override { return base.mainWidget(); }
    void repaintMain() override { base.repaintMain(); }
    bool PASSWORD_CHK() override { return base.PASSWORD_CHK(); }
    QDateTime punchTime() override { return base.punchTime(); }
    void beginProgress(const QString &caption) override { base.beginProgress(caption); }
    void endProgress() override { base.endProgress(); }
    bool firstChild() const override { return base.firstChild(); }
    QColor panelBorderColor() const override { return base.panelBorderColor(); }
    QString GetProductVersion() const override { return base.GetProductVersion(); }
    QString GetMyDocFolderPath() const override { return base.GetMyDocFolderPath(); }
    QString dataFile(const QString &relativePath) const override { return base.dataFile(relativePath); }
    QString serverVersion() const override { return base.serverVersion(); }
    ColourChooserState &ColorDialog1() override { return base.ColorDialog1(); }

    ScriptedInteraction &script() { return base.script; }
    FbConnection &db() { return base.modules->DM_db_m.SQLC_DB; }
};

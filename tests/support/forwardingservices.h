#pragma once

#include "testservices.h"

// Test services that hand every request to a TestServices of their own, so that a test
// fixture overrides just the one or two services it watches (the process runner, the
// interaction) and keeps the rest.
class ForwardingServices : public MainServices
{
public:
    TestServices base;

    ScriptedInteraction &script() { return base.script; }

    Interaction &interaction() override { return base.interaction(); }
    DataModules &data() override { return base.data(); }
    SettingsCopies &settings() override { return base.settings(); }
    SettingsStore &store() override { return base.store(); }
    ProcessRunner &processRunner() override { return base.processRunner(); }
    QWidget *mainWidget() override { return base.mainWidget(); }
    void repaintMain() override { base.repaintMain(); }
    bool PASSWORD_CHK() override { return base.PASSWORD_CHK(); }
    QDateTime punchTime() override { return base.punchTime(); }
    void beginProgress(const QString &caption) override { base.beginProgress(caption); }
    void endProgress() override { base.endProgress(); }
    void offerProgressCancel() override { base.offerProgressCancel(); }
    bool progressCancelled() const override { return base.progressCancelled(); }
    bool firstChild() const override { return base.firstChild(); }
    QColor panelBorderColor() const override { return base.panelBorderColor(); }
    QString GetProductVersion() const override { return base.GetProductVersion(); }
    QString GetMyDocFolderPath() const override { return base.GetMyDocFolderPath(); }
    QString dataFile(const QString &relativePath) const override { return base.dataFile(relativePath); }
    QString serverVersion() const override { return base.serverVersion(); }
    ColourChooserState &ColorDialog1() override { return base.ColorDialog1(); }
};

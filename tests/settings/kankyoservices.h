#pragma once

#include "interaction.h"
#include "mainservices.h"
#include "testservices.h"

#include <QColor>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// The scripted interaction of TestServices, with what the environment settings dialog
// hands to the colour chooser and the folder browser recorded, and the chooser able to
// change its custom colours the way a user defining one does.
class ChooserRecorder final : public Interaction
{
public:
    explicit ChooserRecorder(ScriptedInteraction &script) : m_script(script) {}

    // Colours the chooser opened with, in order.
    QList<QColor> initialColours;
    // Custom colours the chooser was given, in order.
    QList<QStringList> givenCustomColours;
    // Applied to the custom colours at the next opening, then dropped.
    std::function<void(QStringList &)> defineCustomColours;
    QStringList folderTitles;

    Button message(QWidget *parent, Icon icon, const QString &text, Buttons buttons, Button focused) override
    {
        return m_script.message(parent, icon, text, buttons, focused);
    }
    QString saveFileName(QWidget *parent, const FileRequest &request) override
    {
        return m_script.saveFileName(parent, request);
    }
    QString openFileName(QWidget *parent, const FileRequest &request) override
    {
        return m_script.openFileName(parent, request);
    }
    QString folderName(QWidget *parent, const QString &title, const QString &start) override;
    std::optional<QColor> colour(QWidget *parent, const QColor &initial, QStringList &customColours) override;
    int exec(QDialog &dialog) override { return m_script.exec(dialog); }

private:
    ScriptedInteraction &m_script;
};

// TestServices with the recording interaction in front of its script.
class KankyoServices final : public MainServices
{
public:
    KankyoServices() : chooser(base.script) {}

    TestServices base;
    ChooserRecorder chooser;

    ScriptedInteraction &script() { return base.script; }

    Interaction &interaction() override { return chooser; }
    DataModules &data() override { return base.data(); }
    SettingsCopies &settings() override { return base.settings(); }
    SettingsStore &store() override { return base.store(); }
    ProcessRunner &processRunner() override { return base.processRunner(); }
    QWidget *mainWidget() override { return base.mainWidget(); }
    void repaintMain() override {}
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
};

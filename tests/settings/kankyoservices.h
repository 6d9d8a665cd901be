#pragma once

#include "forwardingservices.h"
#include "interaction.h"
#include "mainservices.h"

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
    std::optional<QString> secret(QWidget *parent, const QString &title, const QString &label) override
    {
        return m_script.secret(parent, title, label);
    }

private:
    ScriptedInteraction &m_script;
};

// TestServices with the recording interaction in front of its script.
class KankyoServices final : public ForwardingServices
{
public:
    KankyoServices() : chooser(base.script) {}

    ChooserRecorder chooser;

    Interaction &interaction() override { return chooser; }
};

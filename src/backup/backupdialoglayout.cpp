/*
 * Fills a dialog with a group box of text lines and a single button, and ties that button to a
 * QAction in both directions: a click triggers the action, and a change of the action refreshes
 * the button's enabled state. Text, icon and tooltip are read once during the build, so a later
 * change of those on the action does not reach the button. The widgets belong to the dialog
 * through their Qt parents.
 */
#include "backupdialoglayout.h"

#include "fixeddialog.h"
#include "mainservices.h"
#include "settingscopies.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace BackupDialogLayout {

QPushButton *build(QDialog *dialog, MainServices &services, const QString &groupTitle,
                   const QStringList &lines, const QStringList &redLines, QAction *action,
                   QStyle::StandardPixmap icon)
{
    auto *group = new QGroupBox(groupTitle, dialog);
    auto *inner = new QVBoxLayout(group);
    inner->setSpacing(2);
    for (const QString &line : lines)
        inner->addWidget(new QLabel(line, group));
    inner->addSpacing(8);
    for (const QString &line : redLines) {
        auto *label = new QLabel(line, group);
        // The label's palette is read-only from outside, so a copy is changed and set back.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(palette);
        // A line that carries on the note above starts under its text, not under its mark.
        if (!line.startsWith(QStringLiteral("※")))
            label->setIndent(label->fontMetrics().horizontalAdvance(QStringLiteral("※")));
        inner->addWidget(label);
    }
    inner->addSpacing(12);

    // The action's own icon wins; the standard pixmap only stands in when the action has none.
    auto *button =
        new QPushButton(action->icon().isNull() ? dialog->style()->standardIcon(icon) : action->icon(),
                        action->text(), group);
    button->setObjectName(QStringLiteral("BitBtn1"));
    button->setMinimumHeight(32);
    button->setEnabled(action->isEnabled());
    if (SettingsCopies::isSet(services.settings().ShowHint))
        button->setToolTip(action->statusTip());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The button is the context object, so the connection ends with it and the lambda cannot run
    // on a deleted button.
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    inner->addWidget(button);

    auto *outer = new QVBoxLayout(dialog);
    outer->addWidget(group);
    // A fixed dialog border: the size follows the texts and cannot be dragged.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    dialog->setWindowFlags(FixedDialog::borderFlags());
    return button;
}

} // namespace BackupDialogLayout

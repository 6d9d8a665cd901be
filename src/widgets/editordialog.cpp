/*
 * Guards a record editor's closing with one flag, armed at the first show and cleared just before
 * accept() or reject(). While it is set, a close request is refused and becomes a question, whose
 * answer runs the derived editor's save or discard step. Those steps end the dialog through
 * registered() or discard(), the two places that clear the flag.
 */
#include "editordialog.h"

#include "colours.h"
#include "errorreport.h"
#include "imemode.h"
#include "interaction.h"
#include "mainservices.h"
#include "recordset.h"
#include "settingscopies.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QShowEvent>

EditorDialog::EditorDialog(MainServices &services, const QString &name, const QString &caption,
                           QSize clientSize, QWidget *parent)
    : FixedDialog(services, name, caption, clientSize, parent)
{}

void EditorDialog::showEvent(QShowEvent *event)
{
    // Tested before the base call, which marks the dialog as shown; afterwards isShownOnce() would
    // be true and the flag would stay unset.
    if (!isShownOnce() && !event->spontaneous())
        m_askOnClose = true;
    FixedDialog::showEvent(event);
}

QLineEdit *EditorDialog::makeDisplay(const char *name, const QRect &geometry)
{
    auto *display = new QLineEdit(this);
    display->setObjectName(QString::fromLatin1(name));
    display->setGeometry(geometry);
    display->setReadOnly(true);
    display->setFrame(false);
    display->setFocusPolicy(Qt::NoFocus);
    display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setImeMode(display, ImeMode::Close);
    QPalette palette = display->palette();
    palette.setColor(QPalette::Base, Colours::fromBgr(services().settings().ReadOnlyColor));
    display->setPalette(palette);
    return display;
}

void EditorDialog::registered()
{
    m_askOnClose = false;
    accept();
}

bool EditorDialog::discardAllowed(const RecordSet &records)
{
    // A record still open for editing counts as a change even when nothing is pending yet.
    if (!records.isEditing() && !records.hasPendingChanges())
        return true;
    const Interaction::Button answer = services().interaction().message(
        this, Interaction::Icon::Warning,
        QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。"),
        Interaction::Buttons(Interaction::Yes) | Interaction::No, Interaction::No);
    update();
    return answer == Interaction::Yes;
}

void EditorDialog::discard(RecordSet &records)
{
    // Catching here lets reject() run even when cancelUpdates() throws.
    try {
        records.cancelUpdates();
    } catch (const std::exception &) {
        // The editor closes all the same; the record set is read again when next opened.
    }
    m_askOnClose = false;
    reject();
}

bool EditorDialog::cancelEditing(RecordSet &records)
{
    if (!discardAllowed(records))
        return false;
    discard(records);
    return true;
}

void EditorDialog::closeEvent(QCloseEvent *event)
{
    if (!m_askOnClose) {
        QDialog::closeEvent(event);
        return;
    }
    // Refused before asking, so Cancel, which matches neither branch below, or an exception from
    // saving leaves the editor open with its edits.
    event->ignore();
    ErrorReport::run(services().interaction(), this, [this] {
        const Interaction::Button answer = services().interaction().message(
            this, Interaction::Icon::Confirmation, QStringLiteral("内容を保存しますか？"),
            Interaction::Buttons(Interaction::Yes) | Interaction::No | Interaction::Cancel);
        if (answer == Interaction::Yes)
            saveOnClose();
        else if (answer == Interaction::No)
            discardOnClose();
    });
}

#include "editordialog.h"

#include "errorreport.h"

#include <QCloseEvent>
#include <QKeyEvent>

EditorDialog::EditorDialog(Interaction &interaction, QWidget *parent)
    : QDialog(parent), m_interaction(interaction)
{}

void EditorDialog::closeEvent(QCloseEvent *event)
{
    if (!asksOnClose()) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    ErrorReport::run(m_interaction, this, [this] {
        const Interaction::Button answer = m_interaction.message(
            this, Interaction::Icon::Confirmation, QStringLiteral("内容を保存しますか？"),
            Interaction::Buttons(Interaction::Yes) | Interaction::No | Interaction::Cancel);
        if (answer == Interaction::Yes)
            saveOnClose();
        else if (answer == Interaction::No)
            discardOnClose();
    });
}

void EditorDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

#pragma once

#include <QDialog>

class Interaction;

// A modal editor of one record that closes only through saving or discarding: the close box
// asks "内容を保存しますか？" while there is something to lose, and Escape does nothing, since
// QDialog would otherwise reject behind the question's back and drop the edits unasked.
class EditorDialog : public QDialog
{
    Q_OBJECT

public:
    EditorDialog(Interaction &interaction, QWidget *parent);

protected:
    // True while the close box has to ask before the editor may close.
    virtual bool asksOnClose() const = 0;
    // The answers to the close box's question: they close the editor themselves, or leave it
    // open when saving fails or the discard is refused.
    virtual void saveOnClose() = 0;
    virtual void discardOnClose() = 0;

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Interaction &m_interaction;
};

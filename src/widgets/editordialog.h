#pragma once

#include "fixeddialog.h"

class QLineEdit;
class QRect;
class RecordSet;

// A modal editor of one record of a shared record set, which it edits in place. It closes
// only through registering or discarding: from its first showing until then the close box
// asks "内容を保存しますか？", and Escape does nothing, since QDialog would otherwise reject
// behind the question's back and drop the edits unasked.
class EditorDialog : public FixedDialog
{
    Q_OBJECT

public:
    EditorDialog(MainServices &services, const QString &name, const QString &caption, QSize clientSize,
                 QWidget *parent);

    // Set from showing until the changes were registered or discarded; while set, the close
    // box asks whether to save.
    bool askOnClose() const { return m_askOnClose; }

protected:
    // The answers to the close box's question: they close the editor themselves, or leave it
    // open when saving fails or the discard is refused.
    virtual void saveOnClose() = 0;
    virtual void discardOnClose() = 0;

    // After a successful registration: nothing is left to ask about; the editor closes.
    void registered();
    // The discard check: allowed at once when the record set holds no change, otherwise
    // only when the user says Yes to "中止してよろしいですか？" (No focused).
    bool discardAllowed(const RecordSet &records);
    // Drops every unapplied change and closes, also when dropping fails (the record set is
    // read again when it is next opened).
    void discard(RecordSet &records);
    // The discard check, then the discard.
    bool cancelEditing(RecordSet &records);

    // A read-only field for a figure worked out from the inputs: right-aligned, no frame, never
    // focused, in the settings' read-only colour.
    QLineEdit *makeDisplay(const char *name, const QRect &geometry);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_askOnClose = false;
};

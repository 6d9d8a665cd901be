#pragma once

#include "recordset.h"
#include "scriptedinteraction.h"
#include "tf_syain_sub.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>

namespace StaffHelpers {

// Types as a user would: key strokes for Latin text, the input method's commit for the
// rest (key events cannot carry it).
inline void type(QWidget *widget, const QString &text)
{
    bool latin = true;
    for (const QChar c : text)
        latin = latin && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (latin) {
        QTest::keyClicks(widget, text);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        edit->insert(text);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget)) {
        memo->insertPlainText(text);
    } else {
        QFAIL("no text input");
    }
}

// Replaces the input's text the way a user selecting all and typing would.
inline void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        type(edit, text);
}

// Shows the editor as the modal loop would and waits until it has the focus where its
// opening puts it.
inline bool showEditor(TF_syain_sub &editor)
{
    editor.show();
    if (!QTest::qWaitForWindowActive(&editor))
        return false;
    return QTest::qWaitFor([&editor] { return QApplication::focusWidget() == editor.DBE_CD; });
}

// Queues the next editor the list opens: it is shown, handed to the body and its result
// returned as the modal loop would.
inline void onEditor(ScriptedInteraction &script, std::function<void(TF_syain_sub &)> body)
{
    script.onDialog([body = std::move(body)](QDialog &dialog) {
        auto &editor = static_cast<TF_syain_sub &>(dialog);
        if (!showEditor(editor))
            qWarning("the editor did not become active");
        body(editor);
        const int result = editor.result();
        editor.hide();
        return result;
    });
}

// The codes of the rows, in the record set's order.
inline QStringList codes(const RecordSet &set)
{
    QStringList list;
    for (int row = 0; row < set.recordCount(); ++row)
        list << set.value(row, QStringLiteral("SYAIN_CD")).toString();
    return list;
}

} // namespace StaffHelpers

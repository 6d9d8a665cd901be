/*
 * Carries text both ways between one input widget and one named field of a record set. Signals of
 * the set lead to reload(), which shows the field's value; typing leads through edited() to
 * writeField(), which stores it. m_loading is held during both directions so that neither sets off
 * the other. m_unhanded marks text the field did not take: until it is cleared, row signals leave
 * the input alone, and updateRecord() tries again and lets the error out.
 */
#include "fielddatalink.h"

#include "bytelimitvalidator.h"
#include "clocklogerror.h"
#include "cp932.h"
#include "recordset.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextCursor>

namespace {

// Remarks are stored with the line breaks the original program wrote.
QString toStored(QString text)
{
    // Pairs are reduced to LF first; otherwise an existing CR LF would come out as CR CR LF.
    // "a\nb" and "a\r\nb" both become "a\r\nb".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString toShown(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

FieldDataLink::FieldDataLink(RecordSet &recordSet, const QString &fieldName, QLineEdit *edit, QObject *parent)
    : QObject(parent), m_recordSet(recordSet), m_fieldName(fieldName), m_edit(edit)
{
    m_validator = new ByteLimitValidator(this);
    edit->setValidator(m_validator);
    // textEdited is emitted for the user's typing but not for setText(), unlike the memo's
    // textChanged, which also fires for setPlainText() and so depends on the m_loading guard.
    connect(edit, &QLineEdit::textEdited, this, [this] { edited(); });
    connectRecordSet();
}

FieldDataLink::FieldDataLink(RecordSet &recordSet, const QString &fieldName, QPlainTextEdit *memo,
                             QObject *parent)
    : QObject(parent), m_recordSet(recordSet), m_fieldName(fieldName), m_memo(memo)
{
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { edited(); });
    connectRecordSet();
}

FieldDataLink::~FieldDataLink() = default;

QWidget *FieldDataLink::widget() const
{
    if (m_edit)
        return m_edit;
    return m_memo;
}

void FieldDataLink::setUpperCase(bool on)
{
    if (m_validator)
        m_validator->setUpperCase(on);
}

void FieldDataLink::connectRecordSet()
{
    connect(&m_recordSet, &RecordSet::reset, this, [this] {
        // The limit is taken before the text is shown, because a reset can change the field's
        // size. Refused text is given up here, as the rows it was typed for are gone.
        takeLimits();
        m_unhanded = false;
        reload();
    });
    connect(&m_recordSet, &RecordSet::currentChanged, this, [this] {
        // Refused text exists only in the input, so reloading now would lose it.
        if (!m_unhanded)
            reload();
    });
    connect(&m_recordSet, &RecordSet::rowChanged, this, [this](int row) {
        if (!m_unhanded && row == m_recordSet.currentRow())
            reload();
    });
    // The set may already be open when the link is made, so the first load does not wait for a
    // signal.
    takeLimits();
    reload();
}

void FieldDataLink::takeLimits()
{
    // A closed set or an unknown field gives 0, which stands for no limit.
    const FieldDef *field = m_recordSet.isOpen() ? m_recordSet.field(m_fieldName) : nullptr;
    m_maxBytes = field != nullptr ? field->byteSize : 0;
    if (m_validator)
        m_validator->setMaxBytes(m_maxBytes);
}

QString FieldDataLink::inputText() const
{
    if (m_edit)
        return m_edit->text();
    if (m_memo)
        return toStored(m_memo->toPlainText());
    return {};
}

QString FieldDataLink::fieldText() const
{
    if (!m_recordSet.isOpen() || m_recordSet.fieldIndex(m_fieldName) < 0)
        return {};
    // The row range matters only outside editing; an empty set then has no row to read.
    if (!m_recordSet.isEditing() &&
        (m_recordSet.currentRow() < 0 || m_recordSet.currentRow() >= m_recordSet.recordCount()))
        return {};
    const QVariant value = m_recordSet.value(m_fieldName);
    // Null is shown as empty text and empty text is written as null, so an untouched null field
    // does not count as changed in updateRecord().
    return RecordSet::isNullValue(value) ? QString() : value.toString();
}

void FieldDataLink::reload()
{
    if (m_loading)
        return;
    showText(fieldText());
}

void FieldDataLink::showText(const QString &text)
{
    // The rollback restores the earlier value, not simply false, so a nested call leaves an outer
    // guard in place.
    const QScopedValueRollback loading(m_loading, true);
    if (m_edit) {
        if (m_edit->text() != text)
            m_edit->setText(text);
    } else if (m_memo) {
        const QString shown = toShown(text);
        if (m_memo->toPlainText() != shown)
            m_memo->setPlainText(shown);
        // Kept even when the memo already showed this text: it is what edited() falls back to.
        m_lastMemoText = shown;
        m_lastMemoCursor = m_memo->textCursor().position();
    }
}

void FieldDataLink::edited()
{
    if (m_loading)
        return;
    if (m_memo) {
        const QString shown = m_memo->toPlainText();
        // Measured in the stored form, where each line break takes two bytes: "a\nb" counts 4, not
        // 3.
        if (m_maxBytes > 0 && Cp932::byteLength(toStored(shown)) > m_maxBytes) {
            // A memo has no validator: the change that overflows the field is taken back.
            const QScopedValueRollback loading(m_loading, true);
            m_memo->setPlainText(m_lastMemoText);
            QTextCursor cursor = m_memo->textCursor();
            // setPlainText() loses the caret, so it goes back to where the last accepted change
            // left it, bounded by the restored text.
            cursor.setPosition(qBound(0, m_lastMemoCursor, int(m_lastMemoText.size())));
            m_memo->setTextCursor(cursor);
            return;
        }
        m_lastMemoText = shown;
        m_lastMemoCursor = m_memo->textCursor().position();
    }
    writeField(inputText());
}

void FieldDataLink::writeField(const QString &text)
{
    if (!m_recordSet.isOpen())
        return;
    // Starting a new row makes every input show the row's (empty) values; this one keeps
    // what was typed into it.
    const QScopedValueRollback loading(m_loading, true);
    try {
        // Checked before startEditing(), so a refused line break does not put the row into
        // editing.
        refuseLineBreaksOfSingleLine(text);
        startEditing(m_recordSet);
        m_recordSet.setValue(m_fieldName, text.isEmpty() ? QVariant() : QVariant(text));
        m_unhanded = false;
    } catch (const ClockLogError &) {
        // Reported by updateRecord() when the editor saves.
        m_unhanded = true;
    }
}

void FieldDataLink::updateRecord()
{
    if (!m_recordSet.isOpen())
        return;
    const QString text = inputText();
    // Unchanged text returns here without starting an edit, so saving does not touch the row
    // needlessly. Refused text always goes on to another try.
    if (!m_unhanded && text == fieldText())
        return;
    const QScopedValueRollback loading(m_loading, true);
    refuseLineBreaksOfSingleLine(text);
    startEditing(m_recordSet);
    m_recordSet.setValue(m_fieldName, text.isEmpty() ? QVariant() : QVariant(text));
    // Reached only when nothing was thrown; after an error the flag keeps its value and the input
    // its text.
    m_unhanded = false;
}

void FieldDataLink::refuseLineBreaksOfSingleLine(const QString &text) const
{
    // The record set lets line breaks through for the memo; a one-line field refuses them
    // like every other control character, as the card and company editors do.
    if (m_edit == nullptr)
        return;
    // Only the first refused character is looked at. A control character throws here; anything
    // else is left to setValue().
    if (const auto bad = Cp932::firstRefused(text); bad && bad->size() == 1 && Cp932::isControl(bad->at(0)))
        throw EncodingError(Cp932::refusedMessage(*bad));
}

// A row already being edited is left as it is, so only the first of several keystrokes starts the
// edit.
void FieldDataLink::startEditing(RecordSet &recordSet)
{
    if (recordSet.isEditing())
        return;
    if (recordSet.isEmpty())
        recordSet.append();
    else
        recordSet.edit();
}

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ByteLimitValidator;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class RecordSet;

// Binds one input of an editor to one field of the record set it edits, as the data-bound
// edits and memos of the editors are: the input shows the current row's value, the first
// typing puts the row into editing (starting a new row when the set holds none), and every
// change goes to the field at once. The input never takes more bytes than the field holds.
//
// A memo shows its lines with LF and hands them to the field with CR LF, as the remarks are
// stored. Text that Windows-31J cannot hold stays in the input but not in the field, until
// updateRecord() reports it: the caller refuses to save then.
class FieldDataLink final : public QObject
{
    Q_OBJECT

public:
    FieldDataLink(RecordSet &recordSet, const QString &fieldName, QLineEdit *edit, QObject *parent = nullptr);
    FieldDataLink(RecordSet &recordSet, const QString &fieldName, QPlainTextEdit *memo,
                  QObject *parent = nullptr);
    ~FieldDataLink() override;
    Q_DISABLE_COPY_MOVE(FieldDataLink)

    QString fieldName() const { return m_fieldName; }
    QWidget *widget() const;

    // Letters turn to upper case as they are typed (one-line inputs).
    void setUpperCase(bool on);
    // The most bytes the input takes: the field's size once the set is open.
    int maxBytes() const { return m_maxBytes; }

    // Hands the input's text to the field, starting the edit when the text differs from the
    // field's value. Throws EncodingError for text Windows-31J cannot hold.
    void updateRecord();
    // Shows the field's value in the input.
    void reload();

    // Puts the set into editing: the current row, or a new one when it holds none.
    static void startEditing(RecordSet &recordSet);

private:
    // Throws EncodingError for a control character in a one-line field (a pasted line break).
    void refuseLineBreaksOfSingleLine(const QString &text) const;
    void connectRecordSet();
    void edited();
    QString inputText() const;
    QString fieldText() const;
    void showText(const QString &text);
    void takeLimits();
    void writeField(const QString &text);

    RecordSet &m_recordSet;
    QString m_fieldName;
    QPointer<QLineEdit> m_edit;
    QPointer<QPlainTextEdit> m_memo;
    ByteLimitValidator *m_validator = nullptr;
    int m_maxBytes = 0;
    bool m_loading = false;
    // The input holds text the field could not take.
    bool m_unhanded = false;
    // The memo's text before the last change, to refuse a change that overflows the field.
    QString m_lastMemoText;
    int m_lastMemoCursor = 0;
};

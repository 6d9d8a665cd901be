#pragma once

#include "fbconnection.h"
#include "fielddef.h"
#include "recordbuffer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

// The rows of one statement held in memory and edited there (the program's client record
// set). Changes stay pending until apply() writes all of them in one transaction; a failed
// apply writes nothing and keeps them pending. Views follow through the signals (see
// RecordSetModel); disableControls() detaches them while a caller makes many changes.
class RecordSet final : public QObject
{
    Q_OBJECT

public:
    enum class UpdateMode { ByKey, AllColumns, ReadOnly };
    enum class State { Inactive, Browse, Edit, Insert };

    using CalcHandler = std::function<void(RecordBuffer &)>;
    using ChangeHandler = std::function<void(RecordSet &)>;

    RecordSet(const QString &name, FbConnection &connection, QObject *parent = nullptr);
    ~RecordSet() override;
    Q_DISABLE_COPY_MOVE(RecordSet)

    QString name() const { return m_name; }
    FbConnection &connection() const { return m_connection; }

    // Statement, parameters and how changes are written back.
    void setCommandText(const QString &sql);
    QString commandText() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name.toUpper()); }
    const FbParams &params() const { return m_params; }
    void clearParams() { m_params.clear(); }
    void setUpdate(UpdateMode mode, const QString &table, const QString &keyField = {});
    UpdateMode updateMode() const { return m_updateMode; }

    // Fields added to the stored ones; filled by the calculation handler.
    void addCalculatedField(const FieldDef &field);
    // Display form of a field (applies to a stored field once the set is open).
    void setFieldDisplay(const QString &field, const QString &format, Qt::Alignment alignment);
    void setCalcHandler(CalcHandler handler) { m_calc = std::move(handler); }
    // Runs after the field's value was set in the edit buffer, also when the value did not
    // change and when it was set to null.
    void setChangeHandler(const QString &field, ChangeHandler handler);

    // Reads all rows; throws FbError. The current row becomes the first one.
    void open();
    // The same with the rows the caller read with a statement of the same columns (one that
    // read more besides in the same round trip); the set's own statement stays the one its
    // refresh reads with.
    void openWith(const FbResult &read);
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // Reads the rows again with the same statement; the current row keeps its position.
    void refresh();
    // The same with rows another statement read: its columns are matched to the stored
    // fields by name; throws ClockLogError when one is missing.
    void refreshFrom(const FbResult &stored);
    // Makes one row what the database holds: its stored fields take the values of the first
    // row of a result read again (columns matched by name) and a pending change of the row is
    // dropped. Not for a row that was never stored; throws ClockLogError for one.
    void reloadRow(int row, const FbResult &stored);
    // The row's stored fields as they were read (pending edits left out), as a one-row result
    // with the fields' names, finer timestamp fractions included.
    FbResult storedRow(int row) const;
    // Opens this set with one row of another open set: its fields and stored values, nothing
    // pending, without reading the database. The set's own calculated fields, handlers and
    // display forms apply.
    void openCopy(const RecordSet &source, int row);
    // Takes a row off the set that the database no longer holds; nothing becomes pending.
    void forgetRow(int row);

    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const { return m_fieldIndex.value(name.toUpper(), -1); }
    const FieldDef *field(const QString &name) const;

    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // 0-based index of the current row, -1 when there is none.
    int currentRow() const { return m_current; }
    // 1-based record number of the current row, -1 when there is none.
    int recNo() const { return m_current < 0 ? -1 : m_current + 1; }
    bool moveTo(int row);
    void first();
    void last();
    bool next();
    bool prior();
    bool eof() const { return m_eof; }
    // Makes current the first row whose field equals the value.
    bool locate(const QString &field, const QVariant &value);
    int findRow(const QString &field, const QVariant &value) const;

    // The current row's value; while editing, the edit buffer's.
    QVariant value(const QString &field) const;
    QVariant value(int row, const QString &field) const;
    bool isNull(const QString &field) const { return isNullValue(value(field)); }
    // The field's value in its display form.
    QString displayText(int row, const QString &field) const;
    // The value as plain text: texts unchanged, numbers in their shortest form.
    QString plainText(int row, const QString &field) const;

    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    void edit();
    // A new row before the current one / at the end; it stays in editing until post().
    void insert();
    void append();
    // Throws ClockLogError when the set is not editing or a text does not fit the field,
    // EncodingError for text that Windows-31J cannot hold.
    void setValue(const QString &field, const QVariant &value);
    void post();
    void cancel();
    void deleteRecord();

    bool hasPendingChanges() const;
    // Writes every pending change in one transaction and returns the number of failed rows:
    // 0, or 1 when a statement failed or touched no row (then nothing is written and the
    // changes stay pending).
    int apply();
    // The same, but a changed row is written only while the database still holds every
    // stored value of it as read, whichever update mode the set has; the row's lock makes the
    // comparison and the write one step. A lock another transaction keeps, and a lost
    // connection, are thrown as FbError instead of counted.
    int applyIfUnchanged();
    QString lastApplyError() const { return m_lastApplyError; }
    // True when the last failed apply met another user's change (a row gone or changed, a
    // lock held); false when the database refused the write for its own reason (a full
    // disk, a missing object, a value it does not take).
    bool lastApplyWasConflict() const { return m_lastApplyConflict; }
    // What to tell the user of the last failed apply: the caller's conflict message for a
    // conflict, else the database's own reason, so that a refusal is never mistaken for
    // another user's change.
    QString applyFailureMessage(const QString &conflictMessage) const;
    static QString writeRefusedMessage(const QString &reason);
    // Drops every pending change; rows return to their stored values.
    void cancelUpdates();

    // Sum of a numeric field over all rows, nulls skipped.
    double sum(const QString &field) const;

    // Detach and re-attach displays; nested.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    static bool isNullValue(const QVariant &value) { return !value.isValid() || value.isNull(); }

signals:
    // The whole set changed (opened, closed, refreshed, changes cancelled, displays
    // re-attached).
    void reset();
    void rowChanged(int row);
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void currentChanged(int row);
    void stateChanged(RecordSet::State state);
    // After every successful apply.
    void applied();

private:
    enum class Status { Unchanged, Inserted, Modified };
    struct Row
    {
        QVector<QVariant> values;
        QVector<QVariant> original;
        // Stored timestamps of original finer than a millisecond: field → tenths of a
        // millisecond beyond the value (see FbTimestamp).
        QHash<int, int> originalTenths;
        Status status = Status::Unchanged;
        quint64 sequence = 0;
        int position = 0; // where a deleted row stood
    };

    void requireOpen() const;
    void requireBrowse();
    void setState(State state);
    void calculate(QVector<QVariant> &values);
    QVariant convert(const FieldDef &field, const QVariant &value) const;
    void loadRows(const FbResult &result);
    void replaceRows(const FbResult &result);
    void setCurrent(int row);
    bool equal(const QVariant &a, const QVariant &b) const;
    QString insertStatement(const Row &row, FbParams &params) const;
    QString updateStatement(const Row &row, FbParams &params) const;
    QString deleteStatement(const Row &row, FbParams &params) const;
    QString whereClause(const Row &row, FbParams &params) const;
    // Runs one change; false when it touched no row.
    bool written(Status status, const QString &sql, const FbParams &params);
    bool isWritable(const FieldDef &field) const;
    void notifyRowChanged(int row);
    void removeRow(int at);
    int storedFieldCount() const;

    QString m_name;
    FbConnection &m_connection;
    QString m_sql;
    FbParams m_params;
    UpdateMode m_updateMode = UpdateMode::ReadOnly;
    QString m_table;
    QString m_keyField;

    QList<FieldDef> m_calculatedFields;
    QHash<QString, QPair<QString, Qt::Alignment>> m_displays;
    QList<FieldDef> m_fields;
    QHash<QString, int> m_fieldIndex;
    CalcHandler m_calc;
    QHash<QString, ChangeHandler> m_changeHandlers;

    QList<Row> m_rows;
    QList<Row> m_deleted;
    int m_current = -1;
    bool m_eof = true;
    State m_state = State::Inactive;
    QVector<QVariant> m_buffer;
    bool m_insertedRow = false;
    quint64 m_sequence = 0;
    int m_disabled = 0;
    int m_changeDepth = 0;
    bool m_matchAll = false;
    QString m_lastApplyError;
    bool m_lastApplyConflict = false;
};

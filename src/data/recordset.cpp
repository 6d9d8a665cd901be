/*
 * Holds the rows of a query in memory, lets the program move through and edit them, and writes the
 * changes back to one table later. Opening loads the rows; an edit works on a separate buffer,
 * which post() copies into the row and cancel() drops. Posted changes and deleted rows wait with a
 * sequence number until apply() turns them into SQL in that order or cancelUpdates() undoes them.
 * Beside its current values a row keeps those it was read with, and these find it again in the
 * database. Stored fields come before calculated ones, so one index fits both sets of values.
 */
#include "recordset.h"

#include "clocklogerror.h"
#include "cp932.h"
#include "datetimes.h"
#include "displayformat.h"
#include "fberror.h"
#include "fbtransaction.h"

#include <QScopedValueRollback>

#include <algorithm>

RecordSet::RecordSet(const QString &name, FbConnection &connection, QObject *parent)
    : QObject(parent), m_name(name), m_connection(connection)
{}

RecordSet::~RecordSet() = default;

void RecordSet::setCommandText(const QString &sql)
{
    m_sql = sql;
}

// Names are kept in upper case here and for fields, tables and handlers, so callers may write them
// in either case. A new value has no effect on loaded rows until the next open() or refresh().
void RecordSet::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toUpper(), value);
}

void RecordSet::setUpdate(UpdateMode mode, const QString &table, const QString &keyField)
{
    m_updateMode = mode;
    m_table = table.toUpper();
    m_keyField = keyField.toUpper();
}

// The field gets its place among m_fields only when openWith() or openCopy() next builds the list,
// so it has to be added before opening.
void RecordSet::addCalculatedField(const FieldDef &field)
{
    FieldDef f = field;
    f.name = f.name.toUpper();
    f.calculated = true;
    m_calculatedFields << f;
}

// The setting is remembered in m_displays as well as put on the field, because each opening builds
// the fields anew and applies the remembered settings again. It may therefore be called before the
// record set is open.
void RecordSet::setFieldDisplay(const QString &field, const QString &format, Qt::Alignment alignment)
{
    m_displays.insert(field.toUpper(), {format, alignment});
    const int index = fieldIndex(field);
    if (index >= 0) {
        m_fields[index].displayFormat = format;
        m_fields[index].alignment = alignment;
    }
}

void RecordSet::setChangeHandler(const QString &field, ChangeHandler handler)
{
    m_changeHandlers.insert(field.toUpper(), std::move(handler));
}

const FieldDef *RecordSet::field(const QString &name) const
{
    const int index = fieldIndex(name);
    return index < 0 ? nullptr : &m_fields.at(index);
}

void RecordSet::requireOpen() const
{
    if (m_state == State::Inactive)
        throw ClockLogError(QStringLiteral("%1 が開かれていません。").arg(m_name));
}

// Settles an edit in progress before work that needs whole rows. The post() can throw over a
// missing required value; the caller then stops with the edit still open.
void RecordSet::requireBrowse()
{
    requireOpen();
    if (isEditing())
        post();
}

void RecordSet::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// Closing comes first, so a query that throws leaves the record set closed and not showing the old
// rows.
void RecordSet::open()
{
    if (isOpen())
        close();
    openWith(m_connection.query(m_sql, m_params));
}

void RecordSet::openWith(const FbResult &result)
{
    if (isOpen())
        close();

    m_fields.clear();
    m_fieldIndex.clear();
    for (const FbColumn &column : result.columns) {
        FieldDef f;
        f.name = column.name.toUpper();
        f.kind = column.kind;
        // Zero means no length limit to setValue(); only text columns carry one.
        f.byteSize = column.kind == FieldKind::Text ? column.byteSize : 0;
        f.relation = column.relation.toUpper();
        f.required = !column.nullable;
        f.displayLabel = f.name;
        if (f.kind == FieldKind::Integer || f.kind == FieldKind::SmallInt || f.kind == FieldKind::BigInt ||
            f.kind == FieldKind::Double)
            f.alignment = Qt::AlignRight | Qt::AlignVCenter;
        m_fieldIndex.insert(f.name, int(m_fields.size()));
        m_fields << f;
    }
    // Calculated fields must follow the stored ones. Row::original holds stored fields only, and
    // whereClause() and updateStatement() use the same index for it as for the current values.
    for (const FieldDef &f : std::as_const(m_calculatedFields)) {
        m_fieldIndex.insert(f.name, int(m_fields.size()));
        m_fields << f;
    }
    for (auto it = m_displays.cbegin(); it != m_displays.cend(); ++it) {
        const int index = fieldIndex(it.key());
        if (index >= 0) {
            m_fields[index].displayFormat = it.value().first;
            m_fields[index].alignment = it.value().second;
        }
    }
    // Needs m_fields and m_fieldIndex complete: rows are widened to the number of fields and the
    // calculation handler finds its fields through the index.
    loadRows(result);
    m_deleted.clear();
    m_state = State::Browse;
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    emit stateChanged(m_state);
    if (!controlsDisabled()) {
        emit reset();
        emit currentChanged(m_current);
    }
}

// Replaces the rows but leaves m_current, m_eof and m_deleted to the caller, which has to set them
// before anyone is notified.
void RecordSet::loadRows(const FbResult &result)
{
    m_rows.clear();
    m_rows.reserve(result.rows.size());
    for (const QVector<QVariant> &values : result.rows) {
        Row row;
        // The fetched row holds exactly the stored fields: the original shares it instead of
        // copying them back out of the widened row.
        row.original = values;
        row.values = values;
        // Adds empty places for the calculated fields. With 5 stored and 2 calculated fields,
        // values grows to 7 entries while original stays at 5.
        row.values.resize(m_fields.size());
        calculate(row.values);
        m_rows << std::move(row);
    }
    // The key is the pair of row and column in the result. The fraction is stored with its row
    // under the field index, which equals the column index because the stored fields were built in
    // column order.
    for (auto it = result.finerFractions.cbegin(); it != result.finerFractions.cend(); ++it)
        m_rows[it.key().first].originalTenths.insert(it.key().second, it.value());
}

// Drops an unposted edit and all changes not yet applied, without asking or writing.
void RecordSet::close()
{
    if (!isOpen())
        return;
    m_rows.clear();
    m_deleted.clear();
    m_buffer.clear();
    m_current = -1;
    m_eof = true;
    m_insertedRow = false;
    setState(State::Inactive);
    if (!controlsDisabled()) {
        emit reset();
        emit currentChanged(-1);
    }
}

// Runs the query again with the present parameters. An open edit is posted first, but changes not
// yet applied are lost with the old rows.
void RecordSet::refresh()
{
    requireBrowse();
    replaceRows(m_connection.query(m_sql, m_params));
}

void RecordSet::replaceRows(const FbResult &result)
{
    const int keep = m_current;
    loadRows(result);
    m_deleted.clear();
    // The position is kept by number and not by key: at row 7 with only 5 rows returned, the
    // current row becomes 4. A position of -1 becomes 0 once there are rows.
    m_current = m_rows.isEmpty() ? -1 : qBound(0, keep, int(m_rows.size()) - 1);
    m_eof = m_rows.isEmpty();
    if (!controlsDisabled()) {
        emit reset();
        emit currentChanged(m_current);
    }
}

// Refreshes from a result read elsewhere, whose columns may stand in another order or include
// extra ones. They are matched by name into the order of m_fields. A missing column throws before
// the present rows are touched.
void RecordSet::refreshFrom(const FbResult &stored)
{
    requireBrowse();
    const int storedCount = storedFieldCount();
    FbResult result;
    result.columns.reserve(storedCount);
    QVector<int> source(storedCount, -1);
    for (int i = 0; i < storedCount; ++i) {
        source[i] = stored.columnIndex(m_fields.at(i).name);
        if (source.at(i) < 0)
            throw ClockLogError(
                QStringLiteral("%1 の列 %2 が読み込まれていません。").arg(m_name, m_fields.at(i).name));
    }
    result.rows.reserve(stored.rows.size());
    for (const QVector<QVariant> &values : stored.rows) {
        QVector<QVariant> row(storedCount);
        for (int i = 0; i < storedCount; ++i)
            row[i] = values.at(source.at(i));
        result.rows << std::move(row);
    }
    // The fractions are keyed by column of the given result, so they move with the values: if
    // field 2 is read from column 5, the key (row, 5) becomes (row, 2). Fractions of columns that
    // no field uses are dropped.
    for (auto it = stored.finerFractions.cbegin(); it != stored.finerFractions.cend(); ++it) {
        const int field = int(source.indexOf(it.key().second));
        if (field >= 0)
            result.finerFractions.insert({it.key().first, field}, it.value());
    }
    replaceRows(result);
}

// Takes the first row of the result as the new stored state of one row, giving up its unapplied
// changes. Fields the result lacks keep their value. A row still marked Inserted is refused
// because the database has nothing to reload it from.
void RecordSet::reloadRow(int row, const FbResult &stored)
{
    requireOpen();
    if (row < 0 || row >= m_rows.size() || stored.rows.isEmpty())
        return;
    if (row == m_current && isEditing())
        cancel();
    Row &target = m_rows[row];
    if (target.status == Status::Inserted)
        throw ClockLogError(QStringLiteral("%1 の行はまだ登録されていません。").arg(m_name));
    const int storedCount = storedFieldCount();
    const QVector<QVariant> &values = stored.rows.first();
    for (int i = 0; i < storedCount; ++i) {
        const int column = stored.columnIndex(m_fields.at(i).name);
        if (column >= 0)
            target.values[i] = values.at(column);
    }
    calculate(target.values);
    target.original = target.values.mid(0, storedCount);
    target.status = Status::Unchanged;
    notifyRowChanged(row);
}

// Gives the row as it was read or last applied, not as edited since, in the form of a query
// result. A row never applied yields nulls; a row number out of range yields a result without
// columns.
FbResult RecordSet::storedRow(int row) const
{
    FbResult result;
    if (row < 0 || row >= m_rows.size())
        return result;
    const Row &source = m_rows.at(row);
    const int storedCount = storedFieldCount();
    for (int i = 0; i < storedCount; ++i) {
        FbColumn column;
        column.name = m_fields.at(i).name;
        column.relation = m_fields.at(i).relation;
        column.kind = m_fields.at(i).kind;
        column.byteSize = m_fields.at(i).byteSize;
        column.nullable = !m_fields.at(i).required;
        result.columns << column;
    }
    QVector<QVariant> values = source.original.mid(0, storedCount);
    values.resize(storedCount);
    result.rows << values;
    for (auto it = source.originalTenths.cbegin(); it != source.originalTenths.cend(); ++it)
        result.finerFractions.insert({0, it.key()}, it.value());
    return result;
}

// Opens with a single row of another record set and without a query. The stored fields come from
// the source, the calculated fields and display settings from this one. Unapplied edits in the
// source are not carried over, since storedRow() gives the original values, and a row number out
// of range opens it empty.
void RecordSet::openCopy(const RecordSet &source, int row)
{
    if (isOpen())
        close();
    source.requireOpen();
    const int storedCount = source.storedFieldCount();
    m_fields = source.m_fields.mid(0, storedCount);
    m_fieldIndex.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(m_fields.at(i).name, i);
    for (const FieldDef &f : std::as_const(m_calculatedFields)) {
        m_fieldIndex.insert(f.name, int(m_fields.size()));
        m_fields << f;
    }
    for (auto it = m_displays.cbegin(); it != m_displays.cend(); ++it) {
        const int index = fieldIndex(it.key());
        if (index >= 0) {
            m_fields[index].displayFormat = it.value().first;
            m_fields[index].alignment = it.value().second;
        }
    }
    FbResult one = source.storedRow(row);
    if (row < 0 || row >= source.m_rows.size())
        one.rows.clear();
    loadRows(one);
    m_deleted.clear();
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    setState(State::Browse);
    if (!controlsDisabled()) {
        emit reset();
        emit currentChanged(m_current);
    }
}

// Takes the row out of memory only. It is not added to m_deleted, so apply() sends no DELETE for
// it, unlike after deleteRecord().
void RecordSet::forgetRow(int row)
{
    requireOpen();
    if (row < 0 || row >= m_rows.size())
        return;
    if (row == m_current && isEditing())
        cancel();
    removeRow(row);
}

void RecordSet::calculate(QVector<QVariant> &values)
{
    if (!m_calc || m_calculatedFields.isEmpty())
        return;
    // The buffer refers to the index and the values without copying them, so what the handler sets
    // lands directly in the row. It must not be kept beyond the call.
    RecordBuffer buffer(m_fieldIndex, values);
    m_calc(buffer);
}

void RecordSet::setCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    if (!controlsDisabled())
        emit currentChanged(row);
}

bool RecordSet::moveTo(int row)
{
    requireOpen();
    if (row < 0 || row >= m_rows.size())
        return false;
    // Moving to the row being edited leaves the edit open; moving to another row posts it, and if
    // that throws the position does not change.
    if (isEditing() && row != m_current)
        post();
    m_eof = false;
    setCurrent(row);
    return true;
}

void RecordSet::first()
{
    requireOpen();
    if (isEditing())
        post();
    m_eof = m_rows.isEmpty();
    setCurrent(m_rows.isEmpty() ? -1 : 0);
}

void RecordSet::last()
{
    requireOpen();
    if (isEditing())
        post();
    m_eof = m_rows.isEmpty();
    setCurrent(int(m_rows.size()) - 1);
}

bool RecordSet::next()
{
    requireOpen();
    if (isEditing())
        post();
    // At the last row the position stays and only the end flag is set: with 3 rows at row 2, 2 + 1
    // >= 3 ends a loop. An empty set, at -1, ends at once.
    if (m_current + 1 >= m_rows.size()) {
        m_eof = true;
        return false;
    }
    setCurrent(m_current + 1);
    return true;
}

bool RecordSet::prior()
{
    requireOpen();
    if (isEditing())
        post();
    if (m_current <= 0)
        return false;
    m_eof = false;
    setCurrent(m_current - 1);
    return true;
}

// Compares posted values, so an edit still in the buffer is not found. The wanted value is first
// converted to the field's type, so the text "12" matches an integer 12, while text that is no
// number throws for an integer field. The first match wins.
int RecordSet::findRow(const QString &field, const QVariant &value) const
{
    const int index = fieldIndex(field);
    if (index < 0)
        return -1;
    const QVariant wanted = convert(m_fields.at(index), value);
    for (int row = 0; row < m_rows.size(); ++row) {
        if (equal(m_rows.at(row).values.at(index), wanted))
            return row;
    }
    return -1;
}

bool RecordSet::locate(const QString &field, const QVariant &value)
{
    requireOpen();
    const int row = findRow(field, value);
    if (row < 0)
        return false;
    return moveTo(row);
}

// While editing, this reads the buffer, so change handlers see values not yet posted. An unknown
// field throws here, whereas the overload with a row number returns an empty value.
QVariant RecordSet::value(const QString &field) const
{
    const int index = fieldIndex(field);
    if (index < 0)
        throw ClockLogError(QStringLiteral("フィールド '%1' が見つかりません。").arg(field));
    if (isEditing())
        return m_buffer.at(index);
    if (m_current < 0 || m_current >= m_rows.size())
        return {};
    return m_rows.at(m_current).values.at(index);
}

QVariant RecordSet::value(int row, const QString &field) const
{
    if (row == m_current && isEditing())
        return value(field);
    const int index = fieldIndex(field);
    if (index < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).values.at(index);
}

QString RecordSet::displayText(int row, const QString &field) const
{
    const FieldDef *f = this->field(field);
    if (!f)
        return {};
    return DisplayFormat::apply(value(row, field), f->displayFormat);
}

QString RecordSet::plainText(int row, const QString &field) const
{
    return DisplayFormat::plainText(value(row, field));
}

void RecordSet::edit()
{
    requireOpen();
    if (isEditing())
        return;
    if (m_current < 0)
        throw ClockLogError(QStringLiteral("編集するデータがありません。"));
    // The row itself stays untouched until post(), which is why cancel() need only drop this copy.
    m_buffer = m_rows.at(m_current).values;
    m_insertedRow = false;
    setState(State::Edit);
}

// Puts the new row before the current one, or at 0 in an empty set. The row goes into m_rows at
// once, marked Inserted, so that views can show it while it is filled in; cancel() takes it out
// again.
void RecordSet::insert()
{
    requireBrowse();
    const int at = m_current < 0 ? 0 : m_current;
    Row row;
    row.values.resize(m_fields.size());
    calculate(row.values);
    row.status = Status::Inserted;
    if (!controlsDisabled())
        emit aboutToInsertRow(at);
    m_rows.insert(at, row);
    if (!controlsDisabled())
        emit rowInserted(at);
    m_buffer = row.values;
    m_insertedRow = true;
    m_eof = false;
    m_current = -2; // force the notification
    setCurrent(at);
    setState(State::Insert);
}

// The new position is the former row count, which can never equal the current row, so setCurrent()
// notifies without the step insert() needs.
void RecordSet::append()
{
    requireBrowse();
    const int at = int(m_rows.size());
    Row row;
    row.values.resize(m_fields.size());
    calculate(row.values);
    row.status = Status::Inserted;
    if (!controlsDisabled())
        emit aboutToInsertRow(at);
    m_rows.append(row);
    if (!controlsDisabled())
        emit rowInserted(at);
    m_buffer = row.values;
    m_insertedRow = true;
    m_eof = false;
    setCurrent(at);
    setState(State::Insert);
}

// Brings a value to the type of its field, so that equal() compares like with like. Null stays
// null for each kind. Integers given as text may have blanks around them: " 12 " becomes 12.
QVariant RecordSet::convert(const FieldDef &field, const QVariant &value) const
{
    if (isNullValue(value))
        return {};
    switch (field.kind) {
    case FieldKind::Integer:
    case FieldKind::SmallInt: {
        bool ok = false;
        const int v = value.metaType().id() == QMetaType::QString ? value.toString().trimmed().toInt(&ok)
                                                                  : value.toInt(&ok);
        if (!ok)
            throw ClockLogError(QStringLiteral("'%1' は整数ではありません。").arg(value.toString()));
        return v;
    }
    case FieldKind::BigInt:
        return value.toLongLong();
    case FieldKind::Double: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok)
            throw ClockLogError(QStringLiteral("'%1' は数値ではありません。").arg(value.toString()));
        return v;
    }
    case FieldKind::DateTime:
        if (value.metaType().id() == QMetaType::QDate)
            return DateTimes::make(value.toDate());
        return DateTimes::toWallClock(value.toDateTime());
    case FieldKind::Date:
        return value.toDate();
    case FieldKind::Time:
        return value.toTime();
    case FieldKind::Boolean:
        return value.toBool();
    case FieldKind::Text:
        return value.toString();
    default:
        return value;
    }
}

// Stores one value in the buffer, then runs the field's change handler. All checks come before the
// store, so a refused value leaves the buffer as it was.
void RecordSet::setValue(const QString &fieldName, const QVariant &value)
{
    requireOpen();
    const int index = fieldIndex(fieldName);
    if (index < 0)
        throw ClockLogError(QStringLiteral("フィールド '%1' が見つかりません。").arg(fieldName));
    if (!isEditing())
        throw ClockLogError(QStringLiteral("%1 は編集モードではありません。").arg(m_name));
    const FieldDef &f = m_fields.at(index);
    QVariant converted = convert(f, value);
    if (f.kind == FieldKind::Text && !isNullValue(converted)) {
        // The buffer holds what the column will hold: 〜 typed on Linux is the ～ stored.
        const QString text = Cp932::windowsForms(converted.toString());
        converted = text;
        // Line breaks belong to the memo fields; every other control character is refused.
        if (auto bad = Cp932::firstRefused(text, Cp932::LineBreaks::Allowed))
            throw EncodingError(Cp932::refusedMessage(*bad));
        // The limit counts CP932 bytes and not characters: a kanji takes two, so a 10-byte column
        // holds five of them. The check runs on the converted text, since that is what gets
        // stored.
        if (f.byteSize > 0 && Cp932::byteLength(text) > f.byteSize)
            throw ClockLogError(
                QStringLiteral("%1 は %2 バイトまでしか入力できません。").arg(f.name).arg(f.byteSize));
    }
    m_buffer[index] = converted;
    // A handler may set other fields through setValue() and so come back here. The depth lets only
    // the outermost call recalculate and notify, once all the dependent fields are set.
    ++m_changeDepth;
    try {
        if (const auto handler = m_changeHandlers.value(f.name))
            handler(*this);
    } catch (...) {
        // The depth must come down on failure too, or later calls would no longer count as
        // outermost and would stop recalculating.
        --m_changeDepth;
        throw;
    }
    --m_changeDepth;
    if (m_changeDepth == 0) {
        calculate(m_buffer);
        notifyRowChanged(m_current);
    }
}

void RecordSet::notifyRowChanged(int row)
{
    if (!controlsDisabled() && row >= 0)
        emit rowChanged(row);
}

// Two nulls count as equal here, unlike in SQL, so a field that was and stays null is not taken
// for a change.
bool RecordSet::equal(const QVariant &a, const QVariant &b) const
{
    const bool aNull = isNullValue(a);
    const bool bNull = isNullValue(b);
    if (aNull || bNull)
        return aNull == bNull;
    return a == b;
}

void RecordSet::post()
{
    requireOpen();
    if (!isEditing())
        return;
    // Checked before anything is changed, so on failure the edit stays open with its values.
    // Calculated fields are skipped because they are never written.
    for (const FieldDef &f : std::as_const(m_fields)) {
        if (f.required && !f.calculated && isNullValue(m_buffer.at(fieldIndex(f.name))))
            throw ClockLogError(QStringLiteral("フィールド '%1' には値が必要です。").arg(f.name));
    }
    Row &row = m_rows[m_current];
    if (m_state == State::Insert) {
        row.values = m_buffer;
        row.status = Status::Inserted;
        row.sequence = ++m_sequence;
    } else {
        // Only stored fields decide whether the row changed; a calculated value that differs needs
        // no UPDATE.
        bool changed = false;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (!m_fields.at(i).calculated && !equal(row.values.at(i), m_buffer.at(i)))
                changed = true;
        }
        row.values = m_buffer;
        // A row already Modified or Inserted keeps its status and its first sequence number. An
        // added row edited again before apply() therefore still goes out as one INSERT in its
        // original place.
        if (changed && row.status == Status::Unchanged) {
            row.status = Status::Modified;
            row.sequence = ++m_sequence;
        }
    }
    m_buffer.clear();
    m_insertedRow = false;
    setState(State::Browse);
    notifyRowChanged(m_current);
}

void RecordSet::cancel()
{
    if (!isEditing())
        return;
    const bool inserted = m_state == State::Insert;
    m_buffer.clear();
    m_insertedRow = false;
    setState(State::Browse);
    if (inserted) {
        removeRow(m_current);
    } else {
        notifyRowChanged(m_current);
    }
}

// Deleting a row that is still being inserted is simply a cancel. For others an open edit is
// dropped, not posted.
void RecordSet::deleteRecord()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        throw ClockLogError(QStringLiteral("削除するデータがありません。"));
    const int at = m_current;
    Row row = m_rows.at(at);
    // A row the database never had needs no DELETE and vanishes. The others keep their position so
    // that cancelUpdates() can put them back.
    if (row.status != Status::Inserted) {
        row.sequence = ++m_sequence;
        row.position = at;
        m_deleted << row;
    }
    removeRow(at);
}

// The current row becomes the one that moved into the gap, or the new last row: removing row 2 of
// three leaves row 1 current. The signals before and after enclose the change, as a Qt item model
// needs.
void RecordSet::removeRow(int at)
{
    if (!controlsDisabled())
        emit aboutToRemoveRow(at);
    m_rows.removeAt(at);
    // The current row moves before anybody hears of the removal, so that a listener that
    // reads the current row never reads past the end.
    m_current = m_rows.isEmpty() ? -1 : qMin(at, int(m_rows.size()) - 1);
    m_eof = m_rows.isEmpty();
    if (!controlsDisabled()) {
        emit rowRemoved(at);
        emit currentChanged(m_current);
    }
}

// An added row counts from the moment of insert(), even before it is posted. Changes to an
// existing row count only after post().
bool RecordSet::hasPendingChanges() const
{
    if (!m_deleted.isEmpty())
        return true;
    return std::any_of(m_rows.cbegin(), m_rows.cend(),
                       [](const Row &r) { return r.status != Status::Unchanged; });
}

// Keeps columns of other tables, as a join brings them, out of the SQL. Both names were put in
// upper case when stored, so a plain comparison is enough.
bool RecordSet::isWritable(const FieldDef &f) const
{
    return !f.calculated && (f.relation.isEmpty() || f.relation == m_table);
}

// Builds the condition from the original values, since the database still holds those. Matching by
// key uses the key field alone; otherwise, or under applyIfUnchanged(), each writable field must
// still have its old value, so a row changed meanwhile is not found.
QString RecordSet::whereClause(const Row &row, FbParams &params) const
{
    QStringList terms;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef &f = m_fields.at(i);
        if (!isWritable(f))
            continue;
        if (m_updateMode == UpdateMode::ByKey && !m_matchAll && f.name != m_keyField)
            continue;
        const QVariant &old = row.original.at(i);
        // In SQL a comparison with NULL is never true, so a null needs its own form and takes no
        // parameter.
        if (isNullValue(old)) {
            terms << f.name + QStringLiteral(" IS NULL");
        } else {
            // The prefixes keep the old and new value of a field apart, as an UPDATE can need both
            // in one parameter list.
            const QString name = QStringLiteral("OLD_") + f.name;
            terms << f.name + QStringLiteral(" = :") + name;
            // Compared as stored: a fraction finer than the program's milliseconds would
            // otherwise never match again.
            const int tenths = row.originalTenths.value(i);
            params.insert(name,
                          tenths == 0 ? old : QVariant::fromValue(FbTimestamp{old.toDateTime(), tenths}));
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

// Names each writable field, nulls included, so a column default in the database does not fill in
// for an empty value.
QString RecordSet::insertStatement(const Row &row, FbParams &params) const
{
    QStringList columns;
    QStringList values;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef &f = m_fields.at(i);
        if (!isWritable(f))
            continue;
        columns << f.name;
        values << QStringLiteral(":NEW_") + f.name;
        params.insert(QStringLiteral("NEW_") + f.name, row.values.at(i));
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(m_table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

QString RecordSet::updateStatement(const Row &row, FbParams &params) const
{
    QStringList sets;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef &f = m_fields.at(i);
        if (!isWritable(f) || equal(row.values.at(i), row.original.at(i)))
            continue;
        sets << f.name + QStringLiteral(" = :NEW_") + f.name;
        params.insert(QStringLiteral("NEW_") + f.name, row.values.at(i));
    }
    // A row can be Modified and yet equal its original, as when 3 was changed to 5, posted, and
    // changed back to 3. The empty text tells apply() to skip it.
    if (sets.isEmpty())
        return {};
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
        .arg(m_table, sets.join(QStringLiteral(", ")), whereClause(row, params));
}

QString RecordSet::deleteStatement(const Row &row, FbParams &params) const
{
    return QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, whereClause(row, params));
}

// Returns 0 when everything was written or nothing was pending, else 1 with the reason in
// m_lastApplyError. After a failure the rows keep their status, so the same changes can be applied
// again. Posting an open edit happens outside the try, so a missing required value throws.
int RecordSet::apply()
{
    requireBrowse();
    m_lastApplyError.clear();
    m_lastApplyConflict = false;
    if (m_updateMode == UpdateMode::ReadOnly || !hasPendingChanges())
        return 0;

    // Every change in the order it was made.
    struct Change
    {
        quint64 sequence;
        // Points into m_deleted or m_rows, so neither list may change until all statements have
        // run.
        const Row *row;
        bool deleted;
    };
    QList<Change> changes;
    for (const Row &r : std::as_const(m_deleted))
        changes << Change{r.sequence, &r, true};
    for (const Row &r : std::as_const(m_rows)) {
        if (r.status != Status::Unchanged)
            changes << Change{r.sequence, &r, false};
    }
    // Order matters where changes touch the same key: if a row with key 5 is deleted and a new one
    // with key 5 added, the DELETE has to run before the INSERT.
    std::sort(changes.begin(), changes.end(),
              [](const Change &a, const Change &b) { return a.sequence < b.sequence; });

    try {
        // A transaction the caller already opened is used as it is and left to the caller.
        std::optional<FbTransaction> transaction;
        if (!m_connection.inTransaction())
            transaction.emplace(m_connection);
        for (const Change &change : std::as_const(changes)) {
            FbParams params;
            QString sql;
            if (change.deleted)
                sql = deleteStatement(*change.row, params);
            else if (change.row->status == Status::Inserted)
                sql = insertStatement(*change.row, params);
            else
                sql = updateStatement(*change.row, params);
            if (sql.isEmpty())
                continue;
            // No row found means that another user changed or deleted it since it was read. If the
            // caller owns the transaction, the statements already run stay in it for the caller to
            // roll back.
            if (!written(change.deleted ? Status::Unchanged : change.row->status, sql, params)) {
                m_lastApplyError = QStringLiteral("更新対象のデータが見つかりません。");
                m_lastApplyConflict = true;
                return 1; // the transaction rolls back as it goes out of scope
            }
        }
        if (transaction)
            transaction->commit();
    } catch (const FbError &e) {
        // Under applyIfUnchanged() lock conflicts and lost connections reach the caller as
        // exceptions; apply() alone reports them through its return value.
        if (m_matchAll && (e.isLockConflict() || e.isConnectionLost()))
            throw;
        m_lastApplyError = e.message();
        // Another PC's row with the same key is a conflict with another user too.
        m_lastApplyConflict = e.isLockConflict() || e.isKeyViolation();
        return 1;
    } catch (const ClockLogError &e) {
        m_lastApplyError = e.message();
        return 1;
    }

    const int stored = storedFieldCount();
    for (Row &r : m_rows) {
        if (r.status != Status::Unchanged) {
            r.status = Status::Unchanged;
            // A value written now is the program's own, to the millisecond.
            for (auto it = r.originalTenths.begin(); it != r.originalTenths.end();) {
                if (equal(r.values.at(it.key()), r.original.at(it.key())))
                    ++it;
                else
                    it = r.originalTenths.erase(it);
            }
            // Must follow the loop above, which compares the new values with the old original to
            // see which fractions were overwritten.
            r.original = r.values.mid(0, stored);
        }
    }
    m_deleted.clear();
    emit applied();
    return 0;
}

// Tells whether the statement hit a row. apply() passes Unchanged for a deletion, which keeps it
// on the path that counts rows.
bool RecordSet::written(Status status, const QString &sql, const FbParams &params)
{
    // A row compared whole is found by its key, so at most one row changes: the key it
    // returns says whether one did, where the count of changed rows would cost the server
    // another question.
    if (m_matchAll && status == Status::Modified && !m_keyField.isEmpty()) {
        const FbResult result = m_connection.query(sql + QStringLiteral(" RETURNING ") + m_keyField, params);
        // A returned row whose key is null counts as no change, just like an empty result.
        return !result.rows.isEmpty() && !isNullValue(result.rows.first().value(0));
    }
    return m_connection.execute(sql, params) > 0;
}

// The caller's wording is used for a conflict or when no reason is known; any other failure shows
// the database's own reason.
QString RecordSet::applyFailureMessage(const QString &conflictMessage) const
{
    return m_lastApplyConflict || m_lastApplyError.isEmpty() ? conflictMessage
                                                             : writeRefusedMessage(m_lastApplyError);
}

QString RecordSet::writeRefusedMessage(const QString &reason)
{
    return QStringLiteral("データベースに書き込めませんでした。\r\n\r\n") + reason;
}

int RecordSet::applyIfUnchanged()
{
    // Widens the condition in whereClause() for this one call and puts the flag back even when
    // apply() throws.
    const QScopedValueRollback matchAll(m_matchAll, true);
    return apply();
}

// Takes back all changes since the last load or apply() without asking the database. An open edit
// is cancelled first, which also removes a row still being inserted.
void RecordSet::cancelUpdates()
{
    if (!isOpen())
        return;
    cancel();
    const int stored = storedFieldCount();
    auto restore = [&](Row &r) {
        for (int i = 0; i < stored && i < r.original.size(); ++i)
            r.values[i] = r.original.at(i);
        calculate(r.values);
        r.status = Status::Unchanged;
    };
    // Deleted rows go back where they were, the last deleted first.
    for (auto it = m_deleted.crbegin(); it != m_deleted.crend(); ++it) {
        // With rows A, B, C, deleting A and then B records position 0 for both. Putting B back at
        // 0 and then A at 0 restores A, B, C; the other way round would give B, A, C. The row is
        // also restored, as it may have been edited before its deletion.
        Row copy = *it;
        restore(copy);
        m_rows.insert(qBound(0, copy.position, int(m_rows.size())), copy);
    }
    m_deleted.clear();
    QList<Row> kept;
    for (Row &r : m_rows) {
        if (r.status == Status::Inserted)
            continue;
        if (r.status == Status::Modified)
            restore(r);
        kept << r;
    }
    m_rows = kept;
    m_current = m_rows.isEmpty() ? -1 : qBound(0, m_current, int(m_rows.size()) - 1);
    m_eof = m_rows.isEmpty();
    if (!controlsDisabled()) {
        emit reset();
        emit currentChanged(m_current);
    }
}

int RecordSet::storedFieldCount() const
{
    return int(
        std::count_if(m_fields.cbegin(), m_fields.cend(), [](const FieldDef &f) { return !f.calculated; }));
}

// Nulls add nothing and an unknown field gives 0. The row being edited counts with its buffer
// values, so a total follows the typing.
double RecordSet::sum(const QString &field) const
{
    const int index = fieldIndex(field);
    if (index < 0)
        return 0.0;
    double total = 0.0;
    for (int row = 0; row < m_rows.size(); ++row) {
        const QVariant v = value(row, field);
        if (!isNullValue(v))
            total += v.toDouble();
    }
    return total;
}

// Calls nest: signals about rows and position stay silent until enableControls() has been called
// as often. State changes are still announced.
void RecordSet::disableControls()
{
    ++m_disabled;
}

void RecordSet::enableControls()
{
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0) {
        // The single signals were suppressed meanwhile, so listeners are told to read everything
        // again.
        emit reset();
        emit currentChanged(m_current);
    }
}

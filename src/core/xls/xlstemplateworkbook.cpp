/*
 * Reads the workbook stream of an OLE container into BIFF records, replaces cells of one worksheet
 * and lays the stream out again with its absolute positions corrected. open() must run load(),
 * which ends in loadGlobals(), before loadSheet(), because the sheet is picked by matching
 * BOUNDSHEET positions with the substreams. The setters share m_cells, m_strings, m_xfs and
 * m_globals, and each of them stores its cell through putCell(), which keeps the string reference
 * count right. serialize() changes none of that state, so save() may be followed by more edits and
 * another save().
 */
#include "xlstemplateworkbook.h"

#include "biffbytes.h"
#include "formulacompiler.h"
#include "xlserror.h"

#include "filetargets.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr quint16 BofVersionBiff8 = 0x0600;
constexpr quint16 BofGlobals = 0x0005;
constexpr quint16 BofWorksheet = 0x0010;
// Used by cellFormat() when neither the cell, its row nor its column names a format.
constexpr quint16 DefaultCellXf = 15;
// The most XF records a BIFF8 workbook may hold (Excel's 4000 cell formats and its styles).
constexpr int MaxXfCount = 4050;

// Never returns, so code after a guard that calls it may rely on the condition that was checked.
[[noreturn]] void damaged(const QString &path, const QString &what)
{
    throw XlsError(QStringLiteral("%1 の内容が壊れています (%2)。").arg(path, what));
}

// CONTINUE is left out because it also follows records outside the cell table; loadSheet() accepts
// it only directly after a record of the table.
bool isCellTableRecord(quint16 type)
{
    switch (type) {
    case BiffType::Row:
    case BiffType::DbCell:
    case BiffType::Blank:
    case BiffType::MulBlank:
    case BiffType::Number:
    case BiffType::Rk:
    case BiffType::MulRk:
    case BiffType::LabelSst:
    case BiffType::Label:
    case BiffType::RString:
    case BiffType::BoolErr:
    case BiffType::Formula:
    case BiffType::String:
    case BiffType::ShrFmla:
    case BiffType::Array:
    case BiffType::Table:
        return true;
    default:
        return false;
    }
}

// The header takes 4 bytes, type and length, which is why serialize() notes data positions as
// out.size() + 4 before it writes a record. The length field has 16 bits, so `data` must fit in
// 65535 bytes.
void appendRecord(QByteArray &out, quint16 type, const QByteArray &data)
{
    BiffBytes::appendU16(out, type);
    BiffBytes::appendU16(out, quint16(data.size()));
    out.append(data);
}

// A string with a 2-byte character count, as in FORMAT records.
QString readLongString(const QByteArray &data, qsizetype at)
{
    // Layout from `at`: 2 bytes of character count, 1 byte of flags, then the characters with 1 or
    // 2 bytes each. For a FORMAT record `at` is 2, so the third character (i = 2) is read at 7
    // when compressed and at 9 when not.
    const quint16 count = BiffBytes::u16(data, at);
    const bool highByte = (BiffBytes::u8(data, at + 2) & 0x01) != 0;
    QString text;
    text.reserve(count);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype pos = at + 3 + (highByte ? 2 * i : i);
        text.append(QChar(highByte ? BiffBytes::u16(data, pos) : BiffBytes::u8(data, pos)));
    }
    return text;
}

void checkPosition(int row, int column)
{
    // Positions are 0-based in the code but counted from 1 in the message, as the user sees them
    // in the sheet.
    if (row < 0 || row >= CellTable::MaxRows || column < 0 || column >= CellTable::MaxColumns)
        throw XlsError(
            QStringLiteral("セルの位置 (行 %1, 列 %2) が範囲外です。").arg(row + 1).arg(column + 1));
}

void checkFinite(double value)
{
    // NaN and infinity have no place in a cell. In a FORMULA record a result whose top two bytes
    // are FFFF, a NaN pattern, even marks a string, boolean or error instead of a number.
    if (!std::isfinite(value))
        throw XlsError(QStringLiteral("セルに書けない数値です (%1)。").arg(value));
}

} // namespace

XlsTemplateWorkbook XlsTemplateWorkbook::open(const QString &templatePath, int worksheet)
{
    XlsTemplateWorkbook book;
    book.m_path = templatePath;
    book.m_container = OleContainer::read(templatePath);

    const OleContainer::Entry *stream = nullptr;
    for (const char *name : {"Workbook", "WORKBOOK", "workbook"}) {
        stream = book.m_container.child(QByteArray(name));
        if (stream && !stream->storage)
            break;
        // Clears a storage that merely bears the name, so that after the loop `stream` is either a
        // real stream or null.
        stream = nullptr;
    }
    if (!stream) {
        // Looked for only when there is no Workbook stream, so a file that holds both is opened by
        // its BIFF8 data.
        if (book.m_container.child(QByteArrayLiteral("Book")))
            throw XlsError(
                QStringLiteral(
                    "%1 は古い形式 (Excel 5.0/95) のブックです。Excel 97-2003 形式で保存し直してください。")
                    .arg(templatePath));
        throw XlsError(
            QStringLiteral("%1 にはブックのデータ (Workbook ストリーム) がありません。").arg(templatePath));
    }
    // The spelling found is kept, because save() has to replace this very stream in the container.
    book.m_streamName = stream->name;
    book.load(stream->data);

    // The sheet to edit: the worksheet-th worksheet in the order of the BOUNDSHEET records.
    int seen = 0;
    bool found = false;
    // The loop goes on after the sheet is found, so every BOUNDSHEET position is known to lead to
    // a substream; serialize() has to translate all of them.
    for (const BiffRecord &record : book.m_globals) {
        if (record.type != BiffType::BoundSheet)
            continue;
        const quint32 position = BiffBytes::u32(record.data, 0);
        const auto target =
            std::find_if(book.m_substreams.begin(), book.m_substreams.end(),
                         [position](const BiffRecords &s) { return s.front().offset == position; });
        if (target == book.m_substreams.end())
            damaged(templatePath, QStringLiteral("シートの位置"));
        // The type byte of the BOUNDSHEET and the type in the substream's own BOF must both say
        // worksheet. Charts and macro sheets therefore do not count.
        const bool isWorksheet = BiffBytes::u8(record.data, 5) == 0x00 && target->front().data.size() >= 4 &&
                                 BiffBytes::u16(target->front().data, 2) == BofWorksheet;
        // `seen` rises only for worksheets, since && stops before it otherwise. With worksheet = 1
        // and the sheets chart, A, B, the chart is passed over, A raises `seen` from 0 to 1 and B
        // is chosen.
        if (isWorksheet && seen++ == worksheet && !found) {
            book.m_sheet = size_t(target - book.m_substreams.begin());
            found = true;
        }
    }
    if (!found)
        throw XlsError(QStringLiteral("%1 には書き込むワークシートがありません。").arg(templatePath));
    // loadSheet() copies the records. The substream itself stays in m_substreams to hold its place
    // in the order, while serialize() writes the head, the cells and the tail in its stead.
    book.loadSheet(book.m_substreams[book.m_sheet]);
    return book;
}

void XlsTemplateWorkbook::load(const QByteArray &stream)
{
    // Split the stream into the globals substream and the substreams after it. Charts embedded
    // in a sheet have their own BOF/EOF pair inside the sheet's.
    qsizetype pos = 0;
    // BOF raises the depth and EOF lowers it. A sheet with an embedded chart goes 1, 2, 1, 0, and
    // only the return to 0 ends the substream.
    int depth = 0;
    BiffRecords *current = &m_globals;
    bool inGlobals = true;
    for (;;) {
        if (depth == 0 && !inGlobals) {
            // Between substreams: anything but a BOF is padding and kept as it is.
            if (pos + 4 > stream.size() || BiffBytes::u16(stream, pos) != BiffType::Bof) {
                m_trailing = stream.mid(pos);
                break;
            }
            m_substreams.emplace_back();
            current = &m_substreams.back();
        }
        if (pos + 4 > stream.size())
            damaged(m_path, QStringLiteral("ブックの終わりがありません"));
        BiffRecord record;
        record.type = BiffBytes::u16(stream, pos);
        const quint16 size = BiffBytes::u16(stream, pos + 2);
        // Checked before mid(), which would quietly hand back shorter data.
        if (pos + 4 + size > stream.size())
            damaged(m_path, QStringLiteral("レコードが途中で切れています"));
        record.data = stream.mid(pos + 4, size);
        // The original position is the key by which serialize() finds where a record went. Records
        // made by this class carry -1 instead.
        record.offset = pos;
        pos += 4 + size;

        // Can only fail for the globals: a later substream is begun only after a BOF was seen at
        // `pos`.
        if (current->empty() && record.type != BiffType::Bof)
            throw XlsError(QStringLiteral("%1 は Excel 97-2003 形式のブックではありません。").arg(m_path));
        if (inGlobals && current->empty()) {
            if (record.data.size() < 4 || BiffBytes::u16(record.data, 0) != BofVersionBiff8)
                throw XlsError(
                    QStringLiteral("%1 は古い形式のブックです。Excel 97-2003 形式で保存し直してください。")
                        .arg(m_path));
            if (BiffBytes::u16(record.data, 2) != BofGlobals)
                throw XlsError(QStringLiteral("%1 はブックではありません。").arg(m_path));
        }
        // Checked while the records are being split, before loadGlobals() interprets any contents,
        // which would be unreadable in an encrypted workbook.
        if (inGlobals && record.type == BiffType::FilePass)
            throw XlsError(
                QStringLiteral("%1 はパスワードで保護 (暗号化) されているため使えません。").arg(m_path));
        if (record.type == BiffType::Bof)
            ++depth;
        else if (record.type == BiffType::Eof)
            --depth;
        current->push_back(std::move(record));
        // A stream that ends exactly here leaves m_trailing empty; otherwise the next round looks
        // for another BOF.
        if (depth == 0) {
            inGlobals = false;
            if (pos >= stream.size())
                break;
        }
    }
    loadGlobals();
}

void XlsTemplateWorkbook::loadGlobals()
{
    // Take the shared string table out; it is laid out anew on saving.
    BiffRecords sst;
    for (size_t i = 0; i < m_globals.size(); ++i) {
        if (m_globals[i].type != BiffType::Sst)
            continue;
        size_t end = i + 1;
        while (end < m_globals.size() && m_globals[end].type == BiffType::Continue)
            ++end;
        sst.assign(m_globals.begin() + qsizetype(i), m_globals.begin() + qsizetype(end));
        // EXTSST holds positions into the old string table, so it is dropped with it and made
        // again by SharedStringTable::records().
        if (end < m_globals.size() && m_globals[end].type == BiffType::ExtSst)
            ++end;
        m_globals.erase(m_globals.begin() + qsizetype(i), m_globals.begin() + qsizetype(end));
        // After the erase, index i is the record that followed the table, and serialize() puts the
        // new table in front of it.
        m_sstAt = i;
        m_hadSst = true;
        break;
    }
    // Without a table in the template the new one goes before the last record. That record is the
    // EOF, since load() ends the globals only when the depth is back at 0.
    if (m_hadSst)
        m_strings.load(sst);
    else
        m_sstAt = m_globals.size() - 1; // before EOF

    // Numbers below 164 belong to the built-in formats, so the first new one is 164 at the lowest.
    // A template whose highest FORMAT index is 170 makes it 171.
    int highestFormat = 163;
    for (const BiffRecord &record : m_globals) {
        switch (record.type) {
        case BiffType::DateMode:
            m_date1904 = BiffBytes::u16(record.data, 0) == 1;
            break;
        case BiffType::Format: {
            const quint16 index = BiffBytes::u16(record.data, 0);
            // emplace() keeps the first index when two FORMAT records hold the same string.
            m_formats.emplace(readLongString(record.data, 2), index);
            highestFormat = std::max<int>(highestFormat, index);
            break;
        }
        case BiffType::Xf:
            // derivedXf() reads and writes inside these 20 bytes without checking the length
            // again.
            if (record.data.size() < 20)
                damaged(m_path, QStringLiteral("XF"));
            // The place in m_xfs is the format number cells refer to, so the order has to be that
            // of the XF records.
            m_xfs.push_back(record.data);
            break;
        default:
            break;
        }
    }
    m_nextFormat = quint16(highestFormat + 1);
}

void XlsTemplateWorkbook::loadSheet(const BiffRecords &records)
{
    // The cell table is the run of ROW, cell and DBCELL records of the sheet itself.
    qsizetype first = -1;
    qsizetype last = -1;
    int depth = 0;
    for (qsizetype i = 0; i < qsizetype(records.size()); ++i) {
        const quint16 type = records[size_t(i)].type;
        if (type == BiffType::Bof)
            ++depth;
        // At depth 1 only the sheet's own records count, not those of an embedded chart. The table
        // reaches from the first such record to the last, and anything that stands between them
        // goes to m_cells as well.
        if (depth == 1 && isCellTableRecord(type)) {
            if (first < 0)
                first = i;
            last = i;
        } else if (depth == 1 && type == BiffType::Continue && first >= 0 && last == i - 1) {
            last = i; // a long formula goes on in CONTINUE
        }
        if (type == BiffType::Eof)
            --depth;
    }
    // A sheet without cells gets an empty table right after DIMENSIONS. With DIMENSIONS at 9,
    // `first` becomes 10 and `last` 9: the head is 0 to 9, the table has no records and the tail
    // starts at 10.
    if (first < 0) {
        const auto dimensions = std::find_if(records.begin(), records.end(), [](const BiffRecord &r) {
            return r.type == BiffType::Dimensions;
        });
        if (dimensions == records.end())
            damaged(m_path, QStringLiteral("DIMENSIONS がありません"));
        first = last = (dimensions - records.begin()) + 1;
        --last;
    }
    m_sheetHead.assign(records.begin(), records.begin() + first);
    const BiffRecords table(records.begin() + first, records.begin() + last + 1);
    m_sheetTail.assign(records.begin() + last + 1, records.end());

    for (const BiffRecord &record : m_sheetHead) {
        if (record.type == BiffType::DefaultRowHeight) {
            const quint16 flags = BiffBytes::u16(record.data, 0);
            // fUnsynced of the default height becomes fUnsynced (0x40) of new ROW records.
            m_cells.setNewRowFormat(BiffBytes::u16(record.data, 2),
                                    quint16(0x0100 | ((flags & 0x01) ? 0x40 : 0)));
        } else if (record.type == BiffType::ColInfo) {
            // First column, last column and format number; the width at offset 4 is not needed
            // here.
            m_columnFormats.push_back(ColumnFormat{BiffBytes::u16(record.data, 0),
                                                   BiffBytes::u16(record.data, 2),
                                                   BiffBytes::u16(record.data, 6)});
        }
    }
    m_cells.load(table);

    // Excel keeps an INDEX right after the BOF of every worksheet; give the edited sheet one
    // when the template's writer left it out, so that its row blocks can be found.
    const bool hasIndex = std::any_of(m_sheetHead.begin(), m_sheetHead.end(),
                                      [](const BiffRecord &r) { return r.type == BiffType::Index; });
    // The zeros only stand in for the contents, which serialize() builds anew. The offset -1 keeps
    // the record out of the table of moved positions.
    if (!hasIndex)
        m_sheetHead.insert(m_sheetHead.begin() + 1, BiffRecord{BiffType::Index, QByteArray(16, '\0'), -1});
}

void XlsTemplateWorkbook::insertGlobal(size_t index, BiffRecord record)
{
    // Every insertion into m_globals must come through here, or the string table would land in the
    // wrong place. With m_sstAt at 40, an insertion at 30 or at 40 makes it 41 and one at 50
    // leaves it.
    m_globals.insert(m_globals.begin() + qsizetype(index), std::move(record));
    if (index <= m_sstAt)
        ++m_sstAt;
}

quint16 XlsTemplateWorkbook::cellFormat(int row, int column) const
{
    // The nearest format wins: the cell's own, then its row's, then the first column range that
    // holds the column, both ends included. Setters ask before they store the cell, while the old
    // one can still answer.
    if (const CellTable::Cell *cell = m_cells.cell(row, column))
        return cell->xf;
    if (const std::optional<quint16> xf = m_cells.rowFormat(row))
        return *xf;
    for (const ColumnFormat &format : m_columnFormats) {
        if (column >= format.first && column <= format.last)
            return format.xf;
    }
    return DefaultCellXf;
}

quint16 XlsTemplateWorkbook::formatIndex(const QString &format)
{
    // The template's own FORMAT strings are in the map too, so an equal string reuses their index
    // and adds no record.
    const auto found = m_formats.find(format);
    if (found != m_formats.end())
        return found->second;
    if (format.isEmpty() || format.size() > 255)
        throw XlsError(QStringLiteral("表示形式「%1」は使えません。").arg(format));
    // The limit is checked before anything changes, so m_nextFormat can never wrap round to
    // numbers already in use.
    if (m_nextFormat == 0xFFFF)
        throw XlsError(QStringLiteral("表示形式の数が多すぎます。"));

    const quint16 index = m_nextFormat++;
    const bool compressed = BiffBytes::fitsCompressed(format);
    QByteArray data;
    BiffBytes::appendU16(data, index);
    BiffBytes::appendU16(data, quint16(format.size()));
    BiffBytes::appendU8(data, compressed ? 0x00 : 0x01);
    BiffBytes::appendCharacters(data, format, compressed);

    // After the template's own FORMAT records, or before the first XF when it has none.
    size_t at = m_globals.size();
    for (size_t i = 0; i < m_globals.size(); ++i) {
        if (m_globals[i].type == BiffType::Format)
            at = i + 1;
    }
    // `at` can only still be the size when no FORMAT was found, because the last record is the
    // EOF.
    if (at == m_globals.size()) {
        const auto xf = std::find_if(m_globals.begin(), m_globals.end(),
                                     [](const BiffRecord &r) { return r.type == BiffType::Xf; });
        if (xf == m_globals.end())
            damaged(m_path, QStringLiteral("XF がありません"));
        at = size_t(xf - m_globals.begin());
    }
    insertGlobal(at, BiffRecord{BiffType::Format, data, -1});
    m_formats.emplace(format, index);
    return index;
}

quint16 XlsTemplateWorkbook::derivedXf(quint16 base, quint16 format)
{
    // The base comes from cells, rows or columns of the template and may name an XF that does not
    // exist.
    if (base >= m_xfs.size())
        damaged(m_path, QStringLiteral("セルの書式番号 %1").arg(base));
    // Bytes 2 and 3 of an XF hold the number format index. A base that has the wanted one already
    // needs no copy.
    if (BiffBytes::u16(m_xfs[base], 2) == format)
        return base;
    // One derived XF serves all cells with the same base and format. Giving 31 cells of XF 20 the
    // format 164 adds a single record, which matters because the number of XF records is limited.
    const auto cached = m_derivedXfs.find({base, format});
    if (cached != m_derivedXfs.end())
        return cached->second;
    if (int(m_xfs.size()) >= MaxXfCount)
        throw XlsError(QStringLiteral("セルの書式の数が多すぎます。"));

    QByteArray data = m_xfs[base];
    BiffBytes::setU16(data, 2, format);
    // The number format is this XF's own, not inherited from its style.
    data[9] = char(quint8(data[9]) | 0x04);

    size_t at = 0;
    // Looks for the last XF record. There is at least one, since `base` was found in m_xfs.
    for (size_t i = 0; i < m_globals.size(); ++i) {
        if (m_globals[i].type == BiffType::Xf)
            at = i + 1;
    }
    // Appending after the last XF keeps record order and m_xfs in step and leaves existing format
    // numbers valid. With 62 records, numbered 0 to 61, the new one is 62.
    insertGlobal(at, BiffRecord{BiffType::Xf, data, -1});
    const quint16 index = quint16(m_xfs.size());
    m_xfs.push_back(data);
    m_derivedXfs.emplace(std::make_pair(base, format), index);
    return index;
}

void XlsTemplateWorkbook::putCell(int row, int column, CellTable::Cell cell)
{
    checkPosition(row, column);
    // `old` points into m_cells, so what is needed from it is taken before put() changes the
    // table.
    const CellTable::Cell *old = m_cells.cell(row, column);
    const bool wasText = old && old->type == BiffType::LabelSst;
    const bool isText = cell.type == BiffType::LabelSst;
    m_cells.put(row, column, std::move(cell));
    // Text over a number adds 1, a number over text takes 1 away, and text over text leaves the
    // count as it is.
    m_strings.changeReferences(int(isText) - int(wasText));
}

void XlsTemplateWorkbook::setText(int row, int column, const QString &text)
{
    // putCell() checks this too, but here a bad position fails before m_strings.add() has put in a
    // string that no cell would use.
    checkPosition(row, column);
    CellTable::Cell cell;
    cell.type = BiffType::LabelSst;
    cell.xf = cellFormat(row, column);
    // The cell holds the index of the string, not its characters. A string the cell showed before
    // stays in the table, which offers no removal.
    BiffBytes::appendU32(cell.value, m_strings.add(text));
    putCell(row, column, std::move(cell));
}

void XlsTemplateWorkbook::setNumber(int row, int column, double value)
{
    checkPosition(row, column);
    checkFinite(value);
    CellTable::Cell cell;
    cell.type = BiffType::Number;
    cell.xf = cellFormat(row, column);
    BiffBytes::appendF64(cell.value, value);
    putCell(row, column, std::move(cell));
}

void XlsTemplateWorkbook::setNumberFormat(int row, int column, const QString &format)
{
    checkPosition(row, column);
    // The new format is derived from the one in effect at this position, so font, borders and
    // alignment carry over even when the cell does not exist yet.
    const quint16 xf = derivedXf(cellFormat(row, column), formatIndex(format));
    CellTable::Cell cell;
    if (const CellTable::Cell *old = m_cells.cell(row, column)) {
        // Copied, because putCell() replaces the cell that `old` points to. A text cell stays a
        // text cell, so the reference count does not move.
        cell = *old;
    } else {
        cell.type = BiffType::Blank;
    }
    cell.xf = xf;
    putCell(row, column, std::move(cell));
}

void XlsTemplateWorkbook::setFormula(int row, int column, const QString &formula, double cachedValue)
{
    checkPosition(row, column);
    checkFinite(cachedValue);
    // Compiled before the cell is touched, so an exception from here leaves the old content in
    // place.
    const QByteArray tokens = compileFormula(formula);
    CellTable::Cell cell;
    cell.type = BiffType::Formula;
    cell.xf = cellFormat(row, column);
    BiffBytes::appendF64(cell.value, cachedValue);
    // Always recalculate: the cached value is shown until then, the formula decides after.
    BiffBytes::appendU16(cell.value, 0x0001);
    // The value is laid out as result at 0, flags at 8, this 4-byte field at 10, token length at
    // 14 and tokens from 16.
    BiffBytes::appendU32(cell.value, 0);
    BiffBytes::appendU16(cell.value, quint16(tokens.size()));
    cell.value.append(tokens);
    putCell(row, column, std::move(cell));
}

std::optional<double> XlsTemplateWorkbook::number(int row, int column) const
{
    return m_cells.number(row, column);
}

QByteArray XlsTemplateWorkbook::serialize() const
{
    QByteArray out;
    // Where each record of the template landed, for the absolute positions other records hold.
    std::unordered_map<qint64, qint64> moved;
    auto put = [&](const BiffRecord &record) {
        // New records have the offset -1 and no original position that others could point to.
        if (record.offset >= 0)
            moved[record.offset] = out.size();
        appendRecord(out, record.type, record.data);
    };
    // Positions that are not the start of a written record fall back on the distance the whole
    // substream moved: 5000 with a shift of 120 becomes 5120.
    auto translate = [&](qint64 original, qint64 shift) {
        const auto it = moved.find(original);
        return it != moved.end() ? it->second : original + shift;
    };

    std::vector<std::pair<qsizetype, quint32>> boundSheets; // data position, original target
    for (size_t i = 0; i < m_globals.size(); ++i) {
        // The range is evaluated once, when out.size() is exactly where the SST record will start,
        // as records() needs for EXTSST. A template without a table gets one only if text was
        // added.
        if (i == m_sstAt && (m_hadSst || m_strings.uniqueCount() > 0)) {
            for (const BiffRecord &record : m_strings.records(out.size()))
                put(record);
        }
        // The target lies further on and has no new position yet, so the place of the field is
        // noted and filled in at the end.
        if (m_globals[i].type == BiffType::BoundSheet)
            boundSheets.emplace_back(out.size() + 4, BiffBytes::u32(m_globals[i].data, 0));
        put(m_globals[i]);
    }

    struct IndexPatch
    {
        qsizetype at; // position of the INDEX data in `out`
        QByteArray data;
        qint64 shift; // how far the substream moved
    };
    std::vector<IndexPatch> otherIndexes;
    for (size_t s = 0; s < m_substreams.size(); ++s) {
        // New start minus old start; everything inside an unedited substream moves by this same
        // distance.
        const qint64 shift = out.size() - m_substreams[s].front().offset;
        if (s != m_sheet) {
            for (const BiffRecord &record : m_substreams[s]) {
                if (record.type == BiffType::Index)
                    otherIndexes.push_back(IndexPatch{out.size() + 4, record.data, shift});
                put(record);
            }
            continue;
        }

        // The edited sheet: its INDEX and DIMENSIONS follow the cell table as it is now.
        qsizetype indexAt = -1;
        qint64 defColWidth = 0;
        const CellTable::Extent cells = m_cells.cellExtent();
        for (const BiffRecord &original : m_sheetHead) {
            BiffRecord record = original;
            if (record.type == BiffType::Index) {
                // 16 fixed bytes and 4 for each row block. The size must be final now, since every
                // later position depends on it; the positions inside are filled in after the cells
                // are written. blockCount() must therefore match the number of positions
                // CellTable::serialize() returns.
                record.data = QByteArray(16 + 4 * m_cells.blockCount(), '\0');
                BiffBytes::setU32(record.data, 4, quint32(m_cells.firstRow()));
                BiffBytes::setU32(record.data, 8, quint32(m_cells.rowLimit()));
                indexAt = out.size() + 4;
            } else if (record.type == BiffType::DefColWidth) {
                defColWidth = out.size();
            } else if (record.type == BiffType::Dimensions && record.data.size() >= 14 &&
                       cells.lastRow >= 0) {
                quint32 firstRow = BiffBytes::u32(record.data, 0);
                quint32 rowLimit = BiffBytes::u32(record.data, 4);
                quint16 firstColumn = BiffBytes::u16(record.data, 8);
                quint16 columnLimit = BiffBytes::u16(record.data, 10);
                // The limits are one past the last row and column. A used range only grows: limit
                // 10 and a cell in row 14 give 15. An empty range takes the extent of the cells
                // instead, as min() with its 0 would stretch a sheet starting at row 5 up to row
                // 0.
                const bool wasEmpty = rowLimit <= firstRow || columnLimit <= firstColumn;
                firstRow = wasEmpty ? quint32(cells.firstRow) : std::min(firstRow, quint32(cells.firstRow));
                rowLimit =
                    wasEmpty ? quint32(cells.lastRow + 1) : std::max(rowLimit, quint32(cells.lastRow + 1));
                firstColumn =
                    wasEmpty ? quint16(cells.firstColumn) : std::min(firstColumn, quint16(cells.firstColumn));
                columnLimit = wasEmpty ? quint16(cells.lastColumn + 1)
                                       : std::max(columnLimit, quint16(cells.lastColumn + 1));
                BiffBytes::setU32(record.data, 0, firstRow);
                BiffBytes::setU32(record.data, 4, rowLimit);
                BiffBytes::setU16(record.data, 8, firstColumn);
                BiffBytes::setU16(record.data, 10, columnLimit);
            }
            put(record);
        }
        std::vector<qint64> dbCells;
        // The cell table is told where it starts, so that the positions it returns in `dbCells`
        // are absolute in the stream.
        out.append(m_cells.serialize(out.size(), dbCells));
        for (const BiffRecord &record : m_sheetTail)
            put(record);
        if (indexAt >= 0) {
            // Byte 12 of INDEX is the position of DEFCOLWIDTH, which may come after INDEX in the
            // head and is known only now; it stays 0 when the sheet has none.
            BiffBytes::setU32(out, indexAt + 12, quint32(defColWidth));
            for (size_t b = 0; b < dbCells.size(); ++b)
                BiffBytes::setU32(out, indexAt + 16 + qsizetype(4 * b), quint32(dbCells[b]));
        }
    }
    out.append(m_trailing);
    // A workbook stream under 4096 bytes would live in the compound file's mini stream, which
    // some Excel versions do not read it from; pad it as other writers do.
    if (out.size() < 4096)
        out.append(QByteArray(4096 - out.size(), '\0'));

    // All substreams are written by now. The edited sheet is found as well, because its BOF is
    // part of m_sheetHead and went through put().
    for (const auto &[at, original] : boundSheets) {
        const auto it = moved.find(original);
        if (it == moved.end())
            damaged(m_path, QStringLiteral("シートの位置"));
        BiffBytes::setU32(out, at, quint32(it->second));
    }
    for (const IndexPatch &patch : otherIndexes) {
        if (patch.data.size() < 16)
            continue;
        BiffBytes::setU32(out, patch.at + 12,
                          quint32(translate(BiffBytes::u32(patch.data, 12), patch.shift)));
        // The row block positions of an unedited sheet start at 16. Its DBCELL records need no
        // change, as they hold distances within their block.
        for (qsizetype at = 16; at + 4 <= patch.data.size(); at += 4)
            BiffBytes::setU32(out, patch.at + at,
                              quint32(translate(BiffBytes::u32(patch.data, at), patch.shift)));
    }
    return out;
}

QByteArray XlsTemplateWorkbook::save(const QString &outputPath) const
{
    // The whole file is built in memory first, so a failure in serialize() leaves the target
    // untouched.
    const QByteArray bytes = m_container.write(m_streamName, serialize());
    // A device or a FIFO would be replaced by a regular file (or, written through, lose the
    // workbook); a link keeps pointing at the workbook it names.
    const QString target = FileTargets::resolved(outputPath);
    if (!FileTargets::isReplaceable(target))
        throw XlsError(FileTargets::notRegularFile(target));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw XlsError(QStringLiteral("%1 を作成できません: %2").arg(outputPath, file.errorString()));
    // QSaveFile of Qt 6.4 commits even when its last flush failed (a full disk), leaving a
    // cut-off file in place: the flush is checked here first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Read first, because cancelWriting() sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw XlsError(QStringLiteral("%1 に書き込めません: %2").arg(outputPath, reason));
    }
    if (!file.commit())
        throw XlsError(QStringLiteral("%1 に書き込めません: %2").arg(outputPath, file.errorString()));
    return bytes;
}

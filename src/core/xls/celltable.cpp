/*
 * Takes a worksheet's row and cell records apart into maps keyed by row and column, lets single
 * cells be read or replaced, and writes the whole table back as record bytes. Loading splits
 * multi-cell records into single cells and hangs formula follow-up records on their formula;
 * serializing joins what is still untouched and computes the block index records afresh from the
 * output positions. The sorted maps supply the ascending row and column order that the output and
 * the column bounds rely on. Damaged or unsupported input ends in XlsError.
 */
#include "celltable.h"

#include "biffbytes.h"
#include "xlserror.h"

#include <QString>

#include <algorithm>

namespace {

[[noreturn]] void damaged(const QString &what)
{
    throw XlsError(QStringLiteral("Excelファイルの内容が壊れています (%1)。").arg(what));
}

bool isCellRecord(quint16 type)
{
    switch (type) {
    case BiffType::Blank:
    case BiffType::Number:
    case BiffType::Rk:
    case BiffType::LabelSst:
    case BiffType::Label:
    case BiffType::RString:
    case BiffType::BoolErr:
    case BiffType::Formula:
        return true;
    default:
        return false;
    }
}

// Records that make sense only directly after a formula cell. CONTINUE is among them so that the
// overflow of a long attached record stays with its formula.
bool isFormulaPart(quint16 type)
{
    return type == BiffType::ShrFmla || type == BiffType::Array || type == BiffType::Table ||
           type == BiffType::String || type == BiffType::Continue;
}

void appendRecord(QByteArray &out, quint16 type, const QByteArray &data)
{
    // The length field in the record header has 16 bits, and this lower limit keeps the cast below
    // from cutting the size.
    if (data.size() > BiffType::MaxRecordData)
        throw XlsError(QStringLiteral("セルのデータが大きすぎます。"));
    BiffBytes::appendU16(out, type);
    BiffBytes::appendU16(out, quint16(data.size()));
    out.append(data);
}

QByteArray cellHead(int row, int column, quint16 xf)
{
    QByteArray data;
    BiffBytes::appendU16(data, quint16(row));
    BiffBytes::appendU16(data, quint16(column));
    BiffBytes::appendU16(data, xf);
    return data;
}

} // namespace

void CellTable::load(const BiffRecords &records)
{
    m_rows.clear();
    m_cells.clear();
    m_locked.clear();
    // The formula that following SHRFMLA, ARRAY, TABLE, STRING or CONTINUE records belong to.
    // Every other kind of record resets it, so a stray part is refused rather than attached to the
    // wrong cell. The pointer stays valid while cells are added because std::map does not move its
    // elements.
    Cell *lastFormula = nullptr;
    for (const BiffRecord &record : records) {
        const QByteArray &d = record.data;
        if (record.type == BiffType::Row) {
            // put and rowFormat read and write fixed positions in this data, up to byte 15, so a
            // shorter ROW is refused here.
            if (d.size() < 16)
                damaged(QStringLiteral("ROW"));
            m_rows[BiffBytes::u16(d, 0)] = d;
            lastFormula = nullptr;
        } else if (record.type == BiffType::DbCell) {
            // Laid out anew on output.
            lastFormula = nullptr;
        } else if (record.type == BiffType::MulBlank || record.type == BiffType::MulRk) {
            const bool blank = record.type == BiffType::MulBlank;
            // Bytes per column: an XF index alone for blanks, an XF index and a 4-byte RK value
            // otherwise.
            const int entry = blank ? 2 : 6;
            const int row = BiffBytes::u16(d, 0);
            const int first = BiffBytes::u16(d, 2);
            const int last = BiffBytes::u16(d, d.size() - 2);
            // Row, first and last column take 6 bytes, the rest is entries. A MULRK for columns 2
            // to 4 must have 6 + 3 * 6 = 24 bytes, a MULBLANK 6 + 3 * 2 = 12. Checking this first
            // keeps the loop inside the data.
            if (last < first || d.size() != 6 + (last - first + 1) * entry)
                damaged(blank ? QStringLiteral("MULBLANK") : QStringLiteral("MULRK"));
            // Each source record gets its own number, so two adjacent MULBLANKs are not merged on
            // output.
            const int run = m_nextRun++;
            for (int column = first; column <= last; ++column) {
                const qsizetype at = 4 + qsizetype(column - first) * entry;
                Cell cell;
                cell.type = blank ? BiffType::Blank : BiffType::Rk;
                cell.xf = BiffBytes::u16(d, at);
                if (!blank)
                    cell.value = d.mid(at + 2, 4);
                cell.run = run;
                if (!m_cells[row].emplace(column, std::move(cell)).second)
                    damaged(QStringLiteral("セルの重複"));
            }
            lastFormula = nullptr;
        } else if (isCellRecord(record.type)) {
            if (d.size() < 6)
                damaged(QStringLiteral("セル"));
            const int row = BiffBytes::u16(d, 0);
            const int column = BiffBytes::u16(d, 2);
            Cell cell;
            cell.type = record.type;
            cell.xf = BiffBytes::u16(d, 4);
            cell.value = d.mid(6);
            auto [it, added] = m_cells[row].emplace(column, std::move(cell));
            if (!added)
                damaged(QStringLiteral("セルの重複"));
            lastFormula = record.type == BiffType::Formula ? &it->second : nullptr;
        } else if (isFormulaPart(record.type)) {
            if (!lastFormula)
                damaged(QStringLiteral("数式に続くはずのレコード"));
            lastFormula->attached.push_back(record);
            if (record.type == BiffType::ShrFmla || record.type == BiffType::Array ||
                record.type == BiffType::Table) {
                // These records start with the range they cover: two 16-bit rows, then two 8-bit
                // columns. put refuses cells in it.
                m_locked.push_back(Range{BiffBytes::u16(d, 0), BiffBytes::u16(d, 2), BiffBytes::u8(d, 4),
                                         BiffBytes::u8(d, 5)});
            }
        } else {
            throw XlsError(QStringLiteral("セルの並びの途中に扱えないレコード (0x%1) があります。")
                               .arg(record.type, 4, 16, QLatin1Char('0')));
        }
    }
}

// put builds and stores the ROW record of a missing row at once, so a later call does not change
// rows already created that way.
void CellTable::setNewRowFormat(quint16 height, quint16 flags)
{
    m_newRowHeight = height;
    m_newRowFlags = flags;
}

const CellTable::Cell *CellTable::cell(int row, int column) const
{
    const auto r = m_cells.find(row);
    if (r == m_cells.end())
        return nullptr;
    const auto c = r->second.find(column);
    return c == r->second.end() ? nullptr : &c->second;
}

// Both checks come before any change, so a refused cell leaves the table as it was. Replacing a
// formula outside the locked ranges also drops the records attached to it, such as its cached
// STRING.
void CellTable::put(int row, int column, Cell cell)
{
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        throw XlsError(
            QStringLiteral("セルの位置 (行 %1, 列 %2) が範囲外です。").arg(row + 1).arg(column + 1));
    for (const Range &range : m_locked) {
        if (row >= range.firstRow && row <= range.lastRow && column >= range.firstColumn &&
            column <= range.lastColumn) {
            throw XlsError(
                QStringLiteral("共有数式・配列数式の範囲にあるセル (行 %1, 列 %2) は書き換えられません。")
                    .arg(row + 1)
                    .arg(column + 1));
        }
    }
    std::map<int, Cell> &cells = m_cells[row];
    // Must be read before the cell is stored, as it decides below whether the ROW record's column
    // bounds still mean anything.
    const bool rowWasEmpty = cells.empty();
    // Takes the cell out of its MULBLANK or MULRK, which makes appendRowCells split the run here.
    cell.run = -1;
    cells[column] = std::move(cell);

    const auto existing = m_rows.find(row);
    if (existing == m_rows.end()) {
        // The cell is already stored, so rowRecord derives the column bounds from it.
        m_rows[row] = rowRecord(row);
        return;
    }
    QByteArray &data = existing->second;
    int first = BiffBytes::u16(data, 2);
    int limit = BiffBytes::u16(data, 4);
    // The bounds are first column and last column plus one. For a row without cells they are
    // replaced, not widened: bounds 0 and 0 with a new cell in column 5 become 5 and 6, where
    // widening would give 0 and 6.
    if (rowWasEmpty || limit <= first) {
        first = column;
        limit = column + 1;
    } else {
        first = std::min(first, column);
        limit = std::max(limit, column + 1);
    }
    BiffBytes::setU16(data, 2, quint16(first));
    BiffBytes::setU16(data, 4, quint16(limit));
}

std::optional<quint16> CellTable::rowFormat(int row) const
{
    const auto it = m_rows.find(row);
    if (it == m_rows.end())
        return std::nullopt;
    // fGhostDirty: the row has a format of its own, held in the low 12 bits of the last word.
    if ((BiffBytes::u8(it->second, 12) & 0x80) == 0)
        return std::nullopt;
    return quint16(BiffBytes::u16(it->second, 14) & 0x0FFF);
}

// Yields nothing for text, blank, boolean and error cells as well as for absent ones, so a caller
// can tell these from a real 0.
std::optional<double> CellTable::number(int row, int column) const
{
    const Cell *c = cell(row, column);
    if (!c)
        return std::nullopt;
    switch (c->type) {
    case BiffType::Number:
        return BiffBytes::f64(c->value, 0);
    case BiffType::Rk:
        return BiffBytes::rkToDouble(BiffBytes::u32(c->value, 0));
    case BiffType::Formula:
        // A cached string, boolean, error or empty result has 0xFFFF in its last two bytes.
        if (BiffBytes::u16(c->value, 6) == 0xFFFF)
            return std::nullopt;
        return BiffBytes::f64(c->value, 0);
    default:
        return std::nullopt;
    }
}

CellTable::Extent CellTable::cellExtent() const
{
    Extent extent;
    // The first row and column start above every valid index so that any cell lowers them. lastRow
    // keeps its default of -1 until a cell is found, which is how an empty table is recognised
    // below.
    extent.firstRow = MaxRows;
    extent.firstColumn = MaxColumns;
    for (const auto &[row, cells] : m_cells) {
        if (cells.empty())
            continue;
        extent.firstRow = std::min(extent.firstRow, row);
        extent.lastRow = std::max(extent.lastRow, row);
        extent.firstColumn = std::min(extent.firstColumn, cells.begin()->first);
        extent.lastColumn = std::max(extent.lastColumn, cells.rbegin()->first);
    }
    if (extent.lastRow < 0)
        return Extent{};
    return extent;
}

// Joins both maps because a ROW may have no cells, and loaded cells may have no ROW. Both kinds
// take part in the block layout.
std::set<int> CellTable::rowNumbers() const
{
    std::set<int> rows;
    for (const auto &entry : m_rows)
        rows.insert(entry.first);
    for (const auto &[row, cells] : m_cells) {
        if (!cells.empty())
            rows.insert(row);
    }
    return rows;
}

int CellTable::firstRow() const
{
    const std::set<int> rows = rowNumbers();
    return rows.empty() ? 0 : *rows.begin();
}

int CellTable::rowLimit() const
{
    const std::set<int> rows = rowNumbers();
    return rows.empty() ? 0 : *rows.rbegin() + 1;
}

int CellTable::blockCount() const
{
    std::set<int> blocks;
    // Blocks follow fixed multiples of 32, so rows 31 and 32 fall into different ones. serialize
    // divides the same way, which makes this count equal to the number of DBCELL positions it
    // returns.
    for (const int row : rowNumbers())
        blocks.insert(row / 32);
    return int(blocks.size());
}

// Returns the stored ROW data, or builds 16 bytes for a row that has none, with column bounds
// taken from its cells or 0 and 0 without cells.
QByteArray CellTable::rowRecord(int row) const
{
    const auto it = m_rows.find(row);
    if (it != m_rows.end())
        return it->second;
    int first = 0;
    int limit = 0;
    const auto cells = m_cells.find(row);
    if (cells != m_cells.end() && !cells->second.empty()) {
        first = cells->second.begin()->first;
        limit = cells->second.rbegin()->first + 1;
    }
    QByteArray data;
    BiffBytes::appendU16(data, quint16(row));
    BiffBytes::appendU16(data, quint16(first));
    BiffBytes::appendU16(data, quint16(limit));
    BiffBytes::appendU16(data, m_newRowHeight);
    BiffBytes::appendU16(data, 0);
    BiffBytes::appendU16(data, 0);
    BiffBytes::appendU16(data, m_newRowFlags);
    BiffBytes::appendU16(data, 0x000F);
    return data;
}

// With a MULBLANK over columns 2 to 6 and a number put into column 4, this writes a MULBLANK for 2
// and 3, the NUMBER, and a MULBLANK for 5 and 6.
void CellTable::appendRowCells(QByteArray &out, int row, const std::map<int, Cell> &cells) const
{
    for (auto it = cells.begin(); it != cells.end();) {
        const int column = it->first;
        const Cell &cell = it->second;
        if (cell.run >= 0 && (cell.type == BiffType::Blank || cell.type == BiffType::Rk)) {
            // Gather the untouched neighbours of the same MULBLANK or MULRK.
            auto end = std::next(it);
            int last = column;
            while (end != cells.end() && end->first == last + 1 && end->second.run == cell.run &&
                   end->second.type == cell.type) {
                ++last;
                ++end;
            }
            // A run reduced to one cell falls through and is written as a plain BLANK or RK.
            if (last > column) {
                QByteArray data;
                BiffBytes::appendU16(data, quint16(row));
                BiffBytes::appendU16(data, quint16(column));
                for (auto member = it; member != end; ++member) {
                    BiffBytes::appendU16(data, member->second.xf);
                    if (cell.type == BiffType::Rk)
                        data.append(member->second.value);
                }
                BiffBytes::appendU16(data, quint16(last));
                appendRecord(out, cell.type == BiffType::Blank ? BiffType::MulBlank : BiffType::MulRk, data);
                it = end;
                continue;
            }
        }
        appendRecord(out, cell.type, cellHead(row, column, cell.xf) + cell.value);
        // Attached records must directly follow their formula, in their loaded order, or load
        // could not assign them again.
        for (const BiffRecord &part : cell.attached)
            appendRecord(out, part.type, part.data);
        ++it;
    }
}

// Each block is its ROW records, then the cells of those rows, then a DBCELL. Positions are
// absolute in the stream, so streamOffset must be where these bytes will really be placed.
QByteArray CellTable::serialize(qint64 streamOffset, std::vector<qint64> &dbCellPositions) const
{
    dbCellPositions.clear();
    QByteArray out;
    const std::set<int> rows = rowNumbers();
    static const std::map<int, Cell> noCells;
    for (auto blockStart = rows.begin(); blockStart != rows.end();) {
        const int block = *blockStart / 32;
        auto blockEnd = blockStart;
        while (blockEnd != rows.end() && *blockEnd / 32 == block)
            ++blockEnd;

        const qint64 firstRowPosition = streamOffset + out.size();
        for (auto row = blockStart; row != blockEnd; ++row)
            appendRecord(out, BiffType::Row, rowRecord(*row));

        std::vector<qint64> firstCellPositions;
        for (auto row = blockStart; row != blockEnd; ++row) {
            // Recorded for a row without cells too; the next row then starts at the same position
            // and its step is 0.
            firstCellPositions.push_back(streamOffset + out.size());
            const auto cells = m_cells.find(*row);
            appendRowCells(out, *row, cells == m_cells.end() ? noCells : cells->second);
        }

        // DBCELL: back to the first ROW, then from the end of that ROW record (20 bytes with its
        // header) to the first cell of each row, each relative to the one before.
        const qint64 dbCellPosition = streamOffset + out.size();
        QByteArray data;
        BiffBytes::appendU32(data, quint32(dbCellPosition - firstRowPosition));
        // With two rows the cells start 40 bytes after the first ROW, so the first step is 40 - 20
        // = 20. If the first row holds two 18-byte NUMBER records, the second step is 36.
        qint64 previous = firstRowPosition + 20;
        for (const qint64 position : firstCellPositions) {
            const qint64 step = position - previous;
            if (step < 0 || step > 0xFFFF)
                throw XlsError(QStringLiteral("行のデータが大きすぎます。"));
            BiffBytes::appendU16(data, quint16(step));
            previous = position;
        }
        appendRecord(out, BiffType::DbCell, data);
        dbCellPositions.push_back(dbCellPosition);
        blockStart = blockEnd;
    }
    return out;
}

#pragma once

#include "biffrecord.h"

#include <QByteArray>

#include <map>
#include <optional>
#include <set>
#include <vector>

// The cell table of one worksheet: ROW records, cell records and the row blocks they are
// written in. Cells are held one by one; those that came from a MULBLANK or MULRK remember
// it, so that untouched runs are written back as the same record and a run with an
// overwritten cell is split around it.
class CellTable final
{
public:
    struct Cell
    {
        quint16 type = 0; // BLANK, RK, NUMBER, LABELSST, FORMULA, BOOLERR, LABEL or RSTRING
        quint16 xf = 0;
        QByteArray value;     // record data after row, column and XF (for RK: the 4-byte RK)
        BiffRecords attached; // records that belong to a FORMULA (SHRFMLA, ARRAY, TABLE, STRING)
        int run = -1;         // the MULBLANK or MULRK the cell came from, -1 for none
    };

    struct Extent
    {
        int firstRow = 0;
        int lastRow = -1; // empty when lastRow < firstRow
        int firstColumn = 0;
        int lastColumn = -1;
    };

    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;

    // `records`: the contiguous ROW, cell and DBCELL records of the sheet. Throws XlsError.
    void load(const BiffRecords &records);
    // Height in twips and option flags given to ROW records made for rows the template lacks.
    void setNewRowFormat(quint16 height, quint16 flags);

    const Cell *cell(int row, int column) const;
    // Replaces or adds the cell. Refuses (XlsError) a cell inside a shared formula, array
    // formula or data table range, whose other cells depend on the record kept there.
    void put(int row, int column, Cell cell);
    // The XF a new cell of the row takes when the ROW record carries a row format.
    std::optional<quint16> rowFormat(int row) const;
    // The number a cell shows: NUMBER, RK, or a FORMULA's cached number.
    std::optional<double> number(int row, int column) const;

    Extent cellExtent() const;
    // Rows that have a ROW record or cells: first, and last plus one (0 and 0 when none).
    int firstRow() const;
    int rowLimit() const;
    int blockCount() const;

    // The cell table for a stream in which it starts at `streamOffset`: row blocks of up to
    // 32 rows, each closed by a DBCELL. `dbCellPositions` receives the DBCELL positions.
    QByteArray serialize(qint64 streamOffset, std::vector<qint64> &dbCellPositions) const;

private:
    struct Range
    {
        int firstRow, lastRow, firstColumn, lastColumn;
    };

    std::set<int> rowNumbers() const;
    QByteArray rowRecord(int row) const;
    void appendRowCells(QByteArray &out, int row, const std::map<int, Cell> &cells) const;

    std::map<int, QByteArray> m_rows; // ROW record data by row
    std::map<int, std::map<int, Cell>> m_cells;
    std::vector<Range> m_locked;
    int m_nextRun = 0;
    quint16 m_newRowHeight = 255;
    quint16 m_newRowFlags = 0x0100;
};

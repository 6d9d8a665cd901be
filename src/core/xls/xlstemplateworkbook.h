#pragma once

#include "biffrecord.h"
#include "celltable.h"
#include "olecontainer.h"
#include "sharedstringtable.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// An Excel 97-2003 (.xls, BIFF8) workbook opened from a template, whose first worksheet gets
// cells written into it before it is saved under a new name. Everything the program does not
// write stays as the template has it: other sheets, other OLE streams, formats, merged cells,
// drawings. Rows and columns are 0-based (row 0, column 1 is B1).
//
// Every failure raises XlsError with a message for the user.
class XlsTemplateWorkbook final
{
public:
    // Refuses a missing or unreadable file, a file that is not an OLE2 compound file, an Excel
    // 5.0/95 workbook, an encrypted workbook and a file without a workbook stream. `worksheet`
    // counts worksheets only, from 0.
    static XlsTemplateWorkbook open(const QString &templatePath, int worksheet = 0);

    XlsTemplateWorkbook(XlsTemplateWorkbook &&) = default;
    XlsTemplateWorkbook &operator=(XlsTemplateWorkbook &&) = default;
    ~XlsTemplateWorkbook() = default;
    Q_DISABLE_COPY(XlsTemplateWorkbook)

    // Each setter keeps the cell's format (or gives a new cell the format of its row or
    // column) and replaces its content.
    void setText(int row, int column, const QString &text);
    void setNumber(int row, int column, double value);
    // Gives the cell a copy of its format with the number format changed, keeping its content;
    // a cell that does not exist yet becomes a blank cell with that format.
    void setNumberFormat(int row, int column, const QString &format);
    // `formula` in A1 notation without the leading "="; `cachedValue` is what spreadsheet
    // programs show until they recalculate, so it must be the formula's result.
    void setFormula(int row, int column, const QString &formula, double cachedValue);

    // The number a cell holds or shows (a formula's cached result), if any.
    std::optional<double> number(int row, int column) const;
    // Whether dates count from 1904-01-01 instead of 1899-12-30 in this workbook.
    bool uses1904DateSystem() const { return m_date1904; }

    // Writes the workbook to `outputPath` through a temporary file beside it, which replaces
    // the target only when everything was written; on failure no partial file is left.
    // Returns the bytes written, for a caller that reads the file back to check it.
    QByteArray save(const QString &outputPath) const;

private:
    XlsTemplateWorkbook() = default;

    void load(const QByteArray &stream);
    void loadGlobals();
    void loadSheet(const BiffRecords &records);
    void insertGlobal(size_t index, BiffRecord record);
    quint16 cellFormat(int row, int column) const;
    quint16 formatIndex(const QString &format);
    quint16 derivedXf(quint16 base, quint16 format);
    void putCell(int row, int column, CellTable::Cell cell);
    QByteArray serialize() const;

    QString m_path;
    OleContainer m_container;
    QByteArray m_streamName;

    BiffRecords m_globals; // without SST, its CONTINUE records and EXTSST
    size_t m_sstAt = 0;    // where those go back in
    bool m_hadSst = false;
    SharedStringTable m_strings;

    std::vector<BiffRecords> m_substreams; // sheets, charts, macros after the globals
    size_t m_sheet = 0;                    // the substream that is edited
    BiffRecords m_sheetHead;               // its records before the cell table
    CellTable m_cells;
    BiffRecords m_sheetTail; // its records after the cell table, EOF included
    QByteArray m_trailing;   // bytes after the last substream

    bool m_date1904 = false;
    std::map<QString, quint16> m_formats;
    quint16 m_nextFormat = 164;
    std::vector<QByteArray> m_xfs;
    std::map<std::pair<quint16, quint16>, quint16> m_derivedXfs;

    struct ColumnFormat
    {
        int first, last;
        quint16 xf;
    };
    std::vector<ColumnFormat> m_columnFormats;
};

#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

// One record of a BIFF8 workbook stream: its type and data, without the 4-byte header.
struct BiffRecord
{
    quint16 type = 0;
    QByteArray data;
    // Where the record started in the template's stream, or -1 for a record made here. Absolute
    // positions that other records hold are translated through this when the stream is laid out
    // anew.
    qint64 offset = -1;
};

using BiffRecords = std::vector<BiffRecord>;

namespace BiffType {
inline constexpr quint16 Formula = 0x0006;
inline constexpr quint16 Eof = 0x000A;
inline constexpr quint16 DateMode = 0x0022;
inline constexpr quint16 FilePass = 0x002F;
inline constexpr quint16 Continue = 0x003C;
inline constexpr quint16 DefColWidth = 0x0055;
inline constexpr quint16 ColInfo = 0x007D;
inline constexpr quint16 BoundSheet = 0x0085;
inline constexpr quint16 MulRk = 0x00BD;
inline constexpr quint16 MulBlank = 0x00BE;
inline constexpr quint16 RString = 0x00D6;
inline constexpr quint16 DbCell = 0x00D7;
inline constexpr quint16 Xf = 0x00E0;
inline constexpr quint16 Sst = 0x00FC;
inline constexpr quint16 LabelSst = 0x00FD;
inline constexpr quint16 ExtSst = 0x00FF;
inline constexpr quint16 Dimensions = 0x0200;
inline constexpr quint16 Blank = 0x0201;
inline constexpr quint16 Number = 0x0203;
inline constexpr quint16 Label = 0x0204;
inline constexpr quint16 BoolErr = 0x0205;
inline constexpr quint16 String = 0x0207;
inline constexpr quint16 Row = 0x0208;
inline constexpr quint16 Index = 0x020B;
inline constexpr quint16 Array = 0x0221;
inline constexpr quint16 DefaultRowHeight = 0x0225;
inline constexpr quint16 Table = 0x0236;
inline constexpr quint16 Rk = 0x027E;
inline constexpr quint16 Format = 0x041E;
inline constexpr quint16 ShrFmla = 0x04BC;
inline constexpr quint16 Bof = 0x0809;

// Record data is limited to this many bytes; longer contents go on in CONTINUE records.
inline constexpr int MaxRecordData = 8224;
} // namespace BiffType

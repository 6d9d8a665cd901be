#pragma once

#include <QByteArray>
#include <QtGlobal>

// Little-endian access to record data. Reads past the end of the data raise XlsError, so a
// damaged template is refused instead of being read out of bounds.
namespace BiffBytes {

quint8 u8(const QByteArray &data, qsizetype pos);
quint16 u16(const QByteArray &data, qsizetype pos);
quint32 u32(const QByteArray &data, qsizetype pos);
double f64(const QByteArray &data, qsizetype pos);

void setU16(QByteArray &data, qsizetype pos, quint16 value);
void setU32(QByteArray &data, qsizetype pos, quint32 value);
void setF64(QByteArray &data, qsizetype pos, double value);

void appendU8(QByteArray &data, quint8 value);
void appendU16(QByteArray &data, quint16 value);
void appendU32(QByteArray &data, quint32 value);
void appendF64(QByteArray &data, double value);

// Characters of a string as BIFF8 stores them: one byte each when every character fits in
// Latin-1 and compression is allowed, else UTF-16LE.
bool fitsCompressed(QStringView text);
void appendCharacters(QByteArray &data, QStringView text, bool compressed);

// Decodes an RK value (the packed number of RK and MULRK cells).
double rkToDouble(quint32 rk);

} // namespace BiffBytes

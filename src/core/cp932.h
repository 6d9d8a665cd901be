#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Conversion between the program's texts and Windows-31J (code page 932), the encoding of
// every text column of the database and of the exported text files.
namespace Cp932 {

// Encodes the text. Throws EncodingError naming the first character that Windows-31J
// cannot represent; nothing is substituted.
QByteArray encode(const QString &text);

// Decodes bytes read from the database or a file. Invalid sequences become U+FFFD.
QString decode(const QByteArray &bytes);

// The first character (a whole code point, surrogate pairs kept together) that cannot be
// encoded, or nothing when the whole text can.
std::optional<QString> firstUnencodable(const QString &text);

// Number of bytes the text takes in Windows-31J; unencodable characters count as two.
int byteLength(const QString &text);

// The longest prefix of the text that fits into maxBytes without splitting a double-byte
// character.
QString truncateToBytes(const QString &text, int maxBytes);

// The message shown when a text cannot be encoded.
QString unencodableMessage(const QString &character);

} // namespace Cp932

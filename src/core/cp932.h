#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Conversion between the program's texts and Windows-31J (code page 932), the encoding of
// every text column of the database and of the exported text files.
namespace Cp932 {

// Six characters have two Unicode forms across Windows-31J converters: the JIS form that
// Linux input methods type (〜 U+301C, ‖ U+2016, − U+2212, ¢ U+00A2, £ U+00A3, ¬ U+00AC) and
// the Windows form (U+FF5E, U+2225, U+FF0D, U+FFE0, U+FFE1, U+FFE2) that this converter
// knows. The text with every JIS form replaced by its Windows form, which encodes to the same
// bytes Windows writes (0x8160, 0x8161, 0x817C, 0x8191, 0x8192, 0x81CA).
QString windowsForms(const QString &text);

// Encodes the text, its JIS forms as their Windows forms. Throws EncodingError naming the
// first character that Windows-31J cannot represent; nothing else is substituted.
QByteArray encode(const QString &text);
// The same bytes appended to `bytes`. Throws like encode(); the bytes are then as they were.
void appendEncoded(QByteArray &bytes, const QString &text);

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

// A control character: U+0000 to U+001F, U+007F and the C1 range U+0080 to U+009F. A
// terminal acts on them (ESC starts a sequence that can hide or rewrite lines), a
// spreadsheet splits fields at TAB and CR, so typed text never holds one.
bool isControl(QChar character);
// Whether line breaks (CR, LF) are allowed, as in a multi-line memo; everything else that is
// a control character is refused either way.
enum class LineBreaks { Refused, Allowed };
// The first character that input must refuse: a control character, or one that Windows-31J
// cannot hold. Nothing when the text can be stored as it is.
std::optional<QString> firstRefused(const QString &text, LineBreaks lineBreaks = LineBreaks::Refused);
// The message for a character firstRefused() found.
QString refusedMessage(const QString &character);
// The text with every control character shown as ^@ … ^_ and ^? (caret notation), the C1
// ones as <U+0080> …: what a console listing prints, so that a stored ESC cannot act on the
// terminal.
QString visible(const QString &text);

} // namespace Cp932

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The identity of an IC card as readers give it: the UID of a MIFARE card or the IDm of a
// FeliCa card, answered to PC/SC's GET DATA command and written as upper-case hexadecimal
// ("012E4CD12A3B4C5D"). It is what the database keeps for each employee's card.
namespace IcCardId {

// GET DATA for the card's identifier (PC/SC part 3: FF CA 00 00 00).
QByteArray getDataCommand();

// The identifier from the reader's answer to GET DATA: the bytes before the status word,
// which must be 90 00; nothing for any other status or an answer without an identifier.
std::optional<QString> fromGetDataResponse(const QByteArray &response);

// An identifier typed by a person (spaces, colons and lower case allowed), in the stored
// form; nothing when it is not 4 to 16 bytes of hexadecimal.
std::optional<QString> normalised(const QString &typed);

} // namespace IcCardId

#pragma once

#include "cardchange.h"

#include <QList>
#include <QString>

// How a change of a card reads: one line per item it touched. The history window and
// `clocklogctl history` both show these lines, each in its own words.
namespace CardHistory {

enum class Item { InTime, OutTime, KyukeiTime, Bikou, Delete, Close, Reopen };

// The items a change touched, in card order. An insert names the items it filled, an update
// the ones whose value differs, a delete the items the card held and then Item::Delete. A
// closed period is Item::Close alone, a reopened one Item::Reopen.
QList<Item> items(const CardChange &change);

// The column name ("IN_TIME", …, "DELETE" for a removed card, "CLOSE" and "REOPEN").
QString itemName(Item item);
// The caption the windows use ("出勤時刻", …, "削除").
QString itemCaption(Item item);

// A closed or reopened period as the history shows it: "2021-03（2021/02/21～2021/03/20）".
QString periodText(const CardChange &change);

// "user@host program": who made the change.
QString who(const CardChange &change);

// The value of an item for the command line: times "yyyy/mm/dd hh:mm", a break as hours
// "1.00", a remark with its tabs and line breaks as blanks, empty for none.
QString plainValue(Item item, const CardChange::Values &values);
// One tab-separated line: changed at, employee code, card date, item, old, new, who, kind,
// reason. A closing has the period as its new value, a reopening as its old one: the period
// was closed after the one and is no longer after the other.
QString plainLine(const CardChange &change, Item item);

// The value of an item as the card sheet shows it: times "h:mm", with "m/d " before them
// when they fall on another day than the card's; a break in the company's display mode.
QString displayValue(Item item, const CardChange::Values &values, const QDate &cardDate, int displayMode);

} // namespace CardHistory

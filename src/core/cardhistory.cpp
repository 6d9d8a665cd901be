/*
 * Turns one CardChange into the texts of the correction history. items() decides which items the
 * change touched, and each of them can then be passed with the change to plainLine() for a
 * tab-separated line, or with one side's values to displayValue() for a window. Closings and
 * reopenings carry no card values, so their text comes from periodText(). The functions keep no
 * state and leave the change as it is.
 */
#include "cardhistory.h"

#include "cardrules.h"
#include "cp932.h"
#include "datetimes.h"

namespace CardHistory {

namespace {

// Presence counts, not content: a break of 0 hours or an empty remark that is set counts as
// filled. The last three items are events without a value on the card.
bool has(Item item, const CardChange::Values &values)
{
    switch (item) {
    case Item::InTime:
        return values.inTime.isValid();
    case Item::OutTime:
        return values.outTime.isValid();
    case Item::KyukeiTime:
        return values.kyukeiTime.has_value();
    case Item::Bikou:
        return values.bikou.has_value();
    case Item::Delete:
    case Item::Close:
    case Item::Reopen:
        return false;
    }
    return false;
}

// A value that is not set differs from one that is set to zero or to empty text, so clearing a
// break of 0 hours is a change too.
bool differs(Item item, const CardChange &change)
{
    const CardChange::Values &a = change.before;
    const CardChange::Values &b = change.after;
    switch (item) {
    case Item::InTime:
        return a.inTime != b.inTime;
    case Item::OutTime:
        return a.outTime != b.outTime;
    case Item::KyukeiTime:
        return a.kyukeiTime != b.kyukeiTime;
    case Item::Bikou:
        return a.bikou != b.bikou;
    case Item::Delete:
    case Item::Close:
    case Item::Reopen:
        return false;
    }
    return false;
}

// The order here is the order of the history's lines. Item::Delete is left out because items()
// appends it itself.
constexpr Item kCardItems[] = {Item::InTime, Item::OutTime, Item::KyukeiTime, Item::Bikou};

// Keeps a text within its field and line of the tab-separated output. Each character is replaced
// singly, so a CR LF pair becomes two blanks.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return text;
}

// For a card of 3/5, leaving at 2:10 the next morning reads "3/6 2:10". A time that is not set
// gives an empty text.
QString timeOnCard(const QDateTime &time, const QDate &cardDate)
{
    if (!time.isValid())
        return {};
    const QString clock = DateTimes::timeText(time.time());
    // A night shift's leaving, or a time typed on the wrong day, must not pass for one on the card's day.
    if (time.date() == cardDate)
        return clock;
    return DateTimes::monthDayText(time.date()) + QLatin1Char(' ') + clock;
}

} // namespace

QList<Item> items(const CardChange &change)
{
    // A period's row is settled before any values are looked at, which leaves only inserts,
    // updates and deletes for the loop.
    if (change.kind == CardChange::Kind::Closed)
        return {Item::Close};
    if (change.kind == CardChange::Kind::Reopened)
        return {Item::Reopen};
    QList<Item> list;
    for (Item item : kCardItems) {
        // An insert is judged by its after side and a delete by its before side, since only that
        // side describes a card. An update that changed none of the four items gives an empty
        // list.
        const bool touched = change.kind == CardChange::Kind::Inserted  ? has(item, change.after)
                             : change.kind == CardChange::Kind::Deleted ? has(item, change.before)
                                                                        : differs(item, change);
        if (touched)
            list << item;
    }
    // Added whatever the card held, so deleting an empty card still leaves one entry.
    if (change.kind == CardChange::Kind::Deleted)
        list << Item::Delete;
    return list;
}

QString itemName(Item item)
{
    switch (item) {
    case Item::InTime:
        return QStringLiteral("IN_TIME");
    case Item::OutTime:
        return QStringLiteral("OUT_TIME");
    case Item::KyukeiTime:
        return QStringLiteral("KYUKEI_TIME");
    case Item::Bikou:
        return QStringLiteral("BIKOU");
    case Item::Delete:
        return QStringLiteral("DELETE");
    case Item::Close:
        return QStringLiteral("CLOSE");
    case Item::Reopen:
        return QStringLiteral("REOPEN");
    }
    return {};
}

QString itemCaption(Item item)
{
    switch (item) {
    case Item::InTime:
        return QStringLiteral("出勤時刻");
    case Item::OutTime:
        return QStringLiteral("退勤時刻");
    case Item::KyukeiTime:
        return QStringLiteral("休憩時間");
    case Item::Bikou:
        return QStringLiteral("備考");
    case Item::Delete:
        return QStringLiteral("削除");
    case Item::Close:
        return QStringLiteral("締め");
    case Item::Reopen:
        return QStringLiteral("締めの解除");
    }
    return {};
}

QString periodText(const CardChange &change)
{
    // All three texts go into one arg() call, which fills the places together, so a "%" inside one
    // of them is not taken for a further place.
    return QStringLiteral("%1（%2～%3）")
        .arg(change.periodMonth, DateTimes::dateText(change.cardDate),
             DateTimes::dateText(change.periodLast));
}

QString who(const CardChange &change)
{
    return change.user + QLatin1Char('@') + change.pc;
}

// An empty text means not set: a stored break of 0 hours gives "0.00", a missing one nothing. The
// remark is made a single line here, so plainLine() need not do it again for the old and new
// values.
QString plainValue(Item item, const CardChange::Values &values)
{
    switch (item) {
    case Item::InTime:
        return values.inTime.isValid() ? values.inTime.toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                                       : QString();
    case Item::OutTime:
        return values.outTime.isValid() ? values.outTime.toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                                        : QString();
    case Item::KyukeiTime:
        return values.kyukeiTime ? CardRules::hoursNumberText(*values.kyukeiTime) : QString();
    case Item::Bikou:
        return values.bikou ? oneLine(*values.bikou) : QString();
    case Item::Delete:
    case Item::Close:
    case Item::Reopen:
        return {};
    }
    return {};
}

QString plainLine(const CardChange &change, Item item)
{
    // A terminal acts on what it prints: a stored ESC could hide the lines after it, so every
    // control character left in a value is shown as ^[ and the like.
    const bool period = item == Item::Close || item == Item::Reopen;
    const QString before =
        period ? (item == Item::Reopen ? periodText(change) : QString()) : plainValue(item, change.before);
    const QString after =
        period ? (item == Item::Close ? periodText(change) : QString()) : plainValue(item, change.after);
    // The nine fields keep their places even when empty, as both values are for DELETE. oneLine()
    // runs before visible(), so that tabs and line breaks are already blanks and not shown as
    // control characters.
    return QStringList{change.changedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                       Cp932::visible(oneLine(change.syainCode)),
                       DateTimes::dateText(change.cardDate),
                       itemName(item),
                       Cp932::visible(before),
                       Cp932::visible(after),
                       Cp932::visible(oneLine(who(change))),
                       Cp932::visible(oneLine(change.changeKind)),
                       Cp932::visible(oneLine(change.reason))}
        .join(QLatin1Char('\t'));
}

QString displayValue(Item item, const CardChange::Values &values, const QDate &cardDate, int displayMode)
{
    switch (item) {
    case Item::InTime:
        return timeOnCard(values.inTime, cardDate);
    case Item::OutTime:
        return timeOnCard(values.outTime, cardDate);
    // 1.5 hours read "1:30" in the sexagesimal mode and "1.50 h" in any other. A missing break
    // stays empty instead of showing as zero.
    case Item::KyukeiTime:
        if (!values.kyukeiTime)
            return {};
        // As the card sheet's break column shows it.
        return displayMode == CardRules::SexagesimalMode ? CardRules::durationText(*values.kyukeiTime)
                                                         : CardRules::hoursDisplayText(*values.kyukeiTime);
    // Unlike in plainValue(), the remark keeps its tabs and line breaks.
    case Item::Bikou:
        return values.bikou.value_or(QString());
    case Item::Delete:
    case Item::Close:
    case Item::Reopen:
        return {};
    }
    return {};
}

} // namespace CardHistory

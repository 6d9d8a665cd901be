/*
 * Checks how CardHistory turns a CardChange into the list of items it touched, a tab-separated
 * text line for one item, and the short text shown for a single value. change() and periodChange()
 * build records with fixed times, names and users, so a row states only what matters to it and the
 * expected lines can be written out in full. Each test is a table of rows in a _data slot and a
 * short slot that makes the call; no state passes between them.
 */
#include "cardhistory.h"
#include "cardrules.h"

#include <QtTest>

namespace {

using Item = CardHistory::Item;

// Day 1 is the date of the cards built by change(), so a time on day 2 stands for work past
// midnight.
QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

// Leaves changeKind and reason unset, which is why the expected lines for these records end in two
// tabs: both closing fields are empty.
CardChange change(CardChange::Kind kind, const CardChange::Values &before, const CardChange::Values &after)
{
    CardChange c;
    c.kind = kind;
    c.changedAt = QDateTime(QDate(2026, 12, 2), QTime(7, 5, 9));
    c.cardId = 12;
    c.syainId = 1;
    c.syainCode = QStringLiteral("0001");
    c.syainName = QStringLiteral("山田 太郎");
    c.cardDate = QDate(2026, 12, 1);
    c.before = before;
    c.after = after;
    c.user = QStringLiteral("SYSDBA");
    c.pc = QStringLiteral("uketsuke clocklog");
    return c;
}

// A period's closing or reopening as the trigger on T_SHIME records it: no card, no employee.
CardChange periodChange(CardChange::Kind kind)
{
    // For a period, cardDate holds its first day and periodLast its last. The employee code stays
    // empty, so that field is blank in the line.
    CardChange c;
    c.kind = kind;
    c.changedAt = QDateTime(QDate(2026, 12, 26), QTime(17, 0, 1));
    c.cardDate = QDate(2026, 11, 21);
    c.periodMonth = QStringLiteral("2026-12");
    c.periodLast = QDate(2026, 12, 20);
    c.user = QStringLiteral("SYSDBA");
    c.pc = QStringLiteral("jimu clocklog");
    c.changeKind = kind == CardChange::Kind::Closed ? QStringLiteral("close") : QStringLiteral("reopen");
    // Only a reopening carries a reason; the line of a closing therefore ends with the tab after
    // its kind.
    if (kind == CardChange::Kind::Reopened)
        c.reason = QStringLiteral("打刻漏れの修正");
    return c;
}

} // namespace

Q_DECLARE_METATYPE(CardChange)

class tst_CardHistory : public QObject
{
    Q_OBJECT

private slots:
    void items_data()
    {
        QTest::addColumn<CardChange>("change");
        QTest::addColumn<QList<Item>>("expected");
        const CardChange::Values empty;
        // The values stand in the order arrival, leaving, break in hours, remark; {} in a place
        // means that the card has no such value.
        const CardChange::Values worked{at(1, 9, 0), at(1, 18, 0), 1.0, QStringLiteral("直行")};
        QTest::newRow("insert names what it filled")
            << change(CardChange::Kind::Inserted, empty, {at(1, 9, 0), {}, {}, QStringLiteral("直行")})
            << QList<Item>{Item::InTime, Item::Bikou};
        QTest::newRow("update names what differs")
            << change(CardChange::Kind::Updated, worked,
                      {at(1, 9, 0), at(1, 17, 30), 1.0, QStringLiteral("直行")})
            << QList<Item>{Item::OutTime};
        QTest::newRow("a value emptied")
            << change(CardChange::Kind::Updated, worked, {at(1, 9, 0), at(1, 18, 0), {}, {}})
            << QList<Item>{Item::KyukeiTime, Item::Bikou};
        // QString() is a remark that is present but empty, while {} is none at all. Comparing the
        // two as plain strings would find no difference and lose the item.
        QTest::newRow("an empty remark is a value")
            << change(CardChange::Kind::Updated, {}, {{}, {}, {}, QString()}) << QList<Item>{Item::Bikou};
        // A deletion lists the values that vanish with the card and puts Delete last. The break of
        // 0.75 is listed; the leaving time and remark were unset and are not.
        QTest::newRow("delete names what the card held, then itself")
            << change(CardChange::Kind::Deleted, {at(1, 9, 0), {}, 0.75, {}}, empty)
            << QList<Item>{Item::InTime, Item::KyukeiTime, Item::Delete};
        QTest::newRow("delete of a card without values")
            << change(CardChange::Kind::Deleted, empty, empty) << QList<Item>{Item::Delete};
        QTest::newRow("a period closed")
            << periodChange(CardChange::Kind::Closed) << QList<Item>{Item::Close};
        QTest::newRow("a period reopened")
            << periodChange(CardChange::Kind::Reopened) << QList<Item>{Item::Reopen};
    }

    void items()
    {
        // The local variable declared here hides the helper function of the same name inside this
        // body.
        QFETCH(CardChange, change);
        QFETCH(QList<Item>, expected);
        // Lists compare element by element, so the order of the items is checked too.
        QCOMPARE(CardHistory::items(change), expected);
    }

    void plainLine_data()
    {
        QTest::addColumn<CardChange>("change");
        // The item travels as an int and is cast back in plainLine(), so the enum itself needs no
        // column type.
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("expected");
        const CardChange::Values worked{at(1, 9, 0), at(2, 1, 30), 1.0, QStringLiteral("直行")};
        // A line has nine fields: time of change, employee code, card date, item, value before,
        // value after, user@pc, kind and reason. An insert has nothing before, hence the two tabs
        // after IN_TIME.
        QTest::newRow("arrival set") << change(CardChange::Kind::Inserted, {}, worked) << int(Item::InTime)
                                     << QStringLiteral("2026/12/02 07:05:09\t0001\t2026/12/01\tIN_TIME\t\t"
                                                       "2026/12/01 09:00\tSYSDBA@uketsuke clocklog\t\t");
        // Times are written with their full date, so leaving at 1:30 shows 2026/12/02 beside the
        // card date 2026/12/01.
        QTest::newRow("leaving on the next day")
            << change(CardChange::Kind::Inserted, {}, worked) << int(Item::OutTime)
            << QStringLiteral("2026/12/02 07:05:09\t0001\t2026/12/01\tOUT_TIME\t\t2026/12/02 01:30\t"
                              "SYSDBA@uketsuke clocklog\t\t");
        // Hours are written with two decimals: 0.3333 becomes 0.33 and 1.0 becomes 1.00.
        QTest::newRow("break in hours")
            << change(CardChange::Kind::Updated, {{}, {}, 0.3333, {}}, {{}, {}, 1.0, {}})
            << int(Item::KyukeiTime)
            << QStringLiteral("2026/12/02 07:05:09\t0001\t2026/12/01\tKYUKEI_TIME\t0.33\t1.00\t"
                              "SYSDBA@uketsuke clocklog\t\t");
        // Tab, CR and LF each become one space, so the CR LF pair leaves two. Kept as they are,
        // they would add fields or split the line.
        QTest::newRow("remark with a tab and a line break")
            << change(CardChange::Kind::Updated, {}, {{}, {}, {}, QStringLiteral("a\tb\r\nc")})
            << int(Item::Bikou)
            << QStringLiteral(
                   "2026/12/02 07:05:09\t0001\t2026/12/01\tBIKOU\t\ta b  c\tSYSDBA@uketsuke clocklog\t\t");
        // The Delete item has both value fields empty even though the card held values; those are
        // reported by their own items, as in the next row.
        QTest::newRow("removed card") << change(CardChange::Kind::Deleted, worked, {}) << int(Item::Delete)
                                      << QStringLiteral("2026/12/02 07:05:09\t0001\t2026/12/01\tDELETE\t\t\t"
                                                        "SYSDBA@uketsuke clocklog\t\t");
        CardChange other = change(CardChange::Kind::Deleted, worked, {});
        other.pc = QStringLiteral("192.168.1.20");
        // With no employee code its field stays empty but keeps its tab, so the later fields do
        // not move.
        other.syainCode.clear();
        QTest::newRow("another program, employee unknown")
            << other << int(Item::InTime)
            << QStringLiteral(
                   "2026/12/02 07:05:09\t\t2026/12/01\tIN_TIME\t2026/12/01 09:00\t\tSYSDBA@192.168.1.20\t\t");
        // Kind and reason follow who; a tab or line break in the reason keeps the line one line.
        CardChange edited = change(CardChange::Kind::Updated, {}, {{}, {}, {}, QStringLiteral("直行")});
        edited.changeKind = QStringLiteral("edit");
        edited.reason = QStringLiteral("打刻\t忘れ\r\n申告");
        QTest::newRow("a correction with its reason")
            << edited << int(Item::Bikou)
            << QStringLiteral(
                   "2026/12/02 07:05:09\t0001\t2026/12/01\tBIKOU\t\t直行\tSYSDBA@uketsuke clocklog\t"
                   "edit\t打刻 忘れ  申告");
        // The period is the value a closing brings and a reopening takes away.
        QTest::newRow("a period closed")
            << periodChange(CardChange::Kind::Closed) << int(Item::Close)
            << QStringLiteral(
                   "2026/12/26 17:00:01\t\t2026/11/21\tCLOSE\t\t2026-12（2026/11/21～2026/12/20）\t"
                   "SYSDBA@jimu clocklog\tclose\t");
        // The period's text is in the field before, and the one after is empty, the reverse of a
        // closing.
        QTest::newRow("a period reopened")
            << periodChange(CardChange::Kind::Reopened) << int(Item::Reopen)
            << QStringLiteral(
                   "2026/12/26 17:00:01\t\t2026/11/21\tREOPEN\t2026-12（2026/11/21～2026/12/20）\t\t"
                   "SYSDBA@jimu clocklog\treopen\t打刻漏れの修正");
    }

    void plainLine()
    {
        QFETCH(CardChange, change);
        QFETCH(int, item);
        QFETCH(QString, expected);
        QCOMPARE(CardHistory::plainLine(change, Item(item)), expected);
    }

    void displayValue_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        // The mode affects how a break is written: 60 turns 0.75 hours into 0:45, since 0.75 × 60
        // = 45, while 10 gives decimal hours.
        QTest::newRow("arrival on the card's day") << int(Item::InTime) << 60 << QStringLiteral("9:05");
        // The date is put in front only when the time falls on another day than the card's; on the
        // same day the hour and minute stand alone.
        QTest::newRow("leaving on the next day") << int(Item::OutTime) << 60 << QStringLiteral("12/2 1:30");
        QTest::newRow("break, hours and minutes") << int(Item::KyukeiTime) << 60 << QStringLiteral("0:45");
        QTest::newRow("break, decimal hours") << int(Item::KyukeiTime) << 10 << QStringLiteral("0.75 h");
        QTest::newRow("remark") << int(Item::Bikou) << 60 << QStringLiteral("直行");
    }

    void displayValue()
    {
        QFETCH(int, item);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        const CardChange::Values values{at(1, 9, 5), at(2, 1, 30), 0.75, QStringLiteral("直行")};
        QCOMPARE(CardHistory::displayValue(Item(item), values, QDate(2026, 12, 1), mode), expected);
        // An unset value must give empty text for each item, not a zero time or 0:00.
        QCOMPARE(CardHistory::displayValue(Item(item), {}, QDate(2026, 12, 1), mode), QString());
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_CardHistory)
#include "tst_cardhistory.moc"

/*
 * Checks when the pay period on display should move by itself, once after the date changes and
 * once after a punch. Each check pairs a table of rows with a slot that fetches one row, calls
 * PeriodFollow and compares the answer. The answer is an optional year and month, empty when the
 * display should stay. It is flattened to a plain value first, so that one "expected" column
 * serves both outcomes.
 */
#include "periodfollow.h"

#include <QtTest>

// Test columns hold their values by meta-type, so addColumn<YM>() and QFETCH need this
// declaration, which has to stand outside any namespace.
Q_DECLARE_METATYPE(PayPeriod::YearMonth)

namespace PayPeriod {
// Found by QCOMPARE through the argument's namespace.
char *toString(const YearMonth &ym)
{
    // QTest frees the returned text with delete[], which is why it is copied with qstrdup. April
    // 2021 prints as "2021-4" and None as "0-0".
    return qstrdup(QByteArray::number(ym.year) + '-' + QByteArray::number(ym.month));
}
} // namespace PayPeriod

namespace {

using YM = PayPeriod::YearMonth;
// Month 0 is in no calendar, so None cannot be mistaken for a real period.
constexpr YM None{0, 0};

YM orNone(const std::optional<YM> &ym)
{
    return ym.value_or(None);
}

} // namespace

class TestPeriodFollow : public QObject
{
    Q_OBJECT

private slots:
    void afterDayChange_data()
    {
        QTest::addColumn<QString>("shimebi");
        QTest::addColumn<YM>("shown");
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QDate>("after");
        QTest::addColumn<YM>("expected");

        const QString end = PayPeriod::EndOfMonth;
        QTest::newRow("end of month: March turns into April")
            << end << YM{2021, 3} << QDate(2021, 3, 31) << QDate(2021, 4, 1) << YM{2021, 4};
        QTest::newRow("end of month: the month goes on")
            << end << YM{2021, 3} << QDate(2021, 3, 30) << QDate(2021, 3, 31) << None;
        // With closing day 20, April's period runs from 3/21 to 4/20. The move therefore comes in
        // the middle of March, and 4/1 in the next row changes nothing.
        QTest::newRow("closing day 20: the 21st starts April's period")
            << QStringLiteral("20") << YM{2021, 3} << QDate(2021, 3, 20) << QDate(2021, 3, 21) << YM{2021, 4};
        QTest::newRow("closing day 20: the 1st is inside the period")
            << QStringLiteral("20") << YM{2021, 4} << QDate(2021, 3, 31) << QDate(2021, 4, 1) << None;
        QTest::newRow("turn of the year")
            << end << YM{2021, 12} << QDate(2021, 12, 31) << QDate(2022, 1, 1) << YM{2022, 1};
        // The display follows only if it showed the period of the day before: 3/31 belongs to
        // March, but February is shown.
        QTest::newRow("an older period someone looks at stays")
            << end << YM{2021, 2} << QDate(2021, 3, 31) << QDate(2021, 4, 1) << None;
        QTest::newRow("a later period someone looks at stays")
            << end << YM{2021, 4} << QDate(2021, 3, 31) << QDate(2021, 4, 1) << None;
        QTest::newRow("a PC off over the weekend: two days at once")
            << end << YM{2021, 4} << QDate(2021, 4, 30) << QDate(2021, 5, 2) << YM{2021, 5};
        // A null "before" gives no move, although 4/1 lies outside the March shown.
        QTest::newRow("the first tick has no day before")
            << end << YM{2021, 3} << QDate() << QDate(2021, 4, 1) << None;
    }
    void afterDayChange()
    {
        QFETCH(QString, shimebi);
        QFETCH(YM, shown);
        QFETCH(QDate, before);
        QFETCH(QDate, after);
        QFETCH(YM, expected);
        QCOMPARE(orNone(PeriodFollow::afterDayChange(shown, before, after, shimebi)), expected);
    }

    void afterPunch_data()
    {
        QTest::addColumn<QString>("shimebi");
        QTest::addColumn<YM>("beforePunch");
        QTest::addColumn<YM>("afterPunch");
        QTest::addColumn<QDate>("punchDay");
        QTest::addColumn<YM>("expected");

        const QString end = PayPeriod::EndOfMonth;
        // Storing the punch on 3/31 took the sheet from April to March. The punch was made on 4/1,
        // so the display has to go back to April.
        QTest::newRow("night shift clock-out on the 1st stored on the 31st")
            << end << YM{2021, 4} << YM{2021, 3} << QDate(2021, 4, 1) << YM{2021, 4};
        QTest::newRow("closing day 20: clock-out on the 21st stored on the 20th")
            << QStringLiteral("20") << YM{2021, 4} << YM{2021, 3} << QDate(2021, 3, 21) << YM{2021, 4};
        QTest::newRow("a punch inside the shown period")
            << end << YM{2021, 4} << YM{2021, 4} << QDate(2021, 4, 10) << None;
        // Here the punch itself brought the sheet to the period of 4/1, so nothing is left to
        // correct.
        QTest::newRow("a punch that moved the sheet onto the current period")
            << end << YM{2021, 3} << YM{2021, 4} << QDate(2021, 4, 1) << None;
    }
    void afterPunch()
    {
        QFETCH(QString, shimebi);
        QFETCH(YM, beforePunch);
        QFETCH(YM, afterPunch);
        QFETCH(QDate, punchDay);
        QFETCH(YM, expected);
        QCOMPARE(orNone(PeriodFollow::afterPunch(beforePunch, afterPunch, punchDay, shimebi)), expected);
    }
};

QTEST_APPLESS_MAIN(TestPeriodFollow)
#include "tst_periodfollow.moc"

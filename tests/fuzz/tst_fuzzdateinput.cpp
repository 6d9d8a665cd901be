/*
 * Feeds generated dates and near-dates to the DateInput parser and checks its answers. One test
 * builds text from known numbers and lets QDate decide whether the day exists. The other has no
 * known answer, so it checks that parseDate, GetDateStr and parseDateTime agree about the same
 * text. The helpers draw from the FuzzRun passed in, so the order of their calls is part of what a
 * seed reproduces.
 */
#include "dateinput.h"
#include "datetimes.h"
#include "fuzzrun.h"

#include <QtTest>

namespace {

// A digit as typed: ASCII or the full-width form an input method left on produces.
QString digits(int value, int width, bool fullWidth)
{
    // The width is a minimum: 7 at width 2 gives 07, while 12 at width 1 stays 12.
    QString text = QString::number(value).rightJustified(width, QLatin1Char('0'));
    if (fullWidth) {
        for (QChar &c : text)
            c = QChar(char16_t(c.unicode() - '0' + 0xFF10));
    }
    return text;
}

QString separator(FuzzRun &run, QChar ascii)
{
    // Drawn apart from the form of the digits, so ASCII digits can meet a full-width separator.
    if (run.chance(30))
        return QString(QChar(ascii == QLatin1Char('/') ? char16_t(0xFF0F) : char16_t(0xFF0D)));
    return QString(ascii);
}

QString blanks(FuzzRun &run)
{
    static const QString kinds = QStringLiteral(" \t\u3000");
    QString text;
    for (int i = run.below(3); i > 0; --i)
        text += kinds.at(run.below(int(kinds.size())));
    return text;
}

// Random text from the characters a date field sees, typed or pasted.
QString noise(FuzzRun &run)
{
    static const QString alphabet =
        QStringLiteral("0123456789/-. :年月日\uFF10\uFF11\uFF19\uFF0F\uFF0D\u3000a\u0660\u0966");
    QString text;
    for (int i = run.below(14); i > 0; --i)
        text += alphabet.at(run.below(int(alphabet.size())));
    return text;
}

// A date in one of the accepted spellings with a character or two changed, added or removed.
QString damagedDate(FuzzRun &run)
{
    QString text =
        QStringLiteral("%1/%2/%3").arg(1990 + run.below(100)).arg(1 + run.below(12)).arg(1 + run.below(31));
    // The year has four digits here, so dropping five characters takes it and its slash away:
    // 1994/3/7 becomes 3/7, which needs the default year.
    if (run.chance(50))
        text = text.mid(5);
    const QString extra = noise(run);
    // An empty extra has no character to take, so no edit is made then.
    for (int edits = run.below(3); edits > 0 && !extra.isEmpty(); --edits) {
        // at may be the end of the text, where an insertion appends and a removal changes nothing.
        const int at = run.below(int(text.size()) + 1);
        if (run.chance(50) && at < text.size())
            text[at] = extra.at(run.below(int(extra.size())));
        else if (run.chance(50))
            text.insert(at, extra.at(run.below(int(extra.size()))));
        else
            text.remove(at, 1);
    }
    return text;
}

} // namespace

// The card editor's date field takes whatever the user types.
class tst_FuzzDateInput : public QObject
{
    Q_OBJECT

private slots:
    void spelledDatesReadAsTheirDay()
    {
        FuzzRun run(0xDA7E, 100000);
        while (run.next()) {
            const int year = run.chance(90) ? 1990 + run.below(120) : run.below(10000);
            // Months run from 0 to 13 and days from 0 to 32, so both sides of each limit are
            // tried.
            const int month = run.below(14);
            const int day = run.below(33);
            const bool fullWidth = run.chance(30);
            const QChar sep = run.chance(50) ? QLatin1Char('/') : QLatin1Char('-');
            const QString sepText = separator(run, sep);
            const bool withYear = run.chance(70);
            QString text = digits(month, 1 + run.below(2), fullWidth) + sepText +
                           digits(day, 1 + run.below(2), fullWidth);
            if (withYear)
                text = digits(year, 4, fullWidth) + sepText + text;
            text = blanks(run) + text + blanks(run);
            const int defaultYear = 2000 + run.below(50);

            // QDate is invalid for a day that does not exist, such as 29 February 2001 or month
            // 13, and parseDate must then return nothing.
            const QDate expected(withYear ? year : defaultYear, month, day);
            const std::optional<QDate> read = DateInput::parseDate(text, defaultYear);
            QVERIFY2(read.has_value() == expected.isValid(), qPrintable(text));
            if (read)
                QCOMPARE(*read, expected);
        }
    }

    void anyTextReadsConsistently()
    {
        FuzzRun run(0xDA7F, 100000);
        int dates = 0;
        while (run.next()) {
            const QString text = run.chance(50) ? damagedDate(run) : noise(run);
            const int defaultYear = 1990 + run.below(100);
            const std::optional<QDate> read = DateInput::parseDate(text, defaultYear);
            const QString rewritten = DateInput::GetDateStr(text, defaultYear);
            if (!read) {
                // Text that is no date must come back untouched, and a good clock time must not
                // turn it into a date and time.
                QCOMPARE(rewritten, text);
                QVERIFY(
                    !DateInput::parseDateTime(text, QStringLiteral("09"), QStringLiteral("00"), defaultYear));
                continue;
            }
            QVERIFY(read->isValid());
            ++dates;
            // The rewritten text is the program's own form and names the same day whatever
            // year would complete it.
            QCOMPARE(rewritten, DateTimes::dateText(*read));
            // The default year differs on purpose: a rewritten text that had lost its year would
            // read as another day.
            QCOMPARE(DateInput::parseDate(rewritten, defaultYear + 1), read);
            QCOMPARE(DateInput::GetDateStr(rewritten), rewritten);

            const QString hour = noise(run).left(run.below(4));
            const QString minute = noise(run).left(run.below(4));
            const std::optional<QDateTime> when = DateInput::parseDateTime(text, hour, minute, defaultYear);
            static const QRegularExpression twoDigits(QStringLiteral("^[0-9]{2}$"));
            // Exactly two ASCII digits are needed: 09 passes, 9 and full-width digits do not, and
            // 24 fails the hour limit.
            const bool clockTime = twoDigits.match(hour).hasMatch() && twoDigits.match(minute).hasMatch() &&
                                   hour.toInt() < 24 && minute.toInt() < 60;
            QVERIFY2(when.has_value() == clockTime, qPrintable(hour + QLatin1Char(':') + minute));
            if (when)
                QCOMPARE(*when, DateTimes::make(*read, QTime(hour.toInt(), minute.toInt())));
        }
        // Had no text been read as a date, the checks on dates would have passed without running.
        QVERIFY(dates > 0);
        qInfo("%d texts (seed %u), %d read as dates", run.iterations(), run.seed(), dates);
    }
};

QTEST_GUILESS_MAIN(tst_FuzzDateInput)
#include "tst_fuzzdateinput.moc"

/*
 * Drives the arrival and leaving punches of ClockPunch against a fresh database, with
 * ScriptedPrompter answering in place of the dialogs. A Fixture owns the database, modules, sheet,
 * prompter and punch for employee 1. A test usually seeds cards, calls show() to put a month on
 * the sheet, scripts the prompter and then calls A_IN_TIME or A_OUT_TIME with an explicit time. It
 * compares the outcome, the stored row and often the sheet's own copy, because the two can drift
 * apart. Competing writes are made repeatable by whileOpen, which runs them inside the dialog
 * call.
 */
#include "cardsheet.h"
#include "cardstore.h"
#include "clockpunch.h"
#include "datetimes.h"
#include "punchprompter.h"
#include "recordset.h"
#include "testdatabase.h"

#include <QtTest>

#include <functional>

namespace {

// Answers the punch's questions from a script and records them.
class ScriptedPrompter final : public PunchPrompter
{
public:
    // The answer of both dialogs; false stands for a cancelled one.
    bool accept = true;
    QString typedRemark;    // replaces the remark when not null
    bool keepRemark = true; // leave the remark as offered
    // Handed back by confirmLeaving: 0 means no break, 1 and 2 the company's first and second
    // break.
    int breakChoice = 0;
    // Taken from the front, one per question. With none left the answer is No, so an unexpected
    // question never overwrites a punch.
    QList<bool> repunchAnswers;
    QStringList warnings;
    QStringList errors;
    QStringList questions;
    // This and the other values a dialog showed are overwritten by the next dialog, while
    // warnings, errors and questions pile up over the whole test.
    QString offeredRemark;
    QDateTime shownTime;
    QString shownNotice;
    QStringList captions;
    // Runs while the dialog would be open, before it is answered.
    std::function<void()> whileOpen;

    // The remark goes in and out: it arrives as the offered text and is replaced only when
    // keepRemark is false. That flag alone decides, so a null typedRemark then clears the remark.
    // whileOpen runs before the answer is returned, when ClockPunch has already chosen what to
    // show but has not yet been told to store it.
    bool confirmArrival(const QString &, const QDateTime &arrival, const QString &notice,
                        QString &remark) override
    {
        shownNotice = notice;
        if (whileOpen)
            whileOpen();
        shownTime = arrival;
        offeredRemark = remark;
        if (!keepRemark)
            remark = typedRemark;
        return accept;
    }
    // The choice and the remark are filled in even when accept is false, so ClockPunch has to look
    // at the returned answer before using them.
    bool confirmLeaving(const QString &, const QDateTime &leaving, const QString &c1, const QString &c2,
                        int &choice, QString &remark) override
    {
        shownTime = leaving;
        offeredRemark = remark;
        captions = {c1, c2};
        choice = breakChoice;
        if (whileOpen)
            whileOpen();
        if (!keepRemark)
            remark = typedRemark;
        return accept;
    }
    bool confirmRepunch(const QString &question) override
    {
        questions << question;
        return repunchAnswers.isEmpty() ? false : repunchAnswers.takeFirst();
    }
    void warning(const QString &text) override { warnings << text; }
    void error(const QString &text) override { errors << text; }
};

QDateTime at(int y, int m, int d, int h, int min, int s = 0)
{
    return DateTimes::make(QDate(y, m, d), QTime(h, min, s));
}

// The members are declared in order of dependence: punch works on the sheet, the modules and the
// prompter, and these rest on the database. Destruction runs in reverse, so nothing outlives what
// it uses.
struct Fixture
{
    TestDatabase db;
    std::unique_ptr<DataModules> modules;
    std::unique_ptr<CardSheet> sheet;
    ScriptedPrompter prompter;
    std::unique_ptr<ClockPunch> punch;

    // Takes the SET list of an UPDATE on the company table, such as "CUT_TIME = 15"; an empty one
    // keeps the defaults. It runs before open(), so the settings are in place by the time the
    // modules, the sheet and the punch are created.
    explicit Fixture(const QString &company = {})
    {
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        if (!company.isEmpty())
            db.exec(QStringLiteral("UPDATE T_KAISYA SET ") + company);
        modules = db.open();
        sheet = std::make_unique<CardSheet>(modules->DM_db_m, modules->DM_db_lookup);
        punch = std::make_unique<ClockPunch>(*sheet, modules->DM_db_m, modules->DM_db_lookup, prompter);
    }
    // The text has to carry the code and name given to employee 1 in the constructor. Until this
    // is called no employee is chosen on the sheet, and a clock-in ends with NothingToDo.
    void show(int year, int month)
    {
        sheet->setYearMonth(year, month);
        sheet->setEmployeeText(QStringLiteral("0001. 山田"));
    }
    // Asks the table and not the sheet, so tests can tell what was stored from what is merely
    // displayed.
    FbResult card(const QDate &date) const
    {
        return db.query(QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE SYAIN_ID = 1 AND CARD_DATE = :D"),
                        {{QStringLiteral("D"), date}});
    }
};

} // namespace

class tst_ClockPunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    // Arrivals are rounded up to the next multiple of the unit: with 15, 8:01 becomes 8:15. With
    // unit 0 only the seconds are dropped, so 8:07:42 becomes 8:07.
    void clockInRoundsUpOnTheDayOfThePunch_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QDateTime>("punch");
        QTest::addColumn<QDateTime>("stored");
        QTest::newRow("unit 15, 8:01") << 15 << at(2021, 3, 5, 8, 1) << at(2021, 3, 5, 8, 15);
        QTest::newRow("unit 0 keeps the minute") << 0 << at(2021, 3, 5, 8, 7, 42) << at(2021, 3, 5, 8, 7);
        // Rounding passes midnight, but the card stays that of the 5th and holds an arrival dated
        // the 6th.
        QTest::newRow("23:50 goes to the next day") << 15 << at(2021, 3, 5, 23, 50) << at(2021, 3, 6, 0, 0);
    }

    void clockInRoundsUpOnTheDayOfThePunch()
    {
        QFETCH(int, unit);
        QFETCH(QDateTime, punch);
        QFETCH(QDateTime, stored);
        Fixture f(QStringLiteral("CUT_TIME = %1").arg(unit));
        f.show(2021, 3);
        const auto result = f.punch->A_IN_TIME(punch);
        QCOMPARE(result.outcome, ClockPunch::Outcome::Stored);
        // The dialog must already show the rounded time, the one that will be stored, and not the
        // raw punch.
        QCOMPARE(f.prompter.shownTime, stored);
        QCOMPARE(f.card(QDate(2021, 3, 5)).firstValue(QStringLiteral("IN_TIME")).toDateTime(), stored);
        QVERIFY(f.prompter.warnings.isEmpty());
    }

    // Each day listed gets a card with an arrival and no leaving time; the punch follows on 5
    // March. In the row with three days, 28 December is too old to count, 1 March is the latest
    // and is named, and 26 February is the one other card.
    void clockInTellsTheForgottenClockOuts_data()
    {
        QTest::addColumn<QList<QDate>>("open");
        QTest::addColumn<QString>("notice");
        const QString none;
        QTest::newRow("none") << QList<QDate>{} << none;
        // A card of today is the one being punched, not a forgotten one.
        QTest::newRow("today") << QList<QDate>{QDate(2021, 3, 5)} << none;
        QTest::newRow("yesterday") << QList<QDate>{QDate(2021, 3, 4)}
                                   << QStringLiteral("退勤時刻の打刻漏れがあります（2021/03/04）。");
        // Found outside the shown pay period as well, the latest named; one older than two pay
        // periods is left to the sheet and to clocklogctl missing.
        QTest::newRow("three, one last year")
            << QList<QDate>{QDate(2020, 12, 28), QDate(2021, 2, 26), QDate(2021, 3, 1)}
            << QStringLiteral("退勤時刻の打刻漏れがあります（2021/03/01 ほか1件）。");
        QTest::newRow("only one older than two pay periods")
            << QList<QDate>{QDate(2020, 12, 28)} << QString();
    }

    void clockInTellsTheForgottenClockOuts()
    {
        QFETCH(QList<QDate>, open);
        QFETCH(QString, notice);
        // Overwriting is allowed for the sake of the "today" row: its card already has an arrival,
        // so the punch is stored only after a question.
        Fixture f(QStringLiteral("OVERWRITE_FLG = '○'"));
        f.db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"));
        for (const QDate &day : open)
            f.db.addCard(1, day, DateTimes::make(day, QTime(9, 0)));
        // Another employee's open card. If it were counted, the rows expecting no notice would
        // fail.
        f.db.addCard(2, QDate(2021, 3, 1), at(2021, 3, 1, 9, 0));
        f.show(2021, 3);
        // Consumed only by the "today" row; the other rows ask nothing.
        f.prompter.repunchAnswers = {true};
        QCOMPARE(f.punch->A_IN_TIME(at(2021, 3, 5, 8, 0)).outcome, ClockPunch::Outcome::Stored);
        QCOMPARE(f.prompter.shownNotice, notice);
    }

    // February is on the sheet and the punch falls in March. A clock-in then warns and stores
    // nothing, whereas a clock-out would move the sheet to the card's period.
    void clockInNeedsTheDaysCardOnScreen()
    {
        Fixture f;
        f.show(2021, 2);
        const auto result = f.punch->A_IN_TIME(at(2021, 3, 5, 8, 0));
        QCOMPARE(result.outcome, ClockPunch::Outcome::NoCard);
        QCOMPARE(f.prompter.warnings,
                 QStringList{QStringLiteral("打刻する月のクロックログを表示してください。")});
        QCOMPARE(f.sheet->month(), 2); // clock-in never switches the month
        // Nothing open: nothing happens.
        Fixture g;
        QCOMPARE(g.punch->A_IN_TIME(at(2021, 3, 5, 8, 0)).outcome, ClockPunch::Outcome::NothingToDo);
        QVERIFY(g.prompter.warnings.isEmpty());
    }

    // Two clock-ins on one day, at 8:00 and 9:00; expectedHour is the hour stored after both. Only
    // a setting that allows overwriting together with a Yes lets the second one through.
    void rePunching_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("expectedHour");
        QTest::newRow("refused") << false << false << 8;
        QTest::newRow("allowed, answered No") << true << false << 8;
        QTest::newRow("allowed, answered Yes") << true << true << 9;
    }

    void rePunching()
    {
        QFETCH(bool, allowed);
        QFETCH(bool, yes);
        QFETCH(int, expectedHour);
        // The circle switches overwriting on, NULL switches it off.
        Fixture f(allowed ? QStringLiteral("OVERWRITE_FLG = '○'") : QStringLiteral("OVERWRITE_FLG = NULL"));
        f.show(2021, 3);
        QCOMPARE(f.punch->A_IN_TIME(at(2021, 3, 5, 8, 0)).outcome, ClockPunch::Outcome::Stored);
        f.prompter.repunchAnswers = {yes};
        const auto second = f.punch->A_IN_TIME(at(2021, 3, 5, 9, 0));
        if (!allowed) {
            QCOMPARE(second.outcome, ClockPunch::Outcome::AlreadyPunched);
            QCOMPARE(f.prompter.warnings.last(), QStringLiteral("打刻済みです。\r\n\r\n8:00 → 9:00"));
            // When overwriting is off the user gets only the warning: there must be no question
            // whose Yes could not be honoured.
            QVERIFY(f.prompter.questions.isEmpty());
        } else {
            QCOMPARE(f.prompter.questions.size(), 1);
            QCOMPARE(
                f.prompter.questions.first(),
                QStringLiteral("すでに出勤時刻が打刻されています。\r\n\r\n現在の時刻で更新しますか？\r\n\r\n"
                               "8:00 → 9:00"));
        }
        QCOMPARE(f.card(QDate(2021, 3, 5)).firstValue(QStringLiteral("IN_TIME")).toDateTime().time().hour(),
                 expectedHour);
    }

    void remarks()
    {
        Fixture f;
        // A card with a remark but no times, so the clock-in is a first punch and the dialog has
        // an existing remark to offer.
        f.db.addCard(1, QDate(2021, 3, 5), {}, {}, std::nullopt, QStringLiteral("前の備考"));
        f.show(2021, 3);
        f.prompter.keepRemark = false;
        // With two bytes to a kanji, the 99 kanji and "ab" take 198 + 2 = 200 bytes. The closing
        // kanji no longer fits and is dropped whole.
        f.prompter.typedRemark =
            QString(99, QChar(0x5c71)) + QStringLiteral("ab") + QChar(0x5ddd); // 201 bytes
        QCOMPARE(f.punch->A_IN_TIME(at(2021, 3, 5, 8, 0)).outcome, ClockPunch::Outcome::Stored);
        QCOMPARE(f.prompter.offeredRemark, QStringLiteral("前の備考"));
        // Cut at 200 bytes without splitting the last kanji.
        QCOMPARE(f.card(QDate(2021, 3, 5)).firstValue(QStringLiteral("BIKOU")).toString(),
                 QString(99, QChar(0x5c71)) + QStringLiteral("ab"));

        Fixture g;
        g.show(2021, 3);
        g.prompter.keepRemark = false;
        // The emoji makes the remark unacceptable. The whole punch is given up, not just the
        // remark: the warning names the character and no arrival is written.
        g.prompter.typedRemark = QStringLiteral("遅刻😅");
        QCOMPARE(g.punch->A_IN_TIME(at(2021, 3, 5, 8, 0)).outcome, ClockPunch::Outcome::Cancelled);
        QVERIFY(g.prompter.warnings.last().contains(QStringLiteral("😅")));
        QVERIFY(g.card(QDate(2021, 3, 5)).firstValue(QStringLiteral("IN_TIME")).isNull());
        // A cleared remark is stored empty.
        g.prompter.typedRemark.clear();
        QCOMPARE(g.punch->A_IN_TIME(at(2021, 3, 5, 8, 0)).outcome, ClockPunch::Outcome::Stored);
    }

    // Both directions are cancelled in turn. The sheet is checked besides the row, because an edit
    // left pending there could be written by a later save.
    void cancelledDialogWritesNothing()
    {
        Fixture f;
        f.show(2021, 3);
        f.prompter.accept = false;
        QCOMPARE(f.punch->A_IN_TIME(at(2021, 3, 5, 8, 0)).outcome, ClockPunch::Outcome::Cancelled);
        QCOMPARE(f.punch->A_OUT_TIME(at(2021, 3, 5, 17, 0)).outcome, ClockPunch::Outcome::Cancelled);
        QVERIFY(f.card(QDate(2021, 3, 5)).firstValue(QStringLiteral("IN_TIME")).isNull());
        QVERIFY(!f.sheet->cards().hasPendingChanges());
    }

    // Yesterday's card is chosen only if it has an arrival, lacks a leaving time and today has no
    // arrival yet. In the night shift row that holds, so 6:07 on the 5th closes the 4th. An
    // arrival today wins over a forgotten clock-out, and a closed yesterday leaves today's card
    // even without an arrival. Leaving times are rounded down: with unit 15, 6:07 becomes 6:00 and
    // 17:14 becomes 17:00.
    void clockOutChoosesTheCard_data()
    {
        QTest::addColumn<QDateTime>("yesterdayIn");
        QTest::addColumn<QDateTime>("yesterdayOut");
        QTest::addColumn<QDateTime>("todayIn");
        QTest::addColumn<QDateTime>("punch");
        QTest::addColumn<QDate>("target");
        QTest::addColumn<QDateTime>("stored");
        // -1.0 stands for a KINMU_TIME that stays null: without an arrival there is no span to
        // compute.
        QTest::addColumn<double>("work");
        const QDateTime none;
        QTest::newRow("night shift") << at(2021, 3, 4, 22, 0) << none << none << at(2021, 3, 5, 6, 7)
                                     << QDate(2021, 3, 4) << at(2021, 3, 5, 6, 0) << 8.0;
        QTest::newRow("day shift") << none << none << at(2021, 3, 5, 9, 0) << at(2021, 3, 5, 17, 14)
                                   << QDate(2021, 3, 5) << at(2021, 3, 5, 17, 0) << 8.0;
        QTest::newRow("yesterday closed, no arrival today")
            << at(2021, 3, 4, 9, 0) << at(2021, 3, 4, 18, 0) << none << at(2021, 3, 5, 17, 0)
            << QDate(2021, 3, 5) << at(2021, 3, 5, 17, 0) << -1.0;
        QTest::newRow("forgotten clock-out yesterday")
            << at(2021, 3, 4, 9, 0) << none << at(2021, 3, 5, 9, 0) << at(2021, 3, 5, 18, 0)
            << QDate(2021, 3, 5) << at(2021, 3, 5, 18, 0) << 9.0;
    }

    void clockOutChoosesTheCard()
    {
        QFETCH(QDateTime, yesterdayIn);
        QFETCH(QDateTime, yesterdayOut);
        QFETCH(QDateTime, todayIn);
        QFETCH(QDateTime, punch);
        QFETCH(QDate, target);
        QFETCH(QDateTime, stored);
        QFETCH(double, work);
        Fixture f(QStringLiteral("CUT_TIME = 15"));
        f.db.addCard(1, QDate(2021, 3, 4), yesterdayIn, yesterdayOut);
        f.db.addCard(1, QDate(2021, 3, 5), todayIn);
        f.show(2021, 3);
        const auto result = f.punch->A_OUT_TIME(punch);
        QCOMPARE(result.outcome, ClockPunch::Outcome::Stored);
        // The result names the card that was written, which for a night shift is not the day of
        // the punch.
        QCOMPARE(result.cardDate, target);
        const FbResult card = f.card(target);
        QCOMPARE(card.firstValue(QStringLiteral("OUT_TIME")).toDateTime(), stored);
        // The prompter's break choice is left at 0, so a break of zero is stored in every row,
        // even where no work time can be computed.
        QCOMPARE(card.firstValue(QStringLiteral("KYUKEI_TIME")).toDouble(), 0.0);
        if (work < 0)
            QVERIFY(card.firstValue(QStringLiteral("KINMU_TIME")).isNull());
        else
            QCOMPARE(card.firstValue(QStringLiteral("KINMU_TIME")).toDouble(), work);
    }

    // The card runs from 8:00 to 17:00, 9 hours, and JITSUDO_TIME is that less the chosen break: 9
    // - 0.75 = 8.25 and 9 - 1.5 = 7.5. HYOJI_MODE changes only the captions: 0.75 reads "0:45"
    // under 60 and "0.75 h" under 10.
    void breakChoice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("actual");
        QTest::newRow("none replaces 0.75") << 60 << 0 << QStringList{"0:45", "1:30"} << 0.0 << 9.0;
        QTest::newRow("first, hours and minutes") << 60 << 1 << QStringList{"0:45", "1:30"} << 0.75 << 8.25;
        QTest::newRow("second, decimal hours") << 10 << 2 << QStringList{"0.75 h", "1.5 h"} << 1.5 << 7.5;
    }

    void breakChoice()
    {
        QFETCH(int, mode);
        QFETCH(int, choice);
        QFETCH(QStringList, captions);
        QFETCH(double, stored);
        QFETCH(double, actual);
        Fixture f(QStringLiteral("KYUKEI_TIME1 = 0.75, KYUKEI_TIME2 = 1.5, HYOJI_MODE = %1").arg(mode));
        // The card already holds a break of 0.75, so choice 0 has to overwrite it with zero and
        // not leave it standing.
        f.db.addCard(1, QDate(2021, 3, 5), at(2021, 3, 5, 8, 0), {}, 0.75);
        f.show(2021, 3);
        f.prompter.breakChoice = choice;
        QCOMPARE(f.punch->A_OUT_TIME(at(2021, 3, 5, 17, 0)).outcome, ClockPunch::Outcome::Stored);
        QCOMPARE(f.prompter.captions, captions);
        const FbResult card = f.card(QDate(2021, 3, 5));
        QCOMPARE(card.firstValue(QStringLiteral("KYUKEI_TIME")).toDouble(), stored);
        QCOMPARE(card.firstValue(QStringLiteral("JITSUDO_TIME")).toDouble(), actual);
    }

    // In every row the sheet starts on a period that does not contain the card to be closed, so
    // A_OUT_TIME has to switch it. The expected year and month are those of the pay period, which
    // can differ from the date of the card.
    void clockOutSwitchesToThePeriodOfTheCard_data()
    {
        QTest::addColumn<QString>("shimebi");
        QTest::addColumn<int>("shownMonth");
        QTest::addColumn<QDateTime>("arrival");
        QTest::addColumn<QDateTime>("punch");
        QTest::addColumn<int>("switchedYear");
        QTest::addColumn<int>("switchedMonth");
        // Closing day 20: the 25th belongs to next month's sheet, not to its calendar month.
        QTest::newRow("closing 20, the 25th")
            << "20" << 2 << at(2021, 3, 25, 9, 0) << at(2021, 3, 25, 18, 0) << 2021 << 4;
        // End of month: a night shift begun on the last day is closed on the 1st.
        QTest::newRow("end of month, night shift")
            << "末日" << 3 << at(2021, 2, 28, 22, 0) << at(2021, 3, 1, 6, 0) << 2021 << 2;
        // 24 December lies after the closing day, so it counts towards January and the year has to
        // move along with the month.
        QTest::newRow("closing 20 over new year")
            << "20" << 11 << at(2021, 12, 24, 9, 0) << at(2021, 12, 24, 18, 0) << 2022 << 1;
    }

    void clockOutSwitchesToThePeriodOfTheCard()
    {
        QFETCH(QString, shimebi);
        QFETCH(int, shownMonth);
        QFETCH(QDateTime, arrival);
        QFETCH(QDateTime, punch);
        QFETCH(int, switchedYear);
        QFETCH(int, switchedMonth);
        Fixture f(QStringLiteral("SHIMEBI = '%1'").arg(shimebi));
        f.db.addCard(1, arrival.date(), arrival);
        f.show(2021, shownMonth);
        const auto result = f.punch->A_OUT_TIME(punch);
        QCOMPARE(result.outcome, ClockPunch::Outcome::Stored);
        // Clock-out switches silently, where a clock-in in the same position warns.
        QVERIFY(f.prompter.warnings.isEmpty());
        QCOMPARE(f.sheet->year(), switchedYear);
        QCOMPARE(f.sheet->month(), switchedMonth);
        QCOMPARE(f.card(arrival.date()).firstValue(QStringLiteral("OUT_TIME")).toDateTime(), punch);
    }

    // A second set of modules with its own sheet, prompter and punch on the same database plays PC
    // B. Its sheet is loaded before A punches and is therefore out of date when B clocks out.
    void twoPcsPunchingTheSameCard()
    {
        Fixture pcA;
        pcA.show(2021, 3);
        auto modulesB = pcA.db.open();
        CardSheet sheetB(modulesB->DM_db_m, modulesB->DM_db_lookup);
        sheetB.setYearMonth(2021, 3);
        sheetB.setEmployeeText(QStringLiteral("0001. 山田"));
        ScriptedPrompter promptB;
        ClockPunch punchB(sheetB, modulesB->DM_db_m, modulesB->DM_db_lookup, promptB);

        QCOMPARE(pcA.punch->A_IN_TIME(at(2021, 3, 5, 8, 30)).outcome, ClockPunch::Outcome::Stored);
        // B read the sheet before A's punch; its clock-out must not lose the arrival nor
        // compute the work time without it.
        QCOMPARE(punchB.A_OUT_TIME(at(2021, 3, 5, 17, 30)).outcome, ClockPunch::Outcome::Stored);
        const FbResult card = pcA.card(QDate(2021, 3, 5));
        QCOMPARE(card.firstValue(QStringLiteral("IN_TIME")).toDateTime(), at(2021, 3, 5, 8, 30));
        QCOMPARE(card.firstValue(QStringLiteral("OUT_TIME")).toDateTime(), at(2021, 3, 5, 17, 30));
        // 8:30 to 17:30. B can arrive at 9.0 only by using the arrival A stored, which its own
        // sheet did not hold.
        QCOMPARE(card.firstValue(QStringLiteral("KINMU_TIME")).toDouble(), 9.0);
        // B has to complete A's row and not insert a second one for the same day.
        QCOMPARE(pcA.db.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("CARD_DATE = :D"),
                              {{QStringLiteral("D"), QDate(2021, 3, 5)}}),
                 1);
    }

    void aPunchStoredWhileTheDialogIsOpenWins_data()
    {
        QTest::addColumn<bool>("arrival");
        QTest::newRow("clock-in") << true;
        QTest::newRow("clock-out") << false;
    }

    // Both PCs pass the first check, since nothing is stored when B's dialog opens. B must
    // therefore look at the stored card again after the dialog is answered; otherwise its later
    // time would replace A's.
    void aPunchStoredWhileTheDialogIsOpenWins()
    {
        QFETCH(bool, arrival);
        Fixture pcA;
        pcA.show(2021, 3);
        auto modulesB = pcA.db.open();
        CardSheet sheetB(modulesB->DM_db_m, modulesB->DM_db_lookup);
        sheetB.setYearMonth(2021, 3);
        sheetB.setEmployeeText(QStringLiteral("0001. 山田"));
        ScriptedPrompter promptB;
        ClockPunch punchB(sheetB, modulesB->DM_db_m, modulesB->DM_db_lookup, promptB);

        // B's dialog is open when A stores its punch (the same key pressed at two PCs).
        promptB.whileOpen = [&] {
            const auto first = arrival ? pcA.punch->A_IN_TIME(at(2021, 3, 5, 8, 0))
                                       : pcA.punch->A_OUT_TIME(at(2021, 3, 5, 17, 0));
            // A failure here returns from the lambda only: the test is marked as failed, but B's
            // punch still runs on.
            QCOMPARE(first.outcome, ClockPunch::Outcome::Stored);
        };
        const auto second =
            arrival ? punchB.A_IN_TIME(at(2021, 3, 5, 8, 5)) : punchB.A_OUT_TIME(at(2021, 3, 5, 17, 5));
        QCOMPARE(second.outcome, ClockPunch::Outcome::AlreadyPunched);
        // B is told what A stored beside what B would have punched.
        QCOMPARE(promptB.warnings.size(), 1);
        // Only the beginning is compared, up to the arrow: it carries the time A stored, and B's
        // own time follows.
        QVERIFY2(promptB.warnings.first().startsWith(
                     QStringLiteral("打刻済みです。\r\n\r\n") +
                     (arrival ? QStringLiteral("8:00 → ") : QStringLiteral("17:00 → "))),
                 qPrintable(promptB.warnings.first()));
        const QString field = arrival ? QStringLiteral("IN_TIME") : QStringLiteral("OUT_TIME");
        // A punched on the full hour and B five minutes past it, so minute 0 proves that A's time
        // was kept.
        QCOMPARE(pcA.card(QDate(2021, 3, 5)).firstValue(field).toDateTime().time().minute(), 0);
        // B's sheet now shows A's punch and holds nothing unsaved.
        QVERIFY(!sheetB.cards().hasPendingChanges());
        // Being told is not enough: B's sheet must have been reloaded, or it would go on showing
        // the day as not yet punched.
        QVERIFY(!sheetB.cards().value(sheetB.findCard(QDate(2021, 3, 5)), field).isNull());
    }

    void aPunchIsComputedFromTheStoredCard_data()
    {
        QTest::addColumn<bool>("arrival");
        QTest::addColumn<bool>("keepRemark");
        QTest::addColumn<QString>("remark");
        QTest::newRow("clock-out, remark left as shown") << false << true << QStringLiteral("直行（B）");
        QTest::newRow("clock-out, remark typed") << false << false << QStringLiteral("早退");
        QTest::newRow("clock-in, remark left as shown") << true << true << QStringLiteral("直行（B）");
        QTest::newRow("clock-in, remark typed") << true << false << QStringLiteral("早退");
    }

    // The punch fills one time of the card while another PC fills the other, and neither may be
    // lost. Everything derived from the two must be computed from the row as it stands at the
    // moment of writing, not from the copy the dialog was opened with.
    void aPunchIsComputedFromTheStoredCard()
    {
        QFETCH(bool, arrival);
        QFETCH(bool, keepRemark);
        QFETCH(QString, remark);
        Fixture f(QStringLiteral("KYUKEI_TIME1 = 1"));
        f.show(2021, 3);
        // Matters only for the clock-out rows: the arrival dialog does not ask for a break.
        f.prompter.breakChoice = 1;
        f.prompter.keepRemark = keepRemark;
        f.prompter.typedRemark = QStringLiteral("早退");
        // While this PC's dialog is open, another PC stores the other time of the card and a
        // remark: the sheet's copy no longer holds what the card holds.
        const QDate day(2021, 3, 5);
        // Writes straight to the table, past the sheet, so the sheet cannot know of the change.
        // The time set here is always the one the punch under test does not set.
        f.prompter.whileOpen = [&] {
            f.db.exec(QStringLiteral("UPDATE T_CLOCKLOG SET %1 = :T, KYUKEI_TIME = 0.5, BIKOU = :R "
                                     "WHERE SYAIN_ID = 1 AND CARD_DATE = :D")
                          .arg(arrival ? QStringLiteral("OUT_TIME") : QStringLiteral("IN_TIME")),
                      {{QStringLiteral("T"), arrival ? at(2021, 3, 5, 17, 30) : at(2021, 3, 5, 8, 30)},
                       {QStringLiteral("R"), QStringLiteral("直行（B）")},
                       {QStringLiteral("D"), day}});
        };
        const auto result =
            arrival ? f.punch->A_IN_TIME(at(2021, 3, 5, 8, 30)) : f.punch->A_OUT_TIME(at(2021, 3, 5, 17, 30));
        QCOMPARE(result.outcome, ClockPunch::Outcome::Stored);

        // Both times, the work and actual time from both, the break of whoever set it last and
        // the other PC's remark unless this PC's user typed one.
        const double breakHours = arrival ? 0.5 : 1.0;
        const FbResult card = f.card(day);
        QCOMPARE(card.firstValue(QStringLiteral("IN_TIME")).toDateTime(), at(2021, 3, 5, 8, 30));
        QCOMPARE(card.firstValue(QStringLiteral("OUT_TIME")).toDateTime(), at(2021, 3, 5, 17, 30));
        QCOMPARE(card.firstValue(QStringLiteral("KINMU_TIME")).toDouble(), 9.0);
        QCOMPARE(card.firstValue(QStringLiteral("KYUKEI_TIME")).toDouble(), breakHours);
        QCOMPARE(card.firstValue(QStringLiteral("JITSUDO_TIME")).toDouble(), 9.0 - breakHours);
        QCOMPARE(card.firstValue(QStringLiteral("BIKOU")).toString(), remark);
        // The sheet shows the card as stored.
        const RecordSet &cards = f.sheet->cards();
        const int row = f.sheet->findCard(day);
        QVERIFY(!cards.hasPendingChanges());
        // Every field is compared with the row, the derived ones too, so a sheet that took over
        // the times but kept an old work time is noticed.
        for (const char *field :
             {"IN_TIME", "OUT_TIME", "KINMU_TIME", "KYUKEI_TIME", "JITSUDO_TIME", "BIKOU"})
            QCOMPARE(cards.value(row, QString::fromLatin1(field)),
                     card.firstValue(QString::fromLatin1(field)));
    }

    // The server's clock set back between the two punches: a leaving time before the arrival is
    // refused with both times named, and nothing is stored.
    void leavingBeforeTheArrivalIsRefused()
    {
        Fixture f;
        f.show(2021, 3);
        QCOMPARE(f.punch->A_IN_TIME(at(2021, 3, 5, 10, 0)).outcome, ClockPunch::Outcome::Stored);
        const auto out = f.punch->A_OUT_TIME(at(2021, 3, 5, 9, 0));
        QCOMPARE(out.outcome, ClockPunch::Outcome::Refused);
        // The expected text comes from the same function the program uses, so this alone would not
        // notice a wrong text. The two checks after it pin down the times themselves.
        QCOMPARE(f.prompter.warnings.last(),
                 CardStore::leavingBeforeArrivalText(at(2021, 3, 5, 10, 0), at(2021, 3, 5, 9, 0)));
        QVERIFY(f.prompter.warnings.last().contains(QStringLiteral("2021/03/05 9:00")));
        QVERIFY(f.prompter.warnings.last().contains(QStringLiteral("2021/03/05 10:00")));
        QVERIFY(f.card(QDate(2021, 3, 5)).firstValue(QStringLiteral("OUT_TIME")).isNull());
        // The refused leaving time must not stay behind in the sheet as an unsaved edit.
        QVERIFY(!f.sheet->cards().hasPendingChanges());
    }

    void aFailedWriteLeavesTheSheetAsStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Both are the database's own refusals, told with its reason, never as another
        // user's change.
        QTest::newRow("the update is refused")
            << QStringLiteral("update fails") << QStringLiteral("injected failure");
        QTest::newRow("the commit is refused")
            << QStringLiteral("commit fails") << QStringLiteral("injected failure");
    }

    // The remark typed in the dialog selects the fault, so a single set of triggers serves both
    // rows. Either way the punch has already put its values together when the database refuses,
    // and both the row and the sheet must come out as if it had never been tried.
    void aFailedWriteLeavesTheSheetAsStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f;
        // The faults: the card's update, or the commit of the transaction that made it,
        // fails when the punch writes the remark that asks for it.
        f.db.exec(QStringLiteral("CREATE EXCEPTION E_INJECTED 'injected failure'"));
        f.db.exec(QStringLiteral("CREATE TRIGGER T_UPDATE_FAILS FOR T_CLOCKLOG BEFORE UPDATE AS BEGIN "
                                 "IF (NEW.BIKOU = 'update fails') THEN EXCEPTION E_INJECTED; END"));
        // Lets the update succeed and only leaves a mark in the transaction's context. The mark
        // belongs to that one transaction, so other commits, such as that of the other PC's
        // remark, go through.
        f.db.exec(QStringLiteral("CREATE TRIGGER T_MARK_COMMIT FOR T_CLOCKLOG AFTER UPDATE AS "
                                 "DECLARE VARIABLE X INTEGER; BEGIN IF (NEW.BIKOU = 'commit fails') THEN "
                                 "X = RDB$SET_CONTEXT('USER_TRANSACTION', 'FAIL_COMMIT', '1'); END"));
        // Raises the error at commit when the mark is set, after the update itself has been
        // reported as successful.
        f.db.exec(QStringLiteral("CREATE TRIGGER T_COMMIT_FAILS ON TRANSACTION COMMIT AS BEGIN "
                                 "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'FAIL_COMMIT') = '1') THEN "
                                 "EXCEPTION E_INJECTED; END"));
        // Database triggers are read when a connection attaches.
        FbConnection &connection = f.modules->DM_db_m.SQLC_DB;
        // Done before show(), so the sheet is read through the new attachment.
        connection.disconnect();
        connection.connect();
        f.show(2021, 3);
        const QDate day(2021, 3, 5);
        f.prompter.keepRemark = false;
        f.prompter.typedRemark = typed;
        // Another PC's remark arrives while the dialog is open: the sheet must end showing it.
        f.prompter.whileOpen = [&] {
            f.db.exec(
                QStringLiteral("UPDATE T_CLOCKLOG SET BIKOU = :R WHERE SYAIN_ID = 1 AND CARD_DATE = :D"),
                {{QStringLiteral("R"), QStringLiteral("Bの備考")}, {QStringLiteral("D"), day}});
        };
        const auto result = f.punch->A_IN_TIME(at(2021, 3, 5, 8, 0));
        // Conflict is also the outcome for a plain database failure. What tells the two apart is
        // the error text, hence the check that it does not speak of a competing registration.
        QCOMPARE(result.outcome, ClockPunch::Outcome::Conflict);
        QCOMPARE(f.prompter.errors.size(), 1);
        QVERIFY2(f.prompter.errors.first().contains(message), qPrintable(f.prompter.errors.first()));
        QVERIFY(!f.prompter.errors.first().contains(QStringLiteral("登録が競合しました")));

        // Nothing was stored, and the sheet shows what is stored, with nothing pending.
        const FbResult card = f.card(day);
        QVERIFY(card.firstValue(QStringLiteral("IN_TIME")).isNull());
        QCOMPARE(card.firstValue(QStringLiteral("BIKOU")).toString(), QStringLiteral("Bの備考"));
        const RecordSet &cards = f.sheet->cards();
        const int row = f.sheet->findCard(day);
        QVERIFY(!cards.hasPendingChanges());
        // An edit still open would show the refused values and get in the way of the next punch.
        QVERIFY(!cards.isEditing());
        QVERIFY(cards.value(row, QStringLiteral("IN_TIME")).isNull());
        QVERIFY(cards.value(row, QStringLiteral("KINMU_TIME")).isNull());
        QCOMPARE(cards.value(row, QStringLiteral("BIKOU")).toString(), QStringLiteral("Bの備考"));

        // The next punch of the day is not refused by a time that was never stored.
        f.prompter.errors.clear();
        // An empty function is skipped by the prompter, so the second attempt meets no competing
        // write.
        f.prompter.whileOpen = {};
        // Matches neither trigger, so this punch can be stored.
        f.prompter.typedRemark = QStringLiteral("遅刻");
        QCOMPARE(f.punch->A_IN_TIME(at(2021, 3, 5, 8, 10)).outcome, ClockPunch::Outcome::Stored);
        QCOMPARE(f.card(day).firstValue(QStringLiteral("IN_TIME")).toDateTime(), at(2021, 3, 5, 8, 10));
    }

    void databaseGoneWhilePunching()
    {
        Fixture f;
        f.show(2021, 3);
        // The attachment is lost and the file is gone: the write fails with Firebird's text and
        // nothing is left half done.
        f.modules->DM_db_m.SQLC_DB.disconnect();
        // Disconnecting alone might be healed by a new connection; with a path that does not
        // exist, reconnecting fails as well.
        f.modules->DM_db_m.SQLC_DB.setDatabase(f.db.folder() + QStringLiteral("/gone/DATA.FDB"));
        const auto result = f.punch->A_IN_TIME(at(2021, 3, 5, 8, 0));
        QCOMPARE(result.outcome, ClockPunch::Outcome::Conflict);
        // The failure is reported once, not again for each step that fails after it.
        QCOMPARE(f.prompter.errors.size(), 1);
        QVERIFY(!f.sheet->cards().hasPendingChanges());
    }
};

// Starts a QCoreApplication without a GUI, so the tests run without a display; the scripted
// prompter is what makes that possible.
QTEST_GUILESS_MAIN(tst_ClockPunch)
#include "tst_clockpunch.moc"

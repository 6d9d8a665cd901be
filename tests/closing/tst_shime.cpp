// 月次締め: the periods and what stands in the way, closing (with its question and the blank
// cards made first) and reopening with a reason.
#include "cardhistory.h"
#include "cardhistoryquery.h"
#include "closingcheck.h"
#include "datetimes.h"
#include "payperiodclosing.h"
#include "testservices.h"
#include "tf_shime.h"
#include "tf_shime_riyuu.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTableWidget>
#include <QtTest>

namespace {

// All times of these tests lie in 2021, so the year is fixed and a call names only month, day,
// hour and minute.
QDateTime at(int m, int d, int h, int min)
{
    return DateTimes::make(QDate(2021, m, d), QTime(h, min));
}

// The texts of one grid row, for comparing it as a whole. QTableWidget has no item for a cell that
// was never set; such a cell counts as an empty text.
QStringList row(const QTableWidget *grid, int r)
{
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return cells;
}

// The text expected in the PC column: host name, a space, and the file name of the running
// program. It is worked out at run time because both differ between machines and builds.
QString thisPc()
{
    return QSysInfo::machineHostName() + QLatin1Char(' ') +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

const PayPeriod::YearMonth kMarch{2021, 3};
const QString kMarchText = QStringLiteral("2021年3月（2021/03/01～2021/03/31）");

// Three employees, one retired, and March 2021 with a forgotten clock-out (0001 arrived on
// the 2nd and again on the 3rd) and a leaving without arrival (0002 on the 4th).
struct Fixture
{
    // The last argument marks employee 3 as retired. The masters are opened only after the three
    // employees are stored, and the cards come later, from the tests that need them.
    Fixture()
    {
        s.database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        s.database.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"));
        s.database.addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木"), {}, true);
        s.modules->DM_db_lookup.Master_Open();
    }
    // These three cards give four entries in the check list: one forgotten clock-out, one
    // incomplete card, and a line of missing days for each of the two active employees.
    void addObstacles()
    {
        s.database.addCard(1, QDate(2021, 3, 2), at(3, 2, 9, 0));
        s.database.addCard(1, QDate(2021, 3, 3), at(3, 3, 9, 0), at(3, 3, 18, 0), 1.0);
        s.database.addCard(2, QDate(2021, 3, 4), {}, at(3, 4, 18, 0));
    }
    // With April 5 as today, March is the period that ended last and so the one chosen at the
    // start. The reference is valid until the fixture goes or open() is called again.
    TF_shime &open()
    {
        window = std::make_unique<TF_shime>(s);
        window->setToday(QDate(2021, 4, 5));
        window->show();
        return *window;
    }
    int cards(int syainId) const
    {
        return s.database.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = %1").arg(syainId));
    }
    // A month for which nothing is recorded counts as not closed, hence the test of p before it is
    // used.
    bool closed(const QString &month)
    {
        const auto p = PayPeriodClosing::period(s.modules->DM_db_m.SQLC_DB, month);
        return p && p->closed;
    }

    // Declared before the window so that it is destroyed after it; the window keeps working with
    // these services until its end.
    TestServices s;
    std::unique_ptr<TF_shime> window;
};

} // namespace

class tst_Shime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void periodsAndWhatStandsInTheWay()
    {
        Fixture f;
        f.addObstacles();
        // A month closed long ago is listed as well, with the days it was closed with.
        QVERIFY(PayPeriodClosing::close(f.s.modules->DM_db_m.SQLC_DB, QStringLiteral("2019-05"),
                                        QDate(2019, 4, 21), QDate(2019, 5, 20)));
        // The window is opened after the old month was closed, so the list it builds at the start
        // already has that month.
        TF_shime &w = f.open();
        // Thirteen months from April 2021 back to April 2020, plus May 2019, make 14 rows; the old
        // month is therefore row 13 and March row 1.
        QCOMPARE(w.windowTitle(), QStringLiteral("月次締め"));
        // The current month and the twelve before it, then the old one; newest first.
        QCOMPARE(w.GRID_PERIODS->rowCount(), 14);
        QCOMPARE(row(w.GRID_PERIODS, 0).mid(0, 3),
                 (QStringList{QStringLiteral("2021年4月"), QStringLiteral("2021/04/01～2021/04/30"),
                              QStringLiteral("未締め")}));
        const QStringList old = row(w.GRID_PERIODS, 13);
        // The range is the one handed to close(), from the 21st to the 20th, and not a calendar
        // month as in the other rows.
        QCOMPARE(old.mid(0, 3),
                 (QStringList{QStringLiteral("2019年5月"), QStringLiteral("2019/04/21～2019/05/20"),
                              QStringLiteral("締め済み")}));
        QCOMPARE(old.at(TF_shime::ColPc), thisPc());
        QCOMPARE(old.at(TF_shime::ColUser), QStringLiteral("SYSDBA"));

        // The period that ended last is chosen.
        QCOMPARE(w.GRID_PERIODS->currentRow(), 1);
        QCOMPARE(w.L_CHECK->text(), kMarchText + QStringLiteral("の確認事項"));
        QCOMPARE(w.GRID_CHECK->rowCount(), 4);
        // The list goes by kind first, forgotten clock-outs, then incomplete cards, then missing
        // days, and within the missing days by employee.
        QCOMPARE(row(w.GRID_CHECK, 0), (QStringList{QStringLiteral("退勤打刻漏れ"), QStringLiteral("0001"),
                                                    QStringLiteral("山田"), QStringLiteral("2021/03/02(火)"),
                                                    QStringLiteral("出勤 9:00、退勤時刻がありません")}));
        QCOMPARE(row(w.GRID_CHECK, 1), (QStringList{QStringLiteral("不完全なカード"), QStringLiteral("0002"),
                                                    QStringLiteral("佐藤"), QStringLiteral("2021/03/04(木)"),
                                                    QStringLiteral("退勤 18:00、出勤時刻がありません")}));
        // The retired employee has no cards to be missed.
        QCOMPARE(
            row(w.GRID_CHECK, 2),
            (QStringList{QStringLiteral("カードのない日"), QStringLiteral("0001"), QStringLiteral("山田"),
                         QString(), QStringLiteral("29日分（締めるときに空のカードを作ります）")}));
        // 0002 has one card in March, so 30 of the 31 days are missing. The card without an
        // arrival counts as present here; 0001 has two cards and so 29 days missing.
        QCOMPARE(row(w.GRID_CHECK, 3).at(TF_shime::ColDetail),
                 QStringLiteral("30日分（締めるときに空のカードを作ります）"));
        QCOMPARE(w.L_SUMMARY->text(), QStringLiteral("確認事項が 4 件あります。"));
        // Open points do not block closing. They only lead to a question when the button is
        // pressed.
        QVERIFY(w.BB_SHIME->isEnabled());
        QVERIFY(!w.BB_REOPEN->isEnabled());

        // The closed month: reopening, not closing, is offered.
        w.GRID_PERIODS->selectRow(13);
        QCOMPARE(w.L_SUMMARY->text(),
                 QStringLiteral("この期間は締め済みです。カードを直すには締めを解除してください。"));
        QVERIFY(!w.BB_SHIME->isEnabled());
        QVERIFY(w.BB_REOPEN->isEnabled());
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }

    void theAgreementIsChecked()
    {
        Fixture f;
        // Twelve days of 15 hours: far over 45 hours of overtime in the month.
        for (int day = 1; day <= 12; ++day)
            f.s.database.addCard(2, QDate(2021, 3, day), at(3, day, 8, 0), at(3, day, 23, 0), 1.0);
        TF_shime &w = f.open();
        // 8:00 to 23:00 less an hour's break is 14 hours, six more than eight. Even without Sunday
        // the 7th, eleven such days make 66 hours of overtime, well past 45.
        QVERIFY(w.selectMonth(kMarch));
        const auto agreement =
            std::find_if(w.obstacles().cbegin(), w.obstacles().cend(), [](const ClosingCheck::Obstacle &o) {
                return o.kind == ClosingCheck::Kind::Agreement;
            });
        QVERIFY(agreement != w.obstacles().cend());
        QCOMPARE(agreement->code, QStringLiteral("0002"));
        // Either word will do, because which one appears depends on whether the rules have a
        // special clause, and this test sets none.
        QVERIFY2(agreement->detail.startsWith(QStringLiteral("超過：")) ||
                     agreement->detail.startsWith(QStringLiteral("違反：")),
                 qPrintable(agreement->detail));
        // Both prefixes are three characters long, so this makes sure that an explanation follows.
        QVERIFY(agreement->detail.size() > 3);
    }

    void closingAsksWhenAnythingIsLeft()
    {
        Fixture f;
        f.addObstacles();
        TF_shime &w = f.open();
        QVERIFY(w.selectMonth(kMarch));
        // The question counts the entries of each kind. Missing days count once per employee, so
        // 29 and 30 days appear as two entries.
        const QString question =
            kMarchText +
            QStringLiteral(
                "には確認事項が残っています。\r\n\r\n退勤打刻漏れ：1 件\r\n不完全なカード：1 件\r\n"
                "カードのない日：2 件\r\n\r\nこのまま締めてよろしいですか？\r\n"
                "※締めた期間のカードは、締めを解除するまで変更できません。");
        f.s.script.answer(Interaction::No);
        w.BB_SHIME->click();
        QCOMPARE(f.s.script.messageTexts(), QStringList{question});
        // No has the focus, so pressing Enter without reading does not close the month.
        QCOMPARE(f.s.script.messages().last().focused, Interaction::No);
        QVERIFY(!f.closed(QStringLiteral("2021-03")));
        // Still the two cards of the start: the blank ones are made only after the user has
        // agreed.
        QCOMPARE(f.cards(1), 2);

        // Forgets the messages so far, so that the next comparison sees only those of the second
        // attempt.
        f.s.script.clear();
        f.s.script.answer(Interaction::Yes);
        w.BB_SHIME->click();
        QCOMPARE(f.s.script.messageTexts(),
                 (QStringList{question, kMarchText + QStringLiteral("を締めました。")}));
        QVERIFY(f.closed(QStringLiteral("2021-03")));
        // Every active employee has all the period's days; the retired one none.
        QCOMPARE(f.cards(1), 31);
        QCOMPARE(f.cards(2), 31);
        QCOMPARE(f.cards(3), 0);
        // The list shows it closed here, and so does the history.
        QCOMPARE(w.selectedMonth(), kMarch);
        const QStringList line = row(w.GRID_PERIODS, w.GRID_PERIODS->currentRow());
        QCOMPARE(line.at(TF_shime::ColState), QStringLiteral("締め済み"));
        QCOMPARE(line.at(TF_shime::ColPc), thisPc());
        QCOMPARE(line.at(TF_shime::ColUser), QStringLiteral("SYSDBA"));
        QVERIFY(!line.at(TF_shime::ColWhen).isEmpty());
        QVERIFY(!w.BB_SHIME->isEnabled());
        QVERIFY(w.BB_REOPEN->isEnabled());
        const QList<CardChange> history =
            CardHistoryQuery::ofPeriod(f.s.modules->DM_db_m.SQLC_DB, QDate(2021, 3, 1), QDate(2021, 3, 31),
                                       CardHistoryQuery::Order::NewestFirst);
        QCOMPARE(history.first().kind, CardChange::Kind::Closed);
        QCOMPARE(history.first().changeKind, QStringLiteral("close"));
        // The blank cards are not changes of the history.
        QCOMPARE(history.size(), 4);
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }

    void aRetiredEmployeesLastMonthIsFilledToo()
    {
        // Retired after the 10th: not in the way, but the sheet of the last month opens whole.
        Fixture f;
        f.s.database.addCard(3, QDate(2021, 3, 10), at(3, 10, 9, 0), at(3, 10, 18, 0), 1.0);
        // 31 days each for the two active employees, and 30 for the retired one, who has a card
        // already. The card on the 10th is what brings 0003 in; without a card in the period, a
        // retired employee gets none.
        QCOMPARE(ClosingCheck::fillMissingCards(f.s.modules->DM_db_m, QDate(2021, 3, 1), QDate(2021, 3, 31)),
                 31 + 31 + 30);
        QCOMPARE(f.cards(3), 31);
        const QList<ClosingCheck::Obstacle> left =
            ClosingCheck::find(f.s.modules->DM_db_m, kMarch, QStringLiteral("末日"), QDate(2021, 4, 5));
        QVERIFY(left.isEmpty());
    }

    void closingWithNothingLeftAsksNothing()
    {
        Fixture f;
        // 2 x 31: the retired employee has no card in March and is left out.
        QCOMPARE(ClosingCheck::fillMissingCards(f.s.modules->DM_db_m, QDate(2021, 3, 1), QDate(2021, 3, 31)),
                 62);
        TF_shime &w = f.open();
        QVERIFY(w.selectMonth(kMarch));
        QCOMPARE(w.GRID_CHECK->rowCount(), 0);
        QCOMPARE(w.L_SUMMARY->text(), QStringLiteral("確認事項はありません。締めることができます。"));
        w.BB_SHIME->click();
        // The closing message is the only one. No question comes first, because the check list is
        // empty.
        QCOMPARE(f.s.script.messageTexts(), QStringList{kMarchText + QStringLiteral("を締めました。")});
        QVERIFY(f.closed(QStringLiteral("2021-03")));
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }

    void reopeningAsksForAReason()
    {
        Fixture f;
        QVERIFY(PayPeriodClosing::close(f.s.modules->DM_db_m.SQLC_DB, QStringLiteral("2021-03"),
                                        QDate(2021, 3, 1), QDate(2021, 3, 31)));
        TF_shime &w = f.open();
        QVERIFY(w.selectMonth(kMarch));

        // Cancelled: nothing changes.
        QString asked;
        // The handler runs inside the click on BB_REOPEN, so it is set before the click and what
        // it saw can be compared right after it.
        f.s.script.onDialog([&](QDialog &d) {
            auto &ask = dynamic_cast<TF_shime_riyuu &>(d);
            asked = ask.L_PERIOD->text();
            ask.BB_CANCEL->click();
            return ask.result();
        });
        w.BB_REOPEN->click();
        QCOMPARE(asked, kMarchText + QStringLiteral(" の締めを解除します。解除する理由を入力してください。"));
        QVERIFY(f.closed(QStringLiteral("2021-03")));

        // Without a reason it is asked for; with one the period opens.
        f.s.script.onDialog([&](QDialog &d) {
            auto &ask = dynamic_cast<TF_shime_riyuu &>(d);
            // The first OK comes with no reason: it brings a message and leaves the dialog open,
            // so the same handler can fill in the reason and press OK again.
            ask.BB_OK->click();
            ask.E_RIYUU->setText(QStringLiteral("  打刻漏れの修正  "));
            ask.BB_OK->click();
            return ask.result();
        });
        w.BB_REOPEN->click();
        QCOMPARE(f.s.script.messageTexts(),
                 (QStringList{QStringLiteral("解除する理由を入力してください。"),
                              QStringLiteral("2021年3月 の締めを解除しました。")}));
        QVERIFY(!f.closed(QStringLiteral("2021-03")));
        const QStringList line = row(w.GRID_PERIODS, w.GRID_PERIODS->currentRow());
        // A reopened month is marked differently from one that was never closed, yet it can be
        // closed again.
        QCOMPARE(line.at(TF_shime::ColState), QStringLiteral("解除"));
        // The blanks typed around the reason are gone, both in the list and in the history below.
        QCOMPARE(line.at(TF_shime::ColReason), QStringLiteral("打刻漏れの修正"));
        QVERIFY(w.BB_SHIME->isEnabled());
        const QList<CardChange> history =
            CardHistoryQuery::ofPeriod(f.s.modules->DM_db_m.SQLC_DB, QDate(2021, 3, 1), QDate(2021, 3, 31),
                                       CardHistoryQuery::Order::NewestFirst);
        QCOMPARE(history.first().kind, CardChange::Kind::Reopened);
        QCOMPARE(history.first().reason, QStringLiteral("打刻漏れの修正"));
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }
};

// The test class is declared in a .cpp file, so the code that moc makes for its Q_OBJECT has to be
// included after it, as the next line does.
QTEST_MAIN(tst_Shime)
#include "tst_shime.moc"

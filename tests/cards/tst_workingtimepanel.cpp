/*
 * Checks the working-time totals, the status under the 36 agreement and the day colours of the
 * clock log window against cards in a test database. A fixture stores the cards, opens the window
 * for one employee and April 2026, and hands out the panel's labels and the grid's cells; the
 * tests compare them with figures worked out by hand. Company settings, rules and the clock are
 * set before the fixture opens the window, so that they are in force from its first calculation.
 * Other tests go on from the same open sheet to an edit, the clock-in dialog and the card editor.
 */
#include "datagrid.h"
#include "datetimes.h"
#include "gridcell.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "testservices.h"
#include "tf_clocklog.h"
#include "tf_clocklog_sub.h"
#include "tf_syukkin_dlg.h"
#include "workingtimepanel.h"
#include "workingtimestore.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

QDateTime at(const QDate &date, int hour, int minute = 0)
{
    return DateTimes::make(date, QTime(hour, minute));
}

// The sheet of April 2026 (closing at the month's end, Sunday weeks): Monday and Tuesday of
// the first week lie in March, so Saturday 4/4 is four hours of weekly overtime; Sunday 4/5
// is the statutory rest day; Monday 4/6 a night shift of 8 h 10 min.
struct Fixture
{
    // The argument is the SET part of an UPDATE on T_KAISYA, such as HYOJI_MODE = 10; when empty,
    // the row stays as it is. No window is made here, so a test can still store rules or set the
    // clock before open().
    explicit Fixture(const QString &company = {})
    {
        s.database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        if (!company.isEmpty())
            s.database.exec(QStringLiteral("UPDATE T_KAISYA SET ") + company);
        // Ten hours of work, two of them overtime. The sheet shows April, so this card is in none
        // of its totals and counts only in the average over two months.
        s.database.addCard(1, QDate(2026, 3, 2), at(QDate(2026, 3, 2), 9), at(QDate(2026, 3, 2), 20), 1.0);
        // Five days of eight hours fill the forty hours of the week. April 1 to 3 give 24 of the
        // month's 32 ordinary hours, and Monday the 6th gives the other eight.
        for (QDate day(2026, 3, 30); day <= QDate(2026, 4, 3); day = day.addDays(1))
            s.database.addCard(1, day, at(day, 9), at(day, 18), 1.0);
        s.database.addCard(1, QDate(2026, 4, 4), at(QDate(2026, 4, 4), 9), at(QDate(2026, 4, 4), 13), 0.0);
        s.database.addCard(1, QDate(2026, 4, 5), at(QDate(2026, 4, 5), 9), at(QDate(2026, 4, 5), 18), 1.0);
        s.database.addCard(1, QDate(2026, 4, 6), at(QDate(2026, 4, 6), 22), at(QDate(2026, 4, 7), 7, 10),
                           1.0);
    }

    // Brings the window to the state a user reaches by picking a month and an employee. The panel
    // pointer is null until this has run and belongs to the window.
    void open()
    {
        s.modules->DM_db_lookup.Master_Open();
        window = std::make_unique<TF_clocklog>(s);
        window->FormActivate();
        panel = window->findChild<WorkingTimePanel *>();
        QVERIFY(panel);
        // A fixed day in place of the real date, later than the fixture's last card, keeps the
        // figures the same whenever the tests run.
        window->sheet().setToday(QDate(2026, 4, 10));
        window->sheet().setYearMonth(2026, 4);
        const int index = window->CB_SYAIN_NAME->findText(QStringLiteral("0001. 山田"));
        QVERIFY(index >= 0);
        window->CB_SYAIN_NAME->setCurrentIndex(index);
        // QComboBox emits activated() only for a user's choice and not for setCurrentIndex(), so
        // the signal is sent by hand to stand for the click.
        emit window->CB_SYAIN_NAME->activated(index);
        QVERIFY(window->sheet().isOpen());
    }

    // Gives a cell as the grid would paint it: first the model's text, then the grid's hook, which
    // gets the cell to adjust its colour and hint. The row is found by the card's date and the
    // column by the field name, so the tests do not depend on positions.
    GridCell cell(const QDate &day, const QString &field) const
    {
        const auto *model = window->RxDBGrid1->recordSetModel();
        const QModelIndex index =
            model->index(window->sheet().findCard(day), int(model->columns().indexOf(field)));
        GridCell c{index.data().toString(), {}, {}, {}, {}, {}};
        window->RxDBGrid1->cellHook()(index, field, c);
        return c;
    }

    QStringList figures() const
    {
        return {panel->L_SUM_HOUTEINAI->text(),       panel->L_SUM_JIKANGAI->text(),
                panel->L_SUM_JIKANGAI60->text(),      panel->L_SUM_SHINYA->text(),
                panel->L_SUM_HOUTEI_KYUJITSU->text(), panel->L_KYOTEI->text()};
    }

    // Members are destroyed in reverse order, so the window goes before the services it refers to.
    // Keep the services declared first.
    TestServices s;
    std::unique_ptr<TF_clocklog> window;
    WorkingTimePanel *panel = nullptr;
};

} // namespace

class tst_WorkingTimePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void totalsInHoursAndMinutes()
    {
        Fixture f;
        f.open();
        // Ordinary hours are 3 x 8 plus 8 of the night shift, 32:00. Overtime is 4:00 on Saturday
        // plus 0:10 of the night shift, 4:10. Sunday's eight hours are in neither sum.
        QCOMPARE(f.figures(), (QStringList{"32:00", "4:10", "0:00", "7:00", "8:00", "正常"}));
        // Each card's own figures, for the editor.
        const WorkingHours::CardHours saturday =
            f.panel->hoursOfRow(f.window->sheet().findCard(QDate(2026, 4, 4)));
        QCOMPARE(saturday.weeklyOvertime, 240);
        const WorkingHours::CardHours night =
            f.panel->hoursOfRow(f.window->sheet().findCard(QDate(2026, 4, 6)));
        QCOMPARE(night.night, 420);
        QCOMPARE(night.dailyOvertime, 10);
        // The average includes work on the rest day: 2:00 in March plus 4:10 and 8:00 in April
        // make 14:10, and half of that is 7:05.
        QVERIFY(f.panel->L_KYOTEI->toolTip().contains(QStringLiteral("2か月平均 7:05")));
    }

    void totalsInDecimalHours()
    {
        Fixture f(QStringLiteral("HYOJI_MODE = 10"));
        f.open();
        // 4:10 is 4.1666... hours and is rounded to 4.17.
        QCOMPARE(f.figures(), (QStringList{"32.00 h", "4.17 h", "0.00 h", "7.00 h", "8.00 h", "正常"}));
    }

    void anEditShowsAtOnce()
    {
        Fixture f;
        f.open();
        // A Tuesday of ten hours: two of daily overtime, counted the moment the card changes.
        RecordSet &cards = f.window->sheet().cards();
        // The fixture stores no card for the 7th; the opened sheet has a row for it all the same.
        QVERIFY(cards.moveTo(f.window->sheet().findCard(QDate(2026, 4, 7))));
        cards.edit();
        cards.setValue(QStringLiteral("IN_TIME"), at(QDate(2026, 4, 7), 8));
        cards.setValue(QStringLiteral("OUT_TIME"), at(QDate(2026, 4, 7), 19));
        cards.setValue(QStringLiteral("KYUKEI_TIME"), 1.0);
        cards.post();
        // 8:00 to 19:00 less an hour's break is ten hours: two raise 4:10 to 6:10 and eight raise
        // 32:00 to 40:00. Nothing is reloaded in between, so the panel must follow the record set
        // by itself.
        QCOMPARE(f.panel->L_SUM_JIKANGAI->text(), QStringLiteral("6:10"));
        QCOMPARE(f.panel->L_SUM_HOUTEINAI->text(), QStringLiteral("40:00"));
    }

    void dayKinds()
    {
        Fixture f;
        f.open();
        // 昭和の日 on a Wednesday: red, its name in the hint of the date and the weekday.
        GridCell holiday = f.cell(QDate(2026, 4, 29), QStringLiteral("YOBI"));
        QCOMPARE(holiday.textColour, QColor(255, 0, 0));
        QCOMPARE(holiday.hint, QStringLiteral("昭和の日"));
        QCOMPARE(f.cell(QDate(2026, 4, 29), QStringLiteral("CARD_DATE")).hint, QStringLiteral("昭和の日"));
        QCOMPARE(f.cell(QDate(2026, 4, 4), QStringLiteral("YOBI")).textColour, QColor(0, 0, 255));
        QCOMPARE(f.cell(QDate(2026, 4, 5), QStringLiteral("YOBI")).textColour, QColor(255, 0, 0));
        const GridCell weekday = f.cell(QDate(2026, 4, 28), QStringLiteral("YOBI"));
        // An invalid colour means that the hook left the text colour alone.
        QVERIFY(!weekday.textColour.isValid());
        QCOMPARE(weekday.hint, QString());
    }

    // The month has 4:10 of overtime, 250 minutes. That is 83 % of a limit of 300 and so a
    // caution; a limit of 180 is exceeded, and the special clause decides which word is shown.
    // Sunday's eight hours do not count here, or 300 would be exceeded too.
    void theStatusFollowsTheStoredRules_data()
    {
        QTest::addColumn<int>("monthlyLimit");
        QTest::addColumn<bool>("specialClause");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("background");
        QTest::newRow("caution at 80 %")
            << 300 << false << QStringLiteral("注意") << QColor(0xFF, 0xF0, 0x80);
        QTest::newRow("over with a special clause")
            << 180 << true << QStringLiteral("超過") << QColor(0xFF, 0xB0, 0x50);
        QTest::newRow("violation without")
            << 180 << false << QStringLiteral("違反") << QColor(0xD0, 0x20, 0x20);
    }

    void theStatusFollowsTheStoredRules()
    {
        QFETCH(int, monthlyLimit);
        QFETCH(bool, specialClause);
        QFETCH(QString, label);
        QFETCH(QColor, background);
        Fixture f;
        WorkingTimeRules rules;
        rules.monthlyLimit = monthlyLimit;
        rules.specialClause = specialClause;
        WorkingTimeStore::writeRules(*f.s.database.connection(), rules);
        f.open();
        QCOMPARE(f.panel->L_KYOTEI->text(), label);
        QCOMPARE(f.panel->L_KYOTEI->palette().color(QPalette::Window), background);
        QVERIFY(f.panel->L_KYOTEI->toolTip().contains(QStringLiteral("月の限度時間")));
    }

    void clockInTellsTheStatus_data()
    {
        QTest::addColumn<int>("monthlyLimit");
        QTest::addColumn<QString>("notice");
        // 250 minutes are far below 80 % of 2700, so no notice is due.
        QTest::newRow("ok says nothing") << 45 * 60 << QString();
        QTest::newRow("caution") << 300
                                 << QStringLiteral(
                                        "36協定：注意。時間外労働が月の限度時間5時間の8割に達しています。");
        QTest::newRow("violation")
            << 180
            << QStringLiteral("36協定：違反。時間外労働が月の限度時間3時間を超えています（特別条項なし）。");
    }

    void clockInTellsTheStatus()
    {
        QFETCH(int, monthlyLimit);
        QFETCH(QString, notice);
        Fixture f;
        WorkingTimeRules rules;
        rules.monthlyLimit = monthlyLimit;
        WorkingTimeStore::writeRules(*f.s.database.connection(), rules);
        f.s.clock = [] { return at(QDate(2026, 4, 10), 8, 50); };
        f.open();
        QString shown;
        bool visible = false;
        // The handler runs while A_IN_TIMEExecute() waits for the dialog. It passes its findings
        // out through captured variables, because QCOMPARE returns without a value and cannot
        // stand in a lambda that returns the dialog's result.
        f.s.script.onDialog([&](QDialog &d) {
            auto &dialog = dynamic_cast<TF_syukkin_dlg &>(d);
            shown = dialog.L_NOTICE->text();
            // isHidden() asks only about the label itself, so the answer does not depend on the
            // dialog being on screen.
            visible = !dialog.L_NOTICE->isHidden();
            dialog.BB_OK->click();
            return dialog.result();
        });
        f.window->A_IN_TIMEExecute();
        QCOMPARE(shown, notice);
        QCOMPARE(visible, !notice.isEmpty());
        // Only a notice: the arrival is stored all the same.
        QCOMPARE(f.s.database.count(QStringLiteral("T_CLOCKLOG"),
                                    QStringLiteral("CARD_DATE = :D AND IN_TIME IS NOT NULL"),
                                    {{QStringLiteral("D"), QDate(2026, 4, 10)}}),
                 1);
    }

    void theEditorShowsTheCardsOwnFigures_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("figures");
        QTest::newRow("night shift") << QDate(2026, 4, 6)
                                     << QStringLiteral("深夜 7:00　時間外 0:10　法定休日 0:00");
        QTest::newRow("Saturday after 40 hours")
            << QDate(2026, 4, 4) << QStringLiteral("深夜 0:00　時間外 4:00　法定休日 0:00");
        QTest::newRow("the statutory rest day")
            << QDate(2026, 4, 5) << QStringLiteral("深夜 0:00　時間外 0:00　法定休日 8:00");
        QTest::newRow("a blank day") << QDate(2026, 4, 20)
                                     << QStringLiteral("深夜 0:00　時間外 0:00　法定休日 0:00");
    }

    void theEditorShowsTheCardsOwnFigures()
    {
        QFETCH(QDate, day);
        QFETCH(QString, figures);
        Fixture f;
        f.open();
        // The editor is given the sheet and no date, so the sheet's cursor must be on the day
        // before the editor is made.
        QVERIFY(f.window->sheet().cards().moveTo(f.window->sheet().findCard(day)));
        TF_clocklog_sub editor(f.s, f.window->sheet(), f.window.get());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *label = editor.findChild<QLabel *>(QStringLiteral("L_ROUDOU"));
        QVERIFY(label);
        QCOMPARE(label->text(), figures);
        // The answer is queued before close(), so that a question asked on closing finds it ready.
        f.s.script.answer(Interaction::No);
        editor.close();
    }

    // No employee is chosen here, so there is no sheet. The labels must then be empty, since 0:00
    // would look like a result.
    void noSheetNoFigures()
    {
        Fixture f;
        f.s.modules->DM_db_lookup.Master_Open();
        TF_clocklog window(f.s);
        auto *panel = window.findChild<WorkingTimePanel *>();
        QVERIFY(panel);
        QCOMPARE(panel->L_SUM_JIKANGAI->text(), QString());
        QCOMPARE(panel->L_KYOTEI->text(), QString());
    }
};

QTEST_MAIN(tst_WorkingTimePanel)
#include "tst_workingtimepanel.moc"

/*
 * Exercises the card editor as a user would, with keys, lists, the date picker and the buttons,
 * and compares three places: the widgets, the editor's own card record and the database row. Input
 * goes from a widget into the editor's record, where the work and actual times are derived at
 * once; only registering carries it to the database and on to the sheet. Fixture opens a sheet on
 * 10 March 2021 and open() puts an editor on that day. Questions, messages and dialogs are
 * answered by the script in TestServices, so answers and handlers are queued before the step that
 * needs them. Several checks depend on the editor being the active window, which open() waits for.
 */
#include "cardrules.h"
#include "cardsheet.h"
#include "colours.h"
#include "datamodules.h"
#include "datetimes.h"
#include "recordset.h"
#include "testservices.h"
#include "tf_calendar.h"
#include "tf_clocklog_sub.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// The message texts are compared exactly, so the CR LF pairs and the blank line belong to what is
// checked.
const QString kDiscard = QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
const QString kSave = QStringLiteral("内容を保存しますか？");
const QString kClear = QStringLiteral("データをクリアしてよろしいですか？");
const QString kConflict = QStringLiteral(
    "登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除された可能性があります。"
    "\r\n編集を中止して再度開き直してください。");

const QDate kDay(2021, 3, 10);

QDateTime at(const QDate &date, int hour, int minute)
{
    return DateTimes::make(date, QTime(hour, minute));
}

// A choice from the open list, as a click on an item makes it.
void choose(QComboBox *list, const QString &item)
{
    // Going through the popup and the Return key makes this a user's choice. Setting the combo
    // box's index directly would count as the program's own selection, which the editor ignores.
    const int index = list->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    list->setFocus();
    list->showPopup();
    QAbstractItemView *view = list->view();
    view->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(list->currentText(), item);
}

// The old text is removed with one key and the new one typed character by character, so the editor
// also processes each unfinished text on the way, such as 2021/03/0 before 2021/03/09.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Collects the current texts in the order given, so that several lists are checked in one
// comparison and a failure shows the position.
QStringList texts(const std::initializer_list<QComboBox *> &lists)
{
    QStringList result;
    for (const QComboBox *list : lists)
        result << list->currentText();
    return result;
}

// One employee's sheet of March 2021 with a card for every day, in a fresh database.
struct Fixture
{
    // Without arguments the card has no times, no break and no remark. A break of nullopt is not
    // the same as 0: it leaves the field null.
    explicit Fixture(const QDateTime &in = {}, const QDateTime &out = {},
                     std::optional<double> breakHours = std::nullopt, const QString &remark = {})
    {
        services.database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        cardId = services.database.addCard(1, kDay, in, out, breakHours, remark);
        services.modules->DM_db_lookup.Master_Open();
        sheet = std::make_unique<CardSheet>(services.modules->DM_db_m, services.modules->DM_db_lookup);
        // The day and the period are set before the employee, and the sheet must be filled before
        // findCard can look up kDay.
        sheet->setToday(kDay);
        sheet->setYearMonth(2021, 3);
        sheet->setEmployeeText(QStringLiteral("0001. 山田"));
        // The editor is handed the sheet but no date, so the sheet's current record has to be the
        // day to edit before open() is called.
        cards().moveTo(sheet->findCard(kDay));
    }

    // The card as the editor holds it while one is open, else as the sheet shows it.
    RecordSet &cards() const { return editor ? editor->card() : sheet->cards(); }
    // Goes through cards(), so it reads the editor's record for as long as the editor object
    // exists, even after the window has closed. That is how tests see what a cancelled editor went
    // back to.
    QVariant value(const QString &field) const { return cards().value(field); }
    // Asks the database by CARD_ID, bypassing both record sets, so a difference from value() means
    // input that has not been registered. The field name is inserted into the text because a
    // column cannot be bound.
    QVariant stored(const QString &field) const
    {
        return services.database
            .query(QStringLiteral("SELECT %1 AS V FROM T_CLOCKLOG WHERE CARD_ID = :ID").arg(field),
                   {{QStringLiteral("ID"), cardId}})
            .firstValue(QStringLiteral("V"));
    }

    // The editor as the card sheet opens it, shown and active.
    TF_clocklog_sub &open()
    {
        // Opening again replaces the editor: the new one is constructed first, then the assignment
        // destroys the earlier one. References from an earlier open() are invalid from then on.
        editor = std::make_unique<TF_clocklog_sub>(services, *sheet, &services.mainWindow);
        editor->show();
        editor->activateWindow();
        // Focus checks and the taking over of typed dates need an active window. A timeout only
        // prints a warning, so later failures in the same test may have this as their cause.
        if (!QTest::qWaitForWindowActive(editor.get()))
            qWarning("the editor did not become active");
        return *editor;
    }

    // Members are destroyed in reverse order: the editor first, then the sheet it works on, then
    // the services both use. Reordering them would leave the editor with dangling references.
    TestServices services;
    std::unique_ptr<CardSheet> sheet;
    std::unique_ptr<TF_clocklog_sub> editor;
    int cardId = 0;
};

} // namespace

class tst_ClocklogSub : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void layoutAndCaptions()
    {
        Fixture f;
        TF_clocklog_sub &e = f.open();
        // The global pointer names the open editor; the end of the test expects it to be null once
        // the editor is destroyed.
        QCOMPARE(F_clocklog_sub, &e);
        QCOMPARE(e.windowTitle(), QStringLiteral("クロックログの修正"));
        QCOMPARE(e.size(), QSize(380, 325));
        QCOMPARE(e.L_KUBUN->text(), QStringLiteral("編集"));
        QCOMPARE(e.L_DATE->text(), QStringLiteral("2021/03/10(水)"));
        QCOMPARE(e.BB_COMMIT->text(), QStringLiteral("登録 ［F11］"));
        QCOMPARE(e.BB_CANCEL->text(), QStringLiteral("中止 ［F12］"));
        QCOMPARE(e.BB_COMMIT->toolTip(), QStringLiteral("内容を登録して画面を閉じます。"));
        QCOMPARE(e.BB_CANCEL->toolTip(), QStringLiteral("編集を中止して画面を閉じます。"));
        QCOMPARE(e.BB_CLEAR->text(), QStringLiteral("クリア(&C)"));
        QCOMPARE(e.A_COMMIT->shortcut(), QKeySequence(Qt::Key_F11));
        QCOMPARE(e.A_CANCEL->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(e.A_LIST->shortcut(), QKeySequence(Qt::Key_F4));
        QCOMPARE(e.A_COMMIT->statusTip(), QStringLiteral("登録して画面を閉じます。"));
        QCOMPARE(e.A_CLEAR->statusTip(), QStringLiteral("入力データをクリアします。"));
        QCOMPARE(e.A_LIST->statusTip(), QStringLiteral("選択リストを表示します。"));
        QCOMPARE(e.E_IN_DATE->toolTip(), QStringLiteral("出勤日を入力します。"));
        QCOMPARE(e.E_OUT_DATE->toolTip(), QStringLiteral("退勤日を入力します。"));
        QCOMPARE(e.DBE_BIKOU->toolTip(), QStringLiteral("備考欄です。"));
        for (QLineEdit *date : {e.E_IN_DATE, e.E_OUT_DATE}) {
            QCOMPARE(date->maxLength(), 10);
            QVERIFY(date->alignment() & Qt::AlignHCenter);
            // Date fields take plain digits and separators, so the input method is off there,
            // while the remark and the reason need it for Japanese text.
            QVERIFY(!date->testAttribute(Qt::WA_InputMethodEnabled));
        }
        QVERIFY(e.DBE_BIKOU->testAttribute(Qt::WA_InputMethodEnabled));
        for (QComboBox *hours : {e.CB_IN_H, e.CB_OUT_H, e.CB_KYUKEI_H}) {
            QCOMPARE(hours->count(), 24);
            QCOMPARE(hours->itemText(23), QStringLiteral("23"));
            QCOMPARE(hours->maxVisibleItems(), 20);
            QVERIFY(!hours->isEditable());
        }
        for (QComboBox *minutes : {e.CB_IN_M, e.CB_OUT_M, e.CB_KYUKEI_M}) {
            QCOMPARE(minutes->count(), 60);
            QCOMPARE(minutes->itemText(0), QStringLiteral("00"));
            QCOMPARE(minutes->itemText(59), QStringLiteral("59"));
        }
        const QColor readOnly = Colours::fromBgr(f.services.copies.ReadOnlyColor);
        // The calculated fields cannot take focus, which keeps them out of the Return and arrow
        // key path that keyboardOnlyCorrection follows.
        for (QLineEdit *display : {e.DBE_KINMU_H, e.DBE_KINMU_M, e.DBE_KINMU_TIME, e.DBE_KYUKEI_TIME,
                                   e.DBE_JITSUDO_H, e.DBE_JITSUDO_M, e.DBE_JITSUDO_TIME}) {
            QVERIFY(display->isReadOnly());
            QVERIFY(!display->hasFrame());
            QCOMPARE(display->focusPolicy(), Qt::NoFocus);
            QCOMPARE(display->palette().color(QPalette::Base), readOnly);
        }
        // Rows from top to bottom as listed: arrival, leaving, work, break, actual, remark.
        const QList<QWidget *> rows = {e.E_IN_DATE,     e.E_OUT_DATE, e.DBE_KINMU_H, e.CB_KYUKEI_H,
                                       e.DBE_JITSUDO_H, e.DBE_BIKOU,  e.E_RIYUU};
        // Each row must end above the top of the next, so this catches overlaps as well as a wrong
        // order.
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i - 1)->geometry().bottom() < rows.at(i)->geometry().top());
        QVERIFY(e.L_DATE->geometry().bottom() < e.E_IN_DATE->geometry().top());
        QVERIFY(e.E_RIYUU->geometry().bottom() < e.BB_COMMIT->geometry().top());
        QCOMPARE(e.E_RIYUU->maxLength(), 100);
        QVERIFY(e.E_RIYUU->testAttribute(Qt::WA_InputMethodEnabled));
        // findChildren also returns nested widgets, whose geometry is relative to their own
        // parent. Only direct, visible children can be compared with the editor's rectangle.
        for (QWidget *w : e.findChildren<QWidget *>()) {
            if (w->isVisibleTo(&e) && w->parentWidget() == &e)
                QVERIFY2(e.rect().contains(w->geometry()), qPrintable(w->objectName()));
        }
        e.BB_CANCEL->click();
        // Closing only hides the window; the object has to be destroyed before the global pointer
        // is compared with null.
        f.editor.reset();
        QCOMPARE(F_clocklog_sub, nullptr);
    }

    void showsTheCard_data()
    {
        QTest::addColumn<QDateTime>("in");
        QTest::addColumn<QDateTime>("out");
        // An invalid QVariant means that the card has no break, since a plain double could not be
        // told apart from a break of 0.
        QTest::addColumn<QVariant>("brk");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("lists");   // in h, in m, out h, out m, break h, break m
        QTest::addColumn<QStringList>("derived"); // kinmu h, m, time, break, jitsudo h, m, time

        // A fresh card without times shows 00 in the six lists, not an empty choice; only clearing
        // the card leaves the lists without a selection.
        const QStringList zeros(6, QStringLiteral("00"));
        QTest::newRow("empty card") << QDateTime() << QDateTime() << QVariant() << QStringList{{}, {}}
                                    << zeros << QStringList(7, QString());
        // 8:30 to 17:45 is 9 h 15 min, or 9.25 h. Less the break of 1.25 h, 8.00 h remain.
        QTest::newRow("day with break 1:15")
            << at(kDay, 8, 30) << at(kDay, 17, 45) << QVariant(1.25)
            << QStringList{QStringLiteral("2021/03/10"), QStringLiteral("2021/03/10")}
            << QStringList{"08", "30", "17", "45", "01", "15"}
            << QStringList{"09", "15", "9.25 h", "1.25 h", "08", "00", "8.00 h"};
        // 0.3333 x 60 = 19.998, so the minute must be rounded and not cut, or the list would show
        // 19. The actual time is 1 - 0.3333 = 0.6667 h, shown as 40 minutes and 0.67 h.
        QTest::newRow("break 0.3333 shows 00 20")
            << at(kDay, 9, 0) << at(kDay, 10, 0) << QVariant(0.3333)
            << QStringList{QStringLiteral("2021/03/10"), QStringLiteral("2021/03/10")}
            << QStringList{"09", "00", "10", "00", "00", "20"}
            << QStringList{"01", "00", "1.00 h", "0.33 h", "00", "40", "0.67 h"};
        // Here the product lies just above the whole minute, 0.1667 x 60 = 10.002. Without arrival
        // and leaving the work and actual times stay blank although there is a break.
        QTest::newRow("break 0.1667 shows 00 10")
            << QDateTime() << QDateTime() << QVariant(0.1667) << QStringList{{}, {}}
            << QStringList{"00", "00", "00", "00", "00", "10"}
            << QStringList{{}, {}, {}, "0.17 h", {}, {}, {}};
        // The hour list ends at 23, so 25 has no entry and the hour stays on 00. The minutes still
        // come from the fraction, 0.5 x 60 = 30, and the decimal display shows the full 25.50 h.
        QTest::newRow("break of 24 hours or more leaves the hour on 00")
            << QDateTime() << QDateTime() << QVariant(25.5) << QStringList{{}, {}}
            << QStringList{"00", "00", "00", "00", "00", "30"}
            << QStringList{{}, {}, {}, "25.50 h", {}, {}, {}};
        // 0.9999 x 60 = 59.994 rounds to 60, which the minute list does not have. The minute stays
        // on 00 and nothing is carried into the hour, so the lists read 01 00 while the decimal
        // display reads 2.00 h.
        QTest::newRow("minutes rounding to 60 leave the minute on 00")
            << QDateTime() << QDateTime() << QVariant(1.9999) << QStringList{{}, {}}
            << QStringList{"00", "00", "00", "00", "01", "00"}
            << QStringList{{}, {}, {}, "2.00 h", {}, {}, {}};
        // 22:00 to 6:00 of the next day is 8 hours, as the dates take part in the difference. A
        // missing break is subtracted as nothing, so the actual time is 8.00 h too, while the
        // break display stays blank.
        QTest::newRow("night shift") << at(kDay, 22, 0) << at(kDay.addDays(1), 6, 0) << QVariant()
                                     << QStringList{QStringLiteral("2021/03/10"),
                                                    QStringLiteral("2021/03/11")}
                                     << QStringList{"22", "00", "06", "00", "00", "00"}
                                     << QStringList{"08", "00", "8.00 h", {}, "08", "00", "8.00 h"};
    }

    void showsTheCard()
    {
        QFETCH(QDateTime, in);
        QFETCH(QDateTime, out);
        QFETCH(QVariant, brk);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, lists);
        QFETCH(QStringList, derived);
        Fixture f(in, out, brk.isValid() ? std::optional<double>(brk.toDouble()) : std::nullopt);
        TF_clocklog_sub &e = f.open();
        QCOMPARE((QStringList{e.E_IN_DATE->text(), e.E_OUT_DATE->text()}), dates);
        QCOMPARE(texts({e.CB_IN_H, e.CB_IN_M, e.CB_OUT_H, e.CB_OUT_M, e.CB_KYUKEI_H, e.CB_KYUKEI_M}), lists);
        const QStringList shown = {e.DBE_KINMU_H->text(),     e.DBE_KINMU_M->text(),
                                   e.DBE_KINMU_TIME->text(),  e.DBE_KYUKEI_TIME->text(),
                                   e.DBE_JITSUDO_H->text(),   e.DBE_JITSUDO_M->text(),
                                   e.DBE_JITSUDO_TIME->text()};
        QCOMPARE(shown, derived);
        // Showing writes nothing into the card.
        QVERIFY(!f.cards().isEditing());
        QVERIFY(!f.cards().hasPendingChanges());
        QCOMPARE(QApplication::focusWidget(), e.E_IN_DATE);
        // True from the moment of opening, even without a change: the close box asks in any case,
        // and only registering or cancelling turns this off.
        QVERIFY(e.askOnClose());
    }

    void emptyCardThenPickerThenTime()
    {
        Fixture f;
        TF_clocklog_sub &e = f.open();
        QDate pickerStart;
        QString pickerTitle;
        // The handler runs inside the key press below, so the local variables it captures by
        // reference are still alive. It notes the title and start day before it picks a date and
        // confirms.
        f.services.script.onDialog([&](QDialog &dialog) {
            auto &picker = static_cast<TF_calendar &>(dialog);
            pickerTitle = picker.windowTitle();
            pickerStart = picker.startDate();
            picker.MonthCalendar1->setSelectedDate(kDay);
            picker.B_OK->click();
            return picker.result();
        });
        e.E_IN_DATE->setFocus();
        QTest::keyClick(e.E_IN_DATE, Qt::Key_F4);
        QCOMPARE(pickerTitle, QStringLiteral("出勤日"));
        // An empty date field starts the picker on the computer's current date, not on the card's
        // day or the day given to setToday.
        QCOMPARE(pickerStart, QDate::currentDate());
        QCOMPARE(e.E_IN_DATE->text(), QStringLiteral("2021/03/10"));
        QCOMPARE(e.E_IN_DATE->cursorPosition(), 10);
        // The lists of an empty card stand on 00 and 00, so a date alone already makes a complete
        // time, midnight.
        QCOMPARE(f.value(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, 0, 0));
        choose(e.CB_IN_H, QStringLiteral("08"));
        choose(e.CB_IN_M, QStringLiteral("30"));
        QCOMPARE(f.value(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, 8, 30));
        // The time is complete, so the change has been posted to the editor's record. It still
        // waits there as pending until the user registers.
        QVERIFY(!f.cards().isEditing());
        // Nothing reaches the database before registering.
        QVERIFY(f.stored(QStringLiteral("IN_TIME")).isNull());
        QVERIFY(f.services.script.unexpected().isEmpty());
    }

    void pickerForTheLeavingDate()
    {
        Fixture f(at(kDay, 9, 0));
        TF_clocklog_sub &e = f.open();
        QDate pickerStart;
        QString pickerTitle;
        f.services.script.onDialog([&](QDialog &dialog) {
            auto &picker = static_cast<TF_calendar &>(dialog);
            pickerTitle = picker.windowTitle();
            pickerStart = picker.startDate();
            picker.MonthCalendar1->setSelectedDate(kDay.addDays(1));
            picker.B_OK->click();
            return picker.result();
        });
        // A readable date in the field becomes the picker's start day, even one before the
        // arrival.
        typeInto(e.E_OUT_DATE, QStringLiteral("2021/03/09"));
        e.A_OUT_DATE->trigger();
        QCOMPARE(pickerTitle, QStringLiteral("退勤日"));
        QCOMPARE(pickerStart, QDate(2021, 3, 9));
        QCOMPARE(e.E_OUT_DATE->text(), QStringLiteral("2021/03/11"));
        QCOMPARE(f.value(QStringLiteral("OUT_TIME")).toDateTime(), at(kDay.addDays(1), 0, 0));
        // The card has no leaving time, so the lists give midnight: from 9:00 on the 10th to 0:00
        // on the 11th is 15 hours.
        QCOMPARE(f.value(QStringLiteral("KINMU_TIME")).toDouble(), 15.0);
    }

    void pickerCancelledOrOnAnUnreadableText()
    {
        Fixture f;
        TF_clocklog_sub &e = f.open();
        QDate pickerStart;
        f.services.script.onDialog([&](QDialog &dialog) {
            auto &picker = static_cast<TF_calendar &>(dialog);
            pickerStart = picker.startDate();
            picker.MonthCalendar1->setSelectedDate(kDay);
            picker.B_CANCEL->click();
            return picker.result();
        });
        // The text cannot be read as a date, so the picker falls back to the current date.
        // Cancelling it must leave both the text and the null arrival untouched.
        typeInto(e.E_IN_DATE, QStringLiteral("3/3x"));
        e.A_IN_DATE->trigger();
        QCOMPARE(pickerStart, QDate::currentDate());
        QCOMPARE(e.E_IN_DATE->text(), QStringLiteral("3/3x"));
        QVERIFY(f.value(QStringLiteral("IN_TIME")).isNull());
        // F4 elsewhere opens nothing.
        e.CB_IN_H->setFocus();
        QTest::keyClick(e.CB_IN_H, Qt::Key_F4);
        // The one title is that of the picker above; F4 in an hour list must not add a second.
        QCOMPARE(f.services.script.dialogTitles().size(), 1);
    }

    void hourChosenWithoutDateLeavesTheTimeNull()
    {
        Fixture f;
        TF_clocklog_sub &e = f.open();
        // An hour without a date gives no time, so the field stays null rather than taking a date
        // the user never entered.
        choose(e.CB_IN_H, QStringLiteral("09"));
        QVERIFY(f.value(QStringLiteral("IN_TIME")).isNull());
        // Still in editing: the next complete input or the registration posts it.
        QVERIFY(f.cards().isEditing());
        typeInto(e.E_IN_DATE, QStringLiteral("2021/03/10"));
        // The hour chosen earlier is still in the list and joins the date: the 10th with 09 and 00
        // gives 9:00.
        QCOMPARE(f.value(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, 9, 0));
        QVERIFY(!f.cards().isEditing());
    }

    void typedDates_data()
    {
        QTest::addColumn<QString>("typed");
        // The expected arrival keeps the 7:15 of the card, since only the date is typed. A null
        // value means that the text could not be read.
        QTest::addColumn<QDateTime>("in");
        QTest::addColumn<QString>("afterLeaving");
        QTest::newRow("yyyy/mm/dd") << "2021/03/09" << at(QDate(2021, 3, 9), 7, 15) << "2021/03/09";
        QTest::newRow("yyyy/m/d") << "2021/3/9" << at(QDate(2021, 3, 9), 7, 15) << "2021/03/09";
        QTest::newRow("yyyy-mm-dd") << "2021-03-09" << at(QDate(2021, 3, 9), 7, 15) << "2021/03/09";
        // The missing year is supplied by the card, which keeps the result independent of the year
        // in which the test runs.
        QTest::newRow("m/d takes the card's year") << "3/9" << at(QDate(2021, 3, 9), 7, 15) << "2021/03/09";
        QTest::newRow("not a date") << "abc" << QDateTime() << "abc";
        // February 2021 has 28 days, so the text has the right form but names no date and must not
        // slide into March.
        QTest::newRow("impossible day") << "2021/02/30" << QDateTime() << "2021/02/30";
        QTest::newRow("unfinished") << "2021/03/" << QDateTime() << "2021/03/";
    }

    void typedDates()
    {
        QFETCH(QString, typed);
        QFETCH(QDateTime, in);
        QFETCH(QString, afterLeaving);
        Fixture f(at(kDay, 7, 15));
        TF_clocklog_sub &e = f.open();
        typeInto(e.E_IN_DATE, typed);
        // Checked before the field is left, for the time follows the typing. Leaving the field
        // afterwards only rewrites a readable text as yyyy/mm/dd and must not change the time.
        QCOMPARE(f.value(QStringLiteral("IN_TIME")).toDateTime(), in);
        QTest::keyClick(e.E_IN_DATE, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.CB_IN_H);
        QCOMPARE(e.E_IN_DATE->text(), afterLeaving);
        QCOMPARE(f.value(QStringLiteral("IN_TIME")).toDateTime(), in);
    }

    void leavingEarlierThanArrivalIsRegisteredAsEntered()
    {
        Fixture f(at(kDay, 9, 0), at(kDay, 18, 0), 1.0);
        TF_clocklog_sub &e = f.open();
        // Leaving at 18:00 on the 9th lies before the arrival at 9:00 on the 10th. Work and actual
        // time become null instead of negative, and their displays go blank.
        typeInto(e.E_OUT_DATE, QStringLiteral("2021/03/09"));
        QVERIFY(f.value(QStringLiteral("KINMU_TIME")).isNull());
        QVERIFY(f.value(QStringLiteral("JITSUDO_TIME")).isNull());
        QCOMPARE(e.DBE_KINMU_TIME->text(), QString());
        QCOMPARE(e.DBE_JITSUDO_H->text(), QString());
        e.BB_COMMIT->click();
        QVERIFY(!e.isVisible());
        QCOMPARE(e.result(), int(QDialog::Accepted));
        QCOMPARE(f.stored(QStringLiteral("OUT_TIME")).toDateTime(), at(QDate(2021, 3, 9), 18, 0));
        QVERIFY(f.stored(QStringLiteral("KINMU_TIME")).isNull());
        // The break does not depend on the two times, so it survives although nothing could be
        // calculated from it.
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME")).toDouble(), 1.0);
        QVERIFY(f.services.script.messages().isEmpty());
    }

    void breakIsStoredToFourDecimals_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1:15") << "01"
                              << "15" << 1.25 << "1.25 h";
        // 20 / 60 = 0.33333..., stored as 0.3333 and shown with two decimals as 0.33 h.
        QTest::newRow("0:20") << "00"
                              << "20" << 0.3333 << "0.33 h";
        QTest::newRow("0:10") << "00"
                              << "10" << 0.1667 << "0.17 h";
        QTest::newRow("0:45") << "00"
                              << "45" << 0.75 << "0.75 h";
        // The longest break the lists allow: 23 + 59 / 60 = 23.98333..., stored as 23.9833.
        QTest::newRow("23:59") << "23"
                               << "59" << 23.9833 << "23.98 h";
    }

    void breakIsStoredToFourDecimals()
    {
        QFETCH(QString, hours);
        QFETCH(QString, minutes);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        Fixture f(at(kDay, 8, 0), at(kDay, 17, 0));
        {
            TF_clocklog_sub &e = f.open();
            choose(e.CB_KYUKEI_H, hours);
            choose(e.CB_KYUKEI_M, minutes);
            QCOMPARE(f.value(QStringLiteral("KYUKEI_TIME")).toDouble(), stored);
            QCOMPARE(e.DBE_KYUKEI_TIME->text(), shown);
            // The actual time is calculated from the rounded break, so the expected value is too:
            // for 0:20 it is 9.0 - 0.3333 = 8.6667. Working from the exact third would be a
            // different rule even where the digits agree.
            QCOMPARE(f.value(QStringLiteral("JITSUDO_TIME")).toDouble(), CardRules::round4(9.0 - stored));
            QTest::keyClick(e.CB_KYUKEI_M, Qt::Key_F11);
            QVERIFY(!e.isVisible());
        }
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME")).toDouble(), stored);
        // Opened again, the lists show what was chosen.
        TF_clocklog_sub &again = f.open();
        // The way back from the rounded value: 0.3333 x 60 = 19.998 has to land on 20 again, or
        // reopening a card would alter what the user chose.
        QCOMPARE(texts({again.CB_KYUKEI_H, again.CB_KYUKEI_M}), (QStringList{hours, minutes}));
    }

    void derivedTimesFollowTheInput()
    {
        Fixture f(at(kDay, 8, 0), at(kDay, 17, 0), 1.0);
        TF_clocklog_sub &e = f.open();
        QCOMPARE(e.DBE_JITSUDO_TIME->text(), QStringLiteral("8.00 h"));
        // Leaving moves from 17:00 to 18:00, so 8:00 to 18:00 gives 10 hours and, less the break
        // of 1.0, 9 hours of actual time.
        choose(e.CB_OUT_H, QStringLiteral("18"));
        QCOMPARE(e.DBE_KINMU_H->text(), QStringLiteral("10"));
        QCOMPARE(e.DBE_KINMU_TIME->text(), QStringLiteral("10.00 h"));
        QCOMPARE(e.DBE_JITSUDO_TIME->text(), QStringLiteral("9.00 h"));
        // 18:20 gives 10 h 20 min of work; the break of one whole hour leaves the 20 minutes as
        // they are.
        choose(e.CB_OUT_M, QStringLiteral("20"));
        QCOMPARE(e.DBE_KINMU_M->text(), QStringLiteral("20"));
        QCOMPARE(e.DBE_JITSUDO_H->text(), QStringLiteral("09"));
        QCOMPARE(e.DBE_JITSUDO_M->text(), QStringLiteral("20"));
        // Every keystroke in a date field rewrites the time.
        typeInto(e.E_OUT_DATE, QStringLiteral("2021/03/1"));
        // The unfinished text already reads as 1 March. That is before the arrival, so the work
        // time vanishes until one more digit makes it the 11th.
        QCOMPARE(f.value(QStringLiteral("OUT_TIME")).toDateTime(), at(QDate(2021, 3, 1), 18, 20));
        QCOMPARE(e.DBE_KINMU_TIME->text(), QString());
        QTest::keyClick(e.E_OUT_DATE, Qt::Key_1);
        QCOMPARE(f.value(QStringLiteral("OUT_TIME")).toDateTime(), at(QDate(2021, 3, 11), 18, 20));
        // From 8:00 on the 10th to 18:20 on the 11th is 34 h 20 min, or 34.33 h. Nothing limits
        // the work time to one day.
        QCOMPARE(e.DBE_KINMU_TIME->text(), QStringLiteral("34.33 h"));
    }

    void onlyTheUsersChoicesAreWritten()
    {
        Fixture f(at(kDay, 8, 0), at(kDay, 17, 0), 1.0);
        TF_clocklog_sub &e = f.open();
        // The program's own selections count as no change.
        e.CB_IN_H->setCurrentIndex(5);
        // Setting an index from code changes what the list shows but sends no activated signal, so
        // neither editing nor a pending change may start.
        e.CB_KYUKEI_M->setCurrentIndex(30);
        QVERIFY(!f.cards().isEditing());
        QVERIFY(!f.cards().hasPendingChanges());
        QCOMPARE(f.value(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, 8, 0));
        // Nor does anything change while another window is active.
        QWidget other;
        other.show();
        other.activateWindow();
        // The other window must really be active before the next step, otherwise the editor would
        // still take the text as the user's input.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // setText emits textChanged but not textEdited. With the editor inactive the field shows
        // the new date while the card keeps 8:00 on the 10th.
        e.E_IN_DATE->setText(QStringLiteral("2021/03/01"));
        QVERIFY(!f.cards().hasPendingChanges());
        QCOMPARE(f.value(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, 8, 0));
    }

    void clearThenPartialBreak()
    {
        Fixture f(at(kDay, 8, 0), at(kDay, 17, 0), 1.0, QStringLiteral("遅刻"));
        TF_clocklog_sub &e = f.open();
        QCOMPARE(e.DBE_BIKOU->text(), QStringLiteral("遅刻"));
        // No: nothing happens.
        f.services.script.answer(Interaction::No);
        // The first answer is No, so the question must come before anything is emptied; the date
        // still stands and nothing is pending.
        e.BB_CLEAR->click();
        QCOMPARE(e.E_IN_DATE->text(), QStringLiteral("2021/03/10"));
        QVERIFY(!f.cards().hasPendingChanges());

        f.services.script.answer(Interaction::Yes);
        e.BB_CLEAR->click();
        // Both clicks asked the same question, hence the list of two equal texts.
        QCOMPARE(f.services.script.messageTexts(), QStringList(2, kClear));
        QCOMPARE(f.services.script.messages().last().icon, Interaction::Icon::Confirmation);
        QCOMPARE(e.E_IN_DATE->text(), QString());
        QCOMPARE(e.E_OUT_DATE->text(), QString());
        for (QComboBox *list : {e.CB_IN_H, e.CB_IN_M, e.CB_OUT_H, e.CB_OUT_M, e.CB_KYUKEI_H, e.CB_KYUKEI_M}) {
            // Clearing takes the selection away altogether, index -1. That differs from a freshly
            // opened empty card, whose lists stand on 00, and the checks below depend on the
            // difference.
            QCOMPARE(list->currentIndex(), -1);
            QCOMPARE(list->currentText(), QString());
        }
        for (const char *field :
             {"IN_TIME", "OUT_TIME", "KYUKEI_TIME", "BIKOU", "KINMU_TIME", "JITSUDO_TIME"})
            QVERIFY2(f.value(QString::fromLatin1(field)).isNull(), field);
        QVERIFY(!f.cards().isEditing());
        QCOMPARE(e.DBE_BIKOU->text(), QString());
        QCOMPARE(e.DBE_KYUKEI_TIME->text(), QString());
        QCOMPARE(e.DBE_KINMU_TIME->text(), QString());

        // Only the hour: still no break.
        choose(e.CB_KYUKEI_H, QStringLiteral("01"));
        QVERIFY(f.value(QStringLiteral("KYUKEI_TIME")).isNull());
        // With only the hour chosen the record stays in editing, waiting for the minute. Once the
        // minute follows, 1 h 30 min becomes 1.5.
        QVERIFY(f.cards().isEditing());
        choose(e.CB_KYUKEI_M, QStringLiteral("30"));
        QCOMPARE(f.value(QStringLiteral("KYUKEI_TIME")).toDouble(), 1.5);
        // A date without the lists chosen again stays without a time.
        typeInto(e.E_IN_DATE, QStringLiteral("2021/03/10"));
        // In emptyCardThenPickerThenTime a date alone gives midnight because the lists stand on
        // 00. Here they have no selection, so the same date gives no time.
        QVERIFY(f.value(QStringLiteral("IN_TIME")).isNull());
        // Registering has to cope with a date that has no time. The arrival is stored as null and
        // the window closes without refusing.
        e.A_COMMIT->trigger();
        QVERIFY(!e.isVisible());
        QVERIFY(f.stored(QStringLiteral("IN_TIME")).isNull());
        QVERIFY(f.stored(QStringLiteral("BIKOU")).isNull());
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME")).toDouble(), 1.5);
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("change");
        // The answers are kept as plain int and turned back into Interaction::Button when they are
        // queued.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("closed");
        using B = int;
        QTest::newRow("no change closes at once") << false << QList<B>{} << true;
        QTest::newRow("change, No stays") << true << QList<B>{Interaction::No} << false;
        QTest::newRow("change, Yes discards") << true << QList<B>{Interaction::Yes} << true;
    }

    // Cancelling by F12 asks only if something has changed, and the one question is whether to
    // discard.
    void cancel()
    {
        QFETCH(bool, change);
        QFETCH(QList<int>, answers);
        QFETCH(bool, closed);
        Fixture f(at(kDay, 8, 0), at(kDay, 17, 0));
        TF_clocklog_sub &e = f.open();
        if (change)
            choose(e.CB_IN_H, QStringLiteral("07"));
        for (int answer : answers)
            f.services.script.answer(Interaction::Button(answer));
        // The key goes to whichever widget has the focus, a date field or a list, so the shortcut
        // must work from inside either.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
        QCOMPARE(!e.isVisible(), closed);
        if (change) {
            QCOMPARE(f.services.script.messageTexts(), QStringList{kDiscard});
            const auto &shown = f.services.script.messages().first();
            QCOMPARE(shown.icon, Interaction::Icon::Warning);
            QCOMPARE(shown.buttons, Interaction::Buttons(Interaction::Yes) | Interaction::No);
            // No is the focused button, so a hasty Return or Space does not throw the input away.
            QCOMPARE(shown.focused, Interaction::No);
        } else {
            QVERIFY(f.services.script.messages().isEmpty());
        }
        // Discarding puts the record back to 8:00; staying keeps the chosen 7:00. The closed
        // editor can still be read because its object exists until the Fixture goes or opens
        // another.
        QCOMPARE(f.value(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, closed ? 8 : 7, 0));
        QCOMPARE(f.cards().hasPendingChanges(), !closed);
        QCOMPARE(e.askOnClose(), !closed);
        QCOMPARE(f.stored(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, 8, 0));
        // An answer left over would mean that a question expected by this row was never asked.
        QVERIFY(f.services.script.allAnswersUsed());
    }

    // Unlike cancelling, the close box asks whether to save even when nothing has changed, and
    // offers a third button, Cancel. The storedHour column tells saved, 7, from not saved, 8.
    void closeBoxAlwaysAsks_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("storedHour");
        using B = int;
        QTest::newRow("no change, Cancel") << false << QList<B>{Interaction::Cancel} << false << 8;
        QTest::newRow("no change, No") << false << QList<B>{Interaction::No} << true << 8;
        QTest::newRow("no change, Yes") << false << QList<B>{Interaction::Yes} << true << 8;
        QTest::newRow("change, Yes registers") << true << QList<B>{Interaction::Yes} << true << 7;
        // No to saving a change does not lose it at once. A second question follows, and only Yes
        // to that one discards the input.
        QTest::newRow("change, No, Yes discards")
            << true << QList<B>{Interaction::No, Interaction::Yes} << true << 8;
        QTest::newRow("change, No, No stays")
            << true << QList<B>{Interaction::No, Interaction::No} << false << 8;
        QTest::newRow("change, Cancel stays") << true << QList<B>{Interaction::Cancel} << false << 8;
    }

    void closeBoxAlwaysAsks()
    {
        QFETCH(bool, change);
        QFETCH(QList<int>, answers);
        QFETCH(bool, closed);
        QFETCH(int, storedHour);
        Fixture f(at(kDay, 8, 0), at(kDay, 17, 0));
        TF_clocklog_sub &e = f.open();
        if (change)
            choose(e.CB_IN_H, QStringLiteral("07"));
        for (int answer : answers)
            f.services.script.answer(Interaction::Button(answer));
        e.close();
        QCOMPARE(!e.isVisible(), closed);
        const auto &shown = f.services.script.messages();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first().text, kSave);
        QCOMPARE(shown.first().icon, Interaction::Icon::Confirmation);
        QCOMPARE(shown.first().buttons,
                 Interaction::Buttons(Interaction::Yes) | Interaction::No | Interaction::Cancel);
        // One message per queued answer. In the rows without a change, No closes at once and
        // brings no second question.
        QCOMPARE(shown.size(), answers.size());
        QCOMPARE(f.stored(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, storedHour, 0));
        QVERIFY(f.services.script.allAnswersUsed());
        // Registered or discarded: the close box no longer asks.
        if (!closed) {
            // Where the window stayed open, the close box asks afresh and Yes now registers and
            // closes. The answers used up before must not count any more.
            f.services.script.answer(Interaction::Yes);
            e.close();
            QVERIFY(!e.isVisible());
        } else {
            QVERIFY(!e.askOnClose());
        }
    }

    void failedApplyKeepsTheEditorOpen_data()
    {
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("A_COMMIT") << false;
        QTest::newRow("close box, Yes") << true;
    }

    // Registration fails because the row is gone. By either way of saving, the window must stay
    // open with the input intact so that the user can still see it.
    void failedApplyKeepsTheEditorOpen()
    {
        QFETCH(bool, byCloseBox);
        Fixture f(at(kDay, 8, 0), at(kDay, 17, 0));
        TF_clocklog_sub &e = f.open();
        choose(e.CB_IN_H, QStringLiteral("07"));
        QTest::keyClicks(e.DBE_BIKOU, QStringLiteral("abc"));
        // Another PC deletes the card meanwhile.
        f.services.database.exec(QStringLiteral("DELETE FROM T_CLOCKLOG WHERE CARD_ID = :ID"),
                                 {{QStringLiteral("ID"), f.cardId}});
        if (byCloseBox) {
            f.services.script.answer(Interaction::Yes);
            // Saving from the close box must stop the closing when it fails, or the input would
            // vanish together with the window.
            e.close();
        } else {
            e.BB_COMMIT->click();
        }
        QVERIFY(e.isVisible());
        QCOMPARE(f.services.script.lastMessage(), kConflict);
        QCOMPARE(f.services.script.messages().last().icon, Interaction::Icon::Error);
        // Still asking on close: a failed registration must not be taken for a finished one.
        QVERIFY(e.askOnClose());
        QVERIFY(f.cards().hasPendingChanges());
        // What the user typed waits only in the editor, never in the sheet's record set.
        QVERIFY(!f.sheet->cards().hasPendingChanges());
        QCOMPARE(f.value(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, 7, 0));
        QCOMPARE(f.value(QStringLiteral("BIKOU")).toString(), QStringLiteral("abc"));
        QCOMPARE(e.CB_IN_H->currentText(), QStringLiteral("07"));
        QCOMPARE(e.DBE_BIKOU->text(), QStringLiteral("abc"));
        // The deletion stands. Registering must not insert the card anew.
        QCOMPARE(f.services.database.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("CARD_ID = :ID"),
                                           {{QStringLiteral("ID"), f.cardId}}),
                 0);
        // The user gives up: the card returns to what was read.
        f.services.script.answer(Interaction::Yes);
        e.BB_CANCEL->click();
        QVERIFY(!e.isVisible());
        // Giving up brings back the values read at opening, although their row no longer exists in
        // the database.
        QVERIFY(!f.cards().hasPendingChanges());
    }

    // The sheet shows IN 9:00; another PC clocks the employee out at 18:00 while the editor is
    // open; the editor sets a 1:00 break and saves. The break is an item the clock-out wrote
    // too: the user is told, the card keeps the other PC's consistent times and the sheet shows
    // them, with nothing pending. Opened again, the same break is stored with the actual time
    // from 18:00.
    void correctionAfterAnotherPcsClockOut()
    {
        Fixture f(at(kDay, 9, 0));
        TF_clocklog_sub &e = f.open();
        // Writes straight to the table, so neither the sheet nor the open editor hears of it. The
        // break goes from null to 0, which is the item the editor is about to change as well.
        f.services.database.exec(
            QStringLiteral("UPDATE T_CLOCKLOG SET OUT_TIME = :OUT, KINMU_TIME = 9, "
                           "KYUKEI_TIME = 0, JITSUDO_TIME = 9 WHERE CARD_ID = :ID"),
            {{QStringLiteral("OUT"), at(kDay, 18, 0)}, {QStringLiteral("ID"), f.cardId}});
        // The minute list already stands on 00, so the hour alone completes the break of 1.0.
        choose(e.CB_KYUKEI_H, QStringLiteral("01"));
        QCOMPARE(f.value(QStringLiteral("KYUKEI_TIME")).toDouble(), 1.0);
        e.A_COMMIT->trigger();
        QVERIFY(e.isVisible());
        QCOMPARE(f.services.script.messageTexts(), QStringList{kConflict});
        // All three derived values are checked, since a partial save would leave a row that
        // contradicts itself, such as a break of 1 beside an actual time of 9.
        QCOMPARE(f.stored(QStringLiteral("KINMU_TIME")).toDouble(), 9.0);
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME")).toDouble(), 0.0);
        QCOMPARE(f.stored(QStringLiteral("JITSUDO_TIME")).toDouble(), 9.0);
        // This reference to the sheet's record set is used again after the second save, to show
        // that the sheet follows that one too.
        const RecordSet &sheet = f.sheet->cards();
        QCOMPARE(sheet.value(f.sheet->findCard(kDay), QStringLiteral("OUT_TIME")).toDateTime(),
                 at(kDay, 18, 0));
        QVERIFY(!sheet.hasPendingChanges());
        QVERIFY(!sheet.isEditing());

        f.services.script.answer(Interaction::Yes);
        e.BB_CANCEL->click();
        QVERIFY(!e.isVisible());
        // Drops the conflict and the discard question from the record, so that the check for no
        // messages below covers the second attempt only.
        f.services.script.clear();
        TF_clocklog_sub &again = f.open();
        // The new editor starts from the refreshed sheet, so it already knows the other PC's
        // leaving time and its save meets no conflict.
        QCOMPARE(again.CB_OUT_H->currentText(), QStringLiteral("18"));
        choose(again.CB_KYUKEI_H, QStringLiteral("01"));
        again.A_COMMIT->trigger();
        QVERIFY(!again.isVisible());
        QVERIFY(f.services.script.messages().isEmpty());
        QCOMPARE(f.stored(QStringLiteral("OUT_TIME")).toDateTime(), at(kDay, 18, 0));
        QCOMPARE(f.stored(QStringLiteral("KINMU_TIME")).toDouble(), 9.0);
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME")).toDouble(), 1.0);
        // 9:00 to 18:00 less the new break: 9 - 1 = 8.
        QCOMPARE(f.stored(QStringLiteral("JITSUDO_TIME")).toDouble(), 8.0);
        QCOMPARE(sheet.value(f.sheet->findCard(kDay), QStringLiteral("JITSUDO_TIME")).toDouble(), 8.0);
    }

    // The reason typed goes into the history row of the correction, never onto the card.
    void reasonGoesIntoTheHistory()
    {
        Fixture f(at(kDay, 9, 0));
        TF_clocklog_sub &e = f.open();
        choose(e.CB_KYUKEI_H, QStringLiteral("01"));
        e.E_RIYUU->setText(QStringLiteral("休憩の申告漏れ"));
        e.A_COMMIT->trigger();
        QVERIFY(!e.isVisible());
        QVERIFY(f.stored(QStringLiteral("BIKOU")).isNull());
        // Sorted by falling RIREKI_ID so that firstValue reads the newest entry; the card may have
        // older ones.
        const FbResult row = f.services.database.query(
            QStringLiteral("SELECT HENKOU_SYUBETSU, HENKOU_RIYUU FROM T_CLOCKLOG_RIREKI WHERE CARD_ID = :ID "
                           "ORDER BY RIREKI_ID DESC"),
            {{QStringLiteral("ID"), f.cardId}});
        QCOMPARE(row.firstValue(QStringLiteral("HENKOU_SYUBETSU")).toString(), QStringLiteral("edit"));
        QCOMPARE(row.firstValue(QStringLiteral("HENKOU_RIYUU")).toString(), QStringLiteral("休憩の申告漏れ"));
    }

    void remark()
    {
        Fixture f;
        TF_clocklog_sub &e = f.open();
        e.DBE_BIKOU->setFocus();
        QTest::keyClicks(e.DBE_BIKOU, QStringLiteral("late"));
        QCOMPARE(f.value(QStringLiteral("BIKOU")).toString(), QStringLiteral("late"));
        // A remark has no point at which it is complete, so the record stays in editing and the
        // registration posts it.
        QVERIFY(f.cards().isEditing());
        // 200 bytes: a hundred double-byte characters fit, the next one is refused.
        e.DBE_BIKOU->clear();
        f.cards().setValue(QStringLiteral("BIKOU"), QVariant());
        // This character takes two bytes in Windows-31J, so a hundred of them fill the 200 bytes
        // exactly.
        const QString hundred(100, QChar(0x3042));
        e.DBE_BIKOU->insert(hundred);
        QCOMPARE(f.value(QStringLiteral("BIKOU")).toString(), hundred);
        // Nothing of the character fits any more, so it is dropped and both the text and the field
        // stay as they were, without a message.
        e.DBE_BIKOU->insert(QStringLiteral("い"));
        QCOMPARE(e.DBE_BIKOU->text(), hundred);
        QCOMPARE(f.value(QStringLiteral("BIKOU")).toString(), hundred);
        QVERIFY(f.services.script.messages().isEmpty());
        // A character Windows-31J cannot hold is refused with a message naming it.
        e.DBE_BIKOU->clear();
        e.DBE_BIKOU->insert(QStringLiteral("休み"));
        e.DBE_BIKOU->insert(QStringLiteral("\U0001F600"));
        // Only the new insertion is refused; the text entered before it stays in the field and in
        // the record.
        QCOMPARE(e.DBE_BIKOU->text(), QStringLiteral("休み"));
        QCOMPARE(f.value(QStringLiteral("BIKOU")).toString(), QStringLiteral("休み"));
        QCOMPARE(f.services.script.messages().size(), 1);
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Warning);
        e.A_COMMIT->trigger();
        QCOMPARE(f.stored(QStringLiteral("BIKOU")).toString(), QStringLiteral("休み"));
        // Emptying the remark stores no remark.
        TF_clocklog_sub &again = f.open();
        again.DBE_BIKOU->setFocus();
        again.DBE_BIKOU->selectAll();
        QTest::keyClick(again.DBE_BIKOU, Qt::Key_Delete);
        again.A_COMMIT->trigger();
        // An emptied remark is stored as null, not as an empty string, so a card has one way only
        // of having no remark.
        QVERIFY(f.stored(QStringLiteral("BIKOU")).isNull());
    }

    void pastedRemarkIsCutAndSaid_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        const QString hundred(100, QChar(0x3042));
        const QString cut =
            QStringLiteral("備考は200バイト（全角100文字）までです。超えた部分を切り捨てました。");
        // 105 characters make 210 bytes. The first 100 characters, 200 bytes, are kept and the
        // user is told that the rest was cut.
        QTest::newRow("105 characters") << hundred + QString(5, QChar(0x3044)) << hundred << cut;
        // A control character refuses the whole paste, not just the character itself, so the
        // harmless letters around it are not kept either.
        QTest::newRow("ESC sequence refused")
            << QStringLiteral("a\x1b[2K") << QString()
            << QStringLiteral("制御文字 ^[ (U+001B) は入力できません。\r\n取り除いてください。");
        QTest::newRow("TAB refused")
            << QStringLiteral("a\tb") << QString()
            << QStringLiteral("制御文字 ^I (U+0009) は入力できません。\r\n取り除いてください。");
        // The wave dash is exchanged for the full-width tilde, the form Windows-31J has for it. No
        // message appears, since nothing is lost.
        QTest::newRow("wave dash kept as ～")
            << QStringLiteral("9時〜18時") << QStringLiteral("9時～18時") << QString();
    }

    void pastedRemarkIsCutAndSaid()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        Fixture f;
        TF_clocklog_sub &e = f.open();
        e.DBE_BIKOU->setFocus();
        // insert() brings in the whole text in one step, as pasting does, so the limits are
        // applied to a block and not to single characters.
        e.DBE_BIKOU->insert(pasted);
        QCOMPARE(f.services.script.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        e.A_COMMIT->trigger();
        // An empty expectation stands for a refused paste and is compared with null, as no remark
        // is stored as null.
        if (kept.isEmpty())
            QVERIFY(f.stored(QStringLiteral("BIKOU")).isNull());
        else
            QCOMPARE(f.stored(QStringLiteral("BIKOU")).toString(), kept);
    }

    void keyboardOnlyCorrection()
    {
        Fixture f(at(kDay, 9, 0), at(kDay, 18, 0), 1.0);
        TF_clocklog_sub &e = f.open();
        // Both helpers send to whatever has the focus at that moment, so one wrong step in the
        // focus order puts the following keys into the wrong field and the stored values at the
        // end fail.
        const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        const auto type = [](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
        QCOMPARE(QApplication::focusWidget(), e.E_IN_DATE);
        QCOMPARE(e.E_IN_DATE->palette().color(QPalette::Base),
                 Colours::fromBgr(f.services.copies.EnterColor));
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.CB_IN_H);
        // Typing in a closed list selects the entry that begins with the typed text; both digits
        // are needed, since 0 alone fits ten hours.
        type(QStringLiteral("08"));
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.CB_IN_M);
        type(QStringLiteral("30"));
        // In the lists the arrow keys move to the next or previous field. If Down kept its usual
        // meaning, it would change the minute just chosen from 30 to 31.
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), e.E_OUT_DATE);
        e.E_OUT_DATE->selectAll();
        type(QStringLiteral("3/11"));
        press(Qt::Key_Return);
        QCOMPARE(e.E_OUT_DATE->text(), QStringLiteral("2021/03/11"));
        QCOMPARE(QApplication::focusWidget(), e.CB_OUT_H);
        type(QStringLiteral("02"));
        // Two steps back from the leaving hour pass over the leaving date to the arrival minute;
        // three steps forward then end on the leaving minute. None of them may alter a value.
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), e.CB_IN_M);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), e.CB_OUT_M);
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.CB_KYUKEI_H);
        // Home goes to the first entry, 00, replacing the 01 that came from the break of 1.0.
        press(Qt::Key_Home);
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), e.CB_KYUKEI_M);
        type(QStringLiteral("45"));
        press(Qt::Key_Down);
        // The path goes through the clear button before the remark. An arrow key there only moves
        // on and must not press it, so no question appears.
        QCOMPARE(QApplication::focusWidget(), e.BB_CLEAR);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), e.DBE_BIKOU);
        type(QStringLiteral("night"));
        // The read-only displays took no focus on the way.
        QCOMPARE(e.DBE_KINMU_TIME->text(), QStringLiteral("17.50 h"));
        // 8:30 to 2:00 of the next day is 17.5 hours; less the break of 0.75, 16.75 hours remain.
        QCOMPARE(e.DBE_JITSUDO_TIME->text(), QStringLiteral("16.75 h"));
        press(Qt::Key_F11);
        QVERIFY(!e.isVisible());
        QCOMPARE(e.result(), int(QDialog::Accepted));
        QVERIFY(f.services.script.messages().isEmpty());
        QCOMPARE(f.stored(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, 8, 30));
        QCOMPARE(f.stored(QStringLiteral("OUT_TIME")).toDateTime(), at(kDay.addDays(1), 2, 0));
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME")).toDouble(), 0.75);
        QCOMPARE(f.stored(QStringLiteral("KINMU_TIME")).toDouble(), 17.5);
        QCOMPARE(f.stored(QStringLiteral("JITSUDO_TIME")).toDouble(), 16.75);
        QCOMPARE(f.stored(QStringLiteral("BIKOU")).toString(), QStringLiteral("night"));
        // The sheet shows the corrected line.
        QCOMPARE(f.sheet->cards().displayText(f.sheet->findCard(kDay), QStringLiteral("IN_TIME")),
                 QStringLiteral("8:30"));
    }

    // QDialog rejects on Escape by default, which would drop the input without a question. The key
    // is therefore tried on a list, on the editor itself and on a date field.
    void escapeDoesNothing()
    {
        Fixture f(at(kDay, 8, 0));
        TF_clocklog_sub &e = f.open();
        choose(e.CB_IN_M, QStringLiteral("05"));
        QTest::keyClick(e.CB_IN_M, Qt::Key_Escape);
        QTest::keyClick(&e, Qt::Key_Escape);
        e.E_IN_DATE->setFocus();
        QTest::keyClick(e.E_IN_DATE, Qt::Key_Escape);
        QVERIFY(e.isVisible());
        QVERIFY(f.services.script.messages().isEmpty());
        // The choice made before the Escape keys is still in the record, so the key has neither
        // closed the window nor undone the input.
        QCOMPARE(f.value(QStringLiteral("IN_TIME")).toDateTime(), at(kDay, 8, 5));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it for the meta-object code to see the definition.
QTEST_MAIN(tst_ClocklogSub)
#include "tst_clocklog_sub.moc"

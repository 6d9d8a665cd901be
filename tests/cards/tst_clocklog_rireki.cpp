/*
 * Opens the change history from the card sheet's popup menu and from the card editor, and checks
 * the lines, heading and count it lists. Each test starts from a Fixture that leaves three
 * recorded changes on one card of March 2021. The history runs as a dialog, so capture() registers
 * a handler that copies its contents into the Fixture and closes it; the test compares those
 * copies afterwards. Handlers and password answers must therefore be set before the action that
 * uses them is triggered. Later tests add a deletion or a closing and reopening and expect the new
 * lines above the first three.
 */
#include "cardstore.h"
#include "datetimes.h"
#include "payperiodclosing.h"
#include "recordset.h"
#include "testservices.h"
#include "tf_clocklog.h"
#include "tf_clocklog_rireki.h"
#include "tf_clocklog_sub.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSysInfo>
#include <QTableWidget>
#include <QtTest>

namespace {

// The year is fixed at 2021, so callers give only month, day, hour and minute.
QDateTime at(int m, int d, int h, int min)
{
    return DateTimes::make(QDate(2021, m, d), QTime(h, min));
}

// Host name and executable name depend on where the test runs, so the expected text is put
// together at run time instead of being written out.
QString thisPc()
{
    return QSysInfo::machineHostName() + QLatin1Char(' ') +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// The window's lines as text, one QStringList per line.
QList<QStringList> lines(const TF_clocklog_rireki &window)
{
    QList<QStringList> result;
    // The cells are read without a null check, so the window must have set an item in each column
    // of each row.
    for (int row = 0; row < window.GRID->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < TF_clocklog_rireki::ColumnCount; ++column)
            cells << window.GRID->item(row, column)->text();
        result << cells;
    }
    return result;
}

// A card sheet of March 2021 for employee 0001 with three changes recorded: an arrival typed
// in by another program, then a night shift's leaving and break corrected through the sheet.
struct Fixture
{
    // displayMode is written to the company row before Master_Open. It decides how a break is
    // shown: 0.75 hours reads 0:45 with 60 and 0.75 h with 10.
    explicit Fixture(int displayMode)
    {
        s.database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        s.database.exec(QStringLiteral("UPDATE T_KAISYA SET HYOJI_MODE = :M"),
                        {{QStringLiteral("M"), displayMode}});
        // This insert is itself the first recorded change: the history later lists its arrival at
        // 9:00 with neither a reason nor a kind.
        s.database.addCard(1, QDate(2021, 3, 2), at(3, 2, 9, 0));
        // Another period's change, which the March window must not show.
        s.database.addCard(1, QDate(2021, 2, 26), at(2, 26, 9, 0));
        s.modules->DM_db_lookup.Master_Open();
        window = std::make_unique<TF_clocklog>(s);
        window->FormActivate();
        window->sheet().setToday(QDate(2021, 3, 5));
        window->sheet().setYearMonth(2021, 3);
        const int index = window->CB_SYAIN_NAME->findText(QStringLiteral("0001. 山田"));
        window->CB_SYAIN_NAME->setCurrentIndex(index);
        emit window->CB_SYAIN_NAME->activated(index);

        // Corrected as the card editor does, with a reason.
        RecordSet &cards = s.modules->DM_db_m.CDS_CLOCKLOG;
        cards.locate(QStringLiteral("CARD_DATE"), at(3, 2, 0, 0));
        // The correction sets two fields, which gives two history lines with the same reason; with
        // the arrival that makes the three lines the tests expect.
        const CardStore::Result result = CardStore(s.modules->DM_db_m.SQLC_DB)
                                             .correct(cards.storedRow(cards.currentRow()),
                                                      {{QStringLiteral("OUT_TIME"), at(3, 3, 1, 30)},
                                                       {QStringLiteral("KYUKEI_TIME"), 0.75}},
                                                      QStringLiteral("夜勤の退勤漏れ"));
        // Kept for the test body to check. A failing QVERIFY in here would only leave the
        // constructor, and the test would go on with a half-built Fixture.
        ok = result.stored();
        if (ok)
            cards.reloadRow(cards.currentRow(), result.card);
    }

    int historyRows() const { return s.database.count(QStringLiteral("T_CLOCKLOG_RIREKI")); }

    // Shows the next history window and keeps what it listed.
    void capture()
    {
        // Everything is copied while the dialog is alive, because the test looks at it only after
        // the triggering call has returned. The handler holds this, so the Fixture must still
        // exist when the dialog opens.
        s.script.onDialog([this](QDialog &d) {
            auto &w = dynamic_cast<TF_clocklog_rireki &>(d);
            w.show();
            shown = lines(w);
            subject = w.L_SUBJECT->text();
            count = w.L_COUNT->text();
            readOnly = w.GRID->editTriggers() == QAbstractItemView::NoEditTriggers;
            w.BB_CLOSE->click();
            return w.result();
        });
    }

    // First among the members, so the window is destroyed before the services it was built on.
    TestServices s;
    std::unique_ptr<TF_clocklog> window;
    bool ok = false;
    QList<QStringList> shown;
    QString subject;
    QString count;
    bool readOnly = false;
};

} // namespace

class tst_TF_clocklog_rireki : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void fromTheSheetsPopupMenu_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("breakText");
        QTest::newRow("hours and minutes") << 60 << QStringLiteral("0:45");
        QTest::newRow("decimal hours") << 10 << QStringLiteral("0.75 h");
    }

    void fromTheSheetsPopupMenu()
    {
        QFETCH(int, mode);
        QFETCH(QString, breakText);
        Fixture f(mode);
        QVERIFY(f.ok);
        TF_clocklog &w = *f.window;
        QVERIFY(w.PopupMenu1->actions().contains(w.A_RIREKI));
        QCOMPARE(w.A_RIREKI->text(), QStringLiteral("修正履歴"));

        // Without the administrator password nothing opens.
        f.s.passwordAnswers = {false};
        w.A_RIREKI->trigger();
        // The counter adds up over the whole test, so it is 1 here and 2 after the second attempt.
        QCOMPARE(f.s.passwordChecks, 1);
        QVERIFY(f.s.script.dialogTitles().isEmpty());

        const int rowsBefore = f.historyRows();
        f.s.passwordAnswers = {true};
        // Must come before the trigger, which does not return until the history has been closed by
        // the handler.
        f.capture();
        w.A_RIREKI->trigger();
        QCOMPARE(f.s.passwordChecks, 2);
        QCOMPARE(f.s.script.dialogTitles(), QStringList{QStringLiteral("修正履歴")});
        QVERIFY(f.readOnly);
        QCOMPARE(f.subject, QStringLiteral("0001. 山田　2021年3月（2021/03/01～2021/03/31）"));
        // Newest first; the leaving of the night shift shows its day.
        const QString program = thisPc() + QStringLiteral("（SYSDBA）");
        const QString day = QStringLiteral("2021/03/02(火)");
        // The card of 26 February has a recorded change too; three lines instead of four show that
        // the period limits the list.
        QCOMPARE(f.shown.size(), 3);
        const QString reason = QStringLiteral("夜勤の退勤漏れ");
        // mid(1) leaves out the first column, the time of the change, which differs from run to
        // run. The leaving carries its date, 3/3 1:30, because it falls on the day after the
        // card's.
        QCOMPARE(f.shown.at(0).mid(1),
                 (QStringList{program, day, QStringLiteral("退勤時刻"), QStringLiteral("－"),
                              QStringLiteral("3/3 1:30"), QStringLiteral("修正"), reason}));
        QCOMPARE(f.shown.at(1).mid(1),
                 (QStringList{program, day, QStringLiteral("休憩時間"), QStringLiteral("－"), breakText,
                              QStringLiteral("修正"), reason}));
        // The arrival came from a program that names no PC (the embedded engine has no address)
        // and says no kind of change.
        QCOMPARE(f.shown.at(2).mid(1),
                 (QStringList{QStringLiteral("（不明）（SYSDBA）"), day, QStringLiteral("出勤時刻"),
                              QStringLiteral("－"), QStringLiteral("9:00"), QString(), QString()}));
        // Compares the times of change as text. Equality is allowed, since the changes may be
        // recorded within the same displayed moment.
        QVERIFY(f.shown.at(0).at(0) >= f.shown.at(2).at(0));
        QCOMPARE(f.count, QStringLiteral("3 件の変更"));
        // Looking changes nothing.
        QCOMPARE(f.historyRows(), rowsBefore);
        QVERIFY(f.s.script.unexpected().isEmpty());
    }

    void fromTheCardEditor()
    {
        Fixture f(60);
        QVERIFY(f.ok);
        TF_clocklog &w = *f.window;
        RecordSet &cards = f.s.modules->DM_db_m.CDS_CLOCKLOG;
        // A day without changes: the editor's history of that card is empty.
        QVERIFY(cards.locate(QStringLiteral("CARD_DATE"), at(3, 4, 0, 0)));
        QString editorButton;
        // Consumed in order: the first answer opens the editor, the second refuses the history
        // button, the third allows it.
        f.s.passwordAnswers = {true, false, true};
        f.s.script.onDialog([&](QDialog &d) {
            auto &editor = dynamic_cast<TF_clocklog_sub &>(d);
            editor.show();
            editorButton = editor.BB_RIREKI->text();
            // Refused, then allowed.
            editor.BB_RIREKI->click();
            // Registered from inside the editor's own handler, after the refused click, so it
            // serves the history window that the next click opens on top of the editor.
            f.capture();
            editor.BB_RIREKI->click();
            editor.done(QDialog::Rejected);
            return editor.result();
        });
        w.A_LOAD->trigger();
        QCOMPARE(editorButton, QStringLiteral("修正履歴"));
        QCOMPARE(f.s.passwordChecks, 3);
        // Two titles for three password checks: the refused click opened no dialog.
        QCOMPARE(f.s.script.dialogTitles(),
                 (QStringList{QStringLiteral("クロックログの修正"), QStringLiteral("修正履歴")}));
        QCOMPARE(f.subject, QStringLiteral("0001. 山田　2021/03/04(木)"));
        // The list would also be empty if no window had opened; the subject and the count text
        // prove that one did.
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.count, QStringLiteral("変更の記録はありません。"));

        // The corrected day lists its own three changes only.
        QVERIFY(cards.locate(QStringLiteral("CARD_DATE"), at(3, 2, 0, 0)));
        f.s.passwordAnswers = {true, true};
        f.s.script.onDialog([&](QDialog &d) {
            auto &editor = dynamic_cast<TF_clocklog_sub &>(d);
            editor.show();
            f.capture();
            editor.BB_RIREKI->click();
            editor.done(QDialog::Rejected);
            return editor.result();
        });
        w.A_LOAD->trigger();
        QCOMPARE(f.shown.size(), 3);
        QCOMPARE(f.shown.at(2).at(TF_clocklog_rireki::ColItem), QStringLiteral("出勤時刻"));
        QVERIFY(f.s.script.unexpected().isEmpty());
    }

    void aRemovedCardIsListed()
    {
        Fixture f(60);
        QVERIFY(f.ok);
        TF_clocklog &w = *f.window;
        QVERIFY(f.s.modules->DM_db_m.CDS_CLOCKLOG.locate(QStringLiteral("CARD_DATE"), at(3, 2, 0, 0)));
        // One answer is for the deletion and one for the history.
        f.s.passwordAnswers = {true, true};
        f.s.script.answer(Interaction::Yes);
        w.A_DELETE->trigger();
        f.capture();
        w.A_RIREKI->trigger();
        QCOMPARE(f.shown.size(), 7);
        QCOMPARE(f.shown.at(0).mid(3),
                 (QStringList{QStringLiteral("出勤時刻"), QStringLiteral("9:00"), QStringLiteral("－"),
                              QStringLiteral("削除"), QString()}));
        // The removal line leaves the old and new value empty, unlike a changed item, where a
        // missing value shows as a dash.
        QCOMPARE(f.shown.at(3).mid(3), (QStringList{QStringLiteral("削除"), QString(), QString(),
                                                    QStringLiteral("削除"), QString()}));
    }

    void closingAndReopeningAreListed()
    {
        Fixture f(60);
        QVERIFY(f.ok);
        FbConnection &db = f.s.modules->DM_db_m.SQLC_DB;
        QVERIFY(
            PayPeriodClosing::close(db, QStringLiteral("2021-03"), QDate(2021, 3, 1), QDate(2021, 3, 31)));
        QVERIFY(PayPeriodClosing::reopen(db, QStringLiteral("2021-03"), QStringLiteral("打刻漏れの修正")));
        f.s.passwordAnswers = {true};
        f.capture();
        f.window->A_RIREKI->trigger();
        // Three changes of the card plus one line each for closing and reopening. The period
        // stands in the new-value column when closed and in the old-value column when reopened.
        QCOMPARE(f.shown.size(), 5);
        const QString program = thisPc() + QStringLiteral("（SYSDBA）");
        const QString period = QStringLiteral("2021-03（2021/03/01～2021/03/31）");
        // The period's own lines name no day of a card.
        QCOMPARE(f.shown.at(0).mid(1),
                 (QStringList{program, QString(), QStringLiteral("締めの解除"), period, QStringLiteral("－"),
                              QStringLiteral("締めの解除"), QStringLiteral("打刻漏れの修正")}));
        QCOMPARE(f.shown.at(1).mid(1),
                 (QStringList{program, QString(), QStringLiteral("締め"), QStringLiteral("－"), period,
                              QStringLiteral("月次締め"), QString()}));
        QCOMPARE(f.count, QStringLiteral("5 件の変更"));
    }
};

QTEST_MAIN(tst_TF_clocklog_rireki)
#include "tst_clocklog_rireki.moc"

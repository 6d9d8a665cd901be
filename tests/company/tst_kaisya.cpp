/*
 * Tests the dialog for the company record, from its layout and the way it shows stored values to
 * its checks, saving, cancelling and closing. Each test puts the record into a known state with
 * SQL, opens the dialog through the fixture, works it with keys, clicks and scripted answers, and
 * then compares three places: the controls, the database row, and the settings the rest of the
 * program reads through the lookup module. Values must be stored before the dialog is opened,
 * since it reads the record at that moment. Many tests rely on the keyboard focus, so the dialog
 * has to be the active window.
 */
#include "captioncell.h"
#include "colours.h"
#include "datamodules.h"
#include "recordset.h"
#include "testservices.h"
#include "tf_kaisya.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString kSaveFailed = QStringLiteral("登録エラーが発生しました。");
const QString kDiscard = QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
const QString kSave = QStringLiteral("内容を保存しますか？");
const QString kBreakMissing = QStringLiteral("休憩時間の設定値を入力してください。");

// A choice from the open list, as a click on an item makes it.
void choose(QComboBox *list, const QString &item)
{
    // The item is looked up by its text; if it is missing, the message names it.
    const int index = list->findText(item);
    QVERIFY2(index >= 0, qPrintable(item));
    list->setFocus();
    list->showPopup();
    QAbstractItemView *view = list->view();
    // Moving the mark in the open list chooses nothing yet. Return on the list's view does, and it
    // counts as a user's choice, which setCurrentIndex() on the combo box itself would not.
    view->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(list->currentText(), item);
}

// Text as a person types it: latin by key strokes, the rest as an input method commits it.
void typeInto(QLineEdit *edit, const QString &text)
{
    // The old text is selected and deleted first, so the new text replaces it. An empty text
    // simply clears the field: the loop below leaves latin true and there are no keys to send.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    bool latin = true;
    // One character outside ASCII is enough to send the whole text through insert(), because key
    // strokes can be simulated only for the latin ones.
    for (const QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

struct Fixture
{
    Fixture() = default;

    // Makes and shows a dialog on the record as it is stored now. The new dialog is built before
    // the old one is deleted by the assignment, so a reference from an earlier open() must not be
    // used after the next one.
    TF_kaisya &open()
    {
        dialog = std::make_unique<TF_kaisya>(services, &services.mainWindow);
        dialog->show();
        dialog->activateWindow();
        // Focus and shortcuts work only in the active window. A failure here is just a warning,
        // because not all of the tests need them.
        if (!QTest::qWaitForWindowActive(dialog.get()))
            qWarning("the dialog did not become active");
        return *dialog;
    }

    // Reads straight from the table, past the dialog and its record set, so it shows what was
    // really saved. The field goes into the SELECT as it is and may be an expression, as one of
    // the tests uses.
    QVariant stored(const QString &field) const
    {
        const FbResult result =
            services.database.query(QStringLiteral("SELECT %1 AS V FROM T_KAISYA").arg(field));
        return result.firstValue(QStringLiteral("V"));
    }
    // The assignments go into the UPDATE as SQL, so texts need their quotes; a value that is not
    // fixed can be passed as a parameter. There is no WHERE, as the table holds the one company
    // record.
    void store(const QString &assignments, const FbParams &params = {}) const
    {
        services.database.exec(QStringLiteral("UPDATE T_KAISYA SET ") + assignments, params);
    }
    TDM_db_lookup &lookup() const { return services.modules->DM_db_lookup; }
    int hashRows() const
    {
        return services.database.query(QStringLiteral("SELECT COUNT(*) AS N FROM T_KANRI_HASH"))
            .firstValue(QStringLiteral("N"))
            .toInt();
    }
    // Saving wrote the salted hash of the saved password, and the hash now decides.
    void verifyHashOf(const QString &saved, const QString &before) const
    {
        // Exactly one row: a second save has to replace the hash and not add another.
        QCOMPARE(hashRows(), 1);
        const FbResult row =
            services.database.query(QStringLiteral("SELECT ALGORITHM, SALT, HASH FROM T_KANRI_HASH"));
        QCOMPARE(row.rows.first().value(0).toString(), QStringLiteral("PBKDF2-HMAC-SHA256"));
        // The salt is kept as Base64 text; decoded, it is 16 bytes long.
        QCOMPARE(QByteArray::fromBase64(row.rows.first().value(1).toString().toLatin1()).size(), 16);
        QVERIFY(lookup().kanriPasswordMatches(saved));
        // If the password did not change, old and new are the same and the old one must go on
        // matching, so the check is left out.
        if (before != saved)
            QVERIFY(!lookup().kanriPasswordMatches(before));
    }
    RecordSet &company() const { return services.modules->DM_db_m.CDS_KAISYA; }

    // The dialog is declared after the services and destroyed before them. As a child of their
    // main window it takes itself off the parent's list then, so it is not deleted twice.
    TestServices services;
    std::unique_ptr<TF_kaisya> dialog;
};

} // namespace

class tst_Kaisya : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void layoutCaptionsAndHints()
    {
        Fixture f;
        // These numbers keep red in the low byte and blue in the high one, so 0x0000FF is red.
        // Three different colours show up any mix-up between start, end and text of the caption
        // cells.
        f.services.copies.TitleFromColor = 0x0000FF; // red
        f.services.copies.TitleColor = 0x00FF00;     // green
        f.services.copies.TitleFontColor = 0xFF0000; // blue
        TF_kaisya &d = f.open();
        // F_kaisya points to the dialog while it exists and is null again once it is deleted,
        // which the end of this test checks.
        QCOMPARE(F_kaisya, &d);
        QCOMPARE(d.windowTitle(), QStringLiteral("自社情報"));
        QCOMPARE(d.size(), QSize(365, 431));
        QCOMPARE(d.P_KUBUN->text(), QStringLiteral("編集"));
        QCOMPARE(d.BB_COMMIT->text(), QStringLiteral("登録 ［F11］"));
        QCOMPARE(d.BB_CANCEL->text(), QStringLiteral("中止 ［F12］"));
        QCOMPARE(d.A_COMMIT->shortcut(), QKeySequence(Qt::Key_F11));
        QCOMPARE(d.A_CANCEL->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(d.CB_OVERWRITE->text(), QStringLiteral("打刻済みデータへの再打刻を許可する(&O)"));

        const QList<QPair<QWidget *, QString>> hints = {
            {d.DBE_NAME, QStringLiteral("会社名を入力します。")},
            {d.DBE_DAIHYO, QStringLiteral("代表者を入力します。")},
            {d.DBE_YUBIN, QStringLiteral("郵便番号を入力します。")},
            {d.DBE_ADDRESS, QStringLiteral("会社の住所を入力します。")},
            {d.DBE_TEL, QStringLiteral("電話番号を入力します。")},
            {d.DBE_FAX, QStringLiteral("ファックス番号を入力します。")},
            {d.DBCB_SHIMEBI, QStringLiteral("給与の締め日を選択します。")},
            {d.DBCB_CUT_TIME, QStringLiteral("切り捨て分数を入力します。")},
            {d.CB_KYUKEI_H1, QStringLiteral("休憩時間の設定値を選択します。")},
            {d.CB_KYUKEI_M1, QStringLiteral("休憩時間の設定値を選択します。")},
            {d.CB_KYUKEI_H2, QStringLiteral("休憩時間の設定値を選択します。")},
            {d.CB_KYUKEI_M2, QStringLiteral("休憩時間の設定値を選択します。")},
            {d.DBCB_HYOJI_MODE, QStringLiteral("時間の表示方法を選択します。")},
            {d.DBE_PASSWORD, QStringLiteral("クロックログ管理用パスワードを入力します。")},
            {d.CB_OVERWRITE, QStringLiteral("打刻済みデータの再打刻を許可します。")},
            {d.BB_COMMIT, QStringLiteral("内容を登録して画面を閉じます。")},
            {d.BB_CANCEL, QStringLiteral("編集を中止して画面を閉じます。")},
        };
        for (const auto &[widget, hint] : hints)
            QCOMPARE(widget->toolTip(), hint);

        // Every field has its caption cell to its left on the same row, in the order listed.
        const QList<QPair<QWidget *, QString>> rows = {
            {d.DBE_NAME, QStringLiteral("会社名")},
            {d.DBE_DAIHYO, QStringLiteral("代表者")},
            {d.DBE_YUBIN, QStringLiteral("〒")},
            {d.DBE_ADDRESS, QStringLiteral("住所")},
            {d.DBE_TEL, QStringLiteral("TEL")},
            {d.DBE_FAX, QStringLiteral("FAX")},
            {d.DBCB_SHIMEBI, QStringLiteral("給与締め日")},
            {d.DBCB_CUT_TIME, QStringLiteral("切捨て分数")},
            {d.CB_KYUKEI_H1, QStringLiteral("休憩時間1")},
            {d.CB_KYUKEI_H2, QStringLiteral("休憩時間2")},
            {d.DBCB_HYOJI_MODE, QStringLiteral("時間表示")},
            {d.DBE_PASSWORD, QStringLiteral("パスワード")},
            {d.E_PASSWORD_CONFIRM, QStringLiteral("パスワード確認")},
        };
        QList<CaptionCell *> cells;
        for (CaptionCell *cell : d.findChildren<CaptionCell *>()) {
            // Cells numbered below 1 are not captions of a field and would spoil the count against
            // the 13 rows.
            if (cell->number() >= 1)
                cells << cell;
        }
        QCOMPARE(cells.size(), rows.size());
        // Starts above any possible position, so the first row passes; after that each row has to
        // lie lower than the one before.
        int previousTop = -1;
        for (const auto &[widget, caption] : rows) {
            CaptionCell *found = nullptr;
            for (CaptionCell *cell : std::as_const(cells)) {
                if (cell->text() == caption)
                    found = cell;
            }
            QVERIFY2(found, qPrintable(caption));
            QCOMPARE(found->geometry().top(), widget->geometry().top());
            // The caption must end before its field begins, so the two never overlap.
            QVERIFY(found->geometry().right() < widget->geometry().left());
            QCOMPARE(found->width(), CaptionCell::DefaultWidth);
            QVERIFY(widget->geometry().top() > previousTop);
            previousTop = widget->geometry().top();
            // Recoloured from the settings when the dialog was made.
            QCOMPARE(found->fromColour(), QColor(Qt::red));
            QCOMPARE(found->toColour(), QColor(Qt::green));
            QCOMPARE(found->textColour(), QColor(Qt::blue));
            QCOMPARE(found->borderColour(), f.services.panelBorderColor());
        }
        QVERIFY(d.CB_OVERWRITE->geometry().top() > previousTop);
        QVERIFY(d.CB_OVERWRITE->geometry().bottom() < d.BB_COMMIT->geometry().top());
        for (QWidget *w : d.findChildren<QWidget *>()) {
            // Geometry is relative to the parent, so only direct children can be held against the
            // dialog's own rectangle. Hidden ones are skipped because their place does not matter.
            if (w->parentWidget() == &d && w->isVisibleTo(&d))
                QVERIFY2(d.rect().contains(w->geometry()), qPrintable(w->objectName()));
        }

        QStringList shimebi;
        for (int i = 0; i < d.DBCB_SHIMEBI->count(); ++i)
            shimebi << d.DBCB_SHIMEBI->itemText(i);
        // 1 to 31 and the month's end make 32 entries, so index 30 holds "31".
        QCOMPARE(shimebi.size(), 32);
        QCOMPARE(shimebi.first(), QStringLiteral("1"));
        QCOMPARE(shimebi.at(30), QStringLiteral("31"));
        QCOMPARE(shimebi.last(), QStringLiteral("末日"));
        QCOMPARE(d.DBCB_CUT_TIME->count(), 60);
        QCOMPARE(d.DBCB_CUT_TIME->itemText(59), QStringLiteral("59"));
        QCOMPARE(d.DBCB_HYOJI_MODE->count(), 2);
        QCOMPARE(d.DBCB_HYOJI_MODE->itemText(0), QStringLiteral("10"));
        QCOMPARE(d.DBCB_HYOJI_MODE->itemText(1), QStringLiteral("60"));
        for (QComboBox *list : {d.DBCB_SHIMEBI, d.DBCB_CUT_TIME, d.DBCB_HYOJI_MODE, d.CB_KYUKEI_H1,
                                d.CB_KYUKEI_M1, d.CB_KYUKEI_H2, d.CB_KYUKEI_M2}) {
            QVERIFY(!list->isEditable());
            QCOMPARE(list->maxVisibleItems(), 20);
        }
        QCOMPARE(d.CB_KYUKEI_H1->count(), 24);
        QCOMPARE(d.CB_KYUKEI_M2->count(), 60);
        const QColor readOnly = Colours::fromBgr(f.services.copies.ReadOnlyColor);
        // These two fields only display the break in hours; the lists beside them set it. They
        // take no focus, so Enter and Tab pass them by.
        for (QLineEdit *display : {d.DBE_KYUKEI_TIME1, d.DBE_KYUKEI_TIME2}) {
            QVERIFY(display->isReadOnly());
            QVERIFY(!display->hasFrame());
            QCOMPARE(display->focusPolicy(), Qt::NoFocus);
            QCOMPARE(display->palette().color(QPalette::Base), readOnly);
        }
        QCOMPARE(d.DBE_PASSWORD->echoMode(), QLineEdit::Password);
        // Nothing was changed, so cancelling asks no question and the dialog can be deleted at
        // once.
        d.BB_CANCEL->click();
        f.dialog.reset();
        QCOMPARE(F_kaisya, nullptr);
    }

    void showsTheRecord_data()
    {
        QTest::addColumn<QString>("assignments");
        QTest::addColumn<QStringList>("lists"); // shimebi, cut, h1, m1, h2, m2, mode
        QTest::addColumn<QStringList>("displays");
        QTest::addColumn<bool>("ticked");
        // With the defaults the breaks are 1.0 and 0.75 hours, which the lists show as 01:00 and
        // 00:45.
        QTest::newRow("new database") << QString() << QStringList{"末日", "0", "01", "00", "00", "45", "60"}
                                      << QStringList{"1.00 h", "0.75 h"} << false;
        // 0.1667 x 60 is 10.002, shown as 10 minutes, while the display rounds the same value to
        // 0.17.
        QTest::newRow("0.1667 shows 00 10")
            << "SHIMEBI = '20', CUT_TIME = 15, KYUKEI_TIME1 = 0.1667, KYUKEI_TIME2 = 1.5, HYOJI_MODE = 10, "
               "OVERWRITE_FLG = '○'"
            << QStringList{"20", "15", "00", "10", "01", "30", "10"} << QStringList{"0.17 h", "1.50 h"}
            << true;
        // 24.5 hours are 24 and 30 minutes. The hour list ends at 23 and falls back to 00, the
        // minutes still show 30, and the display gives the true value. A null break leaves both
        // lists on 00 but the display empty.
        QTest::newRow("24 hours or more and nulls leave 00")
            << "SHIMEBI = NULL, CUT_TIME = NULL, KYUKEI_TIME1 = 24.5, KYUKEI_TIME2 = NULL, HYOJI_MODE = NULL"
            << QStringList{"", "", "00", "30", "00", "00", ""} << QStringList{"24.50 h", ""} << false;
        // Neither 32, 75 nor 12 is in its list, so no entry is selected. The box is ticked only
        // for the mark ○, and any other text such as x leaves it clear.
        QTest::newRow("a value the list lacks shows nothing")
            << "SHIMEBI = '32', CUT_TIME = 75, HYOJI_MODE = 12, OVERWRITE_FLG = 'x'"
            << QStringList{"", "", "01", "00", "00", "45", ""} << QStringList{"1.00 h", "0.75 h"} << false;
    }

    void showsTheRecord()
    {
        QFETCH(QString, assignments);
        QFETCH(QStringList, lists);
        QFETCH(QStringList, displays);
        QFETCH(bool, ticked);
        Fixture f;
        if (!assignments.isEmpty())
            f.store(assignments);
        // Set apart from the row's own assignments, so that these fields are filled in each case,
        // also in the one that changes nothing else.
        f.store(
            QStringLiteral("KAISYA_NAME = '株式会社テスト', TEL = '03-1234-5678', KANRI_PASSWORD = 'pw'"));
        TF_kaisya &d = f.open();
        const QStringList shown = {d.DBCB_SHIMEBI->currentText(),   d.DBCB_CUT_TIME->currentText(),
                                   d.CB_KYUKEI_H1->currentText(),   d.CB_KYUKEI_M1->currentText(),
                                   d.CB_KYUKEI_H2->currentText(),   d.CB_KYUKEI_M2->currentText(),
                                   d.DBCB_HYOJI_MODE->currentText()};
        QCOMPARE(shown, lists);
        QCOMPARE((QStringList{d.DBE_KYUKEI_TIME1->text(), d.DBE_KYUKEI_TIME2->text()}), displays);
        QCOMPARE(d.CB_OVERWRITE->isChecked(), ticked);
        QCOMPARE(d.DBE_NAME->text(), QStringLiteral("株式会社テスト"));
        QCOMPARE(d.DBE_TEL->text(), QStringLiteral("03-1234-5678"));
        QCOMPARE(d.DBE_PASSWORD->text(), QStringLiteral("pw"));
        // Showing writes nothing.
        QVERIFY(!f.company().isEditing());
        // If filling the controls counted as editing, every cancel would ask whether to drop
        // changes and a mere look could overwrite another PC's values.
        QVERIFY(!f.company().hasPendingChanges());
        QCOMPARE(QApplication::focusWidget(), d.DBE_NAME);
        // The dialog is in its editing state from the start, although the record set is not; the
        // two are separate.
        QVERIFY(d.isEditing());
    }

    void dialogReadsWhatTheDatabaseHoldsNow()
    {
        Fixture f;
        // The record set is opened first and so holds the old closing day. The dialog passes only
        // if it reads the record again.
        f.company().open();
        f.store(QStringLiteral("SHIMEBI = '25'"));
        TF_kaisya &d = f.open();
        QCOMPARE(d.DBCB_SHIMEBI->currentText(), QStringLiteral("25"));
        d.BB_CANCEL->click();
        // Closed with the dialog.
        QVERIFY(!f.company().isOpen());
    }

    // Several rows lack more than one value. The warning expected is for the first in the order
    // closing day, rounding, first break, second break, and the focus goes to the field it names.
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("assignments");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("focus");
        QTest::newRow("closing day null, rounding null") << "SHIMEBI = NULL, CUT_TIME = NULL"
                                                         << "給与締め日を入力してください。"
                                                         << "DBCB_SHIMEBI";
        QTest::newRow("closing day empty") << "SHIMEBI = ''"
                                           << "給与締め日を入力してください。"
                                           << "DBCB_SHIMEBI";
        QTest::newRow("rounding null, breaks null")
            << "CUT_TIME = NULL, KYUKEI_TIME1 = NULL, KYUKEI_TIME2 = NULL"
            << "切捨て分数を入力してください。"
            << "DBCB_CUT_TIME";
        QTest::newRow("both breaks null")
            << "KYUKEI_TIME1 = NULL, KYUKEI_TIME2 = NULL" << kBreakMissing << "CB_KYUKEI_H1";
        // Both breaks give the same message, so only the focus tells which one is missing.
        QTest::newRow("second break null") << "KYUKEI_TIME2 = NULL" << kBreakMissing << "CB_KYUKEI_H2";
    }

    void checksInOrder()
    {
        QFETCH(QString, assignments);
        QFETCH(QString, warning);
        QFETCH(QString, focus);
        Fixture f;
        f.store(assignments);
        TF_kaisya &d = f.open();
        // A change that would be saved if the check did not stop it; the name must still be null
        // in the table afterwards.
        typeInto(d.DBE_NAME, QStringLiteral("ACME"));
        // The key goes to the name field and reaches the save action through its shortcut.
        QTest::keyClick(d.DBE_NAME, Qt::Key_F11);
        QVERIFY(d.isVisible());
        QCOMPARE(f.services.script.messageTexts(), QStringList{warning});
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Warning);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QVERIFY(f.stored(QStringLiteral("KAISYA_NAME")).isNull());
        QVERIFY(d.isEditing());
    }

    // Minutes are stored as a fraction of an hour with four decimals: 10 / 60 is 0.1667 and 20 /
    // 60 is 0.3333. The display has only two.
    void breakConversion_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0:45") << "00"
                              << "45" << 0.75 << "0.75 h";
        QTest::newRow("1:30") << "01"
                              << "30" << 1.5 << "1.50 h";
        QTest::newRow("0:10") << "00"
                              << "10" << 0.1667 << "0.17 h";
        QTest::newRow("0:20") << "00"
                              << "20" << 0.3333 << "0.33 h";
        // No break at all is a valid value of 0.0 and passes the check, unlike a null.
        QTest::newRow("0:00") << "00"
                              << "00" << 0.0 << "0.00 h";
    }

    void breakConversion()
    {
        QFETCH(QString, hours);
        QFETCH(QString, minutes);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        Fixture f;
        // Two hours is the result of none of the rows, so the stored value has to come from the
        // choices made here.
        f.store(QStringLiteral("KYUKEI_TIME2 = 2"));
        {
            TF_kaisya &d = f.open();
            choose(d.CB_KYUKEI_H2, hours);
            choose(d.CB_KYUKEI_M2, minutes);
            // The record set has the new value as soon as a list is used, before anything is
            // saved.
            QCOMPARE(f.company().value(QStringLiteral("KYUKEI_TIME2")).toDouble(), stored);
            QCOMPARE(d.DBE_KYUKEI_TIME2->text(), shown);
            // The first break keeps its value; the lists of the two breaks must not affect each
            // other.
            QCOMPARE(d.DBE_KYUKEI_TIME1->text(), QStringLiteral("1.00 h"));
            d.BB_COMMIT->click();
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME2")).toDouble(), stored);
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME1")).toDouble(), 1.0);
        // The settings used by the rest of the program were read again after saving.
        QCOMPARE(*f.lookup().kyukeiTime2(), stored);
        // And back: opened again, the lists show the hours and minutes.
        TF_kaisya &again = f.open();
        // Here rounding matters: 0.3333 x 60 is 19.998, and cutting it off would show 19 minutes
        // for a break entered as 20.
        QCOMPARE(again.CB_KYUKEI_H2->currentText(), hours);
        QCOMPARE(again.CB_KYUKEI_M2->currentText(), minutes);
    }

    void programSelectionsAreNoChange()
    {
        Fixture f;
        TF_kaisya &d = f.open();
        // setCurrentIndex() emits currentIndexChanged() but not activated(). The dialog may take
        // only the latter as a change, or filling its own lists on opening would already edit the
        // record.
        d.CB_KYUKEI_H1->setCurrentIndex(3);
        d.DBCB_SHIMEBI->setCurrentIndex(2);
        QVERIFY(!f.company().isEditing());
        QVERIFY(!f.company().hasPendingChanges());
        // Nothing asks when cancelling.
        d.BB_CANCEL->click();
        QVERIFY(!d.isVisible());
        QVERIFY(f.services.script.messages().isEmpty());
    }

    void overwriteFlagWrittenAndCleared()
    {
        Fixture f;
        {
            TF_kaisya &d = f.open();
            QVERIFY(!d.CB_OVERWRITE->isChecked());
            // The click goes near the left edge, where the box is. The default is the middle of
            // the widget, which can lie beyond the caption, and QCheckBox ignores clicks there.
            QTest::mouseClick(d.CB_OVERWRITE, Qt::LeftButton, {}, QPoint(8, d.CB_OVERWRITE->height() / 2));
            QVERIFY(d.CB_OVERWRITE->isChecked());
            d.A_COMMIT->trigger();
            QVERIFY(!d.isVisible());
        }
        QCOMPARE(f.stored(QStringLiteral("OVERWRITE_FLG")).toString(), QStringLiteral("○"));
        QVERIFY(f.lookup().overwriteAllowed());
        {
            // The second round starts from the stored mark and clears it by keyboard, the other
            // way a user has.
            TF_kaisya &d = f.open();
            QVERIFY(d.CB_OVERWRITE->isChecked());
            d.CB_OVERWRITE->setFocus();
            QTest::keyClick(d.CB_OVERWRITE, Qt::Key_Space);
            QVERIFY(!d.CB_OVERWRITE->isChecked());
            d.A_COMMIT->trigger();
            QVERIFY(!d.isVisible());
        }
        // Clearing the tick stores null again, the state of a new database, and not some second
        // mark.
        QVERIFY(f.stored(QStringLiteral("OVERWRITE_FLG")).isNull());
        QVERIFY(!f.lookup().overwriteAllowed());
    }

    void changedTickAsksBeforeCancelling()
    {
        Fixture f;
        TF_kaisya &d = f.open();
        // The tick alone, with no text typed, has to count as a change; otherwise it would be lost
        // without a question.
        d.CB_OVERWRITE->click();
        f.services.script.answer(Interaction::No);
        d.BB_CANCEL->click();
        QVERIFY(d.isVisible());
        QCOMPARE(f.services.script.messageTexts(), QStringList{kDiscard});
        // No has the focus, so a hasty Enter keeps the work.
        QCOMPARE(f.services.script.messages().first().focused, Interaction::No);
        QCOMPARE(f.services.script.messages().first().buttons,
                 Interaction::Buttons(Interaction::Yes) | Interaction::No);
        // The same button asks again each time, and only this second answer closes the dialog. The
        // flag stays null.
        f.services.script.answer(Interaction::Yes);
        d.BB_CANCEL->click();
        QVERIFY(!d.isVisible());
        QVERIFY(f.stored(QStringLiteral("OVERWRITE_FLG")).isNull());
    }

    void savedSettingsTakeEffectAtOnce()
    {
        Fixture f;
        // The spy is set before the dialog opens, so a signal sent too early would be counted as
        // well. Exactly one is expected for the whole save, however many fields were changed.
        QSignalSpy changed(&f.lookup(), &TDM_db_lookup::companyChanged);
        QCOMPARE(f.lookup().hyojiMode(), 60);
        TF_kaisya &d = f.open();
        choose(d.DBCB_HYOJI_MODE, QStringLiteral("10"));
        choose(d.DBCB_SHIMEBI, QStringLiteral("20"));
        choose(d.DBCB_CUT_TIME, QStringLiteral("15"));
        typeInto(d.DBE_PASSWORD, QStringLiteral("kanri"));
        typeInto(d.E_PASSWORD_CONFIRM, QStringLiteral("kanri"));
        d.A_COMMIT->trigger();
        QVERIFY(!d.isVisible());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.lookup().hyojiMode(), 10);
        QCOMPARE(f.lookup().shimebi(), QStringLiteral("20"));
        QCOMPARE(f.lookup().cutTime(), 15);
        // The password keeps its plain form in its column, which other installations read.
        QCOMPARE(f.lookup().kanriPassword(), QStringLiteral("kanri"));
        QCOMPARE(f.stored(QStringLiteral("KANRI_PASSWORD")).toString(), QStringLiteral("kanri"));
        QCOMPARE(f.stored(QStringLiteral("HYOJI_MODE")).toInt(), 10);
        QVERIFY(f.services.script.messages().isEmpty());
        // The record set is closed after saving just as after cancelling, so the next dialog
        // starts with a fresh read.
        QVERIFY(!f.company().isOpen());
    }

    // A password has to be confirmed only if it differs from the stored one. An unchanged one
    // therefore passes with the second field empty, and a removed one passes because both fields
    // are empty.
    void aNewPasswordIsTypedTwice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("confirmed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("first password, confirmed")
            << QString() << QStringLiteral("kanri") << QStringLiteral("kanri") << true;
        QTest::newRow("first password, typing error")
            << QString() << QStringLiteral("kanri") << QStringLiteral("kanro") << false;
        QTest::newRow("first password, not confirmed")
            << QString() << QStringLiteral("kanri") << QString() << false;
        QTest::newRow("changed password, typing error")
            << QStringLiteral("old") << QStringLiteral("new1") << QStringLiteral("new2") << false;
        QTest::newRow("password removed") << QStringLiteral("old") << QString() << QString() << true;
        QTest::newRow("password unchanged")
            << QStringLiteral("old") << QStringLiteral("old") << QString() << true;
    }

    void aNewPasswordIsTypedTwice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, confirmed);
        QFETCH(bool, saved);
        Fixture f;
        // An empty entry in the table of cases stands for no password and is stored as null, not
        // as an empty text.
        f.store(QStringLiteral("KANRI_PASSWORD = :P"),
                {{QStringLiteral("P"), stored.isEmpty() ? QVariant() : QVariant(stored)}});
        TF_kaisya &d = f.open();
        // The first prompt says whether a password exists yet.
        QCOMPARE(d.DBE_PASSWORD->placeholderText(), stored.isEmpty() ? QStringLiteral("未設定") : QString());
        QCOMPARE(d.E_PASSWORD_CONFIRM->echoMode(), QLineEdit::Password);
        QVERIFY(d.E_PASSWORD_CONFIRM->text().isEmpty());
        // In the unchanged case the field is not touched at all, so the test shows that the
        // password loaded on opening is not taken for a new one.
        if (typed != stored)
            typeInto(d.DBE_PASSWORD, typed);
        if (!confirmed.isEmpty())
            typeInto(d.E_PASSWORD_CONFIRM, confirmed);
        d.A_COMMIT->trigger();
        if (saved) {
            QVERIFY2(!d.isVisible(), qPrintable(f.services.script.messageTexts().join(QLatin1Char('\n'))));
            QCOMPARE(f.stored(QStringLiteral("KANRI_PASSWORD")).toString(), typed);
            QVERIFY(f.services.script.messages().isEmpty());
            // The hash is written even when the password stayed the same, so a database that has
            // only the plain column gets its hash on any save.
            f.verifyHashOf(typed, stored);
            return;
        }
        // Refused: no hash was written.
        QCOMPARE(f.hashRows(), 0);
        QVERIFY(d.isVisible());
        QCOMPARE(f.services.script.messageTexts(),
                 QStringList(QStringLiteral("パスワードが一致しません。\r\n\r\n"
                                            "確認のため、同じパスワードをもう一度入力してください。")));
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Warning);
        // The focus goes to the confirmation, so the test can correct just that field and save
        // again with the same dialog.
        QCOMPARE(QApplication::focusWidget(), d.E_PASSWORD_CONFIRM);
        QCOMPARE(f.stored(QStringLiteral("KANRI_PASSWORD")).toString(), stored);
        // Typed again correctly, it is saved.
        typeInto(d.E_PASSWORD_CONFIRM, typed);
        d.A_COMMIT->trigger();
        QVERIFY(!d.isVisible());
        QCOMPARE(f.stored(QStringLiteral("KANRI_PASSWORD")).toString(), typed);
        f.verifyHashOf(typed, stored);
    }

    void aFailedReReadIsReportedAndTheOldSettingsStay()
    {
        Fixture f;
        // These are the settings that must outlive the failed reading: the program should go on
        // with 15 although 30 is in the table.
        f.store(QStringLiteral("KANRI_PASSWORD = 'kanri', CUT_TIME = 15"));
        // The fault: once saved with the name "boom" the record cannot be read again.
        f.services.database.exec(QStringLiteral(
            "ALTER TABLE T_KAISYA ADD UNREADABLE COMPUTED BY (1 / IIF(KAISYA_NAME = 'boom', 0, 1))"));
        // The connection is closed and opened again after the table was altered, and the masters
        // are read anew. This still works because the name is not "boom" yet and the new column
        // divides by 1.
        FbConnection &db = f.services.modules->DM_db_m.SQLC_DB;
        db.disconnect();
        db.connect();
        QVERIFY(f.lookup().Master_Open());
        TF_kaisya &d = f.open();
        typeInto(d.DBE_NAME, QStringLiteral("boom"));
        choose(d.DBCB_CUT_TIME, QStringLiteral("30"));
        d.A_COMMIT->trigger();

        // Saved, and the user hears that the program goes on with the settings of before.
        QVERIFY(!d.isVisible());
        // This query names only CUT_TIME, so the column that cannot be computed is not touched.
        QCOMPARE(f.stored(QStringLiteral("CUT_TIME")).toInt(), 30);
        // Only the one message about the reading: the save itself succeeded and must not be
        // reported as failed.
        QCOMPARE(f.services.script.messages().size(), 1);
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Error);
        QVERIFY2(f.services.script.lastMessage().startsWith(QStringLiteral("自社情報は登録されましたが")),
                 qPrintable(f.services.script.lastMessage()));
        QCOMPARE(f.lookup().kanriPassword(), QStringLiteral("kanri"));
        QCOMPARE(f.lookup().cutTime(), 15);
    }

    void twoConnectionsSaving()
    {
        Fixture f;
        TF_kaisya &d = f.open();
        // The dialog has read the record and now holds changes that are not saved, which is the
        // state the other PC's save has to collide with.
        typeInto(d.DBE_NAME, QStringLiteral("First"));
        choose(d.DBCB_CUT_TIME, QStringLiteral("5"));

        // Another PC opens the same record and saves first.
        auto other = f.services.database.open();
        RecordSet &theirs = other->DM_db_m.CDS_KAISYA;
        theirs.open();
        theirs.edit();
        theirs.setValue(QStringLiteral("KAISYA_NAME"), QStringLiteral("Other"));
        theirs.post();
        // 0 means that no row failed, so the other PC's name is in the table and the row is no
        // longer the one the dialog read.
        QCOMPARE(theirs.apply(), 0);

        d.BB_COMMIT->click();
        QVERIFY(d.isVisible());
        QCOMPARE(f.services.script.messageTexts(), QStringList{kSaveFailed});
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Error);
        // After the refusal everything typed is still there and still pending, so the user loses
        // nothing by the error itself.
        QVERIFY(d.isEditing());
        QCOMPARE(d.DBE_NAME->text(), QStringLiteral("First"));
        QCOMPARE(d.DBCB_CUT_TIME->currentText(), QStringLiteral("5"));
        QCOMPARE(f.company().value(QStringLiteral("KAISYA_NAME")).toString(), QStringLiteral("First"));
        QVERIFY(f.company().hasPendingChanges());
        QCOMPARE(f.stored(QStringLiteral("KAISYA_NAME")).toString(), QStringLiteral("Other"));
        // The save fails as a whole: the rounding was changed by this PC alone, yet it is not
        // written either.
        QCOMPARE(f.stored(QStringLiteral("CUT_TIME")).toInt(), 0);

        // Cancelling and opening again shows the other PC's values.
        f.services.script.answer(Interaction::Yes);
        d.BB_CANCEL->click();
        QVERIFY(!d.isVisible());
        TF_kaisya &again = f.open();
        QCOMPARE(again.DBE_NAME->text(), QStringLiteral("Other"));
    }

    // The day-change time is edited by no window here, but another tool may have stored it with
    // the 1/10,000 s Firebird keeps; the record must still save.
    void savesARecordWhoseTimeHasAFinerFraction()
    {
        Fixture f;
        QString output;
        // The time is written by a separate tool as SQL text, which keeps the half millisecond.
        // The COMMIT makes it visible before the dialog reads the record.
        QVERIFY2(
            f.services.database.isql(
                QStringLiteral("UPDATE T_KAISYA SET CHANGE_TIME = '1899-12-30 04:30:00.0005';\nCOMMIT;\n"),
                &output),
            qPrintable(output));
        TF_kaisya &d = f.open();
        typeInto(d.DBE_NAME, QStringLiteral("Saved"));
        d.A_COMMIT->trigger();
        QVERIFY2(f.services.script.messages().isEmpty(),
                 qPrintable(f.services.script.messageTexts().join('\n')));
        QVERIFY(!d.isVisible());
        QCOMPARE(f.stored(QStringLiteral("KAISYA_NAME")).toString(), QStringLiteral("Saved"));
        // EXTRACT gives 0.5 milliseconds, and ten times that is 5. A save that cut the time to
        // whole milliseconds would give 0.
        QCOMPARE(
            f.stored(QStringLiteral("CAST(EXTRACT(MILLISECOND FROM CHANGE_TIME) * 10 AS INTEGER)")).toInt(),
            5);
    }

    void emptyTableGetsItsRowOnTheFirstSave()
    {
        Fixture f;
        f.services.database.exec(QStringLiteral("DELETE FROM T_KAISYA"));
        // The lookup module read the row before it was deleted, so it is told to look again.
        f.lookup().reloadCompany();
        TF_kaisya &d = f.open();
        // With no record there is no closing day to show, and the list has no selection, while the
        // break lists always stand on some entry, here 00.
        QCOMPARE(d.DBCB_SHIMEBI->currentIndex(), -1);
        QCOMPARE(d.CB_KYUKEI_H1->currentText(), QStringLiteral("00"));
        // The empty display is the sign that the break is not set, although its lists already read
        // 00 and 00.
        QCOMPARE(d.DBE_KYUKEI_TIME1->text(), QString());
        // The lists on "00" are no value yet: the checks ask for what is missing.
        d.A_COMMIT->trigger();
        QCOMPARE(f.services.script.lastMessage(), QStringLiteral("給与締め日を入力してください。"));
        typeInto(d.DBE_NAME, QStringLiteral("新会社"));
        choose(d.DBCB_SHIMEBI, QStringLiteral("末日"));
        choose(d.DBCB_CUT_TIME, QStringLiteral("10"));
        // Choosing the minutes is enough to set the break: the hours count as the 00 shown, which
        // gives 0.75. The second break was not touched and is still missing.
        choose(d.CB_KYUKEI_M1, QStringLiteral("45"));
        d.A_COMMIT->trigger();
        QCOMPARE(f.services.script.lastMessage(), kBreakMissing);
        QCOMPARE(QApplication::focusWidget(), d.CB_KYUKEI_H2);
        choose(d.CB_KYUKEI_H2, QStringLiteral("01"));
        choose(d.DBCB_HYOJI_MODE, QStringLiteral("60"));
        d.A_COMMIT->trigger();
        QVERIFY(!d.isVisible());
        // The save inserted the missing row, and only one.
        QCOMPARE(f.services.database.count(QStringLiteral("T_KAISYA")), 1);
        QCOMPARE(f.stored(QStringLiteral("KAISYA_NAME")).toString(), QStringLiteral("新会社"));
        QCOMPARE(f.stored(QStringLiteral("SHIMEBI")).toString(), QStringLiteral("末日"));
        QCOMPARE(f.stored(QStringLiteral("CUT_TIME")).toInt(), 10);
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME1")).toDouble(), 0.75);
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME2")).toDouble(), 1.0);
        QCOMPARE(f.stored(QStringLiteral("HYOJI_MODE")).toInt(), 60);
        QCOMPARE(f.lookup().cutTime(), 10);
    }

    void closeBox_data()
    {
        QTest::addColumn<bool>("change");
        // The answers in the order of the questions. Their number is also the number of questions
        // expected.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("storedName");
        QTest::newRow("no change, No closes without a second question")
            << false << QList<int>{Interaction::No} << true << QString();
        QTest::newRow("no change, Cancel stays")
            << false << QList<int>{Interaction::Cancel} << false << QString();
        // Yes saves and asks nothing more. No leads to a second question if there are changes, and
        // only a Yes to that drops them; a No there goes back to the dialog.
        QTest::newRow("change, Yes saves") << true << QList<int>{Interaction::Yes} << true << "ACME";
        QTest::newRow("change, No, Yes drops")
            << true << QList<int>{Interaction::No, Interaction::Yes} << true << QString();
        QTest::newRow("change, No, No stays")
            << true << QList<int>{Interaction::No, Interaction::No} << false << QString();
    }

    void closeBox()
    {
        QFETCH(bool, change);
        QFETCH(QList<int>, answers);
        QFETCH(bool, closed);
        QFETCH(QString, storedName);
        Fixture f;
        TF_kaisya &d = f.open();
        if (change)
            typeInto(d.DBE_NAME, QStringLiteral("ACME"));
        for (int answer : answers)
            f.services.script.answer(Interaction::Button(answer));
        // close() takes the path of the window's close box, which asks about saving even when
        // nothing was changed, unlike the cancel button.
        d.close();
        QCOMPARE(!d.isVisible(), closed);
        const auto &shown = f.services.script.messages();
        QCOMPARE(shown.size(), answers.size());
        QCOMPARE(shown.first().text, kSave);
        QCOMPARE(shown.first().icon, Interaction::Icon::Confirmation);
        QCOMPARE(shown.first().buttons,
                 Interaction::Buttons(Interaction::Yes) | Interaction::No | Interaction::Cancel);
        if (shown.size() > 1)
            QCOMPARE(shown.at(1).text, kDiscard);
        QCOMPARE(f.stored(QStringLiteral("KAISYA_NAME")).toString(), storedName);
        // A dialog that stays open stays in editing; one that closed has left it, whether it saved
        // or not.
        QCOMPARE(d.isEditing(), !closed);
        // An answer left over would mean that a question expected here was never asked.
        QVERIFY(f.services.script.allAnswersUsed());
    }

    void closeBoxYesRunsTheChecks()
    {
        Fixture f;
        f.store(QStringLiteral("CUT_TIME = NULL"));
        TF_kaisya &d = f.open();
        // Nothing was changed, yet Yes goes through the same checks as the save button, and a
        // missing value keeps the window open.
        f.services.script.answer(Interaction::Yes);
        d.close();
        QVERIFY(d.isVisible());
        QCOMPARE(f.services.script.messageTexts(),
                 (QStringList{kSave, QStringLiteral("切捨て分数を入力してください。")}));
        QCOMPARE(QApplication::focusWidget(), d.DBCB_CUT_TIME);
    }

    void fieldsRefuseWhatTheColumnCannotHold()
    {
        Fixture f;
        TF_kaisya &d = f.open();
        // TEL holds 24 bytes.
        typeInto(d.DBE_TEL, QStringLiteral("012345678901234567890123"));
        // The 25th character. It is dropped without a message, as the field is simply full.
        QTest::keyClick(d.DBE_TEL, Qt::Key_9);
        QCOMPARE(d.DBE_TEL->text(), QStringLiteral("012345678901234567890123"));
        // The company name holds 100 bytes: fifty double-byte characters.
        const QString fifty(50, QChar(0x4E9C));
        typeInto(d.DBE_NAME, fifty);
        d.DBE_NAME->insert(QStringLiteral("亜"));
        QCOMPARE(d.DBE_NAME->text(), fifty);
        QVERIFY(f.services.script.messages().isEmpty());
        // Characters outside Windows-31J are refused with a message naming them.
        typeInto(d.DBE_ADDRESS, QStringLiteral("東京都"));
        d.DBE_ADDRESS->insert(QStringLiteral("\U0001F600"));
        QCOMPARE(d.DBE_ADDRESS->text(), QStringLiteral("東京都"));
        // The only message so far: text that is too long is refused silently, and only a character
        // the code page lacks is reported.
        QCOMPARE(f.services.script.messages().size(), 1);
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Warning);
        // The password: 20 bytes, and its text never appears in a message.
        typeInto(d.DBE_PASSWORD, QStringLiteral("secret-secret-secret"));
        // The field is already full with 20 characters, and the snowman is not in the code page
        // either, so the text has to stay as it was.
        d.DBE_PASSWORD->insert(QStringLiteral("\u2603"));
        QCOMPARE(d.DBE_PASSWORD->text(), QStringLiteral("secret-secret-secret"));
        for (const QString &text : f.services.script.messageTexts())
            QVERIFY(!text.contains(QStringLiteral("secret")));
        typeInto(d.E_PASSWORD_CONFIRM, QStringLiteral("secret-secret-secret"));
        d.A_COMMIT->trigger();
        QVERIFY(!d.isVisible());
        // What the fields accepted, right up to the limit, also fits the columns: all of it comes
        // back unchanged.
        QCOMPARE(f.stored(QStringLiteral("TEL")).toString(), QStringLiteral("012345678901234567890123"));
        QCOMPARE(f.stored(QStringLiteral("KAISYA_NAME")).toString(), fifty);
        QCOMPARE(f.stored(QStringLiteral("ADDRESS")).toString(), QStringLiteral("東京都"));
        QCOMPARE(f.stored(QStringLiteral("KANRI_PASSWORD")).toString(),
                 QStringLiteral("secret-secret-secret"));
    }

    void enterMovesThroughTheFields()
    {
        Fixture f;
        TF_kaisya &d = f.open();
        const QColor enter = Colours::fromBgr(f.services.copies.EnterColor);
        // The order in which Enter goes through the dialog. A new field has to be entered here in
        // its place, and in the tab order of the dialog.
        const QList<QWidget *> order = {
            d.DBE_NAME,     d.DBE_DAIHYO,   d.DBE_YUBIN,       d.DBE_ADDRESS,  d.DBE_TEL,
            d.DBE_FAX,      d.DBCB_SHIMEBI, d.DBCB_CUT_TIME,   d.CB_KYUKEI_H1, d.CB_KYUKEI_M1,
            d.CB_KYUKEI_H2, d.CB_KYUKEI_M2, d.DBCB_HYOJI_MODE, d.DBE_PASSWORD, d.E_PASSWORD_CONFIRM,
            d.CB_OVERWRITE, d.BB_COMMIT};
        QCOMPARE(QApplication::focusWidget(), d.DBE_NAME);
        // The loop stops before the last entry, because Enter on the save button would save and
        // close the dialog.
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget *field = order.at(i);
            QCOMPARE(QApplication::focusWidget(), field);
            // Only the line edits change their background while they have the focus; lists, the
            // check box and the button are not tested for it.
            if (qobject_cast<QLineEdit *>(field))
                QCOMPARE(field->palette().color(QPalette::Base), enter);
            QTest::keyClick(field, Qt::Key_Return);
            // Once Enter has moved the focus on, the field must have its normal background back.
            if (qobject_cast<QLineEdit *>(field))
                QCOMPARE(field->palette().color(QPalette::Base),
                         QApplication::palette(field).color(QPalette::Base));
        }
        QCOMPARE(QApplication::focusWidget(), d.BB_COMMIT);
        // The Up key goes the other way, from the button back to the check box.
        QTest::keyClick(d.BB_COMMIT, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), d.CB_OVERWRITE);
        // Input method on for names and the address, off for codes and the password.
        for (QLineEdit *open : {d.DBE_NAME, d.DBE_DAIHYO, d.DBE_ADDRESS})
            QVERIFY(open->testAttribute(Qt::WA_InputMethodEnabled));
        for (QLineEdit *closed : {d.DBE_YUBIN, d.DBE_TEL, d.DBE_FAX, d.DBE_PASSWORD, d.E_PASSWORD_CONFIRM})
            QVERIFY(!closed->testAttribute(Qt::WA_InputMethodEnabled));
        // Escape does nothing.
        QTest::keyClick(d.CB_OVERWRITE, Qt::Key_Escape);
        // A QDialog normally closes on Escape. Here that would drop what was typed without the
        // question that cancelling asks.
        QVERIFY(d.isVisible());
        QVERIFY(f.services.script.messages().isEmpty());
    }
};

// The class with Q_OBJECT stands in this .cpp file, so its moc output is included below it;
// QTEST_MAIN supplies main() with the QApplication that the widgets need.
QTEST_MAIN(tst_Kaisya)
#include "tst_kaisya.moc"

/*
 * Drives the clock-in and clock-out dialogs first directly and then through DialogPunchPrompter.
 * The direct tests fill a dialog with its setters, work its widgets as a user would and read the
 * outcome from confirmed(), result() and the getters. The prompter tests queue a handler or an
 * answer in the script of TestServices before they call the prompter, because the handler plays
 * the user while that call is still running. The script also records messages and dialog titles
 * for the checks afterwards, and a new TestServices in each test keeps those records apart.
 */
#include "datetimes.h"
#include "dialogpunchprompter.h"
#include "imemode.h"
#include "testservices.h"
#include "tf_syukkin_dlg.h"
#include "tf_taikin_dlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// A Friday with one-digit month, day and hour. The dialogs show it as 2021/03/05(金) 8:15, so month
// and day are padded to two digits and the hour is not.
const QDateTime kPunch = DateTimes::make(QDate(2021, 3, 5), QTime(8, 15));
// The setters take this bare text; the labels add a full-width space and さん to it.
const QString kEmployee = QStringLiteral("0001. 山田");

// pixelSize() returns -1 for a font whose size was set in points, so only a size given in pixels
// can match 19.
bool isBoldNavy19(const QLabel *label)
{
    return label->font().bold() && label->font().pixelSize() == 19 &&
           label->palette().color(QPalette::WindowText) == QColor(0, 0, 0x80);
}

} // namespace

// Qt Test runs the private slots in the order of declaration, after initTestCase(). A slot ending
// in _data supplies the rows for the slot of the same name without that ending.
class tst_PunchDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    // The dialog is filled but not shown, so sizes, fonts and texts must be right from the
    // constructor and the setters alone.
    void clockInDialogAsDesigned()
    {
        // The dialog takes s and its main window, so s is declared first: locals are destroyed in
        // reverse order, and both outlive the dialog.
        TestServices s;
        TF_syukkin_dlg dialog(s, &s.mainWindow);
        // Constructing the dialog is enough to set this global pointer; the prompter test expects
        // it to be null again after the punch.
        QCOMPARE(F_syukkin_dlg, &dialog);
        dialog.setEmployeeText(kEmployee);
        dialog.setPunchTime(kPunch);
        dialog.setRemark(QStringLiteral("直行"));
        QCOMPARE(dialog.objectName(), QStringLiteral("F_syukkin_dlg"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("出勤"));
        QCOMPARE(dialog.size(), QSize(331, 204));
        // Equal minimum and maximum sizes keep the user from resizing the dialog.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.L_SYAIN_NAME->text(), QStringLiteral("0001. 山田　さん"));
        QVERIFY(isBoldNavy19(dialog.L_SYAIN_NAME));
        QCOMPARE(dialog.Label1->text(), QStringLiteral("出勤時刻を打刻してよろしいですか？"));
        QCOMPARE(dialog.Label2->text(), QStringLiteral("出勤"));
        QVERIFY(dialog.Label2->font().bold());
        QCOMPARE(dialog.L_IN_TIME->text(), QStringLiteral("2021/03/05(金) 8:15"));
        QVERIFY(isBoldNavy19(dialog.L_IN_TIME));
        QCOMPARE(dialog.Label3->text(), QStringLiteral("備考："));
        QCOMPARE(dialog.E_BIKOU->text(), QStringLiteral("直行"));
        QCOMPARE(dialog.E_BIKOU->toolTip(), QStringLiteral("備考欄です。"));
        QCOMPARE(GetImeMode(dialog.E_BIKOU), ImeMode::Open);
        QVERIFY(dialog.BB_OK->isDefault());
        QCOMPARE(dialog.BB_OK->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.Button2->text(), QStringLiteral("キャンセル"));
        QVERIFY(dialog.A_IMEMODE != nullptr);
        QVERIFY(dialog.A_IMEMODE_TRIGGER != nullptr);
        QVERIFY(!dialog.confirmed());
    }

    void clockOutDialogAsDesigned()
    {
        TestServices s;
        TF_taikin_dlg dialog(s, &s.mainWindow);
        QCOMPARE(F_taikin_dlg, &dialog);
        dialog.setEmployeeText(kEmployee);
        dialog.setPunchTime(kPunch);
        // The first caption goes to RB_KYUKEI_TIME1 and the second to RB_KYUKEI_TIME2.
        // RB_KYUKEI_TIME0 keeps its own なし and stays the choice, 0, while nobody touches the
        // group.
        dialog.setBreakCaptions(QStringLiteral("1:00"), QStringLiteral("0:45"));
        QCOMPARE(dialog.objectName(), QStringLiteral("F_taikin_dlg"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("退勤"));
        QCOMPARE(dialog.size(), QSize(331, 283));
        QCOMPARE(dialog.L_SYAIN_NAME->text(), QStringLiteral("0001. 山田　さん"));
        QCOMPARE(dialog.Label1->text(), QStringLiteral("退勤時刻を打刻してよろしいですか？"));
        QCOMPARE(dialog.Label2->text(), QStringLiteral("退勤"));
        QCOMPARE(dialog.L_IN_TIME->text(), QStringLiteral("2021/03/05(金) 8:15"));
        QCOMPARE(dialog.GroupBox1->title(), QStringLiteral("休憩時間"));
        QCOMPARE(dialog.RB_KYUKEI_TIME0->text(), QStringLiteral("なし"));
        QCOMPARE(dialog.RB_KYUKEI_TIME1->text(), QStringLiteral("1:00"));
        QCOMPARE(dialog.RB_KYUKEI_TIME2->text(), QStringLiteral("0:45"));
        QVERIFY(dialog.RB_KYUKEI_TIME0->isChecked());
        QCOMPARE(dialog.breakChoice(), 0);
        QCOMPARE(dialog.E_BIKOU->toolTip(), QStringLiteral("備考欄です。"));
        QCOMPARE(GetImeMode(dialog.E_BIKOU), ImeMode::Open);
        QVERIFY(dialog.BB_OK->isDefault());
        QCOMPARE(dialog.Button2->text(), QStringLiteral("キャンセル"));
    }

    void enterInTheRemarkPressesOk()
    {
        TestServices s;
        TF_syukkin_dlg dialog(s, &s.mainWindow);
        dialog.show();
        dialog.activateWindow();
        // Keyboard focus takes effect only in an active window, so the test waits for activation
        // before setFocus().
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.E_BIKOU->setFocus();
        QTest::keyClicks(dialog.E_BIKOU, QStringLiteral("abc"));
        // QLineEdit leaves Return to the dialog, and QDialog answers it by clicking its default
        // button, here BB_OK. Without a default button the key would not confirm anything.
        QTest::keyClick(dialog.E_BIKOU, Qt::Key_Return);
        QVERIFY(dialog.confirmed());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.remark(), QStringLiteral("abc"));
    }

    // The text in the column picks the branch in onlyOkConfirms(). Whatever is not ok, cancel or
    // close is treated as Escape there, so a new way of leaving needs a branch as well as a row.
    void onlyOkConfirms_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "ok";
        QTest::newRow("キャンセル") << "cancel";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "escape";
    }

    // Both kinds of dialog share one TestServices, so the check for messages after the loop covers
    // the two together.
    void onlyOkConfirms()
    {
        QFETCH(QString, how);
        TestServices s;
        for (int kind = 0; kind < 2; ++kind) {
            std::unique_ptr<QDialog> dialog;
            if (kind == 0)
                dialog = std::make_unique<TF_syukkin_dlg>(s, &s.mainWindow);
            else
                dialog = std::make_unique<TF_taikin_dlg>(s, &s.mainWindow);
            dialog->show();
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
            if (how == QStringLiteral("ok"))
                dialog->findChild<QPushButton *>(QStringLiteral("BB_OK"))->click();
            else if (how == QStringLiteral("cancel"))
                dialog->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
            else if (how == QStringLiteral("close"))
                dialog->close();
            else
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
            // The dialog is hidden but still owned by the unique_ptr, so its state can be read.
            // With Qt::WA_DeleteOnClose set, it would be destroyed twice.
            QVERIFY(!dialog->isVisible());
            // The pointer is a plain QDialog, so the cast must follow kind exactly as the
            // construction above did.
            const bool confirmed = kind == 0 ? static_cast<TF_syukkin_dlg *>(dialog.get())->confirmed()
                                             : static_cast<TF_taikin_dlg *>(dialog.get())->confirmed();
            QCOMPARE(confirmed, how == QStringLiteral("ok"));
        }
        QVERIFY(s.script.messages().isEmpty());
    }

    void remarkOutsideWindows31JStaysOpen()
    {
        TestServices s;
        // The emoji has no Windows-31J code while the characters before it do, so the warning has
        // to single it out. The ① of the second try is a vendor character that Windows-31J has
        // beyond standard Shift_JIS; a check against the narrower set would refuse it.
        const QString emoji = QStringLiteral("打合せ😀");
        for (int kind = 0; kind < 2; ++kind) {
            // Without this the second pass would also count the first dialog's warning and find 2
            // messages instead of 1.
            s.script.clear();
            std::unique_ptr<QDialog> dialog;
            if (kind == 0)
                dialog = std::make_unique<TF_syukkin_dlg>(s, &s.mainWindow);
            else
                dialog = std::make_unique<TF_taikin_dlg>(s, &s.mainWindow);
            dialog->show();
            auto *remark = dialog->findChild<QLineEdit *>(QStringLiteral("E_BIKOU"));
            remark->setText(emoji);
            dialog->findChild<QPushButton *>(QStringLiteral("BB_OK"))->click();
            QVERIFY(dialog->isVisible());
            QCOMPARE(remark->text(), emoji);
            QCOMPARE(s.script.messages().size(), 1);
            QCOMPARE(s.script.messages().first().icon, Interaction::Icon::Warning);
            QVERIFY2(s.script.lastMessage().contains(QStringLiteral("😀")),
                     qPrintable(s.script.lastMessage()));
            // Mended, it goes through.
            remark->setText(QStringLiteral("打合せ①"));
            dialog->findChild<QPushButton *>(QStringLiteral("BB_OK"))->click();
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
    }

    // Goes from no choice (-1, refused with one message) to the last button (2, accepted) in the
    // same dialog, so a refusal must leave the dialog open and usable.
    void clockOutWithoutABreakChosenIsRefused()
    {
        TestServices s;
        TF_taikin_dlg dialog(s, &s.mainWindow);
        dialog.show();
        // No button chosen: only a program can leave the group so.
        for (QRadioButton *b : {dialog.RB_KYUKEI_TIME0, dialog.RB_KYUKEI_TIME1, dialog.RB_KYUKEI_TIME2}) {
            // Qt ignores setChecked(false) on the checked button of an auto-exclusive group, so
            // exclusivity has to go first. Otherwise RB_KYUKEI_TIME0 would stay checked and
            // breakChoice() would stay 0.
            b->setAutoExclusive(false);
            b->setChecked(false);
        }
        QCOMPARE(dialog.breakChoice(), -1);
        dialog.BB_OK->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.confirmed());
        QCOMPARE(s.script.messageTexts(), QStringList{QStringLiteral("休憩時間を選択してください。")});
        dialog.RB_KYUKEI_TIME2->setChecked(true);
        dialog.BB_OK->click();
        QVERIFY(dialog.confirmed());
        QCOMPARE(dialog.breakChoice(), 2);
    }

    void prompterFillsAndReadsTheDialogs()
    {
        TestServices s;
        DialogPunchPrompter prompter(s);
        s.script.onDialog([](QDialog &d) {
            // The cast to a reference throws std::bad_cast if the prompter opened another kind of
            // dialog.
            auto &dialog = dynamic_cast<TF_syukkin_dlg &>(d);
            // QCOMPARE leaves its function with a plain return, which a lambda returning int does
            // not allow. A mismatch is reported as Rejected instead, so confirmArrival() returns
            // false and the QVERIFY on it fails. The cast to int gives both returns the same type,
            // as the deduced return type requires.
            if (dialog.L_SYAIN_NAME->text() != QStringLiteral("0001. 山田　さん") ||
                dialog.L_IN_TIME->text() != QStringLiteral("2021/03/05(金) 8:15") ||
                dialog.E_BIKOU->text() != QStringLiteral("前の備考"))
                return int(QDialog::Rejected);
            dialog.E_BIKOU->setText(QStringLiteral("新しい備考"));
            dialog.BB_OK->click();
            return dialog.result();
        });
        QString remark = QStringLiteral("前の備考");
        QVERIFY(prompter.confirmArrival(kEmployee, kPunch, {}, remark));
        QCOMPARE(remark, QStringLiteral("新しい備考"));
        QCOMPARE(s.script.dialogTitles(), QStringList{QStringLiteral("出勤")});
        QCOMPARE(F_syukkin_dlg, nullptr); // released after the punch

        s.script.onDialog([](QDialog &d) {
            auto &dialog = dynamic_cast<TF_taikin_dlg &>(d);
            if (dialog.RB_KYUKEI_TIME1->text() != QStringLiteral("0.75 h") ||
                dialog.RB_KYUKEI_TIME2->text() != QStringLiteral("1.5 h"))
                return int(QDialog::Rejected);
            dialog.RB_KYUKEI_TIME2->setChecked(true);
            dialog.BB_OK->click();
            return dialog.result();
        });
        // No break button stands for -5, so finding 2 afterwards proves that the prompter wrote
        // the argument.
        int choice = -5;
        remark = QStringLiteral("x");
        QVERIFY(prompter.confirmLeaving(kEmployee, kPunch, QStringLiteral("0.75 h"), QStringLiteral("1.5 h"),
                                        choice, remark));
        QCOMPARE(choice, 2);
        QCOMPARE(remark, QStringLiteral("x"));

        // A cancelled dialog changes nothing the caller holds.
        s.script.onDialog([](QDialog &d) {
            d.findChild<QPushButton *>(QStringLiteral("Button2"))->click();
            return d.result();
        });
        // 7 is no valid choice either, so writing back the default 0 on cancel would be noticed.
        choice = 7;
        QVERIFY(!prompter.confirmLeaving(kEmployee, kPunch, {}, {}, choice, remark));
        QCOMPARE(choice, 7);
        QCOMPARE(remark, QStringLiteral("x"));

        // A dialog closed by the script without a button is no confirmation either.
        s.script.onDialog([](QDialog &) { return int(QDialog::Accepted); });
        // The result is Accepted although BB_OK was not clicked, so the prompter must go by
        // confirmed() and not by the result code. This is why the accepting handlers above click
        // the button before they return.
        QVERIFY(!prompter.confirmArrival(kEmployee, kPunch, {}, remark));
        QVERIFY(s.script.unexpected().isEmpty());
    }

    void prompterMessages()
    {
        TestServices s;
        DialogPunchPrompter prompter(s);
        // Each question needs its answer queued beforehand. The warning and the error take none,
        // and allAnswersUsed() shows at the end that both answers were consumed.
        s.script.answer(Interaction::No);
        QVERIFY(!prompter.confirmRepunch(QStringLiteral("q1")));
        s.script.answer(Interaction::Yes);
        QVERIFY(prompter.confirmRepunch(QStringLiteral("q2")));
        prompter.warning(QStringLiteral("w"));
        prompter.error(QStringLiteral("e"));
        const auto &shown = s.script.messages();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.at(0).icon, Interaction::Icon::Warning);
        // The question has the same icon as the plain warning at index 2; the Yes and No buttons
        // tell them apart.
        QCOMPARE(shown.at(0).buttons, Interaction::Buttons(Interaction::Yes) | Interaction::No);
        QCOMPARE(shown.at(2).icon, Interaction::Icon::Warning);
        QCOMPARE(shown.at(2).buttons, Interaction::Buttons(Interaction::Ok));
        QCOMPARE(shown.at(3).icon, Interaction::Icon::Error);
        QVERIFY(s.script.allAnswersUsed());
    }
};

QTEST_MAIN(tst_PunchDialogs)
#include "tst_punchdialogs.moc"

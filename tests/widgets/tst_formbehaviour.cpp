/*
 * Drives a FormBehaviour attached to a small sample dialog with simulated keys and focus changes,
 * then checks focus, text, colours and input method state. The test functions build their own
 * Dialog from the shared m_copies, which init reloads beforehand. Those that need the keyboard
 * first show the window and wait until it is active, then give a control the focus and send keys
 * from there. Expected colours are worked out from m_copies and the application palette at the
 * moment of comparison.
 */
#include "colours.h"
#include "formbehaviour.h"
#include "imemode.h"
#include "settingsstore.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A dialog shaped like the company settings: edits, a drop-down list, a numeric edit, a
// memo, a read-only display field and the register and cancel buttons.
struct Dialog
{
    // The settings are taken by reference and handed on to FormBehaviour, so m_copies has to
    // outlive the dialog. One test changes m_copies afterwards and expects the form to notice.
    explicit Dialog(const SettingsCopies &copies, FormBehaviour::Options options = {})
    {
        auto *layout = new QVBoxLayout(&window);
        // Qt's default tab chain follows the order in which the children are created. The tests
        // expect the focus to move in this order too, so a new control belongs at its visual
        // position here as well as in the layout list below.
        name = new QLineEdit(&window);
        name->setObjectName(QStringLiteral("DBE_NAME"));
        combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("末日"), QStringLiteral("5"), QStringLiteral("10"),
                         QStringLiteral("15"), QStringLiteral("20"), QStringLiteral("25")});
        spin = new QSpinBox(&window);
        display = new QLineEdit(&window);
        display->setReadOnly(true);
        // A read-only line edit still accepts the focus by default; this policy is what takes it
        // out of the way of the keys.
        display->setFocusPolicy(Qt::NoFocus);
        date = new QLineEdit(&window);
        memo = new QPlainTextEdit(&window);
        tel = new QLineEdit(&window);
        ok = new QPushButton(QStringLiteral("登録 ［F11］"), &window);
        cancel = new QPushButton(QStringLiteral("中止 ［F12］"), &window);
        for (QWidget *w :
             std::initializer_list<QWidget *>{name, combo, spin, display, date, memo, tel, ok, cancel})
            layout->addWidget(w);
        // The display field and the two buttons are deliberately not added, so they stand for
        // controls that are no fields. The combo box is added without a mode, and the tests expect
        // ImeMode::DontCare for it.
        behaviour = new FormBehaviour(window, copies, options);
        behaviour->addField(name, ImeMode::Open);
        behaviour->addField(combo);
        behaviour->addField(spin, ImeMode::Close);
        behaviour->addDateField(date);
        behaviour->addField(memo, ImeMode::Open);
        behaviour->addField(tel, ImeMode::Close);
    }

    // Returns false if the window does not become active in time, so callers wrap it in QVERIFY.
    // Without an active window no widget has the focus, and press would find no target.
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // Held by value, and parent of the widgets below, which it deletes when the Dialog goes out of
    // scope. The pointers own nothing.
    QDialog window;
    QLineEdit *name;
    QComboBox *combo;
    QSpinBox *spin;
    QLineEdit *display;
    QLineEdit *date;
    QPlainTextEdit *memo;
    QLineEdit *tel;
    QPushButton *ok;
    QPushButton *cancel;
    FormBehaviour *behaviour;
};

// Sends the key to whichever widget has the focus at this moment, so a row of calls follows the
// focus from field to field. A failing QVERIFY here leaves just this helper; the calling test
// carries on to its own next check.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

} // namespace

class tst_FormBehaviour : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SettingsCopies m_copies;

    // Converted anew on each call, so the result follows later changes to m_copies.
    QColor enterColour() const { return Colours::fromBgr(m_copies.EnterColor); }
    // Asks the application palette for the widget's class, not the widget's own palette, and so
    // gives the unhighlighted colour even while the widget is highlighted.
    static QColor windowColour(QWidget *w) { return QApplication::palette(w).color(QPalette::Base); }

private slots:
    // QtTest calls this before each test function and each data row, so an EnterColor changed by
    // one test does not reach the next.
    void init() { m_copies = SettingsStore(m_dir.filePath(QStringLiteral("CLOCKLOG.conf"))).readCopies(); }

    void enterAndArrowsMoveThroughTheFields()
    {
        Dialog d(m_copies);
        QVERIFY(d.show());
        d.name->setFocus();
        // The first focus change is waited for; later ones are checked at once because the window
        // is active by then.
        QTRY_VERIFY(d.name->hasFocus());
        press(Qt::Key_Return);
        QVERIFY(d.combo->hasFocus());
        press(Qt::Key_Enter);
        QVERIFY(d.spin->hasFocus());
        // The read-only display field takes no focus and is skipped.
        press(Qt::Key_Down);
        QVERIFY(d.date->hasFocus());
        press(Qt::Key_Up);
        QVERIFY(d.spin->hasFocus());
        // A key that moves the focus must not also step the number or, below, change the list's
        // choice.
        QCOMPARE(d.spin->value(), 0);
        press(Qt::Key_Up);
        QVERIFY(d.combo->hasFocus());
        QCOMPARE(d.combo->currentIndex(), 0);
        press(Qt::Key_Down);
        QVERIFY(d.spin->hasFocus());
        // The telephone field is the last one added, yet Enter goes on to the register button:
        // movement is not limited to the added fields.
        d.tel->setFocus();
        press(Qt::Key_Return);
        QVERIFY(d.ok->hasFocus());
    }

    void enterPressesTheFocusedButton()
    {
        Dialog d(m_copies);
        QSignalSpy okClicked(d.ok, &QPushButton::clicked);
        QSignalSpy cancelClicked(d.cancel, &QPushButton::clicked);
        QVERIFY(d.show());
        d.cancel->setFocus();
        QTRY_VERIFY(d.cancel->hasFocus());
        press(Qt::Key_Return);
        QCOMPARE(cancelClicked.count(), 1);
        QCOMPARE(okClicked.count(), 0);
        // Qt's dialogs make a button default once it had the focus; that must not turn
        // Enter in a field into a click.
        d.ok->setFocus();
        d.name->setFocus();
        QTRY_VERIFY(d.name->hasFocus());
        press(Qt::Key_Return);
        QVERIFY(d.combo->hasFocus());
        // The spy is never cleared, so zero covers both presses of Enter in this test.
        QCOMPARE(okClicked.count(), 0);
    }

    void enterPressesTheDefaultButton()
    {
        Dialog d(m_copies);
        // This changes what Enter does in a field: it clicks the button and the focus stays where
        // it is.
        d.behaviour->setDefaultButton(d.ok);
        QSignalSpy okClicked(d.ok, &QPushButton::clicked);
        QVERIFY(d.show());
        d.name->setFocus();
        QTRY_VERIFY(d.name->hasFocus());
        press(Qt::Key_Return);
        QCOMPARE(okClicked.count(), 1);
        QVERIFY(d.name->hasFocus());
        // Down still moves.
        press(Qt::Key_Down);
        QVERIFY(d.combo->hasFocus());
        // A disabled default button presses nothing; Enter moves on.
        d.ok->setEnabled(false);
        press(Qt::Key_Return);
        QVERIFY(d.spin->hasFocus());
        // Still 1 from the first press, so the second one moved the focus without clicking.
        QCOMPARE(okClicked.count(), 1);
    }

    void anOpenListKeepsEveryKey()
    {
        Dialog d(m_copies);
        QVERIFY(d.show());
        d.combo->setFocus();
        QTRY_VERIFY(d.combo->hasFocus());
        d.combo->showPopup();
        QTRY_VERIFY(d.combo->view()->isVisible());
        QAbstractItemView *list = d.combo->view();
        const int before = list->currentIndex().row();
        // Keys go straight to the list view here, because press would pick the focused widget.
        // Starting at row 0, two Downs give row 2, the entry "10".
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), before + 2);
        QVERIFY(list->isVisible());
        QVERIFY(!d.spin->hasFocus());
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(d.combo->currentIndex(), before + 2);
        // The Enter that picks an entry closes the list and is used up by that; the focus must not
        // move on to the numeric edit as well.
        QTRY_VERIFY(d.combo->hasFocus());
    }

    void altDownOpensTheList()
    {
        Dialog d(m_copies);
        QVERIFY(d.show());
        d.combo->setFocus();
        QTRY_VERIFY(d.combo->hasFocus());
        // Down alone would leave the combo box; with Alt it has to reach it.
        QTest::keyClick(d.combo, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(d.combo->view()->isVisible());
        QVERIFY(!d.spin->hasFocus());
        // The field counts as entered while its list is open, so the highlight stays.
        QCOMPARE(d.combo->palette().color(QPalette::Base), enterColour());
        d.combo->hidePopup();
    }

    void memoKeepsEnterAndArrows()
    {
        Dialog d(m_copies);
        QVERIFY(d.show());
        d.memo->setFocus();
        QTRY_VERIFY(d.memo->hasFocus());
        QTest::keyClicks(d.memo, QStringLiteral("a"));
        press(Qt::Key_Return);
        QTest::keyClicks(d.memo, QStringLiteral("b"));
        // Enter became a line break instead of a move, leaving the cursor in the second block.
        // Blocks count from 0, so Up leads to 0 and Down back to 1.
        QCOMPARE(d.memo->toPlainText(), QStringLiteral("a\nb"));
        press(Qt::Key_Up);
        QVERIFY(d.memo->hasFocus());
        QCOMPARE(d.memo->textCursor().blockNumber(), 0);
        press(Qt::Key_Down);
        QVERIFY(d.memo->hasFocus());
        QCOMPARE(d.memo->textCursor().blockNumber(), 1);
    }

    void dateFieldsAreNormalisedOnLeaving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short month and day") << "2020/7/6"
                                             << "2020/07/06";
        QTest::newRow("already normal") << "2020/07/06"
                                        << "2020/07/06";
        QTest::newRow("not a date") << "あした"
                                    << "あした";
        // February 2021 has 28 days, so this has the form of a date but names none, and it stays
        // as typed without padding or rolling over into March.
        QTest::newRow("impossible day") << "2021/2/30"
                                        << "2021/2/30";
        QTest::newRow("empty") << ""
                               << "";
    }

    void dateFieldsAreNormalisedOnLeaving()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Dialog d(m_copies);
        QVERIFY(d.show());
        d.date->setFocus();
        QTRY_VERIFY(d.date->hasFocus());
        // Inserted in one go rather than typed, since simulated key clicks do not cover the
        // Japanese row.
        d.date->insert(typed);
        // Nothing is rewritten while the field has the focus; the change comes with the Enter that
        // leaves it.
        QCOMPARE(d.date->text(), typed);
        press(Qt::Key_Return);
        QVERIFY(d.memo->hasFocus());
        QCOMPARE(d.date->text(), shown);
    }

    void otherFieldsKeepTheirText()
    {
        Dialog d(m_copies);
        QVERIFY(d.show());
        d.name->setFocus();
        QTRY_VERIFY(d.name->hasFocus());
        // The same text that a date field would turn into 2020/07/06.
        QTest::keyClicks(d.name, QStringLiteral("2020/7/6"));
        press(Qt::Key_Return);
        QCOMPARE(d.name->text(), QStringLiteral("2020/7/6"));
        QVERIFY(!FormBehaviour::isDateField(d.name));
        QVERIFY(FormBehaviour::isDateField(d.date));
    }

    void focusedFieldTakesTheEnterColour()
    {
        Dialog d(m_copies);
        QVERIFY(d.show());
        // A precondition: if the two colours were equal, the comparisons below could not tell an
        // entered field from a left one.
        QVERIFY(enterColour() != windowColour(d.name));
        d.name->setFocus();
        QTRY_VERIFY(d.name->hasFocus());
        QCOMPARE(d.name->palette().color(QPalette::Base), enterColour());
        press(Qt::Key_Return);
        QCOMPARE(d.name->palette().color(QPalette::Base), windowColour(d.name));
        QCOMPARE(d.combo->palette().color(QPalette::Base), enterColour());
        // A combo box is coloured in the Button role as well as Base, so both have to be set on
        // entering and put back on leaving.
        QCOMPARE(d.combo->palette().color(QPalette::Button), enterColour());
        press(Qt::Key_Return);
        QCOMPARE(d.combo->palette().color(QPalette::Button),
                 QApplication::palette(d.combo).color(QPalette::Button));
        QCOMPARE(d.spin->palette().color(QPalette::Base), enterColour());
        // Buttons are no fields.
        d.ok->setFocus();
        QCOMPARE(d.spin->palette().color(QPalette::Base), windowColour(d.spin));
        QVERIFY(d.ok->palette().color(QPalette::Base) != enterColour());
        // The colour is read at the moment of use.
        m_copies.EnterColor = Colours::toBgr(QColor(1, 2, 3));
        d.tel->setFocus();
        QCOMPARE(d.tel->palette().color(QPalette::Base), QColor(1, 2, 3));
    }

    void imeModesMapOntoQt()
    {
        Dialog d(m_copies);
        // The dialog is never shown in this test, so the modes must already take effect when the
        // fields are added.
        QVERIFY(!d.tel->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(d.tel->inputMethodHints() & Qt::ImhLatinOnly);
        QVERIFY(d.name->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(!(d.name->inputMethodHints() & Qt::ImhLatinOnly));
        QCOMPARE(GetImeMode(d.tel), ImeMode::Close);
        QCOMPARE(GetImeMode(d.name), ImeMode::Open);
        // addDateField was given no mode; date fields get Close by themselves.
        QCOMPARE(GetImeMode(d.date), ImeMode::Close);
        QCOMPARE(GetImeMode(d.combo), ImeMode::DontCare);
        QCOMPARE(GetImeMode(d.display), ImeMode::DontCare);
        QCOMPARE(GetImeMode(d.ok), ImeMode::DontCare);
        QCOMPARE(GetImeMode(nullptr), ImeMode::DontCare);
        // A button given a mode is still no input field.
        setImeMode(d.ok, ImeMode::Open);
        QCOMPARE(GetImeMode(d.ok), ImeMode::DontCare);

        // Modes other than open and close change nothing.
        QLineEdit plain;
        const bool enabledBefore = plain.testAttribute(Qt::WA_InputMethodEnabled);
        const Qt::InputMethodHints hintsBefore = plain.inputMethodHints();
        // The mode is remembered for GetImeMode even though the widget's attribute and hints stay
        // as they were.
        setImeMode(&plain, ImeMode::Hira);
        QCOMPARE(plain.testAttribute(Qt::WA_InputMethodEnabled), enabledBefore);
        QCOMPARE(plain.inputMethodHints(), hintsBefore);
        QCOMPARE(GetImeMode(&plain), ImeMode::Hira);
    }

    void imesetActsOnTheFocusedControl()
    {
        Dialog d(m_copies, FormBehaviour::Options{true, false, false});
        QVERIFY(d.show());
        d.tel->setFocus();
        QTRY_VERIFY(d.tel->hasFocus());
        // The telephone field starts out closed, so opening it is a visible change. DontCare must
        // then leave it open, and Close shuts it again.
        Imeset(&d.window, ImeMode::Open);
        QVERIFY(d.tel->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(!(d.tel->inputMethodHints() & Qt::ImhLatinOnly));
        Imeset(&d.window, ImeMode::DontCare);
        QVERIFY(d.tel->testAttribute(Qt::WA_InputMethodEnabled));
        Imeset(&d.window, ImeMode::Close);
        QVERIFY(!d.tel->testAttribute(Qt::WA_InputMethodEnabled));
        // Only the focused control is touched.
        QVERIFY(d.name->testAttribute(Qt::WA_InputMethodEnabled));
    }

    void theImeActions()
    {
        Dialog d(m_copies);
        QAction *imeMode = d.behaviour->A_IMEMODE();
        QAction *trigger = d.behaviour->A_IMEMODE_TRIGGER();
        QVERIFY(imeMode && trigger);
        QCOMPARE(imeMode->text(), QStringLiteral("A_IMEMODE"));
        QCOMPARE(trigger->text(), QStringLiteral("A_IMEMODE_TRIGGER"));
        QCOMPARE(imeMode->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+W")));
        QVERIFY(trigger->shortcut().isEmpty());
        // The action has to belong to the window for its shortcut to work from the fields.
        QVERIFY(d.window.actions().contains(imeMode));

        QSignalSpy ran(imeMode, &QAction::triggered);
        QVERIFY(d.show());
        d.name->setFocus();
        QTRY_VERIFY(d.name->hasFocus());
        // The trigger's key strokes run A_IMEMODE once the focus has settled.
        QTRY_VERIFY(ran.count() >= 1);
        ran.clear();
        // Something switched the method off behind the field's back; entering the
        // telephone field and coming back forces the name field's mode again.
        d.name->setAttribute(Qt::WA_InputMethodEnabled, false);
        d.tel->setFocus();
        // One run for entering the telephone field, a second for returning to the name field, and
        // a third from the shortcut below.
        QTRY_COMPARE(ran.count(), 1);
        d.name->setFocus();
        QTRY_COMPARE(ran.count(), 2);
        QVERIFY(d.name->testAttribute(Qt::WA_InputMethodEnabled));
        // The shortcut itself.
        d.name->setAttribute(Qt::WA_InputMethodEnabled, false);
        QTest::keyClick(d.name, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(ran.count(), 3);
        QVERIFY(d.name->testAttribute(Qt::WA_InputMethodEnabled));
        // The shortcut must be consumed and not leave a letter in the field.
        QCOMPARE(d.name->text(), QString());
    }

    void theTriggerOnOtherControls_data()
    {
        QTest::addColumn<bool>("everyControl");
        QTest::newRow("fields only") << false;
        QTest::newRow("every control") << true;
    }

    void theTriggerOnOtherControls()
    {
        QFETCH(bool, everyControl);
        // Just the third option differs between the rows. It decides whether a button, which is no
        // field, sets off the trigger too: 1 with it, 0 without.
        Dialog d(m_copies, FormBehaviour::Options{true, true, everyControl});
        QSignalSpy triggered(d.behaviour->A_IMEMODE_TRIGGER(), &QAction::triggered);
        QVERIFY(d.show());
        d.name->setFocus();
        QTRY_VERIFY(d.name->hasFocus());
        triggered.clear();
        d.ok->setFocus();
        QTRY_VERIFY(d.ok->hasFocus());
        QCOMPARE(triggered.count(), everyControl ? 1 : 0);
    }

    void windowsWithoutNavigation()
    {
        Dialog d(m_copies, FormBehaviour::Options{false, false, false});
        QVERIFY(!d.behaviour->A_IMEMODE());
        QVERIFY(d.show());
        d.name->setFocus();
        QTRY_VERIFY(d.name->hasFocus());
        // The colour does not depend on the options; with all three off, the key handling and the
        // actions go but the highlight stays.
        QCOMPARE(d.name->palette().color(QPalette::Base), enterColour());
        press(Qt::Key_Down);
        QVERIFY(d.name->hasFocus());
        // The field's own mode still applies.
        QVERIFY(!d.tel->testAttribute(Qt::WA_InputMethodEnabled));
    }

    void anotherWindowDoesNotEndTheEntry()
    {
        Dialog d(m_copies);
        QVERIFY(d.show());
        d.date->setFocus();
        QTRY_VERIFY(d.date->hasFocus());
        QTest::keyClicks(d.date, QStringLiteral("2020/7/6"));
        // Declared after d, so it is destroyed first and leaves its parent's list of children; the
        // parent must never delete an object on the stack.
        QDialog other(&d.window);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Another window took the focus: the field keeps its colour and its text as typed.
        QCOMPARE(d.date->palette().color(QPalette::Base), enterColour());
        QCOMPARE(d.date->text(), QStringLiteral("2020/7/6"));
        other.close();
    }
};

// Supplies main with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(tst_FormBehaviour)
#include "tst_formbehaviour.moc"

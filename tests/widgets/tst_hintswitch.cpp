/*
 * Tests that HintSwitch turns the status tips and tool tips of a window on and off while their
 * texts stay in place. The two helpers send a widget the events that Qt sends when the mouse rests
 * on it, then the tests look at the status bar or at QToolTip. The setting arrives as text through
 * follow() or as a bool through setShowHints(). The second test fixes which widgets are covered:
 * dialogs opened from the window are left out until addWidget() names them.
 */
#include "hintswitch.h"

#include <QDialog>
#include <QHelpEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The event passes from the widget up through its parents until the main window puts the text in
// its status bar.
void askStatusTip(QWidget *widget)
{
    QStatusTipEvent tip(widget->statusTip());
    QApplication::sendEvent(widget, &tip);
}

bool showsToolTip(QWidget *widget)
{
    // Qt hides a tip after a short delay; the last one must be gone before asking.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) {
        // qFail() records the failure without leaving the function. Returning false alone would
        // let a check for a hidden tip pass.
        QTest::qFail("an earlier tool tip stays", __FILE__, __LINE__);
        return false;
    }
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &help);
    QCoreApplication::processEvents();
    // Comparing the text as well keeps the tip of another widget from counting as this one's.
    const bool shown = QToolTip::isVisible() && QToolTip::text() == widget->toolTip();
    QToolTip::hideText();
    return shown;
}

} // namespace

class tst_HintSwitch : public QObject
{
    Q_OBJECT

private slots:
    void hintsFollowTheSetting()
    {
        QMainWindow main;
        auto *child = new QWidget;
        auto *layout = new QVBoxLayout(child);
        auto *button = new QPushButton(QStringLiteral("新規 ［F1］"), child);
        button->setToolTip(QStringLiteral("社員を新規登録します。"));
        button->setStatusTip(QStringLiteral("社員を新規登録します。"));
        layout->addWidget(button);
        main.setCentralWidget(child);
        QStatusBar *statusBar = main.statusBar();
        auto *hints = new HintSwitch(*child);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        QVERIFY(hints->showHints());
        askStatusTip(button);
        QCOMPARE(statusBar->currentMessage(), button->statusTip());
        QVERIFY(showsToolTip(button));

        // Removes the message of the first request, so that the empty text expected below shows
        // that no new one came in.
        statusBar->clearMessage();
        hints->follow(QStringLiteral("False"));
        QVERIFY(!hints->showHints());
        askStatusTip(button);
        QCOMPARE(statusBar->currentMessage(), QString());
        QVERIFY(!showsToolTip(button));
        // The texts stay for the time the hints come back.
        QCOMPARE(button->toolTip(), QStringLiteral("社員を新規登録します。"));

        // Case matters: "true" leaves the hints off, and "True" brings them back.
        hints->follow(QStringLiteral("true"));
        QVERIFY(!hints->showHints());
        hints->follow(QStringLiteral("True"));
        QVERIFY(hints->showHints());
        QVERIFY(showsToolTip(button));
    }

    void dialogsOfTheWindowKeepTheirOwn()
    {
        QWidget window;
        auto *hints = new HintSwitch(window);
        hints->setShowHints(false);
        // Declared after the window so that it is destroyed first. In the reverse order the window
        // would delete a child that lives on the stack.
        QDialog dialog(&window);
        auto *button = new QPushButton(QStringLiteral("登録 ［F11］"), &dialog);
        button->setToolTip(QStringLiteral("登録します。"));
        window.show();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(showsToolTip(button));
        // Unless the window names them.
        hints->addWidget(&dialog);
        // addWidget() takes effect at once with the setting already in force, and reaches the
        // button inside the dialog.
        QVERIFY(!showsToolTip(button));
    }
};

QTEST_MAIN(tst_HintSwitch)
#include "tst_hintswitch.moc"

/*
 * Opens the calendar picker on a settings file in a temporary folder and checks where it appears,
 * what it leaves behind in the file, and which ways of closing it count as a choice. A new store
 * is made for each test and each data row, and the pickers are built on the stack inside the test
 * bodies, so they are gone before the store is. The global F_calendar is expected to point at the
 * living picker and to be null once it is destroyed.
 */
#include "settingskeys.h"
#include "settingsstore.h"
#include "testenvironment.h"
#include "tf_calendar.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QtTest>

#include <memory>

class tst_Calendar : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;

    // The window has to be on the screen before a test clicks or types in it. The result is false
    // when it does not appear within Qt's time limit, so callers wrap this in QVERIFY.
    bool showAndWait(TF_calendar &picker)
    {
        picker.show();
        return QTest::qWaitForWindowExposed(&picker);
    }

private slots:
    void initTestCase() { TestEnvironment::isolate(); }

    void init()
    {
        // The temporary folder lives as long as the test object, so a place stored by the test
        // before would still be in the file. It is removed before the store opens it.
        QFile::remove(m_dir.filePath(QStringLiteral("CLOCKLOG.conf")));
        m_store = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("CLOCKLOG.conf")));
    }

    void cleanup() { m_store.reset(); }

    void placeFromTheStore_data()
    {
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QPoint>("expected");
        // An empty text stands for a value that is not there at all.
        QTest::newRow("missing") << QString() << QString() << QPoint(120, 120);
        // Left is the x value and top the y value, so top 200 and left 300 give the point (300,
        // 200).
        QTest::newRow("both stored") << QStringLiteral("200") << QStringLiteral("300") << QPoint(300, 200);
        // The two values count only as a pair: with top missing, the good left of 300 is dropped
        // too and both fall back to 120.
        QTest::newRow("top missing") << QString() << QStringLiteral("300") << QPoint(120, 120);
        QTest::newRow("left unreadable")
            << QStringLiteral("200") << QStringLiteral("abc") << QPoint(120, 120);
        // "2x" is not read as 2. The text must be a number as a whole.
        QTest::newRow("top unreadable") << QStringLiteral("2x") << QStringLiteral("40") << QPoint(120, 120);
    }

    void placeFromTheStore()
    {
        QFETCH(QString, top);
        QFETCH(QString, left);
        QFETCH(QPoint, expected);
        if (!top.isEmpty())
            m_store->writeString(SettingsKeys::FCalendar, SettingsKeys::Top, top);
        if (!left.isEmpty())
            m_store->writeString(SettingsKeys::FCalendar, SettingsKeys::Left, left);
        TF_calendar picker(*m_store);
        QCOMPARE(picker.pos(), expected);
        QCOMPARE(F_calendar, &picker);
    }

    void placeIsKeptForTheNextPicker()
    {
        {
            // The inner block ends the picker's life before the store is read.
            TF_calendar picker(*m_store);
            picker.move(333, 222);
        }
        QCOMPARE(F_calendar, nullptr);
        // The fallback of -1 differs from the values expected, so a key that was not written fails
        // here.
        QCOMPARE(m_store->readInt(SettingsKeys::FCalendar, SettingsKeys::Top, -1), 222);
        QCOMPARE(m_store->readInt(SettingsKeys::FCalendar, SettingsKeys::Left, -1), 333);
        // Written to the file, not only held in memory.
        SettingsStore reread(m_store->fileName());
        QCOMPARE(reread.readInt(SettingsKeys::FCalendar, SettingsKeys::Top, -1), 222);
        TF_calendar next(*m_store);
        QCOMPARE(next.pos(), QPoint(333, 222));
    }

    void okReturnsTheChosenDay()
    {
        TF_calendar picker(*m_store);
        picker.setWindowTitle(QStringLiteral("出勤日"));
        picker.setStartDate(QDate(2021, 3, 10));
        QVERIFY(showAndWait(picker));
        QCOMPARE(picker.MonthCalendar1->selectedDate(), QDate(2021, 3, 10));
        QVERIFY(!picker.isAccepted());
        picker.MonthCalendar1->setSelectedDate(QDate(2021, 3, 12));
        picker.B_OK->click();
        QVERIFY(picker.isAccepted());
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.date(), QDate(2021, 3, 12));
        QCOMPARE(picker.windowTitle(), QStringLiteral("出勤日"));
    }

    void cancelAndEscapeReturnNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << QStringLiteral("cancel");
        QTest::newRow("escape") << QStringLiteral("escape");
        QTest::newRow("close box") << QStringLiteral("close");
    }

    void cancelAndEscapeReturnNothing()
    {
        QFETCH(QString, how);
        TF_calendar picker(*m_store);
        picker.setStartDate(QDate(2021, 3, 10));
        QVERIFY(showAndWait(picker));
        // The day is changed before leaving, so the test also shows that a new selection alone
        // does not count as accepted.
        picker.MonthCalendar1->setSelectedDate(QDate(2021, 3, 12));
        if (how == QStringLiteral("cancel"))
            picker.B_CANCEL->click();
        else if (how == QStringLiteral("escape"))
            QTest::keyClick(picker.MonthCalendar1, Qt::Key_Escape);
        else
            picker.close();
        QVERIFY(!picker.isVisible());
        QVERIFY(!picker.isAccepted());
        QCOMPARE(picker.result(), int(QDialog::Rejected));
    }

    void showingAgainForgetsAnEarlierOk()
    {
        TF_calendar picker(*m_store);
        QVERIFY(showAndWait(picker));
        picker.B_OK->click();
        QVERIFY(picker.isAccepted());
        // The same picker object is shown a second time, because the flag under test is state left
        // over from the first showing.
        QVERIFY(showAndWait(picker));
        QVERIFY(!picker.isAccepted());
        picker.B_CANCEL->click();
        QVERIFY(!picker.isAccepted());
    }

    void enterOnADayIsOk()
    {
        TF_calendar picker(*m_store);
        picker.setStartDate(QDate(2020, 2, 28));
        QVERIFY(showAndWait(picker));
        picker.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        // The calendar passes its focus to an inner view, which is the widget that handles the
        // keys.
        QWidget *view =
            picker.MonthCalendar1->focusProxy() ? picker.MonthCalendar1->focusProxy() : picker.MonthCalendar1;
        // 2020 is a leap year, so one step right from 28 February is the 29th and not 1 March.
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(picker.isAccepted());
        QCOMPARE(picker.date(), QDate(2020, 2, 29));
    }

    void todayIsMarkedAndOkIsTheDefault()
    {
        TF_calendar picker(*m_store);
        QCOMPARE(picker.startDate(), QDate::currentDate());
        QVERIFY(picker.B_OK->isDefault());
        QCOMPARE(picker.B_OK->text(), QStringLiteral("OK"));
        QCOMPARE(picker.B_CANCEL->text(), QStringLiteral("キャンセル"));
        const QTextCharFormat today = picker.MonthCalendar1->dateTextFormat(QDate::currentDate());
        QCOMPARE(today.fontWeight(), int(QFont::Bold));
        const QTextCharFormat tomorrow =
            picker.MonthCalendar1->dateTextFormat(QDate::currentDate().addDays(1));
        QVERIFY(tomorrow.fontWeight() != int(QFont::Bold));
        // Qt::Tool consists of several bits and testFlag() wants them all, so a plain dialog
        // window does not pass.
        QVERIFY(picker.windowFlags().testFlag(Qt::Tool));
        // Sized to the calendar with the button column beside it.
        const QSize calendar = picker.MonthCalendar1->size();
        QVERIFY(picker.width() >= calendar.width() + picker.B_OK->width());
        QVERIFY(picker.height() >= calendar.height());
        QVERIFY(picker.B_OK->geometry().left() >= picker.MonthCalendar1->geometry().right());
    }
};

QTEST_MAIN(tst_Calendar)
#include "tst_calendar.moc"

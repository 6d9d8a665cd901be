#include "acceptingprompter.h"
#include "cardsheet.h"
#include "clocklogerror.h"
#include "clockpunch.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fbtestserver.h"
#include "recordset.h"
#include "testservices.h"
#include "tf_clocklog_sub.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QDate kDay(2030, 7, 3);

// Another PC whose transaction changed a card and does not end (its network went away): the
// row stays locked until the server notices, which the test stands in for by letting go
// after a while on its own.
class CardHolder final
{
public:
    // Returns only when the update has been made or has failed, so check error() before relying on
    // the lock.
    CardHolder(const QString &location, const QVariant &cardId)
    {
        // Started in the body, not in the initializer list: m_thread is declared first, and the
        // thread uses the mutex and flags declared after it.
        m_thread = std::thread([this, location, cardId] {
            FbConnection other(QStringLiteral("OTHER"));
            try {
                other.setDatabase(location);
                other.setAccount(FbTestServer::account());
                other.connect();
                other.startTransaction();
                other.execute(QStringLiteral("UPDATE T_CLOCKLOG SET BIKOU = :B WHERE CARD_ID = :ID"),
                              {{QStringLiteral("B"), QStringLiteral("別のPCで編集中")},
                               {QStringLiteral("ID"), cardId}});
            } catch (const ClockLogError &e) {
                // An exception leaving the thread function would end the whole program. The text
                // is written before m_held is set under the mutex, so the constructor's caller can
                // read it without locking.
                m_error = e.message();
            }
            std::unique_lock lock(m_mutex);
            // Set after a failure too, otherwise the constructor would wait forever.
            m_held = true;
            m_changed.notify_all();
            // The condition also covers a stop requested before this wait begins, and wake-ups
            // without a cause.
            m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_stop; });
            // Set before the rollback: a write that was blocked until the row came free then finds
            // the flag already true, and the test notices.
            m_released = true;
            lock.unlock();
            other.rollback();
            other.disconnect();
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    ~CardHolder()
    {
        {
            // The lock must be given up before the join, because the thread needs the mutex to
            // return from its wait.
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Q_DISABLE_COPY_MOVE(CardHolder)

    QString error() const { return m_error; }
    // True once the other transaction ended: whatever waited for it only returned then.
    bool released() const { return m_released; }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_stop = false;
    // Atomic because the test reads it without taking the mutex.
    std::atomic<bool> m_released = false;
    QString m_error;
};

} // namespace

// A write meets a card that another client's transaction holds and never ends. The write
// waits a few seconds at most and is then reported as the conflict it is, while the other
// transaction still holds the card.
class tst_LockTimeout : public QObject
{
    Q_OBJECT

    QString m_location;

    // Services whose attendance connection reaches the fixture's server, with one employee
    // and the sheet of kDay's month open.
    struct Fixture
    {
        explicit Fixture(const QString &location)
        {
            // The order matters: the database, today's date and the month are set before the
            // employee text, which opens the sheet.
            FbTestServer::useDatabase(*s.modules, location);
            sheet = std::make_unique<CardSheet>(s.modules->DM_db_m, s.modules->DM_db_lookup);
            sheet->setToday(kDay);
            sheet->setYearMonth(kDay.year(), kDay.month());
            opened =
                sheet->setEmployeeText(CardSheet::listText(QStringLiteral("0001"), QStringLiteral("山田")));
        }
        QVariant cardId() const
        {
            return sheet->cards().value(sheet->findCard(kDay), QStringLiteral("CARD_ID"));
        }

        // Declared before the sheet, which is built on its modules, so the sheet is destroyed
        // first.
        TestServices s;
        std::unique_ptr<CardSheet> sheet;
        CardSheet::OpenResult opened = CardSheet::OpenResult::NothingChosen;
    };

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        const FbTestServer server = FbTestServer::fixture();
        QVERIFY2(server.isConfigured(), "the fixture's server is not running");
        try {
            m_location = server.createAttendanceDatabase(QStringLiteral("locktimeout.fdb"));
            FbTestServer::addEmployee(m_location, 1, QStringLiteral("0001"), QStringLiteral("山田"));
        } catch (const ClockLogError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    void punchOnAHeldCardIsAConflict()
    {
        Fixture f(m_location);
        QCOMPARE(f.opened, CardSheet::OpenResult::Opened);
        // Destroyed before the fixture, and its destructor ends the 20 second wait early. The
        // holder changed only BIKOU, but Firebird locks the whole row, so writing the arrival time
        // conflicts as well.
        const CardHolder holder(m_location, f.cardId());
        QVERIFY2(holder.error().isEmpty(), qPrintable(holder.error()));

        AcceptingPrompter prompter;
        ClockPunch punch(*f.sheet, f.s.modules->DM_db_m, f.s.modules->DM_db_lookup, prompter);
        QElapsedTimer waited;
        waited.start();
        const ClockPunch::Result result = punch.A_IN_TIME(DateTimes::make(kDay, QTime(9, 0)));
        qInfo("the punch gave up after %lld ms", waited.elapsed());
        QVERIFY2(!holder.released(), "the punch waited for the other transaction to end");
        QCOMPARE(result.outcome, ClockPunch::Outcome::Conflict);
        QCOMPARE(result.message, ClockPunch::conflictMessage());
        QCOMPARE(prompter.messages, QStringList{ClockPunch::conflictMessage()});
        // A failed punch leaves nothing pending on the sheet, unlike the editor below, which keeps
        // what was typed.
        QVERIFY(!f.sheet->cards().hasPendingChanges());
    }

    void editorSaveOnAHeldCardIsAConflict()
    {
        Fixture f(m_location);
        QCOMPARE(f.opened, CardSheet::OpenResult::Opened);
        f.sheet->cards().moveTo(f.sheet->findCard(kDay));
        const CardHolder holder(m_location, f.cardId());
        QVERIFY2(holder.error().isEmpty(), qPrintable(holder.error()));

        TF_clocklog_sub editor(f.s, *f.sheet, &f.s.mainWindow);
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.DBE_BIKOU->setFocus();
        QTest::keyClicks(editor.DBE_BIKOU, QStringLiteral("late"));
        QElapsedTimer waited;
        waited.start();
        editor.A_COMMIT->trigger();
        qInfo("the save gave up after %lld ms", waited.elapsed());
        QVERIFY2(!holder.released(), "the save waited for the other transaction to end");
        QCOMPARE(f.s.script.messageTexts(), QStringList{ClockPunch::conflictMessage()});
        QCOMPARE(f.s.script.messages().first().icon, Interaction::Icon::Error);
        QVERIFY(editor.isVisible());
        // What the user typed waits in the editor alone, never in the sheet's record set.
        QVERIFY(editor.card().hasPendingChanges());
        QVERIFY(!f.sheet->cards().hasPendingChanges());
    }
};

// The editor is a widget, so this one needs a full QApplication.
QTEST_MAIN(tst_LockTimeout)
#include "tst_locktimeout.moc"

/*
 * Starts a PcscCardWatcher in the test's own process and follows it through signal spies and its
 * state(), while VirtualCardProcess moves the card and stops or starts the daemon. The watcher
 * reports later, through the event loop, so each step waits with a QTRY macro before the next one
 * begins. The daemon is shared by all the tests here, so a test that stops it has to start it
 * again.
 */
#include "pcsccardwatcher.h"
#include "virtualcardprocess.h"

#include <QSignalSpy>
#include <QtTest>

// The reader as pcscd shows it: the tests' card laid on the virtual reader and taken away,
// several cards in turn, and the reader gone and back.
class tst_PcscCardWatcher : public QObject
{
    Q_OBJECT

    using State = PcscCardWatcher::ReaderState;

private slots:
    void initTestCase()
    {
        if (!VirtualCardProcess::available())
            QFAIL("run through tests/iccard/withpcscd.sh");
    }

    void everyTouchIsToldOnce()
    {
        PcscCardWatcher watcher;
        QSignalSpy touched(&watcher, &PcscCardWatcher::cardTouched);
        watcher.start();
        // Waiting for Ready first makes the card below an arrival; a card already lying there has
        // its own test.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.state(), State::Ready, 10000);

        VirtualCardProcess card;
        QVERIFY(card.insert(QStringLiteral("012E4CD12A3B4C5D")));
        QTRY_COMPARE_WITH_TIMEOUT(touched.size(), 1, 10000);
        QCOMPARE(touched.at(0).at(0).toString(), QStringLiteral("012E4CD12A3B4C5D"));
        QVERIFY(touched.at(0).at(1).toString().contains(QStringLiteral("ClockLog Test Reader")));

        // Left on the reader it is not told again; taken away and laid again, it is.
        QVERIFY(card.remove());
        QVERIFY(card.insert(QStringLiteral("04A1B2C3")));
        QTRY_COMPARE_WITH_TIMEOUT(touched.size(), 2, 10000);
        QCOMPARE(touched.at(1).at(0).toString(), QStringLiteral("04A1B2C3"));
        QVERIFY(card.remove());
        // The identifier is the same as the last one, so a third signal shows that taking the card
        // away is what makes it count anew.
        QVERIFY(card.insert(QStringLiteral("04A1B2C3")));
        QTRY_COMPARE_WITH_TIMEOUT(touched.size(), 3, 10000);
        QCOMPARE(touched.size(), 3);
    }

    void aCardLyingThereWhenTheWatchStartsIsRead()
    {
        VirtualCardProcess card;
        // Laid down before start(), so the signal has to come from the watcher's first look at the
        // reader, not from a change.
        QVERIFY(card.insert(QStringLiteral("0102030405060708")));
        PcscCardWatcher watcher;
        QSignalSpy touched(&watcher, &PcscCardWatcher::cardTouched);
        watcher.start();
        QTRY_COMPARE_WITH_TIMEOUT(touched.size(), 1, 10000);
        QCOMPARE(touched.at(0).at(0).toString(), QStringLiteral("0102030405060708"));
    }

    void readerGoneAndBack()
    {
        PcscCardWatcher watcher;
        QSignalSpy touched(&watcher, &PcscCardWatcher::cardTouched);
        QSignalSpy states(&watcher, &PcscCardWatcher::stateChanged);
        watcher.start();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.state(), State::Ready, 10000);

        QVERIFY(VirtualCardProcess::stopDaemon());
        // Either state may be seen once the daemon stops. Waiting for one of them keeps the Ready
        // below from being the old one.
        QTRY_VERIFY_WITH_TIMEOUT(
            watcher.state() == State::ServiceMissing || watcher.state() == State::NoReader, 10000);
        QVERIFY(VirtualCardProcess::startDaemon());
        QTRY_COMPARE_WITH_TIMEOUT(watcher.state(), State::Ready, 15000);

        VirtualCardProcess card;
        QVERIFY(card.insert(QStringLiteral("04A1B2C3")));
        QTRY_COMPARE_WITH_TIMEOUT(touched.size(), 1, 10000);
        // Every state passed was told, in order, ending ready.
        QVERIFY(states.size() >= 3);
        QCOMPARE(states.last().at(0).value<State>(), State::Ready);
    }

    void noReaderIsSaid()
    {
        // Stopped before the watcher exists, so it starts with no reader instead of losing one.
        QVERIFY(VirtualCardProcess::stopDaemon());
        PcscCardWatcher watcher;
        watcher.start();
        QTRY_VERIFY_WITH_TIMEOUT(
            watcher.state() == State::ServiceMissing || watcher.state() == State::NoReader, 10000);
        QVERIFY(!PcscCardWatcher::stateText(watcher.state()).isEmpty());
        watcher.stop();
        // Qt Test runs the slots in the order they are declared, and the next one needs the
        // daemon.
        QVERIFY(VirtualCardProcess::startDaemon());
    }

    void aReaderOfAnotherNameIsNotUsed()
    {
        // The virtual reader's name holds "ClockLog Test Reader" and not this text, so the watcher
        // has to pass it over and report NoReader with a reader present.
        PcscCardWatcher watcher(QStringLiteral("RC-S300"));
        watcher.start();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.state(), State::NoReader, 10000);
    }
};

QTEST_GUILESS_MAIN(tst_PcscCardWatcher)
#include "tst_pcsccardwatcher.moc"

#include "clocklogapplication.h"
#include "qtinteraction.h"
#include "terminationrequest.h"
#include "terminationsignals.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>

// How a termination signal reaches the event loop and how the program then leaves: through
// the main window's close, after every open dialog has been cancelled, asking nothing.
class tst_TerminationRequest : public QObject
{
    Q_OBJECT

private slots:
    void signalsArriveOnTheEventLoop()
    {
        struct sigaction before
        {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &before), 0);
        {
            TerminationSignals termination;
            QVERIFY(termination.install());
            QSignalSpy received(&termination, &TerminationSignals::received);
            QCOMPARE(::raise(SIGTERM), 0);
            QCOMPARE(::raise(SIGHUP), 0);
            QCOMPARE(::raise(SIGINT), 0);
            QTRY_COMPARE(received.count(), 3);
            QCOMPARE(received.at(0).at(0).toInt(), int(SIGTERM));
            QCOMPARE(received.at(1).at(0).toInt(), int(SIGHUP));
            QCOMPARE(received.at(2).at(0).toInt(), int(SIGINT));
            // Installing again (after the databases attached) keeps one delivery per signal.
            QVERIFY(termination.install());
            QCOMPARE(::raise(SIGTERM), 0);
            QTRY_COMPARE(received.count(), 4);
            // A second delivery would already wait in the socket (the handler writes before
            // raise() returns): one more pass of the event loop would read it.
            QCoreApplication::processEvents();
            QCOMPARE(received.count(), 4);
        }
        // The handler that was there before comes back.
        struct sigaction after
        {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &after), 0);
        QVERIFY(after.sa_handler == before.sa_handler);
    }

    void closesTheMainWindowAndStopsAsking()
    {
        QWidget window;
        window.show();
        QtInteraction interaction;
        TerminationRequest request(application(), interaction, window);
        request.start();
        // Nothing happens on the caller's stack.
        QVERIFY(window.isVisible());
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(interaction.unattended());
        // The question of an editor's close box gets its cautious answer without a box.
        QCOMPARE(interaction.message(
                     &window, Interaction::Icon::Confirmation, QStringLiteral("内容を保存しますか？"),
                     Interaction::Buttons(Interaction::Yes) | Interaction::No | Interaction::Cancel,
                     Interaction::Yes),
                 Interaction::Cancel);
        QDialog dialog;
        QCOMPARE(interaction.exec(dialog), int(QDialog::Rejected));
    }

    void cancelsOpenDialogsBeforeTheWindowCloses()
    {
        QWidget window;
        window.show();
        QtInteraction interaction;
        TerminationRequest request(application(), interaction, window);

        // An editor with a question open over it, as after the editor's close box was used.
        QDialog editor(&window);
        QDialog question(&editor);
        int editorResult = -1;
        int questionResult = -1;
        bool windowOpenWhenEditorReturned = false;
        bool done = false;
        QTimer::singleShot(0, &window, [&] {
            QTimer::singleShot(0, &editor, [&] {
                QTimer::singleShot(0, &question, [&] { request.start(); });
                questionResult = question.exec();
            });
            editorResult = editor.exec();
            windowOpenWhenEditorReturned = window.isVisible();
            done = true;
        });
        QTRY_VERIFY(done);
        QCOMPARE(questionResult, int(QDialog::Rejected));
        QCOMPARE(editorResult, int(QDialog::Rejected));
        // The window closed only once the dialogs' loops had ended.
        QVERIFY(windowOpenWhenEditorReturned);
        QTRY_VERIFY(!window.isVisible());
    }

private:
    static ClockLogApplication &application() { return *static_cast<ClockLogApplication *>(qApp); }
};

int main(int argc, char **argv)
{
    ClockLogApplication application(argc, argv);
    // The last window closing must not end the test's own event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    tst_TerminationRequest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminationrequest.moc"

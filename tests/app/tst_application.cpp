/*
 * Checks the configured application object: locale, Qt's translations, identity, the reporting of
 * errors thrown in event handlers, and the lookup of shipped files. main() builds and configures
 * the ClockLogApplication before the tests run, and initTestCase() fetches that same object and
 * points its error reports at m_script. Raiser supplies handlers that throw, and init() empties
 * the script so that each test counts messages from zero.
 */
#include "clocklogapplication.h"
#include "errorreport.h"
#include "programentry.h"
#include "programfiles.h"
#include "scriptedinteraction.h"
#include "testenvironment.h"
#include "toolicons.h"

#include "buildconfig.h"
#include "clocklogerror.h"

#include <QDate>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QTest>

#include <stdexcept>

namespace {

// An object whose handler of user events raises the error it was given.
class Raiser final : public QObject
{
public:
    std::function<void()> raise;
    int handled = 0;

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Counted before raising, so that events that fail are in the totals too.
        ++handled;
        if (raise)
            raise();
        return true;
    }
};

} // namespace

class tst_Application : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestEnvironment::isolate();
        // The cast holds because main() creates a ClockLogApplication and no plain QApplication.
        m_app = static_cast<ClockLogApplication *>(QCoreApplication::instance());
        m_app->setErrorInteraction(&m_script);
    }

    void init() { m_script.clear(); }

    // In main() the application outlives the test object, so its pointer to m_script has to be
    // withdrawn here.
    void cleanupTestCase() { m_app->setErrorInteraction(nullptr); }

    void datesIgnoreTheSystemLocale()
    {
        // A one-digit month and day show the zero padding, and the last line proves that the text
        // reads back to the same date.
        QCOMPARE(QLocale().dateFormat(QLocale::ShortFormat), QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(QLocale().toString(QDate(2020, 7, 6), QLocale::ShortFormat), QStringLiteral("2020/07/06"));
        QCOMPARE(QLocale().toDate(QStringLiteral("2020/07/06"), QLocale::ShortFormat), QDate(2020, 7, 6));
    }

    void qtSpeaksJapanese()
    {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
        // Only the beginning is compared, which leaves room for a mnemonic after the word.
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "&Yes").startsWith(QStringLiteral("はい")));
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "&No").startsWith(QStringLiteral("いいえ")));
    }

    void programIdentity()
    {
        // No display name of its own: on X11 Qt would append it to every window title.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("QUILLMARK"));
        const QStringList families = QApplication::font().families();
        QCOMPARE(families.value(0), QStringLiteral("MS PGothic"));
        QCOMPARE(families.value(1), QStringLiteral("IPAPGothic"));
        QCOMPARE(QApplication::font().pixelSize(), 12);
    }

    void desktopIdentity()
    {
        // The installed menu entry is named after this, and its icon is the window icon's drawing.
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(CLOCKLOG_APP_ID));
        const QImage windowIcon = QApplication::windowIcon().pixmap(QSize(32, 32)).toImage();
        // Checked first, because two empty images would compare equal if the drawing could not be
        // rendered.
        QVERIFY(!windowIcon.isNull());
        QCOMPARE(windowIcon, ToolIcons::application().pixmap(QSize(32, 32)).toImage());
    }

    void errorInEventHandlerIsReported_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("text");
        QTest::newRow("program's own error") << true << QStringLiteral("社員コードが重複しています。");
        QTest::newRow("standard exception") << false << QStringLiteral("vector::_M_range_check");
    }

    void errorInEventHandlerIsReported()
    {
        QFETCH(bool, own);
        QFETCH(QString, text);
        Raiser raiser;
        raiser.raise = [own, text] {
            if (own)
                throw ClockLogError(text);
            throw std::out_of_range(text.toStdString());
        };
        QEvent sent(QEvent::User);
        // The exception must not leave sendEvent(); the event merely counts as not handled.
        QVERIFY(!QCoreApplication::sendEvent(&raiser, &sent));
        QCOMPARE(m_script.messageTexts(), QStringList{text});
        QCOMPARE(m_script.messages().first().icon, Interaction::Icon::Error);
        QCOMPARE(m_script.messages().first().buttons, Interaction::Buttons(Interaction::Ok));

        // Through the event loop as well, and the loop carries on with the next event.
        raiser.raise = [&raiser, text] {
            // The sent event made handled 1, so the first posted event makes it 2 and throws,
            // while the second makes it 3 and passes.
            if (raiser.handled == 2)
                throw ClockLogError(text);
        };
        QCoreApplication::postEvent(&raiser, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&raiser, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(raiser.handled, 3);
        // One message from the sent event and one from the first posted event.
        QCOMPARE(m_script.messages().size(), 2);
    }

    // The first event throws and opens a box; the box sends a second event, which throws as well.
    // Both reach the handler, so handled is 2, but just one box is shown.
    void errorWhileReportingIsNotStacked()
    {
        Raiser raiser;
        // An interaction whose box delivers an event that fails again, as a repaint behind an
        // open box would.
        class Reentrant final : public Interaction
        {
        public:
            Raiser *raiser = nullptr;
            int shown = 0;
            Button message(QWidget *, Icon, const QString &, Buttons, Button) override
            {
                ++shown;
                QEvent again(QEvent::User);
                QCoreApplication::sendEvent(raiser, &again);
                return Ok;
            }
            // The requests this test does not use are answered as cancelled.
            QString saveFileName(QWidget *, const FileRequest &) override { return {}; }
            QString openFileName(QWidget *, const FileRequest &) override { return {}; }
            QString folderName(QWidget *, const QString &, const QString &) override { return {}; }
            std::optional<QColor> colour(QWidget *, const QColor &, QStringList &) override { return {}; }
            int exec(QDialog &) override { return 0; }
        } reentrant;
        reentrant.raiser = &raiser;
        raiser.raise = [] { throw ClockLogError(QStringLiteral("描画できません。")); };
        m_app->setErrorInteraction(&reentrant);
        QEvent first(QEvent::User);
        QCoreApplication::sendEvent(&raiser, &first);
        // Put back ahead of the comparisons: a failing one leaves the function, and the
        // application would keep a pointer to the local object.
        m_app->setErrorInteraction(&m_script);
        QCOMPARE(reentrant.shown, 1);
        QCOMPARE(raiser.handled, 2);
    }

    void commandHelper()
    {
        bool ran = false;
        // run() answers true when the command came to its end, and false after showing the text of
        // what it threw.
        QVERIFY(ErrorReport::run(m_script, nullptr, [&ran] { ran = true; }));
        QVERIFY(ran);
        QVERIFY(m_script.messages().isEmpty());
        QVERIFY(!ErrorReport::run(m_script, nullptr, [] { throw std::runtime_error("disk full"); }));
        QCOMPARE(m_script.messageTexts(), QStringList{QStringLiteral("disk full")});
    }

    void dataFiles()
    {
        const QString xls = ProgramFiles::dataFile(QStringLiteral("print/clocklog.xls"));
        QVERIFY2(QFileInfo::exists(xls), qPrintable(xls));
        QVERIFY(xls.endsWith(QStringLiteral("/print/clocklog.xls")));
        const QString missing = ProgramFiles::dataFile(QStringLiteral("マニュアル-none.pdf"));
        QVERIFY(!QFileInfo::exists(missing));
        // A name found nowhere comes back as a path in the first data folder. The added "/x" makes
        // absolutePath() yield that folder itself, not its parent.
        QCOMPARE(QFileInfo(missing).absolutePath(),
                 QFileInfo(ProgramFiles::dataFolders().first() + QStringLiteral("/x")).absolutePath());
        QCOMPARE(ProgramFiles::productVersion(), QStringLiteral(CLOCKLOG_VERSION));
    }

private:
    ClockLogApplication *m_app = nullptr;
    ScriptedInteraction m_script;
};

int main(int argc, char **argv)
{
    // Written out in place of QTEST_MAIN, which would create a plain QApplication without the
    // program's configuration.
    ClockLogApplication application(argc, argv);
    ProgramEntry::configure(application);
    tst_Application test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"

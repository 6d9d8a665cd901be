/*
 * Drives the real main window through start-up, menus, child windows, password-guarded commands,
 * backup and exit, and reads the outcome back from the window, the settings store, the data
 * modules and the recorded messages. A test builds an AppFixture, writes its settings and script
 * first and then calls start(), because the connection is made, or has failed, by the time start()
 * returns. Answers to dialogs are queued on the scripted interaction before the command that opens
 * them, and the fake process runner records which tools would have run. The first activation goes
 * on in queued steps, so tests that need its result show the window and poll with QTRY. One
 * database is shared through the run; tests that drop a column or add employees and cards make
 * their own.
 */
#include "appfixture.h"

#include "backupfailurelog.h"

#include "buildconfig.h"
#include "clocklogerror.h"
#include "colours.h"
#include "datagrid.h"
#include "datetimes.h"
#include "gridlayoutfile.h"
#include "mdichild.h"
#include "settingsdefaults.h"
#include "smallfilesystem.h"
#include "testenvironment.h"
#include "tf_clocklog.h"
#include "tf_close.h"
#include "tf_password.h"
#include "tf_sysinfo.h"
#include "unsettledcardchanges.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace K = SettingsKeys;

namespace {

// Delivers what is queued now and what that queues in turn: queued calls and posted events
// are how the windows react to an activation or to the end of the start-up, so a check made
// afterwards sees their result without guessing how long they take.
void deliverQueued()
{
    // The fixed number of rounds follows a chain of queued calls a few links deep without a timer.
    // It suits posted work only: what depends on the window system, such as an activation, has to
    // be waited for first, as the callers do with qWaitForWindowActive and QTRY.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The checks of a failed connection over the network, as the user must read them
// (full-width indents).
const QString kNetworkChecks = QStringLiteral("※アプリケーションをネットワークで使用していて、このコンピュー"
                                              "タが\r\n　クライアントの場合は以下の点も確認して"
                                              "ください。\r\n\r\n　①　サーバが起動しているか。\r\n　②　ネット"
                                              "ワークが切断されていないか。\r\n　③　ファイア"
                                              "ウォールでポートの3050番が塞がれていないか。\r\n　④　アプリケ"
                                              "ーションの環境設定に正しい接続情報が登録されて"
                                              "いるか。");

// A child window that notes, when it closes, what the program's state was at that moment.
class RecordingChild final : public QWidget, public MdiChild
{
public:
    // The log, the modules and the runner are held by reference and used in closeEvent(), so they
    // must live at least until the child has closed.
    RecordingChild(const QString &name, QStringList &log, const DataModules &modules,
                   const FakeProcessRunner &runner, bool withMenu = false)
        : m_name(name), m_log(log), m_modules(modules), m_runner(runner)
    {
        setWindowTitle(name);
        // The menu has the widget as parent and goes with it. Without withMenu the pointer stays
        // null, which is how mergedMenu() says that this child brings no menu.
        if (withMenu)
            m_menu = new QMenu(QStringLiteral("編集(&E)"), this);
    }

    // Hands out the same menu at each call: childMenuIsMergedWhileActive finds it in the menu bar
    // by comparing menuAction() pointers, which a menu built afresh would not match.
    QMenu *mergedMenu() const override { return m_menu; }
    void A_GRID_COLOR_CHANGE() override { ++colourChanges; }
    void setShowHint(bool show) override { hints = show; }

    int colourChanges = 0;
    bool hints = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The state is noted before the base class accepts the close. The bool is formatted as a
        // number and the runner's calls are counted so far, so "B db=1 backups=0" reads: B closed
        // while the database was still connected and before any tool had been started.
        m_log << QStringLiteral("%1 db=%2 backups=%3")
                     .arg(m_name)
                     .arg(m_modules.DM_db_m.SQLC_DB.isConnected())
                     .arg(m_runner.runs.size());
        QWidget::closeEvent(event);
    }

private:
    QString m_name;
    QStringList &m_log;
    const DataModules &m_modules;
    const FakeProcessRunner &m_runner;
    QMenu *m_menu = nullptr;
};

// Separators become "-", so that one list comparison checks the order, the wording and the
// grouping of a menu together.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QSize workArea()
{
    // Only the size is taken, not the origin, so a position worked out from it counts from the
    // corner of the screen.
    return QGuiApplication::primaryScreen()->availableGeometry().size();
}

// Cancels the password prompt.
int cancelPassword(QDialog &dialog)
{
    // reject() sets the result even on a dialog that was not shown, so the handler can return what
    // exec() would have returned. Nothing here is particular to the password prompt, and
    // guardedCommandOpensItsWindow uses it to dismiss the dialog that follows the prompt too.
    dialog.reject();
    return dialog.result();
}

// Stands in for the desktop's browser: QDesktopServices hands it the addresses it would open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Found by its name at run time: the test passes "open" to setUrlHandler() as a string.
    // Renaming the slot, or moving it out of the slots section, would still compile but leave the
    // address undelivered.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Qt Test runs each private slot as a test, calls initTestCase and cleanupTestCase once around
// them, and runs a test with a matching _data slot once per row. A helper such as
// startWithWorkingTools therefore has to stay outside the slots section, or it would be taken for
// a test.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The environment is prepared before the first database is made. The company name written
        // afterwards is what readyWithCachesOpen and sysinfoShowsVersions expect to read back, so
        // a change here has to be followed there.
        TestDatabase::initEnvironment();
        m_db = std::make_unique<TestDatabase>();
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET KAISYA_NAME = :N"),
                   {{QStringLiteral("N"), QStringLiteral("株式会社クイルマーク")}});
    }
    void cleanupTestCase() { m_db.reset(); }

    void readyWithCachesOpen()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        QCOMPARE(F_main, &w);
        QVERIFY(!w.startupFailed());
        QVERIFY(app.modules->DM_db_m.SQLC_DB.isConnected());
        QVERIFY(app.modules->DM_db_m.SQLC_ZIP.isConnected());
        QVERIFY(app.modules->DM_db_lookup.CDS_T_KAISYA.isOpen());
        QVERIFY(app.modules->DM_db_lookup.CDS_T_SYAIN.isOpen());
        QCOMPARE(app.modules->DM_db_lookup.kaisyaName(), QStringLiteral("株式会社クイルマーク"));
        QCOMPARE(w.databaseLocation(), m_db->attendancePath());
        QVERIFY(app.script.messages().isEmpty());
        // Has to be checked before show(): the constructor leaves the command disabled, and the
        // activation below changes the answer.
        QVERIFY(!w.A_M_SYAIN->isEnabled());

        // The first activation enables the commands and opens the card sheet, maximised.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The sheet is opened by queued steps, so it is polled for. The commands are enabled
        // before it opens, as firstActivationWaitsInTheEventLoop shows, which is why they can be
        // checked directly once the sheet is there.
        QTRY_VERIFY(w.clocklogWindow() != nullptr);
        for (QAction *action : {w.A_CLOCKLOG, w.A_M_SYAIN, w.A_M_KAISYA, w.A_KANKYO, w.A_BACKUP, w.A_RESTORE})
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        QVERIFY(w.clocklogWindow()->isMaximized());
        QCOMPARE(w.clocklogWindow()->widget()->windowTitle(), QStringLiteral("クロックログ"));
        QVERIFY(w.WindowCascade1->isEnabled());
        QVERIFY(app.script.unexpected().isEmpty());
    }

    void limitedWhenDatabaseUnreachable_data()
    {
        QTest::addColumn<QString>("kind");
        // The two rows fail in different places: one names a server that does not answer, the
        // other a local path that the embedded engine cannot open. The advice in the message must
        // differ accordingly.
        QTest::newRow("server not answering") << QStringLiteral("server");
        QTest::newRow("folder that cannot be made") << QStringLiteral("folder");
    }

    void limitedWhenDatabaseUnreachable()
    {
        QFETCH(QString, kind);
        AppFixture app;
        if (kind == QStringLiteral("server")) {
            app.useUnreachableServer();
        } else {
            // No folder can be made under /proc, not even by an administrator, so this path fails
            // on any Linux machine whoever runs the test. Server is set to True as in
            // useDatabase(), which selects the database on this computer.
            app.store->writeString(K::Path, K::DBPath, QStringLiteral("/proc/clocklog-none/DATA.FDB"));
            app.store->writeString(K::Path, K::ZIPPath, QStringLiteral("/proc/clocklog-none/ZIP/ZIP.FDB"));
            app.store->writeString(K::Kankyo, K::Server, K::True);
        }
        TF_main &w = app.start();
        QVERIFY(w.startupFailed());
        QVERIFY(!app.modules->DM_db_m.SQLC_DB.isConnected());
        QVERIFY(!app.modules->DM_db_m.SQLC_ZIP.isConnected());
        QVERIFY(!app.modules->DM_db_lookup.CDS_T_KAISYA.isOpen());
        // Two databases are out of reach, yet the user gets one message, not one for each
        // connection.
        QCOMPARE(app.script.messages().size(), 1);
        QCOMPARE(app.script.messages().first().icon, Interaction::Icon::Error);
        QCOMPARE(app.script.messages().first().buttons, Interaction::Buttons(Interaction::Ok));
        const QString text = app.script.messages().first().text;
        QVERIFY2(text.startsWith(QStringLiteral("データベースと接続できません。\r\n\r\n")), qPrintable(text));
        // Nothing of another system's control panel; the last line is Firebird's own reason.
        QVERIFY2(!text.contains(QStringLiteral("コントロールパネル")), qPrintable(text));
        // The label "Firebird：" is 9 characters long, so a size above 12 asks for at least 4
        // characters of reason behind it; the label alone would fail.
        const QString last = text.split(QStringLiteral("\r\n")).constLast();
        QVERIFY2(last.startsWith(QStringLiteral("Firebird：")) && last.size() > 12, qPrintable(last));
        // The text was split at CR LF, so a bare line feed would still be inside this piece. Its
        // absence shows that the engine's reason was brought onto a single line.
        QVERIFY(!last.contains(QLatin1Char('\n')));
        // Advice about the service and the network belongs to the server case alone. On the local
        // path it would send the user looking at a service that plays no part, hence the check
        // that systemctl is not mentioned there.
        if (kind == QStringLiteral("server")) {
            QVERIFY2(text.contains(QStringLiteral("firebird3.0")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("systemctl status firebird3.0")), qPrintable(text));
            QVERIFY2(text.contains(kNetworkChecks), qPrintable(text));
        } else {
            // The embedded engine: the file it could not open, and the lock folder it needs.
            QVERIFY2(text.contains(QStringLiteral("/proc/clocklog-none/DATA.FDB")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("/tmp/firebird")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("systemctl")), qPrintable(text));
        }

        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.A_KANKYO->isEnabled());
        // Whatever the start-up queued after that has run before the menu is looked at.
        deliverQueued();
        const QList<QAction *> usable = {w.A_KANKYO, w.A_CLOCKLOG, w.A_CLOSE,
                                         w.A_MANUAL, w.A_HOMEPAGE, w.A_SYSINFO};
        for (QAction *action : usable)
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        for (QAction *action :
             {w.A_M_SYAIN, w.A_M_KAISYA, w.A_BACKUP, w.A_RESTORE, w.WindowCascade1, w.WindowTileHorizontal1,
              w.WindowTileVertical1, w.WindowMinimizeAll1, w.WindowArrange1})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        // After a good start the card sheet opens by itself at this point. With the connection
        // failed it must stay closed until asked for, and the message count must still be 1.
        QVERIFY(w.mdiArea()->subWindowList().isEmpty());
        QCOMPARE(app.script.messages().size(), 1);

        // The card sheet can still be opened.
        w.A_CLOCKLOG->trigger();
        QVERIFY(w.clocklogWindow() != nullptr);

        // Exit: place written, no backup, nothing connected.
        QSignalSpy backups(w.A_AUTO_BACKUP, &QAction::triggered);
        QVERIFY(w.close());
        QCOMPARE(backups.count(), 0);
        // Two different counts: the spy sees whether the exit asked for an automatic backup at
        // all, the runner whether a tool was started. A request turned down inside the action
        // would leave the runner empty and show only in the spy.
        QVERIFY(app.runner.runs.isEmpty());
        QCOMPARE(app.store->readString(K::Fmain, K::State), QStringLiteral("wsNormal"));
        QCOMPARE(app.store->readInt(K::Fmain, K::Width, -1), w.width());
        // Besides the connection message, only the card sheet's own report that it cannot
        // read the employee list.
        QCOMPARE(app.script.messages().size(), 2);
        QCOMPARE(app.script.messages().at(1).icon, Interaction::Icon::Error);
    }

    void limitedPasswordIsEmpty()
    {
        AppFixture app;
        app.useUnreachableServer();
        TF_main &w = app.start();
        // Queued before PASSWORD_CHK(), since the prompt opens and is answered inside that call.
        // The cast relies on the prompt being the next dialog shown. OK is pressed with the field
        // untouched, so an empty entry must be accepted when no database can be read.
        app.script.onDialog([](QDialog &dialog) {
            auto &prompt = static_cast<TF_password &>(dialog);
            prompt.BB_OK->click();
            return prompt.result();
        });
        QVERIFY(w.PASSWORD_CHK());
    }

    void sysinfoInLimitedShowsTheError()
    {
        AppFixture app;
        app.useUnreachableServer();
        TF_main &w = app.start();
        // Drops the connection message of the failed start, so that the count of 1 below is the
        // dialog's own error.
        app.script.clear();
        QString memo;
        // The text is copied into a local while the dialog exists; the checks after trigger() no
        // longer touch the dialog itself.
        app.script.onDialog([&memo](QDialog &dialog) {
            auto &info = static_cast<TF_sysinfo &>(dialog);
            info.show();
            memo = info.Memo1->toPlainText();
            info.Button1->click();
            return info.result();
        });
        w.A_SYSINFO->trigger();
        // The label and its full-width space stay although there is no name to put after them, and
        // the lines about the server and the ODS are left out.
        QCOMPARE(memo, QStringLiteral("会社名：　"));
        QCOMPARE(app.script.messages().size(), 1);
        QCOMPARE(app.script.messages().first().icon, Interaction::Icon::Error);
        QVERIFY(!app.script.messages().first().text.isEmpty());
        // The error comes up in the middle of a command, and the main window must not be left
        // disabled by it.
        QVERIFY(w.isEnabled());
    }

    void sysinfoShowsVersions()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        QString memo;
        QString version;
        QString caption;
        bool closed = false;
        // Everything wanted from the dialog is copied out here, since it can be used only while
        // the handler runs. The comparisons wait until after trigger(), because a failing QCOMPARE
        // returns from the enclosing function and would leave this lambda without a result.
        app.script.onDialog([&](QDialog &dialog) {
            auto &info = static_cast<TF_sysinfo &>(dialog);
            info.show();
            caption = info.windowTitle();
            memo = info.Memo1->toPlainText();
            version = info.L_VERSION->text();
            // Enter on the button closes the dialog.
            info.Button1->setFocus();
            QTest::keyClick(info.Button1, Qt::Key_Return);
            closed = !info.isVisible();
            return info.result();
        });
        w.A_SYSINFO->trigger();
        QCOMPARE(caption, QStringLiteral("システム情報"));
        // The build's project version, handed to this test separately from the program's header.
        QCOMPARE(version, QStringLiteral(CLOCKLOG_EXPECTED_VERSION));
        const QStringList lines = memo.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QStringLiteral("会社名：　株式会社クイルマーク"));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("FB Server：　")) &&
                     lines.at(1).contains(QStringLiteral("Firebird")),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2), QStringLiteral("ODS：　12.0"));
        // The same value reached by two ways, the dialog's text and the window's accessor. 12.0 is
        // the on-disk structure of Firebird 3.0, so the expectation is tied to the engine that
        // creates the test database.
        QCOMPARE(w.odsVersion(), QStringLiteral("12.0"));
        QVERIFY(closed);
        QVERIFY(app.script.messages().isEmpty());
    }

    void homepageOpensTheConfiguredAddress()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        const QUrl expected(QStringLiteral(CLOCKLOG_EXPECTED_HOMEPAGE));
        // The handler is registered per scheme, so an address without one could not be caught and
        // the test would prove nothing.
        QVERIFY(expected.isValid() && !expected.scheme().isEmpty());
        UrlCatcher browser;
        QDesktopServices::setUrlHandler(expected.scheme(), &browser, "open");
        // Declared after the catcher and therefore run before it is destroyed, also when a check
        // returns early. Otherwise the registration would outlive the object it points to and
        // affect later tests.
        const auto unset = qScopeGuard([&] { QDesktopServices::unsetUrlHandler(expected.scheme()); });
        w.A_HOMEPAGE->trigger();
        QCOMPARE(browser.urls, QList<QUrl>{expected});
        QVERIFY(app.script.messages().isEmpty());
    }

    void schemaUpgradeFailureIsLimited()
    {
        // A database of its own, because the column dropped below would spoil the shared one. Its
        // absence makes the start attempt an upgrade, and the runner, which refuses by default,
        // makes that upgrade fail.
        TestDatabase old;
        old.exec(QStringLiteral("ALTER TABLE T_KAISYA DROP HYOJI_MODE"));
        AppFixture app;
        app.useDatabase(old);
        TF_main &w = app.start();
        QVERIFY(w.startupFailed());
        QCOMPARE(app.script.lastMessage(), QStringLiteral("データベースのアップデートに失敗しました。"));
        // The general sentence comes last, so at least one message with more detail must have been
        // shown before it.
        QVERIFY(app.script.messages().size() >= 2);
        // The connections stay open until exit; the caches were not opened.
        QVERIFY(app.modules->DM_db_m.SQLC_DB.isConnected());
        QVERIFY(!app.modules->DM_db_lookup.CDS_T_KAISYA.isOpen());
        // The progress window must be gone after the failure; one left over would stay on the
        // screen for the rest of the session.
        QCOMPARE(F_close, nullptr);
        QVERIFY(w.close());
        QVERIFY(!app.modules->DM_db_m.SQLC_DB.isConnected());
        // isql was asked for (and could not start); gbak never.
        for (const FakeProcessRunner::Call &run : std::as_const(app.runner.runs))
            QVERIFY2(!run.program.contains(QStringLiteral("gbak")), qPrintable(run.program));
    }

    void firstStartWithEmptyStore()
    {
        // Clears what an earlier run or test left in the documents folder. The store is left empty
        // on purpose, so every path below has to come from the defaults.
        QDir(SettingsDefaults::documentsProgramFolder()).removeRecursively();
        AppFixture app;
        TF_main &w = app.start();
        QVERIFY2(!w.startupFailed(), qPrintable(app.script.messageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(w.size(), QSize(407, 692));
        const QSize area = workArea();
        // The halves are taken as fractions and cut off once at the end. On a work area 1920 wide,
        // 960 - 203.5 = 756.5 gives 756, while integer halving would give 960 - 203 = 757 and miss
        // by a pixel.
        QCOMPARE(w.pos(), QPoint(int(area.width() / 2.0 - 407 / 2.0), int(area.height() / 2.0 - 692 / 2.0)));
        QCOMPARE(app.store->readString(K::Kankyo, K::FirstTime), QStringLiteral("False"));
        QCOMPARE(app.store->readString(K::Path, K::DBPath), SettingsDefaults::dbPath());
        QCOMPARE(app.store->readString(K::Path, K::ZIPPath), SettingsDefaults::zipPath());
        QVERIFY(QFileInfo::exists(SettingsDefaults::dbPath()));
        QVERIFY(QFileInfo::exists(SettingsDefaults::zipPath()));
        // The automatic backup at exit has its folder from the start, open to the user only:
        // the backups hold every record and the administrator password.
        QVERIFY(QFileInfo(SettingsDefaults::backupPath()).isDir());
        QCOMPARE(TestEnvironment::permissionBits(SettingsDefaults::backupPath()), 0700);
        // Values that only the environment settings write stay absent.
        QVERIFY(!app.store->contains(K::Kankyo, K::ShowHint));
        // The place is stored at exit, as exitClosesChildrenFirst checks. A place written already
        // at the start would look like one the user had left behind.
        QVERIFY(!app.store->contains(K::Fmain, K::Top));
    }

    // Marks the border with lostSettingsNeverMakeANewDatabase: no settings and no data folder lets
    // the program make its databases, no settings beside an existing data folder does not.
    // Removing the folder is therefore the condition under test, not a clean-up.
    void newInstallationGetsItsDatabases()
    {
        // A true first start: no settings file was ever written and there is no data folder.
        QDir(QFileInfo(SettingsDefaults::dbPath()).absolutePath()).removeRecursively();
        AppFixture app;
        TF_main &w = app.start();
        QVERIFY2(!w.startupFailed(), qPrintable(app.script.messageTexts().join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo::exists(SettingsDefaults::dbPath()));
        QVERIFY(QFileInfo::exists(SettingsDefaults::zipPath()));
        QCOMPARE(app.store->readString(K::Path, K::DBPath), SettingsDefaults::dbPath());
    }

    void lostSettingsNeverMakeANewDatabase_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // Kept apart from the contents, because an empty file and no file at all both have an
        // empty byte array, and the two cases are both wanted.
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("empty settings file") << QByteArray() << true;
        QTest::newRow("garbage settings file")
            << QByteArray("\x00\xff\xfe[Pa\x01th\nDBP\x00ath=\x80\x81\n\xff", 17) << true;
        QTest::newRow("settings without the location")
            << QByteArray("[Kankyo]\nFirstTime=False\nServer=False\n[Path]\nSV_IP1=192\n") << true;
        QTest::newRow("no settings file beside a data folder") << QByteArray() << false;
    }

    void lostSettingsNeverMakeANewDatabase()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, fileExists);
        // The data folder of an installation that has run before, without its database files:
        // what a PC set up for the server has.
        const QString dataFolder = QFileInfo(SettingsDefaults::dbPath()).absolutePath();
        // Removed and made again, so that the folder exists but is empty whatever earlier tests
        // created in it. Without the mkpath() the last row would be a true first start and the
        // databases would be made.
        QDir(dataFolder).removeRecursively();
        QVERIFY(QDir().mkpath(dataFolder));
        AppFixture app;
        const QString file = app.folder() + QStringLiteral("/CLOCKLOG.conf");
        if (fileExists) {
            QFile raw(file);
            QVERIFY(raw.open(QIODevice::WriteOnly));
            raw.write(contents);
        }
        // The fixture's own store was made before the raw bytes were written. A new one on the
        // same path lets the program start from what is on the disk now, and it has to be in place
        // before start(), which passes it on by reference.
        app.store = std::make_unique<SettingsStore>(file);
        TF_main &w = app.start();
        QVERIFY(w.startupFailed());
        QVERIFY(!QFileInfo::exists(SettingsDefaults::dbPath()));
        QVERIFY(!QFileInfo::exists(SettingsDefaults::zipPath()));
        QVERIFY(!app.modules->DM_db_m.SQLC_DB.isConnected());
        const QStringList texts = app.script.messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(QStringLiteral("データベースと接続できません。\r\n")),
                 qPrintable(texts.at(0)));
        // The user is told which file lost the location.
        QVERIFY2(texts.at(0).contains(file), qPrintable(texts.at(0)));
        // Nothing guessed is stored: the next start says the same rather than use a new database.
        QVERIFY(app.store->readString(K::Path, K::DBPath).isEmpty());
        // The environment settings stay open for correcting the connection.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.A_KANKYO->isEnabled());
        // The window is active and its settings command enabled, yet the card sheet has not opened
        // by itself, as in the other limited starts.
        QCOMPARE(w.clocklogWindow(), nullptr);
        QVERIFY(w.close());
        // Read through a new store after the exit, so that a path written on closing would be
        // noticed as well.
        QVERIFY(SettingsStore(file).readString(K::Path, K::DBPath).isEmpty());
    }

    void settingsThatCannotBeWrittenAreKeptAndReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("full disk") << QStringLiteral("full");
        QTest::newRow("read-only folder") << QStringLiteral("readonly");
    }

    void settingsThatCannotBeWrittenAreKeptAndReported()
    {
        QFETCH(QString, fault);
        SmallFileSystem disk(64);
        if (!disk.isMounted())
            QSKIP("mounting a small file system is not permitted here");
        const QString file = disk.filePath(QStringLiteral("CLOCKLOG.conf"));
        {
            // The scope closes the first store before the disk is filled or remounted, so no
            // handle on the settings file is left from the preparation.
            SettingsStore first(file);
            first.writeString(K::Path, K::DBPath, m_db->attendancePath());
            first.writeString(K::Path, K::ZIPPath, m_db->postalPath());
            first.writeString(K::Kankyo, K::Server, K::True);
            first.writeString(K::Kankyo, K::FirstTime, K::False);
            // The long value makes sure that the file is larger than 400 bytes, which is checked
            // below, so that writing it again on the full disk needs real space.
            first.writeString(K::Path, K::NTPServer, QString(400, QLatin1Char('n')));
            QVERIFY(first.sync());
        }
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        QVERIFY(before.size() > 400);
        if (fault == QStringLiteral("full")) {
            QFile filler(disk.filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            // flush() is part of the condition because QFile buffers: write() alone can report
            // success for bytes that have not reached the disk. The loop stops at the first block
            // that does not fit.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        } else {
            // The kernel refuses to make a file system read-only while a file on it is open for
            // writing, so this comes after the first store and the read handle have been closed.
            QVERIFY(QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-o"), QStringLiteral("remount,ro"), disk.path()}) ==
                    0);
        }
        // Declared before the fixture and so run after the window and the store are gone, but
        // before the disk object goes, which then finds a writable file system again. It also runs
        // when a check returns early.
        const auto writable = qScopeGuard([&] {
            if (fault != QStringLiteral("full"))
                QProcess::execute(QStringLiteral("mount"),
                                  {QStringLiteral("-o"), QStringLiteral("remount,rw"), disk.path()});
        });
        AppFixture app;
        app.store = std::make_unique<SettingsStore>(file);
        TF_main &w = app.start();
        QVERIFY2(!w.startupFailed(), qPrintable(app.script.messageTexts().join(QLatin1Char('\n'))));
        // The exit has to succeed although its settings cannot be written; the user is told, not
        // kept from leaving.
        QVERIFY(w.close());
        // The exit's window place could not be written: the user hears of it, once, by name.
        const QStringList texts = app.script.messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(QStringLiteral("設定ファイルに書き込めませんでした")),
                 qPrintable(texts.at(0)));
        QVERIFY(texts.at(0).contains(file));
        // The window goes before the store it refers to. Both are ended before the comparison, so
        // that a last write during destruction would be caught too.
        app.window.reset();
        app.store.reset();
        // The previous file is whole, and no half-written temporary lies beside it.
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
        // Only the settings file and the test's own filler may be there; any other name would be a
        // leftover of the failed write.
        const QStringList beside = QDir(disk.path()).entryList(QDir::Files);
        for (const QString &name : beside)
            QVERIFY2(name == QStringLiteral("CLOCKLOG.conf") || name == QStringLiteral("filler"),
                     qPrintable(name));
        QCOMPARE(SettingsStore(file).readString(K::Path, K::DBPath), m_db->attendancePath());
    }

    void everythingButTheAddressLookupWorksWithoutThePostalDictionary_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("damaged ZIP.FDB") << true;
        QTest::newRow("missing ZIP.FDB") << false;
    }

    void everythingButTheAddressLookupWorksWithoutThePostalDictionary()
    {
        QFETCH(bool, damaged);
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("001"), QStringLiteral("山田太郎"), QStringLiteral("ヤマダタロウ"));
        QTemporaryDir dir;
        const QString zip = dir.filePath(QStringLiteral("ZIP.FDB"));
        if (damaged) {
            QFile garbage(zip);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            // Computed rather than random, so the damage is the same in every run: the first two
            // bytes are 13 and 151. The largest product, 65535 * 7919 = 518971665, fits an int.
            QByteArray bytes(64 * 1024, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919 + 13) % 251);
            garbage.write(bytes);
        }
        AppFixture app;
        app.useDatabase(db);
        // Comes after useDatabase(), which has stored the path of a good dictionary; in the other
        // order this one would be overwritten and the test would run with a working address
        // lookup.
        app.store->writeString(K::Path, K::ZIPPath, zip);
        TF_main &w = app.start();
        QVERIFY2(!w.startupFailed(), qPrintable(app.script.messageTexts().join(QLatin1Char('\n'))));
        QVERIFY(app.modules->DM_db_m.SQLC_DB.isConnected());
        QVERIFY(!app.modules->DM_db_m.SQLC_ZIP.isConnected());
        QVERIFY(app.modules->DM_db_lookup.CDS_T_KAISYA.isOpen());
        // A dictionary that is only for the address lookup does not stop the start.
        QVERIFY(app.script.messages().isEmpty());
        // True for both rows: a damaged dictionary is left where it is, and a missing one is not
        // created by the attempt to open it.
        QCOMPARE(QFileInfo::exists(zip), damaged);

        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.clocklogWindow() != nullptr);
        // The card sheet shows the employee's cards, and the punches are there.
        auto *sheet = qobject_cast<TF_clocklog *>(w.clocklogWindow()->widget());
        QVERIFY(sheet != nullptr);
        QTRY_VERIFY(sheet->CB_SYAIN_NAME->count() == 1);
        sheet->CB_SYAIN_NAME->setCurrentIndex(0);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user. The sheet has to be told this way that an employee was picked.
        emit sheet->CB_SYAIN_NAME->activated(0);
        QTRY_VERIFY(app.modules->DM_db_m.CDS_CLOCKLOG.recordCount() >= 28);
        QVERIFY(sheet->A_IN_TIME->isEnabled());
        QVERIFY(sheet->A_OUT_TIME->isEnabled());
        // The address lookup says why it has nothing to offer.
        try {
            // The lookup has to throw. The QFAIL behind it turns a normal return into a failure,
            // which a bare catch block would let pass unnoticed.
            app.modules->DM_db_m.ZIP_LOOKUP(QStringLiteral("1000001"));
            QFAIL("the lookup answered without a dictionary");
        } catch (const ClockLogError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("郵便番号辞書を利用できません。")),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(zip), qPrintable(error.message()));
        }
        QVERIFY(w.close());
    }

    void missingDatabaseIsNeverReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder that does not exist") << QStringLiteral("folder");
        QTest::newRow("file missing in an existing folder") << QStringLiteral("file");
        QTest::newRow("default location on a later start") << QStringLiteral("default");
    }

    void missingDatabaseIsNeverReplaced()
    {
        QFETCH(QString, kind);
        const QString absentFolder = QStringLiteral("/nonexistent");
        // The test needs a path that is known to be absent, and it removes the folder at the end.
        // On a machine that really has it, the test is skipped rather than deleting somebody's
        // files.
        if (kind == QStringLiteral("folder") && QFileInfo::exists(absentFolder))
            QSKIP("/nonexistent exists on this machine");
        QTemporaryDir existing;
        AppFixture app;
        // Also stores FirstTime as False, which makes this a later start. The rows then replace
        // the attendance database's path alone; the dictionary's path stays good.
        app.useDatabase(*m_db);
        QString missing;
        if (kind == QStringLiteral("folder")) {
            missing = absentFolder + QStringLiteral("/DATA.FDB");
            app.store->writeString(K::Path, K::DBPath, missing);
        } else if (kind == QStringLiteral("file")) {
            missing = existing.filePath(QStringLiteral("DATA.FDB"));
            app.store->writeString(K::Path, K::DBPath, missing);
        } else {
            // Stored by the first start; the file went away since (a home folder restored
            // from an old copy, a mistaken clean-up): the loss must show, not be papered over.
            missing = SettingsDefaults::dbPath();
            // Earlier tests may have created the default database. It must be gone, or the start
            // would connect and the row would test nothing.
            QVERIFY(!QFileInfo::exists(missing) || QFile::remove(missing));
            app.store->writeString(K::Path, K::DBPath, missing);
        }
        // Should a faulty program make the folder, it goes again with the test.
        const auto cleanUp = qScopeGuard([&] {
            if (kind == QStringLiteral("folder") && QFileInfo::exists(absentFolder))
                QDir(absentFolder).removeRecursively();
        });
        TF_main &w = app.start();
        QVERIFY(w.startupFailed());
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(!QFileInfo::exists(absentFolder));
        const QStringList texts = app.script.messageTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(QStringLiteral("データベースと接続できません。\r\n")),
                 qPrintable(texts.at(0)));
        // The user is told which file is missing, so that the drive or the setting can be put right.
        QVERIFY2(texts.at(0).contains(missing), qPrintable(texts.at(0)));
        QVERIFY(!app.modules->DM_db_m.SQLC_DB.isConnected());
        // The dictionary's file exists and its path is right, but it is not connected either once
        // the attendance database has failed. The opposite case, a bad dictionary beside a good
        // database, does not stop the start.
        QVERIFY(!app.modules->DM_db_m.SQLC_ZIP.isConnected());
        QVERIFY(!app.modules->DM_db_lookup.CDS_T_KAISYA.isOpen());
    }

    void placeFromStore_data()
    {
        QTest::addColumn<QVariantList>("stored"); // Top, Left, Width, Height; invalid = missing
        QTest::addColumn<QRect>("expected");
        // The stored order is top, left, width, height, while QRect takes left, top, width,
        // height: {50, 60, 500, 600} has to come out as x 60, y 50.
        QTest::newRow("saved place") << QVariantList{50, 60, 500, 600} << QRect(60, 50, 500, 600);
        // One missing or unreadable value discards the other three, so the window never opens from
        // a mixture of stored and default numbers. The fallback height is 693, one more than the
        // 692 of a first start with an empty store; the two are separate expectations.
        QTest::newRow("height missing") << QVariantList{50, 60, 500, QVariant()} << QRect(10, 10, 407, 693);
        QTest::newRow("top missing") << QVariantList{QVariant(), 60, 500, 600} << QRect(10, 10, 407, 693);
        QTest::newRow("width not a number")
            << QVariantList{50, 60, QStringLiteral("abc"), 600} << QRect(10, 10, 407, 693);
        QTest::newRow("nothing saved")
            << QVariantList{QVariant(), QVariant(), QVariant(), QVariant()} << QRect(10, 10, 407, 693);
    }

    void placeFromStore()
    {
        QFETCH(QVariantList, stored);
        QFETCH(QRect, expected);
        AppFixture app;
        app.useDatabase(*m_db);
        const QStringList keys = {K::Top, K::Left, K::Width, K::Height};
        for (int i = 0; i < keys.size(); ++i) {
            const QVariant value = stored.at(i);
            // Numbers are stored as numbers and text as text, so "abc" reaches the file as it is.
            // An invalid QVariant matches neither branch and leaves its key absent, which is what
            // the "missing" rows need.
            if (value.typeId() == QMetaType::Int)
                app.store->writeInt(K::Fmain, keys.at(i), value.toInt());
            else if (value.isValid())
                app.store->writeString(K::Fmain, keys.at(i), value.toString());
        }
        TF_main &w = app.start();
        QCOMPARE(QRect(w.pos(), w.size()), expected);
        QCOMPARE(app.store->readString(K::Kankyo, K::FirstTime), QStringLiteral("False"));
    }

    void maximisedAtLastExitOpensMaximised()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        app.store->writeString(K::Fmain, K::State, QStringLiteral("wsMaximized"));
        TF_main &w = app.start();
        // Used in place of the plain show() of the other tests, because here the stored state has
        // to decide how the window comes up.
        w.showAtStart();
        QVERIFY(w.isMaximized());
    }

    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        // The state right after start(), before the window is shown. The commands marked false
        // that need the database are enabled by the first activation, so showing the window in the
        // test would make those rows fail.
        QTest::addColumn<bool>("enabled");
        auto row = [](const char *name, const char *caption, const char *hint, bool enabled) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(caption)
                                << QString::fromUtf8(hint) << enabled;
        };
        row("A_CLOCKLOG", "クロックログ", "クロックログを表示します。", true);
        row("A_M_SYAIN", "社員", "社員を登録します。", false);
        row("A_M_KAISYA", "自社情報", "自社情報を登録します。", false);
        row("A_KANKYO", "環境設定", "システムの環境を設定します。", false);
        row("A_BACKUP", "データのバックアップ", "データのバックアップを行います。", false);
        row("A_RESTORE", "データの復元", "データの復元を行います。", false);
        row("A_CLOSE", "終了", "アプリケーションを終了します。", true);
        row("A_MANUAL", "マニュアル", "", true);
        row("A_HOMEPAGE", "ホームページ", "", true);
        row("A_SYSINFO", "システム情報", "", true);
        row("A_AUTO_BACKUP", "自動バックアップ", "", true);
        row("A_CHILD_COUNT", "子フォーム数カウント", "", true);
        row("A_ENABLED", "アクション使用可", "", true);
        row("A_FB_SVC_CHK", "A_FB_SVC_CHK", "", true);
        row("WindowCascade1", "重ねて表示(&C)", "重ねて表示", false);
        row("WindowTileHorizontal1", "上下に並べて表示(&H)", "上下に並べる", false);
        row("WindowTileVertical1", "左右に並べて表示(&T)", "左右に並べる", false);
        row("WindowMinimizeAll1", "すべてを最小化(&M)", "最小化", false);
        row("WindowArrange1", "アイコンの整列(&A)", "", false);
    }

    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        // Looked up by object name, so the names in the table are the actions' objectName() values
        // and have to change together with them.
        auto *action = w.findChild<QAction *>(name);
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->statusTip(), hint);
        // QAction gives its text as the tool tip when none is set, so an empty hint cannot be
        // compared with toolTip(); those rows check the status tip alone.
        if (!hint.isEmpty())
            QCOMPARE(action->toolTip(), hint);
        QCOMPARE(action->isEnabled(), enabled);
        QVERIFY(action->shortcut().isEmpty());
    }

    void menus()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        QCOMPARE(w.windowTitle(), QStringLiteral("クロックログ"));
        QStringList bar;
        for (const QAction *action : w.menuBar()->actions())
            bar << action->text();
        // Four menus without a child window. A child's own menu is put in front of them, which
        // makes five in childMenuIsMergedWhileActive.
        QCOMPARE(bar, (QStringList{QStringLiteral("処理(&S)"), QStringLiteral("出力(&O)"),
                                   QStringLiteral("ウインドウ(&W)"), QStringLiteral("ヘルプ(&H)")}));
        QCOMPARE(menuTexts(w.OutputMenu), QStringList(QStringLiteral("給与ソフト用データ")));
        QCOMPARE(menuTexts(w.ProcessMenu),
                 (QStringList{QStringLiteral("クロックログ"), QStringLiteral("打刻端末"), QStringLiteral("-"),
                              QStringLiteral("社員"), QStringLiteral("自社情報"), QStringLiteral("-"),
                              QStringLiteral("環境設定"), QStringLiteral("データのバックアップ"),
                              QStringLiteral("データの復元"), QStringLiteral("-"), QStringLiteral("36協定"),
                              QStringLiteral("月次締め"), QStringLiteral("-"), QStringLiteral("終了")}));
        QCOMPARE(menuTexts(w.HelpMenu),
                 (QStringList{QStringLiteral("マニュアル"), QStringLiteral("ホームページ"),
                              QStringLiteral("-"), QStringLiteral("システム情報")}));
        // The window menu lists the open children below its commands.
        emit w.WindowMenu->aboutToShow();
        // The list of children is brought up to date on aboutToShow(), so the signal is emitted by
        // hand instead of opening the menu. With no child there are just the five window commands.
        QCOMPARE(menuTexts(w.WindowMenu).size(), 5);
        w.A_CLOCKLOG->trigger();
        emit w.WindowMenu->aboutToShow();
        const QStringList withChild = menuTexts(w.WindowMenu);
        // Five commands, a separator and one child make 7. The child's entry carries its number as
        // mnemonic and a check mark while it is the active one.
        QCOMPARE(withChild.size(), 7);
        QCOMPARE(withChild.last(), QStringLiteral("&1 クロックログ"));
        QVERIFY(w.WindowMenu->actions().last()->isChecked());
        // Hints follow ShowHint (default "True").
        QVERIFY(w.ProcessMenu->toolTipsVisible());
    }

    void hintsOff()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        // Written before start(), like every setting that the window is to have from the
        // beginning.
        app.store->writeString(K::Kankyo, K::ShowHint, K::False);
        TF_main &w = app.start();
        QVERIFY(!w.showHint());
        QVERIFY(!w.ProcessMenu->toolTipsVisible());
    }

    void cardSheetOpensOnce()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        w.A_CLOCKLOG->trigger();
        QMdiSubWindow *first = w.clocklogWindow();
        QVERIFY(first != nullptr);
        QVERIFY(w.firstChild());
        QVERIFY(first->isMaximized());
        QVERIFY(w.A_CLOCKLOG->isEnabled());
        w.A_CLOCKLOG->trigger();
        // The same pointer, not merely one window: the second trigger has to bring back the
        // existing sheet instead of replacing it.
        QCOMPARE(w.clocklogWindow(), first);
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);

        // Closed and freed, the command creates a new one; with another child open it is not
        // the first child and does not open maximised.
        first->close();
        // A closed child is freed later from the event loop, so the pointer becomes null only
        // after events have been handled. Triggering the command before that would not test the
        // making of a new sheet.
        QTRY_VERIFY(w.clocklogWindow() == nullptr);
        QStringList log;
        w.mdiArea()
            ->addSubWindow(new RecordingChild(QStringLiteral("other"), log, *app.modules, app.runner))
            ->show();
        w.A_CLOCKLOG->trigger();
        QVERIFY(w.clocklogWindow() != nullptr);
        QVERIFY(!w.firstChild());
        QVERIFY(!w.clocklogWindow()->isMaximized());
        QCOMPARE(w.mdiArea()->subWindowList().size(), 2);
    }

    // The card sheet behind another maximised child is laid out at its size as a normal child
    // window; coming back to it, and closing, must leave its columns as designed.
    void cardSheetColumnsSurviveAWalkThroughTheChildren()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        const QString grids = app.folder() + QStringLiteral("/grids");
        app.store->writeString(K::Path, K::GRIDPass, grids);
        // Together with the folder above this makes the grids write their layout when they close,
        // which the last part of the test reads back.
        app.store->writeString(K::Kankyo, K::GridSave, K::True);
        TF_main &w = app.start();
        w.resize(TF_main::kWidth, TF_main::kFirstHeight);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.clocklogWindow() != nullptr);
        // Guarded, so that a sheet destroyed on the way shows up as null in the later comparison
        // instead of as a dangling pointer.
        QPointer<QMdiSubWindow> sheet = w.clocklogWindow();
        const auto passPassword = [](QDialog &dialog) {
            static_cast<TF_password &>(dialog).BB_OK->click();
            return dialog.result();
        };
        app.script.onDialog(passPassword);
        w.A_M_SYAIN->trigger();
        QTRY_VERIFY(w.syainWindow() != nullptr);
        // The list must really be in front before the sheet is called back. Otherwise the sheet
        // might not have been laid out behind another child, which is the case under test.
        QTRY_COMPARE(w.mdiArea()->activeSubWindow(), w.syainWindow());
        w.A_CLOCKLOG->trigger();
        QTRY_COMPARE(w.mdiArea()->activeSubWindow(), sheet.data());
        deliverQueued();
        auto *grid = sheet->widget()->findChild<DataGrid *>(QStringLiteral("RxDBGrid1"));
        QVERIFY(grid != nullptr);
        const QList<GridColumn> designed = grid->designedColumns();
        const auto widths = [](const QList<GridColumn> &columns) {
            QList<int> list;
            for (const GridColumn &column : columns)
                list << column.width;
            return list;
        };
        // Compares the live widths with the design, once the queued layout work of the change of
        // window has been delivered.
        QCOMPARE(widths(grid->columns()), widths(designed));

        QVERIFY(w.close());
        // The file is checked as well as the live grid: a layout change while the window closes
        // would come too late for the comparison above and would show only in what was saved.
        const QList<GridColumn> saved =
            GridLayoutFile::read(GridLayoutFile::filePath(grids, QStringLiteral("F_clocklog")));
        QCOMPARE(widths(saved), widths(designed));
    }

    // On a desktop the password prompt takes the focus from the main window, and the window
    // system hands it back only after the employee list has opened and begun to read its
    // rows. The list must then still be the child in front, not the card sheet behind it.
    void employeeListInFrontWhenTheFocusComesBack()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.clocklogWindow() != nullptr);
        // Makes sure of the starting point: the focus is inside the card sheet, so the main window
        // has an older focus to fall back on when it becomes active again.
        QTRY_VERIFY(w.clocklogWindow()->widget()->isAncestorOf(QApplication::focusWidget()));

        // Holds the focus while the prompt closes and the list opens, as the window system
        // does until it gets round to the main window.
        QWidget elsewhere;
        elsewhere.resize(100, 100);
        // The prompt is really shown and activated here, so that the main window loses the focus
        // as it does on a desktop. If an activation does not come about, Rejected is returned, no
        // list opens and the checks after the command fail.
        app.script.onDialog([&elsewhere](QDialog &dialog) {
            dialog.show();
            dialog.activateWindow();
            if (!QTest::qWaitForWindowActive(&dialog))
                return int(QDialog::Rejected);
            static_cast<TF_password &>(dialog).BB_OK->click();
            // Shown after OK was pressed but before the handler returns, so the employee list is
            // opened while another window holds the focus.
            elsewhere.show();
            elsewhere.activateWindow();
            if (!QTest::qWaitForWindowActive(&elsewhere))
                return int(QDialog::Rejected);
            return dialog.result();
        });
        w.A_M_SYAIN->trigger();
        QVERIFY(app.script.unexpected().isEmpty());
        QVERIFY(w.syainWindow() != nullptr);
        // Confirms the set-up: if the main window were active already, the activation below would
        // change nothing and the test would pass without proving anything.
        QVERIFY(!w.isActiveWindow());

        elsewhere.hide();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // What the activation queued (the MDI area's own reaction to it) has run.
        deliverQueued();
        QCOMPARE(w.mdiArea()->activeSubWindow(), w.syainWindow());
        QVERIFY(w.syainWindow()->widget()->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(w.windowTitle(), QStringLiteral("クロックログ - [社員]"));
    }

    void exitClosesChildrenFirst_data()
    {
        QTest::addColumn<QString>("autoBackUp");
        QTest::addColumn<bool>("maximised");
        // The number of automatic backups, not of tool calls; the test doubles it, since each
        // backup is followed by a trial restore.
        QTest::addColumn<int>("backups");
        QTest::newRow("normal, backup on") << QStringLiteral("True") << false << 1;
        QTest::newRow("maximised, backup on") << QStringLiteral("True") << true << 1;
        QTest::newRow("backup off") << QStringLiteral("False") << false << 0;
        // The setting counts as on with the exact spelling "True". The lower-case text has to
        // behave like False.
        QTest::newRow("backup flag lower case") << QStringLiteral("true") << false << 0;
    }

    void exitClosesChildrenFirst()
    {
        QFETCH(QString, autoBackUp);
        QFETCH(bool, maximised);
        QFETCH(int, backups);
        AppFixture app;
        app.runner.succeed = true;
        app.useDatabase(*m_db);
        app.store->writeString(K::Kankyo, K::AutoBackUp, autoBackUp);
        app.useBackupFolder();
        TF_main &w = app.start();
        w.resize(420, 650);
        w.move(30, 40);
        if (maximised)
            w.showMaximized();
        else
            w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.clocklogWindow() != nullptr);
        QStringList log;
        w.mdiArea()
            ->addSubWindow(new RecordingChild(QStringLiteral("A"), log, *app.modules, app.runner))
            ->show();
        w.mdiArea()
            ->addSubWindow(new RecordingChild(QStringLiteral("B"), log, *app.modules, app.runner))
            ->show();
        // Taken just before closing rather than copied from the resize() and move() above, because
        // a window manager may have adjusted the place.
        const QRect place(w.pos(), w.size());

        QVERIFY(w.close());
        // The child opened last closes first. Both lines show a connected database and no tool
        // started, so children can still save their data and the backup that follows contains it.
        QCOMPARE(log, (QStringList{QStringLiteral("B db=1 backups=0"), QStringLiteral("A db=1 backups=0")}));
        // Each automatic backup is restored once on trial.
        QCOMPARE(app.runner.runs.size(), backups * 2);
        if (backups > 0) {
            QVERIFY2(app.runner.runs.first().program.contains(QStringLiteral("gbak")),
                     qPrintable(app.runner.runs.first().program));
            // No count is stored by the fixture, and the first automatic backup takes number 2,
            // both in the file name and in the stored count. The file may be read and written by
            // its owner alone.
            QCOMPARE(TestEnvironment::permissionBits(app.folder() + QStringLiteral("/backup/auto2.gbk")),
                     0600);
            QCOMPARE(app.store->readInt(K::Kankyo, K::BackUpCount, -1), 2);
        }
        QVERIFY(!app.modules->DM_db_m.SQLC_DB.isConnected());
        QVERIFY(!app.modules->DM_db_m.SQLC_ZIP.isConnected());
        // No wait cursor may be left over from the exit: each one set has to be restored, or the
        // pointer would stay an hourglass.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        if (maximised) {
            QCOMPARE(app.store->readString(K::Fmain, K::State), QStringLiteral("wsMaximized"));
            // The measures of a maximised window are not a place to return to, so only the state
            // is stored and the four keys stay absent.
            for (const QString &key : {K::Top, K::Left, K::Width, K::Height})
                QVERIFY2(!app.store->contains(K::Fmain, key), qPrintable(key));
        } else {
            QCOMPARE(app.store->readString(K::Fmain, K::State), QStringLiteral("wsNormal"));
            QCOMPARE(app.store->readInt(K::Fmain, K::Top, -1), place.y());
            QCOMPARE(app.store->readInt(K::Fmain, K::Left, -1), place.x());
            QCOMPARE(app.store->readInt(K::Fmain, K::Width, -1), place.width());
            QCOMPARE(app.store->readInt(K::Fmain, K::Height, -1), place.height());
        }
        // The children are closed by now but freed later from the event loop, hence the polling.
        QTRY_VERIFY(w.mdiArea()->subWindowList().isEmpty());
        QVERIFY(app.script.unexpected().isEmpty());
    }

    void firstActivationWaitsInTheEventLoop()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        // A call posted as the commands come alive is delivered before the card sheet opens:
        // the activation's steps follow one another from the event loop, not from a pause
        // (or a nested loop) inside one handler.
        bool posted = false;
        bool delivered = false;
        // Lists rather than flags, because they also count: a comparison with a list of one value
        // fails if the action was triggered twice or not at all.
        QList<bool> deliveredAtOpening;
        QList<bool> sheetAtEnabling;
        connect(w.A_ENABLED, &QAction::triggered, this, [&] {
            sheetAtEnabling << (w.clocklogWindow() != nullptr);
            posted = true;
            // Queued while the commands are being enabled, so it can be delivered only once
            // control is back in the event loop. If the sheet were opened straight from the same
            // handler, the flag would still be false at that moment.
            QMetaObject::invokeMethod(
                this, [&] { delivered = true; }, Qt::QueuedConnection);
        });
        connect(w.A_CLOCKLOG, &QAction::triggered, this, [&] { deliveredAtOpening << delivered; });
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.clocklogWindow() != nullptr);
        QVERIFY(posted);
        QCOMPARE(sheetAtEnabling, QList<bool>{false});
        QCOMPARE(deliveredAtOpening, QList<bool>{true});
        QVERIFY(app.script.unexpected().isEmpty());
    }

    void settledCardChangeIsTold_data()
    {
        // Stands for the answer of the check made on the card, not for a difference in the
        // database: the card is there in both rows.
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored") << true;
        QTest::newRow("not stored") << false;
    }

    // A punch whose outcome was not known when the connection broke is settled once the
    // database answers: the main window tells the user, whichever window is open by then,
    // naming whose card and which day, since somebody else may be at the PC by then.
    void settledCardChangeIsTold()
    {
        QFETCH(bool, stored);
        TestDatabase database;
        database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        AppFixture app;
        app.useDatabase(database);
        TF_main &w = app.start();
        const int card =
            database.addCard(1, QDate(2026, 12, 1), DateTimes::make(QDate(2026, 12, 1), QTime(9, 0)));
        UnsettledCardChanges &unsettled = app.modules->DM_db_m.unsettledCards;
        // The main window has to have attached itself during start(); without a listener the
        // outcome would be settled and nobody told.
        QVERIFY(unsettled.watched());
        // The function receives the card as read back and decides whether the change arrived. An
        // empty result counts as not stored, and the row's flag picks the outcome, so both
        // messages can be tested with the same card.
        unsettled.add({card, [stored](const FbResult &now) { return !now.rows.isEmpty() && stored; },
                       QStringLiteral("出勤 9:00 の打刻")});
        // Called directly in place of a returning connection. The entry must be gone afterwards,
        // so that the same punch is not reported again.
        unsettled.settle();
        QCOMPARE(unsettled.count(), 0);
        QCOMPARE(app.script.messages().size(), 1);
        const ScriptedInteraction::Shown told = app.script.messages().first();
        if (stored) {
            QCOMPARE(told.text,
                     QStringLiteral(
                         "0001. 山田 2026/12/01\r\n"
                         "データベースとの接続が途中で切れましたが、出勤 9:00 の打刻は登録されています。"));
            QCOMPARE(told.icon, Interaction::Icon::Information);
        } else {
            QCOMPARE(told.text,
                     QStringLiteral(
                         "0001. 山田 2026/12/01\r\n"
                         "データベースとの接続が途中で切れたため、出勤 9:00 の打刻は登録されていません。"));
            QCOMPARE(told.icon, Interaction::Icon::Warning);
        }
        Q_UNUSED(w);
    }

    void childMenuIsMergedWhileActive()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.clocklogWindow() != nullptr);
        QStringList log;
        auto *withMenu = new RecordingChild(QStringLiteral("list"), log, *app.modules, app.runner, true);
        QMdiSubWindow *listWindow = w.mdiArea()->addSubWindow(withMenu);
        listWindow->show();
        w.mdiArea()->setActiveSubWindow(listWindow);
        // The window's own four menus and the one of the active child. Comparing menuAction()
        // pointers shows which child's menu it is, which the texts might not.
        QCOMPARE(w.menuBar()->actions().size(), 5);
        QCOMPARE(w.menuBar()->actions().first(), withMenu->mergedMenu()->menuAction());
        QCOMPARE(w.menuBar()->actions().at(1), w.ProcessMenu->menuAction());

        // The card sheet has a menu of its own, merged in turn.
        w.mdiArea()->setActiveSubWindow(w.clocklogWindow());
        QCOMPARE(w.menuBar()->actions().size(), 5);
        // Still five: the former child's menu was taken out when the sheet's was put in, not left
        // beside it.
        QVERIFY(w.menuBar()->actions().first() != withMenu->mergedMenu()->menuAction());
        QCOMPARE(w.menuBar()->actions().at(1), w.ProcessMenu->menuAction());

        w.mdiArea()->setActiveSubWindow(listWindow);
        QCOMPARE(w.menuBar()->actions().size(), 5);
        listWindow->close();
        // The card sheet is the active child again, with its own menu.
        const auto *sheet = dynamic_cast<MdiChild *>(w.clocklogWindow()->widget());
        QVERIFY(sheet);
        // The change back follows the closing of the list, so the first entry is polled for. The
        // count after it would reveal a menu of the closed child that stayed behind.
        QTRY_COMPARE(w.menuBar()->actions().first(), sheet->mergedMenu()->menuAction());
        QCOMPARE(w.menuBar()->actions().size(), 5);
    }

    void windowCommands()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList log;
        QMdiSubWindow *a =
            w.mdiArea()->addSubWindow(new RecordingChild(QStringLiteral("A"), log, *app.modules, app.runner));
        QMdiSubWindow *b =
            w.mdiArea()->addSubWindow(new RecordingChild(QStringLiteral("B"), log, *app.modules, app.runner));
        a->show();
        b->show();
        const QRect area = w.mdiArea()->viewport()->rect();

        w.WindowTileHorizontal1->trigger();
        QCOMPARE(a->width(), area.width());
        QCOMPARE(b->width(), area.width());
        // The heights have to fill the area exactly. With 601 pixels, two windows of 300 would
        // leave a line uncovered, so one of them has to take the remainder.
        QCOMPARE(a->height() + b->height(), area.height());
        QVERIFY(a->y() != b->y());

        w.WindowTileVertical1->trigger();
        QCOMPARE(a->height(), area.height());
        QCOMPARE(a->width() + b->width(), area.width());
        QVERIFY(a->x() != b->x());

        w.WindowMinimizeAll1->trigger();
        QVERIFY(a->isMinimized());
        QVERIFY(b->isMinimized());
        w.WindowArrange1->trigger();
        // The minimised windows stand side by side on the lower edge, in the order in which they
        // were opened.
        QCOMPARE(a->geometry().bottom(), area.bottom());
        QCOMPARE(b->geometry().bottom(), area.bottom());
        QVERIFY(a->geometry().right() < b->geometry().left());

        // Choosing a child in the window menu restores and activates it.
        emit w.WindowMenu->aboutToShow();
        // The children are listed in the order of opening, so the last entry is B. The menu is
        // refreshed first by aboutToShow(), as on a real opening.
        w.WindowMenu->actions().last()->trigger();
        QVERIFY(!b->isMinimized());
        QCOMPARE(w.mdiArea()->activeSubWindow(), b);
    }

    void guardedCommandsAskEveryTime_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"A_M_SYAIN", "A_M_KAISYA", "A_KANKYO", "A_BACKUP", "A_RESTORE", "A_KYUYO"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void guardedCommandsAskEveryTime()
    {
        QFETCH(QString, name);
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        // Enables the guarded commands without showing the window. trigger() on a disabled action
        // does nothing, so without this step no prompt would appear and the list of titles would
        // stay empty.
        w.A_ENABLED->trigger();
        auto *action = w.findChild<QAction *>(name);
        // One answer for each of the two triggers. A prompt that was skipped the second time would
        // show as a single title in the comparison.
        app.script.onDialog(cancelPassword);
        app.script.onDialog(cancelPassword);
        action->trigger();
        action->trigger();
        QCOMPARE(app.script.dialogTitles(), (QStringList{QStringLiteral("管理パスワードの入力"),
                                                         QStringLiteral("管理パスワードの入力")}));
        QVERIFY(app.script.messages().isEmpty());
        QVERIFY(w.mdiArea()->subWindowList().isEmpty());
        // The global pointer must not outlive the prompt, even when it was cancelled.
        QCOMPARE(F_password, nullptr);
        QVERIFY(action->isEnabled());
    }

    void payrollDataOpensAfterThePassword()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        w.A_ENABLED->trigger();
        // Dialogs take the queued handlers in order: this one is for the password prompt, the next
        // one for the payroll dialog that follows it.
        app.script.onDialog([](QDialog &dialog) {
            static_cast<TF_password &>(dialog).BB_OK->click();
            return dialog.result();
        });
        app.script.onDialog([](QDialog &dialog) {
            dialog.reject();
            return dialog.result();
        });
        w.findChild<QAction *>(QStringLiteral("A_KYUYO"))->trigger();
        QCOMPARE(app.script.dialogTitles(),
                 (QStringList{QStringLiteral("管理パスワードの入力"), QStringLiteral("給与ソフト用データ")}));
        QVERIFY(app.script.messages().isEmpty());
    }

    void unguardedCommandsDoNotAsk()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        w.A_CLOCKLOG->trigger();
        // With no dialog handler queued, a password prompt from either command would appear among
        // the titles.
        w.WindowCascade1->trigger();
        QVERIFY(app.script.dialogTitles().isEmpty());
        QVERIFY(app.script.unexpected().isEmpty());
    }

    void restoreWhileCardSheetOpen()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        w.A_ENABLED->trigger();
        w.A_CLOCKLOG->trigger();
        w.A_RESTORE->trigger();
        QCOMPARE(app.script.messages().size(), 1);
        QCOMPARE(app.script.messages().first().icon, Interaction::Icon::Information);
        QCOMPARE(app.script.messages().first().text, QStringLiteral("クロックログ画面を閉じてください。"));
        // The open sheet is noticed before the password is asked for, so the user does not type it
        // only to be turned away.
        QVERIFY(app.script.dialogTitles().isEmpty());
    }

    void guardedCommandOpensItsWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("company") << QStringLiteral("A_M_KAISYA") << QStringLiteral("自社情報");
        QTest::newRow("backup") << QStringLiteral("A_BACKUP") << QStringLiteral("データのバックアップ");
        QTest::newRow("restore") << QStringLiteral("A_RESTORE") << QStringLiteral("データの復元");
    }

    void guardedCommandOpensItsWindow()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        w.A_ENABLED->trigger();
        app.script.onDialog([](QDialog &dialog) {
            static_cast<TF_password &>(dialog).BB_OK->click();
            return dialog.result();
        });
        app.script.onDialog(cancelPassword);
        w.findChild<QAction *>(name)->trigger();
        QCOMPARE(app.script.messageTexts(), QStringList());
        QCOMPARE(app.script.dialogTitles(), (QStringList{QStringLiteral("管理パスワードの入力"), title}));
    }

    void progressWindow()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        {
            // The guard makes the progress window for the length of its scope, and F_close is the
            // way to reach it from outside.
            ProgressGuard outer(w, QStringLiteral("データベースバックアップ中．．．"));
            QVERIFY(F_close != nullptr);
            QVERIFY(F_close->isVisible());
            QCOMPARE(F_close->size(), QSize(276, 136));
            QCOMPARE(F_close->Label1->text(), QStringLiteral("データベースバックアップ中．．．"));
            QCOMPARE(F_close->Label2->text(), QStringLiteral("しばらくお待ちください"));
            QVERIFY(F_close->Label1->font().bold());
            // Centred on the main window, give or take the rounding of odd sizes.
            QVERIFY((F_close->geometry().center() - w.frameGeometry().center()).manhattanLength() <= 2);
            // Checked by single pixels of the drawn window. It is 276 by 136, so x = 275 and y =
            // 135 are its last column and row, where the border has to be; the other points lie in
            // the white parts and the lower area.
            const QImage image = F_close->grab().toImage();
            QCOMPARE(image.pixelColor(8, 8), QColor(Qt::white));
            QCOMPARE(image.pixelColor(268, 60), QColor(Qt::white));
            QCOMPARE(image.pixelColor(138, 120), Colours::fromBgr(15853799));
            QCOMPARE(image.pixelColor(0, 120), QColor(0x80, 0x80, 0x80));
            QCOMPARE(image.pixelColor(275, 120), QColor(0x80, 0x80, 0x80));
            QCOMPARE(image.pixelColor(138, 135), QColor(0x80, 0x80, 0x80));
            // The strip shades from silver to white.
            QVERIFY(image.pixelColor(2, 70).lightness() < image.pixelColor(273, 70).lightness());
            {
                // A guard inside another changes the text of the same window. Its end must not
                // take the window away while the outer guard is still working; only the end of the
                // outer one clears F_close.
                ProgressGuard inner(w, QStringLiteral("データベース復元中．．．"));
                QCOMPARE(F_close->Label1->text(), QStringLiteral("データベース復元中．．．"));
            }
            QVERIFY(F_close != nullptr);
        }
        QCOMPARE(F_close, nullptr);
    }

    void sharedServices()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        // Stored before start(). ColorB is the second of sixteen entries and must arrive at index
        // 1, while index 0 and index 15, for which nothing is stored, show their defaults.
        app.store->writeString(K::PColor, QStringLiteral("ColorB"), QStringLiteral("123456"));
        TF_main &w = app.start();
        QCOMPARE(w.GetProductVersion(), QStringLiteral(CLOCKLOG_VERSION));
        QCOMPARE(w.GetMyDocFolderPath(), SettingsDefaults::documentsFolder());
        // Callers that add a file name put the slash in themselves, so a trailing one would be
        // doubled.
        QVERIFY(!w.GetMyDocFolderPath().endsWith(QLatin1Char('/')));
        QCOMPARE(w.ColorDialog1().customColours.size(), 16);
        QCOMPARE(w.ColorDialog1().customColours.at(0), QStringLiteral("E0E1FC"));
        QCOMPARE(w.ColorDialog1().customColours.at(1), QStringLiteral("123456"));
        QCOMPARE(w.ColorDialog1().customColours.at(15), QStringLiteral("FFFFFF"));
        QVERIFY(QFileInfo::exists(w.dataFile(QStringLiteral("print/clocklog.xls"))));
        QCOMPARE(w.mainWidget(), &w);
        QVERIFY(w.panelBorderColor().isValid());
    }

    void punchTimeFollowsTheTimeSource_data()
    {
        QTest::addColumn<QString>("ntp");
        QTest::newRow("database server") << QStringLiteral("False");
        QTest::newRow("NTP server that cannot be found") << QStringLiteral("True");
    }

    void punchTimeFollowsTheTimeSource()
    {
        QFETCH(QString, ntp);
        AppFixture app;
        app.useDatabase(*m_db);
        app.store->writeString(K::Path, K::NTPServerFlg, ntp);
        // Names under .invalid are reserved and do not resolve, so the second row fails at the
        // name lookup without depending on a real server. The time must then come from elsewhere,
        // within 5 seconds, because somebody is waiting to punch.
        app.store->writeString(K::Path, K::NTPServer, QStringLiteral("ntp.invalid"));
        TF_main &w = app.start();
        QElapsedTimer clock;
        clock.start();
        const QDateTime punch = w.punchTime();
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(punch.isValid());
        // The tolerance of two minutes allows for clocks that differ a little, but a time shifted
        // by a time zone would fail.
        QVERIFY(qAbs(punch.secsTo(DateTimes::nowLocal())) < 120);
    }

    void secondStartRestoresTheWindow()
    {
        AppFixture app;
        app.useDatabase(*m_db);
        TF_main &w = app.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.showMinimized();
        QTRY_VERIFY(w.isMinimized());
        w.restoreFromSecondStart();
        QVERIFY(!w.isMinimized());
        QVERIFY(w.isVisible());
        w.hide();
        // A hidden window is a second case: it is not minimised, so undoing the minimising alone
        // would leave it out of sight.
        w.restoreFromSecondStart();
        QVERIFY(w.isVisible());
    }

    void nothingStartsWhileABackupRuns()
    {
        AppFixture app;
        TF_main &w = startWithWorkingTools(app);
        const QList<QAction *> commands{w.A_CLOCKLOG, w.A_M_SYAIN, w.A_M_KAISYA, w.A_KANKYO,
                                        w.A_BACKUP,   w.A_RESTORE, w.A_CLOSE};

        // Inside the backup dialog, while gbak runs, the user tries every way out and in.
        QList<bool> closed;
        QList<bool> commandsHeld;
        // Called by the runner at each poll, from inside the running backup, which is where a
        // nested command would do harm. It is set before the trigger, as everything happens within
        // that one call.
        app.runner.whileRunning = [&] {
            bool held = !w.menuBar()->isEnabled() && !w.mdiArea()->isEnabled();
            for (QAction *command : commands)
                held = held && !command->isEnabled();
            commandsHeld << held;
            // These three triggers fall on disabled actions and do nothing. The direct close()
            // below goes past the actions and has to be refused by the window itself.
            w.A_BACKUP->trigger();
            w.A_RESTORE->trigger();
            w.A_CLOSE->trigger();
            closed << w.close();
        };
        app.script.onDialog([](QDialog &dialog) {
            static_cast<TF_password &>(dialog).BB_OK->click();
            return dialog.result();
        });
        const QString file = app.folder() + QStringLiteral("/backup/manual.GBK");
        app.script.onDialog([&](QDialog &dialog) {
            // The file name is queued before the click, because the dialog asks for it while the
            // click is being handled.
            app.script.answerFile(file);
            dialog.findChild<QPushButton *>()->click();
            return dialog.result();
        });
        w.A_BACKUP->trigger();

        // One gbak, one password check, one dialog: nothing started inside the run.
        QCOMPARE(app.runner.runs.size(), 1);
        QCOMPARE(app.script.dialogTitles(), (QStringList{QStringLiteral("管理パスワードの入力"),
                                                         QStringLiteral("データのバックアップ")}));
        QCOMPARE(closed, QList<bool>(app.runner.polls, false));
        QCOMPARE(commandsHeld, QList<bool>(app.runner.polls, true));
        // The close box was refused with a word to the user each time, then the backup ended.
        QStringList expected(app.runner.polls,
                             QStringLiteral("データベースの処理中は終了できません。\r\n"
                                            "処理が終わってから、もう一度終了してください。"));
        // With the runner's 3 polls there are 3 refusals and then this line, 4 messages in all.
        // The disabled exit command adds none.
        expected << QStringLiteral("データベースのバックアップが完了しました。");
        QCOMPARE(app.script.messageTexts(), expected);
        // Afterwards everything is as it was.
        for (QAction *command : commands)
            QVERIFY2(command->isEnabled(), qPrintable(command->objectName()));
        QVERIFY(w.menuBar()->isEnabled());
        QVERIFY(w.mdiArea()->isEnabled());
        QVERIFY(app.modules->DM_db_m.SQLC_DB.isConnected());
    }

    void exitRunsItsBackupOnce()
    {
        AppFixture app;
        TF_main &w = startWithWorkingTools(app);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The exit lets events through while gbak runs: the close box clicked again, or the
        // automatic backup asked for again, must not run the exit or a backup inside the first.
        QList<bool> connectedWhileRunning;
        QList<bool> visibleWhileRunning;
        app.runner.whileRunning = [&] {
            // Sent to the native window, the way a click on the close box arrives, so it passes
            // through the window's own event handling while the first close() is still under way.
            QCloseEvent closeBox;
            QCoreApplication::sendEvent(w.windowHandle(), &closeBox);
            w.A_AUTO_BACKUP->trigger();
            connectedWhileRunning << app.modules->DM_db_m.SQLC_DB.isConnected();
            visibleWhileRunning << w.isVisible();
        };
        QVERIFY(w.close());
        // The backup and its trial restore.
        QCOMPARE(app.runner.runs.size(), 2);
        // -c is gbak's switch for creating a database from a backup, which tells the trial restore
        // from the backup before it.
        QCOMPARE(app.runner.runs.at(1).arguments.value(0), QStringLiteral("-c"));
        // Two tools with 3 polls each give 6 entries. The database stays connected and the window
        // visible until the second tool has ended as well.
        QCOMPARE(connectedWhileRunning, QList<bool>(app.runner.polls * 2, true));
        QCOMPARE(visibleWhileRunning, QList<bool>(app.runner.polls * 2, true));
        QVERIFY(app.script.messages().isEmpty());
        QVERIFY(!app.modules->DM_db_m.SQLC_DB.isConnected());
    }

    void automaticBackupFailureAtExitIsShown_data()
    {
        QTest::addColumn<bool>("logout");
        QTest::newRow("exit from the menu") << false;
        QTest::newRow("exit on a logout") << true;
    }

    void automaticBackupFailureAtExitIsShown()
    {
        QFETCH(bool, logout);
        // A note left by an earlier run would make the checks for its presence or absence
        // meaningless.
        QFile::remove(BackupFailureLog::path());
        AppFixture app;
        app.useDatabase(*m_db);
        app.useBackupFolder();
        app.store->writeInt(K::Kankyo, K::BackUpCount, 7);
        // gbak cannot be started.
        app.runner.succeed = false;
        TF_main &w = app.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(w.clocklogWindow() != nullptr);
        // Set after the start and just before closing, so that only the exit is unattended and the
        // start-up runs the same way in both rows.
        app.script.setUnattended(logout);
        QVERIFY(w.close());
        QCOMPARE(app.runner.runs.size(), 1);
        // A failed backup must not use up a number: the count stays at 7, and with it the choice
        // of the next file.
        QCOMPARE(app.store->readInt(K::Kankyo, K::BackUpCount, -1), 7);
        if (!logout) {
            QCOMPARE(app.script.messages().size(), 1);
            QVERIFY2(app.script.lastMessage().startsWith(QStringLiteral("Exec Error")),
                     qPrintable(app.script.lastMessage()));
            QCOMPARE(app.script.messages().first().icon, Interaction::Icon::Error);
            QVERIFY(!QFileInfo::exists(BackupFailureLog::path()));
            return;
        }
        // With nobody there to answer, the failure goes into the log file in place of a message.
        QVERIFY(app.script.messages().isEmpty());
        QVERIFY(QFileInfo::exists(BackupFailureLog::path()));

        // The next start tells the user once.
        AppFixture next;
        // A second fixture with a folder and a store of its own, so the news of the failure can
        // have travelled only through the log file, not through the settings.
        next.useDatabase(*m_db);
        TF_main &again = next.start();
        again.show();
        QVERIFY(QTest::qWaitForWindowActive(&again));
        QTRY_VERIFY(again.clocklogWindow() != nullptr);
        QCOMPARE(next.script.messages().size(), 1);
        QVERIFY2(next.script.lastMessage().startsWith(
                     QStringLiteral("前回の終了時の自動バックアップに失敗していました。")),
                 qPrintable(next.script.lastMessage()));
        QVERIFY(next.script.lastMessage().contains(QStringLiteral("Exec Error")));
        // Removed once it has been told; otherwise every later start would repeat it.
        QVERIFY(!QFileInfo::exists(BackupFailureLog::path()));
    }

    void startRemovesWhatAKilledRestoreLeft()
    {
        TestDatabase database;
        // The resolved path is used, so that the name made below lies beside the real file even
        // when the temporary folder is reached through a link.
        const QString beside = QFileInfo(database.attendancePath()).canonicalFilePath();
        const QString abandoned = beside + QStringLiteral(".restore-Ab12Cd");
        // The same ending behind another database's name. Deleting by the ending alone would take
        // this file too, and it may belong to a restore of somebody else's.
        const QString unrelated =
            QFileInfo(beside).absolutePath() + QStringLiteral("/OTHER.FDB.restore-Ab12Cd");
        for (const QString &path : {abandoned, unrelated}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("half a database");
        }
        AppFixture app;
        app.useDatabase(database);
        TF_main &w = app.start();
        QVERIFY(!w.startupFailed());
        QVERIFY(!QFileInfo::exists(abandoned));
        QVERIFY(QFileInfo::exists(unrelated));
    }

    void mainPointerClearedWithWindow()
    {
        {
            // The inner scope ends the fixture, and the window with it, before the pointer is
            // looked at.
            AppFixture app;
            app.useDatabase(*m_db);
            app.start();
            QVERIFY(F_main != nullptr);
        }
        QCOMPARE(F_main, nullptr);
    }

private:
    // The main window over the test database with every command enabled, its tools "working".
    TF_main &startWithWorkingTools(AppFixture &app)
    {
        // All settings and the runner's behaviour are in place before start(). The window is not
        // shown, so the card sheet does not open by itself; A_ENABLED does the part of the first
        // activation that tests need. The returned reference is good as long as the fixture lives.
        app.useDatabase(*m_db);
        app.useBackupFolder();
        app.runner.succeed = true;
        TF_main &w = app.start();
        w.A_ENABLED->trigger();
        return w;
    }

    // Lives from initTestCase to cleanupTestCase. Tests rely on the state it has after the set-up,
    // so changes to its schema, employees or cards would carry over into whatever runs next.
    std::unique_ptr<TestDatabase> m_db;
};

// Makes the application object before the test object, as widgets need. The moc output has to be
// included after it because classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"

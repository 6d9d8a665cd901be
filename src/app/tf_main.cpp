#include "tf_main.h"

#include "datetimes.h"

#include "databaselocation.h"
#include "datamodules.h"
#include "errorreport.h"
#include "fbconnection.h"
#include "filetargets.h"
#include "mdichild.h"
#include "programfiles.h"
#include "programtitle.h"
#include "schema.h"
#include "settingsdefaults.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "tf_close.h"
#include "tf_password.h"
#include "tf_sysinfo.h"
#include "timesource.h"
#include "windowlinks.h"

#include "buildconfig.h"
#include "waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

// Set at the very start of the constructor, so it already points to the window, though an
// unfinished one, while FormCreate() runs.
TF_main *F_main = nullptr;

namespace K = SettingsKeys;

namespace {

// Pause of the first activation.
constexpr std::chrono::milliseconds kActivationPause{200};

// Gives null for a null window, for a frame without a widget and for a widget that is no MdiChild,
// so callers have to test the result.
MdiChild *mdiChildOf(QMdiSubWindow *window)
{
    return window != nullptr ? dynamic_cast<MdiChild *>(window->widget()) : nullptr;
}

} // namespace

// The location decides which advice is given: a local path gets hints about the file and the lock
// folder, anything else hints about the server and the network. The reason is flattened to a
// single line and left out when it is blank.
QString TF_main::connectionErrorText(const QString &location, const QString &reason)
{
    QString text = QStringLiteral("データベースと接続できません。\r\n\r\n");
    if (Schema::isLocalPath(location)) {
        // The embedded engine: no service to start, but a file and a lock folder to reach.
        text += QStringLiteral("このコンピュータのデータベースファイルを開けませんでした。\r\n"
                               "　") +
                location +
                QStringLiteral(
                    "\r\n\r\nファイルがあるか、このユーザで読み書きできるか、Firebird のロックフォルダ\r\n"
                    "/tmp/firebird に書き込めるか（firebird グループに入っているか）確認してください。");
    } else {
        text += QStringLiteral(
            "サーバで Firebird Server のサービス（firebird3.0）が動いているか確認してください。\r\n"
            "　systemctl status firebird3.0\r\n"
            "停止している場合は「sudo systemctl start firebird3.0」で開始します。\r\n\r\n"
            "※アプリケーションをネットワークで使用していて、このコンピュータが\r\n"
            "　クライアントの場合は以下の点も確認してください。\r\n\r\n"
            "　①　サーバが起動しているか。\r\n"
            "　②　ネットワークが切断されていないか。\r\n"
            "　③　ファイアウォールでポートの3050番が塞がれていないか。\r\n"
            "　④　アプリケーションの環境設定に正しい接続情報が登録されているか。");
    }
    // Firebird's own words say what to mend: a missing file, no permission, a wrong password.
    const QString said = QString(reason).simplified();
    if (!said.isEmpty())
        text += QStringLiteral("\r\n\r\nFirebird：") + said;
    return text;
}

TF_main::TF_main(DataModules &data, SettingsStore &store, Interaction &interaction, ProcessRunner &runner,
                 QWidget *parent)
    : QMainWindow(parent), m_data(data), m_store(store), m_interaction(interaction), m_runner(runner),
      m_timeSource(std::make_unique<TimeSource>(data.DM_db_m))
{
    F_main = this;
    setObjectName(QStringLiteral("F_main"));
    setWindowTitle(ProgramTitle::text());
    // There is no window-border colour to ask for here; the palette's mid tone is the frame
    // colour the desktop's own widgets draw with.
    m_panelBorderColor = QApplication::palette().color(QPalette::Active, QPalette::Mid);

    SaveDialog1.filter = QStringLiteral("CSVファイル|*.csv");
    SaveDialog1.confirmOverwrite = true;
    OpenDialog1.filter = QStringLiteral("CSVファイル|*.csv|すべてのファイル|*.*");
    OpenDialog1.mustExist = true;
    OpenDialog1.confirmOverwrite = false;

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &TF_main::mergeChildMenu);

    createActions();
    createMenus();
    updateWindowCommands();

    connect(&m_data.DM_db_m, &TDM_db_m::serverClockChecked, this, &TF_main::serverClockChecked);
    // A punch or correction whose outcome was not known when the connection broke: the
    // answer comes when the database is back, whichever window is open by then.
    m_data.DM_db_m.unsettledCards.setWatched(true);
    connect(&m_data.DM_db_m.unsettledCards, &UnsettledCardChanges::settled, this,
            [this](const QVariant &, const CardStore::Result &result) {
                // Heard a while after the punch, perhaps by somebody else at this PC: whose
                // card and which day come first.
                const QString text = settledCardText(result);
                if (result.stored())
                    m_interaction.information(this, text);
                else
                    m_interaction.warning(this, text);
            });
    FormCreate();
}

QString TF_main::settledCardText(const CardStore::Result &result) const
{
    const FbResult &card = result.card;
    const int syainColumn = card.columnIndex(QStringLiteral("SYAIN_ID"));
    const int dateColumn = card.columnIndex(QStringLiteral("CARD_DATE"));
    if (card.rows.isEmpty() || syainColumn < 0 || dateColumn < 0)
        return result.message;
    const QVector<QVariant> &row = card.rows.first();
    const QString employee = m_data.DM_db_lookup.employeeText(row.at(syainColumn).toInt());
    const QDate day = row.at(dateColumn).toDate();
    QStringList head;
    if (!employee.isEmpty())
        head << employee;
    if (day.isValid())
        head << DateTimes::dateText(day);
    return head.isEmpty() ? result.message
                          : head.join(QLatin1Char(' ')) + QStringLiteral("\r\n") + result.message;
}

TF_main::~TF_main()
{
    // The children go first: their destructors may still reach the main window. Closed ones
    // too: the area no longer lists a child that closed and waits for its deferred deletion.
    const QList<QMdiSubWindow *> children = m_mdiArea->findChildren<QMdiSubWindow *>();
    // Guarded pointers, because deleting one child may destroy another that is still in the list;
    // its entry then reads null, and deleting null does nothing.
    for (const QPointer<QMdiSubWindow> &window :
         QList<QPointer<QMdiSubWindow>>(children.cbegin(), children.cend()))
        delete window.data();
    if (F_main == this)
        F_main = nullptr;
}

QAction *TF_main::makeAction(const QString &objectName, const QString &caption, const QString &hint,
                             bool enabled, void (TF_main::*handler)())
{
    // The main window is the direct parent. holdCommands() depends on that: it searches direct
    // children only.
    auto *action = new QAction(caption, this);
    action->setObjectName(objectName);
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    action->setEnabled(enabled);
    // The handler is called through ErrorReport::run, so an exception is reported to the user
    // instead of escaping into Qt's event loop.
    connect(action, &QAction::triggered, this, [this, handler] {
        ErrorReport::run(m_interaction, this, [this, handler] { (this->*handler)(); });
    });
    return action;
}

void TF_main::createActions()
{
    A_CLOCKLOG = makeAction(QStringLiteral("A_CLOCKLOG"), QStringLiteral("クロックログ"),
                            QStringLiteral("クロックログを表示します。"), true, &TF_main::A_CLOCKLOGExecute);
    A_TERMINAL = makeAction(QStringLiteral("A_TERMINAL"), QStringLiteral("打刻端末"),
                            QStringLiteral("ICカードで打刻する全画面の打刻端末にします。"), false,
                            &TF_main::A_TERMINALExecute);
    A_M_SYAIN = makeAction(QStringLiteral("A_M_SYAIN"), QStringLiteral("社員"),
                           QStringLiteral("社員を登録します。"), false, &TF_main::A_M_SYAINExecute);
    A_M_KAISYA = makeAction(QStringLiteral("A_M_KAISYA"), QStringLiteral("自社情報"),
                            QStringLiteral("自社情報を登録します。"), false, &TF_main::A_M_KAISYAExecute);
    A_KANKYO = makeAction(QStringLiteral("A_KANKYO"), QStringLiteral("環境設定"),
                          QStringLiteral("システムの環境を設定します。"), false, &TF_main::A_KANKYOExecute);
    A_BACKUP =
        makeAction(QStringLiteral("A_BACKUP"), QStringLiteral("データのバックアップ"),
                   QStringLiteral("データのバックアップを行います。"), false, &TF_main::A_BACKUPExecute);
    A_RESTORE = makeAction(QStringLiteral("A_RESTORE"), QStringLiteral("データの復元"),
                           QStringLiteral("データの復元を行います。"), false, &TF_main::A_RESTOREExecute);
    A_CLOSE = makeAction(QStringLiteral("A_CLOSE"), QStringLiteral("終了"),
                         QStringLiteral("アプリケーションを終了します。"), true, &TF_main::A_CLOSEExecute);
    A_MANUAL = makeAction(QStringLiteral("A_MANUAL"), QStringLiteral("マニュアル"), QString(), true,
                          &TF_main::A_MANUALExecute);
    A_HOMEPAGE = makeAction(QStringLiteral("A_HOMEPAGE"), QStringLiteral("ホームページ"), QString(), true,
                            &TF_main::A_HOMEPAGEExecute);
    A_SYSINFO = makeAction(QStringLiteral("A_SYSINFO"), QStringLiteral("システム情報"), QString(), true,
                           &TF_main::A_SYSINFOExecute);
    A_AUTO_BACKUP = makeAction(QStringLiteral("A_AUTO_BACKUP"), QStringLiteral("自動バックアップ"), QString(),
                               true, &TF_main::A_AUTO_BACKUPExecute);
    A_CHILD_COUNT = makeAction(QStringLiteral("A_CHILD_COUNT"), QStringLiteral("子フォーム数カウント"),
                               QString(), true, &TF_main::A_CHILD_COUNTExecute);
    A_ENABLED = makeAction(QStringLiteral("A_ENABLED"), QStringLiteral("アクション使用可"), QString(), true,
                           &TF_main::A_ENABLEDExecute);
    A_FB_SVC_CHK = makeAction(QStringLiteral("A_FB_SVC_CHK"), QStringLiteral("A_FB_SVC_CHK"), QString(), true,
                              &TF_main::A_FB_SVC_CHKExecute);

    auto windowAction = [this](const QString &name, const QString &caption, const QString &hint,
                               std::function<void()> run) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        action->setStatusTip(hint);
        action->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
        connect(action, &QAction::triggered, this,
                [this, run = std::move(run)] { ErrorReport::run(m_interaction, this, run); });
        return action;
    };
    WindowCascade1 = windowAction(QStringLiteral("WindowCascade1"), QStringLiteral("重ねて表示(&C)"),
                                  QStringLiteral("重ねて表示"), [this] { cascade(); });
    WindowTileHorizontal1 =
        windowAction(QStringLiteral("WindowTileHorizontal1"), QStringLiteral("上下に並べて表示(&H)"),
                     QStringLiteral("上下に並べる"), [this] { tile(Qt::Vertical); });
    WindowTileVertical1 =
        windowAction(QStringLiteral("WindowTileVertical1"), QStringLiteral("左右に並べて表示(&T)"),
                     QStringLiteral("左右に並べる"), [this] { tile(Qt::Horizontal); });
    WindowMinimizeAll1 =
        windowAction(QStringLiteral("WindowMinimizeAll1"), QStringLiteral("すべてを最小化(&M)"),
                     QStringLiteral("最小化"), [this] { minimizeAll(); });
    WindowArrange1 = windowAction(QStringLiteral("WindowArrange1"), QStringLiteral("アイコンの整列(&A)"),
                                  QString(), [this] { arrangeIcons(); });
}

void TF_main::createMenus()
{
    ProcessMenu = menuBar()->addMenu(QStringLiteral("処理(&S)"));
    ProcessMenu->setObjectName(QStringLiteral("ProcessMenu"));
    ProcessMenu->addAction(A_CLOCKLOG);
    ProcessMenu->addAction(A_TERMINAL);
    ProcessMenu->addSeparator();
    ProcessMenu->addAction(A_M_SYAIN);
    ProcessMenu->addAction(A_M_KAISYA);
    ProcessMenu->addSeparator();
    ProcessMenu->addAction(A_KANKYO);
    ProcessMenu->addAction(A_BACKUP);
    ProcessMenu->addAction(A_RESTORE);
    // A maintenance window like the company settings: usable when they are, behind the password.
    auto *kyotei = new QAction(QStringLiteral("36協定"), this);
    kyotei->setObjectName(QStringLiteral("A_KYOTEI"));
    kyotei->setStatusTip(QStringLiteral("全社員の36協定の状況を表示します。"));
    kyotei->setToolTip(kyotei->statusTip());
    kyotei->setEnabled(A_M_KAISYA->isEnabled());
    connect(A_M_KAISYA, &QAction::enabledChanged, kyotei, &QAction::setEnabled);
    connect(kyotei, &QAction::triggered, this, [this] {
        ErrorReport::run(m_interaction, this, [this] {
            if (PASSWORD_CHK())
                WindowLinks::showKyotei(*this);
        });
    });
    // The month's closing, beside the 36 agreement it checks; behind the password likewise.
    auto *shime = new QAction(QStringLiteral("月次締め"), this);
    shime->setObjectName(QStringLiteral("A_SHIME"));
    shime->setStatusTip(QStringLiteral("給与計算の前に、期間を確認して締めます。"));
    shime->setToolTip(shime->statusTip());
    shime->setEnabled(A_M_KAISYA->isEnabled());
    connect(A_M_KAISYA, &QAction::enabledChanged, shime, &QAction::setEnabled);
    connect(shime, &QAction::triggered, this, [this] {
        ErrorReport::run(m_interaction, this, [this] {
            if (PASSWORD_CHK())
                WindowLinks::showShime(*this);
        });
    });
    // Last before 終了, so that the entries above keep their places in the menu.
    ProcessMenu->addSeparator();
    ProcessMenu->addAction(kyotei);
    ProcessMenu->addAction(shime);
    ProcessMenu->addSeparator();
    ProcessMenu->addAction(A_CLOSE);

    // The outputs of the whole month; the card sheet's own outputs stay in its menu.
    OutputMenu = menuBar()->addMenu(QStringLiteral("出力(&O)"));
    OutputMenu->setObjectName(QStringLiteral("OutputMenu"));
    auto *kyuyo = new QAction(QStringLiteral("給与ソフト用データ"), this);
    kyuyo->setObjectName(QStringLiteral("A_KYUYO"));
    kyuyo->setStatusTip(QStringLiteral("月の集計を給与ソフトが取り込むファイルに書き出します。"));
    kyuyo->setToolTip(kyuyo->statusTip());
    kyuyo->setEnabled(A_M_KAISYA->isEnabled());
    connect(A_M_KAISYA, &QAction::enabledChanged, kyuyo, &QAction::setEnabled);
    connect(kyuyo, &QAction::triggered, this, [this] {
        ErrorReport::run(m_interaction, this, [this] {
            if (PASSWORD_CHK())
                WindowLinks::showKyuyo(*this);
        });
    });
    OutputMenu->addAction(kyuyo);

    WindowMenu = menuBar()->addMenu(QStringLiteral("ウインドウ(&W)"));
    WindowMenu->setObjectName(QStringLiteral("WindowMenu"));
    WindowMenu->addAction(WindowCascade1);
    WindowMenu->addAction(WindowTileHorizontal1);
    WindowMenu->addAction(WindowTileVertical1);
    WindowMenu->addAction(WindowMinimizeAll1);
    WindowMenu->addAction(WindowArrange1);
    connect(WindowMenu, &QMenu::aboutToShow, this, &TF_main::fillWindowMenu);

    HelpMenu = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    HelpMenu->addAction(A_MANUAL);
    HelpMenu->addAction(A_HOMEPAGE);
    HelpMenu->addSeparator();
    HelpMenu->addAction(A_SYSINFO);

    setShowHint(m_showHint);
}

void TF_main::FormCreate()
{
    m_copies = m_store.readCopies();
    // Before the first attachment: a remote one requires wire encryption unless allowed.
    FbConnection::setPlainWireAllowed(SettingsCopies::isSet(m_copies.SV_ALLOW_PLAIN));
    const bool firstTime = SettingsCopies::isSet(m_store.readString(K::Kankyo, K::FirstTime, K::True));
    // Asked before anything is written: only a true first start (no settings file ever written,
    // no data folder) gets new database files. A settings file that is empty, damaged or lacks
    // the location is a loss to show, not a new installation: a PC set up for the server would
    // otherwise punch into a new local database that nobody else sees.
    const bool firstStart = m_store.isFirstStart();
    const bool dbNamed = !m_store.readString(K::Path, K::DBPath).isEmpty();
    const bool zipNamed = !m_store.readString(K::Path, K::ZIPPath).isEmpty();
    const QString dbPath = m_store.dbPath();
    const QString zipPath = m_store.zipPath();
    m_colourChooser.customColours = m_store.customColours();
    // The installation's own backup folder: without it every exit of a new installation would
    // end in the automatic backup's error. A folder the user chose is left to the user.
    if (m_copies.BACKUPPath == SettingsDefaults::backupPath())
        FileTargets::makePrivatePath(m_copies.BACKUPPath);

    placeWindow(firstTime);
    m_store.writeString(K::Kankyo, K::FirstTime, K::False);
    syncStore();

    if (dbPath.isEmpty()) {
        m_interaction.error(this, m_store.missingLocationText());
        m_startupFailed = true;
        return;
    }
    m_dbLocation = composeDatabaseLocation(m_copies, dbPath);
    m_zipLocation = composeDatabaseLocation(m_copies, zipPath);
    // A restore killed while it replaced the database is mended before anything opens it.
    if (const QString mended = WindowLinks::recoverInterruptedRestore(*this); !mended.isEmpty())
        m_interaction.warning(this, mended);
    // What a restore or backup that was killed left beside the database and in the backup folder.
    WindowLinks::removeAbandonedRestores(m_dbLocation);
    WindowLinks::removeAbandonedBackups(m_copies.BACKUPPath);

    if (!connectDatabases(dbNamed || !firstStart ? QString() : m_dbLocation,
                          zipNamed || !firstStart ? QString() : m_zipLocation)) {
        m_startupFailed = true;
        return;
    }

    bool upgraded = false;
    // An error the upgrade did not expect is shown with its own text and counts as a failed
    // upgrade: the program goes on in the Limited state.
    ErrorReport::run(m_interaction, this,
                     [this, &upgraded] { upgraded = WindowLinks::upgradeSchema(*this); });
    if (!upgraded) {
        m_interaction.error(this, QStringLiteral("データベースのアップデートに失敗しました。"));
        m_startupFailed = true;
    } else {
        m_startupFailed = !m_data.DM_db_lookup.Master_Open();
    }

    setShowHint(SettingsCopies::isSet(m_copies.ShowHint));
}

void TF_main::serverClockChecked(const QString &warning)
{
    // Once per start; the punch dialogs go on showing it while it lasts.
    if (warning.isEmpty() || m_serverClockWarned)
        return;
    // Set before the box is queued, so a second report that arrives while the first still waits or
    // is open is dropped.
    m_serverClockWarned = true;
    // From the event loop: the check ran inside whatever data access (re)connected.
    QMetaObject::invokeMethod(
        this, [this, warning] { m_interaction.warning(this, warning); }, Qt::QueuedConnection);
}

// A first start centres the window at its designed size. Later starts use the stored place, but
// only when all four numbers are there; with one missing, the fallback replaces them all, so old
// and default values never mix.
void TF_main::placeWindow(bool firstTime)
{
    if (firstTime) {
        // Must come before the centring, which reads width() and height() back from the window.
        resize(kWidth, kFirstHeight);
        QSize area(kWidth, kFirstHeight);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry().size();
        // Only the work area's size counts, not its origin; each half is truncated toward zero.
        const int top = static_cast<int>(area.height() / 2.0 - height() / 2.0);
        // A window 1001 wide on a work area 1920 wide gives 960 - 500.5 = 459.5, which becomes
        // 459. A window larger than the area gets a negative position.
        const int left = static_cast<int>(area.width() / 2.0 - width() / 2.0);
        move(left, top);
        return;
    }
    const auto top = m_store.readIntOptional(K::Fmain, K::Top);
    const auto left = m_store.readIntOptional(K::Fmain, K::Left);
    const auto width = m_store.readIntOptional(K::Fmain, K::Width);
    const auto height = m_store.readIntOptional(K::Fmain, K::Height);
    // This tests whether the values are present, not whether they differ from zero: a window saved
    // at 0, 0 is put back there.
    if (top && left && width && height) {
        move(*left, *top);
        resize(*width, *height);
    } else {
        move(kFallbackLeft, kFallbackTop);
        resize(kWidth, kFallbackHeight);
    }
    // Only remembered here; showAtStart() acts on it. The normal geometry is applied all the same,
    // so the window has a size to return to when it is no longer maximised.
    m_startMaximized = m_store.readString(K::Fmain, K::State) == QStringLiteral("wsMaximized");
}

bool TF_main::connectDatabases(const QString &newAttendance, const QString &newPostal)
{
    FbConnection &db = m_data.DM_db_m.SQLC_DB;
    try {
        // A fresh installation has no files yet; they are made at the default place only.
        Schema::createNewInstallationDatabases(newAttendance, newPostal, db.account());
        db.setDatabase(m_dbLocation);
        WindowLinks::askUpgradeWithFirstStatement(db);
        db.connect();
        // Only the address lookup needs the dictionary; without it the lookup says so.
        m_data.DM_db_m.connectPostalDictionary(m_zipLocation);
        return true;
    } catch (const std::exception &error) {
        db.disconnect();
        m_interaction.error(this, connectionErrorText(m_dbLocation, ErrorReport::textOf(error)));
        return false;
    }
}

// The activation that follows makes changeEvent() queue FormActivate(), so the second half of the
// start begins only once the window is on its way to the screen.
void TF_main::showAtStart()
{
    if (m_startMaximized)
        showMaximized();
    else
        show();
    raise();
    activateWindow();
}

void TF_main::restoreFromSecondStart()
{
    // Only the minimised flag is cleared. A window that was maximised before it was minimised
    // comes back maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void TF_main::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Qt sends this event both when the window gains and when it loses the activation;
    // isActiveWindow() picks the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_firstActivation) {
        // Cleared before the call is queued: FormActivate() processes events itself, and another
        // activation arriving in the meantime must not start it a second time.
        m_firstActivation = false;
        // Run after the activation has been delivered, so that the pauses and the card sheet
        // do not nest inside the window system's activation.
        QMetaObject::invokeMethod(
            this, [this] { ErrorReport::run(m_interaction, this, [this] { FormActivate(); }); },
            Qt::QueuedConnection);
    }
}

void TF_main::FormActivate()
{
    repaint();
    // Automatic backups that failed while the program ended on a logout.
    WindowLinks::showBackupFailuresOfLastExit(*this);
    if (m_startupFailed) {
        // Connection settings can still be corrected; they take effect at the next start.
        A_KANKYO->setEnabled(true);
        return;
    }
    // The main window shows empty for a moment before its commands come alive and the card
    // sheet opens. Each step follows from the event loop after its pause, never from a pause
    // on this thread or a nested loop: the window paints meanwhile and the exit, should it
    // come first, finds no step of the activation running under it.
    m_enablePending = true;
    QTimer::singleShot(kActivationPause, this, [this] {
        if (!m_enablePending)
            return;
        m_enablePending = false;
        ErrorReport::run(m_interaction, this, [this] {
            A_ENABLED->trigger();
            repaint();
        });
        QTimer::singleShot(kActivationPause, this, [this] {
            if (m_closing || m_closed)
                return;
            ErrorReport::run(m_interaction, this, [this] { openFirstWindow(); });
        });
    });
}

void TF_main::openFirstWindow()
{
    A_CLOCKLOG->trigger();
    // `clocklog --terminal`: the PC by the door starts as the punch terminal.
    if (QCoreApplication::arguments().contains(QStringLiteral("--terminal")))
        QMetaObject::invokeMethod(A_TERMINAL, &QAction::trigger, Qt::QueuedConnection);
}

// The native window exists only once the widget is being shown, so the filter cannot be installed
// in the constructor. Installing it again at a later show is harmless: Qt does not call the same
// filter twice for one event.
void TF_main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A close box clicked during the exit reaches the native window, which Qt destroys
    // without asking the widget again once a close is under way: the window would vanish
    // while the exit's backup still runs.
    if (QWindow *native = windowHandle())
        native->installEventFilter(this);
}

bool TF_main::eventFilter(QObject *watched, QEvent *event)
{
    // Outside the exit sequence the event passes through, and closeEvent() decides as usual.
    // During it, true keeps the event from the native window and ignore() marks the close as
    // refused.
    if (m_closing && event->type() == QEvent::Close && watched == windowHandle()) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TF_main::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // The exit sequence lets events through while the automatic backup runs: the window
    // system's close (the close box clicked again) must not run the exit a second time inside
    // the first, disconnecting the database under the running backup.
    if (m_closing) {
        event->ignore();
        return;
    }
    // gbak or isql is working on the database under a progress window; ending the program
    // now would kill it half way.
    if (m_progressDepth > 0) {
        event->ignore();
        m_interaction.information(this, QStringLiteral("データベースの処理中は終了できません。\r\n"
                                                       "処理が終わってから、もう一度終了してください。"));
        return;
    }
    // Children close from the last to the first; one that refuses keeps the program open.
    const QList<QMdiSubWindow *> children = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (!(*it)->close()) {
            event->ignore();
            return;
        }
    }
    m_closing = true;
    // An exit that comes during the first activation's pause finds the commands as the
    // activation leaves them, so that its automatic backup runs as after any other start.
    if (m_enablePending) {
        m_enablePending = false;
        A_ENABLED->trigger();
    }
    FormCloseQuery();
    m_closing = false;
    m_closed = true;
    event->accept();
}

void TF_main::FormCloseQuery()
{
    const WaitCursor wait;
    // The backup lets events through, so the whole window is disabled to keep the user's input out
    // until the end.
    setEnabled(false);
    ErrorReport::run(m_interaction, this, [this] {
        // A_BACKUP is first enabled by A_ENABLED, so a program that ends before its first
        // activation is finished makes no backup. Errors of the backup are reported inside the
        // action's own ErrorReport::run, and the steps below still follow.
        if (SettingsCopies::isSet(m_copies.AutoBackUp) && A_BACKUP->isEnabled() &&
            m_data.DM_db_m.SQLC_DB.isConnected() && !m_startupFailed)
            A_AUTO_BACKUP->trigger();
        saveWindowPlace();
        // Comes after the backup, which needs the connection, and tests each database separately
        // because a failed start may have left either one closed.
        if (m_data.DM_db_m.SQLC_DB.isConnected())
            m_data.DM_db_m.SQLC_DB.disconnect();
        if (m_data.DM_db_m.SQLC_ZIP.isConnected())
            m_data.DM_db_m.SQLC_ZIP.disconnect();
    });
}

void TF_main::saveWindowPlace()
{
    if (windowState().testFlag(Qt::WindowMaximized)) {
        m_store.writeString(K::Fmain, K::State, QStringLiteral("wsMaximized"));
    } else {
        m_store.writeString(K::Fmain, K::State, QStringLiteral("wsNormal"));
        m_store.writeInt(K::Fmain, K::Top, y());
        m_store.writeInt(K::Fmain, K::Left, x());
        m_store.writeInt(K::Fmain, K::Width, width());
        m_store.writeInt(K::Fmain, K::Height, height());
    }
    syncStore();
}

void TF_main::syncStore()
{
    // Told once a run: the window place at exit fails the same way the start did.
    if (m_store.sync() || m_storeFailureShown)
        return;
    m_storeFailureShown = true;
    m_interaction.error(this, m_store.writeFailureText());
}

void TF_main::repaintMain()
{
    repaint();
}

bool TF_main::PASSWORD_CHK()
{
    bool passed = false;
    {
        TF_password dialog(*this, this);
        m_interaction.exec(dialog);
        repaint();
        // The verdict comes from the dialog itself, not from the result of exec(), and must be
        // read before the block ends and destroys the dialog.
        passed = dialog.passed();
    }
    return passed;
}

QDateTime TF_main::punchTime()
{
    const QDateTime time = m_timeSource->punchTime(m_copies);
    // Once a run, before the punch's own dialog: the time shown there is the server's.
    if (QString warning; m_timeSource->takeNtpWarning(warning))
        m_interaction.warning(this, warning);
    return time;
}

QDateTime TF_main::GetSNTPTime(const QString &host)
{
    return m_timeSource->GetSNTPTime(host);
}

// Calls may nest. Two begins and two ends take the depth through 1, 2, 1 and 0: the commands are
// held at the first begin and released at the last end, and an inner begin only changes the
// caption. Each call needs its endProgress(), or the commands stay held and closeEvent() keeps
// refusing.
void TF_main::beginProgress(const QString &caption)
{
    if (m_progressDepth++ == 0)
        holdCommands(true);
    // The result needs no assignment, because the constructor stores the new window in F_close.
    if (F_close == nullptr)
        new TF_close(this);
    F_close->showProgress(caption);
}

void TF_main::offerProgressCancel()
{
    if (F_close != nullptr)
        F_close->offerCancel();
}

bool TF_main::progressCancelled() const
{
    return F_close != nullptr && F_close->cancelled();
}

void TF_main::endProgress()
{
    // A surplus end must not push the depth below zero, or the next begin would no longer hold the
    // commands.
    if (m_progressDepth > 0)
        --m_progressDepth;
    if (m_progressDepth == 0 && F_close != nullptr) {
        F_close->hide();
        // Deleted directly and not through close(), whose deletion is deferred: F_close would name
        // the dying window for a while, and a new beginProgress() would use it. The destructor
        // resets the pointer.
        delete F_close;
    }
    if (m_progressDepth == 0)
        holdCommands(false);
}

void TF_main::holdCommands(bool hold)
{
    // The wait for a tool lets events through to keep the windows painted: no menu, shortcut
    // or child window may start another command inside it (a second backup, a restore).
    if (hold) {
        m_heldCommands.clear();
        // Entries that belong to a menu, such as the window list, are not found here; disabling
        // the menu bar and the MDI area covers them.
        for (QAction *action : findChildren<QAction *>(Qt::FindDirectChildrenOnly)) {
            if (action->isEnabled()) {
                // Only commands that were enabled are noted, so the release does not switch on one
                // that was grey before.
                m_heldCommands << action;
                action->setEnabled(false);
            }
        }
        menuBar()->setEnabled(false);
        m_mdiArea->setEnabled(false);
        return;
    }
    for (const QPointer<QAction> &action : std::as_const(m_heldCommands)) {
        if (action)
            action->setEnabled(true);
    }
    m_heldCommands.clear();
    menuBar()->setEnabled(true);
    m_mdiArea->setEnabled(true);
}

QString TF_main::GetProductVersion() const
{
    return ProgramFiles::productVersion();
}

QString TF_main::GetMyDocFolderPath() const
{
    return SettingsDefaults::documentsFolder();
}

QString TF_main::dataFile(const QString &relativePath) const
{
    return ProgramFiles::dataFile(relativePath);
}

void TF_main::GET_FIREBIRD_VERSION()
{
    const TDM_db_m::FirebirdVersion version = m_data.DM_db_m.GET_FIREBIRD_VERSION();
    m_serverVersion = version.serverVersion;
    m_odsVersion = version.odsVersion;
}

void TF_main::setShowHint(bool show)
{
    m_showHint = show;
    for (QMenu *menu : {ProcessMenu, OutputMenu, WindowMenu, HelpMenu}) {
        if (menu != nullptr)
            menu->setToolTipsVisible(show);
    }
}

void TF_main::A_CLOCKLOGExecute()
{
    openChild(m_clocklogWindow, A_CLOCKLOG, [this] { return WindowLinks::createClocklog(*this); });
}

void TF_main::A_M_SYAINExecute()
{
    // The password is asked on every call, also when the window is already open and only has to
    // come forward.
    if (!PASSWORD_CHK())
        return;
    openChild(m_syainWindow, A_M_SYAIN, [this] { return WindowLinks::createSyain(*this); });
}

void TF_main::A_M_KAISYAExecute()
{
    if (!PASSWORD_CHK())
        return;
    WindowLinks::showKaisya(*this);
    repaint();
    if (m_clocklogWindow != nullptr)
        m_clocklogWindow->widget()->update();
}

void TF_main::A_KANKYOExecute()
{
    if (!PASSWORD_CHK())
        return;
    // A false result means there is nothing to apply. Otherwise hints and grid colours take effect
    // at once in the open children, but nothing here reconnects the databases.
    if (!WindowLinks::showKankyo(*this))
        return;
    setShowHint(SettingsCopies::isSet(m_copies.ShowHint));
    forEachListChild([this](QWidget &widget, MdiChild *child) {
        if (child != nullptr)
            child->A_GRID_COLOR_CHANGE();
        widget.update();
        if (child != nullptr)
            child->setShowHint(m_showHint);
    });
}

void TF_main::A_BACKUPExecute()
{
    if (!PASSWORD_CHK())
        return;
    WindowLinks::showBackup(*this);
}

void TF_main::A_TERMINALExecute()
{
    // Punching at the terminal needs no password; leaving it does.
    WindowLinks::showTerminal(*this);
}

void TF_main::A_RESTOREExecute()
{
    // Restoring replaces the database under the card sheet's open record sets.
    if (m_clocklogWindow != nullptr) {
        m_interaction.information(this, QStringLiteral("クロックログ画面を閉じてください。"));
        return;
    }
    // Asked after the check above, so that nobody enters a password only to be told to close a
    // window first.
    if (!PASSWORD_CHK())
        return;
    WindowLinks::showRestore(*this);
}

void TF_main::A_CLOSEExecute()
{
    // Takes the same way as the close box, so all the guards in closeEvent() apply to the menu
    // command too.
    close();
}

void TF_main::A_MANUALExecute()
{
    // The desktop reports nothing useful when no viewer is installed; the command stays silent.
    QDesktopServices::openUrl(QUrl::fromLocalFile(dataFile(QStringLiteral("マニュアル.pdf"))));
}

void TF_main::A_HOMEPAGEExecute()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral(CLOCKLOG_HOMEPAGE)));
}

void TF_main::A_SYSINFOExecute()
{
    TF_sysinfo dialog(*this, this);
    m_interaction.exec(dialog);
}

void TF_main::A_AUTO_BACKUPExecute()
{
    if (!m_data.DM_db_m.SQLC_DB.isConnected())
        return;
    WindowLinks::autoBackup(*this);
}

void TF_main::A_CHILD_COUNTExecute()
{
    // A flag, not a count: true when the area holds no child yet. It has to be set before the new
    // child is added, or it would always be false; openChild() uses it to maximise the first
    // child.
    m_firstChild = m_mdiArea->subWindowList().isEmpty();
}

void TF_main::A_ENABLEDExecute()
{
    for (QAction *action : {A_CLOCKLOG, A_TERMINAL, A_M_SYAIN, A_M_KAISYA, A_KANKYO, A_BACKUP, A_RESTORE})
        action->setEnabled(true);
}

void TF_main::A_FB_SVC_CHKExecute()
{
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/dbwatch.exe")));
}

// Keeps at most one child per slot. An empty slot gets a new window, a filled one is brought
// forward. The slot is a guarded pointer that turns null when the child is destroyed, so the next
// call creates a fresh one.
void TF_main::openChild(QPointer<QMdiSubWindow> &slot, QAction *command,
                        const std::function<QWidget *()> &create)
{
    // Keeps a second trigger from creating another child while this one is still being made. The
    // guard enables the command again on every way out, including a null child and an exception.
    command->setEnabled(false);
    const auto enableAgain = qScopeGuard([command] { command->setEnabled(true); });
    if (slot.isNull()) {
        A_CHILD_COUNT->trigger();
        QWidget *child = create();
        if (child == nullptr)
            return;
        // Read before addSubWindow(), since the frame may resize the widget. The margins are added
        // on both sides: 800 by 600 with 4 left, right and below and 24 above makes a frame of 808
        // by 628.
        const QSize designed = child->size();
        QMdiSubWindow *window = m_mdiArea->addSubWindow(child);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // A child that opens maximised keeps its designed size for when it is shown normal
        // (behind another maximised child, cascaded, tiled), not the frame's default.
        window->resize(designed.grownBy(window->contentsMargins()));
        // Queued, because the area may still list the window while it is being destroyed; by the
        // next turn of the event loop the list is right.
        connect(window, &QObject::destroyed, this, [this] {
            QMetaObject::invokeMethod(this, &TF_main::updateWindowCommands, Qt::QueuedConnection);
        });
        slot = window;
        repaint();
        if (m_firstChild)
            window->showMaximized();
        else
            window->show();
    } else {
        repaint();
        // show() alone would leave a minimised child minimised.
        if (slot->isMinimized())
            slot->showNormal();
        slot->show();
    }
    m_mdiArea->setActiveSubWindow(slot);
    updateWindowCommands();
}

// Visits the two slot windows only, not everything in the area. The second argument is null when
// the widget is no MdiChild, so a visitor must test it.
void TF_main::forEachListChild(const std::function<void(QWidget &, MdiChild *)> &visit)
{
    for (QMdiSubWindow *window : {m_clocklogWindow.data(), m_syainWindow.data()}) {
        if (window != nullptr && window->widget() != nullptr)
            visit(*window->widget(), mdiChildOf(window));
    }
}

void TF_main::cascade()
{
    m_mdiArea->cascadeSubWindows();
}

// Divides the viewport evenly among the visible children that are not minimised. The stacking
// order ends with the topmost window, so that one gets the last strip.
void TF_main::tile(Qt::Orientation orientation)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : m_mdiArea->subWindowList(QMdiArea::StackingOrder)) {
        if (window->isVisible() && !window->isMinimized())
            windows << window;
    }
    // Also keeps the divisions by count below from dividing by zero.
    if (windows.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = windows.at(i);
        // Left maximised, the child would keep that state instead of becoming an ordinary tile.
        if (window->isMaximized())
            window->showNormal();
        if (orientation == Qt::Vertical) {
            // The last window takes the remainder. For a height of 500 and three windows the step
            // is 166, the tops are 0, 166 and 332, and the last one is 168 high, so no gap is left
            // at the edge.
            const int step = area.height() / count;
            const int top = i * step;
            window->setGeometry(0, top, area.width(), i == count - 1 ? area.height() - top : step);
        } else {
            const int step = area.width() / count;
            const int left = i * step;
            window->setGeometry(left, 0, i == count - 1 ? area.width() - left : step, area.height());
        }
    }
}

void TF_main::minimizeAll()
{
    for (QMdiSubWindow *window : m_mdiArea->subWindowList())
        window->showMinimized();
}

// Lines the minimised children up from the lower left corner to the right, in the order they were
// created, and starts a new row above when one is full.
void TF_main::arrangeIcons()
{
    const QRect area = m_mdiArea->viewport()->rect();
    int left = 0;
    // QRect::bottom() is one less than the edge: for a viewport 600 high it gives 599, so the
    // first row stands on 600.
    int bottom = area.bottom() + 1;
    for (QMdiSubWindow *window : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        // In an area 500 wide, icons of 200 by 30 sit at 0 and 200; the third would reach 600 and
        // so starts a row at 0, with bottom going from 600 to 570. The test for left > 0 lets an
        // icon wider than the area keep its row instead of leaving an empty one.
        if (left > 0 && left + size.width() > area.width()) {
            left = 0;
            bottom -= size.height();
        }
        window->move(left, bottom - size.height());
        left += size.width();
    }
}

void TF_main::fillWindowMenu()
{
    for (QAction *action : std::as_const(m_windowListActions)) {
        WindowMenu->removeAction(action);
        // Deferred, so that code still handling an entry does not lose it in the middle.
        action->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow *> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    // The separator is kept in the same list, so the next rebuild removes it along with the
    // entries.
    m_windowListActions << WindowMenu->addSeparator();
    int number = 0;
    for (QMdiSubWindow *window : windows) {
        ++number;
        // The title is filled in last, so a "%1" inside it is not taken for a placeholder. The
        // digit after the mark is the access key; from the tenth window on only the leading 1
        // counts, which the first window uses too.
        QAction *action =
            WindowMenu->addAction(QStringLiteral("&%1 %2").arg(number).arg(window->widget()->windowTitle()));
        action->setCheckable(true);
        action->setChecked(window == m_mdiArea->activeSubWindow());
        // The entry lives until the next rebuild and can outlast its window, hence the guarded
        // pointer.
        connect(action, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
            if (window.isNull())
                return;
            if (window->isMinimized())
                window->showNormal();
            m_mdiArea->setActiveSubWindow(window);
        });
        m_windowListActions << action;
    }
}

// Has to run whenever the number of children may have changed: after opening one, on activation
// and, queued, after one is destroyed.
void TF_main::updateWindowCommands()
{
    const bool any = !m_mdiArea->subWindowList().isEmpty();
    for (QAction *action :
         {WindowCascade1, WindowTileHorizontal1, WindowTileVertical1, WindowMinimizeAll1, WindowArrange1})
        action->setEnabled(any);
}

void TF_main::mergeChildMenu(QMdiSubWindow *window)
{
    updateWindowCommands();
    // The MDI area reports no active child while a dialog or another window has the focus;
    // the child's menu stays until another child becomes active.
    if (window == nullptr)
        return;
    // Stays null for a child without a menu of its own; the previous child's menu is then removed
    // and nothing takes its place.
    QMenu *menu = nullptr;
    if (MdiChild *child = mdiChildOf(window))
        menu = child->mergedMenu();
    QAction *wanted = menu != nullptr ? menu->menuAction() : nullptr;
    // The same menu is already in the bar, so it is left alone rather than taken out and put back.
    if (m_mergedMenu == wanted)
        return;
    // A guarded pointer: if the menu was destroyed together with its child, there is nothing left
    // to remove.
    if (!m_mergedMenu.isNull())
        menuBar()->removeAction(m_mergedMenu);
    m_mergedMenu = wanted;
    // Inserted before ProcessMenu, which puts the child's menu first in the bar.
    if (wanted != nullptr)
        menuBar()->insertAction(ProcessMenu->menuAction(), wanted);
}

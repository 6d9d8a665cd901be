/*
 * Drives the real TF_kankyo dialog through Qt Test and checks what it shows, asks, stores and
 * refuses. A test changes the in-memory settings copies, calls open(), works the widgets by mouse
 * and keys, and compares the result with the copies and with a second SettingsStore on the same
 * file. Message boxes, folder and colour choosers and password questions are answered by a script,
 * so an answer has to be queued before the click that needs it. init() gives each test and data
 * row a new temporary folder, store and copies, and cleanup() fails the row on unexpected
 * questions or unused answers.
 */
#include "colourfield.h"
#include "colours.h"
#include "databaseaccount.h"
#include "databaselocation.h"
#include "fbconnection.h"
#include "hintswitch.h"
#include "imemode.h"
#include "kankyoservices.h"
#include "settingscopies.h"
#include "settingsdefaults.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "testdatabase.h"
#include "tf_kankyo.h"
#include "tf_server_setup.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace K = SettingsKeys;
namespace D = SettingsDefaults;

namespace {

// These texts are compared whole with what the script recorded, so changing a single character in
// the dialog's wording fails the rows that expect it.
const QString kFolderMissing = QStringLiteral("自動バックアップファイルの保存先フォルダを入力してください。");
const QString kFolderAbsent = QStringLiteral("自動バックアップファイルの保存先フォルダが存在しません。");
const QString kCountMissing = QStringLiteral("自動バックアップファイルの作成数を入力してください。");
const QString kAddressInvalid = QStringLiteral("IPアドレスが不正です。");
const QString kNameMissing = QStringLiteral("コンピュータ名を入力してください。");
const QString kGridQuestion = QStringLiteral("グリッドの設定を初期化してよろしいですか？");

// Every value the dialog writes, by group.
const QList<QPair<QString, QString>> kWrittenKeys = {
    {K::Path, K::SV_PROTOCOL},
    {K::Path, K::SV_CONNECT},
    {K::Path, K::SV_NAME},
    {K::Path, K::SV_IP1},
    {K::Path, K::SV_IP2},
    {K::Path, K::SV_IP3},
    {K::Path, K::SV_IP4},
    {K::Path, K::OS_BIT},
    {K::Path, K::NTPServerFlg},
    {K::Path, K::NTPServer},
    {K::Path, K::NTPTolerance},
    {K::Path, K::BACKUPPath},
    {K::Kankyo, K::Server},
    {K::Kankyo, K::AutoBackUp},
    {K::Kankyo, K::BackUpCountMax},
    {K::Kankyo, K::AutoBackUpDisplay},
    {K::Kankyo, K::ShowHint},
    {K::Kankyo, K::TitleColor},
    {K::Kankyo, K::TitleFromColor},
    {K::Kankyo, K::TitleFontColor},
    {K::Kankyo, K::ReadOnlyColor},
    {K::Kankyo, K::GridColor},
    {K::Kankyo, K::EnterColor},
    {K::Kankyo, K::GridSave},
    {K::PColor, QStringLiteral("ColorA")},
    {K::PColor, QStringLiteral("ColorP")},
};

// Creates a small file for tests that need something to exist at a path. QVERIFY2 returns from
// this helper only: a failed open marks the test as failed, but the calling test goes on.
void makeFile(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    // No test reads this content back. They ask only whether the file exists, or use it as
    // something that is not a folder. QFile closes the file when it goes out of scope.
    file.write("layout");
}

} // namespace

// Qt Test runs the private slots in the order declared here and pairs a slot with its _data slot
// by name. The helpers below the slots are plain private members, because a private slot would be
// run as a test.
class tst_Kankyo final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function, and before each row of a data-driven one. The _data
    // functions run earlier, so they cannot use the folder made here.
    void init();
    // Runs after each row, also when the row failed.
    void cleanup();

    void layout();
    void hints_data();
    void hints();
    void showFillsFromCopies_data();
    void showFillsFromCopies();
    void checksOfOk_data();
    void checksOfOk();
    void okStoresEveryValueAndUpdatesCopies();
    void programFilesAdjustment_data();
    void programFilesAdjustment();
    void locationAtNextStart_data();
    void locationAtNextStart();
    void colourChooser();
    void customColoursKeptByCancelWrittenByOk();
    void colourResetThenCancelStoresNothing();
    void colourResetThenOkStoresDefaults();
    void gridResetAsksThenDeletesOnlyLayoutFiles();
    void folderButton();
    void f1OnlyOnServerPage();
    void serverPageNamesTheEmbeddedEngine_data();
    void serverPageNamesTheEmbeddedEngine();
    void digitsOnlyFields_data();
    void digitsOnlyFields();
    void keyboardNavigation();
    void focusColouring();
    void escapeDoesNotClose();
    void unwritableStoreStillCloses();
    void ntpToleranceIsWholeMinutes_data();
    void ntpToleranceIsWholeMinutes();
    void serverSetupAsksAndRefusesALocalDatabase();

private:
    // Makes, shows and activates a new dialog. The dialog fills its widgets from the copies, so a
    // test that needs special settings changes them before this call.
    TF_kankyo &open();
    // Returns a reference, so tests use it both to prepare settings and to see what OK changed. To
    // compare with an earlier state they take a copy by value first.
    SettingsCopies &copies() { return m_services->base.copies; }
    ScriptedInteraction &script() { return m_services->script(); }
    // The one path shared by the store under test, the stores that read it back, and the plain
    // QSettings in anythingStored().
    QString storeFile() const { return m_dir->path() + QStringLiteral("/CLOCKLOG.conf"); }
    // True when any value the dialog writes is in the store, in memory or on disk.
    bool anythingStored() const;
    // Goes through a mouse click and not accept(), so the dialog's own checks run as they do for a
    // user.
    void clickOk() { QTest::mouseClick(m_dialog->Button1, Qt::LeftButton); }
    void showPage(TF_kankyo::Page page) { m_dialog->PageControl1->setCurrentIndex(page); }
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Asks the dialog for its focus widget instead of asking the widget for hasFocus(), so the
    // answer does not depend on the window being active.
    bool focusIsOn(const QWidget *widget) const;

    // Members are destroyed in reverse order, so the dialog goes before the services and the
    // custom colours it was given. Keep m_dialog last.
    std::unique_ptr<KankyoServices> m_services;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lives outside the dialog, so colours defined in one dialog are still there for the next one
    // opened in the same test. init() puts the defaults back.
    QStringList m_customColours;
    std::unique_ptr<TF_kankyo> m_dialog;
};

// The services object is built once and shared by all tests. Whatever a test changes in it has to
// be put back by init() or cleanup().
void tst_Kankyo::initTestCase()
{
    TestDatabase::initEnvironment();
    m_services = std::make_unique<KankyoServices>();
}

// Builds a known state: an empty store, copies read from it, two existing folders, a cleared
// script and a recorder without old entries.
void tst_Kankyo::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The temporary folder is new, so the store starts without a file and the copies read next
    // hold what readCopies() gives for an empty store.
    m_services->base.settingsStore = std::make_unique<SettingsStore>(storeFile());
    // This replaces the whole struct, so it has to come before the two folder settings below, or
    // they would be overwritten.
    copies() = m_services->base.settingsStore->readCopies();
    // Points the layout folder into the temporary one. The grid reset deletes files there, and the
    // test run must not reach a user's own layouts.
    copies().GRIDPass = m_dir->path() + QStringLiteral("/grids");
    copies().BACKUPPath = m_dir->path() + QStringLiteral("/backup");
    QVERIFY(QDir().mkpath(copies().GRIDPass));
    // OK refuses a backup folder that does not exist, so without this folder a test that merely
    // presses OK would end in a warning.
    QVERIFY(QDir().mkpath(copies().BACKUPPath));
    script().clear();
    ChooserRecorder &chooser = m_services->chooser;
    chooser.initialColours.clear();
    chooser.givenCustomColours.clear();
    // An unused function from an earlier test would otherwise change the custom colours at this
    // test's first chooser.
    chooser.defineCustomColours = nullptr;
    chooser.folderTitles.clear();
    m_customColours = D::customColours();
}

// Takes the state down in dependency order: the dialog first, since it uses the services, then the
// store, then the folder its file lies in.
void tst_Kankyo::cleanup()
{
    m_dialog.reset();
    // The global pointer to the dialog has to be null once the dialog is gone, so nothing can
    // reach a destroyed window through it.
    QCOMPARE(F_kankyo, nullptr);
    // A question the test did not foresee fails it here, with the recorded entries joined one to a
    // line as the failure text.
    QVERIFY2(script().unexpected().isEmpty(), qPrintable(script().unexpected().join(QLatin1Char('\n'))));
    // An answer left over means that a dialog the test expected never appeared.
    QVERIFY(script().allAnswersUsed());
    m_services->base.settingsStore.reset();
    m_dir.reset();
}

// The new dialog is fully built before the assignment destroys the old one, so two exist for a
// moment. A reference from an earlier open() dangles after this call.
TF_kankyo &tst_Kankyo::open()
{
    m_dialog = std::make_unique<TF_kankyo>(*m_services, m_customColours, m_services->mainWidget());
    m_dialog->show();
    m_dialog->activateWindow();
    // A window that fails to activate brings a warning and no failure, so tests that do not need
    // the focus can still pass. The warning helps to explain later failures of focus checks.
    if (!QTest::qWaitForWindowActive(m_dialog.get()))
        qWarning("the dialog did not become active");
    return *m_dialog;
}

// Looks for any key of kWrittenKeys and stops at the first one found. Values under other keys,
// such as a database path a test wrote itself, do not count.
bool tst_Kankyo::anythingStored() const
{
    const SettingsStore &store = *m_services->base.settingsStore;
    // Opens the file on its own, besides asking the store object. QSettings addresses a value
    // inside a group as "group/key", hence the joined name below.
    const QSettings onDisk(storeFile(), QSettings::IniFormat);
    for (const auto &[group, key] : kWrittenKeys) {
        if (store.contains(group, key) || onDisk.contains(group + QLatin1Char('/') + key))
            return true;
    }
    return false;
}

// Sends the press and release to the widget that has the focus, as a keyboard would. After a key
// that moves the focus, the next call therefore lands on the new widget.
void tst_Kankyo::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    // Without a focus widget the key goes to the dialog itself, so keys handled by the window
    // still arrive.
    QTest::keyClick(target ? target : m_dialog.get(), key, modifiers);
}

// Also true when the focus is on a child of the widget, as may happen with composite controls such
// as editable combo boxes. False when the dialog has no focus widget.
bool tst_Kankyo::focusIsOn(const QWidget *widget) const
{
    const QWidget *focused = m_dialog->focusWidget();
    return focused && (focused == widget || widget->isAncestorOf(focused));
}

// Checks the freshly opened dialog without changing anything: texts, sizes, positions, list
// entries, input method and the fields hidden at first.
void tst_Kankyo::layout()
{
    TF_kankyo &d = open();
    QCOMPARE(F_kankyo, &d);
    QCOMPARE(d.windowTitle(), QStringLiteral("環境設定"));
    // The designed 395 and the rows of the plain-wire and NTP-tolerance settings.
    QCOMPARE(d.size(), QSize(384, 419));
    QCOMPARE(d.font().pixelSize(), 12);
    QCOMPARE(d.PageControl1->count(), 3);
    QCOMPARE(d.PageControl1->tabText(TF_kankyo::DisplayPage), QStringLiteral("表示(&V)"));
    QCOMPARE(d.PageControl1->tabText(TF_kankyo::BackupPage), QStringLiteral("バックアップ(&B)"));
    QCOMPARE(d.PageControl1->tabText(TF_kankyo::ServerPage), QStringLiteral("サーバ(&S)"));
    QCOMPARE(d.PageControl1->currentIndex(), int(TF_kankyo::DisplayPage));
    QCOMPARE(d.GroupBox1->title(), QStringLiteral(" 表示 "));
    QCOMPARE(d.GroupBox2->title(), QStringLiteral(" 色 "));
    QCOMPARE(d.GroupBox3->title(), QStringLiteral(" バックアップ "));
    QCOMPARE(d.GroupBox4->title(), QStringLiteral(" データベースサーバ "));
    QCOMPARE(d.GroupBox5->title(), QStringLiteral(" NTPサーバ "));
    QCOMPARE(d.Button1->text(), QStringLiteral("OK"));
    QCOMPARE(d.Button2->text(), QStringLiteral("キャンセル"));
    // With no default button, Enter in a field does not press OK. keyboardNavigation() relies on
    // that when it uses Enter to move between fields.
    QVERIFY(!d.Button1->isDefault() && !d.Button1->autoDefault());
    QVERIFY(!d.Button2->isDefault() && !d.Button2->autoDefault());
    // Both buttons sit bottom right, below the pages.
    QVERIFY(d.Button2->geometry().right() < d.width() && d.Button2->geometry().bottom() < d.height());
    QVERIFY(d.Button1->geometry().right() < d.Button2->geometry().left());
    QVERIFY(d.PageControl1->geometry().bottom() < d.Button1->geometry().top());

    QCOMPARE(d.CB_HINT->text(), QStringLiteral("ヒントを表示する(&H)"));
    QCOMPARE(d.CB_GRID->text(), QStringLiteral("グリッドの状態を保存する(&G)"));
    QCOMPARE(d.Button4->text(), QStringLiteral("グリッドの初期化(&V)"));
    QCOMPARE(d.Button3->text(), QStringLiteral("色の初期化(&I)"));
    QCOMPARE(d.CB_BACKUP->text(), QStringLiteral("システム終了時に自動バックアップを行う(&A)"));
    QCOMPARE(d.CB_NTP->text(), QStringLiteral("NTPサーバから時刻を取得する(&G)"));

    // Captions with their accelerators lead to their fields.
    const QList<QPair<QString, QWidget *>> captions = {
        {QStringLiteral("作成数(&C)"), d.VNE_MAX_SU},
        {QStringLiteral("保存先(&F)"), d.E_BACKUP_PASS},
        {QStringLiteral("画面(&D)"), d.CB_AUTOBACKUPDISPLAY},
        {QStringLiteral("指定(&M)"), d.CB_CONNECT},
        {QStringLiteral("コンピュータ名(&C)"), d.CB_SV_NAME},
        {QStringLiteral("IPアドレス(&A)"), d.VNE_IP1},
        {QStringLiteral("OS(&O)"), d.CB_OS},
        {QStringLiteral("接続(&L)"), d.CB_SERVER},
        {QStringLiteral("プロトコル(&P)"), d.CB_PROTOCOL},
        {QStringLiteral("NTPサーバ名(&N)"), d.CB_NTPSERVER},
    };
    // The captions are found by their exact text, accelerator mark included, so this loop needs no
    // object names for the labels.
    const QList<QLabel *> labels = d.findChildren<QLabel *>();
    for (const auto &caption : captions) {
        // Named, not a structured binding: clang 14 cannot capture one in a lambda.
        const QString &text = caption.first;
        QWidget *const field = caption.second;
        const auto it =
            std::find_if(labels.cbegin(), labels.cend(), [&](QLabel *l) { return l->text() == text; });
        QVERIFY2(it != labels.cend(), qPrintable(text));
        // The buddy is the widget that gets the focus when the accelerator is pressed, so a wrong
        // one would lead the user to another field.
        QCOMPARE((*it)->buddy(), field);
    }
    QCOMPARE(d.L_SETSUZOKU->text(), QStringLiteral("接続(&L)"));
    QCOMPARE(d.L_PROTOCOL->text(), QStringLiteral("プロトコル(&P)"));
    // These captions have no accelerator and no field to lead to, so it is enough that a label
    // with the text exists.
    for (const char *text : {"タイトル（上端）", "グリッド", "入力欄", "タイトル（下端）", "タイトル（文字）",
                             "編集不可欄", "個", "．"}) {
        const QString caption = QString::fromUtf8(text);
        QVERIFY2(std::any_of(labels.cbegin(), labels.cend(), [&](QLabel *l) { return l->text() == caption; }),
                 text);
    }

    for (ColourField *field :
         {d.P_C_TITLE_FROM, d.P_C_119, d.P_C_201, d.P_C_TITLE, d.P_C_TITLE_FONT, d.P_C_READONLY}) {
        QCOMPARE(field->size(), QSize(37, 21));
        QCOMPARE(field->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(field->frameShape() != QFrame::NoFrame);
    }
    // Left column top to bottom, then the right column.
    QVERIFY(d.P_C_TITLE_FROM->y() < d.P_C_119->y() && d.P_C_119->y() < d.P_C_201->y());
    QVERIFY(d.P_C_TITLE->y() < d.P_C_TITLE_FONT->y() && d.P_C_TITLE_FONT->y() < d.P_C_READONLY->y());
    QVERIFY(d.P_C_TITLE_FROM->x() < d.P_C_TITLE->x());
    QVERIFY(d.Button3->y() > d.P_C_201->y());

    QCOMPARE(d.CB_AUTOBACKUPDISPLAY->count(), 3);
    QCOMPARE(d.CB_AUTOBACKUPDISPLAY->itemText(2), QStringLiteral("非表示"));
    QVERIFY(!d.CB_AUTOBACKUPDISPLAY->isEditable() && !d.CB_CONNECT->isEditable() && !d.CB_OS->isEditable());
    QVERIFY(!d.CB_SERVER->isEditable() && !d.CB_PROTOCOL->isEditable());
    QCOMPARE(d.CB_CONNECT->itemText(0), QStringLiteral("コンピュータ名"));
    QCOMPARE(d.CB_CONNECT->itemText(1), QStringLiteral("IPアドレス"));
    QCOMPARE(d.CB_OS->itemText(0), QStringLiteral("32bit"));
    QCOMPARE(d.CB_OS->itemText(1), QStringLiteral("64bit"));
    QCOMPARE(d.CB_SERVER->itemText(0), QStringLiteral("ローカル接続"));
    QCOMPARE(d.CB_SERVER->itemText(1), QStringLiteral("ネットワーク接続"));
    QCOMPARE(d.CB_PROTOCOL->itemText(0), QStringLiteral("TCP"));
    QCOMPARE(d.CB_PROTOCOL->itemText(1), QStringLiteral("NamedPipe"));
    QVERIFY(d.CB_SV_NAME->isEditable());
    QCOMPARE(d.CB_SV_NAME->count(), 1);
    QCOMPARE(d.CB_SV_NAME->itemText(0), QStringLiteral("localhost"));
    QVERIFY(d.CB_NTPSERVER->isEditable());
    QStringList ntp;
    for (int i = 0; i < d.CB_NTPSERVER->count(); ++i)
        ntp << d.CB_NTPSERVER->itemText(i);
    // Compares the whole list in order, so an added, missing or moved server name fails here.
    QCOMPARE(ntp, D::ntpServers());

    // alignment() returns combined flags. Testing the one bit leaves the vertical alignment free.
    for (QLineEdit *digits : {d.VNE_MAX_SU, d.VNE_IP1, d.VNE_IP2, d.VNE_IP3, d.VNE_IP4})
        QVERIFY(digits->alignment() & Qt::AlignRight);
    QVERIFY(d.E_BACKUP_PASS_Button);

    // Every edit and combo box has the input method closed.
    for (QWidget *field : std::initializer_list<QWidget *>{
             d.VNE_MAX_SU, d.E_BACKUP_PASS, d.CB_AUTOBACKUPDISPLAY, d.CB_CONNECT, d.CB_SV_NAME, d.VNE_IP1,
             d.VNE_IP2, d.VNE_IP3, d.VNE_IP4, d.CB_OS, d.CB_SERVER, d.CB_PROTOCOL, d.CB_NTPSERVER})
        QCOMPARE(GetImeMode(field), ImeMode::Close);
    QVERIFY(d.A_IMEMODE && d.A_IMEMODE_TRIGGER);
    QCOMPARE(d.A_IMEMODE->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));

    // isHidden() is needed here because the display page is the current one: isVisible() is false
    // for everything on the other pages, hidden or not, and would prove nothing.
    for (QWidget *hidden :
         std::initializer_list<QWidget *>{d.L_SETSUZOKU, d.CB_SERVER, d.L_PROTOCOL, d.CB_PROTOCOL})
        QVERIFY(hidden->isHidden());
    QVERIFY(!d.okFlag());
}

// Rows pair a widget's object name with its hint. VNE_IP1 and VNE_IP4 stand in for the four
// address parts, which share one text.
void tst_Kankyo::hints_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    const auto row = [](const char *name, const char *hint) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(hint);
    };
    row("CB_HINT", "各画面でのヒントの表示を切り替えます。");
    row("CB_GRID", "グリッドの各列の位置や幅を保存します。");
    row("Button4", "グリッドの表示を初期化します。");
    row("Button3", "設定した色を初期化します。");
    row("VNE_MAX_SU", "自動バックアップで作成するバックアップ数を入力します。");
    row("E_BACKUP_PASS", "バックアップファイルの保存先フォルダを選択します。");
    row("CB_AUTOBACKUPDISPLAY", "バックアップ画面の表示・非表示を選択します。");
    row("CB_CONNECT", "サーバの指定方法を選択します。");
    row("CB_SV_NAME", "データベースサーバのコンピュータ名を入力します。");
    row("VNE_IP1", "サーバのIPアドレスを入力します。");
    row("VNE_IP4", "サーバのIPアドレスを入力します。");
    row("CB_OS", "OSを選択します。");
    row("CB_SERVER", "サーバへの接続方法を選択します。");
    row("CB_PROTOCOL", "接続プロトコルを選択します。");
    row("CB_NTP", "打刻時刻をインターネットのNTPサーバから取得します。");
    row("CB_NTPSERVER", "NTPサーバのコンピュータ名を入力します。");
}

// The hint has to be set twice, as the tool tip and as the status tip. Renaming a widget's object
// name makes findChild() return null and fails the row.
void tst_Kankyo::hints()
{
    QFETCH(QString, name);
    QFETCH(QString, hint);
    TF_kankyo &d = open();
    auto *widget = d.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->toolTip(), hint);
    QCOMPARE(widget->statusTip(), hint);
}

// Each row sets one text setting and names the list and entry it should select. Besides the known
// values there are rows with an unknown one, which show the entry the dialog falls back to.
void tst_Kankyo::showFillsFromCopies_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");

    QTest::newRow("display shown") << "AutoBackUpDisplay"
                                   << "表示"
                                   << "CB_AUTOBACKUPDISPLAY" << 0;
    QTest::newRow("display minimised") << "AutoBackUpDisplay"
                                       << "最小化"
                                       << "CB_AUTOBACKUPDISPLAY" << 1;
    QTest::newRow("display hidden") << "AutoBackUpDisplay"
                                    << "非表示"
                                    << "CB_AUTOBACKUPDISPLAY" << 2;
    // A text that is none of the three selects the last entry, so an unknown value hides the
    // backup window's display.
    QTest::newRow("display other") << "AutoBackUpDisplay"
                                   << "normal"
                                   << "CB_AUTOBACKUPDISPLAY" << 2;
    QTest::newRow("connect by name") << "SV_CONNECT"
                                     << "NAME"
                                     << "CB_CONNECT" << 0;
    QTest::newRow("connect by address") << "SV_CONNECT"
                                        << "IP"
                                        << "CB_CONNECT" << 1;
    // The comparison is case-sensitive: "name" is not "NAME", so it selects the address entry.
    QTest::newRow("connect other") << "SV_CONNECT"
                                   << "name"
                                   << "CB_CONNECT" << 1;
    QTest::newRow("os 32") << "OS_BIT"
                           << "32bit"
                           << "CB_OS" << 0;
    QTest::newRow("os 64") << "OS_BIT"
                           << "64bit"
                           << "CB_OS" << 1;
    // An empty text is not "32bit" and therefore selects the 64bit entry.
    QTest::newRow("os other") << "OS_BIT"
                              << ""
                              << "CB_OS" << 1;
    QTest::newRow("server local") << "Server"
                                  << "True"
                                  << "CB_SERVER" << 0;
    QTest::newRow("server network") << "Server"
                                    << "False"
                                    << "CB_SERVER" << 1;
    // Only "True" as written means local. "true" selects the network entry, index 1.
    QTest::newRow("server lower case") << "Server"
                                       << "true"
                                       << "CB_SERVER" << 1;
    QTest::newRow("protocol tcp") << "SV_PROTOCOL"
                                  << "TCP"
                                  << "CB_PROTOCOL" << 0;
    QTest::newRow("protocol pipe") << "SV_PROTOCOL"
                                   << "NamedPipe"
                                   << "CB_PROTOCOL" << 1;
    QTest::newRow("protocol other") << "SV_PROTOCOL"
                                    << "tcp"
                                    << "CB_PROTOCOL" << 1;
}

// Combines the row's list setting with fixed values for the other controls, then checks that each
// control shows what the copies held when the dialog opened.
void tst_Kankyo::showFillsFromCopies()
{
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(QString, list);
    QFETCH(int, index);

    // Maps the row's setting name to a pointer to the member, so one line can write whichever
    // field the row names.
    const QHash<QString, QString SettingsCopies::*> fields = {
        {QStringLiteral("AutoBackUpDisplay"), &SettingsCopies::AutoBackUpDisplay},
        {QStringLiteral("SV_CONNECT"), &SettingsCopies::SV_CONNECT},
        {QStringLiteral("OS_BIT"), &SettingsCopies::OS_BIT},
        {QStringLiteral("Server"), &SettingsCopies::Server},
        {QStringLiteral("SV_PROTOCOL"), &SettingsCopies::SV_PROTOCOL},
    };
    // The name has to be in the map above. For an unknown one value() returns a null member
    // pointer, and writing through it is undefined behaviour.
    copies().*fields.value(setting) = value;
    copies().ShowHint = K::False;
    copies().GridSave = K::True;
    copies().AutoBackUp = K::False;
    copies().NTPServerFlg = K::True;
    copies().SV_NAME = QStringLiteral("dbhost");
    copies().NTPServer = QStringLiteral("ntp.example.jp");
    copies().SV_IP3 = QStringLiteral("77");
    copies().BackUpCountMax = 12;
    // Colours are kept as blue, green, red from the high byte down. 0x123456 is blue 0x12, green
    // 0x34, red 0x56, which is why the check below expects QColor(0x56, 0x34, 0x12).
    copies().TitleColor = 0x123456;
    copies().ReadOnlyColor = 0x654321;

    TF_kankyo &d = open();
    QCOMPARE(d.findChild<QComboBox *>(list)->currentIndex(), index);
    QVERIFY(!d.CB_HINT->isChecked());
    QVERIFY(d.CB_GRID->isChecked());
    QVERIFY(!d.CB_BACKUP->isChecked());
    QVERIFY(d.CB_NTP->isChecked());
    QCOMPARE(d.CB_SV_NAME->currentText(), QStringLiteral("dbhost"));
    QCOMPARE(d.CB_NTPSERVER->currentText(), QStringLiteral("ntp.example.jp"));
    QCOMPARE(d.VNE_IP3->text(), QStringLiteral("77"));
    QCOMPARE(d.VNE_MAX_SU->text(), QStringLiteral("12"));
    QCOMPARE(d.E_BACKUP_PASS->text(), copies().BACKUPPath);
    // With the cursor at the start, a path longer than the field shows its beginning.
    QCOMPARE(d.E_BACKUP_PASS->cursorPosition(), 0);
    QCOMPARE(d.P_C_TITLE->bgr(), 0x123456);
    QCOMPARE(d.P_C_READONLY->bgr(), 0x654321);
    QCOMPARE(d.P_C_TITLE->colour(), QColor(0x56, 0x34, 0x12));
    QCOMPARE(d.P_C_201->bgr(), copies().EnterColor);
    // The dialog's hints follow the main window's.
    auto *hints = d.findChild<HintSwitch *>();
    QVERIFY(hints);
    QVERIFY(!hints->showHints());
}

// The rows fix the order of the checks as well as their results. The folder comes first, then the
// count, then the address or the name, whichever is chosen. Rows with several wrong entries expect
// only the first warning. For refused rows storedCount is not used, and for accepted rows page and
// focus are not.
void tst_Kankyo::checksOfOk_data()
{
    QTest::addColumn<QString>("folder"); // "exists", "missing" or the text itself
    QTest::addColumn<bool>("autoBackup");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("connect"); // 0 by name, 1 by address
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("address");
    QTest::addColumn<QString>("warning"); // empty: accepted
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("storedCount");

    const QStringList address = {QStringLiteral("127"), QStringLiteral("0"), QStringLiteral("0"),
                                 QStringLiteral("1")};
    const QStringList noThird = {QStringLiteral("127"), QStringLiteral("0"), QString(), QStringLiteral("1")};
    const int backup = TF_kankyo::BackupPage;
    const int server = TF_kankyo::ServerPage;

    QTest::newRow("empty folder, backup off") << "" << false << "20" << 1 << "localhost" << address
                                              << kFolderMissing << backup << "E_BACKUP_PASS" << 0;
    QTest::newRow("empty folder, backup on") << "" << true << "20" << 1 << "localhost" << address
                                             << kFolderMissing << backup << "E_BACKUP_PASS" << 0;
    // Folder, count and name are all wrong here, and only the folder is reported.
    QTest::newRow("empty folder comes first")
        << "" << true << "0" << 0 << "" << noThird << kFolderMissing << backup << "E_BACKUP_PASS" << 0;
    // The folder is checked even though automatic backup is off.
    QTest::newRow("missing folder, backup off") << "missing" << false << "20" << 1 << "localhost" << address
                                                << kFolderAbsent << backup << "E_BACKUP_PASS" << 0;
    QTest::newRow("missing folder before the count")
        << "missing" << true << "0" << 1 << "localhost" << address << kFolderAbsent << backup
        << "E_BACKUP_PASS" << 0;
    // The path exists but is a plain file, so an existence test alone would wrongly accept it.
    QTest::newRow("a file is no folder") << "file" << true << "20" << 1 << "localhost" << address
                                         << kFolderAbsent << backup << "E_BACKUP_PASS" << 0;
    QTest::newRow("count 0") << "exists" << true << "0" << 1 << "localhost" << address << kCountMissing
                             << backup << "VNE_MAX_SU" << 0;
    QTest::newRow("count 000") << "exists" << true << "000" << 1 << "localhost" << address << kCountMissing
                               << backup << "VNE_MAX_SU" << 0;
    QTest::newRow("count empty") << "exists" << true << "" << 1 << "localhost" << address << kCountMissing
                                 << backup << "VNE_MAX_SU" << 0;
    // 99999999999 is larger than a 32-bit int can hold (2147483647). It gets the same warning as
    // an empty count instead of being cut down to some other number.
    QTest::newRow("count beyond an integer") << "exists" << true << "99999999999" << 1 << "localhost"
                                             << address << kCountMissing << backup << "VNE_MAX_SU" << 0;
    QTest::newRow("count before the address") << "exists" << true << "0" << 1 << "localhost" << noThird
                                              << kCountMissing << backup << "VNE_MAX_SU" << 0;
    // Leading zeros are accepted and the number is what counts: "007" is stored as 7, while "000"
    // above is 0 and refused.
    QTest::newRow("count 007") << "exists" << true << "007" << 1 << "localhost" << address << "" << 0 << ""
                               << 7;
    QTest::newRow("count 1") << "exists" << false << "1" << 1 << "localhost" << address << "" << 0 << "" << 1;
    QTest::newRow("address part empty") << "exists" << true << "20" << 1 << "localhost" << noThird
                                        << kAddressInvalid << server << "VNE_IP3" << 0;
    // Typing a letter into this field is blocked, but setText() gets past that, so the row reaches
    // the check made by OK. The focus goes to the first wrong part, VNE_IP1.
    QTest::newRow("address part not a number")
        << "exists" << true << "20" << 1 << "localhost"
        << QStringList{QStringLiteral("1a"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")}
        << kAddressInvalid << server << "VNE_IP1" << 0;
    // A part has to be a number, but no upper limit is applied, so 999 passes.
    QTest::newRow("address part 999")
        << "exists" << true << "20" << 1 << "localhost"
        << QStringList{QStringLiteral("999"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("999")}
        << "" << 0 << "" << 20;
    // The third address part is empty, yet OK accepts it because the server is chosen by name. The
    // last row shows the reverse case.
    QTest::newRow("address ignored while the name is chosen")
        << "exists" << true << "20" << 0 << "dbserver" << noThird << "" << 0 << "" << 20;
    QTest::newRow("name empty") << "exists" << true << "20" << 0 << "" << address << kNameMissing << server
                                << "CB_SV_NAME" << 0;
    QTest::newRow("name ignored while the address is chosen")
        << "exists" << true << "20" << 1 << "" << address << "" << 0 << "" << 20;
}

// Fills the dialog from the row and presses OK. An accepted row ends at the early return, and what
// follows it describes a refusal.
void tst_Kankyo::checksOfOk()
{
    QFETCH(QString, folder);
    QFETCH(bool, autoBackup);
    QFETCH(QString, count);
    QFETCH(int, connect);
    QFETCH(QString, name);
    QFETCH(QStringList, address);
    QFETCH(QString, warning);
    QFETCH(int, page);
    QFETCH(QString, focus);
    QFETCH(int, storedCount);

    // A copy by value, taken before the dialog can change anything, to prove at the end that a
    // refusal left the settings alone.
    const SettingsCopies before = copies();
    TF_kankyo &d = open();
    QString folderText = folder;
    // The row holds a marker because the temporary folder is not known when the rows are built.
    // The empty text matches no marker and is entered as it is.
    if (folder == QStringLiteral("exists"))
        folderText = copies().BACKUPPath;
    else if (folder == QStringLiteral("missing"))
        folderText = m_dir->path() + QStringLiteral("/nowhere");
    else if (folder == QStringLiteral("file"))
        makeFile(folderText = m_dir->path() + QStringLiteral("/plain.txt"));
    d.E_BACKUP_PASS->setText(folderText);
    d.CB_BACKUP->setChecked(autoBackup);
    d.VNE_MAX_SU->setText(count);
    d.CB_CONNECT->setCurrentIndex(connect);
    d.CB_SV_NAME->setEditText(name);
    QLineEdit *parts[] = {d.VNE_IP1, d.VNE_IP2, d.VNE_IP3, d.VNE_IP4};
    for (int i = 0; i < 4; ++i)
        parts[i]->setText(address.at(i));

    clickOk();

    if (warning.isEmpty()) {
        QVERIFY(script().messages().isEmpty());
        QVERIFY(d.okFlag());
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(copies().BackUpCountMax, storedCount);
        // A second store on the same file shows that the value went to the store and not just to
        // the copies.
        const SettingsStore reread(storeFile());
        QCOMPARE(reread.readIntOptional(K::Kankyo, K::BackUpCountMax), std::optional<int>(storedCount));
        return;
    }
    // Exactly one text is expected, so the checks have to stop at the first failure.
    QCOMPARE(script().messageTexts(), QStringList{warning});
    QCOMPARE(script().messages().constFirst().icon, Interaction::Icon::Warning);
    QCOMPARE(script().messages().constFirst().buttons, Interaction::Buttons(Interaction::Ok));
    QVERIFY(d.isVisible());
    QVERIFY(!d.okFlag());
    // The dialog opens on the display page, so being on the backup or server page now means the
    // dialog itself turned to the wrong entry.
    QCOMPARE(d.PageControl1->currentIndex(), page);
    QVERIFY2(focusIsOn(d.findChild<QWidget *>(focus)),
             qPrintable(d.focusWidget() ? d.focusWidget()->objectName() : QStringLiteral("(none)")));
    // Entries stay as typed, nothing reaches the copies or the store.
    QCOMPARE(d.VNE_MAX_SU->text(), count);
    QCOMPARE(d.E_BACKUP_PASS->text(), folderText);
    QCOMPARE(copies().BACKUPPath, before.BACKUPPath);
    QCOMPARE(copies().BackUpCountMax, before.BackUpCountMax);
    QCOMPARE(copies().SV_CONNECT, before.SV_CONNECT);
    QCOMPARE(copies().AutoBackUp, before.AutoBackUp);
    QVERIFY(!anythingStored());
}

// Changes the dialog's settings away from what it opened with, presses OK once, and follows the
// values to three places: the copies, the store read again, and the copies built from that store.
void tst_Kankyo::okStoresEveryValueAndUpdatesCopies()
{
    SettingsStore &store = *m_services->base.settingsStore;
    // The dialog has no field for these two paths, so they are put into the store directly.
    // Choosing 64bit below makes OK rewrite "Program Files" to "Program Files (x86)" in both, with
    // either kind of slash.
    store.writeString(K::Path, K::DBPath, QStringLiteral("/srv/Program Files/Firebird/DATA.FDB"));
    store.writeString(K::Path, K::ZIPPath, QStringLiteral("C:\\Program Files\\Firebird\\ZIP\\ZIP.FDB"));
    copies().OS_BIT = QStringLiteral("32bit");
    // A folder name outside ASCII also checks that such text survives being written and read back.
    const QString otherFolder = m_dir->path() + QStringLiteral("/他のバックアップ");
    QVERIFY(QDir().mkpath(otherFolder));

    TF_kankyo &d = open();
    d.CB_HINT->setChecked(false);
    d.CB_GRID->setChecked(false);
    // Six different values, so a colour stored under another field's key would show. All three
    // bytes of each are equal, so byte order plays no part here; colourChooser() covers that.
    d.P_C_TITLE_FROM->setBgr(0x010101);
    d.P_C_119->setBgr(0x020202);
    d.P_C_201->setBgr(0x030303);
    d.P_C_TITLE->setBgr(0x040404);
    d.P_C_TITLE_FONT->setBgr(0x050505);
    d.P_C_READONLY->setBgr(0x060606);
    d.CB_BACKUP->setChecked(false);
    d.VNE_MAX_SU->setText(QStringLiteral("7"));
    d.E_BACKUP_PASS->setText(otherFolder);
    d.CB_AUTOBACKUPDISPLAY->setCurrentIndex(2);
    d.CB_CONNECT->setCurrentIndex(0);
    d.CB_SV_NAME->setEditText(QStringLiteral("dbserver"));
    d.VNE_IP1->setText(QStringLiteral("10"));
    d.VNE_IP2->setText(QStringLiteral("1"));
    d.VNE_IP3->setText(QStringLiteral("2"));
    d.VNE_IP4->setText(QStringLiteral("3"));
    d.CB_OS->setCurrentIndex(1);
    d.CB_SERVER->setCurrentIndex(1);
    d.CB_PROTOCOL->setCurrentIndex(1);
    d.CB_NTP->setChecked(true);
    d.CB_NTPSERVER->setEditText(QStringLiteral("time.google.com"));
    QCOMPARE(d.VNE_NTP_TOLERANCE->text(), QStringLiteral("10"));
    d.VNE_NTP_TOLERANCE->setText(QStringLiteral("25"));
    QVERIFY(!d.CB_PLAIN_WIRE->isChecked());
    // This permission belongs to FbConnection as a whole and not to the dialog or the services, so
    // it has to be off before the box is ticked for the later check to mean anything.
    QVERIFY(!FbConnection::plainWireAllowed());
    d.CB_PLAIN_WIRE->setChecked(true);

    clickOk();
    QVERIFY(script().messages().isEmpty());
    QVERIFY(d.okFlag());
    QVERIFY(!d.isVisible());

    const SettingsCopies &c = copies();
    QCOMPARE(c.ShowHint, K::False);
    QCOMPARE(c.GridSave, K::False);
    QCOMPARE(c.TitleFromColor, 0x010101);
    QCOMPARE(c.GridColor, 0x020202);
    QCOMPARE(c.EnterColor, 0x030303);
    QCOMPARE(c.TitleColor, 0x040404);
    QCOMPARE(c.TitleFontColor, 0x050505);
    QCOMPARE(c.ReadOnlyColor, 0x060606);
    QCOMPARE(c.AutoBackUp, K::False);
    QCOMPARE(c.BackUpCountMax, 7);
    QCOMPARE(c.BACKUPPath, otherFolder);
    QCOMPARE(c.AutoBackUpDisplay, QStringLiteral("非表示"));
    QCOMPARE(c.SV_CONNECT, QStringLiteral("NAME"));
    QCOMPARE(c.SV_NAME, QStringLiteral("dbserver"));
    QCOMPARE(c.SV_IP1, QStringLiteral("10"));
    QCOMPARE(c.SV_IP4, QStringLiteral("3"));
    QCOMPARE(c.OS_BIT, QStringLiteral("64bit"));
    QCOMPARE(c.Server, K::False);
    QCOMPARE(c.SV_PROTOCOL, QStringLiteral("NamedPipe"));
    QCOMPARE(c.NTPServerFlg, K::True);
    QCOMPARE(c.NTPServer, QStringLiteral("time.google.com"));
    QCOMPARE(c.NTPTolerance, 25);
    QCOMPARE(c.SV_ALLOW_PLAIN, K::True);
    // The next attachment accepts a server without wire encryption.
    QVERIFY(FbConnection::plainWireAllowed());
    // init() does not reset this process-wide flag, so it is switched off here for the tests that
    // follow.
    FbConnection::setPlainWireAllowed(false);

    // Read back from the file, as the next start reads it.
    const SettingsStore reread(storeFile());
    const QList<std::tuple<QString, QString, QString>> strings = {
        {K::Path, K::SV_PROTOCOL, QStringLiteral("NamedPipe")},
        {K::Path, K::SV_CONNECT, QStringLiteral("NAME")},
        {K::Path, K::SV_NAME, QStringLiteral("dbserver")},
        {K::Path, K::SV_IP1, QStringLiteral("10")},
        {K::Path, K::SV_IP2, QStringLiteral("1")},
        {K::Path, K::SV_IP3, QStringLiteral("2")},
        {K::Path, K::SV_IP4, QStringLiteral("3")},
        {K::Path, K::OS_BIT, QStringLiteral("64bit")},
        {K::Path, K::DBPath, QStringLiteral("/srv/Program Files (x86)/Firebird/DATA.FDB")},
        {K::Path, K::ZIPPath, QStringLiteral("C:\\Program Files (x86)\\Firebird\\ZIP\\ZIP.FDB")},
        {K::Path, K::NTPServerFlg, K::True},
        {K::Path, K::SV_ALLOW_PLAIN, K::True},
        {K::Path, K::NTPServer, QStringLiteral("time.google.com")},
        {K::Path, K::BACKUPPath, otherFolder},
        {K::Kankyo, K::Server, K::False},
        {K::Kankyo, K::AutoBackUp, K::False},
        {K::Kankyo, K::AutoBackUpDisplay, QStringLiteral("非表示")},
        {K::Kankyo, K::ShowHint, K::False},
        {K::Kankyo, K::GridSave, K::False},
    };
    for (const auto &[group, key, expected] : strings)
        QCOMPARE(reread.readString(group, key), expected);
    const QList<std::tuple<QString, QString, int>> integers = {
        {K::Kankyo, K::BackUpCountMax, 7},       {K::Kankyo, K::TitleFromColor, 0x010101},
        {K::Kankyo, K::GridColor, 0x020202},     {K::Kankyo, K::EnterColor, 0x030303},
        {K::Kankyo, K::TitleColor, 0x040404},    {K::Kankyo, K::TitleFontColor, 0x050505},
        {K::Kankyo, K::ReadOnlyColor, 0x060606}, {K::Path, K::NTPTolerance, 25},
    };
    // The optional keeps a missing key apart from a stored 0, so a value that was never written
    // cannot pass as a number.
    for (const auto &[group, key, expected] : integers)
        QCOMPARE(reread.readIntOptional(group, key), std::optional<int>(expected));
    // The chooser was never opened, yet OK writes the full set of custom colours.
    QCOMPARE(reread.customColours(), D::customColours());
    QVERIFY(reread.contains(K::PColor, QStringLiteral("ColorP")));

    // What the main window reads at its next start.
    const SettingsCopies next = reread.readCopies();
    QCOMPARE(next.SV_NAME, c.SV_NAME);
    QCOMPARE(next.Server, c.Server);
    QCOMPARE(next.BackUpCountMax, c.BackUpCountMax);
    QCOMPARE(next.EnterColor, c.EnterColor);
    // Values the dialog does not edit stay out of the store.
    QVERIFY(!reread.contains(K::Path, K::GRIDPass));
    QVERIFY(!reread.contains(K::Kankyo, K::AutoRefresh));
    QVERIFY(!reread.contains(K::Kankyo, K::SelectGridColor));
}

// Each row gives the two stored paths, the chosen entry of the OS list (0 for 32bit, 1 for 64bit)
// and the paths expected after OK.
void tst_Kankyo::programFilesAdjustment_data()
{
    QTest::addColumn<QString>("dbPath");
    QTest::addColumn<QString>("zipPath");
    QTest::addColumn<int>("os");
    QTest::addColumn<QString>("expectedDb");
    QTest::addColumn<QString>("expectedZip");

    const QString plainDb = QStringLiteral("/opt/Program Files/Firebird/data/DATA.FDB");
    const QString x86Db = QStringLiteral("/opt/Program Files (x86)/Firebird/data/DATA.FDB");
    const QString plainZip = QStringLiteral("C:\\Program Files\\Firebird\\data\\ZIP\\ZIP.FDB");
    const QString x86Zip = QStringLiteral("C:\\Program Files (x86)\\Firebird\\data\\ZIP\\ZIP.FDB");
    const QString elsewhere = QStringLiteral("/home/user/.local/share/QUILLMARK/CLOCKLOG/data/DATA.FDB");
    const QString elsewhereZip =
        QStringLiteral("/home/user/.local/share/QUILLMARK/CLOCKLOG/data/ZIP/ZIP.FDB");

    QTest::newRow("to 64bit") << plainDb << plainZip << 1 << x86Db << x86Zip;
    // Choosing 32bit works in the other direction and takes " (x86)" out again.
    QTest::newRow("back to 32bit") << x86Db << x86Zip << 0 << plainDb << plainZip;
    // A path that already has the suffix stays as it is. Replacing "Program Files" blindly would
    // give "Program Files (x86) (x86)".
    QTest::newRow("64bit stays") << x86Db << x86Zip << 1 << x86Db << x86Zip;
    QTest::newRow("elsewhere, 64bit") << elsewhere << elsewhereZip << 1 << elsewhere << elsewhereZip;
    QTest::newRow("elsewhere, 32bit") << elsewhere << elsewhereZip << 0 << elsewhere << elsewhereZip;
    // The folder name is matched with its case, so "program files" is left alone. The other path
    // in the same row is still changed, which shows that the two are handled separately.
    QTest::newRow("other case") << QStringLiteral("/opt/program files/DATA.FDB") << plainZip << 1
                                << QStringLiteral("/opt/program files/DATA.FDB") << x86Zip;
}

// Writes the paths, chooses the OS, presses OK and reads the paths back through a new store.
void tst_Kankyo::programFilesAdjustment()
{
    QFETCH(QString, dbPath);
    QFETCH(QString, zipPath);
    QFETCH(int, os);
    QFETCH(QString, expectedDb);
    QFETCH(QString, expectedZip);

    SettingsStore &store = *m_services->base.settingsStore;
    store.writeString(K::Path, K::DBPath, dbPath);
    store.writeString(K::Path, K::ZIPPath, zipPath);
    // Makes sure the starting paths are really written, so that a failure later on is due to the
    // dialog and not to the preparation.
    QVERIFY(store.sync());

    TF_kankyo &d = open();
    d.CB_OS->setCurrentIndex(os);
    clickOk();
    QVERIFY(d.okFlag());

    const SettingsStore reread(storeFile());
    QCOMPARE(reread.readString(K::Path, K::DBPath), expectedDb);
    QCOMPARE(reread.readString(K::Path, K::ZIPPath), expectedZip);
    QCOMPARE(reread.readString(K::Path, K::OS_BIT), d.CB_OS->itemText(os));
}

// Rows cover the forms of a Firebird location: the bare path for this computer, host:path over TCP
// and \\host\path over a named pipe. The host is the address or the name, depending on the connect
// column.
void tst_Kankyo::locationAtNextStart_data()
{
    QTest::addColumn<int>("server");   // 0 local, 1 network
    QTest::addColumn<int>("protocol"); // 0 TCP, 1 NamedPipe
    QTest::addColumn<int>("connect");  // 0 by name, 1 by address
    QTest::addColumn<QString>("expected");

    const QString path = QStringLiteral("/srv/clocklog/DATA.FDB");
    // With the local connection the host settings are ignored, although an address is entered and
    // chosen.
    QTest::newRow("this computer") << 0 << 0 << 1 << path;
    QTest::newRow("server by address over TCP") << 1 << 0 << 1 << QStringLiteral("127.0.0.1:") + path;
    QTest::newRow("server by name over TCP") << 1 << 0 << 0 << QStringLiteral("dbserver:") + path;
    QTest::newRow("named pipe by address") << 1 << 1 << 1 << QStringLiteral("\\\\127.0.0.1\\") + path;
    QTest::newRow("named pipe by name") << 1 << 1 << 0 << QStringLiteral("\\\\dbserver\\") + path;
}

// Follows the server settings from the dialog through the store to the database location a new
// start would use.
void tst_Kankyo::locationAtNextStart()
{
    QFETCH(int, server);
    QFETCH(int, protocol);
    QFETCH(int, connect);
    QFETCH(QString, expected);

    const QString path = QStringLiteral("/srv/clocklog/DATA.FDB");
    m_services->base.settingsStore->writeString(K::Path, K::DBPath, path);
    TF_kankyo &d = open();
    showPage(TF_kankyo::ServerPage);
    // F1 brings up the connection and protocol lists, which are hidden at first. The test then
    // goes the way a user has to go to reach them.
    pressKey(Qt::Key_F1);
    d.CB_SERVER->setCurrentIndex(server);
    d.CB_PROTOCOL->setCurrentIndex(protocol);
    d.CB_CONNECT->setCurrentIndex(connect);
    d.CB_SV_NAME->setEditText(QStringLiteral("dbserver"));
    // Name and address are both filled in for each row, so the result shows which one the connect
    // choice picked. The four parts join to 127.0.0.1.
    d.VNE_IP1->setText(QStringLiteral("127"));
    d.VNE_IP2->setText(QStringLiteral("0"));
    d.VNE_IP3->setText(QStringLiteral("0"));
    d.VNE_IP4->setText(QStringLiteral("1"));
    clickOk();
    QVERIFY(d.okFlag());

    // What the next start composes from the store.
    SettingsStore reread(storeFile());
    // Works on a new store and on copies read from it, so nothing left in the dialog or in the
    // shared copies can help the result.
    QCOMPARE(composeDatabaseLocation(reread.readCopies(), reread.dbPath()), expected);
}

// Runs three chooser openings, accepted, cancelled and accepted again, and checks which colour
// each one starts on and what the clicked field shows afterwards.
void tst_Kankyo::colourChooser()
{
    TF_kankyo &d = open();
    QCOMPARE(d.chooserColour(), TF_kankyo::InitialChooserColour);
    const int titleBefore = d.P_C_TITLE->bgr();
    const int gridBefore = d.P_C_119->bgr();

    const QColor chosen(0x11, 0x22, 0x33);
    // Queued before the click, because the click runs the chooser to its end before mouseClick()
    // returns.
    script().answerColour(chosen);
    QTest::mouseClick(d.P_C_TITLE, Qt::LeftButton);
    // The chooser opens on its own starting colour and not on that of the clicked field. 16439006
    // is 0xFAD6DE, so blue 0xFA, green 0xD6 and red 0xDE.
    QCOMPARE(m_services->chooser.initialColours, QList<QColor>{Colours::fromBgr(16439006)});
    QCOMPARE(m_services->chooser.givenCustomColours.constFirst(), D::customColours());
    // Red 0x11, green 0x22 and blue 0x33 become 0x332211, since blue is the high byte.
    QCOMPARE(d.P_C_TITLE->bgr(), 0x332211);
    QVERIFY(d.P_C_TITLE->bgr() != titleBefore);

    // A cancelled chooser changes nothing and keeps its colour.
    script().answerColour(std::nullopt);
    QTest::mouseClick(d.P_C_119, Qt::LeftButton);
    QCOMPARE(d.P_C_119->bgr(), gridBefore);
    QCOMPARE(m_services->chooser.initialColours.last(), chosen);

    // The next opening starts on the colour last chosen, whichever field was clicked.
    script().answerColour(QColor(0xAA, 0xBB, 0xCC));
    QTest::mouseClick(d.P_C_READONLY, Qt::LeftButton);
    QCOMPARE(m_services->chooser.initialColours.last(), chosen);
    QCOMPARE(d.P_C_READONLY->bgr(), 0xCCBBAA);
    QCOMPARE(d.chooserColour(), 0xCCBBAA);

    // A press without its release on the field is no click.
    QTest::mousePress(d.P_C_201, Qt::LeftButton);
    // The point (-5, -5) lies outside the field's top left corner. The count below stays at the
    // three openings made so far.
    QTest::mouseRelease(d.P_C_201, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(m_services->chooser.initialColours.size(), 3);

    // Nothing is stored before OK; OK stores what the fields show.
    QVERIFY(!anythingStored());
    clickOk();
    const SettingsStore reread(storeFile());
    QCOMPARE(reread.readIntOptional(K::Kankyo, K::TitleColor), std::optional<int>(0x332211));
    QCOMPARE(reread.readIntOptional(K::Kankyo, K::ReadOnlyColor), std::optional<int>(0xCCBBAA));
    // The field whose chooser was cancelled is written as well, with the colour it had from the
    // start.
    QCOMPARE(reread.readIntOptional(K::Kankyo, K::GridColor), std::optional<int>(gridBefore));
}

// Shows the different life of custom colours: cancelling the chooser and the dialog keeps them for
// the next dialog, but it takes OK to write them to the store.
void tst_Kankyo::customColoursKeptByCancelWrittenByOk()
{
    // A user defines two custom colours in the chooser, then cancels the dialog.
    TF_kankyo &first = open();
    // Works on the list the chooser is given, as a user defining colours would. The recorder drops
    // the function after one opening, so the second chooser does not repeat it.
    m_services->chooser.defineCustomColours = [](QStringList &custom) {
        custom[3] = QStringLiteral("123456");
        custom[15] = QStringLiteral("0000FF");
    };
    // The chooser itself is cancelled, so the field keeps its colour while the custom colours
    // defined in it are kept too.
    script().answerColour(std::nullopt);
    QTest::mouseClick(first.P_C_201, Qt::LeftButton);
    QTest::mouseClick(first.Button2, Qt::LeftButton);
    QVERIFY(!first.okFlag());
    QVERIFY(!anythingStored());
    // The chooser keeps them for its next use.
    QCOMPARE(m_customColours.at(3), QStringLiteral("123456"));

    // This destroys the first dialog, so the reference first must not be used below this line.
    TF_kankyo &second = open();
    script().answerColour(std::nullopt);
    QTest::mouseClick(second.P_C_201, Qt::LeftButton);
    QCOMPARE(m_services->chooser.givenCustomColours.last().at(3), QStringLiteral("123456"));
    clickOk();
    QVERIFY(second.okFlag());

    const SettingsStore reread(storeFile());
    QStringList expected = D::customColours();
    expected[3] = QStringLiteral("123456");
    expected[15] = QStringLiteral("0000FF");
    QCOMPARE(reread.customColours(), expected);
    // The keys run from ColorA for index 0, so index 3 is ColorD and index 15 is ColorP. ColorA
    // was not touched and keeps its default.
    QCOMPARE(reread.readString(K::PColor, QStringLiteral("ColorD")), QStringLiteral("123456"));
    QCOMPARE(reread.readString(K::PColor, QStringLiteral("ColorP")), QStringLiteral("0000FF"));
    QCOMPARE(reread.readString(K::PColor, QStringLiteral("ColorA")), QStringLiteral("E0E1FC"));
}

// The colour reset changes the fields alone. Store and copies stay as they were, both straight
// after the reset and after Cancel.
void tst_Kankyo::colourResetThenCancelStoresNothing()
{
    // Six different values, none of them a default, so each field has to change when the colours
    // are reset.
    copies().TitleColor = 0x000001;
    copies().TitleFromColor = 0x000002;
    copies().TitleFontColor = 0x000003;
    copies().ReadOnlyColor = 0x000004;
    copies().GridColor = 0x000005;
    copies().EnterColor = 0x000006;
    const SettingsCopies before = copies();

    TF_kankyo &d = open();
    QCOMPARE(d.P_C_TITLE->bgr(), 0x000001);
    QTest::mouseClick(d.Button3, Qt::LeftButton);
    // Unlike the grid reset, the colour reset asks no question, since Cancel can still undo it.
    QVERIFY(script().messages().isEmpty());
    // The defaults are given as plain numbers here, so a changed default is noticed. 8404992 is
    // 0x804000: blue 0x80, green 0x40, red 0.
    QCOMPARE(d.P_C_TITLE->bgr(), 8404992);
    QCOMPARE(d.P_C_TITLE_FROM->bgr(), 12615808);
    QCOMPARE(d.P_C_TITLE_FONT->bgr(), 15658734);
    QCOMPARE(d.P_C_READONLY->bgr(), 16638945);
    QCOMPARE(d.P_C_119->bgr(), 16638945);
    QCOMPARE(d.P_C_201->bgr(), 11927032);
    QVERIFY(!anythingStored());
    QCOMPARE(copies().TitleColor, before.TitleColor);

    QTest::mouseClick(d.Button2, Qt::LeftButton);
    QVERIFY(!d.isVisible());
    QVERIFY(!d.okFlag());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(!anythingStored());
    QCOMPARE(copies().TitleColor, before.TitleColor);
    QCOMPARE(copies().TitleFromColor, before.TitleFromColor);
    QCOMPARE(copies().TitleFontColor, before.TitleFontColor);
    QCOMPARE(copies().ReadOnlyColor, before.ReadOnlyColor);
    QCOMPARE(copies().GridColor, before.GridColor);
    QCOMPARE(copies().EnterColor, before.EnterColor);
    // Accepts a store file that exists without any keys as well as no file at all, because either
    // way nothing was stored.
    QVERIFY(!QFile::exists(storeFile()) || QSettings(storeFile(), QSettings::IniFormat).allKeys().isEmpty());
}

// The counterpart of the test above: the same reset followed by OK, which takes the defaults into
// the copies and the store.
void tst_Kankyo::colourResetThenOkStoresDefaults()
{
    copies().TitleColor = 0x000001;
    copies().EnterColor = 0x000006;
    TF_kankyo &d = open();
    QTest::mouseClick(d.Button3, Qt::LeftButton);
    clickOk();
    QVERIFY(d.okFlag());
    QCOMPARE(copies().TitleColor, D::TitleColor);
    QCOMPARE(copies().EnterColor, D::EnterColor);
    const SettingsStore reread(storeFile());
    QCOMPARE(reread.readIntOptional(K::Kankyo, K::TitleColor), std::optional<int>(D::TitleColor));
    QCOMPARE(reread.readIntOptional(K::Kankyo, K::EnterColor), std::optional<int>(D::EnterColor));
}

// Answers the question first with No, then with Yes, and looks at the folder after each answer.
void tst_Kankyo::gridResetAsksThenDeletesOnlyLayoutFiles()
{
    const QString grids = copies().GRIDPass;
    // Names ending in .grd have to go. The one with a leading dot is a hidden file on Unix, which
    // a plain folder listing leaves out.
    const QStringList layouts = {QStringLiteral("F_clocklog.grd"), QStringLiteral("F_syain.grd"),
                                 QStringLiteral(".hidden.grd")};
    // Near misses that have to stay: a hidden file without the ending, and one where .grd is
    // followed by .bak.
    const QStringList others = {QStringLiteral("memo.txt"), QStringLiteral(".hidden"),
                                QStringLiteral("F_clocklog.grd.bak")};
    for (const QString &name : layouts + others)
        makeFile(grids + QLatin1Char('/') + name);

    TF_kankyo &d = open();
    script().answer(Interaction::No);
    QTest::mouseClick(d.Button4, Qt::LeftButton);
    QCOMPARE(script().messageTexts(), QStringList{kGridQuestion});
    QCOMPARE(script().messages().constFirst().icon, Interaction::Icon::Confirmation);
    QCOMPARE(script().messages().constFirst().buttons,
             Interaction::Buttons(Interaction::Yes | Interaction::No));
    for (const QString &name : layouts + others)
        QVERIFY2(QFile::exists(grids + QLatin1Char('/') + name), qPrintable(name));

    script().answer(Interaction::Yes);
    QTest::mouseClick(d.Button4, Qt::LeftButton);
    // The script was not cleared, so the count covers both questions. It also shows that no
    // further message follows the deletion.
    QCOMPARE(script().messages().size(), 2);
    // A wait cursor left behind would stay over the whole application, so none may be set after
    // the deletion.
    QVERIFY(!QApplication::overrideCursor());
    for (const QString &name : layouts)
        QVERIFY2(!QFile::exists(grids + QLatin1Char('/') + name), qPrintable(name));
    for (const QString &name : others)
        QVERIFY2(QFile::exists(grids + QLatin1Char('/') + name), qPrintable(name));

    // The deletion is final: Cancel neither restores the files nor stores anything.
    QTest::mouseClick(d.Button2, Qt::LeftButton);
    QVERIFY(!d.okFlag());
    QVERIFY(!QFile::exists(grids + QStringLiteral("/F_clocklog.grd")));
    QVERIFY(!anythingStored());
}

// Covers the folder browser behind the backup field, once with a choice and once cancelled.
void tst_Kankyo::folderButton()
{
    TF_kankyo &d = open();
    showPage(TF_kankyo::BackupPage);
    // This folder is never created. The field takes the path as given, and whether it exists is
    // checked when OK is pressed.
    const QString chosen = m_dir->path() + QStringLiteral("/選んだフォルダ");
    script().answerFolder(chosen);
    d.E_BACKUP_PASS_Button->trigger();
    QCOMPARE(m_services->chooser.folderTitles, QStringList{QStringLiteral("フォルダの選択")});
    QCOMPARE(d.E_BACKUP_PASS->text(), chosen);
    QCOMPARE(d.E_BACKUP_PASS->cursorPosition(), 0);

    // Cancelled: the field keeps its text.
    script().answerFolder(QString());
    d.E_BACKUP_PASS_Button->trigger();
    QCOMPARE(d.E_BACKUP_PASS->text(), chosen);
    QVERIFY(!anythingStored());
}

// F1 reveals four controls, but only when pressed on the server page.
void tst_Kankyo::f1OnlyOnServerPage()
{
    TF_kankyo &d = open();
    const QList<QWidget *> hidden = {d.L_SETSUZOKU, d.CB_SERVER, d.L_PROTOCOL, d.CB_PROTOCOL};
    const auto allHidden = [&] {
        // Asks for isHidden() because the server page is not the current one during these checks,
        // and its controls would count as not visible in any case.
        return std::all_of(hidden.cbegin(), hidden.cend(), [](QWidget *w) { return w->isHidden(); });
    };

    for (TF_kankyo::Page page : {TF_kankyo::DisplayPage, TF_kankyo::BackupPage}) {
        showPage(page);
        pressKey(Qt::Key_F1);
        QVERIFY(allHidden());
    }

    showPage(TF_kankyo::ServerPage);
    // Puts the focus on the server page first, so the key is sent from a widget there and not from
    // one on the page shown before.
    d.CB_OS->setFocus();
    pressKey(Qt::Key_F1);
    for (QWidget *w : hidden)
        QVERIFY2(w->isVisible(), qPrintable(w->objectName()));

    // They stay for as long as the dialog is open.
    showPage(TF_kankyo::DisplayPage);
    showPage(TF_kankyo::ServerPage);
    // The server page has to be in front again for this check, because isVisible() is false for
    // the controls of a page in the background.
    for (QWidget *w : hidden)
        QVERIFY2(w->isVisible(), qPrintable(w->objectName()));

    // Now reachable: choosing the network connection over TCP is stored by OK.
    d.CB_SERVER->setCurrentIndex(1);
    clickOk();
    QVERIFY(d.okFlag());
    QCOMPARE(copies().Server, K::False);
    QCOMPARE(SettingsStore(storeFile()).readString(K::Kankyo, K::Server), K::False);
    // The protocol list was not touched, so OK stores the entry it showed from the start.
    QCOMPARE(SettingsStore(storeFile()).readString(K::Path, K::SV_PROTOCOL), QStringLiteral("TCP"));
}

// The stored "True" stands for the local connection, which uses the embedded engine and shows the
// notice. "False" stands for the database server and shows none.
void tst_Kankyo::serverPageNamesTheEmbeddedEngine_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("notice");
    QTest::newRow("embedded engine") << K::True << true;
    QTest::newRow("database server") << K::False << false;
}

// Checks when the notice appears, that it has room, and that it goes away once F1 shows the
// connection list.
void tst_Kankyo::serverPageNamesTheEmbeddedEngine()
{
    QFETCH(QString, server);
    QFETCH(bool, notice);
    copies().Server = server;
    TF_kankyo &d = open();
    // Needed for the visibility check: the label would not be visible on a background page even in
    // the row that expects it.
    showPage(TF_kankyo::ServerPage);
    auto *label = d.findChild<QLabel *>(QStringLiteral("L_EMBEDDED"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->isVisible(), notice);
    QVERIFY(label->text().contains(QStringLiteral("組み込みエンジン")));
    // The whole text fits inside the group, below the server's fields.
    QVERIFY(d.GroupBox4->rect().contains(label->geometry()));
    QVERIFY(label->geometry().top() >= d.CB_OS->geometry().bottom());
    // Compares the height the wrapped text needs at the label's width with the height it has, so a
    // longer text that would be cut off fails here.
    QVERIFY(label->heightForWidth(label->width()) <= label->height());
    // Once F1 shows the connection kind, that says it; choosing the server hides the notice.
    d.CB_OS->setFocus();
    pressKey(Qt::Key_F1);
    // The row without the notice passes this trivially. It is the embedded-engine row that shows
    // F1 hiding it.
    QVERIFY(!label->isVisible());
    d.CB_SERVER->setCurrentIndex(1);
    QVERIFY(!label->isVisible());
}

void tst_Kankyo::digitsOnlyFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("page");
    // Each row also names the page its field is on, since a field on a background page cannot take
    // the focus.
    for (const char *name : {"VNE_MAX_SU", "VNE_IP1", "VNE_IP2", "VNE_IP3", "VNE_IP4"})
        QTest::newRow(name) << QString::fromLatin1(name)
                            << int(qstrcmp(name, "VNE_MAX_SU") == 0 ? TF_kankyo::BackupPage
                                                                    : TF_kankyo::ServerPage);
}

void tst_Kankyo::digitsOnlyFields()
{
    QFETCH(QString, field);
    QFETCH(int, page);
    TF_kankyo &d = open();
    showPage(TF_kankyo::Page(page));
    auto *edit = d.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setFocus();
    edit->clear();
    // Letters, space, signs and the point are dropped one by one and the digits kept, so "1a2
    // -3.x+4" leaves 1234.
    QTest::keyClicks(edit, QStringLiteral("1a2 -3.x+4"));
    QCOMPARE(edit->text(), QStringLiteral("1234"));
    // Editing keys still have to pass the digit filter. Backspace takes the 4 and leaves 123, then
    // Home and Delete take the 1 and leave 23.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("123"));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("23"));
}

// Enter and Down move to the next field and Up to the one before, also in combo boxes, where these
// keys normally have another meaning.
void tst_Kankyo::keyboardNavigation()
{
    TF_kankyo &d = open();
    showPage(TF_kankyo::ServerPage);
    d.VNE_IP1->setFocus();
    QVERIFY(d.VNE_IP1->hasFocus());
    pressKey(Qt::Key_Return);
    QVERIFY(d.VNE_IP2->hasFocus());
    pressKey(Qt::Key_Down);
    QVERIFY(d.VNE_IP3->hasFocus());
    pressKey(Qt::Key_Up);
    QVERIFY(d.VNE_IP2->hasFocus());

    // The hidden rows are passed over until F1 shows them.
    d.CB_OS->setFocus();
    // A combo box normally changes its entry on Down. The index is kept to prove that the key
    // moved the focus and left the setting alone.
    const int os = d.CB_OS->currentIndex();
    pressKey(Qt::Key_Down);
    QVERIFY(d.CB_PLAIN_WIRE->hasFocus());
    QCOMPARE(d.CB_OS->currentIndex(), os);
    pressKey(Qt::Key_Down);
    QVERIFY(d.BB_SERVER_SETUP->hasFocus());
    pressKey(Qt::Key_Down);
    QVERIFY(d.CB_NTP->hasFocus());
    pressKey(Qt::Key_F1);
    // Starts again from the same field: with the hidden rows shown, the next stop is the server
    // list and no longer the plain-wire box.
    d.CB_OS->setFocus();
    pressKey(Qt::Key_Down);
    QVERIFY(d.CB_SERVER->hasFocus());

    // Enter in an editable combo box moves on and adds no item.
    d.CB_SV_NAME->setFocus();
    d.CB_SV_NAME->setEditText(QStringLiteral("dbserver"));
    pressKey(Qt::Key_Return);
    QVERIFY(focusIsOn(d.VNE_IP1));
    // By default Qt adds the typed text to an editable combo box's list on Enter. The count of 1
    // shows that "localhost" is still the only item.
    QCOMPARE(d.CB_SV_NAME->count(), 1);
    QCOMPARE(d.CB_SV_NAME->currentText(), QStringLiteral("dbserver"));

    // Alt+Down is left to the list: it opens and the focus stays.
    d.CB_CONNECT->setFocus();
    pressKey(Qt::Key_Down, Qt::AltModifier);
    // Either sign is enough, because the open list may take the focus away from the combo box.
    QVERIFY(focusIsOn(d.CB_CONNECT) || d.CB_CONNECT->view()->isVisible());
    // Closes the list so that the keys pressed below do not go into it.
    d.CB_CONNECT->hidePopup();

    // Enter on a focused button presses it.
    showPage(TF_kankyo::DisplayPage);
    // Any colour other than the default will do. Button3 resets the colours, so the default coming
    // back proves that Enter pressed it.
    d.P_C_TITLE->setBgr(0x000001);
    d.Button3->setFocus();
    pressKey(Qt::Key_Return);
    QCOMPARE(d.P_C_TITLE->bgr(), D::TitleColor);
    QVERIFY(d.isVisible());
}

void tst_Kankyo::focusColouring()
{
    // In blue, green, red order this is blue 0 with green and red at 0xFF. It is set before open()
    // so that the dialog starts with it.
    copies().EnterColor = 0x00FFFF; // yellow
    TF_kankyo &d = open();
    showPage(TF_kankyo::BackupPage);
    d.VNE_MAX_SU->setFocus();
    QCOMPARE(d.VNE_MAX_SU->palette().color(QPalette::Base), QColor(Qt::yellow));
    pressKey(Qt::Key_Down);
    QVERIFY(d.E_BACKUP_PASS->hasFocus());
    QCOMPARE(d.E_BACKUP_PASS->palette().color(QPalette::Base), QColor(Qt::yellow));
    // The field that was left has to lose the colour again, so that just one field is marked.
    QVERIFY(d.VNE_MAX_SU->palette().color(QPalette::Base) != QColor(Qt::yellow));
}

// QDialog closes on Escape by default. This dialog has to stay open, so that a stray key does not
// throw away what was entered.
void tst_Kankyo::escapeDoesNotClose()
{
    TF_kankyo &d = open();
    d.CB_HINT->setFocus();
    pressKey(Qt::Key_Escape);
    QVERIFY(d.isVisible());
    QVERIFY(!d.okFlag());
}

// A store that cannot be written must not trap the user in the dialog: OK closes it without a
// message, and the copies still take the new values for the running program.
void tst_Kankyo::unwritableStoreStillCloses()
{
    // A store whose folder cannot exist: a plain file stands where the folder would be.
    const QString blocker = m_dir->path() + QStringLiteral("/not-a-folder");
    makeFile(blocker);
    const QString unwritable = blocker + QStringLiteral("/CLOCKLOG.conf");
    // Replaces the store made by init() and has to come before open(), so that the dialog works
    // with the unwritable one.
    m_services->base.settingsStore = std::make_unique<SettingsStore>(unwritable);

    TF_kankyo &d = open();
    d.CB_HINT->setChecked(false);
    d.VNE_MAX_SU->setText(QStringLiteral("5"));
    clickOk();
    QVERIFY(script().messages().isEmpty());
    QVERIFY(d.okFlag());
    QVERIFY(!d.isVisible());
    QCOMPARE(copies().ShowHint, K::False);
    QCOMPARE(copies().BackUpCountMax, 5);
    // Nothing reached the disk, so the next start reads the defaults. (Another store on the
    // same file in this process would share the unwritten values, so the file itself is asked.)
    QVERIFY(!QFileInfo::exists(unwritable));
}

// An empty field and 0 are refused alike, so the smallest whole number that can pass is 1.
void tst_Kankyo::ntpToleranceIsWholeMinutes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    QTest::newRow("zero") << QStringLiteral("0");
}

// The other entries are left as they were on opening and pass their checks, so the single message
// expected here comes from the tolerance.
void tst_Kankyo::ntpToleranceIsWholeMinutes()
{
    QFETCH(QString, typed);
    TF_kankyo &d = open();
    d.VNE_NTP_TOLERANCE->setText(typed);
    clickOk();
    QCOMPARE(script().messageTexts(),
             QStringList(QStringLiteral("NTPサーバの許容差を分で入力してください。")));
    QVERIFY(d.isVisible());
    QCOMPARE(d.PageControl1->currentIndex(), int(TF_kankyo::ServerPage));
    QVERIFY(focusIsOn(d.VNE_NTP_TOLERANCE));
    QVERIFY(!anythingStored());
}

// Provides main() with a QApplication. The moc output is included in this file because the
// Q_OBJECT class is defined here and not in a header, and it has to come after the class.
QTEST_MAIN(tst_Kankyo)
#include "tst_kankyo.moc"

// The PCs' user from the server page: name and password checked in the question, SYSDBA's
// password asked after it, and a database on this computer refused without touching the
// account.
void tst_Kankyo::serverSetupAsksAndRefusesALocalDatabase()
{
    // Loaded before the dialog does anything, to show at the end that the refusal left the stored
    // user and password unchanged.
    const DatabaseAccount before = DatabaseAccount::load();
    TF_kankyo &d = open();
    showPage(TF_kankyo::ServerPage);
    QVERIFY(d.BB_SERVER_SETUP->isVisibleTo(&d));
    QStringList warnings;
    // Plays the user while the click below is running the question, so capturing the local list by
    // reference is fine. One call makes four attempts, since the question stays open after a
    // refused OK.
    script().onDialog([&](QDialog &dialog) {
        // The cast is not checked at run time. It holds because this button's question is the only
        // dialog opened while the handler is set.
        auto &question = static_cast<TF_server_setup &>(dialog);
        // Lower case on purpose: the reserved name is refused however it is written.
        question.E_USER->setText(QStringLiteral("sysdba"));
        question.E_PASSWORD->setText(QStringLiteral("Pc-pass1"));
        question.E_PASSWORD2->setText(QStringLiteral("Pc-pass1"));
        question.BB_OK->click();
        question.E_USER->setText(QStringLiteral("clocklog_pc"));
        question.E_PASSWORD2->setText(QStringLiteral("Pc-pass2"));
        question.BB_OK->click();
        // Both entries agree this time, so the mismatch check passes and the check on the
        // characters is the one that refuses.
        question.E_PASSWORD->setText(QStringLiteral("ぱす"));
        question.E_PASSWORD2->setText(QStringLiteral("ぱす"));
        question.BB_OK->click();
        // Saved before the last attempt, so the list holds the three warnings of the question and
        // not the error that follows it.
        warnings = script().messageTexts();
        question.E_PASSWORD->setText(QStringLiteral("Pc-pass1"));
        question.E_PASSWORD2->setText(QStringLiteral("Pc-pass1"));
        question.BB_OK->click();
        return question.result();
    });
    // Queued before the click, because the secret is asked for within the same click, after the
    // question was accepted.
    script().answerSecret(QStringLiteral("masterkey"));
    QTest::mouseClick(d.BB_SERVER_SETUP, Qt::LeftButton);
    QCOMPARE(warnings.size(), 3);
    QVERIFY(warnings.at(0).startsWith(QStringLiteral("ユーザー名 SYSDBA は使えません。")));
    QCOMPARE(warnings.at(1), QStringLiteral("確認のパスワードが違います。"));
    QVERIFY(warnings.at(2).startsWith(QStringLiteral("パスワードには半角の英数字と記号")));
    QCOMPARE(script().secretsAsked(), QStringList{QStringLiteral("Firebird サーバの SYSDBA のパスワード")});
    // Three warnings from the question and one error from the refused local database make four.
    QCOMPARE(script().messages().size(), 4);
    QCOMPARE(script().messages().last().icon, Interaction::Icon::Error);
    QVERIFY2(script().lastMessage().contains(QStringLiteral("PC 用のユーザーは Firebird サーバーの")),
             qPrintable(script().lastMessage()));
    QCOMPARE(DatabaseAccount::load().user, before.user);
    QCOMPARE(DatabaseAccount::load().password, before.password);

    // Cancelled at SYSDBA's password: nothing more happens.
    script().clear();
    script().onDialog([](QDialog &dialog) {
        auto &question = static_cast<TF_server_setup &>(dialog);
        question.E_PASSWORD->setText(QStringLiteral("Pc-pass1"));
        question.E_PASSWORD2->setText(QStringLiteral("Pc-pass1"));
        question.BB_OK->click();
        return question.result();
    });
    // No value stands for a cancelled password question, which differs from an empty password.
    script().answerSecret(std::nullopt);
    QTest::mouseClick(d.BB_SERVER_SETUP, Qt::LeftButton);
    // Neither a warning nor an error is shown, so cancelling ends the step quietly and the dialog
    // is still there to be closed.
    QCOMPARE(script().messageTexts(), QStringList());
    QTest::mouseClick(d.Button2, Qt::LeftButton);
}

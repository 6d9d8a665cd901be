/*
 * Lets the user edit the program's settings on three pages and saves them with OK. The constructor
 * builds the controls once; each time the program shows the dialog, FormShow() loads them from the
 * shared SettingsCopies. OK runs check(), then updateCopies(), then writeStore(), and that order
 * matters because the store is written largely from the copies. Cancel drops what was edited in
 * the fields, but the grid reset and the creation of a server user act at once and are not undone
 * by it.
 */
#include "tf_kankyo.h"
#include "databaseaccount.h"
#include "datamodules.h"
#include "serversetup.h"
#include "tf_server_setup.h"

#include "colourfield.h"
#include "colours.h"
#include "fbconnection.h"
#include "fixeddialog.h"
#include "formbehaviour.h"
#include "gridreset.h"
#include "hintswitch.h"
#include "imemode.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "programfilesfolder.h"
#include "settingscopies.h"
#include "settingsdefaults.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "toolicons.h"
#include "waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>

#include <iterator>

// Points to the dialog from the end of its constructor until its destructor.
TF_kankyo *F_kankyo = nullptr;

namespace K = SettingsKeys;
namespace D = SettingsDefaults;

namespace {

// Client area 384 x 395: the pages above, OK and キャンセル bottom right.
constexpr int kWidth = 384;
// Taller than the designed 395 by the rows of the plain-wire and NTP-tolerance settings.
constexpr int kHeight = 419;
// The layout is computed from these numbers. The buttons start at 419 - 8 - 25 = 386 and the pages
// are 386 - 16 = 370 high, so the pages end at 378 and leave one margin above the buttons.
constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kButtonsTop = kHeight - kMargin - kButtonHeight;
constexpr int kPagesHeight = kButtonsTop - 2 * kMargin;
// Inside a page: groups span the page; captions on the left, fields from kFieldLeft.
constexpr int kGroupLeft = 8;
// Comes to 384 - 16 - 16 - 4 = 348. The last 4 pixels leave room for the frame of the tab widget.
constexpr int kGroupWidth = kWidth - 2 * kMargin - 2 * kGroupLeft - 4;
constexpr int kRowHeight = 21;
constexpr int kCaptionLeft = 16;

// These three texts are list items and stored values at once: AutoBackUpDisplay holds the caption
// itself. Changing one makes values stored earlier unknown, and indexOrLast() then selects the
// last item.
const QString kShow = QStringLiteral("表示");
const QString kMinimised = QStringLiteral("最小化");
const QString kHidden = QStringLiteral("非表示");
// Captions only; the settings hold NAME or IP instead. check() compares the list's current text
// with kByAddress, so the list and the check must go on using the same constants.
const QString kByName = QStringLiteral("コンピュータ名");
const QString kByAddress = QStringLiteral("IPアドレス");
// Shown in the list, stored in OS_BIT and passed to ProgramFilesFolder::adjust(), which expects
// exactly these words.
const QString k32bit = QStringLiteral("32bit");
const QString k64bit = QStringLiteral("64bit");
const QString kLocal = QStringLiteral("ローカル接続");
const QString kNetwork = QStringLiteral("ネットワーク接続");
const QString kTcp = QStringLiteral("TCP");
const QString kNamedPipe = QStringLiteral("NamedPipe");
// The stored forms of the two ways to name the server. fillFromCopies() and updateCopies()
// translate between them and the list's index.
const QString kName = QStringLiteral("NAME");
const QString kIp = QStringLiteral("IP");

const QString kBackupFolderMissing =
    QStringLiteral("自動バックアップファイルの保存先フォルダを入力してください。");
const QString kBackupFolderAbsent =
    QStringLiteral("自動バックアップファイルの保存先フォルダが存在しません。");
const QString kBackupCountMissing = QStringLiteral("自動バックアップファイルの作成数を入力してください。");
const QString kAddressInvalid = QStringLiteral("IPアドレスが不正です。");
const QString kNameMissing = QStringLiteral("コンピュータ名を入力してください。");
const QString kGridResetQuestion = QStringLiteral("グリッドの設定を初期化してよろしいですか？");

// Sets the same text as tooltip and as status tip. An empty hint leaves the widget without either,
// as for CB_BACKUP.
void setHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

// The caller gives only the top and the height; the left edge and the width are the same for every
// group made here. Positions of controls inside a group count from the group's own corner, not
// from the page's.
QGroupBox *makeGroup(QWidget *page, const QString &title, int top, int height)
{
    auto *group = new QGroupBox(title, page);
    group->setGeometry(kGroupLeft, top, kGroupWidth, height);
    return group;
}

// The box is as wide as the group less a caption margin on both sides, 348 - 32 = 316 pixels. A
// check box that shares its row with something else has to be narrowed afterwards, as
// CB_PLAIN_WIRE is.
QCheckBox *makeCheck(QWidget *parent, const char *name, const QString &caption, int top, const QString &hint)
{
    auto *check = new QCheckBox(caption, parent);
    check->setObjectName(QString::fromLatin1(name));
    check->setGeometry(kCaptionLeft, top, kGroupWidth - 2 * kCaptionLeft, kRowHeight);
    setHint(check, hint);
    return check;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int top,
                        int width, const QString &hint = {})
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, top, width, kButtonHeight);
    // No button of this dialog is a default one: Enter presses only the focused button.
    button->setAutoDefault(false);
    if (!hint.isEmpty())
        setHint(button, hint);
    return button;
}

// The item for a value, or the item that every other value falls to.
int indexOrLast(const QComboBox *list, const QString &text)
{
    // findText() gives -1 for a text that is not in the list. In the list of three backup displays
    // an unknown or empty value therefore selects index 2, 非表示. The order of the items thus
    // decides the fallback.
    const int index = list->findText(text);
    return index >= 0 ? index : list->count() - 1;
}

} // namespace

TF_kankyo::TF_kankyo(MainServices &services, QStringList &customColours, QWidget *parent)
    : QDialog(parent), m_services(services), m_customColours(customColours)
{
    setObjectName(QStringLiteral("F_kankyo"));
    setWindowTitle(QStringLiteral("環境設定"));
    setFont(JapaneseFont::gothic(12));
    FixedDialog::fixBorder(*this, QSize(kWidth, kHeight));

    // Has to come before the form behaviour and the hint switch are set up, because the fields
    // registered below are created here.
    createControls();

    m_form = new FormBehaviour(*this, m_services.settings(),
                               FormBehaviour::Options{true, true, /*triggerOnEveryControl=*/true});
    // The fields that take text or a choice, each with the input method closed, since they hold
    // numbers, names and paths. A new field of this kind has to be added here as well as to
    // setTabOrders().
    for (QWidget *field : std::initializer_list<QWidget *>{
             VNE_MAX_SU, E_BACKUP_PASS, CB_AUTOBACKUPDISPLAY, CB_CONNECT, CB_SV_NAME, VNE_IP1, VNE_IP2,
             VNE_IP3, VNE_IP4, CB_OS, CB_SERVER, CB_PROTOCOL, CB_NTPSERVER, VNE_NTP_TOLERANCE})
        m_form->addField(field, ImeMode::Close);
    A_IMEMODE = m_form->A_IMEMODE();
    A_IMEMODE_TRIGGER = m_form->A_IMEMODE_TRIGGER();

    A_SHOW_CONNECTION = new QAction(this);
    A_SHOW_CONNECTION->setObjectName(QStringLiteral("A_SHOW_CONNECTION"));
    A_SHOW_CONNECTION->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 works wherever the focus is within the window. showConnection() itself decides whether
    // the page is the right one.
    A_SHOW_CONNECTION->setShortcutContext(Qt::WindowShortcut);
    addAction(A_SHOW_CONNECTION);
    connect(A_SHOW_CONNECTION, &QAction::triggered, this, &TF_kankyo::showConnection);

    m_hints = new HintSwitch(*this);
    // The first page is selected here and not in FormShow(), so a dialog shown a second time opens
    // on the page it was left on.
    PageControl1->setCurrentIndex(DisplayPage);
    F_kankyo = this;
}

// The pointer is cleared only if it still names this dialog, so that destroying an older dialog
// does not wipe out the pointer to a newer one.
TF_kankyo::~TF_kankyo()
{
    if (F_kankyo == this)
        F_kankyo = nullptr;
}

// The buddy receives the focus when the mnemonic in the caption is pressed, for example Alt+C for
// (&C). Captions without a field of their own, such as the units and the dots, pass null.
QLabel *TF_kankyo::addCaption(QWidget *parent, const QString &text, QWidget *buddy, int left, int top,
                              int width)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(left, top, width, kRowHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QComboBox *TF_kankyo::makeList(QWidget *parent, const char *name, const QStringList &items, bool editable,
                               int left, int top, int width, const QString &hint)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // In an editable list the text may be one that is not among the items, so callers read
    // currentText(). In the fixed lists the index is enough.
    list->setEditable(editable);
    list->addItems(items);
    // A typed name is a value, not a new item of the list.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setGeometry(left, top, width, kRowHeight);
    setHint(list, hint);
    return list;
}

QLineEdit *TF_kankyo::makeDigits(QWidget *parent, const char *name, int left, int top, int width,
                                 const QString &hint)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, width, kRowHeight);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The hint only guides input methods and on-screen keyboards; it does not refuse anything.
    // Typed characters are refused by eventFilter(), which is why the dialog is installed as the
    // filter on the next line.
    edit->setInputMethodHints(edit->inputMethodHints() | Qt::ImhDigitsOnly);
    edit->installEventFilter(this);
    setHint(edit, hint);
    return edit;
}

ColourField *TF_kankyo::makeColourField(QWidget *parent, const char *name, int left, int top)
{
    auto *field = new ColourField(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(left, top, ColourField::DefaultWidth, ColourField::DefaultHeight);
    // One handler serves all colour fields, and the captured pointer tells it which one was
    // clicked. With the dialog as context the connection ends when either side is destroyed.
    connect(field, &ColourField::clicked, this, [this, field] { colourClicked(field); });
    return field;
}

void TF_kankyo::createControls()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kPagesHeight);
    // The pages are created without a parent; addTab() puts them under the tab widget, which then
    // owns them. They must be added in the order of the Page values, because refuse() and
    // showConnection() use those as tab indexes.
    PageControl1->addTab(createDisplayPage(), QStringLiteral("表示(&V)"));
    PageControl1->addTab(createBackupPage(), QStringLiteral("バックアップ(&B)"));
    PageControl1->addTab(createServerPage(), QStringLiteral("サーバ(&S)"));

    // OK starts at 384 - 8 - 150 - 8 = 218 and ends at 293; キャンセル follows after the gap at 301 and
    // ends at 376, one margin from the right edge.
    Button1 = makeButton(this, "Button1", QStringLiteral("OK"),
                         kWidth - kMargin - 2 * kButtonWidth - kButtonGap, kButtonsTop, kButtonWidth);
    connect(Button1, &QPushButton::clicked, this, &TF_kankyo::Button1Click);
    Button1->setIcon(ToolIcons::ok());
    Button2 = makeButton(this, "Button2", QStringLiteral("キャンセル"), kWidth - kMargin - kButtonWidth,
                         kButtonsTop, kButtonWidth);
    connect(Button2, &QPushButton::clicked, this, &TF_kankyo::Button2Click);
    Button2->setIcon(ToolIcons::cancel());

    // Last, because setTabOrder() needs both widgets in the same window, and the controls of a
    // page belong to this window only once the page has been added.
    setTabOrders();
}

// Returns a page without a parent, for createControls() to add to the tab widget. The controls are
// children of their group boxes, so they are destroyed with the page.
QWidget *TF_kankyo::createDisplayPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));

    GroupBox1 = makeGroup(page, QStringLiteral(" 表示 "), 8, 116);
    CB_HINT = makeCheck(GroupBox1, "CB_HINT", QStringLiteral("ヒントを表示する(&H)"), 24,
                        QStringLiteral("各画面でのヒントの表示を切り替えます。"));
    CB_GRID = makeCheck(GroupBox1, "CB_GRID", QStringLiteral("グリッドの状態を保存する(&G)"), 50,
                        QStringLiteral("グリッドの各列の位置や幅を保存します。"));
    Button4 = makeButton(GroupBox1, "Button4", QStringLiteral("グリッドの初期化(&V)"), kCaptionLeft, 80, 150,
                         QStringLiteral("グリッドの表示を初期化します。"));
    connect(Button4, &QPushButton::clicked, this, &TF_kankyo::Button4Click);

    GroupBox2 = makeGroup(page, QStringLiteral(" 色 "), 132, 156);
    // Two columns of three: caption, then the field.
    constexpr int leftCaption = kCaptionLeft;
    constexpr int leftField = leftCaption + 100;
    // The right column starts at 348 / 2 + 8 = 182 and its fields at 282. A field 37 wide ends at
    // 319, inside the group's 348.
    constexpr int rightCaption = kGroupWidth / 2 + 8;
    constexpr int rightField = rightCaption + 100;
    constexpr int rowTops[] = {24, 54, 84};
    // Places one caption and its field and returns the field. Column 0 is the left one, and any
    // other number the right one. The caption gets the space up to the field less 4 pixels, here
    // 96. It has no buddy, because a colour field takes no focus.
    const auto colourRow = [&](int column, int row, const QString &caption, const char *name) {
        const int captionLeft = column == 0 ? leftCaption : rightCaption;
        const int fieldLeft = column == 0 ? leftField : rightField;
        addCaption(GroupBox2, caption, nullptr, captionLeft, rowTops[row], fieldLeft - captionLeft - 4);
        return makeColourField(GroupBox2, name, fieldLeft, rowTops[row]);
    };
    P_C_TITLE_FROM = colourRow(0, 0, QStringLiteral("タイトル（上端）"), "P_C_TITLE_FROM");
    P_C_119 = colourRow(0, 1, QStringLiteral("グリッド"), "P_C_119");
    P_C_201 = colourRow(0, 2, QStringLiteral("入力欄"), "P_C_201");
    P_C_TITLE = colourRow(1, 0, QStringLiteral("タイトル（下端）"), "P_C_TITLE");
    P_C_TITLE_FONT = colourRow(1, 1, QStringLiteral("タイトル（文字）"), "P_C_TITLE_FONT");
    P_C_READONLY = colourRow(1, 2, QStringLiteral("編集不可欄"), "P_C_READONLY");
    Button3 = makeButton(GroupBox2, "Button3", QStringLiteral("色の初期化(&I)"), kCaptionLeft, 118, 150,
                         QStringLiteral("設定した色を初期化します。"));
    connect(Button3, &QPushButton::clicked, this, &TF_kankyo::Button3Click);
    return page;
}

// All controls stand in one group with a shared field column. The fields are created before their
// captions, because each caption needs its field as buddy.
QWidget *TF_kankyo::createBackupPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    constexpr int fieldLeft = kCaptionLeft + 72;

    GroupBox3 = makeGroup(page, QStringLiteral(" バックアップ "), 8, 150);
    CB_BACKUP = makeCheck(GroupBox3, "CB_BACKUP",
                          QStringLiteral("システム終了時に自動バックアップを行う(&A)"), 24, QString());

    VNE_MAX_SU = makeDigits(GroupBox3, "VNE_MAX_SU", fieldLeft, 56, 56,
                            QStringLiteral("自動バックアップで作成するバックアップ数を入力します。"));
    addCaption(GroupBox3, QStringLiteral("作成数(&C)"), VNE_MAX_SU, kCaptionLeft, 56,
               fieldLeft - kCaptionLeft);
    addCaption(GroupBox3, QStringLiteral("個"), nullptr, fieldLeft + 60, 56, 24);

    E_BACKUP_PASS = new QLineEdit(GroupBox3);
    E_BACKUP_PASS->setObjectName(QStringLiteral("E_BACKUP_PASS"));
    E_BACKUP_PASS->setGeometry(fieldLeft, 86, kGroupWidth - fieldLeft - kCaptionLeft, kRowHeight);
    setHint(E_BACKUP_PASS, QStringLiteral("バックアップファイルの保存先フォルダを選択します。"));
    // The folder button is an action inside the edit, so it takes up no room of its own and is not
    // a stop in the tab order. The path can also be typed; check() tests it in either case.
    E_BACKUP_PASS_Button =
        E_BACKUP_PASS->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    E_BACKUP_PASS_Button->setObjectName(QStringLiteral("E_BACKUP_PASS_Button"));
    E_BACKUP_PASS_Button->setToolTip(E_BACKUP_PASS->toolTip());
    connect(E_BACKUP_PASS_Button, &QAction::triggered, this, &TF_kankyo::folderButtonClick);
    addCaption(GroupBox3, QStringLiteral("保存先(&F)"), E_BACKUP_PASS, kCaptionLeft, 86,
               fieldLeft - kCaptionLeft);

    CB_AUTOBACKUPDISPLAY =
        makeList(GroupBox3, "CB_AUTOBACKUPDISPLAY", {kShow, kMinimised, kHidden}, false, fieldLeft, 116, 100,
                 QStringLiteral("バックアップ画面の表示・非表示を選択します。"));
    addCaption(GroupBox3, QStringLiteral("画面(&D)"), CB_AUTOBACKUPDISPLAY, kCaptionLeft, 116,
               fieldLeft - kCaptionLeft);
    return page;
}

// Builds the database server group and the NTP group. Row tops are shared through rowTops; the
// notice about the embedded engine uses the place of the two connection rows, which start out
// hidden.
QWidget *TF_kankyo::createServerPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    constexpr int captionWidth = 100;
    constexpr int fieldLeft = kCaptionLeft + captionWidth + 4;
    constexpr int rowTops[] = {24, 52, 80, 108, 136, 164};

    GroupBox4 = makeGroup(page, QStringLiteral(" データベースサーバ "), 8, 218);
    CB_CONNECT = makeList(GroupBox4, "CB_CONNECT", {kByName, kByAddress}, false, fieldLeft, rowTops[0], 120,
                          QStringLiteral("サーバの指定方法を選択します。"));
    addCaption(GroupBox4, QStringLiteral("指定(&M)"), CB_CONNECT, kCaptionLeft, rowTops[0], captionWidth);

    // Editable, with localhost as the only ready item; any other computer name is typed.
    CB_SV_NAME = makeList(GroupBox4, "CB_SV_NAME", {QStringLiteral("localhost")}, true, fieldLeft, rowTops[1],
                          180, QStringLiteral("データベースサーバのコンピュータ名を入力します。"));
    addCaption(GroupBox4, QStringLiteral("コンピュータ名(&C)"), CB_SV_NAME, kCaptionLeft, rowTops[1],
               captionWidth);

    const QString addressHint = QStringLiteral("サーバのIPアドレスを入力します。");
    constexpr int partWidth = 36;
    constexpr int dotWidth = 14;
    // Pointers to the four members, so that the loop can create each edit and store it in its own
    // member.
    QLineEdit **parts[] = {&VNE_IP1, &VNE_IP2, &VNE_IP3, &VNE_IP4};
    for (int i = 0; i < 4; ++i) {
        // Each part takes 36 pixels and the dot before the next one 14, so with fieldLeft at 120
        // the edits start at 120, 170, 220 and 270. The first dot stands at 170 - 14 = 156, just
        // where the first edit ends.
        const int left = fieldLeft + i * (partWidth + dotWidth);
        *parts[i] = makeDigits(GroupBox4, QStringLiteral("VNE_IP%1").arg(i + 1).toLatin1().constData(), left,
                               rowTops[2], partWidth, addressHint);
        if (i > 0) {
            QLabel *dot =
                addCaption(GroupBox4, QStringLiteral("．"), nullptr, left - dotWidth, rowTops[2], dotWidth);
            dot->setAlignment(Qt::AlignCenter);
        }
    }
    addCaption(GroupBox4, QStringLiteral("IPアドレス(&A)"), VNE_IP1, kCaptionLeft, rowTops[2], captionWidth);

    CB_OS = makeList(GroupBox4, "CB_OS", {k32bit, k64bit}, false, fieldLeft, rowTops[3], 80,
                     QStringLiteral("OSを選択します。"));
    addCaption(GroupBox4, QStringLiteral("OS(&O)"), CB_OS, kCaptionLeft, rowTops[3], captionWidth);

    CB_SERVER = makeList(GroupBox4, "CB_SERVER", {kLocal, kNetwork}, false, fieldLeft, rowTops[4], 120,
                         QStringLiteral("サーバへの接続方法を選択します。"));
    L_SETSUZOKU =
        addCaption(GroupBox4, QStringLiteral("接続(&L)"), CB_SERVER, kCaptionLeft, rowTops[4], captionWidth);
    L_SETSUZOKU->setObjectName(QStringLiteral("L_SETSUZOKU"));
    CB_PROTOCOL = makeList(GroupBox4, "CB_PROTOCOL", {kTcp, kNamedPipe}, false, fieldLeft, rowTops[5], 120,
                           QStringLiteral("接続プロトコルを選択します。"));
    L_PROTOCOL = addCaption(GroupBox4, QStringLiteral("プロトコル(&P)"), CB_PROTOCOL, kCaptionLeft,
                            rowTops[5], captionWidth);
    L_PROTOCOL->setObjectName(QStringLiteral("L_PROTOCOL"));
    // Kept out of sight: the connection kind is rarely changed, and changed wrongly it
    // leaves every start in the Limited state.
    for (QWidget *hidden : std::initializer_list<QWidget *>{L_SETSUZOKU, CB_SERVER, L_PROTOCOL, CB_PROTOCOL})
        hidden->setVisible(false);
    // Called after the rows above are hidden, because the notice shows itself only while CB_SERVER
    // is hidden. It starts at the top of the first hidden row.
    createEmbeddedNotice(rowTops[4]);

    CB_PLAIN_WIRE =
        makeCheck(GroupBox4, "CB_PLAIN_WIRE", QStringLiteral("暗号化しない通信を許可する(&W)"), 190,
                  QStringLiteral("通信を暗号化できない古いサーバにも接続します。"
                                 "パスワードや備考が暗号化されずにネットワークを流れます。"));

    BB_SERVER_SETUP = makeButton(
        GroupBox4, "BB_SERVER_SETUP", QStringLiteral("PC 用ユーザー(&U)…"), kGroupWidth - kCaptionLeft - 120,
        186, 120, QStringLiteral("各 PC が接続するための権限の少ないユーザーをサーバに作成します。"));
    connect(BB_SERVER_SETUP, &QPushButton::clicked, this, &TF_kankyo::serverSetupClick);
    // Narrows the check box to make room for the button beside it: it now runs from 16 to 208, and
    // the button starts at 348 - 16 - 120 = 212. With the full width from makeCheck() the two
    // would overlap.
    CB_PLAIN_WIRE->setGeometry(kCaptionLeft, 190, kGroupWidth - 2 * kCaptionLeft - 124, kRowHeight);

    GroupBox5 = makeGroup(page, QStringLiteral(" NTPサーバ "), 232, 112);
    CB_NTP = makeCheck(GroupBox5, "CB_NTP", QStringLiteral("NTPサーバから時刻を取得する(&G)"), 22,
                       QStringLiteral("打刻時刻をインターネットのNTPサーバから取得します。"));
    // The known servers are offered as items, but another name can be typed. The text is taken
    // over as it is; check() does not test it.
    CB_NTPSERVER = makeList(GroupBox5, "CB_NTPSERVER", D::ntpServers(), true, fieldLeft, 50, 180,
                            QStringLiteral("NTPサーバのコンピュータ名を入力します。"));
    addCaption(GroupBox5, QStringLiteral("NTPサーバ名(&N)"), CB_NTPSERVER, kCaptionLeft, 50, captionWidth);
    // A wrong answer (a server years off) would put punches into another month or year.
    VNE_NTP_TOLERANCE =
        makeDigits(GroupBox5, "VNE_NTP_TOLERANCE", fieldLeft, 78, 48,
                   QStringLiteral("NTPサーバの時刻がデータベースサーバとこのPCの時刻の両方から"
                                  "この分数より離れているときは使いません。"));
    addCaption(GroupBox5, QStringLiteral("許容差(&D)"), VNE_NTP_TOLERANCE, kCaptionLeft, 78, captionWidth);
    addCaption(GroupBox5, QStringLiteral("分"), nullptr, fieldLeft + 52, 78, 24);
    return page;
}

void TF_kankyo::createEmbeddedNotice(int top)
{
    // The server's fields keep the values of the last server used; without a word, a PC on
    // its own database looks as if it were connected to 127.0.0.1.
    L_EMBEDDED = new QLabel(embeddedNotice(), GroupBox4);
    L_EMBEDDED->setObjectName(QStringLiteral("L_EMBEDDED"));
    L_EMBEDDED->setWordWrap(true);
    L_EMBEDDED->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = L_EMBEDDED->palette();
    palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    L_EMBEDDED->setPalette(palette);
    // Room for two lines of the current font and a little space. The text wraps within the group's
    // width, so a longer notice would need more height here.
    const int height = 2 * L_EMBEDDED->fontMetrics().lineSpacing() + 4;
    L_EMBEDDED->setGeometry(kCaptionLeft, top, kGroupWidth - 2 * kCaptionLeft, height);
    // The signal comes only when the index really changes. The direct call below sets the first
    // state, and showConnection() makes its own call, because showing the list changes the
    // condition without changing the index.
    connect(CB_SERVER, &QComboBox::currentIndexChanged, this, &TF_kankyo::showEmbeddedNotice);
    showEmbeddedNotice();
}

void TF_kankyo::showEmbeddedNotice()
{
    // Only while the connection kind itself is out of sight: once F1 shows it, it says so.
    L_EMBEDDED->setVisible(CB_SERVER->currentIndex() == 0 && !CB_SERVER->isVisibleTo(GroupBox4));
}

QString TF_kankyo::embeddedNotice()
{
    return QStringLiteral("このパソコンのデータベースを組み込みエンジンで使っています。"
                          "上のサーバの設定は使われません。");
}

// Links the controls in reading order, page by page, and ends with OK and キャンセル. The colour fields
// are left out because they never take the focus. Controls that are hidden keep their place in the
// chain and are skipped until F1 shows them.
void TF_kankyo::setTabOrders()
{
    QWidget *order[] = {PageControl1,  CB_HINT,           CB_GRID,
                        Button4,       Button3,           CB_BACKUP,
                        VNE_MAX_SU,    E_BACKUP_PASS,     CB_AUTOBACKUPDISPLAY,
                        CB_CONNECT,    CB_SV_NAME,        VNE_IP1,
                        VNE_IP2,       VNE_IP3,           VNE_IP4,
                        CB_OS,         CB_SERVER,         CB_PROTOCOL,
                        CB_PLAIN_WIRE, BB_SERVER_SETUP,   CB_NTP,
                        CB_NTPSERVER,  VNE_NTP_TOLERANCE, Button1,
                        Button2};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TF_kankyo::showEvent(QShowEvent *event)
{
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Loading the fields then would throw away what the user has typed, so only a show
    // made by the program does it.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// Prepares the dialog for one round of editing. The result flag starts as false, so a dialog left
// in any way other than a completed OK counts as not confirmed.
void TF_kankyo::FormShow()
{
    m_hints->follow(m_services.settings().ShowHint);
    m_ok = false;
    fillFromCopies();
}

// The counterpart of updateCopies(): a setting added to one needs its line in the other, or OK
// would overwrite it with whatever the control happens to hold. It reads the copies and not the
// store, so the dialog shows the values this run works with.
void TF_kankyo::fillFromCopies()
{
    const SettingsCopies &c = m_services.settings();
    CB_HINT->setChecked(SettingsCopies::isSet(c.ShowHint));
    CB_GRID->setChecked(SettingsCopies::isSet(c.GridSave));
    P_C_TITLE_FROM->setBgr(c.TitleFromColor);
    P_C_119->setBgr(c.GridColor);
    P_C_201->setBgr(c.EnterColor);
    P_C_TITLE->setBgr(c.TitleColor);
    P_C_TITLE_FONT->setBgr(c.TitleFontColor);
    P_C_READONLY->setBgr(c.ReadOnlyColor);

    CB_BACKUP->setChecked(SettingsCopies::isSet(c.AutoBackUp));
    VNE_MAX_SU->setText(QString::number(c.BackUpCountMax));
    E_BACKUP_PASS->setText(c.BACKUPPath);
    // A path longer than the field shows its beginning, where the drive and the user's
    // folder tell which place it is.
    E_BACKUP_PASS->setCursorPosition(0);
    CB_AUTOBACKUPDISPLAY->setCurrentIndex(indexOrLast(CB_AUTOBACKUPDISPLAY, c.AutoBackUpDisplay));

    // The first item needs an exact match, and everything else, an empty text included, selects
    // the second: IP address here, and likewise 64bit and NamedPipe below.
    CB_CONNECT->setCurrentIndex(c.SV_CONNECT == kName ? 0 : 1);
    // Sets the text of the edit without looking for an item, so a stored name that is not in the
    // list is shown too.
    CB_SV_NAME->setEditText(c.SV_NAME);
    VNE_IP1->setText(c.SV_IP1);
    VNE_IP2->setText(c.SV_IP2);
    VNE_IP3->setText(c.SV_IP3);
    VNE_IP4->setText(c.SV_IP4);
    CB_OS->setCurrentIndex(c.OS_BIT == k32bit ? 0 : 1);
    CB_SERVER->setCurrentIndex(SettingsCopies::isSet(c.Server) ? 0 : 1);
    CB_PROTOCOL->setCurrentIndex(c.SV_PROTOCOL == kTcp ? 0 : 1);
    CB_NTP->setChecked(SettingsCopies::isSet(c.NTPServerFlg));
    CB_PLAIN_WIRE->setChecked(SettingsCopies::isSet(c.SV_ALLOW_PLAIN));
    CB_NTPSERVER->setEditText(c.NTPServer);
    VNE_NTP_TOLERANCE->setText(QString::number(c.NTPTolerance));
}

// The chooser opens with the colour picked last in this dialog, whichever field that was for, and
// not with the colour of the clicked field. Without a choice nothing changes. The new colour stays
// in the field until OK copies it to the settings.
void TF_kankyo::colourClicked(ColourField *field)
{
    const std::optional<QColor> chosen =
        m_services.interaction().colour(this, Colours::fromBgr(m_chooserColour), m_customColours);
    if (!chosen)
        return;
    m_chooserColour = Colours::toBgr(*chosen);
    update();
    field->setBgr(m_chooserColour);
}

// Puts the default colours into the fields only. They take effect with OK, and キャンセル still leaves
// the settings as they were.
void TF_kankyo::Button3Click()
{
    P_C_TITLE->setBgr(D::TitleColor);
    P_C_TITLE_FROM->setBgr(D::TitleFromColor);
    P_C_TITLE_FONT->setBgr(D::TitleFontColor);
    P_C_READONLY->setBgr(D::ReadOnlyColor);
    P_C_119->setBgr(D::GridColor);
    P_C_201->setBgr(D::EnterColor);
}

// Unlike the colour reset this acts at once, after the question: the files are gone even if the
// dialog is cancelled later. The folder comes from the settings in use, not from a field of this
// dialog.
void TF_kankyo::Button4Click()
{
    if (!m_services.interaction().confirm(this, kGridResetQuestion))
        return;
    // Paints at once instead of queuing the work as update() does, so the area the question
    // covered is restored before the deletion holds up the event loop.
    repaint();
    const WaitCursor wait;
    GridReset::deleteLayoutFiles(m_services.settings().GRIDPass);
}

// The chooser starts at the desktop, whatever the field holds. An empty answer means no folder was
// chosen and leaves the field alone.
void TF_kankyo::folderButtonClick()
{
    const QString folder = m_services.interaction().folderName(
        this, QStringLiteral("フォルダの選択"),
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (!folder.isEmpty()) {
        E_BACKUP_PASS->setText(folder);
        E_BACKUP_PASS->setCursorPosition(0);
    }
}

// F1 acts on the server page only. It reveals the connection rows and never hides them again, so
// they stay visible for as long as this dialog object lives. The notice must be updated afterwards
// because its place is now taken by the rows.
void TF_kankyo::showConnection()
{
    if (PageControl1->currentIndex() != ServerPage)
        return;
    for (QWidget *hidden : std::initializer_list<QWidget *>{L_SETSUZOKU, CB_SERVER, L_PROTOCOL, CB_PROTOCOL})
        hidden->setVisible(true);
    showEmbeddedNotice();
}

// Brings the user to the field at fault and then explains. The page is changed first, since a
// control on a hidden page cannot show that it has the focus. The result is always false, so
// check() can return the call directly.
bool TF_kankyo::refuse(Page page, QWidget *focus, const QString &warning)
{
    PageControl1->setCurrentIndex(page);
    focus->setFocus(Qt::OtherFocusReason);
    m_services.interaction().warning(this, warning);
    update();
    return false;
}

// Stops at the first fault, so the user sees one warning for each press of OK. It changes no
// setting; updateCopies() relies on it, because a number that cannot be read would be stored there
// as 0.
bool TF_kankyo::check()
{
    const QString folder = E_BACKUP_PASS->text();
    if (folder.isEmpty())
        return refuse(BackupPage, E_BACKUP_PASS, kBackupFolderMissing);
    // Checked with the automatic backup off as well: the backup and restore dialogs open there.
    if (!QFileInfo(folder).isDir())
        return refuse(BackupPage, E_BACKUP_PASS, kBackupFolderAbsent);
    // Shared by all number checks below; each toInt() sets it anew. It becomes false for an empty
    // text, for other characters and for a number too large for an int.
    bool whole = false;
    const int count = VNE_MAX_SU->text().toInt(&whole);
    if (!whole || count == 0)
        return refuse(BackupPage, VNE_MAX_SU, kBackupCountMissing);
    // Only the way of naming the server that is selected gets checked. The other one is still
    // saved as it stands, so it may be empty or incomplete until the user switches to it.
    if (CB_CONNECT->currentText() == kByAddress) {
        for (QLineEdit *part : {VNE_IP1, VNE_IP2, VNE_IP3, VNE_IP4}) {
            // Any whole number: the server names the address, the dialog only its parts.
            part->text().toInt(&whole);
            if (!whole)
                return refuse(ServerPage, part, kAddressInvalid);
        }
    } else if (CB_SV_NAME->currentText().isEmpty()) {
        return refuse(ServerPage, CB_SV_NAME, kNameMissing);
    }
    // Tested even when NTP is switched off, because the value is saved in any case. At least one
    // minute is required: TimeSource ignores a setting of 0 and would keep the tolerance it had
    // before.
    const int tolerance = VNE_NTP_TOLERANCE->text().toInt(&whole);
    if (!whole || tolerance <= 0)
        return refuse(ServerPage, VNE_NTP_TOLERANCE,
                      QStringLiteral("NTPサーバの許容差を分で入力してください。"));
    return true;
}

// Takes every field into the shared copies, from which the rest of the program reads its settings.
// Must run only after check() has passed. Lists with fixed stored words are read by index, so the
// order of their items has to match the order used in makeList().
void TF_kankyo::updateCopies()
{
    SettingsCopies &c = m_services.settings();
    c.Server = SettingsCopies::flagText(CB_SERVER->currentIndex() == 0);
    c.SV_PROTOCOL = CB_PROTOCOL->currentIndex() == 0 ? kTcp : kNamedPipe;
    c.SV_CONNECT = CB_CONNECT->currentIndex() == 0 ? kName : kIp;
    c.SV_NAME = CB_SV_NAME->currentText();
    c.SV_IP1 = VNE_IP1->text();
    c.SV_IP2 = VNE_IP2->text();
    c.SV_IP3 = VNE_IP3->text();
    c.SV_IP4 = VNE_IP4->text();
    c.OS_BIT = CB_OS->currentIndex() == 0 ? k32bit : k64bit;
    c.NTPServerFlg = SettingsCopies::flagText(CB_NTP->isChecked());
    c.SV_ALLOW_PLAIN = SettingsCopies::flagText(CB_PLAIN_WIRE->isChecked());
    c.NTPServer = CB_NTPSERVER->currentText();
    c.NTPTolerance = VNE_NTP_TOLERANCE->text().toInt();
    c.AutoBackUp = SettingsCopies::flagText(CB_BACKUP->isChecked());
    c.BACKUPPath = E_BACKUP_PASS->text();
    c.BackUpCountMax = VNE_MAX_SU->text().toInt();
    // The caption itself is the stored value, so this setting is read as text where its neighbours
    // go by index.
    c.AutoBackUpDisplay = CB_AUTOBACKUPDISPLAY->currentText();
    c.ShowHint = SettingsCopies::flagText(CB_HINT->isChecked());
    c.TitleColor = P_C_TITLE->bgr();
    c.TitleFromColor = P_C_TITLE_FROM->bgr();
    c.TitleFontColor = P_C_TITLE_FONT->bgr();
    c.ReadOnlyColor = P_C_READONLY->bgr();
    c.GridColor = P_C_119->bgr();
    c.EnterColor = P_C_201->bgr();
    // The list windows read this copy when they close, so a changed choice acts at once
    // rather than from the next start.
    c.GridSave = SettingsCopies::flagText(CB_GRID->isChecked());
}

// Saves the settings under two sections, K::Path and K::Kankyo. Must follow updateCopies(): most
// values come from the copies, while the colours and the grid flag are read from the controls, and
// only then do both agree.
void TF_kankyo::writeStore()
{
    const SettingsCopies &c = m_services.settings();
    SettingsStore &store = m_services.store();

    store.writeString(K::Path, K::SV_PROTOCOL, c.SV_PROTOCOL);
    store.writeString(K::Path, K::SV_ALLOW_PLAIN, c.SV_ALLOW_PLAIN);
    // From the next attachment on.
    FbConnection::setPlainWireAllowed(SettingsCopies::isSet(c.SV_ALLOW_PLAIN));
    store.writeString(K::Path, K::SV_CONNECT, c.SV_CONNECT);
    store.writeString(K::Path, K::SV_NAME, c.SV_NAME);
    store.writeString(K::Path, K::SV_IP1, c.SV_IP1);
    store.writeString(K::Path, K::SV_IP2, c.SV_IP2);
    store.writeString(K::Path, K::SV_IP3, c.SV_IP3);
    store.writeString(K::Path, K::SV_IP4, c.SV_IP4);
    store.writeString(K::Path, K::OS_BIT, c.OS_BIT);
    for (const QString &key : {K::DBPath, K::ZIPPath}) {
        // A path that was never stored has nothing to adjust; start-up applies its default.
        if (!store.contains(K::Path, key))
            continue;
        // With 64bit selected, "C:\Program Files\Firebird" becomes "C:\Program Files
        // (x86)\Firebird". Pressing OK again changes nothing more, because the longer folder name
        // is a different segment. Only the stored paths change here, not any path held in the
        // copies.
        store.writeString(K::Path, key, ProgramFilesFolder::adjust(store.readString(K::Path, key), c.OS_BIT));
    }
    store.writeString(K::Path, K::NTPServerFlg, c.NTPServerFlg);
    store.writeString(K::Path, K::NTPServer, c.NTPServer);
    store.writeInt(K::Path, K::NTPTolerance, c.NTPTolerance);
    store.writeString(K::Path, K::BACKUPPath, c.BACKUPPath);

    store.writeString(K::Kankyo, K::Server, c.Server);
    store.writeString(K::Kankyo, K::AutoBackUp, c.AutoBackUp);
    store.writeInt(K::Kankyo, K::BackUpCountMax, c.BackUpCountMax);
    store.writeString(K::Kankyo, K::AutoBackUpDisplay, c.AutoBackUpDisplay);
    store.writeString(K::Kankyo, K::ShowHint, c.ShowHint);
    store.writeInt(K::Kankyo, K::TitleColor, P_C_TITLE->bgr());
    store.writeInt(K::Kankyo, K::TitleFromColor, P_C_TITLE_FROM->bgr());
    store.writeInt(K::Kankyo, K::TitleFontColor, P_C_TITLE_FONT->bgr());
    store.writeInt(K::Kankyo, K::ReadOnlyColor, P_C_READONLY->bgr());
    store.writeInt(K::Kankyo, K::GridColor, P_C_119->bgr());
    store.writeInt(K::Kankyo, K::EnterColor, P_C_201->bgr());
    store.writeString(K::Kankyo, K::GridSave, SettingsCopies::flagText(CB_GRID->isChecked()));

    // The chooser's own palette is saved with OK as well. After キャンセル the store keeps the list it
    // had.
    store.writeCustomColours(m_customColours);

    // A store that cannot be written loses these values; the copies hold them for this run,
    // and the next start falls back to the defaults.
    store.sync();
}

// A failed check leaves the dialog open with everything the user typed. The flag is set only when
// the copies and the store have been dealt with, and before accept() ends the dialog.
void TF_kankyo::Button1Click()
{
    if (!check())
        return;
    updateCopies();
    writeStore();
    m_ok = true;
    accept();
}

// The copies were not touched while editing, so there is nothing to restore; the next FormShow()
// loads the fields afresh.
void TF_kankyo::Button2Click()
{
    m_ok = false;
    reject();
}

void TF_kankyo::keyPressEvent(QKeyEvent *event)
{
    // The dialog has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape) {
        // Marks the key as handled so that it does not travel on to a parent. Returning here skips
        // QDialog's own handling, which would reject the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Watches the edits made by makeDigits(). Returning true swallows the key, so the edit never sees
// it. Only key presses are examined; pasted text and text committed by an input method do not pass
// through here as typed characters.
bool TF_kankyo::eventFilter(QObject *watched, QEvent *event)
{
    // The digits-only edits: a typed character other than 0 to 9 is dropped. Control
    // characters (Backspace, the editing shortcuts) pass, and whatever reaches the fields
    // another way is caught by the checks of OK.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts such as Ctrl+V go on to the edit before their text is looked at.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return QDialog::eventFilter(watched, event);
        const QString text = key->text();
        const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
        // Arrow and function keys have no text and pass, and Backspace has one that is not
        // printable. "5" passes as a single digit; "a", "-" and the full-width "５" are dropped,
        // since only the ASCII digits count.
        if (!text.isEmpty() && text.at(0).isPrint() && !(text.size() == 1 && digit(text.at(0))))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Creates the less privileged database user for the PCs and then stores that account on this PC.
// It runs in stages: the user name and password, the SYSDBA password, the work on the server, the
// local file. Giving up at either question ends it before anything has been changed. It is
// independent of OK and キャンセル.
void TF_kankyo::serverSetupClick()
{
    Interaction &ui = m_services.interaction();
    TF_server_setup question(ui, this);
    if (ui.exec(question) != QDialog::Accepted)
        return;
    const std::optional<QString> sysdba = ui.secret(this, QStringLiteral("SYSDBA のパスワード"),
                                                    QStringLiteral("Firebird サーバの SYSDBA のパスワード"));
    if (!sysdba)
        return;
    ServerSetup::Request request;
    // Both databases are taken from the data modules and not from the fields of this page, so
    // server settings edited but not yet saved have no influence on where the user is created.
    request.attendance = m_services.data().DM_db_m.SQLC_DB.database();
    request.postal = m_services.data().DM_db_m.SQLC_ZIP.database();
    // The SYSDBA password is used for this request only. The account saved further down is the new
    // user's.
    request.sysdba = DatabaseAccount{QStringLiteral("SYSDBA"), *sysdba};
    request.user = question.user();
    request.password = question.password();
    ServerSetup::Report report;
    {
        // The block ends the wait cursor before a message appears, so the user does not meet an
        // hourglass over a dialog that wants an answer.
        const WaitCursor wait;
        report = ServerSetup::run(request);
    }
    if (!report.ok) {
        ui.error(this, report.failure);
        return;
    }
    const DatabaseAccount account{request.user, request.password};
    // Saved only after the server has reported success, so this PC does not switch to an account
    // that was never created. If the file cannot be written, the work on the server remains done
    // and only the local part is missing.
    if (!account.save()) {
        ui.error(this, QStringLiteral("接続アカウントのファイル %1 を書き込めません。")
                           .arg(DatabaseAccount::defaultFile()));
        return;
    }
    // The arg() call belongs to the last text alone, since it binds before the plus signs. A
    // percent sign and number in the report lines is therefore left as it is.
    ui.information(this, report.lines.join(QStringLiteral("\r\n")) +
                             QStringLiteral("\r\n\r\n次の起動から、この PC は %1 で接続します。"
                                            "ほかの PC でも同じユーザー名とパスワードで作成してください。")
                                 .arg(request.user));
}

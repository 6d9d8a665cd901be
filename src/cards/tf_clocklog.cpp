#include "tf_clocklog.h"

#include "cardrules.h"
#include "cardstore.h"
#include "cardtextexportcommand.h"
#include "clocklogerror.h"
#include "colours.h"
#include "datagrid.h"
#include "datamodules.h"
#include "datetimes.h"
#include "errorreport.h"
#include "formbehaviour.h"
#include "functionkeycaption.h"
#include "gridfooter.h"
#include "hintswitch.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "missingclockouts.h"
#include "payperiodclosing.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "retiredemployees.h"
#include "settingscopies.h"
#include "tf_clocklog_rireki.h"
#include "tf_clocklog_sub.h"
#include "toolicons.h"
#include "waitcursor.h"
#include "workingtimepanel.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

TF_clocklog *F_clocklog = nullptr;

namespace {

const QString kWindowName = QStringLiteral("F_clocklog");
const QString kKeyColumn = QStringLiteral("CARD_DATE");

// While the server is away the clock falls back to this PC's, and a punch fails at once.
const QString kUnreachable = QStringLiteral("サーバに接続できません。時計はこのパソコンの時刻です。");

// Characters typed into the employee list within this pause make one search text. Codes
// are typed digit by digit at a shared PC, often by people who do not type fast.
constexpr qint64 kTypingPause = 1000;
// A name in the employee box reads at a glance from a step back.
constexpr int kEmployeeFontSize = 24;

// The hourglass while the database works; restored however the work ends.
GridColumn column(const QString &field, const QString &title, int width, Qt::Alignment alignment)
{
    return GridColumn::designed(field, title, width, alignment, JapaneseFont::gothic(15));
}

// A column's designed width: the width the sheet was laid out with, or more when the widest
// text the column shows, in the cells' font with room on both sides, or its title would
// not fit in it.
int designedWidth(int laidOut, const QString &widestText, const QString &title)
{
    const int cellRoom = QFontMetrics(JapaneseFont::gothic(15)).horizontalAdvance(widestText) + 2 * 6;
    const int titleRoom = QFontMetrics(JapaneseFont::gothic(12)).horizontalAdvance(title) + 2 * 4;
    return qMax(laidOut, qMax(cellRoom, titleRoom));
}

QList<GridColumn> designedColumns()
{
    const Qt::Alignment centre = Qt::AlignHCenter;
    const Qt::Alignment right = Qt::AlignRight;
    const auto designed = [](const QString &field, const QString &title, int laidOut, const QString &widest,
                             Qt::Alignment alignment) {
        return column(field, title, designedWidth(laidOut, widest, title), alignment);
    };
    return {
        designed(QStringLiteral("CARD_DATE"), QStringLiteral("日付"), 53, QStringLiteral("12/31"), centre),
        designed(QStringLiteral("YOBI"), QStringLiteral("曜日"), 30, QStringLiteral("日"), centre),
        designed(QStringLiteral("IN_TIME"), QStringLiteral("出勤時刻"), 58, QStringLiteral("23:59"), right),
        designed(QStringLiteral("OUT_TIME"), QStringLiteral("退勤時刻"), 58, QStringLiteral("23:59"), right),
        designed(QStringLiteral("KYUKEI_TIME"), QStringLiteral("休憩時間"), 58, QStringLiteral("88.88 h"),
                 right),
        designed(QStringLiteral("JITSUDO_TIME"), QStringLiteral("実動時間"), 58, QStringLiteral("88.88 h"),
                 right),
    };
}

void setHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

} // namespace

template <typename Action> bool TF_clocklog::report(Action &&action)
{
    return ErrorReport::run(m_services.interaction(), this, std::forward<Action>(action));
}

TF_clocklog::TF_clocklog(MainServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_sheet(services.data().DM_db_m, services.data().DM_db_lookup),
      m_prompter(services, this),
      m_punch(m_sheet, services.data().DM_db_m, services.data().DM_db_lookup, m_prompter)
{
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("クロックログ"));
    setFont(JapaneseFont::gothic(12));
    resize(ClientWidth, ClientHeight);
    F_clocklog = this;

    createActions();
    createControls();
    createMenus();

    connect(&m_sheet, &CardSheet::monthChanged, this, &TF_clocklog::A_CAPTION_WRITEExecute);
    connect(&m_sheet, &CardSheet::opened, this, &TF_clocklog::sheetOpened);
    connect(&m_sheet, &CardSheet::applyFailed, this, &TF_clocklog::showConflict);
    connect(&services.data().DM_db_m.SQLC_DB, &FbConnection::connectionChanged, this,
            &TF_clocklog::showConnection);
    // Every punch, edit, deletion and opening passes through the record set.
    RecordSet &cards = m_sheet.cards();
    connect(&cards, &RecordSet::reset, this, &TF_clocklog::cardsChanged);
    connect(&cards, &RecordSet::rowChanged, this, &TF_clocklog::cardsChanged);
    connect(&cards, &RecordSet::rowInserted, this, &TF_clocklog::cardsChanged);
    connect(&cards, &RecordSet::rowRemoved, this, &TF_clocklog::cardsChanged);
    // An edit shows in the totals while it is typed, though the sheet holds only what is stored.
    connect(&m_sheet, &CardSheet::editedCardChanged, this, &TF_clocklog::cardsChanged);

    // Key preview: the window sees every key of its controls first.
    qApp->installEventFilter(this);

    FormCreate();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(ClockInterval);
    connect(Timer1, &QTimer::timeout, this, &TF_clocklog::Timer1Timer);
    Timer1->start();
}

TF_clocklog::~TF_clocklog()
{
    qApp->removeEventFilter(this);
    // The sheet's record set belongs to the data module and outlives the window.
    m_sheet.close();
    if (F_clocklog == this)
        F_clocklog = nullptr;
}

QAction *TF_clocklog::makeAction(const QString &objectName, const QString &caption, const QString &hint,
                                 void (TF_clocklog::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(objectName);
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    // Holding a key down must never run a command twice, least of all a punch.
    action->setAutoRepeat(false);
    // The keys belong to this window only: another child window may use the same ones.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void TF_clocklog::createActions()
{
    A_IN_TIME = makeAction(QStringLiteral("A_IN_TIME"), QStringLiteral("出勤"),
                           QStringLiteral("出勤時刻を打刻します。"), &TF_clocklog::A_IN_TIMEExecute);
    A_IN_TIME->setShortcut(Qt::Key_F1);
    A_OUT_TIME = makeAction(QStringLiteral("A_OUT_TIME"), QStringLiteral("退勤"),
                            QStringLiteral("退勤時刻を打刻します。"), &TF_clocklog::A_OUT_TIMEExecute);
    A_OUT_TIME->setShortcut(Qt::Key_F2);
    A_LOAD = makeAction(QStringLiteral("A_LOAD"), QStringLiteral("修正"), {}, &TF_clocklog::A_LOADExecute);
    A_DELETE =
        makeAction(QStringLiteral("A_DELETE"), QStringLiteral("行の削除"), {}, &TF_clocklog::A_DELETEExecute);
    A_RIREKI =
        makeAction(QStringLiteral("A_RIREKI"), QStringLiteral("修正履歴"),
                   QStringLiteral("この期間のカードの修正履歴を表示します。"), &TF_clocklog::A_RIREKIExecute);
    A_ZENGETSU =
        makeAction(QStringLiteral("A_ZENGETSU"), QStringLiteral("前月"),
                   QStringLiteral("前の月のクロックログを表示します。"), &TF_clocklog::A_ZENGETSUExecute);
    A_YOKUGETSU =
        makeAction(QStringLiteral("A_YOKUGETSU"), QStringLiteral("翌月"),
                   QStringLiteral("翌月のクロックログを表示します。"), &TF_clocklog::A_YOKUGETSUExecute);
    A_EXCEL = makeAction(QStringLiteral("A_EXCEL"), QStringLiteral("Excel出力"),
                         QStringLiteral("クロックログをExcelに書き出します。"), &TF_clocklog::A_EXCELExecute);
    A_EXCEL->setShortcut(Qt::Key_F9);
    A_CSV_OUT = makeAction(QStringLiteral("A_CSV_OUT"), QStringLiteral("テキストファイル出力"), {},
                           &TF_clocklog::A_CSV_OUTExecute);
    A_CLOSE = makeAction(QStringLiteral("A_CLOSE"), QStringLiteral("閉じる"),
                         QStringLiteral("この画面を閉じます。"), &TF_clocklog::A_CLOSEExecute);
    A_CLOSE->setShortcut(Qt::Key_F12);
    // The menus show the same pictures as the buttons, so a command is recognised in either.
    A_IN_TIME->setIcon(ToolIcons::clockIn());
    A_OUT_TIME->setIcon(ToolIcons::clockOut());
    A_LOAD->setIcon(ToolIcons::edit());
    A_DELETE->setIcon(ToolIcons::remove());
    A_CLOSE->setIcon(ToolIcons::close());
    addActions({A_IN_TIME, A_OUT_TIME, A_LOAD, A_DELETE, A_RIREKI, A_ZENGETSU, A_YOKUGETSU, A_EXCEL,
                A_CSV_OUT, A_CLOSE});

    // Internal actions: no menu entry, no key.
    A_DATA_OPEN = makeAction(QStringLiteral("A_DATA_OPEN"), QStringLiteral("A_DATA_OPEN"), {},
                             &TF_clocklog::A_DATA_OPENExecute);
    A_SYAIN_LOAD = makeAction(QStringLiteral("A_SYAIN_LOAD"), QStringLiteral("A_SYAIN_LOAD"), {},
                              &TF_clocklog::A_SYAIN_LOADExecute);
    A_CAPTION_WRITE = makeAction(QStringLiteral("A_CAPTION_WRITE"), QStringLiteral("A_CAPTION_WRITE"), {},
                                 &TF_clocklog::A_CAPTION_WRITEExecute);
}

void TF_clocklog::createControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(ToolIcons::Size, ToolIcons::Size));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    auto makeToolButton = [this](const QString &name, QAction *action, const QIcon &icon,
                                 const QString &caption) {
        // A button of its own rather than the action's, so that it can carry its key in the
        // caption while the menu entry keeps the plain caption.
        auto *button = new QToolButton(ToolBar1);
        button->setObjectName(name);
        button->setIcon(icon);
        button->setIconSize(QSize(ToolIcons::Size, ToolIcons::Size));
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        setHint(button, action->statusTip());
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
        ToolBar1->addWidget(button);
        return button;
    };
    TB_IN_TIME = makeToolButton(QStringLiteral("TB_IN_TIME"), A_IN_TIME, ToolIcons::clockIn(),
                                FunctionKeyCaption::toolBarCaption(QStringLiteral("出勤"), Qt::Key_F1));
    TB_OUT_TIME = makeToolButton(QStringLiteral("TB_OUT_TIME"), A_OUT_TIME, ToolIcons::clockOut(),
                                 FunctionKeyCaption::caption(QStringLiteral("退勤"), Qt::Key_F2));
    layout->addWidget(ToolBar1);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("P_TOP"));
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(8, 6, 8, 8);
    topLayout->setSpacing(6);
    L_TIME = new QLabel(top);
    L_TIME->setObjectName(QStringLiteral("L_TIME"));
    QFont clockFont = JapaneseFont::gothic(19);
    clockFont.setBold(true);
    L_TIME->setFont(clockFont);
    L_TIME->setAlignment(Qt::AlignCenter);
    // The label keeps its height while it is empty, so nothing below jumps at the first tick.
    L_TIME->setMinimumHeight(QFontMetrics(clockFont).height() + 4);
    topLayout->addWidget(L_TIME);

    CB_SYAIN_NAME = new QComboBox(top);
    CB_SYAIN_NAME->setObjectName(QStringLiteral("CB_SYAIN_NAME"));
    CB_SYAIN_NAME->setEditable(false);
    CB_SYAIN_NAME->setFont(JapaneseFont::gothic(kEmployeeFontSize));
    // The box keeps its height when its first-start hint is drawn smaller.
    CB_SYAIN_NAME->setMinimumHeight(CB_SYAIN_NAME->sizeHint().height());
    CB_SYAIN_NAME->setMaxVisibleItems(20);
    CB_SYAIN_NAME->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setHint(CB_SYAIN_NAME,
            QStringLiteral("クロックログを表示する社員を選択します。CodeNoの入力もできます。"));
    connect(CB_SYAIN_NAME, &QComboBox::activated, this, &TF_clocklog::CB_SYAIN_NAMESelect);
    auto *employeeRow = new QHBoxLayout;
    employeeRow->addWidget(CB_SYAIN_NAME, 1);
    employeeRow->addWidget(createRetiredSwitch(top));
    topLayout->addLayout(employeeRow);
    layout->addWidget(top);

    RxDBGrid1 = new DataGrid(m_services.settings(), this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setFont(JapaneseFont::gothic(15));
    RxDBGrid1->setTitleFont(JapaneseFont::gothic(12));
    RxDBGrid1->setTitleHeight(18);
    RxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHint(RxDBGrid1, QStringLiteral("ダブルクリックで選択している行を修正します。"));
    RxDBGrid1->setDesignedColumns(designedColumns());
    m_model = new RecordSetModel(m_services.data().DM_db_m.CDS_CLOCKLOG, this);
    m_model->setObjectName(QStringLiteral("DS_CLOCKLOG"));
    RxDBGrid1->setRecordSetModel(m_model);
    auto *workingTime = new WorkingTimePanel(m_services, m_sheet, this);
    RxDBGrid1->setCellHook(
        [this, workingTime](const QModelIndex &index, const QString &fieldName, GridCell &cell) {
            cardCell(fieldName, index.data(RecordSetModel::RawValueRole),
                     m_services.data().DM_db_lookup.hyojiMode(), cell);
            workingTime->decorate(index.row(), fieldName, cell);
            if (fieldName == QStringLiteral("OUT_TIME")) {
                const MissingClockOut::Reason reason = missingClockOut(index.row());
                if (reason != MissingClockOut::Reason::None) {
                    cell.background = Colours::warningBackground();
                    cell.textColour = Colours::warningText();
                    cell.hint = MissingClockOut::hint(reason);
                }
            }
        });
    RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(RxDBGrid1->viewport()->mapToGlobal(pos)); });
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (A_LOAD->isEnabled())
            A_LOAD->trigger();
    });
    m_gridColorChange = RxDBGrid1->createGridColorChangeAction(this);
    layout->addWidget(RxDBGrid1, 1);

    RxDBGrid1->setFillsWidth(true);
    layout->addWidget(createTotals());
    layout->addWidget(workingTime);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("P_BOTTOM"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(8, 4, 8, 4);
    auto makeMonthButton = [bottom](const QString &name, QAction *action, QStyle::StandardPixmap arrow) {
        auto *button = new QToolButton(bottom);
        button->setObjectName(name);
        button->setIcon(bottom->style()->standardIcon(arrow));
        button->setText(action->text());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setMinimumSize(80, 28);
        button->setFocusPolicy(Qt::NoFocus);
        setHint(button, action->statusTip());
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
        return button;
    };
    BB_ZENGETSU = makeMonthButton(QStringLiteral("BB_ZENGETSU"), A_ZENGETSU, QStyle::SP_ArrowLeft);
    BB_YOKUGETSU = makeMonthButton(QStringLiteral("BB_YOKUGETSU"), A_YOKUGETSU, QStyle::SP_ArrowRight);
    // The arrow of the next month stands on the outer side, as the previous month's does.
    BB_YOKUGETSU->setLayoutDirection(Qt::RightToLeft);
    L_MONTH = new QLabel(bottom);
    L_MONTH->setObjectName(QStringLiteral("L_MONTH"));
    QFont monthFont = JapaneseFont::gothic(19);
    monthFont.setBold(true);
    L_MONTH->setFont(monthFont);
    L_MONTH->setAlignment(Qt::AlignCenter);
    bottomLayout->addWidget(BB_ZENGETSU);
    bottomLayout->addWidget(L_MONTH, 1);
    bottomLayout->addWidget(BB_YOKUGETSU);
    layout->addWidget(bottom);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (const auto &[width, alignment] :
         {std::pair{100, Qt::AlignCenter}, std::pair{100, Qt::AlignCenter}, std::pair{50, Qt::AlignLeft}}) {
        auto *panel = new QLabel(StatusBar1);
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setFixedWidth(width);
        panel->setAlignment(alignment | Qt::AlignVCenter);
        StatusBar1->addWidget(panel);
    }
    layout->addWidget(StatusBar1);

    // Focus colour of the employee list only: Enter and the arrows keep their own meaning
    // here, and the list takes no input-method switching.
    m_form = new FormBehaviour(*this, m_services.settings(),
                               FormBehaviour::Options{.keyNavigation = false, .imeActions = false});
    m_form->addField(CB_SYAIN_NAME, ImeMode::DontCare);

    setTabOrder(CB_SYAIN_NAME, RxDBGrid1);
    setFocusProxy(CB_SYAIN_NAME);
}

GridFooter *TF_clocklog::createTotals()
{
    // The month's totals stand under the columns they add up, and follow them as the grid
    // shares out its width or the user drags a column; the work time, which has no column
    // of its own, stands under the arrival and leaving it comes from.
    P_TOTALS = new GridFooter(*RxDBGrid1, this);
    P_TOTALS->setObjectName(QStringLiteral("P_TOTALS"));
    QFont totalFont = JapaneseFont::gothic(15);
    totalFont.setBold(true);
    const auto addTotal = [&](const QStringList &fields, Qt::Alignment alignment, const QString &name,
                              const QString &caption, const QString &hint) {
        auto *cell = new QWidget;
        auto *cellLayout = new QVBoxLayout(cell);
        // The figures keep the cells' own margin from the column's edges.
        cellLayout->setContentsMargins(2, 4, 2, 0);
        cellLayout->setSpacing(0);
        auto *title = new QLabel(caption, cell);
        title->setAlignment(alignment);
        auto *value = new QLabel(cell);
        value->setObjectName(name);
        value->setFont(totalFont);
        value->setAlignment(alignment);
        // Room for the longest figure a month can add up to, so that it is never cut.
        value->setMinimumWidth(QFontMetrics(totalFont).horizontalAdvance(QStringLiteral("888.88 h")));
        setHint(title, hint);
        setHint(value, hint);
        cellLayout->addWidget(title);
        cellLayout->addWidget(value);
        P_TOTALS->addCell(cell, fields);
        return value;
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    L_SUM_DAYS = addTotal({QStringLiteral("CARD_DATE"), QStringLiteral("YOBI")}, Qt::AlignCenter,
                          QStringLiteral("L_SUM_DAYS"), QStringLiteral("出勤日数"),
                          QStringLiteral("表示している期間の出勤が打刻された日数です。"));
    L_SUM_KINMU_TIME = addTotal({QStringLiteral("IN_TIME"), QStringLiteral("OUT_TIME")}, right,
                                QStringLiteral("L_SUM_KINMU_TIME"), QStringLiteral("勤務時間"),
                                QStringLiteral("表示している期間の勤務時間の合計です。"));
    L_SUM_KYUKEI_TIME =
        addTotal({QStringLiteral("KYUKEI_TIME")}, right, QStringLiteral("L_SUM_KYUKEI_TIME"),
                 QStringLiteral("休憩時間"), QStringLiteral("表示している期間の休憩時間の合計です。"));
    L_SUM_JITSUDO_TIME =
        addTotal({QStringLiteral("JITSUDO_TIME")}, right, QStringLiteral("L_SUM_JITSUDO_TIME"),
                 QStringLiteral("実動時間"), QStringLiteral("表示している期間の実動時間の合計です。"));
    return P_TOTALS;
}

void TF_clocklog::createMenus()
{
    MainMenu = new QMenu(QStringLiteral("ファイル(&A)"), this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->addAction(A_IN_TIME);
    MainMenu->addAction(A_OUT_TIME);
    MainMenu->addSeparator();
    MainMenu->addAction(A_LOAD);
    MainMenu->addSeparator();
    MainMenu->addAction(A_ZENGETSU);
    MainMenu->addAction(A_YOKUGETSU);
    MainMenu->addSeparator();
    MainMenu->addAction(A_EXCEL);
    MainMenu->addAction(A_CSV_OUT);
    MainMenu->addSeparator();
    MainMenu->addAction(A_CLOSE);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(A_LOAD);
    PopupMenu1->addAction(A_DELETE);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(A_RIREKI);

    m_hints = new HintSwitch(*this);
    m_hints->addWidget(MainMenu);
    m_hints->addWidget(PopupMenu1);
}

void TF_clocklog::FormCreate()
{
    const SettingsCopies &copies = m_services.settings();
    // An unreadable layout file is reported; the window goes on with its designed columns.
    ErrorReport::run(m_services.interaction(), m_services.mainWidget(),
                     [&] { RxDBGrid1->loadLayout(copies.GRIDPass, kWindowName); });
    A_GRID_COLOR_CHANGE();
    // The month whose pay period holds today; no sheet opens, since nobody is chosen yet.
    const auto [year, month] = m_sheet.monthContaining(m_sheet.today());
    m_sheet.setYearMonth(year, month);
    A_CAPTION_WRITEExecute();
}

void TF_clocklog::A_GRID_COLOR_CHANGE()
{
    m_gridColorChange->trigger();
    RxDBGrid1->viewport()->update();
}

void TF_clocklog::setShowHint(bool show)
{
    m_hints->setShowHints(show);
}

bool TF_clocklog::showsHints() const
{
    return m_hints->showHints();
}

void TF_clocklog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    L_TIME->clear();
    followMdiArea();
    RxDBGrid1->fitWhenShown(m_services.settings().GRIDPass, kWindowName, kKeyColumn);
}

void TF_clocklog::followMdiArea()
{
    if (m_subWindow)
        return;
    auto *subWindow = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (subWindow != nullptr && subWindow->mdiArea() != nullptr) {
        m_subWindow = subWindow;
        connect(subWindow->mdiArea(), &QMdiArea::subWindowActivated, this, &TF_clocklog::subWindowActivated);
        if (subWindow->mdiArea()->activeSubWindow() == subWindow)
            subWindowActivated(subWindow);
        return;
    }
    // Outside a main window (a window of its own): its first showing is its activation.
    if (!m_active) {
        m_active = true;
        FormActivate();
    }
}

void TF_clocklog::subWindowActivated(QMdiSubWindow *window)
{
    // While a dialog or another program has the focus the area names no active child; coming
    // back from there is not coming back from another child window, and must not empty the
    // sheet an employee is punching on.
    if (window == nullptr)
        return;
    if (window != m_subWindow) {
        m_active = false;
        return;
    }
    if (m_active)
        return;
    m_active = true;
    FormActivate();
}

void TF_clocklog::FormActivate()
{
    m_services.repaintMain();
    m_hints->follow(m_services.settings().ShowHint);
    A_SYAIN_LOADExecute();
}

void TF_clocklog::closeEvent(QCloseEvent *event)
{
    // The window always closes; a layout that cannot be written is simply not kept.
    const SettingsCopies &copies = m_services.settings();
    RxDBGrid1->saveLayout(copies.GRIDPass, kWindowName, copies.GridSave);
    m_sheet.close();
    event->accept();
}

bool TF_clocklog::belongs(const QObject *object) const
{
    if (object == nullptr || !object->isWidgetType())
        return false;
    const auto *widget = static_cast<const QWidget *>(object);
    // isAncestorOf() stops at windows: dialogs and the list's drop-down are not this window.
    return widget == this || isAncestorOf(widget);
}

bool TF_clocklog::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == CB_SYAIN_NAME)
            fitEmployeeBoxFont();
        break;
    case QEvent::ShortcutOverride:
        // Delete never reaches a shortcut from here either, with or without Ctrl.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && belongs(watched)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // Only the key's first delivery: a key a control ignored travels on to its parents.
        if (watched != QApplication::focusWidget() || !belongs(watched))
            break;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete)
            return true;
        if (watched == RxDBGrid1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (!key->isAutoRepeat() && A_LOAD->isEnabled())
                A_LOAD->trigger();
            return true;
        }
        if (watched == CB_SYAIN_NAME)
            return typeIntoEmployeeList(key);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TF_clocklog::typeIntoEmployeeList(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    if (!m_typing.isValid() || m_typing.elapsed() > kTypingPause)
        m_typed.clear();
    // A blank that starts a search opens the list, as it always does.
    if (m_typed.isEmpty() && text == QStringLiteral(" "))
        return false;
    m_typing.start();
    m_typed += text;
    // The first entry that begins with everything typed so far; every entry begins with its
    // code, so typing a code picks that employee.
    const int index = CB_SYAIN_NAME->findText(m_typed, Qt::MatchStartsWith);
    if (index >= 0 && index != CB_SYAIN_NAME->currentIndex()) {
        CB_SYAIN_NAME->setCurrentIndex(index);
        CB_SYAIN_NAMESelect();
    }
    return true;
}

void TF_clocklog::CB_SYAIN_NAMESelect()
{
    A_DATA_OPEN->trigger();
}

void TF_clocklog::A_DATA_OPENExecute()
{
    report([this] {
        const WaitCursor wait;
        m_sheet.setEmployeeText(CB_SYAIN_NAME->currentText());
    });
}

void TF_clocklog::sheetOpened()
{
    // A punch brings its own time; any other opening reads the punch clock once, unless the
    // window's clock, which ticks every second, is on the day the punch clock gave last: the
    // tick asks the punch clock again at each change of day.
    if (!m_punching && !(m_clockDate.isValid() && m_lastTickDate == m_clockDate))
        followClockDate(m_services.punchTime().date());
    // An arrival after the period makes every open card of the sheet a forgotten one.
    m_arrivalAfterPeriod = {};
    try {
        m_arrivalAfterPeriod = m_sheet.arrivalAfterPeriod();
    } catch (const ClockLogError &) {
        // The marks then go by the sheet's own cards and the clock; the sheet itself was read.
    }
    cardsChanged();
    // A sheet of one line needs no scroll bar.
    RxDBGrid1->setVerticalScrollBarPolicy(m_sheet.cards().recordCount() > 1 ? Qt::ScrollBarAsNeeded
                                                                            : Qt::ScrollBarAlwaysOff);
    const QModelIndex current = RxDBGrid1->currentIndex();
    if (current.isValid())
        RxDBGrid1->scrollTo(current);
}

void TF_clocklog::followClockDate(const QDate &date)
{
    if (!date.isValid() || date == m_clockDate)
        return;
    m_clockDate = date;
    RxDBGrid1->viewport()->update();
}

MissingClockOut::Reason TF_clocklog::missingClockOut(int row) const
{
    const RecordSet &cards = m_sheet.cards();
    if (!cards.isOpen() || row < 0 || row >= cards.recordCount())
        return MissingClockOut::Reason::None;
    const auto dateOf = [&cards](int r) {
        const QVariant value = cards.value(r, QStringLiteral("CARD_DATE"));
        return RecordSet::isNullValue(value) ? QDate() : value.toDateTime().date();
    };
    const auto has = [&cards](int r, const QString &field) {
        return !RecordSet::isNullValue(cards.value(r, field));
    };
    // Read from the sheet itself, so that the marks follow a punch or an edit at once.
    QDate latestArrival = m_arrivalAfterPeriod;
    for (int r = 0; r < cards.recordCount(); ++r) {
        const QDate date = dateOf(r);
        if (has(r, QStringLiteral("IN_TIME")) && date.isValid() &&
            (!latestArrival.isValid() || date > latestArrival))
            latestArrival = date;
    }
    const MissingClockOut::Card card{dateOf(row), has(row, QStringLiteral("IN_TIME")),
                                     has(row, QStringLiteral("OUT_TIME"))};
    return MissingClockOut::reason(card, latestArrival, m_clockDate);
}

void TF_clocklog::cardsChanged()
{
    const bool open = m_sheet.isOpen();
    const CardSheet::Totals totals = m_sheet.totals();
    const int mode = m_services.data().DM_db_lookup.hyojiMode();
    const auto duration = [&](double hours) {
        return open ? CardRules::shownDuration(hours, mode) : QString();
    };
    L_SUM_DAYS->setText(open ? QStringLiteral("%1日").arg(totals.daysWithArrival) : QString());
    L_SUM_KINMU_TIME->setText(duration(totals.work));
    L_SUM_KYUKEI_TIME->setText(duration(totals.breaks));
    L_SUM_JITSUDO_TIME->setText(duration(totals.actual));
    // A change of one card can mark or clear another: an arrival closes the question for
    // every open card before it.
    RxDBGrid1->viewport()->update();
}

void TF_clocklog::showConflict()
{
    const QString reason = m_sheet.fillFailure();
    m_services.interaction().error(this, reason.isEmpty() ? ClockPunch::conflictMessage() : reason);
}

void TF_clocklog::showConnection(bool connected)
{
    if (connected)
        StatusBar1->clearMessage();
    else
        StatusBar1->showMessage(kUnreachable);
}

void TF_clocklog::A_SYAIN_LOADExecute()
{
    m_sheet.close();
    // No entry stays chosen, and the outputs see no employee.
    CB_SYAIN_NAME->clear();
    m_sheet.setEmployeeText({});
    report([this] {
        QStringList entries;
        for (const CardSheet::Employee &employee :
             RetiredEmployees::listed(m_services.data().DM_db_m, CHK_TAISYOKU->isChecked()))
            entries << CardSheet::listText(employee.code, employee.name);
        // A new database has nobody to punch yet: the box says where employees come from. Set
        // while the box is empty: a box that drops its placeholder chooses its first entry,
        // silently, so the first employee registered would look chosen with no card open.
        CB_SYAIN_NAME->setPlaceholderText(entries.isEmpty() ? noEmployeeText() : QString());
        fitEmployeeBoxFont();
        CB_SYAIN_NAME->addItems(entries);
        CB_SYAIN_NAME->setCurrentIndex(-1);
    });
}

void TF_clocklog::fitEmployeeBoxFont()
{
    // The first-start hint is longer than the box is wide at the names' size: it is drawn as
    // large as it fits whole, so that it can be read to its end.
    QFont font = JapaneseFont::gothic(kEmployeeFontSize);
    const QString hint = CB_SYAIN_NAME->placeholderText();
    if (!hint.isEmpty()) {
        QStyleOptionComboBox option;
        option.initFrom(CB_SYAIN_NAME);
        option.editable = false;
        option.frame = true;
        const int room =
            CB_SYAIN_NAME->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, CB_SYAIN_NAME)
                .width();
        for (int size = kEmployeeFontSize; size > 9; --size) {
            font = JapaneseFont::gothic(size);
            if (QFontMetrics(font).horizontalAdvance(hint) <= room)
                break;
        }
    }
    if (CB_SYAIN_NAME->font() != font)
        CB_SYAIN_NAME->setFont(font);
}

QString TF_clocklog::noEmployeeText()
{
    return QStringLiteral("社員が登録されていません（処理 → 社員 で登録します）");
}

void TF_clocklog::A_CAPTION_WRITEExecute()
{
    L_MONTH->setText(m_sheet.monthCaption());
}

void TF_clocklog::A_ZENGETSUExecute()
{
    report([this] {
        const WaitCursor wait;
        m_sheet.A_ZENGETSU();
    });
    A_CAPTION_WRITEExecute();
}

void TF_clocklog::A_YOKUGETSUExecute()
{
    report([this] {
        const WaitCursor wait;
        m_sheet.A_YOKUGETSU();
    });
    A_CAPTION_WRITEExecute();
}

bool TF_clocklog::sheetHasCards() const
{
    return m_sheet.isOpen() && !m_sheet.cards().isEmpty();
}

void TF_clocklog::A_IN_TIMEExecute()
{
    punch(&ClockPunch::A_IN_TIME);
}

void TF_clocklog::A_OUT_TIMEExecute()
{
    punch(&ClockPunch::A_OUT_TIME);
}

void TF_clocklog::punch(ClockPunch::Result (ClockPunch::*kind)(const QDateTime &))
{
    // Nobody to punch for: say what to do first instead of doing nothing.
    if (!m_punching && CB_SYAIN_NAME->count() == 0) {
        m_services.interaction().information(this, noEmployeeText());
        return;
    }
    // A punch runs to its end before another can start, also when a key arrives while one of
    // its dialogs is open.
    if (m_punching || !sheetHasCards())
        return;
    m_punching = true;
    const auto done = qScopeGuard([this] { m_punching = false; });
    // One time for the whole punch, taken before anything is asked.
    const QDateTime punchTime = m_services.punchTime();
    followClockDate(punchTime.date());
    const PayPeriod::YearMonth shownBefore{m_sheet.year(), m_sheet.month()};
    ClockPunch::Result result;
    report([&] { result = (m_punch.*kind)(punchTime); });
    if (result.outcome == ClockPunch::Outcome::Stored && result.remarkCut)
        m_services.interaction().information(this, CardRules::remarkCutMessage(ClockPunch::RemarkBytes));
    returnToPunchPeriod(shownBefore, punchTime.date());
    if (result.outcome == ClockPunch::Outcome::Stored)
        RxDBGrid1->setFocus();
}

void TF_clocklog::A_LOADExecute()
{
    if (!sheetHasCards())
        return;
    if (!m_services.PASSWORD_CHK())
        return;
    report([this] {
        TF_clocklog_sub editor(m_services, m_sheet, m_services.mainWidget());
        m_services.interaction().exec(editor);
    });
}

void TF_clocklog::A_DELETEExecute()
{
    if (!sheetHasCards())
        return;
    Interaction &interaction = m_services.interaction();
    // A card of a closed period cannot go: said before the password is asked for nothing.
    QString closed;
    if (!report([&] {
            const QVariant day = m_sheet.cards().value(QStringLiteral("CARD_DATE"));
            closed = PayPeriodClosing::refusalOfDay(m_services.data().DM_db_m.SQLC_DB, day.toDate());
        }))
        return;
    if (!closed.isEmpty()) {
        interaction.error(this, closed);
        return;
    }
    if (!m_services.PASSWORD_CHK())
        return;
    if (!interaction.confirm(this, QStringLiteral("選択している行を削除してよろしいですか？")))
        return;
    repaint();
    CardStore::Result result;
    const bool ran = report([&] {
        const WaitCursor wait;
        RecordSet &cards = m_sheet.cards();
        const int row = cards.currentRow();
        result = CardStore(m_services.data().DM_db_m.SQLC_DB, &m_services.data().DM_db_m.unsettledCards)
                     .remove(cards.storedRow(row));
        // A deleted card leaves the sheet; its day comes back blank at the next opening. A card
        // that could not be deleted stays as stored, and nothing of the deletion waits.
        if (result.stored())
            cards.forgetRow(row);
        else if (!result.card.rows.isEmpty())
            cards.reloadRow(row, result.card);
        if (result.stored())
            emit m_services.data().DM_db_m.cardsChanged();
    });
    if (ran && result.outcome == CardStore::Outcome::Refused) {
        // Closed at another PC since the sheet was read.
        interaction.error(this, result.message);
    } else if (ran && !result.stored()) {
        QString text = QStringLiteral("削除に失敗しました。");
        if (!result.message.isEmpty())
            text += QStringLiteral("\r\n\r\n") + result.message;
        interaction.error(this, text);
    } else if (ran && !result.message.isEmpty()) {
        interaction.warning(this, result.message);
    }
}

void TF_clocklog::A_RIREKIExecute()
{
    TF_clocklog_rireki::A_RIREKIExecute(m_services, m_sheet, TF_clocklog_rireki::Scope::ShownPeriod, this);
}

void TF_clocklog::A_EXCELExecute()
{
    m_spreadsheet.run(m_services, m_sheet, this);
}

void TF_clocklog::A_CSV_OUTExecute()
{
    CardTextExportCommand::run(m_services, m_sheet, this);
}

void TF_clocklog::setSpreadsheetOpener(SpreadsheetExportCommand::FileOpener opener)
{
    m_spreadsheet = SpreadsheetExportCommand(std::move(opener));
}

void TF_clocklog::A_CLOSEExecute()
{
    if (m_subWindow)
        m_subWindow->close();
    else
        close();
}

void TF_clocklog::Timer1Timer()
{
    const QDateTime now = m_services.data().DM_db_m.GET_SERVER_TIME();
    L_TIME->setText(DateTimes::dateTimeWithWeekday(now));
    // A sheet left open over midnight judges its cards by the new day; the punch clock is
    // asked once per day change, not every second.
    const QDate day = now.date();
    if (m_lastTickDate.isValid() && day != m_lastTickDate && m_sheet.isOpen() && !m_punching)
        followClockDate(m_services.punchTime().date());
    if (m_lastTickDate.isValid() && day != m_lastTickDate && !m_punching)
        followPayPeriod(m_lastTickDate, day);
    m_lastTickDate = day;
}

void TF_clocklog::cardCell(const QString &fieldName, const QVariant &rawValue, int displayMode,
                           GridCell &cell)
{
    if (fieldName == QStringLiteral("YOBI")) {
        // Only the weekday cell shows the weekend; the rest of the line keeps its colour.
        const QString weekday = rawValue.toString();
        if (weekday == QStringLiteral("土"))
            cell.textColour = QColor(0, 0, 255);
        else if (weekday == QStringLiteral("日"))
            cell.textColour = QColor(255, 0, 0);
        return;
    }
    if (fieldName == QStringLiteral("KYUKEI_TIME") || fieldName == QStringLiteral("JITSUDO_TIME")) {
        if (RecordSet::isNullValue(rawValue)) {
            cell.text.clear();
            return;
        }
        cell.text = CardRules::shownDuration(rawValue.toDouble(), displayMode);
    }
}

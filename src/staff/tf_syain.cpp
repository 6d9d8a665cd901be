/*
 * Shows the employees in a grid and turns keys, menus, tool buttons, tab changes and title clicks
 * into work on one record set that lives in the shared data module. Tabs and titles only alter
 * m_query; A_ALLExecute then builds the statement and reopens the list, and the F6 action runs the
 * same load. Showing the window starts the watch on the MDI area, which queues FormActivate, and
 * that does the first load or a later refresh. After a load, refresh, edit or delete, showCount
 * and updateActions must run, because the row count, the scroll bar and the enabled commands
 * follow from the rows. The repaint flag is off while a load or the editor runs and comes back on
 * through a scope guard.
 */
#include "tf_syain.h"

#include "cachereloadreport.h"
#include "csvexport.h"
#include "datagrid.h"
#include "datamodules.h"
#include "errorreport.h"
#include "functionkeycaption.h"
#include "gridcolumn.h"
#include "hintswitch.h"
#include "interaction.h"
#include "japanesefont.h"
#include "kanatabcontrol.h"
#include "mainservices.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "settingscopies.h"
#include "tf_syain_sub.h"
#include "toolicons.h"
#include "waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TF_syain *F_syain = nullptr;

namespace {

// Serves as the object name and as the key under which the grid layout is loaded and saved, so the
// constructor, showEvent and closeEvent have to use the same text.
const QString kWindowName = QStringLiteral("F_syain");
const QString kSyainId = QStringLiteral("SYAIN_ID");
const QString kSyainCd = QStringLiteral("SYAIN_CD");
const QString kTaisyoku = QStringLiteral("TAISYOKU_FLG");
const QString kRetired = QStringLiteral("退職");

GridColumn designedColumn(const QString &field, const QString &title, int width, Qt::Alignment alignment)
{
    return GridColumn::designed(field, title, width, alignment, JapaneseFont::gothic(12));
}

// The field names tie the columns to the record set. SYAIN_BIKOU is also named in showEvent, and
// TAISYOKU_FLG in the cell hook, so renaming a field here means changing those places too.
QList<GridColumn> designedColumns()
{
    return {designedColumn(kSyainCd, QStringLiteral("CodeNo"), 80, Qt::AlignHCenter),
            designedColumn(QStringLiteral("SYAIN_NAME"), QStringLiteral("氏名"), 120, Qt::AlignLeft),
            designedColumn(kTaisyoku, QStringLiteral("退職"), 40, Qt::AlignHCenter),
            designedColumn(QStringLiteral("SYAIN_BIKOU"), QStringLiteral("備考"), 300, Qt::AlignLeft)};
}

} // namespace

// The order matters: the actions come first because the tool buttons and menus are built from
// them, the menus exist before the hint switch takes them, and the saved layout is loaded once the
// grid has its designed columns. No data is read here; that waits for the first activation.
TF_syain::TF_syain(MainServices &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(kWindowName);
    setWindowTitle(QStringLiteral("社員"));
    resize(ClientWidth, ClientHeight);

    A_INSERT = makeAction(QStringLiteral("A_INSERT"), QStringLiteral("新規"),
                          QStringLiteral("社員を新規登録します。"), QKeySequence(Qt::Key_F1),
                          &TF_syain::A_INSERTExecute);
    A_LOAD = makeAction(QStringLiteral("A_LOAD"), QStringLiteral("編集"),
                        QStringLiteral("選択している社員を編集します。"), QKeySequence(Qt::Key_F2),
                        &TF_syain::A_LOADExecute);
    A_DELETE = makeAction(QStringLiteral("A_DELETE"), QStringLiteral("削除"),
                          QStringLiteral("選択している社員を削除します。"), QKeySequence(Qt::Key_F3),
                          &TF_syain::A_DELETEExecute);
    A_ALL = makeAction(QStringLiteral("A_ALL"), QStringLiteral("全件"),
                       QStringLiteral("登録されているすべての社員を表示します。"), QKeySequence(Qt::Key_F6),
                       &TF_syain::A_ALLExecute);
    A_CSV_OUT = makeAction(QStringLiteral("A_CSV_OUT"), QStringLiteral("テキストファイル出力"), QString(),
                           QKeySequence(), &TF_syain::A_CSV_OUTExecute);
    A_CLOSE = makeAction(QStringLiteral("A_CLOSE"), QStringLiteral("閉じる"),
                         QStringLiteral("この画面を閉じます。"), QKeySequence(Qt::Key_F12),
                         &TF_syain::A_CLOSEExecute);
    A_EXCEL = makeAction(QStringLiteral("A_EXCEL"), QStringLiteral("Excel出力"),
                         QStringLiteral("表示している一覧をExcelに書き出します。"), QKeySequence(Qt::Key_F9),
                         &TF_syain::A_EXCELExecute);
    // Icons must be set before createControls, since makeToolButton copies the icon once and later
    // follows only the enabled state.
    A_INSERT->setIcon(ToolIcons::newRecord());
    A_LOAD->setIcon(ToolIcons::edit());
    A_DELETE->setIcon(ToolIcons::remove());
    A_CLOSE->setIcon(ToolIcons::close());
    // Enabled by the first load.
    for (QAction *action : {A_INSERT, A_LOAD, A_DELETE})
        action->setEnabled(false);

    createControls();
    createMenus();

    // The grid must never delete a row by key, wherever the focus is in the window.
    auto *swallow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), this);
    // Nothing is connected to this shortcut: matching the key is enough to consume it, so the key
    // press does not reach the grid.
    swallow->setContext(Qt::WidgetWithChildrenShortcut);
    swallow->setObjectName(QStringLiteral("CtrlDeleteSwallowed"));

    m_hints = new HintSwitch(*this);
    m_hints->addWidget(m_fileMenu);
    m_hints->addWidget(PopupMenu1);

    const SettingsCopies &copies = m_services.settings();
    // The main widget is the parent for a message here, because this window is not on the screen
    // yet.
    ErrorReport::run(m_services.interaction(), m_services.mainWidget(),
                     [this, &copies] { RxDBGrid1->loadLayout(copies.GRIDPass, kWindowName); });
    // Runs after the layout is loaded, so the title colours are applied to the columns that are
    // really in use.
    A_GRID_COLOR_CHANGE();

    F_syain = this;
}

// closeEvent has closed the list already when the user closed the window; this covers a window
// that is destroyed without a close. The global pointer is cleared only if it still names this
// window, so a newer one keeps its entry.
TF_syain::~TF_syain()
{
    CDS_Q_SYAIN().close();
    if (F_syain == this)
        F_syain = nullptr;
}

// The record set belongs to the data module and not to the window, so its rows and current
// position are shared with whatever else uses it.
RecordSet &TF_syain::CDS_Q_SYAIN() const
{
    return m_services.data().DM_db_m.CDS_Q_SYAIN;
}

// Builds one command whose key, menu entry and button all end in the same triggered signal. The
// name has to start with a two-character prefix, which makeToolButton cuts off. With an empty hint
// the tool tip falls back to the caption while the status tip stays empty, as for A_CSV_OUT; an
// empty key sequence gives no shortcut.
QAction *TF_syain::makeAction(const QString &name, const QString &caption, const QString &hint,
                              const QKeySequence &key, void (TF_syain::*handler)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setShortcut(key);
    // The keys belong to this child only: F1 and F2 mean clock-in and clock-out on the card
    // sheet next to it.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut works only for an action that is attached to a widget. A_ALL and A_EXCEL are in
    // no menu or tool bar, so without this line F6 and F9 would do nothing.
    addAction(action);
    // Handlers run inside ErrorReport::run here, so the Execute methods need no error handling of
    // their own when they are started through an action.
    connect(action, &QAction::triggered, this, [this, handler] {
        ErrorReport::run(m_services.interaction(), this, [this, handler] { (this->*handler)(); });
    });
    return action;
}

// Makes a button that forwards its clicks to the action and mirrors its enabled state. It relies
// on ToolBar1 existing and on the action having its icon and tips already.
QToolButton *TF_syain::makeToolButton(QAction *action, const QString &caption)
{
    // Not the action's own button: the tool bar shows the function key in its caption,
    // which the menus do not.
    auto *button = new QToolButton(ToolBar1);
    // "A_INSERT" loses its first two characters and becomes "TB_INSERT".
    button->setObjectName(QStringLiteral("TB_") + action->objectName().mid(2));
    button->setText(caption);
    button->setIcon(action->icon());
    button->setIconSize(QSize(ToolIcons::Size, ToolIcons::Size));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // A click must not take the focus from the grid, where the Return key and the row selection
    // work.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumWidth(80);
    button->setToolTip(action->toolTip());
    button->setStatusTip(action->statusTip());
    button->setEnabled(action->isEnabled());
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    // Only the enabled state is carried over, which is what updateActions changes. A caption, icon
    // or tip changed later on the action would not show on the button.
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    ToolBar1->addWidget(button);
    return button;
}

// Lays out tool bar, kana tabs, grid and status bar from top to bottom. The grid alone has a
// stretch factor, so it takes all the extra height.
void TF_syain::createControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(ToolIcons::Size, ToolIcons::Size));
    ToolBar1->setFont(JapaneseFont::gothic(12));
    TB_INSERT = makeToolButton(A_INSERT, FunctionKeyCaption::caption(QStringLiteral("新規"), Qt::Key_F1));
    TB_LOAD = makeToolButton(A_LOAD, FunctionKeyCaption::caption(QStringLiteral("編集"), Qt::Key_F2));
    TB_DELETE = makeToolButton(A_DELETE, FunctionKeyCaption::caption(QStringLiteral("削除"), Qt::Key_F3));
    ToolBar1->addSeparator();
    TB_CLOSE = makeToolButton(A_CLOSE, FunctionKeyCaption::caption(QStringLiteral("閉じる"), Qt::Key_F12));
    layout->addWidget(ToolBar1);

    TC_KANA = new KanaTabControl(SyainListQuery::tabCaptions(), this);
    TC_KANA->setObjectName(QStringLiteral("TC_KANA"));
    TC_KANA->setFont(JapaneseFont::gothic(12));
    TC_KANA->setToolTip(QStringLiteral("ふりがなで一覧を絞り込みます。"));
    TC_KANA->setStatusTip(TC_KANA->toolTip());
    for (int i = 0; i < TC_KANA->count(); ++i) {
        TC_KANA->tabButton(i)->setToolTip(TC_KANA->toolTip());
        TC_KANA->tabButton(i)->setStatusTip(TC_KANA->toolTip());
    }
    // The control starts at tab 0, as m_query does, so the two agree without a first signal. From
    // then on this connection keeps them in step.
    connect(TC_KANA, &KanaTabControl::currentChanged, this, &TF_syain::tabChanged);
    layout->addWidget(TC_KANA);

    RxDBGrid1 = new DataGrid(m_services.settings(), this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setFont(JapaneseFont::gothic(16));
    RxDBGrid1->setTitleFont(JapaneseFont::gothic(12));
    RxDBGrid1->setTitleHeight(18);
    RxDBGrid1->setDesignedColumns(designedColumns());
    // The columns share out the window's width, in the proportions of the layout.
    RxDBGrid1->setFillsWidth(true);
    // The model is owned by the window but reads the shared record set, so reopening that set is
    // enough to fill the grid.
    m_model = new RecordSetModel(CDS_Q_SYAIN(), this);
    RxDBGrid1->setRecordSetModel(m_model);
    // Below the last row the grid shows the dialog face, as an empty list looks.
    RxDBGrid1->viewport()->setBackgroundRole(QPalette::Button);
    RxDBGrid1->setToolTip(QStringLiteral("ダブルクリックで選択している行を編集します。"));
    RxDBGrid1->setStatusTip(RxDBGrid1->toolTip());
    // The test goes by field name and not by column number, so it still holds when the columns are
    // in another order. The raw value is trimmed first: "退職 " with a trailing blank is coloured
    // red like "退職".
    RxDBGrid1->setCellHook([](const QModelIndex &index, const QString &fieldName, GridCell &cell) {
        if (fieldName == kTaisyoku &&
            index.data(RecordSetModel::RawValueRole).toString().trimmed() == kRetired)
            cell.textColour = Qt::red;
    });
    // Lets eventFilter see the Return key before the grid handles it.
    RxDBGrid1->installEventFilter(this);
    RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The column number is dropped on purpose of the lookup: the sort needs the field name,
    // whatever position the column has.
    connect(RxDBGrid1, &DataGrid::titleClicked, this,
            [this](int, const QString &fieldName) { titleClicked(fieldName); });
    // The clicked index is not used. A_LOADExecute edits the current row of the record set, so a
    // double click depends on the grid having made the clicked row current.
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (A_LOAD->isEnabled())
            A_LOAD->trigger();
    });
    connect(RxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(RxDBGrid1->viewport()->mapToGlobal(pos)); });
    layout->addWidget(RxDBGrid1, 1);

    SB_SHITA = new QStatusBar(this);
    SB_SHITA->setObjectName(QStringLiteral("SB_SHITA"));
    SB_SHITA->setSizeGripEnabled(false);
    SB_SHITA->setFont(JapaneseFont::gothic(12));
    // A stretch of 0 gives a panel of fixed width; otherwise the width is only a minimum. So
    // panels 1 and 2 stay at 100 pixels, and panel 3 starts at 50 and takes the rest of the bar.
    const auto panel = [this](const QString &name, int width, Qt::Alignment alignment, int stretch) {
        auto *label = new QLabel(SB_SHITA);
        label->setObjectName(name);
        label->setAlignment(alignment | Qt::AlignVCenter);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        if (stretch == 0)
            label->setFixedWidth(width);
        else
            label->setMinimumWidth(width);
        SB_SHITA->addWidget(label, stretch);
        return label;
    };
    SB_SHITA_PANEL1 = panel(QStringLiteral("SB_SHITA_PANEL1"), 100, Qt::AlignHCenter, 0);
    SB_SHITA_PANEL2 = panel(QStringLiteral("SB_SHITA_PANEL2"), 100, Qt::AlignHCenter, 0);
    SB_SHITA_PANEL3 = panel(QStringLiteral("SB_SHITA_PANEL3"), 50, Qt::AlignLeft, 1);
    SB_SHITA_PANEL3->setText(QStringLiteral("行ダブルクリックで編集"));
    layout->addWidget(SB_SHITA);

    // While the flag is on, any move or change in the list repaints the whole grid, so that
    // the selection frame and the alternating rows never show a stale row.
    const auto repaintGrid = [this] {
        if (m_repaintOnChange)
            RxDBGrid1->viewport()->update();
    };
    // The record set can outlive the window; with this window as the context object, Qt drops
    // these connections when the window is destroyed.
    connect(&CDS_Q_SYAIN(), &RecordSet::currentChanged, this, repaintGrid);
    connect(&CDS_Q_SYAIN(), &RecordSet::rowChanged, this, repaintGrid);
    connect(&CDS_Q_SYAIN(), &RecordSet::reset, this, repaintGrid);

    A_GRID_COLOR_CHANGE_ACTION = RxDBGrid1->createGridColorChangeAction(this);
    RxDBGrid1->setFocus();
}

// Both menus hold the same action objects as the tool bar, so enabling or disabling an action
// changes all of them at once. m_fileMenu is the one that mergedMenu hands to the main window.
void TF_syain::createMenus()
{
    m_fileMenu = new QMenu(QStringLiteral("ファイル(&A)"), this);
    m_fileMenu->setObjectName(QStringLiteral("FileMenu"));
    m_fileMenu->addAction(A_INSERT);
    m_fileMenu->addAction(A_LOAD);
    m_fileMenu->addAction(A_DELETE);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(A_CSV_OUT);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(A_CLOSE);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(A_INSERT);
    PopupMenu1->addAction(A_LOAD);
    PopupMenu1->addAction(A_DELETE);
}

void TF_syain::A_GRID_COLOR_CHANGE()
{
    RxDBGrid1->applyTitleColours();
    RxDBGrid1->viewport()->update();
}

// QMenu shows no tool tips of its actions unless told to, so the two menus need their own switch
// beside HintSwitch.
void TF_syain::setShowHint(bool show)
{
    m_hints->setShowHints(show);
    m_fileMenu->setToolTipsVisible(show);
    PopupMenu1->setToolTipsVisible(show);
}

bool TF_syain::showsHints() const
{
    return m_hints->showHints();
}

// The first-load flag is set only at the first show, so hiding and showing the window again does
// not count as a first activation. It must be set before watchActivation, which may queue
// FormActivate.
void TF_syain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_everShown) {
        m_everShown = true;
        m_firstActivation = true;
    }
    RxDBGrid1->fitWhenShown(m_services.settings().GRIDPass, kWindowName, QStringLiteral("SYAIN_BIKOU"));
    watchActivation();
}

// Connects once to the MDI area. It cannot run in the constructor, because the parent becomes a
// QMdiSubWindow only when the window is added to the area. Outside an area it returns without
// setting m_watching, so the next show tries again.
void TF_syain::watchActivation()
{
    if (m_watching)
        return;
    auto *subWindow = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (subWindow == nullptr || subWindow->mdiArea() == nullptr)
        return;
    m_watching = true;
    m_subWindow = subWindow;
    const auto activate = [this] {
        // Queued, so the load starts from the event loop after the show or the switch of windows
        // is finished, not in the middle of it.
        QMetaObject::invokeMethod(this, &TF_syain::FormActivate, Qt::QueuedConnection);
    };
    // The MDI area reports no active child while a dialog or another program has the focus;
    // coming back from there is no activation of the child, only a change between children is.
    connect(subWindow->mdiArea(), &QMdiArea::subWindowActivated, this,
            [this, activate](QMdiSubWindow *window) {
                if (window == nullptr)
                    return;
                // Going from this list to the card sheet and back stores the sheet in
                // m_lastActive, so the return counts. Going to a dialog and back brings a null
                // window, which is skipped, then this window again while m_lastActive still names
                // it, so nothing is reloaded.
                const bool becameActive = window == m_subWindow && m_lastActive != m_subWindow;
                m_lastActive = window;
                if (becameActive)
                    activate();
            });
    // If the child was activated before the connection was made, its signal has been missed, so
    // that activation is made up for here. Setting m_lastActive keeps a repeated signal from
    // counting twice.
    if (subWindow->mdiArea()->activeSubWindow() == subWindow) {
        m_lastActive = subWindow;
        activate();
    }
}

// A call that arrives while another is still running returns at once, so two loads never overlap.
// The hint setting is read again each time, so a change to it takes effect at the next activation.
void TF_syain::FormActivate()
{
    if (m_activating)
        return;
    m_activating = true;
    m_services.repaintMain();
    setShowHint(SettingsCopies::isSet(m_services.settings().ShowHint));

    // Nothing may be clicked while the list is read; the focus goes back where it was.
    // Disabling takes the focus also from the field that the main window gives it back to
    // when it is activated again, as it is right after the password prompt has closed: left
    // without one, the main window would hand the focus to the card sheet behind the list and
    // bring the sheet to the front.
    QWidget *const windowFocus = window()->focusWidget();
    // Focus outside this window is not remembered, so it is not pulled back here. The QPointer
    // turns null if the field is destroyed during the load.
    const QPointer<QWidget> focused = isAncestorOf(windowFocus) ? windowFocus : nullptr;
    setEnabled(false);
    // Runs on every way out, also when an exception passes. The window has to be enabled before
    // the focus is set, because a disabled widget cannot take it. The first-load flag is cleared
    // even if the load failed; F6 can then load the list.
    const auto done = qScopeGuard([this, focused] {
        setEnabled(true);
        // In an inactive main window this only marks the field to get the focus back.
        if (focused && !focused->hasFocus())
            focused->setFocus();
        m_firstActivation = false;
        m_activating = false;
    });

    Interaction &interaction = m_services.interaction();
    if (m_firstActivation) {
        ErrorReport::run(interaction, this, [this] { A_ALLExecute(); });
    } else if (CDS_Q_SYAIN().isOpen() && SettingsCopies::isSet(m_services.settings().AutoRefresh)) {
        // A refresh keeps the statement, so tab and sort order stay as they are. The count and the
        // commands are renewed because rows may have come or gone.
        ErrorReport::run(interaction, this, [this] {
            CDS_Q_SYAIN().refresh();
            showCount();
            updateActions();
        });
    }
}

// The single path for loading: reads tab and sort order from m_query, so callers change the query
// first and then call this. The guard switches repainting back on even if opening the list fails.
void TF_syain::A_ALLExecute()
{
    const WaitCursor wait;
    m_repaintOnChange = false;
    const auto done = qScopeGuard([this] { m_repaintOnChange = true; });

    RecordSet &list = CDS_Q_SYAIN();
    // Must be read before the close, which drops the rows. An empty list counts like a first load:
    // coming from a tab without rows, the next tab opens on its last row, while coming from a tab
    // with rows it opens on its first.
    const bool hadRows = list.isOpen() && !list.isEmpty();
    list.close();
    list.setCommandText(m_query.statement());
    list.open();
    // The first load shows the newest codes; a later one starts again at the top.
    if (hadRows)
        list.first();
    else
        list.last();
    SB_SHITA_PANEL1->clear();
    showCount();
    updateActions();
}

void TF_syain::titleClicked(const QString &fieldName)
{
    // Only a column of T_SYAIN may follow ORDER BY; anything else a grid could report
    // (a field of a hand-edited layout file) changes nothing.
    if (!m_query.sortByTitle(fieldName))
        return;
    // A title click does not pass through an action, so the error handling that makeAction
    // supplies has to be added here; tabChanged does the same.
    ErrorReport::run(m_services.interaction(), this, [this] { A_ALLExecute(); });
}

void TF_syain::tabChanged(int index)
{
    m_query.setTab(index);
    ErrorReport::run(m_services.interaction(), this, [this] { A_ALLExecute(); });
}

// The open state is asked first, so a closed list counts as having no rows.
bool TF_syain::listHasRows() const
{
    return CDS_Q_SYAIN().isOpen() && !CDS_Q_SYAIN().isEmpty();
}

// A closed list counts as 0 rows. With 0 or 1 row the scroll bar is off; from 2 rows on it is
// always shown, even if they all fit.
void TF_syain::showCount()
{
    const int rows = CDS_Q_SYAIN().isOpen() ? CDS_Q_SYAIN().recordCount() : 0;
    RxDBGrid1->setVerticalScrollBarPolicy(rows > 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    SB_SHITA_PANEL2->setText(QString::number(rows) + QStringLiteral(" 件"));
}

// Adding needs no row, so A_INSERT stays enabled after the first call, while edit and delete
// depend on the list having rows. The tool buttons follow through the changed signal.
void TF_syain::updateActions()
{
    A_INSERT->setEnabled(true);
    const bool rows = listHasRows();
    A_LOAD->setEnabled(rows);
    A_DELETE->setEnabled(rows);
}

// An empty syainId means a new employee. Locals are destroyed in reverse order, so the editor is
// gone before repainting is switched on again and the wait cursor ends last.
void TF_syain::runEditor(const QString &syainId, const QString &code, const QString &caption,
                         const QColor &colour)
{
    m_repaintOnChange = false;
    const WaitCursor wait;
    const auto done = qScopeGuard([this] { m_repaintOnChange = true; });

    TF_syain_sub editor(m_services, m_services.mainWidget());
    editor.setSyainId(syainId);
    editor.setOpeningCode(code);
    editor.setKubun(caption, colour);
    {
        // Override cursors form a stack: the arrow lies over the wait cursor while the user works
        // in the editor, and removing it brings the wait cursor back for the refresh.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const auto normal = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        m_services.interaction().exec(editor);
    }
    // Paints at once, since the refresh below keeps the event loop from doing it.
    repaint();
    if (editor.saved()) {
        // The editor's record set holds the saved row until the editor is freed.
        const QVariant saved = m_services.data().DM_db_m.CDS_SYAIN.value(kSyainId);
        RecordSet &list = CDS_Q_SYAIN();
        list.refresh();
        // The row is found by its id, because a changed code or reading can move it to another
        // position in the sort order.
        list.locate(kSyainId, saved);
    }
    // A changed reading can take the employee out of the selected tab.
    showCount();
    updateActions();
}

// An empty list is enough here, unlike for edit and delete, but it has to be open, since runEditor
// refreshes it after a save.
void TF_syain::A_INSERTExecute()
{
    if (!CDS_Q_SYAIN().isOpen())
        return;
    runEditor(QString(), QString(), TF_syain_sub::newCaption(), QColor(0, 128, 0));
}

void TF_syain::A_LOADExecute()
{
    if (!listHasRows())
        return;
    const RecordSet &list = CDS_Q_SYAIN();
    runEditor(list.plainText(list.currentRow(), kSyainId), list.plainText(list.currentRow(), kSyainCd),
              TF_syain_sub::editCaption(), QColor(255, 0, 0));
}

void TF_syain::A_DELETEExecute()
{
    if (!listHasRows())
        return;
    RecordSet &list = CDS_Q_SYAIN();
    // The id is copied before the question is asked, so the delete applies to the employee who was
    // selected then, even if the current row changes while the prompt is open.
    const QString syainId = list.plainText(list.currentRow(), kSyainId);
    Interaction &interaction = m_services.interaction();
    if (!interaction.confirm(this,
                             QStringLiteral("選択している社員とクロックログを削除してよろしいですか？")))
        return;
    repaint();
    const WaitCursor wait;
    // The employee cache re-reads itself when the delete succeeds.
    if (m_services.data().DM_db_m.SYAIN_DELETE(syainId)) {
        CacheReloadReport::show(m_services, this);
        list.refresh();
        showCount();
        updateActions();
    } else {
        interaction.error(this, QStringLiteral("社員削除に失敗しました。"));
    }
}

void TF_syain::A_CSV_OUTExecute()
{
    // The file is named after the window's caption at this moment ("社員" gives 社員.txt).
    CSV_EXPORT(m_services, windowTitle(), *RxDBGrid1);
}

// Closing the MDI frame also closes this widget, so closeEvent runs either way. m_subWindow is
// null when the window was never shown inside an MDI area, and then it closes itself.
void TF_syain::A_CLOSEExecute()
{
    if (m_subWindow)
        m_subWindow->close();
    else
        close();
}

void TF_syain::A_EXCELExecute()
{
    // The employee list has no spreadsheet output; the command exists for its key only.
}

// The layout is saved first and the list closed afterwards. The close is always accepted, whatever
// happens to the layout.
void TF_syain::closeEvent(QCloseEvent *event)
{
    const SettingsCopies &copies = m_services.settings();
    try {
        RxDBGrid1->saveLayout(copies.GRIDPass, kWindowName, copies.GridSave);
    } catch (const std::exception &) {
        // A layout that cannot be written is not worth keeping the window open for.
    }
    CDS_Q_SYAIN().close();
    event->accept();
}

bool TF_syain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RxDBGrid1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad arrives with the keypad modifier, which is masked out, so it
        // counts like Return. Shift+Return keeps a modifier and goes on to the grid.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (A_LOAD->isEnabled())
                A_LOAD->trigger();
            // The key is consumed even when editing is disabled, so the grid never acts on a plain
            // Return.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

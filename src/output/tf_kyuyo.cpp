/*
 * Lets the user arrange the columns and notation of a payroll file for one pay period, shows a
 * sample and writes the file. The widgets hold the layout being edited: showLayout() puts a layout
 * into them, and currentLayout() reads it back for the preview, saving and export, so an unsaved
 * edit is exported as it stands. The constructor sets the month and layout; showFirst() and the
 * month buttons go through fill(), which loads m_state and m_employees. m_showing holds
 * updatePreview() back while code, not the user, changes the grid.
 */
#include "tf_kyuyo.h"

#include "datamodules.h"
#include "datetimes.h"
#include "errorreport.h"
#include "functionkeycaption.h"
#include "interaction.h"
#include "mainservices.h"
#include "monthstepper.h"
#include "payrolllayouts.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "toolicons.h"
#include "waitcursor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 520;
// The grid's columns.
constexpr int kFigure = 0;
constexpr int kHeading = 1;
// The figure's column of the file, on the figure's item.
constexpr int kColumnRole = Qt::UserRole;

void setHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

QLabel *caption(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, const QRect &geometry,
                    const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // Focus makes none of these buttons the default, so Enter pressed while a heading or a layout
    // name is being typed does not start one.
    b->setAutoDefault(false);
    setHint(b, hint);
    return b;
}

QAction *shortcut(QWidget *parent, Qt::Key key)
{
    auto *action = new QAction(parent);
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    parent->addAction(action);
    return action;
}

} // namespace

TF_kyuyo::TF_kyuyo(MainServices &services, QWidget *parent)
    : FixedDialog(services, QStringLiteral("F_kyuyo"), QStringLiteral("給与ソフト用データ"),
                  QSize(kWidth, kHeight), parent)
{
    const MonthStepper stepper = MonthStepper::make(
        this, 12, 10, 140, QStringLiteral("前の月の給与期間にします。"),
        QStringLiteral("翌月の給与期間にします。"), [this] { A_ZENGETSUExecute(); },
        [this] { A_YOKUGETSUExecute(); });
    BB_ZENGETSU = stepper.previous;
    L_MONTH = stepper.month;
    BB_YOKUGETSU = stepper.next;
    L_STATE = new QLabel(this);
    L_STATE->setObjectName(QStringLiteral("L_STATE"));
    L_STATE->setGeometry(340, 6, kWidth - 352, 36);
    L_STATE->setWordWrap(true);

    caption(this, QStringLiteral("レイアウト"), QRect(12, 52, 70, 26));
    CB_LAYOUT = new QComboBox(this);
    CB_LAYOUT->setObjectName(QStringLiteral("CB_LAYOUT"));
    CB_LAYOUT->setEditable(true);
    // A typed name stays text in the box and adds no item. It becomes a layout only through
    // A_SAVEExecute(), which rebuilds the list from the settings.
    CB_LAYOUT->setInsertPolicy(QComboBox::NoInsert);
    CB_LAYOUT->setGeometry(88, 52, 240, 26);
    setHint(CB_LAYOUT, QStringLiteral("保存したレイアウトを選びます。新しい名前を入力して保存すると、"
                                      "別のレイアウトとして残ります。"));
    // activated comes from the user's choice only, not from setCurrentIndex(), so fillLayouts()
    // can select a name without loading that layout over the edits in the grid.
    connect(CB_LAYOUT, &QComboBox::activated, this, [this](int index) { layoutChosen(index); });
    BB_SAVE = button(this, QStringLiteral("BB_SAVE"), QStringLiteral("保存"), QRect(336, 52, 72, 26),
                     QStringLiteral("今の設定をこの名前のレイアウトとして保存します。"));
    // Written this->services() because plain services is the constructor's parameter here, which
    // the lambda does not capture.
    connect(BB_SAVE, &QPushButton::clicked, this,
            [this] { ErrorReport::run(this->services().interaction(), this, [this] { A_SAVEExecute(); }); });
    BB_DELETE = button(this, QStringLiteral("BB_DELETE"), QStringLiteral("削除"), QRect(414, 52, 72, 26),
                       QStringLiteral("選んでいるレイアウトを削除します。"));
    connect(BB_DELETE, &QPushButton::clicked, this, [this] {
        ErrorReport::run(this->services().interaction(), this, [this] { A_DELETEExecute(); });
    });

    GRID = new QTableWidget(0, 2, this);
    GRID->setObjectName(QStringLiteral("GRID"));
    GRID->setHorizontalHeaderLabels({QStringLiteral("書き出す項目"), QStringLiteral("見出し")});
    GRID->setGeometry(12, 90, 420, 276);
    GRID->setSelectionBehavior(QAbstractItemView::SelectRows);
    GRID->setSelectionMode(QAbstractItemView::SingleSelection);
    GRID->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    GRID->verticalHeader()->hide();
    // showLayout() multiplies this row height to size the grid, since its scroll bars are off:
    // eight rows take 8 × 25 = 200 pixels, plus the header and the frame.
    GRID->verticalHeader()->setDefaultSectionSize(25);
    GRID->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GRID->setColumnWidth(kFigure, 160);
    GRID->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    GRID->horizontalHeader()->setSectionResizeMode(kHeading, QHeaderView::Stretch);
    setHint(GRID, QStringLiteral("チェックした項目を上から順に書き出します。見出しはダブルクリックで"
                                 "給与ソフトの項目名に変えられます。"));
    // Sent for a tick, for an edited heading and also for items set in code; m_showing keeps the
    // last kind from refreshing the preview each time.
    connect(GRID, &QTableWidget::itemChanged, this, [this] { updatePreview(); });
    BB_UP = button(this, QStringLiteral("BB_UP"), QStringLiteral("上へ"), QRect(444, 90, 90, 30),
                   QStringLiteral("選んでいる項目を一つ前にします。"));
    connect(BB_UP, &QPushButton::clicked, this, [this] { A_UPExecute(); });
    BB_DOWN = button(this, QStringLiteral("BB_DOWN"), QStringLiteral("下へ"), QRect(444, 126, 90, 30),
                     QStringLiteral("選んでいる項目を一つ後にします。"));
    connect(BB_DOWN, &QPushButton::clicked, this, [this] { A_DOWNExecute(); });
    BB_STANDARD = button(this, QStringLiteral("BB_STANDARD"), QStringLiteral("標準に戻す"),
                         QRect(444, 172, 90, 30), QStringLiteral("項目と見出しを標準の並びに戻します。"));
    connect(BB_STANDARD, &QPushButton::clicked, this, [this] { A_STANDARDExecute(); });

    caption(this, QStringLiteral("時間"), QRect(12, 378, 40, 26));
    CB_NOTATION = new QComboBox(this);
    CB_NOTATION->setObjectName(QStringLiteral("CB_NOTATION"));
    // Each entry carries its enum value as data, so the order of the entries is free. A new
    // notation needs an entry here: findData() in showLayout() gives -1 for a value without one,
    // and currentLayout() then reads 0 back.
    CB_NOTATION->addItem(QStringLiteral("小数の時間（7.50）"), int(PayrollLines::Notation::Decimal));
    CB_NOTATION->addItem(QStringLiteral("時:分（7:30）"), int(PayrollLines::Notation::HoursMinutes));
    CB_NOTATION->addItem(QStringLiteral("分（450）"), int(PayrollLines::Notation::Minutes));
    CB_NOTATION->setGeometry(58, 378, 160, 26);
    setHint(CB_NOTATION, QStringLiteral("時間の書き方です。小数は分÷60を小数2桁に四捨五入します。"));
    connect(CB_NOTATION, &QComboBox::currentIndexChanged, this, [this] { updatePreview(); });
    caption(this, QStringLiteral("文字コード"), QRect(226, 378, 70, 26));
    CB_ENCODING = new QComboBox(this);
    CB_ENCODING->setObjectName(QStringLiteral("CB_ENCODING"));
    CB_ENCODING->addItem(QStringLiteral("Shift-JIS"), int(PayrollLines::Encoding::Windows31J));
    CB_ENCODING->addItem(QStringLiteral("UTF-8（BOM付き）"), int(PayrollLines::Encoding::Utf8));
    CB_ENCODING->setGeometry(302, 378, 130, 26);
    setHint(CB_ENCODING, QStringLiteral("給与ソフトが取り込める文字コードを選びます。"));
    CB_HEADER = new QCheckBox(QStringLiteral("見出しの行を書く"), this);
    CB_HEADER->setObjectName(QStringLiteral("CB_HEADER"));
    CB_HEADER->setGeometry(444, 378, 184, 26);
    setHint(CB_HEADER, QStringLiteral("1行目に見出しを書きます。"));
    connect(CB_HEADER, &QCheckBox::toggled, this, [this] { updatePreview(); });
    CB_CODE_TEXT = new QCheckBox(QStringLiteral("社員Noの先頭に ' を付ける"), this);
    CB_CODE_TEXT->setObjectName(QStringLiteral("CB_CODE_TEXT"));
    CB_CODE_TEXT->setGeometry(444, 206, 184, 40);
    setHint(CB_CODE_TEXT,
            QStringLiteral("表計算ソフトが 0001 を数値の 1 にしないよう、文字列の印 ' を付けます。"
                           "コードをそのまま取り込む給与ソフトでは外します。"));
    connect(CB_CODE_TEXT, &QCheckBox::toggled, this, [this] { updatePreview(); });

    // The file's first lines as they will be written, scrolled sideways rather than cut off.
    E_PREVIEW = new QPlainTextEdit(this);
    E_PREVIEW->setObjectName(QStringLiteral("E_PREVIEW"));
    E_PREVIEW->setGeometry(12, 412, kWidth - 24, 54);
    E_PREVIEW->setReadOnly(true);
    E_PREVIEW->setLineWrapMode(QPlainTextEdit::NoWrap);
    E_PREVIEW->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    E_PREVIEW->setFocusPolicy(Qt::NoFocus);
    E_PREVIEW->setPalette(palette());
    E_PREVIEW->setBackgroundRole(QPalette::Window);
    setHint(E_PREVIEW, QStringLiteral("書き出すファイルの最初の行です。"));

    // 520 - 48 = 472: the 36 pixel buttons end at 508, 12 above the window's edge, and start 6
    // below the preview, which ends at 412 + 54 = 466.
    const int buttonsTop = kHeight - 48;
    BB_OUT = button(this, QStringLiteral("BB_OUT"),
                    FunctionKeyCaption::caption(QStringLiteral("書き出し"), Qt::Key_F9),
                    QRect(12, buttonsTop, 150, 36), QStringLiteral("給与ソフト用のファイルを書き出します。"));
    BB_OUT->setIcon(ToolIcons::ok());
    connect(BB_OUT, &QPushButton::clicked, this,
            [this] { ErrorReport::run(this->services().interaction(), this, [this] { A_OUTExecute(); }); });
    // F9 clicks the button instead of calling A_OUTExecute(), so it takes the same path through
    // ErrorReport::run and does nothing while the button is disabled.
    connect(shortcut(this, Qt::Key_F9), &QAction::triggered, BB_OUT, &QPushButton::click);
    BB_CLOSE = button(this, QStringLiteral("BB_CLOSE"),
                      FunctionKeyCaption::caption(QStringLiteral("閉じる"), Qt::Key_F12),
                      QRect(kWidth - 12 - 120, buttonsTop, 120, 36), QStringLiteral("この画面を閉じます。"));
    BB_CLOSE->setIcon(ToolIcons::cancel());
    connect(BB_CLOSE, &QPushButton::clicked, this, &QDialog::reject);
    connect(shortcut(this, Qt::Key_F12), &QAction::triggered, this, &QDialog::reject);

    // Payroll runs once a period has ended: the period before the one that holds today.
    const PayPeriod::YearMonth current =
        PayPeriod::monthContaining(DateTimes::nowLocal().date(), services.data().DM_db_lookup.shimebi());
    m_month = PayPeriod::previousMonth(current.year, current.month);

    m_layouts = PayrollLayouts::read(services.store());
    const QString last = PayrollLayouts::lastUsed(services.store());
    // Filling the box only selects the name; showLayout() brings the contents. The preview it
    // draws has no employee yet, because m_employees stays empty until fill() runs.
    fillLayouts(PayrollLayouts::chosen(m_layouts, last).name);
    showLayout(PayrollLayouts::chosen(m_layouts, last));
}

QWidget *TF_kyuyo::firstField() const
{
    return GRID;
}

// Errors are not caught here as they are in setMonth(): an FbError from the queries goes on to the
// caller.
void TF_kyuyo::showFirst()
{
    fill();
}

void TF_kyuyo::setMonth(const PayPeriod::YearMonth &month)
{
    m_month = month;
    ErrorReport::run(services().interaction(), this, [this] { fill(); });
}

void TF_kyuyo::A_ZENGETSUExecute()
{
    setMonth(PayPeriod::previousMonth(m_month.year, m_month.month));
}

void TF_kyuyo::A_YOKUGETSUExecute()
{
    setMonth(PayPeriod::nextMonth(m_month.year, m_month.month));
}

void TF_kyuyo::fill()
{
    L_MONTH->setText(QStringLiteral("%1年%2月").arg(m_month.year).arg(m_month.month));
    // Emptied before the first query that can throw: if reading fails, no employee of the previous
    // month is left for the next preview under the new month's label.
    m_employees.clear();
    showState();
    m_employees = PayrollExport::employees(services().data(), m_month);
    updatePreview();
}

// Also called by A_OUTExecute() just before writing, because m_state decides whether the closing
// message carries the notice about an open period.
void TF_kyuyo::showState()
{
    m_state = PayrollExport::periodState(services().data(), m_month);
    const QString period =
        QStringLiteral("%1～%2").arg(DateTimes::dateText(m_state.first), DateTimes::dateText(m_state.last));
    if (m_state.closed) {
        L_STATE->setText(period + QStringLiteral("\n締め済みです。"));
        L_STATE->setStyleSheet(QString());
    } else {
        L_STATE->setText(period + QStringLiteral("\nまだ締められていません（書き出しはできます）。"));
        L_STATE->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold;"));
    }
}

// Rebuilds the names from m_layouts and leaves the grid alone. clear() also empties the edit
// field, so the name to show comes in as an argument; one that is not in the list is put in as
// plain text.
void TF_kyuyo::fillLayouts(const QString &select)
{
    CB_LAYOUT->clear();
    for (const PayrollLines::Layout &layout : m_layouts)
        CB_LAYOUT->addItem(layout.name);
    const int index = CB_LAYOUT->findText(select);
    if (index >= 0)
        CB_LAYOUT->setCurrentIndex(index);
    else
        CB_LAYOUT->setEditText(select);
}

// Entry n of the box is entry n of m_layouts: fillLayouts() adds them in that order and typed
// names never become items. An index of -1, for no entry, is ignored.
void TF_kyuyo::layoutChosen(int index)
{
    if (index < 0 || index >= m_layouts.size())
        return;
    showLayout(m_layouts.at(index));
}

void TF_kyuyo::showLayout(const PayrollLines::Layout &layout)
{
    // Without the flag, each setItem() and setChecked() below could run updatePreview() on a
    // half-filled grid. It is cleared before the single update at the end, which would otherwise
    // return at once.
    m_showing = true;
    GRID->setRowCount(0);
    // The layout's columns in its order, checked; the others after them, unchecked, with
    // their standard headings, so that any can be added back.
    QList<PayrollLines::LayoutColumn> rows = layout.columns;
    // Runs parallel to rows, so both lists must grow together. If allColumns() gave five columns
    // and the layout held two of them, rows 0 and 1 would be ticked and rows 2 to 4 not.
    QList<bool> checked(rows.size(), true);
    for (PayrollLines::Column column : PayrollLines::allColumns()) {
        // Only the layout's own rows are searched, not those appended here. The iterators are
        // taken anew on each pass because append() may move the list's storage.
        const bool present = std::any_of(rows.cbegin(), rows.cbegin() + layout.columns.size(),
                                         [column](const auto &c) { return c.column == column; });
        if (!present) {
            rows.append({column, PayrollLines::standardHeading(column)});
            checked.append(false);
        }
    }
    GRID->setRowCount(int(rows.size()));
    // Every figure in sight at once: no scrolling to find the one to tick.
    GRID->resize(GRID->width(), GRID->horizontalHeader()->sizeHint().height() +
                                    int(rows.size()) * GRID->verticalHeader()->defaultSectionSize() +
                                    2 * GRID->frameWidth());
    for (int row = 0; row < rows.size(); ++row) {
        auto *figure = new QTableWidgetItem(PayrollLines::standardHeading(rows.at(row).column));
        figure->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        figure->setCheckState(checked.at(row) ? Qt::Checked : Qt::Unchecked);
        // The column travels with the item, so currentLayout() knows it wherever the row has been
        // moved and whatever heading the user gave it.
        figure->setData(kColumnRole, int(rows.at(row).column));
        GRID->setItem(row, kFigure, figure);
        auto *heading = new QTableWidgetItem(rows.at(row).heading);
        heading->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        GRID->setItem(row, kHeading, heading);
    }
    CB_NOTATION->setCurrentIndex(CB_NOTATION->findData(int(layout.notation)));
    CB_ENCODING->setCurrentIndex(CB_ENCODING->findData(int(layout.encoding)));
    CB_HEADER->setChecked(layout.header);
    CB_CODE_TEXT->setChecked(layout.codeAsText);
    m_showing = false;
    updatePreview();
}

// Reads the layout off the widgets: ticked rows only, top to bottom, which is the order of the
// columns in the file. A heading typed in an unticked row is not part of the result. columns may
// come back empty; A_SAVEExecute() and A_OUTExecute() each refuse that.
PayrollLines::Layout TF_kyuyo::currentLayout() const
{
    PayrollLines::Layout layout;
    layout.name = CB_LAYOUT->currentText().trimmed();
    for (int row = 0; row < GRID->rowCount(); ++row) {
        const QTableWidgetItem *figure = GRID->item(row, kFigure);
        const QTableWidgetItem *heading = GRID->item(row, kHeading);
        if (!figure || !heading || figure->checkState() != Qt::Checked)
            continue;
        layout.columns.append({PayrollLines::Column(figure->data(kColumnRole).toInt()), heading->text()});
    }
    layout.notation = PayrollLines::Notation(CB_NOTATION->currentData().toInt());
    layout.encoding = PayrollLines::Encoding(CB_ENCODING->currentData().toInt());
    layout.header = CB_HEADER->isChecked();
    layout.codeAsText = CB_CODE_TEXT->isChecked();
    return layout;
}

// Swaps two rows; the callers pass neighbours, so this moves a figure by one place. A target
// outside the grid does nothing: on row 0, A_UPExecute() asks for moveRow(0, -1), and with no
// current row for moveRow(-1, -2).
void TF_kyuyo::moveRow(int from, int to)
{
    if (from < 0 || to < 0 || from >= GRID->rowCount() || to >= GRID->rowCount())
        return;
    m_showing = true;
    for (int column = 0; column < GRID->columnCount(); ++column) {
        // takeItem() hands the item over without deleting it. Both must be out before either is
        // set, because setItem() deletes whatever item still sits in the cell.
        QTableWidgetItem *a = GRID->takeItem(from, column);
        QTableWidgetItem *b = GRID->takeItem(to, column);
        GRID->setItem(from, column, b);
        GRID->setItem(to, column, a);
    }
    m_showing = false;
    GRID->selectRow(to);
    // The current cell follows the moved row, since A_UPExecute() and A_DOWNExecute() start from
    // currentRow(): pressing again carries the same figure on.
    GRID->setCurrentCell(to, GRID->currentColumn() < 0 ? kFigure : GRID->currentColumn());
    updatePreview();
}

void TF_kyuyo::A_UPExecute()
{
    const int row = GRID->currentRow();
    moveRow(row, row - 1);
}

void TF_kyuyo::A_DOWNExecute()
{
    const int row = GRID->currentRow();
    if (row >= 0)
        moveRow(row, row + 1);
}

void TF_kyuyo::A_STANDARDExecute()
{
    // Only the columns are replaced; notation, encoding, header line and the mark before the code
    // keep what the window shows. Nothing is stored until A_SAVEExecute().
    PayrollLines::Layout layout = currentLayout();
    layout.columns = PayrollLines::standardLayout().columns;
    const QString name = CB_LAYOUT->currentText();
    showLayout(layout);
    CB_LAYOUT->setEditText(name);
}

void TF_kyuyo::updatePreview()
{
    if (m_showing)
        return;
    const PayrollLines::Layout layout = currentLayout();
    // mid(0, 1) gives the first employee, or an empty list when there is none, so the cost of an
    // edit does not grow with the number of employees.
    const QStringList lines = PayrollLines::lines(m_employees.mid(0, 1), layout);
    E_PREVIEW->setPlainText(lines.isEmpty() ? QStringLiteral("（書き出す社員がいません）")
                                            : lines.join(QLatin1Char('\n')));
}

void TF_kyuyo::A_SAVEExecute()
{
    Interaction &ui = services().interaction();
    const PayrollLines::Layout layout = currentLayout();
    if (layout.name.isEmpty()) {
        ui.warning(this, QStringLiteral("レイアウトの名前を入力してください。"));
        CB_LAYOUT->setFocus();
        return;
    }
    if (layout.columns.isEmpty()) {
        ui.warning(this, QStringLiteral("書き出す項目を選んでください。"));
        return;
    }
    const bool exists = std::any_of(m_layouts.cbegin(), m_layouts.cend(),
                                    [&layout](const auto &l) { return l.name == layout.name; });
    if (exists && !ui.confirm(this, QStringLiteral("レイアウト「%1」を上書きしますか？").arg(layout.name),
                              Interaction::Icon::Confirmation, Interaction::No))
        return;
    SettingsStore &store = services().store();
    // The layout offered before any was saved is not kept unless it was saved itself.
    PayrollLayouts::save(store, layout);
    PayrollLayouts::setLastUsed(store, layout.name);
    if (!store.sync())
        ui.error(this, store.writeFailureText());
    m_layouts = PayrollLayouts::read(store);
    fillLayouts(layout.name);
}

void TF_kyuyo::A_DELETEExecute()
{
    Interaction &ui = services().interaction();
    const QString name = CB_LAYOUT->currentText().trimmed();
    SettingsStore &store = services().store();
    const bool stored =
        std::any_of(m_layouts.cbegin(), m_layouts.cend(), [&name](const auto &l) { return l.name == name; });
    if (!stored || name.isEmpty())
        return;
    if (!ui.confirm(this, QStringLiteral("レイアウト「%1」を削除してよろしいですか？").arg(name),
                    Interaction::Icon::Confirmation, Interaction::No))
        return;
    PayrollLayouts::remove(store, name);
    if (!store.sync())
        ui.error(this, store.writeFailureText());
    m_layouts = PayrollLayouts::read(store);
    // The deleted name cannot stay in the box, so the first layout takes over, name and contents.
    // first() needs read() to return at least one layout, also after the last saved one is gone.
    fillLayouts(m_layouts.first().name);
    showLayout(m_layouts.first());
}

void TF_kyuyo::A_OUTExecute()
{
    Interaction &ui = services().interaction();
    const PayrollLines::Layout layout = currentLayout();
    if (layout.columns.isEmpty()) {
        ui.warning(this, QStringLiteral("書き出す項目を選んでください。"));
        return;
    }
    SettingsStore &store = services().store();
    Interaction::FileRequest request;
    request.title = QStringLiteral("ファイルの保存");
    request.filter = QStringLiteral("CSVファイル (*.csv)|*.csv");
    request.defaultSuffix = QStringLiteral("csv");
    request.folder = store.readString(SettingsKeys::FKyuyo, SettingsKeys::KyuyoPath);
    if (request.folder.isEmpty())
        request.folder = services().lastSaveFolder().isEmpty() ? services().GetMyDocFolderPath()
                                                               : services().lastSaveFolder();
    // The month is not padded: June 2025 gives 給与ソフト用データ【2025年6月】.csv.
    request.fileName =
        QStringLiteral("給与ソフト用データ【%1年%2月】.csv").arg(m_month.year).arg(m_month.month);
    request.confirmOverwrite = true;
    const QString chosen = ui.saveFileName(this, request);
    if (chosen.isEmpty())
        return;

    WaitCursor cursor;
    // Read again: another PC may have closed or reopened the period meanwhile.
    showState();
    // write() takes the month, not m_employees: it reads the figures itself, so the file may hold
    // later values than the preview.
    const PayrollExport::Result result = PayrollExport::write(services().data(), m_month, layout, chosen);
    cursor.release();
    // Leaves before any setting is touched, so a failed export changes neither the folder nor the
    // last used layout.
    if (result.outcome != PayrollExport::Outcome::Written) {
        ui.error(this, PayrollExport::failureText(result, chosen));
        return;
    }
    const QFileInfo target(chosen);
    // The setting gets a trailing slash, lastSaveFolder() none: /work/a.csv is kept as /work/ and
    // /work.
    store.writeString(SettingsKeys::FKyuyo, SettingsKeys::KyuyoPath,
                      target.absolutePath() + QLatin1Char('/'));
    services().lastSaveFolder() = target.absolutePath();
    // The whole layout is compared, not its name alone, so exporting unsaved edits does not mark a
    // layout as last used.
    if (std::any_of(m_layouts.cbegin(), m_layouts.cend(), [&layout](const auto &l) { return l == layout; }))
        PayrollLayouts::setLastUsed(store, layout.name);
    store.sync();
    QString done = QStringLiteral("書込みが完了しました。");
    if (!m_state.closed)
        done += QStringLiteral("\r\n\r\n") + PayrollExport::notClosedNotice(m_month, m_state);
    ui.information(this, done);
}

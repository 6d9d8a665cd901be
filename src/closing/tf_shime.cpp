/*
 * Lists pay periods, finds what is unsettled in the chosen one, and closes or reopens it.
 * readPeriods() builds m_lines from the calendar and the recorded periods, fillPeriods() writes
 * them to the grid row for row, and selectMonth() ends in check(), which fills m_obstacles, the
 * lower grid, the summary and the button states. Grid row n must stand for m_lines[n], because
 * selectedLine() maps the current row straight to the list. Closing and reopening copy the chosen
 * line first, since both call readPeriods() afterwards and that replaces the list.
 */
#include "tf_shime.h"

#include "clocklogerror.h"
#include "datamodules.h"
#include "datetimes.h"
#include "errorreport.h"
#include "functionkeycaption.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "tf_shime_riyuu.h"
#include "toolicons.h"
#include "waitcursor.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {

// Window size in pixels; the control positions are computed from it, so the right-hand buttons and
// the bottom row follow a change here.
constexpr int kWidth = 760;
constexpr int kHeight = 560;
// Months listed back from the current one, besides those ever closed.
constexpr int kMonthsBack = 12;

void setHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

// The parent owns the grid, and the grid owns the cells handed to setItem(). Cells cannot be
// edited and one whole row is chosen at a time, which lets selectedLine() work from the current
// row alone.
QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &captions)
{
    auto *grid = new QTableWidget(0, int(captions.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setHorizontalHeaderLabels(captions);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->setWordWrap(false);
    return grid;
}

// Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one of
// them, the closing button included.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const QIcon &icon)
{
    auto *button = new QPushButton(icon, caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QString monthCaption(const PayPeriod::YearMonth &month)
{
    return QStringLiteral("%1年%2月").arg(month.year).arg(month.month);
}

// Years are compared first and months only within one year: 2023/12 comes before 2024/1 although
// 12 is greater than 1. Equal months give false, as std::sort requires of its order.
bool before(const PayPeriod::YearMonth &a, const PayPeriod::YearMonth &b)
{
    return a.year != b.year ? a.year < b.year : a.month < b.month;
}

} // namespace

// The constructor reads no periods; showFirst() does. m_today is taken once here and does not move
// on at midnight while the dialog stays open, unless setToday() replaces it.
TF_shime::TF_shime(MainServices &services, QWidget *parent)
    : FixedDialog(services, QStringLiteral("F_shime"), QStringLiteral("月次締め"), QSize(kWidth, kHeight),
                  parent),
      m_today(DateTimes::nowLocal().date())
{
    QFont heading = JapaneseFont::gothic(13);
    heading.setBold(true);

    L_PERIODS = new QLabel(QStringLiteral("締めの期間"), this);
    L_PERIODS->setObjectName(QStringLiteral("L_PERIODS"));
    L_PERIODS->setFont(heading);
    L_PERIODS->setGeometry(12, 8, kWidth - 24, 22);
    GRID_PERIODS = makeGrid(this, "GRID_PERIODS",
                            {QStringLiteral("月"), QStringLiteral("期間"), QStringLiteral("状態"),
                             QStringLiteral("締め・解除の日時"), QStringLiteral("端末"),
                             QStringLiteral("ユーザー"), QStringLiteral("解除の理由")});
    GRID_PERIODS->setGeometry(12, 32, kWidth - 24, 196);
    // The period is read whole: both dates, never cut.
    const int periodWidths[] = {78, 196, 56, 120, 90, 70, 110};
    for (int column = 0; column < PeriodColumnCount; ++column)
        GRID_PERIODS->setColumnWidth(column, periodWidths[column]);
    // The reason column takes what is left, whatever width the loop gave it: the six columns
    // before it use 610 of the grid's 736 pixels.
    GRID_PERIODS->horizontalHeader()->setSectionResizeMode(ColReason, QHeaderView::Stretch);
    setHint(GRID_PERIODS, QStringLiteral("締める期間を選びます。新しい月が上です。"));
    // Fires for a click and for a move by keyboard alike. check() reads through the data module,
    // so it runs inside ErrorReport::run.
    connect(GRID_PERIODS, &QTableWidget::itemSelectionChanged, this,
            [this] { ErrorReport::run(this->services().interaction(), this, [this] { check(); }); });

    L_CHECK = new QLabel(this);
    L_CHECK->setObjectName(QStringLiteral("L_CHECK"));
    L_CHECK->setFont(heading);
    L_CHECK->setGeometry(12, 238, kWidth - 24, 22);
    GRID_CHECK = makeGrid(this, "GRID_CHECK",
                          {QStringLiteral("確認事項"), QStringLiteral("コード"), QStringLiteral("氏名"),
                           QStringLiteral("日付"), QStringLiteral("内容")});
    GRID_CHECK->setGeometry(12, 262, kWidth - 24, 212);
    const int checkWidths[] = {112, 60, 110, 120, 300};
    for (int column = 0; column < CheckColumnCount; ++column)
        GRID_CHECK->setColumnWidth(column, checkWidths[column]);
    GRID_CHECK->horizontalHeader()->setSectionResizeMode(ColDetail, QHeaderView::Stretch);
    setHint(GRID_CHECK,
            QStringLiteral("選んだ期間を締める前に確かめることです。カードはクロックログで直します。"));

    L_SUMMARY = new QLabel(this);
    L_SUMMARY->setObjectName(QStringLiteral("L_SUMMARY"));
    L_SUMMARY->setGeometry(12, 478, kWidth - 24, 22);

    const int top = kHeight - 48;
    BB_CHECK = makeButton(this, "BB_CHECK", FunctionKeyCaption::caption(QStringLiteral("再確認"), Qt::Key_F5),
                          ToolIcons::ok());
    BB_CHECK->setGeometry(12, top, 130, 36);
    setHint(BB_CHECK, QStringLiteral("選んだ期間をもう一度確かめます。"));
    connect(BB_CHECK, &QPushButton::clicked, this, &TF_shime::A_CHECKExecute);
    BB_SHIME =
        makeButton(this, "BB_SHIME", FunctionKeyCaption::caption(QStringLiteral("締める"), Qt::Key_F11),
                   ToolIcons::ok());
    // The three right-hand buttons are placed from the right edge: 130 wide, 8 apart and 12 from
    // the border, they start at 342, 480 and 618, and the last one ends at 748.
    BB_SHIME->setGeometry(kWidth - 12 - 3 * 130 - 2 * 8, top, 130, 36);
    setHint(BB_SHIME, QStringLiteral("選んだ期間を締めます。締めた期間のカードは変更できなくなります。"));
    connect(BB_SHIME, &QPushButton::clicked, this, &TF_shime::A_SHIMEExecute);
    BB_REOPEN = makeButton(this, "BB_REOPEN", QStringLiteral("締めの解除"), ToolIcons::edit());
    BB_REOPEN->setGeometry(kWidth - 12 - 2 * 130 - 8, top, 130, 36);
    setHint(BB_REOPEN, QStringLiteral("締めた期間を、理由を記録して元に戻します。"));
    connect(BB_REOPEN, &QPushButton::clicked, this, &TF_shime::A_REOPENExecute);
    BB_CLOSE =
        makeButton(this, "BB_CLOSE", FunctionKeyCaption::caption(QStringLiteral("閉じる"), Qt::Key_F12),
                   ToolIcons::cancel());
    BB_CLOSE->setGeometry(kWidth - 12 - 130, top, 130, 36);
    setHint(BB_CLOSE, QStringLiteral("この画面を閉じます。"));
    connect(BB_CLOSE, &QPushButton::clicked, this, &QDialog::reject);

    // The actions belong to the dialog itself, so the keys work wherever the focus is within this
    // window.
    const auto shortcut = [this](Qt::Key key, auto slot) {
        auto *action = new QAction(this);
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, slot);
    };
    shortcut(Qt::Key_F5, [this] { A_CHECKExecute(); });
    shortcut(Qt::Key_F11, [this] {
        // The key does not pass through the button, so the button's disabled state has to be asked
        // for here.
        if (BB_SHIME->isEnabled())
            A_SHIMEExecute();
    });
    shortcut(Qt::Key_F12, [this] { reject(); });
    // No line exists yet, so this disables checking, closing and reopening until a period is
    // chosen.
    showButtons();
}

void TF_shime::showFirst()
{
    readPeriods();
}

// Refreshes nothing: the list follows with the next readPeriods(), the obstacles with the next
// check().
void TF_shime::setToday(const QDate &today)
{
    m_today = today;
}

// Builds the calendar months, lays the recorded periods over them, sorts the newest to the top and
// restores the selection. It ends in selectMonth(), so a caller gets a fresh check() as well and
// need not run one.
void TF_shime::readPeriods()
{
    DataModules &data = services().data();
    const QString shimebi = data.DM_db_lookup.shimebi();
    const PayPeriod::YearMonth current = PayPeriod::monthContaining(m_today, shimebi);
    QList<Line> lines;
    PayPeriod::YearMonth month = current;
    // i runs from 0 to 12, which gives 13 lines: with 2024/5 as the current month the list reaches
    // back to 2023/5.
    for (int i = 0; i <= kMonthsBack; ++i) {
        Line line;
        line.month = month;
        line.period.month = PayPeriodClosing::monthKey(month.year, month.month);
        line.period.first = PayPeriod::CALC_START_DATE(month.year, month.month, shimebi);
        line.period.last = PayPeriod::CALC_END_DATE(month.year, month.month, shimebi);
        lines << line;
        month = PayPeriod::previousMonth(month.year, month.month);
    }
    // A recorded period keeps the days it was closed with.
    for (const PayPeriodClosing::Period &p : PayPeriodClosing::periods(data.DM_db_m.SQLC_DB)) {
        // The key holds four digits of the year, one separator and two digits of the month, hence
        // positions 0 and 5.
        const PayPeriod::YearMonth m{p.month.left(4).toInt(), p.month.mid(5, 2).toInt()};
        auto it = std::find_if(lines.begin(), lines.end(), [&m](const Line &l) { return l.month == m; });
        // A recorded month outside the listed range gets a line of its own, appended here and put
        // in its place by the sort below. The iterator is taken from insert() because the
        // insertion may invalidate the old one.
        if (it == lines.end())
            it = lines.insert(lines.end(), Line{m, {}, false});
        it->period = p;
        it->recorded = true;
    }
    std::sort(lines.begin(), lines.end(),
              [](const Line &a, const Line &b) { return before(b.month, a.month); });
    // Must be taken before m_lines is replaced, while the grid's current row still refers to the
    // old list. The month is kept, not the row number, because a new line can shift the rows.
    const std::optional<PayPeriod::YearMonth> chosen =
        GRID_PERIODS->currentRow() >= 0 ? std::optional(selectedMonth()) : std::nullopt;
    m_lines = lines;
    fillPeriods();
    // The period chosen before stays chosen; at first the last one that ended, the one that is
    // closed at the month's end.
    if (chosen && selectMonth(*chosen))
        return;
    const PayPeriod::YearMonth previous = PayPeriod::previousMonth(current.year, current.month);
    const auto previousLine = std::find_if(m_lines.cbegin(), m_lines.cend(),
                                           [&previous](const Line &l) { return l.month == previous; });
    // With 2024/5 as the current month, 2024/4 is chosen while it is open; once 2024/4 is closed,
    // 2024/5 is.
    selectMonth(previousLine != m_lines.cend() && !previousLine->period.closed ? previous : current);
}

QString TF_shime::periodText(const Line &line) const
{
    return QStringLiteral("%1～%2").arg(DateTimes::dateText(line.period.first),
                                        DateTimes::dateText(line.period.last));
}

void TF_shime::fillPeriods()
{
    // Without the blocker, replacing rows could raise itemSelectionChanged and run check() on a
    // half-filled grid.
    const QSignalBlocker blocker(GRID_PERIODS);
    GRID_PERIODS->setRowCount(int(m_lines.size()));
    for (int row = 0; row < m_lines.size(); ++row) {
        const Line &line = m_lines.at(row);
        const PayPeriodClosing::Period &p = line.period;
        // closed is tested first because a closed period is recorded too; recorded without closed
        // means that the period was reopened.
        const QString state = p.closed        ? QStringLiteral("締め済み")
                              : line.recorded ? QStringLiteral("解除")
                                              : QStringLiteral("未締め");
        const QString when = p.changedAt.isValid()
                                 ? DateTimes::dateText(p.changedAt.date()) + QLatin1Char(' ') +
                                       p.changedAt.toString(QStringLiteral("H:mm"))
                                 : QString();
        // The order must follow PeriodColumn. The reason is left blank for a closed period, since
        // it explains a reopening.
        const QString texts[PeriodColumnCount] = {
            monthCaption(line.month),       periodText(line), state, when, p.pc, p.user,
            p.closed ? QString() : p.reason};
        for (int column = 0; column < PeriodColumnCount; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            if (column == ColState) {
                item->setTextAlignment(Qt::AlignCenter);
                if (p.closed) {
                    item->setBackground(QColor(0x33, 0x66, 0xcc));
                    item->setForeground(QColor(Qt::white));
                }
            }
            if (column == ColPc)
                item->setToolTip(p.pc);
            GRID_PERIODS->setItem(row, column, item);
        }
    }
}

// Returns false and leaves the selection alone when the month is not listed; readPeriods() relies
// on this to fall back to its first choice.
bool TF_shime::selectMonth(const PayPeriod::YearMonth &month)
{
    for (int row = 0; row < m_lines.size(); ++row) {
        if (m_lines.at(row).month == month) {
            GRID_PERIODS->selectRow(row);
            GRID_PERIODS->setCurrentCell(row, ColMonth);
            // Selecting the row already selected signals nothing; the check runs all the same.
            check();
            return true;
        }
    }
    return false;
}

// Without a current line the result is a default YearMonth, which is no real choice; readPeriods()
// therefore tests the current row before it asks.
PayPeriod::YearMonth TF_shime::selectedMonth() const
{
    const Line *line = selectedLine();
    return line ? line->month : PayPeriod::YearMonth{};
}

// The pointer leads into m_lines and holds until readPeriods() assigns a new list. The range test
// covers -1, the grid's answer when no row is current.
const TF_shime::Line *TF_shime::selectedLine() const
{
    const int row = GRID_PERIODS->currentRow();
    return row >= 0 && row < m_lines.size() ? &m_lines.at(row) : nullptr;
}

// The old obstacles are dropped before the search, so that a search that throws leaves an empty
// grid and not another period's findings.
void TF_shime::check()
{
    const Line *line = selectedLine();
    m_obstacles.clear();
    GRID_CHECK->setRowCount(0);
    if (!line) {
        L_CHECK->clear();
        L_SUMMARY->clear();
        showButtons();
        return;
    }
    L_CHECK->setText(QStringLiteral("%1（%2）の確認事項").arg(monthCaption(line->month), periodText(*line)));
    {
        // The inner scope ends the wait cursor as soon as the search is over, before the grid is
        // filled.
        const WaitCursor wait;
        DataModules &data = services().data();
        m_obstacles = ClosingCheck::find(data.DM_db_m, line->month, data.DM_db_lookup.shimebi(), m_today);
    }
    GRID_CHECK->setRowCount(int(m_obstacles.size()));
    for (int row = 0; row < m_obstacles.size(); ++row) {
        const ClosingCheck::Obstacle &o = m_obstacles.at(row);
        const QString texts[CheckColumnCount] = {
            ClosingCheck::kindCaption(o.kind), o.code, o.name,
            o.date.isValid() ? DateTimes::dateWithWeekday(o.date) : QString(), o.detail};
        for (int column = 0; column < CheckColumnCount; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            if (column == ColDetail)
                item->setToolTip(o.detail);
            // Forgotten clock-outs and agreement entries stand out in red; the other kinds keep
            // the normal colour.
            if (column == ColKind &&
                (o.kind == ClosingCheck::Kind::ForgottenClockOut || o.kind == ClosingCheck::Kind::Agreement))
                item->setForeground(QColor(0xcc, 0, 0));
            GRID_CHECK->setItem(row, column, item);
        }
    }
    // The closed state is tested before the count, because a closed period can still have
    // obstacles listed and the way on is then to reopen it.
    if (line->period.closed)
        L_SUMMARY->setText(
            QStringLiteral("この期間は締め済みです。カードを直すには締めを解除してください。"));
    else if (m_obstacles.isEmpty())
        L_SUMMARY->setText(QStringLiteral("確認事項はありません。締めることができます。"));
    else
        L_SUMMARY->setText(QStringLiteral("確認事項が %1 件あります。").arg(m_obstacles.size()));
    showButtons();
}

// Closing and reopening exclude each other. Obstacles do not disable closing: A_SHIMEExecute()
// asks about them instead.
void TF_shime::showButtons()
{
    const Line *line = selectedLine();
    BB_CHECK->setEnabled(line != nullptr);
    BB_SHIME->setEnabled(line && !line->period.closed);
    BB_REOPEN->setEnabled(line && line->period.closed);
}

// Reads the periods again and not just the obstacles, so a closing done at another terminal shows
// too. The chosen month stays chosen.
void TF_shime::A_CHECKExecute()
{
    ErrorReport::run(services().interaction(), this, [this] { readPeriods(); });
}

// The order is check, question, blank cards, closing, reread. Declining the question returns
// before any card is filled or any period is closed.
void TF_shime::A_SHIMEExecute()
{
    const Line *line = selectedLine();
    if (!line || line->period.closed)
        return;
    Interaction &ui = services().interaction();
    const Line chosen = *line;
    ErrorReport::run(ui, this, [&] {
        // What was listed may be old: the question counts what is there now.
        check();
        if (!m_obstacles.isEmpty()) {
            QStringList kinds;
            // Kinds are counted in this fixed order and those without a hit are left out: two
            // forgotten clock-outs and one agreement entry give two lines in the question.
            for (ClosingCheck::Kind kind :
                 {ClosingCheck::Kind::ForgottenClockOut, ClosingCheck::Kind::IncompleteCard,
                  ClosingCheck::Kind::MissingCards, ClosingCheck::Kind::Agreement}) {
                const auto n =
                    std::count_if(m_obstacles.cbegin(), m_obstacles.cend(),
                                  [kind](const ClosingCheck::Obstacle &o) { return o.kind == kind; });
                if (n > 0)
                    kinds << QStringLiteral("%1：%2 件").arg(ClosingCheck::kindCaption(kind)).arg(n);
            }
            const QString question =
                QStringLiteral("%1（%2）には確認事項が残っています。\r\n\r\n%3\r\n\r\n"
                               "このまま締めてよろしいですか？\r\n"
                               "※締めた期間のカードは、締めを解除するまで変更できません。")
                    .arg(monthCaption(chosen.month), periodText(chosen), kinds.join(QStringLiteral("\r\n")));
            if (!ui.confirm(this, question, Interaction::Icon::Warning, Interaction::No))
                return;
        }
        DataModules &data = services().data();
        FbConnection &db = data.DM_db_m.SQLC_DB;
        {
            const WaitCursor wait;
            // Blank cards first: once closed, the period takes no new card.
            ClosingCheck::fillMissingCards(data.DM_db_m, chosen.period.first, chosen.period.last);
            // false means that the period was closed already, for instance from another terminal
            // after the list was read. The reread brings that closing into the list.
            if (!PayPeriodClosing::close(db, chosen.period.month, chosen.period.first, chosen.period.last)) {
                readPeriods();
                ui.information(this, QStringLiteral("%1 は締め済みです。").arg(monthCaption(chosen.month)));
                return;
            }
            // Sent after the closing, as fillMissingCards() may have added cards that listeners
            // have not read yet.
            emit data.DM_db_m.cardsChanged();
        }
        readPeriods();
        ui.information(
            this,
            QStringLiteral("%1（%2）を締めました。").arg(monthCaption(chosen.month), periodText(chosen)));
    });
}

void TF_shime::A_REOPENExecute()
{
    const Line *line = selectedLine();
    if (!line || !line->period.closed)
        return;
    Interaction &ui = services().interaction();
    const Line chosen = *line;
    // The reason is asked for before anything is written; leaving this dialog without accepting it
    // keeps the period closed.
    TF_shime_riyuu ask(services(),
                       QStringLiteral("%1（%2）").arg(monthCaption(chosen.month), periodText(chosen)), this);
    if (ui.exec(ask) != QDialog::Accepted)
        return;
    const QString reason = ask.reason();
    ErrorReport::run(ui, this, [&] {
        const bool reopened =
            PayPeriodClosing::reopen(services().data().DM_db_m.SQLC_DB, chosen.period.month, reason);
        // Reread for both outcomes and before the message, so the list behind it is current. A
        // false result means that the period was no longer closed when the request arrived.
        readPeriods();
        if (!reopened) {
            ui.information(this, QStringLiteral("%1 は締められていません。").arg(monthCaption(chosen.month)));
            return;
        }
        ui.information(this, QStringLiteral("%1 の締めを解除しました。").arg(monthCaption(chosen.month)));
    });
}

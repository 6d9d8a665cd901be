/*
 * Shows the recorded changes of time cards in a read-only grid window. The static command checks
 * that the sheet has a card, asks for the password, queries the changes newest first for one card
 * or for the shown period, and builds a heading to match. The constructor then lays out the window
 * and hands the list to fill, which makes one grid row per changed item. The query is finished
 * before the window is created, so the window works on the list passed to it.
 */
#include "tf_clocklog_rireki.h"

#include "cardhistory.h"
#include "cardhistoryquery.h"
#include "cardsheet.h"
#include "clocklogerror.h"
#include "datamodules.h"
#include "datetimes.h"
#include "functionkeycaption.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "payperiod.h"
#include "recordset.h"
#include "toolicons.h"
#include "waitcursor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kNone = QStringLiteral("－");

// An empty value reads as a dash, so a blank before or after is visible as "no value" and not as a
// gap in the line.
QString orNone(const QString &text)
{
    return text.isEmpty() ? kNone : text;
}

// The kind of change in the window's words; a change made outside ClockLog has none.
QString kindCaption(const QString &kind)
{
    if (kind == QLatin1String("punch"))
        return QStringLiteral("打刻");
    if (kind == QLatin1String("edit"))
        return QStringLiteral("修正");
    if (kind == QLatin1String("delete"))
        return QStringLiteral("削除");
    if (kind == QLatin1String("close"))
        return QStringLiteral("月次締め");
    if (kind == QLatin1String("reopen"))
        return QStringLiteral("締めの解除");
    // A kind without a caption here is shown as stored: an unknown word stays visible, and an
    // empty kind gives an empty cell.
    return kind;
}

// The terminal comes first, with the user in brackets when one is recorded: PC1 and user1 give
// PC1（user1）. A missing terminal name gets a fixed text, so the cell has content even when both
// are missing.
QString whoText(const CardChange &change)
{
    const QString pc = change.pc.isEmpty() ? QStringLiteral("（不明）") : change.pc;
    return change.user.isEmpty() ? pc : QStringLiteral("%1（%2）").arg(pc, change.user);
}

} // namespace

TF_clocklog_rireki::TF_clocklog_rireki(const QList<CardChange> &changes, int displayMode,
                                       const QString &subject, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("F_clocklog_rireki"));
    setWindowTitle(QStringLiteral("修正履歴"));
    setFont(JapaneseFont::gothic(12));
    resize(760, 460);

    L_SUBJECT = new QLabel(subject, this);
    L_SUBJECT->setObjectName(QStringLiteral("L_SUBJECT"));
    L_SUBJECT->setFont(JapaneseFont::gothic(14));
    L_SUBJECT->setStyleSheet(QStringLiteral("QLabel { color: navy; font-weight: bold; }"));

    GRID = new QTableWidget(0, ColumnCount, this);
    GRID->setObjectName(QStringLiteral("GRID"));
    GRID->setHorizontalHeaderLabels({QStringLiteral("変更日時"), QStringLiteral("端末（ユーザー）"),
                                     QStringLiteral("日付"), QStringLiteral("項目"), QStringLiteral("変更前"),
                                     QStringLiteral("変更後"), QStringLiteral("種類"),
                                     QStringLiteral("修正理由")});
    GRID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GRID->setSelectionBehavior(QAbstractItemView::SelectRows);
    GRID->setSelectionMode(QAbstractItemView::SingleSelection);
    GRID->verticalHeader()->hide();
    GRID->setWordWrap(false);
    // The values share what the other columns leave; a remark may need all of it.
    GRID->horizontalHeader()->setSectionResizeMode(ColBefore, QHeaderView::Stretch);
    GRID->horizontalHeader()->setSectionResizeMode(ColAfter, QHeaderView::Stretch);
    GRID->setToolTip(QStringLiteral("カードの変更を新しい順に表示します。"));

    L_COUNT = new QLabel(this);
    L_COUNT->setObjectName(QStringLiteral("L_COUNT"));

    BB_CLOSE = new QPushButton(ToolIcons::close(),
                               FunctionKeyCaption::caption(QStringLiteral("閉じる"), Qt::Key_F12), this);
    BB_CLOSE->setObjectName(QStringLiteral("BB_CLOSE"));
    BB_CLOSE->setAutoDefault(false);
    BB_CLOSE->setMinimumSize(112, 40);
    connect(BB_CLOSE, &QPushButton::clicked, this, &QDialog::accept);
    // F12 ends the window through the same slot as the button, so both ways give the same result.
    auto *f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(f12, &QShortcut::activated, this, &QDialog::accept);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(L_COUNT, 1);
    bottom->addWidget(BB_CLOSE);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(L_SUBJECT);
    layout->addWidget(GRID, 1);
    layout->addLayout(bottom);

    // Comes last, because fill writes to GRID and L_COUNT.
    fill(changes, displayMode);
}

void TF_clocklog_rireki::fill(const QList<CardChange> &changes, int displayMode)
{
    // One change can give several items, so the lines are counted first: changes with 2, 1 and 3
    // items need 6 rows. The rows must exist before the cells are set, since the grid does not
    // grow by setItem.
    int lines = 0;
    for (const CardChange &change : changes)
        lines += int(CardHistory::items(change).size());
    GRID->setRowCount(lines);
    int row = 0;
    for (const CardChange &change : changes) {
        // Date and card day are the same for the items of one change, so they are built once
        // outside the inner loop. The hour is not padded: 8:05:09.
        const QString when = DateTimes::dateText(change.changedAt.date()) + QLatin1Char(' ') +
                             change.changedAt.toString(QStringLiteral("H:mm:ss"));
        const QString day = DateTimes::dateWithWeekday(change.cardDate);
        for (const CardHistory::Item item : CardHistory::items(change)) {
            const bool removal = item == CardHistory::Item::Delete;
            const bool period = item == CardHistory::Item::Close || item == CardHistory::Item::Reopen;
            // A closing is the period's own line: it names the period instead of a card's day.
            const QString before =
                period
                    ? orNone(item == CardHistory::Item::Reopen ? CardHistory::periodText(change) : QString())
                    : orNone(CardHistory::displayValue(item, change.before, change.cardDate, displayMode));
            // A closing puts the period under the new value with a dash under the old one; a
            // reopening does the reverse.
            const QString after =
                period
                    ? orNone(item == CardHistory::Item::Close ? CardHistory::periodText(change) : QString())
                    : orNone(CardHistory::displayValue(item, change.after, change.cardDate, displayMode));
            // The index here is the column number, so the order must match enum Column. A removal
            // leaves both values blank instead of showing dashes, and a period line has no card
            // day.
            const QString texts[ColumnCount] = {
                when,
                whoText(change),
                period ? QString() : day,
                CardHistory::itemCaption(item),
                removal ? QString() : before,
                removal ? QString() : after,
                kindCaption(change.changeKind),
                change.reason,
            };
            for (int column = 0; column < ColumnCount; ++column) {
                auto *cell = new QTableWidgetItem(texts[column]);
                if (column == ColBefore || column == ColAfter)
                    cell->setTextAlignment(Qt::AlignCenter);
                if (removal)
                    cell->setForeground(QColor(255, 0, 0));
                // The grid takes ownership of the cell.
                GRID->setItem(row, column, cell);
            }
            ++row;
        }
    }
    // Must follow the filling, as the widths come from the cells; the two stretched value columns
    // go on taking the remaining space.
    GRID->resizeColumnsToContents();
    L_COUNT->setText(lines == 0 ? QStringLiteral("変更の記録はありません。")
                                : QStringLiteral("%1 件の変更").arg(lines));
}

void TF_clocklog_rireki::A_RIREKIExecute(MainServices &services, CardSheet &sheet, Scope scope,
                                         QWidget *parent)
{
    const RecordSet &cards = sheet.cards();
    // Checked before the password, so the user is not asked for it when the sheet has no card.
    // This covers both scopes: an empty sheet ends the command silently for the period too.
    if (!sheet.isOpen() || cards.isEmpty())
        return;
    if (!services.PASSWORD_CHK())
        return;
    DataModules &data = services.data();
    QList<CardChange> changes;
    QString subject;
    // The wait cursor object ends with this block, before an error box or the window opens. A
    // ClockLogError ends the command without a window; other exceptions pass on to the caller.
    try {
        const WaitCursor wait;
        FbConnection &db = data.DM_db_m.SQLC_DB;
        if (scope == Scope::SelectedCard) {
            changes = CardHistoryQuery::ofCard(db, cards.value(QStringLiteral("CARD_ID")).toInt(),
                                               CardHistoryQuery::Order::NewestFirst);
            subject = sheet.employeeText() + QStringLiteral("　") +
                      DateTimes::dateWithWeekday(cards.value(QStringLiteral("CARD_DATE")).toDate());
        } else {
            // The same first and last day limit the query and appear in the heading, so the
            // heading names the span that was read.
            const QString shimebi = data.DM_db_lookup.shimebi();
            const QDate first = PayPeriod::CALC_START_DATE(sheet.year(), sheet.month(), shimebi);
            const QDate last = PayPeriod::CALC_END_DATE(sheet.year(), sheet.month(), shimebi);
            changes = CardHistoryQuery::ofEmployee(db, sheet.selectedSyainId(), first, last,
                                                   CardHistoryQuery::Order::NewestFirst);
            subject = sheet.employeeText() + QStringLiteral("　") + sheet.monthCaption() +
                      QStringLiteral("（%1～%2）").arg(DateTimes::dateText(first), DateTimes::dateText(last));
        }
    } catch (const ClockLogError &error) {
        services.interaction().error(parent, error.message());
        return;
    }
    // The window lives on the stack and is gone when the command returns. Its parent is the main
    // widget, while a reading error is shown over the caller's window.
    TF_clocklog_rireki window(changes, data.DM_db_lookup.hyojiMode(), subject, services.mainWidget());
    services.interaction().exec(window);
}

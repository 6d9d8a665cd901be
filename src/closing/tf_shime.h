#pragma once

#include "closingcheck.h"
#include "fixeddialog.h"
#include "payperiodclosing.h"

#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;

// 月次締め: the pay periods with their state, and for the chosen one what stands in the way of
// closing it (forgotten clock-outs, incomplete cards, days without a card, the 36 agreement).
// Closing fills the missing blank cards first and asks when anything is left; reopening asks
// for a reason. Opened from the main window's 処理 menu after the administrator password;
// modal and freed when it closes.
class TF_shime final : public FixedDialog
{
    Q_OBJECT

public:
    enum PeriodColumn {
        ColMonth,
        ColPeriod,
        ColState,
        ColWhen,
        ColPc,
        ColUser,
        ColReason,
        PeriodColumnCount
    };
    enum CheckColumn { ColKind, ColCode, ColName, ColDate, ColDetail, CheckColumnCount };

    // One line of the period list: closed, reopened or never closed.
    struct Line
    {
        PayPeriod::YearMonth month;
        PayPeriodClosing::Period period; // first and last day; the rest only when recorded
        bool recorded = false;           // T_SHIME has a row for it
    };

    explicit TF_shime(MainServices &services, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TF_shime)

    // Months listed: the current period's and the twelve before it, and every month ever closed.
    const QList<Line> &lines() const { return m_lines; }
    const QList<ClosingCheck::Obstacle> &obstacles() const { return m_obstacles; }
    // Chooses the period of the month in the list (and checks it).
    bool selectMonth(const PayPeriod::YearMonth &month);
    PayPeriod::YearMonth selectedMonth() const;
    // "today" of the forgotten-clock-out rule and of the list's newest month; the punch clock's
    // date unless a test sets another.
    void setToday(const QDate &today);

    void A_CHECKExecute();
    void A_SHIMEExecute();
    void A_REOPENExecute();

    QLabel *L_PERIODS = nullptr;
    QTableWidget *GRID_PERIODS = nullptr;
    QLabel *L_CHECK = nullptr;
    QTableWidget *GRID_CHECK = nullptr;
    QLabel *L_SUMMARY = nullptr;
    QPushButton *BB_CHECK = nullptr;
    QPushButton *BB_SHIME = nullptr;
    QPushButton *BB_REOPEN = nullptr;
    QPushButton *BB_CLOSE = nullptr;

protected:
    void showFirst() override;

private:
    void readPeriods();
    void fillPeriods();
    void check();
    void showButtons();
    const Line *selectedLine() const;
    QString periodText(const Line &line) const;

    QDate m_today;
    QList<Line> m_lines;
    QList<ClosingCheck::Obstacle> m_obstacles;
};

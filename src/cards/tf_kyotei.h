#pragma once

#include "fixeddialog.h"
#include "workingtimereport.h"

#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

// 36協定: every employee's figures against the 36 agreement for one pay period, worst status
// first, with a text export for payroll. Opened from the main window's 処理 menu after the
// administrator password; modal and freed when it closes.
class TF_kyotei final : public FixedDialog
{
    Q_OBJECT

public:
    explicit TF_kyotei(MainServices &services, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TF_kyotei)

    // The period shown; setting it reads the figures.
    void setMonth(const PayPeriod::YearMonth &month);
    PayPeriod::YearMonth month() const { return m_month; }
    const QList<WorkingTimeReport::AgreementLine> &lines() const { return m_lines; }

    // The export's lines: a header, then one line per employee as `clocklogctl overtime` writes it.
    QStringList exportLines() const;

    void A_ZENGETSUExecute();
    void A_YOKUGETSUExecute();
    void A_CSV_OUTExecute();

    QToolButton *BB_ZENGETSU = nullptr;
    QLabel *L_MONTH = nullptr;
    QToolButton *BB_YOKUGETSU = nullptr;
    QTableWidget *GRID = nullptr;
    QPushButton *BB_CSV_OUT = nullptr;
    QPushButton *BB_CLOSE = nullptr;

protected:
    void showFirst() override;

private:
    void fill();

    PayPeriod::YearMonth m_month;
    QList<WorkingTimeReport::AgreementLine> m_lines;
};

#pragma once

#include "fixeddialog.h"
#include "payperiod.h"
#include "payrollexport.h"
#include "payrolllines.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// 給与ソフト用データ: the month's figures as a CSV for the payroll program's import, with the
// columns, their order and headings, the time notation, the encoding and the header line
// set up the way the payroll program's import wizard maps them, kept as named layouts in
// the settings. Opened from the main window's 出力 menu after the administrator password;
// modal and freed when it closes. It says when the period is not closed yet; the export
// runs all the same.
class TF_kyuyo final : public FixedDialog
{
    Q_OBJECT

public:
    explicit TF_kyuyo(MainServices &services, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TF_kyuyo)

    // The period shown; setting it reads its state and figures.
    void setMonth(const PayPeriod::YearMonth &month);
    PayPeriod::YearMonth month() const { return m_month; }
    const PayrollExport::PeriodState &periodState() const { return m_state; }

    // The layout as the window's inputs set it, named by the layout box's text.
    PayrollLines::Layout currentLayout() const;
    // Puts a layout into the inputs.
    void showLayout(const PayrollLines::Layout &layout);

    void A_ZENGETSUExecute();
    void A_YOKUGETSUExecute();
    void A_UPExecute();
    void A_DOWNExecute();
    void A_STANDARDExecute();
    void A_SAVEExecute();
    void A_DELETEExecute();
    void A_OUTExecute();

    QToolButton *BB_ZENGETSU = nullptr;
    QLabel *L_MONTH = nullptr;
    QToolButton *BB_YOKUGETSU = nullptr;
    QLabel *L_STATE = nullptr;
    QComboBox *CB_LAYOUT = nullptr;
    QPushButton *BB_SAVE = nullptr;
    QPushButton *BB_DELETE = nullptr;
    // One row per column of the file, in the file's order: a check (written or not), the
    // figure, the heading written (editable).
    QTableWidget *GRID = nullptr;
    QPushButton *BB_UP = nullptr;
    QPushButton *BB_DOWN = nullptr;
    QPushButton *BB_STANDARD = nullptr;
    QComboBox *CB_NOTATION = nullptr;
    QComboBox *CB_ENCODING = nullptr;
    QCheckBox *CB_HEADER = nullptr;
    QCheckBox *CB_CODE_TEXT = nullptr;
    QPlainTextEdit *E_PREVIEW = nullptr;
    QPushButton *BB_OUT = nullptr;
    QPushButton *BB_CLOSE = nullptr;

protected:
    void showFirst() override;
    QWidget *firstField() const override;

private:
    void fill();
    void showState();
    void fillLayouts(const QString &select);
    void layoutChosen(int index);
    void moveRow(int from, int to);
    void updatePreview();

    PayPeriod::YearMonth m_month;
    PayrollExport::PeriodState m_state;
    QList<PayrollLines::Employee> m_employees;
    QList<PayrollLines::Layout> m_layouts;
    bool m_showing = false;
};

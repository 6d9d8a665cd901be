#pragma once

#include "cardsheet.h"
#include "clockpunch.h"
#include "dialogpunchprompter.h"
#include "mdichild.h"
#include "missingclockout.h"
#include "payperiod.h"
#include "spreadsheetexportcommand.h"

#include <QDate>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

class DataGrid;
class FormBehaviour;
class GridFooter;
class HintSwitch;
class MainServices;
class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class RecordSetModel;
struct GridCell;

// The monthly card sheet: the child window at which employees punch in and out and at
// which staff look at one employee's cards of one pay period. A running clock with the
// database server's time and the list of active employees stand at the top, the read-only
// grid of one line per day in the middle with the forgotten clock-outs marked, the month's
// totals below it, the month with its previous and next buttons at the bottom. The sheet itself is a
// CardSheet over CDS_CLOCKLOG, shared with the card editor and the outputs; punches go through ClockPunch
// with the clock-in and clock-out dialogs.
class TF_clocklog final : public QWidget, public MdiChild
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 391;
    static constexpr int ClientHeight = 660;
    static constexpr int ClockInterval = 1000; // milliseconds between two readings of the server clock

    explicit TF_clocklog(MainServices &services, QWidget *parent = nullptr);
    ~TF_clocklog() override;
    Q_DISABLE_COPY_MOVE(TF_clocklog)

    // The open sheet, with the selected card as the current row of its record set.
    CardSheet &sheet() { return m_sheet; }

    // MdiChild
    QMenu *mergedMenu() const override { return MainMenu; }
    void A_GRID_COLOR_CHANGE() override;
    void setShowHint(bool show) override;
    bool showsHints() const;

    // What happens each time the window becomes the active child window: the main window is
    // repainted, hints follow ShowHint and the employee list is read again, which leaves no
    // employee chosen and no sheet open.
    void FormActivate();

    // The commands of the window's actions.
    void A_IN_TIMEExecute();
    void A_OUT_TIMEExecute();
    // Runs one kind of punch once, never two at a time.
    void punch(ClockPunch::Result (ClockPunch::*kind)(const QDateTime &));
    void A_LOADExecute();
    void A_DELETEExecute();
    void A_RIREKIExecute();
    void A_ZENGETSUExecute();
    void A_YOKUGETSUExecute();
    void A_EXCELExecute();
    void A_CSV_OUTExecute();
    void A_CLOSEExecute();
    void A_DATA_OPENExecute();
    void A_SYAIN_LOADExecute();
    void A_CAPTION_WRITEExecute();
    // What the employee box shows, and F1 and F2 say, while no active employee exists.
    static QString noEmployeeText();
    // One tick of the clock.
    void Timer1Timer();
    // The day turned from before to after: a sheet on the period that just ended moves on.
    void followPayPeriod(const QDate &before, const QDate &after);

    // The punch clock's date the marks of forgotten clock-outs are judged by: read when a
    // sheet opens, taken from every punch, read again when the server's day changes.
    QDate clockDate() const { return m_clockDate; }
    // Why the card of a row of the sheet counts as a forgotten clock-out, or Reason::None.
    MissingClockOut::Reason missingClockOut(int row) const;
    // Who opens a written spreadsheet (the desktop's program unless a test says otherwise).
    void setSpreadsheetOpener(SpreadsheetExportCommand::FileOpener opener);

    QToolBar *ToolBar1 = nullptr;
    QToolButton *TB_IN_TIME = nullptr;
    QToolButton *TB_OUT_TIME = nullptr;
    QLabel *L_TIME = nullptr;
    QComboBox *CB_SYAIN_NAME = nullptr;
    // Shows retired employees in the list too, for their last month's cards.
    QCheckBox *CHK_TAISYOKU = nullptr;
    DataGrid *RxDBGrid1 = nullptr;
    GridFooter *P_TOTALS = nullptr;
    QLabel *L_SUM_DAYS = nullptr;
    QLabel *L_SUM_KINMU_TIME = nullptr;
    QLabel *L_SUM_KYUKEI_TIME = nullptr;
    QLabel *L_SUM_JITSUDO_TIME = nullptr;
    QToolButton *BB_ZENGETSU = nullptr;
    QLabel *L_MONTH = nullptr;
    QToolButton *BB_YOKUGETSU = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QMenu *MainMenu = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QTimer *Timer1 = nullptr;

    QAction *A_IN_TIME = nullptr;
    QAction *A_OUT_TIME = nullptr;
    QAction *A_LOAD = nullptr;
    QAction *A_DELETE = nullptr;
    QAction *A_RIREKI = nullptr;
    QAction *A_ZENGETSU = nullptr;
    QAction *A_YOKUGETSU = nullptr;
    QAction *A_EXCEL = nullptr;
    QAction *A_CSV_OUT = nullptr;
    QAction *A_CLOSE = nullptr;
    QAction *A_DATA_OPEN = nullptr;
    QAction *A_SYAIN_LOAD = nullptr;
    QAction *A_CAPTION_WRITE = nullptr;

    // The window's own cell texts and colours: the weekend in the weekday cell, break and
    // actual time by the company's display mode.
    static void cardCell(const QString &fieldName, const QVariant &rawValue, int displayMode, GridCell &cell);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *makeAction(const QString &objectName, const QString &caption, const QString &hint,
                        void (TF_clocklog::*handler)());
    void createActions();
    void createControls();
    GridFooter *createTotals();
    void createMenus();
    void FormCreate();
    void followMdiArea();
    void subWindowActivated(QMdiSubWindow *window);
    bool belongs(const QObject *object) const;
    bool typeIntoEmployeeList(const QKeyEvent *event);
    void CB_SYAIN_NAMESelect();
    void fitEmployeeBoxFont();
    void sheetOpened();
    // The totals and the marks after any change of the sheet's cards.
    void cardsChanged();
    void followClockDate(const QDate &date);
    QWidget *createRetiredSwitch(QWidget *parent);
    void CHK_TAISYOKUClick();
    void showPeriod(const PayPeriod::YearMonth &period);
    void returnToPunchPeriod(const PayPeriod::YearMonth &beforePunch, const QDate &punchDay);
    void showConflict();
    void showConnection(bool connected);
    bool sheetHasCards() const;
    // Runs a command; an error it raises goes to the default error report.
    template <typename Action> bool report(Action &&action);

    MainServices &m_services;
    CardSheet m_sheet;
    DialogPunchPrompter m_prompter;
    ClockPunch m_punch;
    SpreadsheetExportCommand m_spreadsheet;
    RecordSetModel *m_model = nullptr;
    QAction *m_gridColorChange = nullptr;
    FormBehaviour *m_form = nullptr;
    HintSwitch *m_hints = nullptr;
    QPointer<QMdiSubWindow> m_subWindow;
    QDate m_clockDate;
    QDate m_lastTickDate;
    // The employee's latest arrival after the shown period: a later arrival for every open
    // card of the sheet.
    QDate m_arrivalAfterPeriod;
    bool m_active = false;
    bool m_punching = false;
    QString m_typed;
    QElapsedTimer m_typing;
};

// The card sheet while it exists; set and cleared by the window itself.
extern TF_clocklog *F_clocklog;

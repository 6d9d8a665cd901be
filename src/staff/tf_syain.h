#pragma once

#include "mdichild.h"
#include "syainlistquery.h"

#include <QPointer>
#include <QStyle>
#include <QWidget>

class DataGrid;
class HintSwitch;
class KanaTabControl;
class MainServices;
class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class RecordSet;
class RecordSetModel;

// The employee list, a child window of the main window: every employee in a grid, narrowed
// by the first kana of the reading, sorted by a click on any title, with commands to add,
// edit (through the employee editor) and delete employees with all their cards. It loads
// at its first activation and, when AutoRefresh is on, re-reads at every later one, so
// that employees added on another PC appear.
class TF_syain final : public QWidget, public MdiChild
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 944;
    static constexpr int ClientHeight = 602;

    explicit TF_syain(MainServices &services, QWidget *parent = nullptr);
    ~TF_syain() override;
    Q_DISABLE_COPY_MOVE(TF_syain)

    // MdiChild
    QMenu *mergedMenu() const override { return m_fileMenu; }
    void A_GRID_COLOR_CHANGE() override;
    void setShowHint(bool show) override;

    // What runs when the window becomes the active child: the first time it loads the list,
    // later it re-reads it when AutoRefresh is "True". The MDI area's activation calls it.
    void FormActivate();

    const SyainListQuery &query() const { return m_query; }
    // Off while the list loads or an editor is open; while on, every change of the list's
    // current row or data repaints the grid.
    bool repaintOnChange() const { return m_repaintOnChange; }
    bool firstActivationPending() const { return m_firstActivation; }
    bool showsHints() const;

    DataGrid *RxDBGrid1 = nullptr;
    KanaTabControl *TC_KANA = nullptr;
    QStatusBar *SB_SHITA = nullptr;
    QLabel *SB_SHITA_PANEL1 = nullptr;
    QLabel *SB_SHITA_PANEL2 = nullptr;
    QLabel *SB_SHITA_PANEL3 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *TB_INSERT = nullptr;
    QToolButton *TB_LOAD = nullptr;
    QToolButton *TB_DELETE = nullptr;
    QToolButton *TB_CLOSE = nullptr;
    QMenu *PopupMenu1 = nullptr;

    QAction *A_INSERT = nullptr;
    QAction *A_LOAD = nullptr;
    QAction *A_DELETE = nullptr;
    QAction *A_ALL = nullptr;
    QAction *A_CSV_OUT = nullptr;
    QAction *A_CLOSE = nullptr;
    QAction *A_EXCEL = nullptr;
    // A_GRID_COLOR_CHANGE as an action object, for callers that run the window's actions.
    QAction *A_GRID_COLOR_CHANGE_ACTION = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *makeAction(const QString &name, const QString &caption, const QString &hint,
                        const QKeySequence &key, void (TF_syain::*handler)());
    QToolButton *makeToolButton(QAction *action, const QString &caption);
    void createControls();
    void createMenus();
    void watchActivation();

    void A_INSERTExecute();
    void A_LOADExecute();
    void A_DELETEExecute();
    void A_ALLExecute();
    void A_CSV_OUTExecute();
    void A_CLOSEExecute();
    void A_EXCELExecute();

    void titleClicked(const QString &fieldName);
    void tabChanged(int index);
    // Opens the editor modally and, when it saved, re-reads the list onto the saved row.
    void runEditor(const QString &syainId, const QString &code, const QString &caption, const QColor &colour);
    void showCount();
    void updateActions();
    bool listHasRows() const;
    RecordSet &CDS_Q_SYAIN() const;

    MainServices &m_services;
    SyainListQuery m_query;
    RecordSetModel *m_model = nullptr;
    HintSwitch *m_hints = nullptr;
    QMenu *m_fileMenu = nullptr;
    QPointer<QMdiSubWindow> m_subWindow;
    QPointer<QMdiSubWindow> m_lastActive;
    bool m_firstActivation = false;
    bool m_repaintOnChange = false;
    bool m_watching = false;
    bool m_everShown = false;
    bool m_activating = false;
};

// The employee list while it exists; set and cleared by the window itself.
extern TF_syain *F_syain;

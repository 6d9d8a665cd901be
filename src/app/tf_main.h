#pragma once

#include "cardstore.h"
#include "interaction.h"
#include "mainservices.h"
#include "settingscopies.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class DataModules;
class MdiChild;
class ProcessRunner;
class QAction;
class QMdiArea;
class QMenu;
class SettingsStore;
class TimeSource;

// The main window: the MDI frame that holds the card sheet and the employee list, the
// commands that open every other window, and the state and operations all windows share.
// Creating it reads the settings, places the window, connects both databases, brings the
// schema up to date and opens the master caches; any failure there leaves the Limited
// state, in which only the environment settings are added to the commands always available.
class TF_main final : public QMainWindow, public MainServices
{
    Q_OBJECT

public:
    TF_main(DataModules &data, SettingsStore &store, Interaction &interaction, ProcessRunner &runner,
            QWidget *parent = nullptr);
    ~TF_main() override;
    Q_DISABLE_COPY_MOVE(TF_main)

    // Main window size of a first start (407 × 692) and of a start without a usable saved
    // place (407 × 693, at 10, 10).
    static constexpr int kWidth = 407;
    static constexpr int kFirstHeight = 692;
    static constexpr int kFallbackHeight = 693;
    static constexpr int kFallbackTop = 10;
    static constexpr int kFallbackLeft = 10;

    // MainServices
    Interaction &interaction() override { return m_interaction; }
    DataModules &data() override { return m_data; }
    SettingsCopies &settings() override { return m_copies; }
    SettingsStore &store() override { return m_store; }
    ProcessRunner &processRunner() override { return m_runner; }
    QWidget *mainWidget() override { return this; }
    void repaintMain() override;
    bool PASSWORD_CHK() override;
    QDateTime punchTime() override;
    void beginProgress(const QString &caption) override;
    void endProgress() override;
    void offerProgressCancel() override;
    bool progressCancelled() const override;
    bool firstChild() const override { return m_firstChild; }
    QColor panelBorderColor() const override { return m_panelBorderColor; }
    QString GetProductVersion() const override;
    QString GetMyDocFolderPath() const override;
    QString dataFile(const QString &relativePath) const override;
    QString serverVersion() const override { return m_serverVersion; }

    // The NTP server's time as a local wall-clock value, or the database server's when the
    // query fails.
    QDateTime GetSNTPTime(const QString &host);

    // Asks the database server for its version and the database's on-disk structure
    // version through an attachment of its own; errors pass to the caller.
    void GET_FIREBIRD_VERSION();
    QString odsVersion() const { return m_odsVersion; }

    // True when start-up could not connect, upgrade or open the caches.
    bool startupFailed() const { return m_startupFailed; }
    // The locations composed at start-up.
    QString databaseLocation() const { return m_dbLocation; }
    QString postalLocation() const { return m_zipLocation; }

    // Hint display (tooltips) of the main window; the dialogs take theirs from it.
    bool showHint() const { return m_showHint; }
    void setShowHint(bool show);

    // The colour chooser's sixteen custom colours, six hex digits blue-green-red each.
    ColourChooserState &ColorDialog1() override { return m_colourChooser; }
    // Settings of the shared file dialogs; the export windows set them before each use.
    Interaction::FileRequest SaveDialog1;
    Interaction::FileRequest OpenDialog1;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    // The card sheet and employee list sub-windows while they are open.
    QMdiSubWindow *clocklogWindow() const { return m_clocklogWindow; }
    QMdiSubWindow *syainWindow() const { return m_syainWindow; }

    // Shows the window at start, maximised again when it was maximised at the last exit.
    void showAtStart();
    // A later start of the program asked this copy to come forward.
    void restoreFromSecondStart();

    QAction *A_CLOCKLOG = nullptr;
    QAction *A_TERMINAL = nullptr;
    QAction *A_M_SYAIN = nullptr;
    QAction *A_M_KAISYA = nullptr;
    QAction *A_KANKYO = nullptr;
    QAction *A_BACKUP = nullptr;
    QAction *A_RESTORE = nullptr;
    QAction *A_CLOSE = nullptr;
    QAction *A_MANUAL = nullptr;
    QAction *A_HOMEPAGE = nullptr;
    QAction *A_SYSINFO = nullptr;
    QAction *A_AUTO_BACKUP = nullptr;
    QAction *A_CHILD_COUNT = nullptr;
    QAction *A_ENABLED = nullptr;
    QAction *A_FB_SVC_CHK = nullptr;

    QAction *WindowCascade1 = nullptr;
    QAction *WindowTileHorizontal1 = nullptr;
    QAction *WindowTileVertical1 = nullptr;
    QAction *WindowMinimizeAll1 = nullptr;
    QAction *WindowArrange1 = nullptr;

    QMenu *ProcessMenu = nullptr;
    QMenu *OutputMenu = nullptr;
    QMenu *WindowMenu = nullptr;
    QMenu *HelpMenu = nullptr;

    // Text of the error shown when a database cannot be connected at start-up: what to check
    // for the embedded engine (the file at location) or for a server, and Firebird's reason.
    static QString connectionErrorText(const QString &location, const QString &reason);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The message of a card change settled after its answer was lost, with whose card and
    // which day it is.
    QString settledCardText(const CardStore::Result &result) const;
    void createActions();
    void createMenus();
    QAction *makeAction(const QString &objectName, const QString &caption, const QString &hint, bool enabled,
                        void (TF_main::*handler)());

    void FormCreate();
    void serverClockChecked(const QString &warning);
    void placeWindow(bool firstTime);
    // Connects both databases; the locations given are created first when they are missing
    // and are the defaults of a new installation.
    bool connectDatabases(const QString &newAttendance, const QString &newPostal);
    void FormActivate();
    // The last step of the first activation: the card sheet (or the punch terminal).
    void openFirstWindow();
    void FormCloseQuery();
    void saveWindowPlace();
    // Writes the settings store; a failed write is reported (once a run), the previous file stays.
    void syncStore();
    // Disables every enabled command, the menus and the child windows, or gives them back.
    void holdCommands(bool hold);

    void A_CLOCKLOGExecute();
    void A_M_SYAINExecute();
    void A_M_KAISYAExecute();
    void A_KANKYOExecute();
    void A_TERMINALExecute();
    void A_BACKUPExecute();
    void A_RESTOREExecute();
    void A_CLOSEExecute();
    void A_MANUALExecute();
    void A_HOMEPAGEExecute();
    void A_SYSINFOExecute();
    void A_AUTO_BACKUPExecute();
    void A_CHILD_COUNTExecute();
    void A_ENABLEDExecute();
    void A_FB_SVC_CHKExecute();

    // Opens the child once (reusing it while it is open) and brings it to the front. The
    // command is disabled while this runs.
    void openChild(QPointer<QMdiSubWindow> &slot, QAction *command, const std::function<QWidget *()> &create);
    void forEachListChild(const std::function<void(QWidget &, MdiChild *)> &visit);

    void cascade();
    void tile(Qt::Orientation orientation);
    void minimizeAll();
    void arrangeIcons();
    void fillWindowMenu();
    void updateWindowCommands();
    void mergeChildMenu(QMdiSubWindow *window);

    DataModules &m_data;
    SettingsStore &m_store;
    Interaction &m_interaction;
    ProcessRunner &m_runner;
    std::unique_ptr<TimeSource> m_timeSource;

    SettingsCopies m_copies;
    ColourChooserState m_colourChooser;
    QString m_dbLocation;
    QString m_zipLocation;
    QString m_serverVersion;
    QString m_odsVersion;
    QColor m_panelBorderColor;
    bool m_startupFailed = false;
    bool m_firstActivation = true;
    bool m_firstChild = false;
    bool m_showHint = true;
    bool m_startMaximized = false;
    bool m_closed = false;
    bool m_closing = false;
    // The first activation has yet to enable the commands.
    bool m_enablePending = false;
    bool m_serverClockWarned = false;
    bool m_storeFailureShown = false;
    // Progress windows open: while above 0 a tool runs and the commands are held.
    int m_progressDepth = 0;
    QList<QPointer<QAction>> m_heldCommands;

    QMdiArea *m_mdiArea = nullptr;
    QPointer<QMdiSubWindow> m_clocklogWindow;
    QPointer<QMdiSubWindow> m_syainWindow;
    QPointer<QAction> m_mergedMenu;
    QList<QAction *> m_windowListActions;
};

// The main window while it exists; set and cleared by the window itself.
extern TF_main *F_main;

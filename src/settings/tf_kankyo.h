#pragma once

#include <QDialog>
#include <QStringList>

class ColourField;
class FormBehaviour;
class HintSwitch;
class MainServices;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The environment settings dialog: display options and colours, the automatic backup, the
// database server's location and the time source of punches, all of them per-user settings.
// It shows the main window's copies, and only OK changes anything: the copies first, then
// the settings store. Two buttons act at once: the grid reset deletes the saved grid
// layouts, the colour reset puts the default colours into the colour fields. Connection
// settings take effect at the next start, because the database locations are composed
// only then.
class TF_kankyo final : public QDialog
{
    Q_OBJECT

public:
    enum Page { DisplayPage = 0, BackupPage = 1, ServerPage = 2 };

    // The colour the main window's chooser starts on before it was first used.
    static constexpr int InitialChooserColour = 16439006;

    // customColours are the main window's colour chooser's sixteen custom colours: the
    // chooser keeps what the user defines in them even when the dialog is cancelled, and
    // OK writes them to the store.
    TF_kankyo(MainServices &services, QStringList &customColours, QWidget *parent = nullptr);
    ~TF_kankyo() override;
    Q_DISABLE_COPY_MOVE(TF_kankyo)

    // Set by a successful OK, clear after showing and after Cancel or the close box.
    bool okFlag() const { return m_ok; }

    // The colour the chooser opens with: the one last chosen in it, which the owner keeps
    // from one use of the dialog to the next.
    int chooserColour() const { return m_chooserColour; }
    void setChooserColour(int bgr) { m_chooserColour = bgr; }

    QTabWidget *PageControl1 = nullptr;

    // Page "表示(&V)"
    QGroupBox *GroupBox1 = nullptr;
    QCheckBox *CB_HINT = nullptr;
    QCheckBox *CB_GRID = nullptr;
    QPushButton *Button4 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    ColourField *P_C_TITLE_FROM = nullptr;
    ColourField *P_C_119 = nullptr;
    ColourField *P_C_201 = nullptr;
    ColourField *P_C_TITLE = nullptr;
    ColourField *P_C_TITLE_FONT = nullptr;
    ColourField *P_C_READONLY = nullptr;
    QPushButton *Button3 = nullptr;

    // Page "バックアップ(&B)"
    QGroupBox *GroupBox3 = nullptr;
    QCheckBox *CB_BACKUP = nullptr;
    QLineEdit *VNE_MAX_SU = nullptr;
    QLineEdit *E_BACKUP_PASS = nullptr;
    // The folder button inside E_BACKUP_PASS.
    QAction *E_BACKUP_PASS_Button = nullptr;
    QComboBox *CB_AUTOBACKUPDISPLAY = nullptr;

    // Page "サーバ(&S)"
    QGroupBox *GroupBox4 = nullptr;
    QComboBox *CB_CONNECT = nullptr;
    QComboBox *CB_SV_NAME = nullptr;
    QLineEdit *VNE_IP1 = nullptr;
    QLineEdit *VNE_IP2 = nullptr;
    QLineEdit *VNE_IP3 = nullptr;
    QLineEdit *VNE_IP4 = nullptr;
    QComboBox *CB_OS = nullptr;
    QLabel *L_SETSUZOKU = nullptr;
    QComboBox *CB_SERVER = nullptr;
    QLabel *L_PROTOCOL = nullptr;
    // On the server page while the embedded engine is in use.
    QLabel *L_EMBEDDED = nullptr;
    static QString embeddedNotice();
    QComboBox *CB_PROTOCOL = nullptr;
    QGroupBox *GroupBox5 = nullptr;
    QCheckBox *CB_NTP = nullptr;
    QCheckBox *CB_PLAIN_WIRE = nullptr;
    // The PCs' own database user on the server (TF_server_setup); acts at once.
    QPushButton *BB_SERVER_SETUP = nullptr;
    QComboBox *CB_NTPSERVER = nullptr;
    QLineEdit *VNE_NTP_TOLERANCE = nullptr;

    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // キャンセル

    QAction *A_IMEMODE = nullptr;
    QAction *A_IMEMODE_TRIGGER = nullptr;
    // F1: the connection and protocol rows of the server page.
    QAction *A_SHOW_CONNECTION = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    QWidget *createDisplayPage();
    QWidget *createBackupPage();
    QWidget *createServerPage();
    void createEmbeddedNotice(int top);
    void showEmbeddedNotice();
    QLabel *addCaption(QWidget *parent, const QString &text, QWidget *buddy, int left, int top, int width);
    QComboBox *makeList(QWidget *parent, const char *name, const QStringList &items, bool editable, int left,
                        int top, int width, const QString &hint);
    QLineEdit *makeDigits(QWidget *parent, const char *name, int left, int top, int width,
                          const QString &hint);
    ColourField *makeColourField(QWidget *parent, const char *name, int left, int top);
    void setTabOrders();

    void FormShow();
    void fillFromCopies();
    void colourClicked(ColourField *field);
    void Button3Click();
    void Button4Click();
    void folderButtonClick();
    void showConnection();
    void serverSetupClick();

    // The first failing check, with its page, focus and warning; false when one failed.
    bool check();
    bool refuse(Page page, QWidget *focus, const QString &warning);
    void updateCopies();
    void writeStore();
    void Button1Click();
    void Button2Click();

    MainServices &m_services;
    QStringList &m_customColours;
    FormBehaviour *m_form = nullptr;
    HintSwitch *m_hints = nullptr;
    int m_chooserColour = InitialChooserColour;
    bool m_ok = false;
};

// The environment settings dialog while it is open; set and cleared by the dialog itself.
extern TF_kankyo *F_kankyo;

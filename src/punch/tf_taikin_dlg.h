#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

class FormBehaviour;
class MainServices;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The clock-out confirmation: who punches, the rounded leaving time, the break taken (none
// or one of the company's two lengths) and a remark. Only OK with a break chosen sets
// confirmed(). A remark that Windows-31J cannot hold is refused at OK and the dialog stays
// open with it.
class TF_taikin_dlg final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 331;
    static constexpr int ClientHeight = 283;

    explicit TF_taikin_dlg(MainServices &services, QWidget *parent = nullptr);
    ~TF_taikin_dlg() override;
    Q_DISABLE_COPY_MOVE(TF_taikin_dlg)

    void setEmployeeText(const QString &employeeText);
    void setPunchTime(const QDateTime &leaving);
    // Captions of the two company break lengths, as the display mode writes them.
    void setBreakCaptions(const QString &first, const QString &second);
    void setRemark(const QString &remark);
    QString remark() const;
    // 0 for "なし", 1 and 2 for the company's lengths, -1 when no button is selected.
    int breakChoice() const;
    bool confirmed() const { return m_confirmed; }

    QLabel *L_SYAIN_NAME = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *L_IN_TIME = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RB_KYUKEI_TIME0 = nullptr;
    QRadioButton *RB_KYUKEI_TIME1 = nullptr;
    QRadioButton *RB_KYUKEI_TIME2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *E_BIKOU = nullptr;
    QPushButton *BB_OK = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BB_OKClick();

    MainServices &m_services;
    FormBehaviour *m_form = nullptr;
    bool m_confirmed = false;
};

// The clock-out dialog while it is open; set and cleared by the dialog itself.
extern TF_taikin_dlg *F_taikin_dlg;

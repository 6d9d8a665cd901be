#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

class FormBehaviour;
class MainServices;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

// The clock-in confirmation: who punches, the rounded arrival and a remark. Only OK sets
// confirmed(); Cancel, Escape and the close box leave it false, so that nothing is written.
// A remark that Windows-31J cannot hold is refused at OK and the dialog stays open with it.
class TF_syukkin_dlg final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 331;
    static constexpr int ClientHeight = 204;

    explicit TF_syukkin_dlg(MainServices &services, QWidget *parent = nullptr);
    ~TF_syukkin_dlg() override;
    Q_DISABLE_COPY_MOVE(TF_syukkin_dlg)

    // The employee list's text ("0001. 山田"); the dialog adds "　さん".
    void setEmployeeText(const QString &employeeText);
    void setPunchTime(const QDateTime &arrival);
    void setRemark(const QString &remark);
    QString remark() const;
    bool confirmed() const { return m_confirmed; }

    QLabel *L_SYAIN_NAME = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *L_IN_TIME = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *E_BIKOU = nullptr;
    QPushButton *BB_OK = nullptr;
    QPushButton *Button2 = nullptr;
    QAction *A_IMEMODE = nullptr;
    QAction *A_IMEMODE_TRIGGER = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BB_OKClick();

    MainServices &m_services;
    FormBehaviour *m_form = nullptr;
    bool m_confirmed = false;
};

// The clock-in dialog while it is open; set and cleared by the dialog itself.
extern TF_syukkin_dlg *F_syukkin_dlg;

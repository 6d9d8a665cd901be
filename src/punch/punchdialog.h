#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

class FormBehaviour;
class MainServices;
class QLabel;
class QLineEdit;
class QPushButton;

// What the clock-in and clock-out confirmations share: who punches, the rounded time in
// large letters, a remark, OK and Cancel. Only OK, after the checks of the dialog, sets
// confirmed(); Cancel, Escape and the close box leave it false, so that nothing is written.
// A remark that Windows-31J cannot hold is refused at OK and the dialog stays open with it.
class PunchDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 331;

    // The employee list's text ("0001. 山田"); the dialog adds "　さん".
    void setEmployeeText(const QString &employeeText);
    void setPunchTime(const QDateTime &time);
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
    // The warning about the database server's clock, in red below the buttons while the
    // server's clock is off; null while it agrees with this PC's.
    QLabel *L_CLOCK_WARNING = nullptr;

protected:
    // caption: "出勤" or "退勤", as the window title and beside the time.
    PunchDialog(MainServices &services, const QString &caption, int clientHeight, QWidget *parent);

    // The name, question and time at the top. The dialogs create their widgets in tab
    // order, so each calls these two itself with its own controls in between.
    void createHeader(const QString &caption);
    // previous: the control the remark follows in tab order, if not the one created last.
    void createRemarkAndButtons(int remarkTop, int buttonsTop, QWidget *previous = nullptr);
    // A dialog's own check at OK, before the remark's; false keeps the dialog open.
    virtual bool acceptable() { return true; }

    void showEvent(QShowEvent *event) override;

    MainServices &m_services;
    FormBehaviour *m_form = nullptr;

private:
    void BB_OKClick();
    void addClockWarning(int top);

    bool m_confirmed = false;
};

#pragma once

#include "fixeddialog.h"

class CaptionCell;
class FormBehaviour;
class MainServices;
class QAction;
class QLineEdit;
class QPushButton;
class QTimer;

// The administrator password prompt in front of every guarded command. It checks the typed
// text against the password's salted hash, or the company record's password exactly where no
// hash is stored yet; a wrong text may be tried again any number of times, each after a pause
// of about a second (WrongPasswordDelay). Only OK with the right password sets passed(); Cancel and the close
// box leave it false, and Escape does nothing.
class TF_password final : public FixedDialog
{
    Q_OBJECT

public:
    explicit TF_password(MainServices &services, QWidget *parent = nullptr);
    ~TF_password() override;
    Q_DISABLE_COPY_MOVE(TF_password)

    bool passed() const { return m_passed; }
    // True during the pause after a wrong password, while the field and OK are disabled.
    bool waiting() const { return m_waiting; }

    CaptionCell *LMDSimplePanel2 = nullptr;
    QLineEdit *E_password = nullptr;
    QPushButton *BB_OK = nullptr;
    QPushButton *BB_CANCEL = nullptr;
    QAction *A_IMEMODE = nullptr;
    QAction *A_IMEMODE_TRIGGER = nullptr;

protected:
    QWidget *firstField() const override;

private:
    void BB_OKClick();
    void setTrying(bool enabled);
    void retryAllowed();

    MainServices &m_services;
    FormBehaviour *m_form = nullptr;
    bool m_passed = false;
    bool m_waiting = false;
    QTimer *m_retryTimer = nullptr;
};

// The password prompt while it is open; set and cleared by the dialog itself.
extern TF_password *F_password;

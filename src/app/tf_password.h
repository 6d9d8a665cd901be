#pragma once

#include "fixeddialog.h"

class CaptionCell;
class FormBehaviour;
class MainServices;
class QAction;
class QLineEdit;
class QPushButton;

// The administrator password prompt in front of every guarded command. It compares the
// typed text with the company record's password exactly; a wrong text may be tried again any
// number of times. Only OK with the right password sets passed(); Cancel and the close box
// leave it false, and Escape does nothing.
class TF_password final : public FixedDialog
{
    Q_OBJECT

public:
    explicit TF_password(MainServices &services, QWidget *parent = nullptr);
    ~TF_password() override;
    Q_DISABLE_COPY_MOVE(TF_password)

    bool passed() const { return m_passed; }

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

    MainServices &m_services;
    FormBehaviour *m_form = nullptr;
    bool m_passed = false;
};

// The password prompt while it is open; set and cleared by the dialog itself.
extern TF_password *F_password;

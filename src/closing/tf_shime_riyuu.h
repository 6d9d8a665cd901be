#pragma once

#include "fixeddialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The reason for reopening a closed pay period: one line, required, kept with the period and
// in the correction history.
class TF_shime_riyuu final : public FixedDialog
{
    Q_OBJECT

public:
    // period: the month and days being reopened, as the window shows them.
    TF_shime_riyuu(MainServices &services, const QString &period, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TF_shime_riyuu)

    // The reason typed, trimmed; only meaningful after the dialog was accepted.
    QString reason() const;

    QLabel *L_PERIOD = nullptr;
    QLineEdit *E_RIYUU = nullptr;
    QPushButton *BB_OK = nullptr;
    QPushButton *BB_CANCEL = nullptr;

    void A_OKExecute();

protected:
    QWidget *firstField() const override;
};

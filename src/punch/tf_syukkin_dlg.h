#pragma once

#include "punchdialog.h"

class QAction;

// The clock-in confirmation: who punches, the rounded arrival and a remark.
class TF_syukkin_dlg final : public PunchDialog
{
    Q_OBJECT

public:
    static constexpr int ClientHeight = 204;

    explicit TF_syukkin_dlg(MainServices &services, QWidget *parent = nullptr);
    ~TF_syukkin_dlg() override;
    Q_DISABLE_COPY_MOVE(TF_syukkin_dlg)

    QAction *A_IMEMODE = nullptr;
    QAction *A_IMEMODE_TRIGGER = nullptr;
};

// The clock-in dialog while it is open; set and cleared by the dialog itself.
extern TF_syukkin_dlg *F_syukkin_dlg;

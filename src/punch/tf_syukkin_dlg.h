#pragma once

#include "punchdialog.h"

class QAction;

// The clock-in confirmation: who punches, the rounded arrival and a remark, and a notice when
// the employee forgot to clock out before. The notice only informs: OK punches as always.
class TF_syukkin_dlg final : public PunchDialog
{
    Q_OBJECT

public:
    static constexpr int ClientHeight = 204;
    // The room the notice takes; the remark and the buttons move down by it.
    static constexpr int NoticeHeight = 40;

    explicit TF_syukkin_dlg(MainServices &services, QWidget *parent = nullptr);
    ~TF_syukkin_dlg() override;
    Q_DISABLE_COPY_MOVE(TF_syukkin_dlg)

    // Shows the notice below the time; an empty text shows none. Set before the dialog shows.
    void setNotice(const QString &notice);

    QLabel *L_NOTICE = nullptr;

    QAction *A_IMEMODE = nullptr;
    QAction *A_IMEMODE_TRIGGER = nullptr;
};

// The clock-in dialog while it is open; set and cleared by the dialog itself.
extern TF_syukkin_dlg *F_syukkin_dlg;

#pragma once

#include "punchdialog.h"

class QGroupBox;
class QRadioButton;

// The clock-out confirmation: who punches, the rounded leaving time, the break taken (none
// or one of the company's two lengths) and a remark. OK counts only with a break chosen.
class TF_taikin_dlg final : public PunchDialog
{
    Q_OBJECT

public:
    static constexpr int ClientHeight = 283;

    explicit TF_taikin_dlg(MainServices &services, QWidget *parent = nullptr);
    ~TF_taikin_dlg() override;
    Q_DISABLE_COPY_MOVE(TF_taikin_dlg)

    // Captions of the two company break lengths, as the display mode writes them.
    void setBreakCaptions(const QString &first, const QString &second);
    // 0 for "なし", 1 and 2 for the company's lengths, -1 when no button is selected.
    // The button selected when shown: 0 none (the default), 1 and 2 the company's lengths.
    void setBreakChoice(int choice);
    int breakChoice() const;

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RB_KYUKEI_TIME0 = nullptr;
    QRadioButton *RB_KYUKEI_TIME1 = nullptr;
    QRadioButton *RB_KYUKEI_TIME2 = nullptr;

protected:
    bool acceptable() override;
};

// The clock-out dialog while it is open; set and cleared by the dialog itself.
extern TF_taikin_dlg *F_taikin_dlg;

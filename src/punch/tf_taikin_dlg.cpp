/*
 * Builds the clock-out confirmation on top of PunchDialog and guards its OK. The constructor lays
 * out the header, the three break buttons and the remark, then publishes the dialog through
 * F_taikin_dlg, which the destructor clears again. A caller fills in the captions and the selected
 * break, and reads the result back with breakChoice(); acceptable() uses the same number to decide
 * whether OK may go on.
 */
#include "tf_taikin_dlg.h"

#include "formbehaviour.h"
#include "interaction.h"
#include "mainservices.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

TF_taikin_dlg *F_taikin_dlg = nullptr;

namespace {

// The buttons exclude each other because they share one parent, as Qt groups radio buttons by
// parent.
QRadioButton *breakButton(const QString &name, const QString &caption, int x, QWidget *parent)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, 24, 88, 22);
    return button;
}

} // namespace

TF_taikin_dlg::TF_taikin_dlg(MainServices &services, QWidget *parent)
    : PunchDialog(services, QStringLiteral("退勤"), ClientHeight, parent)
{
    setObjectName(QStringLiteral("F_taikin_dlg"));
    createHeader(QStringLiteral("退勤"));

    GroupBox1 = new QGroupBox(QStringLiteral("休憩時間"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(16, 110, 299, 60);
    RB_KYUKEI_TIME0 = breakButton(QStringLiteral("RB_KYUKEI_TIME0"), QStringLiteral("なし"), 16, GroupBox1);
    RB_KYUKEI_TIME1 = breakButton(QStringLiteral("RB_KYUKEI_TIME1"), {}, 108, GroupBox1);
    RB_KYUKEI_TIME2 = breakButton(QStringLiteral("RB_KYUKEI_TIME2"), {}, 200, GroupBox1);
    RB_KYUKEI_TIME0->setChecked(true);

    // Comes after the break buttons, since the first of them is passed in.
    createRemarkAndButtons(190, 236, RB_KYUKEI_TIME0);

    // The remark is coloured while focused; this dialog has no input-method actions, the
    // toolkit alone switches the method by the field's mode.
    m_form = new FormBehaviour(*this, m_services.settings(),
                               FormBehaviour::Options{.keyNavigation = false, .imeActions = false});
    m_form->addField(E_BIKOU, ImeMode::Open);

    RB_KYUKEI_TIME0->setFocus();
    F_taikin_dlg = this;
}

TF_taikin_dlg::~TF_taikin_dlg()
{
    if (F_taikin_dlg == this)
        F_taikin_dlg = nullptr;
}

void TF_taikin_dlg::setBreakCaptions(const QString &first, const QString &second)
{
    RB_KYUKEI_TIME1->setText(first);
    RB_KYUKEI_TIME2->setText(second);
}

// A choice outside 0 to 2 selects the first button: 5 and -1 both end as 0.
void TF_taikin_dlg::setBreakChoice(int choice)
{
    QRadioButton *buttons[] = {RB_KYUKEI_TIME0, RB_KYUKEI_TIME1, RB_KYUKEI_TIME2};
    QRadioButton *chosen = buttons[choice >= 0 && choice <= 2 ? choice : 0];
    chosen->setChecked(true);
    chosen->setFocus();
}

int TF_taikin_dlg::breakChoice() const
{
    if (RB_KYUKEI_TIME0->isChecked())
        return 0;
    if (RB_KYUKEI_TIME1->isChecked())
        return 1;
    if (RB_KYUKEI_TIME2->isChecked())
        return 2;
    return -1;
}

bool TF_taikin_dlg::acceptable()
{
    if (breakChoice() >= 0)
        return true;
    m_services.interaction().warning(this, QStringLiteral("休憩時間を選択してください。"));
    return false;
}

#include "tf_syukkin_dlg.h"

#include "formbehaviour.h"
#include "mainservices.h"

#include <QLineEdit>

TF_syukkin_dlg *F_syukkin_dlg = nullptr;

TF_syukkin_dlg::TF_syukkin_dlg(MainServices &services, QWidget *parent)
    : PunchDialog(services, QStringLiteral("出勤"), ClientHeight, parent)
{
    setObjectName(QStringLiteral("F_syukkin_dlg"));
    createHeader(QStringLiteral("出勤"));
    createRemarkAndButtons(116, 158);

    // Enter presses OK from the remark; Enter and the arrows do not walk the fields here.
    m_form = new FormBehaviour(*this, m_services.settings(),
                               FormBehaviour::Options{.keyNavigation = false, .imeActions = true});
    m_form->addField(E_BIKOU, ImeMode::Open);
    A_IMEMODE = m_form->A_IMEMODE();
    A_IMEMODE_TRIGGER = m_form->A_IMEMODE_TRIGGER();

    E_BIKOU->setFocus();
    F_syukkin_dlg = this;
}

TF_syukkin_dlg::~TF_syukkin_dlg()
{
    if (F_syukkin_dlg == this)
        F_syukkin_dlg = nullptr;
}

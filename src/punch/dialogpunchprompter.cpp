/*
 * Puts the questions of a punch to the user and hands the answers back through the caller's
 * references. Each clock-in or clock-out call builds a fresh dialog, fills it, runs it modally and
 * reads it only once it is confirmed. Yes/No questions, warnings and errors take the shorter way,
 * as message boxes over the parent that messageParent() picks.
 */
#include "dialogpunchprompter.h"

#include "interaction.h"
#include "mainservices.h"
#include "tf_syukkin_dlg.h"
#include "tf_taikin_dlg.h"

#include <QWidget>

DialogPunchPrompter::DialogPunchPrompter(MainServices &services, QWidget *window)
    : m_services(services), m_window(window)
{}

QWidget *DialogPunchPrompter::messageParent() const
{
    // The QPointer turns null by itself when the window is destroyed, so a prompter that outlives
    // its window falls back to the main widget instead of using a dangling pointer.
    return m_window ? m_window.data() : m_services.mainWidget();
}

bool DialogPunchPrompter::confirmArrival(const QString &employeeText, const QDateTime &arrival,
                                         const QString &notice, QString &remark)
{
    TF_syukkin_dlg dialog(m_services, m_services.mainWidget());
    dialog.setEmployeeText(employeeText);
    dialog.setPunchTime(arrival);
    dialog.setNotice(notice);
    dialog.setRemark(remark);
    m_services.interaction().exec(dialog);
    // The dialog's own flag, not the result code: only its OK, after its checks, counts.
    if (!dialog.confirmed())
        return false;
    // Written back only past the check above: after a cancel the caller's remark is still the one
    // it passed in.
    remark = dialog.remark();
    return true;
}

bool DialogPunchPrompter::confirmLeaving(const QString &employeeText, const QDateTime &leaving,
                                         const QString &break1Caption, const QString &break2Caption,
                                         int &breakChoice, QString &remark)
{
    TF_taikin_dlg dialog(m_services, m_services.mainWidget());
    dialog.setEmployeeText(employeeText);
    dialog.setPunchTime(leaving);
    dialog.setBreakCaptions(break1Caption, break2Caption);
    dialog.setBreakChoice(breakChoice);
    dialog.setRemark(remark);
    m_services.interaction().exec(dialog);
    if (!dialog.confirmed())
        return false;
    // Both answers are taken over together, so a cancelled clock-out changes neither the break
    // choice nor the remark.
    breakChoice = dialog.breakChoice();
    remark = dialog.remark();
    return true;
}

bool DialogPunchPrompter::confirmRepunch(const QString &question)
{
    return m_services.interaction().confirm(messageParent(), question, Interaction::Icon::Warning);
}

void DialogPunchPrompter::warning(const QString &text)
{
    m_services.interaction().warning(messageParent(), text);
}

void DialogPunchPrompter::error(const QString &text)
{
    m_services.interaction().error(messageParent(), text);
}

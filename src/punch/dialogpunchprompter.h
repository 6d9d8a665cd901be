#pragma once

#include "punchprompter.h"

#include <QPointer>

class MainServices;
class QWidget;

// The punch questions as the card sheet asks them: the clock-in and clock-out dialogs,
// centred on the main window, and message boxes over the card sheet, all through the
// main window's interaction so that tests can answer them.
class DialogPunchPrompter final : public PunchPrompter
{
public:
    // `window` parents the message boxes; the main window does while it is null.
    explicit DialogPunchPrompter(MainServices &services, QWidget *window = nullptr);

    bool confirmArrival(const QString &employeeText, const QDateTime &arrival, const QString &notice,
                        QString &remark) override;
    bool confirmLeaving(const QString &employeeText, const QDateTime &leaving, const QString &break1Caption,
                        const QString &break2Caption, int &breakChoice, QString &remark) override;
    bool confirmRepunch(const QString &question) override;
    void warning(const QString &text) override;
    void error(const QString &text) override;

private:
    QWidget *messageParent() const;

    MainServices &m_services;
    QPointer<QWidget> m_window;
};

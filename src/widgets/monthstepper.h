#pragma once

#include <QString>

#include <functional>

class QLabel;
class QToolButton;
class QWidget;

// The row 前月 / the month / 翌月 at the top of a dialog that shows one month at a time. The
// widgets keep the object names the dialogs and their tests know (BB_ZENGETSU, L_MONTH,
// BB_YOKUGETSU); the dialog sets the month's text.
struct MonthStepper
{
    QToolButton *previous = nullptr;
    QLabel *month = nullptr;
    QToolButton *next = nullptr;

    // Placed from (left, top), the month's label labelWidth wide between the two buttons, each
    // with its hint and calling its function when pressed.
    static MonthStepper make(QWidget *parent, int left, int top, int labelWidth, const QString &previousHint,
                             const QString &nextHint, const std::function<void()> &toPrevious,
                             const std::function<void()> &toNext);
};

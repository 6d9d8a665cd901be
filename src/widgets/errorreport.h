#pragma once

#include "clocklogerror.h"
#include "interaction.h"

#include <QString>

#include <exception>
#include <utility>

class QWidget;

// The default error report: an error that a command or event handler does not handle itself
// is shown in an error box with its own text, and the program carries on with the window
// that was in use. Commands wrap their work in run() so that an error never unwinds through
// Qt's own frames.
namespace ErrorReport {

inline QString textOf(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const ClockLogError *>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

// Runs the action; an error it raises is shown and swallowed. False when it raised one.
template <typename Action> bool run(Interaction &interaction, QWidget *parent, Action &&action)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const std::exception &error) {
        interaction.error(parent, textOf(error));
    }
    return false;
}

} // namespace ErrorReport

#pragma once

#include <QString>

#include <optional>

class QTextStream;

// The administrator password of a command that takes data out or changes it: from the
// environment variable CLOCKLOG_ADMIN_PASSWORD, or typed on the terminal without echo.
namespace AdminPassword {

inline constexpr char EnvironmentVariable[] = "CLOCKLOG_ADMIN_PASSWORD";

// The password given, or nothing when there is neither the variable nor a terminal.
std::optional<QString> read(QTextStream &err);
// A line typed on the terminal without echo after the prompt; nothing without a terminal.
std::optional<QString> readHidden(QTextStream &err, const QString &prompt);

} // namespace AdminPassword

#pragma once

#include <QString>

#include <stdexcept>

// Base of every error the program raises itself. The text is what the default error
// report shows to the user, so it is kept as a QString and never re-encoded.
class ClockLogError : public std::runtime_error
{
public:
    explicit ClockLogError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Text that cannot be written in Windows-31J (emoji, characters outside JIS X 0208 and the
// Windows extensions). Raised before anything reaches the database or a file.
class EncodingError : public ClockLogError
{
public:
    using ClockLogError::ClockLogError;
};

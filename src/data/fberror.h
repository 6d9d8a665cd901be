#pragma once

#include "clocklogerror.h"

#include <QList>

// An error reported by Firebird. The message is Firebird's own text; the status codes let
// callers tell a lost connection or a lock conflict from other failures.
class FbError : public ClockLogError
{
public:
    explicit FbError(const QString &message, QList<qintptr> codes = {})
        : ClockLogError(message), m_codes(std::move(codes))
    {}

    const QList<qintptr> &codes() const noexcept { return m_codes; }
    bool hasCode(qintptr code) const noexcept { return m_codes.contains(code); }
    // The attachment is gone (network error, server shut down): it must be re-opened.
    bool isConnectionLost() const noexcept;
    // Another transaction holds or changed the row (update conflict, lock conflict, deadlock),
    // or the wait for its lock ran out.
    bool isLockConflict() const noexcept;
    // A row with the same primary or unique key was stored first (two PCs adding one key).
    bool isKeyViolation() const noexcept;
    // A statement named a column the table does not have (SQL error -206, "Column unknown").
    bool isColumnUnknown() const noexcept;

private:
    QList<qintptr> m_codes;
};

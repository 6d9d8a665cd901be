#pragma once

#include <firebird/Interface.h>

#include <QList>
#include <QString>

// Process-wide access to the Firebird client library's master, utility and provider
// interfaces, and the conversion of its exceptions into FbError. Internal to the data layer.
namespace FbApi {

Firebird::IMaster *master();
Firebird::IUtil *util();
// The dispatcher; attachments and new databases start here.
Firebird::IProvider *provider();

// Firebird 3.0's embedded engine calls fstat() on its shared files again for as long as errno
// says EINTR, without looking whether fstat() failed: an EINTR left behind by an earlier call
// of this thread (a sleep or a poll that a signal cut short, as SIGTERM or SIGCHLD do) makes
// it spin there for good. Detaching a database's last attachment meets that loop. Call it
// right before every attach and detach.
void clearStaleErrno() noexcept;

// Throws FbError with the formatted text of a Firebird exception.
[[noreturn]] void rethrow(const Firebird::FbException &error);
// The error codes a Firebird exception carries (the values after isc_arg_gds).
QList<qintptr> errorCodes(const Firebird::FbException &error);

// A status wrapper that throws FbException; disposes its status when destroyed.
class Status final
{
public:
    Status();
    ~Status();
    Q_DISABLE_COPY_MOVE(Status)
    Firebird::ThrowStatusWrapper *operator->() { return &m_wrapper; }
    Firebird::ThrowStatusWrapper *get() { return &m_wrapper; }

private:
    Firebird::IStatus *m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

} // namespace FbApi

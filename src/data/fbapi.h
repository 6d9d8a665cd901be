#pragma once

#include <firebird/Interface.h>

#include <QString>

// Process-wide access to the Firebird client library's master, utility and provider
// interfaces, and the conversion of its exceptions into FbError. Internal to the data layer.
namespace FbApi {

Firebird::IMaster *master();
Firebird::IUtil *util();
// The dispatcher; attachments and new databases start here.
Firebird::IProvider *provider();

// Throws FbError with the formatted text of a Firebird exception.
[[noreturn]] void rethrow(const Firebird::FbException &error);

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

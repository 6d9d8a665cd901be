#pragma once

#include <firebird/Interface.h>

#include <memory>
#include <string>

class BareStatement;

// The floor of every figure: an attachment driven through fbclient's interfaces directly,
// with nothing of the program's data layer in between. Errors surface as
// Firebird::FbException; the bench reports them and ends.
class BareAttachment final
{
public:
    BareAttachment(const std::string &path, const std::string &user, const std::string &password,
                   int forcedWrites = -1, int pageBuffers = 0);
    ~BareAttachment();
    BareAttachment(const BareAttachment &) = delete;
    BareAttachment &operator=(const BareAttachment &) = delete;

    // Read committed, record version, wait: the kind of transaction the program starts.
    // Read-only where the work only reads, which the engine commits as it starts: the floor
    // is the cheapest way to do the work, not the program's way.
    Firebird::ITransaction *begin(bool readOnly = false);
    void commit(Firebird::ITransaction *transaction);
    void rollback(Firebird::ITransaction *transaction) noexcept;

    std::unique_ptr<BareStatement> prepare(Firebird::ITransaction *transaction, const std::string &sql);
    Firebird::ThrowStatusWrapper *status() { return &m_status; }

    static Firebird::IMaster *master();
    static Firebird::IUtil *util();

private:
    Firebird::IStatus *m_rawStatus;
    Firebird::ThrowStatusWrapper m_status;
    Firebird::IAttachment *m_attachment = nullptr;
};

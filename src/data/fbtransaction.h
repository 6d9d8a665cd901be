#pragma once

#include <QtGlobal>

class FbConnection;

// An explicit transaction on a connection for the lifetime of this object: every statement
// of the connection runs in it, and it is rolled back when the object goes out of scope
// without commit().
class FbTransaction final
{
public:
    explicit FbTransaction(FbConnection &connection);
    ~FbTransaction();
    Q_DISABLE_COPY_MOVE(FbTransaction)

    void commit();
    void rollback() noexcept;

private:
    FbConnection &m_connection;
    bool m_open = false;
};

/*
 * Drives the connection's explicit transaction; m_open lets only the first commit or rollback
 * through.
 */
#include "fbtransaction.h"

#include "fbconnection.h"

FbTransaction::FbTransaction(FbConnection &connection)
    : m_connection(connection)
{
    m_connection.startTransaction();
    m_open = true;
}

FbTransaction::~FbTransaction()
{
    rollback();
}

void FbTransaction::commit()
{
    if (!m_open)
        return;
    // Cleared first, so the destructor skips its rollback even when this commit throws.
    m_open = false;
    m_connection.commit();
}

void FbTransaction::rollback() noexcept
{
    if (!m_open)
        return;
    m_open = false;
    m_connection.rollback();
}

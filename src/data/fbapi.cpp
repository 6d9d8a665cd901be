#include "fbapi.h"

#include "fberror.h"

#include <iberror.h>

#include <QByteArray>
#include <QStringDecoder>

#include <cerrno>

namespace FbApi {

Firebird::IMaster *master()
{
    static Firebird::IMaster *instance = Firebird::fb_get_master_interface();
    return instance;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *instance = master()->getUtilInterface();
    return instance;
}

Firebird::IProvider *provider()
{
    static Firebird::IProvider *instance = master()->getDispatcher();
    return instance;
}

void clearStaleErrno() noexcept
{
    errno = 0;
}

QList<qintptr> errorCodes(const Firebird::FbException &error)
{
    QList<qintptr> codes;
    const intptr_t *vector = error.getStatus()->getErrors();
    // The vector is a sequence of (argument kind, value) pairs ending in isc_arg_end; the
    // error codes are the values after isc_arg_gds.
    for (int i = 0; vector && vector[i] != isc_arg_end && i < 200; i += 2) {
        if (vector[i] == isc_arg_gds)
            codes << vector[i + 1];
        else if (vector[i] == isc_arg_cstring)
            ++i; // length, pointer
    }
    return codes;
}

void rethrow(const Firebird::FbException &error)
{
    char buffer[2048];
    util()->formatStatus(buffer, sizeof buffer, error.getStatus());
    const QList<qintptr> codes = errorCodes(error);
    // Firebird formats its messages in the connection's character set when it can; the
    // server's own texts are ASCII, and a text quoted from data arrives in Shift-JIS.
    const QByteArray bytes(buffer);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QStringDecoder("windows-31j").decode(bytes);
    throw FbError(text.trimmed(), codes);
}

Status::Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}

Status::~Status()
{
    m_status->dispose();
}

} // namespace FbApi

bool FbError::isConnectionLost() const noexcept
{
    static const qintptr lost[] = {isc_network_error,      isc_net_read_err,  isc_net_write_err,
                                   isc_lost_db_connection, isc_att_shutdown,  isc_shutdown,
                                   isc_conn_lost,          isc_bad_db_handle, isc_connect_reject};
    for (qintptr code : lost) {
        if (m_codes.contains(code))
            return true;
    }
    return false;
}

bool FbError::isLockConflict() const noexcept
{
    return m_codes.contains(isc_update_conflict) || m_codes.contains(isc_lock_conflict) ||
           m_codes.contains(isc_deadlock) || m_codes.contains(isc_lock_timeout);
}

bool FbError::isKeyViolation() const noexcept
{
    return m_codes.contains(isc_unique_key_violation) || m_codes.contains(isc_no_dup);
}

bool FbError::isColumnUnknown() const noexcept
{
    return m_codes.contains(isc_dsql_field_err);
}

/*
 * Opens a Firebird database through the raw client interfaces, starts and ends transactions on it
 * and prepares statements as BareStatement objects. One throwing status wrapper serves the
 * attachment and is lent to the statements it prepares, so those must be destroyed before the
 * attachment. Callers pass the transaction from begin() to prepare() and to the statement's
 * execute or fetch calls, then end it with commit() or rollback().
 */
#include "bareattachment.h"

#include "barestatement.h"

using namespace Firebird;

IMaster *BareAttachment::master()
{
    static IMaster *instance = fb_get_master_interface();
    return instance;
}

IUtil *BareAttachment::util()
{
    static IUtil *instance = master()->getUtilInterface();
    return instance;
}

BareAttachment::BareAttachment(const std::string &path, const std::string &user, const std::string &password,
                               int forcedWrites, int pageBuffers)
    : m_rawStatus(master()->getStatus()), m_status(m_rawStatus)
{
    IXpbBuilder *dpb = util()->getXpbBuilder(&m_status, IXpbBuilder::DPB, nullptr, 0);
    try {
        dpb->insertString(&m_status, isc_dpb_user_name, user.c_str());
        dpb->insertString(&m_status, isc_dpb_password, password.c_str());
        // The program's connection character set, so that texts cost the same on both sides.
        dpb->insertString(&m_status, isc_dpb_lc_ctype, "SJIS_0208");
        // -1 leaves the database's own setting alone; 0 and 1 are sent and switch forced writes
        // off or on.
        if (forcedWrites >= 0)
            dpb->insertInt(&m_status, isc_dpb_force_write, forcedWrites);
        if (pageBuffers > 0)
            dpb->insertInt(&m_status, isc_dpb_num_buffers, pageBuffers);
        IProvider *provider = master()->getDispatcher();
        m_attachment = provider->attachDatabase(&m_status, path.c_str(), dpb->getBufferLength(&m_status),
                                                dpb->getBuffer(&m_status));
        provider->release();
    } catch (...) {
        // A constructor that throws never reaches the destructor, so the status has to be disposed
        // of here as well.
        dpb->dispose();
        m_rawStatus->dispose();
        throw;
    }
    dpb->dispose();
}

BareAttachment::~BareAttachment()
{
    try {
        if (m_attachment)
            m_attachment->detach(&m_status);
    } catch (...) {
        // A successful detach gives up the interface itself; after a failed one the reference is
        // still held, and a destructor must not throw.
        m_attachment->release();
    }
    m_rawStatus->dispose();
}

ITransaction *BareAttachment::begin(bool readOnly)
{
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait,
                                 static_cast<unsigned char>(readOnly ? isc_tpb_read : isc_tpb_write)};
    return m_attachment->startTransaction(&m_status, sizeof tpb, tpb);
}

void BareAttachment::commit(ITransaction *transaction)
{
    transaction->commit(&m_status);
}

void BareAttachment::rollback(ITransaction *transaction) noexcept
{
    try {
        transaction->rollback(&m_status);
    } catch (...) {
        transaction->release();
    }
}

std::unique_ptr<BareStatement> BareAttachment::prepare(ITransaction *transaction, const std::string &sql)
{
    // Prefetching brings the metadata along with the prepare, because the BareStatement
    // constructor asks for both messages right away.
    IStatement *statement = m_attachment->prepare(&m_status, transaction, unsigned(sql.size()), sql.c_str(),
                                                  SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    return std::make_unique<BareStatement>(statement, &m_status);
}

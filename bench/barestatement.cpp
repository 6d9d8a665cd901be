/*
 * Runs one prepared Firebird statement through two raw byte buffers whose layout comes from the
 * server's metadata. The setters fill the input buffer, execute() or one of the cursor calls sends
 * it, and the output readers then pick values out of the output buffer, which keeps only the last
 * row fetched. So parameters are set before a run and results are read before the next one. The
 * status wrapper is borrowed from the caller and must outlive the statement.
 */
#include "barestatement.h"

#include "bareattachment.h"

#include <cstring>
#include <stdexcept>

using namespace Firebird;

BareStatement::BareStatement(IStatement *statement, ThrowStatusWrapper *status)
    : m_statement(statement), m_status(status), m_input(statement->getInputMetadata(status)),
      m_output(statement->getOutputMetadata(status))
{
    m_in.assign(m_input->getMessageLength(m_status), 0);
    // The spare byte keeps the buffer non-empty when the statement returns nothing; the row
    // callback's length takes it off again.
    m_out.assign(m_output->getMessageLength(m_status) + 1, 0);
}

BareStatement::~BareStatement()
{
    m_input->release();
    m_output->release();
    // A successful free() also gives up the interface. If it throws, the reference is still held
    // and release() drops it, and no exception leaves the destructor.
    try {
        m_statement->free(m_status);
    } catch (...) {
        m_statement->release();
    }
}

unsigned char *BareStatement::inputField(unsigned index, unsigned expectedType)
{
    // The lowest bit of a Firebird type code only says that the field is nullable: 497 and 496 are
    // both SQL_LONG, so the bit is masked off before comparing.
    const unsigned type = m_input->getType(m_status, index) & ~1u;
    if (type != expectedType)
        throw std::logic_error("bench: parameter " + std::to_string(index) + " has server type " +
                               std::to_string(type));
    // Clearing the null flag here lets a value replace an earlier setNull() on the same parameter.
    short *nullFlag = reinterpret_cast<short *>(&m_in[m_input->getNullOffset(m_status, index)]);
    *nullFlag = 0;
    return &m_in[m_input->getOffset(m_status, index)];
}

void BareStatement::setInt(unsigned index, std::int32_t value)
{
    std::memcpy(inputField(index, SQL_LONG), &value, sizeof value);
}

void BareStatement::setTimestamp(unsigned index, unsigned year, unsigned month, unsigned day, unsigned hour,
                                 unsigned minute, unsigned second)
{
    ISC_TIMESTAMP stamp;
    stamp.timestamp_date = BareAttachment::util()->encodeDate(year, month, day);
    stamp.timestamp_time = BareAttachment::util()->encodeTime(hour, minute, second, 0);
    std::memcpy(inputField(index, SQL_TIMESTAMP), &stamp, sizeof stamp);
}

void BareStatement::setText(unsigned index, const std::string &bytes)
{
    unsigned char *data = inputField(index, SQL_VARYING);
    // The declared length leaves out the two-byte count in front of the text. Four bytes of text
    // are stored as the number 4 followed by those bytes.
    if (bytes.size() > m_input->getLength(m_status, index))
        throw std::logic_error("bench: text longer than its parameter");
    const std::uint16_t length = std::uint16_t(bytes.size());
    std::memcpy(data, &length, sizeof length);
    std::memcpy(data + 2, bytes.data(), bytes.size());
}

void BareStatement::setNull(unsigned index)
{
    *reinterpret_cast<short *>(&m_in[m_input->getNullOffset(m_status, index)]) = -1;
}

void BareStatement::execute(ITransaction *transaction)
{
    // A statement without output columns gets neither metadata nor a buffer for them.
    const bool hasOutput = m_output->getCount(m_status) > 0;
    m_statement->execute(m_status, transaction, m_input, m_in.empty() ? nullptr : m_in.data(),
                         hasOutput ? m_output : nullptr, hasOutput ? m_out.data() : nullptr);
}

std::size_t BareStatement::fetchAll(ITransaction *transaction)
{
    IResultSet *cursor = m_statement->openCursor(m_status, transaction, m_input,
                                                 m_in.empty() ? nullptr : m_in.data(), m_output, 0);
    std::size_t rows = 0;
    try {
        while (cursor->fetchNext(m_status, m_out.data()) == IStatus::RESULT_OK)
            ++rows;
        // A successful close() releases the cursor; the handler releases it when fetching or
        // closing throws.
        cursor->close(m_status);
    } catch (...) {
        cursor->release();
        throw;
    }
    return rows;
}

std::size_t BareStatement::fetchAll(ITransaction *transaction,
                                    const std::function<void(const unsigned char *, std::size_t)> &row)
{
    IResultSet *cursor = m_statement->openCursor(m_status, transaction, m_input,
                                                 m_in.empty() ? nullptr : m_in.data(), m_output, 0);
    std::size_t rows = 0;
    const std::size_t length = m_out.size() - 1;
    try {
        while (cursor->fetchNext(m_status, m_out.data()) == IStatus::RESULT_OK) {
            // The buffer is overwritten by the next fetch, so the callback must copy what it wants
            // to keep. An exception from it releases the cursor and passes on.
            row(m_out.data(), length);
            ++rows;
        }
        cursor->close(m_status);
    } catch (...) {
        cursor->release();
        throw;
    }
    return rows;
}

bool BareStatement::fetchFirst(ITransaction *transaction)
{
    IResultSet *cursor = m_statement->openCursor(m_status, transaction, m_input,
                                                 m_in.empty() ? nullptr : m_in.data(), m_output, 0);
    bool found = false;
    try {
        // The row stays in the output buffer after the cursor is closed, ready for outputInt() and
        // outputDate().
        found = cursor->fetchNext(m_status, m_out.data()) == IStatus::RESULT_OK;
        cursor->close(m_status);
    } catch (...) {
        cursor->release();
        throw;
    }
    return found;
}

std::int32_t BareStatement::outputInt(unsigned index) const
{
    if ((m_output->getType(m_status, index) & ~1u) != SQL_LONG)
        throw std::logic_error("bench: output " + std::to_string(index) + " is not an integer");
    std::int32_t value;
    // Copying bytes avoids reading an integer through a pointer that may not be aligned for it.
    std::memcpy(&value, &m_out[m_output->getOffset(m_status, index)], sizeof value);
    return value;
}

void BareStatement::outputDate(unsigned index, unsigned &year, unsigned &month, unsigned &day) const
{
    if ((m_output->getType(m_status, index) & ~1u) != SQL_TIMESTAMP)
        throw std::logic_error("bench: output " + std::to_string(index) + " is not a timestamp");
    ISC_TIMESTAMP stamp;
    std::memcpy(&stamp, &m_out[m_output->getOffset(m_status, index)], sizeof stamp);
    BareAttachment::util()->decodeDate(stamp.timestamp_date, &year, &month, &day);
}

bool BareStatement::outputNull(unsigned index) const
{
    return *reinterpret_cast<const short *>(&m_out[m_output->getNullOffset(m_status, index)]) != 0;
}

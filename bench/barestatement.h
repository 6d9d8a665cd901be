#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A prepared statement with its input and output messages laid out as the server describes
// them. Values are written straight into the message buffer; rows are fetched into the output
// buffer and, unless asked for, never converted, which is the least any client can do.
class BareStatement final
{
public:
    BareStatement(Firebird::IStatement *statement, Firebird::ThrowStatusWrapper *status);
    ~BareStatement();
    BareStatement(const BareStatement &) = delete;
    BareStatement &operator=(const BareStatement &) = delete;

    // Each setter checks the server's type of the parameter: a floor that sends the wrong
    // type would measure a conversion the program never asks for.
    void setInt(unsigned index, std::int32_t value);
    void setTimestamp(unsigned index, unsigned year, unsigned month, unsigned day, unsigned hour = 0,
                      unsigned minute = 0, unsigned second = 0);
    void setText(unsigned index, const std::string &bytes);
    void setNull(unsigned index);

    // Runs a statement without a cursor; its output message (if any) can be read after.
    void execute(Firebird::ITransaction *transaction);
    // Opens a cursor, fetches every row and returns how many there were.
    std::size_t fetchAll(Firebird::ITransaction *transaction);
    // The same, handing each row's output message (as the server laid it out) to `row`.
    std::size_t fetchAll(Firebird::ITransaction *transaction,
                         const std::function<void(const unsigned char *message, std::size_t length)> &row);
    // Opens a cursor and fetches its first row into the output message; false when there
    // is none.
    bool fetchFirst(Firebird::ITransaction *transaction);

    std::int32_t outputInt(unsigned index) const;
    // The date part of a timestamp output; the caller checks outputNull() first.
    void outputDate(unsigned index, unsigned &year, unsigned &month, unsigned &day) const;
    bool outputNull(unsigned index) const;

private:
    unsigned char *inputField(unsigned index, unsigned expectedType);

    Firebird::IStatement *m_statement;
    Firebird::ThrowStatusWrapper *m_status;
    Firebird::IMessageMetadata *m_input;
    Firebird::IMessageMetadata *m_output;
    std::vector<unsigned char> m_in;
    std::vector<unsigned char> m_out;
};

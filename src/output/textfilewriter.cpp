#include "textfilewriter.h"

#include "clocklogerror.h"
#include "csvline.h"

namespace {

// Large enough that a month of every employee takes a few hundred writes, small enough that a
// failure part way leaves most of the earlier lines in the file.
constexpr qsizetype BufferSize = 64 * 1024;

} // namespace

TextFileWriter::TextFileWriter(const QString &path) : m_file(path) {}

TextFileWriter::~TextFileWriter()
{
    if (m_file.isOpen())
        finish();
}

bool TextFileWriter::open()
{
    // Unbuffered: this class buffers itself, so every failing write() is seen here and
    // none hides in QFile's buffer until a close that cannot report it.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool TextFileWriter::writeLine(const QString &line)
{
    if (m_failed || !m_file.isOpen())
        return false;
    try {
        CsvLine::appendEncodedLine(m_buffer, line);
    } catch (const EncodingError &error) {
        fail(error.message());
        return false;
    }
    return m_buffer.size() < BufferSize || flushBuffer();
}

bool TextFileWriter::finish()
{
    if (!m_file.isOpen())
        return !m_failed;
    // The lines before a failure still go to the file.
    flushBuffer();
    m_file.close();
    return !m_failed;
}

bool TextFileWriter::flushBuffer()
{
    qsizetype done = 0;
    while (done < m_buffer.size()) {
        const qint64 written = m_file.write(m_buffer.constData() + done, m_buffer.size() - done);
        if (written <= 0) {
            m_buffer.clear();
            fail(m_file.errorString());
            return false;
        }
        done += qsizetype(written);
    }
    m_buffer.clear();
    return true;
}

void TextFileWriter::fail(const QString &reason)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = reason;
}

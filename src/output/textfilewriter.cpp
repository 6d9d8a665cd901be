#include "textfilewriter.h"

#include "clocklogerror.h"
#include "csvline.h"
#include "filetargets.h"

namespace {

// Large enough that a month of every employee takes a few hundred writes.
constexpr qsizetype BufferSize = 64 * 1024;

} // namespace

TextFileWriter::TextFileWriter(const QString &path) : m_target(FileTargets::resolved(path)), m_file(m_target)
{}

TextFileWriter::~TextFileWriter()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

bool TextFileWriter::open()
{
    if (!FileTargets::isReplaceable(m_target)) {
        m_error = FileTargets::notRegularFile(m_target);
        return false;
    }
    // Unbuffered: this class buffers itself, so every failing write() is seen here and
    // none hides in a buffer until a commit that would not report it.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    // Room for a full buffer and the line that fills it, kept across flushes: the lines are
    // encoded straight into it.
    m_buffer.reserve(2 * BufferSize);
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

bool TextFileWriter::writeEncoded(const QByteArray &bytes)
{
    if (m_failed || !m_file.isOpen())
        return false;
    m_buffer += bytes;
    return m_buffer.size() < BufferSize || flushBuffer();
}

bool TextFileWriter::finish()
{
    if (!m_file.isOpen())
        return false;
    if (!m_failed)
        flushBuffer();
    // Looked at again: something else may have taken the name while the lines were written.
    if (!m_failed && !FileTargets::isReplaceable(m_target))
        fail(FileTargets::notRegularFile(m_target));
    if (m_failed) {
        m_file.cancelWriting();
        m_file.commit();
        return false;
    }
    if (!m_file.commit()) {
        fail(m_file.errorString());
        return false;
    }
    return true;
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
    m_buffer.resize(0);
    return true;
}

void TextFileWriter::fail(const QString &reason)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = reason;
}

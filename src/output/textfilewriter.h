#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes the lines of a text file for other programs: Windows-31J, CR LF after every line,
// the last one included (CsvLine::encodeLines). The two ways a text export can fail are kept
// apart, because the user is told different things: the file cannot be created (open() is
// false, nothing was changed) or a line could not be written (the disk is full, a text has a
// character Windows-31J cannot hold); the lines written before a failure stay in the file.
class TextFileWriter final
{
public:
    explicit TextFileWriter(const QString &path);
    // Writes what is still buffered and closes the file.
    ~TextFileWriter();
    Q_DISABLE_COPY_MOVE(TextFileWriter)

    // Creates the file, or empties it when it exists.
    bool open();
    // False once any line failed; later lines are not written.
    bool writeLine(const QString &line);
    // Writes what is buffered and closes the file; false when any line failed.
    bool finish();

    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }

private:
    bool flushBuffer();
    void fail(const QString &reason);

    QFile m_file;
    QByteArray m_buffer;
    bool m_failed = false;
    QString m_error;
};

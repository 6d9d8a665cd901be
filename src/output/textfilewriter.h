#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Writes the lines of a text file for other programs: Windows-31J, CR LF after every line,
// the last one included (CsvLine::encodeLines). The two ways a text export can fail are kept
// apart, because the user is told different things: the file cannot be created (open() is
// false: no folder, no right to write there, or a target that is not a regular file, such as
// a device or a FIFO, which is never written to or replaced) or a line could not be written
// (the disk is full, a text has a character Windows-31J cannot hold).
//
// The lines go to a new file beside the target, which takes the target's place only when
// every line was written: a failed export leaves the file that was there as it was.
class TextFileWriter final
{
public:
    explicit TextFileWriter(const QString &path);
    // Without finish(), nothing replaces the target.
    ~TextFileWriter();
    Q_DISABLE_COPY_MOVE(TextFileWriter)

    bool open();
    // False once any line failed; later lines are not written.
    bool writeLine(const QString &line);
    // Bytes already encoded whole, for a file that is checked for its encoding before anything
    // is written (the payroll data); false once anything failed.
    bool writeEncoded(const QByteArray &bytes);
    // Writes what is buffered and, when every line was written, puts the file in the
    // target's place; false when any line failed or the file could not take its place.
    bool finish();

    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }

private:
    bool flushBuffer();
    void fail(const QString &reason);

    QString m_target;
    QSaveFile m_file;
    QByteArray m_buffer;
    bool m_failed = false;
    QString m_error;
};

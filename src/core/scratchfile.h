#pragma once

#include <QString>

#include <memory>

class QTemporaryFile;

// A new file beside a target, under the target's name, an infix and six random characters,
// into which a whole file is written before it takes the target's place in one step: until
// then the target stays as it was, whatever happens to the writer. The file is readable and
// writable by its owner only and is removed when the object ends unless it replaced the
// target.
//
// Such files left behind by a killed process are found again by their infix. While the
// object lives it holds a shared advisory lock (flock) on its file, as Firebird's engine does
// on a database it has open; removeAbandoned() takes only files that nobody holds locked.
class ScratchFile final
{
public:
    // holdLock: keep the lock while the object lives. Leave it off for a file that a
    // Firebird engine will open as a database, whose own lock may have to be exclusive.
    ScratchFile(const QString &target, const QString &infix, bool holdLock);
    ~ScratchFile();
    Q_DISABLE_COPY_MOVE(ScratchFile)

    // False when the file could not be made; errorString() says why.
    bool isValid() const;
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }
    QString target() const { return m_target; }

    // Makes the written content durable, gives it the mode of `permissions` (-1: the
    // target's when it exists, else this file's own), moves it over the target and makes
    // the move durable. False with the reason in errorString(); the target is then as it
    // was.
    bool replaceTarget(int permissions = -1);

    // Removes the files of `folder` whose names match "*<infix>*" (namePrefix + infix + "*"
    // when a prefix is given) and that no process holds locked.
    static void removeAbandoned(const QString &folder, const QString &infix, const QString &namePrefix = {});

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_target;
    QString m_path;
    QString m_error;
    bool m_replaced = false;
};

#pragma once

#include <QList>
#include <QString>

// Points HOME, XDG folders and the settings store of a test at a private temporary folder,
// so that no test reads or writes the real user's files, and Firebird's lock files at a folder
// of the test's own. Call first in initTestCase().
namespace TestEnvironment {
void isolate();
// The repository's root folder.
QString sourceDir();
QString binaryDir();
// The processes whose parent is `parent`, zombies included.
QList<qint64> childProcesses(qint64 parent);
// True when the process is gone or only waits to be reaped.
bool processEnded(qint64 pid);

// The permission bits of a file or folder as ls shows them (0600, 0700), -1 when it is missing.
int permissionBits(const QString &path);

} // namespace TestEnvironment

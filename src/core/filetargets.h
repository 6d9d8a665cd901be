#pragma once

#include <QString>

// What the program checks before it writes a whole file for the user (an export, a backup)
// and the folders it makes for files that hold every record.
namespace FileTargets {

// The file a write to `path` must end up in: through a symbolic link to the file it names,
// so that replacing the file keeps the link; the absolute path when nothing is there yet.
QString resolved(const QString &path);

// True when `path` names nothing yet or a regular file. A device, a FIFO or a folder is
// never written to or replaced: writing to /dev/full fails, and as root a rename over it
// would replace the device itself.
bool isReplaceable(const QString &path);

// The file error for a target that is not a regular file.
QString notRegularFile(const QString &path);

// Creates the folder with any missing parents; the folders it creates are open to their
// owner only (a backup holds every record and the administrator password). Folders that
// exist already keep their permissions. False when the folder is not there afterwards.
bool makePrivatePath(const QString &folder);

} // namespace FileTargets

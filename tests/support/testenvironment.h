#pragma once

#include <QString>

// Points HOME, XDG folders and the settings store of a test at a private temporary folder,
// so that no test reads or writes the real user's files. Call first in initTestCase().
namespace TestEnvironment {
void isolate();
// The repository's root folder.
QString sourceDir();
QString binaryDir();
} // namespace TestEnvironment

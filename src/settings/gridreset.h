#pragma once

#include <QString>

// The grid reset: the list windows' saved column layouts are dropped, so that each opens
// with its designed columns next time.
namespace GridReset {

// Deletes the layout files (".grd", hidden ones included) directly inside the folder and
// returns how many went. Nothing else in the folder is touched, because the folder is one
// the user may have chosen by hand. A file that cannot be deleted is left without a word:
// the reset is a convenience, and the window that owns the file writes it again anyway.
int deleteLayoutFiles(const QString &folder);

} // namespace GridReset

#pragma once

#include <QList>

// How the visible columns of a grid share the width that is there. The columns keep the
// proportions of their layout widths (the designed ones or those of the saved layout), so a
// layout saved on one screen reads the same on another; no column goes below its floor,
// and when the floors alone do not fit, the columns keep their floors and the grid scrolls.
// Every column but those at their floor grows or shrinks by the same factor; the pixels
// the rounding leaves go to the columns from the left, one each, so the widths add up to
// the room exactly.
QList<int> shareGridWidth(const QList<int> &widths, const QList<int> &floors, int room);

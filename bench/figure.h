#pragma once

#include <QString>

// One line of the result table.
struct Figure
{
    QString name;
    QString workload;
    QString measured; // as printed: "1.12" or "87.4 MB"
    QString target;   // as printed: "<= 1.3"
    bool met = false;
    // Shown for information only: no target, not counted among the targets.
    bool informational = false;
    QString detail; // the medians behind a ratio, printed below the table
};

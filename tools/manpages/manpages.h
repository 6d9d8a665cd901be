#pragma once

#include <QString>

// The manual pages clocklogctl(1) and clocklog(1), written in groff's man macros from the
// command reference.
namespace ManPages {

struct Release
{
    QString version; // "1.2.0"
    QString date;    // "2026-12-15"
};

QString clocklogctl(const Release &release);
QString clocklog(const Release &release);

} // namespace ManPages

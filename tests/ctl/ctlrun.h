#pragma once

#include "clocklogctl.h"

#include <QStringList>
#include <QTextStream>

// One run of clocklogctl's entry in this process, with what it printed on each stream.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

inline Run ctl(const QStringList &arguments)
{
    Run run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.code = ClockLogCtl::run(arguments, out, err);
    out.flush();
    err.flush();
    return run;
}

#pragma once

#include <QString>

// Runs the real program with a home folder of its own, whose embedded database already holds
// the employees, waits until it is ready and reads its peak resident size.
class MemoryProbe final
{
public:
    MemoryProbe(const QString &program, int employees);

    struct Reading
    {
        bool ok = false;
        double peakMegabytes = 0.0;
        QString note; // how readiness was seen, or why there is no reading
    };
    Reading run(int timeoutSeconds = 90);

private:
    QString m_program;
    int m_employees;
};

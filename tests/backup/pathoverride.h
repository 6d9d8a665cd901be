#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Replaces PATH while it lives, so that a test can take Firebird's tools off it.
class PathOverride final
{
public:
    explicit PathOverride(const QString &path) : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(path));
    }
    ~PathOverride() { qputenv("PATH", m_old); }
    Q_DISABLE_COPY_MOVE(PathOverride)

private:
    QByteArray m_old;
};

#pragma once

#include <QString>
#include <QTemporaryDir>

// A tmpfs of a few kilobytes in a temporary folder, for writing until the disk is full. Only
// where mounting is permitted (root in a test container); isMounted() says whether it worked.
// It is unmounted again when the object ends.
class SmallFileSystem final
{
public:
    explicit SmallFileSystem(int kilobytes);
    ~SmallFileSystem();
    Q_DISABLE_COPY_MOVE(SmallFileSystem)

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

#pragma once

#include <QDialog>
#include <QString>

class MainServices;
class QAction;
class QPushButton;

// The restore dialog ("データの復元"). Creating it locates gbak, closes the program's
// attendance connection and counts the attachments to the database; the restore command is
// enabled only when no other client is attached. Restoring replaces the whole database with
// a backup file, then reconnects, brings the schema up to date and reloads the caches.
//
// A local database is restored into a new file beside it that replaces the old one only when
// gbak succeeded: gbak's own replace removes the old file before it has read the backup, so a
// broken backup file would leave no database or an empty one. Over a server, where the file
// cannot be reached, gbak's replace is used as it is.
class TF_restore final : public QDialog
{
    Q_OBJECT

public:
    explicit TF_restore(MainServices &services, QWidget *parent = nullptr);
    ~TF_restore() override;
    Q_DISABLE_COPY_MOVE(TF_restore)

    // The dialog's A_RESTORE: asks for the backup file and restores it.
    void RESTORE_EXE();

    // False when gbak is missing or another client is attached; RESTORE_EXE then does nothing.
    bool isReady() const { return m_ready; }
    QString toolPath() const { return m_toolPath; }
    // Attachments counted at creation, this dialog's own included (0 when counting failed).
    int attachmentCount() const { return m_attachments; }

    QAction *A_RESTORE = nullptr;
    QPushButton *BitBtn1 = nullptr;

private:
    void buildUi();
    QWidget *messageParent();
    // Opens the attendance connection again; false after showing why it cannot.
    bool reconnect();
    void finishSucceeded();

    MainServices &m_services;
    QString m_toolPath;
    bool m_ready = false;
    int m_attachments = 0;
};

#pragma once

#include <QDialog>
#include <QString>

class MainServices;
class QAction;
class QPushButton;

// The restore dialog ("データの復元"). Creating it locates gbak, closes the program's
// attendance connection and counts the attachments to the database; the restore command is
// enabled only when no other client is attached, and never when they cannot be counted.
// Restoring replaces the whole database with a backup file (DatabaseBackup::restore, which
// never hands the live database to gbak's own replace before the backup has proven whole:
// that replace removes the old data before it has read the backup), then reconnects, brings
// the schema up to date and reloads the caches.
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
    // Attachments counted at creation, this dialog's own included (0 when they could not be
    // counted, which refuses the restore).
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

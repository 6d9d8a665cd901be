#pragma once

#include "backupchecksum.h"
#include "databaseaccount.h"

#include <QDialog>
#include <QString>

#include <optional>

class MainServices;
class QAction;
class QPushButton;

// The restore dialog ("データの復元"). Creating it locates gbak, closes the program's
// attendance connection and counts the attachments to the database; the restore command is
// enabled only when no other client is attached, and never when they cannot be counted.
// Restoring replaces the whole database with a backup file (DatabaseBackup::restore, which
// never hands the live database to gbak's own replace before the backup has proven whole:
// that replace removes the old data before it has read the backup), then reconnects, brings
// the schema up to date and reloads the caches. Before anything starts the user confirms the
// chosen backup by its date and size, and a backup whose checksum does not match is restored
// only after a warning; definitions the restored copy has and this version does not know are
// listed and restored only when the user accepts them.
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

    // The question asked once the file is chosen, naming its date and size.
    static QString confirmationText(const QString &file, BackupChecksum::Verdict verdict);
    static const QString ConfirmStart;
    static const QString ChecksumDiffers;
    static const QString NoChecksum;
    static const QString UnknownObjectsQuestion;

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
    // The server administrator's account for this restore, asked when the dialog opened.
    std::optional<DatabaseAccount> m_account;
};

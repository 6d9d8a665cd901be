#pragma once

#include <QDialog>
#include <QString>

class MainServices;
class QAction;
class QPushButton;

// The backup dialog ("データのバックアップ"). Creating it locates gbak, asking the user to
// pick it when it is missing. MANUAL_BACKUP_EXE backs up into a file the user names and
// waits for gbak; AUTO_BACKUP_EXE starts gbak on the next file of the ring auto<N>.gbk in
// the backup folder and returns at once, so the tool finishes after the program has closed.
class TF_backup final : public QDialog
{
    Q_OBJECT

public:
    explicit TF_backup(MainServices &services, QWidget *parent = nullptr);
    ~TF_backup() override;
    Q_DISABLE_COPY_MOVE(TF_backup)

    void MANUAL_BACKUP_EXE();
    void AUTO_BACKUP_EXE();

    // The exit sequence's automatic backup: only over a connected SQLC_DB, a dialog that is
    // never shown runs AUTO_BACKUP_EXE and is released.
    static void runAutoBackup(MainServices &services);

    // False when gbak was not found and not picked; both backups then do nothing.
    bool isReady() const { return m_ready; }
    QString toolPath() const { return m_toolPath; }

    QAction *A_BACKUP = nullptr;
    QPushButton *BitBtn1 = nullptr;

private:
    void buildUi();
    QWidget *messageParent();

    MainServices &m_services;
    QString m_toolPath;
    bool m_ready = false;
    int m_lastSlot = 1;
};

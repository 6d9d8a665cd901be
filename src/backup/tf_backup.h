#pragma once

#include <QDialog>
#include <QString>

class MainServices;
class QAction;
class QLabel;
class QPushButton;

// The backup dialog ("データのバックアップ"). Creating it locates gbak, asking the user to
// pick it when it is missing. MANUAL_BACKUP_EXE backs up into a file the user names;
// AUTO_BACKUP_EXE into the next file of the ring (AutoBackup, which also serves the exit
// sequence through ExitBackup). Both wait for gbak under the progress window and report a
// failure.
class TF_backup final : public QDialog
{
    Q_OBJECT

public:
    explicit TF_backup(MainServices &services, QWidget *parent = nullptr);
    ~TF_backup() override;
    Q_DISABLE_COPY_MOVE(TF_backup)

    void MANUAL_BACKUP_EXE();
    // True when the backup was written. A failure is shown, or, while the interaction is
    // unattended (a logout), recorded to be shown at the next start.
    bool AUTO_BACKUP_EXE();

    // False when gbak was not found and not picked; both backups then do nothing.
    bool isReady() const { return m_ready; }
    QString toolPath() const { return m_toolPath; }

    QAction *A_BACKUP = nullptr;
    QPushButton *BitBtn1 = nullptr;
    // Which gbak runs: it gets the database password, so the user can see where it is.
    QLabel *L_TOOL = nullptr;

private:
    void buildUi();
    QWidget *messageParent();
    void reportAutomaticFailure(const QString &text);

    MainServices &m_services;
    QString m_toolPath;
    bool m_ready = false;
};

#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TF_main;

// The system information dialog: product version, company name, the database server's
// version and the on-disk structure version of the attendance database.
class TF_sysinfo final : public QDialog
{
    Q_OBJECT

public:
    explicit TF_sysinfo(TF_main &main, QWidget *parent = nullptr);
    ~TF_sysinfo() override;
    Q_DISABLE_COPY_MOVE(TF_sysinfo)

    QLabel *L_VERSION = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();

    TF_main &m_main;
    bool m_filled = false;
};

#pragma once

#include <QDialog>

class Interaction;
class QLineEdit;
class QPushButton;

// The question of 環境設定 → サーバ → PC 用ユーザー: the PCs' database user's name and its
// password, typed twice. OK is taken only when both can be used (ServerSetup's rules) and the
// two passwords agree; SYSDBA's password is asked afterwards, by the caller, and never kept.
class TF_server_setup final : public QDialog
{
    Q_OBJECT

public:
    TF_server_setup(Interaction &interaction, QWidget *parent = nullptr);

    QString user() const;
    QString password() const;

    QLineEdit *E_USER = nullptr;
    QLineEdit *E_PASSWORD = nullptr;
    QLineEdit *E_PASSWORD2 = nullptr;
    QPushButton *BB_OK = nullptr;
    QPushButton *BB_CANCEL = nullptr;

private:
    void BB_OKClick();

    Interaction &m_interaction;
};

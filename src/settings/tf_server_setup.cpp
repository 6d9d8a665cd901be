/*
 * Collects a database user name and a password typed twice, and stays open until the input passes
 * its checks or the user cancels. The constructor builds the widgets and connects OK to
 * BB_OKClick(), which reaches accept() only when nothing is refused. Nothing is created on the
 * server here: the values are handed out through user() and password(), which read the fields at
 * the moment of the call.
 */
#include "tf_server_setup.h"

#include "interaction.h"
#include "serversetup.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_server_setup::TF_server_setup(Interaction &interaction, QWidget *parent)
    : QDialog(parent), m_interaction(interaction)
{
    setObjectName(QStringLiteral("F_server_setup"));
    setWindowTitle(QStringLiteral("PC 用ユーザーの作成"));

    auto *notice = new QLabel(
        QStringLiteral("Firebird サーバに、各 PC が接続するためのユーザーを作成します。\n"
                       "このユーザーにはテーブルやトリガーを変える権限がなく、修正履歴は読むだけです。\n"
                       "次に SYSDBA のパスワードを尋ねます（保存しません）。"),
        this);
    // Each sentence on a line of its own: the dialog is as wide as the longest.
    notice->setWordWrap(false);

    const auto secretField = [this](const char *name) {
        auto *field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(name));
        field->setEchoMode(QLineEdit::Password);
        field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
        field->setAttribute(Qt::WA_InputMethodEnabled, false);
        return field;
    };
    E_USER = new QLineEdit(QStringLiteral("CLOCKLOG_PC"), this);
    E_USER->setObjectName(QStringLiteral("E_USER"));
    // The limit counts what is typed, so blanks that user() later trims use up some of the 31
    // characters.
    E_USER->setMaxLength(31);
    E_USER->setAttribute(Qt::WA_InputMethodEnabled, false);
    E_PASSWORD = secretField("E_PASSWORD");
    E_PASSWORD2 = secretField("E_PASSWORD2");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("ユーザー名(&U)"), E_USER);
    form->addRow(QStringLiteral("パスワード(&P)"), E_PASSWORD);
    form->addRow(QStringLiteral("パスワードの確認(&C)"), E_PASSWORD2);

    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setDefault(true);
    BB_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));
    // An auto-default button takes Enter while it has the focus; with this off, Enter stays with
    // OK.
    BB_CANCEL->setAutoDefault(false);
    connect(BB_OK, &QPushButton::clicked, this, &TF_server_setup::BB_OKClick);
    connect(BB_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_CANCEL);

    auto *layout = new QVBoxLayout(this);
    // A question, not a window: its size follows its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    layout->addWidget(notice);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// Normalises on reading and leaves the field as typed: " clocklog_pc " is returned as
// "CLOCKLOG_PC".
QString TF_server_setup::user() const
{
    return E_USER->text().trimmed().toUpper();
}

// Returned exactly as typed; blanks at either end belong to the password.
QString TF_server_setup::password() const
{
    return E_PASSWORD->text();
}

// Checks the name, then the password, then the repetition, and stops at the first refusal, so the
// user gets one warning and the focus lands on the field concerned. An empty string from
// ServerSetup means no objection.
void TF_server_setup::BB_OKClick()
{
    const auto refuse = [this](const QString &text, QLineEdit *field) {
        m_interaction.warning(this, text);
        field->setFocus();
    };
    if (const QString why = ServerSetup::userNameRefusal(user()); !why.isEmpty())
        return refuse(why, E_USER);
    if (const QString why = ServerSetup::passwordRefusal(password()); !why.isEmpty())
        return refuse(why, E_PASSWORD);
    if (E_PASSWORD2->text() != password()) {
        // Only the repetition is emptied; the first password stays, so just one field has to be
        // typed again.
        E_PASSWORD2->clear();
        return refuse(QStringLiteral("確認のパスワードが違います。"), E_PASSWORD2);
    }
    accept();
}

/*
 * Builds the password prompt and runs its cycle of try and pause. A click on OK compares the
 * field's text through DM_db_lookup: a match sets m_passed and accepts the dialog, while a
 * mismatch reports the error, disables the field and OK and starts the timer. The timeout clears
 * m_waiting and enables both again. Cancel rejects without touching m_passed, so the flag alone
 * tells a right password from a closed prompt.
 */
#include "tf_password.h"

#include "captioncell.h"
#include "datamodules.h"
#include "formbehaviour.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "settingscopies.h"
#include "toolicons.h"
#include "wrongpassworddelay.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

TF_password *F_password = nullptr;

TF_password::TF_password(MainServices &services, QWidget *parent)
    : FixedDialog(services, QStringLiteral("F_password"), QStringLiteral("管理パスワードの入力"),
                  QSize(321, 114), parent),
      m_services(services)
{
    const SettingsCopies &copies = m_services.settings();

    LMDSimplePanel2 = new CaptionCell(1, QStringLiteral("パスワード"), this);
    LMDSimplePanel2->setObjectName(QStringLiteral("LMDSimplePanel2"));
    LMDSimplePanel2->setGeometry(24, 24, CaptionCell::DefaultWidth, 20);

    E_password = new QLineEdit(this);
    E_password->setObjectName(QStringLiteral("E_password"));
    E_password->setGeometry(113, 24, 169, 20);
    E_password->setEchoMode(QLineEdit::Password);
    E_password->setInputMethodHints(E_password->inputMethodHints() | Qt::ImhSensitiveData);
    E_password->setToolTip(QStringLiteral("起動パスワードを入力します。"));
    E_password->setStatusTip(QStringLiteral("起動パスワードを入力します。"));

    BB_OK = new QPushButton(ToolIcons::ok(), QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setGeometry(48, 70, 109, 29);
    connect(BB_OK, &QPushButton::clicked, this, &TF_password::BB_OKClick);

    BB_CANCEL = new QPushButton(ToolIcons::cancel(), QStringLiteral("キャンセル"), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));
    BB_CANCEL->setGeometry(164, 70, 109, 29);
    // Push buttons in a dialog are auto-default and take over Enter while focused; switched off,
    // Cancel does not become the default button by gaining focus.
    BB_CANCEL->setAutoDefault(false);
    connect(BB_CANCEL, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(E_password, BB_OK);
    setTabOrder(BB_OK, BB_CANCEL);

    m_form = new FormBehaviour(*this, copies, FormBehaviour::Options{});
    m_form->addField(E_password, ImeMode::Close);
    m_form->setDefaultButton(BB_OK);
    A_IMEMODE = m_form->A_IMEMODE();
    A_IMEMODE_TRIGGER = m_form->A_IMEMODE_TRIGGER();

    recolourCaptionCells();

    m_retryTimer = new QTimer(this);
    // One timeout for each wrong password; a repeating timer would keep pulling the focus back
    // into the field.
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &TF_password::retryAllowed);

    F_password = this;
}

TF_password::~TF_password()
{
    // A prompt created later has already put itself in F_password, and its pointer must survive
    // the end of this one.
    if (F_password == this)
        F_password = nullptr;
}

void TF_password::BB_OKClick()
{
    if (m_waiting)
        return;
    if (m_services.data().DM_db_lookup.kanriPasswordMatches(E_password->text())) {
        m_passed = true;
        accept();
        return;
    }
    m_services.interaction().error(this, QStringLiteral("パスワードが違います！"));
    // The next try only after a pause, so that guessing at a shared PC takes its time; the
    // window keeps painting and the card sheet's clock keeps running meanwhile.
    m_waiting = true;
    setTrying(false);
    // QTimer reads this plain number as milliseconds, so duration() has to stay in that unit.
    m_retryTimer->start(int(WrongPasswordDelay::duration().count()));
}

void TF_password::setTrying(bool enabled)
{
    E_password->setEnabled(enabled);
    BB_OK->setEnabled(enabled);
    // Disabling the field took its keyboard focus away, so it is given back here; the rejected
    // text is still there to correct.
    if (enabled)
        E_password->setFocus();
}

void TF_password::retryAllowed()
{
    m_waiting = false;
    setTrying(true);
}

QWidget *TF_password::firstField() const
{
    return E_password;
}

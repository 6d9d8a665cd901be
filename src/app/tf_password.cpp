#include "tf_password.h"

#include "colours.h"
#include "datamodules.h"
#include "interaction.h"
#include "mainservices.h"
#include "settingscopies.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

TF_password *F_password = nullptr;

TF_password::TF_password(MainServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("F_password"));
    setWindowTitle(QStringLiteral("管理パスワードの入力"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(321, 114);
    const SettingsCopies &copies = m_services.settings();
    const bool showHint = SettingsCopies::isSet(copies.ShowHint);

    LMDSimplePanel2 = new QWidget(this);
    LMDSimplePanel2->setObjectName(QStringLiteral("LMDSimplePanel2"));
    LMDSimplePanel2->setGeometry(24, 24, 89, 20);
    LMDSimplePanel2->installEventFilter(this);
    Label6 = new QLabel(QStringLiteral("パスワード"), LMDSimplePanel2);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setGeometry(0, 0, 89, 20);
    Label6->setAlignment(Qt::AlignCenter);
    QPalette labelPalette = Label6->palette();
    labelPalette.setColor(QPalette::WindowText, Colours::fromBgr(copies.TitleFontColor));
    Label6->setPalette(labelPalette);

    E_password = new QLineEdit(this);
    E_password->setObjectName(QStringLiteral("E_password"));
    E_password->setGeometry(113, 24, 169, 20);
    E_password->setEchoMode(QLineEdit::Password);
    // Passwords are typed without the input method, as latin text.
    E_password->setAttribute(Qt::WA_InputMethodEnabled, false);
    E_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhLatinOnly | Qt::ImhSensitiveData);
    E_password->setStatusTip(QStringLiteral("起動パスワードを入力します。"));
    if (showHint)
        E_password->setToolTip(QStringLiteral("起動パスワードを入力します。"));
    E_password->installEventFilter(this);

    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setGeometry(48, 70, 109, 29);
    BB_OK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BB_OK->setDefault(true);
    BB_OK->installEventFilter(this);
    connect(BB_OK, &QPushButton::clicked, this, &TF_password::BB_OKClick);

    BB_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));
    BB_CANCEL->setGeometry(164, 70, 109, 29);
    BB_CANCEL->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BB_CANCEL->setAutoDefault(false);
    BB_CANCEL->installEventFilter(this);
    connect(BB_CANCEL, &QPushButton::clicked, this, &QDialog::reject);

    A_IMEMODE = new QAction(QStringLiteral("A_IMEMODE"), this);
    A_IMEMODE->setObjectName(QStringLiteral("A_IMEMODE"));
    A_IMEMODE->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    addAction(A_IMEMODE);
    connect(A_IMEMODE, &QAction::triggered, this, [this] {
        // The field's method is off whenever it has the focus; make sure no composition
        // started before the switch survives.
        if (QWidget *field = focusWidget(); field == E_password)
            QGuiApplication::inputMethod()->reset();
    });
    A_IMEMODE_TRIGGER = new QAction(QStringLiteral("A_IMEMODE_TRIGGER"), this);
    A_IMEMODE_TRIGGER->setObjectName(QStringLiteral("A_IMEMODE_TRIGGER"));
    connect(A_IMEMODE_TRIGGER, &QAction::triggered, this, [this] {
        // After the focus change under way has completed.
        QTimer::singleShot(0, A_IMEMODE, &QAction::trigger);
    });

    setTabOrder(E_password, BB_OK);
    setTabOrder(BB_OK, BB_CANCEL);
    E_password->setFocus();

    F_password = this;
}

TF_password::~TF_password()
{
    if (F_password == this)
        F_password = nullptr;
}

void TF_password::BB_OKClick()
{
    // The whole text, exactly: no trimming, no case folding.
    if (E_password->text() == m_services.data().DM_db_lookup.kanriPassword()) {
        m_passed = true;
        accept();
        return;
    }
    m_services.interaction().error(this, QStringLiteral("パスワードが違います！"));
    E_password->setFocus();
}

void TF_password::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog; here it does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_password::E_passwordEnter()
{
    QPalette palette = E_password->palette();
    palette.setColor(QPalette::Base, Colours::fromBgr(m_services.settings().EnterColor));
    E_password->setPalette(palette);
    A_IMEMODE_TRIGGER->trigger();
}

void TF_password::E_passwordExit()
{
    QPalette palette = E_password->palette();
    palette.setColor(QPalette::Base, QApplication::palette(E_password).color(QPalette::Base));
    E_password->setPalette(palette);
}

void TF_password::paintCaptionCell()
{
    const SettingsCopies &copies = m_services.settings();
    QPainter painter(LMDSimplePanel2);
    const QRect r = LMDSimplePanel2->rect();
    QLinearGradient gradient(0, 0, 0, r.height());
    gradient.setColorAt(0.0, Colours::fromBgr(copies.TitleFromColor));
    gradient.setColorAt(1.0, Colours::fromBgr(copies.TitleColor));
    painter.fillRect(r, gradient);
    // Border on the left, right and bottom sides only.
    painter.setPen(m_services.panelBorderColor());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.drawLine(r.bottomLeft(), r.bottomRight());
}

bool TF_password::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == LMDSimplePanel2 && event->type() == QEvent::Paint) {
        paintCaptionCell();
        return true;
    }
    if (watched == E_password) {
        if (event->type() == QEvent::FocusIn)
            E_passwordEnter();
        else if (event->type() == QEvent::FocusOut)
            E_passwordExit();
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
            return QDialog::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Down:
            focusNextChild();
            return true;
        case Qt::Key_Up:
            focusPreviousChild();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A focused button is pressed, otherwise the default button OK.
            if (auto *button = qobject_cast<QPushButton *>(watched))
                button->click();
            else
                BB_OK->click();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

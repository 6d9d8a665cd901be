/*
 * Lays out a small read-only information dialog and fills it the first time it is shown, not when
 * it is constructed. The product version goes to a label; the company name and the database
 * versions are appended to a memo as separate lines. The values come from the main window, which
 * also runs the version query. An event filter on the memo and the close button turns Enter and
 * the arrow keys into focus moves.
 */
#include "tf_sysinfo.h"

#include "buildconfig.h"
#include "datamodules.h"
#include "errorreport.h"
#include "fixeddialog.h"
#include "japanesefont.h"
#include "tf_main.h"
#include "toolicons.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_sysinfo::TF_sysinfo(TF_main &main, QWidget *parent) : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("F_sysinfo"));
    setWindowTitle(QStringLiteral("システム情報"));
    const QFont dialogFont = JapaneseFont::gothic(13);
    setFont(dialogFont);

    auto *group = new QGroupBox(QStringLiteral(" システム情報 "), this);
    auto *title = new QLabel(QStringLiteral("クロックログ"), group);
    QFont titleFont = dialogFont;
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    title->setFont(titleFont);

    auto *versionCaption = new QLabel(QStringLiteral("Version"), group);
    L_VERSION = new QLabel(group);
    L_VERSION->setObjectName(QStringLiteral("L_VERSION"));

    Memo1 = new QPlainTextEdit(group);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFixedHeight(72);

    auto *homepage = new QLabel(group);
    // The pattern holds %1 twice and a single arg() call fills both, so the address serves as link
    // target and as visible text.
    homepage->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(QStringLiteral(CLOCKLOG_HOMEPAGE)));
    homepage->setTextFormat(Qt::RichText);
    homepage->setOpenExternalLinks(true);
    homepage->setTextInteractionFlags(Qt::LinksAccessibleByMouse);

    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(versionCaption);
    versionRow->addSpacing(12);
    versionRow->addWidget(L_VERSION, 1);

    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(title);
    groupLayout->addLayout(versionRow);
    groupLayout->addWidget(Memo1);
    groupLayout->addWidget(homepage);

    Button1 = new QPushButton(QStringLiteral("閉じる"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setIcon(ToolIcons::close());
    Button1->setAutoDefault(false);
    Button1->setFixedSize(97, 27);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttonRow);
    FixedDialog::fixBorder(*this, QSize(360, 270));

    // Key presses reach the focused widget first, so the filter sits on the two widgets
    // themselves; a filter on the dialog would miss the arrow keys the memo consumes.
    Memo1->installEventFilter(this);
    Button1->installEventFilter(this);
}

TF_sysinfo::~TF_sysinfo() = default;

void TF_sysinfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog that is hidden and shown again gets another show event, and the memo lines would be
    // appended a second time. The flag is set before FormShow so that a show event arriving during
    // an error box cannot start it again.
    if (!m_filled) {
        m_filled = true;
        FormShow();
    }
}

void TF_sysinfo::FormShow()
{
    try {
        L_VERSION->setText(m_main.GetProductVersion());
    } catch (const std::exception &) {
        // The label keeps its text; a version is not worth an error box.
    }
    // The order matters: the company name is already in the memo if the version query throws, and
    // then neither version line is added. serverVersion() and odsVersion() only return stored
    // values, so the query has to come before them.
    ErrorReport::run(m_main.interaction(), this, [this] {
        Memo1->appendPlainText(QStringLiteral("会社名：　") + m_main.data().DM_db_lookup.kaisyaName());
        m_main.GET_FIREBIRD_VERSION();
        Memo1->appendPlainText(QStringLiteral("FB Server：　") + m_main.serverVersion());
        Memo1->appendPlainText(QStringLiteral("ODS：　") + m_main.odsVersion());
    });
}

bool TF_sysinfo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->modifiers().testFlag(Qt::AltModifier);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter presses the close button when it has the focus; from the memo it moves on like
            // Tab. Returning true ends the handling of the key there.
            if (watched == Button1) {
                Button1->click();
                return true;
            }
            focusNextChild();
            return true;
        case Qt::Key_Down:
            // Leaves the switch, so Alt+Down goes to the base class filter and does not move the
            // focus.
            if (alt)
                break;
            focusNextChild();
            return true;
        case Qt::Key_Up:
            focusPreviousChild();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

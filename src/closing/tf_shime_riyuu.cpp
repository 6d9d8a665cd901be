/*
 * Asks why a closed period is being reopened and accepts only a reason that can be stored. The
 * button and F11 both lead to A_OKExecute(), which warns, returns the focus to the field and stays
 * open when the text is empty or cannot be encoded. The caller reads reason() once exec() has
 * reported acceptance.
 */
#include "tf_shime_riyuu.h"

#include "cp932.h"
#include "functionkeycaption.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "toolicons.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 150;
// As much as the period keeps; the history keeps its first 100 characters.
constexpr int kReasonChars = 100;

} // namespace

TF_shime_riyuu::TF_shime_riyuu(MainServices &services, const QString &period, QWidget *parent)
    : FixedDialog(services, QStringLiteral("F_shime_riyuu"), QStringLiteral("締めの解除"),
                  QSize(kWidth, kHeight), parent)
{
    L_PERIOD = new QLabel(
        QStringLiteral("%1 の締めを解除します。解除する理由を入力してください。").arg(period), this);
    L_PERIOD->setObjectName(QStringLiteral("L_PERIOD"));
    L_PERIOD->setWordWrap(true);
    L_PERIOD->setGeometry(12, 10, kWidth - 24, 40);

    auto *caption = new QLabel(QStringLiteral("理由："), this);
    caption->setGeometry(12, 58, 56, 26);
    E_RIYUU = new QLineEdit(this);
    E_RIYUU->setObjectName(QStringLiteral("E_RIYUU"));
    E_RIYUU->setGeometry(68, 58, kWidth - 80, 26);
    // Limits the text as typed, before trimming, so the trimmed reason cannot be longer either.
    E_RIYUU->setMaxLength(kReasonChars);
    E_RIYUU->setToolTip(
        QStringLiteral("締めを解除する理由を入力します（必須、%1文字まで）。").arg(kReasonChars));

    BB_OK = new QPushButton(ToolIcons::ok(), FunctionKeyCaption::caption(QStringLiteral("解除"), Qt::Key_F11),
                            this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setGeometry(kWidth - 12 - 120 - 8 - 120, kHeight - 48, 120, 36);
    // Keeps Enter in the line edit from pressing this button through QDialog's default-button
    // handling.
    BB_OK->setAutoDefault(false);
    connect(BB_OK, &QPushButton::clicked, this, &TF_shime_riyuu::A_OKExecute);
    BB_CANCEL = new QPushButton(ToolIcons::cancel(),
                                FunctionKeyCaption::caption(QStringLiteral("中止"), Qt::Key_F12), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));
    BB_CANCEL->setGeometry(kWidth - 12 - 120, kHeight - 48, 120, 36);
    BB_CANCEL->setAutoDefault(false);
    connect(BB_CANCEL, &QPushButton::clicked, this, &QDialog::reject);

    auto *f11 = new QAction(this);
    f11->setShortcut(QKeySequence(Qt::Key_F11));
    addAction(f11);
    connect(f11, &QAction::triggered, this, &TF_shime_riyuu::A_OKExecute);
    auto *f12 = new QAction(this);
    f12->setShortcut(QKeySequence(Qt::Key_F12));
    addAction(f12);
    connect(f12, &QAction::triggered, this, &QDialog::reject);
}

// Trimmed on every call, so the checks in A_OKExecute() and the caller see the same text. Blanks
// alone, full-width ones included, count as empty.
QString TF_shime_riyuu::reason() const
{
    return E_RIYUU->text().trimmed();
}

QWidget *TF_shime_riyuu::firstField() const
{
    return E_RIYUU;
}

void TF_shime_riyuu::A_OKExecute()
{
    Interaction &ui = services().interaction();
    if (reason().isEmpty()) {
        ui.warning(this, QStringLiteral("解除する理由を入力してください。"));
        E_RIYUU->setFocus();
        return;
    }
    // Stored as Windows-31J: what it cannot hold is said before anything is written.
    if (const auto bad = Cp932::firstUnencodable(reason())) {
        ui.warning(this, Cp932::unencodableMessage(*bad));
        E_RIYUU->setFocus();
        return;
    }
    // Reached when both checks have passed; the caller needs no check of its own.
    accept();
}

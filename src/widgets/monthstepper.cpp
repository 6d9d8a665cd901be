/*
 * Builds a row of two arrow buttons around a bold label, placed with fixed geometry instead of a
 * layout. make() positions the three widgets from left to right and leaves the creation and wiring
 * of each button to stepButton(). The parent owns all three, so the returned struct holds plain
 * pointers that are valid only while those children live.
 */
#include "monthstepper.h"

#include "japanesefont.h"

#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int kButtonWidth = 80;
constexpr int kHeight = 28;
constexpr int kGap = 8;

QToolButton *stepButton(QWidget *parent, const char *name, const QString &text, QStyle::StandardPixmap icon,
                        const QString &hint, const std::function<void()> &pressed)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    // The lambda holds its own copy of the function, so the caller's may go out of scope before a
    // click.
    QObject::connect(button, &QToolButton::clicked, parent, [pressed] { pressed(); });
    return button;
}

} // namespace

MonthStepper MonthStepper::make(QWidget *parent, int left, int top, int labelWidth,
                                const QString &previousHint, const QString &nextHint,
                                const std::function<void()> &toPrevious, const std::function<void()> &toNext)
{
    MonthStepper stepper;
    stepper.previous = stepButton(parent, "BB_ZENGETSU", QStringLiteral("前月"), QStyle::SP_ArrowLeft,
                                  previousHint, toPrevious);
    stepper.previous->setGeometry(left, top, kButtonWidth, kHeight);

    stepper.month = new QLabel(parent);
    stepper.month->setObjectName(QStringLiteral("L_MONTH"));
    QFont monthFont = JapaneseFont::gothic(17);
    monthFont.setBold(true);
    stepper.month->setFont(monthFont);
    stepper.month->setAlignment(Qt::AlignCenter);
    // With left 10 and labelWidth 120 the label starts at 98, the next button at 226, and the row
    // ends at 306.
    const int labelLeft = left + kButtonWidth + kGap;
    stepper.month->setGeometry(labelLeft, top, labelWidth, kHeight);

    stepper.next =
        stepButton(parent, "BB_YOKUGETSU", QStringLiteral("翌月"), QStyle::SP_ArrowRight, nextHint, toNext);
    // The arrow after the text, pointing where the button goes.
    stepper.next->setLayoutDirection(Qt::RightToLeft);
    stepper.next->setGeometry(labelLeft + labelWidth + kGap, top, kButtonWidth, kHeight);
    return stepper;
}

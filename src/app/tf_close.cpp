/*
 * Puts up a fixed-size frameless window with a caption and a wait message while a long operation
 * runs. The constructor lays out the labels and a hidden button and publishes the window through
 * F_close; showProgress() then sets the caption, places the window and paints it before returning.
 * Pressing the button stops nothing by itself: it sets a flag that the running operation has to
 * poll through cancelled().
 */
#include "tf_close.h"

#include "colours.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

TF_close *F_close = nullptr;

namespace {
// Colour of the bottom band (0x00BBGGRR).
constexpr int kBandColour = 15853799;
} // namespace

TF_close::TF_close(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), m_owner(owner)
{
    setObjectName(QStringLiteral("F_close"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setText(QStringLiteral("データベースバックアップ中．．．"));
    Label1->setGeometry(24, 16, kWidth - 48, 18);

    Label2 = new QLabel(QStringLiteral("しばらくお待ちください"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(40, 40, kWidth - 64, 18);

    // In the band at the bottom, shown only for an operation that may be abandoned.
    CancelButton = new QPushButton(QStringLiteral("中止"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(kWidth - 96, kHeight - 42, 80, 28);
    CancelButton->hide();
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        CancelButton->setEnabled(false);
        Label2->setText(QStringLiteral("中止しています．．．"));
    });

    F_close = this;
}

void TF_close::offerCancel()
{
    CancelButton->show();
    // A press is never taken back, so offering again after one leaves the button grey.
    CancelButton->setEnabled(!m_cancelled);
    repaint();
}

TF_close::~TF_close()
{
    // A window created later may have taken over the pointer; its entry must survive this one's
    // end.
    if (F_close == this)
        F_close = nullptr;
}

void TF_close::showProgress(const QString &caption)
{
    Label1->setText(caption);
    QRect area = m_owner != nullptr ? m_owner->frameGeometry() : QRect();
    // A hidden or missing owner gives no useful position, so the primary screen's work area is
    // used.
    if (!area.isValid() || (m_owner != nullptr && !m_owner->isVisible())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    }
    move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    show();
    raise();
    // The caller runs its long operation right after this; the window must be on screen
    // before that starts.
    repaint();
    // Clicks and keys stay queued here, so no command can start from inside this call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TF_close::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // 136 - 63 - 5 = 68: white fills rows 0 to 67, the strip 68 to 72, the band 73 to 135.
    const int upperHeight = kHeight - kBandHeight - kStripHeight;
    painter.fillRect(0, 0, kWidth, upperHeight, Qt::white);

    QLinearGradient strip(0, 0, kWidth, 0);
    strip.setColorAt(0.0, QColor(0xC0, 0xC0, 0xC0));
    strip.setColorAt(1.0, Qt::white);
    painter.fillRect(0, upperHeight, kWidth, kStripHeight, strip);

    painter.fillRect(0, upperHeight + kStripHeight, kWidth, kBandHeight, Colours::fromBgr(kBandColour));

    // Medium grey on the left, right and bottom; the top edge stays open.
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // Drawn after the fills, which would otherwise cover the lines.
    painter.drawLine(0, 0, 0, kHeight - 1);
    painter.drawLine(kWidth - 1, 0, kWidth - 1, kHeight - 1);
    painter.drawLine(0, kHeight - 1, kWidth - 1, kHeight - 1);
}

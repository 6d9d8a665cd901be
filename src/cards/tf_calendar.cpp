/*
 * Lets the user pick one day and keeps the answer for the caller to read afterwards.
 * setStartDate() sets the day to begin with, each new showing clears the accepted flag and selects
 * that day, and OK stores the selected day before the dialog closes. The window's place is read
 * from the settings store in the constructor and written back in the destructor, so the store must
 * outlive the picker.
 */
#include "tf_calendar.h"

#include "japanesefont.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "toolicons.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCharFormat>

TF_calendar *F_calendar = nullptr;

namespace {

// Room to the right of the calendar for the button column, and the margin around it.
constexpr int kButtonColumn = 91;
constexpr int kMargin = 4;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

} // namespace

TF_calendar::TF_calendar(SettingsStore &store, QWidget *parent)
    : QDialog(parent), m_store(store), m_startDate(QDate::currentDate())
{
    setObjectName(QStringLiteral("F_calendar"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(JapaneseFont::gothic(12));

    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    MonthCalendar1->setFirstDayOfWeek(Qt::Sunday);
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCalendar1->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // Enter or a double click on a day is the same as choosing it and pressing OK.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, &TF_calendar::B_OKClick);

    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setIcon(ToolIcons::ok());
    B_OK->setDefault(true);
    connect(B_OK, &QPushButton::clicked, this, &TF_calendar::B_OKClick);

    B_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    B_CANCEL->setObjectName(QStringLiteral("B_CANCEL"));
    B_CANCEL->setIcon(ToolIcons::cancel());
    // An auto-default button takes Enter over while it has the focus; without that, Enter stays
    // with OK.
    B_CANCEL->setAutoDefault(false);
    connect(B_CANCEL, &QPushButton::clicked, this, &TF_calendar::B_CANCELClick);

    setTabOrder(MonthCalendar1, B_OK);
    setTabOrder(B_OK, B_CANCEL);

    // A place that cannot be read as a whole is not used in half.
    const auto top = m_store.readIntOptional(SettingsKeys::FCalendar, SettingsKeys::Top);
    const auto left = m_store.readIntOptional(SettingsKeys::FCalendar, SettingsKeys::Left);
    // The optionals are tested, not their numbers, so a stored 0 counts as a place.
    if (top && left)
        move(*left, *top);
    else
        move(DefaultLeft, DefaultTop);

    markToday();
    fitToCalendar();
    F_calendar = this;
}

// pos() and move() both count the window frame, so saving and restoring do not shift the window.
// F_calendar is cleared only if it still names this picker, which leaves a newer one registered.
TF_calendar::~TF_calendar()
{
    m_store.writeInt(SettingsKeys::FCalendar, SettingsKeys::Top, pos().y());
    m_store.writeInt(SettingsKeys::FCalendar, SettingsKeys::Left, pos().x());
    m_store.sync();
    if (F_calendar == this)
        F_calendar = nullptr;
}

void TF_calendar::setStartDate(const QDate &date)
{
    m_startDate = date.isValid() ? date : QDate::currentDate();
    MonthCalendar1->setSelectedDate(m_startDate);
}

void TF_calendar::markToday()
{
    QTextCharFormat today = MonthCalendar1->dateTextFormat(QDate::currentDate());
    today.setFontWeight(QFont::Bold);
    today.setBackground(QColor(0xFF, 0xE0, 0xA0));
    today.setForeground(QColor(0xC0, 0x00, 0x00));
    MonthCalendar1->setDateTextFormat(QDate::currentDate(), today);
}

// Sizes the window around the calendar's size hint. For a hint of 240 x 180 the buttons start at 4
// + 240 + (91 - 75) / 2 = 252, Cancel's top is 4 + 25 + 6 = 35, and the window becomes 335 x 188.
void TF_calendar::fitToCalendar()
{
    const QSize calendar = MonthCalendar1->sizeHint();
    MonthCalendar1->setGeometry(kMargin, kMargin, calendar.width(), calendar.height());
    const int buttonsLeft = kMargin + calendar.width() + (kButtonColumn - kButtonWidth) / 2;
    B_OK->setGeometry(buttonsLeft, kMargin, kButtonWidth, kButtonHeight);
    B_CANCEL->setGeometry(buttonsLeft, kMargin + kButtonHeight + 6, kButtonWidth, kButtonHeight);
    setFixedSize(kMargin + calendar.width() + kButtonColumn, kMargin * 2 + calendar.height());
}

// Spontaneous shows come from the window system, as when a minimised window is restored, and must
// not throw away the day being chosen. Other shows start afresh, so an earlier OK does not count
// for this one.
void TF_calendar::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        m_accepted = false;
        fitToCalendar();
        MonthCalendar1->setSelectedDate(m_startDate);
        MonthCalendar1->setFocus();
    }
    QDialog::showEvent(event);
}

// The day and the flag are set before accept(), since that ends a modal exec() and the caller may
// read them at once.
void TF_calendar::B_OKClick()
{
    m_date = MonthCalendar1->selectedDate();
    m_accepted = true;
    accept();
}

// Escape and the close box reach reject() without passing here; they count as not accepted because
// showEvent() has cleared the flag.
void TF_calendar::B_CANCELClick()
{
    m_accepted = false;
    reject();
}

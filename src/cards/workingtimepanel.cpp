/*
 * Sums the card sheet's rows into statutory hours and an agreement status, shown as a strip of
 * captioned values. The sheet's opened signal runs reload(), which reads the month's rules from
 * the database into m_context; the record set's signals run recompute(), which works from that
 * context and the rows in memory. Both end in showFigures(). decorate() and hoursOfRow() answer
 * for single rows from the m_context and m_figures left by those steps.
 */
#include "workingtimepanel.h"

#include "cardrules.h"
#include "cardsheet.h"
#include "clocklogerror.h"
#include "datamodules.h"
#include "gridcell.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "recordset.h"

#include <QGridLayout>
#include <QLabel>

namespace {

void setHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

// Dividing by 60.0 and not 60 keeps the minutes: 90 become 1.5 hours.
QString shown(int minutes, int mode)
{
    return CardRules::shownDuration(minutes / 60.0, mode);
}

// A null date gives an invalid QDate, so recompute() can still pass the row on and the row
// numbering stays intact.
QDate dateOf(const RecordSet &cards, int row)
{
    const QVariant value = cards.value(row, QStringLiteral("CARD_DATE"));
    return RecordSet::isNullValue(value) ? QDate() : value.toDateTime().date();
}

} // namespace

WorkingTimePanel::WorkingTimePanel(MainServices &services, CardSheet &sheet, QWidget *parent)
    : QWidget(parent), m_services(services), m_sheet(sheet)
{
    setObjectName(QStringLiteral("P_ROUDOU"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 2, 8, 0);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(0);
    QFont valueFont = JapaneseFont::gothic(13);
    valueFont.setBold(true);
    auto add = [&](int column, const char *name, const QString &caption, const QString &hint) {
        auto *title = new QLabel(caption, this);
        title->setAlignment(Qt::AlignCenter);
        title->setFont(JapaneseFont::gothic(11));
        auto *value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(name));
        value->setFont(valueFont);
        value->setAlignment(Qt::AlignCenter);
        setHint(title, hint);
        setHint(value, hint);
        layout->addWidget(title, 0, column);
        layout->addWidget(value, 1, column);
        layout->setColumnStretch(column, 1);
        return value;
    };
    L_SUM_HOUTEINAI = add(0, "L_SUM_HOUTEINAI", QStringLiteral("法定内"),
                          QStringLiteral("法定労働時間（1日・1週）の範囲内の実動時間の合計です。"));
    L_SUM_JIKANGAI = add(1, "L_SUM_JIKANGAI", QStringLiteral("時間外"),
                         QStringLiteral("法定時間外労働（1日・1週の法定労働時間を超えた時間）の合計です。"));
    L_SUM_JIKANGAI60 = add(2, "L_SUM_JIKANGAI60", QStringLiteral("うち60h超"),
                           QStringLiteral("時間外のうち月60時間を超えた時間です（割増率50%以上）。"));
    L_SUM_SHINYA = add(3, "L_SUM_SHINYA", QStringLiteral("深夜"),
                       QStringLiteral("22時から翌5時までの深夜労働の合計です。"));
    L_SUM_HOUTEI_KYUJITSU = add(4, "L_SUM_HOUTEI_KYUJITSU", QStringLiteral("法定休日"),
                                QStringLiteral("法定休日の労働時間の合計です。"));
    L_KYOTEI = add(5, "L_KYOTEI", QStringLiteral("36協定"), QString());
    // A label does not fill its background by itself; without this the status colour set in
    // showFigures() would not appear.
    L_KYOTEI->setAutoFillBackground(true);
    L_KYOTEI->setMinimumWidth(44);

    connect(&m_sheet, &CardSheet::opened, this, &WorkingTimePanel::reload);
    // Connected once, here, so the sheet has to keep the same record set object; changes in a
    // replaced one would not reach recompute().
    RecordSet &cards = m_sheet.cards();
    connect(&cards, &RecordSet::reset, this, &WorkingTimePanel::recompute);
    connect(&cards, &RecordSet::rowChanged, this, &WorkingTimePanel::recompute);
    connect(&cards, &RecordSet::rowInserted, this, &WorkingTimePanel::recompute);
    connect(&cards, &RecordSet::rowRemoved, this, &WorkingTimePanel::recompute);
    showFigures(false);
}

void WorkingTimePanel::reload()
{
    // Cleared first, so that a closed sheet or a failed read ends in blank figures: recompute()
    // calculates only while this is set.
    m_loaded = false;
    if (m_sheet.isOpen()) {
        m_month = {m_sheet.year(), m_sheet.month()};
        try {
            m_context =
                WorkingTimeReport::sheetContext(m_services.data().DM_db_m.SQLC_DB, m_sheet.selectedSyainId(),
                                                m_month, m_services.data().DM_db_lookup.shimebi());
            m_loaded = true;
        } catch (const ClockLogError &) {
            // The sheet itself was read; without the rules it shows no statutory hours.
        }
    }
    recompute();
}

void WorkingTimePanel::recompute()
{
    const bool open = m_loaded && m_sheet.isOpen();
    if (open) {
        const RecordSet &cards = m_sheet.cards();
        // One card goes in for each row, in row order, rows without a date included, because
        // hoursOfRow() looks up m_figures.hours by row number.
        QList<WorkingHours::Card> sheetCards;
        for (int row = 0; row < cards.recordCount(); ++row)
            sheetCards << WorkingTimeReport::card(
                dateOf(cards, row), cards.value(row, QStringLiteral("IN_TIME")),
                cards.value(row, QStringLiteral("OUT_TIME")), cards.value(row, QStringLiteral("KINMU_TIME")),
                cards.value(row, QStringLiteral("KYUKEI_TIME")),
                cards.value(row, QStringLiteral("JITSUDO_TIME")));
        m_figures = WorkingTimeReport::sheetFigures(m_context, m_month, sheetCards);
    } else {
        m_figures = {};
    }
    showFigures(open);
}

void WorkingTimePanel::showFigures(bool open)
{
    const int mode = m_services.data().DM_db_lookup.hyojiMode();
    const WorkingHours::Summary &s = m_figures.summary;
    L_SUM_HOUTEINAI->setText(open ? shown(s.withinLimits, mode) : QString());
    L_SUM_JIKANGAI->setText(open ? shown(s.overtime, mode) : QString());
    L_SUM_JIKANGAI60->setText(open ? shown(s.overtimeBeyond60(), mode) : QString());
    L_SUM_SHINYA->setText(open ? shown(s.night, mode) : QString());
    L_SUM_HOUTEI_KYUJITSU->setText(open ? shown(s.legalRest, mode) : QString());
    const AgreementMonitor::Status status = m_figures.agreement.status;
    L_KYOTEI->setText(open ? AgreementMonitor::statusLabel(status) : QString());
    // The label's palette keeps the colours of the last status, so both roles are set each time,
    // falling back to the panel's own colours. Otherwise a red label would stay red after the
    // status returned to Ok.
    QPalette palette = L_KYOTEI->palette();
    const QColor background = open ? statusBackground(status) : QColor();
    palette.setColor(QPalette::Window,
                     background.isValid() ? background : this->palette().color(QPalette::Window));
    palette.setColor(QPalette::WindowText, open && status == AgreementMonitor::Status::Violation
                                               ? QColor(Qt::white)
                                               : this->palette().color(QPalette::WindowText));
    L_KYOTEI->setPalette(palette);
    setHint(L_KYOTEI, open ? statusHint(m_figures.agreement, mode)
                           : QStringLiteral("表示している期間の36協定の状況です。"));
}

// An invalid colour stands for no special background, so callers test isValid() before using it.
QColor WorkingTimePanel::statusBackground(AgreementMonitor::Status status)
{
    switch (status) {
    case AgreementMonitor::Status::Ok:
        return {};
    case AgreementMonitor::Status::Caution:
        return QColor(0xFF, 0xF0, 0x80);
    case AgreementMonitor::Status::Over:
        return QColor(0xFF, 0xB0, 0x50);
    case AgreementMonitor::Status::Violation:
        return QColor(0xD0, 0x20, 0x20);
    }
    return {};
}

QString WorkingTimePanel::statusHint(const AgreementMonitor::Figures &f, int mode)
{
    QStringList lines = f.reasons;
    if (lines.isEmpty())
        lines << QStringLiteral("36協定の上限の8割に達した項目はありません。");
    // The average is kept as sum and count and becomes whole minutes here: a sum of 9000 over 2
    // months gives 4500, which is 75 hours.
    const int average =
        static_cast<int>(WorkingHours::minutesText(f.bestAverageSum, f.bestAverageCount).toInt());
    // Each arg() call fills the lowest numbered places left, so the calls have to follow the order
    // of %1 to %6.
    lines << QStringLiteral(
                 "時間外 %1 ／ 時間外＋法定休日 %2 ／ %3か月平均 %4 ／ 年度累計 %5 ／ 限度超え %6か月")
                 .arg(shown(f.overtime, mode), shown(f.overtimeAndRest, mode))
                 .arg(f.bestAverageCount)
                 .arg(shown(average, mode), shown(f.yearOvertime, mode))
                 .arg(f.monthsOver);
    return lines.join(QLatin1Char('\n'));
}

// Leaves the cell untouched for other fields, for a row outside the record set and for a day
// without a holiday name. Weekday and date both get the name as hint, but only the weekday changes
// colour.
void WorkingTimePanel::decorate(int row, const QString &fieldName, GridCell &cell) const
{
    if (fieldName != QStringLiteral("YOBI") && fieldName != QStringLiteral("CARD_DATE"))
        return;
    const RecordSet &cards = m_sheet.cards();
    if (!cards.isOpen() || row < 0 || row >= cards.recordCount())
        return;
    const QString holiday = m_context.calendar.nameOf(dateOf(cards, row));
    if (holiday.isEmpty())
        return;
    // A holiday is red like a Sunday, on a Saturday too, as Japanese calendars print it.
    if (fieldName == QStringLiteral("YOBI"))
        cell.textColour = QColor(255, 0, 0);
    cell.hint = holiday;
}

// A row without a result, such as any row while the panel is blank, gets a default CardHours, so
// callers need no range check.
WorkingHours::CardHours WorkingTimePanel::hoursOfRow(int row) const
{
    return row >= 0 && row < m_figures.hours.size() ? m_figures.hours.at(row) : WorkingHours::CardHours();
}

/*
 * Computes and shows the night, overtime and legal rest day hours of the card being edited. load()
 * reads the rules and surrounding data once into m_context; refresh() can then run after each
 * change, recalculating the whole sheet from the record set and picking out the current row.
 * Without a successful load() the label stays empty.
 */
#include "cardfigureslabel.h"

#include "cardrules.h"
#include "cardsheet.h"
#include "clocklogerror.h"
#include "datamodules.h"
#include "mainservices.h"
#include "recordset.h"

CardFiguresLabel::CardFiguresLabel(MainServices &services, CardSheet &sheet, QWidget *parent)
    : QLabel(parent), m_services(services), m_sheet(sheet)
{
    setObjectName(QStringLiteral("L_ROUDOU"));
    const QString hint =
        QStringLiteral("このカードの深夜（22時から5時）、法定時間外、法定休日の労働時間です。");
    setToolTip(hint);
    setStatusTip(hint);
}

void CardFiguresLabel::load()
{
    // Cleared first, so a closed sheet or a failed read cannot leave an earlier period's context
    // in use.
    m_loaded = false;
    if (!m_sheet.isOpen())
        return;
    try {
        m_context = WorkingTimeReport::sheetContext(
            m_services.data().DM_db_m.SQLC_DB, m_sheet.selectedSyainId(), {m_sheet.year(), m_sheet.month()},
            m_services.data().DM_db_lookup.shimebi());
        m_loaded = true;
    } catch (const ClockLogError &) {
        // The card can be corrected all the same; its figures are left out.
    }
}

void CardFiguresLabel::refresh()
{
    const RecordSet &cards = m_sheet.cards();
    // Reset before the early return, so hours() never gives a previous card's figures while the
    // label is blank.
    m_hours = {};
    if (!m_loaded || !cards.isOpen() || cards.currentRow() < 0) {
        clear();
        return;
    }
    QList<WorkingHours::Card> sheetCards;
    for (int row = 0; row < cards.recordCount(); ++row) {
        const QVariant date = cards.value(row, QStringLiteral("CARD_DATE"));
        // Every row is added, even one without a date, because the result is looked up by row
        // number below; skipping one would shift the rows after it.
        sheetCards << WorkingTimeReport::card(
            RecordSet::isNullValue(date) ? QDate() : date.toDateTime().date(),
            cards.value(row, QStringLiteral("IN_TIME")), cards.value(row, QStringLiteral("OUT_TIME")),
            cards.value(row, QStringLiteral("KINMU_TIME")), cards.value(row, QStringLiteral("KYUKEI_TIME")),
            cards.value(row, QStringLiteral("JITSUDO_TIME")));
    }
    const WorkingTimeReport::SheetFigures figures =
        WorkingTimeReport::sheetFigures(m_context, {m_sheet.year(), m_sheet.month()}, sheetCards);
    m_hours = figures.hours.value(cards.currentRow());
    const int mode = m_services.data().DM_db_lookup.hyojiMode();
    // Dividing by 60.0 keeps the fraction: 90 minutes become 1.5 hours, where integer division
    // would give 1.
    const auto shown = [mode](int minutes) { return CardRules::shownDuration(minutes / 60.0, mode); };
    setText(QStringLiteral("深夜 %1　時間外 %2　法定休日 %3")
                .arg(shown(m_hours.night), shown(m_hours.overtime()), shown(m_hours.legalRest)));
}

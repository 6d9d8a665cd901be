#include "clockpunch.h"

#include "agreementnotice.h"

#include "cardrules.h"
#include "cardsheet.h"
#include "cardstore.h"
#include "cp932.h"
#include "datetimes.h"
#include "fberror.h"
#include "fbtransaction.h"
#include "missingclockouts.h"
#include "payperiod.h"
#include "punchprompter.h"
#include "recordset.h"
#include "tdm_db_lookup.h"
#include "tdm_db_m.h"
#include "workingtimereport.h"

#include <optional>
#include <utility>

namespace {

const QString kNoCard = QStringLiteral("打刻する月のクロックログを表示してください。");
const QString kAlreadyPunched = QStringLiteral("打刻済みです。");
const QString kRepunchIn =
    QStringLiteral("すでに出勤時刻が打刻されています。\r\n\r\n現在の時刻で更新しますか？");
const QString kRepunchOut =
    QStringLiteral("すでに退勤時刻が打刻されています。\r\n\r\n現在の時刻で更新しますか？");

// The stored time and the one this punch would put in its place, "9:00 → 9:15"; a time on
// another day than the card's carries its month and day.
QString oldToNew(const QVariant &stored, const QDateTime &punched, const QDate &cardDate)
{
    auto text = [&cardDate](const QDateTime &t) {
        const QString time = t.toString(QStringLiteral("H:mm"));
        return t.date() == cardDate ? time : t.toString(QStringLiteral("M/d ")) + time;
    };
    const QString before = RecordSet::isNullValue(stored) ? QStringLiteral("－") : text(stored.toDateTime());
    return before + QStringLiteral(" → ") + text(punched);
}

} // namespace

ClockPunch::ClockPunch(CardSheet &sheet, TDM_db_m &dm, TDM_db_lookup &lookup, PunchPrompter &prompter)
    : m_sheet(sheet), m_dm(dm), m_lookup(lookup), m_prompter(prompter)
{}

QString ClockPunch::conflictMessage()
{
    return CardStore::conflictMessage();
}

ClockPunch::Result ClockPunch::refuse(Outcome outcome, const QString &message)
{
    Result result;
    result.outcome = outcome;
    result.message = message;
    if (!message.isEmpty())
        m_prompter.warning(message);
    return result;
}

bool ClockPunch::sheetNeedsReading()
{
    // Another PC may have punched this card since the sheet was read; the derived times
    // must be computed from both punches, not from this PC's old copy. A sheet holding
    // unsaved changes is left as it is.
    if (std::exchange(m_sheetJustRead, false))
        return false;
    const RecordSet &cards = m_sheet.cards();
    return cards.isOpen() && !cards.hasPendingChanges() && !cards.isEditing();
}

bool ClockPunch::readSheetAgain()
{
    try {
        m_sheet.cards().refresh();
        return true;
    } catch (const ClockLogError &) {
        // The database cannot be read: the punch goes on with the sheet as it is and its
        // write reports the failure.
        return false;
    }
}

bool ClockPunch::refreshSheet()
{
    return sheetNeedsReading() && readSheetAgain();
}

FbResult ClockPunch::seenCard(int row) const
{
    return m_sheet.cards().storedRow(row);
}

ClockPunch::Result ClockPunch::finish(int row, const CardStore::Result &stored, Result result)
{
    RecordSet &cards = m_sheet.cards();
    // The sheet shows the card as the database holds it, whatever became of the punch.
    if (!stored.card.rows.isEmpty())
        cards.reloadRow(row, stored.card);
    else if (stored.outcome == CardStore::Outcome::Conflict)
        refreshSheet();
    switch (stored.outcome) {
    case CardStore::Outcome::Stored:
        result.outcome = Outcome::Stored;
        // A commit whose answer was lost, found stored when asked again: say so.
        if (!stored.message.isEmpty()) {
            result.message = stored.message;
            m_prompter.warning(stored.message);
        }
        return result;
    case CardStore::Outcome::AlreadyPunched: {
        // Punched meanwhile: the time stored now beside the one this punch brought.
        const QString field = result.arrival ? QStringLiteral("IN_TIME") : QStringLiteral("OUT_TIME");
        return refuse(Outcome::AlreadyPunched,
                      stored.message + QStringLiteral("\r\n\r\n") +
                          oldToNew(CardStore::value(stored.card, field), result.stored, result.cardDate));
    }
    case CardStore::Outcome::Refused:
        return refuse(Outcome::Refused, stored.message);
    case CardStore::Outcome::Conflict:
    case CardStore::Outcome::ConnectionLost:
    case CardStore::Outcome::Failed:
        break;
    }
    return fail(result, stored.message);
}

ClockPunch::Result ClockPunch::fail(Result result, const QString &message)
{
    result.outcome = Outcome::Conflict;
    result.message = message;
    m_prompter.error(message);
    return result;
}

bool ClockPunch::acceptRemark(QString &remark, Result &result)
{
    if (const auto bad = Cp932::firstRefused(remark)) {
        m_prompter.warning(Cp932::refusedMessage(*bad));
        return false;
    }
    // The column holds 200 bytes; a longer remark keeps its first 200 bytes, never half a
    // character.
    const QString cut = Cp932::truncateToBytes(remark, RemarkBytes);
    result.remarkCut = cut != remark;
    remark = cut;
    return true;
}

ClockPunch::Result ClockPunch::A_IN_TIME(const QDateTime &punchTime)
{
    RecordSet &cards = m_sheet.cards();
    if (!cards.isOpen() || cards.isEmpty())
        return {};
    // The sheet brought up to date and the notice's cards in one read, where both are needed.
    std::optional<QString> notice;
    if (sheetNeedsReading())
        notice = refreshWithNotice(punchTime.date());
    const QDateTime arrival = CardRules::roundArrival(punchTime, m_lookup.cutTime());
    // The card of the day the punch was made, even when rounding moved the time past
    // midnight.
    const int row = m_sheet.findCard(punchTime.date());
    if (row < 0)
        return refuse(Outcome::NoCard, kNoCard);
    cards.moveTo(row);
    const bool punched = !cards.isNull(QStringLiteral("IN_TIME"));
    const QDate cardDate = punchTime.date();
    // The messages show the stored time beside the new one.
    const QString change = oldToNew(cards.value(QStringLiteral("IN_TIME")), arrival, cardDate);
    if (punched && !m_lookup.overwriteAllowed())
        return refuse(Outcome::AlreadyPunched, kAlreadyPunched + QStringLiteral("\r\n\r\n") + change);

    const QString shownRemark = cards.value(QStringLiteral("BIKOU")).toString();
    QString remark = shownRemark;
    if (!notice)
        notice = arrivalNotice(punchTime.date());
    if (!m_prompter.confirmArrival(m_sheet.employeeText(), arrival, *notice, remark))
        return refuse(Outcome::Cancelled, {});
    Result result;
    // A remark left as the sheet showed it is not this punch's to write: the card keeps
    // whatever is stored when the punch is written, another PC's remark included.
    const bool remarkEdited = remark != shownRemark;
    if (remarkEdited && !acceptRemark(remark, result))
        return refuse(Outcome::Cancelled, {});
    if (punched && !m_prompter.confirmRepunch(kRepunchIn + QStringLiteral("\r\n\r\n") + change))
        return refuse(Outcome::Cancelled, {});

    result.stored = arrival;
    result.cardDate = punchTime.date();
    result.arrival = true;
    CardStore store(m_dm.SQLC_DB, &m_dm.unsettledCards);
    const CardStore::Result stored = store.clockIn(
        seenCard(row), arrival, remarkEdited ? std::optional<QString>(remark) : std::nullopt, punched);
    return finish(row, stored, result);
}

namespace {
constexpr int kNoticeDays = 62;
} // namespace

std::optional<QString> ClockPunch::refreshWithNotice(const QDate &today)
{
    RecordSet &cards = m_sheet.cards();
    const int syainId = m_sheet.selectedSyainId();
    if (syainId > 0 && today.isValid()) {
        try {
            const QString shimebi = m_lookup.shimebi();
            const WorkingTimeReport::AgreementWithCards read = WorkingTimeReport::agreementWithCards(
                m_dm.SQLC_DB, PayPeriod::monthContaining(today, shimebi), shimebi, syainId,
                today.addDays(-kNoticeDays), cards.param(QStringLiteral("S_DATE")).toDate(),
                cards.param(QStringLiteral("E_DATE")).toDate());
            cards.refreshFrom(read.sheetCards);
            return noticeOf(read, today);
        } catch (const ClockLogError &) {
            // The sheet's own reading decides below; the notice is asked again later.
        }
    }
    readSheetAgain();
    return std::nullopt;
}

QString ClockPunch::arrivalNotice(const QDate &today)
{
    const int syainId = m_sheet.selectedSyainId();
    if (syainId <= 0 || !today.isValid())
        return {};
    // The forgotten clock-outs two pay periods back (what payroll can still put right; an
    // older open card stays on its sheet and in `clocklogctl missing`) and the 36 agreement's
    // status are read together: the agreement's cards reach back to the older of the two.
    WorkingTimeReport::AgreementWithCards read;
    try {
        const QString shimebi = m_lookup.shimebi();
        read = WorkingTimeReport::agreementWithCards(m_dm.SQLC_DB, PayPeriod::monthContaining(today, shimebi),
                                                     shimebi, syainId, today.addDays(-kNoticeDays));
    } catch (const ClockLogError &) {
        // Only notices: the punch goes on without them and its write reports a dead database.
        return {};
    }
    return noticeOf(read, today);
}

QString ClockPunch::noticeOf(const WorkingTimeReport::AgreementWithCards &read, const QDate &today) const
{
    const int syainId = m_sheet.selectedSyainId();
    // The arrival being punched is a later arrival for every open card before today: by the
    // time the dialog is answered, yesterday's open card is no night shift any more.
    const QList<MissingClockOuts::Found> found =
        MissingClockOuts::fromCards(read.cards, syainId, today.addDays(-kNoticeDays), today, today);
    const QString forgotten =
        found.isEmpty() ? QString()
                        : MissingClockOut::notice(found.constLast().cardDate, int(found.size()) - 1);
    return AgreementNotice::joined(forgotten, AgreementNotice::text(read.figures));
}

QDate ClockPunch::clockOutDate(const QDate &today, bool sheetIsFresh)
{
    const QDate yesterday = today.addDays(-1);
    bool arrivedToday = false;
    bool leftYesterday = false;
    bool arrivedYesterday = false;
    const RecordSet &sheet = m_sheet.cards();
    const int todays = m_sheet.findCard(today);
    const int yesterdays = m_sheet.findCard(yesterday);
    // Read from the database, not from a sheet shown for a while, so that a punch made at
    // another PC counts: a sheet read for this punch holds both days when its period does.
    if (sheetIsFresh && !sheet.hasPendingChanges() && todays >= 0 && yesterdays >= 0) {
        const auto has = [&sheet](int row, const QString &field) {
            return !RecordSet::isNullValue(sheet.value(row, field));
        };
        arrivedToday = has(todays, QStringLiteral("IN_TIME"));
        leftYesterday = has(yesterdays, QStringLiteral("OUT_TIME"));
        arrivedYesterday = has(yesterdays, QStringLiteral("IN_TIME"));
    } else {
        // Today's card and yesterday's in one statement; a day without its card has neither time.
        SqlStatement &query = m_dm.SQLQ_TMP2;
        query.setSql(
            QStringLiteral("SELECT CARD_DATE, IN_TIME, OUT_TIME FROM T_CLOCKLOG "
                           "WHERE SYAIN_ID = :SYAIN_ID AND CARD_DATE >= :YESTERDAY AND CARD_DATE <= :TODAY"));
        query.setParam(QStringLiteral("SYAIN_ID"), m_sheet.selectedSyainId());
        query.setParam(QStringLiteral("YESTERDAY"), yesterday);
        query.setParam(QStringLiteral("TODAY"), today);
        const FbResult cards = query.open();
        const int date = cards.columnIndex(QStringLiteral("CARD_DATE"));
        const auto has = [&](const QDate &day, const QString &field) {
            const int column = cards.columnIndex(field);
            for (const QVector<QVariant> &row : cards.rows)
                if (!RecordSet::isNullValue(row.at(date)) && row.at(date).toDateTime().date() == day)
                    return !RecordSet::isNullValue(row.at(column));
            return false;
        };
        arrivedToday = has(today, QStringLiteral("IN_TIME"));
        leftYesterday = has(yesterday, QStringLiteral("OUT_TIME"));
        arrivedYesterday = has(yesterday, QStringLiteral("IN_TIME"));
    }
    // Yesterday's open arrival is a night shift still running, unless today began already.
    return !arrivedToday && !leftYesterday && arrivedYesterday ? yesterday : today;
}

ClockPunch::Result ClockPunch::A_OUT_TIME(const QDateTime &punchTime)
{
    RecordSet &cards = m_sheet.cards();
    if (!cards.isOpen() || cards.isEmpty())
        return {};
    // Read a moment ago, or now: then the sheet holds what the database holds.
    const bool justRead = m_sheetJustRead;
    const bool fresh = refreshSheet() || justRead;
    const QDateTime leaving = CardRules::roundLeaving(punchTime, m_lookup.cutTime());
    const QDate target = clockOutDate(punchTime.date(), fresh);

    int row = m_sheet.findCard(target);
    if (row < 0) {
        // The card lies in another pay period: show the one that holds it.
        const auto [year, month] = m_sheet.monthContaining(target);
        m_sheet.setYearMonth(year, month);
        row = m_sheet.findCard(target);
    }
    if (row < 0)
        return refuse(Outcome::NoCard, kNoCard);
    cards.moveTo(row);
    const bool punched = !cards.isNull(QStringLiteral("OUT_TIME"));
    const QString change = oldToNew(cards.value(QStringLiteral("OUT_TIME")), leaving, target);
    if (punched && !m_lookup.overwriteAllowed())
        return refuse(Outcome::AlreadyPunched, kAlreadyPunched + QStringLiteral("\r\n\r\n") + change);

    const int mode = m_lookup.hyojiMode();
    const std::optional<double> length1 = m_lookup.kyukeiTime1();
    const std::optional<double> length2 = m_lookup.kyukeiTime2();
    const QString shownRemark = cards.value(QStringLiteral("BIKOU")).toString();
    QString remark = shownRemark;
    // A clock-out punched again offers the break the card has, not "none".
    int choice = 0;
    if (punched) {
        const qint64 stored =
            CardRules::toFixed(RecordSet::isNullValue(cards.value(QStringLiteral("KYUKEI_TIME")))
                                   ? std::optional<double>()
                                   : cards.value(QStringLiteral("KYUKEI_TIME")).toDouble());
        if (stored != 0 && length1 && stored == CardRules::toFixed(length1))
            choice = 1;
        else if (stored != 0 && length2 && stored == CardRules::toFixed(length2))
            choice = 2;
    }
    if (!m_prompter.confirmLeaving(m_sheet.employeeText(), leaving, CardRules::breakCaption(length1, mode),
                                   CardRules::breakCaption(length2, mode), choice, remark))
        return refuse(Outcome::Cancelled, {});
    Result result;
    const bool remarkEdited = remark != shownRemark;
    if (remarkEdited && !acceptRemark(remark, result))
        return refuse(Outcome::Cancelled, {});
    double breakHours = 0.0;
    if (choice == 1)
        breakHours = CardRules::fromFixed(CardRules::toFixed(length1));
    else if (choice == 2)
        breakHours = CardRules::fromFixed(CardRules::toFixed(length2));
    if (punched && !m_prompter.confirmRepunch(kRepunchOut + QStringLiteral("\r\n\r\n") + change))
        return refuse(Outcome::Cancelled, {});

    result.stored = leaving;
    result.cardDate = target;
    CardStore store(m_dm.SQLC_DB, &m_dm.unsettledCards);
    const CardStore::Result stored =
        store.clockOut(seenCard(row), leaving, breakHours,
                       remarkEdited ? std::optional<QString>(remark) : std::nullopt, punched);
    return finish(row, stored, result);
}

/*
 * Turns one touch of an IC card into an arrival or a leaving punch, with nobody at hand to answer
 * questions. The touch finds the card's owner, drops repeats, and reads two days of cards to pick
 * the direction. It then opens a sheet for that employee and runs ClockPunch on it, with a
 * prompter giving fixed answers and keeping the last message. The last stored punch of each card
 * is remembered in the object, so repeats are noticed only by the same instance.
 */
#include "cardterminal.h"

#include "cardsheet.h"
#include "clocklogerror.h"
#include "clockpunch.h"
#include "datetimes.h"
#include "employeecards.h"
#include "punchprompter.h"
#include "recordset.h"
#include "tdm_db_lookup.h"
#include "tdm_db_m.h"

namespace {

// Answers the punch's questions as a person at the terminal would: yes to the punch with the
// card's remark kept, the break chosen on the screen, no to overwriting a punched time.
class TerminalPrompter final : public PunchPrompter
{
public:
    explicit TerminalPrompter(int breakChoice) : m_break(breakChoice) {}

    bool confirmArrival(const QString &, const QDateTime &, const QString &, QString &) override
    {
        // The remark is left untouched, so ClockPunch sees no edit and writes none.
        return true;
    }
    bool confirmLeaving(const QString &, const QDateTime &, const QString &, const QString &,
                        int &breakChoice, QString &) override
    {
        breakChoice = m_break;
        return true;
    }
    bool confirmRepunch(const QString &) override { return false; }
    void warning(const QString &text) override { m_message = text; }
    void error(const QString &text) override { m_message = text; }

    QString message() const { return m_message; }

private:
    int m_break;
    QString m_message;
};

} // namespace

QString CardTerminal::outcomeWord(Outcome outcome)
{
    // Every outcome but ClockedOut gives the arrival word, so ask only after a stored punch.
    return outcome == Outcome::ClockedOut ? QStringLiteral("退勤") : QStringLiteral("出勤");
}

std::optional<bool> CardTerminal::isLeaving(int syainId, const QDate &today)
{
    const FbResult cards = m_dm.SQLC_DB.query(
        QStringLiteral("SELECT CARD_DATE, IN_TIME, OUT_TIME FROM T_CLOCKLOG WHERE SYAIN_ID = :S "
                       "AND CARD_DATE >= :YESTERDAY AND CARD_DATE <= :TODAY"),
        {{QStringLiteral("S"), syainId},
         {QStringLiteral("YESTERDAY"), DateTimes::make(today.addDays(-1))},
         {QStringLiteral("TODAY"), DateTimes::make(today)}});
    bool todayIn = false, todayOut = false, yesterdayOpen = false;
    for (const QVector<QVariant> &card : cards.rows) {
        const bool in = !RecordSet::isNullValue(card.at(1));
        const bool out = !RecordSet::isNullValue(card.at(2));
        if (card.at(0).toDateTime().date() == today) {
            todayIn = todayIn || in;
            todayOut = todayOut || out;
        } else if (in && !out) {
            // The query ends at today, so this branch sees yesterday's card only.
            yesterdayOpen = true;
        }
    }
    // Today's arrival outranks an open card of yesterday. An empty result means the day is
    // complete, which differs from false, a clock-in.
    if (todayIn)
        return todayOut ? std::nullopt : std::optional<bool>(true);
    // No arrival today: last night's shift still open is closed, as clock-out does.
    return yesterdayOpen;
}

CardTerminal::Touch CardTerminal::touch(const QString &cardId, const QDateTime &punchTime, int breakChoice)
{
    // The outcome starts as Refused, so the early returns below that set only a message are
    // refusals.
    Touch touch;
    try {
        const std::optional<EmployeeCards::Owner> owner = EmployeeCards(m_dm.SQLC_DB).ownerOf(cardId);
        if (!owner) {
            touch.outcome = Outcome::UnknownCard;
            touch.message = unknownCardMessage();
            return touch;
        }
        touch.code = owner->code;
        touch.name = owner->name;
        if (owner->retired) {
            touch.message = QStringLiteral("社員コード「%1」は退職した社員です。").arg(owner->code);
            return touch;
        }
        // This must come before the direction is chosen: after an arrival at 9:00:00, a second
        // touch at 9:00:20 would otherwise clock the employee out. At 9:01:00 the touch counts
        // again, and a punch time earlier than the last is no repeat.
        const auto last = m_lastPunch.constFind(cardId);
        if (last != m_lastPunch.constEnd() && last->secsTo(punchTime) >= 0 &&
            last->secsTo(punchTime) < RepeatSeconds) {
            touch.outcome = Outcome::Repeated;
            touch.message = repeatedMessage();
            return touch;
        }
        const std::optional<bool> leaving = isLeaving(owner->syainId, punchTime.date());
        // Tests for a missing answer, not for false.
        if (!leaving) {
            touch.message = QStringLiteral("打刻済みです。");
            return touch;
        }
        // An employee added at another PC since the caches were read.
        if (!m_lookup.syainIdByCode(owner->code))
            m_lookup.Master_Open();

        CardSheet sheet(m_dm, m_lookup);
        sheet.setToday(punchTime.date());
        const auto [year, month] = sheet.monthContaining(punchTime.date());
        sheet.setYearMonth(year, month);
        if (sheet.setEmployeeText(CardSheet::listText(owner->code, owner->name)) ==
            CardSheet::OpenResult::ApplyFailed) {
            touch.message = sheet.fillFailure();
            return touch;
        }
        TerminalPrompter prompter(breakChoice);
        ClockPunch punch(sheet, m_dm, m_lookup, prompter);
        // The sheet was read for this touch.
        punch.setSheetJustRead();
        const ClockPunch::Result result = *leaving ? punch.A_OUT_TIME(punchTime) : punch.A_IN_TIME(punchTime);
        if (result.outcome != ClockPunch::Outcome::Stored) {
            touch.message = prompter.message().isEmpty() ? result.message : prompter.message();
            return touch;
        }
        touch.outcome = *leaving ? Outcome::ClockedOut : Outcome::ClockedIn;
        touch.stored = result.stored;
        // Only a stored punch is remembered, so a refused touch can be tried again at once.
        m_lastPunch.insert(cardId, punchTime);
    } catch (const ClockLogError &error) {
        // The code and name already found stay in the result.
        touch.outcome = Outcome::Refused;
        touch.message = error.message();
    }
    return touch;
}

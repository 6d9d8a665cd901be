#include "clockpunch.h"

#include "agreementnotice.h"

#include "cardrules.h"
#include "cardsheet.h"
#include "cp932.h"
#include "datetimes.h"
#include "fberror.h"
#include "fbtransaction.h"
#include "missingclockouts.h"
#include "punchprompter.h"
#include "recordset.h"
#include "tdm_db_lookup.h"
#include "tdm_db_m.h"

#include <optional>

namespace {

const QString kNoCard = QStringLiteral("打刻する月のクロックログを表示してください。");
const QString kAlreadyPunched = QStringLiteral("打刻済みです。");
const QString kRepunchIn =
    QStringLiteral("すでに出勤時刻が打刻されています。\r\n\r\n現在の時刻で更新しますか？");
const QString kRepunchOut =
    QStringLiteral("すでに退勤時刻が打刻されています。\r\n\r\n現在の時刻で更新しますか？");

} // namespace

ClockPunch::ClockPunch(CardSheet &sheet, TDM_db_m &dm, TDM_db_lookup &lookup, PunchPrompter &prompter)
    : m_sheet(sheet), m_dm(dm), m_lookup(lookup), m_prompter(prompter)
{}

QString ClockPunch::conflictMessage()
{
    return QStringLiteral("登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除され"
                          "た可能性があります。"
                          "\r\n編集を中止して再度開き直してください。");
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

void ClockPunch::refreshSheet()
{
    // Another PC may have punched this card since the sheet was read; the derived times
    // must be computed from both punches, not from this PC's old copy. A sheet holding
    // unsaved changes is left as it is.
    RecordSet &cards = m_sheet.cards();
    if (!cards.isOpen() || cards.hasPendingChanges() || cards.isEditing())
        return;
    try {
        cards.refresh();
    } catch (const ClockLogError &) {
        // The database cannot be read: the punch goes on with the sheet as it is and its
        // write reports the failure.
    }
}

ClockPunch::Result ClockPunch::write(int row, bool seenPunched, bool arrival,
                                     const std::function<void(RecordSet &)> &setFields, Result result)
{
    RecordSet &cards = m_sheet.cards();
    FbConnection &db = m_dm.SQLC_DB;
    const QVariant cardId = cards.value(row, QStringLiteral("CARD_ID"));
    // The card as the database held it under this punch's lock: what the sheet must show
    // again when the write does not get through.
    std::optional<FbResult> locked;
    try {
        FbTransaction transaction(db);
        if (!writeUnchanged(row, setFields, locked)) {
            // The card is locked and read whole: the punch is computed from what is stored now,
            // not from the sheet's copy, which may be older than another PC's punch or remark.
            const FbResult now =
                db.query(QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE CARD_ID = :CARD_ID WITH LOCK"),
                         {{QStringLiteral("CARD_ID"), cardId}});
            if (now.rows.isEmpty()) {
                // Deleted at another PC meanwhile.
                transaction.rollback();
                refreshSheet();
                return fail(result, conflictMessage());
            }
            locked = now;
            const QString field = arrival ? QStringLiteral("IN_TIME") : QStringLiteral("OUT_TIME");
            // A punch stored since the sheet was read (at another PC, or by a key pressed twice)
            // wins, and this one is refused.
            if (!seenPunched && !RecordSet::isNullValue(now.firstValue(field))) {
                transaction.rollback();
                cards.reloadRow(row, now);
                refreshSheet();
                return refuse(Outcome::AlreadyPunched, kAlreadyPunched);
            }
            // The columns this punch does not set keep what is stored; the derived times follow
            // from the stored other time.
            cards.reloadRow(row, now);
            cards.moveTo(row);
            cards.edit();
            setFields(cards);
            cards.post();
            if (cards.apply() > 0) {
                transaction.rollback();
                const QString message = cards.applyFailureMessage(conflictMessage());
                showStored(row, now);
                return fail(result, message);
            }
        }
        transaction.commit();
    } catch (const FbError &error) {
        if (locked)
            showStored(row, *locked);
        if (error.isLockConflict()) {
            // Either a punch made elsewhere held the card and is stored now, or a change made
            // elsewhere still holds it after the lock wait ran out; only the first is a punch
            // already made.
            refreshSheet();
            const int now = cards.findRow(QStringLiteral("CARD_ID"), cardId);
            const QString field = arrival ? QStringLiteral("IN_TIME") : QStringLiteral("OUT_TIME");
            if (!seenPunched && now >= 0 && !RecordSet::isNullValue(cards.value(now, field)))
                return refuse(Outcome::AlreadyPunched, kAlreadyPunched);
            result.outcome = Outcome::Conflict;
            result.message = conflictMessage();
            m_prompter.error(result.message);
            return result;
        }
        return fail(result, error.message());
    }
    result.outcome = Outcome::Stored;
    return result;
}

bool ClockPunch::writeUnchanged(int row, const std::function<void(RecordSet &)> &setFields,
                                std::optional<FbResult> &locked)
{
    RecordSet &cards = m_sheet.cards();
    // Only a sheet read again just now (see refreshSheet()) is likely to match.
    if (cards.hasPendingChanges() || cards.isEditing())
        return false;
    // Most punches find the card as the sheet read it a moment ago. Then one statement locks
    // the card, finds every stored value as the sheet holds it, and writes the punch computed
    // from those values: the same write the locked read below leads to, without its round
    // trip. A card changed since is left untouched, and the locked read decides.
    FbResult seen;
    for (const FieldDef &field : cards.fields()) {
        if (field.calculated)
            continue;
        FbColumn column;
        column.name = field.name;
        seen.columns << column;
    }
    QVector<QVariant> values;
    for (const FbColumn &column : std::as_const(seen.columns))
        values << cards.value(row, column.name);
    seen.rows << values;

    cards.moveTo(row);
    cards.edit();
    setFields(cards);
    cards.post();
    int failed = 0;
    try {
        failed = cards.applyIfUnchanged();
    } catch (...) {
        cards.cancelUpdates();
        throw;
    }
    if (failed > 0) {
        cards.cancelUpdates();
        return false;
    }
    locked = seen;
    return true;
}

ClockPunch::Result ClockPunch::fail(Result result, const QString &message)
{
    result.outcome = Outcome::Conflict;
    result.message = message;
    m_prompter.error(message);
    return result;
}

void ClockPunch::showStored(int row, const FbResult &locked)
{
    RecordSet &cards = m_sheet.cards();
    // The write was rolled back, so the database holds the card as it stood under the lock,
    // unless another PC changed it since: ask again when the database answers.
    FbResult stored = locked;
    try {
        const FbResult again =
            m_dm.SQLC_DB.query(QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE CARD_ID = :CARD_ID"),
                               {{QStringLiteral("CARD_ID"), locked.firstValue(QStringLiteral("CARD_ID"))}});
        if (!again.rows.isEmpty())
            stored = again;
    } catch (const ClockLogError &) {
        // Unreachable now; what stood under the lock is what the rollback left.
    }
    cards.reloadRow(row, stored);
}

bool ClockPunch::acceptRemark(QString &remark, Result &result)
{
    if (const auto bad = Cp932::firstUnencodable(remark)) {
        m_prompter.warning(Cp932::unencodableMessage(*bad));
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
    refreshSheet();
    const QDateTime arrival = CardRules::roundArrival(punchTime, m_lookup.cutTime());
    // The card of the day the punch was made, even when rounding moved the time past
    // midnight.
    const int row = m_sheet.findCard(punchTime.date());
    if (row < 0)
        return refuse(Outcome::NoCard, kNoCard);
    cards.moveTo(row);
    const bool punched = !cards.isNull(QStringLiteral("IN_TIME"));
    if (punched && !m_lookup.overwriteAllowed())
        return refuse(Outcome::AlreadyPunched, kAlreadyPunched);

    const QString shownRemark = cards.value(QStringLiteral("BIKOU")).toString();
    QString remark = shownRemark;
    const QString notice = AgreementNotice::joined(
        forgottenClockOutNotice(punchTime.date()),
        AgreementNotice::text(m_dm.SQLC_DB, m_lookup.shimebi(), CardSheet::codeOf(m_sheet.employeeText()),
                              punchTime.date()));
    if (!m_prompter.confirmArrival(m_sheet.employeeText(), arrival, notice, remark))
        return refuse(Outcome::Cancelled, {});
    Result result;
    // A remark left as the sheet showed it is not this punch's to write: the card keeps
    // whatever is stored when the punch is written, another PC's remark included.
    const bool remarkEdited = remark != shownRemark;
    if (remarkEdited && !acceptRemark(remark, result))
        return refuse(Outcome::Cancelled, {});
    if (punched && !m_prompter.confirmRepunch(kRepunchIn))
        return refuse(Outcome::Cancelled, {});

    result.stored = arrival;
    result.cardDate = punchTime.date();
    return write(
        row, punched, true,
        [&](RecordSet &card) {
            card.setValue(QStringLiteral("IN_TIME"), arrival);
            if (remarkEdited)
                card.setValue(QStringLiteral("BIKOU"), remark);
        },
        result);
}

namespace {
constexpr int kNoticeDays = 62;
} // namespace

QString ClockPunch::forgottenClockOutNotice(const QDate &today)
{
    QList<MissingClockOuts::Found> found;
    try {
        MissingClockOuts::Filter filter;
        filter.syainId = m_sheet.selectedSyainId();
        // Two pay periods back: what payroll can still put right. An older open card stays on
        // its sheet and in `clocklogctl missing`, and the lookup stays a short index range
        // however many years of cards the employee has.
        filter.first = today.addDays(-kNoticeDays);
        // The arrival being punched is a later arrival for every open card before today: by
        // the time the dialog is answered, yesterday's open card is no night shift any more.
        found = MissingClockOuts::find(m_dm, filter, today, today);
    } catch (const ClockLogError &) {
        // Only a notice: the punch goes on without it and its write reports a dead database.
        return {};
    }
    if (found.isEmpty())
        return {};
    return MissingClockOut::notice(found.constLast().cardDate, int(found.size()) - 1);
}

QDate ClockPunch::clockOutDate(const QDate &today)
{
    // Read from the database, not from the sheet, so that a punch made at another PC counts.
    auto card = [this](const QDate &day) {
        SqlStatement &query = m_dm.SQLQ_TMP2;
        query.setSql(QStringLiteral("SELECT IN_TIME, OUT_TIME FROM T_CLOCKLOG "
                                    "WHERE SYAIN_ID = :SYAIN_ID AND CARD_DATE = :CARD_DATE"));
        query.setParam(QStringLiteral("SYAIN_ID"), m_sheet.selectedSyainId());
        query.setParam(QStringLiteral("CARD_DATE"), day);
        return query.open();
    };
    const FbResult todays = card(today);
    if (!RecordSet::isNullValue(todays.firstValue(QStringLiteral("IN_TIME"))))
        return today;
    const FbResult yesterdays = card(today.addDays(-1));
    if (!RecordSet::isNullValue(yesterdays.firstValue(QStringLiteral("OUT_TIME"))))
        return today;
    if (!RecordSet::isNullValue(yesterdays.firstValue(QStringLiteral("IN_TIME"))))
        return today.addDays(-1);
    return today;
}

ClockPunch::Result ClockPunch::A_OUT_TIME(const QDateTime &punchTime)
{
    RecordSet &cards = m_sheet.cards();
    if (!cards.isOpen() || cards.isEmpty())
        return {};
    refreshSheet();
    const QDateTime leaving = CardRules::roundLeaving(punchTime, m_lookup.cutTime());
    const QDate target = clockOutDate(punchTime.date());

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
    if (punched && !m_lookup.overwriteAllowed())
        return refuse(Outcome::AlreadyPunched, kAlreadyPunched);

    const int mode = m_lookup.hyojiMode();
    const std::optional<double> length1 = m_lookup.kyukeiTime1();
    const std::optional<double> length2 = m_lookup.kyukeiTime2();
    const QString shownRemark = cards.value(QStringLiteral("BIKOU")).toString();
    QString remark = shownRemark;
    int choice = 0;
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
    if (punched && !m_prompter.confirmRepunch(kRepunchOut))
        return refuse(Outcome::Cancelled, {});

    result.stored = leaving;
    result.cardDate = target;
    // The leaving time first, then the break: the actual time follows both.
    return write(
        row, punched, false,
        [&](RecordSet &card) {
            card.setValue(QStringLiteral("OUT_TIME"), leaving);
            card.setValue(QStringLiteral("KYUKEI_TIME"), breakHours);
            if (remarkEdited)
                card.setValue(QStringLiteral("BIKOU"), remark);
        },
        result);
}

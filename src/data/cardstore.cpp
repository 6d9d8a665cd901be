#include "cardstore.h"

#include "unsettledcardchanges.h"

#include "cardrules.h"
#include "datetimes.h"
#include "fbconnection.h"
#include "fberror.h"
#include "fbtransaction.h"
#include "payperiodclosing.h"
#include "recordset.h"

namespace {

const QString CARD_ID = QStringLiteral("CARD_ID");
const QString IN_TIME = QStringLiteral("IN_TIME");
const QString OUT_TIME = QStringLiteral("OUT_TIME");
const QString KINMU_TIME = QStringLiteral("KINMU_TIME");
const QString KYUKEI_TIME = QStringLiteral("KYUKEI_TIME");
const QString JITSUDO_TIME = QStringLiteral("JITSUDO_TIME");
const QString BIKOU = QStringLiteral("BIKOU");

const QString kAlreadyPunched = QStringLiteral("打刻済みです。");

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

QDateTime timeOf(const QVariant &v)
{
    return isNull(v) ? QDateTime() : v.toDateTime();
}

std::optional<double> hoursOf(const QVariant &v)
{
    return isNull(v) ? std::nullopt : std::optional<double>(v.toDouble());
}

QVariant toVariant(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// Equal as the database compares them: times to the millisecond, durations on the
// four-decimal fixed point the program writes.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b);
    if (a.metaType().id() == QMetaType::QDateTime || b.metaType().id() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.metaType().id() == QMetaType::Double || b.metaType().id() == QMetaType::Double)
        return CardRules::toFixed(a.toDouble()) == CardRules::toFixed(b.toDouble());
    return a == b || a.toString() == b.toString();
}

QString timeText(const QDateTime &t)
{
    return DateTimes::dateText(t.date()) + QLatin1Char(' ') + t.toString(QStringLiteral("H:mm"));
}

} // namespace

namespace {
std::function<void()> s_beforeCommit;
} // namespace

CardStore::CardStore(FbConnection &db, UnsettledCardChanges *unsettled) : m_db(db), m_unsettled(unsettled) {}

void CardStore::setBeforeCommit(std::function<void()> hook)
{
    s_beforeCommit = std::move(hook);
}

void CardStore::commit(FbTransaction &transaction)
{
    if (s_beforeCommit)
        s_beforeCommit();
    transaction.commit();
}

QString CardStore::conflictMessage()
{
    return QStringLiteral("登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除され"
                          "た可能性があります。"
                          "\r\n編集を中止して再度開き直してください。");
}

QString CardStore::leavingBeforeArrivalText(const QDateTime &arrival, const QDateTime &leaving)
{
    return QStringLiteral("退勤時刻 %1 が出勤時刻 %2 より前のため、打刻できません。\r\n\r\n"
                          "時計が正しいか確認してください。")
        .arg(timeText(leaving), timeText(arrival));
}

QString CardStore::kindText(Kind kind)
{
    switch (kind) {
    case Kind::Punch:
        return QStringLiteral("punch");
    case Kind::Edit:
        return QStringLiteral("edit");
    case Kind::Delete:
        return QStringLiteral("delete");
    }
    return {};
}

QVariant CardStore::value(const FbResult &card, const QString &column)
{
    return card.firstValue(column);
}

FbResult CardStore::withValues(const FbResult &card, const Changes &values)
{
    FbResult changed = card;
    if (changed.rows.isEmpty())
        return changed;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int column = changed.columnIndex(it.key());
        if (column < 0)
            continue;
        changed.rows.first()[column] = it.value();
        // A value this program writes is its own, to the millisecond.
        changed.finerFractions.remove({0, column});
    }
    return changed;
}

CardStore::Changes CardStore::derivedTimes(const FbResult &card)
{
    Changes derived;
    const auto work = CardRules::workTime(timeOf(value(card, IN_TIME)), timeOf(value(card, OUT_TIME)));
    derived.insert(KINMU_TIME, toVariant(work));
    derived.insert(JITSUDO_TIME, toVariant(CardRules::actualTime(work, hoursOf(value(card, KYUKEI_TIME)))));
    return derived;
}

namespace {

// The items to write: the change itself and what follows from it on the card, as the card
// sheet's change handlers compute them (a time gives the work time, the work time or the
// break gives the actual time), each only when it differs from the card.
CardStore::Changes completed(const FbResult &card, const CardStore::Changes &change)
{
    CardStore::Changes all = change;
    const FbResult after = CardStore::withValues(card, change);
    const CardStore::Changes derived = CardStore::derivedTimes(after);
    if (change.contains(IN_TIME) || change.contains(OUT_TIME))
        all.insert(KINMU_TIME, derived.value(KINMU_TIME));
    if (all.contains(KINMU_TIME) || change.contains(KYUKEI_TIME)) {
        const auto work =
            hoursOf(all.contains(KINMU_TIME) ? all.value(KINMU_TIME) : CardStore::value(card, KINMU_TIME));
        all.insert(JITSUDO_TIME,
                   toVariant(CardRules::actualTime(work, hoursOf(CardStore::value(after, KYUKEI_TIME)))));
    }
    for (auto it = all.begin(); it != all.end();) {
        if (sameValue(it.value(), CardStore::value(card, it.key())))
            it = all.erase(it);
        else
            ++it;
    }
    return all;
}

} // namespace

QString CardStore::contextTerm(Kind kind, const QString &reason, FbParams &params) const
{
    // The history trigger reads what kind of change this is (and a correction's reason) from
    // the transaction; set inside the statement that writes, so that it costs no round trip of
    // its own. An older installation's trigger simply does not ask.
    params.insert(QStringLiteral("CTX_KIND"), kindText(kind));
    params.insert(QStringLiteral("CTX_REASON"), reason.isEmpty() ? QVariant() : QVariant(reason));
    return QStringLiteral("RDB$SET_CONTEXT('USER_TRANSACTION', '%1', :CTX_KIND) >= 0 AND "
                          "RDB$SET_CONTEXT('USER_TRANSACTION', '%2', :CTX_REASON) >= 0")
        .arg(QLatin1String(CardHistorySchema::KindVariable),
             QLatin1String(CardHistorySchema::ReasonVariable));
}

FbResult CardStore::read(const QVariant &cardId)
{
    return m_db.query(QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE CARD_ID = :CARD_ID"),
                      {{CARD_ID, cardId}});
}

CardStore::Result CardStore::update(const FbResult &seen, const Decide &decide, Kind kind,
                                    const QString &reason, const QString &what)
{
    const QVariant cardId = value(seen, CARD_ID);
    Changes written;
    // By value: an answer that cannot be had now is asked for again after this has returned.
    auto holds = [](const Changes &changes) {
        return [changes](const FbResult &card) {
            if (card.rows.isEmpty())
                return false;
            for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
                if (!sameValue(it.value(), value(card, it.key())))
                    return false;
            }
            return true;
        };
    };
    bool committing = false;
    try {
        FbTransaction transaction(m_db);
        // Most changes find the card as the caller read it a moment ago. Then one statement
        // locks the card, finds every stored value as seen and writes the change computed from
        // them. A card changed since is left untouched, and the locked read below decides.
        const Decision fromSeen =
            seen.rows.isEmpty() ? Decision{Outcome::Conflict, {}, {}} : decide(seen, true);
        if (fromSeen.refusal == Outcome::Stored) {
            const Changes values = completed(seen, fromSeen.values);
            if (values.isEmpty()) {
                // Nothing to write, but the card must still be as seen for that to be true.
            } else {
                FbParams params;
                QStringList sets;
                for (auto it = values.cbegin(); it != values.cend(); ++it) {
                    sets << it.key() + QStringLiteral(" = :NEW_") + it.key();
                    params.insert(QStringLiteral("NEW_") + it.key(), it.value());
                }
                QStringList terms{contextTerm(kind, reason, params)};
                const QVector<QVariant> &row = seen.rows.first();
                for (int i = 0; i < seen.columns.size(); ++i) {
                    const QString &name = seen.columns.at(i).name;
                    if (isNull(row.at(i))) {
                        terms << name + QStringLiteral(" IS NULL");
                        continue;
                    }
                    terms << name + QStringLiteral(" = :OLD_") + name;
                    // Compared as stored: a fraction finer than the program's milliseconds
                    // would otherwise never match again.
                    const int tenths = seen.finerFractions.value({0, i});
                    params.insert(QStringLiteral("OLD_") + name,
                                  tenths == 0
                                      ? row.at(i)
                                      : QVariant::fromValue(FbTimestamp{row.at(i).toDateTime(), tenths}));
                }
                // One exchange with a server where a prepared statement takes two.
                const FbResult found = m_db.queryRow(
                    QStringLiteral("UPDATE T_CLOCKLOG SET %1 WHERE %2 RETURNING CARD_ID")
                        .arg(sets.join(QStringLiteral(", ")), terms.join(QStringLiteral(" AND "))),
                    params, {fbColumn(CARD_ID, FieldKind::Integer)});
                if (!found.rows.isEmpty() && !isNull(found.rows.first().value(0))) {
                    written = values;
                    committing = true;
                    commit(transaction);
                    return {Outcome::Stored, withValues(seen, values), {}, false};
                }
            }
        }

        // The card is locked and read whole: the change is computed from what is stored now,
        // not from the caller's copy, which may be older than another PC's punch or remark.
        const FbResult now =
            m_db.query(QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE CARD_ID = :CARD_ID WITH LOCK"),
                       {{CARD_ID, cardId}});
        if (now.rows.isEmpty()) {
            // Deleted at another PC meanwhile.
            transaction.rollback();
            return {Outcome::Conflict, {}, conflictMessage(), false};
        }
        const Decision decision = decide(now, false);
        if (decision.refusal != Outcome::Stored) {
            transaction.rollback();
            return {decision.refusal, now, decision.message, false};
        }
        const Changes values = completed(now, decision.values);
        if (values.isEmpty()) {
            transaction.rollback();
            return {Outcome::Stored, now, {}, false};
        }
        FbParams params{{QStringLiteral("OLD_CARD_ID"), cardId}};
        QStringList sets;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            sets << it.key() + QStringLiteral(" = :NEW_") + it.key();
            params.insert(QStringLiteral("NEW_") + it.key(), it.value());
        }
        const QString context = contextTerm(kind, reason, params);
        const quint64 changed =
            m_db.execute(QStringLiteral("UPDATE T_CLOCKLOG SET %1 WHERE %2 AND CARD_ID = :OLD_CARD_ID")
                             .arg(sets.join(QStringLiteral(", ")), context),
                         params);
        if (changed == 0) {
            transaction.rollback();
            return {Outcome::Conflict, now, conflictMessage(), false};
        }
        written = values;
        committing = true;
        commit(transaction);
        return {Outcome::Stored, withValues(now, values), {}, false};
    } catch (const FbError &error) {
        Result result = failure(error, committing, cardId, holds(written), what);
        // Either a punch made elsewhere held the card and is stored now, or a change made
        // elsewhere still holds it after the lock wait ran out; only the first is a punch
        // already made.
        if (error.isLockConflict() && !result.card.rows.isEmpty()) {
            const Decision decision = decide(result.card, false);
            if (decision.refusal == Outcome::AlreadyPunched)
                return {Outcome::AlreadyPunched, result.card, decision.message, false};
        }
        return result;
    }
}

CardStore::Result CardStore::failure(const FbError &error, bool committing, const QVariant &cardId,
                                     const std::function<bool(const FbResult &)> &wanted, const QString &what)
{
    Result result;
    auto readAgain = [&]() -> std::optional<FbResult> {
        try {
            return read(cardId);
        } catch (const ClockLogError &) {
            return std::nullopt;
        }
    };
    // The connection's own refusal while the database cannot be reached carries no status
    // codes, only its text.
    if (error.isConnectionLost() || error.message().startsWith(FbConnection::unreachableText())) {
        result.outcome = Outcome::ConnectionLost;
        if (!committing) {
            // The server rolls back a transaction whose attachment is gone: nothing of it is
            // stored.
            result.message =
                FbConnection::unreachableText() + QStringLiteral("\r\n%1は登録されていません。").arg(what);
            return result;
        }
        // The commit was sent and its answer lost: only the database knows whether it got
        // there. Ask it again, over the connection opened anew.
        result.answerLost = true;
        const std::optional<FbResult> now = readAgain();
        if (!now) {
            if (m_unsettled != nullptr && m_unsettled->watched()) {
                m_unsettled->add({cardId, wanted, what});
                result.message = FbConnection::unreachableText() +
                                 QStringLiteral("\r\n%1が登録されたかどうか、まだ確かめられません。\r\n"
                                                "接続が戻りしだいデータベースに確かめて、お知らせします。")
                                     .arg(what);
                return result;
            }
            result.message = FbConnection::unreachableText() +
                             QStringLiteral("\r\n%1が登録されたかどうか確かめられませんでした。\r\n"
                                            "接続が戻ってからクロックログで確かめてください。")
                                 .arg(what);
            return result;
        }
        Result answered = lostAnswer(*now, wanted(*now), what);
        answered.answerLost = true;
        return answered;
    }
    if (const std::optional<FbResult> now = readAgain())
        result.card = *now;
    if (error.isLockConflict() || error.isKeyViolation()) {
        result.outcome = Outcome::Conflict;
        result.message = conflictMessage();
        return result;
    }
    // The lock of a closed period is a rule, not a failure: its own words, with the period.
    if (const QString refusal = PayPeriodClosing::refusalIn(error.message()); !refusal.isEmpty()) {
        result.outcome = Outcome::Refused;
        result.message = refusal;
        return result;
    }
    // Anything else is reported as what it is: the database's own reason.
    result.outcome = Outcome::Failed;
    result.message =
        error.codes().isEmpty() ? error.message() : RecordSet::writeRefusedMessage(error.message());
    return result;
}

CardStore::Result CardStore::lostAnswer(const FbResult &now, bool stored, const QString &what)
{
    Result result;
    result.answerLost = true;
    result.card = now;
    if (stored) {
        result.outcome = Outcome::Stored;
        result.message =
            QStringLiteral("データベースとの接続が途中で切れましたが、%1は登録されています。").arg(what);
    } else {
        result.outcome = Outcome::ConnectionLost;
        result.message =
            QStringLiteral("データベースとの接続が途中で切れたため、%1は登録されていません。").arg(what);
    }
    return result;
}

namespace {

QString punchWhat(bool arrival, const QDateTime &time)
{
    return QStringLiteral("%1 %2 の打刻")
        .arg(arrival ? QStringLiteral("出勤") : QStringLiteral("退勤"),
             time.toString(QStringLiteral("H:mm")));
}

} // namespace

CardStore::Result CardStore::clockIn(const FbResult &seen, const QDateTime &arrival,
                                     const std::optional<QString> &remark, bool repunch)
{
    const bool seenPunched = !isNull(value(seen, IN_TIME));
    auto decide = [&](const FbResult &card, bool) {
        Decision decision;
        // A punch stored since the caller read the card (at another PC, or by a key pressed
        // twice) wins, and this one is refused.
        if (!isNull(value(card, IN_TIME)) && !(seenPunched && repunch)) {
            decision.refusal = Outcome::AlreadyPunched;
            decision.message = kAlreadyPunched;
            return decision;
        }
        decision.values.insert(IN_TIME, arrival);
        if (remark)
            decision.values.insert(BIKOU, remark->isEmpty() ? QVariant() : QVariant(*remark));
        return decision;
    };
    return update(seen, decide, Kind::Punch, {}, punchWhat(true, arrival));
}

CardStore::Result CardStore::clockOut(const FbResult &seen, const QDateTime &leaving, double breakHours,
                                      const std::optional<QString> &remark, bool repunch)
{
    const bool seenPunched = !isNull(value(seen, OUT_TIME));
    auto decide = [&](const FbResult &card, bool) {
        Decision decision;
        if (!isNull(value(card, OUT_TIME)) && !(seenPunched && repunch)) {
            decision.refusal = Outcome::AlreadyPunched;
            decision.message = kAlreadyPunched;
            return decision;
        }
        const QDateTime arrival = timeOf(value(card, IN_TIME));
        if (arrival.isValid() && leaving < arrival) {
            // A clock set back between the two punches: a leaving before the arrival would
            // store a day without work time. Decided on the stored card, never on a copy.
            decision.refusal = Outcome::Refused;
            decision.message = leavingBeforeArrivalText(arrival, leaving);
            return decision;
        }
        decision.values.insert(OUT_TIME, leaving);
        decision.values.insert(KYUKEI_TIME, breakHours);
        if (remark)
            decision.values.insert(BIKOU, remark->isEmpty() ? QVariant() : QVariant(*remark));
        return decision;
    };
    return update(seen, decide, Kind::Punch, {}, punchWhat(false, leaving));
}

CardStore::Result CardStore::correct(const FbResult &seen, const Changes &changes, const QString &reason)
{
    auto decide = [&](const FbResult &card, bool) {
        Decision decision;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            const QVariant stored = value(card, it.key());
            // Changed at another PC since the editor read it, and to something else than the
            // user typed: whose value counts is for the user to decide.
            if (!sameValue(stored, value(seen, it.key())) && !sameValue(stored, it.value())) {
                decision.refusal = Outcome::Conflict;
                decision.message = conflictMessage();
                return decision;
            }
            decision.values.insert(it.key(), it.value());
        }
        return decision;
    };
    return update(seen, decide, Kind::Edit, reason, QStringLiteral("修正"));
}

CardStore::Result CardStore::remove(const FbResult &seen)
{
    const QVariant cardId = value(seen, CARD_ID);
    bool committing = false;
    try {
        FbTransaction transaction(m_db);
        FbParams params{{QStringLiteral("OLD_CARD_ID"), cardId}};
        const QString context = contextTerm(Kind::Delete, {}, params);
        const quint64 deleted = m_db.execute(
            QStringLiteral("DELETE FROM T_CLOCKLOG WHERE %1 AND CARD_ID = :OLD_CARD_ID").arg(context),
            params);
        if (deleted == 0) {
            // Deleted at another PC already: what the user wanted is what the database holds.
            transaction.rollback();
            return {Outcome::Stored, {}, {}, false};
        }
        committing = true;
        commit(transaction);
        return {Outcome::Stored, {}, {}, false};
    } catch (const FbError &error) {
        return failure(
            error, committing, cardId, [](const FbResult &card) { return card.rows.isEmpty(); },
            QStringLiteral("削除"));
    }
}

QString CardStore::fillStatement(const QStringList &columns)
{
    // The block returns the period's cards with the columns the caller reads them with, so
    // that the rows take the place of the sheet's own.
    QStringList outputs;
    QStringList targets;
    for (const QString &column : std::as_const(columns)) {
        outputs << column + QStringLiteral(" TYPE OF COLUMN T_CLOCKLOG.") + column;
        targets << QLatin1Char(':') + column;
    }
    // Filling is serialised per employee on the server: the employee's row stays locked until
    // the transaction ends, so a second PC opening the same period waits and then finds the
    // cards the first one stored (read committed: every card committed before the lock was
    // granted is seen). No constraint on the card table is needed, which other installations
    // share unchanged. The keys come from STR_GET_CARD_ID, the one source of card keys every
    // installation has (how it makes them, a sequence or a generator of any name, is the
    // database's own); a rollback never hands out a key twice.
    return QStringLiteral(
               "EXECUTE BLOCK (FILL_EMPLOYEE INTEGER = :SYAIN_ID, FILL_FIRST TIMESTAMP = :S_DATE, "
               "FILL_LAST TIMESTAMP = :E_DATE) RETURNS (%1) AS "
               "DECLARE FILL_DAY TIMESTAMP; DECLARE FILL_LOCKED INTEGER; DECLARE FILL_KEY INTEGER; "
               "BEGIN "
               "  SELECT SYAIN_ID FROM T_SYAIN WHERE SYAIN_ID = :FILL_EMPLOYEE WITH LOCK INTO :FILL_LOCKED; "
               "  IF (FILL_LOCKED IS NULL) THEN EXIT; "
               "  FILL_DAY = FILL_FIRST; "
               "  WHILE (FILL_DAY <= FILL_LAST) DO BEGIN "
               "    IF (NOT EXISTS (SELECT 1 FROM T_CLOCKLOG WHERE SYAIN_ID = :FILL_EMPLOYEE "
               "                    AND CARD_DATE = :FILL_DAY)) THEN "
               "    BEGIN "
               "      EXECUTE PROCEDURE STR_GET_CARD_ID RETURNING_VALUES :FILL_KEY; "
               "      INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) "
               "      VALUES (:FILL_KEY, :FILL_EMPLOYEE, :FILL_DAY); "
               "    END "
               "    FILL_DAY = DATEADD(1 DAY TO FILL_DAY); "
               "  END "
               "  FOR SELECT %2 FROM T_CLOCKLOG WHERE SYAIN_ID = :FILL_EMPLOYEE "
               "      AND CARD_DATE >= :FILL_FIRST AND CARD_DATE <= :FILL_LAST ORDER BY CARD_DATE "
               "      INTO %3 DO SUSPEND; "
               "END")
        .arg(outputs.join(QStringLiteral(", ")), columns.join(QStringLiteral(", ")),
             targets.join(QStringLiteral(", ")));
}

CardStore::Period CardStore::fillPeriod(int syainId, const QDate &first, const QDate &last,
                                        const QStringList &columns)
{
    // The lock, the new cards and the re-read share one transaction and one statement: over a
    // network every statement is a round trip, and a key call and an insert per day made a
    // new month wait on sixty of them. A transaction the caller already opened is used as it
    // is and left to the caller.
    std::optional<FbTransaction> transaction;
    if (!m_db.inTransaction())
        transaction.emplace(m_db);
    Period period;
    try {
        period.cards = m_db.query(fillStatement(columns), {{QStringLiteral("SYAIN_ID"), syainId},
                                                           {QStringLiteral("S_DATE"), first},
                                                           {QStringLiteral("E_DATE"), last}});
    } catch (const FbError &error) {
        if (error.isLockConflict() || error.isConnectionLost())
            throw;
        // Nothing of the fill is kept, here or anywhere: the next opening fills again.
        if (transaction)
            transaction->rollback();
        if (const QString refusal = PayPeriodClosing::refusalIn(error.message()); !refusal.isEmpty()) {
            period.outcome = Outcome::Refused;
            period.message = refusal;
            return period;
        }
        period.outcome = Outcome::Failed;
        period.message = RecordSet::writeRefusedMessage(error.message());
        return period;
    }
    if (period.cards.rows.isEmpty()) {
        // The employee is gone: nothing was locked and nothing stored.
        if (transaction)
            transaction->rollback();
        period.outcome = Outcome::Conflict;
        return period;
    }
    if (transaction)
        transaction->commit();
    period.outcome = Outcome::Stored;
    return period;
}

#pragma once

#include "cardhistoryschema.h"
#include "fbcolumn.h"

#include <QVariantMap>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class FbConnection;
class FbError;
class FbTransaction;
class UnsettledCardChanges;
using FbParams = QVariantMap;

// The one way a card changes. Each operation runs in a transaction of its own on the
// attendance connection: it locks the card, reads it again, computes the work and actual
// times from the stored row plus its own change (CardRules), writes only what it changes and
// says what became of it. Nothing is kept for later: a refused or failed operation leaves no
// change waiting anywhere, and the caller shows the card as the result gives it.
//
// A card is handed in and out as a one-row FbResult of the stored columns (what the card
// sheet read, or what the store read again), so that the sheet's rows take the result's
// place as they are.
class CardStore final
{
public:
    enum class Outcome {
        Stored,         // written; card is the stored row
        AlreadyPunched, // a punch found the time punched since the caller showed it unpunched
        Refused,        // a rule refuses the change (message says why); card is the stored row
        Conflict,       // another PC holds the card, deleted it or changed the same item
        ConnectionLost, // not stored, or not known to be stored (message says which)
        Failed,         // the database refused the statement; message is its reason
    };

    // What kind of change the correction history records.
    enum class Kind { Punch, Edit, Delete };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        // The card as stored after the operation, when known; empty when it was not found
        // or could not be read.
        FbResult card;
        QString message;
        // The connection broke while the commit's answer was on its way; what the database
        // holds was found out by reading the card again.
        bool answerLost = false;
        bool stored() const { return outcome == Outcome::Stored; }
    };

    // The fields a correction may set, by column name (IN_TIME, OUT_TIME, KYUKEI_TIME, BIKOU);
    // a null QVariant clears the item.
    using Changes = QHash<QString, QVariant>;

    // A commit whose answer is lost while the card cannot be read again either is handed to
    // `unsettled`, which asks the database once the connection is back, when somebody watches
    // it (otherwise the user is told to look for themselves).
    explicit CardStore(FbConnection &db, UnsettledCardChanges *unsettled = nullptr);

    // A punch computed from `seen`, the card as the caller showed it. When the card is stored
    // exactly as seen, one statement locks it, checks every column and writes; otherwise the
    // card is locked and read, and the punch is computed from what is stored. A time punched
    // since the caller saw none is AlreadyPunched; `repunch` overwrites a time the caller saw.
    // A remark of nullopt keeps whatever remark is stored.
    Result clockIn(const FbResult &seen, const QDateTime &arrival, const std::optional<QString> &remark,
                   bool repunch);
    // The same for the leaving time and the break; a leaving time earlier than the card's
    // arrival is refused with both times named.
    Result clockOut(const FbResult &seen, const QDateTime &leaving, double breakHours,
                    const std::optional<QString> &remark, bool repunch);
    // A correction made in the card editor: the items the user changed, applied to the card as
    // stored now. An item changed at another PC since `seen` to another value than the user's
    // is a Conflict; items changed elsewhere that the user left alone are kept. The reason
    // goes into the correction history (up to ReasonChars characters; empty for none).
    Result correct(const FbResult &seen, const Changes &changes, const QString &reason = {});
    // Deletes the card by its key.
    Result remove(const FbResult &seen);

    // Opening a pay period: under the employee's lock, every day of first..last without a card
    // gets a blank one (keys from STR_GET_CARD_ID), and the period's cards come back with the
    // columns named, all in one statement and one transaction. Stored: the cards; Conflict: the
    // employee is gone; Refused: the period is closed (message says which, nothing stored);
    // Failed: the database refused the cards (message, nothing stored). A
    // lock still held after the wait and a lost connection are thrown as FbError.
    struct Period
    {
        Outcome outcome = Outcome::Failed;
        FbResult cards;
        QString message;
    };
    Period fillPeriod(int syainId, const QDate &first, const QDate &last, const QStringList &columns);
    static QString fillStatement(const QStringList &columns);

    // The card as stored now (empty when there is none).
    FbResult read(const QVariant &cardId);

    // The result of a change whose commit's answer was lost, once the card was read again:
    // Stored when `stored` (the card holds the change), else ConnectionLost, with the texts
    // the user reads ("…の打刻は登録されています。" or "…登録されていません。").
    static Result lostAnswer(const FbResult &now, bool stored, const QString &what);

    // The refusal of a leaving time before the arrival.
    static QString leavingBeforeArrivalText(const QDateTime &arrival, const QDateTime &leaving);
    // The conflict message of every window that writes cards.
    static QString conflictMessage();

    static constexpr int ReasonChars = CardHistorySchema::ReasonChars;
    static QString kindText(Kind kind);

    // The value of a column of a one-row card; null when missing.
    static QVariant value(const FbResult &card, const QString &column);
    // A copy of the card with some columns set.
    static FbResult withValues(const FbResult &card, const Changes &values);
    // The work and actual times that follow from the card's times and break.
    static Changes derivedTimes(const FbResult &card);

    // Fault tests: runs after a change was written and before its commit (a server to stop at
    // that moment). Empty: nothing.
    static void setBeforeCommit(std::function<void()> hook);

private:
    void commit(FbTransaction &transaction);
    // Either the change to write on a card or why not.
    struct Decision
    {
        Outcome refusal = Outcome::Stored; // Stored: write `values`
        QString message;
        Changes values;
    };
    using Decide = std::function<Decision(const FbResult &card, bool isSeen)>;

    // The writing of clockIn, clockOut and correct: `decide` is asked once with the card as
    // seen (for the one-statement write) and, when that finds the card changed, once more with
    // the card read under the lock. `what` names the change in the messages of a lost answer.
    Result update(const FbResult &seen, const Decide &decide, Kind kind, const QString &reason,
                  const QString &what);
    // A result for an error: a lock conflict, a lost connection (the commit's answer lost:
    // the card is read again to tell whether `wanted` is stored), or the database's reason.
    Result failure(const FbError &error, bool committing, const QVariant &cardId,
                   const std::function<bool(const FbResult &)> &wanted, const QString &what);
    QString contextTerm(Kind kind, const QString &reason, FbParams &params) const;

    FbConnection &m_db;
    UnsettledCardChanges *m_unsettled = nullptr;
};

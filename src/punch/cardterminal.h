#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

class TDM_db_lookup;
class TDM_db_m;

// What a touch of an IC card does at the punch terminal: the card's owner is looked up, and
// the punch follows from the owner's cards as the database holds them. A card with no arrival
// today is a clock-in; an arrival without leaving (today's, or last night's open night shift
// as clock-out finds it) is a clock-out. Both go through the same punch as the card sheet's
// F1 and F2, so rounding, the choice of the card and the history are the same. Used by the
// terminal window and by `clocklogctl card-terminal`; it asks nobody anything.
class CardTerminal final
{
public:
    CardTerminal(TDM_db_m &dm, TDM_db_lookup &lookup) : m_dm(dm), m_lookup(lookup) {}

    enum class Outcome {
        ClockedIn,
        ClockedOut,
        Repeated,    // the same card again within RepeatSeconds: nothing stored
        UnknownCard, // no employee has this card
        Refused,     // a retired employee, a day already complete, a database that refused
    };

    struct Touch
    {
        Outcome outcome = Outcome::Refused;
        QString code;
        QString name;
        QDateTime stored;
        QString message; // for every outcome but the two punches
    };

    // breakChoice for a clock-out: 0 none, 1 and 2 the company's break lengths.
    Touch touch(const QString &cardId, const QDateTime &punchTime, int breakChoice = 1);

    // A card touched again this soon after its punch is taken for a second touch by mistake.
    static constexpr int RepeatSeconds = 60;

    static QString unknownCardMessage() { return QStringLiteral("登録されていないカードです"); }
    static QString repeatedMessage() { return QStringLiteral("打刻済みです"); }
    // "出勤" or "退勤"
    static QString outcomeWord(Outcome outcome);

private:
    // True for a clock-out, from the two cards as stored; nothing when today is complete.
    std::optional<bool> isLeaving(int syainId, const QDate &today);

    TDM_db_m &m_dm;
    TDM_db_lookup &m_lookup;
    QHash<QString, QDateTime> m_lastPunch;
};

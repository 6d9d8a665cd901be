#pragma once

#include "cardstore.h"
#include "workingtimereport.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class CardSheet;
class PunchPrompter;
class RecordSet;
class TDM_db_lookup;
class TDM_db_m;

// Clock-in and clock-out on an employee's card sheet: the rounding to the company's unit,
// the choice of the card (today's, or yesterday's open night shift), the re-punch rule,
// and the apply with its conflict check. The punch time is taken by the caller, once,
// before anything is asked.
class ClockPunch final
{
public:
    enum class Outcome {
        NothingToDo,    // no sheet open, or an empty one
        Stored,         // written and applied
        NoCard,         // the day's card is not in the sheet
        AlreadyPunched, // refused: re-punching is not allowed
        Cancelled,      // the dialog or the re-punch question said no
        Refused,        // a rule refused it (a leaving time before the arrival)
        Conflict,       // not stored: another PC holds the card, or the database failed
    };

    struct Result
    {
        Outcome outcome = Outcome::NothingToDo;
        QDateTime stored;       // the time written
        QDate cardDate;         // the card it went to
        QString message;        // the message shown, if any
        bool remarkCut = false; // the remark typed was longer than the column and was cut
        bool arrival = false;   // a clock-in (else a clock-out)
    };

    ClockPunch(CardSheet &sheet, TDM_db_m &dm, TDM_db_lookup &lookup, PunchPrompter &prompter);

    Result A_IN_TIME(const QDateTime &punchTime);
    Result A_OUT_TIME(const QDateTime &punchTime);

    // The caller read the sheet for the next punch a moment ago (clocklogctl opens it for
    // its one punch): that punch does not read it again first. A sheet shown for a while
    // is read again before every punch, since another PC may have punched meanwhile.
    void setSheetJustRead() { m_sheetJustRead = true; }

    static QString conflictMessage();
    static constexpr int RemarkBytes = 200;

private:
    // Brings the sheet up to date with what other PCs stored meanwhile; true when it was
    // read again.
    bool refreshSheet();
    // Reads the sheet again; false when the database could not be read.
    bool readSheetAgain();
    Result refuse(Outcome outcome, const QString &message);
    // The card a clock-out goes to: today's, or yesterday's open night shift. sheetIsFresh: the
    // sheet was read for this punch, and answers when it holds both days.
    QDate clockOutDate(const QDate &today, bool sheetIsFresh);
    // The clock-in dialog's notice: the employee's forgotten clock-outs and his 36 agreement
    // status when it is caution or worse, from one read; empty for neither.
    QString arrivalNotice(const QDate &today);
    // Reads the sheet again together with the notice's cards and returns the notice; on
    // failure reads the sheet alone and returns nothing (the notice is then asked apart).
    std::optional<QString> refreshWithNotice(const QDate &today);
    QString noticeOf(const WorkingTimeReport::AgreementWithCards &read, const QDate &today) const;
    // Whether the punch reads its sheet again first (consumes setSheetJustRead()).
    bool sheetNeedsReading();
    // False (after telling why) for a remark the column cannot hold; cuts a long one and
    // notes that in the result.
    bool acceptRemark(QString &remark, Result &result);
    // The card as the sheet shows it, for the store to compare with what is stored.
    FbResult seenCard(int row) const;
    // Shows the card as the store left it and tells the user what became of the punch.
    Result finish(int row, const CardStore::Result &stored, Result result);
    Result fail(Result result, const QString &message);

    CardSheet &m_sheet;
    TDM_db_m &m_dm;
    TDM_db_lookup &m_lookup;
    PunchPrompter &m_prompter;
    bool m_sheetJustRead = false;
};

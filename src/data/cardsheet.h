#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

class RecordSet;
class TDM_db_lookup;
class TDM_db_m;

// One employee's cards of one pay period in CDS_CLOCKLOG, always one card per day: the
// state behind the card sheet window, without the window, so that punching from the
// command line fills and uses the sheet exactly as the window does.
class CardSheet final : public QObject
{
    Q_OBJECT

public:
    static constexpr int NoEmployee = -999;
    static constexpr int FirstYear = 2000;
    static constexpr int LastYear = 2100;

    enum class OpenResult {
        Opened,          // the sheet is open, every day has its card
        NothingChosen,   // no employee in the list: nothing happened
        UnknownEmployee, // the code is not in the employee cache: the sheet was closed
        ApplyFailed,     // the new cards could not be written; the sheet shows the stored ones
    };

    CardSheet(TDM_db_m &dm, TDM_db_lookup &lookup, QObject *parent = nullptr);

    RecordSet &cards() const;
    bool isOpen() const;

    // The employee list's text: code, ". ", name. Setting it opens the sheet.
    QString employeeText() const { return m_employeeText; }
    OpenResult setEmployeeText(const QString &text);
    // The code part of an employee list text: up to the first "."; empty without one.
    static QString codeOf(const QString &employeeText);
    // The list text of an employee: code, ". ", name.
    static QString listText(const QString &code, const QString &name);

    struct Employee
    {
        QString code;
        QString name;
    };
    // The employees the list offers: those not retired, by code as text. Read from the
    // database, not from the cache, so that an employee added at another PC shows.
    static QList<Employee> activeEmployees(TDM_db_m &dm);
    int selectedSyainId() const { return m_syainId; }

    int year() const { return m_year; }
    int month() const { return m_month; }
    // Each change of value re-opens the sheet when an employee is chosen. Values outside
    // 2000..2100 and 1..12 are replaced by the nearer bound.
    OpenResult setYear(int year);
    OpenResult setMonth(int month);
    // Both at once with a single opening, so that a step across the turn of the year never
    // opens the period of the old month in the new year first.
    OpenResult setYearMonth(int year, int month);
    // Previous and next month, staying within 2000..2100.
    OpenResult A_ZENGETSU();
    OpenResult A_YOKUGETSU();
    // "2020年1月".
    QString monthCaption() const;

    // Opens the sheet of the chosen employee for the period of year and month and creates
    // a card for every day without one, all applied at once. Throws FbError when the
    // database fails; the displays are re-attached either way.
    OpenResult A_DATA_OPEN();
    void close();

    // The latest day after the period on which the employee arrived (invalid for none): the
    // card window marks the sheet's open cards by it. Read with the sheet's cards; asked of
    // the database only when the opening could not read it (a new period). Throws FbError.
    QDate arrivalAfterPeriod();

    // Row of the card of that day, or -1.
    int findCard(const QDate &date) const;
    // The month whose pay period holds the day, by the company's closing day.
    QPair<int, int> monthContaining(const QDate &day) const;

    // What the sheet's cards add up to: the days with an arrival and the sums of work, break
    // and actual time in hours (nulls skipped). All zero while no sheet is open.
    struct Totals
    {
        int daysWithArrival = 0;
        double work = 0.0;
        double breaks = 0.0;
        double actual = 0.0;
    };
    Totals totals() const;
    // The card a card editor is changing, counted in the totals in place of the stored card
    // while it is typed; the sheet's record set never holds it. Null when no editor is open.
    void setEditedCard(const RecordSet *card);

    // The day the sheet treats as today (the PC's date unless a test sets another).
    void setToday(const QDate &today) { m_today = today; }
    QDate today() const;
    // Why the last opening could not store the period's new cards (ApplyFailed): the
    // database's own reason, or the conflict message when another PC held them.
    QString fillFailure() const { return m_fillFailure; }

signals:
    void monthChanged();
    void opened();
    void applyFailed();
    // The edited card (see setEditedCard()) changed, or an editor opened or closed.
    void editedCardChanged();

private:
    // Fillings tried when the employee's lock ends in a conflict instead of a wait.
    static constexpr int kFillAttempts = 2;

    bool hasEveryDay(const QDate &first, const QDate &last) const;
    // Creates the missing days' cards under the employee's lock in one transaction; the
    // sheet then holds what the database holds. Throws FbError.
    OpenResult fillPeriod(const QDate &first, const QDate &last);
    OpenResult fillPeriodLocked(const QDate &first, const QDate &last);
    static int boundYear(int year);
    static int boundMonth(int month);

    TDM_db_m &m_dm;
    TDM_db_lookup &m_lookup;
    QString m_employeeText;
    int m_syainId = NoEmployee;
    QString m_fillFailure;
    // Read with the cards: whether it is known, and the day (invalid for none).
    bool m_arrivalAfterKnown = false;
    QDate m_arrivalAfter;
    int m_year = FirstYear;
    int m_month = 1;
    QDate m_today;
    const RecordSet *m_editedCard = nullptr;
};

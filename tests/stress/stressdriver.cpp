// A client process of the stress tests: punches, fills card sheets or applies a large change
// over the program's own classes, against the database location it is given, and reports on
// standard output line by line so that the test can follow (and kill) it.
//
//   clocklog_stressdriver punch LOCATION DATE FIRST COUNT
//   clocklog_stressdriver fill LOCATION YEAR MONTH CODE...     (one sheet per "go" line on stdin)
//   clocklog_stressdriver apply LOCATION SYAIN_ID FIRST_CARD_ID COUNT

#include "acceptingprompter.h"
#include "cardsheet.h"
#include "clocklogerror.h"
#include "clockpunch.h"
#include "consoleservices.h"
#include "datetimes.h"
#include "firebirdroot.h"
#include "punchschedule.h"
#include "recordset.h"
#include "tdm_db_lookup.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// One stream for the whole process, so that the encoding main() sets holds for each line written
// through say().
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void say(const QString &line)
{
    // Qt::endl also flushes. Standard output is a pipe here, and a line left in the buffer would
    // reach the test too late or, after a kill, not at all.
    out() << line << Qt::endl;
}

// The same steps as the command-line punch: the sheet of the month holding the punch's day,
// opened (and filled) for the employee, then the punch.
ClockPunch::Result punch(ConsoleServices &services, const QString &code, bool arrival, const QDateTime &time,
                         AcceptingPrompter &prompter)
{
    DataModules &data = services.data();
    const std::optional<TDM_db_lookup::Employee> employee = data.DM_db_lookup.employee(code);
    if (!employee)
        throw ClockLogError(QStringLiteral("no employee ") + code);
    CardSheet sheet(data.DM_db_m, data.DM_db_lookup);
    // The sheet takes the punch's day as today, so a run for a given DATE does not depend on the
    // clock of the machine.
    sheet.setToday(time.date());
    const auto [year, month] = sheet.monthContaining(time.date());
    // The month is set before the employee, because setting the employee is the step that opens
    // the sheet and gives the result checked below.
    sheet.setYearMonth(year, month);
    const CardSheet::OpenResult opened = sheet.setEmployeeText(CardSheet::listText(code, employee->name));
    if (opened != CardSheet::OpenResult::Opened)
        throw ClockLogError(QStringLiteral("sheet of %1 not opened: %2").arg(code).arg(int(opened)));
    ClockPunch clockPunch(sheet, data.DM_db_m, data.DM_db_lookup, prompter);
    return arrival ? clockPunch.A_IN_TIME(time) : clockPunch.A_OUT_TIME(time);
}

// Punches all arrivals before the first leaving: FIRST 5 and COUNT 3 give 0005, 0006, 0007 in,
// then the same three out. A punch that is not stored is counted and the run goes on, ending with
// exit code 1; a ClockLogError ends the run at once and main() returns 3.
int punchRun(ConsoleServices &services, const QStringList &args)
{
    const QDate day = QDate::fromString(args.value(0), Qt::ISODate);
    const int first = args.value(1).toInt();
    const int count = args.value(2).toInt();
    int failures = 0;
    for (const bool arrival : {true, false}) {
        for (int employee = first; employee < first + count; ++employee) {
            AcceptingPrompter prompter;
            // The test can compute the same times from the employee number. Employee 30 arrives at
            // 07:30:30 (210 % 180 = 30 minutes, 30 seconds) and leaves at 17:30:30 (330 % 240 = 90
            // minutes, 390 % 60 = 30 seconds).
            const QDateTime time =
                arrival ? PunchSchedule::arrival(day, employee) : PunchSchedule::leaving(day, employee);
            const ClockPunch::Result result =
                punch(services, PunchSchedule::code(employee), arrival, time, prompter);
            const bool stored = result.outcome == ClockPunch::Outcome::Stored;
            failures += stored ? 0 : 1;
            // One multi-argument arg() fills all places in a single pass, so a percent sign in a
            // message is not taken for a place marker.
            say(QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(PunchSchedule::code(employee),
                         arrival ? QStringLiteral("in") : QStringLiteral("out"),
                         stored ? QStringLiteral("stored")
                                : QStringLiteral("failed:%1").arg(int(result.outcome)),
                         result.stored.toString(Qt::ISODate), prompter.messages.join(QLatin1Char('|'))));
        }
    }
    return failures == 0 ? 0 : 1;
}

// For each code it prints "ready", waits for "go" and prints "filled" with the open result and the
// number of cards. An unknown employee ends the run with 2, as does any other answer, including
// the end of the input when the test closes the pipe.
int fillRun(ConsoleServices &services, const QStringList &args)
{
    DataModules &data = services.data();
    const int year = args.value(0).toInt();
    const int month = args.value(1).toInt();
    QTextStream in(stdin);
    int failures = 0;
    for (const QString &code : args.mid(2)) {
        const std::optional<TDM_db_lookup::Employee> employee = data.DM_db_lookup.employee(code);
        if (!employee)
            return 2;
        CardSheet sheet(data.DM_db_m, data.DM_db_lookup);
        // Everything up to the month is done before "ready", so that after "go" the processes
        // start straight with opening the sheet, the step in which they are to meet.
        sheet.setYearMonth(year, month);
        // Both processes are connected and waiting; the test lets them go together.
        say(QStringLiteral("ready %1").arg(code));
        if (in.readLine() != QLatin1String("go"))
            return 2;
        const CardSheet::OpenResult opened = sheet.setEmployeeText(CardSheet::listText(code, employee->name));
        failures += opened == CardSheet::OpenResult::Opened ? 0 : 1;
        say(QStringLiteral("filled %1 %2 %3").arg(code).arg(int(opened)).arg(sheet.cards().recordCount()));
    }
    return failures == 0 ? 0 : 1;
}

int applyRun(ConsoleServices &services, const QStringList &args)
{
    const int syainId = args.value(0).toInt();
    const int firstId = args.value(1).toInt();
    const int count = args.value(2).toInt();
    // The mark ties each card to this run by its first id; the test counts the cards that carry it
    // to tell a whole apply from a partial one.
    const QString mark = QStringLiteral("batch %1").arg(firstId);

    RecordSet cards(QStringLiteral("CDS_APPLY"), services.data().DM_db_m.SQLC_DB);
    cards.setCommandText(
        QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE SYAIN_ID = :SYAIN_ID ORDER BY CARD_ID"));
    cards.setParam(QStringLiteral("SYAIN_ID"), syainId);
    cards.setUpdate(RecordSet::UpdateMode::ByKey, QStringLiteral("T_CLOCKLOG"), QStringLiteral("CARD_ID"));
    cards.open();
    // Every stored card changed and many new ones: one apply, one transaction.
    for (int row = 0; row < cards.recordCount(); ++row) {
        // These edits stay pending in the record set, like the appended cards below, until apply()
        // writes them.
        cards.moveTo(row);
        cards.edit();
        cards.setValue(QStringLiteral("BIKOU"), mark);
        cards.post();
    }
    const QDate firstDay(2001, 1, 1);
    for (int i = 0; i < count; ++i) {
        cards.append();
        // The ids run from FIRST_CARD_ID to FIRST_CARD_ID + COUNT - 1, so the caller must keep
        // that range free: 200000 and 4000 use 200000 to 203999.
        cards.setValue(QStringLiteral("CARD_ID"), firstId + i);
        cards.setValue(QStringLiteral("SYAIN_ID"), syainId);
        cards.setValue(QStringLiteral("CARD_DATE"), DateTimes::make(firstDay.addDays(i)));
        cards.setValue(QStringLiteral("BIKOU"), mark);
        cards.post();
    }
    // Must come before apply(): the test waits for this line to start its timer and choose the
    // moment of the kill. With 200 stored and 4000 new cards it reads "applying 4200".
    say(QStringLiteral("applying %1").arg(cards.recordCount()));
    const int failed = cards.apply();
    // When this line is missing from the output, the test takes it that the process died before
    // its apply returned.
    say(QStringLiteral("applied %1 %2").arg(failed).arg(cards.lastApplyError()));
    return failed == 0 ? 0 : 1;
}

} // namespace

// Exit codes: 0 when all went well, 1 when a punch, sheet or apply failed, 2 for wrong arguments
// or a broken "go" exchange, 3 for a ClockLogError, whose text goes to standard error.
int main(int argc, char *argv[])
{
    FirebirdRoot::useForThisProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QUILLMARK"));
    QCoreApplication::setApplicationName(QStringLiteral("CLOCKLOG"));
    out().setEncoding(QStringConverter::Utf8);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: clocklog_stressdriver punch|fill|apply LOCATION ...\n");
        return 2;
    }
    // Declared outside the try block and before services, so that the text is still there for the
    // catch block and the stream outlives the services that were given it.
    QString errors;
    QTextStream err(&errors);
    ConsoleServices services(err);
    try {
        // The database is opened before the mode is looked at, so an unknown mode returns 2 only
        // after a successful open.
        services.open(args.at(1));
        const QStringList rest = args.mid(2);
        if (args.at(0) == QLatin1String("punch"))
            return punchRun(services, rest);
        if (args.at(0) == QLatin1String("fill"))
            return fillRun(services, rest);
        if (args.at(0) == QLatin1String("apply"))
            return applyRun(services, rest);
    } catch (const ClockLogError &error) {
        err.flush();
        std::fprintf(stderr, "%s\n%s\n", qPrintable(error.message()), qPrintable(errors));
        return 3;
    }
    return 2;
}

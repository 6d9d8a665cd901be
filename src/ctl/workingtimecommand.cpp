/*
 * Prints working-time figures and holidays as tab-separated lines and imports a holiday file. The
 * two monthly reports share a path: the employee code is checked, WorkingTimeReport computes the
 * lines for the month and closing day, and each line is written with its durations in hours or
 * minutes. The holiday commands go through WorkingTimeStore instead, and only the import changes
 * data, so only it asks for the password.
 */
#include "workingtimecommand.h"

#include "clocklogctl.h"
#include "consoleservices.h"

#include "clocklogerror.h"
#include "datamodules.h"
#include "datetimes.h"
#include "holidaycsv.h"
#include "workinghours.h"
#include "workingtimereport.h"
#include "workingtimestore.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace WorkingTimeCommand {

namespace {

// The value is numerator / denominator, handed on as a fraction. Plain sums leave the denominator
// at 1; an average passes its sum and count, so 240 over 3 stands for 80.
QString duration(qint64 numerator, bool minutes, qint64 denominator = 1)
{
    return minutes ? WorkingHours::minutesText(numerator, denominator)
                   : WorkingHours::hoursText(numerator, denominator);
}

// The scope's employee must exist; a retired one is reported like any other.
bool knownCode(ConsoleServices &services, const std::optional<QString> &code)
{
    // No code means everybody, so there is nothing to look up.
    if (!code || WorkingTimeReport::employee(services.data().DM_db_m.SQLC_DB, *code))
        return true;
    services.console().error(nullptr, QStringLiteral("社員コード「%1」の社員が見つかりません。").arg(*code));
    return false;
}

// An empty code leaves the scope unrestricted by employee.
WorkingTimeReport::Scope scopeOf(const std::optional<QString> &code)
{
    WorkingTimeReport::Scope scope;
    scope.code = code;
    return scope;
}

} // namespace

int summary(ConsoleServices &services, int year, int month, const std::optional<QString> &code, bool minutes,
            QTextStream &out)
{
    // Without this check a mistyped code could look like an employee with nothing to report.
    if (!knownCode(services, code))
        return ClockLogCtl::NotFound;
    DataModules &data = services.data();
    const auto lines = WorkingTimeReport::summaries(data.DM_db_m.SQLC_DB, {year, month},
                                                    data.DM_db_lookup.shimebi(), scopeOf(code));
    for (const WorkingTimeReport::SummaryLine &line : lines) {
        const WorkingHours::Summary &s = line.summary;
        // Ten columns, which a reader can only tell apart by position, as there is no header. The
        // minutes option changes the seven durations; the days arrived stay a plain count.
        out << line.employee.code << '\t' << line.employee.name << '\t' << s.daysArrived << '\t'
            << duration(s.actual, minutes) << '\t' << duration(s.withinLimits, minutes) << '\t'
            << duration(s.overtime, minutes) << '\t' << duration(s.overtimeBeyond60(), minutes) << '\t'
            << duration(s.night, minutes) << '\t' << duration(s.legalRest, minutes) << '\t'
            << duration(s.companyRest, minutes) << '\n';
    }
    return ClockLogCtl::Success;
}

int overtime(ConsoleServices &services, int year, int month, const std::optional<QString> &code, bool minutes,
             QTextStream &out)
{
    if (!knownCode(services, code))
        return ClockLogCtl::NotFound;
    DataModules &data = services.data();
    const auto lines = WorkingTimeReport::agreement(data.DM_db_m.SQLC_DB, {year, month},
                                                    data.DM_db_lookup.shimebi(), scopeOf(code));
    for (const WorkingTimeReport::AgreementLine &line : lines) {
        const AgreementMonitor::Figures &f = line.figures;
        // Eight columns. The average is the one duration with a denominator of its own; the months
        // over and the status word do not depend on the minutes option.
        out << line.employee.code << '\t' << line.employee.name << '\t' << duration(f.overtime, minutes)
            << '\t' << duration(f.overtimeAndRest, minutes) << '\t'
            << duration(f.bestAverageSum, minutes, f.bestAverageCount) << '\t'
            << duration(f.yearOvertime, minutes) << '\t' << f.monthsOver << '\t'
            << AgreementMonitor::statusWord(f.status) << '\n';
    }
    return ClockLogCtl::Success;
}

int holidays(ConsoleServices &services, const QString &yearText, QTextStream &out)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}$"));
    const int year = yearText.trimmed().toInt();
    // The pattern is needed besides the range because toInt also accepts "+2024" and "02024". Text
    // that is no number becomes 0 and is refused too.
    if (!pattern.match(yearText.trimmed()).hasMatch() || year < JapaneseHolidays::FirstYear ||
        year > JapaneseHolidays::LastYear) {
        services.console().error(nullptr,
                                 QStringLiteral("--year は %1 から %2 までの年です / --year is %1 to %2")
                                     .arg(JapaneseHolidays::FirstYear)
                                     .arg(JapaneseHolidays::LastYear));
        return ClockLogCtl::UsageError;
    }
    // The calendar is loaded for a range of years; the same year twice asks for just that one.
    const HolidayCalendar calendar = WorkingTimeStore::calendar(services.data().DM_db_m.SQLC_DB, year, year);
    for (const JapaneseHolidays::Holiday &holiday : calendar.ofYear(year))
        out << DateTimes::dateText(holiday.date) << '\t' << holiday.name << '\n';
    return ClockLogCtl::Success;
}

int importHolidays(ConsoleServices &services, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        services.console().error(
            nullptr, QStringLiteral("ファイル「%1」を読めません。\r\n%2").arg(path, file.errorString()));
        return ClockLogCtl::FileError;
    }
    // The whole file is parsed before the password is asked and before anything is stored, so an
    // error in it leaves the registered holidays as they were.
    const HolidayCsv::Result parsed = HolidayCsv::parse(file.readAll());
    if (!parsed.error.isEmpty()) {
        services.console().error(nullptr, parsed.error);
        return ClockLogCtl::FileError;
    }
    if (!services.PASSWORD_CHK())
        return ClockLogCtl::Refused;
    const int count = WorkingTimeStore::importHolidays(services.data().DM_db_m.SQLC_DB, parsed.holidays);
    const QList<int> years = HolidayCsv::years(parsed.holidays);
    // The confirmation is a console message and not output data, which is why this command takes
    // no out stream.
    services.console().print(QStringLiteral("%1年から%2年までの祝日%3件を登録しました。")
                                 .arg(years.first())
                                 .arg(years.last())
                                 .arg(count));
    return ClockLogCtl::Success;
}

} // namespace WorkingTimeCommand

/*
 * Runs one command of the command line tool and turns its outcome into an exit code. The arguments
 * are parsed against the command reference first, so a wrong call ends before any service is
 * started. Then the leftovers of a killed restore are mended, the database is opened and the
 * command is dispatched by name. The commands share one ConsoleServices, which holds the data
 * modules, the settings and the console. Results go to the output stream as lines a script can
 * read, and messages go through the console, which is given the error stream.
 */
#include "clocklogctl.h"
#include "closingcommands.h"

#include "commandhelp.h"
#include "commandreference.h"
#include "consoleprompter.h"
#include "consoleservices.h"
#include "historycommand.h"
#include "iccardcommands.h"
#include "payrollcommand.h"
#include "serversetupcommand.h"
#include "workingtimecommand.h"

#include "administratoraccount.h"
#include "backupchecksum.h"
#include "cardsheet.h"
#include "cardsheetworkbook.h"
#include "cardtextexport.h"
#include "clocklogerror.h"
#include "clockpunch.h"
#include "cp932.h"
#include "databasebackup.h"
#include "datetimes.h"
#include "firebirdtools.h"
#include "interruptsignals.h"
#include "missingclockouts.h"
#include "payperiod.h"
#include "recordset.h"
#include "restorejournal.h"
#include "retiredemployees.h"
#include "settingskeys.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <variant>

namespace ClockLogCtl {

namespace {

// The command line after parsing. Option names are kept without their leading dashes, so --month
// 2024-03 is stored in values as "month" with "2024-03". Options that take a value and options
// that are mere flags are kept apart, and a command has to ask the right one of the two.
struct Arguments
{
    QString command;
    QString database;
    bool help = false;
    QHash<QString, QString> values;
    QSet<QString> flags;
};

// Reads "[--db LOCATION] command [--option value | --option=value | --flag]…".
std::optional<Arguments> parse(const QStringList &arguments, QTextStream &err)
{
    // The loop goes once from left to right. An option is looked up under the command read so far,
    // so a command's own options have to follow its name, while --db is accepted on either side of
    // it.
    Arguments parsed;
    for (int i = 0; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            parsed.help = true;
            continue;
        }
        // Whatever does not begin with two dashes is taken as the command name, a word such as
        // "-x" included. A second such word is an error.
        if (!argument.startsWith(QLatin1String("--"))) {
            if (!parsed.command.isEmpty()) {
                err << QStringLiteral("余分な引数です / unexpected argument: ") << argument << '\n';
                return std::nullopt;
            }
            parsed.command = argument;
            if (!CommandReference::command(argument)) {
                err << QStringLiteral("不明なコマンドです / unknown command: ") << argument << '\n';
                return std::nullopt;
            }
            continue;
        }
        QString name = argument.mid(2);
        std::optional<QString> inlineValue;
        // The split is at the first equals sign, so --remark=a=b gives the name "remark" and the
        // value "a=b". With --remark= the value is empty but still counts as given.
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        const bool global = name == QLatin1String("db");
        const CommandReference::Command *command = CommandReference::command(parsed.command);
        // Options in the reference carry their dashes, unlike the names stored in Arguments, so
        // they are put back for the lookup.
        const CommandReference::Option *option =
            command ? command->option(QStringLiteral("--") + name) : nullptr;
        const bool takesValue = global || (option && !option->isFlag());
        const bool isFlag = option && option->isFlag();
        if (!takesValue && !isFlag) {
            err << QStringLiteral("不明なオプションです / unknown option: --") << name << '\n';
            return std::nullopt;
        }
        if (isFlag) {
            parsed.flags.insert(name);
            continue;
        }
        QString value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            // The next argument is the value whatever it looks like, even when it begins with
            // dashes. Advancing the index here keeps the loop from reading it again as an option.
            value = arguments.at(++i);
        } else {
            err << QStringLiteral("値がありません / missing value: --") << name << '\n';
            return std::nullopt;
        }
        // A repeated option replaces the earlier value, so the last one given counts.
        if (global)
            parsed.database = value;
        else
            parsed.values.insert(name, value);
    }
    return parsed;
}

// A year and month as given to --month. The commands treat it as the name of a pay period, whose
// first and last day follow from the company's closing day.
struct Month
{
    int year = 0;
    int month = 0;
};

// Accepts a month of one or two digits and surrounding blanks: " 2024-3 " gives 2024 and 3. The
// pattern checks the shape alone, so "2024-13" matches it and is turned down by the range check
// below.
std::optional<Month> parseMonth(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const Month m{match.captured(1).toInt(), match.captured(2).toInt()};
    if (m.year < CardSheet::FirstYear || m.year > CardSheet::LastYear || m.month < 1 || m.month > 12)
        return std::nullopt;
    return m;
}

// The --month value; says what is wrong with it when it is missing or malformed.
std::optional<Month> monthOption(ConsoleServices &services, const Arguments &args)
{
    // A missing option reads as an empty string, which fails the pattern, so the one message
    // serves both cases.
    const std::optional<Month> month = parseMonth(args.values.value(QStringLiteral("month")));
    if (!month)
        services.console().error(nullptr, QStringLiteral("--month は 2000-01 から 2100-12 までの YYYY-MM "
                                                         "です / --month is YYYY-MM, 2000-01 to 2100-12"));
    return month;
}

// Exactly one of --all and --code; says so otherwise.
bool oneScope(ConsoleServices &services, const Arguments &args)
{
    // The inequality works as an exclusive or: with both options given, or with neither, the two
    // sides are equal and the message is shown.
    if (args.flags.contains(QStringLiteral("all")) != args.values.contains(QStringLiteral("code")))
        return true;
    services.console().error(
        nullptr,
        QStringLiteral("--all か --code のどちらかを指定してください / give either --all or --code"));
    return false;
}

// Whether the employee has punched cards between the first and last day of the pay period. The
// period is worked out from the closing day in the database, so it need not match the calendar
// month.
bool retiredWorkedIn(ConsoleServices &services, const QString &code, const Month &month)
{
    DataModules &data = services.data();
    const QString shimebi = data.DM_db_lookup.shimebi();
    return RetiredEmployees::hasPunchedCards(data.DM_db_m, code,
                                             PayPeriod::CALC_START_DATE(month.year, month.month, shimebi),
                                             PayPeriod::CALC_END_DATE(month.year, month.month, shimebi));
}

// The employee with this code from the cache: the list text, or an exit code. With a
// period, a retired employee who has punched cards in it is taken too: the exports of the
// final month need them.
std::variant<QString, int> employeeText(ConsoleServices &services, const QString &code,
                                        const std::optional<Month> &workedIn = std::nullopt)
{
    // Asked of the database by its code: a command reads no employee list.
    const std::optional<TDM_db_lookup::Employee> employee = services.data().DM_db_lookup.employee(code);
    // An error is reported here and its exit code returned in the variant, so a caller that finds
    // an int returns it as it is and adds no message.
    if (!employee) {
        services.console().error(nullptr,
                                 QStringLiteral("社員コード「%1」の社員が見つかりません。").arg(code));
        return NotFound;
    }
    // Without a period a retired employee is turned down at once, as for punching and for the list
    // of missing clock-outs. The database is asked for punched cards only when the employee is
    // retired and a period was given.
    if (employee->retired && !(workedIn && retiredWorkedIn(services, code, *workedIn))) {
        services.console().error(nullptr, QStringLiteral("社員コード「%1」は退職した社員です。").arg(code));
        return NotFound;
    }
    // The text joins code and name in the form that CardSheet::setEmployeeText and the text
    // export's request are given.
    return CardSheet::listText(code, employee->name);
}

// Clocks one employee in or out without a window. The options are checked first, then the
// employee, then the card sheet is filled for the month of the punch, and ClockPunch does the
// actual work on that sheet. The questions it would put to a user are answered by the prompter
// from the options.
int punch(ConsoleServices &services, const Arguments &args, bool arrival, QTextStream &out)
{
    // 0 stands for no break choice, which is also what a call without --break gets; 1 and 2 are
    // passed on as given.
    int breakChoice = 0;
    const QString breakText = args.values.value(QStringLiteral("break"), QStringLiteral("none"));
    if (breakText == QLatin1String("1"))
        breakChoice = 1;
    else if (breakText == QLatin1String("2"))
        breakChoice = 2;
    else if (breakText != QLatin1String("none")) {
        services.console().error(
            nullptr, QStringLiteral("--break は none, 1, 2 のどれかです / --break is none, 1 or 2"));
        return UsageError;
    }
    const auto text = employeeText(services, args.values.value(QStringLiteral("code")));
    if (std::holds_alternative<int>(text))
        return std::get<int>(text);

    DataModules &data = services.data();
    // Whoever punches here is told, as the punch dialogs tell it; the punch still takes its
    // time from the time source the settings choose.
    if (const QString clock = data.DM_db_m.serverClockWarning(); !clock.isEmpty())
        services.console().warning(nullptr, clock);
    CardSheet sheet(data.DM_db_m, data.DM_db_lookup);
    // One time for the whole punch, taken before anything else, as the window does.
    const QDateTime time = services.punchTime();
    // The sheet gets its day and month before the employee, because choosing the employee is the
    // step that can fail to fill it. The month is asked of the sheet instead of being read off the
    // date, so that the sheet's own rule decides which month the day belongs to.
    sheet.setToday(time.date());
    const auto [year, month] = sheet.monthContaining(time.date());
    sheet.setYearMonth(year, month);
    if (sheet.setEmployeeText(std::get<QString>(text)) == CardSheet::OpenResult::ApplyFailed) {
        services.console().error(nullptr, sheet.fillFailure());
        return DatabaseError;
    }

    // Left unset when --remark is absent, which the prompter can tell apart from --remark "" with
    // its empty text.
    std::optional<QString> remark;
    if (args.values.contains(QStringLiteral("remark")))
        remark = args.values.value(QStringLiteral("remark"));
    ConsolePrompter prompter(services.console(), remark, breakChoice,
                             args.flags.contains(QStringLiteral("overwrite")));
    ClockPunch punch(sheet, data.DM_db_m, data.DM_db_lookup, prompter);
    // The sheet was read for this punch.
    punch.setSheetJustRead();
    // Both calls get the time taken above, so a slow database or a question in between does not
    // shift the punch.
    const ClockPunch::Result result = arrival ? punch.A_IN_TIME(time) : punch.A_OUT_TIME(time);
    // Maps the outcome to an exit code. Refusals by the rules of punching, such as a card already
    // punched, are kept apart from failures of the database, so that a script can tell whether
    // trying again makes sense.
    switch (result.outcome) {
    case ClockPunch::Outcome::Stored:
        if (result.remarkCut)
            services.console().print(
                QStringLiteral("備考は%1バイトを超えた部分を切り捨てて登録しました。 / The "
                               "remark was cut to %1 bytes.")
                    .arg(ClockPunch::RemarkBytes));
        // Prints the time that was stored, taken from the result and not from the time passed in.
        out << DateTimes::dateTimeWithWeekday(result.stored) << '\n';
        return Success;
    case ClockPunch::Outcome::AlreadyPunched:
    case ClockPunch::Outcome::NoCard:
    case ClockPunch::Outcome::Refused:
        return Refused;
    case ClockPunch::Outcome::Cancelled:
        // A cancelled punch has two causes here. If the prompter declined to punch over an
        // existing time, that is a refusal; otherwise the call is treated as a usage error.
        return prompter.repunchDeclined() ? Refused : UsageError;
    case ClockPunch::Outcome::Conflict:
    case ClockPunch::Outcome::NothingToDo:
        return DatabaseError;
    }
    // Each case above returns, so this is reached only with a value outside the enumeration.
    return DatabaseError;
}

// Writes the cards of a pay month to a text file, for one employee or for everyone. The arguments
// and the employee are checked before the password is asked for, so a mistyped call fails without
// a prompt.
int exportCards(ConsoleServices &services, const Arguments &args)
{
    const std::optional<Month> month = monthOption(services, args);
    if (!month)
        return UsageError;
    if (!oneScope(services, args))
        return UsageError;
    const bool all = args.flags.contains(QStringLiteral("all"));
    CardTextExport::Request request;
    request.scope = all ? CardTextExport::Scope::AllEmployees : CardTextExport::Scope::ShownEmployee;
    request.year = month->year;
    request.month = month->month;
    // Guarded unless asked otherwise: what a script gets does not hang on the windows' setting.
    if (args.flags.contains(QStringLiteral("no-formula-guard")))
        request.formulaGuard = CsvLine::FormulaGuard::Off;
    // With --all the employee text of the request stays empty and the scope alone says whose cards
    // are written.
    if (!all) {
        // The month is passed along so that someone who has retired since can still be exported
        // for a period with punched cards.
        const auto text = employeeText(services, args.values.value(QStringLiteral("code")), month);
        if (std::holds_alternative<int>(text))
            return std::get<int>(text);
        request.employeeText = std::get<QString>(text);
    }
    if (!services.PASSWORD_CHK())
        return Refused;
    // A relative path is resolved against the current directory here, so the error message below
    // names the full path.
    const QString path = QFileInfo(args.values.value(QStringLiteral("out"))).absoluteFilePath();
    switch (CardTextExport::write(services.data(), request, path)) {
    case CardTextExport::Outcome::Written:
        return Success;
    case CardTextExport::Outcome::CannotCreate:
        services.console().error(
            nullptr, path + QStringLiteral("は他のアプリケーションで使用されているので書き込めません。"));
        return FileError;
    case CardTextExport::Outcome::EmployeeNotFound:
        services.console().error(nullptr, QStringLiteral("社員が見つかりません。"));
        return NotFound;
    case CardTextExport::Outcome::WriteFailed:
        services.console().error(nullptr, QStringLiteral("書込みに失敗しました。"));
        return FileError;
    }
    return FileError;
}

// Lists cards that have an arrival but no departure in the pay period, one line per card with
// code, name, card date and arrival time separated by tabs. When nothing is found it prints
// nothing and still returns Success, so a script has to look at the output and not at the exit
// code.
int missing(ConsoleServices &services, const Arguments &args, QTextStream &out)
{
    const std::optional<Month> month = monthOption(services, args);
    if (!month)
        return UsageError;
    if (!oneScope(services, args))
        return UsageError;
    MissingClockOuts::Filter filter;
    // Keeps retired employees out when --all is given; with --code they are already turned down by
    // employeeText.
    filter.activeOnly = true;
    if (args.values.contains(QStringLiteral("code"))) {
        // An unknown or retired code is told as the other commands tell it.
        const QString code = args.values.value(QStringLiteral("code"));
        const auto text = employeeText(services, code);
        if (std::holds_alternative<int>(text))
            return std::get<int>(text);
        filter.code = code;
    }
    DataModules &data = services.data();
    // The pay period of the month by the company's closing day, as the exports take it.
    const QString shimebi = data.DM_db_lookup.shimebi();
    filter.first = PayPeriod::CALC_START_DATE(month->year, month->month, shimebi);
    filter.last = PayPeriod::CALC_END_DATE(month->year, month->month, shimebi);
    // Today comes from the same time source as a punch, so the search and the punches agree on the
    // day even if this PC's clock differs.
    const QDate today = services.punchTime().date();
    for (const MissingClockOuts::Found &card : MissingClockOuts::find(data.DM_db_m, filter, today))
        out << Cp932::visible(card.code) << '\t' << Cp932::visible(card.name) << '\t'
            << DateTimes::dateText(card.cardDate) << '\t'
            << card.arrival.time().toString(QStringLiteral("hh:mm")) << '\n';
    return Success;
}

// Exports one employee's month as an Excel workbook. The sheet is filled as for a punch but with
// the month from the option, and the workbook is then written from that sheet and a template among
// the program's data files.
int exportXls(ConsoleServices &services, const Arguments &args)
{
    const std::optional<Month> month = monthOption(services, args);
    if (!month)
        return UsageError;
    const auto text = employeeText(services, args.values.value(QStringLiteral("code")), month);
    if (std::holds_alternative<int>(text))
        return std::get<int>(text);
    if (!services.PASSWORD_CHK())
        return Refused;

    DataModules &data = services.data();
    CardSheet sheet(data.DM_db_m, data.DM_db_lookup);
    sheet.setYearMonth(month->year, month->month);
    if (sheet.setEmployeeText(std::get<QString>(text)) == CardSheet::OpenResult::ApplyFailed) {
        services.console().error(nullptr, sheet.fillFailure());
        return DatabaseError;
    }
    const QString path = QFileInfo(args.values.value(QStringLiteral("out"))).absoluteFilePath();
    try {
        // Errors are caught here and not left to run(), which would report a failed write as
        // DatabaseError instead of FileError.
        CardSheetWorkbook::write(data, sheet, services.dataFile(CardSheetWorkbook::TemplateFile), path);
    } catch (const ClockLogError &error) {
        services.console().error(nullptr, error.message());
        return FileError;
    }
    return Success;
}

// The path of gbak, found with the help of the path in the settings. It can be empty or name
// something that cannot be run, so backup and restore both check it before use.
QString gbakPath(ConsoleServices &services)
{
    return FirebirdTools(services.store().readString(SettingsKeys::Path, SettingsKeys::GBAKPath)).gbak();
}

// The poll of a gbak run: a noted Ctrl-C or SIGTERM ends gbak.
bool notInterrupted()
{
    return InterruptSignals::received() == 0;
}

// SYSDBA's account for gbak when the PCs connect as their own user; nothing after saying why.
std::optional<DatabaseAccount> administrator(ConsoleServices &services, const QString &purpose)
{
    std::optional<DatabaseAccount> account = AdministratorAccount::forTools(services, nullptr, purpose);
    if (!account)
        services.console().error(nullptr, AdministratorAccount::notGiven(purpose) +
                                              QStringLiteral("\r\n端末から入力してください。 / Type SYSDBA's "
                                                             "password on a terminal."));
    return account;
}

// Backs the database up with gbak into the file given by --out. The password, the tool and the
// account are settled in that order before gbak is started, so none of these checks can leave a
// half-written file behind.
int backup(ConsoleServices &services, const Arguments &args)
{
    if (!services.PASSWORD_CHK())
        return Refused;
    const QString tool = gbakPath(services);
    if (tool.isEmpty() || !QFileInfo(tool).isExecutable()) {
        services.console().error(
            nullptr,
            QStringLiteral("データベースをバックアップするためのユーティリティ「gbak」が見つかりません。"));
        return ToolError;
    }
    if (const QString refusal = FirebirdTools::refusal(tool, FirebirdTools::Tool::Gbak); !refusal.isEmpty()) {
        services.console().error(nullptr, refusal);
        return ToolError;
    }
    const std::optional<DatabaseAccount> account = administrator(services, QStringLiteral("バックアップ"));
    if (!account)
        return Refused;
    // Held until the function returns, so it covers the whole gbak run. During it a signal is
    // noted and seen by the poll, which lets the backup end gbak and report a result.
    const InterruptSignals::Deferral deferral;
    DatabaseBackup backup(services.processRunner(), tool, services.data().DM_db_m.SQLC_DB);
    backup.setAccount(*account);
    const DatabaseBackup::Result result =
        backup.backup(args.values.value(QStringLiteral("out")), &notInterrupted);
    if (!result.ok) {
        services.console().error(nullptr, result.failure);
        // A problem with the backup file and a problem with gbak itself get different exit codes.
        return result.fileProblem ? FileError : ToolError;
    }
    services.console().print(QStringLiteral("データベースのバックアップが完了しました。"));
    return Success;
}

// Replaces the database with a backup. The checks that can refuse come first: password, tool,
// checksum and account, then other clients. The tool's own connection is closed before the clients
// are counted and is opened again only after a successful restore, so a return in between leaves
// the services without a database, which is fine because the command ends there.
int restore(ConsoleServices &services, const Arguments &args)
{
    if (!services.PASSWORD_CHK())
        return Refused;
    const QString tool = gbakPath(services);
    if (tool.isEmpty() || !QFileInfo(tool).isExecutable()) {
        services.console().error(
            nullptr, QStringLiteral("データベースを復元するためのユーティリティ「gbak」が見つかりません。"));
        return ToolError;
    }
    if (const QString refusal = FirebirdTools::refusal(tool, FirebirdTools::Tool::Gbak); !refusal.isEmpty()) {
        services.console().error(nullptr, refusal);
        return ToolError;
    }
    const QString from = args.values.value(QStringLiteral("from"));
    // A missing checksum file is no obstacle, it only brings a note. A checksum that differs or
    // cannot be read stops the restore unless the flag accepts it. This happens while the database
    // is still connected and untouched.
    switch (BackupChecksum::verify(from)) {
    case BackupChecksum::Verdict::Matches:
        break;
    case BackupChecksum::Verdict::Missing:
        services.console().print(
            QStringLiteral("※このバックアップにはチェックサムのファイルがないため、壊れて"
                           "いないかを確かめずに復元します。 / The backup has no "
                           "checksum file: it is restored unchecked."));
        break;
    case BackupChecksum::Verdict::Differs:
    case BackupChecksum::Verdict::Unreadable:
        if (!args.flags.contains(QStringLiteral("accept-checksum-mismatch"))) {
            services.console().error(
                nullptr,
                QStringLiteral("バックアップファイルがバックアップしたときの内容と一致しません（チェックサム"
                               "が違います）。ファイルが壊れているか、書き換えられています。\r\n"
                               "それでも復元するときは --accept-checksum-mismatch を付けてください。"));
            return Refused;
        }
        services.console().warning(nullptr,
                                   QStringLiteral("チェックサムが一致しないバックアップを復元します。"));
        break;
    }
    const std::optional<DatabaseAccount> account = administrator(services, QStringLiteral("復元"));
    if (!account)
        return Refused;
    // A reference to the data module's connection and not a copy: disconnecting it closes the
    // attachment the services use, and its database name is needed again at the end to reopen.
    FbConnection &db = services.data().DM_db_m.SQLC_DB;
    // Read of the command's own attachment while it is still there: the restore's switch
    // needs it, and no other command does.
    services.readServerVersion();
    // This tool's own attachment must not count as another client.
    db.disconnect();
    const DatabaseBackup::Attachments attachments = DatabaseBackup::countAttachments(db, *account);
    if (const QString refusal = DatabaseBackup::restoreRefusal(attachments); !refusal.isEmpty()) {
        services.console().error(nullptr, refusal);
        // A refusal after a successful count means other clients are connected or the like. When
        // the count itself failed, the exit code says DatabaseError instead.
        return attachments.counted ? Refused : DatabaseError;
    }
    {
        // The block ends the deferral and destroys the restore object before the database is
        // opened again, so signals are deferred for the restore alone.
        const InterruptSignals::Deferral deferral;
        DatabaseBackup restore(services.processRunner(), tool, db);
        restore.setAccount(*account);
        // The journal lies beside the settings file, where run() looks for it through
        // RestoreJournal::recover at the next start. If this process is killed while the data is
        // being replaced, that is how the next command learns of it.
        restore.setJournalFile(RestoreJournal::fileBeside(services.store().fileName()));
        const bool acceptUnknown = args.flags.contains(QStringLiteral("accept-unknown-objects"));
        // There is no one to ask in a script, so the flag gives the answer in advance. The
        // function runs within this block; it holds the services by reference and the answer by
        // value. Returning false refuses the backup with its unknown objects.
        restore.setUnknownObjectsConfirmation([&services, acceptUnknown](const QStringList &differences) {
            if (acceptUnknown)
                services.console().warning(nullptr,
                                           QStringLiteral("知らない定義を含めたまま復元します。\r\n") +
                                               differences.join(QStringLiteral("\r\n")));
            return acceptUnknown;
        });
        const DatabaseBackup::Result result =
            restore.restore(from, services.serverVersion(), &notInterrupted);
        if (!result.ok) {
            services.console().error(
                nullptr, result.failure + (result.unknownObjects
                                               ? QStringLiteral("\r\n\r\n一覧を確認したうえで復元するときは "
                                                                "--accept-unknown-objects を付けてください。")
                                               : QString()));
            // Unknown objects are a refusal that the flag can lift, so they are not reported as a
            // failure of the tool.
            return result.unknownObjects ? Refused : ToolError;
        }
    }
    // The restored database may be of an older version: bring it up to date as the window does.
    try {
        // By now the data has been replaced. If opening fails, the exit code is DatabaseError and
        // the success message is not printed, although the restore itself went through.
        services.open(db.database());
    } catch (const ClockLogError &error) {
        services.console().error(nullptr, error.message());
        return DatabaseError;
    }
    services.console().print(QStringLiteral("データベースを復元しました。"));
    return Success;
}

// Prints the change history of a pay month after the password check. The code stays unset for
// --all, which is how HistoryCommand::run is told to take everyone.
int history(ConsoleServices &services, const Arguments &args, QTextStream &out)
{
    const std::optional<Month> month = monthOption(services, args);
    // The second check is skipped when the month is wrong, so one call shows one usage message.
    if (!month || !oneScope(services, args))
        return UsageError;
    if (!services.PASSWORD_CHK())
        return Refused;
    std::optional<QString> code;
    if (args.values.contains(QStringLiteral("code")))
        code = args.values.value(QStringLiteral("code"));
    return HistoryCommand::run(services, month->year, month->month, code, out);
}

// summary and overtime: one pay period, everyone or one code, hours or minutes.
int workingTime(ConsoleServices &services, const Arguments &args, bool agreement, QTextStream &out)
{
    const std::optional<Month> month = monthOption(services, args);
    if (!month || !oneScope(services, args))
        return UsageError;
    std::optional<QString> code;
    if (args.values.contains(QStringLiteral("code")))
        code = args.values.value(QStringLiteral("code"));
    const bool minutes = args.flags.contains(QStringLiteral("minutes"));
    return agreement ? WorkingTimeCommand::overtime(services, month->year, month->month, code, minutes, out)
                     : WorkingTimeCommand::summary(services, month->year, month->month, code, minutes, out);
}

// Shows the holidays of a year or imports them from a file, depending on which option is given.
int holidays(ConsoleServices &services, const Arguments &args, QTextStream &out)
{
    const bool year = args.values.contains(QStringLiteral("year"));
    // Equal means both options or neither; both cases get the same message. After this test, a
    // missing --year implies that --import is there.
    if (year == args.values.contains(QStringLiteral("import"))) {
        services.console().error(
            nullptr, QStringLiteral(
                         "--year か --import のどちらかを指定してください / give either --year or --import"));
        return UsageError;
    }
    if (year)
        return WorkingTimeCommand::holidays(services, args.values.value(QStringLiteral("year")), out);
    return WorkingTimeCommand::importHolidays(
        services, QFileInfo(args.values.value(QStringLiteral("import"))).absoluteFilePath());
}

// Prints the code and name of the active employees, one per line with a tab between them. Retired
// ones are left out.
int employees(ConsoleServices &services, QTextStream &out)
{
    for (const CardSheet::Employee &employee : CardSheet::activeEmployees(services.data().DM_db_m))
        out << Cp932::visible(employee.code) << '\t' << Cp932::visible(employee.name) << '\n';
    return Success;
}

} // namespace

// The order of the steps matters: arguments, signal handlers, mending after a killed restore,
// clearing leftovers, opening the database, and then the command. Usage errors return before the
// services exist, so they touch neither settings nor data.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const std::optional<Arguments> parsed = parse(arguments, err);
    if (!parsed) {
        err << QStringLiteral("clocklogctl --help で使い方を表示します。 / See clocklogctl --help.") << '\n';
        return UsageError;
    }
    const CommandReference::Command *command = CommandReference::command(parsed->command);
    // Help needs no required options and no database, so it is answered before both. With a
    // command it shows that command's page, without one the overview. A call with no command at
    // all gets the same overview but counts as a usage error.
    if (parsed->help || !command) {
        out << (command ? CommandHelp::forCommand(*command) : CommandHelp::overview());
        return parsed->help ? Success : UsageError;
    }
    for (const CommandReference::Option &option : command->options) {
        // The reference names options with their dashes and the parsed values lack them, so
        // "--month" is looked up as "month". An empty value passes this check; the command has to
        // judge it.
        if (option.required && !parsed->values.contains(option.name.mid(2))) {
            err << QStringLiteral("%1 を指定してください / %1 is required").arg(option.name) << '\n'
                << CommandHelp::usageLine(*command);
            return UsageError;
        }
    }

    ConsoleServices services(err);
    // Installed before the journal is looked at, so that a signal during the mending already finds
    // the handlers in place.
    InterruptSignals::install();
    // A restore that was killed while it replaced the data is mended before anything reads it.
    if (const QString mended = RestoreJournal::recover(services); !mended.isEmpty())
        services.console().warning(nullptr, mended);
    // The value of --db, empty when the option is absent, is turned into the location that the
    // clearing, the server setup and the opening below all use.
    const QString location = services.attendanceLocation(parsed->database);
    // What a killed restore or backup left beside the database and in the backup folder.
    DatabaseBackup::removeAbandonedRestores(location);
    DatabaseBackup::removeAbandonedBackups(services.settings().BACKUPPath);
    // Before the database is opened: it is opened as SYSDBA, and the account file may not yet
    // name a user the server knows.
    if (parsed->command == QLatin1String("server-setup"))
        return ServerSetupCommand::run(services, location, parsed->values, out);
    try {
        // Opening has its own catch, so the command below starts only with an open database.
        services.open(location);
    } catch (const ClockLogError &error) {
        services.console().error(nullptr, error.message());
        return DatabaseError;
    }
    // The attachment has started the client library, which may have put its handlers in.
    InterruptSignals::install();
    try {
        const QString &command = parsed->command;
        if (command == QLatin1String("punch-in"))
            return punch(services, *parsed, true, out);
        if (command == QLatin1String("punch-out"))
            return punch(services, *parsed, false, out);
        if (command == QLatin1String("export-cards"))
            return exportCards(services, *parsed);
        if (command == QLatin1String("export-payroll"))
            return PayrollCommand::run(services, parsed->values, parsed->flags);
        if (command == QLatin1String("export-xls"))
            return exportXls(services, *parsed);
        if (command == QLatin1String("missing"))
            return missing(services, *parsed, out);
        if (command == QLatin1String("backup"))
            return backup(services, *parsed);
        if (command == QLatin1String("restore"))
            return restore(services, *parsed);
        if (command == QLatin1String("history"))
            return history(services, *parsed, out);
        if (command == QLatin1String("close"))
            return ClosingCommands::close(services, parsed->values, out);
        if (command == QLatin1String("reopen"))
            return ClosingCommands::reopen(services, parsed->values, out);
        if (command == QLatin1String("periods"))
            return ClosingCommands::periods(services, out);
        if (command == QLatin1String("card-register"))
            return IcCardCommands::registerCard(services, parsed->values, out);
        if (command == QLatin1String("card-list"))
            return IcCardCommands::listCards(services, parsed->values, out);
        if (command == QLatin1String("card-remove"))
            return IcCardCommands::removeCard(services, parsed->values);
        if (command == QLatin1String("card-terminal"))
            return IcCardCommands::terminal(services, parsed->values, out);
        if (command == QLatin1String("summary"))
            return workingTime(services, *parsed, false, out);
        if (command == QLatin1String("overtime"))
            return workingTime(services, *parsed, true, out);
        if (command == QLatin1String("holidays"))
            return holidays(services, *parsed, out);
        // Reached by "employees", the name without a branch of its own. Unknown names were already
        // rejected in parse(), but a command newly added to the reference needs its branch above
        // this line, or it would print the employee list.
        return employees(services, out);
    } catch (const ClockLogError &error) {
        // Catches what the commands let through. Those that need another exit code, such as
        // exportXls with FileError, catch the error themselves.
        services.console().error(nullptr, error.message());
        return DatabaseError;
    }
}

} // namespace ClockLogCtl

/*
 * Builds the tables that describe clocklogctl and clocklog: commands, options, exit codes,
 * examples, environment variables and files. Small builders return one option or a few commands by
 * value; commands() puts them together once, and command() and Command::option() look names up and
 * return pointers into the tables. Command::synopsis() derives the usage line from the option
 * fields, so the order, the required mark and the oneOf group set here decide what the user reads.
 * The tables describe behaviour and do not carry it out, so a change in a command needs its text
 * changed here too.
 */
#include "commandreference.h"

#include "clocklogctl.h"

namespace CommandReference {

namespace {

// Callers choose how --code is bound: code(true) for a command that needs one employee,
// code(false) for an optional filter as in card-list, and code(false, group) where it is one side
// of a choice. An empty oneOf means no group, and synopsis() then goes by required alone.
Option code(bool required, const QString &oneOf = {})
{
    Option o;
    o.name = QStringLiteral("--code");
    o.value = {QStringLiteral("コード"), QStringLiteral("CODE")};
    o.description = {QStringLiteral("社員コード。"),
                     QStringLiteral("The employee's code, as the employee list shows it.")};
    o.required = required;
    o.oneOf = oneOf;
    o.completion = Completion::EmployeeCode;
    return o;
}

Option remark()
{
    Option o;
    o.name = QStringLiteral("--remark");
    o.value = {QStringLiteral("備考"), QStringLiteral("REMARK")};
    o.description = {QStringLiteral("カードに記録する備考。指定しないときはカードの備考のままです。"),
                     QStringLiteral("The remark stored on the card; without it the card keeps its remark.")};
    return o;
}

// A flag: value is left unset, since there is nothing to type after the name. Punch-in and
// punch-out both take it, and the text names the second condition, the company's permission,
// because the option alone does not allow an update.
Option overwrite()
{
    Option o;
    o.name = QStringLiteral("--overwrite");
    o.description = {
        QStringLiteral("打刻済みの時刻を更新します（会社が再打刻を許可しているときだけ）。"),
        QStringLiteral("Replaces a time already punched; only when the company allows re-punching.")};
    return o;
}

// Switches off the guarding that export-cards describes as its default. A remark of =1+1 is
// written as '=1+1 without this option and as =1+1 with it. The characters =, +, -, @, TAB and CR
// are listed again in the description of export-cards; the two lists and the export itself have to
// agree.
Option noFormulaGuard()
{
    Option o;
    o.name = QStringLiteral("--no-formula-guard");
    o.description = {
        QStringLiteral("=、+、-、@、TAB、CR で始まる値の先頭に ' を付けずに、そのまま書き出します。"
                       "表計算ソフトで開くと数式として実行されることがあります。"),
        QStringLiteral("Writes values beginning with =, +, -, @, TAB or CR as they are, without the "
                       "leading ' that keeps spreadsheets from running them as formulas.")};
    return o;
}

// The option of the commands that work on one pay period. The range in the text is the one
// monthOf() in closingcommands.cpp enforces: 2100-12 is accepted and 2101-01 is refused. The
// limits there and the words here, and those in missing, change together.
Option month()
{
    Option o;
    o.name = QStringLiteral("--month");
    o.value = {QStringLiteral("YYYY-MM"), QStringLiteral("YYYY-MM")};
    o.description = {QStringLiteral("給与期間の年月（2000-01 から 2100-12 まで）。"),
                     QStringLiteral("The year and month whose pay period is written, 2000-01 to 2100-12.")};
    o.required = true;
    return o;
}

// The two scopes of a command over one pay period: everyone or one employee.
Option everyone()
{
    Option o;
    o.name = QStringLiteral("--all");
    o.description = {QStringLiteral("退職していない全社員。"),
                     QStringLiteral("Every employee who has not retired.")};
    // The same group word as in onlyOne() joins the two: synopsis() compares oneOf by equality and
    // prints them as (--all | --code CODE). A different spelling would show them as two separate
    // groups.
    o.oneOf = QStringLiteral("scope");
    return o;
}

// Takes code() and changes the description alone. required stays false because --code is not
// needed when --all is given; the need for one of the two is expressed by the group.
Option onlyOne()
{
    Option o = code(false, QStringLiteral("scope"));
    o.description = {QStringLiteral("この社員だけ。"), QStringLiteral("Only the employee with this code.")};
    return o;
}

// Makes an option whose value is a path, required unless the caller says otherwise, because it
// names what the command writes or reads. The optional ones, --password-file and --import, set
// required back to false after the call.
Option file(const QString &name, const Text &description)
{
    Option o;
    o.name = name;
    o.value = {QStringLiteral("ファイル"), QStringLiteral("FILE")};
    o.description = description;
    o.required = true;
    o.completion = Completion::File;
    return o;
}

// The PCs' database user on a Firebird server.
Command serverSetup()
{
    Command setup;
    setup.name = QStringLiteral("server-setup");
    setup.summary = {QStringLiteral("PC 用のデータベースユーザーを作成します（サーバー）。"),
                     QStringLiteral("Creates the PCs' database user on a Firebird server.")};
    setup.description = {
        QStringLiteral(
            "Firebird サーバーの勤怠データベースに、PC が接続するためのユーザーを作成（既にあれば"
            "パスワードを設定し直し）し、カード・社員・会社情報などの読み書き、履歴の読み取り、"
            "二つのストアドプロシージャの実行だけを許可します。DDL の権限はなく、履歴には履歴の"
            "トリガーだけが書き込めます。SYSDBA のパスワードは端末から入力し、保存しません。"
            "終わるとこの PC の接続アカウントをそのユーザーにします。他の PC では同じユーザー名と"
            "パスワードでもう一度実行してください。以後のバックアップ・復元・データベースの更新では"
            "SYSDBA のパスワードを尋ねます。"),
        QStringLiteral(
            "Creates the user the PCs connect as on the Firebird server (or sets its password again) "
            "and grants it only what the program does: reading and writing cards, employees, the "
            "company record and the program's own tables, reading the correction history and running "
            "the two key procedures. It gets no DDL right, and only the history's triggers may write "
            "the history. SYSDBA's password is typed on the terminal and never stored. This PC's "
            "database account then becomes that user; run it again on every other PC with the same "
            "user and password. Backups, restores and upgrades then ask for SYSDBA's password.")};
    Option user;
    user.name = QStringLiteral("--user");
    user.value = {QStringLiteral("ユーザー名"), QStringLiteral("NAME")};
    user.description = {QStringLiteral("PC 用のユーザー名（英字で始まる 31 文字までの英数字と _）。"),
                        QStringLiteral("The PCs' user name (up to 31 letters, digits and _, "
                                       "beginning with a letter).")};
    user.required = true;
    Option passwordFile = file(QStringLiteral("--password-file"),
                               {QStringLiteral("ユーザーのパスワードを 1 行目に書いたファイル。ないときは"
                                               "端末で 2 回尋ねます。"),
                                QStringLiteral("A file whose first line is the user's password; without "
                                               "it the password is asked twice on the terminal.")});
    // file() marked it required; left so, the synopsis would demand the file although the password
    // can also be typed. With false it reads [--password-file FILE] after --user NAME.
    passwordFile.required = false;
    // asksPassword is not set: the passwords this command deals with, by its description, are
    // SYSDBA's and the new user's, not the administrator password that passwordNote() speaks of.
    setup.options = {user, passwordFile};
    return setup;
}

// The --all of everyone() with a description given by the caller, for history, where retired and
// deleted employees count too. The group must stay scope, or the option no longer pairs with the
// --code beside it in the synopsis.
Option scopeAll(const Text &description)
{
    Option o;
    o.name = QStringLiteral("--all");
    o.description = description;
    o.oneOf = QStringLiteral("scope");
    return o;
}

Option reader()
{
    Option o;
    o.name = QStringLiteral("--reader");
    o.value = {QStringLiteral("名前"), QStringLiteral("NAME")};
    o.description = {
        QStringLiteral("使うカードリーダーの名前（の一部）。指定しないときは最初のリーダーです。"),
        QStringLiteral("The card reader to use, by (a part of) its PC/SC name; without it the first "
                       "reader.")};
    return o;
}

// Returns the IC card commands in the order in which they stand in commands(), which appends the
// list as it is. Registering and removing are marked asksPassword; listing the cards and running
// the terminal are not.
QList<Command> icCardCommands()
{
    Command registration;
    registration.name = QStringLiteral("card-register");
    registration.summary = {QStringLiteral("社員のICカードを登録します。"),
                            QStringLiteral("Registers an IC card of an employee.")};
    registration.description = {
        QStringLiteral(
            "「カードをタッチしてください」と表示し、リーダーにタッチされたカードをその社員のカードとして"
            "登録して「カードID<TAB>コード<TAB>氏名」を表示します。ほかの社員に登録済みのカードは"
            "その社員のコードを示して拒否します。"),
        QStringLiteral(
            "Says \"カードをタッチしてください\" (touch the card), registers the card laid on the reader "
            "as the employee's and prints \"card ID<TAB>code<TAB>name\". A card registered to "
            "another employee is refused with that employee's code.")};
    Option timeout;
    timeout.name = QStringLiteral("--timeout");
    timeout.value = {QStringLiteral("秒"), QStringLiteral("SECONDS")};
    // The 30 seconds stand in the words only. Nothing in this table sets a default, so the text
    // has to be kept equal to the value the command uses when the option is absent.
    timeout.description = {QStringLiteral("カードを待つ秒数（既定 30）。"),
                           QStringLiteral("How long to wait for the card, in seconds (30 by default).")};
    registration.options = {code(true), reader(), timeout};
    registration.asksPassword = true;

    Command list;
    list.name = QStringLiteral("card-list");
    list.summary = {QStringLiteral("登録されたICカードを表示します。"),
                    QStringLiteral("Lists the registered IC cards.")};
    list.description = {
        QStringLiteral("「カードID<TAB>コード<TAB>氏名<TAB>登録日時」の行を社員コード順に表示します。"),
        QStringLiteral("Prints \"card ID<TAB>code<TAB>name<TAB>registered (yyyy/mm/dd hh:mm)\" lines by "
                       "employee code.")};
    // No group here, unlike onlyOne(): without --code the command lists the cards of all
    // employees, so there is no --all to choose between and the synopsis is card-list [--code
    // CODE].
    Option one = code(false);
    one.description = {QStringLiteral("この社員のカードだけ。"),
                       QStringLiteral("Only this employee's cards.")};
    list.options = {one};

    Command removal;
    removal.name = QStringLiteral("card-remove");
    removal.summary = {QStringLiteral("ICカードの登録を取り消します。"),
                       QStringLiteral("Removes the registration of an IC card.")};
    removal.description = {QStringLiteral("そのカードでは打刻できなくなります。"),
                           QStringLiteral("The card no longer punches anyone.")};
    Option card;
    card.name = QStringLiteral("--card");
    card.value = {QStringLiteral("カードID"), QStringLiteral("ID")};
    card.description = {QStringLiteral("card-list が表示するカードID。"),
                        QStringLiteral("The card's ID as card-list prints it.")};
    card.required = true;
    removal.options = {card};
    removal.asksPassword = true;

    Command terminal;
    terminal.name = QStringLiteral("card-terminal");
    terminal.summary = {QStringLiteral("画面なしの打刻端末として動きます。"),
                        QStringLiteral("Runs as a punch terminal without a display.")};
    terminal.description = {
        QStringLiteral(
            "ICカードがタッチされるたびに出勤または退勤を打刻し、「yyyy/mm/dd hh:mm<TAB>コード<TAB>氏名"
            "<TAB>出勤|退勤」の行を表示します。拒否は標準エラーに出ます。打刻のたびに端末のベル（または"
            "設定のコマンド）を鳴らします。SIGTERM か Ctrl-C "
            "で終わります。サーバに届かない間も動き続けます。"),
        QStringLiteral(
            "Punches in or out at every touch of an IC card and prints \"yyyy/mm/dd hh:mm<TAB>code<TAB>"
            "name<TAB>出勤|退勤\"; refusals go to standard error. Each punch rings the terminal's bell. "
            "Ends on SIGTERM or Ctrl-C, and keeps running while the server is away.")};
    terminal.options = {reader()};
    return {registration, list, removal, terminal};
}

// Closing a month, opening it again, and the list of periods with their state.
QList<Command> closingCommands()
{
    // Used by close and periods, so both describe one format. It names the seven fields that
    // line() in closingcommands.cpp joins with tabs, in the same order; a field added there has to
    // be added here in both languages.
    const Text periodLine{
        QStringLiteral(
            "「年月<TAB>初日<TAB>末日<TAB>締め済み|再開<TAB>日時<TAB>ユーザー@端末<TAB>再開の理由」"),
        QStringLiteral(
            "\"month<TAB>first day<TAB>last day<TAB>締め済み|再開<TAB>when<TAB>user@PC<TAB>reason\"")};
    Command close;
    close.name = QStringLiteral("close");
    close.summary = {QStringLiteral("月の給与期間を締めます。"),
                     QStringLiteral("Closes a month's pay period.")};
    // The format is inserted into each sentence with +, ja into the Japanese and en into the
    // English; mixing them up would still compile, as both are plain strings. The exit code 2
    // named at the end is Refused, which ClosingCommands::close() returns for a month closed
    // already.
    close.description = {
        QStringLiteral("その月の給与期間（今の締日で）を締め、") + periodLine.ja +
            QStringLiteral(
                "の行を表示します。締めた期間のカードは、データベースが追加・変更・削除を拒否します"
                "（isql "
                "や古いプログラムからも）。締める前に、在籍している社員（とその期間にカードのある退職者）の"
                "カードのない日に空のカードを"
                "作ります。締め済みなら終了コード2です。"),
        QStringLiteral("Closes the month's pay period (by today's closing day) and prints ") + periodLine.en +
            QStringLiteral(
                ". The database then refuses to insert, change or delete a card of the period, "
                "whichever program asks. The days without a card of the active employees, and of a "
                "retired one with cards in the period, get a blank one first. Exit code 2 when it "
                "is closed already.")};
    close.options = {month()};
    // Agrees with ClosingCommands::close(), which calls PASSWORD_CHK() itself before it fills or
    // closes anything, whatever this flag says. The flag and the check have to be kept in step by
    // hand.
    close.asksPassword = true;

    Command reopen;
    reopen.name = QStringLiteral("reopen");
    reopen.summary = {QStringLiteral("締めた給与期間を再開します。"),
                      QStringLiteral("Reopens a closed pay period.")};
    reopen.description = {
        QStringLiteral(
            "締めた期間を理由とともに再開し、同じ形の行を表示します。締められていなければ終了コード2です。"),
        QStringLiteral("Reopens a closed period with the reason given and prints its line as close does. "
                       "Exit code 2 when it is not closed.")};
    // ClosingCommands::reopen() enforces this as well: it trims the value, so --reason with blanks
    // alone is refused like a missing one, with exit code 1.
    Option reason;
    reason.name = QStringLiteral("--reason");
    reason.value = {QStringLiteral("理由"), QStringLiteral("TEXT")};
    reason.description = {QStringLiteral("再開する理由（200文字まで）。"),
                          QStringLiteral("Why the period is opened again, up to 200 characters.")};
    reason.required = true;
    reopen.options = {month(), reason};
    reopen.asksPassword = true;

    Command periods;
    // No options and no asksPassword: ClosingCommands::periods() takes no values and asks for
    // nothing. A month opened again is still listed, with 再開 as its state.
    periods.name = QStringLiteral("periods");
    periods.summary = {QStringLiteral("締めた給与期間の一覧を表示します。"),
                       QStringLiteral("Lists the pay periods closed so far with their state.")};
    periods.description = {QStringLiteral("締めたことのある期間を年月順に") + periodLine.ja +
                               QStringLiteral("の行で表示します。"),
                           QStringLiteral("Prints each period ever closed, by month, as ") + periodLine.en +
                               QStringLiteral(".")};
    return {close, reopen, periods};
}

Command history()
{
    Command c;
    c.name = QStringLiteral("history");
    c.summary = {QStringLiteral("カードの修正履歴を表示します。"),
                 QStringLiteral("Prints the cards' correction history.")};
    // A closing carries the period as its new value and a reopening as its old value. Both have an
    // empty employee code, so one would expect a listing for one employee to leave them out; the
    // text therefore says that --code shows them too.
    c.description = {
        QStringLiteral(
            "その月の給与期間のカードの変更（出勤時刻、退勤時刻、休憩時間、備考、カードの削除）を古い順に"
            "1項目1行で表示します。列はタブ区切りで、変更日時、社員コード、カードの日付、項目、変更前、"
            "変更後、変更した人（ユーザー@端末 プログラム）、変更の種類（punch は打刻、edit は修正、delete "
            "は削除、"
            "クロックログ以外での変更は空）、修正理由（なければ空）です。期間の締めは項目 CLOSE（変更後に"
            "「2026-12（2026/12/01～2026/12/31）」の形の期間、種類 close）、締めの解除は項目 REOPEN（変更前に"
            "期間、種類 reopen、理由）の行で、社員コードは空、カードの日付は期間の初日です。--code "
            "でも表示されます。"),
        QStringLiteral(
            "Prints the changes of the cards of the month's pay period, oldest first, one line per item "
            "changed. The database records every change, whichever program made it. Fields, tab-separated: "
            "changed at (yyyy/mm/dd hh:mm:ss, the server's clock), employee code, card date (yyyy/mm/dd), "
            "item (IN_TIME, OUT_TIME, KYUKEI_TIME, BIKOU, or DELETE for a removed card, after a line for "
            "each item it held), old value, new value (times as yyyy/mm/dd hh:mm, a break as hours such as "
            "1.00, empty for none), who (user@host program, or user@address for programs other than "
            "ClockLog's), the kind of change (punch for a clock-in or clock-out, edit for a correction in "
            "the "
            "card editor, delete, empty for a change made outside ClockLog) and the reason given for a "
            "correction (empty for none). Closing the period is a line of item CLOSE (the period as "
            "2026-12（2026/12/01～2026/12/31） as its new value, kind close), reopening it one of item "
            "REOPEN "
            "(the period as its old value, kind reopen, and the reason); both have no employee code, the "
            "period's first day as their card date, and are listed with --code too.")};
    Option one = code(false, QStringLiteral("scope"));
    one.description = {QStringLiteral("この社員だけ（削除された社員もそのコードで）。"),
                       QStringLiteral("Only the employee with this code, a deleted one included.")};
    // scopeAll() instead of everyone(): the history also covers employees who have retired or been
    // deleted, which the words of everyone() rule out. The synopsis is history --month YYYY-MM
    // (--all | --code CODE).
    c.options = {month(),
                 scopeAll({QStringLiteral("全社員（退職・削除した社員も）。"),
                           QStringLiteral("Every employee, retired and deleted ones included.")}),
                 one};
    c.asksPassword = true;
    return c;
}

// A flag without a value. It reaches summary directly and overtime through the copy made of
// summary; 450 minutes show as 7.50 without it and as 450 with it.
Option minutesFlag()
{
    Option o;
    o.name = QStringLiteral("--minutes");
    o.description = {QStringLiteral("時間を小数2桁の時間ではなく分で表示します。"),
                     QStringLiteral("Times as whole minutes instead of hours with two decimals.")};
    return o;
}

// The month's statutory hours, the 36 agreement's figures and the national holidays.
QList<Command> workingTimeCommands()
{
    Command summary;
    summary.name = QStringLiteral("summary");
    summary.summary = {QStringLiteral("月の法定内・時間外・深夜・法定休日の時間を表示します。"),
                       QStringLiteral("Prints the month's statutory hours of each employee.")};
    summary.description = {
        QStringLiteral(
            "その月の給与期間の集計を社員ごとに1行、コード順に表示します。列はタブ区切りで、コード、氏名、"
            "出勤日数、実働、法定内、時間外（法定時間外労働）、うち月60時間超、深夜（22時から5時）、"
            "法定休日労働、所定休日労働です。時間は小数2桁の時間（四捨五入）です。在籍している社員と、"
            "その期間にカードのある退職した社員が対象です。"),
        QStringLiteral(
            "Prints the sums of the month's pay period, one line per employee by code: the active "
            "employees and any retired one with cards in the period. Fields, tab-separated: code, name, "
            "days with an arrival, actual time, hours within the statutory limits, statutory overtime "
            "(beyond 8 h a day and 40 h a week, by the working-time rules), the part of it beyond 60 h, "
            "late-night work (22:00-05:00), work on the statutory rest day, work on the company's other "
            "rest days. Times are hours with two decimals, rounded half up.")};
    Option summaryAll = everyone();
    summaryAll.description = {
        QStringLiteral("在籍している全社員（期間にカードのある退職者も）。"),
        QStringLiteral("Every active employee, and retired ones with cards in the period.")};
    Option summaryOne = onlyOne();
    summaryOne.description = {QStringLiteral("この社員だけ（退職した社員も）。"),
                              QStringLiteral("Only the employee with this code, retired or not.")};
    summary.options = {month(), summaryAll, summaryOne, minutesFlag()};

    // A copy made after summary's options are set, so overtime gets the same month, scope and
    // --minutes options. Name, summary and description are replaced below. A field set on summary
    // above this line is inherited unless it is replaced too; one set after it is not.
    Command overtime = summary;
    overtime.name = QStringLiteral("overtime");
    overtime.summary = {QStringLiteral("36協定の時間外労働の状況を表示します。"),
                        QStringLiteral("Prints each employee's figures against the 36 agreement.")};
    // The states in the text go from ok to violation. Caution starts at 80 % of a limit, so for a
    // monthly limit of 45 h it begins at 36 h.
    overtime.description = {
        QStringLiteral(
            "その月の給与期間について、36協定の上限に対する状況を社員ごとに1行表示します。列はタブ区切りで、"
            "コード、氏名、時間外、時間外と法定休日労働の合計、2～6か月平均の最大、協定年度の時間外の累計、"
            "年度内で月の限度時間を超えた月数、状態（ok, caution, over, violation）です。"),
        QStringLiteral(
            "Prints, one line per employee, the month's figures against the 36 agreement: code, name, "
            "overtime, overtime and statutory rest-day work together, the highest average of the latter "
            "over the 2 to 6 periods ending with this one, overtime of the agreement's year so far, the "
            "number of its periods over the monthly limit, and the status: ok; caution when a figure "
            "reaches 80 % of its limit; over when the monthly or yearly limit is passed under a special "
            "clause; violation when the law is broken (100 h in a month, an average above 80 h, the "
            "special clause's yearly limit or number of months passed, or the ordinary limits passed "
            "without a special clause).")};

    Command holidays;
    holidays.name = QStringLiteral("holidays");
    holidays.summary = {QStringLiteral("国民の祝日を表示、または内閣府の一覧を取り込みます。"),
                        QStringLiteral("Prints the national holidays or imports the Cabinet Office's list.")};
    holidays.description = {
        QStringLiteral(
            "--year ではその年の祝日・休日を「yyyy/mm/dd<TAB>名称」の行で日付順に表示します。祝日法の規定から"
            "求め、取り込んだ一覧のある年はその一覧によります。--import では内閣府の syukujitsu.csv"
            "（Windows-31J）を取り込み、その年々の祝日を置き換えます（管理者パスワードを確認します）。"),
        QStringLiteral(
            "With --year, prints the year's national holidays as \"yyyy/mm/dd<TAB>name\" lines in date "
            "order: made from the rules of the law on national holidays, or taken from an imported list "
            "for the years it covers. With --import, reads the Cabinet Office's syukujitsu.csv "
            "(Windows-31J, lines \"yyyy/m/d,name\" after a header) and replaces the stored holidays of "
            "every year it covers; this asks for the administrator password.")};
    Option year;
    year.name = QStringLiteral("--year");
    year.value = {QStringLiteral("YYYY"), QStringLiteral("YYYY")};
    year.description = {QStringLiteral("表示する年（1948 から 2150 まで）。"),
                        QStringLiteral("The year to print, 1948 to 2150.")};
    // --year and --import share the group holidays, so the synopsis is holidays (--year YYYY |
    // --import FILE): show a year or take a list in, one per call.
    year.oneOf = QStringLiteral("holidays");
    // file() gives the placeholder and the file completion but also the required mark, which is
    // taken back below since the option is one side of a choice.
    Option import = file(QStringLiteral("--import"), {QStringLiteral("取り込む syukujitsu.csv。"),
                                                      QStringLiteral("The syukujitsu.csv file to import.")});
    import.required = false;
    import.oneOf = QStringLiteral("holidays");
    // asksPassword stays unset because it would speak for the whole command, while by the
    // description only --import asks for the administrator password; the description says so
    // instead.
    holidays.options = {year, import};
    return {summary, overtime, holidays};
}

// The month's payroll data for a payroll program's import.
Command exportPayroll()
{
    Command c;
    c.name = QStringLiteral("export-payroll");
    c.summary = {QStringLiteral("給与ソフト用データを書き出します。"),
                 QStringLiteral("Writes the month's figures for a payroll program.")};
    // The figures are those of summary, in the same order after code and name, so a column added
    // to summary concerns this text and the payroll file as well. The exit code 5 at the end is
    // ClockLogCtl::FileError.
    c.description = {
        QStringLiteral(
            "その月の給与期間の集計を、給与ソフトが取り込むCSVで書き出します。社員ごとに1行、コード順で、"
            "列は社員No、氏名、出勤日数、実働時間、法定内時間、時間外労働、月60時間超、深夜労働、法定休日労働"
            "、"
            "所定休日労働（summary と同じ値）です。どの値も二重引用符で囲み、行末は CR LF "
            "です。社員Noは表計算"
            "ソフトが数値にしないよう先頭に ' "
            "を付けます。在籍している社員と、その期間にカードのある退職した社員"
            "が対象です。期間がまだ締められていないときは、そのことを標準エラーに表示して書き出します。"
            "Shift-JISで書けない文字があるときは何も書かず終了コード5です。"),
        QStringLiteral(
            "Writes the sums of the month's pay period as the CSV a payroll program imports: one line per "
            "employee by code, the active employees and any retired one with cards in the period, with the "
            "fields 社員No (code), 氏名 (name), 出勤日数 (days with an arrival), 実働時間 (actual time), "
            "法定内時間 (within the statutory limits), 時間外労働 (statutory overtime), 月60時間超 (its part "
            "beyond 60 h), 深夜労働 (late night), 法定休日労働 (statutory rest day) and 所定休日労働 (the "
            "company's other rest days): the figures of the summary command. Every field is in double "
            "quotes, "
            "lines end in CR LF, and the code has a leading ' so that spreadsheets keep it as text (0001, "
            "not "
            "1). When the period is not closed yet, a notice goes to standard error and the file is written "
            "all the same. A text that Windows-31J cannot hold writes nothing and exits with 5.")};
    // The allowed words stand twice, in the placeholder the user reads and in choices; a new
    // notation goes into both and into the description. For 450 minutes they give 7.50, 7:30 and
    // 450.
    Option notation;
    notation.name = QStringLiteral("--notation");
    notation.value = {QStringLiteral("decimal|hm|minutes"), QStringLiteral("decimal|hm|minutes")};
    notation.description = {
        QStringLiteral(
            "時間の書き方: 小数2桁の時間（既定、分÷60を四捨五入、7.50）、時:分（7:30）、分（450）。"),
        QStringLiteral("How times are written: hours with two decimals (the default; minutes / 60 rounded "
                       "half up, 7.50), hours and minutes (7:30) or whole minutes (450).")};
    notation.completion = Completion::Choices;
    notation.choices = {QStringLiteral("decimal"), QStringLiteral("hm"), QStringLiteral("minutes")};
    // cp932 is the default by the text, and it is the one that can fail: a character it cannot
    // hold stops the export, while UTF-8 can hold every Unicode character. The byte order mark
    // lets spreadsheets recognise UTF-8.
    Option encoding;
    encoding.name = QStringLiteral("--encoding");
    encoding.value = {QStringLiteral("cp932|utf-8"), QStringLiteral("cp932|utf-8")};
    encoding.description = {
        QStringLiteral("文字コード: Shift-JIS（Windows-31J、既定）か、BOM付きの UTF-8。"),
        QStringLiteral(
            "The encoding: Windows-31J (Shift-JIS, the default) or UTF-8 with a byte order mark.")};
    encoding.completion = Completion::Choices;
    encoding.choices = {QStringLiteral("cp932"), QStringLiteral("utf-8")};
    Option noHeader;
    noHeader.name = QStringLiteral("--no-header");
    noHeader.description = {QStringLiteral("見出しの行を書きません。"),
                            QStringLiteral("Leaves out the header line.")};
    // By default 0001 is written as '0001 so that a spreadsheet keeps the zeros; with this option
    // it is written as 0001, for a program that would take the ' as a part of the code.
    Option plainCodes;
    plainCodes.name = QStringLiteral("--plain-codes");
    plainCodes.description = {
        QStringLiteral("社員Noの先頭に ' を付けずに書きます（コードをそのまま取り込む給与ソフト用）。"),
        QStringLiteral("Writes the codes without the leading ', for a payroll program that takes them as "
                       "they are.")};
    // --month and --out are required; the options after them change how the figures are written,
    // not which employees are covered. There is no scope pair, as the file takes in all the
    // employees the description names.
    c.options = {month(),
                 file(QStringLiteral("--out"),
                      {QStringLiteral("書き出すファイル。"), QStringLiteral("The CSV file to write.")}),
                 notation,
                 encoding,
                 noHeader,
                 plainCodes};
    c.asksPassword = true;
    return c;
}

} // namespace

// Japanese is tested for and English is the fallback for every other value. A flag sets no value
// and gives an empty string; so does a clocklog option such as -platform in Japanese, whose table
// holds English alone.
QString Option::placeholder(Language language) const
{
    return language == Language::Japanese ? value.ja : value.en;
}

// Looks an option up by its full spelling, dashes included and case-sensitive: --code is found,
// code and --Code are not. Only this command's own options are searched, so --db and --help give
// nullptr and have to be looked for in globalOptions(). The pointer leads into this Command's list
// and must not outlive it.
const Option *Command::option(const QString &spelling) const
{
    for (const Option &o : options) {
        if (o.name == spelling)
            return &o;
    }
    return nullptr;
}

// Builds the usage line, such as missing --month YYYY-MM (--all | --code CODE), in one pass over
// the options in table order. A group is printed once, at the place of its first member; an option
// outside a group stands bare when required and in square brackets when not. A command without
// options gives its name alone.
QString Command::synopsis(Language language) const
{
    QStringList words{name};
    // Groups already printed. Without it, --code in the example would repeat the whole bracket
    // that --all has produced.
    QStringList groupsDone;
    // A flag is written as its name alone; adding its empty placeholder would leave a trailing
    // space.
    auto spelled = [language](const Option &o) {
        return o.isFlag() ? o.name : o.name + QLatin1Char(' ') + o.placeholder(language);
    };
    for (const Option &o : options) {
        // Tested before required, so a grouped option's required mark has no effect on the line;
        // the round brackets already say that one of them is needed.
        if (!o.oneOf.isEmpty()) {
            if (groupsDone.contains(o.oneOf))
                continue;
            groupsDone << o.oneOf;
            QStringList alternatives;
            // Goes through the whole list again and not just the neighbours, which finds the
            // members even when other options stand between them. The current option matches
            // itself, so it is the first alternative.
            for (const Option &other : options) {
                if (other.oneOf == o.oneOf)
                    alternatives << spelled(other);
            }
            words << QStringLiteral("(%1)").arg(alternatives.join(QStringLiteral(" | ")));
        } else if (o.required) {
            words << spelled(o);
        } else {
            words << QStringLiteral("[%1]").arg(spelled(o));
        }
    }
    return words.join(QLatin1Char(' '));
}

// One wording for the check that asksPassword marks, instead of a sentence in each description. It
// gives the same order of sources as environment(): first CLOCKLOG_ADMIN_PASSWORD, then the
// terminal.
Text passwordNote()
{
    return {QStringLiteral(
                "管理パスワードを確認します（環境変数 CLOCKLOG_ADMIN_PASSWORD、なければ端末から入力）。"),
            QStringLiteral("Asks for the administrator password: the value of CLOCKLOG_ADMIN_PASSWORD, else "
                           "typed on the terminal.")};
}

// The one table of clocklogctl's commands. The lambda builds it on the first call and it is const
// afterwards, so the reference, and the pointers command() takes from it, stay valid until the
// statics are destroyed at exit. C++ runs the lambda once even if two threads make the first call
// together. The order of the appends is the order of the table.
const QList<Command> &commands()
{
    static const QList<Command> table = [] {
        QList<Command> list;

        Command punchIn;
        punchIn.name = QStringLiteral("punch-in");
        punchIn.summary = {QStringLiteral("出勤時刻を打刻します。"), QStringLiteral("Punches the arrival.")};
        // Arrival is rounded up here and leaving, in punch-out, rounded down: with a unit of 15
        // minutes 8:52 becomes 9:00 and 17:52 becomes 17:45. The two texts have to keep this
        // difference.
        punchIn.description = {
            QStringLiteral(
                "社員の今日のカードに出勤時刻を打刻し、記録した時刻を表示します。時刻は会社の丸め単位に"
                "切り上げます。打刻済みのときは、会社が再打刻を許可し --overwrite を付けたときだけ"
                "更新します。"),
            QStringLiteral(
                "Punches the arrival on the employee's card of today, rounded up to the company's "
                "rounding unit, and prints the time stored. The time comes from the NTP server or the "
                "database server, as the settings say; an NTP answer farther than NTPTolerance minutes "
                "from both the database server's and the PC's clock is not used (the database server's "
                "time is, with a warning on standard error). A card already punched is updated only with "
                "--overwrite and only when the company allows re-punching.")};
        punchIn.options = {code(true), remark(), overwrite()};
        list << punchIn;

        Command punchOut;
        punchOut.name = QStringLiteral("punch-out");
        punchOut.summary = {QStringLiteral("退勤時刻と休憩を打刻します。"),
                            QStringLiteral("Punches the leaving time and the break.")};
        // The night shift in numbers: an arrival at 22:00 on the 1st with no leaving time is
        // closed by a punch-out at 6:00 on the 2nd, and the time goes on the card of the 1st.
        punchOut.description = {
            QStringLiteral(
                "退勤時刻と休憩時間（なし、休憩時間1、休憩時間2）を打刻し、記録した時刻を表示します。時刻は"
                "会社の丸め単位に切り捨てます。前日のカードに出勤だけがあるときは（夜勤）、前日のカード"
                "に記録します。"),
            QStringLiteral(
                "Punches the leaving time, rounded down to the company's rounding unit, and the break "
                "taken, and prints the time stored. When yesterday's card has an arrival but no "
                "leaving time (a night shift), the punch closes yesterday's card.")};
        // The value is a choice and not a length: 1 and 2 pick the company's first or second
        // break, not one or two hours. The words in the placeholder and in choices have to be the
        // same.
        Option breakTaken;
        breakTaken.name = QStringLiteral("--break");
        breakTaken.value = {QStringLiteral("none|1|2"), QStringLiteral("none|1|2")};
        breakTaken.description = {
            QStringLiteral("休憩なし（既定）、会社の休憩時間1、休憩時間2。"),
            QStringLiteral(
                "The break taken: none (the default), or the company's first or second break length.")};
        breakTaken.completion = Completion::Choices;
        breakTaken.choices = {QStringLiteral("none"), QStringLiteral("1"), QStringLiteral("2")};
        punchOut.options = {code(true), breakTaken, remark(), overwrite()};
        list << punchOut;

        Command exportCards;
        exportCards.name = QStringLiteral("export-cards");
        exportCards.summary = {QStringLiteral("クロックログをテキストファイルに書き出します。"),
                               QStringLiteral("Writes the cards as text.")};
        exportCards.description = {
            QStringLiteral("その月の給与期間のクロックログを、クロックログ画面のテキストファイル出力と同じ形"
                           "（Shift-JIS, CR LF, 1行に1枚のカード）で書き出します。=、+、-、@、TAB、CR で"
                           "始まる値には、表計算ソフトが数式として実行しないよう先頭に ' を付けます。"),
            QStringLiteral("Writes the cards of the month's pay period as the card sheet's text export does: "
                           "Windows-31J (Shift-JIS) text with CR LF line ends, one line of quoted fields per "
                           "card. A value beginning with =, +, -, @, TAB or CR gets a leading ' so that a "
                           "spreadsheet keeps it as text.")};
        exportCards.options = {month(), everyone(), onlyOne(),
                               file(QStringLiteral("--out"), {QStringLiteral("書き出すファイル。"),
                                                              QStringLiteral("The text file to write.")}),
                               noFormulaGuard()};
        exportCards.asksPassword = true;
        list << exportCards;

        Command exportXls;
        exportXls.name = QStringLiteral("export-xls");
        exportXls.summary = {QStringLiteral("クロックログをExcelファイルに書き出します。"),
                             QStringLiteral("Writes the card sheet as .xls.")};
        exportXls.description = {
            QStringLiteral("社員のその月のクロックログを、クロックログ画面のExcel出力と同じくテンプレートから"
                           "書き出します。"),
            QStringLiteral(
                "Writes the employee's card sheet of the month from the spreadsheet template, as the "
                "card sheet's Excel output does.")};
        // code(true) instead of the scope pair, since one file holds one employee's sheet:
        // export-xls --month YYYY-MM --code CODE --out FILE.
        exportXls.options = {month(), code(true),
                             file(QStringLiteral("--out"), {QStringLiteral("書き出す .xls ファイル。"),
                                                            QStringLiteral("The .xls file to write.")})};
        exportXls.asksPassword = true;
        list << exportXls;
        list << exportPayroll();

        Command missing;
        missing.name = QStringLiteral("missing");
        missing.summary = {QStringLiteral("退勤打刻漏れを表示します。"),
                           QStringLiteral("Lists the forgotten clock-outs.")};
        // Either of two conditions makes an open card count as forgotten: a later arrival of the
        // same employee, or a date at least two days back. With today the 10th, an open card of
        // the 8th is listed, and one of the 9th is not unless a later arrival follows, since its
        // night shift may still be running.
        missing.description = {
            QStringLiteral(
                "その月の給与期間の退勤打刻漏れ（出勤だけがあり、同じ社員の後の日に出勤があるか、"
                "打刻時計の今日より2日以上前のカード）を「コード<TAB>氏名<TAB>日付<TAB>出勤時刻」の行で"
                "コード順、日付順に表示します。見つからなくても終了コードは0です。"),
            QStringLiteral(
                "Lists the cards of the month's pay period that miss their clock-out: cards with an "
                "arrival and no leaving time whose employee arrived again on a later card, or whose "
                "date lies two or more days before today by the punch clock (a night shift still "
                "running is not listed). One line per card, by code and date: "
                "\"code<TAB>name<TAB>yyyy/mm/dd<TAB>hh:mm\" with the arrival time. The exit status is 0 "
                "whether or not any are found.")};
        // month() says the period is written, but this command only searches it, so the words are
        // replaced; the range has to be repeated and kept equal to that in month().
        Option period = month();
        period.description = {QStringLiteral("給与期間の年月（2000-01 から 2100-12 まで）。"),
                              QStringLiteral("The year and month whose pay period is searched, 2000-01 to "
                                             "2100-12.")};
        missing.options = {period, everyone(), onlyOne()};
        list << missing;

        Command backup;
        backup.name = QStringLiteral("backup");
        backup.summary = {QStringLiteral("データのバックアップを行います。"),
                          QStringLiteral("Backs the database up.")};
        backup.description = {
            QStringLiteral("勤怠データベースをgbakでファイルにバックアップします。"),
            QStringLiteral("Backs the attendance database up into a file with Firebird's gbak.")};
        backup.options = {file(QStringLiteral("--out"), {QStringLiteral("バックアップファイル。"),
                                                         QStringLiteral("The backup file to write.")})};
        backup.asksPassword = true;
        list << backup;

        Command restore;
        restore.name = QStringLiteral("restore");
        restore.summary = {QStringLiteral("データを復元します。"),
                           QStringLiteral("Restores the database from a backup.")};
        // Gives the reasons for a refusal. Two of them, the checksum and the unknown definitions,
        // have an option below that overrides them; other clients being attached has none.
        restore.description = {
            QStringLiteral(
                "勤怠データベースをgbakのバックアップで置き換え、最新の形に更新します。他の接続者がいる"
                "ときは復元しません。バックアップのチェックサムが一致しないとき、また復元したデータベースに"
                "このバージョンが知らないトリガー・プロシージャ・関数・パッケージ・権限があるときは、"
                "その一覧を表示して復元しません。"),
            QStringLiteral(
                "Replaces the attendance database with a backup made by gbak and brings it up to date. "
                "Refused while other clients are attached to the database, when the backup's checksum "
                "file does not match it, and when the restored copy holds triggers, procedures, "
                "functions, packages or rights this version does not know (they are listed).")};
        // Kept apart from --accept-checksum-mismatch because the risks differ: here the backup
        // brings definitions the program does not know, there the data itself may be damaged. Each
        // is described as lifting its own refusal alone.
        Option acceptUnknown;
        acceptUnknown.name = QStringLiteral("--accept-unknown-objects");
        acceptUnknown.description = {
            QStringLiteral("一覧を確認したうえで、知らない定義を含むバックアップも復元します。"),
            QStringLiteral("Restores a backup with definitions this version does not know, once you "
                           "have read their list.")};
        Option acceptMismatch;
        acceptMismatch.name = QStringLiteral("--accept-checksum-mismatch");
        acceptMismatch.description = {
            QStringLiteral(
                "チェックサムが一致しないバックアップも復元します（壊れたデータになることがあります）。"),
            QStringLiteral("Restores a backup whose checksum does not match (its data may be damaged).")};
        restore.options = {file(QStringLiteral("--from"), {QStringLiteral("復元するバックアップファイル。"),
                                                           QStringLiteral("The backup file to restore.")}),
                           acceptUnknown, acceptMismatch};
        restore.asksPassword = true;
        list << restore;

        // From here on builders supply finished commands. history() and serverSetup() add one
        // each; the three after them return lists, and << appends their commands one by one, so
        // the table stays flat and command() finds them by name.
        list << history();
        list << serverSetup();
        list << workingTimeCommands();
        list << closingCommands();
        list << icCardCommands();

        Command employees;
        employees.name = QStringLiteral("employees");
        employees.summary = {QStringLiteral("在籍している社員を表示します。"),
                             QStringLiteral("Lists the active employees.")};
        employees.description = {
            QStringLiteral("退職していない社員を「コード<TAB>氏名」の行でコード順に表示します。"),
            QStringLiteral("Lists the employees who have not retired as \"code<TAB>name\" lines, by code.")};
        list << employees;

        return list;
    }();
    return table;
}

// Finds a command by its exact name, case included, or returns nullptr for an unknown one. The
// first match wins, so two commands must not share a name; the second would never be found. The
// captions of guiCommands() are not searched.
const Command *command(const QString &name)
{
    for (const Command &c : commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

// Options that belong to clocklogctl itself and not to one command, which is why Command::option()
// does not find them. Built once on the first call, like commands().
const QList<Option> &globalOptions()
{
    static const QList<Option> table = [] {
        Option db;
        db.name = QStringLiteral("--db");
        db.value = {QStringLiteral("場所"), QStringLiteral("LOCATION")};
        db.description = {
            QStringLiteral("この実行だけデータベースの場所を指定します（このコンピュータのファイル、または"
                           "サーバの host:path）。"),
            QStringLiteral(
                "The attendance database for this run: a file on this computer (Firebird's embedded "
                "engine) or host:path on a Firebird server. Without it, the location of the settings.")};
        db.completion = Completion::File;
        // One option with two meanings by position: alone it shows the general help, after a
        // command name that command's. ctlSynopsis() covers both with its second line.
        Option help;
        help.name = QStringLiteral("--help");
        help.description = {
            QStringLiteral("このヘルプを表示します。コマンドの後ではそのコマンドのヘルプです。"),
            QStringLiteral("Shows this help; after a command, the command's help.")};
        return QList<Option>{db, help};
    }();
    return table;
}

// One row for each value of ClockLogCtl::ExitCode, 0 to 6, in that order; a new value needs a row
// here. The rows use the enumerators, so a renumbering carries over, but the descriptions of
// close, reopen and export-payroll name 2 and 5 in words and would have to be edited.
const QList<ExitStatus> &exitStatuses()
{
    using namespace ClockLogCtl;
    static const QList<ExitStatus> table = {
        {Success, {QStringLiteral("成功"), QStringLiteral("Success.")}},
        {UsageError,
         {QStringLiteral("使い方の誤り"),
          QStringLiteral("Usage: an unknown command or option, a missing or malformed value.")}},
        {Refused,
         {QStringLiteral("拒否（打刻済み、パスワード違い、他の接続者、復元の確認）"),
          QStringLiteral("Refused: the time is already punched, the password is wrong, other clients are "
                         "attached during a restore, or the backup's checksum or definitions refused it.")}},
        {DatabaseError,
         {QStringLiteral("データベース"),
          QStringLiteral("Database: it cannot be reached or brought up to date, or a write conflicted.")}},
        {NotFound,
         {QStringLiteral("社員が見つからない、または退職"),
          QStringLiteral("The employee does not exist or has retired.")}},
        {FileError,
         {QStringLiteral("ファイル"),
          QStringLiteral("File: the output cannot be written or the template is missing.")}},
        {ToolError, {QStringLiteral("gbak"), QStringLiteral("gbak is missing or failed.")}},
    };
    return table;
}

// Command lines for the user to copy, with English explanations only. They are plain strings that
// nothing here compares with commands(), so renaming a command or an option means searching them
// as well.
const QList<Example> &ctlExamples()
{
    // The example with --db puts it before the command, the place ctlSynopsis() gives it. Codes
    // are written with their zeros, since 0001 is text and 1 would be another code.
    static const QList<Example> table = {
        {QStringLiteral("clocklogctl employees"), QStringLiteral("List the active employees.")},
        {QStringLiteral("clocklogctl punch-in --code 0001 --remark \"site visit\""),
         QStringLiteral("Punch employee 0001 in with a remark.")},
        {QStringLiteral("clocklogctl punch-out --code 0001 --break 1"),
         QStringLiteral("Punch the same employee out after the company's first break length.")},
        {QStringLiteral("clocklogctl export-cards --month 2026-12 --all --out cards.txt"),
         QStringLiteral("Write every employee's cards of the pay period of December 2026.")},
        {QStringLiteral("clocklogctl export-xls --month 2026-12 --code 0001 --out 0001.xls"),
         QStringLiteral("Write one employee's card sheet as a spreadsheet.")},
        {QStringLiteral("clocklogctl export-payroll --month 2026-12 --out kyuyo.csv"),
         QStringLiteral("Write the figures of December 2026 for the payroll program's import.")},
        {QStringLiteral("clocklogctl missing --month 2026-12 --all"),
         QStringLiteral("List the forgotten clock-outs of the pay period of December 2026.")},
        {QStringLiteral("clocklogctl history --month 2026-12 --code 0001"),
         QStringLiteral("Show who changed employee 0001's cards of the pay period of December 2026.")},
        {QStringLiteral("clocklogctl summary --month 2026-12 --all"),
         QStringLiteral("Print every employee's overtime, night and rest-day hours of December 2026.")},
        {QStringLiteral("clocklogctl overtime --month 2026-12 --all"),
         QStringLiteral("Print each employee's figures against the 36 agreement for December 2026.")},
        {QStringLiteral("clocklogctl holidays --import syukujitsu.csv"),
         QStringLiteral("Take the Cabinet Office's list of national holidays.")},
        {QStringLiteral("clocklogctl backup --out /srv/backup/clocklog.gbk"),
         QStringLiteral("Back the database up, for example from cron with CLOCKLOG_ADMIN_PASSWORD set.")},
        {QStringLiteral("clocklogctl restore --from /srv/backup/clocklog.gbk"),
         QStringLiteral("Put the backup back while no other client is attached.")},
        {QStringLiteral("clocklogctl --db 192.168.1.10:/srv/firebird/DATA.FDB employees"),
         QStringLiteral("Ask the database of a Firebird server instead of the configured one.")},
    };
    return table;
}

// One string per paragraph, in English alone; a new paragraph is a new element, not a line break
// inside one.
const QStringList &ctlDescription()
{
    static const QStringList table = {
        QStringLiteral(
            "clocklogctl punches employees in and out, writes card sheets, and backs up and restores "
            "ClockLog's attendance database without a display. It runs the very code of the "
            "windows: the company's rounding and breaks, the pay period by the closing day, the card "
            "of the day and the administrator password all work as they do in clocklog(1)."),
        QStringLiteral("It uses the database location of the user's settings, or the one given with --db. "
                       "Messages go to standard error in the program's own (Japanese) words; results, such "
                       "as a stored time or the employee list, go to standard output."),
    };
    return table;
}

QString ctlTitle()
{
    return QStringLiteral("punch, export and back up ClockLog's attendance data from the command line");
}

// Gives the two general forms, in English clocklogctl [--db LOCATION] COMMAND [OPTIONS] and
// clocklogctl [COMMAND] --help. The usage of a single command comes from Command::synopsis()
// instead, which does not include the program's name.
QStringList ctlSynopsis(Language language)
{
    const bool ja = language == Language::Japanese;
    const QString command = ja ? QStringLiteral("<コマンド>") : QStringLiteral("COMMAND");
    // The arg() call with three strings replaces %1, %2 and %3 in one go, so a % sign in one of
    // the texts would not be taken for a later placeholder. The words for the location repeat the
    // value of --db in globalOptions().
    return {QStringLiteral("clocklogctl [--db %1] %2 [%3]")
                .arg(ja ? QStringLiteral("場所") : QStringLiteral("LOCATION"), command,
                     ja ? QStringLiteral("オプション") : QStringLiteral("OPTIONS")),
            QStringLiteral("clocklogctl [%1] --help").arg(command)};
}

QString guiTitle()
{
    return QStringLiteral("attendance recorder for a small company (ClockLog)");
}

const QStringList &guiDescription()
{
    static const QStringList table = {
        QStringLiteral("clocklog is an attendance recorder for a small company. Employees punch in and out "
                       "at a shared PC; the punch time comes from the database server's clock or an NTP "
                       "server, is rounded to the company's unit and stored on the employee's card of the "
                       "day. Staff browse one employee's cards per pay period, correct them, keep the "
                       "employee list and the company record, export card sheets as Shift-JIS text or as "
                       ".xls from a template, and back up and restore the database with Firebird's gbak."),
        QStringLiteral("On one PC it uses Firebird's embedded engine and creates its databases on first "
                       "start; several PCs share a Firebird server instead (environment settings, server "
                       "page), which takes effect at the next start. Only one copy runs per user and "
                       "desktop: a second start brings the running window forward."),
        QStringLiteral("The windows are in Japanese; the commands below give the menu captions."),
    };
    return table;
}

// Uses the Command type for something not typed on a command line: name holds the caption or menu
// path, and no options are set. command() does not search this table, so a caption never counts as
// a clocklogctl command.
const QList<Command> &guiCommands()
{
    // Fills the English half of description only and leaves summary unset; a reader of this table
    // has to take description.en, as the Japanese text is an empty string.
    auto entry = [](const QString &caption, const QString &english) {
        Command c;
        c.name = caption;
        c.description = {QString(), english};
        return c;
    };
    static const QList<Command> table = {
        entry(QStringLiteral("出勤 (F1), 退勤 (F2)"),
              QStringLiteral("On the card sheet: punch the chosen employee in or out.")),
        entry(QStringLiteral("前月, 翌月"),
              QStringLiteral("On the card sheet: show the previous or next pay period.")),
        entry(QStringLiteral("修正, 行の削除"),
              QStringLiteral(
                  "On the card sheet: correct or delete the selected card (administrator password).")),
        entry(QStringLiteral("修正履歴"),
              QStringLiteral("On the card sheet's pop-up menu and in the card editor: who changed the "
                             "cards of the period, or the one card, when and from which PC (administrator "
                             "password).")),
        entry(QStringLiteral("Excel出力 (F9), テキストファイル出力"),
              QStringLiteral(
                  "On the card sheet: write the card sheet as .xls or the pay period's cards as text "
                  "(administrator password).")),
        entry(QStringLiteral("処理 > 打刻端末"),
              QStringLiteral(
                  "The full-screen punch terminal: employees punch in and out by touching an IC card "
                  "on the reader (administrator password to leave it).")),
        entry(QStringLiteral("処理 > 社員"),
              QStringLiteral("The employee list and editor (administrator password).")),
        entry(
            QStringLiteral("処理 > 自社情報"),
            QStringLiteral("The company record: closing day, rounding unit, breaks, display mode, password, "
                           "re-punching (administrator password).")),
        entry(QStringLiteral("処理 > 環境設定"),
              QStringLiteral("Per-user settings: colours, automatic backup, database server, time source.")),
        entry(QStringLiteral("処理 > データのバックアップ, データの復元"),
              QStringLiteral("Back the database up with gbak, or restore it from a backup.")),
    };
    return table;
}

// Options of clocklog: its own --terminal and two of Qt's, which Qt itself takes from the command
// line. The order is that of the returned list, --terminal first, not that of the building.
const QList<Option> &guiOptions()
{
    static const QList<Option> table = [] {
        Option platform;
        platform.name = QStringLiteral("-platform");
        platform.value = {{}, QStringLiteral("NAME")};
        platform.description = {QString(),
                                QStringLiteral("Qt's platform plugin, for example xcb, wayland or "
                                               "offscreen. Besides --terminal, clocklog takes the standard "
                                               "options of every Qt program.")};
        Option terminal;
        terminal.name = QStringLiteral("--terminal");
        terminal.description = {QString(),
                                QStringLiteral("Start as the full-screen punch terminal (処理 > 打刻端末), "
                                               "for a shared PC with an IC card reader.")};
        Option display;
        display.name = QStringLiteral("-display");
        display.value = {{}, QStringLiteral("DISPLAY")};
        display.description = {QString(), QStringLiteral("The X display to use (xcb platform).")};
        return QList<Option>{terminal, platform, display};
    }();
    return table;
}

// Bare numbers, not ClockLogCtl::ExitCode, because they mean something else for clocklog: 1 is a
// failed start here and a usage error in clocklogctl. 0 also covers a second start that brought
// the running copy forward, so a caller cannot tell it from a normal end.
const QList<ExitStatus> &guiExitStatuses()
{
    static const QList<ExitStatus> table = {
        {0, {{}, QStringLiteral("The program was closed, or a running copy was brought forward instead.")}},
        {1, {{}, QStringLiteral("It could not start, for example without a display.")}},
    };
    return table;
}

// The adduser line belongs to the /tmp/firebird/ entry of files(): after the server package is
// installed, that folder belongs to the firebird group. Group membership is read at login, hence
// the next login in the text.
const QList<Example> &guiExamples()
{
    static const QList<Example> table = {
        {QStringLiteral("clocklog"), QStringLiteral("Start ClockLog, or bring the running copy forward.")},
        {QStringLiteral("sudo adduser alice firebird"),
         QStringLiteral("Let user alice use the embedded engine on a PC where firebird3.0-server is "
                        "installed too; it takes effect at her next login.")},
    };
    return table;
}

// Each entry has a name, a Japanese and an English text and a mark for the program it concerns,
// clocklogctl alone or both. Unlike files(), both languages are filled in.
const QList<Entry> &environment()
{
    static const QList<Entry> table = {
        {QStringLiteral("CLOCKLOG_ADMIN_PASSWORD"),
         {QStringLiteral(
              "データを書き出す・変更するコマンドが確認する管理パスワード。ないときは端末から入力します。"),
          QStringLiteral("The administrator password for the commands that take data out or change it; "
                         "without it they ask on the terminal, without echo.")},
         Entry::Ctl},
        {QStringLiteral("FIREBIRD"),
         {QStringLiteral("Firebird のルートフォルダ。ないときは専用のルートを用意します。"),
          QStringLiteral("Firebird's root folder. When it is unset the program prepares a private root "
                         "(ServerMode = SuperClassic) under the data folder, so that gbak and isql can work "
                         "beside an open database.")},
         Entry::Both},
        {QStringLiteral("FIREBIRD_LOCK"),
         {QStringLiteral("組み込みエンジンのロックフォルダ。ないときはデータフォルダの firebird-lock（モード "
                         "0700）を使います。"),
          QStringLiteral("The embedded engine's lock folder. When it is unset the program uses firebird-lock "
                         "(mode 0700) under the data folder rather than the firebird group's /tmp/firebird, "
                         "which other users can write; gbak and isql get the same. FIREBIRD_TMP likewise "
                         "defaults to firebird-tmp.")},
         Entry::Both},
        {QStringLiteral("XDG_CONFIG_HOME"),
         {QStringLiteral("設定ファイルのフォルダ（既定 ~/.config）。"),
          QStringLiteral("Where the settings and the database account lie (default ~/.config).")},
         Entry::Both},
        {QStringLiteral("XDG_DATA_HOME"),
         {QStringLiteral("データベースのフォルダ（既定 ~/.local/share）。"),
          QStringLiteral("Where the embedded databases and the private Firebird root lie (default "
                         "~/.local/share).")},
         Entry::Both},
    };
    return table;
}

// Where the programs keep their files, in English only. The paths are text for the reader: ~ and
// PREFIX are not resolved here, and the ~/.config and ~/.local/share parts are the defaults that
// XDG_CONFIG_HOME and XDG_DATA_HOME in environment() replace.
const QList<Entry> &files()
{
    // The postal-code database is marked Gui; the other entries concern both programs.
    static const QList<Entry> table = {
        {QStringLiteral("~/.config/QUILLMARK/CLOCKLOG.conf"),
         {{},
          QStringLiteral("The user's settings: database location, time source, folders, colours. Written "
                         "whole through a temporary file, so a failed write (reported on standard error) "
                         "leaves the previous file; a file that names no database location is an error, "
                         "never a reason to use a new database.")},
         Entry::Both},
        {QStringLiteral("~/.config/QUILLMARK/CLOCKLOG-account.conf"),
         {{}, QStringLiteral("The database user name and password, readable by its owner only.")},
         Entry::Both},
        {QStringLiteral("~/.local/share/QUILLMARK/CLOCKLOG/data/DATA.FDB"),
         {{}, QStringLiteral("The attendance database of the embedded engine.")},
         Entry::Both},
        {QStringLiteral("~/.local/share/QUILLMARK/CLOCKLOG/data/ZIP/ZIP.FDB"),
         {{}, QStringLiteral("The postal-code database.")},
         Entry::Gui},
        {QStringLiteral("~/.local/share/QUILLMARK/CLOCKLOG/firebird/"),
         {{}, QStringLiteral("The private Firebird root.")},
         Entry::Both},
        {QStringLiteral("PREFIX/share/clocklog/print/clocklog.xls"),
         {{}, QStringLiteral("The spreadsheet template of the card sheet's .xls output.")},
         Entry::Both},
        {QStringLiteral("/tmp/firebird/"),
         {{},
          QStringLiteral("Firebird's lock folder. Once firebird3.0-server is installed it belongs to the "
                         "firebird group, which a user of the embedded engine must then be a member of.")},
         Entry::Both},
    };
    return table;
}

} // namespace CommandReference

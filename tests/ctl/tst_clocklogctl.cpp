/*
 * Runs the clocklogctl commands against a database that init() makes anew for each test row, then
 * checks the exit code, both output streams and what is left in tables and files. Cases mostly
 * call ctl(), which runs the entry in this process; those about signals and simultaneous punches
 * start the built program with QProcess instead. init() seeds two active employees, one retired
 * one and a matching password in table and environment, and each case changes only what it needs
 * from there. The punch and export cases repeat the work through the classes behind the window and
 * expect equal results. State shared between cases, such as the settings file and the password
 * variable, is put back by init(), so cases do not depend on their order.
 */
#include "cardsheet.h"
#include "cardsheetworkbook.h"
#include "cardtextexport.h"
#include "clocklogctl.h"
#include "clockpunch.h"
#include "ctlrun.h"

#include "adminpasswordhash.h"
#include "datetimes.h"
#include "fberror.h"
#include "fbtransaction.h"
#include "punchprompter.h"
#include "recordset.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "smallfilesystem.h"
#include "testdatabase.h"
#include "testenvironment.h"
#include "toolstandin.h"
#include "wrongpassworddelay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as empty bytes, the same as a file of zero length.
// Comparisons between two files therefore need one more check that there is content, as
// exportsEqualTheWindows makes with its quoted remark and line count.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from the function they stand in. A failure here is recorded against
// the running test, but the caller goes on with its next line.
void writeContents(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QFile::write may take fewer bytes than offered, or return -1, so the count is compared with
    // the size and not just tested for success.
    QCOMPARE(file.write(bytes), bytes.size());
}

// The executable in the build tree, for the cases that need a process of its own: one that can be
// killed, or several that run at the same time. The callers check that it is there before they
// start it.
QString program()
{
    return TestEnvironment::binaryDir() + QStringLiteral("/src/clocklogctl");
}

// Accepts every question, as a person pressing OK in the punch dialogs.
class AcceptingPrompter final : public PunchPrompter
{
public:
    // Returns consent and leaves the last argument as it came, so the remark the caller passed in
    // is not changed by the prompt.
    bool confirmArrival(const QString &, const QDateTime &, const QString &, QString &) override
    {
        return true;
    }
    bool confirmLeaving(const QString &, const QDateTime &, const QString &, const QString &, int &choice,
                        QString &) override
    {
        // Choice 1 goes with the "--break 1" that punchInAndOut gives to clocklogctl, so both ways
        // of punching out take the same break and their cards can be compared field by field.
        choice = 1;
        return true;
    }
    bool confirmRepunch(const QString &) override { return true; }
    void warning(const QString &) override {}
    void error(const QString &) override {}
};

// A history row as the database's trigger would have written it, with a known time.
struct Rireki
{
    // Goes into RIREKI_ID as it stands, so it must be unique among the seeded rows. The expected
    // output follows this number and not the time of the change.
    int id;
    QDateTime changedAt;
    // One of "I", "U" or "D". In the expected output a "D" row gives a line for each value it took
    // away and then a closing DELETE line.
    const char *kind;
    int cardId;
    // Need not exist in T_SYAIN: one seeded row uses 9, which init() does not add, to act as an
    // employee deleted since.
    int syainId;
    QString code;
    QDate cardDate;
    // A default QDateTime is invalid and means that the column was NULL on that side of the
    // change; orNull() turns it into a NULL on insert.
    QDateTime oldIn, newIn, oldOut, newOut;
    // QVariant, so that NULL stays distinct from a real value: a break going from NULL to 1.0 is a
    // change to report, while 0.75 to 0.75 is not.
    QVariant oldBreak, newBreak, oldRemark, newRemark;
    QString user, pc;
    // What ClockLog made the change as, and a correction's reason; empty for other programs.
    QString changeKind = {}, reason = {};
};

// Keeps the seeded rows short by deriving the year from the month: January is 2027 and every other
// month 2026. So dt(1, 5, 12, 0) is 2027-01-05 12:00:00 and dt(12, 21, 8, 0) is 2026-12-21
// 08:00:00, which lets the rows run over the turn of the year.
QDateTime dt(int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(month == 1 ? 2027 : 2026, month, day), QTime(hour, minute, second));
}

// Wrapping an invalid QDateTime would still give a QVariant of date-time type. The empty QVariant
// is what stands for NULL as a bound parameter.
QVariant orNull(const QDateTime &t)
{
    return t.isValid() ? QVariant(t) : QVariant();
}

} // namespace

// Qt Test calls initTestCase() once, then init() and cleanup() around every test function, and
// around every row when a function has a matching _data slot. A row can therefore punch, close
// months or delete employees without the next row seeing it.
class tst_ClockLogCtl : public QObject
{
    Q_OBJECT

private:
    // Made in init() and destroyed in cleanup(), so it is set during each test body. Connections
    // and modules that a body opens on it are locals and end before it does.
    std::unique_ptr<TestDatabase> m_db;
    // The option stands in front of the command name, so a test appends the command and its
    // arguments to this list.
    QStringList db() const { return {QStringLiteral("--db"), m_db->attendancePath()}; }

    // Cards of the two active employees, one a day each from 2024-04-01 on, in one transaction.
    void addCards(int count)
    {
        // A connection and transaction of its own, so that hundreds of rows go in under one commit
        // instead of one each.
        auto connection = m_db->connection();
        FbTransaction transaction(*connection);
        for (int i = 0; i < count; ++i) {
            // Each pair of consecutive i shares a day: i = 0 and 1 give 1 April for employees 1
            // and 2, i = 2 and 3 give 2 April. With a count of 300 the last day is 150 days in, 28
            // August 2024, so May is fully covered by 62 cards.
            const QDate day = QDate(2024, 4, 1).addDays(i / 2);
            // CARD_ID is set to i + 1 here, so the table must not already hold those numbers. The
            // hours agree with each other: 9:00 to 18:00 is 9, less a break of 1 leaves 8.
            connection->execute(
                QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, OUT_TIME, "
                               "KINMU_TIME, KYUKEI_TIME, JITSUDO_TIME, BIKOU) "
                               "VALUES (:ID, :S, :D, :I, :O, 9, 1, 8, :R)"),
                {{QStringLiteral("ID"), i + 1},
                 {QStringLiteral("S"), i % 2 + 1},
                 {QStringLiteral("D"), QDateTime(day, QTime(0, 0))},
                 {QStringLiteral("I"), QDateTime(day, QTime(9, 0))},
                 {QStringLiteral("O"), QDateTime(day, QTime(18, 0))},
                 {QStringLiteral("R"), QStringLiteral("直行①～㈱")}});
        }
        // The tool reads through another attachment, which sees these rows only once they are
        // committed.
        transaction.commit();
        connection->disconnect();
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first TestDatabase is made, which init() does; initTestCase()
        // runs ahead of it.
        TestDatabase::initEnvironment();
        // The pause after a wrong password is the same code as in every other run; here it
        // would only make the suite slower.
        WrongPasswordDelay::setDuration(std::chrono::milliseconds(0));
    }

    void init()
    {
        // Every case starts from no settings: a tool path or a location one case wrote must
        // not decide the next one's outcome.
        QFile::remove(SettingsStore().fileName());
        // Assigning the new object would also destroy an old one, but cleanup() has already reset
        // the pointer by then.
        m_db = std::make_unique<TestDatabase>();
        // The names and codes are repeated literally in the expected output of many cases, and the
        // sheet tests use them in the form "0001. 山田 太郎". Changing one here means changing those
        // as well.
        m_db->addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        m_db->addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"));
        // The last argument marks this employee as retired. He is missing from the employees
        // listing and refused for punching, but can be exported for a month in which he worked.
        m_db->addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木 一郎"), {}, true);
        // The password in the table and the one in the environment must match for the commands
        // that ask for it. Cases about a wrong password change the variable afterwards, and this
        // pair restores it for the next row.
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'kanri'"));
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "kanri");
    }

    // Runs after failed rows too, so a failing case does not leave its database open for the next
    // one.
    void cleanup() { m_db.reset(); }

    // The rows of a month's history, chosen to cross the period's edges, another user and PC,
    // an employee deleted since, and a removed card.
    void seedHistory()
    {
        // The dates are chosen around the period edges, which go by the card's date and not by the
        // time of the change. Row 5 was changed on 1 December for a card of 30 November, so it is
        // in December only with closing day 20. Row 6 was changed in January for a card of 25
        // December: December at month end, January with closing day 20. Row 3 has the same break
        // before and after, which must give no line, and the tab in the reason of row 6 must come
        // out as a space.
        const Rireki rows[] = {
            {1,
             dt(12, 1, 9, 1, 2),
             "I",
             10,
             1,
             QStringLiteral("0001"),
             QDate(2026, 12, 1),
             {},
             dt(12, 1, 9, 0),
             {},
             {},
             {},
             {},
             {},
             {},
             QStringLiteral("SYSDBA"),
             QStringLiteral("uketsuke clocklog"),
             QStringLiteral("punch")},
            {2,
             dt(12, 1, 18, 0, 30),
             "U",
             10,
             1,
             QStringLiteral("0001"),
             QDate(2026, 12, 1),
             dt(12, 1, 9, 0),
             dt(12, 1, 9, 0),
             {},
             dt(12, 1, 18, 0),
             {},
             1.0,
             {},
             {},
             QStringLiteral("SYSDBA"),
             QStringLiteral("uketsuke clocklog"),
             QStringLiteral("punch")},
            {3,
             dt(12, 3, 10, 0),
             "U",
             11,
             2,
             QStringLiteral("0002"),
             QDate(2026, 12, 2),
             dt(12, 2, 9, 0),
             dt(12, 2, 8, 45),
             {},
             {},
             0.75,
             0.75,
             {},
             QStringLiteral("電車遅延"),
             QStringLiteral("KANRI"),
             QStringLiteral("192.168.1.20")},
            {4,
             dt(12, 21, 8, 0),
             "D",
             12,
             9,
             QStringLiteral("0009"),
             QDate(2026, 12, 20),
             dt(12, 20, 22, 0),
             {},
             dt(12, 21, 6, 0),
             {},
             {},
             {},
             {},
             {},
             QStringLiteral("SYSDBA"),
             QStringLiteral("jimu clocklogctl"),
             QStringLiteral("delete")},
            {5,
             dt(12, 1, 7, 0),
             "I",
             13,
             1,
             QStringLiteral("0001"),
             QDate(2026, 11, 30),
             {},
             dt(11, 30, 9, 0),
             {},
             {},
             {},
             {},
             {},
             {},
             QStringLiteral("SYSDBA"),
             QStringLiteral("uketsuke clocklog"),
             QStringLiteral("punch")},
            {6,
             dt(1, 5, 12, 0),
             "U",
             14,
             1,
             QStringLiteral("0001"),
             QDate(2026, 12, 25),
             {},
             {},
             {},
             {},
             {},
             {},
             QStringLiteral("休日出勤"),
             QStringLiteral("振替"),
             QStringLiteral("SYSDBA"),
             QStringLiteral("uketsuke clocklog"),
             QStringLiteral("edit"),
             QStringLiteral("振替\t出勤のため")},
        };
        for (const Rireki &r : rows) {
            // Written straight into the history table instead of by changing T_CLOCKLOG, because a
            // real change would get the server's time and this connection's user. Here the time,
            // DB_USER and TANMATSU have to be known values to compare with. An empty changeKind or
            // reason goes in as NULL, as for a change by another program.
            m_db->exec(QStringLiteral(
                           "INSERT INTO T_CLOCKLOG_RIREKI (RIREKI_ID, HENKOU_TIME, HENKOU_KBN, CARD_ID, "
                           "SYAIN_ID, SYAIN_CD, CARD_DATE, OLD_IN_TIME, NEW_IN_TIME, OLD_OUT_TIME, "
                           "NEW_OUT_TIME, OLD_KYUKEI_TIME, NEW_KYUKEI_TIME, OLD_BIKOU, NEW_BIKOU, "
                           "DB_USER, TANMATSU, HENKOU_SYUBETSU, HENKOU_RIYUU) VALUES (:ID, :T, :K, :C, :S, "
                           ":CD, :D, :OI, :NI, :OO, :NO, :OB, :NB, :OR, :NR, :U, :PC, :HK, :HR)"),
                       {{QStringLiteral("ID"), r.id},
                        {QStringLiteral("T"), r.changedAt},
                        {QStringLiteral("K"), QString::fromLatin1(r.kind)},
                        {QStringLiteral("C"), r.cardId},
                        {QStringLiteral("S"), r.syainId},
                        {QStringLiteral("CD"), r.code},
                        {QStringLiteral("D"), r.cardDate},
                        {QStringLiteral("OI"), orNull(r.oldIn)},
                        {QStringLiteral("NI"), orNull(r.newIn)},
                        {QStringLiteral("OO"), orNull(r.oldOut)},
                        {QStringLiteral("NO"), orNull(r.newOut)},
                        {QStringLiteral("OB"), r.oldBreak},
                        {QStringLiteral("NB"), r.newBreak},
                        {QStringLiteral("OR"), r.oldRemark},
                        {QStringLiteral("NR"), r.newRemark},
                        {QStringLiteral("U"), r.user},
                        {QStringLiteral("PC"), r.pc},
                        {QStringLiteral("HK"), r.changeKind.isEmpty() ? QVariant() : QVariant(r.changeKind)},
                        {QStringLiteral("HR"), r.reason.isEmpty() ? QVariant() : QVariant(r.reason)}});
        }
    }

    // Each expected line has nine tab-separated fields: time of change, employee code, card date,
    // changed column, old value, new value, user@PC, kind of change and reason. Empty fields keep
    // their tabs, so a line ending in a tab has no reason.
    void history_data()
    {
        QTest::addColumn<QString>("shimebi");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("lines");
        // Seeded row 1: a new card with only an arrival. The columns that are NULL on both sides
        // give no line.
        const QString a1 =
            QStringLiteral("2026/12/01 09:01:02\t0001\t2026/12/01\tIN_TIME\t\t2026/12/01 09:00\t"
                           "SYSDBA@uketsuke clocklog\tpunch\t");
        // This and the next are both from seeded row 2, which set the leaving time and the break
        // in one update. One history row gives one line per changed column, and the arrival, equal
        // before and after, gives none.
        const QString a2 =
            QStringLiteral("2026/12/01 18:00:30\t0001\t2026/12/01\tOUT_TIME\t\t2026/12/01 18:00\t"
                           "SYSDBA@uketsuke clocklog\tpunch\t");
        const QString a3 = QStringLiteral("2026/12/01 18:00:30\t0001\t2026/12/01\tKYUKEI_TIME\t\t1.00\t"
                                          "SYSDBA@uketsuke clocklog\tpunch\t");
        // Seeded row 3 has neither kind nor reason, so two empty fields follow the PC. Its break
        // stayed at 0.75 and is not listed.
        const QString b1 = QStringLiteral("2026/12/03 10:00:00\t0002\t2026/12/02\tIN_TIME\t2026/12/02 09:00\t"
                                          "2026/12/02 08:45\tKANRI@192.168.1.20\t\t");
        const QString b2 = QStringLiteral("2026/12/03 10:00:00\t0002\t2026/12/02\tBIKOU\t\t電車遅延\t"
                                          "KANRI@192.168.1.20\t\t");
        const QString c1 =
            QStringLiteral("2026/12/21 08:00:00\t0009\t2026/12/20\tIN_TIME\t2026/12/20 22:00\t\t"
                           "SYSDBA@jimu clocklogctl\tdelete\t");
        const QString c2 =
            QStringLiteral("2026/12/21 08:00:00\t0009\t2026/12/20\tOUT_TIME\t2026/12/21 06:00\t\t"
                           "SYSDBA@jimu clocklogctl\tdelete\t");
        // Follows the two lines with the lost times. It has neither an old nor a new value and
        // states that the card itself is gone.
        const QString c3 = QStringLiteral("2026/12/21 08:00:00\t0009\t2026/12/20\tDELETE\t\t\t"
                                          "SYSDBA@jimu clocklogctl\tdelete\t");
        const QString d1 =
            QStringLiteral("2026/12/01 07:00:00\t0001\t2026/11/30\tIN_TIME\t\t2026/11/30 09:00\t"
                           "SYSDBA@uketsuke clocklog\tpunch\t");
        // The reason was stored with a tab between its two words. It is printed as a space, since
        // a tab inside a value would add a tenth field.
        const QString e1 = QStringLiteral("2027/01/05 12:00:00\t0001\t2026/12/25\tBIKOU\t休日出勤\t振替\t"
                                          "SYSDBA@uketsuke clocklog\tedit\t振替 出勤のため");
        const QString endOfMonth = QStringLiteral("末日");
        QTest::newRow("all, month end") << endOfMonth << QStringList{"--month", "2026-12", "--all"} << 0
                                        << QStringList{a1, a2, a3, b1, b2, c1, c2, c3, e1};
        QTest::newRow("one employee") << endOfMonth << QStringList{"--month", "2026-12", "--code", "0001"}
                                      << 0 << QStringList{a1, a2, a3, e1};
        // Code 0009 is found through the history alone, as T_SYAIN has no such employee. The row
        // with 0404, found in neither, shows the other outcome.
        QTest::newRow("a deleted employee by their code")
            << endOfMonth << QStringList{"--month", "2026-12", "--code", "0009"} << 0
            << QStringList{c1, c2, c3};
        // December now runs from 21 November to 20 December. That brings in d1 (30 November),
        // keeps the card of 20 December as its last day and leaves out e1 (25 December). d1 comes
        // last although its change at 07:00 is the earliest, because the order is that of
        // RIREKI_ID, where it is 5.
        QTest::newRow("closing on the 20th")
            << QStringLiteral("20") << QStringList{"--month", "2026-12", "--all"} << 0
            << QStringList{a1, a2, a3, b1, b2, c1, c2, c3, d1};
        // The period is 21 December to 20 January, so the card of 25 December belongs to January.
        // This row also covers the form of an option with its value after an equals sign.
        QTest::newRow("closing on the 20th, next month")
            << QStringLiteral("20") << QStringList{"--month=2027-01", "--code", "0001"} << 0
            << QStringList{e1};
        // Nothing to list is a success with empty output, not an error.
        QTest::newRow("a month without changes")
            << endOfMonth << QStringList{"--month", "2026-10", "--all"} << 0 << QStringList{};
        // This employee is retired but still in T_SYAIN, so the code is known and the answer is an
        // empty list with code 0.
        QTest::newRow("an employee without changes")
            << endOfMonth << QStringList{"--month", "2026-12", "--code", "0003"} << 0 << QStringList{};
        QTest::newRow("unknown code")
            << endOfMonth << QStringList{"--month", "2026-12", "--code", "0404"} << 4 << QStringList{};
        // Exactly one of --all and --code is required. This row gives neither and the next gives
        // both, and each must end with code 1 and print no history.
        QTest::newRow("no scope") << endOfMonth << QStringList{"--month", "2026-12"} << 1 << QStringList{};
        QTest::newRow("both scopes") << endOfMonth
                                     << QStringList{"--month", "2026-12", "--all", "--code", "0001"} << 1
                                     << QStringList{};
        // The month is well formed but 13 does not exist, so it must be turned down before any
        // period is worked out from it.
        QTest::newRow("bad month") << endOfMonth << QStringList{"--month", "2026-13", "--all"} << 1
                                   << QStringList{};
    }

    void history()
    {
        QFETCH(QString, shimebi);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QStringList, lines);
        // The database is new for each row, so the fixed RIREKI_ID values are free each time.
        seedHistory();
        // The closing day decides which dates --month stands for: 末日 makes it the calendar month,
        // while 20 makes it the 21st of the month before to the 20th.
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET SHIMEBI = :S"), {{QStringLiteral("S"), shimebi}});
        const Run run = ctl(db() + QStringList{QStringLiteral("history")} + arguments);
        QCOMPARE(run.code, code);
        // Every line ends with a newline, the last one too. With no lines the output must be
        // wholly empty, which is why that case is not left to the join: it would expect a lone
        // newline.
        QCOMPARE(run.out, lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        // The message has to name the code that was not found, so that the user can see a typing
        // error.
        if (code == 4)
            QVERIFY2(run.err.contains(QStringLiteral("0404")), qPrintable(run.err));
        // On success the error stream stays silent, so scripts may treat any text there as a
        // notice.
        if (code == 0)
            QCOMPARE(run.err, QString());
    }

    void historyAsksForThePassword()
    {
        // With rows present, the empty output below proves that the refusal comes before printing;
        // on an empty history it would prove nothing.
        seedHistory();
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "wrong");
        const Run run = ctl(db() + QStringList{"history", "--month", "2026-12", "--all"});
        QCOMPARE(run.code, int(ClockLogCtl::Refused));
        QCOMPARE(run.out, QString());
    }

    void historyOfThisToolsOwnPunch()
    {
        // A punch made by clocklogctl itself comes back as the history's newest line, naming this PC.
        QCOMPARE(ctl(db() + QStringList{"punch-in", "--code", "0002"}).code, 0);
        // Taken from the stored card and not from the clock, so a run around midnight still asks
        // for the day that was punched. The filter on IN_TIME skips the blank cards that a punch
        // creates for the rest of the period.
        const QDate today =
            m_db->query(QStringLiteral("SELECT CARD_DATE FROM T_CLOCKLOG WHERE IN_TIME IS NOT NULL"))
                .firstValue(QStringLiteral("CARD_DATE"))
                .toDate();
        const QDateTime in =
            m_db->query(QStringLiteral("SELECT IN_TIME FROM T_CLOCKLOG WHERE IN_TIME IS NOT NULL"))
                .firstValue(QStringLiteral("IN_TIME"))
                .toDateTime();
        const Run run = ctl(db() + QStringList{"history", "--month",
                                               today.toString(QStringLiteral("yyyy-MM")), "--code", "0002"});
        QCOMPARE(run.code, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The punch also fills the period with blank cards, but only the arrival may show up as a
        // history line.
        QCOMPARE(lines.size(), 1);
        const QStringList fields = lines.first().split(QLatin1Char('\t'));
        // Splitting without skipping empty parts keeps the empty old value and the empty reason,
        // so the count stays at nine.
        QCOMPARE(fields.size(), 9);
        // The database sets this time, so only its format can be checked. The fields after it are
        // compared exactly.
        QVERIFY2(QDateTime::fromString(fields.at(0), QStringLiteral("yyyy/MM/dd HH:mm:ss")).isValid(),
                 qPrintable(fields.at(0)));
        // ctl() runs inside the test program, so the recorded program name is that of this test
        // binary and is taken from applicationFilePath() instead of being written out as
        // clocklogctl.
        QCOMPARE(fields.mid(1),
                 QStringList({QStringLiteral("0002"), today.toString(QStringLiteral("yyyy/MM/dd")),
                              QStringLiteral("IN_TIME"), QString(),
                              in.toString(QStringLiteral("yyyy/MM/dd HH:mm")),
                              QStringLiteral("SYSDBA@") + QSysInfo::machineHostName() + QLatin1Char(' ') +
                                  QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                              QStringLiteral("punch"), QString()}));
    }

    // The column "says" is a part of the message to look for. It is empty where only the exit code
    // matters, and an empty string is contained in any output.
    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("nothing") << QStringList{} << 1 << QString();
        QTest::newRow("help") << QStringList{"--help"} << 0 << QString();
        QTest::newRow("command help") << QStringList{"punch-out", "--help"} << 0 << QString();
        QTest::newRow("unknown command") << QStringList{"punch"} << 1 << QStringLiteral("unknown command");
        // "--cod" is the beginning of a valid option. It must be refused as unknown and not be
        // completed to --code.
        QTest::newRow("unknown option")
            << QStringList{"punch-in", "--cod", "1"} << 1 << QStringLiteral("unknown option");
        QTest::newRow("missing code") << QStringList{"punch-in"} << 1 << QStringLiteral("--code");
        QTest::newRow("missing value")
            << QStringList{"punch-in", "--code"} << 1 << QStringLiteral("missing value");
        QTest::newRow("both scopes") << QStringList{"export-cards", "--month", "2021-03", "--all",
                                                    "--code",       "0001",    "--out",   "x.txt"}
                                     << 1 << QStringLiteral("--all");
        // 1999-12 has the right form but lies outside the accepted range. The message is the one
        // about the form, so the test looks for YYYY-MM.
        QTest::newRow("month out of range")
            << QStringList{"export-cards", "--month", "1999-12", "--all", "--out", "x.txt"} << 1
            << QStringLiteral("YYYY-MM");
        QTest::newRow("missing without scope")
            << QStringList{"missing", "--month", "2021-03"} << 1 << QStringLiteral("--all");
        QTest::newRow("missing without month")
            << QStringList{"missing", "--all"} << 1 << QStringLiteral("--month");
        QTest::newRow("missing, malformed month")
            << QStringList{"missing", "--month", "2021/03", "--all"} << 1 << QStringLiteral("YYYY-MM");
        // The option is known and its value is a number, but 3 is not an accepted choice; the
        // message has to name the option.
        QTest::newRow("bad break") << QStringList{"punch-out", "--code", "0001", "--break", "3"} << 1
                                   << QStringLiteral("--break");
    }

    void usage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, says);
        // Even the row "nothing" passes --db with its path, so what it tests is a missing command
        // and not an empty command line.
        const Run run = ctl(db() + arguments);
        QCOMPARE(run.code, code);
        // Searches both streams together, because help is printed on one and errors on the other.
        QVERIFY2((run.out + run.err).contains(says), qPrintable(run.err));
        // Help that was asked for must be on standard output, where it can be piped, so the error
        // stream is left out of this check.
        if (arguments.contains(QStringLiteral("--help")))
            QVERIFY(run.out.contains(QStringLiteral("Usage")) || run.out.contains(QStringLiteral("Punches")));
    }

    void unreachableDatabase()
    {
        // The folder "none" does not exist. A tool that created the path or an empty database
        // there would turn a mistyped location into an apparently working one.
        const Run run = ctl({QStringLiteral("--db"), m_db->folder() + QStringLiteral("/none/DATA.FDB"),
                             QStringLiteral("employees")});
        QCOMPARE(run.code, int(ClockLogCtl::DatabaseError));
        QVERIFY(run.err.startsWith(QStringLiteral("データベースと接続できません。")));
        // The fixed first sentence must at least be a complete line; further lines with details
        // are allowed.
        QCOMPARE(run.err.count(QLatin1Char('\n')) >= 1, true);
        // A location that does not exist is never made.
        QVERIFY(!QFileInfo::exists(m_db->folder() + QStringLiteral("/none")));
    }

    void longRemarkIsCutAndSaid_data()
    {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("cut");
        // The limit counts bytes in the Japanese code page of the database, not characters. U+5C71
        // takes two bytes there, so 100 of them fill the 200 exactly.
        const QString kanji(100, QChar(0x5c71)); // 200 bytes
        QTest::newRow("fits") << kanji << kanji << false;
        // 201 bytes: the last character is dropped and the 100 before it are stored unchanged.
        QTest::newRow("one byte too long") << kanji + QStringLiteral("a") << kanji << true;
    }

    // A remark that is too long does not stop the punch: the exit code is 0 in both rows, and the
    // difference is the shortened text and the notice about it.
    void longRemarkIsCutAndSaid()
    {
        QFETCH(QString, remark);
        QFETCH(QString, stored);
        QFETCH(bool, cut);
        const Run run = ctl(db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"),
                                               QStringLiteral("0001"), QStringLiteral("--remark"), remark});
        QCOMPARE(run.code, 0);
        // The employee has a blank card for each other day of the period, so the punched one is
        // found by its arrival time.
        QCOMPARE(m_db->query(QStringLiteral(
                                 "SELECT BIKOU FROM T_CLOCKLOG WHERE SYAIN_ID = 1 AND IN_TIME IS NOT NULL"))
                     .firstValue(QStringLiteral("BIKOU"))
                     .toString(),
                 stored);
        if (cut) {
            QVERIFY2(run.err.contains(QStringLiteral("200")), qPrintable(run.err));
            // One newline means one line: the notice gives the limit once and nothing else is
            // reported.
            QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        } else {
            QCOMPARE(run.err, QString());
        }
    }

    void remarkIsCheckedLikeTheWindows_data()
    {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("said");
        // Rows that fill "said" expect a refusal that names the character by its code point, since
        // the character itself would be invisible or would act on the terminal. Rows that leave it
        // empty expect the punch to be stored.
        QTest::newRow("ESC sequence refused") << QStringLiteral("\x1b[1A\x1b[2K") << QString() << "U+001B";
        QTest::newRow("TAB refused") << QStringLiteral("a\tb") << QString() << "U+0009";
        QTest::newRow("line break refused") << QStringLiteral("a\nb") << QString() << "U+000A";
        QTest::newRow("DEL refused") << QStringLiteral("a\x7f") << QString() << "U+007F";
        // The two texts look alike but differ in the middle character: U+301C goes in and U+FF5E
        // is stored, which is the form Windows uses for the same code in its Japanese code page.
        QTest::newRow("wave dash as Linux types it")
            << QStringLiteral("9時〜18時") << QStringLiteral("9時～18時") << "";
        // The same kind of replacement for two more characters: U+2212 becomes U+FF0D and U+00A3
        // becomes U+FFE1.
        QTest::newRow("minus sign and pound")
            << QStringLiteral("\u2212\u00A3") << QStringLiteral("\uFF0D\uFFE1") << "";
    }

    void remarkIsCheckedLikeTheWindows()
    {
        QFETCH(QString, remark);
        QFETCH(QString, stored);
        QFETCH(QString, said);
        const Run run = ctl(db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"),
                                               QStringLiteral("0001"), QStringLiteral("--remark"), remark});
        // Read before the outcome is judged, because both branches need it: one for the stored
        // remark, the other to see that no card has an arrival.
        const FbResult punched = m_db->query(
            QStringLiteral("SELECT BIKOU FROM T_CLOCKLOG WHERE SYAIN_ID = 1 AND IN_TIME IS NOT NULL"));
        if (said.isEmpty()) {
            QCOMPARE(run.code, 0);
            QCOMPARE(punched.firstValue(QStringLiteral("BIKOU")).toString(), stored);
        } else {
            // Only a failure is required here, not a particular code. What matters is that the
            // message names the character and that nothing was punched.
            QVERIFY(run.code != 0);
            QVERIFY2(run.err.contains(said), qPrintable(run.err));
            QVERIFY(punched.rows.isEmpty());
        }
    }

    void listingsShowControlCharacters()
    {
        // Stored by another tool: what the listings print must not act on the terminal.
        m_db->exec(QStringLiteral("UPDATE T_SYAIN SET SYAIN_NAME = :N WHERE SYAIN_ID = 2"),
                   {{QStringLiteral("N"), QStringLiteral("佐藤\x1b[8m花子")}});
        // The card is kept by its number so that the next statement changes this one card. Its
        // date in December 2026 is what the --month arguments below refer to.
        const int card =
            m_db->addCard(1, QDate(2026, 12, 10), DateTimes::make(QDate(2026, 12, 10), QTime(9, 0)));
        m_db->exec(
            QStringLiteral("UPDATE T_CLOCKLOG SET BIKOU = :B WHERE CARD_ID = :ID"),
            {{QStringLiteral("B"), QStringLiteral("\x1b[1A\x1b[2K\x7f")}, {QStringLiteral("ID"), card}});

        const Run employees = ctl(db() + QStringList{QStringLiteral("employees")});
        QCOMPARE(employees.code, 0);
        // Control characters come out in caret notation, with ESC as ^[, and the rest of the text
        // stays as it is. The retired employee is not listed.
        QCOMPARE(employees.out, QStringLiteral("0001\t山田 太郎\n0002\t佐藤^[[8m花子\n"));

        const Run history = ctl(db() + QStringList{"history", "--month", "2026-12", "--all"});
        QCOMPARE(history.code, 0);
        // The remark holds ESC twice and DEL once; DEL becomes ^?. The tabs on both sides show
        // that it stands as one whole field.
        QVERIFY2(history.out.contains(QStringLiteral("\t^[[1A^[[2K^?\t")), qPrintable(history.out));
        QVERIFY(!history.out.contains(QChar(0x1b)));

        const Run missing = ctl(db() + QStringList{"missing", "--month", "2026-12", "--code", "0001"});
        QCOMPARE(missing.code, 0);
        QVERIFY(!missing.out.contains(QChar(0x1b)));
    }

    void employees()
    {
        const Run run = ctl(db() + QStringList{QStringLiteral("employees")});
        QCOMPARE(run.code, 0);
        // Code and name separated by a tab, in the order of the codes, with active employees only:
        // the third one from init() is left out.
        QCOMPARE(run.out, QStringLiteral("0001\t山田 太郎\n0002\t佐藤 花子\n"));
    }

    void punchInAndOut()
    {
        // Gives the first break choice a value unlike the number that selects it, so that storing
        // the 1 of "--break 1" itself would be noticed: the card must hold 0.75.
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET KYUKEI_TIME1 = 0.75"));
        Run in = ctl(db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"),
                                        QStringLiteral("0001"), QStringLiteral("--remark"),
                                        QStringLiteral("直行")});
        QCOMPARE(in.code, 0);
        const QDate today = DateTimes::nowLocal().date();
        QVERIFY2(in.out.startsWith(DateTimes::dateWithWeekday(today)), qPrintable(in.out));

        // The sheet of the pay period was filled as the window fills it.
        QVERIFY(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 1")) >= 28);
        const Run again = ctl(
            db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"), QStringLiteral("0001")});
        // The card already has an arrival and neither the company setting nor --overwrite allows
        // replacing it. The arrow in the message shows the stored time against the new one.
        QCOMPARE(again.code, int(ClockLogCtl::Refused));
        QVERIFY2(again.err.startsWith(QStringLiteral("打刻済みです。\n")), qPrintable(again.err));
        QVERIFY2(again.err.contains(QStringLiteral(" → ")), qPrintable(again.err));

        const Run out =
            ctl(db() + QStringList{QStringLiteral("punch-out"), QStringLiteral("--code"),
                                   QStringLiteral("0001"), QStringLiteral("--break"), QStringLiteral("1")});
        QCOMPARE(out.code, 0);
        const FbResult card = m_db->query(
            QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE SYAIN_ID = 1 AND IN_TIME IS NOT NULL"));
        // A single row with an arrival means that leaving was written to the card of the arrival
        // and not to a second one.
        QCOMPARE(card.rows.size(), 1);
        QCOMPARE(card.firstValue(QStringLiteral("BIKOU")).toString(), QStringLiteral("直行"));
        QCOMPARE(card.firstValue(QStringLiteral("KYUKEI_TIME")).toDouble(), 0.75);
        QVERIFY(!card.firstValue(QStringLiteral("OUT_TIME")).isNull());

        // The same punches made through the window's code on another employee give the same card.
        auto modules = m_db->open();
        // Set up in the order a user would do it: the month, then the employee, then the punch.
        // ClockPunch works on the state of this sheet, so both must be chosen before the first
        // punch.
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        const QDateTime inTime = card.firstValue(QStringLiteral("IN_TIME")).toDateTime();
        const QDateTime outTime = card.firstValue(QStringLiteral("OUT_TIME")).toDateTime();
        // The pay month of a day depends on the closing day, so it is asked of the sheet instead
        // of being read off the date.
        const auto [year, month] = sheet.monthContaining(inTime.date());
        sheet.setYearMonth(year, month);
        sheet.setEmployeeText(QStringLiteral("0002. 佐藤 花子"));
        AcceptingPrompter prompter;
        ClockPunch punch(sheet, modules->DM_db_m, modules->DM_db_lookup, prompter);
        // Passes the very times that clocklogctl stored and not the current ones, so the computed
        // hours must agree as well.
        QCOMPARE(punch.A_IN_TIME(inTime).outcome, ClockPunch::Outcome::Stored);
        QCOMPARE(punch.A_OUT_TIME(outTime).outcome, ClockPunch::Outcome::Stored);
        const FbResult other = m_db->query(
            QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE SYAIN_ID = 2 AND IN_TIME IS NOT NULL"));
        // BIKOU is not among the fields, because clocklogctl was given a remark and the prompter
        // leaves none. SYAIN_ID and CARD_ID differ by nature.
        for (const char *field :
             {"CARD_DATE", "IN_TIME", "OUT_TIME", "KINMU_TIME", "KYUKEI_TIME", "JITSUDO_TIME"})
            QCOMPARE(other.firstValue(QString::fromLatin1(field)),
                     card.firstValue(QString::fromLatin1(field)));
    }

    void rePunchNeedsPermissionAndOverwrite()
    {
        // The first punch makes the arrival that the two later calls try to replace.
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"),
                                        QStringLiteral("0002")})
                     .code,
                 0);
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET OVERWRITE_FLG = '○'"));
        // The company setting now permits replacing, but the user did not ask for it, so the punch
        // is still refused. Only the next call, with the setting and --overwrite together, goes
        // through.
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"),
                                        QStringLiteral("0002")})
                     .code,
                 int(ClockLogCtl::Refused));
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"),
                                        QStringLiteral("0002"), QStringLiteral("--overwrite")})
                     .code,
                 0);
    }

    // Also supplies the rows of missingOfUnknownOrRetiredEmployee, so a code added here is tested
    // with both commands.
    void unknownAndRetiredEmployees_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("unknown") << QStringLiteral("9999");
        QTest::newRow("retired") << QStringLiteral("0003");
    }

    void unknownAndRetiredEmployees()
    {
        QFETCH(QString, code);
        const Run run = ctl(db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"), code});
        QCOMPARE(run.code, int(ClockLogCtl::NotFound));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        // No blank cards either: the employee is checked before the sheet of the period is filled.
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG")), 0);
    }

    void exportsEqualTheWindows_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("one employee") << false;
        QTest::newRow("every employee") << true;
    }

    void exportGuardsFormulasUnlessTold_data()
    {
        QTest::addColumn<bool>("off");
        QTest::addColumn<QByteArray>("remark");
        // The remark is the last column of the last line, so the expected text includes the
        // closing quote and the line end. The guard puts an apostrophe in front of the equals
        // sign, inside the quotes, so that a spreadsheet takes the cell as text.
        QTest::newRow("by default") << false << QByteArray("\"'=1+1\"\r\n");
        QTest::newRow("--no-formula-guard") << true << QByteArray("\"=1+1\"\r\n");
    }

    void exportGuardsFormulasUnlessTold()
    {
        QFETCH(bool, off);
        QFETCH(QByteArray, remark);
        // The remark begins with an equals sign, which a spreadsheet would evaluate as a formula
        // on opening the file. It is stored in the database unchanged; only the export alters it.
        if (m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("CARD_DATE = '2021-05-06'")) == 0)
            m_db->addCard(1, QDate(2021, 5, 6), DateTimes::make(QDate(2021, 5, 6), QTime(9, 0)),
                          DateTimes::make(QDate(2021, 5, 6), QTime(18, 0)), 1.0, QStringLiteral("=1+1"));
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("ctl.txt"));
        QStringList arguments{QStringLiteral("export-cards"),
                              QStringLiteral("--month"),
                              QStringLiteral("2021-05"),
                              QStringLiteral("--code"),
                              QStringLiteral("0001"),
                              QStringLiteral("--out"),
                              out};
        if (off)
            arguments << QStringLiteral("--no-formula-guard");
        QCOMPARE(ctl(db() + arguments).code, 0);
        // Compares the end of the file and not all of it, which leaves the header and the other
        // columns to exportsEqualTheWindows.
        QVERIFY2(contents(out).endsWith(remark), contents(out).constData());
    }

    void exportsEqualTheWindows()
    {
        QFETCH(bool, all);
        // The remark holds both a comma and quotes. The quotes must be doubled inside the quoted
        // field, or the line would break into the wrong columns.
        m_db->addCard(1, QDate(2021, 3, 5), DateTimes::make(QDate(2021, 3, 5), QTime(9, 0)),
                      DateTimes::make(QDate(2021, 3, 5), QTime(18, 0)), 1.0,
                      QStringLiteral("say \"hi\", ok"));
        // A night shift that ends on the following day, with no remark. It belongs to the second
        // employee, so it is in the file only for --all.
        m_db->addCard(2, QDate(2021, 3, 6), DateTimes::make(QDate(2021, 3, 6), QTime(22, 0)),
                      DateTimes::make(QDate(2021, 3, 7), QTime(6, 0)), 0.75);
        QTemporaryDir dir;
        const QString mine = dir.filePath(QStringLiteral("ctl.txt"));
        QStringList arguments{QStringLiteral("export-cards"), QStringLiteral("--month"),
                              QStringLiteral("2021-03"), QStringLiteral("--out"), mine};
        // The scope options exclude each other, so exactly one of them is added.
        arguments << (all ? QStringList{QStringLiteral("--all")}
                          : QStringList{QStringLiteral("--code"), QStringLiteral("0001")});
        const Run run = ctl(db() + arguments);
        QCOMPARE(run.code, 0);

        // The window exports with the employee of its sheet shown.
        auto modules = m_db->open();
        CardTextExport::Request request;
        request.scope = all ? CardTextExport::Scope::AllEmployees : CardTextExport::Scope::ShownEmployee;
        // Names the shown employee in the form code, full stop, name. The scope set above decides
        // between this one employee and all of them.
        request.employeeText = QStringLiteral("0001. 山田 太郎");
        request.year = 2021;
        request.month = 3;
        const QString windows = dir.filePath(QStringLiteral("window.txt"));
        QCOMPARE(CardTextExport::write(*modules, request, windows), CardTextExport::Outcome::Written);
        // Compared byte by byte, so encoding, line ends and quoting must all agree and not just
        // the values.
        QCOMPARE(contents(mine), contents(windows));
        QVERIFY(contents(mine).contains("\"say \"\"hi\"\", ok\""));
        // One line end for the header and one for each card: two cards with --all, one for
        // employee 0001 alone.
        QCOMPARE(contents(mine).count("\r\n"), all ? 3 : 2);

        // The spreadsheet too.
        const QString xls = dir.filePath(QStringLiteral("ctl.xls"));
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("export-xls"), QStringLiteral("--month"),
                                        QStringLiteral("2021-03"), QStringLiteral("--code"),
                                        QStringLiteral("0001"), QStringLiteral("--out"), xls})
                     .code,
                 0);
        // The workbook is written from the sheet as it is shown, so month and employee are set on
        // it first, to the values given to clocklogctl.
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        sheet.setYearMonth(2021, 3);
        sheet.setEmployeeText(QStringLiteral("0001. 山田 太郎"));
        const QString windowXls = dir.filePath(QStringLiteral("window.xls"));
        // The template is looked up in the source tree, because the test does not run from an
        // installed folder.
        CardSheetWorkbook::write(*modules, sheet,
                                 QDir(TestEnvironment::sourceDir()).filePath(CardSheetWorkbook::TemplateFile),
                                 windowXls);
        // Equality of the whole files also means that the workbook may not contain anything that
        // differs between two writings, such as the time or the path.
        QCOMPARE(contents(xls), contents(windowXls));
    }

    void retiredEmployeeOfTheFinalMonthIsExported()
    {
        // 鈴木 retired after working on 3 March; April has no punched card of his.
        m_db->addCard(3, QDate(2021, 3, 3), DateTimes::make(QDate(2021, 3, 3), QTime(9, 0)),
                      DateTimes::make(QDate(2021, 3, 3), QTime(17, 30)), 1.0, QStringLiteral("最終日"));
        // A blank card in April, without times. It must not count as work, or the refusal for
        // April further down would not happen.
        m_db->addCard(3, QDate(2021, 4, 1));
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("final.txt"));
        const QString header = QStringLiteral("\"社員No\",\"氏名\",\"日付\",\"曜日\",\"出勤時刻\","
                                              "\"退勤時刻\",\"休憩時間\",\"実動時間\",\"出退勤備考\"\r\n");
        // Times are printed without a leading zero and hours as h:mm. From 9:00 to 17:30 is 8.5
        // hours, less the break of 1.0, so 7:30 remains.
        const QString line = QStringLiteral(
            "\"0003\",\"鈴木 "
            "一郎\",\"2021/03/03\",\"水\",\"9:00\",\"17:30\",\"1:00\",\"7:30\",\"最終日\"\r\n");
        // All exports go to the same path, so each successful call replaces the file of the one
        // before, and decoded() must be called after the export it belongs to.
        auto exportCards = [&](const QString &month, const QStringList &scope) {
            return ctl(db() +
                       QStringList{QStringLiteral("export-cards"), QStringLiteral("--month"), month,
                                   QStringLiteral("--out"), text} +
                       scope);
        };
        const QStringList one{QStringLiteral("--code"), QStringLiteral("0003")};
        QCOMPARE(exportCards(QStringLiteral("2021-03"), one).code, 0);
        // A lambda and not a stored string, so that the file is read again on each call. The
        // export is in the Windows code page for Japanese and has to be decoded before it is
        // compared with Unicode text.
        auto decoded = [&] { return QString(QStringDecoder("windows-31j").decode(contents(text))); };
        QCOMPARE(decoded(), header + line);
        QCOMPARE(exportCards(QStringLiteral("2021-03"), {QStringLiteral("--all")}).code, 0);
        // Only searched for and not compared in full, because --all may also include other
        // employees.
        QVERIFY(decoded().contains(line));

        // A month without his work refuses him as before.
        const Run april = exportCards(QStringLiteral("2021-04"), one);
        // Known but retired and without punched work in that month gives NotFound, with a message
        // that says he is retired.
        QCOMPARE(april.code, int(ClockLogCtl::NotFound));
        QCOMPARE(april.err, QStringLiteral("社員コード「0003」は退職した社員です。\n"));
        // With --all a retired employee without work is left out silently; he does not make the
        // whole export fail.
        QCOMPARE(exportCards(QStringLiteral("2021-04"), {QStringLiteral("--all")}).code, 0);
        QVERIFY(!decoded().contains(QStringLiteral("鈴木")));

        // The spreadsheet of the final month is written too; punching stays refused.
        const QString xls = dir.filePath(QStringLiteral("final.xls"));
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("export-xls"), QStringLiteral("--month"),
                                        QStringLiteral("2021-03"), QStringLiteral("--code"),
                                        QStringLiteral("0003"), QStringLiteral("--out"), xls})
                     .code,
                 0);
        QVERIFY(QFileInfo(xls).size() > 0);
        // The exception made for exports of the final month does not reach punching.
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"),
                                        QStringLiteral("0003")})
                     .code,
                 int(ClockLogCtl::NotFound));
    }

    void closeReopenAndPeriods()
    {
        m_db->addCard(1, QDate(2021, 3, 5), DateTimes::make(QDate(2021, 3, 5), QTime(9, 0)));
        // The PC field as the tool records it when run in this process: the host name, a space and
        // the name of the test binary.
        const QString pc = QSysInfo::machineHostName() + QLatin1Char(' ') +
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // Month, first and last day, state, when (the server's clock), who, reason.
        auto expected = [&](const QString &state, const QString &reason) {
            // The time comes from the server, so only its form is matched, and the rest is exact.
            // The PC name is escaped because a host name may hold dots, which would match any
            // character. The arg() with three values fills them in one pass, so a percent sign
            // inside one of them is not taken as a placeholder.
            return QRegularExpression(
                QStringLiteral("^2021-03\t2021/03/01\t2021/03/31\t%1\t\\d{4}/\\d{2}/\\d{2} "
                               "\\d{2}:\\d{2}:\\d{2}\tSYSDBA@%2\t%3\n$")
                    .arg(state, QRegularExpression::escape(pc), reason));
        };
        const QStringList march{QStringLiteral("--month"), QStringLiteral("2021-03")};
        Run run = ctl(db() + QStringList{QStringLiteral("close")} + march);
        QCOMPARE(run.code, 0);
        // Closing takes no reason, so the last field is empty.
        QVERIFY2(expected(QStringLiteral("締め済み"), {}).match(run.out).hasMatch(), qPrintable(run.out));
        // close prints the same line as periods, so both describe the stored state in one form.
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("periods")}).out, run.out);
        // The active employees' blank cards were made first; the retired one gets none.
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 1")), 31);
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 2")), 31);
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 3")), 0);

        // A closed month's card is refused to a punch from any client.
        auto other = m_db->connection();
        // Goes through a plain connection without any code of the tool, so the refusal has to come
        // from the database itself.
        QVERIFY_THROWS_EXCEPTION(FbError, other->execute(QStringLiteral("DELETE FROM T_CLOCKLOG")));
        run = ctl(db() + QStringList{QStringLiteral("close")} + march);
        QCOMPARE(run.code, int(ClockLogCtl::Refused));
        QCOMPARE(run.err, QStringLiteral("2021-03 は締め済みです。\n"));

        run = ctl(db() + QStringList{QStringLiteral("reopen")} + march);
        // A reason is compulsory. Leaving it out is an error of usage and the month stays closed,
        // or the next call would be refused.
        QCOMPARE(run.code, int(ClockLogCtl::UsageError));
        run = ctl(db() +
                  QStringList{QStringLiteral("reopen"), QStringLiteral("--reason"),
                              QStringLiteral("打刻漏れの修正")} +
                  march);
        QCOMPARE(run.code, 0);
        QVERIFY2(expected(QStringLiteral("再開"), QStringLiteral("打刻漏れの修正")).match(run.out).hasMatch(),
                 qPrintable(run.out));
        // Still a single line: reopening changes the entry of the month and does not add a second
        // one.
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("periods")}).out, run.out);
        // The same statement that threw above now succeeds, which shows that the lock has been
        // lifted in the database too.
        other->execute(QStringLiteral("DELETE FROM T_CLOCKLOG"));
        // A reason is given, so the refusal can only come from the state of the month and not from
        // a missing option.
        run = ctl(db() +
                  QStringList{QStringLiteral("reopen"), QStringLiteral("--reason"), QStringLiteral("x")} +
                  march);
        QCOMPARE(run.code, int(ClockLogCtl::Refused));
        QCOMPARE(run.err, QStringLiteral("2021-03 は締められていません。\n"));
    }

    void closingAndReopeningInTheHistory()
    {
        // A closing day other than the month end makes the period differ from the calendar month:
        // 2021-03 is then 21 February to 20 March, as the expected text below spells out.
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET SHIMEBI = '20'"));
        const QString pc = QSysInfo::machineHostName() + QLatin1Char(' ') +
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const QStringList march{QStringLiteral("--month"), QStringLiteral("2021-03")};
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("close")} + march).code, 0);
        QCOMPARE(ctl(db() +
                     QStringList{QStringLiteral("reopen"), QStringLiteral("--reason"),
                                 QStringLiteral("打刻漏れの修正")} +
                     march)
                     .code,
                 0);
        // Another client closes it again: recorded as well, without ClockLog's kind or PC.
        m_db->exec(QStringLiteral("UPDATE T_SHIME SET JOUTAI = 'C'"));

        const QString period = QStringLiteral("2021-03（2021/02/21～2021/03/20）");
        // What follows the time of change in each line. The code is empty, as a closing concerns
        // no single employee, and the date is the first day of the period. A closing puts the
        // period in the new value and a reopening in the old one. The last line has neither a kind
        // nor a PC, because it was made outside the tool.
        const QStringList expected{
            QStringLiteral("\t\t2021/02/21\tCLOSE\t\t%1\tSYSDBA@%2\tclose\t").arg(period, pc),
            QStringLiteral("\t\t2021/02/21\tREOPEN\t%1\t\tSYSDBA@%2\treopen\t打刻漏れの修正").arg(period, pc),
            QStringLiteral("\t\t2021/02/21\tCLOSE\t\t%1\tSYSDBA@\t\t").arg(period),
        };
        // A closing affects every employee, so asking for one of them must show the same three
        // lines as asking for all.
        for (const QStringList &scope : {QStringList{QStringLiteral("--all")},
                                         QStringList{QStringLiteral("--code"), QStringLiteral("0001")}}) {
            const Run run = ctl(db() + QStringList{QStringLiteral("history")} + march + scope);
            QCOMPARE(run.code, 0);
            QStringList lines = run.out.split(QLatin1Char('\n'));
            // Output that ends with a newline leaves an empty last part. Taking it off checks the
            // newline and makes the remaining count that of the real lines.
            QCOMPARE(lines.takeLast(), QString());
            // Closing also made blank cards for the whole period; they must not appear as lines of
            // their own.
            QCOMPARE(lines.size(), expected.size());
            for (int i = 0; i < lines.size(); ++i) {
                // The server's clock says when; the rest is exact.
                const qsizetype tab = lines.at(i).indexOf(QLatin1Char('\t'));
                // Everything before the first tab is the time, so it is checked for its form only.
                QVERIFY2(QDateTime::fromString(lines.at(i).left(tab), QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                             .isValid(),
                         qPrintable(lines.at(i)));
                // The text from mid(tab) begins with the tab itself, which is why each expected
                // string starts with one.
                QCOMPARE(lines.at(i).mid(tab), expected.at(i));
            }
        }
        // A closing says nothing about a code nobody holds.
        const Run unknown = ctl(
            db() + QStringList{QStringLiteral("history"), QStringLiteral("--code"), QStringLiteral("0404")} +
            march);
        QCOMPARE(unknown.code, int(ClockLogCtl::NotFound));
        QCOMPARE(unknown.out, QString());
        // The next period has no closing of its own.
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("history"), QStringLiteral("--all"),
                                        QStringLiteral("--month"), QStringLiteral("2021-04")})
                     .out,
                 QString());
    }

    void missingClockOutsOfAPayPeriod_data()
    {
        QTest::addColumn<QString>("shimebi");
        QTest::addColumn<QStringList>("scope");
        QTest::addColumn<QString>("expected");
        // Each line has code, name, card date and arrival time. The expected texts are joined in
        // the order of code and then date, whatever the order in which the cards are added.
        const QString yamada2 = QStringLiteral("0001\t山田 太郎\t2021/03/02\t09:15\n");
        const QString yamada31 = QStringLiteral("0001\t山田 太郎\t2021/03/31\t22:00\n");
        const QString yamadaFeb = QStringLiteral("0001\t山田 太郎\t2021/02/26\t07:05\n");
        const QString sato = QStringLiteral("0002\t佐藤 花子\t2021/03/05\t08:30\n");
        // The calendar month with the end of the month as closing day; 21 February to 20 March
        // with the 20th.
        QTest::newRow("末日, all") << QStringLiteral("末日") << QStringList{QStringLiteral("--all")}
                                   << yamada2 + yamada31 + sato;
        QTest::newRow("末日, one") << QStringLiteral("末日")
                                   << QStringList{QStringLiteral("--code"), QStringLiteral("0002")} << sato;
        // With closing day 20 it is the other way round: 26 February comes in and 31 March drops
        // out. The card of 20 February stays out of both, being one day before the period begins.
        QTest::newRow("20, all") << QStringLiteral("20") << QStringList{QStringLiteral("--all")}
                                 << yamadaFeb + yamada2 + sato;
        QTest::newRow("20, one") << QStringLiteral("20")
                                 << QStringList{QStringLiteral("--code"), QStringLiteral("0001")}
                                 << yamadaFeb + yamada2;
    }

    void missingClockOutsOfAPayPeriod()
    {
        QFETCH(QString, shimebi);
        QFETCH(QStringList, scope);
        QFETCH(QString, expected);
        // Set before the tool runs, as it works out the first and last day of 2021-03 from this
        // value.
        m_db->exec(QStringLiteral("UPDATE T_KAISYA SET SHIMEBI = :S"), {{QStringLiteral("S"), shimebi}});
        const auto at = [](int m, int d, int h, int min) {
            return DateTimes::make(QDate(2021, m, d), QTime(h, min));
        };
        // Complete, never punched and open cards; the open ones lie years before today.
        m_db->addCard(1, QDate(2021, 3, 1), at(3, 1, 8, 0), at(3, 1, 17, 0));
        m_db->addCard(1, QDate(2021, 3, 2), at(3, 2, 9, 15));
        m_db->addCard(1, QDate(2021, 3, 3));
        m_db->addCard(1, QDate(2021, 3, 31), at(3, 31, 22, 0));
        m_db->addCard(1, QDate(2021, 2, 26), at(2, 26, 7, 5));
        // The day before the period of closing day 20 begins: it catches a lower limit that is one
        // day too early.
        m_db->addCard(1, QDate(2021, 2, 20), at(2, 20, 7, 0));
        m_db->addCard(2, QDate(2021, 3, 5), at(3, 5, 8, 30));
        // Leaving without arriving. It is incomplete too, but the missing punch is not a
        // clock-out.
        m_db->addCard(2, QDate(2021, 3, 6), {}, at(3, 6, 17, 0));
        // A retired employee's cards are not asked for.
        m_db->addCard(3, QDate(2021, 3, 4), at(3, 4, 8, 0));
        const Run run =
            ctl(db() +
                QStringList{QStringLiteral("missing"), QStringLiteral("--month"), QStringLiteral("2021-03")} +
                scope);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, expected);
    }

    void missingClockOutsByTheClock()
    {
        // The database server's clock is the punch clock here.
        auto modules = m_db->open();
        // Days are counted from the server's date and not from this computer's, so that yesterday
        // means the same here as in the tool.
        const QDate today = modules->DM_db_m.GET_SERVER_TIME().date();
        modules.reset();
        const QDate yesterday = today.addDays(-1);
        const QDate twoDaysAgo = today.addDays(-2);
        const auto month = [](const QDate &day) { return day.toString(QStringLiteral("yyyy-MM")); };
        // Asks for the month of the given day, because yesterday or the day before may lie in the
        // previous month when the test runs early in a month.
        const auto missing = [&](const QDate &day, const QString &code) {
            return ctl(db() + QStringList{QStringLiteral("missing"), QStringLiteral("--month"), month(day),
                                          QStringLiteral("--code"), code});
        };
        // The two open cards belong to different employees, so the later punch-in of the first
        // cannot affect what is reported for the second.
        m_db->addCard(1, yesterday, DateTimes::make(yesterday, QTime(22, 0)));
        m_db->addCard(2, twoDaysAgo, DateTimes::make(twoDaysAgo, QTime(8, 0)));

        // Yesterday's open card may be a night shift still running; two days back it is not.
        Run run = missing(yesterday, QStringLiteral("0001"));
        QCOMPARE(run.code, 0);
        // Nothing is listed and nothing is said: a shift that may still be running is not an
        // error.
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QString());
        run = missing(twoDaysAgo, QStringLiteral("0002"));
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out,
                 QStringLiteral("0002\t佐藤 花子\t%1\t08:00\n").arg(DateTimes::dateText(twoDaysAgo)));

        // Arriving again today settles yesterday's card as forgotten.
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"),
                                        QStringLiteral("0001")})
                     .code,
                 0);
        run = missing(yesterday, QStringLiteral("0001"));
        QCOMPARE(run.code, 0);
        // The card itself has not changed since the first question. The new arrival alone makes it
        // count as forgotten, since nobody arrives again in the middle of a shift.
        QCOMPARE(run.out, QStringLiteral("0001\t山田 太郎\t%1\t22:00\n").arg(DateTimes::dateText(yesterday)));
    }

    void missingClockOutNoticeAtPunchIn()
    {
        // Five days back is well past the time in which a night shift could still be running, so
        // the card counts as forgotten.
        const QDate longAgo = QDate::currentDate().addDays(-5);
        m_db->addCard(2, longAgo, DateTimes::make(longAgo, QTime(8, 0)));
        const Run run = ctl(
            db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"), QStringLiteral("0002")});
        // Told, and punched all the same.
        QCOMPARE(run.code, 0);
        // The notice goes to the error stream although the command succeeds, so it does not mix
        // with the punch printed on the output stream.
        QCOMPARE(run.err,
                 QStringLiteral("退勤時刻の打刻漏れがあります（%1）。\n").arg(DateTimes::dateText(longAgo)));
        // The old open card and the one of today. The old card is only mentioned and keeps its
        // arrival.
        QCOMPARE(
            m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 2 AND IN_TIME IS NOT NULL")),
            2);
    }

    void missingOfUnknownOrRetiredEmployee_data() { unknownAndRetiredEmployees_data(); }

    void missingOfUnknownOrRetiredEmployee()
    {
        QFETCH(QString, code);
        const Run run = ctl(db() + QStringList{QStringLiteral("missing"), QStringLiteral("--month"),
                                               QStringLiteral("2021-03"), QStringLiteral("--code"), code});
        QCOMPARE(run.code, int(ClockLogCtl::NotFound));
        QCOMPARE(run.out, QString());
        // One line of explanation, and an empty listing, so that an unknown code is not mistaken
        // for an employee without missing punches.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    }

    void exportsCheckThePassword()
    {
        // Differs from the stored password only in the capital letter, so a comparison that
        // ignores case would let it through.
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "Kanri");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("x.txt"));
        const Run run = ctl(db() + QStringList{QStringLiteral("export-cards"), QStringLiteral("--month"),
                                               QStringLiteral("2021-03"), QStringLiteral("--all"),
                                               QStringLiteral("--out"), file});
        QCOMPARE(run.code, int(ClockLogCtl::Refused));
        QCOMPARE(run.err, QStringLiteral("パスワードが違います！\n"));
        // The password is checked before the output is opened, so a refusal does not leave an
        // empty file behind.
        QVERIFY(!QFile::exists(file));
        QVERIFY(!run.err.contains(QStringLiteral("Kanri")));
    }

    // Once ClockLog has stored the password's hash, the hash decides for clocklogctl too.
    void passwordHashDecides_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("code");
        // init() has put "kanri" into the plain column and the test adds a hash of another
        // password. Each row gives one of the two, so the outcome shows which of them is used.
        QTest::newRow("the hashed password") << QStringLiteral("Hashed-1") << int(ClockLogCtl::Success);
        QTest::newRow("the plain column's text") << QStringLiteral("kanri") << int(ClockLogCtl::Refused);
    }

    void passwordHashDecides()
    {
        QFETCH(QString, given);
        QFETCH(int, code);
        {
            // The block ends the connection before the tool runs, so the tool reads the hash
            // through its own attachment.
            auto connection = m_db->connection();
            AdminPasswordHash::write(*connection, QStringLiteral("Hashed-1"));
            connection->disconnect();
        }
        qputenv("CLOCKLOG_ADMIN_PASSWORD", given.toUtf8());
        const Run run = ctl(db() + QStringList{QStringLiteral("history"), QStringLiteral("--month"),
                                               QStringLiteral("2021-03"), QStringLiteral("--all")});
        // The month has no history, so a correct password gives code 0 and silence; only the
        // refusal writes to the error stream.
        QCOMPARE(run.code, code);
        QCOMPARE(run.err,
                 code == int(ClockLogCtl::Refused) ? QStringLiteral("パスワードが違います！\n") : QString());
    }

    void unwritableOutput()
    {
        // The folder does not exist, so the file cannot be created, even when the test runs as
        // root and permissions would not stop it.
        const QString file = m_db->folder() + QStringLiteral("/missing/x.txt");
        const Run run = ctl(db() + QStringList{QStringLiteral("export-cards"), QStringLiteral("--month"),
                                               QStringLiteral("2021-03"), QStringLiteral("--all"),
                                               QStringLiteral("--out"), file});
        QCOMPARE(run.code, int(ClockLogCtl::FileError));
        QCOMPARE(run.err,
                 file + QStringLiteral("は他のアプリケーションで使用されているので書き込めません。\n"));
    }

    void backupAndRestore()
    {
        QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("copy.gbk"));
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("backup"), QStringLiteral("--out"), backup}).code, 0);
        QVERIFY(QFileInfo(backup).size() > 0);
        // Makes the restored state distinguishable from the present one: without it, a restore
        // that did nothing would also leave three employees.
        m_db->exec(QStringLiteral("DELETE FROM T_SYAIN"));
        {
            // Another client attached: refused.
            auto other = m_db->connection();
            const Run refused =
                ctl(db() + QStringList{QStringLiteral("restore"), QStringLiteral("--from"), backup});
            QCOMPARE(refused.code, int(ClockLogCtl::Refused));
            QCOMPARE(refused.err, QStringLiteral("他にデータベース接続者がいるのでリストアできません。\n"));
        }
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("restore"), QStringLiteral("--from"), backup}).code,
                 0);
        // All three employees of init() are back, the retired one included.
        QCOMPARE(m_db->count(QStringLiteral("T_SYAIN")), 3);
    }

    void backupRunsOnlyTheRealGbak_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        // This one has harmless permissions and fails by its name alone. The other two have the
        // right name and fail by their mode: 0777 lets everyone write and 0775 lets the group.
        QTest::newRow("another name") << "backup-helper" << 0755;
        QTest::newRow("gbak that others can change") << "gbak" << 0777;
        QTest::newRow("gbak that the group can change") << "gbak" << 0775;
    }

    void backupRunsOnlyTheRealGbak()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QTemporaryDir dir;
        // The script creates this file when it runs, so its absence at the end proves that the
        // program was not started at all.
        const QString marker = dir.filePath(QStringLiteral("ran"));
        const QString tool = dir.filePath(name);
        {
            // The block closes the file, which writes out the buffered script before the mode is
            // set and the tool looks at it.
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\nenv > '%1'\n").arg(marker).toLocal8Bit());
        }
        // chmod sets the mode exactly, whereas a mode given on creation would lose the bits of the
        // umask and the rows with 0777 and 0775 might not be what they claim.
        QCOMPARE(::chmod(QFile::encodeName(tool).constData(), mode_t(mode)), 0);
        {
            SettingsStore store;
            // This setting names the gbak to use. It must be synced to disk, since the tool reads
            // it through a SettingsStore of its own.
            store.writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, tool);
            QVERIFY(store.sync());
        }
        // A failed check returns from the function early, and the guard still removes the setting
        // then.
        const auto forget = qScopeGuard([] {
            SettingsStore store;
            store.remove(SettingsKeys::Path, SettingsKeys::GBAKPath);
            store.sync();
        });
        const Run run = ctl(db() + QStringList{QStringLiteral("backup"), QStringLiteral("--out"),
                                               dir.filePath(QStringLiteral("x.gbk"))});
        QCOMPARE(run.code, int(ClockLogCtl::ToolError));
        // The message must name the program that was turned down, so that the user can find the
        // setting behind it.
        QVERIFY2(run.err.contains(tool), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(marker));
    }

    void targetThatIsNotARegularFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        // The arguments end with --out and lack its value on purpose: the test appends the path,
        // which is known only once the database folder exists.
        QTest::newRow("export-cards")
            << QStringList{"export-cards", "--month", "2021-03", "--all", "--out"}
            << QStringLiteral("は他のアプリケーションで使用されているので書き込めません。");
        QTest::newRow("export-xls") << QStringList{"export-xls", "--month", "2021-03",
                                                   "--code",     "0001",    "--out"}
                                    << QStringLiteral("通常のファイルではない");
        QTest::newRow("backup") << QStringList{"backup", "--out"} << QStringLiteral("通常のファイルではない");
    }

    void targetThatIsNotARegularFile()
    {
        // As /dev/full would be, which root would otherwise replace with a regular file.
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        // A named pipe needs no special rights to make and exists like a file without being a
        // regular one. A plain blocking open for writing would wait for a reader that does not
        // come here, so a tool without the check would hang.
        const QString fifo = m_db->folder() + QStringLiteral("/pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const Run run = ctl(db() + arguments + QStringList{fifo});
        QVERIFY2(run.code == int(ClockLogCtl::FileError), qPrintable(run.err));
        QVERIFY2(run.err.contains(fifo) && run.err.contains(says), qPrintable(run.err));
        const QFileInfo after(fifo);
        // The pipe must still be there as a pipe. Writing to a temporary file and renaming it over
        // the target would have replaced it with a regular file.
        QVERIFY(after.exists() && !after.isFile() && !after.isSymLink());
    }

    void fullDiskKeepsTheOldExport()
    {
        // Room for last month's file and nothing more.
        SmallFileSystem disk(4);
        if (!disk.isMounted())
            QSKIP("cannot mount a small tmpfs here (needs root)");
        // May 2024 alone has 62 of these cards, which together with the header must be more than
        // the small disk can take next to the old file.
        addCards(300);
        const QString file = disk.filePath(QStringLiteral("cards.txt"));
        writeContents(file, "last month's export");

        const Run run = ctl(db() + QStringList{QStringLiteral("export-cards"), QStringLiteral("--month"),
                                               QStringLiteral("2024-05"), QStringLiteral("--all"),
                                               QStringLiteral("--out"), file});
        QCOMPARE(run.code, int(ClockLogCtl::FileError));
        QCOMPARE(run.err, QStringLiteral("書込みに失敗しました。\n"));
        // The old export survives whole, so the new one may replace it only after it has been
        // written completely.
        QCOMPARE(contents(file), QByteArray("last month's export"));
        // Hidden files are listed too, so a partial file left behind under a name with a leading
        // dot would be noticed.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("cards.txt")));

        // The same export fits elsewhere: the disk, not the data, failed it.
        const QString roomy = m_db->folder() + QStringLiteral("/cards.txt");
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("export-cards"), QStringLiteral("--month"),
                                        QStringLiteral("2024-05"), QStringLiteral("--all"),
                                        QStringLiteral("--out"), roomy})
                     .code,
                 0);
        // Shows that the export is of real size and that the failure above was not caused by an
        // empty or broken one.
        QVERIFY(contents(roomy).count('\n') > 30);
    }

    void interruptedBackupEndsItsGbak_data()
    {
        QTest::addColumn<int>("signalNumber");
        // The first two can be caught by the program, which then cleans up. SIGKILL cannot, so
        // that row expects gbak to end but not the partial file to be gone.
        QTest::newRow("Ctrl-C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }

    void interruptedBackupEndsItsGbak()
    {
        QFETCH(int, signalNumber);
        // Needs the built program: a signal sent to the in-process ctl() would hit the test
        // itself.
        QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
        const QString file = m_db->folder() + QStringLiteral("/cards.gbk");
        writeContents(file, "the backup of yesterday");
        // Lists the partial files that a backup writes next to its target before replacing it. It
        // is a lambda because the answer changes while the test runs.
        auto parts = [&] {
            return QDir(m_db->folder())
                .entryList({QStringLiteral("cards.gbk.clocklog-part-*")}, QDir::Files | QDir::Hidden);
        };
        // The gbak the tool finds on its PATH has begun its file and waits there.
        ToolStandIn gbak;
        gbak.writePart("GBAK-PART");
        gbak.holdAtStart();
        QVERIFY(gbak.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Puts the folder of the prepared gbak first, so it is found before an installed one, and
        // keeps the rest of the PATH. Only the child process gets this environment; the test's own
        // stays as it was.
        environment.insert(QStringLiteral("PATH"),
                           gbak.folder() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));

        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(program(), db() + QStringList{QStringLiteral("backup"), QStringLiteral("--out"), file});
        QVERIFY(tool.waitForStarted());
        // Waits until gbak is running and its partial file exists. A signal sent earlier could
        // reach the tool before there is anything to end or to clean up.
        QTRY_VERIFY_WITH_TIMEOUT(gbak.isHeld() && !parts().isEmpty(), 60000);
        const qint64 held = gbak.heldPid();
        // Exactly one child, and it is the held gbak, so the check further down that this process
        // ended covers everything the tool had started.
        QCOMPARE(TestEnvironment::childProcesses(tool.processId()), QList<qint64>{held});
        QCOMPARE(::kill(pid_t(tool.processId()), signalNumber), 0);

        // The tool ends at once, by the signal, and takes gbak with it.
        QVERIFY2(tool.waitForFinished(20000), "clocklogctl still runs after the signal");
        // QProcess reports CrashExit when a process was ended by a signal. A tool that caught the
        // signal and then returned an ordinary exit code would give NormalExit and fail here.
        QCOMPARE(tool.exitStatus(), QProcess::CrashExit);
        // Polled instead of checked once, because gbak may end a moment after its parent.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnvironment::processEnded(held), 10000);
        // Asked to end, never killed outright: by the tool itself after Ctrl-C or SIGTERM, by
        // the death signal when the tool was killed.
        QCOMPARE(gbak.signalsReceived(), QList<int>{SIGTERM});
        // Holds for all three signals, SIGKILL too: the old backup is not touched until a new one
        // is complete.
        QCOMPARE(contents(file), QByteArray("the backup of yesterday"));
        if (signalNumber != SIGKILL) {
            // It cleaned up behind itself.
            QCOMPARE(parts(), QStringList());
            const QByteArray said = tool.readAllStandardError();
            QVERIFY2(QString::fromUtf8(said).contains(QStringLiteral("中断")), said.constData());
        }
        // The next backup removes what a killed one left and replaces the file.
        QCOMPARE(ctl(db() + QStringList{QStringLiteral("backup"), QStringLiteral("--out"), file}).code, 0);
        QCOMPARE(parts(), QStringList());
        QVERIFY(contents(file) != QByteArray("the backup of yesterday"));
    }

    void punchesFromTwoProcessesAtOnce()
    {
        // The local name hides the function, so the function is called with :: in front.
        const QString program = ::program();
        if (!QFileInfo::exists(program))
            QSKIP("clocklogctl is not built");
        // Returns as soon as the process has been launched, so two calls in a row run side by
        // side. The processes are children of the test object, which deletes them at its end.
        auto start = [&](const QString &code) {
            auto *process = new QProcess(this);
            process->start(program,
                           db() + QStringList{QStringLiteral("punch-in"), QStringLiteral("--code"), code});
            return process;
        };
        // Different employees: both stored.
        QProcess *a = start(QStringLiteral("0001"));
        QProcess *b = start(QStringLiteral("0002"));
        // Both are started before either is waited for; waiting after each start would run them
        // one after the other.
        QVERIFY(a->waitForFinished(60000) && b->waitForFinished(60000));
        QCOMPARE(a->exitCode(), 0);
        QCOMPARE(b->exitCode(), 0);
        // The same employee twice at once: one punch, the other refused.
        QProcess *c = start(QStringLiteral("0001"));
        QProcess *d = start(QStringLiteral("0001"));
        QVERIFY(c->waitForFinished(60000) && d->waitForFinished(60000));
        // Employee 0001 already has the arrival made above, so both of these are refused and the
        // count stays at two. The race for a free card follows below.
        QCOMPARE(c->exitCode(), int(ClockLogCtl::Refused));
        QCOMPARE(d->exitCode(), int(ClockLogCtl::Refused));
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("IN_TIME IS NOT NULL")), 2);

        // Takes back the arrival of employee 2 but keeps the blank cards of the period, so the
        // next two processes compete for one existing card.
        m_db->exec(QStringLiteral("UPDATE T_CLOCKLOG SET IN_TIME = NULL WHERE SYAIN_ID = 2"));
        QProcess *e = start(QStringLiteral("0002"));
        QProcess *f = start(QStringLiteral("0002"));
        QVERIFY(e->waitForFinished(60000) && f->waitForFinished(60000));
        // Which process wins is left open, so the test counts the outcomes: exactly one success
        // and exactly one refusal.
        QCOMPARE(QList<int>({e->exitCode(), f->exitCode()}).count(0), 1);
        QCOMPARE(QList<int>({e->exitCode(), f->exitCode()}).count(int(ClockLogCtl::Refused)), 1);
        QCOMPARE(
            m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 2 AND IN_TIME IS NOT NULL")),
            1);
    }

    void everyCommandAttachesOnce_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("punch-in") << QStringList{"punch-in", "--code", "0001"};
        QTest::newRow("export-cards") << QStringList{"export-cards", "--month", "2026-12",
                                                     "--all",        "--out",   QStringLiteral("cards.txt")};
        QTest::newRow("missing") << QStringList{"missing", "--month", "2026-12", "--all"};
    }

    void everyCommandAttachesOnce()
    {
        // Each attachment is a whole attach and, on a server, its authentication: the
        // database writes down every one it accepts.
        QFETCH(QStringList, command);
        // Turns the bare file name from the data row into a path in the database folder. Commands
        // without that name pass through unchanged.
        command.replaceInStrings(QStringLiteral("cards.txt"), m_db->folder() + QStringLiteral("/cards.txt"));
        // The table has to exist before the trigger is created, since the trigger body refers to
        // it.
        m_db->exec(QStringLiteral("CREATE TABLE T_ATTACHED (N INTEGER)"));
        m_db->exec(QStringLiteral("CREATE TRIGGER TR_ATTACHED ON CONNECT AS BEGIN "
                                  "INSERT INTO T_ATTACHED (N) VALUES (CURRENT_CONNECTION); END"));
        // Removes what the connections of the setup may have left, so that the count begins with
        // the command under test.
        m_db->exec(QStringLiteral("DELETE FROM T_ATTACHED"));
        const Run run = ctl(db() + command);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // The seeding connection of count() is written down too.
        QCOMPARE(m_db->count(QStringLiteral("T_ATTACHED")), 1 + 1);
    }
};

// Makes a QCoreApplication without a display, which is enough here and is needed for
// applicationFilePath() and QProcess. The .moc include below belongs to it, because a class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_ClockLogCtl)
#include "tst_clocklogctl.moc"

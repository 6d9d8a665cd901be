/*
 * Checks on a running Firebird server what the database user made by ServerSetup::run can do and
 * what it is refused. initTestCase sets up one database that every test but ctlServerSetup shares,
 * so rows written by one test are still there for the next. The tests act as the PCs' user and use
 * the fixture's own account where they need an administrator. ctlServerSetup runs the command line
 * program on a database of its own; its password prompts are answered by a reader that useSecrets
 * installs and that notes each label it is asked for.
 */
#include "acceptingprompter.h"
#include "ctlrun.h"
#include "fbtestserver.h"

#include "adminpasswordhash.h"
#include "cardhistoryquery.h"
#include "cardsheet.h"
#include "clockpunch.h"
#include "closingschema.h"
#include "consoleinteraction.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fberror.h"
#include "metadatacheck.h"
#include "payperiodclosing.h"
#include "serversetup.h"
#include "testdatabase.h"
#include "wrongpassworddelay.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The password contains an apostrophe, which has to be doubled inside an SQL literal: Pc-pass'1 is
// written 'Pc-pass''1'. A statement that took it over unchanged would end the literal too early.
const DatabaseAccount kPc{QStringLiteral("CLOCKLOG_PC"), QStringLiteral("Pc-pass'1")};

} // namespace

// The PCs' own database user on a server: it punches and edits as before, but it cannot
// switch the history's trigger off, write the history itself or change any definition.
class tst_PcUser : public QObject
{
    Q_OBJECT

private:
    FbTestServer m_server = FbTestServer::fixture();
    QString m_location;
    // Labels of the prompts shown since the last useSecrets, in the order they were asked.
    QStringList m_secretsAsked;
    // What the reader answers to every prompt; without a value it stands for a prompt that gets no
    // answer.
    std::optional<QString> m_sysdbaAnswer;

    // Starts a new step: sets the answer and forgets the earlier labels, so a test can count the
    // prompts of the next command alone. The reader captures this object and stays installed after
    // the call, until cleanupTestCase takes it out.
    void useSecrets(std::optional<QString> sysdba)
    {
        m_sysdbaAnswer = std::move(sysdba);
        m_secretsAsked.clear();
        ConsoleInteraction::setSecretReader([this](const QString &label) {
            m_secretsAsked << label;
            return m_sysdbaAnswer;
        });
    }

    // Returns the location of the new database, or an empty string when the setup failed. The
    // caller has to check that, because QVERIFY leaves with a plain return and cannot be used in a
    // function that returns a value.
    QString setUpDatabase(const QString &fileName)
    {
        const QString location = m_server.createAttendanceDatabase(fileName);
        FbTestServer::addEmployee(location, 1, QStringLiteral("0001"), QStringLiteral("打刻 一郎"));
        ServerSetup::Request request{location, {}, FbTestServer::account(), kPc.user, kPc.password};
        const ServerSetup::Report report = ServerSetup::run(request);
        if (!report.ok)
            qWarning() << report.failure;
        return report.ok ? location : QString();
    }

    // Reads the first column of the first row as the server's administrator, over a connection
    // opened just for this, so the check does not depend on the rights under test. The result is
    // an invalid QVariant when no row matches.
    static QVariant sysdbaValue(const QString &location, const QString &sql)
    {
        FbConnection db(QStringLiteral("SYSDBA_CHECK"));
        db.setDatabase(location);
        db.setAccount(FbTestServer::account());
        db.connect();
        const FbResult rows = db.query(sql);
        db.disconnect();
        return rows.rows.isEmpty() ? QVariant() : rows.rows.first().value(0);
    }

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        // The punch test below offers a wrong administrator password; with no delay it costs no
        // waiting.
        WrongPasswordDelay::setDuration(std::chrono::milliseconds(0));
        QVERIFY2(m_server.isConfigured(), "run through ctest: the fbserver fixture starts the server");
        m_location = setUpDatabase(QStringLiteral("PCUSER.FDB"));
        // A failure here makes Qt Test skip all the tests, which could do nothing without the
        // shared database.
        QVERIFY(!m_location.isEmpty());
    }

    // The reader holds a pointer to this object, so it must not stay installed beyond it.
    void cleanupTestCase() { ConsoleInteraction::setSecretReader({}); }

    void refusedToThePcUser_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("switch the history trigger off")
            << QStringLiteral("ALTER TRIGGER TR_CLOCKLOG_RIREKI INACTIVE");
        QTest::newRow("drop the closed periods' trigger") << QStringLiteral("DROP TRIGGER TR_CLOCKLOG_SHIME");
        QTest::newRow("write history")
            << QStringLiteral("INSERT INTO T_CLOCKLOG_RIREKI (RIREKI_ID, HENKOU_TIME, HENKOU_KBN, CARD_ID) "
                              "VALUES (999, CURRENT_TIMESTAMP, 'U', 1)");
        QTest::newRow("change history") << QStringLiteral("UPDATE T_CLOCKLOG_RIREKI SET TANMATSU = 'x'");
        QTest::newRow("delete history") << QStringLiteral("DELETE FROM T_CLOCKLOG_RIREKI");
        // The user may read, insert and update this table, as the grants listed in ctlServerSetup
        // show, but not delete from it. On the history table it has SELECT alone, so the three
        // statements above fail for want of a right on the table.
        QTest::newRow("drop the password's hash") << QStringLiteral("DELETE FROM T_KANRI_HASH");
        QTest::newRow("add a trigger") << QStringLiteral(
            "CREATE TRIGGER TR_X FOR T_CLOCKLOG BEFORE UPDATE AS BEGIN NEW.OUT_TIME = NEW.OUT_TIME + 1; END");
        QTest::newRow("add a column") << QStringLiteral("ALTER TABLE T_CLOCKLOG ADD X INTEGER");
        QTest::newRow("a table") << QStringLiteral("CREATE TABLE T_X (A INTEGER)");
        QTest::newRow("grant itself")
            << QStringLiteral("GRANT INSERT ON T_CLOCKLOG_RIREKI TO USER CLOCKLOG_PC");
        QTest::newRow("drop the history") << QStringLiteral("DROP TABLE T_CLOCKLOG_RIREKI");
    }

    void refusedToThePcUser()
    {
        QFETCH(QString, sql);
        FbConnection pc(QStringLiteral("PC"));
        pc.setDatabase(m_location);
        pc.setAccount(kPc);
        pc.connect();
        // The outcome is only noted inside the catch and judged after the disconnect, so a failed
        // check cannot leave the connection open.
        bool refused = false;
        QString why;
        try {
            pc.execute(sql);
        } catch (const FbError &error) {
            refused = true;
            why = error.message();
        }
        pc.disconnect();
        QVERIFY2(refused, qPrintable(sql));
        // Firebird names the missing right; a DDL statement says only that it failed.
        QVERIFY2(why.contains(QStringLiteral("no permission")) || why.contains(QStringLiteral(" failed")),
                 qPrintable(why));
        // An error alone does not prove that nothing happened, so the system tables are read as
        // well. All three checks run after every statement, not just after the one they match: no
        // table T_X, no trigger TR_X, and the history's trigger still active.
        QCOMPARE(sysdbaValue(m_location, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                                        "RDB$RELATION_NAME = 'T_X'"))
                     .toInt(),
                 0);
        QCOMPARE(sysdbaValue(m_location, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE "
                                                        "RDB$TRIGGER_NAME = 'TR_X'"))
                     .toInt(),
                 0);
        // Firebird keeps 0 for an active trigger and 1 for an inactive one; COALESCE counts a NULL
        // as active.
        QCOMPARE(sysdbaValue(m_location,
                             QStringLiteral("SELECT COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM "
                                            "RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TR_CLOCKLOG_RIREKI'"))
                     .toInt(),
                 0);
    }

    // Punching in and out works as the PCs' user, and the history names it.
    void punchesAsThePcUser()
    {
        DataModules modules(kPc);
        FbTestServer::useDatabase(modules, m_location);
        AcceptingPrompter prompter;
        const QDate day(2026, 12, 7);
        const QDateTime in = DateTimes::make(day, QTime(9, 0));
        const QDateTime out = DateTimes::make(day, QTime(18, 0));
        for (const QDateTime &time : {in, out}) {
            // A new sheet for each punch makes the second one start from what the database holds
            // after the first, not from rows left in memory.
            CardSheet sheet(modules.DM_db_m, modules.DM_db_lookup);
            sheet.setToday(day);
            // The sheet is asked which month the day belongs to, so the test does not assume it is
            // the calendar month.
            const auto [year, month] = sheet.monthContaining(day);
            sheet.setYearMonth(year, month);
            QCOMPARE(sheet.setEmployeeText(
                         CardSheet::listText(QStringLiteral("0001"), QStringLiteral("打刻 一郎"))),
                     CardSheet::OpenResult::Opened);
            ClockPunch punch(sheet, modules.DM_db_m, modules.DM_db_lookup, prompter);
            const ClockPunch::Result result = time == in ? punch.A_IN_TIME(time) : punch.A_OUT_TIME(time);
            QCOMPARE(result.outcome, ClockPunch::Outcome::Stored);
        }
        // Finds the card by its being the only one with an IN_TIME. That holds as long as no
        // earlier test punches in this shared database; otherwise the first row could be another
        // card.
        const int card =
            modules.DM_db_m.SQLC_DB
                .query(QStringLiteral("SELECT CARD_ID FROM T_CLOCKLOG WHERE IN_TIME IS NOT NULL"))
                .rows.first()
                .value(0)
                .toInt();
        const QList<CardChange> changes =
            CardHistoryQuery::ofCard(modules.DM_db_m.SQLC_DB, card, CardHistoryQuery::Order::OldestFirst);
        // One entry for each punch and none for opening the sheets. With the oldest first, entry 0
        // is the punch in at 9:00 and entry 1 the punch out at 18:00.
        QCOMPARE(changes.size(), 2);
        for (const CardChange &change : changes) {
            QCOMPARE(change.user, kPc.user);
            QCOMPARE(change.changeKind, QStringLiteral("punch"));
        }
        QCOMPARE(changes.at(0).after.inTime, in);
        QCOMPARE(changes.at(1).after.outTime, out);

        // The company record, which the punch reads, holds the plain password: the PCs' user
        // reads it too (Firebird 3 grants SELECT per table). What the program checks is the hash.
        AdminPasswordHash::write(modules.DM_db_m.SQLC_DB, QStringLiteral("Kanri-9"));
        QVERIFY(modules.DM_db_lookup.kanriPasswordMatches(QStringLiteral("Kanri-9")));
        // The update itself goes through, since the user holds UPDATE on T_KAISYA. The point is
        // the next line: the changed column must not make the new text pass as the password.
        modules.DM_db_m.SQLC_DB.execute(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = 'forged'"));
        QVERIFY(!modules.DM_db_lookup.kanriPasswordMatches(QStringLiteral("forged")));
        modules.DM_db_m.SQLC_DB.disconnect();
    }

    // The PCs' user closes and reopens a period, and the history names it: the closing's
    // trigger writes the history rows with rights of its own.
    void closesAsThePcUser()
    {
        FbConnection pc(QStringLiteral("PC"));
        pc.setDatabase(m_location);
        pc.setAccount(kPc);
        pc.connect();
        // October lies apart from the December day that the punch test uses, so closing it does
        // not get in the way of those punches.
        QVERIFY(
            PayPeriodClosing::close(pc, QStringLiteral("2026-10"), QDate(2026, 10, 1), QDate(2026, 10, 31)));
        QVERIFY(PayPeriodClosing::reopen(pc, QStringLiteral("2026-10"), QStringLiteral("打刻の修正")));
        // The history table also holds the rows of the punch test; the period's name keeps them
        // out. Ordering by RIREKI_ID puts the closing before the reopening.
        const FbResult rows = pc.query(QStringLiteral("SELECT HENKOU_KBN, DB_USER FROM T_CLOCKLOG_RIREKI "
                                                      "WHERE SHIME_NENGETSU = '2026-10' ORDER BY RIREKI_ID"));
        pc.disconnect();
        QCOMPARE(rows.rows.size(), 2);
        QCOMPARE(rows.rows.at(0).value(0).toString(), QLatin1String(ClosingSchema::HistoryClosed));
        QCOMPARE(rows.rows.at(1).value(0).toString(), QLatin1String(ClosingSchema::HistoryReopened));
        for (const QVector<QVariant> &row : rows.rows)
            QCOMPARE(row.value(1).toString(), kPc.user);
    }

    // A user who administers the server keeps every right whatever is revoked: refused.
    void serverAdministratorIsRefused()
    {
        FbConnection admin(QStringLiteral("ADMIN"));
        admin.setDatabase(m_location);
        admin.setAccount(FbTestServer::account());
        admin.connect();
        // Users belong to the server and not to one database, so BOSS may still exist from an
        // earlier run. CREATE OR ALTER then gives it the known password again instead of failing.
        admin.execute(
            QStringLiteral("CREATE OR ALTER USER BOSS PASSWORD 'Boss-1' GRANT ADMIN ROLE USING PLUGIN Srp"));
        admin.disconnect();
        // The name is passed in lower case and comes back as BOSS in the message. The password
        // differs from the one just set, so a setup that changed it before refusing would be
        // noticed below.
        const ServerSetup::Report report = ServerSetup::run(
            {m_location, {}, FbTestServer::account(), QStringLiteral("boss"), QStringLiteral("Boss-2")});
        QVERIFY(!report.ok);
        QVERIFY2(report.failure.startsWith(QStringLiteral("BOSS はサーバーの管理者かデータベースの所有者")),
                 qPrintable(report.failure));
        // Its password was left alone.
        FbConnection boss(QStringLiteral("BOSS"));
        boss.setDatabase(m_location);
        boss.setAccount({QStringLiteral("BOSS"), QStringLiteral("Boss-1")});
        // Logging in is the check itself: had the setup put Boss-2 in place, this connect would
        // fail.
        boss.connect();
        boss.disconnect();
    }

    // What the setup grants is what a restore accepts: a backup of this database restores.
    void restoreCheckKnowsTheRights()
    {
        QCOMPARE(MetadataCheck::differences(m_location, FbTestServer::account()), QStringList());
    }

    // One run in steps that build on each other: the setup stores the new account on this PC, the
    // backup and the upgrade then work with that account stored, and the last line puts the
    // administrator's account back. It needs its own database because it drops a table on the way.
    void ctlServerSetup()
    {
        const QString location = m_server.createAttendanceDatabase(QStringLiteral("CTLSETUP.FDB"));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("password"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The line break is not part of the password: the account stored further down must hold
        // Second-pc2 without it.
        f.write("Second-pc2\n");
        // Closing flushes the text to disk before the command opens the same file.
        f.close();
        useSecrets(QStringLiteral("masterkey"));
        const Run run =
            ctl({QStringLiteral("--db"), location, QStringLiteral("server-setup"), QStringLiteral("--user"),
                 QStringLiteral("clocklog_pc2"), QStringLiteral("--password-file"), file});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.code, 0);
        // Just one prompt, for SYSDBA: the new user's password came from the file and is not asked
        // for.
        QCOMPARE(m_secretsAsked, QStringList{QStringLiteral("SYSDBA のパスワード")});
        // The text is compared whole, so a grant added to or taken from the setup has to be
        // changed here too. Lines with an arrow are rights of a trigger or procedure, not of the
        // user. Through them TR_CLOCKLOG_RIREKI can insert into the history, on which the user
        // itself has only SELECT.
        QCOMPARE(run.out, QStringLiteral("データベースのユーザー CLOCKLOG_PC2 を作成しました。\n"
                                         "次の権限を付与しました（DDL の権限はありません）。\n"
                                         "  T_CLOCKLOG: SELECT, INSERT, UPDATE, DELETE\n"
                                         "  T_SYAIN: SELECT, INSERT, UPDATE, DELETE\n"
                                         "  T_KAISYA: SELECT, INSERT, UPDATE\n"
                                         "  T_CLOCKLOG_RIREKI: SELECT\n"
                                         "  T_IC_CARD: SELECT, INSERT, UPDATE, DELETE\n"
                                         "  T_ROUDOU_SETTEI: SELECT, INSERT, UPDATE\n"
                                         "  T_SYUKUJITSU: SELECT, INSERT, DELETE\n"
                                         "  T_SHIME: SELECT, INSERT, UPDATE\n"
                                         "  T_KANRI_HASH: SELECT, INSERT, UPDATE\n"
                                         "  STR_GET_CARD_ID: EXECUTE\n"
                                         "  STR_GET_SYAIN_ID: EXECUTE\n"
                                         "  TR_CLOCKLOG_SHIME → T_SHIME: SELECT\n"
                                         "  TR_CLOCKLOG_SHIME → EX_CLOCKLOG_SHIME: USAGE\n"
                                         "  TR_CLOCKLOG_RIREKI → T_CLOCKLOG_RIREKI: INSERT\n"
                                         "  TR_CLOCKLOG_RIREKI → SEQ_RIREKI_ID: USAGE\n"
                                         "  TR_CLOCKLOG_RIREKI → T_SYAIN: SELECT\n"
                                         "  TR_SHIME_RIREKI → T_CLOCKLOG_RIREKI: INSERT\n"
                                         "  TR_SHIME_RIREKI → SEQ_RIREKI_ID: USAGE\n"
                                         "  STR_GET_CARD_ID → SEQ_CARD_ID: USAGE\n"
                                         "この PC は CLOCKLOG_PC2 で接続します（%1）。\n")
                              .arg(DatabaseAccount::defaultFile()));
        const DatabaseAccount stored = DatabaseAccount::load();
        QCOMPARE(stored.user, QStringLiteral("CLOCKLOG_PC2"));
        QCOMPARE(stored.password, QStringLiteral("Second-pc2"));
        // The account file holds a password, so no permission bit for the group or for others may
        // be set. The owner's bits are left out of the mask and are not checked.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(DatabaseAccount::defaultFile()) & others, QFileDevice::Permissions());

        // From now on this PC works as that user; a backup needs SYSDBA, asked and not stored.
        FbTestServer::addEmployee(location, 1, QStringLiteral("0001"), QStringLiteral("打刻 一郎"));
        qputenv("CLOCKLOG_ADMIN_PASSWORD", "");
        // This time the prompt gets no answer: the command must end with code 2, say whose
        // password it needs and leave no backup file behind.
        useSecrets(std::nullopt);
        const QString backupFile = folder.filePath(QStringLiteral("pc.gbk"));
        const Run refused = ctl({QStringLiteral("--db"), location, QStringLiteral("backup"),
                                 QStringLiteral("--out"), backupFile});
        QCOMPARE(refused.code, 2);
        QVERIFY2(refused.err.contains(
                     QStringLiteral("バックアップには Firebird サーバーの管理者（SYSDBA）のパスワード"
                                    "が必要です。")),
                 qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(backupFile));
        useSecrets(QStringLiteral("masterkey"));
        const Run backedUp = ctl({QStringLiteral("--db"), location, QStringLiteral("backup"),
                                  QStringLiteral("--out"), backupFile});
        // The success message is written to the error stream, so that stream is not empty here
        // although the code is 0.
        QCOMPARE(backedUp.err, QStringLiteral("データベースのバックアップが完了しました。\n"));
        QCOMPARE(backedUp.code, 0);
        QCOMPARE(m_secretsAsked.size(), 1);
        QVERIFY(m_secretsAsked.first().startsWith(QStringLiteral("バックアップには")));
        QVERIFY(QFileInfo(backupFile).size() > 0);
        // The password typed for the backup served that one command; the stored account is still
        // the PCs' user.
        QCOMPARE(DatabaseAccount::load().user, QStringLiteral("CLOCKLOG_PC2"));

        // An upgrade that must add a table asks for SYSDBA too, and gives the PCs' user its
        // rights on the new table.
        FbConnection admin(QStringLiteral("ADMIN"));
        admin.setDatabase(location);
        admin.setAccount(FbTestServer::account());
        admin.connect();
        // Makes the database look as if it had not been upgraded to have this table yet. An
        // ordinary command such as employees must then notice it and create the table before doing
        // its work.
        admin.execute(QStringLiteral("DROP TABLE T_KANRI_HASH"));
        admin.disconnect();
        useSecrets(QStringLiteral("masterkey"));
        const Run upgraded = ctl({QStringLiteral("--db"), location, QStringLiteral("employees")});
        QCOMPARE(upgraded.err, QString());
        QCOMPARE(upgraded.code, 0);
        QCOMPARE(m_secretsAsked.size(), 1);
        QVERIFY(m_secretsAsked.first().startsWith(QStringLiteral("データベースの更新には")));
        FbConnection pc(QStringLiteral("PC"));
        pc.setDatabase(location);
        // Connects with the account stored on this PC, so the query below proves two things: the
        // table exists again, and the user may read it. The count is 0 because the new table
        // starts empty.
        pc.setAccount(DatabaseAccount::load());
        pc.connect();
        QCOMPARE(pc.query(QStringLiteral("SELECT COUNT(*) AS N FROM T_KANRI_HASH"))
                     .firstValue(QStringLiteral("N"))
                     .toInt(),
                 0);
        pc.disconnect();
        // The account file lies outside the test's database and outlives it; left as it was, a
        // later program on this PC would connect as CLOCKLOG_PC2.
        DatabaseAccount{QStringLiteral("SYSDBA"), QStringLiteral("masterkey")}.save();
    }
};

QTEST_GUILESS_MAIN(tst_PcUser)
#include "tst_pcuser.moc"

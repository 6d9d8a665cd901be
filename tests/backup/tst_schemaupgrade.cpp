/*
 * Brings databases of several older states up to the current definition and checks which isql
 * scripts that takes, what they contain and what they leave behind. Each test builds an old or
 * damaged database, points the program's connection at it and calls DB_UPDATE; a recording runner
 * keeps the program, arguments, environment and script of every tool run. The outcome is then read
 * from the system tables through separate short connections. Where a step succeeds, DB_UPDATE is
 * called a second time, because an upgrade must find its own work done and start no tool. Failing
 * steps must show their message and leave the data as it was, except for the index step, which
 * fails silently.
 */
#include "backuptesthelpers.h"
#include "pathoverride.h"
#include "runnerservices.h"

#include "firebirdtools.h"
#include "schemaupgrade.h"

#include "adminpasswordhash.h"
#include "cardhistoryschema.h"
#include "cardstore.h"
#include "closingschema.h"
#include "cp932.h"
#include "datetimes.h"
#include "iccardschema.h"
#include "schema.h"
#include "workingtimeschema.h"

#include "settingsdefaults.h"
#include "settingskeys.h"
#include "settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Expected when the first step fails, the one that adds HYOJI_MODE to T_KAISYA; the later steps
// must then not run.
const QString kStep1Error = QStringLiteral("ver.1.0.1 T_KAISYA 更新エラー");
const QString kHistoryError = QStringLiteral("ver.1.3.0 T_CLOCKLOG_RIREKI 更新エラー");

// The statement passed in has to name its count N and take one parameter :NAME. A separate
// attachment is used, so only committed changes are counted, and it is closed before returning
// because the date index step waits while others are attached.
int objectCount(const QString &location, const QString &sql, const QString &name)
{
    FbConnection c(QStringLiteral("OBJECTS"));
    c.setDatabase(location);
    c.setAccount(TestDatabase::account());
    c.connect();
    const int n = c.query(sql, {{QStringLiteral("NAME"), name}}).firstValue(QStringLiteral("N")).toInt();
    c.disconnect();
    return n;
}

// Names are compared as the catalogue stores them, which is in upper case for names created
// without quotes.
int tableCount(const QString &location, const QString &table)
{
    return objectCount(
        location, QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME"),
        table);
}

// Counts by name alone, whatever table the trigger belongs to and whether it is active or not.
int triggerCount(const QString &location, const QString &trigger)
{
    return objectCount(
        location, QStringLiteral("SELECT COUNT(*) AS N FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :NAME"),
        trigger);
}

// Indices of the card table whose first column is the date.
int dateIndexCount(const QString &location)
{
    // Position 0 is the first column of an index, so (CARD_DATE, SYAIN_ID) counts and (SYAIN_ID,
    // CARD_DATE) does not. The inactive flag may be null as well as 0 for an active index, hence
    // the COALESCE. An index has one first column and so is counted once at most.
    return objectCount(location,
                       QStringLiteral("SELECT COUNT(*) AS N FROM RDB$INDICES I "
                                      "JOIN RDB$INDEX_SEGMENTS G ON G.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                                      "WHERE I.RDB$RELATION_NAME = :NAME AND G.RDB$FIELD_POSITION = 0 "
                                      "AND G.RDB$FIELD_NAME = 'CARD_DATE' "
                                      "AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0"),
                       QStringLiteral("T_CLOCKLOG"));
}

// A database as the version before the correction history made it: today's definitions
// without the history's.
void createPreviousVersionDatabase(const QString &path)
{
    // Closing's history rows belong to the history too.
    const QStringList history = CardHistorySchema::statements() + ClosingSchema::historyStatements();
    FbConnection::createDatabase(path, TestDatabase::account());
    FbConnection c(QStringLiteral("PREVIOUS"));
    c.setDatabase(path);
    c.setAccount(TestDatabase::account());
    c.connect();
    for (const QString &statement : Schema::attendanceStatements()) {
        // Statements are recognised by their complete text. One is left out only if the history's
        // list holds exactly the same string.
        if (!history.contains(statement))
            c.execute(statement);
    }
    // One employee and one card give the later comparisons something to lose: 9:00 to 18:00 is 9.0
    // hours, less 1.0 for the break is 8.0.
    c.execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (1, '0001', :N)"),
              {{QStringLiteral("N"), QStringLiteral("山田 太郎")}});
    c.execute(
        QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, OUT_TIME, KINMU_TIME, "
                       "KYUKEI_TIME, JITSUDO_TIME, BIKOU) VALUES (1, 1, :D, :I, :O, 9.0, 1.0, 8.0, :R)"),
        {{QStringLiteral("D"), DateTimes::make(QDate(2026, 12, 1), QTime(0, 0))},
         {QStringLiteral("I"), DateTimes::make(QDate(2026, 12, 1), QTime(9, 0))},
         {QStringLiteral("O"), DateTimes::make(QDate(2026, 12, 1), QTime(18, 0))},
         {QStringLiteral("R"), QStringLiteral("直行")}});
    c.disconnect();
}

// Takes two parameters, table and column, and so cannot go through objectCount. The result is 1
// when the column exists, and 0 when the column or the whole table is missing.
int columnCount(const QString &location, const QString &table, const QString &column)
{
    FbConnection c(QStringLiteral("COLUMNS"));
    c.setDatabase(location);
    c.setAccount(TestDatabase::account());
    c.connect();
    const int n = c.query(QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS "
                                         "WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C"),
                          {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}})
                      .firstValue(QStringLiteral("N"))
                      .toInt();
    c.disconnect();
    return n;
}

// Points the program's attendance connection at another database file.
void switchDatabase(RunnerServices &services, const QString &location)
{
    // The old attachment ends before the location changes; the following connect then opens the
    // new file.
    services.db().disconnect();
    services.db().setDatabase(location);
    services.db().connect();
}

} // namespace

// Qt Test runs these slots in the order of their declaration. A slot ending in _data supplies the
// rows for the slot of the same name without the ending, which then runs once for each row.
class TestSchemaUpgrade : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every other slot, so the databases below are made in the prepared environment.
    void initTestCase() { TestDatabase::initEnvironment(); }

    void currentDatabaseNeedsNoTool();
    void firstVersionIsUpgradedOnce();
    void isqlBesidePickedGbakIsUsed();
    void missingIsqlOnOldDatabaseFails();
    void rejectedStatementIsReported();
    void connectLineThatCannotBeWritten_data();
    void connectLineThatCannotBeWritten();
    void scriptFolderThatCannotBeMade();
    void toolThatCannotStart();
    void otherErrorsAtTheColumnCheckRunNoScript_data();
    void otherErrorsAtTheColumnCheckRunNoScript();
    void aRefusedStatementEndsTheScript();
    void previousVersionGetsTheHistory();
    void aFailedHistoryScriptLeavesNothing();
    void historyGetsKindAndReason();
    void version13GetsTheWorkingTimeTables();
    void dateIndexStepFollowsTheCatalogue_data();
    void dateIndexStepFollowsTheCatalogue();
    void aDateIndexThatCannotBeMadeStopsNothing_data();
    void aDateIndexThatCannotBeMadeStopsNothing();
    void dateIndexWaitsForAStartWithoutOtherAttachments();
    void indicesMadeOnAnEmptyTableAreMeasuredOnce_data();
    void indicesMadeOnAnEmptyTableAreMeasuredOnce();
};

// The ordinary start: with everything in place the upgrade must not even look for a tool, show a
// message or open the progress display.
void TestSchemaUpgrade::currentDatabaseNeedsNoTool()
{
    RunnerServices services;
    QTemporaryDir empty;
    // The search path holds just an empty folder while this object lives, so an attempt to find
    // isql would fail and show a message.
    PathOverride path(empty.path());
    SchemaUpgrade upgrade(services);
    QVERIFY(upgrade.DB_UPDATE());
    QVERIFY(services.runner.calls.isEmpty());
    QVERIFY(services.script().messages().isEmpty());
    QVERIFY(services.base.progressCaptions.isEmpty());
}

// Follows the longest way, from the first version through all nine scripts, and compares what each
// run was given. The other tests start from later states and expect fewer runs.
void TestSchemaUpgrade::firstVersionIsUpgradedOnce()
{
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/OLD.FDB");
    BackupTestHelpers::createFirstVersionDatabase(old);
    switchDatabase(services, old);

    SchemaUpgrade upgrade(services);
    const QString scriptFolder = QFileInfo(upgrade.scriptPath()).absolutePath();
    // The folder is removed first so that the upgrade has to create it; further down it is
    // expected to exist while the script in it is gone.
    QDir(scriptFolder).removeRecursively();
    QCOMPARE(upgrade.scriptPath(),
             SettingsDefaults::documentsFolder() + QStringLiteral("/クロックログ/UPDATE.SQL"));

    // The two calls show both results of the check on the same table. The column that is missing
    // must give false without a message, since the list of messages is still empty after the
    // upgrade.
    QVERIFY(upgrade.COLUMN_EXISTS_CHK(QStringLiteral("SELECT KAISYA_NAME FROM T_KAISYA")));
    QVERIFY(!upgrade.COLUMN_EXISTS_CHK(QStringLiteral("SELECT HYOJI_MODE FROM T_KAISYA")));

    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.script().messageTexts(), QStringList());
    // One caption for each of the nine steps. The depth of 0 shows that every progress display
    // that was opened has also been closed.
    QCOMPARE(services.base.progressCaptions, QStringList(9, QStringLiteral("データベース更新中．．．")));
    QCOMPARE(services.base.progressDepth, 0);

    QCOMPARE(services.runner.calls.size(), 9);
    // The path is in the encoding of the file system, as isql opens it by those bytes. SET NAMES
    // SJIS concerns the text of the statements and not this path.
    const QByteArray connect = "CONNECT \"" + QFile::encodeName(old) + "\" USER \"SYSDBA\";\r\n";
    // BAIL comes first, so that a refused ALTER ends the script before the UPDATE, which would
    // overwrite the display mode. Lines end in CR LF, and the script closes with COMMIT and EXIT.
    const QByteArray first = "SET BAIL ON;\r\nSET NAMES SJIS;\r\n" + connect +
                             "ALTER TABLE T_KAISYA\r\nADD HYOJI_MODE SMALLINT;\r\n"
                             "UPDATE T_KAISYA SET HYOJI_MODE = 60;\r\nCOMMIT;\r\nEXIT;\r\n";
    const QByteArray second = "SET BAIL ON;\r\nSET NAMES SJIS;\r\n" + connect +
                              "ALTER TABLE T_CLOCKLOG\r\nADD BIKOU VARCHAR(100);\r\nCOMMIT;\r\nEXIT;\r\n";
    QCOMPARE(services.runner.calls.at(0).script, first);
    QCOMPARE(services.runner.calls.at(1).script, second);
    // The body is taken from the schema's own lines, so what is compared here is the frame around
    // them and the position in the sequence. Latin-1 is enough because these lines are plain
    // ASCII.
    const QByteArray third = "SET BAIL ON;\r\nSET NAMES SJIS;\r\n" + connect +
                             CardHistorySchema::isqlLines().join(QStringLiteral("\r\n")).toLatin1() +
                             "\r\nCOMMIT;\r\nEXIT;\r\n";
    QCOMPARE(services.runner.calls.at(2).script, third);
    // With AUTODDL on, isql would commit after each definition. Switched off, table, sequence and
    // trigger stand or fall together, which the test of the failed history script relies on.
    QVERIFY(third.contains("SET AUTODDL OFF;\r\n"));
    // The terminator must change before the trigger, or isql would cut its body at the first
    // semicolon.
    QVERIFY(third.contains("SET TERM ^ ;\r\nCREATE TRIGGER TR_CLOCKLOG_RIREKI"));
    const QByteArray fourth = "SET BAIL ON;\r\nSET NAMES SJIS;\r\n" + connect +
                              IcCardSchema::isqlLines().join(QStringLiteral("\r\n")).toLatin1() +
                              "\r\nCOMMIT;\r\nEXIT;\r\n";
    QCOMPARE(services.runner.calls.at(3).script, fourth);
    // After the working-time tables, the closed periods' table and lock; its text is Japanese,
    // so the script is Windows-31J.
    const QByteArray sixth = "SET BAIL ON;\r\nSET NAMES SJIS;\r\n" + connect +
                             Cp932::encode(ClosingSchema::isqlLines().join(QStringLiteral("\r\n"))) +
                             "\r\nCOMMIT;\r\nEXIT;\r\n";
    // Index 5 is the sixth run. The fifth, at index 4, is not compared by text in this test.
    QCOMPARE(services.runner.calls.at(5).script, sixth);
    QVERIFY(sixth.contains("SET TERM ^ ;\r\nCREATE TRIGGER TR_CLOCKLOG_SHIME"));
    // Then the date index, and the card table's indices measured with it.
    const QByteArray seventh = "SET BAIL ON;\r\nSET NAMES SJIS;\r\n" + connect +
                               "CREATE INDEX IX_CLOCKLOG_DATE ON T_CLOCKLOG (CARD_DATE, SYAIN_ID);\r\n"
                               "COMMIT;\r\nSET TERM ^ ;\r\n";
    // Only the beginning and the end are fixed here. The index is committed before the block that
    // follows, so the block finds it in the catalogue.
    QVERIFY(services.runner.calls.at(6).script.startsWith(seventh));
    QVERIFY(services.runner.calls.at(6).script.endsWith("SET TERM ; ^\r\nCOMMIT;\r\nEXIT;\r\n"));
    // Then closing and reopening in the history: its columns and the trigger on T_SHIME.
    const QByteArray eighth = "SET BAIL ON;\r\nSET NAMES SJIS;\r\n" + connect +
                              Cp932::encode(ClosingSchema::historyIsqlLines().join(QStringLiteral("\r\n"))) +
                              "\r\nCOMMIT;\r\nEXIT;\r\n";
    // The history's extension for closing comes after both the history table of the third run and
    // the closing table of the sixth, since it changes the one and puts a trigger on the other.
    QCOMPARE(services.runner.calls.at(7).script, eighth);
    QVERIFY(eighth.contains("SET TERM ^ ;\r\nCREATE TRIGGER TR_SHIME_RIREKI"));
    // Last, the administrator password's hash.
    const QByteArray ninth = "SET BAIL ON;\r\nSET NAMES SJIS;\r\n" + connect +
                             AdminPasswordHash::isqlLines().join(QStringLiteral("\r\n")).toLatin1() +
                             "\r\nCOMMIT;\r\nEXIT;\r\n";
    QCOMPARE(services.runner.calls.at(8).script, ninth);
    // Every run gets the same two arguments. User and password travel in the environment, because
    // a command line can be read by other processes of the machine.
    for (const RecordingRunner::Call &call : std::as_const(services.runner.calls)) {
        QCOMPARE(call.arguments, QStringList({QStringLiteral("-i"), upgrade.scriptPath()}));
        QCOMPARE(QFileInfo(call.program).fileName(), QStringLiteral("isql-fb"));
        QCOMPARE(call.environment.value(QStringLiteral("ISC_USER")), QStringLiteral("SYSDBA"));
        QCOMPARE(call.environment.value(QStringLiteral("ISC_PASSWORD")), QStringLiteral("masterkey"));
        QCOMPARE(call.environment.value(QStringLiteral("LC_ALL")), QStringLiteral("C.UTF-8"));
        // The limit is passed with each run, so an isql that hangs cannot block the start for
        // ever.
        QCOMPARE(call.timeLimit, std::chrono::milliseconds(FirebirdTools::IsqlTimeLimit));
    }
    // These are the command lines seen on the running processes, not the arguments handed over, so
    // a password added on the way would be found as well.
    for (const RecordingRunner::Seen &child : std::as_const(services.runner.children))
        QVERIFY(!child.commandLine.contains("masterkey"));
    // The password belongs in the child's environment only. It must not be in the program's own,
    // neither during a run nor afterwards.
    QVERIFY(!services.runner.passwordInOwnEnvironment);
    QVERIFY(!qEnvironmentVariableIsSet("ISC_PASSWORD"));
    QVERIFY(QFileInfo(scriptFolder).isDir());
    // The script names the database and its user, and it is removed once it has run.
    QVERIFY(!QFileInfo::exists(upgrade.scriptPath()));

    // The program's own attachment sees the new columns, and the caches open over them.
    QVERIFY(upgrade.COLUMN_EXISTS_CHK(QStringLiteral("SELECT HYOJI_MODE FROM T_KAISYA")));
    QVERIFY(services.data().DM_db_lookup.Master_Open());
    // The value 60 comes from the first script's UPDATE; a column that was only added would be
    // null for the existing company row.
    QCOMPARE(services.data().DM_db_lookup.hyojiMode(), 60);
    const FbResult card = services.db().query(QStringLiteral("SELECT BIKOU, KINMU_TIME FROM T_CLOCKLOG"));
    QCOMPARE(card.rows.size(), 1);
    // The new remarks column is null for a card that existed before, and the working hours beside
    // it keep their 8.0.
    QVERIFY(card.rows.at(0).at(0).isNull());
    QCOMPARE(card.rows.at(0).at(1).toDouble(), 8.0);

    // A second start finds everything in place and starts no tool.
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.runner.calls.size(), 9);
    // The counts of 1 show that the objects are there after two calls.
    QCOMPARE(dateIndexCount(old), 1);
    QCOMPARE(tableCount(old, QStringLiteral("T_IC_CARD")), 1);
    QCOMPARE(tableCount(old, QStringLiteral("T_CLOCKLOG_RIREKI")), 1);
    QCOMPARE(triggerCount(old, QStringLiteral("TR_CLOCKLOG_RIREKI")), 1);
    QCOMPARE(triggerCount(old, QStringLiteral("TR_SHIME_RIREKI")), 1);
    QCOMPARE(columnCount(old, QStringLiteral("T_KAISYA"), QStringLiteral("HYOJI_MODE")), 1);
    QCOMPARE(columnCount(old, QStringLiteral("T_CLOCKLOG"), QStringLiteral("BIKOU")), 1);
}

// On a machine without the tools in the search path, isql is found in the folder of the gbak the
// user picked in the settings.
void TestSchemaUpgrade::isqlBesidePickedGbakIsUsed()
{
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/OLD.FDB");
    BackupTestHelpers::createFirstVersionDatabase(old);
    switchDatabase(services, old);

    QTemporaryDir tools;
    // Links are enough, as only the location of the two tools matters here.
    QVERIFY(QFile::link(QStringLiteral("/usr/bin/gbak"), tools.filePath(QStringLiteral("gbak"))));
    QVERIFY(QFile::link(QStringLiteral("/usr/bin/isql-fb"), tools.filePath(QStringLiteral("isql-fb"))));
    services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath,
                                 tools.filePath(QStringLiteral("gbak")));
    QTemporaryDir empty;
    // The path is emptied after the database has been made and stays so until the function ends. A
    // found isql can therefore come only from the folder of the links.
    PathOverride path(empty.path());

    QVERIFY(SchemaUpgrade(services).DB_UPDATE());
    QCOMPARE(services.runner.calls.size(), 9);
    QCOMPARE(services.runner.calls.at(0).program, tools.filePath(QStringLiteral("isql-fb")));
    QCOMPARE(columnCount(old, QStringLiteral("T_KAISYA"), QStringLiteral("HYOJI_MODE")), 1);
}

// No gbak is picked and the path is empty. The user gets two messages, the cause first and then
// the step that failed because of it.
void TestSchemaUpgrade::missingIsqlOnOldDatabaseFails()
{
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/OLD.FDB");
    BackupTestHelpers::createFirstVersionDatabase(old);
    switchDatabase(services, old);
    QTemporaryDir empty;
    PathOverride path(empty.path());

    QVERIFY(!SchemaUpgrade(services).DB_UPDATE());
    QCOMPARE(services.script().messageTexts(),
             QStringList({QStringLiteral("isql.exeが見つかりません。"), kStep1Error}));
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Error);
    QVERIFY(services.runner.calls.isEmpty());
    // The column is still missing, so the next start finds the same work to do.
    QCOMPARE(columnCount(old, QStringLiteral("T_KAISYA"), QStringLiteral("HYOJI_MODE")), 0);
}

void TestSchemaUpgrade::rejectedStatementIsReported()
{
    // The company "table" is a view: isql runs and ends, but the server refuses ALTER TABLE.
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/VIEW.FDB");
    // With the second argument true the database is made with a view in the place of the company
    // table, which ALTER TABLE cannot change.
    BackupTestHelpers::createFirstVersionDatabase(old, true);
    switchDatabase(services, old);

    SchemaUpgrade upgrade(services);
    QVERIFY(!upgrade.DB_UPDATE());
    QCOMPARE(services.runner.calls.size(), 1);
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    // The step's own text is followed by an empty line and what isql printed, so the reason given
    // by the server reaches the user.
    QVERIFY2(texts.at(0).startsWith(kStep1Error + QStringLiteral("\r\n\r\n")), qPrintable(texts.at(0)));
    QVERIFY2(texts.at(0).contains(QStringLiteral("T_KAISYA")), qPrintable(texts.at(0)));
    QVERIFY(!upgrade.lastToolOutput().isEmpty());
    // The script is removed after a failed run too.
    QVERIFY(!QFileInfo::exists(upgrade.scriptPath()));
    // The second step was not attempted.
    QCOMPARE(columnCount(old, QStringLiteral("T_CLOCKLOG"), QStringLiteral("BIKOU")), 0);
}

void TestSchemaUpgrade::connectLineThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("folder");
    // isql reads the connect line's path in the system's encoding (UTF-8), not Windows-31J.
    QTest::newRow("japanese folder") << QStringLiteral("データ");
    // A double quote would end the quoted path and let the rest run as statements.
    QTest::newRow("double quote") << QStringLiteral("a\"; DROP TABLE T_SYAIN; --");
}

// The location cannot be put into the CONNECT line, so the upgrade has to stop before it starts
// isql.
void TestSchemaUpgrade::connectLineThatCannotBeWritten()
{
    QFETCH(QString, folder);
    RunnerServices services;
    const QString old =
        services.base.database.folder() + QLatin1Char('/') + folder + QStringLiteral("/OLD.FDB");
    BackupTestHelpers::createFirstVersionDatabase(old);
    switchDatabase(services, old);

    SchemaUpgrade upgrade(services);
    QVERIFY(!upgrade.DB_UPDATE());
    QVERIFY(services.runner.calls.isEmpty());
    const QStringList texts = services.script().messageTexts();
    // First the reason, ending with the full path so that the user sees which location is meant,
    // then the step's error.
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.at(0).startsWith(QStringLiteral("データベースの更新スクリプトに接続先を書き込めません。")));
    QVERIFY(texts.at(0).endsWith(old));
    QCOMPARE(texts.at(1), kStep1Error);
    QVERIFY(!QFileInfo::exists(upgrade.scriptPath()));
    // The employee table still exists with its one row, so nothing from the folder's name ran as a
    // statement.
    QCOMPARE(BackupTestHelpers::snapshot(old).value(QStringLiteral("T_SYAIN")).size(), 1);
}

// The script has nowhere to go, which must end the step with a message and with the progress
// display closed.
void TestSchemaUpgrade::scriptFolderThatCannotBeMade()
{
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/OLD.FDB");
    BackupTestHelpers::createFirstVersionDatabase(old);
    switchDatabase(services, old);

    SchemaUpgrade upgrade(services);
    const QString folder = QFileInfo(upgrade.scriptPath()).absolutePath();
    QDir(folder).removeRecursively();
    {
        // A plain file with the folder's name stands in the way, so the folder cannot be created.
        // Leaving the block closes the file but keeps it on the disk.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QVERIFY(!upgrade.DB_UPDATE());
    // The blocking file is removed before the checks, because a failing check leaves the function
    // at once and would keep the later tests from creating their script folder.
    QFile::remove(folder);

    QVERIFY(services.runner.calls.isEmpty());
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts.at(0).contains(folder), qPrintable(texts.at(0)));
    QCOMPARE(texts.at(1), kStep1Error);
    QCOMPARE(services.base.progressDepth, 0);
}

// The tool is found but the system refuses to start it, a different failure from a missing tool
// and from a statement that the server rejects.
void TestSchemaUpgrade::toolThatCannotStart()
{
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/OLD.FDB");
    BackupTestHelpers::createFirstVersionDatabase(old);
    switchDatabase(services, old);

    // An executable file that the system cannot run.
    QTemporaryDir tools;
    QVERIFY(QFile::link(QStringLiteral("/usr/bin/gbak"), tools.filePath(QStringLiteral("gbak"))));
    {
        QFile broken(tools.filePath(QStringLiteral("isql-fb")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The literal is split because a hexadecimal escape takes all the hex digits after it, and
        // the E of ELF is one. The length is 11: one byte for the escape and ten for "ELF broken".
        broken.write(QByteArray("\x7f"
                                "ELF broken",
                                11));
        // The execute permission makes the search accept the file; it fails only when the system
        // tries to load it.
        broken.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    services.store().writeString(SettingsKeys::Path, SettingsKeys::GBAKPath,
                                 tools.filePath(QStringLiteral("gbak")));

    SchemaUpgrade upgrade(services);
    QVERIFY(!upgrade.DB_UPDATE());
    // The attempt is recorded as a run although no process came up.
    QCOMPARE(services.runner.calls.size(), 1);
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 2);
    const QString prefix = QStringLiteral("データベースの更新に失敗しました。");
    QVERIFY2(texts.at(0).startsWith(prefix), qPrintable(texts.at(0)));
    bool isNumber = false;
    // What follows the fixed text must be a positive number and nothing else, the error of the
    // failed start. The left side of the && is evaluated first, so isNumber is already set when it
    // is read.
    QVERIFY(texts.at(0).mid(prefix.size()).toInt(&isNumber) > 0 && isNumber);
    QCOMPARE(texts.at(1), kStep1Error);
    QVERIFY(!QFileInfo::exists(upgrade.scriptPath()));
    QCOMPARE(services.base.progressDepth, 0);
}

void TestSchemaUpgrade::otherErrorsAtTheColumnCheckRunNoScript_data()
{
    QTest::addColumn<QString>("fault");
    // The program's user may change the company row but not read it: the check fails
    // although the column is there, and a script run by that user could reset the column.
    QTest::newRow("no permission to read") << QStringLiteral("permission");
    QTest::newRow("table missing") << QStringLiteral("table");
}

// A failed check must count as a missing column only if the column is what is missing. Every other
// error ends the upgrade, since the script would act on a database whose state is unknown.
void TestSchemaUpgrade::otherErrorsAtTheColumnCheckRunNoScript()
{
    QFETCH(QString, fault);
    RunnerServices services;
    const TestDatabase &database = services.base.database;
    // The value 10 differs from the 60 that the first script writes, so an unwanted run would show
    // in the last comparison.
    database.exec(QStringLiteral("UPDATE T_KAISYA SET HYOJI_MODE = 10"));
    // The program's statements on the table end with its attachment, so that it can be dropped.
    services.db().disconnect();
    if (fault == QStringLiteral("permission")) {
        // UPDATE without SELECT is the dangerous combination: the check fails, yet the script's
        // UPDATE would be allowed.
        database.exec(QStringLiteral("GRANT UPDATE ON T_KAISYA TO USER CLERK"));
        services.db().setAccount({QStringLiteral("CLERK"), QStringLiteral("clerk")});
    } else {
        database.exec(QStringLiteral("DROP TABLE T_KAISYA"));
    }
    services.db().connect();

    SchemaUpgrade upgrade(services);
    QVERIFY(!upgrade.DB_UPDATE());
    // The database's own error is shown; no script was written or run.
    QVERIFY(services.runner.calls.isEmpty());
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    // The columns are asked in one statement: the server names the first table it refused,
    // which may be the card table the user cannot read either.
    QVERIFY2(
        texts.at(0).contains(QStringLiteral("T_KAISYA")) ||
            (fault == QStringLiteral("permission") && texts.at(0).contains(QStringLiteral("T_CLOCKLOG"))),
        qPrintable(texts.at(0)));
    // The step's error would say that a script had failed; here the server's message has to appear
    // in its place.
    QVERIFY(texts.at(0) != kStep1Error);
    QCOMPARE(services.script().messages().at(0).icon, Interaction::Icon::Error);
    QVERIFY(!QFileInfo::exists(upgrade.scriptPath()));
    // Read through the test's own account, since CLERK may not read the table. In the other case
    // the table is gone and there is nothing to read.
    if (fault == QStringLiteral("permission"))
        QCOMPARE(database.query(QStringLiteral("SELECT HYOJI_MODE FROM T_KAISYA"))
                     .firstValue(QStringLiteral("HYOJI_MODE"))
                     .toInt(),
                 10);
}

void TestSchemaUpgrade::aRefusedStatementEndsTheScript()
{
    // The first step's script on a database that has the column already: isql refuses the
    // ALTER, and the UPDATE after it must not reset the display mode the user chose.
    RunnerServices services;
    services.base.database.exec(QStringLiteral("UPDATE T_KAISYA SET HYOJI_MODE = 10"));
    SchemaUpgrade upgrade(services);
    // The result is true although the server refused the ALTER: it says that isql ran, not that
    // the statements worked. DB_UPDATE therefore has to look at the database again after a script.
    QVERIFY(upgrade.ISQL_EXECUTE({QStringLiteral("ALTER TABLE T_KAISYA"),
                                  QStringLiteral("ADD HYOJI_MODE SMALLINT;"),
                                  QStringLiteral("UPDATE T_KAISYA SET HYOJI_MODE = 60;")}));
    // The mode is still 10. Without SET BAIL ON, isql would go on after the error and the UPDATE
    // would make it 60.
    QCOMPARE(services.base.database.query(QStringLiteral("SELECT HYOJI_MODE FROM T_KAISYA"))
                 .firstValue(QStringLiteral("HYOJI_MODE"))
                 .toInt(),
             10);
    QCOMPARE(services.runner.calls.size(), 1);
    // The refusal is still available as text, which is what DB_UPDATE adds to its error message.
    QVERIFY2(upgrade.lastToolOutput().contains(QStringLiteral("HYOJI_MODE")),
             qPrintable(upgrade.lastToolOutput()));
}

// Shows that the history can be added under a running installation: existing data and columns stay
// the same, and a program that knows nothing of the history can still write cards.
void TestSchemaUpgrade::previousVersionGetsTheHistory()
{
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/PREVIOUS.FDB");
    createPreviousVersionDatabase(old);
    // Taken before the upgrade and compared as a whole afterwards, once the history's own entries
    // have been removed from the later one.
    const QMap<QString, QStringList> before = BackupTestHelpers::snapshot(old);
    // The names are read in column order, so a column that was added or moved would show.
    // Catalogue names are padded with blanks, hence the trimmed.
    const auto cardColumns = [&old] {
        FbConnection c(QStringLiteral("COLUMNS"));
        c.setDatabase(old);
        c.setAccount(TestDatabase::account());
        c.connect();
        QStringList names;
        for (const auto &row :
             c.query(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE "
                                    "RDB$RELATION_NAME = 'T_CLOCKLOG' ORDER BY RDB$FIELD_POSITION"))
                 .rows)
            names << row.at(0).toString().trimmed();
        return names;
    };
    const QStringList columnsBefore = cardColumns();
    QCOMPARE(tableCount(old, QStringLiteral("T_CLOCKLOG_RIREKI")), 0);
    switchDatabase(services, old);

    SchemaUpgrade upgrade(services);
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.script().messageTexts(), QStringList());
    // Only the history's steps were needed: its table, and closing's rows in it.
    QCOMPARE(services.runner.calls.size(), 2);
    QCOMPARE(tableCount(old, QStringLiteral("T_CLOCKLOG_RIREKI")), 1);
    QCOMPARE(triggerCount(old, QStringLiteral("TR_CLOCKLOG_RIREKI")), 1);
    // The data and the tables an older program reads are as they were.
    QMap<QString, QStringList> after = BackupTestHelpers::snapshot(old);
    // The existing card gets no history entry from the upgrade; recording begins with the next
    // change.
    QVERIFY(after.value(QStringLiteral("T_CLOCKLOG_RIREKI")).isEmpty());
    after.remove(QStringLiteral("T_CLOCKLOG_RIREKI"));
    // removeOne is true only if the entry was found, so this line also checks that the new
    // sequence exists and still stands at 0.
    QVERIFY(after[QStringLiteral("<generators>")].removeOne(QStringLiteral("SEQ_RIREKI_ID=0")));
    QCOMPARE(after, before);
    QCOMPARE(cardColumns(), columnsBefore);

    // An older program sets no session variable and writes the card by its key as before;
    // the write succeeds and is recorded.
    {
        FbConnection older(QStringLiteral("OLDER"));
        older.setDatabase(old);
        older.setAccount(TestDatabase::account());
        older.connect();
        // The new times fit each other: 9:00 to 18:30 is 9.5 hours, less the break of 1.0 is 8.5.
        // The returned 1 is the number of changed rows, which the trigger's own insert must not
        // alter for the older program.
        QCOMPARE(older.execute(QStringLiteral("UPDATE T_CLOCKLOG SET OUT_TIME = :O, KINMU_TIME = 9.5, "
                                              "JITSUDO_TIME = 8.5 WHERE CARD_ID = :ID"),
                               {{QStringLiteral("O"), DateTimes::make(QDate(2026, 12, 1), QTime(18, 30))},
                                {QStringLiteral("ID"), 1}}),
                 quint64(1));
        const FbResult row =
            older.query(QStringLiteral("SELECT HENKOU_KBN, SYAIN_CD, OLD_OUT_TIME, NEW_OUT_TIME, "
                                       "TANMATSU FROM T_CLOCKLOG_RIREKI"));
        // One update makes one entry, with the old leaving time of 18:00 and the new one of 18:30
        // side by side.
        QCOMPARE(row.rows.size(), 1);
        QCOMPARE(row.firstValue(QStringLiteral("HENKOU_KBN")).toString(), QStringLiteral("U"));
        QCOMPARE(row.firstValue(QStringLiteral("SYAIN_CD")).toString(), QStringLiteral("0001"));
        QCOMPARE(row.firstValue(QStringLiteral("OLD_OUT_TIME")).toDateTime(),
                 DateTimes::make(QDate(2026, 12, 1), QTime(18, 0)));
        QCOMPARE(row.firstValue(QStringLiteral("NEW_OUT_TIME")).toDateTime(),
                 DateTimes::make(QDate(2026, 12, 1), QTime(18, 30)));
        older.disconnect();
    }

    // The next start needs no tool.
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.runner.calls.size(), 2);
}

// Checks that the history script works as a whole or not at all. A table without its trigger would
// look like a finished step while no change was being recorded.
void TestSchemaUpgrade::aFailedHistoryScriptLeavesNothing()
{
    // An object of the same name stands in the way of the script's last statement: the table
    // and sequence made before it in the same script must not stay behind without the trigger.
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/PREVIOUS.FDB");
    createPreviousVersionDatabase(old);
    {
        FbConnection c(QStringLiteral("BLOCKER"));
        c.setDatabase(old);
        c.setAccount(TestDatabase::account());
        c.connect();
        // Trigger names are unique in the whole database, so this empty trigger on another table
        // is enough to make the script's CREATE TRIGGER fail.
        c.execute(QStringLiteral("CREATE TRIGGER TR_CLOCKLOG_RIREKI FOR T_SYAIN AFTER INSERT AS BEGIN END"));
        c.disconnect();
    }
    switchDatabase(services, old);

    SchemaUpgrade upgrade(services);
    QVERIFY(!upgrade.DB_UPDATE());
    // The failed step ends the upgrade, and the later scripts are not tried.
    QCOMPARE(services.runner.calls.size(), 1);
    const QStringList texts = services.script().messageTexts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.at(0).startsWith(kHistoryError), qPrintable(texts.at(0)));
    // Table and sequence were created earlier in the same transaction. As isql stops at the error,
    // the commit at the end is not reached and both disappear.
    QCOMPARE(tableCount(old, QStringLiteral("T_CLOCKLOG_RIREKI")), 0);
    QCOMPARE(objectCount(
                 old,
                 QStringLiteral("SELECT COUNT(*) AS N FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :NAME"),
                 QStringLiteral("SEQ_RIREKI_ID")),
             0);
    // The cards are untouched and can still be written.
    QCOMPARE(BackupTestHelpers::snapshot(old).value(QStringLiteral("T_CLOCKLOG")).size(), 1);
}

void TestSchemaUpgrade::historyGetsKindAndReason()
{
    // A database whose history came from the version before: no kind and no reason, and a
    // trigger that does not ask for them.
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/HISTORY13.FDB");
    createPreviousVersionDatabase(old);
    {
        FbConnection c(QStringLiteral("PREVIOUS"));
        c.setDatabase(old);
        c.setAccount(TestDatabase::account());
        c.connect();
        for (const QString &statement : CardHistorySchema::statements()) {
            // The current trigger is left out because it uses the two columns that are dropped
            // next; Firebird would refuse the ALTER TABLE.
            if (!statement.contains(QLatin1String("CREATE TRIGGER")))
                c.execute(statement);
        }
        c.execute(QStringLiteral("ALTER TABLE T_CLOCKLOG_RIREKI DROP HENKOU_SYUBETSU, DROP HENKOU_RIYUU"));
        // The trigger exactly as the version before made it.
        c.execute(CardHistorySchema::previousTriggerStatements().first());
        c.disconnect();
    }
    QCOMPARE(columnCount(old, QStringLiteral("T_CLOCKLOG_RIREKI"), QStringLiteral("HENKOU_SYUBETSU")), 0);
    switchDatabase(services, old);

    SchemaUpgrade upgrade(services);
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.script().messageTexts(), QStringList());
    // One run extends the history with kind and reason, the other adds the part for closing.
    QCOMPARE(services.runner.calls.size(), 2);
    // Then the columns and trigger of closing's rows.
    QVERIFY(services.runner.calls.at(0).script.contains("CREATE OR ALTER TRIGGER TR_CLOCKLOG_RIREKI"));
    QCOMPARE(columnCount(old, QStringLiteral("T_CLOCKLOG_RIREKI"), QStringLiteral("HENKOU_SYUBETSU")), 1);
    QCOMPARE(columnCount(old, QStringLiteral("T_CLOCKLOG_RIREKI"), QStringLiteral("HENKOU_RIYUU")), 1);

    // The source must mention the session variable for the kind, which tells the new trigger from
    // the older one of the same name. CONTAINING ignores upper and lower case.
    QCOMPARE(
        objectCount(old,
                    QStringLiteral("SELECT COUNT(*) AS N FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :NAME "
                                   "AND RDB$TRIGGER_SOURCE CONTAINING 'CLOCKLOG_KIND'"),
                    QStringLiteral("TR_CLOCKLOG_RIREKI")),
        1);
    // A correction through the card store now says what it was and why.
    CardStore store(services.db());
    // The correction passes the card as just read, the changed remark and the reason. The write
    // goes through the upgraded trigger, so columns and trigger are tested together.
    const CardStore::Result r = store.correct(
        store.read(1), {{QStringLiteral("BIKOU"), QStringLiteral("振替出勤")}}, QStringLiteral("申告"));
    QVERIFY2(r.stored(), qPrintable(r.message));
    // The highest RIREKI_ID comes first, so firstValue reads the entry of this correction.
    const FbResult row = services.db().query(QStringLiteral(
        "SELECT HENKOU_SYUBETSU, HENKOU_RIYUU FROM T_CLOCKLOG_RIREKI ORDER BY RIREKI_ID DESC"));
    QCOMPARE(row.firstValue(QStringLiteral("HENKOU_SYUBETSU")).toString(), QStringLiteral("edit"));
    QCOMPARE(row.firstValue(QStringLiteral("HENKOU_RIYUU")).toString(), QStringLiteral("申告"));

    // The next start needs no tool.
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.runner.calls.size(), 2);
}

// Starts from a database that lacks only the two working-time tables, so one script has to be
// enough.
void TestSchemaUpgrade::version13GetsTheWorkingTimeTables()
{
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/V13.FDB");
    {
        // The older state is made from today's statements without those of the working-time
        // schema, and so follows later changes of the other parts by itself.
        const QStringList added = WorkingTimeSchema::statements();
        FbConnection::createDatabase(old, TestDatabase::account());
        FbConnection c(QStringLiteral("V13"));
        c.setDatabase(old);
        c.setAccount(TestDatabase::account());
        c.connect();
        for (const QString &statement : Schema::attendanceStatements())
            if (!added.contains(statement))
                c.execute(statement);
        c.disconnect();
    }
    const QMap<QString, QStringList> before = BackupTestHelpers::snapshot(old);
    QCOMPARE(tableCount(old, QStringLiteral("T_ROUDOU_SETTEI")), 0);
    switchDatabase(services, old);

    SchemaUpgrade upgrade(services);
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.script().messageTexts(), QStringList());
    QCOMPARE(services.runner.calls.size(), 1);
    QCOMPARE(tableCount(old, QStringLiteral("T_ROUDOU_SETTEI")), 1);
    QCOMPARE(tableCount(old, QStringLiteral("T_SYUKUJITSU")), 1);
    // The tables an older program reads are as they were; the new ones are empty.
    QMap<QString, QStringList> after = BackupTestHelpers::snapshot(old);
    // take returns the entry and removes it, which leaves the rest comparable with the earlier
    // snapshot. It would also return an empty list for a missing table, so the counts above are
    // needed to prove that both exist.
    QVERIFY(after.take(QStringLiteral("T_ROUDOU_SETTEI")).isEmpty());
    QVERIFY(after.take(QStringLiteral("T_SYUKUJITSU")).isEmpty());
    QCOMPARE(after, before);
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.runner.calls.size(), 1);
}

void TestSchemaUpgrade::dateIndexStepFollowsTheCatalogue_data()
{
    // ddl is applied after the program's own date index was dropped; scripts is the expected
    // number of isql runs, and ownIndex says whether IX_CLOCKLOG_DATE must exist afterwards.
    QTest::addColumn<QStringList>("ddl");
    QTest::addColumn<int>("scripts");
    QTest::addColumn<bool>("ownIndex");
    // Today's database with the date index dropped, then as another installation left it.
    QTest::newRow("no index") << QStringList() << 1 << true;
    // An index of another name that begins with the date does the same work, so no second one is
    // built beside it.
    QTest::newRow("another name, date first")
        << QStringList{QStringLiteral("CREATE INDEX THEIR_DATE ON T_CLOCKLOG (CARD_DATE)")} << 0 << false;
    // The date in second place does not help a search by date alone, so the program's own index is
    // still needed.
    QTest::newRow("date second only")
        << QStringList{QStringLiteral(
               "CREATE INDEX THEIR_SYAIN ON T_CLOCKLOG (SYAIN_ID, CARD_DATE, IN_TIME)")}
        << 1 << true;
    // An inactive index is in the catalogue but is not used for searching, so it counts as
    // missing.
    QTest::newRow("date first but inactive")
        << QStringList{QStringLiteral("CREATE INDEX THEIR_DATE ON T_CLOCKLOG (CARD_DATE)"),
                       QStringLiteral("ALTER INDEX THEIR_DATE INACTIVE")}
        << 1 << true;
}

// The decision is made on what the indices contain and not on their names. The step also has to
// renew the measurement of the older index on the same table.
void TestSchemaUpgrade::dateIndexStepFollowsTheCatalogue()
{
    QFETCH(QStringList, ddl);
    QFETCH(int, scripts);
    QFETCH(bool, ownIndex);
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/NOINDEX.FDB");
    Schema::createAttendanceDatabase(old, TestDatabase::account());
    {
        FbConnection c(QStringLiteral("OTHER"));
        c.setDatabase(old);
        c.setAccount(TestDatabase::account());
        c.connect();
        c.execute(QStringLiteral("DROP INDEX IX_CLOCKLOG_DATE"));
        for (const QString &statement : std::as_const(ddl))
            c.execute(statement);
        // Cards added after the indices were made: their selectivity is still that of an
        // empty table.
        c.execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 40) DO BEGIN "
                                 "INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES "
                                 "(:I + 1, MOD(:I, 4) + 1, DATEADD(:I / 4 DAY TO TIMESTAMP '2026-12-01')); "
                                 "I = I + 1; END END"));
        // This attachment must be gone before the upgrade, since the index step does nothing while
        // another one is open.
        c.disconnect();
    }
    // A new connection for each reading gets the value as committed by isql. Firebird stores about
    // 1 divided by the number of different keys here, and 0 for an index measured while empty.
    const auto selectivity = [&old] {
        FbConnection c(QStringLiteral("STATISTICS"));
        c.setDatabase(old);
        c.setAccount(TestDatabase::account());
        c.connect();
        const double value = c.query(QStringLiteral("SELECT RDB$STATISTICS AS S FROM RDB$INDICES "
                                                    "WHERE RDB$INDEX_NAME = 'IX_CLOCKLOG_SYAIN_DATE'"))
                                 .firstValue(QStringLiteral("S"))
                                 .toDouble();
        c.disconnect();
        return value;
    };
    // The block above has inserted 40 cards, for 4 employees on 10 days: I = 5 gives card 6,
    // employee 2, 2 December. Inserting does not update the stored value, so it is still 0.
    QCOMPARE(selectivity(), 0.0);
    switchDatabase(services, old);

    SchemaUpgrade upgrade(services);
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.script().messageTexts(), QStringList());
    QCOMPARE(services.runner.calls.size(), scripts);
    QCOMPARE(objectCount(old,
                         QStringLiteral("SELECT COUNT(*) AS N FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NAME"),
                         QStringLiteral("IX_CLOCKLOG_DATE")),
             ownIndex ? 1 : 0);
    // One active index beginning with the date in every row, either the other installation's or
    // the program's own, never both.
    QCOMPARE(dateIndexCount(old), 1);
    // The step measured the older index again: one employee's month keeps its own index.
    if (scripts > 0)
        QVERIFY(selectivity() > 0.0);
    // Once present, the next start runs nothing.
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.runner.calls.size(), scripts);
}

void TestSchemaUpgrade::aDateIndexThatCannotBeMadeStopsNothing_data()
{
    // noTool empties the search path; scripts is the number of runs expected for each start.
    QTest::addColumn<bool>("noTool");
    QTest::addColumn<int>("scripts");
    // Index names are the database's, not the table's: another table's index holds the name.
    QTest::newRow("name taken") << false << 1;
    QTest::newRow("no isql") << true << 0;
}

// The date index only makes searching faster, so its failure must not keep the program from
// starting, unlike the steps that add columns and tables.
void TestSchemaUpgrade::aDateIndexThatCannotBeMadeStopsNothing()
{
    QFETCH(bool, noTool);
    QFETCH(int, scripts);
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/TAKEN.FDB");
    Schema::createAttendanceDatabase(old, TestDatabase::account());
    {
        FbConnection c(QStringLiteral("OTHER"));
        c.setDatabase(old);
        c.setAccount(TestDatabase::account());
        c.connect();
        c.execute(QStringLiteral("DROP INDEX IX_CLOCKLOG_DATE"));
        // The name is taken by an index on the employee table, so the CREATE INDEX of the script
        // is refused.
        if (!noTool)
            c.execute(QStringLiteral("CREATE INDEX IX_CLOCKLOG_DATE ON T_SYAIN (SYAIN_CD)"));
        c.disconnect();
    }
    switchDatabase(services, old);
    QTemporaryDir empty;
    // The optional lets one row change the search path and the other leave it alone. The override
    // lasts until the end of the function and so covers both starts.
    std::optional<PathOverride> path;
    if (noTool)
        path.emplace(empty.path());

    SchemaUpgrade upgrade(services);
    // True, and without a message, although the index could not be made.
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.script().messageTexts(), QStringList());
    QCOMPARE(services.runner.calls.size(), scripts);
    // The index that holds the name belongs to T_SYAIN and is not counted; the card table still
    // has none that begins with the date.
    QCOMPARE(dateIndexCount(old), 0);
    // The cards are read and written as before, and the next start tries again.
    QVERIFY(services.data().DM_db_lookup.Master_Open());
    QVERIFY(upgrade.DB_UPDATE());
    // The step is tried once for each start: two runs after two starts when the name is taken, and
    // none when isql cannot be found.
    QCOMPARE(services.runner.calls.size(), 2 * scripts);
}

// Another attached program puts the index step off. It is neither an error nor a message, and the
// step is decided anew at the next start.
void TestSchemaUpgrade::dateIndexWaitsForAStartWithoutOtherAttachments()
{
    RunnerServices services;
    const QString old = services.base.database.folder() + QStringLiteral("/BUSY.FDB");
    Schema::createAttendanceDatabase(old, TestDatabase::account());
    // This connection stays open during the first upgrade and plays the other PC; it also drops
    // the index, so that there is something to build.
    FbConnection otherPc(QStringLiteral("OTHER_PC"));
    otherPc.setDatabase(old);
    otherPc.setAccount(TestDatabase::account());
    otherPc.connect();
    otherPc.execute(QStringLiteral("DROP INDEX IX_CLOCKLOG_DATE"));
    switchDatabase(services, old);

    SchemaUpgrade upgrade(services);
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.script().messageTexts(), QStringList());
    // Not even a script is started while the other attachment exists.
    QVERIFY(services.runner.calls.isEmpty());
    QCOMPARE(dateIndexCount(old), 0);

    // The other PC has gone home: the next start builds it.
    otherPc.disconnect();
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.runner.calls.size(), 1);
    QCOMPARE(dateIndexCount(old), 1);
}

void TestSchemaUpgrade::indicesMadeOnAnEmptyTableAreMeasuredOnce_data()
{
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("scripts");
    // The two rows lie on either side of the limit: one card fewer than MeasuredCardsAtLeast
    // starts no script, exactly that number starts one.
    QTest::newRow("a few cards: nothing to tell apart yet") << SchemaUpgrade::MeasuredCardsAtLeast - 1 << 0;
    QTest::newRow("enough cards") << SchemaUpgrade::MeasuredCardsAtLeast << 1;
}

// All indices exist here, so only their measurements are out of date. They are renewed once there
// are enough cards, and not again at each start.
void TestSchemaUpgrade::indicesMadeOnAnEmptyTableAreMeasuredOnce()
{
    QFETCH(int, cards);
    QFETCH(int, scripts);
    RunnerServices services;
    const QString location = services.base.database.folder() + QStringLiteral("/NEW.FDB");
    Schema::createAttendanceDatabase(location, TestDatabase::account());
    // The same connection object fills the table, is closed during the upgrade and is opened again
    // for reading the result.
    FbConnection c(QStringLiteral("FILL"));
    c.setDatabase(location);
    c.setAccount(TestDatabase::account());
    c.connect();
    // The cards are spread over 20 employees, one card for each on a day: I = 45 gives card 46,
    // employee 6, 3 January. The number of rows comes in as the parameter N.
    c.execute(
        QStringLiteral("EXECUTE BLOCK (N INTEGER = :N) AS DECLARE I INTEGER = 0; BEGIN "
                       "WHILE (I < N) DO BEGIN INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) VALUES "
                       "(:I + 1, MOD(:I, 20) + 1, DATEADD(:I / 20 DAY TO TIMESTAMP '2026-01-01')); "
                       "I = I + 1; END END"),
        {{QStringLiteral("N"), cards}});
    // Takes the connection by reference, so it works again after the reconnect below. A null value
    // counts as unmeasured in the same way as 0.
    const auto unmeasured = [&c] {
        return c
            .query(QStringLiteral("SELECT COUNT(*) AS N FROM RDB$INDICES WHERE RDB$RELATION_NAME = "
                                  "'T_CLOCKLOG' AND COALESCE(RDB$STATISTICS, 0) = 0"))
            .firstValue(QStringLiteral("N"))
            .toInt();
    };
    // Confirms the starting point; with measured indices the upgrade would have nothing to do and
    // the test would prove nothing.
    QVERIFY(unmeasured() >= 2);
    // Closed so that the upgrade does not meet a second attachment, which makes the date index
    // step wait in the test before this one.
    c.disconnect();
    switchDatabase(services, location);

    SchemaUpgrade upgrade(services);
    QVERIFY(upgrade.DB_UPDATE());
    QCOMPARE(services.script().messageTexts(), QStringList());
    QCOMPARE(services.runner.calls.size(), scripts);
    c.connect();
    // Both sides are truth values: with one script no index may be left unmeasured, and with none
    // at least one must still be.
    QCOMPARE(unmeasured() == 0, scripts > 0);
    if (scripts > 0) {
        // The per-employee index has a selectivity again, so the optimizer can tell it apart.
        const FbResult row = c.query(QStringLiteral("SELECT RDB$STATISTICS AS S FROM RDB$INDICES "
                                                    "WHERE RDB$INDEX_NAME = 'IX_CLOCKLOG_SYAIN_DATE'"));
        QVERIFY(row.firstValue(QStringLiteral("S")).toDouble() > 0.0);
    }
    c.disconnect();
    QVERIFY(upgrade.DB_UPDATE());
    // The number of runs stays the same for both rows: measured indices are not measured again,
    // and too few cards remain too few.
    QCOMPARE(services.runner.calls.size(), scripts);
}

QTEST_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"

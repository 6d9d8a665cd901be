/*
 * Builds Firebird databases for the tests and turns their contents into text that can be compared.
 * A test makes an old database with createFirstVersionDatabase() or fills an existing one with
 * seed() and addBulk(), takes a snapshot(), lets the program or a tool work, and compares a second
 * snapshot() with the first. The helpers that take a database location open a connection of their
 * own and disconnect it before they return, so they leave no attachment behind. Firebird's command
 * line tools are started through runTool(), which isRestorable() also uses.
 */
#include "backuptesthelpers.h"

#include "fbtransaction.h"
#include "qprocessrunner.h"
#include "testdatabase.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

namespace BackupTestHelpers {

namespace {

// The null test comes first because a null QVariant would otherwise convert to an empty text or to
// 0 and look like a real value. Doubles get 17 significant digits, enough to tell two different
// values apart: 0.1 becomes 0.10000000000000001. Times keep their milliseconds for the same
// reason.
QString valueText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("<null>");
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17);
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(Qt::ISODateWithMs);
    return value.toString();
}

// Attaches with the test account. The caller owns the connection and disconnects it when done.
std::unique_ptr<FbConnection> open(const QString &location)
{
    auto connection = std::make_unique<FbConnection>(QStringLiteral("CHECK"));
    connection->setDatabase(location);
    connection->setAccount(TestDatabase::account());
    connection->connect();
    return connection;
}

} // namespace

// Reads the table names from the catalogue, then each table in full, then the generators. A row
// with a null in its second column reads "ID=1|NAME=<null>". An empty table still gets a key with
// an empty list, so a lost table and an emptied one give different snapshots. Table and generator
// names go into the SQL unquoted and so have to be plain identifiers.
QMap<QString, QStringList> snapshot(FbConnection &connection)
{
    QMap<QString, QStringList> tables;
    // TRIM is needed because catalogue names come padded with blanks. RDB$VIEW_BLR is set for
    // views, so this condition leaves them out: a company table hidden behind a view appears under
    // the name of its base table.
    const FbResult names = connection.query(
        QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) AS NAME FROM RDB$RELATIONS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
    for (const QVector<QVariant> &name : names.rows) {
        const QString table = name.value(0).toString();
        // Names come from the database's own catalogue.
        const FbResult rows = connection.query(QStringLiteral("SELECT * FROM ") + table);
        QStringList lines;
        for (const QVector<QVariant> &row : rows.rows) {
            QStringList cells;
            for (int i = 0; i < rows.columns.size(); ++i)
                cells << rows.columns.at(i).name + QLatin1Char('=') + valueText(row.value(i));
            lines << cells.join(QLatin1Char('|'));
        }
        // A SELECT without ORDER BY promises no order, and a restored database may return its rows
        // differently. Sorting makes the lists comparable, and equal rows stay in as often as they
        // occur.
        lines.sort();
        tables.insert(table, lines);
    }
    const FbResult generators =
        connection.query(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) AS NAME FROM RDB$GENERATORS "
                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    QStringList values;
    for (const QVector<QVariant> &name : generators.rows) {
        const QString generator = name.value(0).toString();
        // GEN_ID with a step of 0 reads the generator without advancing it, so taking a snapshot
        // does not change the next one. RDB$DATABASE has exactly one row, which gives one value.
        values << generator + QLatin1Char('=') +
                      connection
                          .query(QStringLiteral("SELECT GEN_ID(") + generator +
                                 QStringLiteral(", 0) AS V FROM RDB$DATABASE"))
                          .firstValue(QStringLiteral("V"))
                          .toString();
    }
    tables.insert(QStringLiteral("<generators>"), values);
    return tables;
}

QMap<QString, QStringList> snapshot(const QString &location)
{
    auto connection = open(location);
    auto result = snapshot(*connection);
    connection->disconnect();
    return result;
}

// Statements run one by one and each is committed by itself, so a table exists by the time the
// view, the procedures and the inserts refer to it. The parent folder is made first, as Firebird
// does not create it.
void createFirstVersionDatabase(const QString &path, bool kaisyaAsView)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    FbConnection::createDatabase(path, TestDatabase::account());
    auto c = open(path);
    c->execute(
        QStringLiteral("CREATE TABLE T_CLOCKLOG (CARD_ID INTEGER NOT NULL PRIMARY KEY, SYAIN_ID INTEGER, "
                       "CARD_DATE TIMESTAMP, IN_TIME TIMESTAMP, OUT_TIME TIMESTAMP, "
                       "KINMU_TIME DOUBLE PRECISION, KYUKEI_TIME DOUBLE PRECISION, "
                       "JITSUDO_TIME DOUBLE PRECISION)"));
    c->execute(QStringLiteral("CREATE TABLE T_SYAIN (SYAIN_ID INTEGER NOT NULL PRIMARY KEY, "
                              "SYAIN_CD VARCHAR(5) NOT NULL, SYAIN_NAME VARCHAR(100), "
                              "SYAIN_NAME_KANA VARCHAR(100), SHITEN_ID SMALLINT, SYAIN_BIKOU VARCHAR(200), "
                              "TAISYOKU_FLG VARCHAR(4))"));
    // The base table takes the other name only in the view case. The insert further down uses this
    // name too, so the company row goes into the real table either way.
    const QString kaisya = kaisyaAsView ? QStringLiteral("T_KAISYA_DATA") : QStringLiteral("T_KAISYA");
    c->execute(
        QStringLiteral("CREATE TABLE ") + kaisya +
        QStringLiteral(" (KAISYA_NAME VARCHAR(50), DAIHYOSYA VARCHAR(60), YUBIN VARCHAR(8), "
                       "ADDRESS VARCHAR(100), TEL VARCHAR(12), FAX VARCHAR(12), SHIMEBI VARCHAR(4), "
                       "SHIKYUBI VARCHAR(4), CHANGE_TIME TIMESTAMP, CUT_TIME INTEGER, "
                       "KANRI_PASSWORD VARCHAR(10), BIKOU VARCHAR(200), KYUKEI_TIME1 DOUBLE PRECISION, "
                       "KYUKEI_TIME2 DOUBLE PRECISION, KYUKEI_TIME3 DOUBLE PRECISION, "
                       "OVERWRITE_FLG VARCHAR(2))"));
    if (kaisyaAsView)
        c->execute(QStringLiteral("CREATE VIEW T_KAISYA AS SELECT * FROM T_KAISYA_DATA"));
    c->execute(QStringLiteral("CREATE SEQUENCE SEQ_CARD_ID"));
    c->execute(QStringLiteral("CREATE PROCEDURE STR_GET_CARD_ID RETURNS (NEW_ID INTEGER) AS "
                              "BEGIN NEW_ID = NEXT VALUE FOR SEQ_CARD_ID; END"));
    c->execute(QStringLiteral("CREATE PROCEDURE STR_GET_SYAIN_ID RETURNS (MAXID INTEGER) AS "
                              "BEGIN SELECT MAX(SYAIN_ID) FROM T_SYAIN INTO :MAXID; END"));
    c->execute(
        QStringLiteral("INSERT INTO ") + kaisya +
            QStringLiteral(" (KAISYA_NAME, SHIMEBI, CUT_TIME, KYUKEI_TIME1) VALUES (:N, '20', 15, 1.0)"),
        {{QStringLiteral("N"), QStringLiteral("株式会社旧版")}});
    c->execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES (1, '00001', :N)"),
               {{QStringLiteral("N"), QStringLiteral("山田太郎")}});
    // The card's id is written out instead of being drawn from SEQ_CARD_ID, so the sequence still
    // stands at its initial value.
    c->execute(QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, KINMU_TIME) "
                              "VALUES (1, 1, :D, 8.0)"),
               {{QStringLiteral("D"), QDateTime(QDate(2020, 4, 1), QTime(0, 0))}});
    c->disconnect();
}

// The account goes in through ISC_USER and ISC_PASSWORD, on a copy of the environment, so neither
// the argument list nor the test's own environment holds the password. A tool still running after
// five minutes counts against the limit given here. Output is handed over on success as well,
// standard output first and then standard error.
bool runTool(const QString &program, const QStringList &arguments, QString *output)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), TestDatabase::account().user);
    environment.insert(QStringLiteral("ISC_PASSWORD"), TestDatabase::account().password);
    // The program's own runner: the tool gets no terminal to wait on when the tests run in one.
    const ProcessRunner::Result result =
        QProcessRunner().run(program, arguments, environment, std::chrono::minutes(5), {});
    if (output)
        *output = QString::fromLocal8Bit(result.standardOutput + result.standardError);
    return result.started && !result.crashed && result.exitCode == 0;
}

// Polls /proc every 50 ms. The file must not exist before the tool starts, or the first round
// already answers true. A file that exists while a process names it counts as unfinished.
bool waitForToolOutput(const QString &file, int timeoutMs)
{
    const QByteArray name = QFile::encodeName(file);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        bool named = false;
        const QStringList entries =
            QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            // The arguments in cmdline are separated by NUL bytes, and one of them has to equal
            // the name in full: a process writing "/t/a.gbk.part" does not count for "/t/a.gbk". A
            // process that ended since the listing cannot be opened and is passed over.
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(name))
                named = true;
        }
        if (!named && QFileInfo::exists(file))
            return true;
        QTest::qWait(50);
    }
    return false;
}

bool isRestorable(const QString &backupFile, const QString &scratchFolder)
{
    // gbak -c refuses a target that already exists, so each check restores to a new random name.
    // The restored copy is removed whether or not the restore worked.
    const QString target = scratchFolder + QStringLiteral("/check-") +
                           QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    QString output;
    const bool ok = runTool(QStandardPaths::findExecutable(QStringLiteral("gbak")),
                            {QStringLiteral("-c"), backupFile, target}, &output);
    if (!ok)
        qWarning().noquote() << output;
    QFile::remove(target);
    return ok;
}

// Needs a database whose company row exists and whose T_CLOCKLOG has the BIKOU column, so one from
// createFirstVersionDatabase() does not fit as it is. Employees get ids 1 to 3 with codes "00001"
// to "00003"; the third alone has TAISYOKU_FLG set.
void seed(const QString &location, int cards)
{
    auto c = open(location);
    c->execute(QStringLiteral("UPDATE T_KAISYA SET KAISYA_NAME = :N, SHIMEBI = '20', CUT_TIME = 15"),
               {{QStringLiteral("N"), QStringLiteral("株式会社クロック①")}});
    const QStringList names = {QStringLiteral("山田太郎"), QStringLiteral("佐藤花子"),
                               QStringLiteral("髙橋一郎")};
    for (int i = 0; i < names.size(); ++i)
        c->execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, TAISYOKU_FLG) "
                                  "VALUES (:ID, :CD, :NAME, :FLG)"),
                   {{QStringLiteral("ID"), i + 1},
                    {QStringLiteral("CD"), QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                    {QStringLiteral("NAME"), names.at(i)},
                    {QStringLiteral("FLG"), i == 2 ? QVariant(QStringLiteral("退職")) : QVariant()}});
    const QDate first(2024, 4, 1);
    // One transaction for all cards: a commit per statement is a synchronous write each,
    // minutes for a large seed on a busy disk.
    FbTransaction transaction(*c);
    for (int i = 0; i < cards; ++i) {
        const int id = c->query(QStringLiteral("EXECUTE PROCEDURE STR_GET_CARD_ID"))
                           .firstValue(QStringLiteral("NEW_ID"))
                           .toInt();
        // Three cards share a day, one for each employee. Card 20 falls 20 / 3 = 6 days after the
        // first, on 7 April, for employee 20 % 3 + 1 = 3. It runs from 9:20 to 18:15, and its
        // KINMU_TIME is 9.25 - 20/60, about 8.92 hours.
        const QDate day = first.addDays(i / names.size());
        // Cards 3, 10, 17 and so on have no end yet: OUT_TIME and the three durations are null
        // together.
        const bool open = i % 7 == 3;
        c->execute(QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, OUT_TIME, "
                                  "KINMU_TIME, KYUKEI_TIME, JITSUDO_TIME, BIKOU) "
                                  "VALUES (:ID, :SID, :D, :I, :O, :K, :B, :J, :R)"),
                   {{QStringLiteral("ID"), id},
                    {QStringLiteral("SID"), i % names.size() + 1},
                    {QStringLiteral("D"), QDateTime(day, QTime(0, 0))},
                    {QStringLiteral("I"), QDateTime(day, QTime(9, i % 60))},
                    {QStringLiteral("O"), open ? QVariant() : QVariant(QDateTime(day, QTime(18, 15)))},
                    {QStringLiteral("K"), open ? QVariant() : QVariant(9.25 - (i % 60) / 60.0)},
                    {QStringLiteral("B"), open ? QVariant() : QVariant(1.0)},
                    {QStringLiteral("J"), open ? QVariant() : QVariant(8.25 - (i % 60) / 60.0)},
                    {QStringLiteral("R"), i % 5 == 0 ? QVariant(QStringLiteral("直行①～㈱")) : QVariant()}});
    }
    transaction.commit();
    c->disconnect();
}

// 128 rows of 8000 characters come to about one megabyte, so 30 megabytes take 3840 rows. The
// table is created in a statement of its own because the block cannot be compiled before it
// exists. A second call on the same database fails at CREATE TABLE.
void addBulk(const QString &location, int megabytes)
{
    auto c = open(location);
    c->execute(QStringLiteral("CREATE TABLE T_TEST_BULK (FILLER VARCHAR(8000))"));
    // Rows of a repeated random key: Firebird compresses runs of one byte, not such a pattern.
    c->execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                              "WHILE (I < %1) DO BEGIN "
                              "INSERT INTO T_TEST_BULK VALUES (LPAD('', 8000, UUID_TO_CHAR(GEN_UUID()))); "
                              "I = I + 1; END END")
                   .arg(megabytes * 128));
    c->disconnect();
}

} // namespace BackupTestHelpers

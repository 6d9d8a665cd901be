/*
 * Gives a test an attendance and a postal database and the means to fill and inspect them.
 * initEnvironment() has to run first, because it sets the Firebird root that the embedded engine
 * and isql then use. The constructor creates both files, the attendance one by the program's
 * schema or by isql scripts depending on the origin. open() returns the program's data modules
 * connected to both, while the helpers reach the attendance database through separate short-lived
 * connections.
 */
#include "testdatabase.h"

#include "cardrules.h"
#include "contractschema.h"
#include "firebirdroot.h"
#include "schema.h"
#include "testenvironment.h"

#include <QProcess>
#include <QStandardPaths>

TestDatabase::TestDatabase(Origin origin) : m_origin(origin)
{
    if (origin == Origin::ClockLog) {
        Schema::createAttendanceDatabase(attendancePath(), account());
    } else {
        // The first step makes the shared tables only; the second connects to that database, so
        // the order is fixed.
        ContractSchema::create(attendancePath(), account(), ContractSchema::Version::Current);
        ContractSchema::addClockLogObjects(attendancePath(), account());
    }
    Schema::createPostalDatabase(postalPath(), account());
}

TestDatabase::Origin TestDatabase::defaultOrigin()
{
    // Only this exact value selects the other origin; an unset, empty or misspelt variable gives
    // ClockLog.
    return qEnvironmentVariable("CLOCKLOG_TEST_DATABASE") == QLatin1String("other-installation")
               ? Origin::OtherInstallation
               : Origin::ClockLog;
}

TestDatabase::~TestDatabase() = default;

void TestDatabase::initEnvironment()
{
    TestEnvironment::isolate();
    FirebirdRoot::useForThisProcess();
}

std::unique_ptr<DataModules> TestDatabase::open() const
{
    auto modules = std::make_unique<DataModules>(account());
    modules->DM_db_m.SQLC_DB.setDatabase(attendancePath());
    modules->DM_db_m.SQLC_DB.connect();
    modules->DM_db_m.SQLC_ZIP.setDatabase(postalPath());
    modules->DM_db_m.SQLC_ZIP.connect();
    modules->DM_db_lookup.Master_Open();
    return modules;
}

std::unique_ptr<FbConnection> TestDatabase::connection() const
{
    auto connection = std::make_unique<FbConnection>(QStringLiteral("OTHER"));
    connection->setDatabase(attendancePath());
    connection->setAccount(account());
    connection->connect();
    return connection;
}

void TestDatabase::exec(const QString &sql, const FbParams &params) const
{
    // The connection ends with this statement, so nothing tied to an attachment carries over from
    // one call to the next.
    connection()->execute(sql, params);
}

FbResult TestDatabase::query(const QString &sql, const FbParams &params) const
{
    return connection()->query(sql, params);
}

void TestDatabase::addEmployee(int id, const QString &code, const QString &name, const QString &kana,
                               bool retired) const
{
    // Missing kana and the flag of someone not retired are stored as null, not as empty text.
    exec(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, SYAIN_NAME_KANA, TAISYOKU_FLG) "
                        "VALUES (:ID, :CD, :NAME, :KANA, :FLG)"),
         {{QStringLiteral("ID"), id},
          {QStringLiteral("CD"), code},
          {QStringLiteral("NAME"), name},
          {QStringLiteral("KANA"), kana.isEmpty() ? QVariant() : QVariant(kana)},
          {QStringLiteral("FLG"), retired ? QVariant(QStringLiteral("退職")) : QVariant()}});
}

int TestDatabase::addCard(int syainId, const QDate &date, const QDateTime &in, const QDateTime &out,
                          std::optional<double> breakHours, const QString &remark) const
{
    auto c = connection();
    // The key comes from the database's own procedure, so its value depends on the origin: the
    // first card of another installation is 7000001. Tests should use the returned id and not
    // assume 1.
    const int id = c->query(QStringLiteral("EXECUTE PROCEDURE STR_GET_CARD_ID"))
                       .firstValue(QStringLiteral("NEW_ID"))
                       .toInt();
    // The hours are worked out by the program's own rules; where a rule gives no value, the column
    // becomes null.
    const auto work = CardRules::workTime(in, out);
    const auto actual = CardRules::actualTime(work, breakHours);
    // The break is tested for presence, not for its value: 0.0 is stored as zero hours, and only
    // an absent break becomes null.
    c->execute(
        QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, OUT_TIME, KINMU_TIME, "
                       "KYUKEI_TIME, JITSUDO_TIME, BIKOU) VALUES (:ID, :SID, :D, :I, :O, :K, :B, :J, :R)"),
        {{QStringLiteral("ID"), id},
         {QStringLiteral("SID"), syainId},
         {QStringLiteral("D"), date},
         {QStringLiteral("I"), in.isValid() ? QVariant(in) : QVariant()},
         {QStringLiteral("O"), out.isValid() ? QVariant(out) : QVariant()},
         {QStringLiteral("K"), work ? QVariant(*work) : QVariant()},
         {QStringLiteral("B"), breakHours ? QVariant(*breakHours) : QVariant()},
         {QStringLiteral("J"), actual ? QVariant(*actual) : QVariant()},
         {QStringLiteral("R"), remark.isEmpty() ? QVariant() : QVariant(remark)}});
    return id;
}

int TestDatabase::count(const QString &table, const QString &where, const FbParams &params) const
{
    // The table name comes from the test itself, never from data.
    QString sql = QStringLiteral("SELECT COUNT(*) AS N FROM ") + table;
    // The condition is passed without the word WHERE, with its values in params; an empty one
    // counts the whole table.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return query(sql, params).firstValue(QStringLiteral("N")).toInt();
}

// Unlike ContractSchema::runIsql(), this logs in on the command line, so the script needs no
// CONNECT, and it reports failure by its result instead of throwing.
bool TestDatabase::isql(const QString &script, QString *error) const
{
    QString tool = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (tool.isEmpty())
        tool = QStandardPaths::findExecutable(QStringLiteral("isql"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The embedded engine through the private root this process uses (the environment is
    // inherited), with the database account.
    process.start(tool, {QStringLiteral("-q"), QStringLiteral("-user"), account().user,
                         QStringLiteral("-password"), account().password, attendancePath()});
    if (!process.waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("isql cannot start: ") + tool;
        return false;
    }
    process.write(script.toUtf8());
    // End of input is what makes isql finish after the last statement; without it the wait below
    // would use up its 60 seconds.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(process.readAll());
    // The output is handed over on success as well, so text in error does not by itself mean
    // failure.
    if (error)
        *error = output;
    // Without -b isql goes on after a failed statement and can still exit with zero, so the output
    // is searched too.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           !output.contains(QStringLiteral("Statement failed"));
}

/*
 * Creates the bench's databases and fills them with employees and cards, mostly through
 * server-side blocks that take their ranges as parameters. Filling and counting go to the fill
 * location, while open() and bare() use the attendance path; the two differ only for a database on
 * a server, where the path leads through the access port. Employees get the ids 1 to n without
 * gaps, and the blocks that write cards compute ids in that range, so the same employee count has
 * to be given to both. The card indices are measured after the cards are in.
 */
#include "benchdatabase.h"

#include "bareattachment.h"
#include "barestatement.h"
#include "benchserver.h"

#include "fbconnection.h"
#include "schema.h"

#include <QDir>

namespace {

// Written by the server so that a million and a half cards take seconds, not an evening of
// round trips. Every value is a parameter of the block.
const char kBulkCards[] =
    "EXECUTE BLOCK (FIRST_ROW INTEGER = ?, ROWS_WANTED INTEGER = ?, EMPLOYEES INTEGER = ?, "
    "               FIRST_DAY TIMESTAMP = ?) "
    "AS DECLARE I INTEGER; "
    "BEGIN "
    "  I = FIRST_ROW; "
    "  WHILE (I < FIRST_ROW + ROWS_WANTED) DO BEGIN "
    "    INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) "
    "    VALUES (NEXT VALUE FOR SEQ_CARD_ID, MOD(:I, :EMPLOYEES) + 1, "
    "            DATEADD(:I / :EMPLOYEES DAY TO :FIRST_DAY)); "
    "    I = I + 1; "
    "  END "
    "END";

// Both loops run inside the server, employee by employee and day by day, with D from 0 to DAYS -
// 1. The stored hours must agree with the times: 9:00 to 18:00 is 9 hours, less 1 of break leaves
// 8.
const char kPunchedCards[] =
    "EXECUTE BLOCK (EMPLOYEES INTEGER = ?, FIRST_DAY TIMESTAMP = ?, DAYS INTEGER = ?) "
    "AS DECLARE E INTEGER; DECLARE D INTEGER; DECLARE DAY_START TIMESTAMP; "
    "BEGIN "
    "  E = 1; "
    "  WHILE (E <= EMPLOYEES) DO BEGIN "
    "    D = 0; "
    "    WHILE (D < DAYS) DO BEGIN "
    "      DAY_START = DATEADD(D DAY TO FIRST_DAY); "
    "      INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, OUT_TIME, KINMU_TIME, KYUKEI_TIME, "
    "                              JITSUDO_TIME) "
    "      VALUES (NEXT VALUE FOR SEQ_CARD_ID, :E, :DAY_START, DATEADD(9 HOUR TO :DAY_START), "
    "              DATEADD(18 HOUR TO :DAY_START), 9, 1, 8); "
    "      D = D + 1; "
    "    END "
    "    E = E + 1; "
    "  END "
    "END";

// All variation is computed from employee and day, so two fills with the same arguments give the
// same cards. Arrivals fall between 8:50 and 9:09, leavings between 18:00 and 19:29. Employee 1 on
// day 0, if a weekday, arrives at minute 531 (8:51) and leaves at 1087 (18:07), 556 minutes or
// about 9.27 hours. Where the remainder by 97 is 0, LEAVE and WORKED stay null, and so does WORKED
// - 1. Firebird counts Sunday as weekday 0, so 1 to 5 is Monday to Friday.
const char kYearsOfCards[] =
    "EXECUTE BLOCK (E_FROM INTEGER = ?, E_TO INTEGER = ?, FIRST_DAY TIMESTAMP = ?, DAYS INTEGER = ?, "
    "               PUNCHED_DAYS INTEGER = ?, REMARK VARCHAR(20) CHARACTER SET SJIS_0208 = ?) "
    "AS DECLARE E INTEGER; DECLARE D INTEGER; DECLARE DAY_START TIMESTAMP; DECLARE ARRIVE TIMESTAMP; "
    "   DECLARE LEAVE TIMESTAMP; DECLARE WORKED DOUBLE PRECISION; "
    "BEGIN "
    "  E = E_FROM; "
    "  WHILE (E <= E_TO) DO BEGIN "
    "    D = 0; "
    "    WHILE (D < DAYS) DO BEGIN "
    "      DAY_START = DATEADD(D DAY TO FIRST_DAY); "
    "      IF (D < PUNCHED_DAYS AND EXTRACT(WEEKDAY FROM DAY_START) BETWEEN 1 AND 5) THEN BEGIN "
    "        ARRIVE = DATEADD(MOD(E + D, 20) + 530 MINUTE TO DAY_START); "
    "        LEAVE = NULL; WORKED = NULL; "
    "        IF (MOD(E * 31 + D, 97) <> 0) THEN BEGIN "
    "          LEAVE = DATEADD(MOD(E * 7 + D, 90) + 1080 MINUTE TO DAY_START); "
    "          WORKED = DATEDIFF(MINUTE FROM ARRIVE TO LEAVE) / 60.0; "
    "        END "
    "        INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME, OUT_TIME, KINMU_TIME, "
    "                                KYUKEI_TIME, JITSUDO_TIME, BIKOU) "
    "        VALUES (NEXT VALUE FOR SEQ_CARD_ID, :E, :DAY_START, :ARRIVE, :LEAVE, :WORKED, 1, "
    "                :WORKED - 1, IIF(MOD(:D, 10) = 0, :REMARK, NULL)); "
    "      END ELSE "
    "        INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE) "
    "        VALUES (NEXT VALUE FOR SEQ_CARD_ID, :E, :DAY_START); "
    "      D = D + 1; "
    "    END "
    "    E = E + 1; "
    "  END "
    "END";

} // namespace

// With the embedded engine there is no relay to go round, so the fill location is simply the
// attendance path.
BenchDatabase::BenchDatabase(const QString &folder)
    : m_attendance(folder + QStringLiteral("/DATA.FDB")), m_postal(folder + QStringLiteral("/ZIP/ZIP.FDB")),
      m_fillLocation(m_attendance)
{
    QDir().mkpath(folder);
    Schema::createAttendanceDatabase(m_attendance, account());
    Schema::createPostalDatabase(m_postal, account());
}

// The paths kept for the program carry accessPort, but the databases are created through the
// server's own port. The postal one needs no fill location afterwards, since nothing here adds
// rows to it.
BenchDatabase::BenchDatabase(const BenchServer &server, const QString &name, int accessPort)
    : m_attendance(server.location(name + QStringLiteral(".FDB"), accessPort)),
      m_postal(server.location(name + QStringLiteral("_ZIP.FDB"), accessPort)),
      m_fillLocation(server.location(name + QStringLiteral(".FDB"), server.port()))
{
    // The database has to exist before a connection can open it; the schema's statements then run
    // one by one in the order of the list.
    const auto create = [](const QString &location, const QStringList &statements) {
        FbConnection::createDatabase(location, account());
        FbConnection connection(QStringLiteral("BENCH"));
        connection.setDatabase(location);
        connection.setAccount(account());
        connection.connect();
        for (const QString &statement : statements)
            connection.execute(statement);
        connection.disconnect();
    };
    create(m_fillLocation, Schema::attendanceStatements());
    create(server.location(name + QStringLiteral("_ZIP.FDB"), server.port()), Schema::postalStatements());
}

QString BenchDatabase::employeeCode(int id)
{
    // Pads with zeros to five digits: 7 becomes "00007". An id above 99999 would simply come out
    // longer.
    return QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
}

QString BenchDatabase::employeeName(int id)
{
    return QStringLiteral("勤怠 太郎%1").arg(id);
}

QString BenchDatabase::employeeText(int id)
{
    // Employee 7 gives "00007. 勤怠 太郎7". The text has to match the program's own list text, because
    // the card sheet is opened by it.
    return employeeCode(id) + QStringLiteral(". ") + employeeName(id);
}

void BenchDatabase::addEmployees(int count) const
{
    FbConnection db(QStringLiteral("BENCH"));
    db.setDatabase(m_fillLocation);
    db.setAccount(account());
    db.connect();
    // One transaction holds all the employees, so the inserts do not each pay for a commit.
    db.startTransaction();
    for (int id = 1; id <= count; ++id) {
        db.execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, SYAIN_NAME_KANA) "
                                  "VALUES (:ID, :CD, :NAME, :KANA)"),
                   {{QStringLiteral("ID"), id},
                    {QStringLiteral("CD"), employeeCode(id)},
                    {QStringLiteral("NAME"), employeeName(id)},
                    {QStringLiteral("KANA"), QStringLiteral("キンタイ タロウ")}});
    }
    db.commit();
    db.disconnect();
}

void BenchDatabase::addPunchedCards(int employees, const QDate &first, const QDate &last) const
{
    const std::unique_ptr<BareAttachment> db = bareForFilling();
    Firebird::ITransaction *transaction = db->begin();
    const auto block = db->prepare(transaction, kPunchedCards);
    block->setInt(0, employees);
    block->setTimestamp(1, unsigned(first.year()), unsigned(first.month()), unsigned(first.day()));
    // Both ends count, hence the added day: 1 to 31 January is 30 days apart but 31 cards.
    block->setInt(2, int(first.daysTo(last)) + 1);
    block->execute(transaction);
    db->commit(transaction);
}

void BenchDatabase::addBulkCards(qint64 count, int employees, const QDate &firstDay,
                                 const std::function<void(qint64)> &progress) const
{
    // Forced writes off while filling (a synchronous write per page would make the fill the
    // slowest part of the run) and on again afterwards, as the program's databases have it.
    {
        // The 0 turns forced writes off and 16384 is the number of page buffers. The surrounding
        // block ends this attachment before the one that turns forced writes on again is made.
        BareAttachment db(m_fillLocation.toStdString(), "SYSDBA", "masterkey", 0, 16384);
        constexpr qint64 chunk = 100000;
        // Each chunk has its own transaction: 250000 cards go in as 100000, 100000 and 50000. Row
        // numbers run on from chunk to chunk, because the block derives employee and day from
        // them. With 200 employees, row 450 belongs to employee 51 on the third day.
        for (qint64 done = 0; done < count; done += chunk) {
            Firebird::ITransaction *transaction = db.begin();
            const auto block = db.prepare(transaction, kBulkCards);
            block->setInt(0, std::int32_t(done));
            block->setInt(1, std::int32_t(qMin(chunk, count - done)));
            block->setInt(2, employees);
            block->setTimestamp(3, unsigned(firstDay.year()), unsigned(firstDay.month()),
                                unsigned(firstDay.day()));
            block->execute(transaction);
            db.commit(transaction);
            if (progress)
                progress(qMin(done + chunk, count));
        }
    }
    // Attaching with 1 is all this object is for; it detaches at the end of the method.
    BareAttachment restore(m_fillLocation.toStdString(), "SYSDBA", "masterkey", 1);
}

void BenchDatabase::addYearsOfCards(int employees, const QDate &first, const QDate &last,
                                    const QDate &punchedUntil, const std::function<void(int)> &progress) const
{
    {
        BareAttachment db(m_fillLocation.toStdString(), "SYSDBA", "masterkey", 0, 16384);
        constexpr int chunk = 10;
        // The work is split by employee, not by day: 25 employees go in as 1 to 10, 11 to 20 and
        // 21 to 25, each group with its whole span of days.
        for (int from = 1; from <= employees; from += chunk) {
            Firebird::ITransaction *transaction = db.begin();
            const auto block = db.prepare(transaction, kYearsOfCards);
            block->setInt(0, from);
            block->setInt(1, qMin(employees, from + chunk - 1));
            block->setTimestamp(2, unsigned(first.year()), unsigned(first.month()), unsigned(first.day()));
            block->setInt(3, int(first.daysTo(last)) + 1);
            // No day is added here, because punchedUntil itself stays blank: from the 1st until
            // the 15th gives 14, so days 0 to 13 are punched. A date before the first day counts
            // as 0 and leaves every card blank.
            block->setInt(4, int(qMax<qint64>(0, first.daysTo(punchedUntil))));
            // "直行" (straight to a client) in Windows-31J.
            block->setText(5, std::string("\x92\xbc\x8d\x73"));
            block->execute(transaction);
            db.commit(transaction);
            if (progress)
                progress(qMin(employees, from + chunk - 1));
        }
    }
    BareAttachment restore(m_fillLocation.toStdString(), "SYSDBA", "masterkey", 1);
}

void BenchDatabase::measureCardIndices() const
{
    const std::unique_ptr<BareAttachment> db = bareForFilling();
    Firebird::ITransaction *transaction = db->begin();
    // SET STATISTICS cannot stand in a block directly, so it is built as text for each index. The
    // system table pads its names with blanks, which TRIM removes before the name is quoted.
    db->prepare(transaction,
                "EXECUTE BLOCK AS DECLARE NAME VARCHAR(63); BEGIN "
                "FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'T_CLOCKLOG' "
                "INTO :NAME DO EXECUTE STATEMENT 'SET STATISTICS INDEX \"' || NAME || '\"'; END")
        ->execute(transaction);
    db->commit(transaction);
}

void BenchDatabase::setAdminPassword() const
{
    FbConnection db(QStringLiteral("BENCH"));
    db.setDatabase(m_fillLocation);
    db.setAccount(account());
    db.connect();
    // There is no WHERE, so each company row gets the password.
    db.execute(QStringLiteral("UPDATE T_KAISYA SET KANRI_PASSWORD = :P"),
               {{QStringLiteral("P"), adminPassword()}});
    db.disconnect();
}

qint64 BenchDatabase::historyCount() const
{
    FbConnection db(QStringLiteral("BENCH"));
    db.setDatabase(m_fillLocation);
    db.setAccount(account());
    db.connect();
    return db.query(QStringLiteral("SELECT COUNT(*) AS N FROM T_CLOCKLOG_RIREKI"))
        .firstValue(QStringLiteral("N"))
        .toLongLong();
}

qint64 BenchDatabase::cardCount() const
{
    FbConnection db(QStringLiteral("BENCH"));
    db.setDatabase(m_fillLocation);
    db.setAccount(account());
    db.connect();
    // Counting over the fill location adds no round trips to a relay's counter.
    return db.query(QStringLiteral("SELECT COUNT(*) AS N FROM T_CLOCKLOG"))
        .firstValue(QStringLiteral("N"))
        .toLongLong();
}

std::unique_ptr<DataModules> BenchDatabase::open() const
{
    auto modules = std::make_unique<DataModules>(account());
    modules->DM_db_m.SQLC_DB.setDatabase(attendancePath());
    modules->DM_db_m.SQLC_DB.connect();
    modules->DM_db_m.SQLC_ZIP.setDatabase(postalPath());
    modules->DM_db_m.SQLC_ZIP.connect();
    // The caches are read from the attendance database, so this comes after the connections.
    modules->DM_db_lookup.Master_Open();
    return modules;
}

std::unique_ptr<BareAttachment> BenchDatabase::bare() const
{
    // Goes through the same path as the program, relay included, so that both sides of a
    // comparison pay for the same line.
    const DatabaseAccount a = account();
    return std::make_unique<BareAttachment>(m_attendance.toStdString(), a.user.toStdString(),
                                            a.password.toStdString());
}

std::unique_ptr<BareAttachment> BenchDatabase::bareForFilling() const
{
    const DatabaseAccount a = account();
    return std::make_unique<BareAttachment>(m_fillLocation.toStdString(), a.user.toStdString(),
                                            a.password.toStdString());
}

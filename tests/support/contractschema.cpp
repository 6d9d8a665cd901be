/*
 * Builds an attendance database through isql instead of through the program. script() composes the
 * SQL for one of two versions of the tables and create() hands it to runIsql();
 * addClockLogObjects() sends a second script, which needs the database to exist already. Each
 * script names the location and the account itself, in CREATE DATABASE or CONNECT, because
 * runIsql() passes no login to the tool. A tool that is absent, does not start, runs too long or
 * reports a failed statement ends in a ClockLogError.
 */
#include "contractschema.h"

#include "adminpasswordhash.h"
#include "cardhistoryschema.h"
#include "clocklogerror.h"
#include "closingschema.h"
#include "cp932.h"
#include "iccardschema.h"
#include "schema.h"
#include "workingtimeschema.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace ContractSchema {

namespace {

// Text columns carry their character set themselves; the database's default is NONE.
QString text(int characters)
{
    return QStringLiteral("VARCHAR(%1) CHARACTER SET SJIS_0208").arg(characters);
}

// The closing day is such a column of four characters, so the two-character '末日' inserted below is
// stored with two blanks after it.
QString fixed(int characters)
{
    return QStringLiteral("CHAR(%1) CHARACTER SET SJIS_0208").arg(characters);
}

QString quoted(const QString &value)
{
    // SQL writes a quote inside a literal as two, so it's becomes 'it''s'.
    QString escaped = value;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

QString script(const QString &location, const DatabaseAccount &account, Version version)
{
    const bool current = version == Version::Current;
    QStringList lines;
    // The character set and the dialect come first because they apply to the attachment CREATE
    // DATABASE makes. The three values go in with a single arg() call, so a percent sign in a path
    // or password is not taken for a marker. AUTODDL commits each definition by itself, which lets
    // the later statements use the tables.
    lines << QStringLiteral("SET NAMES SJIS_0208;") << QStringLiteral("SET SQL DIALECT 3;")
          << QStringLiteral(
                 "CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 4096 DEFAULT CHARACTER SET NONE;")
                 .arg(quoted(location), quoted(account.user), quoted(account.password))
          << QStringLiteral("SET AUTODDL ON;");

    // Named constraints and a generator of the installation's own naming.
    lines << QStringLiteral(
                 "CREATE TABLE T_CLOCKLOG (CARD_ID INTEGER NOT NULL, SYAIN_ID INTEGER, "
                 "CARD_DATE TIMESTAMP, IN_TIME TIMESTAMP, OUT_TIME TIMESTAMP, "
                 "KINMU_TIME DOUBLE PRECISION, KYUKEI_TIME DOUBLE PRECISION, "
                 "JITSUDO_TIME DOUBLE PRECISION%1, CONSTRAINT PK_T_CLOCKLOG PRIMARY KEY (CARD_ID));")
                 .arg(current ? QStringLiteral(", BIKOU ") + text(100) : QString());
    // The flag and the closing day are fixed-length here: an installation may store them
    // as CHAR, which pads with blanks.
    lines << QStringLiteral("CREATE TABLE T_SYAIN (SYAIN_ID INTEGER NOT NULL, SYAIN_CD %1 NOT NULL, "
                            "SYAIN_NAME %2, SYAIN_NAME_KANA %2, SHITEN_ID INTEGER, SYAIN_BIKOU %3, "
                            "TAISYOKU_FLG %4, CONSTRAINT PK_T_SYAIN PRIMARY KEY (SYAIN_ID));")
                 .arg(text(5), text(100), text(200), fixed(4));
    // A marker that appears twice, such as %5 for TEL and FAX, gets the same type both times. %10
    // is read as the tenth marker, not as %1 and a zero; it is empty for Version::First.
    lines << QStringLiteral(
                 "CREATE TABLE T_KAISYA (KAISYA_NAME %1, DAIHYOSYA %2, YUBIN %3, ADDRESS %4, "
                 "TEL %5, FAX %5, SHIMEBI %6, SHIKYUBI %6, CHANGE_TIME TIMESTAMP, CUT_TIME INTEGER, "
                 "KANRI_PASSWORD %7, BIKOU %8, KYUKEI_TIME1 DOUBLE PRECISION, "
                 "KYUKEI_TIME2 DOUBLE PRECISION, KYUKEI_TIME3 DOUBLE PRECISION, OVERWRITE_FLG %9%10);")
                 .arg(text(50), text(60), text(8), text(100), text(12), fixed(4), text(10), text(200),
                      text(2), current ? QStringLiteral(", HYOJI_MODE SMALLINT") : QString());
    // GEN_ID adds its step before it returns, so the generator starts one lower: set to 7000000,
    // it gives 7000001 to the first card.
    lines << QStringLiteral("CREATE GENERATOR GEN_CLOCKLOG_CARD;")
          << QStringLiteral("SET GENERATOR GEN_CLOCKLOG_CARD TO %1;").arg(FirstCardKey - 1);
    // The procedure bodies contain semicolons, so isql must look for another terminator until both
    // are defined.
    lines << QStringLiteral("SET TERM ^ ;")
          << QStringLiteral("CREATE PROCEDURE STR_GET_CARD_ID RETURNS (NEW_ID INTEGER) AS "
                            "BEGIN NEW_ID = GEN_ID(GEN_CLOCKLOG_CARD, 1); END^")
          // The largest key without MAX(): no row leaves the output null, as the
          // procedure's callers expect of an empty table.
          << QStringLiteral("CREATE PROCEDURE STR_GET_SYAIN_ID RETURNS (MAXID INTEGER) AS "
                            "BEGIN MAXID = NULL; FOR SELECT FIRST 1 SYAIN_ID FROM T_SYAIN "
                            "ORDER BY SYAIN_ID DESC INTO :MAXID DO BEGIN END END^")
          << QStringLiteral("SET TERM ; ^");
    // The company row holds what the program's own new database holds, so that tests of
    // either origin start from the same settings.
    lines << QStringLiteral("INSERT INTO T_KAISYA (SHIMEBI, CUT_TIME, KYUKEI_TIME1, KYUKEI_TIME2%1) "
                            "VALUES ('末日', 0, 1.0, 0.75%2);")
                 .arg(current ? QStringLiteral(", HYOJI_MODE") : QString(),
                      current ? QStringLiteral(", 60") : QString());
    // AUTODDL covers definitions only; the COMMIT is what keeps the company row.
    lines << QStringLiteral("COMMIT;") << QStringLiteral("EXIT;");
    return lines.join(QStringLiteral("\n")) + QLatin1Char('\n');
}

void runIsql(const QString &scriptText)
{
    // Plain isql can be an ODBC tool on some systems, so the name that belongs to Firebird alone
    // is tried first.
    QString tool = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (tool.isEmpty())
        tool = QStandardPaths::findExecutable(QStringLiteral("isql"));
    if (tool.isEmpty())
        throw ClockLogError(QStringLiteral("isql is not installed"));

    QTemporaryFile file;
    if (!file.open())
        throw ClockLogError(QStringLiteral("cannot write the isql script"));
    // The bytes have to agree with the SET NAMES SJIS_0208 that heads the scripts, or the Japanese
    // literals would be misread.
    file.write(Cp932::encode(scriptText));
    // Closing writes out the buffered text before isql opens the file by name. The object must
    // outlive the process, as its destructor deletes the file.
    file.close();

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With -b isql stops at the first error instead of running the rest on a half-built database.
    process.start(tool, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), file.fileName()});
    if (!process.waitForStarted(10000))
        throw ClockLogError(QStringLiteral("isql cannot start: ") + tool);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(120000);
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        output.contains(QStringLiteral("Statement failed")))
        throw ClockLogError(QStringLiteral("isql failed: ") + output);
}

void create(const QString &location, const DatabaseAccount &account, Version version)
{
    // A colon marks a server location such as host/3050:/data/a.fdb, whose folder is on the server
    // and cannot be made from here.
    if (!location.contains(QLatin1Char(':')))
        QDir().mkpath(QFileInfo(location).absolutePath());
    runIsql(script(location, account, version));
}

void addClockLogObjects(const QString &location, const DatabaseAccount &account)
{
    QStringList lines{QStringLiteral("SET NAMES SJIS_0208;"),
                      QStringLiteral("CONNECT %1 USER %2 PASSWORD %3;")
                          .arg(quoted(location), quoted(account.user), quoted(account.password))};
    lines << CardHistorySchema::isqlLines() << IcCardSchema::isqlLines() << WorkingTimeSchema::isqlLines()
          << ClosingSchema::isqlLines() << AdminPasswordHash::isqlLines()
          << QString::fromLatin1(Schema::ClockLogDateIndexStatement) + QLatin1Char(';')
          << ClosingSchema::historyIsqlLines() << QStringLiteral("COMMIT;") << QStringLiteral("EXIT;");
    runIsql(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

} // namespace ContractSchema

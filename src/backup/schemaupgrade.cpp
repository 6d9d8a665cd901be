#include "schemaupgrade.h"

#include "administratoraccount.h"
#include "firebirdtools.h"

#include "adminpasswordhash.h"
#include "cardhistoryschema.h"
#include "clocklogerror.h"
#include "closingschema.h"
#include "cp932.h"
#include "datamodules.h"
#include "fberror.h"
#include "iccardschema.h"
#include "interaction.h"
#include "mainservices.h"
#include "schema.h"
#include "serversetup.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "workingtimeschema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

struct Step
{
    QString test;  // a SELECT naming the column the step adds
    QString table; // or the table it adds (or adds to, with column)
    QStringList script;
    QString error;
    QString column = {};    // a column the step adds to a table of the program's own
    QString dateIndex = {}; // or the table whose index led by CARD_DATE it adds
    // For a step tested by a SELECT: the table and column it names, for the catalogue.
    QString testTable = {};
    QString testColumn = {};
};

// In version order; each step adds what its version introduced.
const Step kSteps[] = {
    {QStringLiteral("SELECT HYOJI_MODE FROM T_KAISYA"),
     {},
     {QStringLiteral("ALTER TABLE T_KAISYA"), QStringLiteral("ADD HYOJI_MODE SMALLINT;"),
      QStringLiteral("UPDATE T_KAISYA SET HYOJI_MODE = 60;")},
     QStringLiteral("ver.1.0.1 T_KAISYA 更新エラー"),
     {},
     {},
     QStringLiteral("T_KAISYA"),
     QStringLiteral("HYOJI_MODE")},
    {QStringLiteral("SELECT BIKOU FROM T_CLOCKLOG WHERE CARD_ID IS NULL"),
     {},
     {QStringLiteral("ALTER TABLE T_CLOCKLOG"), QStringLiteral("ADD BIKOU VARCHAR(100);")},
     QStringLiteral("ver.1.1.0 T_CLOCKLOG 更新エラー"),
     {},
     {},
     QStringLiteral("T_CLOCKLOG"),
     QStringLiteral("BIKOU")},
    // The correction history: its table, sequence and trigger come together or not at all.
    {{},
     QString::fromLatin1(CardHistorySchema::Table),
     CardHistorySchema::isqlLines(),
     QStringLiteral("ver.1.3.0 T_CLOCKLOG_RIREKI 更新エラー")},
    // The employees' IC cards for the punch terminal.
    {{},
     QString::fromLatin1(IcCardSchema::Table),
     IcCardSchema::isqlLines(),
     QStringLiteral("ver.1.6.0 T_IC_CARD 更新エラー")},
    // Each history row says what kind of change ClockLog made and why a card was corrected:
    // two columns and the trigger that fills them, together or not at all. Asked of the
    // catalogue with the history's own step: one question for both.
    {{},
     QString::fromLatin1(CardHistorySchema::Table),
     CardHistorySchema::kindAndReasonIsqlLines(),
     QStringLiteral("ver.1.7.0 T_CLOCKLOG_RIREKI 更新エラー"),
     QStringLiteral("HENKOU_RIYUU")},
    // The working-time rules and the imported holidays, both tables in one script.
    {{},
     QString::fromLatin1(WorkingTimeSchema::RulesTable),
     WorkingTimeSchema::isqlLines(),
     QStringLiteral("ver.1.8.0 T_ROUDOU_SETTEI 更新エラー")},
    // Closed pay periods and the trigger that keeps their cards as they were.
    {{},
     QString::fromLatin1(ClosingSchema::Table),
     ClosingSchema::isqlLines(),
     QStringLiteral("ver.1.9.0 T_SHIME 更新エラー")},
    // A period of every employee read through the date, not the whole card table. Skipped
    // where any index led by CARD_DATE exists, whatever another installation named it. The
    // new index is measured as it is made; the older ones of the table keep the selectivity
    // of the day they were made, often on an empty table, and the optimizer would then take
    // the date index for one employee's month too. So they are measured again.
    {{},
     {},
     QStringList{QString::fromLatin1(Schema::ClockLogDateIndexStatement) + QLatin1Char(';'),
                 QStringLiteral("COMMIT;")} +
         SchemaUpgrade::measureLines(),
     QStringLiteral("ver.1.10.0 T_CLOCKLOG 更新エラー"),
     {},
     QStringLiteral("T_CLOCKLOG")},
    // Closing and reopening in the correction history: its two columns and the trigger on
    // T_SHIME that writes the rows, together or not at all.
    {{},
     QString::fromLatin1(CardHistorySchema::Table),
     ClosingSchema::historyIsqlLines(),
     QStringLiteral("ver.1.11.0 T_CLOCKLOG_RIREKI 更新エラー"),
     QString::fromLatin1(ClosingSchema::HistoryMonthColumn)},
    // The salted hash of the administrator password, checked instead of the plain column.
    {{},
     QString::fromLatin1(AdminPasswordHash::Table),
     AdminPasswordHash::isqlLines(),
     QStringLiteral("ver.1.12.0 T_KANRI_HASH 更新エラー")},
};

const QString kProgress = QStringLiteral("データベース更新中．．．");
const QString kNoTool = QStringLiteral("isql.exeが見つかりません。");
const QString kStartFailed = QStringLiteral("データベースの更新に失敗しました。");
const QString kConnectLineImpossible =
    QStringLiteral("データベースの更新スクリプトに接続先を書き込めません。\r\n\r\n"
                   "※データベースの場所とユーザー名には、半角の英数字と記号（「\"」を除く）だけを"
                   "使ってください。\r\n　");

// isql reads the connect line's file name in the system's encoding, not in the script's:
// a text is usable only when its Windows-31J bytes are the same, and a double quote or a
// line break would end the quoted text and let the rest be read as statements.
bool fitsConnectLine(const QString &text)
{
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\r')) ||
        text.contains(QLatin1Char('\n')))
        return false;
    if (Cp932::firstUnencodable(text))
        return false;
    return Cp932::encode(text) == text.toLocal8Bit();
}

} // namespace

SchemaUpgrade::SchemaUpgrade(MainServices &services) : m_services(services) {}

QString SchemaUpgrade::scriptPath() const
{
    return m_services.GetMyDocFolderPath() + QStringLiteral("/クロックログ/UPDATE.SQL");
}

bool SchemaUpgrade::DB_UPDATE()
{
    if (isCurrent())
        return true;
    Interaction &ui = m_services.interaction();
    bool changed = false;
    // The columns of the program's own tables, the date index and the indices still to be
    // measured, read from the catalogue in one statement (every question is a round trip to
    // a server) and again after a script changed them.
    std::optional<Catalogue> catalogue;
    auto readOnce = [&]() -> bool {
        if (catalogue)
            return true;
        try {
            catalogue = readCatalogue();
            return true;
        } catch (const FbError &error) {
            ui.error(m_services.mainWidget(), error.message());
            return false;
        }
    };
    // Every column tested by a SELECT, asked at once: on a current database one statement
    // says they are all there. Only when one is unknown is each asked on its own, so that
    // the steps still run in order; any other failure is the database's error, as from each.
    QStringList tests;
    for (const Step &step : kSteps)
        if (step.table.isEmpty() && step.dateIndex.isEmpty())
            tests << QStringLiteral("EXISTS (%1)").arg(step.test);
    const std::optional<bool> allColumns = isPresent(
        QStringLiteral("SELECT 1 AS N FROM RDB$DATABASE WHERE ") + tests.join(QStringLiteral(" OR ")), {});
    if (!allColumns)
        return false;
    auto present = [&](const Step &step) -> std::optional<bool> {
        if (step.table.isEmpty() && step.dateIndex.isEmpty())
            return *allColumns ? std::optional<bool>(true) : isPresent(step.test, {});
        if (!readOnce())
            return std::nullopt;
        if (!step.dateIndex.isEmpty())
            return catalogue->dateIndexed.contains(step.dateIndex);
        const QStringList names = catalogue->fields.value(step.table);
        return step.column.isEmpty() ? !names.isEmpty() : names.contains(step.column);
    };
    for (const Step &step : kSteps) {
        const std::optional<bool> found = present(step);
        if (!found)
            return false;
        if (*found)
            continue;
        if (!step.dateIndex.isEmpty()) {
            // An index only makes reads faster, and the program is correct without it: its
            // step never stops the start nor asks anything. Building it holds the card table
            // for seconds on a large database, so it waits for a start that finds no other
            // attachment: punches on other PCs never time out on it, and two PCs starting
            // together do not build it twice. When it could not run (no isql, a name taken)
            // the next start tries again.
            const std::optional<bool> alone = isAlone();
            if (!alone)
                return false;
            if (!*alone)
                continue;
            m_quiet = true;
            changed = ISQL_EXECUTE(step.script) || changed;
            m_quiet = false;
            catalogue.reset();
            if (!present(step).has_value())
                return false;
            continue;
        }
        changed = true;
        if (!ISQL_EXECUTE(step.script)) {
            ui.error(m_services.mainWidget(), step.error);
            return false;
        }
        // isql ends normally even when the server refused the statement, so only the
        // database can say whether the column is there now.
        catalogue.reset();
        const std::optional<bool> added = present(step);
        if (!added)
            return false;
        if (!*added) {
            QString text = step.error;
            if (!m_lastToolOutput.isEmpty())
                text += QStringLiteral("\r\n\r\n") + m_lastToolOutput;
            ui.error(m_services.mainWidget(), text);
            return false;
        }
    }
    if (changed && m_toolAccount && AdministratorAccount::needsAsking(m_services)) {
        // The tables a step added belong to SYSDBA: the PCs' user gets its rights on them.
        const FbConnection &db = m_services.data().DM_db_m.SQLC_DB;
        try {
            ServerSetup::grantAgain(db.database(), *m_toolAccount, db.account().user);
        } catch (const ClockLogError &error) {
            ui.error(m_services.mainWidget(), error.message());
            return false;
        }
    }
    if (!readOnce())
        return false;
    const std::optional<bool> measured = measureCardIndices(catalogue->unmeasuredIndices);
    if (!measured)
        return false;
    if (changed || *measured) {
        // The program's attachment keeps the triggers it has compiled until it attaches again:
        // without that, its changes would go on reaching the history through the old trigger.
        // Its statements keep the plans made before an index was added or measured, too.
        FbConnection &db = m_services.data().DM_db_m.SQLC_DB;
        try {
            db.disconnect();
            db.connect();
        } catch (const FbError &error) {
            ui.error(m_services.mainWidget(), error.message());
            return false;
        }
    }
    return true;
}

std::optional<bool> SchemaUpgrade::isPresent(const QString &statement, const QString &table)
{
    try {
        return table.isEmpty() ? COLUMN_EXISTS_CHK(statement) : TABLE_EXISTS_CHK(table);
    } catch (const FbError &error) {
        // The database could not be asked: it is not known to be old, so nothing may run.
        m_services.interaction().error(m_services.mainWidget(), error.message());
        return std::nullopt;
    }
}

bool SchemaUpgrade::COLUMN_EXISTS_CHK(const QString &statement)
{
    SqlStatement &query = m_services.data().DM_db_m.SQLQ_TMP;
    query.setSql(statement);
    try {
        query.open();
    } catch (const FbError &error) {
        // Only the server's "column unknown" says that the database is older. A damaged
        // file, a lock or a lost network says nothing about its columns, and a script run then could repeat a
        // step that was done long ago (and reset the display mode with it).
        if (error.isColumnUnknown())
            return false;
        throw;
    }
    return true;
}

QStringList SchemaUpgrade::FIELDS_OF(const QString &table)
{
    // Asked of the catalogue, as TABLE_EXISTS_CHK does: no fields, no table.
    SqlStatement &query = m_services.data().DM_db_m.SQLQ_TMP;
    query.setSql(QStringLiteral(
        "SELECT TRIM(RDB$FIELD_NAME) AS F FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :NAME"));
    query.setParam(QStringLiteral("NAME"), table);
    QStringList names;
    for (const QVector<QVariant> &row : query.open().rows)
        names << row.value(0).toString().trimmed();
    return names;
}

SchemaUpgrade::Catalogue SchemaUpgrade::readCatalogue()
{
    QStringList tables;
    QStringList indexed;
    for (const Step &step : kSteps) {
        if (!step.table.isEmpty() && !tables.contains(step.table))
            tables << step.table;
        if (!step.dateIndex.isEmpty() && !indexed.contains(step.dateIndex))
            indexed << step.dateIndex;
    }
    const auto markers = [](const QString &prefix, qsizetype count) {
        QStringList names;
        for (qsizetype i = 0; i < count; ++i)
            names << QStringLiteral(":%1%2").arg(prefix).arg(i);
        return names.join(QStringLiteral(", "));
    };
    // Fields of the steps' tables (none for a table that is missing), the tables with an
    // active plain index led by CARD_DATE (an index cannot be seen through a SELECT, and an
    // inactive one helps no plan), and the card table's active indices that still have an
    // empty table's selectivity.
    QString sql = QStringLiteral("SELECT CAST('F' AS VARCHAR(1)) AS K, TRIM(RDB$RELATION_NAME) AS T, "
                                 "TRIM(RDB$FIELD_NAME) AS N FROM RDB$RELATION_FIELDS "
                                 "WHERE RDB$RELATION_NAME IN (%1)")
                      .arg(markers(QStringLiteral("T"), tables.size()));
    if (!indexed.isEmpty())
        sql +=
            QStringLiteral(" UNION ALL SELECT 'D', TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME) "
                           "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS G ON G.RDB$INDEX_NAME = "
                           "I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME IN (%1) AND G.RDB$FIELD_NAME = "
                           "'CARD_DATE' AND G.RDB$FIELD_POSITION = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) "
                           "= 0 AND I.RDB$EXPRESSION_BLR IS NULL")
                .arg(markers(QStringLiteral("I"), indexed.size()));
    sql += QStringLiteral(
        " UNION ALL SELECT 'U', TRIM(RDB$RELATION_NAME), TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
        "WHERE RDB$RELATION_NAME = 'T_CLOCKLOG' AND COALESCE(RDB$STATISTICS, 0) = 0 "
        "AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0");
    SqlStatement &query = m_services.data().DM_db_m.SQLQ_TMP;
    query.setSql(sql);
    for (qsizetype i = 0; i < tables.size(); ++i)
        query.setParam(QStringLiteral("T%1").arg(i), tables.at(i));
    for (qsizetype i = 0; i < indexed.size(); ++i)
        query.setParam(QStringLiteral("I%1").arg(i), indexed.at(i));
    Catalogue catalogue;
    for (const QVector<QVariant> &row : query.open().rows) {
        const QString kind = row.value(0).toString().trimmed();
        const QString table = row.value(1).toString().trimmed();
        if (kind == QLatin1String("F"))
            catalogue.fields[table] << row.value(2).toString().trimmed();
        else if (kind == QLatin1String("D"))
            catalogue.dateIndexed.insert(table);
        else
            ++catalogue.unmeasuredIndices;
    }
    return catalogue;
}

FbConnection::Probe SchemaUpgrade::probe()
{
    // One count per step, each above zero when the step's object is there, then the card
    // table's indices still to be measured. All of the catalogue, which every database
    // answers: the probe rides on the attachment's first statement.
    FbConnection::Probe probe;
    const auto count = [&probe](const QString &expression) {
        probe.columns << fbColumn(QStringLiteral("UPGRADE_P%1").arg(probe.columns.size()), FieldKind::BigInt);
        probe.expressions << QStringLiteral("(%1)").arg(expression);
    };
    const auto param = [&probe](const QString &name, const QString &value) {
        probe.params.insert(name, value);
        return QLatin1Char(':') + name;
    };
    int n = 0;
    for (const Step &step : kSteps) {
        const QString table =
            param(QStringLiteral("UPGRADE_T%1").arg(n), !step.testTable.isEmpty() ? step.testTable
                                                        : !step.table.isEmpty()   ? step.table
                                                                                  : step.dateIndex);
        const QString column = step.testColumn.isEmpty() ? step.column : step.testColumn;
        if (!step.dateIndex.isEmpty())
            count(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS G ON "
                                 "G.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = %1 AND "
                                 "G.RDB$FIELD_NAME = 'CARD_DATE' AND G.RDB$FIELD_POSITION = 0 AND "
                                 "COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 AND I.RDB$EXPRESSION_BLR IS NULL")
                      .arg(table));
        else if (column.isEmpty())
            count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = %1")
                      .arg(table));
        else
            count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = %1 "
                                 "AND RDB$FIELD_NAME = %2")
                      .arg(table, param(QStringLiteral("UPGRADE_C%1").arg(n), column)));
        ++n;
    }
    count(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'T_CLOCKLOG' "
                         "AND COALESCE(RDB$STATISTICS, 0) = 0 AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0"));
    return probe;
}

bool SchemaUpgrade::isCurrent()
{
    FbConnection &db = m_services.data().DM_db_m.SQLC_DB;
    const FbConnection::Probe asked = probe();
    std::optional<QVector<QVariant>> answers = db.probeAnswers();
    try {
        if (!answers || answers->size() != asked.columns.size()) {
            answers = db.queryRow(QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(asked.selectList()),
                                  asked.params, asked.columns)
                          .rows.constFirst();
        }
        const qsizetype steps = answers->size() - 1;
        for (qsizetype i = 0; i < steps; ++i)
            if (answers->at(i).toLongLong() <= 0)
                return false;
        if (answers->at(steps).toLongLong() == 0)
            return true;
        // Indices to measure matter only once there are cards enough to measure them by.
        return db.queryRow(
                     QStringLiteral("SELECT COUNT(*) AS N FROM (SELECT FIRST %1 1 AS C FROM T_CLOCKLOG) ")
                         .arg(MeasuredCardsAtLeast),
                     {}, {fbColumn(QStringLiteral("N"), FieldKind::BigInt)})
                   .firstValue(QStringLiteral("N"))
                   .toLongLong() < MeasuredCardsAtLeast;
    } catch (const FbError &) {
        // The steps' own questions say what the database lacks, or show why it cannot be asked.
        return false;
    }
}

bool SchemaUpgrade::TABLE_EXISTS_CHK(const QString &table)
{
    // Asked of the catalogue: "table unknown" from a SELECT could as well mean a damaged
    // database whose table is lost, which no script may paper over.
    SqlStatement &query = m_services.data().DM_db_m.SQLQ_TMP;
    query.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME"));
    query.setParam(QStringLiteral("NAME"), table);
    return query.open().firstValue(QStringLiteral("N")).toInt() > 0;
}

std::optional<bool> SchemaUpgrade::measureCardIndices(int unmeasured)
{
    // An index made on an empty table keeps the selectivity of an empty table until it is
    // measured again (a restore does), and with nothing known the optimizer takes the date
    // index for one employee's month as well: every sheet and punch would read the month of
    // every employee. Measured once the table holds enough cards to tell employees and
    // dates apart; what grows afterwards keeps that order, so once is enough.
    if (unmeasured == 0)
        return false;
    try {
        SqlStatement &query = m_services.data().DM_db_m.SQLQ_TMP;
        query.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM (SELECT FIRST %1 1 AS C FROM T_CLOCKLOG)")
                         .arg(MeasuredCardsAtLeast));
        if (query.open().firstValue(QStringLiteral("N")).toInt() < MeasuredCardsAtLeast)
            return false;
    } catch (const FbError &error) {
        m_services.interaction().error(m_services.mainWidget(), error.message());
        return std::nullopt;
    }
    // Measuring needs the server administrator when the PCs connect as their own user; a
    // start that had no step to run does not ask for that password only to read faster.
    if (!m_toolAccount && AdministratorAccount::needsAsking(m_services))
        return false;
    const std::optional<bool> alone = isAlone();
    if (!alone)
        return std::nullopt;
    if (!*alone)
        return false;
    // Only faster reads are at stake: nothing is shown, and a later start tries again.
    m_quiet = true;
    const bool ran = ISQL_EXECUTE(measureLines());
    m_quiet = false;
    return ran;
}

QStringList SchemaUpgrade::measureLines()
{
    return {QStringLiteral("SET TERM ^ ;"),
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE NAME VARCHAR(63); BEGIN "
                "FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'T_CLOCKLOG' "
                "INTO :NAME DO EXECUTE STATEMENT 'SET STATISTICS INDEX \"' || NAME || '\"'; END^"),
            QStringLiteral("SET TERM ; ^")};
}

std::optional<bool> SchemaUpgrade::isAlone()
{
    try {
        // A user other than the owner sees only its own attachments here, and so builds the
        // index as it would have without asking.
        SqlStatement &query = m_services.data().DM_db_m.SQLQ_TMP;
        query.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS "
                                    "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
        return query.open().firstValue(QStringLiteral("N")).toInt() == 0;
    } catch (const FbError &error) {
        m_services.interaction().error(m_services.mainWidget(), error.message());
        return std::nullopt;
    }
}

void SchemaUpgrade::tell(const QString &text)
{
    if (!m_quiet)
        m_services.interaction().error(m_services.mainWidget(), text);
}

std::optional<DatabaseAccount> SchemaUpgrade::toolAccount()
{
    if (!m_toolAccount) {
        const QString purpose = QStringLiteral("データベースの更新");
        m_toolAccount = AdministratorAccount::forTools(m_services, m_services.mainWidget(), purpose);
        if (!m_toolAccount)
            m_services.interaction().error(m_services.mainWidget(), AdministratorAccount::notGiven(purpose));
    }
    return m_toolAccount;
}

std::optional<QByteArray> SchemaUpgrade::scriptBytes(const QStringList &lines, const QString &user)
{
    const FbConnection &db = m_services.data().DM_db_m.SQLC_DB;
    const QString location = db.database();
    if (!fitsConnectLine(location) || !fitsConnectLine(user)) {
        tell(kConnectLineImpossible + location);
        return std::nullopt;
    }
    QStringList script;
    // isql goes on after a failed statement unless told otherwise: a step whose ALTER was
    // refused must not run its UPDATE, nor reach the COMMIT.
    script << QStringLiteral("SET BAIL ON;") << QStringLiteral("SET NAMES SJIS;")
           << QStringLiteral("CONNECT \"%1\" USER \"%2\";").arg(location, user);
    script << lines;
    script << QStringLiteral("COMMIT;") << QStringLiteral("EXIT;");
    try {
        return Cp932::encode(script.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    } catch (const EncodingError &error) {
        tell(error.message());
        return std::nullopt;
    }
}

bool SchemaUpgrade::ISQL_EXECUTE(const QStringList &lines)
{
    m_lastToolOutput.clear();
    const QString tool =
        FirebirdTools(m_services.store().readString(SettingsKeys::Path, SettingsKeys::GBAKPath)).isql();
    if (tool.isEmpty()) {
        tell(kNoTool);
        return false;
    }
    if (const QString refusal = FirebirdTools::refusal(tool, FirebirdTools::Tool::Isql); !refusal.isEmpty()) {
        tell(refusal);
        return false;
    }

    const std::optional<DatabaseAccount> account = toolAccount();
    if (!account)
        return false;
    const std::optional<QByteArray> bytes = scriptBytes(lines, account->user);
    if (!bytes)
        return false;
    const QString path = scriptPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        tell(QStringLiteral("フォルダ「%1」を作成できません。").arg(QFileInfo(path).absolutePath()));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*bytes) != bytes->size() ||
        !file.flush()) {
        tell(QStringLiteral("ファイル「%1」を書き込めません。\r\n%2").arg(path, file.errorString()));
        file.close();
        QFile::remove(path);
        return false;
    }
    file.close();

    ProcessRunner::Result result;
    {
        ProgressGuard progress(m_services, kProgress);
        QCoreApplication::processEvents();
        result = m_services.processRunner().run(
            tool, {QStringLiteral("-i"), path}, FirebirdTools::environment(*account),
            FirebirdTools::IsqlTimeLimit, &FirebirdTools::keepWindowsPainted);
    }
    QFile::remove(path);

    if (!result.started) {
        const int number = FirebirdTools::startErrorNumber(tool, result.errorString);
        tell(number > 0 ? kStartFailed + QString::number(number)
                        : kStartFailed + QStringLiteral("\r\n\r\n") + result.errorString);
        return false;
    }
    if (!FirebirdTools::succeeded(result))
        m_lastToolOutput = FirebirdTools::messageOf(result);
    return true;
}

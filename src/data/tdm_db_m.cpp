/*
 * Sets up the main and postal-code Firebird connections and binds the record sets and statements
 * to them. Edits to a card run through change handlers that go from the clock times to the work
 * time and on to the actual time, while applied record sets and the direct employee delete end in
 * the module's change signals. Opening the main connection sets off the clock comparison, and the
 * answers to unsettled card changes come back as updates of single rows in the card sheet. The
 * postal dictionary has its own connection, and a failure there is kept as text until a lookup
 * needs it.
 */
#include "tdm_db_m.h"

#include "cardhistoryschema.h"
#include "cardrules.h"
#include "clocklogerror.h"
#include "datetimes.h"
#include "fberror.h"
#include "fbtransaction.h"
#include "payperiod.h"
#include "serverclockcheck.h"

namespace {

// Both date limits are inclusive, and all three parameters have to be set before CDS_CLOCKLOG is
// opened.
const QString kCardSql =
    QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE SYAIN_ID = :SYAIN_ID AND CARD_DATE >= :S_DATE "
                   "AND CARD_DATE <= :E_DATE ORDER BY CARD_DATE");

// A null column becomes an invalid QDateTime, which is how CardRules::workTime is told that a time
// is missing.
QDateTime dateTimeOf(const QVariant &v)
{
    return RecordSet::isNullValue(v) ? QDateTime() : v.toDateTime();
}

// Null stays apart from 0.0, so hours that were not entered are not calculated with as zero hours.
std::optional<double> hoursOf(const QVariant &v)
{
    if (RecordSet::isNullValue(v))
        return std::nullopt;
    return v.toDouble();
}

// The way back from hoursOf: no result is written as an empty QVariant, not as 0.
QVariant toVariant(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// Weekday and hour/minute parts, filled for every row of both card record sets.
void cardCalcFields(RecordBuffer &row)
{
    const QVariant date = row.value(QStringLiteral("CARD_DATE"));
    // A row without a date gets an empty weekday instead of the name of an invalid day.
    row.setValue(QStringLiteral("YOBI"),
                 RecordSet::isNullValue(date) ? QString() : DateTimes::weekdayName(date.toDateTime().date()));
    // Without a work time both parts stay empty, so the row does not read as zero hours and zero
    // minutes.
    const auto work = CardRules::splitHoursMinutes(hoursOf(row.value(QStringLiteral("KINMU_TIME"))));
    row.setValue(QStringLiteral("KINMU_H"), work ? QVariant(int(work->hours)) : QVariant());
    row.setValue(QStringLiteral("KINMU_M"), work ? QVariant(int(work->minutes)) : QVariant());
    const auto actual = CardRules::splitHoursMinutes(hoursOf(row.value(QStringLiteral("JITSUDO_TIME"))));
    row.setValue(QStringLiteral("JITSUDO_H"), actual ? QVariant(int(actual->hours)) : QVariant());
    row.setValue(QStringLiteral("JITSUDO_M"), actual ? QVariant(int(actual->minutes)) : QVariant());
}

// Setting a time recomputes the work time, whose setting recomputes the actual time.
void CALC_KINMU_TIME(RecordSet &cards)
{
    // Serves IN_TIME and OUT_TIME alike. Both are read from the current row, so they may be set in
    // either order; after the first of them the other is still passed as an invalid time.
    const auto work = CardRules::workTime(dateTimeOf(cards.value(QStringLiteral("IN_TIME"))),
                                          dateTimeOf(cards.value(QStringLiteral("OUT_TIME"))));
    cards.setValue(QStringLiteral("KINMU_TIME"), toVariant(work));
}

// Runs when the work time or the break changes. JITSUDO_TIME has no change handler of its own, so
// the chain of recalculations ends here.
void CALC_JITSUDO_TIME(RecordSet &cards)
{
    const auto actual = CardRules::actualTime(hoursOf(cards.value(QStringLiteral("KINMU_TIME"))),
                                              hoursOf(cards.value(QStringLiteral("KYUKEI_TIME"))));
    cards.setValue(QStringLiteral("JITSUDO_TIME"), toVariant(actual));
}

} // namespace

// The record sets, the statements and unsettledCards take a connection in the initializer list, so
// SQLC_DB and SQLC_ZIP must stay declared ahead of them in the class. Neither connection is opened
// here; the handlers are in place before the first one is.
TDM_db_m::TDM_db_m(const DatabaseAccount &account, QObject *parent)
    : QObject(parent), SQLC_DB(QStringLiteral("SQLC_DB")), SQLC_ZIP(QStringLiteral("SQLC_ZIP")),
      unsettledCards(SQLC_DB), CDS_CLOCKLOG(QStringLiteral("CDS_CLOCKLOG"), SQLC_DB),
      CDS_CLOCKLOG_CSV(QStringLiteral("CDS_CLOCKLOG_CSV"), SQLC_DB),
      CDS_KAISYA(QStringLiteral("CDS_KAISYA"), SQLC_DB), CDS_SYAIN(QStringLiteral("CDS_SYAIN"), SQLC_DB),
      CDS_Q_SYAIN(QStringLiteral("CDS_Q_SYAIN"), SQLC_DB), CDS_Q_ZIP(QStringLiteral("CDS_Q_ZIP"), SQLC_ZIP),
      SQLSP_CARD_ID(SQLC_DB, QStringLiteral("EXECUTE PROCEDURE STR_GET_CARD_ID")),
      SQLSP_SYAIN_ID(SQLC_DB, QStringLiteral("EXECUTE PROCEDURE STR_GET_SYAIN_ID")),
      SQLQ_SV_TIME(SQLC_DB, QStringLiteral("select current_timestamp as jikan from rdb$database")),
      SQLQ_DELETE(SQLC_DB), SQLQ_TMP(SQLC_DB), SQLQ_TMP2(SQLC_DB),
      SQLQ_ZIP_DELETE(SQLC_ZIP, QStringLiteral("DELETE FROM T_ZIP")),
      SQLQ_ZIP_INSERT(SQLC_ZIP,
                      QStringLiteral("INSERT INTO T_ZIP (ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI) "
                                     "VALUES (:ZIPCODE, :TODOUHUKEN, :SIKUTYOUSON, :TYOUIKI)"))
{
    SQLC_DB.setAccount(account);
    SQLC_ZIP.setAccount(account);
    // GET_SERVER_TIME and checkServerClock both read this sample through clockSample().
    SQLC_DB.setSamplesServerClock(true);
    connect(&SQLC_DB, &FbConnection::connectionChanged, this, &TDM_db_m::checkServerClock);
    connect(&unsettledCards, &UnsettledCardChanges::settled, this, &TDM_db_m::showSettledCard);
    // The correction history names the PC and the program of every change made through it.
    SQLC_DB.setSessionVariable(QString::fromLatin1(CardHistorySchema::ClientVariable),
                               CardHistorySchema::clientText());

    CDS_CLOCKLOG.setCommandText(kCardSql);
    // CARD_ID is also the key by which showSettledCard finds a row again.
    CDS_CLOCKLOG.setUpdate(RecordSet::UpdateMode::ByKey, QStringLiteral("T_CLOCKLOG"),
                           QStringLiteral("CARD_ID"));
    setUpCardFields(CDS_CLOCKLOG, true);

    // No command text is given here, unlike the other record sets, so it has to be supplied before
    // this one is opened.
    CDS_CLOCKLOG_CSV.setUpdate(RecordSet::UpdateMode::ReadOnly, QStringLiteral("T_CLOCKLOG"));
    setUpCardFields(CDS_CLOCKLOG_CSV, false);
    CDS_CLOCKLOG_CSV.setFieldDisplay(QStringLiteral("SYAIN_CD"), {}, Qt::AlignCenter);

    CDS_KAISYA.setCommandText(QStringLiteral("SELECT * FROM T_KAISYA"));
    // No key column is named for the company table, so its update mode is AllColumns where the
    // card and employee sets use ByKey.
    CDS_KAISYA.setUpdate(RecordSet::UpdateMode::AllColumns, QStringLiteral("T_KAISYA"));
    CDS_KAISYA.setFieldDisplay(QStringLiteral("CHANGE_TIME"), QStringLiteral("h:mm"),
                               Qt::AlignRight | Qt::AlignVCenter);
    for (const char *f : {"KYUKEI_TIME1", "KYUKEI_TIME2", "KYUKEI_TIME3"})
        CDS_KAISYA.setFieldDisplay(QString::fromLatin1(f), QStringLiteral("0.00 h"),
                                   Qt::AlignRight | Qt::AlignVCenter);

    CDS_SYAIN.setCommandText(QStringLiteral("SELECT * FROM T_SYAIN WHERE SYAIN_ID = :SYAIN_ID"));
    CDS_SYAIN.setUpdate(RecordSet::UpdateMode::ByKey, QStringLiteral("T_SYAIN"), QStringLiteral("SYAIN_ID"));
    CDS_SYAIN.setFieldDisplay(QStringLiteral("SYAIN_CD"), {}, Qt::AlignCenter);

    CDS_Q_SYAIN.setCommandText(QStringLiteral("SELECT * FROM T_SYAIN ORDER BY SYAIN_ID"));
    CDS_Q_SYAIN.setUpdate(RecordSet::UpdateMode::ReadOnly, QStringLiteral("T_SYAIN"));

    CDS_Q_ZIP.setCommandText(QStringLiteral("SELECT * FROM T_ZIP"));
    CDS_Q_ZIP.setUpdate(RecordSet::UpdateMode::ReadOnly, QStringLiteral("T_ZIP"));

    // Windows can follow the module's signals without knowing the record sets. SYAIN_DELETE works
    // past the record sets and therefore emits both signals itself.
    connect(&CDS_CLOCKLOG, &RecordSet::applied, this, &TDM_db_m::cardsChanged);
    connect(&CDS_SYAIN, &RecordSet::applied, this, &TDM_db_m::employeesChanged);
}

TDM_db_m::~TDM_db_m()
{
    // The body runs before the members are destroyed, so both connections close while the record
    // sets and statements built on them still exist.
    SQLC_DB.disconnect();
    SQLC_ZIP.disconnect();
}

void TDM_db_m::setUpCardFields(RecordSet &set, bool withHandlers)
{
    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    set.setFieldDisplay(QStringLiteral("CARD_DATE"), QStringLiteral("m/d"), centre);
    set.setFieldDisplay(QStringLiteral("IN_TIME"), QStringLiteral("h:mm"), right);
    set.setFieldDisplay(QStringLiteral("OUT_TIME"), QStringLiteral("h:mm"), right);
    for (const char *f : {"KINMU_TIME", "KYUKEI_TIME", "JITSUDO_TIME"})
        set.setFieldDisplay(QString::fromLatin1(f), QStringLiteral("0.00 h"), right);

    // The names of the calculated fields must match those cardCalcFields writes.
    set.addCalculatedField({QStringLiteral("YOBI"), FieldKind::Text, 4, true, false, {}, {}, centre, {}});
    for (const char *f : {"KINMU_H", "KINMU_M", "JITSUDO_H", "JITSUDO_M"})
        set.addCalculatedField({QString::fromLatin1(f),
                                FieldKind::Integer,
                                0,
                                true,
                                false,
                                {},
                                QStringLiteral("00"),
                                right,
                                {}});
    set.setCalcHandler(cardCalcFields);
    // Without the handlers, setting a time leaves the stored work and actual times as they are. No
    // handler writes IN_TIME, OUT_TIME or KYUKEI_TIME, so the chain cannot run in a circle.
    if (withHandlers) {
        set.setChangeHandler(QStringLiteral("IN_TIME"), CALC_KINMU_TIME);
        set.setChangeHandler(QStringLiteral("OUT_TIME"), CALC_KINMU_TIME);
        set.setChangeHandler(QStringLiteral("KINMU_TIME"), CALC_JITSUDO_TIME);
        set.setChangeHandler(QStringLiteral("KYUKEI_TIME"), CALC_JITSUDO_TIME);
    }
}

int TDM_db_m::STR_GET_CARD_ID()
{
    const QVariant id = SQLSP_CARD_ID.open().firstValue(QStringLiteral("NEW_ID"));
    // A missing key is an error here, whereas STR_GET_SYAIN_ID passes a null on as "no employees
    // yet".
    if (RecordSet::isNullValue(id))
        throw FbError(QStringLiteral("STR_GET_CARD_ID が値を返しませんでした。"));
    return id.toInt();
}

std::optional<int> TDM_db_m::STR_GET_SYAIN_ID()
{
    const QVariant id = SQLSP_SYAIN_ID.open().firstValue(QStringLiteral("MAXID"));
    if (RecordSet::isNullValue(id))
        return std::nullopt;
    return id.toInt();
}

// Tries the clock sample, then a query, then the PC's clock. A ClockLogError from the query is not
// passed on, so the caller cannot tell from the result which clock answered.
QDateTime TDM_db_m::GET_SERVER_TIME()
{
    // A command asks for the time right after it attached; over a network the question
    // costs round trips that the sample has answered already.
    if (const std::optional<FbConnection::ClockSample> sample = SQLC_DB.clockSample();
        m_serverTimeFromSample && sample && SQLC_DB.isConnected()) {
        const auto passed = std::chrono::steady_clock::now() - sample->taken;
        // The steady clock is not moved when the PC's time is set. With a sample of 9:00:00.000
        // and 3.2 seconds passed the answer is 9:00:03.200; at exactly 10 seconds the sample no
        // longer counts and the server is asked.
        if (passed >= std::chrono::steady_clock::duration::zero() && passed < ServerClockSampleLife)
            return DateTimes::toWallClock(sample->server.addMSecs(
                std::chrono::duration_cast<std::chrono::milliseconds>(passed).count()));
    }
    try {
        // Firebird turns the unquoted alias jikan into upper case, hence the upper-case column
        // name.
        const QVariant now = SQLQ_SV_TIME.open().firstValue(QStringLiteral("JIKAN"));
        if (!RecordSet::isNullValue(now))
            return DateTimes::toWallClock(now.toDateTime());
    } catch (const ClockLogError &) {
        // The server cannot be asked: the PC's clock has to do.
    }
    return DateTimes::nowLocal();
}

void TDM_db_m::showSettledCard(const QVariant &cardId, const CardStore::Result &result)
{
    // A card being edited is left alone, so that the answer does not replace what the user is
    // typing.
    if (!CDS_CLOCKLOG.isOpen() || CDS_CLOCKLOG.isEditing())
        return;
    // The card may belong to another employee or period than the one on the sheet; then there is
    // nothing to update and no signal.
    const int row = CDS_CLOCKLOG.findRow(QStringLiteral("CARD_ID"), cardId);
    if (row < 0)
        return;
    try {
        // An empty read means the database has no such card, so its row leaves the sheet.
        // Otherwise the row takes the values just read.
        if (result.card.rows.isEmpty())
            CDS_CLOCKLOG.forgetRow(row);
        else
            CDS_CLOCKLOG.reloadRow(row, result.card);
    } catch (const ClockLogError &) {
        // The sheet keeps its row; the next opening of the period reads it again.
        return;
    }
    emit cardsChanged();
}

void TDM_db_m::checkServerClock(bool connected)
{
    if (!connected)
        return;
    // A connection that could not read the server's clock leaves the last finding standing.
    const std::optional<FbConnection::ClockSample> sample = SQLC_DB.clockSample();
    if (!sample)
        return;
    // The PC time stored with the sample is compared, not the present time, so a delay since the
    // sampling does not look like a clock difference.
    m_serverClockWarning =
        ServerClockCheck::warning(sample->server, sample->pc, ServerClockCheck::pcZoneId());
    // Also emitted with an empty text, so that a listener can take back an earlier warning.
    emit serverClockChecked(m_serverClockWarning);
}

bool TDM_db_m::SYAIN_DELETE(const QString &syainId)
{
    // The two deletes need a transaction that this method commits itself, so it does not join one
    // already open.
    if (SQLC_DB.inTransaction())
        return false;
    try {
        FbTransaction transaction(SQLC_DB);
        // The cards go first, so that no step leaves cards whose employee is gone.
        SQLQ_DELETE.setSql(QStringLiteral("DELETE FROM T_CLOCKLOG WHERE SYAIN_ID = :SYAIN_ID"));
        SQLQ_DELETE.setParam(QStringLiteral("SYAIN_ID"), syainId);
        SQLQ_DELETE.execute();
        // The same statement object is given a new text, so its parameter is set again.
        SQLQ_DELETE.setSql(QStringLiteral("DELETE FROM T_SYAIN WHERE SYAIN_ID = :SYAIN_ID"));
        SQLQ_DELETE.setParam(QStringLiteral("SYAIN_ID"), syainId);
        SQLQ_DELETE.execute();
        transaction.commit();
    } catch (const ClockLogError &) {
        return false;
    }
    // Emitted after the commit, so listeners that read again find the rows gone, and outside the
    // try block, so an error in a listener is not reported as a failed delete.
    emit employeesChanged();
    emit cardsChanged();
    return true;
}

TDM_db_m::FirebirdVersion TDM_db_m::GET_FIREBIRD_VERSION()
{
    // A second attachment would cost a whole attach (and on a server its authentication) for
    // what the open one answers in one request.
    if (SQLC_DB.isConnected()) {
        const FbConnection::ServerInfo info = SQLC_DB.serverInfo();
        return {info.version, QStringLiteral("%1.%2").arg(info.odsMajor).arg(info.odsMinor)};
    }
    FbConnection probe(QStringLiteral("VERSION"));
    // The probe uses the location and account of SQLC_DB, so it answers for the same database. Its
    // connect() stands before the try block: if that fails, there is nothing to disconnect.
    probe.setDatabase(SQLC_DB.database());
    probe.setAccount(SQLC_DB.account());
    probe.connect();
    try {
        const FbConnection::ServerInfo info = probe.serverInfo();
        probe.disconnect();
        return {info.version, QStringLiteral("%1.%2").arg(info.odsMajor).arg(info.odsMinor)};
    } catch (...) {
        // The temporary attachment is closed before the error goes on to the caller.
        probe.disconnect();
        throw;
    }
}

QDate TDM_db_m::CALC_START_DATE(int year, int month, const QString &shimebi)
{
    return PayPeriod::CALC_START_DATE(year, month, shimebi);
}

QDate TDM_db_m::CALC_END_DATE(int year, int month, const QString &shimebi)
{
    return PayPeriod::CALC_END_DATE(year, month, shimebi);
}

bool TDM_db_m::connectPostalDictionary(const QString &location)
{
    // The old dictionary is given up before the new location is tried, so after a failure neither
    // is connected.
    SQLC_ZIP.disconnect();
    SQLC_ZIP.setDatabase(location);
    try {
        SQLC_ZIP.connect();
        // A file that attaches may still not be the dictionary (a database of another kind,
        // or pages damaged past the header): read it once now rather than at the lookup.
        SQLC_ZIP.query(QStringLiteral("SELECT FIRST 1 ZIPCODE FROM T_ZIP"));
        m_postalProblem.clear();
        return true;
    } catch (const std::exception &error) {
        // The test query can fail on a file that did attach. Disconnecting makes ZIP_LOOKUP's
        // connection check fail and report the problem noted here.
        SQLC_ZIP.disconnect();
        const auto *fb = dynamic_cast<const ClockLogError *>(&error);
        // The location stands on its own line, and simplified() folds an error text of several
        // lines into one below it.
        m_postalProblem = location + QStringLiteral("\r\n") +
                          QString(fb ? fb->message() : QString::fromLocal8Bit(error.what())).simplified();
        return false;
    }
}

QList<TDM_db_m::PostalAddress> TDM_db_m::ZIP_LOOKUP(const QString &zipCode)
{
    if (!SQLC_ZIP.isConnected())
        throw ClockLogError(
            QStringLiteral("郵便番号辞書を利用できません。\r\n") +
            (m_postalProblem.isEmpty() ? QStringLiteral("接続されていません。") : m_postalProblem));
    // Both spellings are searched, whichever the dictionary stores: "100-0001" becomes "1000001"
    // for :Z and "100-0001" again for :H. A code that does not have seven characters is searched
    // unchanged in both.
    QString code = zipCode.trimmed();
    code.remove(QLatin1Char('-'));
    FbResult result;
    try {
        result = SQLC_ZIP.query(
            QStringLiteral("SELECT ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI FROM T_ZIP "
                           "WHERE ZIPCODE = :Z OR ZIPCODE = :H ORDER BY TYOUIKI"),
            {{QStringLiteral("Z"), code},
             {QStringLiteral("H"), code.size() == 7 ? code.left(3) + QLatin1Char('-') + code.mid(3) : code}});
    } catch (const FbError &error) {
        // An error during the query gets the same opening words as a missing connection, with the
        // location added. m_postalProblem is not touched, as it speaks of the connecting only.
        throw ClockLogError(QStringLiteral("郵便番号辞書を利用できません。\r\n") + SQLC_ZIP.database() +
                            QStringLiteral("\r\n") + error.message());
    }
    QList<PostalAddress> found;
    // The positions follow the column order of the SELECT above. An unknown code gives an empty
    // list, not an error.
    for (const QVector<QVariant> &row : std::as_const(result.rows))
        found.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                      row.value(3).toString()});
    return found;
}

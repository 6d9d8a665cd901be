#pragma once

#include "databaseaccount.h"
#include "fbconnection.h"
#include "recordset.h"
#include "sqlstatement.h"
#include "unsettledcardchanges.h"

#include <QDate>
#include <QDateTime>
#include <QObject>

#include <optional>

// The main data module: both connections, the card, company and employee record sets, the
// key procedures and the general statements.
class TDM_db_m final : public QObject
{
    Q_OBJECT

public:
    explicit TDM_db_m(const DatabaseAccount &account, QObject *parent = nullptr);
    ~TDM_db_m() override;
    Q_DISABLE_COPY_MOVE(TDM_db_m)

    FbConnection SQLC_DB;
    FbConnection SQLC_ZIP;

    // Card changes whose commit's answer was lost, asked about when SQLC_DB opens again; the
    // card sheet's row of such a card follows the answer.
    UnsettledCardChanges unsettledCards;

    RecordSet CDS_CLOCKLOG;
    RecordSet CDS_CLOCKLOG_CSV;
    RecordSet CDS_KAISYA;
    RecordSet CDS_SYAIN;
    RecordSet CDS_Q_SYAIN;
    RecordSet CDS_Q_ZIP;

    SqlStatement SQLSP_CARD_ID;
    SqlStatement SQLSP_SYAIN_ID;
    SqlStatement SQLQ_SV_TIME;
    SqlStatement SQLQ_DELETE;
    SqlStatement SQLQ_TMP;
    SqlStatement SQLQ_TMP2;
    SqlStatement SQLQ_ZIP_DELETE;
    SqlStatement SQLQ_ZIP_INSERT;

    // A new card key; throws FbError.
    int STR_GET_CARD_ID();
    // The largest employee key, or nothing on an empty table; throws FbError.
    std::optional<int> STR_GET_SYAIN_ID();
    // The database server's clock, or the PC's when the query fails. Within
    // ServerClockSampleLife of the attachment's clock sample, the sample and the time passed
    // since on this PC's steady clock: the same answer without a round trip to the server.
    QDateTime GET_SERVER_TIME();
    static constexpr std::chrono::seconds ServerClockSampleLife{10};
    // Whether GET_SERVER_TIME may answer from the sample. A command that attaches, punches and
    // ends gains round trips; the window's clock asks every second so as to notice a server
    // that stopped answering, and so it keeps asking.
    void setServerTimeFromSample(bool fromSample) { m_serverTimeFromSample = fromSample; }
    // The warning about the server's clock found at the last connection of SQLC_DB, empty
    // while the two clocks agree (see ServerClockCheck).
    QString serverClockWarning() const { return m_serverClockWarning; }
    // Deletes the employee and every card of theirs in one transaction; false (and nothing
    // deleted) on any failure or while another explicit transaction is open.
    bool SYAIN_DELETE(const QString &syainId);

    // Connects SQLC_ZIP at its location. The postal-code dictionary serves only the address
    // lookup: a dictionary that is missing or damaged is noted for the lookup to tell, never
    // thrown, so that punching and everything else go on without it.
    bool connectPostalDictionary(const QString &location);
    // Why the dictionary is unavailable (its location and the engine's words); empty while
    // it is connected.
    QString postalDictionaryProblem() const { return m_postalProblem; }

    struct PostalAddress
    {
        QString zipCode;
        QString todouhuken;
        QString sikutyouson;
        QString tyouiki;
    };
    // The addresses of a postal code (digits, with or without the hyphen). Throws
    // ClockLogError saying that the dictionary is unavailable, and why, without it.
    QList<PostalAddress> ZIP_LOOKUP(const QString &zipCode);

    struct FirebirdVersion
    {
        QString serverVersion;
        QString odsVersion; // "12.0"
    };
    // Asked of SQLC_DB's attachment (one information request, no statement); through an
    // attachment of its own at SQLC_DB's location only while SQLC_DB is not attached. Errors
    // pass to the caller.
    FirebirdVersion GET_FIREBIRD_VERSION();

    static QDate CALC_START_DATE(int year, int month, const QString &shimebi);
    static QDate CALC_END_DATE(int year, int month, const QString &shimebi);

    // Totals of the card sheet.
    double SUM_KINMU_TIME() const { return CDS_CLOCKLOG.sum(QStringLiteral("KINMU_TIME")); }
    double SUM_KYUKEI_TIME() const { return CDS_CLOCKLOG.sum(QStringLiteral("KYUKEI_TIME")); }
    double SUM_JITSUDO_TIME() const { return CDS_CLOCKLOG.sum(QStringLiteral("JITSUDO_TIME")); }

    // The card fields' display forms, calculated fields and (with handlers) the recomputing
    // of the work and actual times as a time or the break is set: for the card record sets
    // and for the card editor's own copy of a card.
    static void setUpCardFields(RecordSet &set, bool withHandlers);

signals:
    // Emitted after this PC wrote cards or employees, so that open windows can follow.
    void cardsChanged();
    void employeesChanged();
    // SQLC_DB connected again and its server's clock was compared with this PC's.
    void serverClockChecked(const QString &warning);

private:
    bool m_serverTimeFromSample = false;
    void checkServerClock(bool connected);
    void showSettledCard(const QVariant &cardId, const CardStore::Result &result);

    QString m_serverClockWarning;
    QString m_postalProblem;
};

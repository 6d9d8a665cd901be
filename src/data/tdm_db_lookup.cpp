#include "tdm_db_lookup.h"

#include "adminpasswordhash.h"

#include "clocklogerror.h"
#include "fbconnection.h"
#include "fberror.h"
#include "tdm_db_m.h"

#include <algorithm>
#include <utility>

TDM_db_lookup::TDM_db_lookup(TDM_db_m &dm, QObject *parent)
    : QObject(parent), CDS_T_KAISYA(QStringLiteral("CDS_T_KAISYA"), dm.SQLC_DB),
      CDS_T_SYAIN(QStringLiteral("CDS_T_SYAIN"), dm.SQLC_DB), m_dm(dm)
{
    CDS_T_KAISYA.setCommandText(QStringLiteral("SELECT * FROM T_KAISYA"));
    CDS_T_SYAIN.setCommandText(QStringLiteral("SELECT * FROM T_SYAIN ORDER BY SYAIN_ID"));
    // This PC's own saves refresh the caches at once.
    connect(&m_dm.CDS_KAISYA, &RecordSet::applied, this, [this] {
        rereadAfterSave(&TDM_db_lookup::reloadCompany,
                        QStringLiteral("自社情報は登録されましたが、読み直しに失敗しました。\r\n"
                                       "プログラムを再起動するまで、登録前の自社情報（締め日、切捨て分数、"
                                       "管理パスワードなど）が使われます。"));
    });
    connect(&m_dm, &TDM_db_m::employeesChanged, this, [this] {
        rereadAfterSave(&TDM_db_lookup::reloadEmployees,
                        QStringLiteral("社員の変更は保存されましたが、社員一覧の読み直しに失敗しました。\r\n"
                                       "プログラムを再起動するまで、変更前の社員一覧が使われます。"));
    });
}

// Runs from signal handlers after the save has already succeeded, so a ClockLogError is caught and
// reported here instead of reaching the code that saved. The old message is cleared first, which
// leaves it empty after a successful read.
void TDM_db_lookup::rereadAfterSave(void (TDM_db_lookup::*reread)(), const QString &failure)
{
    m_reloadFailure.clear();
    try {
        (this->*reread)();
    } catch (const ClockLogError &error) {
        m_reloadFailure = failure + QStringLiteral("\r\n\r\n") + error.message();
        emit reloadFailed(m_reloadFailure);
    }
}

bool TDM_db_lookup::Master_Open()
{
    // Read at once: no window waits to be drawn here, and clocklogctl reads the caches on
    // every command.
    CDS_T_KAISYA.close();
    CDS_T_SYAIN.close();
    m_askedEmployees.clear();
    m_passwordReadWithCompany = false;
    try {
        CDS_T_KAISYA.open();
        CDS_T_SYAIN.open();
    } catch (const ClockLogError &) {
        return false;
    }
    emit companyChanged();
    emit employeesChanged();
    return true;
}

bool TDM_db_lookup::openForCommand()
{
    CDS_T_KAISYA.close();
    CDS_T_SYAIN.close();
    m_askedEmployees.clear();
    m_passwordReadWithCompany = false;
    // The columns the program reads, in one exchange; the statement of the cache reads them
    // otherwise (another installation's table may lack one, or hold a second row).
    const QList<FbColumn> columns{fbColumn(QStringLiteral("KAISYA_NAME"), FieldKind::Text, 1024),
                                  fbColumn(QStringLiteral("DAIHYOSYA"), FieldKind::Text, 1024),
                                  fbColumn(QStringLiteral("YUBIN"), FieldKind::Text, 256),
                                  fbColumn(QStringLiteral("ADDRESS"), FieldKind::Text, 1024),
                                  fbColumn(QStringLiteral("TEL"), FieldKind::Text, 256),
                                  fbColumn(QStringLiteral("FAX"), FieldKind::Text, 256),
                                  fbColumn(QStringLiteral("SHIMEBI"), FieldKind::Text, 256),
                                  fbColumn(QStringLiteral("SHIKYUBI"), FieldKind::Text, 256),
                                  fbColumn(QStringLiteral("CHANGE_TIME"), FieldKind::DateTime),
                                  fbColumn(QStringLiteral("CUT_TIME"), FieldKind::Integer),
                                  fbColumn(QStringLiteral("KANRI_PASSWORD"), FieldKind::Text, 1024),
                                  fbColumn(QStringLiteral("BIKOU"), FieldKind::Text, 2048),
                                  fbColumn(QStringLiteral("KYUKEI_TIME1"), FieldKind::Double),
                                  fbColumn(QStringLiteral("KYUKEI_TIME2"), FieldKind::Double),
                                  fbColumn(QStringLiteral("KYUKEI_TIME3"), FieldKind::Double),
                                  fbColumn(QStringLiteral("OVERWRITE_FLG"), FieldKind::Text, 256),
                                  fbColumn(QStringLiteral("HYOJI_MODE"), FieldKind::SmallInt)};
    QStringList names;
    for (const FbColumn &c : columns)
        names << QStringLiteral("K.") + c.name;
    // The administrator password's digest comes along: a command that checks the password
    // checks it a moment later.
    try {
        try {
            FbResult company = CDS_T_KAISYA.connection().queryRow(
                QStringLiteral("SELECT %1, %2 FROM T_KAISYA K %3")
                    .arg(names.join(QStringLiteral(", ")), AdminPasswordHash::joinedColumns(),
                         AdminPasswordHash::join()),
                {}, columns + AdminPasswordHash::joinedColumnList());
            QVector<QVariant> &row = company.rows.first();
            const qsizetype own = columns.size();
            m_commandDigest = AdminPasswordHash::digestOf(row.mid(own));
            row.resize(own);
            company.columns = company.columns.mid(0, own);
            // No company row: an empty record, as the cache would hold it.
            if (std::all_of(row.cbegin(), row.cend(), [](const QVariant &v) { return v.isNull(); }))
                company.rows.clear();
            CDS_T_KAISYA.openWith(company);
            m_passwordReadWithCompany = true;
        } catch (const FbError &error) {
            if (error.isConnectionLost())
                throw;
            CDS_T_KAISYA.open();
        }
    } catch (const ClockLogError &) {
        return false;
    }
    emit companyChanged();
    return true;
}

std::optional<TDM_db_lookup::Employee> TDM_db_lookup::employee(const QString &code) const
{
    const auto retired = [](const QVariant &flag) {
        // trimmed(): a fixed-length column pads the flag with blanks.
        return flag.toString().trimmed() == QStringLiteral("退職");
    };
    if (CDS_T_SYAIN.isOpen()) {
        const int row = CDS_T_SYAIN.findRow(QStringLiteral("SYAIN_CD"), code);
        if (row < 0 || RecordSet::isNullValue(CDS_T_SYAIN.value(row, QStringLiteral("SYAIN_ID"))))
            return std::nullopt;
        return Employee{CDS_T_SYAIN.value(row, QStringLiteral("SYAIN_ID")).toInt(), code,
                        CDS_T_SYAIN.value(row, QStringLiteral("SYAIN_NAME")).toString(),
                        retired(CDS_T_SYAIN.value(row, QStringLiteral("TAISYOKU_FLG")))};
    }
    if (const auto known = m_askedEmployees.constFind(code); known != m_askedEmployees.cend())
        return *known;
    const FbResult found = CDS_T_SYAIN.connection().queryRow(
        QStringLiteral("SELECT FIRST 1 SYAIN_ID, SYAIN_NAME, TAISYOKU_FLG FROM T_SYAIN WHERE SYAIN_CD = :CD "
                       "ORDER BY SYAIN_ID"),
        {{QStringLiteral("CD"), code}},
        {fbColumn(QStringLiteral("SYAIN_ID"), FieldKind::Integer),
         fbColumn(QStringLiteral("SYAIN_NAME"), FieldKind::Text, 1024),
         fbColumn(QStringLiteral("TAISYOKU_FLG"), FieldKind::Text, 256)});
    const QVector<QVariant> &row = found.rows.constFirst();
    std::optional<Employee> answer;
    if (!RecordSet::isNullValue(row.value(0)))
        answer = Employee{row.value(0).toInt(), code, row.value(1).toString(), retired(row.value(2))};
    m_askedEmployees.insert(code, answer);
    return answer;
}

namespace {

// Reads a cache again in place: a failed read leaves the rows it had.
void reread(RecordSet &cache)
{
    if (cache.isOpen())
        cache.refresh();
    else
        cache.open();
}

} // namespace

// An error passes to the caller, and companyChanged() is then not sent.
void TDM_db_lookup::reloadCompany()
{
    reread(CDS_T_KAISYA);
    emit companyChanged();
}

void TDM_db_lookup::reloadEmployees()
{
    reread(CDS_T_SYAIN);
    emit employeesChanged();
}

// Gives an invalid value when the cache is closed, has no row or lacks the column; the getters
// below turn that into an empty text, 0 or nullopt.
QVariant TDM_db_lookup::company(const QString &field) const
{
    if (!CDS_T_KAISYA.isOpen() || CDS_T_KAISYA.isEmpty() || CDS_T_KAISYA.fieldIndex(field) < 0)
        return {};
    return CDS_T_KAISYA.value(0, field);
}

QString TDM_db_lookup::shimebi() const
{
    // A fixed-length column, as some installations declare it, pads the text with blanks.
    return company(QStringLiteral("SHIMEBI")).toString().trimmed();
}

// Null and a missing row both give 0, the value a new database starts with.
int TDM_db_lookup::cutTime() const
{
    return company(QStringLiteral("CUT_TIME")).toInt();
}

int TDM_db_lookup::hyojiMode() const
{
    return company(QStringLiteral("HYOJI_MODE")).toInt();
}

std::optional<double> TDM_db_lookup::kyukeiTime1() const
{
    const QVariant v = company(QStringLiteral("KYUKEI_TIME1"));
    return RecordSet::isNullValue(v) ? std::nullopt : std::optional<double>(v.toDouble());
}

std::optional<double> TDM_db_lookup::kyukeiTime2() const
{
    const QVariant v = company(QStringLiteral("KYUKEI_TIME2"));
    return RecordSet::isNullValue(v) ? std::nullopt : std::optional<double>(v.toDouble());
}

bool TDM_db_lookup::overwriteAllowed() const
{
    // Whether a value is present decides, not what it says: a stored "0" also allows overwriting.
    return !RecordSet::isNullValue(company(QStringLiteral("OVERWRITE_FLG")));
}

QString TDM_db_lookup::kanriPassword() const
{
    return company(QStringLiteral("KANRI_PASSWORD")).toString();
}

QString TDM_db_lookup::storedKanriPassword()
{
    // Read at the moment of the check: a password changed at another PC counts at once, not
    // after this PC's next start. The company record is the first row, as the cache reads it.
    try {
        const FbResult rows =
            CDS_T_KAISYA.connection().query(QStringLiteral("SELECT KANRI_PASSWORD FROM T_KAISYA"));
        if (!rows.rows.isEmpty())
            return rows.rows.first().value(0).toString();
    } catch (const ClockLogError &) {
        // The database cannot be asked: the password as last read has to do.
    }
    return kanriPassword();
}

bool TDM_db_lookup::kanriPasswordMatches(const QString &typed)
{
    std::optional<QString> companyPassword;
    if (std::exchange(m_passwordReadWithCompany, false)) {
        // Read with the company record a moment ago, by the command now checking.
        m_digest = m_commandDigest;
        if (m_digest)
            return PasswordDigest::matches(*m_digest, typed);
        return typed == kanriPassword();
    }
    try {
        const AdminPasswordHash::Stored stored =
            AdminPasswordHash::readWithCompanyPassword(CDS_T_KAISYA.connection());
        m_digest = stored.digest;
        companyPassword = stored.companyPassword;
    } catch (const ClockLogError &) {
        // Unreachable now: the digest as last read decides, as the cached password would.
    }
    if (m_digest)
        return PasswordDigest::matches(*m_digest, typed);
    // The whole text, exactly: no trimming, no case folding.
    return typed == (companyPassword ? *companyPassword : storedKanriPassword());
}

QString TDM_db_lookup::kaisyaName() const
{
    return company(QStringLiteral("KAISYA_NAME")).toString();
}

QString TDM_db_lookup::employeeText(int syainId) const
{
    if (!CDS_T_SYAIN.isOpen()) {
        // The employees a command asked for.
        for (const std::optional<Employee> &e : std::as_const(m_askedEmployees))
            if (e && e->syainId == syainId)
                return QStringLiteral("%1. %2").arg(e->code.trimmed(), e->name.trimmed());
        return QString();
    }
    const int row = CDS_T_SYAIN.findRow(QStringLiteral("SYAIN_ID"), syainId);
    if (row < 0)
        return QString();
    return QStringLiteral("%1. %2").arg(
        CDS_T_SYAIN.value(row, QStringLiteral("SYAIN_CD")).toString().trimmed(),
        CDS_T_SYAIN.value(row, QStringLiteral("SYAIN_NAME")).toString().trimmed());
}

std::optional<int> TDM_db_lookup::syainIdByCode(const QString &code) const
{
    const std::optional<Employee> found = employee(code);
    return found ? std::optional<int>(found->syainId) : std::nullopt;
}

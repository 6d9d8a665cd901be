#include "tdm_db_lookup.h"

#include "clocklogerror.h"
#include "tdm_db_m.h"

#include <QCoreApplication>
#include <QThread>

TDM_db_lookup::TDM_db_lookup(TDM_db_m &dm, QObject *parent)
    : QObject(parent),
      CDS_T_KAISYA(QStringLiteral("CDS_T_KAISYA"), dm.SQLC_DB),
      CDS_T_SYAIN(QStringLiteral("CDS_T_SYAIN"), dm.SQLC_DB),
      m_dm(dm)
{
    CDS_T_KAISYA.setCommandText(QStringLiteral("SELECT * FROM T_KAISYA"));
    CDS_T_SYAIN.setCommandText(QStringLiteral("SELECT * FROM T_SYAIN ORDER BY SYAIN_ID"));
    // This PC's own saves refresh the caches at once.
    connect(&m_dm.CDS_KAISYA, &RecordSet::applied, this, [this] {
        try {
            reloadCompany();
        } catch (const ClockLogError &) {
        }
    });
    connect(&m_dm, &TDM_db_m::employeesChanged, this, [this] {
        try {
            reloadEmployees();
        } catch (const ClockLogError &) {
        }
    });
}

bool TDM_db_lookup::Master_Open()
{
    CDS_T_KAISYA.close();
    CDS_T_SYAIN.close();
    QCoreApplication::processEvents();
    QThread::msleep(10);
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

void TDM_db_lookup::reloadCompany()
{
    CDS_T_KAISYA.close();
    CDS_T_KAISYA.open();
    emit companyChanged();
}

void TDM_db_lookup::reloadEmployees()
{
    CDS_T_SYAIN.close();
    CDS_T_SYAIN.open();
    emit employeesChanged();
}

QVariant TDM_db_lookup::company(const QString &field) const
{
    if (!CDS_T_KAISYA.isOpen() || CDS_T_KAISYA.isEmpty() || CDS_T_KAISYA.fieldIndex(field) < 0)
        return {};
    return CDS_T_KAISYA.value(0, field);
}

QString TDM_db_lookup::shimebi() const
{
    return company(QStringLiteral("SHIMEBI")).toString();
}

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
    return !RecordSet::isNullValue(company(QStringLiteral("OVERWRITE_FLG")));
}

QString TDM_db_lookup::kanriPassword() const
{
    return company(QStringLiteral("KANRI_PASSWORD")).toString();
}

QString TDM_db_lookup::kaisyaName() const
{
    return company(QStringLiteral("KAISYA_NAME")).toString();
}

std::optional<int> TDM_db_lookup::syainIdByCode(const QString &code) const
{
    if (!CDS_T_SYAIN.isOpen())
        return std::nullopt;
    const int row = CDS_T_SYAIN.findRow(QStringLiteral("SYAIN_CD"), code);
    if (row < 0)
        return std::nullopt;
    const QVariant id = CDS_T_SYAIN.value(row, QStringLiteral("SYAIN_ID"));
    return RecordSet::isNullValue(id) ? std::nullopt : std::optional<int>(id.toInt());
}

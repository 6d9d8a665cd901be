#include "agreementnotice.h"

#include "clocklogerror.h"
#include "payperiod.h"
#include "workingtimereport.h"

namespace AgreementNotice {

QString text(FbConnection &db, const QString &shimebi, int syainId, const QDate &today)
{
    if (syainId <= 0 || !today.isValid())
        return {};
    try {
        const PayPeriod::YearMonth month = PayPeriod::monthContaining(today, shimebi);
        return text(WorkingTimeReport::agreementOf(db, month, shimebi, syainId));
    } catch (const ClockLogError &) {
        return {};
    }
}

QString text(const AgreementMonitor::Figures &f)
{
    if (f.status == AgreementMonitor::Status::Ok)
        return {};
    // The status and its first reason: what the employee and whoever stands by can act on.
    return QStringLiteral("36協定：%1。%2").arg(AgreementMonitor::statusLabel(f.status), f.reasons.value(0));
}

QString joined(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    // One paragraph, so that both fit the notice's two lines.
    return first + QChar(0x3000) + second;
}

} // namespace AgreementNotice

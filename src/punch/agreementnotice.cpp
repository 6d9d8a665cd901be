#include "agreementnotice.h"

#include "clocklogerror.h"
#include "payperiod.h"
#include "workingtimereport.h"

namespace AgreementNotice {

QString text(FbConnection &db, const QString &shimebi, const QString &code, const QDate &today)
{
    if (code.isEmpty() || !today.isValid())
        return {};
    try {
        const PayPeriod::YearMonth month = PayPeriod::monthContaining(today, shimebi);
        WorkingTimeReport::Scope scope;
        scope.code = code;
        const auto lines = WorkingTimeReport::agreement(db, month, shimebi, scope);
        if (lines.isEmpty() || lines.first().figures.status == AgreementMonitor::Status::Ok)
            return {};
        // The status and its first reason: what the employee and whoever stands by can act on.
        const AgreementMonitor::Figures &f = lines.first().figures;
        return QStringLiteral("36協定：%1。%2")
            .arg(AgreementMonitor::statusLabel(f.status), f.reasons.value(0));
    } catch (const ClockLogError &) {
        return {};
    }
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

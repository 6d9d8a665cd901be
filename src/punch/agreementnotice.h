#pragma once

#include "agreementmonitor.h"

#include <QDate>
#include <QString>

class FbConnection;

// The clock-in dialog's word on the 36 agreement: the employee's status for the pay period
// that holds today, when it is caution or worse. It only informs; the punch goes on.
namespace AgreementNotice {

// Empty at ok, with no employee (a key of 0), and when the figures cannot be read (the punch
// must not wait on them). The employee is the sheet's, known by key: two statements.
QString text(FbConnection &db, const QString &shimebi, int syainId, const QDate &today);
// The same text for figures read already.
QString text(const AgreementMonitor::Figures &figures);

// The notices of one dialog in one paragraph.
QString joined(const QString &first, const QString &second);

} // namespace AgreementNotice

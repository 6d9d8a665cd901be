/*
 * Closes and reopens a month's pay period and lists the periods, for the command line. close() and
 * reopen() check their options first, then the password, and only then take the data modules from
 * the services, so a mistyped month costs no password prompt. Both read the period back after the
 * write and print it through line(), the format periods() uses too; errors go to the console
 * instead and become the exit code.
 */
#include "closingcommands.h"

#include "clocklogctl.h"
#include "closingcheck.h"
#include "consoleinteraction.h"
#include "consoleservices.h"
#include "datamodules.h"
#include "datetimes.h"
#include "payperiod.h"
#include "payperiodclosing.h"

#include <QRegularExpression>
#include <QTextStream>

namespace ClosingCommands {

namespace {

using namespace ClockLogCtl;

// "YYYY-MM" within the years the card sheet offers, or empty after saying so.
QString monthOf(ConsoleServices &services, const QHash<QString, QString> &values, int &year, int &month)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const QString text = values.value(QStringLiteral("month"));
    const QRegularExpressionMatch match = pattern.match(text);
    // A text that does not match leaves year and month at 0, so the range check below catches bad
    // form and bad values alike: 2026-13 matches but fails on the month, 2026-1 does not match at
    // all.
    year = match.hasMatch() ? match.captured(1).toInt() : 0;
    month = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (year < 2000 || year > 2100 || month < 1 || month > 12) {
        services.console().error(nullptr,
                                 QStringLiteral("--month は YYYY-MM（2000-01～2100-12）です / --month is "
                                                "YYYY-MM, 2000-01 to 2100-12"));
        return {};
    }
    return text;
}

// One line of the list: month, first and last day, state, when, who at which PC, reason.
QString line(const PayPeriodClosing::Period &p)
{
    // An invalid timestamp gives an empty field rather than a missing one, so the columns after it
    // keep their place.
    QString when =
        p.changedAt.isValid() ? p.changedAt.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) : QString();
    return QStringList{p.month,
                       DateTimes::dateText(p.first),
                       DateTimes::dateText(p.last),
                       p.closed ? QStringLiteral("締め済み") : QStringLiteral("再開"),
                       when,
                       p.user + QLatin1Char('@') + p.pc,
                       p.reason}
        .join(QLatin1Char('\t'));
}

} // namespace

int close(ConsoleServices &services, const QHash<QString, QString> &values, QTextStream &out)
{
    int year = 0;
    int month = 0;
    // An empty key means monthOf() has already told the user what is wrong; nothing more is
    // printed here.
    const QString key = monthOf(services, values, year, month);
    if (key.isEmpty())
        return UsageError;
    if (!services.PASSWORD_CHK())
        return Refused;
    DataModules &data = services.data();
    // The period by today's closing day; it is kept with the closed month.
    const QString shimebi = data.DM_db_lookup.shimebi();
    FbConnection &db = data.DM_db_m.SQLC_DB;
    const QDate first = PayPeriod::CALC_START_DATE(year, month, shimebi);
    const QDate last = PayPeriod::CALC_END_DATE(year, month, shimebi);
    const std::optional<PayPeriodClosing::Period> before = PayPeriodClosing::period(db, key);
    // As the closing window does: blank cards first, since a closed period takes no new card
    // and its card sheets could not be filled afterwards.
    if (!before || !before->closed)
        ClosingCheck::fillMissingCards(data.DM_db_m, first, last);
    // A month closed already skips the filling above yet still comes here; false from the call is
    // reported as closed already and ends with Refused.
    if (!PayPeriodClosing::close(db, key, first, last)) {
        services.console().error(nullptr, QStringLiteral("%1 は締め済みです。").arg(key));
        return Refused;
    }
    out << line(*PayPeriodClosing::period(db, key)) << '\n';
    return Success;
}

int reopen(ConsoleServices &services, const QHash<QString, QString> &values, QTextStream &out)
{
    int year = 0;
    int month = 0;
    const QString key = monthOf(services, values, year, month);
    if (key.isEmpty())
        return UsageError;
    // Trimmed first, so a reason of blanks alone counts as missing and ends with UsageError before
    // the password is asked.
    const QString reason = values.value(QStringLiteral("reason")).trimmed();
    if (reason.isEmpty()) {
        services.console().error(
            nullptr,
            QStringLiteral("再開の理由を --reason で指定してください / give the reason with --reason"));
        return UsageError;
    }
    if (!services.PASSWORD_CHK())
        return Refused;
    FbConnection &db = services.data().DM_db_m.SQLC_DB;
    if (!PayPeriodClosing::reopen(db, key, reason)) {
        services.console().error(nullptr, QStringLiteral("%1 は締められていません。").arg(key));
        return Refused;
    }
    out << line(*PayPeriodClosing::period(db, key)) << '\n';
    return Success;
}

int periods(ConsoleServices &services, QTextStream &out)
{
    // No period at all prints nothing and is still Success.
    for (const PayPeriodClosing::Period &p : PayPeriodClosing::periods(services.data().DM_db_m.SQLC_DB))
        out << line(p) << '\n';
    return Success;
}

} // namespace ClosingCommands

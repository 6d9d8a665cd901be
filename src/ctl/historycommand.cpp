#include "historycommand.h"

#include "clocklogctl.h"
#include "consoleservices.h"

#include "cardhistory.h"
#include "cardhistoryquery.h"
#include "datamodules.h"
#include "payperiod.h"

#include <QTextStream>

#include <algorithm>

namespace HistoryCommand {

int run(ConsoleServices &services, int year, int month, const std::optional<QString> &code, QTextStream &out)
{
    DataModules &data = services.data();
    const QString shimebi = data.DM_db_lookup.shimebi();
    const QDate first = PayPeriod::CALC_START_DATE(year, month, shimebi);
    const QDate last = PayPeriod::CALC_END_DATE(year, month, shimebi);
    FbConnection &db = data.DM_db_m.SQLC_DB;
    const QList<CardChange> changes =
        code ? CardHistoryQuery::ofCode(db, *code, first, last, CardHistoryQuery::Order::OldestFirst)
             : CardHistoryQuery::ofPeriod(db, first, last, CardHistoryQuery::Order::OldestFirst);
    // A code nobody holds and nothing was recorded under is more likely a typo than a quiet month.
    // The closing of the month is in everyone's history and says nothing about the code.
    const bool cardChanges = std::any_of(changes.cbegin(), changes.cend(), [](const CardChange &c) {
        return c.kind != CardChange::Kind::Closed && c.kind != CardChange::Kind::Reopened;
    });
    if (code && !cardChanges && !data.DM_db_lookup.syainIdByCode(*code)) {
        services.console().error(nullptr,
                                 QStringLiteral("社員コード「%1」の社員が見つかりません。").arg(*code));
        return ClockLogCtl::NotFound;
    }
    for (const CardChange &change : changes) {
        for (const CardHistory::Item item : CardHistory::items(change))
            out << CardHistory::plainLine(change, item) << '\n';
    }
    return ClockLogCtl::Success;
}

} // namespace HistoryCommand

#pragma once

#include "cardsheet.h"

#include <QDate>
#include <QList>
#include <QString>

class TDM_db_m;

// Retired employees for the month-end: their last month is still paid, so the card sheet can
// list them on request and the exports take in one who worked in the period.
namespace RetiredEmployees {

// The employees the card sheet's list offers: the active ones, and with withRetired also the
// retired ones, all by code as text. Read from the database, as the active list is.
QList<CardSheet::Employee> listed(TDM_db_m &dm, bool withRetired);

// The condition, on T_CLOCKLOG T joined with T_SYAIN S, that keeps an active employee and a
// retired one with a punched card between :S_DATE and :E_DATE. Blank cards alone do not
// count: the sheet creates them for any period it opens.
QString workedInPeriodCondition();

// Whether the employee has a card with an arrival or a departure in first..last.
bool hasPunchedCards(TDM_db_m &dm, const QString &code, const QDate &first, const QDate &last);

} // namespace RetiredEmployees

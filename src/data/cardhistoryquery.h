#pragma once

#include "cardchange.h"

#include <QDate>
#include <QList>
#include <QString>

class FbConnection;

// Reads the correction history. Only reads: no part of the program changes or removes a
// history row. Every function throws FbError.
namespace CardHistoryQuery {

enum class Order { OldestFirst, NewestFirst };

// The changes of one card.
QList<CardChange> ofCard(FbConnection &db, int cardId, Order order);
// The changes of one employee's cards dated first to last, both included, with the closing
// and reopening of periods that begin within them.
QList<CardChange> ofEmployee(FbConnection &db, int syainId, const QDate &first, const QDate &last,
                             Order order);
// The same for the employee with this code: the current holder of the code, and cards
// recorded under it (an employee deleted since keeps their history under their code).
QList<CardChange> ofCode(FbConnection &db, const QString &code, const QDate &first, const QDate &last,
                         Order order);
// Every card dated first to last.
QList<CardChange> ofPeriod(FbConnection &db, const QDate &first, const QDate &last, Order order);

} // namespace CardHistoryQuery

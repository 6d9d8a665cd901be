#include "unsettledcardchanges.h"

#include "clocklogerror.h"
#include "fbconnection.h"

UnsettledCardChanges::UnsettledCardChanges(FbConnection &db, QObject *parent) : QObject(parent), m_db(db)
{
    // Queued: the connection opens again in the middle of somebody's data access, which is
    // left to finish before the cards are read.
    connect(
        &m_db, &FbConnection::connectionChanged, this,
        [this](bool connected) {
            if (connected && !m_changes.isEmpty())
                settle();
        },
        Qt::QueuedConnection);
}

void UnsettledCardChanges::add(const Change &change)
{
    m_changes << change;
}

void UnsettledCardChanges::settle()
{
    // A message box shown for one answer runs events; a reconnection among them must not
    // start the same questions again.
    if (m_settling)
        return;
    m_settling = true;
    QList<QPair<QVariant, CardStore::Result>> answers;
    for (auto it = m_changes.begin(); it != m_changes.end();) {
        FbResult now;
        try {
            now = CardStore(m_db).read(it->cardId);
        } catch (const ClockLogError &) {
            // Still out of reach: this and the rest wait for the next reconnection.
            break;
        }
        answers << qMakePair(it->cardId, CardStore::lostAnswer(now, it->stored(now), it->what));
        it = m_changes.erase(it);
    }
    m_settling = false;
    for (const auto &[cardId, result] : std::as_const(answers))
        emit settled(cardId, result);
}

#pragma once

#include "cardstore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class FbConnection;

// Changes of cards whose commit was sent but whose answer was lost, at a moment when the
// database could not be asked again either: only the database knows whether they were stored.
// They are kept here and asked about as soon as the connection opens again (the reconnection
// of FbConnection, usually set off by the card sheet's clock), so that the user hears what
// became of them instead of being left with "not known".
class UnsettledCardChanges final : public QObject
{
    Q_OBJECT

public:
    struct Change
    {
        QVariant cardId;
        // True when the card as read (empty when there is none) holds the change.
        std::function<bool(const FbResult &)> stored;
        // How the change is named to the user: "出勤 9:00 の打刻".
        QString what;
    };

    explicit UnsettledCardChanges(FbConnection &db, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(UnsettledCardChanges)

    // Somebody tells the user of settled() (the main window); without one a change is not
    // kept, since nobody would hear of its answer (clocklogctl ends with its command).
    void setWatched(bool watched) { m_watched = watched; }
    bool watched() const { return m_watched; }

    void add(const Change &change);
    int count() const { return int(m_changes.size()); }

    // Asks the database about every change kept; each it answers leaves the list and is
    // reported through settled(). While the database still cannot be read they stay.
    void settle();

signals:
    // Stored (the card holds the change) or ConnectionLost (it does not); message and card as
    // a CardStore result of a lost answer gives them.
    void settled(const QVariant &cardId, const CardStore::Result &result);

private:
    FbConnection &m_db;
    QList<Change> m_changes;
    bool m_settling = false;
    bool m_watched = false;
};

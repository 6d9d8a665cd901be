#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class FbConnection;

// Which employee each IC card belongs to (T_IC_CARD): registration, removal, the list, and
// the owner of a card touched at the punch terminal. Every operation is one transaction on
// the attendance connection; identifiers are in IcCardId's stored form.
class EmployeeCards final
{
public:
    explicit EmployeeCards(FbConnection &db) : m_db(db) {}

    struct Owner
    {
        int syainId = 0;
        QString code;
        QString name;
        bool retired = false;
    };

    struct Entry
    {
        QString cardId;
        Owner owner;
        QDateTime registered;
    };

    enum class Registered {
        Added,
        AlreadyTheirs,  // the card was registered to this employee before
        TakenByAnother, // the card belongs to someone else: see takenBy
        NoSuchEmployee,
    };
    struct RegisterResult
    {
        Registered outcome = Registered::Added;
        Owner takenBy;
    };

    // The owner of the card; nothing for a card nobody (still present) owns.
    std::optional<Owner> ownerOf(const QString &cardId) const;
    RegisterResult registerCard(const QString &cardId, int syainId, const QDateTime &when);
    // False when the card was not registered.
    bool remove(const QString &cardId);
    // The cards of one employee, or of everyone (nothing), by employee code and card.
    QList<Entry> list(std::optional<int> syainId = std::nullopt) const;

    // "カード ID は 0002（佐藤 花子）さんに登録されています。"
    static QString takenMessage(const QString &cardId, const Owner &owner);

private:
    FbConnection &m_db;
};

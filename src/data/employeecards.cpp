/*
 * Looks up and changes card ownership with SQL on the shared connection, keeping no copy of its
 * own, so each answer comes from the database. The look-up and the list join a card to its
 * employee and read the row through ownerFrom(), so a card whose employee row is gone appears
 * unowned. Registration relies on that: it checks the employee, locks the card's row, asks
 * ownerOf() whether another holder still exists, and then writes or refuses. Expected refusals
 * come back as an outcome; other database errors leave as exceptions.
 */
#include "employeecards.h"

#include "fbconnection.h"
#include "fberror.h"
#include "fbtransaction.h"
#include "recordset.h"

namespace {

// A query using this list must alias T_IC_CARD as C and T_SYAIN as S. ownerFrom() finds the
// columns by name, so their order is free.
const QString kOwnerColumns =
    QStringLiteral("C.IC_CARD_ID, C.TOUROKU_TIME, S.SYAIN_ID, S.SYAIN_CD, S.SYAIN_NAME, S.TAISYOKU_FLG");

EmployeeCards::Owner ownerFrom(const FbResult &result, int row)
{
    EmployeeCards::Owner owner;
    const auto value = [&](const char *column) {
        // A column missing from the result has index -1, for which value() gives a null QVariant:
        // the field becomes 0, empty or false. The row itself must exist.
        return result.rows.at(row).value(result.columnIndex(QString::fromLatin1(column)));
    };
    owner.syainId = value("SYAIN_ID").toInt();
    owner.code = value("SYAIN_CD").toString().trimmed();
    owner.name = value("SYAIN_NAME").toString();
    // trimmed(): a fixed-length column, as some installations declare it, pads the flag.
    owner.retired = value("TAISYOKU_FLG").toString().trimmed() == QStringLiteral("退職");
    return owner;
}

} // namespace

std::optional<EmployeeCards::Owner> EmployeeCards::ownerOf(const QString &cardId) const
{
    const FbResult result =
        m_db.query(QStringLiteral("SELECT ") + kOwnerColumns +
                       QStringLiteral(" FROM T_IC_CARD C JOIN T_SYAIN S ON S.SYAIN_ID = C.SYAIN_ID "
                                      "WHERE C.IC_CARD_ID = :ID"),
                   {{QStringLiteral("ID"), cardId}});
    if (result.rows.isEmpty())
        return std::nullopt;
    return ownerFrom(result, 0);
}

EmployeeCards::RegisterResult EmployeeCards::registerCard(const QString &cardId, int syainId,
                                                          const QDateTime &when)
{
    // The outcome starts as Added, so the two paths that write leave it alone and only the
    // refusals set it.
    RegisterResult result;
    FbTransaction transaction(m_db);
    const FbResult employee = m_db.query(QStringLiteral("SELECT SYAIN_ID FROM T_SYAIN WHERE SYAIN_ID = :S"),
                                         {{QStringLiteral("S"), syainId}});
    if (employee.rows.isEmpty()) {
        result.outcome = Registered::NoSuchEmployee;
        return result;
    }
    // The card's row, locked, with its owner when that employee still exists: two PCs
    // registering one card at once meet here, and the second sees the first's owner.
    const FbResult stored = m_db.query(
        QStringLiteral("SELECT C.SYAIN_ID AS HOLDER FROM T_IC_CARD C WHERE C.IC_CARD_ID = :ID WITH LOCK"),
        {{QStringLiteral("ID"), cardId}});
    // WITH LOCK holds only a row that exists. For a new card two PCs can both find nothing here,
    // and the table's key decides between them at the INSERT.
    if (!stored.rows.isEmpty()) {
        const int holder = stored.firstValue(QStringLiteral("HOLDER")).toInt();
        if (holder == syainId) {
            result.outcome = Registered::AlreadyTheirs;
            return result;
        }
        // Firebird does not allow WITH LOCK on a join, hence this second look-up. If the holder is
        // 7 and T_SYAIN has no 7, it finds nothing and the card passes on.
        if (const std::optional<Owner> owner = ownerOf(cardId)) {
            result.outcome = Registered::TakenByAnother;
            result.takenBy = *owner;
            return result;
        }
        // Its owner was deleted since: the card is free again.
        m_db.execute(
            QStringLiteral("UPDATE T_IC_CARD SET SYAIN_ID = :S, TOUROKU_TIME = :T WHERE IC_CARD_ID = :ID"),
            {{QStringLiteral("S"), syainId}, {QStringLiteral("T"), when}, {QStringLiteral("ID"), cardId}});
    } else {
        try {
            m_db.execute(
                QStringLiteral(
                    "INSERT INTO T_IC_CARD (IC_CARD_ID, SYAIN_ID, TOUROKU_TIME) VALUES (:ID, :S, :T)"),
                {{QStringLiteral("ID"), cardId},
                 {QStringLiteral("S"), syainId},
                 {QStringLiteral("T"), when}});
        } catch (const FbError &error) {
            // Registered at another PC since the look-up: say whose it is now.
            if (!error.isKeyViolation())
                throw;
            // The failed write ends first; the look-up only reads and sees what the other PC
            // committed.
            transaction.rollback();
            // If both PCs registered the card for employee 7, the later one finds owner 7 and
            // reports AlreadyTheirs.
            if (const std::optional<Owner> owner = ownerOf(cardId); owner && owner->syainId != syainId) {
                result.outcome = Registered::TakenByAnother;
                result.takenBy = *owner;
            } else {
                result.outcome = Registered::AlreadyTheirs;
            }
            return result;
        }
    }
    transaction.commit();
    return result;
}

bool EmployeeCards::remove(const QString &cardId)
{
    FbTransaction transaction(m_db);
    const int removed = m_db.execute(QStringLiteral("DELETE FROM T_IC_CARD WHERE IC_CARD_ID = :ID"),
                                     {{QStringLiteral("ID"), cardId}});
    transaction.commit();
    return removed > 0;
}

QList<EmployeeCards::Entry> EmployeeCards::list(std::optional<int> syainId) const
{
    QString sql = QStringLiteral("SELECT ") + kOwnerColumns +
                  QStringLiteral(" FROM T_IC_CARD C JOIN T_SYAIN S ON S.SYAIN_ID = C.SYAIN_ID");
    FbParams params;
    if (syainId) {
        sql += QStringLiteral(" WHERE C.SYAIN_ID = :S");
        params.insert(QStringLiteral("S"), *syainId);
    }
    sql += QStringLiteral(" ORDER BY S.SYAIN_CD, C.IC_CARD_ID");
    const FbResult result = m_db.query(sql, params);
    QList<Entry> entries;
    for (int row = 0; row < result.rows.size(); ++row) {
        Entry entry;
        entry.cardId = result.rows.at(row).value(result.columnIndex(QStringLiteral("IC_CARD_ID"))).toString();
        entry.registered =
            result.rows.at(row).value(result.columnIndex(QStringLiteral("TOUROKU_TIME"))).toDateTime();
        entry.owner = ownerFrom(result, row);
        entries << entry;
    }
    return entries;
}

QString EmployeeCards::takenMessage(const QString &cardId, const Owner &owner)
{
    // One arg() call with all three values fills the places in a single pass. With chained calls,
    // a "%3" inside the code would be replaced by the name.
    return QStringLiteral("このカード（%1）は %2（%3）さんに登録されています。")
        .arg(cardId, owner.code, owner.name);
}

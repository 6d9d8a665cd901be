#pragma once

#include "databaseaccount.h"
#include "datamodules.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

class BareAttachment;

// An attendance and a postal-code database made with the program's own data definition in a
// folder the caller owns, filled for the bench. Employees are 1..n with codes "00001"...
class BenchDatabase final
{
public:
    // Creates DATA.FDB and ZIP/ZIP.FDB below the folder.
    explicit BenchDatabase(const QString &folder);

    QString attendancePath() const { return m_folder + QStringLiteral("/DATA.FDB"); }
    QString postalPath() const { return m_folder + QStringLiteral("/ZIP/ZIP.FDB"); }
    static DatabaseAccount account() { return {QStringLiteral("SYSDBA"), QStringLiteral("masterkey")}; }

    static QString employeeCode(int id);
    static QString employeeName(int id);
    // The card sheet's list text of the employee.
    static QString employeeText(int id);

    void addEmployees(int count) const;
    // A punched card (9:00 to 18:00, an hour's break) for each of the first `employees`
    // employees on every day from first to last.
    void addPunchedCards(int employees, const QDate &first, const QDate &last) const;
    // `count` blank cards, written by the server, one per employee and day from `firstDay`
    // on; the keys come from the program's own sequence, so later keys do not collide.
    void addBulkCards(qint64 count, int employees, const QDate &firstDay,
                      const std::function<void(qint64)> &progress = {}) const;
    qint64 cardCount() const;

    // Data modules with the attendance connection open and the caches read, as after start-up.
    std::unique_ptr<DataModules> open() const;
    std::unique_ptr<BareAttachment> bare() const;

private:
    QString m_folder;
};

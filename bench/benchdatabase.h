#pragma once

#include "databaseaccount.h"
#include "datamodules.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

class BareAttachment;
class BenchServer;

// An attendance and a postal-code database made with the program's own data definition,
// filled for the bench. Employees are 1..n with codes "00001"...
class BenchDatabase final
{
public:
    // Creates DATA.FDB and ZIP/ZIP.FDB below a folder the caller owns, for the embedded engine.
    explicit BenchDatabase(const QString &folder);
    // Creates name + ".FDB" and name + "_ZIP.FDB" on the server. The data is written straight
    // to the server; the program and the floor reach it through accessPort (a relay's).
    BenchDatabase(const BenchServer &server, const QString &name, int accessPort);

    // Where the program and the floor open the databases.
    QString attendancePath() const { return m_attendance; }
    QString postalPath() const { return m_postal; }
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
    // Cards as years of use leave them, written by the server: a card for every employee and
    // every day from first to last; on the weekdays before `punchedUntil` an arrival about
    // nine and a leaving after six (about one card in a hundred left open, a forgotten
    // clock-out), an hour's break and a remark every tenth day; blank cards on weekends and
    // from `punchedUntil` on. The history trigger records every punched card as it is
    // written, so the history table grows with it.
    void addYearsOfCards(int employees, const QDate &first, const QDate &last, const QDate &punchedUntil,
                         const std::function<void(int)> &progress = {}) const;
    qint64 cardCount() const;
    qint64 historyCount() const;
    // The company's administrator password, which clocklogctl's exports ask for.
    static QString adminPassword() { return QStringLiteral("bench"); }
    void setAdminPassword() const;
    // Measures every index of the card table again, as a restore or the date index's upgrade
    // step does; an index made on an empty table keeps the selectivity of an empty table.
    void measureCardIndices() const;

    // Data modules with the attendance connection open and the caches read, as after start-up.
    std::unique_ptr<DataModules> open() const;
    std::unique_ptr<BareAttachment> bare() const;

private:
    // Filling goes the short way, never through the relay.
    std::unique_ptr<BareAttachment> bareForFilling() const;

    QString m_attendance;
    QString m_postal;
    QString m_fillLocation;
};

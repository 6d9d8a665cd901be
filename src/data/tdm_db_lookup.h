#pragma once

#include "passworddigest.h"
#include "recordset.h"

#include <QHash>
#include <QObject>

#include <optional>

class TDM_db_m;

// The master caches: the company record and the employee list, read once and re-read when
// this PC changes them. Every part of the program reads the company settings here at the
// moment it needs them.
class TDM_db_lookup final : public QObject
{
    Q_OBJECT

public:
    explicit TDM_db_lookup(TDM_db_m &dm, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TDM_db_lookup)

    RecordSet CDS_T_KAISYA;
    RecordSet CDS_T_SYAIN;

    // (Re)opens both caches; false when either cannot be read.
    bool Master_Open();
    // For a command that runs once and ends (clocklogctl): the company record in one
    // exchange with the server, and no employee list; the employees a command names are
    // asked of the database one by one (employee(), syainIdByCode()). False when the company
    // record cannot be read.
    bool openForCommand();
    // Re-reads one cache. When the database cannot be read the cache keeps the rows it held,
    // so that the program goes on with the settings and password it knew; throws FbError.
    void reloadCompany();
    void reloadEmployees();
    // Why the re-read that followed this PC's last save of the company record or an employee
    // failed, worded for the user; empty when it succeeded.
    QString reloadFailure() const { return m_reloadFailure; }

    // The company record's values (first row); defaults when the cache is closed or empty.
    QString shimebi() const;
    int cutTime() const;
    int hyojiMode() const;
    std::optional<double> kyukeiTime1() const;
    std::optional<double> kyukeiTime2() const;
    bool overwriteAllowed() const;
    QString kanriPassword() const;
    // The administrator password as the database holds it now (the cached one when the
    // database cannot be read): what a password check compares with.
    QString storedKanriPassword();
    // Whether the typed text is the administrator password: by the salted hash of ClockLog's
    // own table when it has a row (read now; the last one read when the database cannot be
    // asked), else by the exact text of KANRI_PASSWORD, as other installations check it.
    bool kanriPasswordMatches(const QString &typed);
    QString kaisyaName() const;

    struct Employee
    {
        int syainId = 0;
        QString code;
        QString name;
        bool retired = false; // TAISYOKU_FLG 退職
    };
    // The employee with this code (the first by key, as the list finds it): from the employee
    // list when it is open, else asked of the database and remembered. Throws FbError when
    // the database cannot be asked.
    std::optional<Employee> employee(const QString &code) const;
    // The key of the employee with this code, as employee() finds him.
    std::optional<int> syainIdByCode(const QString &code) const;
    // "101. 山田 太郎" of the employee with this key, from the cache; empty when unknown.
    QString employeeText(int syainId) const;

signals:
    void companyChanged();
    void employeesChanged();
    // A re-read after a save failed; the message is reloadFailure().
    void reloadFailed(const QString &message);

private:
    QVariant company(const QString &field) const;
    void rereadAfterSave(void (TDM_db_lookup::*reread)(), const QString &failure);

    TDM_db_m &m_dm;
    QString m_reloadFailure;
    // The digest openForCommand() read with the company record, for the command's first
    // password check.
    std::optional<PasswordDigest::Digest> m_commandDigest;
    bool m_passwordReadWithCompany = false;
    // Employees asked one by one while the list is not open, by code.
    mutable QHash<QString, std::optional<Employee>> m_askedEmployees;
    std::optional<PasswordDigest::Digest> m_digest;
};

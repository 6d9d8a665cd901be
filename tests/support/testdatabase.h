#pragma once

#include "databaseaccount.h"
#include "datamodules.h"
#include "fbconnection.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A fresh attendance and postal-code database in a temporary folder, opened with the embedded
// engine: made with the program's own data definition, or as another installation made it
// and brought up to date by the program's upgrade (CLOCKLOG_TEST_DATABASE=other-installation
// makes that every test's default).
class TestDatabase final
{
public:
    enum class Origin {
        ClockLog,
        OtherInstallation,
    };

    explicit TestDatabase(Origin origin = defaultOrigin());
    static Origin defaultOrigin();
    ~TestDatabase();
    Q_DISABLE_COPY_MOVE(TestDatabase)

    // Isolates the test's home folder and points Firebird at the private root. Call once
    // before the first database is made.
    static void initEnvironment();

    Origin origin() const { return m_origin; }
    QString folder() const { return m_dir.path(); }
    QString attendancePath() const { return m_dir.path() + QStringLiteral("/DATA.FDB"); }
    QString postalPath() const { return m_dir.path() + QStringLiteral("/ZIP/ZIP.FDB"); }
    static DatabaseAccount account() { return {QStringLiteral("SYSDBA"), QStringLiteral("masterkey")}; }

    // Data modules with both connections open, as the program has them after start-up.
    std::unique_ptr<DataModules> open() const;
    // A connection of its own ("another PC").
    std::unique_ptr<FbConnection> connection() const;

    // Seeding through a connection of its own.
    void exec(const QString &sql, const FbParams &params = {}) const;
    FbResult query(const QString &sql, const FbParams &params = {}) const;
    void addEmployee(int id, const QString &code, const QString &name, const QString &kana = {},
                     bool retired = false) const;
    int addCard(int syainId, const QDate &date, const QDateTime &in = {}, const QDateTime &out = {},
                std::optional<double> breakHours = std::nullopt, const QString &remark = {}) const;
    int count(const QString &table, const QString &where = {}, const FbParams &params = {}) const;
    // Runs a script through Firebird's own isql, as another tool writes to the database; its
    // output, or why it could not run, in the error text when it fails.
    bool isql(const QString &script, QString *error = nullptr) const;

private:
    QTemporaryDir m_dir;
    Origin m_origin;
};

#include "expectedmetadata.h"

#include "cardhistoryschema.h"
#include "closingschema.h"
#include "serversetup.h"

#include <QHash>
#include <QRegularExpression>

namespace ExpectedMetadata {

namespace {

// RDB$TRIGGER_TYPE of AFTER INSERT OR UPDATE.
constexpr qint64 HistoryTriggerType = 18;

// The body of a CREATE TRIGGER statement as Firebird stores it: from its "AS" on.
QString storedBody(const QString &statement)
{
    static const QRegularExpression as(QStringLiteral("\\sAS\\s"));
    const QRegularExpressionMatch match = as.match(statement);
    return match.hasMatch() ? statement.mid(match.capturedStart() + 1) : statement;
}

QString triggerSource(const QStringList &statements)
{
    for (const QString &statement : statements) {
        if (statement.startsWith(QStringLiteral("CREATE TRIGGER ")))
            return storedBody(statement);
    }
    return {};
}

QStringList historyTriggerSources()
{
    QStringList sources;
    for (const QString &statement : CardHistorySchema::statements()) {
        if (statement.startsWith(QStringLiteral("CREATE TRIGGER TR_CLOCKLOG_RIREKI ")))
            sources << storedBody(statement);
    }
    // A backup of the version before kind and reason: the upgrade brings its trigger up to date.
    for (const QString &statement : CardHistorySchema::previousTriggerStatements())
        sources << storedBody(statement);
    return sources;
}

} // namespace

QString normalizedSource(const QString &source)
{
    return source.simplified();
}

Set attendance()
{
    Set set;
    // AFTER INSERT OR UPDATE OR DELETE, as Firebird encodes a trigger of several actions.
    // BEFORE INSERT OR UPDATE OR DELETE.
    set.triggers.push_back({QLatin1String(ClosingSchema::Trigger),
                            QStringLiteral("T_CLOCKLOG"),
                            113,
                            {triggerSource(ClosingSchema::statements())},
                            QLatin1String(ClosingSchema::Table)});
    // AFTER INSERT OR UPDATE. Not required with T_SHIME: a backup made before closing was
    // recorded has the table without it, and the upgrade adds it.
    set.triggers.push_back({QLatin1String(ClosingSchema::HistoryTrigger),
                            QLatin1String(ClosingSchema::Table),
                            HistoryTriggerType,
                            {triggerSource(ClosingSchema::historyStatements())},
                            {}});
    set.triggers.push_back({QStringLiteral("TR_CLOCKLOG_RIREKI"), QStringLiteral("T_CLOCKLOG"), 114,
                            historyTriggerSources(), QLatin1String(CardHistorySchema::Table)});
    set.procedures.push_back({QStringLiteral("STR_GET_CARD_ID"), true});
    set.procedures.push_back({QStringLiteral("STR_GET_SYAIN_ID"), true});

    // What the PCs' account does: cards, employees and the company record are read and
    // written; the history is only read, and written by its trigger alone.
    const QString readWrite = QStringLiteral("SIUDR");
    for (const char *table : {"T_CLOCKLOG", "T_SYAIN", "T_KAISYA"})
        set.grants.push_back({QLatin1String(table), readWrite, {}});
    set.grants.push_back({QLatin1String(CardHistorySchema::Table), QStringLiteral("S"), {}});
    // Closing and reopening are the PCs' own writes; the trigger reads the closed periods.
    set.grants.push_back({QLatin1String(ClosingSchema::Table), readWrite, {}});
    set.grants.push_back(
        {QLatin1String(ClosingSchema::Table), QStringLiteral("S"), QLatin1String(ClosingSchema::Trigger)});
    set.grants.push_back(
        {QLatin1String(CardHistorySchema::Table), QStringLiteral("I"), QStringLiteral("TR_CLOCKLOG_RIREKI")});
    set.grants.push_back(
        {QStringLiteral("T_SYAIN"), QStringLiteral("S"), QStringLiteral("TR_CLOCKLOG_RIREKI")});
    set.grants.push_back(
        {QStringLiteral("SEQ_RIREKI_ID"), QStringLiteral("G"), QStringLiteral("TR_CLOCKLOG_RIREKI")});
    set.grants.push_back({QLatin1String(CardHistorySchema::Table), QStringLiteral("I"),
                          QLatin1String(ClosingSchema::HistoryTrigger)});
    set.grants.push_back(
        {QStringLiteral("SEQ_RIREKI_ID"), QStringLiteral("G"), QLatin1String(ClosingSchema::HistoryTrigger)});
    set.grants.push_back({QStringLiteral("SEQ_CARD_ID"), QStringLiteral("G"), {}});
    for (const Procedure &procedure : set.procedures)
        set.grants.push_back({procedure.name, QStringLiteral("X"), {}});
    // Everything the PCs' database user and the triggers get from the server setup.
    static const QHash<QString, QString> letters = {
        {QStringLiteral("SELECT"), QStringLiteral("S")},  {QStringLiteral("INSERT"), QStringLiteral("I")},
        {QStringLiteral("UPDATE"), QStringLiteral("U")},  {QStringLiteral("DELETE"), QStringLiteral("D")},
        {QStringLiteral("EXECUTE"), QStringLiteral("X")}, {QStringLiteral("USAGE"), QStringLiteral("G")},
    };
    for (const ServerSetup::Grant &grant : ServerSetup::rights()) {
        QString privileges;
        for (const QString &word : grant.privileges)
            privileges += letters.value(word);
        set.grants.push_back({grant.object, privileges, grant.grantee});
    }
    // The card key procedure draws from a generator whose name differs between installations.
    set.grants.push_back(
        {QString(AnyObject), QStringLiteral("G"), QLatin1String(ServerSetup::CardKeyProcedure)});
    set.forbiddenRoles << QStringLiteral("RDB$ADMIN");
    return set;
}

} // namespace ExpectedMetadata

/*
 * Chooses the account for administrator tasks by testing the stored account first and the
 * database's location second, and asks for a password only when both tests fail. needsAsking()
 * repeats the same two tests without asking, so the two functions have to change together.
 */
#include "administratoraccount.h"

#include "datamodules.h"
#include "interaction.h"
#include "mainservices.h"
#include "schema.h"
#include "serversetup.h"

namespace AdministratorAccount {

namespace {
const QString kAdministrator = QStringLiteral("SYSDBA");
} // namespace

bool needsAsking(MainServices &services)
{
    const FbConnection &db = services.data().DM_db_m.SQLC_DB;
    return !ServerSetup::isAdministrator(db.account()) && !Schema::isLocalPath(db.database());
}

std::optional<DatabaseAccount> forTools(MainServices &services, QWidget *parent, const QString &purpose)
{
    const FbConnection &db = services.data().DM_db_m.SQLC_DB;
    if (ServerSetup::isAdministrator(db.account()))
        return db.account();
    // Only the user name changes here. The order matters: a stored SYSDBA account is returned
    // whole before the location is looked at.
    if (Schema::isLocalPath(db.database()))
        return DatabaseAccount{kAdministrator, db.account().password};
    const std::optional<QString> typed = services.interaction().secret(
        parent, QStringLiteral("SYSDBA のパスワード"),
        QStringLiteral("%1には Firebird サーバーの管理者（SYSDBA）のパスワードが必要です（保存しません）")
            .arg(purpose));
    if (!typed)
        return std::nullopt;
    return DatabaseAccount{kAdministrator, *typed};
}

QString notGiven(const QString &purpose)
{
    return QStringLiteral("%1には Firebird サーバーの管理者（SYSDBA）のパスワードが必要です。\r\n"
                          "この PC はデータベースに PC 用のユーザーで接続しています。")
        .arg(purpose);
}

} // namespace AdministratorAccount

#include "windowlinks.h"

#include "interaction.h"
#include "mainservices.h"
#include "schemaupgrade.h"
#include "tf_backup.h"
#include "tf_kaisya.h"
#include "tf_restore.h"

#include <QWidget>

namespace WindowLinks {

QWidget *createClocklog(MainServices &)
{
    // The card sheet's frame: an empty child with the card sheet's caption, so that the
    // frame's child handling (one at a time, maximised first child, exit order) is complete.
    auto *child = new QWidget;
    child->setObjectName(QStringLiteral("F_clocklog"));
    child->setWindowTitle(QStringLiteral("クロックログ"));
    return child;
}

QWidget *createSyain(MainServices &)
{
    // No employee list is linked into this build yet: the command ends after the password.
    return nullptr;
}

void showKaisya(MainServices &services)
{
    TF_kaisya dialog(services, services.mainWidget());
    services.interaction().exec(dialog);
}

bool showKankyo(MainServices &)
{
    // No environment settings dialog is linked into this build yet; nothing was confirmed.
    return false;
}

void showBackup(MainServices &services)
{
    TF_backup dialog(services, services.mainWidget());
    services.interaction().exec(dialog);
}

void showRestore(MainServices &services)
{
    TF_restore dialog(services, services.mainWidget());
    services.interaction().exec(dialog);
}

bool upgradeSchema(MainServices &services)
{
    SchemaUpgrade upgrade(services);
    return upgrade.DB_UPDATE();
}

void autoBackup(MainServices &services)
{
    TF_backup::runAutoBackup(services);
}

} // namespace WindowLinks

/*
 * Turns each request of the main window into a call on the class that does the work, and keeps no
 * state of its own. The two child windows are created on the heap and returned, the modal dialogs
 * live on the stack while Interaction runs them, and the remaining functions forward to the
 * backup, restore, upgrade and terminal code.
 */
#include "windowlinks.h"

#include "databasebackup.h"
#include "exitbackup.h"
#include "interaction.h"
#include "mainservices.h"
#include "restorejournal.h"
#include "schemaupgrade.h"
#include "tf_backup.h"
#include "tf_clocklog.h"
#include "tf_dakoku.h"
#include "tf_kaisya.h"
#include "tf_kankyo.h"
#include "tf_kyotei.h"
#include "tf_kyuyo.h"
#include "tf_restore.h"
#include "tf_shime.h"
#include "tf_syain.h"

namespace WindowLinks {

QWidget *createClocklog(MainServices &services)
{
    // Created without a parent, so the caller has to take ownership of the returned widget.
    return new TF_clocklog(services);
}

QWidget *createSyain(MainServices &services)
{
    return new TF_syain(services);
}

void showKaisya(MainServices &services)
{
    // The dialog is destroyed on return, before its parent; Qt then takes it off the parent's
    // child list, so it is not deleted twice.
    TF_kaisya dialog(services, services.mainWidget());
    services.interaction().exec(dialog);
}

void showKyotei(MainServices &services)
{
    TF_kyotei dialog(services, services.mainWidget());
    services.interaction().exec(dialog);
}

void showKyuyo(MainServices &services)
{
    TF_kyuyo dialog(services, services.mainWidget());
    services.interaction().exec(dialog);
}

void showShime(MainServices &services)
{
    TF_shime dialog(services, services.mainWidget());
    services.interaction().exec(dialog);
}

bool showKankyo(MainServices &services)
{
    ColourChooserState &chooser = services.ColorDialog1();
    TF_kankyo dialog(services, chooser.customColours, services.mainWidget());
    dialog.setChooserColour(chooser.lastColour);
    services.interaction().exec(dialog);
    // Copied back whether or not OK was pressed, so the next opening starts from the colour this
    // one ended with, even after a cancel.
    chooser.lastColour = dialog.chooserColour();
    return dialog.okFlag();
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

void askUpgradeWithFirstStatement(FbConnection &db)
{
    // Only registers the probe; it has no effect on a first statement that has already run.
    db.setFirstStatementProbe(SchemaUpgrade::probe());
}

void autoBackup(MainServices &services)
{
    ExitBackup::run(services);
}

void removeAbandonedRestores(const QString &database)
{
    DatabaseBackup::removeAbandonedRestores(database);
}

void removeAbandonedBackups(const QString &folder)
{
    DatabaseBackup::removeAbandonedBackups(folder);
}

QString recoverInterruptedRestore(MainServices &services)
{
    return RestoreJournal::recover(services);
}

void showBackupFailuresOfLastExit(MainServices &services)
{
    ExitBackup::showFailuresOfLastExit(services);
}

void showTerminal(MainServices &services)
{
    TF_dakoku::A_TERMINALExecute(services);
}

} // namespace WindowLinks

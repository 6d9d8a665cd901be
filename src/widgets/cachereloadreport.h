#pragma once

#include "datamodules.h"
#include "interaction.h"
#include "mainservices.h"

class QWidget;

// After this PC saved the company record or an employee, the master caches read themselves
// again. When that read fails they keep what they held, and the user must hear of it: until
// the next start the program works with the settings, password and employees of before.
namespace CacheReloadReport {

inline void show(MainServices &services, QWidget *parent)
{
    const QString failure = services.data().DM_db_lookup.reloadFailure();
    if (!failure.isEmpty())
        services.interaction().error(parent, failure);
}

} // namespace CacheReloadReport

#pragma once

#include "payrolllines.h"

#include <QList>
#include <QString>

class SettingsStore;

// The payroll data's layouts as the settings store keeps them (group F_kyuyo): every layout
// by name, and the name chosen last, so that the window opens on what payroll used last
// month. Changes go to the store's pending changes; the caller syncs.
namespace PayrollLayouts {

// The stored layouts by name; the standard layout, named "標準", when none is stored.
QList<PayrollLines::Layout> read(const SettingsStore &store);
// The layout of that name, or the first.
PayrollLines::Layout chosen(const QList<PayrollLines::Layout> &layouts, const QString &name);
QString lastUsed(const SettingsStore &store);

// Adds the layout, or replaces the one of the same name.
void save(SettingsStore &store, const PayrollLines::Layout &layout);
// Removes the named layout; false when there is none.
bool remove(SettingsStore &store, const QString &name);
void setLastUsed(SettingsStore &store, const QString &name);

// The name of the layout offered when none is stored.
QString standardName();

} // namespace PayrollLayouts

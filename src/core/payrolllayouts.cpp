/*
 * Keeps the layouts as one text value in the settings store, beside a second value for the name
 * used last. Every change reads the whole list, edits it in memory and writes all of it back
 * through writeAll(). An empty list is read as one standard layout, which is offered but not
 * stored.
 */
#include "payrolllayouts.h"

#include "settingskeys.h"
#include "settingsstore.h"

namespace K = SettingsKeys;

namespace PayrollLayouts {

namespace {

void writeAll(SettingsStore &store, const QList<PayrollLines::Layout> &layouts)
{
    store.writeString(K::FKyuyo, K::KyuyoLayouts, PayrollLines::layoutsToText(layouts));
}

QList<PayrollLines::Layout> stored(const SettingsStore &store)
{
    return PayrollLines::layoutsFromText(store.readString(K::FKyuyo, K::KyuyoLayouts));
}

} // namespace

QString standardName()
{
    return QStringLiteral("標準");
}

QList<PayrollLines::Layout> read(const SettingsStore &store)
{
    QList<PayrollLines::Layout> layouts = stored(store);
    if (layouts.isEmpty()) {
        PayrollLines::Layout standard = PayrollLines::standardLayout();
        standard.name = standardName();
        layouts.append(standard);
    }
    return layouts;
}

PayrollLines::Layout chosen(const QList<PayrollLines::Layout> &layouts, const QString &name)
{
    // A name that is not in the list, such as that of a layout removed since, gives the first
    // layout; an empty list gives the standard columns with an empty name.
    for (const PayrollLines::Layout &layout : layouts)
        if (layout.name == name)
            return layout;
    return layouts.isEmpty() ? PayrollLines::standardLayout() : layouts.first();
}

QString lastUsed(const SettingsStore &store)
{
    return store.readString(K::FKyuyo, K::KyuyoLayout);
}

void save(SettingsStore &store, const PayrollLines::Layout &layout)
{
    // The layout offered before any was stored becomes a stored one only when saved.
    QList<PayrollLines::Layout> layouts = stored(store);
    bool replaced = false;
    // A replaced layout keeps its place in the list, which matters because chosen() falls back on
    // the first one.
    for (PayrollLines::Layout &existing : layouts) {
        if (existing.name == layout.name) {
            existing = layout;
            replaced = true;
        }
    }
    if (!replaced)
        layouts.append(layout);
    writeAll(store, layouts);
}

bool remove(SettingsStore &store, const QString &name)
{
    QList<PayrollLines::Layout> layouts = stored(store);
    const qsizetype removed =
        layouts.removeIf([&name](const PayrollLines::Layout &layout) { return layout.name == name; });
    // Without a match nothing is written, so removing the standard layout that was only offered
    // returns false.
    if (removed == 0)
        return false;
    writeAll(store, layouts);
    return true;
}

void setLastUsed(SettingsStore &store, const QString &name)
{
    store.writeString(K::FKyuyo, K::KyuyoLayout, name);
}

} // namespace PayrollLayouts

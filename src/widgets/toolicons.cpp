#include "toolicons.h"

namespace ToolIcons {

namespace {

QString path(const char *name)
{
    return QStringLiteral(":/clocklog/icons/") + QLatin1String(name) + QStringLiteral(".svg");
}

// QIcon keeps the file name and renders at whatever size is asked, so the same drawing stays
// sharp on high-density screens.
QIcon load(const char *name)
{
    return QIcon(path(name));
}

} // namespace

QIcon clockIn()
{
    return load("clock-in");
}

QIcon clockOut()
{
    return load("clock-out");
}

QIcon newRecord()
{
    return load("new");
}

QIcon edit()
{
    return load("edit");
}

QIcon remove()
{
    return load("delete");
}

QIcon close()
{
    return load("close");
}

QIcon ok()
{
    return load("ok");
}

QIcon cancel()
{
    return load("cancel");
}

QIcon application()
{
    return load("clocklog");
}

} // namespace ToolIcons

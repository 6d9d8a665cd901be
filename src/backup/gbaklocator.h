#pragma once

#include <QString>

class MainServices;
class QWidget;

// Finds the gbak that the backup and restore dialogs run, asking the user to pick it by hand
// when it is not where the settings or PATH say. A picked tool is stored as GBAKPath.
namespace GbakLocator {

struct Texts
{
    // Shown before the open dialog when the tool is missing.
    QString missing;
    // Shown after the open dialog was cancelled: prefix + path + "が見つかりません。".
    QString cannotPrefix;
};

// The tool's path, or empty when the user cancelled the pick.
QString locate(MainServices &services, QWidget *parent, const Texts &texts);

} // namespace GbakLocator

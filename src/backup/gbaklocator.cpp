/*
 * Settles on a gbak that may be run: the stored GBAKPath, else the one on PATH, else a file the
 * user picks. Both a found and a picked file must pass FirebirdTools::refusal, and only a picked
 * one is written to the settings. Each empty return comes after an error message, so the caller
 * need not show another.
 */
#include "gbaklocator.h"

#include "firebirdtools.h"

#include "interaction.h"
#include "mainservices.h"
#include "settingskeys.h"
#include "settingsstore.h"

#include <QFileInfo>

namespace GbakLocator {

QString locate(MainServices &services, QWidget *parent, const Texts &texts)
{
    SettingsStore &store = services.store();
    const QString path = FirebirdTools(store.readString(SettingsKeys::Path, SettingsKeys::GBAKPath)).gbak();
    Interaction &ui = services.interaction();
    // An empty path is no file either and leads to the pick, while an existing file that is
    // refused ends here without the dialog.
    if (QFileInfo(path).isFile()) {
        // It runs with the database password in its environment: only the real tool.
        const QString refusal = FirebirdTools::refusal(path, FirebirdTools::Tool::Gbak);
        if (refusal.isEmpty())
            return path;
        ui.error(parent, texts.cannotPrefix + refusal);
        return {};
    }

    ui.warning(parent, texts.missing);
    Interaction::FileRequest request;
    request.title = QStringLiteral("gbakユーティリティの指定");
    // The tool's file has no ".exe" on this platform.
    request.filter = QStringLiteral("gbakファイル|gbak");
    if (!path.isEmpty())
        request.folder = QFileInfo(path).absolutePath();
    request.confirmOverwrite = false;
    request.mustExist = true;
    const QString picked = ui.openFileName(parent, request);
    if (picked.isEmpty()) {
        ui.error(parent, texts.cannotPrefix + path + QStringLiteral("が見つかりません。"));
        return {};
    }
    // Checked before it is stored, so a refused pick never becomes GBAKPath.
    if (const QString refusal = FirebirdTools::refusal(picked, FirebirdTools::Tool::Gbak);
        !refusal.isEmpty()) {
        ui.error(parent, texts.cannotPrefix + refusal);
        return {};
    }
    store.writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, picked);
    store.sync();
    return picked;
}

} // namespace GbakLocator

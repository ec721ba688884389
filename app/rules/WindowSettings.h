#pragma once

#include "app/rules/WindowState.h"
#include "components/settings/store/Setting.h"

#include <QDir>
#include <QString>

class SettingsStore;

// The nine settings of the main window, in the order the load sequence reads them and the unload
// sequence writes them: each key with its type and default, written here alone.
namespace WindowSettings {

// The default folder of both trees, also where a stored folder that cannot be opened leads: the
// home folder (the system drive's root elsewhere).
inline QString defaultFolder() {
    return QDir::homePath();
}

inline constexpr Setting<QString> FolderPath{"FolderPath", &defaultFolder};
inline constexpr Setting<QString> FindPath{"FindPath", &defaultFolder};
inline constexpr Setting<bool> ToolBar{"ToolBar", [] { return true; }};
inline constexpr Setting<bool> StatusBar{"StatusBar", [] { return true; }};
// A split bar's left edge in twips; a stored edge outside 0 to 1,000,000 is no split anyone chose.
inline constexpr Setting<float> HPos1{"HPos1", [] { return 3000.0f; }, 0, 1'000'000};
inline constexpr Setting<float> HPos2{"HPos2", [] { return 3000.0f; }, 0, 1'000'000};
// An empty text, not an absent one. It goes on XCOPY's command line, whose limit bounds it.
inline constexpr Setting<QString> XOption{"XOption", [] { return QString(""); }, 0, 8191};
inline constexpr Setting<bool> Removable{"Removable", [] { return true; }};
inline constexpr Setting<bool> Cdrom{"Cdrom", [] { return true; }};

// The nine values in table order, each its default where nothing sound is stored.
WindowState load(const SettingsStore& store);
// Writes the nine values in table order. A folder no tree ever reported (empty) is not written,
// since an empty path would open no folder next time.
void store(SettingsStore& store, const WindowState& state);

} // namespace WindowSettings

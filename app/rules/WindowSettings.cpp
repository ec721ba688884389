/*
 * Copies the window's remembered state between a settings store and a WindowState, key by key.
 * Both directions cover the same keys, so a setting added to one needs its line in the other.
 */
#include "app/rules/WindowSettings.h"

#include "components/settings/store/SettingsStore.h"

namespace WindowSettings {

WindowState load(const SettingsStore& store) {
    WindowState state;
    state.folderPath = store.get(FolderPath);
    state.findPath = store.get(FindPath);
    state.toolBar = store.get(ToolBar);
    state.statusBar = store.get(StatusBar);
    state.hPos1 = store.get(HPos1);
    state.hPos2 = store.get(HPos2);
    state.xOption = store.get(XOption);
    state.removable = store.get(Removable);
    state.cdrom = store.get(Cdrom);
    return state;
}

void store(SettingsStore& store, const WindowState& state) {
    // An empty path is skipped, so whatever the store already holds under that key stays.
    if (!state.folderPath.isEmpty())
        store.set(FolderPath, state.folderPath);
    if (!state.findPath.isEmpty())
        store.set(FindPath, state.findPath);
    // Unlike the paths, these are written whatever their value.
    store.set(ToolBar, state.toolBar);
    store.set(StatusBar, state.statusBar);
    store.set(HPos1, state.hPos1);
    store.set(HPos2, state.hPos2);
    store.set(XOption, state.xOption);
    store.set(Removable, state.removable);
    store.set(Cdrom, state.cdrom);
}

} // namespace WindowSettings

/*
 * Shows an open or save panel and returns the chosen path as a string. Both public calls go
 * through one helper, which prefers a panel function installed with FileDialogs_SetPanels and
 * otherwise calls the platform's own panel.
 */
#include "runtime/platform/dialogs/FileDialogs.h"

#include "runtime/core/values/String.h"
#include "runtime/platform/panels/FilePanel.h"

bool g_fDoubleClickAsMbRight = false;

namespace {

FilePanels g_panels;

using PlatformPanel = char* (*)(const char*, const char*, const char*, const char*);

std::string Ask(bool save, const char* filter, const char* fileName, const char* directory, const char* title) {
    // Null arguments become empty strings here, so neither kind of panel is handed a null.
    filter = filter ? filter : "";
    fileName = fileName ? fileName : "";
    directory = directory ? directory : "";
    title = title ? title : "";
    auto scripted = save ? g_panels.save : g_panels.open;
    if (scripted) {
        std::string chosen;
        return scripted(filter, fileName, directory, title, &chosen) ? chosen : std::string();
    }
    const PlatformPanel panel = save ? ZVGetSaveFileName : ZVGetOpenFileName;
    char* chosen = panel(filter, fileName, directory, title);
    std::string path = chosen ? chosen : "";
    // Released after the copy into path, since the returned text must outlive the panel's buffer.
    ZVStrFree(chosen);
    return path;
}

}  // namespace

// The struct is copied, so the caller's may go away afterwards.
void FileDialogs_SetPanels(const FilePanels* panels) { g_panels = panels ? *panels : FilePanels{}; }

std::string FileDialogs_Open(const char* filter, const char* fileName, const char* directory, const char* title) {
    return Ask(false, filter, fileName, directory, title);
}

std::string FileDialogs_Save(const char* filter, const char* fileName, const char* directory, const char* title) {
    return Ask(true, filter, fileName, directory, title);
}

// The open-file and save-file panels the interaction built-ins ask for, and
// the double-click setting they keep. The panels are the platform's own
// (panels/FilePanel.h, drawn in the window); tests hand in their own.
#pragma once

#include <string>

// Whether a double click counts as the right mouse button.
extern bool g_fDoubleClickAsMbRight;

// A panel answers true and the chosen path, or false when cancelled. The
// filter is "name|*.ext;*.ext|name|*.ext..." pairs; directory and title may
// be empty.
struct FilePanels {
    bool (*open)(const char* filter, const char* fileName, const char* directory, const char* title,
                 std::string* chosen) = nullptr;
    bool (*save)(const char* filter, const char* fileName, const char* directory, const char* title,
                 std::string* chosen) = nullptr;
};
// Null restores the window's panels.
void FileDialogs_SetPanels(const FilePanels* panels);

// The chosen path, or "" when the panel was cancelled or cannot be shown.
std::string FileDialogs_Open(const char* filter, const char* fileName, const char* directory, const char* title);
std::string FileDialogs_Save(const char* filter, const char* fileName, const char* directory, const char* title);

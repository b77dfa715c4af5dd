// The open-file and save-file panels scripts ask for, and the caption and
// mouse setting the interaction built-ins keep. On the desktop the panels
// are the desktop's own chooser (the "zenity" program, started without a
// shell, every text its own argument); tests hand in their own panels.
#pragma once

#include <string>
#include <vector>

// The caption of the window and of every dialog (null until set).
extern char* g_pWindowCaption;
// Replaces the caption with a copy of the text (null: none).
void Window_SetCaptionText(const char* text);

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
// Null restores the desktop's panels.
void FileDialogs_SetPanels(const FilePanels* panels);

// The chosen path, or "" when the panel was cancelled or cannot be shown.
std::string ZVGetOpenFileName(const char* filter, const char* fileName, const char* directory, const char* title);
std::string ZVGetSaveFileName(const char* filter, const char* fileName, const char* directory, const char* title);

// The chooser's argument vector for a panel (exposed for tests): the
// filter's pairs become "--file-filter=name | pattern pattern" entries.
std::vector<std::string> FileDialogs_ChooserArguments(bool save, const char* filter, const char* fileName,
                                                      const char* directory, const char* title);

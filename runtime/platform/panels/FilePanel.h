// The open and save file panels: a folder listing restricted to the
// filter's file types, a file-name field, OK and Cancel. The panels are
// modal: `ZVGetOpenFileName`/`ZVGetSaveFileName` return when the user has
// answered, with the chosen path or null.
//
// Invariants: the listing holds folders first, then files, each sorted by
// name, without "." and "..", hidden entries or files of other types; an
// open panel answers OK only with an existing file, a save panel only with a
// name that holds no folder separator; a save panel whose filter lists a
// file type adds that type's extension to a name typed without one.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct FilePanel {
    struct Entry {
        std::string name;
        bool folder = false;
    };

    bool visible = false;
    // Set by `begin`: the next drawn frame puts the keyboard in the name field.
    bool takeFocus = false;
    bool save = false;
    std::string title;
    std::string folder;
    std::string fileName;
    // The file types shown (extensions without the dot); none: every file.
    std::optional<std::vector<std::string>> types;
    std::vector<Entry> entries;
    // Set when the user answered: the chosen path, empty after Cancel.
    bool answered = false;
    std::string chosen;
    // Why the last OK was refused (shown under the field), empty when none.
    std::string problem;

    // Starts a panel in `startFolder` (the user's home when empty or not a
    // folder) with `proposedName` in the field.
    void begin(bool savePanel, const char* filter, const char* proposedName, const char* startFolder,
               const char* panelTitle);
    // Lists `path` (a folder) and makes it the current folder; false, with
    // the listing unchanged, when it cannot be read.
    bool openFolder(const std::string& path);
    void goUp();
    // A click on a listed entry: a folder is entered, a file's name goes into
    // the field.
    void choose(size_t index);
    // Double click or Enter on a file: its name into the field, then OK.
    void activate(size_t index);
    void pressOK();
    void pressCancel();
};

extern FilePanel g_FilePanel;

// Runs a started panel until it is answered; the window's modal loop by
// default, a script in tests (null restores the default). False when the
// panel could not be shown.
using FilePanelRunner = bool (*)(FilePanel& panel);
void FilePanel_SetRunner(FilePanelRunner runner);

// The chosen path as a new text of the runtime's (ZVStrDup; the caller frees
// it), or null when cancelled or when there is no window to show the panel.
char* ZVGetOpenFileName(const char* filter, const char* fileName, const char* folder, const char* title);
char* ZVGetSaveFileName(const char* filter, const char* fileName, const char* folder, const char* title);

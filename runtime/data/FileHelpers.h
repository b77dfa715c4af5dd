// Path pieces, folder creation, environment variables and restarting the
// runtime on another game: the small services the file modules share.
#pragma once

#include <string>

// Paths use "/" and "\" both as separators. Results are new memory-manager
// texts (free with MemoryManager::Free) unless said otherwise.
// The part after the last separator, or the whole path.
char* ExtractFileName(const char* path);
// The part from the last "." of the whole path (the dot included), or "".
char* ExtractFileExt(const char* path);
// A copy of the whole path: this platform has no drive part.
char* ExtractFileDrive(const char* path);
// True when 1 <= index < the path's length and the byte at index is a separator.
bool IsPathDelimiter(const char* path, int index);
// In place: drops a final separator from a path of at least two bytes.
char* ExcludeTrailingPathDelimiter(char* path);
// Creates path and every missing parent. Folders are made private to the
// user (0700): the save area holds account data. True when the folder exists
// afterwards; a failure prints "Error creating directory %s: %s\n".
bool ForceDirectories(const char* path);
// True when path names an existing folder.
bool DirectoryExists(const char* path);
// In place: removes each ".." step with the folder name before it.
char* replaceDotDot(char* path);

// A copy of the variable's value (free with MemoryManager::Free), or null.
char* EnvironmentGetVariable(const char* name);

// What restarting on another game needs of the layers above: the window's
// state to hand to the new runtime, and the normal shut-down the old one runs
// before it leaves (so open files and pending saves are kept).
struct FileExecuteWindow {
    bool fullScreen = false;
    bool borderless = false;
    int x = 0, y = 0, width = 0, height = 0;
};
struct FileExecuteHooks {
    void (*windowState)(FileExecuteWindow& out) = nullptr;
    void (*shutDown)() = nullptr;
    // Ends the process (tests replace it); exit() when null.
    void (*exitProcess)(int code) = nullptr;
    // Starts the program with this argument vector and environment block, the
    // descriptor closeInChild closed in the new process; 0 and the process id,
    // or an errno value. posix_spawn when null (tests replace it).
    int (*spawn)(const char* path, char* const argv[], char* const envp[], int closeInChild, int* pid) = nullptr;
};
void File_SetExecuteHooks(const FileExecuteHooks& hooks);
// The game data file File_Execute would start: "<bundle data folder><game
// folder>/game.ios" with ".." steps removed; empty when the result would lie
// outside the bundle data folder or is longer than 2047 bytes.
std::string File_ExecuteGamePath(const char* gameFolder);
// Starts this program again on the game in gameFolder (an existing folder of
// the bundle data folder) and, once the new runtime reports its window, shuts
// down and ends this one. No shell is involved: the argument vector is the
// program, "-game" and the game data file, and the environment block is ours
// with the window's state and the launch parameters (one text, in
// "KESTOVA_INITIAL_LAUNCH_PARAMETERS") put in. The first text is not read.
void File_Execute(const char* unused, const char* launchParameters, const char* gameFolder);
// Nothing to do on this platform; 0.
int File_ShellExecute(const char* file, const char* parameters, const char* folder);

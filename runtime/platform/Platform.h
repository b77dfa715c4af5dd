// The platform's anchors and hooks: process arguments, the program and save
// folders, the blocking message, the window entry and the small per-platform hooks.
#pragma once

#include <cstdint>
#include <string>

extern int g_argc;
extern char** g_argv;
extern const char* g_pBundleVersion;
extern const char* g_pBundleID;

// Stores the process arguments and the compiled-in version and identifier.
void Platform_StoreArguments(int argc, char** argv);

// The running executable's path ("/proc/self/exe").
const char* GetExeName();
// The folder holding the program's own data ("share/tovarin" next to "bin",
// or the executable's folder in a build tree), ending in "/".
const char* GetBundlePrePend();
// The folder of the game data file, ending in "/" (its last "/", or in a name
// without one its last backslash); the bundle folder when the game name has
// no folder part.
const char* GetFilePrePend();
// The save area: $XDG_DATA_HOME/<bundle id>/ (default ~/.local/share/<bundle id>/),
// created on first use. With "APP_SANDBOX_CONTAINER_ID" set, the sandboxed form
// ~/.var/app/<id>/data/<id>/.
const char* GetSavePrePend();
// The cache folder: $XDG_CACHE_HOME/<bundle id>/ (default ~/.cache/<bundle id>/).
const char* GetCacheDir();
// Tests put the bundle elsewhere (empty: the executable's own again).
void Platform_SetBundleFolder(const std::string& folder);
// The full form of a path into `buffer` (cut to `size` - 1 bytes): an absolute
// path as it stands, any other joined to the working folder (or the program
// folder prefix); "~" expanded, "." and ".." resolved, doubled "/" merged.
char* GetFullPathName(const char* path, char* buffer, int size);
// The process's current folder in a new memory-manager block the caller frees.
char* GetCurrentDir();
// The folder relative paths resolve against; null means the program folder prefix.
extern char* g_pWorkingDirectory;
// The data file the driver picked (its name, or its full path), used when no
// game name is set; and whether the program runs from a data file it found
// (false once it falls back to downloading a package).
extern char g_requestedExecutableFile[8192];
extern bool g_PackageBuild;
// The window lost the keyboard focus (a pause event is due).
extern bool g_OSPauseEventRaised;
// The process arguments were processed once at launch.
extern bool g_CommandLineProcessed;
// Forgets the computed prefixes (the game data file's path changed, or shut-down).
void Platform_ResetPrePends();
// The save area's path as GetSavePrePend computes it, without creating it.
std::string Platform_SaveAreaPath();

// The blocking error and message window: on Linux the text goes to stderr
// framed as "Kestova: %s\n" (the headless and terminal form of the window).
void ShowMessage(const char* text);
// While set, a message goes to `recorder` instead, and the call returns at
// once (test runs); null restores the window.
using MessageRecorder = void (*)(const char* text);
void Platform_SetMessageRecorder(MessageRecorder recorder);

// The options file's display name and copyright (window caption and about text).
void PropagateGameName(const char* name);
void PropagateCopyright(const char* text);
extern std::string g_GameDisplayName;
extern std::string g_GameCopyright;

// Hooks of the portable start-up that have no work on this platform.
void INITIALIZE_PlatformSpecific();
void FINALIZE_PlatformSpecific();
void ProcessMessages();
bool ShouldDisplaySplash();
void DrawLogo(int frame);
// Shuts the audio down when an error aborts the program: the platform runs
// what the audio module above it hands in at start (nothing before that).
void Terminate();
void Platform_SetTerminateHandler(void (*handler)());
// Told each time a modal message shows in a release build: the debugger's tag
// of it, which the debug module above the platform hands in at start.
void Platform_SetModalMessageTagger(void (*tagger)());

// Sizes the window to the data file's size, applies its options and, with
// "KESTOVA_INITIAL_WINDOW_X" and "KESTOVA_INITIAL_WINDOW_Y" both set (and not
// in full screen), places it there; headless it only announces a window. Then,
// with "KESTOVA_EXEC_NOTIFY_PIPE" naming a pipe, writes one byte 1 to it,
// closes it and removes the variable.
void CreateDesktopWindow(int width, int height);
// True once CreateDesktopWindow ran.
extern bool g_WindowCreated;

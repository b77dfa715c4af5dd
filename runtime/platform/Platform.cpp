// Process arguments, folders, the message window and platform hooks on Linux.
#include "runtime/platform/Platform.h"

#include "runtime/platform/dialogs/Dialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/GameHeader.h"
#include "runtime/platform/LaunchVariables.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/Window.h"
#include "runtime/platform/window/WindowSize.h"

#ifndef KESTOVA_BUNDLE_ID
#define KESTOVA_BUNDLE_ID "org.tovarin.planner"
#endif
#ifndef KESTOVA_VERSION_STRING
#define KESTOVA_VERSION_STRING "0.0.0"
#endif

namespace fs = std::filesystem;

int g_argc = 0;
char** g_argv = nullptr;
const char* g_pBundleVersion = KESTOVA_VERSION_STRING;
const char* g_pBundleID = KESTOVA_BUNDLE_ID;
bool g_WindowCreated = false;
char* g_pWorkingDirectory = nullptr;
bool g_OSPauseEventRaised = false;
char g_requestedExecutableFile[8192] = {};
bool g_PackageBuild = true;
bool g_CommandLineProcessed = false;

extern char* g_pGameName;  // the game data file (command line or driver)

namespace {

std::string g_exePath;
std::string g_bundlePrefix;
std::string g_filePrefix;
std::string g_savePrefix;
std::string g_cachePrefix;
bool g_prefixesFilled = false;

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s.push_back('/');
    return s;
}

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

std::string XdgDir(const char* variable, const char* fallback) {
    const char* v = std::getenv(variable);
    // The XDG rules ignore relative values.
    if (v && v[0] == '/') return v;
    return HomeDir() + "/" + fallback;
}

// Creates the folder and the missing ones above it. The save area holds
// account data: what is made here is private to the user (0700).
void EnsureFolder(const std::string& path) {
    std::string partial;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        partial = path.substr(0, end);
        start = end + 1;
        if (!partial.empty()) mkdir(partial.c_str(), 0700);  // a failure shows at the first write
    }
}

std::string g_bundleOverride;

}  // namespace

void Platform_StoreArguments(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
}

const char* GetExeName() {
    if (g_exePath.empty()) {
        char buffer[PATH_MAX + 1];
        ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
        if (n > 0) {
            buffer[n] = 0;
            g_exePath = buffer;
        } else if (g_argc > 0 && g_argv && g_argv[0]) {
            g_exePath = g_argv[0];
        }
    }
    return g_exePath.c_str();
}

void Platform_SetBundleFolder(const std::string& folder) {
    g_bundleOverride = folder.empty() ? std::string() : WithSlash(folder);
    g_bundlePrefix.clear();
    Platform_ResetPrePends();
}

const char* GetBundlePrePend() {
    if (!g_bundleOverride.empty()) return g_bundleOverride.c_str();
    if (g_bundlePrefix.empty()) {
        fs::path exeDir = fs::path(GetExeName()).parent_path();
        std::error_code ec;
        fs::path shared = exeDir.parent_path() / "share" / "tovarin";
        if (exeDir.filename() == "bin" && fs::is_directory(shared, ec))
            g_bundlePrefix = WithSlash(shared.string());
        else
            g_bundlePrefix = WithSlash(exeDir.empty() ? std::string(".") : exeDir.string());
    }
    return g_bundlePrefix.c_str();
}

std::string Platform_SaveAreaPath() {
    const std::string id = g_pBundleID;
    if (std::getenv("APP_SANDBOX_CONTAINER_ID")) return WithSlash(HomeDir() + "/.var/app/" + id + "/data/" + id);
    return WithSlash(XdgDir("XDG_DATA_HOME", ".local/share") + "/" + id);
}

namespace {

void FillPrePends() {
    if (g_prefixesFilled) return;
    const char* name = g_pGameName;
    const char* slash = name ? std::strrchr(name, '/') : nullptr;
    // A name written with backslashes only (as another system writes it).
    if (name && !slash) slash = std::strrchr(name, '\\');
    if (slash)
        g_filePrefix = std::string(name, static_cast<size_t>(slash - name)) + "/";
    else
        g_filePrefix = GetBundlePrePend();
    g_savePrefix = Platform_SaveAreaPath();
    std::error_code ec;
    const bool existed = fs::exists(g_savePrefix, ec);
    EnsureFolder(g_savePrefix);
    // The save area holds account data: private to the user.
    if (!existed) chmod(g_savePrefix.c_str(), 0700);
    g_prefixesFilled = true;
}

}  // namespace

const char* GetFilePrePend() {
    FillPrePends();
    return g_filePrefix.c_str();
}

const char* GetSavePrePend() {
    FillPrePends();
    return g_savePrefix.c_str();
}

const char* GetCacheDir() {
    if (g_cachePrefix.empty()) {
        g_cachePrefix = WithSlash(XdgDir("XDG_CACHE_HOME", ".cache") + "/" + g_pBundleID);
        EnsureFolder(g_cachePrefix);
    }
    return g_cachePrefix.c_str();
}

void Platform_ResetPrePends() {
    g_prefixesFilled = false;
    g_filePrefix.clear();
    g_savePrefix.clear();
}

char* GetFullPathName(const char* path, char* buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    std::string p = path ? path : "";
    if (p.empty() || p[0] != '/') {
        if (!p.empty() && p[0] == '~' && (p.size() == 1 || p[1] == '/')) {
            p = HomeDir() + p.substr(1);
        } else {
            const std::string base = g_pWorkingDirectory ? WithSlash(g_pWorkingDirectory) : GetFilePrePend();
            p = base + p;
        }
    }
    // Lexical: the file need not exist, and links are not followed.
    std::string out;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        const std::string part = p.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    for (const std::string& part : parts) out += "/" + part;
    if (out.empty()) out = "/";
    const size_t n = std::min(out.size(), size_t(size - 1));
    std::memcpy(buffer, out.data(), n);
    buffer[n] = 0;
    return buffer;
}

char* GetCurrentDir() {
    std::error_code ec;
    const std::string cwd = fs::current_path(ec).string();
    auto* copy = static_cast<char*>(MemoryManager::Alloc(cwd.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, cwd.c_str(), cwd.size() + 1);
    return copy;
}

namespace {

MessageRecorder g_messageRecorder = nullptr;
void (*g_modalMessageTagger)() = nullptr;
void (*g_terminateHandler)() = nullptr;

}  // namespace

void Platform_SetMessageRecorder(MessageRecorder recorder) { g_messageRecorder = recorder; }
void Platform_SetModalMessageTagger(void (*tagger)()) { g_modalMessageTagger = tagger; }
void Platform_SetTerminateHandler(void (*handler)()) { g_terminateHandler = handler; }

void ShowMessage(const char* text) {
    if (!g_DebugBuild && g_modalMessageTagger) g_modalMessageTagger();
    if (g_messageRecorder) {
        g_messageRecorder(text ? text : "");
        return;
    }
    // With a window the error window shows the text first and keeps the
    // caller until OK; the line below follows either way.
    ErrorWindow_OpenModal(text);
    // The text is data, never a format.
    std::fprintf(stderr, "Kestova: %s\n", text ? text : "");
    std::fflush(stderr);
}

std::string g_GameDisplayName;
std::string g_GameCopyright;

namespace {

// The options file writes the name in double quotes: a text that begins
// with one loses it and its last character (the closing quote); a text that
// does not begin with one is kept whole, a quote at its end included. A lone
// quote leaves the empty text.
std::string WithoutQuotes(const char* text) {
    std::string s = text ? text : "";
    if (s.empty() || s.front() != '"') return s;
    s.erase(0, 1);
    if (!s.empty()) s.pop_back();
    return s;
}

}  // namespace

void PropagateGameName(const char* name) {
    g_GameDisplayName = WithoutQuotes(name);
    DesktopWindow_SetTitle(g_GameDisplayName.c_str());
}
void PropagateCopyright(const char* text) { g_GameCopyright = WithoutQuotes(text); }

void INITIALIZE_PlatformSpecific() {}
void FINALIZE_PlatformSpecific() {}
void ProcessMessages() {}
bool ShouldDisplaySplash() { return false; }
void DrawLogo(int) {}
void Terminate() {
    if (g_terminateHandler) g_terminateHandler();
}

void CreateDesktopWindow(int width, int height) {
    if (DesktopWindow_Exists()) {
        SetWindowSize(width, height);
        g_WindowWidth = wind_regionwidth = width;
        g_WindowHeight = wind_regionheight = height;
        DisplayMainWindow();
        const char* x = std::getenv("KESTOVA_INITIAL_WINDOW_X");
        const char* y = std::getenv("KESTOVA_INITIAL_WINDOW_Y");
        if (x && y && !wind_fullscreen) SetWindowPosition(std::atoi(x), std::atoi(y));
    }
    g_WindowCreated = true;
    // A parent runner waits on this pipe until the window exists. Only a real
    // pipe descriptor above the standard ones is written to.
    const char* pipe = LaunchVariables_Get(LaunchVariable::kExecNotifyPipe);
    if (!pipe) return;
    char* end = nullptr;
    errno = 0;
    long fd = std::strtol(pipe, &end, 10);
    struct stat st {};
    if (errno == 0 && end != pipe && *end == 0 && fd > 2 && fd <= INT_MAX && fstat(static_cast<int>(fd), &st) == 0 &&
        S_ISFIFO(st.st_mode)) {
        const unsigned char one = 1;
        if (write(static_cast<int>(fd), &one, 1) < 0) dbg_csol.Output("Unable to notify the launching runner\n");
        close(static_cast<int>(fd));
    }
    LaunchVariables_Forget(LaunchVariable::kExecNotifyPipe);
}

// Path pieces, folder creation, environment variables and the restart on
// another game.
#include "runtime/data/FileHelpers.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/data/LoadSave.h"

namespace {

// Small path and folder helpers stand beside the restart on another game, which uses some of them.
// Helpers that return a new text allocate it through CopyOf, while ExcludeTrailingPathDelimiter
// and replaceDotDot edit the caller's buffer. File_Execute gets the data file's path from
// File_ExecuteGamePath, checks its folder, starts the program and then blocks on a pipe until the
// new process writes or the pipe closes. The hooks kept here are shared by the whole process and
// have to be set before a restart if the window's real state is to be handed on.
FileExecuteHooks g_executeHooks;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The count leaves out the terminator, which is added here, so the source need not end at n. The
// result is null when the allocation fails.
char* CopyOf(const char* text, size_t n) {
    char* copy = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    if (!copy) return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// Removes "." and "name/.." steps lexically; false when a ".." would climb
// above the start of the path.
bool Normalise(const std::string& path, std::string& out) {
    // Every kept part is added with a "/" before it, which makes cutting at the last "/" remove
    // exactly one part. "a/./b/../c" grows to "/a/b", is cut to "/a", becomes "/a/c", and loses
    // its first "/" at the end because the input was relative: "a/c".
    std::string result;
    size_t depth = 0;
    size_t start = 0;
    // The bound includes the size itself, so a path that is empty or ends in "/" gives one last
    // empty part, which is skipped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part == "..") {
            // The depth counts the parts still kept: "a/../../b" is back at 0 after the first
            // "..", so the second one fails.
            if (depth == 0) return false;
            --depth;
            const size_t cut = result.rfind('/');
            result.resize(cut == std::string::npos ? 0 : cut);
        } else if (!part.empty() && part != ".") {
            ++depth;
            result.push_back('/');
            for (char c : part) result.push_back(c);
        }
        start = end + 1;
    }
    const bool absolute = !path.empty() && path[0] == '/';
    out = absolute ? (result.empty() ? std::string("/") : result) : (result.empty() ? result : result.substr(1));
    return true;
}

}  // namespace

char* ExtractFileName(const char* path) {
    if (!path) return CopyOf("", 0);
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (IsSeparator(*p)) last = p;
    const char* name = last ? last + 1 : path;
    return CopyOf(name, std::strlen(name));
}

char* ExtractFileExt(const char* path) {
    if (!path) return CopyOf("", 0);
    const char* dot = std::strrchr(path, '.');
    return dot ? CopyOf(dot, std::strlen(dot)) : CopyOf("", 0);
}

char* ExtractFileDrive(const char* path) { return path ? CopyOf(path, std::strlen(path)) : CopyOf("", 0); }

bool IsPathDelimiter(const char* path, int index) {
    if (!path || index < 1) return false;
    const size_t n = std::strlen(path);
    return size_t(index) < n && IsSeparator(path[index]);
}

char* ExcludeTrailingPathDelimiter(char* path) {
    if (!path) return path;
    const size_t n = std::strlen(path);
    // The length test keeps a lone "/" from becoming an empty path.
    if (n >= 2 && IsSeparator(path[n - 1])) path[n - 1] = '\0';
    return path;
}

bool DirectoryExists(const char* path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const char* path) {
    if (!path || !*path) return false;
    if (DirectoryExists(path)) return true;
    // mkdir makes one level only, so the parents come first, by recursion that ends at a folder
    // that exists or a path without a parent.
    char* parent = ExtractFilePath(path, false);
    const bool hasParent = parent && *parent;
    // A path ending in a separator has itself as its parent: stop there.
    const bool same = hasParent && std::strcmp(parent, path) == 0;
    const bool parentOk = !hasParent || same || ForceDirectories(parent);
    MemoryManager::Free(parent);
    if (!parentOk) return false;
    // EEXIST counts as success, since another thread or process may have made the folder after the
    // check above.
    if (mkdir(path, 0700) == 0 || errno == EEXIST) return true;
    dbg_csol.Output("Error creating directory %s: %s\n", path, std::strerror(errno));
    return false;
}

// Unlike Normalise, this treats only "/" as the edge of a step and accepts a ".." with no folder
// before it, which is simply dropped: "../x" becomes "x". In "a/b/../c" the removal runs from "b"
// through the "/" after "..", leaving "a/c".
char* replaceDotDot(char* path) {
    if (!path) return path;
    char* p = path;
    while ((p = std::strstr(p, "..")) != nullptr) {
        if (p != path && p[-1] != '/') {
            p += 2;  // ".." inside a name
            continue;
        }
        // The folder name before it starts after the separator before that.
        char* from = p;
        if (p != path) {
            from = p - 1;  // the "/" before ".."
            while (from > path && from[-1] != '/') --from;
        }
        char* after = p + 2;
        if (*after == '/') ++after;
        // The two ranges overlap, hence memmove; the extra byte carries the terminator along.
        std::memmove(from, after, std::strlen(after) + 1);
        // Searching again from the cut finds a ".." that has just moved there: "a/b/../../c"
        // becomes "a/../c" and then "c".
        p = from;
    }
    return path;
}

char* EnvironmentGetVariable(const char* name) {
    if (!name) return nullptr;
    const char* value = std::getenv(name);
    // An unset variable gives null, while one set to nothing gives an empty text.
    return value ? CopyOf(value, std::strlen(value)) : nullptr;
}

void File_SetExecuteHooks(const FileExecuteHooks& hooks) { g_executeHooks = hooks; }

std::string File_ExecuteGamePath(const char* gameFolder) {
    const std::string base = LoadSave_FilePrePend();
    std::string folder = gameFolder ? gameFolder : "";
    for (char& c : folder)
        if (c == '\\') c = '/';
    // Only a folder inside the bundle data folder: a script-given text must not
    // point the new runtime at a game elsewhere on disk.
    std::string relative;
    // Backslashes are already turned into "/", so a folder starting with either separator is
    // refused here.
    if (!folder.empty() && folder[0] == '/') return std::string();
    if (!Normalise(folder, relative)) return std::string();
    // No separator is put between base and folder, so base has to bring its own. An empty folder
    // names the "game.ios" directly under base.
    std::string path = base + relative;
    if (!relative.empty()) path += '/';
    path += "game.ios";
    if (path.size() > 2047) return std::string();
    return path;
}

namespace {

int SpawnProgram(const char* path, char* const argv[], char* const envp[], int closeInChild, int* pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child has no use for the pipe's read end. It inherits the write end, through which it
    // reports back.
    posix_spawn_file_actions_addclose(&actions, closeInChild);
    pid_t child = 0;
    // posix_spawn returns the error number instead of setting errno, and File_Execute passes that
    // number to strerror.
    const int error = posix_spawn(&child, path, &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    *pid = int(child);
    return error;
}

std::string Variable(const char* name, long value) { return std::string(name) + "=" + std::to_string(value); }

}  // namespace

void File_Execute(const char*, const char* launchParameters, const char* gameFolder) {
    const std::string exe = LoadSave_ExeName();
    FileExecuteWindow window;
    if (g_executeHooks.windowState) g_executeHooks.windowState(window);
    // The new runtime's environment: ours without the variables it reads at
    // its start, then those with this runtime's values.
    std::vector<std::string> environment;
    // Old copies are dropped so that no name appears twice in the block. The numbers 16 and 25 are
    // the lengths of the two prefixes and must change along with them.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "KESTOVA_INITIAL_", 16) != 0 && std::strncmp(*e, "KESTOVA_EXEC_NOTIFY_PIPE=", 25) != 0)
            environment.emplace_back(*e);
    environment.push_back(std::string("KESTOVA_INITIAL_WINDOW_FS=") + (window.fullScreen ? "1" : "0"));
    environment.push_back(std::string("KESTOVA_INITIAL_WINDOW_FS_BORDERLESS=") + (window.borderless ? "1" : "0"));
    environment.push_back(Variable("KESTOVA_INITIAL_WINDOW_X", window.x));
    environment.push_back(Variable("KESTOVA_INITIAL_WINDOW_Y", window.y));
    environment.push_back(Variable("KESTOVA_INITIAL_WINDOW_WIDTH", window.width));
    environment.push_back(Variable("KESTOVA_INITIAL_WINDOW_HEIGHT", window.height));
    environment.push_back(std::string("KESTOVA_INITIAL_LAUNCH_PARAMETERS=") +
                          (launchParameters ? launchParameters : ""));

    const std::string game = File_ExecuteGamePath(gameFolder);
    if (game.empty()) {
        dbg_csol.Output("Unable to re-exec: %s\n", "the game folder is not inside the bundle");
        return;
    }
    const std::string folder = game.substr(0, game.size() - std::strlen("game.ios"));
    if (!DirectoryExists(folder.c_str())) {
        dbg_csol.Output("Unable to re-exec: %s\n", "the game folder does not exist");
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        dbg_csol.Output("pipe: %s\n", std::strerror(errno));
        return;
    }
    // The child learns the descriptor's number from this text, for example
    // "KESTOVA_EXEC_NOTIFY_PIPE=7". It must be added before the pointers are collected below.
    environment.push_back(Variable("KESTOVA_EXEC_NOTIFY_PIPE", fds[1]));
    std::vector<char*> envp;
    // These pointers lead into the strings of environment, so that vector must stay unchanged
    // until the spawn is done.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // An argument vector, never a shell: no text here is interpreted.
    std::string program = exe, flag = "-game", data = game;
    char* const argv[] = {program.data(), flag.data(), data.data(), nullptr};
    int pid = -1;
    const int error =
        (g_executeHooks.spawn ? g_executeHooks.spawn : SpawnProgram)(exe.c_str(), argv, envp.data(), fds[0], &pid);
    // The parent's write end has to be closed before reading: while it is open, read would never
    // report the end of the pipe if the child died silently.
    close(fds[1]);
    if (error != 0) {
        dbg_csol.Output("Unable to re-exec: %s\n", std::strerror(error));
        close(fds[0]);
        return;
    }
    char reply[16];
    ssize_t n;
    do {
        // This blocks until the child writes, which means success whatever the bytes are, or until
        // the last write end closes and 0 comes back. A read interrupted by a signal is repeated.
        n = read(fds[0], reply, sizeof reply);
    } while (n < 0 && errno == EINTR);
    close(fds[0]);
    if (n > 0) {
        // The new runtime is up: leave through the normal shut-down so that
        // open files are written and pending saves finish.
        if (g_executeHooks.shutDown) g_executeHooks.shutDown();
        if (g_executeHooks.exitProcess)
            g_executeHooks.exitProcess(0);
        else
            std::exit(0);
        // Reached only when an exitProcess hook returns; it keeps the failure path below from
        // running.
        return;
    }
    // The new runtime failed to start: reap it and carry on.
    int status = 0;
    // WNOHANG avoids waiting for a child that closed its end but still runs. The test matters
    // because waitpid takes -1 as "any child".
    if (pid > 0) waitpid(pid_t(pid), &status, WNOHANG);
}

int File_ShellExecute(const char*, const char*, const char*) { return 0; }

/*
 * Asks the user for a file path by running an external chooser and reading what it prints. A
 * request goes through Ask, which picks the installed panel or the desktop one; the desktop panels
 * build an argument vector and hand it to RunChooser. The call blocks its thread until the chooser
 * ends, and an empty string stands for no choice. The window caption kept here is separate from
 * that path.
 */
#include "runtime/platform/FileDialogs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/support/Console.h"

extern char** environ;

char* g_pWindowCaption = nullptr;
bool g_fDoubleClickAsMbRight = false;

void Window_SetCaptionText(const char* text) {
    delete[] g_pWindowCaption;
    g_pWindowCaption = nullptr;
    if (!text) return;
    const size_t n = std::strlen(text);
    g_pWindowCaption = new char[n + 1];
    std::memcpy(g_pWindowCaption, text, n + 1);
}

namespace {

FilePanels g_panels;

// Cuts the text at each bar and keeps empty parts: "Text|" gives "Text" and "", while null or
// empty text gives no parts at all.
std::vector<std::string> SplitBars(const char* text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    if (!part.empty() || !parts.empty()) parts.push_back(part);
    return parts;
}

// Runs the chooser with the arguments (no shell) and reads the path it
// prints; false when it is cancelled, fails or cannot be started.
bool RunChooser(const std::vector<std::string>& args, std::string* chosen) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and its copy of the read end is
    // closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which must stay unchanged until the spawn returns.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH for the program and returns the error number itself, which is why strerror
    // gets this result and not errno.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read loop below would never see end of file.
    close(out[1]);
    if (started != 0) {
        close(out[0]);
        dbg_csol.Output("file panel: cannot start %s: %s\n", argv[0], std::strerror(started));
        return false;
    }
    std::string text;
    char buffer[512];
    // Drains the pipe before waiting: a child blocked on a full pipe could not exit. An
    // interrupted read is retried; end of file or another error ends the loop.
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal or a nonzero exit code discards even a path that was already printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return false;
    *chosen = text;
    return true;
}

bool DesktopOpen(const char* filter, const char* fileName, const char* directory, const char* title,
                 std::string* chosen) {
    return RunChooser(FileDialogs_ChooserArguments(false, filter, fileName, directory, title), chosen);
}
bool DesktopSave(const char* filter, const char* fileName, const char* directory, const char* title,
                 std::string* chosen) {
    return RunChooser(FileDialogs_ChooserArguments(true, filter, fileName, directory, title), chosen);
}

std::string Ask(bool save, const char* filter, const char* fileName, const char* directory, const char* title) {
    // Each panel falls back by itself, so a set holding only an open panel still saves through the
    // desktop's.
    auto panel = save ? (g_panels.save ? g_panels.save : DesktopSave) : (g_panels.open ? g_panels.open : DesktopOpen);
    std::string chosen;
    // Panels receive empty strings in place of null.
    if (!panel(filter ? filter : "", fileName ? fileName : "", directory ? directory : "", title ? title : "", &chosen))
        return "";
    return chosen;
}

}  // namespace

std::vector<std::string> FileDialogs_ChooserArguments(bool save, const char* filter, const char* fileName,
                                                      const char* directory, const char* title) {
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    if (title && *title) args.push_back(std::string("--title=") + title);
    std::string start = directory && *directory ? std::string(directory) : std::string();
    // The slash joins folder and name, "/home/a" and "b.txt" giving "/home/a/b.txt"; with no name,
    // the start stays "/home/a/", marked as a folder.
    if (!start.empty() && start.back() != '/') start += '/';
    if (fileName && *fileName) start += fileName;
    if (!start.empty()) args.push_back("--filename=" + start);
    const std::vector<std::string> parts = SplitBars(filter);
    // Walks name and pattern pairs; a last name without a pattern is skipped. "Text|*.txt;*.md"
    // becomes "--file-filter=Text | *.txt *.md".
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        args.push_back("--file-filter=" + parts[i] + " | " + patterns);
    }
    return args;
}

// Copies the two pointers, so the caller's struct need not outlive the call.
void FileDialogs_SetPanels(const FilePanels* panels) { g_panels = panels ? *panels : FilePanels{}; }

std::string ZVGetOpenFileName(const char* filter, const char* fileName, const char* directory, const char* title) {
    return Ask(false, filter, fileName, directory, title);
}

std::string ZVGetSaveFileName(const char* filter, const char* fileName, const char* directory, const char* title) {
    return Ask(true, filter, fileName, directory, title);
}

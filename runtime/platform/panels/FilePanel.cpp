/*
 * Runs the open and save panels as one blocking call: the panel state is filled, a runner shows it
 * until it is answered, and the chosen path is handed back as a runtime string. Both entry points
 * share the single g_FilePanel, so starting a panel discards what the previous one held. Clicks
 * and buttons work on that state, and `answered` is the condition the default runner waits for. OK
 * and Cancel both set it; an empty `chosen` tells them apart.
 */
#include "runtime/platform/panels/FilePanel.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "runtime/core/support/Console.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/services/PlatformServices.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/WindowView.h"

FilePanel g_FilePanel;

namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
    // `stat` follows symbolic links, so a link to a folder counts as a folder, both in the listing
    // and in the checks of pressOK.
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && IsFolder(home) ? std::string(home) : std::string("/");
}

// A file is shown when the panel has no type list, the list is empty, holds
// "*", or names the file's extension (letter case ignored).
bool TypeShown(const std::optional<std::vector<std::string>>& types, const std::string& name) {
    if (!types || types->empty()) return true;
    const size_t dot = name.rfind('.');
    // Only the part after the last dot counts: "a.tar.gz" is matched as "gz". A name without a
    // dot, or ending in one, has an empty extension and passes a non-empty list only through "*".
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (const std::string& t : *types) {
        if (t == "*" || (!extension.empty() && strcasecmp(t.c_str(), extension.c_str()) == 0)) return true;
    }
    return false;
}

// The extension a save panel gives a name typed without one: the first
// type of its filter, none when the filter lists no type or any file.
std::string DefaultExtension(const std::optional<std::vector<std::string>>& types) {
    if (!types || types->empty()) return {};
    const std::string& first = types->front();
    if (first.empty() || first.find_first_of("*?") != std::string::npos) return {};
    return first;
}

// The name's last part (after its last folder separator) holds no dot.
bool HasNoExtension(const std::string& name) {
    // Dots in the folders of a typed path must not count: "/a.b/save" is judged by "save" and so
    // has no extension. A name ending in '/' has an empty last part and gives false, so nothing is
    // appended to it.
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    return !last.empty() && last.find('.') == std::string::npos;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool RunModalPanel(FilePanel& panel) {
    if (!DesktopWindow_Exists()) return false;
    // The window gets a test it can repeat and the panel as its opaque argument; the lambda
    // captures nothing, so it converts to a plain function pointer. An unset hook counts as "not
    // shown".
    return g_WindowView.panelRunModal &&
           g_WindowView.panelRunModal([](void* p) { return static_cast<FilePanel*>(p)->answered; }, &panel);
}

FilePanelRunner g_runner = RunModalPanel;

char* RunPanel(bool save, const char* filter, const char* fileName, const char* folder, const char* title) {
    g_FilePanel.begin(save, filter, fileName, folder, title);
    const bool shown = g_runner(g_FilePanel);
    g_FilePanel.visible = false;
    char* result = nullptr;
    // All three conditions are needed: a runner may return without an answer, and Cancel answers
    // with an empty path. In each of those cases the caller gets null.
    if (shown && g_FilePanel.answered && !g_FilePanel.chosen.empty()) result = ZVStrDup(g_FilePanel.chosen.c_str());
    if (!shown) dbg_csol.Output("File panel: no window to show it in\n");
    // A null pointer must not reach %s, hence the "(null)" text.
    dbg_csol.Output(save ? "ZVGetSaveFileName return = %s\n" : "ZVGetOpenFileName return = %s\n",
                    result ? result : "(null)");
    return result;
}

}  // namespace

void FilePanel::begin(bool savePanel, const char* filter, const char* proposedName, const char* startFolder,
                      const char* panelTitle) {
    save = savePanel;
    title = panelTitle ? panelTitle : "";
    // Must come before openFolder, which filters the listing by `types`. A null or empty filter
    // leaves no type list, so every file is shown.
    types = filter && *filter ? parseFilterString(filter) : std::nullopt;
    fileName = proposedName ? proposedName : "";
    answered = false;
    chosen.clear();
    problem.clear();
    // openFolder leaves the old listing in place when it fails, so the previous panel's entries
    // and folder are dropped here first.
    entries.clear();
    folder.clear();
    const std::string start = startFolder ? startFolder : "";
    if (!openFolder(start)) openFolder(HomeFolder());
    visible = true;
    takeFocus = true;
}

bool FilePanel::openFolder(const std::string& path) {
    if (!IsFolder(path)) return false;
    std::error_code ec;
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    if (ec) return false;
    std::vector<Entry> listed;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        const bool isFolder = IsFolder(it->path().string());
        if (!isFolder && !TypeShown(types, name)) continue;
        listed.push_back({name, isFolder});
    }
    // Names compare byte by byte, so "Zoo" comes before "apple".
    std::sort(listed.begin(), listed.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) return a.folder;
        return a.name < b.name;
    });
    std::error_code canonical;
    const fs::path resolved = fs::weakly_canonical(path, canonical);
    // goUp works on the text of this path, so it is stored resolved: the textual parent of
    // "/a/b/.." would be "/a/b" rather than "/". If resolving fails, the path is kept as given.
    folder = canonical ? path : resolved.string();
    entries = std::move(listed);
    problem.clear();
    return true;
}

void FilePanel::goUp() {
    // The parent of "/" is "/" itself, so the comparison below makes going up from the root do
    // nothing.
    const fs::path parent = fs::path(folder).parent_path();
    if (!parent.empty() && parent.string() != folder) openFolder(parent.string());
}

void FilePanel::choose(size_t index) {
    if (index >= entries.size()) return;
    const Entry entry = entries[index];
    if (entry.folder) {
        openFolder(Join(folder, entry.name));
    } else {
        fileName = entry.name;
        problem.clear();
    }
}

void FilePanel::activate(size_t index) {
    if (index >= entries.size()) return;
    if (entries[index].folder) return choose(index);
    fileName = entries[index].name;
    pressOK();
}

void FilePanel::pressOK() {
    if (fileName.empty()) {
        problem = "Enter a file name.";
        return;
    }
    // The field names a file of the listed folder; a path typed in is taken
    // as it stands. A file saved under a name without an extension gets the
    // filter's, so that the panels that list the filter's files find it.
    std::string name = fileName;
    // The extension is added before the checks, so they test the final path: "level" with first
    // type "dat" in "/home/u" becomes "/home/u/level.dat". A name that already holds a dot, such
    // as "level.v2", stays as typed.
    if (save && HasNoExtension(name)) {
        const std::string extension = DefaultExtension(types);
        if (!extension.empty()) name += "." + extension;
    }
    const std::string path = name[0] == '/' ? name : Join(folder, name);
    if (save) {
        if (IsFolder(path)) {
            problem = "That name is a folder.";
            return;
        }
        // Matters for typed paths, which may lead outside the listed folder; for "/x/y/a.dat" the
        // folder tested is "/x/y".
        if (!IsFolder(fs::path(path).parent_path().string())) {
            problem = "The folder does not exist.";
            return;
        }
    } else if (!IsFile(path)) {
        problem = "No such file.";
        return;
    }
    chosen = path;
    answered = true;
    visible = false;
}

void FilePanel::pressCancel() {
    // The empty path is what marks a cancelled panel; `answered` must still be set, or the modal
    // wait would not end.
    chosen.clear();
    answered = true;
    visible = false;
}

void FilePanel_SetRunner(FilePanelRunner runner) { g_runner = runner ? runner : RunModalPanel; }

char* ZVGetOpenFileName(const char* filter, const char* fileName, const char* folder, const char* title) {
    return RunPanel(false, filter, fileName, folder, title);
}

char* ZVGetSaveFileName(const char* filter, const char* fileName, const char* folder, const char* title) {
    return RunPanel(true, filter, fileName, folder, title);
}

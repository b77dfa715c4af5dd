// The file layer: name mapping into the save area and the bundle, whitelists,
// whole files, the in-memory file records, and the temporary and cache folders.
#include "runtime/data/LoadSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/FileHelpers.h"

// Turns the names that scripts and modules give into absolute paths, then reads or replaces whole
// files at those paths. A name goes through GetFullPathName, is compared with the save, bundle and
// working folders by MapSave or MapBundle, and comes out as a path or as an empty string, which
// means refused. The stream functions work on a copy in memory: fopen loads the content, the
// others move through a buffer, and fclose sends a writable record back through WriteFile. Folder
// sources, whitelists and the temporary and cache folders are globals without a lock, so the
// sources must be set before names are mapped.
ZVWhitelistFilename* g_pLoadWhitelist = nullptr;
ZVWhitelistFilename* g_pSaveWhitelist = nullptr;

namespace {

// The longest path accepted, in bytes without the terminator. GetFullPathName and both mappers
// answer a longer one with an empty string, and WholeFileWriter fails with ENAMETOOLONG.
constexpr size_t kMaxPath = 2047;

SandboxSourceFn g_sandboxDisabled = nullptr;
const char* (*g_projectName)() = nullptr;
// Holds functions, not folders: the mappers ask them again for each name, so a changed folder
// takes effect at the next mapping. Only the cache folder is remembered, in g_cacheDir.
LoadSavePaths g_paths;

// A missing source and a source that returns null both become "", so callers can build a
// std::string from the result without a test.
const char* PathOf(const char* (*source)()) {
    const char* path = source ? source() : nullptr;
    return path ? path : "";
}
LoadSaveWriteFn g_write = nullptr;

std::string g_tempDir;
bool g_tempDirMade = false;
std::string g_cacheDir;

bool SandboxDisabled() { return g_sandboxDisabled && g_sandboxDisabled(); }

// An empty prefix matches nothing. Otherwise a folder that was never set would seem to contain
// every path.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Falls back to the root when the current folder can't be read, for example because it was
// deleted. MapBundle leaves "/" out as a folder to map from, so the fallback doesn't pull every
// absolute path into the bundle.
std::string CurrentDir() {
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    return ec || cwd.empty() ? std::string("/") : cwd;
}

// Resolves ".", ".." (never above the root) and repeated separators of an
// absolute path; keeps a trailing separator.
std::string Standardise(const std::string& path) {
    // Builds the result part by part, each with its "/" in front. "/a/./b/../c/" grows as "/a",
    // "/a/b", back to "/a", then "/a/c", and gets its final "/" back at the end.
    std::string out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + start, end - start);
        // Cuts the last part off again. With nothing left to cut the result stays empty, so
        // "/../x" gives "/x".
        if (part == "..") {
            const size_t cut = out.rfind('/');
            out.resize(cut == std::string::npos ? 0 : cut);
        } else if (!part.empty() && part != ".") {
            out.push_back('/');
            out.append(part.data(), part.size());
        }
        start = end + 1;
    }
    if (out.empty()) return "/";
    if (path.size() > 1 && path.back() == '/') out.push_back('/');
    return out;
}

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s.push_back('/');
    return s;
}

// An absolute, standardised folder ending in "/".
std::string AbsoluteFolder(const std::string& folder) {
    // An unset folder must stay empty: made absolute it would become the current folder, and
    // Inside would start to match against it.
    if (folder.empty()) return std::string();
    std::string f = folder;
    for (char& c : f)
        if (c == '\\') c = '/';
    if (f[0] != '/') f = CurrentDir() + "/" + f;
    return WithSlash(Standardise(f));
}

std::string SaveArea() { return AbsoluteFolder(LoadSave_SavePrePend()); }
std::string BundleFolder() { return AbsoluteFolder(LoadSave_FilePrePend()); }
// The folder that relative names are taken in: the working directory when one is set, else the
// bundle.
std::string BaseFolder() {
    const char* wd = GetWorkingDirectory();
    return wd && *wd ? AbsoluteFolder(wd) : BundleFolder();
}

// Bundle files are stored under lower-case names with "_" for spaces.
std::string Fold(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == ' ')
            c = '_';
        else
            c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The same folding, letter by letter over UTF-8 (letters beyond ASCII too);
// bytes that are no valid UTF-8 stay as they are.
std::string FoldUtf8(std::string_view text) {
    std::string out;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t left = utf8proc_ssize_t(text.size());
    while (left > 0) {
        utf8proc_int32_t c = 0;
        // Gives the length of the letter in bytes, or a negative number for an invalid sequence.
        // Then just one byte is copied and decoding starts again at the next, so the loop moves on
        // in every case.
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
        if (n <= 0) {
            out.push_back(char(*p));
            ++p;
            --left;
            continue;
        }
        if (c == ' ') {
            out.push_back('_');
        } else {
            utf8proc_uint8_t bytes[4];
            // The lower-case letter may take a different number of bytes than the original, so the
            // encoded length k is appended while the input moves on by n.
            const utf8proc_ssize_t k = utf8proc_encode_char(utf8proc_tolower(c), bytes);
            out.append(reinterpret_cast<const char*>(bytes), size_t(k));
        }
        p += n;
        left -= n;
    }
    return out;
}

// The part of full after the folder `base` ("" for the folder itself), or
// false when full is not in it.
bool Inside(const std::string& full, const std::string& base, std::string& rest) {
    if (base.empty()) return false;
    if (StartsWith(full, base)) {
        rest = full.substr(base.size());
        return true;
    }
    // The folder named without its final "/": "/data" against the base "/data/" has 5 + 1 = 6
    // characters and is the folder itself. "/dat" fails the length test.
    if (full.size() + 1 == base.size() && StartsWith(base, full)) {
        rest.clear();
        return true;
    }
    return false;
}

// Compares with the folders themselves and not the whitelists, so it still holds after
// ClearWhiteLists. The cache folder counts only once File_CacheDir has been called, since that
// call fills g_cacheDir.
bool InSpecialFolder(const std::string& full) {
    std::string rest;
    return (g_tempDirMade && Inside(full, g_tempDir, rest)) || (!g_cacheDir.empty() && Inside(full, g_cacheDir, rest));
}

// True for folders as well as files. The empty path is false, so a name the mappers refused reads
// as not existing.
bool Exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// Moves a name from the base folder to the same place in the save area. With base "/home/u/" and
// save area "/home/u/.game/", "/home/u/cfg/a.ini" becomes "/home/u/.game/cfg/a.ini", while
// "/home/u/.game/a.ini" lies in both and stays as it is, because the save area is the longer
// folder. With the save area as the outer and shorter one, the base folder decides.
std::string MapSave(const char* name) {
    if (!name) return std::string();
    const std::string full = GetFullPathName(name);
    if (full.empty()) return std::string();
    const std::string save = SaveArea();
    const std::string base = BaseFolder();
    std::string inBase;
    std::string inSave;
    const bool underBase = Inside(full, base, inBase);
    const bool underSave = Inside(full, save, inSave);
    std::string dst;
    // When one folder holds the other (the data file in the home folder holds
    // the save area below it), the nearer one decides: a path already in the
    // save area names itself, so mapping it again never nests the save area
    // inside itself.
    if (underSave && (!underBase || save.size() >= base.size()))
        dst = save + inSave;
    else if (underBase)
        dst = save + inBase;
    else if (SandboxDisabled() || IsFilenameInWhiteList(g_pSaveWhitelist, full.c_str()))
        dst = full;
    return dst.size() > kMaxPath ? std::string() : dst;
}

// How the part below the bundle folder is spelled. The LoadSave functions use Ascii;
// _TryGetBundleFilePath tries None first and Utf8 after it.
enum class Folding { None, Ascii, Utf8 };

// Tries the folders in a fixed order, and the first that holds the name wins. With the bundle in
// "/app/data/" and no working directory, "Sound Files/A.ogg" becomes
// "/app/data/sound_files/a.ogg". Only the part below the folder is folded, since the bundle folder
// itself may contain capitals and spaces.
std::string MapBundle(const char* name, Folding fold) {
    if (!name) return std::string();
    const std::string full = GetFullPathName(name);
    if (full.empty()) return std::string();
    const std::string pre = BundleFolder();
    const std::string cur = WithSlash(CurrentDir());
    // Inside fills this only when it matches, so in each branch it holds the remainder from that
    // branch's own test.
    std::string rest;
    std::string dst;
    auto folded = [fold](const std::string& r) {
        return fold == Folding::Ascii ? Fold(r) : fold == Folding::Utf8 ? FoldUtf8(r) : r;
    };
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    // A relative name has two readings: full takes it in the working directory, fromCur in the
    // folder the process runs in. Names with a leading "/" or "~" have only the first.
    const bool relative = !n.empty() && n[0] != '/' && n[0] != '~';
    const std::string fromCur = relative ? Standardise(cur + n) : std::string();
    // The Exists test keeps this branch to files that are really there under the exact spelling. A
    // missing one falls through and may still be found folded, at the latest in the last branch.
    if (relative && Inside(fromCur, pre, rest) && Exists(fromCur)) {
        // A bundle file named relative to where the program was started (the
        // game data file on the command line) is that file.
        dst = fromCur;
    } else if (Inside(full, pre, rest)) {
        dst = pre + folded(rest);
    } else if (cur != "/" && !StartsWith(pre, cur) && Inside(full, cur, rest)) {
        dst = pre + folded(rest);
    } else if (Inside(full, BaseFolder(), rest)) {
        dst = pre + folded(rest);
    } else if (relative && Inside(fromCur, pre, rest)) {
        dst = pre + folded(rest);
    }
    // Reached with an empty dst only when no folder matched. Such a path is used unfolded, because
    // it names a file outside the bundle whose spelling must be kept.
    if (dst.empty() && (SandboxDisabled() || IsFilenameInWhiteList(g_pLoadWhitelist, full.c_str()))) dst = full;
    return dst.size() > kMaxPath ? std::string() : dst;
}

// Needs room for the terminator too: a path of 9 characters fits a size of 10 but not 9. A path
// that doesn't fit is dropped whole and never cut short, since a shortened path would name another
// file.
int CopyOut(const std::string& path, char* dst, int size) {
    if (!dst || size <= 0) return -1;
    if (path.empty() || path.size() + 1 > size_t(size)) {
        dst[0] = '\0';
        return -1;
    }
    std::memcpy(dst, path.c_str(), path.size() + 1);
    return 0;
}

// Gives the system write the exact type of LoadSaveWriteFn, so Append can use it wherever no
// replacement is set.
ssize_t SystemWrite(int fd, const void* data, size_t length) { return ::write(fd, data, length); }

// The file named as given, when it may be read as it is.
bool ReadableAsGiven(const std::string& name, std::string& path) {
    if (name.empty()) return false;
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    if (n[0] == '~') return false;
    // Resolved before the folder tests, so "data/../../x" is judged by where it ends up and not by
    // how it begins.
    const std::string full = Standardise(n[0] == '/' ? n : WithSlash(CurrentDir()) + n);
    struct stat st {};
    // Only regular files pass. A folder or a missing file returns false, and ReadBundleFile goes
    // on to the mapped path.
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string rest;
    if (Inside(full, BundleFolder(), rest) || Inside(full, SaveArea(), rest) || InSpecialFolder(full) ||
        IsFilenameInWhiteList(g_pLoadWhitelist, full.c_str()) || SandboxDisabled()) {
        path = full;
        return true;
    }
    return false;
}

// Room for n more bytes at the position, grown by doubling: a file written a
// line at a time must not copy its whole content for every line.
void Reserve(IBuffer* b, size_t n) {
    // Computed in 64 bits, as position plus n can exceed an int. Beyond INT32_MAX the buffer isn't
    // grown here at all.
    const int64_t need = int64_t(std::max(b->Position(), 0)) + int64_t(n);
    if (need <= b->Size() || need > INT32_MAX) return;
    // Starts from at least 64, because doubling a size of 0 would never end. A 64-byte buffer at
    // position 60 that must take 10 more needs 70 and grows to 128.
    int64_t size = std::max<int64_t>(b->Size(), 64);
    while (size < need) size *= 2;
    b->Resize(int(std::min<int64_t>(size, INT32_MAX)));
}

void MakeTempDir() {
    const char* project = g_projectName ? g_projectName() : nullptr;
    std::string name = project && *project ? project : "Kestova";
    // A separator in the project name would name a folder below /tmp that mkdtemp doesn't create,
    // and the call would fail.
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    std::string pattern = "/tmp/" + name + ".XXXXXX";
    // mkdtemp writes the chosen name over the six X, so it needs a writable, terminated array.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (!mkdtemp(text.data())) {
        dbg_csol.Output("Unable to create temporary directory - %s\n", std::strerror(errno));
        g_tempDirMade = false;
        g_tempDir.clear();
        return;
    }
    // The final "/" matters: prefix entries compare plain text, and without it a neighbouring
    // folder whose name merely starts the same would be admitted too.
    g_tempDir = std::string(text.data()) + "/";
    g_tempDirMade = true;
    // A run that ends without the normal shut-down (a failed start) still
    // removes its temporary folder.
    static const bool atExit = std::atexit([] { FINALIZE_Support_File(); }) == 0;
    (void)atExit;
    AddToWhiteList(&g_pLoadWhitelist, g_tempDir.c_str(), true);
    AddToWhiteList(&g_pSaveWhitelist, g_tempDir.c_str(), true);
}

}  // namespace

// ---- whitelists -------------------------------------------------------------------------

// Exact entries match with letter case counted: on a file system that tells
// Doc.txt from DOC.TXT, a file the user picked admits only itself.
bool IsFilenameInWhiteList(ZVWhitelistFilename* list, const char* path) {
    if (!path) return false;
    for (ZVWhitelistFilename* e = list; e; e = e->m_pNext) {
        // An entry has no name when strdup failed in AddToWhiteList; it admits nothing.
        if (!e->m_pFilename) continue;
        if (e->m_bPrefix ? std::strncmp(path, e->m_pFilename, std::strlen(e->m_pFilename)) == 0
                         : std::strcmp(path, e->m_pFilename) == 0)
            return true;
    }
    return false;
}

// Looks at folder entries only. An exact entry for a file says nothing about the folder around it.
bool IsDirectoryInWhitelist(ZVWhitelistFilename* list, const char* path) {
    if (!path) return false;
    for (ZVWhitelistFilename* e = list; e; e = e->m_pNext)
        if (e->m_bPrefix && e->m_pFilename && std::strncmp(path, e->m_pFilename, std::strlen(e->m_pFilename)) == 0)
            return true;
    return false;
}

// Puts a copy of path at the head of the list; a path added twice is simply stored twice. A folder
// should end in "/", since the prefix "/a/b" would also admit "/a/bc".
void AddToWhiteList(ZVWhitelistFilename** list, const char* path, bool prefix) {
    if (!list || !path) return;
    auto* e = new ZVWhitelistFilename{*list, strdup(path), prefix};
    *list = e;
}

void ClearWhiteLists() {
    for (ZVWhitelistFilename** list : {&g_pLoadWhitelist, &g_pSaveWhitelist}) {
        while (*list) {
            // Read before the entry is deleted. The name came from strdup and the entry from new,
            // so each is released in its own way.
            ZVWhitelistFilename* next = (*list)->m_pNext;
            std::free((*list)->m_pFilename);
            delete *list;
            *list = next;
        }
    }
}

// Returns the previous source so that a caller can put it back afterwards.
SandboxSourceFn LoadSave_SetSandboxSource(SandboxSourceFn disabled) {
    const SandboxSourceFn previous = g_sandboxDisabled;
    g_sandboxDisabled = disabled;
    return previous;
}
void LoadSave_SetProjectNameSource(const char* (*name)()) { g_projectName = name; }
void LoadSave_SetPaths(const LoadSavePaths& paths) { g_paths = paths; }
const char* LoadSave_SavePrePend() { return PathOf(g_paths.savePrePend); }
const char* LoadSave_FilePrePend() { return PathOf(g_paths.filePrePend); }
const char* LoadSave_CacheDir() { return PathOf(g_paths.cacheDir); }
const char* LoadSave_ExeName() { return PathOf(g_paths.exeName); }
void LoadSave_SetWriteFunction(LoadSaveWriteFn write) { g_write = write; }

std::string GetFullPathName(const char* name) {
    if (!name) return std::string();
    // Backslashes are separators before anything else, so that "..\" climbs
    // no differently from "../" and is caught by the same checks.
    std::string n = name;
    for (char& c : n)
        if (c == '\\') c = '/';
    std::string full;
    if (!n.empty() && n[0] == '/') {
        full = n;
    } else if (!n.empty() && n[0] == '~' && (n.size() == 1 || n[1] == '/')) {
        const char* home = std::getenv("HOME");
        // Skips "~/" or a lone "~". With HOME at "/home/u", "~/a.txt" gives "/home/u/a.txt" and
        // "~" gives the home folder. Something like "~x" doesn't come here and is an ordinary name
        // in the base folder.
        full = std::string(home && *home ? home : "/") + "/" + n.substr(n.size() > 1 ? 2 : 1);
    } else {
        full = BaseFolder() + n;
    }
    full = Standardise(full);
    return full.size() > kMaxPath ? std::string() : full;
}

// ---- mapping --------------------------------------------------------------------------------

namespace LoadSave {

void SetUp(IniFile*) {}
void SaveData() {}
int LoadData() { return 0; }

int _GetSaveFileName(char* dst, int size, const char* name) { return CopyOut(MapSave(name), dst, size); }
int _GetBundleFileName(char* dst, int size, const char* name) {
    return CopyOut(MapBundle(name, Folding::Ascii), dst, size);
}
std::string _GetSaveFileName(const std::string& name) { return MapSave(name.c_str()); }
std::string _GetBundleFileName(const std::string& name) { return MapBundle(name.c_str(), Folding::Ascii); }

bool SaveFileExists(const std::string& name) { return Exists(MapSave(name.c_str())); }
bool BundleFileExists(const std::string& name) { return Exists(MapBundle(name.c_str(), Folding::Ascii)); }
// Tests for null first, because a std::string must not be built from a null pointer.
bool BundleFileExists(const char* name) { return name && BundleFileExists(std::string(name)); }
bool SaveFileExistsForExtension(const char* name) { return name && SaveFileExists(std::string(name)); }

uint8_t* ReadSaveFile(const std::string& name, uint32_t* size) {
    if (size) *size = 0;
    const std::string path = MapSave(name.c_str());
    return path.empty() ? nullptr : _ReadFile(path, size);
}

uint8_t* ReadBundleFile(const std::string& name, uint32_t* size) {
    if (size) *size = 0;
    std::string path;
    // The mapping is the fallback: a file that can be read as given keeps its own spelling, while
    // a mapped name is folded to lower case.
    if (!ReadableAsGiven(name, path)) path = MapBundle(name.c_str(), Folding::Ascii);
    return path.empty() ? nullptr : _ReadFile(path, size);
}

bool WriteFile(const std::string& name, const void* data, size_t length) {
    const std::string path = MapSave(name.c_str());
    if (path.empty()) return false;
    // The result isn't needed: if the folder couldn't be made, creating the temporary file in it
    // fails, and WholeFileWriter reports that.
    EnsureDirectoryIsCreated(path.c_str());
    return _WriteFile(path, data, length);
}

bool RemoveSaveFile(const std::string& name) {
    const std::string path = MapSave(name.c_str());
    return !path.empty() && std::remove(path.c_str()) == 0;
}

// Not deferred: the callback runs before this returns. A failed read still calls it, with null
// data and size 0, and still returns true; false means that it was never called.
bool ReadBundleFileAsync(const std::string& name, void (*callback)(uint8_t*, uint32_t, void*), void* user) {
    if (name.empty() || !callback) return false;
    uint32_t size = 0;
    uint8_t* data = ReadBundleFile(name, &size);
    callback(data, size, user);
    return true;
}

uint8_t* _ReadFile(const std::string& path, uint32_t* size) {
    if (size) *size = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        dbg_csol.Output("_ReadFile : %s %s\n", path.c_str(), std::strerror(errno));
        dbg_csol.Output("filename is %s\n", path.c_str());
        return nullptr;
    }
    struct stat st {};
    // Turns away folders and devices, whose st_size is not a content length. The upper limit keeps
    // the length, and the length plus its zero byte, within 32 bits.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size >= int64_t(UINT32_MAX)) {
        ::close(fd);
        return nullptr;
    }
    const size_t length = size_t(st.st_size);
    auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    if (!data) {
        ::close(fd);
        return nullptr;
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes before the full length means that the file shrank after fstat. What was read
        // so far is kept and returned.
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    if (done < length) dbg_csol.Output("read underflow detected\n");
    data[done] = 0;
    // Only the bytes that arrived count.
    if (size) *size = uint32_t(done);
    return data;
}

WholeFileWriter::WholeFileWriter(const std::string& path) : m_path(path) {
    if (path.empty()) {
        // Set directly instead of through Fail, which would print a message. Append and Commit
        // still see a failed step and return false.
        m_step = "path";  // nothing named: nothing to report
        return;
    }
    if (path.size() > kMaxPath) {
        Fail("path", ENAMETOOLONG);
        return;
    }
    // A temporary file beside the target: the old file stays whole until the
    // new one is complete on disk.
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    m_fd = mkstemp(name.data());  // created 0600: files hold account data
    if (m_fd < 0) {
        Fail("create", errno);
        return;
    }
    // Set only once the file exists, so Abandon never unlinks a name that this writer didn't
    // create.
    m_temp.assign(name.data());
}

WholeFileWriter::~WholeFileWriter() { Abandon(); }

// Only the first failure is kept and printed; later ones are mostly its results. The pointer is
// stored, not the text, so step has to be a string literal or live as long as the writer.
void WholeFileWriter::Fail(const char* step, int error) {
    if (m_step) return;
    m_step = step;
    // Every failure names the file and the system's reason: "Permission
    // denied" alone does not tell a user which file or folder to look at.
    dbg_csol.Output("_WriteFile: %s could not be written (%s: %s)\n", m_path.c_str(), step, std::strerror(error));
}

// Can run any number of times, as each resource is cleared once released. After a successful
// Commit both are already cleared, and the destructor's call does nothing.
void WholeFileWriter::Abandon() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool WholeFileWriter::Append(const void* data, size_t length) {
    if (m_step || m_fd < 0) return false;
    // Null data is fine with length 0: nothing is written, and Commit then makes an empty file.
    if (length != 0 && !data) {
        Fail("write", EINVAL);
        Abandon();
        return false;
    }
    LoadSaveWriteFn write = g_write ? g_write : SystemWrite;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < length;) {
        // A write may take only part of the bytes. If 4 of 10 are taken, the next round offers the
        // remaining 6 from offset 4.
        const ssize_t n = write(m_fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A result of 0 sets no errno, so it is reported as a full disk. Fail comes before
            // Abandon because closing and unlinking can change errno.
            Fail("write", n < 0 ? errno : ENOSPC);
            Abandon();
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool WholeFileWriter::Commit() {
    if (m_step || m_fd < 0) {
        Abandon();
        return false;
    }
    // The data must be on disk before the rename. In the other order a crash could leave the
    // target's name on a file whose content never arrived.
    if (::fsync(m_fd) != 0) Fail("sync", errno);
    const int fd = m_fd;
    // Cleared before the close, so that Abandon can't close the same number again if close reports
    // an error.
    m_fd = -1;
    if (::close(fd) != 0) Fail("close", errno);
    if (!m_step && std::rename(m_temp.c_str(), m_path.c_str()) != 0) Fail("rename", errno);
    if (m_step) {
        Abandon();
        return false;
    }
    // The temporary name is gone after the rename, so the destructor has nothing to remove. With
    // no descriptor left, further calls to Append or Commit return false.
    m_temp.clear();
    return true;
}

bool _WriteFile(const std::string& path, const void* data, size_t length) {
    WholeFileWriter writer(path);
    return writer.Append(data, length) && writer.Commit();
}

bool _FileExists(const std::string& path) { return Exists(path); }

// An empty file gives 0; -1 means missing, unreadable to stat, or not a regular file.
int64_t _GetSize(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

// ---- the stream family --------------------------------------------------------------------

_ZVFILE* fopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    // "r" and "a" start from the existing content, "w" from an empty buffer. "r+" on a missing
    // file opens an empty record, since the "+" makes it writable.
    const bool reads = std::strchr(mode, 'r') || std::strchr(mode, 'a');
    const bool writes = std::strchr(mode, 'a') || std::strchr(mode, 'w') || std::strchr(mode, '+');
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (reads) {
        data = ReadBundleFile(path, &size);
        // ReadBundleFile already takes a save-area path as it stands; this second try catches
        // names that only the save mapping resolves.
        if (!data) data = ReadSaveFile(path, &size);
    }
    if (!data && !writes) return nullptr;
    auto* file = new _ZVFILE{nullptr, std::strchr(mode, 't') != nullptr, nullptr, 0};
    if (data && size > 0) {
        // The block read becomes the buffer's own: copied, a large file was held twice.
        file->buffer = new Buffer_Standard(data, int(size), eBuffer_Format_Grow, 1, true);
        // Marks how much of the buffer is content. zvfeof, fread and fclose go by this and not by
        // the buffer's capacity.
        file->buffer->m_UsedSize = int(size);
    } else {
        file->buffer = new Buffer_Standard(0, eBuffer_Format_Grow, 1);
        MemoryManager::Free(data);
    }
    // From here data only tells whether a file was read: its block now belongs to the buffer or
    // has been freed, and must not be used through this pointer.
    if (data) {
        file->buffer->Seek(eBuffer_Start, 0);
        // Moves a text file past its UTF-8 byte order mark. The mark stays in the buffer, so
        // fclose writes it back with the rest.
        if (file->text && size > 2 && file->buffer->Data()[0] == 0xEF && file->buffer->Data()[1] == 0xBB &&
            file->buffer->Data()[2] == 0xBF)
            file->buffer->Seek(eBuffer_Start, 3);
        // Comes last so that appending wins over the position set for the mark.
        if (std::strchr(mode, 'a')) file->buffer->Seek(eBuffer_Start, int(size));
    }
    if (writes) {
        file->path = strdup(path);
        file->writable = 1;
    }
    return file;
}

// Writes the whole used content back, even if nothing was changed. The path is mapped once more on
// the way, which leaves a path in the save area as it is. A read-only record is freed and gives
// false, so false alone doesn't mean a failed write.
bool fclose(_ZVFILE* file) {
    if (!file) return false;
    bool ok = false;
    if (file->writable && file->path)
        ok = WriteFile(file->path, file->buffer->Data(), size_t(std::max(0, file->buffer->UsedSize())));
    delete file->buffer;
    std::free(file->path);
    delete file;
    return ok;
}

int ftell(_ZVFILE* file) { return file ? file->buffer->Position() : -1; }

// Unlike the C function it returns the new position, not 0. Base 2 counts from the end of the
// content: with 100 bytes used, an offset of -10 goes to 90, and one before the start is held at
// 0. An unknown base moves nothing.
int fseek(_ZVFILE* file, int offset, int base) {
    if (!file) return -1;
    IBuffer* b = file->buffer;
    switch (base) {
        case 0:
            b->Seek(eBuffer_Start, offset);
            break;
        case 1:
            b->Seek(eBuffer_Relative, offset);
            break;
        case 2:
            b->Seek(eBuffer_Start, std::max(0, b->UsedSize() + offset));
            break;
        default:
            break;
    }
    return b->Position();
}

// True as soon as the position reaches the end, without a failed read first as in C. A null record
// counts as ended, so a reading loop stops.
bool zvfeof(_ZVFILE* file) { return !file || file->buffer->Position() >= file->buffer->UsedSize(); }

bool zvfeoln(_ZVFILE* file) {
    // Tested first because the byte at the position may be read only while content is left. The
    // end of the file also counts as the end of a line.
    if (zvfeof(file)) return true;
    const uint8_t c = file->buffer->Data()[file->buffer->Position()];
    return c == '\r' || c == '\n';
}

int fgetc(_ZVFILE* file) {
    if (zvfeof(file)) return -1;
    IBuffer* b = file->buffer;
    const int8_t c = int8_t(b->Data()[b->Position()]);
    b->Seek(eBuffer_Relative, 1);
    return c;
}

bool freadreal(_ZVFILE* file, double* value) {
    if (value) *value = 0.0;
    if (!file) return false;
    IBuffer* b = file->buffer;
    int p = b->Position();
    const int end = b->UsedSize();
    while (p < end && std::isspace(b->Data()[p])) ++p;
    // The bytes are not terminated: convert a bounded copy.
    const int take = std::min(end - p, 512);
    if (take <= 0) return false;
    const std::string text(reinterpret_cast<const char*>(b->Data() + p), size_t(take));
    char* stop = nullptr;
    const double d = std::strtod(text.c_str(), &stop);
    if (stop == text.c_str()) return false;
    if (value) *value = d;
    // Moves only after a number was found. For "  12.5abc" from position 0, p is 2 and the
    // conversion uses 4 characters, so reading goes on at 6, on the "a".
    b->Seek(eBuffer_Start, p + int(stop - text.c_str()));
    return true;
}

size_t fread(void* dst, size_t size, size_t count, _ZVFILE* file) {
    if (!file || !dst || size == 0 || size * count > size_t(INT32_MAX)) return 0;
    IBuffer* b = file->buffer;
    const int64_t available = std::max(0, b->UsedSize() - b->Position());
    // Counts whole items only. With 10 bytes left, size 4 and count 5, two items are read and the
    // last 2 bytes stay unread.
    const size_t items = std::min<size_t>(count, size_t(available) / size);
    if (items == 0) return 0;
    b->Read(dst, int(size), int(items));
    return items;
}

int fputs(_ZVFILE* file, const char* text) {
    if (!file || !text || !*text) return 0;
    std::string out;
    char previous = 0;
    for (const char* p = text; *p; ++p) {
        // "a\nb\r\n" goes out as "a\r\nb\r\n": the first LF gets a CR, the second already has one.
        // The result therefore counts 6 bytes for 5 characters.
        if (*p == '\n' && previous != '\r') out.push_back('\r');
        out.push_back(*p);
        previous = *p;
    }
    Reserve(file->buffer, out.size());
    return file->buffer->Write(out.data(), 1, int(out.size()));
}

size_t fwrite(const void* src, size_t size, size_t count, _ZVFILE* file) {
    if (!file || !src || size == 0 || size * count > size_t(INT32_MAX)) return 0;
    Reserve(file->buffer, size * count);
    const int n = file->buffer->Write(src, int(size), int(count));
    // Turns the bytes written into items, the unit that callers of fwrite expect.
    return size_t(n) / size;
}

}  // namespace LoadSave

// ---- tests of mapped paths ------------------------------------------------------------------

bool _TryGetSaveFilePath(const char* name, char* dst, int size) {
    // dst keeps the mapped path even when no file is there, so on false it may be filled and
    // mustn't be taken as proof of a file. CopyOut comes first, since it rejects a null dst before
    // Exists reads it.
    return CopyOut(MapSave(name), dst, size) == 0 && Exists(dst);
}

bool _TryGetBundleFilePath(const char* name, char* dst, int size) {
    // The exact spelling is tried first, so a file stored with capitals or spaces is found before
    // its folded form. The second try overwrites dst.
    if (CopyOut(MapBundle(name, Folding::None), dst, size) == 0 && Exists(dst)) return true;
    return CopyOut(MapBundle(name, Folding::Utf8), dst, size) == 0 && Exists(dst);
}

bool EnsureDirectoryIsCreated(const char* path) {
    if (!path) return false;
    std::string p = path;
    const size_t cut = p.find_last_of("/\\");
    // A bare name or a file directly below the root has no folder to create, which counts as
    // success. "/s/x/a.ini" asks for "/s/x".
    if (cut == std::string::npos || cut == 0) return true;
    p.resize(cut);
    return ForceDirectories(p.c_str());
}

bool FileExists(const char* name) {
    return name && (LoadSave::SaveFileExists(name) || LoadSave::BundleFileExists(name));
}

// ---- temporary and cache folders ------------------------------------------------------------

void INITIALIZE_Support_File() {
    // Keeps a folder that was already made; after a failed attempt another call tries again.
    if (!g_tempDirMade) MakeTempDir();
}

// The exit handler calls this again after a normal shut-down; the cleared flag then keeps it from
// deleting anything.
void FINALIZE_Support_File() {
    if (g_tempDirMade) DestroyDir(g_tempDir.c_str());
    g_tempDirMade = false;
    g_tempDir.clear();
}

const char* File_TempDir() { return g_tempDirMade ? g_tempDir.c_str() : nullptr; }

// Asks the platform until it gets a folder, then keeps that answer, so the whitelist entries are
// added once and later changes to the paths don't show here. Never null, but empty while no folder
// is known.
const char* File_CacheDir() {
    if (g_cacheDir.empty()) {
        g_cacheDir = LoadSave_CacheDir();
        // An empty folder would let every path through as its prefix.
        if (!g_cacheDir.empty()) {
            AddToWhiteList(&g_pLoadWhitelist, g_cacheDir.c_str(), true);
            AddToWhiteList(&g_pSaveWhitelist, g_cacheDir.c_str(), true);
        }
    }
    return g_cacheDir.c_str();
}

void DestroyDir(const char* path) {
    if (!path || !*path) return;
    // Takes the error instead of an exception, so content that can't be deleted is left behind
    // silently.
    std::error_code ec;
    // remove_all removes a link itself and never what it points to.
    std::filesystem::remove_all(path, ec);
}

// The file index `list_of_files`: every file the application has written,
// in the order first written, mirrored one path a line in
// "list_of_files.txt". Folder tests and searches consult it, never the disk.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/IndexPaths.h"
#include "app/storage/StoredFiles.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "runtime/data/LoadSave.h"

using namespace tovarin::rt;

namespace tovarin::storage {

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Whether a path steps up out of a folder anywhere ("a/../b"): such an entry
// names a file outside the folder it appears to lie in. The file layer reads
// a backslash as a separator too, so "a/..\b" climbs just the same.
bool StepsUp(const std::string& path) {
    size_t start = 0;
    for (;;) {
        const size_t end = path.find_first_of("/\\", start);
        if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// A batch of changes (a download of many files) holds the index file's
// writes: the entries change at once, the file once when the batch ends.
constexpr const char* kIndexHeld = "list_of_files_held";
constexpr const char* kIndexUnwritten = "list_of_files_unwritten";

// What StoreText writes beside its file before renaming it over it, and the
// length of the random tail the file layer's own temporary copy adds to that.
constexpr const char* kBesideSuffix = ".part";
constexpr size_t kTemporaryTail = 6;

// StoreText calls running now (a leftover of one of them is a file in use).
int g_storing = 0;

// "<name>.part" or "<name>.part." followed by the file layer's random tail.
bool IsLeftoverOf(const std::string& file, const std::string& name) {
    const std::string beside = name + kBesideSuffix;
    if (file == beside) return true;
    if (file.size() != beside.size() + 1 + kTemporaryTail || file.compare(0, beside.size(), beside) != 0 ||
        file[beside.size()] != '.')
        return false;
    return std::all_of(file.begin() + long(beside.size()) + 1, file.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The array the index file was last written from whole, while it has not
// changed since: the file then holds exactly the array, and an add that
// changes nothing has nothing to write. Entering a path that is indexed
// already is the usual add (every start writes each account's picture
// again, every download placed renames over an indexed file): each one
// rewrote and synced the whole file.
struct FileInStep {
    const RefDynamicArrayOfRValue* record = nullptr;
    uint64_t seal = 0;
};
FileInStep g_fileInStep;

bool FileHolds(const ZVRValue& index) {
    return KIND_OF(&index) == KIND_ARRAY && index.pRefArray && g_fileInStep.record == index.pRefArray &&
           ArrayUnchangedSince(index.pRefArray, g_fileInStep.seal);
}

// Writes the array's entries; a failed write leaves the file out of step,
// so the next add writes it again.
void WriteIndexFile(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& e : entries) text += e + "\n";
    g_fileInStep = {};
    if (!StoreText(kIndexFile, text)) return;
    const ZVRValue index = Global("list_of_files"_held);
    if (KIND_OF(&index) == KIND_ARRAY && index.pRefArray) g_fileInStep = {index.pRefArray, ArrayStampSeal()};
}

bool WritesHeld() { return GlobalExists(kIndexHeld) && Truthy(Global(kIndexHeld)); }

// The index file after a change of the array: written now (from `entries`,
// else from the array), or once when the hold ends.
void ArrayChanged(const std::vector<std::string>* entries = nullptr) {
    if (WritesHeld()) {
        SetGlobal(kIndexUnwritten, ZVRValue::Bool(true));
        return;
    }
    WriteIndexFile(entries ? *entries : IndexEntries());
}

// The paths `list_of_files` holds, kept beside it so that entering a path
// does not walk (and copy) the whole index: a start enters a path for every
// account folder, and the walks grew with the square of their number. The
// set belongs to one array record and is trusted only while that record is
// the global's and unchanged since it was read (the arrays' change stamps);
// anything else (the index set anew, an element written by a script) makes
// it read the array again.
// Each path with the number of its entries (an index file edited by hand
// may name a path twice).
using PathCounts = std::unordered_map<std::string, int>;
struct IndexPathSet {
    const RefDynamicArrayOfRValue* record = nullptr;
    uint64_t seal = 0;
    PathCounts paths;
};
IndexPathSet g_indexPaths;

// The paths of the array `index` holds, read again unless they are known.
const PathCounts& PathsOf(const ZVRValue& index) {
    const RefDynamicArrayOfRValue* record = index.pRefArray;
    if (g_indexPaths.record == record && ArrayUnchangedSince(record, g_indexPaths.seal)) return g_indexPaths.paths;
    // Sealed before the read: a change during or after it is seen as one.
    g_indexPaths.seal = ArrayStampSeal();
    g_indexPaths.record = record;
    g_indexPaths.paths.clear();
    const int n = Length(index);
    g_indexPaths.paths.reserve(size_t(n));
    for (int i = 0; i < n; ++i) ++g_indexPaths.paths[TextOf(ElementInPlace(index, i))];
    return g_indexPaths.paths;
}

// After this unit changed the array itself (`change` entries more of the
// path, or fewer): the counts follow the change.
void PathsChanged(const ZVRValue& index, const std::string& path, int change) {
    const int now = (g_indexPaths.paths[path] += change);
    if (now <= 0) g_indexPaths.paths.erase(path);
    g_indexPaths.record = index.pRefArray;
    g_indexPaths.seal = ArrayStampSeal();
}

// The position of the first entry equal to the path, or -1.
int PositionOf(const ZVRValue& index, const std::string& path) {
    const int n = Length(index);
    for (int i = 0; i < n; ++i) {
        const ZVRValue& entry = ElementInPlace(index, i);
        if (KIND_OF(&entry) != KIND_STRING) continue;
        const char* text = RValueStringText(&entry);
        if (text && path == text) return i;
    }
    return -1;
}

}  // namespace

std::vector<std::string> IndexEntries() {
    const ZVRValue index = Global("list_of_files"_held);
    std::vector<std::string> entries;
    const int n = Length(index);
    entries.reserve(size_t(n));
    for (int i = 0; i < n; ++i) entries.push_back(TextOf(Element(index, i)));
    return entries;
}

void SetIndex(const std::vector<std::string>& entries) {
    ZVRValue index = Array({});
    for (size_t i = 0; i < entries.size(); ++i) SetElement(index, int(i), Text(entries[i]));
    SetGlobal("list_of_files", index);
    ArrayChanged(&entries);
}

void HoldIndexWrites() { SetGlobal(kIndexHeld, ZVRValue::Bool(true)); }

void ReleaseIndexWrites() {
    if (!WritesHeld()) return;
    SetGlobal(kIndexHeld, ZVRValue::Bool(false));
    if (!Truthy(Global(kIndexUnwritten))) return;
    SetGlobal(kIndexUnwritten, ZVRValue::Bool(false));
    WriteIndexFile(IndexEntries());
}

IndexWriteBatch::IndexWriteBatch() : m_holds(!WritesHeld()) {
    if (m_holds) HoldIndexWrites();
}

IndexWriteBatch::~IndexWriteBatch() {
    if (m_holds) ReleaseIndexWrites();
}

void AddToIndex(const std::string& path) {
    ZVRValue index = Global("list_of_files"_held);
    if (KIND_OF(&index) != KIND_ARRAY || !index.pRefArray) {
        std::vector<std::string> entries = IndexEntries();
        IndexAdd(entries, path);
        SetIndex(entries);
        return;
    }
    // A path already indexed keeps its place; a new one goes at the end, in
    // place. The file is written unless it holds the array already.
    if (!PathsOf(index).count(path)) {
        Call(g_Func_array_push, {index, Text(path)});
        PathsChanged(index, path, 1);
    } else if (FileHolds(index)) {
        return;
    }
    ArrayChanged();
}

bool RemoveFromIndex(const std::string& path) {
    // Most removals (a rename's source that was downloaded, never written
    // through the index) name no entry: the set answers without a walk.
    // The entry goes from the array in place: the index is not made anew.
    ZVRValue index = Global("list_of_files"_held);
    if (KIND_OF(&index) != KIND_ARRAY || !index.pRefArray) return false;
    if (!PathsOf(index).count(path)) return false;
    const int at = PositionOf(index, path);
    if (at < 0) return false;
    Call(g_Func_array_delete, {index, Num(at), Num(1)});
    PathsChanged(index, path, -1);
    ArrayChanged();
    return true;
}

bool StoreText(const std::string& path, const std::string& text) {
    const std::string beside = path + kBesideSuffix;
    ++g_storing;
    struct Done {
        ~Done() { --g_storing; }
    } done;
    const ZVRValue handle = Call(g_Func_file_text_open_write, {Text(beside)});
    if (Number(handle, -1) < 0) return false;
    Call(g_Func_file_text_write_string, {handle, Text(text)});
    // The text reaches the disk at the close; when that fails, whatever lies
    // beside the file (left by a run killed before its rename) is no new
    // content and must not be renamed over the file.
    const bool written = Truthy(Call(g_Func_file_text_close, {handle}));
    if (written && Truthy(Call(g_Func_file_rename, {Text(beside), Text(path)}))) return true;
    Call(g_Func_file_delete, {Text(beside)});
    return false;
}

int RemoveStoreLeftovers(const std::string& path) {
    if (g_storing > 0 || path.empty()) return 0;
    namespace fs = std::filesystem;
    const std::string mapped = LoadSave::_GetSaveFileName(path);
    if (mapped.empty()) return 0;
    const fs::path target(mapped);
    const std::string name = target.filename().string();
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && IsLeftoverOf(it->path().filename().string(), name))
            leftovers.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& leftover : leftovers)
        if (fs::remove(leftover, ec)) ++removed;
    return removed;
}

bool ReadFirstLine(const std::string& path, std::string* line) {
    ZVRValue text;
    if (!ReadFirstLineText(path, &text)) return false;
    *line = TextOf(text);
    return true;
}

bool ReadFirstLineText(const std::string& path, ZVRValue* line) {
    const ZVRValue handle = Call(g_Func_file_text_open_read, {Text(path)});
    if (Number(handle, -1) < 0) return false;
    // Dropped first: the file's read block then goes at the close.
    *line = ZVRValue{};
    *line = Call(g_Func_file_text_read_string, {handle});
    Call(g_Func_file_text_close, {handle});
    return true;
}

}  // namespace tovarin::storage

using namespace tovarin::storage;

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_add_to_list_of_files) {
    (void)self, (void)other;
    AddToIndex(TextOf(Argument(argc, args, 0)));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_add_to_list_of_files)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_remove_from_list_of_files) {
    (void)self, (void)other;
    RemoveFromIndex(TextOf(Argument(argc, args, 0)));
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_remove_from_list_of_files)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_get_list_of_files) {
    (void)self, (void)other, (void)argc, (void)args;
    if (Truthy(Call(g_Func_file_exists, {Text(kIndexFile)}))) {
        std::vector<std::string> lines;
        const ZVRValue handle = Call(g_Func_file_text_open_read, {Text(kIndexFile)});
        if (Number(handle, -1) >= 0) {
            while (!Truthy(Call(g_Func_file_text_eof, {handle})))
                lines.push_back(Trim(TextOf(Call(g_Func_file_text_readln, {handle}))));
            Call(g_Func_file_text_close, {handle});
        }
        // Entries of files that are gone (removed by hand, or by a run that
        // stopped half way) are left out once, here, with one line in the log,
        // and the index file is written without them: every folder test and
        // search walked them for the rest of the run.
        std::vector<std::string> kept;
        kept.reserve(lines.size());
        for (std::string& line : lines)
            if (!line.empty() && Truthy(Call(g_Func_file_exists, {Text(line)}))) kept.push_back(std::move(line));
        if (kept.size() == lines.size()) {
            ZVRValue index = Array({});
            for (size_t i = 0; i < kept.size(); ++i) SetElement(index, int(i), Text(kept[i]));
            SetGlobal("list_of_files", index);
            return result;
        }
        rel_csol.Output("%s: left out %zu entries that name no file of the save area\n", kIndexFile,
                        lines.size() - kept.size());
        SetIndex(kept);
        return result;
    }
    // A first run: the index file starts holding its own name. It is closed
    // before it is entered, since entering rewrites it.
    const ZVRValue handle = Call(g_Func_file_text_open_write, {Text(kIndexFile)});
    if (Number(handle, -1) >= 0) {
        Call(g_Func_file_text_close, {handle});
        AddToIndex(kIndexFile);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_get_list_of_files)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_directory_exists) {
    (void)self, (void)other;
    // Read in place up to the first entry inside the folder.
    const std::string prefix = TextOf(Argument(argc, args, 0)) + "/";
    const ZVRValue index = Global("list_of_files"_held);
    const int n = Length(index);
    for (int i = 0; i < n; ++i)
        if (StartsWith(TextOf(Element(index, i)), prefix)) return Return(result, ZVRValue::Bool(true));
    return Return(result, ZVRValue::Bool(false));
}
TOVARIN_GLOBAL_SCRIPT(sc_directory_exists)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_directory_destroy) {
    (void)other;
    const std::string folder = TextOf(Argument(argc, args, 0)) + "/";
    // Each file of the folder is deleted and its entry leaves the index; one
    // that cannot be deleted (missing from the disk) stays. The index changes
    // once, at the end: a walk that read it again after every deletion grew
    // with the square of its length. The index file can be edited by hand:
    // an entry that climbs out of the folder is not the folder's, and is left
    // with its file.
    (void)self;
    const std::vector<std::string> entries = IndexEntries();
    std::vector<std::string> kept;
    kept.reserve(entries.size());
    for (const std::string& entry : entries) {
        const bool inside = StartsWith(entry, folder) && !StepsUp(entry);
        if (!inside || !Truthy(Call(g_Func_file_delete, {Text(entry)}))) kept.push_back(entry);
    }
    if (kept.size() != entries.size()) SetIndex(kept);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_directory_destroy)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_list_of_files_mistake) {
    (void)self, (void)other, (void)argc, (void)args;
    return Return(result, ZVRValue::Bool(false));
}
TOVARIN_GLOBAL_SCRIPT(sc_list_of_files_mistake)

// The file family of built-ins. Every name goes through the file layer's
// mapping; files are read whole when opened and written whole when closed.
#include "runtime/builtins/data/FileFunctions.h"
#include "runtime/builtins/data/IniFunctions.h"
#include "runtime/builtins/data/ZipFunctions.h"
#include "runtime/builtins/platform/HttpFunctions.h"
#include "runtime/builtins/values/JsonFunctions.h"

#include <glob.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/SupportFunctions.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/FileHelpers.h"
#include "runtime/data/GameHeader.h"
#include "runtime/data/LoadSave.h"
#include "runtime/platform/Platform.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/run/startup/Options.h"
#include "runtime/run/startup/Startup.h"

// The common signature of the built-ins; the two instance parameters stay unnamed because none of
// them is used here. The bodies set a default result first, so that a wrong count or a failed
// check can simply return.
#define FILE_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

namespace {

constexpr int kSlots = 32;  // 1 to 31 are handed out

// Status is 0 when free and 1 when open. The slot owns both path and file until CloseSlot. Mode is
// the script's number: 0 reads, 1 writes, 2 does both. An open slot can still have a null file
// after a rewrite that failed to reopen, so users test the file as well.
struct BinSlot {
    uint8_t status = 0;
    char* path = nullptr;
    int mode = 0;
    _ZVFILE* file = nullptr;
};
// A text slot's status: free, or open for reading or for writing.
constexpr int32_t kReading = 1;
constexpr int32_t kWriting = 2;
// The status becomes nonzero last, once path and file are in place, so a failed open leaves the
// slot free without any undoing.
struct TextSlot {
    int32_t status = 0;
    char* path = nullptr;
    _ZVFILE* file = nullptr;
};

// Binary and text files are numbered separately: file 1 may be open in both tables at once.
BinSlot g_binFiles[kSlots];
TextSlot g_textFiles[kSlots];
char FileMode[10];

// One file search at a time.
struct zvFindData {
    // Index in names of the entry handed out last.
    int position = 0;
    std::vector<std::string> names;
    bool active = false;
    void Reset() {
        active = false;
        position = 0;
        names.clear();
    }
    // Keeps the order of arrival and drops repeats, so a file present in both the save area and
    // the bundle is listed once.
    void AddFile(const std::string& name) {
        for (const std::string& n : names)
            if (n == name) return;
        names.push_back(name);
    }
};
zvFindData g_zvFindData;

// ---- results and arguments --------------------------------------------------------------

using resultset::SetBool;
using resultset::SetNumber;

// The old value is freed before the new one is made, so text must not point into r. The string
// goes over as a C string and ends at its first NUL.
void SetString(RValue& r, const std::string& text) {
    FREE_RValue(&r);
    ZVCreateString(&r, text.c_str());
}
// The text of a block the caller frees (null: ""), freed.
void SetTaken(RValue& r, char* text) {
    // Copied into the result before the block is freed on the next line.
    SetString(r, text ? text : "");
    MemoryManager::Free(text);
}
void SetUndefined(RValue& r) {
    FREE_RValue(&r);
    r.kind = KIND_UNDEFINED;
    r.v64 = 0;
}

// False (after raising) when the count is wrong.
bool CountIs(int argc, int expected, const char* name) {
    if (argc == expected) return true;
    ZVError("%s() - wrong number of arguments", name);
    return false;
}

char* Dup(const std::string& text) {
    // Taken from MemoryManager because FreeText gives it back there; the extra byte holds the
    // terminator.
    char* copy = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, false));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Takes the pointer by reference so that it can be cleared: a slot freed twice does not release
// its path twice.
void FreeText(char*& text) {
    MemoryManager::Free(text);
    text = nullptr;
}

// The path a file to open lives at: the save area when it is there, else the
// bundle when it is there, else the save area.
std::string OpenPath(const char* name) {
    // A copy in the save area hides the bundled one of the same name. When neither exists the save
    // path is returned, so that a new file can be created there; FoundPath answers "" in that
    // case.
    if (LoadSave::SaveFileExists(name)) return LoadSave::_GetSaveFileName(name);
    if (LoadSave::BundleFileExists(name)) return LoadSave::_GetBundleFileName(name);
    return LoadSave::_GetSaveFileName(name);
}

// Closes a binary or text slot's file (writing it out) and frees the slot;
// whether the file was written.
template <typename Slot>
bool CloseSlot(Slot& slot) {
    // Works for both slot types because both have file, path and status. On a free slot there is
    // nothing to write, so it answers false and changes nothing that matters.
    bool written = false;
    if (slot.file) written = LoadSave::fclose(slot.file);
    slot.file = nullptr;
    FreeText(slot.path);
    slot.status = 0;
    return written;
}

// Does not claim the slot: it stays free until the caller sets its status. Slot 0 is skipped, so
// no script ever receives 0 as a file number.
int FreeTextSlot() {
    for (int i = 1; i < kSlots; ++i)
        if (g_textFiles[i].status == 0) return i;
    ZVError("Cannot open another file (maximum exceeded).");
    return -1;
}

BinSlot* OpenBin(RValue* args, const char* message) {
    const int n = ZVGetInt32(args, 0);
    // The range is tested before the table is indexed. Just the status is checked, not the file,
    // so callers look at slot->file themselves.
    if (n < 1 || n >= kSlots || g_binFiles[n].status == 0) {
        ZVError("%s", message);
        return nullptr;
    }
    return &g_binFiles[n];
}

// The text slot of the first argument when it is open with the status
// (kReading or kWriting); null after raising the message otherwise.
TextSlot* OpenTextSlot(RValue* args, int32_t status, const char* message) {
    const int n = ZVGetInt32(args, 0);
    // Unlike OpenBin this also demands a file, which lets the text built-ins use slot->file
    // without a test of their own. A slot open for the other direction is refused.
    if (n < 1 || n >= kSlots || g_textFiles[n].status != status || !g_textFiles[n].file) {
        ZVError("%s", message);
        return nullptr;
    }
    return &g_textFiles[n];
}

TextSlot* Reader(RValue* args) { return OpenTextSlot(args, kReading, "File is not opened for reading."); }
TextSlot* Writer(RValue* args) { return OpenTextSlot(args, kWriting, "File not opened for writing."); }

// Opens the file of a name at its mapped path into a free text slot with the
// status; `prepare` (when given) readies the path just before it is opened.
// The slot's number, or -1 (the cause said) when no slot is free, the name
// maps to no path or the file does not open.
int OpenText(const char* name, const std::string& path, const char* mode, int32_t status,
             void (*prepare)(const char* name, const char* path)) {
    const int n = FreeTextSlot();
    if (n < 0) return -1;
    TextSlot& slot = g_textFiles[n];
    FreeText(slot.path);
    // An empty path is how the callers report a name that was not found or cannot be mapped. The
    // slot was never marked, so returning is enough.
    if (path.empty()) {
        dbg_csol.Output("ERROR!!! :: Failed to open file: %s\n", name);
        return -1;
    }
    if (prepare) prepare(name, path.c_str());
    _ZVFILE* file = LoadSave::fopen(path.c_str(), mode);
    if (!file) {
        dbg_csol.Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return -1;
    }
    slot.path = Dup(path);
    slot.file = file;
    slot.status = status;
    return n;
}

// Accepts both separators and drops the last one: "a/b.txt" gives "a", while "b.txt" and "/b.txt"
// give "".
std::string ParentOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Names as the file system keeps them may be decomposed; scripts compare
// composed text.
std::string Composed(const std::string& name) {
    // An "e" followed by a combining accent becomes the single accented letter. utf8proc answers
    // null for text it cannot map, such as invalid UTF-8, and the name is then kept as it is. Its
    // result comes from malloc, hence std::free.
    utf8proc_uint8_t* nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(name.c_str()));
    if (!nfc) return name;
    std::string out(reinterpret_cast<char*>(nfc));
    std::free(nfc);
    return out;
}

void AddMatches(const std::string& pattern) {
    if (pattern.empty()) return;
    // Zeroed so that globfree below is valid also when glob finds nothing or fails.
    glob_t g{};
    if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc; ++i) {
            // Glob returns whole paths, but scripts get the bare name. A pattern such as ".*" also
            // matches "." and "..", which are dropped.
            std::string name = g.gl_pathv[i];
            const size_t cut = name.rfind('/');
            if (cut != std::string::npos) name = name.substr(cut + 1);
            if (name.empty() || name == "." || name == "..") continue;
            g_zvFindData.AddFile(Composed(name));
        }
    }
    globfree(&g);
}

// Wrapped in a function so that the file layer reads the option's value at the time it asks, not
// the one at link time.
bool OptionDisablesSandbox() { return option_disablesandbox; }
const char* ProjectName() { return g_pGameProjectName; }

// The mapped path of a file that is there (save area first), or "" when the
// file is in neither place.
std::string FoundPath(const char* name) {
    // The strict lookup for reading and copying: it never invents a path for a file that is not
    // there.
    if (LoadSave::SaveFileExists(name)) return LoadSave::_GetSaveFileName(name);
    if (LoadSave::BundleFileExists(name)) return LoadSave::_GetBundleFileName(name);
    return std::string();
}

// The folder of a bare name's found path, or "" when the file is in neither place.
std::string FolderOfFound(const char* name) {
    const std::string path = FoundPath(name);
    if (path.empty()) return std::string();
    const size_t cut = path.find_last_of("/\\");
    // Keeps the closing separator, "a/b/c.ini" giving "a/b/", which filename_path needs and
    // filename_dir removes.
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The name of the first argument and where its folder ends (npos: it names
// none); false when there is nothing to split (a null string raises).
bool NameToSplit(RValue* args, const char* function, std::string& name, size_t& cut) {
    // Tested before ZVGetString so that a string value without text is reported under the
    // built-in's name. cut is not set on this path, so a caller must return on false without
    // reading it.
    if (KIND_OF(&args[0]) == KIND_STRING && !RValueStringText(&args[0])) {
        ZVError("null string passed to %s", function);
        return false;
    }
    name = ZVGetString(args, 0);
    cut = name.find_last_of("/\\");
    return !name.empty();
}

}  // namespace

// ---- binary files ---------------------------------------------------------------------------

FILE_BUILTIN(F_FileBinOpen) {
    SetNumber(result, -1);
    if (!CountIs(argc, 2, "file_bin_open")) return;
    const char* name = ZVGetString(args, 0);
    const int mode = ZVGetInt32(args, 1);
    int n = 1;
    while (n < kSlots && g_binFiles[n].status == 1) ++n;
    if (n >= kSlots) {
        ZVError("Cannot open another file (maximum exceeded).");
        return;
    }
    BinSlot& slot = g_binFiles[n];
    // Clears whatever a slot that is not open may still hold before it is filled again.
    CloseSlot(slot);
    const std::string path = OpenPath(name);
    std::strcpy(FileMode, mode == 0 ? "rb" : mode == 1 ? "wb" : "rw");
    // Folders are made just for the modes that can write; opening to read must not leave empty
    // folders behind.
    if (mode != 0 && !path.empty()) {
        const std::string folder = ParentOf(path);
        if (!folder.empty()) ForceDirectories(folder.c_str());
    }
    _ZVFILE* file = path.empty() ? nullptr : LoadSave::fopen(path.c_str(), FileMode);
    if (!file) {
        dbg_csol.Output("Error opening binary file %s\n", name);
        return;
    }
    // The slot is claimed from here on; a failed open returned above with -1 and left it free.
    slot.path = Dup(path);
    slot.mode = mode;
    slot.file = file;
    slot.status = 1;
    SetNumber(result, n);
}

FILE_BUILTIN(F_FileBinRewrite) {
    SetUndefined(result);
    if (!CountIs(argc, 1, "file_bin_rewrite")) return;
    BinSlot* slot = OpenBin(args, "Trying to rewrite unopened file.");
    if (!slot) return;
    // Closed first, so that the old handle is finished before the same path is opened again with
    // "wb+".
    if (slot->file) LoadSave::fclose(slot->file);
    slot->file = slot->path ? LoadSave::fopen(slot->path, "wb+") : nullptr;
    if (slot->file) LoadSave::fseek(slot->file, 0, 0);
    // From now on the slot is for writing: file_bin_read_byte raises on it, whatever mode it was
    // opened with.
    slot->mode = 1;
}

FILE_BUILTIN(F_FileBinClose) {
    SetNumber(result, 0);
    if (!CountIs(argc, 1, "file_bin_close")) return;
    BinSlot* slot = OpenBin(args, "Trying to close unopened file.");
    if (!slot) return;
    SetNumber(result, CloseSlot(*slot) ? 1 : 0);
}

FILE_BUILTIN(F_FileBinPosition) {
    SetNumber(result, 0);
    if (!CountIs(argc, 1, "file_bin_position")) return;
    BinSlot* slot = OpenBin(args, "File is not opened.");
    if (slot && slot->file) SetNumber(result, LoadSave::ftell(slot->file));
}

FILE_BUILTIN(F_FileBinSize) {
    SetNumber(result, 0);
    if (!CountIs(argc, 1, "file_bin_size")) return;
    BinSlot* slot = OpenBin(args, "File is not opened.");
    if (!slot || !slot->file) return;
    const int at = LoadSave::ftell(slot->file);
    // This fseek answers the new position, so going to the end (origin 2) yields the size. The old
    // position is put back afterwards: at 10 in a file of 100 bytes, the result is 100 and the
    // position is 10 again.
    const int size = LoadSave::fseek(slot->file, 0, 2);
    LoadSave::fseek(slot->file, at, 0);
    SetNumber(result, size);
}

FILE_BUILTIN(F_FileBinSeek) {
    SetUndefined(result);
    if (!CountIs(argc, 2, "file_bin_seek")) return;
    BinSlot* slot = OpenBin(args, "File is not opened.");
    // Origin 0 counts from the start of the file, so the argument is an absolute position.
    if (slot && slot->file) LoadSave::fseek(slot->file, ZVGetInt32(args, 1), 0);
}

FILE_BUILTIN(F_FileBinReadByte) {
    SetNumber(result, 0);
    if (!CountIs(argc, 1, "file_bin_read_byte")) return;
    BinSlot* slot = OpenBin(args, "File is not opened.");
    if (!slot) return;
    uint8_t byte = 0;
    // Reading at the end of the file, or from a slot in mode 1, falls through to the error, and
    // the result stays 0.
    if ((slot->mode == 0 || slot->mode == 2) && slot->file && slot->path &&
        LoadSave::fread(&byte, 1, 1, slot->file) == 1) {
        SetNumber(result, byte);
        return;
    }
    ZVError("Error reading byte.");
}

FILE_BUILTIN(F_FileBinWriteByte) {
    SetUndefined(result);
    if (!CountIs(argc, 2, "file_bin_write_byte")) return;
    BinSlot* slot = OpenBin(args, "File is not opened.");
    // A slot opened just for reading is left alone without a report.
    if (!slot || !slot->file || (slot->mode != 1 && slot->mode != 2)) return;
    // Keeps the low 8 bits: 300 is written as 44 and -1 as 255.
    const uint8_t byte = uint8_t(ZVGetInt32(args, 1));
    LoadSave::fwrite(&byte, 1, 1, slot->file);
}

// ---- text files --------------------------------------------------------------------------------

FILE_BUILTIN(F_FileTextSet) {
    SetNumber(result, -1);
    if (!CountIs(argc, 1, "file_text_open_from_string")) return;
    // Numbers are refused here rather than converted to text.
    if (KIND_OF(&args[0]) != KIND_STRING) {
        dbg_csol.Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int n = FreeTextSlot();
    if (n < 0) return;
    TextSlot& slot = g_textFiles[n];
    FreeText(slot.path);
    const char* text = RValueStringText(&args[0]);
    const size_t length = text ? std::strlen(text) : 0;
    // A text file with no file behind it: the string's bytes go into a buffer in memory, and the
    // reading built-ins then treat it like one that was opened from storage.
    auto* file = new _ZVFILE{new Buffer_Standard(int(length), eBuffer_Format_Grow, 1), true, nullptr, 0};
    if (length) file->buffer->Write(text, 1, int(length));
    // The write left the position at the end; reading has to begin at the first byte.
    file->buffer->Seek(eBuffer_Start, 0);
    slot.file = file;
    // A label in place of a path, so that CloseSlot has an owned block to free as with other
    // files.
    slot.path = Dup("FileFromString");
    slot.status = kReading;
    SetNumber(result, n);
}

FILE_BUILTIN(F_FileTextOpenRead) {
    SetNumber(result, -1);
    if (!CountIs(argc, 1, "file_text_open_read")) return;
    const char* name = ZVGetString(args, 0);
    // A missing file gives an empty path, which OpenText reports and answers with -1.
    SetNumber(result, OpenText(name, FoundPath(name), "rt", kReading, nullptr));
}

FILE_BUILTIN(F_FileTextOpenWrite) {
    SetNumber(result, -1);
    if (!CountIs(argc, 1, "file_text_open_write")) return;
    const char* name = ZVGetString(args, 0);
    // Always the save area, even when the bundle has a file of that name. The missing folders are
    // created just before opening, once a slot is known to be free.
    SetNumber(result, OpenText(name, LoadSave::_GetSaveFileName(name), "w", kWriting,
                               [](const char*, const char* path) { EnsureDirectoryIsCreated(path); }));
}

FILE_BUILTIN(F_FileTextOpenAppend) {
    SetNumber(result, -1);
    if (!CountIs(argc, 1, "file_text_open_append")) return;
    const char* name = ZVGetString(args, 0);
    SetNumber(result,
              OpenText(name, LoadSave::_GetSaveFileName(name), "a+", kWriting, [](const char* n, const char* path) {
                  // Done just when the save area has no file yet; otherwise the bundled text would
                  // replace what was appended earlier.
                  if (!LoadSave::SaveFileExists(n) && LoadSave::BundleFileExists(n)) {
                      // The bundle is read only: the file to append to is a copy in the save area.
                      uint32_t size = 0;
                      uint8_t* data = LoadSave::ReadBundleFile(n, &size);
                      if (data) LoadSave::WriteFile(n, data, size);
                      MemoryManager::Free(data);
                  }
                  EnsureDirectoryIsCreated(path);
              }));
}

FILE_BUILTIN(F_FileTextClose) {
    SetNumber(result, 0);
    if (!CountIs(argc, 1, "file_text_close")) return;
    const int n = ZVGetInt32(args, 0);
    // A number outside 1 to 31 raises, while a number in range whose slot is not open quietly
    // answers 0, so closing a file twice is no error.
    if (n < 1 || n >= kSlots) {
        ZVError("Trying to close text file that has not been opened.");
        return;
    }
    TextSlot& slot = g_textFiles[n];
    if (slot.status != kReading && slot.status != kWriting) {
        slot.status = 0;
        return;
    }
    SetNumber(result, CloseSlot(slot) ? 1 : 0);
}

FILE_BUILTIN(F_FileTextReadString) {
    SetString(result, "");
    if (!CountIs(argc, 1, "file_text_read_string")) return;
    TextSlot* slot = Reader(args);
    if (!slot) return;
    IBuffer* b = slot->file->buffer;
    // Everything below works on offsets from here; the position is not moved until the end of the
    // line is known.
    const int start = b->Position();
    const uint8_t* data = b->Data();
    // Up to the line end, which stays for readln; a byte 0xFF is never kept,
    // and the string ends at a NUL. A stored file is one line of megabytes:
    // the line is copied once, straight into the string's own block.
    size_t length = data && start < b->UsedSize() ? size_t(b->UsedSize() - start) : 0;
    // Looking for CR and then for LF within the length already cut finds the earlier of the two:
    // "ab\r\ncd" is cut to 2 at the CR, and no LF lies in those 2 bytes.
    const auto* first = reinterpret_cast<const char*>(data + start);
    if (length > 0)
        for (const char stop : {'\r', '\n'})
            if (const void* at = std::memchr(first, stop, length))
                length = size_t(static_cast<const char*>(at) - first);
    // Set before the cut at a NUL, so the position reaches the line end even if the string is
    // shorter: "a\0b\n" returns "a" and leaves the position at 3.
    b->Seek(eBuffer_Start, start + int(length));
    if (length > 0)
        if (const void* nul = std::memchr(first, '\0', length)) length = size_t(static_cast<const char*>(nul) - first);
    char* copy = static_cast<char*>(ZVAlloc(length + 1));
    size_t kept = 0;
    // The common case is one block copy; the loop below runs just when a 0xFF byte has to be left
    // out.
    if (length > 0 && !std::memchr(first, 0xFF, length)) {
        std::memcpy(copy, first, length);
        kept = length;
    } else {
        for (size_t i = 0; i < length; ++i)
            if (first[i] != char(0xFF)) copy[kept++] = first[i];
    }
    copy[kept] = '\0';
    // The result still holds the empty string set at the top, which has to be released before the
    // fields are overwritten.
    FREE_RValue(&result);
    result.flags = 0;
    result.kind = KIND_STRING;
    // The new string takes over the block, so it is not freed here. kept may be smaller than the
    // block when bytes were dropped.
    result.pRefString = new RefString(copy, uint32_t(kept), false);
}

FILE_BUILTIN(F_FileTextReadReal) {
    SetNumber(result, 0);
    if (!CountIs(argc, 1, "file_text_read_real")) return;
    TextSlot* slot = Reader(args);
    if (!slot) return;
    // Starts at 0 so that the result is defined if no number is read into it.
    double value = 0;
    LoadSave::freadreal(slot->file, &value);
    SetNumber(result, value);
}

FILE_BUILTIN(F_FileTextReadLn) {
    SetString(result, "");
    if (!CountIs(argc, 1, "file_text_readln")) return;
    TextSlot* slot = Reader(args);
    if (!slot) return;
    IBuffer* b = slot->file->buffer;
    const int start = b->Position();
    // Just LF ends the line here, and a CR before it is returned too. After file_text_read_string
    // took "ab" from "ab\r\n", this returns the remaining "\r\n" and moves to the next line.
    int end = start;
    while (end < b->UsedSize() && b->Data()[end] != '\n') ++end;
    if (end < b->UsedSize()) ++end;  // the LF belongs to the line
    // At the end of the file the result stays "" and the position does not move.
    if (end <= start) return;
    SetString(result, std::string(reinterpret_cast<const char*>(b->Data() + start), size_t(end - start)));
    b->Seek(eBuffer_Start, end);
}

FILE_BUILTIN(F_FileTextEof) {
    SetNumber(result, 0);
    if (!CountIs(argc, 1, "file_text_eof")) return;
    TextSlot* slot = Reader(args);
    if (slot) SetNumber(result, LoadSave::zvfeof(slot->file) ? 1 : 0);
}

FILE_BUILTIN(F_FileTextEoln) {
    SetNumber(result, 0);
    if (!CountIs(argc, 1, "file_text_eoln")) return;
    TextSlot* slot = Reader(args);
    if (slot) SetNumber(result, LoadSave::zvfeoln(slot->file) ? 1 : 0);
}

FILE_BUILTIN(F_FileTextWriteString) {
    SetUndefined(result);
    if (!CountIs(argc, 2, "file_text_write_string")) return;
    TextSlot* slot = Writer(args);
    if (slot) LoadSave::fputs(slot->file, ZVGetString(args, 1));
}

FILE_BUILTIN(F_FileTextWriteReal) {
    SetUndefined(result);
    if (!CountIs(argc, 2, "file_text_write_real")) return;
    TextSlot* slot = Writer(args);
    if (!slot) return;
    char text[64];
    // Six significant digits and a space that separates it from the next number: 3.14159265 is
    // written as "3.14159 " and 1234567 as "1.23457e+06 ".
    std::snprintf(text, sizeof text, "%g ", ZVGetReal(args, 1));
    LoadSave::fputs(slot->file, text);
}

FILE_BUILTIN(F_FileTextWriteLn) {
    SetUndefined(result);
    if (!CountIs(argc, 1, "file_text_writeln")) return;
    TextSlot* slot = Writer(args);
    if (slot) LoadSave::fputs(slot->file, "\n");
}

// ---- files and folders ---------------------------------------------------------------------------

FILE_BUILTIN(F_FileExists) {
    SetNumber(result, 0);
    if (!CountIs(argc, 1, "file_exists")) return;
    const char* name = ZVGetString(args, 0);
    SetNumber(result, LoadSave::BundleFileExists(name) || LoadSave::SaveFileExists(name) ? 1 : 0);
}

FILE_BUILTIN(F_FileDelete) {
    SetBool(result, false);
    if (!CountIs(argc, 1, "file_delete")) return;
    const char* name = ZVGetString(args, 0);
    // Removes just the save copy. If the bundle has a file of the same name, file_exists goes on
    // answering 1.
    SetBool(result, LoadSave::SaveFileExists(name) && LoadSave::RemoveSaveFile(name));
}

FILE_BUILTIN(F_FileRename) {
    SetBool(result, false);
    if (!CountIs(argc, 2, "file_rename")) return;
    const char* from = ZVGetString(args, 0);
    // Just files in the save area can be renamed; one that is in the bundle alone gives an empty
    // path and the answer false.
    const std::string oldPath = LoadSave::SaveFileExists(from) ? LoadSave::_GetSaveFileName(from) : std::string();
    const std::string newPath = LoadSave::_GetSaveFileName(ZVGetString(args, 1));
    if (oldPath.empty() || newPath.empty()) return;
    // No folder is created for the new name, so rename fails when it does not exist. On POSIX
    // systems an existing file at the new path is replaced.
    SetBool(result, std::rename(oldPath.c_str(), newPath.c_str()) == 0);
}

FILE_BUILTIN(F_FileCopy) {
    // This one answers 0 for success and -1 for failure, unlike the true and false of file_rename
    // and file_delete.
    SetNumber(result, -1);
    if (!CountIs(argc, 2, "file_copy")) return;
    const char* source = ZVGetString(args, 0);
    const std::string destinationName = ZVGetString(args, 1);
    const std::string from = FoundPath(source);
    uint32_t size = 0;
    uint8_t* data = from.empty() ? nullptr : LoadSave::_ReadFile(from, &size);
    // Second try through the bundle reader, for a source that has no found path or could not be
    // read from it.
    if (!data) data = LoadSave::ReadBundleFile(source, &size);
    if (!data) {
        dbg_csol.Output("Unable to open source file %s\n", source);
        return;
    }
    const bool ok = LoadSave::WriteFile(destinationName, data, size);
    MemoryManager::Free(data);
    if (!ok) {
        dbg_csol.Output("Unable to open destination file %s\n", destinationName.c_str());
        return;
    }
    SetNumber(result, 0);
}

FILE_BUILTIN(F_DirectoryExists) {
    SetNumber(result, 0);
    if (!CountIs(argc, 1, "directory_exists")) return;
    const char* name = ZVGetString(args, 0);
    const bool found = DirectoryExists(LoadSave::_GetSaveFileName(name).c_str()) ||
                       DirectoryExists(LoadSave::_GetBundleFileName(name).c_str());
    SetNumber(result, found ? 1 : 0);
}

FILE_BUILTIN(F_DirectoryCreate) {
    SetBool(result, false);
    if (!CountIs(argc, 1, "directory_create")) return;
    const std::string path = LoadSave::_GetSaveFileName(ZVGetString(args, 0));
    SetBool(result, !path.empty() && ForceDirectories(path.c_str()));
}

FILE_BUILTIN(F_DirectoryDelete) {
    SetUndefined(result);
    if (!CountIs(argc, 1, "directory_destroy")) return;
    std::string path = LoadSave::_GetSaveFileName(ZVGetString(args, 0));
    if (path.empty()) return;
    // Never the save area itself ("" or "."): that would remove every account.
    std::string root = GetSavePrePend();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Both sides have lost their trailing slashes, so "/data/save/" and "/data/save" compare
    // equal; a lone "/" is kept as it is.
    if (path == root) return;
    DestroyDir(path.c_str());
}

FILE_BUILTIN(F_FileFindFirst) {
    SetString(result, "");
    if (!CountIs(argc, 2, "file_find_first")) return;
    const char* mask = ZVGetString(args, 0);
    // There is one search for the whole program: starting a new one discards the results of the
    // last, even if it was not closed.
    g_zvFindData.Reset();
    // Save area first, so its matches come before those found in the bundle alone. The second
    // argument, the attributes, plays no part in the search.
    AddMatches(LoadSave::_GetSaveFileName(mask));
    AddMatches(LoadSave::_GetBundleFileName(mask));
    if (g_zvFindData.names.empty()) return;
    g_zvFindData.active = true;
    SetString(result, g_zvFindData.names[0]);
}

FILE_BUILTIN(F_FileFindNext) {
    (void)args;
    SetString(result, "");
    if (!CountIs(argc, 0, "file_find_next")) return;
    if (!g_zvFindData.active) return;
    // Moves on even past the last name, so each further call gives "" until a new search starts.
    ++g_zvFindData.position;
    if (g_zvFindData.position < int(g_zvFindData.names.size()))
        SetString(result, g_zvFindData.names[size_t(g_zvFindData.position)]);
}

FILE_BUILTIN(F_FileFindClose) {
    (void)args;
    SetUndefined(result);
    if (!CountIs(argc, 0, "file_find_close")) return;
    if (g_zvFindData.active) g_zvFindData.Reset();
}

FILE_BUILTIN(F_FileAttributes) {
    SetNumber(result, 0);
    if (!CountIs(argc, 2, "file_attributes")) return;
    // This platform reports no attributes.
    SetNumber(result, 0 & ZVGetInt32(args, 1));
}

// ---- names of files ---------------------------------------------------------------------------------

FILE_BUILTIN(F_FilenameName) {
    SetString(result, "");
    if (!CountIs(argc, 1, "filename_name")) return;
    SetTaken(result, ExtractFileName(ZVGetString(args, 0)));
}

FILE_BUILTIN(F_FilenamePath) {
    SetString(result, "");
    if (!CountIs(argc, 1, "filename_path")) return;
    std::string name;
    size_t cut;
    if (!NameToSplit(args, "filename_path", name, cut)) return;
    // "a/b.txt" gives "a/". A bare name gives the folder of the file it resolves to, or "" when
    // there is no such file.
    std::string path = cut != std::string::npos ? name.substr(0, cut + 1) : FolderOfFound(name.c_str());
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    SetString(result, path);
}

FILE_BUILTIN(F_FilenameDir) {
    SetString(result, "");
    if (!CountIs(argc, 1, "filename_dir")) return;
    std::string name;
    size_t cut;
    if (!NameToSplit(args, "filename_dir", name, cut)) return;
    std::string dir;
    if (cut != std::string::npos) {
        // Without the separator, so "a/b.txt" gives "a" where filename_path gives "a/".
        dir = name.substr(0, cut);
    } else {
        dir = FolderOfFound(name.c_str());
        // Removes the separator FolderOfFound keeps, but leaves a lone "/" so that the root does
        // not turn into "".
        if (dir.size() > 1) dir.pop_back();
    }
    SetString(result, dir);
}

FILE_BUILTIN(F_FilenameDrive) {
    SetString(result, "");
    if (!CountIs(argc, 1, "filename_drive")) return;
    SetTaken(result, ExtractFileDrive(ZVGetString(args, 0)));
}

FILE_BUILTIN(F_FilenameExt) {
    SetString(result, "");
    if (!CountIs(argc, 1, "filename_ext")) return;
    SetTaken(result, ExtractFileExt(ZVGetString(args, 0)));
}

FILE_BUILTIN(F_FilenameChangeExt) {
    SetUndefined(result);
    if (!CountIs(argc, 2, "filename_change_ext")) return;
    // A string value without text leaves the result undefined.
    if (KIND_OF(&args[0]) == KIND_STRING && !RValueStringText(&args[0])) return;
    const std::string name = ZVGetString(args, 0);
    const std::string ext = ZVGetString(args, 1);
    // The last dot begins the extension to replace: "save.dat" with ".bak" gives "save.bak". A
    // name without a dot gets one when ext lacks it, so "save" with "bak" also gives "save.bak",
    // and an empty ext leaves "save".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        SetString(result, name.substr(0, dot) + ext);
    else if (!ext.empty() && ext[0] != '.')
        SetString(result, name + "." + ext);
    else
        SetString(result, name + ext);
}

// ---- command line and environment ---------------------------------------------------------------------

FILE_BUILTIN(F_ParameterCount) {
    (void)args;
    SetNumber(result, 0);
    if (!CountIs(argc, 0, "parameter_count")) return;
    SetNumber(result, g_nArgC);
}

FILE_BUILTIN(F_ParameterString) {
    SetString(result, "");
    if (!CountIs(argc, 1, "parameter_string")) return;
    const int n = ZVGetInt32(args, 0);
    // Valid positions run from 0 to parameter_count() - 1; outside them the result stays "".
    if (n >= 0 && n < g_nArgC && g_pArgV && g_pArgV[n]) SetString(result, g_pArgV[n]);
}

FILE_BUILTIN(F_EnvironmentGetVariable) {
    SetUndefined(result);
    if (!CountIs(argc, 1, "environment_get_variable")) return;
    if (KIND_OF(&args[0]) == KIND_STRING && !RValueStringText(&args[0])) return;
    SetTaken(result, EnvironmentGetVariable(ZVGetString(args, 0)));
}

// ---- registration -------------------------------------------------------------------------------------

void FileFunctions_CloseAll() {
    // Covers each slot, the unused 0 included, since CloseSlot copes with free ones. Files still
    // open for writing are written out here.
    for (BinSlot& slot : g_binFiles) CloseSlot(slot);
    for (TextSlot& slot : g_textFiles) CloseSlot(slot);
    g_zvFindData.Reset();
}

void FINALIZE_Function_File() { FileFunctions_CloseAll(); }

// Hands the file layer its sources and the shut-down hook as function pointers, so that it can
// call them without depending on this module.
void FileFunctions_Link() {
    LoadSave_SetSandboxSource(OptionDisablesSandbox);
    LoadSave_SetProjectNameSource(ProjectName);
    FileExecuteHooks hooks;
    hooks.shutDown = Quit;
    File_SetExecuteHooks(hooks);
}

void InitFileFunctions() {
    // Starts from empty tables, also when the family is registered a second time: files left open
    // are closed first.
    FileFunctions_CloseAll();
    // The number is the argument count and has to agree with the one the built-in passes to
    // CountIs, or correct calls would be refused.
    Function_Add("file_bin_open", F_FileBinOpen, 2, false);
    Function_Add("file_bin_rewrite", F_FileBinRewrite, 1, false);
    Function_Add("file_bin_close", F_FileBinClose, 1, false);
    Function_Add("file_bin_position", F_FileBinPosition, 1, false);
    Function_Add("file_bin_size", F_FileBinSize, 1, false);
    Function_Add("file_bin_seek", F_FileBinSeek, 2, false);
    Function_Add("file_bin_read_byte", F_FileBinReadByte, 1, false);
    Function_Add("file_bin_write_byte", F_FileBinWriteByte, 2, false);
    // The script name and the function name differ here; CountIs reports the script name.
    Function_Add("file_text_open_from_string", F_FileTextSet, 1, false);
    Function_Add("file_text_open_read", F_FileTextOpenRead, 1, false);
    Function_Add("file_text_open_write", F_FileTextOpenWrite, 1, false);
    Function_Add("file_text_open_append", F_FileTextOpenAppend, 1, false);
    Function_Add("file_text_close", F_FileTextClose, 1, false);
    Function_Add("file_text_read_string", F_FileTextReadString, 1, false);
    Function_Add("file_text_read_real", F_FileTextReadReal, 1, false);
    Function_Add("file_text_readln", F_FileTextReadLn, 1, false);
    Function_Add("file_text_eof", F_FileTextEof, 1, false);
    Function_Add("file_text_eoln", F_FileTextEoln, 1, false);
    Function_Add("file_text_write_string", F_FileTextWriteString, 2, false);
    Function_Add("file_text_write_real", F_FileTextWriteReal, 2, false);
    Function_Add("file_text_writeln", F_FileTextWriteLn, 1, false);
    Function_Add("file_exists", F_FileExists, 1, false);
    Function_Add("file_delete", F_FileDelete, 1, false);
    Function_Add("file_rename", F_FileRename, 2, false);
    Function_Add("file_copy", F_FileCopy, 2, false);
    Function_Add("directory_exists", F_DirectoryExists, 1, false);
    Function_Add("directory_create", F_DirectoryCreate, 1, false);
    Function_Add("directory_destroy", F_DirectoryDelete, 1, false);
    Function_Add("file_find_first", F_FileFindFirst, 2, false);
    Function_Add("file_find_next", F_FileFindNext, 0, false);
    Function_Add("file_find_close", F_FileFindClose, 0, false);
    Function_Add("file_attributes", F_FileAttributes, 2, false);
    Function_Add("filename_name", F_FilenameName, 1, false);
    Function_Add("filename_path", F_FilenamePath, 1, false);
    Function_Add("filename_dir", F_FilenameDir, 1, false);
    Function_Add("filename_drive", F_FilenameDrive, 1, false);
    Function_Add("filename_ext", F_FilenameExt, 1, false);
    Function_Add("filename_change_ext", F_FilenameChangeExt, 2, false);
    Function_Add("parameter_count", F_ParameterCount, 0, false);
    Function_Add("parameter_string", F_ParameterString, 1, false);
    Function_Add("environment_get_variable", F_EnvironmentGetVariable, 1, false);
    // The family's rows in their fixed order: files and ini, then http,
    // json and last the zip and CSV rows.
    InitIniFunctions();
    InitHttpFunctions();
    InitJsonFunctions();
    InitZipFunctions();
}

// The file layer: every file name a script or module gives becomes a path in
// the save area (writable) or the bundle data folder (read only); anything
// else is refused unless whitelisted or the sandbox is off. Whole-file reads
// and writes, and in-memory file records that the file built-ins stream over.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

class IniFile;
class IBuffer;

// A whitelist entry: a folder (prefix) or one exact path.
struct ZVWhitelistFilename {
    ZVWhitelistFilename* m_pNext;
    char* m_pFilename;
    bool m_bPrefix;
};
extern ZVWhitelistFilename* g_pLoadWhitelist;
extern ZVWhitelistFilename* g_pSaveWhitelist;
// True when path is admitted by an entry (prefix entries compare their whole
// length, exact entries the whole path; letter case counts on this platform).
bool IsFilenameInWhiteList(ZVWhitelistFilename* list, const char* path);
bool IsDirectoryInWhitelist(ZVWhitelistFilename* list, const char* path);
void AddToWhiteList(ZVWhitelistFilename** list, const char* path, bool prefix);
// Frees both lists (shut-down and tests).
void ClearWhiteLists();

// Where the sandbox setting of the game options is read (the options live
// above this layer); no source means the sandbox is on. Returns the previous one.
using SandboxSourceFn = bool (*)();
SandboxSourceFn LoadSave_SetSandboxSource(SandboxSourceFn disabled);
// The project name that names the temporary folder.
void LoadSave_SetProjectNameSource(const char* (*name)());
// The folders the files are found in, as the platform finds them (the files
// stand below it): the save area, the bundle's data folder and the cache
// folder, each ending in "/", and the program's own path. The platform hands
// them in at start (its module row). Unset, each is the empty path: no save
// area name resolves, and no cache folder is let through the whitelists.
struct LoadSavePaths {
    const char* (*savePrePend)() = nullptr;
    const char* (*filePrePend)() = nullptr;
    const char* (*cacheDir)() = nullptr;
    const char* (*exeName)() = nullptr;
};
void LoadSave_SetPaths(const LoadSavePaths& paths);
const char* LoadSave_SavePrePend();
const char* LoadSave_FilePrePend();
const char* LoadSave_CacheDir();
const char* LoadSave_ExeName();
// Replaces the system write of whole-file writes (tests inject failures); null restores it.
using LoadSaveWriteFn = ssize_t (*)(int fd, const void* data, size_t length);
void LoadSave_SetWriteFunction(LoadSaveWriteFn write);

// The path a name stands for: a name not beginning with "/" is taken in the
// working directory (the bundle data folder when there is none); "\" is a
// separator; ".", ".." and a leading "~" are resolved. Empty when too long.
std::string GetFullPathName(const char* name);

// The in-memory record of an open file: its whole content in a growing
// buffer, and where it is written back on close.
struct _ZVFILE {
    IBuffer* buffer;
    bool text;
    char* path;
    int writable;
};

namespace LoadSave {

void SetUp(IniFile* ini);
void SaveData();
int LoadData();

// The mapped path of a name into dst (at most size bytes with its
// terminator): 0, or -1 with dst empty when the name is absent, is refused,
// or its path does not fit.
int _GetSaveFileName(char* dst, int size, const char* name);
int _GetBundleFileName(char* dst, int size, const char* name);
// The same as texts; empty when refused.
std::string _GetSaveFileName(const std::string& name);
std::string _GetBundleFileName(const std::string& name);

bool SaveFileExists(const std::string& name);
bool BundleFileExists(const std::string& name);
// The same for callers that hold a plain text (native extensions); false for null.
bool BundleFileExists(const char* name);
bool SaveFileExistsForExtension(const char* name);
// The whole file followed by one zero byte, in a memory-manager block the
// caller frees; null on failure. size is the number of bytes read.
uint8_t* ReadSaveFile(const std::string& name, uint32_t* size);
// A name that already names a file (absolute, or relative to the current
// folder) is read as it is when it lies in the bundle, the save area, the
// temporary or cache folder or on the load whitelist; else it is mapped.
uint8_t* ReadBundleFile(const std::string& name, uint32_t* size);
// Writes the file in the save area (its folders made first): true only when
// every byte reached the disk; the old file is kept otherwise.
bool WriteFile(const std::string& name, const void* data, size_t length);
bool RemoveSaveFile(const std::string& name);
// Reads the bundle file now and hands it to callback (which owns the data).
bool ReadBundleFileAsync(const std::string& name, void (*callback)(uint8_t* data, uint32_t size, void* user),
                         void* user);

// A whole-file write on a mapped path, fed in pieces: the bytes go to a
// temporary file beside the target (mode 0600) that Commit syncs and renames
// over it. Until Commit succeeds the target is untouched; a failed step or a
// writer dropped before Commit removes the temporary file. Failures are
// printed once, naming the file, the step and the system's reason.
class WholeFileWriter {
public:
    explicit WholeFileWriter(const std::string& path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // False once any step has failed (the temporary file is then gone).
    bool Append(const void* data, size_t length);
    // Syncs, closes and renames: true only when the target now holds every byte.
    bool Commit();

private:
    void Fail(const char* step, int error);
    void Abandon();

    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
    const char* m_step = nullptr;
};

// The same on paths that are already mapped. _WriteFile writes a temporary
// file beside the target, syncs it and renames it over the target.
uint8_t* _ReadFile(const std::string& path, uint32_t* size);
bool _WriteFile(const std::string& path, const void* data, size_t length);
bool _FileExists(const std::string& path);
int64_t _GetSize(const std::string& path);

// The stream family over _ZVFILE; the path given to fopen is already mapped.
_ZVFILE* fopen(const char* path, const char* mode);
// Writes a writable record back and frees it: true when that write succeeded.
bool fclose(_ZVFILE* file);
int ftell(_ZVFILE* file);
int fseek(_ZVFILE* file, int offset, int base);
bool zvfeof(_ZVFILE* file);
bool zvfeoln(_ZVFILE* file);
int fgetc(_ZVFILE* file);
// Skips white space and reads a number; false (value 0, no move) when none follows.
bool freadreal(_ZVFILE* file, double* value);
size_t fread(void* dst, size_t size, size_t count, _ZVFILE* file);
// Writes text with every LF not preceded by CR as CR LF: the bytes written.
int fputs(_ZVFILE* file, const char* text);
size_t fwrite(const void* src, size_t size, size_t count, _ZVFILE* file);

}  // namespace LoadSave

bool _TryGetSaveFilePath(const char* name, char* dst, int size);
bool _TryGetBundleFilePath(const char* name, char* dst, int size);
// Creates the folders of path up to its last separator.
bool EnsureDirectoryIsCreated(const char* path);
// In the save area or the bundle.
bool FileExists(const char* name);

// The temporary folder: made at start-up, deleted with its content at shut-down.
void INITIALIZE_Support_File();
void FINALIZE_Support_File();
// The temporary folder ending in "/", or null when it could not be made.
const char* File_TempDir();
// The cache folder ending in "/" (admitted by both whitelists from its first use).
const char* File_CacheDir();
// Deletes a folder with its content; links are removed, never followed.
void DestroyDir(const char* path);

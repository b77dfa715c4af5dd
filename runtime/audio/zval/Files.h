// The engine's file layer over the host's file functions
// (ZVAL_SetFilesystemFunctions). Opening completes through callbacks, before
// zval::fopen returns or later on another thread, so callers (streams) poll
// their open state. Files open only while the engine's file manager exists;
// before that every open fails at once without reaching the host.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/audio/core/host/HostTables.h"

namespace zval {

// An open file: what the caller's on-load function receives and what the
// read, seek, tell and close functions take. zval::fclose frees it.
struct OpenFile {
    std::string path;
    void* hostFile = nullptr;
};

using file_loaded_fn = void (*)(OpenFile* file, void* user);
using file_failed_fn = void (*)(void* user);

class FileManager {
public:
    // One open under way: lives until one of its two callbacks has run.
    struct Request {
        std::string path;
        void* user = nullptr;
        file_loaded_fn onLoad = nullptr;
        file_failed_fn onError = nullptr;
    };

    // Hands the host the path with a request and the two wrappers below.
    void Open(const char* path, void* user, file_loaded_fn onLoad, file_failed_fn onError);
    // The host's close of the file, which is then freed; the host's result.
    static int Close(OpenFile* file);
    static size_t Read(void* buffer, size_t size, size_t count, OpenFile* file);
    static int Seek(OpenFile* file, int64_t offset, int whence);
    static int64_t Tell(OpenFile* file);

    // The host's on-load: the caller's on-load with a new open file, then the
    // request is freed. HandleOpenedFile does the same and keeps the request.
    static void OnLoadWrapper(void* hostFile, void* request);
    static void HandleOpenedFile(void* hostFile, Request* request);
    // The host's on-error: the caller's on-error, then the request is freed.
    static void OnErrorWrapper(void* request);

    static void SetCallbacks(const zval_fs_fns_t* fns);

    // The file registry is not kept: these do nothing and no file has an id.
    void Add(const char* path, int id);
    void QueuedAdd(const char* path, int id);
    void Remove(const char* path, bool flag);
    int GetFileId(const char* path);

    static zval_fs_fns_t s_fns;
};

// The engine registers its file manager while it exists (null otherwise).
void SetEngineFileManager(FileManager* manager);
FileManager* GetEngineFileManager();

// With the engine's file manager: its Open; without: onError(user) at once.
void fopen(const char* path, void* user, file_loaded_fn onLoad, file_failed_fn onError);
int fclose(OpenFile* file);
size_t fread(void* buffer, size_t size, size_t count, OpenFile* file);
int fseek(OpenFile* file, int64_t offset, int whence);
int64_t ftell(OpenFile* file);

}  // namespace zval

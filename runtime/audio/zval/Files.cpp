/*
 * Carries a caller's callbacks across a host open that may finish later: Open puts them in a heap
 * request, and the wrapper the host calls back unpacks that request and frees it. Read, seek, tell
 * and close are static and go straight to the shared function table, so a file that is already
 * open keeps working without a registered manager.
 */
#include "runtime/audio/zval/Files.h"

#include <atomic>

namespace zval {

zval_fs_fns_t FileManager::s_fns = {};

namespace {

std::atomic<FileManager*> g_engineFileManager{nullptr};

}  // namespace

void SetEngineFileManager(FileManager* manager) { g_engineFileManager.store(manager); }

FileManager* GetEngineFileManager() { return g_engineFileManager.load(); }

void FileManager::Open(const char* path, void* user, file_loaded_fn onLoad, file_failed_fn onError) {
    // The request copies the path, so the caller's string may go once Open returns; user is passed
    // on as it is and has to last until a callback runs.
    auto* request = new Request{path, user, onLoad, onError};
    // Either wrapper deletes the request, possibly before this call returns, so nothing here
    // touches it afterwards.
    s_fns.open(path, request, &OnLoadWrapper, &OnErrorWrapper);
}

void FileManager::HandleOpenedFile(void* hostFile, Request* request) {
    auto* file = new OpenFile{request->path, hostFile};
    request->onLoad(file, request->user);
}

void FileManager::OnLoadWrapper(void* hostFile, void* request) {
    auto* owned = static_cast<Request*>(request);
    HandleOpenedFile(hostFile, owned);
    delete owned;
}

void FileManager::OnErrorWrapper(void* request) {
    auto* owned = static_cast<Request*>(request);
    owned->onError(owned->user);
    delete owned;
}

int FileManager::Close(OpenFile* file) {
    const int result = s_fns.close(file->hostFile);
    // The wrapper goes even when the host's close reports a failure, so the pointer is dead
    // whatever the result.
    delete file;
    return result;
}

size_t FileManager::Read(void* buffer, size_t size, size_t count, OpenFile* file) {
    return s_fns.read(buffer, size, count, file->hostFile);
}

int FileManager::Seek(OpenFile* file, int64_t offset, int whence) { return s_fns.seek(file->hostFile, offset, whence); }

int64_t FileManager::Tell(OpenFile* file) { return s_fns.tell(file->hostFile); }

// Copies the whole table without a lock, so this belongs before the first open.
void FileManager::SetCallbacks(const zval_fs_fns_t* fns) { s_fns = *fns; }

void FileManager::Add(const char*, int) {}
void FileManager::QueuedAdd(const char*, int) {}
void FileManager::Remove(const char*, bool) {}
int FileManager::GetFileId(const char*) { return -1; }

void fopen(const char* path, void* user, file_loaded_fn onLoad, file_failed_fn onError) {
    if (FileManager* manager = GetEngineFileManager()) {
        manager->Open(path, user, onLoad, onError);
    } else {
        onError(user);
    }
}

int fclose(OpenFile* file) { return FileManager::Close(file); }

size_t fread(void* buffer, size_t size, size_t count, OpenFile* file) {
    return FileManager::Read(buffer, size, count, file);
}

int fseek(OpenFile* file, int64_t offset, int whence) { return FileManager::Seek(file, offset, whence); }

int64_t ftell(OpenFile* file) { return FileManager::Tell(file); }

}  // namespace zval

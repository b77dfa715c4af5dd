#include "runtime/audio/AudioHost.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "runtime/audio/AudioInterface.h"
#include "runtime/audio/zval/HostSetup.h"
#include "runtime/core/memory/Locks.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/memory/Thread.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/data/LoadSave.h"

namespace {

constexpr int kLogError = 2;
constexpr int kLogWarning = 3;

// Zero-filled, as the engine's own defaults are.
void* HostMalloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
void* HostAlignedAlloc(size_t alignment, size_t size) {
    return MemoryManager::AllocAligned(size, alignment, __FILE__, __LINE__, true);
}
void HostFree(void* block) { MemoryManager::Free(block); }

// The engine's files are the game's: a name is looked for in the save area,
// then in the bundle, and nothing outside the two is opened.
void _fopen_zval(const char* path, void* user, zval_file_loaded_fn onLoad, zval_file_failed_fn onError) {
    std::string mapped;
    if (path != nullptr && *path != '\0') {
        if (LoadSave::SaveFileExists(path))
            mapped = LoadSave::_GetSaveFileName(std::string(path));
        else if (LoadSave::BundleFileExists(path))
            mapped = LoadSave::_GetBundleFileName(std::string(path));
    }
    FILE* file = mapped.empty() ? nullptr : std::fopen(mapped.c_str(), "r");
    if (file != nullptr)
        onLoad(file, user);
    else
        onError(user);
}
int _fclose_zval(void* file) { return std::fclose(static_cast<FILE*>(file)); }
size_t _fread_zval(void* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<FILE*>(file));
}
int _fseek_zval(void* file, int64_t offset, int whence) { return fseeko(static_cast<FILE*>(file), offset, whence); }
int64_t _ftell_zval(void* file) { return ftello(static_cast<FILE*>(file)); }

std::atomic<bool> g_startUpLines{false};

// Errors and warnings are runtime warnings; a warning can raise a script
// error, which only the main thread may do, so other threads print them.
// While the engine starts, its lines (an output device that does not open
// and the null device taking its place) are start-up lines on the console.
void HostLog(int level, const char* text) {
    if ((level == kLogError || level == kLogWarning) && IsMainThread() && !g_startUpLines.load())
        ZVWarning("%s", text);
    else
        dbg_csol.Output("%s", text);
}

void* HostMutexCreate() { return new Mutex(""); }
void HostMutexDestroy(void* handle) { delete static_cast<Mutex*>(handle); }
void HostMutexLock(void* handle) { static_cast<Mutex*>(handle)->Lock(); }
void HostMutexUnlock(void* handle) { static_cast<Mutex*>(handle)->Unlock(); }

struct StartRecord {
    zval_thread_entry_fn entry;
    void* argument;
};

// The new thread takes over its start record (the CThread passes itself).
void* ThreadMain(void* self) {
    auto* thread = static_cast<CThread*>(self);
    auto* record = static_cast<StartRecord*>(thread->m_pUserData);
    const StartRecord run = *record;
    delete record;
    run.entry(run.argument);
    return nullptr;
}

bool StartThread(void* thread, void* (*function)(void*), void* record) {
    return static_cast<CThread*>(thread)->Start(function, record, "zval", 0);
}
bool (*g_startThread)(void*, void* (*)(void*), void*) = StartThread;

// A thread that cannot start is freed and reported, and the slot stays
// empty: joining a thread that never ran is undefined.
void HostThreadCreate(void** slot, zval_thread_entry_fn entry, void* argument) {
    CThread* thread = CThread_Create();
    auto* record = new StartRecord{entry, argument};
    if (!g_startThread(thread, ThreadMain, record)) {
        delete record;
        CThread_Destroy(thread);
        *slot = nullptr;
        dbg_csol.Output("Error: Failed to start an audio engine thread\n");
        return;
    }
    *slot = thread;
}

void HostThreadJoin(void* handle) {
    auto* thread = static_cast<CThread*>(handle);
    if (thread == nullptr) return;
    thread->WakeUp();
    thread->RequestStop();
    CThread_Destroy(thread);
}

void HostThreadSleep(uint64_t milliseconds) { CThread::Sleep(int(milliseconds)); }

bool HostThreadStopRequested(void* handle) {
    auto* thread = static_cast<CThread*>(handle);
    return thread != nullptr && thread->StopRequested();
}

}  // namespace

zval_fs_fns_t Audio_GetFilesystemFunctions() {
    return {_fopen_zval, _fclose_zval, _fread_zval, _fseek_zval, _ftell_zval};
}

zval_result_t Audio_InstallHostFunctions() {
    const zval_alloc_fns_t memory{HostMalloc, HostAlignedAlloc, HostFree};
    const zval_fs_fns_t files = Audio_GetFilesystemFunctions();
    const zval_log_fns_t log{HostLog};
    const zval_mutex_fns_t mutexes{HostMutexCreate, HostMutexDestroy, HostMutexLock, HostMutexUnlock};
    const zval_thrd_fns_t threads{HostThreadCreate, HostThreadJoin, HostThreadSleep, HostThreadStopRequested};
    const zval_result_t codes[] = {CheckZVAL(ZVAL_SetAllocatorFunctions(&memory)),
                                   CheckZVAL(ZVAL_SetFilesystemFunctions(&files)),
                                   CheckZVAL(ZVAL_SetLogFunctions(&log)), CheckZVAL(ZVAL_SetMutexFunctions(&mutexes)),
                                   CheckZVAL(ZVAL_SetThreadFunctions(&threads))};
    for (const zval_result_t code : codes) {
        if (code != ZVAL_RESULT_OK) return code;
    }
    return ZVAL_RESULT_OK;
}

void Audio_SetThreadStarter(bool (*start)(void* thread, void* (*function)(void*), void* record)) {
    g_startThread = start != nullptr ? start : StartThread;
}

void Audio_LogAsStartUpLines(bool on) { g_startUpLines.store(on); }

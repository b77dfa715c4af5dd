/*
 * Supplies default host functions and installs the tables for memory, files, logging, mutexes and
 * threads. Each setter swaps a null table for the default one, checks the entries and only then
 * installs, so the defaults take the same path as the host's own functions and a rejected table
 * leaves the earlier ones in place. The entries of a table belong together: a block, file, mutex
 * or thread made through one table has to be released through the same one, so a table is not
 * exchanged while such objects exist.
 */
#include "runtime/audio/zval/HostSetup.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "runtime/audio/core/host/Log.h"
#include "runtime/audio/core/host/Memory.h"
#include "runtime/audio/core/host/Mutex.h"
#include "runtime/audio/core/host/Thread.h"
#include "runtime/audio/zval/Files.h"

namespace {

// Memory: zero-filled blocks; the alignment is not needed by any block.
void* DefaultMalloc(size_t size) { return std::calloc(1, size); }
void* DefaultAlignedAlloc(size_t /*alignment*/, size_t size) { return std::calloc(1, size); }
// One free serves both allocators because both take their blocks from calloc.
void DefaultFree(void* block) { std::free(block); }

// Files: the C library's streams, opened for reading in binary.
void DefaultOpen(const char* path, void* user, zval_file_loaded_fn onLoad, zval_file_failed_fn onError) {
    // Runs one of the two callbacks before it returns, so with the defaults an open is already
    // settled when the call ends.
    if (FILE* file = std::fopen(path, "rb")) {
        onLoad(file, user);
    } else {
        onError(user);
    }
}
int DefaultClose(void* file) { return std::fclose(static_cast<FILE*>(file)); }
size_t DefaultRead(void* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<FILE*>(file));
}
// fseeko and ftello work in off_t, while plain fseek and ftell are limited to the range of a long.
int DefaultSeek(void* file, int64_t offset, int whence) { return fseeko(static_cast<FILE*>(file), offset, whence); }
int64_t DefaultTell(void* file) { return ftello(static_cast<FILE*>(file)); }

// The text is an argument and not the format, so a percent sign in it prints as it stands. The
// level is dropped and no newline is added.
void DefaultLog(int /*level*/, const char* text) { std::printf("%s", text); }

// Recursive, so a thread that holds the lock can take it again; it needs one unlock per lock
// before another thread gets in.
void* DefaultMutexCreate() { return new std::recursive_mutex(); }
void DefaultMutexDestroy(void* handle) { delete static_cast<std::recursive_mutex*>(handle); }
void DefaultMutexLock(void* handle) { static_cast<std::recursive_mutex*>(handle)->lock(); }
void DefaultMutexUnlock(void* handle) { static_cast<std::recursive_mutex*>(handle)->unlock(); }

// What a default thread's handle points to. The flag is only a request: the entry function has to
// poll it and return by itself.
struct DefaultThread {
    std::thread thread;
    std::atomic<bool> stop{false};
};

void DefaultThreadCreate(void** slot, zval_thread_entry_fn entry, void* arg) {
    auto* record = new DefaultThread();
    // std::thread throws when the system cannot start a thread. The record is then freed and the
    // exception passed on, with the caller's slot left unwritten.
    try {
        record->thread = std::thread(entry, arg);
    } catch (...) {
        delete record;
        throw;
    }
    *slot = record;
}

void DefaultThreadJoin(void* handle) {
    auto* record = static_cast<DefaultThread*>(handle);
    if (record->thread.joinable()) {
        record->stop.store(true);
        record->thread.join();
    }
    // Freed only after the join, since the thread may read the stop flag through this record until
    // it ends.
    delete record;
}

bool DefaultThreadStopRequested(void* handle) { return static_cast<DefaultThread*>(handle)->stop.load(); }

constexpr zval_alloc_fns_t kDefaultAlloc = {DefaultMalloc, DefaultAlignedAlloc, DefaultFree};
constexpr zval_fs_fns_t kDefaultFs = {DefaultOpen, DefaultClose, DefaultRead, DefaultSeek, DefaultTell};
constexpr zval_log_fns_t kDefaultLog = {DefaultLog};
constexpr zval_mutex_fns_t kDefaultMutex = {DefaultMutexCreate, DefaultMutexDestroy, DefaultMutexLock,
                                            DefaultMutexUnlock};
constexpr zval_thrd_fns_t kDefaultThread = {DefaultThreadCreate, DefaultThreadJoin, default_thread::sleep,
                                            DefaultThreadStopRequested};

zval_result_t Missing(const char* text) { return zval::error::set(ZVAL_RESULT_NULL_ARGUMENT, "%s", text); }

}  // namespace

void default_thread::sleep(uint64_t milliseconds) {
    if (milliseconds == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

zval_result_t ZVAL_SetAllocatorFunctions(const zval_alloc_fns_t* fns) {
    if (fns == nullptr) fns = &kDefaultAlloc;
    if (fns->malloc == nullptr || fns->aligned_alloc == nullptr || fns->free == nullptr)
        return Missing("Required allocator function was not supplied\n");
    zval::malloc = fns->malloc;
    zval::aligned_alloc = fns->aligned_alloc;
    zval::free = fns->free;
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_SetFilesystemFunctions(const zval_fs_fns_t* fns) {
    if (fns == nullptr) fns = &kDefaultFs;
    if (fns->open == nullptr || fns->close == nullptr || fns->read == nullptr || fns->seek == nullptr ||
        fns->tell == nullptr)
        return Missing("Required filesystem function was not supplied\n");
    // The file manager keeps its own copy, so the caller's table need not outlive this call.
    zval::FileManager::SetCallbacks(fns);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_SetLogFunctions(const zval_log_fns_t* fns) {
    if (fns == nullptr) fns = &kDefaultLog;
    if (fns->log == nullptr) return Missing("Required logging function was not supplied\n");
    zval::log::init(fns);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_SetMutexFunctions(const zval_mutex_fns_t* fns) {
    if (fns == nullptr) fns = &kDefaultMutex;
    if (fns->create == nullptr || fns->destroy == nullptr || fns->lock == nullptr || fns->unlock == nullptr)
        return Missing("Required mutex function was not supplied\n");
    zval::mutex::init(fns);
    return ZVAL_RESULT_OK;
}

zval_result_t ZVAL_SetThreadFunctions(const zval_thrd_fns_t* fns) {
    if (fns == nullptr) fns = &kDefaultThread;
    // stop_requested is as necessary as join: without it a polling loop could not learn that a
    // join is waiting for it.
    if (fns->create == nullptr || fns->join == nullptr || fns->sleep == nullptr || fns->stop_requested == nullptr)
        return Missing("Required thread function was not supplied\n");
    zval::thread::init(fns);
    return ZVAL_RESULT_OK;
}

// The five tables of functions the host hands the audio engine before it
// starts: memory, files, logging, locks and threads. The engine calls the
// operating system for none of these itself; every field of a table that is
// installed is non-null (the setters refuse a table with a null entry).
#pragma once

#include <cstddef>
#include <cstdint>

struct zval_alloc_fns_t {
    void* (*malloc)(size_t size);
    void* (*aligned_alloc)(size_t alignment, size_t size);
    void (*free)(void* block);
};

// A file's open completes through one of two callbacks, before `open`
// returns or later, on any thread: the loaded one with the host's file value.
using zval_file_loaded_fn = void (*)(void* file, void* user);
using zval_file_failed_fn = void (*)(void* user);

struct zval_fs_fns_t {
    void (*open)(const char* path, void* user, zval_file_loaded_fn onLoad, zval_file_failed_fn onError);
    int (*close)(void* file);
    size_t (*read)(void* buffer, size_t size, size_t count, void* file);
    int (*seek)(void* file, int64_t offset, int whence);
    int64_t (*tell)(void* file);
};

struct zval_log_fns_t {
    void (*log)(int level, const char* text);
};

struct zval_mutex_fns_t {
    void* (*create)();
    void (*destroy)(void* handle);
    void (*lock)(void* handle);
    void (*unlock)(void* handle);
};

using zval_thread_entry_fn = void* (*)(void* arg);

struct zval_thrd_fns_t {
    // Starts a thread on entry(arg) and stores its handle into *slot.
    void (*create)(void** slot, zval_thread_entry_fn entry, void* arg);
    // Asks the thread to stop, then waits for it and releases the handle.
    void (*join)(void* handle);
    void (*sleep)(uint64_t milliseconds);
    bool (*stop_requested)(void* handle);
};

// Setting the host's functions, before the engine starts. A null table
// installs the defaults on the C and POSIX libraries; a table with a null
// required entry installs nothing and returns ZVAL_RESULT_NULL_ARGUMENT with
// its text. The default threads keep an atomic stop flag that their join
// sets before it waits, so a joined thread's loop sees stop_requested.
#pragma once

#include "runtime/audio/core/host/HostTables.h"
#include "runtime/audio/zval/Result.h"

zval_result_t ZVAL_SetAllocatorFunctions(const zval_alloc_fns_t* fns);
zval_result_t ZVAL_SetFilesystemFunctions(const zval_fs_fns_t* fns);
zval_result_t ZVAL_SetLogFunctions(const zval_log_fns_t* fns);
zval_result_t ZVAL_SetMutexFunctions(const zval_mutex_fns_t* fns);
zval_result_t ZVAL_SetThreadFunctions(const zval_thrd_fns_t* fns);

namespace default_thread {

void sleep(uint64_t milliseconds);

}  // namespace default_thread

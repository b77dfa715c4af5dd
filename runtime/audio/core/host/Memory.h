// The engine's memory: every block of its own (sample blocks, rings, mix
// buffers) comes from zval::malloc and goes back through zval::free, the
// host's functions installed by ZVAL_SetAllocatorFunctions. Empty until set.
#pragma once

#include "runtime/audio/core/host/HostTables.h"

namespace zval {

extern void* (*malloc)(size_t size);
extern void* (*aligned_alloc)(size_t alignment, size_t size);
extern void (*free)(void* block);

}  // namespace zval

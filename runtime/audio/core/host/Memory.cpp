/*
 * Defines the three allocator pointers, null until the host's are installed.
 */
#include "runtime/audio/core/host/Memory.h"

namespace zval {

void* (*malloc)(size_t size) = nullptr;
void* (*aligned_alloc)(size_t alignment, size_t size) = nullptr;
void (*free)(void* block) = nullptr;

}  // namespace zval

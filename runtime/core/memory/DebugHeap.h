// Heap figures for the memory report and the debugger's memory view, read
// from the system allocator (glibc) and the runtime's block pools.
#pragma once

#include <cstdint>

// In-use bytes (the system allocator's bytes in use minus the free bytes held
// in the pools), the pools' free bytes, and the peak.
void Debug_QueryHeapMem(unsigned long long& inUse, unsigned long long& free, unsigned long long& peak);

// Last measured free bytes of the block pools and of the value-cell pool.
extern uint64_t g_bucketFree;
extern uint64_t g_rvalueFree;

// The per-frame string arena: a bump allocator for text that is needed only
// until the frame loop empties it.
#pragma once

#include <cstddef>
#include <cstdint>

extern char* g_pStringNursery;
extern size_t g_nStringNurserySize;
extern size_t g_nStringNurseryTargetSize;
extern char* g_pCurrStringNursery;
extern size_t g_nStringNurseryFree;
extern char* g_pStringNurseryLastAlloc;
extern char* g_pStringNurseryTemp;

// n bytes valid until the next NurseryReset.
void* NurseryAlloc(size_t n);
// Takes back the most recent allocation only; anything else is ignored.
void NurseryFree(void* p);
// Empties the arena; once per frame.
void NurseryReset();
// Takes and releases the arena lock.
void NurseryCheck();

// Holds the arena lock ("NurseryMutex") for its scope.
class NurseryLocker {
public:
    NurseryLocker();
    ~NurseryLocker();
    NurseryLocker(const NurseryLocker&) = delete;
    NurseryLocker& operator=(const NurseryLocker&) = delete;
};

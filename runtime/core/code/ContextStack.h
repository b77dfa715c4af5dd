// The context stack: the objects compiled code is currently storing values
// into; its top is the container the collector's write barrier records.
#pragma once

#include <cstdint>

#include "runtime/core/gc/GarbageCollector.h"

class ZVObjectBase;

extern ZVObjectBase** g_ContextStack;
extern int32_t g_ContextStackTop;
extern int32_t g_ContextStackMax;

// Doubles the stack (0 becomes 1) and pushes; false when no memory was given.
bool GrowAndPushContextStack(ZVObjectBase* obj);
// The same for the inline push, without raising: an error the growth meets
// (no memory) is kept and true returned, and RaiseContextStackError raises
// that very exception. The push then holds no call that may raise but one
// that never returns, so the values compiled code keeps live across a push
// may stay in registers a call changes (a loop storing elements kept its
// counter in memory for this rare call alone).
[[gnu::cold]] bool GrowAndPushContextStackHeld(ZVObjectBase* obj) noexcept;
[[noreturn, gnu::cold]] void RaiseContextStackError();

// Pushes only while the collector is on. Compiled code pushes around every
// store of a struct, method or array, so the common case stays inline.
inline void PushContextStack(ZVObjectBase* obj) {
    if (!g_fGarbageCollection) return;
    if (g_ContextStackTop < g_ContextStackMax) {
        g_ContextStack[g_ContextStackTop++] = obj;
        return;
    }
    if (GrowAndPushContextStackHeld(obj)) [[unlikely]]
        RaiseContextStackError();
}

// Pops n entries, never below empty (so popping while collection is off is harmless).
// One read and one write of the top: compiled code pops after every element
// or member store, and the top's next push waits on this write. (A plain
// read is merged into a subtract in memory, read back for the floor at 0:
// a second round through the store on every pop.)
inline void PopContextStack(int n) {
    const int32_t top = __atomic_load_n(&g_ContextStackTop, __ATOMIC_RELAXED) - n;
    g_ContextStackTop = top < 0 ? 0 : top;
}

// The top object, or null when the stack is empty.
inline ZVObjectBase* GetContextStackTop() {
    return g_ContextStackTop > 0 ? g_ContextStack[g_ContextStackTop - 1] : nullptr;
}

// Running a code block whose result nobody reads, as an event handler's is:
// the common case, a compiled routine with the profiler not collecting, is a
// direct call on a scratch result, inlined into the dispatch that asks for it
// (each frame runs every widget's draw and step handlers this way). Every
// other block (bytecode, a constant, a run the profiler times) takes
// Code_Execute, so the two ways cannot differ in what the block does.
#pragma once

#include "runtime/core/code/Code.h"
#include "runtime/core/code/CodeSources.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/ProfileHooks.h"
#include "runtime/core/values/ZVRValue.h"

// Code_Execute with a result of its own, released before it returns.
void Code_ExecuteDiscardingResult(CInstance* self, CInstance* other, CCode* block);

// What Code_Execute does for a compiled block (kinds 1 and 2) when nothing
// times it: clear the noted error, call the routine with no arguments on a
// fresh undefined result, and release that result. A block without a
// routine does nothing beyond the clearing.
[[gnu::always_inline]] inline void Code_ExecuteEvent(CInstance* self, CInstance* other, CCode* block) {
    const CompiledCodeEntry* entry = block->m_pFunc;
    if (entry && !g_bProfile && (block->m_kind == 1 || block->m_kind == 2)) {
        Code_Error_Occured = 0;
        if (entry->function) {
            ZVRValue scratch;
            entry->function(self, other, scratch, 0, nullptr);
        }
        return;
    }
    Code_ExecuteDiscardingResult(self, other, block);
}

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

// Whether the block is compiled (kind 1 or 2) with a routine entry: what
// runs straight when nothing times it.
[[gnu::always_inline]] inline bool Code_IsCompiledBlock(const CCode* block) {
    return block->m_pFunc && (block->m_kind == 1 || block->m_kind == 2);
}

// What Code_Execute does for a compiled block whose entry's routine is
// `routine`, when nothing times it: clear the noted error, call the routine
// with no arguments on a fresh undefined result, and release that result.
// An entry without a routine does nothing beyond the clearing.
[[gnu::always_inline]] inline void Code_ExecuteRoutine(CInstance* self, CInstance* other, CompiledScriptFn routine) {
    Code_Error_Occured = 0;
    if (routine) {
        ZVRValue scratch;
        routine(self, other, scratch, 0, nullptr);
    }
}

// Code_Execute for a block whose result nobody reads: the routine straight
// for a compiled block while the profiler is not collecting, Code_Execute
// for any other.
[[gnu::always_inline]] inline void Code_ExecuteEvent(CInstance* self, CInstance* other, CCode* block) {
    if (!g_bProfile && Code_IsCompiledBlock(block)) {
        Code_ExecuteRoutine(self, other, block->m_pFunc->function);
        return;
    }
    Code_ExecuteDiscardingResult(self, other, block);
}

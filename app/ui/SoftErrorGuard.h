// Runs a piece of drawing or clean-up so that a script error inside it ends
// only that piece: the runtime's context stack is put back as it was, the
// caller's `onError` restores what it changed (a drawing target, a font),
// and the error is reported as a soft crash (`sc_error_soft`) instead of
// ending the application.
#pragma once

#include <utility>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"

namespace tovarin::ui {

template <typename F, typename G>
void GuardSoftly(CInstance* self, F&& body, G&& onError) {
    const int32_t depth = g_ContextStackTop;
    const std::vector<ZVObjectBase*> entries(g_ContextStack, g_ContextStack + (depth > 0 ? depth : 0));
    try {
        body();
    } catch (const ZVKTLException& error) {
        for (size_t i = 0; i < entries.size(); ++i) g_ContextStack[i] = entries[i];
        g_ContextStackTop = depth;
        onError();
        const ZVRValue thrown = static_cast<const ZVRValue&>(error.GetExceptionObject());
        tovarin::rt::RunScript(ktl_Script_sc_error_soft, self, {thrown});
    }
}

template <typename F>
void GuardSoftly(CInstance* self, F&& body) {
    GuardSoftly(self, std::forward<F>(body), [] {});
}

}  // namespace tovarin::ui

// The context stack.
#include "runtime/core/code/ContextStack.h"

#include <exception>
#include <utility>

#include "runtime/core/memory/MemoryManager.h"

ZVObjectBase** g_ContextStack = nullptr;
int32_t g_ContextStackTop = 0;
int32_t g_ContextStackMax = 0;

bool GrowAndPushContextStack(ZVObjectBase* obj) {
    const int32_t grown = g_ContextStackMax == 0 ? 1 : g_ContextStackMax * 2;
    if (!MemoryManager::Resize(g_ContextStack, static_cast<size_t>(grown), __FILE__, __LINE__)) return false;
    g_ContextStackMax = grown;
    g_ContextStack[g_ContextStackTop++] = obj;
    return true;
}

namespace {

// The error the inline push's growth met, until the push raises it.
thread_local std::exception_ptr t_pushError;

}  // namespace

bool GrowAndPushContextStackHeld(ZVObjectBase* obj) noexcept {
    try {
        GrowAndPushContextStack(obj);
        return false;
    } catch (...) {
        t_pushError = std::current_exception();
        return true;
    }
}

void RaiseContextStackError() {
    std::exception_ptr error = std::move(t_pushError);
    t_pushError = nullptr;
    std::rethrow_exception(error);
}

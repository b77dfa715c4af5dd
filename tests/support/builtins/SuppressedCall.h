// Calling a built-in the way the debugger's evaluation does: with errors
// suppressed, so that a raise only notes the error and returns. The arguments
// end exactly at an unreadable page, so a built-in that goes on after its
// argument-count error and reads an argument it was not given faults at once
// (in every build, not only under the address checker).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"

namespace builtincall {

// Arguments placed against a guard page: reading args[argc] (or any slot of an
// empty list) touches memory the process may not read.
class GuardedArgs {
public:
    explicit GuardedArgs(std::vector<RValue> values) : m_count(values.size()) {
        m_page = size_t(sysconf(_SC_PAGESIZE));
        const size_t bytes = m_count * sizeof(RValue);
        m_span = (bytes + m_page - 1) / m_page * m_page + m_page;
        void* base = mmap(nullptr, m_span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_base = base == MAP_FAILED ? nullptr : static_cast<uint8_t*>(base);
        if (!m_base) return;
        uint8_t* guard = m_base + m_span - m_page;
        mprotect(guard, m_page, PROT_NONE);
        m_args = reinterpret_cast<RValue*>(guard) - m_count;
        for (size_t i = 0; i < m_count; ++i) m_args[i] = values[i];
    }
    ~GuardedArgs() {
        if (!m_base) return;
        for (size_t i = 0; i < m_count; ++i) FREE_RValue(&m_args[i]);
        munmap(m_base, m_span);
    }
    GuardedArgs(const GuardedArgs&) = delete;
    GuardedArgs& operator=(const GuardedArgs&) = delete;

    RValue* args() const { return m_args; }
    int count() const { return int(m_count); }
    bool ready() const { return m_base != nullptr; }

private:
    size_t m_count = 0;
    size_t m_page = 0;
    size_t m_span = 0;
    uint8_t* m_base = nullptr;
    RValue* m_args = nullptr;
};

// Runs the handler with errors suppressed; `raised` says whether it noted an
// error. The caller frees the result.
inline RValue CallSuppressed(BuiltinFn f, std::vector<RValue> values, bool* raised = nullptr,
                             CInstance* self = nullptr) {
    GuardedArgs guarded(std::move(values));
    RValue result;
    SET_UNDEFINED(&result);
    if (!guarded.ready()) return result;
    const uint8_t saved = g_fSuppressErrors;
    g_fSuppressErrors = 1;
    Code_Error_Occured = 0;
    f(result, self, nullptr, guarded.count(), guarded.args());
    g_fSuppressErrors = saved;
    if (raised) *raised = Code_Error_Occured != 0;
    Code_Error_Occured = 0;
    return result;
}

}  // namespace builtincall

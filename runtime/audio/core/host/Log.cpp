/*
 * Formats each line into a stack buffer and passes it to the host's function.
 */
#include "runtime/audio/core/host/Log.h"

#include <cstdarg>
#include <cstdio>

namespace zval::log {

void (*_log)(int level, const char* text) = nullptr;

void init(const zval_log_fns_t* fns) { _log = fns != nullptr ? fns->log : nullptr; }

void _prelog(int level, const char* format, ...) {
    // Read once, so the null test and the call see the same pointer.
    auto* sink = _log;
    if (sink == nullptr) return;
    char text[kMaxLineLength + 1] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink(level, text);
}

}  // namespace zval::log

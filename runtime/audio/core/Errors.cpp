/*
 * Keeps a process-wide last error beside the one each context holds: alSetError writes both, while
 * zvalGetError empties only the global one and __CheckAL drains it through that call. A later
 * error replaces an unread one, so a caller has to check after each step to know which step
 * failed.
 */
#include "runtime/audio/core/Errors.h"

#include "runtime/audio/core/Context.h"
#include "runtime/audio/core/host/Log.h"

std::atomic<int32_t> g_ALError{AL_NO_ERROR};

int32_t alSetError(ALCcontext_struct* context, int32_t code) {
    int32_t previous = AL_NO_ERROR;
    if (context != nullptr) previous = context->lastError.exchange(code);
    g_ALError.store(code);
    return previous;
}

// Reading and clearing are one atomic exchange, so a code stored by the render thread at that
// moment is either returned here or left for the next call.
int32_t zvalGetError() { return g_ALError.exchange(AL_NO_ERROR); }

const char* zvalGetString(int32_t code) {
    switch (code) {
        case AL_NO_ERROR:
            return "No error";
        case AL_INVALID_NAME:
            return "Invalid name";
        case AL_INVALID_ENUM:
            return "Invalid enum";
        case AL_INVALID_VALUE:
            return "Invalid value";
        case AL_INVALID_OPERATION:
            return "Invalid operation";
        case AL_OUT_OF_MEMORY:
            return "Out of memory";
        default:
            return "Unknown error";
    }
}

int32_t __CheckAL(const char* action, const char* file, const char* function, int line) {
    const int32_t code = zvalGetError();
    if (code != AL_NO_ERROR) {
        zval::log::_prelog(
            zval::log::kError,
            "OpenAL Error: %d (%s)\n    After: %s\n    In file: %s\n    In function: %s\n    On line: %d\n", code,
            zvalGetString(code), action, file, function, line);
    }
    return code;
}

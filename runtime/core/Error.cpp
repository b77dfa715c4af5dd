// Runtime errors and warnings.
#include "runtime/core/Error.h"

#include <cstdarg>
#include <cstdio>

// Reports errors by one of two routes: normally the text is thrown as a ZVKTLException, but while
// g_fSuppressErrors is nonzero the call just sets Code_Error_Occured and returns, so callers must
// cope with both. Nothing here clears that flag again.
uint8_t g_fSuppressErrors = 0;
uint8_t Code_Error_Occured = 0;

namespace {

constexpr size_t kErrorBufferSize = 1024;

}  // namespace

void ZVErrorC(const char* text) {
    if (g_fSuppressErrors) {
        Code_Error_Occured = 1;
        return;
    }
    throw ZVKTLException(text ? text : "");
}

void ZVError(const char* format, ...) {
    if (g_fSuppressErrors) {
        Code_Error_Occured = 1;
        return;
    }
    char buffer[kErrorBufferSize];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    throw ZVKTLException(buffer);
}

void ZVWarning(const char* format, ...) {
    char buffer[kErrorBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::fprintf(stdout, "Warning! - %s(%d) : %s\n", "", 0, buffer);
}

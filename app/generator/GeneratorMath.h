// The arithmetic of the generator's sequence codes, as the scripts compute
// it: `div` truncates the dividend toward zero to an integer, divides it by
// the divisor taken as an integer and truncates the quotient; `mod` is the
// runtime's remainder of values (for reals the floating-point remainder
// with the sign of the dividend, fraction kept). A script error raised on
// the way can be caught and discarded with the context stack put back.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"

namespace tovarin::generator {

// A number truncated toward zero to a 64-bit integer, held within its range
// (not a number gives 0), so that no number is out of reach.
inline int64_t TruncatedInteger(double v) {
    if (std::isnan(v)) return 0;
    constexpr double kLimit = 9.2e18;
    if (v >= kLimit) return std::numeric_limits<int64_t>::max();
    if (v <= -kLimit) return std::numeric_limits<int64_t>::min() + 1;
    return static_cast<int64_t>(v);
}

// q div d; false for a divisor that is 0 as an integer.
inline bool Div(double q, double d, double* out) {
    const int64_t divisor = TruncatedInteger(d);
    if (divisor == 0) return false;
    *out = double(TruncatedInteger(q) / divisor);
    return true;
}

// q mod d; false for a divisor of 0.
inline bool Mod(double q, double d, double* out) {
    if (d == 0) return false;
    *out = std::fmod(q, d);
    return true;
}

// Runs bodies that may raise a script error: an error is caught and
// discarded, and the runtime's context stack is put back as it stood when
// the guard was made (taken once, however many bodies run under it).
class ScriptErrorGuard {
public:
    ScriptErrorGuard()
        : m_depth(g_ContextStackTop), m_entries(g_ContextStack, g_ContextStack + (m_depth > 0 ? m_depth : 0)) {}

    // Runs `body`; false when it raised a script error.
    template <typename F>
    bool Run(F&& body) const {
        try {
            body();
            return true;
        } catch (const ZVKTLException&) {
            for (size_t i = 0; i < m_entries.size(); ++i) g_ContextStack[i] = m_entries[i];
            g_ContextStackTop = m_depth;
            return false;
        }
    }

private:
    int32_t m_depth;
    std::vector<ZVObjectBase*> m_entries;
};

}  // namespace tovarin::generator

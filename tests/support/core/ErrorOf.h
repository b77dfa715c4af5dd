// Test support: the message of the runtime error a piece of code raises, for
// tests that check a refusal's text.
#pragma once

#include <string>

#include "runtime/core/code/Exception.h"

// The message of the runtime error `f` raises, or "" when it raises none.
template <typename F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

// What a read of a value gave, comparable across reads (the kind, and the
// text or the bits), for tests that hold one way of reading a field against
// another.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "app/core/Calls.h"
#include "runtime/core/values/ZVRValue.h"

namespace tovarin::test {

struct Seen {
    uint32_t kind;
    std::string text;
    int64_t bits;
    bool operator==(const Seen&) const = default;
};

inline Seen SeenOf(const ZVRValue& v) {
    const bool text = KIND_OF(&v) == KIND_STRING;
    return {KIND_OF(&v), text ? tovarin::rt::TextOf(v) : "", text ? 0 : int64_t(v.v64)};
}

inline std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.kind << ":" << s.text << ":" << s.bits;
}

}  // namespace tovarin::test

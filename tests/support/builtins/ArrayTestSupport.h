// Shared set-up of the array built-in tests: arrays written and read as short
// texts, a few script-callable helper built-ins registered at known ids, and
// the global container that keeps the methods made for them alive.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/builtins/values/ArrayFunctions.h"
#include "runtime/core/code/Methods.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace arraytest {

// A value from a short text: digits (with a sign or point) a number, "u"
// undefined, anything else a string.
inline RValue V(const std::string& text) {
    if (text == "u") return Undef();
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (!text.empty() && end && *end == '\0') return Num(d);
    return Str(text.c_str());
}

// A new array of short-text values.
inline RValue A(const std::vector<std::string>& items) {
    std::vector<RValue> values;
    for (const std::string& s : items) values.push_back(V(s));
    return builtincall::Array(values);
}

// The elements of an array joined with ",", undefined shown as "u".
inline std::string Dump(const RValue& v) {
    if (KIND_OF(&v) != KIND_ARRAY) return "<not an array>";
    std::string out;
    const RefDynamicArrayOfRValue* a = v.pRefArray;
    for (int32_t i = 0; a && i < a->m_length; ++i) {
        if (i) out += ",";
        const RValue& e = a->m_items[i];
        if (KIND_OF(&e) == KIND_UNDEFINED)
            out += "u";
        else if (KIND_OF(&e) == KIND_ARRAY)
            out += "[" + Dump(e) + "]";
        else
            out += Text(e);
    }
    return out;
}

// Calls that the helper built-ins saw.
inline int& Calls() {
    static int calls = 0;
    return calls;
}

class ArrayBuiltins : public builtincall::BuiltinCallTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The id of a helper built-in: 0 add, 1 descending order (b - a), 2
    // even, 3 ascending order (a - b), and those SetUp registers after them.
    RValue Fn(int id) { return Num(id); }
    RValue Arr(const std::vector<std::string>& items) { return Keep(A(items)); }
    // Arrays are swept at the end; strings are released then.
    RValue Keep(RValue v) {
        if (KIND_OF(&v) == KIND_STRING) m_strings.push_back(v);
        return BuiltinCallTest::Keep(v);
    }
    std::vector<RValue> m_strings;
    // Runs the handler with the arguments (not released: arrays are swept).
    RValue Run(BuiltinFn f, std::vector<RValue> args) {
        RValue result = Undef();
        f(result, nullptr, nullptr, int(args.size()), args.data());
        return Keep(result);
    }
    std::string Error(BuiltinFn f, std::vector<RValue> args) {
        try {
            Run(f, std::move(args));
        } catch (const ZVKTLException& e) {
            return e.message();
        }
        return "";
    }
};

// Registers a helper built-in at the next id.
int AddHelper(const char* name, BuiltinFn f);

}  // namespace arraytest

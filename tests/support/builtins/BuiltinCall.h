// Calling built-in handlers directly in tests: the arguments are released
// after the call, results read as numbers, texts or raised errors, arrays
// made and read, and console warnings collected.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/core/ScriptCallState.h"

namespace builtincall {

inline RValue Bool(bool b) {
    RValue v = Kind(KIND_BOOL);
    v.val = b ? 1.0 : 0.0;
    return v;
}

inline RValue Int32(int32_t i) {
    RValue v = Kind(KIND_INT32);
    v.v32 = i;
    return v;
}

// The console lines written while the test runs.
inline std::string& Console() {
    static std::string text;
    return text;
}
inline void CollectConsole(const char* text) { Console() += text; }

// The console's output collected into Console() (emptied first) while it
// lives, and the output function before put back at its end: for a fixture
// not built on BuiltinCallTest, which holds one from its set-up to its
// tear-down (in a std::optional).
class CollectedConsole {
public:
    CollectedConsole() : m_saved(g_pOutputFunc) {
        Console().clear();
        g_pOutputFunc = CollectConsole;
    }
    ~CollectedConsole() { g_pOutputFunc = m_saved; }
    CollectedConsole(const CollectedConsole&) = delete;
    CollectedConsole& operator=(const CollectedConsole&) = delete;

private:
    ConsoleOutputFunc m_saved;
};

// Runs the handler for self and other; the caller frees the result.
inline RValue Call(BuiltinFn f, std::vector<RValue> args, CInstance* self = nullptr, CInstance* other = nullptr) {
    RValue result = Undef();
    try {
        f(result, self, other, int(args.size()), args.data());
    } catch (...) {
        // A built-in may have written its result before it failed.
        FREE_RValue(&result);
        for (RValue& a : args) FREE_RValue(&a);
        throw;
    }
    for (RValue& a : args) FREE_RValue(&a);
    return result;
}

// The result as a number (NaN and a failure when it is not a number).
inline double Number(BuiltinFn f, std::vector<RValue> args) {
    RValue r = Call(f, std::move(args));
    const uint32_t kind = KIND_OF(&r);
    EXPECT_TRUE(kind == KIND_NUMBER || kind == KIND_BOOL) << "kind " << kind;
    const double d = (kind == KIND_NUMBER || kind == KIND_BOOL) ? r.val : std::nan("");
    FREE_RValue(&r);
    return d;
}

// The result as text ("<kind>" when it is no string).
inline std::string TextOf(BuiltinFn f, std::vector<RValue> args) {
    RValue r = Call(f, std::move(args));
    std::string text = KIND_OF(&r) == KIND_STRING ? RValueStringText(&r) : "<" + std::string(KindName(&r)) + ">";
    FREE_RValue(&r);
    return text;
}

// The message of the error the call raises ("" when none).
inline std::string ErrorOf(BuiltinFn f, std::vector<RValue> args, CInstance* self = nullptr,
                           CInstance* other = nullptr) {
    try {
        RValue r = Call(f, std::move(args), self, other);
        FREE_RValue(&r);
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

// The message of the error the code raises ("" when none).
inline std::string ErrorOf(const std::function<void()>& code) {
    try {
        code();
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

// A member of a struct value (undefined when absent); the caller frees it.
inline RValue Member(const RValue& s, const char* key) {
    RValue out = Undef();
    if (KIND_OF(&s) != KIND_STRUCT || !s.pObj) return out;
    const int slot = Code_Variable_Find_Slot_From_Name(s.pObj, key);
    if (slot < 0) return out;
    Variable_GetValue_Direct(s.pObj, slot, ARRAY_INDEX_NONE, &out, false, false);
    return out;
}

// A new array of the values (taken over).
inline RValue Array(std::vector<RValue> items) {
    RefDynamicArrayOfRValue* a = ARRAY_RefAlloc();
    if (!items.empty()) ARRAY_Grow(a, int32_t(items.size()) - 1);
    for (size_t i = 0; i < items.size(); ++i) a->m_items[i] = items[i];
    RValue v = Kind(KIND_ARRAY);
    v.pRefArray = a;
    return v;
}

// The elements of an array value as texts ("<kind>" for other kinds).
inline std::vector<std::string> Texts(const RValue& v) {
    std::vector<std::string> out;
    if (KIND_OF(&v) != KIND_ARRAY || !v.pRefArray) return {"<not an array>"};
    for (int32_t i = 0; i < v.pRefArray->m_length; ++i) {
        const RValue& e = v.pRefArray->m_items[i];
        out.push_back(KIND_OF(&e) == KIND_STRING ? RValueStringText(&e) : "<" + std::string(KindName(&e)) + ">");
    }
    return out;
}

// Errors raise exceptions, as in running game code; console lines are collected.
class BuiltinCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartScriptCallState();
        Console().clear();
        m_savedOutput = g_pOutputFunc;
        g_pOutputFunc = CollectConsole;
    }
    void TearDown() override {
        g_pOutputFunc = m_savedOutput;
        m_sweeper.Sweep();
        g_pFunction = nullptr;
        StopScriptCallState();
    }
    // Arrays a test made or got back, freed at the end.
    RValue Keep(RValue v) {
        m_sweeper.Track(v);
        return v;
    }
    ArraySweeper m_sweeper;
    ConsoleOutputFunc m_savedOutput = nullptr;
};

// A fixture of Base with the built-in families `Init...` registered afresh
// for each test: the function table emptied, the families added in order,
// and after the test the table emptied again and the current function
// forgotten, before Base's tear-down.
template <typename Base, void (*... Init)()>
class WithFamilies : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        FINALIZE_Code_Function();
        (Init(), ...);
    }
    void TearDown() override {
        FINALIZE_Code_Function();
        g_pFunction = nullptr;
        Base::TearDown();
    }
};

}  // namespace builtincall

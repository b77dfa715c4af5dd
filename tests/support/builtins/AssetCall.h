// Calling the resource family's built-ins by name with their table record
// current (so errors name the built-in), over a loaded game with the family
// registered and an empty sprite table.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/builtins/assets/ResourceFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/RValue.h"
#include "runtime/sprites/Sprite.h"
#include "runtime/sprites/SpriteTable.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/builtins/BuiltinCall.h"

namespace assetcall {

inline RValue Ref(uint32_t tag, int32_t index) {
    return Kind(KIND_REF, int64_t((uint64_t(tag) << 32) | uint32_t(index)));
}

inline uint32_t TagOf(const RValue& v) { return uint32_t(uint64_t(v.v64) >> 32); }
inline int32_t IndexOf(const RValue& v) { return int32_t(uint32_t(v.v64)); }

// Runs the registered built-in `name`; the caller frees the result.
inline RValue Call(const char* name, std::vector<RValue> args) {
    int id = -1;
    if (!Code_Function_Find(name, &id) || id < 0 || id >= the_numb) {
        ADD_FAILURE() << name << " is not registered";
        for (RValue& a : args) FREE_RValue(&a);
        return Undef();
    }
    RFunction* saved = g_pFunction;
    g_pFunction = &the_functions[id];
    try {
        RValue r = builtincall::Call(the_functions[id].f_routine, std::move(args));
        g_pFunction = saved;
        return r;
    } catch (...) {
        g_pFunction = saved;
        throw;
    }
}

inline double Number(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    const uint32_t k = KIND_OF(&r);
    EXPECT_TRUE(k == KIND_NUMBER || k == KIND_BOOL) << name << " gave kind " << k;
    const double d = (k == KIND_NUMBER || k == KIND_BOOL) ? r.val : -12345.0;
    FREE_RValue(&r);
    return d;
}

inline std::string TextOf(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    std::string t = KIND_OF(&r) == KIND_STRING ? RValueStringText(&r) : "<kind " + std::to_string(KIND_OF(&r)) + ">";
    FREE_RValue(&r);
    return t;
}

inline std::string ErrorOf(const char* name, std::vector<RValue> args) {
    try {
        RValue r = Call(name, std::move(args));
        FREE_RValue(&r);
    } catch (const ZVKTLException& e) {
        return e.message();
    }
    return "";
}

// A loaded game, the resource family registered alone, an empty sprite table.
class ResourceBuiltins : public builtincall::WithFamilies<AssetTest, InitResourceFunctions> {
protected:
    void SetUp() override {
        WithFamilies::SetUp();
        Sprite_Init();
        m_console.emplace();
    }
    void TearDown() override {
        m_console.reset();
        Sprite_Init();
        WithFamilies::TearDown();
    }
    std::optional<builtincall::CollectedConsole> m_console;
};

}  // namespace assetcall

// Script calls by id: each call sees its own arguments and gives the caller's
// back, however it ends; finding a sub-function's parent script.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "runtime/core/code/Code.h"
#include "runtime/core/code/ScriptArguments.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/code/VMBuffer.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ZVRValue.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/core/ScriptTableFixture.h"

namespace {

std::vector<double> g_seen;  // the first argument each script saw, in call order

ZVRValue& Inner(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    g_seen.push_back(g_ArgumentCount > 0 ? Argument[0].val : -1);
    return result;
}

ZVRValue& Thrower(CInstance*, CInstance*, ZVRValue&, int, ZVRValue**) {
    g_seen.push_back(g_ArgumentCount > 0 ? Argument[0].val : -1);
    throw std::runtime_error("callee failed");
}

// Calls slot `Argument[1]` with its own argument 20, then records what it sees.
ZVRValue& Outer(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    g_seen.push_back(Argument[0].val);
    RValue inner[1] = {Num(20)};
    RValue r{};
    const int target = int(Argument[1].val);
    try {
        Script_Perform(target, nullptr, nullptr, 1, &r, inner);
    } catch (const std::runtime_error&) {
        g_seen.push_back(-100);
    }
    g_seen.push_back(Argument[0].val);
    g_seen.push_back(g_ArgumentCount);
    return result;
}

TEST(ScriptPerform, EachScriptSeesItsOwnArgumentsAndTheCallersComeBack) {
    TestScriptTable table({{"ktl_Script_outer", 0, Outer},
                           {"ktl_Script_inner", 1, Inner},
                           {"ktl_Script_thrower", 2, Thrower},
                           {"", 0, nullptr}});
    RValue* const before = Argument;
    const int beforeCount = g_ArgumentCount;
    for (int target : {100001, 100002, 100003}) {
        g_seen.clear();
        RValue outerArgs[2] = {Num(10), Num(target)};
        RValue r{};
        EXPECT_TRUE(Script_Perform(100000, nullptr, nullptr, 2, &r, outerArgs));
        if (target == 100001)
            EXPECT_EQ(g_seen, (std::vector<double>{10, 20, 10, 2}));
        else if (target == 100002)
            EXPECT_EQ(g_seen, (std::vector<double>{10, 20, -100, 10, 2}));
        else  // the empty slot runs nothing
            EXPECT_EQ(g_seen, (std::vector<double>{10, 10, 2}));
        EXPECT_EQ(Argument, before);
        EXPECT_EQ(g_ArgumentCount, beforeCount);
    }
    // A throw out of the outermost call restores the arguments too.
    RValue args[1] = {Num(5)};
    RValue r{};
    EXPECT_THROW(Script_Perform(100002, nullptr, nullptr, 1, &r, args), std::runtime_error);
    EXPECT_EQ(Argument, before);
    EXPECT_EQ(g_ArgumentCount, beforeCount);
    EXPECT_FALSE(Script_Perform(100003, nullptr, nullptr, 1, &r, args));
    EXPECT_EQ(Argument, before);
}

TEST(ScriptFindParent, FindsTheBodyOfTheSameBlockFromTheLastSlotDown) {
    TestScriptTable table({{"body_a", 0}, {"body_b", 1}, {"later_body_a", 2}, {"sub", 3}, {"alone", 4}});
    uint8_t bytes[16] = {};
    VMBuffer a(16, bytes), b(16, bytes), c(16, bytes);
    // slot: block, start offset (0 for the code that starts the block)
    const std::pair<VMBuffer*, int> codes[] = {{&a, 0}, {&b, 0}, {&a, 0}, {&a, 8}, {&c, 8}};
    for (int i = 0; i < 5; ++i) {
        CCode* code = new CCode(0, false);
        code->m_pFunc = nullptr;
        code->m_pVM = codes[i].first;
        code->m_compiledScript = codes[i].second;
        Script_Data(i)->m_pCode = code;
    }
    EXPECT_EQ(Script_Find_Parent("sub"), Script_Data(2));
    EXPECT_EQ(Script_Find_Parent("body_b"), Script_Data(1));
    EXPECT_EQ(Script_Find_Parent("alone"), nullptr);
    EXPECT_EQ(Script_Find_Parent("missing"), nullptr);
    for (int i = 0; i < 5; ++i) Script_Data(i)->m_pCode->m_pVM = nullptr;  // the buffers are the test's
}

}  // namespace

// The event, native-call and extension built-ins with errors suppressed (the
// debugger's evaluation): a raise only notes the error and returns, and each
// built-in must stop there rather than read arguments it was not given or
// fill more argument kinds than a native call holds. The arguments end at an
// unreadable page (SuppressedCall.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/builtins/world/EventFunctions.h"
#include "runtime/builtins/world/MiscFunctions.h"
#include "runtime/core/support/TimingSource.h"
#include "runtime/core/values/String.h"
#include "tests/runtime/core/values/ValuesTestSupport.h"
#include "tests/support/builtins/AssetFixture.h"
#include "tests/support/builtins/SuppressedCall.h"

namespace {
namespace SuppressedWorldErrorsTestLocal {

class SuppressedWorldBuiltins : public AssetTest {};

TEST_F(SuppressedWorldBuiltins, AWrongCountOrARefusedArgumentEndsTheCall) {
    struct Case {
        const char* what;
        BuiltinFn f;
        std::vector<RValue> args;
    };
    std::vector<Case> cases;
    for (BuiltinFn f : {F_ExtensionExists, F_ExtensionGetVersion, F_ExtensionGetOptions, F_ExtensionGetOptionCount,
                        F_ExtensionGetOptionNames})
        cases.push_back({"extension_*()", f, {}});
    cases.push_back({"extension_get_option_value(name)", F_ExtensionGetOptionValue, {Str("Planner")}});
    cases.push_back({"external_define(four)", F_ExternalDefine, {Str("lib"), Str("f"), Num(0), Num(0)}});
    // Five argument kinds announced, one given.
    cases.push_back({"external_define(count 5, one kind)",
                     F_ExternalDefine,
                     {Str("lib"), Str("f"), Num(0), Num(0), Num(5), Num(0)}});
    std::vector<RValue> tooMany = {Str("lib"), Str("f"), Num(0), Num(0), Num(40)};
    for (int i = 0; i < 40; ++i) tooMany.push_back(Num(1));
    cases.push_back({"external_define(40 kinds)", F_ExternalDefine, tooMany});
    cases.push_back({"show_debug_message_ext()", F_ShowDebugMessageExt, {}});
    cases.push_back({"show_debug_message_ext(text)", F_ShowDebugMessageExt, {Str("{0}")}});
    for (Case& c : cases) {
        bool raised = false;
        RValue r = builtincall::CallSuppressed(c.f, std::move(c.args), &raised);
        EXPECT_TRUE(raised) << c.what;
        FREE_RValue(&r);
    }
}

// Alarms need an instance and game time never runs backwards, also when the
// raise returns.
TEST_F(SuppressedWorldBuiltins, ARefusedSelfOrSpeedChangesNothing) {
    bool raised = false;
    RValue r = builtincall::CallSuppressed(F_AlarmSet, {Num(0), Num(5)}, &raised, nullptr);
    EXPECT_TRUE(raised);
    r = builtincall::CallSuppressed(F_AlarmGet, {Num(0)}, &raised, nullptr);
    EXPECT_TRUE(raised);
    EXPECT_EQ(KIND_OF(&r), uint32_t(KIND_UNDEFINED));
    const double saved = g_GameTimer.GetFrameRate();
    g_GameTimer.SetFrameRate(30);
    r = builtincall::CallSuppressed(F_GameSetSpeed, {Num(-1), Num(0)}, &raised);
    EXPECT_TRUE(raised);
    EXPECT_EQ(g_GameTimer.GetFrameRate(), 30);
    g_GameTimer.SetFrameRate(saved);
}

}  // namespace SuppressedWorldErrorsTestLocal
}  // namespace

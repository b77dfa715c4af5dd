// The pointer hit test every widget makes: its own rectangle, edges
// included, with the runtime's tolerance; a negative size has no inside.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/harness/Harness.h"

namespace {

using json = nlohmann::json;
using namespace tovarin::rt;

TEST(HitTests, TheWidgetsRectangleIncludesItsEdges) {
    struct Case {
        double x, y, w, h;
        int mouseX, mouseY;
        bool inside;
    } const cases[] = {
        {100, 200, 50, 20, 100, 210, true},        // the left edge
        {100, 200, 50, 20, 150, 210, true},        // the right edge, x + w
        {100, 200, 50, 20, 99, 210, false},        //
        {100, 200, 50, 20, 151, 210, false},       //
        {100, 200, 50, 20, 120, 200, true},        // the top edge
        {100, 200, 50, 20, 120, 220, true},        // the bottom edge, y + h
        {100, 200, 50, 20, 120, 199, false},       //
        {100, 200, 50, 20, 120, 221, false},       //
        {100.00005, 200, 50, 20, 100, 210, true},  // a hair beyond the edge counts as on it
        {100.001, 200, 50, 20, 100, 210, false},   //
        {100, 200, -50, 20, 100, 210, false},      // a negative width has no inside
        {100, 200, -50, 20, 75, 210, false},       //
        {100, 200, 50, -20, 120, 190, false},      // nor a negative height
    };
    std::string seen, want;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        const ZVRValue widget =
            Call(g_Func_instance_create_layer,
                 {Num(0), Num(0), Text("la_12"), Call(g_Func_asset_get_index, {Text("ob_harness_recorder")})});
        for (const Case& c : cases) {
            SetInstanceVariable(widget, "x", Num(c.x));
            SetInstanceVariable(widget, "y", Num(c.y));
            SetInstanceVariable(widget, "w", Num(c.w));
            SetInstanceVariable(widget, "h", Num(c.h));
            Harness_Act(json::array({{{"pointer", {c.mouseX, c.mouseY}}}, {{"steps", 1}}}).dump());
            seen += Truthy(RunScript(ktl_Script_sc_mouse, InstanceOf(widget))) ? '1' : '0';
            want += c.inside ? '1' : '0';
        }
    });
    EXPECT_EQ(seen, want);
}

}  // namespace

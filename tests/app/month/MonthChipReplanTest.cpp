// A re-plan keeps the month chips it would make again in place: whatever it
// keeps, the chips it leaves are, field by field and in order, those it
// makes when every chip is made anew, and a kept chip's surface is freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/month/MonthChipScene.h"

namespace {

using namespace chipscene;

const char* const kFields[] = {"course",      "course_item", "start_date", "title",      "draw_x", "draw_y",
                               "w",           "h",           "indent",     "draw_order", "depth",  "depth_start",
                               "mouse_hover", "update",      "change",     "surface",    "status", "note"};

// Every chip, in the runtime's order, as the text of its fields.
std::vector<std::string> Snapshot() {
    std::vector<std::string> out;
    for (const ZVRValue& chip : Chips()) {
        std::string line;
        for (const char* field : kFields)
            line += tovarin::rt::TextOf(apptest::Builtin("string", {Get(chip, field)})) + ";";
        line += std::to_string(tovarin::rt::Alarm(tovarin::rt::InstanceOf(chip), 0));
        out.push_back(line);
    }
    return out;
}

std::vector<double> Ids() {
    std::vector<double> ids;
    for (const ZVRValue& chip : Chips()) ids.push_back(Number(chip));
    return ids;
}

void Replan() { apptest::Script(ktl_Script_sc_ai_change, {B(true), B(true)}); }

struct Case {
    const char* name;
    // Changes the scene before the re-plan (row 1 is the second chip).
    std::function<void(const ZVRValue& course)> change;
    // How many of the chips before the re-plan are kept.
    size_t kept;
};

TEST(MonthChipReplan, KeptChipsAreThoseMadeAnewAndBusyOnesAreMadeAgain) {
    const std::vector<Case> cases = {
        {"nothing changed", [](const ZVRValue&) {}, 4},
        {"a row moved to another day",
         [](const ZVRValue& course) {
             ZVRValue content = Get(course, "course_content");
             ZVRValue row = Element(content, 1);
             tovarin::rt::SetElement(row, 3, N(Day(11, 20)));
             tovarin::rt::SetElement(content, 1, row);
             Set(course, "course_content", content);
         },
         1},
        {"a chip being dragged", [](const ZVRValue&) { Set(ChipOfRow(2), "change", B(true)); }, 2},
        {"a chip waiting on its alarm",
         [](const ZVRValue&) { tovarin::rt::SetAlarm(tovarin::rt::InstanceOf(ChipOfRow(1)), 0, 5); }, 1},
        {"a chip shown in the details panel",
         [](const ZVRValue&) { Set(First(kCourseDetails), "active_event", ChipOfRow(3)); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> kept, fresh;
        std::vector<double> before, after;
        double surface = -1;
        bool surfaceFreed = false;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            EnterNovember(frames);
            const ZVRValue course = MakeCourse(frames, {{"A", Day(11, 4), {N(1), N(0)}},
                                                        {"B", Day(11, 7), {N(1), N(0)}},
                                                        {"C", Day(11, 10)},
                                                        {"D", Day(11, 10)}});
            // Painted, hovered and lifted over the window, as a chip in use is.
            surface = Num(ChipOfRow(0), "surface");
            Set(ChipOfRow(0), "mouse_hover", B(true));
            Set(ChipOfRow(0), "depth", N(Num(ChipOfRow(0), "depth") - 2));
            before = Ids();
            c.change(course);
            Replan();
            kept = Snapshot();
            after = Ids();
            surfaceFreed = Number(apptest::Builtin("surface_exists", {N(surface)})) == 0;
            // Every chip made anew from the same plan (a dragged one hands its drag on).
            Set(First(kCourseDetails), "active_event", N(-4));
            apptest::Builtin("instance_destroy", {N(kChip)});
            Replan();
            fresh = Snapshot();
        });
        EXPECT_EQ(kept, fresh);
        ASSERT_EQ(before.size(), 4u);
        size_t same = 0;
        for (double id : after) same += size_t(std::count(before.begin(), before.end(), id));
        EXPECT_EQ(same, c.kept);
        EXPECT_GE(surface, 0);
        EXPECT_TRUE(surfaceFreed);
    }
}

}  // namespace

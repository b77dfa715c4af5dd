// A re-plan keeps the month chips it would make again in place: whatever it
// keeps, the chips it leaves are, field by field and in order, those it
// makes when every chip is made anew, and they paint the same picture. A
// kept chip in use is renewed and its surface freed; one that shows what it
// showed is left alone, its painting bookkeeping (`update`, `surface`) as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/month/MonthChipScene.h"

namespace {

using namespace chipscene;

// Every field but the painting's bookkeeping, which a chip left alone keeps.
const char* const kFields[] = {"course", "course_item", "start_date", "title",      "draw_x", "draw_y",
                               "w",      "h",           "indent",     "draw_order", "depth",  "depth_start",
                               "change", "status",      "note",       "mouse_hover"};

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

// The chips and what the layout pass left on the controller: each chip's
// fields including its place in the grid, the cells' row masks and overflow
// counts, and the pass's list of keys.
std::vector<std::string> Laid() {
    static const char* const kLaidFields[] = {"course", "course_item", "start_date", "title",
                                              "draw_x", "draw_y",      "w",          "h",
                                              "indent", "draw_order",  "offset_y",   "obstacles"};
    auto text = [](const ZVRValue& v) { return tovarin::rt::TextOf(apptest::Builtin("string", {v})); };
    std::vector<std::string> out;
    for (const ZVRValue& chip : Chips()) {
        std::string line;
        for (const char* field : kLaidFields) line += text(Get(chip, field)) + ";";
        out.push_back(line);
    }
    const ZVRValue month = First(kMonth);
    for (const char* cells : {"calendar_fill", "calendar_overflow_count"}) out.push_back(text(Get(month, cells)));
    // The list's keys (a chip made anew has another id).
    const ZVRValue list = Get(month, "event_list");
    for (int r = 0; r < Num(month, "event_counter"); ++r)
        out.push_back(text(apptest::Builtin("ds_grid_get", {list, N(1), N(r)})));
    return out;
}

void MoveRow(const ZVRValue& course, int row, double day) {
    ZVRValue content = Get(course, "course_content");
    ZVRValue item = Element(content, row);
    tovarin::rt::SetElement(item, 3, N(day));
    tovarin::rt::SetElement(content, row, item);
    Set(course, "course_content", content);
}

// After each change the re-plan keeps some chips; every kept chip and the
// grid must then be what the same plan gives with every chip made anew.
TEST(MonthChipReplan, KeptChipsFollowWhatChanged) {
    struct Change {
        const char* name;
        std::function<void(const ZVRValue& course)> change;
        size_t kept;
    };
    const std::vector<Change> cases = {
        {"a course row renamed",
         [](const ZVRValue& course) {
             ZVRValue content = Get(course, "course_content");
             ZVRValue item = Element(content, 2);
             tovarin::rt::SetElement(item, 0, Text("Renamed"));
             tovarin::rt::SetElement(content, 2, item);
             Set(course, "course_content", content);
         },
         4},
        {"the course's chips made one line high",
         [](const ZVRValue& course) { Set(course, "event_height", Global("event_height_min")); }, 4},
        {"a later row moved onto a kept chip's day", [](const ZVRValue& course) { MoveRow(course, 3, Day(11, 4)); }, 3},
        {"the month moved a week on",
         [](const ZVRValue&) {
             const ZVRValue month = First(kMonth);
             Set(month, "view_start_date", N(Num(month, "view_start_date") - 7));
         },
         4},
    };
    for (const Change& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> before, kept, fresh;
        std::vector<double> idsBefore, idsAfter;
        std::vector<uint8_t> keptPicture, freshPicture;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            EnterNovember(frames);
            // Three rows share a day, so rows and overflow are at stake.
            const ZVRValue course =
                MakeCourse(frames, {{"A", Day(11, 4)}, {"B", Day(11, 10)}, {"C", Day(11, 10)}, {"D", Day(11, 10)}});
            Set(First(kMonth), "items_max_shown", N(3));
            Replan();
            before = Laid();
            idsBefore = Ids();
            c.change(course);
            Replan();
            kept = Laid();
            idsAfter = Ids();
            frames(1);
            keptPicture = Harness_Frame().rgba;
            apptest::Builtin("instance_destroy", {N(kChip)});
            Replan();
            fresh = Laid();
            frames(1);
            freshPicture = Harness_Frame().rgba;
        });
        size_t same = 0;
        for (double id : idsAfter) same += size_t(std::count(idsBefore.begin(), idsBefore.end(), id));
        EXPECT_EQ(same, c.kept);
        EXPECT_NE(kept, before);
        EXPECT_EQ(kept, fresh);
        EXPECT_FALSE(keptPicture.empty());
        EXPECT_TRUE(keptPicture == freshPicture) << "the kept chips paint what new ones do";
    }
}

}  // namespace

namespace {

// A kept chip is renewed to a new chip's fields, and the renewal leaves a
// text in place when it already holds the same characters: whatever was
// written into a kept chip since, its fields must end as a new chip's.
TEST(MonthChipReplan, KeptChipsForgetWhatWasWrittenIntoThem) {
    static const char* const kRenewed[] = {"title",      "description", "note",          "status",
                                           "ideal_date", "mouse_hover", "mouse_x_start", "mouse_y_start"};
    struct Write {
        const char* name;
        const char* field;
        std::function<ZVRValue()> value;
    };
    const std::vector<Write> writes = {
        {"the note edited", "note", [] { return Text("Ask about the essay"); }},
        {"the note emptied", "note", [] { return Text(""); }},
        {"a description written", "description", [] { return Text("Chapter 3"); }},
        {"the description made a number", "description", [] { return N(0); }},
        {"the title written with the same characters", "title", [] { return Text("B"); }},
        {"a text left where a number goes", "mouse_x_start", [] { return Text("12"); }},
        {"a status set", "status", [] { return N(2); }},
    };
    auto fields = [] {
        std::vector<std::string> out;
        for (const ZVRValue& chip : Chips()) {
            std::string line;
            for (const char* field : kRenewed) {
                const ZVRValue v = Get(chip, field);
                line += std::to_string(KIND_OF(&v)) + ":" + tovarin::rt::TextOf(apptest::Builtin("string", {v})) + ";";
            }
            out.push_back(line);
        }
        return out;
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        std::vector<std::string> kept, fresh;
        std::vector<double> before, after;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            EnterNovember(frames);
            MakeCourse(frames, {{"A", Day(11, 4)}, {"B", Day(11, 7)}, {"C", Day(11, 10)}});
            before = Ids();
            Set(ChipOfRow(1), w.field, w.value());
            Replan();
            kept = fields();
            after = Ids();
            apptest::Builtin("instance_destroy", {N(kChip)});
            Replan();
            fresh = fields();
        });
        EXPECT_EQ(after, before) << "every chip kept";
        EXPECT_EQ(kept, fresh);
    }
}

}  // namespace

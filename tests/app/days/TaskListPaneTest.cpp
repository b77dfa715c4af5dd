// The task lists of the week's course-work blocks in the lower pane: a
// resting week keeps the picture it settles on after a repaint, and what
// changes in a list (a tick, the highlight of the box under the pointer)
// still reaches the screen and goes again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/Scripts.h"
#include "runtime/world/Instance.h"
#include "tests/app/days/CourseBlockScene.h"

namespace {
namespace TaskListPaneTestLocal {

using namespace blockscene;

constexpr int kTaskList = 17, kCheckbox = 10;

// The pixels of a rectangle of the room in the frame.
std::vector<uint32_t> Region(const HarnessFrame& f, double x, double y, double w, double h) {
    std::vector<uint32_t> out;
    for (double py = y; py < y + h; ++py)
        for (double px = x; px < x + w; ++px) out.push_back(f.At(px, py).value_or(0xFFFFFFFF));
    return out;
}

// The count of pixels that differ between two frames.
size_t Differing(const HarnessFrame& a, const HarnessFrame& b) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    return n + (a.rgba.size() != b.rgba.size() ? 1 : 0);
}

TEST(TaskListPane, AfterARepaintTheRestingWeekKeepsItsPicture) {
    HarnessFrame settled, later;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        PointerAt(0, 0);
        MakeCourse({Named("Report").Text("Read chapter 4").Due(S + 2).Tasks({false, false}),
                    Named("Quiz").Due(S + 4).Tasks({})},
                   S, S + 30);
        Replan(frames);
        frames(3);
        Set(First(kDaysBottom), "update", B(true));
        // The repaint frame, then the frame in which the lists paint again.
        frames(2);
        settled = Harness_Frame();
        frames(6);
        later = Harness_Frame();
    });
    ASSERT_FALSE(settled.Empty());
    // Nothing changed: the letters of the lists did not creep frame by frame.
    EXPECT_EQ(Differing(settled, later), 0u);
}

TEST(TaskListPane, ATickAndTheHighlightOfABoxReachTheScreenAndGoAgain) {
    HarnessFrame before, ticked, unticked, hovered, left;
    double bx = 0, by = 0, bh = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        PointerAt(0, 0);
        MakeCourse({Named("Report").Text("Read chapter 4").Due(S + 2).Tasks({false, false})}, S, S + 30);
        Replan(frames);
        frames(4);
        const ZVRValue block = BlockOfRow(0);
        ASSERT_GE(Number(block), 0);
        const ZVRValue list = Get(block, "tasks_id");
        ASSERT_EQ(Num(list, "object_index"), kTaskList);
        const ZVRValue box = tovarin::rt::Element(Get(list, "checkbox_list"), 0);
        ASSERT_EQ(Num(box, "object_index"), kCheckbox);
        bx = Num(box, "x"), by = Num(box, "y"), bh = Num(box, "h");
        before = Harness_Frame();
        // As a click does, without the re-plan the owner would start.
        Set(box, "value", B(true));
        Set(box, "update", B(true));
        frames(3);
        ticked = Harness_Frame();
        Set(box, "value", B(false));
        Set(box, "update", B(true));
        frames(3);
        unticked = Harness_Frame();
        PointerAt(bx + bh / 2, by + bh / 2);
        frames(3);
        hovered = Harness_Frame();
        PointerAt(0, 0);
        frames(3);
        left = Harness_Frame();
    });
    ASSERT_FALSE(before.Empty());
    const auto box = [&](const HarnessFrame& f) { return Region(f, bx, by, bh, bh); };
    EXPECT_NE(box(ticked), box(before)) << "the tick reaches the screen";
    EXPECT_EQ(box(unticked), box(before)) << "and goes again";
    EXPECT_NE(box(hovered), box(before)) << "the highlight reaches the screen";
    EXPECT_EQ(box(left), box(before)) << "and goes again";
}

// A resting box keeps its picture in its list only while its place in the
// list stays: its position is no variable of its own, so moving it changes
// nothing it holds, and it still lands where it now is.
TEST(TaskListPane, ARestingBoxMovedInItsListLandsAtItsNewPlace) {
    HarnessFrame before, moved;
    double bx = 0, by = 0, bh = 0;
    constexpr double kShift = 7;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        PointerAt(0, 0);
        MakeCourse({Named("Report").Text("Read chapter 4").Due(S + 2).Tasks({true, false})}, S, S + 30);
        Replan(frames);
        frames(4);
        const ZVRValue list = Get(BlockOfRow(0), "tasks_id");
        ASSERT_EQ(Num(list, "object_index"), kTaskList);
        const ZVRValue box = tovarin::rt::Element(Get(list, "checkbox_list"), 0);
        ASSERT_EQ(Num(box, "object_index"), kCheckbox);
        bx = Num(box, "x"), by = Num(box, "y"), bh = Num(box, "h");
        before = Harness_Frame();
        Set(box, "x", N(bx + kShift));
        frames(3);
        moved = Harness_Frame();
    });
    ASSERT_FALSE(before.Empty());
    EXPECT_EQ(Region(moved, bx + kShift, by, bh, bh), Region(before, bx, by, bh, bh))
        << "the ticked box drawn at its new place";
    EXPECT_NE(Region(moved, bx + kShift, by, bh, bh), Region(before, bx + kShift, by, bh, bh));
}

// A repaint of the pane with nothing changed keeps each list's picture, and
// a change of what a list's picture is made of (the tasks' texts, the
// course's colour under them, the theme's text colour) shows after it.
TEST(TaskListPane, ARepaintShowsEveryChangeOfWhatAListsPictureIsMadeOf) {
    std::vector<std::vector<uint32_t>> shots;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        PointerAt(0, 0);
        const ZVRValue course =
            MakeCourse({Named("Report").Text("Read chapter 4").Due(S + 2).Tasks({false, false})}, S, S + 30);
        Replan(frames);
        frames(4);
        const ZVRValue list = Get(BlockOfRow(0), "tasks_id");
        ASSERT_EQ(Num(list, "object_index"), kTaskList);
        const double x = Num(list, "x"), y = Num(list, "y"), w = Num(list, "w"), h = Num(list, "h");
        auto repaintAndShoot = [&] {
            Set(First(kDaysBottom), "update", B(true));
            frames(3);
            shots.push_back(Region(Harness_Frame(), x, y, w, h));
        };
        repaintAndShoot();
        repaintAndShoot();
        // Other texts for the two tasks, as the list reads them.
        const ZVRValue texts = apptest::Builtin("ds_list_create");
        for (const char* t : {"Wash up", "Walk"}) apptest::Builtin("ds_list_add", {texts, Text(t)});
        Set(list, "ds_list_string", apptest::Builtin("ds_list_write", {texts}));
        apptest::Builtin("ds_list_destroy", {texts});
        repaintAndShoot();
        Set(course, "color", N(0x2080F0));
        repaintAndShoot();
        tovarin::rt::SetGlobal("primary_inverse", N(0x0000FF));
        repaintAndShoot();
    });
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(shots[1], shots[0]) << "a repaint with nothing changed";
    EXPECT_NE(shots[2], shots[1]) << "the tasks' texts";
    EXPECT_NE(shots[3], shots[2]) << "the course's colour";
    EXPECT_NE(shots[4], shots[3]) << "the theme's text colour";
}

// A list resting in the pane draws nothing more until what its rest was
// found on changes: each change, made after the lists came to rest, makes
// the list's next draw put its picture into the pane again (seen through a
// marker colour laid in the pane's surface), and no change leaves it out.
TEST(TaskListPane, AListRestingInThePaneDrawsAgainAfterEachChangeOfWhatItRestsOn) {
    constexpr uint32_t kMarker = 0x123456;
    struct Change {
        const char* what;
        void (*make)(const ZVRValue& list);
        bool draws;
    };
    static const Change changes[] = {
        {"nothing", [](const ZVRValue&) {}, false},
        {"the pane's update raised", [](const ZVRValue&) { Set(First(kDaysBottom), "update", B(true)); }, true},
        {"the list's update raised", [](const ZVRValue& list) { Set(list, "update", B(true)); }, true},
        {"a box drew into the list", [](const ZVRValue& list) { Set(list, "boxes_drawn", B(true)); }, true},
        {"the list moved", [](const ZVRValue& list) { Set(list, "x", N(Num(list, "x") + 3)); }, true},
        {"the pane moved", [](const ZVRValue&) { Set(First(kDaysBottom), "y", N(Num(First(kDaysBottom), "y") - 2)); },
         true},
        {"the list painted again",
         [](const ZVRValue& list) { Set(list, "paint_count", N(Num(list, "paint_count") + 1)); }, true},
        {"the list's surface replaced",
         [](const ZVRValue& list) {
             const ZVRValue old = Get(list, "surface");
             Set(list, "surface",
                 apptest::Builtin("surface_create", {apptest::Builtin("surface_get_width", {old}),
                                                     apptest::Builtin("surface_get_height", {old})}));
             apptest::Builtin("surface_free", {old});
         },
         true},
        {"the pane's surface replaced",
         [](const ZVRValue&) {
             const ZVRValue pane = First(kDaysBottom), old = Get(pane, "surface");
             Set(pane, "surface",
                 apptest::Builtin("surface_create", {apptest::Builtin("surface_get_width", {old}),
                                                     apptest::Builtin("surface_get_height", {old})}));
             apptest::Builtin("surface_free", {old});
         },
         true},
        {"another pane in the old one's place",
         [](const ZVRValue&) {
             const ZVRValue old = First(kDaysBottom), surface = Get(old, "surface");
             const double x = Num(old, "x"), y = Num(old, "y");
             Set(old, "surface", N(-1));
             apptest::Builtin("instance_destroy", {old});
             const ZVRValue pane =
                 apptest::Builtin("instance_create_layer", {N(x), N(y), Text("la_9"), N(kDaysBottom)});
             Set(pane, "surface", surface);
         },
         true},
    };
    std::vector<std::string> wrong;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        PointerAt(0, 0);
        MakeCourse({Named("Report").Text("Read chapter 4").Due(S + 2).Tasks({false, false})}, S, S + 30);
        Replan(frames);
        frames(4);
        const ZVRValue list = Get(BlockOfRow(0), "tasks_id");
        ASSERT_EQ(Num(list, "object_index"), kTaskList);
        for (const Change& change : changes) {
            // Painted afresh, then resting for a few frames.
            Set(First(kDaysBottom), "update", B(true));
            frames(4);
            change.make(list);
            const ZVRValue pane = First(kDaysBottom), surface = Get(pane, "surface");
            apptest::Builtin("surface_set_target", {surface});
            apptest::Builtin("draw_clear", {N(kMarker)});
            apptest::Builtin("surface_reset_target");
            tovarin::rt::RunScript(ktl_Object_ob_course_event_details_list_of_tasks_Draw_0,
                                   tovarin::rt::InstanceOf(list));
            const double left = Num(list, "x") - Num(pane, "x"), top = Num(list, "y") - Num(pane, "y");
            const uint32_t pixel =
                uint32_t(Number(apptest::Builtin("surface_getpixel", {surface, N(left + 1), N(top + 1)}))) & 0xFFFFFF;
            if ((pixel != kMarker) != change.draws) wrong.push_back(change.what);
        }
    });
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

// A list at rest in its Draw Begin does nothing until what its rest was
// found on changes: each change, made after the lists came to rest, makes
// its next Draw Begin redraw (its raised `update` taken down) or paint (its
// paint count grown), and no change leaves it at rest. A pointer is taken
// in by a frame, which then runs the Draw Begin.
TEST(TaskListPane, AListAtRestInItsDrawBeginWorksAgainAfterEachChangeOfWhatItRestsOn) {
    struct Change {
        const char* what;
        double pointer;  // where the pointer rests before the change, right of the list and its block (0: the room's
                         // corner)
        void (*make)(const ZVRValue& list);
        bool works;
        bool frame = false;
    };
    static const auto resize = [](const ZVRValue& list, double dw) {
        const ZVRValue surface = Get(list, "surface");
        apptest::Builtin("surface_resize", {surface, N(Number(apptest::Builtin("surface_get_width", {surface})) + dw),
                                            apptest::Builtin("surface_get_height", {surface})});
    };
    static const Change changes[] = {
        {"nothing", 0, [](const ZVRValue&) {}, false},
        {"its update raised", 0, [](const ZVRValue& list) { Set(list, "update", B(true)); }, true},
        {"its hover raised", 0, [](const ZVRValue& list) { Set(list, "hover", B(true)); }, true},
        {"the pointer moved off it", 0, [](const ZVRValue&) { PointerAt(3, 3); }, false, true},
        {"the pointer moved onto it", 0,
         [](const ZVRValue& list) { PointerAt(Num(list, "x") + 4, Num(list, "y") + 4); }, true, true},
        {"it moved under the pointer", 8, [](const ZVRValue& list) { Set(list, "x", N(Num(list, "x") + 12)); }, true},
        // As the runtime's own motion moves an instance, no variable written.
        {"it was carried under the pointer", 8,
         [](const ZVRValue& list) {
             CInstance* inst = tovarin::rt::InstanceOf(list);
             inst->SetPosition(inst->i_x + 12, inst->i_y);
         },
         true},
        {"it grew taller", 0, [](const ZVRValue& list) { Set(list, "h", N(Num(list, "h") + 5)); }, true},
        {"its surface resized", 0, [](const ZVRValue& list) { resize(list, 4); }, true},
        {"its surface freed", 0, [](const ZVRValue& list) { apptest::Builtin("surface_free", {Get(list, "surface")}); },
         true},
    };
    std::vector<std::string> wrong;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        PointerAt(0, 0);
        MakeCourse({Named("Report").Text("Read chapter 4").Due(S + 2).Tasks({false, false})}, S, S + 30);
        Replan(frames);
        frames(4);
        const ZVRValue list = Get(BlockOfRow(0), "tasks_id");
        ASSERT_EQ(Num(list, "object_index"), kTaskList);
        // Where the block lays the list out again at each repaint.
        const double x = Num(list, "x"), y = Num(list, "y"), w = Num(list, "w");
        for (const Change& change : changes) {
            // Painted afresh, then at rest for a few frames.
            if (change.pointer > 0)
                PointerAt(x + w + change.pointer, y + 4);
            else
                PointerAt(0, 0);
            Set(First(kDaysBottom), "update", B(true));
            frames(4);
            const double paints = Num(list, "paint_count");
            change.make(list);
            const bool raised = Truthy(Get(list, "update"));
            if (change.frame)
                frames(1);
            else
                tovarin::rt::RunScript(ktl_Object_ob_course_event_details_list_of_tasks_Draw_72,
                                       tovarin::rt::InstanceOf(list));
            const bool worked = Num(list, "paint_count") != paints || (raised && !Truthy(Get(list, "update")));
            if (worked != change.works) wrong.push_back(change.what);
        }
    });
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace TaskListPaneTestLocal
}  // namespace

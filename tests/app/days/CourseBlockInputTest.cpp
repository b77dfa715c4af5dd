// The course-work block's corner button and its due-date drag, on blocks a
// full re-plan makes in the days room: what hits the button, which presses
// start a drag, the clamped day a move writes, and the drag carried over to
// the block the re-plan makes next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/days/CourseWorkBlockFrame.h"
#include "tests/app/days/CourseBlockScene.h"

namespace {

using namespace blockscene;

double HeightMid() { return GlobalNum("height_mid"); }

// The pointer over the middle of day column c of the area, at height y.
double ColumnX(int c) {
    const ZVRValue area = First(kDaysBottom);
    return Num(area, "x") + (c + 0.5) * Num(area, "day_w");
}

void Student(bool permitted, bool openedByTeacher) {
    tovarin::rt::SetGlobal("accounts", Array({Array({Text("pupil"), Text(""), B(true)})}));
    tovarin::rt::SetGlobal("permissions", Array({B(true), B(true), B(permitted), B(true)}));
    tovarin::rt::SetGlobal("loaded_student_from_teacher", B(openedByTeacher));
}

// Starts a drag pressed at (px, py) with the pointer at (mx, my).
void StartDrag(double px, double py, double mx, double my) {
    Press(px, py);
    SendBlocks(13, mx, my);
}
void StartOnBand(const ZVRValue& block) {
    const Screen s = OnScreen(block);
    StartDrag(s.x + 10, s.y + HeightMid() / 2, s.x + 10, s.y + HeightMid() / 2);
}

TEST(CourseBlockCorner, TheTopRightPixelHitsAndThePixelLeftOfTheButtonMisses) {
    double dueAfterMiss = 0, dueAfterHit = 0, blocksAfter = 0, listsAfter = 0;
    bool sameBlockAfterMiss = false, oldBlockGone = false;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        const ZVRValue course = MakeCourse(
            {Named("Essay").Due(S + 5).Tasks({false, false}), Named("Later").Due(S + 6).Tasks({false})}, S - 7, S + 30);
        Replan(frames);
        const ZVRValue block = BlockOfRow(0);
        ASSERT_GE(Number(block), 0);
        const Screen s = OnScreen(block);
        SendBlocks(11, s.x + s.w - HeightMid() - 1, s.y + 1);
        frames(2);
        dueAfterMiss = Cell(course, 0, 3) - S;
        sameBlockAfterMiss = Truthy(apptest::Builtin("instance_exists", {block}));
        SendBlocks(11, s.x + s.w, s.y);
        frames(2);
        dueAfterHit = Cell(course, 0, 3);
        oldBlockGone = !Truthy(apptest::Builtin("instance_exists", {block}));
        blocksAfter = 0;
        for (const ZVRValue& b : All(kBlock))
            if (Num(b, "object_index") == kBlock) ++blocksAfter;
        listsAfter = Count(kTaskList);
    });
    EXPECT_EQ(dueAfterMiss, 5);
    EXPECT_TRUE(sameBlockAfterMiss);
    EXPECT_EQ(dueAfterHit, -1);
    EXPECT_TRUE(oldBlockGone) << "the click re-plans and the blocks are made again";
    EXPECT_GE(blocksAfter, 1);
    EXPECT_EQ(listsAfter, blocksAfter) << "no task list of the old blocks stays";
}

// The button tests the pointer and the due-date permission, nothing else: no
// due date and the one-day view still re-plan; a student in his own account
// without "Change due dates" keeps the due date the teacher locked, as he
// does for a drag.
TEST(CourseBlockCorner, TheButtonWorksWhateverTheItemOrViewButKeepsTheDueDateLock) {
    struct Case {
        const char* name;
        bool due;
        int days;
        int student;  // 0: teacher's own account, 1: student, 2: student opened by the teacher
        bool permitted;
        bool removes;
    };
    for (const Case& c : {Case{"no due date", false, 7, 0, false, true}, Case{"one-day view", true, 1, 0, false, true},
                          Case{"student without permission", true, 7, 1, false, false},
                          Case{"student with permission", true, 7, 1, true, true},
                          Case{"student opened by the teacher", true, 7, 2, false, true}}) {
        SCOPED_TRACE(c.name);
        double due = 0, S = 0;
        bool replanned = false, found = false;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            S = EnterPlanner(frames, c.days);
            if (c.student) Student(c.permitted, c.student == 2);
            Item item = Named("Essay").Tasks({false});
            if (c.due) item.Due(S);
            const ZVRValue course =
                MakeCourse({Named("Before").Due(S - 1), item, Named("After").Due(S + 5)}, S - 7, S + 30);
            Replan(frames);
            const ZVRValue block = BlockOfRow(1);
            found = Number(block) >= 0;
            if (!found) return;
            const Screen s = OnScreen(block);
            SendBlocks(11, s.x + s.w - 1, s.y + 1);
            frames(2);
            due = Cell(course, 1, 3);
            replanned = !Truthy(apptest::Builtin("instance_exists", {block}));
        });
        ASSERT_TRUE(found);
        if (c.removes) {
            EXPECT_EQ(due, -1);
            EXPECT_TRUE(replanned);
        } else {
            EXPECT_EQ(due, S) << "the locked due date stays";
            EXPECT_FALSE(replanned) << "nothing changed, nothing is planned again";
        }
    }
}

struct DragCase {
    const char* name;
    int days = 7;
    int student = 0;  // 0: teacher's own account, 1: student, 2: student opened by the teacher
    bool onBand = true;
    bool pointerInArea = true;
    bool starts = true;
};

TEST(CourseBlockDrag, OnlyAPressOnTheBandInTheWeekViewWithThePermissionStarts) {
    const std::vector<DragCase> cases = {
        {"week view, band", 7, 0, true, true, true},
        {"one-day view", 1, 0, true, true, false},
        {"student without permission", 7, 1, true, true, false},
        {"student opened by the teacher", 7, 2, true, true, true},
        {"press below the band", 7, 0, false, true, false},
        {"pointer outside the area", 7, 0, true, false, false},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool change = false, found = false;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            const double S = EnterPlanner(frames, c.days);
            if (c.student) Student(false, c.student == 2);
            MakeCourse({Named("Essay").Due(S).Tasks({false})}, S - 7, S + 30);
            Replan(frames);
            const ZVRValue block = BlockOfRow(0);
            found = Number(block) >= 0;
            if (!found) return;
            const Screen s = OnScreen(block);
            const double py = c.onBand ? s.y + HeightMid() / 2 : s.y + HeightMid() + 3;
            const double my = c.pointerInArea ? s.y + 2 : Num(First(kDaysBottom), "y") - 5;
            StartDrag(s.x + 10, py, s.x + 10, my);
            change = Truthy(Get(block, "change"));
        });
        ASSERT_TRUE(found);
        EXPECT_EQ(change, c.starts);
    }
}

TEST(CourseBlockDrag, AMoveWritesTheClampedDayAndTheNewBlockCarriesTheDrag) {
    std::vector<double> dues, handedOver, dragLengths;
    double twoOn = 0, changeAfterDrop = 1, dragLeft = -1;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        // Neighbours due on Tuesday and Saturday bound the third item.
        const ZVRValue course = MakeCourse({Named("First").Due(S + 1), Named("Second"),
                                            Named("Third").Due(S + 3).Tasks({false}), Named("Fourth").Due(S + 5)},
                                           S - 7, S + 30);
        Replan(frames);
        ASSERT_GE(Number(BlockOfRow(2)), 0);
        StartOnBand(BlockOfRow(2));
        ASSERT_TRUE(Truthy(Get(BlockOfRow(2), "change")));
        const double y = OnScreen(BlockOfRow(2)).y + 2;
        // Two columns on in one step: Thursday to Saturday, nothing between.
        SendBlocks(14, ColumnX(5), y);
        twoOn = Cell(course, 2, 3) - S;
        auto note = [&] {
            const ZVRValue now = BlockOfRow(2);
            handedOver.push_back(Number(now) >= 0 && Truthy(Get(now, "change")) ? 1 : 0);
            dragLengths.push_back(tovarin::rt::Length(tovarin::rt::Global("course_drag")));
        };
        note();
        // Past the later neighbour: Saturday stays (nothing written).
        SendBlocks(14, ColumnX(6), y);
        dues.push_back(Cell(course, 2, 3) - S);
        // Left of the area: the first column, clamped up to Tuesday.
        SendBlocks(14, ColumnX(0) - 200, y);
        dues.push_back(Cell(course, 2, 3) - S);
        note();
        SendBlocks(15, ColumnX(1), y);
        changeAfterDrop = Truthy(Get(BlockOfRow(2), "change"));
        // A block destroyed while no drag runs leaves the global alone.
        tovarin::rt::SetGlobal("course_drag", Array({}));
        Replan(frames);
        dragLeft = tovarin::rt::Length(tovarin::rt::Global("course_drag"));
    });
    EXPECT_EQ(twoOn, 5);
    EXPECT_EQ(dues, (std::vector<double>{5, 1}));
    EXPECT_EQ(handedOver, (std::vector<double>{1, 1}));
    EXPECT_EQ(dragLengths, (std::vector<double>{0, 0}));
    EXPECT_EQ(changeAfterDrop, 0);
    EXPECT_EQ(dragLeft, 0);
}

// Without neighbours the course's dates bound an automatic course; a
// course planned by hand has no upper bound.
TEST(CourseBlockDrag, TheCourseEndBoundsOnlyAnAutomaticCourse) {
    for (const char* type : {"automatic", "manual"}) {
        SCOPED_TRACE(type);
        double due = 0;
        Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
            const double S = EnterPlanner(frames, 7);
            const ZVRValue course = MakeCourse({Named("Only").Due(S + 3).Tasks({false})}, S - 7, S + 4, type);
            Replan(frames);
            ASSERT_GE(Number(BlockOfRow(0)), 0);
            StartOnBand(BlockOfRow(0));
            SendBlocks(14, ColumnX(6), OnScreen(BlockOfRow(0)).y + 2);
            due = Cell(course, 0, 3) - S;
        });
        EXPECT_EQ(due, std::string(type) == "manual" ? 6 : 4);
    }
}

TEST(CourseBlockDrag, APartialBlockSetsTheDueDateAndTheDragEnds) {
    double due = 0, changed = 1, found = 0;
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        const double S = EnterPlanner(frames, 7);
        const ZVRValue course = MakeCourse({Named("Project").Due(S + 2).Estimate(600).Tasks({false})}, S - 7, S + 30);
        Replan(frames);
        std::vector<ZVRValue> parts = PartialsOfRow(0);
        found = double(parts.size());
        if (parts.empty()) return;
        StartOnBand(parts.front());
        const double from = Num(parts.front(), "start_date") - S;
        SendBlocks(14, ColumnX(int(from) + 1), OnScreen(parts.front()).y + 2);
        due = Cell(course, 0, 3) - S - from;
        changed = 0;
        for (const ZVRValue& b : All(kBlock)) changed += Truthy(Get(b, "change")) ? 1 : 0;
        changed += tovarin::rt::Length(tovarin::rt::Global("course_drag"));
    });
    ASSERT_GT(found, 0);
    EXPECT_EQ(due, 1) << "the next column's day";
    EXPECT_EQ(changed, 0) << "no block carries the drag on";
}

}  // namespace

namespace {

using namespace blockscene;

std::vector<double> FreshArea() {
    const ZVRValue area = First(kDaysBottom);
    if (!tovarin::rt::InstanceOf(area)) return {0, 0, 0, 0, 0};
    const auto at = [&](const char* name) { return Number(Get(area, name)); };
    return {at("x"), at("y"), at("w"), at("h"), at("day_w")};
}
std::vector<double> AreaAsRead() {
    const tovarin::days::AreaFrame a = tovarin::days::ReadArea();
    return {a.x, a.y, a.w, a.h, a.dayW};
}

// Every block reads the area in each of its draws, and the reading is kept
// while the area stays as it was. Each change of what it is read from, made
// right after a reading, shows in the next one: its place, its size and day
// width, a size that stops being a number, and an area destroyed and made
// again (another instance, perhaps where the old one lay).
TEST(CourseBlockArea, TheAreaAsTheBlocksReadItFollowsEachChangeOfTheArea) {
    // `frame`: a frame runs after the change too (the room's own events
    // cannot run with an area that is gone or has a text for its width).
    struct Change {
        const char* what;
        void (*make)();
        bool frame = true;
    };
    static const Change changes[] = {
        {"nothing", [] {}},
        {"moved right", [] { Set(First(kDaysBottom), "x", N(Num(First(kDaysBottom), "x") + 17)); }},
        {"moved down", [] { Set(First(kDaysBottom), "y", N(Num(First(kDaysBottom), "y") + 3.5)); }},
        {"wider", [] { Set(First(kDaysBottom), "w", N(Num(First(kDaysBottom), "w") + 40)); }},
        {"taller", [] { Set(First(kDaysBottom), "h", N(Num(First(kDaysBottom), "h") + 25)); }},
        {"narrower days", [] { Set(First(kDaysBottom), "day_w", N(Num(First(kDaysBottom), "day_w") - 9)); }},
        {"a width that is text", [] { Set(First(kDaysBottom), "w", Text("wide")); }, false},
        {"a width that is a number again", [] { Set(First(kDaysBottom), "w", N(700)); }},
        {"the same width written", [] { Set(First(kDaysBottom), "w", N(700)); }},
        {"destroyed", [] { apptest::Builtin("instance_destroy", {First(kDaysBottom)}); }, false},
        {"made again",
         [] {
             const ZVRValue area =
                 apptest::Builtin("instance_create_layer", {N(20), N(130), Text("la_9"), N(kDaysBottom)});
             Set(area, "w", N(600));
             Set(area, "h", N(300));
             Set(area, "day_w", N(85));
         }},
        {"the new one moved", [] { Set(First(kDaysBottom), "x", N(21)); }},
    };
    Harness_Run(kThursdayNoon, [&](const HarnessFrames& frames) {
        EnterDays(frames, 7);
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            (void)tovarin::days::ReadArea();
            change.make();
            EXPECT_EQ(AreaAsRead(), FreshArea());
            if (!change.frame) continue;
            frames(1);
            EXPECT_EQ(AreaAsRead(), FreshArea()) << "a frame later";
        }
    });
}

}  // namespace

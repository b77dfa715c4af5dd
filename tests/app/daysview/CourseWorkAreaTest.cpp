// The course-work area: block heights, their order and places in the day
// columns with the scroll offset, alarm 0's clamp, and the one-day summary
// drawn above the area.
#include <gtest/gtest.h>

#include <cmath>

#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "runtime/world/RoomChangeCode.h"
#include "tests/app/daysview/DaysRoom.h"

namespace {

using namespace daysroom;

constexpr int kEventsHolder = 53;

CInstance* Self(const ZVRValue& who) { return tovarin::rt::InstanceOf(who); }
void DrawBegin(const ZVRValue& area) { tovarin::rt::RunScript(ktl_Object_ob_days_bottom_Draw_72, Self(area)); }

ZVRValue Holder() {
    if (Count(kEventsHolder) == 0) {
        // The holder's Create asks for the room its view file names; stay.
        apptest::Builtin("instance_create_layer", {N(0), N(0), Text("la_9"), N(kEventsHolder)});
        New_Room = kRoomChangeNone;
    }
    return First(kEventsHolder);
}

// A course record with its place in the sidebar and item rows whose grade
// column (9) is -1, or 85 for the graded item.
ZVRValue Course(double order, int graded = -1) {
    const ZVRValue course = Make(kCalendar);
    Set(course, "order", N(order));
    ZVRValue content = Array({});
    for (int i = 0; i < 10; ++i) {
        ZVRValue row = Array({});
        for (int k = 0; k < 12; ++k) tovarin::rt::SetElement(row, k, N(k == 9 && i == graded ? 85 : -1));
        tovarin::rt::SetElement(content, i, row);
    }
    Set(course, "course_content", content);
    return course;
}

// A block on a day (offset from kS) with or without a task list of height
// `tasksH` (-1: none) and its text lines.
ZVRValue Block(const ZVRValue& course, double day, double item, double tasksH = -1,
               std::vector<std::string> lines = {}) {
    const ZVRValue block = Make(kCourseBlock);
    Set(block, "start_date", N(kS + day));
    Set(block, "course", course);
    Set(block, "course_item", N(item));
    if (tasksH < 0) {
        apptest::Builtin("instance_destroy", {Get(block, "tasks_id")});
        Set(block, "tasks_id", N(-4));
    } else {
        Set(Get(block, "tasks_id"), "h", N(tasksH));
    }
    ZVRValue text = Array({});
    for (size_t i = 0; i < lines.size(); ++i) tovarin::rt::SetElement(text, int(i), Array({Text(lines[i])}));
    Set(block, "line", text);
    return block;
}

ZVRValue EnterWeek(const HarnessFrames& frames, int days = 7) {
    Enter(frames, kRoomDays, days, LocalDate(2026, 9, 10));
    Set(First(kDays), "view_start_date", N(kS));
    while (Count(kCourseBlock) > 0) apptest::Builtin("instance_destroy", {First(kCourseBlock)});
    return First(kDaysBottom);
}

TEST(CourseWorkArea, BlockHeightsFollowTheTaskListGradeAndTextLines) {
    struct Case {
        const char* name;
        double tasksH;
        bool graded;
        std::vector<std::string> lines;
        double mids, rows, pixels;  // height = mids × height_mid + rows × event_height_max + pixels
    } const cases[] = {
        {"no task list", -1, false, {}, 1, 0, 5},
        {"a task list", 30, false, {}, 1, 0, 40},
        {"a graded task list", 30, true, {}, 1, 1, 40},
        {"a graded item without a task list", -1, true, {}, 1, 0, 5},
        {"two wrapped lines", -1, false, {"one", "two"}, 1, 2, 10},
        {"a single empty line", -1, false, {""}, 1, 0, 5},
        {"an empty line among two", 30, false, {"", "x"}, 1, 2, 45},
    };
    std::vector<double> heights, wanted;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue area = EnterWeek(frames);
        const double mid = GlobalNum("height_mid"), row = GlobalNum("event_height_max");
        for (const Case& c : cases) {
            const ZVRValue block = Block(Course(0, c.graded ? 2 : -1), 0, 2, c.tasksH, c.lines);
            DrawBegin(area);
            heights.push_back(Num(block, "h"));
            wanted.push_back(c.mids * mid + c.rows * row + c.pixels);
            apptest::Builtin("instance_destroy", {block});
        }
    });
    ASSERT_EQ(heights.size(), std::size(cases));
    for (size_t i = 0; i < heights.size(); ++i) EXPECT_EQ(heights[i], wanted[i]) << cases[i].name;
}

// A height kept from the frame before is renewed after every kind of
// change to what it is made of: each case changes one thing after a frame
// that kept the height, and the next Draw Begin must give the height the
// block's fields now make (read here from scratch).
struct KeptScene {
    ZVRValue block, tasks, course, lines;
};

double HeightFromScratch(const ZVRValue& block) {
    const double mid = GlobalNum("height_mid"), row = GlobalNum("event_height_max");
    double h = mid + 5;
    if (tovarin::rt::InstanceOf(Get(block, "tasks_id"))) {
        h = mid + Num(Get(block, "tasks_id"), "h") + 10;
        const ZVRValue item =
            tovarin::rt::Element(Get(Get(block, "course"), "course_content"), int(Num(block, "course_item")));
        if (Number(tovarin::rt::Element(item, 9), -1) != -1) h += row;
    }
    const ZVRValue lines = Get(block, "line");
    const int count = tovarin::rt::Length(lines);
    const bool oneEmpty =
        count == 1 && tovarin::rt::TextOf(tovarin::rt::Element(tovarin::rt::Element(lines, 0), 0)).empty();
    if (count > 0 && !oneEmpty) h += count * row + 5;
    return h;
}

TEST(CourseWorkArea, AKeptBlockHeightFollowsEveryChangeToWhatItIsMadeOf) {
    using Change = void (*)(const KeptScene&, const HarnessFrames&);
    struct Case {
        const char* name;
        Change change;
    } const cases[] = {
        {"nothing", [](const KeptScene&, const HarnessFrames&) {}},
        {"the task list's height", [](const KeptScene& s, const HarnessFrames&) { Set(s.tasks, "h", N(50)); }},
        {"the task list's height by name",
         [](const KeptScene& s, const HarnessFrames&) {
             apptest::Builtin("variable_instance_set", {s.tasks, Text("h"), N(60)});
         }},
        {"a grade written into the course's row in place",
         [](const KeptScene& s, const HarnessFrames&) {
             ZVRValue row = tovarin::rt::Element(Get(s.course, "course_content"), 2);
             tovarin::rt::SetElement(row, 9, N(85));
         }},
        {"the course's rows replaced",
         [](const KeptScene& s, const HarnessFrames&) {
             Set(s.course, "course_content", Get(Course(0, 2), "course_content"));
         }},
        {"another course", [](const KeptScene& s, const HarnessFrames&) { Set(s.block, "course", Course(1, 2)); }},
        {"a line added in place",
         [](const KeptScene& s, const HarnessFrames&) {
             ZVRValue lines = s.lines;
             tovarin::rt::SetElement(lines, 1, Array({Text("two")}));
         }},
        {"the only line emptied in place",
         [](const KeptScene& s, const HarnessFrames&) {
             ZVRValue line = tovarin::rt::Element(s.lines, 0);
             tovarin::rt::SetElement(line, 0, Text(""));
         }},
        {"the block's own height overwritten",
         [](const KeptScene& s, const HarnessFrames&) { Set(s.block, "h", N(0)); }},
        {"the task list let go", [](const KeptScene& s, const HarnessFrames&) { Set(s.block, "tasks_id", N(-4)); }},
        // Within a frame a destroyed instance is still found; after it, not.
        {"the task list destroyed",
         [](const KeptScene& s, const HarnessFrames& frames) {
             apptest::Builtin("instance_destroy", {s.tasks});
             frames(1);
         }},
        {"the theme's middle height",
         [](const KeptScene&, const HarnessFrames&) {
             tovarin::rt::SetGlobal("height_mid", N(GlobalNum("height_mid") + 7));
         }},
    };
    std::vector<double> heights, wanted;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue area = EnterWeek(frames);
        const double mid = GlobalNum("height_mid");
        for (const Case& c : cases) {
            tovarin::rt::SetGlobal("height_mid", N(mid));
            const ZVRValue block = Block(Course(0), 0, 2, 30, {"one"});
            const KeptScene scene{block, Get(block, "tasks_id"), Get(block, "course"), Get(block, "line")};
            // Draw End clears the area's `update`, which would otherwise ask
            // every block to repaint (a write to each) in every Draw Begin.
            DrawBegin(area);
            Set(area, "update", B(false));
            DrawBegin(area);  // this one keeps the height
            Set(area, "update", B(false));
            c.change(scene, frames);
            DrawBegin(area);
            heights.push_back(Num(block, "h"));
            wanted.push_back(HeightFromScratch(block));
            EXPECT_EQ(Num(block, "h_old"), wanted.back()) << c.name;
            apptest::Builtin("instance_destroy", {block});
        }
        tovarin::rt::SetGlobal("height_mid", N(mid));
    });
    ASSERT_EQ(heights.size(), std::size(cases));
    for (size_t i = 0; i < heights.size(); ++i) EXPECT_EQ(heights[i], wanted[i]) << cases[i].name;
}

TEST(CourseWorkArea, BlocksStandByDayCourseOrderAndItemFromTheScrollOffset) {
    struct Placed {
        double order, item, x, y, h;
    };
    for (double offset : {0.0, -30.0}) {
        SCOPED_TRACE(offset);
        std::vector<Placed> placed;
        double dayW = 0, total = 0, areaH = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue area = EnterWeek(frames);
            const ZVRValue first = Course(1), second = Course(0);
            const ZVRValue blocks[] = {Block(first, 2, 3, 30), Block(second, 2, 8, -1, {"a", "b"}), Block(second, 2, 2),
                                       Block(first, 3, 0)};
            Set(area, "draw_y_offset", N(offset));
            Set(area, "update", B(true));
            DrawBegin(area);
            for (const ZVRValue& b : blocks)
                placed.push_back(
                    {Num(Get(b, "course"), "order"), Num(b, "course_item"), Num(b, "x"), Num(b, "y"), Num(b, "h")});
            dayW = Num(area, "day_w"), total = Num(area, "surface_total_h"), areaH = Num(area, "h");
        });
        ASSERT_EQ(placed.size(), 4u);
        const Placed &a = placed[2], &b = placed[1], &c = placed[0], &other = placed[3];
        // (0, 2), (0, 8), (1, 3) down the third column.
        EXPECT_EQ(a.y, offset + 5);
        EXPECT_EQ(b.y, a.y + a.h + 5);
        EXPECT_EQ(c.y, b.y + b.h + 5);
        for (const Placed* p : {&a, &b, &c}) EXPECT_NEAR(p->x, 2 * dayW + 5, 1e-3);
        // The next day starts its own stack.
        EXPECT_NEAR(other.x, 3 * dayW + 5, 1e-3);
        EXPECT_EQ(other.y, offset + 5);
        // The content's height does not move with the offset.
        EXPECT_EQ(total, std::max(areaH, 5 + a.h + 5 + b.h + 5 + c.h + 5));
    }
}

TEST(CourseWorkArea, AlarmZeroBringsTheOffsetBackIntoRange) {
    struct Case {
        double h, total, offset, wanted;
    } const cases[] = {
        {250, 400, -200, -150},
        {250, 400, 10, 0},
        {250, 400, -100, -100},
        {250, 100, -20, 0},  // shorter content: back to the top
    };
    std::vector<double> offsets;
    std::vector<bool> updates;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue area = EnterWeek(frames);
        for (const Case& c : cases) {
            Set(area, "h", N(c.h));
            Set(area, "surface_total_h", N(c.total));
            Set(area, "draw_y_offset", N(c.offset));
            Set(area, "update", B(false));
            tovarin::rt::RunScript(ktl_Object_ob_days_bottom_Alarm_0, Self(area));
            offsets.push_back(Num(area, "draw_y_offset"));
            updates.push_back(Truthy(Get(area, "update")));
        }
    });
    ASSERT_EQ(offsets.size(), std::size(cases));
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(offsets[i], cases[i].wanted) << i;
        EXPECT_EQ(updates[i], cases[i].wanted != cases[i].offset) << i;
    }
}

// The summary's ink above the area: its width is the wanted text's in
// `font_main`, its colour red or `primary_inverse`.
TEST(CourseWorkAreaPicture, TheOneDaySummaryComparesFreeTimeWithTheWork) {
    constexpr uint32_t kRed = 0x0000FF;
    struct Case {
        const char* name;
        int days;
        double free, work;
        double dayIndex;  // of the shown day in the minute arrays
        bool drawn, red;
        bool noFreeTime;
    } const cases[] = {
        {"more free time", 1, 90, 45, 1, true, false, false},
        {"less free time", 1, 30, 45, 1, true, true, false},
        {"no free time", 1, 0, 10, 1, true, true, true},
        {"the week view", 7, 90, 45, 1, false, false, false},
        {"a day past the arrays", 1, 90, 45, 5, false, false, false},
        {"a day before the arrays", 1, 90, 45, -1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<HarnessBox> ink;
        bool centreInk = false;
        double wantedW = 0;
        bool red = false, inverse = false;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue area = EnterWeek(frames, c.days);
            const ZVRValue holder = Holder();
            Set(holder, "earliest_course_date", N(kS - c.dayIndex));
            Set(holder, "minutes_free", Array({N(0), N(c.free), N(0)}));
            Set(holder, "minutes_school_work", Array({N(0), N(c.work), N(0)}));
            Set(area, "show_string", B(true));
            frames(1);
            const HarnessFrame frame = Harness_Frame();
            frame.SavePNG(std::string("days_summary_") + std::to_string(&c - cases));
            const double row = GlobalNum("event_height_max");
            // Above the strip's bottom line, from the area's first whole pixel
            // (the one before it is the sidebar's backdrop).
            const HarnessBox band{int(std::ceil(Num(area, "x"))), int(Num(area, "y") - row),
                                  int(Num(area, "x") + Num(area, "w")), int(Num(area, "y") - 3)};
            const uint32_t background = frame.At(band.x1 + 2, band.y1 + 1).value_or(0);
            ink = frame.BoundingBox(band, background);
            // In the week view the strip lies right above the area; its
            // middle holds no column line, mark or frame here.
            const double centre = Num(area, "x") + Num(area, "w") / 2;
            const auto box = frame.BoundingBox({int(centre - 40), band.y1, int(centre + 40), band.y2}, background);
            centreInk = box.has_value();
            for (int y = band.y1; y <= band.y2; ++y)
                for (int x = band.x1; x <= band.x2; ++x) {
                    red = red || frame.At(x, y) == kRed;
                    inverse = inverse || frame.At(x, y) == uint32_t(GlobalNum("primary_inverse"));
                }
            auto duration = [](double m) {
                return TextOf(apptest::Script(ktl_Script_sc_time_duration_to_text, {N(m)}));
            };
            const std::string text =
                c.noFreeTime ? "It looks like you have no free time to do your school work"
                             : "You have " + duration(c.free) + " to finish " + duration(c.work) + " of school work";
            wantedW = Width("font_main", text);
        });
        if (!c.drawn) {
            EXPECT_FALSE(centreInk);
            continue;
        }
        ASSERT_TRUE(ink);
        EXPECT_NEAR(ink->x2 - ink->x1, wantedW, 4);
        EXPECT_EQ(red, c.red);
        EXPECT_EQ(inverse, !c.red);
    }
}

}  // namespace

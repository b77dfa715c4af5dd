// The sidebar as a signed-in person meets it: its own buttons (the show/hide
// button at the header's left, "Add Course" and "Add Calendar" at the foot
// of every calendar room, "Add Student" at the foot of the dashboard) are
// drawn over its backdrop (which used to cover them), where the shared
// layout puts them; a student refused the permissions sees neither add
// button; and the backdrop stops before the view's first column, where the
// day view's first hour label and tick stand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "tests/app/harness/MainWindow.h"

namespace {
namespace SidebarInWindowTestLocal {

using namespace mainwindow;

constexpr int kSidebar = 6, kDays = 29;

struct Button {
    double x = 0, y = 0, w = 0, h = 0;
    bool disabled = true;
};
Button Read(const char* field) {
    const ZVRValue id = tovarin::rt::FieldOf(First(kSidebar), field);
    Button b;
    if (tovarin::rt::Number(id, -4) < 0) return b;
    b = {Field(id, "x"), Field(id, "y"), Field(id, "w"), Field(id, "h"),
         tovarin::rt::Truthy(tovarin::rt::InstanceVariable(id, "disabled"))};
    return b;
}

// A text button shows its fill at its corners and its caption's ink inside.
void ExpectDrawn(const HarnessFrame& frame, const Button& b, const char* name) {
    const uint32_t fill = uint32_t(Global("accent"));
    EXPECT_EQ(frame.At(b.x + 3, b.y + 3), fill) << name;
    EXPECT_EQ(frame.At(b.x + b.w - 4, b.y + b.h - 4), fill) << name;
    const auto caption = frame.BoundingBox({int(b.x) + 4, int(b.y) + 4, int(b.x + b.w) - 4, int(b.y + b.h) - 4}, fill);
    EXPECT_TRUE(caption.has_value()) << name << ": no caption";
}

TEST(SidebarInWindow, TheAddButtonsAreDrawnAtTheFootOfEveryCalendarRoom) {
    struct Case {
        const char* name;
        double room, days;
    } const cases[] = {{"month", kRoomMonth, 7}, {"week", kRoomDays, 7}, {"day", kRoomDays, 1}, {"year", kRoomYear, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness_Run(kRun, [&](const HarnessFrames& frames) {
            SignIn("Ada Lovelace", "ada@x.org", false);
            Enter(frames, c.room, c.days);
            Pointer().MoveTo(600, 600, 2);
            const HarnessFrame frame = Picture(std::string("sidebar_buttons_") + c.name);
            const double roomHeight = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_height"));
            const Button course = Read("add_course_id"), calendar = Read("add_calendar_id");
            ASSERT_FALSE(course.disabled);
            ASSERT_FALSE(calendar.disabled);
            EXPECT_EQ(course.y, roomHeight - 2 * course.h - 15);
            EXPECT_EQ(calendar.y, roomHeight - calendar.h - 5);
            ExpectDrawn(frame, course, "add course");
            ExpectDrawn(frame, calendar, "add calendar");
            // The show/hide button's picture lies over the backdrop.
            const Button menu = Read("menu_id");
            const auto backdrop = frame.At(menu.x + menu.w / 2, menu.y + menu.h + 8);
            ASSERT_TRUE(backdrop.has_value());
            EXPECT_TRUE(
                frame
                    .BoundingBox({int(menu.x) + 2, int(menu.y) + 2, int(menu.x + menu.w) - 2, int(menu.y + menu.h) - 2},
                                 *backdrop)
                    .has_value())
                << "the show/hide button is not drawn";
        });
    }
}

// A student without the permissions to add courses and calendars gets both
// buttons disabled: nothing of them is drawn over the backdrop.
TEST(SidebarInWindow, AStudentRefusedThePermissionsSeesNoAddButtons) {
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        SignIn("Sam Student", "sam@x.org", true);
        ZVRValue refused = tovarin::rt::Array({});
        for (int i = 0; i < 10; ++i) tovarin::rt::SetElement(refused, i, ZVRValue::Bool(false));
        tovarin::rt::SetGlobal("permissions", refused);
        Enter(frames, kRoomMonth);
        Pointer().MoveTo(600, 600, 2);
        const HarnessFrame frame = Picture("sidebar_buttons_student");
        for (const char* field : {"add_course_id", "add_calendar_id"}) {
            const Button b = Read(field);
            EXPECT_TRUE(b.disabled) << field;
            const auto backdrop = frame.At(b.x + 2, b.y + 2);
            ASSERT_TRUE(backdrop.has_value());
            EXPECT_NE(*backdrop, uint32_t(Global("accent"))) << field;
            EXPECT_FALSE(
                frame.BoundingBox({int(b.x) + 2, int(b.y) + 2, int(b.x + b.w) - 2, int(b.y + b.h) - 2}, *backdrop))
                << field << " is drawn";
        }
    });
}

TEST(SidebarInWindow, TheDashboardsAddStudentAndShowHideButtonsAreDrawn) {
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        SignIn("Ada Lovelace", "ada@x.org", false);
        Enter(frames, kRoomDashboard);
        Pointer().MoveTo(600, 600, 2);
        const HarnessFrame frame = Picture("sidebar_buttons_dashboard");
        const double roomHeight = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_height"));
        const Button student = Read("add_student_id");
        ASSERT_FALSE(student.disabled);
        EXPECT_EQ(student.y, roomHeight - student.h - 5);
        ExpectDrawn(frame, student, "add student");
        const Button menu = Read("menu_id");
        const auto backdrop = frame.At(menu.x + menu.w / 2, menu.y + menu.h + 8);
        ASSERT_TRUE(backdrop.has_value());
        EXPECT_TRUE(
            frame
                .BoundingBox({int(menu.x) + 2, int(menu.y) + 2, int(menu.x + menu.w) - 2, int(menu.y + menu.h) - 2},
                             *backdrop)
                .has_value())
            << "the show/hide button is not drawn";
    });
}

// The day view's hour axis starts at the view's left edge with "9AM" and its
// tick: neither is covered by the sidebar's backdrop, at the default window
// and at 1280 x 800, where that edge falls on a whole pixel.
TEST(SidebarInWindow, TheBackdropLeavesTheDayViewsFirstLabelAndTickWhole) {
    for (const int width : {1024, 1280}) {
        SCOPED_TRACE(width);
        Harness_Run(RunAt(width, width == 1024 ? 768 : 800), [&](const HarnessFrames& frames) {
            SignIn("Ada Lovelace", "ada@x.org", false);
            Enter(frames, kRoomDays, 1);
            Pointer().MoveTo(600, 600, 2);
            const HarnessFrame frame = Picture("sidebar_day_axis_" + std::to_string(width));
            CInstance* days = First(kDays);
            const double x = Field(days, "x"), y = Field(days, "y"), h = Field(days, "h");
            const double e = Global("event_height_max");
            const uint32_t ink = uint32_t(Global("primary_inverse"));
            // The backdrop's colour, read inside the sidebar's margin.
            const auto backdrop = frame.At(x - 3, y + h - 1);
            ASSERT_TRUE(backdrop.has_value());
            // No pixel of the view's first column, over the label's and the
            // tick's rows, is the backdrop's.
            for (double py = y + h - 2 * e; py < y + h; ++py)
                EXPECT_NE(frame.At(std::ceil(x), py), backdrop) << "row " << py;
            // The tick stands in the lower row at the left edge.
            bool tick = false;
            for (double px = std::floor(x) - 1; px <= std::floor(x) + 1; ++px)
                tick = tick || frame.At(px, y + h - e / 2) == ink;
            EXPECT_TRUE(tick) << "the first hour's tick is covered";
        });
    }
}

}  // namespace SidebarInWindowTestLocal
}  // namespace

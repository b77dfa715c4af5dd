// The month view's course chips: hover, the click (details panel at the
// pointer kept inside the grid, the reset box's unpin one step later, the
// rows below the shown ones and the day window), and the drag that pins an
// item to another day through the neighbouring pins and hands itself over
// to the chip the re-plan makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/month/MonthChipScene.h"

namespace {

using namespace chipscene;

constexpr int kClick = 11, kDragStart = 13, kDragMove = 14, kDrop = 15;
constexpr double kPanelW = 300, kPanelH = 200;

// A on the 4th (Wednesday), B on the 7th (Saturday), C on the 10th, and ten
// on the 18th, more than the cell shows; every row pinned.
ZVRValue Scene(const HarnessFrames& frames) {
    EnterNovember(frames);
    std::vector<Item> items = {{"A", Day(11, 4)}, {"B", Day(11, 7)}, {"C", Day(11, 10)}};
    for (int i = 0; i < 10; ++i) items.push_back({"Full", Day(11, 18)});
    const ZVRValue course = MakeCourse(frames, items);
    Set(First(kCourseDetails), "w", N(kPanelW));
    Set(First(kCourseDetails), "h", N(kPanelH));
    return course;
}

void Student(bool mayChangeDueDates, bool openedByTeacher) {
    tovarin::rt::SetGlobal("accounts", Array({Array({Text("kid"), Text(""), B(true)})}));
    tovarin::rt::SetGlobal("permissions", Array({B(true), B(true), B(mayChangeDueDates)}));
    tovarin::rt::SetGlobal("loaded_student_from_teacher", B(openedByTeacher));
}

// The last chip of the 18th: below the rows its cell shows.
ZVRValue HiddenChip() {
    ZVRValue last = N(-4);
    for (const ZVRValue& c : Chips())
        if (Num(c, "start_date") == Day(11, 18) && (Number(last) < 0 || Num(c, "draw_order") > Num(last, "draw_order")))
            last = c;
    return last;
}

TEST(MonthCourseChip, HoverFollowsThePointerAndAsksForARepaint) {
    bool over = false, repaint = false, left = true;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene(frames);
        const ZVRValue a = ChipOfRow(0);
        const Rect r = ChipRect(a);
        Set(a, "update", B(false));
        Pointer(r.MidX(), r.MidY());
        over = Number(Get(a, "mouse_hover")) != 0;
        repaint = Number(Get(a, "update")) != 0;  // kept while the pointer stays
        Pointer(r.x1 + 3, r.MidY());              // past the indent
        left = Number(Get(a, "mouse_hover")) != 0;
        // Leaving asks for one more painting (which clears it again).
        Set(a, "mouse_hover", B(true));
        Set(a, "update", B(false));
        RunEvent(ktl_Object_ob_month_course_event_Step_0, a);
        repaint = repaint && Number(Get(a, "update")) != 0;
    });
    EXPECT_TRUE(over);
    EXPECT_FALSE(left);
    EXPECT_TRUE(repaint);
}

struct ClickCase {
    const char* name;
    std::function<void(const HarnessFrames&, const ZVRValue& course)> setup;
    // The chip clicked and where, given the course.
    std::function<ZVRValue()> chip;
    bool onReset;
    // Expected: the panel shows the chip, the item is unpinned a step later.
    bool opens, unpins;
};

TEST(MonthCourseChip, Clicks) {
    const std::vector<ClickCase> cases = {
        {"body opens the panel", nullptr, [] { return ChipOfRow(0); }, false, true, false},
        {"reset box of a pinned item unpins", nullptr, [] { return ChipOfRow(0); }, true, false, true},
        {"reset box of a student without the permission keeps the date and opens the panel",
         [](const HarnessFrames&, const ZVRValue&) { Student(false, false); }, [] { return ChipOfRow(0); }, true, true,
         false},
        {"reset box of a student with the permission unpins",
         [](const HarnessFrames&, const ZVRValue&) { Student(true, false); }, [] { return ChipOfRow(0); }, true, false,
         true},
        {"reset box of an unpinned item opens the panel",
         [](const HarnessFrames&, const ZVRValue& course) {
             ZVRValue content = Get(course, "course_content");
             ZVRValue row = Element(content, 0);
             tovarin::rt::SetElement(row, 3, N(-1));
             tovarin::rt::SetElement(content, 0, row);
             Set(course, "course_content", content);
         },
         [] { return ChipOfRow(0); }, true, true, false},
        {"a chip below the shown rows is ignored on the grid", nullptr, HiddenChip, false, false, false},
        {"a chip below the shown rows answers inside its day's window",
         [](const HarnessFrames&, const ZVRValue&) {
             OpenWindow(17);
             apptest::Script(ktl_Script_sc_ob_month_process_drawing);
         },
         HiddenChip, false, true, false},
        {"another day's chip under the window is ignored",
         [](const HarnessFrames&, const ZVRValue&) {
             const ZVRValue window = OpenWindow(10);
             const Rect r = ChipRect(ChipOfRow(0));
             Set(window, "x", N(r.x0 - 10));
             Set(window, "y", N(r.y0 - 10));
             Set(window, "y_start", N(r.y0 - 10));
             Set(window, "h", N(100));
         },
         [] { return ChipOfRow(0); }, false, false, false},
        {"nothing while a details panel is open",
         [](const HarnessFrames&, const ZVRValue&) { Set(First(kCourseDetails), "active_event", ChipOfRow(1)); },
         [] { return ChipOfRow(0); }, false, false, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool opened = false, pinnedAfterClick = false, unpinned = false;
        double panelX = 0, panelY = 0, mx = 0, my = 0, bottom = 0;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            const ZVRValue course = Scene(frames);
            if (c.setup) c.setup(frames, course);
            const ZVRValue chip = c.chip();
            const Rect r = ChipRect(chip);
            const double offset = Num(First(kMonth), "show_more") >= 0 &&
                                          Num(chip, "start_date") - Num(First(kMonth), "view_start_date") ==
                                              Num(First(kMonth), "show_more")
                                      ? Num(First(kDayWindow), "y") - Num(First(kDayWindow), "y_start")
                                      : 0;
            mx = c.onReset ? r.x1 - 4 : r.x0 + 20;
            my = r.MidY() + offset;
            SendChips(kClick, mx, my);
            const double item = Num(chip, "course_item");
            pinnedAfterClick = Cell(course, int(item), 3) != -1;
            const ZVRValue panel = First(kCourseDetails);
            opened = Number(Get(panel, "active_event")) == Number(chip);
            panelX = Num(panel, "x"), panelY = Num(panel, "y");
            bottom = Num(First(kMonth), "y") + Num(First(kMonth), "h") - kPanelH;
            frames(2);
            unpinned = Cell(course, int(item), 3) == -1;
        });
        EXPECT_EQ(opened, c.opens);
        if (c.opens) {
            EXPECT_NEAR(panelX, mx, 1);  // the pointer stands on whole pixels
            EXPECT_NEAR(panelY, std::min(my, bottom), 1);
        }
        if (c.unpins) {
            EXPECT_TRUE(pinnedAfterClick) << "unpinned before its step";
        }
        EXPECT_EQ(unpinned && pinnedAfterClick, c.unpins);
    }
}

TEST(MonthCourseChip, ThePanelStaysInsideTheGrid) {
    double panelX = 0, panelY = 0, right = 0, my = 0;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene(frames);
        const Rect r = ChipRect(ChipOfRow(1));  // Saturday, at the grid's right edge
        my = r.MidY();
        SendChips(kClick, r.x0 + 20, my);
        const ZVRValue month = First(kMonth);
        right = Num(month, "x") + Num(month, "w") - kPanelW;
        panelX = Num(First(kCourseDetails), "x"), panelY = Num(First(kCourseDetails), "y");
    });
    EXPECT_NEAR(panelX, right, 0.01);  // instance positions are single precision
    EXPECT_NEAR(panelY, my, 1);
}

// A panel taller than the grid, opened from a chip of a day window slid up
// above the grid's top: the grid's bottom wins, as the language's clamp has
// its high bound win when the bounds cross.
TEST(MonthCourseChip, APanelTallerThanTheGridEndsAtItsBottom) {
    double panelY = 0, bottom = 0, my = 0, top = 0;
    bool opened = false;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        Scene(frames);
        const ZVRValue month = First(kMonth);
        Set(First(kCourseDetails), "h", N(Num(month, "h") + 100));
        const ZVRValue window = OpenWindow(17);
        apptest::Script(ktl_Script_sc_ob_month_process_drawing);
        const ZVRValue chip = HiddenChip();
        const Rect r = ChipRect(chip);
        top = Num(month, "y");
        const double slide = r.MidY() - top + 30;  // the chip ends 30 px above the grid
        Set(window, "y", N(Num(window, "y_start") - slide));
        my = r.MidY() - slide;
        SendChips(kClick, r.x0 + 20, my);
        opened = Number(Get(First(kCourseDetails), "active_event")) == Number(chip);
        bottom = top + Num(month, "h") - Num(First(kCourseDetails), "h");
        panelY = Num(First(kCourseDetails), "y");
    });
    ASSERT_TRUE(opened);
    ASSERT_LT(my, top);
    EXPECT_NEAR(panelY, bottom, 0.01);
}

TEST(MonthCourseChip, OnlyAStudentWithThePermissionOrHisTeacherDrags) {
    struct Case {
        bool may, teacher, drags;
    };
    for (const Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true}}) {
        SCOPED_TRACE(std::to_string(c.may) + std::to_string(c.teacher));
        bool dragging = false, named = false;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            Scene(frames);
            Student(c.may, c.teacher);
            const ZVRValue a = ChipOfRow(0);
            const Rect r = ChipRect(a);
            Set(First(kGestures), "start_pos_x", N(r.x0 + 20));
            Set(First(kGestures), "start_pos_y", N(r.MidY()));
            SendChips(kDragStart, r.x0 + 30, r.MidY());
            dragging = Number(Get(a, "change")) != 0;
            named = Num(First(kMonth), "dragging") == Number(a);
        });
        EXPECT_EQ(dragging, c.drags);
        EXPECT_EQ(named, c.drags);
    }
}

struct DragCase {
    const char* name;
    int window;  // the cell the day window is open on, -1 for none
    // Where the pointer moves, in room coordinates, given the month.
    std::function<std::pair<double, double>()> to;
    double day;  // the pinned day expected for C (row 2), from the 10th
    bool replans;
    // The scheduler keeps a pinned item on its day unless it is a day off.
    bool weekday = true;
};

TEST(MonthCourseChip, DragsPinTheItemAndTheNewChipCarriesOn) {
    const auto cell = [](int i) { return [i] { return std::pair<double, double>{CellX(i) + 30, CellY(i) + 40}; }; };
    const std::vector<DragCase> cases = {
        {"to column 3 of the next week", -1, cell(10), Day(11, 11), true},
        {"to column 3 of the first week, held by B's pin", -1, cell(3), Day(11, 7), true, false},
        {"past the later pin, held there", -1, cell(26), Day(11, 18), true},
        {"its own day", -1, cell(9), Day(11, 10), false},
        {"off the grid to the left", -1,
         [] {
             return std::pair<double, double>{Num(First(kMonth), "x") - 50, CellY(9) + 40};
         },
         Day(11, 8), true, false},
        {"into the window, outside the pins", 24,
         [] {
             const ZVRValue window = First(kDayWindow);
             return std::pair<double, double>{Num(window, "x") + 20, Num(window, "y") + Num(window, "h") - 5};
         },
         Day(11, 25), true},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        double pinned = 0, chipDay = 0;
        int replans = -1;
        bool carried = false, movedAgain = false, dropped = false, closed = false;
        CountingScope counting;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            const ZVRValue course = Scene(frames);
            if (c.window >= 0) OpenWindow(c.window);
            const Rect r = ChipRect(ChipOfRow(2));
            Set(First(kGestures), "start_pos_x", N(r.x0 + 20));
            Set(First(kGestures), "start_pos_y", N(r.MidY()));
            SendChips(kDragStart, r.x0 + 30, r.MidY());
            const int before = g_counts.replans;
            const auto [mx, my] = c.to();
            SendChips(kDragMove, mx, my);
            replans = g_counts.replans - before;
            pinned = Cell(course, 2, 3);
            const ZVRValue chip = ChipOfRow(2);
            chipDay = Num(chip, "start_date");
            carried = Number(Get(chip, "change")) != 0;
            if (c.window < 0 && c.replans) {
                SendChips(kDragMove, CellX(16) + 30, CellY(16) + 40);  // the 17th
                movedAgain = Cell(course, 2, 3) == Day(11, 17);
            }
            SendChips(kDrop, mx, my);
            dropped = Number(Get(ChipOfRow(2), "change")) == 0 && Num(First(kMonth), "dragging") == -1;
            closed = Num(First(kMonth), "show_more") == -1 && Number(Get(First(kDayWindow), "visible")) == 0;
        });
        EXPECT_EQ(pinned, c.day);
        if (c.weekday) {
            EXPECT_EQ(chipDay, c.day);
        }
        EXPECT_EQ(replans, c.replans ? 1 : 0);
        EXPECT_TRUE(carried);
        if (c.window < 0 && c.replans) {
            EXPECT_TRUE(movedAgain);
        }
        EXPECT_TRUE(dropped);
        EXPECT_TRUE(closed);
    }
}

}  // namespace

namespace {

// The gestures as real input make them: a press on C dragged to the 11th
// pins it there and re-plans; a plain click on A opens its details.
TEST(MonthCourseChip, RealInputDragsAndClicks) {
    double pinned = 0, shown = 0, dragging = 0;
    bool carriedOff = false;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        const ZVRValue course = Scene(frames);
        const Rect c = ChipRect(ChipOfRow(2));
        const auto at = [](double x, double y) {
            return "{\"pointer\": [" + std::to_string(x) + ", " + std::to_string(y) + "]}";
        };
        Harness_Act("[" + at(c.x0 + 20, c.MidY()) + R"(, {"steps": 1}, {"button_down": "left"}, {"steps": 1},)" +
                    at(c.x0 + 30, c.MidY()) + R"(, {"steps": 1},)" + at(CellX(10) + 30, CellY(10) + 40) +
                    R"(, {"steps": 2}, {"button_up": "left"}, {"steps": 2}])");
        pinned = Cell(course, 2, 3);
        carriedOff = Number(Get(ChipOfRow(2), "change")) == 0;
        dragging = Num(First(kMonth), "dragging");
        const Rect a = ChipRect(ChipOfRow(0));
        Harness_Act("[" + at(a.x0 + 20, a.MidY()) +
                    R"(, {"steps": 1}, {"button_down": "left"}, {"steps": 1}, {"button_up": "left"}, {"steps": 2}])");
        shown = Num(First(kCourseDetails), "active_event") == Number(ChipOfRow(0)) ? 1 : 0;
    });
    EXPECT_EQ(pinned, Day(11, 11));
    EXPECT_TRUE(carriedOff);
    EXPECT_EQ(dragging, -1);
    EXPECT_EQ(shown, 1);
}

}  // namespace

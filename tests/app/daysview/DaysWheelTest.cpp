// The days view's wheel: a page of days back or on per wheel event over the
// two strips, and nothing under a modal window, over the sidebar's band, the
// header, a strip that overflows, or while the details panel shows an event.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/core/AppIndices.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/sidebar/EventDetailsScene.h"

namespace {

using namespace detailsscene;

constexpr int kQuestion = 72;

// The sidebar shown at x 0, 250 wide, and the strips from x 250, their
// content fitting them (each frame's drawing measures it anew; the wheel
// event of the next frame comes before that).
void Layout() {
    SetGlobal("calendar_course_selector_show", B(true));
    SetGlobal("ob_calendar_course_selector_width", N(250));
    Set(First(kSidebar), "x", N(0));
    for (int strip : {kDaysTop, kDaysBottom}) {
        Set(First(strip), "x", N(250));
        Set(First(strip), "w", N(700));
        Set(First(strip), "surface_total_h", N(Num(First(strip), "h")));
    }
}

void Wheel(const char* direction, double x, double y) {
    Harness_Act(R"([{"pointer": [)" + std::to_string(int(x)) + ", " + std::to_string(int(y)) + R"(]}, {"wheel": ")" +
                direction + R"("}, {"steps": 1}])");
}

TEST(DaysWheel, TheWheelMovesAPageOnlyOverTheStripsWhenNothingElseTakesIt) {
    struct Case {
        const char* name;
        std::function<void()> before;
        double x;   // the pointer
        double dy;  // from the strip's top (negative: the header)
        bool moves;
    };
    const Case cases[] = {
        {"over the course-work area", [] {}, 600, 100, true},
        {"a modal window is open", [] { Make(kQuestion); }, 600, 100, false},
        {"in the sidebar's band", [] {}, 253, 100, false},
        {"just past the band", [] {}, 256, 100, true},
        {"over the header", [] {}, 600, -10, false},
        {"over an overflowing strip",
         [] { Set(First(kDaysTop), "surface_total_h", N(Num(First(kDaysTop), "h") + 50)); }, 600, 5, false},
        {"an overflowing strip, the pointer below it",
         [] { Set(First(kDaysTop), "surface_total_h", N(Num(First(kDaysTop), "h") + 50)); }, 600, 100, true},
        {"over an overflowing area",
         [] { Set(First(kDaysBottom), "surface_total_h", N(Num(First(kDaysBottom), "h") + 50)); }, 600, 100, false},
        {"the panel shows an event",
         [] {
             EventSpec spec;
             spec.calendar = Neutral();
             Set(Panel(), "active_event", MakeEvent(spec));
         },
         600, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double moved = -1, firstMoved = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterRoom(frames, kRoomDays, 7, false);
            Layout();
            const double viewDate = Num(First(kPersistent), "view_date");
            const double first = Num(First(kDays), "view_start_date");
            c.before();
            Wheel("down", c.x, Num(First(kDaysTop), "y") + c.dy);

            moved = Num(First(kPersistent), "view_date") - viewDate;
            firstMoved = Num(First(kDays), "view_start_date") - first;
        });
        EXPECT_EQ(moved, c.moves ? 7 : 0);
        EXPECT_EQ(firstMoved, c.moves ? 7 : 0);
    }
}

// Each accepted wheel event: one page, both strips redrawn,
// the strip's boxes rebuilt for the new days, and the view file written.
TEST(DaysWheel, EachWheelEventShowsTheNextPageFromTheTop) {
    SaveArea area;
    double afterUp = 0, afterDowns = 0, boxesNextWeek = -1;
    bool redrawn = false, saved = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterRoom(frames, kRoomDays, 7, false);
        SignIn(Who{});
        Layout();
        const double first = Num(First(kDays), "view_start_date");
        // A row in the week after the shown one, which the rebuild shows.
        Set(Holder(), "calendar_event",
            Array({Array(
                {N(first + 9), N(first + 9), N(600), N(660), Text("next"), Text(""), Neutral(), B(false), B(true)})}));
        const double y = Num(First(kDaysTop), "y") + 100;
        for (int i = 0; i < 3; ++i) {
            Layout();
            Wheel("up", 600, y);
        }
        afterUp = Num(First(kDays), "view_start_date") - first;
        std::filesystem::remove(area.Path("ann@x.org/view.info"));
        for (int i = 0; i < 3; ++i) {
            Layout();
            Wheel("down", 600, y);
        }
        Layout();
        Set(First(kDaysBottom), "visible", B(false));
        Set(First(kDaysBottom), "update", B(false));
        Wheel("down", 600, y);
        afterDowns = Num(First(kDays), "view_start_date") - first;
        redrawn = Truthy(Get(First(kDaysBottom), "update"));
        boxesNextWeek = Count(kDayEvent);
        saved = area.Has("ann@x.org/view.info");
    });
    EXPECT_EQ(afterUp, -21);  // not clamped
    EXPECT_EQ(afterDowns, 7);
    EXPECT_TRUE(redrawn);
    EXPECT_EQ(boxesNextWeek, 1);
    EXPECT_TRUE(saved);
}

}  // namespace

// The scroll bar over a bare host with real presses, holds, drags and wheel
// turns: the thumb's layout, arrow, page and drag writes with their clamps
// and rounding, the hold's repeats, what windows and other widgets' wheel
// areas stop, a host that goes away, and the bar's picture.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "tests/app/ui/GestureInput.h"
#include "tests/app/ui/Widgets.h"

namespace {
namespace ScrollbarTestLocal {

using json = nlohmann::json;
using namespace widgettest;
using namespace uitest;

// A host at (100, 100) of 200 x 400 showing 1200 px of content; its bar at
// x 300, y 100, 20 wide: up box y 100..120, down box 480..500, track 120..480.
constexpr double kX = 100, kY = 100, kW = 200, kH = 400, kTotal = 1200, kBarX = 300;

struct Scroll {
    ZVRValue host, bar;
};

Scroll Make(double total = kTotal, double offset = 0, double h = kH) {
    const ZVRValue host = widgettest::Make(ObjectNamed("ob_harness_recorder"), kX, kY);
    SetFields(host, {{"w", Num(kW)},
                     {"h", Num(h)},
                     {"surface_total_h", Num(total)},
                     {"draw_y_offset", Num(offset)},
                     {"update", ZVRValue::Bool(false)}});
    const ZVRValue bar = widgettest::Make(ObjectNamed("ob_scrollbar"), kBarX, kY, {}, "la_10");
    SetFields(bar, {{"h", Num(h)}, {"parent_id", host}});
    Call(g_Func_event_user, {Num(0)}, tovarin::rt::InstanceOf(bar));
    return {host, bar};
}

void Play(const std::vector<Frame>& frames) { Harness_Act(json(uitest::Play(frames)).dump()); }
void Wheel(const char* way) { Harness_Act(json::array({{{"wheel", way}}, {{"steps", 1}}}).dump()); }
double Offset(const Scroll& s) { return NumberOfField(s.host, "draw_y_offset"); }

constexpr const char* kRecorder = R"({"recorder": true})";

TEST(Scrollbar, TheThumbFollowsTheContentAndTheOffset) {
    struct Case {
        const char* name;
        double h, total, offset;
        bool show;
        double barH, barY;
    } const cases[] = {
        {"at the top", 400, 1200, 0, true, 120, 0},
        {"at the end: its bottom on the down box", 400, 1200, -800, true, 120, 240},
        {"past the end: over the down box", 400, 1200, -1000, true, 120, 260},
        {"a short bar: the track wins over the minimum", 60, 1200, 0, true, 20, 0},
        {"long content: the minimum", 400, 100000, 0, true, 25, 0},
        {"content that fits: hidden, thumb untouched", 400, 400, 0, false, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json got;
        Harness_Run(kRecorder, [&](const HarnessFrames&) {
            const Scroll s = Make(c.total, c.offset, c.h);
            got = {TruthOf(s.bar, "bar_show"), NumberOfField(s.bar, "bar_h"), NumberOfField(s.bar, "bar_y")};
        });
        EXPECT_EQ(got, json({c.show, c.barH, c.barY}));
    }
}

TEST(Scrollbar, PressesStepByArrowOrPageClampedAndFloored) {
    struct Case {
        const char* name;
        double line, offset;
        int y;
        double after;
    } const cases[] = {
        {"the up box", 16, -400, 110, -384},
        {"y + 20 on a bar 20 wide is the up box, not a page", 16, -400, 120, -384},
        {"the down box", 16, -400, 490, -416},
        {"the track above the thumb pages up", 16, -800, 200, -440},
        {"the track below the thumb pages down", 16, 0, 400, -360},
        {"the thumb's top edge pages up", 16, -400, 240, -40},
        {"never past the top", 16, -5, 110, 0},
        {"never past the end", 16, -790, 490, -800},
        {"-12.5 is written -13", 12.5, 0, 490, -13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double after = 1;
        bool update = false;
        Harness_Run(kRecorder, [&](const HarnessFrames&) {
            tovarin::rt::SetGlobal("event_height_max", Num(c.line));
            const Scroll s = Make(kTotal, c.offset);
            Play({{0, 310, c.y, Left::Down}});
            after = Offset(s);
            update = TruthOf(s.host, "update");
            Play({{100, 310, c.y, Left::Up}});
        });
        EXPECT_EQ(after, c.after);
        EXPECT_TRUE(update);
    }
}

// Thumb at 120..240; dragged 60 px down: a quarter of its 240 px travel.
TEST(Scrollbar, ADragMovesTheOffsetWithTheThumbUntilAnyRelease) {
    std::vector<double> offsets;
    bool dragging = true;
    Harness_Run(kRecorder, [&](const HarnessFrames&) {
        const Scroll s = Make();
        Play({{0, 310, 130, Left::Down}});
        offsets.push_back(Offset(s));
        Play({{50, 310, 190}});
        offsets.push_back(Offset(s));
        Play({{100, 700, 2000}});  // far outside: the drag goes on, to the end
        offsets.push_back(Offset(s));
        Play({{150, 700, 190, Left::Up}});
        dragging = TruthOf(s.bar, "dragging");
        Play({{200, 310, 130}});
        offsets.push_back(Offset(s));
    });
    EXPECT_EQ(offsets, (std::vector<double>{0, -200, -800, -800}));
    EXPECT_FALSE(dragging);
}

TEST(Scrollbar, AThumbFillingItsTrackOrContentThatFitsWritesZero) {
    struct Case {
        const char* name;
        double h, total;
        int pressY, dragY;
    } const cases[] = {
        {"h 60: the thumb fills the track", 60, 1200, 130, 150},
        {"content that fits: an arrow", 400, 300, 490, 490},
        {"content that fits: the track", 400, 300, 300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double after = 1;
        bool shown = true;
        Harness_Run(kRecorder, [&](const HarnessFrames&) {
            const Scroll s = Make(c.total, -30, c.h);
            Play({{0, 310, c.pressY, Left::Down}, {50, 310, c.dragY}});
            after = Offset(s);
            shown = TruthOf(s.bar, "bar_show");
            Play({{100, 310, c.dragY, Left::Up}});
        });
        EXPECT_EQ(after, 0);
        EXPECT_EQ(shown, c.total > c.h);
    }
}

// Held on the track below the thumb: a page at the press, none at exactly
// 450 ms, one in the first frame after, then none once the thumb lies under
// the pointer.
TEST(Scrollbar, HoldingOnTheTrackPagesUntilTheThumbReachesThePointer) {
    std::vector<double> offsets;
    Harness_Run(kRecorder, [&](const HarnessFrames&) {
        const Scroll s = Make();
        for (const Frame& f : std::vector<Frame>{
                 {0, 310, 400, Left::Down}, {450, 310, 400}, {467, 310, 400}, {540, 310, 400}, {700, 310, 400}}) {
            Play({f});
            offsets.push_back(Offset(s));
        }
        // Moved to the track above the thumb, the repeats page back up.
        Play({{760, 310, 130}});
        offsets.push_back(Offset(s));
    });
    EXPECT_EQ(offsets, (std::vector<double>{-360, -360, -720, -720, -720, -360}));
}

TEST(Scrollbar, TheWheelStepsThreeLinesOverTheHostAndItsBar) {
    struct Case {
        const char* name;
        const char* way;
        int x, y;
        double offset, after;
    } const cases[] = {
        {"down over the host", "down", 150, 300, -100, -154},
        {"up over the bar", "up", 315, 300, -100, -46},
        {"down near the end stops at it", "down", 150, 300, -790, -800},
        {"left of the host", "down", 99, 300, -100, -100},
        {"below the host", "down", 150, 501, -100, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double after = 1;
        Harness_Run(kRecorder, [&](const HarnessFrames&) {
            tovarin::rt::SetGlobal("event_height_max", Num(18));
            const Scroll s = Make(kTotal, c.offset);
            PointerAt(c.x, c.y);
            Wheel(c.way);
            after = Offset(s);
        });
        EXPECT_EQ(after, c.after);
    }
}

// An open window stops presses (not even the hold is touched) but not the
// wheel, nor the repeats of a hold armed before it opened.
TEST(Scrollbar, AWindowBlocksPressesButNotHoldsOrTheWheel) {
    std::vector<double> offsets;
    double timer = 0, after = 0;
    bool dragging = true;
    Harness_Run(kRecorder, [&](const HarnessFrames&) {
        tovarin::rt::SetGlobal("event_height_max", Num(16));
        const Scroll s = Make(kTotal, -400);
        Play({{0, 310, 490, Left::Down}});  // -416
        widgettest::Make(kQuestion, 900, 600);
        Play({{467, 310, 490}});  // the hold repeats: -432
        offsets.push_back(Offset(s));
        timer = NumberOfField(s.bar, "hold_timer");
        Play({{500, 250, 300, Left::Up}});
        widgettest::Make(kQuestion, 900, 600);
        // On the thumb (y 250..370 now): no drag; the hold is left as it was.
        Play({{1000, 310, 300, Left::Down}});
        dragging = TruthOf(s.bar, "dragging");
        after = NumberOfField(s.bar, "hold_timer");
        offsets.push_back(Offset(s));
        Play({{1100, 250, 300, Left::Up}});
        widgettest::Make(kQuestion, 900, 600);
        PointerAt(150, 300);
        Wheel("up");
        offsets.push_back(Offset(s));
    });
    EXPECT_EQ(offsets, (std::vector<double>{-432, -432, -384}));
    EXPECT_FALSE(dragging);
    EXPECT_EQ(after, timer);
}

// Where another view owns the wheel, no other bar moves.
TEST(Scrollbar, TheWheelStopsOverTheDaysGridTheSidebarAndAnOpenDatePicker) {
    struct Case {
        const char* name;
        double room;
    } const cases[] = {{"the days grid", 4}, {"the sidebar band", 1}, {"an open date picker", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double after = 1, own = 1;
        Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
            Call(g_Func_room_goto, {Num(c.room)});
            frames(2);
            tovarin::rt::SetGlobal("event_height_max", Num(16));
            const Scroll s = Make(kTotal, -100);
            const std::string name = c.name;
            Scroll sidebarOwn{};
            if (name == "the days grid") {
                // The room places its view; here it lies under the pointer.
                const ZVRValue days = Call(g_Func_instance_find, {Num(ObjectNamed("ob_days")), Num(0)});
                SetFields(days, {{"w", Num(400)}, {"h", Num(400)}, {"x", Num(50)}, {"y", Num(50)}});
            } else if (name == "the sidebar band") {
                // The sidebar's own bar scrolls; the panel's under it does not.
                const ZVRValue sidebar = widgettest::Make(ObjectNamed("ob_calendar_course_selector"), 140, 0);
                tovarin::rt::SetGlobal("calendar_course_selector_show", ZVRValue::Bool(true));
                tovarin::rt::SetGlobal("ob_calendar_course_selector_width", Num(100));
                sidebarOwn = Make(kTotal, -100);
                SetFields(sidebar, {{"x", Num(140)}, {"scrollbar_id", sidebarOwn.bar}});
            } else {
                // The tab bar and the editor of the room (made when the room has none),
                // with one row whose due-date picker is open under the pointer: a
                // stand-in holding the two fields the bar reads.
                auto first = [](const char* object) {
                    const int index = ObjectNamed(object);
                    if (!Truthy(Call(g_Func_instance_exists, {Num(index)}))) widgettest::Make(index, 0, 0);
                    return Call(g_Func_instance_find, {Num(index), Num(0)});
                };
                SetFields(first("ob_view_picker"), {{"selection", Num(0)}});
                const ZVRValue dates = widgettest::Make(ObjectNamed("ob_harness_recorder"), 600, 600);
                SetFields(dates, {{"mode", Num(1)}, {"mouse_hover", ZVRValue::Bool(true)}});
                SetFields(first("ob_course_editor"),
                          {{"list", tovarin::rt::Array({Num(0)})}, {"due_date_id", tovarin::rt::Array({dates})}});
            }
            PointerAt(150, 300);
            Wheel("down");
            after = Offset(s);
            if (name == "the sidebar band") own = Offset(sidebarOwn);
        });
        EXPECT_EQ(after, -100);
        if (std::string(c.name) == "the sidebar band") {
            EXPECT_EQ(own, -148);
        }
    }
}

// The bar reads nothing of a host that is gone and goes at its next event.
TEST(Scrollbar, AHostDestroyedUnderABarGivesNoScriptError) {
    bool barLeft = true;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        const Scroll s = Make();
        Call(g_Func_instance_destroy, {s.host});
        PointerAt(310, 110);
        Wheel("down");
        Play({{0, 310, 110, Left::Down}, {500, 310, 110, Left::Up}});
        frames(2);
        barLeft = Truthy(Call(g_Func_instance_exists, {s.bar}));
    });
    EXPECT_FALSE(barLeft);
}

// Over a host of h 400 and 1200 of content at the top: the thumb at y + 20
// to y + 140 in `color`, the track in a light tint of it, the hovered up box
// in a stronger one; `draw_end` draws it again over the Draw pass.
TEST(Scrollbar, ItsPictureHasTrackThumbBoxesAndHoverTint) {
    HarnessFrame f, hovered;
    uint32_t colour = 0, track = 0, strong = 0, accent = 0;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(700, 700);
        const Scroll s = Make();
        frames(1);
        f = Shot("scrollbar");
        PointerAt(310, 110);
        frames(1);
        hovered = Shot("scrollbar_hovered");
        colour = Colour(Field(s.bar, "color"));
        accent = GlobalColour("accent");
        const double a = Number(Global("alpha_highlight"));
        track = Merge(colour, accent, a);
        strong = Merge(colour, accent, 2 * a);
    });
    EXPECT_EQ(*f.At(310, kY + 80), colour) << "the thumb";
    EXPECT_EQ(*f.At(310, kY + 300), track) << "the track";
    EXPECT_EQ(*f.At(303, kY + 5), colour) << "the up box, not hovered";
    EXPECT_EQ(*hovered.At(303, kY + 5), strong) << "the up box, hovered";
    EXPECT_EQ(*hovered.At(303, kY + 395), colour) << "the down box, not hovered";
    EXPECT_EQ(*f.At(310, kY + 10), accent) << "the up arrow";
    EXPECT_EQ(*f.At(310, kY + 390), accent) << "the down arrow";
    EXPECT_TRUE(InkNear(f, int(kBarX + 1), int(kY + 200), accent, 1) == false) << "the track has no outline";
    EXPECT_TRUE(InkNear(f, int(kBarX + 1), int(kY + 60), accent, 1)) << "the thumb's outline";
}

// A horizontal bar mirrors the vertical one along x: a host 400 wide over
// 1200 of content, its bar below it at (100, 500), 400 long and 20 thick.
TEST(Scrollbar, AHorizontalBarScrollsTheHostAlongX) {
    json got;
    Harness_Run(kRecorder, [&](const HarnessFrames&) {
        tovarin::rt::SetGlobal("event_height_max", Num(16));
        const ZVRValue host = widgettest::Make(ObjectNamed("ob_harness_recorder"), kX, kY);
        SetFields(host, {{"w", Num(400)}, {"h", Num(kH)}, {"surface_total_w", Num(1200)}, {"draw_x_offset", Num(0)}});
        const ZVRValue bar = widgettest::Make(ObjectNamed("ob_scrollbar"), kX, kY + kH, {}, "la_10");
        SetFields(bar, {{"vertical", ZVRValue::Bool(false)}, {"w", Num(400)}, {"h", Num(20)}, {"parent_id", host}});
        Call(g_Func_event_user, {Num(0)}, tovarin::rt::InstanceOf(bar));
        got["layout"] = {TruthOf(bar, "bar_show"), NumberOfField(bar, "bar_w"), NumberOfField(bar, "bar_x")};
        Play({{0, 490, 510, Left::Down}, {100, 490, 510, Left::Up}});  // the right box
        got["right box"] = NumberOfField(host, "draw_x_offset");
        Play({{200, 400, 510, Left::Down}, {300, 400, 510, Left::Up}});  // the track right of the thumb
        got["page"] = NumberOfField(host, "draw_x_offset");
        // The thumb, now at x 120 + 112.8 = 232.8 to 352.8, dragged 50 px on:
        // (50 + 112.8) / 240 of the 800 px, floored.
        Play({{400, 250, 510, Left::Down}, {450, 300, 510}, {500, 300, 510, Left::Up}});
        got["drag"] = NumberOfField(host, "draw_x_offset");
        PointerAt(300, 300);
        Wheel("up");
        got["wheel"] = NumberOfField(host, "draw_x_offset");
    });
    EXPECT_EQ(got["layout"], json({true, 120, 0}));
    EXPECT_EQ(got["right box"], -16);
    EXPECT_EQ(got["page"], -376);
    EXPECT_EQ(got["drag"], -543);
    EXPECT_EQ(got["wheel"], -495);
}

// The body colour is the theme's at creation; a later change leaves it.
TEST(Scrollbar, ItsBodyColourIsFixedByTheThemeAtCreation) {
    json got;
    Harness_Run(kRecorder, [&](const HarnessFrames&) {
        const uint32_t primary = 0x303030;
        tovarin::rt::SetGlobal("primary", Num(primary));
        tovarin::rt::SetGlobal("dark_mode", ZVRValue::Bool(false));
        const Scroll light = Make();
        tovarin::rt::SetGlobal("dark_mode", ZVRValue::Bool(true));
        const Scroll dark = Make();
        tovarin::rt::SetGlobal("primary", Num(0x101010));
        got = {Colour(widgettest::Field(light.bar, "color")) == primary,
               Colour(widgettest::Field(dark.bar, "color")) == Merge(primary, kWhite, 0.1)};
    });
    EXPECT_EQ(got, json({true, true}));
}

}  // namespace ScrollbarTestLocal
}  // namespace

// The strip's rows height in its Draw Begin: the lowest bottom of every
// box's pieces, kept for a box between frames while nothing it was read
// from changed, and read again after any change to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "tests/app/daysview/DaysScene.h"
#include "tests/app/harness/Harness.h"

namespace {

using namespace daysscene;

constexpr double kPadding = 2;

void DrawBegin(const ZVRValue& strip) {
    tovarin::rt::RunScript(ktl_Object_ob_days_top_Draw_72, tovarin::rt::InstanceOf(strip));
}

// A piece list in the strip's form: each piece's first element is its
// column (-1: a box with no piece shown), the second its top.
ZVRValue Pieces(std::vector<double> tops) {
    ZVRValue pieces = Array({});
    for (size_t i = 0; i < tops.size(); ++i) tovarin::rt::SetElement(pieces, int(i), Array({N(0), N(tops[i])}));
    return pieces;
}

// The rows height from scratch: every live box's pieces and calendar now.
double RowsFromScratch() {
    double height = 0;
    for (int i = 0; i < Count(kDayEvent); ++i) {
        const ZVRValue box = Find(kDayEvent, i);
        const ZVRValue pieces = Get(box, "draw_array");
        if (tovarin::rt::Length(pieces) == 0) continue;
        if (Number(tovarin::rt::Element(tovarin::rt::Element(pieces, 0), 0)) == -1) continue;
        const double rowH = Number(Get(Get(box, "calendar"), "event_height"));
        for (int p = 0; p < tovarin::rt::Length(pieces); ++p)
            height = std::max(height, Number(tovarin::rt::Element(tovarin::rt::Element(pieces, p), 1)) + rowH);
    }
    return height + kPadding;
}

struct Scene {
    ZVRValue box, other, calendar;
};

TEST(StripRows, AKeptBottomFollowsEveryChangeToWhatItIsMadeOf) {
    using Change = void (*)(const Scene&);
    struct Case {
        const char* name;
        Change change;
    } const cases[] = {
        {"nothing", [](const Scene&) {}},
        {"a piece's top written in place",
         [](const Scene& s) {
             ZVRValue piece = tovarin::rt::Element(Get(s.box, "draw_array"), 1);
             tovarin::rt::SetElement(piece, 1, N(90));
         }},
        {"a piece added in place",
         [](const Scene& s) {
             ZVRValue pieces = Get(s.box, "draw_array");
             tovarin::rt::SetElement(pieces, 2, Array({N(0), N(120)}));
         }},
        {"the pieces replaced", [](const Scene& s) { Set(s.box, "draw_array", Pieces({5})); }},
        {"the first piece shown nowhere",
         [](const Scene& s) {
             ZVRValue piece = tovarin::rt::Element(Get(s.box, "draw_array"), 0);
             tovarin::rt::SetElement(piece, 0, N(-1));
         }},
        {"the calendar's row height", [](const Scene& s) { Set(s.calendar, "event_height", N(70)); }},
        {"another calendar",
         [](const Scene& s) {
             const ZVRValue taller = Calendar(1);
             Set(taller, "event_height", N(80));
             Set(s.box, "calendar", taller);
         }},
        {"the lower box destroyed", [](const Scene& s) { apptest::Builtin("instance_destroy", {s.box}); }},
        {"a new box", [](const Scene& s) { Set(EventBox(s.calendar, 0, 0, "new"), "draw_array", Pieces({150})); }},
    };
    std::vector<double> seen, wanted;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        frames(1);
        const DaysView view = MakeDaysView(7, 700);
        // No height of its own to grow to: the rows alone set the total.
        Set(view.top, "h_min", N(1));
        Set(view.top, "h_max", N(1));
        Set(view.top, "h", N(1));
        for (const Case& c : cases) {
            apptest::Builtin("instance_destroy", {N(kDayEvent)});
            const ZVRValue calendar = Calendar(0);
            Set(calendar, "event_height", N(20));
            const Scene scene{EventBox(calendar, 0, 0, "low"), EventBox(calendar, 1, 1, "high"), calendar};
            Set(scene.box, "draw_array", Pieces({10, 40}));
            Set(scene.other, "draw_array", Pieces({0}));
            // Draw End clears the strip's `update`, which would otherwise
            // repaint it, and ask every box to paint (a write to each), in
            // every Draw Begin.
            DrawBegin(view.top);
            Set(view.top, "update", B(false));
            DrawBegin(view.top);  // this one keeps every box's bottom
            Set(view.top, "update", B(false));
            c.change(scene);
            DrawBegin(view.top);
            seen.push_back(Number(Get(view.top, "surface_total_h")));
            wanted.push_back(RowsFromScratch());
        }
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], wanted[i]) << cases[i].name;
}

}  // namespace

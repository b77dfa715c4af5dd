// The course chips' painting read back from frames: the progress overlay's
// share (every list entry counts), no overlay and no surface for an empty
// list, the late border, the icons of pinned and completed items, the
// highlight under the pointer and for the open panel's chip, bars without
// text or icon, and a hidden row painted only in its day's window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/harness/HarnessFrame.h"
#include "tests/app/month/MonthChipScene.h"

namespace {

using namespace chipscene;

// Expected paint colours as plain numbers, so they can be compared after the run has ended. `bar`
// is the course's own colour and needs no run; the other three come from the program's globals and
// scripts, so Read() has to be called inside one.
struct Colours {
    double bar = kColour, overlay = 0, selected = 0, primary = 0;
};
Colours Read() {
    Colours c;
    // The overlay mixes the primary colour with the bar's by alpha_highlight: an amount of 0 would
    // give plain primary, 1 the plain bar.
    c.overlay = Number(apptest::Builtin("merge_colour", {Global("primary"), N(kColour), Global("alpha_highlight")}));
    c.selected = Number(apptest::Script(ktl_Script_sc_color_selected, {N(kColour)}));
    c.primary = Number(Global("primary"));
    return c;
}

// The pixels of the chip's icon place, left to right and top to bottom.
std::vector<uint32_t> IconPixels(const HarnessFrame& f, const Rect& r) {
    std::vector<uint32_t> out;
    // The icon place is the square at the chip's right end, as wide as the chip is high. With x1 =
    // 200 and a height of 20, the inset columns run from 182 to 197.
    const double h = r.y1 - r.y0;
    // A pixel outside the frame is recorded as 0, which differs from kColour and so counts as ink
    // in the icon test.
    for (int y = int(r.y0) + 3; y < int(r.y1) - 1; ++y)
        for (int x = int(r.x1 - h) + 2; x < int(r.x1) - 2; ++x) out.push_back(f.At(x, y).value_or(0));
    return out;
}

// Looks for pure red (255 in the lowest byte) in four columns around the left edge at mid height,
// since the edge may fall between pixels: x0 = 100.6 scans 99 to 102. The match is exact, and a
// column outside the frame does not match.
bool RedEdge(const HarnessFrame& f, const Rect& r) {
    bool red = false;
    for (int x = int(r.x0) - 1; x <= int(r.x0) + 2; ++x) red = red || f.At(x, r.MidY()) == uint32_t(255);
    return red;
}

// One row and what its chip must show. `late` stands for the red left edge, which the table
// expects only for a past day's row that is neither completed nor done in all its entries.
struct Case {
    const char* name;
    Item item;
    double at;  // the share of the bar's width probed for the overlay
    bool overlay, late;
};

// The overlay covers done entries over all entries, and each probe falls clearly on one side of
// its end. Two of three done ends at 0.67 and is probed at 0.6. One done entry plus a text ends at
// 0.5 and is probed at 0.4 and 0.6; were the text not counted, the overlay would fill the bar and
// the 0.6 probe would hit it.
TEST(MonthChipDrawing, ProgressOverlayAndLateBorder) {
    // In the order of their days: the scheduler keeps pins that follow the
    // course's order.
    const std::vector<Case> cases = {
        {"all done on a past day", {"A", Day(11, 3), {N(1), N(1)}}, 0.9, true, false},
        {"one of two done on a past day", {"A", Day(11, 5), {N(1), N(0)}}, 0.25, true, true},
        {"completed on a past day", {"A", Day(11, 6), {N(0)}, Day(11, 6)}, 0.25, false, false},
        {"one of two done today", {"A", Day(11, 11), {N(1), N(0)}}, 0.25, true, false},
        {"two of three done", {"A", Day(11, 17), {N(1), N(1), N(0)}}, 0.6, true, false},
        {"a text entry counts in the size", {"A", Day(11, 19), {N(1), Text("note")}}, 0.4, true, false},
        {"a text entry counts in the size, beyond half", {"A", Day(11, 20), {N(1), Text("note")}}, 0.6, false, false},
        {"an empty list", {"A", Day(11, 24), {}}, 0.25, false, false},
    };
    HarnessFrame frame;
    Colours colours;
    std::vector<Rect> rects;
    std::vector<bool> surfaces;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        EnterNovember(frames);
        std::vector<Item> items;
        for (const Case& c : cases) items.push_back(c.item);
        MakeCourse(frames, items);
        // Parks the pointer away from the chips, because a chip under it is painted in the
        // highlight colour and the probes would miss both expected ones.
        Pointer(2, 760);
        frames(2);
        colours = Read();
        // Rows were made in case order, so index i means the same case in `cases`, `rects` and
        // `surfaces`.
        for (size_t i = 0; i < cases.size(); ++i) {
            const ZVRValue chip = ChipOfRow(int(i));
            rects.push_back(ChipRect(chip));
            surfaces.push_back(Number(apptest::Builtin("surface_exists", {Get(chip, "surface")})) != 0);
        }
        frame = Harness_Frame();
        frame.SavePNG("month_chips");
    });
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Rect& r = rects[i];
        // For a bar from 100 to 200, a share of 0.25 probes x = 125, three pixels below the chip's
        // top.
        const std::optional<uint32_t> probe = frame.At(r.x0 + (r.x1 - r.x0) * cases[i].at, r.y0 + 3);
        EXPECT_TRUE(Near(probe, cases[i].overlay ? colours.overlay : colours.bar)) << std::hex << probe.value_or(0);
        EXPECT_EQ(RedEdge(frame, r), cases[i].late);
        // Holds for the empty list alone: the other cases without an overlay at their probe do
        // have entries, and nothing is claimed about their surfaces.
        if (!cases[i].overlay && cases[i].item.progress.empty()) {
            EXPECT_FALSE(surfaces[i]);
        }
    }
}

TEST(MonthChipDrawing, IconsTellCompletedFromPinned) {
    HarnessFrame frame;
    Rect completed{}, pinned{}, both{};
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        EnterNovember(frames);
        const ZVRValue course = MakeCourse(
            frames,
            {{"X", Day(11, 24), {}, Day(11, 2)}, {"Y", Day(11, 25), {}, -1}, {"Z", Day(11, 26), {}, Day(11, 2)}});
        // The completed item without its pin, kept on its day.
        ZVRValue content = Get(course, "course_content");
        ZVRValue row = Element(content, 0);
        // Element 3 of a row is its pinned date, -1 for none. The pin is removed after planning
        // and no re-plan follows, so the chip keeps its place.
        tovarin::rt::SetElement(row, 3, N(-1));
        tovarin::rt::SetElement(content, 0, row);
        Set(course, "course_content", content);
        Pointer(2, 760);
        Set(First(kMonth), "update", B(true));
        frames(1);
        completed = ChipRect(ChipOfRow(0)), pinned = ChipRect(ChipOfRow(1)), both = ChipRect(ChipOfRow(2));
        frame = Harness_Frame();
    });
    // The icons' ink (the cells' fractional edges may move one by a pixel).
    const auto ink = [&](const Rect& r) {
        int n = 0;
        for (uint32_t v : IconPixels(frame, r)) n += v != uint32_t(kColour);
        return n;
    };
    EXPECT_GT(ink(completed), 0);
    EXPECT_GT(ink(pinned), 0);
    // A row both completed and pinned must show as much ink as a merely pinned one; the completed
    // icon appears once the pin is gone.
    EXPECT_EQ(ink(pinned), ink(both));
    EXPECT_NE(ink(completed), ink(pinned));
}

TEST(MonthChipDrawing, HighlightUnderThePointerOrForTheOpenPanel) {
    struct Case {
        const char* name;
        bool panelOnOther;
        bool hoveredLit, otherLit;
    };
    for (const Case c : {Case{"no panel", false, true, false}, Case{"panel open on the other", true, false, true}}) {
        SCOPED_TRACE(c.name);
        HarnessFrame frame;
        Colours colours;
        Rect hovered{}, other{};
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            EnterNovember(frames);
            // Neither row has progress entries, so no overlay colours the probed pixels.
            MakeCourse(frames, {{"H", Day(11, 17)}, {"O", Day(11, 19)}});
            colours = Read();
            hovered = ChipRect(ChipOfRow(0)), other = ChipRect(ChipOfRow(1));
            // With the panel open on the other chip, the highlight belongs to that chip, and the
            // hovered one must stay unlit.
            if (c.panelOnOther) Set(First(kCourseDetails), "active_event", ChipOfRow(1));
            Pointer(hovered.x0 + 40, hovered.MidY());
            Set(First(kMonth), "update", B(true));
            frames(1);
            frame = Harness_Frame();
        });
        const auto lit = [&](const Rect& r) { return Near(frame.At(r.x0 + 60, r.y0 + 3), colours.selected); };
        EXPECT_EQ(lit(hovered), c.hoveredLit);
        EXPECT_EQ(lit(other), c.otherLit);
    }
}

TEST(MonthChipDrawing, BarsOnlyShowNoTextAndNoIcon) {
    HarnessFrame frame;
    Rect r{};
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        EnterNovember(frames);
        const ZVRValue course = MakeCourse(frames, {{"Wide title here", Day(11, 17)}});
        // Has to follow MakeCourse, which sets bars_only to false; the drawing script then runs
        // again with the new value.
        Set(course, "bars_only", B(true));
        apptest::Script(ktl_Script_sc_ob_month_process_drawing);
        Pointer(2, 760);
        frames(1);
        r = ChipRect(ChipOfRow(0));
        frame = Harness_Frame();
    });
    // Counts pixels inside the edges that are not exactly the bar's colour. A pixel outside the
    // frame counts too, as an empty optional differs from any value.
    int other = 0;
    for (int y = int(r.y0) + 3; y < int(r.y1) - 2; ++y)
        for (int x = int(r.x0) + 3; x < int(r.x1) - 3; ++x) other += frame.At(x, y) != uint32_t(kColour);
    EXPECT_EQ(other, 0);
}

TEST(MonthChipDrawing, AHiddenRowIsPaintedOnlyInItsDaysWindow) {
    // Both start as the opposite of what is expected, so a run that never sets them fails.
    bool onGrid = true, inWindow = false;
    Harness_Run(kFixture, [&](const HarnessFrames& frames) {
        EnterNovember(frames);
        std::vector<Item> items;
        for (int i = 0; i < 10; ++i) items.push_back({"Full", Day(11, 18)});
        MakeCourse(frames, items);
        // Ten rows on one day overfill its cell; the chip with the highest draw_order is the one
        // taken as hidden. -4 means none chosen yet, so the first chip is accepted without reading
        // a field of it.
        ZVRValue hidden = N(-4);
        for (const ZVRValue& c : Chips())
            if (Number(hidden) < 0 || Num(c, "draw_order") > Num(hidden, "draw_order")) hidden = c;
        const Rect r = ChipRect(hidden);
        Pointer(2, 760);
        frames(1);
        onGrid = Near(Harness_Frame().At(r.x0 + 40, r.y0 + 3), kColour);
        // 1 November 2026 is a Sunday, so in weeks starting on Sunday the 18th is cell 17, counted
        // from 0. The same pixel is probed before and after.
        OpenWindow(17);
        apptest::Script(ktl_Script_sc_ob_month_process_drawing);
        frames(1);
        inWindow = Near(Harness_Frame().At(r.x0 + 40, r.y0 + 3), kColour);
        Harness_Frame().SavePNG("month_chip_window");
    });
    EXPECT_FALSE(onGrid);
    EXPECT_TRUE(inWindow);
}

}  // namespace

namespace {

// The overlay's own surface: made a pixel larger, corrected by the next
// painting, and freed with a chip that a re-plan renews or replaces; a
// re-plan that leaves the chip showing what it showed keeps it, to paint
// into again rather than make anew.
TEST(MonthChipDrawing, TheOverlaySurfaceIsCorrectedAndFreedWithItsChip) {
    struct Case {
        const char* name;
        std::function<void(const ZVRValue& course)> change;
        bool freed;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](const ZVRValue&) {}, false},
        {"the row renamed",
         [](const ZVRValue& course) {
             ZVRValue content = Get(course, "course_content");
             ZVRValue item = Element(content, 0);
             tovarin::rt::SetElement(item, 0, Text("Renamed"));
             tovarin::rt::SetElement(content, 0, item);
             Set(course, "course_content", content);
         },
         true},
        {"the row moved to another day",
         [](const ZVRValue& course) {
             ZVRValue content = Get(course, "course_content");
             ZVRValue item = Element(content, 0);
             tovarin::rt::SetElement(item, 3, N(Day(11, 18)));
             tovarin::rt::SetElement(content, 0, item);
             Set(course, "course_content", content);
         },
         true},
        {"a note written into the chip", [](const ZVRValue&) { Set(ChipOfRow(0), "note", Text("Essay")); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double first = 0, next = 0, share = 0;
        bool freed = false;
        Harness_Run(kFixture, [&](const HarnessFrames& frames) {
            EnterNovember(frames);
            const ZVRValue course = MakeCourse(frames, {{"A", Day(11, 17), {N(1), N(0)}}});
            const ZVRValue chip = ChipOfRow(0);
            // The surface's final width, with one of two entries done: a chip of w 100 and indent
            // 3 gives floor(48.5) = 48, so the first painting makes 49 and the second corrects it
            // to 48.
            share = std::floor((Num(chip, "w") - Num(chip, "indent")) * 0.5);
            // Painted once already: make it anew and paint twice.
            apptest::Builtin("surface_free", {Get(chip, "surface")});
            Set(First(kMonth), "update", B(true));
            frames(1);
            first = Number(apptest::Builtin("surface_get_width", {Get(chip, "surface")}));
            Set(chip, "update", B(true));
            frames(1);
            next = Number(apptest::Builtin("surface_get_width", {Get(chip, "surface")}));
            // Keeps the surface's number before the change, as the re-plan may renew or replace
            // the chip that holds it.
            const ZVRValue surface = Get(chip, "surface");
            c.change(course);
            apptest::Script(ktl_Script_sc_ai_change, {B(true), B(true)});  // before the chip paints again
            freed = Number(apptest::Builtin("surface_exists", {surface})) == 0;
        });
        EXPECT_EQ(first, share + 1);
        EXPECT_EQ(next, share);
        EXPECT_EQ(freed, c.freed);
    }
}

}  // namespace

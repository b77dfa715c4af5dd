// The month room with three spans painted headless and written to
// month_spans.png: a one-day event, an event crossing into the next week and
// a hovered all-day event, with the day window open on a day of the
// crossing event and its copy in front of the window.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tests/app/month/SpanScene.h"

namespace {

using namespace spanscene;

constexpr double kOther = 0x40A060;

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// The room rectangle of segment i of a span, up to where its fill ends.
Rect GridSegment(const ZVRValue& month, const ZVRValue& span, int i, double height) {
    const double ox = Num(month, "x"), oy = Num(month, "y") - Num(month, "header_h");
    const bool after = Seg(span, i, 4) != 0;
    return {ox + Seg(span, i, 0), oy + Seg(span, i, 1), Seg(span, i, 2) - (after ? 0 : Num(span, "indent")), height};
}

// The share of the rectangle's pixels (a pixel in from its edges) of the colour.
double Share(const HarnessFrame& frame, const Rect& r, uint32_t colour) {
    int hits = 0, all = 0;
    for (double y = std::ceil(r.y) + 1; y < r.y + r.h - 1; ++y)
        for (double x = std::ceil(r.x) + 1; x < r.x + r.w - 1; ++x) {
            ++all;
            hits += frame.At(x, y) == std::optional<uint32_t>(colour);
        }
    return all ? double(hits) / all : 0;
}

TEST(MonthSpansPicture, SpansArrowsTextsAndTheCopyOverTheWindow) {
    HarnessFrame frame;
    Rect oneDay, crossing, hovered, copy;
    double tipX = 0, tipY = 0, rowTop = 0, page = 0, lit = 0, cellRight = 0, height = 0;
    int lastSegment = 0;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        const ZVRValue month = First(kMonth);
        const double V = Num(month, "view_start_date");
        const ZVRValue calendar = Calendar("c1"), other = Calendar("c2");
        Set(calendar, "color", N(kColour));
        Set(other, "color", N(kOther));
        ZVRValue crossingRow = Row(V + 11, V + 15, calendar, "Field trip");
        tovarin::rt::SetElement(crossingRow, 2, N(540));
        tovarin::rt::SetElement(crossingRow, 3, N(1439));
        ZVRValue allDay = Row(V + 23, V + 23, other, "Holiday");
        tovarin::rt::SetElement(allDay, 2, N(0));
        tovarin::rt::SetElement(allDay, 3, N(1439));
        SetStore(Array({Row(V + 9, V + 9, calendar, "Gym"), crossingRow, allDay}));
        UserEvent(month, 0);
        const ZVRValue one = SpanOfRow(0), cross = SpanOfRow(1), hover = SpanOfRow(2);
        height = Num(calendar, "event_height");

        // The month's surface and its place on the screen, as the month
        // view's own drawing gives them.
        MonthSurface();
        Harness_Act(R"([{"create": {"object": "ob_harness_recorder", "layer": "la_9"}}])");
        HarnessRecorderDraw draw([](CInstance*) {
            const ZVRValue m = First(kMonth);
            apptest::Builtin("draw_surface", {Get(m, "surface"), N(Num(m, "x")), N(Num(m, "y") - Num(m, "header_h"))});
        });

        // The window open on the crossing event's last day, as its overflow
        // label opens it.
        OpenWindow(15);
        apptest::Builtin("instance_destroy", {N(kCopy)});
        for (const ZVRValue& span : {one, cross, hover}) UserEvent(span, 0);
        const ZVRValue c = Get(cross, "link_id");

        const Rect h = GridSegment(month, hover, 0, height);
        Pointer(h.x + h.w / 2, h.y + height / 2);
        frames(2);
        frame = Harness_Frame();
        frame.SavePNG("month_spans");

        oneDay = GridSegment(month, one, 0, height);
        crossing = GridSegment(month, cross, 0, height);
        hovered = GridSegment(month, hover, 0, height);
        copy = {Seg(c, 0, 0), Seg(c, 0, 1) + Num(c, "day_window_y_offset"), Seg(c, 0, 2), height};
        tipX = crossing.x + crossing.w, tipY = crossing.y + height / 2, rowTop = crossing.y;
        page = Number(Global("primary"));
        lit = Number(apptest::Script(ktl_Script_sc_color_selected, {N(kOther)}));
        cellRight = Num(month, "x") + Num(month, "w") / 7 * 3;  // the one-day span's cell, column 2
        lastSegment = Length(Get(cross, "draw_array")) - 1;
    });
    ASSERT_FALSE(frame.Empty());
    EXPECT_EQ(lastSegment, 1);

    // Mostly fill: the text and grips take the rest.
    EXPECT_GT(Share(frame, oneDay, uint32_t(kColour)), 0.5);
    EXPECT_GT(Share(frame, hovered, uint32_t(lit)), 0.5);
    EXPECT_GT(Share(frame, copy, uint32_t(kColour)), 0.5);

    // The first row of the crossing event ends in an arrow.
    EXPECT_EQ(frame.At(tipX - 2, tipY), std::optional<uint32_t>(uint32_t(kColour)));
    EXPECT_EQ(frame.At(tipX - 2, rowTop), std::optional<uint32_t>(uint32_t(page)));

    // The time starts at the text inset and holds ink.
    const auto ink = frame.BoundingBox({int(std::ceil(oneDay.x + 8)), int(std::ceil(oneDay.y)),
                                        int(oneDay.x + oneDay.w - 20), int(oneDay.y + height - 4)},
                                       uint32_t(kColour));
    ASSERT_TRUE(ink);
    EXPECT_NEAR(ink->x1, oneDay.x + 11, 1.5);

    // Nothing of the one-day span past its cell's right edge less the indent.
    const auto past = frame.BoundingBox(
        {int(std::ceil(cellRight - 10)), int(std::ceil(oneDay.y)), int(cellRight) - 1, int(oneDay.y + height)},
        uint32_t(page));
    EXPECT_FALSE(past);
}

}  // namespace

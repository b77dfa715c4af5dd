// The month span's painting into the month view's surface: shapes and
// arrows, the time and title, grips and centre handle, the rows the grid
// hides, fading and highlighting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/month/SpanScene.h"

namespace {

using namespace spanscene;

// Paints hand-made spans through the span's own Draw event onto the month's surface and compares
// single pixels with the expected colours. X and Y are the top left corner of the first segment on
// that surface, W its width and E its height. Each run enters the month, makes the surface live
// and cleared to the page colour, builds a span and only then draws, so an unpainted pixel reads
// as page. Spans get their segments directly, without the store or the month's layout, which lets
// a test choose rows and continuations freely.
constexpr double X = 100, Y = 50, W = 120, E = kHeight;

// What a probed pixel should be.
enum class Want { Fill, Page, Grey, NotGrey, Lit, Faded };

// dx and dy count from the segment's top left corner, so {W / 2, 2} is the middle of its width, 2
// px below the top edge.
struct Probe {
    double dx, dy;
    Want want;
};

// Handed to a case's make function, which may change the month before it returns the span; span is
// filled from that return value.
struct Ctx {
    ZVRValue month, calendar, span;
};

// One span and what its pixels must be. An indent of -1 means that the case does not check it.
struct Case {
    const char* name;
    bool barsOnly;
    std::function<ZVRValue(Ctx&)> make;  // the span's segments and fields
    std::vector<Probe> probes;
    bool textInk;  // whether a title or time inks the text band
    double indent = -1;
};

// A single segment at the probed place. before and after mark it as continued from or into another
// week, and row is its line within the day, counted from 0.
ZVRValue One(bool before = false, bool after = false, double row = 0) {
    return Array({Segment(X, Y, W, before, after, row)});
}

// A shown time shortens the bar: with an indent of 10 the fill ends at W - 10 = 110, so 115 is
// page, 108 is fill and the end grip sits at 106. An event from 0 to 1439 has indent 0 and its
// grip at 116. A continued end tapers to an arrow, so its corner is page while its middle is fill,
// and it carries no grip.
TEST(MonthSpanPaint, ShapesTextsGripsAndHighlights) {
    const std::vector<Case> cases = {
        {"an all-day event shows no time and reaches its full width",
         false,
         [](Ctx& c) { return SpanWith(c.calendar, One(), 0, 1439); },
         {{W - 2, 2, Want::Fill}, {4, E / 2, Want::Grey}, {W - 4, E / 2, Want::Grey}},
         false,
         0},
        {"an event ending at 1438 stops 10 px short and shows its time",
         false,
         [](Ctx& c) { return SpanWith(c.calendar, One(), 0, 1438); },
         {{W - 5, E / 2, Want::Page}, {W - 12, 2, Want::Fill}, {W - 14, E / 2, Want::Grey}},
         true,
         10},
        {"a continued row has arrows both ends and its title again",
         false,
         [](Ctx& c) { return SpanWith(c.calendar, One(true, true), 600, 660, "Lab"); },
         {{1, E / 2, Want::Fill},
          {1, 1, Want::Page},
          {W - 2, E / 2, Want::Fill},
          {W - 2, 1, Want::Page},
          {4, E / 2, Want::NotGrey},
          {W / 2, E - 1, Want::Grey},
          {W / 2, E - 3, Want::Grey}},
         true},
        {"a bars-only event has its shape and grips but no text",
         true,
         [](Ctx& c) { return SpanWith(c.calendar, One(), 600, 660, "Hidden words"); },
         {{W / 2, 2, Want::Fill}, {4, E / 2, Want::Grey}},
         false},
        {"a normal span in row 3 of four shown rows is not drawn",
         false,
         [](Ctx& c) {
             // Replaces the 10 set before make is called. With four rows shown, row 3 is the last
             // one, where a normal span is left out and a bars-only span is still drawn.
             Set(c.month, "items_max_shown", N(4));
             return SpanWith(c.calendar, One(false, false, 3));
         },
         {{W / 2, 2, Want::Page}, {4, E / 2, Want::Page}},
         false},
        {"a bars-only span in row 3 of four shown rows is drawn",
         true,
         [](Ctx& c) {
             Set(c.month, "items_max_shown", N(4));
             return SpanWith(c.calendar, One(false, false, 3));
         },
         {{W / 2, 2, Want::Fill}},
         false},
        {"a past event is faded 30 % towards the page",
         false,
         [](Ctx& c) {
             const ZVRValue s = SpanWith(c.calendar, One(), 0, 1439);
             // SpanWith ends a span five days ahead; only the end date is moved to yesterday here,
             // and the start stays today.
             Set(s, "end_date", N(Number(Global("today")) - 1));
             return s;
         },
         {{W / 2, 2, Want::Faded}},
         false},
        {"a hovered span while none is dragged is lit",
         false,
         [](Ctx& c) {
             const ZVRValue s = SpanWith(c.calendar, One(), 0, 1439);
             Set(s, "mouse_hover", B(true));
             return s;
         },
         {{W / 2, 2, Want::Lit}},
         false},
        {"the dragged span is lit",
         false,
         [](Ctx& c) {
             const ZVRValue s = SpanWith(c.calendar, One(), 0, 1439);
             Set(c.month, "dragging", s);
             return s;
         },
         {{W / 2, 2, Want::Lit}},
         false},
        {"a hovered span while another is dragged is not lit",
         false,
         [](Ctx& c) {
             const ZVRValue s = SpanWith(c.calendar, One(), 0, 1439);
             Set(s, "mouse_hover", B(true));
             // The other span lies 100 px lower, clear of the probes, and is never drawn itself;
             // it only occupies the dragging field.
             Set(c.month, "dragging", SpanWith(c.calendar, Array({Segment(X, Y + 100, W)})));
             return s;
         },
         {{W / 2, 2, Want::Fill}},
         false},
        {"a hovered span while the panel shows another event is not lit",
         false,
         [](Ctx& c) {
             const ZVRValue s = SpanWith(c.calendar, One(), 0, 1439);
             Set(s, "mouse_hover", B(true));
             // Hovering alone would light the span, as an earlier case shows; another event in the
             // panel takes that away.
             Set(First(kCalendarDetails), "active_event", SpanWith(c.calendar, Array({Segment(X, Y + 100, W)})));
             return s;
         },
         {{W / 2, 2, Want::Fill}},
         false},
        {"the span the panel shows is lit",
         false,
         [](Ctx& c) {
             const ZVRValue s = SpanWith(c.calendar, One(), 0, 1439);
             Set(First(kCalendarDetails), "active_event", s);
             return s;
         },
         {{W / 2, 2, Want::Lit}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> got, want;
        int ink = 0;
        double indent = -1;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            EnterMonth(frames);
            // The span is a placeholder until make returns the real one.
            Ctx ctx{First(kMonth), PaintCalendar(c.barsOnly), N(-4)};
            // Ten rows and no dragged span are the starting state. They are set before make runs,
            // so that a case can override either.
            Set(ctx.month, "items_max_shown", N(10));
            Set(ctx.month, "dragging", N(-1));
            const ZVRValue surface = MonthSurface();
            ctx.span = c.make(ctx);
            RunEvent(ktl_Object_ob_month_calendar_event_Draw_72, ctx.span);
            indent = Num(ctx.span, "indent");
            const double base = kColour;
            const double page = Number(Global("primary"));
            // The lit colour comes from the program's own script and the faded one from a 0.3
            // merge towards the page, so the expected values follow those rules instead of fixed
            // numbers.
            const double lit = Number(apptest::Script(ktl_Script_sc_color_selected, {N(base)}));
            const double faded = Number(apptest::Builtin("merge_colour", {N(base), Global("primary"), N(0.3)}));
            for (const Probe& p : c.probes) {
                const uint32_t at = Pixel(surface, X + p.dx, Y + p.dy);
                // One entry goes into got and one into want for each probe, so equal positions in
                // the two lists belong to the same probe.
                got.push_back(at);
                switch (p.want) {
                    case Want::Fill:
                        want.push_back(uint32_t(base));
                        break;
                    case Want::Page:
                        want.push_back(uint32_t(page));
                        break;
                    case Want::Grey:
                        want.push_back(kGrey);
                        break;
                    case Want::NotGrey:
                        // Any colour but grey passes, so the pixel is compared with itself. A grey
                        // pixel is compared with its complement, which can never equal it, and the
                        // test fails.
                        want.push_back(at == kGrey ? ~kGrey : at);
                        break;
                    case Want::Lit:
                        want.push_back(uint32_t(lit));
                        break;
                    case Want::Faded:
                        want.push_back(uint32_t(faded));
                        break;
                }
            }
            // The text band, from the text inset to well before the handle:
            // what is neither the span's fill nor the page.
            const uint32_t fill = Pixel(surface, X + W / 2, Y + 2);
            // The band is 12 rows by 60 columns, from Y to Y + 11 and X + 11 to X + 70. It begins
            // right of the start grip at X + 4 and ends above the handle, probed from E - 3 = 13
            // down, so neither counts as ink.
            for (double y = Y; y <= Y + E - 5; ++y)
                for (double x = X + 11; x <= X + 70; ++x) {
                    const uint32_t at = Pixel(surface, x, y);
                    ink += at != fill && at != uint32_t(page);
                }
            // Undoes what the two panel cases set, so that no span remains the panel's event after
            // the run.
            Set(First(kCalendarDetails), "active_event", N(-4));
        });
        EXPECT_EQ(got, want);
        EXPECT_EQ(ink > 0, c.textInk);
        if (c.indent >= 0) {
            EXPECT_EQ(indent, c.indent);
        }
    }
}

// The segments sit 40 px apart and are 16 px high, so they do not overlap. The first continues
// after, the last continues before and the middle one does both, which leaves one true start and
// one true end.
TEST(MonthSpanPaint, ThreeRowsHandleOnEachStartGripOnTheFirstEndGripOnTheLast) {
    std::vector<uint32_t> handle, startGrip, endGrip;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        Set(First(kMonth), "items_max_shown", N(10));
        const ZVRValue surface = MonthSurface();
        const ZVRValue span =
            SpanWith(PaintCalendar(), Array({Segment(X, Y, W, false, true), Segment(X, Y + 40, W, true, true),
                                             Segment(X, Y + 80, W, true, false)}));
        RunEvent(ktl_Object_ob_month_calendar_event_Draw_72, span);
        for (int i = 0; i < 3; ++i) {
            const double y = Y + 40 * i;
            handle.push_back(Pixel(surface, X + W / 2, y + E - 1));
            startGrip.push_back(Pixel(surface, X + 4, y + E / 2));
            // 10 is the indent of an event that shows its time and 4 the grip's distance from the
            // bar's end: 100 + 120 - 10 - 4 = 206.
            endGrip.push_back(Pixel(surface, X + W - 10 - 4, y + E / 2));
        }
    });
    EXPECT_EQ(handle, (std::vector<uint32_t>{kGrey, kGrey, kGrey}));
    EXPECT_EQ(startGrip[0], kGrey);
    EXPECT_NE(startGrip[1], kGrey);
    EXPECT_NE(startGrip[2], kGrey);
    EXPECT_NE(endGrip[0], kGrey);
    EXPECT_NE(endGrip[1], kGrey);
    EXPECT_EQ(endGrip[2], kGrey);
}

// The flags start at the failing values, so a run that stops early cannot pass.
TEST(MonthSpanPaint, ARepaintWaitsForARequestAndALiveSurface) {
    bool paintedWithoutRequest = true, keptRequest = false, paintedOnRequest = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        EnterMonth(frames);
        const ZVRValue month = First(kMonth);
        Set(month, "items_max_shown", N(10));
        const ZVRValue span = SpanWith(PaintCalendar(), One());
        // No surface yet: the request stays for the month's next repaint.
        Set(month, "surface", N(-1));
        Set(span, "update", B(true));
        RunEvent(ktl_Object_ob_month_calendar_event_Draw_72, span);
        keptRequest = Number(Get(span, "update")) != 0;

        const ZVRValue surface = MonthSurface();
        // Both the month's and the span's requests are cleared; the span's is still set from the
        // draw without a surface and would otherwise cause a repaint here.
        Set(month, "update", B(false));
        Set(span, "update", B(false));
        RunEvent(ktl_Object_ob_month_calendar_event_Draw_72, span);
        paintedWithoutRequest = Pixel(surface, X + W / 2, Y + 2) == uint32_t(kColour);
        // The surface, the span and the event are those of the draw before, so the request alone
        // accounts for the paint.
        Set(span, "update", B(true));
        RunEvent(ktl_Object_ob_month_calendar_event_Draw_72, span);
        paintedOnRequest = Pixel(surface, X + W / 2, Y + 2) == uint32_t(kColour);
    });
    EXPECT_TRUE(keptRequest);
    EXPECT_FALSE(paintedWithoutRequest);
    EXPECT_TRUE(paintedOnRequest);
}

}  // namespace

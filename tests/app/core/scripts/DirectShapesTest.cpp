// What the widgets draw straight (rectangles, triangles, lines, texts,
// stretched sprites and surfaces) lands on the same pixels as the built-in draws for the same
// arguments, the colour mix is the built-in's for each kind of value, and a
// built-in replaced in the function table is the one that draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/DirectShapes.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using tovarin::rt::Num;
using tovarin::rt::Number;
using tovarin::rt::Text;

// Draws each case twice on the same small surface, once through the built-in and once through the
// direct routine, and compares the two sets of pixels read back. The colour mix has no pixels to
// compare, so its returned value and kind are compared instead. A last test puts spies in place of
// the built-ins and checks that the direct routines hand their calls over to them. Surfaces are
// made, used and freed inside the harness run.
constexpr int kSide = 24;
// The paper's three channels are equal, so its value reads the same in either channel order and a
// pixel can be compared with it directly. The ink differs from it in every channel.
constexpr double kPaper = 0x202020, kInk = 0x30A0F0;

// One case drawn two ways. Both functions must use the same arguments, since a difference between
// them would look like a fault in the direct routine.
struct Drawing {
    const char* what;
    std::function<void()> byCall, direct;
};

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// The surface's pixels after `draw` on a cleared surface in the ink colour.
std::vector<uint32_t> PixelsAfter(const ZVRValue& surface, const std::function<void()>& draw) {
    // Clearing and setting colour and alpha before each drawing keeps one case from affecting the
    // next. Font and alignments are not set here, so both drawings of a case rely on finding the
    // same ones.
    apptest::Builtin("surface_set_target", {surface});
    apptest::Builtin("draw_clear", {Num(kPaper)});
    apptest::Builtin("draw_set_colour", {Num(kInk)});
    apptest::Builtin("draw_set_alpha", {Num(1)});
    draw();
    apptest::Builtin("surface_reset_target");
    std::vector<uint32_t> pixels;
    // Pixels are stored row by row, so (x, y) is at y * 24 + x: a mismatch at index 51 is the
    // pixel at x 3, y 2.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            pixels.push_back(uint32_t(Number(apptest::Builtin("surface_getpixel", {surface, Num(x), Num(y)}))));
    return pixels;
}

// Counts the pixels that are no longer paper, to tell a case that drew something from one that
// left the surface blank.
int Inked(const std::vector<uint32_t>& pixels) {
    int n = 0;
    for (const uint32_t p : pixels) n += p != uint32_t(kPaper);
    return n;
}

TEST(DirectShapes, EachShapeLandsOnTheBuiltinsPixels) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue surface = apptest::Builtin("surface_create", {Num(kSide), Num(kSide)});
        // A source for the surface case, filled with a light grey that stands out against the dark
        // paper.
        const ZVRValue small = apptest::Builtin("surface_create", {Num(5), Num(4)});
        apptest::Builtin("surface_set_target", {small});
        apptest::Builtin("draw_clear", {Num(0xF0F0F0)});
        apptest::Builtin("surface_reset_target");
        using namespace tovarin::rt;
        const std::vector<Drawing> drawings = {
            {"a filled rectangle",
             [] {
                 apptest::Builtin("draw_rectangle", {Num(2), Num(3), Num(15), Num(9), Bool(false)});
             },
             [] { DrawRectangle(2, 3, 15, 9, false); }},
            {"an outlined rectangle at fractions",
             [] {
                 // Edges between pixels test the rounding: the direct routine must choose the same
                 // pixels as the built-in for each of the four fractions.
                 apptest::Builtin("draw_rectangle", {Num(1.5), Num(2.25), Num(20.75), Num(18.5), Bool(true)});
             },
             [] { DrawRectangle(1.5, 2.25, 20.75, 18.5, true); }},
            {"a rectangle given right to left",
             [] {
                 // Both axes are reversed here, 19 to 4 across and 17 to 6 down, so the corners
                 // also come bottom to top.
                 apptest::Builtin("draw_rectangle", {Num(19), Num(17), Num(4), Num(6), Bool(false)});
             },
             [] { DrawRectangle(19, 17, 4, 6, false); }},
            {"a filled triangle",
             [] {
                 apptest::Builtin("draw_triangle", {Num(3), Num(20), Num(20), Num(20), Num(11), Num(4), Bool(false)});
             },
             [] { DrawTriangle(3, 20, 20, 20, 11, 4, false); }},
            {"an outlined triangle",
             [] {
                 apptest::Builtin("draw_triangle", {Num(3), Num(3), Num(20), Num(8), Num(7), Num(19), Bool(true)});
             },
             [] { DrawTriangle(3, 3, 20, 8, 7, 19, true); }},
            {"a slanted line",
             [] {
                 apptest::Builtin("draw_line", {Num(1), Num(2), Num(22), Num(15)});
             },
             [] { DrawLine(1, 2, 22, 15); }},
            {"a text",
             [] {
                 apptest::Builtin("draw_text", {Num(2), Num(4), Text("Wk")});
             },
             [] { DrawText(2, 4, Text("Wk")); }},
            {"a number as text",
             [] {
                 // The number is passed as it is to both sides, so the direct routine must turn it
                 // into the same text as the built-in.
                 apptest::Builtin("draw_text", {Num(1), Num(1), Num(42)});
             },
             [] { DrawText(1, 1, Num(42)); }},
            {"a sprite's frame stretched and tinted",
             [] {
                 // An alpha of 0.75 mixes the tinted frame with the paper, so tint and blending
                 // must both match for the pixels to agree. The area ends at x 21, y 20, inside
                 // the 24-pixel surface.
                 apptest::Builtin("draw_sprite_stretched_ext", {Num(kSpriteToolbar), Num(1), Num(2), Num(3), Num(19),
                                                                Num(17), Num(0x80FF40), Num(0.75)});
             },
             [] { DrawSpriteStretched(Num(kSpriteToolbar), 1, 2, 3, 19, 17, Num(0x80FF40), 0.75); }},
            {"a sprite's frame past its last, at a fraction",
             [] {
                 // A white tint at full alpha leaves the frame's own colours, so picking another
                 // frame than the built-in does can show up in the pixels.
                 apptest::Builtin("draw_sprite_stretched_ext", {Num(kSpriteToolbar), Num(41.5), Num(1), Num(1), Num(22),
                                                                Num(22), Num(0xFFFFFF), Num(1)});
             },
             [] { DrawSpriteStretched(Num(kSpriteToolbar), 41.5, 1, 1, 22, 22, Num(0xFFFFFF), 1); }},
            {"a surface",
             [&] {
                 apptest::Builtin("draw_surface", {small, Num(6), Num(7.5)});
             },
             [&] { DrawSurface(small, 6, 7.5); }},
        };
        for (const Drawing& d : drawings) {
            SCOPED_TRACE(d.what);
            const std::vector<uint32_t> byCall = PixelsAfter(surface, d.byCall);
            // Two blank surfaces would compare equal, so a case that draws nothing, such as one
            // placed outside the surface, has to fail here.
            ASSERT_GT(Inked(byCall), 0) << "the case draws nothing to compare";
            EXPECT_EQ(PixelsAfter(surface, d.direct), byCall);
        }
        apptest::Builtin("surface_free", {small});
        apptest::Builtin("surface_free", {surface});
    });
}

TEST(DirectShapes, TheColourMixIsTheBuiltinsForEveryKindOfValue) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        // Besides ordinary colours, the list holds a fraction, the largest unsigned 32-bit number,
        // a negative, 5e9, which no longer fits in 32 bits, a text and a boolean.
        const std::vector<ZVRValue> colours = {Num(0),  Num(0xFFFFFF), Num(0x3060E0), Num(1056816.8), Num(4294967295.0),
                                               Num(-1), Num(5e9),      Text("255"),   Bool(true)};
        // The last two amounts lie outside 0 to 1, where the direct mix must still give what the
        // built-in gives.
        for (const double amount : {0.0, 0.25, 0.5, 1.0, 1.5, -0.5}) {
            for (size_t i = 0; i < colours.size(); ++i) {
                // Steps of 3 keep the number of pairs down: the second colour is 0, the fraction
                // or 5e9, while the first goes through the whole list. The text and the boolean
                // are therefore tried only as the first colour.
                for (size_t j = 0; j < colours.size(); j += 3) {
                    SCOPED_TRACE("amount " + std::to_string(amount) + ", colours " + std::to_string(i) + " and " +
                                 std::to_string(j));
                    const ZVRValue byCall = apptest::Builtin("merge_colour", {colours[i], colours[j], Num(amount)});
                    const ZVRValue direct = tovarin::rt::MergeColour(colours[i], colours[j], amount);
                    // The kind is compared as well, because an integer and a real of equal value
                    // would pass the number check alone.
                    EXPECT_EQ(KIND_OF(&direct), KIND_OF(&byCall));
                    EXPECT_EQ(Number(direct), Number(byCall));
                }
            }
        }
    });
}

// A built-in replaced after the application bound it draws in its place, and
// a surface that is gone goes to the built-in, which reports it.
TEST(DirectShapes, AReplacedBuiltinIsTheOneThatDraws) {
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue surface = apptest::Builtin("surface_create", {Num(4), Num(4)});
        struct Drawn {
            const char* builtin;
            std::function<void()> draw;
        };
        // The arguments matter little here, as the loop checks only how often the built-in was
        // called, not what was drawn.
        const Drawn drawn[] = {
            {"draw_rectangle", [] { tovarin::rt::DrawRectangle(1, 2, 3, 4, true); }},
            {"draw_triangle", [] { tovarin::rt::DrawTriangle(1, 2, 3, 4, 5, 6, false); }},
            {"draw_line", [] { tovarin::rt::DrawLine(1, 2, 3, 4); }},
            {"draw_text", [] { tovarin::rt::DrawText(1, 2, Text("a")); }},
            {"draw_surface", [&] { tovarin::rt::DrawSurface(surface, 1, 2); }},
            {"merge_colour", [] { (void)tovarin::rt::MergeColour(Num(1), Num(2), 0.5); }},
            {"draw_sprite_stretched_ext",
             [] { tovarin::rt::DrawSpriteStretched(Num(kSpriteToolbar), 0, 1, 2, 3, 4, Num(0xFFFFFF), 1); }},
        };
        for (const Drawn& d : drawn) {
            SCOPED_TRACE(d.builtin);
            // The spy lasts for one pass of the loop, so each case runs with only its own built-in
            // replaced.
            const apptest::BuiltinSpy spy(d.builtin);
            d.draw();
            ASSERT_EQ(spy.Calls().size(), 1u) << "the replacement was not called";
        }
        {
            const apptest::BuiltinSpy spy("draw_rectangle");
            tovarin::rt::DrawRectangle(1.5, 2, 3, 4, true);
            // The replacement gets the arguments unrounded and in the built-in's order, 1.5
            // staying 1.5, with the outline flag last and read as 1.
            EXPECT_EQ(apptest::CallNumbers(spy.Calls().at(0)), (std::vector<double>{1.5, 2, 3, 4, 1}));
        }
        apptest::Builtin("surface_free", {surface});
        const apptest::BuiltinSpy spy("draw_surface");
        tovarin::rt::DrawSurface(surface, 1, 2);
        EXPECT_EQ(spy.Calls().size(), 1u) << "a freed surface was drawn without the built-in";
    });
}

}  // namespace

// The multi-line text field's pictures, drawn headless and read back from
// the frame (each written as PNG under the temporary folder): the selection
// over three wrapped lines in both themes, the placeholder's grey, a link's
// ink, the caret at a wrap and at the end, the underline, the hover
// highlight of read-only fields, drawing into a host, and a new width.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <string>

#include "tests/app/text/FieldPictures.h"
#include "tests/app/text/MultilineInput.h"

namespace {
namespace MultilineDrawTestLocal {

using namespace multiline;
using namespace fieldpictures;

constexpr double kX = 40, kY = 40, kW = 200;
// Three lines at 200 pixels, with no letter that reaches below the line.
const std::string kThreeLines = "one two three four five six seven eleven twelve ten nine";

int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(Channel(a, shift) - Channel(b, shift));
    return d;
}

// The room x range, on one frame row, of the pixels of a colour.
std::pair<int, int> Span(const HarnessFrame& f, double y, uint32_t colour) {
    int from = 100000, to = -1;
    for (int x = 0; x <= 400; ++x)
        if (f.At(x, y) == colour) from = std::min(from, x), to = std::max(to, x);
    return {from, to};
}

// A selection from the middle of line 1 to the middle of line 3 covers line
// 1 from its start to the end of its text, line 2's whole text and line 3
// up to the selection's end; right of each line's text the background shows.
TEST(MultilineDraw, ASelectionOverThreeLinesInBothThemes) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        HarnessFrame f;
        double lh = 0;
        std::vector<std::pair<std::string, double>> lines;
        uint32_t page = 0;
        double gap = 0, widths[3] = {}, selStart = 0, selEnd = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            if (dark) DarkTheme();
            Pointer(kAway, kAway);
            const ZVRValue field = Multi(kX, kY, kThreeLines, false, kW);
            frames(1);
            lines = Lines(field);
            ASSERT_EQ(lines.size(), 3u);
            Caret(field, lines[2].second + 2, 2);
            PutFlag(field, "update", true);
            frames(1);
            f = Shot(dark ? "text_multiline_selection_dark" : "text_multiline_selection_light");
            lh = LineHeight();
            page = Colour(Global("primary"));
            const std::string& middle = lines[1].first;
            gap = Width(middle.substr(0, middle.find(' '))) + Width(" ") / 2;
            for (int i = 0; i < 3; ++i) widths[i] = Width(lines[size_t(i)].first);
            selStart = Width(lines[0].first.substr(0, 2)), selEnd = Width(lines[2].first.substr(0, 2));
        });
        ASSERT_EQ(lines.size(), 3u);
        const uint32_t grey = dark ? kDarkGrey : kLightGrey;
        const auto bottom = [&](int row) { return kY + (row + 1) * lh - 2; };
        // A pixel between two words of line 2.
        EXPECT_EQ(f.At(kX + gap, kY + lh + lh / 2), grey);
        const auto [from0, to0] = Span(f, bottom(0), grey);
        EXPECT_NEAR(from0, kX + selStart, 1);
        EXPECT_NEAR(to0, kX + widths[0] - 1, 1);
        const auto [from1, to1] = Span(f, bottom(1), grey);
        EXPECT_NEAR(from1, kX, 1);
        EXPECT_NEAR(to1, kX + widths[1] - 1, 1);
        const auto [from2, to2] = Span(f, bottom(2), grey);
        EXPECT_NEAR(from2, kX, 1);
        EXPECT_NEAR(to2, kX + selEnd - 1, 1);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(f.At(kX + widths[row] + 2, kY + row * lh + lh / 2), page) << "right of line " << row;
    }
}

// An empty field's placeholder: the glyphs' cores, the ink farthest from
// the page, are dark grey on the light theme and light grey on the dark.
TEST(MultilineDraw, ThePlaceholdersGrey) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        uint32_t farthest = 0;
        int pixels = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            if (dark) DarkTheme();
            Pointer(kAway, kAway);
            const ZVRValue field = Multi(kX, kY, "", false, kW);
            frames(2);
            const HarnessFrame f = Shot(dark ? "text_multiline_placeholder_dark" : "text_multiline_placeholder_light");
            const uint32_t page = Colour(Global("primary"));
            int most = -1;
            for (int y = kY; y < kY + Real(field, "h") - 2; ++y)
                for (int x = kX; x < kX + kW; ++x) {
                    const uint32_t p = *f.At(x, y);
                    if (p != page) ++pixels;
                    if (Distance(p, page) > most) most = Distance(p, page), farthest = p;
                }
        });
        EXPECT_GT(pixels, 50) << "the placeholder's ink";
        EXPECT_EQ(farthest, dark ? kLightGrey : kDarkGrey);
    }
}

// A link's ink is the theme's `blue`; the rest of the text has none of it.
TEST(MultilineDraw, ALinksInkIsBlue) {
    bool blueInLink = false, blueElsewhere = true;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        Multi(kX, kY, "see www.example.org now", false, 400);
        frames(2);
        const HarnessFrame f = Shot("text_multiline_link");
        const uint32_t blue = Colour(Global("blue"));
        const double linkFrom = kX + Width("see "), linkTo = kX + Width("see www.example.org");
        blueElsewhere = false;
        for (int y = kY; y < kY + LineHeight(); ++y)
            for (int x = kX; x < kX + 400; ++x) {
                if (f.At(x, y) != blue) continue;
                if (x >= linkFrom && x < linkTo)
                    blueInLink = true;
                else
                    blueElsewhere = true;
            }
    });
    EXPECT_TRUE(blueInLink);
    EXPECT_FALSE(blueElsewhere);
}

// The caret: a 2-pixel line in the text colour one pixel left of its
// position; at a wrap at the start of the next line, at the end behind the
// last character; none while the field is unfocused.
TEST(MultilineDraw, TheCaret) {
    struct Case {
        const char* name;
        bool active;
        int at;  // 0: the wrap between lines 1 and 2, 1: the text's end
    } const cases[] = {
        {"at a wrap", true, 0},
        {"at the end", true, 1},
        {"unfocused", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t on = 0, before = 0, want = 0, page = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Pointer(kAway, kAway);
            const ZVRValue field = Multi(kX, kY, kThreeLines, c.active, kW);
            frames(1);
            const auto lines = Lines(field);
            const double lh = LineHeight();
            const double caret = c.at == 0 ? lines[1].second : double(kThreeLines.size());
            const int row = c.at == 0 ? 1 : 2;
            Caret(field, caret, caret);
            PutFlag(field, "cursor", true);
            frames(1);
            const HarnessFrame f =
                Shot(std::string("text_multiline_caret_") + (c.at ? "end" : "wrap") + (c.active ? "" : "_unfocused"));
            const double cx = kX + (c.at == 0 ? 0 : Width(lines[2].first)) - 1;
            on = *f.At(cx - 0.5, kY + row * lh + 1);
            // The line above, where the caret at a wrap is not drawn.
            before = *f.At(c.at == 0 ? kX + Width(lines[0].first) - 1.5 : cx - 0.5, kY + (row - 1) * lh + 1);
            page = Colour(Global("primary"));
            const double a = Number(Global("alpha_highlight"));
            const uint32_t ink = Colour(Global("primary_inverse"));
            // Left of the field the caret lies outside the focus highlight.
            want = c.at == 0 ? ink : Merge(ink, Colour(Get(field, "color_accent")), a);
        });
        if (c.active) {
            EXPECT_LE(Distance(on, want), 4) << on;
        } else {
            EXPECT_EQ(on, page);
        }
        EXPECT_GT(Distance(before, want), 40) << before;
    }
}

// The underline lies on row y + h in the accent colour; the pointer
// highlights a field that can be edited or is focused, not an unfocused
// read-only one.
TEST(MultilineDraw, UnderlineAndHoverHighlight) {
    struct Case {
        const char* name;
        bool readonly, active, highlighted;
    } const cases[] = {
        {"an editable field under the pointer", false, false, true},
        {"an unfocused read-only field", true, false, false},
        {"a focused read-only field", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t inside = 0, underline = 0, accent = 0, page = 0, tinted = 0;
        double h = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue field = Multi(kX, kY, "abc", c.active, kW);
            PutFlag(field, "readonly", c.readonly);
            Pointer(kX + 150, kY + 5);
            frames(2);
            const HarnessFrame f = Shot(std::string("text_multiline_hover_") + (c.readonly ? "readonly" : "editable") +
                                        (c.active ? "_focused" : ""));
            h = Real(field, "h");
            inside = *f.At(kX + 120, kY + 5), underline = *f.At(kX + 100, kY + h);
            accent = Colour(Get(field, "color_accent"));
            page = Colour(Global("primary"));
            tinted = Merge(page, accent, Number(Global("alpha_highlight")));
        });
        EXPECT_EQ(underline, accent);
        EXPECT_LE(Distance(inside, c.highlighted ? tinted : page), 2) << inside;
        if (c.highlighted) {
            EXPECT_NE(inside, page);
        }
    }
}

// In a host at (hx, hy) the field draws into the host's surface at x - hx;
// while highlighted there it has a course editor rebuild its surface, which
// holds the field's picture.
TEST(MultilineDraw, InAHostTheFieldDrawsAtItsPositionLessTheHosts) {
    const HostPicture p = DrawInAHost([] { return Multi(350, 320, "abc", false, kW); }, "text_multiline_host", 325);
    EXPECT_EQ(p.inHost, kHostedFieldColour);
    EXPECT_NE(p.leftInHost, kHostedFieldColour);
    EXPECT_EQ(p.offsetX, -300);
    EXPECT_EQ(p.offsetY, -300);
    EXPECT_FALSE(p.editorBefore);
    EXPECT_TRUE(p.editorHovered);
}

// A new width gives a new surface in that frame, painted with the old lines
// unless `update` came with it.
TEST(MultilineDraw, ANewWidthGivesANewSurfaceInThatFrame) {
    double width = 0, lh = 0;
    size_t kept = 0, rewrapped = 0;
    std::optional<HarnessBox> ink;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        const ZVRValue field = Multi(kX, kY, kThreeLines, false, kW);
        frames(2);
        Put(field, "w", 600);
        frames(1);
        width = Number(Builtin("surface_get_width", {Get(field, "surface")}));
        kept = Lines(field).size();
        lh = LineHeight();
        ink = Shot("text_multiline_wider")
                  .BoundingBox({int(kX), int(kY), int(kX + 600), int(kY + 3 * LineHeight()) - 3},
                               Colour(Global("primary")));
        PutFlag(field, "update", true);
        frames(1);
        rewrapped = Lines(field).size();
    });
    EXPECT_EQ(width, 600);
    EXPECT_EQ(kept, 3u);
    ASSERT_TRUE(ink.has_value()) << "the old lines are painted on the new surface";
    EXPECT_LE(ink->x2, kX + kW);
    EXPECT_GE(ink->y2, kY + 2 * lh);
    EXPECT_EQ(rewrapped, 1u);
}

}  // namespace MultilineDrawTestLocal
}  // namespace

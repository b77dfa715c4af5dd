// The single-line text field's pictures, drawn headless and read back from
// the frame (each written as PNG under the temporary folder): selection,
// text, underline and caret in both themes, the placeholder's grey, the
// password's lower line, the scrolled and cut text, what shows beneath a
// field and the colour of a host, the surface made again, the highlight
// drawn twice at draw end, and a disabled field that draws nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <string>

#include "tests/app/text/FieldPictures.h"
#include "tests/app/text/TextLineInput.h"

namespace {

using namespace textline;
using namespace fieldpictures;

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF;
constexpr int kButton = 4;

bool Near(uint32_t a, uint32_t b, int within = 2) {
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > within) return false;
    return true;
}

// "hello world" with "world" selected, at (50, 50), 200 wide, unfocused.
TEST(TextLineDraw, SelectionTextAndUnderlineInBothThemes) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        HarnessFrame f;
        double h = 0, selStart = 0, selEnd = 0;
        uint32_t accent = 0, page = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            if (dark) DarkTheme();
            Pointer(kAway, kAway);
            const ZVRValue field = Field(50, 50, "hello world");
            Put(field, "w", 200);
            Caret(field, 6, 11);
            frames(2);
            f = Shot(dark ? "text_line_dark" : "text_line_light");
            h = Real(field, "h");
            selStart = 50 + Width("hello "), selEnd = 50 + Width("hello world");
            accent = Colour(Get(field, "color_accent"));
            page = Colour(Global("primary"));
        });
        const uint32_t grey = dark ? kDarkGrey : kLightGrey;
        // The selection's grey spans "world" and the whole height.
        int greyFrom = 1000, greyTo = -1;
        for (int x = 40; x <= 260; ++x)
            if (f.At(x, 50 + h - 3) == grey) greyFrom = std::min(greyFrom, x), greyTo = std::max(greyTo, x);
        EXPECT_NEAR(greyFrom, selStart, 1);
        EXPECT_NEAR(greyTo, selEnd - 1, 1);
        EXPECT_EQ(f.At(selStart + 1, 50), grey);
        // The text's ink lies inside the field, above the underline.
        const std::optional<HarnessBox> ink = f.BoundingBox({0, 0, 400, int(50 + h) - 2}, page);
        ASSERT_TRUE(ink.has_value());
        EXPECT_GE(ink->x1, 50);
        EXPECT_LE(ink->x2, 250);
        EXPECT_GE(ink->y1, 50);
        // The underline: the accent on row 50 + h from 50 to 250 (where the
        // frame's pixels, 1.25 room pixels wide, end), nothing right of 251.
        for (int x = 50; x < 250; ++x) EXPECT_EQ(f.At(x, 50 + h), accent) << x;
        EXPECT_EQ(f.At(49, 50 + h), page);
        const std::optional<HarnessBox> right = f.BoundingBox({252, 0, 600, 200}, page);
        EXPECT_FALSE(right.has_value());
    }
}

// A focused field: its caret is a 2-pixel line of the text colour at the
// caret's position less one, under the focus highlight, shown while the
// blink is on or the left button is held.
TEST(TextLineDraw, TheCaretOfAFocusedField) {
    uint32_t on = 0, off = 0, held = 0, beside = 0, wantCaret = 0, wantBackground = 0;
    double cx = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        const ZVRValue field = Field(50, 50, "hello world", true);
        Put(field, "w", 200);
        Caret(field, 5, 5);
        frames(2);
        const HarnessFrame f = Shot("text_line_caret");
        cx = 50 + Width("hello") - 1;
        const double a = Number(Global("alpha_highlight"));
        const uint32_t accent = Colour(Get(field, "color_accent"));
        wantCaret = Merge(Colour(Get(field, "color_text")), accent, a);
        wantBackground = Merge(Colour(Global("primary")), accent, a);
        // Row 51: above the small letters, so only the caret is there.
        on = *f.At(cx - 0.5, 51), beside = *f.At(cx + 3, 51);
        PutFlag(field, "cursor", false);
        SetAlarm(InstanceOf(field), 0, 1000);
        frames(1);
        off = *Harness_Frame().At(cx - 0.5, 51);
        // Held on the caret's own place: the press leaves the caret there.
        Act(json::array({{{"pointer", {cx + 2, 60}}}, {{"button_down", "left"}}}));
        frames(1);
        held = *Harness_Frame().At(cx - 0.5, 51);
    });
    EXPECT_TRUE(Near(on, wantCaret)) << on << " against " << wantCaret;
    EXPECT_TRUE(Near(beside, wantBackground)) << beside;
    EXPECT_TRUE(Near(off, wantBackground)) << off;
    EXPECT_TRUE(Near(held, wantCaret)) << held;
}

// An empty field shows its placeholder in a grey that contrasts with the
// background its text colour implies: the theme's text colour gives the
// grey far from the page, another text colour the other grey. The glyphs'
// cores, the ink farthest from the page, are that grey.
TEST(TextLineDraw, ThePlaceholdersGrey) {
    struct Case {
        bool dark, usualText;
        uint32_t grey;
    } const cases[] = {
        {false, true, kDarkGrey},
        {false, false, kLightGrey},
        {true, true, kLightGrey},
        {true, false, kDarkGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dark ? "dark" : "light") + (c.usualText ? ", the theme's text" : ", red text"));
        uint32_t farthest = 0;
        int pixels = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            if (c.dark) DarkTheme();
            Pointer(kAway, kAway);
            const ZVRValue field = Field(50, 50, "");
            Put(field, "w", 200);
            if (!c.usualText) Put(field, "color_text", kRed);
            frames(2);
            const HarnessFrame f =
                Shot(std::string("text_line_placeholder_") + (c.dark ? "dark" : "light") + (c.usualText ? "" : "_red"));
            const uint32_t page = Colour(Global("primary"));
            int most = -1;
            for (int y = 50; y < 50 + Real(field, "h") - 2; ++y)
                for (int x = 50; x < 250; ++x) {
                    const uint32_t p = *f.At(x, y);
                    const int distance = std::abs(Channel(p, 0) - Channel(page, 0));
                    if (p != page) ++pixels;
                    if (distance > most) most = distance, farthest = p;
                }
        });
        EXPECT_GT(pixels, 50) << "the placeholder's ink";
        EXPECT_EQ(farthest, c.grey);
    }
}

// A password field draws one asterisk a character, a quarter line lower
// than a plain field draws the same asterisks.
TEST(TextLineDraw, APasswordsAsterisksSitAQuarterLineLower) {
    std::optional<HarnessBox> plain, password;
    double quarter = 0;
    std::string drawn;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        Field(50, 50, "***");
        const ZVRValue secret = Field(300, 50, "abc");
        Put(secret, "type", "password");
        frames(2);
        const HarnessFrame f = Shot("text_line_password");
        quarter = std::floor(Number(Global("event_height_max")) / 4);
        const uint32_t page = Colour(Global("primary"));
        plain = f.BoundingBox({40, 40, 250, 69}, page);
        password = f.BoundingBox({290, 40, 500, 69}, page);
        drawn = Str(secret, "text_drawn");
    });
    EXPECT_EQ(drawn, "***");
    ASSERT_TRUE(plain && password);
    EXPECT_NEAR(password->y1 - plain->y1, quarter, 1.5);
    EXPECT_EQ(password->x2 - password->x1, plain->x2 - plain->x1);
}

// Scrolled to text_x -40 the text shows 40 pixels further left, cut at the
// field's left edge.
TEST(TextLineDraw, AScrolledTextIsShiftedAndCutAtTheEdge) {
    HarnessFrame still, scrolled;
    uint32_t page = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        const ZVRValue field = Field(50, 50, "Wednesday afternoon, chapter twelve");
        Put(field, "w", 200);
        frames(2);
        still = Shot("text_line_unscrolled");
        Put(field, "text_x", -40);
        PutFlag(field, "update", true);
        frames(1);
        scrolled = Shot("text_line_scrolled");
        page = Colour(Global("primary"));
    });
    int differences = 0;
    for (int y = 50; y < 68; ++y)
        for (int x = 50; x < 200; ++x) differences += *scrolled.At(x, y) != *still.At(x + 40, y);
    EXPECT_EQ(differences, 0);
    const std::optional<HarnessBox> ink = scrolled.BoundingBox({0, 40, 260, 68}, page);
    ASSERT_TRUE(ink.has_value());
    EXPECT_GE(ink->x1, 50);
    EXPECT_LE(ink->x1, 51) << "the first letters are cut, not dropped";
}

// Without a host the field shows what was drawn beneath it this frame.
TEST(TextLineDraw, WithoutAHostWhatLiesBeneathShowsThrough) {
    uint32_t inField = 0, besideField = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        const ZVRValue below = Make(kButton, 40, 40, "la_9");
        Put(below, "w", 300), Put(below, "h", 60), Put(below, "color", kRed);
        const ZVRValue field = Field(50, 50, "hi");
        Put(field, "w", 200);
        frames(2);
        const HarnessFrame f = Shot("text_line_over_red");
        inField = *f.At(200, 55), besideField = *f.At(45, 45);
    });
    EXPECT_EQ(inField, kRed);
    EXPECT_EQ(besideField, kRed);
}

// In a host the field draws into the host's surface at its position less
// the host's, on its own `color`; while highlighted it has a course editor
// rebuild its surface.
TEST(TextLineDraw, InAHostTheFieldDrawsIntoItsSurfaceOnItsColour) {
    const HostPicture p = DrawInAHost(
        [] {
            const ZVRValue field = Field(350, 320, "abc");
            Put(field, "w", 200);
            return field;
        },
        "text_line_host_room", 330);
    EXPECT_EQ(p.inHost, kHostedFieldColour);
    EXPECT_EQ(p.inRoom, kWhite);
    EXPECT_EQ(p.offsetX, -300);
    EXPECT_EQ(p.offsetY, -300);
    EXPECT_FALSE(p.editorBefore);
    EXPECT_TRUE(p.editorHovered);
}

// The field's place in its host follows the host between two frames: moved,
// the field draws at its position less the host's new one; given up, it
// draws in the room again, with no offset.
TEST(TextLineDraw, AFieldInAHostFollowsTheHostFromOneFrameToTheNext) {
    double movedX = 0, movedY = 0, freedX = -1, freedY = -1;
    uint32_t atNewPlace = 0, beforeMove = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        const ZVRValue host = Host(kViewPicker, 300, 300, 400, 200);
        const ZVRValue field = Field(350, 320, "abc");
        Put(field, "w", 200), Put(field, "color", kHostedFieldColour), Put(field, "draw_to_surface", host);
        frames(2);
        beforeMove = Colour(Builtin("surface_getpixel", {Get(host, "surface"), Num(20), Num(25)}));
        Put(host, "x", 340), Put(host, "y", 290);
        frames(1);
        movedX = Real(field, "draw_to_surface_x"), movedY = Real(field, "draw_to_surface_y");
        atNewPlace = Colour(Builtin("surface_getpixel", {Get(host, "surface"), Num(20), Num(35)}));
        Put(field, "draw_to_surface", -4);
        frames(1);
        freedX = Real(field, "draw_to_surface_x"), freedY = Real(field, "draw_to_surface_y");
    });
    EXPECT_NE(beforeMove, kHostedFieldColour) << "left of the field before the host moved";
    EXPECT_EQ(movedX, -340);
    EXPECT_EQ(movedY, -290);
    EXPECT_EQ(atNewPlace, kHostedFieldColour) << "the field drawn at its new place in the host";
    EXPECT_EQ(freedX, 0);
    EXPECT_EQ(freedY, 0);
}

// A new width or height, or a surface the graphics lost, is made again and
// painted in the same frame.
TEST(TextLineDraw, TheSurfaceIsMadeAgainInTheSameFrame) {
    double width = 0;
    uint32_t underlineEnd = 0, pastEnd = 0, accent = 0;
    bool remade = false, taller = false;
    std::optional<HarnessBox> ink;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        const ZVRValue field = Field(50, 50, "hello");
        Put(field, "w", 200);
        frames(2);
        Put(field, "w", 120);
        frames(1);
        width = Number(Builtin("surface_get_width", {Get(field, "surface")}));
        const double h = Real(field, "h");
        Put(field, "h", h + 6);
        frames(1);
        taller = Number(Builtin("surface_get_height", {Get(field, "surface")})) == h + 6 &&
                 Number(Builtin("surface_get_width", {Get(field, "surface")})) == 120;
        Put(field, "h", h);
        frames(1);
        const HarnessFrame f = Shot("text_line_narrower");
        underlineEnd = *f.At(165, 50 + h), pastEnd = *f.At(200, 50 + h);
        accent = Colour(Get(field, "color_accent"));
        Call(g_Func_surface_free, {Get(field, "surface")});
        frames(1);
        remade = Truthy(Builtin("surface_exists", {Get(field, "surface")}));
        ink = Shot("text_line_remade").BoundingBox({50, 50, 169, int(50 + h) - 3}, kWhite);
    });
    EXPECT_EQ(width, 120);
    EXPECT_TRUE(taller) << "a new height is made again at the field's size";
    EXPECT_EQ(underlineEnd, accent);
    EXPECT_EQ(pastEnd, kWhite);
    EXPECT_TRUE(remade);
    EXPECT_TRUE(ink.has_value()) << "the text is painted again";
}

// With "draw_end" the field is drawn again at draw end, over what was
// drawn after it, and its focus highlight is painted twice a frame. (The
// second pass draws the field's opaque surface over the first highlight
// first, so one layer of it shows.)
TEST(TextLineDraw, DrawEndDrawsTheFieldAgainOverWhatCameAfter) {
    uint32_t plain = 0, atEnd = 0, want = 0;
    int highlights = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        const ZVRValue field = Field(50, 50, "", true);
        Put(field, "w", 200), Put(field, "text_initial", "");
        const ZVRValue over = Make(kButton, 200, 40, "la_11");
        Put(over, "w", 100), Put(over, "h", 60), Put(over, "color", 0xFF0000);
        frames(2);
        plain = *Shot("text_line_covered").At(220, 60);
        Put(field, "draw_rule", "draw_end");
        {
            const apptest::BuiltinSpy rectangles("draw_rectangle", true);
            frames(1);
            const std::string highlight = "50,50,250," + std::to_string(int(50 + Real(field, "h"))) + ",0";
            for (const std::string& call : rectangles.Calls()) highlights += call == highlight;
        }
        atEnd = *Shot("text_line_draw_end").At(220, 60);
        want = Merge(kWhite, Colour(Get(field, "color_accent")), Number(Global("alpha_highlight")));
    });
    EXPECT_EQ(plain, 0xFF0000u);
    EXPECT_TRUE(Near(atEnd, want)) << atEnd << " against " << want;
    EXPECT_EQ(highlights, 2);
}

// The pass at draw end paints no content: painted then, the field's
// background would be copied from a frame that already holds the field
// itself, and its highlight would stay baked into it.
TEST(TextLineDraw, DrawEndRepaintsNothingOfTheContent) {
    uint32_t atEnd = 0, want = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        const ZVRValue field = Field(50, 50, "", true);
        Put(field, "w", 200), Put(field, "text_initial", "");
        Put(field, "draw_rule", "draw_end");
        frames(2);
        PutFlag(field, "update", true);
        frames(3);
        atEnd = *Shot("text_line_draw_end_repaint").At(220, 60);
        want = Merge(kWhite, Colour(Get(field, "color_accent")), Number(Global("alpha_highlight")));
    });
    EXPECT_TRUE(Near(atEnd, want)) << atEnd << " against " << want;
}

// A disabled field draws nothing at all, not even its underline.
TEST(TextLineDraw, ADisabledFieldDrawsNothing) {
    std::optional<HarnessBox> anything;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(60, 55);
        const ZVRValue field = Field(50, 50, "hello", true);
        Put(field, "w", 200), PutFlag(field, "disabled", true);
        frames(2);
        anything = Shot("text_line_disabled").BoundingBox({0, 0, 400, 200}, kWhite);
    });
    EXPECT_FALSE(anything.has_value());
}

}  // namespace

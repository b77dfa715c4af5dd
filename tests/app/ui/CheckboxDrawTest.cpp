// The check box's pictures, drawn headless in the light theme and read back
// from the frame (each written as PNG under the temporary folder): the box,
// tick, grey cross and label; the highlight over the box alone and when it
// is withheld; drawing into a host; the surface's size and its repaints;
// drawing again at the end of the frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "tests/app/ui/Widgets.h"

namespace {

using namespace widgettest;

constexpr double kH = 20;

// "Notes" at (x, y): a box of side 20 and its label, 120 wide.
ZVRValue Notes(double x, double y, Fields more = {}, const char* layer = "la_12") {
    const ZVRValue box =
        Make(kCheckbox, x, y, {{"h", Num(kH)}, {"w", Num(120)}, {"text", Text("Notes")}, {"color_accent", Num(kBlack)}},
             layer);
    SetFields(box, more);
    return box;
}

uint32_t Highlighted(uint32_t under, uint32_t accent) {
    return Merge(under, accent, Number(Global("alpha_highlight")));
}

TEST(CheckboxDraw, ATickedBoxShowsTheTickInTheAccentAndItsLabelRightOfTheBox) {
    HarnessFrame f;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Notes(100, 100, {{"value", ZVRValue::Bool(true)}});
        PointerAt(600, 400);
        frames(1);
        f = Shot("checkbox_ticked");
    });
    // The tick's start, joint and far end, within 2 px; none in the box's upper left.
    EXPECT_TRUE(InkNear(f, 100 + 0.1 * kH, 100 + 0.5 * kH, kBlack, 2));
    EXPECT_TRUE(InkNear(f, 100 + 0.3 * kH, 100 + 0.7 * kH, kBlack, 2));
    EXPECT_TRUE(InkNear(f, 100 + 0.9 * kH, 100 + 0.1 * kH, kBlack, 2));
    EXPECT_EQ(f.At(100 + 0.2 * kH, 100 + 0.2 * kH), kWhite);
    EXPECT_EQ(f.At(100 + 0.6 * kH, 100 + 0.8 * kH), kWhite);
    // The outline, a pixel in from the box's edge (or on it).
    EXPECT_TRUE(f.At(101, 110) == kBlack || f.At(100, 110) == kBlack);
    // The label's ink starts h + 5 right of the box and stays on the box's rows.
    const std::optional<HarnessBox> label = f.BoundingBox({100 + int(kH) + 1, 95, 300, 130}, kWhite);
    ASSERT_TRUE(label.has_value());
    EXPECT_NEAR(label->x1, 100 + kH + 5, 1);
    EXPECT_GE(label->y1, 100);
    EXPECT_LE(label->y2, 100 + kH);
}

// The grey cross stands in for the tick whatever `value` is: grey at the
// box's centre, no tick stroke at its start.
TEST(CheckboxDraw, WithShowXTheGreyCrossIsDrawnWhateverTheValue) {
    std::vector<std::optional<uint32_t>> centres, tickStarts;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Notes(100, 100, {{"show_x", ZVRValue::Bool(true)}});
        Notes(100, 200, {{"show_x", ZVRValue::Bool(true)}, {"value", ZVRValue::Bool(true)}});
        PointerAt(600, 400);
        frames(1);
        const HarnessFrame f = Shot("checkbox_cross");
        for (int y : {100, 200}) {
            centres.push_back(f.At(100 + 0.5 * kH, y + 0.5 * kH));
            tickStarts.push_back(f.At(100 + 0.1 * kH + 1, y + 0.5 * kH));
        }
    });
    for (const auto& c : centres) EXPECT_EQ(c, kGrey);
    for (const auto& c : tickStarts) EXPECT_EQ(c, kWhite);
}

// Hovered, the box (not the label) is covered with the accent at the
// highlight's opacity; read-only, or with a question open, it is not.
TEST(CheckboxDraw, TheHighlightCoversTheBoxOnlyAndOnlyWhenTheBoxTakesClicks) {
    struct Case {
        const char* name;
        Fields fields;
        bool question;
        bool daysView;  // right of the sidebar in the days view, no bottom strip there
        bool lit;
    } const cases[] = {
        {"hovered over the label", {}, false, false, true},
        {"read-only", {{"readonly", ZVRValue::Bool(true)}}, false, false, false},
        {"a question open", {}, true, false, false},
        {"held back by the days view", {}, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<uint32_t> box, gap, label;
        uint32_t want = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            if (c.daysView) {
                Call(g_Func_room_goto, {Num(kRoomDays)});
                frames(2);
            }
            const double x = c.daysView ? 400 : 100;
            const ZVRValue notes = Notes(x, 100, {{"color_accent", Num(kRed)}});
            SetFields(notes, c.fields);
            if (c.question) Make(kQuestion, 600, 400);
            want = c.lit ? Highlighted(kWhite, kRed) : kWhite;
            PointerAt(x + 100, 110);  // on the label
            frames(1);
            const HarnessFrame f = Shot("checkbox_highlight");
            box = f.At(x + 5, 105);
            gap = f.At(x + kH + 2, 105);
            label = f.At(x + 110, 119);
        });
        EXPECT_EQ(box, want);
        EXPECT_EQ(gap, kWhite);
        EXPECT_EQ(label, kWhite);
    }
}

// Disabled, the box is neither drawn nor clicked; cleared, it shows again.
TEST(CheckboxDraw, ADisabledBoxIsInvisibleAndShowsAgainWhenCleared) {
    std::optional<HarnessBox> hidden, shown;
    bool toggled = true;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue box = Notes(100, 100, {{"disabled", ZVRValue::Bool(true)}, {"value", ZVRValue::Bool(true)}});
        frames(1);
        hidden = Shot("checkbox_disabled").BoundingBox({95, 95, 260, 125}, kWhite);
        UserClickAt(box, 105, 105);
        toggled = !TruthOf(box, "value");
        SetFields(box, {{"disabled", ZVRValue::Bool(false)}});
        PointerAt(600, 400);
        shown = Shot("checkbox_enabled_again").BoundingBox({95, 95, 260, 125}, kWhite);
    });
    EXPECT_FALSE(hidden.has_value());
    EXPECT_FALSE(toggled);
    ASSERT_TRUE(shown.has_value());
    EXPECT_LE(shown->x1, 101);
}

// A value set from outside shows once the owner sets `update`; a size set
// after the first Draw keeps the surface; a lost surface is made again at
// the size then in force and repainted.
TEST(CheckboxDraw, TheSurfaceIsRepaintedOnUpdateAndKeepsItsFirstSize) {
    std::vector<bool> ticked;
    std::vector<double> widths;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue box = Notes(100, 100);
        PointerAt(600, 400);
        auto look = [&] {
            ticked.push_back(Shot("checkbox_update").At(100 + 0.3 * kH, 100 + 0.7 * kH) != kWhite);
            widths.push_back(Number(Call(g_Func_surface_get_width, {Field(box, "surface")})));
        };
        look();
        SetFields(box, {{"value", ZVRValue::Bool(true)}, {"w", Num(200)}});
        frames(1);
        look();
        SetFields(box, {{"update", ZVRValue::Bool(true)}});
        frames(1);
        look();
        Call(g_Func_surface_free, {Field(box, "surface")});
        frames(1);
        look();
    });
    EXPECT_EQ(ticked, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(widths, (std::vector<double>{121, 121, 121, 201}));
}

// Drawn into a host, the box lands in the host's surface at its room
// position less the host's, highlight included, and nothing reaches the room.
TEST(CheckboxDraw, DrawnIntoAHostItLandsAtItsPositionLessTheHosts) {
    uint32_t tick = 0, lit = 0, want = 0;
    double offsetX = 0, offsetY = 0;
    std::optional<HarnessBox> inRoom;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        const ZVRValue host = Host(300, 200, 300, 100, kWhite);
        const ZVRValue box = Notes(320, 230, {{"draw_to_surface", host}, {"color_accent", Num(kRed)}});
        const ZVRValue ticked = Notes(320, 260, {{"draw_to_surface", host}, {"value", ZVRValue::Bool(true)}});
        PointerAt(325, 235);
        frames(1);
        lit = SurfacePixel(host, 25, 35);
        want = Highlighted(kWhite, kRed);
        tick = SurfacePixel(host, 20 + 0.3 * kH, 60 + 0.7 * kH);
        offsetX = NumberOfField(box, "draw_to_surface_x");
        offsetY = NumberOfField(ticked, "draw_to_surface_y");
        inRoom = Shot("checkbox_hosted").BoundingBox({0, 0, 700, 400}, kWhite);
    });
    EXPECT_EQ(lit, want);
    EXPECT_TRUE(Near(tick, kBlack, 0x40));
    EXPECT_EQ(offsetX, -300);
    EXPECT_EQ(offsetY, -200);
    EXPECT_FALSE(inRoom.has_value());
}

// With `draw_rule` "draw_end" the box is drawn again after every ordinary
// draw: it covers an instance drawn after it on a higher layer, and its
// highlight is laid on twice in the frame.
TEST(CheckboxDraw, WithDrawEndItIsDrawnTwiceHighlightIncluded) {
    std::optional<uint32_t> plain, atEnd;
    size_t plainFills = 0, endFills = 0;
    auto highlightFills = [](const std::vector<std::string>& calls) {
        size_t n = 0;
        for (const std::string& call : calls) n += call == "100,100,120,120,0";
        return n;
    };
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue box = Notes(100, 100, {{"color_accent", Num(kRed)}}, "la_9");
        // A blue box on a higher layer over the check box's label.
        Make(kCheckbox, 150, 95, {{"h", Num(30)}, {"w", Num(60)}, {"color_background", Num(kBlue)}}, "la_11");
        PointerAt(105, 105);
        {
            apptest::BuiltinSpy rectangles("draw_rectangle", true);
            frames(1);
            plainFills = highlightFills(rectangles.Calls());
        }
        plain = Shot("checkbox_overlap").At(160, 110);
        SetFields(box, {{"draw_rule", Text("draw_end")}});
        {
            apptest::BuiltinSpy rectangles("draw_rectangle", true);
            frames(1);
            endFills = highlightFills(rectangles.Calls());
        }
        atEnd = Shot("checkbox_draw_end").At(160, 110);
    });
    EXPECT_EQ(plain, kBlue);
    EXPECT_EQ(atEnd, kWhite);
    EXPECT_EQ(plainFills, 1u);
    EXPECT_EQ(endFills, 2u);
}

// One frame that draws straight into the room both before and after a
// check box paints its own surface: all of it lands the same way up.
TEST(CheckboxDraw, DrawingBeforeAndAfterASurfaceRepaintLandsTheSameWayUp) {
    HarnessFrame f;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue one = tovarin::rt::Array({tovarin::rt::Array({ZVRValue::Bool(true), Text(""), Num(kRed)})});
        Make(kRadial, 100, 100, {{"h", Num(20)}, {"option", one}}, "la_9");
        Notes(200, 100, {}, "la_10");
        Make(kRadial, 400, 100, {{"h", Num(20)}, {"option", one}}, "la_12");
        PointerAt(600, 400);
        frames(1);
        f = Shot("checkbox_between_direct_drawing");
    });
    EXPECT_EQ(f.At(110, 110), kRed);
    EXPECT_EQ(f.At(410, 110), kRed);
    EXPECT_TRUE(f.At(200, 110) == kBlack || f.At(201, 110) == kBlack);
}

// A repaint asked for with nothing changed leaves the picture as it was,
// and a change of anything the picture is made of (one field per box, or
// the theme's page colour under a fill that names none) shows in the next
// frame.
TEST(CheckboxDraw, ARepaintShowsEveryChangeOfWhatThePictureIsMadeOf) {
    constexpr uint32_t kRed = 0x0000FF;
    auto rowTop = [](size_t i) { return 40.0 + 30.0 * double(i); };
    auto same = [&](const HarnessFrame& a, const HarnessFrame& b, size_t i) {
        for (int y = int(rowTop(i)); y <= int(rowTop(i) + kH); ++y)
            for (int x = 100; x <= 220; ++x)
                if (a.At(x, y) != b.At(x, y)) return false;
        return true;
    };
    std::vector<std::string> unchanged;
    bool controlKept = false, themeShown = false;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const std::vector<std::pair<const char*, ZVRValue>> changes = {
            {"value", ZVRValue::Bool(true)},
            {"show_x", ZVRValue::Bool(true)},
            {"text", Text("Nodes")},
            {"color", Num(kRed)},
            {"color_accent", Num(kRed)},
            {"background", Num(kRed)},
            {"color_background", Num(kRed)},
            {"font", Global("font_main_bold")},
            {"h", Num(kH - 6)},
        };
        std::vector<ZVRValue> boxes;
        for (size_t i = 0; i <= changes.size(); ++i) boxes.push_back(Notes(100, rowTop(i)));
        PointerAt(600, 700);
        frames(2);
        const HarnessFrame before = Shot("checkbox_inputs_before");
        for (size_t i = 0; i < changes.size(); ++i) SetFields(boxes[i], {changes[i]});
        for (const ZVRValue& box : boxes) SetFields(box, {{"update", ZVRValue::Bool(true)}});
        frames(1);
        const HarnessFrame after = Shot("checkbox_inputs_after");
        for (size_t i = 0; i < changes.size(); ++i)
            if (same(before, after, i)) unchanged.push_back(changes[i].first);
        const size_t control = changes.size();
        controlKept = same(before, after, control);
        tovarin::rt::SetGlobal("primary", Num(kRed));
        SetFields(boxes[control], {{"update", ZVRValue::Bool(true)}});
        frames(1);
        themeShown = !same(after, Shot("checkbox_inputs_theme"), control);
    });
    EXPECT_EQ(unchanged, std::vector<std::string>{});
    EXPECT_TRUE(controlKept);
    EXPECT_TRUE(themeShown);
}

}  // namespace

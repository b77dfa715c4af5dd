// The push button's pictures, drawn headless in the light theme and read
// back from the frame (each written as PNG under the temporary folder):
// its fill by hover and opacity, the readable caption centred on it, the
// outline, a tinted picture, drawing into a host, drawing again at the end,
// hover under a message window, a lost surface made again, a picture whose
// sprite gets new pixels under the same index, and a resting button that
// shows the next change in the next frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace {

using json = nlohmann::json;
using namespace tovarin::rt;
using apptest::Builtin;

constexpr int kButton = 4, kQuestion = 72;
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

ZVRValue Make(int object, double x, double y, const char* layer = "la_12") {
    return Call(g_Func_instance_create_layer, {Num(x), Num(y), Text(layer), Num(object)});
}
int Object(const char* name) { return int(Number(Call(g_Func_asset_get_index, {Text(name)}))); }

ZVRValue Button(double x, double y, double w, double h, uint32_t colour, const char* layer = "la_12") {
    const ZVRValue b = Make(kButton, x, y, layer);
    SetInstanceVariable(b, "w", Num(w));
    SetInstanceVariable(b, "h", Num(h));
    SetInstanceVariable(b, "color", Num(colour));
    return b;
}

// A bare instance with a surface of its own (cleared to `colour`), as a host.
ZVRValue Host(int object, double x, double y, double w, double h, uint32_t colour) {
    const ZVRValue host = Make(object, x, y);
    SetInstanceVariable(host, "w", Num(w));
    SetInstanceVariable(host, "h", Num(h));
    const ZVRValue surface = Call(g_Func_surface_create, {Num(w), Num(h)});
    Call(g_Func_surface_set_target, {surface});
    Call(g_Func_draw_clear, {Num(colour)});
    Call(g_Func_surface_reset_target, {});
    SetInstanceVariable(host, "surface", surface);
    return host;
}

uint32_t SurfacePixel(const ZVRValue& instance, double x, double y) {
    return uint32_t(Number(Builtin("surface_getpixel", {InstanceVariable(instance, "surface"), Num(x), Num(y)})));
}

uint32_t Merge(uint32_t a, uint32_t b, double amount) {
    return uint32_t(Number(Call(g_Func_merge_colour, {Num(a), Num(b), Num(amount)})));
}
double Highlight() { return Number(Global("alpha_highlight")); }

void PointerAt(int x, int y) { Harness_Act(json::array({{{"pointer", {x, y}}}, {{"steps", 1}}}).dump()); }

// The frame as the last frame drew it, written as <name>.png.
HarnessFrame Shot(const char* name) {
    HarnessFrame frame = Harness_Frame();
    std::cout << "frame written to " << frame.SavePNG(name) << "\n";
    return frame;
}

int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }
void ExpectNear(uint32_t actual, uint32_t expected, int within, const char* what) {
    for (int shift : {0, 8, 16})
        EXPECT_LE(std::abs(Channel(actual, shift) - Channel(expected, shift)), within)
            << what << ": " << std::hex << actual << " against " << expected;
}

// A red text button: filled red, its caption in the colour that reads on
// red (black at 5.3:1; white stands at 4.0:1), centred; the room around it
// untouched; the drawing state put back.
TEST(ButtonDraw, ATextButtonIsFilledAndItsCaptionCentredInTheReadableColour) {
    HarnessFrame f;
    double font = -1, fontMain = -2, halign = -1, valign = -1, textColour = -1;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue b = Button(100, 100, 120, 40, kRed);
        SetInstanceVariable(b, "text", Text("Save"));
        frames(2);
        f = Shot("button_text");
        font = Number(Builtin("draw_get_font"));
        fontMain = Number(Global("font_main"));
        halign = Number(Builtin("draw_get_halign"));
        valign = Number(Builtin("draw_get_valign"));
        textColour = Number(apptest::Script(ktl_Script_sc_text_color, {Num(kRed)}));
    });
    EXPECT_EQ(textColour, 0);
    EXPECT_EQ(f.At(105, 105), kRed);
    EXPECT_EQ(f.At(219, 139), kRed);
    EXPECT_EQ(f.At(99, 120), kWhite);
    EXPECT_EQ(f.At(222, 120), kWhite);
    EXPECT_EQ(f.At(150, 141), kWhite);
    // The ink: every pixel of the button that is not red mixes red with a
    // grey (green equal to blue), and the caption's core is black.
    const std::optional<HarnessBox> ink = f.BoundingBox({100, 100, 219, 139}, kRed);
    ASSERT_TRUE(ink.has_value());
    bool black = false;
    for (int y = ink->y1; y <= ink->y2; ++y)
        for (int x = ink->x1; x <= ink->x2; ++x) {
            const uint32_t c = *f.At(x, y);
            EXPECT_EQ(Channel(c, 8), Channel(c, 16)) << x << ", " << y;
            black = black || c == 0;
        }
    EXPECT_TRUE(black);
    EXPECT_NEAR((ink->x1 + ink->x2) / 2.0, 160, 2);
    EXPECT_NEAR((ink->y1 + ink->y2) / 2.0, 120, 2);
    EXPECT_EQ(font, fontMain);
    EXPECT_EQ(halign, 0);
    EXPECT_EQ(valign, 0);
}

// Fill by the Part's table: hovered, red tinted towards the page colour by
// three highlights; at half opacity, the fill fades half-way to the page
// and the surface is drawn at half opacity over the white room.
TEST(ButtonDraw, TheFillFollowsHoverAndOpacity) {
    uint32_t hovered = 0, hoveredWant = 0, faded = 0, fadedWant = 0, outline = 0, inside = 0;
    std::vector<std::string> outlines;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue primary = Global("primary");
        Button(100, 100, 120, 40, kRed);
        const ZVRValue half = Button(300, 100, 120, 40, kRed);
        SetInstanceVariable(half, "alpha", Num(0.5));
        const ZVRValue lined = Button(500, 100, 120, 40, kRed);
        SetInstanceVariable(lined, "outline", Num(kBlue));
        PointerAt(105, 105);
        apptest::BuiltinSpy rectangles("draw_rectangle", true);
        frames(1);
        for (const std::string& call : rectangles.Calls())
            if (call.back() == '1') outlines.push_back(call);
        const HarnessFrame f = Shot("button_fill");
        hovered = *f.At(105, 105);
        hoveredWant = Merge(kRed, uint32_t(Number(primary)), 3 * Highlight());
        faded = *f.At(305, 105);
        const uint32_t fill = Merge(uint32_t(Number(primary)), kRed, 0.5);
        fadedWant = Merge(kWhite, fill, 0.5);
        outline = *f.At(501, 110);
        inside = *f.At(502, 110);
    });
    EXPECT_EQ(hovered, hoveredWant);
    EXPECT_NE(hovered, kRed);
    ExpectNear(faded, fadedWant, 1, "half opacity");
    // The outline is asked for one pixel inside the edge and lies there.
    EXPECT_EQ(outlines, (std::vector<std::string>{"1,1,118,38,1"}));
    EXPECT_EQ(outline, kBlue);
    EXPECT_EQ(inside, kRed);
}

// A picture button shows its sprite stretched over it and tinted with its
// colour; hovered, the highlight colour lies over it at the highlight's
// opacity. The hovered surface is read itself: drawn into the room, its
// pixels also carry the opacity the highlight left in the surface.
TEST(ButtonDraw, APictureButtonStretchesAndTintsItsSpriteAndHighlightsItWhenHovered) {
    uint32_t plus = 0, corner = 0, plusHovered = 0, cornerHovered = 0, cornerWant = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // spr_add: a white plus (columns and rows 14-17) on a clear 32 x 32 square, shown at 64 x 64.
        const ZVRValue b = Button(400, 100, 64, 64, kRed);
        SetInstanceVariable(b, "image", ZVRValue::Bool(true));
        SetInstanceVariable(b, "sprite", Num(Object("spr_add")));
        frames(2);
        const HarnessFrame f = Shot("button_picture");
        plus = *f.At(432, 131);
        corner = *f.At(402, 102);
        PointerAt(402, 102);
        frames(1);
        Shot("button_picture_hovered");
        plusHovered = SurfacePixel(b, 32, 31);
        cornerHovered = SurfacePixel(b, 2, 2);
        cornerWant = Merge(uint32_t(Number(Global("primary"))), kRed, Highlight());
    });
    EXPECT_EQ(plus, kRed);
    EXPECT_EQ(corner, kWhite);
    EXPECT_EQ(plusHovered, kRed);
    ExpectNear(cornerHovered, cornerWant, 1, "highlight over the page colour");
    EXPECT_NE(cornerHovered, kWhite);
}

// A picture button keeps the picture it painted only while its sprite draws
// the same pixels: a sprite given new pixels under the same index (a profile
// picture loaded later), a new frame or a new tint shows in the next frame.
TEST(ButtonDraw, APictureButtonShowsItsSpritesNewPixelsInTheNextFrame) {
    struct Seen {
        const char* what;
        uint32_t centre, want;
    };
    std::vector<Seen> seen;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // 8 x 8 sprites of one colour each, made from surfaces.
        auto spriteOf = [](uint32_t colour) {
            const ZVRValue surface = Call(g_Func_surface_create, {Num(8), Num(8)});
            Call(g_Func_surface_set_target, {surface});
            Call(g_Func_draw_clear, {Num(colour)});
            Call(g_Func_surface_reset_target, {});
            const ZVRValue sprite =
                Builtin("sprite_create_from_surface", {surface, Num(0), Num(0), Num(8), Num(8), ZVRValue::Bool(false),
                                                       ZVRValue::Bool(false), Num(0), Num(0)});
            Call(g_Func_surface_free, {surface});
            return sprite;
        };
        const ZVRValue shown = spriteOf(kBlue), red = spriteOf(kRed), black = spriteOf(kBlack);
        const ZVRValue b = Button(400, 100, 64, 64, kWhite);
        SetInstanceVariable(b, "image", ZVRValue::Bool(true));
        SetInstanceVariable(b, "sprite", shown);
        frames(2);
        auto look = [&](const char* what, uint32_t want) {
            frames(1);
            seen.push_back({what, *Harness_Frame().At(432, 132), want});
        };
        look("first picture", kBlue);
        look("nothing changed", kBlue);
        Builtin("sprite_assign", {shown, red});
        look("sprite_assign under the same index", kRed);
        Builtin("sprite_save", {black, Num(0), Text("button_black.png")});
        Builtin("sprite_replace", {shown, Text("button_black.png"), Num(1), ZVRValue::Bool(false),
                                   ZVRValue::Bool(false), Num(0), Num(0)});
        look("sprite_replace from a file", kBlack);
        // Frames 1 and 2 blue and red, shown one after the other.
        Builtin("sprite_merge", {shown, spriteOf(kBlue)});
        Builtin("sprite_merge", {shown, red});
        SetInstanceVariable(b, "image_speed", Num(0));
        SetInstanceVariable(b, "image_index", Num(1));
        look("frame 1", kBlue);
        SetInstanceVariable(b, "image_index", Num(2));
        look("frame 2 of the same sprite", kRed);
        SetInstanceVariable(b, "color", Num(kBlack));
        look("a black tint", kBlack);
        Shot("button_picture_replaced");
    });
    ASSERT_EQ(seen.size(), 7u);
    for (const Seen& s : seen) EXPECT_EQ(s.centre, s.want) << s.what << ": " << std::hex << s.centre;
}

// Drawn into a host, the button lands in the host's surface at its room
// position less the host's, and nothing of it reaches the room.
TEST(ButtonDraw, DrawnIntoAHostItLandsAtItsPositionLessTheHosts) {
    uint32_t inHost = 0, hostOutside = 0;
    double offsetX = 0, offsetY = 0;
    std::optional<HarnessBox> inRoom;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        const ZVRValue host = Host(Object("ob_harness_recorder"), 300, 200, 200, 100, kBlack);
        const ZVRValue b = Button(320, 230, 40, 20, kRed);
        SetInstanceVariable(b, "draw_to_surface", host);
        frames(2);
        inHost = SurfacePixel(host, 25, 35);
        hostOutside = SurfacePixel(host, 10, 10);
        offsetX = Number(InstanceVariable(b, "draw_to_surface_x"));
        offsetY = Number(InstanceVariable(b, "draw_to_surface_y"));
        inRoom = Shot("button_hosted").BoundingBox({0, 0, 700, 400}, kWhite);
    });
    EXPECT_EQ(inHost, kRed);
    EXPECT_EQ(hostOutside, kBlack);
    EXPECT_EQ(offsetX, -300);
    EXPECT_EQ(offsetY, -200);
    EXPECT_FALSE(inRoom.has_value());
}

// A host whose surface is not made yet (or was freed) takes nothing: the
// button and the check box drawn into it draw nowhere, and the frames run on.
TEST(ButtonDraw, AHostWithoutASurfaceGetsNothingAndTheFrameGoesOn) {
    int frames = 0;
    std::optional<HarnessBox> inRoom;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& run) {
        const ZVRValue host = Make(Object("ob_harness_recorder"), 300, 200);
        SetInstanceVariable(host, "surface", Num(-1));
        const ZVRValue b = Button(320, 230, 40, 20, kRed);
        const ZVRValue box = Make(10, 380, 230);
        for (const ZVRValue& widget : {b, box}) SetInstanceVariable(widget, "draw_to_surface", host);
        for (; frames < 3; ++frames) run(1);
        inRoom = Shot("button_host_without_surface").BoundingBox({0, 0, 700, 400}, kWhite);
    });
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(inRoom.has_value());
}

// With `draw_end` a button is drawn again after every ordinary draw: it
// covers a button drawn after it on a higher layer.
TEST(ButtonDraw, WithDrawEndItCoversAnInstanceDrawnAfterIt) {
    uint32_t plain = 0, atEnd = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue under = Button(500, 300, 100, 40, kRed, "la_9");
        Button(550, 300, 100, 40, kBlue, "la_11");
        frames(2);
        plain = *Shot("button_overlap").At(560, 310);
        SetInstanceVariable(under, "draw_end", ZVRValue::Bool(true));
        frames(1);
        atEnd = *Shot("button_draw_end").At(560, 310);
    });
    EXPECT_EQ(plain, kBlue);
    EXPECT_EQ(atEnd, kRed);
}

// While a question window is open only the text buttons drawn into it show
// their hover; every other button keeps its plain fill (read from each
// button's own surface, since the window dims the room behind it).
TEST(ButtonDraw, WithAQuestionOpenOnlyItsButtonsShowHover) {
    uint32_t other = 0, windows = 0, windowsWant = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue question = Make(kQuestion, 0, 0, "la_11");
        SetInstanceVariable(question, "color", Num(kRed));
        Call(g_Func_event_user, {Num(1)}, InstanceOf(question));
        const ZVRValue ok = InstanceVariable(question, "button_0");
        const ZVRValue b = Button(100, 100, 120, 40, kRed);
        PointerAt(105, 105);
        frames(1);
        other = SurfacePixel(b, 5, 5);
        PointerAt(int(Number(InstanceVariable(ok, "x"))) + 5, int(Number(InstanceVariable(ok, "y"))) + 5);
        frames(1);
        windows = SurfacePixel(ok, 2, 2);
        windowsWant = Merge(kRed, uint32_t(Number(Global("primary"))), 3 * Highlight());
    });
    EXPECT_EQ(other, kRed);
    EXPECT_EQ(windows, windowsWant);
}

// A disabled button is not drawn; a surface freed under the button is made
// again (a pixel larger for one frame) and repainted.
TEST(ButtonDraw, DisabledItIsNotDrawnAndALostSurfaceIsMadeAgain) {
    uint32_t disabled = 0, again = 0;
    bool exists = false;
    std::vector<double> sizes;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue b = Button(100, 100, 120, 40, kRed);
        SetInstanceVariable(b, "disabled", ZVRValue::Bool(true));
        frames(2);
        disabled = *Shot("button_disabled").At(105, 105);
        SetInstanceVariable(b, "disabled", ZVRValue::Bool(false));
        frames(2);
        Call(g_Func_surface_free, {InstanceVariable(b, "surface")});
        frames(1);
        const ZVRValue surface = InstanceVariable(b, "surface");
        exists = Truthy(Call(g_Func_surface_exists, {surface}));
        sizes = {Number(Call(g_Func_surface_get_width, {surface})), Number(Call(g_Func_surface_get_height, {surface}))};
        again = *Shot("button_surface_again").At(105, 105);
        frames(1);
        sizes.push_back(Number(Call(g_Func_surface_get_width, {InstanceVariable(b, "surface")})));
        sizes.push_back(Number(Call(g_Func_surface_get_height, {InstanceVariable(b, "surface")})));
    });
    EXPECT_EQ(disabled, kWhite);
    EXPECT_TRUE(exists);
    EXPECT_EQ(again, kRed);
    EXPECT_EQ(sizes, (std::vector<double>{121, 41, 120, 40}));
}

// In the course editor a button outside its host's box shows no hover.
TEST(ButtonDraw, InTheCourseEditorAButtonOutsideItsHostShowsNoHover) {
    uint32_t outside = 0, inside = 0, want = 0;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        Call(g_Func_room_goto, {Num(kRoomCourseEditor)});
        frames(2);
        const ZVRValue host = Host(Object("ob_harness_recorder"), 0, 0, 300, 110, kWhite);
        const ZVRValue b = Button(100, 100, 120, 40, kRed);
        SetInstanceVariable(b, "draw_to_surface", host);
        PointerAt(150, 130);  // on the button, below the host
        frames(1);
        outside = SurfacePixel(host, 105, 105);
        PointerAt(150, 105);
        frames(1);
        inside = SurfacePixel(host, 105, 105);
        want = Merge(kRed, uint32_t(Number(Global("primary"))), 3 * Highlight());
    });
    EXPECT_EQ(outside, kRed);
    EXPECT_EQ(inside, want);
}

}  // namespace

// A painted button keeps its picture only while nothing it is made of
// changed: a change to the last of those inputs (the theme's dark mode for a
// caption, the highlight's opacity for a hovered picture) shows in the next
// frame, as a change to its text does.
TEST(ButtonDraw, ARestingButtonRepaintsWhenAnythingItsPictureIsMadeOfChanges) {
    struct Seen {
        const char* what;
        uint32_t before, after, want;
    };
    std::vector<Seen> seen;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        // Navy: its caption is the theme's light colour, white in the light
        // theme and light grey in the dark one.
        constexpr uint32_t kNavy = 0x800000, kDarkThemeText = 0xDFDFDF;
        const ZVRValue caption = Button(100, 100, 120, 40, kNavy);
        SetInstanceVariable(caption, "text", Text("Save"));
        const ZVRValue picture = Button(400, 100, 64, 64, kRed);
        SetInstanceVariable(picture, "image", ZVRValue::Bool(true));
        SetInstanceVariable(picture, "sprite", Num(Object("spr_add")));
        PointerAt(402, 102);
        frames(3);
        // The caption's core: white on navy in the light theme.
        const std::optional<HarnessBox> ink = Harness_Frame().BoundingBox({100, 100, 219, 139}, kNavy);
        ASSERT_TRUE(ink.has_value());
        int coreX = -1, coreY = -1;
        for (int y = ink->y1; y <= ink->y2 && coreX < 0; ++y)
            for (int x = ink->x1; x <= ink->x2 && coreX < 0; ++x)
                if (SurfacePixel(caption, x - 100, y - 100) == kWhite) coreX = x - 100, coreY = y;
        coreY -= 100;
        ASSERT_GE(coreX, 0);
        auto change = [&](const char* what, const ZVRValue& button, double x, double y, auto apply, uint32_t want) {
            const uint32_t before = SurfacePixel(button, x, y);
            apply();
            frames(1);
            seen.push_back({what, before, SurfacePixel(button, x, y), want});
        };
        const auto theme = [](bool dark) {
            SetGlobal("dark_mode", ZVRValue::Bool(dark));
            apptest::Script(ktl_Script_sc_dark_mode);
        };
        change(
            "dark mode", caption, coreX, coreY, [&] { theme(true); }, kDarkThemeText);
        theme(false);
        frames(1);
        change(
            "text", caption, coreX, coreY, [&] { SetInstanceVariable(caption, "text", Text("")); }, kNavy);
        const double highlight = Highlight();
        const uint32_t stronger = Merge(uint32_t(Number(Global("primary"))), kRed, 2 * highlight);
        change(
            "highlight opacity", picture, 2, 2, [&] { SetGlobal("alpha_highlight", Num(2 * highlight)); }, stronger);
        SetGlobal("alpha_highlight", Num(highlight));
    });
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        EXPECT_NE(s.before, s.want) << s.what;
        ExpectNear(s.after, s.want, 1, s.what);
    }
}

// A button that rested for frames shows the next change in the next frame:
// the pointer arriving and leaving (back to a picture it held before), its
// colour or opacity written by another object, and a written value that
// equals what it holds (which changes nothing).
TEST(ButtonDraw, ARestingButtonShowsTheNextChangeInTheNextFrame) {
    struct Step {
        const char* what;
        uint32_t seen, want;
    };
    std::vector<Step> steps;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const uint32_t primary = uint32_t(Number(Global("primary")));
        const ZVRValue button = Button(100, 100, 120, 40, kRed);
        PointerAt(600, 600);
        frames(4);
        struct Change {
            const char* what;
            std::function<void()> apply;
            uint32_t want;
        };
        const Change changes[] = {
            {"resting", [] {}, kRed},
            {"pointer on", [] { PointerAt(105, 105); }, Merge(kRed, primary, 3 * Highlight())},
            {"pointer off", [] { PointerAt(600, 600); }, kRed},
            {"same colour written", [&] { SetInstanceVariable(button, "color", Num(kRed)); }, kRed},
            {"colour", [&] { SetInstanceVariable(button, "color", Num(kBlue)); }, kBlue},
            {"opacity", [&] { SetInstanceVariable(button, "alpha", Num(0.5)); }, Merge(primary, kBlue, 0.5)},
            {"pointer on again", [] { PointerAt(110, 110); }, Merge(kBlue, primary, 3 * Highlight())},
        };
        for (const Change& c : changes) {
            frames(4);
            c.apply();
            frames(1);
            steps.push_back({c.what, SurfacePixel(button, 5, 5), c.want});
        }
    });
    ASSERT_EQ(steps.size(), 7u);
    for (const Step& s : steps) ExpectNear(s.seen, s.want, 1, s.what);
}

// The info icon's bubble (when it shows, where and how tall it is, and that
// it lies over everything), the delete icon's clicks played as real input,
// and the find-and-replace placeholder's red box, read back from frames
// written as PNG.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "tests/app/harness/SurfaceFrame.h"
#include "tests/app/ui/GestureInput.h"
#include "tests/app/ui/Widgets.h"

namespace {

using json = nlohmann::json;
using namespace widgettest;
using namespace uitest;

constexpr double kIconX = 100, kIconY = 100;
const char* const kLong =
    "At least 6 characters. Can be any combination of numbers and letters symbols except for '&', '=', and '+'.";

int Info() { return ObjectNamed("ob_info"); }

ZVRValue Icon(Fields more = {}, double x = kIconX, double y = kIconY) {
    const ZVRValue icon = Make(Info(), x, y, {{"description", Text("Short")}});
    SetFields(icon, more);
    return icon;
}

bool Shown(const ZVRValue& icon) { return TruthOf(icon, "show_description"); }

TEST(InfoIcon, TheBubbleFollowsTheFixedSquareTheDescriptionAndTheHost) {
    struct Case {
        const char* name;
        Fields fields;
        int dx, dy;
        bool hostAway;  // drawn into a host whose box lies elsewhere
        bool shown;
    } const cases[] = {
        {"the square's lower left corner", {}, 0, 20, false, true},
        {"the square's lower right corner", {}, 20, 20, false, true},
        {"one row below the square, on the wider symbol", {}, 20, 21, false, false},
        {"one column right of the square, on the wider symbol", {}, 21, 0, false, false},
        {"an empty description", {{"description", Text("")}}, 5, 5, false, false},
        {"disabled", {{"disabled", ZVRValue::Bool(true)}}, 5, 5, false, false},
        {"in a host whose box lacks the pointer", {}, 5, 5, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = !c.shown;
        double side = 0;
        Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
            const ZVRValue icon = Icon(c.fields);
            if (c.hostAway) SetFields(icon, {{"draw_to_surface", Host(500, 500, 100, 100, kWhite)}});
            PointerAt(int(kIconX) + c.dx, int(kIconY) + c.dy);
            shown = Shown(icon);
            side = Number(Call(g_Func_sprite_get_width, {Num(13)}));
        });
        EXPECT_GT(side, 21) << "the symbol must be wider than the square for the edge cases";
        EXPECT_EQ(shown, c.shown);
    }
}

using apptest::SurfaceFrame;

// The bubble is drawn in the GUI pass, after every Draw and Draw End of the
// room (here after a red box of a nearer layer); it starts 10 px right of and
// below the icon, is w wide and as tall as the text wrapped to w - 10, with
// its text ink inside the 5 px margins. The GUI pass goes to the screen, not
// the room's surface, so its picture is taken by running the icon's GUI
// event into a surface that holds the red box.
TEST(InfoIcon, ALongDescriptionWrapsAndTheBubbleGrowsDownOverEverything) {
    HarnessFrame f;
    std::vector<std::string> rectangles;
    double t = 0, line = 0;
    uint32_t page = 0, ink = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue icon = Icon({{"description", Text(kLong)}});
        const ZVRValue box = Make(ObjectNamed("ob_find_replace"), 0, 0, {}, "la_9");
        SetFields(box, {{"x", Num(90)}, {"y", Num(90)}, {"w", Num(300)}, {"h", Num(200)}});
        PointerAt(int(kIconX) + 5, int(kIconY) + 5);
        {
            apptest::BuiltinSpy spy("draw_rectangle", true);
            frames(1);
            rectangles = spy.Calls();
        }
        Call(g_Func_draw_set_font, {Global("font_main")});
        t = Number(Call(g_Func_string_height_ext, {Text(kLong), Num(-1), Num(240)}));
        line = Number(Call(g_Func_string_height, {Text("M")}));
        page = GlobalColour("primary");
        ink = GlobalColour("primary_inverse");

        const ZVRValue surface = Call(g_Func_surface_create, {Num(400), Num(400)});
        Call(g_Func_surface_set_target, {surface});
        Call(g_Func_draw_clear, {Num(kRed)});
        Call(g_Func_event_perform, {Num(8), Num(74)}, tovarin::rt::InstanceOf(icon));
        Call(g_Func_surface_reset_target, {});
        f = SurfaceFrame(surface, 400, 400);
        std::cout << "bubble written to " << f.SavePNG("info_bubble") << "\n";
    });
    // The red box's rectangle comes before the bubble's two.
    std::vector<std::string> firsts;
    for (const auto& r : rectangles) firsts.push_back(r.substr(0, r.find(',', r.find(',') + 1)));
    ASSERT_EQ(firsts, (std::vector<std::string>{"90,90", "110,110", "110,110"}));

    ASSERT_GT(t, 2 * line) << "the text must wrap to several lines";
    const int left = int(kIconX) + 10, top = int(kIconY) + 10;
    // The outline on the bubble's sides, on the pixels of its corners.
    EXPECT_EQ(f.At(left, top + 20), ink);
    EXPECT_EQ(f.At(left + 250, top + 20), ink);
    EXPECT_EQ(f.At(left + 120, top + int(t)), ink);
    // Inside: the page colour over the red.
    EXPECT_EQ(f.At(left + 3, top + t - 3), page);
    EXPECT_EQ(f.At(left + 247, top + t / 2), page);
    // Right of and below the bubble the red shows.
    EXPECT_EQ(f.At(left + 253, top + 5), kRed);
    EXPECT_EQ(f.At(left + 120, top + t + 3), kRed);
    // The text's ink lies inside the margins and reaches past the first line.
    const std::optional<HarnessBox> text = f.BoundingBox({left + 2, top + 2, left + 248, top + int(t) - 2}, page);
    ASSERT_TRUE(text.has_value());
    EXPECT_GE(text->x1, left + 5);
    EXPECT_LE(text->x2, left + 245);
    EXPECT_GT(text->y2, top + line);
}

// Near the window's right edge the bubble goes as far left of the icon as
// it would go right; near the bottom edge it rises until it fits; in the
// open it keeps its place. The window is 1024 x 768; the bubble is 250 wide
// and 100 tall here.
TEST(InfoIcon, TheBubbleStaysInsideTheWindow) {
    struct Case {
        const char* name;
        int x, y;
        double left, top;  // the bubble's corner
    } const cases[] = {
        {"in the open", 100, 100, 110, 110},     {"its right edge just inside", 763, 100, 773, 110},
        {"one pixel more", 764, 100, 504, 110},  {"at the right edge", 990, 100, 730, 110},
        {"near the bottom", 100, 700, 110, 667}, {"in the bottom right corner", 990, 740, 730, 667},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rectangles;
        double w = 0;
        double t = 0;
        Harness_Run(R"({"m_height": 20})", [&](const HarnessFrames& frames) {
            // Five lines of 20 px: a bubble 100 px tall.
            const ZVRValue icon = Icon({{"description", Text("a\nb\nc\nd\ne")}}, c.x, c.y);
            Call(g_Func_draw_set_font, {Global("font_main")});
            t = Number(Call(g_Func_string_height_ext, {Text("a\nb\nc\nd\ne"), Num(-1), Num(240)}));
            PointerAt(c.x + 5, c.y + 5);
            apptest::BuiltinSpy spy("draw_rectangle", true);
            frames(1);
            rectangles = spy.Calls();
            w = Number(Field(icon, "w"));
        });
        ASSERT_EQ(t, 100);
        ASSERT_FALSE(rectangles.empty());
        const std::string corner = std::to_string(int(c.left)) + "," + std::to_string(int(c.top)) + "," +
                                   std::to_string(int(c.left + w)) + "," + std::to_string(int(c.top + 100));
        EXPECT_EQ(rectangles.back().substr(0, corner.size()), corner) << rectangles.back();
    }
}

TEST(InfoIcon, AnOpenMessageWindowKeepsTheBubbleOffThoughItIsDecided) {
    for (const int window : {kQuestion, kStatement}) {
        SCOPED_TRACE(window);
        bool shown = false;
        std::optional<HarnessBox> bubble;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            const ZVRValue icon = Icon();
            Make(window, 900, 600);
            PointerAt(int(kIconX) + 5, int(kIconY) + 5);
            frames(1);
            shown = Shown(icon);
            bubble = Shot("info_bubble_window").BoundingBox({140, 112, 360, 160}, GlobalColour("primary"));
        });
        EXPECT_TRUE(shown);
        EXPECT_FALSE(bubble.has_value());
    }
}

// The symbol is tinted with `color` and drawn twice a frame, in Draw and in
// Draw End; a host gets it at the icon's place less the host's.
TEST(InfoIcon, TheSymbolIsTintedDrawnTwiceAFrameAndIntoItsHost) {
    std::vector<std::string> drawn;
    std::optional<HarnessBox> inRoom, inHost;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        const ZVRValue icon = Icon({{"color", Num(kRed)}});
        PointerAt(900, 600);
        {
            apptest::BuiltinSpy spy("draw_surface", true);
            frames(1);
            drawn = spy.Calls();
        }
        inRoom = Shot("info_symbol").BoundingBox({90, 90, 150, 150}, GlobalColour("primary"));
        Call(g_Func_instance_destroy, {icon});
        const ZVRValue host = Host(300, 300, 100, 100, kWhite);
        const ZVRValue hosted = Icon({{"color", Num(kRed)}, {"draw_to_surface", host}}, 320, 330);
        frames(1);
        (void)hosted;
        const ZVRValue surface = Field(host, "surface");
        for (int y = 0; y < 100 && !inHost; ++y)
            for (int x = 0; x < 100; ++x)
                if (SurfacePixel(host, x, y) != kWhite) {
                    inHost = HarnessBox{x, y, x, y};
                    break;
                }
        (void)surface;
    });
    int icons = 0;
    for (const auto& call : drawn)
        if (call.find(",100,100") != std::string::npos) ++icons;
    EXPECT_EQ(icons, 2);
    ASSERT_TRUE(inRoom.has_value());
    EXPECT_GE(inRoom->x1, 100);
    EXPECT_GE(inRoom->y1, 100);
    ASSERT_TRUE(inHost.has_value());
    EXPECT_GE(inHost->x1, 20);
    EXPECT_GE(inHost->y1, 30);
}

// A panel too narrow to make its surface hosts the Share page's icons: the
// icon has nowhere to land and draws nothing, and the frames run on (a
// missing drawing target is a script error that ends the program).
TEST(InfoIcon, InAPanelWithoutItsSurfaceItDrawsNothingAndTheFramesGoOn) {
    int frames = 0;
    std::optional<HarnessBox> strayIcon;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& run) {
        PointerAt(900, 600);
        const ZVRValue panel = Make(ObjectNamed("ob_surface_scrollable"), 300, 300,
                                    {{"w", Num(0)}, {"header_visible", ZVRValue::Bool(false)}});
        Icon({{"color", Num(kRed)}, {"draw_to_surface", panel}}, 320, 330);
        for (; frames < 3; ++frames) run(1);
        // Drawn at its place less the host's, the icon would land near (20, 30).
        strayIcon = Shot("info_host_without_surface").BoundingBox({0, 0, 200, 200}, GlobalColour("primary"));
    });
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(strayIcon.has_value());
}

// The delete icon, 32 x 32 at (200, 200), clicked through the dispatcher.
TEST(DeleteIcon, AReleaseOnItWithinSixPixelsOfThePressSetsPressed) {
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        bool pressed;
    } const cases[] = {
        {"released on the right edge", Click(0, 232, 210), true},
        {"released on the bottom edge", Click(0, 210, 232), true},
        {"one pixel right of it", Click(0, 233, 210), false},
        {"pressed 5 px outside, released on it", {{0, 195, 210, Left::Down}, {100, 200, 210, Left::Up}}, true},
        {"a press that travelled 6 px and came back onto it",
         {{0, 210, 210, Left::Down}, {50, 216, 210}, {100, 210, 210, Left::Up}},
         false},
        {"a drag that ends on it", {{0, 194, 210, Left::Down}, {50, 200, 210}, {100, 205, 210, Left::Up}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool pressed = !c.pressed;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue icon = Make(ObjectNamed("ob_delete"), 200, 200);
            Harness_Act(json(Play(c.frames)).dump());
            pressed = TruthOf(icon, "pressed");
        });
        EXPECT_EQ(pressed, c.pressed);
    }
}

TEST(DeleteIcon, BothReleasesOfAQuickDoubleClickSetPressed) {
    std::vector<bool> after;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue icon = Make(ObjectNamed("ob_delete"), 200, 200);
        Harness_Act(json(Play(Click(0, 210, 210))).dump());
        after.push_back(TruthOf(icon, "pressed"));
        SetFields(icon, {{"pressed", ZVRValue::Bool(false)}});
        Harness_Act(json(Play(Click(250, 211, 210))).dump());
        after.push_back(TruthOf(icon, "pressed"));
    });
    EXPECT_EQ(after, (std::vector<bool>{true, true}));
}

// Its own sprite stretched over w x h and tinted red; the size is the sprite's.
TEST(DeleteIcon, ItDrawsItsSpriteStretchedAndTintedRed) {
    HarnessFrame f;
    double w = 0, h = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue icon = Make(ObjectNamed("ob_delete"), 200, 200);
        w = NumberOfField(icon, "w");
        h = NumberOfField(icon, "h");
        SetFields(icon, {{"w", Num(64)}, {"h", Num(48)}});
        PointerAt(900, 600);
        frames(1);
        f = Shot("delete_icon");
    });
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    const std::optional<HarnessBox> ink = f.BoundingBox({190, 190, 290, 270}, kWhite);
    ASSERT_TRUE(ink.has_value());
    EXPECT_GE(ink->x1, 200);
    EXPECT_GT(ink->x2, 232);  // stretched past the sprite's own width
    EXPECT_LE(ink->x2, 264);
    EXPECT_LE(ink->y2, 248);
    // Red, or red fading into the white page at the symbol's soft edges.
    int red = 0, other = 0;
    for (int y = ink->y1; y <= ink->y2; ++y)
        for (int x = ink->x1; x <= ink->x2; ++x) {
            const uint32_t c = f.At(x, y).value_or(kWhite);
            if (c == kRed)
                ++red;
            else if (c != kWhite && !(Channel(c, 0) >= 250 && std::abs(Channel(c, 8) - Channel(c, 16)) <= 2))
                ++other;
        }
    EXPECT_GT(red, 0);
    EXPECT_EQ(other, 0);
}

TEST(Placeholders, TheyHoldTheirFieldsAndFindReplaceIsARedBoxAgainstTheRightEdge) {
    HarnessFrame f;
    json files, path;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue folders = Make(ObjectNamed("ob_folders"), 0, 0);
        const ZVRValue list = Make(ObjectNamed("ob_files"), 0, 0);
        files = {tovarin::rt::Length(Field(list, "files")), tovarin::rt::Length(Field(folders, "files")),
                 Truthy(Call(g_Func_is_array, {Field(list, "files")}))};
        path = tovarin::rt::TextOf(Field(folders, "path"));
        Make(ObjectNamed("ob_find_replace"), 0, 0);
        frames(1);
        f = Shot("find_replace");
    });
    EXPECT_EQ(files, json({0, 0, true}));
    EXPECT_EQ(path, "");
    // The room is as wide as the headless window: the box ends at its right edge.
    const int right = int(f.roomWidth) - 1, left = right + 1 - 400;
    const std::optional<HarnessBox> red = f.BoundingBox({0, 0, right, 300}, f.At(10, 200).value_or(0));
    ASSERT_TRUE(red.has_value());
    EXPECT_EQ(red->x1, left);
    EXPECT_EQ(red->y1, 20);
    EXPECT_EQ(red->x2, right);
    // A 400 x 100 box: a fill covers its second corner's row and column no more.
    EXPECT_EQ(red->y2, 119);
    EXPECT_EQ(f.At(left + 100, 70), kRed);
    EXPECT_NE(f.At(left - 1, 70), kRed);
    EXPECT_NE(f.At(left + 100, 121), kRed);
    EXPECT_NE(f.At(left + 100, 19), kRed);
}

}  // namespace

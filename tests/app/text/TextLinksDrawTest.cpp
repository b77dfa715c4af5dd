// Wrapped text drawn with its links, headless in the light theme, from the
// Draw event of a test-only object, and read back from the frame (each
// written as PNG under the temporary folder): plain and link pieces side by
// side, the hovered link underlined on all its lines, the controller told
// its target and a left press opening it, none of that while a message
// window is open, a label part in red, struck-through text and the entry
// colour put back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/core/Scripts.h"
#include "tests/app/text/LinkFrames.h"

namespace {

using namespace linkframes;

constexpr int kQuestion = 72, kController = 54;

// What the recorder draws each frame.
struct Scene {
    explicit Scene(std::string t) : text(std::move(t)) {}
    std::string text;
    double width = 1000;
    bool labelMode = true, strike = false, live = false;
    double colourAfter = -1;   // the draw colour after the call
    std::string urlLinkAfter;  // the controller's `url_link` right after the call
};

ZVRValue Controller() { return BuiltinVariable("id", FirstInstance(kController)); }

// Lays the scene's text out on the recorder and draws it at (20, 20) of the
// recorder's surface with blue links, the call told where the surface lies
// for its mouse tests; `url_link` is set to "untouched" first.
void DrawScene(CInstance* self, Scene& scene) {
    DrawIntoSurface(self, [&](const ZVRValue& me) {
        RunScript(ktl_Script_sc_text_multiline, self,
                  {Text(scene.text), Num(scene.width), ZVRValue::Bool(scene.labelMode)});
        SetInstanceVariable(Controller(), "url_link", Text("untouched"));
        RunScript(ktl_Script_sc_draw_text_links, self,
                  {Num(kX), Num(kY), InstanceVariable(me, "line"), InstanceVariable(me, "line_links"), Num(kSurfaceX),
                   Num(kSurfaceY), Num(kBlue), ZVRValue::Bool(scene.strike), ZVRValue::Bool(scene.live)});
        scene.colourAfter = Number(Builtin("draw_get_colour"));
        scene.urlLinkAfter = TextOf(InstanceVariable(Controller(), "url_link"));
    });
}

// Two links on a line: plain, link, plain, link, plain from left to right,
// each piece where the last one ended; the hovered one underlined alone,
// the controller told its target, and a left press opening it.
TEST(TextLinksDraw, LinksAreDrawnInTheLinkColourAndTheHoveredOneIsUnderlinedAndOpens) {
    Scene scene("see www.a.io and www.b.io ok");
    scene.live = true;
    HarnessRecorderDraw draw([&](CInstance* self) { DrawScene(self, scene); });
    double first1 = 0, first2 = 0, second1 = 0, second2 = 0, end = 0, h = 0;
    HarnessFrame idle, hovered;
    std::string urlIdle, urlHovered;
    double colourAfter = -1;
    std::vector<std::string> links;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        Recorder();
        Builtin("draw_set_font", {Global("font_main")});
        first1 = kRoomX + W("see "), first2 = kRoomX + W("see www.a.io");
        second1 = kRoomX + W("see www.a.io and "), second2 = kRoomX + W("see www.a.io and www.b.io");
        end = kRoomX + W(scene.text);
        h = LineHeight();
        PointerAt(600, 400);
        frames(1);
        idle = Shot("links_idle");
        urlIdle = scene.urlLinkAfter;
        PointerAt((second1 + second2) / 2, kRoomY + h / 2);
        hovered = Shot("links_hovered");
        urlHovered = scene.urlLinkAfter;
        colourAfter = scene.colourAfter;  // the underline was drawn in the link colour
        EXPECT_TRUE(Harness_Links().empty());
        LeftClick();
        links = Harness_Links();
    });
    // The pieces: plain text in black, the links in blue, each in its place.
    const Ink before = InkIn(idle, kRoomX, kRoomY, first1 - 1, kRoomY + h),
              link1 = InkIn(idle, first1 + 1, kRoomY, first2 - 1, kRoomY + h);
    const Ink between = InkIn(idle, first2 + 1, kRoomY, second1 - 1, kRoomY + h);
    const Ink link2 = InkIn(idle, second1 + 1, kRoomY, second2 - 1, kRoomY + h),
              after = InkIn(idle, second2 + 1, kRoomY, end, kRoomY + h);
    EXPECT_GT(before.grey, 10);
    EXPECT_EQ(before.blue, 0);
    EXPECT_GT(link1.blue, 20);
    EXPECT_EQ(link1.grey + link1.other, 0);
    EXPECT_GT(between.grey, 10);
    EXPECT_EQ(between.blue, 0);
    EXPECT_GT(link2.blue, 20);
    EXPECT_EQ(link2.grey + link2.other, 0);
    EXPECT_GT(after.grey, 5);
    EXPECT_EQ(after.blue, 0);
    // Nothing under the mouse: no underline, `url_link` untouched.
    const double under = kRoomY + h * 0.85;
    EXPECT_EQ(BlueRow(idle, second1, second2, under), -1);
    EXPECT_EQ(urlIdle, "untouched");
    // The hovered link is underlined alone, 0.85 line heights below the top.
    EXPECT_NE(BlueRow(hovered, second1, second2, under), -1);
    EXPECT_EQ(BlueRow(hovered, first1, first2, under), -1);
    EXPECT_EQ(urlHovered, "https://www.b.io");
    EXPECT_EQ(colourAfter, kBlack);
    EXPECT_EQ(links, std::vector<std::string>{"https://www.b.io"});
}

// While a question window is open the hovered link is still underlined,
// but the controller is not told and a press opens nothing. Not live:
// nothing underlines and `url_link` is left alone.
TEST(TextLinksDraw, AQuestionWindowKeepsLinksShutAndNotLiveTheyAreInert) {
    Scene scene("see www.a.io and www.b.io ok");
    scene.live = true;
    HarnessRecorderDraw draw([&](CInstance* self) { DrawScene(self, scene); });
    HarnessFrame blocked, inert;
    int blockedRow = -1, inertRow = 0;
    std::string urlBlocked, urlInert;
    std::vector<std::string> links = {"none yet"};
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        Recorder();
        Builtin("draw_set_font", {Global("font_main")});
        const double x1 = kRoomX + W("see www.a.io and "), x2 = kRoomX + W("see www.a.io and www.b.io");
        const double under = kRoomY + LineHeight() * 0.85;
        Builtin("instance_create_layer", {Num(0), Num(0), Text("la_11"), Num(kQuestion)});
        PointerAt((x1 + x2) / 2, kRoomY + 3);
        LeftClick();
        blocked = Shot("links_blocked");
        blockedRow = BlueRow(blocked, x1, x2, under);
        urlBlocked = scene.urlLinkAfter;
        links = Harness_Links();
        Builtin("instance_destroy", {Num(kQuestion)});
        scene.live = false;
        LeftClick();
        frames(1);
        inert = Shot("links_inert");
        inertRow = BlueRow(inert, x1, x2, under);
        urlInert = scene.urlLinkAfter;
        if (!Harness_Links().empty()) links.push_back("opened when not live");
    });
    EXPECT_NE(blockedRow, -1);
    EXPECT_EQ(urlBlocked, "untouched");
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(inertRow, -1);
    EXPECT_EQ(urlInert, "untouched");
}

// A label laid out as typed is drawn in red; struck-through text has a line
// half an "M" below the top across its whole width; the entry colour is
// the draw colour after the call.
TEST(TextLinksDraw, LabelsAreRedStrikeThroughCrossesTheTextAndTheColourIsPutBack) {
    Scene scene("go http://q.io \"Guide\" now");
    scene.labelMode = false;
    HarnessRecorderDraw draw([&](CInstance* self) { DrawScene(self, scene); });
    HarnessFrame label, struck, plain;
    double labelX1 = 0, labelX2 = 0, address1 = 0, address2 = 0, gap = 0, middle = 0, h = 0, colourAfter = -1;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        Recorder();
        Builtin("draw_set_font", {Global("font_main")});
        labelX1 = kRoomX + W("go http://q.io \""), labelX2 = kRoomX + W("go http://q.io \"Guide");
        address1 = kRoomX + W("go "), address2 = kRoomX + W("go http://q.io");
        h = LineHeight();
        frames(1);
        label = Shot("links_label");
        colourAfter = scene.colourAfter;
        scene = Scene("see it now");
        scene.strike = true;
        gap = kRoomX + (W("see") + W("see ")) / 2;
        middle = kRoomY + Number(Builtin("string_height", {Text("M")})) / 2;
        frames(1);
        struck = Shot("links_struck");
        scene.strike = false;
        frames(1);
        plain = Shot("links_plain");
    });
    const Ink guide = InkIn(label, labelX1 + 1, kRoomY, labelX2 - 1, kRoomY + h);
    EXPECT_GT(guide.red, 20);
    EXPECT_EQ(guide.grey + guide.blue + guide.other, 0);
    const Ink address = InkIn(label, address1 + 1, kRoomY, address2 - 1, kRoomY + h);
    EXPECT_GT(address.blue, 20);
    EXPECT_EQ(address.grey + address.red + address.other, 0);
    EXPECT_EQ(colourAfter, kBlack);
    // The space between two words: ink on the strike's row only when struck.
    const auto strikeInk = [&](const HarnessFrame& f) {
        return InkIn(f, gap - 1, middle - 1, gap + 1, middle + 1).grey;
    };
    EXPECT_GT(strikeInk(struck), 0);
    EXPECT_EQ(strikeInk(plain), 0);
    EXPECT_EQ(InkIn(plain, gap - 1, kRoomY, gap + 1, kRoomY + h).grey, 0);
}

// A link over two lines is underlined on both as soon as the mouse is over
// either part.
TEST(TextLinksDraw, AWrappedLinkHoveredOnItsSecondLineIsUnderlinedOnBoth) {
    Scene scene("go www.aaaaaaaaaa.io");
    scene.live = true;
    HarnessRecorderDraw draw([&](CInstance* self) { DrawScene(self, scene); });
    HarnessFrame f;
    double h = 0, w1 = 0, w2 = 0;
    std::string url;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        Recorder();
        Builtin("draw_set_font", {Global("font_main")});
        scene.width = W("www.aaaaa");
        w1 = W("www.aaaaa"), w2 = W("aaaaa.io"), h = LineHeight();
        PointerAt(kRoomX + w2 / 2, kRoomY + 2 * h + h / 2);
        f = Shot("links_wrapped");
        url = scene.urlLinkAfter;
    });
    EXPECT_NE(BlueRow(f, kRoomX, kRoomX + w1, kRoomY + h + h * 0.85), -1);
    EXPECT_NE(BlueRow(f, kRoomX, kRoomX + w2, kRoomY + 2 * h + h * 0.85), -1);
    EXPECT_EQ(url, "https://www.aaaaaaaaaa.io");
}

}  // namespace

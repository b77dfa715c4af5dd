// The earlier link-aware drawing, which nothing calls but the script table
// keeps: addresses found in the raw text (a quote belongs to them) drawn in
// blue; with six arguments the hovered one underlined, on every line it
// covers, and opened at once on a press; with seven tinted from the entry
// colour, the seventh argument striking the text through.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/core/Scripts.h"
#include "tests/app/text/LinkFrames.h"

namespace {

using namespace linkframes;

struct OldScene {
    explicit OldScene(std::string t) : text(std::move(t)) {}
    std::string text;
    int arguments = 6;
    bool seventh = false;
    double width = 1000;
};

// The raw text laid out as typed, drawn at (20, 20) of the recorder's surface.
void DrawOld(CInstance* self, const OldScene& scene) {
    DrawIntoSurface(self, [&](const ZVRValue& me) {
        RunScript(ktl_Script_sc_text_multiline, self, {Text(scene.text), Num(scene.width), ZVRValue::Bool(false)});
        const ZVRValue line = InstanceVariable(me, "line");
        if (scene.arguments == 5)
            RunScript(ktl_Script_sc_draw_text_links_old, self,
                      {Num(kX), Num(kY), Text(scene.text), line, Num(kSurfaceX)});
        else if (scene.arguments == 6)
            RunScript(ktl_Script_sc_draw_text_links_old, self,
                      {Num(kX), Num(kY), Text(scene.text), line, Num(kSurfaceX), Num(kSurfaceY)});
        else
            RunScript(ktl_Script_sc_draw_text_links_old, self,
                      {Num(kX), Num(kY), Text(scene.text), line, Num(kSurfaceX), Num(kSurfaceY),
                       ZVRValue::Bool(scene.seventh)});
    });
}

// Five arguments: blue addresses, but nothing underlines and nothing opens.
// Six: the hovered address underlined and a press opening it with
// "https://" before "www."; a quote right after it belongs to it.
TEST(TextLinksOld, WithSixArgumentsTheHoveredAddressIsUnderlinedAndOpens) {
    OldScene scene("see www.q.io\" ok");
    HarnessRecorderDraw draw([&](CInstance* self) { DrawOld(self, scene); });
    HarnessFrame five, six;
    double x1 = 0, x2 = 0, h = 0;
    std::vector<std::string> linksFive, linksSix;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        Recorder();
        Builtin("draw_set_font", {Global("font_main")});
        x1 = kRoomX + W("see "), x2 = kRoomX + W("see www.q.io\""), h = LineHeight();
        scene.arguments = 5;
        PointerAt((x1 + x2) / 2, kRoomY + h / 2);
        LeftClick();
        five = Shot("links_old_five");
        linksFive = Harness_Links();
        scene.arguments = 6;
        LeftClick();
        six = Shot("links_old_six");
        linksSix = Harness_Links();
    });
    const Ink address = InkIn(five, x1 + 1, kRoomY, x2 - 1, kRoomY + h);
    EXPECT_GT(address.blue, 20);
    EXPECT_EQ(address.grey + address.other, 0);  // the quote too is blue
    EXPECT_GT(InkIn(five, kRoomX, kRoomY, x1 - 1, kRoomY + h).grey, 10);
    EXPECT_EQ(BlueRow(five, x1, x2, kRoomY + h * 0.85), -1);
    EXPECT_TRUE(linksFive.empty());
    EXPECT_NE(BlueRow(six, x1, x2, kRoomY + h * 0.85), -1);
    EXPECT_EQ(linksSix, std::vector<std::string>{"https://www.q.io\""});
}

// Only the part before a "<" that a ">" follows is opened.
TEST(TextLinksOld, APressOpensOnlyThePartBeforeAnAngleBracket) {
    OldScene scene("go https://ex.org/a<id>/b now");
    HarnessRecorderDraw draw([&](CInstance* self) { DrawOld(self, scene); });
    std::vector<std::string> links;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        Recorder();
        Builtin("draw_set_font", {Global("font_main")});
        PointerAt(kRoomX + W("go https://"), kRoomY + LineHeight() / 2);
        LeftClick();
        links = Harness_Links();
    });
    EXPECT_EQ(links, std::vector<std::string>{"https://ex.org/a"});
}

// An address cut over two lines is one address: hovered on its second line,
// both lines are underlined.
TEST(TextLinksOld, AWrappedAddressIsHoveredWhole) {
    OldScene scene("go www.aaaaaaaaaa.io");
    HarnessRecorderDraw draw([&](CInstance* self) { DrawOld(self, scene); });
    HarnessFrame f;
    double h = 0, w1 = 0, w2 = 0;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        Recorder();
        Builtin("draw_set_font", {Global("font_main")});
        scene.width = W("www.aaaaa");
        w1 = W("www.aaaaa"), w2 = W("aaaaa.io"), h = LineHeight();
        PointerAt(kRoomX + w2 / 2, kRoomY + 2 * h + h / 2);
        f = Shot("links_old_wrapped");
    });
    EXPECT_NE(BlueRow(f, kRoomX, kRoomX + w1, kRoomY + h + h * 0.85), -1);
    EXPECT_NE(BlueRow(f, kRoomX, kRoomX + w2, kRoomY + 2 * h + h * 0.85), -1);
}

// Seven arguments: addresses in the entry colour tinted a quarter towards
// blue, and the seventh argument strikes every piece through.
TEST(TextLinksOld, WithSevenArgumentsAddressesAreTintedAndTheLastOneStrikesThrough) {
    OldScene scene("see www.q.io ok");
    scene.arguments = 7;
    HarnessRecorderDraw draw([&](CInstance* self) { DrawOld(self, scene); });
    HarnessFrame plain, struck;
    double x1 = 0, x2 = 0, h = 0, gap = 0, middle = 0;
    uint32_t tint = 0;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        Recorder();
        Builtin("draw_set_font", {Global("font_main")});
        x1 = kRoomX + W("see "), x2 = kRoomX + W("see www.q.io"), h = LineHeight();
        gap = kRoomX + (W("see") + W("see ")) / 2;
        middle = kRoomY + Number(Builtin("string_height", {Text("M")})) / 2;
        tint = uint32_t(Number(Builtin("merge_colour", {Num(kBlue), Num(kBlack), Num(0.75)})));
        PointerAt(600, 400);
        plain = Shot("links_old_tinted");
        scene.seventh = true;
        PointerAt(600, 401);
        struck = Shot("links_old_struck");
    });
    const uint32_t darkest = InkIn(plain, x1 + 1, kRoomY, x2 - 1, kRoomY + h).darkest;
    for (int shift : {0, 8, 16}) EXPECT_NEAR(Channel(darkest, shift), Channel(tint, shift), 3) << std::hex << darkest;
    EXPECT_EQ(InkIn(plain, gap - 1, middle - 1, gap + 1, middle + 1).grey, 0);
    EXPECT_GT(InkIn(struck, gap - 1, middle - 1, gap + 1, middle + 1).grey, 0);
}

}  // namespace

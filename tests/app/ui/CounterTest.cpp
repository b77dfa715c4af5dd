// The counter with real presses and holds through the runtime's global
// mouse events: which half of the step area steps which way, its edges, the
// bounds, the hold's timing, the host and window gates, the face's text and
// its picture.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "tests/app/ui/GestureInput.h"
#include "tests/app/ui/Widgets.h"

namespace {
namespace CounterTestLocal {

using json = nlohmann::json;
using namespace widgettest;
using namespace uitest;

// A box of 80 x 20 at (100, 100): the step area is x 160..180, y 100..120,
// its middle line y 110.
constexpr const char* kRecorder = R"({"recorder": true})";
constexpr double kX = 100, kY = 100, kW = 80, kH = 20;

int CounterObject() { return ObjectNamed("ob_counter"); }

ZVRValue Counter(Fields more = {}) {
    const ZVRValue c = Make(CounterObject(), kX, kY, {}, "la_10");
    SetFields(c, {{"w", Num(kW)}, {"h", Num(kH)}, {"number", Num(5)}, {"number_min", Num(0)}, {"number_max", Num(10)}});
    SetFields(c, more);
    return c;
}

void Play(const std::vector<Frame>& frames) { Harness_Act(json(uitest::Play(frames)).dump()); }

TEST(Counter, APressStepsByWhichHalfOfTheStepAreaItLandsOn) {
    struct Case {
        const char* name;
        int x, y;
        double number;
    } const cases[] = {
        {"upper half", 170, 104, 6},
        {"exactly the middle line adds", 170, 110, 6},
        {"one pixel below the middle", 170, 111, 4},
        {"top-left corner", 160, 100, 6},
        {"bottom-right corner", 180, 120, 4},
        {"top-right corner", 180, 100, 6},
        {"bottom-left corner", 160, 120, 4},
        {"one pixel left: the text part", 159, 105, 5},
        {"one pixel right", 181, 105, 5},
        {"one pixel above", 170, 99, 5},
        {"one pixel below", 170, 121, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json got;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue counter = Counter({{"increment", Num(1)}});
            Play({{0, c.x, c.y, Left::Down}, {100, c.x, c.y, Left::Up}});
            got = {NumberOfField(counter, "number"), TruthOf(counter, "change")};
        });
        EXPECT_EQ(got, json({c.number, c.number != 5}));
    }
}

TEST(Counter, BoundsClampEveryStepAndStillSignalTheChange) {
    struct Case {
        const char* name;
        double number, min, max, increment;
        int y;
        double after;
    } const cases[] = {
        {"up at the upper bound", 10, 0, 10, 1, 104, 10},
        {"down past the lower bound", 0.5, 0, 10, 2, 115, 0},
        {"default bounds -1 and -1 give -1", 5, -1, -1, 1, 104, -1},
        {"crossed bounds give the upper one", 5, 8, 3, 1, 104, 3},
        {"a fractional increment", 2, 0, 10, 0.25, 104, 2.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json got;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue counter = Counter({{"number", Num(c.number)},
                                              {"number_min", Num(c.min)},
                                              {"number_max", Num(c.max)},
                                              {"increment", Num(c.increment)}});
            SetFields(counter, {{"update", ZVRValue::Bool(false)}});
            // Pressed and read in the same frame, before the Draw clears `update`.
            Harness_Act(json(uitest::Play({{0, 170, c.y, Left::Down}})).dump());
            got = {NumberOfField(counter, "number"), TruthOf(counter, "change")};
            Play({{100, 170, c.y, Left::Up}});
        });
        EXPECT_EQ(got, json({c.after, true}));
    }
}

// Presses at ms 0; the first repeat needs more than 450 ms, each later one
// more than 56.25 ms after the one before; off the area the repeats pause.
TEST(Counter, HoldingRepeatsAfterTheDelaysWithAStrictComparison) {
    std::vector<double> numbers;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue counter = Counter({{"number_max", Num(100)}});
        const std::vector<Frame> frames = {
            {0, 170, 104, Left::Down},  // 6
            {450, 170, 104},            // exactly the delay: none
            {467, 170, 104},            // 7
            {523.25, 170, 104},         // exactly 56.25 ms later: none
            {540, 170, 104},            // 8
            {650, 150, 104},            // off the area (the text part): paused
            {670, 170, 104},            // back: at once, 9
            {690, 170, 104},            // too soon
        };
        for (const Frame& f : frames) {
            Play({f});
            numbers.push_back(NumberOfField(counter, "number"));
        }
    });
    EXPECT_EQ(numbers, (std::vector<double>{6, 6, 7, 7, 8, 8, 9, 9}));
}

// The pointer outside the host's box: the press arms the hold but makes no
// step; held 450 ms it repeats all the same.
TEST(Counter, APressRefusedByTheHostTestArmsTheHoldWithoutAStep) {
    std::vector<double> numbers;
    bool changed = true;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames&) {
        const ZVRValue host = Host(0, 0, 150, 150, kWhite);
        const ZVRValue counter = Counter({{"draw_to_surface", host}, {"y", Num(140)}});
        Play({{0, 170, 144, Left::Down}});
        numbers.push_back(NumberOfField(counter, "number"));
        changed = TruthOf(counter, "change");
        Play({{450, 170, 144}});
        numbers.push_back(NumberOfField(counter, "number"));
        Play({{467, 170, 144}});
        numbers.push_back(NumberOfField(counter, "number"));
    });
    EXPECT_EQ(numbers, (std::vector<double>{5, 5, 6}));
    EXPECT_FALSE(changed);
}

// A refused press leaves the hold as it was: a press on the text part,
// which would disarm it, leaves `hold_timer` at the last repeat.
TEST(Counter, AnOpenWindowStopsPressesButNotAnArmedHold) {
    std::vector<double> numbers;
    double timer = 0, after = 0;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue counter = Counter();
        Play({{0, 170, 104, Left::Down}});  // 6, armed
        Make(kQuestion, 900, 600);
        Play({{467, 170, 104}});  // the hold repeats: 7
        numbers.push_back(NumberOfField(counter, "number"));
        timer = NumberOfField(counter, "hold_timer");
        Play({{500, 150, 104, Left::Up}});
        // The release's click may close the window: one is open for the next press.
        Make(kQuestion, 900, 600);
        Play({{1000, 150, 104, Left::Down}, {1100, 170, 115, Left::Up}});
        numbers.push_back(NumberOfField(counter, "number"));
        after = NumberOfField(counter, "hold_timer");
    });
    EXPECT_EQ(numbers, (std::vector<double>{7, 7}));
    EXPECT_NE(timer, -1);
    EXPECT_EQ(after, timer);
}

TEST(Counter, TheFaceShowsTheNumberAsTextPercentOrGrade) {
    struct Case {
        double number;
        bool percent, zeroNotGraded;
        const char* text;
    } const cases[] = {
        {9, false, false, "9"},       {1.25, false, false, "1.25"}, {2.5, false, false, "2.50"},
        {40, true, false, "40%"},     {-1, true, false, "Not set"}, {0, true, true, "0%"},
        {0, false, true, "No grade"}, {-1, false, false, "-1"},     {3, false, true, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> texts;
        std::vector<apptest::DrawState> states;
        double font = -2;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            Counter({{"number", Num(c.number)},
                     {"percent", ZVRValue::Bool(c.percent)},
                     {"zero_is_not_graded", ZVRValue::Bool(c.zeroNotGraded)}});
            apptest::BuiltinSpy spy("draw_text", true);
            frames(1);
            // The face's text is the one drawn at the surface's origin.
            for (size_t i = 0; i < spy.Calls().size(); ++i) {
                if (spy.Calls()[i].rfind("0,0,", 0) != 0) continue;
                texts.push_back(spy.Calls()[i]);
                states.push_back(spy.States()[i]);
            }
            font = Number(Global("font_main"));
        });
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], std::string("0,0,") + c.text);
        EXPECT_EQ(states[0].font, font);
    }
}

// Owners that write `number` themselves set `update`; without it the face
// keeps the old text.
TEST(Counter, TheFaceIsRepaintedOnlyOnUpdate) {
    std::vector<std::string> texts;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        const ZVRValue counter = Counter();
        frames(1);
        apptest::BuiltinSpy spy("draw_text", true);
        SetFields(counter, {{"number", Num(8)}});
        frames(1);
        SetFields(counter, {{"update", ZVRValue::Bool(true)}});
        frames(1);
        for (const std::string& t : spy.Calls())
            if (t.rfind("0,0,", 0) == 0) texts.push_back(t);
    });
    EXPECT_EQ(texts, std::vector<std::string>{"0,0,8"});
}

// The default box (4 lines by 1) at (100, 100) showing 7, the pointer away.
TEST(Counter, ItsPictureHasTheStepAreaArrowsTextAndUnderline) {
    HarnessFrame f;
    double line = 0;
    uint32_t primary = 0, accent = 0, ink = 0, stepArea = 0;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        PointerAt(600, 500);
        const ZVRValue counter = Make(CounterObject(), kX, kY, {}, "la_10");
        SetFields(counter, {{"number", Num(7)}});
        frames(2);
        f = Shot("counter");
        line = Number(Global("event_height_max"));
        primary = GlobalColour("primary");
        accent = GlobalColour("accent");
        ink = GlobalColour("primary_inverse");
        stepArea = Merge(primary, accent, 2 * Number(Global("alpha_highlight")));
    });
    const double w = 4 * line, h = line, right = kX + w;
    EXPECT_EQ(*f.At(right - line + 2, kY + 2), stepArea) << "the step area's upper half, off the arrow";
    EXPECT_EQ(*f.At(right - line + 2, kY + h - 3), stepArea) << "its lower half";
    EXPECT_EQ(*f.At(right - h / 2, kY + h / 4), ink) << "the up arrow's centre";
    EXPECT_EQ(*f.At(right - h / 2, kY + 3 * h / 4), ink) << "the down arrow's centre";
    EXPECT_TRUE(InkNear(f, int(right - line / 2), int(kY + h / 2), primary, 1)) << "the divider";
    const std::optional<HarnessBox> text =
        f.BoundingBox({int(kX), int(kY), int(right - line - 1), int(kY + h - 1)}, primary);
    ASSERT_TRUE(text.has_value());
    EXPECT_LE(text->x1, kX + 2);
    EXPECT_LT(text->x2, right - line);
    EXPECT_EQ(*f.At(kX + w / 2, kY + h), accent) << "the underline";
    EXPECT_EQ(*f.At(kX + 2, kY + 2), primary) << "the box's fill";
}

TEST(Counter, HoverTintsTheWholeBoxAndAHostedCounterDrawsIntoItsHost) {
    uint32_t hovered = 0, plain = 0, expected = 0, inHost = 0, primary = 0;
    double offset = 0;
    Harness_Run(R"({"recorder": true})", [&](const HarnessFrames& frames) {
        PointerAt(600, 500);
        Counter();
        frames(1);
        plain = *Shot("counter_plain").At(kX + 40, kY + 10);
        primary = GlobalColour("primary");
        PointerAt(int(kX + 40), int(kY + 10));
        frames(1);
        hovered = *Shot("counter_hovered").At(kX + 40, kY + 10);
        expected = Merge(plain, GlobalColour("accent"), Number(Global("alpha_highlight")));

        const ZVRValue host = Host(300, 300, 200, 100, kWhite);
        const ZVRValue hosted =
            Make(CounterObject(), 350, 320, {{"w", Num(80)}, {"h", Num(20)}, {"draw_to_surface", host}}, "la_10");
        PointerAt(600, 500);
        frames(1);
        inHost = SurfacePixel(host, 90, 30);
        offset = NumberOfField(hosted, "draw_to_surface_x");
    });
    EXPECT_TRUE(Near(hovered, expected, 2)) << std::hex << hovered << " " << expected;
    EXPECT_EQ(plain, primary);
    EXPECT_EQ(offset, -300);
    EXPECT_EQ(inHost, primary) << "the face lands in the host's surface at its place minus the host's";
}

// A host whose surface does not exist yet: nothing to draw into, no error;
// once it has one the counter lands in it.
TEST(Counter, AHostWithoutItsSurfaceYetGetsNothingThatFrame) {
    uint32_t inHost = 0, primary = 1;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(600, 500);
        primary = GlobalColour("primary");
        const ZVRValue host = Make(ObjectNamed("ob_harness_recorder"), 300, 300, {{"w", Num(200)}, {"h", Num(100)}});
        SetFields(host, {{"surface", Num(-1)}});
        Make(CounterObject(), 350, 320, {{"w", Num(80)}, {"h", Num(20)}, {"draw_to_surface", host}}, "la_10");
        frames(2);
        const ZVRValue surface = Call(g_Func_surface_create, {Num(200), Num(100)});
        Call(g_Func_surface_set_target, {surface});
        Call(g_Func_draw_clear, {Num(kRed)});
        Call(g_Func_surface_reset_target, {});
        SetFields(host, {{"surface", surface}});
        frames(1);
        inHost = SurfacePixel(host, 90, 30);
    });
    EXPECT_EQ(inHost, primary);
}

// A host named by its object stands for that object's first instance, as
// everywhere a widget takes a host: without a surface it gets nothing, with
// one the counter lands in it.
TEST(Counter, AHostNamedByItsObjectGetsTheCounterOnceItHasASurface) {
    uint32_t inHost = 0, primary = 1;
    double hosts = 0;
    Harness_Run(kRecorder, [&](const HarnessFrames& frames) {
        PointerAt(600, 500);
        primary = GlobalColour("primary");
        const int hostObject = ObjectNamed("ob_harness_recorder");
        const ZVRValue host = Make(hostObject, 300, 300, {{"w", Num(200)}, {"h", Num(100)}});
        SetFields(host, {{"surface", Num(-1)}});
        hosts = Number(Call(g_Func_instance_number, {Num(hostObject)}));
        Make(CounterObject(), 350, 320, {{"w", Num(80)}, {"h", Num(20)}, {"draw_to_surface", Num(hostObject)}},
             "la_10");
        frames(2);
        const ZVRValue surface = Call(g_Func_surface_create, {Num(200), Num(100)});
        Call(g_Func_surface_set_target, {surface});
        Call(g_Func_draw_clear, {Num(kRed)});
        Call(g_Func_surface_reset_target, {});
        SetFields(host, {{"surface", surface}});
        frames(1);
        inHost = SurfacePixel(host, 90, 30);
    });
    ASSERT_EQ(hosts, 1) << "the object must name this host alone";
    EXPECT_EQ(inHost, primary) << "the face lands in the host's surface at its place minus the host's";
}

}  // namespace CounterTestLocal
}  // namespace

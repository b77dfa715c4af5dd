// The ring chart drawn into a surface of the test's own, cleared to a
// colour that is neither the ring's nor the panel background, and read
// back pixel by pixel: the sectors' colours around the clock, the hole,
// the disc kept round by its shader, the text and the drawing state left
// behind, and the surface of the call freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SurfaceFrame.h"

namespace {

using tovarin::rt::Array;
using tovarin::rt::Call;
using tovarin::rt::Num;
using tovarin::rt::Number;
using tovarin::rt::Text;

constexpr double kRed = 255, kBlue = 16711680;
constexpr uint32_t kBehind = 65280;  // green: what lies under the ring
constexpr double kSize = 120, kCx = 60, kCy = 60, kRadius = 40;
// The surface lands at floor(60 - 40) + 1, so the ring's own centre (the
// sectors' apex) is one pixel right of and below (kCx, kCy).
constexpr double kRingX = kCx + 1, kRingY = kCy + 1;

struct Drawn {
    uint32_t Pixel(double x, double y) const {
        return uint32_t(Number(apptest::Builtin("surface_getpixel", {surface, Num(x), Num(y)})));
    }
    // The pixel at `angle` degrees (0 at twelve o'clock, clockwise) and `distance` from the ring's centre.
    uint32_t At(double angle, double distance) const {
        const double a = (angle - 90) * M_PI / 180;
        return Pixel(std::floor(kRingX + std::cos(a) * distance), std::floor(kRingY + std::sin(a) * distance));
    }
    ZVRValue surface;
};

ZVRValue Numbers(const std::vector<double>& values) {
    ZVRValue a = Array({});
    for (size_t i = 0; i < values.size(); ++i) tovarin::rt::SetElement(a, int(i), Num(values[i]));
    return a;
}

// Draws the ring into a new green surface and leaves the surface for reading.
Drawn Draw(const std::vector<double>& ends, const std::vector<double>& colours, const std::string& text = "") {
    Drawn d;
    d.surface = Call(g_Func_surface_create, {Num(kSize), Num(kSize)});
    Call(g_Func_surface_set_target, {d.surface});
    Call(g_Func_draw_clear, {Num(kBehind)});
    apptest::Script(ktl_Script_sc_draw_progress_circle,
                    {Num(kCx), Num(kCy), Num(kRadius), Numbers(ends), Numbers(colours), Text(text)});
    Call(g_Func_surface_reset_target, {});
    return d;
}

void Free(const Drawn& d) { Call(g_Func_surface_free, {d.surface}); }

TEST(ProgressCircle, SectorsRunClockwiseFromTwelveAndTheHoleAndOutsideStayClear) {
    uint32_t primary = 0;
    std::vector<uint32_t> got;
    Harness_Run("{}", [&](const HarnessFrames&) {
        primary = uint32_t(Number(tovarin::rt::Global("primary")));
        const Drawn d = Draw({0.4, 1}, {kRed, kBlue});
        // Mid-ring (radius 40, thickness 8): 0.4 of a turn is 144 degrees.
        for (double angle : {5.0, 90.0, 140.0, 150.0, 180.0, 270.0, 355.0}) got.push_back(d.At(angle, 36));
        got.push_back(d.Pixel(kCx, kCy));            // the hole
        got.push_back(d.At(45, kRadius + 1.5));      // past the rim on a diagonal, inside the square
        got.push_back(d.At(45, kRadius - 3));        // just inside the rim there
        got.push_back(d.Pixel(kCx - 38, kCy - 38));  // the square's corner
        got.push_back(d.At(90, kRadius + 6));        // beyond the square
        Free(d);
    });
    const std::vector<uint32_t> want = {uint32_t(kRed),  uint32_t(kRed),  uint32_t(kRed),  uint32_t(kBlue),
                                        uint32_t(kBlue), uint32_t(kBlue), uint32_t(kBlue), primary,
                                        kBehind,         uint32_t(kRed),  kBehind,         kBehind};
    EXPECT_EQ(got, want);
}

TEST(ProgressCircle, EndsDecideWhatEachColourCovers) {
    struct Case {
        const char* name;
        std::vector<double> ends;
        bool red12, red6;  // the ring at twelve (just past) and six o'clock
        bool blue12, blue6;
    };
    const std::vector<Case> cases = {
        {"[1, 1]: all the first colour", {1, 1}, true, true, false, false},
        {"[0, 1]: all the second colour", {0, 1}, false, false, true, true},
        {"[0.25, 0.25]: an end not past the previous adds nothing", {0.25, 0.25}, true, false, false, false},
        {"[0.75, 1.4]: the second sweeps on past the turn, over the first up to 144 degrees",
         {0.75, 1.4},
         false,
         true,
         true,
         false},
        {"[]: no sector", {}, false, false, false, false},
        {"[1e12, 1]: all the first colour, in one turn", {1e12, 1}, true, true, false, false},
        {"[5, 5.4]: the second sweeps on from the fifth turn", {5, 5.4}, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t at12 = 0, at6 = 0;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const Drawn d = Draw(c.ends, {kRed, kBlue});
            at12 = d.At(3, 36);
            at6 = d.At(180, 36);
            Free(d);
        });
        EXPECT_EQ(at12 == uint32_t(kRed), c.red12) << at12;
        EXPECT_EQ(at6 == uint32_t(kRed), c.red6) << at6;
        EXPECT_EQ(at12 == uint32_t(kBlue), c.blue12) << at12;
        EXPECT_EQ(at6 == uint32_t(kBlue), c.blue6) << at6;
    }
}

TEST(ProgressCircle, EndsOfManyTurnsOrNoEndDrawWhatTheirLastTurnShows) {
    // Each picture beside one whose sweep runs through the same triangles in
    // whole turns or less. A sweep of a turn or more covers the ring, so an
    // endless or absurdly long one (a wild grade) draws one turn and ends.
    struct Case {
        const char* name;
        std::vector<double> ends, colours, sameEnds, sameColours;
    };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"[5, 5.5]: five turns, then half of one on top",
         {5, 5.5},
         {kRed, kBlue},
         {1, 2, 3, 4, 5, 5.5},
         {kRed, kRed, kRed, kRed, kRed, kBlue}},
        {"[2.3, 2.6]: a last step shorter than 15 degrees",
         {2.3, 2.6},
         {kRed, kBlue},
         {1, 2, 2.3, 2.6},
         {kRed, kRed, kRed, kBlue}},
        {"[1e12, 1]", {1e12, 1}, {kRed, kBlue}, {1, 1}, {kRed, kBlue}},
        {"[1e20, 1]: past where a 15-degree step still moves the angle", {1e20, 1}, {kRed, kBlue}, {1}, {kRed}},
        {"[inf, 1]", {inf, 1}, {kRed, kBlue}, {1}, {kRed}},
        {"[inf, inf]", {inf, inf}, {kRed, kBlue}, {1}, {kRed}},
        {"[nan, 1]: no end adds nothing", {nan, 1}, {kRed, kBlue}, {0, 1}, {kRed, kBlue}},
        {"[0.5, nan]", {0.5, nan}, {kRed, kBlue}, {0.5}, {kRed}},
        // 1e15 turns: a step of 15 degrees is lost in the angle's rounding,
        // and the second sector spans 192 degrees after it.
        {"[1e15, 1e15 + 0.5]", {1e15, 1e15 + 0.5}, {kRed, kBlue}, {1, 1 + 192.0 / 360}, {kRed, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> got, same;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const Drawn d = Draw(c.ends, c.colours), s = Draw(c.sameEnds, c.sameColours);
            got = apptest::SurfaceBytes(d.surface, int(kSize), int(kSize));
            same = apptest::SurfaceBytes(s.surface, int(kSize), int(kSize));
            Free(d), Free(s);
        });
        ASSERT_EQ(got.size(), size_t(kSize * kSize * 4));
        ASSERT_EQ(same.size(), got.size());
        int differing = 0;
        for (size_t i = 0; i < got.size(); i += 4) differing += !std::equal(&got[i], &got[i] + 4, &same[i]);
        EXPECT_EQ(differing, 0);
    }
}

TEST(ProgressCircle, NoSectorsLeaveTheBackgroundRingTheTextAndTheStateAsSet) {
    uint32_t primary = 0, inverse = 0;
    std::vector<uint32_t> ring;
    int textInk = 0;
    double halign = -1, valign = -1, font = -1, fontMain = -2;
    Harness_Run("{}", [&](const HarnessFrames&) {
        primary = uint32_t(Number(tovarin::rt::Global("primary")));
        inverse = uint32_t(Number(tovarin::rt::Global("primary_inverse")));
        Call(g_Func_draw_set_halign, {Num(2)});
        Call(g_Func_draw_set_valign, {Num(2)});
        const Drawn d = Draw({}, {}, "88%");
        for (double angle : {0.0, 90.0, 180.0, 270.0}) ring.push_back(d.At(angle, 36));
        for (int y = int(kCy) - 8; y <= kCy + 8; ++y)
            for (int x = int(kCx) - 20; x <= kCx + 20; ++x) textInk += d.Pixel(x, y) == inverse ? 1 : 0;
        halign = Number(apptest::Builtin("draw_get_halign"));
        valign = Number(apptest::Builtin("draw_get_valign"));
        font = Number(apptest::Builtin("draw_get_font"));
        fontMain = Number(tovarin::rt::Global("font_main"));
        Free(d);
    });
    EXPECT_EQ(ring, std::vector<uint32_t>(4, primary));
    EXPECT_GT(textInk, 10);
    EXPECT_EQ(halign, 0);
    EXPECT_EQ(valign, 0);
    EXPECT_EQ(font, fontMain);
}

TEST(ProgressCircle, TheCallsSurfaceIsFreedAndTheTargetRestored) {
    double before = 0, after = 0, target = -2, own = -3;
    int liveBefore = -1, liveAfter = -2;
    bool circleSurfaceLives = true;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const ZVRValue probe = Call(g_Func_surface_create, {Num(4), Num(4)});
        before = Number(probe);
        Call(g_Func_surface_free, {probe});
        const Drawn d = Draw({0.5, 1}, {kRed, kBlue});
        own = Number(d.surface);
        // Our surface took the next id inside Draw, so the circle's is the one after.
        circleSurfaceLives = tovarin::rt::Truthy(Call(g_Func_surface_exists, {Num(own + 1)}));
        auto live = [&] {
            int n = 0;
            for (int id = 0; id <= own + 8; ++id) n += tovarin::rt::Truthy(Call(g_Func_surface_exists, {Num(id)}));
            return n;
        };
        Call(g_Func_surface_set_target, {d.surface});
        liveBefore = live();
        apptest::Script(ktl_Script_sc_draw_progress_circle,
                        {Num(kCx), Num(kCy), Num(kRadius), Numbers({0.5, 1}), Numbers({kRed, kBlue}), Text("")});
        liveAfter = live();
        target = Number(apptest::Builtin("surface_get_target"));
        Call(g_Func_surface_reset_target, {});
        const ZVRValue next = Call(g_Func_surface_create, {Num(4), Num(4)});
        after = Number(next);
        Call(g_Func_surface_free, {next});
        Free(d);
    });
    EXPECT_EQ(own, before + 1);
    EXPECT_FALSE(circleSurfaceLives);
    EXPECT_EQ(target, own);
    EXPECT_EQ(liveAfter, liveBefore);
    // One surface per call, and no more: two calls took two ids.
    EXPECT_EQ(after, own + 3);
}

TEST(ProgressCircle, NoRadiusOrNoArraysDrawTheTextAloneWithoutFailing) {
    uint32_t primary = 0;
    std::vector<uint32_t> ring;
    Harness_Run("{}", [&](const HarnessFrames&) {
        primary = uint32_t(Number(tovarin::rt::Global("primary")));
        const ZVRValue surface = Call(g_Func_surface_create, {Num(kSize), Num(kSize)});
        Call(g_Func_surface_set_target, {surface});
        Call(g_Func_draw_clear, {Num(kBehind)});
        apptest::Script(ktl_Script_sc_draw_progress_circle,
                        {Num(kCx), Num(kCy), Num(0), Numbers({1}), Numbers({kRed}), Text("0")});
        apptest::Script(ktl_Script_sc_draw_progress_circle,
                        {Num(kCx), Num(kCy), Num(kRadius), Text("ends"), Num(kRed), Text("x")});
        Call(g_Func_surface_reset_target, {});
        const Drawn d{surface};
        ring = {d.At(90, 36), d.At(45, kRadius + 2)};
        Free(d);
    });
    // The second call's ring is all background, still cut round.
    EXPECT_EQ(ring, std::vector<uint32_t>({primary, kBehind}));
}

}  // namespace

// The sliders dragged with real input (values, snapping, windows, releases)
// and drawn (knob, track, percentage), and the video panel with the
// shipped decoder and with a test decoder whose frame is red.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "runtime/platform/media/VideoPlayback.h"
#include "tests/app/ui/GestureInput.h"
#include "tests/app/ui/Widgets.h"

namespace {

using json = nlohmann::json;
using namespace widgettest;
using namespace uitest;

constexpr double kX = 300, kY = 200;
constexpr uint32_t kPage = 0x00C000;

ZVRValue Slider(const char* object, Fields more = {}) {
    const ZVRValue s = Make(ObjectNamed(object), 0, 0);
    SetFields(s, {{"x", Num(kX)}, {"y", Num(kY)}, {"w", Num(200)}});
    SetFields(s, more);
    return s;
}

void Play(const std::vector<Frame>& frames) { Harness_Act(json(uitest::Play(frames)).dump()); }

TEST(Sliders, ADragSetsTheValueSnappedDownFromThePointersPlace) {
    struct Case {
        const char* name;
        int x;
        double value;
    } const cases[] = {
        {"at 0.6 of the track: 0.6 / 0.05 falls just under 12", 420, 1.6},
        {"at the right end", 500, 2.5},
        {"right of the track", 700, 2.5},
        {"left of the track", 100, 0.5},
        {"at 0.3: step 5, not 6", 360, 1.0},
        {"at 0.35: step 6, as 0.35 / 0.05 is just under 7", 370, 1.1},
    };
    for (const char* object : {"ob_slider_big", "ob_slider_normal"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(object) + ": " + c.name);
            double value = 0;
            bool dragging = false, after = true;
            Harness_Run("{}", [&](const HarnessFrames&) {
                const ZVRValue s = Slider(object);
                Play({{0, 400, 210, Left::Down}, {50, c.x, 500}});
                value = NumberOfField(s, "value");
                dragging = TruthOf(s, "change");
                Play({{100, c.x, 500, Left::Up}});
                after = TruthOf(s, "change");
            });
            EXPECT_DOUBLE_EQ(value, c.value);
            EXPECT_TRUE(dragging);
            EXPECT_FALSE(after);
        }
    }
}

TEST(Sliders, CreateSetsTheDefaultsAndTheBoxHeightsDiffer) {
    json got;
    Harness_Run("{}", [&](const HarnessFrames&) {
        const double line = Number(Global("event_height_max"));
        for (const char* object : {"ob_slider_big", "ob_slider_normal"}) {
            const ZVRValue s = Make(ObjectNamed(object), 50, 400);
            got[object] = {
                NumberOfField(s, "y") / line,  NumberOfField(s, "w") / line,  NumberOfField(s, "h") / line,
                NumberOfField(s, "min_value"), NumberOfField(s, "max_value"), NumberOfField(s, "value"),
                NumberOfField(s, "increment"), TruthOf(s, "change"),          TruthOf(s, "show_percent_on_left")};
        }
    });
    EXPECT_EQ(got["ob_slider_big"], json({1, 6, 2, 0.5, 2.5, 1, 0.05, false, true}));
    EXPECT_EQ(got["ob_slider_normal"], json({1, 6, 1, 0.5, 2.5, 1, 0.05, false, true}));
}

// A press outside the box starts nothing; an open window stops a new drag
// but not one under way; a release anywhere ends it.
TEST(Sliders, WindowsStopOnlyNewDragsAndAnyReleaseEndsOne) {
    struct Case {
        const char* name;
        int pressX, pressY;
        bool windowBefore, windowDuring;
        double value;
    } const cases[] = {
        {"a press below the box", 400, 300, false, false, 1},
        {"a press with a question open", 400, 210, true, false, 1},
        {"a window opened during the drag", 400, 210, false, true, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double value = 0;
        Harness_Run("{}", [&](const HarnessFrames&) {
            const ZVRValue s = Slider("ob_slider_big");
            if (c.windowBefore) Make(kQuestion, 900, 600);
            Play({{0, c.pressX, c.pressY, Left::Down}});
            if (c.windowDuring) Make(kStatement, 900, 600);
            Play({{50, 600, 210}, {100, 600, 210, Left::Up}});
            value = NumberOfField(s, "value");
        });
        EXPECT_DOUBLE_EQ(value, c.value);
    }
}

// The knob in `color` at the value's place, the silver track, and the
// percentage (value x 100 halves to even) left of x: centred on the track
// for the big slider, hanging from the box's top for the normal one.
TEST(Sliders, TheyDrawTrackKnobAndPercentage) {
    HarnessFrame f;
    double h = 0, line = 0, width100 = 0;
    uint32_t accent = 0;
    std::vector<std::string> texts;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Slider("ob_slider_big", {{"value", Num(1.6)}, {"color", Num(kBlue)}});
        const ZVRValue normal = Slider("ob_slider_normal", {{"value", Num(1.125)}});
        SetFields(normal, {{"y", Num(400)}});
        h = 2 * Number(Global("event_height_max"));
        line = Number(Global("event_height_max"));
        PointerAt(900, 700);
        {
            apptest::BuiltinSpy spy("draw_text", true);
            frames(1);
            for (const auto& call : spy.Calls()) texts.push_back(call.substr(call.rfind(',') + 1));
        }
        f = Shot("sliders");
        Call(g_Func_draw_set_font, {Global("font_button")});
        width100 = Number(Call(g_Func_string_width, {Text("100%")}));
        Call(g_Func_draw_set_font, {Global("font_main")});
        accent = GlobalColour("accent");
    });
    EXPECT_EQ(f.At(kX + 110, kY + h / 2), kBlue);
    EXPECT_EQ(f.At(kX + 180, kY + h / 2), 0xC0C0C0u);
    EXPECT_EQ(f.At(kX + 180, kY + h / 2 - 4), kWhite) << "the big track is 6 px wide";
    // 112.5 rounds half to even.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "160%"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "112%"), 1);
    // The big slider's text: left of x, ending before it, centred on the track.
    const std::optional<HarnessBox> big = f.BoundingBox({0, int(kY) - 5, int(kX) - 1, int(kY + h) + 5}, kWhite);
    ASSERT_TRUE(big.has_value());
    EXPECT_NEAR(big->x1, kX - width100 - 10, 2);
    EXPECT_LT(big->x2, kX - 5);
    EXPECT_NEAR((big->y1 + big->y2) / 2.0, kY + h / 2, 3);
    // The normal slider's text hangs from the box's top.
    const std::optional<HarnessBox> normal = f.BoundingBox({0, 395, int(kX) - 1, 400 + int(line) + 5}, kWhite);
    ASSERT_TRUE(normal.has_value());
    EXPECT_GE(normal->y1, 400);
    EXPECT_LE(normal->y2, 400 + line);
    // Its knob at 1.125: (1.125 - 0.5) / 2 of the track, radius 6.
    EXPECT_EQ(f.At(kX + 62.5, 400 + line / 2), accent);
}

// A decoder whose one item is ready at once and whose every frame is red.
class RedDecoder : public VideoDecoder {
public:
    bool Open(const std::string&) override {
        m_pending = true;
        return true;
    }
    void Close() override { m_pending = false; }
    ItemStatus Status() const override { return kReadyToPlay; }
    bool VideoTrackSize(double* w, double* h) const override {
        *w = *h = kSide;
        return true;
    }
    void Play() override {}
    void Pause() override {}
    void SeekTo(double) override {}
    void SetVolume(float) override {}
    double DurationSeconds() const override { return 10; }
    double CurrentSeconds() const override { return 0; }
    const uint8_t* FrameARGB(int* w, int* h, int* stride) override {
        for (int i = 0; i < kSide * kSide; ++i) {
            m_pixels[i * 4] = 255;      // alpha
            m_pixels[i * 4 + 1] = 255;  // red
        }
        *w = *h = kSide;
        *stride = kSide * 4;
        return m_pixels;
    }
    void DispatchReports() override {
        if (!m_pending) return;
        m_pending = false;
        VideoPlayback_ItemStatusChanged();
    }

private:
    static constexpr int kSide = 4;
    uint8_t m_pixels[kSide * kSide * 4] = {};
    bool m_pending = false;
};

TEST(VideoPanel, ThePanelShowsThePageColourOrTheFrameStretchedOverIt) {
    for (const bool decoder : {false, true}) {
        SCOPED_TRACE(decoder ? "a test decoder with a red frame" : "the shipped decoder, nothing open");
        HarnessFrame f;
        double statusAfter = 0;
        Harness_Run("{}", [&](const HarnessFrames& frames) {
            if (decoder) {
                VideoPlayback_SetDecoder(std::make_unique<RedDecoder>());
                // The player itself: the built-in opens only files that exist.
                ZVVideoOpen("clip.ogv");
            }
            // A page colour the room's white background cannot pass for.
            tovarin::rt::SetGlobal("primary", Num(kPage));
            const ZVRValue panel = Make(ObjectNamed("ob_video"), 200, 150);
            PointerAt(900, 700);
            frames(2);
            f = Shot(decoder ? "video_red" : "video_plain");
            Call(g_Func_instance_destroy, {panel});
            statusAfter = Number(apptest::Builtin("video_get_status"));
            VideoPlayback_SetDecoder(nullptr);
        });
        const uint32_t inside = decoder ? kRed : kPage;
        for (auto [x, y] : {std::pair{200, 150}, {250, 200}, {299, 249}})
            EXPECT_EQ(f.At(x, y), inside) << x << "," << y;
        // 100 x 100 and nothing beyond.
        EXPECT_EQ(f.At(250, 252), kWhite);
        EXPECT_EQ(f.At(302, 200), kWhite);
        EXPECT_EQ(f.At(199, 200), kWhite);
        EXPECT_EQ(statusAfter, 0) << "destroying the panel leaves the player closed";
    }
}

}  // namespace

// Every text of the login screen (with a saved account), the week view with
// course work and the dashboard reads against what it is drawn on: at least
// 4.5:1, in the dark theme and in the light one. Each screen is drawn twice
// under the same clock, once with its texts and once without them, and the
// texts' ink is measured against the picture under it (TextContrast.h).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/dashboardpanels/ProgressScene.h"
#include "tests/app/days/CourseBlockScene.h"
#include "tests/app/text/TextContrast.h"

namespace {

constexpr double kLeastRatio = 4.5;

using Build = std::function<void(const HarnessFrames&)>;

void Theme(bool dark) {
    tovarin::rt::SetGlobal("dark_mode", ZVRValue::Bool(dark));
    apptest::Script(ktl_Script_sc_dark_mode);
}

// The scene's last frame, drawn with its texts or without any. Every scene
// enters its room after the texts are left out, so what its objects draw
// into their own surfaces is drawn without them too.
HarnessFrame Picture(const std::string& fixture, bool dark, const Build& scene, bool texts) {
    std::unique_ptr<textcontrast::NoTexts> none;
    HarnessFrame frame;
    Harness_Run(fixture, [&](const HarnessFrames& frames) {
        if (!texts) none = std::make_unique<textcontrast::NoTexts>();
        Theme(dark);
        scene(frames);
        frame = Harness_Frame();
        none.reset();
    });
    return frame;
}

// The texts below the least ratio, and how many texts were measured.
std::vector<std::string> Unreadable(const std::string& name, const std::string& fixture, bool dark, const Build& scene,
                                    size_t* measured) {
    const HarnessFrame with = Picture(fixture, dark, scene, true), without = Picture(fixture, dark, scene, false);
    with.SavePNG(name);
    without.SavePNG(name + "_without_texts");
    const std::vector<textcontrast::Run> runs = textcontrast::Runs(with, without);
    *measured = runs.size();
    return textcontrast::Unreadable(runs, kLeastRatio);
}

// The login room with one saved account (its picture, name, student flag,
// e-mail, password and whether it is kept), entered again.
const std::string kLogin = R"({"login": true, "m_height": 16, "globals": {"accounts":
    [[false, "Ada Lovelace", true, "ada@x.org", "analytic1", true]]}})";
void LoginScene(const HarnessFrames& frames) {
    tovarin::rt::Call(g_Func_room_restart, {});
    frames(3);
}

// The week of Thursday 1 January 2026 with three assignments of a course
// in a mid-dark colour: a full block, one with its task ticked, and the
// share of a longer one on the days before its due day.
void WeekScene(const HarnessFrames& frames) {
    using namespace blockscene;
    const double S = EnterPlanner(frames, 7);
    const ZVRValue course = MakeCourse({Named("Lab report").Due(S + 3).Tasks({false, false}).Text("Results and graphs"),
                                        Named("Essay").Due(S + 4).Tasks({true}).Completed(S + 3).Grade(80, 10),
                                        Named("Project").Due(S + 6).Tasks({false}).Estimate(900)},
                                       S - 7, S + 30);
    Set(course, "color", N(0x7A3D1F));  // a dark blue-grey
    Replan(frames);
    frames(3);
}

// The dashboard room with two students' timelines.
void DashboardScene(const HarnessFrames& frames) {
    using namespace progressscene;
    Scene s;
    s.Make(frames, {"Ana", "Ben"},
           {{0, "Biology", 0.5, 10, 20, 0, 60, 0x2050C0}, {1, "History", 0.25, 5, 8, 3, 40, 0x30A050}});
    frames(3);
}

struct Screen {
    const char* name;
    std::string fixture;
    Build scene;
};

const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"contrast_login", kLogin, LoginScene},
        {"contrast_week", R"({"tz": "UTC0", "clock": 1767268800000000})", WeekScene},
        {"contrast_dashboard", progressscene::kFixture, DashboardScene},
    };
    return screens;
}

TEST(ThemeContrast, EveryTextOfTheDarkThemeReadsAgainstWhatItIsDrawnOn) {
    for (const Screen& screen : Screens()) {
        SCOPED_TRACE(screen.name);
        size_t measured = 0;
        const std::vector<std::string> low =
            Unreadable(std::string(screen.name) + "_dark", screen.fixture, true, screen.scene, &measured);
        EXPECT_GT(measured, 3u);
        EXPECT_EQ(low, std::vector<std::string>{});
    }
}

TEST(ThemeContrast, EveryTextOfTheLightThemeReadsAgainstWhatItIsDrawnOn) {
    for (const Screen& screen : Screens()) {
        SCOPED_TRACE(screen.name);
        size_t measured = 0;
        const std::vector<std::string> low =
            Unreadable(std::string(screen.name) + "_light", screen.fixture, false, screen.scene, &measured);
        EXPECT_GT(measured, 3u);
        EXPECT_EQ(low, std::vector<std::string>{});
    }
}

}  // namespace

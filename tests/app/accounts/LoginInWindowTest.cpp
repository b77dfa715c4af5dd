// The login screen as a person meets it at the default window with the
// application's own fonts: on every page the form's widgets, and on the page
// after registration the greeting and the notice "Your new account has /
// been successfully created", lie inside the lower disc's inner (primary)
// disc and never run over its ring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/harness/HarnessFrame.h"

namespace {

using namespace logintest;

constexpr const char* kRun =
    R"({"login": true, "window": [1024, 768], "actions": [{"call": {"builtin": "room_restart", "args": []}}, {"steps": 2}]})";

struct Disc {
    double cx, cy, inner;
    bool Holds(double x, double y) const { return std::hypot(x - cx, y - cy) <= inner; }
};
Disc Inner() {
    const double W = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_width"));
    const double R = tovarin::rt::Number(tovarin::rt::BuiltinVariable("room_height"));
    return {W / 2, std::ceil(R / 2 + LoginNumber("h_offset")), LoginNumber("radius") - 10};
}

void ExpectInside(const Disc& d, const char* widget) {
    const double x = tovarin::rt::Number(WidgetField(widget, "x")), y = tovarin::rt::Number(WidgetField(widget, "y"));
    const double w = tovarin::rt::Number(WidgetField(widget, "w")), h = tovarin::rt::Number(WidgetField(widget, "h"));
    for (const double cx : {x, x + w})
        for (const double cy : {y, y + h}) EXPECT_TRUE(d.Holds(cx, cy)) << widget << " corner " << cx << "," << cy;
}

bool Dark(uint32_t c) {
    for (int i = 0; i < 3; ++i)
        if (((c >> (8 * i)) & 0xFF) > 128) return false;
    return true;
}

void ShowPage(const HarnessFrames& frames, int mode) {
    tovarin::rt::SetField(Login(), "mode", Num(mode));
    tovarin::rt::Call(g_Func_event_user, {Num(0)}, Login());
    frames(2);
}

TEST(LoginInWindow, EveryPagesWidgetsLieInsideTheInnerDisc) {
    struct Page {
        int mode;
        std::vector<const char*> widgets;
    } const pages[] = {
        {0, {"username_id", "password_id", "login_id", "new_id", "forgot_id"}},
        {1, {"first_name_id", "last_name_id", "password_repeat_id", "create_id", "login_instead_id"}},
        {2, {"finish_id"}},
    };
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        for (const Page& page : pages) {
            SCOPED_TRACE(page.mode);
            ShowPage(frames, page.mode);
            const Disc d = Inner();
            for (const char* widget : page.widgets) ExpectInside(d, widget);
        }
    });
}

// The page after registration: every pixel of the greeting and the notice
// lies inside the inner disc, and the notice keeps its two lines.
TEST(LoginInWindow, TheNewAccountsNoticeStaysInsideTheInnerDisc) {
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        tovarin::rt::SetInstanceVariable(Widget("first_name_id"), "text_actual", Text("Mia"));
        ShowPage(frames, 2);
        Harness_Act(R"([{"pointer": [5, 5]}, {"steps": 1}])");
        const HarnessFrame frame = Harness_Frame();
        frame.SavePNG("login_in_window_welcome");
        const Disc d = Inner();
        const double H = tovarin::rt::Number(tovarin::rt::Global("event_height_max"));
        const uint32_t primary = uint32_t(tovarin::rt::Number(tovarin::rt::Global("primary")));
        ASSERT_EQ(primary, 0xFFFFFFu) << "the light theme, whose text is dark";
        // From the greeting's top to the picture's top edge.
        const int top = int(d.cy - 5.5 * H), bottom = int(LoginNumber("center_y") - 52);
        const auto text = frame.BoundingBox({int(d.cx - d.inner - 20), top, int(d.cx + d.inner + 20), bottom}, primary);
        ASSERT_TRUE(text.has_value());
        int outside = 0, rows = 0, lastRow = -10;
        for (int y = text->y1; y <= text->y2; ++y) {
            bool inked = false;
            for (int x = text->x1; x <= text->x2; ++x) {
                // Text is dark on every channel; the ring's dark red (and
                // its blend with the page) has a bright red channel.
                const auto c = frame.At(x, y);
                if (!c || !Dark(*c)) continue;
                inked = true;
                if (!d.Holds(x + 0.5, y + 0.5)) ++outside;
            }
            if (inked && y > lastRow + 1) ++rows;
            if (inked) lastRow = y;
        }
        EXPECT_EQ(outside, 0) << "text pixels over the ring";
        EXPECT_EQ(rows, 3) << "greeting and two lines of notice";
    });
}

}  // namespace

// The login screen as a person meets it at the default window with the
// application's own fonts: on every page the form's widgets, and on the page
// after registration the greeting and the notice "Your new account has /
// been successfully created", lie inside the lower disc's inner (primary)
// disc and never run over its ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/core/scripts/ScriptCalls.h"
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

// A text field keeps its content (background and text) in a surface of its
// own size and draws it at its position, which on the registration page is
// unrounded: at the default window the fields stand on half pixels. Each
// column and row of that surface must still reach the frame once, side by
// side: a texel column dropped (and its neighbour doubled) cuts thin strokes
// out of the glyphs.
int Difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int i = 0; i < 3; ++i)
        most = std::max(most, std::abs(int((a >> (8 * i)) & 0xFF) - int((b >> (8 * i)) & 0xFF)));
    return most;
}

struct FieldPicture {
    int w = 0, h = 0;
    std::vector<uint32_t> texels;  // the field's surface, rows from the top
    uint32_t At(int i, int j) const { return texels[size_t(j) * size_t(w) + size_t(i)]; }
};

FieldPicture SurfaceOf(const char* field) {
    FieldPicture p;
    const ZVRValue surface = WidgetField(field, "surface");
    p.w = int(tovarin::rt::Number(apptest::Builtin("surface_get_width", {surface})));
    p.h = int(tovarin::rt::Number(apptest::Builtin("surface_get_height", {surface})));
    for (int j = 0; j < p.h; ++j)
        for (int i = 0; i < p.w; ++i)
            p.texels.push_back(
                uint32_t(tovarin::rt::Number(apptest::Builtin("surface_getpixel", {surface, Num(i), Num(j)}))));
    return p;
}

// The surface's edges of glyphs are partly transparent and are drawn over the
// page again, so they come out a little lighter; a doubled or dropped column
// puts a stroke's dark beside its light edge, far more than this apart.
constexpr int kTolerance = 48;

// Pixels of the frame that differ from the surface laid with its top left
// texel on pixel (px, py); the bottom rows, under the underline, are left out.
int Mismatches(const HarnessFrame& frame, const FieldPicture& p, int px, int py) {
    int wrong = 0;
    for (int j = 0; j + 2 < p.h; ++j)
        for (int i = 0; i < p.w; ++i) {
            const auto c = frame.At(px + i, py + j);
            if (!c || Difference(*c, p.At(i, j)) > kTolerance) ++wrong;
        }
    return wrong;
}

TEST(LoginInWindow, TheRegistrationFieldsShowEveryColumnOfTheirText) {
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        ShowPage(frames, 1);
        // No focus tint or caret over the fields, the pointer away from them.
        SetWidget("first_name_id", "active", ZVRValue::Bool(false));
        Harness_Act(R"([{"pointer": [5, 5]}, {"steps": 2}])");
        const HarnessFrame frame = Harness_Frame();
        frame.SavePNG("login_in_window_registration");
        bool halfPixel = false;
        for (const char* field : {"first_name_id", "last_name_id", "password_repeat_id"}) {
            SCOPED_TRACE(field);
            const double x = tovarin::rt::Number(WidgetField(field, "x"));
            const double y = tovarin::rt::Number(WidgetField(field, "y"));
            halfPixel = halfPixel || x != std::floor(x) || y != std::floor(y);
            const FieldPicture p = SurfaceOf(field);
            ASSERT_GT(p.w, 0);
            int inked = 0;
            for (const uint32_t c : p.texels) inked += Difference(c, 0xFFFFFF) > 128;
            ASSERT_GT(inked, 20) << "the placeholder is drawn into the surface";
            // The surface's first texel lands on the pixel whose centre the
            // field's corner covers, or one beside it; take the best.
            int best = -1;
            for (int py = int(std::floor(y)) - 1; py <= int(std::floor(y)) + 1; ++py)
                for (int px = int(std::floor(x)) - 1; px <= int(std::floor(x)) + 1; ++px) {
                    const int wrong = Mismatches(frame, p, px, py);
                    if (best < 0 || wrong < best) best = wrong;
                }
            EXPECT_EQ(best, 0) << "pixels of the field at " << x << "," << y << " unlike its surface";
        }
        EXPECT_TRUE(halfPixel) << "the default window puts a field on a half pixel";
    });
}

}  // namespace

// The login screen's kept picture of its pill: a picture painted through a
// kept surface and copied back lays exactly the bytes (alpha included) that
// drawing it straight lays, and after every change of what the pill is drawn
// from the frame is the one a freshly painted picture gives, never the
// picture kept from before the change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/accounts/LoginPicture.h"
#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "tests/app/accounts/LoginTestSupport.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/RepaintChecks.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/harness/SurfaceFrame.h"

namespace {

using namespace logintest;
using apptest::Builtin;
using tovarin::accounts::PictureBox;
using tovarin::rt::Number;

int RoomW() { return int(Number(tovarin::rt::BuiltinVariable("room_width"))); }
int RoomH() { return int(Number(tovarin::rt::BuiltinVariable("room_height"))); }

// What lies beneath: colours and alphas that differ over the surface, so
// that a copy from the wrong place, or a blend over it, shows.
void Beneath(int w, int h) {
    Builtin("draw_clear_alpha", {Num(0x336699), Num(0.6)});
    Builtin("draw_set_alpha", {Num(0.45)});
    for (int i = 0; i < 8; ++i) {
        Builtin("draw_set_colour", {Num(0x1020F0 + i * 0x151515)});
        Builtin("draw_rectangle",
                {Num(i * w / 8.0), Num(0), Num(i * w / 8.0 + w / 11.0), Num(h), ZVRValue::Bool(false)});
    }
    Builtin("draw_set_alpha", {Num(1)});
}

// Shapes at fractions of pixels, opaque and translucent, text with its
// soft edges, a line (moved a little by the line bias) and a tinted sprite.
void Paint(CInstance*) {
    const double cx = RoomW() / 2.0 + 0.5, cy = RoomH() / 2.0 - 0.25;
    Builtin("draw_set_colour", {Num(170)});
    Builtin("draw_circle", {Num(cx), Num(cy), Num(61.3), ZVRValue::Bool(false)});
    Builtin("draw_set_alpha", {Num(0.4)});
    Builtin("draw_set_colour", {Num(0xFFFFFF)});
    Builtin("draw_rectangle", {Num(cx - 30.2), Num(cy - 5.7), Num(cx + 44.6), Num(cy + 20.1), ZVRValue::Bool(false)});
    Builtin("draw_set_alpha", {Num(0.7)});
    Builtin("draw_set_colour", {Num(0x00FF00)});
    Builtin("draw_text", {Num(cx - 40), Num(cy - 30), Text("Kestova picture")});
    Builtin("draw_line_width", {Num(cx - 50), Num(cy + 40), Num(cx + 50.5), Num(cy + 33), Num(2)});
    Builtin("draw_set_alpha", {Num(1)});
    Builtin("draw_sprite_stretched_ext", {Num(kSpriteProfileFrame), Num(4), Num(cx - 20.5), Num(cy - 20.25), Num(40),
                                          Num(40), Num(0x40C020), Num(0.8)});
}

TEST(LoginKeptPill, APictureCopiedFromItsKeptSurfaceHasTheBytesOfDrawingItStraight) {
    SaveArea area;
    Harness_Run(WithAccounts("[]"), [&](const HarnessFrames&) {
        const int w = RoomW(), h = RoomH();
        const ZVRValue straight = Builtin("surface_create", {Num(w), Num(h)});
        const ZVRValue kept = Builtin("surface_create", {Num(w), Num(h)});
        const ZVRValue through = Builtin("surface_create", {Num(w), Num(h)});
        // World and view matrices that move everything by fractions of a
        // pixel: the kept surface must be painted through the matrices in
        // effect, not its own.
        const ZVRValue moved =
            Builtin("matrix_build", {Num(0.3), Num(0.2), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(1)});
        const ZVRValue identity = Builtin("matrix_build_identity");
        const auto move = [&] {
            Builtin("matrix_set", {Num(2), moved});
            Builtin("matrix_set", {Num(0), Builtin("matrix_multiply", {moved, Builtin("matrix_get", {Num(0)})})});
        };

        Builtin("surface_set_target", {straight});
        Beneath(w, h);
        move();
        Paint(nullptr);
        Builtin("matrix_set", {Num(2), identity});
        Builtin("surface_reset_target");

        Builtin("surface_set_target", {through});
        Beneath(w, h);
        move();
        PictureBox box;
        box.Add(w / 2.0 - 150, h / 2.0 - 100, w / 2.0 + 150, h / 2.0 + 100);
        box = box.Clipped(w, h);
        tovarin::accounts::PaintKeptPicture(nullptr, kept, box, through, Paint);
        tovarin::accounts::CopyKeptPicture(nullptr, kept, box);
        Builtin("matrix_set", {Num(2), identity});
        Builtin("surface_reset_target");

        const std::vector<uint8_t> a = apptest::SurfaceBytes(straight, w, h), b = apptest::SurfaceBytes(through, w, h);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        EXPECT_EQ(differing, 0u);
        // The picture is really there (the comparison is not of two backgrounds).
        EXPECT_NE(apptest::SurfaceBytes(straight, w, h), [&] {
            Builtin("surface_set_target", {kept});
            Beneath(w, h);
            Builtin("surface_reset_target");
            return apptest::SurfaceBytes(kept, w, h);
        }());
        for (const ZVRValue& s : {straight, kept, through}) Builtin("surface_free", {s});
    });
}

const std::string kTwo = "[[true,\"Ann\",true,\"a@q.org\",\"pa\",true]," + Row("Bo", false, "b@q.org", "pb") + "]";

void PointerAt(double x, double y) {
    Harness_Act(R"([{"pointer": [)" + std::to_string(x) + "," + std::to_string(y) + R"(]}, {"steps": 2}])");
}

// The frame as a picture painted afresh gives it: the kept surface is
// dropped, so the next frame paints a new one from what holds now.
HarnessFrame Fresh(const HarnessFrames& frames) {
    Builtin("surface_free", {tovarin::rt::FieldOf(Login(), "pill_surface")});
    frames(1);
    return Harness_Frame();
}

TEST(LoginKeptPill, AfterEachChangeThePillIsTheFreshlyPaintedOne) {
    SaveArea area;
    area.Write("a@q.org/profile.png", std::string(40000, '\x40'));
    Harness_Run(WithAccounts(kTwo), [&](const HarnessFrames& frames) {
        const double W = RoomW(), R = RoomH(), H = Number(tovarin::rt::Global("event_height_max"));
        const auto row = [&](int i) { return R / 2 - LoginNumber("h_offset") + (2 * H + 10) * i + H; };
        // No field has the keys: a caret's blink would change the frames
        // compared below on its own.
        SetWidget("username_id", "active", ZVRValue::Bool(false));
        PointerAt(5, 5);
        frames(3);
        ASSERT_TRUE(tovarin::rt::Truthy(Builtin("surface_exists", {tovarin::rt::FieldOf(Login(), "pill_surface")})))
            << "the pill is drawn from a kept picture";
        const std::vector<apptest::FrameChange> changes = {
            {"the pointer onto the second row", [&] { PointerAt(W / 2 + 60, row(1)); }},
            {"the pointer onto the first row", [&] { PointerAt(W / 2 + 60, row(0)); }},
            {"a statement window opens over the hovered row",
             [&] {
                 Harness_Act(R"([{"create": {"object": "ob_window_statement", "layer": "la_11"}}, {"steps": 2}])");
             }},
            {"the window closes",
             [&] {
                 CloseStatements();
                 frames(2);
             }},
            {"a row's name changes",
             [&] {
                 ZVRValue list = tovarin::rt::FieldOf(Login(), "list");
                 ZVRValue second = tovarin::rt::Element(list, 1);
                 tovarin::rt::SetElement(second, 1, Text("Bo Lindqvist-Marchetti"));
                 tovarin::rt::SetElement(list, 1, second);
                 tovarin::rt::SetField(Login(), "list", list);
                 frames(2);
             }},
            {"a row's picture goes back to the default one",
             [&] {
                 ZVRValue list = tovarin::rt::FieldOf(Login(), "list");
                 ZVRValue first = tovarin::rt::Element(list, 0);
                 tovarin::rt::SetElement(first, 0, Num(kSpriteProfileDefault));
                 tovarin::rt::SetElement(list, 0, first);
                 tovarin::rt::SetField(Login(), "list", list);
                 frames(2);
             }},
            {"the dark theme",
             [&] {
                 tovarin::rt::SetGlobal("dark_mode", ZVRValue::Bool(true));
                 apptest::Script(ktl_Script_sc_dark_mode);
                 frames(2);
             }},
            {"the pill moves down",
             [&] {
                 tovarin::rt::SetField(Login(), "h_offset", Num(LoginNumber("h_offset") - 7));
                 frames(2);
             }},
            {"the radius grows",
             [&] {
                 tovarin::rt::SetField(Login(), "radius", Num(LoginNumber("radius") + 9));
                 frames(2);
             }},
        };
        apptest::ExpectEachChangePaintedAgain(
            changes, [&] { return Fresh(frames); }, "login_pill_", "the kept picture was not painted again");
    });
}

}  // namespace

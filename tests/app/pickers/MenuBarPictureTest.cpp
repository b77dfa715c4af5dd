// The menu bar's kept picture: the bar copied from its kept surface lays the
// bytes (alpha included) that drawing it straight lays, over whatever the
// room drew beneath it, and after every change of what the bar is drawn from
// the frame is the one a freshly painted picture gives, never the picture
// kept from before the change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/Scripts.h"
#include "app/pickers/WidgetSupport.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "tests/app/harness/MainWindow.h"

namespace {
namespace MenuBarPictureTestLocal {

using namespace mainwindow;
using tovarin::rt::Number;

constexpr int kMenuBar = 69;

int RoomW() { return int(Number(tovarin::rt::BuiltinVariable("room_width"))); }
int RoomH() { return int(Number(tovarin::rt::BuiltinVariable("room_height"))); }
ZVRValue Application() { return tovarin::rt::BuiltinVariable("application_surface"); }

// A surface's bytes, 4 a pixel (alpha included), rows from the top.
std::vector<uint8_t> Bytes(const ZVRValue& surface) {
    const int id = int(Number(surface)), w = RoomW(), h = RoomH();
    uint8_t* pixels = Graphics::Surface_GrabRect(GR_Texture_Get_Surface(GR_Surface_Get_Texture(id)), 0, 0, w, h);
    if (!pixels) return {};
    std::vector<uint8_t> bytes(pixels, pixels + size_t(w) * size_t(h) * 4);
    MemoryManager::Free(pixels);
    return bytes;
}

size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return size_t(-1);
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// What the room drew beneath the bar: translucent stripes of varied colours
// and alphas, shifted by `shift`, so that a blend over them or a copy of
// them shows.
void Beneath(int shift) {
    const double w = RoomW(), h = RoomH();
    apptest::Builtin("draw_clear_alpha", {Num(0x336699 + shift * 0x0A0B0C), Num(0.6)});
    apptest::Builtin("draw_set_alpha", {Num(0.45)});
    for (int i = 0; i < 12; ++i) {
        apptest::Builtin("draw_set_colour", {Num(0x1020F0 + (i + shift) * 0x151515)});
        const double left = i * w / 12.0 + shift * 7.5;
        apptest::Builtin("draw_rectangle", {Num(left), Num(0), Num(left + w / 17.0), Num(h), ZVRValue::Bool(false)});
    }
    apptest::Builtin("draw_set_alpha", {Num(1)});
}

// The bar's Draw End onto `target` over the stripes: onto the application
// surface it takes the kept picture; onto any other surface it draws straight.
std::vector<uint8_t> DrawBarOnto(const ZVRValue& target, int shift) {
    apptest::Builtin("surface_set_target", {target});
    Beneath(shift);
    ZVRValue result;
    CInstance* bar = First(kMenuBar);
    ktl_Object_ob_toolbar_text_Draw_73(bar, bar, result, 0, nullptr);
    apptest::Builtin("surface_reset_target");
    return Bytes(target);
}

TEST(KeptMenuBar, TheCopiedBarHasTheBytesOfDrawingItStraightWhateverLiesBeneath) {
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        SignIn("Ada Lovelace", "ada@x.org", false);
        Enter(frames, kRoomMonth);
        ASSERT_NE(First(kMenuBar), nullptr);
        const ZVRValue straight = apptest::Builtin("surface_create", {Num(RoomW()), Num(RoomH())});
        const double y = Field(First(kMenuBar), "y") + Field(First(kMenuBar), "h") / 2;
        struct Case {
            const char* what;
            double x, y;
        } const cases[] = {{"the pointer off the bar", 600, 600}, {"the pointer on the second title", 80, y}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Pointer().MoveTo(c.x, c.y, 2);
            tovarin::pickers::ForgetKeptMenuBar();
            // Painted over one background, then copied over it and over another.
            for (const int shift : {0, 3, 5}) {
                SCOPED_TRACE(shift);
                const std::vector<uint8_t> want = DrawBarOnto(straight, shift);
                const std::vector<uint8_t> got = DrawBarOnto(Application(), shift);
                ASSERT_FALSE(want.empty());
                EXPECT_EQ(Differing(want, got), 0u);
            }
        }
        // The last copies were the kept surface's: spoil it, and the bar shows it.
        const std::vector<uint8_t> want = DrawBarOnto(straight, 1);
        ZVRValue kept;
        for (int id = 0; id < 4096 && Number(kept, -1) < 0; ++id) {
            const ZVRValue s = Num(id);
            if (id == int(Number(Application())) || id == int(Number(straight))) continue;
            if (tovarin::rt::Truthy(apptest::Builtin("surface_exists", {s})) &&
                Number(apptest::Builtin("surface_get_width", {s})) == RoomW() &&
                Number(apptest::Builtin("surface_get_height", {s})) == RoomH())
                kept = s;
        }
        ASSERT_GE(Number(kept, -1), 0) << "a kept surface of the room's size";
        apptest::Builtin("surface_set_target", {kept});
        apptest::Builtin("draw_clear_alpha", {Num(0x00FF00), Num(1)});
        apptest::Builtin("surface_reset_target");
        EXPECT_GT(Differing(want, DrawBarOnto(Application(), 1)), 0u) << "the bar was not copied from its kept surface";
        apptest::Builtin("surface_free", {straight});
    });
}

bool SameRgb(const HarnessFrame& a, const HarnessFrame& b) { return a.width == b.width && a.rgba == b.rgba; }

// The frame as a picture painted afresh gives it.
HarnessFrame Fresh(const HarnessFrames& frames) {
    tovarin::pickers::ForgetKeptMenuBar();
    frames(1);
    return Harness_Frame();
}

TEST(KeptMenuBar, AfterEachChangeTheBarIsTheFreshlyPaintedOne) {
    Harness_Run(kRun, [&](const HarnessFrames& frames) {
        SignIn("Ada Lovelace", "ada@x.org", false);
        Enter(frames, kRoomMonth);
        Pointer pointer;
        pointer.MoveTo(600, 600, 3);
        CInstance* bar = First(kMenuBar);
        ASSERT_NE(bar, nullptr);
        const double y = Field(bar, "y") + Field(bar, "h") / 2;
        struct Change {
            const char* what;
            std::function<void()> make;
        } const changes[] = {
            {"the pointer onto the first title", [&] { pointer.MoveTo(20, y, 2); }},
            {"the pointer onto the second title", [&] { pointer.MoveTo(80, y, 2); }},
            {"the pointer off the bar", [&] { pointer.MoveTo(600, 600, 2); }},
            {"the pointer onto the third title", [&] { pointer.MoveTo(140, y, 2); }},
            {"the pointer off the bar again", [&] { pointer.MoveTo(600, 600, 2); }},
            {"the first title pressed: its list opens", [&] { pointer.Click(20, y); }},
            {"a press elsewhere closes it",
             [&] {
                 pointer.Click(600, 600);
                 frames(2);
             }},
            {"a title renamed",
             [&] {
                 ZVRValue menus = tovarin::rt::FieldOf(bar, "menu");
                 ZVRValue menu = tovarin::rt::Element(menus, 1);
                 tovarin::rt::SetElement(menu, 0, Text("Toolbox"));
                 tovarin::rt::SetElement(menus, 1, menu);
                 tovarin::rt::SetField(bar, "menu", menus);
                 frames(2);
             }},
            {"the rule's colour",
             [&] {
                 tovarin::rt::SetField(bar, "color_accent", Num(0x2040A0));
                 frames(2);
             }},
            {"the dark theme",
             [&] {
                 tovarin::rt::SetGlobal("dark_mode", ZVRValue::Bool(true));
                 apptest::Script(ktl_Script_sc_dark_mode);
                 frames(2);
             }},
            {"a larger text size",
             [&] {
                 tovarin::rt::SetGlobal("font_size", Num(Global("font_size") + 1));
                 apptest::Script(ktl_Script_sc_fonts_set);
                 frames(2);
             }},
            {"the bar moves down",
             [&] {
                 tovarin::rt::SetField(bar, "y", Num(Field(bar, "y") + 3));
                 frames(2);
             }},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            const HarnessFrame before = Harness_Frame();
            change.make();
            const HarnessFrame after = Harness_Frame();
            EXPECT_FALSE(SameRgb(before, after)) << "the change shows";
            const HarnessFrame fresh = Fresh(frames);
            fresh.SavePNG(std::string("menu_bar_") + std::to_string(&change - changes));
            EXPECT_TRUE(SameRgb(after, fresh)) << "the kept picture was not painted again";
        }
    });
}

}  // namespace MenuBarPictureTestLocal
}  // namespace

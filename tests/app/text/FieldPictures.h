// What the picture tests of the two text fields share: a frame read back and
// written as PNG under the temporary folder, colours as numbers, the dark
// theme, and the picture of a field drawn into a host's surface (which both
// fields draw through the same steps).
#pragma once

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>

#include "tests/app/text/TextLineInput.h"

namespace fieldpictures {

using namespace textline;

constexpr uint32_t kLightGrey = 0xC0C0C0, kDarkGrey = 0x404040;
// A pointer far from every field.
constexpr double kAway = 1000;

inline HarnessFrame Shot(const std::string& name) {
    HarnessFrame frame = Harness_Frame();
    std::cout << "frame written to " << frame.SavePNG(name) << "\n";
    return frame;
}

inline uint32_t Colour(const ZVRValue& v) { return uint32_t(Number(v)); }
inline uint32_t Merge(uint32_t a, uint32_t b, double amount) {
    return Colour(Call(g_Func_merge_colour, {Num(a), Num(b), Num(amount)}));
}
inline int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }

inline void DarkTheme() {
    SetGlobal("dark_mode", ZVRValue::Bool(true));
    apptest::Script(ktl_Script_sc_dark_mode);
}

// What a field drawn into a host shows: the host's surface inside the field
// and left of it, the room beside the host, the field's offset, and whether a
// course editor was asked to rebuild before and while the pointer is over it.
struct HostPicture {
    uint32_t inHost = 0, leftInHost = 0, inRoom = 0;
    double offsetX = 0, offsetY = 0;
    bool editorBefore = true, editorHovered = false;
};

constexpr uint32_t kHostedFieldColour = 0x00FF00;

// The field `make` gives (at (350, 320), "abc", 200 wide) drawn on green into
// a view picker's surface at (300, 300), beside a course editor; then the
// pointer goes to (450, `pointerY`), over the field.
inline HostPicture DrawInAHost(const std::function<ZVRValue()>& make, const std::string& shot, double pointerY) {
    HostPicture p;
    Harness_Run("{}", [&](const HarnessFrames& frames) {
        Pointer(kAway, kAway);
        const ZVRValue host = Host(kViewPicker, 300, 300, 400, 200);
        const ZVRValue editor = Make(kCourseEditor, 0, 0);
        PutFlag(editor, "update", false);
        const ZVRValue field = make();
        Put(field, "color", kHostedFieldColour), Put(field, "draw_to_surface", host);
        frames(2);
        Shot(shot);
        p.inHost = Colour(Builtin("surface_getpixel", {Get(host, "surface"), Num(200), Num(25)}));
        p.leftInHost = Colour(Builtin("surface_getpixel", {Get(host, "surface"), Num(30), Num(25)}));
        p.inRoom = *Harness_Frame().At(500, 325);
        p.offsetX = Real(field, "draw_to_surface_x"), p.offsetY = Real(field, "draw_to_surface_y");
        p.editorBefore = Flag(editor, "update");
        Pointer(450, pointerY);
        frames(1);
        p.editorHovered = Flag(editor, "update");
    });
    return p;
}

}  // namespace fieldpictures

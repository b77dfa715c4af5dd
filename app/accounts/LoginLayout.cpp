// `sc_rm_login_arrange_objects`: places every widget of every page of the
// login screen from the room's size (a page switch needs no new layout),
// the screen's centre, the circles' scroll bar while it is active, and keeps
// the window no smaller than five by three "M" heights.
#include <algorithm>
#include <cmath>

#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

// From the picture's centre to the top of Finish: half the square, the badge's
// pixel beyond it and a gap.
constexpr double kBelowPicture = kPictureSide / 2 + 5;

struct Place {
    CInstance* login;
    double W, R, H, B;

    CInstance* At(const char* widget) const { return InstanceOf(Widget(login, widget)); }
    double Width(const char* widget) const { return NumberField(At(widget), "w"); }
    double Height(const char* widget) const { return NumberField(At(widget), "h"); }
    double X(const char* widget) const { return NumberField(At(widget), "x"); }
    double Y(const char* widget) const { return NumberField(At(widget), "y"); }
    void Put(const char* widget, double x, double y) const {
        SetInstanceVariable(Widget(login, widget), "x"_held, Num(x));
        SetInstanceVariable(Widget(login, widget), "y"_held, Num(y));
    }
    // Centred on the room's width, the width as the widget has it.
    double Centred(const char* widget) const { return (W - Width(widget)) / 2; }
};

void ArrangeOne(CInstance* login) {
    const double W = Number(BuiltinVariable("room_width"_held, login)),
                 R = Number(BuiltinVariable("room_height"_held, login));
    const double H = Number(Global("event_height_max"_held));
    const double r = NumberField(login, "radius"_held), o = NumberField(login, "h_offset"_held);
    const Place p{login, W, R, H, R / 2 + o - r};
    using std::floor;
    p.Put("username_id", floor(p.Centred("username_id")), floor(p.B + 4.5 * H));
    p.Put("password_id", floor((W - p.Width("password_id") - H - 5) / 2), floor(p.Y("username_id") + H + 10));
    p.Put("password_info_id", p.X("password_id") + p.Width("password_id") + 5, p.Y("password_id"));
    p.Put("login_id", floor(W / 2 - p.Width("login_id") - 2.5), floor(p.Y("username_id") + 3 * H + 20));
    p.Put("new_id", floor(W / 2 + 2.5), p.Y("login_id"));
    p.Put("forgot_id", floor(p.Centred("forgot_id")), floor(p.Y("login_id") + p.Height("login_id") + 5));
    p.Put("first_name_id", p.Centred("first_name_id"), p.B + 4 * H);
    p.Put("last_name_id", p.Centred("last_name_id"), p.B + 5.5 * H);
    p.Put("password_repeat_id", p.Centred("password_repeat_id"), p.B + 7 * H);
    p.Put("create_id", floor(p.Centred("create_id")), p.Y("login_id"));
    p.Put("login_instead_id", floor(p.Centred("login_instead_id")),
          floor(p.Y("create_id") + p.Height("create_id") + 5));
    const double centreY = floor(R / 2 + o - 2.5 * H + 70);
    // Two lines below "Login" lies inside the picture square (with its
    // badge) at the smaller line heights, where a click on Finish would pick
    // a picture too: Finish then stands just below the square.
    p.Put("finish_id", p.Centred("finish_id"), std::max(p.Y("login_id") + 2 * H, centreY + kBelowPicture));
    Set(login, "center_x"_held, Num(floor(W / 2)));
    Set(login, "center_y"_held, Num(centreY));
    // A deactivated scroll bar is not visited and keeps its place.
    ForEachWith(Widget(login, "scrollbar_id"), [&](CInstance* scrollbar) {
        Set(scrollbar, "x"_held, Num(floor(W / 2 + r)));
        Set(scrollbar, "y"_held, Num(std::ceil(R / 2 - o)));
        Set(scrollbar, "h"_held, Num(H * 5));
    });
}

// Height of "M" in the font set for drawing, measured at each use.
double MHeight(CInstance* self) { return Number(Call(g_Func_string_height, {Text("M")}, self)); }

// The window's limit: a window narrower than the minimum (else lower) is set
// to the minimum in both dimensions, moved by half the minimum less its size.
void KeepWindowLimit(CInstance* self) {
    const double minWidth = std::floor(5 * MHeight(self)), minHeight = std::floor(3 * MHeight(self));
    Call(g_Func_window_set_min_width, {Num(minWidth)}, self);
    Call(g_Func_window_set_min_height, {Num(minHeight)}, self);
    const double width = Number(Call(g_Func_window_get_width, {}, self));
    const double height = Number(Call(g_Func_window_get_height, {}, self));
    if (!(width < minWidth) && !(height < minHeight)) return;
    const double x = Number(Call(g_Func_window_get_x, {}, self)) - (width - minWidth / 2);
    const double y = Number(Call(g_Func_window_get_y, {}, self)) - (height - minHeight / 2);
    Call(g_Func_window_set_rectangle, {Num(x), Num(y), Num(minWidth), Num(minHeight)}, self);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_rm_login_arrange_objects) {
    (void)other;
    (void)argc;
    (void)args;
    ForEachWith(Num(kObjectLogin), ArrangeOne);
    KeepWindowLimit(self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_rm_login_arrange_objects)

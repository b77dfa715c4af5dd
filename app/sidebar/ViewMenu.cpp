// The calendar views' menu (`sc_calendar_menu_setup`), run in the view
// picker: which views it offers for the room's width and the account
// ("Year" only in a wide enough room, "Students" only for a teacher), the
// tab height and gap, and the width the row of tabs takes; then every
// sidebar copies the menu into its view list (user event 2).
//
// Invariant: `w` = `gap` x (entries) - `gap` / 2 + the labels' widths in
// `font_button`; the main font is current again afterwards.
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/SidebarWidgets.h"

using namespace tovarin::rt;
using namespace tovarin::sidebar;

namespace {

constexpr int kEventViewList = 2;

void Append(ZVRValue& menu, const char* label) { SetElement(menu, Length(menu), Text(label)); }

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_calendar_menu_setup) {
    (void)other, (void)argc, (void)args;
    if (!self) return result;
    ZVRValue menu = Array({Text("Day"), Text("Week"), Text("Month")});
    if (Number(BuiltinVariable("room_width"_held, self)) >=
        Number(Global("calendar_view_picker_show_year_room_width"_held)))
        Append(menu, "Year");
    if (!StudentAccount()) Append(menu, "Students");
    Set(self, "menu", menu);
    const double gap = Number(Global("height_mid"_held));
    Set(self, "h", Num(Number(Global("event_height_max"_held)) * 2));
    Set(self, "gap", Num(gap));
    double w = gap * Length(menu) - gap / 2;
    SetDrawFont(Global("font_button"_held), self);
    for (int i = 0; i < Length(menu); ++i) w += Number(Call(g_Func_string_width, {Element(menu, i)}, self));
    SetDrawFont(Global("font_main"_held), self);
    Set(self, "w", Num(w));
    UserEvent(Num(kObjectSidebar), kEventViewList);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_calendar_menu_setup)

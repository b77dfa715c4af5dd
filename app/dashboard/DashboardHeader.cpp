// The dashboard screen's Draw and Draw End: the header band and title of the
// two views whose panel hides its own header ("today" and "assignments"),
// the room-header date in the longest of three forms that fits, the waiting
// spinner, and the refresh icon spinning in place of its button while the
// students' files download.
//
// Invariants: every block leaves the alignment at left/top, the font at
// `font_main` and the alpha at 1; nothing here writes an instance variable.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/dashboard/Dashboard.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::dashboard;
using tovarin::daysview::Get;
using tovarin::daysview::GlobalNumber;

namespace {

constexpr double kGap = 5, kSidebarMargin = 15;
constexpr double kCurrentImage = -1;

void Align(double h, double v) {
    SetTextHalign(Num(h));
    SetTextValign(Num(v));
}

void ResetText() {
    Align(kAlignLeft, kAlignTop);
    SetDrawFont(Global("font_main"_held));
}

void Title(CInstance* self, double x, double y, const std::string& text) {
    SetDrawColour(Global("primary"_held), self);
    SetDrawFont(Global("font_button_bold"_held));
    Align(kAlignCentre, kAlignMiddle);
    Call(g_Func_draw_text, {Num(std::floor(x)), Num(std::floor(y)), Text(text)}, self);
    ResetText();
}

void Band(CInstance* self, const ZVRValue& colour, double x1, double y1, double x2, double y2) {
    SetDrawColour(colour, self);
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(false)}, self);
}

void DrawPanelHeader(CInstance* self, double roomWidth) {
    CInstance* panel = FirstInstance(kObjectScrollable);
    if (!panel) return;
    const std::string version = TextOf(FieldOf(panel, "version"_held));
    const double x = NumberField(panel, "x"_held), y = NumberField(panel, "y"_held);
    const double w = NumberField(panel, "w"_held), h = NumberField(panel, "h"_held),
                 header = NumberField(panel, "header_h"_held);
    const ZVRValue colour = FieldOf(panel, "color"_held);
    const double cx = x + (roomWidth - x) / 2, cy = y - header / 2;
    if (version == "assignments") {
        Band(self, colour, x, y - header, roomWidth, y);
        if (Number(FieldOf(panel, "scrollbar_id"_held), kNoInstance) == kNoInstance)
            Call(g_Func_draw_line, {Num(x + w), Num(y), Num(x + w), Num(y + h)}, self);
        Title(self, cx, cy, "Assignments & Marking");
    } else if (version == "today") {
        const ZVRValue forward = Element(FieldOf(self, "navigation_buttons_array"_held), 2);
        const double edge = Get(forward, "x") + Get(forward, "w");
        Band(self, colour, edge, y - header, roomWidth, y);
        Title(self, cx, cy, DayTitle(self, NumberField(self, "date_showing"_held), Number(Global("today"_held))));
    }
}

}  // namespace

double tovarin::dashboard::RoomDateLeft(double roomWidth) {
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    double left = 0;
    if (sidebar && roomWidth >= GlobalNumber("calendar_course_selector_show_room_width"))
        left =
            NumberField(sidebar, "x"_held) - kGap + GlobalNumber("ob_calendar_course_selector_width") + kSidebarMargin;
    if (sidebar) {
        const ZVRValue menu = FieldOf(sidebar, "menu_id"_held);
        if (Exists(menu)) left = std::max(left, Get(menu, "x") + Get(menu, "w") + kGap);
    }
    return left;
}

std::string tovarin::dashboard::RoomHeaderDate(CInstance* screen, double roomWidth, double* left) {
    CInstance* picker = FirstInstance(kObjectViewPicker);
    if (!picker) return "";
    // The refresh button follows the date, so the date leaves it its width.
    const ZVRValue refresh = screen ? FieldOf(screen, "refresh_id"_held) : ZVRValue{};
    const double button = Exists(refresh) ? Get(refresh, "w") + kGap : 0;
    const double from = RoomDateLeft(roomWidth);
    if (left) *left = from;
    const double available = NumberField(picker, "x"_held) - from - button;
    // The local date it is now, as the day number the date forms read.
    const double now = Number(Call(g_Func_date_current_datetime, {}));
    return FittingHeaderDate(tovarin::core::LocalDayNumber(tovarin::core::LocalDateAt(now)), available);
}

namespace {

// The longest date form that fits between the sidebar and the view tabs
// with the refresh button after it.
void DrawRoomDate(CInstance* self, double roomWidth) {
    CInstance* picker = FirstInstance(kObjectViewPicker);
    if (!picker) return;
    double left = 0;
    const std::string text = RoomHeaderDate(self, roomWidth, &left);
    if (text.empty()) return;
    SetDrawColour(Global("accent"_held), self);
    SetDrawFont(Global("font_button_bold"_held));
    Align(kAlignLeft, kAlignMiddle);
    const double y = 2 * GlobalNumber("event_height_max") + NumberField(picker, "h_visual"_held);
    Call(g_Func_draw_text, {Num(left), Num(y), Text(text)}, self);
    ResetText();
}

void DrawWaitingSpinner(CInstance* self, double roomWidth, double roomHeight) {
    if (Exists(FieldOf(self, "progress_button_id"_held)) || FlagField(self, "calendar_course_selector_is_empty"_held))
        return;
    const double start = GlobalNumber("x_start");
    Call(g_Func_draw_sprite_ext,
         {Num(kSpriteLoading), Num(0), Num(start + (roomWidth - start) / 2), Num(roomHeight / 2), Num(1), Num(1),
          Num(-GlobalNumber("angle")), Global("accent"_held), Num(1)},
         self);
}

}  // namespace

ZVRValue& ktl_Object_ob_dashboard_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double roomWidth = Number(BuiltinVariable("room_width"_held, self));
    const double roomHeight = Number(BuiltinVariable("room_height"_held, self));
    DrawPanelHeader(self, roomWidth);
    DrawRoomDate(self, roomWidth);
    DrawWaitingSpinner(self, roomWidth, roomHeight);
    return result;
}

// While a refresh runs the refresh icon turns in place of its button.
ZVRValue& ktl_Object_ob_dashboard_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!FlagField(self, "refresh"_held)) return result;
    const ZVRValue button = FieldOf(self, "refresh_id"_held);
    if (!Exists(button)) return result;
    const double x = Get(button, "x"), y = Get(button, "y"), w = Get(button, "w"), h = Get(button, "h");
    Band(self, Global("primary"_held), x, y, x + w, y + h);
    const ZVRValue sprite = InstanceVariable(button, "sprite");
    const double sw = Number(Call(g_Func_sprite_get_width, {sprite}), 1);
    const double sh = Number(Call(g_Func_sprite_get_height, {sprite}), 1);
    Call(g_Func_draw_sprite_ext,
         {sprite, Num(kCurrentImage), Num(x + w / 2), Num(y + h / 2), Num(sw > 0 ? w / sw : 1),
          Num(sh > 0 ? h / sh : 1), Num(-GlobalNumber("angle")), InstanceVariable(button, "color"), Num(1)},
         self);
    return result;
}

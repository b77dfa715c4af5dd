// The dashboard room's layout, `sc_rm_dashboard_arrange_objects`: the shared
// layout of the main rooms, the refresh button beside the header date, the
// view buttons in centred rows under the view tabs, the panel over the rest
// of the room, the shown view's button group, the panel's scroll bar and the
// info icon in the panel's header strip.
//
// Invariants: it keeps no state and creates nothing; before the view buttons
// exist only the refresh button moves; the drawing font is `font_main` when
// it returns.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dashboard/Dashboard.h"
#include "app/daysview/HeaderControls.h"

using namespace tovarin::rt;
using namespace tovarin::dashboard;
using tovarin::daysview::Get;
using tovarin::daysview::GlobalNumber;
using tovarin::daysview::Put;

namespace {

constexpr double kGap = 5;
constexpr double kScrollbarWidth = 20;
constexpr double kFilterColumnRows = 10;
constexpr double kWideRoomRows = 50;
constexpr double kDrawBegin = 72;

struct Room {
    double width = 0, height = 0, start = 0, row = 0;
};

// The header date the refresh button was last placed after: the header
// draws the date of the moment, so at midnight it can take another length
// and the button must follow it (see RefreshFollowsTheDate).
std::string& DatePlacedAfter() {
    static std::string date;
    return date;
}

// The refresh button stays right of both the header date (in the form the
// header draws, which leaves the button its room before the view tabs) and
// the sidebar's menu button.
void PlaceRefresh(CInstance* screen, const Room& room) {
    const ZVRValue refresh = FieldOf(screen, "refresh_id"_held);
    const std::string date = RoomHeaderDate(screen, room.width);
    DatePlacedAfter() = date;
    // The date starts where the header draws it (right of the menu button
    // when the sidebar is hidden), not at the view's left edge.
    const double left = std::max(room.start, RoomDateLeft(room.width));
    double x = left + (date.empty() ? 0 : tovarin::daysview::TextWidth("font_button_bold", date + " "));
    if (CInstance* sidebar = FirstInstance(kObjectSidebar)) {
        const ZVRValue menu = FieldOf(sidebar, "menu_id"_held);
        if (Exists(menu)) x = std::max(x, Get(menu, "x") + Get(menu, "w") + kGap);
    }
    Put(refresh, "x", x);
    Put(refresh, "y", std::floor(room.row + kGap));
}

// Lays the view buttons out in rows and gives back the top of the row after the last.
double PlaceViewButtons(const ZVRValue& list, const Room& room, double top) {
    std::vector<ZVRValue> rest;
    for (int i = 0; i < Length(list); ++i) rest.push_back(Element(list, i));
    while (!rest.empty()) {
        size_t count = 0;
        double edge = room.start;
        for (const ZVRValue& button : rest) {
            edge += Get(button, "w") + kGap;
            if (edge >= room.width) break;
            ++count;
        }
        count = std::max<size_t>(count, 1);  // a button too wide for any row stands alone
        double widths = 0;
        for (size_t i = 0; i < count; ++i) widths += Get(rest[i], "w");
        const double gap = (room.width - room.start - widths) / double(count + 1);
        double left = room.start + gap;
        for (size_t i = 0; i < count; ++i) {
            Put(rest[i], "x", std::floor(left));
            Put(rest[i], "y", std::floor(top));
            left += Get(rest[i], "w") + gap;
        }
        rest.erase(rest.begin(), rest.begin() + long(count));
        top += 2 * room.row + kGap;
    }
    return top;
}

void PlaceNavigation(const ZVRValue& buttons, const ZVRValue& panel) {
    double x = Get(panel, "x");
    const double y = Get(panel, "y") - Get(panel, "header_h");
    for (int i = 0; i < Length(buttons); ++i) {
        const ZVRValue button = Element(buttons, i);
        Put(button, "x", x);
        Put(button, "y", y);
        x += Get(button, "w");
    }
}

void PlaceFilters(const ZVRValue& buttons, const ZVRValue& panel, const Room& room, double top) {
    const double column = kFilterColumnRows * room.row;
    const double px = Get(panel, "x");
    if (room.width < kWideRoomRows * room.row) {
        // Narrow: the filters stack above the panel, nearly as wide as it.
        const double pw = Get(panel, "w");
        for (int i = 0; i < Length(buttons); ++i) {
            const ZVRValue button = Element(buttons, i);
            Put(button, "x", px + kGap);
            Put(button, "y", std::floor(top) + (Get(button, "h") + kGap) * i);
            Put(button, "w", pw - 2 * kGap);
        }
        const double step = Get(Element(buttons, 0), "h") + kGap;
        Put(panel, "y", std::floor(top + Get(panel, "header_h") + step * Length(buttons)));
        return;
    }
    // Wide: a column right of the narrowed panel.
    Put(panel, "w", std::floor(room.width - px - column - 2 * kGap));
    const double pw = Get(panel, "w"), py = Get(panel, "y");
    for (int i = 0; i < Length(buttons); ++i) {
        const ZVRValue button = Element(buttons, i);
        Put(button, "x", px + pw + kGap);
        Put(button, "y", py + kGap + (Get(button, "h") + kGap) * i);
        Put(button, "w", column);
    }
}

void FitScrollbar(const ZVRValue& panel) {
    const ZVRValue bar = InstanceVariable(panel, "scrollbar_id");
    if (Number(bar, kNoInstance) == kNoInstance) return;
    Put(panel, "w", Get(panel, "w") - kScrollbarWidth);
    if (!Exists(bar)) return;
    Put(bar, "x", Get(panel, "x") + Get(panel, "w"));
    Put(bar, "y", Get(panel, "y"));
    Put(bar, "h", Get(panel, "h"));
    Call(g_Func_event_user, {Num(kUserEventLayout)}, InstanceOf(bar));
}

void PlaceInfo(const ZVRValue& info, const ZVRValue& panel) {
    const double side = Number(Call(g_Func_sprite_get_width, {Num(kSpriteInfo)}));
    const double offset = std::floor((GlobalNumber("height_mid") - side) / 2);
    Put(info, "x", Get(panel, "x") + offset);
    Put(info, "y", Get(panel, "y") - Get(panel, "header_h") + offset);
}

Room RoomOf(CInstance* screen) {
    Room room;
    room.width = Number(BuiltinVariable("room_width"_held, screen));
    room.height = Number(BuiltinVariable("room_height"_held, screen));
    room.start = GlobalNumber("x_start");
    room.row = GlobalNumber("event_height_max");
    return room;
}

}  // namespace

void tovarin::dashboard::RefreshFollowsTheDate(CInstance* screen) {
    const ZVRValue refresh = FieldOf(screen, "refresh_id"_held);
    if (!Exists(refresh)) return;
    const Room room = RoomOf(screen);
    if (RoomHeaderDate(screen, room.width) != DatePlacedAfter()) PlaceRefresh(screen, room);
}

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_rm_dashboard_arrange_objects) {
    (void)self, (void)other, (void)argc, (void)args;
    CInstance* screen = Screen();
    if (!screen) return result;
    RunScript(ktl_Script_sc_rm_general_arrange_objects, screen, {Me(screen)});
    const Room room = RoomOf(screen);
    PlaceRefresh(screen, room);
    if (!Exists(FieldOf(screen, "progress_button_id"_held))) return result;

    double top = std::floor(Get(tovarin::daysview::FirstOf(kObjectViewPicker), "y") +
                            GlobalNumber("general_header_height") + kGap);
    top = PlaceViewButtons(FieldOf(screen, "list_of_buttons"_held), room, top);

    const ZVRValue panel = FieldOf(screen, "surface_scrollable_id"_held);
    if (!Exists(panel)) return result;
    Put(panel, "x", room.start - kGap);
    Put(panel, "y", std::floor(top + Get(panel, "header_h")));
    Put(panel, "w", std::floor(room.width - Get(panel, "x")));
    const std::string version = TextOf(InstanceVariable(panel, "version"));
    if (version == "today") PlaceNavigation(FieldOf(screen, "navigation_buttons_array"_held), panel);
    const ZVRValue filters = FieldOf(screen, "filter_buttons_array"_held);
    if (version == "assignments" && Length(filters) > 0) PlaceFilters(filters, panel, room, top);
    Put(panel, "h", std::floor(room.height - Get(panel, "y")));
    // The panel sizes and redraws its surface now, before a scroll bar narrows it.
    Call(g_Func_event_perform, {Num(kEventDraw), Num(kDrawBegin)}, InstanceOf(panel));
    FitScrollbar(panel);
    PlaceInfo(FieldOf(screen, "dashboard_info_id"_held), panel);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_rm_dashboard_arrange_objects)

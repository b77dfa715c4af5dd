// The view tabs' Create: the fields every room reads (`selection`, the page
// widgets' ids, `h_visual`), the calendar views' menu (sc_calendar_menu_setup),
// the course editor's pages and the widths of its Generate page.
// Input, drawing and the tabs' user events are in ViewTabs.cpp.
//
// Invariant: `w` is the width the layouts reserve for the row; the row
// drawn is `gap` / 2 wider in the calendar rooms and `gap` wider in the
// course editor room.
#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/RoomLayouts.h"
#include "app/core/Scripts.h"
#include "app/courseeditor/CourseEditor.h"

using namespace tovarin::rt;
using tovarin::courseeditor::Controller;

namespace {

constexpr double kVisualHeight = 7;
constexpr double kEventBuildPage = 1;
constexpr int kAccountIsStudent = 2;
constexpr double kGeneratorExtraWidth = 300;
constexpr double kPreviewLines = 15;

constexpr const char* kWidgetIds[] = {"expand_all_button_id",
                                      "collapse_all_button_id",
                                      "add_item_button_id",
                                      "course_description_id",
                                      "publish_button_id",
                                      "course_name_id",
                                      "course_start_id",
                                      "course_end_id",
                                      "course_shift_button_id",
                                      "course_delete_button_id",
                                      "course_weekdays_id",
                                      "assignment_generator_id",
                                      "assignment_preview_id",
                                      "assignment_count_id",
                                      "assignment_type_info_id",
                                      "assignment_generate_id",
                                      "import_button_id",
                                      "delete_button_id",
                                      "course_editor_id",
                                      "back_on_track_id",
                                      "course_change_past_id",
                                      "toggle_schedule_automatic_id",
                                      "toggle_schedule_manual_id",
                                      "course_assignments_per_day_id",
                                      "scrollbar_id"};

bool StudentAccount() { return Truthy(Element(Element(Global("accounts"_held), 0), kAccountIsStudent)); }

// The labels' widths in font_button, summed; the main font afterwards.
double LabelWidths(CInstance* self, const ZVRValue& menu) {
    double sum = 0;
    SetDrawFont(Global("font_button"_held), self);
    for (int i = 0; i < Length(menu); ++i) sum += Number(Call(g_Func_string_width, {Element(menu, i)}, self));
    SetDrawFont(Global("font_main"_held), self);
    return sum;
}

void Append(ZVRValue& menu, const char* label) { SetElement(menu, Length(menu), Text(label)); }

// The dashboard room has no layout of its own yet: until it has, the tabs
// stand where the shared layout puts them in the calendar rooms (at the
// room's right under the menu bar), not over the menu bar at the room's
// origin, where they would take the menu's presses.
void PlaceInDashboard(CInstance* self) {
    if (Number(BuiltinVariable("room"_held, self), -1) != kRoomDashboard) return;
    if (tovarin::core::InstalledRoomLayoutScripts().dashboard) return;
    const double roomWidth = Number(BuiltinVariable("room_width"_held, self));
    const double w = Number(FieldOf(self, "w"_held));
    const bool narrow = roomWidth < Number(Global("calendar_view_picker_show_room_width"_held));
    Set(self, "x", Num(narrow ? roomWidth : roomWidth - w - Number(Global("height_mid"_held)) / 2));
    Set(self, "y", Num(Number(Global("event_height_max"_held)) + 5));
}

void EditorPages(CInstance* self) {
    CInstance* controller = Controller();
    if (controller && Truthy(FieldOf(controller, "new_course"_held))) Set(self, "selection", Num(2));
    ZVRValue menu = Array({Text("Edit"), Text("Generate"), Text("Import")});
    if (!StudentAccount()) Append(menu, "Share with Students");
    const double line = Number(Global("event_height_max"_held));
    const double gap = line;
    Set(self, "menu", menu);
    Set(self, "h", Global("height_mid"_held));
    Set(self, "gap", Num(gap));
    Set(self, "w", Num(gap * (Length(menu) - 1)));
    const double extraTiers = (Number(Global("default_tiers"_held)) - 1) * line;
    Set(self, "assignment_generator_width",
        Num(Number(Call(g_Func_string_width, {Text("Type 8 name:")}, self)) + extraTiers + kGeneratorExtraWidth));
    Set(self, "assignment_preview_width", Num(line * kPreviewLines + extraTiers));
    Call(g_Func_event_user, {Num(kEventBuildPage)}, self);
    Set(self, "w", Num(Number(FieldOf(self, "w"_held)) + LabelWidths(self, menu)));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_view_picker_Create_0) {
    (void)other, (void)argc, (void)args;
    for (const char* id : kWidgetIds) Set(self, id, Num(kNoInstance));
    Set(self, "selection", Num(0));
    Set(self, "selection_was", Num(-1));
    Set(self, "h_visual", Num(kVisualHeight));
    Set(self, "expand_all_import_preview", ZVRValue::Bool(false));
    if (Number(BuiltinVariable("room"_held, self), -1) == kRoomCourseEditor)
        EditorPages(self);
    else {
        RunScript(ktl_Script_sc_calendar_menu_setup, self);
        PlaceInDashboard(self);
    }
    return result;
}

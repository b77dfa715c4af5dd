// The dialog window's layout (user event 3) in its least form: in the
// course room, the tab bar below the menu bar and the current page's
// widgets placed where they can be seen and reached (the settings in a
// column at the left, the course editor, the lists and the share panel
// beside or below them), and the editor told to fit its rows to its width.
// The window's own drawing, frame and sizes come with its own screen.
//
// Invariants: nothing of the page is left at the room's origin, under the
// menu bar; the Generate page's lists keep the offsets the page stored on
// the tab bar; a widget the tab bar no longer holds is not touched.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kObjectCourseEditor = 16;
constexpr int kObjectCoursePreview = 19;
constexpr int kObjectDatePicker = 23;
constexpr int kObjectDataViewer = 22;
constexpr int kObjectScrollable = 63;
constexpr int kObjectViewPicker = 71;
constexpr double kRoomCourseEditor = 8;
constexpr double kEditorFitRows = 5;
constexpr double kMargin = 10, kGap = 5, kColumnWidth = 240;
enum Page : int { kPageEdit = 0, kPageGenerate = 1, kPageImport = 2, kPageShare = 3 };

void Place(CInstance* widget, double x, double y) {
    Set(widget, "x", Num(x));
    Set(widget, "y", Num(y));
}

// The widgets the tab bar's fields name, one under the other from (x, y);
// `y` ends below the last.
void Column(CInstance* tabs, std::initializer_list<const char*> fields, double x, double* y) {
    for (const char* field : fields) {
        CInstance* widget = InstanceOf(FieldOf(tabs, field));
        if (!widget) continue;
        Place(widget, x, *y);
        // A date picker's height includes its drop-down month.
        const bool picker = Number(BuiltinVariable("object_index", widget), -1) == kObjectDatePicker;
        *y += (picker ? Number(Global("height_mid")) : NumberField(widget, "h")) + kGap;
    }
}

// The widgets side by side from (x, y).
void Row(CInstance* tabs, std::initializer_list<const char*> fields, double x, double y) {
    for (const char* field : fields) {
        CInstance* widget = InstanceOf(FieldOf(tabs, field));
        if (!widget) continue;
        Place(widget, x, y);
        x += NumberField(widget, "w") + kGap;
    }
}

void PlaceWithBar(CInstance* widget, double x, double y) {
    Place(widget, x, y);
    if (CInstance* bar = InstanceOf(FieldOf(widget, "scrollbar_id"))) {
        Place(bar, x + NumberField(widget, "w"), y);
        Set(bar, "h", FieldOf(widget, "h"));
    }
}

void AtOffset(CInstance* tabs, const char* field, double tx, double ty) {
    CInstance* widget = InstanceOf(FieldOf(tabs, field));
    if (!widget) return;
    const std::string name = field;
    PlaceWithBar(widget, tx + NumberField(tabs, (name + "_offset_x").c_str()),
                 ty + NumberField(tabs, (name + "_offset_y").c_str()));
}

void LayOutCourseRoom(CInstance* window, CInstance* tabs) {
    const double line = Number(Global("event_height_max"));
    const double left = NumberField(window, "x") + kMargin;
    Place(tabs, left, NumberField(window, "y") + line + kGap);
    const double tx = NumberField(tabs, "x"), ty = NumberField(tabs, "y");
    const double top = ty + NumberField(tabs, "h") + kMargin;
    double y = top;
    switch (int(NumberField(tabs, "selection", -1))) {
        case kPageEdit: {
            Column(tabs,
                   {"course_name_id", "course_description_id", "toggle_schedule_automatic_id",
                    "toggle_schedule_manual_id", "course_start_id", "course_end_id", "course_shift_button_id",
                    "course_assignments_per_day_id", "back_on_track_id", "course_weekdays_id", "course_change_past_id",
                    "publish_button_id", "course_delete_button_id"},
                   left, &y);
            const double x = left + kColumnWidth;
            Row(tabs, {"add_item_button_id", "expand_all_button_id", "collapse_all_button_id"}, x, top);
            if (CInstance* editor = InstanceOf(FieldOf(tabs, "course_editor_id")))
                PlaceWithBar(editor, x, top + Number(Global("height_mid")) + kGap);
            break;
        }
        case kPageGenerate:
            Row(tabs, {"assignment_generate_id", "expand_all_button_id", "collapse_all_button_id"},
                tx + NumberField(tabs, "assignment_type_info_id_offset_x") + line + kGap, top);
            for (const char* field :
                 {"assignment_generator_id", "assignment_preview_id", "assignment_count_id", "assignment_type_info_id"})
                AtOffset(tabs, field, tx, ty);
            break;
        case kPageImport: {
            Row(tabs, {"import_button_id", "delete_button_id", "expand_all_button_id", "collapse_all_button_id"}, left,
                top);
            const double below = top + Number(Global("height_mid")) + kMargin;
            if (CInstance* viewer = FirstInstance(kObjectDataViewer)) Place(viewer, left, below);
            if (CInstance* preview = FirstInstance(kObjectCoursePreview))
                Place(preview, left + std::max(kColumnWidth, NumberField(window, "w") / 2), below);
            break;
        }
        case kPageShare:
            ForEachInstance(kObjectScrollable,
                            [&](const ZVRValue& panel) { PlaceWithBar(InstanceOf(panel), left, top); });
            break;
        default:
            break;
    }
    ForEachInstance(kObjectCourseEditor, [&](const ZVRValue& editor) {
        Call(g_Func_event_user, {Num(kEditorFitRows)}, InstanceOf(editor));
    });
}

}  // namespace

ZVRValue& ktl_Object_ob_window_Other_13(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (Number(BuiltinVariable("room", self), -1) != kRoomCourseEditor) return result;
    if (CInstance* tabs = FirstInstance(kObjectViewPicker)) LayOutCourseRoom(self, tabs);
    return result;
}

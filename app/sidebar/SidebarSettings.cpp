// The settings pop-up of one sidebar row (`ob_calendar_course_selector_settings`):
// a floating panel at the press that opened it, with a colour picker, a
// "Minimize" check box, an edit button, a delete icon and (in the
// dashboard) a student-name field, each drawn into the panel's surface.
// Its layout (user event 0) works on the sidebar's current row (`selected`)
// and enables only the controls that row and account may use; a press
// outside the panel closes it unless a message window is open. What the
// widgets do is in SidebarSettingsActions.cpp.
//
// Invariants: at most one panel exists; the panel keeps no copy of the row
// or its record; its position is where it was made; its five widgets live
// exactly as long as it does.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/SidebarWidgets.h"
#include "app/ui/Controls.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::sidebar;

namespace {

// Create makes the panel's widgets and gives them the sizes and texts that don't depend on the
// row. User event 0 then reads the sidebar's `list` and `selected`, stacks the widgets downwards
// from the colour picker and works out the panel's height. Draw Begin fits a surface to that size
// and Draw End puts it on the screen. The `update` flag joins the two halves: a new layout, size
// or surface raises it, and Draw Begin clears it after painting. The layout relies on widths and
// heights set in Create, and has to run again to show another row.
constexpr double kWidthLines = 15;
constexpr double kPickerValue = 128;
constexpr double kPickerExtra = 12;
constexpr double kPickerSaturation = 100;
// GameMaker stores colours as blue, green, red from the high byte down, so 255 is full red. The
// silver below has three equal channels and reads the same in either order.
constexpr double kRed = 255;
constexpr double kSilver = 12632256;
constexpr double kInset = 5;
constexpr double kSpacing = 10;
// Destroy walks these field names, so a widget added in Create must be listed here too or it will
// outlive the panel.
constexpr const char* kWidgets[] = {"ob_color_picker_id", "ob_checkbox_id", "ob_edit_id", "ob_name_id", "ob_delete_id"};

// The global is read again on each call; the layout takes it once into a local so that all its
// positions use one value.
double E() { return Number(Global("event_height_max"_held)); }
double M() { return Number(Global("height_mid"_held)); }

ZVRValue MakeChild(CInstance* self, int object) {
    const ZVRValue child = MakeWidget(self, object);
    SetInstanceVariable(child, "draw_to_surface"_held, Me(self));
    return child;
}

const char* EditText(CInstance* self) {
    // The dashboard is tested first, so there the kind of account makes no difference to the text.
    if (InRoom(self, kRoomDashboard)) return "View/Edit";
    return StudentAccount() ? "Edit" : "Share/Edit";
}

// The object index must match exactly, so an instance of a child object does not count, and a
// record that no longer exists gives false.
bool Is(const ZVRValue& record, int object) {
    CInstance* instance = InstanceOf(record);
    return instance && instance->i_objectindex == object;
}

// Which of the two buttons the row offers.
void Enabling(const ZVRValue& item, bool* edit, bool* erase) {
    *edit = *erase = false;
    // A course can be edited but not deleted from here, a student both, and a calendar with
    // `google` set can be deleted but not edited. Everything else, the two built-in rows and a
    // missing record included, keeps both false.
    if (Is(item, kObjectCourse)) {
        *edit = Permitted(kPermissionEditCourses);
    } else if (Is(item, kObjectStudent)) {
        *edit = *erase = true;
    } else if (Is(item, kObjectCalendar) && Truthy(InstanceVariable(item, "google"_held))) {
        *erase = Permitted(kPermissionCalendars);
    }
}

void Put(const ZVRValue& widget, const char* field, double value) { SetInstanceVariable(widget, field, Num(value)); }
double Get(const ZVRValue& widget, const char* field) { return Number(InstanceVariable(widget, field)); }

}  // namespace

ZVRValue& ktl_Object_ob_calendar_course_selector_settings_Create_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                   ZVRValue**) {
    // With an `event_height_max` of 20 the panel is 300 pixels wide. The height on the next line
    // is provisional, since the layout replaces it.
    Set(self, "w"_held, Num(E() * kWidthLines));
    Set(self, "h"_held, Num(M() + kSpacing));
    Set(self, "update"_held, ZVRValue::Bool(true));
    Set(self, "surface"_held, Num(-1));
    Set(self, "alpha"_held, Num(1));
    const ZVRValue picker = MakeChild(self, kObjectColourPicker);
    const ZVRValue box = MakeChild(self, kObjectCheckbox);
    const ZVRValue edit = MakeChild(self, kObjectButton);
    const ZVRValue erase = MakeChild(self, kObjectButton);
    const ZVRValue name = MakeChild(self, kObjectTextLine);
    Set(self, "ob_color_picker_id"_held, picker);
    Set(self, "ob_checkbox_id"_held, box);
    Set(self, "ob_edit_id"_held, edit);
    Set(self, "ob_delete_id"_held, erase);
    Set(self, "ob_name_id"_held, name);

    Put(picker, "secondary_value", kPickerValue);
    // The layout places everything below the picker from this height: 2 * 20 + 12 = 52.
    Put(picker, "h", 2 * E() + kPickerExtra);
    SetInstanceVariable(box, "color_accent"_held, Global("accent"_held));

    const ZVRValue text = Text(EditText(self));
    // string_width measures in the current font, so the button's font has to be set before its
    // text is measured.
    SetDrawFont(Global("font_button"_held), self);
    SetInstanceVariable(edit, "text"_held, text);
    // The extra line height is the room around the text: a text 60 wide gives a button 80 wide.
    // The layout uses this width to align the button to the right.
    Put(edit, "w", Number(Call(g_Func_string_width, {text}, self)) + E());
    // The draw font is shared by all instances, so the main font is put back once the measuring is
    // done.
    SetDrawFont(Global("font_main"_held), self);
    Put(edit, "h", M());
    SetInstanceVariable(edit, "outline"_held, Global("accent"_held));
    SetInstanceVariable(edit, "color"_held, Global("primary"_held));
    SetInstanceVariable(edit, "color_background"_held, Global("accent"_held));

    Put(erase, "image", 1);
    Put(erase, "sprite", kSpriteRemove);
    Put(erase, "w", E());
    Put(erase, "h", E());
    Put(erase, "color", kRed);
    SetInstanceVariable(name, "color_accent"_held, Global("accent"_held));
    return result;
}

ZVRValue& ktl_Object_ob_calendar_course_selector_settings_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                    ZVRValue**) {
    // GameMaker does not free a surface along with the instance that made it, so without this each
    // closed panel would leave its surface in memory.
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    for (const char* widget : kWidgets) {
        const ZVRValue child = FieldOf(self, widget);
        // A widget may have been destroyed before the panel, so each id is checked first.
        if (InstanceExists(child, self)) Call(g_Func_instance_destroy, {child}, self);
    }
    return result;
}

// A press outside the panel closes it, unless a message window is open.
ZVRValue& ktl_Object_ob_calendar_course_selector_settings_Mouse_53(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                   ZVRValue**) {
    // This test comes first because a press on a message window can lie outside the panel and
    // would otherwise close it while the question is still open.
    if (InstanceExists(Num(kObjectWindowQuestion), self) || InstanceExists(Num(kObjectWindowStatement), self))
        return result;
    if (tovarin::ui::PointerOnWidget(self)) return result;
    // The selection is cleared along with the panel, so the sidebar is not left with a current row
    // that has no pop-up.
    if (CInstance* sidebar = FirstInstance(kObjectSidebar)) SetField(sidebar, "selected", Num(kNothingSelected));
    // Destroying the panel runs its Destroy event, which removes the surface and the widgets.
    Call(g_Func_instance_destroy, {Me(self)}, self);
    return result;
}

// User event 0: the widgets laid out and enabled for the sidebar's current row.
ZVRValue& ktl_Object_ob_calendar_course_selector_settings_Other_10(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                   ZVRValue**) {
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    if (!sidebar) return result;
    const ZVRValue row = Element(FieldOf(sidebar, "list"_held), int(NumberField(sidebar, "selected"_held, -1)));
    const ZVRValue item = Element(row, 2);
    const double X = NumberField(self, "x"_held), Y = NumberField(self, "y"_held), W = NumberField(self, "w"_held);
    const double e = E(), m = M();
    const bool dashboard = InRoom(self, kRoomDashboard);
    const ZVRValue picker = FieldOf(self, "ob_color_picker_id"_held), box = FieldOf(self, "ob_checkbox_id"_held);
    const ZVRValue edit = FieldOf(self, "ob_edit_id"_held), erase = FieldOf(self, "ob_delete_id"_held);
    const ZVRValue name = FieldOf(self, "ob_name_id"_held);
    // A row without a live record is still laid out, with colour 0 for the picker, an unchecked
    // box and both buttons disabled.
    const ZVRValue colour = InstanceOf(item) ? InstanceVariable(item, "color"_held) : Num(0);

    Put(picker, "x", std::floor(X + kInset));
    Put(picker, "y", std::floor(Y + kInset));
    Put(picker, "w", W - 2 * kInset);
    SetInstanceVariable(picker, "hue"_held, Call(g_Func_colour_get_hue, {colour}, self));
    // Hue and value are taken from the record, but the picker opens with this fixed saturation
    // whatever the record's own is.
    Put(picker, "saturation", kPickerSaturation);
    SetInstanceVariable(picker, "value"_held, Call(g_Func_colour_get_value, {colour}, self));
    SetInstanceVariable(picker, "update"_held, ZVRValue::Bool(true));

    Put(box, "x", std::floor(X + kInset));
    // The box sits on a line M high below the picker, and half of M - E centres an item E high on
    // it. With Y 100, E 20, M 30 and a picker 52 high, y is 105 + 52 + 5 + 5 = 167. It is set in
    // the dashboard too, where the box is disabled, because the other widgets take their places
    // from it.
    Put(box, "y", std::floor(Get(picker, "y") + Get(picker, "h") + kInset + (m - e) / 2));
    if (dashboard) {
        SetInstanceVariable(box, "disabled"_held, ZVRValue::Bool(true));
    } else {
        SetInstanceVariable(box, "text"_held, Text("Minimize"));
        SetInstanceVariable(box, "value"_held,
                            InstanceOf(item) ? InstanceVariable(item, "bars_only"_held) : ZVRValue::Bool(false));
        // The width covers the text plus twice the box's own height: 70 + 2 * 20 = 110.
        Put(box, "w", Number(Call(g_Func_string_width, {Text("Minimize")}, self)) + 2 * Get(box, "h"));
        SetInstanceVariable(box, "update"_held, ZVRValue::Bool(true));
    }

    bool editOn = false, eraseOn = false;
    Enabling(item, &editOn, &eraseOn);
    Put(edit, "x", std::floor(X + W - Get(edit, "w") - kInset));
    // This takes the centring back to reach the top of the line: 167 - 5 = 162, so a button 30
    // high shares its middle with an icon 20 high at 167.
    Put(edit, "y", std::floor(Get(box, "y") - (m - e) / 2));
    SetInstanceVariable(edit, "disabled"_held, ZVRValue::Bool(!editOn));
    // In the dashboard the name field and delete icon fill the first line, so the button moves one
    // line down, from 162 to 192.
    if (dashboard) Put(edit, "y", Get(edit, "y") + e + kSpacing);

    if (dashboard) {
        Put(name, "x", Get(box, "x"));
        Put(name, "y", Get(box, "y"));
        // The field stops just short of the delete icon: with X 50 and W 300 it runs from 55 for
        // 265 pixels to 320, and the icon starts at 325.
        Put(name, "w", W - kSpacing - e - kInset);
        SetInstanceVariable(name, "disabled"_held, ZVRValue::Bool(!Is(item, kObjectStudent)));
        const ZVRValue label = Element(row, 0);
        // A label equal to the user name means that no name was given, so the field starts empty;
        // any other label, such as "Ann", is put in the field for editing.
        const bool unnamed = InstanceOf(item) && TextOf(label) == TextOf(InstanceVariable(item, "username"_held));
        SetInstanceVariable(name, "text_actual"_held, unnamed ? Text("") : label);
        SetInstanceVariable(name, "text_initial"_held, Text("Student name"));
    } else {
        // Only the dashboard names students: elsewhere the field stays hidden and inert.
        SetInstanceVariable(name, "disabled"_held, ZVRValue::Bool(true));
    }

    // The icon ends at the same right edge as the edit button. Enabling grants both only to a
    // student, and the dashboard has the button a line lower, so the two do not meet.
    Put(erase, "x", std::floor(X + W - e - kInset));
    Put(erase, "y", Get(box, "y"));
    SetInstanceVariable(erase, "disabled"_held, ZVRValue::Bool(!eraseOn));

    // Either sum ends below the last enabled button. With M 30, E 20 and the picker at 52, the
    // first gives 30 + 10 + 52 + 5 = 97, which leaves 5 pixels under the edit button; the second
    // also gives 97 here but does not depend on M.
    double h = editOn ? m + kSpacing + Get(picker, "h") + kInset : (e - 10) + Get(picker, "h") + kInset + e + kSpacing;
    // This is the same step by which the edit button was moved down, so the margin under it stays
    // 5 pixels: 97 becomes 127.
    if (dashboard) h += e + kSpacing;
    Set(self, "h"_held, Num(h));
    Set(self, "update"_held, ZVRValue::Bool(true));
    return result;
}

// Draw Begin: the panel's surface, filled and outlined when asked for.
ZVRValue& ktl_Object_ob_calendar_course_selector_settings_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                  ZVRValue**) {
    ZVRValue surface = FieldOf(self, "surface"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    // GameMaker may drop a surface at any time, for instance when the window loses its graphics
    // device, so its existence is tested on each draw and not assumed from the stored id.
    if (SurfaceExists(surface)) {
        // Surface sizes are whole numbers, so the panel's are rounded down before comparing; a
        // width of 300.5 would otherwise never match and force a resize on each draw.
        if (SurfaceWidth(surface) != std::floor(w) || SurfaceHeight(surface) != std::floor(h)) {
            Call(g_Func_surface_resize, {surface, Num(w), Num(h)}, self);
            Set(self, "update"_held, ZVRValue::Bool(true));
        }
    } else {
        surface = Call(g_Func_surface_create, {Num(w + 1), Num(h + 1)}, self);
        Set(self, "surface"_held, surface);
        // A new surface holds no defined picture, so it has to be painted before Draw End shows
        // it.
        Set(self, "update"_held, ZVRValue::Bool(true));
    }
    // The surface keeps its picture between frames, so nothing is repainted until something raises
    // the flag.
    if (!FlagField(self, "update"_held)) return result;
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_set_colour, {Global("primary"_held)}, self);
    // Coordinates are the surface's own, starting at 0, 0; the panel's x and y matter only in Draw
    // End. The last argument is the outline switch: false fills here, true draws just the border
    // below.
    Call(g_Func_draw_rectangle, {Num(0), Num(0), Num(w), Num(h), ZVRValue::Bool(false)}, self);
    Call(g_Func_draw_set_colour, {Num(kSilver)}, self);
    Call(g_Func_draw_rectangle, {Num(1), Num(1), Num(w - 2), Num(h - 2), ZVRValue::Bool(true)}, self);
    // Until the target is reset, everything drawn later would land in this surface and not on the
    // screen.
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update"_held, ZVRValue::Bool(false));
    return result;
}

// Draw End: the surface at the panel's place.
ZVRValue& ktl_Object_ob_calendar_course_selector_settings_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                  ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    Call(g_Func_draw_set_alpha, {FieldOf(self, "alpha"_held)}, self);
    if (SurfaceExists(surface))
        Call(g_Func_draw_surface, {surface, FieldOf(self, "x"_held), FieldOf(self, "y"_held)}, self);
    // Draw alpha is shared state, so it goes back to 1 even when there was no surface to draw;
    // otherwise a faded panel would fade whatever is drawn next.
    Call(g_Func_draw_set_alpha, {Num(1)}, self);
    return result;
}

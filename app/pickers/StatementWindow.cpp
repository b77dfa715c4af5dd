// The statement window `ob_window_statement`: the message window's frame
// with one "Ok" button. It is drawn once at its starting height and fits
// its height to its text one step later (growing down from its top); "Ok",
// the close box and Enter each close it, and closing one whose `id_text` is
// "new_student_created" enters the dashboard.
//
// Invariants: the window owns `button` and destroys it with itself; after
// every lay-out the button stands 5 px from the bottom-right corner.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/pickers/MessageWindow.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

// The statement window's lay-out is its user event 0.
constexpr double kUserLayout = 0;
// Steps before the height is fitted to the text.
constexpr double kFitAfterSteps = 1;
constexpr double kHeightExtra = 15;
constexpr double kTextInset = 5;
constexpr double kDefaultSeparation = -1;
// The follow-up of a window that announced a new student account.
constexpr const char* kNewStudentCreated = "new_student_created";

double G(const char* name) { return Number(Global(name)); }

void Layout(CInstance* self) { Call(g_Func_event_user, {Num(kUserLayout)}, self); }

void Close(CInstance* self) { Call(g_Func_instance_destroy, {}, self); }

}  // namespace

ZVRValue& ktl_Object_ob_window_statement_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    SetFrameDefaults(self);
    Set(self, "id_text"_held, Text(""));
    Set(self, "dragging"_held, ZVRValue::Bool(false));
    Set(self, "x_offset"_held, Num(0));
    Set(self, "y_offset"_held, Num(0));
    Set(self, "button"_held, MakeWindowButton(self, "Ok"));
    Layout(self);
    Set(self, "surface"_held, MakeWindowSurface(self));
    Set(self, "draw_to_surface"_held, Num(kNoInstance));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    SetAlarm(self, 0, kFitAfterSteps);
    return result;
}

ZVRValue& ktl_Object_ob_window_statement_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (TextOf(FieldOf(self, "id_text"_held)) == kNewStudentCreated)
        Call(g_Func_room_goto, {Num(kRoomDashboard)}, self);
    FreeWindowSurface(self);
    DestroyIfExists(self, FieldOf(self, "button"_held));
    return result;
}

// The height that fits the text, measured in the font the body is drawn
// in (the font in use before is put back).
ZVRValue& ktl_Object_ob_window_statement_Alarm_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue previous = Call(g_Func_draw_get_font, {}, self);
    SetDrawFont(Global("font_main"_held), self);
    ZVRValue text = FieldOf(self, "text"_held);
    if (KIND_OF(&text) != KIND_STRING) text = Call(g_Func_string, {text}, self);
    const double textH =
        Number(Call(g_Func_string_height_ext,
                    {text, Num(kDefaultSeparation), Num(NumberField(self, "w"_held) - 2 * kTextInset)}, self));
    SetDrawFont(previous, self);
    Set(self, "h"_held, Num(G("height_mid") * 2 + kHeightExtra + textH));
    Layout(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_statement_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* button = InstanceOf(FieldOf(self, "button"_held));
    if (button && FlagField(button, "pressed"_held)) Close(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_statement_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* button = InstanceOf(FieldOf(self, "button"_held));
    if (!button) return result;
    Set(button, "x"_held,
        Num(NumberField(self, "x"_held) + NumberField(self, "w"_held) - kButtonMargin - NumberField(button, "w"_held)));
    Set(button, "y"_held,
        Num(NumberField(self, "y"_held) + NumberField(self, "h"_held) - kButtonMargin - NumberField(button, "h"_held)));
    Set(button, "color"_held, FieldOf(self, "color"_held));
    return result;
}

ZVRValue& ktl_Object_ob_window_statement_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (PointerOnCloseBox(self)) Close(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_statement_Other_23(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (StartTitleDrag(self)) Layout(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_statement_Other_24(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (MoveDraggedWindow(self)) Layout(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_statement_Other_25(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    EndDrag(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_statement_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (BeginWindowRedraw(self, std::floor(G("height_mid") + kTextInset))) EndWindowRedraw(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_statement_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    DimAndPresent(self);
    return result;
}

ZVRValue& ktl_Object_ob_window_statement_KeyPress_13(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Close(self);
    return result;
}
